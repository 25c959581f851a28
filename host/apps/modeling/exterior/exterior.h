/* The exterior service: which faces of a set of bodies can be seen from
 * outside, and linked exterior features that extract those faces as sheets.
 *
 * Visibility data (XX_init_vis_info_data): per body its body object, its
 * body data word, its faces (kernel tags, in the body's order) and per face
 * a visible flag (0 or 1). A body whose data word is non-zero hides the
 * faces of the others but is not searched itself: its flags stay as they
 * are. A NULL body (0) has no faces. A tag that is no body raises
 * HOST_ERR_WRONG_CLASS. XX_find_face answers the place of a kernel face
 * among the faces of a body's entry, -1 for none.
 *
 * Identification: rays are cast at the bodies and the face each meets
 * first is seen. The resolution is the spacing of parallel rays (model
 * units; the rays of one direction cover each body's box on a grid of that
 * spacing) or, in the point mode, the spacing that the rays keep where
 * they enter the bodies' bounding sphere. A grid is never finer than 64
 * rays across a box's side (128 round the sphere), however fine the
 * resolution. Each routine sets the flags of
 * the faces found and answers how many faces it newly flagged; `reserved`
 * must be 0 (else HOST_ERR_BAD_ARGUMENT), as must a resolution above 0.
 *
 *   XX_identify_exterior_using_rays  mode 0: along the part's six axis
 *       directions (+X, -X, +Y, -Y, +Z, -Z); mode 1: those and the eight
 *       corner diagonals (+-1, +-1, +-1); mode 2: from all round towards
 *       the point (rays from every direction on a sphere about the point
 *       that holds the bodies, each aimed at the point). Another mode
 *       raises HOST_ERR_BAD_ARGUMENT.
 *   XX_identify_exterior_using_hl  views: n_views orientations of 9
 *       doubles (rows X, Y, Z of the view; Z points from the scene to the
 *       viewer); each view looks along -Z with parallel projection, and a
 *       face is seen where it is the first visible along a line of sight.
 *       Modes {directions, hits}: directions 0 the views as given, 1 each
 *       view and the view from behind, 2 the six directions of each
 *       view's axes, 3 those and the eight corner diagonals of its axes;
 *       a face counts as seen when at least `hits` lines of sight (1 to 3)
 *       reach it first. Other values raise HOST_ERR_BAD_ARGUMENT.
 *
 * Linked exteriors: a LINKED_EXTERIOR feature of the work part keeps its
 * parameters (XX_parms_t, as given to XX_create_feature), its region
 * features, its groups (group_flag: one group per region holding its
 * sheet) and its 19 mass values (mass_props_flag: the mass properties of
 * the region sheets together, XX_MASS_ below). A region feature
 * (EXTRACT_REGION) is a sheet made of the visible faces: region_option_1
 * 0 gives one region per body (its visible faces), non-zero one per face;
 * region_option_2 0 lets the regions follow their faces at every update
 * (the sheet made again from the faces as they are then), non-zero keeps
 * them as made. A region an edit drops goes at the next update with its
 * group (none is left empty in the part); a sheet made again takes the
 * old one's place in its group. Regions, feature and groups are saved with
 * the part and rolled back by undo.
 *
 *   XX_create_extract_regions  region features of the visible faces: their
 *       count and tags (SM_alloc) and the 19 mass values (SM_alloc); no
 *       visible face raises FEAT_ERR_BAD_PARAMETERS.
 *   XX_create_feature  the LINKED_EXTERIOR feature owning the regions
 *       (0 when none was made: no regions).
 *   XX_ask_feature_data  the parameters (arrays SM_alloc, null when empty).
 *   XX_ask_groups, XX_ask_regions, XX_ask_mass_values  what it keeps
 *       (SM_alloc; counts 0 and null when none).
 *   XX_recreate_extract_regions  regions for new visible faces: a region
 *       of the feature whose body (per body) or face (per face) is still
 *       visible takes the new faces and stays; new regions are made for the
 *       others (their count and tags, SM_alloc) and the regions left over
 *       are handed back to delete (count and tags, SM_alloc); the mass
 *       values are those of the regions that stay and the new ones.
 *   XX_edit_feature  the feature takes the parameters, the regions and the
 *       mass values.
 *   UPDATE_log_object_to_be_deleted  the object (a region feature) goes at
 *       the next update.
 *   XX_is_valid_time_stamp  1 when the body may feed the feature: a body
 *       of another part, or one made by a feature earlier in time order than
 *       it and not one of its own regions' sheets; else 0.
 *   XX_ensure_all_cmod_data_loaded  1 when every body of the feature is
 *       alive in a loaded part (a linked body's part must be open), else 0.
 *   MASSPR_calculate_other_props  the 47 values below from the 19, in
 *       the units they are given in; the unit code (1 to 4, kept as the
 *       last value: 3 millimetres and kilograms or 1 inches and pounds for
 *       the linked exteriors, the unit sets of INFO_SAN_ask_mass_props_3d
 *       for mass properties) is kept as it is; another code raises
 *       HOST_ERR_BAD_ARGUMENT.
 */
