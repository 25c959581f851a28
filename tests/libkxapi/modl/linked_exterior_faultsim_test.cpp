// Exterior identification and linked exteriors under fault simulation: a
// host error at each host call of the story must leave a clean status, no
// armed frame, no leaked block and, where a call failed, the model and the
// undo marks as before it.
#include <gtest/gtest.h>

#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_linked_exterior.h"
#include "kx_modl.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// Two plain functions are handed to the simulator, so they share the part and body through globals
// that model() sets and story() reads. The story chains five library calls on one status: a view
// and then rays fill one face list, from which a feature is created, asked back and edited. A
// nonzero status skips the later calls, but the releases still run.
#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_body = 0;

// A 60 x 30 x 12 block with a 6 x 6 x 6 void inside it.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("lext_story.prt");
    host::parts::set_work_part(g_part);
    const char* sizes[3] = {"60", "30", "12"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    g_body = FREC_ask_body(block);
    const char* cube[3] = {"6", "6", "6"};
    // The void spans 10 to 16 in x and y and 3 to 9 in z, so it touches no outer face.
    const double inner[3] = {10, 10, 3};
    unsigned int hole = 0;
    FEAT_create(g_part, "BLOCK", 3, cube, 3, inner, 0, nullptr, g_body, FEAT_SIGN_SUBTRACT, &hole);
}

int story() {
    tag bodies[1] = {g_body};
    double view[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int n = 0;
    tag* faces = nullptr;
    int* index = nullptr;
    int st = faultsim::step("KX_MODL_identify_exterior_using_hl", [&] {
        return KX_MODL_identify_exterior_using_hl(1, bodies, nullptr, 1, view, 6, 0, &n, &faces, &index);
    });
    if (st == 0)
        st = faultsim::step("KX_MODL_identify_exterior_using_rays", [&] {
            // The same list goes in again: the rays add to the faces the single view found.
            return KX_MODL_identify_exterior_using_rays(1, bodies, nullptr, nullptr, 6, 0, &n, &faces, &index);
        });
    tag feature = NULL_TAG;
    linked_exterior_data d{};
    d.num_bodies = 1;
    d.bodies = bodies;
    d.num_faces = n;
    d.faces = faces;
    d.face_body_index = index;
    d.group_flag = 1;
    d.mass_props_flag = 1;
    if (st == 0)
        st = faultsim::step("KX_MODL_create_linked_exterior", [&] { return KX_MODL_create_linked_exterior(&d, &feature); });
    // Zeroed so that the releases below get null pointers, not indeterminate ones, when the ask is
    // skipped.
    linked_exterior_data out{};
    int n_groups = 0, n_regions = 0;
    tag *groups = nullptr, *regions = nullptr;
    double mass[47];
    if (st == 0)
        st = faultsim::step("KX_MODL_ask_linked_exterior", [&] {
            return KX_MODL_ask_linked_exterior(feature, &out, &n_groups, &groups, &n_regions, &regions, mass);
        });
    KX_free(out.bodies);
    KX_free(out.body_data);
    KX_free(out.faces);
    KX_free(out.face_body_index);
    KX_free(groups);
    KX_free(regions);
    // Switches from one region per body to one per face, so the edit must make new regions.
    d.region_option_1 = 1;
    if (st == 0)
        st = faultsim::step("KX_MODL_edit_linked_exterior", [&] { return KX_MODL_edit_linked_exterior(feature, &d); });
    // Released only after the edit, because d still points at both arrays.
    KX_free(faces);
    KX_free(index);
    return st;
}

TEST(LinkedExteriorFaultSimulation, IdentifyCreateAskEdit) {
    const faultsim::Report r = faultsim::simulate({"linked exterior", story, model});
    EXPECT_EQ(r.problem, "");
    // With no runs, the other two checks could pass without testing anything.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
