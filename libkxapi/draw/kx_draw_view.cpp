// Member views of the current drawing: orthographic, auxiliary and detail
// views, imported model views, moving and copying views, the sheet view and
// the current drawing.
#include <cmath>

#include "kx_codes.h"
#include "kx_draw.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/vde.h"
#include "host/base/services/memory.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"

namespace kd = kx::draw;

namespace {

// Lower limit of a view scale. check_scale accepts the limit itself while import wants more than
// it, so 1e-10 passes for a detail view and is refused for an imported one.
constexpr double kMinScale = 1e-10;

// The drawing checks of the creating functions (may_be_other: another
// drawing than the current one is allowed; may_be_current: the current one
// is).
void check_drawing_tag(tag drawing, bool may_be_other, bool may_be_current) {
    // The faults are raised in a fixed order: null tag, wrong type, no current drawing, then the
    // two rules on which drawing it may be. The add functions pass (false, true), so the tag has
    // to equal the current drawing; KX_DRAW_move_view_to_drawing passes (true, false), so it has
    // to differ.
    const tag current = kd::current_drawing();
    if (drawing == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Drawing tag is null.");
    if (!kd::is_type(drawing, HOST_TYPE_DRAWING))
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Drawing tag is not a drawing type tag.");
    if (current == NULL_TAG) kd::fail(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, "No current drawing.");
    if (!may_be_other && drawing != current)
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The drawing tag must be the current drawing.");
    if (!may_be_current && drawing == current)
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The drawing tag must not be the current drawing.");
}

using kd::check_member_view_on_current_drawing;

// A null pointer or a NaN or infinite coordinate gives false before the host is asked, so callers
// can pass their argument on untested and read its coordinates after a true answer.
bool on_drawing(tag drawing, const double point[2]) {
    return point && std::isfinite(point[0]) && std::isfinite(point[1]) && DWG_is_point_on_dwg(drawing, point) != 0;
}

void check_ref(tag drawing, const double ref[2]) {
    if (!on_drawing(drawing, ref))
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The reference point is off the drawing.");
}

// A creation: the new view in *view, or NULL_TAG and 1405069 when the host
// made none.
template <class Make>
int create(tag* view, Make&& make) {
    // The host's answer is written straight into *view, so callers test that pointer for null
    // before they come here. The code for a missing view is shared by orthographic, auxiliary and
    // detail views.
    int status = kx::create_bracketed(0, view, [&] {
        *view = make();
        return *view == NULL_TAG ? KX_DRAW_ERR_NO_DETAIL_VIEW_HAS : 0;
    });
    return status;
}

void check_scale(double scale) {
    // Written as a negated >= so that a NaN scale is refused too: `scale < kMinScale` is false for
    // NaN and would let it through.
    if (!(scale >= kMinScale))
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "View scale is less than or equal to zero.");
}

// Checks of a smart point given to a circular detail view.
void check_point(tag point, const char* missing, const char* not_point, const char* not_smart) {
    // The caller supplies the texts, so one set of tests can tell the centre from the point on the
    // circle. The null test comes first, ahead of the queries that work on the tag.
    if (point == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, missing);
    if (!kd::is_type(point, HOST_TYPE_POINT)) kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, not_point);
    if (SO_is_so(point) == 0) kd::fail(KX_DRAW_ERR_POINT_SMART_POINT, not_smart);
}

// Shared body of the two import functions, which check the drawing tag themselves before calling.
// `checked` is handed to the host and also decides whether an off-drawing answer gets its own
// error here.
int import(tag drawing, tag view, const double ref[2], const view_import_record* info, tag* new_view, bool checked) {
    if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "The view_tag is NULL.");
    if (!kd::is_type(view, HOST_TYPE_VIEW))
        kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag parameter is not a view type.");
    if (VIEW_is_perspective(view) != 0) kd::fail(KX_DRAW_ERR_VIEW_DOES_NOT_EXIST, "Cannot import a perspective view.");
    if (!info) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "The view information is NULL.");
    // Status 2 becomes 1 in the host call below and status 1 becomes 0; without this test a third
    // value would pass silently as status 1.
    if (info->view_status != 1 && info->view_status != 2)
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "View status has invalid value.");
    if (!(info->view_scale > kMinScale) || !std::isfinite(info->view_scale))
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "View scale must be positive.");
    // The anchor is optional: NULL_TAG skips these tests and goes to the host as it is. A given
    // anchor has to be a point, visible in the imported view and smart, tested in that order.
    if (info->anchor_point != NULL_TAG) {
        if (!kd::is_type(info->anchor_point, HOST_TYPE_POINT))
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Anchor point is not a point type.");
        if (ES_VDG_is_visible_in_view(info->anchor_point, view) == 0)
            kd::fail(KX_DRAW_ERR_POINT_NOT_VISIBLE_MEMBER, "Anchor point is not visible in the view.");
        if (SO_is_so(info->anchor_point) == 0)
            kd::fail(KX_DRAW_ERR_POINT_SMART_POINT, "Anchor point must be a smart point.");
    }
    // Here the point has only to be finite. Whether it lies on the drawing is left to the host,
    // whose DMV_IMPORT_OFF_DRAWING answer is handled after the bracket.
    if (!ref || !std::isfinite(ref[0]) || !std::isfinite(ref[1]))
        kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The reference point is not a finite point.");
    if (!new_view) return kx::param(5);
    // Kept outside the lambda because the raw host code is compared again after the bracket has
    // ended, where only `status` would otherwise be left.
    int code = 0;
    const int status = kx::create_bracketed(0, new_view, [&] {
        code = DMV_import_view_with_anchor(view, drawing, ref, info->view_scale, info->use_lt_name,
                                           info->inherit_scale, info->compute_hidden, info->anchor_point,
                                           info->view_status == 2 ? 1 : 0, checked ? 1 : 0, 0, 0, new_view);
        if (code == 0 && *new_view == NULL_TAG) return static_cast<int>(KX_DRAW_ERR_NO_DETAIL_VIEW_HAS);
        return code;
    });
    // With `checked` false this answer is not raised here, and the caller receives the status of
    // the bracket. The anchor error below is raised in both modes.
    if (checked && code == DMV_IMPORT_OFF_DRAWING)
        kd::fail(KX_DRAW_ERR_POINT_NOT_CURRENT_DRAWING, "Reference point is off the drawing.");
    if (code == DMV_IMPORT_ANCHOR_BOUNDARY)
        kd::fail(KX_DRAW_ERR_PARENTS_ANCHOR_POINT_BOUNDARY, "Anchor point cannot lie on a boundary curve.");
    return status;
}

}  // namespace

