// Retained annotations (the root part's colour, font, width and state of
// annotations whose geometry is gone, and the test of one annotation), and
// the update of drawing member views with the two old numbered entries that
// name views and drawings.
//
// Numbering: the caller's width -1 is host width 0 and 0 to 2 are 1 to 3;
// the caller's retained state 1 is any host state byte but 1, and 0 is
// byte 1.
#include <algorithm>
#include <cstring>

#include "kx_codes.h"
#include "kx_drf.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_open.h"
#include "libkxapi/draw/kx_view_lookup.h"
#include "libkxapi/obj/kx_obj_internal.h"

#include "host/apps/annotation/retained.h"
#include "host/apps/drawing/member_views.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"

namespace kx::drf {
namespace {

constexpr int kMaxColor = 216;
constexpr int kMaxFont = 7;
constexpr int kHostDeletes = ANN_RETAIN_DELETE;  // the host state byte that deletes
constexpr int kLookupViews = KX_VIEW_CONTEXT_VIEWS;
constexpr int kLookupDrawings = KX_VIEW_CONTEXT_DRAWINGS;
// The name buffer of the numbered entries: a name and its terminator.
constexpr std::size_t kNameBuffer = 144;
constexpr int kUpdateOneView = 6;
constexpr int kUpdateAllViews = 4;
constexpr int kUpdateMode = 1;

// The result of the numbered lookup of a view or drawing by name.
struct Found {
    tag object = NULL_TAG;
    int sequence = 0;
    int work = 0;
    int status = 0;
};

// uc0640's body: the name (1105004 for none, or one that the name buffer
// cannot hold with its terminator) goes with its length to the numbered
// lookup (kx0640_'s body). A name longer than the lookup's counted room is
// handed with its count alone: the lookup refuses a count beyond its room
// as an invalid name without reading the text.
Found lookup(const char* name, int mode) {
    Found f;
    if (!name) return f.status = param(1), f;
    const std::size_t n = strnlen(name, kNameBuffer);
    if (n >= kNameBuffer) return f.status = param(1), f;
    counted_name counted{};
    counted.count = static_cast<int>(n);
    std::memcpy(counted.text, name, std::min<std::size_t>(n, KX_COUNTED_NAME_ROOM));
    kx::view::lookup_name(&counted, &mode, &f.object, &f.sequence, &f.work, &f.status);
    if (f.status != 0) f.object = NULL_TAG, f.sequence = 0, f.work = 0;
    return f;
}

// Finds the drawing by name and opens it: the lookup's status, else 0 with
// the drawing (the opening's refusals are raised with the drawing band's
// codes).
int open_named(const char* name, tag* drawing) {
    const Found f = lookup(name, kLookupDrawings);
    if (f.status != 0) return f.status;
    kx::draw::open_drawing(f.object);
    *drawing = f.object;
    return 0;
}

// uc6494's own answers for the drawing band's refusals.
int numbered_status(int status) {
    switch (status) {
        case KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING:
        case KX_DRAW_ERR_INPUT_TAG_NULL: return 22;
        case KX_DRAW_ERR_VIEW_EXPANDED: return 36;
        case KX_DRAW_ERR_DRAWING_NOT_ALLOWED_IF: return 35;
        default: return status;
    }
}

int host_width(int width) { return width + 1; }
int caller_width(int host) { return host == 0 ? -1 : host - 1; }

// KX_DRF_update_views's work (under its frame).
int update_views(const char* drawing, int view_count, const char* view) {
    if (view_count > 0 && (!view || view[0] == '\0')) return ANN_ERR_VIEW_TO_UPDATE;
    const Found d = lookup(drawing ? drawing : "", kLookupDrawings);
    tag dwg = d.object;
    return kx::edit_with_tail([&] {
        if (!d.work) {
            if (!drawing) return static_cast<int>(ANN_ERR_NO_CURRENT_DRAWING);
            if (int st = open_named(drawing, &dwg)) return st;
        }
        tag member = NULL_TAG;
        if (view_count > 0) {
            const Found v = lookup(view, kLookupViews);
            if (v.sequence == 0) return static_cast<int>(ANN_ERR_VIEW_TO_UPDATE);
            member = v.object;
        }
        const int count = view_count > 0 ? 1 : 0;
        DMV_update_views(dwg, count, &member, count == 1 ? kUpdateOneView : kUpdateAllViews, kUpdateMode);
        return 0;
    });
}

}  // namespace
}  // namespace kx::drf

