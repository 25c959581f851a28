// A part's font table read as a whole: the number of fonts and the header
// of a text font and of a symbol font (a glyph placed from a symbol-font
// file), and the numbers refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace fs = std::filesystem;
using host::control::raised_code;

// Each test starts with a new part, made both display and work part, and reads that part's font
// table through its tag. Fonts are numbered in the order they are added, from 1 up, with 0 for
// Blockfont. Text fonts are added by name, while a symbol font enters the table when its glyph is
// placed, so place_symbol depends on the work part set in SetUp.
class FontTableTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part_ = host::parts::create("font_table.prt");
        host::parts::set_display_part(part_);
        host::parts::set_work_part(part_);
        table_ = JQFONT_ask_fte_tag_of_part(part_);
    }
    // Places symbol "ARROWHEAD" (two lines, 6 long and 2.5 high, units
    // word 2) from a new symbol-font file into the work part: its font.
    int place_symbol() {
        // The process number in the name keeps test runs that go on at the same time out of each
        // other's directory.
        const fs::path dir = fs::path(::testing::TempDir()) / ("ft_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const SBF_name_t file = host::symbol_fonts::counted_name((dir / "heads.sbf").string());
        // Starts non-zero, so the zero tested at the end must have been written by one of the
        // calls.
        int error = 9;
        sbf00_(&file, &error);
        const int update = 2;
        sbf01_(&file, &update, &error);
        const double a[6] = {0, 0, 0, 6, 2.5, 0}, b[6] = {6, 2.5, 0, 0, 5, 0};
        unsigned int lines[2] = {0, 0};
        ES_create_line_in_part(part_, a, &lines[0]);
        ES_create_line_in_part(part_, b, &lines[1]);
        const SBF_name_t symbol = host::symbol_fonts::counted_name("ARROWHEAD");
        const double first[3] = {0, 0, 0}, second[3] = {6, 0, 0}, factor = 1.5;
        const int n = 2, units = 2;
        sbfm12_(&symbol, first, second, &factor, &n, lines, &units);
        // The file is used twice, once to store the symbol and once to place it, and sbf02_ ends
        // each use. The second must come before the directory is removed.
        sbf02_();
        sbf30_(&file, &error);
        int font = 0, value = 0;
        sbfp03_(&symbol, &font, &value, &error);
        sbf02_();
        fs::remove_all(dir);
        // Only the last value of error counts here; -1 is no font number, so a failed placing
        // shows up in the caller's check.
        return error == 0 ? font : -1;
    }
    unsigned int part_ = 0, table_ = 0;
};

TEST_F(FontTableTest, TheCountLeavesBlockfontOut) {
    EXPECT_EQ(JQFONT_ask_number_of_fonts(&table_), 0);
    JQFONT_add_font("leroy", table_);
    JQFONT_add_font("cadds", table_);
    JQFONT_add_font("leroy", table_);  // held already: no new font
    EXPECT_EQ(JQFONT_ask_number_of_fonts(&table_), 2);
}

TEST_F(FontTableTest, ATextFontsHeaderHasNoGlyph) {
    JQFONT_add_font("leroy", table_);
    const int cadds = JQFONT_add_font("cadds", table_);
    JQFONT_font_header_t h;
    // Filled with a non-zero pattern, so the zeros expected below must come from the call.
    std::memset(&h, 0x5A, sizeof h);
    JQFONT_ask_font_header(cadds, table_, &h);
    EXPECT_EQ(h.number, 2);
    EXPECT_EQ(h.kind, JQFONT_KIND_TEXT);
    EXPECT_STREQ(h.name, "cadds");
    EXPECT_EQ(h.units, 0);
    EXPECT_EQ(h.n_strokes, 0);
    EXPECT_EQ(h.d1, 0);
    for (double v : h.values) EXPECT_EQ(v, 0);
    // Number 0 can be read although the count leaves it out: with two fonts added, 0, 1 and 2 are
    // valid.
    JQFONT_ask_font_header(0, table_, &h);
    EXPECT_STREQ(h.name, "Blockfont");
    EXPECT_EQ(h.kind, JQFONT_KIND_TEXT);
}

// A symbol font's header carries its glyph as the font routines read it.
TEST_F(FontTableTest, ASymbolFontsHeaderCarriesItsGlyph) {
    // Takes number 1, so the symbol font must come out as 2: both kinds share one numbering.
    JQFONT_add_font("leroy", table_);
    const int font = place_symbol();
    ASSERT_EQ(font, 2);
    JQFONT_font_header_t h{};
    JQFONT_ask_font_header(font, table_, &h);
    EXPECT_EQ(h.number, 2);
    EXPECT_EQ(h.kind, JQFONT_KIND_SYMBOL);
    EXPECT_STREQ(h.name, "ARROWHEAD");
    EXPECT_EQ(h.units, 2);
    const int mode = 0;
    int count = 0, n_words = 0;
    double values[SBF_VALUES] = {}, d1 = 0;
    et9402_(&mode, &font, values, &count, nullptr);
    et9407_(&font, &d1);
    unsigned short words[SBF_STROKES_MAX];
    et9404_(&font, &n_words, words);
    EXPECT_EQ(h.n_strokes, n_words);
    // A fixed number as well, since two empty glyphs would also agree with each other.
    EXPECT_EQ(h.n_strokes, 4);
    EXPECT_DOUBLE_EQ(h.d1, d1);
    for (int i = 0; i < SBF_VALUES; ++i) EXPECT_DOUBLE_EQ(h.values[i], values[i]) << i;
    // The factor place_symbol gave to sbfm12_.
    EXPECT_DOUBLE_EQ(h.values[4], 1.5);
}

TEST_F(FontTableTest, NumbersOutsideTheTableAndBadTablesAreRefused) {
    JQFONT_add_font("leroy", table_);
    JQFONT_font_header_t h{};
    // A marker that must survive both refusals: a refused number leaves the caller's header
    // untouched.
    h.number = 77;
    // With one font added, 2 is the first number past the end.
    EXPECT_EQ(raised_code([&] { JQFONT_ask_font_header(2, table_, &h); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { JQFONT_ask_font_header(-1, table_, &h); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(h.number, 77);
    EXPECT_EQ(raised_code([&] { JQFONT_ask_font_header(1, table_, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised_code([&] { JQFONT_ask_font_header(1, part_, &h); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { JQFONT_ask_number_of_fonts(nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // A null pointer and a pointer to a zero tag are told apart, each with its own error.
    const unsigned int none = 0;
    EXPECT_EQ(raised_code([&] { JQFONT_ask_number_of_fonts(&none); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised_code([&] { JQFONT_ask_number_of_fonts(&part_); }), HOST_ERR_WRONG_CLASS);
}

}  // namespace
