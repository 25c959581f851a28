// Tapers under fault simulation: a host error at each host call of the
// story must leave a clean status, no armed frame, no leaked block and,
// where a call failed, the model and the undo marks as before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_block = 0, g_body = 0, g_up = 0, g_split = 0, g_front_bottom = 0;
std::vector<tag> g_bottom, g_sides;

// A 100 x 50 x 20 block, its bottom edges, its sides and a direction up.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("tapers.prt");
    host::parts::set_work_part(part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &g_block);
    g_body = FREC_ask_body(g_block);
    // A second block whose bottom face is the split plane z = 10.
    const char* small[3] = {"10", "10", "5"};
    const double beside[3] = {200, 0, 10};
    unsigned int other = 0;
    FEAT_create(part, "BLOCK", 3, small, 3, beside, 0, nullptr, 0, FEAT_SIGN_NEW, &other);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(other)))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::fabs(box[2] - 10) < 1e-6 && std::fabs(box[5] - 10) < 1e-6) g_split = host::kernel::object_of(f);
    }
    const double up[3] = {0, 0, 1};
    g_up = DIRR_create_doubles(g_body, 0, nullptr, up);
    const int body = host::kernel::entity_of(g_body);
    g_bottom.clear();
    g_sides.clear();
    for (int e : host::kernel::edges_of(body)) {
        double box[6];
        ZQ_TOPOL_find_box(e, box);
        if (std::fabs(box[5]) < 1e-6) g_bottom.push_back(host::kernel::object_of(e));
        if (std::fabs(box[5]) < 1e-6 && std::fabs(box[4]) < 1e-6 && box[3] - box[0] > 99)
            g_front_bottom = host::kernel::object_of(e);
    }
    for (int f : host::kernel::faces_of(body)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[5] - box[2] > 1) g_sides.push_back(host::kernel::object_of(f));
    }
}

int story() {
    tag feature = NULL_TAG;
    STEP(KX_MODL_create_taper_from_edges(g_up, "5", 1, 4, g_bottom.data(), &feature));
    tag split, direction, *edges = nullptr;
    char* angle = nullptr;
    unsigned char flip;
    int count;
    double t1, t2;
    STEP(KX_MODL_ask_taper_from_edges(feature, &split, &direction, &angle, &flip, &count, &edges, &t1, &t2));
    KX_free(angle);
    KX_free(edges);
    STEP(KX_MODL_edit_taper_from_edges(feature, NULL_TAG, g_up, "3", 1, 0, nullptr, 0.001, 0));
    STEP(KX_MODL_update());
    tag made = NULL_TAG;
    double point[6] = {50, 0, 0, 0, 25, 0};
    char a[] = "4", b[] = "4";
    char* angles[2] = {a, b};
    STEP(KX_MODL_create_variable_taper_from_edges(g_up, "2", 1, 4, g_bottom.data(), 2, point, angles, 0.001, 0, &made));
    STEP(KX_MODL_create_true_taper_from_edges(g_up, "2", 1, 4, g_bottom.data(), 0.001, 0, &made));
    // Without a split object the split-line entry tapers from the edges.
    STEP(KX_MODL_create_taper_split_line(NULL_TAG, g_up, "2", 1, 4, g_bottom.data(), 0.001, 0, &made));
    STEP(KX_MODL_create_taper_from_tangent_faces(g_up, "2", 1, 1, g_sides.data(), &made));
    double at[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    tag_list* list = nullptr;
    STEP(KX_MODL_create_list(&list));
    for (tag f : g_sides) KX_MODL_put_list_item(list, f);
    const int st = faultsim::step("KX_MODL_create_face_taper",
                                  [&] { return KX_MODL_create_face_taper(at, up, "1", list, &made); });
    KX_MODL_delete_list(&list);
    if (st != 0) return st;
    STEP(KX_MODL_create_feature_taper(at, up, "1", g_block, &made));
    tag p = NULL_TAG;
    STEP(KX_CURVE_create_point(at, &p));
    STEP(KX_MODL_create_taper_from_faces(p, g_up, "1", 1, 1, g_sides.data(), &made));
    // Last, as it splits the sides the tapers above work on.
    STEP(KX_MODL_create_taper_split_line(g_split, g_up, "1", 1, 4, g_bottom.data(), 0.001, 0, &made));
    STEP(KX_MODL_edit_taper_from_edges(made, g_split, g_up, "1.5", 1, 0, nullptr, 0.001, 0));
    return faultsim::step("KX_MODL_update", [&] { return KX_MODL_update(); });
}

// An angle varying along one edge (3 degrees at one end, 7 at the other):
// made, read back, edited as it stands and made again by the update.
int varying_story() {
    tag feature = NULL_TAG;
    double points[6] = {0, 0, 0, 100, 0, 0};
    char a[] = "3", b[] = "7";
    char* angles[2] = {a, b};
    STEP(KX_MODL_create_variable_taper_from_edges(g_up, "5", 1, 1, &g_front_bottom, 2, points, angles, 0.001, 0,
                                                  &feature));
    tag split, direction, *edges = nullptr;
    char* angle = nullptr;
    unsigned char flip;
    int count;
    double t1, t2;
    STEP(KX_MODL_ask_taper_from_edges(feature, &split, &direction, &angle, &flip, &count, &edges, &t1, &t2));
    KX_free(edges);
    char text[16] = {};
    std::strncpy(text, angle, sizeof text - 1);
    KX_free(angle);
    STEP(KX_MODL_edit_taper_from_edges(feature, split, direction, text, flip, 0, nullptr, t1, t2));
    return faultsim::step("KX_MODL_update", [&] { return KX_MODL_update(); });
}

TEST(TaperFaultSimulation, VaryingAngleRunsEndClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"tapers_varying", varying_story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(TaperFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"tapers", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
