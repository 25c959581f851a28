/* A body trimmed by a sheet to the side it names:
 *   ZQ_BODY_trim_by_sheet_side  the body keeps what lies behind the sheet
 *                               (side 0, against its normal) or in front of
 *                               it (side 1); the rest goes. The step keeps
 *                               the sheet as it was and the side as its
 *                               number 0 (an edit of the number turns it).
 *   ZQ_BODY_replace_step_sheet  step `step` of the body, such a cut, takes
 *                               the sheet as it is now (the sheet stays a
 *                               body of its own); the body changes on the
 *                               next regeneration.
 * Errors as ZQ_BODY_trim_by_sheet (host/kernel/engine/kernel.h);
 * HOST_ERR_BAD_ARGUMENT for another side.
 */
#ifndef HOST_KERNEL_SHEET_SIDES_H
#define HOST_KERNEL_SHEET_SIDES_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_trim_by_sheet_side(int body, int sheet, int side);
void ZQ_BODY_replace_step_sheet(int body, int step, int sheet);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
