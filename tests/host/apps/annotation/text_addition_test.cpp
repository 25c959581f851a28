// Text added to an annotation through the entity file: the temporary
// data, the positioning beside a box, the turn about a centre, and a note
// that takes the placed text as a text block (undone with the model).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_addition.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_processor.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

namespace ha = host::annotation;

int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }

int live_blocks() {
    int words[SM_STATISTICS_WORDS];
    SM_ask_statistics(words);
    return words[4];
}

constexpr double kC = 4.2;
constexpr double kBox[4] = {0, -1.9, 38.5, 4.2};
constexpr double kSize[2] = {21, 9.8};

class TextAdditionTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        part = host::parts::create("text_addition.prt");
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
        dimspc_[DIMSPC_REAL(4)] = kC;
        dmcfwp_.lettering[47 - 32] = 0.6;
    }
    unsigned int note(const std::vector<std::string>& lines) {
        std::vector<TEXT_p_t> t;
        for (const std::string& l : lines) t.push_back(TEXT_create_string(l.c_str()));
        const double origin[3] = {30, 40, 0};
        unsigned int n = 0;
        EXPECT_EQ(DRF_create_note(static_cast<int>(t.size()), t.data(), origin, 0, &n), 0);
        for (TEXT_p_t x : t) TEXT_free(x);
        return n;
    }
    // One text record of the lines in the drafting text array's form.
    static std::vector<int> text_array(const std::vector<std::string>& lines) {
        std::vector<int> words;
        for (const std::string& l : lines) {
            const int length = static_cast<int>(l.size());
            words.push_back(length);
            std::vector<int> chars(static_cast<std::size_t>(length / 4 + 1), 0);
            std::memcpy(chars.data(), l.data(), l.size());
            words.insert(words.end(), chars.begin(), chars.end());
        }
        return words;
    }
    unsigned int part = 0;
};

// Beside the box at C = 4.2: above and below flush left, centred, flush
// right; after and before flush with the top, centred, the bottom. The gap
// is C, C / 2 for kinds alike; k265d_ leaves none.
TEST_F(TextAdditionTest, PositionsBesideTheBox) {
    draft_.char_size = kC;
    struct Case {
        bool outline;
        int location, placement, kinds[2];
        double x, y;
    };
    const Case cases[] = {
        {false, 1, 1, {6, 8}, 0, 14.0},    {false, 1, 2, {6, 8}, 8.75, 14.0},  {false, 1, 3, {6, 8}, 17.5, 14.0},
        {false, 3, 1, {8, 8}, 0, -8.2},    {false, 3, 3, {6, 8}, 17.5, -10.3}, {false, 2, 1, {6, 8}, 42.7, 0},
        {false, 2, 2, {6, 8}, 42.7, 1.85}, {false, 4, 3, {6, 8}, -25.2, 3.7},  {true, 1, 2, {6, 8}, 8.75, 9.8},
        {true, 4, 1, {6, 6}, -21, 0},
    };
    for (const Case& c : cases) {
        double at[2] = {-1, -1};
        if (c.outline) k265d_(&c.location, &c.placement, c.kinds, kBox, kSize, at);
        else k265c_(&c.location, &c.placement, c.kinds, kBox, kSize, at);
        EXPECT_NEAR(at[0], c.x, 1e-9) << c.location << c.placement;
        EXPECT_NEAR(at[1], c.y, 1e-9) << c.location << c.placement;
    }
    const int kinds[2] = {6, 8};
    double at[2];
    for (const std::pair<int, int> lp : {std::pair{0, 1}, {5, 1}, {1, 0}, {1, 4}})
        EXPECT_EQ(raised([&] { k265c_(&lp.first, &lp.second, kinds, kBox, kSize, at); }), HOST_ERR_BAD_ARGUMENT);
    const int one = 1;
    EXPECT_EQ(raised([&] { k265c_(&one, &one, kinds, nullptr, kSize, at); }), HOST_ERR_NULL_ARGUMENT);
    const double bad[4] = {0, NAN, 1, 1};
    EXPECT_EQ(raised([&] { k265d_(&one, &one, kinds, bad, kSize, at); }), HOST_ERR_BAD_ARGUMENT);
}

// The outline an id-symbol text stands against: for a note its text box
// grown by C / 2 all round; a dead tag is refused.
TEST_F(TextAdditionTest, OutlineOfANote) {
    const unsigned int n = note({"ONE"});
    draft_.char_size = kC;
    double outline[4];
    k2547_(&n, kBox, outline);
    EXPECT_DOUBLE_EQ(outline[0], kBox[0] - kC / 2);
    EXPECT_DOUBLE_EQ(outline[1], kBox[1] - kC / 2);
    EXPECT_DOUBLE_EQ(outline[2], kBox[2] + kC / 2);
    EXPECT_DOUBLE_EQ(outline[3], kBox[3] + kC / 2);
    const unsigned int dead = 987654;
    EXPECT_EQ(raised([&] { k2547_(&dead, kBox, outline); }), HOST_ERR_DEAD_TAG);
}

// (13, 7) turned about (3, -2) by 25 degrees; the id-symbol text types.
TEST_F(TextAdditionTest, TurnAndIdSymbolTypes) {
    const double a = 25 * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const double centre[2] = {3, -2};
    double p[2] = {13, 7};
    h271_(&c, &s, centre, p);
    EXPECT_NEAR(p[0], 3 + c * 10 - s * 9, 1e-12);
    EXPECT_NEAR(p[1], -2 + s * 10 + c * 9, 1e-12);
    for (const auto& [type, id] : {std::pair{26, 0}, {27, 1}, {28, 1}, {29, 0}, {44, 0}})
        EXPECT_EQ(ANN_TEXT_is_id_symbol_text_type(type), id) << type;
}

