/* Interference of two bodies, and every hit of a ray on bodies.
 *
 * pxintf (mode, first, second, n, yielded, ifail): mode 2 the common
 * material of the two bodies (kernel tags): each solid piece, or the faces
 * of a sheet that lie inside a solid, as a new body without model
 * objects; mode 1 their contact: when the bodies come within the kernel's
 * precision of each other, two acorn bodies at the nearest points (the
 * first on `first`); nothing otherwise. *n bodies in *yielded (SM_alloc,
 * null for none); ZQ_ENTITY_delete removes them. *ifail 0, or a kernel
 * code (KERNEL_ERR_NOT_DONE when the kernel's boolean fails,
 * HOST_ERR_BAD_ARGUMENT for another mode); nothing is made on failure.
 *
 * host::kernel::ray_hits: every point where the ray (a start point and a
 * direction, not necessarily unit) meets a face of the bodies past its
 * start, nearest first: the face, the point, the face's outward unit
 * normal there and the distance from the start. A ray through an edge or
 * a vertex counts once there. A tag of no body raises KERNEL_ERR_NO_ENTITY
 * / _WRONG_ENTITY; a zero direction HOST_ERR_BAD_ARGUMENT.
 *
 * ZQ_FACE_ask_area: the area of one face (a kernel tag). */
#ifndef HOST_KERNEL_MEASURE_INTERFERENCE_H
#define HOST_KERNEL_MEASURE_INTERFERENCE_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void pxintf(const int* mode, const int* first, const int* second, int* n, int** yielded, int* ifail);
void ZQ_FACE_ask_area(int face, double* area);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

#include "host/kernel/measure/rays.h"

namespace host::kernel {

struct RayHit {
    int face = 0;
    std::array<double, 3> point{};
    std::array<double, 3> normal{};
    double distance = 0;
};
std::vector<RayHit> ray_hits(const std::vector<int>& bodies, const Ray& ray);

}  // namespace host::kernel
#endif

#endif
