// The drafting preferences topic by topic: the rules of each record and the
// order in which a set checks them (nothing changes on a refusal), round
// trips, the whole record as the other view of the same settings, the
// crosshatch file and material checks, the symbol texts in the caller's
// code set, and the small settings on the object kinds they apply to.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/error.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/platform/cfi/cfi.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "libkxapi/core/kx_session.h"

namespace {

namespace ctl = host::control;
namespace ha = host::annotation;

// A NaN fails every ordered comparison, so a rule written as "refuse when below 0" would let it
// pass. The refusal tables use it to show that the reals are checked in a way that catches it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity passes a test for positive values, so it shows whether a real is also required to be
// finite.
const double kInf = std::numeric_limits<double>::infinity();
// It differs from the codes that the refusals here answer, so reading it back as the status proves
// that the host's error was passed on.
constexpr int kHostCode = 670005;  // an error the tests script into a host routine

// ---- the seven records, read at once ----

struct Topics {
    dimension_preferences dimension;
    line_arrow_preferences line_arrow;
    lettering_preferences lettering;
    symbol_preferences symbol;
    units_format_preferences units;
    diameter_radius_preferences diameter_radius;
    hatch_fill_preferences hatch;
};

// Every record asked into zeroed memory, so that two reads compare whole.
void ask_all(Topics& t) {
    // The padding between fields and the bytes an ask leaves alone become zero here. Without that,
    // two readings of unchanged settings could differ byte by byte.
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    EXPECT_EQ(KX_DRF_ask_dimension_preferences(&t.dimension), 0);
    EXPECT_EQ(KX_DRF_ask_line_arrow_preferences(&t.line_arrow), 0);
    EXPECT_EQ(KX_DRF_ask_lettering_preferences(&t.lettering), 0);
    EXPECT_EQ(KX_DRF_ask_symbol_preferences(&t.symbol), 0);
    EXPECT_EQ(KX_DRF_ask_units_format_preferences(&t.units), 0);
    EXPECT_EQ(KX_DRF_ask_diameter_radius_preferences(&t.diameter_radius), 0);
    EXPECT_EQ(KX_DRF_ask_hatch_fill_preferences(&t.hatch), 0);
}

// Compares bytes and so holds for records filled by ask_all, where the padding is zero. It is
// stricter than expect_same, which allows for rounding: two readings of untouched settings have to
// agree to the last bit.
bool same(const Topics& a, const Topics& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- field by field (angles come back through radians) ----

#define SAME(f) EXPECT_EQ(a.f, b.f) << #f
// Both macros expect records named a and b in scope and print the field's name on a failure. The
// tolerance of 1e-9 takes up the rounding when an angle goes from degrees to radians and back.
#define NEAR(f) EXPECT_NEAR(a.f, b.f, 1e-9) << #f

// The overloads are chosen by the record's type, and the larger records call this one for their
// lines and texts. A new field needs a line in its overload, or a round trip will not notice that
// it is lost.
void expect_same(const drf_cfw& a, const drf_cfw& b) {
    SAME(color);
    SAME(font);
    SAME(width);
}

void expect_same(const dimension_preferences& a, const dimension_preferences& b) {
    SAME(tolerance_type);
    for (int i = 0; i < 6; ++i) {
        NEAR(tolerance_values[i]);
        SAME(decimal_places[i]);
    }
    SAME(fraction_denominators[0]);
    SAME(fraction_denominators[1]);
    SAME(text_arrow_placement);
    SAME(extension_line_display);
    SAME(arrow_display);
    SAME(zero_tolerance_shown);
    SAME(dimension_orientation);
    NEAR(chamfer_angle);
}

void expect_same(const line_arrow_preferences& a, const line_arrow_preferences& b) {
    SAME(first_arrow_type);
    SAME(second_arrow_type);
    SAME(leader_location);
    NEAR(arrowhead_length);
    NEAR(arrowhead_angle);
    NEAR(dot_diameter);
    NEAR(stub_length);
    NEAR(text_to_line_distance);
    NEAR(line_past_arrow_distance);
    NEAR(oblique_angle);
    NEAR(first_position_to_line_distance);
    NEAR(second_position_to_line_distance);
    for (int i = 0; i < 6; ++i) expect_same(a.lines[i], b.lines[i]);
}

// The four factors are compared as reals, and the colour, font and width of the text go through
// the overload for drf_cfw.
void expect_same(const drf_lettering& a, const drf_lettering& b) {
    NEAR(size);
    NEAR(character_space_factor);
    NEAR(aspect_ratio);
    NEAR(line_space_factor);
    expect_same(a.text, b.text);
}

void expect_same(const lettering_preferences& a, const lettering_preferences& b) {
    SAME(text_alignment);
    SAME(horizontal_justification);
    NEAR(frame_height_factor);
    NEAR(text_angle);
    expect_same(a.dimension_text, b.dimension_text);
    expect_same(a.appended_text, b.appended_text);
    expect_same(a.tolerance_text, b.tolerance_text);
    expect_same(a.general_text, b.general_text);
}

void expect_same(const symbol_preferences& a, const symbol_preferences& b) {
    NEAR(id_symbol_size);
    for (int i = 0; i < 6; ++i) expect_same(a.lines[i], b.lines[i]);
}

void expect_same(const units_format_preferences& a, const units_format_preferences& b) {
    SAME(linear_units);
    SAME(linear_fraction_type);
    SAME(decimal_point);
    SAME(leading_zeros_shown);
    SAME(tolerance_placement);
    SAME(angular_nominal_format);
    SAME(angular_tolerance_format);
    SAME(angular_suppress_zeros);
    SAME(dual_format);
    SAME(dual_units);
    SAME(dual_fraction_type);
    SAME(dual_leading_zeros_shown);
}

// The symbol texts are compared up to their terminator, so bytes behind it do not count here; the
// test of the symbol kinds checks those separately.
void expect_same(const diameter_radius_preferences& a, const diameter_radius_preferences& b) {
    SAME(diameter_symbol_kind);
    EXPECT_STREQ(a.diameter_symbol, b.diameter_symbol);
    SAME(radius_symbol_kind);
    EXPECT_STREQ(a.radius_symbol, b.radius_symbol);
    SAME(placement);
    SAME(text_above_leader);
    NEAR(symbol_to_text_distance);
    NEAR(folded_radius_angle);
}

// The material is compared exactly, with its case. A record that is to read back as set must
// therefore spell the material as the file does.
void expect_same(const hatch_fill_preferences& a, const hatch_fill_preferences& b) {
    NEAR(hatch_distance);
    NEAR(hatch_angle);
    NEAR(hatch_tolerance);
    EXPECT_STREQ(a.file_name, b.file_name);
    EXPECT_STREQ(a.material, b.material);
    SAME(fill_material);
    NEAR(fill_scale);
    NEAR(fill_angle);
    SAME(color);
    SAME(width);
}

#undef SAME
#undef NEAR

// ---- fixtures ----

// A file in the test's temporary directory, named for this process.
std::string temp_file(const std::string& name, const std::string& text) {
    // The process number in front keeps test processes that run at the same time from writing the
    // same file. The stream in the next statement is closed at once, so the file is complete when
    // its path is returned.
    const auto path = std::filesystem::path(testing::TempDir()) / (std::to_string(getpid()) + "_" + name);
    std::ofstream(path) << text;
    return path.string();
}

// A part that is the work part, with two fonts added to its font table
// (Blockfont is font 0) and a crosshatch file of three materials.
class TopicsTest : public DrawTest {
protected:
    // The base fixture comes first, because it provides the part whose font table is used here.
    // thin is added before bold, and the tests rely on bold being the highest font number of the
    // part.
    void SetUp() override {
        DrawTest::SetUp();
        const unsigned int table = JQFONT_ask_fte_tag_of_part(part);
        thin = JQFONT_add_font("thin", table);
        bold = JQFONT_add_font("bold", table);
        // The numbers in front of the names are 1, 2 and 7, so a material's number and its place
        // in the file differ for BRONZE, which is third. STEEL has two groups of values in its
        // line.
        hatch_path = temp_file("topics_hatch.def",
                               "# three materials\n"
                               "1 IRON 45 3 1\n"
                               "2 STEEL 45 2.5 1 135 2.5\n"
                               "7 BRONZE 30 1.75 2\n");
        // A file that exists and can be read but holds no material line, for the refusal that is
        // distinct from a missing file.
        other_form = temp_file("topics_other.def", "IRON is no pattern line\n");
    }
    // The files are removed while the fixture still stands, and the base cleans up after that, in
    // the reverse order of SetUp.
    void TearDown() override {
        std::filesystem::remove(hatch_path);
        std::filesystem::remove(other_form);
        DrawTest::TearDown();
    }

    // Valid records with values that no default holds.
    static dimension_preferences dimension() {
        // Starts zeroed, so a field that is not named below is 0. The test tables copy this record
        // and change a field or two, so it has to pass every rule of its set.
        dimension_preferences p{};
        p.tolerance_type = 7;
        // The six values differ from each other and alternate in sign, and the places below differ
        // too. A set or ask that swapped two entries would be seen.
        const double values[6] = {0.0125, -0.0375, 0.61, -0.29, 1.0625, -2.4375};
        const int places[6] = {3, 5, 1, 7, 4, 6};
        std::memcpy(p.tolerance_values, values, sizeof values);
        std::memcpy(p.decimal_places, places, sizeof places);
        p.fraction_denominators[0] = 32, p.fraction_denominators[1] = 8;
        p.text_arrow_placement = 2;
        p.extension_line_display = 3;
        p.arrow_display = 4;
        p.zero_tolerance_shown = 1;
        p.dimension_orientation = 4;
        p.chamfer_angle = 37.5;
        return p;
    }
    static line_arrow_preferences line_arrow() {
        line_arrow_preferences p{};
        // Types 2 and 5 can stand together under the fill rule, which refuses a filled type such
        // as 1 or 4 next to an open one such as -1 or 0.
        p.first_arrow_type = 2, p.second_arrow_type = 5;
        p.leader_location = 3;
        p.arrowhead_length = 4.25;
        p.arrowhead_angle = 27.5;
        p.dot_diameter = 1.375;
        p.stub_length = 6.125;
        p.text_to_line_distance = 0.875;
        p.line_past_arrow_distance = 2.625;
        p.oblique_angle = 12.5;
        p.first_position_to_line_distance = 1.125;
        p.second_position_to_line_distance = 2.375;
        // Each group is colour, font and width. The colours 1 and 216 and the fonts 1 and 7 are
        // the ends of their ranges, so the round trip touches the limits as well.
        const drf_cfw lines[6] = {{12, 2, 1}, {5, 6, 2}, {200, 3, 3}, {44, 7, 2}, {1, 1, 1}, {216, 4, 3}};
        std::memcpy(p.lines, lines, sizeof lines);
        return p;
    }
    // Not static like most of its neighbours, because the font numbers come from the part made in
    // SetUp. A font number fixed in the code could be one that the part lacks, and the set would
    // refuse the record.
    lettering_preferences lettering() const {
        lettering_preferences p{};
        p.text_alignment = 6;
        p.horizontal_justification = 3;
        p.frame_height_factor = 1.625;
        p.text_angle = 15.25;
        p.dimension_text = {3.125, 0.875, 1.25, 1.375, {9, thin, 2}};
        p.appended_text = {2.75, 1.125, 0.625, 1.875, {14, bold, 1}};
        p.tolerance_text = {1.875, 0.5, 0.75, 2.125, {3, thin, 3}};
        p.general_text = {4.5, 1.75, 1.125, 1.25, {120, bold, 2}};
        return p;
    }
    // The third line's font is free: 42 is no line font.
    static symbol_preferences symbol() {
        symbol_preferences p{};
        p.id_symbol_size = 6.375;
        const drf_cfw lines[6] = {{4, 2, 1}, {11, 5, 2}, {90, 42, 3}, {17, 7, 1}, {6, 3, 2}, {150, 1, 3}};
        std::memcpy(p.lines, lines, sizeof lines);
        return p;
    }
    // The values stay inside each field's own range, which differs from field to field: 4 is valid
    // for the linear units but would be refused as the tolerance placement, which ends at 3.
    static units_format_preferences units() {
        units_format_preferences p{};
        p.linear_units = 4;
        p.linear_fraction_type = 3;
        p.decimal_point = 2;
        p.leading_zeros_shown = 1;
        p.tolerance_placement = 3;
        p.angular_nominal_format = 2;
        p.angular_tolerance_format = 3;
        p.angular_suppress_zeros = 4;
        p.dual_format = 5;
        p.dual_units = 2;
        p.dual_fraction_type = 4;
        p.dual_leading_zeros_shown = 0;
        return p;
    }
    // Kind 3 stands for the caller's own text. "DM" and "RR" spell none of the predefined texts
    // used in these tests, because a text that does is read back as its predefined kind and not as
    // 3.
    static diameter_radius_preferences diameter_radius() {
        diameter_radius_preferences p{};
        p.diameter_symbol_kind = 3;
        std::strcpy(p.diameter_symbol, "DM");
        p.radius_symbol_kind = 3;
        std::strcpy(p.radius_symbol, "RR");
        p.placement = 4;
        p.text_above_leader = 7;
        p.symbol_to_text_distance = 1.875;
        p.folded_radius_angle = 33.5;
        return p;
    }
    // Needs the path written in SetUp and is therefore not static. The path with its terminator
    // has to fit the file name field, since the copy does not check the length.
    hatch_fill_preferences hatch() const {
        hatch_fill_preferences p{};
        p.hatch_distance = 2.625;
        p.hatch_angle = 22.5;
        p.hatch_tolerance = 0.0375;
        std::strcpy(p.file_name, hatch_path.c_str());
        std::strcpy(p.material, "BRONZE");
        p.fill_material = 6;
        p.fill_scale = 1.375;
        p.fill_angle = 17.5;
        p.color = 101;
        p.width = 2;
        return p;
    }

    int thin = 0, bold = 0;
    std::string hatch_path, other_form;
};

// One row of a table of refusals: what it breaks, how, and the code.
template <class R>
struct Refusal {
    const char* what;
    std::function<void(R&)> change;
    // The status that the set has to answer. Where a row breaks two rules, this is the code of the
    // rule that is checked first.
    int code;
};

// Each row breaks the valid record its way: the set answers the row's code
// and no record reads differently afterwards.
template <class R>
void expect_refusals(const R& valid, int (*set)(const R*), const std::vector<Refusal<R>>& rows) {
    // The rows that break two fields at once pin the order of the checks. If the rules were
    // checked in another order, the set would still refuse the record but with the other code, and
    // the row would fail.
    for (const Refusal<R>& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from a new copy of the valid record, so what an earlier row broke cannot
        // be the cause of this row's code.
        R p = valid;
        row.change(p);
        // The readings take in the seven records and not just the one being set, so a refused set
        // that touched a neighbouring topic would be noticed too.
        Topics before, after;
        ask_all(before);
        EXPECT_EQ(set(&p), row.code);
        ask_all(after);
        EXPECT_TRUE(same(before, after));
    }
}

// Each row moves the valid record to a limit that its rule still takes: the
// set answers 0 and the record reads back as set.
template <class R>
void expect_accepted(const R& valid, int (*set)(const R*), int (*ask)(R*),
                     const std::vector<std::pair<const char*, std::function<void(R&)>>>& rows) {
    // The accepted records are really stored, so a row starts with the settings that the row
    // before it left. This does no harm, as each row sets the whole record again and compares with
    // what it set.
    for (const auto& [what, change] : rows) {
        SCOPED_TRACE(what);
        R p = valid;
        change(p);
        EXPECT_EQ(set(&p), 0);
        // Zeroed before the ask, so a field that the ask leaves out differs from the value set,
        // unless that value is 0.
        R back{};
        EXPECT_EQ(ask(&back), 0);
        expect_same(p, back);
    }
}

// ---- round trips ----

TEST_F(TopicsTest, EveryRecordReadsBackAsSetAlsoWithoutASession) {
    // The values stand in the order of the members of Topics. The records are built before the
    // first set, so the calls below use exactly what is compared later.
    const Topics set_records{dimension(), line_arrow(), lettering(), symbol(), units(), diameter_radius(), hatch()};
    ASSERT_EQ(KX_DRF_set_dimension_preferences(&set_records.dimension), 0);
    ASSERT_EQ(KX_DRF_set_line_arrow_preferences(&set_records.line_arrow), 0);
    ASSERT_EQ(KX_DRF_set_lettering_preferences(&set_records.lettering), 0);
    ASSERT_EQ(KX_DRF_set_symbol_preferences(&set_records.symbol), 0);
    ASSERT_EQ(KX_DRF_set_units_format_preferences(&set_records.units), 0);
    ASSERT_EQ(KX_DRF_set_diameter_radius_preferences(&set_records.diameter_radius), 0);
    ASSERT_EQ(KX_DRF_set_hatch_fill_preferences(&set_records.hatch), 0);
    Topics read;
    ask_all(read);
    // The comparison goes field by field and not through same(): angles may come back rounded, and
    // the padding of the records built here is not known to be zero.
    expect_same(set_records.dimension, read.dimension);
    expect_same(set_records.line_arrow, read.line_arrow);
    expect_same(set_records.lettering, read.lettering);
    expect_same(set_records.symbol, read.symbol);
    expect_same(set_records.units, read.units);
    expect_same(set_records.diameter_radius, read.diameter_radius);
    expect_same(set_records.hatch, read.hatch);
    // The asks make no initialisation check: the same records come back
    // once the session is closed.
    kx_reset_session_for_tests();
    // Makes sure that the reset took effect; otherwise the readings below would say nothing about
    // asks without a session.
    ASSERT_FALSE(KX_is_initialized());
    Topics closed;
    ask_all(closed);
    // Both sides came through ask_all, so here the bytes have to agree, rounding included.
    EXPECT_TRUE(same(read, closed));
}

TEST_F(TopicsTest, SymbolKindsGiveTheirTextsAndAMaterialItsSpellingInTheFile) {
    diameter_radius_preferences p = diameter_radius();
    // Kind 2 of the diameter and kind 5 of the radius are predefined. The record still carries
    // "DM" and "RR" from the valid record, and neither may come back.
    p.diameter_symbol_kind = 2, p.radius_symbol_kind = 5;  // the caller's texts are not used
    ASSERT_EQ(KX_DRF_set_diameter_radius_preferences(&p), 0);
    diameter_radius_preferences back{};
    // The text fills its field: the bytes after it are zeros.
    std::memset(back.diameter_symbol, 'x', sizeof back.diameter_symbol);
    // The field holds 'x' in all its bytes before this call, so a zero found behind the text was
    // written by the ask.
    ASSERT_EQ(KX_DRF_ask_diameter_radius_preferences(&back), 0);
    EXPECT_EQ(back.diameter_symbol_kind, 2);
    EXPECT_STREQ(back.diameter_symbol, "<O>");
    // "<O>" has three characters, so the bytes from index 3 to the end of the field are its
    // terminator and the filling, and the comparison covers them all.
    const char zeros[KX_DRF_SYMBOL_TEXT_SIZE - 3] = {};
    EXPECT_EQ(std::memcmp(back.diameter_symbol + 3, zeros, sizeof zeros), 0);
    EXPECT_EQ(back.radius_symbol_kind, 5);
    EXPECT_STREQ(back.radius_symbol, "CR");
    // A user text that spells a predefined one is that kind.
    p.radius_symbol_kind = 3;
    std::strcpy(p.radius_symbol, "SR");
    ASSERT_EQ(KX_DRF_set_diameter_radius_preferences(&p), 0);
    ASSERT_EQ(KX_DRF_ask_diameter_radius_preferences(&back), 0);
    // Set as kind 3 with the text "SR" and read as kind 4: the kind follows from the text that is
    // stored. A caller cannot count on reading 3 after setting 3.
    EXPECT_EQ(back.radius_symbol_kind, 4);
    // The material is looked up without case and reads back as the file
    // spells it.
    hatch_fill_preferences h = hatch();
    std::strcpy(h.material, "Steel");
    ASSERT_EQ(KX_DRF_set_hatch_fill_preferences(&h), 0);
    hatch_fill_preferences hb{};
    ASSERT_EQ(KX_DRF_ask_hatch_fill_preferences(&hb), 0);
    // Set as "Steel" and read as "STEEL", which is why the material of a record meant to read back
    // unchanged has to use the file's spelling.
    EXPECT_STREQ(hb.material, "STEEL");
    EXPECT_STREQ(hb.file_name, hatch_path.c_str());
}

// The texts cross in the caller's code set: a Latin-1 caller's byte 0xD8 is
// one character inside and comes back as the same byte, in the topic record
// and in the whole record.
TEST_F(TopicsTest, SymbolTextsInTheCallersCodeSet) {
    host::text::set_codeset(TEXT_CODESET_LATIN1);
    diameter_radius_preferences p = diameter_radius();
    // The escape ends before the R, because R is no hexadecimal digit. A letter from A to F in
    // that place would become part of the escape.
    std::strcpy(p.radius_symbol, "\xD8R");
    std::strcpy(p.diameter_symbol, "\xD8\xB5");
    ASSERT_EQ(KX_DRF_set_diameter_radius_preferences(&p), 0);
    diameter_radius_preferences back{};
    ASSERT_EQ(KX_DRF_ask_diameter_radius_preferences(&back), 0);
    EXPECT_STREQ(back.radius_symbol, "\xD8R");
    EXPECT_STREQ(back.diameter_symbol, "\xD8\xB5");
    // The whole record comes as two arrays and two texts. The texts are read again here because
    // this second ask must convert them to the caller's code set as well.
    int ints[KX_DRF_INT_PREFERENCES];
    double reals[KX_DRF_REAL_PREFERENCES];
    char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, diameter[KX_DRF_SYMBOL_TEXT_SIZE] = {};
    ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, diameter), 0);
    EXPECT_STREQ(radius, "\xD8R");
    EXPECT_STREQ(diameter, "\xD8\xB5");
}

