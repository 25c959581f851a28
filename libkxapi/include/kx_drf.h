/* Drafting: how an annotation hangs on geometry, the records that read an
 * annotation back, and the arrow inquiry.
 *
 * An annotation_assoc names the geometry an annotation attaches to.
 * assoc_type: 0 none, 1 an end of `object` (assoc_modifier 1 the first, 2
 * the second), 2 the centre of an arc, 3 the point at assoc_modifier per
 * cent of an arc's parameter range, 4 the intersection of `object` and
 * `second_object` near drawing_position, 5 the free position
 * drawing_position. An arc is an arc (entity type 5) or a circular edge.
 *
 * The functions with a double underscore after the module word make no
 * initialisation check. The inquiries answer a count and hand out records
 * that the caller frees with KX_free (a leader record with
 * KX_DRF__free_leader); the position functions, the type check, the view
 * choice and the drafting point raise a fault to the caller's own error
 * frame.
 *
 * KX_DRF_ask_arrow_data answers small numbers of its own: 0 success, 1 a
 * null object, 2 an object that is neither a drafting object (entity type
 * 25) nor a dimension (26), 3 an object without arrows, 4 an arrow number
 * past its arrows, 5 an included angle the host refuses; a host error gives
 * its code. */
#ifndef KX_DRF_H
#define KX_DRF_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_DRF_ARROW_NULL_OBJECT     1
#define KX_DRF_ARROW_NOT_ANNOTATION  2
#define KX_DRF_ARROW_NONE            3
#define KX_DRF_ARROW_NUMBER_PAST     4
#define KX_DRF_ARROW_BAD_ANGLE       5
#define KX_DRF_ARROW_READ_FAILED     6 /* arrow type of a drf_arrow_info whose arrow was not read */
#define KX_DRF_MAX_LEADERS           7

typedef struct KX_DRF_annotation_assoc_s {
    tag object;
    tag object_view;
    int assoc_type;
    int assoc_modifier;
    tag second_object;
    double drawing_position[2];
} annotation_assoc;

/* A line given by its two ends. */
typedef struct KX_DRF_annotation_line_s {
    int line_type;
    annotation_assoc ends[2];
} annotation_line_object;

typedef struct KX_DRF_assoc_info_s {
    tag object;
    tag view;
    int assoc_type;
    int assoc_modifier;
} drf_assoc_info;

typedef struct KX_DRF_segment_s {
    int word;
    unsigned char byte;
    int words[15];
    unsigned char bytes[2];
} drf_segment;

typedef struct KX_DRF_arc_info_s {
    int header[2];
    double geometry[3];  /* centre x, y on the drawing, radius */
    int words[2];
    double start_angle;  /* filled in the first block of a run only */
    double end_angle;
    int num_segments;
    drf_segment* segments;
    int num_assoc;               /* first record only */
    drf_assoc_info* assoc_info;  /* first record only */
} drf_arc_info;

typedef struct KX_DRF_line_subentity_s {
    int id;
    int num_segments;
    drf_segment* segments;
    int position;        /* in its run of blocks, from 1 */
    double (*points)[6]; /* first block of a run: the run's two points per block */
} drf_line_subentity;

typedef struct KX_DRF_leader_info_s {
    int leaders[KX_DRF_MAX_LEADERS];
    int num_line_subentities;
    drf_line_subentity* line_subentities;
    int num_assoc;
    drf_assoc_info* assoc_info;
} drf_leader_info;

typedef struct KX_DRF_dim_line_info_s {
    drf_line_subentity* line_subentities;
    int num_assoc;
    drf_assoc_info* assoc_info;
} drf_dim_line_info;

typedef struct KX_DRF_arrow_info_s {
    int sequence;
    int arrow_type;
    int fill;
    double origin[3];
    double direction;
    double included_angle;
    double height;
    double length;
} drf_arrow_info;

/* The arrow wanted: the object, three fields that are not read, the arrow
 * number from 1. */
typedef struct KX_DRF_arrow_selector_s {
    tag object;
    int reserved[3];
    int arrow_number;
} drf_arrow_selector;

KXAPI int KX_DRF_init_object_structure(annotation_assoc* assoc);
KXAPI int KX_DRF_init_line_object(annotation_line_object* line);
/* A new host association object of the record, freed with KX_free. */
KXAPI void* KX_DRF__cast_kx_to_ann_object(const annotation_assoc* assoc);

KXAPI int KX_DRF__ask_assoc_info(tag annotation, drf_assoc_info** info);
KXAPI int KX_DRF__ask_leader_info(tag annotation, drf_leader_info** info);
KXAPI int KX_DRF__free_leader(drf_leader_info** info);
KXAPI int KX_DRF__ask_dim_line_info(tag annotation, drf_dim_line_info** info);
KXAPI int KX_DRF__ask_arc_info(tag annotation, drf_arc_info** info);
KXAPI int KX_DRF__ask_line_subentity(tag annotation, drf_line_subentity** info);
KXAPI int KX_DRF__ask_arrow_info(tag annotation, int count, drf_arrow_info** info);

KXAPI void KX_DRF__ask_position_on_object(tag object, tag view, int entity_type, int entity_subtype, int assoc_type,
                                          int modifier, double point[3]);
KXAPI void KX_DRF__ask_position_on_line(tag line, tag view, int end, const double matrix[9], double point[3]);
KXAPI logical KX_DRF__check_assoc_type(int which, tag object, int assoc_type, int* entity_type, int* entity_subtype);
KXAPI tag KX_DRF__validate_object_view_id(tag object, tag* view);
KXAPI tag KX_DRF__create_drf_point(const annotation_assoc* assoc);

KXAPI int KX_DRF_ask_arrow_data(drf_arrow_selector* selector, int* arrow_type, int* fill, double origin[2],
                                double* direction, double* included_angle, double* height, double* length);

/* ---- Notes, labels, id symbols, feature control frames, text blocks ----
 *
 * Text lines are records of KX_DRF_LINE_SIZE bytes: at most 132 characters
 * and a terminating zero (a line without one is cut at 132 characters).
 * Origins and leader positions are three doubles. A label or a feature
 * control frame converts its origin from the work coordinate system; a
 * leader position lies on the drawing and is mapped into the object's view
 * when that view lies on a drawing.
 *
 * Leader attachment (labels, frames): 1 and 3 to the record's object and
 * view, 2 a free leader. Frame leader type: 1 none, 2 a leader, 3 a leader
 * from frame corner 1 to 4. Id symbol leader mode: 1 none, 2 a leader
 * (attachment 1 to the object, 2 free); id symbol types 1 to 10.
 *
 * The creators set no undo mark; an object made stays when a later step
 * fails. The old entries answer codes as they are (not negated); uc5540
 * and uc5543 answer nothing (a failure is written to the host log). */
#define KX_DRF_LINE_SIZE 133
typedef char drf_text_line[KX_DRF_LINE_SIZE];

KXAPI int KX_DRF_create_note(int num_lines, const char* const* texts, const double origin[3], int value, tag* note);
KXAPI int KX_DRF_create_label(int num_lines, const drf_text_line* lines, const double origin[3], int attachment,
                              const annotation_assoc* object, const double leader_position[3], tag* label);
KXAPI int KX_DRF_create_id_symbol(int type, const char* upper, const char* lower, const double origin[3],
                                  int leader_mode, int attachment, const annotation_assoc* object,
                                  const double leader_position[3], tag* symbol);
KXAPI int KX_DRF_create_gdt_symbol(int num_lines, const drf_text_line* lines, const double origin[3],
                                   int leader_type, int attachment, const annotation_assoc* object,
                                   const double leader_position[3], int frame_corner, tag* symbol);
/* Adds a block of text (kind 1 to 44; another kind answers 2) at the
 * position to an annotation; no initialisation check. */
KXAPI int KX_DRF_cre_text_block(const tag* annotation, const int* kind, const double position[2],
                                const int* num_lines, const drf_text_line* lines);

KXAPI void uc5540(int num_lines, const drf_text_line* lines, const double origin[3], tag* note);
KXAPI int uc5541(int num_lines, const drf_text_line* lines, const double origin[3], int leader_flag, tag object,
                 const double position[3], tag* label);
KXAPI int uc5542(int type, const char* upper, const char* lower, const double origin[3], int leader_mode,
                 int attachment, tag object, const double position[3], tag* symbol);
KXAPI void uc5543(int num_lines, const drf_text_line* lines, const double origin[3], int leader_type,
                  int attachment, tag object, const double position[3], int frame_corner, tag* symbol);

/* ---- Dimensions ----
 *
 * Each creator makes one associative dimension that measures the geometry
 * of its association records and answers its tag: 0 with the new
 * dimension in *dimension, or the host's refusal unchanged with nothing
 * made (1175009 / 1175010 an object this kind cannot measure, 1175026 the
 * objects in two views, 1175045 coincident points, 1175020 an angular form
 * other than 1 (minor) or 2 (major)); *dimension is then left as it was.
 * The dimension's text is its value as the drafting preferences format it,
 * or the main text given instead; the appended lines follow it. The
 * origin places the text on the drawing.
 *
 * Checks, the first that applies: 1105000 before initialisation; 1175031 a
 * null origin; for the folded radius 1175030 a null fold location; a null
 * association record, text record or tag output (or a text record with a
 * negative line count, or lines null while the count is above 0) gives
 * 1105004 and on by its position. The creators set no undo mark; a host
 * error is the status. */
