// Crosshatches and area fills on the holed block's top face (its four
// outline edges the outside, the hole's rim a hole): the region and the
// lines that fill it, the material's angle and spacing, the region
// following an edited hole, the boundaries of a hatch, an area fill's four
// parameters, the old crosshatch interface and its tables, the crosshatch
// of given lines, undo and the named marks on every path.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_types.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_modl.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "libkxapi/annotation/kx_drf_hatch.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;
constexpr double kPi = std::numbers::pi;

// Fixture for the hatch tests: it hatches or fills the top face and takes the resulting region
// apart with plain plane geometry. The members are public because one test takes the address of
// hatch_face and fill_face as members of this class, which a derived test class could not do if
// they were protected.
class DrfHatchTest : public DrfTest {
public:
    void SetUp() override {
        // The current hatch file and material live in the global xhatch_, which outlasts a test.
        // Clearing it first keeps one test's material out of the next.
        xhatch_ = XHATCH_block_t{};
        DrfTest::SetUp();
    }
    void TearDown() override {
        xhatch_ = XHATCH_block_t{};
        DrfTest::TearDown();
    }
    // The top face's outline, in chain order, then the hole's rim.
    std::vector<tag> face() const {
        // The edges run head to tail: (0, 0) to (100, 0) to (100, 50) to (0, 50) and back. Tests
        // that pass a count of 3 rely on this order: they leave out the closing edge and so get an
        // open loop.
        return {edge_between({0, 0, 20}, {100, 0, 20}), edge_between({100, 0, 20}, {100, 50, 20}),
                edge_between({100, 50, 20}, {0, 50, 20}), edge_between({0, 50, 20}, {0, 0, 20}), rim()};
    }
    // No drawing current: hatches in model space.
    static void model_space() { ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0); }
    // A crosshatch of the face (outline and hole) in the view; its status.
    int hatch_face(tag view, tag* out) const {
        const std::vector<tag> objects = face();
        const int counts[2] = {4, 1};
        return KX_DRF_create_crosshatch(2, counts, objects.data(), view, out);
    }
    int fill_face(tag view, tag* out) const {
        const std::vector<tag> objects = face();
        const int counts[2] = {4, 1};
        return KX_DRF_create_areafill(2, counts, objects.data(), view, out);
    }
    static ha::HatchRegion region(tag t) {
        ha::HatchRegion r;
        // A failed read marks the test as failed but does not stop it, and the caller then gets
        // the region as it stands.
        EXPECT_TRUE(ha::hatch_region(t, r));
        return r;
    }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    using Point = std::array<double, 2>;
    using Loop = std::vector<Point>;
    // The point inside the closed polyline (crossings of a ray to +x).
    static bool inside(const Loop& loop, const Point& p) {
        bool in = false;
        // j trails i and starts at the last vertex, so the closing piece is tested too. For an
        // empty loop j wraps round, but the body does not run.
        for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
            const Point &a = loop[i], &b = loop[j];
            // One end must be above the ray and the other not. So a vertex at the height of p is
            // not counted twice, and a level piece is skipped before the division by its zero
            // height. Example: in the square from (0, 0) to (10, 10), the point (5, 5) has the
            // right side's crossing at x = 10 beyond it and the left side's at 0 behind it: one
            // flip, so inside.
            if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
        }
        return in;
    }
    // The point on one of the polyline's pieces (within 1e-6).
    static bool on_loop(const Loop& loop, const Point& p) {
        for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
            const Point &a = loop[j], &b = loop[i];
            const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
            // t is the foot of the perpendicular as a fraction of the piece, held to 0 to 1 so
            // that points past an end are measured to that end. For (5, 1) and the piece (0, 0) to
            // (10, 0), t = 50 / 100 = 0.5 and the distance is 1. A piece of no length takes t = 0,
            // which avoids a division by zero.
            double t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            if (std::hypot(a[0] + t * dx - p[0], a[1] + t * dy - p[1]) < 1e-6) return true;
        }
        return false;
    }
    std::size_t objects() const { return host::objects::objects_of_part(part).size(); }
    static int material_set(const char* file, const char* material, int search) {
        int st = -1;
        KX_DRF_set_xhatch_mat(file, material, &search, &st);
        return st;
    }
    // The directions of the lines (degrees, 0 to 180) and their offsets
    // across the direction `degrees`, each once.
    static std::vector<double> directions(const ha::HatchRegion& r) {
        std::vector<double> out;
        for (const auto& l : r.lines) {
            // A line has no sense of direction, so the angle is folded into half a turn: -120
            // becomes 60 and 180 becomes 0. The small margin in the second loop sends an angle a
            // rounding error below 180 to about 0 as well, so level lines do not appear at both
            // ends of the range.
            double a = std::atan2(l[1][1] - l[0][1], l[1][0] - l[0][0]) * 180 / kPi;
            while (a < 0) a += 180;
            while (a >= 180 - 1e-9) a -= 180;
            out.push_back(a);
        }
        return out;
    }
    static std::vector<double> offsets(const ha::HatchRegion& r, double degrees) {
        // The offset is the start point's component along the normal (-s, c), which is the same
        // for all points of one line. At 60 degrees (10, 20) gives -8.66 + 10 = 1.34, and a step
        // along the line changes nothing.
        const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
        std::vector<double> out;
        for (const auto& l : r.lines) out.push_back(-s * l[0][0] + c * l[0][1]);
        std::sort(out.begin(), out.end());
        // The hole cuts a line into two pieces with the same offset, and these must count once.
        // unique drops equal neighbours only, so the sort has to come before it.
        out.erase(std::unique(out.begin(), out.end(), [](double a, double b) { return std::abs(a - b) < 1e-6; }),
                  out.end());
        return out;
    }
    tag point_at(double x, double y, double z) const {
        double p[3] = {x, y, z};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(p, &t), 0);
        return t;
    }
};

