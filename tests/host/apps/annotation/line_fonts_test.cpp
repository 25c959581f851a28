// The six customer-default line fonts of lfdcom_: the built-in table, the
// customer defaults "LineFont1".."LineFont6" that override it (a symbol
// segment naming a symbol font of the work part), values that are refused,
// and resets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/control/control.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace ctl = host::control;
namespace fs = std::filesystem;

struct Seg {
    int type;
    double length;
    int symbol;
};

void expect_font(int f, const std::string& name, const std::vector<Seg>& segs) {
    const LF_font_t& font = lfdcom_.fonts[f - 1];
    EXPECT_STREQ(font.name, name.c_str()) << "font " << f;
    EXPECT_EQ(font.name_length, static_cast<int>(name.size())) << "font " << f;
    ASSERT_EQ(font.n_segments, static_cast<int>(segs.size())) << "font " << f;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        EXPECT_EQ(font.segments[i].type, segs[i].type) << "font " << f << " segment " << i;
        EXPECT_DOUBLE_EQ(font.segments[i].length, segs[i].length) << "font " << f << " segment " << i;
        EXPECT_EQ(font.segments[i].symbol_font, segs[i].symbol) << "font " << f << " segment " << i;
    }
}

const std::vector<std::pair<std::string, std::vector<Seg>>> kBuiltIn = {
    {"SOLID", {{1, 10, 0}}},
    {"DASHED", {{1, 6, 0}, {2, 3, 0}}},
    {"PHANTOM", {{1, 12, 0}, {2, 3, 0}, {1, 3, 0}, {2, 3, 0}, {1, 3, 0}, {2, 3, 0}}},
    {"CENTERLINE", {{1, 12, 0}, {2, 3, 0}, {1, 3, 0}, {2, 3, 0}}},
    {"DOTTED", {{3, 0, 0}, {2, 3, 0}}},
    {"DASHDOT", {{1, 6, 0}, {2, 3, 0}, {3, 0, 0}, {2, 3, 0}}},
};

void expect_built_in(int f) { expect_font(f, kBuiltIn[f - 1].first, kBuiltIn[f - 1].second); }

class LineFontTest : public HostTest {};

TEST_F(LineFontTest, TheBuiltInFontsAreTheDocumentedPatterns) {
    for (int f = 1; f <= LF_FONTS; ++f) expect_built_in(f);
}

TEST_F(LineFontTest, ADefaultOverridesItsFontOnly) {
    host::preferences::set_customer_default(0, "LineFont2", "SHORTDASH;1,2.5;2,1.25");
    expect_font(2, "SHORTDASH", {{1, 2.5, 0}, {2, 1.25, 0}});
    for (int f : {1, 3, 4, 5, 6}) expect_built_in(f);
    // A default of another module is not the line font's.
    host::preferences::set_customer_default(3, "LineFont5", "OTHER;1,4");
    expect_built_in(5);
}