typedef struct KX_DRF_dimension_text_s {
    const char* main_text;               /* null or empty: the measured value */
    int num_lines;                       /* appended lines, 0 or more */
    const drf_text_line* appended_lines; /* num_lines lines; null when 0 */
} dimension_text;

KXAPI int KX_DRF_create_horizontal_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                       const dimension_text* text, const double origin[3], tag* dimension);
KXAPI int KX_DRF_create_vertical_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                     const dimension_text* text, const double origin[3], tag* dimension);
KXAPI int KX_DRF_create_parallel_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                     const dimension_text* text, const double origin[3], tag* dimension);
/* The distance of the two points shown as a diameter. */
KXAPI int KX_DRF_create_cylindrical_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                        const dimension_text* text, const double origin[3], tag* dimension);
/* From the second point to the line of the first object (a straight edge
 * or line). */
KXAPI int KX_DRF_create_perpendicular_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                          const dimension_text* text, const double origin[3], tag* dimension);
/* The difference of the radii of two arcs about one centre. */
KXAPI int KX_DRF_create_concir_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                   const dimension_text* text, const double origin[3], tag* dimension);
/* The angle between two straight edges or lines; form 1 the minor angle, 2
 * the major (360 degrees less it). */
KXAPI int KX_DRF_create_angular_dim(int form, const annotation_assoc* object1, const annotation_assoc* object2,
                                    const dimension_text* text, const double origin[3], tag* dimension);
/* Of one arc or circular edge: its length, radius, diameter, or its
 * diameter as a hole. */
KXAPI int KX_DRF_create_arclength_dim(const annotation_assoc* object, const dimension_text* text,
                                      const double origin[3], tag* dimension);
KXAPI int KX_DRF_create_radius_dim(const annotation_assoc* object, const dimension_text* text, const double origin[3],
                                   tag* dimension);
KXAPI int KX_DRF_create_diameter_dim(const annotation_assoc* object, const dimension_text* text,
                                     const double origin[3], tag* dimension);
KXAPI int KX_DRF_create_hole_dim(const annotation_assoc* object, const dimension_text* text, const double origin[3],
                                 tag* dimension);
/* The radius of an arc drawn folded: the fold location (three doubles) and
 * the fold angle (degrees) are kept with it. */
KXAPI int KX_DRF_create_foldedradius_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                         const double fold_location[3], double fold_angle,
                                         const dimension_text* text, const double origin[3], tag* dimension);

/* ---- Chain and baseline dimension sets ----
 *
 * A set measures a row of objects, given as num_objects association records
 * (3 or more) in order, with horizontal or vertical member dimensions: a
 * chain from each object to the next (n objects, n - 1 members), a baseline
 * every object from the first. The origin places the set's texts; the
 * members lie on rows the set's offset apart (drawing units), away from the
 * objects. The creators answer the set's tag; a creator that fails leaves
 * nothing of the set made (no set, no member, no undo mark) and *set is
 * NULL_TAG, the host's code the status.
 *
 * Creator checks, the first that applies: 1105000 before initialisation;
 * 1175031 a null origin; 1175025 fewer than 3 objects; 1175002 a null
 * object array; 1105007 a null set output.
 *
 * The offset functions take a set or any of its members: 1105004 for a tag
 * that is neither, 1105005 for a null output or an offset that is not a
 * finite number. Setting it lays the members out again and updates the
 * model. KX_DRF_ask_dimensions_of_set hands out the members in order (freed
 * with KX_free; null when none) and KX_DRF_ask_set_of_dimension a member's
 * set (its output is left as it was when the call fails): a null tag gives
 * 1175005 even before initialisation, a tag that is no set (no member)
 * 1175008. KX_DRF_ask_number_blocks counts a drafting object's (25) or a
 * dimension's (26) line blocks, arc blocks, leaders and arrows, and fifth
 * its associations; no initialisation check, 1175008 for another object.
 * Once the tag is good, a null output gives 1105005 and on by its position. */
KXAPI int KX_DRF_create_horizontal_chain_dimension(const annotation_assoc* objects, int num_objects,
                                                   const double origin[3], tag* set);
KXAPI int KX_DRF_create_vertical_chain_dimension(const annotation_assoc* objects, int num_objects,
                                                 const double origin[3], tag* set);
KXAPI int KX_DRF_create_horizontal_baseline_dimension(const annotation_assoc* objects, int num_objects,
                                                      const double origin[3], tag* set);
KXAPI int KX_DRF_create_vertical_baseline_dimension(const annotation_assoc* objects, int num_objects,
                                                    const double origin[3], tag* set);
KXAPI int KX_DRF_ask_dimension_set_offset(tag dimension, double* offset);
KXAPI int KX_DRF_set_dimension_set_offset(tag dimension, double offset);
KXAPI int KX_DRF_ask_dimensions_of_set(tag set, int* num_dimensions, tag** dimensions);
KXAPI int KX_DRF_ask_set_of_dimension(tag dimension, tag* set);
KXAPI int KX_DRF_ask_number_blocks(tag object, int counts[5]);

/* ---- Ordinate dimensions ----
 *
 * An ordinate origin stands on a point of the geometry in a member view
 * (a dimension of subtype 18); margins are lines drawn from it, horizontal
 * (direction 0) or vertical (1), offset across their direction (drawing
 * units) and the length long (entity type 29); an ordinate dimension (a
 * dimension of subtype 17) shows the distance, in model units, of its
 * point from the origin along the direction it measures (its margin's, or
 * the one given), formatted by its drafting preferences or replaced by the
 * main text given, followed by its appended lines, and measures again as
 * the model and the views are updated.
 *
 * Points: an association record's object, view, type (1 an end, modifier
 * 1 the first, 2 the second; 2 the centre of an arc; 3 the point at
 * modifier per cent along; 4, in the older creators, the intersection of
 * object and second_object near drawing_position, made a drafting point)
 * and modifier; the newer creators take object, type and modifier as
 * values (types 1 to 3). Values that the creators hand on unchanged:
 *   dimension: origin (NULL_TAG: the origin and margin of the dimension
 *              made last, unless an origin or margin was made since),
 *              margin (NULL_TAG: none), the text's origin x and y on the
 *              drawing, direction (-1 the margin's, 0 horizontal, 1
 *              vertical), leader (0 or 1), place of the appended lines (0
 *              below, 1 above, 2 before, 3 after), reserved (0);
 *   origin:    view (its member view), display (1 a marker, 2 a marker and
 *              axes, 3 nothing, 4 its name), named (1: named "ORIGIN"),
 *              kind (1 of the view's model, 2 of the drawing);
 *   margin:    direction, style (1 solid, 2 dashed), the origin (the older
 *              creator: the record's object, its view 0 or the origin's),
 *              offset, length (above 0), reserved (0), flag (not used).
 *
 * Checks: 1105000 before initialisation (the newer origin and margin
 * creators end a continued run of dimensions only once it is passed);
 * then a null output, a null text record, or lines null with a count above
 * 0 give 1105004 and on by position. The older creators convert the texts,
 * then work under an undo mark without a name: a null association record
 * gives 1175002 and a host error its code, with everything taken back to
 * the mark (1175060 when that fails); the mark never stays. A failed
 * creation leaves the output NULL_TAG.
 *
 * The host's results become codes of the host's drafting band (no texts
 * in the message tables): 0 success; 732901 an internal failure; then by
 * creator (a result not listed: KX_DRF_ORD_FAILED_WITH_TAG when a tag came
 * back, else KX_DRF_ORD_FAILED):
 *   dimension: 732009 no origin, 732011 not a margin, 732003 a margin of
 *              another origin, 732002 no point of live geometry, 732010 a
 *              point off the origin's view, 732004 a bad association type,
 *              732005 a bad direction, 732006 a text position not finite
 *              and also bad texts (two host results give this one code),
 *              732019 not a view, 732024 a bad leader, 732025 a bad place
 *              or reserved value;
 *   origin:    732002 no point of live geometry, 732010 no member view,
 *              732004 a bad association type, 732005 a bad display,
 *              732006 a bad name flag, 732013 a bad kind;
 *   margin:    732003 a bad direction, 732002 no origin, 732012 another
 *              view than the origin's, 732008 an offset not finite, 732010
 *              a bad style, 732016 a bad length, 732017 a reserved value
 *              not 0, 732018 a margin of that direction and offset there
 *              already. */
#define KX_DRF_ORD_FAILED           732001
#define KX_DRF_ORD_FAILED_WITH_TAG  732900
#define KX_DRF_ORD_INTERNAL_FAILURE 732901

KXAPI int KX_DRF_create_orddimension(tag origin, tag margin, const annotation_assoc* object, double text_x,
                                     double text_y, int direction, int leader, const dimension_text* text, int place,
                                     int reserved, tag* dimension);
KXAPI int KX_DRF_create_ordorigin(const annotation_assoc* object, tag view, int display, int named, int kind,
                                  tag* origin);
KXAPI int KX_DRF_create_ordmargin(int direction, int style, const annotation_assoc* origin, double offset,
                                  double length, int reserved, int flag, tag* margin);