// A conversion that fails answers its status: the radius text first, the
// diameter text only after it; the other fields are copied in every case.
TEST_F(TopicsTest, AFailedConversionStopsTheTextsAfterIt) {
    const diameter_radius_preferences p = diameter_radius();
    ASSERT_EQ(KX_DRF_set_diameter_radius_preferences(&p), 0);
    // The radius text is the first conversion and the diameter text the second, so failing call 1
    // stops both texts and failing call 2 stops the diameter text alone.
    for (int nth : {1, 2}) {
        SCOPED_TRACE(nth);
        diameter_radius_preferences back{};
        // A text that the ask does not reach keeps this word, which tells a skipped conversion
        // from one that gave an empty text.
        std::strcpy(back.radius_symbol, "untouched");
        std::strcpy(back.diameter_symbol, "untouched");
        ctl::raise_on("TEXT_to_locale_sized", kHostCode, nth);
        EXPECT_EQ(KX_DRF_ask_diameter_radius_preferences(&back), kHostCode);
        ctl::clear_scripts();
        // With the second call failing, the radius text has already been handed over as "RR". A
        // failed ask can thus leave a record that is partly new, and its status has to be looked
        // at before the texts are used.
        EXPECT_STREQ(back.radius_symbol, nth == 1 ? "untouched" : "RR");
        EXPECT_STREQ(back.diameter_symbol, "untouched");
        EXPECT_EQ(back.diameter_symbol_kind, 3);
        EXPECT_EQ(back.radius_symbol_kind, 3);
        EXPECT_EQ(back.placement, 4);
        EXPECT_EQ(back.text_above_leader, 7);
        EXPECT_DOUBLE_EQ(back.symbol_to_text_distance, 1.875);
        EXPECT_NEAR(back.folded_radius_angle, 33.5, 1e-9);
    }
    // The texts that the two failed asks worked with have been released.
    EXPECT_EQ(host::text::live_texts(), 0);
}

