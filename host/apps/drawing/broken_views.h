/* Broken views: a member view (the primary view) whose boundary is a chain
 * of curves (boundaries.h) shows one piece of a long part; each further
 * piece is a break region, a member view of view type 12 made from the
 * primary view (DMV_create_break_view: the same axes, scale and geometry,
 * clipped to its own chain of curves dependent on the primary view).
 *
 * A region's break position is six values (VIEW_ask_break_position,
 * VIEW_set_break_position), in this order:
 *   kind    0 the region stays where it is; 1 it lies to the right of its
 *           target, 2 to the left (its box a gap away from the target's
 *           box on the sheet, at the target's height);
 *   gap     the distance on the sheet between the two boxes (finite, not
 *           below 0);
 *   target  the view it is placed against: 0 the primary view, else
 *           another region of the same primary view;
 *   shift   a vertical shift on the sheet, in hundredths of a sheet unit;
 *   two reserved values, 0.
 * A placement that would make regions refer to each other in a cycle is
 * refused (HOST_ERR_BAD_ARGUMENT), as is a target of another primary view.
 * DMV_update_view_location places a region by its position (the target
 * placed first); DMV_update_arbitrary_boundary computes its geometry again.
 *
 * VIEW_ask_breaks answers for a primary view its regions, for a region the
 * regions placed against it (creation order; a null list asks the count
 * only). VIEW_ask_primary_view answers a region's primary view (0 for other
 * views); VIEW_is_broken 1 for a view with regions.
 *
 * Everything is saved with the part (section "BRKV") and rolled back by
 * undo. Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, an object
 * of the wrong kind HOST_ERR_WRONG_CLASS, a null pointer
 * HOST_ERR_NULL_ARGUMENT, a bad value HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_DRAWING_BROKEN_VIEWS_H
#define HOST_APPS_DRAWING_BROKEN_VIEWS_H

#define HOST_VIEW_TYPE_BREAK_REGION 12

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A new region of the primary view bounded by the chain (flags as
 * DMV_set_arbitrary_boundary takes them; `second` kept with the segments),
 * placed by (kind, gap) against the primary view; the anchor point (0: none)
 * becomes the region's. A chain that fails raises HOST_ERR_BAD_ARGUMENT
 * with *named the curve concerned. Reserved arguments 0. */
unsigned int DMV_create_break_view(unsigned int view, int count, const unsigned int* curves,
                                   const unsigned char* flags, const unsigned char* second, unsigned int anchor,
                                   int kind, double gap, int r1, int r2, int r3, unsigned int* named);
void VIEW_ask_breaks(unsigned int view, int* count, unsigned int** regions);
unsigned int VIEW_ask_primary_view(unsigned int view);
int VIEW_is_broken(unsigned int view);
void VIEW_ask_break_position(unsigned int region, int* kind, double* gap, int* target, int* shift, int* r1, int* r2);
void VIEW_set_break_position(unsigned int region, int kind, double gap, int target, int shift, int r1, int r2);
void DMV_update_arbitrary_boundary(unsigned int region);
void DMV_update_view_location(unsigned int region);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
