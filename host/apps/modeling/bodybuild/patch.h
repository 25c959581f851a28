/* Patch bodies: a solid target cut by a tool sheet, one side kept, as a
 * feature of the target's recipe ("PATCH_BODY") that the update makes
 * again from the sheet as it is then (the sheet stays a body of its own).
 *
 * Modes: 0 keeps what lies behind the sheet (against its normal); 1 what
 * lies in front; 2 the side towards which the outward normal of the
 * direction face (a face of the target) points, judged against the
 * sheet's normal: in front when they run the same way, else behind.
 *
 * PATCH_create_frec (target, tool, mode, direction face or 0, feature
 * out, status out): *status 0 (the feature made), 1 when the target is no
 * solid body or the tool no sheet body of the kernel, 2 when the mode is
 * outside 0 to 2, mode 2 has no direction face or the face is no face of
 * the target, else the kernel's code of the failed cut (nothing is left).
 * PATCH_edit_frec (target, tool, mode, direction face, feature, status
 * out) gives the feature the values (the target must be its own: a patch
 * does not move to another body) and answers 1 when one of them changed
 * (the caller logs the feature for the update), else 0; *status as above
 * (nothing changes on a non-zero status).
 */
#ifndef HOST_BODYBUILD_PATCH_H
#define HOST_BODYBUILD_PATCH_H

#define PATCH_KIND "PATCH_BODY"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The parameters of a patch: body references of the target and the tool,
 * the mode, the direction face's reference (0 for none). */
typedef struct PATCH_parms_s {
    unsigned int brefs[2];
    int mode;
    unsigned int dir_fref;
} PATCH_parms_t;

void PATCH_create_frec(unsigned int target, unsigned int tool, int mode, unsigned int dir_face, unsigned int* feature,
                       int* status);
int PATCH_edit_frec(unsigned int target, unsigned int tool, int mode, unsigned int dir_face, unsigned int feature,
                    int* status);
/* The tool's body reference and its kernel tag (0 for none). */
void PATCH_get_tool_bref_and_pstag(unsigned int feature, unsigned int* bref, int* pstag);
/* The direction face's reference, 0 for none. */
unsigned int PATCH_get_dir_face(unsigned int feature);
/* The parameters of a patch feature: 1 and *parms, or 0 for an object that
 * is no patch feature. */
int PATCH_ask_parms(unsigned int feature, PATCH_parms_t* parms);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
