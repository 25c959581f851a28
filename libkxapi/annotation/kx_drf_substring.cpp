// The text substring queries: how many substrings one text line of an
// annotation has by its markup, and one substring as the drafting text
// processor lays the line out, with its type, text, position and sizes.
#include <cstddef>
#include <cstring>
#include <string>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_markup.h"
#include "libkxapi/annotation/kx_drf_text_walk.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

#include "host/base/services/text.h"

namespace kx::drf {
namespace {

// The host reads the text source as five words: the tag, two words, the
// text-kind selector and the text index.
static_assert(sizeof(tag) == sizeof(int));
static_assert(offsetof(KX_DRF_text_source_t, text_kind) == 3 * sizeof(int));
static_assert(offsetof(KX_DRF_text_source_t, text_index) == 4 * sizeof(int));

// Answers of the get beside the host's codes.
constexpr int kNoSubstring = 2;       // the line ends before it, or no such line or text
constexpr int kUnreadable = 3;        // bad markup, a line not placed, a text not converted
constexpr int kBadJustification = -2;

// Bytes of the caller's text buffer before its terminator.
constexpr int kTextBytes = KX_DRF_SUBSTRING_TEXT_MAX - 1;

void free_locale(char* s) { TEXT_free_locale(s); }
using locale_ptr = kx::held<char, free_locale>;

// The substring's characters into the caller's buffer in the caller's code
// set (the host's characters in text mode 1, else the locale's), at most
// kTextBytes bytes cut at a character boundary, and a terminator. Answers
// 0, or the code of a host error, which leaves the buffer empty.
int copy_to_caller(const std::string& characters, char* buffer) {
    buffer[0] = '\0';
    if (characters.empty()) return 0;
    const int st = kx::frame(kx::no_check, [&] {
        const line_text text(TEXT_create_string(characters.c_str()));
        if (kx::text_mode() == 1) {
            const line_text cut(TEXT_truncate(text.get(), kTextBytes));
            std::string out(static_cast<std::size_t>(TEXT_strlen(cut.get())) + 1, '\0');
            TEXT_strcpy(out.data(), cut.get());
            kx::copy_cut(buffer, out.c_str(), kTextBytes);
        } else {
            const locale_ptr local(TEXT_to_locale_sized(text.get(), kTextBytes));
            kx::copy_cut(buffer, local.get(), kTextBytes);
        }
        return 0;
    });
    if (st != 0) buffer[0] = '\0';
    return st;
}

int count_text_substring(const int* line, const KX_DRF_text_source_t* source, int* count) {
    return kx::frame(
        [&] {
            kx::clear(count);
            return kx::check({{line, 1}, {source, 2}, {count, 3}});
        },
        [&] {
            if (*line < 0) return kNoSubstring;
            TEXT_p_t raw = nullptr;
            double length = 0;
            const int st = ANN_TEXT_ask_text_data(source->annotation, source->text_index, *line, &raw, &length);
            const line_text text(raw);
            if (st != 0) return st;
            if (!raw) return kNoSubstring;
            return count_markup_substrings(text.get(), count);
        });
}

int get_text_substring(const int* line, const KX_DRF_text_source_t* source, const int* number, int* type,
                       int* length, char* text, double position[2], double sizes[6]) {
    return kx::frame(kx::no_check, [&] {
        // The render table and the display data are made once the session
        // is known to be open (so a host that is not set up is never asked
        // for them), and given back on every way out.
        if (!kx::session_open()) return kx::kNotInitialized;
        if (int st = kx::check({{line, 1},
                                {source, 2},
                                {number, 3},
                                {type, 4},
                                {length, 5},
                                {text, 6},
                                {position, 7},
                                {sizes, 8}}))
            return st;
        text[0] = '\0';
        TextSetup setup(source->annotation, source->text_index, LineQuery::Substring);
        if (int st = setup.made()) return st;
        if (int st = setup.load(*source)) return st;
        line_text chosen;
        switch (setup.select_line(*line, *source, chosen)) {
            case LineChoice::BadJustification: return kBadJustification;
            case LineChoice::NoSuchLine: return kNoSubstring;
            case LineChoice::NotPlaced: return kUnreadable;
            case LineChoice::Chosen: break;
        }
        Substring found;
        const int walked = find_text_substring(chosen.get(), *number, found);
        if (walked == kWalkMarkupError) return kUnreadable;
        if (walked != kWalkDone) return kNoSubstring;
        if (copy_to_caller(found.text, text) != 0) return kUnreadable;
        *type = found.type;
        *length = found.length;
        std::memcpy(position, found.position, sizeof found.position);
        std::memcpy(sizes, found.sizes, sizeof found.sizes);
        return 0;
    });
}

}  // namespace
}  // namespace kx::drf

KXAPI int KX_DRF_count_text_substring(const int* line, const KX_DRF_text_source_t* source, int* count) {
    return kx::drf::count_text_substring(line, source, count);
}

KXAPI int KX_DRF_get_text_substring(const int* line, const KX_DRF_text_source_t* source, const int* number, int* type,
                                    int* length, char* text, double position[2], double sizes[6]) {
    return kx::drf::get_text_substring(line, source, number, type, length, text, position, sizes);
}
