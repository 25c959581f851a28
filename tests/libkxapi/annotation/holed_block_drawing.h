// The drawing that the drafting tests, the story and the benchmark work
// on: the 100 x 50 x 20 block holed through its thickness (radius 10 at
// (50, 25)), its length the expression "len", on a drawing "SHEET1" with a
// top view at scale 0.5 (reference point (100, 200), where the middle of
// the block lies) and the front view below it at (100, 120); and the
// block's edges found by their geometry.
#ifndef TESTS_LIBKXAPI_ANNOTATION_HOLED_BLOCK_DRAWING_H
#define TESTS_LIBKXAPI_ANNOTATION_HOLED_BLOCK_DRAWING_H

#include <array>
#include <cmath>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/store/entities/curve_entities.h"
#include "kx_draw.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"

namespace kxtest {

struct HoledBlockDrawing {
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
};

// Builds it in the work part (whose modelling views exist); answers 0 or
// the status of the first call that failed.
inline int make_holed_block_drawing(tag part, HoledBlockDrawing& d) {
    if (int st = KX_MODL_create_exp("len=100")) return st;
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"len", "50", "20"};
    tag block = NULL_TAG, hole = NULL_TAG;
    if (int st = KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block)) return st;
    if (int st = KX_MODL_ask_feat_body(block, &d.body)) return st;
    double origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
    if (int st = KX_MODL_create_cylinder(2, d.body, origin, "22", "20", up, &hole)) return st;
    drawing_info_record info{};
    info.size_state = 0, info.size.size_code = 4, info.drawing_scale = 1, info.units = 1, info.projection_angle = 1;
    if (int st = KX_DRAW_create_drawing("SHEET1", &info, &d.sheet)) return st;
    if (int st = KX_DRAW_open_drawing(d.sheet)) return st;
    view_import_record v;
    KX_DRAW_initialize_view_info(&v);
    v.view_scale = 0.5;
    const double at[2] = {100, 200}, below[2] = {100, 120};
    if (int st = KX_DRAW_import_view(d.sheet, VIEW_ask_tag_of_view_name(part, "TOP"), at, &v, &d.top)) return st;
    return KX_DRAW_add_orthographic_view(d.sheet, d.top, 0, below, &d.front);
}

// The body's edge that is a line between the two points (either way
// round), or the circle about the hole's axis at the height z (none:
// NULL_TAG).
inline tag straight_edge(tag body, std::array<double, 3> a, std::array<double, 3> b) {
    tag found = NULL_TAG;
    tag_list* list = nullptr;
    if (KX_MODL_ask_body_edges(body, &list) != 0) return NULL_TAG;
    auto at = [](const double* p, const std::array<double, 3>& q) {
        return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < 1e-6;
    };
    for (tag_list* l = list; l; l = l->next) {
        if (PX_curve_ask_type(l->item) != PX_CURVE_LINE) continue;
        double e[6];
        em20_(&l->item, e);
        if ((at(e, a) && at(e + 3, b)) || (at(e, b) && at(e + 3, a))) found = l->item;
    }
    KX_MODL_delete_list(&list);
    return found;
}

inline tag rim_at(tag body, double z) {
    tag found = NULL_TAG;
    tag_list* list = nullptr;
    if (KX_MODL_ask_body_edges(body, &list) != 0) return NULL_TAG;
    for (tag_list* l = list; l; l = l->next) {
        if (PX_curve_ask_type(l->item) != PX_CURVE_CIRCLE) continue;
        double c[3];
        PX_curve_ask_centre(l->item, c);
        if (std::abs(c[2] - z) < 1e-6) found = l->item;
    }
    KX_MODL_delete_list(&list);
    return found;
}

}  // namespace kxtest

#endif
