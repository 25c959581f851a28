/* Drawings and the lookup of views: creating, opening, deleting and
 * renaming drawings, their member views, sizes, scales, units, projection,
 * display state, member-view reference points, borders and status, plot
 * data; the precondition check of the view functions and the lookup of
 * views, layouts and drawings by name (also through the numbered
 * interface's counted names).
 *
 * Every function answers a status_code (0 success; 1105000 before
 * initialisation); the drawing codes are those of the 1405000 band, the
 * view codes those of the 1170000 band (kx_codes.h). The numbered view-name
 * functions (kx0640_, kx0641_, kx0642_) answer through their last argument.
 */
#ifndef KX_DRAW_H
#define KX_DRAW_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_DRAW_MAX_NAME 30

/* Size states of a drawing_info_record. */
#define KX_DRAW_METRIC_SIZE  0
#define KX_DRAW_ENGLISH_SIZE 1
#define KX_DRAW_CUSTOM_SIZE  2

/* Display states. */
#define KX_DRAW_MODELING_VIEW 1
#define KX_DRAW_DRAWING_VIEW  2

/* Member view status. */
#define KX_DRAW_ACTIVE_VIEW    1
#define KX_DRAW_REFERENCE_VIEW 2

typedef struct KX_DRAW_drawing_info_s {
    int size_state; /* KX_DRAW_METRIC_SIZE, KX_DRAW_ENGLISH_SIZE or KX_DRAW_CUSTOM_SIZE */
    union {
        int size_code; /* metric 1 to 5, English 1 to 8 */
        struct {
            double height;
            double width;
        } custom_size;
    } size;
    double drawing_scale; /* above 0 */
    int units;            /* KX_PART_METRIC 1, KX_PART_ENGLISH 2 */
    int projection_angle; /* 1 or 2 */
} drawing_info_record;

#define KX_DRAW_PLOT_NAME 16
typedef struct KX_DRAW_plot_data_s {
    char name[KX_DRAW_PLOT_NAME + 1];
    double plot_scale;
    double value1;
    int value2;
    int copies;
    char block1[16];
    char block2[16];
    int pen_option; /* 0 keep, 1 three pens, 2 fifteen pens */
    int pens[16];   /* 1 to 255 */
    int no_plot_data;
} plot_data_record;

/* The numbered interface's counted text: a count and the characters,
 * without terminator. */
#define KX_COUNTED_NAME_ROOM 132
typedef struct KX_counted_name_s {
    int count;
    char text[KX_COUNTED_NAME_ROOM];
} counted_name;

/* view_context: the kind in the low 8 bits (0 views, 1 layouts, 2
 * drawings) and the "@0" flag. */
typedef int view_context;
#define KX_VIEW_CONTEXT_VIEWS    0
#define KX_VIEW_CONTEXT_LAYOUTS  1
#define KX_VIEW_CONTEXT_DRAWINGS 2
#define KX_VIEW_CONTEXT_AT0      256

/* ---- Drawings ---- */
KXAPI int KX_DRAW_create_drawing(const char* name, const drawing_info_record* info, tag* drawing);
KXAPI int KX_DRAW_open_drawing(tag drawing);
KXAPI int KX_DRAW_delete_drawing(tag drawing);
KXAPI int KX_DRAW_rename_drawing(tag drawing, const char* new_name);
KXAPI int KX_DRAW_ask_drawings(int* count, tag** drawings);
KXAPI int KX_DRAW_ask_num_drawings(int* count);
KXAPI int KX_DRAW_ask_views(tag drawing, int* count, tag** views);
KXAPI int KX_DRAW_ask_num_views(tag drawing, int* count);
KXAPI int KX_DRAW_ask_drawing_of_view(tag view, tag* drawing);
KXAPI int KX_DRAW_set_display_state(int state);
KXAPI int KX_DRAW_ask_display_state(int* state);
KXAPI int KX_DRAW_ask_drawing_ref_pt(tag view, double point[2]);
KXAPI int KX_DRAW_set_drawing_ref_pt(tag drawing, tag view, const double point[2]);
KXAPI int KX_DRAW_ask_view_borders(tag view, double borders[4]);
KXAPI int KX_DRAW_ask_view_status(tag view, int* status);
KXAPI int KX_DRAW_set_view_status(tag view, int status);
KXAPI int KX_DRAW_ask_plotter_data(tag drawing, plot_data_record* data);
KXAPI int KX_DRAW_set_plotter_data(tag drawing, plot_data_record* data);

