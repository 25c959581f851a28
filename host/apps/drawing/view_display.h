/* The display-side parameters of views: centre, scale, orientation, front
 * and back clipping planes, perspective, the layer mask, the drawing
 * reference point and drawing scale; fitting a view to the bodies it
 * shows; saving a view under a new name; and the display steps that follow
 * a change (journalled: the host has no graphics device).
 *
 * One set of parameters per view. The display (DSS_VIEW_*, gt083_,
 * gt084_) and the stored view (VIEW_*, es6041_) read and write the same
 * values: a displayed view shows its stored parameters, so the two sides
 * never disagree. The orientation, centre, scale and perspective are those
 * of host/apps/modeling/section/hidden_lines.h (VIEW_ask_matrix,
 * VIEW_ask_origin, VIEW_ask_scale, VIEW_ask_perspective_vector), which
 * this service keeps up to date.
 *
 * Centre and translation: the view's centre c is a model point (its
 * origin); the display's translation is t = -M c (M the orientation, rows
 * X, Y, Z), as gt083_ answers it and DSS_VIEW_set_translation takes it.
 *
 * Window: a view shows a window of DSS_VIEW_WINDOW_WIDTH by
 * DSS_VIEW_WINDOW_HEIGHT screen units about its centre; at scale s one
 * model unit is s screen units.
 *
 * Fit (DSS_FIT_update_view_params (sequence, factor)): the box, in view
 * axes, of the corners of the kernel's box of each solid body of the
 * view's part that shows in the view (ES_VDG_is_visible_in_view). The
 * centre moves to the model point of the box's centre, and the scale
 * becomes factor * min(W / width, H / height) (W, H the window; a flat
 * box side is left out; a box flat both ways keeps the scale). No body
 * shown: nothing changes.
 *
 * Clip depths (DSS_CLIP_calculate_z_clip_depths): the same box; front is
 * its top along the view's Z axis and back its bottom, both measured from
 * the view's centre (Z . (p - c)). No body shown: both 0.
 *
 * Clipping planes: each plane has a status (0 off, 1 on) and a distance
 * along the view's Z axis from the centre (front towards the viewer).
 *
 * Perspective: the perspective vector p (zero: parallel projection) points
 * from the centre towards the eye with length 1 / (eye distance).
 * DSS_PER_set_distance (view, d) puts the eye on the view's Z axis at
 * distance d (answers 1 for a distance that is not finite or not above
 * 0, changing nothing; else 0); DSS_PER_set_eye_point puts it at the model
 * point (an eye at the centre or not finite raises HOST_ERR_BAD_ARGUMENT).
 * The stored vector (VIEW_ask_perspective_vector) is p times the view's
 * scale, so that scale / |stored| and 1 / |p| are both the eye distance.
 * Turning the view (DSS_VIEW_apply_matrix) turns p with it.
 *
 * Parametric views (VIEW_is_parametric): every view but a drawing's sheet
 * view. Old view types (VIEW_map_back_v12_type): the modelling view type
 * 7 maps to 1 (a model view); drafting types have none (0).
 *
 * Layer mask: LAYER_MASK_WORDS words (host/store/layers/layers.h). A view
 * with no mask of its own (status 0) shows the global visible mask;
 * VIEW_set_layer_mask and DSS_VIEW_set_layer_mask give it its own
 * (status 1); base_Layer_SetVisibleToGlobal returns it to the global one.
 *
 * Reference point (three doubles, 0 at first) and drawing scale (1 at
 * first; finite and above 0, else HOST_ERR_BAD_ARGUMENT).
 *
 * Saving under a new name (DSS_VIEW_save_as): a copy of the view
 * (VIEW_copy_view_with_name) with all these parameters; answers the copy.
 *
 * Steps journalled in the display log, with the view or sequence they
 * touch: gt091_ (work view opened for change), gt092_ (change closed),
 * gt596_ (orientation redrawn), gt631_ (repaint with a display flag),
 * dsp408_ (display scale), dsp473_ (stored scale), mb529_ (drawing scale),
 * dsp661_ (member view redisplayed), DSS_VIEW_update_vdc_gsc_mappings,
 * DSS_LYT_recalc_all_amvs, DSS_LAYER_update_local_mask,
 * SOLVIEW_log_solviews_of_view, DWG_update_status_display,
 * ANN_adjust_to_view_scale, ANN_adjust_to_dmv_scale_angle and
 * SX_move_parent_view. Member views are computed again by DMV_update_views
 * (member_views.h) unless their update is suppressed there.
 *
 * The parameters are saved with the part (section "VDSP") and rolled back
 * by undo. Checks: a tag of no live object raises HOST_ERR_DEAD_TAG, an
 * object that is not a view HOST_ERR_WRONG_CLASS, a null pointer
 * HOST_ERR_NULL_ARGUMENT, a value that is not finite, a scale not above 0
 * or a matrix that is not a rotation HOST_ERR_BAD_ARGUMENT.
 */
#ifndef HOST_APPS_DRAWING_VIEW_DISPLAY_H
#define HOST_APPS_DRAWING_VIEW_DISPLAY_H

#define DSS_VIEW_WINDOW_WIDTH  200.0
#define DSS_VIEW_WINDOW_HEIGHT 150.0

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

