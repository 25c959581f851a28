// Explosions of the BLOCK/PIN/SUB/TOP assembly: states, positions and
// measurements of the exploded bodies, views shown through an explosion,
// hidden components, files and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/assembly/explosion.h"
#include "host/apps/assembly/navigation.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/display/layout.h"
#include "kx_undo.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// A component transform: rotation by `degrees` about Z, then the shift.
std::vector<double> turn_and_shift(double degrees, double x, double y, double z) {
    // The result is row-major, with the shift in elements 3, 7 and 11. Zero degrees gives an
    // identity rotation, so (0, 0, 0, 50) is a plain rise of 50.
    const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    return {c, -s, 0, x, s, c, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// Treats the point as a column and ignores the last row, which is (0, 0, 0, 1) for a rigid motion.
// `out` must not be the same array as `p`, since each row reads all of `p` after earlier results
// are written.
void apply(const double t[16], const double p[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = t[4 * i] * p[0] + t[4 * i + 1] * p[1] + t[4 * i + 2] * p[2] + t[4 * i + 3];
}

// Both transforms carry these points to the same places.
void expect_same_motion(const double got[16], const double want[16]) {
    // The three points do not lie on one line, so two rigid motions that agree on them are the
    // same motion. Comparing places instead of elements puts the tolerance in units of length.
    const double points[3][3] = {{0, 0, 0}, {13, -4, 7}, {-2, 21, 5}};
    for (const auto& p : points) {
        double a[3], b[3];
        apply(got, p, a);
        apply(want, p, b);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-9) << k;
    }
}

// a after b.
std::vector<double> after(const double a[16], const double b[16]) {
    // The product a * b, which applies b first and a second. It starts from zeros because the
    // loops add into it.
    std::vector<double> out(16, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return out;
}

// Takes the first object of type 70 and subtype 0 in the order the part lists them, so it suits
// parts whose first such object is the wanted one. Without a match it gives NULL_TAG.
tag first_body(tag part) {
    for (tag t : host::objects::objects_of_part(part)) {
        const host::objects::Object& o = host::objects::require(t);
        if (o.type == 70 && o.subtype == 0) return t;
    }
    return NULL_TAG;
}

// Each test starts with TOP holding SUB, which holds PIN, and BLOCK beside SUB, plus an empty
// explosion E1 of TOP. PIN is thus the component that can be moved through its parent, and BLOCK
// the one that stays out of it.
class ExplosionTest : public AssemTest {
protected:
    void SetUp() override {
        AssemTest::SetUp();
        make_assembly();
        find();
        ASSERT_EQ(KX_ASSEM_create_explosion(top_, "E1", &e1_), 0);
        ASSERT_NE(e1_, NULL_TAG);
    }
    // Also called after a restart, when the occurrences must be looked up again in the reopened
    // part. SUB has to be found before PIN, which is searched under it. A failed ASSERT here
    // leaves only this method, not the test that called it.
    void find() {
        root_ = host::assembly::root_occurrence();
        sub_occ_ = child_named(root_, "sub.prt");
        pin_occ_ = child_named(sub_occ_, "pin.prt");
        block_occ_ = child_named(root_, "block.prt");
        ASSERT_NE(pin_occ_, NULL_TAG);
        ASSERT_NE(block_occ_, NULL_TAG);
    }
    // Asks E1 only. The answers are 0 for a component that is not exploded, 1 for one with its own
    // transform, and 2 for one moved by an ancestor; the tests show the transform left unwritten
    // for 0 and 2. Starting from -1 keeps a failed call from looking like one of these.
    int state_of(tag component, double transform[16]) {
        int state = -1;
        EXPECT_EQ(KX_ASSEM_ask_comp_explosion(e1_, component, &state, transform), 0);
        return state;
    }
    tag root_ = NULL_TAG, sub_occ_ = NULL_TAG, pin_occ_ = NULL_TAG, block_occ_ = NULL_TAG, e1_ = NULL_TAG;
    const std::vector<double> up50_ = turn_and_shift(0, 0, 0, 50);
};

TEST_F(ExplosionTest, ExplodedSubCarriesPinAndItsBodyMeasuresThere) {
    ASSERT_EQ(KX_ASSEM_explode_component(e1_, sub_occ_, up50_.data()), 0);
    double t[16];
    EXPECT_EQ(state_of(sub_occ_, t), 1);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(t[k], up50_[k]) << k;
    double untouched[16];
    // The value 7.5 marks the array, so that any write to it in states 2 and 0 shows up.
    std::fill(untouched, untouched + 16, 7.5);
    EXPECT_EQ(state_of(pin_occ_, untouched), 2);
    EXPECT_EQ(untouched[3], 7.5);
    EXPECT_EQ(state_of(block_occ_, untouched), 0);
    EXPECT_EQ(untouched[0], 7.5);

    // The pin's body in the explosion: centroid and box 50 higher.
    const tag body = OCC_find_occurrence(pin_occ_, first_body(pin_));
    // The exploded body is a separate shadow object with its own tag, and its part occurrence must
    // be the shadow of PIN, not PIN's occurrence in the assembly.
    tag shadow_body = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_exploded_object(e1_, body, &shadow_body), 0);
    ASSERT_NE(shadow_body, NULL_TAG);
    ASSERT_NE(shadow_body, body);
    tag shadow_pin = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_exploded_object(e1_, pin_occ_, &shadow_pin), 0);
    EXPECT_EQ(OCC_ask_part_occurrence(shadow_body), shadow_pin);
    // The kernel's centroid of the pin's body, where each occurrence puts it.
    const unsigned int proto = first_body(pin_);
    // The kernel measures the prototype body once, in the part's own coordinates. Carrying that
    // one centroid through both occurrences means that a difference between the results can come
    // only from their placements.
    int kernel_body = 0;
    es7010_(&proto, &kernel_body);
    double props[ZQ_MP_COUNT], nominal[3], moved[3];
    ZQ_BODY_ask_mass_props(kernel_body, props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 1000.0 * kPi, 1e-6);
    OCC_transform_point(body, props + ZQ_MP_CENTROID, nominal);
    OCC_transform_point(shadow_body, props + ZQ_MP_CENTROID, moved);
    // The pin lies along X through (20, 10, 100) in TOP.
    const double centroid[3] = {20, 10, 100};
    // Only Z differs: 100 in the assembly and 100 + 50 = 150 in the explosion.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(nominal[k], centroid[k], 1e-6) << k;
        EXPECT_NEAR(moved[k], centroid[k] + (k == 2 ? 50 : 0), 1e-6) << k;
    }
    double box_nominal[6], box_moved[6];
    ASSERT_EQ(KX_MODL_ask_bounding_box(body, box_nominal), 0);
    ASSERT_EQ(KX_MODL_ask_bounding_box(shadow_body, box_moved), 0);
    // The box holds two corners of three coordinates, so k % 3 == 2 picks elements 2 and 5, the Z
    // of each corner; both rise by 50 and the other four stay.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box_moved[k] - box_nominal[k], k % 3 == 2 ? 50.0 : 0.0, 1e-6) << k;
    // The assembly itself has not moved.
    expect_mass_of_top(host::assembly::root_occurrence());
}

