// Symbols from symbol-font files: the current file (asked, set by name, by
// the customer default and to jq_default.sbf, created), definitions
// written into it (factor, object limit, name checks, point order and
// coincidence), symbols placed from it (data read back, strokes where the
// turned definition puts them, mirror and flip), symbols embedded into
// notes, the file-symbol queries, undo, a saved and reopened part, and the
// bad input that each function refuses changing nothing.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "symbol_font_table.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/symbols.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/entity_types.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
constexpr double kPi = std::numbers::pi;

using Stroke = std::array<double, 4>;

// Each test runs in its own scratch working directory, so a relative name such as "made.sbf" and
// the same name under dir_ reach one file, and no symbol-font file passes from one test to the
// next.
class DrfSymbolTest : public DrfTest {
protected:
    // The scratch directory has to exist before the base fixture starts, because dir_ and the
    // relative file names depend on it. The modeling view is chosen last, once the base set-up has
    // run.
    void SetUp() override {
        scratch_.emplace("kxsbf");
        dir_ = scratch_->path().string();
        DrfTest::SetUp();
        ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
    }
    // Runs in the reverse order of SetUp: the base fixture finishes while the scratch directory
    // still exists, and only then is the directory given up.
    void TearDown() override {
        DrfTest::TearDown();
        scratch_.reset();
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function
    // returning void. On failure the caller gets NULL_TAG and the test carries on.
    static tag point(double x, double y, double z) {
        double at[3] = {x, y, z};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(at, &t), 0);
        return t;
    }
    // A flag on a pole: the pole from the anchor (2, 3) up, the cloth out to
    // x 12, the orientation point at (12, 3) (the strokes' far end in X).
    static std::vector<tag> flag() { return {line(2, 3, 2, 15), line(2, 15, 12, 12), line(12, 12, 2, 9)}; }
    // The two points share Y and lie 10 apart in X, so the definition's reference direction is
    // horizontal and a placement of length 10 keeps the flag near its drawn width.
    static constexpr double kAnchor[3] = {2, 3, 0};
    static constexpr double kOrient[3] = {12, 3, 0};

    // sym.sbf made current, with FLAG defined in it (factor 2.5).
    static void flag_file() {
        // A fatal assertion leaves only this helper, not the test that called it. A test whose
        // file or definition failed here therefore goes on and fails again at its own first use of
        // FLAG.
        ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
        const std::vector<tag> objects = flag();
        ASSERT_EQ(KX_DRF_create_symbol_font("FLAG", 2.5, kAnchor, kOrient, 3, objects.data()), 0);
    }
    // Takes the count from the vector, so count and array cannot disagree. Tests that need a wrong
    // count or a null pointer call the library function directly.
    static int define(const char* name, const std::vector<tag>& objects, double factor = 1.0, const double* a = kAnchor,
                      const double* b = kOrient) {
        return KX_DRF_create_symbol_font(name, factor, a, b, static_cast<int>(objects.size()), objects.data());
    }
    static std::string current() {
        // The buffer starts with a text that is no file name, so a call that leaves it untouched
        // shows up in the comparison. The status is dropped, and tests that care about it call the
        // function themselves.
        char buffer[SBF_NAME_CHARS + 1] = "junk";
        KX_DRF_ask_sbf_file(buffer);
        return buffer;
    }
    // The font number of the current file's symbol, copied into the work
    // part's font table by the host.
    static int font_of(const char* name) { return kxtest::symbol_font_number(name); }
    // Reads into a buffer of the largest size and then cuts it to the count answered. A negative
    // count is raised to 0 first, since cast to size_t it would ask for an enormous vector.
    static std::vector<unsigned short> words(int font) {
        std::vector<unsigned short> w(SBF_STROKES_MAX);
        int n = 0;
        et9404_(&font, &n, w.data());
        w.resize(static_cast<std::size_t>(std::max(n, 0)));
        return w;
    }
    // The tests use the slots so: 0 and 2 are taken off a stroke word's X and Y, 1 scaled by
    // length over d1 gives the distance to the orientation point, 3 divides the height, and 4 is
    // the factor as stored.
    static std::array<double, SBF_VALUES> values(int font) {
        std::array<double, SBF_VALUES> v{};
        const int mode = 0;
        int n = 0;
        et9402_(&mode, &font, v.data(), &n, nullptr);
        EXPECT_EQ(n, SBF_VALUES);
        return v;
    }
    // The font's reference length: a symbol's length divided by it is the scale in X. Zero or less
    // gives no usable scale, which FontWithoutReferenceLengthIsRefused checks.
    static double d1(int font) {
        double d = 0;
        et9407_(&font, &d);
        return d;
    }
    // Starts from the library's defaults and then fills in the fields. The name is copied without
    // a bound, so it must fit the record's 16-character field with its terminator: at most 15
    // characters.
    static symbol_create_data placing(const char* name, tag anchor, double angle, double length, double height) {
        symbol_create_data d{};
        EXPECT_EQ(KX_DRF_init_symbol_create_data(&d), 0);
        std::strcpy(d.symbol_name, name);
        d.anchor_point = anchor;
        d.angle = angle;
        d.length = length;
        d.height = height;
        return d;
    }
    // The strokes the font's glyph gives placed at `at` with the record's
    // values and flags, as the symbol must draw them.
    static std::vector<Stroke> expected_strokes(int font, const double at[3], double angle_deg, double length,
                                                double height, bool mirror, bool flip) {
        const auto v = values(font);
        // X is scaled by length over the reference length. Y gets its own scale only when both the
        // height asked and the glyph's height are positive; otherwise it follows X and the symbol
        // keeps its proportions.
        const double sx = length / d1(font);
        const double sy = height > 0 && v[3] > 0 ? height / v[3] : sx;
        const double a = angle_deg * kPi / 180;
        auto place = [&](unsigned short w, double& x, double& y) {
            // A stroke word holds X in bits 7 to 13 and Y in bits 0 to 6, each from 0 to 127. For
            // example 12820 is 100 * 128 + 20, which gives X 100 and Y 20 before the offsets are
            // taken off.
            double lx = (((w >> 7) & 0x7f) - v[0]) * sx, ly = ((w & 0x7f) - v[2]) * sy;
            // Mirror and flip negate the local coordinates before the turn, so they act along the
            // symbol's own axes. Done after the turn, they would give other strokes at any angle
            // that is no multiple of 90 degrees.
            if (mirror) lx = -lx;
            if (flip) ly = -ly;
            // Turns counter-clockwise about the anchor: at 30 degrees the local point (10, 0)
            // lands 8.66 to the right of the anchor and 5 above it.
            x = at[0] + lx * std::cos(a) - ly * std::sin(a);
            y = at[1] + lx * std::sin(a) + ly * std::cos(a);
        };
        std::vector<Stroke> out;
        // The pen starts at (0, 0) of the part, not at the anchor, so the list is only right for a
        // glyph whose first word moves with the pen up.
        double px = 0, py = 0;
        for (unsigned short w : words(font)) {
            double x = 0, y = 0;
            place(w, x, y);
            // Only a word with the pen down makes a stroke, from the last position to this one.
            // The position is carried on after every word, so a pen-up word sets where the next
            // stroke starts.
            if (w & SBF_PEN_DOWN) out.push_back({px, py, x, y});
            px = x, py = y;
        }
        return out;
    }
    // The sizes are compared first because the loop indexes both lists by the length of want. An
    // empty want fails too, since two empty lists would otherwise agree without showing anything.
    static void expect_strokes(const std::vector<Stroke>& got, const std::vector<Stroke>& want) {
        ASSERT_EQ(got.size(), want.size());
        ASSERT_FALSE(want.empty());
        for (std::size_t i = 0; i < want.size(); ++i)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-9) << "stroke " << i << " word " << k;
    }
    // Taken before and after a call to show that the library leaves no undo mark of its own
    // behind, whether the call succeeds or is refused.
    static int marks() { return UNDO_JQ_ask_number_of_marks(1); }
    // Counts the live objects of one type and subtype, passing over those whose type cannot be
    // asked. The tests use the pair 25 and 10 to show that a refused placement made no symbol.
    static int objects_of(int type, int subtype) {
        int n = 0;
        for (tag t : host::objects::live_objects()) {
            int ty = 0, st = 0;
            if (KX_OBJ_ask_type_and_subtype(t, &ty, &st) == 0 && ty == type && st == subtype) ++n;
        }
        return n;
    }
    static tag note(const char* text, double x, double y) {
        const char* texts[] = {text};
        const double at[3] = {x, y, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(1, texts, at, 0, &t), 0);
        return t;
    }
    // Answers the tag of an object that did exist and has been deleted, which the library must
    // tell apart from a live object of the wrong type.
    static tag dead_line() {
        const tag t = line(0, 0, 1, 1);
        EXPECT_EQ(KX_OBJ_delete_object(t), 0);
        return t;
    }

    // Held as an optional so that it can be made in SetUp and ended in TearDown at a chosen
    // moment, not whenever the fixture object is built and destroyed.
    std::optional<kxtest::ScratchCwd> scratch_;
    std::string dir_;
};

