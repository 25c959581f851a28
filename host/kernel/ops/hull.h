/* Convex hulls of points as solids (hull.cpp).
 *
 *   ZQ_BODY_make_hull  a new solid: the convex hull of n points (3 doubles
 *                      each), its faces the hull's facets (coplanar facets
 *                      merged into one planar face). The points are the
 *                      step's numbers: the body is made again from them.
 *
 * Errors: KERNEL_ERR_DEGENERATE for fewer than four points, points that
 * are not finite or that span no volume (all on one plane); the kernel's
 * codes as the other makers of bodies (host/kernel/engine/kernel.h).
 */
#ifndef HOST_KERNEL_OPS_HULL_H
#define HOST_KERNEL_OPS_HULL_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_make_hull(int n, const double points[], int* body);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
