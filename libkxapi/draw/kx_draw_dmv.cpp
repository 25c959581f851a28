// Member-view display settings, scale, angle, rotation plane, out-of-date
// state and update.
#include <cmath>
#include <cstdio>
#include <vector>

#include "kx_codes.h"
#include "kx_draw.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "libkxapi/draw/kx_draw_open.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/view_curves.h"
#include "host/base/services/memory.h"
#include "host/model/display/layout.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"

namespace kd = kx::draw;

namespace {

// Reads and changes the display settings, scale, angle, rotation plane and update state of drawing
// views. Functions that alter a view check their arguments first and then write inside
// kx::edit_with_tail. Scale, angle and rotation plane all go through
// DMV_modify_scale_and_orientation, where switches pick the part that changes. The display
// settings are numbered slots read and written with VWDISP_read and VWDISP_write; slot 3 holds the
// automatic update flag, so the display functions and the auto-update functions share that state.
constexpr int kNullObject = 733020;   // the host's answer for a null tag
constexpr int kNotViewOrDrawing = 733024;
constexpr int kUnableToRotate = 1405103;
constexpr int kPlaneNotSmart = 1405104;
constexpr int kVectorNotSmart = 1405105;
// The limit itself is refused: a scale has to be greater than this value.
constexpr double kMinScale = 1e-10;

// False for null and dead tags as well as for views that are not drafting members, so callers need
// no null test unless they want a separate code for it.
bool is_member(tag view) { return kd::is_type(view, HOST_TYPE_VIEW) && VIEW_is_drafting_member(view) != 0; }

// Accepts every kind of view, member or not; the scale, angle and plane functions use stricter
// checks.
void check_view(tag view) {
    if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
    if (!kd::is_type(view, HOST_TYPE_VIEW)) kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag is not a view.");
}

using kx::draw::caller_width;
using kx::draw::host_width;

void update_one(tag drawing, tag view) {
    DMV_update_views(drawing, 1, &view, 6, 1);
}

void update_out_of_date(tag drawing) {
    // The list is copied and released before the first update, so an update that raises leaves no
    // host memory behind and the loop does not depend on the host's list staying unchanged. Views
    // that are not drafting members, or are already up to date, are passed over.
    int n = 0;
    unsigned int* all = nullptr;
    DWG_ask_views_of_drawing(drawing, &n, &all);
    std::vector<tag> views(all, all + n);
    if (all) SM_free(all);
    for (tag v : views)
        if (VIEW_is_drafting_member(v) != 0 && DMV_is_view_out_of_date(v) != 0) update_one(drawing, v);
}

// The display changes from the old to the new scale when the view is shown.
void rescale(tag view, double old_scale, double scale) {
    // Only the scale switch is on: the 1 goes with the new scale, while the angle switch and the
    // plane removal switch are 0 and their values are placeholders. The old scale has to be read
    // before the new one is stored, or the display would see no change.
    DMV_modify_scale_and_orientation(view, old_scale, 1, scale, 0, 0.0, 0, NULL_TAG, NULL_TAG);
}

}  // namespace

