// Datum targets on the holed block (100 x 50 x 20, through hole of
// diameter 20 at (50, 25), blind hole beside it) with datum A on its
// bottom face (z = 0, outward normal -z): the six kinds made and read back,
// the areas' sheets and bodies measured by the kernel against their closed
// forms, the creators' refusals, the targets of a datum, the datum of a
// target and the crosshatch of an identifier instance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/control/control.h"
#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/apps/tolerancing/tolerance_targets.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_gdt_target.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Fixture for the target tests: on the holed block it makes datum feature A on the bottom face and
// keeps what the tests compare against, namely the feature, its datum object and the part's region
// thickness. The helpers build input records that already name A, so a test changes just the
// fields it is about.
class GdtTarget : public GdtHolesTest {
protected:
    // The base SetUp has to run first, because bottom_ and part_ come from it. A failed ASSERT
    // here is fatal, so googletest skips the test body and no test runs with a null datum.
    void SetUp() override {
        GdtHolesTest::SetUp();
        tag faces[] = {bottom_};
        KX_GDT_feature_parms parms{};
        parms.num_faces = 1;
        parms.faces = faces;
        parms.feature_type = 2;
        KX_GDT_datum_ident_parms ident{const_cast<char*>("A"), 0, 0};
        ASSERT_EQ(KX_GDT_create_datum_identifier(&parms, &ident, &a_), 0);
        // The feature and its datum are two objects. Creators take the feature, while
        // KX_GDT_ask_datum_of_target answers with the datum, so both tags are kept.
        datum_a_ = TOL_FEAT_ask_datum_of_feature(a_);
        ASSERT_NE(datum_a_, 0u);
        // Read from the part, so that the expected volumes follow its setting and not a number
        // repeated here.
        thickness_ = TOL_FEAT_ask_region_thickness(part_);
    }

    // With z left at 0 the point lies in the plane of the bottom face. Each call makes a new point
    // object.
    static tag point(double x, double y, double z = 0) {
        const double at[3] = {x, y, z};
        unsigned int p = 0;
        ES_create_point(at, &p);
        return p;
    }
    // Both ends have z = 0, which puts the line in the plane of the bottom face where the
    // user-defined areas are cut.
    tag line(double x0, double y0, double x1, double y1) const {
        const double ends[6] = {x0, y0, 0, x1, y1, 0};
        unsigned int l = 0;
        ES_create_line_in_part(part_, ends, &l);
        return l;
    }

    // The host's record of a target (sheet, body, values).
    static TOL_FEAT_target_type_t type_of(tag target) {
        TOL_FEAT_target_type_t t{};
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value. If the host call fails, the test goes on with whatever the zeroed record holds.
        EXPECT_EQ(run([&] { TOL_FEAT_ask_datum_type(target, &t); }), 0);
        TOL_FEAT_target_type_t copy = t;
        // The curve list is released with t just below, so the copy must not keep a pointer to it.
        // Callers may read the sheet, the body and the plain values of the result, but not its
        // curves.
        copy.curves = nullptr;
        EXPECT_EQ(run([&] { TOL_FEAT_free_target_type(&t); }), 0);
        return copy;
    }
    // Mass property of a body object (0 for none).
    static double measure(unsigned int object, int which) {
        // Kinds without geometry have sheet and body 0. Answering 0 for them lets one comparison
        // with the expected area serve every kind.
        if (object == 0) return 0;
        double props[ZQ_MP_COUNT] = {};
        // The kernel knows the body by its own tag, so the host's object tag is translated before
        // the properties are asked. The index which is one of the ZQ_MP_ positions in props.
        ZQ_BODY_ask_mass_props(ES_solid_ask_fermalith_tag(object), props);
        return props[which];
    }
    // Tests compare this count before and after a call, never with a fixed number, so marks set
    // during the fixture's setup don't matter.
    static int visible_marks() { return UNDO_JQ_ask_number_of_marks(1); }

