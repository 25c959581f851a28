// Centerlines on the holed plate's top view (200 x 100 x 10, holes of
// radius 5 at (50, 25), (150, 25), (150, 75), (50, 75), the view at scale
// 1 with the plate's middle at (150, 150) on the sheet): the eighteen
// forms and the type each answers, the geometry of the bolt circle, the
// circle about a centre and the linear centerline against their closed
// forms, the refusals (each leaving no object, no mark and a closed
// entity file), the query, following the edited holes, and the two old
// numbered helpers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "holed_block_drawing.h"
#include "host/apps/annotation/centerlines.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_obj.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/draw/draw_fixture.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
namespace hcl = host::centerlines;

constexpr double kRadius = 55.90169943749474;  // |(50, 25) - (100, 50)|
// Tolerance in sheet units. The view is at scale 1, so it is the same length on the model, far
// below the 10 units that separate the positions of the nearest cases.
constexpr double kTol = 1e-4;

// Fixture that gives each test its own holed plate drawing, the four hole rims and a model point
// at the plate's middle. The tests wrap these tags in records with in_top or holes, hand them to a
// creator, and compare what the host then holds with positions worked out by sheet.
class DrfCenterlineTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // An ASSERT that fails in SetUp makes gtest skip the test body, so no test runs on a plate
        // or rim that was not made.
        ASSERT_EQ(kxtest::make_holed_plate_drawing(part, plate), 0);
        for (int i = 0; i < 4; ++i) {
            // rims[i] belongs to kPlateHoles[i], and the tests rely on that order: 0 and 1 share
            // the row y = 25, while 2 and 3 share y = 75. The 10 is the height of the top face, so
            // these are the upper rims.
            rims[i] = kxtest::rim_about(plate.body, kxtest::kPlateHoles[i][0], kxtest::kPlateHoles[i][1], 10);
            ASSERT_NE(rims[i], NULL_TAG) << i;
        }
        centre = point(100, 50);
    }
    // A record of the object in the top view.
    annotation_assoc in_top(tag object) const {
        // The braces zero the fields that are not set here, so the records hold nothing left over
        // from the stack.
        annotation_assoc a{};
        a.object = object;
        a.object_view = plate.top;
        return a;
    }
    // Takes 0-based indices into rims and keeps their order. The order matters, because the
    // three-point creators build their circle from the first three records and the linear one
    // takes its row from the first two.
    std::vector<annotation_assoc> holes(std::initializer_list<int> which) const {
        std::vector<annotation_assoc> out;
        for (int i : which) out.push_back(in_top(rims[i]));
        return out;
    }
    // Makes a model point on the top face, z = 10. The check is an EXPECT because gtest's ASSERT
    // macros can only be used in functions that return void.
    static tag point(double x, double y) {
        double at[3] = {x, y, 10};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(at, &t), 0);
        return t;
    }
    // The plate's top edge along y = 0.
    tag line_edge() const { return kxtest::straight_edge(plate.body, {0, 0, 10}, {200, 0, 10}); }
    // A free curve that is neither an arc nor an edge of the plate. The numbered helpers' tests
    // need it beside line_edge, since the two kinds are told apart there.
    static tag model_line() {
        line_data l{{10, 10, 10}, {40, 20, 10}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
        return t;
    }
    // A model point of the top face where the top view puts it on the sheet.
    static std::array<double, 2> sheet(double x, double y) {
        // The plate's middle (100, 50) falls on kPlateViewAt and the scale is 1, so a shift is
        // enough. With the view at (150, 150), the hole at (50, 25) lands at 150 + 50 - 100 = 100
        // and 150 + 25 - 50 = 125.
        return {kxtest::kPlateViewAt[0] + x - 100, kxtest::kPlateViewAt[1] + y - 50};
    }
    // The drafting objects of the part (drafting points included), or its
    // centerlines only.
    int drafting_objects(bool centerlines_only = false) const {
        int n = 0;
        // The walk starts from NULL_TAG and ends when the call hands NULL_TAG back or answers a
        // nonzero status.
        tag t = NULL_TAG;
        while (KX_OBJ_cycle_objs_in_part(part, HOST_TYPE_NOTE, &t) == 0 && t != NULL_TAG) {
            const int s = subtype_of(t);
            // The subtypes from CLINE_LINEAR to CLINE_SYMMETRICAL are taken as one unbroken range.
            // The table of forms depends on it: each of its subtypes, 13 to 20, must raise this
            // count by one. A new centerline subtype outside the range would go uncounted.
            if (!centerlines_only || (s >= CLINE_LINEAR && s <= CLINE_SYMMETRICAL)) ++n;
        }
        return n;
    }
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    // An object that is not of HOST_TYPE_NOTE answers its type negated, so that its subtype can't
    // be mistaken for a centerline's: a model point may carry any subtype number and still doesn't
    // match.
    static int subtype_of(tag t) {
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(t, &type, &subtype);
        return type == HOST_TYPE_NOTE ? subtype : -type;
    }
    // The type ask_centerline_info answers (its record freed).
    static int type_answered(tag t, int* status = nullptr) {
        // Starts at -1, a value no test expects, so that an answer of 0 shows the query wrote it.
        // The record is released on refusals too, and info starts null because a refused query may
        // leave it as it was.
        int type = -1;
        double origin[3];
        centerline_info* info = nullptr;
        const int st = KX_DRF_ask_centerline_info(t, &type, origin, &info);
        if (status) *status = st;
        free_info(info);
        return type;
    }
    static void free_info(centerline_info* info) { kxtest::free_centerline_info(info); }
    kxtest::HoledPlateDrawing plate;
    std::array<tag, 4> rims{};
    tag centre = NULL_TAG;
};

