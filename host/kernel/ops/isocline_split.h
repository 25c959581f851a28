/* The kernel's isocline split: faces of a body divided along the curves
 * where their unit normal makes an angle with a direction (and with a
 * second direction), one step of the body's recipe.
 *
 * ZQ_BODY_split_at_isoclines (body, n, faces, angle, direction, second):
 * faces are kernel faces of the body (n 0: all its faces, as they are when
 * the step runs); angle in degrees, above 0 and below 180; direction a
 * vector of some length; second a second direction or null (none). The
 * step's numbers (ZQ_BODY_edit_parameter): 0 the angle, 1 to 3 the
 * direction, 4 to 6 the second direction (all 0: none). The faces keep
 * their kernel tags on the side where the normal lies within the angle of
 * the direction is not promised: each piece is named as the kernel's
 * history tells. On spheres, cylinders and cones the isoclines are exact
 * (circles, lines and rulings), on a torus about its axis too (circles);
 * on other surfaces they are traced. Where a cut crosses the
 * seam of a closed surface, the region on the seam's two sides is one face
 * (the pieces are joined again across the seam). Raises HOST_ERR_BAD_ARGUMENT for a negative count, an
 * angle out of range or a direction of no length, KERNEL_ERR_NOT_DONE when
 * no face's normal makes the angle (nothing to divide) or the kernel
 * cannot divide the faces.
 */
#ifndef HOST_KERNEL_OPS_ISOCLINE_SPLIT_H
#define HOST_KERNEL_OPS_ISOCLINE_SPLIT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_split_at_isoclines(int body, int n, const int faces[], double angle, const double direction[3],
                                const double second[3]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
