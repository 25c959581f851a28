// Section-analysis objects under fault simulation: a host error at each
// host call of every export must end clean (no armed frame, no block left,
// the model as before a call that failed).
#include <gtest/gtest.h>

#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/faultsim.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_body = 0, g_plane = 0, g_line = 0;
std::vector<tag> g_faces;

// The block of the work part, a plane x = 0 and a slanted line, made
// straight through the host and the interface.
void block_and_bases() {
    const auto made = fresh_host_block("ssao_walk.prt");
    g_part = made.first;
    KX_initialize();
    g_body = FREC_ask_body(made.second);
    g_faces.clear();
    for (int f : host::kernel::faces_of(host::kernel::entity_of(g_body)))
        g_faces.push_back(host::kernel::object_of(f));
    const double o[3] = {0, 0, 0}, n[3] = {1, 0, 0};
    KX_MODL_create_plane(o, n, &g_plane);
    line_data l{{0, 0, 0}, {30, 40, 0}};
    KX_CURVE_create_line(&l, &g_line);
}

int walk() {
    ssao_parms p{};
    STEP(KX_SSAO_init_parms(&p));
    p.faces = g_faces.data();
    p.n_faces = static_cast<int>(g_faces.size());
    tag t = NULL_TAG;
    STEP(KX_SSAO_create(&p, &t));
    unsigned char is = 0;
    STEP(KX_SSAO_ask_is_ssao(t, &is));
    STEP(KX_SSAO_set_line(t, g_line));
    STEP(KX_SSAO_set_plane(t, g_plane));
    STEP(KX_SSAO_set_profile_curves(t, 1, &g_line));
    STEP(KX_SSAO_set_faces(t, static_cast<int>(g_faces.size()), g_faces.data()));
    STEP(KX_SSAO_set_mode(t, KX_SSAO_MODE_PLANE));
    STEP(KX_SSAO_set_position(t, 5));
    STEP(KX_SSAO_set_interval(t, 30));
    double limits[2];
    STEP(KX_SSAO_ask_position_limits(t, limits));
    STEP(KX_SSAO_ask_interval_limits(t, limits));
    STEP(KX_SSAO_create_sections(t, 0, 100));
    ssao_disp_parms d{0, 117, 1, 1.0, 0, 0, 0, 0, 3, 1};
    STEP(KX_SSAO_set_disp_parms(t, &d));
    STEP(KX_SSAO_set_mode(t, KX_SSAO_MODE_PROFILE));
    STEP(KX_SSAO_create_sections(t, 0, 50));
    STEP(KX_MODL_update());  // the sections follow the faces
    ssao_parms back{};
    STEP(KX_SSAO_ask_parms(t, &back));
    STEP(KX_SSAO_free_parms(&back));
    return 0;
}

TEST(SsaoFaultSimulation, EveryExportEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"ssao_walk", walk, block_and_bases});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
