// Walking the shared two-level assembly: where parts are used, occurrences
// of parts and objects, instances and their part occurrences, composed
// transforms, missing children, old-style components and the work
// occurrence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/apps/assembly/navigation.h"
#include "host/apps/assembly/old_components.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "kx_part.h"
#include "libkxapi/assem/kx_assem_internal.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// Copies the n tags into a vector and hands the array to KX_free, so the caller's pointer is stale
// afterwards. A zero or negative n gives an empty vector, yet the array is still freed; a query
// can hand out an array even when it has nothing to put in it.
std::vector<tag> take(int n, tag* list) {
    std::vector<tag> out(list, list + (n > 0 ? n : 0));
    KX_free(list);
    return out;
}

// Drops order and repeats, so a comparison through it pins only which tags were answered. Where
// the number of answers matters the table checks the vector's size as well.
std::set<tag> as_set(const std::vector<tag>& v) { return {v.begin(), v.end()}; }

// Answers NULL_TAG for a file that is not loaded, which the missing-child test relies on for
// pin.prt.
tag part_named(const std::string& file) { return PART_ask_part_of_filename(file.c_str()); }

// Fixture that keeps the tags of the four parts in fields. They hold only for the current session:
// after a restart, or after a missing part has been loaded, find_parts has to run again before
// expect_table compares against them.
class NavigationTest : public AssemTest {
protected:
    // The parts of the assembly found by their file names (tags change on
    // reopening).
    void find_parts() {
        top = part_named(path("top.prt"));
        sub = part_named(path("sub.prt"));
        block = part_named(path("block.prt"));
        // Looked up but not asserted, unlike the other three: the missing-child test calls this
        // while pin.prt is renamed away and then expects NULL_TAG in pin.
        pin = part_named(path("pin.prt"));
        ASSERT_NE(top, NULL_TAG);
        ASSERT_NE(sub, NULL_TAG);
        ASSERT_NE(block, NULL_TAG);
    }

    void reopen() {
        restart();
        ASSERT_NE(open(path("top.prt")), NULL_TAG);
        // Has to come before the display call, because until then top still holds the tag from
        // before the restart.
        find_parts();
        ASSERT_EQ(KX_PART_set_display_part(top), 0);
    }

