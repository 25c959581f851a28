/* A body at a place against a solid box, without making a body of the box:
 * what the zone tests of an assembly ask of every component.
 *
 * A matrix is 3 rows of 4 as ZQ_BODY_transform takes it, a rigid map
 * (rotation and translation); null leaves the body where it is. A box is
 * the points whose coordinates along the axes (rows X, Y and Z of an
 * orthonormal matrix; null: the kernel's axes) lie between lo and hi.
 *
 * ZQ_BODY_ask_kept_box: the body's box as ZQ_TOPOL_find_box answers it,
 * worked out once per state of the body and kept while that state is the
 * body's (an operation that changes the body, an undo that takes it back,
 * gives a new state and a new box).
 *
 * ZQ_BODY_ask_box_distance: the kernel's least distance between the
 * placed body and the box, 0 when the body reaches into the box or lies
 * wholly inside it. The solid of a box of one size is made once and kept
 * (geometry only, never a body of the model).
 *
 * A tag of no body raises KERNEL_ERR_NO_ENTITY / _WRONG_ENTITY, a matrix
 * whose rotation is not rigid, axes that are not orthonormal or a box of
 * non-finite or reversed bounds KERNEL_ERR_DEGENERATE. */
#ifndef HOST_KERNEL_MEASURE_BOX_DISTANCE_H
#define HOST_KERNEL_MEASURE_BOX_DISTANCE_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_ask_kept_box(int body, double box[6]);
void ZQ_BODY_ask_box_distance(int body, const double matrix[12], const double axes[9], const double lo[3],
                              const double hi[3], double* distance);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
