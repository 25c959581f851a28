// The counting lexer of annotation text markup.
#include "libkxapi/annotation/kx_drf_markup.h"

#include <cstring>

#include "host/base/services/text.h"

namespace kx::drf {
namespace {

// Reads a host text one character at a time.
class Reader {
public:
    explicit Reader(TEXT_p_t text) : cursor_{text, 0} {}
    bool exhausted() const { return TEXT_is_null_text(&cursor_) != 0; }
    // The character at the current place; 0 at the end.
    int peek() const { return TEXT_to_rune(&cursor_); }
    void step() { TEXT_skip_characters(&cursor_, 1); }
    // The current character, stepping past it.
    int next() {
        const int c = peek();
        step();
        return c;
    }
    // Steps to the next character c (or the end) and past it.
    void skip_past(int c) {
        int r;
        while ((r = next()) != 0 && r != c) {
        }
    }
    // Steps to the next character that is one of stops, or to the end.
    void skip_to_any(const char* stops) {
        int r;
        while ((r = peek()) != 0 && !one_of(r, stops)) step();
    }
    static bool one_of(int c, const char* set) { return c > 0 && c < 0x80 && std::strchr(set, c) != nullptr; }

private:
    TEXT_cursor_t cursor_;
};

constexpr const char* kSimpleTags = "#$%&()+ABCDEFGIJMNOPSUWXZabcdefgijmnopsuwxz";
constexpr const char* kPairedTags = "HhLl";
constexpr const char* kGroupTags = "QqRrTtVv";
constexpr const char* kEscapes = "$<>abcdefghijklmnopqrstu";
// The characters that end a text run inside a group.
constexpr const char* kGroupDelimiters = "!<>$";

int fold(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The substrings of a structured group, read from right after its letter
// up to its end; steps past the `>` that ends it. A nested group counts
// three more (its start, a part and its end); each text run that a
// delimiter ends and each escape after a delimiter counts one; every `>`
// before the first separator takes one back.
int count_group(Reader& in) {
    enum Mode { kAfterDelimiter = 1, kInText = 2 };
    int parts = 3;  // start, one part, end
    int extra = 0;
    int depth = 1;
    int mode = kInText;
    bool separated = false;
    int previous = in.peek();
    while (in.peek() != 0 && depth >= 1) {
        in.step();
        const int ch = in.peek();
        const bool escape_after_delimiter = previous == '$' && mode == kAfterDelimiter;
        const bool nested = Reader::one_of(ch, kGroupTags) && previous == '<' && mode == kAfterDelimiter;
        const int next_mode =
            Reader::one_of(ch, kGroupDelimiters) || escape_after_delimiter || nested ? kAfterDelimiter : kInText;
        if (nested) parts += 3;
        if (mode == kInText && next_mode == kAfterDelimiter) ++extra;
        if (escape_after_delimiter) ++extra;
        mode = next_mode;
        if (ch == '<') {
            ++depth;
        } else if (ch == '>') {
            --depth;
            if (!separated) --parts;
        } else if (ch == '!') {
            separated = true;
        }
        previous = ch;
    }
    if (in.peek() == '>') in.step();
    return parts + extra;
}

// The substrings of the tag whose `<` was just read; kMarkupError for a
// bad one.
int count_tag(Reader& in) {
    const int letter = in.next();
    if (Reader::one_of(letter, kSimpleTags)) {
        in.skip_past('>');  // the parameters and the `>`
        return 1;
    }
    if (Reader::one_of(letter, kPairedTags)) {
        in.skip_past('>');
        in.skip_to_any("<");
        if (in.next() != '<') return 0;  // cut off by the end of the text
        const int closing = in.next();
        if (closing == 0) return 0;
        if (fold(closing) != fold(letter)) return kMarkupError;
        in.skip_past('>');
        return 1;
    }
    if (Reader::one_of(letter, kGroupTags)) return count_group(in);
    return kMarkupError;
}

}  // namespace

int count_markup_substrings(TEXT_s* text, int* count) {
    *count = 0;
    Reader in(text);
    while (!in.exhausted()) {
        const int c = in.next();
        int found;
        if (c == '$') {
            found = Reader::one_of(in.next(), kEscapes) ? 1 : kMarkupError;
        } else if (c == '<') {
            found = count_tag(in);
        } else {
            in.skip_to_any("<$");  // the rest of a plain text run
            found = 1;
        }
        if (found == kMarkupError) return kMarkupError;
        *count += found;
        // One end of line (or code 3) after a token belongs to it.
        const int after = in.peek();
        if (after == 3 || after == '\n' || after == '\r') in.step();
    }
    return 0;
}

}  // namespace kx::drf
