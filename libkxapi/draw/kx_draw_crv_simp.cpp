// Simplified curves of member views: a silhouette, section edge or solid
// edge replaced in a view by lines and arcs, and its group read back.
#include "kx_codes.h"
#include "kx_draw_crv_simp.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/curve_groups.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/services/error.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace kd = kx::draw;

namespace {

// Replaces one master curve in a view by simplified curves and reads such a group back. Both entry
// points first sort the master with check_master, and its answer decides how the view argument is
// treated: it is checked for a solid edge, but not for a drafting edge. The outputs are cleared in
// a step of their own before the body runs, and missing output pointers are reported by argument
// position.
constexpr const char* kModule = "kx_draw_crv_simp";

[[noreturn]] void fail(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// The subtype means an edge only within the solid type, so other objects are turned away before it
// is read.
bool is_solid_edge(tag object) {
    if (!kd::is_type(object, HOST_TYPE_SOLID)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return subtype == HOST_SUBTYPE_EDGE;
}

// The master's kind: true for a solid edge, false for a drafting edge;
// anything else is refused.
bool check_master(tag master) {
    // Null is refused here as well as in the create function, because KX_DRAW_ask_simplified_curve
    // relies on this check alone.
    if (master == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input master curve tag is a null_tag.");
    if (is_solid_edge(master)) return true;
    if (DEDGE_is_curve_a_dedge(master) == 0)
        fail(KX_DRAW_ERR_INPUT_PARAMETER_NOT_CORRECT,
             "Input curve tag is not either a silhouette, section edge or edge.");
    return false;
}

// A null view fails the type test and is reported as not being a view. Callers that want another
// answer for null must test for it first.
void check_drawing_member_view(tag view) {
    if (!kd::is_type(view, HOST_TYPE_VIEW))
        fail(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag parameter is not a view type.");
    if (VIEW_is_drafting_member(view) == 0)
        ERROR_raise(kModule, 0, KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View tag #%u is not a drawing member view.", view);
}

}  // namespace

KXAPI int KX_DRAW_create_simplified_curve(tag master, tag view, logical option, int* count, tag** curves) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(count, curves);
            return 0;
        },
        [&] {
            // Both tags are tested for null before the master's kind is known, so a view is
            // required even for a drafting edge, where it is then not used.
            if (master == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input master curve tag is a null_tag.");
            if (view == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null_tag.");
            // For a solid edge the caller's view is checked and used. For a drafting edge it is
            // replaced by the first view the edge is found in, whatever view was passed.
            tag in = view;
            if (check_master(master)) check_drawing_member_view(view);
            else in = ES_VDG_ask_first_view(master);
            if (!count) return kx::param(4);
            if (!curves) return kx::param(5);
            const unsigned int masters[1] = {master};
            const int result = CRVGRP_simplify_curves(in, option != 0 ? 1 : 0, 1, masters, count, curves);
            // The master and any curves returned are redrawn before the result is examined, so the
            // display is refreshed on a failed simplification too.
            DSS_REGEN_regen_object(master);
            for (int i = 0; i < *count; ++i) DSS_REGEN_regen_object((*curves)[i]);
            if (result != 0) fail(KX_DRAW_ERR_UNABLE_PERFORM_SIMPLIFICATION_CURVE, "Unable to perform simplification.");
            return 0;
        });
}

// The view is both input and output, so it is left out of the clearing step; clearing it would
// lose the caller's value before it is read.
KXAPI int KX_DRAW_ask_simplified_curve(tag master, tag* view, tag* group, logical* option, int* count, tag** curves) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(group, option, count, curves);
            return 0;
        },
        [&] {
            const bool solid_edge = check_master(master);
            // The view argument is read in and written back.
            if (!view) return kx::param(2);
            // A null view is allowed for a solid edge and goes to the host as it is. Only a view
            // that was actually given has to be a drawing member view.
            if (solid_edge && *view != NULL_TAG) check_drawing_member_view(*view);
            // Each number is the argument's position in the call, so a missing output can be
            // reported as that parameter.
            if (const int bad = kx::check({{group, 3}, {option, 4}, {count, 5}, {curves, 6}})) return bad;
            // The host writes an int while the caller's option is a logical, so the value passes
            // through a local and is reduced to 0 or 1.
            int held = 0;
            CRVGRP_simplified_ask_info(master, view, group, &held, count, curves);
            *option = held != 0 ? 1 : 0;
            return 0;
        });
}
