/* Edits of a sew of sheets, a step of its target's body (ZQ_BODY_sew).
 *
 * ZQ_BODY_edit_sew_sheets (body, step, keep, add, tolerance, removed):
 * step `step` of the body, a sew of sheets, keeps its sheets numbered in
 * `keep` (0-based, in the order they were sewn; the sew takes them in this
 * order), then sews the sheets `add` (consumed) within `tolerance` (above
 * 0); at least one sheet stays. Each sheet left out becomes a sheet body of
 * its own again (a copy, faces and edges of new tags): their kernel tags go
 * to `removed`, in the order the step sewed them (as many as were left
 * out). The body changes on the next regeneration. A step that is no sew
 * of sheets, or a sheet to keep that it does not sew (or twice), raises
 * KERNEL_ERR_BAD_PARAMETER; a body to add that is no sheet
 * KERNEL_ERR_WRONG_ENTITY.
 */
#ifndef HOST_KERNEL_OPS_SEW_H
#define HOST_KERNEL_OPS_SEW_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_edit_sew_sheets(int body, int step, int n_keep, const int keep[], int n_add, const int add[],
                             double tolerance, int removed[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
