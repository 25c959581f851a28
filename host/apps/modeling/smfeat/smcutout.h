/* Sheet-metal cutouts: the region bounded by closed cutting curves cut out
 * of a sheet-metal plate, carried from its placement face through the
 * sheet.
 *
 * The data (SMCUTOUT_data_t) is filled by the interface after
 * SMCUTOUT_initialize_data and released by SMCUTOUT_free_data (its arrays,
 * from SM_alloc). Its first word is the operation (1 create, 2 edit).
 *
 * Geometry. The placement face (the face of the one face reference) must
 * be planar; T is the plate's thickness behind it (SMDF_infer_thickness).
 * The cut runs along d: direction type 0 against the face's outward
 * normal; type 2 along the direction object (a smart direction following
 * the object the caller gave; the vector kept beside it is used once that
 * object is gone), turned to run into the sheet. The curves must bound at
 * least one closed region in one plane (anywhere along d: the cut starts
 * at the placement face whatever plane they lie in); every curve must lie
 * on the loops of a region. The regions are swept along d from the
 * placement face through the sheet (T / |d . n| along d, a little past
 * both faces), or
 *   - with through type 1, from the placement face up to the surface of the
 *     through face (taken whole), cutting every wall on the way;
 *   - with the option flag set (and no through face), through every wall
 *     of the body behind the placement face (through all).
 * The tool is cut from the placement face's body: one step of that body's
 * recipe. A cutout is a feature of kind "SM_CUTOUT"; its row (the data by
 * value) is part of the model (undo) and of part files (section "SMCT").
 * The update makes the tool again whenever what it is made from moved (the
 * curves, the faces, the direction object, the thickness).
 *
 * SMCUTOUT__check_data answers 0 when the data make a cutout, else the code
 * of the first refusal: FEAT_ERR_BAD_PARAMETERS for no curves, an open or
 * stray curve, a direction type other than 0 and 2, a direction of no
 * length or along the face; FEAT_ERR_BAD_REFERENCE for a face reference
 * that does not resolve or a face that is not planar. The routines that
 * build answer the same codes, or the kernel's when no tool can be made
 * (the model is then as before).
 *
 * SMCUTOUT_construct makes the feature (through the sheet) and keeps its
 * tag in the data; SMCUTOUT_create_through(operation, data, face) then
 * runs the cutout that the data's construct made up to the face (a face
 * object). SMCUTOUT__get_frec_parms fills the data from a feature (a tag of
 * another object raises FEAT_ERR_NOT_A_FEATURE); SMCUTOUT__update_frec_parms
 * (data, mode 2, feature) gives the feature the data and logs it for the
 * update (its code, nothing changed, when the data are refused).
 */
#ifndef HOST_APPS_MODELING_SMFEAT_SMCUTOUT_H
#define HOST_APPS_MODELING_SMFEAT_SMCUTOUT_H

#define SMCUTOUT_CREATE 1
#define SMCUTOUT_EDIT   2
#define SMCUTOUT_THROUGH_FACE 1
#define SMCUTOUT_DIRECTION_DEFAULT 0
#define SMCUTOUT_DIRECTION_OBJECT  2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SMCUTOUT_data_s {
    int operation;              /* 1 create, 2 edit */
    int n_frefs;
    unsigned int* frefs;        /* face references: the placement face's */
    int top_target;             /* kernel body of the placement face */
    int through_type;           /* 1: up to the through face */
    unsigned int through_fref;  /* 0: none */
    int option_flag;            /* non-zero: through all */
    int n_curves;
    unsigned int* curves;
    int direction_type;         /* 0 or 2 */
    double direction[3];
    unsigned int direction_object;
    unsigned int feature;       /* the feature construct made */
} SMCUTOUT_data_t;

void SMCUTOUT_initialize_data(SMCUTOUT_data_t* data);
void SMCUTOUT_free_data(SMCUTOUT_data_t* data);
int SMCUTOUT__check_data(const SMCUTOUT_data_t* data);
int SMCUTOUT_construct(SMCUTOUT_data_t* data, unsigned int* feature);
int SMCUTOUT_create_through(int operation, SMCUTOUT_data_t* data, unsigned int face);
void SMCUTOUT__get_frec_parms(unsigned int feature, SMCUTOUT_data_t* data);
int SMCUTOUT__update_frec_parms(const SMCUTOUT_data_t* data, int mode, unsigned int feature);
/* 1 for a cutout, else 0. */
int SMCUTOUT_is_a_cutout(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
