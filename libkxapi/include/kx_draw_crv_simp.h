/* Simplified curves of member views.
 *
 * A silhouette or section edge of a member view, or a solid edge seen in a
 * member view (the master), is replaced in that view by lines and arcs
 * lying within the view's tolerance of it (a simplified curve group).
 * Silhouettes and section edges are simplified in their own view; a solid
 * edge in the view given. The option: true replaces the master, which is
 * then hidden in that view only; false keeps it drawn beside its group.
 *
 * Neither function sets an undo mark; the undo of the caller's own mark
 * rolls a simplification back. Arrays answered are freed with KX_free.
 * Codes: 1405045 a null master (or a null view when creating), 1405067 a
 * master that is no silhouette, section edge or edge, 1405026 a view
 * argument that is no view, 1405057 a view that is no drawing member view,
 * 1405068 a simplification that failed (the master is redisplayed, *count
 * is 0 and *curves null). */
#ifndef KX_DRAW_CRV_SIMP_H
#define KX_DRAW_CRV_SIMP_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The new lines and arcs of the master in the view. */
KXAPI int KX_DRAW_create_simplified_curve(tag master, tag view, logical option, int* count, tag** curves);

/* The simplification of the master: *view in: the view to look in
 * (NULL_TAG: any), out: the group's view; the group (NULL_TAG when the
 * master has none there), the option it was made with, and its curves. */
KXAPI int KX_DRAW_ask_simplified_curve(tag master, tag* view, tag* group, logical* option, int* count, tag** curves);

#ifdef __cplusplus
}
#endif

#endif