// ---- the eighteen forms ----

struct FormCase {
    // One expected outcome. The subtype is the one the host stores and the type is the number the
    // query answers. Both are needed because the six offctrpt forms share subtype 18 and differ
    // only in their types, 13 to 18.
    const char* name;
    int subtype;
    int type;
};

// Runs the creators one after another on the same drawing without removing anything. The circle
// forms come twice, about a centre and through three points, and must give the same subtype and
// type either way, for example 16 and 4 for a full bolt circle.
TEST_F(DrfCenterlineTest, EveryFormMakesItsKindAndAnswersItsType) {
    const auto four = holes({0, 1, 2, 3});
    const auto three = holes({0, 1, 2});
    const annotation_assoc about = in_top(centre), first = in_top(rims[0]), second = in_top(rims[1]);
    const annotation_assoc offset = in_top(point(100, 60)), mark = in_top(point(70, 40));
    using Make = std::function<int(tag*)>;
    // The lambdas hold the records by reference, so the records have to be declared before this
    // table and outlive the loop.
    const std::vector<std::pair<FormCase, Make>> cases = {
        {{"linear", 13, 1}, [&](tag* t) { return KX_DRF_create_linear_cline(2, four.data(), t); }},
        {{"cpt fcir", 14, 2}, [&](tag* t) { return KX_DRF_create_cpt_cline_fcir(4, four.data(), &about, t); }},
        {{"cpt pcir", 15, 3}, [&](tag* t) { return KX_DRF_create_cpt_cline_pcir(4, four.data(), &about, t); }},
        {{"cpt fbolt", 16, 4}, [&](tag* t) { return KX_DRF_create_cpt_cline_fbolt(4, four.data(), &about, t); }},
        {{"cpt pbolt", 17, 5}, [&](tag* t) { return KX_DRF_create_cpt_cline_pbolt(3, three.data(), &about, t); }},
        {{"3pt fcir", 14, 2}, [&](tag* t) { return KX_DRF_create_3pt_cline_fcir(4, four.data(), t); }},
        {{"3pt pcir", 15, 3}, [&](tag* t) { return KX_DRF_create_3pt_cline_pcir(3, three.data(), t); }},
        {{"3pt fbolt", 16, 4}, [&](tag* t) { return KX_DRF_create_3pt_cline_fbolt(3, three.data(), t); }},
        {{"3pt pbolt", 17, 5}, [&](tag* t) { return KX_DRF_create_3pt_cline_pbolt(4, four.data(), t); }},
        {{"offcyl off", 19, 10}, [&](tag* t) { return KX_DRF_create_offcyl_cline_off(&first, &second, 20, t); }},
        {{"offcyl obj", 19, 10}, [&](tag* t) { return KX_DRF_create_offcyl_cline_obj(&first, &second, &offset, t); }},
        {{"sym", 20, 12}, [&](tag* t) { return KX_DRF_create_sym_cline(&first, &second, t); }},
        {{"offctrpt nx", 18, 13}, [&](tag* t) { return KX_DRF_create_offctrpt_nx(&first, 15, t); }},
        {{"offctrpt cx", 18, 14}, [&](tag* t) { return KX_DRF_create_offctrpt_cx(&first, 15, t); }},
        {{"offctrpt fx", 18, 15}, [&](tag* t) { return KX_DRF_create_offctrpt_fx(&first, &mark, t); }},
        {{"offctrpt ny", 18, 16}, [&](tag* t) { return KX_DRF_create_offctrpt_ny(&first, -12.5, t); }},
        {{"offctrpt cy", 18, 17}, [&](tag* t) { return KX_DRF_create_offctrpt_cy(&first, 12.5, t); }},
        {{"offctrpt fy", 18, 18}, [&](tag* t) { return KX_DRF_create_offctrpt_fy(&first, &mark, t); }},
    };
    // Taken once, unlike the object count: the centerlines pile up from case to case, but a mark
    // left by any creator would show in that case and in those after it.
    const int marks_before = marks();
    for (const auto& [c, make] : cases) {
        SCOPED_TRACE(c.name);
        // Only centerlines are counted here. The drafting points a creator makes along the way are
        // of the same host type and would spoil the check for exactly one new object.
        const int before = drafting_objects(true);
        tag t = NULL_TAG;
        ASSERT_EQ(make(&t), 0);
        ASSERT_NE(t, NULL_TAG);
        EXPECT_EQ(subtype_of(t), c.subtype);
        EXPECT_EQ(type_answered(t), c.type);
        EXPECT_EQ(drafting_objects(true), before + 1);
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(ANN_EF_ask_state(), 0);
    }
}