// ---- the region and its lines ----

// In model space the face less the hole: 5000 - 100 pi; every line lies
// inside the outline and outside the hole (its ends and its middle), and
// the creation leaves no mark behind.
TEST_F(DrfHatchTest, CrosshatchFillsTheFaceLessTheHole) {
    model_space();
    // Taken after the switch to model space, so that the comparison below covers the creation
    // alone.
    const int before = marks();
    tag hatch = 77;
    ASSERT_EQ(hatch_face(NULL_TAG, &hatch), 0);
    EXPECT_TRUE(DRF_AID_is_crosshatch(hatch));
    EXPECT_EQ(marks(), before);
    const ha::HatchRegion r = region(hatch);
    // The face is 100 by 50 and the hole has radius 10: 5000 - 314.16 = 4685.84.
    EXPECT_NEAR(r.area, 5000 - 100 * kPi, 0.05);
    // These two checks stop the test, since the loop below indexes both loops, and a region
    // without lines would pass it with nothing tested.
    ASSERT_EQ(r.loops.size(), 2u);
    ASSERT_FALSE(r.lines.empty());
    // The loops are in the plane's own frame: the lines are judged by them.
    for (const auto& l : r.lines) {
        // The middle catches what the ends cannot: a line drawn straight across the hole from rim
        // to rim has both ends on a loop, but its middle lies inside the hole.
        const Point mid{(l[0][0] + l[1][0]) / 2, (l[0][1] + l[1][1]) / 2};
        EXPECT_TRUE(inside(r.loops[0], mid) && !inside(r.loops[1], mid));
        for (const Point& end : {l[0], l[1]}) {
            EXPECT_TRUE(on_loop(r.loops[0], end) || on_loop(r.loops[1], end)) << end[0] << " " << end[1];
            // The ray test may put a point that lies on a loop on either side of it, so the two
            // checks on the ends let points on the loop through.
            EXPECT_TRUE(inside(r.loops[0], end) || on_loop(r.loops[0], end));
            EXPECT_FALSE(inside(r.loops[1], end) && !on_loop(r.loops[1], end));
        }
    }
}

// In the top view at scale 0.5 the region is drawn on the sheet: a quarter
// of the model's area.
TEST_F(DrfHatchTest, InAViewTheRegionIsOnTheSheet) {
    tag hatch = NULL_TAG;
    ASSERT_EQ(hatch_face(top, &hatch), 0);
    // Lengths are halved, so the area is multiplied by 0.5 * 0.5: 4685.84 becomes 1171.46.
    EXPECT_NEAR(region(hatch).area, (5000 - 100 * kPi) * 0.25, 0.05);
}

// The material of the default file: ALUMINIUM runs its lines at 60
// degrees, 4 apart; RUBBER at 30 (and its further families) gives other
// lines. The hatch answers its material back.
TEST_F(DrfHatchTest, MaterialSetsAngleAndSpacing) {
    model_space();
    // With no file given the setter takes the default file, found here by the search flag. The
    // choice is kept in xhatch_, and the creator reads it from there, so the material has to be
    // set before the hatch is made.
    ASSERT_EQ(material_set(nullptr, "ALUMINIUM", 1), 0);
    EXPECT_TRUE(std::string(xhatch_.file).ends_with("xhatch.chx")) << xhatch_.file;
    EXPECT_STREQ(xhatch_.name, "ALUMINIUM");
    tag sixty = NULL_TAG;
    ASSERT_EQ(hatch_face(NULL_TAG, &sixty), 0);
    const ha::HatchRegion r = region(sixty);
    for (double a : directions(r)) EXPECT_NEAR(a, 60, 1e-6);
    const std::vector<double> across = offsets(r, 60);
    ASSERT_GT(across.size(), 5u);
    // The offsets are sorted, so each gap must be one spacing. A line left out would show as a gap
    // of 8.
    for (std::size_t i = 1; i < across.size(); ++i) EXPECT_NEAR(across[i] - across[i - 1], 4, 1e-6) << i;

    // Filled beforehand, so the comparison below fails if the call leaves the text untouched.
    char material[31] = "junk";
    double first = 0, second = 0;
    int st = -1;
    KX_DRF_get_xhatch_parms(&sixty, material, &first, &second, &st);
    EXPECT_EQ(st, 0);
    EXPECT_STREQ(material, "ALUMINIUM");
    EXPECT_NEAR(first, 4, 1e-9);
    // The old call answers the spacing first and then the angle in radians: 60 degrees comes back
    // as 1.0472.
    EXPECT_NEAR(second, 60 * kPi / 180, 1e-9);

    ASSERT_EQ(material_set(nullptr, "RUBBER", 1), 0);
    tag thirty = NULL_TAG;
    ASSERT_EQ(hatch_face(NULL_TAG, &thirty), 0);
    const std::vector<double> a = directions(region(thirty));
    // RUBBER has further line families, so it is enough that one line runs at 30. That none runs
    // at 60 shows that the material set before has been replaced.
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](double d) { return std::abs(d - 30) < 1e-6; }));
    EXPECT_TRUE(std::none_of(a.begin(), a.end(), [](double d) { return std::abs(d - 60) < 1e-6; }));
}

// The hole's radius edited to 15: after the update the region is
// 5000 - 225 pi.
TEST_F(DrfHatchTest, RegionFollowsTheEditedHole) {
    model_space();
    tag hatch = NULL_TAG;
    ASSERT_EQ(hatch_face(NULL_TAG, &hatch), 0);
    set_hole_diameter(30);
    // A diameter of 30 is a radius of 15: 5000 - 706.86 = 4293.14. The same hatch tag is read, so
    // the region itself must have been worked out again.
    EXPECT_NEAR(region(hatch).area, 5000 - 225 * kPi, 0.05);
}

