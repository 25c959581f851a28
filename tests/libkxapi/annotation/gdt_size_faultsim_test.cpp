// Size and limits-and-fits tolerances and the unit basis under fault
// simulation, on the holed block: a hole feature made with its size
// tolerance, a slab given one, both changed, fitted and read, and a
// straightness frame's unit basis read as expressions, with a host error at
// each host call they make. Every run must end clean: no feature left by a
// failed creation, nothing changed by a failed setter, no mark left, both
// pools back to their counts.
#include <gtest/gtest.h>

#include "host/apps/tolerancing/tolerance_features.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag hole_face = NULL_TAG, slab = NULL_TAG, straightness = NULL_TAG;

void fresh_with_frame() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_size_story.prt", true, &block);
    const int body = gdt_story::body_of(block);
    hole_face = gdt_story::cylinder(body, 10);
    const tag top = gdt_story::plane(body, 2, 1);
    slab = gdt_story::feature(part, {top, gdt_story::plane(body, 2, -1)}, 4);
    // A straightness of the top per unit length, its two values numbers.
    const tag feature = gdt_story::feature(part, {top});
    FCF_data_t data{};
    data.characteristic = 2;
    data.first.zone.shape = 5;
    data.first.zone.value.no_expression = 1;
    data.first.zone.value.mm = {0, 0.02, 2};
    TOL_value_t per{};
    per.no_expression = 1;
    per.mm = {0, 25, 0};
    FCF_expression_modifier_t m{};
    m.first = data.first.zone.value;
    m.second = &per;
    data.first.zone.expression_modifier = &m;
    data.first.zone.num_expression_modifiers = 1;
    straightness = TOL_FEAT_add_fcf(feature, &data);
}

KX_GDT_size_tolerance size_parms(double upper, double lower) {
    KX_GDT_size_tolerance s{};
    s.size_value_type = 1;
    s.upper = {NULL_TAG, upper, 3};
    s.lower = {NULL_TAG, lower, 3};
    s.tol_format = 3;
    s.decimal_places = 3;
    return s;
}


int sizes() {
    tag faces[] = {hole_face};
    KX_GDT_feature_parms parms{};
    parms.num_faces = 1;
    parms.faces = faces;
    parms.feature_type = 3;
    parms.pattern_type = KX_GDT_RADIAL_PATTERN;
    const KX_GDT_size_tolerance size = size_parms(0.05, 0.02);
    tag hole = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_size_tolerance(&parms, &size, &hole));
    FAULTSIM_STEP(KX_GDT_add_size_tolerance(slab, &size));
    const KX_GDT_size_tolerance wider = size_parms(0.1, 0.1);
    FAULTSIM_STEP(KX_GDT_set_size_tolerance_parms(slab, &wider));
    KX_GDT_size_tolerance* asked = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_size_tolerance_parms(slab, &asked));
    gdt_story::drop_size_record(asked);
    tag size_tag = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_size_tolerance_tag(slab, &size_tag));
    char H[] = "H";
    const KX_GDT_limits_and_fits fit{H, nullptr, 0, 7, 3, 1};
    FAULTSIM_STEP(KX_GDT_set_limits_and_fits_tolerance_parms(hole, &fit));
    KX_GDT_limits_and_fits_pair* pair = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_limits_and_fits_tolerance_parms(hole, &pair));
    KX_GDT_free(KX_GDT_LIMITS_AND_FITS_RECORD, pair);
    FAULTSIM_STEP(KX_GDT_set_size_tolerance_parms(slab, nullptr));
    int type = 0;
    KX_GDT_unit_basis* basis = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_unit_basis(straightness, &type, &basis));
    KX_free(basis);
    return 0;
}

TEST(GdtSizeFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({"sizes", sizes, fresh_with_frame});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
