// The text substring queries on notes lettered in Blockfont (the fixture's
// lettering: C = 3.7, aspect 0.85, S = 0.25 x C, lines 1.75 x C apart).
// Positions are worked out by hand from the fixed pitch: a character drawn
// at height H moves the pen 0.85 x H x a + S along, a being Blockfont's
// advance per unit size.
#include <cmath>
#include <cstring>
#include <string>

#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_processor.h"
#include "host/base/services/error.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "kx_codes.h"
#include "kx_obj.h"
#include "kx_text.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/annotation/substring_fixture.h"

namespace {

using kxtest::Got;
using kxtest::kC;
using kxtest::kG;
using kxtest::kOriginX;
using kxtest::kOriginY;
using kxtest::kS;
using kxtest::render_tables;

namespace ctl = host::control;

constexpr double kTol = 1e-9;
constexpr double kAllowance = 31.0 / 96.0;
constexpr int kLineSpacingSize = 4;  // sizes[4]: the lettering's line spacing
constexpr int kFontSize = 5;         // sizes[5]: its font

class DrfSubstring : public kxtest::SubstringTest {};

// ---- counting ----

TEST_F(DrfSubstring, CountFollowsTheMarkupGrammar) {
    struct Case {
        const char* text;
        int count, status;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 1, 0},
        {"ab$<ab", 3, 0},
        {"$v", 0, -2},
        {"ab$v", 1, -2},  // the count before the error stays
        {"<H>a<h>", 1, 0},
        {"<H>a<L>", 0, -2},
        {"<Qab>", 3, 0},
        {"<Qab!cd>", 5, 0},
        {"$a\n", 1, 0},    // one line feed after a token belongs to it
        {"$a\n\n", 2, 0},  // the second starts plain text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const tag t = note({c.text});
        int n = -1;
        EXPECT_EQ(count(source(t), 1, &n), c.status);
        EXPECT_EQ(n, c.count);
    }
}

