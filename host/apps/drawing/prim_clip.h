/* Clipping primitives of member views: a caller's own points, polylines and
 * arcs cut at a view's boundary, in the view's 2D coordinates (x, y; z is
 * carried along).
 *
 * A clipping context is a block of DSS_PRIM_CLIP_CONTEXT_SIZE bytes that the
 * caller allocates and the host fills (DSS_PRIM_init_clip_for_kx): the view,
 * its boundary as it stood when the session began and a serial number. The
 * host keeps the addresses of the live contexts; DSS_PRIM_is_valid_kx_data
 * answers 1 only for a live context begun for that view (it never reads a
 * block that is not live), DSS_PRIM_end_clip_for_kx forgets it (the block
 * stays the caller's to free). The boundary is the view's chain of curves
 * when the view is bounded by one that still closes (boundaries.h, kind 0:
 * its lines and arcs in the view's plane, exact; arcs seen at a slant as
 * fine polylines of their projection), inside by the even-odd rule; else
 * the view's rectangle clip (VIEW_ask_xy_clip: x min, x max, y min, y max).
 * Pieces come in the order of the curve cut. DSS_PRIM_manual_clipping_needed
 * answers 1 when that rectangle is degenerate (no width or no height): such
 * a view has nothing the host can cut to.
 *
 * The clippers answer 0 when the curve lies wholly outside, 1 when it lies
 * wholly inside (touching the boundary counts as inside), 2 when it is cut;
 * only with 2 do they hand back pieces (*pieces, *count; the array and every
 * array it addresses are persistent blocks of the caller, freed with
 * SM_free). A point is never cut. Polyline points are three doubles each; a
 * polyline of n segments has n + 1 points. Arc angles are radians, counter-
 * clockwise from the view's x axis; arc pieces keep the arc's own angle
 * range (a piece may run past 2 pi when it crosses angle 0 of a full circle).
 * A context that is not live for the view raises HOST_ERR_BAD_ARGUMENT.
 */
#ifndef HOST_APPS_DRAWING_PRIM_CLIP_H
#define HOST_APPS_DRAWING_PRIM_CLIP_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

#define DSS_PRIM_CLIP_CONTEXT_SIZE 104

enum { DSS_PRIM_PIECE_POINT = 0, DSS_PRIM_PIECE_POLYLINE = 1, DSS_PRIM_PIECE_ARC = 2 };

/* One piece handed back by a clipper (40 bytes). */
typedef struct DSS_PRIM_piece_s {
    int kind;
    int pad;
    union {
        double point[3];
        struct {
            int segments;
            int pad2;
            double* points;
        } polyline;
        struct {
            double* centre;
            double radius;
            double start;
            double end;
        } arc;
    } u;
} DSS_PRIM_piece_t;

int DSS_PRIM_manual_clipping_needed(unsigned int view);
void DSS_PRIM_init_clip_for_kx(void* context, unsigned int view);
int DSS_PRIM_is_valid_kx_data(const void* context, unsigned int view);
void DSS_PRIM_end_clip_for_kx(void* context, unsigned int view);
int DSS_PRIM_clip_point(void* context, const double point[3], DSS_PRIM_piece_t** pieces, int* count);
int DSS_PRIM_clip_polyline(void* context, int segments, const double* points, DSS_PRIM_piece_t** pieces,
                           int* count);
int DSS_PRIM_clip_arc(void* context, const double centre[3], double radius, double start, double end,
                      DSS_PRIM_piece_t** pieces, int* count);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
