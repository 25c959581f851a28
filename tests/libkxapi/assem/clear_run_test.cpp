// Clearance runs on real bodies: the kinds of interference in closed form
// (checked against the kernel's own answers on the same shapes), the same
// answers for occurrences two levels down, the rules and exclusions, the
// walk, texts and deletion, changed pairs, preferences and their checks,
// the results record, and the engines' journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/apps/clearance/clearance.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/kernel/measure/placed_pairs.h"
#include "host/model/display/settings.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "kx_clear.h"
#include "kx_modl_exp.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// Builds real bodies and assemblies, runs clearance analyses on them and compares the reports with
// values worked out by hand or asked from the kernel. The base fixture's helpers make bodies and
// data sets and read back a pair's data, the results record and the interfering pairs. A test
// makes its part first, then the bodies, the data set and the run, since there are no results to
// read before that. The derived fixture adds an assembly whose three overlaps lie at different y,
// so a rounded y tells which one was found.
class ClearRunTest : public AssemTest {
protected:
    // A new body: the block of the size at the corner, in the work part.
    static tag block_body(std::array<double, 3> corner, std::array<double, 3> size) {
        // The block call takes its edges as expression text and its corner as numbers. %g turns 10
        // into "10" and keeps six significant digits, ample for the sizes used here.
        char sx[32], sy[32], sz[32];
        std::snprintf(sx, sizeof sx, "%g", size[0]);
        std::snprintf(sy, sizeof sy, "%g", size[1]);
        std::snprintf(sz, sizeof sz, "%g", size[2]);
        const char* edges[3] = {sx, sy, sz};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner.data(), edges, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    // An empty vector leaves the list unset. The assembly tests depend on that: their runs then
    // take in the bodies found under the part.
    static tag dataset(tag part, const char* name, const std::vector<tag>& objects) {
        tag ds = NULL_TAG;
        EXPECT_EQ(KX_CLEAR_create_dataset(part, name, &ds), 0);
        if (!objects.empty())
            EXPECT_EQ(KX_CLEAR_set_obj_list(ds, 1, KX_CLEAR_LIST_NAMED, static_cast<int>(objects.size()),
                                            objects.data()),
                      0);
        return ds;
    }
    // Returns void because the ASSERT macros need that; the helpers that return a value use EXPECT
    // instead. A failure here ends only this helper, and the calling test goes on.
    static void set_default_zone(tag ds, const char* assignment) {
        tag e = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_exp_tag(assignment, &e), 0);
        ASSERT_EQ(KX_CLEAR_set_default_clear_zone(ds, e), 0);
    }
    // The record starts zeroed, so a field the call does not write reads as zero or as an empty
    // text.
    static KX_CLEAR_interf_data data_of(tag ds, tag a, tag b) {
        KX_CLEAR_interf_data d{};
        EXPECT_EQ(KX_CLEAR_ask_interf_data(ds, a, b, &d), 0);
        return d;
    }
    // Copied into an array so that two records can be compared as a whole; its length has to match
    // r.words. The tests read these words: 0 objects, 1 pairs, 2 pairs left out, 3 run number, 4
    // judged by the kernel, 5 ruled out by the boxes, 6 interferences, 7 hard ones, 11 new, 12
    // changed, 15 saved.
    static std::array<int, 25> results(tag ds) {
        KX_CLEAR_results r{};
        EXPECT_EQ(KX_CLEAR_ask_results(ds, &r), 0);
        std::array<int, 25> out{};
        std::copy(std::begin(r.words), std::end(r.words), out.begin());
        return out;
    }
    // The call takes the tag by address, so a local copy is passed; the answer is 0 if nothing
    // gets written.
    static int kernel_of(tag body) {
        unsigned int o = body;
        int k = 0;
        es7010_occ_(&o, &k);
        return k;
    }
    // The interfering pairs, walked from NULL_TAG to NULL_TAG.
    static std::vector<std::pair<tag, tag>> walk(tag ds) {
        std::vector<std::pair<tag, tag>> out;
        // The pair returned last is the cursor for the next call, so both tags live outside the
        // loop.
        tag a = NULL_TAG, b = NULL_TAG;
        // Bounds the walk, so that one which never came back to NULL_TAG would end with too many
        // pairs instead of hanging the test.
        for (int guard = 0; guard < 100; ++guard) {
            EXPECT_EQ(KX_CLEAR_ask_next_interf(ds, &a, &b), 0);
            if (a == NULL_TAG && b == NULL_TAG) break;
            out.emplace_back(a, b);
        }
        return out;
    }
    void shapes_part() {
        shapes_ = new_part("shapes.prt");
    }
    tag shapes_ = NULL_TAG;
};