    // The one table of answers the assembly gives, opened or made.
    void expect_table() {
        tag* list = nullptr;
        int n = KX_ASSEM_where_is_part_used(block, &list);
        // BLOCK is placed once in SUB and once directly in TOP, so both parts are answered. The
        // comparison as a set leaves their order open.
        EXPECT_EQ(as_set(take(n, list)), (std::set<tag>{sub, top}));
        n = KX_ASSEM_where_is_part_used(pin, &list);
        EXPECT_EQ(take(n, list), std::vector<tag>{sub});
        // After take the variable still holds the address of the freed array. It is cleared so
        // that the non-null check below proves that this call wrote the pointer itself.
        list = nullptr;
        EXPECT_EQ(KX_ASSEM_where_is_part_used(top, &list), 0);
        EXPECT_NE(list, nullptr);  // handed out all the same
        KX_free(list);

        const tag root = KX_ASSEM_ask_root_part_occ(top);
        ASSERT_NE(root, NULL_TAG);
        EXPECT_EQ(KX_ASSEM_ask_root_part_occ(sub), NULL_TAG);  // not at the head of the tree
        n = KX_ASSEM_ask_part_occ_children(root, &list);
        const std::vector<tag> kids = take(n, list);
        // Only the direct children count: the occurrences of SUB and of TOP's own BLOCK. PIN and
        // the second BLOCK hang under SUB, one level deeper.
        EXPECT_EQ(kids.size(), 2u);

        // This query looks through the whole tree, not just one level: from TOP it finds the BLOCK
        // placed directly and the one inside SUB, which makes 2, while from SUB only 1 remains.
        n = KX_ASSEM_ask_occs_of_part(top, block, &list);
        const std::vector<tag> blocks = take(n, list);
        EXPECT_EQ(blocks.size(), 2u);
        n = KX_ASSEM_ask_occs_of_part(NULL_TAG, block, &list);  // the root part
        EXPECT_EQ(as_set(take(n, list)), as_set(blocks));
        n = KX_ASSEM_ask_occs_of_part(sub, block, &list);
        EXPECT_EQ(take(n, list).size(), 1u);
        // The address of n serves as a pointer that no query would hand out. Finding null
        // afterwards shows that the call overwrites the output even when the part is NULL_TAG, so
        // a caller never frees a leftover address.
        list = reinterpret_cast<tag*>(&n);  // cleared first
        EXPECT_EQ(KX_ASSEM_ask_occs_of_part(top, NULL_TAG, &list), 0);
        EXPECT_EQ(list, nullptr);

        // Instances: by name either case, parent, child, part occurrences and back.
        const tag top_sub = KX_ASSEM_ask_instance_of_name(top, "sub");
        ASSERT_NE(top_sub, NULL_TAG);
        EXPECT_EQ(KX_ASSEM_ask_instance_of_name(top, "SUB"), top_sub);
        EXPECT_EQ(KX_ASSEM_ask_instance_of_name(top, "pin"), NULL_TAG);  // PIN is SUB's, not TOP's
        const tag sub_pin = KX_ASSEM_ask_instance_of_name(sub, "pin");
        ASSERT_NE(sub_pin, NULL_TAG);
        EXPECT_EQ(KX_ASSEM_ask_instance_of_name(sub, "PIN"), sub_pin);
        EXPECT_EQ(KX_ASSEM_ask_parent_of_instance(top_sub), top);
        EXPECT_EQ(KX_ASSEM_ask_child_of_instance(top_sub), sub);
        EXPECT_EQ(KX_ASSEM_ask_parent_of_instance(sub_pin), sub);
        // Filled beforehand so that a call that wrote nothing would be noticed. The expected
        // answer is the full path of the child's file, not the instance name.
        char name[300] = "junk";
        KX_ASSEM_ask_part_name_of_child(sub_pin, name);
        EXPECT_EQ(std::string(name), path("pin.prt"));

        n = KX_ASSEM_ask_part_occs_of_inst(top_sub, &list);
        const std::vector<tag> sub_occs = take(n, list);
        ASSERT_EQ(sub_occs.size(), 1u);
        const tag sub_occ = sub_occs[0];
        EXPECT_EQ(KX_ASSEM_ask_inst_of_part_occ(sub_occ), top_sub);
        // With a parent given, the instance is looked for among that parent's direct children
        // only. NULL_TAG as parent means the root, so the next call must give the same occurrence.
        EXPECT_EQ(KX_ASSEM_ask_part_occ_of_inst(root, top_sub), sub_occ);
        EXPECT_EQ(KX_ASSEM_ask_part_occ_of_inst(NULL_TAG, top_sub), sub_occ);
        EXPECT_EQ(KX_ASSEM_ask_part_occ_of_inst(root, sub_pin), NULL_TAG);  // not directly under the root
        // PIN is reached one level at a time: first the occurrence of SUB under the root, then
        // SUB's instance of PIN under that occurrence. Asking for it under the root gives
        // NULL_TAG, as the line before shows.
        const tag pin_occ = KX_ASSEM_ask_part_occ_of_inst(sub_occ, sub_pin);
        ASSERT_NE(pin_occ, NULL_TAG);
        EXPECT_EQ(KX_ASSEM_ask_inst_of_part_occ(pin_occ), sub_pin);
        // The root occurrence stands for TOP itself, which no instance places, so there is none to
        // answer.
        EXPECT_EQ(KX_ASSEM_ask_inst_of_part_occ(root), NULL_TAG);
        n = KX_ASSEM_ask_part_occs_of_inst(sub_pin, &list);
        EXPECT_EQ(take(n, list), std::vector<tag>{pin_occ});

        // Instances of a part in a cycle that ends with NULL_TAG.
        std::vector<tag> cycled;
        // NULL_TAG starts the cycle and each answer is passed back to get the next one. The limit
        // of 5 ends the loop should NULL_TAG never come, and the size check then fails instead of
        // the test hanging.
        for (tag i = KX_ASSEM_cycle_inst_of_part(top, NULL_TAG); i != NULL_TAG && cycled.size() < 5;
             i = KX_ASSEM_cycle_inst_of_part(top, i))
            cycled.push_back(i);
        EXPECT_EQ(cycled.size(), 2u);
        // The order is pinned too: the instance of SUB comes first and that of BLOCK second. The
        // mixed-case "Block" checks the name lookup once more.
        EXPECT_EQ(cycled[0], top_sub);
        EXPECT_EQ(KX_ASSEM_ask_instance_of_name(top, "Block"), cycled[1]);

        // Occurrences: kinds, prototypes, the bodies that occur.
        EXPECT_TRUE(KX_ASSEM_is_occurrence(pin_occ));
        EXPECT_TRUE(KX_ASSEM_is_part_occurrence(pin_occ));
        EXPECT_FALSE(KX_ASSEM_is_part_occurrence(pin));
        EXPECT_EQ(KX_ASSEM_ask_prototype_of_occ(pin_occ), pin);
        EXPECT_EQ(KX_ASSEM_ask_part_occurrence(pin_occ), pin_occ);
        EXPECT_EQ(KX_ASSEM_count_ents_in_part_occ(pin_occ), 1);
        // PIN has a single body, so the walk started with NULL_TAG gives one occurrence, and
        // passing that back ends it, in step with the count of 1 above.
        const tag body_occ = KX_ASSEM_cycle_ents_in_part_occ(pin_occ, NULL_TAG);
        ASSERT_NE(body_occ, NULL_TAG);
        EXPECT_EQ(KX_ASSEM_cycle_ents_in_part_occ(pin_occ, body_occ), NULL_TAG);
        EXPECT_TRUE(KX_ASSEM_is_occurrence(body_occ));
        EXPECT_FALSE(KX_ASSEM_is_part_occurrence(body_occ));
        // An occurrence of a body answers the part occurrence it lies in, whereas a part
        // occurrence answers itself, as checked above for pin_occ.
        EXPECT_EQ(KX_ASSEM_ask_part_occurrence(body_occ), pin_occ);
        const tag pin_body = KX_ASSEM_ask_prototype_of_occ(body_occ);
        ASSERT_NE(pin_body, NULL_TAG);
        EXPECT_EQ(host::objects::find(pin_body)->part, pin);
        // The way back from the prototype: given the part occurrence and the body in PIN, the same
        // body occurrence must come out. Prototype and occurrence have to stay each other's
        // inverse within one part occurrence.
        EXPECT_EQ(KX_ASSEM_find_occurrence(pin_occ, pin_body), body_occ);
        n = KX_ASSEM_ask_occs_of_entity(pin_body, &list);
        EXPECT_EQ(take(n, list), std::vector<tag>{body_occ});
        // A part may be asked about as an entity as well; its occurrences are then the same part
        // occurrences that ask_occs_of_part found.
        n = KX_ASSEM_ask_occs_of_entity(block, &list);
        EXPECT_EQ(as_set(take(n, list)), as_set(blocks));

        // PIN's place in TOP, composed of both placements.
        for (tag occ : {pin_occ, body_occ}) {
            double t[16];
            ASSERT_EQ(KX_ASSEM_ask_transform_of_occ(occ, t), 0);
            // Stored row by row, with the translation in elements 3, 7 and 11. The result maps x
            // to z, y to x + 10 and z to y + 100, so the point (1, 2, 3) of PIN lands at (3, 11,
            // 102) in TOP. The body's occurrence must give the same matrix as the part occurrence
            // that holds it.
            const double want[16] = {0, 0, 1, 0, 1, 0, 0, 10, 0, 1, 0, 100, 0, 0, 0, 1};
            for (int k = 0; k < 16; ++k) EXPECT_NEAR(t[k], want[k], 1e-12) << "element " << k;
        }
    }

