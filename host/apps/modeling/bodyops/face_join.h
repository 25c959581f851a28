/* Face joins of the modelling library: faces of one body joined into one
 * face, as a feature "JOIN_FACE" of the body that the update makes again
 * with it (one step of the body, host/kernel/ops/face_ops.h).
 *
 * JOINSRF_pi_method (mode, objects, tolerances, joined): mode 1 joins the
 * face object objects[0] with its neighbours on its surface; any other
 * mode joins the face objects objects[0] and objects[1], which must meet
 * along one whole side of each (within tolerances[0], the modelling
 * distance tolerance; tolerances[1] is not read). Faces of one surface are
 * merged; faces of two surfaces, four-sided each, are replaced by one face
 * of one B-surface through both (their common edge goes), or refused
 * (JOINSRF_NO_BSURFACE) when none fits them within tolerances[0].
 * *joined (may be null) is the joined face object (the first face, which
 * keeps its tag). Answers JOINSRF_*; nothing changes unless it
 * answers JOINSRF_OK.
 */
#ifndef HOST_BODYOPS_FACE_JOIN_H
#define HOST_BODYOPS_FACE_JOIN_H

#define JOINSRF_OK           0
#define JOINSRF_NOT_ADJACENT 3 /* no common edge (mode 1: no neighbour on its surface), or faces of two bodies */
#define JOINSRF_PART_SIDE    4 /* more than one common edge: not one whole side of each */
#define JOINSRF_NOT_JOINED   5 /* anything else: the kernel's or the feature service's refusal */
#define JOINSRF_NO_BSURFACE  6 /* faces of two surfaces that no B-surface fits */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int JOINSRF_pi_method(int mode, const unsigned int* objects, const double tolerances[2], unsigned int* joined);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