// ---- the current file ----

TEST_F(DrfSymbolTest, NoCurrentFileAnswersEmptyName) {
    // Eight characters are enough only because the name expected is empty. The junk text proves
    // that the buffer is emptied even though the call answers an error.
    char buffer[8] = "junk";
    EXPECT_EQ(KX_DRF_ask_sbf_file(buffer), 1175086);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(KX_DRF_ask_sbf_file(nullptr), 1105004);
}

TEST_F(DrfSymbolTest, JqDefaultBecomesCurrentAndOpensBalance) {
    // Another file is made current first, so the later answer "jq_default.sbf" can only come from
    // the call under test.
    ASSERT_EQ(KX_DRF_create_sbf_file("other.sbf"), 0);
    SBF_name_t jq{};
    // The host's name record carries its length beside the characters, and the two must agree:
    // "jq_default.sbf" has 14 characters.
    jq.length = 14;
    std::strcpy(jq.chars, "jq_default.sbf");
    // Starts as nonzero so that a host call that never writes its status fails the assertion
    // below.
    int error = 1;
    sbf00_(&jq, &error);
    ASSERT_EQ(error, 0);
    // Forgets the host calls made while preparing the files, so the counts below belong to the one
    // library call: one open with sbf30_ and one close with sbf02_.
    hc::clear_journal();
    EXPECT_EQ(KX_DRF_set_jqdefault_sbf_file(), 0);
    EXPECT_EQ(current(), "jq_default.sbf");
    EXPECT_EQ(lfdcom_.sbf_file.length, 14);
    EXPECT_EQ(hc::call_count("sbf30_"), 1);
    EXPECT_EQ(hc::call_count("sbf02_"), 1);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
}

TEST_F(DrfSymbolTest, FileThatCannotBeOpenedLeavesThePreviousOne) {
    ASSERT_EQ(KX_DRF_create_sbf_file("good.sbf"), 0);
    // The text begins with KXSBF but has no valid content after it, so the file exists and must
    // still be refused with the same code as a missing one.
    std::ofstream("damaged.sbf") << "KXSBF but not really a symbol-font file";
    // One character more than a file name may have, as far as these tests reach: it is refused
    // with the bad-name code 1175082, not with the cannot-open code 1175085.
    const std::string long_name(132, 'f');
    struct Case {
        const char* what;
        std::string file;
        int code;
    } cases[] = {{"missing", dir_ + "/missing.sbf", 1175085},
                 {"damaged", dir_ + "/damaged.sbf", 1175085},
                 {"132 characters", long_name, 1175082}};
    for (const Case& c : cases) {
        hc::clear_journal();
        EXPECT_EQ(KX_DRF_set_specified_sbf_file(c.file.c_str()), c.code) << c.what;
        EXPECT_EQ(current(), "good.sbf") << c.what;
        EXPECT_EQ(host::symbol_fonts::open_file(), "") << c.what;
        // Only the overlong name is held to making no open call. The missing and the damaged file
        // can only be found out by trying to open them.
        if (c.code == 1175082) EXPECT_EQ(hc::call_count("sbf30_"), 0) << c.what;
    }
    EXPECT_EQ(KX_DRF_set_specified_sbf_file(nullptr), 1105004);
    EXPECT_EQ(current(), "good.sbf");
    // The same file is set again by its full path, and the answer must be that path as given, not
    // shortened to the bare file name.
    EXPECT_EQ(KX_DRF_set_specified_sbf_file((dir_ + "/good.sbf").c_str()), 0);
    EXPECT_EQ(current(), dir_ + "/good.sbf");
}

