/* Modelling: redefining sheet features.
 *
 * KX_MODL_replace_feat_strings: in a skin, through-curves or curve-mesh
 * feature, inserts the strings after string `index` (action 0; 0 puts them
 * first), removes string `index` (action 1, from 1) or replaces it by the
 * strings (action 2), in string set 1 or 2 (primary or section strings,
 * cross or guide strings). Ruled, through-curves and bounded-plane features
 * use set 1 whatever is asked. Refusals by kind: a curve mesh's set
 * outside 1 to 2 875282, removing one of its last two primary (875279) or
 * cross (875280) strings; a ruled feature's two strings cannot be removed
 * (875276) or added to (875277); a sweep's three guides take no fourth
 * (875281), its set outside 1 to 2 875282; through curves with no more
 * sections than they need take no removal (875278). New strings that are
 * no valid strings 875184; an edit the host cannot make 875275. The model
 * update is the caller's (KX_MODL_update).
 *
 * KX_MODL_redefine_thicken_sheet: gives a thickened-sheet feature new
 * offsets (expression texts of at most 132 characters; an empty or null
 * text keeps the offset), another sheet body to thicken (new_sheet, 0
 * keeps it) and a boolean (new_boolean, 0 keeps the feature's own: a
 * feature cannot take another one). The model update is the caller's
 * (KX_MODL_update). Answers 0, 875233 for a feature of another type, or
 * the host's answer (1: no sheet body, 4: an offset that is no valid
 * expression); the model is unchanged on failure.
 *
 * KX_MODL_change_offset_base_face: an offset-surface feature ("SS") offsets
 * the new base face (a planar face of a body) from the next model update
 * on. 875233 for a feature of another type, 875007 for a face without a
 * kernel face or reference, 875304 for a face made after the feature.
 */
#ifndef KX_MODL_REDEFINE_SHEET_H
#define KX_MODL_REDEFINE_SHEET_H

#include "kx_modl.h"
#include "kx_types.h"

KX_BEGIN_DECLS

KXAPI int KX_MODL_replace_feat_strings(tag feature, int action, string_list* strings, int set, int index);
KXAPI int KX_MODL_change_offset_base_face(tag feature, tag face);
KXAPI int KX_MODL_redefine_thicken_sheet(tag feature, const char* first_offset, const char* second_offset,
                                         tag new_sheet, int new_boolean);

KX_END_DECLS

#endif
