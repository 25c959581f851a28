// Reference sets, component sets, intent and suppression under fault
// simulation: making sets and members, the queries, component-set walks,
// intents and bulk suppression, with a host error at each host call they
// make: every run ends clean (the model as before a call that failed).
#include <gtest/gtest.h>

#include <string>

#include "host/apps/assembly/assembly.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kx_modl_exp.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// For calls that answer a code, with 0 for success. Queries that answer something else, or whose
// values are checked too, go through step with a function that turns the outcome into such a code.
#define STEP FAULTSIM_STEP

// Written by model and read by story; both take no arguments, so the tags pass between them
// through these globals.
unsigned int g_top = 0, g_block = 0, g_block_inst = 0, g_pin_inst = 0;

using assem_story::part_with_block;

// top.prt (displayed, the work part) holds block.prt twice: "BLOCK" and
// "PIN" (saved, loaded).
void model() {
    // Starts from a fresh process, so nothing from an earlier run is carried into the model.
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    g_block = part_with_block("block.prt", "100", "50", "20");
    base_save_part(&g_block, &zero, &zero, &result);
    g_top = part_with_block("top.prt", "30", "20", "10");
    PART_set_displayed_part(g_top);
    CONTEXT_set_work_part(g_top);
    // One placement for both instances: x becomes 30 - y, y becomes x - 7 and z becomes z + 12, so
    // (1, 2, 3) lands at (28, -6, 15).
    const double at[16] = {0, -1, 0, 30, 1, 0, 0, -7, 0, 0, 1, 12, 0, 0, 0, 1};
    ASSY_add_part_to_assembly(g_top, g_block, "", "BLOCK", 0, at, 1, &g_block_inst);
    ASSY_add_part_to_assembly(g_top, g_block, "", "PIN", 0, at, 1, &g_pin_inst);
    // Done last, so that the journal holds none of the calls that built the model.
    host::control::clear_journal();
}

// Turns a condition into a step's code, so that a wrong answer fails the step even when no call
// reported an error.
int expect(bool ok) { return ok ? 0 : 1; }

// Callback for the component-set walks. data must point to an int, as visited does in story.
int count_member(tag, void* data) {
    ++*static_cast<int*>(data);
    return 0;
}