TEST_F(DrfSymbolTest, CustomerDefaultBecomesCurrent) {
    ASSERT_EQ(KX_DRF_create_sbf_file("first.sbf"), 0);
    const std::string file = dir_ + "/customer.sbf";
    SBF_name_t name{};
    name.length = static_cast<int>(file.size());
    std::strcpy(name.chars, file.c_str());
    int error = 1;
    sbf00_(&name, &error);
    ASSERT_EQ(error, 0);
    // The default first names a file that does not exist: the call fails and first.sbf stays
    // current. Then the same default is pointed at the file made above, and the call succeeds.
    host::preferences::set_customer_default(0, "SymbolFontFile", dir_ + "/absent.sbf");
    EXPECT_EQ(KX_DRF_set_customer_sbf_file(), 1175085);
    EXPECT_EQ(current(), "first.sbf");
    host::preferences::set_customer_default(0, "SymbolFontFile", file);
    EXPECT_EQ(KX_DRF_set_customer_sbf_file(), 0);
    EXPECT_EQ(current(), file);
}

TEST_F(DrfSymbolTest, CreatedFileIsMadeCurrentAndAnExistingOneRefused) {
    EXPECT_EQ(KX_DRF_create_sbf_file("made.sbf"), 0);
    EXPECT_TRUE(std::filesystem::exists("made.sbf"));
    EXPECT_EQ(current(), "made.sbf");
    // A second file is made current before made.sbf is asked for again. Without it, a refused call
    // and one that wrongly switched to the existing file would both leave made.sbf as the answer.
    ASSERT_EQ(KX_DRF_create_sbf_file("second.sbf"), 0);
    EXPECT_EQ(KX_DRF_create_sbf_file("made.sbf"), 1175085);
    EXPECT_EQ(current(), "second.sbf");
    hc::clear_journal();
    EXPECT_EQ(KX_DRF_create_sbf_file(std::string(132, 'n').c_str()), 1175082);
    EXPECT_EQ(hc::call_count("sbf00_"), 0);
    EXPECT_EQ(KX_DRF_create_sbf_file(nullptr), 1105004);
    EXPECT_EQ(current(), "second.sbf");
}

// ---- definitions ----

TEST_F(DrfSymbolTest, FactorIsStoredWithNegativesAsOne) {
    ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
    const std::vector<tag> objects = flag();
    // The sign alone decides: -2 and -1e-9 are both stored as 1, with no tolerance around zero,
    // while 0 is kept as 0 and 2.5 as 2.5.
    const struct {
        const char* name;
        double factor, stored;
    } cases[] = {{"NEG", -2, 1.0}, {"ZERO", 0, 0}, {"POS", 2.5, 2.5}, {"TINY", -1e-9, 1.0}};
    for (const auto& c : cases) ASSERT_EQ(define(c.name, objects, c.factor), 0) << c.name;
    for (const auto& c : cases) EXPECT_EQ(values(font_of(c.name))[4], c.stored) << c.name;
}

TEST_F(DrfSymbolTest, OnlyTheFirst512ObjectsAreTaken) {
    ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
    std::vector<tag> objects;
    // A grid of 16 columns and 32 rows of short diagonals. The first starts at (2, 3), and the
    // last, i = 511, at (2 + 15, 3 + 31) = (17, 34); i / 16 is an integer division and gives the
    // row.
    for (int i = 0; i < 512; ++i) objects.push_back(line(2 + i % 16, 3 + i / 16, 2.5 + i % 16, 3.5 + i / 16));
    // Far out: taken, they would change the glyph's scale.
    for (int i = 0; i < 88; ++i) objects.push_back(line(900 + i, 700, 901 + i, 760));
    // Passes 600 objects, 88 over the limit. The temporary array that holds the orientation point
    // lives until the end of the full expression, so its data pointer is valid during the call.
    ASSERT_EQ(define("MANY", objects, 1.0, kAnchor, std::array<double, 3>{18, 3, 0}.data()), 0);
    const std::vector<tag> first(objects.begin(), objects.begin() + 512);
    ASSERT_EQ(define("FIRST", first, 1.0, kAnchor, std::array<double, 3>{18, 3, 0}.data()), 0);
    // MANY must equal the symbol defined from the first 512 objects alone. Both the stroke words
    // and the reference length are compared, since objects far outside could change either.
    EXPECT_EQ(words(font_of("MANY")), words(font_of("FIRST")));
    EXPECT_EQ(d1(font_of("MANY")), d1(font_of("FIRST")));
}

TEST_F(DrfSymbolTest, MissingOrDeadObjectsAreRefusedBeforeTheFileOpens) {
    ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
    std::vector<tag> objects = flag();
    hc::clear_journal();
    EXPECT_EQ(define("NONE", {}), 1175090);
    // The array itself is good here, so the refusal comes from the negative count alone.
    EXPECT_EQ(KX_DRF_create_symbol_font("NEG", 1, kAnchor, kOrient, -3, objects.data()), 1175090);
    // The bad tag is put in the middle of the list, so a check of the first object only would not
    // find it.
    objects[1] = dead_line();
    hc::clear_journal();
    EXPECT_EQ(define("DEAD", objects), 1175090);
    objects[1] = NULL_TAG;
    EXPECT_EQ(define("NULL", objects), 1175090);
    // Neither the open nor the write was reached for the dead and the null object: the list is
    // checked before the file is touched.
    EXPECT_EQ(hc::call_count("sbf01_"), 0);
    EXPECT_EQ(hc::call_count("sbfm12_"), 0);
}

// Whether a name is taken can only be seen in the file, so this refusal comes after the open. It
// must close the file once, write nothing and leave the number of undo marks as it was.
TEST_F(DrfSymbolTest, NameHeldAlreadyIsRefusedWithTheFileClosed) {
    flag_file();
    const int before = marks();
    hc::clear_journal();
    EXPECT_EQ(define("FLAG", flag()), 1175083);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
    EXPECT_EQ(hc::call_count("sbf02_"), 1);
    EXPECT_EQ(hc::call_count("sbfm12_"), 0);
    EXPECT_EQ(marks(), before);
}

