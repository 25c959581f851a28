// Marking a facetted model and driving a mould under fault simulation: a
// story that marks a model of a block made at the manufacturing defaults,
// then creates a mould, hands it to a user-exit parameter, runs commands on
// it, sets and asks its sheet and interpreter and deletes it. A host error
// at any host call (the mould module's initialisation included: each run
// starts as a fresh process) must leave a clean status, no armed frame, no
// leaked block, no mould left live once the story deleted its own and,
// where a call failed, the model as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "host/apps/machining/cam_facets.h"
#include "host/apps/machining/cam_mould.h"
#include "host/apps/machining/cam_path.h"
#include "host/control/machining.h"
#include "host/store/parts/parts.h"
#include "kx_cam_prepro.h"
#include "kx_dbc_mld.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// What the story works on, made before it: a facetted model of a block at
// the manufacturing defaults.
tag g_prepro_model = NULL_TAG;
// The interpreter the mould's answers go to for a while.
TCL_interp_t* g_prepro_interp = nullptr;

void prepro_story_part() {
    kxtest::fresh_process();
    if (TCL_is_interp(g_prepro_interp)) TCL_delete_interp(g_prepro_interp);
    g_prepro_interp = TCL_create_interp();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("prepro_story.prt"));
    double corner[3] = {-15, 4, 2};
    const char* size[3] = {"48", "36", "14"};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, size, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    FACET_parms_t h{};
    CAMFACETS_ask_default_parms(&h, CAMFACETS_CHORDAL_TOLERANCE, 1, 0, 0, 0, 0, 0);
    facet_parameters p{};
    p.version = KX_FACET_PARAMETERS_VERSION;
    p.limit_count = h.limit_count;
    p.tolerance_1_set = 1;
    p.tolerance_1_distance = h.tolerance_1_distance;
    p.tolerance_1_angle = h.tolerance_1_angle;
    p.tolerance_2_set = 1;
    p.tolerance_2_distance = h.tolerance_2_distance;
    p.tolerance_2_angle = h.tolerance_2_angle;
    p.max_length = h.max_length;
    p.option_1 = p.option_2 = p.option_3 = 1;
    p.precision_kind = 1;
    p.direction[2] = 1;
    g_prepro_model = NULL_TAG;
    KX_FACET_facet_solid(body, &p, &g_prepro_model);
}

// The mould steps of the story; what they made is left in mould and param
// for the story to release whatever step ended it.
int prepro_mould_steps(KX_DBC_MLD_t& mould, void*& param) {
    FAULTSIM_STEP(KX_DBC_MLD_create(&mould));
    param = host::control::make_exit_param(mould, CAM_EXIT_MOULD, 0);
    KX_DBC_MLD_t carried = nullptr;
    FAULTSIM_STEP(KX_DBC_MLD_ask_dbc_mld(param, &carried));
    FAULTSIM_STEP(KX_DBC_MLD_exec_command(carried, "set draft 1.5"));
    FAULTSIM_STEP(KX_DBC_MLD_exec_command(carried, "list"));
    double sheet_stand_in = 0;
    FAULTSIM_STEP(KX_DBC_MLD_set_sheet(carried, &sheet_stand_in));
    void* sheet = nullptr;
    FAULTSIM_STEP(KX_DBC_MLD_ask_sheet(carried, &sheet));
    if (sheet != &sheet_stand_in) return 3;
    FAULTSIM_STEP(KX_DBC_MLD_set_interp_result(carried, g_prepro_interp));
    FAULTSIM_STEP(KX_DBC_MLD_exec_command(carried, "set draft 2.25"));
    FAULTSIM_STEP(KX_DBC_MLD_set_interp_result(carried, nullptr));
    FAULTSIM_STEP(KX_DBC_MLD_exec_command(carried, "get draft"));
    return faultsim::step("KX_DBC_MLD_delete", [&] { return KX_DBC_MLD_delete(carried); });
}

int prepro_story() {
    if (g_prepro_model == NULL_TAG) return 1;
    FAULTSIM_STEP(KX_CAM_PREPRO_mark_model_as_cam(g_prepro_model));

    // Moulds are neither model state nor host blocks: the simulation's own
    // checks do not see one left live, so the story counts them itself. A
    // run that ended early deletes its mould; any mould still live beyond
    // those at the start is a leak, and ends the run's process with the
    // reason on its error output (a finding of the simulation).
    const int live_at_start = DBC_MOLD_ask_live_count();
    KX_DBC_MLD_t mould = nullptr;
    void* param = nullptr;
    const int st = prepro_mould_steps(mould, param);
    if (param) host::control::drop_exit_param(param);
    if (DBC_MOLD_is_mould(mould)) KX_DBC_MLD_delete(mould);
    if (DBC_MOLD_ask_live_count() != live_at_start) {
        std::fprintf(stderr, "moulds left live: %d, %d at the start\n", DBC_MOLD_ask_live_count(), live_at_start);
        std::_Exit(3);
    }
    return st;
}

TEST(PreproFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_prepro_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"facet mark and moulds", prepro_story, prepro_story_part,
                                           files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
