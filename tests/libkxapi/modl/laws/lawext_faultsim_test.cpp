// Law extensions under fault simulation: a host error at each host call of
// creation, edit, query, release and the update must leave a clean status
// (or reach the program's own frame, the calls arming none), no armed frame
// and no leaked block.
#include <gtest/gtest.h>

#include <cmath>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_modl_lawext.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_top = 0, g_back = 0, g_line = 0, g_up = 0;
KX_MODL_law_handle g_length = nullptr, g_angle = nullptr, g_longer = nullptr;

// A 100 x 50 x 20 block, a line along its top front edge, an upward
// direction and the laws (made before the story: standalone laws have a
// story of their own).
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("extensions.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(block)))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] > 19.5) g_top = host::kernel::object_of(f);
        if (box[1] > 49.5) g_back = host::kernel::object_of(f);
    }
    const double ends[6] = {0, 0, 20, 100, 0, 20};
    ES_create_line_in_part(g_part, ends, &g_line);
    double up[3] = {0, 0, 1};
    KX_SO_create_dirr_doubles(g_part, 0, up, &g_up);
    string_list none{};
    KX_MODL_create_law(2, "10", "40", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &g_length);
    KX_MODL_create_law(1, "0", "0", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &g_angle);
    KX_MODL_create_law(1, "25", "0", none, none, 0, nullptr, nullptr, NULL_TAG, 0, &g_longer);
}

int story() {
    tag objects[1] = {g_line};
    int per[1] = {1}, dir[1] = {1};
    string_list profile{1, per, dir, objects};
    string_list no_spine{};
    KX_MODL_law_extension r{};
    r.type = 1;
    r.radius_law = g_length;
    r.angle_law = g_angle;
    r.profile = &profile;
    r.direction = g_up;
    r.spine = &no_spine;
    r.tolerance = 0.01;
    r.second_tolerance = 0.5;
    tag f = NULL_TAG;
    STEP(KX_MODL_create_law_extension(&r, &f));
    // Off two faces, the top one found near the profile.
    tag faces[2] = {g_back, g_top};
    KX_MODL_law_extension off = r;
    off.type = 0;
    off.direction = NULL_TAG;
    off.faces = faces;
    off.face_count = 2;
    tag g = NULL_TAG;
    STEP(KX_MODL_create_law_extension(&off, &g));
    KX_MODL_law_extension got{};
    STEP(KX_MODL_ask_law_extension(f, &got));
    faultsim::step("KX_MODL_free_law_extension", [&] {
        KX_MODL_free_law_extension(&got, true);
        return 0;
    });
    r.radius_law = g_longer;
    r.tolerance = 0.02;
    r.option_a = 1;
    STEP(KX_MODL_edit_law_extension(&r, f));
    STEP(KX_MODL_edit_law_extension(&off, f));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(LawExtensionFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"law extensions", story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
