// Mass properties through the interface: closed forms of a block, a block
// with a hole and a cylinder at two accuracies, units, moving and summing,
// an assembly against its components, assertions, the part's settings and
// limits, the checks before the host (records, accuracies, objects,
// matrices, loading) and host errors taken as the status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/bodybuild/thicken_expert.h"
#include "host/apps/weight/weight.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/control/weight.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/wcs.h"
#include "kx_assem.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_undo.h"
#include "kx_weight.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_fixture.h"
#include "tests/support/sew_sheets.h"

namespace {

namespace ctl = host::control;
constexpr double kWeightPi = std::numbers::pi;
// The 100 x 50 x 20 block has 100000 mm^3 and so weighs 0.785 kg, the figure the tests below use.
constexpr double kSteel = 7.85e-6;  // kg/mm^3
constexpr double kKgPerLb = 0.45359237;

// The helpers build in the current work part, so a test calls new_part first. They are static so
// that they can be used as plain function pointers in the table of shapes.
class Weight : public assem_fixture::AssemTest {
protected:
    // A new solid body of the feature, of steel.
    static tag steel_body(tag feature) {
        // The density goes straight to the kernel body, in kg/mm^3, past the interface under test.
        // The check is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        tag body = NULL_TAG;
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        ZQ_BODY_set_density(host::kernel::entity_of(body), kSteel);
        return body;
    }
    // The block spans x0 to x0 + 100 in X, which puts its centre at (x0 + 50, 25, 10).
    static tag block_body(double x0 = 0) {
        double corner[3] = {x0, 0, 0};
        const char* edges[3] = {"100", "50", "20"};
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &f), 0);
        return steel_body(f);
    }
    // The block with a through hole of radius 10 along Z at (50, 25).
    static tag holed_block() {
        const tag body = block_body();
        // The tool starts at z = -1 and is 22 high, so it ends at z = 21 and passes both faces of
        // the 20 mm block. No tool face coincides with a block face. The density set by block_body
        // is expected to survive the cut.
        double below[3] = {50, 25, -1}, up[3] = {0, 0, 1};
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_cylinder(2, body, below, "22", "20", up, &f), 0);
        return body;
    }
    static tag cylinder_body() {
        double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1};
        tag f = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_cyl1(0, origin, "100", "20", up, &f), 0);
        return steel_body(f);
    }
    // An asserted record of a mass alone (density and volume unknown).
    static KX_WEIGHT_props_record mass_only(double kg) {
        // The accuracy of 0.99 and the estimates 0.25, 3 and 0.5 are there to be overwritten:
        // asserting must turn them into 1.0 and 0, and a test can only see that if they start as
        // something else.
        KX_WEIGHT_props_record r{};
        r.units = KX_WEIGHT_UNITS_KG_MM;
        r.cache_state = 2;
        r.accuracy = 0.99;
        r.mass[0] = kg;
        r.mass[1] = 0.25;
        r.volume[1] = 3;
        r.centre[3] = 0.5;
        r.density_state = 3, r.volume_state = 3, r.mass_state = 2;
        r.area_state = 3, r.centre_state = 3, r.inertia_state = 3;
        return r;
    }
    static bool all_zero(const KX_WEIGHT_props_record& r) {
        const KX_WEIGHT_props_record zero{};
        // Compares the bytes of the whole record, so a state, a unit or even a negative zero left
        // behind makes this false.
        return std::memcmp(&r, &zero, sizeof r) == 0;
    }
};

// ---- closed forms ----

struct Shape {
    const char* name;
    // A plain function pointer: holed_block and cylinder_body fit directly, while block_body has a
    // parameter, whose default a pointer does not carry, and is wrapped in a lambda.
    tag (*make)();
    double volume, area;
    double centre[3];
    double inertia_per_kg[3];  // Ixx, Iyy, Izz about the centre, per kilogram of the shape's mass
};

// Both solids share one centre, so their tensors subtract with no parallel-axis term. Dividing by
// the remaining mass gives the value per kilogram. For axis 0: (0.785 * 241.67 - 0.04932 * 58.33)
// / 0.73568, about 254 mm^2.
double holed_inertia(int axis) {
    // The block less the cylinder (radius 10, height 20), both about (50, 25, 10).
    const double mb = kSteel * 100000, mc = kSteel * kWeightPi * 100 * 20;
    // A box has m(b^2 + c^2)/12 about each axis, with b and c the edges across it: 2500, 400 and
    // 10000 are the squares of 50, 20 and 100.
    const double block[3] = {mb * (2500 + 400) / 12, mb * (10000 + 400) / 12, mb * (10000 + 2500) / 12};
    // Across its axis a cylinder has m(3r^2 + h^2)/12 and along it m r^2/2, here with r^2 = 100
    // and h^2 = 400.
    const double cyl[3] = {mc * (3 * 100 + 400) / 12, mc * (3 * 100 + 400) / 12, mc * 100 / 2};
    return (block[axis] - cyl[axis]) / (mb - mc);
}

