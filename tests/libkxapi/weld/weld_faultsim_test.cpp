// The weld queries and frees under fault simulation: a host error at each
// host call must end clean (no armed frame, no block left, the model as
// before), and a query that fails hands nothing out that the story does
// not free.
#include <gtest/gtest.h>

#include "host/apps/modeling/process_aid/process_aid.h"
#include "host/apps/welding/weld.h"
#include "host/store/entities/curve_entities.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_spot = 0, g_seam = 0, g_linked_face = 0;

unsigned int body_of(unsigned int feature) { return FREC_ask_body(feature); }

// Two plates 100 x 50 x 2 overlapping by 40, a spot weld at the middle of
// the overlap and a seam weld along the upper plate's edge on the lower
// plate, made straight through the host.
void plates_with_welds() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("weld_walk.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[3] = {"100", "50", "2"};
    const double lower_at[3] = {0, 0, 0}, upper_at[3] = {60, 0, 2};
    unsigned int lower = 0, upper = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, lower_at, 0, nullptr, 0, FEAT_SIGN_NEW, &lower);
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, upper_at, 0, nullptr, 0, FEAT_SIGN_NEW, &upper);
    const unsigned int bodies[2] = {body_of(lower), body_of(upper)};
    const double at[3] = {80, 25, 2};
    WELD_create_spot(g_part, "SPOT_WELD", at, 2, bodies, 5, 0, &g_spot);
    // The upper plate's bottom edge at x 60.
    unsigned int edge = 0;
    for (int e : host::kernel::edges_of(host::kernel::entity_of(bodies[1]))) {
        double p0[3], p1[3];
        const unsigned int object = host::kernel::object_of(e);
        PX_edge_ask_vertices(object, p0, p1);
        if (p0[0] == 60 && p1[0] == 60 && p0[2] == 2 && p1[2] == 2) edge = object;
    }
    WELD_create_seam(g_part, "BEAD_WELD", WELD_GUIDE_EDGE, edge, bodies[0], 3, 4.5, 0, &g_seam);
    // A weld datum whose link object is the upper plate: its faces have the
    // datum's source as their linked parent.
    unsigned int source = 0, datum = 0;
    ES_create_point(at, &source);
    PROCESS_AID_datum_t data{PROCESS_AID_KIND_SPOT, source, 1, &bodies[1], 0, {80, 25, 2}, 0, nullptr};
    PROCESS_AID_create_datum(g_part, &data, &datum);
    g_linked_face = host::kernel::object_of(host::kernel::faces_of(host::kernel::entity_of(bodies[1]))[0]);
}

int spot_queries() {
    int n = 0;
    tag* welds = nullptr;
    STEP(KX_WELD_locate_welds(g_part, 0, &n, &welds));
    KX_free(welds);
    double point[3], axis[3], diameter = 0;
    kx_weld_spot_face* faces = nullptr;
    STEP(KX_WELD_ask_spot_face_data(g_spot, point, &n, &faces));
    STEP(KX_WELD_free_spot_data(n, faces));
    kx_weld_spot_sheet* sheets = nullptr;
    STEP(KX_WELD_ask_spot_face_info(g_spot, point, &n, &sheets));
    STEP(KX_WELD_free_spot_info(n, sheets));
    tag* bodies = nullptr;
    int associative = 0;
    STEP(KX_WELD_ask_spot_weld_info(g_spot, point, axis, &diameter, &n, &bodies, &associative));
    KX_free(bodies);
    STEP(KX_WELD_ask_body_id(g_spot, &bodies, &n));
    KX_free(bodies);
    kx_weld_attr* attrs = nullptr;
    STEP(KX_WELD_populate_attr_list(g_spot, &n, &attrs));
    KX_free(attrs);
    tag found = NULL_TAG;
    STEP(KX_WELD_is_object_weld(g_spot, 1, &found));
    STEP(KX_WELD_ask_linked_feat_source(g_spot, &found));
    STEP(KX_WELD_ask_linked_face_parent(g_linked_face, &found));
    tag* parts = nullptr;
    STEP(KX_WELD_ask_connected_parts(g_spot, &parts));
    KX_free(parts);
    return 0;
}

int seam_queries() {
    int kind = 0, n = 0;
    tag guide = NULL_TAG;
    double length = 0, start[3], end[3], value = 0;
    STEP(KX_WELD_ask_seam_weld_info(g_seam, &kind, &guide, &length, start, end));
    STEP(KX_WELD_ask_number_of_welds(g_seam, &n));
    STEP(KX_WELD_ask_spacing_of_welds(g_seam, &value));
    STEP(KX_WELD_ask_segment_len_of_welds(g_seam, &value));
    tag* curves = nullptr;
    STEP(KX_WELD_ask_guide_curves(g_seam, &n, &curves));
    KX_free(curves);
    STEP(KX_WELD_ask_groove_or_edge_guide(g_seam, &kind, &guide));
    return 0;
}

TEST(WeldFaultSimulation, SpotQueriesAndFreesEndClean) {
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"weld_spot_queries", spot_queries, plates_with_welds});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(WeldFaultSimulation, SeamQueriesEndClean) {
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"weld_seam_queries", seam_queries, plates_with_welds});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
