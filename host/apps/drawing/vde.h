/* View-dependent edits and view dependency.
 *
 * An object can look different in one view than in the model. The edits of
 * an object in a view are a list of entries, each a parameter range of the
 * object (0 to 1, start below end) with a colour (1 to 216, or -1: the
 * line's own), a font (1 to 8; 0 the range is not drawn) and a width (0 to
 * 3), and a state: 1 an edit made by a caller, -1 the erasure of the whole
 * object in the view (kept as an entry, never reported as an edit). Later
 * entries lie over earlier ones. The whole-object style (ES_VDE_modify_entire)
 * is an entry over the range 0 to 1. The zero-parameter tolerance
 * (ES_VDE_ask_zero_param_tol) is ES_VDE_ZERO_PARAM_TOL.
 *
 * View dependency: an object is view-dependent when it belongs to one view
 * only (the entity store's dependency flag and view list,
 * host/store/entities/entity_store.h); the view's dependent list is the
 * objects that list the view, in creation order (es0153_ counts them,
 * es0151_ answers the n-th, from 1; rm310_ takes the n-th out of the list
 * and clears its flag). The record manager's relationship reader rm407_
 * is the boundaries' (host/store/entities/boundary.h). es06_ answers 1 for the types that can be
 * erased in or made dependent on a view: points, lines, arcs, conics,
 * splines, dimensions, drafting objects, and solid bodies and edges (type
 * 70 subtypes 0 and 3); pxvwdp_ (2: to the view, 1: to the model) refuses
 * solid-kernel objects with HOST_ERR_WRONG_CLASS. Dimensions of type 26
 * subtype 18 (ordinates) keep a list of views of their own
 * (drf_ordinate_add_vw, drf_ordinate_remove_vw: status 0, or 1 when the view
 * is in the list already / not in it).
 *
 * The view's hidden-line result is the member view's own (member_views.h,
 * view_curves.h): each curve knows the model object it draws (an edge, or
 * the face of a silhouette) and the range of the edge it covers; nothing
 * of it is kept here. A view without geometry of its own shows the objects
 * of its part.
 *
 * How edits and render sets apply to the result (host::drawing::view_curves):
 * for each curve the view's display settings draw,
 *   1. an object erased in the view leaves it (its curves are not drawn);
 *   2. the render set of the curve's body (render_sets.h,
 *      render_set_style_for) drops hidden curves when it shows no hidden
 *      lines, and gives the colour, font and width of hidden or visible
 *      lines;
 *   3. vde_style_for (view, object, s0, s1), with s0 to s1 the share of the
 *      edge (0 to 1 along its parameter) the curve covers, splits the curve
 *      into the pieces that the object's edits cover: each piece keeps the
 *      style of step 2 where an edit leaves -1, takes the edit's colour,
 *      font and width where it gives them, and a piece in font 0 is not
 *      drawn.
 * A piece's length and points are its share of the curve's.
 *
 * Everything is saved with the part (section "VDES") and rolled back by
 * undo. Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, an object
 * of the wrong kind HOST_ERR_WRONG_CLASS, a null pointer
 * HOST_ERR_NULL_ARGUMENT, a bad value HOST_ERR_BAD_ARGUMENT.
 */
#ifndef HOST_APPS_DRAWING_VDE_H
#define HOST_APPS_DRAWING_VDE_H

#define ES_VDE_ZERO_PARAM_TOL 1.0e-6
#define ES_VDE_STATE_EDIT     1
#define ES_VDE_STATE_ERASED   (-1)
/* Kinds of ES_VDE_remove. */
#define ES_VDE_KIND_ALL     0
#define ES_VDE_KIND_ERASURE 1
#define ES_VDE_KIND_EDIT    2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ES_VDE_edit_s {
    double start;
    double end;
    int color;
    int font;
    int width;
    int state;
} ES_VDE_edit_t;

typedef struct ES_VDE_style_s {
    int color;
    int font;
    int width;
    int state;
} ES_VDE_style_t;

/* Called with the object after an edit changed how it looks in a view. */
typedef void (*ES_VDE_regen_fn)(unsigned int* object);