// ---- first failures ----

TEST_F(TopicsTest, DimensionRefusals) {
    using R = dimension_preferences;
    // The order that the pairs show is tolerance type, placement, displays, orientation,
    // denominators, decimal places, then the reals. The denominators come before the places
    // although their code is the higher one. Powers of two such as 1, 2, 8, 32 and 64 are taken as
    // denominators; 0, 3, 12 and 128 are refused.
    expect_refusals<R>(dimension(), KX_DRF_set_dimension_preferences,
                       {
                           {"tolerance type 0", [](R& p) { p.tolerance_type = 0; }, 1175095},
                           {"tolerance type 14", [](R& p) { p.tolerance_type = 14; }, 1175095},
                           {"type 14 before a bad orientation",
                            [](R& p) { p.tolerance_type = 14, p.dimension_orientation = 6; }, 1175095},
                           {"placement 4", [](R& p) { p.text_arrow_placement = 4; }, 1175096},
                           {"placement 0 before a bad display",
                            [](R& p) { p.text_arrow_placement = 0, p.extension_line_display = 5; }, 1175096},
                           {"extension line display 5", [](R& p) { p.extension_line_display = 5; }, 1175097},
                           {"arrow display 0", [](R& p) { p.arrow_display = 0; }, 1175098},
                           {"orientation 6", [](R& p) { p.dimension_orientation = 6; }, 1175099},
                           {"orientation before the denominators",
                            [](R& p) { p.dimension_orientation = 0, p.fraction_denominators[0] = 3; }, 1175099},
                           {"denominator 3", [](R& p) { p.fraction_denominators[0] = 3; }, 1175101},
                           {"second denominator 128", [](R& p) { p.fraction_denominators[1] = 128; }, 1175101},
                           {"denominator 0", [](R& p) { p.fraction_denominators[1] = 0; }, 1175101},
                           {"denominators before the places",
                            [](R& p) { p.decimal_places[0] = 10, p.fraction_denominators[1] = 12; }, 1175101},
                           {"first places -1", [](R& p) { p.decimal_places[0] = -1; }, 1175100},
                           {"sixth places 10", [](R& p) { p.decimal_places[5] = 10; }, 1175100},
                           {"a tolerance value NaN", [](R& p) { p.tolerance_values[3] = kNaN; }, 1105004},
                           {"chamfer angle infinite", [](R& p) { p.chamfer_angle = kInf; }, 1105004},
                           {"places before an unchecked real",
                            [](R& p) { p.decimal_places[2] = 10, p.tolerance_values[0] = kNaN; }, 1175100},
                       });
    // Together with the refusals these rows fix the limits from both sides: type 13 is taken and
    // 14 refused, 9 decimal places are taken and 10 refused, denominator 64 is taken and 128
    // refused.
    expect_accepted<R>(dimension(), KX_DRF_set_dimension_preferences, KX_DRF_ask_dimension_preferences,
                       {
                           {"lowest",
                            [](R& p) {
                                p.tolerance_type = 1, p.text_arrow_placement = 1, p.extension_line_display = 1;
                                p.arrow_display = 1, p.dimension_orientation = 1;
                                p.fraction_denominators[0] = 1, p.fraction_denominators[1] = 2;
                                // Zero is a valid number of places, unlike the choices above it,
                                // which start at 1.
                                for (int& d : p.decimal_places) d = 0;
                            }},
                           {"highest",
                            [](R& p) {
                                p.tolerance_type = 13, p.text_arrow_placement = 3, p.extension_line_display = 4;
                                p.arrow_display = 4, p.dimension_orientation = 5;
                                p.fraction_denominators[0] = 64, p.fraction_denominators[1] = 16;
                                for (int& d : p.decimal_places) d = 9;
                            }},
                       });
}

