/* Drafts of the solid kernel: faces of a body tilted by an angle relative
 * to a direction, each about the line where it meets its neutral plane (a
 * plane at right angles to the direction), the faces around following. A
 * step of the body's recipe, made again by ZQ_BODY_regenerate.
 *
 *   ZQ_BODY_draft  tilts the body's faces or the faces beside its edges
 *                  (refs, kernel tags of the body). numbers
 *                  (ZQ_DRAFT_NUMBERS and the per-reference angles):
 *     [0]      the angle in degrees; a positive angle takes material
 *              away on the side of the neutral plane the direction points
 *              to (the body narrows along it), a negative one adds it
 *     [1]      the mode: ZQ_DRAFT_FACES the faces given, hinged on the
 *              plane through the point; ZQ_DRAFT_EDGES each face beside
 *              an edge given, hinged on the edge (the plane through it);
 *              ZQ_DRAFT_TRUE the same with every edge in one neutral
 *              plane, that of the first edge; ZQ_DRAFT_TANGENT the faces
 *              given, each hinged at its end against the direction;
 *              ZQ_DRAFT_SPLIT the faces beside the edges split by the plane
 *              through the point (at right angles to the direction), each
 *              side tilting away from it
 *     [2..4]   the point of the neutral plane (modes ZQ_DRAFT_FACES and
 *              ZQ_DRAFT_SPLIT)
 *     [5..7]   the direction (need not be unit)
 *     [8]      the distance tolerance: an edge must lie in its neutral
 *              plane within it (edge modes; at least the kernel's own)
 *     [9]      the angle tolerance in degrees: a face beside an edge whose
 *              normal lies within it of the direction is no face to tilt
 *              (a floor or a top); at least 1e-6
 *     [10]     the flip: 1 tilts the other way (the angle's sign turned)
 *     [11]     m, the count of per-reference angles that follow
 *     then m pairs (reference index, angle in degrees): the reference's
 *              own angle in place of [0]
 *     then optionally v and v triples (reference index, angle at the
 *              edge's start, angle at its end): the angle runs linearly
 *              (its tangent linear along the edge) and the planar face
 *              beside the edge becomes the ruled surface between the edge
 *              and its top moved in by h tan a at each end, h its height
 *              along the direction; only mode ZQ_DRAFT_EDGES with that
 *              edge its one reference, a straight edge, a face standing
 *              along the direction and angles that take material away
 *              (otherwise KERNEL_ERR_WRONG_ENTITY)
 * Tilted faces carry their tangent neighbours along (planar, cylindrical
 * and conical faces; the kernel tilts no others).
 * Failures: KERNEL_ERR_DEGENERATE for a zero or non-finite direction, an
 * angle not inside (-90, 90) or non-finite numbers, a bad mode or pairs;
 * KERNEL_ERR_WRONG_ENTITY for a face the kernel cannot tilt or an edge
 * beside no face to tilt, or one off its neutral plane; KERNEL_ERR_NOT_DONE
 * when the kernel cannot build the draft; KERNEL_ERR_INVALID_RESULT for a
 * result that is no valid body. The body then stays as it was. */
#ifndef HOST_KERNEL_OPS_DRAFT_H
#define HOST_KERNEL_OPS_DRAFT_H

#define ZQ_DRAFT_NUMBERS 12
#define ZQ_DRAFT_FACES   0
#define ZQ_DRAFT_EDGES   1
#define ZQ_DRAFT_TRUE    2
#define ZQ_DRAFT_TANGENT 3
#define ZQ_DRAFT_SPLIT   4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_draft(int body, int n, const int refs[], int n_numbers, const double numbers[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