#ifndef HOST_APPS_MODELING_EXTERIOR_EXTERIOR_H
#define HOST_APPS_MODELING_EXTERIOR_EXTERIOR_H

/* The 19 kept mass values. */
#define XX_MASS_AREA     0
#define XX_MASS_VOLUME   1
#define XX_MASS_MASS     2
#define XX_MASS_CENTROID 3  /* 3 */
#define XX_MASS_INERTIA  6  /* 9: tensor at the centroid, rows */
#define XX_MASS_FIRST    15 /* 3: first moments (mass x centroid) */
#define XX_MASS_DENSITY  18
#define XX_NUM_MASS_PROPS 19

/* The 47 values of MASSPR_calculate_other_props. */
#define MASSPR_AREA          0
#define MASSPR_VOLUME        1
#define MASSPR_MASS          2
#define MASSPR_DENSITY       3
#define MASSPR_CENTROID      4  /* 3 */
#define MASSPR_FIRST_MOMENTS 7  /* 3 */
#define MASSPR_INERTIA_CG    10 /* 9: tensor at the centroid */
#define MASSPR_INERTIA_ORIGIN 19 /* 9: tensor about the origin */
#define MASSPR_PRINCIPAL     28 /* 3: principal moments, ascending */
#define MASSPR_AXES          31 /* 9: principal axes, rows */
#define MASSPR_GYRATION_CG   40 /* 3: radii of gyration about the centroid's axes */
#define MASSPR_GYRATION_ORIGIN 43 /* 3: about the origin's axes */
#define MASSPR_UNITS         46
#define MASSPR_NUM_PROPS     47

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct XX_body_vis_s {
    unsigned int body;
    int body_data;
    int n_faces;
    int* faces;
    int* visible;
} XX_body_vis_t;

typedef struct XX_vis_info_s {
    int n_bodies;
    XX_body_vis_t* bodies;
} XX_vis_info_t;

typedef struct XX_parms_s {
    int num_bodies;
    unsigned int* bodies;
    int* body_data;
    int num_faces;
    unsigned int* faces;
    int* face_body_index;
    int group_flag;
    unsigned char mass_props_flag;
    unsigned char region_option_1;
    unsigned char region_option_2;
} XX_parms_t;

XX_vis_info_t* XX_init_vis_info_data(int n_bodies, const unsigned int bodies[], const int body_data[]);
void XX_free_vis_info_data(XX_vis_info_t* info);
/* Gives back a caller's face list (faces and body indices) that a grown
 * one replaced; the blocks go even when the call then fails. */
void XX_free_face_list(unsigned int* faces, int* body_index);
/* Gives back the arrays a region creation or recreation handed out (any
 * may be null); the blocks go even when the call then fails. */
void XX_free_region_results(unsigned int* regions, unsigned int* others, double* mass);
int XX_find_face(const XX_body_vis_t* body, int face);
int XX_identify_exterior_using_hl(XX_vis_info_t* info, int n_views, const double* views, double resolution,
                                  const int modes[2], int reserved);
int XX_identify_exterior_using_rays(XX_vis_info_t* info, const double point[3], double resolution, int mode,
                                    int reserved);

void XX_create_extract_regions(XX_vis_info_t* info, int option_1, int option_2, int* n_regions,
                               unsigned int** regions, double** mass);
unsigned int XX_create_feature(const XX_parms_t* parms, int n_regions, const unsigned int regions[],
                               const double mass[]);
void XX_ask_feature_data(unsigned int feature, XX_parms_t* parms);
void XX_ask_groups(unsigned int feature, int* count, unsigned int** groups);
void XX_ask_regions(unsigned int feature, int* count, unsigned int** regions);
void XX_ask_mass_values(unsigned int feature, int* count, double** values);
void XX_recreate_extract_regions(unsigned int feature, XX_vis_info_t* info, int option_1, int option_2,
                                 int* n_new, unsigned int** new_regions, int* n_delete, unsigned int** to_delete,
                                 double** mass);
void XX_edit_feature(unsigned int feature, const XX_parms_t* parms, int n_new, const unsigned int new_regions[],
                     const double mass[]);
void UPDATE_log_object_to_be_deleted(unsigned int object);
int XX_is_valid_time_stamp(unsigned int body, unsigned int feature);
int XX_ensure_all_cmod_data_loaded(unsigned int feature);
/* 1 for a live LINKED_EXTERIOR feature. */
int XX_is_linked_exterior(unsigned int feature);
void MASSPR_calculate_other_props(int units, const double in[XX_NUM_MASS_PROPS], double out[MASSPR_NUM_PROPS]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