KXAPI int KX_DRF_create_ordinate_dim(tag origin, tag margin, tag object, int assoc_type, int modifier, double text_x,
                                     double text_y, int direction, int leader, const char* main_text, int num_lines,
                                     const drf_text_line* lines, int place, int reserved, tag* dimension);
KXAPI int KX_DRF_create_ordinate_origin(tag object, int assoc_type, int modifier, tag view, int display, int named,
                                        int kind, tag* origin);
KXAPI int KX_DRF_create_ordinate_margin(int direction, int style, tag origin, double offset, double length,
                                        int reserved, int flag, tag* margin);

/* ---- The old-form folded radius ----
 *
 * KX_DRF_frdim makes a folded-radius dimension through the drafting entity
 * file: from the first object (a point, arc, curve or edge, or a drafting
 * object of subtype 18 to 20) to the arc or circular edge of the second,
 * with the fold at the fold location (on the drawing) at the fold angle
 * (degrees), the text at the text origin, the main text (null: the measured
 * value, "R" and the radius) and the appended lines (records of 133
 * bytes). form 1: value 1 or 2 (2 the fold point taken at the arc's end);
 * form 2: the second object must be circular; form 3: value 0 to 100 (the
 * per cent of the arc's range of the point taken, given to the host
 * unchanged). There is no initialisation check. Failures come back in
 * *error_code (0 when made), with *dimension NULL_TAG:
 *   732020 fold location, text origin or tag output null, 732002 an object not on the
 *   current drawing, 732022 / 732023 the first / second object not valid
 *   for a folded radius, 732004 a form outside 1..3, 732024 a form value
 *   out of range, 732006 a form 2 or 3 on a second object that is not
 *   circular, 1175001 a fold location, fold angle or text origin that is
 *   not finite, a negative line count or no lines for a count; any other
 *   code a host failure. */
#define KX_DRF_FRDIM_NULL_POSITION     732020
#define KX_DRF_FRDIM_NOT_ON_DRAWING    732002
#define KX_DRF_FRDIM_FIRST_INVALID     732022
#define KX_DRF_FRDIM_SECOND_INVALID    732023
#define KX_DRF_FRDIM_BAD_FORM          732004
#define KX_DRF_FRDIM_BAD_FORM_VALUE    732024
#define KX_DRF_FRDIM_NOT_CIRCULAR      732006
KXAPI void KX_DRF_frdim(tag object1, tag object2, int form, int form_value, const double fold_location[3],
                        double fold_angle, const char* main_text, int num_lines, const drf_text_line* lines,
                        const double text_origin[3], tag* dimension, int* error_code);

/* ---- Drafting preferences ----
 *
 * The whole record: 100 integer slots, 70 real slots (angles in degrees)
 * and the radius and diameter symbol texts (buffers of the caller; 28 bytes
 * hold any text the functions write). The set functions skip an integer
 * slot they cannot take and a real that is not finite (the setting keeps its
 * value). These six make no initialisation check; the old entries answer
 * the codes as they are (not negated).
 *
 * The topic records are asked and set whole; a set checks the whole record
 * first and refuses it with the code of the first field that breaks its
 * rule, changing nothing. A real under a rule that is not finite breaks
 * that rule; a real passed through unchecked (an angle, a tolerance value)
 * that is not finite is refused with 1105004 once every rule has held. A
 * null record, and a null output of the small operations below, gives
 * 1105004. Symbol texts and names are fixed fields with a terminator: at
 * most 27 characters are written into a symbol text. */
#define KX_DRF_INT_PREFERENCES  100
#define KX_DRF_REAL_PREFERENCES 70
#define KX_DRF_SYMBOL_TEXT_SIZE 28

KXAPI int KX_DRF_ask_preferences(int int_prefs[KX_DRF_INT_PREFERENCES], double real_prefs[KX_DRF_REAL_PREFERENCES],
                                 char* radius_symbol, char* diameter_symbol);
KXAPI int KX_DRF_set_preferences(const int int_prefs[KX_DRF_INT_PREFERENCES],
                                 const double real_prefs[KX_DRF_REAL_PREFERENCES], const char* radius_symbol,
                                 const char* diameter_symbol);
KXAPI int KX_DRF_ask_object_preferences(tag object, int int_prefs[KX_DRF_INT_PREFERENCES],
                                        double real_prefs[KX_DRF_REAL_PREFERENCES], char* radius_symbol,
                                        char* diameter_symbol);
KXAPI int KX_DRF_set_object_preferences(tag object, const int int_prefs[KX_DRF_INT_PREFERENCES],
                                        const double real_prefs[KX_DRF_REAL_PREFERENCES], const char* radius_symbol,
                                        const char* diameter_symbol);
KXAPI int uc5520(int int_prefs[KX_DRF_INT_PREFERENCES], double real_prefs[KX_DRF_REAL_PREFERENCES],
                 char* radius_symbol, char* diameter_symbol);
KXAPI int uc5521(const int int_prefs[KX_DRF_INT_PREFERENCES], const double real_prefs[KX_DRF_REAL_PREFERENCES],
                 const char* radius_symbol, const char* diameter_symbol);

/* Colour, font, width of a line (font 1 to 7) or of a text (a character
 * font of the work part's font table). */
typedef struct KX_DRF_cfw_s {
    int color;
    int font;
    int width;
} drf_cfw;

typedef struct KX_DRF_dimension_preferences_s {
    int tolerance_type;             /* 1 to 13 */
    double tolerance_values[6];
    int decimal_places[6];          /* 0 to 9 */
    int fraction_denominators[2];   /* 1, 2, 4, 8, 16, 32 or 64 */
    int text_arrow_placement;       /* 1 to 3 */
    int extension_line_display;     /* 1 to 4 */
    int arrow_display;              /* 1 to 4 */
    logical zero_tolerance_shown;
    int dimension_orientation;      /* 1 to 5 */
    double chamfer_angle;
} dimension_preferences;

typedef struct KX_DRF_line_arrow_preferences_s {
    int first_arrow_type;           /* -1 to 6 */
    int second_arrow_type;
    int leader_location;            /* 1 to 3 */
    double arrowhead_length;        /* above 0 */
    double arrowhead_angle;
    double dot_diameter;            /* above 0 */
    double stub_length;             /* 0 or more, and so on */
    double text_to_line_distance;
    double line_past_arrow_distance;
    double oblique_angle;
    double first_position_to_line_distance;
    double second_position_to_line_distance;
    drf_cfw lines[6];
} line_arrow_preferences;

typedef struct KX_DRF_lettering_s {
    double size;                    /* each above 0 */
    double character_space_factor;
    double aspect_ratio;
    double line_space_factor;
    drf_cfw text;
} drf_lettering;

typedef struct KX_DRF_lettering_preferences_s {
    int text_alignment;             /* 1 to 9 */
    int horizontal_justification;   /* 1 to 3 */
    double frame_height_factor;     /* above 0 */
    double text_angle;
    drf_lettering dimension_text, appended_text, tolerance_text, general_text;
} lettering_preferences;

typedef struct KX_DRF_symbol_preferences_s {
    double id_symbol_size;          /* above 0 */
    drf_cfw lines[6];               /* the third line's font is free */
} symbol_preferences;

typedef struct KX_DRF_units_format_preferences_s {
    int linear_units;               /* 1 to 5 */
    int linear_fraction_type;       /* 1 to 4 */
    int decimal_point;              /* 1 to 2 */
    logical leading_zeros_shown;
    int tolerance_placement;        /* 1 to 3 */
    int angular_nominal_format;     /* 1 to 4 */
    int angular_tolerance_format;   /* 1 to 4 */
    int angular_suppress_zeros;     /* 1 to 4 */
    int dual_format;                /* 1 to 5 */
    int dual_units;                 /* 1 to 5 */
    int dual_fraction_type;         /* 1 to 4 */
    logical dual_leading_zeros_shown;
} units_format_preferences;

typedef struct KX_DRF_diameter_radius_preferences_s {
    int diameter_symbol_kind;       /* 1 to 4 */
    char diameter_symbol[KX_DRF_SYMBOL_TEXT_SIZE];
    int radius_symbol_kind;         /* 1 to 5 */
    char radius_symbol[KX_DRF_SYMBOL_TEXT_SIZE];
    int placement;                  /* 1 to 5 */
    int text_above_leader;          /* 0 to 8 */
    double symbol_to_text_distance; /* 0 or more */
    double folded_radius_angle;
} diameter_radius_preferences;

typedef struct KX_DRF_hatch_fill_preferences_s {
    double hatch_distance;          /* above 0 */
    double hatch_angle;
    double hatch_tolerance;         /* above 0 */
    char file_name[129];
    char material[31];
    int fill_material;              /* 1 to 10 */
    double fill_scale;              /* above 0 */
    double fill_angle;
    int color;                      /* 1 to 216 */
    int width;                      /* 1 to 3 */
} hatch_fill_preferences;