    tag top = NULL_TAG, sub = NULL_TAG, block = NULL_TAG, pin = NULL_TAG;
};

TEST_F(NavigationTest, TableOfAnswersMadeAndReopened) {
    make_assembly();
    find_parts();
    expect_table();
    // The second pass reads everything back from the files, so answers that depended on state left
    // over from building the assembly would fail there.
    reopen();
    expect_table();
}

TEST_F(NavigationTest, MissingChildAnswersItsRecordedFileAndLoadsWhenBack) {
    make_assembly();
    restart();
    // The rename has to fall between the restart and the open: the file was needed while the
    // assembly was made, and must be gone when TOP looks for its children. The open still answers
    // 0, with TOP, SUB and BLOCK loaded.
    std::filesystem::rename(path("pin.prt"), path("pin.bak"));
    load_status st{};
    tag opened = NULL_TAG;
    ASSERT_EQ(KX_PART_open(path("top.prt").c_str(), &opened, &st), 0);
    free_status(st);
    ASSERT_EQ(KX_PART_set_display_part(opened), 0);
    find_parts();
    EXPECT_EQ(pin, NULL_TAG);
    const tag sub_pin = KX_ASSEM_ask_instance_of_name(sub, "pin");
    ASSERT_NE(sub_pin, NULL_TAG);
    // The instance lives in SUB and so exists without its child; only the child's tag is missing.
    // The file name below comes from what the instance has recorded, not from a loaded part.
    EXPECT_EQ(KX_ASSEM_ask_child_of_instance(sub_pin), NULL_TAG);
    char name[300] = "junk";
    KX_ASSEM_ask_part_name_of_child(sub_pin, name);
    EXPECT_EQ(std::string(name), path("pin.prt"));
    tag* list = nullptr;
    // Without a loaded child the instance has no part occurrence in the tree. The list is freed
    // all the same, as for every count.
    EXPECT_EQ(KX_ASSEM_ask_part_occs_of_inst(sub_pin, &list), 0);
    KX_free(list);

    // Still missing: the failed flag is the report.
    KX_ASSEM_ensure_child_loaded(sub_pin, &st);
    EXPECT_EQ(st.failed, 1);
    free_status(st);
    EXPECT_EQ(KX_ASSEM_ask_child_of_instance(sub_pin), NULL_TAG);

    std::filesystem::rename(path("pin.bak"), path("pin.prt"));
    // With the file back under its recorded name the same call loads it into the running session.
    // The child, its part occurrence and its placement must then all answer without TOP being
    // opened again.
    KX_ASSEM_ensure_child_loaded(sub_pin, &st);
    EXPECT_EQ(st.failed, 0);
    free_status(st);
    const tag pin_part = KX_ASSEM_ask_child_of_instance(sub_pin);
    ASSERT_NE(pin_part, NULL_TAG);
    EXPECT_EQ(pin_part, part_named(path("pin.prt")));
    EXPECT_EQ(KX_ASSEM_ask_part_occs_of_inst(sub_pin, &list), 1);
    KX_free(list);
    expect_pin_axis_in_top();
    // pin has been NULL_TAG since the first lookup in this test; it has to be fetched again before
    // the table can compare against it.
    find_parts();
    expect_table();
}

TEST_F(NavigationTest, UnknownInstanceLeavesTheFileNameEmpty) {
    make_assembly();
    char name[300] = "junk";
    // pin_face_ is a live object but no instance. The buffer must still be written, with an empty
    // string, so that a caller cannot mistake its old contents for a file name.
    KX_ASSEM_ask_part_name_of_child(pin_face_, name);
    EXPECT_STREQ(name, "");
}

