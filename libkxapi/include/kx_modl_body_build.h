/* Body-building features made from other bodies: promoted bodies of
 * assembly components, patch bodies, sheets thickened in one go, rough
 * offsets, and edits of scale features. */
#ifndef KX_MODL_BODY_BUILD_H
#define KX_MODL_BODY_BUILD_H

#include "kx_modl.h"
#include "kx_modl_body_ops.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* ---- scale edits ----
 * type: 0 uniform, 1 axial, 2 general (as KX_MODL_create_scale). The
 * feature keeps the factor texts and tags that the type does not take;
 * type 0 takes texts[0] and tag1 (the centre point), type 1 texts[0..1]
 * and tag1, tag2 (centre, axis line), type 2 texts[0..2] and tags 1 to 3
 * (centre, axis, coordinate system). A factor text holds at most 132
 * characters. The feature changes at the next update (KX_MODL_update).
 * The edit is an undo step "Edit Scale"; a failure leaves the model as it
 * was. */
KXAPI int KX_MODL_edit_scale(int type, tag feature, tag tag1, tag tag2, tag tag3,
                             char texts[3][KX_MODL_SCALE_SLOT_CHARS]);
/* Answers 0 with the type, tags and texts by type (type 0: text 1 and tag
 * 1; type 1: texts 1, 2 and tags 1, 2; type 2: texts 1 to 3 and tag 3
 * only), or 1 for a feature that is no scale feature (outputs untouched). */
KXAPI int KX_MODL_ask_scale(tag feature, int* type, tag* tag1, tag* tag2, tag* tag3,
                            char texts[3][KX_MODL_SCALE_SLOT_CHARS]);

/* ---- promotions ----
 * A promoted body is a copy, in the work part, of a body of an assembly
 * component at the place of its occurrence, owned by a promotion feature;
 * it follows the base body at the update. No initialisation check; each
 * puts the host's traceback setting back as it found it. */
/* occurrence: an occurrence of a body in the work part's assembly. Answers
 * 0 with the promotion feature, the code of a component part that fails to
 * load, or the host's code (the model is then as it was). */
KXAPI int KX_MODL_create_promotion(tag occurrence, tag* feature);
/* The object of the promoted body that copies a face, edge or body of the
 * base (or an occurrence of one); NULL_TAG and 0 for another object. */
KXAPI int KX_MODL_prom_map_object_up(tag object, tag feature, tag* promoted);
/* The base object of an object of a promoted body; NULL_TAG and 0 for
 * another object. */
KXAPI int KX_MODL_prom_map_object_down(tag object, tag* base);
KXAPI int KX_MODL_ask_prom_feat_of_solid(tag body, tag* feature);
KXAPI int KX_MODL_ask_solid_of_prom_feat(tag feature, tag* body);
/* The part occurrences from the work part down to the base's component
 * (full: from the assembly's root occurrence), outermost first; the array
 * is freed with KX_free (NULL with a count of 0 for another object). */
KXAPI int KX_MODL_ask_promotion_path(tag object, logical full, tag** instances, int* count);

/* ---- patch bodies ----
 * The target (a solid body) cut by the tool (a sheet body), one side kept:
 * mode 0 what lies behind the sheet (against its normal), 1 what lies in
 * front, 2 the side towards which the outward normal of the feature's
 * direction face points (a face of the target, given by an edit). The
 * patch is a feature of the target that the update makes again from the
 * sheet as it is then. */
/* Mode outside 0 to 2: 1105006; the host's refusal of the bodies or mode:
 * 875251; a cut that fails: 875252; the model is then as it was. */
KXAPI int KX_MODL_patch_body(tag target, tag tool, int mode, tag* feature);
/* 875004 for a tag that names no patch feature. */
KXAPI int KX_MODL_ask_patch_body_parms(tag feature, tag* target, tag* tool, int* mode);
/* NULL_TAG (or mode -1) keeps the feature's value. 875179 for a repeated
 * argument, an object newer than the feature or a mode outside -1 to 2;
 * 875033 for a target or tool that is no body or a face that is no face;
 * 875252 when the host refuses the values (a patch stays on its target).
 * The feature changes at the next update. */
KXAPI int KX_MODL_edit_patch_body_parms(tag feature, tag target, tag tool, tag face, int mode);

