// Annotation text lines: caller strings into host texts, 133-byte text
// lines into the drafting text array, and the normal form of feature
// control frame lines.
#include "libkxapi/annotation/kx_drf_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/drafting_text.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/store/entities/entity_types.h"

namespace {

// The characters a text line may hold.
constexpr int kLineChars = KX_DRF_TEXT_LINE_SIZE - 1;
// Words of the scratch area per packed frame line (140 bytes).
constexpr int kScratchWords = 35;
// What the text common says while a frame's text is packed.
constexpr int kToleranceSymbol = 4;

void free_text(TEXT_s* text) { TEXT_free(text); }
using text_ptr = kx::held<TEXT_s, free_text>;

// A host text of the caller's bytes in the session's text mode; host errors
// go to the caller's frame.
TEXT_p_t make_text(const char* string) {
    return kx::text_mode() == 1 ? TEXT_create_string(string) : TEXT_init_string(string);
}

// Line i of a list of text lines: its characters up to the terminator, at
// most 132 when there is none.
std::string line_at(const char* lines, int i) {
    const char* p = lines + static_cast<std::size_t>(i) * KX_DRF_TEXT_LINE_SIZE;
    return {p, strnlen(p, kLineChars)};
}

// The line's characters as the host keeps them: converted by the text mode
// and cut, never inside a character, to 132 bytes (a conversion into UTF-8
// may lengthen a text, and a record holds no more).
std::string converted(const std::string& line) {
    text_ptr text(make_text(line.c_str()));
    if (TEXT_strlen(text.get()) > kLineChars) text.reset(TEXT_truncate(text.get(), kLineChars));
    std::string bytes(static_cast<std::size_t>(TEXT_strlen(text.get())) + 1, '\0');
    TEXT_strcpy(bytes.data(), text.get());
    bytes.pop_back();
    return bytes;
}

// Writes a length word and the characters, zero-padded to the record's
// last word, at rec.
void pack(int* rec, const std::string& bytes) {
    const int len = static_cast<int>(bytes.size());
    rec[0] = len;
    std::fill_n(rec + 1, len / 4 + 1, 0);
    std::memcpy(rec + 1, bytes.data(), bytes.size());
}

// The caller's first line qualifies for the combined frame form when "<+>"
// ends it or starts eight characters before its end (a closing tag such as
// "<&90>" may follow).
bool frame_line(const std::string& line) {
    auto sep_at = [&](std::size_t back) {
        return line.size() >= back && line.compare(line.size() - back, 3, "<+>") == 0;
    };
    return sep_at(3) || sep_at(8);
}

int plain_form(int n, const char* lines, std::string first, int* array) {
    int next = 1;
    for (int i = 0; i < n; ++i) {
        const std::string bytes = i == 0 ? std::move(first) : converted(line_at(lines, i));
        int* rec = array + (next - 1);
        pack(rec, bytes);
        if (i + 1 < n) k262a_(rec, rec + 1);
        else k262b_(rec, rec + 1);
        int w = 0;
        tc029_(rec, &w);
        next += 1 + w;
    }
    return next - 1;
}

int combined_form(int n, const char* lines, std::string first, int* array) {
    dtxcom_.type = HOST_TYPE_NOTE;
    dtxcom_.subtype = kToleranceSymbol;
    dtxcom_.setting = DRF_TEXT_FRAME_SETTING;
    std::vector<int> scratch(static_cast<std::size_t>(n) * kScratchWords, 0);
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        const std::string bytes = i == 0 ? std::move(first) : converted(line_at(lines, i));
        pack(&scratch[pos], bytes);
        int w = 0;
        tc029_(&scratch[pos], &w);
        pos += static_cast<std::size_t>(1 + w);
    }
    int next = 1;
    uz556b_(scratch.data(), &n, &next, array);
    return next - 1;
}

