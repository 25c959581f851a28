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
#include "kx_modl_cre_feat.h"
#include "kx_modl_e_feat.h"
#include "kx_modl_face_data.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// A program of assembly calls is run against a small model of three components, with the
// simulation judging each run by its codes and by what it leaves behind. model builds the parts
// and leaves the tags in the globals, and story reads them, so the model has to stand before the
// story starts. The story goes from a grid array through zones and a filter to an array on a hole
// pattern, each stage using tags made by an earlier one.
#define STEP FAULTSIM_STEP

// Tags handed from model to story: the top part, the pin's instance in it and the hole pattern in
// plate.prt. They are assigned anew whenever the model is built.
unsigned int g_top = 0, g_pin_inst = 0, g_set = 0;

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
    // plate.prt: a row of four holes, an instance set of the first.
    unsigned int plate_block = 0;
    unsigned int plate = part_with_block("plate.prt", "220", "50", "10", &plate_block);
    // The modelling calls below name no part, so the plate is displayed before they run.
    PART_set_displayed_part(plate);
    tag body = NULL_TAG, top_face = NULL_TAG, hole = NULL_TAG;
    KX_MODL_ask_feat_body(plate_block, &body);
    tag_list* faces = nullptr;
    KX_MODL_ask_body_faces(body, &faces);
    int nf = 0;
    KX_MODL_ask_list_count(faces, &nf);
    for (int i = 0; i < nf; ++i) {
        tag f = NULL_TAG;
        KX_MODL_ask_list_item(faces, i, &f);
        int type = 0, sense = 0;
        double p[3], dir[3], box[6], r, r2;
        KX_MODL_ask_face_data(f, &type, p, dir, box, &r, &r2, &sense);
        // sense turns the face's direction outward. On an axis-aligned block the product is about
        // 1 for the top, 0 for the sides and -1 for the bottom, so 0.5 picks just the top.
        if (type == KX_MODL_FACE_PLANE && dir[2] * sense > 0.5) top_face = f;
    }
    KX_MODL_delete_list(&faces);
    double hole_at[3] = {10, 25, 10}, down[3] = {0, 0, -1};
    KX_MODL_create_simple_hole(hole_at, down, "6", "10", "0", top_face, NULL_TAG, &hole);
    KX_MODL_active_part(body, 0);
    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    KX_MODL_put_list_item(list, hole);
    tag set = NULL_TAG;
    // Four holes 40 apart along X from x = 10 stand at 10, 50, 90 and 130, well inside the 220
    // long plate.
    KX_MODL_create_linear_iset(0, "4", "40", "1", "0", list, &set);
    KX_MODL_delete_list(&list);
    KX_MODL_update();
    g_set = set;
    base_save_part(&plate, &zero, &zero, &result);
    g_top = part_with_block("top.prt", "30", "20", "10");
    PART_set_displayed_part(g_top);
    CONTEXT_set_work_part(g_top);
    // Row by row, with the place in elements 3, 7 and 11. The first column (0, 1, 0) is the X
    // axis, so the block is turned a quarter about Z.
    const double at[16] = {0, -1, 0, 30, 1, 0, 0, -7, 0, 0, 1, 12, 0, 0, 0, 1};
    const double origin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unsigned int block_inst = 0;
    ASSY_add_part_to_assembly(g_top, block, "", "BLOCK", 0, at, 1, &block_inst);
    ASSY_add_part_to_assembly(g_top, pin, "", "PIN", 0, origin, 1, &g_pin_inst);
    const double below[16] = {1, 0, 0, 30, 0, 1, 0, -100, 0, 0, 1, -20, 0, 0, 0, 1};
    unsigned int plate_inst = 0;
    ASSY_add_part_to_assembly(g_top, plate, "", "PLATE", 0, below, 1, &plate_inst);
    base_save_part(&g_top, &zero, &zero, &result);
    // Cleared last, so that the calls that built the model are not in the journal when the story
    // begins.
    host::control::clear_journal();
}