int story() {
    STEP(KX_initialize());
    const tag insts[2] = {g_block_inst, g_pin_inst};
    const double origin[3] = {10, 0, 0}, rows[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag set = NULL_TAG;
    STEP(KX_ASSEM_create_ref_set("left", origin, rows, insts, 1, &set));
    // The set was created with the first instance only. Both are added here, so BLOCK's instance
    // is named a second time, and the queries below must still count 2 members and not 3.
    STEP(KX_ASSEM_add_ref_set_members(set, 2, insts));
    const double moved[3] = {-3, 4, 0.5}, turned[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
    STEP(KX_ASSEM_edit_ref_set_data(set, moved, turned));
    double o[3], r[9];
    STEP(KX_ASSEM_ask_orientation(set, o, r));
    char name[31];
    int n = 0;
    tag* list = nullptr;
    // Each list is freed after its step: the step is the query alone.
    int st = step("KX_ASSEM_ask_ref_set_data", [&] {
        const int code = KX_ASSEM_ask_ref_set_data(set, name, o, r, &n, &list);
        return code != 0 ? code : expect(n == 2);
    });
    KX_free(list);
    // Looked at only after the free, so a run that ends here does not leave the array behind.
    if (st != 0) return st;
    st = step("KX_ASSEM_ask_ref_set_members", [&] {
        const int code = KX_ASSEM_ask_ref_set_members(set, &n, &list);
        return code != 0 ? code : expect(n == 2);
    });
    KX_free(list);
    if (st != 0) return st;
    // Leaves BLOCK's instance as the only member, so the queries that follow ask about that one
    // and expect a single set.
    STEP(KX_ASSEM_remove_ref_set_members(set, 1, &g_pin_inst));
    st = step("KX_ASSEM_ask_ref_sets", [&] {
        const int code = KX_ASSEM_ask_ref_sets(g_block_inst, &n, &list);
        return code != 0 ? code : expect(n == 1);
    });
    KX_free(list);
    if (st != 0) return st;
    if (int st = step("KX_ASSEM_count_ref_sets_in", [&] { return expect(KX_ASSEM_count_ref_sets_in(g_block_inst) == 1); }))
        return st;
    // With one set counted above, index 1 must give it: the sets are numbered from 1.
    if (int st = step("KX_ASSEM_get_ref_set_inst", [&] { return expect(KX_ASSEM_get_ref_set_inst(g_block_inst, 1) == set); }))
        return st;
    logical in = 0;
    STEP(KX_ASSEM_is_ref_set_member(g_block_inst, &in));
    const char* defaults[2] = {"LEFT", "MODEL"};
    STEP(KX_ASSEM_set_default_ref_sets(2, defaults));
    char** names = nullptr;
    st = step("KX_ASSEM_ask_default_ref_sets", [&] { return KX_ASSEM_ask_default_ref_sets(&n, &names); });
    KX_free_string_array(n, names);
    if (st != 0) return st;
    tag cset = NULL_TAG, inner = NULL_TAG, all = NULL_TAG;
    STEP(KX_ASSEM_create_cset(g_top, "OUTER", &cset));
    STEP(KX_ASSEM_create_cset(g_top, "INNER", &inner));
    // INNER holds PIN's instance and goes into OUTER next to BLOCK's instance, so the walks and
    // the membership question below have to deal with a nested set.
    STEP(KX_ASSEM_add_to_cset(inner, g_pin_inst, 0));
    STEP(KX_ASSEM_add_to_cset(cset, inner, 0));
    STEP(KX_ASSEM_add_to_cset(cset, g_block_inst, 0));
    int visited = 0;
    STEP(KX_ASSEM_apply_to_cset(cset, count_member, &visited));
    STEP(KX_ASSEM_apply_to_cset_members(cset, count_member, &visited));
    STEP(KX_ASSEM_is_member_of_cset(cset, g_pin_inst, &in));
    STEP(KX_ASSEM_remove_from_cset(cset, inner));
    STEP(KX_ASSEM_ask_all_comp_cset(g_top, &all));
    STEP(KX_ASSEM_set_ref_set_by_cset(all, "None"));
    KX_ASSEM_instance_intent_t intent{2, const_cast<char*>("block.prt")};
    STEP(KX_ASSEM_set_instance_intent(g_pin_inst, &intent));
    // Filled by the query and released through free_instance_intent. The intent above points to a
    // string literal and must not be released that way.
    KX_ASSEM_instance_intent_t asked{};
    STEP(KX_ASSEM_ask_instance_intent(g_pin_inst, &asked));
    STEP(KX_ASSEM_free_instance_intent(&asked));
    KX_ASSEM_instance_status_t status{};
    st = step("KX_ASSEM_eval_instance_intent", [&] {
        const int code = KX_ASSEM_eval_instance_intent(g_pin_inst, &intent, &status);
        return code != 0 ? code : expect(status.loads == 1);
    });
    KX_free(status.file);
    if (st != 0) return st;
    int codes[3] = {0, 0, 0};
    // The NULL_TAG in the middle makes the whole call answer KX_ERR_BAD_PARAM_1, yet the codes of
    // both neighbours must be 0: one bad entry does not stop the others. The error is the expected
    // result here, so the step turns it into 0.
    const tag three[3] = {g_block_inst, NULL_TAG, g_pin_inst};
    if (int st = step("KX_ASSEM_suppress_instances",
                      [&] { return expect(KX_ASSEM_suppress_instances(3, three, codes) == KX_ERR_BAD_PARAM_1 && codes[0] == 0 && codes[2] == 0); }))
        return st;
    STEP(KX_ASSEM_ask_suppress_state(g_pin_inst, &in));
    STEP(KX_ASSEM_unsuppress_instances(2, insts, codes));
    STEP(KX_ASSEM_set_suppression_exp(g_pin_inst, 1, NULL_TAG));
    tag exp = NULL_TAG;
    STEP(KX_ASSEM_ask_suppression_exp(g_pin_inst, &exp));
    return step("KX_ASSEM_unset_suppression_exp", [&] { return KX_ASSEM_unset_suppression_exp(g_pin_inst); });
}

TEST(RefSetFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"refsets", story, model});
    EXPECT_EQ(r.problem, "");
    // Without this check a simulation that made no run at all would pass, as it would have no
    // faults to report.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
