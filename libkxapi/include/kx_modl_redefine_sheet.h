/* Modelling: redefining sheet features.
 *
 * KX_MODL_redefine_thicken_sheet: gives a thickened-sheet feature new
 * offsets (expression texts of at most 132 characters; an empty or null
 * text keeps the offset), another sheet body to thicken (new_sheet, 0
 * keeps it) and a boolean (new_boolean, 0 keeps the feature's own: a
 * feature cannot take another one). The model update is the caller's
 * (KX_MODL_update). Answers 0, 875233 for a feature of another type, or
 * the host's answer (1: no sheet body, 4: an offset that is no valid
 * expression); the model is unchanged on failure.
 */
#ifndef KX_MODL_REDEFINE_SHEET_H
#define KX_MODL_REDEFINE_SHEET_H

#include "kx_types.h"

KX_BEGIN_DECLS

KXAPI int KX_MODL_redefine_thicken_sheet(tag feature, const char* first_offset, const char* second_offset,
                                         tag new_sheet, int new_boolean);

KX_END_DECLS

#endif