TEST_F(DrfSymbolTest, IllegalNamesAreRefused) {
    ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
    const std::vector<tag> objects = flag();
    // These stand on both sides of the limit: 15 characters is the longest name accepted, 16 is
    // the shortest refused for its length, and 132 is far beyond it.
    const std::string n132(132, 'A'), n16(16, 'B'), n15(15, 'C');
    for (const std::string& bad : {std::string("TWO WORDS"), std::string(""), n16, n132}) {
        hc::clear_journal();
        EXPECT_EQ(define(bad.c_str(), objects), 1175082) << bad;
        EXPECT_EQ(hc::call_count("sbf01_"), 0) << bad;
    }
    // With its terminator a name of 15 characters exactly fills the 16-character name field of the
    // placement record, so what can be defined can also be placed.
    EXPECT_EQ(define(n15.c_str(), objects), 0);
    EXPECT_EQ(KX_DRF_create_symbol_font(nullptr, 1, kAnchor, kOrient, 3, objects.data()), 1105004);
}

// The library may not depend on which of the two points is passed first: words and values must be
// equal exactly, without a tolerance. The last check rules out that both symbols are merely empty.
TEST_F(DrfSymbolTest, SwappedPointsDefineTheSameSymbol) {
    ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
    const std::vector<tag> objects = flag();
    ASSERT_EQ(define("AB", objects, 1.0, kAnchor, kOrient), 0);
    ASSERT_EQ(define("BA", objects, 1.0, kOrient, kAnchor), 0);
    const int ab = font_of("AB"), ba = font_of("BA");
    EXPECT_EQ(words(ab), words(ba));
    EXPECT_EQ(values(ab), values(ba));
    EXPECT_FALSE(words(ab).empty());
}

TEST_F(DrfSymbolTest, PointsMustNotCoincideIn3D) {
    ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
    const std::vector<tag> objects = flag();
    const double tol = EQ_ask_length_tolerance();
    // From the origin, so that the distance at the limit is the tolerance exactly.
    const double origin[3] = {0, 0, 0}, vertical[3] = {0, 17, 0};
    // In units of the tolerance, near is sqrt(1/4 + 1/9 + 1/16) = 0.65 away and at_limit exactly
    // 1, and both count as coincident. The point beyond is sqrt(0.25 + 4) = 2.06 away in 3D but
    // only 0.5 in XY.
    const double near[3] = {tol / 2, tol / 3, tol / 4}, at_limit[3] = {0, 0, tol}, beyond[3] = {0, 0.5 * tol, 2 * tol};
    // A vertical reference direction is legal: the points share X and Z but are 17 apart in Y.
    EXPECT_EQ(define("UP", objects, 1.0, origin, vertical), 0);
    const int before = marks();
    // The third candidate is the origin array itself, so one pointer is passed for both points and
    // the distance is 0.
    for (const double* p : {near, at_limit, origin}) {
        hc::clear_journal();
        EXPECT_EQ(define("SAME", objects, 1.0, origin, p), 1175088);
        EXPECT_EQ(hc::call_count("sbfm12_"), 0);
        EXPECT_EQ(host::symbol_fonts::open_file(), "");
    }
    EXPECT_EQ(marks(), before);
    // Apart in 3D: accepted by the library; the host's own refusal of
    // points whose XY projections coincide is the status then.
    const int st = define("APART", objects, 1.0, origin, beyond);
    EXPECT_NE(st, 1175088);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
    // Twice the tolerance apart within XY passes both the library's check and the host's, so the
    // symbol is defined.
    const double beside[3] = {2 * tol, 0, 0};
    EXPECT_EQ(define("BESIDE", objects, 1.0, origin, beside), 0);
}

TEST_F(DrfSymbolTest, BadPointsAndFactorsAreRefused) {
    ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
    const std::vector<tag> objects = flag();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // A single coordinate that is not a number is enough for a refusal, and it is tried in each of
    // the two points in turn.
    const double bad_point[3] = {2, nan, 0};
    hc::clear_journal();
    EXPECT_EQ(define("F", objects, inf), 1175089);
    EXPECT_EQ(define("F", objects, 1, bad_point, kOrient), 1175089);
    EXPECT_EQ(define("F", objects, 1, kAnchor, bad_point), 1175089);
    // A null argument is mostly answered with 1105003 plus its position: the third gives 1105006
    // and the fourth 1105007. The object array, the sixth argument, does not follow this and gives
    // 1105014.
    EXPECT_EQ(KX_DRF_create_symbol_font("F", 1, nullptr, kOrient, 3, objects.data()), 1105006);
    EXPECT_EQ(KX_DRF_create_symbol_font("F", 1, kAnchor, nullptr, 3, objects.data()), 1105007);
    EXPECT_EQ(KX_DRF_create_symbol_font("F", 1, kAnchor, kOrient, 3, nullptr), 1105014);
    EXPECT_EQ(hc::call_count("sbf00_"), 0);
}

// Without a current file a good definition gets 1175085, the same code as a file that cannot be
// opened.
TEST_F(DrfSymbolTest, DefinitionNeedsACurrentFile) {
    EXPECT_EQ(define("FLAG", flag()), 1175085);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
}

// ---- placing ----

