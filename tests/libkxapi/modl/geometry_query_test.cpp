// Mass properties in the four unit sets, the parameters of face divisions,
// the deviation of adjacent edges, the data-quality check and
// reparameterised sheets, against closed forms, with each export's checks
// in their order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/modeling/geomq/geomq.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_modl.h"
#include "kx_modl_body_ops.h"
#include "kx_modl_cre_prim.h"
#include "host/base/services/codes.h"
#include "host/base/services/error.h"
#include "kx_modl_geomq.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/libkxapi/modl/kernel_body_fixture.h"

namespace {

using V = std::array<double, 3>;

// Object tags and kernel entity numbers are both plain integers here, and the compiler will not
// catch a mix-up. The helpers below take and return object tags, and go through kernel() and
// object_of() where they talk to the kernel.
class GeometryQuery : public KernelBodyTest {
protected:
    static int kernel(tag object) { return ES_solid_ask_fermalith_tag(object); }
    // The edge of the body whose box is the one given.
    static tag edge_with_box(tag body, std::array<double, 6> want) {
        // A box holds the three minima first and then the three maxima. The first edge that agrees
        // in all six numbers is returned, so the caller must pick a box that only one edge of that
        // body can have.
        for (int e : host::kernel::edges_of(kernel(body))) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            bool same = true;
            for (int i = 0; i < 6; ++i) same = same && std::abs(box[i] - want[i]) < 1e-7;
            if (same) return host::kernel::object_of(e);
        }
        // A helper that returns a value cannot use the ASSERT macros, so the failure is recorded
        // and the test goes on with a null tag.
        ADD_FAILURE() << "no such edge";
        return NULL_TAG;
    }
    static tag face_at_z(tag body, double z) {
        for (int f : host::kernel::faces_of(kernel(body))) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            // Lowest and highest z must both equal the height asked for, which only a flat
            // horizontal face satisfies. On a block from z = 0 to 20 a side face has 0 and 20, so
            // it matches neither height.
            if (std::abs(box[2] - z) < 1e-9 && std::abs(box[5] - z) < 1e-9) return host::kernel::object_of(f);
        }
        ADD_FAILURE() << "no face at z " << z;
        return NULL_TAG;
    }
    // Counts the objects alive at this moment. Tests take it before and after a call to see that
    // nothing was left behind, so whatever the test itself creates must come before the first
    // count.
    static int live() { return static_cast<int>(host::objects::live_objects().size()); }
    // The area comes straight from the kernel in the model's own length unit, squared, so it does
    // not depend on the interface call under test.
    static double area_of(tag body) {
        double p[ZQ_MP_COUNT];
        ZQ_BODY_ask_mass_props(kernel(body), p);
        return p[ZQ_MP_AREA];
    }
};

// ---- mass properties --------------------------------------------------------------

TEST_F(GeometryQuery, ABlockOfSteelWeighsItsVolumeTimesItsDensityInEachUnitSet) {
    // 100 x 50 x 20 mm = 1e5 mm3 at 7.85e-6 kg/mm3: 0.785 kg, centroid
    // (50, 25, 10) mm, Izz at the centroid m (a2 + b2) / 12.
    tag body = block({0, 0, 0}, {100, 50, 20});
    // With accuracy kind 1 the value is a degree of accuracy that may not exceed 1; with kind 2,
    // used for the sheets further down, it is a tolerance that must be above 0.
    double accuracy[] = {0.99};
    // Each row restates the same block in other units. The divisors are 0.45359237 kg to the
    // pound, 16387.064 mm3 to the cubic inch and 1728 cubic inches to the cubic foot, so the
    // volume is 1e5 / 16387.064 = 6.102 cubic inches in set 1.
    struct Row {
        int units;
        double mass, volume, cx, cy, length;  // length: metres per unit
    } rows[] = {
        {4, 0.785, 1e-4, 0.05, 0.025, 1.0},
        {3, 785, 100, 5, 2.5, 0.01},
        {1, 0.785 / 0.45359237, 1e5 / 16387.064, 50 / 25.4, 25 / 25.4, 0.0254},
        {2, 0.785 / 0.45359237, 1e5 / (16387.064 * 1728), 50 / 304.8, 25 / 304.8, 0.3048},
    };
    for (const Row& r : rows) {
        double props[KX_MASS_PROPS], stats[KX_MASS_STATISTICS];
        // The density stays at 7.85e-6 in every row: it is read in kg/mm3 whatever unit set is
        // chosen, and only the results change units.
        ASSERT_EQ(KX_MODL_ask_mass_props_3d(&body, 1, 1, r.units, 7.85e-6, 1, accuracy, props, stats), 0);
        // The tolerance is relative because the expected values run from about 1e-4 up to 785.
        EXPECT_NEAR(props[KX_MASS_MASS], r.mass, r.mass * 1e-9) << r.units;
        EXPECT_NEAR(props[KX_MASS_VOLUME], r.volume, r.volume * 1e-9) << r.units;
        EXPECT_NEAR(props[KX_MASS_CENTROID], r.cx, 1e-9) << r.units;
        EXPECT_NEAR(props[KX_MASS_CENTROID + 1], r.cy, 1e-9) << r.units;
        EXPECT_EQ(props[KX_MASS_UNITS], r.units);
        // In SI units this is 0.785 x (0.01 + 0.0025) / 12 = 8.177e-4 kg m2.
        const double mass_kg = 0.785, izz_si = mass_kg * (0.1 * 0.1 + 0.05 * 0.05) / 12;
        // Kilograms per unit of mass in the set. For set 3, grams and centimetres, the inertia
        // becomes 8.177e-4 / (0.001 x 0.01 x 0.01) = 8177 g cm2.
        const double unit_mass = r.units == 4 ? 1.0 : r.units == 3 ? 0.001 : 0.45359237;
        // The inertia is a 3 x 3 matrix stored as nine numbers, so offset 8 is its last diagonal
        // element, zz.
        EXPECT_NEAR(props[KX_MASS_INERTIA_CG + 8], izz_si / (unit_mass * r.length * r.length),
                    1e-9 * izz_si / (unit_mass * r.length * r.length))
            << r.units;
        EXPECT_EQ(stats[1], 1);
    }
}

