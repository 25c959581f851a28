// Symbol-font files: making and opening them, definitions written and read
// back, damaged files refused, the strokes of a definition on the font
// grid, copies into a part's font table (kept with the part, undone), the
// channel and the common blocks.
#include "host/apps/annotation/symbol_fonts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ctl = host::control;
namespace fs = std::filesystem;
using P2 = std::array<double, 2>;

SBF_name_t counted(const std::string& s) { return host::symbol_fonts::counted_name(s); }

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A glyph read back through the font routines, its words decoded into
// model lengths relative to the anchor (reference length R).
struct Read {
    int count = 0;
    double values[SBF_VALUES] = {};
    double d1 = 0;
    std::vector<unsigned short> words;
    P2 at(std::size_t i, double reference) const {
        const double s = reference / values[1];
        const int gx = (words[i] >> 7) & 0x7F, gy = words[i] & 0x7F;
        return {(gx - values[0]) * s, (gy - values[2]) * s};
    }
    bool down(std::size_t i) const { return (words[i] & SBF_PEN_DOWN) != 0; }
};
Read read_font(int font) {
    Read r;
    const int mode = 0;
    et9402_(&mode, &font, r.values, &r.count, nullptr);
    et9407_(&font, &r.d1);
    int n = 0;
    std::vector<unsigned short> words(SBF_STROKES_MAX);
    et9404_(&font, &n, words.data());
    r.words.assign(words.begin(), words.begin() + n);
    return r;
}

class SymbolFontTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        dir_ = fs::path(::testing::TempDir()) / ("sbf_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / "symbols.sbf").string();
        part_ = host::parts::create("symbols.prt");
        host::parts::set_display_part(part_);
        host::parts::set_work_part(part_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        HostTest::TearDown();
    }
    unsigned int line(double x0, double y0, double x1, double y1, double z = 0) const {
        const double ends[6] = {x0, y0, z, x1, y1, z};
        unsigned int t = 0;
        ES_create_line_in_part(part_, ends, &t);
        return t;
    }
    // The flag: a pole 30 high at x = 5 from y = -3, a pennant 12 wide.
    std::vector<unsigned int> flag() const {
        return {line(5, -3, 5, 27), line(5, 27, 17, 23), line(17, 23, 5, 19)};
    }
    int create() const {
        const SBF_name_t f = counted(file_);
        int error = 99;
        sbf00_(&f, &error);
        return error;
    }
    int open_update() const {
        const SBF_name_t f = counted(file_);
        const int mode = 2;
        int error = 99;
        sbf01_(&f, &mode, &error);
        return error;
    }
    int open_read(const std::string& path) const {
        const SBF_name_t f = counted(path);
        int error = 99;
        sbf30_(&f, &error);
        return error;
    }
    void define(const std::string& name, const double first[3], const double second[3], double factor,
                const std::vector<unsigned int>& objects, int units = 1) const {
        const SBF_name_t s = counted(name);
        const int n = static_cast<int>(objects.size());
        sbfm12_(&s, first, second, &factor, &n, objects.data(), &units);
    }
    // Writes one definition into a new file and closes it.
    void new_file_with(const std::string& name, const double first[3], const double second[3],
                       const std::vector<unsigned int>& objects, double factor = 2.5, int units = 1) {
        ASSERT_EQ(create(), 0);
        ASSERT_EQ(open_update(), 0);
        define(name, first, second, factor, objects, units);
        sbf02_();
    }
    // Copies a symbol of the file into the work part: its font, or -1.
    int copy(const std::string& name, int* value = nullptr) const {
        const SBF_name_t s = counted(name);
        int font = -7, v = -7, error = 99;
        sbfp03_(&s, &font, &v, &error);
        if (value) *value = v;
        return error == 0 ? font : -1;
    }
    fs::path dir_;
    std::string file_;
    unsigned int part_ = 0;
};

const double kAnchor[3] = {5, -3, 0}, kAlongX[3] = {25, -3, 0};

