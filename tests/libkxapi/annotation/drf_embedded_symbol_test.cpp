// Symbols embedded into drafting objects as objects of their own (entity
// type 194): each one found through its object answers the strokes of its
// definition on the font grid and its name, in the order embedded; the
// strokes are the caller's to release; undo, deletion and a saved and
// reopened part keep the objects with their embedding; other objects are
// refused with nothing handed out.
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/symbols.h"
#include "host/apps/annotation/text_readback.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/support/part_files.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;

// A stroke as the caller reads it: pen, x, y on the font grid.
using GridStroke = std::array<int, 3>;

class DrfEmbeddedSymbolTest : public DrfTest {
protected:
    void SetUp() override {
        scratch_.emplace("kxembsym");
        DrfTest::SetUp();
        ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
    }
    void TearDown() override {
        DrfTest::TearDown();
        scratch_.reset();
    }
    static tag point(double x, double y) {
        double at[3] = {x, y, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(at, &t), 0);
        return t;
    }
    static tag note(const char* text, double x, double y) {
        const char* texts[] = {text};
        const double at[3] = {x, y, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(1, texts, at, 0, &t), 0);
        return t;
    }
    // sym.sbf made current with FLAG (a pole from the anchor (2, 3) up to
    // y 15, the cloth out to x 12 and back to y 9) and a second symbol of
    // the given name: a triangle leaning right, anchored at (0, 0) with
    // its orientation point at (7, 0).
    static void symbols(const char* second = "TRI") {
        ASSERT_EQ(KX_DRF_create_sbf_file("sym.sbf"), 0);
        const tag flag[] = {line(2, 3, 2, 15), line(2, 15, 12, 12), line(12, 12, 2, 9)};
        const double anchor[3] = {2, 3, 0}, orient[3] = {12, 3, 0};
        ASSERT_EQ(KX_DRF_create_symbol_font("FLAG", 2.5, anchor, orient, 3, flag), 0);
        const tag tri[] = {line(0, 0, 7, 0), line(7, 0, 5, 4), line(5, 4, 0, 0)};
        const double a[3] = {0, 0, 0}, b[3] = {7, 0, 0};
        ASSERT_EQ(KX_DRF_create_symbol_font(second, 1.0, a, b, 3, tri), 0);
    }
    static void embed(const char* name, tag object, double length, double height) {
        symbol_create_data d{};
        ASSERT_EQ(KX_DRF_init_symbol_create_data(&d), 0);
        std::strcpy(d.symbol_name, name);
        d.anchor_point = point(22, 30), d.angle = 0, d.length = length, d.height = height;
        ASSERT_EQ(KX_DRF_add_symbol_to_object(&d, object), 0);
    }
    // The symbol objects embedded in an object, in order.
    static std::vector<tag> embedded_in(tag object) {
        int count = 0;
        unsigned int* block = nullptr;
        ANN_USRSYM_ask_embedded_symbols(object, &count, &block);
        std::vector<tag> out(block, block + count);
        if (block) SM_free(block);
        return out;
    }
    // The font's stroke words unpacked as the caller must read them: pen =
    // bit 15, x = bits 7 to 13, y = bits 0 to 6.
    static std::vector<GridStroke> font_strokes(tag symbol) {
        const host::symbols::EmbeddedSymbol e = host::symbols::embedded_symbol(symbol);
        EXPECT_TRUE(e.found);
        std::vector<unsigned short> words(SBF_STROKES_MAX);
        int n = 0;
        et9404_(&e.font, &n, words.data());
        std::vector<GridStroke> out;
        for (int i = 0; i < n; ++i) {
            const unsigned w = words[static_cast<std::size_t>(i)];
            out.push_back({static_cast<int>(w >> 15), static_cast<int>((w >> 7) & 0x7f), static_cast<int>(w & 0x7f)});
        }
        return out;
    }
    struct Answer {
        int status = -1;
        std::string name;
        std::vector<GridStroke> strokes;
    };
    // The library's answer for a symbol object, the strokes released.
    static Answer ask(tag symbol) {
        Answer a;
        char name[KX_DRF_UDS_NAME_SIZE];
        std::memset(name, 'x', sizeof name);
        int count = -1;
        drf_symbol_stroke* strokes = reinterpret_cast<drf_symbol_stroke*>(&count);
        a.status = KX_DRF_ask_embedded_uds_font_info(symbol, name, &count, &strokes);
        a.name.assign(name, strnlen(name, sizeof name));
        for (int i = 0; i < count; ++i) a.strokes.push_back({strokes[i].pen, strokes[i].x, strokes[i].y});
        if (a.status != 0) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(strokes, nullptr);
            EXPECT_EQ(a.name, "");
        }
        KX_free(strokes);
        return a;
    }

    std::optional<kxtest::ScratchCwd> scratch_;
};