// ---- boundaries ----

TEST_F(DrfHatchTest, BoundariesAreTheTypeFourteenAssociations) {
    model_space();
    tag hatch = NULL_TAG;
    ASSERT_EQ(hatch_face(NULL_TAG, &hatch), 0);
    int n = -1;
    tag* bounds = nullptr;
    ASSERT_EQ(KX_DRF_ask_boundaries(hatch, &n, &bounds), 0);
    ASSERT_EQ(n, 2);
    // The list is a block the caller has to free, so the tags are copied out before KX_free and
    // can be used for the rest of the test.
    std::vector<tag> found(bounds, bounds + n);
    KX_free(bounds);
    for (tag b : found) {
        int type = 0, subtype = 0;
        ASSERT_EQ(KX_OBJ_ask_type_and_subtype(b, &type, &subtype), 0);
        EXPECT_EQ(type, HOST_TYPE_BOUNDARY);
    }
    // A crosshatch of three associations, one of them an edge: two.
    ha::AnnotationSpec spec;
    // Built through the host because the creator would not associate a bare edge. The edge sits
    // between the two boundaries, so an answer that merely took the first two associations would
    // be found out.
    spec.type = HOST_TYPE_NOTE, spec.subtype = ANN_SUBTYPE_CROSSHATCH;
    spec.assocs = {{found[0]}, {face()[0]}, {found[1]}};
    const tag three = ha::build(spec);
    ASSERT_EQ(ANN_ASSOC_ask_num_assoc(three), 3);
    ASSERT_EQ(KX_DRF_ask_boundaries(three, &n, &bounds), 0);
    EXPECT_EQ(n, 2);
    // The edge is passed over and the boundaries keep the order of their associations.
    EXPECT_EQ(std::vector<tag>(bounds, bounds + 2), found);
    KX_free(bounds);
    // One without associations has none.
    spec.assocs.clear();
    const tag none = ha::build(spec);
    EXPECT_EQ(KX_DRF_ask_boundaries(none, &n, &bounds), KX_DRF_ERR_THERE_NO_BOUNDARIES);
    // The error also clears both outputs. This matters here, as bounds still held the address of
    // the block freed above.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(bounds, nullptr);
}

