/* Where bodies touch, as a joining process needs it: the face nearest to a
 * point and the stretches of an edge that lie on another body. Queries:
 * they change no body. Checks: a kernel tag of no entity raises
 * KERNEL_ERR_NO_ENTITY, of the wrong class KERNEL_ERR_WRONG_ENTITY, a null
 * pointer HOST_ERR_NULL_ARGUMENT, a tolerance that is not positive
 * KERNEL_ERR_DEGENERATE; a kernel failure a code of the kernel band. */
#ifndef HOST_KERNEL_OPS_WELD_CONTACTS_H
#define HOST_KERNEL_OPS_WELD_CONTACTS_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The distance from the point to the face, the face's point nearest to it
 * and the face's outward normal there. */
void ZQ_FACE_ask_point_distance(int face, const double point[3], double* distance, double foot[3], double normal[3]);
/* The stretches of the edge that lie on the body (in it or on its faces,
 * within the tolerance), joined where they meet end to end, in the edge's
 * direction: *n stretches, *ends 6 doubles each (start, end), SM_alloc
 * (null when there is none). */
void ZQ_EDGE_ask_contact(int edge, int body, double tolerance, int* n, double** ends);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
