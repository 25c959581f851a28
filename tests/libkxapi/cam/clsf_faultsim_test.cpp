// Import of cutter-location files under fault simulation: a story that
// opens a session, makes a program group, imports a file of two paths
// (with a refused line) into it and tries a missing file. A host error at
// any host call must leave a clean status, no armed frame, no leaked block,
// no scratch pool and, where a call failed, the model as before.
#include <gtest/gtest.h>

#include <fstream>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_clsf.h"
#include "host/store/parts/parts.h"
#include "kx_clsf.h"
#include "kx_ncgroup.h"
#include "kxapi.h"
#include "libkxapi/core/frame.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

void clsf_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("clsf_story.prt"));
}

int clsf_story() {
    std::ofstream("story.cls") << "TOOL PATH/CUT_A,TOOL,EM6\nTLDATA/MILL,6,0.5\nSPINDL/RPM,4200\nCOOLNT/MIST\n"
                                  "FEDRAT/210\nGOTO/5,5,2\nCIRCLE/10,5,2,0,0,1,5\nGOTO/15,5,2\nEND-OF-PATH\n"
                                  "TOOL PATH/CUT_B\nGOTO/1,x,2\nRAPID\nGOTO/3,4,5\nEND-OF-PATH\n";
    FAULTSIM_STEP(KX_CAM_init_session());
    tag prog = NULL_TAG, root = NULL_TAG;
    FAULTSIM_STEP(KX_NCPROG_create("mill_planar", "PROGRAM", &prog));
    FAULTSIM_STEP(kx::frame([&] {
        root = OM_ask_object_tag(SETUP_ask_root(TAG_ask_pointer_of_tag(SETUP_ask_current_setup()), CAM_VIEW_PROGRAM));
        return 0;
    }));
    FAULTSIM_STEP(KX_NCGROUP_accept_member(root, prog));
    // The program's default name.
    FAULTSIM_STEP(KX_CLSF_import("story.cls", "PROGRAM"));
    const int st = faultsim::step("KX_CLSF_import", [] { return KX_CLSF_import("missing.cls", nullptr); });
    return st == CLSF_ERR_NO_FILE ? 0 : (st != 0 ? st : 1);
}

TEST(ClsfFaultSimulation, EveryRunEndsCleanAndFailedImportsChangeNothing) {
    kxtest::ScratchCwd files("kx_clsf_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"clsf import", clsf_story, clsf_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
    EXPECT_EQ(CMEM_ask_live_pools(), 0);
}

}  // namespace