/* Component sectioning in a section view. */
#define KX_DRAW_NOT_SECTIONED      0
#define KX_DRAW_SECTIONED          1
#define KX_DRAW_NOT_VIEW_SPECIFIED 2
KXAPI int KX_DRAW_ask_comp_section_in_view(tag component, tag section_view, int* property);
KXAPI int KX_DRAW_set_comp_section_in_view(tag component, tag section_view, int property);

/* Thread display of a view. */
KXAPI int KX_DRAW_ask_view_thd_meth(tag view, int* method);
KXAPI int KX_DRAW_set_view_thd_meth(tag view, int method);
KXAPI int KX_DRAW_ask_view_thd_app_pitch(tag view, double* pitch);
KXAPI int KX_DRAW_set_view_thd_app_pitch(tag view, double pitch);

/* The curve group of a curve: NULL_TAG and type and subtype 0 when none. */
KXAPI int KX_DRAW_ask_group_of_curve(tag curve, tag* group, int* type, int* subtype);

/* ---- Drawing information ---- */
KXAPI int KX_DRAW_ask_drawing_info(tag drawing, drawing_info_record* info);
/* May answer the warning 1405900 after the change took effect. */
KXAPI int KX_DRAW_set_drawing_info(tag drawing, const drawing_info_record* info);
KXAPI int KX_DRAW_set_dwg_info_nocheck(tag drawing, const drawing_info_record* info);

/* ---- View lookup ---- */
KXAPI int KX_VIEW__verify(int level);
KXAPI int KX_VIEW_ask_tag_of_view_name(const char* name, tag* view);
KXAPI int KX_VIEW__find_view_seq(tag* view, int* sequence);
KXAPI int KX_VIEW_ask_work_view(tag* view);
KXAPI void kx0640_(const counted_name* name, const view_context* context, tag* object, int* sequence, int* current,
                   int* status);
KXAPI void kx0641_(const tag* view, const int* ignored, int* sequence, int* work);
KXAPI void kx0642_(const tag* object, counted_name* name);

/* ---- Member views: creation, placing, copies ---- */
/* The record of an imported view (KX_DRAW_initialize_view_info writes the
 * defaults: status 1, no anchor, scale 1, options 0, 0, 1). */
typedef struct KX_DRAW_view_info_s {
    int view_status;  /* KX_DRAW_ACTIVE_VIEW or KX_DRAW_REFERENCE_VIEW */
    tag anchor_point; /* a smart point visible in the view, or NULL_TAG */
    double view_scale; /* above 1e-10 */
    unsigned char use_lt_name;       /* the first option: the new view takes the model view's name */
    unsigned char other;             /* not read */
    unsigned char inherit_scale;     /* the second option: the scale follows the drawing */
    unsigned char compute_hidden;    /* the third option: hidden lines computed at once */
} view_import_record;
KXAPI int KX_DRAW_add_orthographic_view(tag drawing, tag parent, int option, const double ref[2], tag* view);
KXAPI int KX_DRAW_add_auxiliary_view(tag drawing, tag parent, tag hinge, const double ref[2], tag* view);
KXAPI int KX_DRAW_add_detail_view(tag drawing, tag parent, const double corner1[2], const double corner2[2],
                                  double scale, const double ref[2], tag* view);
KXAPI int KX_DRAW_add_circ_detail_view(tag drawing, tag parent, tag centre, tag on_circle, double scale,
                                       const double ref[2], tag* view);
KXAPI void KX_DRAW_initialize_view_info(view_import_record* info);
KXAPI int KX_DRAW_import_view(tag drawing, tag view, const double ref[2], const view_import_record* info,
                              tag* new_view);
