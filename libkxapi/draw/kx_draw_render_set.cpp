// Render sets: create, their objects and parameters, their assignment to
// member views, and the lists of them.
#include <cstring>
#include <vector>

#include "kx_codes.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "kx_core.h"
#include "kx_view_ops.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/assembly/refsets.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/render_sets.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

constexpr const char* kModule = "kx_draw_render_set";
// An object of this type is accepted by check_objects without asking CSET_is_component_set.
constexpr int kComponentSetType = 204;
// The longest name accepted, in characters without the terminator.
constexpr std::size_t kMaxName = 30;

// The text is passed as an argument to "%s", so a percent sign in it is not taken as a format.
[[noreturn]] void fail(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// The pointer lookup comes first, so a tag that stands for no object answers -1 and the entity
// type is not asked of it.
int type_of(tag t) { return TAG_ask_pointer_of_tag(t) ? RM_ask_entity_type(t) : -1; }

// Raises for a null tag, a tag without an object and an object of another type, so code after it
// can use the tag as a render set.
void check_set(tag set) {
    if (set == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Render set tag is null.");
    if (type_of(set) != HOST_TYPE_RENDER_SET)
        fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, "Render set tag parameter is not a render set.");
}

// A count of 0 passes, even with a null array. The whole list is tested before the caller changes
// anything: if the second of three tags is bad, the first is not set either.
void check_objects(int count, const tag* objects) {
    if (count < 0) fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid object count.");
    if (count > 0 && !objects) fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Object array is null.");
    for (int i = 0; i < count; ++i) {
        const tag o = objects[i];
        if (o == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Object tag is null.");
        // Both stay -1 for a tag without an object, which then matches neither kind and is refused
        // below.
        int type = -1, subtype = -1;
        if (TAG_ask_pointer_of_tag(o)) RM_ask_entity_type_and_subtype(o, &type, &subtype);
        const bool body = type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_BODY;
        // The test for type >= 0 keeps the host from being asked about a tag without an object.
        const bool cset = type == kComponentSetType || (type >= 0 && CSET_is_component_set(o) != 0);
        if (!body && !cset) fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, "Object is not a solid or a component set.");
    }
}

using kx::draw::check_member_view;

// Must run before apply_parms, which passes colors, fonts and widths on as they are. The two
// fields left out, referenced_edges_only and edges_hidden_by_own_body, are folded to 0 or 1 there
// and need no range.
void check_parms(const KX_DRAW_render_set_parms* p) {
    if (!p) fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Render set parameters are null.");
    auto between = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    if (!between(p->hidden_line, 0, 1)) fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid hidden line setting.");
    if (!between(p->edge_hiding_edge, 0, 1))
        fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid edge hiding edge setting.");
    if (!between(p->hidden_line_color, 0, 15))
        fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid hidden line color setting.");
    if (!between(p->visible_line_color, 0, 15))
        fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid visible line color setting.");
    if (!between(p->hidden_line_font, 0, 7))
        fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid hidden line font setting.");
    if (!between(p->visible_line_font, 0, 7))
        fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid visible line font setting.");
    // Widths start at -1, unlike the colors and fonts, which start at 0.
    if (!between(p->hidden_line_width, -1, 2))
        fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid hidden line width setting.");
    if (!between(p->visible_line_width, -1, 2))
        fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid visible line width setting.");
}

// Writes ten separate parameters without testing them. Both callers check the record first and
// call this inside an edit bracket, so the writes belong to one edit.
void apply_parms(tag set, const KX_DRAW_render_set_parms* p) {
    RENDER_SET_set_parm(set, RENDER_SET_PARM_HIDDEN_LINE, p->hidden_line == 1 ? 1 : 0);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_EDGE_HIDING_EDGE, p->edge_hiding_edge == 1 ? 1 : 0);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_HIDDEN_COLOR, p->hidden_line_color);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_HIDDEN_FONT, p->hidden_line_font);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_VISIBLE_COLOR, p->visible_line_color);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_VISIBLE_FONT, p->visible_line_font);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_HIDDEN_WIDTH, p->hidden_line_width);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_VISIBLE_WIDTH, p->visible_line_width);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_REFERENCED_ONLY, p->referenced_edges_only ? 1 : 0);
    RENDER_SET_set_parm(set, RENDER_SET_PARM_HIDDEN_BY_OWN, p->edges_hidden_by_own_body ? 1 : 0);
}

// Refuses a null output with the code for an invalid parameter, in place of the argument position
// that kx::param reports in other functions.
void need_out(const void* p) {
    if (!p) fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Output pointer is null.");
}

}  // namespace

