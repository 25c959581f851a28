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
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"

namespace kxtest {

struct HoledBlockDrawing {
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
};

// A new drawing of that name, opened, with the part's top view on it at
// the scale, its reference point at `at`.
inline int open_drawing_with_top_view(tag part, const char* name, double scale, const double at[2], tag& sheet,
                                      tag& top) {
    drawing_info_record info{};
    info.size_state = 0, info.size.size_code = 4, info.drawing_scale = 1, info.units = 1, info.projection_angle = 1;
    if (int st = KX_DRAW_create_drawing(name, &info, &sheet)) return st;
    if (int st = KX_DRAW_open_drawing(sheet)) return st;
    view_import_record v;
    KX_DRAW_initialize_view_info(&v);
    v.view_scale = scale;
    return KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), at, &v, &top);
}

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
    const double at[2] = {100, 200}, below[2] = {100, 120};
    if (int st = open_drawing_with_top_view(part, "SHEET1", 0.5, at, d.sheet, d.top)) return st;
    return KX_DRAW_add_orthographic_view(d.sheet, d.top, 0, below, &d.front);
}

// The body's edge that is a line between the two points (either way
// round), or NULL_TAG.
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

// The association with the end of the line or straight edge that lies at
// p (modifier 1 its first end, 2 its second), drawn in the view.
inline annotation_assoc end_at(tag object, tag view, std::array<double, 3> p) {
    double e[6];
    em20_(&object, e);
    const bool first = std::hypot(e[0] - p[0], e[1] - p[1], e[2] - p[2]) < 1e-6;
    return {object, view, 1, first ? 1 : 2, NULL_TAG, {0, 0}};
}

// The last circular edge of the body whose centre the predicate accepts,
// or NULL_TAG.
template <class Pred>
tag circular_edge_where(tag body, Pred accepts) {
    tag found = NULL_TAG;
    tag_list* list = nullptr;
    if (KX_MODL_ask_body_edges(body, &list) != 0) return NULL_TAG;
    for (tag_list* l = list; l; l = l->next) {
        if (PX_curve_ask_type(l->item) != PX_CURVE_CIRCLE) continue;
        double c[3];
        PX_curve_ask_centre(l->item, c);
        if (accepts(static_cast<const double*>(c))) found = l->item;
    }
    KX_MODL_delete_list(&list);
    return found;
}

// The body's circular edge at the height z (none: NULL_TAG).
inline tag rim_at(tag body, double z) {
    return circular_edge_where(body, [z](const double* c) { return std::abs(c[2] - z) < 1e-6; });
}

// The plate of the centerline tests: 200 x 100 x 10, holed through with
// radius 5 at (50, 25), (150, 25), (150, 75) and (50, 75) (the holes in
// that order), on a drawing "PLATE" with its top view at scale 1 whose
// reference point (150, 150) is where the middle of the plate lies.
struct HoledPlateDrawing {
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG;
    std::array<tag, 4> holes{};  // the cylinder features
};
inline constexpr std::array<std::array<double, 2>, 4> kPlateHoles{{{50, 25}, {150, 25}, {150, 75}, {50, 75}}};
inline constexpr double kPlateViewAt[2] = {150, 150};

inline int make_holed_plate_drawing(tag part, HoledPlateDrawing& d) {
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"200", "100", "10"};
    tag block = NULL_TAG;
    if (int st = KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block)) return st;
    if (int st = KX_MODL_ask_feat_body(block, &d.body)) return st;
    for (std::size_t i = 0; i < kPlateHoles.size(); ++i) {
        double origin[3] = {kPlateHoles[i][0], kPlateHoles[i][1], -1}, up[3] = {0, 0, 1};
        if (int st = KX_MODL_create_cylinder(2, d.body, origin, "12", "10", up, &d.holes[i])) return st;
    }
    return open_drawing_with_top_view(part, "PLATE", 1, kPlateViewAt, d.sheet, d.top);
}

// Frees a centerline's info record as its caller must: the line blocks
// with their segments and points, the arcs with their segments and the
// first arc's associations, the associations and the record.
inline void free_centerline_info(centerline_info* info) {
    if (!info) return;
    for (int i = 0; i < info->num_line_subentities && info->line_subentities; ++i) {
        KX_free(info->line_subentities[i].segments);
        KX_free(info->line_subentities[i].points);
    }
    for (int i = 0; i < info->num_arcs && info->arcs; ++i) KX_free(info->arcs[i].segments);
    if (info->arcs) KX_free(info->arcs[0].assoc_info);
    KX_free(info->line_subentities);
    KX_free(info->arcs);
    KX_free(info->assoc_info);
    KX_free(info);
}

// The body's circular edge about (x, y) at the height z (none: NULL_TAG).
inline tag rim_about(tag body, double x, double y, double z) {
    return circular_edge_where(body, [=](const double* c) { return std::hypot(c[0] - x, c[1] - y, c[2] - z) < 1e-6; });
}

}  // namespace kxtest

#endif