// The temporary data: a host block freed with its routine; the edit text
// needs the file initialised, an annotation loaded and block 5 selected.
TEST_F(TextAdditionTest, TemporaryDataRules) {
    const int blocks = live_blocks();
    const unsigned int n = note({"ONE"});
    ANN_TMP_data_t* d = nullptr;
    ANN_TMP_allocate_temp_data(&d);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(raised([&] { j2500_(d, &n); }), HOST_ERR_BAD_ARGUMENT);  // no file
    ANN_EF_open_entity_file();
    ANN_EF_init_entity_file();
    ANN_text_block_format_t* f = nullptr;
    EXPECT_EQ(raised([&] { ANN_TMP_ask_app_edit_text_ef_pointer(d, &f); }), HOST_ERR_BAD_ARGUMENT);
    const double ends[6] = {0, 0, 0, 10, 5, 0};
    unsigned int curve = 0;
    ES_create_line_in_part(0, ends, &curve);
    EXPECT_EQ(raised([&] { j2500_(d, &curve); }), HOST_ERR_WRONG_CLASS);
    j2500_(d, &n);
    for (int block : {0, ANN_TMP_TEXT_BLOCKS + 1})
        EXPECT_EQ(raised([&] { ANN_TMP_set_text_block_pointer(d, block); }), HOST_ERR_BAD_ARGUMENT);
    ANN_TMP_set_text_block_pointer(d, 4);
    EXPECT_EQ(raised([&] { ANN_TMP_ask_app_edit_text_ef_pointer(d, &f); }), HOST_ERR_BAD_ARGUMENT);
    ANN_TMP_set_text_block_pointer(d, ANN_TMP_EDIT_TEXT_BLOCK);
    ANN_TMP_ask_app_edit_text_ef_pointer(d, &f);
    EXPECT_EQ(f, &d->edit);
    EXPECT_DOUBLE_EQ(f->char_size, kC);
    // A block of the same size that is no temporary data.
    void* other = SM_alloc(sizeof(ANN_TMP_data_t));
    std::memset(other, 0, sizeof(ANN_TMP_data_t));
    EXPECT_EQ(raised([&] { ANN_TMP_free_temp_data(static_cast<ANN_TMP_data_t*>(other)); }), HOST_ERR_BAD_BLOCK);
    SM_free(other);
    ANN_TMP_free_temp_data(d);
    ANN_TMP_free_temp_data(nullptr);
    ANN_EF_close_entity_file();
    EXPECT_EQ(live_blocks(), blocks + 0);
}

// The whole edit on a note: its text of two lines read back (turned for a
// vertical note), placed, finished and taken as a text block there; undo
// takes it away. An unplaced text is refused.
TEST_F(TextAdditionTest, NoteTakesThePlacedText) {
    const unsigned int n = note({"SOURCE", "NOTE"});
    const int record[5] = {static_cast<int>(n), 0, 0, 18, 0};
    du139_(record, &record[3]);
    ASSERT_EQ(draft_.error, 0);
    double box[4];
    k2681_(box);
    EXPECT_DOUBLE_EQ(box[1], -(draft_.stacking0 + kC / 8));
    EXPECT_DOUBLE_EQ(box[3], kC);
    EXPECT_DOUBLE_EQ(box[2], draft_.extent);
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "edit", &status);
    ANN_EF_open_entity_file();
    ANN_EF_init_entity_file();
    ANN_TMP_data_t* d = nullptr;
    ANN_TMP_allocate_temp_data(&d);
    j2500_(d, &n);
    ANN_TMP_set_text_block_pointer(d, ANN_TMP_EDIT_TEXT_BLOCK);
    ANN_text_block_format_t* f = nullptr;
    ANN_TMP_ask_app_edit_text_ef_pointer(d, &f);
    f->kind = 20;
    const std::vector<int> words = text_array({"ADDED LINE", "SECOND"});
    ANN_EF_write_text_to_ef(ANN_EF_TEXT, f, static_cast<int>(words.size()), words.data());
    j2535();
    int lines = 0, kind = 0;
    double flat[2], turned[2];
    ANN_EF_ask_text_data(d, 0, &lines, flat);
    ANN_EF_ask_text_data(d, 1, &lines, turned);
    EXPECT_EQ(lines, 2);
    EXPECT_GT(flat[0], flat[1]);
    EXPECT_EQ(turned[0], flat[1]);
    EXPECT_EQ(turned[1], flat[0]);
    j2599_(&kind);
    EXPECT_EQ(kind, 20);
    EXPECT_EQ(raised([&] { ANN_EF_regenerate_object_from_ef(d); }), HOST_ERR_BAD_ARGUMENT);  // not placed
    const double at[2] = {31.5, 22.25};
    const double nowhere[2] = {INFINITY, 0};
    EXPECT_EQ(raised([&] { ANN_EF_set_text_org(nowhere); }), ANN_ERR_BAD_POSITION);
    ANN_EF_set_text_org(at);
    EXPECT_EQ(raised([&] { ANN_EF_regenerate_object_from_ef(d); }), HOST_ERR_BAD_ARGUMENT);  // not finished
    j2537_();
    ANN_EF_regenerate_object_from_ef(d);
    ANN_TMP_free_temp_data(d);
    ANN_EF_close_entity_file();
    const auto blocks = ha::text_blocks(n);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, 20);
    EXPECT_EQ(blocks[0].lines, (std::vector<std::string>{"ADDED LINE", "SECOND"}));
    EXPECT_EQ(blocks[0].format.position[0], 31.5);
    EXPECT_EQ(blocks[0].format.position[1], 22.25);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "edit"), 0);
    EXPECT_TRUE(ha::text_blocks(n).empty());
}

}  // namespace
