// Clocking the instances of instance sets on a 120 x 120 x 20 plate
// centred on the origin: a circular set of six holes of diameter 10 at
// radius 30 about the Z axis, and a linear set of 3 x 2 holes in a corner.
// Where a hole stands is read from its cylindrical face's axis.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/sets/instance_clocks.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/feature/update_control.h"
#include "host/model/feature/positioning.h"
#include "kx_modl_parms.h"
#include "kx_modl_sets.h"
#include "tests/libkxapi/modl/form_fixture.h"
#include "tests/support/part_files.h"

namespace {

using form_test::kPi;

struct Centre {
    double x, y;
};

class Clock : public form_test::FormFeature {
protected:
    void SetUp() override {
        fresh();
        ASSERT_EQ(KX_initialize(), 0);
        part_ = host::parts::create("clock.prt");
        CONTEXT_set_work_part(part_);
        const char* sizes[] = {"120", "120", "20"};
        const double origin[] = {-60, -60, 0};
        unsigned int block = 0;
        ASSERT_EQ(FEAT_create(part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        body_ = FREC_ask_body(block);
        top_ = face({0, 0, 1});
        BREF_set_current_target(body_);
        hole_ = hole(30, 0);
        tag_list* list = one(hole_);
        double at[] = {0, 0, 0}, axis[] = {0, 0, 1};
        ASSERT_EQ(KX_MODL_create_circular_iset(0, at, "6", "60", axis, list, &circular_), 0);
        KX_MODL_delete_list(&list);
        corner_ = hole(-52, -52);
        list = one(corner_);
        ASSERT_EQ(KX_MODL_create_linear_iset(0, "3", "22.5", "2", "17", list, &linear_), 0);
        KX_MODL_delete_list(&list);
    }
    tag hole(double x, double y) {
        double at[] = {x, y, 20}, down[] = {0, 0, -1};
        tag h = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_simple_hole(at, down, "10", "10", "0", top_, NULL_TAG, &h), 0);
        return h;
    }
    static tag_list* one(tag t) {
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_create_list(&list), 0);
        EXPECT_EQ(KX_MODL_put_list_item(list, t), 0);
        return list;
    }
    static std::vector<tag> instances(tag set) {
        int n = 0;
        unsigned int* raw = nullptr;
        ISET_ask_instances_of_iset(set, &n, &raw);
        std::vector<tag> out(raw, raw + n);
        SM_free(raw);
        return out;
    }
    // The centres of the holes of diameter 10 (their faces' axes).
    std::vector<Centre> centres() const {
        std::vector<Centre> out;
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_))) {
            int type = 0, sense = 0;
            double p[3], d[3], r1 = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
            if (type == ZQ_SURF_CYLINDER && std::fabs(r1 - 5) < 1e-9) out.push_back({p[0], p[1]});
        }
        return out;
    }
    bool hole_at(double x, double y) const {
        const std::vector<Centre> c = centres();
        return std::any_of(c.begin(), c.end(), [&](const Centre& h) { return std::hypot(h.x - x, h.y - y) < 1e-6; });
    }
    // A hole at the radius and angle (degrees) about the Z axis.
    bool hole_turned(double radius, double degrees) const {
        const double a = degrees * kPi / 180;
        return hole_at(radius * std::cos(a), radius * std::sin(a));
    }
    // The holes of the circular set at 0, 60 ... 300 degrees, and of the
    // linear set unmoved.
    bool pattern_as_made() const {
        for (int k = 0; k < 6; ++k)
            if (!hole_turned(30, 60.0 * k)) return false;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                if (!hole_at(-52 + 22.5 * i, -52 + 17 * j)) return false;
        return centres().size() == 12;
    }
    static std::vector<int> states(tag instance, tag set) {
        return {ISET_is_instance_clockable(instance), ISET_is_instance_clocked(instance), ISET_is_iset_clocked(set)};
    }

    tag hole_ = NULL_TAG, circular_ = NULL_TAG, corner_ = NULL_TAG, linear_ = NULL_TAG;
};

