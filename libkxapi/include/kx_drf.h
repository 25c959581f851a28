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

#ifdef __cplusplus
}
#endif

#endif