TEST_F(Weight, ClosedFormsHoldWithinTheErrorEstimate) {
    new_part("shapes.prt");
    // The hole takes two discs of 100 pi from the block's faces and adds a wall of 2 pi * 10 * 20
    // = 400 pi, so the area grows by 200 pi. The cylinder has a wall of 2000 pi and two ends of
    // 100 pi.
    const Shape shapes[] = {
        {"block", [] { return block_body(); }, 100000, 16000, {50, 25, 10},
         {(2500.0 + 400) / 12, (10000.0 + 400) / 12, (10000.0 + 2500) / 12}},
        {"block with hole", holed_block, 100000 - 2000 * kWeightPi, 16000 + 200 * kWeightPi, {50, 25, 10},
         {holed_inertia(0), holed_inertia(1), holed_inertia(2)}},
        {"cylinder", cylinder_body, 10000 * kWeightPi, 2200 * kWeightPi, {0, 0, 50},
         {(300.0 + 10000) / 12, (300.0 + 10000) / 12, 100.0 / 2}},
    };
    for (const Shape& s : shapes) {
        const tag body = s.make();
        // The same body is measured at 0.99 first and at 1.0 after, so values kept from the
        // coarser run must not be answered for the finer one.
        for (double accuracy : {0.99, 1.0}) {
            SCOPED_TRACE(std::string(s.name) + (accuracy == 1.0 ? " at 1.0" : " at 0.99"));
            KX_WEIGHT_props_record r{};
            ASSERT_EQ(KX_WEIGHT_estab_solid_props(body, accuracy, KX_WEIGHT_UNITS_KG_MM, &r), 0);
            EXPECT_EQ(r.units, KX_WEIGHT_UNITS_KG_MM);
            EXPECT_EQ(r.cache_state, 1);
            EXPECT_EQ(r.accuracy, accuracy);
            const double mass = kSteel * s.volume;
            // At 1.0 the estimates are 0 and the values exact to 1e-9; at
            // 0.99 each value lies within its estimate, and the estimate
            // within 1 % of what it scales (a value; the centre's distance
            // from the origin; the tensor's Frobenius norm).
            const auto near = [&](double got, double want, double estimate, double scale) {
                // Comparing doubles for equality is sound here, since accuracy is one of the two
                // literals of the loop and no arithmetic has touched it.
                if (accuracy == 1.0) {
                    EXPECT_EQ(estimate, 0.0);
                    EXPECT_NEAR(got, want, 1e-9 * scale);
                } else {
                    // The two small terms only absorb rounding: 1e-6 on the one per cent bound and
                    // 1e-12 of the scale on the value's distance from the closed form.
                    EXPECT_LE(estimate, 0.01 * scale * (1 + 1e-6));
                    EXPECT_LE(std::abs(got - want), estimate + 1e-12 * scale);
                }
            };
            near(r.volume[0], s.volume, r.volume[1], s.volume);
            near(r.mass[0], mass, r.mass[1], mass);
            near(r.area[0], s.area, r.area[1], s.area);
            EXPECT_NEAR(r.density, kSteel, 1e-18);
            // The centre has a single estimate for its three coordinates, so it is scaled by the
            // distance from the origin. For the block that is sqrt(2500 + 625 + 100) = 56.8 mm,
            // which allows an estimate of up to 0.568 mm at 0.99. A single coordinate would not
            // serve, as the cylinder's x and y are 0.
            const double reach = std::hypot(s.centre[0], s.centre[1], s.centre[2]);
            for (int k = 0; k < 3; ++k) near(r.centre[k], s.centre[k], r.centre[3], reach);
            // The products of inertia are zero for these shapes, so the Frobenius norm of the
            // tensor is the length of its diagonal.
            const double norm = mass * std::hypot(s.inertia_per_kg[0], s.inertia_per_kg[1], s.inertia_per_kg[2]);
            for (int k = 0; k < 3; ++k) near(r.inertia[k], mass * s.inertia_per_kg[k], r.inertia[6], norm);
            // Entries 3 to 5 are the products of inertia, zero by symmetry. They need the norm as
            // their scale, because a tolerance relative to zero would allow nothing. Entry 6 is
            // the estimate for all six.
            for (int k = 3; k < 6; ++k) near(r.inertia[k], 0.0, r.inertia[6], norm);
            EXPECT_EQ(r.mass_state, 1);
            EXPECT_EQ(r.inertia_state, 1);
        }
    }
}

TEST_F(Weight, PoundInchAnswersScaleEachGroup) {
    new_part("units.prt");
    const tag body = block_body();
    KX_WEIGHT_props_record mm{}, in{}, converted{};
    ASSERT_EQ(KX_WEIGHT_estab_solid_props(body, 1.0, KX_WEIGHT_UNITS_KG_MM, &mm), 0);
    // Asks for the values just established, in other units, instead of establishing them again.
    ASSERT_EQ(KX_WEIGHT_ask_props(body, KX_WEIGHT_UNITS_LB_IN, &in), 0);
    ASSERT_EQ(KX_WEIGHT_convert_prop_units(&mm, KX_WEIGHT_UNITS_LB_IN, &converted), 0);
    const double lb = 1 / kKgPerLb, inch = 1 / 25.4;
    EXPECT_EQ(in.units, KX_WEIGHT_UNITS_LB_IN);
    EXPECT_NEAR(in.mass[0], 0.785 * lb, 1e-12);
    EXPECT_NEAR(lb, 2.20462262185, 1e-11);
    EXPECT_NEAR(in.volume[0], 100000 * inch * inch * inch, 1e-9);
    EXPECT_NEAR(in.area[0], 16000 * inch * inch, 1e-9);
    // Density divides by the cubed length where the volume multiplies by it: 7.85e-6 kg/mm^3
    // becomes about 0.2836 lb/in^3. A factor applied the wrong way round would be off by many
    // powers of ten.
    EXPECT_NEAR(in.density, kSteel * lb / (inch * inch * inch), 1e-12);
    EXPECT_NEAR(in.centre[0], 50 * inch, 1e-12);
    EXPECT_NEAR(in.inertia[0], mm.inertia[0] * lb * inch * inch, 1e-12);
    // Equality to the byte requires the ask and the conversion to give the same numbers, states
    // and accuracy, not merely close ones.
    EXPECT_EQ(std::memcmp(&in, &converted, sizeof in), 0);
}