TEST_F(TopicsTest, LineArrowRefusals) {
    using R = line_arrow_preferences;
    // Three stages precede the lines: the range of the two arrow types, the fill rule between
    // them, then the leader. The lengths follow in field order with a code of their own each, also
    // for a NaN, while the two angles answer the general code. Arrowhead length and dot diameter
    // must be above 0; the other distances must not be negative. Lines are checked one after the
    // other, so a bad width in the first wins over a bad colour in the second.
    expect_refusals<R>(
        line_arrow(), KX_DRF_set_line_arrow_preferences,
        {
            {"first arrow -2", [](R& p) { p.first_arrow_type = -2; }, 1175102},
            {"second arrow 7", [](R& p) { p.second_arrow_type = 7; }, 1175102},
            {"filled 1 with open 0", [](R& p) { p.first_arrow_type = 1, p.second_arrow_type = 0; }, 1175121},
            {"open -1 with filled 4", [](R& p) { p.first_arrow_type = -1, p.second_arrow_type = 4; }, 1175121},
            {"filled 4 with open 0", [](R& p) { p.first_arrow_type = 4, p.second_arrow_type = 0; }, 1175121},
            {"a bad arrow before the fill rule", [](R& p) { p.first_arrow_type = 1, p.second_arrow_type = -3; },
             1175102},
            {"the fill rule before the leader",
             [](R& p) { p.first_arrow_type = 0, p.second_arrow_type = 1, p.leader_location = 0; }, 1175121},
            {"leader location 4", [](R& p) { p.leader_location = 4; }, 1175103},
            {"the leader before the reals", [](R& p) { p.leader_location = 0, p.arrowhead_length = 0; }, 1175103},
            {"arrowhead length 0", [](R& p) { p.arrowhead_length = 0; }, 1175122},
            {"arrowhead length NaN", [](R& p) { p.arrowhead_length = kNaN; }, 1175122},
            {"dot diameter -0.5", [](R& p) { p.dot_diameter = -0.5; }, 1175123},
            {"stub length -0.001", [](R& p) { p.stub_length = -0.001; }, 1175124},
            {"stub length -infinite", [](R& p) { p.stub_length = -kInf; }, 1175124},
            {"text to line -0.25", [](R& p) { p.text_to_line_distance = -0.25; }, 1175125},
            {"past the arrow NaN", [](R& p) { p.line_past_arrow_distance = kNaN; }, 1175126},
            {"first position -1.5", [](R& p) { p.first_position_to_line_distance = -1.5; }, 1175127},
            {"second position -1.5", [](R& p) { p.second_position_to_line_distance = -1.5; }, 1175128},
            {"the reals in field order", [](R& p) { p.dot_diameter = 0, p.stub_length = -1; }, 1175123},
            {"the reals before the lines", [](R& p) { p.second_position_to_line_distance = -1, p.lines[0].color = 0; },
             1175128},
            {"line colour 0", [](R& p) { p.lines[0].color = 0; }, 1175104},
            {"line colour 217", [](R& p) { p.lines[2].color = 217; }, 1175104},
            {"line font 8", [](R& p) { p.lines[3].font = 8; }, 1175105},
            {"line font 0", [](R& p) { p.lines[1].font = 0; }, 1175105},
            {"line width 4", [](R& p) { p.lines[5].width = 4; }, 1175106},
            {"the first line before the second", [](R& p) { p.lines[1].color = 0, p.lines[0].width = 0; }, 1175106},
            {"arrowhead angle NaN", [](R& p) { p.arrowhead_angle = kNaN; }, 1105004},
            {"oblique angle infinite", [](R& p) { p.oblique_angle = kInf; }, 1105004},
        });
    // The fill rule is about mixing: two filled types go together, two open ones do as well, and
    // type 6 may stand next to a filled one. The distances that may be 0 are set to 0 here, to
    // show that their rule refuses negative values and not zero.
    expect_accepted<R>(line_arrow(), KX_DRF_set_line_arrow_preferences, KX_DRF_ask_line_arrow_preferences,
                       {
                           {"filled 1 and 4", [](R& p) { p.first_arrow_type = 1, p.second_arrow_type = 4; }},
                           {"open -1 and 0", [](R& p) { p.first_arrow_type = -1, p.second_arrow_type = 0; }},
                           {"6 and filled 1", [](R& p) { p.first_arrow_type = 6, p.second_arrow_type = 1; }},
                           {"distances 0 and leader 1",
                            [](R& p) {
                                p.leader_location = 1, p.stub_length = 0, p.text_to_line_distance = 0;
                                p.line_past_arrow_distance = 0, p.first_position_to_line_distance = 0;
                                p.second_position_to_line_distance = 0;
                            }},
                           {"attributes at their limits",
                            [](R& p) {
                                // Colour, font and width at their lowest, and in the next line at
                                // their highest: colours run from 1 to 216, line fonts from 1 to 7
                                // and widths from 1 to 3.
                                p.lines[0] = {1, 1, 1};
                                p.lines[1] = {216, 7, 3};
                            }},
                       });
}

TEST_F(TopicsTest, LetteringRefusals) {
    using R = lettering_preferences;
    // bold is the last font that SetUp added, so a number five above it is not in the part's
    // table.
    const int missing = bold + 5;  // no font of the part
    // The codes of the four factors run on from group to group: 1175133 plus 4 for each group
    // before it plus the place of the field. For the line space of the general text, the fourth
    // group and fourth field, that is 1175133 + 12 + 3 = 1175148. The fonts, colours and widths
    // share the same three codes as lines do, so such a code does not tell which group was wrong.
    expect_refusals<R>(
        lettering(), KX_DRF_set_lettering_preferences,
        {
            {"alignment 10", [](R& p) { p.text_alignment = 10; }, 1175107},
            {"alignment 0 before the justification", [](R& p) { p.text_alignment = 0, p.horizontal_justification = 4; },
             1175107},
            {"justification 4", [](R& p) { p.horizontal_justification = 4; }, 1175150},
            {"frame height 0", [](R& p) { p.frame_height_factor = 0; }, 1175151},
            {"dimension text size 0", [](R& p) { p.dimension_text.size = 0; }, 1175133},
            {"dimension character space -1", [](R& p) { p.dimension_text.character_space_factor = -1; }, 1175134},
            {"appended character space 0", [](R& p) { p.appended_text.character_space_factor = 0; }, 1175138},
            {"tolerance aspect ratio NaN", [](R& p) { p.tolerance_text.aspect_ratio = kNaN; }, 1175143},
            {"general line space 0", [](R& p) { p.general_text.line_space_factor = 0; }, 1175148},
            {"general text font of no part", [missing](R& p) { p.general_text.text.font = missing; }, 1175105},
            {"general text colour 217", [](R& p) { p.general_text.text.color = 217; }, 1175104},
            {"tolerance text width 0", [](R& p) { p.tolerance_text.text.width = 0; }, 1175106},
            {"a group's reals before its attribute",
             [missing](R& p) { p.appended_text.text.font = missing, p.appended_text.aspect_ratio = 0; }, 1175139},
            {"one group before the next",
             [missing](R& p) { p.appended_text.text.font = missing, p.tolerance_text.size = 0; }, 1175105},
            {"the first group before the last",
             [missing](R& p) { p.dimension_text.size = 0, p.general_text.text.font = missing; }, 1175133},
            {"text angle NaN", [](R& p) { p.text_angle = kNaN; }, 1105004},
        });
    // The limits of the alignment are 1 and 9 and those of the justification 1 and 3. A text font
    // may be 0, unlike a line font, since a text font is looked up among the part's fonts and a
    // line font is held to 1 to 7.
    expect_accepted<R>(lettering(), KX_DRF_set_lettering_preferences, KX_DRF_ask_lettering_preferences,
                       {
                           {"lowest",
                            [](R& p) {
                                p.text_alignment = 1, p.horizontal_justification = 1;
                                p.general_text.text = {1, 0, 1};  // Blockfont
                            }},
                           {"highest",
                            [](R& p) {
                                p.text_alignment = 9, p.horizontal_justification = 3;
                                p.general_text.text.color = 216, p.general_text.text.width = 3;
                            }},
                       });
}

TEST_F(TopicsTest, SymbolRefusals) {
    using R = symbol_preferences;
    // The size is checked before the lines. In the third line the colour and the width are still
    // checked; just the font is left free, as the accepted rows show.
    expect_refusals<R>(
        symbol(), KX_DRF_set_symbol_preferences,
        {
            {"size 0", [](R& p) { p.id_symbol_size = 0; }, 1175149},
            {"the size before the lines", [](R& p) { p.id_symbol_size = -1, p.lines[0].color = 0; }, 1175149},
            {"first colour 0", [](R& p) { p.lines[0].color = 0; }, 1175104},
            {"second font 8", [](R& p) { p.lines[1].font = 8; }, 1175105},
            {"third colour 217", [](R& p) { p.lines[2].color = 217; }, 1175104},
            {"third width 0", [](R& p) { p.lines[2].width = 0; }, 1175106},
            {"fourth font 0", [](R& p) { p.lines[3].font = 0; }, 1175105},
            {"sixth width 4", [](R& p) { p.lines[5].width = 4; }, 1175106},
            {"size NaN", [](R& p) { p.id_symbol_size = kNaN; }, 1175149},
        });
    // A negative font in the third line is stored and read back as it is, so no later step
    // corrects it.
    expect_accepted<R>(symbol(), KX_DRF_set_symbol_preferences, KX_DRF_ask_symbol_preferences,
                       {
                           {"third font -5", [](R& p) { p.lines[2].font = -5; }},
                           {"limits",
                            [](R& p) {
                                p.lines[0] = {1, 1, 1};
                                p.lines[5] = {216, 7, 3};
                            }},
                       });
}

