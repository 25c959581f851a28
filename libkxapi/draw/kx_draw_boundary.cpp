// View boundaries of member views: curve chains, rectangles, bound by
// objects, the anchor point and the boundary kind.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw_boundary.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/boundaries.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/apps/drawing/view_display.h"
#include "host/apps/drawing/view_ops.h"
#include "host/model/display/layout.h"
#include "host/model/smart/smart.h"
#include "host/numeric/conics.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"

namespace kd = kx::draw;

namespace {

// Defines and reads the boundaries of member views: curve chains, rectangles, object sets and
// anchor points. Functions that change a boundary check the view, the current drawing and the
// inputs first, then mostly call the host inside kx::edit_with_tail so that the change can be
// taken back as one. Functions that read copy host arrays into memory the caller owns. Boundary
// curve records are built in a Records object, which frees them unless they are handed over, and
// KX_DRAW_free_boundary releases them later. An associative boundary must first be made by
// KX_DRAW_set_boundary_assoc before KX_DRAW_edit_boundary_point accepts the view.
constexpr const char* kModule = "kx_draw_boundary";

[[noreturn]] void raise(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }
// Here the text is itself the format and must hold one integer conversion for the value, which is
// a tag in some calls and a position counted from 1 in others.
[[noreturn]] void raise_tag(int code, const char* text, unsigned int value) {
    ERROR_raise(kModule, 0, code, text, value);
}

// Null view, not a view, not a member view.
void common_view_checks(tag view) {
    // The order matters for the last test: the view service is asked about membership once the tag
    // is known to be a view. Whether the view lies on the current drawing is left to the callers
    // that need it.
    if (view == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag is null.");
    if (!kd::is_type(view, HOST_TYPE_VIEW)) raise(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag parameter is not a view type.");
    if (VIEW_is_drafting_member(view) == 0)
        raise_tag(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View tag #%d is not a member view.", view);
}

// The status and text of a host chain failure.
struct Reason {
    // The text is a format for the tag the host named. edit_boundary_point uses the code alone and
    // drops the text.
    int code;
    const char* text;
};
Reason reason_of(int host) {
    switch (host) {
        case DMV_CHAIN_DISCONNECTED:
            return {KX_DRAW_ERR_CURVE_DISCONNECTED_PREVIOUS_CURVE, "View Boundary curve tag %d is disconnected."};
        case DMV_CHAIN_CROSSING:
            return {KX_DRAW_ERR_CURVE_CROSSES_PREVIOUS_CURVE, "View Boundary curve tag %d crosses another curve."};
        case DMV_CHAIN_SELF_INTERSECTING:
            return {KX_DRAW_ERR_CURVE_SELF_INTERSECTING, "View Boundary curve tag %d is self-intersecting."};
        case DMV_CHAIN_NON_MANIFOLD:
            return {KX_DRAW_ERR_CURVE_FORMS_NON_MANIFOLD, "View Boundary curve tag %d forms a non-manifold region."};
        case DMV_CHAIN_POINT:
            return {KX_DRAW_ERR_NO_CURVES_BOUNDARY_CURVES, "View Boundary curve tag %d projects to a point."};
        default:
            // This text has no conversion, and the tag that chain_failed passes with it is then
            // simply not printed, as in printf.
            return {KX_DRAW_ERR_CURVES_DO_NOT_FORM, "KX_DRAW_define_view_boundary fails for undetermined reason."};
    }
}

// A failed chain: the entity the host named is logged for deletion when the
// host made it (never a curve of the caller's chain); the failure is raised.
[[noreturn]] void chain_failed(int host, tag named, const std::vector<tag>& curves) {
    // A named entity outside the caller's list is one the host made, and it can be logged for
    // deletion only while an undo list is open. The comparison with the list keeps the caller's
    // own curves from being deleted.
    if (named != NULL_TAG && std::find(curves.begin(), curves.end(), named) == curves.end() &&
        LM_is_list_open(LM_ask_current_list()) != 0)
        UPDATE_log_entity_to_delete(named);
    const Reason r = reason_of(host);
    ERROR_raise(kModule, 0, r.code, r.text, named);
    throw;  // not reached
}

// Caller records of boundary curves under construction: given back (their
// points and the array) on every way out unless handed over at success.
class Records {
public:
    Records() = default;
    // Copying is ruled out because two objects would free the same array and points.
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    // After hand_over both members are empty, so this does nothing; on any other way out it frees
    // what make allocated.
    ~Records() { give_back(std::exchange(n_, 0), std::exchange(p_, nullptr)); }
    // Records handed over already, taken back from the caller's outputs by a
    // call that failed after all (a release on the way out failed).
    static void take_back(int* count, KX_DRAW_boundary_curve** curves) {
        // The exchanges leave the caller with a count of 0 and a null array, so records that have
        // been freed cannot be reached through the outputs.
        if (count && curves) give_back(std::exchange(*count, 0), std::exchange(*curves, nullptr), true);
    }
    // n records with no points yet.
    KX_DRAW_boundary_curve* make(int n) {
        // The member takes the array at once, so it is owned before anything else can fail.
        p_ = kx::alloc_array<KX_DRAW_boundary_curve>(static_cast<std::size_t>(n));
        // The memory comes unset; each record must start with a null points pointer, because
        // give_back frees whatever stands there.
        for (int i = 0; i < n; ++i) p_[i] = KX_DRAW_boundary_curve{};
        n_ = n;
        return p_;
    }
    // Both pointers must be non-null, which the callers have checked by then. From here on the
    // caller owns the array and its points.
    void hand_over(int* count, KX_DRAW_boundary_curve** curves) {
        *count = std::exchange(n_, 0);
        *curves = std::exchange(p_, nullptr);
    }

private:
    // Frees the points of each record and then the array that holds them, an order that must stay,
    // as the pointers are read from the array. after_error tells kx::release that the call has
    // already failed.
    static void give_back(int n, KX_DRAW_boundary_curve* p, bool after_error = false) {
        if (!p) return;
        for (int i = 0; i < n; ++i)
            if (unsigned int* points = std::exchange(p[i].points, nullptr))
                kx::release([points] { SM_free(points); }, after_error);
        kx::release([p] { SM_free(p); }, after_error);
    }

    KX_DRAW_boundary_curve* p_ = nullptr;
    int n_ = 0;
};

// The view's boundary segments as caller records, with their defining
// points when the boundary is associative.
void read_curves(tag view, double* tolerance, Records& records) {
    VIEW_boundary_segment_t* segs = nullptr;
    int n = 0;
    double tol = *tolerance;
    VIEW_ask_boundary_segments(view, 0, &tol, &segs, &n);
    // Owns the host array from here, so it is freed on the early returns below and when a later
    // host call raises.
    const kx::host_ptr<VIEW_boundary_segment_t> held(segs);
    *tolerance = tol;
    if (n <= 0) return;
    // The array belongs to records, so a host error while the points are read does not lose it.
    KX_DRAW_boundary_curve* out = records.make(n);
    for (int i = 0; i < n; ++i) {
        out[i].curve = segs[i].curve;
        // The host flag can be any non-zero value; the caller sees just 0 or 1.
        out[i].segment_flag = segs[i].flag != 0 ? 1 : 0;
        out[i].segment_value = segs[i].value;
    }
    // A boundary that is not associative has no defining points, so the records keep their null
    // pointer and a count of 0.
    if (DMV_is_boundary_smart(view) == 0) return;
    for (int i = 0; i < n; ++i) {
        int k = 0;
        unsigned int* points = nullptr;
        DMV_ask_draft_points(view, out[i].curve, &k, &points);
        const kx::host_ptr<unsigned int> held_points(points);
        // Works on the array in place, with no other output, so it has to run before the copy is
        // made.
        DMV_ask_referenced_points(k, points);
        out[i].points = kx::copy_array(k, points);
        // The count follows the copy: when there is none it is 0, so a caller never meets a count
        // without an array.
        out[i].point_count = out[i].points ? k : 0;
    }
}

}  // namespace

// Replaces the boundary of a member view with a chain of curves. Every curve is checked before the
// bracket opens; whether they join into a proper chain is found out by the host inside it.
KXAPI int KX_DRAW_define_view_boundary(tag view, int curve_count, tag** curves) {
    return kx::frame([&] {
        const tag current = kd::current_drawing();
        if (view == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag is null.");
        if (current == NULL_TAG) raise(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, "No current drawing.");
        if (!kd::is_type(view, HOST_TYPE_VIEW)) raise(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag parameter is not a view type.");
        if (VIEW_is_drafting_member(view) == 0)
            raise_tag(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View tag #%d is not a member view.", view);
        if (DMV_ask_drawing_of_view(view) != current)
            raise(KX_DRAW_ERR_VIEW_NOT_CURRENT_DRAWING, "View is not on the current drawing.");
        if (kd::view_expanded()) raise(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot change view border while a view is expanded.");
        if (curve_count <= 0) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Curve count parameter is not greater than 0.");
        // The array comes through a pointer to a pointer, so both levels are tested before the
        // first curve is read.
        if (!curves || !*curves) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Curve array is a null pointer.");
        const tag* given = *curves;
        for (int i = 0; i < curve_count; ++i) {
            // Stops null and dead tags, so the two questions below are put about existing objects.
            // Live objects of other types than line and arc go on and are judged by
            // DMV_is_valid_curve.
            if (!kd::is_type(given[i], HOST_TYPE_LINE) && !kd::is_type(given[i], HOST_TYPE_ARC) &&
                (given[i] == NULL_TAG || TAG_ask_pointer_of_tag(given[i]) == nullptr))
                raise_tag(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "Input curve #%d is invalid, not visible in the view.",
                          static_cast<unsigned int>(i + 1));
            if (ES_VDG_is_visible_in_view(given[i], view) == 0)
                raise_tag(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "Input curve #%d is invalid, not visible in the view.",
                          static_cast<unsigned int>(i + 1));
            if (DMV_is_valid_curve(view, given[i]) == 0)
                raise_tag(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "Input curve #%d is not a valid curve.",
                          static_cast<unsigned int>(i + 1));
        }
        // Kept as a list of its own because chain_failed must later tell the caller's curves from
        // those the host made.
        const std::vector<tag> list(given, given + curve_count);
        // One flag for each curve, all 0; edit_boundary_point, by contrast, passes on the flags
        // the boundary already has.
        const std::vector<unsigned char> flags(list.size(), 0);
        const double tolerance = EQ_ask_length_tolerance();
        return kx::edit_with_tail([&] {
            unsigned int named = 0;
            const int result =
                DMV_set_arbitrary_boundary(view, curve_count, list.data(), flags.data(), tolerance, &named, 1);
            // Raised inside the bracket, so the deletion of an entity the host made is logged
            // while the edit is still open.
            if (result != 0) chain_failed(result, named, list);
            return 0;
        });
    });
}

// The caller must set *tolerance before the call, because read_curves passes it to the host. On
// success the records are the caller's, to be given to KX_DRAW_free_boundary.
KXAPI int KX_DRAW_ask_boundary_curves(tag view, double* tolerance, int* curve_count,
                                      KX_DRAW_boundary_curve** curves) {
    // Done outside the frame, so the array pointer is null even when the frame refuses to start,
    // and a caller who frees it after a failure does no harm.
    if (curves) *curves = nullptr;
    // The error handler covers a failure that comes after hand_over: the records are then already
    // in the caller's outputs and have to be taken back from there.
    return kx::frame(kx::standard, kx::on_error([&] { Records::take_back(curve_count, curves); }), kx::detail::NoPrologue{}, [&] {
        common_view_checks(view);
        if (!curve_count) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Curve count is a null pointer.");
        *curve_count = 0;
        if (!tolerance || !curves) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "An output is a null pointer.");
        // A view without a defined boundary is no error: the call succeeds with a count of 0 and a
        // null array.
        if (VIEW_is_boundary_defined(view) == 0) return 0;
        Records records;
        read_curves(view, tolerance, records);
        records.hand_over(curve_count, curves);
        return 0;
    });
}

// Gives the view back its automatic rectangle. The view has to be an active member view of the
// current drawing, and no detail view.
KXAPI int KX_DRAW_define_view_auto_rect(tag view) {
    return kx::frame([&] {
        // Asked under the frame: a dead tag gives a status, not a crash.
        const int sequence = kd::is_type(view, HOST_TYPE_VIEW) ? DSS_VIEW_ask_active_vseq_of_tag(view) : 0;
        const tag current = kd::current_drawing();
        if (view == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag is null.");
        if (current == NULL_TAG) raise(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, "No current drawing.");
        if (kd::view_expanded()) raise(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot change view border while a view is expanded.");
        if (!kd::is_type(view, HOST_TYPE_VIEW)) raise(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag parameter is not a view type.");
        // The type must be asked after the tag is known to be a view, and a detail view is refused
        // before membership is looked at.
        int type = 0;
        VIEW_ask_type(view, &type);
        if (type == HOST_VIEW_TYPE_DETAIL) raise(KX_DRAW_ERR_VIEW_WRONG_TYPE, "Cannot set automatic boundary of detail view.");
        if (VIEW_is_drafting_member(view) == 0)
            raise_tag(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View tag #%d is not a member view.", view);
        if (DMV_ask_drawing_of_view(view) != current)
            raise(KX_DRAW_ERR_VIEW_NOT_CURRENT_DRAWING, "View is not on the current drawing.");
        // The sequence number was asked at the top and is 0 for a view that is not active, or for
        // a tag that is no view; the latter has been reported by now.
        if (sequence == 0) raise(KX_DRAW_ERR_VIEW_NOT_ACTIVE_VIEW, "View is not an active view.");
        return kx::edit_with_tail([&] {
            DMV_set_automatic_boundary(view);
            return 0;
        });
    });
}

// Sets a rectangle from two opposite corners in drawing coordinates, given in either order. The
// corners are mapped to model points before the edit starts, so the bracket holds just the change
// and its display.
KXAPI int KX_DRAW_define_view_manual_rect(tag view, double x1, double y1, double x2, double y2) {
    return kx::frame([&] {
        const int sequence = kd::is_type(view, HOST_TYPE_VIEW) ? DSS_VIEW_ask_active_vseq_of_tag(view) : 0;
        const tag current = kd::current_drawing();
        if (view == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag is null.");
        if (current == NULL_TAG) raise(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, "No current drawing.");
        if (!kd::is_type(view, HOST_TYPE_VIEW)) raise(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag parameter is not a view type.");
        if (VIEW_is_drafting_member(view) == 0)
            raise_tag(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View tag #%d is not a member view.", view);
        if (kd::view_expanded()) raise(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot change view border while a view is expanded.");
        const tag drawing = DMV_ask_drawing_of_view(view);
        if (drawing != current) raise(KX_DRAW_ERR_VIEW_NOT_CURRENT_DRAWING, "View is not on the current drawing.");
        if (sequence == 0) raise(KX_DRAW_ERR_VIEW_NOT_ACTIVE_VIEW, "View is not an active view.");
        // A NaN would pass through the comparisons with the sheet below, as each of them would be
        // false, so it has to be stopped here.
        for (double v : {x1, y1, x2, y2})
            if (!std::isfinite(v)) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "A corner is not a finite number.");
        double size[2];  // height, width
        DWG_ask_size(drawing, size);
        // Sorted copies serve the overlap test alone; the mapping below uses the corners as they
        // were given.
        const double xmin = std::min(x1, x2), xmax = std::max(x1, x2), ymin = std::min(y1, y2), ymax = std::max(y1, y2);
        // Refuses a rectangle wholly off the sheet and accepts a partial overlap. On a sheet 210
        // high and 297 wide, corners (300, 10) and (350, 50) fail since 300 > 297, while (-20,
        // -10) and (50, 40) pass.
        if (xmax <= 0 || ymax <= 0 || xmin > size[1] || ymin > size[0])
            raise(KX_DRAW_ERR_POINT_NOT_CURRENT_DRAWING, "No portion of the view is on the drawing.");
        // View coordinates times the view's axes: the corner as a model point.
        double rows[9], turned[9];
        VIEW_ask_orientation(view, rows);
        h110_(rows, turned);
        double corner[2][3];
        const double given[2][3] = {{x1, y1, 0}, {x2, y2, 0}};
        // Takes each corner through two steps, from the drawing into the view and then by the
        // view's axes into the model, which is the form DMV_set_rectangle_boundary is given.
        for (int k = 0; k < 2; ++k) {
            double in_view[3];
            MAP_drawing_to_view(given[k], drawing, view, in_view);
            h100_(in_view, turned, corner[k]);
        }
        return kx::edit_with_tail([&] {
            DMV_set_rectangle_boundary(view, corner[0], corner[1]);
            // gt682_ takes its arguments by address, hence the local copies.
            const int mode = 4, seq = sequence;
            const unsigned int v = view;
            gt682_(&mode, &seq, &v);
            DWG_update_status_display(drawing);
            return 0;
        });
    });
}

// The anchor must be a smart point that is visible in the view. When the boundary is a chain of
// curves, the point may not depend on one of those curves.
KXAPI int KX_DRAW_set_view_anchor(tag view, tag point) {
    return kx::frame([&] {
        common_view_checks(view);
        if (kd::view_expanded()) raise(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot change anchor point while a view is expanded.");
        if (point == NULL_TAG) raise(KX_DRAW_ERR_OBJECT_NULL_ENTITY, "Anchor point tag is null.");
        if (!kd::is_type(point, HOST_TYPE_POINT)) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Anchor point is not a point type.");
        if (ES_VDG_is_visible_in_view(point, view) == 0)
            raise(KX_DRAW_ERR_POINT_NOT_VISIBLE_MEMBER, "Anchor point is not visible in the view.");
        if (SO_is_so(point) == 0) raise(KX_DRAW_ERR_POINT_SMART_POINT, "Anchor point must be a smart point.");
        // Other kinds of boundary have no chain of curves to compare with, so the search is made
        // for this kind only.
        if (DMV_ask_boundary_type(view) == DMV_BOUNDARY_CHAIN) {
            int n = 0;
            unsigned int* parents = nullptr;
            SO_ask_parents(point, 22, &n, &parents);
            // Copied so that the host array can be freed before the next host call.
            std::vector<tag> set(parents, parents + n);
            if (parents) SM_free(parents);
            VIEW_boundary_segment_t* segs = nullptr;
            int count = 0;
            double tol = 0;
            VIEW_ask_boundary_segments(view, 0, &tol, &segs, &count);
            // The outcome is kept in a flag and raised after the segments are freed, because
            // raising from inside the loop would skip that.
            bool on = false;
            for (int i = 0; i < count; ++i)
                if (std::find(set.begin(), set.end(), segs[i].curve) != set.end()) on = true;
            if (segs) SM_free(segs);
            if (on) raise(KX_DRAW_ERR_PARENTS_ANCHOR_POINT_BOUNDARY, "Anchor point cannot lie on a boundary curve.");
        }
        DMV_set_anchor_point(view, point);
        return 0;
    });
}

// A view without an anchor gives a null tag and success, so the caller must test the point. The
// output is cleared even when the frame does not start.
KXAPI int KX_DRAW_ask_view_anchor(tag view, tag* point) {
    if (point) *point = NULL_TAG;
    return kx::frame([&] {
        common_view_checks(view);
        if (!point) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Anchor point output is a null pointer.");
        *point = VIEW_ask_anchor_point(view);
        return 0;
    });
}

// Sets the boundary from a group of objects that it must enclose. As in define_view_boundary, each
// object is checked first, and a refusal names its position counted from 1.
KXAPI int KX_DRAW_define_bound_by_objects(tag view, int count, tag* objects) {
    return kx::frame([&] {
        if (view == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag is null.");
        // Asked this early, the drawing is looked up just for a real view; any other tag gives
        // null here and is refused by the type test below.
        const tag drawing = kd::is_type(view, HOST_TYPE_VIEW) ? DMV_ask_drawing_of_view(view) : NULL_TAG;
        const tag current = kd::current_drawing();
        if (current == NULL_TAG) raise(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, "There is no active current drawing.");
        if (!kd::is_type(view, HOST_TYPE_VIEW)) raise(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag parameter is not a view type.");
        if (VIEW_is_drafting_member(view) == 0)
            raise_tag(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View tag #%d is not a member view.", view);
        if (kd::view_expanded()) raise(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot change view border while a view is expanded.");
        if (drawing != current) raise(KX_DRAW_ERR_VIEW_NOT_CURRENT_DRAWING, "View is not on the current drawing.");
        if (count <= 0) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The input number of objects is not a positive number.");
        if (!objects) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The object array is a null pointer.");
        for (int i = 0; i < count; ++i) {
            const unsigned int at = static_cast<unsigned int>(i + 1);
            if (objects[i] == NULL_TAG || TAG_ask_pointer_of_tag(objects[i]) == nullptr ||
                ES_VDG_is_visible_in_view(objects[i], view) == 0)
                raise_tag(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "Input curve #%d is invalid, not visible in the view.", at);
            // Silhouettes and section edges are refused although they are visible in the view.
            // Both questions need a live object, which the test above has established.
            if (SL_is_curve_a_sil(objects[i]) != 0)
                raise_tag(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "Input curve #%d is a silhouette.", at);
            if (SXE_is_curve_a_sxedge(objects[i]) != 0)
                raise_tag(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "Input curve #%d is a section edge.", at);
        }
        return kx::edit_with_tail([&] {
            DMV_set_bound_by_objects(view, count, objects);
            return 0;
        });
    });
}

// Valid for a boundary of the objects kind alone; for the other kinds it raises and does not
// return an empty list. The array handed out belongs to the caller.
KXAPI int KX_DRAW_ask_bound_by_objects(tag view, int* count, tag** objects) {
    if (count) *count = 0;
    if (objects) *objects = nullptr;
    // A release failing on the way out fails the call: the copy handed
    // over goes back then.
    const auto take_back = [&] {
        if (count && objects) {
            *count = 0;
            // The exchange empties the output before the memory is released, so the caller is not
            // left with a pointer to freed memory.
            if (tag* given = std::exchange(*objects, nullptr)) kx::release([given] { SM_free(given); }, true);
        }
    };
    return kx::frame(kx::standard, kx::on_error(take_back), kx::detail::NoPrologue{}, [&] {
        common_view_checks(view);
        if (DMV_ask_boundary_type(view) != DMV_BOUNDARY_OBJECTS)
            raise(KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID, "Boundary type is not Bound by Objects.");
        if (!count || !objects) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "An output is a null pointer.");
        unsigned int* list = nullptr;
        int n = 0;
        VIEW_ask_included_objects(view, &n, &list);
        const kx::host_ptr<unsigned int> held(list);
        // Held by an owner until both outputs are written, so an error in between frees it. The
        // count follows the copy, and an empty list gives 0 and null.
        kx::host_ptr<tag> copy(kx::copy_array(n, list));
        *count = copy ? n : 0;
        *objects = copy.release();
        return 0;
    });
}

// The caller's kinds are the host's plus 1. The range is checked first, so a host value outside
// chain to objects is an error and not an odd number in the output.
KXAPI int KX_DRAW_ask_boundary_type(tag view, int* kind) {
    return kx::frame([&] {
        common_view_checks(view);
        const int host = DMV_ask_boundary_type(view);
        if (host < DMV_BOUNDARY_CHAIN || host > DMV_BOUNDARY_OBJECTS)
            raise(KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID, "Unexpected boundary type defined on input view.");
        if (!kind) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Boundary type output is a null pointer.");
        *kind = host + 1;
        return 0;
    });
}

// Frees what ask_boundary_curves and set_boundary_assoc hand out. The count must be the one they
// gave: with a smaller one the points of the remaining records would stay allocated.
KXAPI int KX_DRAW_free_boundary(int curve_count, KX_DRAW_boundary_curve* curves) {
    return kx::frame([&] {
        if (curve_count < 0) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The input curve_count is negative.");
        // The points go before the array, since their pointers are stored in it.
        if (curves)
            for (int i = 0; i < curve_count; ++i) KX_free(curves[i].points);
        KX_free(curves);
        return 0;
    });
}

// Makes a chain boundary associative and returns its curves with their defining points. All curves
// are tested before the edit, so one unsuitable curve leaves the boundary as it was.
KXAPI int KX_DRAW_set_boundary_assoc(tag view, int* curve_count, KX_DRAW_boundary_curve** curves) {
    return kx::frame(kx::standard, kx::on_error([&] { Records::take_back(curve_count, curves); }), kx::detail::NoPrologue{}, [&] {
        // The outputs are cleared once the session is known to be open.
        kx::clear(curve_count, curves);
        common_view_checks(view);
        if (DMV_ask_boundary_type(view) != DMV_BOUNDARY_CHAIN)
            raise_tag(KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID, "View tag #%d is not a break line/detail boundary type.",
                      view);
        const tag anchor = VIEW_ask_anchor_point(view);
        // A missing anchor is accepted and passed on as null; one that exists must be a smart
        // point.
        if (anchor != NULL_TAG && SO_is_so(anchor) == 0)
            raise(KX_DRAW_ERR_POINT_SMART_POINT, "Anchor point must be a smart point.");
        if (!curve_count || !curves) raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "An output is a null pointer.");
        VIEW_boundary_segment_t* segs = nullptr;
        int n = 0;
        double tol = 0;
        VIEW_ask_boundary_segments(view, 0, &tol, &segs, &n);
        std::vector<tag> tags;
        {
            const kx::host_ptr<VIEW_boundary_segment_t> held(segs);
            // Just the curve tags are kept. The inner block ends the life of the host array, so a
            // failure to release it is known before anything is changed.
            for (int i = 0; i < n; ++i) tags.push_back(segs[i].curve);
        }
        // The segments could not be given back: nothing is made (the frame
        // takes the failure as the status).
        if (kx::detail::g_release_failure != 0) return 0;
        for (tag c : tags) {
            // Answers 1 to 4 each name a reason why the curve cannot be used and are raised as
            // three different codes; any other answer lets the curve through.
            const int answer = DMV_ask_curve_bp_editable(view, c);
            if (answer == 1) raise_tag(KX_DRAW_ERR_OBJECT_VIEW_INDEPENDENT, "Boundary has a view independent curve #%d.", c);
            if (answer == 2 || answer == 3)
                raise_tag(KX_DRAW_ERR_SPLINE_DEFINED_POINTS_T, "Boundary bcurve #%d is invalid.", c);
            if (answer == 4)
                raise_tag(KX_DRAW_ERR_CURVE_ASSOCIATIVE_HAS_SMART,
                          "Boundary smart curve #%d has invalid associative references.", c);
        }
        // The records are the caller's only when the whole call succeeds
        // (the bracket may still fail when it closes).
        Records records;
        const int st = kx::edit_with_tail([&] {
            // Must come before the records are read: read_curves adds defining points only when
            // the boundary is already associative.
            DMV_set_boundary_smart(view, static_cast<int>(tags.size()), tags.data(), anchor);
            read_curves(view, &tol, records);
            return 0;
        });
        // Done outside the bracket, once its closing status is known. On failure the records
        // object frees everything when it goes out of scope.
        if (st == 0) records.hand_over(curve_count, curves);
        return st;
    });
}

// Exchanges one defining point of an associative chain boundary for another and builds the
// boundary again. Both points must be smart points, and the view must have gone through
// set_boundary_assoc or be associative already.
KXAPI int KX_DRAW_edit_boundary_point(tag defining_point, tag new_point, tag view) {
    return kx::frame([&] {
        if (defining_point == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Defining point tag is null.");
        if (new_point == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "New point tag is null.");
        if (!kd::is_type(defining_point, HOST_TYPE_POINT))
            raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Defining point is not a point type.");
        if (SO_is_so(defining_point) == 0) raise(KX_DRAW_ERR_POINT_SMART_POINT, "Defining point must be a smart point.");
        if (!kd::is_type(new_point, HOST_TYPE_POINT))
            raise(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "New point is not a point type.");
        if (SO_is_so(new_point) == 0) raise(KX_DRAW_ERR_POINT_SMART_POINT, "New point must be a smart point.");
        if (view == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag is null.");
        if (!kd::is_type(view, HOST_TYPE_VIEW))
            raise_tag(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "View tag #%d is not a view type.", view);
        if (VIEW_is_drafting_member(view) == 0)
            raise_tag(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View tag #%d is not a member view.", view);
        if (DMV_ask_boundary_type(view) != DMV_BOUNDARY_CHAIN)
            raise_tag(KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID, "View tag #%d is not a break line/detail boundary type.",
                      view);
        if (DMV_is_boundary_smart(view) == 0)
            raise_tag(KX_DRAW_ERR_BOUNDARY_TYPE_NOT_ASSOCIATIVE, "View tag #%d is not an associative boundary type.",
                      view);
        int n = 0;
        unsigned int* list = nullptr;
        DMV_get_boundary_segments(view, &n, &list);
        // The tags are copied and the host array is freed, as the same list serves the search, the
        // rebuild and the ownership test after a failure.
        const std::vector<tag> tags(list, list + n);
        if (list) SM_free(list);
        int position = 0;
        unsigned int first = 0, second = 0;
        // Finds which curves the point defines, and at what position. One point can belong to two
        // curves, as where they meet, and then second is set as well. A result of 0 is returned as
        // a plain status, without a message.
        if (DMV_get_curves_of_point(view, n, tags.data(), defining_point, &position, &first, &second) == 0)
            return static_cast<int>(KX_DRAW_ERR_UNABLE_EDIT_BOUNDARY_POINT);
        // Takes the second curve when there is one. It has to be among the view's own segments, or
        // the point belongs to something else.
        const tag which = second != 0 ? second : first;
        if (std::find(tags.begin(), tags.end(), which) == tags.end())
            raise_tag(KX_DRAW_ERR_UNABLE_EDIT_BOUNDARY_POINT, "Defining point is not a defining point of the given view #%d.",
                      view);
        // Under a bracket: a host error on the way leaves curves and boundary
        // as they were.
        return kx::edit_with_tail([&] {
        if (DMV_edit_boundary_curve(view, new_point, defining_point, position, first, second) == 0)
            return static_cast<int>(KX_DRAW_ERR_UNABLE_EDIT_BOUNDARY_POINT);
        // The boundary built again over the moved curves.
        VIEW_boundary_segment_t* segs = nullptr;
        int count = 0;
        // The tolerance and the flags are read from the present boundary, so the rebuild keeps the
        // settings it had.
        double tol = 0;
        VIEW_ask_boundary_segments(view, 0, &tol, &segs, &count);
        std::vector<unsigned char> flags;
        for (int i = 0; i < count; ++i) flags.push_back(segs[i].flag != 0 ? 1 : 0);
        if (segs) SM_free(segs);
        // Set by the host when the rebuild fails, and looked at in that case alone.
        unsigned int named = 0;
        const int result = DMV_set_arbitrary_boundary(view, n, tags.data(), flags.data(), tol, &named, 1);
        if (result != 0) {
            // The move is taken back: the boundary and its curves stay as
            // they were.
            DMV_edit_boundary_curve(view, defining_point, new_point, position, first, second);
            // The same rule as in chain_failed, written out here because this path returns a
            // status and does not raise: a curve of the boundary is left alone, and an entity the
            // host made is logged for deletion.
            if (named != NULL_TAG && std::find(tags.begin(), tags.end(), named) == tags.end() &&
                LM_is_list_open(LM_ask_current_list()) != 0)
                UPDATE_log_entity_to_delete(named);
            return reason_of(result).code;
        }
        // Comes after the rebuild has succeeded, so the view is drawn with the new boundary; a
        // view that is not displayed needs no redraw.
        if (DSS_VIEW_is_displayed(view) != 0) {
            const unsigned int shown = view;
            gt684_(&shown);
        }
        return 0;
        });
    });
}
