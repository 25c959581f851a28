/* Simplified curve groups of member views.
 *
 * A drafting edge of a member view (a silhouette, SL_*, or a section edge,
 * entity type 198 subtype 1) or a solid edge (type 70 subtype 3) seen in a
 * member view can be replaced in that view by a group of lines and arcs
 * that stand for it: the master's geometry as the view draws it (each
 * piece of the view's result that comes from the master: a line, an arc,
 * or the points of any other curve; a section edge's points) is laid in
 * the view's plane (through the model origin, the view's X and Y axes) and
 * replaced by lines and arcs within the view's tolerance
 * (VIEW_ask_member_view_tolerance, 0 meaning 1e-6) by the curve
 * simplification of the curve family (CRV_SIMP_simplify_curves). The new
 * curves are made in the work part and belong to the view only (view
 * dependent, pxvwdp_ mode 2).
 *
 * The option: 1 replaces the master, which is erased in that view only
 * (ES_VDE_erase_entire); 0 keeps the master drawn beside its group. A
 * master has at most one group per view: simplifying it again replaces
 * the group (its curves are deleted, the master's erasure kept as the new
 * option says).
 *
 * Results: CRVGRP_simplify_curves answers 0, or 1 when a master cannot be
 * simplified (not seen in the view, or no lines and arcs within the
 * tolerance); a failure makes nothing and writes count 0 and a null array
 * before it answers. Bad arguments raise HOST_ERR_BAD_ARGUMENT,
 * HOST_ERR_DEAD_TAG or HOST_ERR_WRONG_CLASS (a master of no kind above, a
 * view that is no member view).
 *
 * A group follows its master: when the master dies (a view update draws
 * the view's silhouettes and section edges again as new objects; a model
 * edit takes an edge away) the group is deleted with its curves, and the
 * view draws the master's successor in full, to be simplified again.
 *
 * Groups are objects of their own (class DRAFT_CURVE_GROUP) in the view's
 * part; they are saved with the part (section "CRVG") and rolled back by
 * undo. */
#ifndef HOST_APPS_DRAWING_CURVE_GROUPS_H
#define HOST_APPS_DRAWING_CURVE_GROUPS_H

#define CRVGRP_FAILED 1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* 1 for a silhouette or a section edge of a member view, else 0. */
int DEDGE_is_curve_a_dedge(unsigned int curve);
/* The view a drafting object belongs to: a section line's section view, a
 * drafting edge's own view (0 when the object is none of these). */
unsigned int ES_VDG_ask_first_view(unsigned int object);
/* Replaces each of the n masters in the view by lines and arcs (see
 * above); *curves (SM_alloc) holds the new curves of all masters in order. */
int CRVGRP_simplify_curves(unsigned int view, int option, int n, const unsigned int* masters, int* count,
                           unsigned int** curves);
/* The group of the master in *view (0 there: the master's first group,
 * *view then set to its view): the group (0 when there is none), its
 * option and its curves (SM_alloc, null when none). */
/* The master of a group (0 for an object that is no group). */
unsigned int CRVGRP_ask_master(unsigned int group);
void CRVGRP_simplified_ask_info(unsigned int master, unsigned int* view, unsigned int* group, int* option, int* count,
                                unsigned int** curves);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
