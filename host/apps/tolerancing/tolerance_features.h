/* The tolerance-feature service: tolerance features on the faces of kernel
 * bodies, their feature control frames, datums and datum reference frames,
 * and the tolerancing settings of a part.
 *
 * Objects (all in one part, host/store/entities/entity_types.h):
 *   tolerance feature         type 251, class "TOL_FEAT_feature_c"
 *   feature control frame     type 254 subtype 1, class "FCF_c"; belongs to
 *                             one tolerance feature, which references it
 *   datum                     type 254 subtype 2, class "TOL_FEAT_datum_c";
 *                             the datum of one tolerance feature (which then
 *                             is a datum feature), with its host datum kind
 *   datum reference frame     type 254 subtype 3, class "TOL_FEAT_drf_c";
 *                             single (three references) or composite (the
 *                             first references of a single one)
 *   instances                 type 248, classes "TOL_FEAT_instance_c" and its
 *                             subclasses "TOL_FEAT_ident_instance_c" and
 *                             "TOL_FEAT_target_instance_c" (made by the
 *                             instance service)
 * Every object is saved in the part file's section "TOLF" and rolled back by
 * undo. A tolerance feature whose faces all die keeps its (dead) faces;
 * the queries pass over dead faces.
 *
 * Data handed in and out. A routine that fills a data record (the ask_
 * routines) allocates every block it points to from the transient pool
 * (SM_alloc); the record's own free_ routine releases exactly those blocks
 * (not the record). A record handed in is read, never kept: the service
 * copies what it keeps.
 *
 * Tolerance values are held in both unit systems at once (TOL_value_t).
 * A value with an expression takes its number from the expression (the
 * number given is not read); the other unit's group is then a conversion of
 * that expression (TOL_convert_expression). Values read back (ask_ routines)
 * carry the expressions' current values.
 *
 * Values handed in: every number finite, decimal places not negative, an
 * expression (non-zero) a live expression; else HOST_ERR_BAD_ARGUMENT. Each
 * group is kept as given; an ask_ routine answers a group with a live
 * expression with that expression's current value.
 *
 * Errors: a dead or null tag raises HOST_ERR_DEAD_TAG, an object of another
 * class HOST_ERR_WRONG_CLASS, a null required pointer HOST_ERR_NULL_ARGUMENT,
 * a value out of its host range HOST_ERR_BAD_ARGUMENT; the codes below for
 * what the tolerancing rules refuse. A refused call makes and changes
 * nothing.
 *
 * References that die: a feature keeps the tags of its faces and frames as
 * made (so that undo brings them back in place) and passes over the dead
 * ones where they are read; a frame, a feature or a datum reference frame
 * answers 0 for a datum reference frame or datum that died. Objects deleted
 * by the generic deletion leave the others consistent: a frame whose
 * feature died answers no feature (FCF_ask_feature 0), a datum whose
 * feature died no feature.
 *
 * Keyword tables. Each part has one (saved with it), the default until
 * changed; it says which host keywords (0 to TOL_FEAT_MAX_KEYWORD) each
 * context takes. The default table:
 *   a feature control frame   0 to 12 and 16 to 20
 *   a size or depth tolerance 0 to 5 and 13 to 20
 *   a tolerance feature       0 to 5 and 16 to 20
 * A keyword outside its context's list is refused with HOST_ERR_BAD_ARGUMENT
 * by the routines that keep keywords. The keywords' names and texts, and
 * the user keywords (valid in no context): tolerance_keywords.h. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_FEATURES_H
#define HOST_APPS_TOLERANCING_TOLERANCE_FEATURES_H

#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/entities/entity_store.h"

/* Units of TOL_ask_part_units. */
#define TOL_UNITS_INCH 1
#define TOL_UNITS_MM   2
#define TOL_INCH_TO_MM 25.4
#define TOL_MM_TO_INCH 0.03937007874015748

/* Subtypes of type 254. */
#define TOL_FEAT_SUBTYPE_FCF   1
#define TOL_FEAT_SUBTYPE_DATUM 2
#define TOL_FEAT_SUBTYPE_DRF   3

/* Face reference identifiers: the wall (face set) a face belongs to. */
#define TOL_FEAT_WALL_ONE 0
#define TOL_FEAT_WALL_TWO 1

/* Host ranges. */
#define TOL_FEAT_MAX_FEATURE_TYPE 25
#define TOL_FEAT_MAX_PATTERN_TYPE 3
#define TOL_FEAT_MAX_STANDARD 5
#define TOL_FEAT_MAX_KEYWORD 20
/* Host characteristics of a frame: 2 to 15. */
#define FCF_MIN_CHARACTERISTIC 2
#define FCF_MAX_CHARACTERISTIC 15