// One row gives a first body, a second body and the answers expected for that pair. Coordinates
// are those before the shift that sets the rows apart.
struct KindCase {
    const char* what;
    std::vector<std::pair<std::array<double, 3>, std::array<double, 3>>> first;  // blocks united into one body
    std::array<double, 3> second_corner, second_size;
    const char* zone;  // null: none
    int kind;
    double volume;     // of the common material (hard, containment)
    double distance;   // between the points (soft)
    int judged;        // 1 when the grown boxes meet and the kernel judges the pair
};

// All rows share one part, but each data set lists only its own two bodies. That keeps the pair
// count at 1 whatever earlier rows left behind.
TEST_F(ClearRunTest, TheKindsOfInterferenceInClosedFormAndAsTheKernelAnswers) {
    shapes_part();
    // The first row shares x 8 to 10 over a 10 by 10 face, 2 x 10 x 10 = 200. Across a gap of 3, a
    // zone of 5 lets the grown boxes meet and gives a soft interference; a zone of 2 does not, so
    // the kernel is not asked. Touching faces share no volume yet do reach the kernel. In the last
    // row the boxes overlap as well, and only the kernel can tell that the bodies do not.
    const KindCase cases[] = {
        {"overlap by 2", {{{0, 0, 0}, {10, 10, 10}}}, {8, 0, 0}, {10, 10, 10}, nullptr, KX_CLEAR_HARD_INTERFERENCE,
         200, 0, 1},
        {"3 apart, zone 5", {{{0, 0, 0}, {10, 10, 10}}}, {13, 0, 0}, {10, 10, 10}, "zone_a=5",
         KX_CLEAR_SOFT_INTERFERENCE, 0, 3, 1},
        {"3 apart, zone 2", {{{0, 0, 0}, {10, 10, 10}}}, {13, 0, 0}, {10, 10, 10}, "zone_b=2",
         KX_CLEAR_NO_INTERFERENCE, 0, 0, 0},
        {"face to face", {{{0, 0, 0}, {10, 10, 10}}}, {10, 0, 0}, {10, 10, 10}, nullptr, KX_CLEAR_TOUCHING, 0, 0, 1},
        {"2 mm cube inside", {{{0, 0, 0}, {10, 10, 10}}}, {4, 3, 5}, {2, 2, 2}, nullptr, KX_CLEAR_CONTAINMENT, 8, 0, 1},
        // An L (x to 20 along y 0..5, y to 20 along x 0..5) and a cube in
        // its notch, 3 from both inner faces: the boxes overlap.
        {"cube in the notch of an L", {{{0, 0, 0}, {20, 5, 10}}, {{0, 0, 0}, {5, 20, 10}}}, {8, 8, 2}, {6, 6, 6},
         nullptr, KX_CLEAR_NO_INTERFERENCE, 0, 0, 1},
    };
    int k = 0;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Row 2, for example, sits at y 200. No body is more than 20 long in y, so the rows stay
        // clear of each other. k goes up only where the name is made, further down.
        const double shift = 100.0 * k;  // each case apart from the others
        auto at = [shift](std::array<double, 3> p) { return std::array<double, 3>{p[0], p[1] + shift, p[2]}; };
        tag a = block_body(at(c.first[0].first), c.first[0].second);
        // Only the L has a second block. The tag a goes on naming the body after the union.
        for (std::size_t i = 1; i < c.first.size(); ++i)
            ASSERT_EQ(KX_MODL_unite_bodies(a, block_body(at(c.first[i].first), c.first[i].second)), 0);
        const tag b = block_body(at(c.second_corner), c.second_size);
        const std::string name = "KIND" + std::to_string(k++);
        const tag ds = dataset(shapes_, name.c_str(), {a, b});
        // The two expressions have different names, zone_a and zone_b, as both end up in the same
        // part.
        if (c.zone) set_default_zone(ds, c.zone);
        ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
        KX_CLEAR_interf_data d = data_of(ds, a, b);
        EXPECT_EQ(d.interf_type, c.kind);
        const auto r = results(ds);
        EXPECT_EQ(r[1], 1);  // one pair
        EXPECT_EQ(r[4], c.judged);      // the grown boxes met: the kernel judged it
        EXPECT_EQ(r[5], 1 - c.judged);  // else the boxes ruled it out
        // Kind 0 is no interference, so the count of interferences is 0 for those rows and 1 for
        // all others.
        EXPECT_EQ(r[6], c.kind == 0 ? 0 : 1);
        // The kernel's own answers on the same shapes.
        double kd = -1, pa[3], pb[3];
        // kd starts at -1, which no distance can be, so an answer that was not written fails the
        // distance checks below.
        ZQ_ENTITY_ask_min_distance(kernel_of(a), kernel_of(b), &kd, pa, pb);
        double v = 0, centre[3];
        int n = 0, ifail = 0;
        int* kept = nullptr;
        // Neither body is given a placement, as both already stand in the same part.
        ZQ_BODY_ask_placed_common(kernel_of(a), nullptr, kernel_of(b), nullptr, 0, &v, &n, centre, &kept, &ifail);
        // Holds for every row: 200 and 8 where material is shared, 0 for the soft, touching and
        // clear ones.
        EXPECT_NEAR(v, c.volume, 1e-6);
        if (c.kind == KX_CLEAR_HARD_INTERFERENCE || c.kind == KX_CLEAR_CONTAINMENT) {
            EXPECT_EQ(d.interf_count, 1);
            // For shared material the first point is the centre of that material: (9, 5, 5) in the
            // overlap row and (5, 404, 6) for the cube inside, which is row 4 and so shifted by
            // 400.
            for (int q = 0; q < 3; ++q) EXPECT_NEAR(d.point_1[q], centre[q], 1e-9);
        }
        if (c.kind == KX_CLEAR_SOFT_INTERFERENCE) {
            // The points of a soft pair lie on the facing sides, here at x 10 and x 13, so their
            // distance is the gap itself.
            const double dist = std::hypot(d.point_1[0] - d.point_2[0], d.point_1[1] - d.point_2[1],
                                           d.point_1[2] - d.point_2[2]);
            EXPECT_NEAR(dist, c.distance, 1e-7);
            EXPECT_NEAR(kd, c.distance, 1e-7);
        }
        if (c.kind == KX_CLEAR_TOUCHING) EXPECT_NEAR(kd, 0, 1e-9);
        // Both clear rows are really 3 apart, so 1.5 is a loose bound that still tells a gap from
        // a touch.
        if (c.kind == KX_CLEAR_NO_INTERFERENCE) EXPECT_GT(kd, 1.5);
    }
}