TEST_F(NavigationTest, LookupsAnswerNullTagForEveryFailure) {
    make_assembly();
    find_parts();
    const tag top_sub = KX_ASSEM_ask_instance_of_name(top, "sub");
    const tag root = KX_ASSEM_ask_root_part_occ(top);
    struct Row {
        const char* what;
        std::function<tag()> ask;
        int code;
    } rows[] = {
        {"parent is a part", [&] { return KX_ASSEM_ask_part_occ_of_inst(top, top_sub); }, 875001},
        {"instance is a part occurrence", [&] { return KX_ASSEM_ask_part_occ_of_inst(root, root); }, 875001},
        {"dead parent", [&] { return KX_ASSEM_ask_part_occ_of_inst(0x7ffffff0u, top_sub); }, 875001},
        {"null parent part", [&] { return KX_ASSEM_ask_instance_of_name(NULL_TAG, "sub"); }, 1105004},
    };
    for (const Row& r : rows) {
        // The queries are held as functions and run only here, after the log has been emptied, so
        // the failure code read below belongs to this one call and not to a setup step or an
        // earlier row.
        host::control::clear_log();
        EXPECT_EQ(r.ask(), NULL_TAG) << r.what;
        EXPECT_EQ(ERROR_ask_failure_code(), r.code) << r.what;
    }
    // For a missing or unknown name only the NULL_TAG is pinned; no failure code is checked.
    EXPECT_EQ(KX_ASSEM_ask_instance_of_name(top, nullptr), NULL_TAG);
    EXPECT_EQ(KX_ASSEM_ask_instance_of_name(top, "no such"), NULL_TAG);
}

// ---- Transforms ----

TEST(NavigationTransform, NormalisationDividesByElementFifteen) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The rows bracket the limit: a divisor of size 1e-10 is still accepted with either sign,
    // while 9.99e-11 is refused with 1. Zero, NaN and both infinities are refused as well. NaN
    // needs its own row because every ordered comparison with it is false.
    struct Row {
        double w;
        int result;
    } rows[] = {{2, 0}, {-4, 0}, {1e-10, 0}, {-1e-10, 0}, {9.99e-11, 1}, {0, 1}, {nan, 1}, {inf, 1}, {-inf, 1}};
    for (const Row& r : rows) {
        double t[16] = {0.6, -0.8, 0, 30, 0.8, 0.6, 0, -12, 0, 0, 1, 7.5, 0, 0, 0, r.w};
        const int st = kx::assem::normalise_transform(t);
        EXPECT_EQ(st, r.result) << r.w;
        if (st == 0) {
            // Only the translation is divided. For w = -4 the offsets 30, -12 and 7.5 become -7.5,
            // 3 and -1.875, and element 15 is then set to 1.
            EXPECT_DOUBLE_EQ(t[3], 30 / r.w);
            EXPECT_DOUBLE_EQ(t[7], -12 / r.w);
            EXPECT_DOUBLE_EQ(t[11], 7.5 / r.w);
            EXPECT_EQ(t[15], 1.0);
            EXPECT_EQ(t[0], 0.6);  // the rotation stays
        } else {
            // A refused matrix keeps its translation, so the division may not begin before the
            // divisor has been checked.
            EXPECT_EQ(t[3], 30);
        }
    }
}

