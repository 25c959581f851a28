// The occurrence tree is made again only when something that shapes it
// changed: after each kind of change a query answers the new structure (the
// tree was asked for just before, so a tree kept from then would show), and
// an undo to a mark set before the change answers the old one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kx_part.h"
#include "kx_undo.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// A part occurrence and everything below it as text: the part's file leaf,
// the occurrence's origin in the displayed part, the children in brackets
// in their order.
std::string outline(tag occ) {
    double t[16];
    EXPECT_EQ(KX_ASSEM_ask_transform_of_occ(occ, t), 0);
    const std::string leaf = std::filesystem::path(file_of(KX_ASSEM_ask_prototype_of_occ(occ))).filename().string();
    char at[96];
    std::snprintf(at, sizeof at, "(%g,%g,%g)", t[3] + 0.0, t[7] + 0.0, t[11] + 0.0);
    std::string out = leaf + at;
    tag* kids = nullptr;
    const int n = KX_ASSEM_ask_part_occ_children(occ, &kids);
    for (int k = 0; k < n; ++k) out += (k == 0 ? "[" : " ") + outline(kids[k]) + (k + 1 == n ? "]" : "");
    KX_free(kids);
    return out;
}

// The displayed part's tree.
std::string tree() {
    const tag root = KX_ASSEM_ask_root_part_occ(KX_PART_ask_display_part());
    return root == NULL_TAG ? "none" : outline(root);
}

const std::string kBefore = "top.prt(0,0,0)[sub.prt(0,0,100)[pin.prt(0,10,100) block.prt(0,0,100)] block.prt(200,0,0)]";

class TreeStampTest;

struct Step {
    std::function<void(TreeStampTest&)> change;
    std::string after;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    bool undone;  // an undo to a mark set before the steps brings kBefore back
};

class TreeStampTest : public AssemTest, public ::testing::WithParamInterface<Case> {
public:
    tag top() const { return top_; }
    tag sub() const { return sub_; }
    tag pin() const { return pin_; }
    tag sub_pin() const { return sub_pin_; }
    tag top_sub() const { return top_sub_; }
    void reposition(tag instance, double x, double y, double z, const double axes[6]) {
        const double at[3] = {x, y, z};
        ASSERT_EQ(KX_ASSEM_reposition_instance(instance, at, axes), 0);
    }
    void add_block_to_sub() {
        const double at[3] = {7, 3, 0};
        load_status st{};
        tag inst = NULL_TAG;
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(sub_, path("block.prt").c_str(), "", "extra", at, kIdentity, 0, &inst,
                                                &st),
                  0);
        free_status(st);
    }
    void substitute_top_block_by_pin() {
        tag component = top_block_;
        load_status st{};
        ASSERT_EQ(KX_ASSEM_substitute_component(&component, path("pin.prt").c_str(), nullptr, "", 0, &st), 0);
        free_status(st);
    }
    void reload_pin() {
        load_status st{};
        KX_ASSEM_ensure_child_loaded(sub_pin_, &st);
        EXPECT_EQ(st.failed, 0);
        free_status(st);
    }
};

const double kPinAxes[6] = {1, 0, 0, 0, 0, 1};
const double kSubAxes[6] = {0, 1, 0, -1, 0, 0};

TEST_P(TreeStampTest, QueryAfterEachChangeAnswersTheNewTree) {
    make_assembly();
    ASSERT_EQ(tree(), kBefore);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "before", &mark), 0);
    for (std::size_t k = 0; k < GetParam().steps.size(); ++k) {
        const Step& step = GetParam().steps[k];
        step.change(*this);
        EXPECT_EQ(tree(), step.after) << "after step " << k;
    }
    if (!GetParam().undone) return;
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(tree(), kBefore) << "after the undo";
    // And the tree follows changes made after the undo.
    reposition(top_block_, 300, 5, 0, kIdentity);
    EXPECT_EQ(tree(), "top.prt(0,0,0)[sub.prt(0,0,100)[pin.prt(0,10,100) block.prt(0,0,100)] block.prt(300,5,0)]");
}

