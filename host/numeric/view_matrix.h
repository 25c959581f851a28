/* Orientation matrices of views: the rows X, Y, Z are the view's axes in
 * model space (Z points from the scene towards the viewer), as
 * VIEW_ask_matrix hands them out.
 *
 * h160_ builds the orientation that looks along a direction: Z is the
 * unit of -direction (the viewer stands on the far side of the scene from
 * where the direction points):
 *   Z = -d / |d|,  X = (u x Z) / |u x Z|,  Y = Z x X
 * so that the projection of `up` on the view plane is the view's +Y.
 * Answers 0, or 1 (out untouched) when d is zero, u is parallel to d, or a
 * value is not finite.
 *
 * v6037a_ turns an orientation by three angles in degrees, about the
 * view's own axes, first about X by a, then about the turned Y by b, then
 * about the turned Z by c: out = Rz(c) Ry(b) Rx(a) M, where Rx(a) is
 *   | 1   0       0    |
 *   | 0   cos a  sin a |
 *   | 0  -sin a  cos a |
 * (the rows Y and Z turn towards each other: new Y = cos a Y + sin a Z),
 * Ry(b) turns Z towards X (new Z = cos b Z + sin b X, new X = cos b X -
 * sin b Z) and Rz(c) turns X towards Y (new X = cos c X + sin c Y).
 *
 * h751_ checks an orientation and makes it exact: the rows are taken
 * through Gram-Schmidt (X kept in direction, Y made square to it, Z = X x
 * Y); *status 0, or 1 (matrix untouched) when a row is zero, not finite,
 * the rows are dependent, or the given Z points against X x Y (a mirror).
 *
 * Nothing here raises or keeps state. */
#ifndef HOST_NUMERIC_VIEW_MATRIX_H
#define HOST_NUMERIC_VIEW_MATRIX_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int h160_(const double direction[3], const double up[3], double matrix[9]);
void v6037a_(const double matrix[9], const double angles[3], double out[9]);
void h751_(double matrix[9], int* status);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