KXAPI int KX_DRF_ask_dimension_preferences(dimension_preferences* prefs);
KXAPI int KX_DRF_set_dimension_preferences(const dimension_preferences* prefs);
KXAPI int KX_DRF_ask_line_arrow_preferences(line_arrow_preferences* prefs);
KXAPI int KX_DRF_set_line_arrow_preferences(const line_arrow_preferences* prefs);
KXAPI int KX_DRF_ask_lettering_preferences(lettering_preferences* prefs);
KXAPI int KX_DRF_set_lettering_preferences(const lettering_preferences* prefs);
KXAPI int KX_DRF_ask_symbol_preferences(symbol_preferences* prefs);
KXAPI int KX_DRF_set_symbol_preferences(const symbol_preferences* prefs);
KXAPI int KX_DRF_ask_units_format_preferences(units_format_preferences* prefs);
KXAPI int KX_DRF_set_units_format_preferences(const units_format_preferences* prefs);
KXAPI int KX_DRF_ask_diameter_radius_preferences(diameter_radius_preferences* prefs);
KXAPI int KX_DRF_set_diameter_radius_preferences(const diameter_radius_preferences* prefs);
KXAPI int KX_DRF_ask_hatch_fill_preferences(hatch_fill_preferences* prefs);
KXAPI int KX_DRF_set_hatch_fill_preferences(const hatch_fill_preferences* prefs);

KXAPI int KX_DRF_ask_text_above_leader(int* placement);
KXAPI int KX_DRF_set_text_above_leader(int placement);
KXAPI int KX_DRF_ask_obj_text_above_ldr(tag object, int* placement);
KXAPI int KX_DRF_ask_suppress_pre_zeros(logical* suppress);
KXAPI int KX_DRF_set_suppress_pre_zeros(logical suppress);
KXAPI int KX_DRF_ask_obj_suppress_pre_zeros(tag object, logical* suppress);
KXAPI int KX_DRF_ask_ang_obj_suppress_zeros(tag object, int* option);
KXAPI int KX_DRF_ask_ang_obj_units_format(tag object, int* units_format, int* tolerance_units);
KXAPI int KX_DRF_ask_vertical_note(tag note, logical* vertical);
KXAPI int KX_DRF_set_vertical_note(tag note, logical vertical);

/* ---- Text substrings ----
 *
 * One text line of an annotation taken apart as the drafting service draws
 * it. The text source names the text: the annotation, the text-kind
 * selector (1 to 44; any other value reads as kind 0) and the text index (0
 * the annotation's own lines, k >= 1 the k-th text block added to it); the
 * two reserved words are not read. Line number: 0 and 1 the first line,
 * placed by the text's justification; 2 and above the line of that number
 * among all the text's lines, placed as the drafting service places it.
 *
 * Substrings are numbered from 1 in reading order: a run of plain text, a
 * `$` escape, a tag with its parameters and `>`, a paired tag with its
 * text, and the parts of a structured group (`<Q`, `<R`, `<V`, `<T`): its
 * start, each run of text, each escape that draws a character, each `!`
 * separator, its end. Types: 0 plain text (also a run inside a group), 1
 * the raised-text tag `<S`, 2 the lowered-text tag `<I`, 3 anything else. A
 * group's start, separator and end answer the texts "<Qs>", "<Q!>" and
 * "<Qe>" (R, V and T alike), length 4 and all six sizes 0.
 *
 * KX_DRF_count_text_substring counts by the markup alone, without laying the
 * text out; KX_DRF_get_text_substring numbers the substrings as the drafting
 * service walks the line. The two agree but for nested groups, a separator
 * right after the group letter and more than one separator in a group:
 * there the count may differ, and the get keeps the service's numbering
 * (in "<Q!ab>" the count is 3, while the get answers the start, the
 * separator, "ab" and the end as substrings 1 to 4).
 *
 * The get answers the substring's type, its length in characters, its
 * characters in the caller's code set, the pen at its start (raised by the
 * line-spacing allowance of a text at least twice as high as its character
 * size) and six sizes: [0] the height, [1] the width (how far the pen
 * moves over the substring, less one character spacing when it has more
 * than one character, and never below 0), [2] the height over the
 * character size, [3] the character spacing over its value at the line's
 * start, [4] and [5] two values of the lettering that the service keeps
 * with the text (its line spacing and its font). The text buffer holds
 * KX_DRF_SUBSTRING_TEXT_MAX bytes: at most 132 bytes of the substring, cut
 * at a character boundary, and a terminator are written, never more. A
 * substring number of 0 or less answers the line's start: type 0, length 0
 * and an empty text.
 *
 * Status of the get, the first that applies: 1105000 before
 * initialisation; 4 when the drafting service fails to load the text's
 * settings; -2 for a justification other than 0 to 3 (lines 0 and 1); 3
 * for bad markup, a line the service fails to place, or a substring that
 * cannot be converted to the caller's code set; 2 when the line ends
 * before the substring, for a line number below 0 or past the text's
 * lines, and for a text index the annotation has no text of; a host
 * error's code; else 0. After a failure the outputs hold what they held,
 * but the text, which is empty. The count answers 1105000, -2 for bad
 * markup (the substrings counted before it stay in the output), 2 as the
 * get does for a line or text that is not there, a host error's code, or
 * 0. A null argument gives 1105004 and on by its position. */
#define KX_DRF_SUBSTRING_TEXT_MAX 133

/* Five 32-bit words: the annotation, two words not read, the text-kind
 * selector and the text index. */
typedef struct KX_DRF_text_source_s {
    tag annotation;
    int reserved[2];
    int text_kind;
    int text_index;
} KX_DRF_text_source_t;

/* The number of substrings of the line. */
KXAPI int KX_DRF_count_text_substring(const int* line, const KX_DRF_text_source_t* source, int* count);
/* Substring *number of the line: its type, length, text, position and
 * sizes. */
KXAPI int KX_DRF_get_text_substring(const int* line, const KX_DRF_text_source_t* source, const int* number,
                                    int* type, int* length, char* text, double position[2], double sizes[6]);

/* ---- Assorted parts ----
 *
 * An assorted part is an annotation put together from loose pieces on the
 * drawing (x, y in part units). Each piece record starts with its count;
 * a null record means no pieces of that kind.
 *   arcs    per arc its pair count k (1 to 15), then in data per arc the
 *           centre x, y and radius and k pairs of start and end angles
 *           (radians);
 *   arrows  per arrow its type (1 to 6; another value takes the default
 *           arrow type of the line and arrow preferences), then in data per
 *           arrow x, y and its direction (radians);
 *   lines   per line its group count k (1 to 50), then in data per line k
 *           groups of four values: 2k points x, y;
 *   texts   per text its line count k, the lines of all texts one after
 *           another, per text a position x, y.
 * A piece with a count of 0 is skipped and takes no data: the data of the
 * pieces after it follow at once (a text of no lines takes no position).
 *
 * None of these functions checks that the interface is initialised. The
 * creators answer 0 or the code of the error caught: a null array where a
 * count asks for data 670002, a negative count or one over its limit
 * 670004, a value that is not finite 1175001; nothing is made then. The
 * assorted dimension is built through the drafting entity file, which is
 * closed on every way out. KX_DRF_add_assortpart_to_ann adds the pieces of
 * the assorted part `pieces` to the annotation (mode 0 keeps the assorted
 * part, 1 deletes it): 1175063 for a null annotation, 1175093 when `pieces`
 * is no assorted part that can be added.
 *
 * The old entries write into the drafting entity file that the program has
 * opened and initialised and report no status: kx5561_ a line through *n
 * points x, y (at most 100 taken; nothing for *n <= 0), kx5562_ an arc of
 * the centre x, y, radius and *n pairs of angles (at most 15 taken), uc5563
 * a text of n lines of KX_DRF_LINE_SIZE bytes at the position. kx5564_ adds
 * an arrow (x, y, direction; pair: its type and fill, 0 open, 1 filled) to
 * an open assorted part, kx5565_ closes it. */
typedef struct KX_DRF_assortpart_arc_data_s {
    int num_arcs;
    int* num_pairs;
    double* data;
} assortpart_arc_data;

typedef struct KX_DRF_assortpart_arrow_data_s {
    int num_arrows;
    int* types;
    double* data;
} assortpart_arrow_data;

typedef struct KX_DRF_assortpart_line_data_s {
    int num_lines;
    int* num_groups;
    double* data;
} assortpart_line_data;

typedef struct KX_DRF_assortpart_text_data_s {
    int num_texts;
    int* num_lines;
    char** lines;
    double* positions;
} assortpart_text_data;

KXAPI int KX_DRF_init_assortpart_arc(assortpart_arc_data* arcs);
KXAPI int KX_DRF_init_assortpart_arrow(assortpart_arrow_data* arrows);
KXAPI int KX_DRF_init_assortpart_line(assortpart_line_data* lines);
KXAPI int KX_DRF_init_assortpart_text(assortpart_text_data* texts);
KXAPI int KX_DRF_create_assortpart_aid(const assortpart_arc_data* arcs, const assortpart_arrow_data* arrows,
                                       const assortpart_line_data* lines, const assortpart_text_data* texts,
                                       tag* aid);
KXAPI int KX_DRF_create_assortpart_dim(const assortpart_arc_data* arcs, const assortpart_arrow_data* arrows,
                                       const assortpart_line_data* lines, const assortpart_text_data* texts,
                                       tag* dimension);
