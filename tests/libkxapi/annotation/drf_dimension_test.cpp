// The dimension creators on the holed block (100 x 50 x 20, the hole of
// radius 10 at (50, 25)): the front view shows its outline 100 wide and 20
// high, the top view (scale 0.5) the hole's rim. A few model curves in the
// plane of the top face add the kinds the block cannot show: lines at 20
// and 55 degrees, a quarter arc of radius 25 about the hole's axis. And the
// distribution of a dimension's texts into drafting text arrays.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_csys.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/support/part_files.h"
#include "libkxapi/annotation/kx_drf_dimension.h"
#include "tests/libkxapi/annotation/text_lines.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;

// One sheet position serves for the dimensions the tests create. No expected value depends on it,
// so it can be moved; the argument checks put a null pointer in its place.
constexpr double kOrigin[3] = {150, 140, 0};
// Factor from degrees to radians, needed because std::cos and std::sin take radians: 20 degrees
// become about 0.349.
constexpr double kDeg = std::numbers::pi / 180;

// Fixture for the creator tests. Its helpers build associations and extra curves on the block, and
// read results back through the preferences or the host's object table. Associations name a curve,
// the view it is seen in and a place on the curve; the place is given as a percentage for points
// on arcs.
class DrfDimensionTest : public DrfTest {
protected:
    // A point on an arc (a quarter of its way round).
    static annotation_assoc on_arc(tag arc, tag view) { return {arc, view, 3, 25, NULL_TAG, {0, 0}}; }
    // Differs from on_arc in the third field, 2 instead of 3, which makes the association refer to
    // the arc's centre. The percentage then has no use and stays 0.
    static annotation_assoc centre_of(tag arc, tag view) { return {arc, view, 2, 0, NULL_TAG, {0, 0}}; }

    // The front outline's corners and edges.
    tag bottom() const { return edge_between({0, 0, 0}, {100, 0, 0}); }
    tag left() const { return edge_between({0, 0, 0}, {0, 0, 20}); }
    tag top_edge() const { return edge_between({0, 0, 20}, {100, 0, 20}); }

    // A model line from (10, 10, 20) at the angle (degrees) in the top
    // face's plane.
    tag line_at(double degrees) {
        // The far end lies 30 from the shared start point: at 20 degrees it is about (38.19,
        // 20.26, 20). As the lines all start at one point, the angle between two of them is the
        // difference of their arguments.
        line_data d{{10, 10, 20}, {10 + 30 * std::cos(degrees * kDeg), 10 + 30 * std::sin(degrees * kDeg), 20}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    }
    // An arc about the hole's axis in the top face's plane.
    tag arc_about_hole(double radius, double start, double end) {
        // The identity matrix lays the arc in a plane parallel to XY with its angles counted from
        // the x axis. The centre's z of 20 then puts it in the top face.
        const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        tag matrix = NULL_TAG;
        EXPECT_EQ(KX_CSYS_create_matrix(rows, &matrix), 0);
        arc_data d{matrix, start, end, {50, 25, 20}, radius};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_arc(&d, &t), 0);
        return t;
    }

    static std::string text_line(tag dimension, int line) { return kxtest::text_line(dimension, line); }
    // Asks the preferences for the symbol's text instead of spelling it out, so the expected
    // strings follow whatever the session has set.
    static std::string symbol(bool diameter) {
        int ints[KX_DRF_INT_PREFERENCES];
        double reals[KX_DRF_REAL_PREFERENCES];
        // Zeroed, because EXPECT lets the function run on after a failed query and the buffers
        // must still be terminated strings.
        char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
        EXPECT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
        return diameter ? dia : radius;
    }
    // Reads the whole structure, changes one slot and writes it back, so the other dimension
    // preferences survive. The setting stays in force for later dimensions. A failing ASSERT
    // leaves this helper alone, not the calling test.
    static void set_decimal_places(int n) {
        dimension_preferences p{};
        ASSERT_EQ(KX_DRF_ask_dimension_preferences(&p), 0);
        p.decimal_places[0] = n;
        ASSERT_EQ(KX_DRF_set_dimension_preferences(&p), 0);
    }
    // Counts the work part's objects of type 26, the type the creators' results report. Tests
    // compare the count before and after a call that must make nothing.
    static std::size_t dimensions_made() {
        std::size_t n = 0;
        for (tag t : host::objects::objects_of_part(host::parts::work_part())) n += host::objects::find(t)->type == 26;
        return n;
    }
    // Neither a main text nor appended lines: the dimension then shows its measured value.
    dimension_text no_text{nullptr, 0, nullptr};
};

// ---- the kinds ----

struct Kind {
    const char* name;
    // The geometry is made when the function is called, not when the table is built, so a row's
    // extra lines and arcs appear only once the loop reaches it.
    std::function<int(tag*)> create;
    // Written with placeholder letters because the real symbols are known only once the
    // preferences have been asked.
    std::string text;  // as shown; "D" stands for the diameter symbol, "R" for the radius symbol
    int subtype;
    double value;
    // A value set by one row stays for the rows after it, so the order of rows matters. Trailing
    // zeros are not shown: the perpendicular row runs with two places set and still reads "100".
    int decimals = -1;  // decimal places set before, or left
};

// Replaces the first character only: "D20" becomes the diameter symbol followed by "20", while
// "101.98" passes through unchanged.
std::string shown(const std::string& pattern, const std::string& diameter, const std::string& radius) {
    if (pattern.starts_with("D")) return diameter + pattern.substr(1);
    if (pattern.starts_with("R")) return radius + pattern.substr(1);
    return pattern;
}

