// The operations on a tolerance feature under fault simulation, on the
// holed block with a counterbore: its parameters, type, description and
// faces asked and set (a stepped hole's faces through the host's check),
// and the predicates, with a host error at each host call they make. Every
// run must end clean: the feature as it was after a failed setter, no mark,
// both pools back to their counts.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// The block's faces and two tolerance features, made afresh before each
// run: `plain` on the hole (radial pattern, described), `stepped` a
// stepped hole on the hole and the counterbore.
tag hole = NULL_TAG, bore = NULL_TAG, floor_face = NULL_TAG, top = NULL_TAG, bottom = NULL_TAG;
tag plain = NULL_TAG, stepped = NULL_TAG;

void fresh_with_counterbore() {
    unsigned int block = 0, counterbore = 0;
    const tag part = gdt_story::block_part("gdt_feature_story.prt", true, &block);
    const char* bore_sizes[] = {"30", "6"};
    const double bore_axis[] = {50, 25, 15, 0, 0, 1};
    FEAT_create(part, "CYLINDER", 2, bore_sizes, 6, bore_axis, 0, nullptr, FREC_ask_body(block),
                FEAT_SIGN_SUBTRACT, &counterbore);
    const int body = gdt_story::body_of(block);
    hole = gdt_story::cylinder(body, 10);
    bore = gdt_story::cylinder(body, 15);
    floor_face = gdt_story::plane(body, 2, 1, 15);
    top = gdt_story::plane(body, 2, 1, 20);
    bottom = gdt_story::plane(body, 2, -1, 0);
    plain = gdt_story::feature(part, {hole}, 7, KX_GDT_RADIAL_PATTERN, "BORE");
    stepped = gdt_story::feature(part, {hole, bore}, 21, 0, nullptr);
}

int queries() {
    KX_GDT_feature_parms* parms = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_feature_parms(plain, &parms));
    if (parms->pattern_type != KX_GDT_ARBITRARY_PATTERN) return 1;
    FAULTSIM_STEP(KX_GDT_free(KX_GDT_FEATURE_PARMS_RECORD, parms));
    KX_free(parms->description);
    KX_free(parms->keywords);
    KX_free(parms);
    KX_GDT_feature_type type = -1;
    FAULTSIM_STEP(KX_GDT_ask_feature_type(plain, &type));
    KX_GDT_description* description = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_description(plain, &description));
    FAULTSIM_STEP(KX_GDT_free(KX_GDT_DESCRIPTION_RECORD, description));
    KX_free(description);
    int n = 0;
    tag* faces = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_faces(stepped, &n, &faces));
    KX_free(faces);
    logical flag = false;
    FAULTSIM_STEP(KX_GDT_is_datum(plain, &flag));
    FAULTSIM_STEP(KX_GDT_is_feature_of_size(plain, &flag));
    return faultsim::step("KX_GDT_is_tolerance_feature", [&] { return KX_GDT_is_tolerance_feature(plain) ? 0 : 1; });
}

int setters() {
    char first[] = "SLOT", second[] = "2X";
    const KX_GDT_description description{first, second};
    FAULTSIM_STEP(KX_GDT_set_description(plain, &description));
    const tag planes[] = {top, bottom};
    FAULTSIM_STEP(KX_GDT_set_faces(plain, 2, planes));
    const tag steps[] = {bore, hole, floor_face};
    return faultsim::step("KX_GDT_set_faces", [&] { return KX_GDT_set_faces(stepped, 3, steps); });
}

struct Story {
    const char* name;
    int (*run)();
};

class GdtFeatureFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(GdtFeatureFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_counterbore});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

INSTANTIATE_TEST_SUITE_P(FeatureOperations, GdtFeatureFaultSimulation,
                         ::testing::Values(Story{"queries", queries}, Story{"setters", setters}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace
