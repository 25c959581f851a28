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
 * with a face of the second (one chain of edges, open or closing on itself,
 * convex: the faces meet at less than 180 degrees inside the body) with a
 * blend face. numbers:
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
 *   then, optionally, the strings the setbacks are measured from:
 *   use, q         use 1: the strings below hold; 0: they are left out
 *                  (q at least 2 either way)
 *   q points       x y z of the first side's string, end to end (as
 *                  ZQ_BODY_styled_blend_string gives them), then q of the
 *                  second's. With strings, a side's setback at a point of
 *                  the chain is the distance from the edge of the point
 *                  where the section's plane crosses that side's string
 *                  (the crossing nearest the edge) plus the station's
 *                  setback (0 or more) beyond it: a string on the edge
 *                  gives the station's setback itself.
 * In the plane square to the edge at a station the section runs from the
 * point at s_1 from the edge on the first faces to the point at s_2 on the
 * second, tangent to both faces there: the rational quadratic through both
 * points whose apex is where the faces' lines meet, of weight rho / (1 -
 * rho). The blend face is lofted through the sections and the corner
 * beyond it goes. A chain without free ends closes on itself: t runs from
 * its first vertex by x, y, z, the setbacks at t = 1 must be those at 0,
 * and an edge that closes alone (a circular rim) is lofted all round. Bad numbers: HOST_ERR_BAD_ARGUMENT; faces that
 * do not meet, a concave edge, setbacks the faces cannot hold, a string the
 * section's plane does not cross: KERNEL_ERR_BLEND_FAILED. */
void ZQ_BODY_styled_blend(int body, int n_first, const int first[], int n_second, const int second[], int n_numbers,
                          const double numbers[]);

/* Gives step `step` of the body, a styled blend, other strings: the
 * numbers from `use` on (the count it holds); the body changes on the next
 * regeneration. A step of another kind, another count:
 * KERNEL_ERR_BAD_PARAMETER; bad numbers HOST_ERR_BAD_ARGUMENT. */
void ZQ_BODY_styled_blend_strings(int body, int step, int n_numbers, const double numbers[]);

/* The points of a string of objects (curves or edges of bodies, end to end
 * in any order) for ZQ_BODY_styled_blend: n_points (at least 2 a curve plus
 * 1) x y z into points, from one end of the string to the other, each
 * curve's ends among them and at least one point inside each. *on: 1 when
 * every point lies within the tolerance of the surface of one of the faces
 * (kernel tags), 0 when one does not, -1 when the objects do not run end
 * to end (points then unset). Objects that are no curves or edges, faces
 * that are none: the kernel's codes. */
void ZQ_BODY_styled_blend_string(int n_objects, const unsigned int objects[], int n_faces, const int faces[],
                                 double tolerance, int n_points, double points[], int* on);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