TEST_F(Weight, TurningAndSummingTwoBlocks) {
    new_part("two.prt");
    KX_WEIGHT_props_record a{}, b{}, turned{}, sum{};
    ASSERT_EQ(KX_WEIGHT_estab_solid_props(block_body(0), 1.0, KX_WEIGHT_UNITS_KG_MM, &a), 0);
    ASSERT_EQ(KX_WEIGHT_estab_solid_props(block_body(100), 1.0, KX_WEIGHT_UNITS_KG_MM, &b), 0);
    // 90 degrees about Z: Ixx and Iyy exchanged, the centre turned.
    const double quarter[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ASSERT_EQ(KX_WEIGHT_transform_props(quarter, &a, &turned), 0);
    EXPECT_NEAR(turned.inertia[0], a.inertia[1], 1e-9);
    EXPECT_NEAR(turned.inertia[1], a.inertia[0], 1e-9);
    EXPECT_NEAR(turned.centre[0], -25, 1e-9);
    EXPECT_NEAR(turned.centre[1], 50, 1e-9);
    // Side by side: twice the mass, the centre between, parallel axes.
    const KX_WEIGHT_props_record both[2] = {a, b};
    ASSERT_EQ(KX_WEIGHT_sum_props(2, both, &sum), 0);
    EXPECT_NEAR(sum.mass[0], 2 * 0.785, 1e-9);
    EXPECT_NEAR(sum.centre[0], 100, 1e-9);
    EXPECT_NEAR(sum.inertia[0], 2 * a.inertia[0], 1e-7);
    EXPECT_NEAR(sum.inertia[1], 2 * (a.inertia[1] + 0.785 * 2500), 1e-7);
    EXPECT_NEAR(sum.inertia[2], 2 * (a.inertia[2] + 0.785 * 2500), 1e-7);
}

TEST_F(Weight, RigidMatrixTestAtItsLimits) {
    new_part("rigid.prt");
    KX_WEIGHT_props_record a{}, out{};
    ASSERT_EQ(KX_WEIGHT_estab_solid_props(block_body(), 1.0, KX_WEIGHT_UNITS_KG_MM, &a), 0);
    struct Row {
        const char* what;
        double m33;    // last row's last entry
        double m30;    // last row's first entry
        double scale;  // of the rotation block
        int code;
    };
    // The two rows at 5e-11 and 2e-10 bracket the tolerance on the last row. The other refused
    // rows each break one further property of a rigid matrix.
    const Row rows[] = {{"identity", 1, 0, 1, 0},
                        {"last row off by 5e-11", 1 + 5e-11, 0, 1, 0},
                        {"last row off by 2e-10", 1 + 2e-10, 0, 1, 1105004},
                        {"a perspective entry", 1, 0.25, 1, 1105004},
                        {"a stretch", 1, 0, 1.5, 1105004}};
    for (const Row& r : rows) {
        // The scale reaches the first diagonal entry only, so the stretch row lengthens X and
        // leaves Y and Z alone. The shift (3, -4, 5) is present in all rows and must not cause a
        // refusal.
        const double m[4][4] = {{r.scale, 0, 0, 3}, {0, 1, 0, -4}, {0, 0, 1, 5}, {r.m30, 0, 0, r.m33}};
        // Cleared for each row, so that the cache state below can only come from this call: 1
        // carried over from the calculated input, or 0 when nothing was written.
        out = KX_WEIGHT_props_record{};
        EXPECT_EQ(KX_WEIGHT_transform_props(m, &a, &out), r.code) << r.what;
        EXPECT_EQ(out.cache_state, r.code == 0 ? 1 : 0) << r.what;  // untouched when refused
    }
}

TEST_F(Weight, AnAssemblyWeighsAsItsOccurrences) {
    // BLOCK of steel, placed twice in TWICE: at the origin and turned about Z.
    const tag block = new_part("block.prt");
    block_body();
    // Saved before the assembly is built, because the component is added by its file path.
    ASSERT_EQ(KX_PART_save(), 0);
    const tag twice = new_part("twice.prt");
    load_status st{};
    tag first = NULL_TAG, second = NULL_TAG;
    // The six numbers are the placement's X axis (0, 1, 0) and Y axis (-1, 0, 0), a quarter turn
    // about Z.
    const double zero[3] = {0, 0, 0}, at[3] = {300, -20, 40}, turned[6] = {0, 1, 0, -1, 0, 0};
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(twice, path("block.prt").c_str(), "", "a", zero, assem_fixture::kIdentity,
                                            0, &first, &st),
              0);
    free_status(st);
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(twice, path("block.prt").c_str(), "", "b", at, turned, 0, &second, &st),
              0);
    free_status(st);
    // The occurrences are looked up from the root after the assembly has been made the displayed
    // part.
    ASSERT_EQ(KX_PART_set_display_part(twice), 0);
    const std::vector<tag> occs = assem_fixture::children(host::assembly::root_occurrence());
    ASSERT_EQ(occs.size(), 2u);
    // One exceptions record serves the three establishing calls below. It is initialised once
    // before the first and freed once after the last.
    KX_WEIGHT_exceptions_record ex{};
    ASSERT_EQ(KX_WEIGHT_init_exceptions(&ex), 0);
    KX_WEIGHT_props_record whole{}, parts[2] = {}, sum{}, asked{};
    ASSERT_EQ(KX_WEIGHT_estab_part_props(twice, 0.999, 0, KX_WEIGHT_UNITS_KG_MM, &whole, &ex), 0);
    EXPECT_EQ(ex.count, 0);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(KX_WEIGHT_estab_comp_props(occs[i], 0.999, 1, KX_WEIGHT_UNITS_KG_MM, &parts[i], &ex), 0);
    ASSERT_EQ(KX_WEIGHT_sum_props(2, parts, &sum), 0);
    // The assembly's values must agree with the sum of its two occurrences, each already in the
    // assembly's axes. This catches a placement applied twice or left out, which the mass alone
    // would not show.
    EXPECT_NEAR(whole.mass[0], sum.mass[0], 1e-12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(whole.centre[k], sum.centre[k], 1e-9) << k;
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(whole.inertia[k], sum.inertia[k], 1e-6) << k;
    // A component asked alone: its part's values moved to its place.
    const tag turned_occ = std::abs(parts[0].centre[0] - 50) < 1e-6 ? occs[1] : occs[0];
    ASSERT_EQ(KX_WEIGHT_ask_props(turned_occ, KX_WEIGHT_UNITS_KG_MM, &asked), 0);
    // The turn takes (50, 25, 10) to (-25, 50, 10), and the shift (300, -20, 40) then gives (275,
    // 30, 50).
    EXPECT_NEAR(asked.centre[0], 300 - 25, 1e-9);
    EXPECT_NEAR(asked.centre[1], -20 + 50, 1e-9);
    EXPECT_NEAR(asked.centre[2], 40 + 10, 1e-9);
    KX_WEIGHT_props_record alone{};
    ASSERT_EQ(KX_WEIGHT_ask_props(block, KX_WEIGHT_UNITS_KG_MM, &alone), 0);
    // The quarter turn exchanges Ixx and Iyy against the part's own values. The shift does not
    // enter, as the inertia is taken about the centre.
    EXPECT_NEAR(asked.inertia[0], alone.inertia[1], 1e-9);
    EXPECT_NEAR(asked.inertia[1], alone.inertia[0], 1e-9);
    ASSERT_EQ(KX_WEIGHT_free_exceptions(&ex), 0);
    // An assertion on a component stands in for it in the assembly.
    KX_WEIGHT_props_record heavy = mass_only(40.0);
    // mass_only leaves the centre unknown, so it is given here, at the place the real component
    // has. The inertia stays unknown on purpose.
    heavy.centre_state = 2;
    heavy.centre[0] = 275, heavy.centre[1] = 30, heavy.centre[2] = 50;
    ASSERT_EQ(KX_WEIGHT_assert_comp_props(turned_occ, &heavy), 0);
    ASSERT_EQ(KX_WEIGHT_estab_part_props(twice, 0.999, 1, KX_WEIGHT_UNITS_KG_MM, &whole, nullptr), 0);
    // The asserted 40 kg replaces the component's 0.785 kg instead of adding to it; the other
    // block still counts as calculated.
    EXPECT_NEAR(whole.mass[0], 0.785 + 40.0, 1e-9);
    // One component of unknown inertia makes the total's inertia unknown, while the mass is still
    // summed.
    EXPECT_EQ(whole.inertia_state, KX_WEIGHT_STATE_UNKNOWN);
    ASSERT_EQ(KX_WEIGHT_delete_comp_assertion(turned_occ), 0);
    EXPECT_EQ(KX_WEIGHT_delete_comp_assertion(turned_occ), KX_WEIGHT_ERR_NO_ASSERTION);
}