// TRI then FLAG embedded into a note: the second object answers FLAG's
// strokes on the grid (127 over its height 12: the pole (0, 0) up to
// (0, 127), the cloth out to (106, 95) and back to (0, 64), each line
// starting with the pen up), the same words as its definition in the
// font table, whatever length and height it was embedded with; the first
// answers TRI's. The strokes go back with KX_free.
TEST_F(DrfEmbeddedSymbolTest, EachEmbeddedSymbolAnswersItsDefinedStrokesAndName) {
    symbols();
    const tag n = note("WITH SYMBOLS", 20, 30);
    embed("TRI", n, 5, 3);
    embed("FLAG", n, 9.5, 4.25);
    const std::vector<tag> in_note = embedded_in(n);
    ASSERT_EQ(in_note.size(), 2u);
    int type = 0, subtype = -1;
    ASSERT_EQ(KX_OBJ_ask_type_and_subtype(in_note[1], &type, &subtype), 0);
    EXPECT_EQ(type, 194);
    EXPECT_EQ(subtype, 0);

    const std::size_t blocks = hc::live_blocks();
    const Answer flag = ask(in_note[1]);
    ASSERT_EQ(flag.status, 0);
    EXPECT_EQ(flag.name, "FLAG");
    const std::vector<GridStroke> defined = {{0, 0, 0}, {1, 0, 127}, {0, 0, 127}, {1, 106, 95}, {0, 106, 95}, {1, 0, 64}};
    EXPECT_EQ(flag.strokes, defined);
    EXPECT_EQ(flag.strokes, font_strokes(in_note[1]));
    const Answer tri = ask(in_note[0]);
    ASSERT_EQ(tri.status, 0);
    EXPECT_EQ(tri.name, "TRI");
    EXPECT_EQ(tri.strokes, font_strokes(in_note[0]));
    ASSERT_EQ(tri.strokes.size(), 6u);
    EXPECT_NE(tri.strokes, flag.strokes);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

// A name of the longest a symbol may have comes back whole and terminated;
// nothing of the buffer after the terminator is written.
TEST_F(DrfEmbeddedSymbolTest, TheLongestNameComesBackWholeWithinTheBuffer) {
    symbols("ABCDEFGHIJKLMNO");
    const tag n = note("LONG NAME", 20, 30);
    embed("ABCDEFGHIJKLMNO", n, 5, 3);
    const std::vector<tag> in_note = embedded_in(n);
    ASSERT_EQ(in_note.size(), 1u);
    char name[KX_DRF_UDS_NAME_SIZE];
    std::memset(name, 'x', sizeof name);
    int count = 0;
    drf_symbol_stroke* strokes = nullptr;
    ASSERT_EQ(KX_DRF_ask_embedded_uds_font_info(in_note[0], name, &count, &strokes), 0);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(name[16], 'x');
    EXPECT_EQ(name[KX_DRF_UDS_NAME_SIZE - 1], 'x');
    EXPECT_EQ(count, 6);
    KX_free(strokes);
}

// Undoing the embedding takes its object with it; deleting the note takes
// its symbols' objects, and undoing the deletion brings them back answering
// as before. A dead symbol object is refused with nothing handed out.
TEST_F(DrfEmbeddedSymbolTest, SymbolObjectsFollowUndoAndTheirNotesDeletion) {
    symbols();
    const tag n = note("KEEP", 20, 30);
    embed("FLAG", n, 6, 2);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "embed", &mark), 0);
    embed("TRI", n, 4, 2);
    const std::vector<tag> both = embedded_in(n);
    ASSERT_EQ(both.size(), 2u);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(embedded_in(n), std::vector<tag>{both[0]});
    EXPECT_NE(ask(both[1]).status, 0);

    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "delete", &mark), 0);
    ASSERT_EQ(KX_OBJ_delete_object(n), 0);
    EXPECT_FALSE(host::objects::is_alive(both[0]));
    EXPECT_NE(ask(both[0]).status, 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(embedded_in(n), std::vector<tag>{both[0]});
    const Answer back = ask(both[0]);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.name, "FLAG");
    EXPECT_EQ(back.strokes, font_strokes(both[0]));
}

