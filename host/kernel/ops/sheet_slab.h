/* Slabs about sheets: the room a cut along a sheet takes away.
 *
 * ZQ_SHEET_make_slab (sheet, thickness, solid out): a new solid body made
 * of the sheet body's faces thickened by half the thickness to each side
 * (their simple offsets: planes move along their normals, cylinders,
 * cones and spheres change their radii), so that what a boolean subtract
 * of it leaves on the two sides of the sheet lies the thickness apart. The
 * sheet is left as it is. KERNEL_ERR_WRONG_ENTITY for a body that is no
 * sheet, KERNEL_ERR_DEGENERATE for a thickness that is not above 0,
 * KERNEL_ERR_NOT_DONE when the faces cannot be offset.
 */
#ifndef HOST_KERNEL_OPS_SHEET_SLAB_H
#define HOST_KERNEL_OPS_SHEET_SLAB_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_SHEET_make_slab(int sheet, double thickness, int* solid);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
