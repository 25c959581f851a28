// Text layout in the machine's outline fonts: widths in the fixed-pitch
// Blockfont in closed form, the proportional font's own advances, aspect
// ratio and spacings, empty and non-ASCII lines, and the refusals.
#include <string>
#include <vector>

#include "host/apps/annotation/text_layout.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/error.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace ha = host::annotation;

// The DejaVu fonts' design units (2048 to the em): the capital height (the
// ink height of "H", which both fonts share) and the advances used below.
constexpr double kCapHeight = 1493;
constexpr double kMonoAdvance = 1233;  // every glyph of DejaVu Sans Mono
constexpr double kSansW = 2025, kSansI = 569;

// A lettering case: size, aspect ratio, character and line spacing.
struct LetteringCase {
    const char* name;
    double size, aspect, chars, lines;
};
ha::Lettering lettering_of(const LetteringCase& c) {
    ha::Lettering l;
    l.size = c.size;
    l.aspect = c.aspect;
    l.char_spacing = c.chars;
    l.line_spacing = c.lines;
    return l;
}

class TextLayoutTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part = host::parts::create("lettering.prt");
        host::parts::set_work_part(part);
        sans = JQFONT_add_font("chinese_block", JQFONT_ask_fte_tag_of_part(part));
    }
    static int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }
    unsigned int part = 0;
    int sans = 0;
};

