/* Rays cast at bodies, and sheets made of faces.
 *
 * host::kernel::first_faces_hit: for each ray (a start point and a
 * direction, not necessarily unit), the kernel face that the ray meets
 * first past its start among the faces of the bodies given, 0 when it
 * meets none. Bodies whose box the ray misses are not tried; the others
 * are tried nearest box first, and the search stops once the nearest hit
 * found lies before the next box, so that the cost follows the bodies a
 * ray comes near, not all of them. A tag of no body raises
 * KERNEL_ERR_NO_ENTITY / _WRONG_ENTITY.
 *
 * host::kernel::body_box: the body's box (xmin, ymin, zmin, xmax, ymax,
 * zmax).
 *
 * ZQ_FACES_make_sheet: a new sheet body of copies of the faces (of one
 * body or several), the faces that shared an edge sharing its copy; its
 * faces and edges get tags of their own. Raises HOST_ERR_BAD_ARGUMENT for
 * no faces, KERNEL_ERR_NO_ENTITY / _WRONG_ENTITY for a tag of no face. */
#ifndef HOST_KERNEL_MEASURE_RAYS_H
#define HOST_KERNEL_MEASURE_RAYS_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_FACES_make_sheet(int n, const int faces[], int* sheet);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

namespace host::kernel {

struct Ray {
    std::array<double, 3> from{};
    std::array<double, 3> along{};
};
std::vector<int> first_faces_hit(const std::vector<int>& bodies, const std::vector<Ray>& rays);
std::array<double, 6> body_box(int body);

}  // namespace host::kernel
#endif

#endif
