// Centerlines: drafting points of rims and points, the checks, the eight
// kinds made through the drafting entity file, following the holes after an
// update, undo and the part file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/centerlines.h"
#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/links.h"
#include "host/model/display/layout.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace {

namespace fs = std::filesystem;
namespace ha = host::annotation;
namespace hc = host::centerlines;
using P3 = std::array<double, 3>;
// Checks drafting centerlines against positions worked out by hand on a plate with four holes. The
// usual path runs from a hole's rim to a drafting point on it, through a check routine to a
// creating routine inside an open entity file, and from there to the view that hc::centerline
// reads back. Expected values are model points mapped onto the sheet by sheet(), which uses the
// same view that the drafting points are made in. The current view, the drafting preferences and
// the entity file are shared state, so the fixture and made() keep a fixed order of calls.
constexpr double kPi = std::numbers::pi;
constexpr double kOverhang = 3.0;  // the preference's default
// Each hole centre is 50 across and 25 up or down from the plate's middle (100, 50), so all four
// lie on one circle.
const double kBoltRadius = std::hypot(50.0, 25.0);  // 55.9017

// The 200 x 100 x 10 plate with holes of radius 5 at (50, 25), (150, 25),
// (150, 75), (50, 75), on a drawing whose top view (scale 1) puts the
// model origin at (150, 150) less the view's centre.
class CenterlineTest : public FeatureModelTest {
protected:
    // In the order of holes_, so an index means the same hole in both. The z of 10 is the plate's
    // top face, where the rims are looked up.
    static constexpr P3 kHoles[4] = {{50, 25, 10}, {150, 25, 10}, {150, 75, 10}, {50, 75, 10}};

    void SetUp() override {
        // The base fixture goes first because part_, used on the next line, comes from it.
        FeatureModelTest::SetUp();
        host::parts::set_display_part(part_);
        block_ = feature("BLOCK", {"200", "100", "10"}, {0, 0, 0});
        const unsigned int block = block_;
        body_ = body_of(block);
        // Each cylinder has diameter 10 and runs from z = -1 to 11, so it passes right through the
        // plate and sticks out by 1 on both sides.
        for (const P3& h : kHoles)
            holes_.push_back(feature("CYLINDER", {"10", "12"}, {h[0], h[1], -1, 0, 0, 1}, {}, FREC_ask_body(block),
                                     FEAT_SIGN_SUBTRACT));
        host::drawing::modelling_layout(part_);
        const double size[2] = {420, 297}, scale[2] = {1, 1};
        drawing_ = DWG_create_drawing("SHEET1", 1, size, scale, 1);
        ASSERT_NE(drawing_, 0u);
        // The view is placed with its anchor here at scale 1, so lengths on the sheet equal
        // lengths in the model and the tests can compare them directly.
        const double at[2] = {150, 150};
        ASSERT_EQ(DMV_import_view_with_anchor(VIEW_ask_tag_of_view_name(part_, "TOP"), drawing_, at, 1.0, 0, 0, 1, 0,
                                              0, 0, 0, 0, &top_),
                  0);
        // Makes the top view the current one, the view that k2609_ maps into. One test clears it
        // again to see the mapping without a view.
        ANN_TMP_set_assoc_view(top_);
    }
    void TearDown() override {
        // Only the saving test sets dir_; the check keeps remove_all from being called with an
        // empty path.
        if (!dir_.empty()) fs::remove_all(dir_);
        FeatureModelTest::TearDown();
    }

    // The top rim of the hole about (x, y), or 0.
    unsigned int rim(double x, double y) const {
        // Walks the body's present edges at each call, so a rim is also found at its new place
        // after an update.
        for (int e : host::kernel::edges_of(body_of(block_))) {
            const unsigned int t = host::kernel::object_of(e);
            double c[3], axis[3], xa[3], r = 0, range[2];
            // The height is compared too, because the hole's lower rim at z = 0 has the same x and
            // y. Edges that are no circles fail the first condition.
            if (host::kernel::edge_circle_of(t, c, axis, xa, &r, range) && std::abs(c[0] - x) < 1e-6 &&
                std::abs(c[1] - y) < 1e-6 && std::abs(c[2] - 10) < 1e-6)
                return t;
        }
        return 0;
    }
    unsigned int rim(int hole) const { return rim(kHoles[hole][0], kHoles[hole][1]); }
    P3 sheet(const P3& model) const { return ha::map_point(top_, model); }
    static unsigned int point(const P3& p) {
        unsigned int t = 0;
        ES_create_point(p.data(), &t);
        return t;
    }
    static unsigned int drafting_point(unsigned int object, int mode) {
        unsigned int p = 0;
        // The routine takes its arguments by pointer and answers through the last one; a tag of 0
        // means that it made nothing.
        k25dpt_(&object, &mode, &p);
        return p;
    }
    // Gives drafting points on the rims, not the rims themselves, and makes new ones at each call.
    // Tests that count objects or undo must therefore mind when they call it.
    std::vector<unsigned int> rims(std::vector<int> holes) const {
        std::vector<unsigned int> out;
        for (int h : holes) out.push_back(drafting_point(rim(h), K25DPT_ARC));
        return out;
    }
    // The routines take one view for each point in a parallel array, so n must match the number of
    // points.
    std::vector<unsigned int> views(std::size_t n) const { return std::vector<unsigned int>(n, top_); }

