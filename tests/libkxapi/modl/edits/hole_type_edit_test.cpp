// Giving holes and slots in the 100 x 50 x 20 block another type: the
// sizes both types have are kept, those the new type adds derived, and the
// body follows at the next update; an instance edits through its master.
#include <cmath>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/model/feature/positioning.h"
#include "host/apps/modeling/sets/instance_clocks.h"
#include "kx_modl_e_feat.h"
#include "kx_modl_parms.h"
#include "kx_undo.h"
#include "tests/libkxapi/modl/instance_set_fixture.h"

namespace {

using namespace iset_test;

// A blind hole of diameter 6 and depth 10, flat at its end.
constexpr double kD = 6, kH = 10;
double cylinder(double d, double h) { return kPi * d * d / 4 * h; }
// A cone frustum of the diameters and height.
double frustum(double d1, double d2, double h) { return kPi * h / 12 * (d1 * d1 + d1 * d2 + d2 * d2); }

class TypeEdit : public SetFixture {
protected:
    void TearDown() override {
        host::control::clear_scripts();
        SetFixture::TearDown();
    }
    static std::string kind(tag f) {
        char* type = nullptr;
        EXPECT_EQ(KX_MODL_ask_feat_type(f, &type), 0);
        const std::string out = type ? type : "";
        KX_free(type);
        return out;
    }
    tag slot(const char* width = "8", const char* depth = "6", double y = 25) {
        double at[] = {50, y, 20}, down[] = {0, 0, -1}, x[] = {1, 0, 0};
        tag s = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_rect_slot(at, down, x, width, depth, "30", top_, NULL_TAG, NULL_TAG, &s), 0);
        return s;
    }
};

TEST_F(TypeEdit, SimpleHoleBecomesACounterbore) {
    const tag h = hole(30, 20);
    ASSERT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_COUNTERBORED), 0);
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(kind(h), "CBORE_HOLE");
    // C-Bore Diameter 2 D and C-Bore Depth H / 4; D, H and the tip kept.
    EXPECT_EQ(formulas(h), (std::vector<std::string>{"12", "2.5", "6", "10", "0"}));
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume - cylinder(2 * kD, kH / 4) - cylinder(kD, kH - kH / 4), 1e-6);
    EXPECT_TRUE(inside(30 + 4.5, 20, 20 - 3));   // beside the bore, below its floor
    EXPECT_FALSE(inside(30 + 4.5, 20, 20 - 2));  // within the bore
}

TEST_F(TypeEdit, TypesChangeBothWaysWithTheirClosedForms) {
    const tag h = hole(30, 20);
    // Countersunk: C-Sink Diameter 2 D, angle 90: the sink reaches D / 2.
    ASSERT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_COUNTERSUNK), 0);
    EXPECT_EQ(formulas(h), (std::vector<std::string>{"12", "90", "6", "10", "0"}));
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume - frustum(2 * kD, kD, kD / 2) - cylinder(kD, kH - kD / 2), 1e-6);
    // Countersunk to counterbored: the bore as deep as the sink reached.
    ASSERT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_COUNTERBORED), 0);
    EXPECT_EQ(formulas(h), (std::vector<std::string>{"12", "3", "6", "10", "0"}));
    // And back: the angle reaching the bore's depth, 2 atan(3 / 3) = 90.
    ASSERT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_SIMPLE), 0);
    EXPECT_EQ(formulas(h), (std::vector<std::string>{"6", "10", "0"}));
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume - cylinder(kD, kH), 1e-6);
}

TEST_F(TypeEdit, CounterboreWithShallowBoreGivesASteepSink) {
    double at[] = {30, 20, 20}, down[] = {0, 0, -1};
    tag h = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_c_bore_hole(at, down, "6", "10", "14", "2", "0", top_, NULL_TAG, &h), 0);
    ASSERT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_COUNTERSUNK), 0);
    // 2 atan((14 - 6) / (2 * 2)) degrees.
    const double angle = 2 * std::atan(2.0) * 180 / kPi;
    const std::vector<std::string> f = formulas(h);
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], "14");
    EXPECT_NEAR(std::stod(f[1]), angle, 1e-9);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume - frustum(14, 6, 2) - cylinder(6, 8), 1e-4);
}

TEST_F(TypeEdit, HoleEditOnAnInstanceEditsThroughItsInitialMaster) {
    const tag h = hole(10, 10);
    const tag set = linear({h}, "3", "20", "1", "15");
    ASSERT_NE(set, NULL_TAG);
    // The instance at the set's last place.
    tag instance = NULL_TAG;
    int n = 0;
    unsigned int* raw = nullptr;
    ISET_ask_instances_of_iset(set, &n, &raw);
    for (tag f : tags(raw, n)) {
        int row = 0, column = 0;
        if (ISET_ask_instance_position(f, &row, &column) && column == 2) instance = f;
    }
    ASSERT_NE(instance, NULL_TAG);
    ASSERT_EQ(ISET_ask_initial_master_of_ins(instance), h);
    ASSERT_NE(instance, h);
    ASSERT_EQ(KX_MODL_edit_hole_type(instance, KX_MODL_HOLE_COUNTERBORED), 0);
    EXPECT_EQ(kind(h), "CBORE_HOLE");
    ASSERT_EQ(KX_MODL_update(), 0);
    const double one = cylinder(2 * kD, kH / 4) + cylinder(kD, kH - kH / 4);
    EXPECT_NEAR(volume(), kBlockVolume - 3 * one, 1e-6);
    EXPECT_FALSE(inside(50 + 4.5, 10, 19));  // the last copy has its bore
}

