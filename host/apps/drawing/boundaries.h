/* View boundaries: what part of a member view's hidden-line result shows.
 *
 * Kinds (DMV_ask_boundary_type), as this host numbers them:
 *   0  a closed chain of curves dependent on the view (lines and arcs),
 *      with an anchor point: the break line / detail boundary;
 *   1  the automatic rectangle: the box of the view's geometry (every view
 *      starts with it);
 *   2  the manual rectangle through two corners;
 *   3  bound by objects: the box of what the objects draw in the view.
 * Every kind but the automatic one clips the view's result to its polygon
 * (member_views.h: the view is computed again at once, its frame becomes
 * the polygon's box). Polygons are in view coordinates: a model point p
 * is (X . p, Y . p) with X, Y the view's axes (VIEW_ask_orientation).
 *
 * A chain (DMV_set_arbitrary_boundary) is checked in the view's plane, each
 * curve projected (arcs as fine polylines), ends matched within the
 * tolerance given (at least 1e-9). The answer is 0 or the first reason:
 *   5  a curve projects to a point (shorter than the tolerance);
 *   3  a curve crosses itself;
 *   1  an end of a curve meets no other curve's end (the chain does not
 *      close), or the curves make more than one loop;
 *   4  an end meets more than one other end (a non-manifold region);
 *   2  a curve crosses another away from the ends they share;
 * with *named the curve concerned (0 with the answer 0). Option 1 applies a
 * chain that passes (the view is clipped to it, its segments kept with the
 * flags given, the view's boundary-defined flag set, view_ops.h); option 0
 * only checks. A chain that fails leaves the view's boundary as it was.
 * The chain's polygon follows its curves when they change: a view computed
 * again takes the chain's present shape (the last one that passed when
 * the chain no longer closes).
 *
 * DMV_is_valid_curve answers 1 for a line or an arc of the view's part. A
 * segment (VIEW_ask_boundary_segments) keeps the curve, the flag given
 * with it, a second flag and a value (0 here). The anchor point (a point,
 * type 2) stays with the view whatever its kind.
 *
 * Everything is saved with the part (section "VBND") and rolled back by
 * undo. Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, an object
 * of the wrong kind HOST_ERR_WRONG_CLASS, a null pointer
 * HOST_ERR_NULL_ARGUMENT, a bad value HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_DRAWING_BOUNDARIES_H
#define HOST_APPS_DRAWING_BOUNDARIES_H

#define DMV_BOUNDARY_CHAIN     0
#define DMV_BOUNDARY_AUTOMATIC 1
#define DMV_BOUNDARY_MANUAL    2
#define DMV_BOUNDARY_OBJECTS   3

#define DMV_CHAIN_DISCONNECTED     1
#define DMV_CHAIN_CROSSING         2
#define DMV_CHAIN_SELF_INTERSECTING 3
#define DMV_CHAIN_NON_MANIFOLD     4
#define DMV_CHAIN_POINT            5

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct VIEW_boundary_segment_s {
    unsigned int curve;
    unsigned char flag;
    unsigned char second_flag;
    int value;
} VIEW_boundary_segment_t;

int DMV_ask_boundary_type(unsigned int view);
void DMV_set_automatic_boundary(unsigned int view);
/* Corners as model points (their projections span the rectangle). */
void DMV_set_rectangle_boundary(unsigned int view, const double corner1[3], const double corner2[3]);
int DMV_is_valid_curve(unsigned int view, unsigned int curve);
int DMV_set_arbitrary_boundary(unsigned int view, int count, const unsigned int* curves, const unsigned char* flags,
                               double tolerance, unsigned int* named, int option);
/* The chain's segments (*segments from SM_alloc, null when none) and its
 * tolerance; option 0 or 1 (1: only segments whose curves are alive). */
void VIEW_ask_boundary_segments(unsigned int view, int option, double* tolerance, VIEW_boundary_segment_t** segments,
                                int* count);
unsigned int VIEW_ask_anchor_point(unsigned int view); /* 0 when none */
void DMV_set_anchor_point(unsigned int view, unsigned int point);
void DMV_set_bound_by_objects(unsigned int view, int count, const unsigned int* objects);
/* The objects of a view bound by objects (*objects from SM_alloc). */
void VIEW_ask_included_objects(unsigned int view, int* count, unsigned int** objects);
/* 1 when the object depends on the view (belongs to it only). */
int ES_VDG_is_dependent_in_view(unsigned int object, unsigned int view);
/* ---- Associative chains ----
 * DMV_set_boundary_smart makes a chain associative: each curve gets its
 * defining points, smart points at its ends (a point shared by the two
 * curves that meet there), in the part of the view; the anchor point (0:
 * none) becomes the view's. The curves given must be the chain's. */
void DMV_set_boundary_smart(unsigned int view, int count, const unsigned int* curves, unsigned int anchor);
int DMV_is_boundary_smart(unsigned int view);
/* The defining points of a boundary curve (*points from SM_alloc; none
 * when the boundary is not associative). */
void DMV_ask_draft_points(unsigned int view, unsigned int curve, int* count, unsigned int** points);
/* The points as the boundary refers to them, in place: this host keeps the
 * points themselves, so they stay as given (dead ones become 0). */
void DMV_ask_referenced_points(int count, unsigned int* points);
/* Whether a curve's points can be edited: 0 yes; 1 the curve is not
 * dependent on the view; 2 it is no line or arc. */
int DMV_ask_curve_bp_editable(unsigned int view, unsigned int curve);
/* The chain's curves (*curves from SM_alloc). */
void DMV_get_boundary_segments(unsigned int view, int* count, unsigned int** curves);
/* Whether the point defines one of the curves given: 1 with *position (its
 * end, 0 start, 1 end, of the first curve) and the one or two curves it
 * defines (*second 0 when one); else 0. */
int DMV_get_curves_of_point(unsigned int view, int count, const unsigned int* curves, unsigned int point,
                            int* position, unsigned int* first, unsigned int* second);
/* Moves the ends of the curves at the old point to the new point and puts
 * the new point in its place among the defining points: 1, or 0 when the
 * old point defines neither curve. The chain is not checked here. */
int DMV_edit_boundary_curve(unsigned int view, unsigned int new_point, unsigned int old_point, int position,
                            unsigned int first, unsigned int second);

/* 1 for a section edge (a section solid's boundary edge, 198 subtype 1). */
int SXE_is_curve_a_sxedge(unsigned int curve);
/* The old view routine that redraws a view with its new frame: mode 4 (a
 * drawing's view) or 1, the view's display sequence (0 when not shown). */
void gt682_(const int* mode, const int* sequence, const unsigned int* view);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
