// The point, beam, weld, contact and connection meshes and the automatic
// subdivision under fault simulation: a story that makes one of each in an
// analysis part. A host error at any host call must leave a clean status,
// no armed frame, no leaked block; a creation that failed leaves no
// recipe, mesh, orientation, face split or undo mark: the model as before.
#include <gtest/gtest.h>

#include <cmath>

#include "host/apps/analysis/sf.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

tag g_low_lines[3] = {};
tag g_low_point = NULL_TAG;
tag g_low_lower = NULL_TAG;
tag g_low_upper = NULL_TAG;
tag g_low_top = NULL_TAG;
tag g_low_bottom = NULL_TAG;
tag g_low_edge = NULL_TAG;
tag g_low_side = NULL_TAG;

tag low_body(const double corner[3], const char* z) {
    const char* edges[3] = {"40", "20", z};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, const_cast<double*>(corner), edges, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    return body;
}

tag low_flat_face(tag body, double z) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        double box[6];
        PX_ask_box(host::kernel::object_of(f), box);
        if (std::abs(box[2] - z) < 1e-9 && std::abs(box[5] - z) < 1e-9) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

// An analysis part with three lines, a point, and two blocks 2 apart
// whose facing faces carry shells.
void low_story_start() {
    kxtest::fresh_process();
    KX_initialize();
    tag part = NULL_TAG;
    KX_PART_new("low.prt", KX_PART_METRIC, &part);
    host::analysis::create_master(part, "");
    KX_SF_set_cur_anl_lang("ANSYS/Linear Statics Plus");
    line_data lines[3] = {{{0, 100, 0}, {50, 100, 0}}, {{0, 110, 0}, {50, 110, 0}}, {{0, 120, 0}, {50, 120, 0}}};
    for (int i = 0; i < 3; ++i) KX_CURVE_create_line(&lines[i], &g_low_lines[i]);
    double at[3] = {0, 0, 50};
    KX_CURVE_create_point(at, &g_low_point);
    const double lower[3] = {0, 0, 0}, upper[3] = {0, 0, 12};
    g_low_lower = low_body(lower, "10");
    g_low_upper = low_body(upper, "10");
    g_low_top = low_flat_face(g_low_lower, 10);
    g_low_bottom = low_flat_face(g_low_upper, 12);
    g_low_side = low_flat_face(g_low_upper, 22);
    for (int e : host::kernel::edges_of(host::kernel::entity_of(g_low_upper))) {
        double box[6];
        PX_ask_box(host::kernel::object_of(e), box);
        if (std::abs(box[2] - 12) < 1e-9 && std::abs(box[5] - 12) < 1e-9 && std::abs(box[1]) < 1e-9 &&
            std::abs(box[4]) < 1e-9)
            g_low_edge = host::kernel::object_of(e);
    }
    for (tag face : {g_low_top, g_low_bottom}) {
        KX_SF_ansys_parms_t r{};
        r.element_size = 20;
        r.area_transition = 1.3;
        r.area_expansion = r.volume_expansion = 1;
        tag recipe = NULL_TAG;
        KX_SF_create_2d_ansys_mesh(&r, "SHELL63", 1, &face, &recipe);
    }
}

int low_story() {
    tag recipe = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_0d_mesh(1, &g_low_point, 0, 1.5, 0, 0, 0, 0, &recipe));
    const KX_SF_1d_mesh_t beam{4, 0, 0, 1, 0, 25};
    const KX_SF_orientation_t up{0, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    FAULTSIM_STEP(KX_SF_create_1d_mesh(&beam, &up, 1, &g_low_lines[0], 0, 0, &recipe));
    FAULTSIM_STEP(KX_SF_create_weld_mesh(&beam, &up, g_low_lines[1], g_low_lines[2], 25, 0, 0, 0, &recipe));
    KX_SF_contact_mesh_t contact{"COMBIN14", 0, NULL_TAG, g_low_top, g_low_bottom, 3};
    FAULTSIM_STEP(KX_SF_create_contact_mesh(&recipe, &contact, &up));
    const KX_SF_edge_face_conn_t conn{g_low_edge, g_low_top, 6, 2, {0, 0, 0, 0, 0}};
    FAULTSIM_STEP(KX_SF_create_edge_face_conn(&conn, &recipe));
    int n = 0;
    tag* pieces = nullptr;
    FAULTSIM_STEP(KX_SF_create_auto_face_subdiv(1, &g_low_side, 15, 1, 1, 0, &n, &pieces));
    KX_free(pieces);
    return 0;
}

TEST(LowMeshFaultSimulation, EveryRunEndsCleanAndFailedCreatorsLeaveNothing) {
    kxtest::ScratchCwd files("kx_low_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"point and beam meshes", low_story, low_story_start, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
