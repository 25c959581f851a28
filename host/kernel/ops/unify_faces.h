/* The kernel's joining of faces of one surface: a step of the body's
 * recipe (made again by ZQ_BODY_regenerate with its faces).
 *
 *   ZQ_BODY_unify_faces (body, n, faces, join_boundary, n_keep, keep):
 *       the faces given (none: every face of the body) that lie on one
 *       surface and meet along edges are made one face each group; the
 *       edges between them go, and so do the vertices that only they met
 *       at. With join_boundary 0 the edges of the boundary stay as they
 *       were (two edges of one curve meeting at a vertex are not joined),
 *       so the boundary keeps its edges' tags; with 1 such edges are joined
 *       too, and the vertex between them goes, but for the n_keep edges
 *       `keep`, which stay as they are. The faces joined keep the tag of
 *       one of them.
 *
 * Failures: HOST_ERR_BAD_ARGUMENT for a count below 0,
 * KERNEL_ERR_WRONG_ENTITY for a face of another body, KERNEL_ERR_NOT_DONE
 * when no two of the faces could be joined (none of them meet on one
 * surface) or when faces not given, on one surface with each other, would
 * be joined as well (give them, or join a copy of the faces alone),
 * KERNEL_ERR_INVALID_RESULT for a result that is no valid body;
 * the body stays as it was. */
#ifndef HOST_KERNEL_OPS_UNIFY_FACES_H
#define HOST_KERNEL_OPS_UNIFY_FACES_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_unify_faces(int body, int n, const int faces[], int join_boundary, int n_keep, const int keep[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