// Lines 0 and 1 are the first line; 2 and above their own line.
TEST_F(DrfSubstring, CountReadsTheLineAsked) {
    const tag t = note({"ab$a", "<Qa!b>cd"});
    int n = -1;
    EXPECT_EQ(count(source(t), 0, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(count(source(t), 1, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(count(source(t), 2, &n), 0);
    EXPECT_EQ(n, 6);
}

// ---- the walk ----

// One table: the substring asked for, what it answers, its position from
// the line's start (130, 220) and its width, height and factors. w is a
// character's width at C (0.85 x C x a), p its pen advance (w + S).
TEST_F(DrfSubstring, WalkMeasuresEachSubstring) {
    struct Case {
        const char* text;
        int number, type, length;
        const char* chars;
        double dx, dy, width, height, height_factor, spacing_factor;
    };
    const double w = this->w, p = this->p;
    const double big = 2 * kC * kAllowance;  // L of a text 3 x C high
    const Case cases[] = {
        // A run of more than one character loses one spacing; one
        // character keeps its full advance; an escape its drawn character.
        {"ab$<cd", 1, 0, 2, "ab", 0, 0, 2 * p - kS, kC, 1, 1},
        {"ab$<cd", 2, 3, 2, "$<", 2 * p, 0, p, kC, 1, 1},
        {"ab$<cd", 3, 0, 2, "cd", 3 * p, 0, 2 * p - kS, kC, 1, 1},
        {"x", 1, 0, 1, "x", 0, 0, p, kC, 1, 1},
        // A space escape draws nothing and moves the pen a quarter of W.
        {"ab$nc", 2, 3, 2, "$n", 2 * p, 0, w / 4, kC, 1, 1},
        {"ab$nc", 3, 0, 1, "c", 2 * p + w / 4, 0, p, kC, 1, 1},
        // A control that moves nothing.
        {"<A>bc", 1, 3, 3, "<A>", 0, 0, 0, kC, 1, 1},
        {"<A>bc", 2, 0, 2, "bc", 0, 0, 2 * p - kS, kC, 1, 1},
        // A box twice the size: placed G - 0.75 H across and W / 2 back;
        // the pen moves 2 W over it, and its height and width count twice.
        {"<%2>x", 1, 3, 4, "<%2>", -w / 2, kG - 0.75 * kC, 2 * (2 * w) - kS, 2 * kC, 1, 1},
        // A size control of 3: its own substring half the growth lower and
        // as high as the text it sets (C times the factor); after it the
        // text is 3 C high and raised by L = 2 C 31/96.
        {"<Z3>ab", 1, 3, 4, "<Z3>", 0, -kC, kC - kS, 3 * kC, 1, 1},
        {"<Z3>ab", 2, 0, 2, "ab", 0, big, 2 * (3 * w + kS) - kS, 3 * kC, 3, 1},
        // A spacing factor of 2: S twice its start value.
        {"<P2>ab", 2, 0, 2, "ab", 0, 0, 2 * (w + 2 * kS) - 2 * kS, kC, 1, 2},
        // Raised text at half height, half a height up; lowered text G down.
        {"<Sab>c", 1, 1, 5, "<Sab>", 0, kC / 2, 2 * (w / 2 + kS) - kS, kC / 2, 1, 1},
        {"<Iab>c", 1, 2, 5, "<Iab>", 0, -kG, 2 * (w / 2 + kS) - kS, kC / 2, 1, 1},
        // A baseline offset of 0.75 H: its substring placed 0.125 H up, the
        // pen raised 0.75 H after it.
        {"a<#0.75>b", 2, 3, 7, "<#0.75>", p, kC / 8, 0.625 * kC - kS, 0.75 * kC, 1, 1},
        {"a<#0.75>b", 3, 0, 1, "b", p, 0.75 * kC, p, kC, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " #" << c.number);
        const Got g = get(note({c.text}), c.number);
        ASSERT_EQ(g.status, 0);
        EXPECT_EQ(g.type, c.type);
        EXPECT_EQ(g.length, c.length);
        EXPECT_EQ(g.text, c.chars);
        EXPECT_NEAR(g.position[0], kOriginX + c.dx, kTol);
        EXPECT_NEAR(g.position[1], kOriginY + c.dy, kTol);
        EXPECT_NEAR(g.sizes[0], c.height, kTol);
        EXPECT_NEAR(g.sizes[1], c.width, kTol);
        EXPECT_NEAR(g.sizes[2], c.height_factor, kTol);
        EXPECT_NEAR(g.sizes[3], c.spacing_factor, kTol);
        EXPECT_DOUBLE_EQ(g.sizes[kLineSpacingSize], kxtest::kLineFactor);
        EXPECT_EQ(g.sizes[kFontSize], 0);
    }
}

// Substring 0 is the line's start: the origin, raised by L (0 for a line
// as high as its character size), no text, the start's sizes.
TEST_F(DrfSubstring, SubstringZeroIsTheLineStart) {
    const tag t = note({"abc"});
    for (int number : {0, -3}) {
        const Got g = get(t, number);
        ASSERT_EQ(g.status, 0);
        EXPECT_EQ(g.type, 0);
        EXPECT_EQ(g.length, 0);
        EXPECT_EQ(g.text, "");
        EXPECT_DOUBLE_EQ(g.position[0], kOriginX);
        EXPECT_DOUBLE_EQ(g.position[1], kOriginY);
        const double start[6] = {kC, 0, 1, 1, kxtest::kLineFactor, 0};
        for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(g.sizes[i], start[i]) << i;
    }
}

// A group's start, separator and end answer their delimiter texts, length
// 4 and all sizes 0; the start lies at the pen before the group, the end
// at the pen after it.
TEST_F(DrfSubstring, GroupDelimitersHaveNoSize) {
    struct Case {
        const char* text;
        int number;
        const char* chars;
    };
    const Case cases[] = {
        {"<Qab!cd>", 1, "<Qs>"}, {"<Qab!cd>", 3, "<Q!>"}, {"<Qab!cd>", 5, "<Qe>"},
        {"<Rab!cd>", 3, "<R!>"}, {"<Vab!cd>", 5, "<Ve>"}, {"<Tab!cd>", 1, "<Ts>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " #" << c.number);
        const Got g = get(note({c.text}), c.number);
        ASSERT_EQ(g.status, 0);
        EXPECT_EQ(g.type, 3);
        EXPECT_EQ(g.length, 4);
        EXPECT_EQ(g.text, c.chars);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(g.sizes[i], 0.0) << i;
    }
    const Got start = get(note({"ab<Vcd!ef>"}), 2);
    EXPECT_NEAR(start.position[0], kOriginX + 2 * p, kTol);
    EXPECT_NEAR(start.position[1], kOriginY, kTol);
    // The end: the group's start moved along by its wider part and S.
    const Got end = get(note({"ab<Vcd!e>"}), 6);
    EXPECT_NEAR(end.position[0], kOriginX + 2 * p + 2 * p + kS, kTol);
    EXPECT_NEAR(end.position[1], kOriginY, kTol);
}

// Where the markup alone and the walk differ, the get keeps the walk's
// numbering: a separator right after the group letter is a substring.
TEST_F(DrfSubstring, GetNumbersAsTheProcessorWalks) {
    const tag t = note({"<Q!ab>"});
    int n = -1;
    ASSERT_EQ(count(source(t), 1, &n), 0);
    EXPECT_EQ(n, 3);
    const char* expected[] = {"<Qs>", "<Q!>", "ab", "<Qe>"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get(t, i + 1).text, expected[i]) << i + 1;
    EXPECT_EQ(get(t, 5).status, 2);
    // A group nested in a T group: its start, parts and end in turn.
    const tag nested = note({"<Tab<Qcd>ef>"});
    const char* parts[] = {"<Ts>", "ab", "<Qs>", "cd", "<Qe>", "ef", "<Te>"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(get(nested, i + 1).text, parts[i]) << i + 1;
}

// An end of line in the text ends the walk: a substring after it is not
// there (2), and the outputs but the text keep what they held.
TEST_F(DrfSubstring, EndOfLineEndsTheWalk) {
    const tag t = note({"ab\ncd"});
    EXPECT_EQ(get(t, 1).text, "ab");
    const Got g = get(t, 2);
    EXPECT_EQ(g.status, 2);
    EXPECT_EQ(g.type, -99);
    EXPECT_EQ(g.length, -99);
    EXPECT_EQ(g.text, "");
    EXPECT_EQ(g.position[0], -99);
}

// ---- lines and justification ----

// Centred text (justification 2): the shorter line starts half the width
// difference (two characters of "LONGER" over "AB", 4 p) along, the widest
// at the origin; right-justified (3) the whole difference. Line 1 is
// placed by the query (line numbers 0 and 1), line 2 by the drafting
// service among the text's lines, one line pitch lower: either may be the
// shorter.
TEST_F(DrfSubstring, JustifiedLinesStartByTheirWidth) {
    for (int justification : {2, 3}) {
        letter(justification, 0, kxtest::kLineFactor, 1.25);
        const double share = justification == 2 ? 0.5 : 1.0;
        for (bool short_first : {false, true}) {
            SCOPED_TRACE(testing::Message() << justification << (short_first ? " AB first" : " LONGER first"));
            const tag t = short_first ? note({"AB", "LONGER"}) : note({"LONGER", "AB"});
            const double first_dx = short_first ? share * 4 * p : 0, second_dx = short_first ? 0 : share * 4 * p;
            const Got first = get(t, 1, 1);
            ASSERT_EQ(first.status, 0);
            EXPECT_EQ(first.text, short_first ? "AB" : "LONGER");
            EXPECT_NEAR(first.position[0], kOriginX + first_dx, kTol);
            EXPECT_NEAR(first.position[1], kOriginY, kTol);
            const Got second = get(t, 1, 2);
            ASSERT_EQ(second.status, 0);
            EXPECT_EQ(second.text, short_first ? "LONGER" : "AB");
            EXPECT_NEAR(second.position[0], kOriginX + second_dx, kTol);
            EXPECT_NEAR(second.position[1], kOriginY - (1 + kxtest::kLineFactor) * kC, kTol);
            // Line 0 is line 1, placed the same way.
            const Got zero = get(t, 1, 0);
            EXPECT_EQ(zero.text, first.text);
            EXPECT_NEAR(zero.position[0], first.position[0], kTol);
        }
    }
}

// ---- structured groups ----

// The parts of R and V groups: equal parts move nothing along; a shorter
// part starts half the difference along (R measured at 2/3 of the size).
TEST_F(DrfSubstring, GroupPartsAreCentred) {
    const double g = 0.6666666666666666;
    struct Case {
        const char* text;
        int upper_number, lower_number;
        double upper_dx, lower_dx;
    };
    const Case cases[] = {
        {"<Vab!cd>", 2, 4, 0, 0},
        {"<Va!bcd>", 2, 4, p, 0},
        {"<Vabc!d>", 2, 4, 0, p},
        {"<Rab!cd>", 2, 4, 0, 0},
        {"<Ra!bcd>", 2, 4, g * p, 0},
        {"<Rabc!d>", 2, 4, 0, g * p},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const tag t = note({c.text});
        const Got upper = get(t, c.upper_number), lower = get(t, c.lower_number);
        ASSERT_EQ(upper.status, 0);
        ASSERT_EQ(lower.status, 0);
        EXPECT_NEAR(upper.position[0], kOriginX + c.upper_dx, kTol);
        EXPECT_NEAR(lower.position[0], kOriginX + c.lower_dx, kTol);
    }
}

// The heights of the parts of a V group: the upper part H up, the lower
// part after the separator's moves (H / 2 + G up, then 1.5 H + G down).
TEST_F(DrfSubstring, VGroupStacksItsParts) {
    const tag t = note({"<Vab!cd>"});
    EXPECT_NEAR(get(t, 2).position[1], kOriginY + kC, kTol);
    EXPECT_NEAR(get(t, 4).position[1], kOriginY + kC / 2 + kG - 1.5 * kC - kG, kTol);
}

// The parts of an R group at 2/3 of the size h (a baseline shift counts at
// the group's scale): the upper part h up, the lower part after the
// separator's moves (h / 2 + G up, then 1.25 h + G down) and the R group's
// own G / 2 down.
TEST_F(DrfSubstring, RGroupStacksItsParts) {
    const double g = 0.6666666666666666, h = g * kC;
    const tag t = note({"<Rab!cd>"});
    const Got upper = get(t, 2), lower = get(t, 4);
    EXPECT_NEAR(upper.position[1], kOriginY + g * h, kTol);
    EXPECT_NEAR(upper.sizes[0], h, kTol);
    EXPECT_NEAR(lower.position[1], kOriginY + (h / 2 + kG) + g * (-1.25 * h - kG) + g * (-0.5 * kG), kTol);
}

// A Q group: its first part raised H / 4 at three quarters of the size;
// the second part after the separator's moves.
TEST_F(DrfSubstring, QGroupRaisesItsFirstPart) {
    const tag t = note({"<Qab!cd>"});
    const double q = 0.75, small = q * w + kS;  // a character's advance in the group
    const Got ab = get(t, 2);
    ASSERT_EQ(ab.status, 0);
    EXPECT_NEAR(ab.position[0], kOriginX, kTol);
    EXPECT_NEAR(ab.position[1], kOriginY + kC / 4, kTol);
    EXPECT_NEAR(ab.sizes[0], q * kC, kTol);
    EXPECT_NEAR(ab.sizes[2], q, kTol);
    // The width less the group's share of a spacing.
    EXPECT_NEAR(ab.sizes[1], 2 * small - q * kS, kTol);
    const Got sep = get(t, 3);
    EXPECT_NEAR(sep.position[0], kOriginX + 2 * small, kTol);
    EXPECT_NEAR(sep.position[1], kOriginY + kC / 4, kTol);
    // Back at full size the baseline drops (H + G) / 4, then at 3/4 size
    // the pen steps over the bar and G / 3 up.
    const Got cd = get(t, 4);
    EXPECT_NEAR(cd.position[0], kOriginX + 2 * small + kS + kxtest::kAspect * q * kC * 0.7698004, kTol);
    EXPECT_NEAR(cd.position[1], kOriginY + kC / 4 - (kC + kG) / 4 + kG / 3, kTol);
    const Got end = get(t, 5);
    EXPECT_NEAR(end.position[0], cd.position[0] + 2 * small + kS / 4, kTol);
    EXPECT_NEAR(end.position[1], cd.position[1] - kG / 4, kTol);
}

// A T group lifts its upper level by H + e and lowers its lower level as
// much, e = (A3 - 1) x Z / 2 / A3 with A3 = 1.75 and Z = 1.75 C; a T group
// opening with a V group lifts it by 2 H + e; with no line spacing (A3 = 1)
// e is 0.
TEST_F(DrfSubstring, TGroupLiftsItsLevels) {
    const double e = 0.75 * kC * 0.5;
    const tag plain = note({"<Tab!ef>"});
    EXPECT_NEAR(get(plain, 2).position[1], kOriginY + kC + e, kTol);
    EXPECT_NEAR(get(plain, 4).position[1], kOriginY - kC - e, kTol);
    const Got v = get(note({"<T<Vab!cd>!ef>"}), 2);
    EXPECT_EQ(v.text, "<Vs>");
    EXPECT_NEAR(v.position[1], kOriginY + 2 * kC + e, kTol);
    letter(1, 0, 0.0, 1.25);
    const tag tight = note({"<Tab!ef>"});
    EXPECT_NEAR(get(tight, 2).position[1], kOriginY + kC, kTol);
}

// ---- fonts ----

// In a proportional font (any font not named Blockfont) a character is as
// wide as the font's own advance x C x aspect (no character spacing here).
TEST_F(DrfSubstring, ProportionalFontMeasuresEachCharacter) {
    const int font = added_font("leroy");
    letter(1, font, kxtest::kLineFactor, 1.0);
    const tag t = note({"W", "Wi"});
    const double wide = host::annotation::advance(part, font, "W");
    const double narrow = host::annotation::advance(part, font, "i");
    ASSERT_GT(wide, narrow);
    const Got one = get(t, 1, 1);
    ASSERT_EQ(one.status, 0);
    EXPECT_NEAR(one.sizes[1], wide * kC * kxtest::kAspect, kTol);
    EXPECT_EQ(one.sizes[kFontSize], font);
    EXPECT_NEAR(get(t, 1, 2).sizes[1], (wide + narrow) * kC * kxtest::kAspect, kTol);
}

// ---- the caller's text ----

// The buffer gets at most 132 bytes and a terminator, cut at a character
// boundary, never a byte more.
TEST_F(DrfSubstring, TextIsCutToTheBuffer) {
    struct Case {
        std::string text;
        int length;
        std::size_t bytes;
    };
    std::string e_acute;
    for (int i = 0; i < 70; ++i) e_acute += "\xC3\xA9";
    const Case cases[] = {
        {std::string(150, 'x'), 150, 132},
        {std::string(132, 'x'), 132, 132},
        {e_acute, 70, 132},
        {"a" + e_acute, 71, 131},  // the 66th two-byte character would end at 133
    };
    for (int mode : {0, 1}) {
        ASSERT_EQ(KX_TEXT_set_text_mode(mode), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << c.text.size() << " bytes");
            const tag t = note({c.text.c_str()});
            const KX_DRF_text_source_t s = source(t);
            int line = 1, number = 1, type = -1, length = -1;
            double position[2], sizes[6];
            char text[KX_DRF_SUBSTRING_TEXT_MAX + 8];
            std::memset(text, '#', sizeof text);
            ASSERT_EQ(KX_DRF_get_text_substring(&line, &s, &number, &type, &length, text, position, sizes), 0);
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(std::strlen(text), c.bytes);
            EXPECT_EQ(std::string(text), c.text.substr(0, c.bytes));
            for (std::size_t i = c.bytes + 1; i < sizeof text; ++i) EXPECT_EQ(text[i], '#') << i;
        }
    }
}

// ---- statuses ----

// Each answer on its side and at its limit.
TEST_F(DrfSubstring, GetAnswersByPrecedence) {
    const tag two = note({"ab$ac", "xy"});
    // The last substring, one past it; the last line, one past it; line 0
    // and below it.
    EXPECT_EQ(get(two, 3).status, 0);
    EXPECT_EQ(get(two, 4).status, 2);
    EXPECT_EQ(get(source(two), 2, 1).status, 0);
    EXPECT_EQ(get(source(two), 3, 1).status, 2);
    EXPECT_EQ(get(source(two), 0, 1).status, 0);
    EXPECT_EQ(get(source(two), -1, 1).status, 2);
    // A text index the annotation has no text of.
    EXPECT_EQ(get(source(two, 1), 1, 1).status, 2);
    // Bad markup at the top and inside a group.
    EXPECT_EQ(get(note({"$v"}), 1).status, 3);
    EXPECT_EQ(get(note({"ab$v"}), 2).status, 3);
    EXPECT_EQ(get(note({"<Qa<Ab>"}), 3).status, 3);
    EXPECT_EQ(get(note({"<Qab"}), 2).status, 3);  // a group the text cuts off
    // A host error.
    const tag dead = note({"gone"});
    ASSERT_EQ(KX_OBJ_delete_object(dead), 0);
    EXPECT_EQ(get(dead, 1).status, HOST_ERR_DEAD_TAG);
    ctl::raise_on("tc125", 670123, 1);
    EXPECT_EQ(get(two, 1).status, 670123);
    ctl::clear_scripts();
    EXPECT_EQ(render_tables(), 0);
}

// Justification 0 to 3 is known; another one refuses lines 0 and 1 only.
TEST_F(DrfSubstring, UnknownJustificationRefusesTheFirstLine) {
    const tag t = note({"abc"});
    for (int justification : {3, 0, 4, -1}) {
        SCOPED_TRACE(justification);
        ANN_text_block_format_t format{};
        format.kind = 1, format.justification = justification, format.char_size = kC, format.aspect = 1;
        TEXT_p_t texts[2] = {TEXT_create_string("de"), TEXT_create_string("fg")};
        const int lengths[2] = {2, 2};
        ANN_TEXT_create_text_block(t, 0, &format, 2, lengths, texts);
        TEXT_free(texts[0]);
        TEXT_free(texts[1]);
    }
    for (int index : {1, 2, 3, 4}) {
        const bool known = index <= 2;
        EXPECT_EQ(get(source(t, index), 1, 1).status, known ? 0 : -2) << index;
        EXPECT_EQ(get(source(t, index), 0, 1).status, known ? 0 : -2) << index;
        EXPECT_EQ(get(source(t, index), 2, 1).status, 0) << index;
    }
}

// The processor's flag while the text's settings load gives 4.
TEST_F(DrfSubstring, FlaggedLoadAnswersFour) {
    const tag t = note({"abc"});
    for (const char* routine : {"tc100_", "tc111"}) {
        SCOPED_TRACE(routine);
        ctl::clear_journal();
        ASSERT_EQ(get(t, 1).status, 0);
        const long at = ctl::index_of(routine);
        ASSERT_GE(at, 0);
        ctl::clear_journal();
        // tc100_ starts with the flag raised; tc111 finds the display flag
        // down and raises it itself.
        if (std::string(routine) == "tc100_") ctl::watch_call(static_cast<std::size_t>(at), [] { draft_.error = 1; });
        else ctl::watch_call(static_cast<std::size_t>(at), [] { dmcdft_.display = 0; });
        const Got g = get(t, 1);
        EXPECT_EQ(g.status, 4);
        EXPECT_EQ(g.text, "");
        EXPECT_EQ(render_tables(), 0);
    }
}

// A conversion of the answer that fails gives 3 and an empty text.
TEST_F(DrfSubstring, FailedConversionAnswersThree) {
    const tag t = note({"abc"});
    ctl::raise_on("TEXT_to_locale_sized", 670123);
    const Got g = get(t, 1);
    ctl::clear_scripts();
    EXPECT_EQ(g.status, 3);
    EXPECT_EQ(g.text, "");
    EXPECT_EQ(get(t, 1).text, "abc");
}

TEST_F(DrfSubstring, CountAnswers) {
    const tag t = note({"abc", "d"});
    int n = -1;
    EXPECT_EQ(count(source(t), 2, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(count(source(t), 3, &n), 2);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(count(source(t), -1, &n), 2);
    EXPECT_EQ(count(source(t, 1), 1, &n), 2);
    const tag dead = note({"gone"});
    ASSERT_EQ(KX_OBJ_delete_object(dead), 0);
    EXPECT_EQ(count(source(dead), 1, &n), HOST_ERR_DEAD_TAG);
}

// Null arguments by their position; before initialisation 1105000 with
// nothing asked of the host.
TEST_F(DrfSubstring, RefusalsLeaveNothing) {
    const tag t = note({"abc"});
    const KX_DRF_text_source_t s = source(t);
    int line = 1, number = 1, type = 0, length = 0, n = 0;
    char text[KX_DRF_SUBSTRING_TEXT_MAX];
    double position[2], sizes[6];
    const int texts = host::text::live_texts();
    const std::size_t blocks = ctl::live_blocks();
    EXPECT_EQ(KX_DRF_count_text_substring(nullptr, &s, &n), 1105004);
    EXPECT_EQ(KX_DRF_count_text_substring(&line, nullptr, &n), 1105005);
    EXPECT_EQ(KX_DRF_count_text_substring(&line, &s, nullptr), 1105006);
    EXPECT_EQ(KX_DRF_get_text_substring(nullptr, &s, &number, &type, &length, text, position, sizes), 1105004);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, nullptr, &number, &type, &length, text, position, sizes), 1105005);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &s, nullptr, &type, &length, text, position, sizes), 1105006);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &s, &number, nullptr, &length, text, position, sizes), 1105007);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &s, &number, &type, nullptr, text, position, sizes), 1105013);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &s, &number, &type, &length, nullptr, position, sizes), 1105014);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &s, &number, &type, &length, text, nullptr, sizes), 1105015);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &s, &number, &type, &length, text, position, nullptr), 1105016);
    EXPECT_EQ(render_tables(), 0);

    kx_reset_session_for_tests();
    ctl::clear_journal();
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &s, &number, &type, &length, text, position, sizes), 1105000);
    EXPECT_EQ(ctl::call_count("ANN_RT_create"), 0);
    EXPECT_EQ(ctl::call_count("TC_display_init_draft_data"), 0);
    EXPECT_EQ(KX_DRF_count_text_substring(&line, &s, &n), 1105000);
    // A host error while they are made is a status, not an escape.
    const KX_DRF_text_source_t nothing = source(NULL_TAG);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &nothing, &number, &type, &length, text, position, sizes), 1105000);
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(KX_DRF_get_text_substring(&line, &nothing, &number, &type, &length, text, position, sizes),
              HOST_ERR_DEAD_TAG);
    EXPECT_EQ(ctl::frame_depth(), 0);
    EXPECT_EQ(render_tables(), 0);
    EXPECT_EQ(host::text::live_texts(), texts);
    EXPECT_EQ(ctl::live_blocks(), blocks);
}

// Every way out gives the render table, the display data and the line's
// texts back.
TEST_F(DrfSubstring, NothingIsLeftBehind) {
    const tag t = note({"ab<Qc!d>e$a", "xy", "z"});
    const KX_DRF_text_source_t s = source(t);
    const int texts = host::text::live_texts();
    const std::size_t blocks = ctl::live_blocks();
    for (int line : {-1, 0, 1, 2, 3, 4}) {
        for (int number : {0, 1, 3, 6, 9, 20}) {
            get(s, line, number);
            int n = 0;
            count(s, line, &n);
        }
    }
    ctl::raise_on("tc110", 670123, 3);
    EXPECT_EQ(get(s, 2, 1).status, 670123);
    ctl::clear_scripts();
    EXPECT_EQ(render_tables(), 0);
    EXPECT_EQ(host::text::live_texts(), texts);
    EXPECT_EQ(ctl::live_blocks(), blocks);
    EXPECT_EQ(ctl::frame_depth(), 0);
}

}  // namespace