KXAPI int KX_DRF_add_assortpart_to_ann(tag annotation, tag pieces, int mode);
KXAPI void kx5561_(const int* n, const double* points);
KXAPI void kx5562_(const int* n, const double* arc);
KXAPI void uc5563(int n, const char* lines, const double position[2]);
KXAPI void kx5564_(const tag* annotation, const double arrow[3], const int pair[2]);
KXAPI void kx5565_(const tag* annotation);

/* ---- Annotation origins ----
 *
 * An annotation's origin can be moved, read and tied to other objects. The
 * associative origin record is 18 32-bit words: the type (0 to 7), then the
 * words each type reads:
 *   0  no association: the origin stays where it is put;
 *   1  related to a member view (view): it moves with the view;
 *   2  kept at its offset from a point of an object (geometry_object, drawn
 *      in geometry_view, NULL_TAG: the annotation's view): the point of a
 *      point, the centre of an arc or circular edge, else the first end;
 *   3  its y aligned with the origin of horizontal_text (its value: the view
 *      that text is shown in, 0 any); 4 its x aligned with vertical_text;
 *   5  refused (1105005);
 *   6  sitting on a point of an object (point_object in point_view);
 *   7  at the offset from the origin of offset_text.
 * Types 0 to 4 then put the origin at the point given; 6 and 7 place it
 * themselves. A tied origin follows at every update. Reading a record
 * fills the caller's record (cleared first) with the type and its words
 * only; the library allocates nothing. */
typedef struct KX_DRF_associative_origin_s {
    int origin_type;
    tag view;
    tag geometry_view;
    tag geometry_object;
    tag horizontal_text;
    int horizontal_value;
    tag vertical_text;
    int vertical_value;
    int unused[2];
    tag point_view;
    tag point_object;
    tag offset_text;
    int offset_value;
    double offset[2];
} associative_origin;

KXAPI int KX_DRF_ask_origin(tag object, double origin[3]);
KXAPI int KX_DRF_set_origin(tag object, const double origin[3]);
KXAPI void kx5552_(const tag* object, double origin[3], int* status);
KXAPI void kx5553_(const tag* object, const double origin[3], int* status);
KXAPI int KX_DRF_set_associative_origin(tag object, const associative_origin* association, const double origin[3]);
KXAPI int KX_DRF_ask_associative_origin(tag object, associative_origin* association, double origin[3]);
KXAPI int KX_DRF_has_associative_origin(tag object, logical* has);

/* ---- Area fills and crosshatches ----
 *
 * Boundaries: num_bounds, the number of objects of each, and all objects,
 * boundary after boundary (curves, edges, view curves and points; 1 to 1024
 * in all); the first boundary is the outside, the others holes. view:
 * NULL_TAG makes the hatch in model space (refused while a drawing is
 * current), else a member view of the current drawing, the objects taken as
 * the view draws them. */
typedef struct KX_DRF_areafill_data_s {
    int material; /* 1 to 9 */
    double scale; /* above 0 */
    double angle; /* degrees */
    double third; /* the pattern's phase across its lines */
} areafill_data;

KXAPI int KX_DRF_create_areafill(int num_bounds, const int* num_objects, const tag* objects, tag view, tag* areafill);
KXAPI int KX_DRF_create_crosshatch(int num_bounds, const int* num_objects, const tag* objects, tag view,
                                   tag* crosshatch);
/* The boundary objects of a crosshatch or fill; *boundaries is freed with
 * KX_free. */
KXAPI int KX_DRF_ask_boundaries(tag hatch, int* count, tag** boundaries);
KXAPI int KX_DRF_ask_areafill_data(tag areafill, areafill_data* data);
KXAPI int KX_DRF_set_areafill_material(tag areafill, int material);
KXAPI int KX_DRF_set_areafill_scale(tag areafill, double scale);
KXAPI int KX_DRF_set_areafill_angle(tag areafill, double angle);

/* The old crosshatch interface: arguments by address, status last. method
 * 1 the modern creator, 2 the old one, 3 the old one making a solid fill.
 * The crosshatch file defaults to "xhatch.chx"; *search 0 takes the name
 * as given, else searches the crosshatch path. material: room for 31. */
KXAPI void KX_DRF_create_xhatch(const int* method, const int* num_bounds, const int* num_objects, const tag* objects,
                                tag* hatch, int* status);
KXAPI void KX_DRF_set_xhatch_mat(const char* file, const char* material, const int* search, int* status);
KXAPI void KX_DRF_get_xhatch_parms(const tag* hatch, char* material, double* first, double* second, int* status);
KXAPI void kx5547_(const int* num_bounds, const int* num_objects, const tag* objects, tag* hatch, int* status);
/* A crosshatch of the given lines (points xyz, three doubles each) without
 * boundaries: matrix NULL_TAG takes the work coordinate system's, view
 * NULL_TAG none; a colour outside 1 to 216 becomes 1. */
KXAPI int KX_DRF_create_non_assoc_hatch(const double* starts, const double* ends, tag matrix, tag view, int color,
                                        int num_lines, tag* hatch);

/* ---- Symbols and symbol fonts ----
 *
 * Symbols are defined in a symbol-font file (.sbf), of which one is current,
 * and placed in the work part from there; a custom symbol is built in the
 * part from geometry, texts and leaders. */
typedef struct KX_DRF_symbol_create_data_s {
    char symbol_name[16]; /* at most 15 characters */
    double angle;         /* degrees */
    double length;
    double height;
    tag anchor_point; /* a point */
} symbol_create_data;

typedef struct KX_DRF_symbol_data_s {
    double anchor_point[3];
    double orientation_point[3];
    double angle; /* degrees */
    double length;
    double height;
    int symbol_font;
} symbol_data;

KXAPI int KX_DRF_set_specified_sbf_file(const char* file);
KXAPI int KX_DRF_set_customer_sbf_file(void);
KXAPI int KX_DRF_set_jqdefault_sbf_file(void);
/* file: room for the current name's length plus one. */
KXAPI int KX_DRF_ask_sbf_file(char* file);
KXAPI int KX_DRF_create_sbf_file(const char* file);
KXAPI int KX_DRF_create_symbol_font(const char* name, double factor, const double anchor_point[3],
                                    const double orientation_point[3], int num_objects, const tag* objects);
KXAPI int KX_DRF_init_symbol_create_data(symbol_create_data* data);
KXAPI int KX_DRF_place_symbol(const symbol_create_data* data, logical flip, logical mirror, tag* symbol);
KXAPI int KX_DRF_add_symbol_to_object(const symbol_create_data* data, tag object);
KXAPI int KX_DRF_ask_symbol_data(tag symbol, symbol_data* data);
KXAPI int KX_DRF_ask_symbol_mirror_and_flip(tag symbol, logical* mirror, logical* flip);
KXAPI int KX_DRF_is_sbf_symbol(tag object, logical* is_sbf);
/* fonts: room for 512. */
KXAPI int KX_DRF_ask_symbols_used(tag object, int* count, int* fonts);
/* *pieces is freed with KX_free. */
KXAPI int KX_DRF_ask_custom_symbol_pieces(tag symbol, int* count, tag** pieces);

/* Custom symbols. Text types: 0 and 3 a text, 1 and 2 a list of strings
 * with a default (-1 none), 4 three integers (values truncated), 5 three
 * reals. Leader orientation 0 to 4. */
typedef struct KX_DRF_custom_symbol_text_data_s {
    tag note;
    int text_type;
    const char* title;
    double values[3];
    const char** strings;
    int num_strings;
    int default_index;
    const char* text;
} custom_symbol_text_data;

typedef struct KX_DRF_custom_symbol_leader_segment_s {
    int num_points;
    double** points; /* num_points positions of three doubles */
} custom_symbol_leader_segment;

typedef struct KX_DRF_custom_symbol_leader_data_s {
    int num_leaders;
    tag* attach_objects;
    int orientation;
    custom_symbol_leader_segment* segments;
} custom_symbol_leader_data;

typedef struct KX_DRF_custom_symbol_data_s {
    tag* geometry;
    int num_geometry;
    custom_symbol_text_data* texts;
    int num_texts;
    int definition_value;
    int (*pairs)[2];
    int num_pairs;
    custom_symbol_leader_data* leaders;
    double angle;
    double scale;
    double origin[3];
} custom_symbol_data;

KXAPI int KX_DRF_initialize_custom_symbol_data(custom_symbol_data* data);
KXAPI int KX_DRF_initialize_custom_symbol_text_data(custom_symbol_text_data* data);
KXAPI int KX_DRF_initialize_leader_data(custom_symbol_leader_data* data);
KXAPI int KX_DRF_create_custom_symbol_instance(const custom_symbol_data* data, tag* symbol);

/* ---- Centerlines and offset center points ----
 *
 * A centerline marks the axis or centre of points and arcs picked in a
 * view: linear, circular or bolt circle (full or partial, about a centre
 * object or through three or more points), offset cylindrical, symmetrical,
 * and offset center points of an arc. Only each record's object and
 * object_view are used. */
typedef struct KX_DRF_centerline_info_s {
    int num_line_subentities;
    drf_line_subentity* line_subentities;
    int num_arcs;
    drf_arc_info* arcs;
    int num_assoc;
    drf_assoc_info* assoc_info;
} centerline_info;

KXAPI int KX_DRF_create_linear_cline(int num_objects, const annotation_assoc* objects, tag* centerline);
KXAPI int KX_DRF_create_cpt_cline_fcir(int num_objects, const annotation_assoc* objects,
                                       const annotation_assoc* center, tag* centerline);
