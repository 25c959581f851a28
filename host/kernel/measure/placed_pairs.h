/* Two bodies each at a place of its own, measured on moved copies: the
 * bodies themselves stay as they are (what the clearance run and any
 * other check of placed bodies use).
 *
 * A matrix is 3 rows of 4 as ZQ_BODY_transform takes it, here a rigid map
 * (rotation and translation); null leaves the body where it is.
 *
 * ZQ_BODY_ask_placed_common: the kernel's boolean common of the two moved
 * copies. *volume the common volume, *n the number of its solids, centre
 * the centre of mass of the common material (the origin when there is
 * none). With keep 1 each solid becomes a new body without model objects
 * (*bodies from SM_alloc, null for none; es7008_ gives it objects,
 * ZQ_ENTITY_delete removes it); with keep 0 *bodies is null. *ifail 0, or
 * KERNEL_ERR_NOT_DONE when the kernel's boolean fails (nothing is made).
 *
 * ZQ_BODY_ask_placed_distance: the least distance between the moved
 * copies and a nearest point on each (0 and a common point when they meet
 * or overlap).
 *
 * A tag of no body raises KERNEL_ERR_NO_ENTITY / _WRONG_ENTITY, a matrix
 * whose rotation is not rigid KERNEL_ERR_DEGENERATE. */
#ifndef HOST_KERNEL_MEASURE_PLACED_PAIRS_H
#define HOST_KERNEL_MEASURE_PLACED_PAIRS_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_ask_placed_common(int first, const double first_matrix[12], int second, const double second_matrix[12],
                               int keep, double* volume, int* n, double centre[3], int** bodies, int* ifail);
void ZQ_BODY_ask_placed_distance(int first, const double first_matrix[12], int second,
                                 const double second_matrix[12], double* distance, double point_1[3],
                                 double point_2[3]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