/* Host datum kinds. */
#define TOL_DATUM_POINT_TARGET       0
#define TOL_DATUM_LINE_TARGET        1
#define TOL_DATUM_IDENTIFIER         3
#define TOL_DATUM_MULTIPLE           4
#define TOL_DATUM_RECTANGULAR_TARGET 5
#define TOL_DATUM_DIAMETRICAL_TARGET 6
#define TOL_DATUM_CYLINDRICAL_TARGET 7
#define TOL_DATUM_USER_TARGET        8

/* Tolerance check types of TOL_FEAT_is_valid_tolerance: 0 to 13 the frame
 * characteristics (0 straightness, 1 flatness, 2 circularity,
 * 3 cylindricity, 4 profile of a line, 5 profile of a surface, 6 angularity,
 * 7 perpendicularity, 8 parallelism, 9 position, 10 concentricity,
 * 11 symmetry, 12 circular runout, 13 total runout), and: */
#define TOL_CHECK_SIZE              16
#define TOL_CHECK_DIRECTED_ALONG    17
#define TOL_CHECK_DIRECTED_ACROSS   18
#define TOL_CHECK_WALL_THICKNESS    20
#define TOL_CHECK_DEPTH             22

/* Relations of TOL_FEAT_ask_feature_relationship and
 * TOL_FEAT_ask_relationship_to_faces. */
#define TOL_RELATION_SAME          0 /* the same faces */
#define TOL_RELATION_PARALLEL      1 /* directions parallel (planes' normals, axes) */
#define TOL_RELATION_PERPENDICULAR 2
#define TOL_RELATION_INCLINED      3
#define TOL_RELATION_NONE          4 /* no datum, or no direction to compare */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Values, keywords, texts ---------------------------------------------- */

typedef struct TOL_value_group_s {
    unsigned int expression; /* 0 for none */
    double value;
    int decimal_places;
} TOL_value_group_t;

typedef struct TOL_value_s {
    unsigned char no_expression; /* 1 when both groups have none */
    TOL_value_group_t inch;
    TOL_value_group_t mm;
} TOL_value_t;

/* A keyword entry of a size tolerance or a tolerance feature: the host
 * keyword number (0 to TOL_FEAT_MAX_KEYWORD) and four cleared words. */
typedef struct TOL_FEAT_keyword_s {
    int keyword;
    int spare[4];
} TOL_FEAT_keyword_t;

/* One group of appended text: count lines (host texts, TEXT_p_t). */
typedef struct TOL_text_group_s {
    int count;
    TEXT_p_t* lines;
} TOL_text_group_t;

/* Texts are copied with TEXT_copy (host/base/services/text.h). */

/* ---- Size, depth and limits-and-fits tolerances --------------------------- */

typedef struct TOL_FEAT_size_tolerance_s {
    int size_value_type; /* 0 to 5 */
    int display_kind;    /* 3 or 4 */
    int inch_decimal_places;
    int mm_decimal_places;
    TOL_value_t upper;
    TOL_value_t lower;
    unsigned char pair_flag_a; /* cleared */
    unsigned char pair_flag_b; /* cleared */
    int pair_word;             /* cleared */
    int tol_format;            /* host format 1 to 7 */
    TOL_text_group_t appended[4];
    int num_keywords;
    TOL_FEAT_keyword_t* keywords;
} TOL_FEAT_size_tolerance_t;

/* Releases the texts, their arrays and the keywords. */
void TOL_FEAT_free_size_tolerance(TOL_FEAT_size_tolerance_t* data);

/* A limits-and-fits designation kept with a feature's size tolerance: the
 * metric fit designation ("H", "g" ...) with its grade, the inch fit class
 * ("RC", "LC") with its number (either text may be null), and the fit type
 * 0 to 3. */
typedef struct TOL_FEAT_limits_and_fits_s {
    char* metric_designation;
    char* inch_class;
    int inch_value;
    int metric_value;
    int fit_type;
} TOL_FEAT_limits_and_fits_t;

/* Releases the two texts (not the record). */
void TOL_FEAT_free_limits_and_fits(TOL_FEAT_limits_and_fits_t* fit);

/* ---- Feature control frames ----------------------------------------------- */

/* A value record of a zone's kind-3 or kind-6 modifier. */
typedef struct FCF_value_record_s {
    TOL_value_t value;
    int item;              /* kind 3: passed through */
    unsigned char flagged; /* kind 6: the zone's modifier code is 23 or 24 */
} FCF_value_record_t;