KXAPI int KX_DRF_create_cpt_cline_pcir(int num_objects, const annotation_assoc* objects,
                                       const annotation_assoc* center, tag* centerline);
KXAPI int KX_DRF_create_cpt_cline_fbolt(int num_objects, const annotation_assoc* objects,
                                        const annotation_assoc* center, tag* centerline);
KXAPI int KX_DRF_create_cpt_cline_pbolt(int num_objects, const annotation_assoc* objects,
                                        const annotation_assoc* center, tag* centerline);
KXAPI int KX_DRF_create_3pt_cline_fcir(int num_objects, const annotation_assoc* objects, tag* centerline);
KXAPI int KX_DRF_create_3pt_cline_pcir(int num_objects, const annotation_assoc* objects, tag* centerline);
KXAPI int KX_DRF_create_3pt_cline_fbolt(int num_objects, const annotation_assoc* objects, tag* centerline);
KXAPI int KX_DRF_create_3pt_cline_pbolt(int num_objects, const annotation_assoc* objects, tag* centerline);
KXAPI int KX_DRF_create_offcyl_cline_off(const annotation_assoc* first, const annotation_assoc* second,
                                         double distance, tag* centerline);
KXAPI int KX_DRF_create_offcyl_cline_obj(const annotation_assoc* first, const annotation_assoc* second,
                                         const annotation_assoc* offset_object, tag* centerline);
KXAPI int KX_DRF_create_sym_cline(const annotation_assoc* first, const annotation_assoc* second,
                                  tag* centerline);
KXAPI int KX_DRF_create_offctrpt_nx(const annotation_assoc* arc, double distance, tag* centerline);
KXAPI int KX_DRF_create_offctrpt_cx(const annotation_assoc* arc, double distance, tag* centerline);
KXAPI int KX_DRF_create_offctrpt_fx(const annotation_assoc* arc, const annotation_assoc* point, tag* centerline);
KXAPI int KX_DRF_create_offctrpt_ny(const annotation_assoc* arc, double distance, tag* centerline);
KXAPI int KX_DRF_create_offctrpt_cy(const annotation_assoc* arc, double distance, tag* centerline);
KXAPI int KX_DRF_create_offctrpt_fy(const annotation_assoc* arc, const annotation_assoc* point, tag* centerline);
/* *info is allocated by the library: the caller frees (KX_free) each line
 * block's segments and points, each arc block's segments, the first arc
 * block's associations, the three arrays and the record. */
KXAPI int KX_DRF_ask_centerline_info(tag centerline, int* type, double origin[3], centerline_info** info);
/* The drafting point of a point or an arc (0: none). */
KXAPI void kx554a_(const tag* object, tag* point);
/* The position of a point or an arc's centre in the current mapping;
 * status 0, or 1 for another object. */
KXAPI void kx554b_(const tag* object, double position[3], int* status);

/* ---- Font tables, line fonts, margins and transfer to a drawing ---- */
#define KX_JQFONT_NAME_SIZE 31 /* a font name's characters and terminator */

/* A font's header as the host keeps it: number, kind (1 a text font, 2 a
 * symbol font), name, and for a symbol font its units word, stroke-word
 * count, reference length and font values. */
typedef struct KX_JQFONT_font_header_s {
    int number;
    int kind;
    char name[KX_JQFONT_NAME_SIZE];
    int units;
    int n_strokes;
    double d1;
    double values[5];
} font_header;

/* *name is allocated by the library (KX_free); NULL when none. Fonts are
 * numbered 1 to the number of fonts of the table. */
KXAPI int KX_JQFONT_ask_font_name(tag font_table, int font, char** name);
/* Adds a font of that name to the table (or finds it): *font its number. */
KXAPI int KX_JQFONT_add_font(tag font_table, int* font, const char* name);
KXAPI int KX_JQFONT_ask_number_of_fonts(tag font_table, int* number);
KXAPI int KX_JQFONT_ask_font_header(tag font_table, int font, font_header* header);

/* The six customer-default line fonts (1 to 6). */
#define KX_DRF_LINE_FONT_SEGMENTS_MAX 132
#define KX_DRF_LINE_FONT_NAME_SIZE    33  /* a font name's 32 characters and terminator */
#define KX_DRF_LINE_FONT_SYMBOL_CHARS 8   /* each segment's slot of segment_names */
/* segment_types, segment_lengths, segment_symbols: room for
 * KX_DRF_LINE_FONT_SEGMENTS_MAX; segment_names: 8 x that + 1 characters,
 * an 8-character slot per segment (a symbol segment's font name cut to 8
 * and padded with blanks, eight blanks for the others) and a terminator
 * after the last; font_name: KX_DRF_LINE_FONT_NAME_SIZE. Answers 1 for a
 * font outside 1 to 6 and 1175001 for a null output (nothing written),
 * else 0. */
KXAPI int KX_DRF_get_line_font_pattern(int font, int* num_segments, int* segment_types, double* segment_lengths,
                                       char* segment_names, int* segment_symbols, char* font_name,
                                       int* font_name_length);
/* Converts every margin of the part into an offset cylindrical centerline. */
KXAPI int KX_DRF_margin_to_cline(tag part);
/* Moves an annotation of a model view to a member view of a drawing;
 * mode: 0. */
KXAPI int KX_DRF_transfer_to_drawing(tag annotation, tag view, tag drawing, int mode);

/* ---- Reading annotations back ----
 *
 * The records below are allocated by the library and belong to the caller
 * until released by the function named with them. Every release function
 * accepts a null address or a null record and answers 0, and sets the
 * caller's pointer to NULL. */
#define KX_DRF_SHORT_TEXT_MAX  132 /* characters of a line's short text */
#define KX_DRF_SHORT_TEXT_SIZE 136 /* the short text's field: text, terminator, padding */

/* A line of a text block: the short text (at most KX_DRF_SHORT_TEXT_MAX
 * characters, cut by converting again with that limit when the line is
 * longer), the line's length as the host lays it out, and the whole line. */
typedef struct KX_DRF_text_line_info_s {
    int short_length;
    char short_text[KX_DRF_SHORT_TEXT_SIZE];
    double length;
    int full_length;
    char* full_text;
} drf_text_line_info;

/* A text block, in block order. text_type: 0 to 7 (host types 0 to 6 as
 * they are, 7 to 17 and 30 on give 6, 18 to 29 and 44 give 7; a 6 on a
 * drafting aid gives 1; appended text gives 6). table_data and table_more:
 * the block's row of the host's text table, first and second group. */
typedef struct KX_DRF_draft_aid_text_info_s {
    int text_type;
    int text_font;
    double table_data[4];
    int reserved[2]; /* 0 */
    double table_more[6];
    int num_lines;
    drf_text_line_info* lines;
} draft_aid_text_info;

/* A label's or a tolerance symbol's contents: its text blocks, the leader
 * count or flag KX_DRF__ask_leader_info answered with its record (NULL when
 * 0), and its arrows (the host numbers an object's arrows from 1) with
 * their records (0 and NULL: none). */
typedef struct KX_DRF_label_info_s {
    int num_text;
    draft_aid_text_info* text_info;
    int num_leaders;
    drf_leader_info* leader_info;
    int num_arrows;
    drf_arrow_info* arrow_info;
} label_info;
typedef label_info gdt_symbol_info;

/* An identification symbol's contents: its size and what a label holds. */
typedef struct KX_DRF_id_symbol_info_s {
    double size;
    int num_text;
    draft_aid_text_info* text_info;
    int num_leaders;
    drf_leader_info* leader_info;
    int num_arrows;
    drf_arrow_info* arrow_info;
} id_symbol_info;

/* A stroke of a user-defined symbol on its 128 x 128 grid. */
typedef struct KX_DRF_symbol_stroke_s {
    int pen; /* 1: drawn to this point, 0: moved to it */
    int x;   /* 0 to 127 */
    int y;   /* 0 to 127 */
} drf_symbol_stroke;

/* One symbol definition: its two values, its extent, its strokes. */
typedef struct KX_DRF_symbol_font_info_s {
    int values[2];
    double extent[3];
    int num_strokes;
    drf_symbol_stroke* strokes;
} symbol_font_info;

/* An identification symbol's outline: 6 doubles per line (two 3D points). */
typedef struct KX_DRF_id_symbol_arc_s {
    double reserved; /* 0 */
    double center[3];
    double radius;
    double start_angle;
    double end_angle; /* above start_angle */
    double unused[2]; /* 0 */
} drf_id_symbol_arc;

#define KX_DRF_UDS_NAME_SIZE 133 /* an embedded symbol's name: 132 characters and a terminator */

/* *count text blocks in *texts (KX_DRF_free_text). */
KXAPI int KX_DRF_ask_draft_aid_text_info(tag object, int* count, draft_aid_text_info** texts);
KXAPI int KX_DRF_ask_id_symbol_type(tag object, int* type);
KXAPI int KX_DRF_ask_label_info(tag label, double origin[3], label_info** info);
KXAPI int KX_DRF_ask_id_symbol_info(tag symbol, int* type, double origin[3], id_symbol_info** info);
KXAPI int KX_DRF_ask_gdt_symbol_info(tag symbol, double origin[3], gdt_symbol_info** info);
/* *lines: 6 doubles per line; *arcs; both released with KX_free. */
KXAPI int KX_DRF_ask_id_symbol_geometry(tag symbol, int* num_lines, double** lines, int* num_arcs,
                                        drf_id_symbol_arc** arcs);