TEST_F(DrfSymbolTest, PlacedSymbolAnswersItsData) {
    flag_file();
    const int before = marks();
    const tag anchor = point(31.5, -12.25, 2.5);
    symbol_create_data d = placing("FLAG", anchor, 30, 10, 4);
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), 0);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
    symbol_data s{};
    ASSERT_EQ(KX_DRF_ask_symbol_data(symbol, &s), 0);
    // The glyph is stored on a whole-number grid, so the orientation point lies only close to the
    // length asked. The exact distance is worked out from the font's own values and then held to
    // 10 within 0.1.
    const double scaled = 10 / d1(s.symbol_font) * values(s.symbol_font)[1];
    EXPECT_NEAR(scaled, 10, 0.1);  // the orientation point lies at the glyph's far end
    EXPECT_NEAR(s.anchor_point[0], 31.5, 1e-9);
    EXPECT_NEAR(s.anchor_point[1], -12.25, 1e-9);
    EXPECT_NEAR(s.anchor_point[2], 2.5, 1e-9);
    EXPECT_NEAR(s.orientation_point[0], 31.5 + scaled * std::cos(kPi / 6), 1e-9);
    EXPECT_NEAR(s.orientation_point[1], -12.25 + scaled * std::sin(kPi / 6), 1e-9);
    // Checks the same point without the font's values: 10 * cos 30 is 8.66 and 10 * sin 30 is 5.
    // The wider tolerance of 0.1 takes up the rounding of the glyph.
    EXPECT_NEAR(s.orientation_point[0] - 31.5, 8.66, 0.1);
    EXPECT_NEAR(s.orientation_point[1] + 12.25, 5, 0.1);
    // The orientation point takes its Z from the anchor, as the symbol lies flat at the anchor's
    // height.
    EXPECT_NEAR(s.orientation_point[2], 2.5, 1e-9);
    EXPECT_NEAR(s.angle, 30, 1e-9);
    EXPECT_DOUBLE_EQ(s.length, 10);
    EXPECT_DOUBLE_EQ(s.height, 4);
    EXPECT_GT(s.symbol_font, 0);
    // The factor stays in the font as defined and does not stretch the symbol: with 2.5 stored,
    // the length still reads back as 10.
    EXPECT_EQ(values(s.symbol_font)[4], 2.5);
}

// At 90 degrees the cosine is 0, so the orientation point keeps the anchor's X of -7.5 and moves
// up from 4.25 by about 6. The height of 0 is accepted here.
TEST_F(DrfSymbolTest, PlacedAtNinetyDegreesPointsStraightUp) {
    flag_file();
    const tag anchor = point(-7.5, 4.25, 0);
    symbol_create_data d = placing("FLAG", anchor, 90, 6, 0);
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), 0);
    symbol_data s{};
    ASSERT_EQ(KX_DRF_ask_symbol_data(symbol, &s), 0);
    const double scaled = 6 / d1(s.symbol_font) * values(s.symbol_font)[1];
    EXPECT_NEAR(s.orientation_point[0], -7.5, 1e-9);
    EXPECT_NEAR(s.orientation_point[1], 4.25 + scaled, 1e-9);
    EXPECT_NEAR(s.angle, 90, 1e-9);
}

TEST_F(DrfSymbolTest, StrokesFollowAngleMirrorAndFlip) {
    flag_file();
    const double at[3] = {40, 25, 0};
    const tag anchor = point(at[0], at[1], at[2]);
    // The cases with only one of the two set are those that would show mirror and flip exchanged;
    // both off or both on look the same either way.
    const struct { bool flip, mirror; } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        symbol_create_data d = placing("FLAG", anchor, 30, 10, 4);
        tag symbol = NULL_TAG;
        // Placing takes flip before mirror, while the query below answers mirror before flip. Keep
        // the two orders apart when changing either call.
        ASSERT_EQ(KX_DRF_place_symbol(&d, c.flip, c.mirror, &symbol), 0);
        // Both start at 7, which counts as true, so an output that is never written fails in the
        // cases that expect false.
        logical mirror = 7, flip = 7;
        ASSERT_EQ(KX_DRF_ask_symbol_mirror_and_flip(symbol, &mirror, &flip), 0);
        EXPECT_EQ(mirror != 0, c.mirror);
        EXPECT_EQ(flip != 0, c.flip);
        symbol_data s{};
        ASSERT_EQ(KX_DRF_ask_symbol_data(symbol, &s), 0);
        SCOPED_TRACE(std::string("flip ") + (c.flip ? "on" : "off") + ", mirror " + (c.mirror ? "on" : "off"));
        // The position, angle, length and height given here must repeat those in the placement
        // record above, as the expected strokes are worked out from them and not read back from
        // the symbol.
        expect_strokes(host::symbols::strokes(symbol),
                       expected_strokes(s.symbol_font, at, 30, 10, 4, c.mirror, c.flip));
    }
}

TEST_F(DrfSymbolTest, AnchorMustBeALivePoint) {
    flag_file();
    const tag not_point = line(0, 0, 5, 5);
    // Three ways for an anchor to be wrong: a live object that is no point, a deleted object, and
    // the null tag.
    for (tag anchor : {not_point, dead_line(), tag(NULL_TAG)}) {
        hc::clear_journal();
        symbol_create_data d = placing("FLAG", anchor, 0, 10, 4);
        // A tag other than NULL_TAG goes in, so the check below proves that the refusal clears the
        // output.
        tag symbol = 99;
        EXPECT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), 1175087);
        EXPECT_EQ(symbol, NULL_TAG);
        EXPECT_EQ(hc::call_count("sbf30_"), 0);
    }
    EXPECT_EQ(objects_of(25, 10), 0);
}

// An unknown name is found only by looking into the file, so it costs one open and one close. An
// illegal name is refused before that, with neither.
TEST_F(DrfSymbolTest, UnknownOrIllegalNameMakesNothing) {
    flag_file();
    const tag anchor = point(1, 2, 0);
    const int before = marks();
    const struct {
        const char* name;
        int code;
        int opens;
    } cases[] = {{"NOSUCH", 1175084, 1}, {"BAD NAME", 1175082, 0}};
    for (const auto& c : cases) {
        hc::clear_journal();
        symbol_create_data d = placing(c.name, anchor, 0, 10, 4);
        tag symbol = 99;
        EXPECT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), c.code) << c.name;
        EXPECT_EQ(symbol, NULL_TAG);
        EXPECT_EQ(hc::call_count("sbf30_"), c.opens) << c.name;
        EXPECT_EQ(hc::call_count("sbf02_"), c.opens) << c.name;
        EXPECT_EQ(host::symbol_fonts::open_file(), "");
    }
    // A field of 16 characters without its terminator is no legal name.
    symbol_create_data d = placing("FLAG", anchor, 0, 10, 4);
    std::memset(d.symbol_name, 'F', sizeof d.symbol_name);
    tag symbol = NULL_TAG;
    EXPECT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), 1175082);
    EXPECT_EQ(objects_of(25, 10), 0);
    EXPECT_EQ(marks(), before);
}

