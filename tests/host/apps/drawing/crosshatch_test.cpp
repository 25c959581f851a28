// The crosshatch definition file: its form, where it is found, the readers
// on an opened unit that fill the crosshatch block and load the pattern,
// and the lookup of a material's place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/error.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace hdw = host::drawing;

constexpr double kDeg = std::numbers::pi / 180;

// Three patterns, the second with two further families, between a comment
// and a blank line; numbered apart from their places.
const char* const kGood =
    "# test materials\n"
    "  17 COPPER 37.5 2.75 1\n"
    "\n"
    "23 Lead -112.25 1.6 3 21.5 0.85 -68.75 3.3\r\n"
    "4 zinc 359.5 4.125 0\n";

class Crosshatch : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        xhatch_ = XHATCH_block_t{};
        std::string pattern = ::testing::TempDir() + "host_xhatch_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        close();
        xhatch_ = XHATCH_block_t{};
        HostTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Opens the file on unit 599, as the drafting preferences do.
    void open(const std::string& path) {
        int mode = 1;
        unit = 599;
        fm1010_(path.c_str(), &mode, &unit);
        ASSERT_EQ(unit, 599);
    }
    void close() {
        if (unit <= 0) return;
        int keep = 0, status = 0;
        fm1400_(&unit, &keep, &status);
        unit = 0;
    }
    static int check(const std::string& path) {
        int status = -1;
        k25h7c_(path.c_str(), &status);
        return status;
    }
    static int locate(std::string* found = nullptr) {
        int result = -1;
        char path[1024];
        std::memset(path, 'x', sizeof path);
        k25h10a_(&result, path);
        if (found) *found = path;
        return result;
    }
    std::string dir;
    int unit = 0;
};

TEST_F(Crosshatch, GoodFileIsFoundWhole) {
    const std::string path = write("good.def", kGood);
    EXPECT_EQ(check(path), 0);
    std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", path.c_str());
    std::string found;
    EXPECT_EQ(locate(&found), 0);
    EXPECT_EQ(found, path);
    // A relative name is taken from the host's default directory.
    ASSERT_EQ(CFI_set_default_directory(dir.c_str(), 1), 0);
    std::snprintf(xhatch_.file, sizeof xhatch_.file, "sub/../good.def");
    EXPECT_EQ(locate(&found), 0);
    EXPECT_EQ(found, path);
    EXPECT_EQ(check("good.def"), 0);
}

