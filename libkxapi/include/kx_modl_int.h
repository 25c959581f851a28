/* Modelling: where two objects meet, interference of bodies, rays through
 * bodies.
 *
 * KX_MODL_intersect_objects: where the first object meets the second
 * within the tolerance (above 0, else 875036). Bodies, faces and planes
 * meet in curves, new curve objects of the work part (type 1; values:
 * start and end parameter, length, 1 when closed); curves, edges and
 * points meet in points (type 0; values: the point's parameter on the
 * first object and on the second, 0 where it is no curve or edge, the
 * gap between the objects there, 0); a curve that lies wholly on the
 * other is answered as the first object (type 2). The array and every
 * record are the caller's (KX_free). No result: count 0 and no array.
 * 1105007 for a null count, 1105013 for a null array, both before
 * anything is written.
 *
 * KX_MODL_check_interference: per tool body, 1 when it shares material
 * with the target (a sheet tool: when part of it lies inside), 3 when they
 * only touch, 2 when they are apart. The results of tools checked before a
 * failure stay written. 875032 for a target or tool that is not a body,
 * 875051 when the kernel cannot compare a pair.
 *
 * KX_MODL_trace_a_ray: the faces of the bodies that the ray from origin
 * along direction meets, nearest first, origin and direction first mapped
 * by the 4 x 4 row-major transform (NULL: none); num_desired 0 answers
 * every hit, more at most that many. Each hit: the point, the face's
 * outward unit normal there, the face and the distance from the origin.
 * The array is the caller's (KX_free). 875126 for a zero direction. */
#ifndef KX_MODL_INT_H
#define KX_MODL_INT_H

#include "kx_types.h"

KX_BEGIN_DECLS

#define KX_MODL_INTERSECT_POINT  0
#define KX_MODL_INTERSECT_CURVE  1
#define KX_MODL_INTERSECT_OBJECT 2

#define KX_MODL_INTERFERE       1
#define KX_MODL_NO_INTERFERENCE 2
#define KX_MODL_TOUCH           3

typedef struct intersection_record_s {
    int type;
    union {
        struct {
            double point[3];
            double point_values[4];
        } p;
        struct {
            tag curve;
            double curve_values[4];
        } c;
        tag object;
    } data;
} intersection_record;

typedef struct ray_hit_record_s {
    double hit_point[3];
    double hit_normal[3];
    tag hit_face;
    double distance;
} ray_hit_record;

KXAPI int KX_MODL_intersect_objects(tag first, tag second, double tolerance, int* num_intersections,
                                    intersection_record*** intersections);
KXAPI int KX_MODL_check_interference(tag target, int num_tools, tag* tools, int* results);
KXAPI int KX_MODL_trace_a_ray(int num_bodies, tag* bodies, double origin[3], double direction[3],
                              double transform[16], int num_desired, int* num_results, ray_hit_record** hits);

KX_END_DECLS

#endif
