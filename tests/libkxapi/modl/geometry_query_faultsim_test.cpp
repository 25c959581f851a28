// The geometry queries under fault simulation: intersections, interference,
// rays, mass properties, the data-quality check, the parameters of a face
// division, edge deviation and a reparameterised sheet. A host error at
// each host call of the story must leave a clean status, no armed frame,
// no leaked block and, where a call failed, the model as before it.
#include <gtest/gtest.h>

#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

void model() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("queries.prt"));
}

tag block_object(double x, double y, double z, double dx, double dy, double dz) {
    const double at[] = {x, y, z}, size[] = {dx, dy, dz};
    int b = 0;
    ZQ_BODY_make_block(at, size, &b);
    return host::kernel::object_of(b);
}

tag sheet_object(double z) {
    const double p[] = {-10, -10, z, 110, -10, z, 110, 60, z, -10, 60, z};
    int wire = 0, s = 0;
    ZQ_BODY_make_wire(4, p, 1, &wire);
    ZQ_BODY_make_plane_sheet(wire, &s);
    return host::kernel::object_of(s);
}

tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
    line_data d{{x0, y0, z0}, {x1, y1, z1}};
    tag t = NULL_TAG;
    KX_CURVE_create_line(&d, &t);
    return t;
}

tag face_at_z(tag body, double z) {
    for (int f : host::kernel::faces_of(ES_solid_ask_fermalith_tag(body))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] == z && box[5] == z) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

int intersections() {
    tag target = block_object(0, 0, 0, 100, 50, 20);
    tag other = block_object(50, 25, 10, 100, 50, 20);
    int n = 0;
    intersection_record** r = nullptr;
    FAULTSIM_STEP(KX_MODL_intersect_objects(target, other, 1e-6, &n, &r));
    for (int i = 0; i < n; ++i) KX_free(r[i]);
    KX_free(r);
    tag tools[] = {sheet_object(7), block_object(100, 0, 0, 10, 10, 10), block_object(0, 0, 90, 5, 5, 5)};
    int results[3];
    FAULTSIM_STEP(KX_MODL_check_interference(target, 3, tools, results));
    double origin[] = {-10, 25, 10}, direction[] = {1, 0, 0};
    ray_hit_record* hits = nullptr;
    FAULTSIM_STEP(KX_MODL_trace_a_ray(1, &target, origin, direction, nullptr, 0, &n, &hits));
    KX_free(hits);
    return 0;
}

int queries() {
    const char* sizes[] = {"100", "50", "20"};
    double corner[] = {0, 0, 0};
    tag feature = NULL_TAG, body = NULL_TAG;
    FAULTSIM_STEP(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &feature));
    FAULTSIM_STEP(KX_MODL_ask_feat_body(feature, &body));
    double accuracy[] = {0.99}, props[47], stats[13];
    FAULTSIM_STEP(KX_MODL_ask_mass_props_3d(&body, 1, 1, 4, 7.85e-6, 1, accuracy, props, stats));
    double limits[] = {0.1, 1, 1e-4, 1};
    int n = 0;
    vda_result* results = nullptr;
    FAULTSIM_STEP(KX_MODL_ask_vda_4955_compliance(body, limits, &n, &results));
    KX_free(results);
    tag across[] = {line(30, -10, 20, 30, 60, 20), NULL_TAG};
    tag division = NULL_TAG;
    FAULTSIM_STEP(KX_MODL_create_subdiv_face(across, 1, face_at_z(body, 20), 0, 0, &division));
    tag face = NULL_TAG, *curves = nullptr;
    int mode = 0;
    double dir[3];
    FAULTSIM_STEP(KX_MODL_ask_subdiv_face_parms(division, &face, &curves, &n, &mode, dir));
    KX_free(curves);
    tag s1 = sheet_object(40), s2 = sheet_object(40.2);
    (void)s2;
    int e1 = 0;
    for (int e : host::kernel::edges_of(ES_solid_ask_fermalith_tag(s1))) e1 = e;
    tag edges[] = {host::kernel::object_of(e1), host::kernel::object_of(e1)};
    double tolerances[] = {0.01, 0.5};
    FAULTSIM_STEP(KX_MODL_devchk_adjacent_edges(2, edges, tolerances, 5, &n));
    return 0;
}

int reparam() {
    tag first[] = {line(0, 0, 0, 100, 0, 0), line(0, 50, 10, 100, 50, 10), line(0, 100, 20, 100, 100, 20)};
    tag second[] = {line(0, 0, 0, 0, 100, 20), line(100, 0, 0, 100, 100, 20)};
    tag box = block_object(0, 0, -10, 60, 100, 40);
    tag bounds[] = {face_at_z(box, -10), face_at_z(box, 30)};
    double direction[] = {0, 0, 1}, tolerances[] = {0.01, 1e-3, 1e-3, 1e-3};
    int points = 6, faces = 0;
    tag sheet = NULL_TAG;
    FAULTSIM_STEP(KX_MODL_create_reparam_sheet(0, 0, &points, 3, first, 2, second, direction, 2, bounds, tolerances,
                                               &sheet, &faces));
    return 0;
}

TEST(GeometryQueryFaultSimulation, IntersectionsInterferenceAndRaysEndClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"intersections", intersections, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(GeometryQueryFaultSimulation, QueriesEndClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"queries", queries, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(GeometryQueryFaultSimulation, ReparameterisedSheetEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"reparam", reparam, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
