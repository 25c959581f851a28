/* The host's element quality measures (SFMC__*): one element, given by its
 * node coordinates, measured against a limit.
 *
 * Arguments of every measure: the element type, the points (double[3] per
 * node, in the element's node order), their number n, the mode, the
 * limit(s), the value(s) out and the failure flag(s) out. The answer is 0
 * or a code below; on a code nothing is written.
 *
 * Element kinds by type number: 9 and 11 quadrilaterals (4 or 8 nodes),
 * 10 and 12 triangles (3 or 6 nodes), 13 and 14 tetrahedra (4 or 10
 * nodes). Corner nodes come first; the midside nodes of a quadratic
 * element follow in the order of its edges: a triangle's 12, 23, 31; a
 * quadrilateral's 12, 23, 34, 41; a tetrahedron's 12, 23, 31, 14, 24, 34.
 * Every measure but the Jacobians uses the corners only.
 *
 * Mode: 0, the measures below; any other is refused (SFMC_ERR_BAD_MODE).
 *
 * The measures (the ideal element gives 1 or 0):
 *
 *  aspect ratio (triangles, quadrilaterals, tetrahedra), ideal 1:
 *    triangle:      L^2 * sqrt(3) / (4 A), the longest edge L over the
 *                   shortest height, scaled so the equilateral triangle
 *                   gives 1 (a 3-4-5 triangle 25 sqrt(3) / 24 = 1.8042);
 *    quadrilateral: the longer of its two midlines (joining the middles
 *                   of opposite edges) over the shorter (a 3 x 1
 *                   rectangle 3);
 *    tetrahedron:   L * S / (6 sqrt(6) V), the longest edge L over
 *                   2 sqrt(6) times the radius of the inscribed sphere
 *                   (3 V / S, S the faces' total area), so the regular
 *                   tetrahedron gives 1.
 *    A degenerate element (no area, no volume) gives +infinity.
 *    Fails when the value is above the limit.
 *
 *  skew (quadrilaterals), ideal 0: 90 degrees less the smaller angle
 *    between the two midlines (a rhombus of 70 degrees gives 20). Fails
 *    above the limit.
 *
 *  taper (quadrilaterals), ideal 0: the corner triangles (each corner with
 *    its two neighbours) have areas A1..A4, signed along the element's
 *    normal (the cross product of its diagonals); taper = max |Ai - Am| /
 *    Am, Am their mean (a trapezoid of parallel edges a < b gives
 *    (b - a) / (b + a)). No area: +infinity. Fails above the limit.
 *
 *  warp (quadrilaterals), ideal 0: the angle in degrees between the
 *    normals of the two triangles the element splits into along a
 *    diagonal; of the two diagonals the LARGER angle is the value (a unit
 *    square with corner 3 lifted by h: acos(1 / (1 + h^2)) split along the
 *    diagonal 1-3, acos(1 / sqrt(1 + 2 h^2)) along 2-4; the value is the
 *    first). Fails above the limit.
 *
 *  twist (quadrilaterals), ideal 0: for each midline, the angle in degrees
 *    between the two edges it joins (1-4 and 2-3, or 1-2 and 4-3, each
 *    taken in that direction) seen along the midline (projected on the
 *    plane normal to it); the value is the larger of the two (edge 2-3
 *    turned by t about the midline 14-23 gives t, when that is the
 *    larger). Fails above the limit.
 *
 *  Jacobians (triangles, quadrilaterals, tetrahedra): the Jacobian
 *    determinant of the element's map at each corner. At a corner, the
 *    tangent along an edge toward a neighbour corner is that neighbour
 *    less the corner (linear element), or 4 m - 3 corner - neighbour with
 *    m the edge's midside node (quadratic element; the same for a
 *    straight edge with m at its middle). A tetrahedron's corner
 *    Jacobian is the determinant of its three tangents in the order of
 *    the corners (corner 1: toward 2, 3, 4; the others alike so that a
 *    straight tetrahedron gives the same value at every corner); a
 *    triangle's or quadrilateral's is the cross product of the tangents
 *    toward the next and the previous corner, along the element's normal
 *    (the cross product of the diagonals; of the first two edges for a
 *    triangle). Each is divided by L^3 (L^2 for shells), L the longest
 *    corner-to-corner edge, and a size within 1e-12 of 0 counts as 0.
 *    jacobian ratio, ideal 1: the largest corner value over the smallest;
 *      +infinity when the smallest is not above 0. A straight tetrahedron,
 *      triangle and parallelogram give 1. Fails above the limit.
 *    jacobian (zero Jacobian), ideal 1: the smallest corner value over the
 *      largest size among them (1 where all are equal, 0 when one is 0,
 *      negative for an inverted corner; 0 when every one is 0). Fails at
 *      or below the limit (limit 0: a flat or inverted element fails).
 *
 *  internal angle (triangles, quadrilaterals): the smallest and the largest
 *    corner angle in degrees, between the two edges at the corner (a
 *    quadrilateral's corner whose corner triangle turns against the
 *    normal is re-entrant: 360 less that angle). The minimum flag is set
 *    when the smallest lies below the minimum limit, the maximum flag when
 *    the largest lies above the maximum limit.
 *
 * Limits: a value within 1e-9 of its limit (relative to the limit's size,
 * at least 1) counts as at the limit, so an element built to lie at a
 * limit does not fail by a rounding.
 *
 * A measure that does not apply to the element's kind answers
 * SFMC_ERR_NOT_APPLICABLE (skew of a tetrahedron). Null pointers, a count
 * that is not a node count of the type (or above SFMC_MAX_POINTS), a type
 * of no kind and coordinates or limits that are not finite answer their
 * codes; nothing is raised. */
#ifndef HOST_APPS_ANALYSIS_SF_CHECK_H
#define HOST_APPS_ANALYSIS_SF_CHECK_H

#include "host/base/services/codes.h"

#define HOST_SFMC_CODES(X)                                                                         \
    X(SFMC_ERR_BAD_TYPE, 1760110, "The element type is no triangle, quadrilateral or tetrahedron") \
    X(SFMC_ERR_NOT_APPLICABLE, 1760111, "The measure does not apply to the element's kind")        \
    X(SFMC_ERR_BAD_COUNT, 1760112, "The number of points is no node count of the element type")    \
    X(SFMC_ERR_NULL_ARGUMENT, 1760113, "The points or an output of the element measure are null")  \
    X(SFMC_ERR_NOT_FINITE, 1760114, "A coordinate or limit of the element measure is not finite")  \
    X(SFMC_ERR_BAD_MODE, 1760115, "The mode of the element measure is not 0")
HOST_CODE_CONSTANTS(HOST_SFMC_CODES);

/* The most points an element measure takes. */
#define SFMC_MAX_POINTS 20

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int SFMC__aspect_ratio(int element_type, const double points[][3], int n, int mode, double limit, double* value,
                       int* flag);
int SFMC__warp(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag);
int SFMC__skew(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag);
int SFMC__taper(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag);
int SFMC__twist(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag);
int SFMC__jacobian_ratio(int element_type, const double points[][3], int n, int mode, double limit, double* value,
                         int* flag);
int SFMC__jacobian(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag);
int SFMC__internal_angle(int element_type, const double points[][3], int n, int mode, double min_angle,
                         double max_angle, double* smallest, double* largest, int* min_flag, int* max_flag);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