TEST_F(GeometryQuery, SheetsWeighAsThinShellsAndAsTheSolidTheyBound) {
    // A 30 x 20 sheet at 2e-6 kg/mm2: 1.2e-3 kg.
    tag plate = sheet({{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}});
    double accuracy[] = {1e-4}, props[KX_MASS_PROPS], stats[KX_MASS_STATISTICS];
    // Type 2 weighs a sheet by its area, so the density is a mass per area here: 600 mm2 x 2e-6 =
    // 1.2e-3 kg.
    ASSERT_EQ(KX_MODL_ask_mass_props_3d(&plate, 1, 2, 4, 2e-6, 2, accuracy, props, stats), 0);
    EXPECT_NEAR(props[KX_MASS_MASS], 1.2e-3, 1e-12);
    // Unit set 4 reports in metres, so 600 mm2 comes back as 6e-4 m2.
    EXPECT_NEAR(props[KX_MASS_AREA], 6e-4, 1e-12);
    // The six faces of a 10 x 20 x 30 box as sheets bound 6000 mm3.
    std::vector<tag> sides;
    const double X = 10, Y = 20, Z = 30;
    // The corners of all six sides run so that the right-hand normal points out of the box. This
    // one goes along y and then along x, which gives -z for the floor.
    sides.push_back(sheet({{0, 0, 0}, {0, Y, 0}, {X, Y, 0}, {X, 0, 0}}));
    sides.push_back(sheet({{0, 0, Z}, {X, 0, Z}, {X, Y, Z}, {0, Y, Z}}));
    sides.push_back(sheet({{0, 0, 0}, {X, 0, 0}, {X, 0, Z}, {0, 0, Z}}));
    sides.push_back(sheet({{0, Y, 0}, {0, Y, Z}, {X, Y, Z}, {X, Y, 0}}));
    sides.push_back(sheet({{0, 0, 0}, {0, 0, Z}, {0, Y, Z}, {0, Y, 0}}));
    sides.push_back(sheet({{X, 0, 0}, {X, Y, 0}, {X, Y, Z}, {X, 0, Z}}));
    // Taken after the six sheets exist, so that only objects made by the calls below can change
    // it.
    const int objects = live();
    ASSERT_EQ(KX_MODL_ask_mass_props_3d(sides.data(), 6, 3, 3, 7.85e-6, 2, accuracy, props, stats), 0);
    EXPECT_NEAR(props[KX_MASS_VOLUME], 6.0, 1e-9);  // cm3
    // 6000 mm3 x 7.85e-6 kg/mm3 is 0.0471 kg, and the factor 1000 turns that into the 47.1 g of
    // unit set 3.
    EXPECT_NEAR(props[KX_MASS_MASS], 6000 * 7.85e-6 * 1000, 1e-9);
    EXPECT_EQ(live(), objects);  // the sewn copies are gone
    // Five sides bound nothing.
    EXPECT_EQ(KX_MODL_ask_mass_props_3d(sides.data(), 5, 3, 3, 7.85e-6, 2, accuracy, props, stats),
              KX_MODL_ERR_WRONG_KIND);
    // The refusal comes after sewing has been tried, so the failing path has to remove its copies
    // as well.
    EXPECT_EQ(live(), objects);
}