/* ---- rough offsets ----
 * entities: faces of one solid body, or that body; csys: a coordinate
 * system (NULL_TAG: one is made at the work coordinate system); its Z axis
 * serves option_2. expression_1: the offset distance (outwards when
 * positive); expression_2 and expression_3: kept for later use, empty;
 * option_1: corners, 0 sharp (each face moved along its normal, its
 * neighbours meeting it), 1 rounded (a whole body only); option_2: 0 every
 * face given, 1 only the planar faces whose outward normal leans towards
 * +Z of csys; option_3, option_4: kept for later use, 0. The host refuses
 * what it does not take with its code for a bad argument. */
typedef struct rough_offset_data_s {
    tag* entities;
    int num_entities;
    tag csys;
    char expression_1[256];
    char expression_2[256];
    char expression_3[256];
    int option_1;
    int option_2;
    int option_3;
    int option_4;
} rough_offset_data;

/* Makes the rough offset (the body changes at once) under the undo mark
 * "Create Rough Offset"; answers the host's status, the feature set only
 * on success. No initialisation check and no frame of its own: a host
 * error reaches the caller's handler once the model is back at the mark
 * and the mark is gone. */
KXAPI int KX_MODL_create_rough_offset(rough_offset_data* data, tag* feature);
/* Gives the feature the data ("Edit Rough Offset"); the body changes at
 * the next update. */
KXAPI int KX_MODL_edit_rough_offset(tag feature, rough_offset_data* data);
/* Answers 0 with the feature's data (entities a new array, freed with
 * KX_MODL_free_rough_offset_data), or 1 for a feature of another kind
 * (data untouched). */
KXAPI int KX_MODL_ask_rough_offset(tag feature, rough_offset_data* data);
KXAPI void KX_MODL_free_rough_offset_data(rough_offset_data* data);

/* ---- expert thicken ----
 * The record of the sheets tried: count entries of ten 32-bit words each:
 * the sheet, the host's answer for it (0 thickened, 1 no sheet, 2 failed
 * on the faces listed, 3 not built, 4 a bad offset, 5 to 7 the boolean
 * with the target failed, 8 the target is no solid), the faces that failed
 * (freed with the record) and their count, the feature made (NULL_TAG for
 * none), four words of 0. Freed with KX_MODL_thicken_return_free. */
typedef struct kx_modl_thicken_entry_s {
    tag sheet;
    int answer;
    tag* faces;
    int n_faces;
    tag feature;
    int reserved[4];
} kx_modl_thicken_entry_t;
typedef struct kx_modl_thicken_result_s {
    int count;
    kx_modl_thicken_entry_t* entries;
} kx_modl_thicken_result_t;

/* Thickens the sheet and the n further sheets, each into the solid between
 * the sheet moved by first along its normal and by second against it.
 * Checks in order: each sheet an allocated tag (875008), a body (875032),
 * not asleep (875288: a body with no kernel body of its own, such as an
 * occurrence of a component's sheet), a sheet (875158); both offsets
 * within 1e-10 of 0
 * (875188, before a sheet's own code); a tolerance whose size is not above
 * 1e-7 (875216). Then, handed to the host unchanged:
 *   boolean  0 new bodies, 1 to 3 unite with, subtract from or intersect
 *            with target;
 *   target   a solid body (boolean 1 to 3);
 *   unite    1: with boolean 0 the solids become one body;
 *   stop     1: the first sheet that fails ends the call;
 *   result   null, or the record of the sheets tried (filled on every
 *            answer of the host, empty on a refusal).
 * Answers 0, a code above, 671401 when a sheet was not thickened, or the
 * host's code; on any failure the model is as it was (the record, when
 * the host filled one, tells which sheets failed and on what faces, with
 * no features). No initialisation check. */
KXAPI int KX_MODL_thicken_sheet_expert(tag sheet, int n, tag* sheets, double first, double second, double tolerance,
                                       int boolean, tag target, int unite, int stop,
                                       kx_modl_thicken_result_t* result);
/* Frees the face arrays and the entries of the record; answers 0. */
KXAPI int KX_MODL_thicken_return_free(kx_modl_thicken_result_t* result);

KX_END_DECLS

#endif