// A nested component is placed by its assembly transform first, then its parent's explosion, then
// its own. Both transforms here turn as well as shift, so a wrong order of composition gives
// another place and fails.
TEST_F(ExplosionTest, PositionsComposeTheAncestorsExplosions) {
    const std::vector<double> sub_t = turn_and_shift(30, 5, -7, 50), pin_t = turn_and_shift(-75, 0, 3, 12);
    ASSERT_EQ(KX_ASSEM_explode_component(e1_, sub_occ_, sub_t.data()), 0);
    ASSERT_EQ(KX_ASSEM_explode_component(e1_, pin_occ_, pin_t.data()), 0);
    double nominal[16], got[16];
    ASSERT_EQ(OCC_ask_transform_of_part_occ(pin_occ_, nominal), 0);
    ASSERT_EQ(KX_ASSEM_ask_comp_position(e1_, pin_occ_, got), 0);
    // SUB's motion first, then PIN's: the shift (5, -7, 50) is turned by -75 degrees and (0, 3,
    // 12) is added, which gives about (-5.47, -3.64, 62). Simply adding the two shifts would give
    // (5, -4, 62).
    const std::vector<double> sub_then_pin = after(pin_t.data(), sub_t.data());
    expect_same_motion(got, after(sub_then_pin.data(), nominal).data());
    // The shadow's explosion vector: the translation of both.
    tag shadow_pin = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_exploded_object(e1_, pin_occ_, &shadow_pin), 0);
    double v[3];
    ASSERT_EQ(KX_ASSEM_ask_explosion_vector(shadow_pin, v), 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], sub_then_pin[4 * k + 3], 1e-12) << k;
    // PIN's occurrence in the assembly itself has no explosion vector; only its shadow does.
    ASSERT_EQ(KX_ASSEM_ask_explosion_vector(pin_occ_, v), 0);
    for (double x : v) EXPECT_EQ(x, 0.0);
    // A component of no explosion of its own stands where the assembly puts it.
    ASSERT_EQ(OCC_ask_transform_of_part_occ(block_occ_, nominal), 0);
    ASSERT_EQ(KX_ASSEM_ask_comp_position(e1_, block_occ_, got), 0);
    expect_same_motion(got, nominal);
}

