/* Association positions and section views of drawings.
 *
 * A position (assoc_position_record) places a section line's segment or
 * rotation point: type 1 the end of an object (modifier 1 or 2), 2 the
 * centre of an arc, 4 the intersection of two objects, 5 a drawing
 * position, 10 a smart point. A hinge line is a line object (type 1), two
 * positions (2) or two drawing positions (3).
 *
 * Section views are made with their section line in a parent member view
 * of the current drawing: simple, stepped, revolved, half, unfolded, and
 * the pictorial section made from a member view. Segment kinds: 1 arrow,
 * 2 cut, 3 bend. Arrays answered are freed with KX_free. */
#ifndef KX_DRAW_SX_H
#define KX_DRAW_SX_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_DRF_END_POINT      1
#define KX_DRF_ARC_CENTER     2
#define KX_DRF_INTERSECTION   4
#define KX_DRF_DWG_POS        5
#define KX_DRF_SMART_POINT    10
#define KX_DRAW_SXSEG_ARROW   1
#define KX_DRAW_SXSEG_CUT     2
#define KX_DRAW_SXSEG_BEND    3

typedef struct KX_DRF_assoc_position_s {
    tag object;
    tag view; /* not read; cleared on output */
    int assoc_type;
    int assoc_modifier;
    tag object2;
    double dwg_pos[2];
} assoc_position_record;

typedef struct KX_DRF_hinge_line_s {
    int hinge_type; /* 1 line object, 2 two positions, 3 two drawing positions */
    union {
        tag line;
        struct {
            assoc_position_record first;
            assoc_position_record second;
        } positions;
    } u;
} hinge_line_record;

typedef struct KX_DRAW_sxseg_s {
    int kind;
    assoc_position_record* position;
    double angle; /* degrees; unfolded lines only */
} sxseg_record;

typedef struct KX_DRAW_sxview_display_s {
    int sheet_body;
    int display_0;
    int display_8;
    int clocking;
    double clocking_tolerance;
} sxview_display_record;

KXAPI logical KX_DRF__is_valid_arc(tag object, int entity_type);
KXAPI int KX_DRF__check_assoc_modifier(int which, int entity_type, int assoc_type, int modifier, int* modifier_out);
KXAPI int KX_DRF__create_drf_init(int entity_type, int form, double* matrix);

KXAPI int KX_DRAW_create_simple_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                       tag parent, const assoc_position_record* cut, const double ref[2],
                                       tag* view);
KXAPI int KX_DRAW_create_stepped_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                        tag parent, int n, const sxseg_record* segments, const double ref[2],
                                        tag* view);
KXAPI int KX_DRAW_create_revolved_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                         tag parent, const assoc_position_record* rotation, int n, int n_leg1,
                                         const sxseg_record* segments, const double ref[2], tag* view);
KXAPI int KX_DRAW_create_half_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                     tag parent, int n, assoc_position_record* const* positions,
                                     const double ref[2], tag* view);
KXAPI int KX_DRAW_create_unfolded_sxview(tag drawing, double scale, const double step[3], const double arrow[3],
                                         tag parent, int n, const sxseg_record* segments, const double ref[2],
                                         tag* view);
KXAPI int KX_DRAW_create_sxview_from_dmv(tag drawing, tag parent, int line_kind, double scale, const double cut[3],
                                         const double arrow[3], int n, const sxseg_record* segments,
                                         const double ref[2], int pictorial, tag* view);
KXAPI int KX_DRAW_ask_sxline_of_sxview(tag view, tag* line);
KXAPI int KX_DRAW_ask_sxsolids_of_sxview(tag view, int leg, int* count, tag** solids);
KXAPI int KX_DRAW_ask_sxedges_of_sxsolid(tag solid, int* count, tag** edges);
KXAPI int KX_DRAW_ask_curve_of_sxedge(tag edge, tag* curve);
KXAPI int KX_DRAW_ask_xhatch_of_sxsolid(tag solid, tag* xhatch);
KXAPI int KX_DRAW_is_sxview(tag view, logical* result);
KXAPI int KX_DRAW_ask_sxview_display(tag view, sxview_display_record* display);
KXAPI int KX_DRAW_set_sxview_display(tag view, const sxview_display_record* display);

/* ---- Section lines: editing, display and queries ----
 * Line kinds: 1 simple, 2 stepped, 3 revolved, 4 half, 5 unfolded (6 a
 * break-out line, KX_DRAW_ask_sxline_type only). The display value is 1
 * (no arrow heads) or 2. Head control: 1 to 3. */