// Runs through a table of creators and compares three accounts of each result: the public type
// query, the host's own record and the text as displayed.
TEST_F(DrfDimensionTest, EachKindMeasuresItsGeometry) {
    const std::vector<Kind> kinds = {
        {"horizontal across the front outline",
         [this](tag* d) {
             const annotation_assoc a = end_at(bottom(), front, {0, 0, 0});
             const annotation_assoc b = end_at(bottom(), front, {100, 0, 0});
             return KX_DRF_create_horizontal_dim(&a, &b, &no_text, kOrigin, d);
         },
         "100", DIM_SUBTYPE_HORIZONTAL, 100},
        {"vertical up the front outline",
         [this](tag* d) {
             const annotation_assoc a = end_at(left(), front, {0, 0, 0});
             const annotation_assoc b = end_at(left(), front, {0, 0, 20});
             return KX_DRF_create_vertical_dim(&a, &b, &no_text, kOrigin, d);
         },
         "20", DIM_SUBTYPE_VERTICAL, 20},
        {"parallel corner to corner, two places",
         [this](tag* d) {
             const annotation_assoc a = end_at(bottom(), front, {0, 0, 0});
             // The opposite corners are 100 apart across and 20 up, so the length is the root of
             // 10400, about 101.9804, which shows as "101.98" with two places.
             const annotation_assoc b = end_at(top_edge(), front, {100, 0, 20});
             return KX_DRF_create_parallel_dim(&a, &b, &no_text, kOrigin, d);
         },
         "101.98", DIM_SUBTYPE_PARALLEL, std::hypot(100.0, 20.0), 2},
        {"perpendicular from a corner to the opposite edge",
         [this](tag* d) {
             const annotation_assoc a = end_at(left(), front, {0, 0, 0});
             // The far end of the bottom edge lies 100 from the left edge's line, x = 0, which is
             // the distance expected.
             const annotation_assoc b = end_at(bottom(), front, {100, 0, 0});
             return KX_DRF_create_perpendicular_dim(&a, &b, &no_text, kOrigin, d);
         },
         "100", DIM_SUBTYPE_PERPENDICULAR, 100},
        {"cylindrical across the thickness",
         [this](tag* d) {
             // The same two points as in the vertical row. The number is again 20, but this kind
             // puts the diameter symbol before it.
             const annotation_assoc a = end_at(left(), front, {0, 0, 0});
             const annotation_assoc b = end_at(left(), front, {0, 0, 20});
             return KX_DRF_create_cylindrical_dim(&a, &b, &no_text, kOrigin, d);
         },
         "D20", DIM_SUBTYPE_CYLINDRICAL, 20},
        {"radius of the rim",
         [this](tag* d) {
             // The top view is drawn at scale 0.5, yet the text reads 10: the value is the model's
             // radius, not its size on the sheet.
             const annotation_assoc a = on_arc(rim(), top);
             return KX_DRF_create_radius_dim(&a, &no_text, kOrigin, d);
         },
         "R10", DIM_SUBTYPE_RADIUS, 10},
        {"diameter of the rim",
         [this](tag* d) {
             const annotation_assoc a = on_arc(rim(), top);
             return KX_DRF_create_diameter_dim(&a, &no_text, kOrigin, d);
         },
         "D20", DIM_SUBTYPE_DIAMETER, 20},
        {"hole of the rim",
         [this](tag* d) {
             // Measures the same rim as the diameter row with the same text; the subtype is what
             // tells the two kinds apart.
             const annotation_assoc a = on_arc(rim(), top);
             return KX_DRF_create_hole_dim(&a, &no_text, kOrigin, d);
         },
         "D20", DIM_SUBTYPE_HOLE, 20},
        {"angular minor between lines at 20 and 55 degrees",
         [this](tag* d) {
             // Both associations take the lines' common start point. With the first argument 1 the
             // smaller angle is measured, 55 - 20 = 35.
             const annotation_assoc a = end_at(line_at(20), top, {10, 10, 20});
             const annotation_assoc b = end_at(line_at(55), top, {10, 10, 20});
             return KX_DRF_create_angular_dim(1, &a, &b, &no_text, kOrigin, d);
         },
         "35", DIM_SUBTYPE_ANGULAR_MINOR, 35},
        {"angular major between the same lines",
         [this](tag* d) {
             const annotation_assoc a = end_at(line_at(20), top, {10, 10, 20});
             const annotation_assoc b = end_at(line_at(55), top, {10, 10, 20});
             // With 2 the angle goes the other way round: 360 - 35 = 325.
             return KX_DRF_create_angular_dim(2, &a, &b, &no_text, kOrigin, d);
         },
         "325", DIM_SUBTYPE_ANGULAR_MAJOR, 325},
        {"arc length of a quarter arc of radius 25",
         [this](tag* d) {
             // A quarter of the circumference: 25 * pi / 2 is about 39.2699, shown as "39.27" with
             // two places.
             const annotation_assoc a = on_arc(arc_about_hole(25, 0, std::numbers::pi / 2), top);
             return KX_DRF_create_arclength_dim(&a, &no_text, kOrigin, d);
         },
         "39.27", DIM_SUBTYPE_ARC_LENGTH, 25 * std::numbers::pi / 2, 2},
        {"concentric circles of radii 10 and 25",
         [this](tag* d) {
             const annotation_assoc a = on_arc(rim(), top);
             // The arc shares the rim's axis, so the distance between the two is the difference of
             // their radii, 25 - 10 = 15.
             const annotation_assoc b = on_arc(arc_about_hole(25, 0, std::numbers::pi / 2), top);
             return KX_DRF_create_concir_dim(&a, &b, &no_text, kOrigin, d);
         },
         "15", DIM_SUBTYPE_CONCENTRIC, 15},
        {"folded radius of a quarter arc of radius 25",
         [this](tag* d) {
             const tag arc = arc_about_hole(25, 0, std::numbers::pi / 2);
             const annotation_assoc a = on_arc(arc, top);
             // The second association refers to the centre of the same arc, so this kind takes two
             // associations on one curve.
             const annotation_assoc b = centre_of(arc, top);
             const double fold[3] = {90, 190, 0};
             return KX_DRF_create_foldedradius_dim(&a, &b, fold, 37.5, &no_text, kOrigin, d);
         },
         "R25", DIM_SUBTYPE_FOLDED_RADIUS, 25},
    };
    const std::string dia = symbol(true), rad = symbol(false);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        if (k.decimals >= 0) set_decimal_places(k.decimals);
        tag d = NULL_TAG;
        // ASSERT ends the test here, since the checks below need the tag of a dimension that was
        // made.
        ASSERT_EQ(k.create(&d), 0);
        ASSERT_NE(d, NULL_TAG);
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(d, &type, &subtype);
        EXPECT_EQ(type, 26);
        EXPECT_EQ(subtype, k.subtype);
        const ha::DimensionView v = ha::dimension(d);
        ASSERT_TRUE(v.found);
        EXPECT_EQ(v.subtype, k.subtype);
        // The stored value is unrounded and is compared more closely than the text could show; the
        // decimal places affect the text alone.
        EXPECT_NEAR(v.value, k.value, 1e-6);
        EXPECT_EQ(text_line(d, 1), shown(k.text, dia, rad));
        // No lines were given, so none may turn up in the new dimension.
        EXPECT_TRUE(v.appended.empty());
    }
}