/* The zone's one expression modifier: sort 0 (first and optional second
 * value) or sort 1 (first, second and optional third value). */
typedef struct FCF_expression_modifier_s {
    int sort;
    TOL_value_t first;
    TOL_value_t* second; /* null for none */
    TOL_value_t* third;  /* null for none */
} FCF_expression_modifier_t;

typedef struct FCF_zone_s {
    int shape; /* host shape code: 5 to 9 */
    TOL_value_t value;
    unsigned char first_modifier;
    unsigned char second_modifier;
    unsigned char material_flag; /* set: the separate material flag */
    int material_modifier;       /* host code 0, 16, 17, 18 or 22 */
    int zone_modifier;           /* host code 0, 16, 17, 18, 22, 23, 24 or 7 */
    int item;                    /* passed through */
    FCF_expression_modifier_t* expression_modifier; /* null for none */
    int num_expression_modifiers;
    FCF_value_record_t* kind3; /* null for none */
    FCF_value_record_t* kind6; /* null for none */
    /* Profile zone data: the mode (0 to 3) and its value, in both unit
     * systems (cleared: mode 0, no expression, value 0). */
    int profile_mode;
    TOL_value_t profile;
} FCF_zone_t;

typedef struct FCF_frame_s {
    FCF_zone_t zone;
    unsigned int drf; /* datum reference frame (a composite one for the
                         second frame), 0 for none */
} FCF_frame_t;

typedef struct FCF_data_s {
    int characteristic; /* host characteristic 2 to 15 */
    FCF_frame_t first;
    FCF_frame_t* second;          /* null: one frame */
    TOL_text_group_t appended[4]; /* host order */
    int num_keywords;
    int* keywords; /* host keyword numbers */
} FCF_data_t;

/* Releases the zone's inner blocks (value records, the expression
 * modifier and its optional values). */
void FCF_free_zone(FCF_zone_t* zone);
/* Releases both zones, the second frame block, the texts and keywords. */
void FCF_free_data(FCF_data_t* data);

/* FCF_is_fcf (host/store/entities/entity_store.h) answers 1 for a feature
 * control frame: the service sets the entity's fcf flag. */
/* The frame's data as it stands. */
void FCF_ask_data(unsigned int fcf, FCF_data_t* data);
/* Replaces the frame's data (checked as for TOL_FEAT_add_fcf). */
void FCF_set_data(unsigned int fcf, const FCF_data_t* data);
unsigned int FCF_ask_feature(unsigned int fcf);

/* ---- Tolerance features --------------------------------------------------- */

typedef struct TOL_FEAT_description_s {
    char* first;     /* may be null */
    char* second;    /* may be null */
    int settings[3]; /* fixed: {2, 0, 0} */
} TOL_FEAT_description_t;

typedef struct TOL_FEAT_face_refs_s {
    int num_faces;
    unsigned int* faces;
    int* ref_ids; /* per face: TOL_FEAT_WALL_ONE or TOL_FEAT_WALL_TWO */
} TOL_FEAT_face_refs_t;

/* Kinds 0 to 3, 5 and 6. */
typedef struct TOL_FEAT_geometric_definition_s {
    int kind;
    int item;
    double value;
    int kind3_item;
    int trailing[2]; /* cleared */
} TOL_FEAT_geometric_definition_t;

typedef struct TOL_FEAT_data_s {
    TOL_FEAT_description_t description;
    TOL_FEAT_face_refs_t faces;
    int feature_type; /* 0 to 25 */
    int pattern_type; /* 0 to 3 */
    int num_keywords;
    TOL_FEAT_keyword_t* keywords;
    TOL_FEAT_geometric_definition_t definition;
} TOL_FEAT_data_t;

void TOL_FEAT_free_data(TOL_FEAT_data_t* data);

/* What a feature answers of itself (TOL_FEAT_ask_output_data): its data and
 * its datum (0 for none). */
typedef struct TOL_FEAT_output_data_s {
    TOL_FEAT_data_t data;
    unsigned int datum;
} TOL_FEAT_output_data_t;

/* A new transient block; release with TOL_FEAT_free_output_data, then
 * SM_free. */
TOL_FEAT_output_data_t* TOL_FEAT_ask_output_data(unsigned int feature);
void TOL_FEAT_free_output_data(TOL_FEAT_output_data_t* data);

/* Flags of TOL_FEAT_set_output_data. */
#define TOL_FEAT_SET_KEEP_FACES 0 /* the data's faces are not read */
#define TOL_FEAT_SET_WITH_FACES 1 /* the data's faces replace the feature's */

