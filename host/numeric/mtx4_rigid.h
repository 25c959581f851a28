/* Whether a component transform is a rigid motion's rotation: the test
 * that explosions put their transforms to. */
#ifndef HOST_NUMERIC_MTX4_RIGID_H
#define HOST_NUMERIC_MTX4_RIGID_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A component transform (16 doubles, the rotation block in elements 0-2,
 * 4-6, 8-10) whose elements are all finite and whose rotation block is
 * orthonormal as MTX3_is_ortho_normal takes it (host/numeric/linalg.h);
 * the last row is not looked at. 1 or 0. */
int MTX4_is_ortho_normal(const double m[16]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
