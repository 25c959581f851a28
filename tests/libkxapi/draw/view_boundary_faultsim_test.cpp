// A story of view boundaries under fault simulation: manual and automatic
// rectangles, a chain of curves around part of the front view, its curves
// read back, made associative and a corner moved, bound by objects, the anchor point, and a break region made,
// placed and removed. A host error at each
// host call it makes must end clean, with the drawing and the model as
// before a call that failed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/vde.h"
#include "host/store/entities/curve_entities.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_draw_boundary.h"
#include "kx_draw_broken_view.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_so.h"
#include "tests/libkxapi/draw/draw_story.h"
#include "tests/support/faultsim.h"

namespace {

using faultsim::step;

tag part = NULL_TAG;

// A line of the view between two sheet points, dependent on the view.
tag line_in(tag view, std::array<double, 2> a, std::array<double, 2> b) {
    double r[9];
    VIEW_ask_orientation(view, r);
    double ends[6];
    int at = 0;
    for (const auto& s : {a, b}) {
        const auto v = host::drawing::sheet_point_to_view(view, s);
        for (int k = 0; k < 3; ++k) ends[at++] = v[0] * r[k] + v[1] * r[3 + k];
    }
    unsigned int l = 0;
    ES_create_line_in_part(part, ends, &l);
    VDE_convert_to_view(view, l);
    return l;
}

// A smart point at model coordinates c.
tag smart_point(const double c[3]) {
    tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    for (int k = 0; k < 3; ++k) KX_SO_create_scalar_double(part, 0, c[k], &s[k]);
    tag point = NULL_TAG;
    KX_SO_create_point_3_scalars(part, 0, s, &point);
    return point;
}

// What the steps work on, made before them: the holed block, its top view
// and the front view below it on the drawing, the chain of lines around
// part of the front view, the lines of a break region (its right half),
// the point the chain's corner moves to and the anchor point.
struct Setting {
    tag body = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
    std::array<tag, 4> chain{};
    std::array<KX_DRAW_break_region_curve, 4> right{};
    tag moved_to = NULL_TAG, anchor = NULL_TAG;
} setting;

void fresh_with_part() {
    part = draw_story::fresh_part("view_boundary_story.prt");
    setting = Setting{};
    KX_initialize();
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"100", "50", "20"};
    tag block = NULL_TAG, cut = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block);
    KX_MODL_ask_feat_body(block, &setting.body);
    double origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
    KX_MODL_create_cylinder(2, setting.body, origin, "22", "20", up, &cut);
    drawing_info_record info{};
    info.size_state = KX_DRAW_METRIC_SIZE;
    info.size.size_code = 4;
    info.drawing_scale = 1.0;
    info.units = 1;
    info.projection_angle = 1;
    tag sheet = NULL_TAG;
    KX_DRAW_create_drawing("SHEET1", &info, &sheet);
    KX_DRAW_open_drawing(sheet);
    view_import_record vi;
    KX_DRAW_initialize_view_info(&vi);
    tag model_top = NULL_TAG;
    KX_VIEW_ask_tag_of_view_name("TOP", &model_top);
    const double at_top[2] = {100, 200}, below[2] = {100, 100};
    KX_DRAW_import_view(sheet, model_top, at_top, &vi, &setting.top);
    KX_DRAW_add_orthographic_view(sheet, setting.top, 0, below, &setting.front);
    const tag front = setting.front;
    setting.chain = {line_in(front, {40, 80}, {100, 80}), line_in(front, {100, 80}, {100, 120}),
                     line_in(front, {100, 120}, {40, 120}), line_in(front, {40, 120}, {40, 80})};
    setting.right = {KX_DRAW_break_region_curve{line_in(front, {100, 80}, {160, 80}), 0, 0},
                     KX_DRAW_break_region_curve{line_in(front, {160, 80}, {160, 120}), 1, 1},
                     KX_DRAW_break_region_curve{line_in(front, {160, 120}, {100, 120}), 0, 1},
                     KX_DRAW_break_region_curve{line_in(front, {100, 120}, {100, 80}), 0, 0}};
    // The chain's corner at (100, 80) goes to (90, 80).
    double r[9];
    VIEW_ask_orientation(front, r);
    const auto moved = host::drawing::sheet_point_to_view(front, {90, 80});
    double to[3];
    for (int k = 0; k < 3; ++k) to[k] = moved[0] * r[k] + moved[1] * r[3 + k];
    setting.moved_to = smart_point(to);
    const double c[3] = {30, 0, 10};
    setting.anchor = smart_point(c);
}

