/* The view clipping session: a caller's own points, arcs and polylines cut
 * at the boundary of a member view.
 *
 * KX_VIEW_begin_view_clipping opens a session on a member view whose
 * break-line boundary is defined and hands back a context; each clip call
 * passes the same view and context; KX_VIEW_end_view_clipping closes the
 * session (a later use of the context answers 1170035). The context is the
 * caller's: free it with KX_free after the end.
 *
 * Coordinates are the view's (x, y; z carried along); the boundary is the
 * view's clip rectangle. The clip result is 0 when the curve lies outside,
 * 1 when it lies inside, 2 when it was cut: only then do the arc and
 * polyline functions hand back pieces. Arc angles are radians, counter-
 * clockwise from the view's x axis, start below end, both not negative; a
 * piece of a full circle may run past 2 pi. Polyline points are three
 * doubles each. The piece arrays, and every piece's point array, are the
 * caller's, freed with KX_free.
 *
 * Codes: 1170026 to 1170036 (kx_codes.h), 1105004 for a null view or one
 * that is not a member view.
 */
#ifndef KX_VIEW_CLIP_H
#define KX_VIEW_CLIP_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KX_VIEW_clip_arc_s {
    double center[3];
    double radius;
    double start_angle;
    double end_angle;
} clip_arc_record;

typedef struct KX_VIEW_clip_polyline_s {
    double* points; /* num_points x (x, y, z) */
    int num_points;
} clip_polyline_record;

KXAPI int KX_VIEW_begin_view_clipping(tag view, void** context);
KXAPI int KX_VIEW_end_view_clipping(void* context, tag view);
KXAPI int KX_VIEW_clip_point_to_view(tag view, void* context, const double point[3], int* result);
KXAPI int KX_VIEW_clip_arc_to_view(tag view, void* context, const clip_arc_record* arc, clip_arc_record** pieces,
                                   int* count, int* result);
KXAPI int KX_VIEW_clip_polyline_to_view(tag view, void* context, const clip_polyline_record* polyline,
                                        clip_polyline_record** pieces, int* count, int* result);

#ifdef __cplusplus
}
#endif

#endif
