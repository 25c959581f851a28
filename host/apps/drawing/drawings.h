/* The drafting service: drawings of the work part, their sheet views and
 * member views, the display of drawings and of the modelling layout, and
 * the names of views, layouts and drawings.
 *
 * Drawings (entity type 62) keep a name (at most 30 characters), a size
 * {height, width}, a scale pair {numerator, denominator}, units (host
 * numbering: 1 English, 2 metric), a projection angle (host numbering 1 or
 * 2), a text (at most DWG_TEXT_MAX characters) and plot data. Each drawing
 * holds a sheet view (entity type 60, view type 10) named "<name>@0" and
 * member views, each with a state (0 active, 1 reference), a reference
 * point on the sheet, a clip rectangle in view coordinates (x min, x max,
 * y min, y max), a view scale and whether that scale follows the drawing.
 * Views are members of their drawing (host/store/entities/views.h): deleting
 * the drawing deletes them.
 *
 * Modelling views (view type 7) are made for a part the first time the
 * display or a name search needs them: TOP, FRONT, RIGHT, BACK, BOTTOM,
 * LEFT, TFR-ISO and TFR-TRI, oriented (host/apps/modeling/section/
 * hidden_lines.h), and the modelling layout L1 (entity type 61) that shows
 * TFR-ISO, TOP, FRONT and RIGHT with TFR-ISO as its work view. The layout
 * service (host/model/display/layout.h) answers the current layout (the
 * work part's while no drawing is current, else none) and the view types
 * (VIEW_ask_type); gt630_ and the work view's sequence (1) are the display
 * services' (host/model/display/settings.h, host/store/layers/layers.h).
 *
 * Display: the display state (1 modelling, 2 drawing), the current drawing
 * (dsp800_, host/store/entities/display.h: its tag, 0 when none) and the
 * drawing the layout last showed. While a drawing is current its sheet view
 * has display sequence 1 and its active member views 1 + their place in the
 * drawing's member list; otherwise the modelling layout's views have their
 * place in the layout (from 1). The work view is the sheet view while a
 * drawing is current, else the layout's work view. The display steps (gt*,
 * dsp694_, DSS_LYT_add_active_member_view, DSS_HILT_unhighlight_borders)
 * change display data only: the host has no graphics device; they are
 * journalled and counted.
 *
 * Names: uu332_ checks a name (option 0: 1 to 30 letters, digits, '_', '-'
 * and '.'; option 2: the same, with one "@" and digits at the end allowed)
 * and answers *ok 1 or 0; uu334_ answers the position of "@" (from 0) or
 * -1; xlsa_ classifies a name: 33 for the host's own names (a leading '$'),
 * else 0.
 *
 * Everything is saved with the part (section "DRAF") and rolled back by
 * undo. Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, an object
 * of the wrong kind HOST_ERR_WRONG_CLASS, a null pointer
 * HOST_ERR_NULL_ARGUMENT, a bad value HOST_ERR_BAD_ARGUMENT.
 */
#ifndef HOST_APPS_DRAWING_DRAWINGS_H
#define HOST_APPS_DRAWING_DRAWINGS_H

#define HOST_TYPE_LAYOUT         61
#define HOST_VIEW_TYPE_MODELLING 7
#define HOST_VIEW_TYPE_SHEET     10
#define DWG_TEXT_MAX             132
#define DWG_PLOT_NAME            16
#define HOST_NAME_CLASS_SYSTEM   33
#define DWG_NAME_ROOM            40

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct DWG_plot_data_s {
    char name[DWG_PLOT_NAME]; /* blank padded, not terminated */
    double scale;
    double value1;
    int value2;
    int copies;
    char block1[16];
    char block2[16];
    int pen_option;
    int pens[16];
    int no_data; /* 1 when the drawing has no plot data of its own */
} DWG_plot_data_t;

/* ---- Drawings ---- */
/* A new drawing of the work part with its sheet view; the name must be
 * free among the drawings and views of the part and pass uu332_ (0). */
unsigned int DWG_create_drawing(const char* name, int units, const double size[2], const double scale[2],
                                int projection);
/* Sets a drawing's parameters, or (drawing 0) the parameters that new
 * drawings of the session start from; count is the text's length. */
void DWG_set_parms(unsigned int drawing, const double size[2], const double scale[2], int units, int projection,
                   const char* text, int count);
/* text must hold DWG_TEXT_MAX characters (not terminated). */
void DWG_ask_parms(unsigned int drawing, double size[2], double scale[2], int* units, int* projection, char* text,
                   int* count);