TEST_F(DrfHatchTest, BoundariesOfWhatIsNoHatch) {
    // A number far beyond a live tag stands for an object that does not exist.
    const tag dead = face()[0] + 100000;
    struct Case {
        const char* what;
        tag object;
        int status;
    };
    const Case cases[] = {
        {"null", NULL_TAG, KX_DRF_ERR_INPUT_TAG_NULL},
        {"no object", dead, KX_DRF_ERR_INPUT_OBJECT_INVALID},
        {"an edge", face()[0], KX_DRF_ERR_INPUT_OBJECT_INVALID},
        {"a view", top, KX_DRF_ERR_INPUT_OBJECT_INVALID},
    };
    for (const Case& c : cases) {
        // A count of 5 to begin with shows that the refusal clears it.
        int n = 5;
        tag* bounds = nullptr;
        EXPECT_EQ(KX_DRF_ask_boundaries(c.object, &n, &bounds), c.status) << c.what;
        EXPECT_EQ(n, 0) << c.what;
        EXPECT_EQ(bounds, nullptr) << c.what;
    }
    int n = 0;
    EXPECT_EQ(KX_DRF_ask_boundaries(top, &n, nullptr), KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
}

// ---- refusals of the crosshatch creator ----

// The counts are checked before any mark; the host's refusals roll the mark
// back. Every refusal leaves the model, the marks and a cleared result.
TEST_F(DrfHatchTest, CrosshatchRefusalsLeaveNothing) {
    const std::vector<tag> f = face();
    // The points are objects of the part themselves, so they are made before the objects are
    // counted further down.
    const tag p = point_at(0, 0, 20), q = point_at(100, 0, 20);
    const std::vector<tag> many(1025, f[0]);
    // The limit itself. 1024 objects pass the count check and fail later, because one edge
    // repeated encloses no region, while 1025 are refused for their number.
    const std::vector<tag> limit(1024, f[0]);
    struct Case {
        const char* what;
        int n;
        std::vector<int> counts;
        std::vector<tag> objects;
        tag view;
        int status;
    };
    const tag dead = f[0] + 100000;
    // The limit applies to the sum of the counts: 1000 and 25 are refused though neither is over
    // it. A zero or negative count is refused for itself: 6 and -1 add up to the five edges of the
    // face and still fail.
    const Case cases[] = {
        {"no boundary", 0, {4}, f, top, KX_DRF_ERR_THERE_INVALID_NUMBER_BOUNDS},
        {"negative boundaries", -2, {4}, f, top, KX_DRF_ERR_THERE_INVALID_NUMBER_BOUNDS},
        {"an empty boundary", 2, {4, 0}, f, top, KX_DRF_ERR_THERE_INVALID_NUMBER_OBJECTS},
        {"a negative count", 2, {6, -1}, f, top, KX_DRF_ERR_THERE_INVALID_NUMBER_OBJECTS},
        {"1025 objects", 1, {1025}, many, top, KX_DRF_ERR_MAXIMUM_BOUNDARY_LIMIT_EXCEEDED},
        {"1025 in two", 2, {1000, 25}, many, top, KX_DRF_ERR_MAXIMUM_BOUNDARY_LIMIT_EXCEEDED},
        {"1024 of one edge: no region", 1, {1024}, limit, top, KX_DRF_ERR_CROSSHATCHING_CANNOT_CREATED},
        {"a point first", 1, {5}, {p, f[0], f[1], f[2], f[3]}, top, KX_DRF_ERR_FIRST_OBJECT_CANNOT_POINT},
        {"two points in a row", 1, {5}, {f[0], p, q, f[1], f[2]}, top, KX_DRF_ERR_TWO_CONSECUTIVE_POINTS_NOT},
        {"a view as a curve", 1, {4}, {f[0], f[1], top, f[3]}, top, KX_DRF_ERR_INPUT_OBJECT_INVALID},
        {"a dead object", 1, {4}, {f[0], f[1], dead, f[3]}, top, KX_DRF_ERR_INPUT_OBJECT_INVALID},
        {"an open loop", 1, {3}, f, top, KX_DRF_ERR_CROSSHATCHING_CANNOT_CREATED},
        {"model space with a drawing current", 2, {4, 1}, f, NULL_TAG, KX_DRF_ERR_DRAWING_ACTIVE},
    };
    const int before = marks();
    const std::size_t made = objects();
    for (const Case& c : cases) {
        // A value other than NULL_TAG, so the check below proves that the refusal cleared the
        // output.
        tag out = 77;
        EXPECT_EQ(KX_DRF_create_crosshatch(c.n, c.counts.data(), c.objects.data(), c.view, &out), c.status) << c.what;
        EXPECT_EQ(out, NULL_TAG) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
        EXPECT_EQ(objects(), made) << c.what;
    }
    const int counts[1] = {4};
    tag out = 77;
    EXPECT_EQ(KX_DRF_create_crosshatch(1, nullptr, f.data(), top, &out), KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(KX_DRF_create_crosshatch(1, counts, nullptr, top, &out), KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(KX_DRF_create_crosshatch(1, counts, f.data(), top, nullptr), KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(out, NULL_TAG);
}

// The host's results and what they become, here and in the old interface's
// small numbers and its final codes.
TEST_F(DrfHatchTest, TablesOfTheCrosshatchAnswers) {
    struct Row {
        int result, status, old_status;
    };
    // The small numbers go both ways: result 2 becomes 1175018, and that status turns back into 2.
    // Results outside the table all become 1175001, which turns back into 1, so 10 and -3 do not
    // survive the round trip.
    const Row rows[] = {
        {0, 0, 0},
        {2, 1175018, 733021},
        {3, 1175027, 733022},
        {4, 1175028, 733023},
        {5, 1175008, 733024},
        {6, 1175029, 733025},
        {7, 1175056, 733026},
        {8, 1175058, 733027},
        {9, 1175053, 733033},
        {1, 1175001, 733020},
        {10, 1175001, 733020},
        {-3, 1175001, 733020},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(kx::drf::crosshatch_status(r.result), r.status) << r.result;
        const int small = kx::drf::crosshatch_result(r.status);
        EXPECT_EQ(small, r.status == 1175001 ? 1 : r.result) << r.result;
        EXPECT_EQ(kx::drf::xhatch_status(r.result), r.old_status) << r.result;
    }
    EXPECT_EQ(kx::drf::crosshatch_result(1175060), 1);
    // The file-and-material setter's statuses: lookups (+20), the open, the
    // material read.
    const int material_rows[][2] = {{0, 0},      {2, 733032}, {5, 733032},  {8, 733032},  {21, 733032},
                                    {1, 733027}, {9, 733027}, {22, 733027}, {20, 733027}, {-1, -1}};
    for (const auto& m : material_rows) EXPECT_EQ(kx::drf::xhatch_material_status(m[0]), m[1]) << m[0];
}

// Each result the host answers reaches the caller as its status, the mark
// rolled back.
TEST_F(DrfHatchTest, HostResultsBecomeStatuses) {
    const int before = marks();
    // 11 is in no table and must come out as the general 1175001. The scripted result replaces the
    // host's own, so good edges can be used for every refusal.
    for (int result : {2, 3, 4, 5, 6, 7, 8, 9, 1, 11}) {
        hc::return_status("ANN_XHATCH_create", result);
        tag out = 77;
        EXPECT_EQ(hatch_face(top, &out), kx::drf::crosshatch_status(result)) << result;
        EXPECT_EQ(out, NULL_TAG);
        EXPECT_EQ(marks(), before);
    }
    // The scripted result has to go first, or the creation would be refused before the
    // regeneration could raise its error.
    hc::clear_scripts();
    // A raised host error takes another way than a result: its code reaches the caller as it is,
    // without passing through the table. The object and mark counts below show that the model was
    // still rolled back.
    hc::raise_on("DSS_REGEN_regen_object", 1175060);
    const std::size_t made = objects();
    tag out = NULL_TAG;
    EXPECT_EQ(hatch_face(top, &out), 1175060);
    EXPECT_EQ(objects(), made);
    EXPECT_EQ(marks(), before);
}

// Each creator sets its named mark and deletes it; a deletion that fails
// is the status with the object taken back; a roll-back that fails gives
// 1175060.
TEST_F(DrfHatchTest, CreatorsCloseTheirNamedMarks) {
    using Create = int (DrfHatchTest::*)(tag, tag*) const;
    // Both creators have the same signature, so one loop of checks serves them through member
    // pointers.
    const struct {
        const char* mark;
        Create create;
    } creators[] = {{"Create Crosshatch", &DrfHatchTest::hatch_face}, {"Create Area Fill", &DrfHatchTest::fill_face}};
    const int before = marks();
    for (const auto& c : creators) {
        hc::set_journal(true);
        // Cleared just before the call, so the counts of set and deleted marks belong to this
        // creation alone.
        hc::clear_journal();
        tag out = NULL_TAG;
        ASSERT_EQ((this->*c.create)(top, &out), 0) << c.mark;
        const auto sets = hc::calls("UNDO_JQ_set_mark");
        ASSERT_EQ(sets.size(), 1u) << c.mark;
        EXPECT_NE(std::string(sets[0].text).find(c.mark), std::string::npos) << sets[0].text;
        EXPECT_EQ(hc::call_count("UNDO_JQ_delete_mark"), 1) << c.mark;
        EXPECT_EQ(marks(), before) << c.mark;

        const std::size_t made = objects();
        // The mark is deleted after the object is made, so a failure there comes when there is
        // already something to take back. The caller must get the error and no object.
        hc::raise_on("UNDO_JQ_delete_mark", 670001, 1);
        EXPECT_EQ((this->*c.create)(top, &out), 670001) << c.mark;
        EXPECT_EQ(out, NULL_TAG);
        EXPECT_EQ(objects(), made) << c.mark;
        EXPECT_EQ(marks(), before) << c.mark;
        // Scripts stay in force until cleared and would spoil the next creator's first call.
        hc::clear_scripts();
    }
    // Two failures in a row: the creation is refused with 2, which alone would give 1175018, and
    // then the roll-back fails. The second is the graver one and decides the status, since the
    // model can no longer be promised to be as it was.
    hc::return_status("ANN_XHATCH_create", 2);
    hc::raise_on("UNDO_JQ_undo_to_mark", 670001, 1);
    tag out = 77;
    EXPECT_EQ(hatch_face(top, &out), KX_DRF_ERR_UNRECOVERABLE_ERROR_HAS_OCCURRED);
    EXPECT_EQ(out, NULL_TAG);
}

TEST_F(DrfHatchTest, UndoTakesTheHatchAndItsBoundaries) {
    model_space();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before the hatch", &mark), 0);
    tag hatch = NULL_TAG;
    ASSERT_EQ(hatch_face(NULL_TAG, &hatch), 0);
    int n = 0;
    tag* bounds = nullptr;
    ASSERT_EQ(KX_DRF_ask_boundaries(hatch, &n, &bounds), 0);
    // The boundaries are noted before the undo, because afterwards there is no hatch left to ask
    // for them.
    std::vector<tag> found(bounds, bounds + n);
    KX_free(bounds);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(hatch));
    for (tag b : found) EXPECT_FALSE(host::objects::is_alive(b));
    ha::HatchRegion r;
    EXPECT_FALSE(ha::hatch_region(hatch, r));
}

// ---- area fills ----

TEST_F(DrfHatchTest, AreaFillParametersEachKeepTheOthers) {
    tag fill = 77;
    ASSERT_EQ(fill_face(top, &fill), 0);
    EXPECT_TRUE(DRF_AID_is_area_fill(fill));
    EXPECT_NEAR(region(fill).area, (5000 - 100 * kPi) * 0.25, 0.05);
    areafill_data d{};
    ASSERT_EQ(KX_DRF_ask_areafill_data(fill, &d), 0);
    EXPECT_EQ(d.third, 0);
    ASSERT_EQ(KX_DRF_set_areafill_material(fill, 9), 0);
    ASSERT_EQ(KX_DRF_set_areafill_scale(fill, 2.75), 0);
    ASSERT_EQ(KX_DRF_set_areafill_angle(fill, -517.5), 0);
    ASSERT_EQ(KX_DRF_ask_areafill_data(fill, &d), 0);
    EXPECT_EQ(d.material, 9);
    EXPECT_EQ(d.scale, 2.75);
    // The angle is kept as given and not reduced into a whole turn: -517.5 does not become 202.5.
    EXPECT_EQ(d.angle, -517.5);
    // Set through the host so that it differs from the 0 it has after creation. A setter that
    // wrote back a fixed value instead of the one it read would otherwise go unnoticed.
    ANN_FILL_set_parameters(fill, 9, 2.75, -517.5, 1.125);  // a third value to keep

    struct Case {
        const char* what;
        int status;
        int (*set)(tag);
    };
    // The material runs from 1 to 9 and the scale must be above 0, a test that NaN fails as well.
    // An infinite scale is above 0, so it is refused by another check with the general code, and
    // so is an infinite angle.
    const Case cases[] = {
        {"material 0", 733044, [](tag t) { return KX_DRF_set_areafill_material(t, 0); }},
        {"material 10", 733044, [](tag t) { return KX_DRF_set_areafill_material(t, 10); }},
        {"scale 0", 733045, [](tag t) { return KX_DRF_set_areafill_scale(t, 0.0); }},
        {"scale below 0", 733045, [](tag t) { return KX_DRF_set_areafill_scale(t, -1.5); }},
        {"scale NaN", 733045, [](tag t) { return KX_DRF_set_areafill_scale(t, std::nan("")); }},
        {"scale infinite", 1175001, [](tag t) { return KX_DRF_set_areafill_scale(t, HUGE_VAL); }},
        {"angle infinite", 1175001, [](tag t) { return KX_DRF_set_areafill_angle(t, -HUGE_VAL); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(fill), c.status) << c.what;
        areafill_data now{};
        ASSERT_EQ(KX_DRF_ask_areafill_data(fill, &now), 0);
        EXPECT_EQ(now.material, 9) << c.what;
        EXPECT_EQ(now.scale, 2.75) << c.what;
        EXPECT_EQ(now.angle, -517.5) << c.what;
        EXPECT_EQ(now.third, 1.125) << c.what;
    }
    // At the limits: material 1, a tiny scale; each keeps the third value.
    ASSERT_EQ(KX_DRF_set_areafill_material(fill, 1), 0);
    // There is no lower limit for the scale other than zero, so a value this small is taken and
    // read back exactly.
    ASSERT_EQ(KX_DRF_set_areafill_scale(fill, 1e-9), 0);
    ASSERT_EQ(KX_DRF_ask_areafill_data(fill, &d), 0);
    EXPECT_EQ(d.material, 1);
    EXPECT_EQ(d.scale, 1e-9);
    EXPECT_EQ(d.angle, -517.5);
    EXPECT_EQ(d.third, 1.125);
}

TEST_F(DrfHatchTest, AreaFillFunctionsRefuseWhatIsNoFill) {
    tag hatch = NULL_TAG;
    ASSERT_EQ(hatch_face(top, &hatch), 0);
    areafill_data d{};
    // Three ways of being no fill, all with one status: a crosshatch, which is the nearest
    // relative, a live object of another kind, and a tag with no object.
    for (tag t : {hatch, top, face()[0] + 100000}) {
        EXPECT_EQ(KX_DRF_ask_areafill_data(t, &d), 733043);
        EXPECT_EQ(KX_DRF_set_areafill_material(t, 3), 733043);
        EXPECT_EQ(KX_DRF_set_areafill_scale(t, 1), 733043);
        EXPECT_EQ(KX_DRF_set_areafill_angle(t, 1), 733043);
    }
    EXPECT_EQ(KX_DRF_ask_areafill_data(NULL_TAG, &d), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DRF_set_areafill_material(NULL_TAG, 3), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DRF_set_areafill_scale(NULL_TAG, 1), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DRF_set_areafill_angle(NULL_TAG, 1), KX_ERR_BAD_PARAM_1);
    // The crosshatch would be refused as no fill, yet the answer names the second parameter: the
    // pointers are checked before the object is looked at.
    EXPECT_EQ(KX_DRF_ask_areafill_data(hatch, nullptr), KX_ERR_BAD_PARAM_2);
    // A host error is the status, acknowledged.
    tag fill = NULL_TAG;
    ASSERT_EQ(fill_face(top, &fill), 0);
    hc::raise_on("ANN_FILL_set_parameters", 670001);
    EXPECT_EQ(KX_DRF_set_areafill_angle(fill, 12), 670001);
    const std::vector<int> acknowledged = hc::acknowledged_codes();
    EXPECT_NE(std::find(acknowledged.begin(), acknowledged.end(), 670001), acknowledged.end());
}

// The host's count refusals are acknowledged; a point first rolls the
// mark back; none leaves a mark or an object.
TEST_F(DrfHatchTest, AreaFillRefusals) {
    const std::vector<tag> f = face();
    const tag p = point_at(0, 0, 20);
    const std::vector<tag> many(1025, f[0]);
    struct Case {
        const char* what;
        int n;
        std::vector<int> counts;
        std::vector<tag> objects;
        int status;
        bool acknowledged;
    };
    const Case cases[] = {
        {"no boundary", 0, {4}, f, 1175024, true},
        {"an empty boundary", 1, {0}, f, 1175025, true},
        {"1025 objects", 1, {1025}, many, 1175029, true},
        {"a point first", 1, {5}, {p, f[0], f[1], f[2], f[3]}, 1175027, false},
        {"an open loop", 1, {3}, f, 1175018, false},
    };
    const int before = marks();
    const std::size_t made = objects();
    for (const Case& c : cases) {
        // The acknowledged codes pile up in the log, so without this a code from an earlier case
        // could be taken for this one's.
        hc::clear_log();
        tag out = 77;
        EXPECT_EQ(KX_DRF_create_areafill(c.n, c.counts.data(), c.objects.data(), top, &out), c.status) << c.what;
        EXPECT_EQ(out, NULL_TAG) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
        EXPECT_EQ(objects(), made) << c.what;
        const std::vector<int> ack = hc::acknowledged_codes();
        // Compared both ways: the count refusals must be in the log, and the refusals that rolled
        // the mark back must not.
        EXPECT_EQ(std::find(ack.begin(), ack.end(), c.status) != ack.end(), c.acknowledged) << c.what;
    }
    tag out = 77;
    EXPECT_EQ(KX_DRF_create_areafill(1, nullptr, f.data(), top, &out), 1175001);
    // The temporary vector lives until the end of the full expression, so its data is valid for
    // the length of the call.
    EXPECT_EQ(KX_DRF_create_areafill(1, std::vector<int>{4}.data(), nullptr, top, &out), 1175001);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(KX_DRF_create_areafill(2, std::vector<int>{4, 1}.data(), f.data(), top, nullptr), 1175001);
}

TEST_F(DrfHatchTest, NothingBeforeInitialisation) {
    // Takes away the initialisation done by the set-up, so the calls below run in a process that
    // has not had KX_initialize.
    fresh();
    const std::vector<tag> none;
    const int counts[1] = {4};
    // Made-up tags will do, because the initialisation check comes before the objects are looked
    // at.
    const tag objects[4] = {1, 2, 3, 4};
    tag out = 77;
    EXPECT_EQ(KX_DRF_create_crosshatch(1, counts, objects, NULL_TAG, &out), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_DRF_create_areafill(1, counts, objects, NULL_TAG, &out), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(out, NULL_TAG);
    areafill_data d{};
    EXPECT_EQ(KX_DRF_ask_areafill_data(5, &d), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_DRF_set_areafill_material(5, 3), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_DRF_set_areafill_scale(5, 3), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_DRF_set_areafill_angle(5, 3), KX_ERR_NOT_INITIALIZED);
    // Set back to 0 before each old call: the same code is expected three times, and a value left
    // from the call before would hide one that writes nothing.
    int st = 0;
    const int method = 1, n = 1;
    KX_DRF_create_xhatch(&method, &n, counts, objects, &out, &st);
    EXPECT_EQ(st, KX_ERR_NOT_INITIALIZED);
    st = 0;
    KX_DRF_set_xhatch_mat(nullptr, nullptr, &n, &st);
    EXPECT_EQ(st, KX_ERR_NOT_INITIALIZED);
    st = 0;
    char material[31];
    double a = 0, b = 0;
    KX_DRF_get_xhatch_parms(&out, material, &a, &b, &st);
    EXPECT_EQ(st, KX_ERR_NOT_INITIALIZED);
}

// ---- the old interface ----

TEST_F(DrfHatchTest, OldCreatorByItsMethods) {
    const std::vector<tag> f = face();
    const int counts[2] = {4, 1}, n = 2;
    tag out = 77;
    int st = -1;
    const int one = 1, four = 4;
    KX_DRF_create_xhatch(&one, &n, counts, f.data(), &out, &st);
    EXPECT_EQ(st, 733033);  // model space while the drawing is current
    EXPECT_EQ(out, NULL_TAG);
    // Methods 1 to 3 are accepted. Another number and a missing method both give the code for
    // invalid input.
    KX_DRF_create_xhatch(&four, &n, counts, f.data(), &out, &st);
    EXPECT_EQ(st, 733020);
    KX_DRF_create_xhatch(nullptr, &n, counts, f.data(), &out, &st);
    EXPECT_EQ(st, 733020);
    const int zero = 0;
    KX_DRF_create_xhatch(&one, &zero, counts, f.data(), &out, &st);
    EXPECT_EQ(st, 733020);  // 1175024 is no small number: invalid

    model_space();
    // Methods 1 and 2 make the same thing here, a line crosshatch of the whole region; method 3,
    // the solid fill, has its own test.
    for (int method : {1, 2}) {
        KX_DRF_create_xhatch(&method, &n, counts, f.data(), &out, &st);
        EXPECT_EQ(st, 0) << method;
        EXPECT_TRUE(DRF_AID_is_crosshatch(out)) << method;
        EXPECT_NEAR(region(out).area, 5000 - 100 * kPi, 0.05) << method;
    }
    kx5547_(&n, counts, f.data(), &out, &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(DRF_AID_is_crosshatch(out));
    // Three of the four outline edges do not close, so the host finds no region.
    const int open[1] = {3}, just_one = 1;
    KX_DRF_create_xhatch(&one, &just_one, open, f.data(), &out, &st);
    EXPECT_EQ(st, 733021);  // no region
    kx5547_(&just_one, open, f.data(), &out, &st);
    // The same failure as just above, where the other creator gave 733021. This one answers with
    // the host's small number 2 instead.
    EXPECT_EQ(st, 2);
}

// Method 3 makes a solid fill with the fill material set to 10 for the
// call, and puts the saved value back, also when the hatch fails.
TEST_F(DrfHatchTest, SolidFillPutsTheFillMaterialBack) {
    model_space();
    int ints[KX_DRF_INT_PREFERENCES];
    double reals[KX_DRF_REAL_PREFERENCES];
    char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
    ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
    // A value other than the 10 used during the call, so a preference that was not put back would
    // show.
    ints[92] = 7;
    ASSERT_EQ(KX_DRF_set_preferences(ints, reals, radius, dia), 0);

    const std::vector<tag> f = face();
    const int counts[2] = {4, 1}, n = 2, three = 3;
    tag out = NULL_TAG;
    int st = -1;
    KX_DRF_create_xhatch(&three, &n, counts, f.data(), &out, &st);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(DRF_AID_is_solid_fill(out));
    ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
    EXPECT_EQ(ints[92], 7);

    const int open[1] = {3}, one = 1;
    // The hatch fails after the preference has been changed, so this covers putting it back on the
    // refusal path. The raised error further down covers the path of a host error.
    KX_DRF_create_xhatch(&three, &one, open, f.data(), &out, &st);
    EXPECT_EQ(st, 733021);
    ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
    EXPECT_EQ(ints[92], 7);

    hc::raise_on("k25p08_", 670001);
    KX_DRF_create_xhatch(&three, &n, counts, f.data(), &out, &st);
    EXPECT_EQ(st, 670001);
    hc::clear_scripts();
    ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
    EXPECT_EQ(ints[92], 7);
}

// Adds a hatch file of two materials, so the tests do not depend on what the default file holds.
// The first name is exactly 30 characters long, the most that is kept of a name.
class DrfXhatchFile : public DrfHatchTest {
protected:
    void SetUp() override {
        DrfHatchTest::SetUp();
        file = ::testing::TempDir() + "drf_hatch_materials.chx";
        // Binary mode keeps the line ends as written on every platform.
        std::ofstream(file, std::ios::binary) << "3 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 37.5 2.75 1\n"
                                                 "8 LEAD 112.25 1.6 3\n";
    }
    void TearDown() override {
        std::remove(file.c_str());
        DrfHatchTest::TearDown();
    }
    std::string file;
};

// A 40-character material is cut to 30 (the file's name of 30 is found);
// the default file name and a material of none take the file's first.
TEST_F(DrfXhatchFile, MaterialNameIsCutToThirty) {
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
    ASSERT_EQ(material_set(file.c_str(), forty.c_str(), 0), 0);
    // Cutting to 30 leaves the alphabet and 0123, which is the first name in the file. The angle
    // of 37.5 below proves that this record was read and not LEAD with its 112.25.
    EXPECT_EQ(std::string(xhatch_.name), forty.substr(0, 30));
    EXPECT_EQ(std::string(xhatch_.file), host::cfi::full_path(file));
    EXPECT_NEAR(host::drawing::loaded_hatch_pattern().angle, 37.5, 1e-9);
}

// A failure with a file given puts the file before back; the codes of the
// lookup and of the material.
TEST_F(DrfXhatchFile, FailuresKeepTheFileBefore) {
    ASSERT_EQ(material_set(file.c_str(), "LEAD", 0), 0);
    const std::string kept = xhatch_.file;
    EXPECT_STREQ(xhatch_.name, "LEAD");
    // The file is missing here, while COPPER below is missing from a file that opens: two codes,
    // but in both cases the file and the material set before stay current.
    EXPECT_EQ(material_set((file + ".none").c_str(), "LEAD", 0), 733032);
    EXPECT_EQ(std::string(xhatch_.file), kept);
    EXPECT_EQ(material_set(file.c_str(), "COPPER", 0), 733027);
    EXPECT_EQ(std::string(xhatch_.file), kept);
    EXPECT_STREQ(xhatch_.name, "LEAD");
    EXPECT_EQ(material_set(std::string(200, 'x').c_str(), "LEAD", 1), 733032);  // cut to 128: not found
    EXPECT_EQ(std::string(xhatch_.file), kept);
    // No material given: the current one stays the one read.
    ASSERT_EQ(material_set(file.c_str(), nullptr, 0), 0);
    EXPECT_STREQ(xhatch_.name, "LEAD");
    // None current: the file's first.
    xhatch_.name[0] = '\0';
    ASSERT_EQ(material_set(file.c_str(), "", 0), 0);
    EXPECT_STREQ(xhatch_.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    // Checked at the end, after failures and successes alike, so a file left open on one of these
    // paths would be seen.
    EXPECT_EQ(host::cfi::open_channels(), 0);
}

TEST_F(DrfHatchTest, GetParmsRefusesWhatIsNoCrosshatch) {
    tag fill = NULL_TAG;
    ASSERT_EQ(fill_face(top, &fill), 0);
    char material[31] = "junk";
    double a = 1, b = 2;
    int st = -1;
    // The area fill is the case that matters: it is a hatch-like object made from the same face,
    // and it is still refused.
    for (tag t : {fill, top, NULL_TAG}) {
        KX_DRF_get_xhatch_parms(&t, material, &a, &b, &st);
        EXPECT_EQ(st, 733031);
    }
    KX_DRF_get_xhatch_parms(nullptr, material, &a, &b, &st);
    EXPECT_EQ(st, 733031);
}

// ---- the crosshatch of given lines ----

TEST_F(DrfHatchTest, LinesHatchTakesColourOneOutsideTheRange) {
    const double starts[6] = {10, 20, 0, 12.5, 27, 0}, ends[6] = {40, 35, 0, 44.5, 43, 0};
    // 216 is kept, and 300, zero and the negative number fall back to colour 1. A bad colour does
    // not make the call fail.
    const struct { int given, shown; } cases[] = {{300, 1}, {0, 1}, {-4, 1}, {216, 216}, {37, 37}};
    for (const auto& c : cases) {
        tag hatch = 77;
        hc::set_journal(true);
        hc::clear_journal();
        ASSERT_EQ(KX_DRF_create_non_assoc_hatch(starts, ends, NULL_TAG, top, c.given, 2, &hatch), 0) << c.given;
        const auto shown = hc::calls("ANN_XHATCH_display");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].arg[0], hatch);
        EXPECT_EQ(shown[0].arg[1], c.shown) << c.given;
        EXPECT_EQ(shown[0].arg[3], 2);  // every line shown
        // The order of the two host calls is part of the behaviour under test: the hatch gets its
        // associative setting before it is made dependent.
        EXPECT_TRUE(hc::called_before("ANN_XHATCH_set_associative", "ES_VDG_make_dependent"));
        EXPECT_TRUE(DRF_AID_is_crosshatch(hatch));
        CMSG_t material{};
        double distance = 0, angle = 0;
        es2681_(&hatch, &material, &distance, &angle);
        // The text comes with a length, so the string is built from both. The material and the
        // distance are fixed values and not measured from the lines given: the two lines here are
        // nowhere near 0.025 apart.
        EXPECT_EQ(std::string(material.text, material.length), "IRON/GENERAL USE");
        EXPECT_EQ(distance, 0.025);
        int from = -1, count = -1, words[ANN_XHATCH_DISPLAY_WORDS];
        ANN_XHATCH_ask_display(hatch, &from, &count, words);
        // The display words start at 0, and one word is enough for two lines.
        EXPECT_EQ(from, 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(words[0], 1);
    }
}

TEST_F(DrfHatchTest, LinesHatchRefusesBadLines) {
    const double starts[3] = {10, 20, 0}, ends[3] = {40, 35, 0};
    const double bad[3] = {10, std::nan(""), 0};
    const std::size_t made = objects();
    struct Case {
        const char* what;
        const double *s, *e;
        int n;
    };
    // Only the counts, the pointers and the coordinates are wrong here, and all of them give the
    // same general code with the output cleared.
    const Case cases[] = {
        {"no lines", starts, ends, 0},     {"negative", starts, ends, -1}, {"null starts", nullptr, ends, 1},
        {"null ends", starts, nullptr, 1}, {"NaN start", bad, ends, 1},    {"NaN end", starts, bad, 1},
    };
    for (const Case& c : cases) {
        tag hatch = 77;
        EXPECT_EQ(KX_DRF_create_non_assoc_hatch(c.s, c.e, NULL_TAG, NULL_TAG, 5, c.n, &hatch), 1175001) << c.what;
        EXPECT_EQ(hatch, NULL_TAG) << c.what;
    }
    EXPECT_EQ(KX_DRF_create_non_assoc_hatch(starts, ends, NULL_TAG, NULL_TAG, 5, 1, nullptr), 1175001);
    // A host error half way: acknowledged, nothing left.
    hc::raise_on("es2598_", 670001);
    tag hatch = 77;
    // The null view is no obstacle although a drawing is current: the call gets as far as the
    // scripted host error, where the crosshatch of a face would have been refused. The object
    // count below shows that what had been made by then was taken back.
    EXPECT_EQ(KX_DRF_create_non_assoc_hatch(starts, ends, NULL_TAG, NULL_TAG, 5, 1, &hatch), 670001);
    EXPECT_EQ(hatch, NULL_TAG);
    EXPECT_EQ(objects(), made);
    const std::vector<int> ack = hc::acknowledged_codes();
    EXPECT_NE(std::find(ack.begin(), ack.end(), 670001), ack.end());
}

}  // namespace
