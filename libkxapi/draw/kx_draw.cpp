// Drawings of the work part: create, open, delete, rename, their views,
// the display state, member-view reference points, borders and status, and
// plot data.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "kx_codes.h"
#include "kx_draw.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "libkxapi/draw/kx_draw_open.h"
#include "libkxapi/draw/kx_view_lookup.h"

#include "host/apps/drawing/drawings.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/model/display/settings.h"
#include "host/platform/system/system.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace kx::draw {
namespace {
// Checks requests about drawings and their member views, turns caller codes into host codes and
// calls the host drawing services, with kx::frame turning the outcome into a status. In many calls
// a null tag stands for the current drawing or the work view. Refusals mostly leave through
// kd::fail, which raises, while a missing output pointer returns kx::param with its argument
// position. Most edits run inside kx::edit_with_tail or kx::create_bracketed, after the argument
// checks, so a refused argument has changed nothing. The helpers keep no state of their own: what
// the calls share is the host's current drawing, work view and display state.
constexpr const char* kModule = "kx_draw";
}  // namespace

// The text goes in as an argument to a fixed format, so a percent sign in a message is printed and
// not read as a conversion. Callers write no return after it: they count on the raise leaving
// them, and the next line already relies on the check having passed.
void fail(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// The three tests must keep this order: a null tag is dropped first, then a tag with no object
// behind it, and only an existing entity is asked for its type. A dead tag therefore answers
// false, and callers report a wrong type for it.
bool is_type(tag object, int type) {
    return object != NULL_TAG && TAG_ask_pointer_of_tag(object) != nullptr && RM_ask_entity_type(object) == type;
}

// dsp800_ writes through an int pointer, so the drawing passes through a local int and is cast to
// a tag. Callers compare the result with NULL_TAG to learn whether any drawing is current.
tag current_drawing() {
    int d = 0;
    dsp800_(&d);
    return static_cast<tag>(d);
}

// Raises a different code for a null tag, for an object that is no view and for a view that is no
// drafting member. The type test stands before VIEW_is_drafting_member so that the view service is
// asked about a real view.
void check_member_view(tag view) {
    if (view == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag is null.");
    if (!is_type(view, HOST_TYPE_VIEW)) fail(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW, "View tag parameter is not a view type.");
    if (VIEW_is_drafting_member(view) == 0)
        ERROR_raise(kModule, 0, KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View tag #%u is not a member view.", view);
}

// Membership is settled first, so the drawing is asked of a proven member view. A member view that
// lies on some other drawing is refused here, even though check_member_view accepts it.
void check_member_view_on_current_drawing(tag view) {
    check_member_view(view);
    if (DMV_ask_drawing_of_view(view) != current_drawing())
        ERROR_raise(kModule, 0, KX_DRAW_ERR_VIEW_NOT_CURRENT_DRAWING, "View tag #%u is not on the current drawing.",
                    view);
}

// True when the work part is not the root part. Creating a drawing, opening one and changing the
// display state are refused in that situation.
bool design_in_context() { return CONTEXT_ask_work_part() != CONTEXT_ask_root_part(); }
bool view_expanded() { return DMV_is_view_expanded() != 0; }

// Caller and host number the units the opposite way round: caller 1 (metric) is host 2 and caller
// 2 (English) is host 1. Any value other than 1 also gives host 1, so the caller's value must be
// checked before, as create does.
int host_units(int units) { return units == 1 ? 2 : 1; }
// The same swap as for units, with the same need for an earlier check: a stray 7 would come out as
// host 1 and look valid.
int host_projection(int projection) { return projection == 1 ? 2 : 1; }
// Inverse of host_units for the two valid codes; a host value other than 2 is reported as caller
// 2.
int caller_units(int host) { return host == 2 ? 1 : 2; }
// Unlike caller_units, this keeps an unknown host value apart: 2 gives 1, 1 gives 2 and anything
// else gives 0.
int caller_projection(int host) { return host == 2 ? 1 : host == 1 ? 2 : 0; }

// The codes are permuted, not shifted, so no arithmetic can replace the table. An unknown width
// gives 0, which caller_width in turn does not know: 5 becomes 0 here and -1 on the way back.
int host_width(int width) {
    switch (width) {
        case 0: return 2;
        case 1: return 3;
        case 2: return 1;
        default: return 0;
    }
}
// Must stay the exact inverse of host_width: 0 goes to 2 and back to 0, 1 to 3 and back, 2 to 1
// and back. The -1 cannot be mistaken for a width, since 0 is a valid caller code.
int caller_width(int host) {
    switch (host) {
        case 2: return 0;
        case 3: return 1;
        case 1: return 2;
        default: return -1;
    }
}

// Returns the raw status of the lookup, which callers compare with kx::view::kFound or with
// kNameFree and kNameRefused. The name must not be null, because its length is measured at once.
// found may be null when the status alone matters.
int lookup_status(const char* name, int context, tag* found) {
    counted_name counted{};
    // The copy is limited to the room in the record and takes no terminator, since count carries
    // the length. A longer name would be looked up by its first KX_COUNTED_NAME_ROOM characters;
    // create and rename limit the length before they come here.
    const std::size_t n = strnlen(name, KX_COUNTED_NAME_ROOM);
    counted.count = static_cast<int>(n);
    std::memcpy(counted.text, name, n);
    int sequence = 0, current = 0, status = 0;
    tag object = NULL_TAG;
    kx::view::lookup_name(&counted, &context, &object, &sequence, &current, &status);
    if (found) *found = object;
    return status;
}

}  // namespace kx::draw

namespace kd = kx::draw;

namespace {

// Both constants join the context, times ten, with the reason. They fit lookups made with
// KX_VIEW_CONTEXT_DRAWINGS alone; the lookups among views in this code are compared with kFound
// instead.
constexpr int kNameFree = 10 * KX_VIEW_CONTEXT_DRAWINGS + kx::view::kNoSuchName;      // 21
constexpr int kNameRefused = 10 * KX_VIEW_CONTEXT_DRAWINGS + kx::view::kInvalidName;  // 22

// A drawing given or the current one; raises 1405048 with the text when
// there is none.
tag drawing_or_current(tag drawing, const char* none) {
    // A given tag is returned as it is, with no test of its type. The callers therefore run
    // is_type on the result before they hand it to a drawing service.
    if (drawing != NULL_TAG) return drawing;
    const tag d = kd::current_drawing();
    if (d == NULL_TAG) kd::fail(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, none);
    return d;
}

// The result is unchecked whichever way it was found, so callers test its type or membership
// before they use it.
tag view_or_work(tag view) { return view != NULL_TAG ? view : DSS_VIEW_ask_work_view(); }

// The drawing name checks that create and rename share.
void check_name_length(const char* name, const char* missing) {
    // Covers null as well as empty, so the length below is measured on a real string. The text
    // differs per caller because create speaks of the drawing name and rename of the new one.
    if (!name || !*name) kd::fail(KX_DRAW_ERR_DRAWING_NAME_INVALID, missing);
    // Looking one character past the limit is enough to tell the cases apart without reading a
    // long string to its end: a name of 30 characters measures 30 and passes, one of 31 or of 500
    // measures 31 and is refused.
    if (strnlen(name, KX_DRAW_MAX_NAME + 1) > KX_DRAW_MAX_NAME)
        kd::fail(KX_DRAW_ERR_DRAWING_NAME_INVALID, "Drawing name length is too long. 30 characters max.");
}

// Tag arrays for the caller: a copy in host memory (null for none).
tag* copy_tags(const std::vector<tag>& tags) {
    // An empty list gives a null pointer and no allocation, so a caller who sees a count of 0 has
    // nothing to free.
    if (tags.empty()) return nullptr;
    // The array is the caller's from the moment it is stored in an output; nothing here keeps a
    // reference to it.
    auto* out = static_cast<tag*>(SM_alloc(tags.size() * sizeof(tag)));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

// Takes the host's array over into a vector and frees it here, so callers need not handle host
// memory. The search covers the work part, not every loaded part.
std::vector<tag> drawings_of_work_part() {
    int n = 0;
    unsigned int* all = nullptr;
    RM_ask_all_entities_by_type(CONTEXT_ask_work_part(), HOST_TYPE_DRAWING, &n, &all);
    // With no drawings a null array and a count of 0 give an empty range, so no separate case is
    // needed.
    std::vector<tag> out(all, all + n);
    if (all) SM_free(all);
    return out;
}

// Collects the member views in the host's order. The drawing must already be known to be one, as
// ask_views makes sure.
std::vector<tag> member_views(tag drawing) {
    int n = 0;
    rm503_(&drawing, &n);
    std::vector<tag> out;
    // The host numbers member views from 1, so the loop runs through n inclusive: for n = 3 it
    // asks for 1, 2 and 3.
    for (int i = 1; i <= n; ++i) out.push_back(DWG_ask_member_view(drawing, i));
    return out;
}

// A quiet form of kd::check_member_view: null, dead and non-view tags answer false instead of
// raising, so each caller can raise its own text.
bool is_member_view(tag view) { return kd::is_type(view, HOST_TYPE_VIEW) && VIEW_is_drafting_member(view) != 0; }

}  // namespace

// The refusals come in a fixed order: context and expanded view, the name, the two pointers, then
// units, projection, size and scale. A call with several faults reports the first of them, so
// moving a check changes the status that callers see.
KXAPI int KX_DRAW_create_drawing(const char* name, const drawing_info_record* info, tag* drawing) {
    return kx::frame([&] {
        if (kd::design_in_context())
            kd::fail(KX_DRAW_ERR_DRAWING_NOT_ALLOWED_IF, "Cannot create drawing if design in context.");
        if (kd::view_expanded())
            kd::fail(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot create drawing while work in member view.");
        // Tested ahead of the clear below, so a call refused up to this point has not had its
        // output cleared by this function.
        if (!name || !*name) kd::fail(KX_DRAW_ERR_DRAWING_NAME_INVALID, "Drawing name is not given.");
        kx::clear(drawing);
        check_name_length(name, "Drawing name is not given.");
        const int lookup = kd::lookup_status(name, KX_VIEW_CONTEXT_DRAWINGS, nullptr);
        // A status other than free is not yet a clash. The name is then sought among the drawings
        // themselves, and a hit is reported as a duplicate before a badly formed name is reported
        // as invalid. Any other status goes on to the next check.
        if (lookup != kNameFree) {
            if (DWG_ask_drawing_by_name(name) != NULL_TAG)
                kd::fail(KX_DRAW_ERR_DRAWING_ALREADY_EXISTS_NAME, "Drawing already exists with that name.");
            if (lookup == kNameRefused) kd::fail(KX_DRAW_ERR_DRAWING_NAME_INVALID, "Drawing name is invalid.");
        }
        // A drawing name must be free among the views too, since a drawing has a sheet view that
        // is renamed along with it.
        if (kd::lookup_status(name, KX_VIEW_CONTEXT_VIEWS, nullptr) == kx::view::kFound)
            kd::fail(KX_DRAW_ERR_VIEW_ALREADY_EXISTS_NAME, "A view already exists with that name.");
        // The record and the output are first needed here: the name's
        // refusals come before them.
        if (!info) return kx::param(2);
        if (!drawing) return kx::param(3);
        if (info->units != 1 && info->units != 2)
            kd::fail(KX_DRAW_ERR_INVALID_DRAWING_UNITS_USE, "Invalid units, use Metric or English.");
        if (info->projection_angle != 1 && info->projection_angle != 2)
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER,
                     "Invalid projection angle, use first or third angle projection.");
        // From here on the host's numbering is used: a metric drawing, units 1, has hu = 2.
        const int hu = kd::host_units(info->units);
        // The order is height, then width. The custom size below fills it that way, and both host
        // calls at the end take the same array.
        double size[2] = {0, 0};
        if (info->size_state == KX_DRAW_METRIC_SIZE || info->size_state == KX_DRAW_ENGLISH_SIZE) {
            const int code = info->size.size_code;
            const bool metric_state = info->size_state == KX_DRAW_METRIC_SIZE;
            // The size state sets the range of codes, 1 to 5 for metric and 1 to 8 for English,
            // whatever units the drawing has.
            if (code < 1 || code > (metric_state ? 5 : 8))
                kd::fail(KX_DRAW_ERR_INVALID_DRAWING_SIZE_CODE,
                         metric_state ? "Invalid metric size code." : "Invalid english size code.");
            // The units choose the table: it must hold the code.
            if (info->units == 1 && code > 5)
                kd::fail(KX_DRAW_ERR_INVALID_DRAWING_SIZE_CODE, "Invalid size code for a metric drawing.");
            // Table and row both count from 0. Metric units give hu = 2 and so table 1, and size
            // code 3 gives row 2. The checks above keep both indexes in range, which this call
            // depends on.
            DRAW_get_std_dims(hu - 1, code - 1, size);
        } else if (info->size_state == KX_DRAW_CUSTOM_SIZE) {
            size[0] = info->size.custom_size.height;
            size[1] = info->size.custom_size.width;
            // Written as a negated comparison so that a NaN, which compares false with everything,
            // is refused as well; isfinite then catches infinity.
            if (!(size[0] > 0) || !(size[1] > 0) || !std::isfinite(size[0]) || !std::isfinite(size[1]))
                kd::fail(KX_DRAW_ERR_INVALID_CUSTOM_DRAWING_SIZES, "Size of the drawing must be greater than zero.");
        } else {
            kd::fail(KX_DRAW_ERR_INVALID_CUSTOM_DRAWING_SIZES,
                     "Invalid size state.  Must be standard metric or english size codes or customized size.");
        }
        // The same form as for the sizes: zero, negative, NaN and infinite scales all end here.
        if (!(info->drawing_scale > 0) || !std::isfinite(info->drawing_scale))
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Drawing scale must be greater than zero.");
        // The host takes the scale as a pair, and the caller's single number goes in with 1.0
        // beside it: a drawing_scale of 0.5 is passed as 0.5 and 1.0.
        const double scale[2] = {info->drawing_scale, 1.0};
        const int hp = kd::host_projection(info->projection_angle);
        // Every check is done before the bracket opens, and the new tag is written to the output
        // inside it.
        return kx::create_bracketed(0, drawing, [&] {
            *drawing = DWG_create_drawing(name, hu, size, scale, hp);
            // Takes the same values as the create call but in another order, with the units after
            // the scale. All of them are plain numbers or arrays, so a swapped pair of ints would
            // still compile.
            DWG_set_parms(NULL_TAG, size, scale, hu, hp, "", 0);
            return 0;
        });
    });
}

// Has no frame of its own: it raises, so it must be called from inside one, as
// KX_DRAW_open_drawing does.
int kx::draw::open_drawing(tag drawing) {
    if (drawing == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input drawing tag is null.");
    if (!kd::is_type(drawing, HOST_TYPE_DRAWING))
        kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input drawing tag is not a drawing.");
    if (kd::view_expanded()) kd::fail(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot open drawing while work in member view.");
    if (kd::design_in_context())
        kd::fail(KX_DRAW_ERR_DRAWING_NOT_ALLOWED_IF, "Cannot open drawing if design in context.");
    return kx::edit_with_tail([&] {
        // The current drawing is closed before the new one is retrieved. There is no exception for
        // the drawing that is already current: it is closed and retrieved again.
        if (kd::current_drawing() != NULL_TAG) {
            const int close = 1;
            gt673g_(&close);
        }
        DWG_retrieve_drawing(drawing);
        return 0;
    });
}

KXAPI int KX_DRAW_open_drawing(tag drawing) {
    return kx::frame([&] { return kd::open_drawing(drawing); });
}

// Whether the drawing may go is decided by the host's result and not by a test here. Any non-zero
// result is reported with the same code and text.
KXAPI int KX_DRAW_delete_drawing(tag drawing) {
    return kx::frame([&] {
        if (drawing == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input drawing tag is null.");
        if (!kd::is_type(drawing, HOST_TYPE_DRAWING))
            kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input drawing tag is not a drawing.");
        if (DWG_delete_drawing(drawing) != 0)
            kd::fail(KX_DRAW_ERR_CANNOT_DELETE_DRAWING_IF, "Cannot delete the drawing if it is displayed.");
        return 0;
    });
}

// A null drawing means the current one. The name is judged before the type of the drawing, so a
// bad name given together with a wrong tag reports the name.
KXAPI int KX_DRAW_rename_drawing(tag drawing, const char* new_name) {
    return kx::frame([&] {
        const tag d = drawing_or_current(drawing, "There is no current drawing");
        check_name_length(new_name, "New drawing name is not given.");
        const int lookup = kd::lookup_status(new_name, KX_VIEW_CONTEXT_DRAWINGS, nullptr);
        if (lookup == kNameRefused) kd::fail(KX_DRAW_ERR_DRAWING_NAME_INVALID, "New drawing name is invalid.");
        // The drawing being renamed is not treated apart: giving it the name it already has finds
        // that very name and is refused as a duplicate.
        if (lookup == kx::view::kFound)
            kd::fail(KX_DRAW_ERR_DRAWING_ALREADY_EXISTS_NAME, "A drawing already exists with that name.");
        if (kd::lookup_status(new_name, KX_VIEW_CONTEXT_VIEWS, nullptr) == kx::view::kFound)
            kd::fail(KX_DRAW_ERR_VIEW_ALREADY_EXISTS_NAME, "A view already exists with that name.");
        // Only a drawing is renamed (and its sheet view with it).
        if (!kd::is_type(d, HOST_TYPE_DRAWING))
            kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input drawing tag is not a drawing.");
        return kx::edit_with_tail([&] {
            int result = 0;
            // The length is passed without the terminator. A name can pass the lookup and still be
            // refused by the entity store, hence the second check on the result.
            ES_add_entity_name(d, new_name, static_cast<int>(std::strlen(new_name)), &result);
            if (result != 0) kd::fail(KX_DRAW_ERR_DRAWING_NAME_INVALID, "New drawing name is invalid.");
            // Gets the drawing and no name, so it belongs after the entity has been given its new
            // one.
            DWG_rename_sheet_view(d);
            // The sheet view is handed to gt684_ just when the suppress setting is 2; with another
            // setting the names change and the display is left alone.
            if (DSS_ask_suppress_display() == 2) {
                const unsigned int sheet = DWG_ask_drawing_view(d);
                gt684_(&sheet);
            }
            return 0;
        });
    });
}

namespace {
// Serves both the list and the count. The first function clears and checks the outputs before the
// second one runs, so a failure later leaves a count of 0 and a null list.
int ask_drawings(int* count, tag** drawings) {
    return kx::frame(
        [&] {
            kx::clear(count, drawings);
            return kx::check({{count, 1}});
        },
        [&] {
            const std::vector<tag> all = drawings_of_work_part();
            *count = static_cast<int>(all.size());
            // The count call passes null here, and then no array is allocated.
            if (drawings) *drawings = copy_tags(all);
            return 0;
        });
}

}  // namespace

KXAPI int KX_DRAW_ask_drawings(int* count, tag** drawings) { return ask_drawings(count, drawings); }
KXAPI int KX_DRAW_ask_num_drawings(int* count) { return ask_drawings(count, nullptr); }

namespace {
// Unlike ask_drawings, this tests the count pointer after the drawing, so a wrong drawing is
// reported ahead of a missing output.
int ask_views(tag drawing, int* count, tag** views) {
    return kx::frame(
        [&] {
            kx::clear(count, views);
            return 0;
        },
        [&] {
            const tag d = drawing_or_current(drawing, "No drawing was input and there is no current drawing");
            if (!kd::is_type(d, HOST_TYPE_DRAWING))
                kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input tag is not a drawing.");
            if (!count) return kx::param(2);
            const std::vector<tag> all = member_views(d);
            *count = static_cast<int>(all.size());
            // With a null views pointer the member views are still collected, as the count comes
            // from the list itself.
            if (views) *views = copy_tags(all);
            return 0;
        });
}

}  // namespace

KXAPI int KX_DRAW_ask_views(tag drawing, int* count, tag** views) { return ask_views(drawing, count, views); }
KXAPI int KX_DRAW_ask_num_views(tag drawing, int* count) { return ask_views(drawing, count, nullptr); }

// Accepts a member view or a drawing sheet and asks a different service for each:
// DMV_ask_drawing_of_view for the member view, DWG_ask_drawing_of_view for the sheet.
KXAPI int KX_DRAW_ask_drawing_of_view(tag view, tag* drawing) {
    return kx::frame(
        [&] {
            kx::clear(drawing);
            return 0;
        },
        [&] {
            if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_VIEW_DOES_NOT_EXIST, "No view tag was input.");
            // An object that is no view is neither a member view nor a
            // sheet: the same refusal, without asking the view service.
            const bool member = kd::is_type(view, HOST_TYPE_VIEW) && VIEW_is_drafting_member(view) != 0;
            // Stays 0 for anything that is not a view, which the sheet test below then refuses
            // along with views of other types.
            int type = 0;
            if (!member && kd::is_type(view, HOST_TYPE_VIEW)) VIEW_ask_type(view, &type);
            if (!member && type != HOST_VIEW_TYPE_SHEET)
                kd::fail(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View must be a member view or drawing sheet");
            if (!drawing) return kx::param(2);
            *drawing = member ? DMV_ask_drawing_of_view(view) : DWG_ask_drawing_of_view(view);
            return 0;
        });
}

// Switching needs more than a stored state: depending on the current application the host display
// is set or the drafting environment is entered or left. The stored state is written last, and
// just when no step was refused.
KXAPI int KX_DRAW_set_display_state(int state) {
    return kx::frame([&] {
        if (state != KX_DRAW_MODELING_VIEW && state != KX_DRAW_DRAWING_VIEW)
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid drawing state, use modeling or drafting view.");
        if (kd::view_expanded())
            kd::fail(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot set drawing state while work in member view.");
        if (kd::design_in_context())
            kd::fail(KX_DRAW_ERR_DRAWING_NOT_ALLOWED_IF, "Cannot set drawing state if design in context.");
        return kx::edit_with_tail([&] {
            const tag current = kd::current_drawing();
            // The application decides the route. In application 1 DWG_set_display makes the change
            // in both directions; elsewhere the modeling view is reached by leaving the drafting
            // environment.
            const int application = *APP_ask_current_application();
            int status = 0;
            if (state == KX_DRAW_MODELING_VIEW) {
                if (application == 1) DWG_set_display(1);
                else DC_exit_draft_env();
            } else if (current == NULL_TAG) {
                // Reached when no drawing is current. Without one in the layout there is nothing
                // to show, and the code is kept in status and returned, not raised. With a drawing
                // already current this whole part is passed over.
                if (!DWG_exists_in_layout()) {
                    status = KX_DRAW_ERR_NO_DRAWING_VIEW_AVAILABLE;
                } else if (application == 1) {
                    DWG_set_display(2);
                } else if (application == 0 || application == 47 || application == 48) {
                    // The state is set before the drafting environment is entered, and the common
                    // line below sets the requested state once more afterwards.
                    DWG_set_display_state(2);
                    DC_enter_draft_env();
                }
            }
            // A refusal leaves the display as it was.
            if (status == 0) DWG_set_display_state(state);
            return status;
        });
    });
}

KXAPI int KX_DRAW_ask_display_state(int* state) {
    return kx::frame(
        [&] {
            kx::clear(state);
            return kx::check({{state, 1}});
        },
        [&] {
            const int s = DWG_ask_display_state();
            // A host state of 0 means there is no display state to report, so it becomes an error
            // and not a value for the caller.
            if (s == 0) kd::fail(KX_DRAW_ERR_UNABLE_OBTAIN_DRAWING_DISPLAY, "Unable to obtain drawing display data.");
            *state = s;
            return 0;
        });
}

// The point is zeroed first, so a refused view leaves 0, 0 in it and not an old position. The
// pointer itself is tested after the view.
KXAPI int KX_DRAW_ask_drawing_ref_pt(tag view, double point[2]) {
    return kx::frame(
        [&] {
            if (point) point[0] = point[1] = 0;
            return 0;
        },
        [&] {
            const tag v = view_or_work(view);
            if (!is_member_view(v)) kd::fail(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View must be a member view.");
            if (!point) return kx::param(2);
            DMV_ask_drawing_reference_pt(v, point);
            return 0;
        });
}

// Moves a member view so that its reference point lands on the given one. A null drawing or view
// falls back to the current drawing and the work view, but a drawing given by tag must be the
// current one too.
KXAPI int KX_DRAW_set_drawing_ref_pt(tag drawing, tag view, const double point[2]) {
    return kx::frame(
        [&] {
            const tag d = drawing != NULL_TAG ? drawing : kd::current_drawing();
            const tag v = view_or_work(view);
            if (d == NULL_TAG || v == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Drawing and View must be input");
            if (d != kd::current_drawing())
                kd::fail(KX_DRAW_ERR_INPUT_DRAWING_TAG_NOT, "Drawing is not the current drawing.");
            if (!kd::is_type(d, HOST_TYPE_DRAWING))
                kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Tag input is not a drawing");
            if (!kd::is_type(v, HOST_TYPE_VIEW)) kd::fail(KX_DRAW_ERR_VIEW_DOES_NOT_EXIST, "Invalid view input");
            if (!VIEW_is_drafting_member(v)) kd::fail(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View must be a member view");
            if (kd::view_expanded())
                kd::fail(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot set drawing reference pt while work in member view.");
            if (DMV_ask_drawing_of_view(v) != d)
                kd::fail(KX_DRAW_ERR_VIEW_NOT_LOCATED_DRAWING, "View is not located on the drawing.");
            if (!point) return kx::param(3);
            // Needs a drawing known to be valid, and is the last test before anything moves.
            if (!DWG_is_point_on_dwg(d, point))
                kd::fail(KX_DRAW_ERR_VIEW_POSITION_NOT_LOCATED, "View position is not located on the drawing.");
            return kx::edit_with_tail([&] {
                double before[2] = {0, 0};
                // Must be read before the move; afterwards the old position is gone and the offset
                // for the annotations could not be found.
                DMV_ask_drawing_reference_pt(v, before);
                if (!DMV_relocate_view(v, point))
                    kd::fail(KX_DRAW_ERR_UNABLE_SET_REFERENCE_POINT, "Unable to set reference point on drawing.");
                // The position is asked again and not taken from the argument, so the offset is
                // the distance the view really moved. From (10, 20) to (15, 18) the annotations
                // are shifted by (5, -2).
                double after[2] = {0, 0};
                DMV_ask_drawing_reference_pt(v, after);
                // The annotations follow the view by the distance it moved.
                const double offset[2] = {after[0] - before[0], after[1] - before[1]};
                DWG_move_annotation(d, v, offset);
                return 0;
            });
        });
}

// Gives the low corner and then the high corner, each as x, y. The clip rectangle is read in the
// view's own terms and its two corners are then mapped.
KXAPI int KX_DRAW_ask_view_borders(tag view, double borders[4]) {
    return kx::frame(
        [&] {
            if (borders) std::fill(borders, borders + 4, 0.0);
            return 0;
        },
        [&] {
            const tag v = view_or_work(view);
            if (!kd::is_type(v, HOST_TYPE_VIEW) || DMV_ask_drawing_of_view(v) == NULL_TAG)
                kd::fail(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "The view is not a member view.");
            if (!borders) return kx::param(2);
            double clip[4] = {0, 0, 0, 0};
            VIEW_ask_xy_clip(v, clip);
            // The clip array holds both x limits first and then both y limits, so the corners take
            // alternate entries: a clip of -2, 3, -1, 4 gives low (-2, -1) and high (3, 4).
            double low[3] = {clip[0], clip[2], 0}, high[3] = {clip[1], clip[3], 0};
            // Maps the point in place, which is why the corners are three-element arrays with a z
            // of 0.
            map52a_(&v, low);
            map52a_(&v, high);
            borders[0] = low[0], borders[1] = low[1], borders[2] = high[0], borders[3] = high[1];
            return 0;
        });
}

// The host counts member view states from 0 and the caller from 1, so host state 0 is reported as
// 1. set_view_status takes the same 1 off again.
KXAPI int KX_DRAW_ask_view_status(tag view, int* status) {
    return kx::frame(
        [&] {
            kx::clear(status);
            return 0;
        },
        [&] {
            const tag v = view_or_work(view);
            if (!kd::is_type(v, HOST_TYPE_VIEW) || DMV_ask_drawing_of_view(v) == NULL_TAG)
                kd::fail(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View is not a member view.");
            if (!status) return kx::param(2);
            *status = VIEW_ask_member_view_state(v) + 1;
            return 0;
        });
}

// Changes a member view between active and reference. For a view on another drawing just the
// stored state is changed; the layout and the display are touched when its drawing is the current
// one.
KXAPI int KX_DRAW_set_view_status(tag view, int status) {
    return kx::frame([&] {
        const tag v = view_or_work(view);
        if (!is_member_view(v)) kd::fail(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View must be a member view.");
        const tag d = DMV_ask_drawing_of_view(v);
        if (d == NULL_TAG) kd::fail(KX_DRAW_ERR_VIEW_NOT_LOCATED_DRAWING, "View is not on the drawing.");
        if (kd::view_expanded())
            kd::fail(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot set view status while work in member view.");
        if (DWG_ask_drawing_view(d) == NULL_TAG) kd::fail(KX_DRAW_ERR_VIEW_DOES_NOT_EXIST, "Invalid drawing view");
        int sequence = 0, work = 0;
        // Fills two values used further down: the view's sequence number, needed to take it out of
        // the layout, and whether it is the work view.
        kx::view::sequence_of_view(&v, &sequence, &work);
        if (status != KX_DRAW_ACTIVE_VIEW && status != KX_DRAW_REFERENCE_VIEW)
            kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER,
                     "Invalid view status.  Must be either active or reference.");
        // Asking for the state the view already has succeeds with no edit and no bracket. This
        // comes ahead of the work view test, so that refusal concerns a real change.
        if (VIEW_ask_member_view_state(v) + 1 == status) return 0;
        const bool on_current = d == kd::current_drawing();
        if (status == KX_DRAW_REFERENCE_VIEW && work && on_current)
            kd::fail(KX_DRAW_ERR_VIEW_CANNOT_MADE_REFERENCE, "Work view cannot be made a reference view.");
        return kx::edit_with_tail([&] {
            const bool regen = on_current && DSS_ask_suppress_display() == 2;
            if (on_current) {
                // Runs before the layout and the state change, and its counterpart gt692_ after
                // both, so the two calls enclose the edit.
                if (regen) gt694_(&v);
                if (status == KX_DRAW_ACTIVE_VIEW) DSS_LYT_add_active_member_view(v);
                else if (sequence > 0) dsp694_(&sequence);
            }
            VIEW_set_member_view_state(v, status - 1);
            if (regen) {
                gt692_(&v);
                const int refresh = 1;
                if (status == KX_DRAW_REFERENCE_VIEW) gt630_(&refresh);
            }
            return 0;
        });
    });
}

// Copies the host's plot data field by field into the caller's record. The record is not cleared
// first, so after a refusal it still holds what the caller had there.
KXAPI int KX_DRAW_ask_plotter_data(tag drawing, plot_data_record* data) {
    return kx::frame(
        [&] {
            const tag d = drawing_or_current(drawing, "There is no current drawing.");
            if (!data) return kx::param(2);
            if (!kd::is_type(d, HOST_TYPE_DRAWING))
                kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input tag is not a drawing.");
            DWG_plot_data_t host{};
            DWG_ask_plot_data(d, &host);
            // The host name is a fixed field without a terminator. The caller's field needs one
            // character more than KX_DRAW_PLOT_NAME, and that last place takes the terminator.
            std::memcpy(data->name, host.name, KX_DRAW_PLOT_NAME);
            data->name[KX_DRAW_PLOT_NAME] = '\0';
            // Removes the blanks that pad the field, from the end backwards, and stops at the
            // first other character: "A B" followed by blanks becomes "A B" with its inner blank
            // kept. A field of blanks alone becomes an empty string.
            for (int i = KX_DRAW_PLOT_NAME - 1; i >= 0 && data->name[i] == ' '; --i) data->name[i] = '\0';
            data->plot_scale = host.scale;
            data->value1 = host.value1;
            data->value2 = host.value2;
            data->copies = host.copies;
            std::memcpy(data->block1, host.block1, 16);
            std::memcpy(data->block2, host.block2, 16);
            data->pen_option = host.pen_option;
            std::copy(host.pens, host.pens + 16, data->pens);
            data->no_plot_data = host.no_data;
            return 0;
        });
}

// Reads the present data, lays the caller's values over it and writes the whole back. An empty
// name, a scale of 0, 0 copies and pen option 0 each keep what the drawing has. The two values and
// the two blocks have no such mark and are always replaced, so a caller who wants to keep them
// must ask for them first.
KXAPI int KX_DRAW_set_plotter_data(tag drawing, plot_data_record* data) {
    return kx::frame(
        [&] {
            const tag d = drawing_or_current(drawing, "There is no current drawing.");
            if (!data) return kx::param(2);
            // Zero passes, since it means keep the present scale. A NaN is not below zero and is
            // caught by isfinite.
            if (data->plot_scale < 0 || !std::isfinite(data->plot_scale))
                kd::fail(KX_DRAW_ERR_INVALID_PLOT_SCALE, "Plot scale must be greater than zero.");
            if (data->copies < 0)
                kd::fail(KX_DRAW_ERR_INVALID_NUMBER_COPIES, "The number of copies must be greater than zero.");
            if (data->pen_option < 0 || data->pen_option > 2)
                kd::fail(KX_DRAW_ERR_INVALID_PEN_OPTION, "Invalid pen assignment option.");
            // The present data is read from a drawing only.
            if (!kd::is_type(d, HOST_TYPE_DRAWING))
                kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Input tag is not a drawing.");
            // The option decides how many pens are read and checked: 3 for option 1, 15 for option
            // 2 and none for option 0, whose pen entries may hold anything.
            const int pens = data->pen_option == 1 ? 3 : data->pen_option == 2 ? 15 : 0;
            for (int i = 0; i < pens; ++i)
                if (data->pens[i] < 1 || data->pens[i] > 255)
                    kd::fail(KX_DRAW_ERR_INVALID_PEN_NUMBER,
                             "Invalid pen number.  Must be between 1 and 255 inclusive.");
            DWG_plot_data_t host{};
            DWG_ask_plot_data(d, &host);
            const std::size_t n = strnlen(data->name, KX_DRAW_PLOT_NAME + 1);
            if (n > 0) {
                // A name that is too long is cut without an error. The field is filled with blanks
                // first, because the host pads with blanks and not with zeros.
                const std::size_t kept = std::min<std::size_t>(n, KX_DRAW_PLOT_NAME);
                std::memset(host.name, ' ', KX_DRAW_PLOT_NAME);
                std::memcpy(host.name, data->name, kept);
                // The caller's own record is shortened to what was stored, which is why this
                // function takes it as non-const.
                data->name[kept] = '\0';
            }
            if (data->plot_scale > 0) host.scale = data->plot_scale;
            if (data->copies > 0) host.copies = data->copies;
            if (data->pen_option != 0) {
                host.pen_option = data->pen_option;
                // Clears all 16 entries before the checked ones are copied, so with option 1 the
                // entries from the fourth on are 0 and no pen of an earlier option is left over.
                std::fill(host.pens, host.pens + 16, 0);
                std::copy(data->pens, data->pens + pens, host.pens);
            }
            host.value1 = data->value1;
            host.value2 = data->value2;
            std::memcpy(host.block1, data->block1, 16);
            std::memcpy(host.block2, data->block2, 16);
            DWG_set_plot_data(d, &host);
            return 0;
        });
}

// The view keeps two component lists, asked for with 1 and with 0. The sectioned list is asked
// first; a component in neither has no setting of its own in this view.
KXAPI int KX_DRAW_ask_comp_section_in_view(tag component, tag section_view, int* property) {
    return kx::frame(
        [&] {
            if (component == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Component tag must be input.");
            if (section_view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Section view tag must be input.");
            if (!property) return kx::param(3);
            if (VIEW_sxcomp_found(component, 1, section_view)) *property = KX_DRAW_SECTIONED;
            else if (VIEW_sxcomp_found(component, 0, section_view)) *property = KX_DRAW_NOT_SECTIONED;
            else *property = KX_DRAW_NOT_VIEW_SPECIFIED;
            return 0;
        });
}

// Keeps the component in at most the list it belongs to: it is added to one and removed from the
// other, or removed when the view is to say nothing about it.
KXAPI int KX_DRAW_set_comp_section_in_view(tag component, tag section_view, int property) {
    return kx::frame([&] {
        if (component == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Component tag must be input.");
        if (section_view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Section view tag must be input.");
        if (property != KX_DRAW_NOT_SECTIONED && property != KX_DRAW_SECTIONED &&
            property != KX_DRAW_NOT_VIEW_SPECIFIED)
            kd::fail(
                KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER,
                "Invalid view component sectioning property.  Use non-sectioned, sectioned, or not view specified.");
        return kx::edit_with_tail([&] {
            if (property == KX_DRAW_NOT_VIEW_SPECIFIED) {
                if (VIEW_sxcomp_found(component, 1, section_view)) VIEW_delete_sxcomp(component, 1, section_view);
                else if (VIEW_sxcomp_found(component, 0, section_view)) VIEW_delete_sxcomp(component, 0, section_view);
                return 0;
            }
            // The property doubles as the list number, so this relies on the two remaining
            // constants being 0 and 1, the numbers that ask_comp_section_in_view uses. For
            // sectioned, into is 1 and other is 0.
            const int into = property, other = 1 - property;
            if (VIEW_sxcomp_found(component, into, section_view)) return 0;
            // Added before the old entry is removed, so the component has a setting in the view
            // throughout.
            VIEW_set_sxcomps(section_view, into, 1, &component);
            if (VIEW_sxcomp_found(component, other, section_view)) VIEW_delete_sxcomp(component, other, section_view);
            return 0;
        });
    });
}

namespace {
// The thread functions check the view after the initialisation check and
// before the error frame is armed: 1405045 for none, 1405026 (returned) for
// a tag that is no view.
int thread_view_check(tag view) {
    if (view == NULL_TAG) return KX_DRAW_ERR_INPUT_TAG_NULL;
    // Reading the type touches the entity, and the error frame is not yet in place at this stage,
    // so the test runs under kx::guarded. The null test above needs no such cover.
    return kx::guarded(
        [&] { return kd::is_type(view, HOST_TYPE_VIEW) ? 0 : static_cast<int>(KX_DRAW_ERR_INPUT_TAG_NOT_VIEW); });
}
}  // namespace

// The view is checked ahead of the output pointer, so a call with both missing reports the view.
KXAPI int KX_DRAW_ask_view_thd_meth(tag view, int* method) {
    return kx::frame(
        [&] {
            if (const int st = thread_view_check(view)) return st;
            return kx::check({{method, 2}});
        },
        [&] {
            *method = VIEW_ask_thread_method(view);
            return 0;
        });
}

// The method is handed to the host as given; no range is checked at this level.
KXAPI int KX_DRAW_set_view_thd_meth(tag view, int method) {
    return kx::frame(
        [&] { return thread_view_check(view); },
        [&] {
            VIEW_set_thread_method(view, method);
            return 0;
        });
}

KXAPI int KX_DRAW_ask_view_thd_app_pitch(tag view, double* pitch) {
    return kx::frame(
        [&] {
            if (const int st = thread_view_check(view)) return st;
            return kx::check({{pitch, 2}});
        },
        [&] {
            *pitch = VIEW_ask_thread_min_pitch(view);
            return 0;
        });
}

// As with the thread method, the pitch goes to the host unchanged and just the view is tested
// here.
KXAPI int KX_DRAW_set_view_thd_app_pitch(tag view, double pitch) {
    return kx::frame(
        [&] { return thread_view_check(view); },
        [&] {
            VIEW_set_thread_min_pitch(view, pitch);
            return 0;
        });
}

// All three outputs are cleared first and all three are required. The curve is tested before them,
// so a null curve is what gets reported when both are wrong.
KXAPI int KX_DRAW_ask_group_of_curve(tag curve, tag* group, int* type, int* subtype) {
    return kx::frame(
        [&] {
            kx::clear(group, type, subtype);
            return 0;
        },
        [&] {
            if (curve == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input curve tag is a null tag.");
            if (const int bad = kx::check({{group, 2}, {type, 3}, {subtype, 4}})) return bad;
            // The host writes the group into a local of its own type, and the caller's tag is set
            // after the call has returned.
            unsigned int g = 0;
            CRVGRP_ask_group_of_curve(curve, &g, type, subtype);
            *group = g;
            return 0;
        });
}

// Unlike open_drawing, this has its own frame and returns a status. The sheet test trusts the
// view_type argument and does not ask the view, so the caller must pass the view's true type.
int kd::delete_drawing_member_view(tag view, int view_type) {
    return kx::frame([&] {
        if (kd::view_expanded()) kd::fail(KX_DRAW_ERR_VIEW_EXPANDED, "Cannot remove view while work in member view.");
        if (view_type == HOST_VIEW_TYPE_SHEET)
            kd::fail(KX_DRAW_ERR_VIEW_WRONG_TYPE, "The view type is a drawing sheet type.");
        const unsigned int views[1] = {view};
        // The host answers 0 when it does not delete, and that is reported as the view being the
        // parent of a section view.
        if (!DMV_delete_views(1, views))
            kd::fail(KX_DRAW_ERR_CANNOT_DELETE_PARENT_SECTION, "Cannot delete the parent of section view.");
        return 0;
    });
}
