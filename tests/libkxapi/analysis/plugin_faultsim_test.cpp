// The plug-in meshers under fault simulation: a story that loads the six
// plug-in libraries (the two shipped ones load, the others answer 1), meshes
// the Tessaly block with VKI tetrahedra and its top face with an MSC plane
// mesh, and tries an empty VKI mesh. A host error at any host call must
// leave a clean status, no armed frame, no leaked block; a mesher that
// failed leaves no recipe, no mesh and no undo mark: the model as before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/platform/system/loader.h"
#include "kxapi.h"
#include "tests/libkxapi/analysis/sf_block_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

tag g_plugin_block = NULL_TAG;
tag g_plugin_top = NULL_TAG;

void plugin_story_files() { sftest::block_story_files(); }

// The master and t1 loaded, t1 the work part; its block and top face.
void plugin_story_start() { sftest::block_story_start(g_plugin_block, g_plugin_top); }

// A loader that answers 1 (no library) or another status.
int plugin_absent(const char* name, int (*load)()) {
    const int st = faultsim::step(name, [&] { return load(); });
    return st == 1 ? 0 : (st != 0 ? st : 1);
}

int plugin_story() {
    FAULTSIM_STEP(KX_SF_load_vki_mesh_lib());
    FAULTSIM_STEP(KX_SF_load_msc_mesh_lib());
    if (int st = plugin_absent("KX_SF_load_ansys_mesh_lib", KX_SF_load_ansys_mesh_lib)) return st;
    if (int st = plugin_absent("KX_SF_load_hypopt_lib", KX_SF_load_hypopt_lib)) return st;
    if (int st = plugin_absent("KX_SF_load_vdm_lib", KX_SF_load_vdm_lib)) return st;
    if (int st = plugin_absent("KX_SF_load_adams_lib", KX_SF_load_adams_lib)) return st;
    KX_SF_vki_parms_t vki{};
    vki.element_size = 40;
    vki.nodes_per_element = 4;
    const KX_SF_msc_parms_t msc{30, 4, 0};
    tag tets = NULL_TAG, plane = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_vki_tet_mesh(1, &g_plugin_block, &vki, &tets));
    FAULTSIM_STEP(KX_SF_create_msc2d_mesh(1, &g_plugin_top, &msc, &plane));
    const int st = faultsim::step("KX_SF_create_vki_tet_mesh", [&] {
        tag none = NULL_TAG;
        return KX_SF_create_vki_tet_mesh(0, &g_plugin_block, &vki, &none);
    });
    return st == KX_SF_ERR_NO_GEOMETRY_TO_MESH ? 0 : (st != 0 ? st : 1);
}

TEST(PluginFaultSimulation, EveryRunEndsCleanAndFailedMeshersLeaveNothing) {
    ::unsetenv(LDR_PLUGIN_PATH_ENV);
    kxtest::ScratchCwd files("kx_plugin_story_");
    plugin_story_files();
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"plug-in meshes", plugin_story, plugin_story_start, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