TEST_F(NavigationTest, TransformOfScriptedHostAnswer) {
    make_assembly();
    find_parts();
    const tag root = KX_ASSEM_ask_root_part_occ(top);
    const tag sub_occ = KX_ASSEM_ask_part_occ_of_inst(root, KX_ASSEM_ask_instance_of_name(top, "sub"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double w;
        int result;
    } rows[] = {{2, 0}, {0, 1}, {nan, 1}};
    for (const Row& r : rows) {
        std::vector<host::Value> out;
        // For w = 2 the offsets 14, -6 and 100 must come out as 7, -3 and 50. The rows with 0 and
        // NaN must turn into result 1, although the host call itself succeeds.
        const double scripted[16] = {0, -1, 0, 14, 1, 0, 0, -6, 0, 0, 1, 100, 0, 0, 0, r.w};
        for (double v : scripted) out.emplace_back(v);
        // The scripted values stand in for the host's own answer, which lets the test feed in a
        // divisor other than 1 without building such a placement.
        host::control::give_outputs("OCC_ask_transform_of_part_occ", out);
        double t[16];
        EXPECT_EQ(KX_ASSEM_ask_transform_of_occ(sub_occ, t), r.result) << r.w;
        if (r.result == 0) {
            EXPECT_DOUBLE_EQ(t[3], 7);
            EXPECT_DOUBLE_EQ(t[7], -3);
            EXPECT_DOUBLE_EQ(t[11], 50);
            EXPECT_EQ(t[15], 1.0);
        }
        // Taken back in every round, so that no leftover answer serves the next row or the calls
        // after the loop.
        host::control::clear_script("OCC_ask_transform_of_part_occ");
    }
    double t[16];
    EXPECT_EQ(KX_ASSEM_ask_transform_of_occ(top, t), 1);  // no occurrence
    EXPECT_EQ(KX_ASSEM_ask_transform_of_occ(NULL_TAG, t), 1);
    // Here the occurrence is good and only the array is missing, which gives the parameter code
    // instead of the plain 1 used for a tag that is no occurrence.
    EXPECT_EQ(KX_ASSEM_ask_transform_of_occ(sub_occ, nullptr), KX_ERR_BAD_PARAM_2);
}

// ---- Old-style components ----

TEST_F(NavigationTest, OldComponentMembersParentAndCycle) {
    const tag part = new_part("old.prt");
    std::vector<tag> points;
    for (int k = 0; k < 4; ++k)
        points.push_back(host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_POINT, 0, part}));
    host::assembly::OldComponent outer_data;
    outer_data.members = {points[3]};
    const tag outer = host::assembly::make_old_component(part, "OUTER", outer_data);
    host::assembly::OldComponent inner_data;
    // Deliberately not in the order of creation: the cycle must follow the order of the member
    // list, and a walk sorted by tag would fail.
    inner_data.members = {points[2], points[0], points[1]};
    // OUTER has to be made first, because its tag goes into INNER's data as the parent.
    inner_data.parent = outer;
    const tag inner = host::assembly::make_old_component(part, "INNER", inner_data);

    int count = -1;
    EXPECT_EQ(KX_ASSEM_count_objs_in_comp(inner, &count), 0);
    EXPECT_EQ(count, 3);
    std::vector<tag> seen;
    tag object = NULL_TAG;
    // The object is input and output at once: NULL_TAG starts the cycle, and each call replaces it
    // with the next member. The final NULL_TAG is recorded too, which gives 4 entries for 3
    // members; the limit of 6 stops a cycle that never ends.
    do {
        ASSERT_EQ(KX_ASSEM_cycle_objs_in_comp(inner, &object), 0);
        seen.push_back(object);
    } while (object != NULL_TAG && seen.size() < 6);
    EXPECT_EQ(seen, (std::vector<tag>{points[2], points[0], points[1], NULL_TAG}));

    // One position for the whole process: a second cycle started inside
    // the first sets the first back.
    object = NULL_TAG;
    ASSERT_EQ(KX_ASSEM_cycle_objs_in_comp(inner, &object), 0);
    ASSERT_EQ(KX_ASSEM_cycle_objs_in_comp(inner, &object), 0);
    EXPECT_EQ(object, points[0]);
    tag other = NULL_TAG;
    // Starting on OUTER puts the shared position at 1. The next call on INNER passes points[0] and
    // gets points[0] back, so the tag passed in does not say where to go on; the position merely
    // moves from 1 to 2. Cycles over two components therefore must not be interleaved.
    ASSERT_EQ(KX_ASSEM_cycle_objs_in_comp(outer, &other), 0);
    EXPECT_EQ(other, points[3]);
    ASSERT_EQ(KX_ASSEM_cycle_objs_in_comp(inner, &object), 0);
    EXPECT_EQ(object, points[0]);  // position 2 again, not points[1]

    tag parent = 99;
    EXPECT_EQ(KX_ASSEM_ask_parent_component(inner, &parent), 0);
    EXPECT_EQ(parent, outer);
    parent = 99;
    EXPECT_EQ(KX_ASSEM_ask_parent_component(outer, &parent), 0);
    EXPECT_EQ(parent, NULL_TAG);

    // No component.
    count = 5;
    EXPECT_EQ(KX_ASSEM_count_objs_in_comp(points[0], &count), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KX_ASSEM_count_objs_in_comp(NULL_TAG, &count), KX_ERR_BAD_PARAM_1);
    parent = 99;
    EXPECT_EQ(KX_ASSEM_ask_parent_component(points[0], &parent), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(parent, NULL_TAG);
    object = NULL_TAG;
    EXPECT_EQ(KX_ASSEM_cycle_objs_in_comp(points[0], &object), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_ASSEM_count_objs_in_comp(inner, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_ASSEM_cycle_objs_in_comp(inner, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_ASSEM_ask_parent_component(inner, nullptr), KX_ERR_BAD_PARAM_2);
}

TEST_F(NavigationTest, WhatIsNoComponentIsRefusedBeforeAMissingOutput) {
    make_assembly();
    find_parts();
    const tag root = KX_ASSEM_ask_root_part_occ(top);
    ASSERT_NE(root, NULL_TAG);
    // A live object of TOP that is neither a component nor an occurrence, so it is refused for its
    // kind and not for being dead.
    const tag point = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_POINT, 0, top});
    // Each tag with no place for the answer: the tag's kind decides first
    // (1105004, or 1 for the transform), the missing output only after it.
    struct Row {
        const char* what;
        tag t;
        int parent, count, cycle, transform;
    };
    // The root part occurrence passes the check of its kind in all four calls, so its row is the
    // one where the missing output is reported. In the other rows the output is just as absent,
    // but the tag is refused first.
    const Row rows[] = {
        {"NULL_TAG", NULL_TAG, KX_ERR_BAD_PARAM_1, KX_ERR_BAD_PARAM_1, KX_ERR_BAD_PARAM_1, 1},
        {"a part", top, KX_ERR_BAD_PARAM_1, KX_ERR_BAD_PARAM_1, KX_ERR_BAD_PARAM_1, 1},
        {"a point", point, KX_ERR_BAD_PARAM_1, KX_ERR_BAD_PARAM_1, KX_ERR_BAD_PARAM_1, 1},
        {"the root part occurrence", root, KX_ERR_BAD_PARAM_2, KX_ERR_BAD_PARAM_2, KX_ERR_BAD_PARAM_2,
         KX_ERR_BAD_PARAM_2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(KX_ASSEM_ask_parent_component(r.t, nullptr), r.parent) << r.what;
        EXPECT_EQ(KX_ASSEM_count_objs_in_comp(r.t, nullptr), r.count) << r.what;
        EXPECT_EQ(KX_ASSEM_cycle_objs_in_comp(r.t, nullptr), r.cycle) << r.what;
        EXPECT_EQ(KX_ASSEM_ask_transform_of_occ(r.t, nullptr), r.transform) << r.what;
    }
    // The part occurrence of an instance: a bad parent is refused before a
    // bad instance, also when the parent stands for the root. The two
    // refusals share their code; the raise of each is told by its place,
    // taken from a call that is bad one way only.
    const tag top_sub = KX_ASSEM_ask_instance_of_name(top, "sub");
    // Makes one lookup that must fail and answers the second argument of its ERROR_raise, the
    // place of the raise, or -1 if nothing was raised. The journal is cleared first so that
    // exactly one raise is found. The lookup must also be refused before the host's own
    // ASSY_ask_part_occ_inst is reached.
    const auto raised_at = [&](tag parent, tag instance) -> std::int64_t {
        host::control::clear_journal();
        EXPECT_EQ(KX_ASSEM_ask_part_occ_of_inst(parent, instance), NULL_TAG);
        const auto raises = host::control::calls("ERROR_raise");
        EXPECT_EQ(raises.size(), 1u);
        EXPECT_EQ(host::control::call_count("ASSY_ask_part_occ_inst"), 0);
        if (raises.empty()) return -1;
        EXPECT_EQ(raises[0].arg[0], 875001);
        return raises[0].arg[1];
    };
    // The two reference places: top is a part and so a bad parent for a good instance, while root
    // is a good parent for top, which is no instance.
    const std::int64_t parent_refused = raised_at(top, top_sub), instance_refused = raised_at(root, top);
    // If both refusals came from the same place, the comparisons below could not tell them apart,
    // so the test stops here.
    ASSERT_NE(parent_refused, instance_refused);
    struct Lookup {
        const char* what;
        tag parent, instance;
        // Whether the refusal of the parent is expected; if not, it is that of the instance.
        bool parent_named;
    };
    // In the first three rows both tags are bad and the parent must win. In the last, NULL_TAG
    // stands for the root and is a good parent, so the instance is the one refused.
    const Lookup lookups[] = {
        {"both bad", top, root, true},
        {"dead parent, NULL instance", 0x7ffffff0u, NULL_TAG, true},
        {"a point as parent and as instance", point, point, true},
        {"root parent, bad instance", NULL_TAG, point, false},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(raised_at(l.parent, l.instance), l.parent_named ? parent_refused : instance_refused) << l.what;
    // Shows that a NULL_TAG parent is accepted with a good instance, so the last row above really
    // failed because of its instance.
    EXPECT_NE(KX_ASSEM_ask_part_occ_of_inst(NULL_TAG, top_sub), NULL_TAG);
}

TEST_F(NavigationTest, CheckedQueriesRefuseWithoutSession) {
    make_assembly();
    ASSERT_EQ(KX_terminate(), 0);
    tag out = 7;
    int count = 7;
    logical in = 1;
    EXPECT_EQ(KX_ASSEM_ask_parent_component(pin_face_, &out), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(out, NULL_TAG);  // cleared before the check
    EXPECT_EQ(KX_ASSEM_count_objs_in_comp(pin_face_, &count), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KX_ASSEM_cycle_objs_in_comp(pin_face_, &out), KX_ERR_NOT_INITIALIZED);
    // Set back to a value that is no answer, because the component queries left NULL_TAG here;
    // otherwise the next check could not tell an untouched output from a cleared one.
    out = 7;
    EXPECT_EQ(KX_ASSEM_get_occ_in_work_occ(pin_face_, &out), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(out, 7u);  // cleared only after the check
    EXPECT_EQ(KX_ASSEM_occ_is_in_work_part(pin_face_, &in), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(in, 1);
}

// ---- The work occurrence ----

TEST_F(NavigationTest, WorkOccurrenceQueries) {
    make_assembly();
    find_parts();
    const tag root = KX_ASSEM_ask_root_part_occ(top);
    const tag top_sub = KX_ASSEM_ask_instance_of_name(top, "sub");
    const tag sub_occ = KX_ASSEM_ask_part_occ_of_inst(root, top_sub);
    const tag pin_occ = KX_ASSEM_ask_part_occ_of_inst(sub_occ, KX_ASSEM_ask_instance_of_name(sub, "pin"));
    const tag top_block_occ = KX_ASSEM_ask_part_occ_of_inst(root, KX_ASSEM_ask_instance_of_name(top, "block"));
    // One body occurrence from each branch of the tree: PIN's lies under SUB, BLOCK's directly
    // under the root. Moving the work occurrence to SUB must keep the first inside and put the
    // second outside.
    const tag pin_body_occ = KX_ASSEM_cycle_ents_in_part_occ(pin_occ, NULL_TAG);
    const tag block_body_occ = KX_ASSEM_cycle_ents_in_part_occ(top_block_occ, NULL_TAG);
    ASSERT_NE(pin_body_occ, NULL_TAG);
    ASSERT_NE(block_body_occ, NULL_TAG);

    tag out = 7;
    logical in = 7;
    // The root is the work occurrence: everything in the tree lies in it.
    EXPECT_EQ(KX_ASSEM_get_occ_in_work_occ(block_body_occ, &out), 0);
    EXPECT_EQ(out, block_body_occ);
    EXPECT_EQ(KX_ASSEM_occ_is_in_work_part(block_body_occ, &in), 0);
    EXPECT_EQ(in, 1);

    ASSERT_EQ(KX_ASSEM_set_work_occurrence(sub_occ), 0);
    // Now SUB's occurrence is the work occurrence. It counts as lying in itself, together with all
    // below it, while its sibling BLOCK and the root above it do not. BLOCK's body was inside a
    // moment ago, so the answer must follow the change.
    struct Row {
        tag occ;
        tag in_work;
        logical in_part;
    } rows[] = {
        {pin_body_occ, pin_body_occ, 1},
        {pin_occ, pin_occ, 1},
        {sub_occ, sub_occ, 1},
        {block_body_occ, NULL_TAG, 0},
        {top_block_occ, NULL_TAG, 0},
        {root, NULL_TAG, 0},
        {NULL_TAG, NULL_TAG, 0},
        {pin_face_, NULL_TAG, 0},  // an object of PIN, which is not the work part
    };
    for (const Row& r : rows) {
        // Both outputs are refilled for each row, so every call has to write them. Lying outside
        // the work occurrence is an answer and not an error: the calls return 0 with NULL_TAG and
        // 0, also for NULL_TAG itself.
        out = 7;
        in = 7;
        EXPECT_EQ(KX_ASSEM_get_occ_in_work_occ(r.occ, &out), 0) << r.occ;
        EXPECT_EQ(out, r.in_work) << r.occ;
        EXPECT_EQ(KX_ASSEM_occ_is_in_work_part(r.occ, &in), 0) << r.occ;
        EXPECT_EQ(in, r.in_part) << r.occ;
    }
    // An object of the work part itself: its occurrence under the work occurrence.
    const tag sub_block_inst = KX_ASSEM_ask_instance_of_name(sub, "block");
    EXPECT_EQ(KX_ASSEM_occ_is_in_work_part(sub_block_inst, &in), 0);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(KX_ASSEM_get_occ_in_work_occ(pin_occ, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_ASSEM_occ_is_in_work_part(pin_occ, nullptr), KX_ERR_BAD_PARAM_2);
    // A tag of no object is refused as the host refuses it; the output
    // stays cleared.
    const tag removed = top_block_;
    ASSERT_EQ(KX_ASSEM_remove_instance(removed), 0);
    // One tag whose object has just been removed and two large numbers that name no object. Unlike
    // NULL_TAG, which is answered with 0, these give an error, with both outputs cleared from 7.
    for (const tag t : {removed, tag{0xffffffffu}, tag{0x7fffffffu}}) {
        out = 7;
        in = 7;
        EXPECT_EQ(KX_ASSEM_get_occ_in_work_occ(t, &out), HOST_ERR_DEAD_TAG) << t;
        EXPECT_EQ(out, NULL_TAG) << t;
        EXPECT_EQ(KX_ASSEM_occ_is_in_work_part(t, &in), HOST_ERR_DEAD_TAG) << t;
        EXPECT_EQ(in, 0) << t;
    }
}

// Asking about what holds no occurrences (a body, a tag of no object, no
// name, no array) answers nothing and does not make the assembly tree.
TEST_F(NavigationTest, QueriesOfWhatHoldsNoOccurrencesLeaveTheModel) {
    make_leaves();  // BLOCK and PIN, no tree made yet
    tag body = NULL_TAG;
    // Picks PIN's solid by class and type among all objects of the part, since its tag is not
    // known beforehand.
    for (tag t : host::objects::objects_of_part(pin_))
        if (host::objects::find(t)->cls == OM_CLASS_RM_ENTITY && host::objects::find(t)->type == HOST_TYPE_SOLID)
            body = t;
    ASSERT_NE(body, NULL_TAG);
    const tag gone = 0x7ffffff0u;
    // Taken after the body has been found and before the first query. Each row is compared against
    // this same state, so a query that made the tree would be named by its row.
    const auto before = host::control::model_state();
    struct Row {
        const char* what;
        std::function<long long()> ask;
    } rows[] = {
        {"occs_of_entity without an array", [&] { return (long long)KX_ASSEM_ask_occs_of_entity(body, nullptr); }},
        {"occs_of_part of a body", [&] {
             // Starts as a non-null pointer, so the query has to clear it. The 1000 added for a
             // pointer left set lets the single comparison with 0 cover both the count and the
             // list.
             tag* l = reinterpret_cast<tag*>(&body);
             const int n = KX_ASSEM_ask_occs_of_part(NULL_TAG, body, &l);
             return n + (l != nullptr ? 1000LL : 0LL);
         }},
        {"occs_of_part under a body", [&] {
             tag* l = nullptr;
             return (long long)KX_ASSEM_ask_occs_of_part(body, pin_, &l) + (l != nullptr ? 1000LL : 0LL);
         }},
        {"occs_of_part under no object", [&] {
             tag* l = nullptr;
             return (long long)KX_ASSEM_ask_occs_of_part(gone, pin_, &l) + (l != nullptr ? 1000LL : 0LL);
         }},
        {"part_occ_of_inst of a body", [&] { return (long long)KX_ASSEM_ask_part_occ_of_inst(NULL_TAG, body); }},
        {"instance_of_name without a name", [&] { return (long long)KX_ASSEM_ask_instance_of_name(pin_, nullptr); }},
        {"instance_of_name in a body", [&] { return (long long)KX_ASSEM_ask_instance_of_name(body, "PIN"); }},
        {"cycle_ents_in_part_occ of a body", [&] { return (long long)KX_ASSEM_cycle_ents_in_part_occ(body, gone); }},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.ask(), 0) << r.what;
        EXPECT_TRUE(host::control::model_state() == before) << r.what;
    }
}

// ---- Dead, foreign and null tags in the light queries ----

TEST_F(NavigationTest, LightQueriesAnswerNothingForBadTags) {
    make_assembly();
    find_parts();
    // A dead instance, an object of no assembly kind, and no tag.
    const tag dead = top_block_;
    // Removing the instance leaves a tag that was valid a moment ago; the assertion below makes
    // sure that it is really dead before it is used as one.
    ASSERT_EQ(KX_ASSEM_remove_instance(dead), 0);
    ASSERT_FALSE(host::objects::is_alive(dead));
    const tag bad_tags[] = {dead, pin_face_, NULL_TAG, 0x7ffffff0u};
    const tag root = KX_ASSEM_ask_root_part_occ(top);
    using Ask = std::function<long long(tag)>;
    // Brings the list queries into the same shape as the others: it frees whatever was handed out,
    // also for a count of 0, and answers the count alone.
    auto count_of = [](const std::function<int(tag**)>& ask) {
        tag* list = nullptr;
        const int n = ask(&list);
        KX_free(list);
        return static_cast<long long>(n);
    };
    struct Row {
        const char* name;
        Ask ask;
    } rows[] = {
        {"is_occurrence", [](tag t) { return static_cast<long long>(KX_ASSEM_is_occurrence(t)); }},
        {"is_part_occurrence", [](tag t) { return static_cast<long long>(KX_ASSEM_is_part_occurrence(t)); }},
        {"ask_part_occurrence", [](tag t) { return static_cast<long long>(KX_ASSEM_ask_part_occurrence(t)); }},
        {"ask_prototype_of_occ", [](tag t) { return static_cast<long long>(KX_ASSEM_ask_prototype_of_occ(t)); }},
        {"find_occurrence", [&](tag t) { return static_cast<long long>(KX_ASSEM_find_occurrence(t, pin_face_)); }},
        {"ask_parent_of_instance", [](tag t) { return static_cast<long long>(KX_ASSEM_ask_parent_of_instance(t)); }},
        {"ask_child_of_instance", [](tag t) { return static_cast<long long>(KX_ASSEM_ask_child_of_instance(t)); }},
        {"ask_root_part_occ", [](tag t) { return static_cast<long long>(KX_ASSEM_ask_root_part_occ(t)); }},
        {"ask_inst_of_part_occ", [](tag t) { return static_cast<long long>(KX_ASSEM_ask_inst_of_part_occ(t)); }},
        {"cycle_inst_of_part", [](tag t) { return static_cast<long long>(KX_ASSEM_cycle_inst_of_part(t, NULL_TAG)); }},
        {"count_ents_in_part_occ", [](tag t) { return static_cast<long long>(KX_ASSEM_count_ents_in_part_occ(t)); }},
        {"cycle_ents_in_part_occ",
         [](tag t) { return static_cast<long long>(KX_ASSEM_cycle_ents_in_part_occ(t, NULL_TAG)); }},
        {"ask_occs_of_entity",
         [&](tag t) {
             // A face of a part of the tree does occur: an occurrence (the
             // root) stands for the foreign tag here.
             const tag of = t == pin_face_ ? root : t;
             return count_of([&](tag** l) { return KX_ASSEM_ask_occs_of_entity(of, l); });
         }},
        {"ask_occs_of_part (part)",
         [&](tag t) {
             // Here top is a good place to look in and the bad tag is the part looked for; the
             // case of a bad place is covered by the test before this one.
             return count_of([&](tag** l) { return KX_ASSEM_ask_occs_of_part(top, t, l); });
         }},
        {"ask_part_occ_children",
         [&](tag t) {
             return count_of([&](tag** l) { return KX_ASSEM_ask_part_occ_children(t, l); });
         }},
        {"where_is_part_used",
         [&](tag t) {
             return count_of([&](tag** l) { return KX_ASSEM_where_is_part_used(t, l); });
         }},
        {"ask_part_occs_of_inst",
         [&](tag t) {
             return count_of([&](tag** l) { return KX_ASSEM_ask_part_occs_of_inst(t, l); });
         }},
    };
    // Every query is asked about every bad tag. The expected 0 covers a false answer, NULL_TAG and
    // an empty list alike.
    for (const Row& r : rows)
        for (tag t : bad_tags) EXPECT_EQ(r.ask(t), 0) << r.name << " of " << t;
    // A dead instance has no file name.
    char name[300] = "junk";
    // The name was recorded by the instance and goes with it, so a removed instance empties the
    // buffer, unlike an instance whose child is merely not loaded.
    KX_ASSEM_ask_part_name_of_child(dead, name);
    EXPECT_STREQ(name, "");
    // Loading the child of no instance reports through the flag only.
    load_status st{};
    KX_ASSEM_ensure_child_loaded(dead, &st);
    EXPECT_EQ(st.failed, 1);
    free_status(st);
}

}  // namespace
