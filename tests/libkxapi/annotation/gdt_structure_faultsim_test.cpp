// The structure and definition of tolerance features under fault
// simulation, on the holed block with a feature on the hole, one on the top
// face with a sub-feature, a complex feature and a link, and two blocks
// standing on the top face: the region parameters set, a region and a
// plain definition set and asked, a directed dimension set and asked, size
// data completed, the structure queried and the features updated, with a
// host error at each host call they make. Every run must end clean:
// nothing changed by a failed setter, no feature left logged by a failed
// update, no mark left, both pools back to their counts.
#include <gtest/gtest.h>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/control/tolerancing.h"
#include "host/model/feature/feature.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag hole = NULL_TAG, top = NULL_TAG, bottom = NULL_TAG, left_face = NULL_TAG, first_body = NULL_TAG,
    second_body = NULL_TAG;

void fresh_structure() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_structure_story.prt", true, &block);
    const int body = gdt_story::body_of(block);
    hole = gdt_story::feature(part, {gdt_story::cylinder(body, 10)}, 3);
    top = gdt_story::feature(part, {gdt_story::plane(body, 2, 1)});
    bottom = gdt_story::feature(part, {gdt_story::plane(body, 2, -1)});
    left_face = gdt_story::plane(body, 0, -1);
    host::control::make_tolerance_sub_feature(top, bottom);
    host::control::make_complex_tolerance_feature(hole, {bottom});
    host::control::link_tolerance_features(top, hole);
    const auto standing = [&](double x, double y) {
        const char* sizes[] = {"8", "6", "3"};
        const double corner[] = {x, y, 20};
        unsigned int made = 0;
        FEAT_create(part, "BLOCK", 3, sizes, 3, corner, 0, nullptr, 0, 0, &made);
        return FREC_ask_body(made);
    };
    first_body = standing(5, 5);
    second_body = standing(70, 30);
}

int region_and_definitions() {
    FAULTSIM_STEP(KX_GDT_set_region_parameters(1.75, 1, -22.5, 0.625));
    const KX_GDT_geometric_definition region{3, 2, 1.5, 6, first_body, second_body};
    FAULTSIM_STEP(KX_GDT_set_geometric_definition(top, &region));
    KX_GDT_geometric_definition* asked = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_geometric_definition(top, &asked));
    KX_free(asked);
    const KX_GDT_geometric_definition plain{1, 0, 0.5, 0, NULL_TAG, NULL_TAG};
    FAULTSIM_STEP(KX_GDT_set_geometric_definition(top, &plain));
    logical flag = false;
    FAULTSIM_STEP(KX_GDT_has_geometric_definition(top, &flag));
    return 0;
}

int dimension_and_size_data() {
    tag faces[] = {left_face};
    KX_GDT_face_set set{1, faces};
    KX_GDT_directed_dimension dimension{};
    dimension.faces = &set;
    dimension.tolerance.size_value_type = 1;
    dimension.tolerance.upper = {NULL_TAG, 0.1, 2};
    dimension.tolerance.lower = {NULL_TAG, 0.2, 2};
    dimension.tolerance.tol_format = 2;
    dimension.tolerance.decimal_places = 2;
    FAULTSIM_STEP(KX_GDT_set_directed_dimension(hole, &dimension));
    KX_GDT_directed_dimension* asked = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_directed_dimension(hole, &asked));
    KX_GDT_free(KX_GDT_DIRECTED_DIMENSION_RECORD, asked);
    if (asked->tolerance.keywords) {
        KX_GDT_free(KX_GDT_MODIFIERS_RECORD, asked->tolerance.keywords);
        KX_free(asked->tolerance.keywords);
    }
    KX_free(asked);
    char H[] = "H";
    KX_GDT_limits_and_fits fit{H, nullptr, 0, 7, 3, 0};
    KX_GDT_limits_and_fits_pair pair{&fit, nullptr};
    FAULTSIM_STEP(KX_GDT_set_size_data(hole, &pair));
    KX_free(pair.size_tolerance);
    return 0;
}

int structure_and_update() {
    logical flag = false;
    FAULTSIM_STEP(KX_GDT_is_retained(top, &flag));
    FAULTSIM_STEP(KX_GDT_is_linked_feature(top, &flag));
    FAULTSIM_STEP(KX_GDT_is_complex_sub_feature(bottom, &flag));
    FAULTSIM_STEP(KX_GDT_has_limits_and_fits_tolerance(hole, &flag));
    FAULTSIM_STEP(KX_GDT_has_directed_dimension(hole, &flag));
    FAULTSIM_STEP(KX_GDT_has_size_tolerance(hole, &flag));
    FAULTSIM_STEP(KX_GDT_is_complex_feature(hole, &flag));
    int n = 0;
    tag* list = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_sub_features(top, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_GDT_ask_linked_features(hole, &n, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_GDT_ask_complex_sub_features(hole, &n, &list));
    KX_free(list);
    tag out = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_super_feature(bottom, &out));
    FAULTSIM_STEP(KX_GDT_ask_complex_feature(bottom, &out));
    const tag features[] = {hole, NULL_TAG, top};
    FAULTSIM_STEP(KX_GDT_update_features(3, features));
    return 0;
}

void expect_clean(const faultsim::Story& story) {
    const faultsim::Report r = faultsim::simulate(story);
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(GdtStructureFaultSimulation, RegionParametersAndDefinitionsEndClean) {
    expect_clean({"region_and_definitions", region_and_definitions, fresh_structure});
}

TEST(GdtStructureFaultSimulation, DirectedDimensionAndSizeDataEndClean) {
    expect_clean({"dimension_and_size_data", dimension_and_size_data, fresh_structure});
}

TEST(GdtStructureFaultSimulation, StructureQueriesAndTheUpdateEndClean) {
    expect_clean({"structure_and_update", structure_and_update, fresh_structure});
}

}  // namespace