TEST_F(TopicsTest, UnitsFormatRefusals) {
    using R = units_format_preferences;
    // The fields are choices numbered from 1, each with a code of its own and its own upper limit.
    // Both rows for the suppressed zeros, 0 and 5, are needed to fix the range 1 to 4. The two
    // flags for leading zeros have no row here, as no refusal is tested for them.
    expect_refusals<R>(
        units(), KX_DRF_set_units_format_preferences,
        {
            {"linear units 6", [](R& p) { p.linear_units = 6; }, 1175108},
            {"linear units 0 before the point", [](R& p) { p.linear_units = 0, p.decimal_point = 3; }, 1175108},
            {"fraction type 5", [](R& p) { p.linear_fraction_type = 5; }, 1175109},
            {"decimal point 3", [](R& p) { p.decimal_point = 3; }, 1175110},
            {"tolerance placement 0", [](R& p) { p.tolerance_placement = 0; }, 1175111},
            {"angular nominal 5", [](R& p) { p.angular_nominal_format = 5; }, 1175112},
            {"angular tolerance 0", [](R& p) { p.angular_tolerance_format = 0; }, 1175152},
            {"angular tolerance before suppress",
             [](R& p) { p.angular_tolerance_format = 5, p.angular_suppress_zeros = 0; }, 1175152},
            {"suppress zeros 0", [](R& p) { p.angular_suppress_zeros = 0; }, 1175153},
            {"suppress zeros 5", [](R& p) { p.angular_suppress_zeros = 5; }, 1175153},
            {"dual format 6", [](R& p) { p.dual_format = 6; }, 1175113},
            {"dual units 0", [](R& p) { p.dual_units = 0; }, 1175114},
            {"dual fraction 5", [](R& p) { p.dual_fraction_type = 5; }, 1175115},
        });
    // The highest values differ: 5 for the linear units, the dual units and the dual format, 4 for
    // the fraction types and the angular formats, 3 for the tolerance placement and 2 for the
    // decimal point.
    expect_accepted<R>(units(), KX_DRF_set_units_format_preferences, KX_DRF_ask_units_format_preferences,
                       {
                           {"lowest",
                            [](R& p) {
                                p.linear_units = p.linear_fraction_type = p.decimal_point = 1;
                                p.tolerance_placement = p.angular_nominal_format = p.angular_tolerance_format = 1;
                                p.angular_suppress_zeros = p.dual_format = p.dual_units = p.dual_fraction_type = 1;
                            }},
                           {"highest",
                            [](R& p) {
                                p.linear_units = 5, p.linear_fraction_type = 4, p.decimal_point = 2;
                                p.tolerance_placement = 3, p.angular_nominal_format = 4;
                                p.angular_tolerance_format = 4, p.angular_suppress_zeros = 4;
                                p.dual_format = 5, p.dual_units = 5, p.dual_fraction_type = 4;
                            }},
                       });
}

TEST_F(TopicsTest, DiameterRadiusRefusals) {
    using R = diameter_radius_preferences;
    // The diameter has the kinds 1 to 4 and the radius 1 to 5, so 5 is refused for one and taken
    // for the other. The text above the leader starts at 0 and ends at 8. A distance that is not a
    // number answers the distance's own code, whereas the angle answers the general one.
    expect_refusals<R>(
        diameter_radius(), KX_DRF_set_diameter_radius_preferences,
        {
            {"diameter kind 5", [](R& p) { p.diameter_symbol_kind = 5; }, 1175116},
            {"diameter before radius", [](R& p) { p.diameter_symbol_kind = 0, p.radius_symbol_kind = 6; }, 1175116},
            {"radius kind 6", [](R& p) { p.radius_symbol_kind = 6; }, 1175117},
            {"placement 0", [](R& p) { p.placement = 0; }, 1175118},
            {"text above leader 9", [](R& p) { p.text_above_leader = 9; }, 1175119},
            {"text above leader -1", [](R& p) { p.text_above_leader = -1; }, 1175119},
            {"distance -0.5", [](R& p) { p.symbol_to_text_distance = -0.5; }, 1175129},
            {"distance NaN", [](R& p) { p.symbol_to_text_distance = kNaN; }, 1175129},
            {"folded angle NaN", [](R& p) { p.folded_radius_angle = kNaN; }, 1105004},
        });
    // The distance may be 0, as the lowest row shows. The angle keeps its value from the valid
    // record in both rows.
    expect_accepted<R>(diameter_radius(), KX_DRF_set_diameter_radius_preferences,
                       KX_DRF_ask_diameter_radius_preferences,
                       {
                           {"lowest",
                            [](R& p) {
                                p.diameter_symbol_kind = 1, p.radius_symbol_kind = 1;
                                // The set does not use these texts for a predefined kind, but the
                                // ask gives the predefined ones and the comparison looks at them.
                                // The row therefore has to carry the words that belong to kind 1,
                                // or the records would differ.
                                std::strcpy(p.diameter_symbol, "DIA"), std::strcpy(p.radius_symbol, "R");
                                p.placement = 1, p.text_above_leader = 0, p.symbol_to_text_distance = 0;
                            }},
                           {"highest",
                            [](R& p) {
                                p.diameter_symbol_kind = 4, p.radius_symbol_kind = 5;
                                // Kind 4 of the diameter reads back as "S<O>" and kind 5 of the
                                // radius as "CR", so these are the words to compare with.
                                std::strcpy(p.diameter_symbol, "S<O>"), std::strcpy(p.radius_symbol, "CR");
                                p.placement = 5, p.text_above_leader = 8;
                            }},
                       });
}

TEST_F(TopicsTest, HatchFillRefusals) {
    using R = hatch_fill_preferences;
    const std::string other = other_form;
    // The file comes first: it has to open, have the right form and hold the material before a
    // number is looked at. Then follow hatch distance, fill scale, hatch tolerance and fill
    // material, with colour before width. The scale comes before the tolerance, as the row with
    // both wrong shows. An empty material name is refused like an unknown one.
    expect_refusals<R>(
        hatch(), KX_DRF_set_hatch_fill_preferences,
        {
            {"no such file", [](R& p) { std::strcpy(p.file_name, "/nonexistent/hatch.def"); }, 1175056},
            {"a file of another form", [&](R& p) { std::strcpy(p.file_name, other.c_str()); }, 1175094},
            {"a material not in the file, before the numbers",
             [](R& p) { std::strcpy(p.material, "COPPER"), p.hatch_distance = 0; }, 1175058},
            {"no material", [](R& p) { p.material[0] = '\0'; }, 1175058},
            {"hatch distance 0", [](R& p) { p.hatch_distance = 0; }, 1175130},
            {"distance before scale", [](R& p) { p.hatch_distance = -1, p.fill_scale = 0; }, 1175130},
            {"fill scale 0", [](R& p) { p.fill_scale = 0; }, 1175131},
            {"scale before tolerance", [](R& p) { p.fill_scale = kNaN, p.hatch_tolerance = 0; }, 1175131},
            {"hatch tolerance 0", [](R& p) { p.hatch_tolerance = 0; }, 1175132},
            {"tolerance before material", [](R& p) { p.hatch_tolerance = -1, p.fill_material = 0; }, 1175132},
            {"fill material 11", [](R& p) { p.fill_material = 11; }, 1175120},
            {"fill material 0", [](R& p) { p.fill_material = 0; }, 1175120},
            {"colour 217", [](R& p) { p.color = 217; }, 1175104},
            {"colour before width", [](R& p) { p.color = 0, p.width = 0; }, 1175104},
            {"width 4", [](R& p) { p.width = 4; }, 1175106},
            {"hatch angle NaN", [](R& p) { p.hatch_angle = kNaN; }, 1105004},
            {"fill angle infinite", [](R& p) { p.fill_angle = -kInf; }, 1105004},
        });
    // The material names match the file's spelling, because expect_same compares them with their
    // case. The fill material runs from 1 to 10.
    expect_accepted<R>(hatch(), KX_DRF_set_hatch_fill_preferences, KX_DRF_ask_hatch_fill_preferences,
                       {
                           {"lowest",
                            [](R& p) {
                                std::strcpy(p.material, "IRON");
                                p.fill_material = 1, p.color = 1, p.width = 1;
                            }},
                           {"highest",
                            [](R& p) {
                                std::strcpy(p.material, "STEEL");
                                p.fill_material = 10, p.color = 216, p.width = 3;
                            }},
                       });
    // Counted after the refusals and the accepted rows together, so a set that refuses the
    // material or a number must have closed the file as well.
    EXPECT_EQ(host::cfi::open_channels(), 0);
}

