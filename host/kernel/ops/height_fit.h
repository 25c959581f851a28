/* A sheet fitted over faces as a height field (height_fit.cpp).
 *
 *   ZQ_BODY_fit_faces (n, faces, extension, tolerance, body, normal,
 *   deviation): a new sheet body that lies over the n faces (kernel faces
 *   of any bodies) within `tolerance` and reaches `extension` (0 or more)
 *   beyond them.
 *
 * The frame: its third axis is the faces' mean outward normal (their
 * vector area: the normal times the element of area summed over a 33 x 33
 * grid of each face's parameters, within its boundary), answered in
 * `normal`; heights are taken along it. The footprint is the convex
 * hull of the faces (their edges taken at 64 points each) seen along the
 * normal, moved outward in its plane by `extension` with its sides
 * extended to meet (a 100 x 50 rectangle extended by 10 spans 120 x 70).
 * The heights of a square grid over the footprint's box are those of the
 * highest point of the faces straight below each node; a node over none
 * takes the height of the point of the faces' edges nearest it across
 * (so the sheet turns flat where the faces end: a fit must leave room for
 * the bend, some tenth of the grid's step times the change of slope). A
 * bicubic
 * surface interpolates the grid and is trimmed to the footprint: one face
 * whose normal runs along `normal`.
 *
 * The deviation: the greatest of (a) the distance along the normal from
 * the surface to each point taken on the faces (17 x 17 over each face
 * within its boundary and 17 along each edge), and (b) how far the sheet
 * rises above the faces' highest point or sinks below their lowest one
 * anywhere over the footprint (the part beyond the faces included). Grids
 * of 9, 17, 33 and 65 nodes a side are tried in turn; the first whose
 * deviation is within the tolerance makes the body and is answered. When
 * none is, *body is 0 and *deviation the least one found: nothing is made.
 * Faces whose normals cancel (no mean normal) answer *body 0 and an
 * infinite deviation. The surface is made again from the step's numbers.
 *
 * Errors: KERNEL_ERR_WRONG_ENTITY for a tag of no face,
 * KERNEL_ERR_DEGENERATE for no faces, an extension below 0 or a tolerance
 * not above 0 (or either not finite).
 */
#ifndef HOST_KERNEL_OPS_HEIGHT_FIT_H
#define HOST_KERNEL_OPS_HEIGHT_FIT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_fit_faces(int n, const int faces[], double extension, double tolerance, int* body, double normal[3],
                       double* deviation);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