// ---- geometry against closed forms ----

TEST_F(DrfCenterlineTest, ThreePointBoltCircleIsTheCircumcircleOfTheRims) {
    // The rims at (50, 25), (150, 25) and (150, 75) form a right angle at the second, so the line
    // from the first to the third is a diameter. Its middle is (100, 50) and its half length is
    // hypot(100, 50) / 2 = 55.90, which is kRadius.
    const auto three = holes({0, 1, 2});
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_3pt_cline_fbolt(3, three.data(), &t), 0);
    const hcl::CenterlineView v = hcl::centerline(t);
    ASSERT_TRUE(v.found);
    const auto c = sheet(100, 50);
    EXPECT_NEAR(v.centre[0], c[0], kTol);
    EXPECT_NEAR(v.centre[1], c[1], kTol);
    EXPECT_NEAR(v.radius, kRadius, kTol);
    // The mapping used is the view's own: a model point at the centre maps
    // to the same place.
    ANN_TMP_set_assoc_view(plate.top);
    double at[3] = {};
    // Starts at -1 so that a 0 afterwards must come from the helper. The helper takes no view
    // argument, which is why the view is set before the call.
    int status = -1;
    kx554b_(&centre, at, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(at[0], c[0], kTol);
    EXPECT_NEAR(at[1], c[1], kTol);
}

TEST_F(DrfCenterlineTest, FullCircleAboutAPointPassesThroughAllFourHoles) {
    const auto four = holes({0, 1, 2, 3});
    const annotation_assoc about = in_top(centre);
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_cpt_cline_fcir(4, four.data(), &about, &t), 0);
    const hcl::CenterlineView v = hcl::centerline(t);
    ASSERT_TRUE(v.found);
    const auto c = sheet(100, 50);
    EXPECT_NEAR(v.centre[0], c[0], kTol);
    EXPECT_NEAR(v.centre[1], c[1], kTol);
    EXPECT_NEAR(v.radius, kRadius, kTol);
    // One point for each hole given; the centre object is not counted among them.
    EXPECT_EQ(v.points.size(), 4u);
}

TEST_F(DrfCenterlineTest, LinearCenterlineLiesOnTheHolesRow) {
    const auto two = holes({0, 1});
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_linear_cline(2, two.data(), &t), 0);
    const hcl::CenterlineView v = hcl::centerline(t);
    ASSERT_TRUE(v.found);
    // Without this the loop below would check nothing, and lo and hi would keep their starting
    // values.
    ASSERT_FALSE(v.lines.empty());
    // Model y = 25 lies at 150 + 25 - 50 = 125 on the sheet.
    const double y = sheet(0, 25)[1];
    double lo = 1e9, hi = -1e9;
    for (const auto& l : v.lines) {
        // Each line holds its start at indices 0 to 2 and its end at 3 to 5. Both ends have to be
        // on the row, which also rules out slanted pieces.
        EXPECT_NEAR(l[1], y, kTol);
        EXPECT_NEAR(l[4], y, kTol);
        lo = std::min({lo, l[0], l[3]});
        hi = std::max({hi, l[0], l[3]});
    }
    // The bounds are one-sided because a centerline may run past the outer holes. On the sheet the
    // holes are at x = 100 and x = 200, so together the pieces must reach over at least 100.
    EXPECT_LE(lo, sheet(50, 0)[0] + kTol);
    EXPECT_GE(hi, sheet(150, 0)[0] - kTol);
    EXPECT_GE(hi - lo, 100);
}