KXAPI int KX_DRAW_import_view_nocheck(tag drawing, tag view, const double ref[2], const view_import_record* info,
                                      tag* new_view);
KXAPI int KX_DRAW_move_view_to_drawing(tag view, tag drawing);
KXAPI int KX_DRAW_move_view(tag view, const double ref[2]);
KXAPI int KX_DRAW_copy_view(tag view, tag* copy);
KXAPI int KX_DRAW_ask_view_of_drawing(tag drawing, tag* sheet_view);
KXAPI int KX_DRAW_ask_current_drawing(tag* drawing);

/* ---- Member views: display, scale, update ---- */
typedef struct KX_DRAW_view_display_s {
    int hidden_line;        /* 0, 1 */
    int hidden_line_color;  /* 0 to 15 */
    int hidden_line_font;   /* 0 to 7 */
    int hidden_line_width;  /* -1 to 2 */
    int smooth_edges;       /* the second switch: 0, 1 */
    int visible_lines;      /* the third switch: 0, 1 */
    double view_tolerance;  /* at least 0 */
    int silhouettes;        /* 0, 1 */
    int uv_hatching;        /* 0, 1 */
    int smooth_edge_color;  /* 0 to 15 */
    int smooth_edge_font;   /* 0 to 7 */
    int smooth_edge_width;  /* -1 to 2 */
    int smooth_edge_gaps;   /* 0, 1 */
    double smooth_edge_gap_size;
    int virtual_intersections;
    int virtual_isect_color;
    int virtual_isect_font;
    int virtual_isect_width;
    int isect_gaps;
    double isect_gap_size;
    int dropped_edge_view;
    int visible_color;
    int visible_font;
    int visible_width;
    unsigned char interfering_solids;
    unsigned char ref_hidden_lines_only;
    unsigned char edge_hidden_by_self;
} view_display_record;
KXAPI int KX_DRAW_update_one_view(tag drawing, tag view);
KXAPI int KX_DRAW_is_object_out_of_date(tag object, unsigned char* out_of_date);
KXAPI int KX_DRAW_ask_suppress_view_updat(unsigned char* flag);
KXAPI int KX_DRAW_set_suppress_view_updat(unsigned char flag);
KXAPI int KX_DRAW_upd_out_of_date_views(tag drawing);
KXAPI int KX_DRAW_ask_view_display(tag view, view_display_record* display);
KXAPI int KX_DRAW_set_view_display(tag view, const view_display_record* display);
KXAPI int KX_DRAW_ask_auto_update(tag view, unsigned char* flag);
KXAPI int KX_DRAW_set_auto_update(tag view, unsigned char flag);
KXAPI int KX_DRAW_set_view_parm_scale(tag view, tag expression);
KXAPI int KX_DRAW_ask_view_parm_scale(tag view, tag* expression, double* scale);
KXAPI int KX_DRAW_set_view_scale(tag view, double scale);
KXAPI int KX_DRAW_ask_view_scale(tag view, tag* expression, double* scale);
KXAPI int KX_DRAW_set_view_angle(tag view, double angle);
KXAPI int KX_DRAW_ask_view_angle(tag view, double* angle);
KXAPI int KX_DRAW_set_dmv_rotation_plane(tag view, tag plane, tag vector);
KXAPI int KX_DRAW_ask_dmv_rotation_plane(tag view, tag* plane);
KXAPI int KX_DRAW_remove_dmv_rotation_plane(tag view);
KXAPI int KX_DRAW_erase_sxview_objects(tag view, int count, const tag* objects);
KXAPI int KX_DRAW_ask_displayed_objects(tag view, int* count, tag** objects);
KXAPI int KX_DRAW_ask_face_of_sil(tag silhouette, tag* face);
KXAPI int KX_DRAW_ask_body_sils_in_view(tag body, tag view, int* count, tag** curves);
KXAPI int KX_DRAW_ask_face_sils_in_view(tag face, tag view, int* count, tag** curves);

#ifdef __cplusplus
}
#endif

#endif
