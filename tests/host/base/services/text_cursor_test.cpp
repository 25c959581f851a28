// Reading a text one character at a time through a cursor.
#include <cstring>
#include <vector>

#include "host/base/services/error.h"
#include "host/base/services/text.h"
#include "tests/host/host_test.h"

namespace hc = host::control;

namespace {

using TextCursor = HostTest;

// A text object freed at the end of the scope.
struct Text {
    TEXT_p_t p;
    explicit Text(const char* s) : p(TEXT_create_string(s)) {}
    ~Text() { TEXT_free(p); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
};

// Walking a whole text one character at a time: the code points met, and
// the walk ends on the text's last byte.
TEST_F(TextCursor, WalksOneCodePointAtATime) {
    struct Case {
        const char* text;
        std::vector<int> runes;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {'a'}},
        {"ab<", {'a', 'b', '<'}},
        // Two, three and four bytes: each one character.
        {"\xC3\xA9", {0xE9}},
        {"x\xE2\x82\xAC" "y", {'x', 0x20AC, 'y'}},
        {"\xF0\x9D\x84\x9E\xC3\xA9", {0x1D11E, 0xE9}},
        // The largest code point the host's characters hold.
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text text(c.text);
        TEXT_cursor_t cursor = {text.p, 0};
        std::vector<int> runes;
        while (!TEXT_is_null_text(&cursor)) {
            runes.push_back(TEXT_to_rune(&cursor));
            TEXT_skip_characters(&cursor, 1);
        }
        EXPECT_EQ(runes, c.runes);
        EXPECT_EQ(cursor.offset, static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(TEXT_to_rune(&cursor), 0);
    }
}

// Steps of n characters from a place: never past the end.
TEST_F(TextCursor, SkipsCharactersUpToTheEnd) {
    struct Case {
        const char* text;
        int from;
        int n;
        int offset;  // after the step
        int rune;    // there
        int exhausted;
    };
    const Case cases[] = {
        {"abc", 0, 0, 0, 'a', 0},
        {"abc", 0, 2, 2, 'c', 0},
        {"abc", 1, 2, 3, 0, 1},    // to the end exactly
        {"abc", 1, 3, 3, 0, 1},    // one past it
        {"abc", 3, 1, 3, 0, 1},    // already at the end
        {"abc", 0, 1000000, 3, 0, 1},
        {"\xC3\xA9\xE2\x82\xAC" "z", 0, 2, 5, 'z', 0},  // 2 characters, 5 bytes
        {"\xC3\xA9\xE2\x82\xAC" "z", 2, 1, 5, 'z', 0},
        {"\xC3\xA9\xE2\x82\xAC" "z", 0, 1, 2, 0x20AC, 0},
        {"", 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.from << " by " << c.n);
        Text text(c.text);
        TEXT_cursor_t cursor = {text.p, c.from};
        TEXT_skip_characters(&cursor, c.n);
        EXPECT_EQ(cursor.offset, c.offset);
        EXPECT_EQ(cursor.text, text.p);
        EXPECT_EQ(TEXT_to_rune(&cursor), c.rune);
        EXPECT_EQ(TEXT_is_null_text(&cursor), c.exhausted);
    }
}

// A null text reads as an exhausted one.
TEST_F(TextCursor, NullTextIsExhausted) {
    TEXT_cursor_t cursor = {nullptr, 0};
    EXPECT_EQ(TEXT_is_null_text(&cursor), 1);
    EXPECT_EQ(TEXT_to_rune(&cursor), 0);
    TEXT_skip_characters(&cursor, 3);
    EXPECT_EQ(cursor.offset, 0);
    EXPECT_EQ(cursor.text, nullptr);
}

// The place is the reader's: two cursors on one text walk apart, and the
// text is left as it was.
TEST_F(TextCursor, CursorsOnOneTextAreIndependent) {
    Text text("ab");
    TEXT_cursor_t first = {text.p, 0};
    TEXT_cursor_t second = first;
    TEXT_skip_characters(&first, 1);
    EXPECT_EQ(TEXT_to_rune(&first), 'b');
    EXPECT_EQ(TEXT_to_rune(&second), 'a');
    EXPECT_EQ(TEXT_strlen(text.p), 2);
}

TEST_F(TextCursor, BadCursorsAreRefused) {
    Text text("a\xC3\xA9");  // bytes: 'a', then a character of two bytes
    char not_a_text[32] = {};
    struct Case {
        const char* what;
        TEXT_p_t text;
        int offset;
        int code;
    };
    const Case cases[] = {
        {"before the text", text.p, -1, HOST_ERR_BAD_ARGUMENT},
        {"inside a character", text.p, 2, HOST_ERR_BAD_ARGUMENT},
        {"past the end", text.p, 4, HOST_ERR_BAD_ARGUMENT},
        {"not a text object", reinterpret_cast<TEXT_p_t>(not_a_text), 0, HOST_ERR_BAD_BLOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEXT_cursor_t cursor = {c.text, c.offset};
        EXPECT_EQ(hc::raised_code([&] { TEXT_to_rune(&cursor); }), c.code);
        EXPECT_EQ(hc::raised_code([&] { TEXT_is_null_text(&cursor); }), c.code);
        EXPECT_EQ(hc::raised_code([&] { TEXT_skip_characters(&cursor, 1); }), c.code);
        EXPECT_EQ(cursor.offset, c.offset);
    }
    // The limits that are still good: the first byte of a character and the
    // end of the text.
    for (int offset : {1, 3}) {
        TEXT_cursor_t cursor = {text.p, offset};
        EXPECT_EQ(hc::raised_code([&] { TEXT_to_rune(&cursor); }), std::nullopt);
    }
    EXPECT_EQ(hc::raised_code([] { TEXT_to_rune(nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([] { TEXT_is_null_text(nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([] { TEXT_skip_characters(nullptr, 1); }), HOST_ERR_NULL_ARGUMENT);
    // No step backwards; a step of none is the limit.
    TEXT_cursor_t cursor = {text.p, 1};
    EXPECT_EQ(hc::raised_code([&] { TEXT_skip_characters(&cursor, -1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(cursor.offset, 1);
    TEXT_skip_characters(&cursor, 0);
    EXPECT_EQ(cursor.offset, 1);
}

// The characters between two places of one text, as a new text: the end is
// not included, an empty range gives an empty text, and the text read is
// left as it was.
TEST_F(TextCursor, ExtractsBetweenTwoPlaces) {
    Text text("a\xC3\xA9" "bc");  // offsets: a 0, e-acute 1 (two bytes), b 3, c 4, end 5
    struct Case {
        int from, to;
        const char* chars;
    };
    const Case cases[] = {
        {0, 5, "a\xC3\xA9" "bc"}, {1, 4, "\xC3\xA9" "b"}, {3, 3, ""}, {5, 5, ""}, {4, 5, "c"},
    };
    const int live = host::text::live_texts();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        const TEXT_cursor_t from = {text.p, c.from}, to = {text.p, c.to};
        TEXT_p_t part = TEXT_extract_between(&from, &to);
        std::vector<char> chars(static_cast<std::size_t>(TEXT_strlen(part)) + 1);
        EXPECT_STREQ(TEXT_strcpy(chars.data(), part), c.chars);
        TEXT_free(part);
    }
    EXPECT_EQ(host::text::live_texts(), live);
    EXPECT_EQ(TEXT_strlen(text.p), 5);
    // Two places on a null text: an empty text.
    const TEXT_cursor_t none = {nullptr, 0};
    TEXT_p_t empty = TEXT_extract_between(&none, &none);
    EXPECT_EQ(TEXT_strlen(empty), 0);
    TEXT_free(empty);
}

TEST_F(TextCursor, ExtractBetweenRefusesBadRanges) {
    Text text("a\xC3\xA9" "bc"), other("a\xC3\xA9" "bc");
    struct Case {
        const char* what;
        TEXT_cursor_t from, to;
        int code;
    };
    const Case cases[] = {
        {"end before start", {text.p, 3}, {text.p, 1}, HOST_ERR_BAD_ARGUMENT},
        {"another text", {text.p, 0}, {other.p, 3}, HOST_ERR_BAD_ARGUMENT},
        {"one on a null text", {nullptr, 0}, {text.p, 0}, HOST_ERR_BAD_ARGUMENT},
        {"end inside a character", {text.p, 0}, {text.p, 2}, HOST_ERR_BAD_ARGUMENT},
        {"start past the end", {text.p, 6}, {text.p, 6}, HOST_ERR_BAD_ARGUMENT},
    };
    const int live = host::text::live_texts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hc::raised_code([&] { TEXT_extract_between(&c.from, &c.to); }), c.code);
    }
    EXPECT_EQ(host::text::live_texts(), live);
    const TEXT_cursor_t at = {text.p, 0};
    EXPECT_EQ(hc::raised_code([&] { TEXT_extract_between(nullptr, &at); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([&] { TEXT_extract_between(&at, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

}  // namespace
