// The three meshers under fault simulation: a story that switches the ANSYS
// error messages on, fills a tetrahedral record, meshes the Tessaly block
// with ANSYS tetrahedra, its top face with ANSYS shells and the block with
// the host's tetrahedra, asks their parameters back and tries an empty
// tetrahedral mesh. A host error at any host call must leave a clean
// status, no armed frame, no leaked block; a mesher that failed leaves no
// recipe, no mesh and no undo mark: the model as before.
#include <gtest/gtest.h>

#include <cmath>

#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_block_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

tag g_ansys_block = NULL_TAG;
tag g_ansys_top = NULL_TAG;

void ansys_story_files() { sftest::block_story_files(); }

// The master and t1 loaded, t1 the work part; its block and top face.
void ansys_story_start() { sftest::block_story_start(g_ansys_block, g_ansys_top); }

int ansys_story() {
    FAULTSIM_STEP(KX_SF_ansys_set_err_msg_opt('Y'));
    char option = 0;
    FAULTSIM_STEP(KX_SF_ansys_ask_err_msg_opt(&option));
    KX_SF_ansys_parms_t r{};
    FAULTSIM_STEP(KX_SF_set_mesh_param(1, 4, 2, 0, 2.0, 1.0, 1.0, 0, 0, &r));
    tag ansys_tets = NULL_TAG, shells = NULL_TAG, tets = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_ansys_tet_mesh(1, &g_ansys_block, &r, &ansys_tets));
    FAULTSIM_STEP(KX_SF_ask_ansys_params(ansys_tets, &r));
    FAULTSIM_STEP(KX_SF_create_2d_ansys_mesh(nullptr, "SHELL63", 1, &g_ansys_top, &shells));
    FAULTSIM_STEP(KX_SF_create_tet_mesh(1, &g_ansys_block, KX_SF_tet_parms_t{50, 4, 0}, &tets));
    KX_SF_tet_parms_t asked{};
    FAULTSIM_STEP(KX_SF_ask_atm_params(tets, &asked));
    const int st = faultsim::step("KX_SF_create_tet_mesh", [] {
        tag none = NULL_TAG;
        return KX_SF_create_tet_mesh(0, &g_ansys_block, KX_SF_tet_parms_t{50, 4, 0}, &none);
    });
    return st == KX_SF_ERR_NO_GEOMETRY_TO_MESH ? 0 : (st != 0 ? st : 1);
}

TEST(AnsysFaultSimulation, EveryRunEndsCleanAndFailedMeshersLeaveNothing) {
    kxtest::ScratchCwd files("kx_ansys_story_");
    ansys_story_files();
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"ANSYS meshes", ansys_story, ansys_story_start, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