// The material is always looked for: a file that cannot be opened refuses
// the record, and the file is closed after every look.
TEST_F(TopicsTest, HatchFileThatCannotBeOpenedAndTheLookupSteps) {
    const hatch_fill_preferences p = hatch();
    Topics before, after;
    ask_all(before);
    // The scripted -5 makes the open fail although the file is there. The caller gets the same
    // code as for a missing file.
    ctl::return_status("fm1010_", -5);
    EXPECT_EQ(KX_DRF_set_hatch_fill_preferences(&p), 1175056);
    ctl::clear_scripts();
    ask_all(after);
    EXPECT_TRUE(same(before, after));
    // The step that follows a successful open was not reached.
    EXPECT_EQ(ctl::call_count("k25h7pb_"), 0);

    // Cleared so that the order checked below comes from this one set and not from the failed one
    // before it.
    ctl::clear_journal();
    ASSERT_EQ(KX_DRF_set_hatch_fill_preferences(&p), 0);
    // The checks form a chain: the name is expanded, the file opened, searched and closed, and the
    // settings are stored after that. Storing last is what lets a refused material leave the
    // settings alone and the file closed.
    EXPECT_TRUE(ctl::called_before("ANN_XHATCH_expand_filename", "k25h7c_"));
    EXPECT_TRUE(ctl::called_before("k25h7c_", "fm1010_"));
    EXPECT_TRUE(ctl::called_before("fm1010_", "k25h7pb_"));
    EXPECT_TRUE(ctl::called_before("k25h7pb_", "fm1400_"));
    EXPECT_TRUE(ctl::called_before("fm1400_", "ANN_GBL_set_hatch_fill_preferences"));
    EXPECT_EQ(host::cfi::open_channels(), 0);
}

// A text font is one of the work part's: a general-text font the part lacks
// refuses the record although every other group is valid.
TEST_F(TopicsTest, GeneralTextFontThePartLacks) {
    // Stored once as it is, which proves that the record is valid before its font is changed.
    lettering_preferences p = lettering();
    ASSERT_EQ(KX_DRF_set_lettering_preferences(&p), 0);
    Topics before, after;
    ask_all(before);
    // One above the highest font of the part, and the number that the next font added will get.
    p.general_text.text.font = bold + 1;
    // A second, valid change in the first group. If the set stored group by group while checking,
    // this size would show up in the reading after the refusal.
    p.dimension_text.size = 2.0625;
    EXPECT_EQ(KX_DRF_set_lettering_preferences(&p), 1175105);
    ask_all(after);
    EXPECT_TRUE(same(before, after));
    // Once the part has that font, the same record is taken.
    EXPECT_EQ(JQFONT_add_font("wide", JQFONT_ask_fte_tag_of_part(part)), bold + 1);
    // Nothing in the record has changed since the refusal, so the part's font table alone decides.
    EXPECT_EQ(KX_DRF_set_lettering_preferences(&p), 0);
}

// ---- null records, the session, host errors ----

TEST_F(TopicsTest, NullRecordsAndTheSession) {
    struct Case {
        const char* what;
        std::function<int()> call;
        // Tells the sets from the asks, because without a session they answer a null record
        // differently.
        bool set;
    };
    const std::vector<Case> cases = {
        {"ask dimension", [] { return KX_DRF_ask_dimension_preferences(nullptr); }, false},
        {"set dimension", [] { return KX_DRF_set_dimension_preferences(nullptr); }, true},
        {"ask line arrow", [] { return KX_DRF_ask_line_arrow_preferences(nullptr); }, false},
        {"set line arrow", [] { return KX_DRF_set_line_arrow_preferences(nullptr); }, true},
        {"ask lettering", [] { return KX_DRF_ask_lettering_preferences(nullptr); }, false},
        {"set lettering", [] { return KX_DRF_set_lettering_preferences(nullptr); }, true},
        {"ask symbol", [] { return KX_DRF_ask_symbol_preferences(nullptr); }, false},
        {"set symbol", [] { return KX_DRF_set_symbol_preferences(nullptr); }, true},
        {"ask units", [] { return KX_DRF_ask_units_format_preferences(nullptr); }, false},
        {"set units", [] { return KX_DRF_set_units_format_preferences(nullptr); }, true},
        {"ask diameter radius", [] { return KX_DRF_ask_diameter_radius_preferences(nullptr); }, false},
        {"set diameter radius", [] { return KX_DRF_set_diameter_radius_preferences(nullptr); }, true},
        {"ask hatch", [] { return KX_DRF_ask_hatch_fill_preferences(nullptr); }, false},
        {"set hatch", [] { return KX_DRF_set_hatch_fill_preferences(nullptr); }, true},
    };
    // With a session open, sets and asks answer a null record with the same code.
    for (const Case& c : cases) EXPECT_EQ(c.call(), 1105004) << c.what;
    // Without a session a set refuses first of all, a null record too; an
    // ask still answers for its record.
    kx_reset_session_for_tests();
    // The sets check the session before the record and answer 1105000; the asks have no session
    // check and still find the null.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.set ? 1105000 : 1105004) << c.what;
    const dimension_preferences d = dimension();
    EXPECT_EQ(KX_DRF_set_dimension_preferences(&d), 1105000);
    // Cleared after the first refused set, so the count below belongs to the units set and shows
    // that the host's store was not called for a valid record either.
    ctl::clear_journal();
    const units_format_preferences u = units();
    EXPECT_EQ(KX_DRF_set_units_format_preferences(&u), 1105000);
    EXPECT_EQ(ctl::call_count("ANN_GBL_set_units_format_preferences"), 0);
}

// The host's error in the one setting call is the status, and the settings
// stay; where steps follow the store (the symbol texts' release, the undo
// mark's removal), a failure there takes the store back.
TEST_F(TopicsTest, HostErrorsLeaveTheSettings) {
    // One reading before and one after cover three failures, each at a different point of a set:
    // in the store itself, during the checks, and after the store.
    Topics before, after;
    ask_all(before);
    const dimension_preferences d = dimension();
    ctl::raise_on("ANN_GBL_set_dimension_preferences", kHostCode);
    EXPECT_EQ(KX_DRF_set_dimension_preferences(&d), kHostCode);
    ctl::clear_scripts();
    const lettering_preferences l = lettering();
    // The lettering record has four fonts to check, and the error comes at the third call, when
    // the set is in the middle of its checks and nothing may have been stored yet.
    ctl::raise_on("JQFONT_is_font", kHostCode, 3);
    EXPECT_EQ(KX_DRF_set_lettering_preferences(&l), kHostCode);
    ctl::clear_scripts();
    const diameter_radius_preferences r = diameter_radius();
    // Here the store has already been made when the error comes, so the unchanged reading below
    // proves that it was taken back and not merely left out.
    ctl::raise_on("UNDO_JQ_delete_mark", kHostCode);
    EXPECT_EQ(KX_DRF_set_diameter_radius_preferences(&r), kHostCode);
    ctl::clear_scripts();
    ask_all(after);
    EXPECT_TRUE(same(before, after));
    // Each failed call has closed the error frames it opened; one left open would affect the
    // handling of later errors.
    EXPECT_EQ(ctl::frame_depth(), 0);
}

// ---- the whole record is the other view of the same settings ----