// The name is tested in steps, each relying on the one before: length, then characters, then
// whether a render set already has it. Creation starts only after all of these and the output
// pointer have passed.
KXAPI int KX_DRAW_create_render_set(const char* name, const KX_DRAW_render_set_parms* parms, tag* render_set) {
    // Done ahead of both frames, so the output is cleared even when no part is active.
    kx::clear(render_set);
    return kx::frame(kx::no_frame, [&] {
        // Answered as a plain status before the inner frame is entered; the checks inside that
        // frame raise instead.
        if (!CONTEXT_ask_active_part_exists()) return static_cast<int>(KX_PART_ERR_NOT_LOADED);
        return kx::frame(kx::no_check, [&] {
            check_parms(parms);
            // Reading stops at 31 characters, enough to tell that a name is too long: 30
            // characters give n = 30 and pass, 45 give n = 31 and are refused. A null name counts
            // as empty.
            const std::size_t n = name ? strnlen(name, kMaxName + 1) : 0;
            if (n < 1 || n > kMaxName)
                fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER,
                     "Render set name is blank or too long, render set was not created.");
            const int length = static_cast<int>(n), option = 0;
            int ok = 0;
            uu332_(name, &length, &option, &ok);
            if (!ok)
                fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER,
                     "Render set name has invalid characters, render set was not created.");
            unsigned int found = 0;
            int state = 0;
            ES_find_entity_from_name(name, length, HOST_TYPE_RENDER_SET, &found, &state);
            // Either sign refuses the name: a tag that was found, or a state of 1 even when no tag
            // came back.
            if (found != NULL_TAG || state == 1)
                fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER,
                     "A render set already has the given name, render set was not created.");
            // Nowhere to put the new set: refused once the name has passed.
            need_out(render_set);
            return kx::create_bracketed(0, render_set, [&] {
                *render_set = RENDER_SET_create(RM_ask_current_part(), name);
                // The parameters are written inside the same bracket as the creation, and only to
                // a set that was really made.
                if (*render_set != NULL_TAG) apply_parms(*render_set, parms);
                return 0;
            });
        });
    });
}

// An empty list is allowed and is passed on to the host with count 0.
KXAPI int KX_DRAW_set_render_set_objects(tag render_set, int count, const tag* objects) {
    return kx::frame([&] {
        check_set(render_set);
        check_objects(count, objects);
        RENDER_SET_set_objects(render_set, count, objects);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_render_set_objects(tag render_set, int* count, tag** objects) {
    return kx::frame([&] {
        check_set(render_set);
        // Checked after the set, so a bad set is reported ahead of a missing output.
        need_out(count), need_out(objects);
        RENDER_SET_ask_objects(render_set, count, objects);
        return 0;
    });
}

// Both checks run before the bracket opens, so refused parameters start no edit.
KXAPI int KX_DRAW_set_render_set_parms(tag render_set, const KX_DRAW_render_set_parms* parms) {
    return kx::frame([&] {
        check_set(render_set);
        check_parms(parms);
        return kx::edit_with_tail([&] {
            apply_parms(render_set, parms);
            return 0;
        });
    });
}

// Gathers all ten values in a local record and copies it once, so an error partway does not leave
// the caller with a half-filled one.
KXAPI int KX_DRAW_ask_render_set_parms(tag render_set, KX_DRAW_render_set_parms* parms) {
    return kx::frame([&] {
        check_set(render_set);
        need_out(parms);
        KX_DRAW_render_set_parms p{};
        // Only a stored 1 counts as on. Any other value is reported as 0, so the field is within
        // the range check_parms accepts when the record is written back.
        p.hidden_line = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_HIDDEN_LINE) == 1 ? 1 : 0;
        p.hidden_line_color = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_HIDDEN_COLOR);
        p.hidden_line_font = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_HIDDEN_FONT);
        p.hidden_line_width = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_HIDDEN_WIDTH);
        p.edge_hiding_edge = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_EDGE_HIDING_EDGE) == 1 ? 1 : 0;
        p.visible_line_color = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_VISIBLE_COLOR);
        p.visible_line_font = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_VISIBLE_FONT);
        p.visible_line_width = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_VISIBLE_WIDTH);
        // Unlike the two settings compared with 1, any nonzero value counts as on here.
        p.referenced_edges_only = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_REFERENCED_ONLY) != 0;
        p.edges_hidden_by_own_body = RENDER_SET_ask_parm(render_set, RENDER_SET_PARM_HIDDEN_BY_OWN) != 0;
        *parms = p;
        return 0;
    });
}

// A count of 0 passes with a null array. The same set given twice is not noticed here and goes to
// the host as it is.
KXAPI int KX_DRAW_set_render_sets_for_view(tag view, int count, const tag* render_sets) {
    return kx::frame([&] {
        check_member_view(view);
        if (count < 0) fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid render set count.");
        if (count > 0 && !render_sets) fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Render set array is null.");
        // Every tag is checked before the view is touched, so one bad set refuses the whole list.
        for (int i = 0; i < count; ++i) check_set(render_sets[i]);
        VIEW_set_render_sets(view, count, render_sets);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_render_sets_of_view(tag view, int* count, tag** render_sets) {
    return kx::frame([&] {
        check_member_view(view);
        need_out(count), need_out(render_sets);
        VIEW_ask_render_sets(view, count, render_sets);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_render_sets(int* count, tag** render_sets) {
    // The work part is read before the frame is entered, but a null result is raised inside it,
    // where the frame can turn the error into a status.
    const tag part = kx::guarded([] { return static_cast<tag>(CONTEXT_ask_work_part()); });
    return kx::frame([&] {
        // Comes before the output checks, so a call without a work part reports that even when its
        // pointers are null.
        if (part == NULL_TAG) fail(KX_DRAW_ERR_PART_FILE_NOT_LOADED, "No part is loaded.");
        need_out(count), need_out(render_sets);
        RENDER_SET_ask_sets_of_part(part, count, render_sets);
        return 0;
    });
}
