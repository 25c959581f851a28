// Walking an assembly under fault simulation: every query, the framed ones
// and the loading of a child that is not loaded, with a host error at each
// host call they make: every run ends clean.
#include <gtest/gtest.h>

#include <string>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/old_components.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

// Set by model() and read by walks(): the two are handed to the simulator as plain functions
// without parameters, so the tags of the built assembly travel through these globals.
unsigned int g_top = 0, g_block = 0, g_pin_inst = 0, g_block_inst = 0, g_old = 0;

using assem_story::part_with_block;

// top.prt (displayed, the work part) holds block.prt at (30, -7, 12) and
// pin.prt, which is closed again, and an old-style component of two
// points.
void model() {
    // The fresh process comes before KX_initialize() and before any part is made, so the tags
    // stored below belong to the session that walks() queries.
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    g_block = part_with_block("block.prt", "100", "50", "20");
    base_save_part(&g_block, &zero, &zero, &result);
    unsigned int pin = part_with_block("pin.prt", "10", "10", "40");
    // Saved before it is placed and closed, so there is a pin.prt for the last step of walks() to
    // load again.
    base_save_part(&pin, &zero, &zero, &result);
    g_top = part_with_block("top.prt", "30", "20", "10");
    PART_set_displayed_part(g_top);
    CONTEXT_set_work_part(g_top);
    // Row by row, with the offset in the fourth column: a quarter turn about Z, then a shift. The
    // point (100, 0, 0) of the child lands at (30, 93, 12) in top.prt. Both children get this same
    // placement.
    const double at[16] = {0, -1, 0, 30, 1, 0, 0, -7, 0, 0, 1, 12, 0, 0, 0, 1};
    ASSY_add_part_to_assembly(g_top, g_block, "", "BLOCK", 0, at, 1, &g_block_inst);
    ASSY_add_part_to_assembly(g_top, pin, "", "PIN", 0, at, 1, &g_pin_inst);
    base_save_part(&g_top, &zero, &zero, &result);
    // Closed only after the instance exists: g_pin_inst stays in top.prt while its child part is
    // not loaded, the state that the pin steps of walks() count on.
    base_Part_Close(pin, 0, 1);
    host::assembly::OldComponent data;
    data.members = {host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_POINT, 0, g_top}),
                    host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_POINT, 0, g_top})};
    g_old = host::assembly::make_old_component(g_top, "GROUP", data);
    // Comes last, so that the journal entries of the building above are gone before the walk
    // starts.
    host::control::clear_journal();
}

// A query's answer as a step's status: 0 when it is what the clean run gives.
int expect(bool ok) { return ok ? 0 : 1; }

