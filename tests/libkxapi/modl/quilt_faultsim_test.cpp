// Quilts under fault simulation: a host error at each host call of a story
// must leave a clean status, no armed frame, no leaked block and, where a
// call failed, the model and the undo marks as before it.
#include <gtest/gtest.h>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "kx_modl_quilt.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_top = 0;
unsigned int g_lines[4] = {};

// A 100 x 50 x 20 block, its top, and four lines spanning it at z = 30.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("quilt.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    const int body = host::kernel::entity_of(FREC_ask_body(block));
    int n = 0;
    int* faces = nullptr;
    KI_idcoen_sm(body, ZQ_CLASS_FACE, &faces, &n);
    for (int i = 0; i < n; ++i) {
        double box[6];
        ZQ_TOPOL_find_box(faces[i], box);
        if (box[2] > 19.9) pxlook_(&faces[i], &g_top);
    }
    SM_free(faces);
    const double ends[4][6] = {
        {0, 0, 30, 100, 0, 30}, {0, 50, 30, 100, 50, 30}, {0, 0, 30, 0, 50, 30}, {100, 0, 30, 100, 50, 30}};
    for (int i = 0; i < 4; ++i) ES_create_line_in_part(g_part, ends[i], &g_lines[i]);
}

int quilt_story() {
    tag targets[1] = {g_top};
    int per[2] = {1, 1}, dir[2] = {1, 1};
    string_list first{2, per, dir, &g_lines[0]}, second{2, per, dir, &g_lines[2]};
    char t0[] = "0.01", t1[] = "5", t2[] = "25", t3[] = "50";
    quilt_type1_data r{0, 1, targets, {t0, t1, t2, t3}, {0, 0, -1}, &first, &second};
    quilt_data q{&r};
    tag feature = NULL_TAG, sheet = NULL_TAG;
    STEP(KX_MODL_create_quilt(1, &q, &feature, &sheet));
    int type = 0;
    STEP(KX_MODL_ask_quilt_type(feature, &type));
    quilt_data back{};
    STEP(KX_MODL_ask_quilt(feature, &type, &back));
    STEP(KX_MODL_free_quilt(type, &back));
    r.sub_option = 1;
    STEP(KX_MODL_edit_quilt(1, &q, feature));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

TEST(QuiltFaultSimulation, Quilt) {
    const faultsim::Report r = faultsim::simulate({"quilt", quilt_story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