// The three colours differ, so the colour found on the body shows which preference was used:
// color_3 (56) while the pair is new, color_1 (12) once a second run finds it again.
TEST_F(ClearRunTest, WithSavingOnTheCommonBodyLiesOnTheChosenLayerInItsColour) {
    shapes_part();
    const tag a = block_body({0, 0, 0}, {10, 10, 10}), b = block_body({8, 0, 0}, {10, 10, 10});
    const tag ds = dataset(shapes_, "SAVED", {a, b});
    KX_CLEAR_preferences p{};
    ASSERT_EQ(KX_CLEAR_ask_preferences(ds, &p), 0);
    p.save_interf = 1;
    p.layer = 57;
    p.color_1 = 12;
    p.color_2 = 34;
    p.color_3 = 56;
    ASSERT_EQ(KX_CLEAR_set_preferences(ds, p), 0);
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    KX_CLEAR_interf_data d = data_of(ds, a, b);
    ASSERT_EQ(d.interf_type, KX_CLEAR_HARD_INTERFERENCE);
    // Has to be non-zero before it is taken as the tag of the saved body.
    ASSERT_NE(d.interf_items, 0);
    const tag kept = static_cast<tag>(d.interf_items);
    EXPECT_EQ(ES_ask_entity_layer(kept), 57);
    EXPECT_EQ(ES_ask_entity_color(kept), 56);  // new in this run
    EXPECT_TRUE(d.interf_flag);
    double props[ZQ_MP_COUNT];
    ZQ_BODY_ask_mass_props(kernel_of(kept), props);
    EXPECT_NEAR(props[ZQ_MP_VOLUME], 200, 1e-6);
    EXPECT_EQ(results(ds)[15], 1);
    // A second run drops the first one's body and keeps its own, no longer new.
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    // A saved body lasts only until the next run, so its tag has to be asked for again from the
    // pair's data, as is done below.
    EXPECT_FALSE(host::objects::is_alive(kept));
    d = data_of(ds, a, b);
    EXPECT_FALSE(d.interf_flag);
    EXPECT_EQ(ES_ask_entity_color(static_cast<tag>(d.interf_items)), 12);
}

