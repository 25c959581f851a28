/* Angles, distances and circles in the plane of a drawing, for the
 * drafting routines that place a dimension's fold and text.
 *
 * Every argument is passed by address, as the old drafting routines hand
 * them over. Points have three coordinates; the circle routines work in the
 * x-y plane and give their points the height (z) of the circle's centre.
 *
 * h605_ intersects the line through p1 and p2 with the circle of the
 * centre and radius and answers a count:
 *   0  the line misses the circle (both points untouched);
 *   1  no line or no circle: p1 and p2 coincide, or the radius is not
 *      positive (both points untouched);
 *   2  the line touches the circle: the point of contact, twice;
 *   3  the line crosses the circle: the two points, the first the one met
 *      first going from p1 towards p2.
 * A line passing within a millionth of the radius of the tangent counts as
 * touching.
 *
 * Values that are not finite, and a half turn that is not positive, raise
 * HOST_ERR_BAD_ARGUMENT; nothing here keeps state. */
#ifndef HOST_NUMERIC_PLANE_CIRCLES_H
#define HOST_NUMERIC_PLANE_CIRCLES_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The angle reduced into [0, 2 half_turn): with half_turn pi, radians into
 * [0, 2 pi) (200 degrees stays 200 degrees, -30 becomes 330). */
double h002_(const double* angle, const double* half_turn);
/* The distance of two points. */
double h201_(const double a[3], const double b[3]);
/* The point of the circle (centre, radius) at the angle (radians, from the
 * x axis). */
void h220_(const double centre[3], const double* radius, const double* angle, double out[3]);
/* The line through p1 and p2 against the circle (centre, radius): the count
 * above and up to two points (points[0..2], points[3..5]). */
void h605_(const double p1[3], const double p2[3], const double centre[3], const double* radius, int* count,
           double points[6]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