// The folded radius keeps its fold: the angle and the location as given.
TEST_F(DrfDimensionTest, FoldedRadiusKeepsItsFold) {
    const tag arc = arc_about_hole(25, 0, std::numbers::pi / 2);
    const annotation_assoc a = on_arc(arc, top), b = centre_of(arc, top);
    const double fold[3] = {90, 190, 0};
    tag d = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_foldedradius_dim(&a, &b, fold, 37.5, &no_text, kOrigin, &d), 0);
    const ha::DimensionView v = ha::dimension(d);
    // Both are inputs handed through without calculation, so they are compared without the wider
    // tolerance used for measured values.
    EXPECT_DOUBLE_EQ(v.fold_angle, 37.5);
    EXPECT_EQ(v.fold_location, (std::array<double, 3>{90, 190, 0}));
}

// A cylinder of radius 15 standing on the sheet's plane beside the block:
// its front view shows it 30 across, a cylindrical dimension between the
// ends of its base circle's diameter reads 30 with the diameter text.
TEST_F(DrfDimensionTest, CylinderSeenFromTheFrontReadsItsDiameter) {
    // With its axis at x = 200 and a radius of 15 the cylinder spans x from 185 to 215, clear of
    // the block, which ends at 100.
    double origin[3] = {200, 25, 0}, up[3] = {0, 0, 1};
    tag cylinder = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_cylinder(0, NULL_TAG, origin, "40", "30", up, &cylinder), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(cylinder, &body), 0);
    // The cylinder is added after the views were made, so they are brought up to date before a
    // dimension refers to its base circle in the front view.
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    const tag base = kxtest::rim_at(body, 0);
    ASSERT_NE(base, NULL_TAG);
    // A point on the circle at 0 and at half its way round: the ends of a
    // diameter along x.
    const annotation_assoc a{base, front, 3, 0, NULL_TAG, {0, 0}}, b{base, front, 3, 50, NULL_TAG, {0, 0}};
    tag d = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_cylindrical_dim(&a, &b, &no_text, kOrigin, &d), 0);
    // The two points lie at x = 215 and x = 185, both at y = 25, so the distance across is 30.
    EXPECT_NEAR(ha::dimension(d).value, 30, 1e-6);
    EXPECT_EQ(text_line(d, 1), symbol(true) + "30");
}

// Lengths in inches when the dimension's linear units say so (slot 13 from
// 3 on), from a part in millimetres; angles stay in degrees.
TEST_F(DrfDimensionTest, LinearUnitsShowInches) {
    int ints[KX_DRF_INT_PREFERENCES];
    double reals[KX_DRF_REAL_PREFERENCES];
    char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
    ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
    // Slot 3 gives the decimal places, here three, as the lengths below show.
    ints[3] = 3;
    ints[13] = 3;
    ASSERT_EQ(KX_DRF_set_preferences(ints, reals, radius, dia), 0);
    const annotation_assoc a = end_at(bottom(), front, {0, 0, 0}), b = end_at(top_edge(), front, {100, 0, 20});
    tag parallel = NULL_TAG, angle = NULL_TAG, radial = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_parallel_dim(&a, &b, &no_text, kOrigin, &parallel), 0);
    // 101.9804 / 25.4 is 4.01498, which rounds to 4.015.
    EXPECT_EQ(text_line(parallel, 1), "4.015");  // 101.98 mm
    const annotation_assoc r = on_arc(rim(), top);
    ASSERT_EQ(KX_DRF_create_radius_dim(&r, &no_text, kOrigin, &radial), 0);
    // 10 / 25.4 is 0.3937, which rounds to 0.394.
    EXPECT_EQ(text_line(radial, 1), std::string(radius) + "0.394");  // 10 mm
    const annotation_assoc l1 = end_at(line_at(20), top, {10, 10, 20}), l2 = end_at(line_at(55), top, {10, 10, 20});
    ASSERT_EQ(KX_DRF_create_angular_dim(1, &l1, &l2, &no_text, kOrigin, &angle), 0);
    EXPECT_EQ(text_line(angle, 1), "35");
    // Back to millimetres: the same dimension formatted again.
    ints[13] = 1;
    // The change is applied to this one dimension and its text follows without any update of the
    // model or the views. Three places are still set: 101.980 shows as "101.98" because the
    // trailing zero is dropped.
    ASSERT_EQ(KX_DRF_set_object_preferences(parallel, ints, reals, radius, dia), 0);
    EXPECT_EQ(text_line(parallel, 1), "101.98");
}