    // A valid record for a rectangular target. The two item numbers differ (7 and 9) so that a
    // read-back which swaps them is noticed. The default point (20, 25) keeps a 10 x 6 area clear
    // of the through hole, which spans x = 40 to 60. Length and height carry no expression, so a
    // successful creation writes new ones into the caller's record.
    KX_GDT_target_rect_area rect(double length, double height, double x = 20, double y = 25) const {
        KX_GDT_target_rect_area r{};
        r.datum_feature = a_;
        r.target_item = 7;
        r.point = point(x, y);
        r.area_item = 9;
        r.length = {NULL_TAG, length, 2};
        r.height = {NULL_TAG, height, 2};
        return r;
    }
    // A valid record for a diametrical target, the values being diameters and not radii. An inner
    // diameter of 0 asks for a full disc.
    KX_GDT_target_dia_area dia(double outer, double inner, double x = 20, double y = 25) const {
        KX_GDT_target_dia_area d{};
        d.datum_feature = a_;
        d.centre = point(x, y);
        d.outer_diameter = {NULL_TAG, outer, 1};
        d.inner_diameter = {NULL_TAG, inner, 1};
        return d;
    }

    tag a_ = NULL_TAG;
    unsigned int datum_a_ = 0;
    double thickness_ = 0;
};

// ---- the six kinds: made, read back, measured -------------------------------

struct KindCase {
    const char* name;
    // Returns the creator's status and writes the new target through the argument. The lambdas
    // stored here capture the test's locals by reference, so they must run before the test
    // returns.
    std::function<int(tag*)> make;
    double area;  // of the sheet, 0 for no sheet
};

// Runs every creator through the same checks: the sheet's area, the body's volume, the sheet's
// plane and the datum answered. The targets stay alive to the end, because the final loop compares
// A's whole list with them.
TEST_F(GdtTarget, SixKindsHaveTheirAreasAndVolumes) {
    // Four lines joined end to end into a closed loop from (70, 5) to (85, 13), which is 15 x 8 =
    // 120 in area and clear of the through hole.
    tag lines[] = {line(70, 5, 85, 5), line(85, 5, 85, 13), line(85, 13, 70, 13), line(70, 13, 70, 5)};
    const std::vector<KindCase> cases = {
        {"point",
         [&](tag* out) {
             KX_GDT_target_point p{point(30, 12), {}, a_, 3};
             return KX_GDT_create_target_point(&p, out);
         },
         0},
        {"line",
         [&](tag* out) {
             KX_GDT_target_line l{point(5, 5), point(35, 5), {}, {}, a_, 4};
             return KX_GDT_create_target_line(&l, out);
         },
         0},
        {"rectangle 10 x 6",
         [&](tag* out) {
             // The record needs a name because the creator takes its address and writes the new
             // expressions back into it.
             auto r = rect(10, 6);
             return KX_GDT_create_target_rect_area(&r, out);
         },
         60},
        {"annulus 10 / 4",
         [&](tag* out) {
             // Radii 5 and 2 give pi * (25 - 4) = 21 * pi. Centred at x = 80, the ring spans x =
             // 75 to 85, away from the hole.
             auto d = dia(10, 4, 80, 25);
             return KX_GDT_create_target_dia_area(&d, out);
         },
         21 * kPi},
        {"disc 10",
         [&](tag* out) {
             // Without an inner diameter the area is the full disc of radius 5, 25 * pi. Its
             // centre at y = 40 keeps it within the face, from y = 35 to 45.
             auto d = dia(10, 0, 20, 40);
             return KX_GDT_create_target_dia_area(&d, out);
         },
         25 * kPi},
        {"cylindrical",
         [&](tag* out) {
             // The empty braces are the two coordinate arrays, which the inquiry fills in; on
             // creation the positions come from the two point tags.
             KX_GDT_target_cyl_area c{a_, 5, point(10, 45), point(90, 45), {}, {}};
             return KX_GDT_create_target_cyl_area(&c, out);
         },
         0},
        {"user-defined 15 x 8",
         [&](tag* out) {
             KX_GDT_target_udef_area u{};
             u.datum_feature = a_;
             u.curves = lines;
             u.num_curves = 4;
             // (77, 9) lies inside the 15 x 8 loop, so the inside is what is kept.
             u.trim_point[0] = 77, u.trim_point[1] = 9;
             u.trim_item = 11;
             u.trim_vector[2] = 1;
             return KX_GDT_create_target_udef_area(&u, out);
         },
         120},
    };
    // Filled in creation order, which is the order the list of A is compared in below.
    std::vector<tag> made;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        tag target = NULL_TAG;
        ASSERT_EQ(c.make(&target), 0);
        ASSERT_NE(target, NULL_TAG);
        made.push_back(target);
        const TOL_FEAT_target_type_t t = type_of(target);
        // For the kinds without a sheet both sides are 0, so this also checks that no geometry was
        // made for them.
        EXPECT_NEAR(measure(t.sheet, ZQ_MP_AREA), c.area, 1e-6);
        // The thickened body: the area times the region thickness.
        EXPECT_NEAR(measure(t.body, ZQ_MP_VOLUME), c.area * thickness_, 1e-6);
        // The centroid's z is the third of three values from ZQ_MP_CENTROID on. Kinds without a
        // sheet are left out, since there is no body to ask about.
        if (c.area > 0) {
            // The sheet lies in the bottom face's plane.
            double props[ZQ_MP_COUNT] = {};
            ZQ_BODY_ask_mass_props(ES_solid_ask_fermalith_tag(t.sheet), props);
            EXPECT_NEAR(props[ZQ_MP_CENTROID + 2], 0, 1e-9);
        }
        tag datum = NULL_TAG;
        EXPECT_EQ(KX_GDT_ask_datum_of_target(target, &datum), 0);
        EXPECT_EQ(datum, datum_a_);
    }
    // A lists its targets in the order they were made, by its datum and by
    // its feature.
    for (tag of : {static_cast<tag>(datum_a_), a_}) {
        int n = 0;
        tag* targets = nullptr;
        ASSERT_EQ(KX_GDT_ask_targets_of_datum(of, &n, &targets), 0);
        // One comparison covers the count, the members and their order.
        EXPECT_EQ(std::vector<tag>(targets, targets + n), made);
        // The caller owns the returned array, and each round of the loop gets a new one.
        KX_free(targets);
    }
}

