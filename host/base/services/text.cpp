// Text objects, code-set conversion, translation files and the drafting
// string record.
#include "host/base/services/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"

// A text object: its header, then length bytes of the host's characters
// and a NUL.
struct TEXT_s {
    // Counts bytes, not characters, and leaves out the NUL.
    std::uint64_t length;
    // The characters start right behind the header in the same block, so one allocation and one
    // free cover both.
    char* chars() { return reinterpret_cast<char*>(this + 1); }
    const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
};

namespace host::text {
namespace {

struct State {
    int codeset = TEXT_CODESET_UTF8;
    // Addresses of the live text objects. A pointer is looked up here before it is read, which is
    // how a freed or foreign one is told apart.
    std::set<const TEXT_s*> texts;
    std::map<std::string, std::string> translations;
    // Text objects are host blocks; the memory service keeps them across a
    // reset, so the record of the live ones does too.
    void reset() {
        codeset = TEXT_CODESET_UTF8;
        translations.clear();
    }
};
State& st() { return service_state<State>("text"); }
const bool registered = (st(), true);

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8_seq(std::string_view s, std::size_t i) {
    // Read as unsigned, since a plain char may be negative from 0x80 up and would spoil the
    // comparisons and shifts.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    // The lead byte's high bits give the sequence length, and its remaining low bits start the
    // code point.
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    // A sequence cut off by the end of the string is invalid; this also keeps the loop below
    // inside the view.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        // Each further byte must look like 10xxxxxx and adds six bits: E2 82 AC goes from 0x2 to
        // 0x82 to 0x20AC.
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The smallest code point that needs n bytes. A longer spelling than necessary is refused, so
    // C0 80, which decodes to 0, fails against 0x80; surrogates and values past 0x10FFFF fail as
    // well.
    static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_seq(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Does no checking of its own: n must be the length utf8_seq gave for this position, or 1 to take
// the byte as it is.
std::uint32_t decode(std::string_view s, std::size_t i, std::size_t n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (n == 1) return c;
    // Strips the length marker from the lead byte: for n = 3 the mask is 0xFF >> 4 = 0x0F.
    std::uint32_t cp = c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// Writes three bytes at most, so cp must stay below 0x10000; from_locale passes no more than 0xFF.
void encode(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Locale bytes to host characters.
std::string from_locale(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    if (st().codeset == TEXT_CODESET_LATIN1) {
        // A Latin-1 byte is its own code point, so 0xE9 becomes C3 A9. Without the unsigned cast
        // it could sign-extend into a huge value.
        for (char c : s) encode(out, static_cast<unsigned char>(c));
        return out;
    }
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_seq(s, i);
        if (n == 0) {
            out += kReplacement;
            // Steps over one byte only, so that a valid character right after a bad byte is still
            // found.
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Host characters to locale bytes, at most max bytes (max < 0: all), whole
// characters only.
std::string to_locale(std::string_view s, long max) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_seq(s, i);
        if (n == 0) n = 1;  // cannot happen for a text object
        std::string piece;
        if (st().codeset == TEXT_CODESET_LATIN1) {
            const std::uint32_t cp = decode(s, i, n);
            // A character beyond Latin-1 turns into a single question mark, so it still takes one
            // byte of the limit.
            piece = cp <= 0xFF ? std::string(1, static_cast<char>(cp)) : std::string("?");
        } else {
            piece = std::string(s.substr(i, n));
        }
        // Measures converted bytes and stops at the first character that does not fit, even if a
        // later one would. In UTF-8 with max 3, "aé€" gives "aé": 1 + 2 bytes fill the limit.
        if (max >= 0 && out.size() + piece.size() > static_cast<std::size_t>(max)) break;
        out += piece;
        i += n;
    }
    return out;
}

// Every text object is made here, which is what puts it on record as live. The caller must pass
// valid UTF-8, since truncating and cursor steps depend on it.
TEXT_p_t make_text(std::string_view chars) {
    auto* t = static_cast<TEXT_s*>(SM_alloc(sizeof(TEXT_s) + chars.size() + 1));
    t->length = chars.size();
    // The data pointer of an empty view may be null, which memcpy must not be given even for 0
    // bytes.
    if (!chars.empty()) std::memcpy(t->chars(), chars.data(), chars.size());
    t->chars()[chars.size()] = '\0';
    st().texts.insert(t);
    return t;
}

const TEXT_s& require_text(const Call& call, TEXT_p_t text) {
    call.need(text, "the text");
    // Looks the address up before anything behind it is read, so a text already freed raises here.
    if (!st().texts.count(text)) call.fail(HOST_ERR_BAD_BLOCK, "%p is not a text object", static_cast<void*>(text));
    return *text;
}

void require_string(const Call& call, const char* s) { call.need(s, "the string"); }

// The view borrows the object's block and ends with it; anything kept past TEXT_free must be
// copied.
std::string_view chars_of(const TEXT_s& t) { return {t.chars(), t.length}; }

// The copy is a plain host block, not recorded as a text object; it goes back through SM_free or
// TEXT_free_locale, not TEXT_free.
char* host_copy(std::string_view s) {
    auto* out = static_cast<char*>(SM_alloc(s.size() + 1));
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

// Bytes of the character at s[i] of a text object (whose characters are
// valid UTF-8; a stray byte would count as one character).
std::size_t char_size(std::string_view s, std::size_t i) { return std::max<std::size_t>(1, utf8_seq(s, i)); }

// The cursor's text from its offset on (empty for a null text), after the
// checks of a cursor.
std::string_view rest_of(const Call& call, const TEXT_cursor_t* cursor) {
    call.need(cursor, "the cursor");
    // With a null text the offset is not checked at all.
    if (!cursor->text) return {};
    const std::string_view s = chars_of(require_text(call, cursor->text));
    const int at = cursor->offset;
    // The offset may equal the size, which is the end position, but may not point at a
    // continuation byte: in "é" 0 and 2 pass, 1 is refused.
    if (at < 0 || static_cast<std::size_t>(at) > s.size() ||
        (static_cast<std::size_t>(at) < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80))
        call.fail(HOST_ERR_BAD_ARGUMENT, "offset %d is not the start of a character of the text", at);
    return s.substr(static_cast<std::size_t>(at));
}

}  // namespace

// The value is not checked; the conversions treat everything but TEXT_CODESET_LATIN1 as UTF-8.
void set_codeset(int codeset) { st().codeset = codeset; }
int live_texts() { return static_cast<int>(st().texts.size()); }
bool characters(TEXT_p_t text, std::string_view& out) {
    // Answers false instead of raising, and leaves out untouched.
    if (!text || !st().texts.count(text)) return false;
    out = chars_of(*text);
    return true;
}
std::string translate(const std::string& source) {
    auto it = st().translations.find(source);
    // A string without a translation comes back unchanged.
    return it == st().translations.end() ? source : it->second;
}

}  // namespace host::text

namespace ht = host::text;

extern "C" {

TEXT_p_t TEXT_create_string(const char* string) {
    auto call = HOST_ENTRY_TEXT(string);
    ht::require_string(call, string);
    // Refuses bad bytes, whereas TEXT_init_string converts from the locale's code set and replaces
    // them.
    if (!ht::valid_utf8(string)) call.fail(HOST_ERR_BAD_ARGUMENT, "the string is not made of the host's characters");
    return ht::make_text(string);
}

TEXT_p_t TEXT_init_string(const char* string) {
    auto call = HOST_ENTRY_TEXT(string);
    ht::require_string(call, string);
    return ht::make_text(ht::from_locale(string));
}

int TEXT_strlen(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    return static_cast<int>(ht::require_text(call, text).length);
}

int TEXT_is_ascii(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    const TEXT_s& t = ht::require_text(call, text);
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so testing bytes is enough; an
    // empty text counts as ASCII.
    for (std::uint64_t i = 0; i < t.length; ++i)
        if (static_cast<unsigned char>(t.chars()[i]) >= 0x80) return 0;
    return 1;
}

char* TEXT_strcpy(char* buffer, TEXT_p_t text) {
    auto call = HOST_ENTRY(buffer, text);
    const TEXT_s& t = ht::require_text(call, text);
    call.need(buffer, "the buffer");
    // Copies the NUL too, so the buffer needs TEXT_strlen + 1 bytes; no size is passed to check it
    // against.
    std::memcpy(buffer, t.chars(), t.length + 1);
    return buffer;
}

TEXT_p_t TEXT_truncate(TEXT_p_t text, int max_bytes) {
    auto call = HOST_ENTRY(text, max_bytes);
    const TEXT_s& t = ht::require_text(call, text);
    if (max_bytes < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "negative size %d", max_bytes);
    const std::string_view s = ht::chars_of(t);
    std::size_t end = 0;
    while (end < s.size()) {
        const std::size_t n = ht::utf8_seq(s, end);
        // Cuts between characters only: "aé" limited to 2 bytes gives "a", because é would end at
        // byte 3.
        if (end + n > static_cast<std::size_t>(max_bytes)) break;
        end += n;
    }
    return ht::make_text(s.substr(0, end));
}

TEXT_p_t TEXT_copy(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    // A null text copies to null, where most of the text calls raise for it.
    if (!text) return nullptr;
    return ht::make_text(ht::chars_of(ht::require_text(call, text)));
}

char* TEXT_to_locale_sized(TEXT_p_t text, int max_bytes) {
    auto call = HOST_ENTRY(text, max_bytes);
    const TEXT_s& t = ht::require_text(call, text);
    // -1 is let through as "no limit", which to_locale takes from any negative max.
    if (max_bytes < -1) call.fail(HOST_ERR_BAD_ARGUMENT, "bad size %d", max_bytes);
    return ht::host_copy(ht::to_locale(ht::chars_of(t), max_bytes));
}

char* TEXT_to_locale(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    return ht::host_copy(ht::to_locale(ht::chars_of(ht::require_text(call, text)), -1));
}

int TEXT_strcmp(TEXT_p_t a, TEXT_p_t b) {
    auto call = HOST_ENTRY(a, b);
    // Compares bytes as unsigned values, which for UTF-8 is the order of the code points; the
    // result is then narrowed to -1, 0 or 1.
    const int c = ht::chars_of(ht::require_text(call, a)).compare(ht::chars_of(ht::require_text(call, b)));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void TEXT_free_locale(char* string) {
    HOST_ENTRY(string);
    SM_free(string);
}

void TEXT_free(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    if (!text) return;
    ht::require_text(call, text);
    // Taken off the record before the block goes back, so a reused address is not mistaken for
    // this text.
    ht::st().texts.erase(text);
    SM_free(text);
}

int TEXT_cs_get_codeset(int* scratch) {
    auto call = HOST_ENTRY(scratch);
    const int cs = static_cast<int>(call.int_out(0, ht::st().codeset));
    // The output is optional and gets the same value as the return.
    if (scratch) *scratch = cs;
    return cs;
}

int NLM_load_translation_file(const char* file_name) {
    auto call = HOST_ENTRY_TEXT(file_name, file_name);
    int status;
    if (call.status(status)) return status;
    ht::require_string(call, file_name);
    std::ifstream in(file_name);
    if (!in) return NLM_ERR_OPEN;
    // Collected apart first, so a malformed line further down leaves the current translations as
    // they were.
    std::map<std::string, std::string> loaded;
    std::string line;
    while (std::getline(in, line)) {
        // Drops the carriage return that getline leaves on lines ending in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // The first tab splits source from translation; further tabs stay in the translation. One
        // line without a tab rejects the whole file.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return NLM_ERR_FORMAT;
        loaded[line.substr(0, tab)] = line.substr(tab + 1);
    }
    // Merges into what is loaded already: a repeated source takes the newest translation, the
    // others stay.
    for (auto& [k, v] : loaded) ht::st().translations[k] = v;
    return 0;
}

int DRF_textpt_to_jqstring(TEXT_p_t* texts, DRF_jqstring_t* output, int n) {
    auto call = HOST_ENTRY(texts, output, n);
    int status;
    if (call.status(status)) return status;
    // These argument errors are returned as codes, but a bad entry in texts raises below.
    if (!output || (n > 0 && !texts)) return HOST_ERR_NULL_ARGUMENT;
    if (n < 0) return HOST_ERR_BAD_ARGUMENT;
    output->num_strings = 0;
    output->strings = nullptr;
    if (n == 0) return 0;
    // Checks every text before the first allocation, so a bad one raises with the output empty and
    // no block left over.
    for (int i = 0; i < n; ++i) ht::require_text(call, texts[i]);
    auto** strings = static_cast<char**>(SM_alloc(sizeof(char*) * static_cast<std::size_t>(n)));
    // Each string is a block of its own next to the array, so n texts leave n + 1 blocks to free.
    for (int i = 0; i < n; ++i) strings[i] = ht::host_copy(ht::chars_of(*texts[i]));
    output->num_strings = n;
    output->strings = strings;
    return 0;
}

char* TEXT_to_utf8(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    // Copies the bytes as they are, whatever the current code set, since the host's characters are
    // UTF-8 already.
    return ht::host_copy(ht::chars_of(ht::require_text(call, text)));
}

int TEXT_compare_i(TEXT_p_t a, TEXT_p_t b) {
    auto call = HOST_ENTRY(a, b);
    const std::string_view x = ht::chars_of(ht::require_text(call, a));
    const std::string_view y = ht::chars_of(ht::require_text(call, b));
    // Folds only A to Z, so É and é stay different. The unsigned result sorts bytes from 0x80 up
    // after ASCII.
    const auto fold = [](char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (fold(x[i]) != fold(y[i])) return fold(x[i]) < fold(y[i]) ? -1 : 1;
    // When one text begins the other, the shorter comes first: "ab" is before "ABC".
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

int TEXT_to_rune(const TEXT_cursor_t* cursor) {
    // The cursor's fields are read for the entry before rest_of checks the cursor, hence the null
    // tests here.
    auto call = HOST_ENTRY(cursor, cursor ? cursor->text : nullptr, cursor ? cursor->offset : 0);
    const std::string_view rest = ht::rest_of(call, cursor);
    if (rest.empty()) return 0;
    return static_cast<int>(ht::decode(rest, 0, ht::char_size(rest, 0)));
}

void TEXT_skip_characters(TEXT_cursor_t* cursor, int n) {
    auto call = HOST_ENTRY(cursor, cursor ? cursor->text : nullptr, cursor ? cursor->offset : 0, n);
    const std::string_view rest = ht::rest_of(call, cursor);
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "cannot step back %d characters", -n);
    std::size_t at = 0;
    // Stops at the end of the text without raising: skipping 5 from the start of "aé" leaves the
    // offset at 3.
    for (int k = 0; k < n && at < rest.size(); ++k) at += ht::char_size(rest, at);
    cursor->offset += static_cast<int>(at);
}

int TEXT_is_null_text(const TEXT_cursor_t* cursor) {
    auto call = HOST_ENTRY(cursor, cursor ? cursor->text : nullptr, cursor ? cursor->offset : 0);
    // Also answers 1 for a cursor at the end of its text, not just for a null text.
    return ht::rest_of(call, cursor).empty() ? 1 : 0;
}

TEXT_p_t TEXT_extract_between(const TEXT_cursor_t* from, const TEXT_cursor_t* to) {
    auto call = HOST_ENTRY(from, to, from ? from->offset : 0, to ? to->offset : 0);
    call.need(from, "the start cursor");
    call.need(to, "the end cursor");
    // Compares the objects and not their characters, so two copies of one text are refused. Two
    // null texts pass.
    if (from->text != to->text) call.fail(HOST_ERR_BAD_ARGUMENT, "the cursors are on different texts");
    const std::string_view rest = ht::rest_of(call, from);
    // Called for its checks alone: the end offset must also lie on a character start, or the cut
    // would split a character.
    ht::rest_of(call, to);
    if (to->offset < from->offset)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the end (offset %d) is before the start (offset %d)", to->offset,
                  from->offset);
    // The length is the distance in bytes: offsets 1 to 3 of "aéb" take 2 bytes from "éb" and give
    // "é".
    return ht::make_text(rest.substr(0, static_cast<std::size_t>(to->offset - from->offset)));
}

}  // extern "C"

// The texts of the text service's codes.
HOST_CODE_TEXTS(HOST_TEXT_CODES);