/* The feature's set operation (tolerance_feature_ops.cpp): the data's
 * description, feature and pattern type, keywords and geometric definition
 * replace the feature's, checked as for TOL_FEAT_create_feature; with
 * TOL_FEAT_SET_WITH_FACES its faces and walls too, checked as by
 * TOL_FEAT_set_faces (against the new feature type). The datum is not
 * read. Another flag raises HOST_ERR_BAD_ARGUMENT. */
void TOL_FEAT_set_output_data(unsigned int feature, const TOL_FEAT_output_data_t* data, int flag);

/* The faces handed to TOL_FEAT_set_faces. */
typedef struct TOL_FEAT_faces_edit_s {
    const unsigned int* faces;
    int num_faces;
    const int* ref_ids; /* per face: its wall; null puts every face in wall one */
} TOL_FEAT_faces_edit_t;

/* Replaces the feature's faces (the dead ones of the old list go with it).
 * Refused, changing nothing: no faces or a face twice
 * (TOL_ERR_BAD_FACES_FOR_EDIT); a tag that is no live face of a body of the
 * feature's part (TOL_ERR_BAD_FACE); a wall out of range
 * (HOST_ERR_BAD_ARGUMENT); for feature types 20 and 21, faces that
 * TOL_FEAT_stepped_shaft_hole_check_faces_for_edit refuses
 * (TOL_ERR_BAD_FACES_FOR_EDIT); for a feature that carries a size
 * tolerance, faces that make no feature of size
 * (TOL_ERR_NOT_FEATURE_OF_SIZE). */
void TOL_FEAT_set_faces(unsigned int feature, const TOL_FEAT_faces_edit_t* edit);

/* Makes sure the part can hold tolerancing: checks it is a loaded part. A
 * part reads the default settings (standard 0, the default keyword tables)
 * until a setting of its own is written, so this changes no model. */
void TOL_FEAT_ensure_initialized(unsigned int part);

/* A new tolerance feature of the part. The faces (at least one) must be
 * live faces of bodies of the part: a face that is not raises 1830006;
 * feature and pattern types, reference identifiers and the definition kind
 * are checked against their host ranges. Null ref_ids put every face in
 * wall one; the description's settings are not read (answered {2, 0, 0}),
 * nor the keywords' spare words (answered cleared). */
unsigned int TOL_FEAT_create_feature(unsigned int part, const TOL_FEAT_data_t* data);
int TOL_FEAT_is_tolerance_feature(unsigned int object);
int TOL_FEAT_ask_feature_type(unsigned int feature);
int TOL_FEAT_ask_pattern_type(unsigned int feature);
/* The feature's live faces, in order (*faces a transient block, null for
 * none). */
void TOL_FEAT_ask_faces(unsigned int feature, int* count, unsigned int** faces);
/* Adds a feature control frame made from the data to the feature (its
 * part's object). The first frame's datum reference frame (0 for none) must
 * be a live single frame of the part, the second's a composite one: another
 * object raises HOST_ERR_BAD_ARGUMENT, a frame of the other sort
 * HOST_ERR_WRONG_CLASS. A zone holds one expression modifier at most
 * (num_expression_modifiers 0 or 1); sort 0 has no third value, sort 1 a
 * second one. Appended lines must be text objects; the keywords are those
 * the part's table takes for a frame. */
unsigned int TOL_FEAT_add_fcf(unsigned int feature, const FCF_data_t* data);
/* The feature's frames in the order they were added (transient block). */
void TOL_FEAT_ask_fcfs(unsigned int feature, int* count, unsigned int** fcfs);
/* The tolerance features that reference the object (its frames, its
 * datum; for another object of a part, the features of that part whose
 * faces hold it or whose frames use it as datum reference frame): a
 * transient block, null for none. */
void TOL_FEAT_ask_referencing_features(unsigned int object, int* count, unsigned int** features);
/* Deletes the feature with its frames, its datum and its tolerances (the
 * part's datum reference frames stay). */
void TOL_FEAT_delete_feature(unsigned int feature);

