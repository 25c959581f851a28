// The drafting-common loaders: identifying words, an annotation's data
// with its packed word, the completion of the blocks, the text-layout
// words and the field extractor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/drafting_common.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/base/services/error.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }

class DraftingCommonTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part = host::parts::create("drafting_common.prt");
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
    }
    unsigned int note(const std::vector<std::string>& lines) {
        std::vector<TEXT_p_t> t;
        for (const std::string& l : lines) t.push_back(TEXT_create_string(l.c_str()));
        const double origin[3] = {12, 18, 0};
        unsigned int n = 0;
        EXPECT_EQ(DRF_create_note(static_cast<int>(t.size()), t.data(), origin, 0, &n), 0);
        for (TEXT_p_t x : t) TEXT_free(x);
        return n;
    }
    unsigned int part = 0;
};

// 0x2D = 10 11 01: the fields from the low end; the whole word; the top
// bit of a negative word. Fields past bit 31, no width or a negative
// position are refused.
TEST_F(DraftingCommonTest, FieldExtractor) {
    struct Case {
        int word, position, width, value;
    };
    const Case cases[] = {{0x2D, 0, 2, 1}, {0x2D, 2, 2, 3},     {0x2D, 4, 2, 2}, {0x2D, 1, 3, 6},
                          {-1, 31, 1, 1},  {0x2D, 0, 32, 0x2D}, {-8, 0, 32, -8}, {0x2D, 6, 26, 0}};
    for (const Case& c : cases) {
        int v = -99;
        mbtex_(&c.word, &c.position, &c.width, &v);
        EXPECT_EQ(v, c.value) << c.position << " " << c.width;
    }
    const int word = 7;
    int v = 0;
    for (const std::pair<int, int> pw : {std::pair{-1, 2}, {0, 0}, {30, 3}, {1, 32}})
        EXPECT_EQ(raised([&] { mbtex_(&word, &pw.first, &pw.second, &v); }), HOST_ERR_BAD_ARGUMENT) << pw.first;
    EXPECT_EQ(raised([&] { mbtex_(&word, nullptr, &word, &v); }), HOST_ERR_NULL_ARGUMENT);
}

// A note's data: its settings as made (slots 10 and 40 packed as
// 3 | 2 << 2 = 11); the dimension reader refuses it; the identifying words.
TEST_F(DraftingCommonTest, NoteDataAndIdentifyingWords) {
    dimspc_[DIMSPC_INT(10)] = 3;
    dimspc_[DIMSPC_INT(40)] = 2;
    dimspc_[DIMSPC_REAL(4)] = 4.2;
    const unsigned int n = note({"ONE"});
    DU_drafting_data_t d{};
    du171d_(&n, &d);
    EXPECT_EQ(d.packed, 11);
    EXPECT_EQ(d.ints[10], 3);
    EXPECT_DOUBLE_EQ(d.reals[4], 4.2);
    EXPECT_EQ(d.subtype, 1);
    EXPECT_EQ(raised([&] { du170d_(&n, &d); }), HOST_ERR_WRONG_CLASS);
    du100d_(&n);
    EXPECT_EQ(mdpcom_.ident[0], static_cast<int>(n));
    EXPECT_EQ(mdpcom_.ident[1], HOST_TYPE_NOTE);
    EXPECT_EQ(mdpcom_.ident[2], 1);
    const unsigned int dead = 987654;
    EXPECT_EQ(raised([&] { du100d_(&dead); }), HOST_ERR_DEAD_TAG);
}

// Completion from dmcfww_ as the record holds it: a size of 0 becomes
// 3.5, a space factor 1.4 the spacing 0.4, a line factor below 0 the line
// spacing 1 (A3 = 2); the direction of 32 degrees; lettering group 3 for a
// note, 2 for a frame, 0 for a dimension.
TEST_F(DraftingCommonTest, CompletionOfTheBlocks) {
    DU_drafting_data_t d{};
    d.reals[3] = 32;
    d.subtype = 1;
    dmcfww_ = DMCFWW_block_t{2, 5, 1, 0.0, 0.75, 1.4, -0.5};
    du173_(&d);
    EXPECT_DOUBLE_EQ(draft_.char_size, 3.5);
    EXPECT_DOUBLE_EQ(dmcfww_.char_spacing, 0.4);
    EXPECT_DOUBLE_EQ(draft_.factors[0], 0.75);
    EXPECT_DOUBLE_EQ(draft_.factors[2], 2.0);
    EXPECT_DOUBLE_EQ(draft_.stacking0, 7.0);
    EXPECT_DOUBLE_EQ(draft_.offset, 3.5 / 8);
    EXPECT_NEAR(draft_.dir[0], std::cos(32 * std::numbers::pi / 180), 1e-12);
    EXPECT_EQ(dimswa_.lettering_group, 3);
    d.subtype = ANN_SUBTYPE_GDT;
    dmcfww_ = DMCFWW_block_t{2, 5, 1, 5.0, 0.75, 0.5, 0.25};
    du173_(&d);
    EXPECT_DOUBLE_EQ(draft_.char_size, 5.0);
    EXPECT_DOUBLE_EQ(draft_.factors[2], 1.25);
    EXPECT_DOUBLE_EQ(dmcfww_.char_spacing, 0.0);
    EXPECT_EQ(dimswa_.lettering_group, 2);
    du172_(&d);
    EXPECT_EQ(dimswa_.lettering_group, 0);
    EXPECT_EQ(raised([] { du172_(nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// The layout words: 1 for one line, 3 for several, 2 for a vertical note;
// the text kind 1 to 44.
TEST_F(DraftingCommonTest, TextLayoutWords) {
    const unsigned int one = note({"ONE"}), two = note({"ONE", "TWO"}), upright = note({"UP"});
    ANN_set_vertical_note(upright, 1);
    struct Case {
        unsigned int object;
        int layout;
    };
    const int kind = 8;
    for (const Case& c : {Case{one, 1}, Case{two, 3}, Case{upright, 2}}) {
        int layout = 0;
        du180d_(&c.object, &kind, &layout);
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(dmcdft_.layout, c.layout);
        EXPECT_EQ(draft_.text_kind, 8);
    }
    int layout = 0;
    for (int bad : {0, 45}) EXPECT_EQ(raised([&] { du180d_(&one, &bad, &layout); }), HOST_ERR_BAD_ARGUMENT) << bad;
    const int edge = 44;
    du180d_(&one, &edge, &layout);
    EXPECT_EQ(draft_.text_kind, 44);
}

}  // namespace