// TOP holds MID (turned a quarter about Z, lifted 50) with two cubes 8
// apart, PAIR (two overlapping bodies in one part) at y 100, and two
// CUBE components 8 apart at y 200.
class ClearAssemblyTest : public ClearRunTest {
protected:
    // Builds from the bottom up. The assembly call takes a file path, so CUBE and PAIR are saved
    // before they are added, and MID is saved before it goes into TOP. Moving a save below its use
    // would leave nothing on disk to add.
    void SetUp() override {
        ClearRunTest::SetUp();
        cube_ = new_part("cube.prt");
        block_body({0, 0, 0}, {10, 10, 10});
        ASSERT_EQ(KX_PART_save(), 0);
        pair_ = new_part("pair.prt");
        block_body({0, 0, 0}, {10, 10, 10});
        block_body({8, 0, 0}, {10, 10, 10});
        ASSERT_EQ(KX_PART_save(), 0);
        load_status st{};
        // Cubes 10 wide placed at 0 and 8 overlap from x 8 to 10.
        const double zero[3] = {0, 0, 0}, eight[3] = {8, 0, 0};
        mid_ = new_part("mid.prt");
        tag inst = NULL_TAG;
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(mid_, path("cube.prt").c_str(), "", "c1", zero, kIdentity, 0, &inst,
                                                &st),
                  0);
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(mid_, path("cube.prt").c_str(), "", "c2", eight, kIdentity, 0,
                                                &inst, &st),
                  0);
        ASSERT_EQ(KX_PART_save(), 0);
        top_ = new_part("top.prt");
        // The six numbers are the placed part's x and y axes: its x points along y of TOP, its y
        // along minus x. The middle of MID's overlap, (9, 5, 5), therefore lands at (-5, 9, 55).
        const double lifted[3] = {0, 0, 50}, turned[6] = {0, 1, 0, -1, 0, 0};
        const double at_100[3] = {0, 100, 0}, at_200[3] = {0, 200, 0}, at_208[3] = {8, 200, 0};
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("mid.prt").c_str(), "", "mid", lifted, turned, 0, &inst,
                                                &st),
                  0);
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("pair.prt").c_str(), "", "pair", at_100, kIdentity, 0,
                                                &inst, &st),
                  0);
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("cube.prt").c_str(), "", "c3", at_200, kIdentity, 0,
                                                &inst, &st),
                  0);
        // This component's tag is kept because later tests suppress or move it; inst is
        // overwritten by each add.
        ASSERT_EQ(KX_ASSEM_add_part_to_assembly(top_, path("cube.prt").c_str(), "", "c4", at_208, kIdentity, 0,
                                                &moved_, &st),
                  0);
        ASSERT_EQ(KX_PART_set_display_part(top_), 0);
    }
    // The interferences by the y of their centre, rounded: 9 MID's cubes,
    // 105 PAIR's bodies, 205 the two CUBE components.
    static std::set<int> found(tag ds) {
        // A set loses the order of the walk and would merge two interferences at the same y, so
        // anything added to the assembly needs a y of its own.
        std::set<int> out;
        for (const auto& [a, b] : walk(ds)) out.insert(static_cast<int>(std::lround(data_of(ds, a, b).point_1[1])));
        return out;
    }
    tag cube_ = NULL_TAG, pair_ = NULL_TAG, mid_ = NULL_TAG, moved_ = NULL_TAG;
};

// No list is set, so the run gathers the bodies itself: two in MID, two in PAIR and one in each
// CUBE component. That is 6 objects and 6 x 5 / 2 = 15 pairs, of which three overlap.
TEST_F(ClearAssemblyTest, OccurrencesTwoLevelsDownAnswerAtTheirComposedPlaces) {
    const tag ds = dataset(top_, "ALL", {});
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    EXPECT_EQ(found(ds), (std::set<int>{9, 105, 205}));
    for (const auto& [a, b] : walk(ds)) {
        const KX_CLEAR_interf_data d = data_of(ds, a, b);
        EXPECT_EQ(d.interf_type, KX_CLEAR_HARD_INTERFERENCE);
        // Only MID's cubes are two levels down; the other pairs are checked for their kind alone.
        if (std::lround(d.point_1[1]) != 9) continue;
        // MID's cubes: x in [-10, 0], y in [8, 10], z in [50, 60] in TOP.
        EXPECT_NEAR(d.point_1[0], -5, 1e-9);
        EXPECT_NEAR(d.point_1[1], 9, 1e-9);
        EXPECT_NEAR(d.point_1[2], 55, 1e-9);
        // Having a prototype shows that the run reports the occurrence in TOP and not the body in
        // cube.prt.
        EXPECT_NE(OCC_ask_prototype_of_occ(a), NULL_TAG);
    }
    const auto r = results(ds);
    EXPECT_EQ(r[0], 6);   // objects
    EXPECT_EQ(r[1], 15);  // pairs
    EXPECT_EQ(r[7], 3);   // hard
    EXPECT_EQ(r[3], 1);   // the first run
}