TEST_F(Clock, EachPlaceOfASetHasAnInstanceOffTheFeatureList) {
    ASSERT_TRUE(pattern_as_made());
    const std::vector<tag> turned = instances(circular_), moved = instances(linear_);
    ASSERT_EQ(turned.size(), 6u);
    ASSERT_EQ(moved.size(), 6u);
    // Place order: a circular set's columns; a linear set row by row.
    for (std::size_t k = 0; k < turned.size(); ++k) {
        int row = -1, column = -1;
        EXPECT_EQ(ISET_ask_instance_position(turned[k], &row, &column), 1);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, static_cast<int>(k));
        EXPECT_EQ(ui_get_iset_feature(turned[k]), circular_);
        EXPECT_EQ(ISET_ask_initial_master_of_ins(turned[k]), hole_);
    }
    int row = -1, column = -1;
    EXPECT_EQ(ISET_ask_instance_position(moved[5], &row, &column), 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 2);
    // An instance stands where its master, moved onto it, stands.
    double at[3] = {};
    ASSERT_EQ(KX_MODL_ask_feat_location(turned[2], at), 0);
    EXPECT_NEAR(at[0], 30 * std::cos(2 * kPi / 3), 1e-9);
    EXPECT_NEAR(at[1], 30 * std::sin(2 * kPi / 3), 1e-9);
    char* type = nullptr;
    ASSERT_EQ(KX_MODL_ask_feat_type(moved[5], &type), 0);
    EXPECT_STREQ(type, "INSTANCE");
    KX_free(type);
    // The part's features: the block, the holes and the sets, no instance.
    int n = 0;
    unsigned int* features = nullptr;
    FREC_ask_features_of_part(part_, &n, &features);
    SM_free(features);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(FREC_ask_time_stamp(linear_), 5);
}

// Clocking as one table: the states before and after, the place by its
// closed form, and each place back after unclocking.
TEST_F(Clock, ClockedInstancesStandWhereTheirClocksPutThem) {
    struct Row {
        const char* name;
        bool circular;
        std::size_t index;
        double a, b;
        Centre was, now;
    };
    const double r1 = 34.5, a1 = 155 * kPi / 180;
    const Row rows[] = {
        // Instance 2 of six at 60 degrees, turned on by 10 degrees.
        {"circular, turned", true, 1, 10, 0, {15, 30 * std::sin(kPi / 3)}, {30 * std::cos(70 * kPi / 180), 30 * std::sin(70 * kPi / 180)}},
        // The one at 180 degrees turned back by 25 and out by 4.5.
        {"circular, turned back and out", true, 3, -25, 4.5, {-30, 0}, {r1 * std::cos(a1), r1 * std::sin(a1)}},
        // Row 1, column 2: 2 * 22.5 + 3.5 along X, 17 - 2.25 along Y.
        {"linear, both ways", false, 5, 3.5, -2.25, {-7, -35}, {-3.5, -37.25}},
        // Row 0, column 1: along Y only.
        {"linear, across", false, 1, 0, 4.25, {-29.5, -52}, {-29.5, -47.75}},
    };
    const double v = volume();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const tag set = row.circular ? circular_ : linear_, other = row.circular ? linear_ : circular_;
        const tag instance = instances(set)[row.index];
        EXPECT_EQ(states(instance, set), (std::vector<int>{1, 0, 0}));
        const int kept = marks();
        ASSERT_EQ(KX_MODL_clock_instance(instance, row.a, row.b), 0);
        EXPECT_EQ(marks(), kept);
        EXPECT_EQ(states(instance, set), (std::vector<int>{1, 1, 1}));
        EXPECT_EQ(ISET_is_iset_clocked(other), 0);
        double values[2] = {};
        EXPECT_EQ(ISET_ask_instance_clock(instance, values), 1);
        EXPECT_EQ(values[0], row.a);
        EXPECT_EQ(values[1], row.b);
        // Logged for the next update, which places it.
        EXPECT_EQ(UPDATE_is_list_empty(), 0);
        EXPECT_TRUE(hole_at(row.was.x, row.was.y));
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_TRUE(hole_at(row.now.x, row.now.y));
        EXPECT_FALSE(hole_at(row.was.x, row.was.y));
        EXPECT_EQ(centres().size(), 12u);
        EXPECT_NEAR(volume(), v, 1e-6);
        // The instance's location follows its clock.
        double at[3] = {};
        ASSERT_EQ(KX_MODL_ask_feat_location(instance, at), 0);
        EXPECT_NEAR(at[0], row.now.x, 1e-9);
        EXPECT_NEAR(at[1], row.now.y, 1e-9);

        ASSERT_EQ(KX_MODL_unclock_instance(instance), 0);
        EXPECT_EQ(states(instance, set), (std::vector<int>{1, 0, 0}));
        ASSERT_EQ(KX_MODL_update(), 0);
        EXPECT_TRUE(pattern_as_made());
    }
}

