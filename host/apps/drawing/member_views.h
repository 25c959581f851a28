/* Member views with real hidden lines: orthographic views projected from a
 * parent, auxiliary views hinged on a smart vector, rectangular and circular
 * detail views, and model views imported onto a drawing; their scale (a
 * number, or a link to an expression), angle, rotation plane, display
 * settings, out-of-date state and update.
 *
 * Orientation: a view keeps its axes (rows X, Y, Z in model space; Z points
 * towards the viewer). An imported view takes the model view's axes. An
 * orthographic view is the parent turned a quarter about the parent's X or
 * Y axis, towards the side of the parent on which its reference point lies
 * (the larger of the two offsets on the sheet, after undoing the parent's
 * angle decides): with the drawing's projection 2 (third angle) the new view
 * shows the side of the model facing that way (a view below TOP is FRONT),
 * with projection 1 (first angle) the opposite side. An auxiliary view turns
 * the parent a quarter about the hinge direction (projected into the
 * parent's plane): its Z is perpendicular to the hinge, towards the
 * reference point's side (third angle) or away from it (first angle); its X
 * runs along the hinge. Detail views keep their parent's axes and clip the
 * parent's geometry to a rectangle or a circle of the parent's view space.
 *
 * Placing: a view's point `centre` (view coordinates: x, y along the view's
 * X and Y axes, from the model origin) lies at its reference point on the
 * sheet; a sheet point is reference + scale * turn(angle) * (view point -
 * centre). The centre is the middle of the view's geometry (of the clip
 * boundary for a detail view). An orthographic view with option 0 lines up
 * with its parent (the reference point is moved along the parent's axis so
 * that the common coordinate matches); option 1 leaves it where given.
 * Angles are degrees, counter-clockwise on the sheet.
 *
 * Geometry: the solid bodies of the drawing's part (objects of entity type
 * 70, subtype 0, with a kernel body) and the occurrence bodies of its
 * components at their places, through host::kernel::view_lines. The result
 * is kept with the view and saved with the part; view_curves.h reads it.
 * Silhouette curves are objects of their own (class DRAFT_SILHOUETTE, in the
 * drawing's part) that know their view and face: SL_*.
 *
 * Out of date: a view keeps a fingerprint of what it was computed from (each
 * body's object, volume, area, centroid and placement). It is out of date
 * when the model now gives another fingerprint (an edit, an undo of an edit)
 * or when it was marked so. DMV_update_views computes the views again (not
 * while updates are suppressed: DMV_set_suppress_view_update, a session
 * setting). A drawing is out of date when one of its member views is.
 *
 * Display: keys 0 to 7 of VWDISP_read / VWDISP_write: 0 the view takes the
 * dropped edges of a section line through several views (0, 1; default 0),
 * 1 hidden lines drawn in the hidden-line style (1) or removed (0; default
 * 1), 2 visible lines drawn (default 1), 3 automatic update (default 0), 4
 * the hidden-line colour (0 to 15, default 2), 5 font (0 to 7, default 2), 6
 * width (-1 to 2, default 0), 7 smooth edges drawn (default 1). The other
 * settings have VIEW_set_* / VIEW_ask_* routines (the ranges of
 * kx_draw.h's display record; smooth-edge and virtual-intersection widths in
 * host numbering 0 to 3). A smooth edge with gaps on is drawn shortened at
 * each end by the gap size. The view tolerance (0: 1e-6) is the hidden-line
 * removal's tolerance: changing it needs an update (DMV_ask_prefs_action
 * answers 4); other changes take effect at once (action 0).
 *
 * What the hidden-line run draws: UV hatching on draws 3 lines of constant
 * u and 3 of constant v across every face (kind hatching of view_curves);
 * interfering solids on (any non-zero byte) sees bodies whose boxes meet as
 * one solid: the curves where they meet are drawn and the parts of their
 * edges inside another body are not. For each body, the first render set
 * of the view holding it (render_sets.h) decides, else the view: edges hide
 * edges (a hidden piece under a visible line is dropped; the view: always),
 * edges hidden by own body (non-zero: only the hidden pieces that the body
 * itself hides are kept, those hidden by another body are dropped) and
 * referenced edges only (non-zero: hidden pieces are kept only for model
 * objects that a smart object is made from, SO_ask_children). A view whose
 * options now differ from those its result was made with is out of date;
 * DMV_change_cfw_hidden_ln computes it again at once (out of date while
 * updates are suppressed). Virtual intersections (VIEW_set_virtual_intersections
 * at 1) draw, for each blend between two faces, the curve where those faces
 * would meet, in their own colour, font and width; with intersection gaps
 * (VIEW_set_isect_gaps at 1) they stop the gap size short of their ends.
 *
 * Automatic update (key 3 at 1): the model's update computes the view again
 * when it is out of date (not while updates are suppressed); a failure
 * there fails the update, with the model as before it.
 *
 * Associative scale: DMV_create_parm_scale links the view's scale to the
 * expression of the name in the part (the name "<part prefix>::<var>" of an
 * expression of another part, EXP_generate_foreign_name): the scale takes
 * the expression's value at once and on each update of the view.
 *
 * Codes: member-view functions answer 0 or a code of their own where told;
 * DMV_import_view_with_anchor answers 731009 for a reference point off the
 * drawing (with the check on) and 731007 for an anchor point whose parents
 * are boundary curves (a point on a curve of a section view's boundary).
 * Bad input raises HOST_ERR_BAD_ARGUMENT (non-finite numbers, scales at or
 * below 0, option values not described), HOST_ERR_DEAD_TAG,
 * HOST_ERR_WRONG_CLASS. Everything is saved with the part (section "DMVW")
 * and rolled back by undo. */