// Each kind of line that breaks the form makes the whole file one of
// another form: k25h7c_ 1, k25h10a_ 2 (with its name), and no reader
// takes a pattern from it.
TEST_F(Crosshatch, EveryKindOfBadLineMakesAnotherForm) {
    const std::string good = "1 IRON 45.5 3.25 1\n";
    struct Case {
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"four words", "2 STEEL 30.5 2.5\n"},
        {"a lone further angle", "2 STEEL 30.5 2.5 1 60.25\n"},
        {"a fourth further family", "2 STEEL 30.5 2.5 1 10 1 20 1 30 1 40 1\n"},
        {"number 0", "0 STEEL 30.5 2.5 1\n"},
        {"number 10000", "10000 STEEL 30.5 2.5 1\n"},
        {"number not whole", "2.5 STEEL 30.5 2.5 1\n"},
        {"name of 32 characters", "2 " + std::string(32, 'N') + " 30.5 2.5 1\n"},
        {"angle a word", "2 STEEL thirty 2.5 1\n"},
        {"angle past 360", "2 STEEL 360.5 2.5 1\n"},
        {"angle past -360", "2 STEEL -360.5 2.5 1\n"},
        {"angle not finite", "2 STEEL nan 2.5 1\n"},
        {"spacing 0", "2 STEEL 30.5 0 1\n"},
        {"spacing below 0", "2 STEEL 30.5 -2.5 1\n"},
        {"font 8", "2 STEEL 30.5 2.5 8\n"},
        {"font -1", "2 STEEL 30.5 2.5 -1\n"},
        {"further angle past 360", "2 STEEL 30.5 2.5 1 361 2\n"},
        {"further spacing 0", "2 STEEL 30.5 2.5 1 60 0\n"},
        {"repeated number", "1 STEEL 30.5 2.5 1\n"},
        {"repeated name in another case", "2 iron 30.5 2.5 1\n"},
        {"a character of code 0", std::string("2 STEEL 30.5 2.5 1\0\n", 20)},
        {"a quote left open", "2 \"STEEL/GENERAL USE 30.5 2.5 1\n"},
        {"an empty quoted name", "2 \"\" 30.5 2.5 1\n"},
        {"a quote inside a word", "2 STE\"EL 30.5 2.5 1\n"},
        {"a quoted name run into the angle", "2 \"STEEL\"30.5 2.5 1\n"},
        {"a quoted name of 32 characters", "2 \"" + std::string(16, 'N') + " " + std::string(15, 'N') + "\" 30.5 2.5 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("bad.def", good + c.line + "3 BRASS 135 3 2\n");
        EXPECT_EQ(check(path), 1);
        std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", path.c_str());
        std::string found;
        EXPECT_EQ(locate(&found), 2);
        EXPECT_EQ(found, path);
    }
    // At the limits the same lines are good.
    const std::string limits = good + "9999 " + std::string(31, 'N') + " -360 0.001 7 360 0.5 -360 1e-3 0.25 9\n" +
                               "2 STEEL 30.5 2.5 0\n" + "3 \"" + std::string(15, 'Q') + " /" + std::string(14, 'Q') +
                               "\" 30.5 2.5 0\n";
    EXPECT_EQ(check(write("limits.def", limits)), 0);
    // A file without a pattern is no crosshatch definition file.
    EXPECT_EQ(check(write("empty.def", "# nothing\n\n")), 1);
    // Nor is a file of another form read by the readers.
    open(write("read.def", good + "2 STEEL 30.5 2.5\n"));
    xhatch_.pattern = 1;
    int status = -1;
    k25h7pa_(&unit, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(xhatch_.name[0], '\0');
}

TEST_F(Crosshatch, MissingFileIsNotFound) {
    const std::string missing = dir + "/missing.def";
    EXPECT_EQ(check(missing), 1);
    EXPECT_EQ(check(dir), 1);  // a directory
    int status = -1;
    k25h7c_(nullptr, &status);
    EXPECT_EQ(status, 1);
    std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", missing.c_str());
    std::string found;
    EXPECT_EQ(locate(&found), 1);
    EXPECT_EQ(found, "");
    std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", dir.c_str());
    EXPECT_EQ(locate(&found), 1);
}

// The default file installed with the host is good and carries further
// families.
TEST_F(Crosshatch, DefaultFileIsGood) {
    std::string found;
    ASSERT_EQ(locate(&found), 0);
    EXPECT_EQ(found, host::cfi::full_path(hdw::default_crosshatch_file()));
    open(found);
    int index = -1;
    k25h7pb_(&unit, "rubber", &index);
    ASSERT_EQ(index, 5);
    xhatch_.pattern = index;
    int status = -1;
    k25h7pa_(&unit, &status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(xhatch_.name, "RUBBER");
    EXPECT_EQ(xhatch_.further_angles[0], -52.5);
    EXPECT_EQ(xhatch_.further_distances[1], 3.4);
    EXPECT_EQ(xhatch_.further_distances[2], 0);
}

// k25h7pa_ goes by place (the third pattern is numbered 4), writes the
// angles in degrees as the file has them and loads the pattern.
TEST_F(Crosshatch, PreferencesReaderTakesThePlaceInDegrees) {
    open(write("good.def", kGood));
    xhatch_.tolerance = 0.0125;
    xhatch_.further_angles[2] = 0.75;
    xhatch_.pattern = 2;
    int status = -1;
    k25h7pa_(&unit, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(xhatch_.pattern, 2);
    EXPECT_STREQ(xhatch_.name, "Lead");
    EXPECT_EQ(xhatch_.angle, -112.25);
    EXPECT_EQ(xhatch_.distance, 1.6);
    EXPECT_EQ(xhatch_.tolerance, 0.0125);
    EXPECT_EQ(xhatch_.further_angles[0], 21.5);
    EXPECT_EQ(xhatch_.further_distances[0], 0.85);
    EXPECT_EQ(xhatch_.further_angles[1], -68.75);
    EXPECT_EQ(xhatch_.further_distances[1], 3.3);
    EXPECT_EQ(xhatch_.further_angles[2], 0);  // an unused family is cleared
    EXPECT_EQ(xhatch_.further_distances[2], 0);
    hdw::HatchPattern p = hdw::loaded_hatch_pattern();
    EXPECT_EQ(p.number, 23);
    EXPECT_EQ(p.name, "Lead");
    EXPECT_EQ(p.angle, -112.25);
    EXPECT_EQ(p.font, 3);
    EXPECT_EQ(p.further, 2);
    EXPECT_EQ(p.further_spacings[1], 3.3);

    // The last place is read; below 1 and past the last are refused with
    // the block and the loaded pattern as they were.
    xhatch_.pattern = 3;
    k25h7pa_(&unit, &status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(xhatch_.name, "zinc");
    EXPECT_EQ(xhatch_.angle, 359.5);
    EXPECT_EQ(xhatch_.further_angles[0], 0);
    const XHATCH_block_t before = xhatch_;
    for (int place : {0, -2, 4}) {
        SCOPED_TRACE(place);
        xhatch_.pattern = place;
        k25h7pa_(&unit, &status);
        EXPECT_EQ(status, 1);
        EXPECT_STREQ(xhatch_.name, "zinc");
        EXPECT_EQ(xhatch_.angle, before.angle);
        EXPECT_EQ(xhatch_.distance, before.distance);
        EXPECT_EQ(hdw::loaded_hatch_pattern().number, 4);
    }
    // A unit that is not open reads nothing.
    int none = 598;
    xhatch_.pattern = 1;
    k25h7pa_(&none, &status);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(xhatch_.name, "zinc");
}

// k25h7p_ (place) and k25h7b_ (name) load the pattern and write the block
// whole in radians; a material not in the file leaves both as they were.
TEST_F(Crosshatch, LoadersWriteTheBlockInRadians) {
    open(write("good.def", kGood));
    xhatch_.pattern = 2;
    int status = -1;
    k25h7p_(&unit, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(xhatch_.angle, -112.25 * kDeg, 1e-15);
    EXPECT_NEAR(xhatch_.further_angles[1], -68.75 * kDeg, 1e-15);
    EXPECT_EQ(xhatch_.further_distances[1], 3.3);
    EXPECT_EQ(hdw::loaded_hatch_pattern().number, 23);

    xhatch_.pattern = 0;
    std::snprintf(xhatch_.name, sizeof xhatch_.name, "ZINC");
    k25h7b_(&unit, &status);  // the same unit again: read from its first line
    ASSERT_EQ(status, 0);
    EXPECT_EQ(xhatch_.pattern, 0);  // still chosen by name
    EXPECT_STREQ(xhatch_.name, "zinc");
    EXPECT_NEAR(xhatch_.angle, 359.5 * kDeg, 1e-15);
    EXPECT_EQ(xhatch_.distance, 4.125);
    EXPECT_EQ(xhatch_.further_angles[1], 0);

    xhatch_.pattern = 0;
    std::memset(xhatch_.name, 0, sizeof xhatch_.name);
    k25h7b_(&unit, &status);  // no name: the file's first pattern
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(xhatch_.name, "COPPER");
    EXPECT_EQ(xhatch_.distance, 2.75);

    std::snprintf(xhatch_.name, sizeof xhatch_.name, "TIN");
    xhatch_.pattern = 0;
    k25h7b_(&unit, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(xhatch_.pattern, 0);
    EXPECT_EQ(xhatch_.distance, 2.75);
    EXPECT_EQ(hdw::loaded_hatch_pattern().name, "COPPER");
}

TEST_F(Crosshatch, PlaceOfANameWithoutCase) {
    open(write("good.def", kGood));
    xhatch_.pattern = 2;
    std::snprintf(xhatch_.name, sizeof xhatch_.name, "Lead");
    xhatch_.angle = 0.625;
    const XHATCH_block_t before = xhatch_;
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {{"copper", 1}, {"LEAD", 2}, {"Zinc  ", 3}, {"TIN", 0}, {"COPPE", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        int index = -1;
        k25h7pb_(&unit, c.name, &index);
        EXPECT_EQ(index, c.index);
    }
    EXPECT_EQ(xhatch_.pattern, before.pattern);
    EXPECT_STREQ(xhatch_.name, before.name);
    EXPECT_EQ(xhatch_.angle, before.angle);
    EXPECT_EQ(hdw::loaded_hatch_pattern().name, "IRON");  // nothing loaded
}

// The name made whole; only a file that exists is named.
TEST_F(Crosshatch, ExpandFilename) {
    ASSERT_EQ(CFI_set_default_directory(dir.c_str(), 1), 0);
    write("mine.def", kGood);
    write("block.def", kGood);
    char path[1024];
    EXPECT_EQ(ANN_XHATCH_expand_filename("a/../mine.def", path), 0);
    EXPECT_EQ(std::string(path), dir + "/mine.def");
    EXPECT_EQ(ANN_XHATCH_expand_filename((dir + "/mine.def").c_str(), path), 0);
    EXPECT_EQ(std::string(path), dir + "/mine.def");
    EXPECT_EQ(ANN_XHATCH_expand_filename("other.def", path), 1);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(ANN_XHATCH_expand_filename(".", path), 1);  // a directory
    // No name: the block's file, else the default file.
    std::snprintf(xhatch_.file, sizeof xhatch_.file, "block.def");
    EXPECT_EQ(ANN_XHATCH_expand_filename(nullptr, path), 0);
    EXPECT_EQ(std::string(path), dir + "/block.def");
    EXPECT_EQ(ANN_XHATCH_expand_filename("", path), 0);
    EXPECT_EQ(std::string(path), dir + "/block.def");
    xhatch_.file[0] = '\0';
    EXPECT_EQ(ANN_XHATCH_expand_filename(nullptr, path), 0);
    EXPECT_EQ(std::string(path), host::cfi::full_path(hdw::default_crosshatch_file()));
    // The longest whole name the file interface takes, and one more.
    const std::string longest = dir + "/" + std::string(CFI_MAX_SPEC - dir.size() - 1, 'n');
    ASSERT_EQ(longest.size(), static_cast<std::size_t>(CFI_MAX_SPEC));
    std::ofstream(longest) << kGood;
    std::ofstream(longest + "n") << kGood;
    EXPECT_EQ(ANN_XHATCH_expand_filename(longest.c_str(), path), 0);
    EXPECT_EQ(std::string(path), longest);
    EXPECT_EQ(ANN_XHATCH_expand_filename((longest + "n").c_str(), path), 1);
    EXPECT_STREQ(path, "");
    std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", (longest + "n").c_str());
    int result = -1;
    k25h10a_(&result, path);
    EXPECT_EQ(result, 1);
}

TEST_F(Crosshatch, NullOutputsRaise) {
    int status = 0;
    using host::control::raised_code;
    EXPECT_EQ(raised_code([&] { ANN_XHATCH_expand_filename("x.def", nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised_code([&] { k25h7c_("x.def", nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised_code([&] { k25h10a_(&status, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised_code([&] { k25h7pa_(nullptr, &status); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised_code([&] { k25h7pb_(&status, "IRON", nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// The font table of a part: "Blockfont" is font 0, fonts added follow.
TEST_F(Crosshatch, IsFontOfATable) {
    const unsigned int part = host::parts::create("fonts.prt");
    const unsigned int table = JQFONT_ask_fte_tag_of_part(part);
    const int leroy = JQFONT_add_font("leroy", table);
    ASSERT_EQ(leroy, 1);
    EXPECT_EQ(JQFONT_is_font(table, 0), 1);
    EXPECT_EQ(JQFONT_is_font(table, 1), 1);
    EXPECT_EQ(JQFONT_is_font(table, 2), 0);
    EXPECT_EQ(JQFONT_is_font(table, -1), 0);
    EXPECT_EQ(host::control::raised_code([&] { JQFONT_is_font(0, 0); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(host::control::raised_code([&] { JQFONT_is_font(part, 0); }), HOST_ERR_WRONG_CLASS);
}

}  // namespace

namespace {

// Quoted names hold blanks and '/': the readers find them by name (without
// case, blanks at the end ignored), k25h7p_ with no place loads by name,
// and the block and the loaded pattern take the name as the file spells it.
TEST_F(Crosshatch, QuotedNamesWithBlanksAndSlashes) {
    open(write("quoted.chx", "1 IRON 45 3 1\n2 \"IRON/GENERAL USE\" 30.5 2.5 1 120.5 5\n3 \"A B\" 60 4 1\n"));
    int index = -1;
    k25h7pb_(&unit, "iron/general use  ", &index);
    EXPECT_EQ(index, 2);
    k25h7pb_(&unit, "IRON/GENERAL", &index);
    EXPECT_EQ(index, 0);
    std::snprintf(xhatch_.name, sizeof xhatch_.name, "Iron/General Use");
    xhatch_.pattern = 0;
    int status = -1;
    k25h7p_(&unit, &status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(xhatch_.name, "IRON/GENERAL USE");
    EXPECT_NEAR(xhatch_.angle, 30.5 * kDeg, 1e-12);
    EXPECT_NEAR(xhatch_.further_angles[0], 120.5 * kDeg, 1e-12);
    EXPECT_EQ(hdw::loaded_hatch_pattern().name, "IRON/GENERAL USE");
    // By place k25h7p_ still reads the place.
    xhatch_.pattern = 3;
    k25h7p_(&unit, &status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(xhatch_.name, "A B");
}

// The default file keeps its first six materials and holds the general
// use ones.
TEST_F(Crosshatch, DefaultFileHoldsGeneralUseMaterials) {
    open(hdw::default_crosshatch_file());
    int index = -1;
    k25h7pb_(&unit, "IRON", &index);
    EXPECT_EQ(index, 1);
    k25h7pb_(&unit, "CONCRETE", &index);
    EXPECT_EQ(index, 6);
    k25h7pb_(&unit, "IRON/GENERAL USE", &index);
    EXPECT_GT(index, 6);
}

// The one hatch-line routine: a 40 x 30 outline with a 10 x 10 hole, lines
// at 30 degrees 1.5 apart: every line crosses the region once per piece,
// so their length is the area over the spacing (within a line's share at
// the corners); a phase shifts them; bad input gives none.
TEST(HatchLines, LengthIsAreaOverSpacing) {
    const std::vector<std::vector<hdw::HatchPoint>> loops = {{{0, 0}, {40, 0}, {40, 30}, {0, 30}},
                                                             {{12, 8}, {12, 18}, {22, 18}, {22, 8}}};
    const double area = 40 * 30 - 100, spacing = 1.5;
    for (double phase : {0.0, 0.7}) {
        SCOPED_TRACE(phase);
        const auto lines = hdw::hatch_lines(loops, 30, spacing, phase);
        double length = 0;
        const double a = 30 * kDeg;
        for (const auto& l : lines) {
            const double dx = l[1][0] - l[0][0], dy = l[1][1] - l[0][1];
            length += std::hypot(dx, dy);
            EXPECT_NEAR(dx * std::sin(a) - dy * std::cos(a), 0, 1e-9);  // along 30 degrees
            const double across = (-l[0][0] * std::sin(a) + l[0][1] * std::cos(a) - phase) / spacing;
            EXPECT_NEAR(across, std::round(across), 1e-9);
            // Outside the hole: the midpoint is not in it.
            const double mx = (l[0][0] + l[1][0]) / 2, my = (l[0][1] + l[1][1]) / 2;
            EXPECT_FALSE(mx > 12 + 1e-9 && mx < 22 - 1e-9 && my > 8 + 1e-9 && my < 18 - 1e-9);
        }
        EXPECT_NEAR(length * spacing, area, 0.02 * area);
    }
    EXPECT_TRUE(hdw::hatch_lines(loops, 30, 0, 0).empty());
    EXPECT_TRUE(hdw::hatch_lines(loops, NAN, 1, 0).empty());
    EXPECT_TRUE(hdw::hatch_lines(loops, 30, 1e-9, 0).empty());  // too fine: more lines than drawn
    EXPECT_TRUE(hdw::hatch_lines({}, 30, 1, 0).empty());
}

}  // namespace
