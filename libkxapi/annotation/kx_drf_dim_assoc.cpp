// Re-association of one end of a dimension, the boundaries of a crosshatch
// or area fill one by one, and the retired lookup of a character font's
// name.
//
// The re-association runs under an undo mark without a name: a refusal or
// a host error goes back to it (1175060 when that fails), and the mark is
// deleted on every path. The boundary functions answer small results of
// their own (KX_DRF_get_bndry: 3 for a boundary that is not there or
// empty); the font lookup answers 1 for every failure.
#include <cstring>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_hatch.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimension_assoc.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

constexpr const char* kModule = "kx_drf_dim_assoc";
constexpr int kNoSuchBoundary = 3;  // KX_DRF_get_bndry: no such boundary, or an empty one
constexpr int kFontFailed = 1;      // KX_DRF_get_char_font: every failure
constexpr int kFontNameMax = 16;    // characters of the caller's font name
constexpr kx::Opts kRetired{.check_init = false, .arm_first = true, .acknowledge = kx::every_code};

[[noreturn]] void refuse(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

bool is_fill(int type, int subtype) {
    return type == HOST_TYPE_NOTE &&
           (subtype == ANN_SUBTYPE_CROSSHATCH || subtype == ANN_SUBTYPE_AREA_FILL || subtype == ANN_SUBTYPE_SOLID_FILL);
}

bool is_boundary(tag object) { return es0001_(&object) == HOST_TYPE_BOUNDARY; }

int edit_dim_assoc(tag dimension, int end, int assoc_type, int assoc_modifier, const drf_dim_assoc* assoc) {
    return under_mark(nullptr, [&] {
        return kx::frame(kx::no_check, [&] {
            if (!assoc) refuse(KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL, "The new associated object structure is NULL.");
            if (assoc->object == NULL_TAG)
                refuse(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY, "The new associated object is NULL.");
            return DIM_ASSOC_edit_assoc(dimension, end, assoc_type, assoc_modifier, assoc->object, assoc->object_view);
        });
    });
}

int get_bndry(tag hatch, int boundary, tag* boundary_tag, int* num_members) {
    int count = 0;
    if (const int st = count_boundaries(hatch, &count)) return st;
    if (boundary < 1 || boundary > count) return kNoSuchBoundary;
    const int n = ANN_ASSOC_ask_num_assoc(hatch);
    for (int i = 1, seen = 0; i <= n; ++i) {
        const tag object = ANN_ASSOC_ask_assoc_obj(hatch, i);
        if (!is_boundary(object) || ++seen < boundary) continue;
        int members = 0;
        es1420_(&object, &members);
        if (members < 1) return kNoSuchBoundary;
        *boundary_tag = object;
        *num_members = members;
        return 0;
    }
    return kNoSuchBoundary;
}

// The name of font `font` of the work part's font table into name (cleared
// by the caller).
int char_font(int font, char* name) {
    const tag table = JQFONT_ask_fte_tag_of_part(CONTEXT_ask_work_part());
    if (font < 1 || font > JQFONT_ask_number_of_fonts(&table)) return kFontFailed;
    CMSG_t text{};
    JQFONT_ask_font_cmsg(table, font, &text);
    if (text.length <= 0) return 0;
    if (text.length > kFontNameMax) return kFontFailed;
    char chars[kFontNameMax + 1] = {};
    if (CMSG_convert_cmsg_to_c(&text, CMSG_MAX_CHARS, chars, sizeof chars) != 0) return kFontFailed;
    std::memcpy(name, chars, sizeof chars);
    return 0;
}

}  // namespace

int count_boundaries(tag object, int* count) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(count);
            return kx::check({{count, 2}});
        },
        [&] {
            int type = 0, subtype = 0;
            RM_ask_entity_type_and_subtype(object, &type, &subtype);
            if (!is_fill(type, subtype)) return 1;
            const int n = ANN_ASSOC_ask_num_assoc(object);
            if (n < 1) return 2;
            int boundaries = 0;
            for (int i = 1; i <= n; ++i)
                if (is_boundary(ANN_ASSOC_ask_assoc_obj(object, i))) ++boundaries;
            *count = boundaries;
            return 0;
        });
}

}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_edit_dim_assoc(tag dimension, int end, int assoc_type, int assoc_modifier,
                                const drf_dim_assoc* assoc) {
    return kx::frame([&] { return kd::edit_dim_assoc(dimension, end, assoc_type, assoc_modifier, assoc); });
}

KXAPI int KX_DRF_get_bndry(tag hatch, int boundary, tag* boundary_tag, int* num_members) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(boundary_tag, num_members);
            return kx::check({{boundary_tag, 3}, {num_members, 4}});
        },
        [&] { return kd::get_bndry(hatch, boundary, boundary_tag, num_members); });
}

KXAPI int KX_DRF_get_char_font(int font, char name[17]) {
    const int st = kx::frame(
        kd::kRetired,
        [&] {
            kx::note_retired("KX_DRF_get_char_font");
            if (!name) return kd::kFontFailed;
            name[0] = '\0';
            return 0;
        },
        [&] { return kd::char_font(font, name); });
    return st == 0 ? 0 : kd::kFontFailed;
}

}  // extern "C"
