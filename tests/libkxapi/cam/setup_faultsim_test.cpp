// The setup under fault simulation: a story that asks for the session's
// setup and its eight groups, deletes it, makes one from a template with
// starting groups, asks again and deletes and makes once more. A host error
// at any host call must leave a clean status, no armed frame, no leaked
// block, no mark of the library and, where a call failed, the model as
// before it.
#include <gtest/gtest.h>

#include "host/apps/machining/cam.h"
#include "host/store/parts/parts.h"
#include "kx_setup.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

void setup_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("setup_story.prt"));
}

int setup_story_groups(tag setup) {
    tag g = NULL_TAG;
    FAULTSIM_STEP(KX_SETUP_ask_program_root(setup, &g));
    FAULTSIM_STEP(KX_SETUP_ask_geom_root(setup, &g));
    FAULTSIM_STEP(KX_SETUP_ask_mct_root(setup, &g));
    FAULTSIM_STEP(KX_SETUP_ask_mthd_root(setup, &g));
    FAULTSIM_STEP(KX_SETUP_ask_program_null(setup, &g));
    FAULTSIM_STEP(KX_SETUP_ask_geom_null(setup, &g));
    FAULTSIM_STEP(KX_SETUP_ask_mct_null(setup, &g));
    FAULTSIM_STEP(KX_SETUP_ask_mthd_null(setup, &g));
    return 0;
}

int setup_story() {
    FAULTSIM_STEP(KX_CAM_init_session());
    tag setup = NULL_TAG;
    FAULTSIM_STEP(KX_SETUP_ask_setup(&setup));
    if (int st = setup_story_groups(setup)) return st;
    // A tagged object to name in KX_SETUP_create: a template.
    tag object = NULL_TAG;
    FAULTSIM_STEP(KX_CAM_opt_ask_object(2, "mill_planar", "PROGRAM", &object));
    FAULTSIM_STEP(KX_SETUP_delete_setup());
    FAULTSIM_STEP(KX_SETUP_ask_setup(&setup));
    if (setup != NULL_TAG) return 1;
    FAULTSIM_STEP(KX_SETUP_create(object, "mill_and_drill"));
    FAULTSIM_STEP(KX_SETUP_ask_setup(&setup));
    if (int st = setup_story_groups(setup)) return st;
    FAULTSIM_STEP(KX_SETUP_delete_setup());
    return faultsim::step("KX_SETUP_create", [&] { return KX_SETUP_create(object, "milling"); });
}

TEST(SetupFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_setup_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"manufacturing setup", setup_story, setup_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