TEST_F(Weight, AssertingAndDeletingAPartsMass) {
    const tag part = new_part("asserted.prt");
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set while the part has no values, so undoing to it must remove whatever the
    // assertions below leave.
    ASSERT_EQ(KX_UNDO_set_mark(1, "weight", &mark), 0);
    KX_WEIGHT_props_record r = mass_only(1.0);
    ASSERT_EQ(KX_WEIGHT_assert_part_props(part, &r), 0);
    // The caller's record made ready: accuracy 1.0, every estimate 0.
    EXPECT_EQ(r.accuracy, 1.0);
    EXPECT_EQ(r.mass[1], 0.0);
    EXPECT_EQ(r.volume[1], 0.0);
    EXPECT_EQ(r.centre[3], 0.0);
    KX_WEIGHT_props_record back{};
    ASSERT_EQ(KX_WEIGHT_ask_props(part, KX_WEIGHT_UNITS_KG_MM, &back), 0);
    EXPECT_EQ(back.cache_state, 2);
    // Exact, because the record was asserted in the units it is asked in and no conversion should
    // touch it.
    EXPECT_EQ(back.mass[0], 1.0);
    EXPECT_EQ(back.mass_state, 2);
    EXPECT_EQ(back.volume_state, 3);
    ASSERT_EQ(KX_WEIGHT_delete_part_assertion(part), 0);
    // A part without values is no error for the asking function: the status is 0 and the record
    // comes back zeroed. Deleting an assertion that is not there, below, does have an error code.
    ASSERT_EQ(KX_WEIGHT_ask_props(part, KX_WEIGHT_UNITS_KG_MM, &back), 0);
    EXPECT_TRUE(all_zero(back));
    EXPECT_EQ(KX_WEIGHT_delete_part_assertion(part), KX_WEIGHT_ERR_NO_ASSERTION);
    // Undo takes the assertion and its deletion back to no values.
    ASSERT_EQ(KX_WEIGHT_assert_part_props(part, &r), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, "weight"), 0);
    EXPECT_EQ(MASSPR_ask_cache_state_of_part(part), MASSPR_CACHE_NONE);
    // A record that is not asserted is refused before the part loads.
    r.cache_state = 1;
    r.density_state = r.volume_state = r.mass_state = r.area_state = r.centre_state = r.inertia_state = 1;
    // Clears the calls journalled so far, since the earlier assertions did load the part and the
    // count below is meant for the next call alone.
    ctl::clear_journal();
    EXPECT_EQ(KX_WEIGHT_assert_part_props(part, &r), KX_WEIGHT_ERR_NO_RECORD);
    EXPECT_EQ(ctl::call_count("PART_ensure_parts_fully_loaded"), 0);
}