// The area is kept on the trim point's side of its curves: a point outside
// them asks for the rest of the face, which the kernel does not cut; the
// creation is refused and nothing is made.
TEST_F(GdtTarget, AUserDefinedAreaKeepsTheTrimPointsSide) {
    tag lines[] = {line(70, 5, 85, 5), line(85, 5, 85, 13), line(85, 13, 70, 13), line(70, 13, 70, 5)};
    KX_GDT_target_udef_area u{};
    u.datum_feature = a_;
    u.curves = lines;
    u.num_curves = 4;
    // (30, 40) is on the face but outside the loop, which spans x = 70 to 85 and y = 5 to 13.
    u.trim_point[0] = 30, u.trim_point[1] = 40;
    // Counted after the lines are made, so that only what the refused creation leaves behind could
    // change it.
    const int objects = host::tolerancing::live_objects(part_);
    tag target = NULL_TAG;
    EXPECT_EQ(KX_GDT_create_target_udef_area(&u, &target), 875148);
    EXPECT_EQ(target, NULL_TAG);
    EXPECT_EQ(host::tolerancing::live_objects(part_), objects);
    // Inside, or without a trim point: the rectangle.
    for (bool with_point : {true, false}) {
        // (80, 7) is inside the loop. With the point, and then with no_trim_point set, the sheet
        // is the same 15 x 8 = 120.
        u.trim_point[0] = 80, u.trim_point[1] = 7;
        u.no_trim_point = !with_point;
        ASSERT_EQ(KX_GDT_create_target_udef_area(&u, &target), 0);
        EXPECT_NEAR(measure(type_of(target).sheet, ZQ_MP_AREA), 120, 1e-6);
    }
}