// Reverting and unexploding both bring the component back to its place, but they leave different
// states. Reverting keeps an entry with the identity transform, while unexploding takes the entry
// away.
TEST_F(ExplosionTest, RevertUnexplodeAndCopy) {
    ASSERT_EQ(KX_ASSEM_explode_component(e1_, sub_occ_, up50_.data()), 0);
    ASSERT_EQ(KX_ASSEM_revert_explode_comp(e1_, sub_occ_), 0);
    double t[16], nominal[16], got[16];
    EXPECT_EQ(state_of(sub_occ_, t), 1);
    // Elements 0, 5, 10 and 15 form the diagonal, so this is an exact identity. PIN still answers
    // 2 below because its parent still has an entry.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(t[k], k % 5 == 0 ? 1.0 : 0.0) << k;
    EXPECT_EQ(state_of(pin_occ_, t), 2);
    ASSERT_EQ(OCC_ask_transform_of_part_occ(pin_occ_, nominal), 0);
    ASSERT_EQ(KX_ASSEM_ask_comp_position(e1_, pin_occ_, got), 0);
    expect_same_motion(got, nominal);

    ASSERT_EQ(KX_ASSEM_unexplode_component(e1_, sub_occ_), 0);
    EXPECT_EQ(state_of(sub_occ_, t), 0);
    EXPECT_EQ(state_of(pin_occ_, t), 0);

    const std::vector<double> moved = turn_and_shift(40, -12, 9, 31);
    ASSERT_EQ(KX_ASSEM_explode_component(e1_, sub_occ_, moved.data()), 0);
    tag e2 = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_create_explosion(top_, "E2", &e2), 0);
    // The copy goes to another explosion and another component at once. The transform is taken
    // over as given, hence the exact comparison, and is not adapted to the different place of
    // BLOCK.
    ASSERT_EQ(KX_ASSEM_copy_explosion(e1_, sub_occ_, e2, block_occ_), 0);
    int state = -1;
    ASSERT_EQ(KX_ASSEM_ask_comp_explosion(e2, block_occ_, &state, t), 0);
    EXPECT_EQ(state, 1);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(t[k], moved[k]) << k;
    // Copying from a component with no entry takes the target's away.
    ASSERT_EQ(KX_ASSEM_copy_explosion(e1_, block_occ_, e2, block_occ_), 0);
    ASSERT_EQ(KX_ASSEM_ask_comp_explosion(e2, block_occ_, &state, t), 0);
    EXPECT_EQ(state, 0);
}