TEST_F(Weight, LimitsReadBackInTheUnitsAsked) {
    const tag part = new_part("limits.prt");
    // Both outputs start as the opposite of what is expected, so a call that returned 0 without
    // writing them would be noticed.
    double w = -1;
    logical set = true;
    ASSERT_EQ(KX_WEIGHT_ask_part_min_weight(part, KX_WEIGHT_UNITS_KG_MM, &w, &set), 0);
    EXPECT_EQ(w, 0.0);
    EXPECT_FALSE(set);
    ASSERT_EQ(KX_WEIGHT_set_part_min_weight(part, 0.5, KX_WEIGHT_UNITS_KG_MM), 0);
    ASSERT_EQ(KX_WEIGHT_ask_part_min_weight(part, KX_WEIGHT_UNITS_KG_MM, &w, &set), 0);
    EXPECT_EQ(w, 0.5);
    EXPECT_TRUE(set);
    ASSERT_EQ(KX_WEIGHT_ask_part_min_weight(part, KX_WEIGHT_UNITS_LB_IN, &w, &set), 0);
    EXPECT_NEAR(w, 0.5 / kKgPerLb, 1e-12);
    // 3000 g reads back as 3 kg. The length unit differs too, cm against m, and must have no
    // influence on a weight.
    ASSERT_EQ(KX_WEIGHT_set_part_max_weight(part, 3000, KX_WEIGHT_UNITS_G_CM), 0);
    ASSERT_EQ(KX_WEIGHT_ask_part_max_weight(part, KX_WEIGHT_UNITS_KG_M, &w, &set), 0);
    EXPECT_NEAR(w, 3.0, 1e-12);
    ASSERT_EQ(KX_WEIGHT_unset_part_min_weight(part), 0);
    // An unset limit answers 0 with the flag false whatever the units, so a caller has to look at
    // the flag and not at the weight.
    ASSERT_EQ(KX_WEIGHT_ask_part_min_weight(part, KX_WEIGHT_UNITS_LB_IN, &w, &set), 0);
    EXPECT_EQ(w, 0.0);
    EXPECT_FALSE(set);
    // Weights not above zero, the smallest above it accepted.
    EXPECT_EQ(KX_WEIGHT_set_part_min_weight(part, 0.0, KX_WEIGHT_UNITS_KG_MM), 1105005);
    EXPECT_EQ(KX_WEIGHT_set_part_max_weight(part, -2.0, KX_WEIGHT_UNITS_KG_MM), 1105005);
    // Shows that the test is a plain comparison with zero, with no tolerance that would swallow
    // tiny weights.
    EXPECT_EQ(KX_WEIGHT_set_part_min_weight(part, 1e-300, KX_WEIGHT_UNITS_KG_MM), 0);
}

TEST_F(Weight, PartNamesAndTheSaveOption) {
    const tag part = new_part("names.prt");
    char* name = nullptr;
    ASSERT_EQ(KX_WEIGHT_ask_part_ref_set(part, &name), 0);
    EXPECT_STREQ(name, "Entire Part");
    KX_free(name);
    // A spelling that differs only in case must come back as it was given, not replaced by the
    // default's spelling.
    ASSERT_EQ(KX_WEIGHT_set_part_ref_set(part, "entire part"), 0);
    ASSERT_EQ(KX_WEIGHT_ask_part_ref_set(part, &name), 0);
    EXPECT_STREQ(name, "entire part");
    KX_free(name);
    ASSERT_EQ(KX_WEIGHT_set_part_ref_set(part, "Entire Part"), 0);
    char* kept = nullptr;
    // Asks the host directly, past the interface, so that the name as stored is checked apart from
    // the name as answered.
    MASSPR_ask_ref_set_name_of_part(part, &kept);
    EXPECT_STREQ(kept, "");
    KX_free(kept);
    ASSERT_EQ(KX_WEIGHT_set_part_cset(part, "SHOP_CSYS"), 0);
    ASSERT_EQ(KX_WEIGHT_ask_part_cset(part, &name), 0);
    EXPECT_STREQ(name, "SHOP_CSYS");
    KX_free(name);
    // Starts as true, so that the default of false has to be written by the call.
    logical on = true;
    ASSERT_EQ(KX_WEIGHT_ask_part_save_option(part, &on), 0);
    EXPECT_FALSE(on);
    ASSERT_EQ(KX_WEIGHT_set_part_save_option(part, true), 0);
    ASSERT_EQ(KX_WEIGHT_ask_part_save_option(part, &on), 0);
    EXPECT_TRUE(on);
}

