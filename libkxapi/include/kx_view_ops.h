/* Operations on views, view-dependent edits and render sets.
 *
 * Views as a whole: delete, copy, rename, type, rectangular clip bounds
 * (minimum x, maximum x, minimum y, maximum y in view coordinates), the
 * break-line boundary flag, the expanded display, the cycle of a view's
 * objects (kinds KX_VIEW_VISIBLE_OBJECTS to KX_VIEW_EDITED_OBJECTS), saving
 * the active views, and the maps between model and drawing coordinates of
 * a member view (the view's reference point is the centre of its projected
 * box).
 *
 * View-dependent edits: parts of a curve drawn in another colour, font or
 * width, or erased, in one view only; objects that belong to one view. The
 * numbered entry points uc6400 to uc6409 take the view by name and answer
 * small status numbers of their own (0 success).
 *
 * Render sets: named objects of the work part that give solid bodies and
 * component sets their own hidden-line rendering in the member views they
 * are assigned to.
 *
 * The KX_ functions answer a status_code (kx_codes.h): the views' codes of
 * the 1170000 band, the render sets' of the 1405000 band.
 */
#ifndef KX_VIEW_OPS_H
#define KX_VIEW_OPS_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Object kinds of KX_VIEW_cycle_objects. */
#define KX_VIEW_VISIBLE_OBJECTS   1
#define KX_VIEW_DEPENDENT_OBJECTS 2
#define KX_VIEW_ERASED_OBJECTS    3
#define KX_VIEW_EDITED_OBJECTS    4

/* One view-dependent edit of an object. */
typedef struct KX_VIEW_vde_data_s {
    tag view;
    double start_parameter; /* 0 to 1 */
    double end_parameter;   /* 0 to 1 */
    int color;              /* 1 to 216, or -1 */
    int font;               /* 0 to 8 */
    int width;              /* 0 to 3 */
} view_edit_record;

typedef struct KX_DRAW_render_set_parms_s {
    int hidden_line;            /* 0 or 1 */
    int hidden_line_color;      /* 0 to 15 */
    int hidden_line_font;       /* 0 to 7 */
    int hidden_line_width;      /* -1 to 2 */
    int edge_hiding_edge;       /* 0 or 1 */
    int visible_line_color;     /* 0 to 15 */
    int visible_line_font;      /* 0 to 7 */
    int visible_line_width;     /* -1 to 2 */
    logical referenced_edges_only;
    logical edges_hidden_by_own_body;
} KX_DRAW_render_set_parms;

/* ---- Views as a whole ---- */
KXAPI int KX_VIEW_delete(tag view, int* reason);
KXAPI int KX_VIEW_copy_view(tag view, const char* new_name, tag* new_view);
KXAPI int KX_VIEW_rename(tag view, const char* new_name);
KXAPI int KX_VIEW_ask_type(tag view, int* type, int* subtype);
KXAPI int KX_VIEW_ask_xy_clip(tag view, double bounds[4]);
KXAPI int KX_VIEW_set_xy_clip(tag view, const double bounds[4]);
KXAPI int KX_VIEW_has_break_line(tag view, int* flag);
KXAPI int KX_VIEW_is_expanded(logical* flag);
KXAPI int KX_VIEW_expand_view(tag view);
KXAPI int KX_VIEW_expand_work_view(void);
KXAPI int KX_VIEW_unexpand_work_view(void);
KXAPI int KX_VIEW_cycle_objects(tag view, int kind, tag* object);
KXAPI int KX_VIEW_save_all_active_views(void);
KXAPI int KX_VIEW_map_model_to_drawing(tag view, const double model[3], double drawing[2]);
KXAPI int KX_VIEW_map_drawing_to_model(tag view, const double drawing[2], double model[3]);

/* ---- View-dependent edits ---- */
KXAPI int KX_VIEW_ask_vde_data(tag object, int* count, view_edit_record** records);
KXAPI int KX_VIEW_convert_to_model(tag view, tag object);
KXAPI int KX_VIEW_convert_to_view(tag view, tag object);
KXAPI int uc6400(const char* view_name, tag object);
KXAPI int uc6401(const char* view_name, tag object);
KXAPI int uc6402(const char* view_name, tag object);
KXAPI int uc6403(const char* view_name, tag object);
KXAPI int uc6404(const char* view_name);
KXAPI int uc6405(const char* view_name);
KXAPI int uc6406(const char* view_name, tag object, const double range[2], int color, int font, int width);
/* view_name holds 31 characters (30 and the terminator). */
KXAPI int uc6408(tag object, int index, char view_name[31], double range[2], int* color, int* font, int* width);
KXAPI int uc6409(tag object, int* dependent, char view_name[31]);

/* ---- Render sets ---- */
KXAPI int KX_DRAW_create_render_set(const char* name, const KX_DRAW_render_set_parms* parms, tag* render_set);
KXAPI int KX_DRAW_set_render_set_objects(tag render_set, int count, const tag* objects);
KXAPI int KX_DRAW_ask_render_set_objects(tag render_set, int* count, tag** objects);
KXAPI int KX_DRAW_set_render_set_parms(tag render_set, const KX_DRAW_render_set_parms* parms);
KXAPI int KX_DRAW_ask_render_set_parms(tag render_set, KX_DRAW_render_set_parms* parms);
KXAPI int KX_DRAW_set_render_sets_for_view(tag view, int count, const tag* render_sets);
KXAPI int KX_DRAW_ask_render_sets_of_view(tag view, int* count, tag** render_sets);
KXAPI int KX_DRAW_ask_render_sets(int* count, tag** render_sets);

#ifdef __cplusplus
}
#endif

#endif
