// The geometry queries under fault simulation: intersections, interference,
// rays, mass properties, the data-quality check, the parameters of a face
// division, edge deviation and a reparameterised sheet. A host error at
// each host call of the story must leave a clean status, no armed frame,
// no leaked block and, where a call failed, the model as before it.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// The objects the stories work on, made with the model before the story
// runs (the same tags in every run).
struct Objects {
    // Each model function fills just the fields its own story reads, so a story has to be paired
    // with its model: bodies with intersections, sheets with queries, curves with reparam.
    tag target, other, tools[3];
    tag first[3], second[2], bounds[2];
    tag edges[2];
    tag body, top, across;
    tag slant, along;  // two lines sharing a stretch
} g;

// The part becomes the work part before any model function calls line(), which names no part of
// its own.
void start() {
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

// The rectangle runs from -10 to 110 in x and from -10 to 60 in y, 10 beyond a 100 by 50 block on
// every side, so at a height inside such a block it cuts right through.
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

// A face lies flat at z when the lowest and highest z of its box both equal z. On a block 20 high
// the top gives 20 and 20, a side 0 and 20. The comparison is exact, so z must be the very value
// the block was built with; without a match the result is NULL_TAG.
tag face_at_z(tag body, double z) {
    for (int f : host::kernel::faces_of(ES_solid_ask_fermalith_tag(body))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] == z && box[5] == z) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

// The face of a plane sheet of four corners (x, y) on the plane z = y / 5.
tag face_on_slope(std::array<double, 8> xy) {
    double p[12];
    for (int i = 0; i < 4; ++i) {
        p[3 * i] = xy[2 * i];
        p[3 * i + 1] = xy[2 * i + 1];
        // Taking z from y keeps the four corners coplanar, as a plane sheet needs: (100, 40)
        // becomes (100, 40, 8).
        p[3 * i + 2] = xy[2 * i + 1] / 5;
    }
    int wire = 0, s = 0;
    ZQ_BODY_make_wire(4, p, 1, &wire);
    ZQ_BODY_make_plane_sheet(wire, &s);
    return host::kernel::object_of(host::kernel::faces_of(s).front());
}

void bodies() {
    start();
    g.target = block_object(0, 0, 0, 100, 50, 20);
    // Shares the region x 50 to 100, y 25 to 50, z 10 to 20 with the target.
    g.other = block_object(50, 25, 10, 100, 50, 20);
    // The three tools stand differently to the target: the sheet passes through it at z = 7, the
    // first block touches its side at x = 100, and the last lies clear above it at z = 90.
    g.tools[0] = sheet_object(7);
    g.tools[1] = block_object(100, 0, 0, 10, 10, 10);
    g.tools[2] = block_object(0, 0, 90, 5, 5, 5);
    g.slant = line(1, 2, 0, 13, 18, 0);
    // Starts at 0.7 of slant, (1 + 0.7 * 12, 2 + 0.7 * 16), and ends at 1.5 of it, so the lines
    // share the last 6 of slant's length of 20.
    g.along = line(9.4, 13.2, 0, 19, 26, 0);
}

int intersections() {
    int n = 0;
    intersection_record** r = nullptr;
    FAULTSIM_STEP(KX_MODL_intersect_objects(g.target, g.other, 1e-6, &n, &r));
    // The records are freed one by one before the array that holds them, and both before the next
    // call overwrites r and n.
    for (int i = 0; i < n; ++i) KX_free(r[i]);
    KX_free(r);
    FAULTSIM_STEP(KX_MODL_intersect_objects(g.slant, g.along, 1e-6, &n, &r));
    for (int i = 0; i < n; ++i) KX_free(r[i]);
    KX_free(r);
    int results[3];
    FAULTSIM_STEP(KX_MODL_check_interference(g.target, 3, g.tools, results));
    // The ray starts 10 outside the target and runs through its middle, entering at x = 0 and
    // leaving at x = 100.
    double origin[] = {-10, 25, 10}, direction[] = {1, 0, 0};
    ray_hit_record* hits = nullptr;
    FAULTSIM_STEP(KX_MODL_trace_a_ray(1, &g.target, origin, direction, nullptr, 0, &n, &hits));
    KX_free(hits);
    return 0;
}

void sheets() {
    start();
    const tag s1 = sheet_object(40), s2 = sheet_object(40.2);
    const std::vector<int> e1 = host::kernel::edges_of(ES_solid_ask_fermalith_tag(s1));
    const std::vector<int> e2 = host::kernel::edges_of(ES_solid_ask_fermalith_tag(s2));
    g.edges[0] = host::kernel::object_of(e1.front());
    g.edges[1] = host::kernel::object_of(e2.front());
    const char* sizes[] = {"100", "50", "20"};
    double corner[] = {0, 0, 0};
    tag feature = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, sizes, &feature);
    KX_MODL_ask_feat_body(feature, &g.body);
    g.top = face_at_z(g.body, 20);
    // The line lies in the top face's plane and overruns it by 10 at both ends, so it splits the
    // face completely at x = 30.
    g.across = line(30, -10, 20, 30, 60, 20);
}

