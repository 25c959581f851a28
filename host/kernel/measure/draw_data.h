/* What a face shows to a direction of draw: the measures a die designer
 * reads off a face before it is drawn along a direction.
 *
 * ZQ_FACE_ask_draw_data (face, direction, data): for a kernel face and a
 * direction (not necessarily unit), the face's area and centroid; the
 * least and greatest cosine between the face's outward normal and the unit
 * direction over the face (a plane's one normal; over another surface,
 * within the face's own boundary, not its parameter box: the best of a
 * 9 x 9 grid of points the face's classifier finds inside it and of 33
 * points along each edge's curve on the face, refined where it lies, along
 * its edge or among points inside the face, to the kernel's precision);
 * the face's lowest and highest height along the direction (the
 * kernel's extreme points of the face toward and against it) and the
 * lowest point itself. A zero direction raises KERNEL_ERR_DEGENERATE, a
 * tag of no face KERNEL_ERR_WRONG_ENTITY. */
#ifndef HOST_KERNEL_MEASURE_DRAW_DATA_H
#define HOST_KERNEL_MEASURE_DRAW_DATA_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ZQ_face_draw_s {
    double area;
    double centroid[3];
    double least_cos;     /* least normal . direction over the face */
    double greatest_cos;  /* greatest normal . direction */
    double low;           /* least height along the direction */
    double high;          /* greatest height */
    double low_point[3];  /* a point of the face at the least height */
} ZQ_face_draw_t;

void ZQ_FACE_ask_draw_data(int face, const double direction[3], ZQ_face_draw_t* data);

/* Points of a face within its own boundary: the middles of the n x n
 * cells over the face's parameter box (n >= 2) that the face's classifier
 * finds inside the face, then n points along each edge's curve on the
 * face; each where the surface has a normal. *samples (SM_alloc'd, null
 * for none) holds *count of them, six doubles each: the point and the
 * unit outward normal there. A tag of no face raises
 * KERNEL_ERR_WRONG_ENTITY, n below 2 KERNEL_ERR_BAD_PARAMETER. */
void ZQ_FACE_ask_inside_points(int face, int n, int* count, double** samples);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