// The rows follow from where the bodies live. PAIR's two bodies share a component, so 105 falls to
// the component rule. Each overlapping pair comes from a single part, so the part rule empties the
// set. MID's cubes and PAIR's bodies each sit under one subassembly, which leaves 205, whose
// components hang directly from TOP. An inclusion outranks the part rule, so in the last row 205
// alone comes back.
TEST_F(ClearAssemblyTest, EachRuleAndExclusionRemovesItsPairs) {
    struct RuleCase {
        const char* what;
        int rules;
        int pair;  // 205: exclude (1) or include (2) the CUBE components' pair
        bool hide_cube;
        std::set<int> left;
    };
    const RuleCase cases[] = {
        {"no rule", 0, 0, false, {9, 105, 205}},
        {"one component", KX_CLEAR_RULE_SAME_COMPONENT, 0, false, {9, 205}},
        {"one part", KX_CLEAR_RULE_SAME_PART, 0, false, {}},
        {"one subassembly", KX_CLEAR_RULE_SAME_SUBASSEMBLY, 0, false, {205}},
        {"a hidden component", KX_CLEAR_RULE_SUPPRESSED, 0, true, {9, 105}},
        {"hidden, the rule off", 0, 0, true, {9, 105, 205}},
        {"an explicit exclusion", 0, 1, false, {9, 105}},
        {"an inclusion against the rule", KX_CLEAR_RULE_SAME_PART, 2, false, {205}},
    };
    // This first run is there to learn the tags of the 205 pair, which the rows below exclude,
    // include or hide.
    const tag probe = dataset(top_, "PROBE", {});
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(probe), 0);
    std::pair<tag, tag> cubes{};
    for (const auto& [a, b] : walk(probe))
        if (std::lround(data_of(probe, a, b).point_1[1]) == 205) cubes = {a, b};
    // Stops the test here, as the rows would otherwise go on with null tags.
    ASSERT_NE(cubes.first, NULL_TAG);
    int k = 0;
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "RULE" + std::to_string(k++);
        // Each row has its own data set, so an exclusion or inclusion made for one cannot reach
        // the next.
        const tag ds = dataset(top_, name.c_str(), {});
        ASSERT_EQ(KX_CLEAR_set_exclude_rules(ds, c.rules), 0);
        if (c.pair == 1) ASSERT_EQ(KX_CLEAR_set_pair_exclusion(ds, cubes.first, cubes.second, "apart"), 0);
        if (c.pair == 2) ASSERT_EQ(KX_CLEAR_set_pair_inclusion(ds, cubes.first, cubes.second, "check"), 0);
        // Blanking belongs to the component and not to the data set, so it would carry over into
        // the next row; the write of 0 at the end of the loop undoes it.
        ES_write_blank_status(cubes.second, c.hide_cube ? 1 : 0);
        EXPECT_EQ(host::clearance::left_out_by_rule(cubes.second), c.hide_cube);
        ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
        EXPECT_EQ(found(ds), c.left);
        const auto r = results(ds);
        EXPECT_EQ(r[1] - r[2], r[4] + r[5]);  // the pairs left were judged or ruled out by the boxes
        ES_write_blank_status(cubes.second, 0);
    }
}

// A suppressed component leaves the assembly: its pairs are gone from the
// run, and come back when it is unsuppressed.
TEST_F(ClearAssemblyTest, ASuppressedComponentsPairsLeaveTheRun) {
    // The suppressed component is one half of the 205 pair, so that is the only overlap to go.
    const tag ds = dataset(top_, "SUPP", {});
    ASSERT_EQ(KX_CLEAR_set_exclude_rules(ds, KX_CLEAR_RULE_SUPPRESSED), 0);
    // Starts at -1, so the 0 checked below must have been written by the call.
    int code = -1;
    ASSERT_EQ(KX_ASSEM_suppress_instances(1, &moved_, &code), 0);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    EXPECT_EQ(found(ds), (std::set<int>{9, 105}));
    ASSERT_EQ(KX_ASSEM_unsuppress_instances(1, &moved_, &code), 0);
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    EXPECT_EQ(found(ds), (std::set<int>{9, 105, 205}));
}

TEST_F(ClearAssemblyTest, ARepositionedComponentsPairIsChangedAtTheNextRun) {
    const tag ds = dataset(top_, "MOVES", {});
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    auto r = results(ds);
    EXPECT_EQ(r[11], 3);  // all new
    // These tags come from the first run and are used again after the second, so the test also
    // depends on a component keeping its tag when it is moved.
    std::pair<tag, tag> cubes{}, mids{};
    for (const auto& [a, b] : walk(ds)) {
        const long y = std::lround(data_of(ds, a, b).point_1[1]);
        if (y == 205) cubes = {a, b};
        if (y == 9) mids = {a, b};
    }
    // Moves the component from x 8 to 7. Its overlap with the other CUBE grows, while MID's and
    // PAIR's stay as they were.
    const double at_207[3] = {7, 200, 0};
    ASSERT_EQ(KX_ASSEM_reposition_instance(moved_, at_207, kIdentity), 0);
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    logical changed = 0;
    // Asked with the tags swapped from the order of the walk, so the answer must not depend on
    // that order.
    ASSERT_EQ(KX_CLEAR_is_pair_changed(ds, cubes.second, cubes.first, &changed), 0);
    EXPECT_TRUE(changed);
    ASSERT_EQ(KX_CLEAR_is_pair_changed(ds, mids.first, mids.second, &changed), 0);
    EXPECT_FALSE(changed);
    r = results(ds);
    EXPECT_EQ(r[3], 2);   // the second run
    EXPECT_EQ(r[11], 0);  // none new
    EXPECT_EQ(r[12], 1);  // one changed
    // Now 3 x 10 x 10 in common.
    const KX_CLEAR_interf_data d = data_of(ds, cubes.first, cubes.second);
    // The common piece runs from x 7 to 10, middle 8.5. Before the move it ran from 8 to 10,
    // middle 9, so a stale answer would show.
    EXPECT_NEAR(d.point_1[0], 8.5, 1e-9);
}