int story() {
    STEP(KX_initialize());
    // A 2 by 2 grid of the pin, 15 and 20 apart, each place turned 10 degrees further. The last
    // field is the second count, and the template is given as an instance, not as an occurrence.
    KX_ASSEM_mc_array_data d{2, NULL_TAG, g_pin_inst, 15, 20, 10, 2};
    tag array = NULL_TAG;
    STEP(KX_ASSEM_create_mc_array(&d, &array));
    tag* instances = nullptr;
    STEP(KX_ASSEM_ask_mc_array_data(array, &d, &instances));
    KX_free(instances);
    int type = 0;
    STEP(KX_ASSEM_ask_type_of_array(array, &type));
    // d was refilled by the query, so only the first spacing changes. The edit stores the rule and
    // the update moves the copies, which is why the status is asked after it.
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
    // The box runs from -20 to 60 in X and Y and from -5 to 50 in Z, room enough for the 10 x 10 x
    // 40 pin at the origin. The plane lies at z = -3, below it.
    const double c1[3] = {-20, -20, -5}, c2[3] = {60, 60, 50}, p[3] = {0, 0, -3}, up[3] = {0, 0, 1};
    tag box = NULL_TAG, plane = NULL_TAG;
    STEP(KX_FLTR_create_box_zone(g_top, "ROOM", c1, c2, nullptr, &box));
    STEP(KX_FLTR_create_plane_zone(g_top, "FLOOR", p, up, &plane));
    STEP(KX_FLTR_edit_box_zone(box, "ROOM2", c1, c2, nullptr));
    char name[KX_FLTR_MAX_ZONE_NAME_CHARS + 1];
    double r1[3], r2[3];
    STEP(KX_FLTR_ask_box_zone(box, name, r1, r2, nullptr));
    const tag pin = KX_ASSEM_ask_part_occ_of_inst(NULL_TAG, g_pin_inst);
    // Overwritten by each test and not read: the story is about the codes and the clean end, not
    // the answers.
    logical yes = false;
    STEP(KX_FLTR_is_obj_intsct_zone(2, box, pin, &yes));
    STEP(KX_FLTR_is_obj_inside_box_zone(2, box, pin, &yes));
    STEP(KX_FLTR_is_obj_above_plane_zone(plane, pin, &yes));
    // The new direction is deliberately no unit vector: (0, 3, 4) has length 5.
    const double lower[3] = {0, 0, -4.5}, slanted[3] = {0, 3, 4};
    STEP(KX_FLTR_edit_plane_zone(plane, "FLOOR2", lower, slanted));
    double rp[3], rd[3];
    STEP(KX_FLTR_ask_plane_zone(plane, name, rp, rd));
    STEP(KX_FLTR_is_obj_intsct_zone(2, plane, pin, &yes));
    tag* levels = nullptr;
    STEP(KX_FLTR_auto_create_plane_zones(g_top, "LEVEL", 3, true, 0, nullptr, &levels, &n));
    KX_free(levels);
    const int counts[3] = {2, 1, 1};
    tag* zones = nullptr;
    STEP(KX_FLTR_auto_create_box_zones(g_top, "AUTO", counts, false, c1, c2, &zones, &n));
    KX_free(zones);
    tag filter = NULL_TAG;
    // The pin's volume is 10 x 10 x 40 = 4000, above the 1000 asked for. After the edit below its
    // width of 10 is above 5, so the name need not match.
    STEP(KX_FLTR_create_filter(g_top, "volume > 1000 && name(\"PIN*\")", "pins", &filter));
    STEP(KX_FLTR_evaluate_filter(pin, filter, &yes));
    STEP(KX_FLTR_edit_filter(filter, "xmax - xmin > 5 || name(\"BLOCK\")", "wide or the block"));
    char condition[KX_FLTR_MAX_TEXT_CHARS + 1], description[KX_FLTR_MAX_TEXT_CHARS + 1];
    STEP(KX_FLTR_ask_filter(filter, condition, description));
    STEP(KX_FLTR_evaluate_filter(pin, filter, &yes));
    double corner[3], lengths[3], orientation[9];
    STEP(KX_FLTR_ask_box_of_assy(KX_ASSEM_ask_root_part_occ(g_top), corner, lengths, orientation));
    STEP(KX_FLTR_update_structure(g_top));
    // Option 1 drops the copies with the array but keeps the template, so the pin can serve as
    // template again below.
    STEP(KX_ASSEM_delete_array(array, 1));
    // The record holds the pattern in an int field, hence the cast of its tag.
    KX_ASSEM_iset_array_data row{static_cast<int>(g_set), g_pin_inst, 0, 0};
    tag iset_array = NULL_TAG;
    STEP(KX_ASSEM_create_iset_array(&row, &iset_array));
    STEP(KX_ASSEM_ask_iset_array_data(iset_array, &row, &instances));
    KX_free(instances);
    STEP(KX_ASSEM_edit_iset_array(iset_array, &row));
    STEP(KX_MODL_update());
    STEP(KX_ASSEM_delete_array(iset_array, 0));
    return 0;
}

TEST(ArraysFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"arrays, zones and filters", story, model});
    EXPECT_EQ(r.problem, "");
    // A simulation that made no run would have no faults to show either, so the count is checked
    // too.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