extern int mvcom_[8];

/* ---- Display steps ---- */
void gt091_(void);
void gt092_(void);
void gt596_(const int* sequence);
void gt631_(const int* flag);
void dsp408_(const int* sequence, const double* scale);
void dsp473_(const unsigned int* view, const double* old_scale, const double* new_scale);
void mb529_(const double* old_scale, const double* new_scale);
void dsp661_(const int* sequence, const int* word);
void DSS_VIEW_update_vdc_gsc_mappings(unsigned int view);
void DSS_LYT_recalc_all_amvs(unsigned int drawing);
unsigned int DISPLAY_ask_tag_of_active_vseq(int sequence);

/* ---- Centre, scale, orientation ---- */
void gt083_(const int* sequence, double translation[3]);
void gt084_(const int* sequence, double* scale);
void DSS_VIEW_ask_3x3(unsigned int view, double matrix[9]);
double DSS_VIEW_ask_scale(unsigned int view);
void DSS_VIEW_set_translation(unsigned int view, const double translation[3]);
void VIEW_set_origin(unsigned int view, const double origin[3]);
void VIEW_set_scale(unsigned int view, double scale);
void DSS_VIEW_apply_matrix(unsigned int view, const double matrix[9]);
void DSS_FIT_update_view_params(int sequence, double factor);

/* ---- Clipping planes ---- */
void VIEW_ask_front_clip(unsigned int view, int* on, double* distance);
void VIEW_ask_back_clip(unsigned int view, int* on, double* distance);
void VIEW_set_front_clip(unsigned int view, int on, double distance);
void VIEW_set_back_clip(unsigned int view, int on, double distance);
int DSS_VIEW_ask_front_clip_stat(unsigned int view);
int DSS_VIEW_ask_back_clip_stat(unsigned int view);
double DSS_VIEW_ask_front_clip(unsigned int view);
double DSS_VIEW_ask_back_clip(unsigned int view);
void DSS_VIEW_set_front_clip_stat(unsigned int view, int status);
void DSS_VIEW_set_back_clip_stat(unsigned int view, int status);
void DSS_VIEW_set_front_clip(unsigned int view, double distance);
void DSS_VIEW_set_back_clip(unsigned int view, double distance);
void DSS_CLIP_calculate_z_clip_depths(unsigned int view, double* front, double* back);

/* ---- Perspective ---- */
int VIEW_is_parametric(unsigned int view);
int VIEW_map_back_v12_type(int type);
int DSS_VIEW_is_perspective(unsigned int view);
void DSS_VIEW_ask_perspective_vector(unsigned int view, double vector[3]);
void DSS_PER_remove_perspective(unsigned int view);
int DSS_PER_set_distance(unsigned int view, double distance);
void DSS_PER_set_eye_point(unsigned int view, const double eye[3]);

/* ---- Layer mask ---- */
void es6041_(const unsigned int* view, int* status, unsigned int mask[17]);
int DSS_VIEW_ask_layer_mask_stat(unsigned int view);
void DSS_VIEW_ask_layer_mask(unsigned int view, unsigned int mask[17]);
void VIEW_set_layer_mask(unsigned int view, const unsigned int mask[17]);
void DSS_VIEW_set_layer_mask(unsigned int view, const unsigned int mask[17]);
void DSS_LAYER_update_local_mask(unsigned int view, const unsigned int old_mask[17], const unsigned int new_mask[17]);
void base_Layer_SetVisibleToGlobal(unsigned int view);
void SOLVIEW_log_solviews_of_view(unsigned int view, int mode);
void DWG_update_status_display(unsigned int drawing);

/* ---- Reference point and drawing scale ---- */
void VIEW_ask_reference_point(unsigned int view, double point[3]);
double VIEW_ask_drawing_scale(unsigned int view);
void VIEW_set_reference_point(unsigned int view, const double point[3]);
void VIEW_set_drawing_scale(unsigned int view, double scale);
void DSS_VIEW_ask_reference_pt(unsigned int view, double point[3]);
double DSS_VIEW_ask_drawing_scale(unsigned int view);
void DSS_VIEW_set_reference_pt(unsigned int view, const double point[3]);
void DSS_VIEW_set_drawing_scale(unsigned int view, double scale);
void ANN_adjust_to_view_scale(unsigned int view, double ratio);
void ANN_adjust_to_dmv_scale_angle(unsigned int view, const double point[2], double ratio, double angle,
                                   int option);
void SX_move_parent_view(unsigned int view);

/* ---- Saving under a new name ---- */
unsigned int DSS_VIEW_save_as(unsigned int view, const char* name, int length, int option_1, int option_2,
                              int display);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

namespace host {
class Call;
}
namespace host::view_display {
// The drawing scale of a view with no drafting frame (a modelling view):
// read, and set after the checks of uc6443 (finite, above 0).
double drawing_scale(unsigned int view);
void set_drawing_scale(const host::Call& call, unsigned int view, double scale);
// One journalled display step: its name and the view, drawing or
// sequence it touched.
struct Step {
    std::string name;
    unsigned int subject = 0;
};
const std::vector<Step>& log();
// The names of the logged steps, in order.
std::vector<std::string> step_names();
}  // namespace host::view_display
#endif

#endif