void DWG_ask_size(unsigned int drawing, double size[2]);
void DWG_ask_scale(unsigned int drawing, double scale[2]);
/* 1 when the size and scale are finite and above 0 and every member view's
 * reference point stays on the sheet (in the given units); else 0. */
int DWG_check_modified_parms(unsigned int drawing, const double size[2], const double scale[2], int units);
/* 1 when the size and scale are finite and above 0; else 0. */
int DWG_check_new_parms(const double size[2], const double scale[2]);
unsigned int DWG_ask_drawing_by_name(const char* name); /* 0 when none */
/* Makes the drawing current and displays it (display state 2). */
void DWG_retrieve_drawing(unsigned int drawing);
unsigned int DWG_ask_drawing_view(unsigned int drawing);
unsigned int DWG_ask_drawing_of_view(unsigned int sheet_view);
/* Every view of the drawing, the sheet view first (*views from SM_alloc,
 * null when none). */
void DWG_ask_views_of_drawing(unsigned int drawing, int* count, unsigned int** views);
int DWG_is_point_on_dwg(unsigned int drawing, const double point[2]);
/* Whether the object lies on the drawing: an object drawn in views of its
 * own (view-dependent geometry, a note, an annotation) when one of them is a view
 * of the drawing (its sheet or a member view); model geometry when it is
 * in the drawing's part and the drawing has a member view to show it. A
 * null tag is on no drawing. */
int DWG_is_object_on_drawing(unsigned int drawing, unsigned int object);
/* Moves the annotations of the view by the offset. */
void DWG_move_annotation(unsigned int drawing, unsigned int view, const double offset[2]);
void DWG_ask_plot_data(unsigned int drawing, DWG_plot_data_t* data);
void DWG_set_plot_data(unsigned int drawing, const DWG_plot_data_t* data);
/* The count of the drawing's member views whose scale follows the drawing. */
int DWG_count_assoc_scale_views(unsigned int drawing);
/* Names the drawing's sheet view "<drawing name>@0". */
void DWG_rename_sheet_view(unsigned int drawing);
/* Every live object of the entity type in the part, in creation order
 * (*objects from SM_alloc, null when none). */
void RM_ask_all_entities_by_type(unsigned int part, int type, int* count, unsigned int** objects);
/* Standard sheet sizes: table 0 English (codes 0 to 7), 1 metric (0 to 4);
 * another table or code raises HOST_ERR_BAD_ARGUMENT. */
void DRAW_get_std_dims(int table, int code, double dims[2]);

/* ---- Display ---- */
int DWG_exists_in_layout(void); /* the layout's drawing is alive */
/* 1: leaves the drawing display; 2: shows the layout's drawing. */
void DWG_set_display(int state);
void DWG_set_display_state(int state);
int DWG_ask_display_state(void);
void DC_enter_draft_env(void);
void DC_exit_draft_env(void);
void gt673g_(const int* mode);
void gt684_(const unsigned int* view);
void gt694_(const unsigned int* view);
void gt692_(const unsigned int* view);
void dsp694_(const int* sequence);
void DSS_LYT_add_active_member_view(unsigned int view);
void DSS_HILT_unhighlight_borders(void);
unsigned int DSS_VIEW_ask_work_view(void);
int DSS_VIEW_ask_active_vseq_of_tag(unsigned int view); /* 0: not displayed */
void dsp594_(unsigned int* view);                       /* the work view */
void dsp593_(int* sequence);                            /* its sequence */
void dsp801_(int* sequence);                            /* the current drawing's sheet view's sequence */

/* ---- Views ---- */
int VIEW_is_drafting_member(unsigned int view);
void rm503_(const unsigned int* drawing, int* count);              /* member views */
unsigned int DWG_ask_member_view(unsigned int drawing, int index); /* index from 1 */
int VIEW_ask_member_view_state(unsigned int view);
void VIEW_set_member_view_state(unsigned int view, int state);
void DMV_ask_drawing_reference_pt(unsigned int view, double point[2]);
/* 1 when the view now lies with its reference point at the point. */
int DMV_relocate_view(unsigned int view, const double point[2]);
void VIEW_ask_xy_clip(unsigned int view, double clip[4]);
/* A point of view coordinates to drawing coordinates (z kept). */
void map52a_(const unsigned int* view, double point[3]);
unsigned int VIEW_ask_tag_of_view_name(unsigned int part, const char* name);
/* Thread display of a view: the method (0 to 2) and the smallest pitch
 * shown (finite, not below 0); other values raise HOST_ERR_BAD_ARGUMENT. */
int VIEW_ask_thread_method(unsigned int view);
void VIEW_set_thread_method(unsigned int view, int method);
double VIEW_ask_thread_min_pitch(unsigned int view);
void VIEW_set_thread_min_pitch(unsigned int view, double pitch);
/* Component sectioning of a view: its sectioned set (flag 1) and its
 * non-sectioned set (flag 0). */
