/* General pockets and pads: a pocket removes material and a pad adds it
 * between placement faces and a target (faces, one datum plane or one
 * plane), bounded by one or two outlines of curves.
 *
 * What the host makes of the records (its general pocket and pad service
 * states it in full):
 *   - the tool runs from the placement faces to the target along the tool
 *     direction: the target's vector (use_vector 1), else the outline's
 *     vector, else the outline's normal, turned toward the target; a target
 *     that is the placement (target faces the placement record, or the same
 *     faces) leaves the run to the first parameter;
 *   - the target's expression moves the target plane along its normal
 *     toward where the tool runs;
 *   - outline types 0, 2, 4: one outline, at the placement (outline_end 0)
 *     or at the target (1 or 2); its sides leave it at the side angle in
 *     degrees (positive narrows the tool toward the target), measured from
 *     the tool direction (side kinds 0 and 2) or from the side vector (1
 *     and 3); kinds 0 and 1 take one parameter for the whole outline (a law
 *     runs once around it), kinds 2 and 3 one law with a spine per outline
 *     curve (each runs along its curve);
 *   - types 1, 3, 5: two outlines, the first at the placement, the second at
 *     the target; no side parameter;
 *   - types 2 to 5 take an extra parameter (an expression): the end at the
 *     target moves inward by its value;
 *   - outline flag 0 projects the outline onto its end's plane along its
 *     vector (else the tool direction), 1 takes it where it lies;
 *   - the first parameter carries the tool on past the target by its value,
 *     the second back past the placement;
 *   - the tool is the ruled solid between its two ends, cut from the
 *     placement faces' body (pocket) or united with it (pad).
 *
 * Face kinds 0 to 4 are kept and handed back as given.
 *
 * KX_MODL_ask_general_pocket and _pad hand out blocks that belong to the
 * caller; KX_MODL_free_general_pocket and _pad release them (not the
 * caller's top-level records). The target's expression is read back within
 * its 133 bytes (a longer assignment is cut). A pocket made with
 * outline_end 2 reads back 1; a pad reads back 2.
 *
 * Codes (besides 1105000 and the parameter codes): 875008 a tag of no
 * object, 875004 no general pocket (pad) of the export's kind, 875241 a face
 * kind outside 0 to 4, 875242 an outline of no curves (or an outline_end
 * outside 0 to 2, which fills no outline), 875243 an outline flag other than
 * 0 or 1, 875244 a side kind outside 0 to 3 or a per-curve side parameter
 * not of method 1, 875245 a target without faces or plane (or a negative
 * count of faces), 875246 use_vector other than 0 or 1, 875193 has_vector
 * other than 0 or 1, 875288 an object without a kernel face, 671131 a plane
 * mixed with faces, 671132 more than one object in a planar target. */
#ifndef KX_MODL_GENERAL_PKTPAD_H
#define KX_MODL_GENERAL_PKTPAD_H

#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_law.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* Codes of general pockets and pads that other families answer too. */
#define KX_MODL_ERR_GENPKT_FACE_KIND KX_MODL_ERR_BEAD_EXTENSION          /* 875241 */
#define KX_MODL_ERR_GENPKT_NO_OUTLINE KX_MODL_ERR_BEAD_NO_CURVES          /* 875242 */
#define KX_MODL_ERR_GENPKT_NO_TARGET KX_MODL_ERR_BEAD_NO_SECONDARY        /* 875245 */
#define KX_MODL_ERR_GENPKT_USE_VECTOR KX_MODL_ERR_BEAD_SECONDARY_OPTION   /* 875246 */
#define KX_MODL_ERR_GENPKT_HAS_VECTOR KX_CURVE_ERR_COMBINE_FLAG           /* 875193 */
#define KX_MODL_ERR_GENPKT_PLANE_AND_FACES KX_MODL_ERR_BEAD_PLANE_AND_FACES /* 671131 */
#define KX_MODL_ERR_GENPKT_PLANES KX_MODL_ERR_BEAD_PLANES                 /* 671132 */
/* Codes of general pockets and pads alone: KX_MODL_GENPKT_CODES in
 * kx_codes.h. */

/* Faces: objects (faces, or for a target a datum plane or plane). */
typedef struct KX_MODL_general_faces_s {
    int count;
    tag* objects;
    int face_kind; /* 0 to 4 */
} KX_MODL_general_faces;

typedef struct KX_MODL_general_target_s {
    KX_MODL_general_faces* faces; /* may be the placement record */
    int use_vector;               /* 0 or 1 */
    char expression[KX_MODL_VALUE_TEXT];
    KX_MODL_vector* vector;       /* read when use_vector is 1 */
} KX_MODL_general_target;

typedef struct KX_MODL_general_curves_s {
    int count; /* at least 1 */
    tag* curves;
    int has_vector; /* 0 or 1 */
    KX_MODL_vector* vector;
} KX_MODL_general_curves;

/* outline_type 0 to 5: 0, 2, 4 one outline (u.one), 1, 3, 5 two (u.two);
 * 2 to 5 take an extra parameter. */
typedef struct KX_MODL_general_outline_s {
    int outline_type;
    union {
        struct {
            KX_MODL_general_curves* outline;
            int outline_flag;
            int outline_end;        /* 0 at the placement, 1 or 2 at the target */
            KX_MODL_parm* side_parms; /* one, or one per outline curve (kinds 2, 3) */
            int side_kind;          /* 0 to 3 */
            KX_MODL_vector* side_vector; /* kinds 1 and 3 */
            KX_MODL_parm* extra_parm;    /* types 2 and 4 */
        } one;
        struct {
            KX_MODL_general_curves* outline;
            int outline_flag;
            KX_MODL_general_curves* second_outline;
            int second_flag;
            KX_MODL_parm* extra_parm; /* types 3 and 5 */
        } two;
    } u;
} KX_MODL_general_outline;

KXAPI int KX_MODL_create_general_pocket(const KX_MODL_general_faces* placement, const KX_MODL_general_target* target,
                                        const KX_MODL_general_outline* outline, const KX_MODL_parm* first,
                                        const KX_MODL_parm* second, tag* feature);
KXAPI int KX_MODL_create_general_pad(const KX_MODL_general_faces* placement, const KX_MODL_general_target* target,
                                     const KX_MODL_general_outline* outline, const KX_MODL_parm* first,
                                     const KX_MODL_parm* second, tag* feature);
KXAPI int KX_MODL_ask_general_pocket(tag feature, KX_MODL_general_faces* placement, KX_MODL_general_target* target,
                                     KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second);
KXAPI int KX_MODL_ask_general_pad(tag feature, KX_MODL_general_faces* placement, KX_MODL_general_target* target,
                                  KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second);
/* Rewrites the feature's record; the model follows at the next update. */
KXAPI int KX_MODL_edit_general_pocket(tag feature, const KX_MODL_general_faces* placement,
                                      const KX_MODL_general_target* target, const KX_MODL_general_outline* outline,
                                      const KX_MODL_parm* first, const KX_MODL_parm* second);
KXAPI int KX_MODL_edit_general_pad(tag feature, const KX_MODL_general_faces* placement,
                                   const KX_MODL_general_target* target, const KX_MODL_general_outline* outline,
                                   const KX_MODL_parm* first, const KX_MODL_parm* second);
KXAPI int KX_MODL_free_general_pocket(KX_MODL_general_faces* placement, KX_MODL_general_target* target,
                                      KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second);
KXAPI int KX_MODL_free_general_pad(KX_MODL_general_faces* placement, KX_MODL_general_target* target,
                                   KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second);

KX_END_DECLS

#endif