/* *fonts: one record per definition (KX_DRF_free_font). */
KXAPI int KX_DRF_ask_ud_symbol_font_info(tag symbol, int* count, symbol_font_info** fonts);
/* name: room for KX_DRF_UDS_NAME_SIZE; *strokes released with KX_free. */
KXAPI int KX_DRF_ask_embedded_uds_font_info(tag symbol, char* name, int* count, drf_symbol_stroke** strokes);

KXAPI int KX_DRF_free_text(int count, draft_aid_text_info** texts);
KXAPI int KX_DRF_free_font(int count, symbol_font_info** fonts);
KXAPI int KX_DRF_free_label(label_info** info);
KXAPI int KX_DRF_free_gdtsymbol(gdt_symbol_info** info);
KXAPI int KX_DRF_free_idsymbol(id_symbol_info** info);
KXAPI int KX_DRF_free_centerline(centerline_info** info);

/* ---- Dimensions read back, appended text, re-association ---- */

/* A dimension's texts, lines, arcs (subtypes 6 to 12 and 16) and arrows
 * (KX_DRF_free_dimension). */
typedef struct KX_DRF_dimension_info_s {
    int num_text;
    draft_aid_text_info* text_info;
    int num_lines;
    drf_dim_line_info* dim_line_info;
    int num_arcs;
    drf_arc_info* arc_info;
    int num_arrows;
    drf_arrow_info* arrow_info;
} dimension_info;

typedef struct KX_DRF_folded_radius_info_s {
    double text_origin[3];
    double fold_angle;
    double fold_location[3];
} folded_radius_info;

typedef struct KX_DRF_ordorigin_info_s {
    int origin_kind;
    int display_kind;
    char origin_name[KX_DRF_LINE_SIZE];
    int values[2];
} ordorigin_info;

typedef struct KX_DRF_dogleg_info_s {
    int dogleg;
    double values[2];
} dogleg_info;

/* The lines at one place of a dimension's appended text: location 0 to 3. */
typedef struct KX_DRF_appended_text_s {
    int location;
    int num_lines;
    char** lines;
} appended_text;

/* The new object of one end of a dimension and the view it is drawn in. */
typedef struct KX_DRF_dim_assoc_s {
    tag object;
    tag object_view;
} drf_dim_assoc;

KXAPI int KX_DRF_ask_dim_info(tag dimension, int* subtype, double origin[3], dimension_info** info);
KXAPI int KX_DRF_ask_folded_radius_info(tag dimension, folded_radius_info* info);
/* *assoc_info released with KX_free. */
KXAPI int KX_DRF_ask_ordorigin_info(tag origin, ordorigin_info* info, int* num_assoc, drf_assoc_info** assoc_info);
KXAPI int KX_DRF_ask_dogleg_info(tag dimension, dogleg_info* info);
KXAPI int KX_DRF_set_cyl_dim(tag dimension, int double_flag, int* change_status);
/* *texts: released with KX_DRF_free_appended_text, then KX_free. */
KXAPI int KX_DRF_ask_appended_text(tag dimension, int* count, appended_text** texts);
KXAPI int KX_DRF_set_appended_text(tag dimension, int count, const appended_text* texts);
KXAPI int KX_DRF_free_appended_text(int count, appended_text* texts);
KXAPI int KX_DRF_free_dimension(dimension_info** info);
/* end: 1 the first association, 2 the second; assoc_type and
 * assoc_modifier as in annotation_assoc. */
KXAPI int KX_DRF_edit_dim_assoc(tag dimension, int end, int assoc_type, int assoc_modifier,
                                const drf_dim_assoc* assoc);
KXAPI int KX_DRF_get_bndry(tag hatch, int boundary, tag* boundary_tag, int* num_members);
KXAPI int KX_DRF_get_char_font(int font, char name[17]);


/* ---- Weld symbols and seams, controlling expressions, inherited feature
 * data, retained annotations and view update ---- */

#define KX_DRF_WELD_TEXTS 4
#define KX_DRF_WELD_LABEL_SIZE 32

/* One side of a weld: three codes, a kind counted from 0 and four texts of
 * at most 132 characters. */
typedef struct KX_DRF_weld_side_s {
    int codes[3];
    int kind;
    char texts[KX_DRF_WELD_TEXTS][KX_DRF_LINE_SIZE];
} weld_side_data;

/* A weld specification for the two sides of a joint. `reserved` is not
 * carried either way; `label_value` goes to the host on creation and edit
 * and reads back 0; `size` reads back as created. */
typedef struct KX_DRF_weld_symbol_data_s {
    weld_side_data sides[2];
    int values[2];
    int symbol_flag;
    int more_values[2];
    int reserved;
    int value;
    char label_text[KX_DRF_WELD_LABEL_SIZE];
    int label_value;
    double size;
} weld_symbol_data;

KXAPI int KX_DRF_create_weld_symbol(int reference, const double origin[3], const annotation_assoc* object,
                                    int attachment, const weld_symbol_data* data, tag* weld_symbol);
KXAPI int KX_DRF_edit_weld_symbol(tag weld_symbol, const weld_symbol_data* data);
/* *info released with KX_DRF_free_label. */
KXAPI int KX_DRF_ask_weld_symbol(tag weld_symbol, double origin[3], label_info** info, weld_symbol_data* data);
KXAPI int KX_DRF_create_top_seam(tag weld_symbol, tag seam, int count, const tag* objects, unsigned char top_flag,
                                 const weld_symbol_data* data);
KXAPI int KX_DRF_create_side_seam(tag weld_symbol, tag seam, tag curve, const double reference[3],
                                  const weld_symbol_data* data);
/* 0 with the number of crosshatch boundaries of an area fill or
 * crosshatch; 1 (count 0) for another object; 2 (count 0) for one without
 * associations. */
KXAPI int KX_DRF_cnt_bndry(tag annotation, int* count);

KXAPI int KX_DRF_ask_controlling_exp(tag annotation, tag* expression);
/* A null expression removes the link. */
KXAPI int KX_DRF_add_controlling_exp(tag annotation, tag expression);
KXAPI int KX_DRF_remove_controlling_exp(tag annotation);
/* *objects released with KX_free. */
KXAPI int KX_DRF_ask_objects_controlled_by_exp(tag expression, int* count, tag** objects);
KXAPI int KX_DRF_inherit_feature_data(int count, const tag* features, const int* values, int num_views,
                                      const tag* views);

/* Retained annotations: colour 0 or 1 to 216, font 0 or 1 to 7, width -1
 * to 2; state 1 keeps annotations whose geometry is gone, 0 deletes them. */
KXAPI int KX_DRF_ask_retain_color_font_width(int* color, int* font, int* width);
KXAPI int KX_DRF_set_retain_color_font_width(int color, int font, int width);
KXAPI int KX_DRF_ask_retained_state(int* state);
KXAPI int KX_DRF_set_retained_state(int state);
KXAPI int KX_DRF_is_annotation_retained(tag annotation, logical* retained);

/* drawing: NULL for the current drawing; with view_count above 0 the one
 * member view `view` of it is updated, else all its views. */
KXAPI int KX_DRF_update_views(const char* drawing, int view_count, const char* view);
KXAPI int KX_DRF_is_object_out_of_date(tag object, logical* out_of_date);
KXAPI int KX_DRF_ask_suppress_view_update(logical* flag);
KXAPI int KX_DRF_set_suppress_view_update(logical flag);
/* mode 0 a view, 2 a drawing; an empty name: the work view or the current
 * drawing. */
KXAPI int uc0640(const char* name, int mode, tag* object, int* sequence, int* work);
KXAPI int uc6494(const char* drawing);

/* ---- Text bars and symbol dividers ---- */

/* The most bars one text line of 132 characters can hold: a group's bar
 * takes four characters ("<Q!>"), an over- or underline left open to the
 * line's end three ("<B>"), and only one of each can be open there, so
 * 132 / 4 = 33. The bar arrays of KX_DRF_get_text_bars must have room for
 * this many; the query never writes more. */
#define KX_DRF_TEXT_BARS_MAX 33

/* The over- and underlines and the bars of structured groups on line *line
 * of the text (lines 0 and 1 the first line, 2 and above among all lines),
 * laid out as the drafting text processor draws it: types 1 underline, 2
 * overline, 3 a group's bar (one for each Q, R and V group, also inside a
 * T group; a T group has none of its own); per bar the first and last
 * character under it, counted from 0 at the start of the line (0, 0 for a
 * group's bar; an empty bar has first == last), and its ends (start x, y,
 * end x, y). An over- or underline runs from the pen where it was switched
 * on to the pen where it was switched off less one character spacing, 1.1
 * H over the line (an overline) or 0.1 H under it (an underline); one left
 * on ends at the line's last character.
 * Answers 0 (also for a line without bars: *num_bars 0), 2 for markup the
 * processor cannot read or a line with more than KX_DRF_TEXT_BARS_MAX bars
 * (the bars found before stay answered), -1 for a line that does not
 * exist, -2 for a text whose justification is none of 0 to 3 or a line the
 * processor fails to place, 1105000 without initialisation, 1105004 on for
 * a null argument by its position (nothing written), or the code of a
 * host error. */
