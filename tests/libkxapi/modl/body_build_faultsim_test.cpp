// Promotions, patch bodies, sheets thickened in one go, rough offsets and
// scale edits under fault simulation: a host error at each host call of a
// story must leave a clean status, no armed frame, no leaked block and,
// where a call failed, the model and the undo marks as before it (the
// functions without a frame of their own hand the error to the caller's
// handler once the model is back where it was).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "kx_modl_body_build.h"
#include "kx_modl_cre_ff.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

#define STEP FAULTSIM_STEP

unsigned int g_part = 0, g_body = 0, g_top = 0, g_sheet = 0, g_other_sheet = 0, g_occurrence = 0;

// A 100 x 50 x 20 block and two bplane sheets: one across the block at
// z = 15, one beside it at z = 40.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    g_part = host::parts::create("bodybuild.prt");
    CONTEXT_set_work_part(g_part);
    const char* sizes[3] = {"100", "50", "20"};
    const double origin[3] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(g_part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
    g_body = FREC_ask_body(block);
    for (int f : host::kernel::faces_of(host::kernel::entity_of(g_body))) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] > 19.5) g_top = host::kernel::object_of(f);
    }
    const auto bplane = [](double x0, double y0, double x1, double y1, double z) {
        std::vector<tag> lines;
        const double c[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (int i = 0; i < 4; ++i) {
            const double ends[6] = {c[i][0], c[i][1], z, c[(i + 1) % 4][0], c[(i + 1) % 4][1], z};
            unsigned int l = 0;
            ES_create_line_in_part(0, ends, &l);
            lines.push_back(l);
        }
        int per[1] = {4}, dir[1] = {1};
        string_list l{1, per, dir, lines.data()};
        double tol[3] = {0.001, 0.5, 0.02};
        tag f = NULL_TAG;
        KX_MODL_create_bplane(&l, tol, &f);
        return FREC_ask_body(f);
    };
    g_sheet = bplane(-10, -10, 110, 60, 15);
    g_other_sheet = bplane(0, 0, 100, 50, 40);
}

// The block part used in an assembly, its occurrence moved by (10, 0, 0).
void assembly_model() {
    model();
    const unsigned int assembly = host::parts::create("bodybuild_assembly.prt");
    host::parts::set_work_part(assembly);
    const double moved[3] = {10, 0, 0};
    const unsigned int po = host::occurrences::create_part_occurrence(assembly, g_part, nullptr, moved);
    g_occurrence = OCC_find_occurrence(po, g_body);
}

int promotion_story() {
    tag feature = NULL_TAG, solid = NULL_TAG, up = NULL_TAG, down = NULL_TAG;
    STEP(KX_MODL_create_promotion(g_occurrence, &feature));
    STEP(KX_MODL_ask_solid_of_prom_feat(feature, &solid));
    STEP(KX_MODL_ask_prom_feat_of_solid(solid, &feature));
    STEP(KX_MODL_prom_map_object_up(g_top, feature, &up));
    STEP(KX_MODL_prom_map_object_down(up, &down));
    tag* instances = nullptr;
    int count = 0;
    STEP(KX_MODL_ask_promotion_path(up, true, &instances, &count));
    KX_free(instances);
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

int patch_story() {
    tag feature = NULL_TAG;
    STEP(KX_MODL_patch_body(g_body, g_sheet, 0, &feature));
    tag target = NULL_TAG, tool = NULL_TAG;
    int mode = 0;
    STEP(KX_MODL_ask_patch_body_parms(feature, &target, &tool, &mode));
    STEP(KX_MODL_edit_patch_body_parms(feature, NULL_TAG, NULL_TAG, NULL_TAG, 1));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

int thicken_story() {
    tag more[1] = {g_sheet};
    kx_modl_thicken_result_t result{};
    // The record of a failed call goes back at once, as a program frees it.
    const int st = faultsim::step("KX_MODL_thicken_sheet_expert", [&] {
        return KX_MODL_thicken_sheet_expert(g_other_sheet, 1, more, 2, 1, 0.01, 0, NULL_TAG, 0, 0, &result);
    });
    if (st != 0) {
        KX_MODL_thicken_return_free(&result);
        return st;
    }
    return faultsim::step("KX_MODL_thicken_return_free", [&] { return KX_MODL_thicken_return_free(&result); });
}

int rough_offset_story() {
    tag entities[1] = {g_body};
    rough_offset_data d{};
    d.entities = entities;
    d.num_entities = 1;
    std::strcpy(d.expression_1, "5");
    tag feature = NULL_TAG;
    STEP(KX_MODL_create_rough_offset(&d, &feature));
    std::strcpy(d.expression_1, "10");
    STEP(KX_MODL_edit_rough_offset(feature, &d));
    rough_offset_data back{};
    STEP(KX_MODL_ask_rough_offset(feature, &back));
    faultsim::step("KX_MODL_free_rough_offset_data", [&] {
        KX_MODL_free_rough_offset_data(&back);
        return 0;
    });
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

int scale_story() {
    char factors[3][KX_MODL_SCALE_SLOT_CHARS] = {"2", "1", "1"};
    tag* features = nullptr;
    tag body = g_body;
    STEP(KX_MODL_create_scale(2, &body, 1, NULL_TAG, NULL_TAG, NULL_TAG, factors, &features));
    const tag feature = features ? features[0] : NULL_TAG;
    KX_free(features);
    char general[3][KX_MODL_SCALE_SLOT_CHARS] = {"1", "2", "3"};
    STEP(KX_MODL_edit_scale(2, feature, NULL_TAG, NULL_TAG, NULL_TAG, general));
    int type = 0;
    tag t1, t2, t3;
    char texts[3][KX_MODL_SCALE_SLOT_CHARS];
    STEP(KX_MODL_ask_scale(feature, &type, &t1, &t2, &t3, texts));
    return faultsim::step("KX_MODL_update", [] { return KX_MODL_update(); });
}

void expect_clean(const faultsim::Story& story) {
    const faultsim::Report r = faultsim::simulate(story);
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

// Not faults: the rough offset and scale exports arm no frame of their
// own, as documented: a host error goes on to the caller's own handler
// once the model is back at their mark and the mark is gone.
void expect_clean_but_escapes(const faultsim::Story& story) {
    const faultsim::Report r = faultsim::simulate(story);
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::vector<faultsim::Fault> not_faults;
    for (const faultsim::Fault& f : r.faults)
        if (f.check == "escaped") not_faults.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, not_faults), "");
}

TEST(BodyBuildFaultSimulation, Promotion) { expect_clean({"promotion", promotion_story, assembly_model}); }
TEST(BodyBuildFaultSimulation, PatchBody) { expect_clean({"patch body", patch_story, model}); }
TEST(BodyBuildFaultSimulation, ThickenExpert) { expect_clean({"thicken expert", thicken_story, model}); }
TEST(BodyBuildFaultSimulation, RoughOffset) { expect_clean_but_escapes({"rough offset", rough_offset_story, model}); }
TEST(BodyBuildFaultSimulation, ScaleEdit) { expect_clean_but_escapes({"scale edit", scale_story, model}); }

}  // namespace
