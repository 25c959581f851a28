// Materials under fault simulation: a story that makes a material of its
// own values and one from the shipped library, finds them, links one to a
// block (which takes its density), asks its type and values, and unlinks
// it again; the record's release runs under a handler of the caller's (it
// arms no frame of its own). A host error at any host call must leave a
// clean status, no armed frame, no leaked block and, where a call failed,
// the model as before.
#include <gtest/gtest.h>

#include <csetjmp>

#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

void matl_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("material_story.prt"));
}

std::jmp_buf g_matl_jump;
KX_SF_matl_prop_t g_matl_record;

// The release under the caller's handler: its status, or the code of a
// host error that jumped back. Nothing here has a destructor.
int matl_free_under_handler() {
    static volatile int handler = -1;
    if (setjmp(g_matl_jump) == 0) {
        handler = KX_ERROR_set_handler(g_matl_jump);
        const int st = KX_SF_free_matl_prop(&g_matl_record);
        KX_ERROR_cancel_handler(handler);
        return st;
    }
    KX_ERROR_cancel_handler(handler);
    return KX_ERROR_ask_failure_code();
}

int matl_story() {
    double corner[3] = {5, 10, 0};
    const char* edges[3] = {"40", "30", "12"};
    tag feature = NULL_TAG, block = NULL_TAG;
    FAULTSIM_STEP(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature));
    FAULTSIM_STEP(KX_MODL_ask_feat_body(feature, &block));
    KX_SF_matl_prop_t p{};
    FAULTSIM_STEP(KX_SF_init_matl_prop(&p));
    p.youngs_modulus[0] = 113800;
    p.poissons_ratio[0] = 0.342;
    p.mass_density = 4.43e-6;
    tag titanium = NULL_TAG, aluminium = NULL_TAG, found = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_material("Titanium", KX_SF_MATL_ISOTROPIC, "TITANIUM", &p, NULL_TAG, &titanium));
    FAULTSIM_STEP(KX_SF_create_material("Aluminum 6061-T6", KX_SF_MATL_ISOTROPIC, nullptr, nullptr, NULL_TAG,
                                        &aluminium));
    FAULTSIM_STEP(KX_SF_locate_named_material("titanium", &found));
    FAULTSIM_STEP(KX_SF_link_material(block, titanium));
    FAULTSIM_STEP(KX_SF_link_material(block, aluminium));
    FAULTSIM_STEP(KX_SF_locate_material(block, &found));
    if (found != aluminium) return 1;
    int type = 0;
    FAULTSIM_STEP(KX_SF_ask_material_type(found, &type));
    char name[KX_SF_MATL_NAME_CHARS + 1] = "";
    FAULTSIM_STEP(KX_SF_ask_material(found, name, &g_matl_record));
    if (g_matl_record.n_curve_points != 4) return 2;
    if (int st = faultsim::step("KX_SF_free_matl_prop", [] { return matl_free_under_handler(); })) return st;
    FAULTSIM_STEP(KX_SF_unlink_material(block));
    return 0;
}

TEST(MaterialFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"materials", matl_story, matl_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