// Brings one view up to date on the drawing that owns it, opening that drawing first if it is not
// the current one. The drawing argument must be a drawing but does not choose where the update
// happens: given drawing A and a view on drawing B, B is opened and updated.
KXAPI int KX_DRAW_update_one_view(tag drawing, tag view) {
    return kx::frame([&] {
        // Asked under the frame: a host error here is a status, not a crash.
        const tag current = kd::current_drawing();
        if (drawing == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input drawing tag is a null tag.");
        if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
        if (!kd::is_type(drawing, HOST_TYPE_DRAWING))
            kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input tag is not a drawing.");
        if (!kd::is_type(view, HOST_TYPE_VIEW)) kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag is not a view.");
        const tag own = DMV_ask_drawing_of_view(view);
        if (own == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Drawing tag of view is null.");
        return kx::edit_with_tail([&] {
            // The tests for an expanded view and for design in context matter only when the
            // drawing has to change. A view on the current drawing is updated without them.
            if (own != current) {
                if (kd::view_expanded())
                    kd::fail(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot open another drawing while a view is expanded.");
                if (kd::design_in_context())
                    kd::fail(KX_DRAW_ERR_PART_FILE_NOT_LOADED, "The context part is not the work part.");
                if (current != NULL_TAG) {
                    // The call takes its argument by address, so the value needs a variable to
                    // live in.
                    const int close = 1;
                    gt673g_(&close);
                }
                DWG_retrieve_drawing(own);
            }
            // The view is updated on its own drawing: the caller's drawing
            // is checked only for its type.
            update_one(own, view);
            return 0;
        });
    });
}

// Returns status codes and does not raise them, and has no frame of its own;
// KX_DRAW_is_object_out_of_date adds the frame. The output is cleared before the checks, so a
// refused object does not leave the caller's old value in place.
int kx::draw::is_object_out_of_date(tag object, unsigned char* out_of_date) {
    kx::clear(out_of_date);
    if (object == NULL_TAG) return kNullObject;
    if (!kd::is_type(object, HOST_TYPE_VIEW) && !kd::is_type(object, HOST_TYPE_DRAWING)) return kNotViewOrDrawing;
    // The object is judged before the output pointer, so a call that is wrong in both ways reports
    // the object.
    if (!out_of_date) return kx::param(2);
    if (kd::is_type(object, HOST_TYPE_VIEW)) *out_of_date = DMV_is_view_out_of_date(object) != 0 ? 1 : 0;
    else if (kd::is_type(object, HOST_TYPE_DRAWING))
        *out_of_date = DWG_is_drawing_out_of_date(object) != 0 ? 1 : 0;
    else return kNotViewOrDrawing;
    return 0;
}

int kx::draw::ask_suppress_view_update(unsigned char* flag) {
    if (!flag) return kx::param(1);
    *flag = static_cast<unsigned char>(DMV_ask_suppress_view_update());
    return 0;
}

// Any value other than 0 counts as 1, whereas KX_DRAW_set_auto_update refuses everything but 0 and
// 1.
int kx::draw::set_suppress_view_update(unsigned char flag) {
    DMV_set_suppress_view_update(flag != 0 ? 1 : 0);
    return 0;
}

KXAPI int KX_DRAW_is_object_out_of_date(tag object, unsigned char* out_of_date) {
    return kx::frame([&] { return kd::is_object_out_of_date(object, out_of_date); });
}

KXAPI int KX_DRAW_ask_suppress_view_updat(unsigned char* flag) {
    return kx::frame([&] { return kd::ask_suppress_view_update(flag); });
}

KXAPI int KX_DRAW_set_suppress_view_updat(unsigned char flag) {
    return kx::frame([&] { return kd::set_suppress_view_update(flag); });
}

// With a drawing given, only its views are updated; with NULL_TAG, every drawing of the root part
// is gone through. Unlike KX_DRAW_update_one_view, it opens no drawing on the way.
KXAPI int KX_DRAW_upd_out_of_date_views(tag drawing) {
    return kx::frame([&] {
        if (drawing != NULL_TAG && !kd::is_type(drawing, HOST_TYPE_DRAWING))
            kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input tag is not a drawing.");
        return kx::edit_with_tail([&] {
            if (drawing != NULL_TAG) {
                update_out_of_date(drawing);
                return 0;
            }
            std::vector<tag> drawings;
            int n = 0;
            unsigned int* all = nullptr;
            // The search is in the root part and not in the work part, and the two can differ
            // while designing in context.
            RM_ask_all_entities_by_type(CONTEXT_ask_root_part(), HOST_TYPE_DRAWING, &n, &all);
            // All drawings are collected and the host's list is released before the first update,
            // for the same reason as in update_out_of_date.
            drawings.assign(all, all + n);
            if (all) SM_free(all);
            for (tag d : drawings) update_out_of_date(d);
            return 0;
        });
    });
}

// Collects the record from two sources, the numbered display slots and the view's own attributes.
// Slots 0 and 3 are read along with the others but have no field in the record.
KXAPI int KX_DRAW_ask_view_display(tag view, view_display_record* d) {
    return kx::frame([&] {
        check_view(view);
        if (!d) return kx::param(2);
        int keys[8] = {};
        for (int k = 0; k < 8; ++k) VWDISP_read(view, k, &keys[k]);
        d->hidden_line = keys[1];
        d->hidden_line_color = keys[4];
        d->hidden_line_font = keys[5];
        d->hidden_line_width = keys[6];
        d->smooth_edges = keys[7];
        d->visible_lines = keys[2];
        d->view_tolerance = VIEW_ask_member_view_tolerance(view);
        // Only the low byte is kept, so a host value of 0x101 would come out as 1.
        d->silhouettes = VIEW_ask_member_view_sils(view) & 0xff;
        // Only an exact 1 counts as on; any other host value is reported as 0. The other fields
        // compared with 1 in this function follow the same rule.
        d->uv_hatching = VIEW_ask_uv_hatching(view) == 1 ? 1 : 0;
        d->smooth_edge_color = VIEW_ask_smooth_edge_color(view);
        d->smooth_edge_font = VIEW_ask_smooth_edge_font(view);
        // Converted from the host's width numbering to the caller's: a host value of 3 is reported
        // as 1, and the host's default 0 as -1. The setter converts back with host_width.
        d->smooth_edge_width = caller_width(VIEW_ask_smooth_edge_width(view));
        d->smooth_edge_gaps = VIEW_ask_smooth_edge_gaps(view) == 1 ? 1 : 0;
        d->smooth_edge_gap_size = VIEW_ask_smooth_edge_gap_size(view);
        d->virtual_intersections = VIEW_ask_virtual_intersections(view) == 1 ? 1 : 0;
        d->virtual_isect_color = VIEW_ask_virtual_isect_color(view);
        d->virtual_isect_font = VIEW_ask_virtual_isect_font(view);
        d->virtual_isect_width = caller_width(VIEW_ask_virtual_isect_width(view));
        d->isect_gaps = VIEW_ask_isect_gaps(view) == 1 ? 1 : 0;
        d->isect_gap_size = VIEW_ask_isect_gap_size(view);
        d->dropped_edge_view = VIEW_ask_dropped_edge_view(view);
        d->visible_color = VIEW_ask_visible_color(view);
        d->visible_font = VIEW_ask_visible_font(view);
        d->visible_width = VIEW_ask_visible_width(view);
        d->interfering_solids = VIEW_ask_interfering_solids(view);
        d->ref_hidden_lines_only = VIEW_ask_ref_hidden_lines_only(view);
        d->edge_hidden_by_self = VIEW_ask_edge_hidden_by_self(view);
        return 0;
    });
}

// Checks first, then works out which refresh is needed, writes the settings and refreshes last.
// The record is only read, and a value out of range is answered before the edit begins.
KXAPI int KX_DRAW_set_view_display(tag view, const view_display_record* d) {
    return kx::frame([&] {
        check_view(view);
        if (!d) return kx::param(2);
        // Every field is checked (not stopping at the first); a bad one
        // answers 1405046 and changes nothing.
        bool ok = true;
        // Both ends of the range are allowed, and once ok is false no later field can make it true
        // again. A width checked against -1 to 2 accepts -1, the host's default, and refuses 3.
        auto in = [&](int v, int lo, int hi) { ok = ok && v >= lo && v <= hi; };
        // The finite test keeps out NaN and infinity; zero is allowed.
        auto size = [&](double v) { ok = ok && std::isfinite(v) && v >= 0; };
        in(d->hidden_line, 0, 1), in(d->hidden_line_color, 0, 15), in(d->hidden_line_font, 0, 7);
        in(d->hidden_line_width, -1, 2), in(d->smooth_edges, 0, 1), in(d->visible_lines, 0, 1);
        size(d->view_tolerance), in(d->silhouettes, 0, 1), in(d->uv_hatching, 0, 1);
        in(d->smooth_edge_color, 0, 15), in(d->smooth_edge_font, 0, 7), in(d->smooth_edge_width, -1, 2);
        in(d->smooth_edge_gaps, 0, 1), size(d->smooth_edge_gap_size), in(d->virtual_intersections, 0, 1);
        in(d->virtual_isect_color, 0, 15), in(d->virtual_isect_font, 0, 7), in(d->virtual_isect_width, -1, 2);
        in(d->isect_gaps, 0, 1), size(d->isect_gap_size), in(d->dropped_edge_view, 0, 1);
        in(d->visible_color, 0, 15), in(d->visible_font, 0, 7), in(d->visible_width, -1, 2);
        if (!ok) return static_cast<int>(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
        return kx::edit_with_tail([&] {
            DMV_prefs_t prefs{};
            prefs.keys[1] = d->hidden_line, prefs.keys[2] = d->visible_lines, prefs.keys[7] = d->smooth_edges;
            // The record has no field for slot 3, the automatic update flag, so the view's present
            // value is copied in. Otherwise the zero from the initialiser would stand for it in
            // the preferences handed to the host.
            VWDISP_read(view, 3, &prefs.keys[3]);
            prefs.keys[4] = d->hidden_line_color, prefs.keys[5] = d->hidden_line_font;
            prefs.keys[6] = d->hidden_line_width;
            prefs.tolerance = d->view_tolerance;
            // The action has to be asked for before the first write below, while the view still
            // holds its old settings and the new ones are only in prefs.
            const int action = DMV_ask_prefs_action(&prefs, view, 0);
            VWDISP_write(view, 4, d->hidden_line_color);
            VWDISP_write(view, 5, d->hidden_line_font);
            VWDISP_write(view, 6, d->hidden_line_width);
            VIEW_set_smooth_edge_color(view, d->smooth_edge_color);
            VIEW_set_smooth_edge_font(view, d->smooth_edge_font);
            // Turned back into the host's numbering: a caller's 0 is stored as 2, and -1 as 0, the
            // host's default.
            VIEW_set_smooth_edge_width(view, host_width(d->smooth_edge_width));
            VIEW_set_smooth_edge_gaps(view, d->smooth_edge_gaps == 1 ? 1 : 0);
            VIEW_set_smooth_edge_gap_size(view, d->smooth_edge_gap_size);
            VWDISP_write(view, 1, d->hidden_line);
            VWDISP_write(view, 7, d->smooth_edges);
            VWDISP_write(view, 2, d->visible_lines);
            VIEW_set_member_view_tolerance(view, d->view_tolerance);
            VIEW_set_uv_hatching(view, d->uv_hatching);
            VIEW_set_member_view_sils(view, d->silhouettes == 1 ? 1 : 0);
            VIEW_set_isect_gaps(view, d->isect_gaps == 1 ? 1 : 0);
            VIEW_set_isect_gap_size(view, d->isect_gap_size);
            VIEW_set_virtual_intersections(view, d->virtual_intersections == 1 ? 1 : 0);
            VIEW_set_virtual_isect_color(view, d->virtual_isect_color);
            VIEW_set_virtual_isect_font(view, d->virtual_isect_font);
            VIEW_set_virtual_isect_width(view, host_width(d->virtual_isect_width));
            VIEW_set_visible_color(view, d->visible_color);
            VIEW_set_visible_font(view, d->visible_font);
            VIEW_set_visible_width(view, d->visible_width);
            VIEW_set_interfering_solids(view, d->interfering_solids);
            VIEW_set_ref_hidden_lines_only(view, d->ref_hidden_lines_only);
            VIEW_set_edge_hidden_by_self(view, d->edge_hidden_by_self);
            // Slot 0 is not part of the record, so it is read from the view to settle the dropped
            // edge setting.
            int key0 = 0;
            VWDISP_read(view, 0, &key0);
            // The setting can be turned on without the caller asking for it: with
            // dropped_edge_view 0, a view that has a multi-view line and a nonzero slot 0 is still
            // stored as 1. Reading the record back then gives 1, not the 0 that was passed.
            const bool dropped = d->dropped_edge_view == 1 || (SX__has_multi_view_line(view) != 0 && key0 != 0);
            VIEW_set_dropped_edge_view(view, dropped ? 1 : 0);
            // The refresh comes after all settings are stored, so it works from the new values.
            // Either the view is updated at once, or the action and the new preferences are passed
            // on for the hidden line change.
            if (action == DMV_PREFS_UPDATE_NOW) DMV_update_views(NULL_TAG, 1, &view, 5, 1);
            else DMV_change_cfw_hidden_ln(view, &prefs, action);
            return 0;
        });
    });
}

// Reads the slot that KX_DRAW_set_auto_update writes. Only a stored 1 is reported as on.
KXAPI int KX_DRAW_ask_auto_update(tag view, unsigned char* flag) {
    return kx::frame([&] {
        kx::clear(flag);
        check_view(view);
        if (!flag) return kx::param(2);
        int key = 0;
        VWDISP_read(view, 3, &key);
        *flag = key == 1 ? 1 : 0;
        return 0;
    });
}

KXAPI int KX_DRAW_set_auto_update(tag view, unsigned char flag) {
    return kx::frame([&] {
        check_view(view);
        // A value such as 2 is refused before the edit opens and is not folded to 1, so the slot
        // receives only 0 or 1 from here.
        if (flag != 0 && flag != 1) return static_cast<int>(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
        return kx::edit_with_tail([&] {
            VWDISP_write(view, 3, flag);
            return 0;
        });
    });
}

// Ties the view's scale to an expression by name. The order is: work out the name, note the old
// scale, make the link, release the names, then rescale a view that is shown.
KXAPI int KX_DRAW_set_view_parm_scale(tag view, tag expression) {
    return kx::frame([&] {
        if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
        if (expression == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input expression tag is a null tag.");
        int type = 0;
        VIEW_ask_type(view, &type);
        // Types 1 and 8 to 11 cannot take an associative scale: type 9 is refused, while 7 and 12
        // pass.
        if (type == 1 || (type >= 8 && type <= 11))
            kd::fail(KX_DRAW_ERR_VIEW_WRONG_TYPE, "Associative view scale is invalid for this view type.");
        const tag part = PART_ask_part_of_object(expression);
        if (part == NULL_TAG)
            kd::fail(KX_DRAW_ERR_PART_FILE_NOT_LOADED, "The part file containing the expression is not loaded.");
        char* var = EXP_ask_var_name_of_exp_tag(expression);
        char* prefix = nullptr;
        char* foreign = nullptr;
        // Holds the addresses of the three pointers, not their values, so names filled in later
        // are still released on an early exit. Pointers that are null by then are skipped.
        struct Free {
            char** names[3];
            ~Free() {
                for (char** n : names)
                    if (*n) kx::release([&] { SM_free(*n); });
            }
        } free_names{{&var, &prefix, &foreign}};
        // Only borrows the text: it points at var, or at the foreign name when the expression lies
        // in another part. It must not be used once the names have been released.
        const char* name = var;
        // An expression outside the work part needs a name qualified by its part, built from the
        // part's name and the variable's name. Within the work part the plain variable name is
        // enough.
        if (part != CONTEXT_ask_work_part()) {
            prefix = EXP_ask_name_of_part(part);
            foreign = EXP_generate_foreign_name(prefix, var);
            name = foreign;
        }
        // Read before the link is made, because the link can change the view's scale and the
        // display needs the value it changes from.
        const double old_scale = VIEW_ask_drawing_scale(view);
        return kx::edit_with_tail([&] {
            const tag link = DMV_create_parm_scale(name, CONTEXT_ask_work_part(), view);
            // The names are released within the edit, so that a failed
            // release takes the new link back with the rest of the edit.
            for (char** n : free_names.names)
                if (char* block = *n) *n = nullptr, SM_free(block);
            // The display is rescaled only once the link exists: a failed
            // link leaves the view as it was.
            if (link == NULL_TAG) return static_cast<int>(KX_DRAW_ERR_VIEW_SCALE_NOT_ASSOCIATIVE);
            // The new scale is read back from the view, since it comes from the expression and the
            // caller never passed it. A view with no active sequence number is not shown and needs
            // no rescaling.
            if (DSS_VIEW_ask_active_vseq_of_tag(view) != 0) rescale(view, old_scale, VIEW_ask_drawing_scale(view));
            return 0;
        });
    });
}

// A view without an expression is an error here, yet the scale has already been written when that
// code is returned. KX_DRAW_ask_view_scale returns 0 for the same view and gives NULL_TAG as the
// expression.
KXAPI int KX_DRAW_ask_view_parm_scale(tag view, tag* expression, double* scale) {
    return kx::frame([&] {
        kx::clear(expression, scale);
        if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
        if (!expression) return kx::param(2);
        if (!scale) return kx::param(3);
        *expression = DMV_ask_parm_scale_exp(view);
        *scale = VIEW_ask_drawing_scale(view);
        return *expression == NULL_TAG ? static_cast<int>(KX_DRAW_ERR_VIEW_SCALE_NOT_ASSOCIATIVE) : 0;
    });
}

KXAPI int KX_DRAW_set_view_scale(tag view, double scale) {
    return kx::frame([&] {
        if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
        // Written as a negated comparison so that NaN is refused too, since every comparison with
        // NaN is false. Infinity passes that half and is caught by the second.
        if (!(scale > kMinScale) || !std::isfinite(scale))
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Input view scale must be positive.");
        if (!is_member(view)) kd::fail(KX_DRAW_ERR_VIEW_WRONG_TYPE, "View scale is invalid for this view type.");
        return kx::edit_with_tail([&] {
            // The old scale must be taken before the two calls below, as it is lost once the new
            // value is stored. The expression link is deleted first, so the view is left with a
            // plain scale.
            const double old_scale = VIEW_ask_drawing_scale(view);
            DMV_delete_parm_scale(view);
            VIEW_set_drawing_scale(view, scale);
            if (DSS_VIEW_ask_active_vseq_of_tag(view) != 0) rescale(view, old_scale, scale);
            return 0;
        });
    });
}

// Works for member views with or without an expression. The outputs are cleared before the view is
// checked, so a refused view leaves no old values in them.
KXAPI int KX_DRAW_ask_view_scale(tag view, tag* expression, double* scale) {
    return kx::frame([&] {
        kx::clear(expression, scale);
        if (!is_member(view)) kd::fail(KX_DRAW_ERR_VIEW_WRONG_TYPE, "View scale is invalid for this view type.");
        if (!expression) return kx::param(2);
        if (!scale) return kx::param(3);
        *expression = DMV_ask_parm_scale_exp(view);
        *scale = VIEW_ask_drawing_scale(view);
        return 0;
    });
}

namespace {
// Tells a null tag apart from an object that is no member view, which is_member alone would report
// alike.
void check_angle_view(tag view) {
    if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
    if (!is_member(view)) kd::fail(KX_DRAW_ERR_VIEW_WRONG_TYPE, "View angle is invalid for this view type.");
}
}  // namespace

KXAPI int KX_DRAW_set_view_angle(tag view, double angle) {
    return kx::frame([&] {
        check_angle_view(view);
        int n = 0;
        unsigned int* lines = nullptr;
        SX_ask_sxlines_on_view(view, &n, &lines);
        // Only the count is needed, so the list is freed at once, before the test below can raise
        // and leave it behind.
        if (lines) SM_free(lines);
        if (n > 0) kd::fail(KX_DRAW_ERR_VIEW_WRONG_TYPE, "Cannot rotate view with section lines.");
        if (!std::isfinite(angle)) kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The view angle is not finite.");
        return kx::edit_with_tail([&] {
            // Only the angle switch is on. The present scale is passed as the old scale, and the
            // scale switch of 0 means that the 0.0 after it is not taken as a new one.
            DMV_modify_scale_and_orientation(view, VIEW_ask_drawing_scale(view), 0, 0.0, 1, angle, 0, NULL_TAG,
                                             NULL_TAG);
            return 0;
        });
    });
}

KXAPI int KX_DRAW_ask_view_angle(tag view, double* angle) {
    return kx::frame([&] {
        kx::clear(angle);
        check_angle_view(view);
        if (!angle) return kx::param(2);
        *angle = VIEW_ask_projection_angle(view);
        return 0;
    });
}

namespace {
// Makes the same tests as check_angle_view but answers with the code for a view that is no member
// view, so the two are not interchangeable for callers that look at the code.
void check_plane_view(tag view) {
    if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag must be input.");
    if (!is_member(view)) kd::fail(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View must be a member view");
}
}  // namespace

// Takes a plane, a vector or both, and refuses only the case where both are null. Each one given
// must be a smart object; the one left out goes on to the host as NULL_TAG.
KXAPI int KX_DRAW_set_dmv_rotation_plane(tag view, tag plane, tag vector) {
    return kx::frame([&] {
        check_plane_view(view);
        if (DMV_can_view_be_rotated(view) != 0) kd::fail(kUnableToRotate, "Unable to rotate this view.");
        if (plane == NULL_TAG && vector == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Both input tags are NULL tags.");
        if (plane != NULL_TAG && SO_is_so(plane) == 0) kd::fail(kPlaneNotSmart, "Plane is not a smart object");
        if (vector != NULL_TAG && SO_is_so(vector) == 0) kd::fail(kVectorNotSmart, "Vector is not a smart object");
        return kx::edit_with_tail([&] {
            // All three switches are 0 here: the plane and the vector at the end carry the change,
            // and scale and angle stay as they are.
            DMV_modify_scale_and_orientation(view, VIEW_ask_drawing_scale(view), 0, 0.0, 0, 0.0, 0, plane, vector);
            return 0;
        });
    });
}

// The output is cleared first, so a refused view does not leave an earlier plane tag behind.
KXAPI int KX_DRAW_ask_dmv_rotation_plane(tag view, tag* plane) {
    return kx::frame([&] {
        kx::clear(plane);
        check_plane_view(view);
        if (!plane) return kx::param(2);
        *plane = VIEW_ask_defined_plane(view);
        return 0;
    });
}

KXAPI int KX_DRAW_remove_dmv_rotation_plane(tag view) {
    return kx::frame([&] {
        check_plane_view(view);
        return kx::edit_with_tail([&] {
            // The 1 before the two null tags is the switch that removes the plane. Null tags alone
            // would not ask for a removal, which is why it has to be set.
            DMV_modify_scale_and_orientation(view, VIEW_ask_drawing_scale(view), 0, 0.0, 0, 0.0, 1, NULL_TAG,
                                             NULL_TAG);
            return 0;
        });
    });
}
