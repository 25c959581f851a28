// Component arrays, zones and filters under fault simulation: a program
// makes a grid of a component, edits and updates it, suppresses it,
// places zones, tests the component against them, filters the components
// and asks the assembly's box, with a host error at each host call they
// make: every run ends clean.
#include <gtest/gtest.h>

#include "host/apps/assembly/assembly.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kx_assem_arrays.h"
#include "kx_fltr.h"
#include "kx_modl.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_pin_inst = 0;

using assem_story::part_with_block;

// top.prt (displayed, the work part) holds block.prt at (30, -7, 12) and
// pin.prt at the origin.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    unsigned int block = part_with_block("block.prt", "100", "50", "20");
    base_save_part(&block, &zero, &zero, &result);
    unsigned int pin = part_with_block("pin.prt", "10", "10", "40");
    base_save_part(&pin, &zero, &zero, &result);
    g_top = part_with_block("top.prt", "30", "20", "10");
    PART_set_displayed_part(g_top);
    CONTEXT_set_work_part(g_top);
    const double at[16] = {0, -1, 0, 30, 1, 0, 0, -7, 0, 0, 1, 12, 0, 0, 0, 1};
    const double origin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unsigned int block_inst = 0;
    ASSY_add_part_to_assembly(g_top, block, "", "BLOCK", 0, at, 1, &block_inst);
    ASSY_add_part_to_assembly(g_top, pin, "", "PIN", 0, origin, 1, &g_pin_inst);
    base_save_part(&g_top, &zero, &zero, &result);
    host::control::clear_journal();
}

int story() {
    STEP(KX_initialize());
    KX_ASSEM_mc_array_data d{2, NULL_TAG, g_pin_inst, 15, 20, 10, 2};
    tag array = NULL_TAG;
    STEP(KX_ASSEM_create_mc_array(&d, &array));
    tag* instances = nullptr;
    STEP(KX_ASSEM_ask_mc_array_data(array, &d, &instances));
    KX_free(instances);
    int type = 0;
    STEP(KX_ASSEM_ask_type_of_array(array, &type));
    d.group_1 = 17.5;
    STEP(KX_ASSEM_edit_mc_array(array, &d));
    STEP(KX_MODL_update());
    STEP(KX_ASSEM_check_array_status(array));
    STEP(KX_ASSEM_suppress_array(array));
    STEP(KX_ASSEM_unsuppress_array(array));
    int n = 0;
    tag* arrays = nullptr;
    STEP(KX_ASSEM_ask_arrays_in_part(g_top, &n, &arrays));
    KX_free(arrays);
    STEP(KX_ASSEM_ask_arrays_of_inst(g_pin_inst, &n, &arrays));
    KX_free(arrays);
    const double c1[3] = {-20, -20, -5}, c2[3] = {60, 60, 50}, p[3] = {0, 0, -3}, up[3] = {0, 0, 1};
    tag box = NULL_TAG, plane = NULL_TAG;
    STEP(KX_FLTR_create_box_zone(g_top, "ROOM", c1, c2, nullptr, &box));
    STEP(KX_FLTR_create_plane_zone(g_top, "FLOOR", p, up, &plane));
    STEP(KX_FLTR_edit_box_zone(box, "ROOM2", c1, c2, nullptr));
    char name[KX_FLTR_MAX_ZONE_NAME_CHARS + 1];
    double r1[3], r2[3];
    STEP(KX_FLTR_ask_box_zone(box, name, r1, r2, nullptr));
    const tag pin = KX_ASSEM_ask_part_occ_of_inst(NULL_TAG, g_pin_inst);
    logical yes = false;
    STEP(KX_FLTR_is_obj_intsct_zone(2, box, pin, &yes));
    STEP(KX_FLTR_is_obj_inside_box_zone(2, box, pin, &yes));
    STEP(KX_FLTR_is_obj_above_plane_zone(plane, pin, &yes));
    const int counts[3] = {2, 1, 1};
    tag* zones = nullptr;
    STEP(KX_FLTR_auto_create_box_zones(g_top, "AUTO", counts, false, c1, c2, &zones, &n));
    KX_free(zones);
    tag filter = NULL_TAG;
    STEP(KX_FLTR_create_filter(g_top, "volume > 1000 && name(\"PIN*\")", "pins", &filter));
    STEP(KX_FLTR_evaluate_filter(pin, filter, &yes));
    double corner[3], lengths[3], orientation[9];
    STEP(KX_FLTR_ask_box_of_assy(KX_ASSEM_ask_root_part_occ(g_top), corner, lengths, orientation));
    STEP(KX_FLTR_update_structure(g_top));
    STEP(KX_ASSEM_delete_array(array, 1));
    return 0;
}

TEST(ArraysFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"arrays, zones and filters", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