TEST_F(ClearAssemblyTest, AProgramWalksReadsAnnotatesAndDeletesThePairs) {
    const tag empty = dataset(top_, "EMPTY", {});
    tag a = NULL_TAG, b = NULL_TAG;
    ASSERT_EQ(KX_CLEAR_ask_next_interf(empty, &a, &b), 0);  // no run yet: nothing
    EXPECT_EQ(a, NULL_TAG);
    EXPECT_EQ(b, NULL_TAG);
    const tag ds = dataset(top_, "WALK", {});
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    const auto pairs = walk(ds);
    // Stops the test on any other count, because the code below indexes up to pairs[2].
    ASSERT_EQ(pairs.size(), 3u);
    int count = 0;
    ASSERT_EQ(KX_CLEAR_count_interferences(ds, &count), 0);
    EXPECT_EQ(count, 3);
    // One NULL_TAG starts again from the first pair.
    a = pairs[2].first;
    b = NULL_TAG;
    ASSERT_EQ(KX_CLEAR_ask_next_interf(ds, &a, &b), 0);
    EXPECT_EQ(std::make_pair(a, b), pairs[0]);
    // Past the last: both NULL_TAG, status 0.
    a = pairs[2].first;
    b = pairs[2].second;
    ASSERT_EQ(KX_CLEAR_ask_next_interf(ds, &a, &b), 0);
    EXPECT_EQ(a, NULL_TAG);
    EXPECT_EQ(b, NULL_TAG);
    // Texts: 132 characters are kept, 133 refused.
    const std::string text(132, 't');
    // Set with the pair swapped and read back in walk order: the text belongs to the pair and not
    // to one order of its tags.
    ASSERT_EQ(KX_CLEAR_set_interf_text(ds, pairs[1].second, pairs[1].first, text.c_str()), 0);
    EXPECT_EQ(data_of(ds, pairs[1].first, pairs[1].second).interf_text, text);
    EXPECT_EQ(KX_CLEAR_set_interf_text(ds, pairs[1].first, pairs[1].second, (text + "u").c_str()),
              KX_CLEAR_ERR_BAD_TEXT);
    // Numbers count from 1 in the order of the walk, so pairs[1] is number 2.
    EXPECT_EQ(data_of(ds, pairs[1].first, pairs[1].second).interf_number, 2);
    // Deleting the middle one: the walk goes from the first to the last.
    ASSERT_EQ(KX_CLEAR_delete_interf(ds, pairs[1].first, pairs[1].second), 0);
    EXPECT_EQ(walk(ds), (std::vector<std::pair<tag, tag>>{pairs[0], pairs[2]}));
    // A pair that no longer interferes: kind 0, the caller's points and text as they were.
    KX_CLEAR_interf_data d{};
    // Values the call would not produce go in first, so the checks below show which fields it
    // writes and which it leaves to the caller.
    d.interf_type = 9;
    d.interf_flag = 1;
    d.interf_count = 9;
    d.interf_number = 9;
    d.point_1[0] = 4.5;
    std::strcpy(d.interf_text, "mine");
    ASSERT_EQ(KX_CLEAR_ask_interf_data(ds, pairs[1].first, pairs[1].second, &d), 0);
    EXPECT_EQ(d.interf_type, 0);
    EXPECT_EQ(d.interf_flag, 0);
    EXPECT_EQ(d.interf_count, 0);
    EXPECT_EQ(d.interf_number, 0);
    EXPECT_EQ(d.point_1[0], 4.5);
    EXPECT_STREQ(d.interf_text, "mine");
}

// The third body starts at x 30, 12 beyond the end of b, so a and b are the one interfering pair
// and the count at the end is 1.
TEST_F(ClearRunTest, ResultsBeforeAnyRunAndARunOverADeletedBody) {
    shapes_part();
    const tag a = block_body({0, 0, 0}, {10, 10, 10}), b = block_body({8, 0, 0}, {10, 10, 10});
    const tag c = block_body({30, 0, 0}, {10, 10, 10});
    const tag ds = dataset(shapes_, "FAILS", {a, b, c});
    KX_CLEAR_results r{};
    r.words[3] = 42;
    EXPECT_EQ(KX_CLEAR_ask_results(ds, &r), KX_CLEAR_ERR_NO_RESULTS);
    EXPECT_EQ(r.words[3], 42);  // untouched
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    const auto before = results(ds);
    int kernel = 0;
    unsigned int o = c;
    es7010_(&o, &kernel);
    // Deletes the kernel body under c while the data set still lists its tag, which is what makes
    // the next run fail.
    ZQ_ENTITY_delete(kernel);
    EXPECT_EQ(KX_CLEAR_do_clearance_analysis(ds), HOST_ERR_DEAD_TAG);
    // Compares the whole record, run number included, so a failed run must not count as a run
    // either.
    EXPECT_EQ(results(ds), before);
    int count = 0;
    ASSERT_EQ(KX_CLEAR_count_interferences(ds, &count), 0);
    EXPECT_EQ(count, 1);
}