// Each line's ends decoded from the glyph, against the line's ends seen
// from the anchor in the glyph's frame (turned by `turn`: 0 or 90 degrees).
void expect_flag_lines(const Read& r, double reference, bool turned) {
    const std::array<std::array<P2, 2>, 3> lines = {{{{{5, -3}, {5, 27}}}, {{{5, 27}, {17, 23}}}, {{{17, 23}, {5, 19}}}}};
    ASSERT_EQ(r.words.size(), 6u);
    // Half a grid unit in model lengths.
    const double half = 0.5 * reference / r.values[1] + 1e-9;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(r.down(2 * i)) << "line " << i << " starts with the pen up";
        EXPECT_TRUE(r.down(2 * i + 1)) << "line " << i << " is drawn";
        for (std::size_t e = 0; e < 2; ++e) {
            const double x = lines[i][e][0] - kAnchor[0], y = lines[i][e][1] - kAnchor[1];
            const P2 want = turned ? P2{y, -x} : P2{x, y};
            const P2 got = r.at(2 * i + e, reference);
            EXPECT_NEAR(got[0], want[0], half) << "line " << i << " end " << e;
            EXPECT_NEAR(got[1], want[1], half) << "line " << i << " end " << e;
        }
    }
}

TEST_F(SymbolFontTest, AFileIsMadeEmptyOnceAndLeftClosed) {
    ASSERT_EQ(create(), 0);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
    const std::string made = bytes_of(file_);
    EXPECT_EQ(made.substr(0, 6), std::string("KXSBF\x01", 6));
    EXPECT_EQ(create(), SBF_ERR_EXISTS);
    EXPECT_EQ(bytes_of(file_), made);
    // A directory that is not there, and a name of no characters.
    const SBF_name_t nowhere = counted((dir_ / "none" / "x.sbf").string()), empty = counted("");
    int error = 99;
    sbf00_(&nowhere, &error);
    EXPECT_EQ(error, 1);
    sbf00_(&empty, &error);
    EXPECT_EQ(error, 1);
    // A missing file does not open.
    EXPECT_EQ(open_read((dir_ / "missing.sbf").string()), 1);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
}

// Written, closed, opened for reading: the name is held, and the copy in
// the part's font table decodes to the flag's lines on one scale for x
// and y (the flag is 30 high and 12 wide, the reference 20 long).
TEST_F(SymbolFontTest, ADefinitionReadsBackAsTheFlagsLinesOnTheGrid) {
    new_file_with("FLAG-1", kAnchor, kAlongX, flag(), 2.5, 2);
    ASSERT_EQ(open_read(file_), 0);
    const SBF_name_t held = counted("FLAG-1"), other = counted("FLAG-2");
    int found = 99;
    sbf03_(&held, &found);
    EXPECT_EQ(found, 0);
    sbf03_(&other, &found);
    EXPECT_EQ(found, 1);
    int units = 0;
    const int font = copy("FLAG-1", &units);
    sbf02_();
    ASSERT_GE(font, 1);
    EXPECT_EQ(units, 2);
    const Read r = read_font(font);
    ASSERT_EQ(r.count, SBF_VALUES);
    // The box holds y 0..30 (the height decides) and x 0..20.
    const double scale = 127.0 / 30;
    EXPECT_NEAR(r.values[0], 0, 1e-9);
    EXPECT_NEAR(r.values[1], 20 * scale, 1e-9);
    EXPECT_NEAR(r.values[2], 0, 1e-9);
    EXPECT_EQ(r.values[3], 127);
    EXPECT_EQ(r.values[4], 2.5);
    EXPECT_EQ(r.d1, std::lround(12 * scale));
    expect_flag_lines(r, 20, false);
}

