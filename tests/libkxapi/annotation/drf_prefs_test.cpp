// The drafting preferences as one record: what set takes and skips per
// slot, what the host's blocks then hold and what ask reads back; the
// crosshatch material and its file; one annotation's record; the old
// entries; saving, undo and host errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/platform/cfi/cfi.h"
#include "host/store/entities/display.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_drf.h"
#include "kx_undo.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/draw/draw_fixture.h"
#include "tests/support/part_files.h"

namespace {

namespace ctl = host::control;

// The record carries angles in degrees and the host's blocks hold them in radians, so expected
// block values are written as degrees times this factor: 22.5 in slot 11 is compared with 22.5 *
// kDeg.
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The four arrays that the ask and set entries take, kept together so that a copy of the struct is
// an independent snapshot. Nothing is initialised: a bare Record has unspecified contents until an
// ask or the test fills it, which is why tests of set start from an asked record.
struct Record {
    int ints[KX_DRF_INT_PREFERENCES];
    double reals[KX_DRF_REAL_PREFERENCES];
    char radius[KX_DRF_SYMBOL_TEXT_SIZE];
    char diameter[KX_DRF_SYMBOL_TEXT_SIZE];
};

// An integer slot as the host's blocks hold it.
int stored_int(int slot) {
    // Slots 41 to 89 sit together in one integer array, so slot 41 is index 0 and slot 89 is index
    // 48. The integer slots outside that range are read from dimspc_.
    if (slot >= 41 && slot <= 89) return dmcfwp_.attributes[slot - 41];
    // dimspc_ is an array of doubles, even for integer slots. Rounding to the nearest integer
    // keeps a value such as 2.9999999 from being cut to 2.
    return static_cast<int>(std::lround(dimspc_[DIMSPC_INT(slot)]));
}

// A real slot as the host's blocks hold it.
double stored_real(int slot) {
    // Slots 32 to 47 map to lettering[0] to lettering[15]. Nothing is converted in this function,
    // so an angle slot comes back in radians and the caller must compare it in that unit.
    if (slot >= 32 && slot <= 47) return dmcfwp_.lettering[slot - 32];
    if (slot == 11) return xhatch_.angle;
    if (slot == 12) return xhatch_.distance;
    // Two slots of the record share this one field, so a change to the tolerance shows in both 13
    // and 51.
    if (slot == 13 || slot == 51) return xhatch_.tolerance;
    return dimspc_[DIMSPC_REAL(slot)];
}

// The buffer is one character longer than the text because TEXT_strcpy writes a terminator as
// well. pop_back drops that terminator again, so the result has exactly TEXT_strlen characters and
// compares cleanly with a std::string.
std::string host_text(TEXT_p_t t) {
    std::string s(static_cast<std::size_t>(TEXT_strlen(t)) + 1, '\0');
    TEXT_strcpy(s.data(), t);
    s.pop_back();
    return s;
}

// The host's symbol texts, end marks included.
std::pair<std::string, std::string> stored_symbols() {
    // The host hands out two texts that this function has to free. Both are copied into the pair
    // first, so the result stays valid after the TEXT_free calls.
    TEXT_p_t r = nullptr, d = nullptr;
    DIM_ask_symbol_texts(&r, &d);
    std::pair<std::string, std::string> out{host_text(r), host_text(d)};
    TEXT_free(r);
    TEXT_free(d);
    return out;
}

// A text file of the test's own, removed at the end.
struct TempFile {
    std::filesystem::path path;
    TempFile(const std::string& name, const std::string& text) {
        // The process id in the name keeps test processes that run at the same time from writing
        // or removing each other's file.
        path = std::filesystem::temp_directory_path() / ("kx_drf_prefs_" + std::to_string(::getpid()) + "_" + name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // text is therefore in the file before the code under test opens it.
        std::ofstream(path) << text;
    }
    ~TempFile() {
        // The overload with an error code does not throw when the file cannot be removed, which
        // matters in a destructor.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// Angles here are in degrees. The number that opens a line is not the material's place: BRASS is
// numbered 7 but stands third, so a test that asks for material 3 can tell the two apart. The
// pairs that end a line are further angles and distances, for BRASS 45 with 6.25 and -30 with 1.5.
constexpr const char* kThreeMaterials =
    "# three materials\n"
    "1 IRON 45 3 1\n"
    "2 STEEL 45 2.5 1 135 2.5\n"
    "7 BRASS 135 3 2 45 6.25 -30 1.5\n";

// Fixture for tests of the current settings. A test usually asks the whole record, changes a few
// slots and sets it again, so the other slots are handed back with the values they already had.
// The blocks are then read directly to see what was stored, apart from what ask reports.
class DrfPrefsTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // The tolerance pairs are left alone unless a test turns the
        // conversion on.
        Record r = asked();
        r.ints[93] = 0;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with the
        // conversion still on.
        ASSERT_EQ(set(r), 0);
    }
    // The current record; the caller's arrays hold 77s before the ask.
    static Record asked(int status = 0) {
        // The fill values expose a slot that ask fails to write: it would come back as 77. The
        // texts are filled with 'x' and no terminator, so the terminator a test reads must have
        // come from ask.
        Record r;
        std::fill(std::begin(r.ints), std::end(r.ints), 77);
        std::fill(std::begin(r.reals), std::end(r.reals), 77.0);
        std::memset(r.radius, 'x', sizeof r.radius);
        std::memset(r.diameter, 'x', sizeof r.diameter);
        // This has to be an EXPECT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns a Record.
        EXPECT_EQ(KX_DRF_ask_preferences(r.ints, r.reals, r.radius, r.diameter), status);
        return r;
    }
    static int set(const Record& r) { return KX_DRF_set_preferences(r.ints, r.reals, r.radius, r.diameter); }
    // Writes the path straight into the crosshatch block. The material name and pattern already
    // there stay, so a test can load a material from one file and then point the block at another.
    static void use_file(const std::filesystem::path& p) {
        std::snprintf(xhatch_.file, sizeof xhatch_.file, "%s", p.c_str());
    }
    // A font added to the work part's table.
    int added_font(const char* name) const { return JQFONT_add_font(name, JQFONT_ask_fte_tag_of_part(part)); }
};

// ---- integer slots ----

TEST_F(DrfPrefsTest, IntegerSlotsTakeTheirRangeAndSkipTheRest) {
    struct Case {
        // Row {5, 8, 3, 8, 8} reads: slot 5 holds 8, is given 3, still holds 8 and is asked as 8.
        // The rows for slots 5 and 24 take 1, 4, 8, 32 and 64 but refuse 0, 3, 48 and 128, as for
        // single bits up to 64. Other slots are tried at the ends of a plain range, such as 1 to 3
        // for slot 0.
        int slot, before, given, stored, asked;
    };
    // before: a value the slot takes, set first; stored: the block then.
    const Case cases[] = {
        {0, 2, 0, 2, 2},     {0, 2, 1, 1, 1},      {0, 2, 3, 3, 3},      {0, 2, 4, 2, 2},
        {3, 5, -1, 5, 5},    {3, 5, 0, 0, 0},      {3, 5, 9, 9, 9},      {3, 5, 10, 5, 5},
        {5, 8, 0, 8, 8},     {5, 8, 1, 1, 1},      {5, 8, 3, 8, 8},      {5, 8, 64, 64, 64},
        {5, 8, 128, 8, 8},   {24, 4, 32, 32, 32},  {24, 4, 48, 4, 4},    {6, 2, 13, 13, 13},
        {6, 2, 14, 2, 2},    {8, 2, 6, 6, 6},      {8, 2, 7, 2, 2},      {25, 2, 0, 2, 2},
        {30, 3, 9, 9, 9},    {30, 3, 10, 3, 3},    {33, 0, 1, 1, 1},     {33, 1, 2, 1, 1},
        {33, 1, -1, 1, 1},   {39, 1, 2, 2, 2},     {39, 1, 3, 1, 1},     {92, 4, 10, 10, 10},
        {92, 4, 11, 4, 4},   {93, 0, 1, 1, 1},     {93, 1, 2, 1, 1},     {41, 5, 0, 5, 5},
        {41, 5, 15, 15, 15}, {41, 5, 16, 5, 5},    {42, 2, 7, 7, 7},     {42, 2, 8, 2, 2},
        {43, 2, 3, 3, 3},    {43, 2, 4, 2, 2},     {43, 2, 0, 2, 2},     {65, 4, 15, 15, 15},
        {66, 1, 3, 3, 3},    {66, 1, 4, 1, 1},     {76, 3, 1, 1, 1},     {76, 3, 8, 3, 3},
        {78, 6, 16, 6, 6},   {80, 2, 3, 3, 3},     {80, 2, 4, 2, 2},     {89, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " given " << c.given);
        Record r = asked();
        r.ints[c.slot] = c.before;
        ASSERT_EQ(set(r), 0);
        // The starting value must really be in the block, otherwise a refused value could not be
        // told from one that was never replaced.
        ASSERT_EQ(stored_int(c.slot), c.before);
        r.ints[c.slot] = c.given;
        // A value out of range is not an error: set still returns 0 and just leaves that slot
        // alone.
        ASSERT_EQ(set(r), 0);
        EXPECT_EQ(stored_int(c.slot), c.stored);
        EXPECT_EQ(asked().ints[c.slot], c.asked);
    }
}

TEST_F(DrfPrefsTest, AngularToleranceUnitsFollowSlot15WhenTheyDiffer) {
    Record r = asked();
    r.ints[15] = 3;
    ASSERT_EQ(set(r), 0);
    int units = 0;
    // The units are asked from the host itself, since setting slot 15 has to change them there
    // besides storing the slot.
    DIM_ask_angular_tolerance_units(&units);
    EXPECT_EQ(units, 3);
    // Clearing the journal leaves only the calls of the next set to count. Slot 15 is 3 already,
    // so setting the same record again must not call the host's setter.
    ctl::clear_journal();
    ASSERT_EQ(set(r), 0);
    EXPECT_EQ(ctl::call_count("DIM_set_angular_tolerance_units"), 0);
    // Refused: neither the slot nor the units change.
    r.ints[15] = 5;
    ASSERT_EQ(set(r), 0);
    EXPECT_EQ(ctl::call_count("DIM_set_angular_tolerance_units"), 0);
    EXPECT_EQ(stored_int(15), 3);
}

// ---- symbol texts ----

TEST_F(DrfPrefsTest, SymbolKindsStoreTheirTexts) {
    struct Case {
        int slot, kind;
        const char* own;
        const char* stored;  // without the end mark
        int asked;
    };
    // A kind outside the range, such as 0, 7 or 9, falls back to kind 1. Kind 3 takes the caller's
    // own text, cut to six characters, so ABCDEFGHIJ is stored as ABCDEF. The kind that is asked
    // follows from the stored text: own text SR matches the fixed text of kind 4 and comes back as
    // 4, while RX matches none and stays 3.
    const Case cases[] = {
        {17, 0, "", "R", 1},         {17, 7, "", "R", 1},      {17, 1, "", "R", 1},
        {17, 2, "", "RAD", 2},       {17, 4, "", "SR", 4},     {17, 5, "", "CR", 5},
        {17, 3, "ABCDEFGHIJ", "ABCDEF", 3}, {17, 3, "SR", "SR", 4}, {17, 3, "RX", "RX", 3},
        {18, 9, "", "DIA", 1},       {18, 0, "", "DIA", 1},    {18, 2, "", "<O>", 2},
        {18, 4, "", "S<O>", 4},      {18, 3, "DIAM", "DIAM", 3}, {18, 3, "<O>", "<O>", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " kind " << c.kind << " " << c.own);
        Record r = asked();
        r.ints[c.slot] = c.kind;
        std::snprintf(c.slot == 17 ? r.radius : r.diameter, KX_DRF_SYMBOL_TEXT_SIZE, "%s", c.own);
        ASSERT_EQ(set(r), 0);
        const auto [radius, diameter] = stored_symbols();
        // The host keeps the end mark \x03 as part of the text, but the record shows the text
        // without it, as the STREQ below checks.
        EXPECT_EQ(c.slot == 17 ? radius : diameter, std::string(c.stored) + '\x03');
        const Record back = asked();
        EXPECT_EQ(back.ints[c.slot], c.asked);
        EXPECT_STREQ(c.slot == 17 ? back.radius : back.diameter, c.stored);
    }
}

// The buffers get the text and its terminator, and nothing after it.
TEST_F(DrfPrefsTest, SymbolTextsFillOnlyTheirCharacters) {
    Record r = asked();
    r.ints[17] = 3;
    std::snprintf(r.radius, sizeof r.radius, "%s", "QZ");
    ASSERT_EQ(set(r), 0);
    const Record back = asked();
    // Building the strings with a length of 3 compares the terminator too. The 'x' at index 3 and
    // at the end of the buffer is what asked() put there, so an ask that padded or cleared the
    // rest would show.
    EXPECT_EQ(std::string(back.radius, 3), std::string("QZ\0", 3));
    EXPECT_EQ(back.radius[3], 'x');
    EXPECT_EQ(back.radius[KX_DRF_SYMBOL_TEXT_SIZE - 1], 'x');
}

// ---- fonts ----

TEST_F(DrfPrefsTest, FontsMustBeFontsOfTheWorkPart) {
    const int font = added_font("leroy");
    // The new font must not be number 0, because 0 is the number tried as a special case at the
    // end of this test.
    ASSERT_GE(font, 1);
    Record r = asked();
    r.ints[26] = font;
    r.ints[79] = font;
    ASSERT_EQ(set(r), 0);
    EXPECT_EQ(stored_int(26), font);
    EXPECT_EQ(stored_int(79), font);
    // A font the part does not have: both keep theirs.
    r.ints[26] = font + 3;
    // Adding 3 gives a number past the font just added, so the lookup in the part's table has to
    // fail for both slots.
    r.ints[79] = font + 3;
    ASSERT_EQ(set(r), 0);
    EXPECT_EQ(stored_int(26), font);
    EXPECT_EQ(stored_int(79), font);
    // Font 0 is the part's first font, for slot 26 only: a text font of 0
    // is skipped without asking the font table.
    r.ints[26] = 0;
    // Slots 79, 82, 85 and 88 are all text fonts. With each of them 0, the one font lookup left is
    // that of slot 26.
    r.ints[79] = r.ints[82] = r.ints[85] = r.ints[88] = 0;
    ctl::clear_journal();
    ASSERT_EQ(set(r), 0);
    EXPECT_EQ(stored_int(26), 0);
    EXPECT_EQ(stored_int(79), font);
    ASSERT_EQ(ctl::call_count("JQFONT_is_font"), 1);
    // The one lookup must be the one for slot 26, which passes font number 0.
    EXPECT_EQ(ctl::calls("JQFONT_is_font")[0].arg[1], 0);
}

// ---- reals ----

TEST_F(DrfPrefsTest, RealSlotsAreStoredByTheirRule) {
    struct Case {
        int slot;
        double given, stored, asked;
    };
    // The stored column is in the block's unit and the asked column in the record's. Sizes lose
    // their sign and slot 13 is raised to at least 0.00005. The rows of slot 27 fit adding 0.5,
    // cutting towards zero and taking the remainder by 180: 190.2 becomes 190.7, then 190, then
    // 10, while -30 becomes -29.5 and then -29.
    const Case cases[] = {
        {0, 37.5, 37.5 * kDeg, 37.5},       {1, -0.125, -0.125, -0.125},     {10, -2.75, 2.75, 2.75},
        {11, 62.5, 62.5 * kDeg, 62.5},      {12, -4.5, 4.5, 4.5},            {13, 0, 0.00005, 0.00005},
        {13, -1, 0.00005, 0.00005},         {13, 0.00005, 0.00005, 0.00005}, {13, 0.00004, 0.00005, 0.00005},
        {13, 0.0002, 0.0002, 0.0002},       {20, -12.5, -12.5 * kDeg, -12.5}, {26, -0.75, 0.75, 0.75},
        {27, 359.6, 0, 0},                  {27, 190.2, 10 * kDeg, 10},      {27, -30, -29 * kDeg, -29},
        {27, 179.4, 179 * kDeg, 179},       {27, 179.5, 0, 0},               {33, -1.5, 1.5, 1.5},
        {47, 0.875, 0.875, 0.875},          {49, 212.5, 212.5 * kDeg, 212.5}, {50, -1.25, -1.25, -1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " given " << c.given);
        Record r = asked();
        r.reals[c.slot] = c.given;
        ASSERT_EQ(set(r), 0);
        EXPECT_NEAR(stored_real(c.slot), c.stored, 1e-12);
        // An angle goes from degrees to radians and back, which can change its last digits, so the
        // asked value is compared with a margin.
        EXPECT_NEAR(asked().reals[c.slot], c.asked, 1e-9);
    }
}

TEST_F(DrfPrefsTest, TextAngleGoesThroughTheHostsSetters) {
    Record r = asked();
    r.reals[3] = 27.5;
    ctl::clear_journal();
    ASSERT_EQ(set(r), 0);
    ASSERT_EQ(ctl::call_count("DIM_set_text_angle"), 1);
    ASSERT_EQ(ctl::call_count("DIM_set_aid_angle"), 1);
    // Both setters get the angle in degrees as the caller gave it, unlike the angle slots that set
    // converts to radians for the block.
    EXPECT_EQ(ctl::calls("DIM_set_text_angle")[0].real(1), 27.5);
    EXPECT_EQ(ctl::calls("DIM_set_aid_angle")[0].real(1), 27.5);
    EXPECT_NEAR(asked().reals[3], 27.5, 1e-9);
}

TEST_F(DrfPrefsTest, CrosshatchToleranceIsAskedTwice) {
    Record r = asked();
    r.reals[13] = 0.0125;
    r.reals[51] = 9.0;  // ignored on set
    ASSERT_EQ(set(r), 0);
    const Record back = asked();
    // Both slots are read from the one stored tolerance, so the 9.0 given in slot 51 must not
    // appear. The value is not converted on the way, so the comparison can be exact.
    EXPECT_EQ(back.reals[13], 0.0125);
    EXPECT_EQ(back.reals[51], 0.0125);
}

TEST_F(DrfPrefsTest, SizeModeOneDerivesTheDependentSizes) {
    Record r = asked();
    r.ints[25] = 1;
    // The base is given as negative to show that its absolute value, 3.0, is what the other sizes
    // are derived from.
    r.reals[4] = -3.0;
    // These values, 45 to 49 and 56, are far from the derived ones, so a size that was taken from
    // the record instead of the base would be noticed.
    for (int slot : {5, 6, 7, 8, 9, 16}) r.reals[slot] = 40.0 + slot;
    ASSERT_EQ(set(r), 0);
    const Record back = asked();
    EXPECT_EQ(back.reals[4], 3.0);
    // With the base 3.0, slots 5 to 9 are 1, 0.5, 0.5, 1 and 2 times the base, and slot 16 is half
    // of it, 1.5.
    const double expected[] = {3.0, 1.5, 1.5, 3.0, 6.0};
    for (int slot = 5; slot <= 9; ++slot) EXPECT_EQ(back.reals[slot], expected[slot - 5]) << slot;
    EXPECT_EQ(back.reals[16], 1.5);
    // A base that is not finite is skipped: the sizes follow the stored one.
    r.reals[4] = kNaN;
    // The record still holds 49 in slot 9, so the 6.0 read afterwards is again twice the stored
    // base of 3.0.
    ASSERT_EQ(set(r), 0);
    EXPECT_EQ(asked().reals[9], 6.0);
    EXPECT_EQ(stored_real(4), 3.0);
}

TEST_F(DrfPrefsTest, SizeModeTwoTakesTheGivenSizes) {
    Record r = asked();
    r.ints[25] = 2;
    r.reals[4] = 3.0;
    // The negative entries check that given sizes are stored by their absolute value, so -0.5
    // comes back as 0.5 and -7.0 as 7.0.
    const double given[] = {2.25, -0.5, 0.75, 4.5, -7.0};
    for (int slot = 5; slot <= 9; ++slot) r.reals[slot] = given[slot - 5];
    r.reals[16] = -1.125;
    ASSERT_EQ(set(r), 0);
    const Record back = asked();
    for (int slot = 5; slot <= 9; ++slot) EXPECT_EQ(back.reals[slot], std::fabs(given[slot - 5])) << slot;
    EXPECT_EQ(back.reals[16], 1.125);
    // A size that is not finite keeps its value; the others are taken.
    r.reals[6] = kInf;
    r.reals[7] = 0.375;
    ASSERT_EQ(set(r), 0);
    // 0.5 is the absolute value that the first set stored for slot 6. The mode stays 2, so it is
    // not derived from the base either.
    EXPECT_EQ(stored_real(6), 0.5);
    EXPECT_EQ(stored_real(7), 0.375);
}

TEST_F(DrfPrefsTest, RealsThatAreNotFiniteAreSkipped) {
    Record r = asked();
    // Known finite values are stored first, so that the later checks can tell a skipped slot from
    // one that was overwritten.
    r.reals[0] = 21.0;
    r.reals[10] = 2.5;
    r.reals[3] = 14.0;
    ASSERT_EQ(set(r), 0);
    r.reals[0] = kInf;
    r.reals[10] = kNaN;
    r.reals[3] = -kInf;
    r.reals[27] = kNaN;
    // A good value among the bad ones: skipping goes slot by slot, so this one must still be
    // stored.
    r.reals[12] = 6.5;
    ctl::clear_journal();
    ASSERT_EQ(set(r), 0);
    // An infinite text angle must be caught before the host's setters are reached, not merely
    // ignored by them.
    EXPECT_EQ(ctl::call_count("DIM_set_text_angle"), 0);
    const Record back = asked();
    EXPECT_NEAR(back.reals[0], 21.0, 1e-9);
    EXPECT_EQ(back.reals[10], 2.5);
    EXPECT_NEAR(back.reals[3], 14.0, 1e-9);
    EXPECT_TRUE(std::isfinite(back.reals[27]));
    EXPECT_EQ(back.reals[12], 6.5);
}

TEST_F(DrfPrefsTest, ToleranceConversionFollowsUnitsAndScale) {
    struct Case {
        int units, scale;
        double given[4];  // reals 1, 2, 24, 25
        double after[4];
    };
    // With 3 or 4 in slot 13, reals 1 and 2 are the source and 24 and 25 are derived; with 1 or 2
    // it is the other way round. The factor is 25.4 for scale 1 and 0.0254 for scale 2: 0.1 gives
    // 2.54 in the first row, and 0.0254 gives back 1.0 in the last. The 7s stand in the pair that
    // must be overwritten.
    const Case cases[] = {
        {4, 1, {0.1, -0.1, 7, 7}, {0.1, -0.1, 2.54, -2.54}},
        {3, 2, {0.5, -0.25, 7, 7}, {0.5, -0.25, 0.0127, -0.00635}},
        {2, 1, {7, 7, 2.54, -5.08}, {0.1, -0.2, 2.54, -5.08}},
        {1, 2, {7, 7, 0.0254, -0.0127}, {1.0, -0.5, 0.0254, -0.0127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "slot 13 " << c.units << " slot 20 " << c.scale);
        Record r = asked();
        // SetUp turned the conversion off, so it has to be switched on here for the pairs to
        // follow each other.
        r.ints[93] = 1;
        r.ints[13] = c.units;
        r.ints[20] = c.scale;
        r.reals[1] = c.given[0], r.reals[2] = c.given[1], r.reals[24] = c.given[2], r.reals[25] = c.given[3];
        ASSERT_EQ(set(r), 0);
        const Record back = asked();
        EXPECT_NEAR(back.reals[1], c.after[0], 1e-12);
        EXPECT_NEAR(back.reals[2], c.after[1], 1e-12);
        EXPECT_NEAR(back.reals[24], c.after[2], 1e-12);
        EXPECT_NEAR(back.reals[25], c.after[3], 1e-12);
    }
}

TEST_F(DrfPrefsTest, SpareSlotsReadZeroAndAreIgnored) {
    Record r = asked();
    // The arrays held 77s before the ask, so a zero here was written by it.
    for (int slot = 94; slot < KX_DRF_INT_PREFERENCES; ++slot) EXPECT_EQ(r.ints[slot], 0) << slot;
    for (int slot = 52; slot < KX_DRF_REAL_PREFERENCES; ++slot) EXPECT_EQ(r.reals[slot], 0) << slot;
    for (int slot = 94; slot < KX_DRF_INT_PREFERENCES; ++slot) r.ints[slot] = 5;
    for (int slot = 52; slot < KX_DRF_REAL_PREFERENCES; ++slot) r.reals[slot] = 5.5;
    // Slots 94 and up and reals 52 and up have no place in the blocks. A copy of the whole of
    // dimspc_ would also show a spare value that was written over some other slot.
    const std::vector<double> before(dimspc_, dimspc_ + DIMSPC_DOUBLES);
    ASSERT_EQ(set(r), 0);
    EXPECT_EQ(std::vector<double>(dimspc_, dimspc_ + DIMSPC_DOUBLES), before);
    const Record back = asked();
    for (int slot = 94; slot < KX_DRF_INT_PREFERENCES; ++slot) EXPECT_EQ(back.ints[slot], 0) << slot;
    for (int slot = 52; slot < KX_DRF_REAL_PREFERENCES; ++slot) EXPECT_EQ(back.reals[slot], 0) << slot;
}

// ---- the whole record ----

TEST_F(DrfPrefsTest, AnAskedRecordSetBackChangesNothing) {
    // Values that show a wrong conversion: angles not at a quarter turn,
    // user symbol texts, a material after the first.
    Record r = asked();
    r.ints[17] = 3, r.ints[18] = 3;
    std::snprintf(r.radius, sizeof r.radius, "%s", "RQ");
    std::snprintf(r.diameter, sizeof r.diameter, "%s", "DQ");
    r.ints[31] = 4;
    // Slot 88 is a text font, and 0 is not taken for one, so this slot keeps what it held. The
    // record asked below has the real value in it.
    r.ints[0] = 3, r.ints[6] = 11, r.ints[41] = 9, r.ints[88] = 0;
    r.reals[0] = 33.3, r.reals[11] = 71.25, r.reals[20] = -12.5, r.reals[23] = 101.0, r.reals[49] = 7.75;
    r.reals[27] = 48.7, r.reals[3] = 17.5;
    ASSERT_EQ(set(r), 0);
    // The comparison starts from the record as asked, not from the one built above, because the
    // first set may adjust values: 48.7 in slot 27 has become 49. Setting an already adjusted
    // record must change nothing more.
    const Record first = asked();
    EXPECT_EQ(first.ints[31], 4);
    EXPECT_NEAR(first.reals[27], 49, 1e-9);
    // The snapshots are taken after the first set and before the second, so they hold exactly the
    // state that the second set must reproduce.
    const std::vector<double> block(dimspc_, dimspc_ + DIMSPC_DOUBLES);
    const std::vector<int> attributes(std::begin(dmcfwp_.attributes), std::end(dmcfwp_.attributes));
    const auto symbols = stored_symbols();
    const std::string material = xhatch_.name;
    ASSERT_EQ(set(first), 0);
    const Record second = asked();
    for (int slot = 0; slot < KX_DRF_INT_PREFERENCES; ++slot) EXPECT_EQ(second.ints[slot], first.ints[slot]) << slot;
    for (int slot = 0; slot < KX_DRF_REAL_PREFERENCES; ++slot)
        EXPECT_NEAR(second.reals[slot], first.reals[slot], 1e-9) << slot;
    EXPECT_STREQ(second.radius, "RQ");
    EXPECT_STREQ(second.diameter, "DQ");
    EXPECT_EQ(stored_symbols(), symbols);
    EXPECT_EQ(xhatch_.name, material);
    EXPECT_EQ(std::vector<int>(std::begin(dmcfwp_.attributes), std::end(dmcfwp_.attributes)), attributes);
    // Slots 17 and 18 are kept as symbol texts, 31 through the material's name and 41 to 89 in the
    // attributes. Those were compared above, so they are left out of this check of dimspc_.
    for (int slot = 0; slot <= 93; ++slot)
        if (slot != 17 && slot != 18 && slot != 31 && (slot < 41 || slot > 89))
            EXPECT_EQ(dimspc_[DIMSPC_INT(slot)], block[DIMSPC_INT(slot)]) << slot;
    // Reals 11 to 13 live in the crosshatch block and 32 to 47 in the lettering array, so they are
    // skipped here and are covered by the comparison of the two asked records.
    for (int slot = 0; slot <= 50; ++slot)
        if (slot < 11 || (slot > 13 && slot < 32) || slot > 47)
            EXPECT_NEAR(dimspc_[DIMSPC_REAL(slot)], block[DIMSPC_REAL(slot)], 1e-12) << slot;
}

TEST_F(DrfPrefsTest, NullPartsOfTheRecordAreRefusedByPosition) {
    Record r = asked();
    EXPECT_EQ(KX_DRF_ask_preferences(nullptr, r.reals, r.radius, r.diameter), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_DRF_ask_preferences(r.ints, nullptr, r.radius, r.diameter), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRF_set_preferences(r.ints, r.reals, nullptr, r.diameter), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(uc5521(r.ints, r.reals, r.radius, nullptr), KX_ERR_BAD_PARAM_4);
    // The object entries take the tag first, so the radius text is parameter 4 here, not 3. The
    // tag is null as well, which shows that the arrays are checked before the object.
    EXPECT_EQ(KX_DRF_ask_object_preferences(NULL_TAG, r.ints, r.reals, nullptr, r.diameter), KX_ERR_BAD_PARAM_4);
    EXPECT_EQ(KX_DRF_set_object_preferences(NULL_TAG, r.ints, r.reals, r.radius, nullptr), KX_ERR_BAD_PARAM_5);
}

// ---- the crosshatch material ----

TEST_F(DrfPrefsTest, MaterialIsReadFromTheFileByItsPlace) {
    const TempFile file("good.def", kThreeMaterials);
    use_file(file.path);
    Record r = asked();
    EXPECT_EQ(r.ints[31], 1);  // no material named yet: the file's first
    // The slot gives a place in the file: 3 picks the third line, BRASS, although that line is
    // numbered 7.
    r.ints[31] = 3;
    r.reals[11] = 22.5;
    ASSERT_EQ(set(r), 0);
    EXPECT_STREQ(xhatch_.name, "BRASS");
    EXPECT_EQ(xhatch_.pattern, 3);
    // The angle from slot 11 wins over the 135 of the file, so it must be applied after the
    // material has been read. The further angles come from the file and are turned into radians.
    EXPECT_NEAR(xhatch_.angle, 22.5 * kDeg, 1e-12);
    EXPECT_NEAR(xhatch_.further_angles[0], 45 * kDeg, 1e-12);
    EXPECT_NEAR(xhatch_.further_angles[1], -30 * kDeg, 1e-12);
    EXPECT_EQ(xhatch_.further_distances[1], 1.5);
    EXPECT_EQ(asked().ints[31], 3);
    // Read with a hatch angle that is skipped, the block holds the file's
    // angle in radians.
    r.ints[31] = 2;
    r.reals[11] = kNaN;
    ASSERT_EQ(set(r), 0);
    EXPECT_NEAR(xhatch_.angle, 45 * kDeg, 1e-12);
    EXPECT_NEAR(xhatch_.further_angles[0], 135 * kDeg, 1e-12);
    // Reading a material opens the file, and every ask and set so far must have closed it again.
    EXPECT_EQ(host::cfi::open_channels(), 0);
}

TEST_F(DrfPrefsTest, FileFaultsGiveTheirCodeAndTheOtherSlotsApply) {
    const TempFile good("good.def", kThreeMaterials), bad("bad.def", "not a crosshatch file\n");
    struct Case {
        const char* what;
        std::filesystem::path file;
        int material;
        int status;
    };
    const Case cases[] = {
        {"a file of another form", bad.path, 2, KX_DRF_ERR_FORMAT_CROSSHATCH_DEFINITION_FILE},
        {"no such file", good.path.string() + ".none", 2, KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT},
        {"a material past the last", good.path, 9, KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND},
        {"material 0", good.path, 0, KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round first loads STEEL from the good file, so that a failed read has a known
        // material to leave in place.
        use_file(good.path);
        Record r = asked();
        r.ints[31] = 2;
        r.ints[0] = 1;
        r.reals[10] = 1.25;
        ASSERT_EQ(set(r), 0);
        ASSERT_STREQ(xhatch_.name, "STEEL");
        use_file(c.file);
        r.ints[31] = c.material;
        r.ints[0] = 3;
        r.reals[10] = 4.75;
        EXPECT_EQ(set(r), c.status);
        // The status reports the trouble with the material alone: the other slots of the same set
        // are stored all the same. This differs from a host error, which takes the whole set back.
        EXPECT_EQ(stored_int(0), 3);
        EXPECT_EQ(stored_real(10), 4.75);
        EXPECT_STREQ(xhatch_.name, "STEEL");
        EXPECT_EQ(xhatch_.pattern, 2);
        EXPECT_EQ(host::cfi::open_channels(), 0);
        // In the two rows left out here the file itself is readable and just the material is
        // wrong, so they give no file error for an ask to repeat.
        if (c.status != KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND) {
            // The ask gives the same code; slot 31 keeps the caller's value.
            Record back;
            back.ints[31] = 5;
            EXPECT_EQ(KX_DRF_ask_preferences(back.ints, back.reals, back.radius, back.diameter), c.status);
            EXPECT_EQ(back.ints[31], 5);
            EXPECT_EQ(back.ints[0], 3);
            EXPECT_EQ(back.reals[10], 4.75);
        }
    }
}

TEST_F(DrfPrefsTest, AFileThatCannotBeOpenedIsReported) {
    const TempFile file("good.def", kThreeMaterials);
    use_file(file.path);
    // Another reader holds the unit of the crosshatch file.
    int mode = 1, unit = DPREF_CROSSHATCH_UNIT;
    // The file exists and is well formed, but its fixed unit is taken, so what fails is the open
    // itself. The call takes its mode and unit by address, which is why they are variables.
    fm1010_(file.path.c_str(), &mode, &unit);
    ASSERT_EQ(unit, DPREF_CROSSHATCH_UNIT);
    const std::string material = xhatch_.name;
    Record r;
    r.ints[31] = 0;
    EXPECT_EQ(KX_DRF_ask_preferences(r.ints, r.reals, r.radius, r.diameter), KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT);
    // Here the ask does write slot 31, giving 1, whereas a missing or malformed file leaves the
    // caller's value.
    EXPECT_EQ(r.ints[31], 1);
    r.ints[31] = 3;
    r.ints[0] = 2;
    EXPECT_EQ(set(r), KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT);
    EXPECT_EQ(stored_int(0), 2);
    EXPECT_EQ(xhatch_.name, material);
    // The other reader's unit is still open.
    EXPECT_EQ(host::cfi::open_channels(), 1);
    int close = 0, status = 0;
    // The test opened this unit, so it closes it itself; otherwise the channel would stay open
    // after the test.
    fm1400_(&unit, &close, &status);
}

TEST_F(DrfPrefsTest, MaterialKeptTouchesNeitherFileNorBlock) {
    const TempFile file("good.def", kThreeMaterials);
    use_file(file.path);
    Record r = asked();
    r.ints[31] = 2;
    ASSERT_EQ(set(r), 0);
    r.ints[31] = DPREF_MATERIAL_KEEP;
    r.reals[11] = 80.0;
    ctl::clear_journal();
    ASSERT_EQ(set(r), 0);
    // These are the host calls that would show the file being looked for, opened, read or closed.
    // Keeping the material must avoid them all, while the new hatch angle is still stored.
    for (const char* call : {"k25h10a_", "fm1010_", "k25h7pa_", "fm1400_"}) EXPECT_EQ(ctl::call_count(call), 0) << call;
    EXPECT_STREQ(xhatch_.name, "STEEL");
    EXPECT_NEAR(xhatch_.angle, 80 * kDeg, 1e-12);
}

// ---- the old entries ----

TEST_F(DrfPrefsTest, OldEntriesReportTheirUseAndAnswerCodesAsTheyAre) {
    const TempFile file("good.def", kThreeMaterials);
    struct Case {
        int mode;
        int total, names;  // added to the journal by the two calls
    };
    // Each round makes two calls of old entries, one ask and one set. Mode 0 counts neither, mode
    // 1 adds 2 to the total and mode 2 adds 2 to the names. The set counts although it returns an
    // error.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 2, 0}, Case{2, 0, 2}}) {
        SCOPED_TRACE(c.mode);
        // The counters belong to the session, so each mode starts from a reset one; otherwise the
        // counts of the round before would be added in. The flag is set after the initialisation
        // of the new session.
        kx_reset_session_for_tests();
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_set_retiring_flag(c.mode), 0);
        use_file(file.path);
        Record r;
        ASSERT_EQ(uc5520(r.ints, r.reals, r.radius, r.diameter), 0);
        r.ints[31] = 9;
        r.ints[0] = 3;
        EXPECT_EQ(uc5521(r.ints, r.reals, r.radius, r.diameter), KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND);
        EXPECT_EQ(stored_int(0), 3);
        EXPECT_EQ(kx::session_state().retired_total, c.total);
        EXPECT_EQ(kx::session_state().retired_names, c.names);
    }
    use_file(file.path.string() + ".none");
    Record r;
    EXPECT_EQ(uc5520(r.ints, r.reals, r.radius, r.diameter), KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT);
}

// ---- one annotation ----

class DrfObjectPrefsTest : public DrfPrefsTest {
protected:
    void SetUp() override {
        // The base setup has to come first: it prepares the part and the current settings that the
        // new note starts from.
        DrfPrefsTest::SetUp();
        const char* texts[] = {"HOLE", "DIA 20"};
        const double origin[3] = {130, 220, 0};
        ASSERT_EQ(KX_DRF_create_note(2, texts, origin, 0, &note), 0);
    }
    tag note = NULL_TAG;
};

TEST_F(DrfObjectPrefsTest, AnObjectWithoutSettingsIsRefusedUntouched) {
    line_data l{{0, 0, 0}, {10, 5, 0}};
    tag line = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&l, &line), 0);
    Record r;
    // The record is filled by hand because a refused ask must leave it untouched, and these values
    // are what the checks below look for.
    std::fill(std::begin(r.ints), std::end(r.ints), 77);
    std::fill(std::begin(r.reals), std::end(r.reals), 77.0);
    std::snprintf(r.radius, sizeof r.radius, "%s", "keep");
    std::snprintf(r.diameter, sizeof r.diameter, "%s", "keep");
    ctl::clear_journal();
    EXPECT_EQ(KX_DRF_ask_object_preferences(line, r.ints, r.reals, r.radius, r.diameter),
              KX_DRF_ERR_OBJECT_NOT_DRAFTING_OBJECT);
    // The object is refused before the host is asked about it, so the journal shows no such call.
    EXPECT_EQ(ctl::call_count("ANN_ask_object_preferences"), 0);
    EXPECT_TRUE(std::all_of(std::begin(r.ints), std::end(r.ints), [](int v) { return v == 77; }));
    EXPECT_TRUE(std::all_of(std::begin(r.reals), std::end(r.reals), [](double v) { return v == 77.0; }));
    EXPECT_STREQ(r.radius, "keep");
    EXPECT_STREQ(r.diameter, "keep");
    EXPECT_EQ(KX_DRF_set_object_preferences(line, r.ints, r.reals, r.radius, r.diameter),
              KX_DRF_ERR_OBJECT_NOT_DRAFTING_OBJECT);
    EXPECT_EQ(ctl::call_count("ANN_set_object_preferences"), 0);
    EXPECT_EQ(KX_DRF_ask_object_preferences(NULL_TAG, r.ints, r.reals, r.radius, r.diameter),
              KX_DRF_ERR_OBJECT_NOT_DRAFTING_OBJECT);
}

TEST_F(DrfObjectPrefsTest, ANoteTakesItsOwnRecord) {
    Record r;
    ASSERT_EQ(KX_DRF_ask_object_preferences(note, r.ints, r.reals, r.radius, r.diameter), 0);
    const Record current = asked();
    EXPECT_EQ(r.reals[4], current.reals[4]);
    EXPECT_STREQ(r.radius, current.radius);
    // The size must start at 3.5, so that the 7.0 set below is exactly twice as large and the box
    // width can be expected to double.
    ASSERT_EQ(r.reals[4], 3.5);
    const double width = host::annotation::text_annotation(note).box.width;
    ASSERT_GT(width, 0);
    r.reals[4] = 7.0;
    r.ints[17] = 3;
    std::snprintf(r.radius, sizeof r.radius, "%s", "RN");
    ctl::clear_journal();
    ASSERT_EQ(KX_DRF_set_object_preferences(note, r.ints, r.reals, r.radius, r.diameter), 0);
    // The note has to be regenerated after its record is changed. In the other order its box would
    // still be built from the old sizes.
    EXPECT_TRUE(ctl::called_before("ANN_set_object_preferences", "DSS_REGEN_regen_object"));
    EXPECT_NEAR(host::annotation::text_annotation(note).box.width, 2 * width, 1e-9 * width);
    Record back;
    ASSERT_EQ(KX_DRF_ask_object_preferences(note, back.ints, back.reals, back.radius, back.diameter), 0);
    EXPECT_EQ(back.reals[4], 7.0);
    EXPECT_EQ(back.ints[17], 3);
    EXPECT_STREQ(back.radius, "RN");
    // The current settings stay as they were.
    EXPECT_EQ(asked().reals[4], current.reals[4]);
}

TEST_F(DrfObjectPrefsTest, HostAnswersOfTheObjectSetterAreMapped) {
    Record r;
    ASSERT_EQ(KX_DRF_ask_object_preferences(note, r.ints, r.reals, r.radius, r.diameter), 0);
    struct Case {
        int answer, status;
    };
    // Answers 1 to 4 of the host have a code each. An answer without one, such as 5, counts as
    // success, like 0.
    const Case cases[] = {{0, 0},
                          {1, KX_DRF_ERR_INPUT_OBJECT_INVALID},
                          {2, KX_DRF_ERR_CROSSHATCHING_CANNOT_CREATED},
                          {3, KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT},
                          {4, KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND},
                          {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ctl::clear_journal();
        ctl::return_status("ANN_set_object_preferences", c.answer);
        EXPECT_EQ(KX_DRF_set_object_preferences(note, r.ints, r.reals, r.radius, r.diameter), c.status);
        // The note is regenerated once whatever the host answered, and the error frame must be
        // closed on these paths too.
        EXPECT_EQ(ctl::call_count("DSS_REGEN_regen_object"), 1);
        EXPECT_EQ(ctl::frame_depth(), 0);
    }
    ctl::clear_scripts();
    // The numbers mean different things for the two calls: a missing definition file is 2 from the
    // ask but 3 from the setter.
    ctl::return_status("ANN_ask_object_preferences", 2);
    Record back;
    EXPECT_EQ(KX_DRF_ask_object_preferences(note, back.ints, back.reals, back.radius, back.diameter),
              KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT);
}

// ---- host errors, undo and the part file ----

TEST_F(DrfObjectPrefsTest, AHostErrorTakesTheWholeSetBack) {
    Record r = asked();
    const std::vector<double> block(dimspc_, dimspc_ + DIMSPC_DOUBLES);
    const auto symbols = stored_symbols();
    Record changed = r;
    // The new value must differ from the stored one, whatever that is, or a slot that was not put
    // back would go unnoticed.
    changed.ints[0] = r.ints[0] == 1 ? 2 : 1;
    changed.ints[17] = 2;
    changed.reals[10] = r.reals[10] + 1.5;
    ctl::raise_on("DIM_set_aid_angle", 670123, 1);
    // A host error comes back as its own number, not as one of the drafting codes. The changed
    // slot 0, symbol text and slot 10 must all have their old values again.
    EXPECT_EQ(set(changed), 670123);
    EXPECT_EQ(std::vector<double>(dimspc_, dimspc_ + DIMSPC_DOUBLES), block);
    EXPECT_EQ(stored_symbols(), symbols);
    EXPECT_EQ(ctl::frame_depth(), 0);
    // The object's record too.
    Record own;
    ASSERT_EQ(KX_DRF_ask_object_preferences(note, own.ints, own.reals, own.radius, own.diameter), 0);
    const double width = host::annotation::text_annotation(note).box.width;
    Record bigger = own;
    bigger.reals[4] = 3 * own.reals[4];
    // Regeneration follows the change of the record, so the note already has the larger size when
    // this error is raised. Both the record and the box width must go back.
    ctl::raise_on("DSS_REGEN_regen_object", 670124, 1);
    EXPECT_EQ(KX_DRF_set_object_preferences(note, bigger.ints, bigger.reals, bigger.radius, bigger.diameter), 670124);
    EXPECT_EQ(host::annotation::text_annotation(note).box.width, width);
    Record back;
    ASSERT_EQ(KX_DRF_ask_object_preferences(note, back.ints, back.reals, back.radius, back.diameter), 0);
    EXPECT_EQ(back.reals[4], own.reals[4]);
}

TEST_F(DrfPrefsTest, UndoTakesASetBack) {
    const Record before = asked();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    Record r = before;
    r.ints[0] = before.ints[0] == 3 ? 1 : 3;
    r.ints[17] = 5;
    r.reals[11] = before.reals[11] + 12.5;
    ASSERT_EQ(set(r), 0);
    // Makes sure that the set took effect before the undo; without it, a set that did nothing
    // would pass the checks below.
    ASSERT_EQ(asked().ints[17], 5);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    const Record after = asked();
    EXPECT_EQ(after.ints[0], before.ints[0]);
    EXPECT_EQ(after.ints[17], before.ints[17]);
    EXPECT_STREQ(after.radius, before.radius);
    EXPECT_NEAR(after.reals[11], before.reals[11], 1e-9);
}

TEST_F(DrfObjectPrefsTest, SavedAndReopenedTheSettingsStay) {
    Record r = asked();
    // The changed values are spread over different stores: dimspc_, the attributes (41), a symbol
    // text (18) and the lettering (real 35). Each of them has to come through the part file.
    r.ints[0] = 3, r.ints[41] = 12, r.ints[18] = 3;
    std::snprintf(r.diameter, sizeof r.diameter, "%s", "DM");
    r.reals[10] = 4.25, r.reals[20] = 17.5, r.reals[35] = 0.625;
    ASSERT_EQ(set(r), 0);
    const Record current = asked();
    Record own;
    ASSERT_EQ(KX_DRF_ask_object_preferences(note, own.ints, own.reals, own.radius, own.diameter), 0);
    // The note gets a size of its own, so that after reopening its record can be told from the
    // current settings.
    own.reals[4] = 5.25;
    ASSERT_EQ(KX_DRF_set_object_preferences(note, own.ints, own.reals, own.radius, own.diameter), 0);
    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    // The file is removed before the result is checked, because a failed ASSERT would leave the
    // test and the file behind.
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    const Record again = asked();
    for (int slot = 0; slot < KX_DRF_INT_PREFERENCES; ++slot) EXPECT_EQ(again.ints[slot], current.ints[slot]) << slot;
    for (int slot = 0; slot < KX_DRF_REAL_PREFERENCES; ++slot)
        EXPECT_NEAR(again.reals[slot], current.reals[slot], 1e-9) << slot;
    EXPECT_STREQ(again.diameter, "DM");
    std::vector<tag> notes;
    // The tag held in note belongs to the part as it was before reopening, so the note is looked
    // up again among the objects read. Exactly one must be found.
    for (tag t : host::objects::objects_of_part(read))
        if (host::annotation::text_annotation(t).found) notes.push_back(t);
    ASSERT_EQ(notes.size(), 1u);
    Record back;
    ASSERT_EQ(KX_DRF_ask_object_preferences(notes.front(), back.ints, back.reals, back.radius, back.diameter), 0);
    EXPECT_EQ(back.reals[4], 5.25);
}

}  // namespace