namespace kdr = kx::drf;

extern "C" {

KXAPI int KX_DRF_ask_retain_color_font_width(int* color, int* font, int* width) {
    return kx::frame(
        [&] {
            kx::clear(color, font, width);
            return kx::check({{color, 1}, {font, 2}, {width, 3}});
        },
        [&] {
            int c = 0, f = 0, w = 0;
            ANN_RETAIN_ask_gbl_cfw(&c, &f, &w);
            *color = c, *font = f, *width = kdr::caller_width(w);
            return 0;
        });
}

KXAPI int KX_DRF_set_retain_color_font_width(int color, int font, int width) {
    return kx::frame(
        [&] {
            return kx::check({{color >= 0 && color <= kdr::kMaxColor, 1},
                              {font >= 0 && font <= kdr::kMaxFont, 2},
                              {width >= -1 && width <= 2, 3}});
        },
        [&] {
            ANN_RETAIN_set_gbl_cfw(color, font, kdr::host_width(width));
            return 0;
        });
}

KXAPI int KX_DRF_ask_retained_state(int* state) {
    return kx::frame(
        [&] {
            kx::clear(state);
            return kx::check({{state, 1}});
        },
        [&] {
            unsigned char byte = 0;
            ANN_RETAIN_ask_gbl_state(&byte);
            *state = byte != kdr::kHostDeletes ? 1 : 0;
            return 0;
        });
}

KXAPI int KX_DRF_set_retained_state(int state) {
    return kx::frame([&] { return kx::check({{state == 0 || state == 1, 1}}); },
                     [&] {
                         ANN_RETAIN_set_gbl_state(static_cast<unsigned char>(state == 0 ? kdr::kHostDeletes : 0));
                         return 0;
                     });
}

KXAPI int KX_DRF_is_annotation_retained(tag annotation, logical* retained) {
    return kx::frame(
        [&] {
            kx::clear(retained);
            if (annotation == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY);
            return kx::check({{retained, 2}});
        },
        [&] {
            int type = 0, subtype = 0;
            if (int st = kx::obj::type_and_subtype(annotation, &type, &subtype)) return st;
            if (type != HOST_TYPE_NOTE && type != HOST_TYPE_DIMENSION && type != HOST_TYPE_DRAFTING_ANNOTATION)
                return kx::param(1);
            tag own = annotation;
            if (OCC_is_occurrence(own)) own = OCC_ask_prototype_of_occ(own);
            // An occurrence whose prototype is not at hand is not retained.
            *retained = own != NULL_TAG && ANN_RETAIN_is_retained(own) != 0 ? 1 : 0;
            return 0;
        });
}

KXAPI int KX_DRF_update_views(const char* drawing, int view_count, const char* view) {
    return kx::frame(kx::no_check, [&] { return kdr::update_views(drawing, view_count, view); });
}

KXAPI int KX_DRF_is_object_out_of_date(tag object, logical* out_of_date) {
    return kx::frame([&] { return kx::draw::is_object_out_of_date(object, out_of_date); });
}

KXAPI int KX_DRF_ask_suppress_view_update(logical* flag) {
    return kx::frame([&] { return kx::draw::ask_suppress_view_update(flag); });
}

KXAPI int KX_DRF_set_suppress_view_update(logical flag) {
    return kx::frame([&] { return kx::draw::set_suppress_view_update(flag); });
}

KXAPI int uc0640(const char* name, int mode, tag* object, int* sequence, int* work) {
    return kx::frame([&] { return kx::check({{object, 3}, {sequence, 4}, {work, 5}}); },
                     [&] {
                         const kdr::Found f = kdr::lookup(name, mode);
                         if (f.status != 0) return f.status;
                         *object = f.object, *sequence = f.sequence, *work = f.work;
                         return 0;
                     });
}

KXAPI int uc6494(const char* drawing) {
    return kx::guarded([&] {
        const int st = kx::frame([&] {
            tag opened = NULL_TAG;
            return kdr::open_named(drawing, &opened);
        });
        return kdr::numbered_status(st);
    });
}

}  // extern "C"