TEST_F(GeometryQuery, MassPropertyChecksInTheirOrder) {
    tag solid = block({0, 0, 0}, {100, 50, 20});
    tag plate = sheet({{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}});
    // The value just above 1 and the value 1 itself mark the limit of the degree of accuracy: the
    // first is refused and the second is allowed.
    double good[] = {0.99}, above_one[] = {1.0000001}, one[] = {1.0}, zero[] = {0.0};
    double props[KX_MASS_PROPS], stats[KX_MASS_STATISTICS];
    // A row may break more than one rule, and then its code shows which check runs first. The row
    // with type 2 and density 0 also passes a solid where a sheet is wanted, and still gets the
    // density's code.
    struct Row {
        const char* what;
        tag body;
        int n, type, units;
        double density;
        int accuracy;
        double* values;
        int code;
    } rows[] = {
        {"type 0", solid, 1, 0, 4, 1, 1, good, KX_ERR_BAD_PARAM_3},
        {"type 4", solid, 1, 4, 4, 1, 1, good, KX_ERR_BAD_PARAM_3},
        {"units 0", solid, 1, 1, 0, 1, 1, good, KX_ERR_BAD_PARAM_4},
        {"units 5", solid, 1, 1, 5, 1, 1, good, KX_ERR_BAD_PARAM_4},
        {"type 2 density 0, before the bodies", solid, 1, 2, 4, 0, 1, good, KX_ERR_BAD_PARAM_5},
        {"type 3 density below 0", plate, 1, 3, 4, -1, 1, good, KX_ERR_BAD_PARAM_5},
        {"accuracy 3", solid, 1, 1, 4, 1, 3, good, KX_ERR_BAD_PARAM_6},
        {"no accuracy values", solid, 1, 1, 4, 1, 1, nullptr, KX_ERR_BAD_PARAM_7},
        {"no bodies", solid, 0, 1, 4, 1, 1, good, KX_ERR_BAD_PARAM_2},
        {"a sheet as a solid", plate, 1, 1, 4, 1, 1, good, KX_MODL_ERR_WRONG_KIND},
        {"a solid as a sheet", solid, 1, 2, 4, 1, 1, good, KX_MODL_ERR_WRONG_KIND},
        {"accuracy above 1", solid, 1, 1, 4, 1, 1, above_one, KX_MODL_ERR_BAD_TOLERANCE},
        {"accuracy 1", solid, 1, 1, 4, 1, 1, one, 0},
        {"tolerance 0", solid, 1, 1, 4, 1, 2, zero, KX_MODL_ERR_BAD_TOLERANCE},
    };
    for (Row& r : rows)
        EXPECT_EQ(KX_MODL_ask_mass_props_3d(&r.body, r.n, r.type, r.units, r.density, r.accuracy, r.values, props,
                                            stats),
                  r.code)
            << r.what;
    tag* none = nullptr;
    // With sound settings the missing body array is what gets reported.
    EXPECT_EQ(KX_MODL_ask_mass_props_3d(none, 1, 1, 4, 1, 1, good, props, stats), KX_ERR_BAD_PARAM_1);
    // The settings answer before the bodies and the arrays.
    EXPECT_EQ(KX_MODL_ask_mass_props_3d(none, 0, 0, 4, 1, 1, good, props, stats), KX_ERR_BAD_PARAM_3);
    // Here and below each call has several faults at once, and the expected code belongs to the
    // earliest check: type, then units, then density, then accuracy kind.
    EXPECT_EQ(KX_MODL_ask_mass_props_3d(none, 1, 1, 5, 1, 1, good, props, stats), KX_ERR_BAD_PARAM_4);
    EXPECT_EQ(KX_MODL_ask_mass_props_3d(&solid, 0, 3, 4, 0, 1, nullptr, props, stats), KX_ERR_BAD_PARAM_5);
    // Missing bodies, a negative count and three missing arrays do not matter yet, because
    // accuracy kind 0 is refused first.
    EXPECT_EQ(KX_MODL_ask_mass_props_3d(none, -1, 1, 4, 1, 0, nullptr, nullptr, nullptr), KX_ERR_BAD_PARAM_6);
}

// ---- face divisions ---------------------------------------------------------------

TEST_F(GeometryQuery, SubdivisionParametersComeFromTheFeature) {
    const char* sizes[] = {"100", "50", "20"};
    double corner[] = {0, 0, 0};
    tag feature = NULL_TAG, body = NULL_TAG;
    // The feature tag is kept apart from the body tag, because the end of the test needs a feature
    // of another kind to be refused.
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &feature), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
    const tag top = face_at_z(body, 20);
    // The curve arrays carry no count, so a null tag has to close them. This line lies in the
    // plane of the top face and overhangs it by 10 at both ends.
    tag across[] = {line({30, -10, 20}, {30, 60, 20}), NULL_TAG};
    // These two lines float 15 above the top at z = 35, so they divide the face only once they are
    // projected, which is mode 1.
    tag projected[] = {line({60, -10, 35}, {60, 60, 35}), line({80, -10, 35}, {80, 60, 35}), NULL_TAG};
    tag flat = NULL_TAG, normal = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_subdiv_face(across, 0, top, 0, 0, &flat), 0);
    // The second division is asked of the same face tag after the first has already cut it at x =
    // 30; its lines at x = 60 and 80 lie to one side of that cut.
    ASSERT_EQ(KX_MODL_create_subdiv_face(projected, 1, top, 0, 0, &normal), 0);
    // For curves already in the face, mode 0, the reported direction is the zero vector. For
    // projected curves it is the normal of the top face, (0, 0, 1).
    struct Row {
        tag feature;
        std::vector<tag> curves;
        int mode;
        V direction;
    } rows[] = {
        {flat, {across[0]}, 0, {0, 0, 0}},
        {normal, {projected[0], projected[1]}, 1, {0, 0, 1}},
    };
    for (const Row& r : rows) {
        tag face = NULL_TAG, *curves = nullptr;
        int n = -1, mode = -1;
        // The nines make sure that the zero direction of the first row is really written and not
        // just left alone.
        double dir[3] = {9, 9, 9};
        ASSERT_EQ(KX_MODL_ask_subdiv_face_parms(r.feature, &face, &curves, &n, &mode, dir), 0);
        EXPECT_NE(face, NULL_TAG);
        ASSERT_EQ(n, static_cast<int>(r.curves.size()));
        // The curves come back in the order in which they were given, and the closing null tag is
        // not counted.
        for (int i = 0; i < n; ++i) EXPECT_EQ(curves[i], r.curves[static_cast<std::size_t>(i)]);
        EXPECT_EQ(mode, r.mode);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(dir[k], r.direction[static_cast<std::size_t>(k)], 1e-12);
        // The curve array belongs to the caller, who has to free it.
        KX_free(curves);
    }
    // Another kind of feature: refused, the outputs cleared.
    tag face = 5, *curves = nullptr;
    int n = 3, mode = 3;
    double dir[3] = {1, 1, 1};
    EXPECT_EQ(KX_MODL_ask_subdiv_face_parms(feature, &face, &curves, &n, &mode, dir), KX_MODL_ERR_WRONG_OBJECT);
    // The outputs started as 5 and 3, so the null tag and the zero count prove that they are
    // cleared on a refusal.
    EXPECT_EQ(face, NULL_TAG);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KX_MODL_ask_subdiv_face_parms(NULL_TAG, &face, &curves, &n, &mode, dir), KX_ERR_BAD_PARAM_1);
    // The code names the position of the missing argument: the direction is the sixth.
    EXPECT_EQ(KX_MODL_ask_subdiv_face_parms(flat, &face, &curves, &n, &mode, nullptr), KX_ERR_BAD_PARAM_6);
}