#ifndef HOST_APPS_DRAWING_MEMBER_VIEWS_H
#define HOST_APPS_DRAWING_MEMBER_VIEWS_H

#define DMV_PROJECTION_FIRST_ANGLE 1
#define DMV_PROJECTION_THIRD_ANGLE 2
#define DMV_IMPORT_OFF_DRAWING     731009
#define DMV_IMPORT_ANCHOR_BOUNDARY 731007
#define DMV_PREFS_UPDATE_NOW       4
#define HOST_VIEW_TYPE_DETAIL      6

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Creation (on the current drawing; the parent a member view of it) ----
 * The reserved arguments must be 0. Each answers the new view. */
unsigned int DMV_create_ortho_view(int r1, int r2, int r3, unsigned int parent, int option, const double ref[2], int r4,
                                   int r5, int r6, int r7, int r8);
unsigned int DMV_create_auxiliary_view(unsigned int parent, unsigned int hinge, int r1, int r2, int r3,
                                       const double ref[2], int r4, int r5, int r6, int r7, int r8);
unsigned int DMV_create_detail_view(unsigned int parent, const double corner1[2], const double corner2[2], double scale,
                                    const double ref[2], int r1, int r2, int r3, int r4);
unsigned int DMV_create_circular_detail_view(unsigned int parent, unsigned int centre, unsigned int on_circle,
                                             double scale, const double ref[2], int r1, int r2, int r3, int r4);
/* Imports the model view onto the drawing: options are bytes 0 or 1: the
 * first keeps the model view's name for the new view ("<name>@<n>" always),
 * the second makes the view's scale follow the drawing, the third computes
 * its hidden lines at once (0 leaves it out of date). Answers 0 (with
 * *new_view; 0 when nothing was made), 731009, 731007. */
int DMV_import_view_with_anchor(unsigned int model_view, unsigned int drawing, const double ref[2], double scale,
                                int option1, int option2, int option3, unsigned int anchor, int reference, int check,
                                int r1, int r2, unsigned int* new_view);
void DMV_move_views_to_drawing(const unsigned int* views, int count, unsigned int drawing);
/* Moves every view by the offset. */
void DMV_move_views(int count, const unsigned int* views, const double offset[2]);
/* Copies of the views on their drawing, placed `place` (1: beside the
 * original, offset by the original's width; 0: on it); *copies from SM_alloc. */
void DMV_copy_views(const unsigned int* views, int count, int place, int reserved, unsigned int** copies);

/* ---- Update ---- */
/* reason 5 (display) or 6 (model), mode 1; drawing 0 or the views' drawing.
 * Reason 4: every member view of the drawing (not 0), with count 0 (views
 * named with it are refused). */
void DMV_update_views(unsigned int drawing, int count, const unsigned int* views, int reason, int mode);
int DMV_is_view_out_of_date(unsigned int view);
int DWG_is_drawing_out_of_date(unsigned int drawing);
int DMV_ask_suppress_view_update(void);
void DMV_set_suppress_view_update(int flag);