/* Size tolerance (plain, or of limits and fits with its designation),
 * depth tolerance, wall-thickness tolerance and the directed dimension of a
 * feature (one of each at most). The set_ routines replace what the feature
 * holds; the ask_ routines answer 1 and fill the data, or 0 when the
 * feature has none. A size tolerance needs a feature of size
 * (TOL_ERR_NOT_FEATURE_OF_SIZE otherwise, after the data's own checks). The
 * data: size value type 0 to 5, display kind 3 or 4, format 1 to 7,
 * keywords of the part's size-tolerance list; the pair words are not read
 * (answered cleared). A dimension specification's faces are live faces of
 * bodies of the feature's part (one at least), its direction kind 0 or 1,
 * its tolerance (optional) checked as a size tolerance.
 *
 * TOL_FEAT_set_size_tolerance: with a designation (fit type 0 to 3) the
 * size tolerance is one of limits and fits, without one a plain one (a
 * designation it had goes). Null data removes the size tolerance with its
 * designation; TOL_FEAT_set_depth_tolerance with null data removes the
 * depth tolerance. Removing what the feature does not hold raises
 * TOL_ERR_NO_TOLERANCE_DATA. */
void TOL_FEAT_set_size_tolerance(unsigned int feature, const TOL_FEAT_size_tolerance_t* data,
                                 const TOL_FEAT_limits_and_fits_t* fit);
int TOL_FEAT_ask_size_tolerance(unsigned int feature, TOL_FEAT_size_tolerance_t* data);
/* 1 and the designation (texts from SM_alloc; TOL_FEAT_free_limits_and_fits)
 * when the feature's size tolerance is one of limits and fits, else 0. */
int TOL_FEAT_ask_limits_and_fits(unsigned int feature, TOL_FEAT_limits_and_fits_t* fit);
void TOL_FEAT_set_depth_tolerance(unsigned int feature, const TOL_FEAT_size_tolerance_t* data);
int TOL_FEAT_ask_depth_tolerance(unsigned int feature, TOL_FEAT_size_tolerance_t* data);
/* Makes the feature a wall-thickness feature with the tolerance (checked as
 * a size tolerance), or with null data one without a tolerance. A
 * wall-thickness feature stays one. */
void TOL_FEAT_set_wall_thickness(unsigned int feature, const TOL_FEAT_size_tolerance_t* data);
int TOL_FEAT_ask_wall_thickness(unsigned int feature, TOL_FEAT_size_tolerance_t* data);
int TOL_FEAT_is_wall_thickness_feature(unsigned int feature);
/* 1 when the feature carries size data (a size tolerance, plain or of
 * limits and fits): it is a feature of size then. TOL_FEAT_is_feature_of_size
 * answers whether its faces could make one. */
int TOL_FEAT_has_size_tolerance(unsigned int feature);
int TOL_FEAT_has_depth_tolerance(unsigned int feature);
int TOL_FEAT_has_directed_dimension(unsigned int feature);

typedef struct TOL_FEAT_dimension_spec_s {
    int direction_kind; /* 0 or 1 */
    int cleared;
    TOL_FEAT_face_refs_t faces;
    TOL_FEAT_geometric_definition_t definition;
    TOL_FEAT_size_tolerance_t* tolerance; /* null for none */
} TOL_FEAT_dimension_spec_t;

void TOL_FEAT_init_dimension_spec(TOL_FEAT_dimension_spec_t* spec);
/* Releases the faces, the tolerance's inner blocks and its block. */
void TOL_FEAT_free_dimension_spec(TOL_FEAT_dimension_spec_t* spec);
void TOL_FEAT_set_dimension_spec(unsigned int feature, const TOL_FEAT_dimension_spec_t* spec);
int TOL_FEAT_ask_dimension_spec(unsigned int feature, TOL_FEAT_dimension_spec_t* spec);

/* ---- Datums --------------------------------------------------------------- */

/* A datum's data. The first three fields are what every datum has; the
 * rest is read by the datum routines of tolerance_datums.h (a datum made
 * with a tolerance feature of its own, a multiple datum), cleared
 * elsewhere, and answered by TOL_FEAT_ask_datum_data (members and
 * aggregate flag; the feature fields stay cleared). */
typedef struct TOL_FEAT_datum_data_s {
    int kind;    /* host datum kind */
    char* label; /* may be null */
    int item;    /* passed through */
    unsigned int existing; /* the datum that the data changes, 0 for a new one */
    int num_datums;        /* a multiple datum: its member datums */
    unsigned int* datums;
    int third_item;        /* a multiple datum: passed through */
    unsigned char aggregate; /* the datum is established by all its faces together */
    unsigned char has_type;  /* a datum type was set (TOL_FEAT_set_datum_type) */
    TOL_FEAT_face_refs_t faces; /* a new datum feature's faces */
    int feature_type;           /* a new datum feature's types */
    int pattern_type;
    struct TOL_FEAT_target_type_s* target; /* a datum target's type (tolerance_targets.h), else null */
} TOL_FEAT_datum_data_t;