// ---- following the model ----

// The block's length edited to 120, the model and the views updated: the
// horizontal dimension reads 120 with its arrows 60 apart on the sheet
// (50 before), the parallel one 121.66; undo brings 100 back. Reopened,
// the dimensions read the same and follow a later edit.
TEST_F(DrfDimensionTest, DimensionsFollowEditsUndoAndAReopen) {
    set_decimal_places(2);
    const annotation_assoc a = end_at(bottom(), front, {0, 0, 0}), b = end_at(bottom(), front, {100, 0, 0});
    const annotation_assoc c = end_at(top_edge(), front, {100, 0, 20});
    tag horizontal = NULL_TAG, parallel = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &no_text, kOrigin, &horizontal), 0);
    ASSERT_EQ(KX_DRF_create_parallel_dim(&a, &c, &no_text, kOrigin, &parallel), 0);
    // Asks for the positions of arrows 1 and 2 on the sheet and returns the distance between them.
    // It shows whether the drawn dimension has moved with the geometry, which the text alone would
    // not prove.
    auto arrows_apart = [](tag d) {
        double ends[2][2] = {};
        for (int n = 1; n <= 2; ++n) {
            drf_arrow_selector s{d, {0, 0, 0}, n};
            int type = 0, fill = 0;
            double direction = 0, angle = 0, height = 0, length = 0;
            EXPECT_EQ(KX_DRF_ask_arrow_data(&s, &type, &fill, ends[n - 1], &direction, &angle, &height, &length), 0);
        }
        return std::hypot(ends[1][0] - ends[0][0], ends[1][1] - ends[0][1]);
    };
    EXPECT_EQ(text_line(horizontal, 1), "100");
    // The sheet distance is half the measured one: 50 for 100 here, 60 for 120 after the edit.
    EXPECT_NEAR(arrows_apart(horizontal), 50, 1e-9);
    EXPECT_EQ(text_line(parallel, 1), "101.98");

    KX_UNDO_mark_id_t mark = 0;
    // Set before the expression is touched, so that one undo takes back the edit, the model update
    // and the view update together.
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "edit", &mark), 0);
    // The order matters: the expression is changed, the model is rebuilt from it, and then the
    // views are brought up to date with the model.
    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    EXPECT_EQ(text_line(horizontal, 1), "120");
    EXPECT_NEAR(arrows_apart(horizontal), 60, 1e-9);
    // The root of 120 * 120 + 20 * 20 is about 121.655, shown as "121.66".
    EXPECT_EQ(text_line(parallel, 1), "121.66");
    // No update is called after the undo: texts and arrows must be back by the undo itself.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(text_line(horizontal, 1), "100");
    EXPECT_NEAR(arrows_apart(horizontal), 50, 1e-9);
    EXPECT_EQ(text_line(parallel, 1), "101.98");

    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    // Removed before the result is checked, so that a failed reopening leaves no file behind for
    // another test.
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    // The dimensions are found again by their subtype instead of their earlier tags. That is
    // enough because the test made exactly one of each of the two kinds.
    tag again[2] = {NULL_TAG, NULL_TAG};
    for (tag t : ha::annotations_of(read)) {
        const ha::DimensionView v = ha::dimension(t);
        if (v.subtype == DIM_SUBTYPE_HORIZONTAL) again[0] = t;
        if (v.subtype == DIM_SUBTYPE_PARALLEL) again[1] = t;
    }
    ASSERT_NE(again[0], NULL_TAG);
    ASSERT_NE(again[1], NULL_TAG);
    EXPECT_EQ(text_line(again[0], 1), "100");
    EXPECT_NEAR(arrows_apart(again[0]), 50, 1e-9);
    EXPECT_EQ(text_line(again[1], 1), "101.98");
    // The second edit proves that the links to the edges were kept with the part, not just the
    // last texts.
    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    EXPECT_EQ(text_line(again[0], 1), "120");
    EXPECT_NEAR(arrows_apart(again[0]), 60, 1e-9);
    EXPECT_EQ(text_line(again[1], 1), "121.66");
}

// Curves edited and the model updated (the views not): the dimensions on
// the edited curve measure again at once, the others are left alone; a
// curve deleted marks the dimensions on it as having lost their geometry
// (they keep their last text), and undo takes the mark back.
TEST_F(DrfDimensionTest, EditedCurvesAreFollowedAndDeletedOnesLeaveAMark) {
    auto line = [](double x0, double x1) {
        line_data d{{x0, 5, 20}, {x1, 5, 20}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&d, &t), 0);
        return t;
    };
    // On one line at y = 5 the first curve covers x from 10 to 37 and the second from 52 to 90.
    // The outer dimension spans 10 to 90, so 80; the inner one spans the gap from 37 to 52, so 15.
    const tag first = line(10, 37), second = line(52, 90);
    const annotation_assoc a = end_at(first, top, {10, 5, 20}), b = end_at(second, top, {90, 5, 20});
    const annotation_assoc c = end_at(first, top, {37, 5, 20}), e = end_at(second, top, {52, 5, 20});
    tag outer = NULL_TAG, inner = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &no_text, kOrigin, &outer), 0);
    ASSERT_EQ(KX_DRF_create_horizontal_dim(&c, &e, &no_text, kOrigin, &inner), 0);
    EXPECT_EQ(text_line(outer, 1), "80");
    EXPECT_EQ(text_line(inner, 1), "15");

    // Only the right end moves, from 37 to 44. The gap shrinks to 52 - 44 = 8, while the outer
    // dimension, which holds the left end at 10, keeps its 80.
    line_data moved{{10, 5, 20}, {44, 5, 20}};
    ASSERT_EQ(KX_CURVE_edit_line_data(first, &moved), 0);
    EXPECT_EQ(text_line(inner, 1), "15");  // until the model is updated
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_EQ(text_line(inner, 1), "8");
    EXPECT_EQ(text_line(outer, 1), "80");
    // A curve that was edited still exists, so following it must not set the mark.
    EXPECT_FALSE(ha::dimension(inner).lost);

    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "delete", &mark), 0);
    ASSERT_EQ(KX_OBJ_delete_object(second), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    // Each dimension has one end on the deleted curve and the other on the curve that remains;
    // losing one end is enough for the mark.
    EXPECT_TRUE(ha::dimension(inner).lost);
    EXPECT_TRUE(ha::dimension(outer).lost);
    EXPECT_EQ(text_line(inner, 1), "8");
    EXPECT_EQ(text_line(outer, 1), "80");
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(ha::dimension(inner).lost);

    // Deleted again and the part reopened: the mark is kept with the part.
    ASSERT_EQ(KX_OBJ_delete_object(second), 0);
    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    std::vector<std::string> lost;
    for (tag t : ha::annotations_of(read))
        if (const ha::DimensionView v = ha::dimension(t); v.found && v.lost) lost.push_back(v.text);
    // Sorted so that the comparison does not depend on the order in which the reopened part lists
    // its annotations.
    std::sort(lost.begin(), lost.end());
    EXPECT_EQ(lost, (std::vector<std::string>{"8", "80"}));
}