double ES_VDE_ask_zero_param_tol(void);
/* The views in which the object has entries, in the order first edited;
 * *views from SM_alloc (null when none). Answers the count. */
int ES_VDE_get_views(unsigned int object, int mode, unsigned int** views);
/* The entries of the object in the view (SM_alloc, null when none). */
int ES_VDE_get_edits_in_view(unsigned int object, unsigned int view, int mode, ES_VDE_edit_t** edits);
/* Adds count entries (ranges inside 0 to 1, start below end). */
void ES_VDE_insert(unsigned int object, unsigned int view, const ES_VDE_edit_t* edits, int count);
/* One entry over the whole object with the style (-1 values kept). */
void ES_VDE_modify_entire(unsigned int object, unsigned int view, const ES_VDE_style_t* style, ES_VDE_regen_fn regen);
/* Erases the object in the view (mode 1). */
void ES_VDE_erase_entire(unsigned int object, int mode, unsigned int view, ES_VDE_regen_fn regen);
/* Removes the object's entries of the kind in the view; answers the count
 * removed. */
int ES_VDE_remove(unsigned int object, int kind, unsigned int view);
/* Removes every entry of the object in the view: 1, or 0 when it had none. */
int ES_VDE_remove_entire(unsigned int object, int mode, unsigned int view, ES_VDE_regen_fn regen);
int ES_VDE_is_erased_in_view(unsigned int object, unsigned int view);
/* The object shows in the view: not erased there, not dependent on another
 * view, and: a point, inside a member view's clip (any point in a view
 * without geometry of its own, a modelling view); another object, drawn by
 * one of the curves of a member view's result or the body of one; in a
 * view without geometry, an object of the view's part. */
int ES_VDG_is_visible_in_view(unsigned int object, unsigned int view);
/* The objects with entries in the view (SM_alloc, null when none), in the
 * order first edited; answers the count. */
int ES_VIEW_get_modified_tags(unsigned int view, int mode, unsigned int** objects);
/* Removes every entry of the view, calling regen with each object: 1, or 0
 * when the view had none. */
int ES_VIEW_remove_vmods_process(unsigned int view, int mode, ES_VDE_regen_fn regen);

/* ---- View dependency ---- */
int es06_(const unsigned int* object);
void pxvwdp_(const int* mode, const unsigned int* view, const unsigned int* object);
void es0151_(const unsigned int* view, const int* index, unsigned int* object);
void es0152_(const unsigned int* object, unsigned int* view); /* 0: none */
void es0153_(const unsigned int* view, int* count);
void rm310_(const unsigned int* view, const int* index);
/* Qualification: to the model, an object dependent on the view; to the
 * view, a model object of the view's part of a type es06_ accepts (not a
 * solid-kernel object). */
int VDE_convert_to_model_filter(unsigned int view, unsigned int object);
int VDE_convert_to_view_filter(unsigned int view, unsigned int object);
/* Refused (HOST_ERR_BAD_ARGUMENT) for an object that does not qualify. */
void VDE_convert_to_model(unsigned int view, unsigned int object);
void VDE_convert_to_view(unsigned int view, unsigned int object);
void drf_ordinate_add_vw(unsigned int object, unsigned int view, int* status);
void drf_ordinate_remove_vw(unsigned int object, unsigned int view, int* status);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::drawing {
using tag_t = unsigned int;

// A piece of a curve and how it is drawn: -1 keeps the line's own value.
struct Piece {
    double t0 = 0.0, t1 = 1.0;
    int color = -1, font = -1, width = -1;
    bool erased = false;  // font 0, or the object erased in the view
};
// The pieces of the object's range t0..t1 in the view, in parameter order.
std::vector<Piece> vde_style_for(tag_t view, tag_t object, double t0, double t1);

// The model objects (edges, faces of silhouettes) that the view's
// hidden-line result draws, each once, in the result's order.
std::vector<tag_t> drawn_objects(tag_t view);

// Drops every edit made in the view (the view is being deleted; its render
// sets and result go with its rows).
void forget_view(tag_t view);
// The ordinate dimension's views.
std::vector<tag_t> ordinate_views(tag_t dimension);
}  // namespace host::drawing
#endif

#endif