TEST_F(TypeEdit, SlotTypesDeriveTheirSizes) {
    struct Case {
        int type;
        const char* kind;
        std::vector<std::string> sizes;
    };
    // Width 8, depth 6, length 30.
    const Case cases[] = {
        {KX_MODL_SLOT_BALL_END, "BALL_SLOT", {"8", "6", "30"}},
        {KX_MODL_SLOT_U, "U_SLOT", {"8", "6", "2", "30"}},
        {KX_MODL_SLOT_T, "T_SLOT", {"8", "3", "16", "3", "30"}},
        {KX_MODL_SLOT_DOVE_TAIL, "DOVE_TAIL_SLOT", {"8", "6", "15", "30"}},
    };
    double y = 8;
    for (const Case& c : cases) {
        const double before = volume();
        const tag s = slot("8", "6", y);
        y += 11;
        ASSERT_EQ(KX_MODL_edit_slot_type(s, c.type), 0) << c.kind;
        EXPECT_EQ(kind(s), c.kind);
        EXPECT_EQ(formulas(s), c.sizes) << c.kind;
        ASSERT_EQ(KX_MODL_update(), 0) << c.kind;
        ASSERT_EQ(KX_MODL_edit_slot_type(s, KX_MODL_SLOT_RECTANGULAR), 0) << c.kind;
        ASSERT_EQ(KX_MODL_update(), 0) << c.kind;
        EXPECT_NEAR(volume(), before - 8 * 6 * 30, 1e-6) << c.kind;
        EXPECT_EQ(formulas(s), (std::vector<std::string>{"8", "6", "30"})) << c.kind;
    }
}

TEST_F(TypeEdit, UShapedSlotHasTheClosedFormVolume) {
    const tag s = slot();
    ASSERT_EQ(KX_MODL_edit_slot_type(s, KX_MODL_SLOT_U), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const double r = 2;  // W / 4: two rounded bottom corners
    EXPECT_NEAR(volume(), kBlockVolume - 30 * (8 * 6 - (4 - kPi) * r * r / 2), 1e-4);
}

TEST_F(TypeEdit, RefusalsChangeNothing) {
    const tag h = hole(30, 20);
    const tag s = slot();
    const double before = volume();
    struct Case {
        const char* what;
        int st;
        int code;
    };
    const Case cases[] = {
        {"no object", KX_MODL_edit_hole_type(NULL_TAG, 2), 875008},
        {"a slot as hole", KX_MODL_edit_hole_type(s, 2), 875008},
        {"a hole as slot", KX_MODL_edit_slot_type(h, 2), 875008},
        {"the body as hole", KX_MODL_edit_hole_type(body_, 2), 875008},
        {"hole type 0", KX_MODL_edit_hole_type(h, 0), FEAT_ERR_BAD_PARAMETERS},
        {"hole type 4", KX_MODL_edit_hole_type(h, 4), FEAT_ERR_BAD_PARAMETERS},
        {"slot type 6", KX_MODL_edit_slot_type(s, 6), FEAT_ERR_BAD_PARAMETERS},
        // A ball as wide as the slot is deep does not fit.
        {"ball in a shallow slot", KX_MODL_edit_slot_type(slot("8", "4", 10), KX_MODL_SLOT_BALL_END),
         FEAT_ERR_BAD_PARAMETERS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.st, c.code) << c.what;
        EXPECT_EQ(marks(), 0) << c.what;
    }
    EXPECT_EQ(kind(h), "SIMPLE HOLE");
    EXPECT_EQ(formulas(h), (std::vector<std::string>{"6", "10", "0"}));
    // The type a hole has already changes nothing.
    EXPECT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_SIMPLE), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_LT(volume(), before);  // the shallow slot
}

// A failing host answer goes back to the mark: nothing of the edit stays.
TEST_F(TypeEdit, FailingHostAnswerUndoesToTheMark) {
    const tag h = hole(30, 20);
    host::control::return_status("HOLE_edit_hole_type", 670123);
    KX_UNDO_mark_id_t mine = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mine), 0);
    const int marks_before = marks();
    EXPECT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_COUNTERBORED), 670123);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(kind(h), "SIMPLE HOLE");
}

TEST_F(TypeEdit, UndoSaveAndReopenKeepTheType) {
    const tag h = hole(30, 20);
    const std::string hole_name = name(h);
    KX_UNDO_mark_id_t mine = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mine), 0);
    ASSERT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_COUNTERBORED), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mine, nullptr), 0);
    EXPECT_EQ(kind(h), "SIMPLE HOLE");
    EXPECT_NEAR(volume(), kBlockVolume - cylinder(kD, kH), 1e-6);
    ASSERT_EQ(KX_MODL_edit_hole_type(h, KX_MODL_HOLE_COUNTERBORED), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const std::string now = name(h);
    reopen();
    const tag again = named(now);
    ASSERT_NE(again, NULL_TAG);
    EXPECT_EQ(kind(again), "CBORE_HOLE");
    EXPECT_NEAR(volume(), kBlockVolume - cylinder(2 * kD, kH / 4) - cylinder(kD, kH - kH / 4), 1e-6);
    // Its sizes still drive it after reopening.
    set_formula(again, 0, "10");
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(volume(), kBlockVolume - cylinder(10, kH / 4) - cylinder(kD, kH - kH / 4), 1e-6);
}

}  // namespace