int VIEW_sxcomp_found(unsigned int component, int flag, unsigned int view);
void VIEW_set_sxcomps(unsigned int view, int flag, int count, const unsigned int* components);
void VIEW_delete_sxcomp(unsigned int component, int flag, unsigned int view);

/* The curve group that holds the curve: *group 0 and type and subtype 0
 * when none. */
void CRVGRP_ask_group_of_curve(unsigned int curve, unsigned int* group, int* type, int* subtype);

/* ---- Names ---- */
void uu332_(const char* name, const int* length, const int* option, int* ok);
void uu334_(const char* name, const int* length, int* position);
void xlsa_(const char* name, const int* length, int* name_class);
/* Views of the root part by name: es6072_ every view, es6572_ the views
 * whose names carry "@". */
void es6072_(const char* name, const int* length, unsigned int* view);
void es6572_(const char* name, const int* length, unsigned int* view);
/* The name of an object: characters (not terminated; room for
 * DWG_NAME_ROOM: a name of 30 and its "@n" suffix), count, *named 1 when it
 * has one. */
void es0071_(const unsigned int* object, char* characters, int* count, int* named);
/* The object of the work part of that entity type and name (0: none). */
void es0072_dp_(const char* name, const int* length, const int* type, unsigned int* object);
/* The next object of the entity type in the root part after *object (0:
 * the first); 0 at the end. */
void es0064_root_part_(const int* type, unsigned int* object);

/* ---- View records for the view operations (host/apps/drawing/view_ops.h) ---- */
/* The view's type (VIEW_ask_type) and subtype (its object's). */
void VIEW_ask_type_and_subtype(unsigned int view, int* type, int* subtype);
/* Sets the clip rectangle; a maximum below its minimum or a value that is
 * not finite raises HOST_ERR_BAD_ARGUMENT. */
void VIEW_set_xy_clip(unsigned int view, const double clip[4]);
/* 1 for a modelling view made with the part (TOP, FRONT ... TFR-TRI). */
int VIEW_is_canned(unsigned int view);
/* A new view of the view's part, a copy of its drafting record and
 * orientation, named as given (not displayed). */
unsigned int VIEW_copy_view_with_name(unsigned int view, const char* name);
/* The member view's scale (1 for other views). */
double DMV_ask_view_scale(unsigned int view);
/* Makes the view the work view of the modelling layout (it joins the
 * layout when not in it); refused (HOST_ERR_BAD_ARGUMENT) while a drawing
 * is current. */
void DSS_VIEW_change_work_view(unsigned int view);
/* 1 when the view is in the modelling layout of the work part. */
int DSS_VIEW_in_layout(unsigned int view);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host::drawing {
using tag_t = unsigned int;
// Fixture builders (no host call journalled).
// A member view of the drawing named as given, of the view type, with its
// reference point, clip rectangle and view scale.
tag_t make_member_view(tag_t drawing, const std::string& name, int type, const double ref[2], const double clip[4],
                       double scale = 1.0, bool assoc_scale = false);
// An annotation of the view at a drawing position.
tag_t make_annotation(tag_t view, double x, double y);
void annotation_position(tag_t annotation, double out[2]);
// The modelling views and layout of the part (made when missing).
tag_t modelling_layout(tag_t part);
// A curve group of the part holding the curves, of a type and subtype.
tag_t make_curve_group(tag_t part, const std::vector<tag_t>& curves, int type, int subtype);
// What the display steps recorded.
struct DisplayLog {
    int closes = 0;                   // gt673g_
    std::vector<tag_t> regenerated;   // gt684_, gt692_, gt694_
    std::vector<int> removed_seqs;    // dsp694_
    std::vector<tag_t> added_active;  // DSS_LYT_add_active_member_view
    int border_unhighlights = 0;
    int draft_entries = 0, draft_exits = 0;
};
const DisplayLog& display_log();
// Services with annotations of their own (notes of views) move them when
// DWG_move_annotation moves the annotations of a view (registered from a
// static initialiser).
using AnnotationMover = void (*)(tag_t view, const double offset[2]);
void add_annotation_mover(AnnotationMover mover);
// The frame of a member view for the member-view service
// (member_views.h): any of the reference point, clip and view scale given
// (null: kept).
void set_view_frame(tag_t view, const double* ref, const double* clip, const double* scale);
double view_scale_of(tag_t view);  // 1 for a view of no drafting data
bool has_view_frame(tag_t view);   // a drawing's view (not a modelling view)
}  // namespace host::drawing
#endif

#endif
