/* Tolerancing views of the tolerance-feature service and the inheritance of
 * model tolerancing onto drawings.
 *
 * A tolerancing view is a model view (a view that no drawing holds: the
 * part's modelling views TOP, FRONT ..., or a view saved from them) marked
 * for tolerancing with TOL_FEAT_set_gdt_view. Marking keeps the view's
 * orientation as it stands then (VIEW_ask_matrix: nine doubles, rows X, Y,
 * Z), which is the tolerancing view's matrix from then on, whatever the
 * model view is turned to later; marking it again takes its orientation
 * anew. The tolerance-feature instances of a tolerancing view are the live
 * instances placed in it (tolerance_instances.h, placement view).
 *
 * Inheritance (TOL_FEAT_inherit_gdt_in_orientation): every member view of
 * every drawing of the tolerancing view's part whose orientation
 * (VIEW_ask_orientation) matches the tolerancing view's matrix (each value
 * within TOL_FEAT_VIEW_MATCH of it) shows the instances of the tolerancing
 * view: for each instance whose feature the member view does not show yet
 * (no live instance of that feature placed in the member view), a new plain
 * instance of the feature is placed in the member view, at the instance's
 * origin, with the member view's orientation and the instance's display
 * flags. A datum label stays with the model's instance: the copy shows the
 * feature without one. Inheriting again adds only what is missing, so the
 * drawings never show a feature twice in one view. Answers the number of
 * instances made.
 *
 * Marks are saved with the part (section "TOLV": one row per marked view,
 * its matrix as 9 f64; the reader refuses a row of an object that is no
 * model view or a value that is not finite) and rolled back by undo, as are
 * the instances inheritance makes.
 *
 * Checks: a dead or null tag raises HOST_ERR_DEAD_TAG; an object that is
 * not a view, a view of a drawing given to TOL_FEAT_set_gdt_view, or a view
 * that is not a tolerancing view where one is needed, HOST_ERR_WRONG_CLASS;
 * a null pointer HOST_ERR_NULL_ARGUMENT; a flag other than 0 or 1
 * HOST_ERR_BAD_ARGUMENT. Nothing changes then. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_VIEWS_H
#define HOST_APPS_TOLERANCING_TOLERANCE_VIEWS_H

#define TOL_FEAT_VIEW_MATCH 1e-9

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* flag 1 marks the model view as a tolerancing view (with its orientation
 * as it stands), 0 takes the mark away (nothing for a view not marked). */
void TOL_FEAT_set_gdt_view(unsigned int view, int flag);
/* 1 for a tolerancing view, 0 for any other live object. */
int TOL_FEAT_is_gdt_view(unsigned int view);
/* Writes the tolerancing view's matrix: exactly nine doubles. */
void TOL_FEAT_ask_gdt_view_matrix(unsigned int view, double matrix[9]);
/* Places the instances of the tolerancing view in the member views of the
 * same orientation (above); answers how many it placed. */
int TOL_FEAT_inherit_gdt_in_orientation(unsigned int view);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::tolerancing {
// The marked views of the part (no host call journalled).
int live_gdt_views(unsigned int part);
}  // namespace host::tolerancing
#endif

#endif
