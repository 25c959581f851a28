/* Styled blends: a blend face between two sets of faces whose section is a
 * conic tangent to both faces, its setbacks on each face varying along the
 * edges where the sets meet (host/apps/modeling/stybld/stybld.h holds the
 * feature). */
#ifndef HOST_KERNEL_OPS_STYLED_BLEND_H
#define HOST_KERNEL_OPS_STYLED_BLEND_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Replaces the corner along every edge that a face of the first set shares
 * with a face of the second (one chain of edges, convex: the faces meet at
 * less than 180 degrees inside the body) with a blend face. numbers:
 *   rho_1, rho_2   each side's conic rho (0 < rho < 1; below 0: the rho
 *                  that makes a circular arc when the setbacks are equal)
 *   k_1, k_2       their weights: the section's rho is the weighted mean
 *                  (both 0: the plain mean)
 *   m              the count of setback stations (at least 2)
 *   m triples      (t, s_1, s_2): at the fraction t of the chain's length
 *                  (0 at its end that comes first by x, then y, then z; the
 *                  stations run from 0 to 1; stations at one place
 *                  count once, the first given) the setbacks on the first
 *                  and second faces, linear between stations.
 * In the plane square to the edge at a station the section runs from the
 * point at s_1 from the edge on the first faces to the point at s_2 on the
 * second, tangent to both faces there: the rational quadratic through both
 * points whose apex is where the faces' lines meet, of weight rho / (1 -
 * rho). The blend face is lofted through the sections and the corner
 * beyond it goes. Bad numbers: HOST_ERR_BAD_ARGUMENT; faces that do not
 * meet, a concave edge, setbacks the faces cannot hold:
 * KERNEL_ERR_BLEND_FAILED. */
void ZQ_BODY_styled_blend(int body, int n_first, const int first[], int n_second, const int second[], int n_numbers,
                          const double numbers[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
