// User symbols: file symbols drawn from their font's glyph (turned,
// mirrored, flipped), their parameters and class, symbols embedded in the
// texts of drafting objects and the text walk, custom symbols (checks,
// texts, leaders, pieces), undo, deletion and the part file.
#include "host/apps/annotation/symbols.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_readback.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/services/class_descriptors.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ctl = host::control;
namespace fs = std::filesystem;
namespace ha = host::annotation;
using P3 = std::array<double, 3>;
using Stroke = std::array<double, 4>;

// Packs a string into the counted-name record the symbol-font routines take by address. Callers
// keep the result in a named local, because a pointer to it is what they pass on.
SBF_name_t counted(const std::string& s) { return host::symbol_fonts::counted_name(s); }

// The code a host routine raises, 0 when it returns.
int raised(const std::function<void()>& f) { return ctl::raised_code(f).value_or(0); }

// A font's glyph as the font routines answer it.
struct Glyph {
    // Of these values, [0] and [2] are the anchor's grid x and y, which are subtracted from each
    // point, and [3] is the grid height that a given symbol height is spread over.
    double values[SBF_VALUES] = {};
    // The count of values answered. It stays 0 for a font without a glyph, so tests assert it
    // equals SBF_VALUES before they trust the rest.
    int count = 0;
    // The grid width that a symbol's length is spread over. It is the divisor in expected_strokes,
    // so it must be above zero there.
    double d1 = 0;
    std::vector<unsigned short> words;
};
// Collects one glyph in three calls: mode 0 of et9402_ gives the values and their count, with no
// name buffer needed, et9407_ gives the width and et9404_ the packed words. The font is looked up
// by number alone, so the part that holds it must be the work part.
Glyph glyph_of(int font) {
    Glyph g;
    const int mode = 0;
    et9402_(&mode, &font, g.values, &g.count, nullptr);
    et9407_(&font, &g.d1);
    // et9404_ is told no buffer size, so the buffer is made as large as a glyph can be and cut
    // down to the n words answered afterwards.
    std::vector<unsigned short> w(SBF_STROKES_MAX);
    int n = 0;
    et9404_(&font, &n, w.data());
    g.words.assign(w.begin(), w.begin() + n);
    return g;
}

// The strokes a symbol of the glyph must draw, worked out from the words:
// each pen-down word draws from the point before it; a grid point goes to
// ((gx - x0) L / D1, (gy - y0) sy), x negated when mirrored, y when
// flipped, turned by the angle and put at the origin.
std::vector<Stroke> expected_strokes(const Glyph& g, const P3& origin, double angle, double length, double height,
                                     int flags) {
    // Model length per grid unit. The FLAG glyph is 12 wide and 30 high on a 127 grid, so its
    // width is 12 * 127 / 30 = 50.8, rounded to 51, and a length of 10 gives 10 / 51, about 0.196.
    const double sx = length / g.d1;
    // A height above zero gives y its own scale, for example 7 / 127 or about 0.055 per grid unit.
    // A height of 0 means that y follows the x scale and the glyph keeps its proportions.
    const double sy = height > 0 ? height / g.values[3] : sx;
    std::vector<Stroke> out;
    double px = 0, py = 0;
    for (std::size_t i = 0; i < g.words.size(); ++i) {
        // A word packs x in bits 7 to 13 and y in bits 0 to 6, so both run from 0 to 127. The
        // point (3, 5) is 3 * 128 + 5 = 389, with the pen flag kept outside those bits.
        const int gx = (g.words[i] >> 7) & 0x7F, gy = g.words[i] & 0x7F;
        double x = (gx - g.values[0]) * sx, y = (gy - g.values[2]) * sy;
        // Mirror and flip work in the symbol's own frame, before the turn. Done after the rotation
        // they would reflect about the sheet's axes and give other strokes at any angle such as 30
        // degrees.
        if (flags & ANN_SYMBOL_MIRROR) x = -x;
        if (flags & ANN_SYMBOL_FLIP) y = -y;
        const double X = origin[0] + x * std::cos(angle) - y * std::sin(angle);
        const double Y = origin[1] + x * std::sin(angle) + y * std::cos(angle);
        // The first word has no point before it, so it cannot draw even if its pen is down. FLAG
        // has six words, alternately up and down, and so yields three strokes.
        if (i > 0 && (g.words[i] & SBF_PEN_DOWN)) out.push_back({px, py, X, Y});
        // The point is carried on for pen-up words too, since a move sets where the next stroke
        // starts.
        px = X, py = Y;
    }
    return out;
}

// Compares strokes in drawing order, start and end. The size is asserted first so that the loop
// cannot index past the shorter list; that assertion leaves this helper, while the calling test
// carries on.
void expect_strokes(const std::vector<Stroke>& got, const std::vector<Stroke>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-9) << what << " stroke " << i << " " << k;
}

// Fixture with an empty part that is both displayed and worked on, a scratch directory for font
// and part files, and helpers that place file symbols, embed symbols in texts and create custom
// ones. Tests that need glyphs must call fonts() first.
class SymbolTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The process id keeps test processes running side by side out of each other's directory.
        // Whatever an earlier run with the same id left is removed before the directory is made.
        dir_ = fs::path(::testing::TempDir()) / ("usym_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        part_ = host::parts::create("usym.prt");
        host::parts::set_display_part(part_);
        // Symbol copies go into the font table of the work part, so fonts() would fail without
        // this.
        host::parts::set_work_part(part_);
    }
    void TearDown() override {
        // Definitions and notes take these texts by pointer, so the fixture holds them until the
        // test body is over and frees them all here.
        for (TEXT_p_t t : texts_) TEXT_free(t);
        fs::remove_all(dir_);
        HostTest::TearDown();
    }
    unsigned int line(double x0, double y0, double x1, double y1) const {
        const double ends[6] = {x0, y0, 0, x1, y1, 0};
        unsigned int t = 0;
        ES_create_line_in_part(part_, ends, &t);
        return t;
    }
    // The fixture owns the returned text: a test must not free it or hand it to a routine that
    // frees what it is given. Growth of the vector does no harm, as the pointer itself is returned
    // by value.
    TEXT_p_t text(const char* s) {
        texts_.push_back(TEXT_create_string(s));
        return texts_.back();
    }
    // Makes a one-line note and returns its tag. A failure is recorded by the expectation but does
    // not stop the test, so the caller then goes on with the tag as it was left.
    unsigned int note(const char* s, const P3& at = {40, 30, 0}) {
        TEXT_p_t lines[1] = {text(s)};
        unsigned int t = 0;
        EXPECT_EQ(DRF_create_note(1, lines, at.data(), 0, &t), 0);
        return t;
    }
    // Fonts in the part's table: "FLAG" (a pole and a pennant, not
    // symmetric either way) and "ZED" (a zigzag), defined along X.
    void fonts() {
        // The steps depend on each other: the file is made and left closed, opened for update,
        // given its definitions, closed, and opened again for reading before the copies. A failed
        // assertion returns from this helper alone, leaving flag_ or zed_ at 0 in the test that
        // called it.
        const std::string file = (dir_ / "symbols.sbf").string();
        const SBF_name_t f = counted(file);
        int error = 9;
        sbf00_(&f, &error);
        ASSERT_EQ(error, 0);
        const int mode = 2;
        sbf01_(&f, &mode, &error);
        ASSERT_EQ(error, 0);
        // The first point is the anchor, which lands on a placed symbol's origin, and the second
        // sets the glyph's X direction. The flag's pole starts at its anchor, so it rises from the
        // origin when the symbol is neither turned nor flipped.
        const double a[3] = {5, -3, 0}, b[3] = {25, -3, 0};
        define("FLAG", a, b, {line(5, -3, 5, 27), line(5, 27, 17, 23), line(17, 23, 5, 19)});
        const double c[3] = {0, 0, 0}, d[3] = {8, 0, 0};
        define("ZED", c, d, {line(0, 6, 8, 6), line(8, 6, 0, 0), line(0, 0, 8, 0)});
        // One symbol file can be open at a time, so the update session has to end before the same
        // file is opened for reading.
        sbf02_();
        sbf30_(&f, &error);
        ASSERT_EQ(error, 0);
        flag_ = copy("FLAG");
        zed_ = copy("ZED");
        sbf02_();
        ASSERT_GT(flag_, 0);
        ASSERT_GT(zed_, 0);
        // The tests on order tell one symbol from another by font number, so two equal numbers
        // would make them meaningless.
        ASSERT_NE(flag_, zed_);
    }
    void define(const char* name, const double a[3], const double b[3], const std::vector<unsigned int>& objects) {
        const SBF_name_t s = counted(name);
        const double factor = 1;
        const int n = static_cast<int>(objects.size()), units = 1;
        sbfm12_(&s, a, b, &factor, &n, objects.data(), &units);
    }
    // Copies a symbol from the file now open into the work part's font table and returns its font
    // number. Any error becomes -1, which the checks for a number above 0 in fonts() catch.
    int copy(const char* name) const {
        const SBF_name_t s = counted(name);
        int font = -1, value = 0, error = 9;
        sbfp03_(&s, &font, &value, &error);
        return error == 0 ? font : -1;
    }
    // A file symbol placed as the library places one: symdef_ and the
    // drafting entity file.
    unsigned int place(int font, const P3& origin, double angle, double length, double height, int flags) {
        // The write call below is given just a type and a subtype, so angle, length, height,
        // flags, font and origin reach it through this shared record. It must be filled before the
        // entity file is written.
        symdef_ = ANN_symbol_work_t{HOST_TYPE_NOTE, ANN_SUBTYPE_SYMBOL, 1, angle, length, height, flags, font,
                                    {origin[0], origin[1], origin[2]}};
        ANN_EF_open_entity_file();
        ANN_EF_init_entity_file();
        ANN_EF_write_assoc_to_ef(3, 0, 0, 1);
        unsigned int t = 0;
        // A refused symbol raises out of the write. The entity file is closed on that path as
        // well, so that the next placement starts from a closed one, and the error is thrown on
        // for raised() to read its code.
        try {
            t = ANN_EF_write_ef_to_db(HOST_TYPE_NOTE, ANN_SUBTYPE_SYMBOL);
        } catch (...) {
            ANN_EF_close_entity_file();
            throw;
        }
        ANN_EF_close_entity_file();
        return t;
    }
    // The creation operation of the user-symbol class.
    unsigned int create(const ANN_SYMBOL_definition_t& d, const std::vector<LEADER_spec_t>& leaders, int* status,
                        const P3& origin = {60, 40, 0}, double angle = 0.4, double scale = 1.5) {
        // Starts at a value no leader count can have, so the check after creation also shows that
        // the operation wrote it.
        int second = -1;
        // The parameter record holds addresses of the definition, leaders, origin and outputs, all
        // of which outlive the call below. An empty leader list is passed as a null pointer with
        // count 0.
        const ANN_USRSYM_create_parms_t p{&d,    leaders.empty() ? nullptr : leaders.data(),
                                          static_cast<int>(leaders.size()),
                                          angle, scale, origin.data(), status, &second};
        // Creation goes through the class descriptor's function, as for any class of the object
        // manager. It returns an object pointer, which is turned into a tag at the end.
        const OM_class_descriptor_t* c = OM_ask_class_descriptor(ANN_USRSYM_ask_class());
        void* made = c->create(&p);
        // A refused definition gives a null object and its code in status, so 0 is returned and
        // the leader count is not checked. Malformed records raise instead and do not get this
        // far.
        if (!made) return 0;
        EXPECT_EQ(second, static_cast<int>(leaders.size()));
        return OM_ask_tag(made);
    }
    // Counts the live objects of one type in part_. After a part is reopened, part_ must be set to
    // the new tag first, or the count is taken for the old part.
    int live_of_type(int type) const {
        int n = 0;
        for (unsigned int t : host::objects::objects_of_part(part_))
            if (host::objects::require(t).type == type) ++n;
        return n;
    }

    fs::path dir_;
    unsigned int part_ = 0;
    // Font numbers in the part's table, 0 until fonts() has run.
    int flag_ = 0, zed_ = 0;
    std::vector<TEXT_p_t> texts_;
};