TEST_F(DrfSymbolTest, BadPlacementRecordsAreRefused) {
    flag_file();
    const tag anchor = point(1, 2, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    tag symbol = 99;
    EXPECT_EQ(KX_DRF_place_symbol(nullptr, false, false, &symbol), 1105004);
    // The output is cleared even when the record itself is null.
    EXPECT_EQ(symbol, NULL_TAG);
    symbol_create_data d = placing("FLAG", anchor, 0, 10, 4);
    EXPECT_EQ(KX_DRF_place_symbol(&d, false, false, nullptr), 1105007);
    // Each round starts from a copy of the good record and spoils one number: the angle, then the
    // length, then the height.
    for (int which = 0; which < 3; ++which) {
        symbol_create_data bad = d;
        (which == 0 ? bad.angle : which == 1 ? bad.length : bad.height) = nan;
        hc::clear_journal();
        EXPECT_EQ(KX_DRF_place_symbol(&bad, false, false, &symbol), 1175089);
        EXPECT_EQ(hc::call_count("sbf30_"), 0);
    }
    EXPECT_EQ(objects_of(25, 10), 0);
}

TEST_F(DrfSymbolTest, PlacementIsUndone) {
    flag_file();
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set before the anchor point is made in the placement below, so the undo reaches
    // back past the point as well as the symbol.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    symbol_create_data d = placing("FLAG", point(3, 4, 0), 15, 8, 2);
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_place_symbol(&d, true, false, &symbol), 0);
    EXPECT_TRUE(host::objects::is_alive(symbol));
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, "before"), 0);
    EXPECT_FALSE(host::objects::is_alive(symbol));
    EXPECT_EQ(objects_of(25, 10), 0);
}

// A host error during placement has to be undone and answered with the host's own code. If the
// undo fails as well, 1175060 is answered instead, and in both cases no symbol, extra mark, open
// file or host frame may remain.
TEST_F(DrfSymbolTest, HostErrorIsRolledBackAndAFailedUndoReported) {
    flag_file();
    const tag anchor = point(3, 4, 0);
    const int before = marks();
    const struct {
        const char* what;
        bool undo_fails;
        int code;
    } cases[] = {{"rolled back", false, 670123}, {"undo fails", true, 1175060}};
    for (const auto& c : cases) {
        hc::raise_on("ANN_EF_write_ef_to_db", 670123, 1);
        if (c.undo_fails) hc::raise_on("UNDO_JQ_undo_to_mark", 670124, 1);
        symbol_create_data d = placing("FLAG", anchor, 10, 8, 2);
        tag symbol = 99;
        EXPECT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), c.code) << c.what;
        // The scripted errors are removed before the state is checked, so they cannot strike in
        // later host calls or in the next round.
        hc::clear_scripts();
        EXPECT_EQ(symbol, NULL_TAG) << c.what;
        EXPECT_EQ(objects_of(25, 10), 0) << c.what;
        EXPECT_EQ(marks(), before) << c.what;
        EXPECT_EQ(host::symbol_fonts::open_file(), "") << c.what;
        EXPECT_EQ(hc::frame_depth(), 0) << c.what;
    }
    // A definition whose write fails is not in the file afterwards.
    hc::raise_on("sbfm12_", 670125, 1);
    const std::vector<tag> objects = flag();
    EXPECT_EQ(define("LATER", objects), 670125);
    hc::clear_scripts();
    EXPECT_EQ(marks(), before);
    // The same name must now be free. Had the failed write left it in the file, this call would
    // answer 1175083.
    EXPECT_EQ(define("LATER", objects), 0);
}

TEST_F(DrfSymbolTest, InitialisedRecordHoldsItsDefaults) {
    symbol_create_data d;
    // Fills the record with a nonzero byte so that each default has to be written by the call. The
    // name's default is a single blank, not an empty string.
    std::memset(&d, 0x5a, sizeof d);
    EXPECT_EQ(KX_DRF_init_symbol_create_data(&d), 0);
    EXPECT_STREQ(d.symbol_name, " ");
    EXPECT_EQ(d.angle, 0);
    EXPECT_EQ(d.length, 0);
    EXPECT_EQ(d.height, 0);
    EXPECT_EQ(d.anchor_point, NULL_TAG);
    EXPECT_EQ(KX_DRF_init_symbol_create_data(nullptr), 1105004);
}

// ---- queries ----

TEST_F(DrfSymbolTest, FileSymbolQueryOnOtherObjects) {
    flag_file();
    symbol_create_data d = placing("FLAG", point(3, 4, 0), 0, 8, 2);
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), 0);
    const tag text = note("TEXT", 50, 60);
    // A note is a fair object to ask about and answers false with status 0. A line is refused as
    // the wrong type, and a deleted or null tag as no live object.
    const struct {
        const char* what;
        tag object;
        int code;
        bool answer;
    } cases[] = {{"file symbol", symbol, 0, true},
                 {"note", text, 0, false},
                 {"line", line(0, 0, 3, 1), 1175091, false},
                 {"dead", dead_line(), 1175008, false},
                 {"null", NULL_TAG, 1175008, false}};
    for (const auto& c : cases) {
        logical is_sbf = 7;
        EXPECT_EQ(KX_DRF_is_sbf_symbol(c.object, &is_sbf), c.code) << c.what;
        EXPECT_EQ(is_sbf != 0, c.answer) << c.what;
    }
    EXPECT_EQ(KX_DRF_is_sbf_symbol(symbol, nullptr), 1105005);
}

TEST_F(DrfSymbolTest, SymbolDataRefusesOtherObjects) {
    const tag text = note("TEXT", 50, 60);
    const struct {
        const char* what;
        tag object;
        int code;
    } cases[] = {{"note", text, 1175091}, {"line", line(0, 0, 3, 1), 1175091}, {"dead", dead_line(), 1175008}};
    for (const auto& c : cases) {
        symbol_data s;
        std::memset(&s, 0x5a, sizeof s);
        EXPECT_EQ(KX_DRF_ask_symbol_data(c.object, &s), c.code) << c.what;
        EXPECT_EQ(s.symbol_font, 0) << c.what;
        EXPECT_EQ(s.length, 0) << c.what;
        logical mirror = 7, flip = 7;
        // For a live object of the wrong type this query answers 1175089 where the data query
        // answers 1175091. Only for a deleted object do the two agree.
        const int mf = c.code == 1175008 ? 1175008 : 1175089;
        EXPECT_EQ(KX_DRF_ask_symbol_mirror_and_flip(c.object, &mirror, &flip), mf) << c.what;
        EXPECT_EQ(mirror, 0);
        EXPECT_EQ(flip, 0);
    }
    EXPECT_EQ(KX_DRF_ask_symbol_data(text, nullptr), 1105005);
    logical one = 0;
    EXPECT_EQ(KX_DRF_ask_symbol_mirror_and_flip(text, nullptr, &one), 1105005);
    EXPECT_EQ(KX_DRF_ask_symbol_mirror_and_flip(text, &one, nullptr), 1105006);
}

