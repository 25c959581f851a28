/* Kernel operations of the simplify and imprint features, each one step of
 * the body's recipe (made again by ZQ_BODY_regenerate with its faces).
 *
 *   ZQ_BODY_remove_faces   takes the faces given off the body, the kernel
 *                          closing the gap they leave by extending the faces
 *                          around it (defeaturing). The splits of one
 *                          surface between faces that stay (earlier
 *                          imprints) are kept, with their tags; a split
 *                          that ended on a face taken off goes with it.
 *                          Step refs: the faces.
 *   ZQ_BODY_imprint_plane  splits each face given along its section by the
 *                          plane through `point` with `normal`; the faces
 *                          beside keep their shape (their edges may be split
 *                          where a section ends on them). Step numbers:
 *                          {point, normal}; refs: the faces.
 * Failures: HOST_ERR_BAD_ARGUMENT for no faces, KERNEL_ERR_DEGENERATE for a
 * zero or non-finite normal, KERNEL_ERR_NOT_DONE when the kernel cannot
 * remove the faces (or the plane splits none of the faces),
 * KERNEL_ERR_INVALID_RESULT for a result that is no valid body; the body
 * stays as it was.
 *
 * ZQ_MEMORY_free frees a block the kernel handed out (SM_alloc'd arrays of
 * kernel tags); null does nothing. */
#ifndef HOST_KERNEL_OPS_SIMPLIFY_H
#define HOST_KERNEL_OPS_SIMPLIFY_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_remove_faces(int body, int n, const int faces[]);
void ZQ_BODY_imprint_plane(int body, int n, const int faces[], const double point[3], const double normal[3]);
void ZQ_MEMORY_free(void* block);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