// ---- edge deviation ----------------------------------------------------------------

TEST_F(GeometryQuery, AdjacentEdgesDeviateByTheirGapAndTheAngleBetweenTheirFaces) {
    // Three sheets beside a 10 x 10 sheet along x = 10: flush, 0.3 away,
    // and flush but tilted by atan(3/4) about the shared edge.
    tag base = sheet({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // Its left edge coincides with the right edge of the base sheet, and both lie in z = 0, so gap
    // and angle are both zero.
    tag flush = sheet({{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}});
    tag gapped = sheet({{10.3, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10.3, 10, 0}});
    // From the shared edge this sheet runs 8 along x and 6 up, a length of 10, so it is tilted by
    // atan(6 / 8) = 36.87 degrees.
    tag tilted = sheet({{10, 0, 0}, {18, 0, 6}, {18, 10, 6}, {10, 10, 0}});
    const tag e0 = edge_with_box(base, {10, 0, 0, 10, 10, 0});
    // This box equals the one of the base sheet's edge. The search stays within one body, so the
    // two coinciding edges are still told apart.
    const tag e_flush = edge_with_box(flush, {10, 0, 0, 10, 10, 0});
    const tag e_gap = edge_with_box(gapped, {10.3, 0, 0, 10.3, 10, 0});
    const tag e_tilt = edge_with_box(tilted, {10, 0, 0, 10, 10, 0});
    const double tilt = std::atan2(6.0, 8.0) * 180 / kPi;
    struct Row {
        const char* what;
        tag other;
        double gap, angle;
    } rows[] = {{"flush", e_flush, 0, 0}, {"gapped", e_gap, 0.3, 0}, {"tilted", e_tilt, 0, tilt}};
    for (const Row& r : rows) {
        const unsigned int pair[] = {e0, r.other};
        // Starting at -1 keeps a result that was never written from passing as the zero of the
        // flush row.
        double gap = -1, angle = -1;
        int count = -1;
        DEVCHK_pair_t* pairs = nullptr;
        ASSERT_EQ(DEVCHK_edge_to_edge(2, pair, 0.01, 7, 0.5, &gap, &angle, &count, &pairs), 0) << r.what;
        EXPECT_NEAR(gap, r.gap, 1e-7) << r.what;
        EXPECT_NEAR(angle, r.angle, 1e-6) << r.what;
        // The pair list comes from the engine routine and is released with SM_free, unlike the
        // arrays of the interface, which go to KX_free.
        SM_free(pairs);
        // Through the interface: the pairs beyond the tolerances, at their limit and past it.
        tag edges[] = {e0, r.other};
        // Brackets the limit by one part in a million on each side. For the gap of 0.3 the
        // tolerance 0.2999997 is exceeded and one pair is counted, while 0.3000003 is not exceeded
        // and none is.
        for (double scale : {1.0 - 1e-6, 1.0 + 1e-6}) {
            // A deviation that is zero in the row gets an ordinary tolerance, so that only the
            // other one can make the pair count. The flush row has ordinary tolerances in both
            // passes and counts nothing.
            double tolerances[] = {r.gap > 0 ? r.gap * scale : 0.01, r.angle > 0 ? r.angle * scale : 0.5};
            int n = -1;
            ASSERT_EQ(KX_MODL_devchk_adjacent_edges(2, edges, tolerances, 7, &n), 0) << r.what;
            EXPECT_EQ(n, (r.gap > 0 || r.angle > 0) && scale < 1 ? 1 : 0) << r.what << " " << scale;
        }
    }
}

TEST_F(GeometryQuery, EdgeDeviationChecksInTheirOrder) {
    tag base = sheet({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const tag e = edge_with_box(base, {10, 0, 0, 10, 10, 0});
    tag edges[] = {e, e, e};
    double tol[] = {0.01, 0.5}, zero_gap[] = {0, 0.5}, zero_angle[] = {0.01, 0};
    int n = 0;
    // A count of zero or below returns 1 at once. The next call shows that this happens before the
    // arrays are looked at, since both are null there.
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(0, edges, tol, 5, &n), 1);
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(-2, nullptr, nullptr, 5, &n), 1);
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(2, nullptr, tol, 5, &n), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(2, edges, nullptr, 5, &n), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(2, edges, zero_gap, 5, &n), KX_MODL_ERR_BAD_TOLERANCE);
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(2, edges, zero_angle, 5, &n), KX_MODL_ERR_BAD_TOLERANCE);
    // The missing count is reported ahead of the zero angle tolerance.
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(2, edges, zero_angle, 5, nullptr), KX_MODL_ERR_DEVCHK_NO_COUNT);
    // Edges are taken two by two, so three of them cannot be paired.
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(3, edges, tol, 5, &n), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(2, edges, tol, 1, &n), HOST_ERR_BAD_ARGUMENT);
    // Two is the lowest value accepted for the fourth argument; the call above with 1 is refused.
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(2, edges, tol, 2, &n), 0);
    // With good tolerances a null count is accepted and the call succeeds.
    EXPECT_EQ(KX_MODL_devchk_adjacent_edges(2, edges, tol, 2, nullptr), 0);
}

// ---- the data-quality check --------------------------------------------------------