TEST_F(Weight, AReferenceSetWeighsItsMembersAndSheetsAreExceptions) {
    const tag part = new_part("members.prt");
    const tag near_block = block_body(0);
    block_body(200);
    const tag sheet = kxtest::square_sheet(2, 0);
    const double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag set = NULL_TAG;
    // Only the block at x = 0 becomes a member; the block at x = 200 and the sheet stay outside
    // the set.
    ASSERT_EQ(KX_ASSEM_create_ref_set("HALF", origin, axes, &near_block, 1, &set), 0);
    KX_WEIGHT_exceptions_record ex{};
    ASSERT_EQ(KX_WEIGHT_init_exceptions(&ex), 0);
    KX_WEIGHT_props_record r{};
    // The sheet does not make the call fail. It is left out of the sums and reported as an
    // exception beside a status of 0.
    ASSERT_EQ(KX_WEIGHT_estab_part_props(part, 1.0, 0, KX_WEIGHT_UNITS_KG_MM, &r, &ex), 0);
    EXPECT_NEAR(r.mass[0], 2 * 0.785, 1e-12);
    ASSERT_EQ(ex.count, 1);
    EXPECT_EQ(ex.objects[0], sheet);
    EXPECT_EQ(ex.reasons[0], KX_WEIGHT_EXCEPTION_NOT_SOLID);
    ASSERT_EQ(KX_WEIGHT_set_part_ref_set(part, "HALF"), 0);
    ASSERT_EQ(KX_WEIGHT_estab_part_props(part, 1.0, 0, KX_WEIGHT_UNITS_KG_MM, &r, &ex), 0);
    EXPECT_NEAR(r.mass[0], 0.785, 1e-12);
    // The centre tells which block was weighed: 50 for the member, where the other would give 250.
    EXPECT_NEAR(r.centre[0], 50, 1e-9);
    // The record still held one exception from the call before, so a count of 0 also shows that
    // establishing starts the list afresh.
    EXPECT_EQ(ex.count, 0);  // the sheet is no member: not looked at
    // A set the part does not hold: the whole part, and an exception.
    ASSERT_EQ(KX_WEIGHT_set_part_ref_set(part, "GONE"), 0);
    ASSERT_EQ(KX_WEIGHT_estab_part_props(part, 1.0, 0, KX_WEIGHT_UNITS_KG_MM, &r, &ex), 0);
    EXPECT_NEAR(r.mass[0], 2 * 0.785, 1e-12);
    ASSERT_EQ(ex.count, 2);
    // The missing set is reported ahead of the other entry, so a caller can find it at index 0.
    EXPECT_EQ(ex.reasons[0], KX_WEIGHT_EXCEPTION_NO_REF_SET);
    ASSERT_EQ(KX_WEIGHT_free_exceptions(&ex), 0);
    EXPECT_EQ(ex.objects, nullptr);
}

TEST_F(Weight, APartsValuesAreAnsweredInItsCoordinateSystem) {
    const tag part = new_part("axes.prt");
    block_body();
    // SHOP: origin (100, 0, 0), X along the part's Y, Y along -X.
    const double origin[3] = {100, 0, 0}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    const tag shop = host::wcs::make_csys(part, origin, rows, false);
    ASSERT_EQ(KX_OBJ_set_name(shop, "SHOP"), 0);
    KX_WEIGHT_props_record own{}, seen{};
    // Established while no coordinate system is set. The values asked for later are these same
    // ones, seen from other axes, with no new calculation requested in between.
    ASSERT_EQ(KX_WEIGHT_estab_part_props(part, 1.0, 0, KX_WEIGHT_UNITS_KG_MM, &own, nullptr), 0);
    // The object is named SHOP and the setting is given in lower case, so the lookup must ignore
    // case.
    ASSERT_EQ(KX_WEIGHT_set_part_cset(part, "shop"), 0);
    ASSERT_EQ(KX_WEIGHT_ask_props(part, KX_WEIGHT_UNITS_KG_MM, &seen), 0);
    // The centre (50, 25, 10) is (-50, 25, 10) from SHOP's origin: along
    // SHOP's X (the part's Y) 25, along its Y (the part's -X) 50.
    EXPECT_NEAR(seen.centre[0], 25, 1e-9);
    EXPECT_NEAR(seen.centre[1], 50, 1e-9);
    EXPECT_NEAR(seen.centre[2], 10, 1e-9);
    // SHOP's X is the part's Y, so Ixx and Iyy change places. The mass below is compared exactly,
    // as a change of axes has no reason to touch it.
    EXPECT_NEAR(seen.inertia[0], own.inertia[1], 1e-9);
    EXPECT_NEAR(seen.inertia[1], own.inertia[0], 1e-9);
    EXPECT_EQ(seen.mass[0], own.mass[0]);
    // A name of no coordinate system of the part: the part's own axes.
    ASSERT_EQ(KX_WEIGHT_set_part_cset(part, "NONE_SUCH"), 0);
    ASSERT_EQ(KX_WEIGHT_ask_props(part, KX_WEIGHT_UNITS_KG_MM, &seen), 0);
    // Falling back must leave the record untouched to the byte; passing it through an identity
    // move could already alter the last digits.
    EXPECT_EQ(std::memcmp(&seen, &own, sizeof seen), 0);
}

// ---- the checks before the host ----

KX_WEIGHT_props_record weight_calculated() {
    KX_WEIGHT_props_record r{};
    r.units = KX_WEIGHT_UNITS_KG_MM;
    r.cache_state = 1;
    r.accuracy = 0.99;
    r.density_state = r.volume_state = r.mass_state = r.area_state = r.centre_state = r.inertia_state = 1;
    return r;
}
// The caller picks the states of density, volume and mass, the three quantities that depend on
// each other. The remaining three are asserted (2), which is valid by itself.
KX_WEIGHT_props_record weight_asserted(int d, int v, int m) {
    KX_WEIGHT_props_record r{};
    r.units = KX_WEIGHT_UNITS_KG_MM;
    r.cache_state = 2;
    r.accuracy = 1.0;
    r.density_state = d, r.volume_state = v, r.mass_state = m;
    r.area_state = r.centre_state = r.inertia_state = 2;
    return r;
}