/* Releases the label, the member array, the faces and a target's type (not
 * the record). */
void TOL_FEAT_free_datum_data(TOL_FEAT_datum_data_t* data);
/* A new datum of the feature, which becomes a datum feature (a feature
 * holds one live datum: a second raises HOST_ERR_BAD_ARGUMENT; once its
 * datum died, the feature takes a new one). Kinds 0 to 8; the members of a
 * multiple datum are not read here (TOL_FEAT_create_datum makes those). */
unsigned int TOL_FEAT_add_datum(unsigned int feature, const TOL_FEAT_datum_data_t* data);
int TOL_FEAT_is_datum(unsigned int object); /* of the datum class */
void TOL_FEAT_ask_datum_data(unsigned int datum, TOL_FEAT_datum_data_t* data);
int TOL_FEAT_is_datum_feature(unsigned int feature);
unsigned int TOL_FEAT_ask_datum_of_feature(unsigned int feature);   /* 0 for none */
unsigned int TOL_FEAT_ask_feature_of_datum(unsigned int datum);     /* 0 for none */

/* ---- Datum reference frames ----------------------------------------------- */

typedef struct TOL_FEAT_drf_reference_s {
    unsigned int datum; /* 0: no reference */
    int* material_modifiers; /* host codes */
    int num_material_modifiers;
    int option;
} TOL_FEAT_drf_reference_t;

typedef struct TOL_FEAT_frame_data_s {
    char* first_text;  /* may be null */
    char* second_text; /* may be null */
    TOL_FEAT_drf_reference_t references[3]; /* primary, secondary, tertiary */
} TOL_FEAT_frame_data_t;

void TOL_FEAT_free_frame_data(TOL_FEAT_frame_data_t* data);
int TOL_FEAT_is_datum_reference_frame(unsigned int object);
/* The frame's data; a composite frame answers its base frame's first
 * references and texts. */
void TOL_FEAT_ask_frame_data(unsigned int drf, TOL_FEAT_frame_data_t* data);
void TOL_FEAT_set_frame_data(unsigned int drf, const TOL_FEAT_frame_data_t* data);

/* Checks of frame data before a frame is made: 0 when the data makes a
 * frame, else the code of the first fault. Both refuse no primary datum,
 * a reference after an empty one and a datum that is not a live datum of
 * the part; the full check also refuses a datum twice, a material modifier
 * that is not a host code (0, 16, 17, 18, 22; a negative count or a null
 * list with a count) and an option outside 0 to 2. The primary is looked
 * at first, then each reference in order (gap, datum, and for the full
 * check datum twice, modifiers, option). */
int TOL_FEAT_validate_frame_create(unsigned int part, const TOL_FEAT_frame_data_t* data);
int TOL_FEAT_validate_frame_quick_create(unsigned int part, const TOL_FEAT_frame_data_t* data);
/* New single frames of the part: the create forms raise the code of their
 * own check; the convert form checks only the datums (each non-zero one a
 * live datum of the part). All three refuse a modifier list they cannot
 * hold (a negative count, a null list with a count) with
 * HOST_ERR_BAD_ARGUMENT. The texts and the references are kept as given;
 * an empty reference keeps no modifiers. */
unsigned int TOL_FEAT_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data);
unsigned int TOL_FEAT_quick_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data);
unsigned int TOL_FEAT_convert_create_drf_single(unsigned int part, const TOL_FEAT_frame_data_t* data);
/* A composite frame of the single frame `drf` that keeps its first `count`
 * references (1 to 3; 0 keeps all, as 3), in the part of `owner` (a part or
 * an object; 0 the work part), which must be the frame's; an existing
 * composite of the same frame that keeps as many references is answered
 * instead of a new one. The composite keeps the count as given (its
 * precedence).
 * A composite frame answers its base's data as it stands; its own data
 * cannot be set (HOST_ERR_BAD_ARGUMENT). */
unsigned int TOL_FEAT_create_drf_composite(unsigned int owner, unsigned int drf, int count);
/* 1 for a single frame, 0 for a composite one; another object raises
 * HOST_ERR_WRONG_CLASS. */
int TOL_FEAT_is_single_drf(unsigned int drf);
/* A composite frame's two values: its single frame (0 once that died) and
 * its count, as made or last set (0 to 3). A single frame raises
 * HOST_ERR_WRONG_CLASS. */
void TOL_FEAT_ask_drf_composite_values(unsigned int drf, unsigned int* base, int* count);
/* Sets both values in place: base a live single frame of the composite's
 * part (HOST_ERR_BAD_ARGUMENT otherwise), count 0 to 3; the frames that
 * use the composite read its new references. */