/* ---- Display ---- */
void VWDISP_read(unsigned int view, int key, int* value);
void VWDISP_write(unsigned int view, int key, int value);
double VIEW_ask_member_view_tolerance(unsigned int view);
void VIEW_set_member_view_tolerance(unsigned int view, double tolerance);
int VIEW_ask_member_view_sils(unsigned int view);
void VIEW_set_member_view_sils(unsigned int view, int value);
int VIEW_ask_uv_hatching(unsigned int view);
void VIEW_set_uv_hatching(unsigned int view, int value);
int VIEW_ask_smooth_edge_color(unsigned int view);
void VIEW_set_smooth_edge_color(unsigned int view, int value);
int VIEW_ask_smooth_edge_font(unsigned int view);
void VIEW_set_smooth_edge_font(unsigned int view, int value);
int VIEW_ask_smooth_edge_width(unsigned int view);
void VIEW_set_smooth_edge_width(unsigned int view, int value);
int VIEW_ask_smooth_edge_gaps(unsigned int view);
void VIEW_set_smooth_edge_gaps(unsigned int view, int value);
double VIEW_ask_smooth_edge_gap_size(unsigned int view);
void VIEW_set_smooth_edge_gap_size(unsigned int view, double value);
int VIEW_ask_virtual_intersections(unsigned int view);
void VIEW_set_virtual_intersections(unsigned int view, int value);
int VIEW_ask_virtual_isect_color(unsigned int view);
void VIEW_set_virtual_isect_color(unsigned int view, int value);
int VIEW_ask_virtual_isect_font(unsigned int view);
void VIEW_set_virtual_isect_font(unsigned int view, int value);
int VIEW_ask_virtual_isect_width(unsigned int view);
void VIEW_set_virtual_isect_width(unsigned int view, int value);
int VIEW_ask_isect_gaps(unsigned int view);
void VIEW_set_isect_gaps(unsigned int view, int value);
double VIEW_ask_isect_gap_size(unsigned int view);
void VIEW_set_isect_gap_size(unsigned int view, double value);
int VIEW_ask_dropped_edge_view(unsigned int view);
void VIEW_set_dropped_edge_view(unsigned int view, int value);
int VIEW_ask_visible_color(unsigned int view);
void VIEW_set_visible_color(unsigned int view, int value);
int VIEW_ask_visible_font(unsigned int view);
void VIEW_set_visible_font(unsigned int view, int value);
int VIEW_ask_visible_width(unsigned int view);
void VIEW_set_visible_width(unsigned int view, int value);
unsigned char VIEW_ask_interfering_solids(unsigned int view);
void VIEW_set_interfering_solids(unsigned int view, unsigned char value);
unsigned char VIEW_ask_ref_hidden_lines_only(unsigned int view);
void VIEW_set_ref_hidden_lines_only(unsigned int view, unsigned char value);
unsigned char VIEW_ask_edge_hidden_by_self(unsigned int view);
void VIEW_set_edge_hidden_by_self(unsigned int view, unsigned char value);
/* The preference record of a display change: the eight keys, then the
 * tolerance. */
typedef struct DMV_prefs_s {
    int keys[8];
    double tolerance;
} DMV_prefs_t;
/* 4 when the change needs the view computed again (another tolerance),
 * else 0. */
int DMV_ask_prefs_action(const DMV_prefs_t* prefs, unsigned int view, int reserved);
/* Applies a change that needs no update: the view is redrawn. */
void DMV_change_cfw_hidden_ln(unsigned int view, const DMV_prefs_t* prefs, int action);

/* ---- Scale and orientation ---- */
double VIEW_ask_drawing_scale(unsigned int view);
void VIEW_set_drawing_scale(unsigned int view, double scale);
/* Links the view's scale to the expression `name` of the part; answers the
 * link's tag (the view), 0 when the name names no expression of the part
 * or its value is not a scale above 1e-10. */
unsigned int DMV_create_parm_scale(const char* name, unsigned int part, unsigned int view);
unsigned int DMV_ask_parm_scale_exp(unsigned int view); /* 0 when none */
void DMV_delete_parm_scale(unsigned int view);
/* Changes what the flags say: the scale (the view stays at its reference
 * point), the angle (degrees), the rotation plane (remove, or set from a
 * plane and / or a vector: the view is turned about its reference point so
 * that the plane's normal, or the vector, points towards the viewer). */
