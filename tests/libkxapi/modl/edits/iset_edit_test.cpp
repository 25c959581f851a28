// Editing the expressions of circular and linear instance sets of holes in
// the 100 x 50 x 20 block: the copies follow at the next update, a refused
// text changes nothing, and an edit failing midway leaves every expression
// as it was.
#include <cmath>
#include <string>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "kx_curve.h"
#include "kx_modl_e_feat.h"
#include "kx_modl_parms.h"
#include "kx_undo.h"
#include "tests/libkxapi/modl/instance_set_fixture.h"

namespace {

using namespace iset_test;

// Edits instance sets and checks them in two ways: the formulas the set holds, and where the bores
// stand in the block. The edit calls change the formulas at once, and the copies move only after
// KX_MODL_update, so positions and volumes are read after it. Volumes count the copies, as the
// block less so many equal holes, while bored() tells where they are. The refusal and failure
// tests compare the formulas and the number of undo marks with those read before the call.
class SetEdit : public SetFixture {
protected:
    // Whether a hole's bore stands at (x, y): its axis is no longer inside.
    bool bored(double x, double y) const { return !inside(x, y, 15); }
    static std::vector<std::string> texts(tag set) { return formulas(set); }
    static tag named_exp(const char* assignment) {
        tag exp = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_exp_tag(assignment, &exp), 0);
        return exp;
    }
};

TEST_F(SetEdit, CircularSetOfSixHolesBecomesEightAtTheNewAngle) {
    const tag h = hole(70, 25);
    const tag set = circular({h}, "6", "60");
    ASSERT_NE(set, NULL_TAG);
    EXPECT_NEAR(volume(), kBlockVolume - 6 * hole_volume(), 1e-6);
    // The null radius and the missing point leave the axis where it was, at (50, 25).
    ASSERT_EQ(KX_MODL_edit_circular_iset(set, "8", "40", nullptr, NULL_TAG), 0);
    EXPECT_EQ(marks(), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume - 8 * hole_volume(), 1e-6);
    // Centres 20 from the axis at (50, 25), k times 40 degrees on.
    for (int k = 0; k < 8; ++k) {
        // For k = 2 the angle is 80 degrees and the centre about (53.5, 44.7). Eight steps of 40
        // end at 280 degrees, so no copy falls on another and the volume above can count eight
        // whole holes.
        const double a = k * 40.0 * kPi / 180;
        EXPECT_TRUE(bored(50 + 20 * std::cos(a), 25 + 20 * std::sin(a))) << "instance " << k;
    }
    // The old second copy stood at 60 degrees, about (60, 42.3), midway between the new ones at 40
    // and 80; that spot must be solid again.
    EXPECT_FALSE(bored(50 + 20 * std::cos(60 * kPi / 180), 25 + 20 * std::sin(60 * kPi / 180)));
}