const Case kCases[] = {
    {"InstanceAdded",
     {{[](TreeStampTest& t) { t.add_block_to_sub(); },
       // (7, 3, 0) in SUB: 7 along SUB's X (0, 1, 0), 3 along its Y (-1, 0, 0).
       "top.prt(0,0,0)[sub.prt(0,0,100)[pin.prt(0,10,100) block.prt(0,0,100) block.prt(-3,7,100)] "
       "block.prt(200,0,0)]"}},
     true},
    {"InstanceRemoved",
     {{[](TreeStampTest& t) { ASSERT_EQ(KX_ASSEM_remove_instance(t.sub_pin()), 0); },
       "top.prt(0,0,0)[sub.prt(0,0,100)[block.prt(0,0,100)] block.prt(200,0,0)]"}},
     true},
    {"InstanceMovedBelowTheTop",
     {{[](TreeStampTest& t) { t.reposition(t.sub_pin(), 25, 0, 0, kPinAxes); },
       "top.prt(0,0,0)[sub.prt(0,0,100)[pin.prt(0,25,100) block.prt(0,0,100)] block.prt(200,0,0)]"}},
     true},
    {"SubassemblyMovedWithWhatItHolds",
     {{[](TreeStampTest& t) { t.reposition(t.top_sub(), 5, -2, 100, kSubAxes); },
       "top.prt(0,0,0)[sub.prt(5,-2,100)[pin.prt(5,8,100) block.prt(5,-2,100)] block.prt(200,0,0)]"}},
     true},
    {"ComponentSubstituted",
     {{[](TreeStampTest& t) { t.substitute_top_block_by_pin(); },
       "top.prt(0,0,0)[sub.prt(0,0,100)[pin.prt(0,10,100) block.prt(0,0,100)] pin.prt(200,0,0)]"}},
     true},
    {"ChildClosedAndLoadedAgain",
     {{[](TreeStampTest& t) { ASSERT_EQ(KX_PART_close(t.pin(), 0, 0), 0); },
       "top.prt(0,0,0)[sub.prt(0,0,100)[block.prt(0,0,100)] block.prt(200,0,0)]"},
      // Children come in object order: the pin's new occurrence comes last.
      {[](TreeStampTest& t) { t.reload_pin(); },
       "top.prt(0,0,0)[sub.prt(0,0,100)[block.prt(0,0,100) pin.prt(0,10,100)] block.prt(200,0,0)]"}},
     false},
    {"DisplayedPartChanged",
     {{[](TreeStampTest& t) { ASSERT_EQ(KX_PART_set_display_part(t.sub()), 0); },
       "sub.prt(0,0,0)[pin.prt(10,0,0) block.prt(0,0,0)]"},
      {[](TreeStampTest& t) { ASSERT_EQ(KX_PART_set_display_part(t.top()), 0); }, kBefore}},
     true},
    {"SubassemblyReopenedFromItsFile",
     {{[](TreeStampTest& t) { t.reposition(t.sub_pin(), 25, 0, 0, kPinAxes); },
       "top.prt(0,0,0)[sub.prt(0,0,100)[pin.prt(0,25,100) block.prt(0,0,100)] block.prt(200,0,0)]"},
      {[](TreeStampTest& t) {
           tag fresh = NULL_TAG;
           ASSERT_EQ(KX_PART_reopen(t.sub(), 0, 1, &fresh), 0);
           ASSERT_NE(fresh, NULL_TAG);
       },
       // The new SUB's occurrence is made after TOP's block's.
       "top.prt(0,0,0)[block.prt(200,0,0) sub.prt(0,0,100)[pin.prt(0,10,100) block.prt(0,0,100)]]"}},
     false},
};

INSTANTIATE_TEST_SUITE_P(Changes, TreeStampTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// An undo that crosses several changes, the last of them not asked about
// before the undo, and a mark set while the tree was out of date.
class TreeUndoTest : public AssemTest {};

TEST_F(TreeUndoTest, UndoBringsBackTheTreeOfTheMark) {
    make_assembly();
    const std::string before = kBefore;
    ASSERT_EQ(tree(), before);
    KX_UNDO_mark_id_t first = 0, second = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "first", &first), 0);
    const double at[3] = {25, 0, 0};
    ASSERT_EQ(KX_ASSEM_reposition_instance(sub_pin_, at, kPinAxes), 0);
    EXPECT_EQ(tree(), "top.prt(0,0,0)[sub.prt(0,0,100)[pin.prt(0,25,100) block.prt(0,0,100)] block.prt(200,0,0)]");
    ASSERT_EQ(KX_ASSEM_remove_instance(top_block_), 0);
    // The mark comes while the tree still shows TOP's block.
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "second", &second), 0);
    ASSERT_EQ(KX_ASSEM_remove_instance(sub_block_), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(second, nullptr), 0);
    EXPECT_EQ(tree(), "top.prt(0,0,0)[sub.prt(0,0,100)[pin.prt(0,25,100) block.prt(0,0,100)]]");
    ASSERT_EQ(KX_UNDO_undo_to_mark(first, nullptr), 0);
    EXPECT_EQ(tree(), before);
}

}  // namespace