KXAPI int KX_DRAW_add_orthographic_view(tag drawing, tag parent, int option, const double ref[2], tag* view) {
    return kx::frame([&] {
        // The output is cleared ahead of the checks, so a refusal does not leave an old tag there.
        // A null output pointer is reported last, after faults in the inputs; the other add
        // functions keep this order.
        kx::clear(view);
        check_drawing_tag(drawing, false, true);
        check_member_view_on_current_drawing(parent);
        check_ref(drawing, ref);
        if (!view) return kx::param(5);
        return create(view, [&] { return DMV_create_ortho_view(0, 0, 0, parent, option, ref, 0, 0, 0, 0, 0); });
    });
}

KXAPI int KX_DRAW_add_auxiliary_view(tag drawing, tag parent, tag hinge, const double ref[2], tag* view) {
    return kx::frame([&] {
        kx::clear(view);
        check_drawing_tag(drawing, false, true);
        check_member_view_on_current_drawing(parent);
        check_ref(drawing, ref);
        if (hinge == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Hinge line is required.");
        if (SO_is_so(hinge) == 0) kd::fail(KX_DRAW_ERR_POINT_SMART_POINT, "Hinge line must be a smart vector.");
        if (!view) return kx::param(5);
        return create(view, [&] { return DMV_create_auxiliary_view(parent, hinge, 0, 0, 0, ref, 0, 0, 0, 0, 0); });
    });
}

KXAPI int KX_DRAW_add_detail_view(tag drawing, tag parent, const double corner1[2], const double corner2[2],
                                  double scale, const double ref[2], tag* view) {
    return kx::frame([&] {
        kx::clear(view);
        check_drawing_tag(drawing, false, true);
        check_member_view_on_current_drawing(parent);
        check_scale(scale);
        // on_drawing also refuses null corners, so this has to stay ahead of the subtraction that
        // reads them.
        if (!on_drawing(drawing, corner1) || !on_drawing(drawing, corner2))
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "An input corner position is off the current drawing.");
        // Squared lengths are compared, which avoids a square root. Corners (10, 10) and (10.003,
        // 10.004) give 0.000009 + 0.000016 = 0.000025; with a tolerance of 0.01 the limit is
        // 0.0001, so they count as coincident.
        const double dx = corner1[0] - corner2[0], dy = corner1[1] - corner2[1];
        const double tol = EQ_ask_length_tolerance();
        if (dx * dx + dy * dy <= tol * tol)
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Corner points are coincident.");
        check_ref(drawing, ref);
        if (!view) return kx::param(7);
        return create(view,
                      [&] { return DMV_create_detail_view(parent, corner1, corner2, scale, ref, 0, 0, 0, 0); });
    });
}

KXAPI int KX_DRAW_add_circ_detail_view(tag drawing, tag parent, tag centre, tag on_circle, double scale,
                                       const double ref[2], tag* view) {
    return kx::frame([&] {
        kx::clear(view);
        check_drawing_tag(drawing, false, true);
        check_member_view_on_current_drawing(parent);
        check_point(centre, "Center Point is required.", "Center point is not a point type.",
                    "Center point must be a smart point.");
        // The visibility test sits between the two point checks because it needs a centre already
        // known to be a point. The point on the circle is not put to this test.
        if (ES_VDG_is_visible_in_view(centre, parent) == 0)
            kd::fail(KX_DRAW_ERR_POINT_NOT_VISIBLE_MEMBER, "Center point is not visible in the parent view.");
        check_point(on_circle, "Point on circle is required.", "Point on circle is not a point type.",
                    "Point on circle must be a smart point.");
        check_scale(scale);
        check_ref(drawing, ref);
        if (!view) return kx::param(7);
        return create(view, [&] {
            return DMV_create_circular_detail_view(parent, centre, on_circle, scale, ref, 0, 0, 0, 0);
        });
    });
}

