// Parts lists: fields, display modes, sorting, fitting, frozen rows, the
// listed occurrences, the note and the listing.
#include <cmath>
#include <cstring>

#include "kx_codes.h"
#include "kx_plist.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/partslist/partslist.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/platform/support/listing.h"
#include "host/store/entities/occurrences.h"

namespace {

constexpr std::size_t kName = KX_PLIST_NAME_ROOM - 1;  // 132
constexpr std::size_t kShort = PLIST_FORMAT_MAX;       // 50

void free_text(TEXT_s* t) { TEXT_free(t); }
using held_text = kx::held<TEXT_s, free_text>;

// A caller's text as a host text: null is the empty text.
held_text host_text(const char* s) { return held_text(s ? TEXT_init_string(s) : TEXT_create_string("")); }

bool is_list(tag list) { return kx::draw::is_type(list, HOST_TYPE_REPORT); }

// A text longer than max (measured within max + 1 characters); null passes.
bool too_long(const char* s, std::size_t max) { return s && strnlen(s, max + 1) > max; }

struct Sort {
    int second = 0;
    held_text text;
    int report_mode = 0, skip = 0, frozen = 0;
};

Sort read_sort(tag list) {
    Sort s;
    TEXT_p_t t = nullptr;
    PLIST_ask_sort_of_pl(list, &s.second, &t, &s.report_mode, &s.skip, &s.frozen);
    s.text.reset(t);
    return s;
}

void write_sort(tag list, const Sort& s) {
    PLIST_set_sort_of_pl(list, s.second, s.text.get(), s.report_mode, s.skip, s.frozen);
}

// The framed sort-setting functions: status 1 unless the list is a parts
// list and the value is allowed; the setting replaced, the others kept.
int set_in_sort(tag list, bool allowed, void (*replace)(Sort&, int), int value) {
    return kx::frame([&] {
        if (!allowed || !is_list(list)) return KX_PLIST_INVALID;
        return kx::edit_with_tail([&] {
            Sort s = read_sort(list);
            replace(s, value);
            write_sort(list, s);
            return KX_PLIST_OK;
        });
    });
}

}  // namespace

