/* Flanges and inset flanges of sheet metal: a bend of inner radius value_3
 * turning through value_2 degrees along an edge of a planar face of a
 * plate, and a web value_1 long beyond it. Texts are expression texts of
 * at most 256 characters. A record handed out by the ask functions is one
 * block and each of its texts a block of its own: the caller frees the
 * texts, then the records, with KX_free. */
#ifndef KX_MODL_FLANGE_H
#define KX_MODL_FLANGE_H

#include "kx_modl_law.h"
#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct KX_MODL_flange_parms_s {
    int option_1;
    int option_2;
    int option_3;
    int inset_option_1;
    int inset_option_2;
    unsigned char sides_swapped;
    int option_4;
    char* extent_1;
    char* extent_2;
    char* value_1;
    char* value_2;
    char* value_3;
    int side_1_kind;
    int side_2_kind;
    char* side_1_pair[2];
    char* side_2_pair[2];
    char* side_1_triple[3];
    char* side_2_triple[3];
    char* side_1_single;
    char* side_2_single;
    char* attribute_text;
} flange_parms;

typedef struct KX_MODL_inset_flange_parms_s {
    flange_parms* base_parms;
    int inset_setting_1;
    int inset_setting_2;
    int inset_setting_3;
    char* inset_text_1;
    char* inset_text_2;
    char* inset_text_3;
} inset_flange_parms;

KXAPI int KX_MODL_create_flange(const double first_vector[3], const double x_direction[3],
                                const double third_vector[3], tag face, tag edge, const char* extent_1,
                                const char* extent_2, const char* value_1, const char* value_2, const char* value_3,
                                const char* first_side, const char* second_side, int option_1, int option_2,
                                int option_3, tag* feature);
KXAPI int KX_MODL_create_smd_flange(tag face, tag edge, double* out_1, double* out_2, double* out_3,
                                    const flange_parms* parms, tag* body);
KXAPI int KX_MODL_ask_flange_parms(tag feature, flange_parms** parms);
KXAPI int KX_MODL_edit_smd_flange(tag feature, const flange_parms* parms);
KXAPI int KX_MODL_ask_flange_proc_factor(tag feature, double* factor);
KXAPI int KX_MODL_set_flange_proc_factor(tag feature, double factor);

KXAPI int KX_MODL_create_inset_flange(tag face, tag edge, const double first_vector[3], const double x_direction[3],
                                      const double third_vector[3], const inset_flange_parms* parms,
                                      tag* feature);
KXAPI int KX_MODL_ask_inset_flange_parms(tag feature, inset_flange_parms** parms);
KXAPI int KX_MODL_edit_inset_flange(tag feature, const inset_flange_parms* parms);

/* General flanges: a bend and a web grown from bend edges of a plate. In
 * the law triples the first law is the bend's inner radius, the second its
 * angle (degrees), the third the web's length, each along the bend; a
 * triple given as an expression text alone is a constant law. */
KXAPI int KX_MODL_create_general_flange(tag target_face, string_list* bend_edges, string_list* spine,
                                        string_list* sections, int law_count, int general_option_1,
                                        int general_option_2, int general_option_3, const char* thickness,
                                        const char* tolerance, KX_MODL_parm* base_law, KX_MODL_parm* first_laws,
                                        KX_MODL_parm* second_laws, KX_MODL_parm* third_laws, tag* feature);
/* The texts go to buffers of KX_MODL_GFLANGE_TEXT bytes; the law arrays are
 * the caller's, of the feature's law count. */
KXAPI int KX_MODL_ask_general_flange(tag feature, string_list* bend_edges, string_list* spine, int* law_count,
                                     int* general_option_1, int* general_option_2, int* general_option_3,
                                     char* thickness, char* tolerance, KX_MODL_parm* base_law,
                                     KX_MODL_parm* first_laws, KX_MODL_parm* second_laws, KX_MODL_parm* third_laws);