// ---- the road ----

// The temporary data is asked first, its dimension type left at 0, and the
// new dimension regenerated once the host made it.
TEST_F(DrfDimensionTest, CreationAsksTheTemporaryDataAndRegeneratesTheDimension) {
    // Set to something other than 0 beforehand, so that the 0 found afterwards must have been
    // written during the creation.
    ANN_TMP_set_dimension_type(3);
    const annotation_assoc a = end_at(bottom(), front, {0, 0, 0}), b = end_at(bottom(), front, {100, 0, 0});
    // Cleared directly before the creation, so that index 0 below means the first host call
    // recorded for it.
    hc::clear_journal();
    tag d = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &no_text, kOrigin, &d), 0);
    EXPECT_EQ(hc::index_of("ANN_TMP_ask_current_temp_data"), 0);
    EXPECT_TRUE(hc::called_before("ANN_TMP_set_dimension_type", "DIM_HORIZ_create_dimension"));
    // Starts at -1, so a query that answers nothing cannot pass for the expected 0.
    int type = -1;
    ANN_TMP_ask_dimension_type(&type);
    EXPECT_EQ(type, 0);
    const auto regen = hc::calls("DSS_REGEN_regen_object");
    // Exactly one regeneration, and the next check makes sure it was given the new dimension's
    // tag.
    ASSERT_EQ(regen.size(), 1u);
    EXPECT_EQ(static_cast<tag>(regen[0].arg[0]), d);
    EXPECT_TRUE(hc::called_before("DIM_HORIZ_create_dimension", "DSS_REGEN_regen_object"));
}

// A main text given is shown instead of the value; the appended lines are
// read at strides of 133 bytes, and a line of 132 characters is kept whole.
// The host keeps copies: nothing converted outlives the call.
TEST_F(DrfDimensionTest, GivenTextsAreShownAndNothingIsLeft) {
    // 132 characters and the terminator fill a record of 133 bytes exactly, the longest line that
    // fits with its end marked.
    const std::string full(132, 'W');
    std::vector<char> lines(3 * KX_DRF_LINE_SIZE, 'x');  // no zero but those written
    auto put = [&](int i, const std::string& s) {
        // The extra byte copies the terminator. Without it a line would run on into the 'x'
        // filling behind it.
        std::memcpy(&lines[static_cast<std::size_t>(i) * KX_DRF_LINE_SIZE], s.c_str(), s.size() + 1);
    };
    put(0, "2 PLACES");
    put(1, full);
    put(2, "SEE NOTE 4");
    const dimension_text text{"ABOUT 100", 3, reinterpret_cast<const drf_text_line*>(lines.data())};
    const annotation_assoc a = end_at(bottom(), front, {0, 0, 0}), b = end_at(bottom(), front, {100, 0, 0});
    // Both counts are taken before the call and compared after it, so a converted text or a host
    // block that is not given back shows up as a difference.
    const int texts = host::text::live_texts();
    const std::size_t blocks = hc::live_blocks();
    tag d = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_horizontal_dim(&a, &b, &text, kOrigin, &d), 0);
    const ha::DimensionView v = ha::dimension(d);
    EXPECT_EQ(v.text, "ABOUT 100");
    // The given text replaces what is displayed, but the distance is still measured.
    EXPECT_NEAR(v.value, 100, 1e-9);
    EXPECT_EQ(v.appended, (std::vector<std::string>{"2 PLACES", full, "SEE NOTE 4"}));
    EXPECT_EQ(text_line(d, 1), "ABOUT 100");
    EXPECT_EQ(text_line(d, 3), full);
    EXPECT_EQ(host::text::live_texts(), texts);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

// A line without a terminator is cut at 132 characters, never read past
// its record.
TEST_F(DrfDimensionTest, UnterminatedLineIsCutAtItsRecord) {
    std::vector<char> lines(2 * KX_DRF_LINE_SIZE, 'Q');
    // The first record is 133 times 'Q' with no end. The 'Z' opening the second one would give
    // away any reading across the boundary.
    lines[KX_DRF_LINE_SIZE] = 'Z';
    // The last byte ends the second record, which leaves 'Z' and 131 times 'Q', 132 characters in
    // all.
    lines.back() = '\0';
    const dimension_text text{nullptr, 2, reinterpret_cast<const drf_text_line*>(lines.data())};
    const annotation_assoc a = on_arc(rim(), top);
    tag d = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_diameter_dim(&a, &text, kOrigin, &d), 0);
    const ha::DimensionView v = ha::dimension(d);
    // Stops the test if the count is wrong, since the next lines index into the vector.
    ASSERT_EQ(v.appended.size(), 2u);
    EXPECT_EQ(v.appended[0], std::string(132, 'Q'));
    EXPECT_EQ(v.appended[1], "Z" + std::string(131, 'Q'));
}