int story() {
    const tag front = setting.front, top = setting.top;
    if (int st = step("KX_DRAW_define_view_manual_rect",
                      [&] { return KX_DRAW_define_view_manual_rect(front, 100, 120, 40, 80); }))
        return st;
    int kind = 0;
    if (int st = step("KX_DRAW_ask_boundary_type", [&] { return KX_DRAW_ask_boundary_type(front, &kind); })) return st;
    if (int st = step("KX_DRAW_define_view_auto_rect", [&] { return KX_DRAW_define_view_auto_rect(front); })) return st;
    tag* list = setting.chain.data();
    if (int st = step("KX_DRAW_define_view_boundary", [&] { return KX_DRAW_define_view_boundary(front, 4, &list); }))
        return st;
    double tol = 0;
    int n = 0;
    KX_DRAW_boundary_curve* curves = nullptr;
    if (int st = step("KX_DRAW_ask_boundary_curves",
                      [&] { return KX_DRAW_ask_boundary_curves(front, &tol, &n, &curves); }))
        return st;
    if (int st = step("KX_DRAW_free_boundary", [&] { return KX_DRAW_free_boundary(n, curves); })) return st;
    // The chain made associative; its corner at (100, 80) moved.
    curves = nullptr;
    if (int st = step("KX_DRAW_set_boundary_assoc", [&] { return KX_DRAW_set_boundary_assoc(front, &n, &curves); }))
        return st;
    const tag corner_point = n > 0 && curves[0].point_count == 2 ? curves[0].points[1] : NULL_TAG;
    if (int st = step("KX_DRAW_free_boundary", [&] { return KX_DRAW_free_boundary(n, curves); })) return st;
    if (int st = step("KX_DRAW_edit_boundary_point",
                      [&] { return KX_DRAW_edit_boundary_point(corner_point, setting.moved_to, front); }))
        return st;
    const tag point = setting.anchor;
    if (int st = step("KX_DRAW_set_view_anchor", [&] { return KX_DRAW_set_view_anchor(front, point); })) return st;
    tag anchor = NULL_TAG;
    if (int st = step("KX_DRAW_ask_view_anchor", [&] { return KX_DRAW_ask_view_anchor(front, &anchor); })) return st;
    if (int st = step("KX_DRAW_define_bound_by_objects",
                      [&] { return KX_DRAW_define_bound_by_objects(top, 1, &setting.body); }))
        return st;
    tag* objects = nullptr;
    if (int st = step("KX_DRAW_ask_bound_by_objects", [&] { return KX_DRAW_ask_bound_by_objects(top, &n, &objects); }))
        return st;
    if (int st = step("KX_free", [&] {
            KX_free(objects);
            return 0;
        }))
        return st;
    tag region = NULL_TAG;
    if (int st = step("KX_DRAW_create_break_region",
                      [&] { return KX_DRAW_create_break_region(front, point, 4, setting.right.data(), &region); }))
        return st;
    tag* regions = nullptr;
    if (int st = step("KX_DRAW_ask_break_regions", [&] { return KX_DRAW_ask_break_regions(front, &n, &regions); }))
        return st;
    if (int st = step("KX_free", [&] {
            KX_free(regions);
            return 0;
        }))
        return st;
    KX_DRAW_break_region_data data{};
    if (int st = step("KX_DRAW_ask_break_region_data", [&] { return KX_DRAW_ask_break_region_data(region, &data); }))
        return st;
    data.position_kind = 1, data.position_value = 15;
    if (int st = step("KX_DRAW_set_break_region_data", [&] { return KX_DRAW_set_break_region_data(region, &data); }))
        return st;
    return step("KX_DRAW_remove_break_region", [&] { return KX_DRAW_remove_break_region(region); });
}

TEST(ViewBoundaryFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"view boundaries", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    for (const faultsim::Fault& f : r.faults) ADD_FAILURE() << faultsim::describe(f);
}

}  // namespace
