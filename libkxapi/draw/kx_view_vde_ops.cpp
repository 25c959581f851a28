// Views as a whole (delete, copy, rename, type, clip, expand, the object
// cycle, saving, model/drawing maps) and view-dependent edits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_view_ops.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"
#include "libkxapi/draw/kx_view_lookup.h"

#include "host/apps/drawing/drawings.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_ops.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/model/display/settings.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/entities/groups.h"
#include "host/store/layers/layers.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace kd = kx::draw;
namespace kv = kx::view;

namespace {

// Carries out operations on whole views and edits that apply to an object in one view only. The
// entry points check session and arguments, do the work inside a kx frame, and wrap most database
// changes in edit_with_tail. The uc functions take a view name, resolve it through find_view and
// answer with small status numbers, while the KX_VIEW functions take tags. Object cycling is the
// one part that keeps state between calls, in g_cycle. The numbered view interface reaches the
// cycle and the rename through two forwarding functions at the end.
constexpr int kMaxName = KX_DRAW_MAX_NAME;
constexpr int kViewContext = 0;
// Differs from kViewContext only in bit 8; the low byte, which holds the kind, is 0 in both.
constexpr int kDependentContext = 256;
constexpr int kSuppressedWithRedraw = 2;
constexpr int kFullySuppressed = 3;
constexpr int kDimension = HOST_TYPE_DIMENSION;
constexpr int kOrdinate = 18;
constexpr int kDimSubtypeA = 13, kDimSubtypeB = 14;


bool is_view(tag t) { return kd::is_type(t, HOST_TYPE_VIEW); }

int view_type(tag view) {
    int type = 0;
    VIEW_ask_type(view, &type);
    return type;
}

// Views of these types are deleted through the drawing code and cannot be copied. Types 7, 8, 9
// and 11 fall outside the set.
bool special_type(int type) { return (type >= 0 && type <= 6) || type == 10 || type == 12; }

// An unnamed object gives an empty string, because name_of then leaves the count at 0.
std::string name_of_tag(tag t) {
    counted_name n{};
    kv::name_of(&t, &n);
    return std::string(n.text, static_cast<std::size_t>(n.count));
}

// ---- The view object cycle: process-wide state, one cursor per kind ----
struct CycleState {
    // Indexed directly by kind 1 to 4, so element 0 is spare. Positions count from 1, and 0 means
    // that no walk is under way.
    int cursor[5] = {0, 0, 0, 0, 0};
    // Slot 0 serves the walk over erased objects, slot 1 the walk over the other edited ones. Both
    // hold the same unfiltered host list for their view; the erased test is made during the walk.
    std::vector<tag> edited[2];  // kinds 3 and 4
    tag edited_view[2] = {NULL_TAG, NULL_TAG};
    bool cached[2] = {false, false};
};
// Shared by all callers in the process, so two walks of the same kind cannot be interleaved: each
// step of one moves the cursor of the other.
CycleState g_cycle;

void free_cached(int slot) {
    g_cycle.edited[slot].clear();
    g_cycle.cached[slot] = false;
    g_cycle.edited_view[slot] = NULL_TAG;
}

// Returns the next object at or after the cursor whose erased state matches, and leaves the cursor
// on it; the caller adds 1 before the next step. For a list A erased, B not erased, C erased, a
// walk over erased objects gives A with cursor 1, then starts at 2, passes B and gives C with
// cursor 3. The next step starts at 4, finds nothing and ends the walk.
tag next_edited_object(tag view, int& cursor, bool want_erased) {
    const int slot = want_erased ? 0 : 1;
    // The list is fetched once per walk and again when the view differs, so the positions stay
    // steady while the caller handles the objects it is given.
    if (!g_cycle.cached[slot] || g_cycle.edited_view[slot] != view) {
        free_cached(slot);
        unsigned int* list = nullptr;
        const int n = ES_VIEW_get_modified_tags(view, 0, &list);
        // The tags are copied, so the host's array can be released at once and the cache owns its
        // memory.
        g_cycle.edited[slot].assign(list, list + n);
        if (list) SM_free(list);
        g_cycle.cached[slot] = true;
        g_cycle.edited_view[slot] = view;
    }
    const std::vector<tag>& list = g_cycle.edited[slot];
    for (int i = std::max(cursor, 1); i <= static_cast<int>(list.size()); ++i) {
        const tag o = list[static_cast<std::size_t>(i - 1)];
        if ((ES_VDE_is_erased_in_view(o, view) != 0) == want_erased) {
            cursor = i;
            return o;
        }
    }
    // Ending the walk drops the cache as well, so the next walk fetches a fresh list and sees
    // edits made in between.
    cursor = 0;
    free_cached(slot);
    return NULL_TAG;
}

// Advances the cycle of one kind and replaces *object with the next object, or NULL_TAG at the
// end. The kind must be 1 to 4, since it indexes the cursor array and is not checked here. Passing
// NULL_TAG as the object restarts the cursor.
int cycle_view_objects(tag view, int sequence, int kind, tag* object) {
    const bool drawing = sequence > 0 && view != NULL_TAG && DSS_VIEW_ask_drawing_of_view(view) != NULL_TAG;
    int& cursor = g_cycle.cursor[kind];
    if (*object == NULL_TAG) cursor = 0;
    ++cursor;
    tag next = NULL_TAG;
    switch (kind) {
        case KX_VIEW_VISIBLE_OBJECTS:
            // This return comes before the object is written, so the caller's tag stays as it was.
            if (sequence <= 0) return KX_VIEW_ERR_VIEW_NOT_DISPLAYED;
            // The visible walk continues from the object passed in; the cursor plays no part in
            // it.
            next = DSS_VIEW_cycle_visible_objects(view, sequence, drawing ? 1 : 0, *object);
            break;
        case KX_VIEW_DEPENDENT_OBJECTS: {
            int n = 0;
            es0153_(&view, &n);
            // With three dependent objects, cursors 1 to 3 fetch one each. The fourth step fetches
            // nothing, sets the cursor back to 0 and leaves the result null.
            if (cursor <= n) {
                es0151_(&view, &cursor, &next);
            } else {
                cursor = 0;
            }
            break;
        }
        case KX_VIEW_ERASED_OBJECTS: next = next_edited_object(view, cursor, true); break;
        default: next = next_edited_object(view, cursor, false); break;
    }
    *object = next;
    return 0;
}

// ---- Renaming ----

// 0 renamed; 2 bad name; 3 canned; 4 name taken; 5 sheet view; 6 sketch view.
int rename_view_checked(tag view, int length, const char* name) {
    // The length is tested before the name is read. The order of the refusals after it matters to
    // callers: a sheet view answers 5 even when the new name is malformed, and a sketch view
    // answers 6 before the canned test is made.
    if (length <= 0 || length > kMaxName) return 2;
    if (view_type(view) == HOST_VIEW_TYPE_SHEET) return 5;
    char present[DWG_NAME_ROOM] = {};
    int present_n = 0, named = 0;
    ES_read_entity_name(view, present, &present_n, &named);
    std::string result(name, static_cast<std::size_t>(length));
    const bool member = VIEW_is_drafting_member(view) != 0;
    if (!member) {
        // The host assigns record codes at run time, so the sketch code is worked out from the
        // base for each call.
        const int sketch_code = RM__record_type_codes[0] + RM_RECORD_SKETCH_VIEW;
        if (RM_count_view_records(view, sketch_code) > 0) return 6;
        if (VIEW_is_canned(view)) return 3;
        int ok = 0;
        const int option = 0;
        uu332_(name, &length, &option, &ok);
        if (!ok) return 2;
    } else {
        int ok = 0;
        const int option = 2;
        uu332_(name, &length, &option, &ok);
        if (!ok) return 2;
        // A drafting member keeps the suffix of its present name, whatever suffix the caller
        // supplies. If the present name has 5 characters with its suffix at position 3, the last 2
        // are kept. A new name with its suffix at position 5 is cut to 5 characters and those 2
        // are added, which makes 7.
        int at_present = -1, at_new = -1;
        uu334_(present, &present_n, &at_present);
        if (at_present >= 0) {
            uu334_(name, &length, &at_new);
            const std::string suffix(present + at_present, static_cast<std::size_t>(present_n - at_present));
            if (at_new >= 0) result.resize(static_cast<std::size_t>(at_new));
            result += suffix;
        }
        // The final name, suffix kept, must still fit.
        if (result.size() > static_cast<std::size_t>(kMaxName)) return 2;
    }
    const int n = static_cast<int>(result.size());
    tag existing = NULL_TAG;
    // Uniqueness is tested on the final name, since the kept suffix may turn a free name into a
    // taken one. Finding the view itself is no clash, so renaming a view to the name it already
    // has succeeds.
    es6072_(result.c_str(), &n, &existing);
    if (existing != NULL_TAG && existing != view) return 4;
    int added = 0;
    ES_add_entity_name(view, result.c_str(), n, &added);
    // Members also hold their name in an attribute, which has to be set after the entity name so
    // that the two agree.
    if (member) VIEW_set_view_name_attr(view);
    return 0;
}

// ---- Expansion ----

int set_work_view_expansion(int mode) {
    // Brings the work view to the wanted state, 1 expanded or 0 not, and succeeds without action
    // when it is there already.
    return kx::frame(kx::no_check, [&] {
        if (int st = kv::verify(2)) return st;
        int sequence = DSS_VIEW_ask_work_vseq();
        // A member view expanded on a drawing is handled first: mode 0 collapses it, and mode 1
        // has nothing left to do.
        if (DMV_is_view_expanded()) {
            if (mode == 0) DMV_expand_view(sequence, 0);
            return 0;
        }
        if (DSSV2_ask_expand_state() != mode) {
            // The stricter level, which refuses while a drawing is current, is asked for only when
            // the state must change. A call with nothing to do therefore succeeds on a drawing
            // too.
            if (int st = kv::verify(3)) return st;
            DSS_expand_view(sequence, mode);
        }
        return 0;
    });
}

int save_view_callback(unsigned int view, int display) {
    DSS_VIEW_save(view, display);
    return 1;
}

// Carries the display choice through the untyped data pointer of the host's view walk; it lives on
// the caller's stack for the length of that walk.
struct SaveWalk {
    int display;
};
unsigned char save_walker(unsigned int view, void* data, const int*) {
    return static_cast<unsigned char>(save_view_callback(view, static_cast<SaveWalk*>(data)->display));
}

// ---- Edits ----

void regenerate_edited_object(tag object) {
    int mode = 2;
    regenerate_after_edit(&mode, &object);
}
// The host's edit functions take a callback that receives the object by pointer; this adapts the
// regeneration step to that form.
void regenerate_edited_object_ref(unsigned int* object) { regenerate_edited_object(*object); }

// The numbered interface's view lookup for a C string; the lookup status
// (0 found).
int find_view(const char* name, int context, tag* view) {
    // The terminator must lie within the room of a counted name. A longer string is refused as an
    // invalid name instead of being cut short and perhaps matching another view.
    if (!name || strnlen(name, KX_COUNTED_NAME_ROOM) >= KX_COUNTED_NAME_ROOM) return kv::kInvalidName;
    return kd::lookup_status(name, context, view);
}

int object_type(tag object, int* subtype) {
    int type = 0, sub = 0;
    RM_ask_entity_type_and_subtype(object, &type, &sub);
    if (subtype) *subtype = sub;
    return type;
}

// Host errors inside a uc step become `code`; the uc statuses are small.
template <class F>
int uc_frame(int code, F&& work) {
    const int st = kx::frame(kx::no_check, std::forward<F>(work));
    // A host code such as 1170056 becomes the caller's code, say 3, while a status such as 4
    // passes unchanged. A code of 0 switches the translation off.
    return st >= 1000 && code != 0 ? code : st;
}

constexpr int kRaiseColor = 3, kRaiseFont = 4, kRaiseWidth = 5, kRaiseWholeFont0 = 8, kNothing = 9;

// Checks the caller's values and fills the record only when it returns 0. Other results are
// statuses that uc6406 passes on, apart from kNothing, which it treats as success. A value of -1
// is accepted for each style setting: the record then holds font 8 or width 3, and the colour
// stays -1.
int build_edit_record(const double range[2], int color, int font, int width, ES_VDE_edit_t* edit) {
    if (!(color == -1 || (color >= 1 && color <= 216))) return kRaiseColor;
    if (font == -1) font = 8;
    else if (font < 0 || font > 7) return kRaiseFont;
    if (width == -1) width = 3;
    else if (width < 0 || width > 2) return kRaiseWidth;
    const double tol = ES_VDE_ask_zero_param_tol();
    // Has to come before the comparisons below, because a NaN makes each of them false and would
    // slip through to the record.
    if (!std::isfinite(range[0]) || !std::isfinite(range[1])) return kRaiseWidth + 1;  // 6: unusable range
    if (std::fabs(range[0] - range[1]) <= tol) return kNothing;
    // The range may be given in either direction; the record holds it in ascending order.
    double start = std::min(range[0], range[1]), end = std::max(range[0], range[1]);
    // Ends close to the limits snap onto them. With a tolerance of 0.001, a range of 0.9995 to
    // 0.25 becomes 0.25 to 1.0, and 0.0005 to 0.5 becomes 0.0 to 0.5. A range that snaps at both
    // ends covers the whole curve, where font 0 is refused; on a shorter range it is accepted.
    if (start >= tol) {
        if (end > 1 - tol) end = 1.0;
    } else {
        start = 0.0;
        if (end > 1 - tol) {
            end = 1.0;
            if (font == 0) return kRaiseWholeFont0;
        }
    }
    if (start < 0 || end > 1) return kRaiseWidth + 1;
    *edit = ES_VDE_edit_t{start, end, color, font, width, ES_VDE_STATE_EDIT};
    return 0;
}

// Collects the edits of an object over all its views into one array, leaving out those in the
// erased state. The array is allocated with SM_alloc and belongs to the caller. With no edits left
// the pointer is null, the count 0 and the status still 0.
int ask_vde_data(tag object, int* count, view_edit_record** records) {
    *count = 0;
    unsigned int* views = nullptr;
    const int n = ES_VDE_get_views(object, 0, &views);
    kx::host_ptr<unsigned int> hold_views(views);
    std::vector<ES_VDE_edit_t> kept;
    // Holds the running total of kept edits after each view, from which the view of a record is
    // found later. Views that keep 2, 0 and 1 edits give 2, 2, 3.
    std::vector<int> cumulative;
    for (int i = 0; i < n; ++i) {
        ES_VDE_edit_t* edits = nullptr;
        const int k = ES_VDE_get_edits_in_view(object, views[i], 0, &edits);
        kx::host_ptr<ES_VDE_edit_t> hold(edits);
        for (int j = 0; j < k; ++j)
            if (edits[j].state != ES_VDE_STATE_ERASED) kept.push_back(edits[j]);
        cumulative.push_back(static_cast<int>(kept.size()));
    }
    if (kept.empty()) {
        *records = nullptr;
        return 0;
    }
    auto* out = static_cast<view_edit_record*>(SM_alloc(kept.size() * sizeof(view_edit_record)));
    for (std::size_t k = 0; k < kept.size(); ++k) {
        // Picks the first view whose running total reaches the record's number. With totals 2, 2,
        // 3 the third record passes over the first two views and lands on the third, so a view
        // that kept no edits is never chosen.
        std::size_t v = 0;
        while (cumulative[v] < static_cast<int>(k + 1)) ++v;
        out[k] = view_edit_record{views[v], kept[k].start, kept[k].end, kept[k].color, kept[k].font, kept[k].width};
    }
    *records = out;
    *count = static_cast<int>(kept.size());
    return 0;
}

}  // namespace

