// Depth and wall-thickness tolerances, profile data and unit bases under
// fault simulation, on the holed block with a blind hole of diameter 10
// beside the through hole: a depth tolerance set, asked and removed, a
// wall-thickness feature made between the top and the bottom, its
// tolerance replaced, asked and removed, and a profile frame's profile data
// and unit basis set and asked, with a host error at each host call they
// make. Every run must end clean: no feature left by a failed creation,
// nothing changed by a failed setter, no mark left, both pools back to
// their counts.
#include <gtest/gtest.h>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag blind = NULL_TAG, top = NULL_TAG, bottom = NULL_TAG, profile_value = NULL_TAG, basis_value = NULL_TAG;

void fresh_with_blind_hole() {
    unsigned int block = 0, cut = 0;
    const tag part = gdt_story::block_part("gdt_depth_story.prt", true, &block);
    const char* sizes[] = {"10", "16"};
    const double axis[] = {20, 25, 21, 0, 0, -1};
    FEAT_create(part, "CYLINDER", 2, sizes, 6, axis, 0, nullptr, FREC_ask_body(block), FEAT_SIGN_SUBTRACT, &cut);
    const int body = gdt_story::body_of(block);
    blind = gdt_story::feature(part, {gdt_story::cylinder(body, 5)});
    top = gdt_story::plane(body, 2, 1);
    bottom = gdt_story::plane(body, 2, -1);
    EXP_create_exp(part, "profile_value=0.125", &profile_value);
    EXP_create_exp(part, "basis_value=25", &basis_value);
}

KX_GDT_size_tolerance wall(double upper) {
    KX_GDT_size_tolerance s{};
    s.size_value_type = 1;
    s.upper = {NULL_TAG, upper, 2};
    s.lower = {NULL_TAG, 0.05, 2};
    s.tol_format = 2;
    s.decimal_places = 2;
    return s;
}


int depth_and_wall() {
    KX_GDT_depth_tolerance depth{};
    depth.upper = {NULL_TAG, 0.25, 3};
    depth.lower = {NULL_TAG, 0.125, 3};
    depth.tol_format = 2;
    depth.decimal_places = 3;
    FAULTSIM_STEP(KX_GDT_set_depth_tolerance_parms(blind, &depth));
    KX_GDT_depth_tolerance* asked = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_depth_tolerance_parms(blind, &asked));
    KX_free(asked);
    logical has = false;
    FAULTSIM_STEP(KX_GDT_has_depth_tolerance(blind, &has));
    FAULTSIM_STEP(KX_GDT_set_depth_tolerance_parms(blind, nullptr));

    tag one[] = {top}, two[] = {bottom};
    KX_GDT_face_set sets[2] = {{1, one}, {1, two}};
    KX_GDT_face_set* list[2] = {&sets[0], &sets[1]};
    KX_GDT_feature_parms parms{};
    parms.num_face_sets = 2;
    parms.face_sets = list;
    parms.pattern_type = KX_GDT_RECTANGULAR_PATTERN;
    const KX_GDT_size_tolerance first = wall(0.15), second = wall(0.3);
    tag feature = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_wall_thickness(&parms, &first, &feature));
    FAULTSIM_STEP(KX_GDT_set_wall_thickness_parms(feature, &second));
    KX_GDT_size_tolerance* thickness = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_wall_thickness_parms(feature, &thickness));
    gdt_story::drop_size_record(thickness);
    FAULTSIM_STEP(KX_GDT_has_wall_thickness(feature, &has));
    FAULTSIM_STEP(KX_GDT_set_wall_thickness_parms(feature, nullptr));
    return 0;
}

int profile_and_unit_basis() {
    tag faces[] = {top};
    KX_GDT_feature_parms parms{};
    parms.num_faces = 1;
    parms.faces = faces;
    KX_GDT_tolerance_zone zone{0, 0, NULL_TAG, 0.3, 2, 4};
    KX_GDT_frame row{};
    row.zone = &zone;
    const KX_GDT_fcf surface{5, 1, &row};
    tag feature = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_fcf(&parms, &surface, &feature));
    int n = 0;
    tag* fcfs = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_fcf_tags(feature, &n, &fcfs));
    const tag fcf = fcfs[0];
    KX_free(fcfs);

    const KX_GDT_tolerance_value value{profile_value, 0.0, 3};
    FAULTSIM_STEP(KX_GDT_set_profile_tol_data(fcf, 3, &value));
    int mode = 0;
    KX_GDT_tolerance_value read{};
    FAULTSIM_STEP(KX_GDT_ask_profile_tol_data(fcf, &mode, &read));
    FAULTSIM_STEP(KX_GDT_set_profile_tol_data(fcf, 2, nullptr));

    KX_GDT_unit_basis basis{};
    basis.kind2 = {NULL_TAG, profile_value, basis_value, 2, 0};
    FAULTSIM_STEP(KX_GDT_set_unit_basis(fcf, 2, &basis));
    basis.kind1 = {basis_value, profile_value, 0, 3, 1};
    FAULTSIM_STEP(KX_GDT_set_unit_basis(fcf, 1, &basis));
    return 0;
}

TEST(GdtDepthFaultSimulation, DepthAndWallThicknessEndClean) {
    const faultsim::Report r = faultsim::simulate({"depth_and_wall", depth_and_wall, fresh_with_blind_hole});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(GdtDepthFaultSimulation, ProfileAndUnitBasisEndClean) {
    const faultsim::Report r =
        faultsim::simulate({"profile_and_unit_basis", profile_and_unit_basis, fresh_with_blind_hole});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