// At 30 degrees the sine is 0.5 and the cosine about 0.866, so swapped axes or a wrong sign in the
// turn show up in the strokes, which they might not at 0 or 45 degrees.
constexpr double kTurn = 30 * std::numbers::pi / 180;

// A symbol turned 30 degrees, 10 long, with each mirror and flip: its
// strokes end where the turned glyph puts them; the height scales y on its
// own when given.
TEST_F(SymbolTest, APlacedSymbolDrawsItsGlyphTurnedMirroredAndFlipped) {
    fonts();
    const Glyph g = glyph_of(flag_);
    ASSERT_EQ(g.count, SBF_VALUES);
    // expected_strokes divides by this width, so the test stops here if it is not positive.
    ASSERT_GT(g.d1, 0);
    struct Case {
        int flags;
        double height;
    };
    // The flag is lopsided both ways, so each of the four mirror and flip combinations gives
    // different strokes. The last case sets the height to 7 instead of letting it follow the
    // length of 10.
    for (const Case c : {Case{0, 0}, Case{ANN_SYMBOL_MIRROR, 0}, Case{ANN_SYMBOL_FLIP, 0},
                         Case{ANN_SYMBOL_MIRROR | ANN_SYMBOL_FLIP, 0}, Case{ANN_SYMBOL_FLIP, 7}}) {
        const P3 at{12, -4, 0};
        const unsigned int s = place(flag_, at, kTurn, 10, c.height, c.flags);
        ASSERT_NE(s, 0u);
        const std::string what = "flags " + std::to_string(c.flags) + " height " + std::to_string(c.height);
        expect_strokes(host::symbols::strokes(s), expected_strokes(g, at, kTurn, 10, c.height, c.flags), what.c_str());
        // The strokes are the annotation's line blocks.
        EXPECT_EQ(ANN_ask_record_count(s, ANN_LINE_BLOCK), static_cast<int>(host::symbols::strokes(s).size()));
        // The integers come back as font and flags, the reals as angle, length and height. The
        // height is answered as it was given: 0 stays 0 and is not replaced by the height that the
        // length implies.
        int ints[2] = {-1, -1};
        double reals[3] = {0, 0, 0};
        ANN_USRSYM_ask_symbol_parameters(s, 1, ints, reals);
        EXPECT_EQ(ints[0], flag_);
        EXPECT_EQ(ints[1], c.flags);
        EXPECT_DOUBLE_EQ(reals[0], kTurn);
        EXPECT_DOUBLE_EQ(reals[1], 10);
        EXPECT_DOUBLE_EQ(reals[2], c.height);
    }
}