TEST_F(ClearRunTest, ModesPreferencesAndTheirLimits) {
    shapes_part();
    const tag ds = dataset(shapes_, "PREFS", {});
    int mode = 0;
    ASSERT_EQ(KX_CLEAR_ask_analysis_mode(ds, &mode), 0);
    EXPECT_EQ(mode, 1);
    // 12 is refused while 11 is accepted further down, so the valid modes are not one unbroken
    // range.
    for (int bad : {0, 4, 5, 7, 12}) EXPECT_EQ(KX_CLEAR_set_analysis_mode(ds, bad), KX_CLEAR_ERR_BAD_MODE) << bad;
    KX_CLEAR_preferences p{};
    ASSERT_EQ(KX_CLEAR_ask_preferences(ds, &p), 0);
    p.flags = KX_CLEAR_KEEP_TEXTS | KX_CLEAR_FIRST_ONLY;
    ASSERT_EQ(KX_CLEAR_set_preferences(ds, p), 0);
    ASSERT_EQ(KX_CLEAR_set_analysis_mode(ds, 11), 0);
    KX_CLEAR_preferences q{};
    ASSERT_EQ(KX_CLEAR_ask_preferences(ds, &q), 0);
    EXPECT_EQ(q.flags, KX_CLEAR_KEEP_TEXTS | KX_CLEAR_FIRST_ONLY);  // the mode kept the flags
    // Colours count from 0: the highest one accepted is one less than this, and the count itself
    // is refused.
    const int colours = UICO_ask_color_count();
    struct Bad {
        const char* what;
        KX_CLEAR_preferences p;
        int code;
    };
    const KX_CLEAR_preferences ok{0, 1, 256, colours - 1, 0, colours - 1};
    // The preferences are filled by position, flags first, layer third and the three colours last.
    // Each refused row breaks a single limit, so its code can be put down to that field.
    const Bad cases[] = {
        {"the limits", ok, 0},
        {"flags 4", {4, 1, 256, 0, 0, 0}, KX_CLEAR_ERR_BAD_FLAGS},
        {"flags 64", {64, 1, 256, 0, 0, 0}, KX_CLEAR_ERR_BAD_FLAGS},
        {"layer 0", {0, 1, 0, 0, 0, 0}, KX_CLEAR_ERR_BAD_LAYER},
        {"layer 257", {0, 1, 257, 0, 0, 0}, KX_CLEAR_ERR_BAD_LAYER},
        {"colour 1 at the count", {0, 1, 5, colours, 0, 0}, KX_CLEAR_ERR_BAD_COLOR},
        {"colour 3 below 0", {0, 1, 5, 0, 0, -1}, KX_CLEAR_ERR_BAD_COLOR},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        KX_CLEAR_preferences before{};
        ASSERT_EQ(KX_CLEAR_ask_preferences(ds, &before), 0);
        EXPECT_EQ(KX_CLEAR_set_preferences(ds, c.p), c.code);
        KX_CLEAR_preferences after{};
        ASSERT_EQ(KX_CLEAR_ask_preferences(ds, &after), 0);
        // A refused call must leave the preferences as they were just before it, so the row's own
        // values are expected only when the code is 0.
        const KX_CLEAR_preferences& expect = c.code == 0 ? c.p : before;
        EXPECT_EQ(after.flags, expect.flags);
        EXPECT_EQ(after.layer, expect.layer);
        EXPECT_EQ(after.color_1, expect.color_1);
        EXPECT_EQ(after.color_3, expect.color_3);
        ASSERT_EQ(KX_CLEAR_ask_analysis_mode(ds, &mode), 0);
        EXPECT_EQ(mode, 11);  // survives
    }
}

