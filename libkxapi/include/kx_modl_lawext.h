/* Law extensions: a sheet that extends a profile of curves away from
 * reference faces or along a direction, its length and its angle each
 * given by a law (KX_MODL_create_law) along the profile or an optional
 * spine.
 *
 * At each station the sheet runs from the profile's point along a unit
 * direction e in the plane square to the spine (the profile serves as the
 * spine when none is given) for the length law's value R:
 *   type 0 (faces): of the reference faces the one nearest the point gives
 *     b, the direction tangent to it that leaves it (square to the spine),
 *     and c, its outward normal; the angle G (degrees) turns b toward c:
 *     0 continues the face, 90 leaves it along its normal;
 *   type 1 (direction): b is the direction's part square to the spine and
 *     c = t x b, t the spine's tangent: 0 runs along the direction, G turns
 *     it right-handed about t;
 *   e = cos G b + sin G c.
 * option_a 1 runs the sheet to both sides of the profile (R each way),
 * option_b 1 turns the angle the other way (-G); both are 0 or 1.
 *
 * Record checks, in order (create and edit): no record 875179; a profile of
 * fewer than one string 875242; a type other than 0 or 1 875072; type 0
 * without faces or with face_count below 1 875245; type 1 without a smart
 * direction object 875126; no spine record or a negative number of spine
 * strings 875091; a missing law 875211; a tolerance or second tolerance not
 * above 0 875036; an option other than 0 or 1 875179. Then the profile's and
 * the spine's strings are validated (the profile's failures 875098,
 * 875094, 875058, 875095, 875096, 875093, 875105, 875052; the spine's
 * 875092, 875088, 875058, 875089, 875090, 875087, 875105, 875052); a law
 * whose spine is not the given one 875090; a spine that is not tangent
 * continuous within second_tolerance (degrees) 670952; a profile of no
 * extent 671366; no reference face within the tolerance of the profile's
 * middle, or a direction along a straight profile, in a planar profile's
 * plane or along the profile's middle 690009. Of several faces the one
 * found near the profile's middle becomes the first of `faces`.
 *
 * KX_MODL_create_law_extension: 1105014 for no output (before anything is
 * written), else the output is NULL_TAG until the feature is made. A host
 * error while the feature is made undoes the model to the call's mark.
 * KX_MODL_edit_law_extension rewrites the feature (the sheet follows at the
 * next KX_MODL_update); a failure leaves the feature as it was; 670079 for
 * a tag that is no law extension.
 * KX_MODL_ask_law_extension fills the record with new blocks (profile,
 * spine, faces, the two laws) that KX_MODL_free_law_extension with
 * free_laws true gives back, the record itself staying the caller's; 670079
 * for a tag that is no law extension. A record asked back edits the feature
 * unchanged. */
#ifndef KX_MODL_LAWEXT_H
#define KX_MODL_LAWEXT_H

#include "kx_codes.h"
#include "kx_modl.h"
#include "kx_modl_law.h"
#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct KX_MODL_law_extension_s {
    int type;                       /* 0 reference faces, 1 direction */
    KX_MODL_law_handle radius_law;  /* the length */
    KX_MODL_law_handle angle_law;   /* the angle, degrees */
    string_list* profile;           /* the curves extended */
    int face_count;                 /* type 0 */
    tag* faces;                     /* type 0: face_count faces */
    tag direction;                  /* type 1: a smart direction object */
    string_list* spine;             /* required; no strings for no spine */
    double tolerance;               /* distance tolerance, above 0 */
    double second_tolerance;        /* angle tolerance, above 0 */
    int option_a;                   /* 1: both sides */
    int option_b;                   /* 1: the angle turned the other way */
} KX_MODL_law_extension;

KXAPI int KX_MODL_create_law_extension(KX_MODL_law_extension* record, tag* feature);
KXAPI int KX_MODL_edit_law_extension(KX_MODL_law_extension* record, tag feature);
KXAPI int KX_MODL_ask_law_extension(tag feature, KX_MODL_law_extension* record);
/* Frees what the record holds: the laws when free_laws is true, the profile
 * and spine string lists (their arrays and blocks), the face array; clears
 * face_count, faces and direction. */
KXAPI void KX_MODL_free_law_extension(KX_MODL_law_extension* record, logical free_laws);

KX_END_DECLS

#endif