// The host's refusal comes back as it is: the tag as the caller had it,
// nothing made, nothing regenerated, nothing left over.
TEST_F(DrfDimensionTest, HostRefusalIsReturnedUnchanged) {
    // A straight edge has no radius, so the host must refuse it as the first object.
    const annotation_assoc edge = end_at(bottom(), front, {0, 0, 0});
    const std::size_t dims = dimensions_made();
    const int texts = host::text::live_texts();
    const std::size_t blocks = hc::live_blocks();
    hc::clear_journal();
    // A recognisable number instead of NULL_TAG, so that even a null written on failure would be
    // noticed.
    tag d = 4242;
    EXPECT_EQ(KX_DRF_create_radius_dim(&edge, &no_text, kOrigin, &d), KX_DRF_ERR_FIRST_INPUT_OBJECT_INVALID);
    EXPECT_EQ(d, 4242u);
    EXPECT_EQ(hc::call_count("DSS_REGEN_regen_object"), 0);
    EXPECT_EQ(dimensions_made(), dims);
    EXPECT_EQ(host::text::live_texts(), texts);
    EXPECT_EQ(hc::live_blocks(), blocks);
    // The error frame opened for the host call must be closed again on the way out.
    EXPECT_EQ(hc::frame_depth(), 0);

    // Two views: the second refusal the host has.
    const annotation_assoc a = end_at(bottom(), front, {0, 0, 0});
    const annotation_assoc b = end_at(bottom(), top, {100, 0, 0});
    EXPECT_EQ(KX_DRF_create_parallel_dim(&a, &b, &no_text, kOrigin, &d), KX_DRF_ERR_OBJECTS_NOT_SAME_VIEW);
    EXPECT_EQ(d, 4242u);
    // The journal was not cleared in between, so this count covers both refused calls.
    EXPECT_EQ(hc::call_count("DSS_REGEN_regen_object"), 0);
    EXPECT_EQ(host::text::live_texts(), texts);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

// A host error inside the frame is the status; what was converted is
// given bac
TEST_F(DrfDimensionTest, HostErrorBecomesTheStatus) {
    const std::string line = "2X";
    // Zero filled, so the first line ends after "2X" and the second is an empty line, which still
    // has to be converted.
    std::vector<char> lines(2 * KX_DRF_LINE_SIZE, '\0');
    std::memcpy(lines.data(), line.c_str(), line.size());
    const dimension_text text{"M", 2, reinterpret_cast<const drf_text_line*>(lines.data())};
    const annotation_assoc a = end_at(left(), front, {0, 0, 0}), b = end_at(left(), front, {0, 0, 20});
    const int texts = host::text::live_texts();
    const std::size_t blocks = hc::live_blocks();
    // Three stages of one creation: converting the texts, allocating a block and calling the
    // host's creator. The later the error comes, the more there is to give back.
    for (const char* at : {"TEXT_init_string", "SM_alloc", "DIM_VERT_create_dimension"}) {
        SCOPED_TRACE(at);
        // Removes the previous round's error, so that each round fails at its own place only.
        hc::clear_scripts();
        // The main text is converted first and the two appended lines after it, so the third text
        // call is the second line. At that point two texts already exist and must be released.
        hc::raise_on(at, 670005, at[0] == 'T' ? 3 : 1);  // the second appended line; the first block
        tag d = 9;
        EXPECT_EQ(KX_DRF_create_vertical_dim(&a, &b, &text, kOrigin, &d), 670005);
        EXPECT_EQ(d, 9u);
        EXPECT_EQ(host::text::live_texts(), texts);
        EXPECT_EQ(hc::live_blocks(), blocks);
        EXPECT_EQ(hc::frame_depth(), 0);
    }
    hc::clear_scripts();
    // The test starts without dimensions and each call failed, so the count must still be 0.
    EXPECT_EQ(dimensions_made(), 0u);
}

// ---- checks ----

// Every creator with the same bad arguments: the pointers it takes, each
// given or null.
struct Args {
    const annotation_assoc* first;
    const annotation_assoc* second;
    // Used by the folded radius alone; the wrappers of the other kinds ignore it.
    const double* fold;
    const dimension_text* text;
    const double* origin;
    tag* out;
};

struct Creator12 {
    const char* name;
    // A plain function pointer is enough because the wrappers capture nothing. They give creators
    // with different parameter lists one common form, so a single loop can test them.
    int (*call)(const Args&);
    // Counted in the creator's own parameter list, from which the expected error code follows. The
    // angular kind's are shifted by one because its first parameter selects minor or major. The
    // origin and the fold location are missing here since they have codes of their own.
    int first, second, text, out;  // parameter positions (0: none)
};

// Built at the first call and shared by the tests that loop over it.
const std::vector<Creator12>& creators() {
    static const std::vector<Creator12> all = {
        {"horizontal", [](const Args& a) { return KX_DRF_create_horizontal_dim(a.first, a.second, a.text, a.origin, a.out); },
         1, 2, 3, 5},
        {"vertical", [](const Args& a) { return KX_DRF_create_vertical_dim(a.first, a.second, a.text, a.origin, a.out); },
         1, 2, 3, 5},
        {"parallel", [](const Args& a) { return KX_DRF_create_parallel_dim(a.first, a.second, a.text, a.origin, a.out); },
         1, 2, 3, 5},
        {"cylindrical",
         [](const Args& a) { return KX_DRF_create_cylindrical_dim(a.first, a.second, a.text, a.origin, a.out); }, 1, 2,
         3, 5},
        {"perpendicular",
         [](const Args& a) { return KX_DRF_create_perpendicular_dim(a.first, a.second, a.text, a.origin, a.out); }, 1,
         2, 3, 5},
        {"concentric", [](const Args& a) { return KX_DRF_create_concir_dim(a.first, a.second, a.text, a.origin, a.out); },
         1, 2, 3, 5},
        {"angular",
         [](const Args& a) { return KX_DRF_create_angular_dim(1, a.first, a.second, a.text, a.origin, a.out); }, 2, 3,
         4, 6},
        {"arc length", [](const Args& a) { return KX_DRF_create_arclength_dim(a.first, a.text, a.origin, a.out); }, 1,
         0, 2, 4},
        {"radius", [](const Args& a) { return KX_DRF_create_radius_dim(a.first, a.text, a.origin, a.out); }, 1, 0, 2,
         4},
        {"diameter", [](const Args& a) { return KX_DRF_create_diameter_dim(a.first, a.text, a.origin, a.out); }, 1, 0,
         2, 4},
        {"hole", [](const Args& a) { return KX_DRF_create_hole_dim(a.first, a.text, a.origin, a.out); }, 1, 0, 2, 4},
        {"folded radius",
         [](const Args& a) {
             return KX_DRF_create_foldedradius_dim(a.first, a.second, a.fold, 30, a.text, a.origin, a.out);
         },
         1, 2, 5, 7},
    };
    return all;
}

// The codes run in two separate ranges: parameters 1 to 4 give 1105004 to 1105007, and from 5 on
// they start again at 1105013. So parameter 2 gives 1105005 and parameter 7 gives 1105015.
int bad_param(int n) { return n <= 4 ? 1105004 + n - 1 : 1105013 + n - 5; }

// Before initialisation every creator answers 1105000, whatever it is
// given; the temporary data is asked all the same.
TEST_F(DrfDimensionTest, BeforeInitialisationComesFirst) {
    // Undoes the initialisation the fixture relies on; the calls below need no geometry because
    // they pass null pointers only.
    kx_reset_session_for_tests();
    for (const Creator12& c : creators()) {
        SCOPED_TRACE(c.name);
        // Cleared for each creator, so the count of 1 below belongs to that creator alone.
        hc::clear_journal();
        EXPECT_EQ(c.call({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}), 1105000);
        EXPECT_EQ(hc::call_count("ANN_TMP_ask_current_temp_data"), 1);
        EXPECT_EQ(hc::call_count("DIM_init_dim_data"), 0);
    }
}

// The checks in their order: the origin first, even with every other
// argument bad; the folded radius's fold location next; then each pointer
// by its position. Nothing reaches the host creator.
TEST_F(DrfDimensionTest, ChecksComeInTheirOrder) {
    const annotation_assoc a = end_at(bottom(), front, {0, 0, 0}), b = end_at(bottom(), front, {100, 0, 0});
    const double fold[3] = {1, 2, 3};
    tag d = 5;
    // Valid in all its fields. Each case copies it and spoils some arguments, so the code returned
    // can come only from those.
    const Args good{&a, &b, fold, &no_text, kOrigin, &d};
    const dimension_text negative{nullptr, -1, nullptr};
    // Promises two lines without giving an array to read them from.
    const dimension_text unread{"X", 2, nullptr};
    hc::clear_journal();
    for (const Creator12& c : creators()) {
        SCOPED_TRACE(c.name);
        // Position 7 for the result occurs in the folded radius alone, so it identifies that kind.
        const bool folded = c.out == 7;
        EXPECT_EQ(c.call({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}), 1175031);
        if (folded) {
            EXPECT_EQ(c.call({nullptr, nullptr, nullptr, nullptr, kOrigin, nullptr}), 1175030);
        }
        Args x = good;
        // The later arguments are null as well, so getting the first one's code proves that it is
        // checked before them. The cases below repeat this with one argument fewer spoiled each
        // time.
        x.first = nullptr, x.second = nullptr, x.text = nullptr, x.out = nullptr;
        EXPECT_EQ(c.call(x), bad_param(c.first));
        if (c.second) {
            x = good, x.second = nullptr, x.text = nullptr, x.out = nullptr;
            EXPECT_EQ(c.call(x), bad_param(c.second));
        }
        x = good, x.text = nullptr, x.out = nullptr;
        EXPECT_EQ(c.call(x), bad_param(c.text));
        x = good, x.text = &negative;
        // A negative count gets the same code as a null text structure, as does a count without
        // lines below.
        EXPECT_EQ(c.call(x), bad_param(c.text));
        x = good, x.text = &unread;
        EXPECT_EQ(c.call(x), bad_param(c.text));
        x = good, x.out = nullptr;
        EXPECT_EQ(c.call(x), bad_param(c.out));
    }
    EXPECT_EQ(d, 5u);
    // The journal was cleared once before the loop, so these counts cover all the creators and all
    // their bad calls.
    EXPECT_EQ(hc::call_count("DIM_init_dim_data"), 0);
    EXPECT_EQ(hc::call_count("SM_alloc"), 0);
    EXPECT_EQ(hc::frame_depth(), 0);
}

// ---- set_dimension_texts ----

class DimensionTextsTest : public DrfDimensionTest {
protected:
    // Sets the two preferences that decide how texts are distributed, slots 7 and 8, and then
    // confirms that both arrived in dimspc_.
    static void set_mode(int mode, int arrangement) {
        int ints[KX_DRF_INT_PREFERENCES];
        double reals[KX_DRF_REAL_PREFERENCES];
        char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, dia[KX_DRF_SYMBOL_TEXT_SIZE] = {};
        ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, dia), 0);
        ints[7] = mode, ints[8] = arrangement;
        ASSERT_EQ(KX_DRF_set_preferences(ints, reals, radius, dia), 0);
        ASSERT_EQ(dimspc_[DIMSPC_INT(7)], mode);
        ASSERT_EQ(dimspc_[DIMSPC_INT(8)], arrangement);
    }
    // Fills the areas beforehand, so that an area left alone can be told from one written with a
    // count of 0.
    static constexpr int kUntouched = 0x5a5a5a5a;
    struct Areas {
        // The main area has room for one line, the two appended areas for all the lines each,
        // whichever way they are divided.
        std::vector<int> main, first, second;
        explicit Areas(int n)
            : main(KX_DRF_DIMENSION_AREA_WORDS(1), kUntouched),
              first(KX_DRF_DIMENSION_AREA_WORDS(n), kUntouched),
              second(KX_DRF_DIMENSION_AREA_WORDS(n), kUntouched) {}
    };
    static Areas distribute(const char* main_text, const std::vector<drf_text_line>& lines) {
        const int n = static_cast<int>(lines.size());
        Areas a(n);
        // The line pointer is null when there are no lines, in keeping with a count of 0.
        set_dimension_texts(main_text, n, n ? reinterpret_cast<const char*>(lines.data()) : nullptr, a.main.data(),
                            a.first.data(), a.second.data());
        return a;
    }
    // What the area should hold: the lines converted as one array.
    static std::vector<int> expected(const std::vector<drf_text_line>& lines) {
        const int n = static_cast<int>(lines.size());
        // Room for at least one line, so that the count in the first word exists even for an empty
        // list.
        std::vector<int> area(KX_DRF_DIMENSION_AREA_WORDS(std::max(n, 1)), kUntouched);
        convert_text_lines(0, n, reinterpret_cast<const char*>(lines.data()), &area[0], area.data() + 1);
        // Sets the count for an empty list explicitly, so that used() finds 0 there and not the
        // filling.
        if (n == 0) area[0] = 0;
        return area;
    }
    // The area's used words (its count and the records).
    static std::vector<int> used(const std::vector<int>& area) {
        // The filling must not be taken for a count: used as a length it would reach far beyond
        // the vector.
        if (area[0] == kUntouched) return {kUntouched};
        // The first word holds the number of words after it. Only these are compared, since areas
        // of different sizes differ in the unused filling behind.
        return {area.begin(), area.begin() + 1 + area[0]};
    }
};

