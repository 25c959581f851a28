/* View boundaries of member views: a closed chain of curves dependent on
 * the view (the break line / detail boundary, with its anchor point), the
 * automatic rectangle, a manual rectangle through two corners of the
 * drawing, and a boundary bound by objects. The view shows only what lies
 * inside its boundary.
 *
 * Boundary kinds (KX_DRAW_ask_boundary_type): 1 break line / detail
 * boundary, 2 automatic rectangle, 3 manual rectangle, 4 bound by objects.
 * Arrays answered are freed with KX_free; boundary curve records with
 * KX_DRAW_free_boundary. */
#ifndef KX_DRAW_BOUNDARY_H
#define KX_DRAW_BOUNDARY_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_DRAW_BOUNDARY_BREAK_DETAIL 1
#define KX_DRAW_BOUNDARY_AUTO_RECT    2
#define KX_DRAW_BOUNDARY_MANUAL_RECT  3
#define KX_DRAW_BOUNDARY_BY_OBJECTS   4

typedef struct KX_DRAW_boundary_curve_s {
    tag curve;
    logical segment_flag;
    int point_count; /* defining points: 0 when the boundary is not associative */
    tag* points;
    int segment_value;
} KX_DRAW_boundary_curve;

KXAPI int KX_DRAW_define_view_boundary(tag view, int curve_count, tag** curves);
KXAPI int KX_DRAW_ask_boundary_curves(tag view, double* tolerance, int* curve_count,
                                      KX_DRAW_boundary_curve** curves);
KXAPI int KX_DRAW_define_view_auto_rect(tag view);
KXAPI int KX_DRAW_define_view_manual_rect(tag view, double x1, double y1, double x2, double y2);
KXAPI int KX_DRAW_set_view_anchor(tag view, tag point);
KXAPI int KX_DRAW_ask_view_anchor(tag view, tag* point);
KXAPI int KX_DRAW_define_bound_by_objects(tag view, int count, tag* objects);
KXAPI int KX_DRAW_ask_bound_by_objects(tag view, int* count, tag** objects);
KXAPI int KX_DRAW_ask_boundary_type(tag view, int* kind);
KXAPI int KX_DRAW_free_boundary(int curve_count, KX_DRAW_boundary_curve* curves);
KXAPI int KX_DRAW_set_boundary_assoc(tag view, int* curve_count, KX_DRAW_boundary_curve** curves);
KXAPI int KX_DRAW_edit_boundary_point(tag defining_point, tag new_point, tag view);

#ifdef __cplusplus
}
#endif

#endif