extern "C" {

KXAPI tag KX_PLIST_ask_tag(void) {
    // Without a session there is no work part to ask: no list.
    if (!kx::session_open()) return NULL_TAG;
    return kx::guarded([&] {
        const tag t = pl001();
        return t != NULL_TAG ? t : static_cast<tag>(pl002());
    });
}

KXAPI int KX_PLIST_define_field(tag list, int column, const char* title, const char* second, const char* format,
                                const KX_PLIST_attribute_spec* attribute, int value1, int mode, int value2) {
    return kx::frame([&] {
                         int status = KX_PLIST_OK;
                         if (column < 1 || column > PLIST_MAX_COLUMN || mode < 0 || mode > 2 ||
                             too_long(format, kShort) || too_long(title, kName) || too_long(second, kName))
                             status = KX_PLIST_INVALID_FIELD;
                         // The names are measured within their room: no terminator there is too long.
                         if (attribute && (strnlen(attribute->first_name, KX_PLIST_NAME_ROOM) > kName ||
                                           strnlen(attribute->second_name, KX_PLIST_NAME_ROOM) > kName ||
                                           attribute->kind < 1 || attribute->kind > 3 ||
                                           attribute->third_value < 1 || attribute->third_value > 4))
                             status = KX_PLIST_INVALID_ATTRIBUTE;
                         if (!is_list(list)) status = KX_PLIST_INVALID;
                         if (status != KX_PLIST_OK) return status;
                         // Every other check has passed: only the missing
                         // specification is left to name.
                         if (!attribute) return kx::param(6);
                         const KX_PLIST_attribute_spec& a = *attribute;
                         return kx::edit_with_tail([&] {
                         held_text first = host_text(a.first_name), second_name = host_text(a.second_name);
                         TEXT_p_t converted = nullptr;
                         int ignored = 0;
                         at3301(&a.kind, first.get(), second_name.get(), &a.third_value, &a.fourth_value,
                                &a.fifth_value, &converted, &ignored);
                         held_text spec(converted);
                         held_text t1 = host_text(title), t2 = host_text(second), t3 = host_text(format);
                         ES_add_report_field(list, column, t1.get(), t2.get(), t3.get(), spec.get(), value1, mode,
                                             value2);
                         return KX_PLIST_OK;
                         });
                     });
}

KXAPI int KX_PLIST_remove_field(tag list, int column) {
    return kx::guarded([&] {
        int result = 0;
        es4830_(&list, &column, &result);
        return result;
    });
}

KXAPI int KX_PLIST_set_fit_rules(tag list, const void* rules) {
    return kx::guarded([&] {
        int result = 0;
        es4826_(&list, rules, &result);
        return result;
    });
}

KXAPI int KX_PLIST_set_fit_char_sizes(tag list, int height_mode, int width_mode, double height_factor,
                                      double width_factor) {
    auto in_unit = [](double f) { return f > 0 && f <= 1; };
    int status = 0;
    if (list == NULL_TAG) status = KX_ERR_BAD_PARAM_1;
    if (height_mode == 0) status = KX_ERR_BAD_PARAM_2;
    if (width_mode == 0) status = KX_ERR_BAD_PARAM_3;
    // A factor that is no number is refused whatever the mode.
    if ((height_mode % 2 != 0 && !in_unit(height_factor)) || !std::isfinite(height_factor))
        status = KX_ERR_BAD_PARAM_4;
    if ((width_mode % 2 != 0 && !in_unit(width_factor)) || !std::isfinite(width_factor)) return KX_ERR_BAD_PARAM_5;
    if (status != 0) return status;
    if (!kx::session_open()) return KX_ERR_NOT_INITIALIZED;
    return kx::guarded([&] {
        // A tag that names no parts list is refused as a null list is: the
        // host would raise with no frame of ours to take it.
        if (!is_list(list)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        es4827_(&list, &height_mode, &width_mode, &height_factor, &width_factor);
        return 0;
    });
}

KXAPI int KX_PLIST_set_display_modes(tag list, const char* text, int m1, int m2, int m3, int m4, int m5, int m6,
                                     double value) {
    return kx::frame([&] {
        if (too_long(text, kShort) || !is_list(list) || m1 < 0 || m1 > 4 || m2 < 0 || m2 > 2 || m3 < 1 || m3 > 5 ||
            m4 < 0 || m4 > 1 || m6 < 0 || m6 > 10 || !(value >= 0) || !std::isfinite(value))
            return KX_PLIST_INVALID;
        return kx::edit_with_tail([&] {
            held_text t = host_text(text);
            ES_edit_report_modes(list, t.get(), m1, m2, m3, m4, m5, m6 > 0 ? m6 + 6 : m6, value);
            return KX_PLIST_OK;
        });
    });
}

KXAPI int KX_PLIST_set_second_sort(tag list, const char* text, int sort) {
    return kx::frame([&] {
        if (!text || !*text || too_long(text, kShort) || sort < 0 || sort > 4 || !is_list(list))
            return KX_PLIST_INVALID;
        // The texts are released inside the edit, so that a release that
        // fails takes the edit back too.
        return kx::edit_with_tail([&] {
            TEXT_p_t current = nullptr;
            int modes[6] = {};
            double value = 0;
            ES_read_report_modes(list, &current, modes, &value);
            held_text report_text(current);
            held_text given = host_text(text);
            if (modes[1] == 0 || TEXT_strcmp(given.get(), report_text.get()) == 0) return KX_PLIST_INVALID;
            Sort s = read_sort(list);
            s.second = sort;
            s.text = std::move(given);
            write_sort(list, s);
            return KX_PLIST_OK;
        });
    });
}

KXAPI int KX_PLIST_set_column_modes(tag list, int max_rows, int row_position, int row_gap) {
    return kx::guarded([&] {
        if (!is_list(list) || max_rows < 0 || row_gap < 0 ||
            (row_position != -2 && row_position != -1 && row_position != 1 && row_position != 2))
            return KX_PLIST_INVALID;
        // Three stores: a host error in a later one takes the earlier back
        // before it goes to the caller's handler.
        return kx::edit_with_tail([&] {
            PLIST_set_rowmax_of_pl(list, max_rows);
            PLIST_set_rowpos_of_pl(list, row_position);
            PLIST_set_rowgap_of_pl(list, row_gap);
            return KX_PLIST_OK;
        });
    });
}

KXAPI int KX_PLIST_set_report_mode(tag list, int mode) {
    return set_in_sort(list, mode >= 0 && mode <= 2, [](Sort& s, int v) { s.report_mode = v; }, mode);
}

KXAPI int KX_PLIST_set_skip_level(tag list, int level) {
    return set_in_sort(list, level >= 0, [](Sort& s, int v) { s.skip = v; }, level);
}

KXAPI int KX_PLIST_set_frozen_level(tag list, int level) {
    return kx::frame([&] {
        if (level < 0 || !is_list(list)) return KX_PLIST_INVALID;
        return kx::edit_with_tail([&] {
            Sort s = read_sort(list);
            PLIST_set_frozen_level(list, level, &s.frozen);
            write_sort(list, s);
            return KX_PLIST_OK;
        });
    });
}

KXAPI int KX_PLIST_add_entities(tag list, int count, const tag* objects) {
    return kx::frame([&] { return kx::check({{count >= 0, 2}, {count == 0 || objects != nullptr, 3}}); },
                     [&] {
                         return kx::edit_with_tail([&] {
                             for (int i = 0; i < count; ++i) {
                                 tag t = objects[i];
                                 if (es4819_(&t) != 0) continue;
                                 ES_add_to_report(list, t, 0, 1, -1.0);
                                 if (OCC_is_part_occurrence(t)) occ_ftn_part_occ_added_to_pl_(&t);
                             }
                             return KX_PLIST_OK;
                         });
                     });
}

KXAPI int KX_PLIST_remove_entity(tag list, int count, const tag* objects) {
    (void)list;
    if (count < 0) return KX_ERR_BAD_PARAM_2;
    if (count > 0 && !objects) return KX_ERR_BAD_PARAM_3;
    if (!kx::session_open()) return KX_ERR_NOT_INITIALIZED;
    return kx::guarded([&] {
        // A frozen row ends the removals with 1, those before it made; a
        // host error takes them all back.
        int result = KX_PLIST_OK;
        kx::edit_with_tail([&] {
            for (int i = 0; i < count; ++i) {
                tag t = objects[i];
                // A tag that names no object is in no list: nothing to
                // remove (as adding skips what cannot be listed).
                if (t == NULL_TAG || TAG_ask_pointer_of_tag(t) == nullptr) continue;
                if (PLIST_ask_row_frozen(t)) {
                    result = KX_PLIST_INVALID;
                    break;
                }
                es4831_(&t);
                if (OCC_is_part_occurrence(t)) occ_ftn_part_occ_del_from_pl_(&t);
            }
            return KX_PLIST_OK;
        });
        return result;
    });
}

KXAPI int KX_PLIST_list(tag list) {
    if (!kx::session_open()) return KX_ERR_NOT_INITIALIZED;
    return kx::guarded([&] {
        if (!is_list(list)) return KX_PLIST_INVALID;
        int device = BASE_LISTWIN_open_device();
        const int mode = 1;
        pl050a(&list, &mode, &device);
        return device;
    });
}

KXAPI int KX_PLIST_create_note(tag list, const double* position, tag* note) {
    if (!note) return KX_ERR_BAD_PARAM_3;
    if (!kx::session_open()) return KX_ERR_NOT_INITIALIZED;
    return kx::guarded([&] {
        if (!is_list(list)) return KX_PLIST_INVALID;
        es4805_(&list, note);
        const int option = 0;
        int status = 0;
        // The note made or brought up to date goes back when asking for it
        // again fails.
        kx::edit_with_tail([&] {
            pl040a(&list, &option, position, note, &status);
            if (status == 0) es4805_(&list, note);
            return KX_PLIST_OK;
        });
        return status;
    });
}

KXAPI tag KX_PLIST_ask_tag_of_note(tag list) {
    if (!kx::session_open()) return NULL_TAG;
    return kx::guarded([&] {
        tag note = NULL_TAG;
        if (!is_list(list)) return note;
        es4805_(&list, &note);
        return note;
    });
}

}  // extern "C"
