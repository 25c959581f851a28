/* Face blends whose radius varies along each edge the blend runs along
 * (beside ZQ_BODY_blend_face_sets and ZQ_BODY_blend_face_sets_as_faces of
 * host/kernel/engine/kernel.h). */
#ifndef HOST_KERNEL_OPS_FACE_BLEND_H
#define HOST_KERNEL_OPS_FACE_BLEND_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Trims of a face blend: both face sets trimmed at the blend's contact
 * lines and the blend attached to both (on a solid the only one, which
 * keeps it closed); on a sheet the first set only or the second set only
 * (the other set's faces stay whole, a sheet of their own in the body,
 * and the blend stays attached to the trimmed set). */
#define ZQ_FACE_BLEND_TRIM_BOTH   0
#define ZQ_FACE_BLEND_TRIM_FIRST  1
#define ZQ_FACE_BLEND_TRIM_SECOND 2

/* The two face-set blends with a radius that varies along each edge the blend
 * runs along: n_stations (at least 2; 0 for the constant radius) pairs
 * (t, radius), t from 0 to 1 and both ends given; t = 0 is the end of the
 * edge that comes first by x, then y, then z. Between the stations the
 * radius runs smoothly through them. trim is one of ZQ_FACE_BLEND_TRIM_*
 * (another than both on a solid: HOST_ERR_BAD_ARGUMENT); tolerance (at
 * least 0, else KERNEL_ERR_BAD_TOLERANCE) is the fit of the blend surfaces
 * the kernel approximates (a radius that varies), 0 the kernel's own. */
void ZQ_BODY_blend_face_sets_by_law(int body, int n_first, const int first[], int n_second, const int second[],
                                    double radius, int n_stations, const double stations[], int trim,
                                    double tolerance);
/* The faces are limited (null: not at all) by the blocks that are active:
 * blocks 1 and 2 each a plane, limits[0..5] and limits[6..11], a point and
 * a normal: only what lies on the side the normal points to is kept (a
 * zero normal keeps all); block 3 a help point, limits[12..14]: of what is
 * left only the face nearest the point is kept. *met are then the body's
 * faces that the limited faces still meet. A limit that is no number:
 * HOST_ERR_BAD_ARGUMENT; nothing left: KERNEL_ERR_BLEND_FAILED. */
void ZQ_BODY_blend_face_sets_by_law_as_faces(int body, int n_first, const int first[], int n_second, const int second[],
                                             double radius, int n_stations, const double stations[],
                                             double tolerance, const unsigned char limits_active[3],
                                             const double limits[15], int* sheet, int* n_met, int** met);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
