// Broken views: break regions, their creation, position and removal, and
// the refresh of a region and of the regions placed against it.
#include <algorithm>
#include <set>
#include <vector>

#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw_broken_view.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/boundaries.h"
#include "host/apps/drawing/broken_views.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/display/layout.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"

namespace kd = kx::draw;

namespace {

// Lists, creates, repositions and removes the break regions of drafting member views. Each entry
// point checks its arguments inside kx::frame, and the ones that change the model open
// kx::edit_with_tail only after those checks, so a refused argument never starts an edit. Creation
// goes one of two ways: a view with a chain boundary gets a separate region view, while any other
// view becomes the region itself. Removal has two matching ways, a deletion or a return to the
// automatic boundary. A changed position is passed on to dependent regions by a recursive refresh.
constexpr const char* kModule = "kx_draw_broken_view";

// The text goes in as an argument to "%s", so a percent sign in it is printed and not read as a
// format.
[[noreturn]] void raise(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// The type is tested first, so VIEW_is_drafting_member is asked only about views. NULL_TAG and
// dead tags fail the type test and give false.
bool is_member(tag view) { return kd::is_type(view, HOST_TYPE_VIEW) && VIEW_is_drafting_member(view) != 0; }

// Accepts any drafting member view, not just one of the break region type. Removal uses this
// looser check; reading and setting the position use check_break_region.
void check_region(tag region) {
    if (region == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Input break region tag is null.");
    if (!is_member(region)) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is not a drafting member view.");
}

// check_region has to come first: it makes sure the tag is a view before VIEW_ask_type is called
// on it.
void check_break_region(tag region) {
    check_region(region);
    int type = 0;
    VIEW_ask_type(region, &type);
    if (type != HOST_VIEW_TYPE_BREAK_REGION) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Input break region is not a break region.");
}

// The region placed again, then every region placed against it, depth
// first; each region once per walk.
void refresh_break_region(tag region, std::set<tag>& visited) {
    // The insert fails for a region already seen, which ends the walk even when regions refer to
    // each other. With A and B placed against one another, the walk does A, then B, then meets A
    // again and returns.
    if (!visited.insert(region).second) return;
    // The region's own boundary and location are brought up to date before the recursion, because
    // the regions placed against it depend on them.
    DMV_update_arbitrary_boundary(region);
    DMV_update_view_location(region);
    int n = 0;
    unsigned int* list = nullptr;
    VIEW_ask_breaks(region, &n, &list);
    std::vector<tag> after;
    {
        // The inner block releases the host's list before the recursion starts, so a deep chain of
        // regions does not hold one list per level. Only the copy in after is used from there on.
        const kx::host_ptr<unsigned int> held(list);
        after.assign(list, list + n);
    }
    for (tag t : after) refresh_break_region(t, visited);
}

// The text is a format string for ERROR_raise, with at most one %d for the tag of the curve at
// fault.
struct Reason {
    int code;
    const char* text;
};
// Turns the result of DMV_set_arbitrary_boundary into the caller's code and text. A result outside
// the five listed cases gets the default, whose text has no %d; the tag passed along with it is
// then ignored.
Reason reason_of(int host) {
    switch (host) {
        case DMV_CHAIN_DISCONNECTED: return {KX_DRAW_ERR_CURVE_DISCONNECTED_PREVIOUS_CURVE, "View Boundary curve tag %d is disconnected."};
        case DMV_CHAIN_CROSSING: return {KX_DRAW_ERR_CURVE_CROSSES_PREVIOUS_CURVE, "View Boundary curve tag %d crosses another curve."};
        case DMV_CHAIN_SELF_INTERSECTING: return {KX_DRAW_ERR_CURVE_SELF_INTERSECTING, "View Boundary curve tag %d is self-intersecting."};
        case DMV_CHAIN_NON_MANIFOLD: return {KX_DRAW_ERR_CURVE_FORMS_NON_MANIFOLD, "View Boundary curve tag %d forms a non-manifold region."};
        case DMV_CHAIN_POINT: return {KX_DRAW_ERR_NO_CURVES_BOUNDARY_CURVES, "View Boundary curve tag %d projects to a point."};
        default: return {KX_DRAW_ERR_CURVES_DO_NOT_FORM, "The break region's boundary fails for undetermined reason."};
    }
}

}  // namespace

// Both outputs are emptied before the frame is entered, so a failed check leaves a count of 0 and
// a null list. On success the caller owns the returned array, which is a copy in host memory to be
// freed with SM_free.
KXAPI int KX_DRAW_ask_break_regions(tag view, int* count, tag** regions) {
    if (count) *count = 0;
    if (regions) *regions = nullptr;
    // A release failing on the way out fails the call: the copy handed
    // over goes back then.
    const auto take_back = [&] {
        if (count && regions) {
            *count = 0;
            // The caller's pointer is set to null before the block is released, so it cannot be
            // left pointing at freed memory even if the release fails.
            if (tag* given = std::exchange(*regions, nullptr)) kx::release([given] { SM_free(given); }, true);
        }
    };
    // take_back is handed over as the error action: it also covers a failure that comes after the
    // body has filled the outputs.
    return kx::frame(kx::standard, kx::on_error(take_back), kx::detail::NoPrologue{}, [&] {
        if (view == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is null.");
        if (!is_member(view)) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is not a drafting member view.");
        // Missing outputs are refused only after the view has been checked, so a call that is
        // wrong in both ways reports the view.
        if (!count || !regions) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "An output is a null pointer.");
        int n = 0;
        unsigned int* list = nullptr;
        VIEW_ask_breaks(view, &n, &list);
        // Two owners are at work here: held frees the host's list on every way out, and copy frees
        // the caller's array until release() hands it over.
        const kx::host_ptr<unsigned int> held(list);
        kx::host_ptr<tag> copy(kx::copy_array(n, list));
        *count = copy ? n : 0;
        *regions = copy.release();
        return 0;
    });
}

// The checks run in a fixed order (view, anchor point, curves, output), and that order decides
// which code a call with several mistakes gets. On success the region is either a new view or the
// input view itself, so a caller must not assume that the two tags differ.
KXAPI int KX_DRAW_create_break_region(tag view, tag anchor_point, int curve_count,
                                      const KX_DRAW_break_region_curve* curves, tag* region) {
    if (region) *region = NULL_TAG;
    return kx::frame([&] {
        if (view == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is null.");
        if (!is_member(view)) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is not a drafting member view.");
        if (anchor_point == NULL_TAG) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Anchor point of the break region is a null tag.");
        if (!kd::is_type(anchor_point, HOST_TYPE_POINT) || SO_is_so(anchor_point) == 0)
            raise(KX_DRAW_ERR_POINT_SMART_POINT, "Anchor point of the break region must be a smart point.");
        if (curve_count <= 0 || !curves)
            raise(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "There are no boundary curves in the break region.");
        // The three tests rely on their order: the dependency on the view is asked only for a tag
        // that is not null and still has an object behind it. One bad curve refuses the whole set.
        for (int i = 0; i < curve_count; ++i)
            if (curves[i].curve == NULL_TAG || TAG_ask_pointer_of_tag(curves[i].curve) == nullptr ||
                ES_VDG_is_dependent_in_view(curves[i].curve, view) == 0)
                raise(KX_DRAW_ERR_OBJECT_VIEW_INDEPENDENT, "Break region curves must be view dependent.");
        // Nowhere to put the region: refused once the curves have passed.
        if (!region) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "The region output is a null pointer.");
        // Three parallel arrays, one entry per curve in the caller's order, as the host calls take
        // them.
        std::vector<tag> tags;
        std::vector<unsigned char> first, second;
        for (int i = 0; i < curve_count; ++i) {
            tags.push_back(curves[i].curve);
            first.push_back(curves[i].first_flag != 0 ? 1 : 0);
            // The first flag wins over the second. A curve with both flags set goes in as first 1,
            // second 0; with only the second set it goes in as 0 and 1.
            second.push_back(curves[i].first_flag == 0 && curves[i].second_flag != 0 ? 1 : 0);
        }
        return kx::edit_with_tail([&] {
        // A view that already has a chain boundary keeps it and gets a separate region view.
        // Otherwise the branch below gives the view itself the new boundary.
        if (DMV_ask_boundary_type(view) == DMV_BOUNDARY_CHAIN) {
            unsigned int named = 0;
            *region = DMV_create_break_view(view, curve_count, tags.data(), first.data(), second.data(), anchor_point,
                                            0, 0.25, 0, 0, 0, &named);
            UPDATE_do_update();
            return 0;
        }
        // The view's own boundary becomes the break boundary; its anchor
        // follows only when the boundary is made, so a failure leaves both.
        unsigned int named = 0;
        const int result = DMV_set_arbitrary_boundary(view, curve_count, tags.data(), first.data(), srfc1_[0],
                                                      &named, 1);
        if (result != 0) {
            // The entity named by a failed call is logged for deletion only if it is not one of
            // the caller's own curves and an edit list is open. The caller's curves therefore
            // survive the failure.
            if (named != NULL_TAG && std::find(tags.begin(), tags.end(), named) == tags.end() &&
                LM_is_list_open(LM_ask_current_list()) != 0)
                UPDATE_log_entity_to_delete(named);
            const Reason r = reason_of(result);
            // Raising here leaves the edit before the anchor, the update or the output is touched,
            // so region stays NULL_TAG.
            ERROR_raise(kModule, 0, r.code, r.text, named);
        }
        if (VIEW_ask_anchor_point(view) != anchor_point) DMV_set_anchor_point(view, anchor_point);
        UPDATE_do_update();
        *region = view;
        return 0;
        });
    });
}

// Fills the caller's record in place, with the primary view as parent_view and six position
// values. A record read here can be passed to KX_DRAW_set_break_region_data, which uses the same
// order.
KXAPI int KX_DRAW_ask_break_region_data(tag region, KX_DRAW_break_region_data* data) {
    return kx::frame([&] {
        check_break_region(region);
        if (!data) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "The data output is a null pointer.");
        data->parent_view = VIEW_ask_primary_view(region);
        // The host keeps the middle two values the other way round.
        VIEW_ask_break_position(region, &data->position_kind, &data->position_value, &data->position_a,
                                &data->position_c, &data->position_b, &data->position_d);
        return 0;
    });
}

// Writes the position values and ignores parent_view, so a region cannot be moved to another view
// this way. The middle values are swapped exactly as in the reading function: position_c goes in
// fourth and position_b fifth, so reading and writing back keeps each value in its field.
KXAPI int KX_DRAW_set_break_region_data(tag region, const KX_DRAW_break_region_data* data) {
    return kx::frame([&] {
        check_break_region(region);
        if (!data) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "The data is a null pointer.");
        return kx::edit_with_tail([&] {
            VIEW_set_break_position(region, data->position_kind, data->position_value, data->position_a,
                                    data->position_c, data->position_b, data->position_d);
            // The set starts empty for each call, since it records one walk only. The walk runs
            // inside the edit, so the dependent regions change together with the position.
            std::set<tag> visited;
            refresh_break_region(region, visited);
            return 0;
        });
    });
}

KXAPI int KX_DRAW_remove_break_region(tag region) {
    return kx::frame([&] {
        check_region(region);
        int n = 0;
        VIEW_ask_breaks(region, &n, nullptr);
        if (n > 1) raise(KX_DRAW_ERR_INPUT_TAG_NULL, "Cannot delete break region referenced by another region.");
        return kx::edit_with_tail([&] {
            // An unbroken primary view means that the region is the view itself, so it gets its
            // automatic boundary back and is not deleted. Otherwise the region is a view of its
            // own and is deleted.
            if (VIEW_is_broken(VIEW_ask_primary_view(region)) == 0) {
                DMV_set_automatic_boundary(region);
            } else {
                const unsigned int one = region;
                // A return of 0 means that nothing was deleted and is raised as an error, so the
                // call does not report success with the region still there.
                if (DMV_delete_views(1, &one) == 0)
                    raise(KX_DRAW_ERR_INPUT_TAG_NULL, "The break region is not on the current drawing.");
            }
            return 0;
        });
    });
}