// Returns the first non-zero status and skips the rest, since later steps use what earlier ones
// found: root and occ lead to body, and body to proto.
int walks() {
    STEP(KX_initialize());
    tag root = NULL_TAG, occ = NULL_TAG, body = NULL_TAG, *list = nullptr;
    if (int st = step("KX_ASSEM_ask_root_part_occ", [&] { return expect((root = KX_ASSEM_ask_root_part_occ(g_top)) != NULL_TAG); }))
        return st;
    if (int st = step("KX_ASSEM_ask_part_occ_of_inst",
                      [&] { return expect((occ = KX_ASSEM_ask_part_occ_of_inst(NULL_TAG, g_block_inst)) != NULL_TAG); }))
        return st;
    if (int st = step("KX_ASSEM_is_occurrence", [&] { return expect(KX_ASSEM_is_occurrence(occ)); })) return st;
    if (int st = step("KX_ASSEM_is_part_occurrence", [&] { return expect(KX_ASSEM_is_part_occurrence(occ)); })) return st;
    if (int st = step("KX_ASSEM_ask_prototype_of_occ", [&] { return expect(KX_ASSEM_ask_prototype_of_occ(occ) == g_block); }))
        return st;
    // NULL_TAG starts the cycle at the first entity. The block holds one, as the next step
    // confirms, so body is that entity's occurrence.
    if (int st = step("KX_ASSEM_cycle_ents_in_part_occ",
                      [&] { return expect((body = KX_ASSEM_cycle_ents_in_part_occ(occ, NULL_TAG)) != NULL_TAG); }))
        return st;
    if (int st = step("KX_ASSEM_count_ents_in_part_occ", [&] { return expect(KX_ASSEM_count_ents_in_part_occ(occ) == 1); }))
        return st;
    if (int st = step("KX_ASSEM_ask_part_occurrence", [&] { return expect(KX_ASSEM_ask_part_occurrence(body) == occ); }))
        return st;
    const tag proto = KX_ASSEM_ask_prototype_of_occ(body);
    if (int st = step("KX_ASSEM_find_occurrence", [&] { return expect(KX_ASSEM_find_occurrence(occ, proto) == body); }))
        return st;
    // The count is kept in n and the array freed before the comparison, so a wrong count does not
    // leak the array.
    if (int st = step("KX_ASSEM_ask_occs_of_entity", [&] {
            const int n = KX_ASSEM_ask_occs_of_entity(proto, &list);
            KX_free(list);
            return expect(n == 1);
        }))
        return st;
    if (int st = step("KX_ASSEM_ask_occs_of_part", [&] {
            const int n = KX_ASSEM_ask_occs_of_part(NULL_TAG, g_block, &list);
            KX_free(list);
            return expect(n == 1);
        }))
        return st;
    // One child, though top.prt holds two instances: pin.prt is closed, and only the block has a
    // part occurrence under the root.
    if (int st = step("KX_ASSEM_ask_part_occ_children", [&] {
            const int n = KX_ASSEM_ask_part_occ_children(root, &list);
            KX_free(list);
            return expect(n == 1);
        }))
        return st;
    if (int st = step("KX_ASSEM_where_is_part_used", [&] {
            const int n = KX_ASSEM_where_is_part_used(occ, &list);
            KX_free(list);
            return expect(n == 1);
        }))
        return st;
    if (int st = step("KX_ASSEM_ask_part_occs_of_inst", [&] {
            const int n = KX_ASSEM_ask_part_occs_of_inst(g_block_inst, &list);
            KX_free(list);
            return expect(n == 1);
        }))
        return st;
    if (int st = step("KX_ASSEM_ask_inst_of_part_occ", [&] { return expect(KX_ASSEM_ask_inst_of_part_occ(occ) == g_block_inst); }))
        return st;
    if (int st = step("KX_ASSEM_cycle_inst_of_part", [&] { return expect(KX_ASSEM_cycle_inst_of_part(g_top, NULL_TAG) != NULL_TAG); }))
        return st;
    // The instance was added as "BLOCK", so this also checks that the lookup ignores case.
    if (int st = step("KX_ASSEM_ask_instance_of_name", [&] { return expect(KX_ASSEM_ask_instance_of_name(g_top, "block") == g_block_inst); }))
        return st;
    if (int st = step("KX_ASSEM_ask_parent_of_instance", [&] { return expect(KX_ASSEM_ask_parent_of_instance(g_pin_inst) == g_top); }))
        return st;
    // Here NULL_TAG is the right answer, because pin.prt is closed; the parent and the part name
    // are still expected from the instance alone.
    if (int st = step("KX_ASSEM_ask_child_of_instance", [&] { return expect(KX_ASSEM_ask_child_of_instance(g_pin_inst) == NULL_TAG); }))
        return st;
    char name[300];
    if (int st = step("KX_ASSEM_ask_part_name_of_child", [&] {
            KX_ASSEM_ask_part_name_of_child(g_pin_inst, name);
            return expect(std::string(name) == "pin.prt");
        }))
        return st;
    double t[16];
    // From here the calls return a status of their own, so STEP takes it directly and the values
    // written to the outputs are not compared.
    STEP(KX_ASSEM_ask_transform_of_occ(body, t));
    tag parent = NULL_TAG, member = NULL_TAG, in_work = NULL_TAG;
    int count = 0;
    logical in = 0;
    STEP(KX_ASSEM_ask_parent_component(body, &parent));
    STEP(KX_ASSEM_count_objs_in_comp(g_old, &count));
    STEP(KX_ASSEM_cycle_objs_in_comp(g_old, &member));
    STEP(KX_ASSEM_get_occ_in_work_occ(body, &in_work));
    STEP(KX_ASSEM_occ_is_in_work_part(body, &in));
    // Zeroed so that the frees at the end see a count of 0 and null pointers if the call stops
    // before filling it in.
    load_status status{};
    // Loading comes last because it changes the session: once pin.prt is in, the single child and
    // the NULL_TAG child expected above would no longer hold. The verdict is status.failed, and it
    // is kept in st instead of returned at once so that the arrays are freed on failure too.
    const int st = step("KX_ASSEM_ensure_child_loaded", [&] {
        KX_ASSEM_ensure_child_loaded(g_pin_inst, &status);
        return status.failed;
    });
    KX_free_string_array(status.n_parts, status.file_names);
    KX_free(status.statuses);
    return st;
}

TEST(NavFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"walks", walks, model});
    EXPECT_EQ(r.problem, "");
    // Without this, a simulation that never ran the walk would pass with no faults to report.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