// The frame turns with the reference: a second point straight above the
// first makes the pole run along +X of the glyph.
TEST_F(SymbolFontTest, AVerticalReferenceTurnsTheStrokes) {
    const double above[3] = {5, 17, 0};
    new_file_with("UPRIGHT", kAnchor, above, flag());
    ASSERT_EQ(open_read(file_), 0);
    const int font = copy("UPRIGHT");
    sbf02_();
    ASSERT_GE(font, 1);
    const Read r = read_font(font);
    // Turned: x 0..30 (pole), y -12..0 (pennant): the anchor sits 12 up.
    const double scale = 127.0 / 30;
    EXPECT_NEAR(r.values[2], 12 * scale, 1e-9);
    EXPECT_EQ(r.d1, 127);
    expect_flag_lines(r, 20, true);
}

// A point is a dot (up and down at one grid point); an arc's words are
// drawn and lie on its circle.
TEST_F(SymbolFontTest, APointIsADotAndAnArcFollowsItsCircle) {
    const double at[3] = {9, 4, 0};
    unsigned int point = 0, arc = 0;
    ES_create_point(at, &point);
    const double data[6] = {0, M_PI, 15, -3, 0, 6};  // the upper half circle about (15, -3)
    const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int matrix = 0;
    ES_create_matrix_in_part(part_, flat, 3, &matrix);
    ES_create_arc(data, matrix, &arc);
    new_file_with("DOTARC", kAnchor, kAlongX, {point, arc});
    ASSERT_EQ(open_read(file_), 0);
    const int font = copy("DOTARC");
    sbf02_();
    const Read r = read_font(font);
    ASSERT_GT(r.words.size(), 4u);
    EXPECT_FALSE(r.down(0));
    EXPECT_TRUE(r.down(1));
    EXPECT_EQ(r.words[0] | SBF_PEN_DOWN, r.words[1]);
    const double half = 0.5 * 20 / r.values[1];
    EXPECT_NEAR(r.at(0, 20)[0], 4, half);
    EXPECT_NEAR(r.at(0, 20)[1], 7, half);
    EXPECT_FALSE(r.down(2));
    for (std::size_t i = 2; i < r.words.size(); ++i) {
        if (i > 2) EXPECT_TRUE(r.down(i));
        const P2 p = r.at(i, 20);
        EXPECT_NEAR(std::hypot(p[0] - 10, p[1]), 6, 2 * half) << i;
    }
}