// Element 15 and the last row pass within 1e-10 of (0, 0, 0, 1), a value
// exactly at it too; a scaling block or a value that is not finite fails.
TEST_F(ExplosionTest, OnlyRigidMotionsExplode) {
    struct Case {
        int element;
        double value;
        int code;
    };
    // A NaN compares false with everything, so a check that only asks whether a value is off by
    // more than the tolerance would let it pass; the cases put one in the shift and one in element
    // 15.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {15, 1.0000000001, 0}, {15, 1.000001, KX_ERR_BAD_PARAM_3}, {12, 1e-10, 0}, {13, -2e-10, KX_ERR_BAD_PARAM_3},
        {14, 3e-10, KX_ERR_BAD_PARAM_3}, {0, 2.0, KX_ERR_BAD_PARAM_3}, {5, 0.999, KX_ERR_BAD_PARAM_3},
        {3, nan, KX_ERR_BAD_PARAM_3}, {11, inf, KX_ERR_BAD_PARAM_3}, {15, nan, KX_ERR_BAD_PARAM_3},
    };
    for (const Case& c : cases) {
        // Every case begins with a valid motion and spoils a single element, so the code returned
        // belongs to that element. For instance 0.999 in element 5 replaces cos 20 = 0.94, and the
        // second row is then about 1.06 long instead of 1.
        std::vector<double> t = turn_and_shift(20, 1, 2, 3);
        t[c.element] = c.value;
        EXPECT_EQ(KX_ASSEM_explode_component(e1_, block_occ_, t.data()), c.code) << c.element << " " << c.value;
        double got[16];
        // A refused transform must leave no entry behind. The unexplode that follows must succeed
        // with or without an entry, and it gives the next case a clean start.
        EXPECT_EQ(state_of(block_occ_, got), c.code == 0 ? 1 : 0) << c.element;
        ASSERT_EQ(KX_ASSEM_unexplode_component(e1_, block_occ_), 0);
    }
    EXPECT_EQ(KX_ASSEM_explode_component(e1_, block_occ_, nullptr), KX_ERR_BAD_PARAM_3);
}

TEST_F(ExplosionTest, WrongObjectsAreRefusedByTheHost) {
    double t[16];
    int state = 0;
    // A component given where the explosion goes, and the reverse.
    EXPECT_EQ(KX_ASSEM_ask_comp_explosion(sub_occ_, e1_, &state, t), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(KX_ASSEM_explode_component(e1_, e1_, up50_.data()), HOST_ERR_WRONG_CLASS);
    // The root stands for the assembly: no component of it.
    EXPECT_EQ(KX_ASSEM_explode_component(e1_, root_, up50_.data()), HOST_ERR_WRONG_CLASS);
    tag again = NULL_TAG;
    // A name can be used once among the explosions of a part, and the refusal leaves the output
    // tag as it was.
    EXPECT_EQ(KX_ASSEM_create_explosion(top_, "E1", &again), ASSY_ERR_EXPLOSION_NAME_IN_USE);
    EXPECT_EQ(again, NULL_TAG);
    // The pin part holds no components, so there is nothing in it to explode.
    EXPECT_EQ(KX_ASSEM_create_explosion(pin_, "P", &again), ASSY_ERR_NO_COMPONENTS);
    EXPECT_EQ(KX_ASSEM_create_explosion(top_, nullptr, &again), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_ASSEM_ask_comp_explosion(e1_, sub_occ_, nullptr, t), KX_ERR_BAD_PARAM_3);
    ASSERT_EQ(KX_ASSEM_delete_explosion(e1_), 0);
    EXPECT_EQ(KX_ASSEM_ask_comp_explosion(e1_, sub_occ_, &state, t), HOST_ERR_DEAD_TAG);
}

// At a raised checking level the library itself refuses an explosion that
// is no shadow part and a component that is no part occurrence of the
// tree, before the host's explosion routine is asked; at level 0 the same
// calls reach the host (which refuses them in its own way).
TEST_F(ExplosionTest, ARaisedCheckingLevelRefusesWrongClassesBeforeTheHost) {
    double t[16];
    int state = 0;
    const tag view = host::layout::make_model_view(top_, 7);
    // `routine` names the host routine whose calls are counted: the one that the library's own
    // check must keep `call` from reaching.
    struct Row {
        const char* what;
        const char* routine;
        std::function<int()> call;
    };
    const std::vector<Row> rows = {
        {"component as explosion", "OCC_ask_shadow_part_occ",
         [&] { return KX_ASSEM_ask_comp_explosion(sub_occ_, block_occ_, &state, t); }},
        {"part as component", "ASSY_explode_component",
         [&] { return KX_ASSEM_explode_component(e1_, pin_, up50_.data()); }},
        {"explosion as component", "ASSY_unexplode_component", [&] { return KX_ASSEM_unexplode_component(e1_, e1_); }},
        {"component as explosion to delete", "ASSY_delete_explosion", [&] { return KX_ASSEM_delete_explosion(pin_occ_); }},
        {"part to hide", "ES_VDE_erase_comp_in_view", [&] { return KX_ASSEM_hide_component(pin_, view); }},
        {"part as second component of a copy", "ASSY_copy_explosion",
         [&] { return KX_ASSEM_copy_explosion(e1_, sub_occ_, e1_, top_); }},
        {"component shown by a view", "ES_SHADOW_set_shadow_for_view",
         [&] { return KX_ASSEM_set_view_explosion(view, block_occ_); }},
    };
    // The same rows run at both levels, which works only because every refused call leaves the
    // model unchanged; the fingerprint taken before each call proves it.
    for (int level : {1, 0}) {
        host::control::set_checking_level(level);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " at level " + std::to_string(level));
            const std::string before = host::control::model_fingerprint();
            host::control::clear_journal();
            EXPECT_NE(row.call(), 0);
            // At level 1 the count of 0 shows that the library refused by itself; at level 0 the
            // single call shows that the refusal came from the host side.
            EXPECT_EQ(host::control::call_count(row.routine), level == 1 ? 0 : 1);
            EXPECT_EQ(host::control::model_fingerprint(), before);
        }
    }
    // The right classes pass the checks; no explosion unexplodes a view.
    host::control::set_checking_level(1);
    EXPECT_EQ(KX_ASSEM_explode_component(e1_, block_occ_, up50_.data()), 0);
    EXPECT_EQ(KX_ASSEM_set_view_explosion(view, e1_), 0);
    EXPECT_EQ(KX_ASSEM_set_view_explosion(view, NULL_TAG), 0);
    EXPECT_EQ(KX_ASSEM_ask_comp_explosion(e1_, block_occ_, &state, t), 0);
    EXPECT_EQ(state, 1);
    // The level was set outside the fixture's own members, so the test puts it back itself.
    host::control::set_checking_level(0);
}