void DMV_modify_scale_and_orientation(unsigned int view, double old_scale, int change_scale, double scale,
                                      int change_angle, double angle, int remove_plane, unsigned int plane,
                                      unsigned int vector);
double VIEW_ask_projection_angle(unsigned int view); /* the view angle, degrees */
unsigned int VIEW_ask_defined_plane(unsigned int view);
int DMV_can_view_be_rotated(unsigned int view); /* 0 yes; 1 a detail view (it follows its parent) */
int VIEW_is_perspective(unsigned int view);
void VIEW_ask_orientation(unsigned int view, double rows[9]);

/* ---- Section views (section_views.h makes them) ---- */
int SX_is_sxview(unsigned int view);
void SX_ask_sxlines_on_view(unsigned int view, int* count, unsigned int** lines);
int SX__has_multi_view_line(unsigned int view);
void VIEW_set_selected_objects(unsigned int view, int count, const unsigned int* objects);
void VIEW_ask_selected_objects(unsigned int view, int* count, unsigned int** objects);
void VDE_erase_all_but_selected(unsigned int view);

/* ---- Silhouettes ---- */
int SL_is_curve_a_sil(unsigned int curve);
unsigned int SL_ask_face(unsigned int sil);
void SL_ask_sil_crvs_of_body_in_view(unsigned int view, unsigned int body, int* count, unsigned int** curves);
void SL_ask_curves_of_face_in_view(unsigned int face, unsigned int view, int* count, unsigned int** curves);

/* ---- Expressions named across parts ---- */
/* The expression's variable name, the part's expression prefix (its leaf
 * name without extension) and "<prefix>::<name>" (SM_alloc strings). */
char* EXP_ask_var_name_of_exp_tag(unsigned int exp);
char* EXP_ask_name_of_part(unsigned int part);
char* EXP_generate_foreign_name(const char* prefix, const char* name);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <vector>

#include "host/kernel/curves/view_hidden_lines.h"

namespace host::drawing {
// ---- for the services whose objects follow a view's geometry ----
// Called with the view each time a member view has been computed (its
// creation, DMV_update_views, the automatic update); registered from a
// static initialiser of a service above this one.
using ViewComputedHook = void (*)(unsigned int view);
void add_view_computed_hook(ViewComputedHook hook);
// ---- for the section-view service (section_views.h) ----
// Computes a view's lines in place of the hidden lines of all bodies:
// true when it did (a section view), false to leave the view as usual.
using SectionLinesHook = bool (*)(unsigned int view, const std::vector<host::kernel::PlacedBody>& bodies,
                                  const std::array<double, 9>& rows, double tolerance,
                                  std::vector<host::kernel::ViewLine>& lines);
void set_section_lines_hook(SectionLinesHook hook);
// A member view of view type 0 with the axes given, its geometry computed.
unsigned int make_section_member_view(unsigned int drawing, unsigned int parent, const double ref[2], double scale,
                                      const std::array<double, 9>& rows);
// Sheet point of a view point, and back (the view's reference point,
// scale and angle).
std::array<double, 2> view_point_to_sheet(unsigned int view, std::array<double, 2> p);
std::array<double, 2> sheet_point_to_view(unsigned int view, std::array<double, 2> p);
// ---- for the view boundaries (boundaries.h) ----
// The polygon (view coordinates, closed, at least three corners) that a
// view's own boundary clips its result to: true with *polygon filled, false
// to keep the view's usual frame.
using BoundaryPolygonHook = bool (*)(unsigned int view, std::vector<std::array<double, 2>>& polygon);
void set_boundary_polygon_hook(BoundaryPolygonHook hook);
// Computes the member view again at once (its boundary changed).
void recompute_member_view(unsigned int view);
// A copy of the member view on its drawing at its place, of the view type
// given, named "<stem>@<n>", its geometry computed (0 for a view of no
// member-view geometry).
unsigned int copy_member_view_as(unsigned int view, int type, const char* stem);
// ---- for the break-out sections (breakouts.h) ----
// Computes a member view's lines in place of the hidden lines of all
// bodies (the view has break-outs): true when it did, false to leave the
// view as usual. Section views are left to their own hook.
void set_breakout_lines_hook(SectionLinesHook hook);
}  // namespace host::drawing
#endif

#endif