TEST_F(SetEdit, CircularSetTurnsAboutTheAxisThroughTheGivenPoint) {
    const tag h = hole(70, 25);
    const tag set = circular({h}, "4", "90");
    double at[] = {62, 21, 5};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    // The radius text of 7 does not place the copies: the master stays at (70, 25), about 8.94
    // from the new axis, and the others turn at that distance.
    ASSERT_EQ(KX_MODL_edit_circular_iset(set, "3", "120", "7", point), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    // The master at (70, 25) lies 8 along x and 4 along y from the axis.
    for (int k = 0; k < 3; ++k) {
        const double a = k * 120.0 * kPi / 180, c = std::cos(a), s = std::sin(a);
        // The offset (8, 4) turned by the angle. For k = 1 this gives about (54.5, 25.9), for k =
        // 2 about (61.5, 12.1).
        EXPECT_TRUE(bored(62 + 8 * c - 4 * s, 21 + 8 * s + 4 * c)) << "instance " << k;
    }
    EXPECT_NEAR(volume(), kBlockVolume - 3 * hole_volume(), 1e-6);
    double location[3] = {};
    ASSERT_EQ(KX_MODL_ask_feat_location(set, location), 0);
    EXPECT_NEAR(location[0], 62, 1e-12);
    EXPECT_NEAR(location[1], 21, 1e-12);
    // The set takes the z of the point as well, although it makes no difference to holes turned
    // about a vertical axis.
    EXPECT_NEAR(location[2], 5, 1e-12);
}

TEST_F(SetEdit, LinearSetTakesItsNewSpacings) {
    const tag h = hole(10, 10);
    const tag set = linear({h}, "3", "20", "2", "15");
    ASSERT_EQ(KX_MODL_edit_linear_iset(set, "3", "27", "2", "18"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(bored(10 + 27 * i, 10 + 18 * j)) << i << "," << j;
    // The old copy one step along both directions stood here, at 10 + 20 and 10 + 15; the new one
    // is at (37, 28).
    EXPECT_FALSE(bored(30, 25));
    EXPECT_NEAR(volume(), kBlockVolume - 6 * hole_volume(), 1e-6);
    // The order is number and spacing along x, then number and spacing along y, the same as the
    // arguments of the edit.
    EXPECT_EQ(texts(set), (std::vector<std::string>{"3", "27", "2", "18"}));
}

TEST_F(SetEdit, ANewNameNamesTheExpression) {
    const tag set = linear({hole(10, 10)}, "2", "20", "1", "15");
    // A text with a name both renames the expression and sets its value; a plain one like the last
    // two sets the value alone.
    ASSERT_EQ(KX_MODL_edit_linear_iset(set, "count_x=3", "gap_x=24", "1", "15"), 0);
    char assignment[KX_MODL_EXP_TEXT] = {};
    ASSERT_EQ(KX_MODL_ask_exp("gap_x", assignment), 0);
    EXPECT_STREQ(assignment, "gap_x=24");
    ASSERT_EQ(KX_MODL_update(), 0);
    // The third copy, at 10 + 2 x 24, shows that the named number and the named spacing both
    // reached the body.
    EXPECT_TRUE(bored(58, 10));
}

// Each refusal leaves every expression and the body as they were.
TEST_F(SetEdit, RefusalsChangeNothing) {
    const tag h = hole(70, 25);
    const tag circ = circular({h}, "6", "60");
    const tag lin = linear({hole(10, 10)}, "2", "20", "2", "15");
    // This variable belongs to neither set, so a text that tries to assign it has to be refused.
    named_exp("taken=5");
    double at[] = {50, 25, 0};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    const std::vector<std::string> circ_before = texts(circ), lin_before = texts(lin);
    const double before = volume();
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing and get the tags as
        // arguments. The edit runs inside the loop, and the formulas and marks are checked right
        // after each call.
        int (*edit)(tag circ, tag lin, tag point);
        int code;
    };
    // Rows with the bad text in last place have good texts before it, so they also show that
    // nothing is changed ahead of the refusal.
    const Case cases[] = {
        {"linear set as circular", [](tag, tag l, tag) { return KX_MODL_edit_circular_iset(l, "8", "40", nullptr, 0); },
         875004},
        {"circular set as linear", [](tag c, tag, tag) { return KX_MODL_edit_linear_iset(c, "2", "9", "2", "9"); },
         875004},
        {"a hole as circular set", [](tag, tag, tag) { return KX_MODL_edit_circular_iset(NULL_TAG, "8", "40", 0, 0); },
         875004},
        {"existing variable first", [](tag c, tag, tag) { return KX_MODL_edit_circular_iset(c, "taken=8", "40", 0, 0); },
         875013},
        {"existing variable last", [](tag, tag l, tag) { return KX_MODL_edit_linear_iset(l, "3", "9", "2", "taken=9"); },
         875013},
        {"existing variable in the unused radius",
         [](tag c, tag, tag) { return KX_MODL_edit_circular_iset(c, "8", "40", "taken=3", 0); }, 875013},
        {"a name without formula", [](tag, tag l, tag) { return KX_MODL_edit_linear_iset(l, "3", "gap=", "2", "9"); },
         875013},
        {"null number", [](tag c, tag, tag) { return KX_MODL_edit_circular_iset(c, nullptr, "40", 0, 0); }, 1105005},
        {"null angle", [](tag c, tag, tag) { return KX_MODL_edit_circular_iset(c, "8", nullptr, 0, 0); }, 1105006},
        {"null spacing y", [](tag, tag l, tag) { return KX_MODL_edit_linear_iset(l, "3", "9", "2", nullptr); },
         1105013},
        {"a point of no point", [](tag c, tag l, tag) { return KX_MODL_edit_circular_iset(c, "8", "40", 0, l); },
         KX_CURVE_ERR_NOT_POINT},
        // The set and its point answer before a missing text.
        {"linear set as circular, null number",
         [](tag, tag l, tag) { return KX_MODL_edit_circular_iset(l, nullptr, nullptr, nullptr, 0); }, 875004},
        {"circular set as linear, null texts",
         [](tag c, tag, tag) { return KX_MODL_edit_linear_iset(c, nullptr, "9", nullptr, nullptr); }, 875004},
        {"a point of no point, null angle",
         [](tag c, tag l, tag) { return KX_MODL_edit_circular_iset(c, "8", nullptr, 0, l); }, KX_CURVE_ERR_NOT_POINT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.edit(circ, lin, point), c.code) << c.what;
        EXPECT_EQ(texts(circ), circ_before) << c.what;
        EXPECT_EQ(texts(lin), lin_before) << c.what;
        EXPECT_EQ(marks(), 0) << c.what;
    }
    ASSERT_EQ(KX_MODL_update(), 0);
    // The formulas were compared above; this shows that no change was waiting for the update
    // either.
    EXPECT_NEAR(volume(), before, 1e-6);
}

TEST_F(SetEdit, SetThatCannotMoveRefusesThePointOnly) {
    const tag set = circular({hole(70, 25)}, "6", "60");
    double at[] = {45, 20, 0};
    tag point = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_point(at, &point), 0);
    // Suppressing the set is what keeps it from moving.
    ASSERT_EQ(FREC_set_suppressed(set, 1), 0);
    EXPECT_EQ(KX_MODL_edit_circular_iset(set, "8", "40", nullptr, point), 875254);
    // The number is still 6, so a refused point holds back the texts given with it.
    EXPECT_EQ(texts(set)[0], "6");
    // Without a point the same set takes its texts.
    EXPECT_EQ(KX_MODL_edit_circular_iset(set, "8", "40", nullptr, NULL_TAG), 0);
    EXPECT_EQ(texts(set)[0], "8");
}

// An expression that fails midway: those edited before it go back (no
// expression of the set keeps the new text) and no mark is left.
TEST_F(SetEdit, FailureMidwayLeavesEveryExpressionAsItWas) {
    const tag lin = linear({hole(10, 10)}, "2", "20", "2", "15");
    KX_UNDO_mark_id_t mine = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mine), 0);
    const int marks_before = marks();
    // The first three texts are good and the last is an unfinished sum, so the failure comes after
    // other expressions may have been changed.
    const int st = KX_MODL_edit_linear_iset(lin, "3", "24", "2", "9+");
    EXPECT_NE(st, 0);
    EXPECT_EQ(texts(lin), (std::vector<std::string>{"2", "20", "2", "15"}));
    EXPECT_EQ(marks(), marks_before);
    // Two texts naming one new variable: the second rename fails.
    EXPECT_NE(KX_MODL_edit_linear_iset(lin, "gap=3", "gap=24", "2", "9"), 0);
    EXPECT_EQ(texts(lin), (std::vector<std::string>{"2", "20", "2", "15"}));
    char assignment[KX_MODL_EXP_TEXT] = {};
    // The first text had a free name to take, so the rename must be taken back with the value: no
    // variable called gap may remain.
    EXPECT_NE(KX_MODL_ask_exp("gap", assignment), 0);
    // The caller's mark is still there and no temporary one was added to it.
    EXPECT_EQ(marks(), marks_before);
}