TEST_F(Clock, ClockingRefusesAndChangesNothing) {
    const std::vector<tag> turned = instances(circular_);
    ASSERT_EQ(KX_MODL_clock_instance(turned[4], 7.5, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    const tag dead = turned[4] + 100000;
    struct Row {
        const char* name;
        int (*call)(tag);
        tag feature;
        int code;
    };
    const auto clock = [](tag t) { return KX_MODL_clock_instance(t, 12.5, -3); };
    const Row rows[] = {
        {"clock no instance", clock, NULL_TAG, KX_ERR_BAD_PARAM_1},
        {"clock the set's own place", clock, turned[0], KX_MODL_ERR_NOT_CLOCKABLE},
        {"clock the master", clock, hole_, KX_MODL_ERR_NOT_CLOCKABLE},
        {"clock the set", clock, circular_, KX_MODL_ERR_NOT_CLOCKABLE},
        {"clock a dead tag", clock, dead, HOST_ERR_DEAD_TAG},
        {"unclock no instance", KX_MODL_unclock_instance, NULL_TAG, KX_ERR_BAD_PARAM_1},
        {"unclock an unclocked instance", KX_MODL_unclock_instance, turned[3], KX_MODL_ERR_NOT_CLOCKED},
        {"unclock the set", KX_MODL_unclock_instance, circular_, KX_MODL_ERR_NOT_CLOCKED},
        {"unclock a set without clocks", KX_MODL_unclock_iset, linear_, KX_MODL_ERR_ISET_NOT_CLOCKED},
        {"unclock an instance as a set", KX_MODL_unclock_iset, turned[4], KX_MODL_ERR_ISET_NOT_CLOCKED},
        {"unclock the master as a set", KX_MODL_unclock_iset, hole_, KX_MODL_ERR_ISET_NOT_CLOCKED},
        {"unclock no set", KX_MODL_unclock_iset, NULL_TAG, KX_ERR_BAD_PARAM_1},
    };
    const int kept = marks();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = host::control::model_fingerprint();
        EXPECT_EQ(row.call(row.feature), row.code);
        EXPECT_EQ(host::control::model_fingerprint(), before);
        EXPECT_EQ(marks(), kept);
        EXPECT_EQ(UPDATE_is_list_empty(), 1);
    }
    // A clock's values must be numbers.
    EXPECT_EQ(KX_MODL_clock_instance(turned[2], std::nan(""), 0), FEAT_ERR_BAD_PARAMETERS);
    EXPECT_EQ(ISET_is_instance_clocked(turned[2]), 0);
    EXPECT_EQ(marks(), kept);
    // Before the interface starts: 1105000, for a good instance too.
    kx_reset_session_for_tests();
    EXPECT_EQ(KX_MODL_clock_instance(turned[2], 1, 0), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_MODL_unclock_instance(turned[4]), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(KX_MODL_unclock_iset(circular_), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(ISET_is_instance_clocked(turned[4]), 1);
}

// Instance 2 of the six clocked by 10 degrees stands at 70; unclocked at
// 60 again; the set unclocked puts every instance back; undo, save and
// reopen keep each state.
TEST_F(Clock, ClocksAreUndoneSavedAndReadBack) {
    std::vector<tag> turned = instances(circular_);
    KX_UNDO_mark_id_t plain = 0, clocked = 0, two = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "plain", &plain), 0);
    ASSERT_EQ(KX_MODL_clock_instance(turned[1], 10, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(hole_turned(30, 70));
    EXPECT_FALSE(hole_turned(30, 60));
    ASSERT_EQ(KX_UNDO_set_mark(1, "clocked", &clocked), 0);
    ASSERT_EQ(KX_MODL_unclock_instance(turned[1]), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(pattern_as_made());

    ASSERT_EQ(KX_UNDO_undo_to_mark(clocked, nullptr), 0);
    EXPECT_EQ(ISET_is_instance_clocked(turned[1]), 1);
    EXPECT_TRUE(hole_turned(30, 70));
    // Two clocked, then the whole set unclocked.
    ASSERT_EQ(KX_MODL_clock_instance(turned[5], -12.5, 3), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(hole_turned(33, 287.5));
    ASSERT_EQ(KX_UNDO_set_mark(1, "two", &two), 0);
    ASSERT_EQ(KX_MODL_unclock_iset(circular_), 0);
    EXPECT_EQ(states(turned[1], circular_), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(ISET_is_instance_clocked(turned[5]), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(pattern_as_made());
    ASSERT_EQ(KX_UNDO_undo_to_mark(two, nullptr), 0);
    EXPECT_TRUE(hole_turned(30, 70));
    EXPECT_TRUE(hole_turned(33, 287.5));
    ASSERT_EQ(KX_UNDO_undo_to_mark(plain, nullptr), 0);
    EXPECT_EQ(ISET_is_iset_clocked(circular_), 0);
    EXPECT_TRUE(pattern_as_made());

    // Saved with a clock waiting for the update and one placed.
    ASSERT_EQ(KX_MODL_clock_instance(turned[1], 10, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_MODL_clock_instance(turned[3], 0, -4.5), 0);
    const double v = volume();
    part_ = kxtest::reopen_part(part_, "clock.prt", [] { FormFeature::fresh(); });
    ASSERT_NE(part_, 0u);
    circular_ = FREC_ask_frec_from_name(part_, "CIRCULAR_ISET(3)");
    body_ = FREC_ask_body(circular_);
    ASSERT_NE(body_, NULL_TAG);
    turned = instances(circular_);
    ASSERT_EQ(turned.size(), 6u);
    EXPECT_EQ(states(turned[1], circular_), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(ISET_is_instance_clocked(turned[3]), 1);
    EXPECT_NEAR(volume(), v, 1e-6);
    EXPECT_TRUE(hole_turned(30, 70));
    EXPECT_TRUE(hole_turned(30, 180));
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(hole_turned(30, 70));
    EXPECT_TRUE(hole_turned(25.5, 180));
    ASSERT_EQ(KX_MODL_unclock_iset(circular_), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(hole_turned(30, 60.0 * k)) << k;
}

// The instances follow the set's Number; a clocked one keeps its clock
// while its place stays, and goes with the set.
TEST_F(Clock, InstancesFollowTheNumberOfTheSet) {
    std::vector<tag> turned = instances(circular_);
    ASSERT_EQ(KX_MODL_clock_instance(turned[1], 10, 0), 0);
    ASSERT_EQ(KX_MODL_clock_instance(turned[5], 5, 0), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    set_formula(circular_, 0, "4");
    ASSERT_EQ(KX_MODL_update(), 0);
    std::vector<tag> now = instances(circular_);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(std::vector<tag>(turned.begin(), turned.begin() + 4), now);
    EXPECT_FALSE(host::objects::is_alive(turned[5]));
    EXPECT_EQ(ISET_is_instance_clocked(now[1]), 1);
    EXPECT_TRUE(hole_turned(30, 70));
    EXPECT_FALSE(hole_turned(30, 305));
    set_formula(circular_, 0, "5");
    ASSERT_EQ(KX_MODL_update(), 0);
    now = instances(circular_);
    ASSERT_EQ(now.size(), 5u);
    EXPECT_EQ(ISET_is_instance_clocked(now[4]), 0);
    EXPECT_TRUE(hole_turned(30, 240));

    // Deleting the set deletes its instances.
    tag_list* list = one(circular_);
    ASSERT_EQ(KX_MODL_delete_feature(list), 0);
    KX_MODL_delete_list(&list);
    for (tag t : now) EXPECT_FALSE(host::objects::is_alive(t));
}

// A set moved before the hole it copies, or the hole moved behind its set:
// the host's refusal, and nothing moves.
TEST_F(Clock, NoFeatureMovesBeforeItsParent) {
    struct Row {
        const char* name;
        tag feature, reference;
        int after;
    };
    const Row rows[] = {
        {"the circular set before its hole", circular_, hole_, 0},
        {"the hole behind its circular set", hole_, circular_, 1},
        {"the corner hole behind its linear set", corner_, linear_, 1},
    };
    const int kept = marks();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = host::control::model_fingerprint();
        tag_list* list = one(row.feature);
        EXPECT_EQ(KX_MODL_move_feature(list, row.reference, row.after), FEAT_ERR_BAD_REORDER);
        KX_MODL_delete_list(&list);
        EXPECT_EQ(host::control::model_fingerprint(), before);
        EXPECT_EQ(marks(), kept);
        EXPECT_EQ(UPDATE_is_list_empty(), 1);
    }
    EXPECT_LT(FREC_ask_time_stamp(hole_), FREC_ask_time_stamp(circular_));
    EXPECT_TRUE(pattern_as_made());
}

}  // namespace