TEST_F(TextLayoutTest, FontTableFontsMapToOutlineFonts) {
    EXPECT_EQ(ha::outline_font(0, 0), "DejaVu Sans Mono");
    EXPECT_EQ(ha::outline_font(part, 0), "DejaVu Sans Mono");
    EXPECT_EQ(ha::outline_font(0, sans), "DejaVu Sans");
    EXPECT_EQ(raised([&] { ha::outline_font(0, sans + 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ha::outline_font(0, -1); }), HOST_ERR_BAD_ARGUMENT);
}

// A part that has no font table yet measures in Blockfont and is left
// without one: measuring makes nothing.
TEST_F(TextLayoutTest, MeasuringMakesNoFontTable) {
    const unsigned int bare = host::parts::create("bare.prt");
    ASSERT_EQ(host::tabnot::font_table_of(bare), 0u);
    EXPECT_EQ(ha::outline_font(bare, 0), "DejaVu Sans Mono");
    EXPECT_GT(ha::measure(bare, {"R12.5"}, ha::default_lettering()).width, 0);
    EXPECT_EQ(raised([&] { ha::outline_font(bare, 1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(host::tabnot::font_table_of(bare), 0u);
    EXPECT_EQ(host::tabnot::font_table_of(part), JQFONT_ask_fte_tag_of_part(part));
}

TEST_F(TextLayoutTest, BlockfontWidthsInClosedForm) {
    const double one = ha::advance(0, 0, "D");
    EXPECT_NEAR(one, kMonoAdvance / kCapHeight, 1e-6);
    for (const char* c : {"W", "i", "0", " "}) EXPECT_DOUBLE_EQ(ha::advance(0, 0, c), one) << c;
    EXPECT_NEAR(ha::advance(0, 0, "DIA 20"), 6 * one, 1e-12);

    ha::Lettering l = ha::default_lettering();
    EXPECT_EQ(l.font, 0);
    EXPECT_EQ(l.size, 3.5);
    const ha::TextBox box = ha::measure(0, {"HOLE", "DIA 20"}, l);
    ASSERT_EQ(box.line_widths.size(), 2u);
    EXPECT_NEAR(box.line_widths[0], 4 * one * 3.5, 1e-12);
    EXPECT_NEAR(box.line_widths[1], 6 * one * 3.5, 1e-12);
    EXPECT_NEAR(box.width, 6 * one * 3.5, 1e-12);
    // Two capitals and one line spacing between them.
    EXPECT_NEAR(box.height, 2 * 3.5 + 1.0 * 3.5, 1e-12);
}

TEST_F(TextLayoutTest, ProportionalFontUsesItsOwnAdvances) {
    const double w = ha::advance(0, sans, "W"), i = ha::advance(0, sans, "i");
    EXPECT_NEAR(w, kSansW / kCapHeight, 1e-6);
    EXPECT_NEAR(i, kSansI / kCapHeight, 1e-6);
    const double ww = ha::advance(0, sans, "WW"), ii = ha::advance(0, sans, "ii");
    EXPECT_GT(ww, ii);
    EXPECT_NEAR(ww, 2 * w, 1e-12);
    EXPECT_NEAR(ii, 2 * i, 1e-12);
    ha::Lettering l;
    l.font = sans;
    l.size = 2.5;
    const ha::TextBox box = ha::measure(0, {"ii", "WW"}, l);
    EXPECT_NEAR(box.line_widths[0], 2 * i * 2.5, 1e-12);
    EXPECT_NEAR(box.width, 2 * w * 2.5, 1e-12);
}

// Aspect ratio scales the advances; character spacing comes after every
// character but the last, line spacing between lines, both in sizes.
TEST_F(TextLayoutTest, AspectAndSpacingsScaleAsDocumented) {
    const double a = ha::advance(0, 0, "A");
    const LetteringCase cases[] = {
        {"defaults at 2.5", 2.5, 1.0, 0.0, 1.0},
        {"narrow", 2.5, 0.8, 0.0, 1.0},
        {"spaced", 2.5, 0.8, 0.15, 0.6},
        {"tall and wide", 7.0, 1.35, 0.4, 1.7},
    };
    for (const LetteringCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ha::Lettering l = lettering_of(c);
        const ha::TextBox box = ha::measure(0, {"AB12", "", "X"}, l);
        ASSERT_EQ(box.line_widths.size(), 3u);
        EXPECT_NEAR(box.line_widths[0], 4 * a * c.size * c.aspect + 3 * c.chars * c.size, 1e-12);
        EXPECT_EQ(box.line_widths[1], 0.0);
        EXPECT_NEAR(box.line_widths[2], a * c.size * c.aspect, 1e-12);
        EXPECT_NEAR(box.width, box.line_widths[0], 1e-12);
        EXPECT_NEAR(box.height, 3 * c.size + 2 * c.lines * c.size, 1e-12);
    }
}

TEST_F(TextLayoutTest, EmptyTexts) {
    EXPECT_EQ(ha::advance(0, sans, ""), 0.0);
    const ha::TextBox none = ha::measure(0, {}, ha::default_lettering());
    EXPECT_TRUE(none.line_widths.empty());
    EXPECT_EQ(none.width, 0.0);
    EXPECT_EQ(none.height, 0.0);
    const ha::TextBox blank = ha::measure(0, {""}, ha::default_lettering());
    ASSERT_EQ(blank.line_widths.size(), 1u);
    EXPECT_EQ(blank.width, 0.0);
    EXPECT_EQ(blank.height, 3.5);
}

// Characters, not bytes: "Ø20±0,1°" is eight characters in twelve bytes.
TEST_F(TextLayoutTest, NonAsciiCountsCharacters) {
    const std::string text =
        "\xc3\x98"
        "20\xc2\xb1"
        "0,1\xc2\xb0";
    ASSERT_EQ(text.size(), 11u);
    const double one = ha::advance(0, 0, "D");
    EXPECT_NEAR(ha::advance(0, 0, text), 8 * one, 1e-12);
    ha::Lettering l;
    l.char_spacing = 0.25;
    EXPECT_NEAR(ha::measure(0, {text}, l).width, 8 * one * 3.5 + 7 * 0.25 * 3.5, 1e-12);
    EXPECT_GT(ha::advance(0, sans, "\xc3\x98"), ha::advance(0, sans, "i"));
    EXPECT_EQ(raised([&] { ha::advance(0, 0, "A\xff"); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(TextLayoutTest, Refusals) {
    EXPECT_EQ(raised([] { ha::font_file("KX No Such Lettering Family"); }), ANN_ERR_FONT_NOT_FOUND);
    EXPECT_FALSE(ha::font_file("DejaVu Sans Mono").empty());
    const LetteringCase bad[] = {
        {"size 0", 0.0, 1.0, 0.0, 1.0},
        {"aspect below 0", 3.5, -1.0, 0.0, 1.0},
        {"negative character spacing", 3.5, 1.0, -0.1, 1.0},
        {"negative line spacing", 3.5, 1.0, 0.0, -0.5},
        {"size not a number", std::nan(""), 1.0, 0.0, 1.0},
    };
    for (const LetteringCase& c : bad) {
        SCOPED_TRACE(c.name);
        const ha::Lettering l = lettering_of(c);
        EXPECT_EQ(raised([&] { ha::measure(0, {"A"}, l); }), HOST_ERR_BAD_ARGUMENT);
    }
    // At the limit: no spacing at all is fine.
    ha::Lettering tight;
    tight.line_spacing = 0;
    EXPECT_NEAR(ha::measure(0, {"A", "B"}, tight).height, 7.0, 1e-12);
}

// Loaded fonts belong to the process: a reset of the model leaves them.
TEST_F(TextLayoutTest, FontsOutliveAReset) {
    const double before = ha::advance(0, sans, "WW");
    host::control::reset();
    const unsigned int again = host::parts::create("again.prt");
    host::parts::set_work_part(again);
    const int f = JQFONT_add_font("leroy", JQFONT_ask_fte_tag_of_part(again));
    EXPECT_EQ(ha::advance(again, f, "WW"), before);
}

}  // namespace
