// Mass properties under fault simulation: a story over an assembly part
// with a block of its own and a part occurrence of a component holding
// another block, that establishes, asks, converts, moves and sums values,
// asserts and deletes assertions on the part and the occurrence, and sets
// and asks every weight setting. A host error at any host call must leave a
// clean status (acknowledged), no armed frame, no leaked block and, where a
// call failed, the model as before.
#include <gtest/gtest.h>

#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_weight.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// The story functions take no arguments, so the setup hands its tags over through these three
// globals. weight_story_part assigns the part, its body and the occurrence, and weight_story only
// reads them.
tag g_weight_part = NULL_TAG;
tag g_weight_body = NULL_TAG;
tag g_weight_occ = NULL_TAG;

// Builds a 60 x 30 x 8 block in the current work part, its corner at x0 on the X axis, so the
// caller must set the work part first.
tag weight_story_block(double x0) {
    double corner[3] = {x0, 0, 0};
    const char* edges[3] = {"60", "30", "8"};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    return body;
}

// Order matters here. The child must be the work part while its block is made, and the assembly
// must become the work part before its own block at x = 100. Only then is the child placed, turned
// a quarter about Z and shifted, so the occurrence's values differ from the child's own.
void weight_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int child = host::parts::create("weight_story_child.prt");
    CONTEXT_set_work_part(child);
    weight_story_block(0);
    g_weight_part = host::parts::create("weight_story.prt");
    CONTEXT_set_work_part(g_weight_part);
    g_weight_body = weight_story_block(100);
    const double rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, origin[3] = {10, 20, 30};
    g_weight_occ = host::occurrences::create_part_occurrence(g_weight_part, child, rows, origin);
}

// Density and volume unknown (3) with the mass given (2) is one of the accepted combinations for
// an asserted record, so an assertion of this record fails only when a fault is injected. The
// members not set here stay zero from the value initialisation.
KX_WEIGHT_props_record weight_story_asserted(double kg) {
    KX_WEIGHT_props_record r{};
    r.units = KX_WEIGHT_UNITS_KG_MM;
    r.cache_state = 2;
    r.accuracy = 0.9;
    r.mass[0] = kg;
    r.density_state = 3, r.volume_state = 3, r.mass_state = 2;
    r.area_state = 3, r.centre_state = 3, r.inertia_state = 3;
    return r;
}

// Returns 0 when the values checked at the end are right and 1 otherwise, so a run whose calls
// succeed with wrong results is told apart from a good one.
int weight_story() {
    KX_WEIGHT_props_record solid{}, part{}, comp{}, asked{}, copy{}, moved{}, sum{};
    KX_WEIGHT_exceptions_record ex{};
    FAULTSIM_STEP(KX_WEIGHT_init_exceptions(&ex));
    FAULTSIM_STEP(KX_WEIGHT_estab_solid_props(g_weight_body, 0.99, KX_WEIGHT_UNITS_G_CM, &solid));
    FAULTSIM_STEP(KX_WEIGHT_estab_part_props(g_weight_part, 1.0, 0, KX_WEIGHT_UNITS_KG_MM, &part, &ex));
    FAULTSIM_STEP(KX_WEIGHT_estab_comp_props(g_weight_occ, 0.999, 1, KX_WEIGHT_UNITS_LB_IN, &comp, &ex));
    FAULTSIM_STEP(KX_WEIGHT_free_exceptions(&ex));
    FAULTSIM_STEP(KX_WEIGHT_ask_props(g_weight_part, KX_WEIGHT_UNITS_LB_FT, &asked));
    FAULTSIM_STEP(KX_WEIGHT_ask_props(g_weight_occ, KX_WEIGHT_UNITS_KG_MM, &asked));
    FAULTSIM_STEP(KX_WEIGHT_ask_props(g_weight_body, KX_WEIGHT_UNITS_KG_MM, &asked));
    FAULTSIM_STEP(KX_WEIGHT_copy_props(&part, &copy));
    // Overwrites the copy of the part's record with the component's values in kilograms and
    // millimetres. The sum below needs that, because records of different units are refused.
    FAULTSIM_STEP(KX_WEIGHT_convert_prop_units(&comp, KX_WEIGHT_UNITS_KG_MM, &copy));
    // A rigid move that cycles the axes: x' = z + 5, y' = x, z' = y - 5. The determinant is +1 and
    // the last row is 0 0 0 1, so the matrix test accepts it.
    const double turn[4][4] = {{0, 0, 1, 5}, {1, 0, 0, 0}, {0, 1, 0, -5}, {0, 0, 0, 1}};
    FAULTSIM_STEP(KX_WEIGHT_transform_props(turn, &part, &moved));
    const KX_WEIGHT_props_record two[2] = {part, copy};
    FAULTSIM_STEP(KX_WEIGHT_sum_props(2, two, &sum));
    KX_WEIGHT_props_record a = weight_story_asserted(4.5);
    FAULTSIM_STEP(KX_WEIGHT_assert_part_props(g_weight_part, &a));
    // Filled afresh, because asserting rewrites the caller's record.
    a = weight_story_asserted(1.25);
    FAULTSIM_STEP(KX_WEIGHT_assert_comp_props(g_weight_occ, &a));
    FAULTSIM_STEP(KX_WEIGHT_delete_comp_assertion(g_weight_occ));
    FAULTSIM_STEP(KX_WEIGHT_delete_part_assertion(g_weight_part));
    char* name = nullptr;
    FAULTSIM_STEP(KX_WEIGHT_set_part_ref_set(g_weight_part, "Entire Part"));
    FAULTSIM_STEP(KX_WEIGHT_ask_part_ref_set(g_weight_part, &name));
    KX_free(name);
    // The string is already freed, so the pointer is cleared before the second ask and cannot be
    // freed twice.
    name = nullptr;
    FAULTSIM_STEP(KX_WEIGHT_set_part_cset(g_weight_part, "WEIGH_CSYS"));
    FAULTSIM_STEP(KX_WEIGHT_ask_part_cset(g_weight_part, &name));
    KX_free(name);
    logical on = false, set = false;
    FAULTSIM_STEP(KX_WEIGHT_set_part_save_option(g_weight_part, true));
    FAULTSIM_STEP(KX_WEIGHT_ask_part_save_option(g_weight_part, &on));
    double w = 0;
    FAULTSIM_STEP(KX_WEIGHT_set_part_min_weight(g_weight_part, 0.5, KX_WEIGHT_UNITS_KG_MM));
    FAULTSIM_STEP(KX_WEIGHT_ask_part_min_weight(g_weight_part, KX_WEIGHT_UNITS_LB_IN, &w, &set));
    FAULTSIM_STEP(KX_WEIGHT_unset_part_min_weight(g_weight_part));
    // 900 grams, which the ask below answers in kilograms as 0.9.
    FAULTSIM_STEP(KX_WEIGHT_set_part_max_weight(g_weight_part, 900, KX_WEIGHT_UNITS_G_MM));
    FAULTSIM_STEP(KX_WEIGHT_ask_part_max_weight(g_weight_part, KX_WEIGHT_UNITS_KG_M, &w, &set));
    FAULTSIM_STEP(KX_WEIGHT_unset_part_max_weight(g_weight_part));
    return on && part.cache_state == 1 && sum.units == KX_WEIGHT_UNITS_KG_MM ? 0 : 1;
}

TEST(WeightFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"weight", weight_story, weight_story_part});
    EXPECT_EQ(r.problem, "");
    // Without this check a simulation that made no runs would pass, since it would have no faults
    // to report.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
