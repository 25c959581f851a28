// Face and tolerance indices, callout strings, callout rules and settings
// under fault simulation, on the holed block: a hole feature with a size
// tolerance and a datum, a frame of two frames on it, and every query,
// reset and setting with a host error at each host call it makes. Every
// run must end clean: no mark left, the model as before, both pools back
// to their counts.
#include <gtest/gtest.h>

#include "host/apps/tolerancing/tolerance_features.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag hole = NULL_TAG, hole_face = NULL_TAG, fcf = NULL_TAG, part = NULL_TAG;

void fresh() {
    unsigned int block = 0;
    part = gdt_story::block_part("gdt_index_story.prt", true, &block);
    hole_face = gdt_story::cylinder(gdt_story::body_of(block), 10);
    hole = gdt_story::datum_feature(part, hole_face, "A");
    gdt_story::set_size_tolerance(hole, 0.05, 0.02);
    FCF_data_t data{};
    data.characteristic = 11;
    data.first.zone.shape = 5;
    data.first.zone.value.no_expression = 1;
    data.first.zone.value.mm = {0, 0.2, 2};
    FCF_frame_t second{};
    second.zone = data.first.zone;
    second.zone.value.mm = {0, 0.05, 2};
    data.second = &second;
    fcf = TOL_FEAT_add_fcf(hole, &data);
}

int indices() {
    int n = 0, index = 0;
    tag* features = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_features_of_face(hole_face, &n, &features));
    KX_free(features);
    FAULTSIM_STEP(KX_GDT_ask_face_index(hole_face, &index));
    tag face = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_face_from_index(index, &face));
    char* s = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_face_index_string(hole_face, &s));
    KX_free(s);
    FAULTSIM_STEP(KX_GDT_ask_tolerance_index(fcf, &index));
    tag feature = NULL_TAG, frame = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_tolerance_from_index(index, &feature, &frame));
    FAULTSIM_STEP(KX_GDT_ask_tolerance_index_string(hole, &s));
    KX_free(s);
    KX_GDT_callout_string* entries = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_callout_strings(hole, &n, &entries));
    for (int i = 0; i < n; ++i) KX_GDT_free(KX_GDT_CALLOUT_STRING_RECORD, &entries[i]);
    KX_free(entries);
    FAULTSIM_STEP(KX_GDT_reset_callout_rules(part));
    int value = 0;
    logical shown = 0;
    FAULTSIM_STEP(KX_GDT_set_index_display(2));
    FAULTSIM_STEP(KX_GDT_ask_index_display(&value));
    FAULTSIM_STEP(KX_GDT_set_instance_display_information(1));
    FAULTSIM_STEP(KX_GDT_ask_instance_display_information(&shown));
    FAULTSIM_STEP(KX_GDT_set_non_feature_edge_selection(1));
    FAULTSIM_STEP(KX_GDT_ask_non_feature_edge_selection(&value));
    return 0;
}

TEST(GdtIndexFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({"indices", indices, fresh});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