TEST_F(DrfSymbolTest, FontWithoutReferenceLengthIsRefused) {
    flag_file();
    symbol_create_data d = placing("FLAG", point(3, 4, 0), 0, 8, 2);
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), 0);
    // The loop variable hides the fixture's d1 helper. A reference length of 0 would make length /
    // d1 infinite, and a negative one would turn the scale round.
    for (double d1 : {0.0, -2.0}) {
        hc::give_outputs("et9407_", {d1});
        symbol_data s{};
        EXPECT_EQ(KX_DRF_ask_symbol_data(symbol, &s), 1175089) << d1;
        EXPECT_EQ(s.length, 0);
        // Takes the scripted answer away, so the real reference length is used again from here on.
        hc::clear_script("et9407_");
    }
    EXPECT_EQ(hc::frame_depth(), 0);
}

// A custom symbol is refused as symbol data with 1175154, a code of its own for the wrong kind of
// symbol, while the file-symbol query accepts it and answers false.
TEST_F(DrfSymbolTest, CustomSymbolIsNoFileSymbol) {
    const tag curve = line(0, 0, 4, 3);
    custom_symbol_data c{};
    ASSERT_EQ(KX_DRF_initialize_custom_symbol_data(&c), 0);
    // The record holds only a pointer to the geometry list, so the array has to live until the
    // create call has returned.
    tag geometry[1] = {curve};
    c.geometry = geometry;
    c.num_geometry = 1;
    tag custom = NULL_TAG;
    ASSERT_EQ(KX_DRF_create_custom_symbol_instance(&c, &custom), 0);
    symbol_data s{};
    EXPECT_EQ(KX_DRF_ask_symbol_data(custom, &s), 1175154);
    logical mirror = 7, flip = 7, is_sbf = 7;
    EXPECT_EQ(KX_DRF_ask_symbol_mirror_and_flip(custom, &mirror, &flip), 1175089);
    EXPECT_EQ(KX_DRF_is_sbf_symbol(custom, &is_sbf), 0);
    EXPECT_EQ(is_sbf, 0);
    int n = 0;
    tag* pieces = nullptr;
    ASSERT_EQ(KX_DRF_ask_custom_symbol_pieces(custom, &n, &pieces), 0);
    ASSERT_EQ(n, 1);
    // The piece answered is the very curve passed in, not another object. The list is allocated
    // for the caller, who frees it with KX_free.
    EXPECT_EQ(pieces[0], curve);
    KX_free(pieces);
}

TEST_F(DrfSymbolTest, PiecesRefuseFileSymbolsAndOtherObjects) {
    flag_file();
    symbol_create_data d = placing("FLAG", point(3, 4, 0), 0, 8, 2);
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_place_symbol(&d, false, false, &symbol), 0);
    const struct {
        const char* what;
        tag object;
        int code;
    } cases[] = {{"file symbol", symbol, 1175154}, {"line", line(0, 0, 3, 1), 1175091}, {"dead", dead_line(), 1175008}};
    for (const auto& c : cases) {
        int n = 5;
        // Any address that is not null will do, as it is never followed. It is there to show that
        // a refused call sets the pointer back to null.
        tag* pieces = reinterpret_cast<tag*>(&n);
        EXPECT_EQ(KX_DRF_ask_custom_symbol_pieces(c.object, &n, &pieces), c.code) << c.what;
        EXPECT_EQ(n, 0);
        EXPECT_EQ(pieces, nullptr);
    }
    int n = 0;
    EXPECT_EQ(KX_DRF_ask_custom_symbol_pieces(symbol, &n, nullptr), 1105006);
}

// ---- embedding ----

TEST_F(DrfSymbolTest, EmbeddedSymbolsAreAnsweredInOrder) {
    flag_file();
    // A second symbol of another shape, so that the two font numbers differ and their order in the
    // answer can be checked.
    const std::vector<tag> tri = {line(0, 0, 6, 0), line(6, 0, 3, 5), line(3, 5, 0, 0)};
    const double a[3] = {0, 0, 0}, b[3] = {6, 0, 0};
    ASSERT_EQ(define("TRI", tri, 1.0, a, b), 0);
    const tag text = note("WITH SYMBOLS", 20, 30);
    const tag anchor = point(25, 30, 0);
    const int before = marks();
    symbol_create_data d = placing("TRI", anchor, 45, 5, 3);
    ASSERT_EQ(KX_DRF_add_symbol_to_object(&d, text), 0);
    // The record is filled anew for the second symbol, and both go into the same note. The fonts
    // must come back in the order added, TRI before FLAG.
    d = placing("FLAG", anchor, 0, 5, 3);
    ASSERT_EQ(KX_DRF_add_symbol_to_object(&d, text), 0);
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(host::symbol_fonts::open_file(), "");
    int fonts[512] = {};
    int count = -1;
    ASSERT_EQ(KX_DRF_ask_symbols_used(text, &count, fonts), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(fonts[0], font_of("TRI"));
    EXPECT_EQ(fonts[1], font_of("FLAG"));
    EXPECT_NE(fonts[0], fonts[1]);
    EXPECT_FALSE(host::symbols::strokes(text).empty());
    // A note without symbols, and the refusals.
    EXPECT_EQ(KX_DRF_ask_symbols_used(note("PLAIN", 0, 90), &count, fonts), 0);
    EXPECT_EQ(count, 0);
    // A leftover count of 4 shows that the refusal below sets it to 0.
    count = 4;
    EXPECT_EQ(KX_DRF_ask_symbols_used(line(0, 0, 1, 2), &count, fonts), 1175091);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KX_DRF_ask_symbols_used(dead_line(), &count, fonts), 1175008);
    EXPECT_EQ(KX_DRF_ask_symbols_used(text, nullptr, fonts), 1105005);
    EXPECT_EQ(KX_DRF_ask_symbols_used(text, &count, nullptr), 1105006);
}