TEST_F(GdtTarget, PointsLinesAndCylindersReadBackTheirCoordinates) {
    // The heights 0.5 here and 2 and 3 below are off the bottom plane on purpose: the coordinates
    // must come back as the points have them, not projected onto the face.
    KX_GDT_target_point p{point(30, 12, 0.5), {}, a_, 3};
    tag pt = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_target_point(&p, &pt), 0);
    KX_GDT_target_line l{point(5, 6), point(35, 7), {}, {}, a_, 4};
    tag ln = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_target_line(&l, &ln), 0);
    KX_GDT_target_cyl_area c{a_, 5, point(10, 45, 2), point(90, 44, 3), {}, {}};
    tag cy = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_target_cyl_area(&c, &cy), 0);

    KX_GDT_target_point pa{};
    ASSERT_EQ(KX_GDT_ask_target_point_parms(pt, &pa), 0);
    EXPECT_EQ(pa.point, p.point);
    EXPECT_EQ(std::vector<double>(pa.coordinates, pa.coordinates + 3), (std::vector<double>{30, 12, 0.5}));
    EXPECT_EQ(pa.datum_feature, a_);
    EXPECT_EQ(pa.target_item, 3);

    KX_GDT_target_line la{};
    ASSERT_EQ(KX_GDT_ask_target_line_parms(ln, &la), 0);
    EXPECT_EQ(la.start_point, l.start_point);
    EXPECT_EQ(la.end_point, l.end_point);
    EXPECT_EQ(std::vector<double>(la.end_coordinates, la.end_coordinates + 3), (std::vector<double>{35, 7, 0}));
    EXPECT_EQ(la.target_item, 4);

    KX_GDT_target_cyl_area ca{};
    ASSERT_EQ(KX_GDT_ask_target_cyl_parms(cy, &ca), 0);
    EXPECT_EQ(std::vector<double>(ca.first_coordinates, ca.first_coordinates + 3), (std::vector<double>{10, 45, 2}));
    EXPECT_EQ(std::vector<double>(ca.second_coordinates, ca.second_coordinates + 3), (std::vector<double>{90, 44, 3}));
    EXPECT_EQ(ca.datum_feature, a_);

    // An inquiry of another kind, the datum feature and a face are refused.
    KX_GDT_target_point wrong{};
    for (tag other : {ln, a_, bottom_}) EXPECT_EQ(KX_GDT_ask_target_point_parms(other, &wrong), 1105004) << other;
    // Starts as a non-null value, so the NULL_TAG checked afterwards shows that the refused
    // inquiry cleared it.
    tag datum = 99;
    EXPECT_EQ(KX_GDT_ask_datum_of_target(a_, &datum), 1105004);
    EXPECT_EQ(datum, NULL_TAG);
}

TEST_F(GdtTarget, RectangleComesBackWithExpressionsAndLeavesItsMark) {
    KX_GDT_target_rect_area r = rect(10, 6);
    // Taken before the creation; exactly one more mark is expected after it.
    const int marks = visible_marks();
    tag target = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_target_rect_area(&r, &target), 0);
    // The values given without expression came back with new ones.
    ASSERT_NE(r.length.expression, NULL_TAG);
    ASSERT_NE(r.height.expression, NULL_TAG);
    EXPECT_NE(r.length.expression, r.height.expression);
    double value = 0;
    EXPECT_EQ(EXP_ask_value_of_exp_tag(r.length.expression, &value), 0);
    EXPECT_DOUBLE_EQ(value, 10);
    EXPECT_EQ(visible_marks(), marks + 1);

    KX_GDT_target_rect_area asked{};
    ASSERT_EQ(KX_GDT_ask_target_rect_parms(target, &asked), 0);
    // The same tag comes back, so the target refers to this expression. That is why editing it
    // further down changes the length read from the target.
    EXPECT_EQ(asked.length.expression, r.length.expression);
    EXPECT_DOUBLE_EQ(asked.height.value, 6);
    EXPECT_EQ(asked.area_item, 9);
    EXPECT_EQ(asked.target_item, 7);
    EXPECT_EQ(asked.point, r.point);
    EXPECT_DOUBLE_EQ(asked.coordinates[0], 20);

    // The length's expression edited drives the value read back.
    EXPECT_EQ(EXP_edit_exp(part_, r.length.expression, "12.5"), 0);
    ASSERT_EQ(KX_GDT_ask_target_rect_parms(target, &asked), 0);
    EXPECT_DOUBLE_EQ(asked.length.value, 12.5);

    // The mark is the creation's undo step: undone, the target is gone.
    ASSERT_EQ(UNDO_JQ_undo_to_last_mark(1, "Rectangular Target Creation"), 0);
    EXPECT_EQ(KX_GDT_ask_target_rect_parms(target, &asked), 1105004);
}

