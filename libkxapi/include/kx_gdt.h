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
 * 26). Kinds 9, 12, 14 and 26 name a KX_GDT_reserved_record, which no
 * function fills: KX_GDT_init clears it, KX_GDT_free releases nothing of
 * kinds 9, 12 and 14 and refuses 26. KX_GDT_init accepts kind 13 and
 * leaves the record alone; KX_GDT_free refuses it. */
typedef int KX_GDT_record_kind;
enum {
    KX_GDT_FRAME_RECORD = 0,
    KX_GDT_DATUM_IDENT_PARMS_RECORD = 1,
    KX_GDT_DATUM_REFERENCE_RECORD = 2, /* also the datum-multiple parameters */
    KX_GDT_DESCRIPTION_RECORD = 3,
    KX_GDT_DIRECTED_DIMENSION_RECORD = 4,
    KX_GDT_FCF_RECORD = 5,
    KX_GDT_MODIFIERS_RECORD = 6,
    KX_GDT_TAG_ARRAY_RECORD = 7,
    KX_GDT_SIZE_TOLERANCE_RECORD = 8,
    KX_GDT_FACE_SET_RECORD = 10,
    KX_GDT_TARGET_POINT_RECORD = 11,
    KX_GDT_TOLERANCE_ZONE_RECORD = 15,
    KX_GDT_FEATURE_PARMS_RECORD = 16,
    KX_GDT_TARGET_RECT_AREA_RECORD = 17,
    KX_GDT_TARGET_DIA_AREA_RECORD = 18,
    KX_GDT_TARGET_LINE_RECORD = 19,
    KX_GDT_TARGET_UDEF_AREA_RECORD = 20,
    KX_GDT_ANNOTATION_TAGS_RECORD = 21,
    KX_GDT_CALLOUT_STRING_RECORD = 22,
    KX_GDT_TARGET_CYL_AREA_RECORD = 23,
    KX_GDT_LIMITS_AND_FITS_RECORD = 24,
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
    tag first_body;      /* definition kind 3 (a region): its two bodies */
    tag second_body;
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

/* Record kind 1: a datum identifier's parameters. Release: the label. */
typedef struct KX_GDT_datum_ident_parms_s {
    char* label; /* the identifier text */
    int item;    /* passed to and from the host unchanged */
    int spare;   /* set to 0 when the library fills the record */
} KX_GDT_datum_ident_parms;

/* A multiple datum's parameters, released as record kind 2: the datums
 * array. */
typedef struct KX_GDT_datum_multiple_parms_s {
    int num_datums;
    tag* datums;
    int item; /* passed from the host unchanged */
} KX_GDT_datum_multiple_parms;

/* Record kind 7: a count of tags and their array. Release: the array. */
typedef struct KX_GDT_tag_array_s {
    int num_tags;
    tag* tags;
} KX_GDT_tag_array;

/* Record kinds 9, 12, 14 and 26: no function fills it; nothing inside is
 * allocated. */
typedef struct KX_GDT_reserved_record_s {
    int values[4];
    double reals[4];
} KX_GDT_reserved_record;

/* Datum targets. datum_feature is the tolerance feature that carries the
 * datum; target_item is passed to and from the host unchanged; coordinates
 * are filled by the inquiries from the point objects and not read by the
 * creators. Nothing inside is allocated, but for the user-defined area's
 * curves. */

/* Record kind 11. */
typedef struct KX_GDT_target_point_s {
    tag point;
    double coordinates[3];
    tag datum_feature;
    int target_item;
} KX_GDT_target_point;

/* Record kind 19. */
typedef struct KX_GDT_target_line_s {
    tag start_point;
    tag end_point;
    double start_coordinates[3];
    double end_coordinates[3];
    tag datum_feature;
    int target_item;
} KX_GDT_target_line;

/* Record kind 17. With skip_geometry 0 the area gets its sheet and
 * thickened body. */
typedef struct KX_GDT_target_rect_area_s {
    tag datum_feature;
    int target_item;
    tag point;
    logical skip_geometry;
    int area_item; /* passed to and from the host unchanged */
    KX_GDT_tolerance_value length;
    KX_GDT_tolerance_value height;
    double coordinates[3];
} KX_GDT_target_rect_area;

/* Record kind 18; an inner diameter of 0 makes a full circle. */
typedef struct KX_GDT_target_dia_area_s {
    tag datum_feature;
    int target_item;
    tag centre;
    KX_GDT_tolerance_value outer_diameter;
    KX_GDT_tolerance_value inner_diameter;
    logical skip_geometry;
    int area_item; /* passed to and from the host unchanged */
    double coordinates[3];
} KX_GDT_target_dia_area;

/* Record kind 23. */
typedef struct KX_GDT_target_cyl_area_s {
    tag datum_feature;
    int target_item;
    tag first_point;
    tag second_point;
    double first_coordinates[3];
    double second_coordinates[3];
} KX_GDT_target_cyl_area;

/* Record kind 20. Release: the curves array; curves and num_curves are
 * cleared. */
typedef struct KX_GDT_target_udef_area_s {
    tag datum_feature;
    int target_item;
    tag* curves; /* bounding the area */
    int num_curves;
    logical skip_geometry;
    logical no_trim_point; /* 0: trim_point is used */
    double trim_point[3];
    int trim_item;
    double trim_vector[3];
} KX_GDT_target_udef_area;

/* Record kind 21: the tags of a tolerance-feature instance's annotation.
 * Release: the three arrays; all seven fields are cleared. */
typedef struct KX_GDT_annotation_tags_s {
    tag* tags_1; /* the annotation's first list */
    int num_tags_1;
    tag* tags_2; /* its second list */
    int num_tags_2;
    tag* tags_3; /* the objects the members of the second list refer to */
    int num_tags_3;
    int num_leaders; /* filled only when the first list is empty */
} KX_GDT_annotation_tags;

/* Record kind 22: one callout string of a tolerance feature or a feature
 * control frame. Release: the string. */
typedef struct KX_GDT_callout_string_s {
    tag object;
    KX_GDT_tolerance_type tolerance_type; /* 5 for a feature control frame */
    char* string;
} KX_GDT_callout_string;

/* A limits-and-fits designation. */
typedef struct KX_GDT_limits_and_fits_s {
    char* metric_designation; /* the metric fit designation */
    char* inch_class;         /* the inch fit class */
    int inch_value;           /* used with the inch class */
    int metric_value;         /* used with the metric designation */
    int decimal_places;       /* of the deviations; not kept with the designation */
    int fit_type; /* 0 to 3 */
} KX_GDT_limits_and_fits;

/* Record kind 24: a limits-and-fits tolerance. Release: the designation's
 * two texts and its block, the size tolerance's block (not its keyword
 * list), and the record block itself. */
typedef struct KX_GDT_limits_and_fits_pair_s {
    KX_GDT_limits_and_fits* limits_and_fits;
    KX_GDT_size_tolerance* size_tolerance;
} KX_GDT_limits_and_fits_pair;

/* A unit basis of a tolerance zone: of basis type 1 (two values, a
 * straightness per unit length) the kind-1 data, of basis type 2 (three
 * values, a flatness per unit area) the kind-2 data. */
typedef union KX_GDT_unit_basis_u {
    KX_GDT_kind1_data kind1;
    KX_GDT_kind2_data kind2;
} KX_GDT_unit_basis;

/* Clears a record of the kind (kind 13: nothing, status 0); 1830016 for a
 * kind outside 0 to 26. */
KXAPI int KX_GDT_init(KX_GDT_record_kind kind, void* record);
/* Releases the blocks a record of the kind points to (kinds 24 and 25:
 * the record block too); 1830016 for kinds 13, 26 and any kind outside 0
 * to 26, releasing nothing. The record is the caller's to free then with
 * KX_free (but for kinds 24 and 25). */
KXAPI int KX_GDT_free(KX_GDT_record_kind kind, void* record);
/* Whether the object is a datum reference frame (no initialisation check;
 * false for a tag of no object). */
KXAPI logical KX_GDT_is_datum_reference_frame(tag object);

/* Instances of a tolerance feature (entity type 248) in a view. Instance
 * kinds 5, 6, 9, 11 and 12 show the feature alone; every other kind shows
 * its datum label on the edge, which must be straight or circular
 * (1830023 otherwise). The instance lies at the origin with the view's
 * orientation (none for a NULL_TAG view: model space). Origin and label
 * point (read for the labelled kinds only) must be finite (1830050);
 * nothing is made on a refusal and the output is not written. */
KXAPI int KX_GDT_create_instance(int instance_kind, tag feature, tag view, tag edge, const double origin[3],
                                 const double label_point[3], tag* instance);
/* The feature's instances: a new array (KX_free), NULL when count is 0. */
KXAPI int KX_GDT_ask_tol_feat_instance(tag feature, int* count, tag** instances);
/* The tolerance feature an instance shows (1830004 for another object). */
KXAPI int KX_GDT_ask_tol_feat_of_instance(tag instance, tag* feature);
/* The tolerance feature that the object is (itself), shows (an instance)
 * or belongs to (a feature control frame, a datum); NULL_TAG and status 0
 * for any other object. */
KXAPI int KX_GDT_ask_tol_feat_tag(tag object, tag* feature);
/* The objects a tolerancing object refers to, in two new arrays (KX_free;
 * NULL when their count is 0): lines and arcs (types 3 and 5), then
 * drafting objects and dimensions (types 25 and 26). No initialisation
 * check; after an error the arrays built so far stay with the caller. */
KXAPI int KX_GDT_ask_tags(tag object, tag** curves, int* num_curves, tag** annotations, int* num_annotations);

/* Operations on a tolerance feature. Each refuses an object that is not a
 * tolerance feature with 1830002 and a null output with the code of its
 * position (1105005 for the second argument ...), writing no output; what
 * they answer is new caller memory. */

/* A new record (kind 16) of the feature's parameters; its pattern type is
 * narrowed: a pattern of any type answers KX_GDT_ARBITRARY_PATTERN. */
KXAPI int KX_GDT_ask_feature_parms(tag feature, KX_GDT_feature_parms** parms);
KXAPI int KX_GDT_ask_feature_type(tag feature, KX_GDT_feature_type* feature_type);
/* A new record (kind 3) with copies of the description's two texts. */
KXAPI int KX_GDT_ask_description(tag feature, KX_GDT_description** description);
/* The feature's description becomes the record's two texts (copied: the
 * record stays the caller's); null record 1105005. */
KXAPI int KX_GDT_set_description(tag feature, const KX_GDT_description* description);
/* The feature's live faces (null for none). */
KXAPI int KX_GDT_ask_faces(tag feature, int* num_faces, tag** faces);
/* Replaces the feature's faces. 1830064 for no faces (a count below 1, a
 * null array), a face twice, or, for a stepped shaft or hole (feature types
 * 20 and 21), faces that make none; 1830006 for a tag that is no face of
 * the feature's part. */
KXAPI int KX_GDT_set_faces(tag feature, int num_faces, const tag* faces);
/* Whether the feature is a datum feature. */
KXAPI int KX_GDT_is_datum(tag feature, logical* is_datum);
/* Whether the feature is a feature of size: it carries size data (a size
 * tolerance). */
KXAPI int KX_GDT_is_feature_of_size(tag feature, logical* is_feature_of_size);
/* Whether the object is a tolerance feature (no initialisation check; false
 * for a tag of no object). */
KXAPI logical KX_GDT_is_tolerance_feature(tag object);

/* Datums of tolerance features. A datum identifier carries a label; a
 * multiple datum is formed from the datums of other datum features of the
 * work part ("A-B"). The functions that take a "feature or datum" take a
 * tolerance feature (with one datum at most) or a datum object of a datum
 * identifier or multiple datum, else 1830069. A label is one character at
 * least (1830022). Caller records are only read. */

/* Makes the feature a datum feature with that label (or changes its datum
 * into that identifier); NULL parameters change nothing. */
KXAPI int KX_GDT_add_datum_identifier(tag feature, const KX_GDT_datum_ident_parms* parms);
/* A new datum feature of the work part on the parameters' faces with a
 * datum identifier. */
KXAPI int KX_GDT_create_datum_identifier(const KX_GDT_feature_parms* feature_parms,
                                         const KX_GDT_datum_ident_parms* parms, tag* datum_feature);
/* A new datum feature of the work part on the parameters' faces whose
 * multiple datum is formed from the datums of the given datum features (or
 * datums): 1810008 for no datums, 1105005 for a tag that is neither,
 * 1810043 when they cannot form it (two at least, each a datum identifier,
 * none twice). */
KXAPI int KX_GDT_create_datum_multiple(const KX_GDT_feature_parms* feature_parms,
                                       const KX_GDT_datum_multiple_parms* parms, tag* datum_feature);
/* Changes the identifier; NULL parameters remove a feature's datum (1810050
 * when it has none). */
KXAPI int KX_GDT_set_datum_identifier(tag object, const KX_GDT_datum_ident_parms* parms);
/* Changes a multiple datum's datums (1830024 for a feature without a
 * multiple datum, 1810043 when they cannot form it). */
KXAPI int KX_GDT_set_datum_multiple(tag object, const KX_GDT_datum_multiple_parms* parms);
/* Changes the label (1830041 for a feature that is no datum feature). */
KXAPI int KX_GDT_set_datum_label(tag object, const char* label);
/* A new record of a datum identifier (1830071 for another datum). */
KXAPI int KX_GDT_ask_datum_ident_parms(tag object, KX_GDT_datum_ident_parms** parms);
/* A new record of the feature's multiple datum whose tags are the datum
 * features of its datums (1830024 for a feature without one). */
KXAPI int KX_GDT_ask_datum_multiple_parms(tag feature, KX_GDT_datum_multiple_parms** parms);
/* The datum's label, a new string (null for none). */
KXAPI int KX_GDT_ask_label_of_datum(tag object, char** label);
/* The first datum feature of the work part whose datum carries the label
 * (byte for byte), or NULL_TAG. */
KXAPI int KX_GDT_ask_datum_of_label(const char* label, tag* datum_feature);

/* A leader of a tolerancing annotation (a tolerance-feature instance, a
 * datum identifier or target instance). Fields marked "in" are read when a
 * leader is added, fields marked "out" are written when a leader is asked
 * (and ignored on input). The points run from the attached object back to
 * the annotation; an asked leader's points are one persistent block
 * (KX_free). */
typedef struct KX_GDT_leader_s {
    tag view;                      /* in, out */
    tag attached_object;           /* in, out: the object pointed at */
    double attach_point[3];        /* in, out */
    double first_segment_start[3]; /* out */
    double first_segment_end[3];   /* out */
    int num_points;                /* in, out: the leader has num_points + 1 segments */
    double (*points)[3];           /* in, out */
    int leader_type;               /* in, out: a KX_GDT_leader_type */
    logical two_segment_form;      /* false to add; out */
    unsigned char flag_a;          /* in, out, kept as given */
    unsigned char flag_b;          /* in, out, kept as given */
    double value_a;                /* in, out, kept as given */
    double dot_size;               /* in, out */
    double arrow_length;           /* in, out */
    double arrow_angle;            /* in, out: degrees */
    double value_b;                /* in, out */
    int attachment;                /* in, out: 1 to 4 */
    int second_segment_item;       /* out: two-segment form only */
    double second_segment_end[3];  /* out: two-segment form only */
    double second_segment_length;  /* out: two-segment form only */
    int host_words_a[3];           /* in, out, kept as given */
    int host_words_b[3];           /* in, out, kept as given */
    int cleared;                   /* out: 0 */
    int arrowhead_code;            /* out: the drafting arrowhead of the leader type */
    int flag_a_value;              /* out: 1 when flag_a is set, else 0 */
    double attach_point_copy[3];   /* out */
    double direction_angle;        /* out: radians */
    double arrow_angle_radians;    /* out */
    double terminator_size;        /* out */
    double arrowhead_width;        /* out */
} KX_GDT_leader;

/* ---- Leaders, tags and associations of tolerancing annotations ----
 * An annotation is a tolerance-feature instance, a datum identifier
 * instance or a datum target instance. Leaders are counted for instances
 * that are not attached to an object, for datum target instances and for
 * datum identifier instances of associativity 1; any other object has 0
 * leaders. Leader indices run from 0.
 * KX_GDT_add_leader: the record's two_segment_form must be false and its
 * points and attach point finite (else 1830043). An instance that is
 * attached or has a profile leader, a datum target instance and a datum
 * identifier instance of another associativity than 1 take no leader
 * (1830044). The record's view is written: NULL_TAG for an annotation in no
 * view, in a model view or in a member view; an annotation on a drawing
 * sheet needs a member view of that drawing there (else 1830047). 641003:
 * the annotation's part was kept by a release that forbids leader edits.
 * KX_GDT_remove_leader: 1830045 when the annotation has fewer than two
 * leaders, 1830042 for an index outside them.
 * KX_GDT_ask_leader: fills the record (its points a persistent block, see
 * KX_GDT_leader); 1830042 for an index outside the leaders.
 * KX_GDT_ask_annotation_tags: of a tolerance-feature instance (else
 * 1830046): list 1 the object the instance is attached to, list 2 the
 * feature control frames it shows, list 3 the datums of their datum
 * reference frames and the frames of their composite rows; release with
 * KX_GDT_free kind 21 and KX_free. Cleared and released on failure.
 * KX_GDT_ask_associated_datums: the datum identifier instances associated
 * with a tolerance-feature instance (else 1830046), an array in caller
 * memory (null for none).
 * KX_GDT_ask_association_type: of a datum identifier instance (else
 * 1830048): its associativity 0 to 4, or 5 for associativity 0 on an
 * associative dimension. */
KXAPI int KX_GDT_add_leader(tag annotation, KX_GDT_leader* leader);
KXAPI int KX_GDT_remove_leader(tag annotation, int index);
KXAPI int KX_GDT_ask_leader(tag annotation, int index, KX_GDT_leader* leader);
KXAPI int KX_GDT_ask_num_leaders(tag annotation, int* count);
KXAPI int KX_GDT_ask_annotation_tags(tag instance, KX_GDT_annotation_tags* tags);
KXAPI int KX_GDT_ask_associated_datums(tag instance, tag** datums, int* count);
KXAPI int KX_GDT_ask_association_type(tag instance, int* type);

/* ---- Feature control frames ----
 * Frame numbers: 1 the first frame, 2 the composite frame (1830017 for
 * another number, or for 2 on a frame without a composite row). A frame is
 * changed through its tolerance feature, which checks every one of its
 * frames against its faces (the characteristic, the relation of the first
 * row's primary datum to the faces): a frame the faces do not take is
 * refused with 1830050 and nothing changes. New records and arrays are the
 * caller's (KX_GDT_free by kind, then KX_free); caller records are only
 * read. */
/* A new tolerance feature of the work part with the frame. */
KXAPI int KX_GDT_create_fcf(const KX_GDT_feature_parms* feature_parms, const KX_GDT_fcf* fcf_parms, tag* feature);
/* Under a standard other than 3, a profile of a surface without datums
 * and without a composite row on two or more coplanar faces gets the zone
 * item 2. */
KXAPI int KX_GDT_add_fcf(tag feature, const KX_GDT_fcf* fcf_parms, tag* fcf);
/* Replaces the frame's content; its appended texts stay. */
KXAPI int KX_GDT_set_fcf(tag fcf, const KX_GDT_fcf* fcf_parms);
KXAPI int KX_GDT_ask_fcf_parms(tag fcf, KX_GDT_fcf** fcf_parms);
KXAPI int KX_GDT_ask_fcf_tags(tag feature, int* num_fcfs, tag** fcfs);
KXAPI int KX_GDT_set_characteristic(tag fcf, KX_GDT_characteristic characteristic);
KXAPI int KX_GDT_ask_characteristic(tag fcf, KX_GDT_characteristic* characteristic);
KXAPI int KX_GDT_is_composite_tolerance(tag fcf, logical* is_composite);
/* 0 to 3 references (1830018 otherwise). Row 1 takes a datum reference
 * frame of the references (an existing one that matches, else a new one);
 * the composite row keeps the first num_references of row 1's frame and
 * does not read the references. */
KXAPI int KX_GDT_set_datum_references(tag fcf, int frame_number, int num_references,
                                      const KX_GDT_datum_reference* references);
/* The row's references up to the last one present, each naming the
 * tolerance feature of its datum; none (count 0, NULL) without a datum
 * reference frame. */
KXAPI int KX_GDT_ask_datum_references(tag fcf, int frame_number, int* num_references,
                                      KX_GDT_datum_reference** references);
/* The frames that refer to a datum feature's datum, in the order they
 * were made; 1830041 for a feature that is no datum feature, or whose
 * datum serves only inside multiple datums. */
KXAPI int KX_GDT_ask_datum_referencers(tag feature, int* num_tolerances, tag** tolerances);
/* Zone and modifiers of entry 0 go to the first frame, of entry 1 to the
 * composite frame; entries from 2 on are not read. A count below 1 is
 * 1105005; modifiers may be NULL. */
KXAPI int KX_GDT_set_tolerance_zones(tag fcf, int num_zones, const KX_GDT_tolerance_zone* zones,
                                     const KX_GDT_modifiers* modifiers);
/* A new zone (kind 15) and modifier list (kind 6, NULL for none). A frame
 * number below 1 is refused before any host call. */
KXAPI int KX_GDT_ask_tolerance_zone(tag fcf, int frame_number, KX_GDT_tolerance_zone** zone,
                                    KX_GDT_modifiers** modifiers);
/* In this order, each once: 5 (a feature control frame), the datum's type,
 * 6 or 13 (a size tolerance, of limits and fits), 9 (a directed
 * dimension), 11 (faces in two walls), 12 (a depth tolerance). */
KXAPI int KX_GDT_ask_tolerance_types(tag feature, int* num_types, KX_GDT_tolerance_type** types);
KXAPI int KX_GDT_ask_tolerancing_standard(KX_GDT_standard* standard);
KXAPI int KX_GDT_set_tolerancing_standard(KX_GDT_standard standard);

/* ---- Datum reference frames and datums ---- */
KXAPI int KX_GDT_create_drf(const KX_GDT_drf* drf, tag* drf_tag);
KXAPI int KX_GDT_set_drf(tag drf_tag, const KX_GDT_drf* drf);
/* A new record (KX_GDT_free kind 25, which frees the block too). */
KXAPI int KX_GDT_ask_drf(tag drf_tag, KX_GDT_drf** drf);
KXAPI int KX_GDT_set_fcf_drf(tag fcf, tag drf_tag);
KXAPI int KX_GDT_ask_fcf_drf(tag fcf, tag* drf_tag);
/* Makes the composite frame of the second row from the first row's frame,
 * or changes its precedence when it has one; a frame of one row gives
 * 1830017. */
KXAPI int KX_GDT_set_composite_drf(tag fcf, KX_GDT_precedence precedence);
/* Leaves *precedence as it was when the frame has no composite frame. */
KXAPI int KX_GDT_ask_composite_drf(tag fcf, KX_GDT_precedence* precedence);
KXAPI int KX_GDT_is_single_datum_reference_frame(tag drf_tag, logical* is_single);
KXAPI int KX_GDT_ask_datums_of_feature(tag feature, int* num_datums, tag** datums);
/* The first datum of the work part whose label is the text, byte for
 * byte; NULL_TAG when none has it. */
KXAPI int KX_GDT_ask_datum_by_label(const char* label, tag* datum);
/* Not supported: answers 1105023. */
KXAPI int KX_GDT_add_datum_to_feature(tag feature, tag datum);
/* Keywords 1, 17, 18 and 19 (17 to 19 on a feature of type 25 only). */
KXAPI int KX_GDT_set_datum_keywords(tag datum, int num_keywords, const int* keywords);
/* A new array (KX_free). */
KXAPI int KX_GDT_ask_datum_keywords(tag datum, int* num_keywords, int** keywords);
KXAPI int KX_GDT_ask_feature_of_datum(tag datum, tag* feature);

/* ---- Keywords and appended text ----
 * Keyword identifiers KX_GDT__MIN_KEYWORD to KX_GDT__MAX_KEYWORD are the
 * standard keywords; any other identifier is a user keyword. The part's
 * keyword table: 1105004 for a part tag that names no object, 1950005 for
 * an object without a table, 1950011 for a keyword the table does not hold.
 * Names and texts are converted as KX_TEXT_convert_to_textpt and
 * KX_TEXT_convert_to_user do (a null string is an empty text).
 * Appended-text locations 0 to 3 (0 before, 1 after, 2 below, 3 above;
 * 1105005 otherwise) of a dimension, a tolerance feature (the text of its
 * size, depth or directed-dimension tolerance; 1830034 without one) or a
 * feature control frame (1105004 for any other object). */
KXAPI int KX_GDT_is_user_defined_keyword(tag part, int keyword, logical* is_user_defined);
KXAPI int KX_GDT_ask_keyword_name(tag part, int keyword, char** name);
KXAPI int KX_GDT_ask_keyword_text(tag part, const char* name, char** text);
KXAPI int KX_GDT_set_keyword_text(tag part, const char* name, const char* text);
/* The lines at the location: a new array of new strings (KX_free each,
 * then the array); a location without lines gives 0 and a null array. On
 * a failure both outputs are cleared. */
KXAPI int KX_GDT_ask_appended_text(tag object, int location, int* num_lines, char*** lines);
/* The lines replace those at the location (0 lines empty it); a failure
 * changes nothing. */
KXAPI int KX_GDT_set_appended_text(tag object, int location, int num_lines, const char* const* lines);

/* ---- Size, limits-and-fits, depth and wall-thickness tolerances ----
 * A feature's size (and a wall thickness's) is computed from its faces: a
 * cylinder's diameter, the distance between two opposed parallel planes or
 * between the feature's two walls; a depth along the axis of a blind hole
 * from its entry to its bottom. They follow the model. The records handed
 * out are new caller memory: KX_GDT_free of their kind, then KX_free (kind
 * 24 frees its block itself); their computed size or depth fields carry the
 * feature's computed value. Values are in the units of the feature's part. */

/* A new tolerance feature (its pattern type narrowed in the caller's
 * record: 1 to 3 become 3, other values 0) with the size tolerance; a
 * failure leaves no feature. */
KXAPI int KX_GDT_create_size_tolerance(KX_GDT_feature_parms* feature_parms, const KX_GDT_size_tolerance* size_parms,
                                       tag* feature);
/* 1830003 when the feature is a feature of size already. */
KXAPI int KX_GDT_add_size_tolerance(tag feature, const KX_GDT_size_tolerance* size_parms);
/* Sets the size tolerance, or with NULL removes it (with its depth
 * tolerance; 1810053 when the feature has none). The appended text of the
 * size tolerance it replaces stays; a limits-and-fits designation goes. */
KXAPI int KX_GDT_set_size_tolerance_parms(tag feature, const KX_GDT_size_tolerance* size_parms);
/* NULL and status 0 for a feature without size data. */
KXAPI int KX_GDT_ask_size_tolerance_parms(tag feature, KX_GDT_size_tolerance** size_parms);
/* NULL_TAG for every tolerance feature. */
KXAPI int KX_GDT_ask_size_tolerance_tag(tag feature, tag* size_tolerance);
/* Looks the deviations up in the host's fit tables for the feature's size
 * (a metric part: the metric designation and its grade; an inch part: the
 * inch class and its number, of a hole (type 3) or a shaft (type 4)) and
 * sets a limits-and-fits tolerance with them. The caller's record is only
 * read. */
KXAPI int KX_GDT_set_limits_and_fits_tolerance_parms(tag feature, const KX_GDT_limits_and_fits* parms);
/* A new kind-24 record; NULL and 1830062 without limits-and-fits data. */
KXAPI int KX_GDT_ask_limits_and_fits_tolerance_parms(tag feature, KX_GDT_limits_and_fits_pair** parms);
/* The unit basis of the frame's first zone: basis type 1 or 2 and a new
 * record (KX_free). Values held as numbers come back as new expressions of
 * the work part (the record holds expressions), so this inquiry adds
 * expressions to the work part. 1830026 (basis type 0, NULL record) for a
 * zone without a unit basis or a characteristic that takes none. */
KXAPI int KX_GDT_ask_unit_basis(tag fcf, int* basis_type, KX_GDT_unit_basis** unit_basis);
/* Replaces the first zone's unit basis: entry 1 with the record's kind-1
 * data, entry 2 with its kind-2 data (1830025 for another entry). The
 * record is copied. */
KXAPI int KX_GDT_set_unit_basis(tag fcf, int entry, const KX_GDT_unit_basis* unit_basis);

/* NULL and status 0 for a feature without a depth tolerance; the new
 * record's depth is the feature's computed depth (when its faces give none,
 * the host's code and NULL). */
KXAPI int KX_GDT_ask_depth_tolerance_parms(tag feature, KX_GDT_depth_tolerance** depth_parms);
/* Sets the depth tolerance, also on a feature without a size tolerance
 * (1830050 when the feature's faces give no depth), or with NULL removes it
 * (1810053 when the feature has none). The appended text of the depth
 * tolerance it replaces stays. */
KXAPI int KX_GDT_set_depth_tolerance_parms(tag feature, const KX_GDT_depth_tolerance* depth_parms);
KXAPI int KX_GDT_has_depth_tolerance(tag feature, logical* has_depth);
/* 1830053 for a feature that is no wall-thickness feature; NULL and status
 * 0 for one without its tolerance. */
KXAPI int KX_GDT_ask_wall_thickness_parms(tag feature, KX_GDT_size_tolerance** wall_parms);
/* Makes the feature a wall-thickness feature with the tolerance; NULL
 * removes the tolerance of a wall-thickness feature (1830053 for another
 * feature). The appended text of the tolerance it replaces stays. */
KXAPI int KX_GDT_set_wall_thickness_parms(tag feature, const KX_GDT_size_tolerance* wall_parms);
/* A new wall-thickness feature (the pattern type narrowed in the caller's
 * record as by KX_GDT_create_size_tolerance) whose first face set is wall
 * one and second wall two; a failure (1830050 for faces the tolerance does
 * not fit) leaves no feature. */
KXAPI int KX_GDT_create_wall_thickness(KX_GDT_feature_parms* feature_parms, const KX_GDT_size_tolerance* wall_parms,
                                       tag* feature);
KXAPI int KX_GDT_has_wall_thickness(tag feature, logical* has_wall_thickness);

/* Profile data of a profile frame's first zone: mode 0 to 3 (1830016
 * otherwise); mode 3 takes the value (its expression's value when it has
 * one), above 0 and below the zone's tolerance (1830029); other modes clear
 * it. 1830028 for a frame of another characteristic, 1830033 for a mode the
 * standard or the faces do not allow (standard 3: mode 0 only; standards 1
 * and 4: not mode 3; a profile of a surface without datums and without a
 * composite row on two or more coplanar faces: mode 1 only). A refusal
 * changes nothing. The value read is that of the frame's part's units. */
KXAPI int KX_GDT_set_profile_tol_data(tag fcf, int mode, const KX_GDT_tolerance_value* value);
KXAPI int KX_GDT_ask_profile_tol_data(tag fcf, int* mode, KX_GDT_tolerance_value* value);

/* ---- Structure and definition of tolerance features ---------------------
 * A feature may have sub-features under it (its super-feature above), be a
 * complex feature of complex sub-features, be linked to other features and
 * be retained; the structure is made by the host, not here. Every function
 * but KX_GDT_set_region_parameters answers 1830002 for a tag that is no
 * tolerance feature (the two complex inquiries: 1830055, 1830054). Lists
 * come back as a count and a new array (KX_free; NULL when empty). */
KXAPI int KX_GDT_is_retained(tag feature, logical* is_retained);
KXAPI int KX_GDT_has_geometric_definition(tag feature, logical* has_definition);
KXAPI int KX_GDT_has_directed_dimension(tag feature, logical* has_dimension);
/* A size tolerance of limits and fits. */
KXAPI int KX_GDT_has_limits_and_fits_tolerance(tag feature, logical* has_limits_and_fits);
KXAPI int KX_GDT_has_size_tolerance(tag feature, logical* has_size);
KXAPI int KX_GDT_is_linked_feature(tag feature, logical* is_linked);
KXAPI int KX_GDT_is_complex_feature(tag feature, logical* is_complex);
KXAPI int KX_GDT_is_complex_sub_feature(tag feature, logical* is_sub_feature);
KXAPI int KX_GDT_ask_sub_features(tag feature, int* num_sub_features, tag** sub_features);
/* NULL_TAG for a feature without a super-feature. */
KXAPI int KX_GDT_ask_super_feature(tag feature, tag* super_feature);
KXAPI int KX_GDT_ask_linked_features(tag feature, int* num_linked_features, tag** linked_features);
/* 1830055 (NULL_TAG) for anything that is no complex sub-feature. */
KXAPI int KX_GDT_ask_complex_feature(tag sub_feature, tag* complex_feature);
/* 1830054 (0, NULL) for anything that is no complex feature. */
KXAPI int KX_GDT_ask_complex_sub_features(tag complex_feature, int* num_sub_features, tag** sub_features);
/* Sets the definition. A region (kind 3) needs both bodies (1105005
 * otherwise), two solid bodies of the feature's part meeting its faces
 * (1830040 otherwise), and takes the part's region crosshatch. The
 * feature's display is regenerated. */
KXAPI int KX_GDT_set_geometric_definition(tag feature, const KX_GDT_geometric_definition* definition);
/* A new record (KX_free). */
KXAPI int KX_GDT_ask_geometric_definition(tag feature, KX_GDT_geometric_definition** definition);
/* Sets the directed dimension when the host takes it as a tolerance of the
 * feature (1830050 otherwise, nothing set). */
KXAPI int KX_GDT_set_directed_dimension(tag feature, const KX_GDT_directed_dimension* dimension);
/* A new record (release kind 4, its tolerance's keyword list, then
 * KX_free; NULL for a feature without one) whose tolerance's feature size
 * is the dimension's nominal size, measured from its faces to the
 * feature's along its direction (the host's code, "Can't compute size!",
 * when it cannot be). */
KXAPI int KX_GDT_ask_directed_dimension(tag feature, KX_GDT_directed_dimension** dimension);
/* Completes size data whose size tolerance is NULL (a NULL record, or one
 * with its size tolerance, is left alone): a new size tolerance (KX_free)
 * with the feature's size, format 4, the limits that the fit tables give
 * for the designation (metric part) or the inch class (hole type 3, shaft
 * type 4), both with the decimal places of the longer one (3 at least in
 * a metric part), and the designation's decimal places. */
KXAPI int KX_GDT_set_size_data(tag feature, KX_GDT_limits_and_fits_pair* size_data);
/* The work part's region parameters: the thickness of region and target
 * bodies and the crosshatch of regions (on 0 or 1, angle in degrees of any
 * sign, distance). Thickness and distance not above 0: 1830039, nothing
 * changes. */
KXAPI int KX_GDT_set_region_parameters(double thickness, int xhatch_on, double xhatch_angle, double xhatch_distance);
/* Logs the features for update and runs the model update, under the undo
 * mark "update tolerance features" (deleted afterwards). NULL_TAG entries
 * are passed over; any other tag that is no tolerance feature stops it
 * with 1830002 and nothing stays logged. 1830065 while a model update
 * runs. */
KXAPI int KX_GDT_update_features(int num_features, const tag* features);

/* ---- Face and tolerance indices, callout strings, settings ----
 * A face takes its geometry index (1, 2, ... per part) the first time a
 * tolerance feature takes it, and keeps it through edits of the model.
 * Every tolerance feature, feature control frame and user-defined symbol
 * attribute object takes the next tolerance index of its part when it is
 * made; a tolerance feature answers it while it carries a size tolerance,
 * a depth tolerance or a directed dimension. Numbers are never given twice
 * in a part. Index strings: a tolerance index "T<n>" ("" for none); a
 * face's "G<n>" and the "T<n>" of the index objects that refer to it, in
 * ascending order, separated by spaces ("G3 T1 T4").
 * KX_GDT_ask_features_of_face: the tolerance features that use the face
 * (an array in caller memory, null for none). 1105004: not a face.
 * KX_GDT_ask_face_index: 1105004 and -1 for a face without index (or a
 * tag that is no face).
 * KX_GDT_ask_face_from_index: the live face of the work part with the
 * index; NULL_TAG (status 0) for none.
 * KX_GDT_ask_face_index_string, KX_GDT_ask_tolerance_index_string: a
 * string in caller memory (KX_free).
 * KX_GDT_ask_tolerance_index: 1830034 for a tolerance feature that carries
 * no size, depth or directed-dimension tolerance, 1830035 for any other
 * object that is not a feature control frame or symbol attribute object.
 * KX_GDT_ask_tolerance_from_index: of the work part; a frame answers
 * itself and its tolerance feature, a feature itself and NULL_TAG; none:
 * 1830036, another object 1830035 (both outputs NULL_TAG).
 * KX_GDT_ask_callout_strings: of a feature control frame, one entry per
 * frame (type 5); of a tolerance feature, one or more per tolerance type
 * it carries (type 5: its frames' entries tagged with each frame; 6, 9,
 * 11, 12 and 13 its dimension string; the datum types its datum string).
 * Release each entry with KX_GDT_free kind 22, then the array with
 * KX_free. 1830035 for any other object. The strings follow the part's
 * callout rules (which of modifiers, datums, keywords and appended text
 * are shown); KX_GDT_reset_callout_rules returns them to the defaults
 * (all shown but appended text).
 * Settings (process-wide): index display 0 to 3, instance display
 * information false or true, non-feature edge selection 0 to 2; another
 * value is refused with the host's code and changes nothing. */
KXAPI int KX_GDT_ask_features_of_face(tag face, int* num_features, tag** features);
KXAPI int KX_GDT_ask_face_index(tag face, int* index);
KXAPI int KX_GDT_ask_face_from_index(int index, tag* face);
KXAPI int KX_GDT_ask_face_index_string(tag face, char** index_string);
KXAPI int KX_GDT_ask_tolerance_index(tag object, int* index);
KXAPI int KX_GDT_ask_tolerance_from_index(int index, tag* feature, tag* fcf);
KXAPI int KX_GDT_ask_tolerance_index_string(tag object, char** index_string);
KXAPI int KX_GDT_ask_index_display(int* display);
KXAPI int KX_GDT_set_index_display(int display);
KXAPI int KX_GDT_ask_instance_display_information(logical* show);
KXAPI int KX_GDT_set_instance_display_information(logical show);
KXAPI int KX_GDT_ask_non_feature_edge_selection(int* selection);
KXAPI int KX_GDT_set_non_feature_edge_selection(int selection);
KXAPI int KX_GDT_reset_callout_rules(tag part);
KXAPI int KX_GDT_ask_callout_strings(tag object, int* num_strings, KX_GDT_callout_string** strings);

/* ---- Pulled tolerances in assemblies ----
 * A tolerance feature of a component part pulled into the work part makes
 * a child feature there, on the occurrences of its faces in the
 * component's first part occurrence that lies in the work part (1830030
 * when there is none), carrying copies of the source's tolerances; the
 * child follows its source at each model update until the relation is
 * broken (the child then stays as an ordinary feature). Pulling the same
 * feature through the same instance again answers the child it has.
 * KX_GDT_pull_tolerance: with view_check set, 1830032 while the work view
 * is of view type 0 to 6, 10 or 12. KX_GDT_break_relationship: its second
 * argument must be 0 (1105005 otherwise, nothing changed). The
 * load-component flag (process-wide, false at start) lets the update load
 * a source's component part that is not loaded. 641003: the feature's
 * part (the work part for the flag) was kept by a release that forbids
 * these edits. KX_GDT_ask_component_tolerance_index: of a tolerance
 * feature with an indexed tolerance (1830034 without), a feature control
 * frame or a symbol attribute object (1830035 for another object) whose
 * feature is pulled (1830051 otherwise): the index its source carries in
 * the component (0 for none). KX_GDT_ask_pulled_tolerance_component: of a
 * pulled tolerance feature or one of its feature control frames (1830035
 * for another object, 1830051 when not pulled): the component instance. */
KXAPI int KX_GDT_is_pulled_tolerance(tag feature, logical* is_pulled);
KXAPI int KX_GDT_pull_tolerance(tag feature, tag component, tag* pulled_feature, logical view_check);
KXAPI int KX_GDT_break_relationship(tag feature, int mode);
KXAPI int KX_GDT_set_load_component_flag(logical load);
KXAPI int KX_GDT_ask_load_component_flag(logical* load);
KXAPI int KX_GDT_ask_component_tolerance_index(tag object, int* index);
KXAPI int KX_GDT_ask_pulled_tolerance_component(tag object, tag* component);

/* ---- Tolerancing views, inheritance, export and legacy upgrade ----
 * A tolerancing view is a model view marked for tolerancing; its matrix is
 * the view's orientation when it was marked (rows X, Y, Z).
 * KX_GDT_is_gdt_view: whether the view is one (false for any other live
 * object). KX_GDT_ask_gdt_view_matrix writes exactly nine doubles into
 * matrix; a view that is not a tolerancing view answers 670006 and leaves
 * matrix as it was. KX_GDT_inherit_model_gdt_to_drawing: the tolerance-
 * feature instances of the tolerancing view are shown in every member view
 * of the part's drawings that has the view's orientation (an instance of
 * each feature the member view does not show yet; inheriting again adds
 * only what is missing).
 * KX_GDT_export(part, file_name, content, mode) writes the part's
 * tolerancing (NULL_TAG: the work part's) to a text file whole or not at
 * all: content the sum of 1 features, 2 feature control frames, 4 datums,
 * 8 size and depth tolerances (0: all); mode 0 refuses an existing file
 * (1020002), 1 replaces it. A null name 670002; an empty or too long name
 * 1020004; a content or mode not listed 670004; a missing directory
 * 1020003; a directory or file that cannot be written 1020005.
 * KX_GDT_upgrade_legacy_feature: one tolerance feature made from drafting
 * tolerance symbols (entity type 25, subtype 4) and dimensions (type 26),
 * in the list's order, under one undo step: the first object of another
 * type answers 1830020, the first failing host step its code, with the
 * model as before and *feature NULL_TAG; an empty list answers 0 and
 * NULL_TAG. format (1 to 7) and decimal_places (0 to 6) and the deviations
 * (upper, lower; upper not below lower) make the tolerance of a dimension;
 * reserved has no effect; delete_legacy 1 deletes each object once it is
 * upgraded, 0 keeps them (670004 for other values). */
KXAPI int KX_GDT_is_gdt_view(tag view, logical* is_gdt_view);
KXAPI int KX_GDT_ask_gdt_view_matrix(tag view, double matrix[9]);
KXAPI int KX_GDT_inherit_model_gdt_to_drawing(tag view);
KXAPI int KX_GDT_export(tag part, const char* file_name, int content, int mode);
KXAPI int KX_GDT_upgrade_legacy_feature(int count, const tag* objects, int format, int decimal_places, int reserved,
                                        int delete_legacy, const double deviations[2], tag* feature);

#ifdef __cplusplus
}
#endif

#endif
