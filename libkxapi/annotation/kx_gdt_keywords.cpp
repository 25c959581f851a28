// Tolerancing keywords of a part and the appended text of tolerancing
// annotations.
//
// Keywords live in the part's keyword table (host/apps/tolerancing/
// tolerance_keywords.h): the caller's identifier goes to the host's index
// by the keyword conversion (identifiers it does not list pass unchanged),
// names and texts come and go as host texts, converted as
// KX_TEXT_convert_to_textpt and KX_TEXT_convert_to_user do it (the session's
// text mode; a null string is an empty text; a failed conversion is the
// host's error, which becomes the status).
//
// Appended text sits at the caller's locations 0 to 3, the host's 1 to 4
// (0 before, 1 after, 2 below, 3 above): a dimension (type 26) holds its
// own, a tolerance feature (type 251) hands the request to its tolerance
// annotation (1830034 when it has none), a feature control frame (type 254)
// holds its own. The lines asked are built whole before they are handed
// out: a failure leaves the outputs cleared. The lines set replace those at
// the location under an invisible undo mark: a failure anywhere, the
// release of the host texts after the store included, leaves the object as
// it was.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/appended_text.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_keywords.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/text/kx_text_internal.h"

namespace kx::gdt {
namespace {

void free_text(TEXT_s* text) { TEXT_free(text); }
using text_ptr = kx::held<TEXT_s, free_text>;

// The whole text as a new caller string (persistent pool).
char* caller_string(TEXT_p_t text) {
    std::string chars;
    if (kx::text_mode() == 1) {
        std::vector<char> buffer(static_cast<std::size_t>(TEXT_strlen(text)) + 1);
        TEXT_strcpy(buffer.data(), text);
        chars = buffer.data();
    } else {
        kx::held<char, TEXT_free_locale> local(TEXT_to_locale_sized(text, -1));
        chars = local.get();
        TEXT_free_locale(local.release());
    }
    return gdt_string_copy(0, chars.c_str());
}

// A new caller string of a host text that the host handed out; the text is
// freed before the string is handed on (a failure there frees the string).
char* take_string(TEXT_p_t made) {
    text_ptr text(made);
    kx::host_ptr<char> out(caller_string(text.get()));
    TEXT_free(text.release());
    return out.release();
}

// The part's keyword table: 0, or 1105004 for a tag that names no object,
// 1950005 for an object that holds no table.
int table_of(tag part, unsigned int* table) {
    if (part == NULL_TAG || !host::objects::is_alive(part)) return kx::param(1);
    *table = TOL_FEAT_ask_part_keyword_table(part);
    return *table == 0 ? TOL_KW_ERR_NO_TABLE : 0;
}

// The host index of the keyword of the caller's identifier: 0, or the
// refusal of table_of, or 1950011.
int keyword_by_identifier(tag part, int keyword, unsigned int* table, int* index) {
    if (const int refused = table_of(part, table)) return refused;
    *index = keyword_to_host(keyword);
    return TOL_FEAT_keyword_table_has_index(*table, *index) ? 0 : TOL_KW_ERR_NO_KEYWORD;
}

// The keyword of the name in the part's table (made sure of first): 0, or
// 1950005 or 1950011.
int keyword_by_name(tag part, const char* name, unsigned int* table, int* index) {
    TOL_FEAT_ensure_initialized(part);
    *table = TOL_FEAT_ask_part_keyword_table(part);
    if (*table == 0) return TOL_KW_ERR_NO_TABLE;
    text_ptr wanted(kx::text::make_text(name));
    const int found = TOL_FEAT_keyword_table_find_name(*table, wanted.get(), index);
    TEXT_free(wanted.release());
    return found ? 0 : TOL_KW_ERR_NO_KEYWORD;
}

// ---- appended text ----

// The kind of object that holds appended text, by its entity type; 0 for
// none (a dead object, another type, an object of type 254 that is no
// feature control frame).
int appended_text_holder(tag object) {
    if (object == NULL_TAG || !host::objects::is_alive(object)) return 0;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    if (type == HOST_TYPE_DIMENSION || type == HOST_TYPE_TOL_FEATURE) return type;
    if (type == HOST_TYPE_TOL_OBJECT && FCF_is_fcf(object)) return type;
    return 0;
}

// The frame and the checks of both appended-text functions: the object's
// part made sure of, its type, the location. 0 or the refusal.
int check_appended(tag object, int location, int* type, int* host_location) {
    *type = appended_text_holder(object);
    if (*type == 0) return kx::param(1);
    TOL_FEAT_ensure_initialized(PART_ask_part_of_object(object));
    if (!appended_text_location_to_host(location, host_location)) return kx::param(2);
    return 0;
}

// Host lines handed out by the host (each text, then the array, freed on
// every way out).
struct HostLines {
    int count = 0;
    TEXT_p_t* lines = nullptr;
    HostLines() = default;
    HostLines(const HostLines&) = delete;
    HostLines& operator=(const HostLines&) = delete;
    ~HostLines() {
        for (int i = 0; i < count; ++i) kx::release([t = lines[i]] { TEXT_free(t); });
        if (lines) kx::release([p = lines] { SM_free(p); });
    }
    // Frees them now: a failure fails the work (the holder gives back the
    // rest).
    void free_now() {
        while (count > 0) TEXT_free(lines[--count]);
        if (lines) SM_free(std::exchange(lines, nullptr));
    }
};

// Caller lines being built (each string, then the array, freed unless
// handed out).
struct CallerLines {
    int count = 0;
    char** lines = nullptr;
    CallerLines() = default;
    CallerLines(const CallerLines&) = delete;
    CallerLines& operator=(const CallerLines&) = delete;
    ~CallerLines() {
        if (!lines) return;
        for (int i = 0; i < count; ++i) kx::release([s = lines[i]] { SM_free(s); });
        kx::release([p = lines] { SM_free(p); });
    }
};

// The lines at the host location, taken from the object: 0 or 1830034.
int ask_host_lines(tag object, int type, int host_location, HostLines& out) {
    if (type == HOST_TYPE_DIMENSION) {
        ANN_TEXT_appended_text_t record{};
        ANN_TEXT_init_appended_text(&record);
        struct Record {
            ANN_TEXT_appended_text_t* r;
            ~Record() {
                if (r) kx::release([p = r] { ANN_TEXT_free_appended_text(p); });
            }
        } hold{&record};
        DIM_ask_appended_text(object, &record);
        // The location's lines change hands; the other locations go now.
        ANN_TEXT_appended_location_t& at = record.locations[host_location - 1];
        out.lines = std::exchange(at.lines, nullptr);
        out.count = std::exchange(at.num_lines, 0);
        ANN_TEXT_free_appended_text(std::exchange(hold.r, nullptr));
        return 0;
    }
    if (type == HOST_TYPE_TOL_FEATURE) {
        int count = 0;
        TEXT_p_t* lines = nullptr;
        if (!TOL_FEAT_ask_appended_text(object, host_location, &count, &lines)) return TOL_ERR_NO_INDEXED_TOLERANCE;
        out.lines = lines;
        out.count = count;
        return 0;
    }
    FCF_ask_appended_text(object, host_location, &out.count, &out.lines);
    return 0;
}

// The caller's lines as host texts (held until the holder goes).
struct MadeTexts {
    std::vector<TEXT_p_t> texts;
    MadeTexts() = default;
    MadeTexts(const MadeTexts&) = delete;
    MadeTexts& operator=(const MadeTexts&) = delete;
    ~MadeTexts() {
        for (TEXT_p_t t : texts) kx::release([t] { TEXT_free(t); });
    }
    // Frees the texts now: a failure fails the work (the rest are still
    // given back by the holder).
    void free_now() {
        while (!texts.empty()) {
            TEXT_p_t t = texts.back();
            texts.pop_back();
            TEXT_free(t);
        }
    }
};

int set_host_lines(tag object, int type, int host_location, MadeTexts& made) {
    const int count = static_cast<int>(made.texts.size());
    TEXT_p_t* lines = made.texts.empty() ? nullptr : made.texts.data();
    if (type == HOST_TYPE_DIMENSION) {
        // The record points at the texts held here; the host copies them.
        ANN_TEXT_appended_text_t record{};
        ANN_TEXT_init_appended_text(&record);
        record.locations[host_location - 1] = {count, lines};
        DIM_set_appended_text(object, host_location, &record);
        return 0;
    }
    if (type == HOST_TYPE_TOL_FEATURE)
        return TOL_FEAT_set_appended_text(object, host_location, count, lines) ? 0 : TOL_ERR_NO_INDEXED_TOLERANCE;
    return FCF_set_appended_text(object, host_location, count, lines);
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;
using gdt::FrameSpec;

extern "C" {

// The identifier lookups make no sure of the part's tolerancing data.
KXAPI int KX_GDT_is_user_defined_keyword(tag part, int keyword, logical* is_user_defined) {
    return gdt::tolerancing_frame(FrameSpec{.work_part = false}, [&] {
        if (!is_user_defined) return kx::param(3);
        unsigned int table = 0;
        int index = 0;
        if (const int refused = gdt::keyword_by_identifier(part, keyword, &table, &index)) return refused;
        *is_user_defined = keyword < KX_GDT__MIN_KEYWORD || keyword > KX_GDT__MAX_KEYWORD;
        return 0;
    });
}

KXAPI int KX_GDT_ask_keyword_name(tag part, int keyword, char** name) {
    return gdt::tolerancing_frame(FrameSpec{.work_part = false}, [&] {
        if (!name) return kx::param(3);
        unsigned int table = 0;
        int index = 0;
        if (const int refused = gdt::keyword_by_identifier(part, keyword, &table, &index)) return refused;
        *name = gdt::take_string(TOL_FEAT_ask_keyword_name(table, index));
        return 0;
    });
}

KXAPI int KX_GDT_ask_keyword_text(tag part, const char* name, char** text) {
    if (text) *text = nullptr;
    return gdt::tolerancing_frame(FrameSpec{.work_part = false}, [&] {
        if (!text) return kx::param(3);
        unsigned int table = 0;
        int index = 0;
        if (const int refused = gdt::keyword_by_name(part, name, &table, &index)) return refused;
        *text = gdt::take_string(TOL_FEAT_ask_keyword_text(table, index));
        return 0;
    });
}

KXAPI int KX_GDT_set_keyword_text(tag part, const char* name, const char* text) {
    return gdt::tolerancing_frame(FrameSpec{.work_part = false}, [&] {
        unsigned int table = 0;
        int index = 0;
        if (const int refused = gdt::keyword_by_name(part, name, &table, &index)) return refused;
        return kx::edit_with_tail([&] {
            gdt::text_ptr made(kx::text::make_text(text));
            TOL_FEAT_set_keyword_text(table, index, made.get());
            TEXT_free(made.release());
        });
    });
}

KXAPI int KX_GDT_ask_appended_text(tag object, int location, int* num_lines, char*** lines) {
    return gdt::tolerancing_frame(FrameSpec{.work_part = false}, [&] {
        kx::clear(num_lines, lines);
        if (!num_lines) return kx::param(3);
        if (!lines) return kx::param(4);
        int type = 0, host_location = 0;
        if (const int refused = gdt::check_appended(object, location, &type, &host_location)) return refused;
        gdt::HostLines host;
        if (const int refused = gdt::ask_host_lines(object, type, host_location, host)) return refused;
        gdt::CallerLines out;
        if (host.count > 0) {
            out.lines = static_cast<char**>(gdt::gdt_calloc(0, static_cast<std::size_t>(host.count), sizeof(char*)));
            for (; out.count < host.count; ++out.count) out.lines[out.count] = gdt::caller_string(host.lines[out.count]);
        }
        host.free_now();
        *num_lines = out.count;
        *lines = std::exchange(out.lines, nullptr);
        return 0;
    });
}

KXAPI int KX_GDT_set_appended_text(tag object, int location, int num_lines, const char* const* lines) {
    return gdt::tolerancing_frame(FrameSpec{.work_part = false}, [&] {
        int type = 0, host_location = 0;
        if (const int refused = gdt::check_appended(object, location, &type, &host_location)) return refused;
        if (num_lines < 0) return kx::param(3);
        if (num_lines > 0 && !lines) return kx::param(4);
        return kx::edit_with_tail([&] {
            gdt::MadeTexts made;
            made.texts.reserve(static_cast<std::size_t>(num_lines));
            for (int i = 0; i < num_lines; ++i) made.texts.push_back(kx::text::make_text(lines[i]));
            const int st = gdt::set_host_lines(object, type, host_location, made);
            made.free_now();
            return st;
        });
    });
}

}  // extern "C"