TEST_F(TopicsTest, TheWholeRecordShowsWhatTheTopicsSet) {
    // The seven records are set together and the whole record is read once, so a topic that wrote
    // into a place belonging to another would be seen below.
    const dimension_preferences d = dimension();
    const line_arrow_preferences la = line_arrow();
    const lettering_preferences le = lettering();
    const symbol_preferences sy = symbol();
    const units_format_preferences u = units();
    const diameter_radius_preferences dr = diameter_radius();
    const hatch_fill_preferences h = hatch();
    ASSERT_EQ(KX_DRF_set_dimension_preferences(&d), 0);
    ASSERT_EQ(KX_DRF_set_line_arrow_preferences(&la), 0);
    ASSERT_EQ(KX_DRF_set_lettering_preferences(&le), 0);
    ASSERT_EQ(KX_DRF_set_symbol_preferences(&sy), 0);
    ASSERT_EQ(KX_DRF_set_units_format_preferences(&u), 0);
    ASSERT_EQ(KX_DRF_set_diameter_radius_preferences(&dr), 0);
    ASSERT_EQ(KX_DRF_set_hatch_fill_preferences(&h), 0);
    int ints[KX_DRF_INT_PREFERENCES];
    double reals[KX_DRF_REAL_PREFERENCES];
    char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, diameter[KX_DRF_SYMBOL_TEXT_SIZE] = {};
    ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, diameter), 0);
    // dimension
    EXPECT_EQ(ints[6], 7);
    // The array's order is not that of the topic records: the tolerance type stands at 6 and the
    // text and arrow placement at 0. The indices below are fixed positions that callers of the
    // whole record use.
    EXPECT_EQ(ints[0], 2);
    // The first four decimal places stand in two pairs, 3 and 5 at the indices 3 and 4, 1 and 7 at
    // 22 and 23.
    EXPECT_EQ(ints[3], 3);
    EXPECT_EQ(ints[4], 5);
    EXPECT_EQ(ints[22], 1);
    EXPECT_EQ(ints[23], 7);
    // The two denominators are apart as well, the first at 5 and the second at 24.
    EXPECT_EQ(ints[5], 32);
    EXPECT_EQ(ints[24], 8);
    EXPECT_EQ(ints[9], 4);
    EXPECT_EQ(ints[14], 3);
    EXPECT_EQ(ints[32], 4);
    EXPECT_DOUBLE_EQ(reals[1], 0.0125);
    // This is the fourth tolerance value, while the first one stands at index 1; the six are not
    // in one row.
    EXPECT_DOUBLE_EQ(reals[25], -0.29);
    // Angles are compared with a tolerance, as they come back through radians; the plain reals
    // have to agree as doubles.
    EXPECT_NEAR(reals[49], 37.5, 1e-9);
    // line and arrow
    EXPECT_EQ(ints[28], 3);
    // The six lines take three places each from here, colour, font and width. The third line's
    // colour is at 41 + 2 * 3 = 47, and the sixth line's width at 41 + 5 * 3 + 2 = 58.
    EXPECT_EQ(ints[41], 12);
    EXPECT_EQ(ints[47], 200);
    EXPECT_EQ(ints[58], 3);
    EXPECT_DOUBLE_EQ(reals[5], 4.25);
    EXPECT_DOUBLE_EQ(reals[6], 1.375);
    EXPECT_DOUBLE_EQ(reals[8], 6.125);
    EXPECT_DOUBLE_EQ(reals[14], 2.375);
    EXPECT_NEAR(reals[20], 27.5, 1e-9);
    // lettering: the general text's size and font
    EXPECT_EQ(ints[30], 6);
    EXPECT_EQ(ints[27], 3);
    EXPECT_DOUBLE_EQ(reals[17], 1.625);
    EXPECT_DOUBLE_EQ(reals[44], 4.5);
    // The 0.625 is the aspect ratio of the appended text, so this topic reaches groups other than
    // the general text in the whole record.
    EXPECT_DOUBLE_EQ(reals[38], 0.625);
    EXPECT_DOUBLE_EQ(reals[39], 1.875);
    // The font follows directly after the colour, which is at 87.
    EXPECT_EQ(ints[88], bold);
    EXPECT_EQ(ints[87], 120);
    // symbol
    EXPECT_DOUBLE_EQ(reals[9], 6.375);
    EXPECT_EQ(ints[59], 4);
    EXPECT_EQ(ints[65], 90);
    EXPECT_EQ(ints[74], 3);
    // units format
    EXPECT_EQ(ints[13], 4);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(ints[15], 3);
    EXPECT_EQ(ints[19], 5);
    EXPECT_EQ(ints[21], 4);
    // diameter and radius
    EXPECT_EQ(ints[11], 4);
    EXPECT_EQ(ints[17], 3);
    EXPECT_EQ(ints[18], 3);
    EXPECT_STREQ(radius, "RR");
    EXPECT_STREQ(diameter, "DM");
    EXPECT_DOUBLE_EQ(reals[15], 1.875);
    // hatch and fill: BRONZE is the file's third material
    EXPECT_EQ(ints[31], 3);
    EXPECT_EQ(ints[92], 6);
    EXPECT_DOUBLE_EQ(reals[12], 2.625);
    EXPECT_NEAR(reals[11], 22.5, 1e-9);
    // The topic has one hatch tolerance, and the whole record shows it in two places, here and at
    // index 51.
    EXPECT_DOUBLE_EQ(reals[13], 0.0375);
    EXPECT_DOUBLE_EQ(reals[51], 0.0375);
    EXPECT_DOUBLE_EQ(reals[18], 1.375);
    // The small settings are the topics' fields too.
    ASSERT_EQ(KX_DRF_set_text_above_leader(2), 0);
    // The suppressed zeros stood at 4 and the text above the leader at 7 from the records above,
    // so the values 2 and 1 read below can come only from these two calls.
    ASSERT_EQ(KX_DRF_set_suppress_pre_zeros(1), 0);
    diameter_radius_preferences drb{};
    units_format_preferences ub{};
    ASSERT_EQ(KX_DRF_ask_diameter_radius_preferences(&drb), 0);
    ASSERT_EQ(KX_DRF_ask_units_format_preferences(&ub), 0);
    EXPECT_EQ(drb.text_above_leader, 2);
    EXPECT_EQ(ub.angular_suppress_zeros, 1);
}

// ---- the small global settings ----

TEST_F(TopicsTest, TextAboveLeaderAndSuppressedZeros) {
    // 0 and 8 are the limits, and 5 comes last because the refused values further down have to
    // leave it in place.
    for (int placement : {0, 8, 5}) {
        ASSERT_EQ(KX_DRF_set_text_above_leader(placement), 0);
        int back = -1;
        ASSERT_EQ(KX_DRF_ask_text_above_leader(&back), 0);
        EXPECT_EQ(back, placement);
    }
    // The single setting answers the general code for 9, while the same value in the diameter and
    // radius record gives 1175119.
    EXPECT_EQ(KX_DRF_set_text_above_leader(9), 1105004);
    EXPECT_EQ(KX_DRF_set_text_above_leader(-1), 1105004);
    int back = -1;
    ASSERT_EQ(KX_DRF_ask_text_above_leader(&back), 0);
    EXPECT_EQ(back, 5);

    // 7 is neither of the two answers, so the 1 and the 0 read below were written by the ask.
    logical suppress = 7;
    ASSERT_EQ(KX_DRF_set_suppress_pre_zeros(1), 0);
    ASSERT_EQ(KX_DRF_ask_suppress_pre_zeros(&suppress), 0);
    EXPECT_EQ(suppress, 1);
    ASSERT_EQ(KX_DRF_set_suppress_pre_zeros(0), 0);
    ASSERT_EQ(KX_DRF_ask_suppress_pre_zeros(&suppress), 0);
    EXPECT_EQ(suppress, 0);
    // Only the setting 1 reads as suppressed: the units record's 3 does not.
    units_format_preferences u = units();
    // The setting has four values and the ask gives a yes or no, so 3 reads as 0 although it is
    // not the value that a set of 0 would be known to store.
    u.angular_suppress_zeros = 3;
    ASSERT_EQ(KX_DRF_set_units_format_preferences(&u), 0);
    suppress = 7;
    ASSERT_EQ(KX_DRF_ask_suppress_pre_zeros(&suppress), 0);
    EXPECT_EQ(suppress, 0);
    // A logical other than 0 sets 1.
    ASSERT_EQ(KX_DRF_set_suppress_pre_zeros(9), 0);
    ASSERT_EQ(KX_DRF_ask_units_format_preferences(&u), 0);
    // The 9 itself is not stored, which matters because the units record would refuse it in this
    // field.
    EXPECT_EQ(u.angular_suppress_zeros, 1);

    // A host error is the status, acknowledged.
    ctl::raise_on("ANN_GBL_set_text_above_leader", kHostCode);
    // The value is valid, so the status can come only from the scripted error.
    EXPECT_EQ(KX_DRF_set_text_above_leader(3), kHostCode);
    ctl::clear_scripts();
    const std::vector<int> acknowledged = ctl::acknowledged_codes();
    // Exactly once: a code that is not acknowledged, or is acknowledged again by an outer level,
    // would give another count.
    EXPECT_EQ(std::count(acknowledged.begin(), acknowledged.end(), kHostCode), 1);
}

TEST_F(TopicsTest, SmallOperationsBeforeTheSessionAndWithoutOutputs) {
    int value = 0;
    logical flag = 0;
    const tag some = 42;
    // Several calls carry arguments that would be refused on their own, such as the placement 9 or
    // a null tag. That they answer 1105000 as well shows that the session is checked before the
    // arguments.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"ask text above leader", [&] { return KX_DRF_ask_text_above_leader(&value); }},
        {"set text above leader 9", [] { return KX_DRF_set_text_above_leader(9); }},
        {"set text above leader 3", [] { return KX_DRF_set_text_above_leader(3); }},
        {"ask object text above leader", [&] { return KX_DRF_ask_obj_text_above_ldr(some, &value); }},
        {"ask suppress", [&] { return KX_DRF_ask_suppress_pre_zeros(&flag); }},
        {"set suppress", [] { return KX_DRF_set_suppress_pre_zeros(1); }},
        {"ask object suppress", [&] { return KX_DRF_ask_obj_suppress_pre_zeros(NULL_TAG, &flag); }},
        {"ask angular zeros", [&] { return KX_DRF_ask_ang_obj_suppress_zeros(some, &value); }},
        {"ask angular units", [&] { return KX_DRF_ask_ang_obj_units_format(NULL_TAG, &value, &value); }},
        {"ask vertical", [&] { return KX_DRF_ask_vertical_note(NULL_TAG, &flag); }},
        {"set vertical", [] { return KX_DRF_set_vertical_note(NULL_TAG, 1); }},
    };
    kx_reset_session_for_tests();
    ctl::clear_journal();
    for (const auto& [what, call] : calls) EXPECT_EQ(call(), 1105000) << what;
    // rfind with position 0 looks at the beginning of the name alone, so a result of 0 means that
    // the name starts with "ANN_". No call with that prefix may have been made.
    for (const std::string& name : ctl::call_names()) EXPECT_NE(name.rfind("ANN_", 0), 0u) << name;

    // The session is opened again, since without it the calls below would stop at the session
    // check and not reach their null output.
    ASSERT_EQ(KX_initialize(), 0);
    // The ask with two outputs appears twice, once with either output null, because it needs both.
    // The tag is no real object, and yet the answer is the code for the null output.
    const std::vector<std::pair<const char*, std::function<int()>>> nulls = {
        {"ask text above leader", [] { return KX_DRF_ask_text_above_leader(nullptr); }},
        {"ask object text above leader", [&] { return KX_DRF_ask_obj_text_above_ldr(some, nullptr); }},
        {"ask suppress", [] { return KX_DRF_ask_suppress_pre_zeros(nullptr); }},
        {"ask object suppress", [&] { return KX_DRF_ask_obj_suppress_pre_zeros(some, nullptr); }},
        {"ask angular zeros", [&] { return KX_DRF_ask_ang_obj_suppress_zeros(some, nullptr); }},
        {"ask angular units", [&] { return KX_DRF_ask_ang_obj_units_format(some, &value, nullptr); }},
        {"ask angular units first", [&] { return KX_DRF_ask_ang_obj_units_format(some, nullptr, &value); }},
        {"ask vertical", [&] { return KX_DRF_ask_vertical_note(some, nullptr); }},
    };
    for (const auto& [what, call] : nulls) EXPECT_EQ(call(), 1105004) << what;
}