// Saved and opened again (the symbol-font file gone): the objects are read
// back with their note, in order, and answer the fonts copied into the
// part.
TEST_F(DrfEmbeddedSymbolTest, SymbolObjectsAreReadBackWithThePart) {
    symbols();
    const tag n = note("SAVED", 60, 10);
    embed("FLAG", n, 4, 2);
    embed("TRI", n, 3, 1.5);
    embed("FLAG", n, 2, 1);
    std::vector<Answer> before;
    for (tag t : embedded_in(n)) before.push_back(ask(t));
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(std::remove("sym.sbf"), 0);
    const unsigned int read = kxtest::reopen_part(part, "drawings.prt", [] { fresh(); });
    ASSERT_NE(read, 0u);
    std::vector<tag> in_note;
    for (tag t : host::objects::objects_of_part(read)) {
        int type = 0, subtype = 0;
        if (KX_OBJ_ask_type_and_subtype(t, &type, &subtype) == 0 && type == 25 && subtype == 1 &&
            !embedded_in(t).empty())
            in_note = embedded_in(t);
    }
    ASSERT_EQ(in_note.size(), 3u);
    for (std::size_t i = 0; i < in_note.size(); ++i) {
        const Answer a = ask(in_note[i]);
        EXPECT_EQ(a.status, 0) << i;
        EXPECT_EQ(a.name, before[i].name) << i;
        EXPECT_EQ(a.strokes, before[i].strokes) << i;
    }
}

// Objects that are no embedded symbols, and null outputs: refused, the
// outputs cleared, the model and the blocks as before.
TEST_F(DrfEmbeddedSymbolTest, OtherObjectsAreRefusedWithNothingHandedOut) {
    symbols();
    const tag n = note("N", 20, 30);
    embed("FLAG", n, 4, 2);
    symbol_create_data d{};
    ASSERT_EQ(KX_DRF_init_symbol_create_data(&d), 0);
    std::strcpy(d.symbol_name, "FLAG");
    d.anchor_point = point(5, 5), d.length = 4, d.height = 2;
    tag placed = NULL_TAG;
    ASSERT_EQ(KX_DRF_place_symbol(&d, false, false, &placed), 0);
    const std::size_t objects = host::objects::live_objects().size(), blocks = hc::live_blocks();
    const int marks = UNDO_JQ_ask_number_of_marks(1);
    const struct {
        const char* what;
        tag object;
        int status;
    } cases[] = {{"null", NULL_TAG, 1175063}, {"note", n, 1175008}, {"placed symbol", placed, 1175008},
                 {"line", line(0, 0, 3, 1), 1175008}};
    for (const auto& c : cases) EXPECT_EQ(ask(c.object).status, c.status) << c.what;
    char name[KX_DRF_UDS_NAME_SIZE];
    int count = 0;
    drf_symbol_stroke* strokes = nullptr;
    const tag symbol = embedded_in(n).at(0);
    EXPECT_EQ(KX_DRF_ask_embedded_uds_font_info(symbol, nullptr, &count, &strokes), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRF_ask_embedded_uds_font_info(symbol, name, nullptr, &strokes), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(host::objects::live_objects().size(), objects + 1);  // the line
    EXPECT_EQ(hc::live_blocks(), blocks);
    EXPECT_EQ(UNDO_JQ_ask_number_of_marks(1), marks);
}

// A host error while the strokes are read hands nothing out.
TEST_F(DrfEmbeddedSymbolTest, AHostErrorHandsNothingOut) {
    symbols();
    const tag n = note("N", 20, 30);
    embed("FLAG", n, 4, 2);
    const tag symbol = embedded_in(n).at(0);
    const std::size_t blocks = hc::live_blocks();
    hc::raise_on("et9402_", 1175067);
    const Answer a = ask(symbol);
    EXPECT_EQ(a.status, 1175067);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

}  // namespace