void TOL_FEAT_set_drf_composite_values(unsigned int drf, unsigned int base, int count);
/* A live single frame of the work part whose references match the data's
 * (datums of all three references in order and, with compare_modifiers
 * set, their material modifier lists in order; with compare_texts set, the
 * texts too, a null text as an empty one), or 0; the first made when
 * several match. Composite frames never match. */
unsigned int TOL_FEAT_ask_matching_frame(const TOL_FEAT_frame_data_t* data, int compare_modifiers,
                                         int compare_texts);

/* ---- Settings of a part --------------------------------------------------- */

/* Standards 0 to TOL_FEAT_MAX_STANDARD; 0 until set. */
int TOL_FEAT_ask_gdt_standard(unsigned int part);
void TOL_FEAT_set_gdt_standard(unsigned int part, int standard);
/* Whether the part's keyword table takes the host keyword in the context:
 * a frame, a size tolerance, a tolerance feature (0 for a keyword outside
 * 0 to TOL_FEAT_MAX_KEYWORD). */
int TOL_FEAT_is_valid_fcf_keyword(unsigned int part, int keyword);
int TOL_FEAT_is_valid_tos_keyword(unsigned int part, int keyword);
int TOL_FEAT_is_valid_tf_keyword(unsigned int part, int keyword);
/* TOL_UNITS_INCH for a part in inches, TOL_UNITS_MM otherwise. */
int TOL_ask_part_units(unsigned int part);
/* An expression of the expression's part whose value is the expression's
 * in the other unit system than `units` (units TOL_UNITS_INCH: millimetres);
 * made once and found again; 0 for 0. */
unsigned int TOL_convert_expression(unsigned int expression, int units);
/* The decimal places of annotation values (the drafting preferences'). */
int ANN_GBL_ask_decimal_places(void);
/* 1 when the object's part (the work part for 0) was kept by a release
 * that forbids tolerancing edits of leaders, pulled tolerances, the
 * load-component flag and datum targets. */
int TOL_FEAT_has_v18_qrm_proj_release(unsigned int object);

/* ---- Geometry and validation ---------------------------------------------- */

/* 1 when the feature's faces make a feature of size: cylindrical faces of
 * one axis and radius, or two opposed parallel planar faces. */
int TOL_FEAT_is_feature_of_size(unsigned int feature);
/* The size of the feature, from the kernel's geometry of its live faces:
 * with faces in both walls, the distance between wall one and wall two;
 * otherwise the size of a feature of size (a diameter, the distance between
 * the planes). Anything else raises TOL_ERR_CANNOT_COMPUTE_SIZE. */
void TOL_FEAT_ask_feature_size(unsigned int feature, double* size);
/* The depth of the feature along its axis: of a blind hole (cylinders on
 * one axis), from the entry face to the hole's bottom; of a planar feature,
 * from its floor to the top of its walls. Geometry that gives none raises
 * TOL_ERR_CANNOT_COMPUTE_DEPTH. */
void TOL_FEAT_ask_feature_depth(unsigned int feature, double* depth);
/* 1 when all the faces are planar and lie in one plane. */
int TOL_FEAT_ask_faces_coplanar(int count, const unsigned int* faces);
int TOL_FEAT_ask_feature_relationship(unsigned int feature, unsigned int datum);
int TOL_FEAT_ask_relationship_to_faces(unsigned int feature, int count, const unsigned int* faces,
                                       int definition_kind);
/* 1 when the faces may become the faces of a stepped shaft or hole feature
 * (feature types 20 and 21): planar and cylindrical faces only, the
 * cylinders (two at least) on one axis, the planes across it. */
int TOL_FEAT_stepped_shaft_hole_check_faces_for_edit(unsigned int feature, int count, const unsigned int* faces);

/* What the tolerance check of a feature reads (TOL_FEAT_ask_tolerance_data). */
typedef struct TOL_FEAT_tolerance_data_s {
    int num_faces;
    unsigned int* faces;
    int* surface_types; /* per face: the kernel's surface type */
    unsigned char is_datum;
    unsigned char of_size;
    double size; /* of a feature of size, else 0 */
} TOL_FEAT_tolerance_data_t;

void TOL_FEAT_ask_tolerance_data(unsigned int feature, TOL_FEAT_tolerance_data_t* data);
void TOL_FEAT_free_tolerance_data(TOL_FEAT_tolerance_data_t* data);
/* 1 when the tolerance of the check type may be given to a feature of the
 * types with that many faces and that relation to its primary datum (the
 * table in tolerance_checks.cpp), else 0. */