// The holes moved by editing their features: after the update the bolt
// circle through the first three is the circumcircle of their new centres.
TEST_F(DrfCenterlineTest, BoltCircleFollowsTheMovedHoles) {
    const auto three = holes({0, 1, 2});
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_3pt_cline_fbolt(3, three.data(), &t), 0);
    // Hole 3 from (150, 75) to (150, 85): centre (100, 55), radius
    // |(50, 30)|.
    const double moved[6] = {150, 85, -1, 0, 0, 1};
    // The third hole has index 2 in both plate.holes and rims, which makes it the last of the
    // three points on the circle.
    ASSERT_EQ(FEAT_redefine(plate.holes[2], 0, nullptr, 6, moved), 0);
    // The order matters: the model is updated first, which moves the rim, then the views that have
    // gone out of date, and only after that is the centerline read.
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    // The centerline was made from this edge's tag. If the update replaced the edge with a new
    // one, the checks below would no longer be about following a moved hole.
    ASSERT_EQ(kxtest::rim_about(plate.body, 150, 85, 10), rims[2]);  // the same edge, moved
    const hcl::CenterlineView v = hcl::centerline(t);
    ASSERT_TRUE(v.found);
    // The angle at (150, 25) is still right, so the diameter runs from (50, 25) to (150, 85). Its
    // middle is (100, 55) and its half length is hypot(50, 30), about 58.31.
    const auto c = sheet(100, 55);
    EXPECT_NEAR(v.centre[0], c[0], kTol);
    EXPECT_NEAR(v.centre[1], c[1], kTol);
    EXPECT_NEAR(v.radius, std::hypot(50.0, 30.0), kTol);
}

// ---- refusals ----

struct Refusal {
    // One refused call: a name for the trace, the status it must answer, and the call itself,
    // which is given the address of the output tag.
    const char* name;
    int status;
    std::function<int(tag*)> make;
};