// The origin is the anchor's absolute position: the annotation has no
// view, so its matrix is the identity and its origin the point itself.
TEST_F(SymbolTest, ASymbolAnswersItsOriginAndMatrixAndModeOne) {
    fonts();
    const unsigned int s = place(zed_, {7.5, -2.25, 3}, kTurn, 10, 0, 0);
    double o[3] = {0, 0, 0}, m[9] = {};
    ANNOT_ask_origin(s, o);
    // These coordinates are exact in binary and no arithmetic should touch them, so they are
    // compared without a tolerance. The z of 3 shows that the origin is not flattened to the
    // sheet.
    EXPECT_EQ(P3(std::to_array(o)), (P3{7.5, -2.25, 3}));
    ES_ask_matrix_values_of_entity(s, m);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << i;
    EXPECT_EQ(OM_ask_class(s), ANN_USRSYM_ask_class());
    EXPECT_TRUE(OM_is_subclass(ANN_USRSYM_ask_class(), OM_ask_class_of_name(ANNOT_ANNOTATION_CLASS_NAME)));
    int ints[2];
    double reals[3];
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_symbol_parameters(s, 2, ints, reals); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_symbol_parameters(s, 1, nullptr, reals); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(SymbolTest, AFontWithNoGlyphMakesNoSymbol) {
    fonts();
    const int before = live_of_type(HOST_TYPE_NOTE);
    // Both numbers are above zero, so their sum plus 5 is larger than either and names neither of
    // the copied fonts.
    EXPECT_EQ(raised([&] { place(flag_ + zed_ + 5, {0, 0, 0}, kTurn, 10, 0, 0); }), HOST_ERR_BAD_ARGUMENT);
    // A file symbol is stored under the note type, so an unchanged count of notes shows that a
    // refused placement left no half-made symbol. The same count is taken again after the refusals
    // of bad numbers.
    EXPECT_EQ(live_of_type(HOST_TYPE_NOTE), before);
    const double nan = std::nan("");
    EXPECT_EQ(raised([&] { place(flag_, {nan, 0, 0}, kTurn, 10, 0, 0); }), ANN_ERR_BAD_POSITION);
    EXPECT_EQ(raised([&] { place(flag_, {0, 0, 0}, kTurn, nan, 0, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(live_of_type(HOST_TYPE_NOTE), before);
}

TEST_F(SymbolTest, OnlyAFileSymbolIsFromAFile) {
    fonts();
    const unsigned int file = place(flag_, {0, 0, 0}, kTurn, 10, 0, 0);
    ANN_SYMBOL_definition_t d{};
    // The definition holds a pointer to its geometry, so the tag sits in an array that lives as
    // long as the definition is used.
    unsigned int geometry[1] = {line(0, 0, 3, 1)};
    d.n_geometry = 1, d.geometry = geometry;
    int status = -1;
    const unsigned int custom = create(d, {}, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ANN_USRSYM_is_sbf(file), 1);
    EXPECT_EQ(ANN_USRSYM_is_sbf(custom), 0);
    // The note and the line are live objects of other classes and give the class error, while tag
    // 0 names no object and gives the dead-tag error.
    EXPECT_EQ(raised([&] { ANN_USRSYM_is_sbf(note("A")); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { ANN_USRSYM_is_sbf(geometry[0]); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { ANN_USRSYM_is_sbf(0); }), HOST_ERR_DEAD_TAG);
    // A custom symbol's parameters: font 0, flags 0, its angle and scale.
    int ints[2] = {-1, -1};
    // The values start at -1 so that the zeros checked below must have been written by the call.
    double reals[3] = {-1, -1, -1};
    ANN_USRSYM_ask_symbol_parameters(custom, 1, ints, reals);
    EXPECT_EQ(ints[0], 0);
    EXPECT_EQ(ints[1], 0);
    EXPECT_DOUBLE_EQ(reals[0], 0.4);
    EXPECT_DOUBLE_EQ(reals[1], 1.5);
    EXPECT_EQ(reals[2], 0);
    // A file symbol has no pieces.
    ANN_SYMBOL_data_t data{};
    ANN_SYMBOL_ask_symbol_data(file, &data);
    EXPECT_EQ(data.n_geometry + data.n_texts, 0);
    ANN_SYMBOL_free_symbol_data(&data);
}

// Walks an object's texts as the library's query does: the fonts of every
// embedded symbol, in order.
std::vector<int> fonts_used(unsigned int object, std::vector<int>* kinds = nullptr) {
    // du100_ binds the walk to the object, and du180_ chooses which kinds of text to visit and
    // answers the first one. Each text is then fetched by the routine for its kind, and du181_
    // steps on until the kind is neither 1 nor 2.
    std::vector<int> out;
    DU_text_walk_t walk{};
    du100_(&walk, &object);
    // The mode is a sum of bits: 2 lets texts of kind 1 through and 4 those of kind 2, so 6 visits
    // both.
    const int mode = 6;
    int kind = 0;
    du180_(&walk, &mode, &kind);
    while (kind == 1 || kind == 2) {
        if (kinds) kinds->push_back(kind);
        ANN_text_handle_t text{};
        int n = 0;
        if (kind == 1) es265b_(&walk, &text, &n);
        else es265d_(&walk, &text, &n);
        // Symbols in a text are numbered from 1 to n. Position 0 and position n + 1 raise an
        // argument error.
        for (int i = 1; i <= n; ++i) {
            int font = 0;
            ANN_USRSYM_ask_embedded_symbol_data(&text, i, &font);
            out.push_back(font);
        }
        du181_(&walk, &kind);
    }
    return out;
}

// Adds a symbol at the end of the object's text through j2697_. A missing glyph or an object
// without text is answered as error 1, whereas a wrong class or a position that is not finite
// raises.
void embed(unsigned int object, int font, const P3& at, double length, double height, int* error) {
    const int value = 0;
    j2697_(&object, &font, at.data(), &length, &height, &value, error);
}

TEST_F(SymbolTest, SymbolsEmbeddedInANoteKeepTheirOrderAndAreDrawnAtTheirPoint) {
    fonts();
    const unsigned int n = note("PART 7");
    int error = -1;
    // The same font goes in first and last with another between, so a list that was sorted,
    // reversed or stripped of duplicates would not match.
    embed(n, zed_, {3, 4, 0}, 6, 0, &error);
    ASSERT_EQ(error, 0);
    embed(n, flag_, {20, 4, 0}, 8, 5, &error);
    ASSERT_EQ(error, 0);
    embed(n, zed_, {31, 4, 0}, 6, 0, &error);
    ASSERT_EQ(error, 0);
    std::vector<int> kinds;
    EXPECT_EQ(fonts_used(n, &kinds), (std::vector<int>{zed_, flag_, zed_}));
    // Three symbols share one text, so the walk visits a single text of kind 1.
    EXPECT_EQ(kinds, (std::vector<int>{1}));
    // Drawn at their points with angle 0, in order.
    std::vector<Stroke> want = expected_strokes(glyph_of(zed_), {3, 4, 0}, 0, 6, 0, 0);
    for (const Stroke& s : expected_strokes(glyph_of(flag_), {20, 4, 0}, 0, 8, 5, 0)) want.push_back(s);
    for (const Stroke& s : expected_strokes(glyph_of(zed_), {31, 4, 0}, 0, 6, 0, 0)) want.push_back(s);
    expect_strokes(host::symbols::strokes(n), want, "embedded");

    // A second walk is driven by hand to check the rules between the calls: es265a_ counts the
    // texts, the fetch routine must match the current kind, and nothing can be fetched once the
    // walk has ended.
    DU_text_walk_t walk{};
    du100_(&walk, &n);
    int count = 0, kind = 0;
    const int mode = 6;
    du180_(&walk, &mode, &kind);
    es265a_(&walk, &count);
    EXPECT_EQ(count, 1);
    ANN_text_handle_t text{};
    int k = 0;
    EXPECT_EQ(raised([&] { es265d_(&walk, &text, &k); }), HOST_ERR_BAD_ARGUMENT);
    // This fetch fills the handle that the two position checks below rely on. The note holds three
    // symbols, so 4 is the first position past the end.
    es265b_(&walk, &text, &k);
    int font = 0;
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbol_data(&text, 4, &font); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbol_data(&text, 0, &font); }), HOST_ERR_BAD_ARGUMENT);
    du181_(&walk, &kind);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(raised([&] { es265b_(&walk, &text, &k); }), HOST_ERR_BAD_ARGUMENT);
    // A walk for kind 2 only passes a note's texts by.
    const int only_dimensions = 4;
    // Calling du180_ again restarts the walk on the same object with another choice, without a new
    // du100_.
    du180_(&walk, &only_dimensions, &kind);
    EXPECT_EQ(kind, 0);
}

TEST_F(SymbolTest, ADimensionsMainTextTakesSymbolsOfKindTwo) {
    fonts();
    ha::AnnotationSpec spec;
    spec.type = HOST_TYPE_DIMENSION, spec.subtype = 1;
    const unsigned int dim = ha::build(spec);
    int error = -1;
    embed(dim, flag_, {1, 2, 0}, 4, 0, &error);
    ASSERT_EQ(error, 0);
    embed(dim, zed_, {9, 2, 0}, 4, 0, &error);
    ASSERT_EQ(error, 0);
    std::vector<int> kinds;
    // The walk reports the dimension's main text as one text of kind 2, fetched by es265d_, with
    // both symbols in the order they were embedded.
    EXPECT_EQ(fonts_used(dim, &kinds), (std::vector<int>{flag_, zed_}));
    EXPECT_EQ(kinds, (std::vector<int>{2}));
    // The dimension of the annotation service draws them as line blocks.
    EXPECT_EQ(ANN_ask_record_count(dim, ANN_LINE_BLOCK), static_cast<int>(host::symbols::strokes(dim).size()));
    // A walk for kind 1 only passes them by.
    DU_text_walk_t walk{};
    du100_(&walk, &dim);
    const int only_blocks = 2;
    // Set to a value the walk does not answer, so that the 0 expected below has to come from the
    // call.
    int kind = -1;
    du180_(&walk, &only_blocks, &kind);
    EXPECT_EQ(kind, 0);
}

TEST_F(SymbolTest, NothingIsEmbeddedForAFontWithNoGlyphOrAnObjectWithNoText) {
    fonts();
    const unsigned int n = note("A");
    int error = -1;
    embed(n, flag_ + zed_ + 5, {0, 0, 0}, 4, 0, &error);
    EXPECT_EQ(error, 1);
    ha::AnnotationSpec spec;
    spec.subtype = 2;  // a label of no text
    const unsigned int bare = ha::build(spec);
    embed(bare, flag_, {0, 0, 0}, 4, 0, &error);
    EXPECT_EQ(error, 1);
    // Neither the refused fonts nor the raised errors may leave a trace, so the note is checked
    // for symbols and for strokes, and for symbols once more after the last refusal.
    EXPECT_TRUE(fonts_used(n).empty());
    EXPECT_TRUE(host::symbols::strokes(n).empty());
    EXPECT_EQ(raised([&] { embed(line(0, 0, 1, 1), flag_, {0, 0, 0}, 4, 0, &error); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { embed(n, flag_, {std::nan(""), 0, 0}, 4, 0, &error); }), ANN_ERR_BAD_POSITION);
    EXPECT_TRUE(fonts_used(n).empty());
}

// A custom symbol's definition: three curves and two texts.
struct Definition {
    std::vector<unsigned int> geometry;
    std::vector<ANN_SYMBOL_text_t> texts;
    std::vector<ANN_SYMBOL_pair_t> pairs{{3, 4}};
    // The record points into this object's vectors. The Definition must outlive every use of the
    // record, and adding to a vector afterwards means taking a new record.
    ANN_SYMBOL_definition_t record() {
        ANN_SYMBOL_definition_t d{};
        d.definition_value = 17;
        d.n_geometry = static_cast<int>(geometry.size()), d.geometry = geometry.data();
        d.n_texts = static_cast<int>(texts.size()), d.texts = texts.data();
        d.n_pairs = static_cast<int>(pairs.size()), d.pairs = pairs.data();
        return d;
    }
};

TEST_F(SymbolTest, ACustomSymbolKeepsItsGeometryThenItsTexts) {
    Definition def;
    def.geometry = {line(0, 0, 4, 0), line(4, 0, 4, 3), line(4, 3, 0, 0)};
    const unsigned int n1 = note("MAT"), n2 = note("QTY");
    ANN_SYMBOL_text_t t1{}, t2{};
    ANN_SYMBOL_init_text_data(&t1);
    EXPECT_EQ(t1.default_index, -1);
    ANN_SYMBOL_init_text_data(&t2);
    TEXT_p_t one[1] = {text("STEEL")};
    t1.type = 0, t1.note = n1, t1.title = text("Material"), t1.n_strings = 1, t1.strings = one;
    t2.type = 4, t2.note = n2, t2.integers[0] = 2, t2.integers[1] = -2, t2.integers[2] = 0;
    def.texts = {t1, t2};
    const ANN_SYMBOL_definition_t d = def.record();
    int status = -1;
    const unsigned int s = create(d, {}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(s, 0u);
    double o[3];
    ANNOT_ask_origin(s, o);
    EXPECT_EQ(P3(std::to_array(o)), (P3{60, 40, 0}));

    ANN_SYMBOL_data_t data{};
    ANN_SYMBOL_ask_symbol_data(s, &data);
    ASSERT_EQ(data.n_geometry, 3);
    ASSERT_EQ(data.n_texts, 2);
    EXPECT_EQ(std::vector<unsigned int>(data.geometry, data.geometry + 3), def.geometry);
    EXPECT_EQ(ANN_SYMBOL__ask_text_note_tag(data.texts[0]), n1);
    EXPECT_EQ(ANN_SYMBOL__ask_text_note_tag(data.texts[1]), n2);
    EXPECT_EQ(OM_ask_class(data.texts[0]), SMSP_ATT_ask_class());
    EXPECT_EQ(std::string(OM_ask_class_name(SMSP_ATT_ask_class())), SMSP_ATT_CLASS_NAME);
    // The tag is copied out because the arrays are released on the next line, and it is needed at
    // the end to show that the attribute dies with its symbol.
    const unsigned int attribute = data.texts[0];
    ANN_SYMBOL_free_symbol_data(&data);
    EXPECT_EQ(data.geometry, nullptr);
    EXPECT_EQ(raised([&] { ANN_SYMBOL__ask_text_note_tag(s); }), HOST_ERR_WRONG_CLASS);

    // A geometry object deleted later drops out of the list.
    LM_open_list_for_delete();
    // Deletion takes three steps: a delete list is opened, the object is logged in it, and the
    // update carries the deletion out. The symbol drops the curve from its list instead of being
    // deleted with it.
    UPDATE_log_entity_to_delete(def.geometry[1]);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ANN_SYMBOL_ask_symbol_data(s, &data);
    EXPECT_EQ(std::vector<unsigned int>(data.geometry, data.geometry + data.n_geometry),
              (std::vector<unsigned int>{def.geometry[0], def.geometry[2]}));
    ANN_SYMBOL_free_symbol_data(&data);

    // Deleting the symbol deletes its attributes, not its geometry or notes.
    LM_open_list_for_delete();
    UPDATE_log_entity_to_delete(s);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_FALSE(host::objects::is_alive(attribute));
    EXPECT_TRUE(host::objects::is_alive(def.geometry[0]));
    EXPECT_TRUE(host::objects::is_alive(n1));
}

// Each text type is kept as given (type 4's integers as the caller
// truncated them).
TEST_F(SymbolTest, EveryTextTypeIsKeptAsGiven) {
    // One text of each type goes into a single symbol, and all of them refer to the same note.
    const unsigned int n = note("X");
    TEXT_p_t list[3] = {text("H7"), text("H8"), text("G6")};
    TEXT_p_t single[1] = {text("MAIN")};
    std::vector<ANN_SYMBOL_text_t> texts;
    for (int type = 0; type < ANN_SYMBOL_TEXT_TYPES; ++type) {
        ANN_SYMBOL_text_t t{};
        ANN_SYMBOL_init_text_data(&t);
        t.type = type, t.note = n, t.title = text(("T" + std::to_string(type)).c_str());
        if (type == 0 || type == 3) t.n_strings = 1, t.strings = single;
        // Types 1 and 2 hold a list with a default index counted from 0. Type 1 picks index 2, the
        // last of the three strings, and type 2 has -1 for no default.
        if (type == 1 || type == 2) t.n_strings = 3, t.strings = list, t.default_index = type == 1 ? 2 : -1;
        if (type == 4) t.integers[0] = 2, t.integers[1] = -2, t.integers[2] = 7;
        if (type == 5) t.reals[0] = 2.9, t.reals[1] = -0.125, t.reals[2] = 1e-3;
        texts.push_back(t);
    }
    Definition def;
    def.texts = texts;
    const ANN_SYMBOL_definition_t d = def.record();
    int status = -1;
    const unsigned int s = create(d, {}, &status);
    ASSERT_EQ(status, 0);
    ANN_SYMBOL_data_t data{};
    ANN_SYMBOL_ask_symbol_data(s, &data);
    ASSERT_EQ(data.n_texts, ANN_SYMBOL_TEXT_TYPES);
    for (int type = 0; type < ANN_SYMBOL_TEXT_TYPES; ++type) {
        // Texts come back in the order given, so the index into the answered array is also the
        // type it was created with.
        const host::symbols::AttributeText a = host::symbols::attribute_text(data.texts[type]);
        EXPECT_EQ(a.type, type);
        EXPECT_EQ(a.note, n);
        EXPECT_EQ(a.title, "T" + std::to_string(type));
        if (type == 0 || type == 3) EXPECT_EQ(a.strings, (std::vector<std::string>{"MAIN"})) << type;
        if (type == 1 || type == 2) {
            EXPECT_EQ(a.strings, (std::vector<std::string>{"H7", "H8", "G6"})) << type;
            EXPECT_EQ(a.default_index, type == 1 ? 2 : -1);
        }
        if (type == 4) EXPECT_EQ(a.integers, (std::array<int, 3>{2, -2, 7}));
        if (type == 5) EXPECT_EQ(a.reals, (std::array<double, 3>{2.9, -0.125, 1e-3}));
    }
    ANN_SYMBOL_free_symbol_data(&data);
}

// The creation's refusals: each small definition answers its code and
// makes nothing.
TEST_F(SymbolTest, TheCreationRefusesBadDefinitionsWithTheirCodes) {
    const unsigned int n = note("X");
    const unsigned int curve = line(0, 0, 5, 1);
    const unsigned int dead = line(1, 1, 2, 2);
    LM_open_list_for_delete();
    UPDATE_log_entity_to_delete(dead);
    ASSERT_EQ(UPDATE_do_update(), 0);
    TEXT_p_t two[2] = {text("A"), text("B")};
    // Two leader points to build bad leaders from: one fixed at (3, 3, 0) with no object behind
    // it, the other tied to the live curve.
    LEADER_point_t to_nothing{}, to_curve{};
    ASSOC_init_new_point_structure(curve, 0, nullptr, &to_curve);
    const double somewhere[3] = {3, 3, 0};
    ASSOC_init_new_point_structure(0, 0, somewhere, &to_nothing);
    struct Case {
        const char* what;
        std::vector<unsigned int> geometry;
        int type, n_strings, default_index;
        unsigned int note;
        bool strings;
        int leader;  // 0 none, 1 no segments, 2 a last segment on no object, 3 a start off the path
        int code;
    };
    // Each row breaks one rule, and the expected code follows the part at fault: geometry, then a
    // text's note, type or strings, then its default index, then a leader. With two strings the
    // default may run from -1 to 1, so 2 and -2 are the nearest values outside.
    const Case cases[] = {
        {"a part is no geometry", {curve, part_}, 0, 0, -1, n, false, 0, 1175161},
        {"a dead curve", {dead}, 0, 0, -1, n, false, 0, 1175161},
        {"a text on a curve", {curve}, 0, 0, -1, curve, false, 0, 1175162},
        {"a text on no note", {curve}, 0, 0, -1, 0, false, 0, 1175162},
        {"text type 6", {curve}, 6, 0, -1, n, false, 0, 1175162},
        {"text type -1", {curve}, -1, 0, -1, n, false, 0, 1175162},
        {"a list without strings", {curve}, 1, 2, 0, n, false, 0, 1175162},
        {"a default past the list", {curve}, 2, 2, 2, n, true, 0, 1175163},
        {"a default below -1", {curve}, 1, 2, -2, n, true, 0, 1175163},
        {"a leader with no segments", {curve}, 1, 2, 1, n, true, 1, 1175164},
        {"a leader ending at no object", {curve}, 1, 2, 1, n, true, 2, 1175164},
        {"a leader starting away from the symbol", {curve}, 1, 2, 1, n, true, 3, 1175164},
    };
    for (const Case& c : cases) {
        Definition def;
        def.geometry = c.geometry;
        ANN_SYMBOL_text_t t{};
        ANN_SYMBOL_init_text_data(&t);
        t.type = c.type, t.note = c.note, t.n_strings = c.n_strings, t.default_index = c.default_index;
        t.strings = c.strings ? two : nullptr;
        def.texts = {t};
        // These leader records point at one another, so they are declared in the loop body and
        // stay alive until create() has returned.
        LEADER_segment_t segment{1, &to_nothing, 2};
        LEADER_spec_t leader{};
        LEADER_init_default_spec(&leader);
        LEADER_point_t off_and_on[2] = {to_nothing, to_curve};
        // A first segment of two points states its own start. Here that is (3, 3, 0), while
        // create() puts the symbol at (60, 40, 0), so the path does not begin at the symbol
        // although it ends on a real curve.
        LEADER_segment_t off_path{2, off_and_on, 2};
        if (c.leader == 2) leader.n_segments = 1, leader.segments = &segment;
        if (c.leader == 3) leader.n_segments = 1, leader.segments = &off_path;
        std::vector<LEADER_spec_t> leaders;
        // Case 1 adds the leader as the default set-up leaves it, with no segments.
        if (c.leader) leaders.push_back(leader);
        const ANN_SYMBOL_definition_t d = def.record();
        const int notes = live_of_type(HOST_TYPE_NOTE);
        // Counting every object of the part, and not just the notes, also catches text attributes
        // left behind by a refused creation. Both counts are taken after the inputs are built, so
        // these do not disturb them.
        const std::size_t objects = host::objects::objects_of_part(part_).size();
        int status = -1;
        EXPECT_EQ(create(d, leaders, &status), 0u) << c.what;
        EXPECT_EQ(status, c.code) << c.what;
        EXPECT_EQ(live_of_type(HOST_TYPE_NOTE), notes) << c.what;
        EXPECT_EQ(host::objects::objects_of_part(part_).size(), objects) << c.what;
    }
    // The limits themselves are taken: default -1 and the last string.
    for (int index : {-1, 1}) {
        Definition def;
        def.geometry = {curve};
        ANN_SYMBOL_text_t t{};
        ANN_SYMBOL_init_text_data(&t);
        t.type = 1, t.note = n, t.n_strings = 2, t.strings = two, t.default_index = index;
        def.texts = {t};
        const ANN_SYMBOL_definition_t d = def.record();
        int status = -1;
        EXPECT_NE(create(d, {}, &status), 0u) << index;
        EXPECT_EQ(status, 0) << index;
    }
    // Bad records raise.
    ANN_SYMBOL_definition_t d{};
    // A count below zero is an argument error, while a positive count without an array is a
    // null-argument error. Both raise and do not answer through status.
    d.n_geometry = -1;
    int status = 0;
    EXPECT_EQ(raised([&] { create(d, {}, &status); }), HOST_ERR_BAD_ARGUMENT);
    d.n_geometry = 2;
    EXPECT_EQ(raised([&] { create(d, {}, &status); }), HOST_ERR_NULL_ARGUMENT);
    // The record is cleared so that the position, and then the angle, is the one thing wrong in
    // the two checks that follow.
    d = ANN_SYMBOL_definition_t{};
    EXPECT_EQ(raised([&] { create(d, {}, &status, {std::nan(""), 0, 0}); }), ANN_ERR_BAD_POSITION);
    EXPECT_EQ(raised([&] { create(d, {}, &status, {0, 0, 0}, INFINITY); }), HOST_ERR_BAD_ARGUMENT);
    const OM_class_descriptor_t* c = OM_ask_class_descriptor(ANN_USRSYM_ask_class());
    EXPECT_EQ(raised([&] { c->create(nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// The leader records the library builds (segment k from point n-k to
// point n-k-1, the last to the object).
struct LeaderRecord {
    std::vector<LEADER_segment_t> segments;
    std::vector<std::vector<LEADER_point_t>> points;
    LEADER_spec_t spec{};
    // With two points p0 and p1 there are three segments: one holding p1 alone, which starts at
    // the symbol, one from p1 to p0, and one from p0 to the object. With no points there is one
    // segment that holds just the object's point.
    LeaderRecord(unsigned int object, const std::vector<P3>& through, int side) {
        const int n = static_cast<int>(through.size());
        // Sized once so that each segment's own point list can be filled in place.
        points.resize(static_cast<std::size_t>(n + 1));
        for (int k = 0; k <= n; ++k) {
            auto& p = points[static_cast<std::size_t>(k)];
            if (k > 0) {
                p.emplace_back();
                ASSOC_init_new_point_structure(0, 0, through[static_cast<std::size_t>(n - k)].data(), &p.back());
            }
            p.emplace_back();
            if (k < n) ASSOC_init_new_point_structure(0, 0, through[static_cast<std::size_t>(n - k - 1)].data(), &p.back());
            else ASSOC_init_new_point_structure(object, 0, nullptr, &p.back());
        }
        // A separate loop, because adding points can move a list in memory. The addresses are
        // taken once every list is complete.
        for (int k = 0; k <= n; ++k) {
            auto& p = points[static_cast<std::size_t>(k)];
            segments.push_back(LEADER_segment_t{static_cast<int>(p.size()), p.data(), k == n ? 2 : 0});
        }
        LEADER_init_default_spec(&spec);
        spec.side = side;
        spec.n_segments = n + 1;
        // The record points into this object's vectors, and copying it copies the pointers alone.
        // A LeaderRecord must stay alive until the creation that uses its record has returned.
        spec.segments = segments.data();
    }
};

void expect_path(const host::symbols::LeaderPath& got, const std::vector<P3>& want, const char* what) {
    ASSERT_EQ(got.points.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got.points[i][k], want[i][k], 1e-9) << what << " " << i;
}

// A leader without points runs from the origin to the line's point nearest
// the origin (not one of its ends); one through two points runs origin ->
// p1 -> p0 -> the point nearest p0; a leader to an annotation ends at its
// origin, one to a point at the point.
TEST_F(SymbolTest, LeadersEndAtTheRealPointOfTheirObject) {
    // From the symbol's origin (20, -5) the nearest point on this line is (12, 11), and from (2,
    // 9) it is (3.2, 6.6). Both lie between the line's ends, so a leader that stopped at an end
    // would be noticed.
    const unsigned int rail = line(-10, 0, 30, 20);  // y = (x + 10) / 2
    const unsigned int other = note("N", {5, 7, 0});
    const LeaderRecord straight(rail, {}, -1);
    const LeaderRecord bent(rail, {{2, 9, 0}, {12, 14, 0}}, 3);
    const LeaderRecord to_note(other, {}, 4);
    // A z of 2 shows that a leader to a point keeps all three coordinates of its end.
    const double at[3] = {-3, 11, 2};
    unsigned int point = 0;
    ES_create_point(at, &point);
    const LeaderRecord to_point(point, {{1, 1, 0}}, 1);
    EXPECT_EQ(straight.spec.n_segments, 1);
    Definition def;
    const ANN_SYMBOL_definition_t d = def.record();
    int status = -1;
    const P3 origin{20, -5, 0};
    const unsigned int s = create(d, {straight.spec, bent.spec, to_note.spec, to_point.spec}, &status, origin);
    ASSERT_EQ(status, 0);
    const std::vector<host::symbols::LeaderPath> l = host::symbols::leaders(s);
    ASSERT_EQ(l.size(), 4u);
    // The foot of a point q on the line through a with direction u.
    auto foot = [](const P3& q) {
        // Projects onto the line: t is the distance from its start along the unit direction. For
        // (20, -5) the offset is (30, -5), t is 55 / sqrt(5), and the foot is (-10 + 22, 11).
        const double ax = -10, ay = 0, ux = 40 / std::hypot(40.0, 20.0), uy = 20 / std::hypot(40.0, 20.0);
        const double t = (q[0] - ax) * ux + (q[1] - ay) * uy;
        return P3{ax + t * ux, ay + t * uy, 0};
    };
    expect_path(l[0], {origin, foot(origin)}, "straight");
    EXPECT_EQ(l[0].side, -1);
    EXPECT_EQ(l[0].object, rail);
    expect_path(l[1], {origin, {12, 14, 0}, {2, 9, 0}, foot({2, 9, 0})}, "bent");
    EXPECT_EQ(l[1].side, 3);
    expect_path(l[2], {origin, {5, 7, 0}}, "to the note");
    EXPECT_EQ(l[2].side, 4);
    expect_path(l[3], {origin, {1, 1, 0}, {-3, 11, 2}}, "to the point");
    // The leaders are drawn: one line block per stretch of each path, a run
    // per leader.
    struct Drawn {
        std::vector<std::pair<int, std::array<double, 6>>> blocks;
    } drawn;
    // The callback is a plain function pointer, so the lambda captures nothing and gets its result
    // list through the untyped data argument.
    ANN_for_all_elements_of_type(
        s, ANN_LINE_BLOCK,
        [](unsigned int, int, const void* block, int, void* data) {
            const auto* b = static_cast<const ANN_line_block_t*>(block);
            std::array<double, 6> e{};
            std::copy(b->ends, b->ends + 6, e.begin());
            static_cast<Drawn*>(data)->blocks.emplace_back(b->id, e);
        },
        &drawn);
    std::vector<std::pair<int, std::array<double, 6>>> want;
    // Blocks are expected leader by leader and, within one, from the symbol outwards, with the
    // leader's number counted from 1 as the block id. The four paths have 1, 3, 1 and 2 stretches,
    // so seven blocks in all.
    for (std::size_t i = 0; i < l.size(); ++i)
        for (std::size_t k = 0; k + 1 < l[i].points.size(); ++k) {
            const P3& a = l[i].points[k];
            const P3& b = l[i].points[k + 1];
            want.emplace_back(static_cast<int>(i) + 1, std::array<double, 6>{a[0], a[1], a[2], b[0], b[1], b[2]});
        }
    ASSERT_EQ(drawn.blocks.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(drawn.blocks[i].first, want[i].first) << "block " << i;
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(drawn.blocks[i].second[k], want[i].second[k], 1e-9) << "block " << i;
    }
}

TEST_F(SymbolTest, LeaderSpecsAreFreedWithTheirPoints) {
    // The array, its segments and their points each come from SM_alloc, because LEADER_free_specs
    // releases every level.
    auto* specs = static_cast<LEADER_spec_t*>(SM_alloc(2 * sizeof(LEADER_spec_t)));
    for (int i = 0; i < 2; ++i) {
        LEADER_init_default_spec(&specs[i]);
        specs[i].n_segments = 2;
        specs[i].segments = static_cast<LEADER_segment_t*>(SM_alloc(2 * sizeof(LEADER_segment_t)));
        for (int k = 0; k < 2; ++k) {
            LEADER_init_segment_data(&specs[i].segments[k]);
            specs[i].segments[k].n_points = 1;
            specs[i].segments[k].points = static_cast<LEADER_point_t*>(SM_alloc(sizeof(LEADER_point_t)));
        }
    }
    LEADER_free_specs(specs, 2, 0);  // the sanitizer's leak check sees what is left
    LEADER_spec_t mine{};
    LEADER_init_default_spec(&mine);
    EXPECT_EQ(mine.side, -1);
    mine.n_segments = 1;
    mine.segments = static_cast<LEADER_segment_t*>(SM_alloc(sizeof(LEADER_segment_t)));
    LEADER_init_segment_data(mine.segments);
    // The last argument is 1 because this spec lives on the stack: its contents are freed and its
    // segment pointer cleared, but the record itself is kept. The 0 above releases the array of
    // specs too.
    LEADER_free_specs(&mine, 1, 1);
    EXPECT_EQ(mine.segments, nullptr);
    LEADER_free_specs(nullptr, 3, 0);
}

TEST_F(SymbolTest, TheDefinitionRecordIsFreedWhole) {
    ANN_SYMBOL_definition_t d{};
    ANN_SYMBOL_init_definition_data(&d);
    d.n_geometry = 2;
    d.geometry = static_cast<unsigned int*>(SM_alloc(2 * sizeof(unsigned int)));
    d.n_texts = 1;
    d.texts = static_cast<ANN_SYMBOL_text_t*>(SM_alloc(sizeof(ANN_SYMBOL_text_t)));
    ANN_SYMBOL_init_text_data(d.texts);
    d.texts[0].title = TEXT_create_string("T");
    d.texts[0].n_strings = 2;
    d.texts[0].strings = static_cast<TEXT_p_t*>(SM_alloc(2 * sizeof(TEXT_p_t)));
    d.texts[0].strings[0] = TEXT_create_string("A");
    // A string list may have a null entry, and freeing the definition has to get past it.
    d.texts[0].strings[1] = nullptr;
    ANN_SYMBOL_free_definition_symbol_data(&d);
    EXPECT_EQ(d.texts, nullptr);
    EXPECT_EQ(d.n_geometry, 0);
    ANN_SYMBOL_free_definition_symbol_data(nullptr);
}

TEST_F(SymbolTest, UndoTakesSymbolsAndEmbeddedSymbolsBack) {
    fonts();
    const unsigned int n = note("KEEP");
    int st = 0;
    // The mark is set after the fonts and the note exist, so undoing to it takes away the symbols
    // and leaves the note alive with an empty symbol list.
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "symbols", &st);
    const unsigned int file = place(flag_, {1, 2, 0}, kTurn, 10, 0, ANN_SYMBOL_FLIP);
    int error = -1;
    embed(n, zed_, {0, 0, 0}, 3, 0, &error);
    Definition def;
    def.texts.push_back({});
    ANN_SYMBOL_init_text_data(&def.texts[0]);
    def.texts[0].type = 5, def.texts[0].note = n;
    const ANN_SYMBOL_definition_t d = def.record();
    int status = -1;
    const unsigned int custom = create(d, {}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(file));
    EXPECT_FALSE(host::objects::is_alive(custom));
    EXPECT_TRUE(fonts_used(n).empty());
    EXPECT_TRUE(host::symbols::strokes(n).empty());
    EXPECT_EQ(raised([&] { ANN_USRSYM_is_sbf(file); }), HOST_ERR_DEAD_TAG);
}

TEST_F(SymbolTest, SymbolsAreSavedWithThePart) {
    fonts();
    const unsigned int file = place(flag_, {1, 2, 0}, kTurn, 10, 6, ANN_SYMBOL_MIRROR);
    const unsigned int n = note("KEEP");
    int error = -1;
    embed(n, zed_, {4, 1, 0}, 3, 0, &error);
    embed(n, flag_, {9, 1, 0}, 5, 0, &error);
    Definition def;
    def.geometry = {line(0, 0, 2, 1)};
    ANN_SYMBOL_text_t t{};
    ANN_SYMBOL_init_text_data(&t);
    TEXT_p_t list[2] = {text("H7"), text("G6")};
    t.type = 2, t.note = n, t.title = text("Fit"), t.n_strings = 2, t.strings = list, t.default_index = 1;
    def.texts = {t};
    const LeaderRecord bent(def.geometry[0], {{3, 8, 0}}, 2);
    const ANN_SYMBOL_definition_t d = def.record();
    int status = -1;
    const unsigned int custom = create(d, {bent.spec}, &status);
    ASSERT_EQ(status, 0);

    // Everything to be compared is read before saving, because save_and_reopen resets the host and
    // the old tags do not carry over.
    const std::vector<Stroke> strokes = host::symbols::strokes(file), embedded = host::symbols::strokes(n);
    const std::vector<host::symbols::LeaderPath> paths = host::symbols::leaders(custom);
    ANN_SYMBOL_data_t data{};
    ANN_SYMBOL_ask_symbol_data(custom, &data);
    const host::symbols::AttributeText text_before = host::symbols::attribute_text(data.texts[0]);
    ANN_SYMBOL_free_symbol_data(&data);
    // Tags belong to the running session, while these ids are stored with the part. They are used
    // to find the same three objects after reopening.
    const unsigned int id_file = host::objects::require(file).eid, id_custom = host::objects::require(custom).eid,
                       id_note = host::objects::require(n).eid;
    const std::vector<int> used = fonts_used(n);

    const std::string saved = (dir_ / "usym.prt").string();
    const unsigned int again = save_and_reopen(part_, saved);
    ASSERT_NE(again, 0u);
    host::parts::set_work_part(again);
    const unsigned int file2 = host::objects::tag_of_eid(id_file, again);
    const unsigned int custom2 = host::objects::tag_of_eid(id_custom, again);
    const unsigned int n2 = host::objects::tag_of_eid(id_note, again);

    expect_strokes(host::symbols::strokes(file2), strokes, "file symbol");
    expect_strokes(host::symbols::strokes(n2), embedded, "embedded");
    EXPECT_EQ(fonts_used(n2), used);
    EXPECT_EQ(ANN_USRSYM_is_sbf(file2), 1);
    EXPECT_EQ(ANN_USRSYM_is_sbf(custom2), 0);
    int ints[2];
    double reals[3];
    ANN_USRSYM_ask_symbol_parameters(file2, 1, ints, reals);
    EXPECT_EQ(ints[1], ANN_SYMBOL_MIRROR);
    EXPECT_DOUBLE_EQ(reals[0], kTurn);
    EXPECT_DOUBLE_EQ(reals[2], 6);
    ANN_SYMBOL_ask_symbol_data(custom2, &data);
    ASSERT_EQ(data.n_geometry, 1);
    ASSERT_EQ(data.n_texts, 1);
    const host::symbols::AttributeText text_after = host::symbols::attribute_text(data.texts[0]);
    // The text's link to its note must lead to the note of the reopened part, not hold the old
    // tag.
    EXPECT_EQ(ANN_SYMBOL__ask_text_note_tag(data.texts[0]), n2);
    ANN_SYMBOL_free_symbol_data(&data);
    EXPECT_EQ(text_after.type, 2);
    EXPECT_EQ(text_after.title, "Fit");
    EXPECT_EQ(text_after.strings, text_before.strings);
    EXPECT_EQ(text_after.default_index, 1);
    const std::vector<host::symbols::LeaderPath> paths2 = host::symbols::leaders(custom2);
    ASSERT_EQ(paths2.size(), 1u);
    EXPECT_EQ(paths2[0].points, paths[0].points);
    EXPECT_EQ(paths2[0].side, 2);
}

// ---- embedded symbol objects ----

// The symbol objects embedded in an object, in order.
std::vector<unsigned int> symbol_objects(unsigned int object) {
    // The list is allocated for the caller, who frees it with SM_free. With nothing embedded the
    // count is 0 and the block null, which gives an empty vector and nothing to free.
    int count = -1;
    unsigned int* block = nullptr;
    ANN_USRSYM_ask_embedded_symbols(object, &count, &block);
    std::vector<unsigned int> out(block, block + count);
    if (block) SM_free(block);
    return out;
}

// Where a symbol object is embedded and its font: {object, text, position,
// font}.
std::array<unsigned int, 4> placement(unsigned int symbol) {
    // Packs both answers into one array so that a test can compare a whole placement at once. Text
    // and position are counted from 1.
    unsigned int object = 0;
    int text = 0, position = 0, font = -1;
    ANN_USRSYM_ask_embedded_symbol_owner(symbol, &object, &text, &position);
    ANN_USRSYM_ask_embedded_symbol_font(symbol, &font);
    return {object, static_cast<unsigned int>(text), static_cast<unsigned int>(position),
            static_cast<unsigned int>(font)};
}

TEST_F(SymbolTest, EachEmbeddedSymbolIsAnObjectThatKnowsItsFontObjectAndPosition) {
    fonts();
    const unsigned int n = note("PART 7");
    int error = -1;
    embed(n, zed_, {3, 4, 0}, 6, 0, &error);
    embed(n, flag_, {20, 4, 0}, 8, 5, &error);
    embed(n, zed_, {31, 4, 0}, 6, 0, &error);
    ha::AnnotationSpec spec;
    spec.type = HOST_TYPE_DIMENSION, spec.subtype = 1;
    const unsigned int dim = ha::build(spec);
    embed(dim, flag_, {1, 2, 0}, 4, 0, &error);
    ASSERT_EQ(error, 0);

    const std::vector<unsigned int> in_note = symbol_objects(n);
    ASSERT_EQ(in_note.size(), 3u);
    const std::array<unsigned int, 4> want[] = {{n, 1, 1, static_cast<unsigned int>(zed_)},
                                                {n, 1, 2, static_cast<unsigned int>(flag_)},
                                                {n, 1, 3, static_cast<unsigned int>(zed_)}};
    for (std::size_t i = 0; i < in_note.size(); ++i) {
        const host::objects::Object& o = host::objects::require(in_note[i]);
        EXPECT_EQ(o.type, ANN_EMBEDDED_SYMBOL_TYPE) << i;
        EXPECT_EQ(o.subtype, 0) << i;
        EXPECT_EQ(o.part, part_) << i;
        EXPECT_EQ(placement(in_note[i]), want[i]) << i;
    }
    // The same font embedded twice gives two objects, one for each place in the text.
    EXPECT_NE(in_note[0], in_note[2]);
    const std::vector<unsigned int> in_dim = symbol_objects(dim);
    ASSERT_EQ(in_dim.size(), 1u);
    EXPECT_EQ(placement(in_dim[0]), (std::array<unsigned int, 4>{dim, 1, 1, static_cast<unsigned int>(flag_)}));

    // Nothing embedded: no object made, none listed.
    const int objects_before = live_of_type(ANN_EMBEDDED_SYMBOL_TYPE);
    EXPECT_EQ(objects_before, 4);
    const unsigned int plain = note("PLAIN");
    embed(plain, flag_ + zed_ + 5, {0, 0, 0}, 4, 0, &error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(live_of_type(ANN_EMBEDDED_SYMBOL_TYPE), objects_before);
    int count = -1;
    // Starts as a non-null address that is not used, so the null expected below shows that the
    // call really cleared it.
    unsigned int* block = reinterpret_cast<unsigned int*>(&count);
    ANN_USRSYM_ask_embedded_symbols(plain, &count, &block);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(block, nullptr);

    // The refusals.
    unsigned int object = 0;
    int text = 0, position = 0, font = 0;
    const unsigned int a_line = line(0, 0, 1, 1);
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbols(a_line, &count, &block); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbols(n, nullptr, &block); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbol_font(n, &font); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbol_owner(n, &object, &text, &position); }),
              HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbol_font(in_note[0], nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // Its object gone and no update yet: the symbol object stands for
    // nothing any more.
    host::objects::destroy(dim);
    ASSERT_TRUE(host::objects::is_alive(in_dim[0]));
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbol_font(in_dim[0], &font); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbol_owner(in_dim[0], &object, &text, &position); }),
              HOST_ERR_WRONG_CLASS);
}

TEST_F(SymbolTest, EmbeddedSymbolObjectsLiveAndDieWithTheirObject) {
    fonts();
    const unsigned int n = note("KEEP");
    const unsigned int other = note("OTHER", {90, 30, 0});
    int error = -1;
    embed(n, zed_, {0, 0, 0}, 3, 0, &error);
    embed(other, flag_, {2, 0, 0}, 3, 0, &error);
    int st = 0;
    // Set between the note's two embeddings, so the undo removes the second symbol and must keep
    // the first.
    const unsigned int embedding = UNDO_JQ_set_mark(UNDO_VISIBLE, "embedding", &st);
    embed(n, flag_, {5, 0, 0}, 3, 0, &error);
    ASSERT_EQ(error, 0);
    const std::vector<unsigned int> both = symbol_objects(n);
    ASSERT_EQ(both.size(), 2u);
    // Undo takes the embedding's object back with it.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(embedding, nullptr), 0);
    EXPECT_FALSE(host::objects::is_alive(both[1]));
    EXPECT_EQ(symbol_objects(n), (std::vector<unsigned int>{both[0]}));

    // Deleting the object deletes its symbol objects, not another's; undo
    // brings both back.
    const unsigned int deletion = UNDO_JQ_set_mark(UNDO_VISIBLE, "deletion", &st);
    const std::vector<unsigned int> others = symbol_objects(other);
    LM_open_list_for_delete();
    UPDATE_log_entity_to_delete(n);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_FALSE(host::objects::is_alive(both[0]));
    EXPECT_EQ(symbol_objects(other), others);
    int font = 0;
    EXPECT_EQ(raised([&] { ANN_USRSYM_ask_embedded_symbol_font(both[0], &font); }), HOST_ERR_DEAD_TAG);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(deletion, nullptr), 0);
    ASSERT_TRUE(host::objects::is_alive(n));
    // The undo brings the symbol object back under its old tag, so the tag taken before the
    // deletion is valid again.
    EXPECT_EQ(symbol_objects(n), (std::vector<unsigned int>{both[0]}));
    EXPECT_EQ(placement(both[0]), (std::array<unsigned int, 4>{n, 1, 1, static_cast<unsigned int>(zed_)}));

    // A symbol object deleted alone leaves its symbol drawn in the text.
    embed(n, flag_, {5, 0, 0}, 3, 0, &error);
    const std::vector<unsigned int> again = symbol_objects(n);
    ASSERT_EQ(again.size(), 2u);
    LM_open_list_for_delete();
    UPDATE_log_entity_to_delete(again[0]);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_TRUE(host::objects::is_alive(n));
    EXPECT_EQ(symbol_objects(n), (std::vector<unsigned int>{again[1]}));
    // The position counts symbols in the text, not entries in the list of objects. The flag is now
    // listed first but is still at position 2, because the symbol before it is still drawn.
    EXPECT_EQ(placement(again[1]), (std::array<unsigned int, 4>{n, 1, 2, static_cast<unsigned int>(flag_)}));
    EXPECT_EQ(fonts_used(n), (std::vector<int>{zed_, flag_}));
}

TEST_F(SymbolTest, EmbeddedSymbolObjectsAreSavedWithTheirObject) {
    fonts();
    const unsigned int n = note("KEEP");
    int error = -1;
    embed(n, zed_, {4, 1, 0}, 3, 0, &error);
    embed(n, flag_, {9, 1, 0}, 5, 0, &error);
    embed(n, zed_, {14, 1, 0}, 2, 0, &error);
    const std::vector<unsigned int> before = symbol_objects(n);
    ASSERT_EQ(before.size(), 3u);
    // The first one's object deleted alone: its symbol is saved without one.
    LM_open_list_for_delete();
    UPDATE_log_entity_to_delete(before[0]);
    ASSERT_EQ(UPDATE_do_update(), 0);
    // Stored ids are taken for the note and the two symbol objects left, to identify them in the
    // reopened part.
    const unsigned int id_note = host::objects::require(n).eid;
    const unsigned int id_flag = host::objects::require(before[1]).eid, id_zed = host::objects::require(before[2]).eid;

    const unsigned int again = save_and_reopen(part_, (dir_ / "embedded.prt").string());
    ASSERT_NE(again, 0u);
    host::parts::set_work_part(again);
    const unsigned int n2 = host::objects::tag_of_eid(id_note, again);
    const std::vector<unsigned int> after = symbol_objects(n2);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(host::objects::require(after[0]).eid, id_flag);
    EXPECT_EQ(host::objects::require(after[1]).eid, id_zed);
    // Positions 2 and 3 survive the save. Numbering the remaining objects afresh would give 1 and
    // 2 and tie them to the wrong symbols.
    EXPECT_EQ(placement(after[0]), (std::array<unsigned int, 4>{n2, 1, 2, static_cast<unsigned int>(flag_)}));
    EXPECT_EQ(placement(after[1]), (std::array<unsigned int, 4>{n2, 1, 3, static_cast<unsigned int>(zed_)}));
    EXPECT_EQ(fonts_used(n2), (std::vector<int>{zed_, flag_, zed_}));
    // live_of_type counts in part_, so it has to name the reopened part.
    part_ = again;
    EXPECT_EQ(live_of_type(ANN_EMBEDDED_SYMBOL_TYPE), 2);
}

// Damaged rows of symbol objects are refused with nothing left behind: a
// position outside the object's symbols, a text other than the first, an
// owner that keeps no symbols, two objects of one symbol, a symbol object's
// row on another object, a row of no kind.
TEST_F(SymbolTest, DamagedSymbolObjectRowsAreRefused) {
    namespace pf = host::part_file;
    fonts();
    const unsigned int n = note("KEEP");
    int error = -1;
    embed(n, zed_, {4, 1, 0}, 3, 0, &error);
    embed(n, flag_, {9, 1, 0}, 5, 0, &error);
    pf::Image image;
    // Encoding and decoding in memory gives an image whose sections can be altered one at a time,
    // with no file involved.
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    std::string* section = nullptr;
    for (auto& [id, bytes] : image.sections)
        if (id == "USYM") section = &bytes;
    ASSERT_NE(section, nullptr);
    // The rows as written: the note's, then one per symbol object.
    pf::Reader in(*section);
    // The section starts with the number of rows. Each row is then an object number, a byte length
    // and that many bytes.
    std::vector<std::pair<std::uint32_t, std::string>> rows(in.u32());
    for (auto& [number, bytes] : rows) {
        number = in.u32();
        bytes = std::string(in.raw(in.u32()));
    }
    ASSERT_EQ(rows.size(), 3u);
    // The first byte of a row tells what it describes: 4 for the note with its embedded symbols, 8
    // for a symbol object.
    ASSERT_EQ(rows[0].second[0], 4);
    ASSERT_EQ(rows[1].second[0], 8);
    const std::uint32_t note_number = rows[0].first, other_symbol = rows[2].first;
    // Builds a symbol object's row: one byte for the kind, then the owner's number, the text and
    // the position. The kind can be changed to make a row that nothing recognises.
    const auto object_row = [](std::uint32_t owner, int text, int position, std::uint8_t what = 8) {
        pf::Writer w;
        w.u8(what), w.u32(owner), w.i32(text), w.i32(position);
        return w.take();
    };
    // Checks the builder against a row the program wrote itself. If the layouts differed, the
    // damaged rows below would be refused for the wrong reason.
    ASSERT_EQ(rows[1].second, object_row(note_number, 1, 1));
    // Writes the whole section again with row i replaced and the others unchanged, so each case
    // differs from a good section in one row.
    const auto payload = [&](std::size_t i, const std::string& bytes) {
        pf::Writer w;
        w.u32(static_cast<std::uint32_t>(rows.size()));
        for (std::size_t k = 0; k < rows.size(); ++k) w.u32(rows[k].first), w.str(k == i ? bytes : rows[k].second);
        return w.take();
    };
    std::string note_too = rows[0].second;
    // Both kind bits are set on the note's row, and the symbol object's fields are added without
    // their own kind byte, since the row has a single one at its start.
    note_too[0] = 4 | 8;
    note_too += object_row(note_number, 1, 1).substr(1);
    const struct {
        const char* what;
        std::string payload;
    } cases[] = {
        {"position 0", payload(1, object_row(note_number, 1, 0))},
        {"position past the symbols", payload(1, object_row(note_number, 1, 3))},
        {"the second text", payload(1, object_row(note_number, 2, 1))},
        {"an owner that keeps no symbols", payload(1, object_row(other_symbol, 1, 1))},
        {"two objects of one symbol", payload(1, object_row(note_number, 1, 2))},
        {"a symbol object's row on the note", payload(0, note_too)},
        {"a row of no kind", payload(1, object_row(note_number, 1, 1, 16))},
    };
    // The host is emptied first, so the count taken next is the level to which each refused part
    // must return.
    host::control::reset();
    const std::size_t before = host::objects::live_objects().size();
    int code = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils a fresh copy, which keeps the good image whole for the last check.
        pf::Image spoilt = image;
        for (auto& [id, bytes] : spoilt.sections)
            if (id == "USYM") bytes = c.payload;
        EXPECT_EQ(pf::apply(spoilt, "spoilt.prt", &code), 0u);
        EXPECT_EQ(code, PART_ERR_CORRUPT);
        EXPECT_EQ(host::objects::live_objects().size(), before);
    }
    // The rows as written are read.
    const unsigned int sound = pf::apply(image, "sound.prt", &code);
    ASSERT_NE(sound, 0u) << code;
    part_ = sound;
    EXPECT_EQ(live_of_type(ANN_EMBEDDED_SYMBOL_TYPE), 2);
}

}  // namespace