TEST_F(GdtTarget, DiameterRoundTripsAndAnInnerOfZeroKeepsNoExpression) {
    KX_GDT_target_dia_area d = dia(10, 0);
    d.skip_geometry = false;
    tag target = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_target_dia_area(&d, &target), 0);
    EXPECT_NE(d.outer_diameter.expression, NULL_TAG);
    // The outer diameter gets an expression and the inner one of 0 gets none, yet 0 is still the
    // value read back.
    EXPECT_EQ(d.inner_diameter.expression, NULL_TAG);
    KX_GDT_target_dia_area asked{};
    ASSERT_EQ(KX_GDT_ask_target_dia_parms(target, &asked), 0);
    EXPECT_DOUBLE_EQ(asked.outer_diameter.value, 10);
    EXPECT_DOUBLE_EQ(asked.inner_diameter.value, 0);
    EXPECT_EQ(asked.centre, d.centre);
}

TEST_F(GdtTarget, SkipGeometryMakesNoSheetAndNeedsNoTransform) {
    // A point far off the face's plane still has a transform; a feature
    // without planar faces has none: the hole's wall.
    tag faces[] = {hole_};
    KX_GDT_feature_parms parms{};
    parms.num_faces = 1;
    parms.faces = faces;
    parms.feature_type = 3;
    KX_GDT_datum_ident_parms ident{const_cast<char*>("B"), 0, 0};
    tag b = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_datum_identifier(&parms, &ident, &b), 0);
    // The sizes are the valid 10 x 6, so the refusal below can only come from the datum feature.
    KX_GDT_target_rect_area r = rect(10, 6);
    r.datum_feature = b;
    tag target = NULL_TAG;
    const int marks = visible_marks();
    EXPECT_EQ(KX_GDT_create_target_rect_area(&r, &target), 1810089);
    EXPECT_EQ(target, NULL_TAG);
    // A refused creation must not leave its undo mark, unlike the successful one, which keeps it.
    EXPECT_EQ(visible_marks(), marks);
    // The same record is accepted once no geometry is asked for, because the face's transform is
    // needed only to place the sheet.
    r.skip_geometry = true;
    ASSERT_EQ(KX_GDT_create_target_rect_area(&r, &target), 0);
    const TOL_FEAT_target_type_t t = type_of(target);
    EXPECT_EQ(t.sheet, 0u);
    EXPECT_EQ(t.body, 0u);
    KX_GDT_target_rect_area asked{};
    ASSERT_EQ(KX_GDT_ask_target_rect_parms(target, &asked), 0);
    EXPECT_TRUE(asked.skip_geometry);
}