// In this combination the first appended line goes to the first area and the rest to the second,
// while the main text has its own.
TEST_F(DimensionTextsTest, ModeFourArrangementFiveSplitsTheFirstLine) {
    set_mode(4, 5);
    const auto three = kxtest::lines_of({"TYP", "4 HOLES", "EQ SP"});
    Areas a = distribute("HOLE A", three);
    EXPECT_EQ(used(a.main), used(expected(kxtest::lines_of({"HOLE A"}))));
    EXPECT_EQ(used(a.first), used(expected(kxtest::lines_of({"TYP"}))));
    EXPECT_EQ(used(a.second), used(expected(kxtest::lines_of({"4 HOLES", "EQ SP"}))));
    // Guards against a comparison of two empty areas, which would succeed without proving that the
    // lines arrived.
    EXPECT_GT(a.second[0], 0);
    // The main text's characters open its record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a.main[2]), 6), "HOLE A");

    const auto one = kxtest::lines_of({"TYP"});
    a = distribute("HOLE A", one);
    EXPECT_EQ(used(a.first), used(expected(one)));
    // With a single line nothing is left for the second area, but it is still written, with a
    // count of 0, not left untouched.
    EXPECT_EQ(a.second[0], 0);
}

TEST_F(DimensionTextsTest, OtherArrangementsKeepTheLinesTogether) {
    set_mode(2, 3);
    const auto three = kxtest::lines_of({"TYP", "4 HOLES", "EQ SP"});
    Areas a = distribute("HOLE A", three);
    EXPECT_EQ(used(a.first), used(expected(three)));
    // Mode 2 does not write a main text although one was given, and the second area is left out
    // altogether.
    EXPECT_EQ(a.main[0], kUntouched);
    EXPECT_EQ(a.second[0], kUntouched);
}