TEST_F(Weight, RecordsAreValidatedRuleByRule) {
    struct Row {
        const char* what;
        std::function<void(KX_WEIGHT_props_record&)> change;
        int code;
    };
    // Both helpers give a function that first fills the record with a valid base and then applies
    // the row's change; the comma runs them in that order. The second captures by copy, since its
    // arguments are gone by the time the loop calls the result.
    const auto calc = [](auto f) { return [f](KX_WEIGHT_props_record& r) { r = weight_calculated(), f(r); }; };
    const auto asrt = [](int d, int v, int m, auto f) {
        return [=](KX_WEIGHT_props_record& r) { r = weight_asserted(d, v, m), f(r); };
    };
    const auto none = [](KX_WEIGHT_props_record&) {};
    // The asserted triples accepted here are two given with the third derived (6), or the mass
    // alone. 2 2 2 would state one quantity twice over, and 3 2 2 leaves as unknown what the other
    // two determine. The accuracy rows bracket a tolerance of 1e-10. The row with area 6 and mass
    // 2 breaks two rules, and its code shows that the area is tested first.
    const Row rows[] = {
        {"calculated", calc(none), 0},
        {"accuracy 0.95", calc([](auto& r) { r.accuracy = 0.95; }), 1860005},
        {"accuracy 0.99 + 2e-10", calc([](auto& r) { r.accuracy = 0.99 + 2e-10; }), 1860005},
        {"accuracy 0.99 + 5e-11", calc([](auto& r) { r.accuracy = 0.99 + 5e-11; }), 0},
        {"accuracy 0.999999 - 0.99e-10", calc([](auto& r) { r.accuracy = 0.999999 - 0.99e-10; }), 0},
        {"accuracy 0.9 - 1.01e-10", calc([](auto& r) { r.accuracy = 0.9 - 1.01e-10; }), 1860005},
        {"cache state 3", calc([](auto& r) { r.cache_state = 3; }), 1860006},
        {"cache state 5", calc([](auto& r) { r.cache_state = 5; }), 1860006},
        {"cache state -1", calc([](auto& r) { r.cache_state = -1; }), 1860006},
        {"mass unknown", calc([](auto& r) { r.mass_state = 3; }), 1860007},
        {"area derived before the cache rules", calc([](auto& r) { r.area_state = 6, r.mass_state = 2; }), 1860010},
        {"centre derived", asrt(2, 2, 6, [](auto& r) { r.centre_state = 6; }), 1860011},
        {"inertia derived", [](auto& r) { r = KX_WEIGHT_props_record{}, r.accuracy = 1, r.inertia_state = 6; },
         1860012},
        {"calculated, mass asserted", calc([](auto& r) { r.mass_state = 2; }), 1860007},
        {"calculated, density asserted", calc([](auto& r) { r.density_state = 2; }), 1860008},
        {"calculated, volume unknown", calc([](auto& r) { r.volume_state = 3; }), 1860009},
        {"calculated, area asserted", calc([](auto& r) { r.area_state = 2; }), 1860010},
        {"calculated, centre unknown", calc([](auto& r) { r.centre_state = 3; }), 1860011},
        {"calculated, inertia asserted", calc([](auto& r) { r.inertia_state = 2; }), 1860012},
        {"asserted 2 2 6", asrt(2, 2, 6, none), 0},
        {"asserted 2 6 2", asrt(2, 6, 2, none), 0},
        {"asserted 6 2 2", asrt(6, 2, 2, none), 0},
        {"asserted 3 3 2", asrt(3, 3, 2, none), 0},
        {"asserted 3 2 2", asrt(3, 2, 2, none), 1860013},
        {"asserted 2 2 2", asrt(2, 2, 2, none), 1860013},
        {"asserted, area calculated", asrt(3, 3, 2, [](auto& r) { r.area_state = 1; }), 1860010},
        {"asserted, area unknown", asrt(3, 3, 2, [](auto& r) { r.area_state = 3; }), 0},
        {"asserted, centre calculated", asrt(3, 3, 2, [](auto& r) { r.centre_state = 1; }), 1860011},
        {"asserted, inertia calculated", asrt(3, 3, 2, [](auto& r) { r.inertia_state = 1; }), 1860012},
        {"asserted inertia over an unknown centre", asrt(3, 3, 2, [](auto& r) { r.centre_state = 3; }), 1860012},
        {"unknown inertia and centre", asrt(3, 3, 2, [](auto& r) { r.centre_state = r.inertia_state = 3; }), 0},
        {"none given checks no states", [](auto& r) { r = KX_WEIGHT_props_record{}, r.accuracy = 0.9; }, 0},
    };
    for (const Row& row : rows) {
        KX_WEIGHT_props_record in{}, out{};
        row.change(in);
        // 77 is a marker: if a refused call wrote to the output, it would be gone.
        out.units = 77;
        // Cleared for each row, because the accepted rows do reach the host and would spoil the
        // count for the next refused one.
        ctl::clear_journal();
        EXPECT_EQ(KX_WEIGHT_copy_props(&in, &out), row.code) << row.what;
        if (row.code != 0) {
            EXPECT_EQ(out.units, 77) << row.what;
            EXPECT_EQ(ctl::call_count("MASSPR_copy_properties"), 0) << row.what;
        }
    }
    KX_WEIGHT_props_record out{};
    EXPECT_EQ(KX_WEIGHT_copy_props(nullptr, &out), 1860002);
}

TEST_F(Weight, SumsAreCheckedBeforeTheHost) {
    KX_WEIGHT_props_record two[2] = {weight_calculated(), weight_calculated()}, out{};
    // The second record is the faulty one in these cases, so checking only the first would let
    // them through.
    two[1].units = KX_WEIGHT_UNITS_LB_IN;
    ctl::clear_journal();
    EXPECT_EQ(KX_WEIGHT_sum_props(2, two, &out), 1860001);
    EXPECT_EQ(KX_WEIGHT_sum_props(0, two, &out), 1105004);
    // Restored before the accuracy is spoiled; otherwise the differing units could be what is
    // refused.
    two[1] = weight_calculated();
    two[1].accuracy = 0.95;
    EXPECT_EQ(KX_WEIGHT_sum_props(2, two, &out), 1860005);
    // Covers the three refused sums together, as the journal was cleared before the first. The
    // valid sum that follows brings the count to exactly 1.
    EXPECT_EQ(ctl::call_count("MASSPR_sum_properties"), 0);
    two[1] = weight_calculated();
    EXPECT_EQ(KX_WEIGHT_sum_props(2, two, &out), 0);
    EXPECT_EQ(ctl::call_count("MASSPR_sum_properties"), 1);
}