// Brings line 0 and the end line of a frame's lines into normal form. What
// the end line holds is read from the caller's line, before line 0 gets
// its opening.
void to_frame_normal_form(std::vector<std::string>& lines) {
    static constexpr std::string_view kSep = "<+>", kOpen = "<&70>", kClose = "<&90>";
    const auto ends_with_sep = [&](const std::string& s) {
        return s.size() >= kSep.size() && s.compare(s.size() - kSep.size(), kSep.size(), kSep) == 0;
    };
    std::size_t end = lines.size() - 1;
    bool found = false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(kClose) != std::string::npos) {
            end = i;
            found = true;
            break;
        }
    const std::string& caller_end = lines[end];
    const std::size_t caller_close = caller_end.find(kClose);
    const bool has_close = caller_close != std::string::npos;
    const bool closing_sep =
        ends_with_sep(caller_end) || (has_close && caller_close >= kSep.size() &&
                                      caller_end.compare(caller_close - kSep.size(), kSep.size(), kSep) == 0);
    const bool closes = !(found && end == 0 && lines.size() > 1);

    std::string& first = lines.front();
    const std::size_t tag = std::min(first.find(kOpen), first.find("<&60>"));
    const bool open = tag != std::string::npos;
    const std::size_t text = open ? tag + kOpen.size() : 0;
    const bool separated = first.compare(text, kSep.size(), kSep) == 0;
    // The separator goes after an opening tag the caller wrote, so that the
    // first compartment opens right after it.
    if (!open) first.insert(0, separated ? std::string(kOpen) : std::string(kOpen) + std::string(kSep));
    else if (!separated) first.insert(text, kSep);

    if (!closes) return;
    std::string& last = lines[end];
    if (!has_close) last += closing_sep ? std::string(kClose) : std::string(kSep) + std::string(kClose);
    else if (!closing_sep) last.insert(last.find(kClose), kSep);
}

}  // namespace

extern "C" {

int convert_caller_texts(int n, const char* const* strings, int* count, KX_TEXT_p_t** texts) {
    return kx::guarded([&] {
        if (count) *count = 0;
        if (texts) *texts = nullptr;
        if (!count) return kx::param(3);
        if (!texts) return kx::param(4);
        if (n <= 0) return 0;
        if (!strings) return kx::param(2);
        std::vector<text_ptr> made;
        made.reserve(static_cast<std::size_t>(n));
        kx::host_ptr<KX_TEXT_p_t> array;
        // Everything made is freed on the way out unless handed over, also
        // when a host error ends the conversion.
        const int status = kx::frame(kx::no_check, [&] {
            for (int i = 0; i < n; ++i) {
                const char* s = strings[i] ? strings[i] : "";
                made.emplace_back(make_text(s));
            }
            array.reset(static_cast<KX_TEXT_p_t*>(SM_alloc(sizeof(KX_TEXT_p_t) * static_cast<std::size_t>(n))));
            return 0;
        });
        if (status != 0) return status;
        for (int i = 0; i < n; ++i) array.get()[i] = made[static_cast<std::size_t>(i)].release();
        *texts = array.release();
        *count = n;
        return 0;
    });
}

void convert_text_lines(int mode, int n, const char* lines, int* words_used, int* array) {
    kx::guarded([&] {
        if (words_used) *words_used = 0;
        if (n < 1 || !lines || !array) return;
        std::string first = converted(line_at(lines, 0));
        const bool combined = mode == 1 && !first.empty() && frame_line(line_at(lines, 0));
        const int used =
            combined ? combined_form(n, lines, std::move(first), array) : plain_form(n, lines, std::move(first), array);
        if (words_used) *words_used = used;
    });
}

void normalize_frame_text(int n, const char* lines, char*** out) {
    kx::guarded([&] {
        if (!out) return;
        *out = nullptr;
        if (n < 1 || !lines) return;
        std::vector<std::string> text;
        text.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) text.push_back(line_at(lines, i));
        to_frame_normal_form(text);
        kx::host_ptr<char*> array(static_cast<char**>(SM_alloc(sizeof(char*) * static_cast<std::size_t>(n))));
        std::fill_n(array.get(), n, nullptr);
        std::vector<kx::host_ptr<char>> strings;
        strings.reserve(text.size());
        for (const std::string& s : text) {
            kx::host_ptr<char> copy(static_cast<char*>(SM_alloc(s.size() + 1)));
            std::memcpy(copy.get(), s.c_str(), s.size() + 1);
            strings.push_back(std::move(copy));
        }
        for (int i = 0; i < n; ++i) array.get()[i] = strings[static_cast<std::size_t>(i)].release();
        *out = array.release();
    });
}

}  // extern "C"
