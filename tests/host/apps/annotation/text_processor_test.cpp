// The drafting text processor: its tokens, the pen and the text state it
// keeps in the drafting blocks (closed forms from the fonts' own advances),
// the pen moves, the choice of a line, the annotation text queries, the
// error flag, and render tables and display data that leave the model as
// it was.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/rendering.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_layout.h"
#include "host/apps/annotation/text_processor.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/annotation/lettered_notes.h"

namespace {

namespace ha = host::annotation;
namespace hc = host::control;

constexpr double kDegrees = 32;  // the text angle of most tests: neither 0 nor 45
const double kC = std::cos(kDegrees * std::numbers::pi / 180), kS = std::sin(kDegrees * std::numbers::pi / 180);

// A token as a test writes it: its class and its control code (classes 11
// and 12, 7 and 8) or escape kind (class 6).
struct Tok {
    int cls, code;
    bool operator==(const Tok&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Tok& t) { return out << "{" << t.cls << "," << t.code << "}"; }

class TextProcessorTest : public LetteredNotesTest {
protected:
    void SetUp() override {
        LetteredNotesTest::SetUp();
        make_part("text_processor.prt");
        letter(2.5, 0.8, 0.4, 0.5, kDegrees, 1);
    }
    unsigned int note(const std::vector<std::string>& lines, double x = 10, double y = 20) {
        return LetteredNotesTest::note(lines, x, y);
    }
    // Loads text `index` of the annotation and sets the processor up the
    // way the substring queries do.
    void set_up(unsigned int annotation, int index = 0) {
        const int record[5] = {static_cast<int>(annotation), 0, 0, 3, index};
        int kind = 0;
        du182_(&record[3], &kind);
        du139_(record, &record[3]);
        ASSERT_EQ(draft_.error, 0);
        draft_.pen[0] = draft_.origin[0], draft_.pen[1] = draft_.origin[1];
        tc100_();
        dmcdft_.display = 1;
        TC_display_data_t data;
        ha::init_draft_data(annotation, index, &data);
        tc111(&data);
        draft_.spacing = draft_.spacing0, draft_.stacking = draft_.stacking0;
        tc101_();
        tc118();
        ASSERT_EQ(draft_.error, 0);
    }
    void start(const std::string& chars) {
        TEXT_p_t t = text(chars);
        TC__init_text(1, &t);
    }
    // The tokens of a text, to its end.
    std::vector<Tok> tokens(const std::string& chars) {
        start(chars);
        std::vector<Tok> out;
        for (int k = 0; k < 100; ++k) {
            tc110();
            const int cls = draft_.token_class;
            const int code = cls == TC_ESCAPE ? draft_.escape_kind
                             : cls == TC_CONTROL || cls == TC_CONTROL_END || cls == TC_RAISED || cls == TC_LOWERED
                                 ? draft_.control
                                 : 0;
            out.push_back({cls, code});
            if (cls == TC_END_OF_TEXT) break;
        }
        return out;
    }
    // Steps to the first token of the class.
    void step_to(int cls) {
        for (int k = 0; k < 100 && draft_.token_class != cls; ++k) tc110();
        ASSERT_EQ(draft_.token_class, cls);
    }
    double blockfont_zero() const { return ha::advance(part, 0, "0"); }
};

// The tokens of texts: one token a character of plain text, two for an
// escape and for a control's `<` and letter, the rest of a control as one,
// a group's parts, an error over the bad characters only.
TEST_F(TextProcessorTest, TokenStream) {
    set_up(note({"X"}));
    struct Case {
        const char* text;
        std::vector<Tok> tokens;  // the end of the text not written
    };
    const Case cases[] = {
        {"", {}},
        {"A b\tc", {{4, 0}, {9, 0}, {4, 0}, {10, 0}, {4, 0}}},
        {"a>b!", {{4, 0}, {4, 0}, {4, 0}, {4, 0}}},  // outside a group: characters
        {"$a$n$r$$$<$>", {{6, 4}, {6, 3}, {6, 5}, {6, 4}, {6, 4}, {6, 4}}},
        {"$vx", {{1, 0}, {4, 0}}},
        {"$Ay", {{1, 0}, {4, 0}}},
        {"x$", {{4, 0}, {1, 0}}},
        {"<C2.5>x", {{11, 9}, {12, 9}, {4, 0}}},
        {"<b><u><+>", {{11, 1}, {12, 1}, {11, 17}, {12, 17}, {11, 20}, {12, 20}}},
        {"<O>20", {{11, 4}, {12, 4}, {4, 0}, {4, 0}}},  // the diameter symbol
        {"<s12>y<I3>", {{11, 7}, {7, 7}, {4, 0}, {11, 8}, {8, 8}}},
        {"<H>x<h>y", {{11, 25}, {12, 25}, {4, 0}}},
        {"<l2>xy<L>", {{11, 26}, {12, 26}}},
        {"<H>x<L>y", {{11, 25}, {1, 0}, {4, 0}, {4, 0}}},  // closed by another letter
        {"<Qab!cd>e", {{11, 13}, {4, 0}, {4, 0}, {5, 0}, {4, 0}, {4, 0}, {12, 13}, {4, 0}}},
        {"<T<Ra!b>!c>", {{11, 16}, {11, 14}, {4, 0}, {5, 0}, {4, 0}, {12, 14}, {5, 0}, {4, 0}, {12, 16}}},
        {"<v$a!$o>", {{11, 23}, {6, 4}, {5, 0}, {6, 3}, {12, 23}}},
        {"<K>", {{1, 0}, {4, 0}}},
        {"<2>", {{1, 0}, {4, 0}}},  // no tag letter, as for the counting lexer
        {"<", {{1, 0}}},
        {"<C2", {{11, 9}, {12, 9}}},  // cut off by the end
        {"<Z", {{11, 24}}},
        {"<&70><%>(<A>", {{11, 19}, {12, 19}, {11, 21}, {12, 21}, {4, 0}, {11, 2}, {12, 2}}},
        {"ab\ncd\r\x03", {{4, 0}, {4, 0}, {3, 0}, {4, 0}, {4, 0}, {3, 0}, {3, 0}}},
        {"\xC2\xB1" "x", {{4, 0}, {4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Tok> expected = c.tokens;
        expected.push_back({TC_END_OF_TEXT, 0});
        EXPECT_EQ(tokens(c.text), expected);
        EXPECT_EQ(draft_.error, 0);
        // Stepping at the end stays there.
        tc110();
        EXPECT_EQ(draft_.token_class, TC_END_OF_TEXT);
    }
}

// Where a token lies: its first character and the one after it, in bytes
// of the walk's text; texts of one walk follow each other, a line's end
// between them.
TEST_F(TextProcessorTest, TokenPlaces) {
    set_up(note({"X"}));
    TEXT_p_t t = text("<C2.5>\xC3\xA9" "$b");
    TC__init_text(1, &t);
    EXPECT_EQ(draft_.token_class, 0);  // before the first token
    EXPECT_EQ(draft_.next.text, t);
    EXPECT_EQ(draft_.next.offset, 0);
    const int places[][3] = {{TC_CONTROL, 0, 2}, {TC_CONTROL_END, 2, 6}, {TC_CHARACTER, 6, 8}, {TC_ESCAPE, 8, 10},
                             {TC_END_OF_TEXT, 10, 10}};
    for (const auto& p : places) {
        tc110();
        EXPECT_EQ(draft_.token_class, p[0]);
        EXPECT_EQ(draft_.token.text, t);
        EXPECT_EQ(draft_.token.offset, p[1]);
        EXPECT_EQ(draft_.next.offset, p[2]);
    }
    TEXT_p_t two[2] = {text("A"), text("B")};
    TC__init_text(2, two);
    std::vector<int> classes;
    for (int k = 0; k < 4; ++k) {
        tc110();
        classes.push_back(draft_.token_class);
    }
    EXPECT_EQ(classes, (std::vector<int>{TC_CHARACTER, TC_END_OF_LINE, TC_CHARACTER, TC_END_OF_TEXT}));
    EXPECT_EQ(draft_.token.text, two[1]);
}

// The state at the start of a line from the lettering: C 2.5, A1 0.8, a
// spacing of 0.4 character sizes (S = 1), a line spacing of 0.5 and a text
// angle of 32 degrees.
TEST_F(TextProcessorTest, LineStartState) {
    const unsigned int n = note({"ABCD", "AB"}, 10, 20);
    set_up(n);
    const double c = 2.5, a1 = 0.8, s = 1.0, a = blockfont_zero();
    EXPECT_DOUBLE_EQ(draft_.char_size, c);
    EXPECT_DOUBLE_EQ(draft_.height, c);
    EXPECT_DOUBLE_EQ(draft_.spacing, s);
    EXPECT_DOUBLE_EQ(draft_.spacing0, s);
    EXPECT_DOUBLE_EQ(draft_.factors[0], a1);
    EXPECT_DOUBLE_EQ(draft_.factors[1], 1);
    EXPECT_DOUBLE_EQ(draft_.factors[2], 1.5);
    EXPECT_DOUBLE_EQ(draft_.stacking, 1.5 * c);
    EXPECT_DOUBLE_EQ(draft_.offset, c / 8);
    EXPECT_DOUBLE_EQ(draft_.char_width, a1 * c * a);
    EXPECT_NEAR(draft_.dir[0], kC, 1e-15);
    EXPECT_NEAR(draft_.dir[1], kS, 1e-15);
    EXPECT_NEAR(draft_.cell[0][0], kC * a1 * c * a / 64, 1e-15);
    EXPECT_NEAR(draft_.cell[0][1], kS * a1 * c * a / 64, 1e-15);
    EXPECT_NEAR(draft_.cell[1][0], -kS * c / 128, 1e-15);
    EXPECT_NEAR(draft_.cell[1][1], kC * c / 128, 1e-15);
    // The widest line, measured.
    EXPECT_NEAR(draft_.extent, 4 * a * c * a1 + 3 * s, 1e-12);
    EXPECT_DOUBLE_EQ(draft_.origin[0], 10);
    EXPECT_DOUBLE_EQ(draft_.origin[1], 20);
    EXPECT_DOUBLE_EQ(draft_.pen[0], 10);
    EXPECT_DOUBLE_EQ(draft_.setting, 0.5);
    EXPECT_EQ(draft_.state, 0);
    EXPECT_EQ(draft_.text_kind, 3);
    EXPECT_DOUBLE_EQ(draft_.scale, 1);
    EXPECT_DOUBLE_EQ(dmcfww_.size, c);
    EXPECT_DOUBLE_EQ(dmcfww_.char_spacing, 0.4);
    EXPECT_EQ(dimswa_.lettering_group, 3);
    EXPECT_EQ(mdpcom_.ident[0], static_cast<int>(n));
}

// A run of n characters in Blockfont moves the pen along the text by
// n x (a x C x A1 + S), whether each is drawn by tc125 or by the step past
// it; tc124 measures with the factors it is given.
TEST_F(TextProcessorTest, BlockfontPen) {
    const unsigned int n = note({"ABCDE"});
    const double c = 2.5, a1 = 0.8, s = 1.0, a = blockfont_zero();
    for (bool draw : {true, false}) {
        SCOPED_TRACE(draw);
        set_up(n);
        start("ABCDE");
        tc110();
        const double a1b = 0.5, a2b = 3;
        double w = 0;
        tc124(&a1b, &a2b, &w);
        EXPECT_NEAR(w, a1b * c * a + a2b * s, 1e-12);
        while (draft_.token_class == TC_CHARACTER) {
            if (draw) tc125();
            tc110();
        }
        const double run = 5 * (a * c * a1 + s);
        EXPECT_NEAR(draft_.pen[0], 10 + run * kC, 1e-12);
        EXPECT_NEAR(draft_.pen[1], 20 + run * kS, 1e-12);
    }
    // Drawn once only: tc125 twice and the step after it.
    set_up(n);
    start("A");
    tc110();
    tc125();
    tc125();
    tc110();
    EXPECT_NEAR(draft_.pen[0], 10 + (a * c * a1 + s) * kC, 1e-12);
}

// In the proportional font each character advances by its own width:
// "W" by advance("W") x C, "Wil" by the sum of the three.
TEST_F(TextProcessorTest, ProportionalPen) {
    const unsigned int table = JQFONT_ask_fte_tag_of_part(part);
    const int font = JQFONT_add_font("Arial", table);
    ASSERT_EQ(font, 1);
    letter(3.0, 1.0, 0.0, 1.0, 0, 1, font);
    const unsigned int n = note({"W"}, 0, 0);
    set_up(n);
    start("Wil");
    tc110();
    tc125();
    const double w = ha::advance(part, font, "W");
    EXPECT_DOUBLE_EQ(draft_.pen[0], w * 3.0);
    tc110();
    tc125();
    tc110();
    tc125();
    const double wil = w + ha::advance(part, font, "i") + ha::advance(part, font, "l");
    EXPECT_NEAR(draft_.pen[0], wil * 3.0, 1e-12);
    EXPECT_NE(wil, 3 * ha::advance(part, font, "0"));
    EXPECT_DOUBLE_EQ(draft_.pen[1], 0);
    EXPECT_DOUBLE_EQ(draft_.char_width, 3.0 * ha::advance(part, font, "0"));
}

// Escapes: a symbol is drawn as one character, a space escape moves the
// pen by a quarter, half, whole or twice W when performed, a field escape
// does nothing; raised characters are drawn at half the height, an L tag's
// text as it stands.
TEST_F(TextProcessorTest, EscapesRaisedTextAndPairedText) {
    const unsigned int n = note({"X"}, 0, 0);
    const double c = 2.5, a1 = 0.8, s = 1.0, a = blockfont_zero();
    const double wq = a1 * c * a;
    struct Case {
        const char* text;
        int cls;      // the token measured
        double pen;   // along the text after it
    };
    const double degree = ha::advance(part, 0, "\xC2\xB0"), dollar = ha::advance(part, 0, "$");
    const double one2 = ha::advance(part, 0, "1") + ha::advance(part, 0, "2");
    const Case cases[] = {
        {"$a", TC_ESCAPE, a1 * c * degree + s}, {"$$", TC_ESCAPE, a1 * c * dollar + s},
        {"$n", TC_ESCAPE, 0.25 * wq},          {"$o", TC_ESCAPE, 0.5 * wq},
        {"$p", TC_ESCAPE, wq},                  {"$q", TC_ESCAPE, 2 * wq},
        {"$r", TC_ESCAPE, 0},                   {"<S12>", TC_RAISED, a1 * c / 2 * one2 + 2 * s},
        {"<L>12<l>", TC_CONTROL_END, a1 * c * one2 + 2 * s},
        {"<H>12<h>", TC_CONTROL_END, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        set_up(n);
        start(k.text);
        tc110();
        step_to(k.cls);
        tc126();  // refused for a token that is no escape
        draft_.error = 0;
        tc125();
        tc110();
        EXPECT_NEAR(draft_.pen[0], k.pen * kC, 1e-12);
        EXPECT_NEAR(draft_.pen[1], k.pen * kS, 1e-12);
    }
    EXPECT_EQ(draft_.error, 0);
}

// A size or offset control applies from the token after its class-12
// token on; F is its factor (1 for a control without one).
TEST_F(TextProcessorTest, SizeControlsApplyAfterTheirRest) {
    const unsigned int n = note({"X"}, 0, 0);
    const double c = 2.5, a1 = 0.8, a = blockfont_zero(), w0 = a1 * c * a;
    struct Case {
        const char* text;
        double f;       // F after tc127
        double height;  // H from the character after the control
        double width;   // W
        double aspect;  // A1
        double base;    // B, also the pen across the text
    };
    const Case cases[] = {
        {"<C2>A", 2, 2 * c, 2 * w0, a1, 0},
        {"<Z1.5>A", 1.5, 1.5 * c, 1.5 * w0, a1, 0},
        {"<W3>A", 3, 3 * c, w0, a1 / 3, 0},
        {"<X0.5>A", 0.5, 0.5 * c, 0.5 * w0, a1, 0},
        {"<#0.25>A", 0.25, c, w0, a1, 0.25 * c},
        {"<#-0.5>A", -0.5, c, w0, a1, -0.5 * c},
        {"<C>A", 1, c, w0, a1, 0},
        {"<F0>A", 1, c, w0, a1, 0},
        {"<&70>A", 1, c, w0, a1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        set_up(n);
        start(k.text);
        tc110();
        ASSERT_EQ(draft_.token_class, TC_CONTROL);
        tc127();
        EXPECT_DOUBLE_EQ(draft_.control_value, k.f);
        TC_perform_control_char_fun();
        tc110();
        ASSERT_EQ(draft_.token_class, TC_CONTROL_END);
        EXPECT_DOUBLE_EQ(draft_.height, c);
        EXPECT_DOUBLE_EQ(draft_.pen[1], 0);
        tc110();
        ASSERT_EQ(draft_.token_class, TC_CHARACTER);
        // A size waits until the character is used; an offset has moved
        // the pen already.
        EXPECT_DOUBLE_EQ(draft_.height, c);
        double width = 0;
        tc124(&draft_.factors[0], &draft_.factors[1], &width);
        EXPECT_NEAR(width, k.aspect * k.height * a + draft_.spacing, 1e-12);
        EXPECT_NEAR(draft_.height, k.height, 1e-12);
        EXPECT_NEAR(draft_.char_width, k.width, 1e-12);
        EXPECT_NEAR(draft_.factors[0], k.aspect, 1e-12);
        EXPECT_NEAR(draft_.base, k.base, 1e-12);
        EXPECT_NEAR(draft_.pen[0], -k.base * kS, 1e-12);
        EXPECT_NEAR(draft_.pen[1], k.base * kC, 1e-12);
        EXPECT_NEAR(draft_.cell[1][1], kC * k.height / 128, 1e-12);
        EXPECT_EQ(draft_.error, 0);
    }
    // The end of the text brings the line's sizes and its baseline back.
    set_up(n);
    start("<C2><#0.5>A");
    for (int k = 0; k < 6; ++k) {
        if (draft_.token_class == TC_CONTROL) TC_perform_control_char_fun();
        tc110();
    }
    EXPECT_NEAR(draft_.height, 2 * c, 1e-12);
    EXPECT_NEAR(draft_.base, c, 1e-12);
    TC_process_end_of_text();
    EXPECT_DOUBLE_EQ(draft_.height, c);
    EXPECT_DOUBLE_EQ(draft_.char_width, w0);
    EXPECT_DOUBLE_EQ(draft_.base, 0);
    EXPECT_NEAR(draft_.pen[0] * -kS + draft_.pen[1] * kC, 0, 1e-12);  // back on the line
}

// Controls carried out at once: the spacing, a box symbol, the overline
// and the divider.
TEST_F(TextProcessorTest, SwitchesApplyAtOnce) {
    set_up(note({"X"}, 0, 0));
    const double w0 = draft_.char_width;
    start("<P2.5><%1.5><B>A<B><+>");
    tc110();
    tc130();
    EXPECT_DOUBLE_EQ(draft_.spacing, 2.5 * draft_.spacing0);
    tc110(), tc110();
    TC_perform_control_char_fun();
    EXPECT_NEAR(draft_.pen[0], 1.5 * w0 * kC, 1e-12);
    const double at = draft_.pen[0];
    TC_perform_control_char_fun();  // once only
    EXPECT_DOUBLE_EQ(draft_.pen[0], at);
    tc110(), tc110();
    tc130();
    EXPECT_EQ(dmcdft_.overline_open, 1);
    EXPECT_DOUBLE_EQ(dmcdft_.overline_at[0], at);
    tc110(), tc110();
    tc125();
    tc110();
    tc130();
    EXPECT_EQ(dmcdft_.overline_open, 0);
    tc110(), tc110();
    ASSERT_EQ(draft_.control, 20);
    tc130();
    EXPECT_EQ(dmcdft_.divider_state, 1);
    EXPECT_DOUBLE_EQ(dmcdft_.divider_anchor[0], draft_.pen[0]);
    tc110();
    EXPECT_EQ(draft_.error, 0);
}

// The diameter symbol control draws its glyph where the pen is: the pen
// moves on by the glyph's width, as a character's.
TEST_F(TextProcessorTest, DiameterSymbolDrawsItsGlyph) {
    const unsigned int n = note({"X"}, 0, 0);
    set_up(n);
    const double a1 = draft_.factors[0], h = draft_.height, s = draft_.spacing;
    start("<O>2");
    tc110();
    ASSERT_EQ(draft_.control, 4);
    tc127();
    TC_perform_control_char_fun();
    const double glyph = host::annotation::advance(part, 0, "\u2300");
    EXPECT_GT(glyph, 0);
    EXPECT_NEAR(std::hypot(draft_.pen[0], draft_.pen[1]), a1 * h * glyph + s, 1e-12);
    EXPECT_EQ(draft_.error, 0);
}

// The integer value of a control's rest: a number, a single character's
// code, 0 for none.
TEST_F(TextProcessorTest, IntegerValueOfParameters) {
    set_up(note({"X"}));
    struct Case {
        const char* text;
        int value;
        int error;
    };
    const Case cases[] = {{"<&70>", 70, 0}, {"<&Z>", 90, 0}, {"<&P>", 80, 0},   {"<&>", 0, 0},
                          {"<&-3>", -3, 0}, {"<&AB>", 0, 1}, {"<&7.9>", 7, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        start(k.text);
        tc110(), tc110();
        ASSERT_EQ(draft_.token_class, TC_CONTROL_END);
        EXPECT_EQ(TC_conv_to_int(), k.value);
        EXPECT_EQ(draft_.error, k.error);
    }
}

// Going back to a token of the walk: the tokens come again as before, the
// group still open; the pen stays.
TEST_F(TextProcessorTest, GoesBackToAPlace) {
    set_up(note({"X"}, 0, 0));
    start("<Qab!cd>");
    tc110(), tc110();
    ASSERT_EQ(draft_.token_class, TC_CHARACTER);
    const TEXT_cursor_t place = draft_.token;
    step_to(TC_SEPARATOR);
    tc110();
    const double pen = draft_.pen[0];
    EXPECT_GT(pen, 0);
    TC_set_current_text(&place);
    EXPECT_EQ(draft_.error, 0);
    EXPECT_EQ(draft_.token_class, TC_CONTROL);
    EXPECT_EQ(draft_.next.offset, place.offset);
    EXPECT_DOUBLE_EQ(draft_.pen[0], pen);
    const std::vector<int> again = {TC_CHARACTER, TC_CHARACTER, TC_SEPARATOR, TC_CHARACTER, TC_CHARACTER,
                                    TC_CONTROL_END, TC_END_OF_TEXT};
    std::vector<int> seen;
    for (std::size_t k = 0; k < again.size(); ++k) {
        tc110();
        seen.push_back(draft_.token_class);
        if (k == 0) EXPECT_EQ(mdpcom_.depth, 1);
    }
    EXPECT_EQ(seen, again);
    EXPECT_EQ(mdpcom_.depth, 0);
    // A place no token started at is refused.
    TEXT_cursor_t inside = place;
    inside.offset += 100;
    TC_set_current_text(&inside);
    EXPECT_EQ(draft_.error, 1);
    EXPECT_EQ(draft_.token_class, TC_END_OF_TEXT);
}

// The pen moves: the scale, the baseline shift at the scale, and moves of
// a point along and across a text at 32 degrees.
TEST_F(TextProcessorTest, PenMoves) {
    set_up(note({"X"}, 0, 0));
    const double c = 2.5, w0 = draft_.char_width, half = 0.5;
    tc163_(&half);
    EXPECT_DOUBLE_EQ(draft_.height, c / 2);
    EXPECT_DOUBLE_EQ(draft_.char_width, w0 / 2);
    EXPECT_DOUBLE_EQ(draft_.scale, 0.5);
    EXPECT_NEAR(draft_.cell[0][0], kC * w0 / 2 / 64, 1e-15);
    EXPECT_NEAR(draft_.cell[1][0], -kS * c / 2 / 128, 1e-15);
    const double d = 3;
    tc166(&d);
    EXPECT_NEAR(draft_.pen[0], -kS * 1.5, 1e-12);
    EXPECT_NEAR(draft_.pen[1], kC * 1.5, 1e-12);
    double p[2] = {1, 2};
    tc167(p, &d);
    EXPECT_NEAR(p[0], 1 + 3 * kC, 1e-12);
    EXPECT_NEAR(p[1], 2 + 3 * kS, 1e-12);
    tc169(p, &d);
    EXPECT_NEAR(p[0], 1 + 3 * kC - 3 * kS, 1e-12);
    EXPECT_NEAR(p[1], 2 + 3 * kS + 3 * kC, 1e-12);
    const double two = 2;
    tc163_(&two);
    EXPECT_DOUBLE_EQ(draft_.height, c);
    EXPECT_DOUBLE_EQ(draft_.scale, 1);
}

// Choosing line k of the lines: P goes down by (k - 1) x Z and along by the
// justification's share of E - N x C / 64, so with justification 2 the
// shorter line starts half the difference along.
TEST_F(TextProcessorTest, MovesToALine) {
    const double c = 2.5, a1 = 0.8, s = 1.0, z = 1.5 * c, a = blockfont_zero();
    for (int justification : {1, 2, 3}) {
        SCOPED_TRACE(justification);
        letter(2.5, 0.8, 0.4, 0.5, kDegrees, justification);
        const unsigned int n = note({"ABCDEF", "AB"}, 10, 20);
        set_up(n);
        TEXT_p_t lines[2];
        double lengths[2];
        for (int l = 0; l < 2; ++l) ASSERT_EQ(ANN_TEXT_ask_text_data(n, 0, l + 1, &lines[l], &lengths[l]), 0);
        int chosen = -1;
        EXPECT_EQ(TC_move_coordinate(1, 2, lines, lengths, &chosen), 0);
        EXPECT_EQ(chosen, 0);
        EXPECT_NEAR(draft_.pen[0], 10, 1e-12);
        EXPECT_NEAR(draft_.pen[1], 20, 1e-12);
        EXPECT_EQ(TC_move_coordinate(2, 2, lines, lengths, &chosen), 0);
        EXPECT_EQ(chosen, 1);
        const double share = justification == 2 ? 0.5 : justification == 3 ? 1.0 : 0.0;
        const double along = share * 4 * (a * c * a1 + s);  // four characters shorter
        EXPECT_NEAR(draft_.pen[0], 10 + z * kS + along * kC, 1e-12);
        EXPECT_NEAR(draft_.pen[1], 20 - z * kC + along * kS, 1e-12);
        EXPECT_DOUBLE_EQ(draft_.line_length, lengths[1]);
        for (int line : {0, 3}) EXPECT_EQ(TC_move_coordinate(line, 2, lines, lengths, &chosen), 2) << line;
        for (TEXT_p_t t : lines) TEXT_free(t);
    }
}

// The texts of a note, a label and a text block: justification, font,
// line count and each line with its N; 2 and no text for an index or line
// that is not there.
TEST_F(TextProcessorTest, AnnotationTextQueries) {
    letter(2.5, 0.8, 0.4, 0.5, kDegrees, 2);
    const unsigned int n = note({"ABC", "DEFGH"});
    ANN_LABEL_creation_data_t d;
    ANN_LABEL_init_creation_defaults(&d);
    d.n_texts = 1;
    d.texts = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t)));
    d.texts[0] = TEXT_create_string("LBL");
    d.leader.free_leader = 1;
    unsigned int label = 0;
    ANN_LABEL_create(&d, &label);
    ANN_LABEL_free_data(&d);
    TEXT_p_t block[2] = {text("1234"), text("56")};
    const int block_lengths[2] = {4, 2};
    ANN_text_block_format_t f{};
    f.kind = 7, f.justification = 3, f.char_size = 5, f.aspect = 0.5, f.char_gap = 0.2;
    f.position[0] = 40, f.position[1] = 50;
    ANN_TEXT_create_text_block(label, 0, &f, 2, block_lengths, block);

    const double a = blockfont_zero();
    // N: the measured width x 64 / C.
    auto measured = [&](int chars, double c, double a1, double spacing) {
        return (chars * a * c * a1 + (chars - 1) * spacing * c) * 64 / c;
    };
    struct Case {
        const char* what;
        unsigned int tag;
        int index, line;
        const char* chars;  // null: answers 2
        double n;
    };
    const Case cases[] = {
        {"note line 1", n, 0, 1, "ABC", measured(3, 2.5, 0.8, 0.4)},
        {"note line 0 is line 1", n, 0, 0, "ABC", measured(3, 2.5, 0.8, 0.4)},
        {"note line 2", n, 0, 2, "DEFGH", measured(5, 2.5, 0.8, 0.4)},
        {"note line 3", n, 0, 3, nullptr, 0},
        {"note line -1", n, 0, -1, nullptr, 0},
        {"note text 1", n, 1, 1, nullptr, 0},
        {"label", label, 0, 1, "LBL", measured(3, 2.5, 0.8, 0.4)},
        {"block line 2", label, 1, 2, "56", measured(2, 5, 0.5, 0.2)},
        {"block 2", label, 2, 1, nullptr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TEXT_p_t t = reinterpret_cast<TEXT_p_t>(&d);
        double length = -1;
        EXPECT_EQ(ANN_TEXT_ask_text_data(k.tag, k.index, k.line, &t, &length), k.chars ? 0 : 2);
        if (!k.chars) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        char buffer[16];
        EXPECT_STREQ(TEXT_strcpy(buffer, t), k.chars);
        EXPECT_NEAR(length, k.n, 1e-9);
        TEXT_free(t);
    }
    int value = -1;
    ANN_TEXT_ask_just(n, 0, &value);
    EXPECT_EQ(value, 2);
    ANN_TEXT_ask_just(label, 1, &value);
    EXPECT_EQ(value, 3);
    ANN_TEXT_ask_font(label, 1, &value);
    EXPECT_EQ(value, 0);
    const int counts[][3] = {{static_cast<int>(n), 0, 2}, {static_cast<int>(label), 0, 1},
                             {static_cast<int>(label), 1, 2}, {static_cast<int>(label), 2, 0},
                             {static_cast<int>(n), -1, 0}};
    for (const auto& c : counts) {
        ANN_TEXT_ask_line_count(static_cast<unsigned int>(c[0]), c[1], &value);
        EXPECT_EQ(value, c[2]) << c[0] << " " << c[1];
    }
    EXPECT_EQ(hc::raised_code([&] { ANN_TEXT_ask_just(label, 2, &value); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(hc::raised_code([&] { ANN_TEXT_ask_font(n, -1, &value); }), HOST_ERR_BAD_ARGUMENT);

    // The block's settings: its position, size and aspect ratio.
    set_up(label, 1);
    EXPECT_DOUBLE_EQ(draft_.origin[0], 40);
    EXPECT_DOUBLE_EQ(draft_.origin[1], 50);
    EXPECT_DOUBLE_EQ(draft_.char_size, 5);
    EXPECT_DOUBLE_EQ(draft_.factors[0], 0.5);
    EXPECT_DOUBLE_EQ(draft_.spacing, 1.0);
    EXPECT_NEAR(draft_.extent, 4 * a * 5 * 0.5 + 3 * 1.0, 1e-12);
    EXPECT_EQ(draft_.justification, 3);
    EXPECT_DOUBLE_EQ(draft_.dir[0], 1);  // the block's own angle

    // Objects that are no text annotation, and dead tags.
    const double ends[6] = {0, 0, 0, 5, 5, 0};
    unsigned int line = 0;
    ES_create_line_in_part(0, ends, &line);
    TEXT_p_t t = nullptr;
    double length = 0;
    EXPECT_EQ(hc::raised_code([&] { ANN_TEXT_ask_text_data(line, 0, 1, &t, &length); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(hc::raised_code([&] { ANN_TEXT_ask_line_count(999999, 0, &value); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(hc::raised_code([&] { ANN_TEXT_ask_just(n, 0, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([&] { ANN_TEXT_ask_text_data(n, 0, 1, nullptr, &length); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(TextProcessorTest, TextKinds) {
    const int cases[][2] = {{1, 1}, {44, 44}, {0, 0}, {45, 0}, {-3, 0}};
    for (const auto& k : cases) {
        int kind = -1;
        du182_(&k[0], &kind);
        EXPECT_EQ(kind, k[1]) << k[0];
    }
}

// Faults in a text or in the processor's use set the error flag and change
// nothing; null pointers raise.
TEST_F(TextProcessorTest, ErrorFlagOnMisuse) {
    const unsigned int n = note({"X"}, 0, 0);
    struct Case {
        const char* what;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"a step before any text", [] { tc110(); }},
        {"a draw before any text", [] { tc125(); }},
        {"a text before the set-up", [] { tc100_(); TEXT_p_t t = nullptr; TC__init_text(1, &t); }},
        {"no texts", [] { TEXT_p_t t = nullptr; TC__init_text(0, &t); }},
        {"display flag off", [] { tc100_(); dmcdft_.display = 0; TC_display_data_t d{}; d.initialised = 1; tc111(&d); }},
        {"display data not initialised", [] { tc100_(); dmcdft_.display = 1; TC_display_data_t d{}; tc111(&d); }},
        {"a set-up before the display data", [] { tc100_(); tc101_(); }},
        {"reading a character as a control", [this] { start("A"); tc110(); tc127(); }},
        {"carrying out a character", [this] { start("A"); tc110(); TC_perform_control_char_fun(); }},
        {"a switch that is no switch", [this] { start("<C2>"); tc110(); tc130(); }},
        {"a size that is no number", [this] { start("<Cx>A"); tc110(); tc127(); }},
        {"a size not above 0", [this] { start("<C-2>A"); tc110(); TC_perform_control_char_fun(); }},
        {"a font the part has not", [this] { start("<F3>A"); tc110(); TC_perform_control_char_fun(); }},
        {"an integer of no control", [this] { start("A"); tc110(); TC_conv_to_int(); }},
        {"a scale of 0", [] { const double z = 0; tc163_(&z); }},
        {"a distance that is no number", [] { const double d = NAN; tc166(&d); }},
        {"no such text", [n] { const int r[5] = {static_cast<int>(n), 0, 0, 3, 4}; du139_(r, &r[3]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_up(n);
        const double height = draft_.height, pen = draft_.pen[0], size = draft_.char_size;
        c.fault();
        EXPECT_EQ(draft_.error, 1);
        EXPECT_DOUBLE_EQ(draft_.height, height);
        EXPECT_DOUBLE_EQ(draft_.pen[0], pen);
        EXPECT_DOUBLE_EQ(draft_.char_size, size);
    }
    // The character after a refused control is drawn at the line's height.
    set_up(n);
    start("<C-2>A");
    tc110();
    TC_perform_control_char_fun();
    tc110(), tc110();
    EXPECT_DOUBLE_EQ(draft_.height, 2.5);

    EXPECT_EQ(hc::raised_code([] { tc111(nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([] { TC__init_text(1, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([] { tc124(nullptr, nullptr, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([] { tc167(nullptr, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([] { du139_(nullptr, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    int chosen = 0;
    EXPECT_EQ(hc::raised_code([&] { TC_move_coordinate(1, 1, nullptr, nullptr, &chosen); }), HOST_ERR_NULL_ARGUMENT);
    const int record[5] = {999999, 0, 0, 3, 0};
    EXPECT_EQ(hc::raised_code([&] { du139_(record, &record[3]); }), HOST_ERR_DEAD_TAG);
    char not_a_text[32] = {};
    TEXT_p_t bad = reinterpret_cast<TEXT_p_t>(not_a_text);
    set_up(n);
    EXPECT_EQ(hc::raised_code([&] { TC__init_text(1, &bad); }), HOST_ERR_BAD_BLOCK);
}

// Render tables and display data leave the saved part unmodified and undo
// keeps nothing of them; a render table outlives a roll-back.
TEST_F(TextProcessorTest, RenderTablesAndDisplayDataChangeNoModel) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("kx_text_processor_" + std::to_string(::getpid()) + ".prt"))
            .string();
    unsigned int saved = host::parts::create(file);
    host::parts::set_work_part(saved);
    host::parts::set_display_part(saved);
    const unsigned int n = note({"AB"});
    ASSERT_EQ(host::objects::find(n)->part, saved);
    int components = 0, mode = 2, result = -1;
    base_save_part(&saved, &components, &mode, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(PART_ask_modified(saved), 0);

    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "render", &st);
    ASSERT_EQ(st, 0);
    const std::size_t records = host::journal::records();
    const unsigned int table = ANN_RT_create(n);
    ASSERT_NE(table, 0u);
    EXPECT_STREQ(OM_ask_class_name(OM_ask_class(table)), "ANN_render_table_c");
    EXPECT_EQ(host::objects::find(table)->part, 0u);
    TC_display_data_t data;
    ha::init_draft_data(n, 0, &data);
    EXPECT_EQ(data.initialised, 1);
    EXPECT_EQ(data.part, saved);
    EXPECT_EQ(data.render_table, 0u);
    EXPECT_EQ(data.font, 0);
    EXPECT_EQ(data.font_table, host::tabnot::font_table_of(saved));
    TC_display_free_draft_data(&data);
    EXPECT_EQ(data.initialised, 0);
    EXPECT_EQ(host::journal::records(), records);
    // Undo takes nothing away.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(host::objects::is_alive(table));
    OM_delete_object(table);
    EXPECT_FALSE(host::objects::is_alive(table));
    EXPECT_EQ(host::journal::records(), records);
    EXPECT_EQ(PART_ask_modified(saved), 0);
    EXPECT_TRUE(host::objects::is_alive(n));

    // Only render tables are deleted here.
    EXPECT_EQ(hc::raised_code([&] { OM_delete_object(table); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(hc::raised_code([&] { OM_delete_object(n); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(hc::raised_code([&] { OM_delete_object(saved); }), HOST_ERR_WRONG_CLASS);
    const double row[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(hc::raised_code([&] { TC_display_init_draft_data(0, 0, 0, 0, 7, 0, saved, row, table, &data); }),
              HOST_ERR_DEAD_TAG);
    EXPECT_EQ(hc::raised_code([&] { ANN_RT_create(999999); }), HOST_ERR_DEAD_TAG);
    EXPECT_TRUE(host::objects::is_alive(n));
    std::remove(file.c_str());
}

// Carried out as the drafting service draws it, a framed text has a
// divider at each compartment boundary: the first at the frame's left edge
// (no gap before it), each later one in the middle of a gap W wide, from G
// over the pen to G + H, across the text. The closing tag clears the
// divider state: a run after it starts afresh at its own pen.
TEST_F(TextProcessorTest, FramedTextDividesAtCompartmentBoundaries) {
    set_up(note({"X"}));
    const double c = draft_.char_size, g = c / 8, w = draft_.char_width, s = draft_.spacing;
    ASSERT_GT(s, 0);
    const double x0 = draft_.pen[0], y0 = draft_.pen[1];
    auto width = [&](const std::string& chars) {
        double sum = 0;
        for (char ch : chars) sum += 0.8 * c * ha::advance(part, 0, std::string(1, ch)) + s;
        return sum;
    };
    struct Case {
        const char* text;
        std::vector<double> at;  // along the text from the origin
    };
    const Case cases[] = {
        {"<&70><+>POS<+>0.1<+>A<+><&90>",
         {0, w + width("POS"), 2 * w + width("POS0.1"), 3 * w + width("POS0.1A")}},
        {"<+>a<+>b<&90><+>c", {0, w + width("a"), 1.5 * w + width("ab")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        draft_.pen[0] = x0, draft_.pen[1] = y0;
        start(k.text);
        for (int n = 0; n < 100 && draft_.token_class != TC_END_OF_TEXT; ++n) {
            tc110();
            if (draft_.token_class == TC_CONTROL) TC_perform_control_char_fun();
        }
        ASSERT_EQ(draft_.error, 0);
        const std::vector<ha::DividerLine>& drawn = ha::walk_dividers();
        ASSERT_EQ(drawn.size(), k.at.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(i);
            const double bx = x0 + k.at[i] * kC - g * kS, by = y0 + k.at[i] * kS + g * kC;
            EXPECT_NEAR(drawn[i].start[0], bx, 1e-9);
            EXPECT_NEAR(drawn[i].start[1], by, 1e-9);
            EXPECT_NEAR(drawn[i].end[0], bx - c * kS, 1e-9);
            EXPECT_NEAR(drawn[i].end[1], by + c * kC, 1e-9);
        }
    }
    // The last run's anchor: where its own first divider stood.
    EXPECT_EQ(dmcdft_.divider_state, 1);
    EXPECT_NEAR(dmcdft_.divider_anchor[0], x0 + (1.5 * w + width("ab")) * kC, 1e-9);
}

// The divider switch (tc130) moves no pen and keeps the anchor of the run;
// tc185 draws the current divider's line where the pen is, and only on a
// divider control whose state is set.
TEST_F(TextProcessorTest, DividerSwitchAndLine) {
    set_up(note({"X"}));
    tc185();
    EXPECT_EQ(draft_.error, 1);  // no walk
    start("a<+>b<+>");
    tc110();
    tc185();
    EXPECT_EQ(draft_.error, 1);  // a character
    draft_.error = 0;
    tc110();
    ASSERT_EQ(draft_.control, 20);
    tc185();
    EXPECT_EQ(draft_.error, 1);  // the state is clear
    draft_.error = 0;
    const double at[2] = {draft_.pen[0], draft_.pen[1]};
    tc130();
    tc185();
    EXPECT_EQ(draft_.error, 0);
    EXPECT_EQ(draft_.pen[0], at[0]);
    EXPECT_EQ(draft_.pen[1], at[1]);
    ASSERT_EQ(ha::walk_dividers().size(), 1u);
    EXPECT_NEAR(ha::walk_dividers()[0].start[0], at[0] - draft_.char_size / 8 * kS, 1e-12);
    step_to(TC_CONTROL);
    tc130();
    EXPECT_EQ(dmcdft_.divider_anchor[0], at[0]);
    EXPECT_EQ(dmcdft_.divider_anchor[1], at[1]);
    // A new walk starts with no dividers drawn.
    start("b");
    EXPECT_TRUE(ha::walk_dividers().empty());
}

}  // namespace
