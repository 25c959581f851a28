/* Geometric tolerancing: the caller's records and enumerations.
 *
 * Every record handed out by the library is one persistent block, and so is
 * each array and string it points to; KX_GDT_free releases a record's inner
 * blocks by its record kind (KX_GDT_record_kind), the record block itself
 * only for kinds 24 and 25. Tolerance values are in the work part's units. */
#ifndef KX_GDT_H
#define KX_GDT_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The number by which a tolerancing record is cleared and released (0 to
 * 26). */
typedef int KX_GDT_record_kind;
enum {
    KX_GDT_FRAME_RECORD = 0,
    KX_GDT_DATUM_REFERENCE_RECORD = 2, /* also the datum-multiple parameters */
    KX_GDT_DESCRIPTION_RECORD = 3,
    KX_GDT_DIRECTED_DIMENSION_RECORD = 4,
    KX_GDT_FCF_RECORD = 5,
    KX_GDT_MODIFIERS_RECORD = 6,
    KX_GDT_SIZE_TOLERANCE_RECORD = 8,
    KX_GDT_FACE_SET_RECORD = 10,
    KX_GDT_TOLERANCE_ZONE_RECORD = 15,
    KX_GDT_FEATURE_PARMS_RECORD = 16,
    KX_GDT_DRF_RECORD = 25
};

/* Enumerations. Where no value has a name, the range is given. */
typedef int KX_GDT_feature_type;      /* 0 to 25 */
typedef int KX_GDT_standard;          /* 0 to 5 */
typedef int KX_GDT_size_value_type;   /* 0 to 5 */
typedef int KX_GDT_precedence;        /* 0 to 3 */
typedef int KX_GDT_characteristic;    /* 0 to 13 */
typedef int KX_GDT_material_modifier; /* 0 to 4 */
typedef int KX_GDT_zone_shape;        /* 0 to 3 */
typedef int KX_GDT_tol_format;        /* 0 to 6 */
typedef int KX_GDT_tolerance_type;    /* 0 to 12 */

typedef enum KX_GDT_pattern_type_e {
    KX_GDT_NO_PATTERN = 0,
    KX_GDT_RADIAL_PATTERN = 1,
    KX_GDT_RECTANGULAR_PATTERN = 2,
    KX_GDT_ARBITRARY_PATTERN = 3
} KX_GDT_pattern_type;

typedef enum KX_GDT_leader_type_e {
    KX_GDT_LEADER_NON_TERMINATED = 0,
    KX_GDT_LEADER_DATUM = 1,
    KX_GDT_LEADER_ARROWHEAD = 2,
    KX_GDT_LEADER_DOT = 3
} KX_GDT_leader_type;

/* Keyword identifiers of a modifier list. */
enum { KX_GDT__MIN_KEYWORD = 0, KX_GDT__MAX_KEYWORD = 20 };

/* A number that a tolerance shows. */
typedef struct KX_GDT_tolerance_value_s {
    tag expression; /* drives the value, or NULL_TAG */
    double value;
    int decimal_places;
} KX_GDT_tolerance_value;

/* Four text groups, each a count of lines and that many strings. */
typedef struct KX_GDT_appended_text_s {
    int num_lines_1;
    char** lines_1;
    int num_lines_2;
    char** lines_2;
    int num_lines_3;
    char** lines_3;
    int num_lines_4;
    char** lines_4;
} KX_GDT_appended_text;

/* Data of a modifier of kind 1. */
typedef struct KX_GDT_kind1_data_s {
    tag second_expression; /* optional */
    tag first_expression;
    int unused;
    int first_decimal_places;
    int second_decimal_places;
} KX_GDT_kind1_data;

/* Data of a modifier of kind 2. */
typedef struct KX_GDT_kind2_data_s {
    tag third_expression; /* optional */
    tag first_expression;
    tag second_expression;
    int decimal_places; /* of the first and second expressions */
    int third_decimal_places;
} KX_GDT_kind2_data;

/* Data of a modifier of kind 3. */
typedef struct KX_GDT_kind3_data_s {
    KX_GDT_tolerance_value value;
    int item; /* passed to and from the host unchanged */
} KX_GDT_kind3_data;

/* Record kind 6: the modifiers and keywords of a zone, a size tolerance or
 * a tolerance feature. Modifier kinds 0 to 6; kinds 1, 2, 3, 4 and 6 have a
 * data block. */
typedef struct KX_GDT_modifiers_s {
    int num_modifiers;
    int* modifier_kinds;
    KX_GDT_kind3_data* kind3_data;
    KX_GDT_kind1_data* kind1_data;
    KX_GDT_kind2_data* kind2_data;
    void* kind4_data;
    KX_GDT_tolerance_value* kind6_data;
    int num_keywords;
    int* keywords; /* KX_GDT__MIN_KEYWORD to KX_GDT__MAX_KEYWORD */
} KX_GDT_modifiers;