// A symbol segment names a symbol font of the work part's table: the font
// placed from a symbol-font file answers its name through et9402_ mode 1.
TEST_F(LineFontTest, ASymbolSegmentNamesAPlacedSymbolsFont) {
    const unsigned int part = host::parts::create("line_fonts.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    const fs::path dir = fs::path(::testing::TempDir()) / ("lf_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const SBF_name_t file = host::symbol_fonts::counted_name((dir / "marks.sbf").string());
    int error = 9;
    sbf00_(&file, &error);
    ASSERT_EQ(error, 0);
    const int update = 2;
    sbf01_(&file, &update, &error);
    ASSERT_EQ(error, 0);
    const double ends[6] = {0, 0, 0, 4, 3, 0};
    unsigned int line = 0;
    ES_create_line_in_part(part, ends, &line);
    const SBF_name_t symbol = host::symbol_fonts::counted_name("TICK");
    const double first[3] = {0, 0, 0}, second[3] = {4, 0, 0}, factor = 1;
    const int n = 1, units = 1;
    sbfm12_(&symbol, first, second, &factor, &n, &line, &units);
    sbf02_();
    sbf30_(&file, &error);
    ASSERT_EQ(error, 0);
    int font = 0, value = 0;
    sbfp03_(&symbol, &font, &value, &error);
    sbf02_();
    fs::remove_all(dir);
    ASSERT_EQ(error, 0);
    ASSERT_GE(font, 1);

    host::preferences::set_customer_default(0, "LineFont4",
                                            "CENTER_TICK;1,12;2,3;4,2.5," + std::to_string(font) + ";2,3");
    expect_font(4, "CENTER_TICK", {{1, 12, 0}, {2, 3, 0}, {4, 2.5, font}, {2, 3, 0}});
    const int mode = 1;
    int count = -1;
    char name[JQFONT_NAME_MAX + 1] = "junk";
    et9402_(&mode, &lfdcom_.fonts[3].segments[2].symbol_font, nullptr, &count, name);
    EXPECT_STREQ(name, "TICK");
    EXPECT_EQ(count, 4);
}

// Values not of the documented form leave the built-in font.
TEST_F(LineFontTest, BadDefaultsLeaveTheBuiltInFont) {
    const std::string segments132 = [] {
        std::string s;
        for (int i = 0; i < LF_SEGMENTS_MAX + 1; ++i) s += ";1,1";
        return s;
    }();
    const std::vector<std::string> bad = {
        "",                                   // no name
        "NOSEGMENTS",                         // no segment
        "NOSEGMENTS;",                        // an empty segment
        std::string(LF_NAME_MAX + 1, 'N') + ";1,2",  // a name too long
        "LONG" + segments132,                 // more than LF_SEGMENTS_MAX segments
        "T;0,2", "T;5,2",                     // a type outside 1 to 4
        "T;1,-0.5",                           // a negative length
        "T;1,nan", "T;1,inf",                 // not finite
        "T;1,2x", "T;x,2", "T; 1,2",          // not numbers
        "T;4,2", "T;4,2,0", "T;4,2,-3",       // a symbol without a font, or below 1
        "T;1,2,7",                            // a font given to a dash
        "T;1,2;",                             // a trailing empty segment
    };
    for (const std::string& v : bad) {
        host::preferences::set_customer_default(0, "LineFont3", v);
        expect_built_in(3);
    }
}

TEST_F(LineFontTest, TheLimitsOfNameAndSegmentsAreTaken) {
    std::string value = std::string(LF_NAME_MAX, 'L');
    for (int i = 0; i < LF_SEGMENTS_MAX; ++i) value += i % 2 ? ";2,0.75" : ";1,1.5";
    host::preferences::set_customer_default(0, "LineFont6", value);
    const LF_font_t& f = lfdcom_.fonts[5];
    EXPECT_EQ(f.name_length, LF_NAME_MAX);
    EXPECT_EQ(f.name[LF_NAME_MAX], '\0');
    ASSERT_EQ(f.n_segments, LF_SEGMENTS_MAX);
    EXPECT_EQ(f.segments[LF_SEGMENTS_MAX - 1].type, 2);
    EXPECT_DOUBLE_EQ(f.segments[LF_SEGMENTS_MAX - 1].length, 0.75);
    // A dot of length 0 is taken.
    host::preferences::set_customer_default(0, "LineFont1", "DOTS;3,0;2,1.5");
    expect_font(1, "DOTS", {{3, 0, 0}, {2, 1.5, 0}});
}

TEST_F(LineFontTest, ResetsFillTheFontsAgain) {
    host::preferences::set_customer_default(0, "LineFont1", "THIN;1,1;2,1");
    lfdcom_.fonts[4].n_segments = 0;
    ctl::reset();
    for (int f = 1; f <= LF_FONTS; ++f) expect_built_in(f);
}

}  // namespace