KXAPI void KX_DRAW_initialize_view_info(view_import_record* info) {
    if (!info) return;
    info->view_status = KX_DRAW_ACTIVE_VIEW;
    info->anchor_point = NULL_TAG;
    // A scale of 1 and no anchor pass the tests of import as they stand, so a caller can leave
    // them and change just the fields that differ.
    info->view_scale = 1.0;
    info->use_lt_name = 0;
    info->inherit_scale = 0;
    info->compute_hidden = 1;
}

KXAPI int KX_DRAW_import_view(tag drawing, tag view, const double ref[2], const view_import_record* info,
                              tag* new_view) {
    return kx::frame([&] {
        kx::clear(new_view);
        check_drawing_tag(drawing, false, true);
        return import(drawing, view, ref, info, new_view, true);
    });
}

KXAPI int KX_DRAW_import_view_nocheck(tag drawing, tag view, const double ref[2], const view_import_record* info,
                                      tag* new_view) {
    kx::clear(new_view);
    return kx::frame([&] {
        // Asked under the frame: a host error here is a status, not a crash.
        const tag current = kd::current_drawing();
        // The current drawing is tested first here, in contrast to check_drawing_tag. With no
        // current drawing and a null tag this function reports the missing drawing, while
        // KX_DRAW_import_view reports the null tag.
        if (current == NULL_TAG) kd::fail(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, "No current drawing.");
        if (drawing == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Drawing tag is null.");
        if (!kd::is_type(drawing, HOST_TYPE_DRAWING))
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Drawing tag is not a drawing type tag.");
        if (drawing != current)
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "The drawing tag must be the current drawing.");
        return import(drawing, view, ref, info, new_view, false);
    });
}

KXAPI int KX_DRAW_move_view_to_drawing(tag view, tag drawing) {
    return kx::frame([&] {
        // The target must not be the current drawing while the view must be on it, so the move
        // goes from the current drawing to another one.
        check_drawing_tag(drawing, true, false);
        check_member_view_on_current_drawing(view);
        return kx::edit_with_tail([&] {
            DMV_move_views_to_drawing(&view, 1, drawing);
            return 0;
        });
    });
}

namespace {
// The callers have no drawing argument to validate, so the existence of a current drawing is
// tested here, ahead of the view check, and gets its own error code.
void check_view_to_move(tag view) {
    if (kd::current_drawing() == NULL_TAG) kd::fail(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, "No current drawing.");
    check_member_view_on_current_drawing(view);
}
}  // namespace

KXAPI int KX_DRAW_move_view(tag view, const double ref[2]) {
    return kx::frame([&] {
        check_view_to_move(view);
        if (!on_drawing(kd::current_drawing(), ref))
            kd::fail(KX_DRAW_ERR_VIEW_NOT_LOCATED_DRAWING, "Attempt to move view outside drawing bounds");
        // The host moves by an offset while the caller gives a target. A view whose reference
        // point is at (100, 50) and a target of (130, 40) give the offset (30, -10).
        double at[2];
        DMV_ask_drawing_reference_pt(view, at);
        const double offset[2] = {ref[0] - at[0], ref[1] - at[1]};
        return kx::edit_with_tail([&] {
            DMV_move_views(1, &view, offset);
            return 0;
        });
    });
}

KXAPI int KX_DRAW_copy_view(tag view, tag* copy) {
    return kx::frame([&] {
        kx::clear(copy);
        check_view_to_move(view);
        if (!copy) return kx::param(2);
        return kx::create_bracketed(0, copy, [&] {
            // The host allocates this array; the single tag is taken out of it before it is given
            // back with SM_free.
            unsigned int* copies = nullptr;
            DMV_copy_views(&view, 1, 1, 0, &copies);
            // A host that gives no copy answers 1405069, not a read of an
            // empty array.
            if (!copies) return static_cast<int>(KX_DRAW_ERR_NO_DETAIL_VIEW_HAS);
            *copy = copies[0];
            SM_free(copies);
            const double zero[2] = {0, 0};
            DMV_move_views(1, copy, zero);
            return 0;
        });
    });
}

KXAPI int KX_DRAW_ask_view_of_drawing(tag drawing, tag* sheet_view) {
    return kx::frame([&] {
        kx::clear(sheet_view);
        if (!sheet_view) return kx::param(2);
        *sheet_view = DWG_ask_drawing_view(drawing);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_current_drawing(tag* drawing) {
    return kx::frame([&] {
        kx::clear(drawing);
        if (!drawing) return kx::param(1);
        *drawing = DWG_ask_current_drawing();
        // Having no current drawing is an error for this call, but the output has been written by
        // then and holds NULL_TAG.
        return *drawing == NULL_TAG ? static_cast<int>(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING) : 0;
    });
}