TEST_F(GeometryQuery, ComplianceReportsTheMeasurableCriteriaAndListsTheOthersAsNotChecked) {
    tag valid = block({0, 0, 0}, {100, 50, 20});
    // A plate with one corner cut by an edge 0.03 * sqrt(2) long.
    tag notched = sheet({{0, 0, 0}, {40, 0, 0}, {40, 25, 0}, {0.03, 25, 0}, {0, 24.97, 0}});
    // All four limits must be above zero; the refusal further down changes just the second one to
    // 0.
    double limits[] = {0.1, 1.0, 1e-4, 1.0};
    struct Row {
        const char* what;
        tag body;
        int failed;  // the criterion that fails, 0: none
        double worst;
    } rows[] = {{"a valid block", valid, 0, 0}, {"a plate with a short edge", notched, KX_VDA_SMALL_EDGES, 0.03 * std::sqrt(2.0)}};
    for (const Row& r : rows) {
        int n = 0;
        vda_result* results = nullptr;
        ASSERT_EQ(KX_MODL_ask_vda_4955_compliance(r.body, limits, &n, &results), 0) << r.what;
        // Nine results come back for every body, in the order of their criteria, so the entry at
        // index i holds criterion i + 1.
        ASSERT_EQ(n, 9);
        for (int i = 0; i < n; ++i) {
            const vda_result& v = results[i];
            EXPECT_EQ(v.criterion, i + 1);
            EXPECT_EQ(v.checked, v.criterion <= KX_VDA_KINKS ? 1 : 0) << r.what << " " << v.criterion;
            // An unchecked criterion has no meaningful verdict, so its other fields are not
            // compared.
            if (!v.checked) continue;
            // The right side is 1 or 0. On the notched plate the short edge must fail its own
            // criterion and leave the other checked ones passed.
            EXPECT_EQ(v.passed, v.criterion != r.failed) << r.what << " " << v.criterion;
            if (v.criterion == r.failed) {
                // The cut corner runs from (0.03, 25) to (0, 24.97), which makes the reported
                // worst value 0.03 x sqrt(2) = 0.0424.
                EXPECT_NEAR(v.worst, r.worst, 1e-9);
                EXPECT_NE(v.object, NULL_TAG);
            }
        }
        KX_free(results);
    }
    int n = 0;
    vda_result* results = nullptr;
    double zero[] = {0.1, 0, 1e-4, 1};
    EXPECT_EQ(KX_MODL_ask_vda_4955_compliance(valid, zero, &n, &results), KX_MODL_ERR_BAD_TOLERANCE);
    // A line is a live object but not a body, so it gets a code of its own.
    tag l = line({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(KX_MODL_ask_vda_4955_compliance(l, limits, &n, &results), KX_MODL_ERR_NOT_A_BODY);
}

// ---- reparameterised sheets ----------------------------------------------------------

class ReparamSheet : public GeometryQuery {
protected:
    void SetUp() override {
        // The base has to come first, since it prepares the session and part in which the lines
        // and sheets below are made.
        GeometryQuery::SetUp();
        // Three lines along x on the plane z = y / 5, two across it.
        first = {line({0, 0, 0}, {100, 0, 0}), line({0, 50, 10}, {100, 50, 10}), line({0, 100, 20}, {100, 100, 20})};
        // The cross lines join the ends of the three lines at x = 0 and x = 100. Both rise from z
        // = 0 to 20 over y = 100, so they lie on the same plane z = y / 5.
        second = {line({0, 0, 0}, {0, 100, 20}), line({100, 0, 0}, {100, 100, 20})};
        // The square they span, as a plane sheet in their plane.
        bounds = {on_plane({{0, 0}, {100, 0}, {100, 100}, {0, 100}})};
    }
    // The face of a plane sheet of the polygon (corners given by x and y)
    // on the plane z = y / 5, lifted by `lift` along its normal.
    static tag on_plane(const std::vector<std::array<double, 2>>& corners, double lift = 0) {
        // Length of the plane's normal (0, -0.2, 1), the root of 0.04 + 1. Dividing by it makes
        // `lift` a true distance: a lift of 5 moves a corner by -0.981 in y and 4.903 in z.
        const double n = std::sqrt(1.04);
        std::vector<V> c;
        for (const auto& xy : corners) c.push_back({xy[0], xy[1] - lift * 0.2 / n, xy[1] / 5 + lift / n});
        return host::kernel::object_of(host::kernel::faces_of(kernel(sheet(c))).front());
    }
    // Gives each test one sound call of which it changes a single part. With dir_z = 1 the
    // direction is the normal of the plane z = y / 5.
    int make(std::vector<tag> c1, std::vector<tag> c2, std::vector<tag> b, double tol0 = 0.01, double dir_z = 1,
             int direction_mode = 0) {
        double direction[] = {0, -0.2, dir_z}, tolerances[] = {tol0, 1e-3, 1e-3, 1e-3};
        // The outputs are reset before each call, so a refused call cannot show the sheet of an
        // earlier one.
        sheet_out = NULL_TAG;
        faces_out = -1;
        return KX_MODL_create_reparam_sheet(direction_mode, 0, &points, static_cast<int>(c1.size()), c1.data(),
                                            static_cast<int>(c2.size()), c2.data(), direction,
                                            static_cast<int>(b.size()), b.data(), tolerances, &sheet_out, &faces_out);
    }
    std::vector<tag> first, second, bounds;
    tag sheet_out = NULL_TAG;
    // Passed by address, so a test can change it between calls. Each test runs on a fresh fixture
    // object and starts from 9 again.
    int faces_out = -1, points = 9;
};

TEST_F(ReparamSheet, TheSheetPassesThroughItsCurvesAndIsBoundedByTheFaces) {
    ASSERT_EQ(make(first, second, bounds), 0);
    ASSERT_NE(sheet_out, NULL_TAG);
    EXPECT_EQ(faces_out, 1);
    // Slanted length of the square in its plane: 100 along y and 20 up give 101.98, and so an area
    // of 10198.
    const double slope = std::sqrt(100.0 * 100 + 20 * 20);
    EXPECT_NEAR(area_of(sheet_out), 100 * slope, 100 * slope * 1e-9);
    // Points of the curves lie on it.
    for (V p : std::vector<V>{{37, 0, 0}, {61, 50, 10}, {13, 100, 20}, {0, 70, 14}}) {
        // An acorn is a body that is just a point, which lets the kernel measure the distance to
        // the sheet. It is deleted after each measurement so that none pile up.
        int acorn = 0;
        ZQ_BODY_make_acorn(p.data(), &acorn);
        // The distance starts at 1, far above the limit, so a call that writes nothing cannot
        // pass.
        double d = 1, a[3], b[3];
        ZQ_ENTITY_ask_min_distance(kernel(sheet_out), acorn, &d, a, b);
        EXPECT_LT(d, 1e-6) << p[0] << " " << p[1];
        ZQ_ENTITY_delete(acorn);
    }
    // Bounded by a face that ends at x = 60: the sheet ends there too.
    ASSERT_EQ(make(first, second, {on_plane({{0, 0}, {60, 0}, {60, 100}, {0, 100}})}), 0);
    EXPECT_NEAR(area_of(sheet_out), 60 * slope, 60 * slope * 1e-9);
    EXPECT_EQ(faces_out, 1);
}

// Boundaries whose box is the whole square: the sheet keeps what lies over
// the faces themselves (areas on the plane: the area in x and y times
// sqrt(1.04)); faces off the plane along its normal bound it the same.
TEST_F(ReparamSheet, TheSheetIsBoundedByTheFacesNotByTheirBox) {
    using XY = std::vector<std::array<double, 2>>;
    // Half of the square, although its box is the whole square. A sheet trimmed to the box would
    // have twice the expected area.
    const XY triangle = {{0, 0}, {100, 0}, {0, 100}};
    struct Row {
        const char* what;
        std::vector<XY> faces;
        // Areas seen from above. The L is 100 x 40 + 30 x 60 = 5800, and the two overlapping
        // strips give the same as 4000 + 3000 - 1200. The triangle with legs of 150 loses to the
        // square's limits and leaves 10000 - 1250 = 8750; the separate faces add 1200 and 2000.
        double lift, area_xy;
        int faces_kept;  // -1: not counted
    } rows[] = {
        {"a triangle", {triangle}, 0, 5000, 1},
        {"a triangle 5 above", {triangle}, 5, 5000, 1},
        {"a triangle 3 below", {triangle}, -3, 5000, 1},
        {"an L", {{{0, 0}, {100, 0}, {100, 40}, {30, 40}, {30, 100}, {0, 100}}}, 0, 5800, 1},
        {"an L of two overlapping faces",
         {{{0, 0}, {100, 0}, {100, 40}, {0, 40}}, {{0, 0}, {30, 0}, {30, 100}, {0, 100}}},
         0,
         5800,
         -1},
        {"a triangle beyond two sides", {{{0, 0}, {150, 0}, {0, 150}}}, 0, 10000 - 50 * 50 / 2.0, 1},
        {"two faces apart", {{{0, 0}, {40, 0}, {40, 30}, {0, 30}}, {{60, 50}, {100, 50}, {100, 100}, {60, 100}}}, 0, 3200, 2},
    };
    for (const Row& r : rows) {
        std::vector<tag> faces;
        for (const XY& f : r.faces) faces.push_back(on_plane(f, r.lift));
        ASSERT_EQ(make(first, second, faces), 0) << r.what;
        // The plane climbs 1 in 5, so an area seen from above grows by sqrt(1 + 0.04) on it.
        const double want = r.area_xy * std::sqrt(1.04);
        EXPECT_NEAR(area_of(sheet_out), want, want * 1e-6) << r.what;
        if (r.faces_kept >= 0) EXPECT_EQ(faces_out, r.faces_kept) << r.what;
        tag_list* list = nullptr;
        int n = -1;
        // The reported number of faces is also compared with the faces listed from the sheet
        // itself, which covers the row without a fixed number too.
        ASSERT_EQ(KX_MODL_ask_body_faces(sheet_out, &list), 0);
        KX_MODL_ask_list_count(list, &n);
        KX_MODL_delete_list(&list);
        EXPECT_EQ(faces_out, n) << r.what;
    }
}

TEST_F(ReparamSheet, ChecksInTheirOrderLeaveTheModelAsItWas) {
    const int objects = live();
    tag off = line({50, 0, 5}, {50, 100, 25});  // 5 above the plane
    tag planar = bounds[0];
    EXPECT_EQ(make({first[0]}, second, bounds), KX_MODL_ERR_PRIMARY_CLASS_1);
    EXPECT_EQ(make(first, {second[0]}, bounds), KX_MODL_ERR_CROSS_CLASS_1);
    // This call succeeds and leaves a sheet in the part, so later comparisons need a count taken
    // after it.
    EXPECT_EQ(make(first, second, bounds, 0.01, 0, 0), 0);  // direction (0, -0.2, 0) still has a length
    const int after_one = live();
    // The faulty tolerance is the third of four, which shows that more than the first one is
    // looked at.
    double zero[] = {0, 0, 0}, tol[] = {0.01, 1e-3, 1e-3, 1e-3}, bad_tol[] = {0.01, 1e-3, 0, 1e-3};
    tag s = NULL_TAG;
    int faces = 0;
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, &points, 3, first.data(), 2, second.data(), zero, 1, bounds.data(),
                                           tol, &s, &faces),
              KX_MODL_ERR_LAWEXT_DIRECTION);
    EXPECT_EQ(KX_MODL_create_reparam_sheet(1, 0, &points, 3, first.data(), 2, second.data(), zero, 1, bounds.data(),
                                           tol, &s, &faces),
              0);  // mode 1 uses no direction
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, &points, 3, first.data(), 2, second.data(), zero, 1, bounds.data(),
                                           bad_tol, &s, &faces),
              KX_MODL_ERR_LAWEXT_DIRECTION);
    double up[] = {0, 0, 1};
    // Same tolerances as in the call before but a usable direction, so now the tolerance is what
    // gets refused. The direction is therefore checked first.
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, &points, 3, first.data(), 2, second.data(), up, 1, bounds.data(),
                                           bad_tol, &s, &faces),
              KX_MODL_ERR_BAD_TOLERANCE);
    const int before_refusals = live();
    EXPECT_EQ(make(first, second, {}), KX_MODL_ERR_REPARAM_NO_BOUNDARY);
    // A line is no face, and as the only boundary it counts as having none.
    EXPECT_EQ(make(first, second, {first[0]}), KX_MODL_ERR_REPARAM_NO_BOUNDARY);
    // The cross curve runs 5 above the plane of the primary lines, so no sheet can carry both
    // sets.
    EXPECT_EQ(make(first, {second[0], off}, bounds), KX_MODL_ERR_BSURF_TRIM_FAILED);
    tag far_box = block({500, 0, 0}, {10, 10, 10});
    // The box adds objects of its own, so the count is taken after it is built and before the
    // failing call.
    const int with_far = live();
    EXPECT_EQ(make(first, second, {face_at_z(far_box, 0)}), KX_CURVE_ERR_PROJECTION_FAILED);
    EXPECT_EQ(live(), with_far);
    // The sheet ends at x = 100 and this face begins at x = 110: it shares the plane but covers no
    // part of the sheet.
    const tag beside = on_plane({{110, 0}, {160, 0}, {110, 100}});  // in its plane, past its edge
    const int with_beside = live();
    EXPECT_EQ(make(first, second, {beside}), KX_CURVE_ERR_PROJECTION_FAILED);
    EXPECT_EQ(live(), with_beside);
    // Three points are too few for the fit. The value stays at 3 for the rest of this test.
    points = 3;
    EXPECT_EQ(make(first, second, bounds), KX_MODL_ERR_SURFACE_FIT_FAILED);
    EXPECT_EQ(live(), with_beside);
    // A face source must be a B-surface.
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 1, &points, 1, &planar, 0, nullptr, up, 1, bounds.data(), tol, &s,
                                           &faces),
              KX_MODL_ERR_NOT_A_BSURF_FACE);
    EXPECT_EQ(live(), with_beside);
    // The geometry answers before a missing value passed by address, and
    // missing tolerances are no tolerances above 0.
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, nullptr, 1, first.data(), 2, second.data(), up, 1, bounds.data(), tol,
                                           &s, &faces),
              KX_MODL_ERR_PRIMARY_CLASS_1);
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, nullptr, 3, first.data(), 2, second.data(), zero, 1, bounds.data(),
                                           nullptr, &s, &faces),
              KX_MODL_ERR_LAWEXT_DIRECTION);
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, nullptr, 3, first.data(), 2, second.data(), up, 1, bounds.data(),
                                           nullptr, &s, &faces),
              KX_MODL_ERR_BAD_TOLERANCE);
    // From here the points are missing as well, yet the missing boundary is reported first.
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, nullptr, 3, first.data(), 2, second.data(), up, 0, nullptr, tol, &s,
                                           &faces),
              KX_MODL_ERR_REPARAM_NO_BOUNDARY);
    // Only with curves, direction, tolerances and boundary all in order does the missing points
    // value, the third argument, get its code.
    EXPECT_EQ(KX_MODL_create_reparam_sheet(0, 0, nullptr, 3, first.data(), 2, second.data(), up, 1, bounds.data(), tol,
                                           &s, &faces),
              KX_ERR_BAD_PARAM_3);
    // None of the refusals since the face beside the sheet was made has added or removed an
    // object.
    EXPECT_EQ(live(), with_beside);
    (void)objects;
    (void)after_one;
    (void)before_refusals;
}