TEST_F(SetEdit, UndoSaveAndReopenKeepTheEdit) {
    const tag h = hole(70, 25);
    const tag set = circular({h}, "6", "60");
    KX_UNDO_mark_id_t mine = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mine), 0);
    ASSERT_EQ(KX_MODL_edit_circular_iset(set, "5", "50", nullptr, NULL_TAG), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume - 5 * hole_volume(), 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mine, nullptr), 0);
    EXPECT_EQ(texts(set)[0], "6");
    // Undo brings back the six holes with the formulas, without an update in between.
    EXPECT_NEAR(volume(), kBlockVolume - 6 * hole_volume(), 1e-6);
    // Made a second time because the undo removed it, and the part has to be saved with the edit
    // in it.
    ASSERT_EQ(KX_MODL_edit_circular_iset(set, "5", "50", nullptr, NULL_TAG), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const std::string set_name = name(set);
    reopen();
    // After reopening, the set is found by its name and used through the new tag.
    const tag again = named(set_name);
    ASSERT_NE(again, NULL_TAG);
    EXPECT_EQ(texts(again), (std::vector<std::string>{"5", "50"}));
    EXPECT_NEAR(volume(), kBlockVolume - 5 * hole_volume(), 1e-6);
    // The fifth and last copy: 4 x 50 = 200 degrees, a centre at about (31.2, 18.2).
    const double a = 4 * 50.0 * kPi / 180;
    EXPECT_TRUE(bored(50 + 20 * std::cos(a), 25 + 20 * std::sin(a)));
}

}  // namespace