// ---- Views as a whole ---------------------------------------------------------

KXAPI int KX_VIEW_delete(tag view, int* reason) {
    // Refusals are written to the reason too: callers read it. Without a
    // session, or for a tag that names no view, the host would raise with
    // no frame of ours to take it.
    auto refuse = [&](int code) {
        if (reason) *reason = code;
        return code;
    };
    if (!kx::session_open()) return refuse(KX_ERR_NOT_INITIALIZED);
    return kx::guarded([&]() -> int {
        if (!is_view(view)) return refuse(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
        const int type = view_type(view);
        // Drafting views go to the drawing code, which does its own checking; its status serves as
        // both the reason and the result.
        if (special_type(type)) {
            const int st = kd::delete_drawing_member_view(view, type);
            if (reason) *reason = st;
            return st;
        }
        int code = 0;
        base_ftn_view_delete_not_ok_(&view, &code);
        if (code == 0) {
            // The reason covers only the permission check, so it is 0 here even if the deletion
            // that follows returns a status of its own.
            if (reason) *reason = 0;
            return es6090_(&view);
        }
        // The host's codes 2 and 3 change places for callers: 2 becomes 3 and 3 becomes 2. The
        // other codes, including those outside 1 to 7, pass unchanged.
        static const int kTable[8] = {0, 1, 3, 2, 4, 5, 6, 7};
        const int translated = code >= 1 && code <= 7 ? kTable[code] : code;
        if (reason) *reason = translated;
        return translated;
    });
}

KXAPI int KX_VIEW_copy_view(tag view, const char* new_name, tag* new_view) {
    return kx::frame(kx::arm_first, [&] {
        if (int st = kv::verify(2)) return st;
        kx::clear(new_view);
        if (view == NULL_TAG) view = DSS_VIEW_ask_work_view();
        if (view == NULL_TAG) return static_cast<int>(KX_VIEW_ERR_NO_WORK_VIEW_FOUND);
        if (!is_view(view)) return static_cast<int>(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
        // A missing name and an empty one are treated alike. Reading stops one past the limit,
        // which is enough to recognise a name that is too long.
        const std::size_t n = new_name ? strnlen(new_name, kMaxName + 1) : 0;
        if (n == 0) return static_cast<int>(KX_VIEW_ERR_NULL_STRING_INVALID_NAME);
        if (n > static_cast<std::size_t>(kMaxName)) return static_cast<int>(KX_VIEW_ERR_NAME_NEW_VIEW_HAS);
        const int len = static_cast<int>(n), option = 0;
        int bad = 0;
        uu332_(new_name, &len, &option, &bad);
        // Despite its name, the variable is 0 when the host rejects the name and non-zero when it
        // accepts it.
        if (bad == 0) return static_cast<int>(KX_VIEW_ERR_VIEW_NAME_CONTAINS_ONE);
        tag existing = NULL_TAG;
        es6072_(new_name, &len, &existing);
        if (existing != NULL_TAG) return static_cast<int>(KX_VIEW_ERR_VIEW_GIVEN_NAME_ALREADY);
        // Tested after the name, so a drafting view with a bad or taken name is reported for the
        // name.
        if (special_type(view_type(view))) return static_cast<int>(KX_VIEW_ERR_DRAFTING_VIEW_INVALID_OPERATION);
        // Nowhere to put the copy: refused before it is made.
        if (!new_view) return kx::param(3);
        *new_view = VIEW_copy_view_with_name(view, new_name);
        return 0;
    });
}

KXAPI int KX_VIEW_rename(tag view, const char* new_name) {
    return kx::frame(kx::Opts{.check_init = false, .arm = true, .arm_first = true}, [&] {
        if (!new_name || !*new_name) return static_cast<int>(KX_VIEW_ERR_INVALID_VIEW_NAME);
        // The copy is released, and the display redrawn, inside the edit:
        // a failure of either takes the new name back.
        return kx::edit_with_tail([&] {
            kx::host_ptr<char> copy(SM_string_copy(new_name));
            // The tag is resolved to a live object before its type is asked, so a dead tag ends in
            // the same refusal as an object that is no view.
            if (!TAG_ask_pointer_of_tag(view) || RM_ask_entity_type(view) != HOST_TYPE_VIEW)
                return static_cast<int>(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
            const std::size_t n = strnlen(copy.get(), KX_COUNTED_NAME_ROOM);
            switch (rename_view_checked(view, static_cast<int>(n), copy.get())) {
                case 0: break;
                case 2: return static_cast<int>(KX_VIEW_ERR_INVALID_VIEW_NAME);
                case 3: return static_cast<int>(KX_VIEW_ERR_CANNOT_RENAME_CANNED_VIEW);
                case 4: return static_cast<int>(KX_VIEW_ERR_VIEW_GIVEN_NAME_ALREADY);
                case 5: return static_cast<int>(KX_VIEW_ERR_CANNOT_RENAME_DRAWING_VIEW);
                case 6: return static_cast<int>(KX_VIEW_ERR_CANNOT_RENAME_SKETCH_VIEW);
                default: return static_cast<int>(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
            }
            // The redraw is made only in this one suppression state and only if the view is on
            // display; in other states the new name is stored without it.
            if (DSS_ask_suppress_display() == kSuppressedWithRedraw && DSS_VIEW_is_displayed(view)) {
                const int step = 2;
                gt630_(&step);
            }
            return 0;
        });
    });
}

KXAPI int KX_VIEW_ask_type(tag view, int* type, int* subtype) {
    return kx::frame(kx::no_check, [&] {
        if (int st = kv::verify(2)) return st;
        // A null tag is an error here; it does not stand for the work view as it does in the clip
        // functions.
        if (view == NULL_TAG) return kx::param(1);
        if (!is_view(view)) return static_cast<int>(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
        if (!type) return kx::param(2);
        if (!subtype) return kx::param(3);
        VIEW_ask_type_and_subtype(view, type, subtype);
        return 0;
    });
}

namespace {
// Takes the view by reference, so that when a null tag is replaced by the work view the caller's
// following host call uses that view as well.
int clip_common(tag& view, const double* bounds) {
    if (int st = kv::verify(2)) return st;
    if (view == NULL_TAG) view = DSS_VIEW_ask_work_view();
    if (view == NULL_TAG) return static_cast<int>(KX_VIEW_ERR_NO_WORK_VIEW_FOUND);
    if (!is_view(view)) return static_cast<int>(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
    if (!bounds) return kx::param(2);
    return 0;
}
}  // namespace

KXAPI int KX_VIEW_ask_xy_clip(tag view, double bounds[4]) {
    return kx::frame(kx::no_check, [&] {
        if (int st = clip_common(view, bounds)) return st;
        VIEW_ask_xy_clip(view, bounds);
        return 0;
    });
}

KXAPI int KX_VIEW_set_xy_clip(tag view, const double bounds[4]) {
    return kx::frame(kx::no_check, [&] {
        if (int st = clip_common(view, bounds)) return st;
        // Non-finite bounds are refused first, because the order test below is false for a NaN and
        // would let it through.
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(bounds[i])) return kx::param(2);
        // Bounds come as low and high pairs. Equal values pass, so {0, 10, 5, 5} is accepted,
        // while {10, 0, 0, 5} is refused as parameter 2.
        if (bounds[1] < bounds[0] || bounds[3] < bounds[2]) return kx::param(2);
        VIEW_set_xy_clip(view, bounds);
        return 0;
    });
}

KXAPI int KX_VIEW_has_break_line(tag view, int* flag) {
    // Sits ahead of the session check, so a null view is reported as parameter 1 even when nothing
    // has been initialised.
    if (view == NULL_TAG) return kx::param(1);
    return kx::frame(kx::no_check, [&] {
        if (!KX_is_initialized()) return static_cast<int>(KX_ERR_NOT_INITIALIZED);
        if (int st = kv::verify(2)) return st;
        if (!is_view(view) || !VIEW_is_drafting_member(view)) return kx::param(1);
        if (!flag) return kx::param(2);
        *flag = VIEW_is_boundary_defined(view) ? 1 : 0;
        return 0;
    });
}

KXAPI int KX_VIEW_is_expanded(logical* flag) {
    // Cleared before the checks, so after a refusal the flag reads as not expanded.
    kx::clear(flag);
    return kx::frame(kx::no_check, [&] {
        if (int st = kv::verify(2)) return st;
        if (!flag) return kx::param(1);
        *flag = DSSV2_ask_expand_state() == 1;
        return 0;
    });
}

KXAPI int KX_VIEW_expand_view(tag view) {
    return kx::frame(kx::no_check, [&] {
        if (int st = kv::verify(2)) return st;
        int sequence = 0;
        if (view == NULL_TAG) {
            view = DSS_VIEW_ask_work_view();
            if (view == NULL_TAG) return static_cast<int>(KX_VIEW_ERR_SPECIFIED_VIEW_NOT_CURRENT);
            sequence = DSS_VIEW_ask_work_vseq();
        } else {
            sequence = DSS_VIEW_ask_active_vseq_of_tag(view);
            if (sequence == 0) return static_cast<int>(KX_VIEW_ERR_SPECIFIED_VIEW_NOT_CURRENT);
        }
        // If any expansion is already in force the call succeeds and changes nothing, even when it
        // names a different view.
        if (DSSV2_ask_expand_state() != 0) return 0;
        // Without a drawing the view is first made the work view, and its sequence is asked for
        // again because the work view has just changed. On a drawing the member is expanded
        // directly by the sequence found above.
        if (kd::current_drawing() == NULL_TAG) {
            gt089_(&view);
            DSS_VIEW_change_work_view(view);
            DSS_expand_view(DSS_VIEW_ask_work_vseq(), 1);
        } else {
            DMV_expand_view(sequence, 1);
        }
        return 0;
    });
}

KXAPI int KX_VIEW_expand_work_view(void) { return set_work_view_expansion(1); }
KXAPI int KX_VIEW_unexpand_work_view(void) { return set_work_view_expansion(0); }

KXAPI int KX_VIEW_cycle_objects(tag view, int kind, tag* object) {
    return kx::frame(kx::arm_first, [&] {
        const tag root = CONTEXT_ask_root_part();
        if (root == NULL_TAG || !PART_is_displayed(root)) return static_cast<int>(KX_VIEW_ERR_NO_DISPLAYED_PART);
        if (view == NULL_TAG) view = DSS_VIEW_ask_work_view();
        if (view == NULL_TAG) return static_cast<int>(KX_VIEW_ERR_NO_WORK_VIEW_FOUND);
        if (!is_view(view)) return static_cast<int>(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
        // Protects the cursor array in the cycle step, which uses the kind as its index without a
        // check.
        if (kind < 1 || kind > 4) return kx::param(2);
        // Only views of the displayed root part can be cycled; a view of a component is refused.
        if (PART_ask_part_of_object(view) != root) return static_cast<int>(KX_VIEW_ERR_VIEW_NOT_DISPLAYED_PART);
        // The object is read and written by the cycle step itself.
        if (!object) return kx::param(3);
        return cycle_view_objects(view, DSS_VIEW_ask_active_vseq_of_tag(view), kind, object);
    });
}

KXAPI int KX_VIEW_save_all_active_views(void) {
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    return kx::frame(kx::no_check, [&] {
        if (CONTEXT_ask_root_part() == NULL_TAG) return static_cast<int>(KX_PART_ERR_NOT_LOADED);
        // Only the fully suppressed state turns the display flag off; under the other suppression
        // value, 2, views are still saved with it on.
        SaveWalk walk{DSS_ask_suppress_display() != kFullySuppressed ? 1 : 0};
        return kx::edit_with_tail([&] {
            DSS_VIEW_for_all_views(1, save_walker, &walk);
            return 0;
        });
    });
}

namespace {
template <int In, int Out>
int map_point(tag view, const double* in, double* out, void (*map)(const double*, unsigned int, double*)) {
    return kx::frame([&] {
        if (!is_view(view) || !VIEW_is_drafting_member(view))
            return static_cast<int>(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
        if (!in) return kx::param(2);
        if (!out) return kx::param(3);
        for (int i = 0; i < In; ++i)
            if (!std::isfinite(in[i])) return kx::param(2);
        map(in, view, out);
        return 0;
    });
}
void model_to_drawing(const double* in, unsigned int view, double* out) { MAP_model_to_drawing(in, view, out); }
void drawing_to_model(const double* in, unsigned int view, double* out) { MAP_drawing_to_model(in, view, out); }
}  // namespace

KXAPI int KX_VIEW_map_model_to_drawing(tag view, const double model[3], double drawing[2]) {
    return map_point<3, 2>(view, model, drawing, model_to_drawing);
}

KXAPI int KX_VIEW_map_drawing_to_model(tag view, const double drawing[2], double model[3]) {
    return map_point<2, 3>(view, drawing, model, drawing_to_model);
}

// ---- View-dependent edits -----------------------------------------------------

KXAPI int KX_VIEW_ask_vde_data(tag object, int* count, view_edit_record** records) {
    kx::clear(count);
    // A failure after the records were made (a release of the host's own
    // arrays) takes them back: the caller gets none.
    auto take_back = [&] {
        kx::clear(count);
        if (records && *records) {
            view_edit_record* made = *records;
            *records = nullptr;
            kx::release([made] { SM_free(made); }, true);
        }
    };
    return kx::frame(kx::standard, kx::on_error(take_back), [] { return 0; }, [&] {
        // A null object is reported before null outputs, each with a code of its own.
        if (object == NULL_TAG) return static_cast<int>(KX_VIEW_ERR_PARAMETER_TAG_NULL);
        if (!records || !count) return static_cast<int>(KX_VIEW_ERR_PARAMETER_NULL_POINTER);
        return ask_vde_data(object, count, records);
    });
}

namespace {
// Both directions of conversion share this path: the host's filter decides whether the object
// qualifies, and the step runs only after it agrees. The filter stays outside the edit, so a
// refusal changes nothing.
int convert(tag view, tag object, int (*filter)(unsigned int, unsigned int), void (*step)(unsigned int, unsigned int)) {
    return kx::frame([&] {
        if (view == NULL_TAG) return static_cast<int>(KX_VIEW_ERR_VIEW_TAG_INVALID_OPERATION);
        if (object == NULL_TAG) return static_cast<int>(KX_VIEW_ERR_PARAMETER_NULL_POINTER);
        if (!filter(view, object)) return static_cast<int>(KX_VIEW_ERR_OBJECT_NOT_QUALIFIED_CONVERTED);
        return kx::edit_with_tail([&] {
            step(view, object);
            return 0;
        });
    });
}
}  // namespace

KXAPI int KX_VIEW_convert_to_model(tag view, tag object) {
    return convert(view, object, VDE_convert_to_model_filter, VDE_convert_to_model);
}

KXAPI int KX_VIEW_convert_to_view(tag view, tag object) {
    return convert(view, object, VDE_convert_to_view_filter, VDE_convert_to_view);
}

KXAPI int uc6400(const char* view_name, tag object) {
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    return uc_frame(3, [&] {
        tag view = NULL_TAG;
        if (int st = find_view(view_name, kViewContext, &view)) return st;
        if (!es06_(&object)) return 3;
        return kx::edit_with_tail([&] {
            // Earlier edits of the object in this view are removed first, so the visibility
            // question is answered without them. An object that is still not visible gives status
            // 4 and is not erased.
            ES_VDE_remove(object, ES_VDE_KIND_EDIT, view);
            if (!ES_VDG_is_visible_in_view(object, view)) return 4;
            ES_VDE_erase_entire(object, 1, view, regenerate_edited_object_ref);
            // In display state 2 a solid needs a further regeneration of its own, with the object
            // passed as a list of one.
            if (object_type(object, nullptr) == HOST_TYPE_SOLID && DWG_ask_display_state() == 2)
                DSS_REGEN_regen_objs_in_views(0, nullptr, 1, &object);
            return 0;
        });
    });
}

KXAPI int uc6401(const char* view_name, tag object) {
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    return kx::frame(kx::no_check, [&] {
        tag view = NULL_TAG;
        if (int st = find_view(view_name, kDependentContext, &view)) return st;
        int subtype = 0;
        const int type = object_type(object, &subtype);
        // Ordinate dimensions are managed by the drafting code and never reach the general path
        // below. Only a positive status from it is reported; anything else ends in 0.
        if (type == kDimension && subtype == kOrdinate) {
            int status = 0;
            drf_ordinate_remove_vw(object, view, &status);
            if (status > 0) return status;
        } else if (type == kDimension && (subtype == kDimSubtypeA || subtype == kDimSubtypeB)) {
            return 4;
        }
        if (type == kDimension && subtype == kOrdinate) return 0;
        tag own = NULL_TAG;
        // The view handed on is the one the object reports as its own; the named view has served
        // for validation and for the ordinate case. An object with no such view gives 3.
        es0152_(&object, &own);
        if (own == NULL_TAG) return 3;
        return kx::edit_with_tail([&] {
            // Mode 1 ends the dependence on a view; uc6402 passes 2 to create it.
            const int mode = 1;
            pxvwdp_(&mode, &own, &object);
            regenerate_edited_object(object);
            return 0;
        });
    });
}

KXAPI int uc6402(const char* view_name, tag object) {
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    return kx::frame(kx::no_check, [&] {
        if (CONTEXT_ask_in_context()) return 5;
        tag view = NULL_TAG;
        if (int st = find_view(view_name, kDependentContext, &view)) return st;
        int subtype = 0;
        const int type = object_type(object, &subtype);
        if (type == kDimension && subtype == kOrdinate) {
            int status = 0;
            drf_ordinate_add_vw(object, view, &status);
            // Unlike in uc6401, the drafting status is returned as it is, whatever its sign.
            return status;
        }
        if (type == kDimension && (subtype == kDimSubtypeA || subtype == kDimSubtypeB)) return 6;
        // An object already dependent on some view is refused with 3, and one that cannot depend
        // on a view with 4. Both are tested before the edit starts.
        if (ES_is_view_dependent(object)) return 3;
        if (!es06_(&object)) return 4;
        return kx::edit_with_tail([&] {
            const int mode = 2;
            pxvwdp_(&mode, &view, &object);
            regenerate_edited_object(object);
            return 0;
        });
    });
}

KXAPI int uc6403(const char* view_name, tag object) {
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    return uc_frame(3, [&] {
        tag view = NULL_TAG;
        if (int st = find_view(view_name, kViewContext, &view)) return st;
        int subtype = 0;
        // Edits on a solid body as a whole are not taken here. The answer is the same 3 that a
        // failed removal or a translated host error gives.
        if (object_type(object, &subtype) == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_BODY) return 3;
        return kx::edit_with_tail([&] { return ES_VDE_remove_entire(object, 0, view, regenerate_edited_object_ref) ? 0 : 3; });
    });
}

KXAPI int uc6404(const char* view_name) {
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    return kx::frame(kx::no_check, [&] {
        tag view = NULL_TAG;
        if (int st = find_view(view_name, kDependentContext, &view)) return st;
        int n = 0;
        es0153_(&view, &n);
        if (n == 0) return 3;
        return kx::edit_with_tail([&] {
            // Runs from the last entry to the first because entries leave the list on the way.
            // Going upwards, once entry 1 was gone the old entry 2 would stand at 1 and be missed.
            for (int i = n; i >= 1; --i) {
                tag object = NULL_TAG;
                es0151_(&view, &i, &object);
                // Objects that do not qualify stay dependent on the view, and the call still ends
                // with 0.
                if (!VDE_convert_to_model_filter(view, object)) continue;
                ES_set_view_dependent(object, 0);
                rm310_(&view, &i);
                regenerate_edited_object(object);
            }
            return 0;
        });
    });
}

KXAPI int uc6405(const char* view_name) {
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    return uc_frame(3, [&] {
        tag view = NULL_TAG;
        if (int st = find_view(view_name, kViewContext, &view)) return st;
        // The host reports removal as non-zero, which is turned round here into 0 for success and
        // 3 for failure.
        return kx::edit_with_tail(
            [&] { return ES_VIEW_remove_vmods_process(view, 0, regenerate_edited_object_ref) ? 0 : 3; });
    });
}

KXAPI int uc6406(const char* view_name, tag object, const double range[2], int color, int font, int width) {
    return uc_frame(6, [&] {
        tag view = NULL_TAG;
        if (int st = find_view(view_name, kViewContext, &view)) return st;
        if (!range) return 6;
        ES_VDE_edit_t edit{};
        const int built = build_edit_record(range, color, font, width, &edit);
        // A range shorter than the tolerance succeeds without an edit, and before the object is
        // examined, so it gives 0 whatever the object is.
        if (built == kNothing) return 0;
        if (built != 0) return built;
        int subtype = 0;
        const int type = object_type(object, &subtype);
        const double tol = ES_VDE_ask_zero_param_tol();
        if (type == HOST_TYPE_SOLID) {
            if (subtype == HOST_SUBTYPE_BODY) return 6;
            // A solid edited over its full range of 0 to 1 gets a style for the whole entity. Over
            // a shorter range only its edges qualify further down, and other solid subtypes end in
            // status 6.
            if (std::fabs(range[0]) <= tol && std::fabs(range[1] - 1.0) <= tol) {
                const ES_VDE_style_t style{color, font, width, ES_VDE_STATE_EDIT};
                return kx::edit_with_tail([&] {
                    ES_VDE_modify_entire(object, view, &style, regenerate_edited_object_ref);
                    return 0;
                });
            }
        }
        // Partial edits need something a parameter range can be applied to: points, types 22 and
        // 71, edges of solids, and non-solid objects for which es0017_ answers 1.
        const bool qualifies = type == HOST_TYPE_POINT || type == 22 || type == 71 ||
                               (type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_EDGE) ||
                               (type != HOST_TYPE_SOLID && es0017_(&object) == 1);
        if (!qualifies) return 6;
        return kx::edit_with_tail([&] {
            ES_VDE_insert(object, view, &edit, 1);
            regenerate_edited_object(object);
            return 0;
        });
    });
}

// Hands out one record of the list KX_VIEW_ask_vde_data returns, counted from 1. The whole list is
// built afresh on each call, so reading n records this way builds it n times.
KXAPI int uc6408(tag object, int index, char view_name[31], double range[2], int* color, int* font, int* width) {
    return kx::frame([&] {
        if (object == NULL_TAG) return static_cast<int>(KX_VIEW_ERR_PARAMETER_TAG_NULL);
        if (index < 1) return static_cast<int>(KX_VIEW_ERR_PARAMETER_NOT_POSITIVE);
        int count = 0;
        view_edit_record* records = nullptr;
        if (int st = ask_vde_data(object, &count, &records)) return st;
        // Takes ownership at once, so the array is released on the early returns below as well as
        // at the end.
        kx::host_ptr<view_edit_record> hold(records);
        if (index > count) return static_cast<int>(KX_VIEW_ERR_TOO_FEW_VDE_RECORDS);
        // The outputs are needed only once there is a record to hand out.
        if (!view_name || !range || !color || !font || !width)
            return static_cast<int>(KX_VIEW_ERR_PARAMETER_NULL_POINTER);
        const view_edit_record& r = records[index - 1];
        range[0] = r.start_parameter, range[1] = r.end_parameter;
        *color = r.color, *font = r.font, *width = r.width;
        const std::string n = name_of_tag(r.view);
        // The name is cut to 30 characters, which leaves room for the terminator in the caller's
        // 31.
        const std::size_t k = std::min<std::size_t>(n.size(), kMaxName);
        std::memcpy(view_name, n.data(), k);
        view_name[k] = '\0';
        return 0;
    });
}

KXAPI int uc6409(tag object, int* dependent, char view_name[31]) {
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    return kx::frame(kx::no_check, [&] {
        // Emptied first, so the buffer holds a valid string even when a later check refuses the
        // call or the object depends on no view.
        if (view_name) view_name[0] = '\0';
        // An object that cannot depend on a view is answered before the
        // outputs are looked at: its flag is not written.
        if (!es06_(&object)) return 1;
        if (!dependent) return kx::param(2);
        if (!view_name) return kx::param(3);
        *dependent = ES_is_view_dependent(object) ? 1 : 0;
        if (*dependent) {
            tag own = NULL_TAG;
            es0152_(&object, &own);
            // At most 30 characters and the terminator.
            const std::string n = name_of_tag(own);
            const std::size_t k = std::min<std::size_t>(n.size(), kMaxName);
            std::memcpy(view_name, n.data(), k);
            view_name[k] = '\0';
        }
        return 0;
    });
}

// ---- For the numbered view interface (kx_view_old_internal.h) ----
namespace kx::view {
// Uses the same g_cycle as KX_VIEW_cycle_objects, so a walk begun through one interface moves the
// cursor of the other. The checks of part, view, kind and object pointer made there are not
// repeated, and callers must meet them: a kind outside 1 to 4 would index past the cursors.
int cycle_objects(tag view, int sequence, int kind, tag* object) {
    return cycle_view_objects(view, sequence, kind, object);
}
// Returns the raw statuses 0 and 2 to 6, which KX_VIEW_rename turns into its own error codes. It
// opens no edit, so that is left to the caller.
int rename_checked(tag view, int length, const char* name) { return rename_view_checked(view, length, name); }
}  // namespace kx::view
