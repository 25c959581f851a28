// Copy and paste of features under fault simulation: a pocket and a hole of
// one block pasted onto a second block, with their outside references and
// copyability asked first. Every run ends clean: a paste that meets a host
// error leaves the model and the undo marks as before it.
#include <gtest/gtest.h>

#include "host/apps/modeling/form/form_features.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include <cmath>
#include <vector>

#include "kxapi.h"
#include "kx_modl_copy.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/faultsim.h"
#include "tests/support/planar_face.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_top2 = 0, g_hole = 0, g_pocket = 0;

unsigned int top_of(unsigned int body) {
    return kxtest::host_planar_face(body, 0, 0, 1);
}

// Two 100 x 50 x 20 blocks side by side; the first with a hole and a
// round pocket in its top face, made through the host before the story.
void model() {
    const auto [part, block] = fresh_host_block("paste.prt");
    g_top = top_of(FREC_ask_body(block));
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {200, 0, 0};
    unsigned int second = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &second);
    g_top2 = top_of(FREC_ask_body(second));
    const char* down[] = {"0", "0", "-1"};
    const char* at1[] = {"20", "20", "20"};
    const char* hole[] = {"6", "10", "0"};
    int status = 0;
    FORMF_create_simple_hole(at1, down, hole, g_top, 0, &status);
    g_hole = FORMF_ask_created_frec();
    const char* at2[] = {"60", "25", "20"};
    const char* pocket[] = {"12", "5", "0", "0"};
    FORMF_create_cyl_pocket(at2, down, pocket, g_top, &status);
    g_pocket = FORMF_ask_created_frec();
    host::control::clear_journal();
}

int paste() {
    STEP(KX_initialize());
    logical copyable = 0;
    STEP(KX_MODL_feature_can_be_copied(g_hole, &copyable));
    tag group[] = {g_hole, g_pocket};
    tag* refs = nullptr;
    char** texts = nullptr;
    int n = 0;
    STEP(KX_MODL_ask_references_of_features(group, 2, &refs, &texts, &n));
    for (int i = 0; i < n; ++i) KX_free(texts[i]);
    KX_free(texts);
    KX_free(refs);
    tag old_refs[] = {g_top}, new_refs[] = {g_top2};
    STEP(KX_MODL_paste_features(group, 2, old_refs, new_refs, 1, 0, 0));
    return 0;
}

unsigned int g_chamfer = 0, g_edge2 = 0;

// A chamfer 2 x 3 of one block's top edge and a 30 x 20 x 10 block whose
// top edge along X takes the chamfer pasted alone.
void chamfer_model() {
    const auto [part, block] = fresh_host_block("paste.prt");
    const unsigned int body = FREC_ask_body(block);
    const char* sizes[] = {"30", "20", "10"};
    const double origin[] = {200, 0, 0};
    unsigned int second = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &second);
    // The top edges along X nearest the origin of each block.
    const auto edge_of = [](unsigned int b, double y) {
        for (int e : host::kernel::edges_of(host::kernel::entity_of(b))) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (box[3] - box[0] > 1 && std::fabs(box[1] - y) < 1e-6 && std::fabs(box[4] - y) < 1e-6 &&
                std::fabs(box[2] - box[5]) < 1e-6 && box[2] > 1)
                return host::kernel::object_of(e);
        }
        return 0u;
    };
    const unsigned int edge = edge_of(body, 0);
    const char* chamfer[] = {"2", "3", "0"};
    const double type[] = {2};
    FEAT_create(part, "CHAMFER", 3, chamfer, 1, type, 1, &edge, body, 0, &g_chamfer);
    g_edge2 = edge_of(FREC_ask_body(second), 0);
    host::control::clear_journal();
}

int paste_chamfer() {
    STEP(KX_initialize());
    tag group[] = {g_chamfer};
    tag old_refs[] = {NULL_TAG}, new_refs[] = {g_edge2};
    STEP(KX_MODL_paste_features(group, 1, old_refs, new_refs, 1, 0, 0));
    return 0;
}

TEST(CopyPasteFaultSimulation, ChamferPastedAloneEveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"paste chamfer", paste_chamfer, chamfer_model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    const std::vector<faultsim::Fault> by_design = {
        {"paste chamfer", "UNDO_JQ_delete_mark", 1, "escaped", "KX_MODL_paste_features"},
    };
    EXPECT_EQ(faultsim::faults_of(r, by_design), "");
}

TEST(CopyPasteFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"paste", paste, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // Neither export arms a frame of its own: a host error met after the
    // host's list was given back (which runs under a frame of its own), or
    // when the paste's mark is deleted, goes on to the caller's handler with
    // the model as before (the paste is taken back first).
    const std::vector<faultsim::Fault> by_design = {
        {"paste", "OM_delete_set", 1, "escaped", "KX_MODL_ask_references_of_features"},
        {"paste", "SM_alloc", 4, "escaped", "KX_MODL_ask_references_of_features"},
        {"paste", "SM_alloc", 5, "escaped", "KX_MODL_ask_references_of_features"},
        {"paste", "SM_alloc", 6, "escaped", "KX_MODL_ask_references_of_features"},
        {"paste", "UNDO_JQ_delete_mark", 1, "escaped", "KX_MODL_paste_features"},
    };
    EXPECT_EQ(faultsim::faults_of(r, by_design), "");
}

}  // namespace