TEST_F(DimensionTextsTest, EachModeFillsItsAreas) {
    const auto two = kxtest::lines_of({"TYP", "2X"});
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        set_mode(mode, 1);
        Areas a = distribute("MAIN", two);
        // Mode 1 fills nothing, 2 the appended lines, 3 the main text and 4 both.
        const bool main = mode == 3 || mode == 4, appended = mode == 2 || mode == 4;
        EXPECT_EQ(a.main[0] != kUntouched, main);
        EXPECT_EQ(a.first[0] != kUntouched, appended);
        // Arrangement 1 does not split the lines, so the second area stays untouched even in mode
        // 4.
        EXPECT_EQ(a.second[0], kUntouched);
        if (main) EXPECT_EQ(used(a.main), used(expected(kxtest::lines_of({"MAIN"}))));
        if (appended) EXPECT_EQ(used(a.first), used(expected(two)));
    }
}

// The main text is cut at 132 characters; a null one is empty.
TEST_F(DimensionTextsTest, MainTextIsOneLineAtMost) {
    set_mode(3, 1);
    // 136 characters: the cut has to drop exactly "MNOP", which would be seen in the record if it
    // were kept.
    const std::string longer = std::string(132, 'L') + "MNOP";
    Areas a = distribute(longer.c_str(), {});
    EXPECT_EQ(used(a.main), used(expected(kxtest::lines_of({longer.substr(0, 132).c_str()}))));
    for (int mode : {3, 4}) {
        set_mode(mode, 5);
        a = distribute(nullptr, {});
        // A null main text still produces a record, that of one empty line, and not an area with
        // no lines.
        EXPECT_EQ(used(a.main), used(expected(kxtest::lines_of({""}))));
        EXPECT_EQ(a.main[0], expected(kxtest::lines_of({""}))[0]);
    }
}

}  // namespace