    // Runs a creating routine in an initialised entity file and writes the
    // file as the kind it answers; the new centerline.
    static unsigned int made(const std::function<void(int*)>& create, int kind) {
        // The order is fixed: open, set the type and kind in drfcom_, run k2619_, initialise,
        // create, write, close. Creating before the file is initialised is refused, as a later
        // test shows.
        ANN_EF_open_entity_file();
        drfcom_[0] = HOST_TYPE_NOTE, drfcom_[1] = kind;
        k2619_();
        ANN_EF_init_entity_file();
        unsigned int t = 0;
        // Create and write run inside raised, so the file is closed even when one of them raises.
        // The tag is then 0 and the expectation below reports the code.
        const int code = raised([&] {
            int k = kind;
            create(&k);
            t = ANN_EF_write_ef_to_db(HOST_TYPE_NOTE, k);
        });
        ANN_EF_close_entity_file();
        EXPECT_EQ(code, 0);
        return t;
    }
    unsigned int linear(const std::vector<unsigned int>& p) const {
        const std::vector<unsigned int> v = views(p.size());
        return made([&](int* k) { const int n = int(p.size()); k2571a_(k, &n, p.data(), v.data()); }, CLINE_LINEAR);
    }
    unsigned int circle(int kind, const std::vector<unsigned int>& p, const P3& centre) const {
        const std::vector<unsigned int> v = views(p.size());
        return made([&](int* k) { const int n = int(p.size()); k2575a_(k, &n, p.data(), v.data(), centre.data()); },
                    kind);
    }
    // Through three points: the checks answer the centre first.
    unsigned int three_point(int kind, const std::vector<unsigned int>& p) const {
        const std::vector<unsigned int> v = views(p.size());
        P3 centre{};
        // The check is called once for each point with an index from 1, as when points are picked
        // one after another. It writes the centre from the third point on, so p needs at least
        // three points for circle() to get a real one.
        for (int i = 1; i <= int(p.size()); ++i) {
            int code = -1;
            k2575w_(&i, p.data(), v.data(), centre.data(), &code);
            EXPECT_EQ(code, 0) << i;
        }
        return circle(kind, p, centre);
    }
    unsigned int between(int kind, const std::vector<unsigned int>& p, int mode, const P3& position,
                         double distance) const {
        // Mode 1 goes by the distance and mode 2 by the position; the symmetrical kind takes mode
        // 0 and is given neither.
        const std::vector<unsigned int> v = views(2);
        return made([&](int* k) {
            ANN_CLINE_create_offset_cyl_or_sym_cline(k, p.data(), v.data(), mode, position.data(), distance);
        }, kind);
    }

    // Compares x and y only, because the sheet is flat; callers put 0 for z.
    static void expect_near(const P3& a, const P3& b, const char* what) {
        EXPECT_NEAR(a[0], b[0], 1e-6) << what;
        EXPECT_NEAR(a[1], b[1], 1e-6) << what;
    }
    // A line is six numbers, x, y, z of one end and then of the other, so the second end starts at
    // index 3.
    static P3 start(const std::array<double, 6>& l) { return {l[0], l[1], 0}; }
    static P3 end(const std::array<double, 6>& l) { return {l[3], l[4], 0}; }
    static double length(const std::array<double, 6>& l) { return std::hypot(l[3] - l[0], l[4] - l[1]); }
    static P3 mid(const std::array<double, 6>& l) { return {(l[0] + l[3]) / 2, (l[1] + l[4]) / 2, 0}; }
    // The line's ends as {a, b} either way round.
    static void expect_line(const std::array<double, 6>& l, const P3& a, const P3& b, const char* what) {
        // The direction is settled by which end lies at a. If neither does, the line is taken as
        // reversed and the comparisons below fail with the real coordinates.
        const bool forward = std::hypot(l[0] - a[0], l[1] - a[1]) < 1e-6;
        expect_near(forward ? start(l) : end(l), a, what);
        expect_near(forward ? end(l) : start(l), b, what);
    }

    int body_ = 0;
    unsigned int block_ = 0;
    std::vector<unsigned int> holes_;
    unsigned int drawing_ = 0, top_ = 0;
    fs::path dir_;
};

// Drafting points: a point (mode 4) and a rim's centre (mode 8) are marked
// where the view shows them; another object or mode makes nothing.
TEST_F(CenterlineTest, DraftingPointsOfPointsAndRims) {
    // The middle of the plate's top face, where no edge lies, so the drafting point can only come
    // from the point object.
    const unsigned int p = point({100, 50, 10});
    const unsigned int dp = drafting_point(p, K25DPT_POINT);
    ASSERT_NE(dp, 0u);
    EXPECT_EQ(host::objects::require(dp).subtype, HOST_SUBTYPE_DRAFT_POINT);
    unsigned int object = 0;
    int type = 0, modifier = 0;
    // Associations are counted from 1. The stored type is not always the mode asked for: the point
    // made with mode 4 is stored as type 1, while the rim made with mode 8 is stored as 8.
    ANN_ASSOC_ask_data(dp, 1, &object, &type, &modifier);
    EXPECT_EQ(object, p);
    EXPECT_EQ(type, 1);
    const unsigned int dr = drafting_point(rim(1), K25DPT_ARC);
    ASSERT_NE(dr, 0u);
    ANN_ASSOC_ask_data(dr, 1, &object, &type, &modifier);
    EXPECT_EQ(object, rim(1));
    EXPECT_EQ(type, 8);
    double at[3];
    // The position comes back in sheet coordinates, so it is compared with the mapped hole centre
    // and not with the model one.
    ANN_ASSOC_ask_point(dr, 1, at);
    expect_near({at[0], at[1], 0}, sheet(kHoles[1]), "rim centre");

    const double ends[6] = {0, 0, 10, 30, 0, 10};
    unsigned int line = 0;
    ES_create_line_in_part(0, ends, &line);
    const unsigned int straight = straight_edge(body_, {0, 0, 10}, {200, 0, 10});
    ASSERT_NE(straight, 0u);
    // Each object is live and only paired with a mode that does not fit it. The straight edge
    // shows that being an edge is not enough for the arc mode; it must be a circle.
    for (auto [o, mode] : std::vector<std::pair<unsigned int, int>>{
             {p, K25DPT_ARC}, {rim(1), K25DPT_POINT}, {line, K25DPT_POINT}, {line, K25DPT_ARC}, {straight, K25DPT_ARC}})
        EXPECT_EQ(drafting_point(o, mode), 0u) << o << " mode " << mode;
}