// A host failure while setting the flags puts the save options back; a
// run that raises puts the clearance callback back.
TEST_F(ClearRunTest, AFailedSettingOrRunLeavesNothingHalfDone) {
    shapes_part();
    const tag a = block_body({0, 0, 0}, {10, 10, 10}), b = block_body({8, 0, 0}, {10, 10, 10});
    const tag ds = dataset(shapes_, "HALF", {a, b});
    KX_CLEAR_preferences before{};
    ASSERT_EQ(KX_CLEAR_ask_preferences(ds, &before), 0);
    // Arms an error for the host call that sets the flags. Layer and flags are both changed below,
    // so a call that stopped halfway would show as layer 99 beside the old flags.
    host::control::raise_on("CLEAR_set_preferences", HOST_ERR_BAD_ARGUMENT, 1);
    KX_CLEAR_preferences p = before;
    p.layer = 99;
    p.flags = KX_CLEAR_NO_ZONES;
    EXPECT_EQ(KX_CLEAR_set_preferences(ds, p), HOST_ERR_BAD_ARGUMENT);
    KX_CLEAR_preferences after{};
    ASSERT_EQ(KX_CLEAR_ask_preferences(ds, &after), 0);
    EXPECT_EQ(after.layer, before.layer);
    EXPECT_EQ(after.flags, before.flags);

    // Static because the callback is a plain function pointer: its lambda can capture nothing, so
    // an ordinary local would be out of reach.
    static int heard = 0;
    auto callback = [](unsigned int, unsigned int, unsigned int, int) { ++heard; };
    host::clearance::set_interference_callback(callback);
    // The two bodies overlap, so the run has an interference to report and the count of 0 below is
    // not for lack of one.
    ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
    EXPECT_EQ(heard, 0);  // reset for the run
    // The plus turns the lambda into a function pointer, so that the two can be compared.
    EXPECT_EQ(host::clearance::interference_callback(), +callback);
    host::control::raise_on("CLEAR_do_clearance_analysis", HOST_ERR_BAD_ARGUMENT, 1);
    EXPECT_EQ(KX_CLEAR_do_clearance_analysis(ds), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(host::clearance::interference_callback(), +callback);
    // The callback is held by the host and not by the data set, so it is taken out before the test
    // ends.
    host::clearance::set_interference_callback(nullptr);
}

// The current engine's operations take their extra argument; the older
// engine's the same call without it.
TEST_F(ClearRunTest, TheExtraArgumentGoesToTheCurrentEngineOnly) {
    shapes_part();
    const tag a = block_body({0, 0, 0}, {10, 10, 10}), b = block_body({8, 0, 0}, {10, 10, 10});
    const tag ds = dataset(shapes_, "ENGINES", {a, b});
    // The name is held without its engine prefix, so one row serves both passes, and place is an
    // index into the recorded arguments.
    struct Op {
        const char* name;
        int place;  // of the extra argument
        std::int64_t value;
    };
    // The run gets 0 as its extra argument and the other five get -1. ask_objects_interfere is the
    // one name here with no KX call of the same name in the loop below.
    const Op ops[] = {{"do_clearance_analysis", 1, 0}, {"count_interferences", 1, -1},
                      {"ask_objects_interfere", 1, -1}, {"ask_next_interf", 1, -1},
                      {"set_interf_text", 1, -1},       {"delete_interf", 1, -1}};
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "older" : "current");
        host::control::set_old_clearance(old);
        // Without this the first pass's calls would still be recorded, and the check that the
        // other engine stayed silent would fail in the second.
        host::control::clear_journal();
        int count = 0;
        tag x = NULL_TAG, y = NULL_TAG;
        KX_CLEAR_interf_data d{};
        // Needed in each pass, since the pass before ended by deleting the pair that the calls
        // below work on.
        ASSERT_EQ(KX_CLEAR_do_clearance_analysis(ds), 0);
        ASSERT_EQ(KX_CLEAR_count_interferences(ds, &count), 0);
        ASSERT_EQ(KX_CLEAR_ask_next_interf(ds, &x, &y), 0);
        ASSERT_EQ(KX_CLEAR_ask_interf_data(ds, a, b, &d), 0);
        ASSERT_EQ(KX_CLEAR_set_interf_text(ds, a, b, "noted"), 0);
        ASSERT_EQ(KX_CLEAR_delete_interf(ds, a, b), 0);
        for (const Op& op : ops) {
            const std::string current = std::string("CLEAR_") + op.name, older = "OLD" + current;
            const auto calls = host::control::calls(old ? older : current);
            // The first recorded call is read below, so an empty list has to stop the test here.
            ASSERT_FALSE(calls.empty()) << op.name;
            EXPECT_TRUE(host::control::calls(old ? current : older).empty()) << op.name;
            EXPECT_EQ(calls[0].arg[0], static_cast<std::int64_t>(ds));
            if (!old) EXPECT_EQ(calls[0].arg[op.place], op.value) << op.name;
            // An older call may have a second argument of its own, so this only checks that it is
            // not the -1 meant for the current engine.
            if (old && op.place == 1 && calls[0].nargs > 1) EXPECT_NE(calls[0].arg[1], -1) << op.name;
        }
    }
    // The engine switch belongs to the host and outlives the data set, so the current engine is
    // chosen again at the end.
    host::control::set_old_clearance(false);
}

}  // namespace
