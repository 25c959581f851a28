// Controlling objects of annotations: an expression's, a scalar's and
// another object's control of a note, evaluated when set and at updates;
// the refusals; a dead controlling object; undo; the part file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/annotation/controlling.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/undo.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "tests/host/apps/annotation/holed_block_sheet.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace hc = host::control;
namespace ha = host::annotation;

class ControllingTest : public HoledBlockSheetTest {
protected:
    unsigned int note(const char* text = "N") const {
        return host::drawing::make_note(DWG_ask_drawing_view(drawing_), text, 60, 70, part_);
    }
    unsigned int line() const {
        const double ends[6] = {1, 2, 0, 13, 7, 0};
        unsigned int t = 0;
        ES_create_line_in_part(part_, ends, &t);
        return t;
    }
    static bool blanked(unsigned int t) { return ES_is_blanked(t) != 0; }
    static std::vector<unsigned int> conditional(unsigned int object) {
        int n = -1;
        unsigned int* found = nullptr;
        ANNOT_ask_conditional_objects(object, &n, &found);
        std::vector<unsigned int> out(found, found + n);
        SM_free(found);
        return out;
    }
    void update() const { host::feature::update(); }
};

// An expression at 0.004 shows the note, at 0 blanks it at the next update
// (not before), at -3 shows it again; the scalar of 0 blanks it when set.
TEST_F(ControllingTest, ValuesShowAndBlank) {
    ASSERT_EQ(make("gate=0.004"), 0);
    const unsigned int n = note();
    ANNOT_set_controlling_object(n, exp("gate"));
    EXPECT_FALSE(blanked(n));
    EXPECT_EQ(ANNOT_ask_controlling_object(n), exp("gate"));
    ASSERT_EQ(set("gate", "0"), 0);
    EXPECT_FALSE(blanked(n));
    update();
    EXPECT_TRUE(blanked(n));
    ASSERT_EQ(set("gate", "-3"), 0);
    update();
    EXPECT_FALSE(blanked(n));

    const unsigned int scalar = SCALAR_create_double(part_, 0, 0.0, 0);
    ANNOT_set_controlling_object(n, scalar);
    EXPECT_TRUE(blanked(n));
    SCALAR_set_double(scalar, 1.5);
    update();
    EXPECT_FALSE(blanked(n));
    EXPECT_EQ(conditional(scalar), std::vector<unsigned int>{n});
    EXPECT_TRUE(conditional(exp("gate")).empty());
}

// A blank the user made stays: a non-zero value does not show the note,
// and ending the link leaves it blanked.
TEST_F(ControllingTest, OnlyTheLinksOwnBlankIsTakenBack) {
    ASSERT_EQ(make("gate=2"), 0);
    const unsigned int n = note();
    ES_write_blank_status(n, 1);
    ANNOT_set_controlling_object(n, exp("gate"));
    EXPECT_TRUE(blanked(n));
    ANNOT_set_controlling_object(n, 0);
    EXPECT_TRUE(blanked(n));
}

// Another object: the note follows its blank status at updates. When it
// dies the link ends (asked: none) and the update shows the note again.
TEST_F(ControllingTest, OtherObjectAndItsDeath) {
    const unsigned int l = line(), n = note();
    ANNOT_set_controlling_object(n, l);
    EXPECT_FALSE(blanked(n));
    ES_write_blank_status(l, 1);
    update();
    EXPECT_TRUE(blanked(n));
    host::objects::destroy(l);
    EXPECT_EQ(ANNOT_ask_controlling_object(n), 0u);
    EXPECT_TRUE(blanked(n));
    update();
    EXPECT_FALSE(blanked(n));
    EXPECT_TRUE(ha::controlled_annotations().empty());
}

TEST_F(ControllingTest, Refusals) {
    ASSERT_EQ(make("gate=1"), 0);
    const unsigned int n = note(), l = line();
    const unsigned int dead = line();
    host::objects::destroy(dead);
    int count = 0;
    unsigned int* found = nullptr;
    EXPECT_EQ(hc::raised_code([&] { ANNOT_set_controlling_object(l, exp("gate")); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(hc::raised_code([&] { ANNOT_set_controlling_object(dead, exp("gate")); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(hc::raised_code([&] { ANNOT_set_controlling_object(n, dead); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(hc::raised_code([&] { ANNOT_set_controlling_object(n, n); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(hc::raised_code([&] { ANNOT_ask_controlling_object(l); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(hc::raised_code([&] { ANNOT_ask_conditional_objects(dead, &count, &found); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(hc::raised_code([&] { ANNOT_ask_conditional_objects(l, nullptr, &found); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([&] { ANNOT_ask_conditional_objects(l, &count, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(ANNOT_ask_controlling_object(n), 0u);
    // A value that cannot be taken changes nothing.
    const unsigned int scalar = SCALAR_create_double(part_, 0, 0.0, 0);
    hc::raise_on("SCALAR_ask_double", 670099);
    EXPECT_EQ(hc::raised_code([&] { ANNOT_set_controlling_object(n, scalar); }), 670099);
    hc::clear_scripts();
    EXPECT_EQ(ANNOT_ask_controlling_object(n), 0u);
    EXPECT_FALSE(blanked(n));
}

// Undo takes a link and its blank back.
TEST_F(ControllingTest, UndoneWithTheModel) {
    ASSERT_EQ(make("gate=0"), 0);
    const unsigned int n = note();
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, nullptr, &status);
    ANNOT_set_controlling_object(n, exp("gate"));
    EXPECT_TRUE(blanked(n));
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(blanked(n));
    EXPECT_EQ(ANNOT_ask_controlling_object(n), 0u);
    EXPECT_TRUE(ha::controlled_annotations().empty());
}

// Saved with the part: the link and the blank it made; a link to a line is
// kept too and followed after the reopen.
TEST_F(ControllingTest, SavedWithThePart) {
    const kxtest::ScratchCwd scratch("kxactl");
    ASSERT_EQ(make("gate=0"), 0);
    const unsigned int a = note("A"), b = note("B"), l = line();
    ANNOT_set_controlling_object(a, exp("gate"));
    ANNOT_set_controlling_object(b, l);
    host::objects::set_name(a, "NOTE_A");
    host::objects::set_name(b, "NOTE_B");
    const unsigned int read = save_and_reopen(part_, "actl.prt");
    ASSERT_NE(read, 0u);
    unsigned int a2 = 0, b2 = 0;
    for (unsigned int t : ha::controlled_annotations()) {
        if (host::objects::find(t)->name == "NOTE_A") a2 = t;
        if (host::objects::find(t)->name == "NOTE_B") b2 = t;
    }
    ASSERT_NE(a2, 0u);
    ASSERT_NE(b2, 0u);
    EXPECT_TRUE(blanked(a2));
    const unsigned int gate = EXP_ask_exp_of_var(read, "gate");
    EXPECT_EQ(ANNOT_ask_controlling_object(a2), gate);
    ASSERT_EQ(EXP_edit_exp(read, gate, "8"), 0);
    host::feature::update();
    EXPECT_FALSE(blanked(a2));
    const unsigned int l2 = ANNOT_ask_controlling_object(b2);
    ASSERT_NE(l2, 0u);
    ES_write_blank_status(l2, 1);
    host::feature::update();
    EXPECT_TRUE(blanked(b2));
}

}  // namespace