int TOL_FEAT_is_valid_tolerance(unsigned int part, const TOL_FEAT_tolerance_data_t* data, int check_type,
                                int feature_type, int pattern_type, int num_faces, int relation);

/* ---- A feature rebuilt from its frames (tolerance_rebuild.cpp) ---------- */

/* The cursor over a feature's frames: each call of next hands out the next
 * frame's tag and its data and answers 1, or answers 0 after the last. The
 * data stays the cursor's: it is read before the next call and never
 * kept. */
typedef int (*TOL_FEAT_fcf_cursor_next_t)(void* context, unsigned int* fcf, const FCF_data_t** data);
typedef struct TOL_FEAT_fcf_cursor_s {
    TOL_FEAT_fcf_cursor_next_t next;
    void* context;
} TOL_FEAT_fcf_cursor_t;

/* The feature's rebuild: the cursor must hand out every live frame of the
 * feature, in the feature's order (TOL_FEAT_ask_fcfs), each once; a frame
 * missing, another frame, or one more, raises HOST_ERR_BAD_ARGUMENT. Each
 * frame's data is checked as FCF_set_data checks it, all before anything
 * changes. Then the output data is set as TOL_FEAT_set_output_data sets it
 * (flag TOL_FEAT_SET_KEEP_FACES or TOL_FEAT_SET_WITH_FACES), and every frame
 * is checked against the feature as it then stands: the tolerance of the
 * frame's characteristic (check types 0 to 13) must be valid for the
 * feature's faces, types and the relation of the first frame's primary
 * datum to the feature (TOL_FEAT_is_valid_tolerance), else
 * TOL_ERR_INVALID_TOLERANCE. Only then are the frames' data replaced. A
 * refusal, or an error of the cursor, leaves the feature and its frames as
 * they were. */
void TOL_FEAT_rebuild_fcfs(unsigned int feature, const TOL_FEAT_output_data_t* data,
                           const TOL_FEAT_fcf_cursor_t* cursor, int flag);

/* The frames that refer to the datum of a datum feature: the live frames of
 * its part whose first frame's datum reference frame, or whose composite
 * frame, names the feature's datum among the references it keeps; in the
 * order they were made, each once (a transient block, null for none). A
 * feature without a live datum has none. */
void TOL_FEAT_ask_datum_referencers(unsigned int feature, int* count, unsigned int** fcfs);
/* The second datum test: 1 when the feature's datum serves only inside
 * multiple datums: it is a member of a live multiple datum of the part, and
 * no live single datum reference frame of the part names it. 0 otherwise,
 * also for a feature without a datum. */
int TOL_FEAT_is_datum_member_only(unsigned int feature);

/* Forms of a feature's size data. */
#define TOL_SIZE_FORM_TOLERANCE        2  /* a size tolerance */
#define TOL_SIZE_FORM_LIMITS_AND_FITS  8  /* a limits-and-fits tolerance (with its designation) */
#define TOL_SIZE_FORM_TOLERANCE_TYPE_2 10 /* a size tolerance of size value type 2 */
/* 1 when the feature's size data is of the form: 8 a size tolerance with a
 * limits-and-fits designation, 2 one without and a size value type other
 * than 2, 10 one without and of size value type 2; 0 for another form or no
 * size data. */
int TOL_FEAT_has_size_form(unsigned int feature, int form);

/* How a feature's faces relate to each other. */
#define TOL_FEAT_RELATION_PLAIN 0 /* all its faces in wall one */
#define TOL_FEAT_RELATION_WALLS 5 /* live faces in both walls: a wall and its opposite */
int TOL_FEAT_ask_relation_kind(unsigned int feature);

/* Class numbers of the service's classes. */
OM_class_t TOL_FEAT_ask_feature_class(void);
OM_class_t TOL_FEAT_ask_datum_class(void);
OM_class_t TOL_FEAT_ask_instance_class(void);
OM_class_t TOL_FEAT_ask_ident_instance_class(void);
OM_class_t TOL_FEAT_ask_target_instance_class(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::tolerancing {
// Test fixture: marks the part as kept by a release that forbids the
// tolerancing edits of TOL_FEAT_has_v18_qrm_proj_release (saved with the
// part).
void set_restricting_release(unsigned int part, bool restricting);
// Live tolerancing objects of the part (features, frames, datums and
// datum reference frames).
int live_objects(unsigned int part);
}  // namespace host::tolerancing
#endif

#endif