// Arcs of one cylinder (axis along x, radius 25, from 0.4 to 1.9 radians)
// at x = 0, 35 and 80: the sheet through them is the cylinder's patch, its
// edges the arcs themselves, of area 80 x 25 x 1.5.
TEST_F(ReparamSheet, ASheetThroughArcsIsTheirExactSurface) {
    // Rows are the matrix's axes in model space: its x is the model's y, its y is the model's z,
    // and its z is the model's x. A centre of (0, 0, 35) therefore lies at x = 35 in the model.
    const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};  // the arcs' plane is y-z
    unsigned int matrix = 0;
    ES_create_matrix_in_part(host::parts::work_part(), rows, 3, &matrix);
    std::vector<tag> arcs;
    for (double x : {0.0, 35.0, 80.0}) {
        // Centres in the matrix's coordinates: (y, z, x).
        arc_data d{matrix, 0.4, 1.9, {0, 0, x}, 25};
        tag t = NULL_TAG;
        ASSERT_EQ(KX_CURVE_create_arc(&d, &t), 0);
        arcs.push_back(t);
    }
    // The two cross lines join the ends of the arcs, at 0.4 and at 1.9 radians, so all five curves
    // lie on the cylinder.
    const std::vector<tag> across = {line({0, 25 * std::cos(0.4), 25 * std::sin(0.4)}, {80, 25 * std::cos(0.4), 25 * std::sin(0.4)}),
                                     line({0, 25 * std::cos(1.9), 25 * std::sin(1.9)}, {80, 25 * std::cos(1.9), 25 * std::sin(1.9)})};
    // Under the top of a block over the whole patch.
    const tag around = block({-5, -100, -30}, {90, 200, 60});
    // The block reaches from z = -30 to 30, so its top clears the crest of the cylinder at 25 and
    // overlaps the patch on all sides.
    ASSERT_EQ(make(arcs, across, {face_at_z(around, 30)}), 0);
    ASSERT_NE(sheet_out, NULL_TAG);
    EXPECT_NEAR(area_of(sheet_out), 80 * 25 * 1.5, 80 * 25 * 1.5 * 1e-6);
    // Under a top that ends at y = 0: the patch from pi/2 on.
    const tag half = block({-5, -100, -30}, {90, 100, 60});
    // y = 0 is the angle pi / 2 on the arcs, and std::acos(0.0) is just that. What remains is 2000
    // x (1.9 - 1.5708) = 658.4.
    const double part = 80 * 25 * (1.9 - std::acos(0.0));
    ASSERT_EQ(make(arcs, across, {face_at_z(half, 30)}), 0);
    EXPECT_NEAR(area_of(sheet_out), part, part * 1e-5);
    // Made once more because sheet_out now holds the half patch, on which the points below pi / 2
    // would not lie.
    ASSERT_EQ(make(arcs, across, {face_at_z(around, 30)}), 0);
    // Points of the arcs lie on the sheet, between its samples too.
    for (double x : {0.0, 35.0, 80.0})
        for (double a : {0.4, 0.47, 1.13, 1.9}) {
            // The angles take in both ends of the arcs and two places between them.
            V p{x, 25 * std::cos(a), 25 * std::sin(a)};
            int acorn = 0;
            ZQ_BODY_make_acorn(p.data(), &acorn);
            double d = 1, q[3], r[3];
            ZQ_ENTITY_ask_min_distance(kernel(sheet_out), acorn, &d, q, r);
            EXPECT_LT(d, 1e-7) << x << " " << a;
            ZQ_ENTITY_delete(acorn);
        }
}

