// Annotation text markup: the counting lexer's grammar and the delimiter
// table of the structured groups.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/base/services/text.h"
#include "host/control/control.h"
#include "libkxapi/annotation/kx_drf_markup.h"

namespace {

namespace drf = kx::drf;

class DrfMarkup : public ::testing::Test {
protected:
    void SetUp() override { host::control::reset(); }
    void TearDown() override { host::control::reset(); }
};

struct Case {
    const char* text;
    int count;   // the count, also the one left behind by an error
    int status;  // 0 or -2
};

// Counts by hand from the grammar. Group counts: g = 3, minus one for each
// `>` before the first `!`, plus three for each nested group; x = one for
// each text run that a delimiter (`! < > $`) ends and one for each escape
// after a delimiter. The character right after the group letter is only
// the "previous" character of the first step, never classified itself.
const Case kCases[] = {
    {"", 0, 0},
    {"abc", 1, 0},
    {"ab$<ab", 3, 0},  // text, escape, text
    {"\xC3\xA9" "$a", 2, 0},  // one two-byte character of text, an escape
    // Escape letters: `$ < >` and `a` to `u`; the neighbours of that range,
    // upper case, digits and the end refuse.
    {"$a", 1, 0},
    {"$u", 1, 0},
    {"$$", 1, 0},
    {"$>", 1, 0},
    {"$v", 0, -2},
    {"$`", 0, -2},  // the character before `a`
    {"$A", 0, -2},
    {"$5", 0, -2},
    {"$", 0, -2},
    {"ab$v", 1, -2},  // the text before the error stays counted
    // Simple tags; their parameters and `>` belong to them.
    {"<A>", 1, 0},
    {"<z>", 1, 0},
    {"<W12>text", 2, 0},
    {"<A><B>", 2, 0},
    {"<A", 1, 0},          // no `>`: ends with the text, no error
    {"<W12 xyz", 1, 0},
    // Paired tags: opening tag, enclosed text and closing tag are one.
    {"<H>x<h>", 1, 0},
    {"<h>x<H>", 1, 0},
    {"<L>x<l>yz", 2, 0},
    {"<H>x<L>", 0, -2},
    {"<l>x<h>", 0, -2},
    {"ab<H>x<1>", 1, -2},
    {"ab<H>x", 1, 0},      // cut off before the closing tag: the pair adds nothing
    {"<H>x<h", 1, 0},      // the closing letter was read: the pair counts
    {"<H", 0, 0},
    // Tag letters outside the lists.
    {"<K>", 0, -2},
    {"<k>", 0, -2},
    {"<y>", 0, -2},
    {"<1>", 0, -2},
    {"ab<", 1, -2},        // the end as the tag letter
    // Structured groups.
    {"<Qab>", 3, 0},       // g 3 - 1 (`>`), x 1 (ab): start, text, end
    {"<qab>", 3, 0},
    {"<Qab!cd>", 5, 0},    // g 3 (`>` after `!`), x 2 (ab, cd)
    {"<Rab!cd>", 5, 0},
    {"<Vab!cd>", 5, 0},
    {"<Qa!$bc>", 6, 0},    // g 3, x 3: a, the escape $b after `!`, c
    {"<Qab", 3, 0},        // cut off: g 3, no delimiter ends the run
    {"<Q!ab>", 3, 0},      // the `!` right after the letter is never read: g 2, x 1
    // A Q group nested in a T group: g 3 + 3 - 1 - 1 = 4, x 3 (ab, cd, ef):
    // T start, ab, Q start, cd, Q end, ef, T end.
    {"<Tab<Qcd>ef>", 7, 0},
    {"<Qab>cd", 4, 0},     // text after a group
    {"<Qab>cd$a", 5, 0},
    // One end of line or code 3 after a token belongs to it; the next one
    // starts plain text.
    {"$a\n", 1, 0},
    {"$a\n\n", 2, 0},
    {"$a\r", 1, 0},
    {"$a\r\r", 2, 0},
    {"$a\r\n", 2, 0},      // one character only
    {"<A>\x03", 1, 0},
    {"<A>\x03\x03", 2, 0},
    {"<A>\n<B>", 2, 0},
    {"<H>x<h>\n", 1, 0},
    {"<Qab>\n", 3, 0},
    {"<Qab>\n\n", 4, 0},
    {"\n", 1, 0},          // not after a token: plain text
    {"ab\ncd", 1, 0},      // inside a run: part of it
};

TEST_F(DrfMarkup, CountsSubstringsByTheGrammar) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        TEXT_p_t text = TEXT_create_string(c.text);
        int count = -1;
        EXPECT_EQ(drf::count_markup_substrings(text, &count), c.status);
        EXPECT_EQ(count, c.count);
        TEXT_free(text);
    }
}

TEST_F(DrfMarkup, NullTextCountsNothing) {
    int count = -1;
    EXPECT_EQ(drf::count_markup_substrings(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(DrfMarkup, DelimiterTable) {
    struct Row {
        char letter;
        const char* start;
        const char* separator;
        const char* end;
        int control;
    };
    const Row rows[] = {
        {'Q', "<Qs>", "<Q!>", "<Qe>", 13},
        {'R', "<Rs>", "<R!>", "<Re>", 14},
        {'V', "<Vs>", "<V!>", "<Ve>", 23},
        {'T', "<Ts>", "<T!>", "<Te>", 16},
    };
    static_assert(sizeof(drf::kDelimiters) == 12 * 8);
    EXPECT_EQ(drf::kDelimiterLength, 4);
    for (int g = 0; g < 4; ++g) {
        const Row& r = rows[g];
        SCOPED_TRACE(r.letter);
        EXPECT_EQ(drf::kGroupLetters[g], r.letter);
        EXPECT_EQ(drf::kGroupControlCodes[g], r.control);
        EXPECT_EQ(drf::group_of_control(r.control), g);
        EXPECT_STREQ(drf::kDelimiters[3 * g], r.start);
        EXPECT_STREQ(drf::kDelimiters[3 * g + 1], r.separator);
        EXPECT_STREQ(drf::kDelimiters[3 * g + 2], r.end);
        EXPECT_STREQ(drf::group_delimiter(g, drf::kDelimiterStart), r.start);
        EXPECT_STREQ(drf::group_delimiter(g, drf::kDelimiterSeparator), r.separator);
        EXPECT_STREQ(drf::group_delimiter(g, drf::kDelimiterEnd), r.end);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(std::strlen(drf::kDelimiters[3 * g + k]), 4u);
    }
    // Controls that open no group: raised and lowered text, their neighbours.
    for (int control : {7, 8, 12, 15, 17, 22, 24}) EXPECT_EQ(drf::group_of_control(control), -1) << control;
    EXPECT_EQ(drf::kSubstringText, 0);
    EXPECT_EQ(drf::kSubstringRaised, 1);
    EXPECT_EQ(drf::kSubstringLowered, 2);
    EXPECT_EQ(drf::kSubstringOther, 3);
    EXPECT_EQ(drf::kMarkupError, -2);
}

}  // namespace