TEST_F(GdtTarget, UserDefinedAreaReadsBackCurvesAndTrimPoint) {
    tag lines[] = {line(70, 5, 85, 5), line(85, 5, 85, 13), line(85, 13, 70, 13), line(70, 13, 70, 5)};
    KX_GDT_target_udef_area u{};
    u.datum_feature = a_;
    u.target_item = 2;
    u.curves = lines;
    u.num_curves = 4;
    u.trim_point[0] = 77, u.trim_point[1] = 9;
    u.trim_item = 11;
    u.trim_vector[2] = -1;
    tag target = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_target_udef_area(&u, &target), 0);
    KX_GDT_target_udef_area asked{};
    ASSERT_EQ(KX_GDT_ask_target_udef_parms(target, &asked), 0);
    EXPECT_EQ(std::vector<tag>(asked.curves, asked.curves + asked.num_curves), std::vector<tag>(lines, lines + 4));
    EXPECT_FALSE(asked.no_trim_point);
    EXPECT_DOUBLE_EQ(asked.trim_point[0], 77);
    EXPECT_DOUBLE_EQ(asked.trim_point[1], 9);
    EXPECT_EQ(asked.trim_item, 11);
    EXPECT_DOUBLE_EQ(asked.trim_vector[2], -1);
    // The curve array belongs to the caller after the inquiry. Freeing through the record also
    // resets the pointer, so the record can be filled again below without losing an array.
    EXPECT_EQ(KX_GDT_free(KX_GDT_TARGET_UDEF_AREA_RECORD, &asked), 0);
    EXPECT_EQ(asked.curves, nullptr);

    // Without geometry there is no trimmed sheet to read a trim point from.
    u.skip_geometry = true;
    ASSERT_EQ(KX_GDT_create_target_udef_area(&u, &target), 0);
    ASSERT_EQ(KX_GDT_ask_target_udef_parms(target, &asked), 0);
    EXPECT_TRUE(asked.no_trim_point);
    EXPECT_EQ(KX_GDT_free(KX_GDT_TARGET_UDEF_AREA_RECORD, &asked), 0);
}

// ---- refusals: nothing made ----------------------------------------------

TEST_F(GdtTarget, RefusedCreationsMakeNothing) {
    // NaN compares false with everything, so it needs a case of its own beside the values that are
    // merely too small.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    tag lines[] = {line(70, 5, 85, 5)};
    // Each case spoils one thing in an otherwise usable input, so the code answered can be tied to
    // it. Nothing runs until the loop calls the lambda.
    const std::vector<std::pair<const char*, std::function<int(tag*)>>> cases = {
        {"null record", [](tag* out) { return KX_GDT_create_target_rect_area(nullptr, out); }},
        {"length 0", [&](tag* out) { auto r = rect(0, 6); return KX_GDT_create_target_rect_area(&r, out); }},
        {"height below 1e-10", [&](tag* out) { auto r = rect(10, 0.5e-10); return KX_GDT_create_target_rect_area(&r, out); }},
        {"length not a number", [&](tag* out) { auto r = rect(nan, 6); return KX_GDT_create_target_rect_area(&r, out); }},
        {"inner equal to outer", [&](tag* out) { auto d = dia(10, 10); return KX_GDT_create_target_dia_area(&d, out); }},
        {"outer infinite", [&](tag* out) { auto d = dia(std::numeric_limits<double>::infinity(), 4); return KX_GDT_create_target_dia_area(&d, out); }},
        {"no datum feature", [&](tag* out) { auto r = rect(10, 6); r.datum_feature = NULL_TAG; return KX_GDT_create_target_rect_area(&r, out); }},
        {"not a datum feature", [&](tag* out) { KX_GDT_target_point p{point(1, 1), {}, bottom_, 0}; return KX_GDT_create_target_point(&p, out); }},
        {"no curves", [&](tag* out) { KX_GDT_target_udef_area u{}; u.datum_feature = a_; return KX_GDT_create_target_udef_area(&u, out); }},
        {"curves but none counted", [&](tag* out) { KX_GDT_target_udef_area u{}; u.datum_feature = a_; u.curves = lines; return KX_GDT_create_target_udef_area(&u, out); }},
        {"a line's point is a face", [&](tag* out) { KX_GDT_target_line l{point(1, 1), bottom_, {}, {}, a_, 0}; return KX_GDT_create_target_line(&l, out); }},
    };
    // Matched to cases by index, so a case added or moved there needs the same change here.
    const std::vector<int> codes = {1105004, 1810048, 1810048, 1810048, 1810063, 1810048,
                                    1810066, 1810067, 875045,  875045,  1830002};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        // The lambdas make their points after these counts are taken, so the comparison holds only
        // while live_objects leaves plain points out.
        const int before = host::tolerancing::live_objects(part_), marks = visible_marks();
        // Expressions are counted separately, since the rectangular and diametrical creators make
        // new ones for values given without any, and a refusal must leave none behind.
        int exps = 0;
        unsigned int* all = nullptr;
        EXP_ask_exps(part_, &exps, &all);
        SM_free(all);
        // The record is checked before the output is cleared.
        tag out = i == 0 ? NULL_TAG : 77;
        const int status = cases[i].second(&out);
        // The last case has only to be refused; its status is not compared with an exact code.
        if (i + 1 < cases.size()) EXPECT_EQ(status, codes[i]);
        else EXPECT_NE(status, 0);
        EXPECT_EQ(out, NULL_TAG);
        EXPECT_EQ(host::tolerancing::live_objects(part_), before);
        EXPECT_EQ(visible_marks(), marks);
        int exps_after = 0;
        EXP_ask_exps(part_, &exps_after, &all);
        SM_free(all);
        EXPECT_EQ(exps_after, exps);
    }
}