TEST_F(ReparamSheet, AFaceSourceGivesASheetOverTheFace) {
    // A B-surface face 0..100 x 0..60, gently curved, bounded by itself.
    double poles[] = {0, 0, 0, 50, 0, 8, 100, 0, 0, 0, 30, 4, 50, 30, 12, 100, 30, 4, 0, 60, 0, 50, 60, 8, 100, 60, 0};
    int b = 0;
    // Three poles each way with degree 2 make a single patch. The nine poles are listed row by row
    // along x.
    ZQ_BODY_bsurface(3, 3, poles, 2, 2, &b);
    tag face = host::kernel::object_of(host::kernel::faces_of(b).front());
    double up[] = {0, 0, 1}, tol[] = {0.5, 1e-3, 1e-3, 1e-3};
    tag s = NULL_TAG;
    int faces = 0;
    points = 12;
    // One face serves as source and as boundary, so the sheet should cover all of it. No cross
    // curves are passed in this mode.
    ASSERT_EQ(KX_MODL_create_reparam_sheet(0, 1, &points, 1, &face, 0, nullptr, up, 1, &face, tol, &s, &faces), 0);
    // Compared with the area of the source body to one part in a thousand, since a curved face is
    // only approximated.
    EXPECT_NEAR(area_of(s), area_of(host::kernel::object_of(b)), 1e-3 * area_of(host::kernel::object_of(b)));
    EXPECT_EQ(faces, 1);
    // A flat one bounded by a triangle on it: half of its 100 x 60.
    double flat[] = {0, 0, 0, 50, 0, 0, 100, 0, 0, 0, 30, 0, 50, 30, 0, 100, 30, 0, 0, 60, 0, 50, 60, 0, 100, 60, 0};
    // The number of the second body replaces the first in `b`; the first body stays in the part.
    ZQ_BODY_bsurface(3, 3, flat, 2, 2, &b);
    face = host::kernel::object_of(host::kernel::faces_of(b).front());
    tag triangle = host::kernel::object_of(host::kernel::faces_of(kernel(sheet({{0, 0, 0}, {100, 0, 0}, {0, 60, 0}}))).front());
    ASSERT_EQ(KX_MODL_create_reparam_sheet(0, 1, &points, 1, &face, 0, nullptr, up, 1, &triangle, tol, &s, &faces), 0);
    EXPECT_NEAR(area_of(s), 3000, 3000 * 1e-6);
    EXPECT_EQ(faces, 1);
}

// The sheet bounded by its faces goes with an undo (a reopened part keeps
// it: the save-and-reopen test's row).
TEST_F(ReparamSheet, AnUndoTakesTheSheetAway) {
    // The boundary is made before the mark, so the undo must leave it alone.
    const tag triangle = on_plane({{0, 0}, {100, 0}, {0, 100}});
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "before the sheet", &mark), 0);
    // Counted between the mark and the sheet, so equality at the end means that the undo removed
    // what the sheet brought and nothing else.
    const int before = live();
    ASSERT_EQ(make(first, second, {triangle}), 0);
    const double want = 5000 * std::sqrt(1.04);
    EXPECT_NEAR(area_of(sheet_out), want, want * 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(sheet_out));
    EXPECT_EQ(live(), before);
}

}  // namespace
