// Datum targets under fault simulation, on the holed block with datum A on
// its bottom face: each of the six creators, the inquiries, the targets of
// A, the datum of a target and an identifier instance's crosshatch, with a
// host error at each host call they make. Every run must end clean: no
// target, sheet, body or expression left by a failed creation, no mark of
// it left (a successful rectangular or diametrical creation keeps its own
// mark, as the clean run does), both pools back to their counts.
#include <gtest/gtest.h>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/base/services/objects.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_gdt_target.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag a = NULL_TAG, centre = NULL_TAG, corner = NULL_TAG, far_end = NULL_TAG, instance = NULL_TAG;
tag lines[4] = {};

void fresh() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_target_story.prt", true, &block);
    const int body = gdt_story::body_of(block);
    a = gdt_story::datum_feature(part, gdt_story::plane(body, 2, -1), "A");
    const double at[3] = {20, 25, 0}, at2[3] = {30, 12, 0}, at3[3] = {35, 12, 0};
    ES_create_point(at, &centre);
    ES_create_point(at2, &corner);
    ES_create_point(at3, &far_end);
    const double ends[4][6] = {{70, 5, 0, 85, 5, 0}, {85, 5, 0, 85, 13, 0}, {85, 13, 0, 70, 13, 0}, {70, 13, 0, 70, 5, 0}};
    for (int i = 0; i < 4; ++i) ES_create_line_in_part(part, ends[i], &lines[i]);
    instance = host::objects::create({TOL_FEAT_ask_ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 1, part});
}

int points_and_lines() {
    KX_GDT_target_point p{corner, {}, a, 3};
    tag point = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_target_point(&p, &point));
    KX_GDT_target_line l{corner, far_end, {}, {}, a, 4};
    tag line = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_target_line(&l, &line));
    KX_GDT_target_cyl_area c{a, 5, corner, far_end, {}, {}};
    tag cyl = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_target_cyl_area(&c, &cyl));
    KX_GDT_target_point pa{};
    FAULTSIM_STEP(KX_GDT_ask_target_point_parms(point, &pa));
    KX_GDT_target_line la{};
    FAULTSIM_STEP(KX_GDT_ask_target_line_parms(line, &la));
    KX_GDT_target_cyl_area ca{};
    FAULTSIM_STEP(KX_GDT_ask_target_cyl_parms(cyl, &ca));
    tag datum = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_datum_of_target(line, &datum));
    int n = 0;
    tag* targets = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_targets_of_datum(a, &n, &targets));
    KX_free(targets);
    FAULTSIM_STEP(KX_GDT_set_target_area_xhatch(instance, -30.0, 2.5));
    double angle = 0, distance = 0;
    FAULTSIM_STEP(KX_GDT_ask_target_area_xhatch(instance, &angle, &distance));
    return 0;
}

int areas() {
    KX_GDT_target_rect_area r{};
    r.datum_feature = a;
    r.point = centre;
    r.length = {NULL_TAG, 10, 2};
    r.height = {NULL_TAG, 6, 2};
    tag rect = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_target_rect_area(&r, &rect));
    KX_GDT_target_rect_area ra{};
    FAULTSIM_STEP(KX_GDT_ask_target_rect_parms(rect, &ra));

    KX_GDT_target_dia_area d{};
    d.datum_feature = a;
    d.centre = centre;
    d.outer_diameter = {NULL_TAG, 10, 1};
    d.inner_diameter = {NULL_TAG, 4, 1};
    tag dia = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_target_dia_area(&d, &dia));
    KX_GDT_target_dia_area da{};
    FAULTSIM_STEP(KX_GDT_ask_target_dia_parms(dia, &da));

    KX_GDT_target_udef_area u{};
    u.datum_feature = a;
    u.curves = lines;
    u.num_curves = 4;
    u.trim_point[0] = 77, u.trim_point[1] = 9;
    tag udef = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_create_target_udef_area(&u, &udef));
    KX_GDT_target_udef_area ua{};
    FAULTSIM_STEP(KX_GDT_ask_target_udef_parms(udef, &ua));
    KX_GDT_free(KX_GDT_TARGET_UDEF_AREA_RECORD, &ua);
    return 0;
}

TEST(GdtTargetFaultSimulation, PointsLinesAndCylindersEndClean) {
    const faultsim::Report r = faultsim::simulate({"target_points_and_lines", points_and_lines, fresh});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(GdtTargetFaultSimulation, AreasEndClean) {
    const faultsim::Report r = faultsim::simulate({"target_areas", areas, fresh});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
