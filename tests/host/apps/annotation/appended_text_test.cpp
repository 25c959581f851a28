// Appended text of dimensions: lines laid out before, after, below and
// above the main text and answered as text blocks, the double flag of a
// cylindrical dimension, undo, and parts saved and opened again (a part
// whose dimensions have only lines given at creation reads as before).
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_processor.h"
#include "host/base/services/memory.h"
#include "host/model/expr/display.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ha = host::annotation;
using P3 = std::array<double, 3>;
using Lines = std::vector<std::string>;

// A host record holding lines at some locations, freed with it.
struct Record {
    ANN_TEXT_appended_text_t r{};
    Record() { ANN_TEXT_init_appended_text(&r); }
    ~Record() { ANN_TEXT_free_appended_text(&r); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    Record& put(int location, const Lines& lines) {
        ANN_TEXT_appended_location_t& at = r.locations[location - 1];
        for (int i = 0; i < at.num_lines; ++i) TEXT_free(at.lines[i]);
        SM_free(at.lines);
        at = {};
        if (lines.empty()) return *this;
        at.lines = static_cast<TEXT_p_t*>(SM_alloc(lines.size() * sizeof(TEXT_p_t)));
        for (const std::string& l : lines) at.lines[at.num_lines++] = TEXT_create_string(l.c_str());
        return *this;
    }
};

int live_blocks() {
    int words[SM_STATISTICS_WORDS];
    SM_ask_statistics(words);
    return words[4];
}

std::string line_of(unsigned int t, int index, int line) {
    TEXT_p_t text = nullptr;
    double length = 0;
    if (ANN_TEXT_ask_text_data(t, index, line, &text, &length) != 0) return "<none>";
    char* s = TEXT_to_utf8(text);
    std::string out(s);
    SM_free(s);
    TEXT_free(text);
    return out;
}

class AppendedTextTest : public HoledBlockSheetTest {
protected:
    void TearDown() override {
        HoledBlockSheetTest::TearDown();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // A dimension of the subtype between the ends of the front view's
    // left edge (20 high) or bottom edge (100 long), text at (130, 70),
    // with the lines given at creation.
    unsigned int made(int subtype, const Lines& lines = {}) {
        const bool upright = subtype == DIM_SUBTYPE_CYLINDRICAL || subtype == DIM_SUBTYPE_VERTICAL;
        const P3 a{0, 0, 0}, b = upright ? P3{0, 0, 20} : P3{100, 0, 0};
        const unsigned int e = edge(a, b);
        const ANN_assoc_object_t first = end_at(e, front_, a), second = end_at(e, front_, b);
        DIM_dim_data_t dim;
        DIM_init_dim_data(&dim);
        std::vector<TEXT_p_t> texts;
        for (const std::string& l : lines) texts.push_back(TEXT_create_string(l.c_str()));
        dim.n_appended = static_cast<int>(texts.size()), dim.appended = texts.data();
        ANN_ann_data_t ann;
        ANN_init_ann_data(&ann);
        ann.origin[0] = 130, ann.origin[1] = 70;
        unsigned int t = 0;
        const int st = subtype == DIM_SUBTYPE_CYLINDRICAL ? DIM_CYL_create_dimension(&first, &second, &dim, &ann, &t)
                                                          : DIM_HORIZ_create_dimension(&first, &second, &dim, &ann, &t);
        for (TEXT_p_t x : texts) TEXT_free(x);
        EXPECT_EQ(st, 0);
        return t;
    }
    static void set(unsigned int t, int location, const Lines& lines) {
        Record r;
        r.put(location, lines);
        DIM_set_appended_text(t, location, &r.r);
    }
    static int flag(unsigned int t) {
        int f = -1;
        rm422_(&t, &f);
        return f;
    }
    static void set_flag_and_update(unsigned int t, int f) {
        rm432_(&t, &f);
        UPDATE_log_entity_to_update(t);
        UPDATE_do_update();
    }
    // The dimension read back from the part saved and opened again.
    unsigned int saved_and_reopened() {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("appended_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const unsigned int part = save_and_reopen(part_, (dir_ / "appended.prt").string());
        EXPECT_NE(part, 0u);
        for (unsigned int a : ha::annotations_of(part))
            if (ha::dimension(a).found) return a;
        return 0;
    }
    std::filesystem::path dir_;
};

// Lines at each location: where the block sits against the main text (C
// the character size, Z the line pitch), which text index answers it, and
// how the box of all the text grows. Lines below stay in text 0.
TEST_F(AppendedTextTest, EachLocationIsLaidOutAroundTheMainText) {
    struct Case {
        int location;
        Lines lines;
    };
    const Case cases[] = {
        {ANN_APPENDED_BEFORE, {"2X", "TYP"}},
        {ANN_APPENDED_AFTER, {"MAX"}},
        {ANN_APPENDED_ABOVE, {"SEE NOTE 4", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const unsigned int t = made(DIM_SUBTYPE_HORIZONTAL);
        const ha::DimensionView before = ha::dimension(t);
        set(t, c.location, c.lines);
        const ha::DimensionView v = ha::dimension(t);
        const ha::Lettering l = ha::lettering_of(ha::text_look(t));
        const double C = l.size, Z = C * (1 + l.line_spacing);
        ASSERT_EQ(v.blocks.size(), 1u);
        const ha::DimensionView::Block& k = v.blocks[0];
        EXPECT_EQ(k.location, c.location);
        EXPECT_EQ(v.placed[c.location - 1], c.lines);
        EXPECT_EQ(v.box, before.box);  // the main text's own box stays
        const double left = k.position[0], right = left + k.box[0], top = k.position[1] + C;
        switch (c.location) {
            case ANN_APPENDED_BEFORE:
                EXPECT_NEAR(right, 130 - C, 1e-9);
                EXPECT_NEAR(top, 70 + C, 1e-9);
                EXPECT_NEAR(v.text_box[0], left, 1e-9);
                break;
            case ANN_APPENDED_AFTER:
                EXPECT_NEAR(left, 130 + v.box[0] + C, 1e-9);
                EXPECT_NEAR(v.text_box[2], right, 1e-9);
                break;
            default:
                EXPECT_NEAR(top - k.box[1], 70 + C + Z / 2, 1e-9);
                EXPECT_NEAR((left + right) / 2, 130 + v.box[0] / 2, 1e-9);
                EXPECT_NEAR(v.text_box[3], top, 1e-9);
        }
        // The text queries answer the block as text 1, in the dimension's
        // lettering at its position; index 2 is no text.
        EXPECT_EQ(ha::appended_location_of_block(t, 1), c.location);
        EXPECT_EQ(ha::appended_location_of_block(t, 0), 0);
        EXPECT_EQ(ha::appended_location_of_block(t, 2), 0);
        int count = 0;
        ANN_TEXT_ask_line_count(t, 1, &count);
        EXPECT_EQ(count, static_cast<int>(c.lines.size()));
        EXPECT_EQ(line_of(t, 1, count), c.lines.back());
        ANN_TEXT_ask_line_count(t, 0, &count);
        EXPECT_EQ(count, 1);
        ANN_TEXT_ask_line_count(t, 2, &count);
        EXPECT_EQ(count, 0);
    }
}

// Lines below are the lines of text 0 under the main text; the box of all
// the text reaches down by them.
TEST_F(AppendedTextTest, LinesBelowAreText0AndLowerTheBox) {
    const unsigned int t = made(DIM_SUBTYPE_HORIZONTAL);
    const double bottom = ha::dimension(t).text_box[1];
    set(t, ANN_APPENDED_BELOW, {"TYP", "2 PLACES"});
    const ha::DimensionView v = ha::dimension(t);
    EXPECT_EQ(v.appended, (Lines{"TYP", "2 PLACES"}));
    EXPECT_TRUE(v.blocks.empty());
    const ha::Lettering l = ha::lettering_of(ha::text_look(t));
    EXPECT_NEAR(bottom - v.text_box[1], 2 * l.size * (1 + l.line_spacing), 1e-9);
    EXPECT_EQ(line_of(t, 0, 3), "2 PLACES");
    EXPECT_EQ(ha::appended_location_of_block(t, 1), 0);
}

// Several locations: blocks in the order before, after, above; an empty
// location drops its block and the later ones move up.
TEST_F(AppendedTextTest, BlocksFollowTheLocationsHoldingLines) {
    const unsigned int t = made(DIM_SUBTYPE_HORIZONTAL);
    set(t, ANN_APPENDED_ABOVE, {"UP"});
    set(t, ANN_APPENDED_BEFORE, {"L"});
    set(t, ANN_APPENDED_AFTER, {"R1", "R2"});
    EXPECT_EQ(ha::appended_location_of_block(t, 1), ANN_APPENDED_BEFORE);
    EXPECT_EQ(ha::appended_location_of_block(t, 2), ANN_APPENDED_AFTER);
    EXPECT_EQ(ha::appended_location_of_block(t, 3), ANN_APPENDED_ABOVE);
    EXPECT_EQ(line_of(t, 2, 2), "R2");
    set(t, ANN_APPENDED_BEFORE, {});
    EXPECT_EQ(ha::appended_location_of_block(t, 1), ANN_APPENDED_AFTER);
    EXPECT_EQ(line_of(t, 2, 1), "UP");
    EXPECT_EQ(ha::appended_location_of_block(t, 3), 0);
}

// The query copies every location into the record (1 when one holds a
// line); freeing the record gives every block back.
TEST_F(AppendedTextTest, QueryFillsTheRecordAndFreeGivesItBack) {
    const unsigned int t = made(DIM_SUBTYPE_HORIZONTAL, {"TYP"});
    set(t, ANN_APPENDED_ABOVE, {"A1", "A2"});
    const int blocks = live_blocks();
    ANN_TEXT_appended_text_t r;
    ANN_TEXT_init_appended_text(&r);
    ASSERT_EQ(DIM_ask_appended_text(t, &r), 1);
    EXPECT_EQ(r.locations[ANN_APPENDED_BELOW - 1].num_lines, 1);
    EXPECT_EQ(r.locations[ANN_APPENDED_ABOVE - 1].num_lines, 2);
    EXPECT_EQ(r.locations[ANN_APPENDED_BEFORE - 1].num_lines, 0);
    EXPECT_EQ(r.locations[ANN_APPENDED_BEFORE - 1].lines, nullptr);
    ANN_TEXT_free_appended_text(&r);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(r.locations[ANN_APPENDED_ABOVE - 1].lines, nullptr);
    const unsigned int bare = made(DIM_SUBTYPE_HORIZONTAL);
    EXPECT_EQ(DIM_ask_appended_text(bare, &r), 0);
    EXPECT_EQ(live_blocks(), blocks);
}

// What the dimension object refuses: locations 0 and 5, a negative count,
// a null record, other objects; an expression's dimension takes none.
TEST_F(AppendedTextTest, RefusalsChangeNothing) {
    const unsigned int t = made(DIM_SUBTYPE_HORIZONTAL);
    Record r;
    r.put(ANN_APPENDED_AFTER, {"X"});
    EXPECT_EQ(raised([&] { DIM_set_appended_text(t, 0, &r.r); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_set_appended_text(t, 5, &r.r); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { DIM_set_appended_text(t, ANN_APPENDED_AFTER, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    r.r.locations[ANN_APPENDED_BEFORE - 1].num_lines = -1;
    EXPECT_EQ(raised([&] { DIM_set_appended_text(t, ANN_APPENDED_BEFORE, &r.r); }), HOST_ERR_BAD_ARGUMENT);
    r.r.locations[ANN_APPENDED_BEFORE - 1].num_lines = 0;
    EXPECT_EQ(raised([&] { DIM_set_appended_text(drawing_, ANN_APPENDED_AFTER, &r.r); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { DIM_set_appended_text(0, ANN_APPENDED_AFTER, &r.r); }), HOST_ERR_DEAD_TAG);
    EXPECT_TRUE(ha::dimension(t).blocks.empty());

    int n = 0;
    unsigned int* shown = nullptr;
    ASSERT_EQ(EXP_DISP_display_expression(exp("len"), &n, &shown), 0);
    const unsigned int e = shown[0];
    SM_free(shown);
    EXPECT_EQ(DIM_can_edit_appended_text(t), 1);
    EXPECT_EQ(DIM_can_edit_appended_text(e), 0);
    EXPECT_EQ(DIM_can_edit_appended_text(drawing_), 0);
    EXPECT_EQ(DIM_can_edit_appended_text(0), 0);
    EXPECT_EQ(raised([&] { DIM_set_appended_text(e, ANN_APPENDED_AFTER, &r.r); }), HOST_ERR_WRONG_CLASS);
    EXPECT_TRUE(ha::dimension(e).placed[ANN_APPENDED_AFTER - 1].empty());
    EXPECT_EQ(TOL_FEAT_is_owned_by_tf(t), 0);

    // An object of type 26 that the dimension service does not keep.
    ha::AnnotationSpec spec;
    spec.type = HOST_TYPE_DIMENSION, spec.subtype = DIM_SUBTYPE_PARALLEL;
    const unsigned int foreign = ha::build(spec);
    EXPECT_EQ(DIM_can_edit_appended_text(foreign), 0);
    EXPECT_EQ(DIM_ask_appended_text(foreign, &r.r), 0);
    int f = 0;
    EXPECT_EQ(raised([&] { rm422_(&foreign, &f); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { rm432_(&foreign, &f); }), HOST_ERR_WRONG_CLASS);
}

// A cylindrical dimension is made doubled: the full 20 across. Flag 0
// shows the half from the axis at the next update: 10, one arrow; flag 1
// brings the 20 back. Writing alone changes nothing shown.
TEST_F(AppendedTextTest, DoubleFlagHalvesACylindricalDimension) {
    const unsigned int t = made(DIM_SUBTYPE_CYLINDRICAL);
    const std::string full = ha::dimension(t).text;
    ASSERT_EQ(full.substr(full.size() - 2), "20");
    EXPECT_EQ(flag(t), 1);
    const int arrows = ANN_ARROW_ask_num_arrows(t);
    int zero = 0;
    rm432_(&t, &zero);
    EXPECT_EQ(flag(t), 0);
    EXPECT_EQ(ha::dimension(t).text, full);
    UPDATE_log_entity_to_update(t);
    UPDATE_do_update();
    const ha::DimensionView half = ha::dimension(t);
    EXPECT_EQ(half.text, full.substr(0, full.size() - 2) + "10");
    EXPECT_NEAR(half.value, 10, 1e-9);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(t), arrows - 1);
    set_flag_and_update(t, 1);
    EXPECT_EQ(ha::dimension(t).text, full);
    EXPECT_EQ(ANN_ARROW_ask_num_arrows(t), arrows);
    // Other dimensions carry 0 and show their values whatever it is.
    const unsigned int h = made(DIM_SUBTYPE_HORIZONTAL);
    EXPECT_EQ(flag(h), 0);
    set_flag_and_update(h, 1);
    EXPECT_EQ(ha::dimension(h).text, "100");
    int two = 2;
    EXPECT_EQ(raised([&] { rm432_(&t, &two); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(flag(t), 1);
    int f = 0;
    EXPECT_EQ(raised([&] { rm422_(&drawing_, &f); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { rm422_(&t, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// Undo takes the lines and the flag back.
TEST_F(AppendedTextTest, UndoTakesTheEditsBack) {
    const unsigned int t = made(DIM_SUBTYPE_CYLINDRICAL, {"TYP"});
    const ha::DimensionView before = ha::dimension(t);
    int st = 0;
    const unsigned int mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "appended", &st);
    set(t, ANN_APPENDED_BELOW, {});
    set(t, ANN_APPENDED_AFTER, {"MAX"});
    set_flag_and_update(t, 0);
    ASSERT_NE(ha::dimension(t).text, before.text);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    const ha::DimensionView v = ha::dimension(t);
    EXPECT_EQ(v.placed, before.placed);
    EXPECT_EQ(v.text, before.text);
    EXPECT_EQ(flag(t), 1);
    EXPECT_TRUE(v.blocks.empty());
}

// Saved and opened again: the lines at every location and the flag.
TEST_F(AppendedTextTest, SavedWithThePart) {
    const unsigned int t = made(DIM_SUBTYPE_CYLINDRICAL, {"TYP"});
    set(t, ANN_APPENDED_BEFORE, {"2X"});
    set(t, ANN_APPENDED_ABOVE, {"Ä 1", "B"});
    set_flag_and_update(t, 0);
    const ha::DimensionView was = ha::dimension(t);
    const unsigned int d = saved_and_reopened();
    ASSERT_NE(d, 0u);
    const ha::DimensionView v = ha::dimension(d);
    EXPECT_EQ(v.placed, was.placed);
    EXPECT_EQ(v.text, was.text);
    EXPECT_EQ(flag(d), 0);
    EXPECT_EQ(ha::appended_location_of_block(d, 2), ANN_APPENDED_ABOVE);
}

// A part whose dimensions have only the lines given at creation (rows as
// parts were written before the other locations): the lines come back
// below, in text 0, and a cylindrical dimension doubled.
TEST_F(AppendedTextTest, OldPartsReadAsBefore) {
    made(DIM_SUBTYPE_CYLINDRICAL, {"TYP", "2 PLACES"});
    const unsigned int d = saved_and_reopened();
    ASSERT_NE(d, 0u);
    const ha::DimensionView v = ha::dimension(d);
    EXPECT_EQ(v.appended, (Lines{"TYP", "2 PLACES"}));
    EXPECT_EQ(v.placed[ANN_APPENDED_BELOW - 1], v.appended);
    EXPECT_TRUE(v.blocks.empty());
    EXPECT_EQ(flag(d), 1);
    EXPECT_EQ(v.text.substr(v.text.size() - 2), "20");
    EXPECT_EQ(line_of(d, 0, 3), "2 PLACES");
}

}  // namespace
