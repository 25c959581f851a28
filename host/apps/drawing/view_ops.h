/* Operations on views as a whole: whether a view may be deleted and its
 * deletion, sketch-view records, the break-line boundary flag, the expanded
 * display, the cycle of a view's visible objects, saving views, the name
 * attribute of member views, and the maps between model and drawing.
 *
 * Deletion (base_ftn_view_delete_not_ok_ answers *code 0 when the view may
 * go, else the first reason that holds, in this order):
 *   1  the view is the work view;
 *   2  the view is shown in the modelling layout of the work part;
 *   3  the view is a canned view (VIEW_is_canned);
 *   4  the view holds sketch records (a sketch view);
 *   5  objects depend on the view (view-dependent objects);
 *   6  the view belongs to another part than the work part;
 *   7  the view is the one shown expanded.
 * es6090_ deletes a view that may go (its edits, dependency and render
 * sets go with it); a view that may not raises HOST_ERR_BAD_ARGUMENT.
 *
 * Sketch views: a view whose count of records of type RM_RECORD_SKETCH_VIEW
 * (4660 above the record-type base RM__record_type_codes[0]) is positive;
 * RM_count_view_records answers that count for a record-type code.
 *
 * Expanded display: the expand state (DSSV2_ask_expand_state) is 1 while a
 * view fills the display, else 0. DSS_expand_view (sequence, mode) expands
 * (1) or returns from (0) the view of the display sequence in the modelling
 * layout; DMV_expand_view does it for a member view of the current
 * drawing, and the drafting service then answers DMV_is_view_expanded 1.
 *
 * The cycle of visible objects (DSS_VIEW_cycle_visible_objects): the objects
 * that show in the view (ES_VDG_is_visible_in_view, vde.h) in creation
 * order; the next after `previous` (0: the first), 0 at the end. For a
 * member view with a hidden-line result, the model objects of its curves
 * and the view's dependent objects.
 *
 * Saving (DSS_VIEW_save): keeps the view's present clip rectangle, scale
 * and reference point as its saved state; counted per view.
 *
 * Maps of a member view (MAP_model_to_drawing, MAP_drawing_to_model): the
 * view's reference point on the drawing is the centre of the view's
 * projected box, the box in view coordinates (the view's orientation,
 * host/apps/modeling/section/hidden_lines.h) of the ends of the curves of
 * its hidden-line result (no result: the projection of the view's origin).
 * A model point p maps to ref + scale * (V(p) - centre), V the view
 * coordinates; back, a drawing point d maps to the model point of view
 * coordinates centre + (d - ref) / scale at the depth of the box centre.
 * A point that is not finite raises HOST_ERR_BAD_ARGUMENT.
 *
 * All of it but the display state is saved with the part (section "VOPS")
 * and rolled back by undo. Checks: a tag of no live object raises
 * HOST_ERR_DEAD_TAG, an object of the wrong kind HOST_ERR_WRONG_CLASS, a
 * null pointer HOST_ERR_NULL_ARGUMENT, a bad value HOST_ERR_BAD_ARGUMENT.
 */
#ifndef HOST_APPS_DRAWING_VIEW_OPS_H
#define HOST_APPS_DRAWING_VIEW_OPS_H

#define RM_RECORD_SKETCH_VIEW 4660

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef int (*DSS_VIEW_save_fn)(unsigned int view, int display);

void base_ftn_view_delete_not_ok_(const unsigned int* view, int* code);
int es6090_(const unsigned int* view);
int RM_count_view_records(unsigned int view, int code);
int VIEW_is_boundary_defined(unsigned int view);
void VIEW_set_boundary_defined(unsigned int view, int defined);
int DSSV2_ask_expand_state(void);
void DSS_expand_view(int sequence, int mode);
void DMV_expand_view(int sequence, int mode);
/* The view of a display sequence (0 when none). */
unsigned int DSS_VIEW_ask_view_of_seq(int sequence);
int DSS_VIEW_is_displayed(unsigned int view);
/* The drawing of a member or sheet view (0 when none). */
unsigned int DSS_VIEW_ask_drawing_of_view(unsigned int view);
void gt089_(const unsigned int* view);
unsigned int DSS_VIEW_cycle_visible_objects(unsigned int view, int sequence, int drawing, unsigned int previous);
void DSS_VIEW_save(unsigned int view, int display);
int DSS_VIEW_ask_save_count(unsigned int view);
void VIEW_set_view_name_attr(unsigned int view);
/* The name attribute (count characters, at most 40; *count 0 when none). */
void VIEW_ask_view_name_attr(unsigned int view, char* name, int* count);
void MAP_model_to_drawing(const double model[3], unsigned int view, double drawing[2]);
void MAP_drawing_to_model(const double drawing[2], unsigned int view, double model[3]);
int PART_is_displayed(unsigned int part);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::drawing {
// Fixture: gives the view n sketch records.
void add_sketch_records(unsigned int view, int n);
}  // namespace host::drawing
#endif

#endif