KXAPI int KX_DRF_get_text_bars(const int* line, const KX_DRF_text_source_t* source, int* num_bars, int* bar_types,
                               int (*char_ranges)[2], double (*bar_ends)[4]);
/* The ends of divider *divider (from 1) of the line: the divider lines
 * ("<+>": the first of a divided run at the pen, every later one in the
 * middle of a gap one character wide, so that a framed text has one at
 * each compartment boundary), from G over the line's baseline to the top
 * of its text; a frame tag "<&90>" (or "<&Z>") counts two, the bottom and
 * the top line of the frame's box from its first divider, "<&80>" (or
 * "<&P>") one, the top line. A divider number below 1 answers 0 with the
 * points untouched. Answers 0, 2 when the line has no such divider or its
 * markup cannot be read, -1 and -2 as KX_DRF_get_text_bars, 1105000,
 * 1105004 on for a null argument, or the code of a host error. */
KXAPI int KX_DRF_get_symbol_divider(const int* line, const KX_DRF_text_source_t* source, const int* divider,
                                    double start[2], double end[2]);

/* ---- Annotation data, rendering through callbacks and callouts ---- */

/* The walk over an annotation's data: its lines (runs of line blocks of one
 * element identifier, a block per segment), then its arcs (runs of arc
 * blocks), then its arrows (no segments).
 *   annotation    in: the annotation (left as it is);
 *   search_mask   KX_DRF_ANN_SEARCH_MASK_SIZE words, not 0 to take lines,
 *                 arcs, arrows;
 *   cycle_flag    in: 0 starts the walk, else it goes on after the datum
 *                 in ann_data; out: 1 with a datum, 0 when none is left;
 *   ann_data      KX_DRF_ANN_DATA_SIZE words, the datum answered:
 *                   0  the annotation
 *                   1  the datum's type (0: none)
 *                   2  its element identifier (an arrow: its sequence)
 *                   3  a line: its first line block (from 1)
 *                   4  a line: its segment count; an arc: its first arc block
 *                   5  an arc: its segment count
 *                   6  an arrow: its number (from 1)
 *                   7  the datum's place in the walk (from 1)
 *                   8, 9  0
 *   data_type     KX_DRF_ANN_DATA_LINE, _ARC or _ARROW;
 *   data_form     a line: 1 its segments join end to end, 2 they lie apart;
 *                 an arc: 2 a whole turn, else 1; an arrow: its type;
 *   num_segments  the segment count (0 for an arrow);
 *   origin        a line's first end, an arc's centre, an arrow's origin;
 *   radius_angle  a line's direction (radians), an arc's radius, an
 *                 arrow's direction.
 * Answers 0 or the host's code. */
#define KX_DRF_ANN_DATA_SIZE        10
#define KX_DRF_ANN_SEARCH_MASK_SIZE 3
#define KX_DRF_ANN_DATA_LINE        1
#define KX_DRF_ANN_DATA_ARC         2
#define KX_DRF_ANN_DATA_ARROW       3

KXAPI int KX_DRF_ask_ann_data(tag* annotation, const int* search_mask, int* cycle_flag, int* ann_data,
                              int* data_type, int* data_form, int* num_segments, double origin[3],
                              double* radius_angle);
/* Segment *segment (from 1) of the line or arc that ann_data describes: a
 * line's ends (start x, y, end x, y), an arc's start and end angles
 * (radians). No error frame of their own: a host error goes to the
 * caller's. */
KXAPI int KX_DRF_ask_ann_line_seg_ends(const int* segment, const int* ann_data, double ends[4]);
KXAPI int KX_DRF_ask_ann_arc_seg_angles(const int* segment, const int* ann_data, double angles[2]);

/* The caller's drawing functions and one word of client data. The
 * rendering functions copy the record for the call and put their own client
 * data argument in the copy; each function gets that client data and may
 * be null (nothing is called then). Points are three doubles (x, y, z) on
 * the drawing, angles radians.
 *   begin            a drawing starts (first)
 *   end              it is done (last)
 *   attributes       the colour, font and width code drawn in
 *   polyline         count points; closed 1 for a closed contour; the
 *                    character (from 0) and the line (from 1) of the text
 *                    whose glyph outline the contour is
 *   arc              an arc about (cx, cy, cz) from start to end; the line
 *   filled_polygon   a filled polygon of count points (an arrowhead: the
 *                    tip, then the two corners of its base)
 *   text             a line as characters (UTF-8), the origin of its
 *                    baseline and the capital height (text drawn without
 *                    the outline fonts)
 *   move_to          the pen's start: a copy of the point of its own
 *   line_width       the pen's width, drawing units
 *   flush            a line of text is complete
 *   segment          a straight segment between two points
 * Text is drawn: begin, attributes, line_width, move_to, then for each line
 * its glyph contours as polylines and flush, then end. An arrowhead: begin,
 * attributes, one filled_polygon, end. */
typedef struct KX_DRF_render_callbacks_s {
    void (*begin)(void* client);
    void (*end)(void* client);
    void (*attributes)(int color, void* client, int font, int width);
    void (*polyline)(int count, const double* points, int closed, void* client, int character, int line);
    void (*arc)(double cx, double cy, double cz, double radius, double start, double end, int line, void* client);
    void (*filled_polygon)(int count, const double* points, void* client);
    void (*text)(const char* characters, const double* origin, double height, void* client);
    void (*move_to)(const double* point, void* client);
    void (*line_width)(double width, void* client);
    void (*flush)(void* client);
    void (*segment)(double x1, double y1, double z1, double x2, double y2, double z2, void* client);
    void* client_data;
} render_callbacks;

/* Read by text rendering: word 0 is not read. value: above 0, the colour
 * drawn in; floats[0]: above 0, the pen's width (else a tenth of the
 * character size); position: the lower left corner of the texts' box;
 * second: the pen's start handed to move_to. All must be finite. */
typedef struct KX_DRF_render_text_info_s {
    int reserved;
    int value;
    double floats[2];
    double position[3];
    double second[3];
    double third[3];
} render_text_info;

/* Text rendering draws num_strings (1 or more) strings as lines in the
 * annotation's lettering, arrowhead rendering one arrow as a filled
 * triangle: its tip at the origin, its base length back against the
 * direction and length x tan(included angle / 2) to either side. Null
 * records and strings, fewer than one string and values that are not
 * finite are refused with the code of their parameter, nothing drawn.
 * Codes otherwise are the host's. */

KXAPI int KX_DRF_render_text(tag part, tag annotation, int num_strings, const char* const* strings,
                             const render_text_info* info, const render_callbacks* callbacks, void* client_data);
KXAPI int KX_DRF_render_arrowhead(tag part, tag annotation, const drf_arrow_info* arrow, logical use_arrow_z,
                                  const render_callbacks* callbacks, void* client_data);

/* Callouts group annotations in rows (from 0) with a controlling member;
 * an annotation in none has the null tag as its callout. A row outside 0
 * to the row count - 1 gives 1175155. */
KXAPI int KX_DRF_ask_callout_of_annotation(tag annotation, tag* callout);
KXAPI int KX_DRF_ask_controlling_member_of_callout(tag callout, tag* member);
KXAPI int KX_DRF_ask_number_rows_in_callout(tag callout, int* rows);
/* *members released with KX_free. */
KXAPI int KX_DRF_ask_callout_row_members(tag callout, int row, int* count, tag** members);

/* ---- Dimension text addition and drafting common settings ---- */

/* Adds *num_lines (1 or more) text lines of KX_DRF_LINE_SIZE bytes to the
 * annotation, placed against the text that `source` names: location 1
 * above it, 2 after it, 3 below it, 4 before it; placement 1 to 3 along
 * that side; with *offset 1, lines above or below stand a further
 * C x (1 - A3 / 2) away (C x 1 when both the text type and the source's
 * kind are 29; C the character size, A3 the line pitch in sizes). On a
 * dimension the lines become appended text on that side, on another
 * annotation a text block. `unused` is not read. Answers 0, 2 (text type
 * not 18 to 29 or 44), 3 (location not 1 to 4), 5 (placement not 1 to 3),
 * 1105004 on for a null argument, a null annotation or no lines by its
 * position, the source's code for a text the annotation does not have,
 * the lines' code for more than 1204 bytes of converted text, or a host
 * code; on a failure the annotation is as it was. */
KXAPI int KX_DRF_add_to_dimension(const tag* annotation, const void* unused, const KX_DRF_text_source_t* source,
                                  const int* text_type, const int* location, const int* placement,
                                  const int* offset, const int* num_lines, const char* lines);
/* The expression that drives the dimension (for a dimension inherited from
 * a feature, the expression of the feature's size), else the null tag.
 * 1175005 for a null dimension, 1175008 for an object that is no
 * dimension. */
KXAPI int KX_DRF_ask_assoc_exp(tag dimension, tag* expression);
/* 0, or 1 for an object that is neither a drafting object nor a
 * dimension. */
KXAPI int KX_DRF_set_draft_common(const tag* annotation);

#ifdef __cplusplus
}
#endif

#endif