// The inner diameter must be smaller than the outer by more than a tolerance. With tolerance t, a
// gap of 2t is accepted and a gap of t / 2 is refused. Geometry is skipped, so only the check of
// the values decides and no thin ring has to be built.
TEST_F(GdtTarget, AnInnerDiameterJustBelowTheOuterIsTaken) {
    const double t = EQ_ask_length_tolerance();
    KX_GDT_target_dia_area d = dia(10, 10 - 2 * t);
    d.skip_geometry = true;
    tag target = NULL_TAG;
    EXPECT_EQ(KX_GDT_create_target_dia_area(&d, &target), 0);
    d = dia(10, 10 - t / 2);
    // The record was replaced as a whole one line up, so the flag has to be set again.
    d.skip_geometry = true;
    EXPECT_EQ(KX_GDT_create_target_dia_area(&d, &target), 1810063);
}

TEST_F(GdtTarget, AReleaseThatForbidsTargetsRefusesFirst) {
    host::tolerancing::set_restricting_release(part_, true);
    KX_GDT_target_rect_area r = rect(0, 6);  // refused later too, but the release goes first
    tag target = 5;
    EXPECT_EQ(KX_GDT_create_target_rect_area(&r, &target), 641003);
    // A null record alone gives 1105004, as the refusals above show. Here the release's code comes
    // back, so the release is checked even before the record pointer.
    EXPECT_EQ(KX_GDT_create_target_point(nullptr, &target), 641003);
}

TEST_F(GdtTarget, TargetsOfDatumRefuseWhatIsNoDatum) {
    int n = 5;
    // A non-null marker that is never dereferenced. It shows that the refused call resets the list
    // as well as the count.
    tag* targets = reinterpret_cast<tag*>(8);
    EXPECT_EQ(KX_GDT_ask_targets_of_datum(bottom_, &n, &targets), 1830069);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(targets, nullptr);
    // A feature without a datum.
    const unsigned int plain = plain_feature(part_, {top_});
    // A feature is an accepted kind of argument, so having no datum gets a different code from the
    // face, which is neither a datum nor a feature.
    EXPECT_EQ(KX_GDT_ask_targets_of_datum(plain, &n, &targets), 1105004);
    // A datum without targets answers none.
    ASSERT_EQ(KX_GDT_ask_targets_of_datum(a_, &n, &targets), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(targets, nullptr);
}

TEST_F(GdtTarget, CreationFailsWithTheMarksCodeWhenNoMarkCanBeSet) {
    // Makes the host call that sets the undo mark raise an error, so the creation fails at that
    // step although its input is valid.
    host::control::raise_on("UNDO_JQ_set_mark", HOST_ERR_BAD_ARGUMENT, 1);
    KX_GDT_target_rect_area r = rect(10, 6);
    tag target = 5;
    // Counted after rect() has made its point, so only objects made by the creation itself could
    // change it.
    const int before = host::tolerancing::live_objects(part_);
    EXPECT_NE(KX_GDT_create_target_rect_area(&r, &target), 0);
    EXPECT_EQ(target, NULL_TAG);
    EXPECT_EQ(host::tolerancing::live_objects(part_), before);
    // The caller's record is left without an expression, so it holds no tag of something the
    // failed creation took back.
    EXPECT_EQ(r.length.expression, NULL_TAG);
}

}  // namespace