/* Record kind 15: nothing inside is allocated. */
typedef struct KX_GDT_tolerance_zone_s {
    KX_GDT_zone_shape zone_shape;
    int item; /* passed to and from the host unchanged */
    tag expression;
    double value;
    int decimal_places;
    KX_GDT_material_modifier material_modifier;
} KX_GDT_tolerance_zone;

/* One datum of a frame, released as record kind 2. */
typedef struct KX_GDT_datum_reference_s {
    tag datum; /* a datum, or a tolerance feature that is a datum */
    KX_GDT_material_modifier* material_modifiers;
    int num_material_modifiers;
} KX_GDT_datum_reference;

/* Record kind 0: one row of a feature control frame. */
typedef struct KX_GDT_frame_s {
    KX_GDT_tolerance_zone* zone;
    KX_GDT_datum_reference* primary;   /* optional */
    KX_GDT_datum_reference* secondary; /* optional */
    KX_GDT_datum_reference* tertiary;  /* optional */
    KX_GDT_modifiers* modifiers;
} KX_GDT_frame;

/* Record kind 5: a feature control frame of one or two frames. */
typedef struct KX_GDT_fcf_s {
    KX_GDT_characteristic characteristic;
    int num_frames;
    KX_GDT_frame* frames;
} KX_GDT_fcf;

/* Record kind 8. KX_GDT_free releases nothing of it: a keyword list the
 * library allocated is the caller's to release (kind 6 and KX_free). */
typedef struct KX_GDT_size_tolerance_s {
    KX_GDT_size_value_type size_value_type;
    int unused;          /* set to 0 when the record is filled */
    double feature_size; /* the size asked from the tolerance feature */
    KX_GDT_tolerance_value upper;
    KX_GDT_tolerance_value lower;
    KX_GDT_tol_format tol_format;
    KX_GDT_modifiers* keywords; /* only its keyword fields are used */
    int decimal_places;         /* in the part's own units */
} KX_GDT_size_tolerance;

typedef struct KX_GDT_depth_tolerance_s {
    double depth; /* the feature's computed depth */
    KX_GDT_tolerance_value upper;
    KX_GDT_tolerance_value lower;
    KX_GDT_tol_format tol_format;
    int decimal_places;
} KX_GDT_depth_tolerance;

/* Record kind 10. */
typedef struct KX_GDT_face_set_s {
    int num_faces;
    tag* faces;
} KX_GDT_face_set;

typedef struct KX_GDT_geometric_definition_s {
    int definition_kind; /* 0 to 3 */
    int item;            /* passed to and from the host unchanged */
    double value;        /* passed to and from the host unchanged */
    int kind3_item;      /* used by definition kind 3 only */
} KX_GDT_geometric_definition;

/* Record kind 3: the two texts of a tolerance feature's description. */
typedef struct KX_GDT_description_s {
    char* first;
    char* second;
} KX_GDT_description;

/* Record kind 16. With num_face_sets positive the faces come from the face
 * sets, otherwise from num_faces and faces. */
typedef struct KX_GDT_feature_parms_s {
    int num_faces;
    tag* faces;
    KX_GDT_description* description;
    KX_GDT_feature_type feature_type;
    KX_GDT_pattern_type pattern_type;
    KX_GDT_modifiers* keywords; /* only its keyword fields are used */
    int num_face_sets;
    KX_GDT_face_set** face_sets;
    KX_GDT_geometric_definition geometric_definition;
} KX_GDT_feature_parms;

/* Record kind 4. */
typedef struct KX_GDT_directed_dimension_s {
    int direction_kind; /* 0 or 1 */
    int unused;
    KX_GDT_size_tolerance tolerance;
    int spare; /* set to 0 when the record is filled */
    KX_GDT_face_set* faces;
    KX_GDT_geometric_definition geometric_definition;
} KX_GDT_directed_dimension;

/* A datum of a datum reference frame. */
typedef struct KX_GDT_drf_reference_s {
    tag datum;
    KX_GDT_material_modifier* material_modifiers;
    int num_material_modifiers;
    int reference_option; /* passed to the host unchanged */
} KX_GDT_drf_reference;

/* Record kind 25; its release frees the record block too. */
typedef struct KX_GDT_drf_s {
    char* first_text;  /* may be null */
    char* second_text; /* may be null */
    KX_GDT_drf_reference* primary;
    KX_GDT_drf_reference* secondary;
    KX_GDT_drf_reference* tertiary;
} KX_GDT_drf;

#ifdef __cplusplus
}
#endif

#endif