typedef struct KX_DRAW_sxline_display_s {
    double arrow_size;
    double arrow_length;      /* total length */
    double arrow_angle;       /* included angle, degrees */
    double arrow_past_part;   /* distance past the part */
    double arrow_stub_length;
    int arrow_head_type;      /* 1 to 5 */
    int arrow_head_control;   /* 1 to 3 */
} sxline_display_record;

typedef struct KX_DRAW_sxseg_info_s {
    int kind;        /* segment kind */
    int number;      /* along the line, from 1 */
    int leg;         /* 1, or 2 on a revolved line's second leg */
    int line_kind;
    double cut_angle; /* degrees */
} sxseg_info_record;

KXAPI int KX_DRAW_add_sxline_sxseg(tag line, int kind, int leg, const assoc_position_record* position, tag* segment);
KXAPI int KX_DRAW_add_sxseg(tag line, const sxseg_record* segment, tag* new_segment);
KXAPI int KX_DRAW_delete_sxline_sxseg(tag segment);
KXAPI int KX_DRAW_move_sxline_sxseg(tag segment, const assoc_position_record* position);
KXAPI int KX_DRAW_move_sxseg(tag segment, const sxseg_record* record);
KXAPI int KX_DRAW_move_sxline_rotpt(tag line, const assoc_position_record* position);
KXAPI int KX_DRAW_redefine_sxline_hinge(tag line, const hinge_line_record* hinge, logical flip);
KXAPI int KX_DRAW_ask_sxline_default_prfs(sxline_display_record* display, int* value);
KXAPI int KX_DRAW_set_sxline_default_prfs(const sxline_display_record* display, int value);
KXAPI int KX_DRAW_ask_sxline_display(tag line, sxline_display_record* display, int* value);
KXAPI int KX_DRAW_edit_sxline_display(tag line, const sxline_display_record* display, int value);
KXAPI int KX_DRAW_ask_sxline_type(tag line, int* kind);
/* *position: a new record (KX_free) on success, null otherwise. */
KXAPI int KX_DRAW_ask_sxline_sxseg(tag segment, sxseg_info_record* info, tag* object,
                                   assoc_position_record** position);
/* Outputs: step and arrow directions, parent view, section view, segments
 * in leg 1, number of segments, segments and their kinds (KX_free). */
KXAPI int KX_DRAW_ask_simple_sxline(tag line, double step[3], double arrow[3], tag* parent, tag* view, int* n_leg1,
                                    int* count, tag** segments, int** kinds);
KXAPI int KX_DRAW_ask_stepped_sxline(tag line, double step[3], double arrow[3], tag* parent, tag* view, int* n_leg1,
                                     int* count, tag** segments, int** kinds);
KXAPI int KX_DRAW_ask_half_sxline(tag line, double step[3], double arrow[3], tag* parent, tag* view, int* n_leg1,
                                  int* count, tag** segments, int** kinds);
KXAPI int KX_DRAW_ask_unfolded_sxline(tag line, double step[3], double arrow[3], tag* parent, tag* view, int* n_leg1,
                                      int* count, tag** segments, int** kinds);
/* As above with the rotation point after the parent and the numbers of
 * segments in leg 1 and leg 2 after the count. */
KXAPI int KX_DRAW_ask_revolved_sxline(tag line, double step[3], double arrow[3], tag* parent,
                                      assoc_position_record* rotation, tag* view, int* n_leg1, int* count,
                                      int* leg1_count, int* leg2_count, tag** segments, int** kinds);
/* The line kind first, the pictorial cut and arrow vectors, and whether the
 * line's view is a pictorial section view. */
KXAPI int KX_DRAW_ask_pictorial_sxline(tag line, int* kind, double cut[3], double arrow[3], tag* parent, tag* view,
                                       int* n_leg1, int* count, tag** segments, logical* pictorial, int** kinds);

/* ---- Break-out sections ----
 * A break-out cuts a member view inside a loop of curves dependent on the
 * view down to the depth of a base point (a smart point). Its line is a
 * section line of subtype 6; replacing a break-out gives a new line (the
 * old one is deleted at the next update). The curves and construction
 * flags read back are freed with KX_free. */
typedef struct KX_DRAW_breakout_data_s {
    tag base_point;
    tag direction;      /* NULL_TAG: made from the view's direction */
    int num_curves;
    tag* curves;
    logical* construction; /* one per curve */
    logical through_model;
    logical hidden_hatching;
} breakout_data_record;

KXAPI int KX_DRAW_create_breakout(tag view, breakout_data_record* data, tag* line);
KXAPI int KX_DRAW_ask_breakout_data(tag line, tag* view, breakout_data_record* data);
KXAPI int KX_DRAW_set_breakout_data(tag line, breakout_data_record* data, tag* new_line);
KXAPI int KX_DRAW_remove_breakout(tag line, logical keep_curves);

#ifdef __cplusplus
}
#endif

#endif