KXAPI int KX_MODL_edit_general_flange(tag feature, tag target_face, string_list* bend_edges, string_list* spine,
                                      string_list* sections, int law_count, int general_option_1,
                                      int general_option_2, int general_option_3, const char* thickness,
                                      const char* tolerance, KX_MODL_parm* base_law, KX_MODL_parm* first_laws,
                                      KX_MODL_parm* second_laws, KX_MODL_parm* third_laws);

#define KX_MODL_GFLANGE_TEXT 257

/* General flanges, record form. Logicals are one byte, 1 true, 0 false.
 * The option mask of the host is option_1 (1) + option_2 (2) + option_4 (4);
 * note the field order. */
typedef struct KX_MODL_gflange_options_s {
    unsigned char infer_thickness;
    unsigned char no_spine;
    char r_value[KX_MODL_GFLANGE_TEXT];
    unsigned char default_r_value;
    int option_word;
    char tolerance[KX_MODL_GFLANGE_TEXT];
    char min_sample_points[KX_MODL_GFLANGE_TEXT];
    unsigned char option_1;
    unsigned char option_4;
    unsigned char option_2;
} KX_MODL_gflange_options;

/* Section kind 0: laws at stations. */
typedef struct KX_MODL_gflange_law_section_s {
    int n_stations;
    KX_MODL_parm* start_value;
    KX_MODL_parm* values_1; /* bend radius, one per station */
    KX_MODL_parm* values_2; /* bend angle */
    KX_MODL_parm* values_3; /* web length */
    int* station_ids;
    unsigned char reverse;
} KX_MODL_gflange_law_section;

/* Section kind 1: section curves. */
typedef struct KX_MODL_gflange_curve_section_s {
    string_list* curves;
    unsigned char curve_option_1;
    unsigned char curve_option_2;
} KX_MODL_gflange_curve_section;

/* Section kind 2: shaping faces. */
typedef struct KX_MODL_gflange_face_section_s {
    int n_faces;
    tag* faces;
} KX_MODL_gflange_face_section;

/* Section kind 3: laws at stations with a direction. */
typedef struct KX_MODL_gflange_law_dir_section_s {
    int n_stations;
    KX_MODL_parm* start_value;
    KX_MODL_parm* values_1;
    KX_MODL_parm* values_2;
    KX_MODL_parm* values_3;
    int* station_ids;
    KX_MODL_vector* direction;
    unsigned char reverse; /* filled by the ask */
} KX_MODL_gflange_law_dir_section;

typedef struct KX_MODL_gflange_data_s {
    string_list* bend_edges;
    unsigned char side_flag;
    string_list* spine_curves;
    int section_kind; /* 0 laws, 1 curves, 2 shaping faces, 3 laws with a direction */
    void* section;
    char thickness[KX_MODL_GFLANGE_TEXT];
    int n_target_faces;
    tag* target_faces;
    char* extra_expression; /* at most 255 characters */
    KX_MODL_gflange_options* options;
} KX_MODL_gflange_data;

KXAPI int KX_MODL_create_gflange(KX_MODL_gflange_data* data, tag* feature);
/* Frees a record handed out by the ask and everything hanging from it. */
KXAPI int KX_MODL_free_gflange_data(KX_MODL_gflange_data* data);
/* The feature's record, newly allocated (*data set before it is filled;
 * a failed ask leaves it partly filled, every block not reached null, for
 * KX_MODL_free_gflange_data). Bend edges, spine and section curves come
 * back as one string per loop of the stored curves. */
KXAPI int KX_MODL_ask_gflange(tag feature, KX_MODL_gflange_data** data);
/* Writes the record into the feature (its bend edges and spine stay the
 * feature's); the next KX_MODL_update builds the change. */
KXAPI int KX_MODL_edit_gflange(tag feature, KX_MODL_gflange_data* data);

KX_END_DECLS

#endif