// Each call breaks one rule, and the expected status also settles which check wins when several
// could apply. The checks after the call are the same for every case, so a new refusal only needs
// a row in the table.
TEST_F(DrfCenterlineTest, RefusalsLeaveNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto four = holes({0, 1, 2, 3});
    // The same rim 101 times would also be coincident points. The status expected is the one for
    // too many objects, so the count has to be judged before the positions.
    const std::vector<annotation_assoc> many(101, in_top(rims[0]));
    const std::vector<annotation_assoc> with_line = {in_top(rims[0]), in_top(line_edge()), in_top(rims[1])};
    // Three distinct points at x = 50, 100 and 150, all on y = 25, so no circle passes through
    // them. The middle one is a model point because the plate has no hole there.
    const std::vector<annotation_assoc> collinear = {in_top(rims[0]), in_top(point(100, 25)), in_top(rims[1])};
    const std::vector<annotation_assoc> same = {in_top(rims[0]), in_top(rims[0])};
    // The first three rims fix the circle about (100, 50) with radius 55.90. The added point at
    // (120, 50) is only 20 from that centre, so it is the fourth record that gets refused.
    const std::vector<annotation_assoc> off_circle = {in_top(rims[0]), in_top(rims[1]), in_top(rims[2]),
                                                      in_top(point(120, 50))};
    const annotation_assoc first = in_top(rims[0]), second = in_top(rims[1]), line = in_top(line_edge());
    // at_hole is a separate object from the rim of hole 0 but sits on its centre, so the refusal
    // must come from comparing positions, not tags.
    const annotation_assoc about = in_top(centre), at_hole = in_top(point(50, 25));
    // A count of -3 with null objects answers that there are no objects, while a count of 3 with
    // null objects answers an invalid parameter, so the count is judged before the pointer. For
    // "off the line", the third hole at (150, 75) lies 50 away from the row y = 25 set by the
    // first two.
    const std::vector<Refusal> cases = {
        {"no objects", KX_DRF_ERR_THERE_NO_OBJECTS, [&](tag* t) { return KX_DRF_create_linear_cline(0, four.data(), t); }},
        {"a negative count", KX_DRF_ERR_THERE_NO_OBJECTS,
         [&](tag* t) { return KX_DRF_create_linear_cline(-3, nullptr, t); }},
        {"100 objects and one", KX_DRF_ERR_THERE_TOO_MANY_OBJECTS,
         [&](tag* t) { return KX_DRF_create_linear_cline(101, many.data(), t); }},
        {"a bolt circle of 101", KX_DRF_ERR_THERE_TOO_MANY_OBJECTS,
         [&](tag* t) { return KX_DRF_create_cpt_cline_fbolt(101, many.data(), &about, t); }},
        {"three points of two", KX_DRF_ERR_CENTERLINE_FORM_REQUIRES_3,
         [&](tag* t) { return KX_DRF_create_3pt_cline_pbolt(2, four.data(), t); }},
        {"a line among them", KX_DRF_ERR_CENTERLINE_REQUIRES_ARC_POINT,
         [&](tag* t) { return KX_DRF_create_linear_cline(3, with_line.data(), t); }},
        {"collinear", KX_DRF_ERR_POINTS_COLLINEAR,
         [&](tag* t) { return KX_DRF_create_3pt_cline_fcir(3, collinear.data(), t); }},
        {"coincident", KX_DRF_ERR_POINTS_COINCIDENT,
         [&](tag* t) { return KX_DRF_create_linear_cline(2, same.data(), t); }},
        {"off the line", KX_DRF_ERR_POINT_NOT_CENTERLINE,
         [&](tag* t) { return KX_DRF_create_linear_cline(3, four.data(), t); }},
        {"off the circle of three", KX_DRF_ERR_POINT_NOT_CENTERLINE,
         [&](tag* t) { return KX_DRF_create_3pt_cline_fcir(4, off_circle.data(), t); }},
        {"at the centre", KX_DRF_ERR_POINT_COINCIDENT_CENTER,
         [&](tag* t) { return KX_DRF_create_cpt_cline_pcir(2, four.data(), &at_hole, t); }},
        {"a line as the centre", KX_DRF_ERR_CENTER_POINT_REQUIRES_ARC,
         [&](tag* t) { return KX_DRF_create_cpt_cline_fcir(4, four.data(), &line, t); }},
        {"a line as the offset object", KX_DRF_ERR_OFFSET_CENTER_POINT_REQUIRES,
         [&](tag* t) { return KX_DRF_create_offcyl_cline_obj(&first, &second, &line, t); }},
        {"offctrpt fx with a line as point", KX_DRF_ERR_OFFSET_CENTER_POINT_REQUIRES,
         [&](tag* t) { return KX_DRF_create_offctrpt_fx(&first, &line, t); }},
        {"offctrpt of a line", KX_DRF_ERR_OFFSET_CENTER_POINT_REQUIRES_2,
         [&](tag* t) { return KX_DRF_create_offctrpt_nx(&line, 10, t); }},
        {"offctrpt of a point", KX_DRF_ERR_OFFSET_CENTER_POINT_REQUIRES_2,
         [&](tag* t) { return KX_DRF_create_offctrpt_cy(&about, 10, t); }},
        {"null objects with a count", KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER,
         [&](tag* t) { return KX_DRF_create_3pt_cline_fcir(3, nullptr, t); }},
        {"null centre", KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER,
         [&](tag* t) { return KX_DRF_create_cpt_cline_pbolt(4, four.data(), nullptr, t); }},
        {"null second record", KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER,
         [&](tag* t) { return KX_DRF_create_sym_cline(&first, nullptr, t); }},
        {"null offset object", KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER,
         [&](tag* t) { return KX_DRF_create_offcyl_cline_obj(&first, &second, nullptr, t); }},
        {"null arc record", KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER,
         [&](tag* t) { return KX_DRF_create_offctrpt_ny(nullptr, 10, t); }},
        {"null point record", KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER,
         [&](tag* t) { return KX_DRF_create_offctrpt_fy(&first, nullptr, t); }},
        {"offset distance not a number", KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER,
         [&](tag* t) { return KX_DRF_create_offcyl_cline_off(&first, &second, nan, t); }},
        {"offset point distance infinite", KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER,
         [&](tag* t) { return KX_DRF_create_offctrpt_cx(&first, -inf, t); }},
    };
    // All drafting objects are counted here, not only centerlines, so a drafting point left behind
    // by a refused builder shows up too.
    const int objects = drafting_objects(), marks_before = marks();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that is not NULL_TAG, so the check below proves that a refused creator clears
        // the output itself.
        tag t = 12345;
        EXPECT_EQ(c.make(&t), c.status);
        EXPECT_EQ(t, NULL_TAG);
        EXPECT_EQ(drafting_objects(), objects);
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(ANN_EF_ask_state(), 0);
        // No error frame of the host may stay in place after a refusal, or a later host error
        // would be sent to a call that has already returned.
        EXPECT_EQ(hc::frame_depth(), 0);
    }
}

