// Tolerancing views, inheritance, export and the legacy upgrade under fault
// simulation, on the holed block's drawing (top and front views) with datum
// A on the block's bottom, an instance of the hole's feature in the model's
// top view (a tolerancing view), a position frame symbol and a diameter
// dimension on the hole's rim: the view asked, its instances inherited onto
// the drawing, the part's tolerancing exported and the two legacy objects
// upgraded into one feature, with a host error at each host call they
// make. Every run must end clean: no instance left by a failed inheritance,
// no feature or frame left by a failed upgrade, no mark left, both pools
// back to their counts.
#include <gtest/gtest.h>

#include "host/apps/drawing/drawings.h"
#include "host/apps/tolerancing/tolerance_export.h"
#include "host/apps/tolerancing/tolerance_views.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag model_top = NULL_TAG, frame_symbol = NULL_TAG, dimension = NULL_TAG;

void fresh_drawing() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("gdt_views_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing d;
    kxtest::make_holed_block_drawing(part, d);
    const int body = host::kernel::entity_of(d.body);
    gdt_story::datum_feature(part, gdt_story::plane(body, 2, -1), "A");
    const tag hole = gdt_story::feature(part, {gdt_story::cylinder(body, 10)});
    model_top = VIEW_ask_tag_of_view_name(part, "TOP");
    const double origin[3] = {50, 25, 20}, point[3] = {0, 0, 0};
    tag instance = NULL_TAG;
    KX_GDT_create_instance(9, hole, model_top, NULL_TAG, origin, point, &instance);
    TOL_FEAT_set_gdt_view(model_top, 1);
    const tag rim = kxtest::rim_at(d.body, 20);
    const annotation_assoc on_rim{rim, d.top, 3, 0, NULL_TAG, {0, 0}};
    const double at[3] = {130, 220, 0}, leader[3] = {120, 210, 0};
    const auto lines = kxtest::lines_of({"<&70><+>POSITION<+>DIA0.25(M)<+>A<+><&90>"});
    KX_DRF_create_gdt_symbol(1, lines.data(), at, 3, 1, &on_rim, leader, 2, &frame_symbol);
    const annotation_assoc diameter{rim, d.top, 3, 25, NULL_TAG, {0, 0}};
    const dimension_text none{nullptr, 0, nullptr};
    const double dim_at[3] = {108, 206, 0};
    KX_DRF_create_diameter_dim(&diameter, &none, dim_at, &dimension);
}

int views_and_inheritance() {
    logical is = false;
    FAULTSIM_STEP(KX_GDT_is_gdt_view(model_top, &is));
    double matrix[9];
    FAULTSIM_STEP(KX_GDT_ask_gdt_view_matrix(model_top, matrix));
    FAULTSIM_STEP(KX_GDT_inherit_model_gdt_to_drawing(model_top));
    FAULTSIM_STEP(KX_GDT_export(NULL_TAG, "gdt_views_story.txt", 0, TOL_EXPORT_REPLACE));
    return 0;
}

int legacy_upgrade() {
    const tag objects[] = {frame_symbol, dimension};
    const double deviations[2] = {0.05, -0.02};
    tag feature = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_upgrade_legacy_feature(2, objects, 4, 3, 0, 0, deviations, &feature));
    return 0;
}

TEST(GdtViewsFaultSimulation, ViewsInheritanceAndExportEndClean) {
    const faultsim::Report r = faultsim::simulate({"views_and_inheritance", views_and_inheritance, fresh_drawing});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(GdtViewsFaultSimulation, LegacyUpgradeEndsClean) {
    const faultsim::Report r = faultsim::simulate({"legacy_upgrade", legacy_upgrade, fresh_drawing});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