int queries() {
    double accuracy[] = {0.99}, props[47], stats[13];
    FAULTSIM_STEP(KX_MODL_ask_mass_props_3d(&g.body, 1, 1, 4, 7.85e-6, 1, accuracy, props, stats));
    double limits[] = {0.1, 1, 1e-4, 1};
    int n = 0;
    vda_result* results = nullptr;
    FAULTSIM_STEP(KX_MODL_ask_vda_4955_compliance(g.body, limits, &n, &results));
    KX_free(results);
    tag across[] = {g.across, NULL_TAG};
    tag division = NULL_TAG;
    // The division is made inside the story, so host errors strike its creation too. It comes
    // after the mass and quality queries, which therefore see the undivided block, and before the
    // parameter query, which needs its tag.
    FAULTSIM_STEP(KX_MODL_create_subdiv_face(across, 1, g.top, 0, 0, &division));
    tag face = NULL_TAG, *curves = nullptr;
    int mode = 0;
    double dir[3];
    FAULTSIM_STEP(KX_MODL_ask_subdiv_face_parms(division, &face, &curves, &n, &mode, dir));
    KX_free(curves);
    double tolerances[] = {0.01, 0.5};
    FAULTSIM_STEP(KX_MODL_devchk_adjacent_edges(2, g.edges, tolerances, 5, &n));
    return 0;
}

void curves() {
    start();
    // Both sets lie on z = y / 5, and the second set joins the ends of the first: at x = 0 it
    // meets them at y = 0, 50 and 100.
    g.first[0] = line(0, 0, 0, 100, 0, 0);
    g.first[1] = line(0, 50, 10, 100, 50, 10);
    g.first[2] = line(0, 100, 20, 100, 100, 20);
    g.second[0] = line(0, 0, 0, 0, 100, 20);
    g.second[1] = line(100, 0, 0, 100, 100, 20);
    // An L of two faces that overlap, on the curves' plane z = y / 5.
    g.bounds[0] = face_on_slope({0, 0, 100, 0, 100, 40, 0, 40});
    // The two faces share x 0 to 30, y 0 to 40.
    g.bounds[1] = face_on_slope({0, 0, 30, 0, 30, 100, 0, 100});
}

int reparam() {
    double direction[] = {0, 0, 1}, tolerances[] = {0.01, 1e-3, 1e-3, 1e-3};
    int points = 6, faces = 0;
    tag sheet = NULL_TAG;
    // The counts 3, 2 and 2 must match the sizes of first, second and bounds in Objects.
    FAULTSIM_STEP(KX_MODL_create_reparam_sheet(0, 0, &points, 3, g.first, 2, g.second, direction, 2, g.bounds,
                                               tolerances, &sheet, &faces));
    return 0;
}

TEST(GeometryQueryFaultSimulation, IntersectionsInterferenceAndRaysEndClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"intersections", intersections, bodies});
    EXPECT_EQ(r.problem, "");
    // Without this check a simulation that made no runs could pass for having found no faults.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(GeometryQueryFaultSimulation, QueriesEndClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"queries", queries, sheets});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(GeometryQueryFaultSimulation, ReparameterisedSheetEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"reparam", reparam, curves});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