// The host's third answer is the module's own internal error; a disagreement
// between state and transform too.
TEST_F(ExplosionTest, StatesTheHostShouldNotGiveAreInternalErrors) {
    double t[16];
    int state = -1;
    // The script replaces the host's answer with a state that is none of 0, 1 and 2.
    host::control::return_status("ASSY_ask_explosion_status", 3);
    EXPECT_EQ(KX_ASSEM_ask_comp_explosion(e1_, sub_occ_, &state, t), HOST_ERR_INTERNAL);
    // SUB has no entry here, so a scripted state of 1 promises a transform that the host does not
    // have.
    host::control::return_status("ASSY_ask_explosion_status", 1);
    EXPECT_EQ(KX_ASSEM_ask_comp_explosion(e1_, sub_occ_, &state, t), HOST_ERR_INTERNAL);
    host::control::clear_scripts();
    // With the scripts gone the real answer comes back, so the two errors left nothing behind.
    EXPECT_EQ(KX_ASSEM_ask_comp_explosion(e1_, sub_occ_, &state, t), 0);
    EXPECT_EQ(state, 0);
}

TEST_F(ExplosionTest, ViewsShowOneExplosionAndHideComponents) {
    const tag view = host::layout::make_model_view(top_, 7), plain = host::layout::make_model_view(top_, 7);
    // Starts from a value other than NULL_TAG, so that the check below fails if the output is not
    // written.
    tag shown = 1;
    ASSERT_EQ(KX_ASSEM_ask_view_explosion(view, &shown), 0);
    EXPECT_EQ(shown, NULL_TAG);
    ASSERT_EQ(KX_ASSEM_set_view_explosion(view, e1_), 0);
    ASSERT_EQ(KX_ASSEM_ask_view_explosion(view, &shown), 0);
    EXPECT_EQ(shown, e1_);
    // An explosion of another part is not shown.
    EXPECT_EQ(KX_ASSEM_set_view_explosion(host::layout::make_model_view(sub_, 7), e1_), HOST_ERR_BAD_ARGUMENT);

    ASSERT_EQ(KX_ASSEM_hide_component(pin_occ_, view), 0);
    ASSERT_EQ(KX_ASSEM_hide_component(block_occ_, view), 0);
    // PIN is hidden a second time on purpose: the list must still have two entries, not three.
    ASSERT_EQ(KX_ASSEM_hide_component(pin_occ_, view), 0);
    int n = -1;
    tag* hidden = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_hidden_comps(view, &n, &hidden), 0);
    ASSERT_EQ(n, 2);
    // In the tree's walking order.
    EXPECT_EQ(hidden[0], pin_occ_);
    EXPECT_EQ(hidden[1], block_occ_);
    KX_free(hidden);
    ASSERT_EQ(KX_ASSEM_show_component(pin_occ_, view), 0);
    ASSERT_EQ(KX_ASSEM_ask_hidden_comps(view, &n, &hidden), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(hidden[0], block_occ_);
    KX_free(hidden);
    // A pointer that is not null and must not be freed, so that the null result for the view with
    // nothing hidden has to come from the call. It also shows that hiding belongs to one view.
    hidden = reinterpret_cast<tag*>(&n);
    ASSERT_EQ(KX_ASSEM_ask_hidden_comps(plain, &n, &hidden), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(hidden, nullptr);

    // Deleting the explosion leaves the view shown through none.
    ASSERT_EQ(KX_ASSEM_delete_explosion(e1_), 0);
    ASSERT_EQ(KX_ASSEM_ask_view_explosion(view, &shown), 0);
    EXPECT_EQ(shown, NULL_TAG);
}

TEST_F(ExplosionTest, SavedAndReopenedAsLeft) {
    const std::vector<double> moved = turn_and_shift(40, -12, 9, 31);
    ASSERT_EQ(KX_ASSEM_explode_component(e1_, sub_occ_, moved.data()), 0);
    const tag view = host::layout::make_model_view(top_, 7);
    ASSERT_EQ(KX_ASSEM_set_view_explosion(view, e1_), 0);
    ASSERT_EQ(KX_ASSEM_hide_component(pin_occ_, view), 0);
    tag shadow = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_exploded_object(e1_, pin_occ_, &shadow), 0);  // session only
    ASSERT_EQ(KX_PART_save(), 0);
    // Tags are not kept over a restart, so the view is remembered by its eid and turned back into
    // a tag once the part is open again.
    const std::uint32_t view_eid = host::objects::require(view).eid;
    restart();
    top_ = open(path("top.prt"));
    ASSERT_NE(top_, NULL_TAG);
    ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    find();
    int n = 0;
    unsigned int* all = nullptr;
    ASSY_ask_explosions(top_, &n, &all);
    ASSERT_EQ(n, 1);
    e1_ = all[0];
    // This list and the name below come straight from the host, so they go back through SM_free,
    // not KX_free as the library's arrays do.
    SM_free(all);
    char* name = ASSY_ask_explosion_name(e1_);
    EXPECT_STREQ(name, "E1");
    SM_free(name);
    double t[16];
    EXPECT_EQ(state_of(sub_occ_, t), 1);
    // Compared exactly: saving and opening must not change a single element.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(t[k], moved[k]) << k;
    EXPECT_EQ(state_of(pin_occ_, t), 2);
    const tag view_again = host::objects::tag_of_eid(view_eid, top_);
    tag shown = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_view_explosion(view_again, &shown), 0);
    EXPECT_EQ(shown, e1_);
    tag* hidden = nullptr;
    ASSERT_EQ(KX_ASSEM_ask_hidden_comps(view_again, &n, &hidden), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(hidden[0], pin_occ_);
    KX_free(hidden);
}

TEST_F(ExplosionTest, UndoTakesAnExplosionBack) {
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set after SetUp has made E1, so undoing to it removes SUB's entry and the shadow
    // made since then, while E1 itself stays and can still be asked.
    ASSERT_EQ(KX_UNDO_set_mark(1, "explode", &mark), 0);
    ASSERT_EQ(KX_ASSEM_explode_component(e1_, sub_occ_, up50_.data()), 0);
    tag shadow = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_ask_exploded_object(e1_, pin_occ_, &shadow), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    double t[16];
    EXPECT_EQ(state_of(sub_occ_, t), 0);
    EXPECT_FALSE(host::objects::is_alive(shadow));
}

}  // namespace
