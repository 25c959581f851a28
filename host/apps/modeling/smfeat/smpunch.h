/* Sheet-metal punches: the region inside closed curves pressed out of the
 * placement face into a cup of the sheet's thickness.
 *
 * The data (SMPUNCH_data_t) is filled by the interface after
 * SMPUNCH_initialize_data and released by SMPUNCH_free_data (its arrays,
 * from SM_alloc). Its first word is the operation (1 create, 2 edit).
 *
 * Geometry. The placement face must be planar, with normal n; T is the
 * plate's thickness behind it. The punch runs along the data's direction
 * (the reversed normal at the centre point, see SMPUNCH_get_normal), or
 * against it when flag_1 is set (a raised punch). The curves bound the
 * cup's outside in their plane (on the placement face, as a rule), its
 * sides leaning inward from there by the side angle. The cup: the region
 * swept through the sheet and on by the depth, united with the plate, and
 * inside it the hollow whose walls and floor lie T inside the cup's (walls
 * T square to themselves), cut from the plate and cup; with flag_2 set the
 * hollow runs through the floor (an open punch). A square of side a pressed d
 * deep with upright sides adds 4 T d (a - T).
 * Texts (expressions of the part): texts[0] the depth d (above 0);
 * texts[1] the side angle (degrees, 0 upright, below 90); texts[2] to
 * texts[4] the die, punch and corner radii: this host makes sharp-edged
 * punches, so each must be 0.
 * Modes: mode_1 how the depth is measured: 0 from the sheet's far face to
 * the floor's far face (the sheet's displacement), 1 from the placement
 * face to the floor's far face (the displacement is d - T); mode_2 what
 * the side angle is measured from: 0 the punch direction, 1 the face (an
 * angle a leans the sides 90 - a). Modes 2 and 3 are refused.
 * The centre (use_centroid 0: the centre point object; 1: the point that
 * SMPUNCH_create_centroid made) is kept with the data.
 *
 * SMPUNCH__check_data(data, 2) answers 0 when the data make a punch, else
 * the code of the first refusal: FEAT_ERR_BAD_PARAMETERS for curves that
 * bound no region, texts that are no sizes as above, a mode outside 0 and
 * 1, a direction type other than 0, a region too narrow for the hollow;
 * FEAT_ERR_BAD_REFERENCE for a face that does not resolve or is not
 * planar. A punch is a feature of kind "SM_PUNCH" (the hollow's step) made
 * just after a record of kind "SM_PUNCH_CUP" that the browser does not show
 * (the cup's step); the update makes both steps again when what they are
 * made from moved; the row is part of the model and of part files
 * (section "SMPN").
 */
#ifndef HOST_APPS_MODELING_SMFEAT_SMPUNCH_H
#define HOST_APPS_MODELING_SMFEAT_SMPUNCH_H

#define SMPUNCH_CREATE 1
#define SMPUNCH_EDIT   2
#define SMPUNCH_TEXT   257
#define SMPUNCH_TEXTS  5

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SMPUNCH_data_s {
    int operation;                            /* 1 create, 2 edit */
    double tolerance;
    char texts[SMPUNCH_TEXTS][SMPUNCH_TEXT];
    int n_frefs;
    unsigned int* frefs;                      /* the placement face's reference */
    int top_target;
    int flag_1;                               /* raised */
    int flag_2;                               /* open */
    int use_centroid;
    int mode_1;
    int mode_2;
    unsigned int center_point;
    int n_curves;
    unsigned int* curves;
    unsigned int* curves_2;                   /* the same curves */
    int direction_type;                       /* 0 */
    double direction[3];
    double direction_2[3];
    int direction_set;
    unsigned int direction_object;
} SMPUNCH_data_t;

void SMPUNCH_initialize_data(SMPUNCH_data_t* data);
void SMPUNCH_free_data(SMPUNCH_data_t* data);
int SMPUNCH__check_data(const SMPUNCH_data_t* data, int mode);
int SMPUNCH_construct(const SMPUNCH_data_t* data, unsigned int* feature);
void SMPUNCH__get_frec_parms(unsigned int feature, SMPUNCH_data_t* data);
int SMPUNCH__update_frec_parms(const SMPUNCH_data_t* data, int mode, unsigned int feature);
/* A new point object at the centroid of the region the curves bound. */
int SMPUNCH_create_centroid(int count, const unsigned int* curves, unsigned int* point);
/* The unit outward normal of the face (object) at the point nearest the
 * coordinates; answers 0 or FEAT_ERR_BAD_REFERENCE. */
int SMPUNCH_get_normal(unsigned int face, const double coordinates[3], double normal[3]);
int SMPUNCH_is_a_punch(unsigned int feature);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