// ---- the small settings of objects ----

class ObjectSettingsTest : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        // The settings each object keeps from its making.
        ASSERT_EQ(KX_DRF_set_text_above_leader(6), 0);
        // The current record is read first and three fields are changed, so the other fields keep
        // values that the set accepts.
        units_format_preferences u{};
        ASSERT_EQ(KX_DRF_ask_units_format_preferences(&u), 0);
        u.angular_suppress_zeros = 2, u.angular_nominal_format = 3, u.angular_tolerance_format = 4;
        ASSERT_EQ(KX_DRF_set_units_format_preferences(&u), 0);
        const char* texts[] = {"NOTE"};
        const double origin[3] = {130, 220, 0};
        ASSERT_EQ(KX_DRF_create_note(1, texts, origin, 0, &note), 0);
        // The two associations below refer to this edge, in the front view, at 0 and at 100, and
        // the annotations built from the spec share them.
        const tag edge = edge_between({0, 0, 0}, {100, 0, 0});
        ha::AnnotationSpec s;
        s.views = {front};
        s.assocs = {{edge, front, 6, 0}, {edge, front, 6, 100}};
        label = ha::build(s);  // a label: type 25, subtype 2
        // The spec is used again, so the dimensions keep the views and associations of the label
        // and differ from it in type and subtype alone.
        s.type = 26, s.subtype = 1;
        linear = ha::build(s);
        s.subtype = 6;
        angular6 = ha::build(s);
        s.subtype = 7;
        angular7 = ha::build(s);
        // A plain line, which is no annotation at all, for the asks and sets that have to cope
        // with other objects.
        line_data d{{0, 0, 0}, {10, 5, 0}};
        ASSERT_EQ(KX_CURVE_create_line(&d, &curve), 0);
        // The current settings move on; the objects keep theirs.
        ASSERT_EQ(KX_DRF_set_text_above_leader(1), 0);
        // These values differ from those the objects were made under, 2, 3 and 4, so an ask that
        // read the current settings in place of the object's would answer 1 and fail.
        u.angular_suppress_zeros = 1, u.angular_nominal_format = 1, u.angular_tolerance_format = 1;
        ASSERT_EQ(KX_DRF_set_units_format_preferences(&u), 0);
    }
    tag note = NULL_TAG, label = NULL_TAG, linear = NULL_TAG, angular6 = NULL_TAG, angular7 = NULL_TAG,
        curve = NULL_TAG;
};

TEST_F(ObjectSettingsTest, TextAboveLeaderOfLabelsAndDimensions) {
    struct Case {
        const char* what;
        tag object;
        int status, value;
    };
    // The label and both kinds of dimension answer 6 from their making and not the current 1. The
    // note is refused although it is an annotation, with the same code as the curve and the null
    // tag.
    const Case cases[] = {
        {"label", label, 0, 6},      {"linear dimension", linear, 0, 6}, {"angular dimension", angular6, 0, 6},
        {"note", note, 1105004, -1}, {"curve", curve, 1105004, -1},      {"null tag", NULL_TAG, 1105004, -1}};
    for (const Case& c : cases) {
        // -1 is outside the range 0 to 8, so finding it again shows that a refused ask did not
        // write its output.
        int value = -1;
        EXPECT_EQ(KX_DRF_ask_obj_text_above_ldr(c.object, &value), c.status) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

TEST_F(ObjectSettingsTest, SuppressedZerosAndUnitsOfAngularDimensions) {
    struct Case {
        const char* what;
        tag object;
        int status;
        // 1 for the angular dimensions, which were made under the setting 2; 7 where the output
        // stays as it was.
        logical suppress;
        int units, tolerance;
    };
    // Other objects leave the outputs alone (7 stays 7).
    const Case cases[] = {{"angular subtype 6", angular6, 0, 1, 3, 4},
                          {"angular subtype 7", angular7, 0, 1, 3, 4},
                          {"linear dimension", linear, 0, 7, 7, 7},
                          {"label", label, 0, 7, 7, 7},
                          {"note", note, 0, 7, 7, 7},
                          {"curve", curve, 0, 7, 7, 7},
                          {"null tag", NULL_TAG, 1175005, 7, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An object of another kind gives status 0 and no value, so the status alone does not tell
        // a caller that there was an answer. Setting the outputs beforehand, as here, is the way
        // to find out.
        logical suppress = 7;
        int units = 7, tolerance = 7;
        EXPECT_EQ(KX_DRF_ask_obj_suppress_pre_zeros(c.object, &suppress), c.status);
        EXPECT_EQ(suppress, c.suppress);
        EXPECT_EQ(KX_DRF_ask_ang_obj_units_format(c.object, &units, &tolerance), c.status);
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(tolerance, c.tolerance);
    }
    // The setting as the host gives it: any dimension's; the null tag is
    // refused with the general code; another object is the host's error.
    int option = -1;
    EXPECT_EQ(KX_DRF_ask_ang_obj_suppress_zeros(angular7, &option), 0);
    // The raw setting 2 of the object's making, where the yes-or-no ask gives 1 for the same
    // object.
    EXPECT_EQ(option, 2);
    EXPECT_EQ(KX_DRF_ask_ang_obj_suppress_zeros(linear, &option), 0);
    EXPECT_EQ(option, 2);
    // The null tag answers 1105004 here, while the two asks in the loop above answer 1175005 for
    // it.
    EXPECT_EQ(KX_DRF_ask_ang_obj_suppress_zeros(NULL_TAG, &option), 1105004);
    EXPECT_NE(KX_DRF_ask_ang_obj_suppress_zeros(note, &option), 0);
    // Suppressed only with the setting 2: an angular dimension made under 1.
    ha::AnnotationSpec s;
    s.views = {front};
    // Built now, while the current setting is 1. Subtype 6 makes it one of the angular dimensions,
    // so the ask does write its output.
    s.type = 26, s.subtype = 6;
    const tag made_under_one = ha::build(s);
    logical suppress = 7;
    EXPECT_EQ(KX_DRF_ask_obj_suppress_pre_zeros(made_under_one, &suppress), 0);
    // The object ask takes 2 as suppressed, while the ask for the current settings takes 1, so the
    // two cannot stand in for each other.
    EXPECT_EQ(suppress, 0);
}

TEST_F(ObjectSettingsTest, VerticalNotes) {
    // Starts at 7, so the 0 that follows is an answer of the ask: a new note is not vertical.
    logical vertical = 7;
    ASSERT_EQ(KX_DRF_ask_vertical_note(note, &vertical), 0);
    EXPECT_EQ(vertical, 0);
    ctl::clear_journal();
    ctl::clear_log();
    ASSERT_EQ(KX_DRF_set_vertical_note(note, 1), 0);
    // The note is changed first and then logged and updated, as the update has to work with the
    // new value.
    EXPECT_TRUE(ctl::called_before("ANN_set_vertical_note", "ANN_log_and_update"));
    // The set wrote a single line to the log that was cleared before it.
    EXPECT_EQ(ctl::log_lines().size(), 1u);
    ASSERT_EQ(KX_DRF_ask_vertical_note(note, &vertical), 0);
    EXPECT_EQ(vertical, 1);
    // A label answers 0 and stays as it is; so does a curve.
    ctl::clear_journal();
    // The status 0 does not mean that something was set, and the counts below show that neither
    // the change nor the update was tried.
    EXPECT_EQ(KX_DRF_set_vertical_note(label, 1), 0);
    EXPECT_EQ(KX_DRF_set_vertical_note(curve, 1), 0);
    EXPECT_EQ(ctl::call_count("ANN_set_vertical_note"), 0);
    EXPECT_EQ(ctl::call_count("ANN_log_and_update"), 0);
    EXPECT_EQ(KX_DRF_set_vertical_note(NULL_TAG, 1), 1105004);
    EXPECT_EQ(KX_DRF_ask_vertical_note(NULL_TAG, &vertical), 1105004);
    // Whether a label is vertical is the host's question, and its refusal
    // the status.
    EXPECT_EQ(KX_DRF_ask_vertical_note(label, &vertical), HOST_ERR_WRONG_CLASS);
    // The update failing takes the setting back.
    ctl::raise_on("ANN_log_and_update", kHostCode);
    // The note is vertical at this point and the call asks for 0. The change has been made when
    // the update fails, so it has to be undone.
    EXPECT_EQ(KX_DRF_set_vertical_note(note, 0), kHostCode);
    ctl::clear_scripts();
    ASSERT_EQ(KX_DRF_ask_vertical_note(note, &vertical), 0);
    // Still 1, the value from before the failed call; a 0 would mean that the change had stayed
    // without its update.
    EXPECT_EQ(vertical, 1);
}

}  // namespace
