/* The angle of a hinge: h060_(a, b, z, angle) answers in *angle the angle
 * in radians (0 to pi) between the vectors a and b and leaves in z the
 * axis to turn a about to reach b: the unit vector a x b, or z as given
 * when a and b are parallel or either is zero (the angle then 0, or pi for
 * opposite vectors). Non-finite components answer angle 0 and leave z.
 * Null arguments raise HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_NUMERIC_HINGE_ANGLE_H
#define HOST_NUMERIC_HINGE_ANGLE_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void h060_(const double a[3], const double b[3], double z[3], double* angle);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