TEST_F(DrfSymbolTest, AtMost512EmbeddedSymbolsAreAnswered) {
    flag_file();
    const tag text = note("FULL", 20, 30);
    symbol_create_data d = placing("FLAG", point(22, 30, 0), 0, 1, 1);
    for (int i = 0; i < 513; ++i) ASSERT_EQ(KX_DRF_add_symbol_to_object(&d, text), 0) << i;
    // One slot more than the 512 that may be written, all set to -7. The last slot must keep that
    // value, so a caller's array of 512 is enough however many symbols the note holds.
    std::vector<int> fonts(513, -7);
    int count = 0;
    ASSERT_EQ(KX_DRF_ask_symbols_used(text, &count, fonts.data()), 0);
    EXPECT_EQ(count, 512);
    EXPECT_EQ(fonts[511], fonts[0]);
    EXPECT_EQ(fonts[512], -7);
}

TEST_F(DrfSymbolTest, EmbeddingRefusesBadObjectsAndNames) {
    flag_file();
    const tag text = note("TEXT", 20, 30);
    const tag anchor = point(22, 30, 0);
    // Each case has exactly one thing wrong and the rest good, so the code can only come from that
    // one.
    const struct {
        const char* what;
        tag object;
        const char* name;
        tag anchor;
        int code;
    } cases[] = {{"line", line(0, 0, 1, 1), "FLAG", anchor, 1175091},
                 {"dead", dead_line(), "FLAG", anchor, 1175008},
                 {"anchor a line", text, "FLAG", line(5, 5, 6, 6), 1175087},
                 {"illegal name", text, "NO GOOD", anchor, 1175082},
                 {"unknown name", text, "NOSUCH", anchor, 1175084}};
    for (const auto& c : cases) {
        symbol_create_data d = placing(c.name, c.anchor, 0, 5, 3);
        EXPECT_EQ(KX_DRF_add_symbol_to_object(&d, c.object), c.code) << c.what;
        EXPECT_EQ(host::symbol_fonts::open_file(), "") << c.what;
    }
    EXPECT_EQ(KX_DRF_add_symbol_to_object(nullptr, text), 1105004);
    int count = -1, fonts[512];
    ASSERT_EQ(KX_DRF_ask_symbols_used(text, &count, fonts), 0);
    // After all the refusals the note must still be without symbols: none was added before its
    // fault was found.
    EXPECT_EQ(count, 0);
}

// ---- saved and read back ----

TEST_F(DrfSymbolTest, SymbolsAreReadBackWithThePart) {
    flag_file();
    symbol_create_data d = placing("FLAG", point(12.5, -3.75, 1.5), 37.5, 9, 3);
    tag symbol = NULL_TAG;
    ASSERT_EQ(KX_DRF_place_symbol(&d, true, true, &symbol), 0);
    const tag text = note("EMBEDDED", 60, 10);
    d = placing("FLAG", point(62, 10, 0), 0, 4, 2);
    ASSERT_EQ(KX_DRF_add_symbol_to_object(&d, text), 0);
    // Everything to compare is copied out before the part is reopened. Afterwards the objects are
    // looked up again in the part that was read, and the old tags are not used.
    symbol_data before{};
    ASSERT_EQ(KX_DRF_ask_symbol_data(symbol, &before), 0);
    int used_before[512] = {}, n_before = 0;
    ASSERT_EQ(KX_DRF_ask_symbols_used(text, &n_before, used_before), 0);
    const std::vector<Stroke> strokes_before = host::symbols::strokes(symbol);
    const unsigned int read = kxtest::reopen_part(part, "drawings.prt", [] { fresh(); });
    ASSERT_NE(read, 0u);
    tag placed = NULL_TAG, with_text = NULL_TAG;
    // The placed symbol is found as type 25, subtype 10 that answers as a file symbol, and the
    // note as type 25 of another subtype that holds at least one symbol. This works because the
    // test made only one of each.
    for (tag t : host::objects::objects_of_part(read)) {
        int type = 0, subtype = 0;
        if (KX_OBJ_ask_type_and_subtype(t, &type, &subtype) != 0) continue;
        logical is_sbf = false;
        if (type == 25 && subtype == 10 && KX_DRF_is_sbf_symbol(t, &is_sbf) == 0 && is_sbf) placed = t;
        int n = 0, used[512];
        if (type == 25 && subtype != 10 && KX_DRF_ask_symbols_used(t, &n, used) == 0 && n > 0) with_text = t;
    }
    ASSERT_NE(placed, NULL_TAG);
    symbol_data after{};
    ASSERT_EQ(KX_DRF_ask_symbol_data(placed, &after), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(after.anchor_point[k], before.anchor_point[k], 1e-9);
        EXPECT_NEAR(after.orientation_point[k], before.orientation_point[k], 1e-9);
    }
    EXPECT_NEAR(after.angle, before.angle, 1e-9);
    // Length and height must come back exactly, while the points and the angle are allowed 1e-9.
    EXPECT_EQ(after.length, before.length);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.symbol_font, before.symbol_font);
    logical mirror = false, flip = false;
    ASSERT_EQ(KX_DRF_ask_symbol_mirror_and_flip(placed, &mirror, &flip), 0);
    EXPECT_TRUE(mirror);
    EXPECT_TRUE(flip);
    // Compares with the strokes taken before saving, so the redrawn symbol must match what was
    // drawn then, mirror and flip included.
    expect_strokes(host::symbols::strokes(placed), strokes_before);
    ASSERT_NE(with_text, NULL_TAG);
    int used_after[512] = {}, n_after = 0;
    ASSERT_EQ(KX_DRF_ask_symbols_used(with_text, &n_after, used_after), 0);
    ASSERT_EQ(n_after, n_before);
    EXPECT_EQ(used_after[0], used_before[0]);
}

}  // namespace
