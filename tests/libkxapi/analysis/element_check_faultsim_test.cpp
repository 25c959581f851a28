// Element checks under fault simulation: a story over a mesh of cubes cut
// into tetrahedra, two of them flattened (made when the process starts),
// that checks the whole mesh and measures single elements. A host error at
// any host call must leave a clean status, no armed frame and no leaked
// block.
#include <gtest/gtest.h>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/control/analysis.h"
#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag g_element_check_mesh = NULL_TAG;

void element_check_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("element_check_story.prt");
    CONTEXT_set_work_part(part);
    host::analysis::create_master(part, "");
    g_element_check_mesh = host::control::make_mesh(host::control::cube_tetrahedra(2, 1, 1, 5));
    // The grid's node (2, 0, 0) moved to its cube's centre: two flat
    // tetrahedra.
    host::control::move_node(host::analysis::mesh_nodes(g_element_check_mesh)[2], {7.5, 2.5, 2.5});
}

int element_check_story() {
    int failed = -1;
    FAULTSIM_STEP(KX_SF_mc_element_check(g_element_check_mesh, &failed));
    if (failed != 2) return 1;
    double tet[4][3] = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    double quad[4][3] = {{0, 0, 0}, {4, 0, 0}, {3, 1, 0}, {1, 1, 0}};
    double v = 0, w = 0;
    int f = 0, g = 0;
    FAULTSIM_STEP(KX_SF_mc_tetra_angle(tet, 4, 0, 20, 120, &v, &w, &f, &g));
    FAULTSIM_STEP(KX_SF_mc_2d_angle(11, quad, 4, 0, 45, 135, &v, &w, &f, &g));
    FAULTSIM_STEP(KX_SF_mc_aspect_ratio(13, tet, 4, 0, 20, &v, &f));
    FAULTSIM_STEP(KX_SF_mc_warp(11, quad, 4, 0, 5, &v, &f));
    FAULTSIM_STEP(KX_SF_mc_skew(11, quad, 4, 0, 60, &v, &f));
    FAULTSIM_STEP(KX_SF_mc_taper(11, quad, 4, 0, 0.5, &v, &f));
    FAULTSIM_STEP(KX_SF_mc_twist(11, quad, 4, 0, 5, &v, &f));
    FAULTSIM_STEP(KX_SF_mc_jacobian_ratio(11, quad, 4, 0, 2.5, &v, &f));
    FAULTSIM_STEP(KX_SF_mc_jacobian_zero(13, tet, 4, 0, 0, &v, &f));
    return v == 1 && f == 0 ? 0 : 2;
}

TEST(ElementCheckFaultSimulation, EveryRunEndsCleanWithNothingLeftAllocated) {
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"element checks", element_check_story, element_check_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