// The limits accepted: 100 objects on the linear centerline (all on the
// row through the first two) and exactly three for three points.
TEST_F(DrfCenterlineTest, LimitsAreAccepted) {
    // The two holes, then points along their row beyond the second.
    std::vector<annotation_assoc> row = holes({0, 1});
    // 98 points at x = 151.5 to 248.5, one unit apart, bring the row to 100 records without any
    // two coinciding. Those beyond x = 200 lie off the plate, which the creator must accept, since
    // only the row counts.
    for (int i = 0; i < 98; ++i) row.push_back(in_top(point(151.5 + i, 25)));
    tag t = NULL_TAG;
    EXPECT_EQ(KX_DRF_create_linear_cline(100, row.data(), &t), 0);
    EXPECT_NE(t, NULL_TAG);
    const auto three = holes({0, 1, 2});
    EXPECT_EQ(KX_DRF_create_3pt_cline_pcir(3, three.data(), &t), 0);
    EXPECT_EQ(subtype_of(t), CLINE_PART_CIRCLE);
}

TEST_F(DrfCenterlineTest, ArgumentAndSessionChecks) {
    const auto two = holes({0, 1});
    const annotation_assoc first = in_top(rims[0]);
    // The status names the position of the missing output argument: third for the linear form,
    // fourth where a centre or an offset comes before it. Some calls below pass the same record
    // twice, so this check must come before any on the geometry.
    EXPECT_EQ(KX_DRF_create_linear_cline(2, two.data(), nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_DRF_create_cpt_cline_fcir(2, two.data(), &first, nullptr), KX_ERR_BAD_PARAM_4);
    EXPECT_EQ(KX_DRF_create_offcyl_cline_off(&first, &first, 5, nullptr), KX_ERR_BAD_PARAM_4);
    EXPECT_EQ(KX_DRF_create_sym_cline(&first, &first, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_DRF_create_offctrpt_fy(&first, &first, nullptr), KX_ERR_BAD_PARAM_3);
    const int objects = drafting_objects();
    // Ends the session while the drawing stays in place. The creators must then refuse, yet still
    // clear the output tag.
    kx_reset_session_for_tests();
    tag t = 77;
    EXPECT_EQ(KX_DRF_create_linear_cline(2, two.data(), &t), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(t, NULL_TAG);
    EXPECT_EQ(KX_DRF_create_offctrpt_nx(&first, 3, &t), KX_ERR_NOT_INITIALIZED);
    // The session is started again before counting because drafting_objects itself goes through a
    // KX call.
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(drafting_objects(), objects);
}

// A host error inside a builder becomes the status; the mark takes back
// whatever the host had begun and the entity file is closed.
TEST_F(DrfCenterlineTest, HostErrorsInTheBuildersTakeEverythingBack) {
    const auto three = holes({0, 1, 2});
    const annotation_assoc first = in_top(rims[0]), second = in_top(rims[1]);
    struct Case {
        // Name of the host routine that is made to raise the error when the creator reaches it.
        const char* routine;
        std::function<int(tag*)> make;
    };
    // The routines stand for different stages of building. In the linear builder's order k25dpt_
    // comes early, before any centerline exists, while ANN_EF_write_ef_to_db comes after the
    // creation, when there is more to take back.
    const std::vector<Case> cases = {
        {"k2571a_", [&](tag* t) { return KX_DRF_create_linear_cline(2, three.data(), t); }},
        {"ANN_EF_write_ef_to_db", [&](tag* t) { return KX_DRF_create_3pt_cline_fbolt(3, three.data(), t); }},
        {"ANN_CLINE_create_offset_cyl_or_sym_cline",
         [&](tag* t) { return KX_DRF_create_sym_cline(&first, &second, t); }},
        {"ANN_CLINE_create_offset_cntrpt", [&](tag* t) { return KX_DRF_create_offctrpt_nx(&first, 4, t); }},
        {"k25dpt_", [&](tag* t) { return KX_DRF_create_offcyl_cline_off(&first, &second, 4, t); }},
    };
    const int objects = drafting_objects(), marks_before = marks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        // 654321 is an arbitrary number that must come back unchanged as the creator's status,
        // which shows the error was passed on and not replaced by one of the library's own.
        hc::raise_on(c.routine, 654321);
        tag t = 9;
        EXPECT_EQ(c.make(&t), 654321);
        // Cleared before the checks, so that the scripted error can't strike the host calls they
        // make or the next case.
        hc::clear_scripts();
        EXPECT_EQ(t, NULL_TAG);
        EXPECT_EQ(drafting_objects(), objects);
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(ANN_EF_ask_state(), 0);
    }
}

// The builder's calls in order: the entity file opened and set, the
// points made and checked, the centerline created and written, the file
// closed, the display made again.
TEST_F(DrfCenterlineTest, LinearBuilderCallsInOrder) {
    const auto two = holes({0, 1});
    // The journal is emptied after it is switched on and stopped right after the creator, so it
    // holds the calls of that one run.
    hc::set_journal(true);
    hc::clear_journal();
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_linear_cline(2, two.data(), &t), 0);
    hc::set_journal(false);
    const char* order[] = {"ANN_EF_open_entity_file",
                           "k2619_",
                           "ANN_EF_init_entity_file",
                           "k25dpt_",
                           "ANN_CLINE_validate_linear_points",
                           "k2571a_",
                           "ANN_EF_write_ef_to_db",
                           "ANN_EF_close_entity_file"};
    // Neighbours are compared in pairs, which gives seven checks for eight names; the bound i + 1
    // keeps the last index inside the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_TRUE(hc::called_before(order[i], order[i + 1])) << order[i] << " before " << order[i + 1];
    // One drafting point and one validation for each of the two holes.
    EXPECT_EQ(hc::call_count("k25dpt_"), 2);
    EXPECT_EQ(hc::call_count("ANN_CLINE_validate_linear_points"), 2);
}

// ---- the query ----

TEST_F(DrfCenterlineTest, InfoOfALinearCenterline) {
    const auto two = holes({0, 1});
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_linear_cline(2, two.data(), &t), 0);
    // Taken after the centerline is made, so that the comparison at the end covers only the blocks
    // the query hands out and free_info gives back.
    const std::size_t blocks = hc::live_blocks();
    int type = 0;
    double origin[3] = {-1, -1, -1};
    centerline_info* info = nullptr;
    ASSERT_EQ(KX_DRF_ask_centerline_info(t, &type, origin, &info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(info->num_assoc, 2);
    ASSERT_NE(info->assoc_info, nullptr);
    // The records come back in the order in which they were given to the creator.
    EXPECT_EQ(info->assoc_info[0].object, rims[0]);
    EXPECT_EQ(info->assoc_info[1].object, rims[1]);
    EXPECT_GE(info->num_line_subentities, 1);
    EXPECT_NE(info->line_subentities, nullptr);
    EXPECT_EQ(info->num_arcs, 0);
    EXPECT_TRUE(std::isfinite(origin[0]) && std::isfinite(origin[1]));
    free_info(info);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

// Reading a centerline back is a query: on a saved part it leaves the part
// unmodified, sets no undo mark and makes no drafting object.
TEST_F(DrfCenterlineTest, InfoLeavesTheSavedPartAsItWas) {
    // Saving writes a file, so the test works in a scratch directory. The object needs a name: an
    // unnamed temporary would be destroyed at the end of this statement, before the save.
    const kxtest::ScratchCwd scratch("kxcline");
    const auto two = holes({0, 1});
    tag t = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_linear_cline(2, two.data(), &t), 0);
    ASSERT_EQ(kxtest::save_part(part), 0);
    // The starting point for the check after the query: making the centerline changed the part,
    // and only the save brings the modified state back to 0.
    ASSERT_EQ(PART_ask_modified(part), 0);
    const int before = drafting_objects(), mark_count = marks();
    EXPECT_EQ(type_answered(t), 1);
    EXPECT_EQ(PART_ask_modified(part), 0);
    EXPECT_EQ(marks(), mark_count);
    EXPECT_EQ(drafting_objects(), before);
}

TEST_F(DrfCenterlineTest, InfoRefusesWhatIsNoCenterline) {
    const char* texts[] = {"NOTE"};
    const double at[3] = {20, 20, 0};
    tag note = NULL_TAG;
    // A note has the same host type as a centerline but another subtype, so it gets past the test
    // on the type and must be refused as no centerline. The model point below fails earlier, as an
    // invalid object.
    ASSERT_EQ(KX_DRF_create_note(1, texts, at, 0, &note), 0);
    const std::size_t blocks = hc::live_blocks();
    int st = 0;
    EXPECT_EQ(type_answered(note, &st), 0);
    EXPECT_EQ(st, KX_DRF_ERR_INPUT_TAG_NOT_CENTERLINE);
    type_answered(NULL_TAG, &st);
    EXPECT_EQ(st, KX_DRF_ERR_INPUT_TAG_NULL);
    type_answered(centre, &st);
    EXPECT_EQ(st, KX_DRF_ERR_INPUT_OBJECT_INVALID);
    int type = 0;
    double origin[3];
    centerline_info* info = nullptr;
    // The note would be refused anyway, but the status names the null argument, so the pointers
    // are checked before the object is looked at.
    EXPECT_EQ(KX_DRF_ask_centerline_info(note, nullptr, origin, &info), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRF_ask_centerline_info(note, &type, nullptr, &info), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_DRF_ask_centerline_info(note, &type, origin, nullptr), KX_ERR_BAD_PARAM_4);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

// ---- the old numbered helpers ----

TEST_F(DrfCenterlineTest, DraftingPointOfPointsAndArcsOnly) {
    ANN_TMP_set_assoc_view(plate.top);
    // A straight edge is asked of the host as any edge (which makes no
    // point of it); a curve that is no arc is not.
    struct Case {
        const char* name;
        tag object;
        bool made;
        // Number of k25dpt_ calls expected, which tells an object the helper turns away itself (0)
        // from one the host was asked about and made no point of (1).
        int host_calls;
    };
    const std::vector<Case> cases = {{"point", centre, true, 1},
                                     {"rim", rims[3], true, 1},
                                     {"straight edge", line_edge(), false, 1},
                                     {"line", model_line(), false, 0},
                                     {"none", NULL_TAG, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hc::set_journal(true);
        hc::clear_journal();
        // Starts at a value other than NULL_TAG, so that the cases where no point is made also
        // prove the helper wrote the output.
        tag made = 99;
        kx554a_(&c.object, &made);
        hc::set_journal(false);
        EXPECT_EQ(made != NULL_TAG, c.made);
        EXPECT_EQ(hc::call_count("k25dpt_"), c.host_calls);
    }
}

TEST_F(DrfCenterlineTest, PositionOfPointsAndArcCentresMapped) {
    ANN_TMP_set_assoc_view(plate.top);
    // Off the plate's middle in both directions, so a swapped axis or a missed shift would show:
    // it belongs at (87.5, 162.25) on the sheet.
    const tag p = point(37.5, 62.25);
    struct Case {
        const char* name;
        tag object;
        std::array<double, 2> model;
    };
    // The rim must answer its centre and not a point on the edge: (150, 75) maps to (200, 175).
    // Case is spelled out for each element because the loop can't deduce a type from bare nested
    // braces.
    for (const Case& c : {Case{"point", p, {37.5, 62.25}}, Case{"rim", rims[2], {150, 75}}}) {
        SCOPED_TRACE(c.name);
        double at[3] = {};
        int status = -1;
        kx554b_(&c.object, at, &status);
        EXPECT_EQ(status, 0);
        const auto expected = sheet(c.model[0], c.model[1]);
        EXPECT_NEAR(at[0], expected[0], kTol);
        EXPECT_NEAR(at[1], expected[1], kTol);
    }
    // Objects without a position answer status 1 and leave the caller's array alone. The cast
    // gives NULL_TAG the same type as the other elements, which the braced list needs for its type
    // to be deduced.
    for (const tag other : {line_edge(), model_line(), tag(NULL_TAG)}) {
        double untouched[3] = {7, 8, 9};
        int status = 0;
        kx554b_(&other, untouched, &status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(untouched[0], 7);
        EXPECT_EQ(untouched[2], 9);
    }
}

}  // namespace
