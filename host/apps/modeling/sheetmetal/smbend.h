/* Sheet-metal bends on a face and line: a feature of kind "SM_BEND" on the
 * face's body that bends the plate along the line (the solid kernel's bend
 * step, host/kernel/ops/sheet_flange.h), made again by every update.
 *
 * The bend data (SMBEND_data_t) is a block of the host allocator: made with
 * defaults by SMBEND_init_smbend, or filled from a feature by
 * SMBEND__get_frec_parms (which makes one when given none), released by
 * SMBEND_free_smbend. Its texts hold at most SMBEND_TEXT_CHARS - 1
 * characters: the angle (degrees, above 0, at most 180) and the inner
 * radius (above 0) as expressions of the face's part, and a further text
 * kept and handed back. The bend type (0 to 5), the two option words and
 * the two option bytes (0 or 1) are kept and handed back. The line is a
 * line object in the plane of the face; the plate beyond it on the side of
 * direction x face normal turns up (towards the face's normal).
 *
 * The feature's expressions are Angle, Radius, Thickness (the plate's, from
 * the data's maximum thickness) and Allowance, the developed length of the
 * bend: the value of its bend-allowance formula (at first
 * FLANGE_DEFAULT_BAF) with Radius, Thickness and Angle read as the bend's
 * own and rad(x) as x degrees in radians. It is a sheet-metal record of kind
 * SMD_BEND (sheetmetal.h): its formula (SMBEND_set_baf) and its forming
 * factor (PIPNAV_set_state; 0 the flat plate, 1 the bend) reach the body at
 * the next update.
 *
 * The routines name a feature record by its entity id (CM_ask_object_of_eid).
 *
 * SMBEND_create_smbend and SMBEND_edit_smbend answer 0 or a code, nothing
 * changed on a code: FEAT_ERR_BAD_PARAMETERS for data out of range (a
 * type, option or mode, a text without its end, an angle or radius that
 * does not evaluate or is out of range), FEAT_ERR_BAD_REFERENCE for a face
 * reference or line that is none, the kernel's code for a bend it cannot
 * make. The edit changes the feature's angle, radius, line, type, options
 * and text; its face stays (another face: FEAT_ERR_BAD_PARAMETERS); the
 * body follows at the next update.
 * SMBEND__get_frec_parms raises FEAT_ERR_BAD_PARAMETERS for a feature that
 * is no bend. Bends are part of the model (undo) and of part files (section
 * "SMBD"). */
#ifndef HOST_APPS_MODELING_SHEETMETAL_SMBEND_H
#define HOST_APPS_MODELING_SHEETMETAL_SMBEND_H

#define SMBEND_TEXT_CHARS 257
#define SMBEND_MODE_CREATE 1
#define SMBEND_MODE_EDIT 2
#define SMBEND_SHAPE_FACE_LINE 1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SMBEND_data_s {
    char angle[SMBEND_TEXT_CHARS];
    char radius[SMBEND_TEXT_CHARS];
    char text[SMBEND_TEXT_CHARS];
    int option_1;
    int option_2;
    int type;
    unsigned char option_3;
    unsigned char option_4;
    double max_thickness;
    int mode;
    int shape;
    unsigned int fref;
    unsigned int line;
} SMBEND_data_t;

void SMBEND_init_smbend(SMBEND_data_t** data);
void SMBEND__get_frec_parms(unsigned int frec, SMBEND_data_t** data);
int SMBEND_create_smbend(const SMBEND_data_t* data, unsigned int* frec);
int SMBEND_edit_smbend(const SMBEND_data_t* data, unsigned int frec);
void SMBEND_free_smbend(SMBEND_data_t* data);
/* 1 for a feature made by SMBEND_create_smbend, else 0. */
int SMBEND_is_smbend_frec(unsigned int frec);
/* The thickness of the plate behind the face of the reference: status 0
 * and found 1, or the code (875288 for a reference without a face of the
 * kernel, the kernel's code when no face stands behind it) and found 0. */
void SMDF_infer_max_thickness(unsigned int fref, int* status, double* thickness, unsigned char* found);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