// The mapping into the current view: drawing = R model + t; none set: the
// identity. Object data: a rim's centre, radius and full range; an arc's
// centre in its frame turned into model space by em21c_; a point's
// coordinates twice from em20_.
TEST_F(CenterlineTest, MappingAndObjectData) {
    // The twelve numbers are the rotation in three rows of three, followed by the translation.
    double m[12];
    k2609_(m);
    const P3 q{37.5, 12.25, 10};
    const P3 s = sheet(q);
    // Only the rows for x and y are checked, because a sheet position has no depth to compare.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(m[3 * i] * q[0] + m[3 * i + 1] * q[1] + m[3 * i + 2] * q[2] + m[9 + i], s[i], 1e-9) << i;
    // The rest of the test runs without a current view; the object data below is in model space
    // and does not need one.
    ANN_TMP_set_assoc_view(0);
    k2609_(m);
    const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(m[i], identity[i]) << i;

    // The array starts with the type and subtype; for circles the radius is at index 5 and the
    // start and end angles at 6 and 7.
    double data[EU42_WORDS], c[3];
    const unsigned int r = rim(2);
    eu42_(&r, data);
    EXPECT_EQ(data[0], HOST_TYPE_SOLID);
    EXPECT_EQ(data[1], HOST_SUBTYPE_EDGE);
    EXPECT_NEAR(data[5], 5, 1e-9);
    EXPECT_NEAR(data[7], 2 * kPi, 1e-12);
    em21c_(data, c);
    expect_near({c[0], c[1], 0}, kHoles[2], "rim centre");
    EXPECT_NEAR(c[2], 10, 1e-9);

    // The start and end angle, the centre (12, -7, 3) in the arc's own frame, and the radius.
    const double arc_data[6] = {0.25, 2.5, 12, -7, 3, 4.5};
    // A frame whose axes are no model axes, so that the frame counts.
    const double frame[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
    unsigned int matrix = 0, arc = 0;
    ES_create_matrix_in_part(part_, frame, 3, &matrix);
    ES_create_arc(arc_data, matrix, &arc);
    eu42_(&arc, data);
    EXPECT_EQ(data[0], HOST_TYPE_ARC);
    EXPECT_DOUBLE_EQ(data[5], 4.5);
    EXPECT_DOUBLE_EQ(data[6], 0.25);
    EXPECT_DOUBLE_EQ(data[7], 2.5);
    em21c_(data, c);
    // The expected centre is each frame coordinate times its row of the frame, added up. For (12,
    // -7, 3) and the rows above that is (-7, 3, 12), which a routine that left out the frame would
    // miss.
    double expect_c[3], rows[9];
    ES_ask_centre_of_arc(arc, expect_c, rows);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(c[i], expect_c[0] * rows[i] + expect_c[1] * rows[3 + i] + expect_c[2] * rows[6 + i], 1e-12);

    const unsigned int p = point({4.5, -2, 7});
    double ends[6];
    em20_(&p, ends);
    // A point has no second end, so em20_ gives its coordinates in both halves and i % 3 picks the
    // same value for each.
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(ends[i], (P3{4.5, -2, 7})[static_cast<std::size_t>(i % 3)]);
    eu42_(&p, data);
    EXPECT_EQ(data[0], HOST_TYPE_POINT);
    EXPECT_DOUBLE_EQ(data[3], -2);
    // Despite its name this is the view's tag: a live object of a kind that eu42_ does not
    // describe, so the wrong class is expected and not a dead tag.
    const unsigned int note_like = top_;
    EXPECT_EQ(raised([&] { eu42_(&note_like, data); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { em21c_(nullptr, c); }), HOST_ERR_NULL_ARGUMENT);
}

// The acceptance bolt circle: through the first three rims, centre (100,
// 50) and radius 55.9017 on the sheet, a radial mark of twice the overhang
// at each centre; it answers offset kind 0 and keeps its construction.
TEST_F(CenterlineTest, BoltCircleThroughThreeRims) {
    const std::vector<unsigned int> p = rims({0, 1, 2});
    const unsigned int t = three_point(CLINE_FULL_BOLT, p);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(host::objects::require(t).subtype, CLINE_FULL_BOLT);
    const hc::CenterlineView v = hc::centerline(t);
    ASSERT_TRUE(v.found);
    // Mode 2 is the construction through three points; the circle about a point in the next test
    // answers 1.
    EXPECT_EQ(v.mode, 2);
    EXPECT_EQ(v.points, p);
    expect_near(v.centre, sheet({100, 50, 10}), "centre");
    EXPECT_NEAR(v.radius, 55.9017, 1e-4);
    ASSERT_EQ(v.arcs.size(), 1u);
    // An arc is centre x, centre y, radius, start angle and end angle. A full circle shows as a
    // span of 2 pi between the last two.
    EXPECT_NEAR(v.arcs[0][2], kBoltRadius, 1e-9);
    EXPECT_NEAR(v.arcs[0][4] - v.arcs[0][3], 2 * kPi, 1e-12);
    ASSERT_EQ(v.lines.size(), 3u);
    // The marks come in the order of the points, each centred on its hole and 2 x 3 = 6 long.
    for (int i = 0; i < 3; ++i) {
        const auto& l = v.lines[static_cast<std::size_t>(i)];
        expect_near(mid(l), sheet(kHoles[i]), "mark");
        EXPECT_NEAR(length(l), 2 * kOverhang, 1e-9);
        // Radial: along the centre's direction.
        const P3 c = sheet(kHoles[i]);
        // The cross product of the mark and the direction from the circle's centre to the hole is
        // zero only when the two are parallel.
        EXPECT_NEAR((l[3] - l[0]) * (c[1] - v.centre[1]) - (l[4] - l[1]) * (c[0] - v.centre[0]), 0, 1e-6);
    }
    // The stored annotation must agree with the view read back: one arc, three lines and one
    // association for each of the three points.
    EXPECT_EQ(ANN_ask_record_count(t, ANN_ARC_BLOCK), 1);
    EXPECT_EQ(ANN_ask_record_count(t, ANN_LINE_BLOCK), 3);
    EXPECT_EQ(ANN_ASSOC_ask_num_assoc(t), 3);
    int offset_kind = -1;
    es2680_(&t, &offset_kind);
    EXPECT_EQ(offset_kind, 0);
    const unsigned int dp = p[0];
    es2680_(&dp, &offset_kind);
    EXPECT_EQ(offset_kind, 0);
    // A live drafting object that is no centerline is answered with found false, not with an
    // error.
    EXPECT_FALSE(hc::centerline(dp).found);
}

// A full circle about a point at (100, 50) through all four rims: the same
// radius, no marks.
TEST_F(CenterlineTest, FullCircleAboutAPointThroughFourRims) {
    const unsigned int c = drafting_point(point({100, 50, 10}), K25DPT_POINT);
    // The centre is taken from the drafting point's own sheet position, then compared with the
    // mapped model point before the circle relies on it.
    double at[3];
    ANN_ASSOC_ask_point(c, 1, at);
    const P3 centre{at[0], at[1], 0};
    expect_near(centre, sheet({100, 50, 10}), "centre point");
    const std::vector<unsigned int> p = rims({0, 1, 2, 3});
    const std::vector<unsigned int> v = views(4);
    // Each rim is checked against the given centre with an index from 1. All four must pass, since
    // they lie at the same distance from it.
    for (int i = 1; i <= 4; ++i) {
        int code = -1;
        k2575v_(&i, p.data(), v.data(), centre.data(), &code);
        EXPECT_EQ(code, 0) << i;
    }
    const unsigned int t = circle(CLINE_FULL_CIRCLE, p, centre);
    const hc::CenterlineView cv = hc::centerline(t);
    EXPECT_EQ(cv.mode, 1);
    EXPECT_NEAR(cv.radius, 55.9017, 1e-4);
    ASSERT_EQ(cv.arcs.size(), 1u);
    expect_near({cv.arcs[0][0], cv.arcs[0][1], 0}, centre, "arc centre");
    EXPECT_TRUE(cv.lines.empty());
}

// Partial circles and bolt circles span the first centre's angle to the
// last one's counter-clockwise, the overhang (as an angle) added at both
// ends; the bolt circle adds a mark at each centre.
TEST_F(CenterlineTest, PartialCirclesSpanFirstToLast) {
    const P3 centre = sheet({100, 50, 10});
    // Angles as seen from the centre: hole 1 at (50, -25) gives -0.4636 and hole 3 at (-50, 25)
    // gives 2.6779. The sheet angles are the same because the top view does not turn the plate.
    const double first = std::atan2(-25.0, 50.0), last = std::atan2(25.0, -50.0);
    // An arc length of 3 on radius 55.9017 is an angle of 0.0537, so the arc is expected from
    // -0.5173 to 2.7316.
    const double extra = kOverhang / kBoltRadius;
    for (auto [kind, marks] : std::vector<std::pair<int, std::size_t>>{{CLINE_PART_CIRCLE, 0}, {CLINE_PART_BOLT, 3}}) {
        const unsigned int t = circle(kind, rims({1, 2, 3}), centre);
        const hc::CenterlineView v = hc::centerline(t);
        ASSERT_EQ(v.arcs.size(), 1u) << kind;
        EXPECT_NEAR(v.arcs[0][3], first - extra, 1e-9) << kind;
        EXPECT_NEAR(v.arcs[0][4], last + extra, 1e-9) << kind;
        EXPECT_EQ(v.lines.size(), marks) << kind;
    }
    // Last before first in angle: the arc runs on past 2 pi.
    const unsigned int t = circle(CLINE_PART_CIRCLE, rims({2, 1}), centre);
    const hc::CenterlineView v = hc::centerline(t);
    ASSERT_EQ(v.arcs.size(), 1u);
    // Hole 2 is now the first, at 0.4636, and hole 1 the last, at -0.4636. Adding 2 pi keeps the
    // end above the start: the arc runs from 0.4100 to 5.8732.
    EXPECT_NEAR(v.arcs[0][3], std::atan2(25.0, 50.0) - extra, 1e-9);
    EXPECT_NEAR(v.arcs[0][4], first + 2 * kPi + extra, 1e-9);
}

// Linear: through two rims on y = 25, from the first less the overhang to
// the last plus it; one centre gets a centre mark along the axes.
TEST_F(CenterlineTest, LinearThroughTwoRimsAndACentreMark) {
    const unsigned int t = linear(rims({0, 1}));
    const hc::CenterlineView v = hc::centerline(t);
    ASSERT_EQ(v.lines.size(), 1u);
    const P3 a = sheet(kHoles[0]), b = sheet(kHoles[1]);
    // The expected ends below move along x only, which holds just when the view shows both centres
    // at the same height.
    EXPECT_NEAR(a[1], b[1], 1e-9);
    expect_line(v.lines[0], {a[0] - kOverhang, a[1], 0}, {b[0] + kOverhang, b[1], 0}, "linear");
    EXPECT_GE(length(v.lines[0]), 100 + 2 * kOverhang - 1e-9);
    EXPECT_TRUE(v.arcs.empty());

    // One centre gives no direction to draw along, so two lines of length 6 cross at it, the
    // horizontal one first.
    const unsigned int one = linear(rims({2}));
    const hc::CenterlineView m = hc::centerline(one);
    ASSERT_EQ(m.lines.size(), 2u);
    const P3 c = sheet(kHoles[2]);
    expect_line(m.lines[0], {c[0] - kOverhang, c[1], 0}, {c[0] + kOverhang, c[1], 0}, "mark x");
    expect_line(m.lines[1], {c[0], c[1] - kOverhang, 0}, {c[0], c[1] + kOverhang, 0}, "mark y");
}

// The overhang is the drafting preference's: a larger one lengthens the
// line by as much at each end.
TEST_F(CenterlineTest, OverhangComesFromThePreference) {
    // Set before the centerline is made, because the value is used when its lines are worked out.
    // The length grows from 106 to 100 + 8.5 = 108.5.
    dimspc_[DIMSPC_REAL(CLINE_OVERHANG_SLOT)] = 4.25;
    const hc::CenterlineView v = hc::centerline(linear(rims({0, 1})));
    ASSERT_EQ(v.lines.size(), 1u);
    EXPECT_NEAR(length(v.lines[0]), 100 + 2 * 4.25, 1e-9);
}

// Offset cylindrical and symmetrical centerlines between the rims at (50,
// 25) and (150, 75) (a slanted pair, so that u and n are no axes): a line
// through the middle M across the pair.
TEST_F(CenterlineTest, OffsetCylindricalAndSymmetrical) {
    const P3 a = sheet(kHoles[0]), b = sheet(kHoles[2]);
    // The pair lies 100 across and 50 up, so d is 111.80; u points along the pair and n at a right
    // angle to it.
    const double d = std::hypot(b[0] - a[0], b[1] - a[1]);
    const double ux = (b[0] - a[0]) / d, uy = (b[1] - a[1]) / d, nx = -uy, ny = ux;
    const P3 m{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0};
    // A sheet point given by s across the pair and t along it, both measured from the middle.
    auto at = [&](double s, double t) { return P3{m[0] + s * nx + t * ux, m[1] + s * ny + t * uy, 0}; };
    struct Case {
        const char* name;
        int kind, mode;
        P3 position;
        double distance, half;
    };
    // The half lengths come to 10.5, 58.90, 23 and 58.90. For the offset position at(-20, 5) only
    // the 20 across the pair counts; its side and the 5 along it make no difference.
    const std::vector<Case> cases = {
        {"distance 7.5", CLINE_OFFSET_CYL, 1, {0, 0, 0}, 7.5, 7.5 + kOverhang},
        {"distance 0: half the pair", CLINE_OFFSET_CYL, 1, {0, 0, 0}, 0, d / 2 + kOverhang},
        {"offset position", CLINE_OFFSET_CYL, 2, at(-20, 5), 0, 20 + kOverhang},
        {"symmetrical", CLINE_SYMMETRICAL, 0, {0, 0, 0}, 0, d / 2 + kOverhang},
    };
    for (const Case& c : cases) {
        const hc::CenterlineView v = hc::centerline(between(c.kind, rims({0, 2}), c.mode, c.position, c.distance));
        ASSERT_TRUE(v.found) << c.name;
        ASSERT_FALSE(v.lines.empty()) << c.name;
        expect_line(v.lines[0], at(-c.half, 0), at(c.half, 0), c.name);
        if (c.kind == CLINE_SYMMETRICAL) {
            // Marks along u at each end and half the overhang before it.
            ASSERT_EQ(v.lines.size(), 5u);
            const double l = c.half;
            const std::vector<P3> marks = {at(-l, 0), at(-l + kOverhang / 2, 0), at(l, 0), at(l - kOverhang / 2, 0)};
            // The first line is the axis, so the marks start at index 1. They stand 58.90 and
            // 57.40 from the middle, first the two at one end and then the two at the other.
            for (std::size_t i = 0; i < 4; ++i) {
                const auto& k = v.lines[i + 1];
                expect_near(mid(k), marks[i], "mark");
                EXPECT_NEAR(length(k), 2 * kOverhang, 1e-9);
                // No part of the mark lies along n, so it stands at a right angle to the axis.
                EXPECT_NEAR((k[3] - k[0]) * nx + (k[4] - k[1]) * ny, 0, 1e-9);
            }
        } else {
            EXPECT_EQ(v.lines.size(), 1u) << c.name;
        }
    }
}

// Offset centre points of the rim at (150, 75), kinds 1 to 6: the marked
// point O, a centre mark at it, and for kinds 2, 3, 5, 6 a line to the
// centre C; es2680_ answers the kind.
TEST_F(CenterlineTest, OffsetCentrePointKinds) {
    const P3 c = sheet(kHoles[2]);
    // The offsets in x and y differ from each other and from the distance 7.5, so a kind that used
    // the wrong value would put its mark in the wrong place.
    const P3 position{c[0] - 12.5, c[1] + 9.25, 0};
    struct Case {
        int kind;
        P3 o;
        bool to_centre;
    };
    // Kinds 1 to 3 move along x and 4 to 6 along y. Kinds 3 and 6 take that one coordinate from
    // the position and keep the centre's other one; the rest use the distance.
    const std::vector<Case> cases = {
        {1, {c[0] + 7.5, c[1], 0}, false}, {2, {c[0] + 7.5, c[1], 0}, true}, {3, {position[0], c[1], 0}, true},
        {4, {c[0], c[1] + 7.5, 0}, false}, {5, {c[0], c[1] + 7.5, 0}, true}, {6, {c[0], position[1], 0}, true},
    };
    const unsigned int r = rim(2);
    for (const Case& x : cases) {
        // This routine takes the rim itself and not a drafting point on it, which is why a single
        // association is expected below.
        const unsigned int t = made(
            [&](int* k) { ANN_CLINE_create_offset_cntrpt(k, r, top_, x.kind, position.data(), 7.5); },
            CLINE_OFFSET_POINT);
        const hc::CenterlineView v = hc::centerline(t);
        ASSERT_EQ(v.lines.size(), x.to_centre ? 3u : 2u) << x.kind;
        expect_line(v.lines[0], {x.o[0] - kOverhang, x.o[1], 0}, {x.o[0] + kOverhang, x.o[1], 0}, "mark");
        expect_line(v.lines[1], {x.o[0], x.o[1] - kOverhang, 0}, {x.o[0], x.o[1] + kOverhang, 0}, "mark");
        if (x.to_centre) expect_line(v.lines[2], x.o, c, "to the centre");
        int kind = 0;
        es2680_(&t, &kind);
        EXPECT_EQ(kind, x.kind);
        EXPECT_EQ(ANN_ASSOC_ask_num_assoc(t), 1);
    }
}

// The check codes, each on the side that refuses and the good side.
TEST_F(CenterlineTest, CheckCodes) {
    const std::vector<unsigned int> r = rims({0, 1, 2, 3});
    // Halfway between holes 0 and 1: a good third point for a line, and for that very reason a bad
    // one for a circle through three points.
    const unsigned int on_y25 = drafting_point(point({100, 25, 10}), K25DPT_POINT);
    const unsigned int centre_point = drafting_point(point({100, 50, 10}), K25DPT_POINT);
    // It lies 20 from the circle's centre, where the rims lie 55.9 from it.
    const unsigned int inside = drafting_point(point({120, 50, 10}), K25DPT_POINT);
    const unsigned int note_like = top_;
    const P3 centre = sheet({100, 50, 10});
    enum Check { kLinear, kAbout, kThree, kLinearMode1 };
    struct Case {
        const char* name;
        Check check;
        std::vector<unsigned int> points;
        int i, code;
    };
    // The index counts from 1 and names the point under test, with the ones before it as the
    // earlier picks. In the "too many" cases the array holds a single point, so the index must be
    // refused before the array is read.
    const std::vector<Case> cases = {
        {"linear good", kLinear, {r[0], r[1], on_y25}, 3, 0},
        {"linear coincident", kLinear, {r[0], r[0]}, 2, CLINE_CHECK_COINCIDENT},
        {"linear off the line", kLinear, {r[0], r[1], r[2]}, 3, CLINE_CHECK_OFF_LINE},
        {"linear no point", kLinear, {r[0], 0}, 2, CLINE_CHECK_NO_POINT},
        {"linear a view is no point", kLinear, {note_like}, 1, CLINE_CHECK_NO_POINT},
        {"linear index 0", kLinear, {r[0]}, 0, CLINE_CHECK_NO_POINT},
        {"linear too many", kLinear, {r[0]}, CLINE_OBJECTS_MAX + 1, CLINE_CHECK_TOO_MANY},
        {"linear mode 1", kLinearMode1, {r[0]}, 1, CLINE_CHECK_NO_POINT},
        {"about good", kAbout, {r[0], r[1], r[2], r[3]}, 4, 0},
        {"about off the circle", kAbout, {r[0], inside}, 2, CLINE_CHECK_OFF_LINE},
        {"about at the centre", kAbout, {r[0], centre_point}, 2, CLINE_CHECK_AT_CENTRE},
        {"about coincident", kAbout, {r[1], r[1]}, 2, CLINE_CHECK_COINCIDENT},
        {"about too many", kAbout, {r[0]}, CLINE_OBJECTS_MAX + 1, CLINE_CHECK_TOO_MANY},
        {"three good", kThree, {r[0], r[1], r[2], r[3]}, 4, 0},
        {"three collinear", kThree, {r[0], on_y25, r[1]}, 3, CLINE_CHECK_COLLINEAR},
        {"three off the circle", kThree, {r[0], r[1], r[2], inside}, 4, CLINE_CHECK_OFF_LINE},
        {"three coincident", kThree, {r[0], r[1], r[0]}, 3, CLINE_CHECK_COINCIDENT},
        {"three no point", kThree, {r[0], r[1], 0}, 3, CLINE_CHECK_NO_POINT},
        {"three too many", kThree, {r[0]}, CLINE_OBJECTS_MAX + 1, CLINE_CHECK_TOO_MANY},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned int> v = views(c.points.size());
        // The values of -1 are markers: a code or position that the check never writes stays
        // visible.
        int code = -1;
        P3 position{-1, -1, -1};
        switch (c.check) {
            case kLinear: code = ANN_CLINE_validate_linear_points(0, c.i, c.points.data(), v.data()); break;
            case kLinearMode1: code = ANN_CLINE_validate_linear_points(1, c.i, c.points.data(), v.data()); break;
            case kAbout: k2575v_(&c.i, c.points.data(), v.data(), centre.data(), &code); break;
            case kThree: k2575w_(&c.i, c.points.data(), v.data(), position.data(), &code); break;
        }
        EXPECT_EQ(code, c.code) << c.name;
        if (c.check == kThree) {
            // Only a good result gives a position; a refused point must leave the caller's value
            // alone.
            if (c.code == 0) expect_near(position, centre, c.name);
            else EXPECT_EQ(position, (P3{-1, -1, -1})) << c.name;
        }
    }
    // Below i = 3 the three-point check writes no position.
    P3 position{-1, -1, -1};
    int code = -1, two = 2;
    // The vector from views(2) is a temporary that lives until the end of this statement, long
    // enough for the call.
    k2575w_(&two, r.data(), views(2).data(), position.data(), &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(position, (P3{-1, -1, -1}));
}

// The checks' tolerance on the drawing, one step inside and one outside:
// a centre 0.9 of it off the line (or away from an earlier centre) counts
// as on it (as the same), 1.1 of it does not.
TEST_F(CenterlineTest, CheckToleranceBothSides) {
    const std::vector<unsigned int> r = rims({0, 1});
    struct Case {
        const char* name;
        P3 at;
        int code;
    };
    // The view's scale of 1 makes an offset in the model the same offset on the drawing, where the
    // tolerance applies.
    const double in = 0.9 * CLINE_TOLERANCE, out = 1.1 * CLINE_TOLERANCE;
    const Case cases[] = {
        {"off the line inside", {100, 25 + in, 10}, 0},
        {"off the line outside", {100, 25 + out, 10}, CLINE_CHECK_OFF_LINE},
        {"near the first inside", {50 + in, 25, 10}, CLINE_CHECK_COINCIDENT},
        {"near the first outside", {50 + out, 25, 10}, 0},
    };
    for (const Case& c : cases) {
        // The third point is checked against two good rims. The first two cases move it off the
        // line y = 25; the other two keep it on the line and bring it close to the first centre.
        const std::vector<unsigned int> pts = {r[0], r[1], drafting_point(point(c.at), K25DPT_POINT)};
        EXPECT_EQ(ANN_CLINE_validate_linear_points(0, 3, pts.data(), views(3).data()), c.code) << c.name;
    }
}

// The creating routines refuse forms they cannot draw and write nothing:
// the file's write then finds no centerline.
TEST_F(CenterlineTest, CreatorsRefuseAndWriteNothing) {
    // These three drafting points are the ones counted at the end, so the cases below must not
    // make any more; they pass rim(0) where a rim is needed.
    const std::vector<unsigned int> r = rims({0, 1, 2});
    const std::vector<unsigned int> v = views(3);
    const P3 centre = sheet({100, 50, 10});
    const P3 bad{std::numeric_limits<double>::quiet_NaN(), 0, 0};
    const double inf = std::numeric_limits<double>::infinity();
    const unsigned int plain_point = point({1, 2, 3});
    struct Case {
        const char* name;
        int kind;
        std::function<void(int*)> create;
        int code;
    };
    // Named constants, because the routines take their counts by pointer. The case with many
    // passes arrays of three, so the count must be refused before they are read.
    const int zero = 0, one = 1, two = 2, three = 3, many = CLINE_OBJECTS_MAX + 1;
    const std::vector<Case> cases = {
        {"linear kind 14", CLINE_FULL_CIRCLE, [&](int* k) { k2571a_(k, &two, r.data(), v.data()); },
         HOST_ERR_BAD_ARGUMENT},
        {"linear of none", CLINE_LINEAR, [&](int* k) { k2571a_(k, &zero, r.data(), v.data()); },
         HOST_ERR_BAD_ARGUMENT},
        {"linear of 101", CLINE_LINEAR, [&](int* k) { k2571a_(k, &many, r.data(), v.data()); },
         HOST_ERR_BAD_ARGUMENT},
        {"linear off the line", CLINE_LINEAR, [&](int* k) { k2571a_(k, &three, r.data(), v.data()); },
         HOST_ERR_BAD_ARGUMENT},
        {"linear null points", CLINE_LINEAR, [&](int* k) { k2571a_(k, &one, nullptr, v.data()); },
         HOST_ERR_NULL_ARGUMENT},
        {"circle kind 13", CLINE_LINEAR, [&](int* k) { k2575a_(k, &two, r.data(), v.data(), centre.data()); },
         HOST_ERR_BAD_ARGUMENT},
        {"circle kind 18", CLINE_OFFSET_POINT, [&](int* k) { k2575a_(k, &two, r.data(), v.data(), centre.data()); },
         HOST_ERR_BAD_ARGUMENT},
        {"circle centre not finite", CLINE_FULL_CIRCLE,
         [&](int* k) { k2575a_(k, &two, r.data(), v.data(), bad.data()); }, ANN_ERR_BAD_POSITION},
        {"circle off the circle", CLINE_FULL_CIRCLE,
         [&](int* k) {
             // Moving the centre by 10 puts the first rim 65 away and the second 47.2, so no
             // single radius fits both.
             const P3 c2 = sheet({110, 50, 10});
             k2575a_(k, &two, r.data(), v.data(), c2.data());
         },
         HOST_ERR_BAD_ARGUMENT},
        {"circle null views", CLINE_FULL_CIRCLE, [&](int* k) { k2575a_(k, &two, r.data(), nullptr, centre.data()); },
         HOST_ERR_NULL_ARGUMENT},
        {"cylindrical mode 0", CLINE_OFFSET_CYL,
         [&](int* k) { ANN_CLINE_create_offset_cyl_or_sym_cline(k, r.data(), v.data(), 0, centre.data(), 5); },
         HOST_ERR_BAD_ARGUMENT},
        {"symmetrical mode 1", CLINE_SYMMETRICAL,
         [&](int* k) { ANN_CLINE_create_offset_cyl_or_sym_cline(k, r.data(), v.data(), 1, centre.data(), 5); },
         HOST_ERR_BAD_ARGUMENT},
        {"cylindrical distance not finite", CLINE_OFFSET_CYL,
         [&](int* k) { ANN_CLINE_create_offset_cyl_or_sym_cline(k, r.data(), v.data(), 1, centre.data(), inf); },
         ANN_ERR_BAD_POSITION},
        {"cylindrical position not finite", CLINE_OFFSET_CYL,
         [&](int* k) { ANN_CLINE_create_offset_cyl_or_sym_cline(k, r.data(), v.data(), 2, bad.data(), 0); },
         ANN_ERR_BAD_POSITION},
        {"cylindrical coincident", CLINE_OFFSET_CYL,
         [&](int* k) {
             // The same drafting point twice leaves the pair without a direction, so there is
             // nothing to draw across.
             const unsigned int same[2] = {r[0], r[0]};
             ANN_CLINE_create_offset_cyl_or_sym_cline(k, same, v.data(), 1, centre.data(), 5);
         },
         HOST_ERR_BAD_ARGUMENT},
        {"offset point kind 7", CLINE_OFFSET_POINT,
         [&](int* k) { ANN_CLINE_create_offset_cntrpt(k, rim(0), top_, 7, centre.data(), 5); }, HOST_ERR_BAD_ARGUMENT},
        {"offset point of a point", CLINE_OFFSET_POINT,
         [&](int* k) { ANN_CLINE_create_offset_cntrpt(k, plain_point, top_, 1, centre.data(), 5); },
         HOST_ERR_WRONG_CLASS},
        {"offset point position not finite", CLINE_OFFSET_POINT,
         [&](int* k) { ANN_CLINE_create_offset_cntrpt(k, rim(0), top_, 3, bad.data(), 0); }, ANN_ERR_BAD_POSITION},
    };
    for (const Case& c : cases) {
        // The same steps as in made(), written out because here the create call is expected to
        // fail and the write is still tried after it.
        ANN_EF_open_entity_file();
        drfcom_[0] = HOST_TYPE_NOTE, drfcom_[1] = c.kind;
        k2619_();
        ANN_EF_init_entity_file();
        int kind = c.kind;
        EXPECT_EQ(raised([&] { c.create(&kind); }), c.code) << c.name;
        // The write has its own refusal: a file in which no centerline was made gives an error and
        // not an empty annotation.
        EXPECT_EQ(raised([&] { ANN_EF_write_ef_to_db(HOST_TYPE_NOTE, c.kind); }), HOST_ERR_BAD_ARGUMENT) << c.name;
        ANN_EF_close_entity_file();
    }
    // Outside an initialised file nothing is written either.
    int kind = CLINE_LINEAR;
    // Kind, count and points are all good here, so the closed file is the only reason left to
    // refuse.
    EXPECT_EQ(raised([&] { k2571a_(&kind, &two, r.data(), v.data()); }), HOST_ERR_BAD_ARGUMENT);
    // No drafting object but the three drafting points was made.
    EXPECT_EQ(host::objects::objects_of_type(HOST_TYPE_NOTE).size(), 3u);
}

// After the holes are moved and the model updated, the centerlines follow:
// the linear one runs through the new centres, the bolt circle takes the
// circle of its three points; one whose points no longer give its form (a
// fourth point off the circle) keeps its last geometry.
TEST_F(CenterlineTest, FollowsTheHolesAfterAnUpdate) {
    const unsigned int lin = linear(rims({0, 1}));
    const unsigned int bolt = three_point(CLINE_FULL_BOLT, rims({0, 1, 2}));
    const unsigned int four = three_point(CLINE_FULL_CIRCLE, rims({0, 1, 2, 3}));
    // A copy taken before the change, to compare with after the update.
    const hc::CenterlineView kept = hc::centerline(four);
    // Both holes keep one common y of 20, so the linear centerline still has a level line to
    // follow. The six values are the position and the axis, as when the holes were made.
    const double moved[2][6] = {{40, 20, -1, 0, 0, 1}, {155, 20, -1, 0, 0, 1}};
    ASSERT_EQ(FEAT_redefine(holes_[0], 0, nullptr, 6, moved[0]), 0);
    ASSERT_EQ(FEAT_redefine(holes_[1], 0, nullptr, 6, moved[1]), 0);
    // The redefined holes are carried through by this update; the rim looked up next proves that
    // the first one has moved.
    ASSERT_EQ(update(), 0);
    ASSERT_NE(rim(40, 20), 0u);

    const P3 a = sheet({40, 20, 10}), b = sheet({155, 20, 10});
    const hc::CenterlineView l = hc::centerline(lin);
    ASSERT_EQ(l.lines.size(), 1u);
    expect_line(l.lines[0], {a[0] - kOverhang, a[1], 0}, {b[0] + kOverhang, b[1], 0}, "linear followed");

    // The circle through (40, 20), (155, 20) and (150, 75) has its centre at (97.5, 42.5) and
    // radius 61.75, about 5.8 more than before.
    const hc::CenterlineView c = hc::centerline(bolt);
    const P3 p3 = sheet(kHoles[2]);
    EXPECT_NEAR(std::hypot(a[0] - c.centre[0], a[1] - c.centre[1]), c.radius, 1e-6);
    EXPECT_NEAR(std::hypot(b[0] - c.centre[0], b[1] - c.centre[1]), c.radius, 1e-6);
    EXPECT_NEAR(std::hypot(p3[0] - c.centre[0], p3[1] - c.centre[1]), c.radius, 1e-6);
    EXPECT_GT(std::abs(c.radius - kBoltRadius), 1);
    ASSERT_EQ(c.lines.size(), 3u);
    expect_near(mid(c.lines[0]), a, "mark followed");

    const hc::CenterlineView f = hc::centerline(four);
    // The unmoved hole at (50, 75) is 57.55 from that new centre and so off the circle. The arcs
    // must be exactly the old ones, not just close to them.
    EXPECT_EQ(f.arcs, kept.arcs);
    EXPECT_NEAR(f.radius, kBoltRadius, 1e-9);
}

// Undo takes a centerline back with its record.
TEST_F(CenterlineTest, UndoTakesTheCenterlineBack) {
    // Made before the mark, so the undo takes back only the centerline and its points stay alive.
    const std::vector<unsigned int> p = rims({0, 1});
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "centerline", &st);
    const unsigned int t = linear(p);
    ASSERT_TRUE(hc::centerline(t).found);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(t));
    // Asking about the dead tag is allowed and answers found false.
    EXPECT_FALSE(hc::centerline(t).found);
    EXPECT_TRUE(host::objects::is_alive(p[0]));
}

// Saved with the part and read back: the construction, the points and the
// geometry; the offset kind too.
TEST_F(CenterlineTest, SavedWithThePart) {
    const unsigned int bolt = three_point(CLINE_PART_BOLT, rims({0, 1, 2}));
    const unsigned int r = rim(3);
    // Kind 5 goes by the distance, so this position does not affect the result.
    const P3 position{0, 0, 0};
    const unsigned int off = made([&](int* k) { ANN_CLINE_create_offset_cntrpt(k, r, top_, 5, position.data(), 7.5); },
                                  CLINE_OFFSET_POINT);
    const hc::CenterlineView before = hc::centerline(bolt), before_off = hc::centerline(off);
    // The entity ids are noted before the save because they are what finds the same objects in the
    // reopened part.
    const unsigned int id_bolt = host::objects::require(bolt).eid, id_off = host::objects::require(off).eid;
    const unsigned int id_point = host::objects::require(before.points[1]).eid;
    // The process id keeps test runs at the same time apart. Since dir_ is set before anything is
    // written, TearDown removes the directory even when a later assertion ends the test.
    dir_ = fs::path(::testing::TempDir()) / ("cline_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const unsigned int again = save_and_reopen(part_, (dir_ / "clines.prt").string());
    ASSERT_NE(again, 0u);
    const unsigned int bolt2 = host::objects::tag_of_eid(id_bolt, again);
    const unsigned int off2 = host::objects::tag_of_eid(id_off, again);
    const hc::CenterlineView after = hc::centerline(bolt2), after_off = hc::centerline(off2);
    ASSERT_TRUE(after.found);
    EXPECT_EQ(after.kind, CLINE_PART_BOLT);
    EXPECT_EQ(after.mode, 2);
    // Compared for equality and not nearness: the file must give back the same numbers, with no
    // rounding.
    EXPECT_EQ(after.lines, before.lines);
    EXPECT_EQ(after.arcs, before.arcs);
    EXPECT_EQ(after.radius, before.radius);
    ASSERT_EQ(after.points.size(), 3u);
    // The points must lead to objects of the reopened part, not to the tags they had when saved.
    EXPECT_EQ(after.points[1], host::objects::tag_of_eid(id_point, again));
    EXPECT_EQ(after_off.lines, before_off.lines);
    int kind = 0;
    es2680_(&off2, &kind);
    EXPECT_EQ(kind, 5);
}

}  // namespace
