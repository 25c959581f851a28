/* Sheets thickened in one go: every sheet becomes a thickened-sheet
 * feature (host/apps/modeling/freeform/sheets.h) whose solid lies between
 * the sheet moved by the first offset along its normal and by the second
 * offset against it, so offsets 2 and 1 make a slab of thickness 3.
 *
 * SSW_thicken_sheet_expert (sheet, n, sheets, first, second, tolerance,
 * boolean, target, unite, stop, result):
 *   boolean, target  0 makes new bodies; 1 to 3 unites each solid with,
 *                    subtracts it from or intersects it with the target
 *                    (a solid body);
 *   unite            1: with boolean 0, the solids of the further sheets
 *                    are united with that of the first, which makes one
 *                    body; 0: a body each;
 *   stop             1: the first sheet that cannot be thickened ends the
 *                    call (later sheets are not tried); 0: every sheet is
 *                    tried;
 *   result           null, or the record of the sheets tried (below).
 * Answers 0 when every sheet was thickened, SSW_ERR_NOT_THICKENED when one
 * was not (the features of the sheets thickened stay: the caller rolls back
 * to its mark when it wants none of them, as the interface does),
 * HOST_ERR_BAD_ARGUMENT for a
 * boolean, unite or stop setting it does not take, a count below 0 or a
 * positive count with no array. A host error raised on the way leaves the
 * model as it was before the call.
 *
 * The result record: count entries (SM_alloc, freed by the caller with the
 * face arrays they name), one per sheet tried, of ten 32-bit words: the
 * sheet, the thicken answer (THICKEN_*), in words 2 and 3 the faces that
 * failed (SM_alloc or null), their count, the feature made (0 for none)
 * and four words of 0.
 */
#ifndef HOST_BODYBUILD_THICKEN_EXPERT_H
#define HOST_BODYBUILD_THICKEN_EXPERT_H

#include "host/base/services/codes.h"

#define HOST_THICKEN_EXPERT_CODES(X) X(SSW_ERR_NOT_THICKENED, 671401) /* a sheet could not be thickened */
HOST_BARE_CODE_CONSTANTS(HOST_THICKEN_EXPERT_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SSW_thicken_entry_s {
    unsigned int sheet;
    int answer;
    unsigned int* faces;
    int n_faces;
    unsigned int feature;
    int reserved[4];
} SSW_thicken_entry_t;

typedef struct SSW_thicken_result_s {
    int count;
    SSW_thicken_entry_t* entries;
} SSW_thicken_result_t;

int SSW_thicken_sheet_expert(unsigned int sheet, int n, const unsigned int sheets[], double first, double second,
                             double tolerance, int boolean, unsigned int target, int unite, int stop,
                             SSW_thicken_result_t* result);

/* 1 when the body is asleep: it has no kernel body of its own (an
 * occurrence, which stands for a body of another place; a body taken in by
 * a later feature while it is taken), or it is left out of the model (the
 * feature that made it is inactive); else 0. An object that is no
 * solid-kernel object (a datum plane, a curve) is asleep while the feature
 * that made it is inactive. */
int RM_ask_sleep_state(unsigned int object);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