TEST_F(Weight, EstablishingRefusesAccuraciesObjectsAndPartsThatDoNotLoad) {
    const tag part = new_part("refused.prt");
    const tag body = block_body();
    KX_WEIGHT_props_record out{};
    out.units = 77;
    // An accuracy passed as an argument is refused with 1105005, whereas a bad accuracy inside a
    // record gives 1860005. The last value shows that the tolerance also applies above 1.0.
    for (double a : {0.95, 0.99 + 2e-10, 1.0 + 2e-10}) {
        EXPECT_EQ(KX_WEIGHT_estab_solid_props(body, a, 5, &out), 1105005) << a;
        EXPECT_EQ(KX_WEIGHT_estab_part_props(part, a, 0, 5, &out, nullptr), 1105005) << a;
    }
    EXPECT_EQ(out.units, 77);
    EXPECT_EQ(KX_WEIGHT_estab_solid_props(body, 0.99 + 5e-11, 5, &out), 0);
    EXPECT_NEAR(out.accuracy, 0.99, 1e-10);
    // The successful call above overwrote the marker, so it is set again to watch over the
    // refusals that follow, down to the check after the loading failures.
    out.units = 77;
    // Objects: no tag, a part as a body, a body as a part or occurrence, a
    // sheet, a body asleep (an occurrence of the block: no kernel body of
    // its own).
    const tag sheet = kxtest::square_sheet(2, 0);
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, at[3] = {0, 0, 300};
    const tag tool = host::occurrences::make_occurrence_of(part, body, rows, at);
    // Confirms the premise: without this, the occurrence could be refused below for some reason
    // other than being asleep.
    ASSERT_EQ(RM_ask_sleep_state(tool), 1);
    for (tag bad : {NULL_TAG, part, sheet, tool})
        EXPECT_EQ(KX_WEIGHT_estab_solid_props(bad, 1.0, 5, &out), 1105004) << bad;
    EXPECT_EQ(KX_WEIGHT_estab_part_props(body, 1.0, 0, 5, &out, nullptr), 1105004);
    EXPECT_EQ(KX_WEIGHT_estab_comp_props(body, 1.0, 0, 5, &out, nullptr), 1105004);
    EXPECT_EQ(KX_WEIGHT_ask_props(sheet, 5, &out), 1105004);
    EXPECT_EQ(KX_WEIGHT_assert_comp_props(NULL_TAG, &out), 1105004);
    // A part that does not load fully: 1860014 from every function that loads.
    ctl::make_part_fail_full_load(part);
    KX_WEIGHT_props_record asserted = mass_only(2.0);
    EXPECT_EQ(KX_WEIGHT_estab_part_props(part, 1.0, 0, 5, &out, nullptr), 1860014);
    EXPECT_EQ(KX_WEIGHT_assert_part_props(part, &asserted), 1860014);
    // Together with the placing failure in the next test this fixes the order of an assertion:
    // load, make the record ready, place. A failure while loading leaves the caller's record as it
    // was.
    EXPECT_EQ(asserted.accuracy, 0.99);  // not made ready: the part did not load
    EXPECT_EQ(KX_WEIGHT_delete_part_assertion(part), 1860014);
    EXPECT_EQ(KX_WEIGHT_set_part_min_weight(part, 1.0, 5), 1860014);
    EXPECT_EQ(KX_WEIGHT_set_part_save_option(part, true), 1860014);
    EXPECT_EQ(out.units, 77);
    // The asking functions do not load.
    logical on = true;
    EXPECT_EQ(KX_WEIGHT_ask_part_save_option(part, &on), 0);
    // Measuring a single body succeeds in the same part, so this function does not depend on the
    // full load either.
    EXPECT_EQ(KX_WEIGHT_estab_solid_props(block_body(300), 1.0, 5, &out), 0);
}

TEST_F(Weight, HostErrorsBecomeTheStatusAndAreAcknowledged) {
    const tag part = new_part("faults.prt");
    const tag body = block_body();
    // Scripts the error inside the host call, after the interface's own checks have passed, so the
    // status can only come from catching it.
    ctl::raise_on("MASSPR_establish_values", MASSPR_ERR_NOT_SOLID);
    KX_WEIGHT_props_record out{};
    EXPECT_EQ(KX_WEIGHT_estab_solid_props(body, 1.0, 5, &out), MASSPR_ERR_NOT_SOLID);
    EXPECT_EQ(ctl::acknowledged_codes().back(), MASSPR_ERR_NOT_SOLID);
    // A frame left armed would catch errors raised by later, unrelated calls.
    EXPECT_EQ(ctl::frame_depth(), 0);
    // Removes the scripted error, so that the cases below meet only the failures they set up
    // themselves.
    ctl::clear_scripts();
    // Placing fails after the part loaded: the record stays made ready.
    ctl::raise_on("MASSPR_place_assertions", HOST_ERR_INTERNAL);
    KX_WEIGHT_props_record r = mass_only(3.0);
    EXPECT_EQ(KX_WEIGHT_assert_part_props(part, &r), HOST_ERR_INTERNAL);
    EXPECT_EQ(r.accuracy, 1.0);
    EXPECT_EQ(r.mass[1], 0.0);
    ctl::clear_scripts();
    // The failed placement must leave no trace: the part still has no values, although the
    // caller's record has been changed.
    EXPECT_EQ(MASSPR_ask_cache_state_of_part(part), MASSPR_CACHE_NONE);
    // Unknown units and options are the host's to refuse.
    EXPECT_EQ(KX_WEIGHT_estab_part_props(part, 1.0, 0, 42, &out, nullptr), MASSPR_ERR_BAD_UNITS);
    EXPECT_EQ(KX_WEIGHT_estab_part_props(part, 1.0, 3, 5, &out, nullptr), MASSPR_ERR_BAD_OPTION);
}

}  // namespace