// A refused definition writes nothing: the file's bytes stay as they were.
TEST_F(SymbolFontTest, RefusedDefinitionsLeaveTheFileAsItWas) {
    const std::vector<unsigned int> objects = flag();
    unsigned int dead = line(0, 0, 1, 1);
    host::objects::destroy(dead);
    double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int matrix = 0;
    ES_create_matrix_in_part(part_, flat, 3, &matrix);
    new_file_with("HELD", kAnchor, kAlongX, objects);
    const std::string before = bytes_of(file_);
    const double nan = std::nan(""), above_in_z[3] = {5, -3, 4}, not_finite[3] = {nan, 0, 0};
    std::vector<unsigned int> too_many(SBF_OBJECTS_MAX + 1, objects[0]);
    struct Case {
        const char* what;
        std::string name;
        const double* second;
        std::vector<unsigned int> objects;
        int code;
    };
    const std::vector<Case> cases = {
        {"a name held already", "HELD", kAlongX, objects, HOST_ERR_BAD_ARGUMENT},
        {"an illegal name", "NO GOOD", kAlongX, objects, HOST_ERR_BAD_ARGUMENT},
        {"no objects", "NEW", kAlongX, {}, HOST_ERR_BAD_ARGUMENT},
        {"one object too many", "NEW", kAlongX, too_many, HOST_ERR_BAD_ARGUMENT},
        {"points apart only in Z", "NEW", above_in_z, objects, HOST_ERR_BAD_ARGUMENT},
        {"a point not finite", "NEW", not_finite, objects, HOST_ERR_BAD_ARGUMENT},
        {"a dead object", "NEW", kAlongX, {objects[0], dead}, HOST_ERR_DEAD_TAG},
        {"an object of no strokes", "NEW", kAlongX, {objects[0], matrix}, HOST_ERR_WRONG_CLASS},
    };
    ASSERT_EQ(open_update(), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(ctl::raised_code([&] { define(c.name, kAnchor, c.second, 1, c.objects); }), c.code) << c.what;
        EXPECT_EQ(bytes_of(file_), before) << c.what;
    }
    // At the limit: SBF_OBJECTS_MAX objects are taken.
    too_many.pop_back();
    EXPECT_EQ(ctl::raised_code([&] { define("MOST", kAnchor, kAlongX, 1, too_many); }), std::nullopt);
    sbf02_();
    // Open for reading: no definition is written.
    ASSERT_EQ(open_read(file_), 0);
    const std::string most = bytes_of(file_);
    EXPECT_EQ(ctl::raised_code([&] { define("NEW", kAnchor, kAlongX, 1, objects); }), HOST_ERR_BAD_ARGUMENT);
    sbf02_();
    EXPECT_EQ(ctl::raised_code([&] { define("NEW", kAnchor, kAlongX, 1, objects); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(bytes_of(file_), most);
}

TEST_F(SymbolFontTest, DamagedFilesAreRefusedAtOpen) {
    new_file_with("FLAG", kAnchor, kAlongX, flag());
    const std::string good = bytes_of(file_);
    std::string flipped = good, version = good, magic = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    version[5] = 2;
    magic[0] = 'J';
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"a byte flipped", flipped},          {"cut short", good.substr(0, good.size() - 9)},
        {"the checksum cut off", good.substr(0, good.size() - 4)}, {"another version", version},
        {"another magic", magic},             {"empty", ""},
    };
    for (const Case& c : cases) {
        write_bytes(file_, c.bytes);
        EXPECT_EQ(open_read(file_), 1) << c.what;
        EXPECT_EQ(open_update(), 1) << c.what;
        EXPECT_EQ(host::symbol_fonts::open_file(), "") << c.what;
    }
    write_bytes(file_, good);
    EXPECT_EQ(open_read(file_), 0);
    sbf02_();
}

TEST_F(SymbolFontTest, SymbolNamesAreLettersDigitsUnderscoresAndHyphens) {
    struct Case {
        std::string name;
        int error;
    };
    const std::vector<Case> cases = {
        {"", 1},         {"A", 0},           {"Flag_2-b", 0},         {std::string(15, 'x'), 0},
        {std::string(16, 'x'), 1}, {"TWO WORDS", 1}, {" LEAD", 1}, {"DOT.", 1},
        {"a/b", 1},      {"\xc3\xa9t\xc3\xa9", 1},
    };
    for (const Case& c : cases) {
        const SBF_name_t n = counted(c.name);
        int error = 99;
        k259c_(&n, &error);
        EXPECT_EQ(error, c.error) << "'" << c.name << "'";
    }
    // A count that disagrees with the characters is no name.
    SBF_name_t bad = counted("ABC");
    bad.length = 5;
    int error = 99;
    k259c_(&bad, &error);
    EXPECT_EQ(error, 1);
}

// One file at a time; modes other than update refused; opens and closes
// are journalled.
TEST_F(SymbolFontTest, OneFileIsOpenAtATime) {
    ASSERT_EQ(create(), 0);
    const SBF_name_t f = counted(file_);
    const int read_mode = 1;
    int error = 99;
    sbf01_(&f, &read_mode, &error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
    ASSERT_EQ(open_read(file_), 0);
    EXPECT_EQ(host::symbol_fonts::open_file(), file_);
    EXPECT_EQ(open_read(file_), 1);
    EXPECT_EQ(open_update(), 1);
    sbf02_();
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
    sbf02_();  // nothing open: nothing
    EXPECT_EQ(open_update(), 0);
    sbf02_();
    EXPECT_GE(ctl::index_of("sbf30_", 1), 0);
    EXPECT_GE(ctl::index_of("sbf02_", 2), 0);
}

// The copy is the font named after the symbol; copied again it keeps its
// number and its glyph is replaced.
TEST_F(SymbolFontTest, ACopyIsTheFontNamedAfterTheSymbol) {
    ASSERT_EQ(create(), 0);
    ASSERT_EQ(open_update(), 0);
    define("FLAG", kAnchor, kAlongX, 2.5, flag());
    const double longer[3] = {45, -3, 0};
    define("LONGFLAG", kAnchor, longer, 0.5, flag(), 2);
    sbf02_();
    EXPECT_EQ(copy("FLAG"), -1);  // nothing open
    ASSERT_EQ(open_read(file_), 0);
    EXPECT_EQ(copy("NOSUCH"), -1);
    const int first = copy("FLAG");
    const int second = copy("LONGFLAG");
    EXPECT_EQ(copy("FLAG"), first);
    sbf02_();
    const unsigned int table = JQFONT_ask_fte_tag_of_part(part_);
    char name[JQFONT_NAME_MAX + 1] = {};
    JQFONT_ask_font_name(table, first, name);
    EXPECT_STREQ(name, "FLAG");
    JQFONT_ask_font_name(table, second, name);
    EXPECT_STREQ(name, "LONGFLAG");
    EXPECT_EQ(read_font(first).values[4], 2.5);
    const Read r = read_font(second);
    EXPECT_EQ(r.values[4], 0.5);
    EXPECT_NEAR(r.values[1], 127, 1e-9);  // the reference, 40 long, spans the grid
    // A font of no glyph, and a mode the routine does not know.
    const Read none = read_font(0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.d1, 0);
    EXPECT_TRUE(none.words.empty());
    const int unknown = 2, font = first;
    double values[SBF_VALUES];
    int count = 0;
    char answered[JQFONT_NAME_MAX + 1] = "x";
    EXPECT_EQ(ctl::raised_code([&] { et9402_(&unknown, &font, values, &count, answered); }), HOST_ERR_BAD_ARGUMENT);
    // Mode 1 answers a font's name; a number the table lacks an empty one.
    const int name_mode = 1;
    et9402_(&name_mode, &second, values, &count, answered);
    EXPECT_STREQ(answered, "LONGFLAG");
    EXPECT_EQ(count, 8);
    const int missing = second + 5;
    et9402_(&name_mode, &missing, values, &count, answered);
    EXPECT_STREQ(answered, "");
    EXPECT_EQ(count, 0);
    // With no work part nothing is copied.
    ASSERT_EQ(open_read(file_), 0);
    host::parts::set_work_part(0);
    EXPECT_EQ(copy("FLAG"), -1);
    sbf02_();
}

// A copy that fails once the part's font table was made leaves no table.
TEST_F(SymbolFontTest, AFailedCopyLeavesNoFontTable) {
    new_file_with("FLAG", kAnchor, kAlongX, flag());
    ASSERT_EQ(open_read(file_), 0);
    ASSERT_EQ(host::tabnot::font_table_of(part_), 0u);
    ctl::raise_on("JQFONT_add_font", HOST_ERR_BAD_ARGUMENT, 1);
    EXPECT_EQ(ctl::raised_code([&] { copy("FLAG"); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(host::tabnot::font_table_of(part_), 0u);
    EXPECT_GE(copy("FLAG"), 1);
    sbf02_();
}

// A symbol named as a text font of the table ("Blockfont", font 0, or a font
// added without a glyph) does not take that font over; in a part without a
// font table the refusal leaves none.
TEST_F(SymbolFontTest, ASymbolDoesNotTakeOverATextFont) {
    ASSERT_EQ(create(), 0);
    ASSERT_EQ(open_update(), 0);
    define("Blockfont", kAnchor, kAlongX, 2.5, flag());
    define("LETTERS", kAnchor, kAlongX, 2.5, flag());
    sbf02_();
    ASSERT_EQ(open_read(file_), 0);
    EXPECT_EQ(copy("Blockfont"), -1);
    EXPECT_EQ(host::tabnot::font_table_of(part_), 0u);
    const unsigned int table = JQFONT_ask_fte_tag_of_part(part_);
    const int letters = JQFONT_add_font("LETTERS", table);
    ASSERT_GE(letters, 1);
    EXPECT_EQ(copy("LETTERS"), -1);
    EXPECT_EQ(read_font(letters).count, 0);
    EXPECT_EQ(read_font(0).count, 0);
    EXPECT_EQ(host::tabnot::font_count(table), letters + 1);
    sbf02_();
}

TEST_F(SymbolFontTest, UndoTakesACopiedGlyphBack) {
    new_file_with("FLAG", kAnchor, kAlongX, flag());
    ASSERT_EQ(open_read(file_), 0);
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "copy", &st);
    const int font = copy("FLAG");
    sbf02_();
    ASSERT_EQ(read_font(font).count, SBF_VALUES);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(read_font(font).count, 0);
    EXPECT_EQ(read_font(font).d1, 0);
}

TEST_F(SymbolFontTest, TheGlyphsAreSavedWithThePart) {
    new_file_with("FLAG", kAnchor, kAlongX, flag());
    ASSERT_EQ(open_read(file_), 0);
    const int font = copy("FLAG");
    sbf02_();
    const Read before = read_font(font);
    const std::string saved = (dir_ / "symbols.prt").string();
    const unsigned int again = save_and_reopen(part_, saved);
    ASSERT_NE(again, 0u);
    host::parts::set_work_part(again);
    const Read after = read_font(font);
    ASSERT_EQ(after.count, SBF_VALUES);
    for (int i = 0; i < SBF_VALUES; ++i) EXPECT_EQ(after.values[i], before.values[i]) << i;
    EXPECT_EQ(after.d1, before.d1);
    EXPECT_EQ(after.words, before.words);
}

TEST_F(SymbolFontTest, TheCustomerEntryFollowsTheDefault) {
    EXPECT_EQ(cdfcmi_.sbf_file.length, 0);
    host::preferences::set_customer_default(1, "SymbolFontFile", "other.sbf");
    EXPECT_EQ(cdfcmi_.sbf_file.length, 0);
    host::preferences::set_customer_default(0, "SymbolFontFile", "/site/symbols.sbf");
    EXPECT_EQ(cdfcmi_.sbf_file.length, 17);
    EXPECT_STREQ(cdfcmi_.sbf_file.chars, "/site/symbols.sbf");
    // A name longer than a counted name holds is none, not a cut one.
    host::preferences::set_customer_default(0, "SymbolFontFile", std::string(SBF_NAME_CHARS, 'n'));
    EXPECT_EQ(cdfcmi_.sbf_file.length, 0);
    lfdcom_.sbf_file = counted("current.sbf");
    ctl::reset();
    EXPECT_EQ(cdfcmi_.sbf_file.length, 0);
    EXPECT_EQ(lfdcom_.sbf_file.length, 0);
}

// At reset the entry comes from the defaults file, which the defaults'
// own first look-up still reads afterwards (nothing else is kept).
TEST_F(SymbolFontTest, TheCustomerEntryIsReadFromTheDefaultsFileAtReset) {
    const std::string defaults = (dir_ / "defaults").string();
    write_bytes(defaults, "0 SymbolFontFile = site.sbf\n3 Units = mm\n");
    ::setenv("KX_CUSTOMER_DEFAULTS", defaults.c_str(), 1);
    ctl::reset();
    EXPECT_STREQ(cdfcmi_.sbf_file.chars, "site.sbf");
    EXPECT_EQ(cdfcmi_.sbf_file.length, 8);
    write_bytes(defaults, "0 SymbolFontFile = later.sbf\n");
    const char* text = nullptr;
    EXPECT_EQ(cdUIgetDefault("SymbolFontFile", CD_TYPE_TEXT, 0, &text), 1);
    EXPECT_STREQ(text, "later.sbf");
    ::unsetenv("KX_CUSTOMER_DEFAULTS");
}

}  // namespace
