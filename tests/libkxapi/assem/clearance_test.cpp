// Clearance data sets through the three families: checks and codes, object
// lists, zones that follow their expressions, rules, pair exclusions and
// inclusions, copies, saving, undo and the engine switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/clearance/clearance.h"
#include "host/control/control.h"
#include "kx_clear.h"
#include "kx_curve.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "libkxapi/assem/kx_clear_body.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace {

using namespace assem_fixture;

// The three families, called alike: 0 the facade, 1 the current engine's,
// 2 the older engine's.
#define FAMILY(family, op, ...)                                                               \
    ((family) == 0 ? KX_CLEAR_##op(__VA_ARGS__)                                                \
                   : (family) == 1 ? KX_NEWCLEAR_##op(__VA_ARGS__) : KX_OLDCLEAR_##op(__VA_ARGS__))
// Indexed by the same family number that FAMILY takes, so a failed trace names the prefix that was
// really called. Changing the order here or in the macro means changing both.
const char* const kFamilyNames[3] = {"KX_CLEAR_", "KX_NEWCLEAR_", "KX_OLDCLEAR_"};

// Clearance operations of the host the journal saw (the engine question
// left out).
std::vector<std::string> clearance_calls() {
    std::vector<std::string> out;
    // rfind with position 0 tests the start of the name alone. Both prefixes are needed, since a
    // name that begins with OLDCLEAR_ does not begin with CLEAR_. Journal order and repeats are
    // kept, so a comparison with the result checks the order and number of host calls as well as
    // their names.
    for (const std::string& n : host::control::call_names())
        if ((n.rfind("CLEAR_", 0) == 0 || n.rfind("OLDCLEAR_", 0) == 0) && n != "OLDCLEAR_using_old_clearance")
            out.push_back(n);
    return out;
}

// Gives every test a fresh assembly and its body occurrences in bodies_. The helpers work through
// the facade and use EXPECT, because gtest's ASSERT macros cannot be used in a function that
// returns a value; a test that needs a helper's result to go on has to assert on it itself.
class ClearanceTest : public AssemTest {
protected:
    void SetUp() override {
        AssemTest::SetUp();
        make_assembly();
        // Has to follow make_assembly, because the query behind it creates a data set in top_.
        bodies_ = assembly_bodies();
    }
    // SUB's pin, SUB's block and TOP's block, as they occur in TOP.
    std::vector<tag> assembly_bodies() {
        // The bodies come from a scratch data set: its list 1 has been given no objects, so "all
        // but list 1" answers with the whole assembly. The data set is deleted before the tests
        // start, which is why they can count data sets from zero.
        tag ds = NULL_TAG;
        EXPECT_EQ(KX_CLEAR_create_dataset(top_, "BODIES", &ds), 0);
        int n = 0;
        tag* objs = nullptr;
        EXPECT_EQ(KX_CLEAR_ask_obj_all_but_list(ds, 1, &n, &objs), 0);
        // Copied out before KX_free, since the array belongs to the caller and is gone after the
        // next line.
        std::vector<tag> out(objs, objs + n);
        KX_free(objs);
        EXPECT_EQ(KX_CLEAR_delete_dataset(ds), 0);
        return out;
    }
    tag make_dataset(const char* name) {
        tag ds = NULL_TAG;
        EXPECT_EQ(KX_CLEAR_create_dataset(top_, name, &ds), 0);
        return ds;
    }
    tag exp(const char* assignment) {
        tag e = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_exp_tag(assignment, &e), 0) << assignment;
        return e;
    }
    struct List {
        int type;
        std::vector<tag> objects;
    };
    // Reads one list into a value that can be compared, and frees the returned array itself. Type
    // 99 and count -7 are start values that no test expects back, so an output the call failed to
    // write shows up. An empty list must leave the array pointer as it was, here null.
    List read_list(tag ds, int list) {
        List l{99, {}};
        int n = -7;
        tag* objs = nullptr;
        EXPECT_EQ(KX_CLEAR_ask_obj_list(ds, list, &l.type, &n, &objs), 0);
        if (n > 0) l.objects.assign(objs, objs + n);
        if (n == 0) EXPECT_EQ(objs, nullptr);  // untouched
        KX_free(objs);
        return l;
    }
    // A body occurrence's prototype file and where the prototype's point
    // (1, 2, 3) lies in the assembly.
    static std::string where(tag occ) {
        // Three different coordinates make a turned or swapped axis show up as well as a shift.
        // The result holds a file and a position but no tag, so a string taken before a restart
        // can be compared with one taken after it.
        const double p[3] = {1, 2, 3};
        double q[3];
        OCC_transform_point(occ, p, q);
        char buf[200];
        std::snprintf(buf, sizeof buf, "%s %.6f %.6f %.6f",
                      file_of(host::objects::require(OCC_ask_prototype_of_occ(occ)).part).c_str(), q[0], q[1], q[2]);
        return buf;
    }
    // Index order matters: the all-but-list test expects bodies 1 and 2, in that order, once body
    // 0 is in the list.
    std::vector<tag> bodies_;
};

// Checks what the other tests build on: three bodies, each an occurrence with a prototype, and
// each belonging to the top part and not to the part that its prototype lives in.
TEST_F(ClearanceTest, AssemblyBodiesAreTheOccurrencesOfEveryLevel) {
    ASSERT_EQ(bodies_.size(), 3u);
    for (tag b : bodies_) {
        EXPECT_NE(OCC_ask_prototype_of_occ(b), NULL_TAG);
        EXPECT_EQ(host::objects::require(b).part, top_);
    }
}

// One case: a call that a check refuses, made through a family.
struct BadCase {
    const char* what;
    int code;
    // The lambdas capture the test's locals by reference, so they write to the same out, objs and
    // text that the loop resets before a call and inspects after it.
    std::function<int(int family)> call;
};

// Runs each bad call through the three families and expects the same code, no clearance operation
// in the host's journal and outputs left as they were. The checks therefore have to come before
// any clearance work in the host.
TEST_F(ClearanceTest, EveryFamilyRefusesAlikeWithoutCallingTheHost) {
    const tag ds = make_dataset("CHECK1");
    const tag zone = exp("z1=2.5");
    // One character over the limit: 132 characters are accepted as a name and as a pair text in
    // the tests further down.
    const std::string long_name(133, 'n');
    // A face, a curve and a dead body beside the assembly's bodies.
    line_data ld{{0, 0, 0}, {3, 4, 0}};
    tag line = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&ld, &line), 0);
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"7", "3", "2"};
    tag feature = NULL_TAG, dead = NULL_TAG;
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set before the block is made, so undoing to it removes the body and leaves a tag
    // that once named one. The data set and the zone expression were made earlier and survive the
    // undo.
    ASSERT_EQ(KX_UNDO_set_mark(1, "body", &mark), 0);
    ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(feature, &dead), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_FALSE(host::objects::is_alive(dead));
    const tag b0 = bodies_[0], b1 = bodies_[1];
    // Most of these arrays start with a good body, so looking at the first object alone would let
    // them through; the curve even stands third. with_dead turns this round and puts the bad tag
    // first.
    const tag with_null[2] = {b0, NULL_TAG}, with_face[2] = {b0, pin_face_}, with_curve[3] = {b0, b1, line},
              with_dead[2] = {dead, b0};
    tag out = NULL_TAG;
    int n = 0, type = 0;
    tag* objs = nullptr;
    logical yes = 0;
    char* text = nullptr;
    char name[KX_CLEAR_MAX_NAME_CHARS + 1];
    // Several cases break two rules at once to pin the order of the checks. For copy_dataset, an
    // empty name with option 3 gives the name code 1185017, and option 3 with a null output gives
    // the option code 1185016, so the order is name, option, output. A new check must be placed so
    // that these answers stay the same.
    const std::vector<BadCase> cases = {
        {"create: no part", 1185010, [&](int f) { return FAMILY(f, create_dataset, NULL_TAG, "A", &out); }},
        {"create: a data set for the part", 1185010, [&](int f) { return FAMILY(f, create_dataset, ds, "A", &out); }},
        {"create: bad part before null output", 1185010,
         [&](int f) { return FAMILY(f, create_dataset, line, "A", nullptr); }},
        {"create: null name", 1185018, [&](int f) { return FAMILY(f, create_dataset, top_, nullptr, &out); }},
        {"create: empty name", 1185017, [&](int f) { return FAMILY(f, create_dataset, top_, "", &out); }},
        {"create: 133 characters", 1185017,
         [&](int f) { return FAMILY(f, create_dataset, top_, long_name.c_str(), &out); }},
        {"create: name before output", 1185017, [&](int f) { return FAMILY(f, create_dataset, top_, "", nullptr); }},
        {"create: null output", 1185018, [&](int f) { return FAMILY(f, create_dataset, top_, "A", nullptr); }},
        {"find: 133 characters", 1185017,
         [&](int f) { return FAMILY(f, find_dataset, top_, long_name.c_str(), &out); }},
        {"copy: no data set", 1185015, [&](int f) { return FAMILY(f, copy_dataset, top_, "B", 0, &out); }},
        {"copy: name before option", 1185017, [&](int f) { return FAMILY(f, copy_dataset, ds, "", 3, &out); }},
        {"copy: option 3", 1185016, [&](int f) { return FAMILY(f, copy_dataset, ds, "B", 3, &out); }},
        {"copy: option -1", 1185016, [&](int f) { return FAMILY(f, copy_dataset, ds, "B", -1, &out); }},
        {"copy: option before output", 1185016, [&](int f) { return FAMILY(f, copy_dataset, ds, "B", 3, nullptr); }},
        {"rename: 133 characters", 1185017,
         [&](int f) { return FAMILY(f, rename_dataset, ds, long_name.c_str()); }},
        {"delete: a body", 1185015, [&](int f) { return FAMILY(f, delete_dataset, b0); }},
        {"delete all: no part", 1185010, [&](int f) { return FAMILY(f, delete_all, ds); }},
        {"count: bad part before output", 1185010, [&](int f) { return FAMILY(f, count_datasets, NULL_TAG, nullptr); }},
        {"count: null output", 1185018, [&](int f) { return FAMILY(f, count_datasets, top_, nullptr); }},
        {"next: bad part before output", 1185010, [&](int f) { return FAMILY(f, ask_next_dataset, ds, nullptr); }},
        {"next: null output", 1185018, [&](int f) { return FAMILY(f, ask_next_dataset, top_, nullptr); }},
        {"name: null buffer", 1185018, [&](int f) { return FAMILY(f, ask_dataset_name, ds, nullptr); }},
        {"version: null output", 1185018, [&](int f) { return FAMILY(f, ask_dataset_version, ds, nullptr); }},
        {"lists: null output", 1185018, [&](int f) { return FAMILY(f, ask_num_lists, ds, nullptr); }},
        {"ask list: list 3 before outputs", 1185004,
         [&](int f) { return FAMILY(f, ask_obj_list, ds, 3, nullptr, nullptr, nullptr); }},
        {"ask list: list 0", 1185004, [&](int f) { return FAMILY(f, ask_obj_list, ds, 0, &type, &n, &objs); }},
        {"ask list: null array output", 1185018,
         [&](int f) { return FAMILY(f, ask_obj_list, ds, 1, &type, &n, nullptr); }},
        {"all but: list 3", 1185004, [&](int f) { return FAMILY(f, ask_obj_all_but_list, ds, 3, &n, &objs); }},
        {"set list: list 3", 1185004, [&](int f) { return FAMILY(f, set_obj_list, ds, 3, 1, 0, nullptr); }},
        {"set list: type 3", 1185019, [&](int f) { return FAMILY(f, set_obj_list, ds, 1, 3, 0, nullptr); }},
        {"set list: type -1 for list 1", 1185019, [&](int f) { return FAMILY(f, set_obj_list, ds, 1, -1, 0, nullptr); }},
        {"set list: objects missing", 1185018, [&](int f) { return FAMILY(f, set_obj_list, ds, 2, 4, 2, nullptr); }},
        {"set list: NULL_TAG", 1185022, [&](int f) { return FAMILY(f, set_obj_list, ds, 1, 2, 2, with_null); }},
        {"set list: a face", 1185022, [&](int f) { return FAMILY(f, set_obj_list, ds, 1, 2, 2, with_face); }},
        {"set list: a curve third", 1185022, [&](int f) { return FAMILY(f, set_obj_list, ds, 2, 4, 3, with_curve); }},
        {"set list: a dead body", 1185022, [&](int f) { return FAMILY(f, set_obj_list, ds, 1, 2, 2, with_dead); }},
        {"default zone: none", 1185021, [&](int f) { return FAMILY(f, set_default_clear_zone, ds, NULL_TAG); }},
        {"default zone: a body", 1185021, [&](int f) { return FAMILY(f, set_default_clear_zone, ds, b0); }},
        {"object zone: a curve", 1185021, [&](int f) { return FAMILY(f, set_object_clear_zone, ds, b0, line); }},
        {"pair zone: none", 1185021, [&](int f) { return FAMILY(f, set_pair_clear_zone, ds, b0, b1, NULL_TAG); }},
        {"pair zone: no data set", 1185015, [&](int f) { return FAMILY(f, set_pair_clear_zone, zone, b0, b1, zone); }},
        {"ask zone: null type", 1185018,
         [&](int f) { return FAMILY(f, ask_pair_clear_zone, ds, b0, b1, &out, nullptr); }},
        {"rules: null output", 1185018, [&](int f) { return FAMILY(f, ask_exclude_rules, ds, nullptr); }},
        {"rules: mask 16", 1185023, [&](int f) { return FAMILY(f, set_exclude_rules, ds, 16); }},
        {"rules: mask -1", 1185023, [&](int f) { return FAMILY(f, set_exclude_rules, ds, -1); }},
        {"exclusion: null text", 1185018, [&](int f) { return FAMILY(f, set_pair_exclusion, ds, b0, b1, nullptr); }},
        {"exclusion: 133 characters", 1185017,
         [&](int f) { return FAMILY(f, set_pair_exclusion, ds, b0, b1, long_name.c_str()); }},
        {"inclusion: 133 characters", 1185017,
         [&](int f) { return FAMILY(f, set_pair_inclusion, ds, b0, b1, long_name.c_str()); }},
        {"included: null kind", 1185018,
         [&](int f) { return FAMILY(f, is_pair_included, ds, b0, b1, &yes, nullptr, &text); }},
        {"included: null text", 1185018,
         [&](int f) { return FAMILY(f, is_pair_included, ds, b0, b1, &yes, &n, nullptr); }},
    };
    (void)name;
    // Taken before the bad calls, to show afterwards that none of the refused set_obj_list calls
    // changed the stored list.
    const std::vector<tag> list_before = read_list(ds, 1).objects;
    for (const BadCase& c : cases) {
        for (int family = 0; family < 3; ++family) {
            SCOPED_TRACE(std::string(kFamilyNames[family]) + c.what);
            // Cleared for each call, so the journal checks below speak of this one call and
            // family.
            host::control::clear_journal();
            // Sets out to a marker value and keeps a copy in one statement. A refused call must
            // not write its output, not even NULL_TAG, so the marker has to be there afterwards.
            const tag out_before = out = 4242;
            objs = nullptr;
            text = nullptr;
            EXPECT_EQ(c.call(family), c.code);
            EXPECT_EQ(clearance_calls(), std::vector<std::string>{});
            EXPECT_EQ(out, out_before);
            EXPECT_EQ(objs, nullptr);
            EXPECT_EQ(text, nullptr);
            // The facade asks the host which engine is in use once per call, even when the call is
            // then refused. The two engine families never ask. clearance_calls leaves this
            // question out, so it needs its own check.
            EXPECT_EQ(host::control::call_count("OLDCLEAR_using_old_clearance"), family == 0 ? 1 : 0);
        }
    }
    EXPECT_EQ(read_list(ds, 1).objects, list_before);
    EXPECT_EQ(read_list(ds, 1).type, 1);
    // Before initialisation the engines answer 1105000; the facade passes it on.
    kx_reset_session_for_tests();
    for (int family = 0; family < 3; ++family)
        EXPECT_EQ(FAMILY(family, count_datasets, top_, &n), 1105000) << kFamilyNames[family];
    ASSERT_EQ(KX_initialize(), 0);
}

// Calls the two engine families directly, so the loop starts at 1 and leaves out the facade. The
// journal must show the operations of the called engine and nothing from the other.
TEST_F(ClearanceTest, EachEngineCallsItsOwnOperationsAsTheTableSays) {
    const tag ds = make_dataset("CHECK1");
    for (int family = 1; family < 3; ++family) {
        host::control::clear_journal();
        int count = 0;
        ASSERT_EQ(FAMILY(family, count_datasets, top_, &count), 0);
        EXPECT_EQ(count, 1);
        tag found = NULL_TAG;
        ASSERT_EQ(FAMILY(family, find_dataset, top_, "CHECK1", &found), 0);
        // The data set was made through the facade, yet both engines find it under the same tag:
        // they work on the same data sets and keep no separate stores.
        EXPECT_EQ(found, ds);
        // NULL_TAG as input asks for the first data set of the part.
        tag next = NULL_TAG;
        ASSERT_EQ(FAMILY(family, ask_next_dataset, top_, &next), 0);
        const std::vector<std::string> want =
            family == 1 ? std::vector<std::string>{"CLEAR_count_datasets_for_kxapi", "CLEAR_find_dataset_for_kxapi",
                                                   "CLEAR_ask_next_dataset_for_kxapi"}
                        : std::vector<std::string>{"OLDCLEAR_count_datasets", "OLDCLEAR_find_dataset",
                                                   "OLDCLEAR_ask_next_dataset"};
        EXPECT_EQ(clearance_calls(), want);
    }
    // Every row names operations that the engines journal; the 25 data-set
    // rows (the 12 analysis rows follow) take no extra argument.
    ASSERT_EQ(kx::clearance::kRowCount, 25 + 12);
    // The loop relies on the data-set rows standing before the analysis rows in the table. Adding
    // a data-set row means raising the 25 here and in the count above.
    for (int i = 0; i < 25; ++i) {
        const auto& r = kx::clearance::kRows[i];
        EXPECT_EQ(r.extra, kx::clearance::kNoExtra) << r.suffix;
    }
    // A name the part lacks: the host's code is the result, the output kept.
    tag found = 77;
    EXPECT_EQ(KX_CLEAR_find_dataset(top_, "NONE SUCH", &found), 1185012);
    EXPECT_EQ(found, 77u);
    tag dup = 77;
    EXPECT_EQ(KX_CLEAR_create_dataset(top_, "CHECK1", &dup), 1185011);
    EXPECT_EQ(dup, 77u);
}

// Sets and reads both lists in turn on one data set, then looks at how objects are handled for
// types that take none, and at the bodies outside a list.
TEST_F(ClearanceTest, ObjectListsRoundTrip) {
    const tag ds = make_dataset("CHECK1");
    int lists = 0;
    ASSERT_EQ(KX_CLEAR_ask_num_lists(ds, &lists), 0);
    EXPECT_EQ(lists, 1);
    // One list: list 2 answers type -1 and count 0, the array untouched.
    tag* untouched = reinterpret_cast<tag*>(0x1234);
    // Start values that differ from the expected -1 and 0, so both outputs must really be written.
    // The pointer above is a made-up address that is compared but never followed or freed.
    int type = 0, n = 9;
    ASSERT_EQ(KX_CLEAR_ask_obj_list(ds, 2, &type, &n, &untouched), 0);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(untouched, reinterpret_cast<tag*>(0x1234));

    struct Case {
        int list_1_type;
        std::vector<tag> list_1;
        int list_2_type;
        std::vector<tag> list_2;
        // The expected answer of ask_num_lists. List 2 counts as soon as its type is not -1, even
        // with no objects in it: type 5 with an empty list gives 2, type -1 gives 1.
        int lists;
    };
    // The cases run on the same data set, so each must fully replace the one before; the second
    // has to take away the list 2 that the first one set. The last case gives its bodies as 2, 0,
    // 1 to show that the order given is kept and not sorted.
    const std::vector<Case> cases = {
        {2, {bodies_[0], bodies_[2]}, 2, {bodies_[1]}, 2},
        {4, {bodies_[1]}, -1, {}, 1},
        {1, {}, 5, {}, 2},
        {2, {bodies_[2], bodies_[0], bodies_[1]}, -1, {}, 1},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in the trace: 22, 39, 15 and 19, where 39 is 4 * 10 - 1.
        SCOPED_TRACE(c.list_1_type * 10 + c.list_2_type);
        ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 1, c.list_1_type, static_cast<int>(c.list_1.size()), c.list_1.data()), 0);
        ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 2, c.list_2_type, static_cast<int>(c.list_2.size()), c.list_2.data()), 0);
        ASSERT_EQ(KX_CLEAR_ask_num_lists(ds, &lists), 0);
        EXPECT_EQ(lists, c.lists);
        const List l1 = read_list(ds, 1), l2 = read_list(ds, 2);
        EXPECT_EQ(l1.type, c.list_1_type);
        EXPECT_EQ(l1.objects, c.list_1);
        EXPECT_EQ(l2.type, c.list_2_type);
        EXPECT_EQ(l2.objects, c.list_2);
    }
    // Types 1 and 5 take no objects: count and array go to the host as given.
    const tag some[1] = {bodies_[0]};
    host::control::clear_journal();
    ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 1, 5, 1, some), 0);
    ASSERT_EQ(host::control::call_count("CLEAR_set_obj_list"), 1);
    // Argument 3 is the count, after data set, list and type. The host receives the 1 as passed,
    // and still the list reads back empty, because type 5 keeps no objects.
    EXPECT_EQ(host::control::calls("CLEAR_set_obj_list")[0].arg[3], 1);
    EXPECT_EQ(read_list(ds, 1).objects, std::vector<tag>{});
    // All but the list: the assembly's bodies the named list leaves.
    ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 1, 2, 1, some), 0);
    tag* rest = nullptr;
    ASSERT_EQ(KX_CLEAR_ask_obj_all_but_list(ds, 1, &n, &rest), 0);
    EXPECT_EQ(std::vector<tag>(rest, rest + n), (std::vector<tag>{bodies_[1], bodies_[2]}));
    KX_free(rest);
}

TEST_F(ClearanceTest, RuleMasksRoundTrip) {
    const tag ds = make_dataset("CHECK1");
    int mask = -1;
    ASSERT_EQ(KX_CLEAR_ask_exclude_rules(ds, &mask), 0);
    EXPECT_EQ(mask, 0);
    // The order shows that a mask replaces the former one and is not added to it: 10 after 15 must
    // drop two bits, 0 must clear them all, and 8 then sets a single one.
    for (int m : {5, 15, 10, 0, 8}) {
        ASSERT_EQ(KX_CLEAR_set_exclude_rules(ds, m), 0);
        ASSERT_EQ(KX_CLEAR_ask_exclude_rules(ds, &mask), 0);
        EXPECT_EQ(mask, m);
    }
    // The four logicals the host gets for mask 5.
    host::control::clear_journal();
    ASSERT_EQ(KX_CLEAR_set_exclude_rules(ds, 5), 0);
    const auto rec = host::control::calls("CLEAR_set_exclude_rules");
    ASSERT_EQ(rec.size(), 1u);
    // Argument 0 is the data set, so the logicals start at 1 and follow the bits from the lowest
    // up. Mask 5 is 1 + 4: the first is on, the second (bit 2) off and the third (bit 4) on.
    EXPECT_EQ(rec[0].arg[1], 1);
    EXPECT_EQ(rec[0].arg[2], 0);
    EXPECT_EQ(rec[0].arg[3], 1);
    EXPECT_EQ(KX_CLEAR_set_exclude_rules(ds, 16), 1185023);
    // 31 holds the four valid bits and one beyond them. It is refused as a whole and not cut down
    // to 15, so the mask read next is still 5.
    EXPECT_EQ(KX_CLEAR_set_exclude_rules(ds, 31), 1185023);
    ASSERT_EQ(KX_CLEAR_ask_exclude_rules(ds, &mask), 0);
    EXPECT_EQ(mask, 5);
}

// Covers which zone wins for an object or a pair, that a zone is held as an expression and not as
// a number, and that setting a zone again replaces the old one.
TEST_F(ClearanceTest, ZonesFollowTheirExpressions) {
    const tag ds = make_dataset("CHECK1");
    const tag b0 = bodies_[0], b1 = bodies_[1], b2 = bodies_[2];
    tag zone = 99;
    ASSERT_EQ(KX_CLEAR_ask_default_clear_zone(ds, &zone), 0);
    EXPECT_EQ(zone, NULL_TAG);
    // p1 has to be made before zp, whose right side uses it. Declarators in one statement are
    // initialised from left to right, so this order is guaranteed.
    const tag deflt = exp("zd=2.5"), own = exp("zo=3.75"), p1 = exp("p1=4.2"), pair = exp("zp=p1 + 1");
    ASSERT_EQ(KX_CLEAR_set_default_clear_zone(ds, deflt), 0);
    ASSERT_EQ(KX_CLEAR_set_object_clear_zone(ds, b0, own), 0);
    ASSERT_EQ(KX_CLEAR_set_pair_clear_zone(ds, b1, b2, pair), 0);
    (void)p1;
    ASSERT_EQ(KX_CLEAR_ask_default_clear_zone(ds, &zone), 0);
    EXPECT_EQ(zone, deflt);
    struct Case {
        tag first, second;  // second NULL_TAG: the object's zone
        tag zone;
        // Tells where the answer came from: 0 the data set's default, 1 the object's own zone, 2
        // the pair's zone.
        int type;
    };
    // A pair's zone is found with its bodies in either order. The object and pair settings do not
    // mix: b0 has its own zone, but the pair b0, b1 still falls back to the default, and b1 asked
    // alone gets the default although it has a pair zone with b2.
    const Case cases[] = {
        {b0, NULL_TAG, own, 1},  {b1, NULL_TAG, deflt, 0}, {b2, b1, pair, 2},
        {b1, b2, pair, 2},       {b0, b1, deflt, 0},
    };
    for (const Case& c : cases) {
        int type = -1;
        zone = NULL_TAG;
        if (c.second == NULL_TAG)
            ASSERT_EQ(KX_CLEAR_ask_object_clear_zone(ds, c.first, &zone, &type), 0);
        else
            ASSERT_EQ(KX_CLEAR_ask_pair_clear_zone(ds, c.first, c.second, &zone, &type), 0);
        EXPECT_EQ(zone, c.zone) << c.first << " " << c.second;
        EXPECT_EQ(type, c.type) << c.first << " " << c.second;
    }
    // The pair's zone is the expression itself: editing p1 moves it.
    double value = 0;
    ASSERT_EQ(KX_MODL_ask_exp_tag_value(pair, &value), 0);
    EXPECT_NEAR(value, 5.2, 1e-12);
    ASSERT_EQ(KX_MODL_edit_exp("p1=6.35"), 0);
    double v = 0;
    tag unused = NULL_TAG;
    // Asks the host directly, because its operation also gives the zone's value. Nothing was set
    // on the data set after the edit, so 6.35 + 1 = 7.35 can only come from evaluating the
    // expression again.
    CLEAR_ask_pair_clearance_zone(ds, b1, b2, &unused, &v);
    EXPECT_NEAR(v, 7.35, 1e-12);
    // A zone set again replaces the first.
    ASSERT_EQ(KX_CLEAR_set_pair_clear_zone(ds, b2, b1, own), 0);
    int type = 0;
    ASSERT_EQ(KX_CLEAR_ask_pair_clear_zone(ds, b1, b2, &zone, &type), 0);
    EXPECT_EQ(zone, own);
}

TEST_F(ClearanceTest, PairTextsAndInclusions) {
    const tag ds = make_dataset("CHECK1");
    const tag b0 = bodies_[0], b1 = bodies_[1], b2 = bodies_[2];
    const std::string longest(132, 't');
    ASSERT_EQ(KX_CLEAR_set_pair_exclusion(ds, b0, b1, "known contact"), 0);
    // An empty text is allowed for a pair, unlike an empty data set name, which is refused with
    // 1185017.
    ASSERT_EQ(KX_CLEAR_set_pair_inclusion(ds, b2, b0, ""), 0);
    ASSERT_EQ(KX_CLEAR_set_pair_inclusion(ds, b1, b2, longest.c_str()), 0);
    struct Case {
        tag first, second;
        logical included;
        // 0 when the pair has no entry, 1 for an exclusion, 2 for an inclusion.
        int kind;
        std::string text;
    };
    // The first two pairs are asked in the opposite order from the one they were set in. All three
    // pairs of different bodies have an entry by now, so b0 with itself stands for a pair without
    // one: included, kind 0, empty text.
    const Case cases[] = {
        {b1, b0, 0, 1, "known contact"}, {b0, b2, 1, 2, ""}, {b1, b2, 1, 2, longest}, {b0, b0, 1, 0, ""}};
    for (const Case& c : cases) {
        logical yes = 9;
        int kind = -1;
        char* text = nullptr;
        ASSERT_EQ(KX_CLEAR_is_pair_included(ds, c.first, c.second, &yes, &kind, &text), 0);
        // A pair without a text answers with an empty string, not null, and the caller has to free
        // that string too.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(yes, c.included);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(std::string(text), c.text);
        KX_free(text);
    }
}

TEST_F(ClearanceTest, CopyOptionsCarryWhatTheySay) {
    const tag ds = make_dataset("CHECK1");
    const tag zone = exp("zd=2.5");
    const tag some[2] = {bodies_[0], bodies_[2]};
    // The list, the zone and the mask all differ from what a new data set holds (type 1 and no
    // objects, no zone, mask 0), so the copy shows clearly whether each of them was carried over.
    ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 1, 2, 2, some), 0);
    ASSERT_EQ(KX_CLEAR_set_default_clear_zone(ds, zone), 0);
    ASSERT_EQ(KX_CLEAR_set_exclude_rules(ds, 6), 0);
    struct Case {
        int option;
        bool lists, settings;
    };
    // Option 0 carries lists and settings, 1 the settings alone, 2 the lists alone. What is not
    // carried has the values of a new data set.
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        tag copy = NULL_TAG;
        const std::string name = "COPY" + std::to_string(c.option);
        ASSERT_EQ(KX_CLEAR_copy_dataset(ds, name.c_str(), c.option, &copy), 0);
        ASSERT_NE(copy, ds);
        const List l = read_list(copy, 1);
        EXPECT_EQ(l.type, c.lists ? 2 : 1);
        EXPECT_EQ(l.objects, c.lists ? std::vector<tag>(some, some + 2) : std::vector<tag>{});
        tag z = NULL_TAG;
        int mask = -1;
        ASSERT_EQ(KX_CLEAR_ask_default_clear_zone(copy, &z), 0);
        ASSERT_EQ(KX_CLEAR_ask_exclude_rules(copy, &mask), 0);
        EXPECT_EQ(z, c.settings ? zone : NULL_TAG);
        EXPECT_EQ(mask, c.settings ? 6 : 0);
        char got[KX_CLEAR_MAX_NAME_CHARS + 1];
        ASSERT_EQ(KX_CLEAR_ask_dataset_name(copy, got), 0);
        EXPECT_EQ(std::string(got), name);
    }
    tag copy = 5;
    EXPECT_EQ(KX_CLEAR_copy_dataset(ds, "COPY3", 3, &copy), 1185016);
    EXPECT_EQ(copy, 5u);
    int count = 0;
    ASSERT_EQ(KX_CLEAR_count_datasets(top_, &count), 0);
    // CHECK1 and the three copies; the refused COPY3 must not have left a data set behind.
    EXPECT_EQ(count, 4);
}

TEST_F(ClearanceTest, NamesVersionsCyclingAndDeletion) {
    const std::string longest(132, 'x');
    const tag a = make_dataset("CHECK1");
    const tag b = make_dataset(longest.c_str());
    char name[KX_CLEAR_MAX_NAME_CHARS + 1];
    ASSERT_EQ(KX_CLEAR_ask_dataset_name(b, name), 0);
    EXPECT_EQ(std::string(name), longest);
    int version = 0;
    ASSERT_EQ(KX_CLEAR_ask_dataset_version(a, &version), 0);
    EXPECT_EQ(version, 1);
    ASSERT_EQ(KX_CLEAR_rename_dataset(a, "RENAMED"), 0);
    ASSERT_EQ(KX_CLEAR_set_exclude_rules(a, 3), 0);
    ASSERT_EQ(KX_CLEAR_ask_dataset_version(a, &version), 0);
    // A new data set has version 1, and the rename and the rule change each add one, so 1 becomes
    // 3. Asking for the version does not raise it.
    EXPECT_EQ(version, 3);
    EXPECT_EQ(KX_CLEAR_rename_dataset(a, longest.c_str()), 1185011);  // b holds it
    // Cycling from NULL_TAG to NULL_TAG.
    std::vector<tag> seen;
    // Both input and output: the call replaces the given data set by the next one, and after the
    // last it gives NULL_TAG, which ends the loop.
    tag t = NULL_TAG;
    do {
        ASSERT_EQ(KX_CLEAR_ask_next_dataset(top_, &t), 0);
        if (t != NULL_TAG) seen.push_back(t);
    } while (t != NULL_TAG && seen.size() < 10);
    // The data sets come in the order they were made, and renaming the first has not moved it.
    EXPECT_EQ(seen, (std::vector<tag>{a, b}));
    ASSERT_EQ(KX_CLEAR_delete_dataset(a), 0);
    int count = 0;
    ASSERT_EQ(KX_CLEAR_count_datasets(top_, &count), 0);
    EXPECT_EQ(count, 1);
    // The tag of a deleted data set gets the same code as a tag that never was one.
    EXPECT_EQ(KX_CLEAR_delete_dataset(a), 1185015);
    ASSERT_EQ(KX_CLEAR_delete_all(top_), 0);
    ASSERT_EQ(KX_CLEAR_count_datasets(top_, &count), 0);
    EXPECT_EQ(count, 0);
}

// The user program: CHECK1 filled, saved with a second data set, closed,
// opened again and found as it was.
TEST_F(ClearanceTest, SavedAndReopenedAsItWas) {
    const tag ds = make_dataset("CHECK1");
    const tag other = make_dataset("CHECK2");
    const tag b0 = bodies_[0], b1 = bodies_[1], b2 = bodies_[2];
    const tag list_1[2] = {b0, b1}, list_2[1] = {b2};
    ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 1, 2, 2, list_1), 0);
    ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 2, 2, 1, list_2), 0);
    const tag deflt = exp("zd=2.5"), own = exp("zo=3.75");
    // The tag is not needed, since p1 is later edited by name, but the expression must exist
    // before zp refers to it.
    exp("p1=4.2");
    const tag pair = exp("zp=p1 + 1");
    ASSERT_EQ(KX_CLEAR_set_default_clear_zone(ds, deflt), 0);
    ASSERT_EQ(KX_CLEAR_set_object_clear_zone(ds, b2, own), 0);
    ASSERT_EQ(KX_CLEAR_set_pair_clear_zone(ds, b0, b2, pair), 0);
    ASSERT_EQ(KX_CLEAR_set_exclude_rules(ds, 5), 0);
    ASSERT_EQ(KX_CLEAR_set_pair_exclusion(ds, b0, b1, "known contact"), 0);
    ASSERT_EQ(KX_CLEAR_set_pair_inclusion(ds, b1, b2, "check anyway"), 0);
    ASSERT_EQ(KX_CLEAR_set_obj_list(other, 1, 5, 0, nullptr), 0);
    int version = 0;
    ASSERT_EQ(KX_CLEAR_ask_dataset_version(ds, &version), 0);
    // Recorded before the restart, because the bodies are afterwards reached through the reopened
    // lists and not through the tags in bodies_.
    const std::vector<std::string> places = {where(b0), where(b1), where(b2)};
    ASSERT_EQ(KX_PART_save(), 0);

    restart();
    const tag top = open(path("top.prt"));
    ASSERT_NE(top, NULL_TAG);
    ASSERT_EQ(KX_PART_set_display_part(top), 0);
    tag again = NULL_TAG, other_again = NULL_TAG;
    ASSERT_EQ(KX_CLEAR_find_dataset(top, "CHECK1", &again), 0);
    ASSERT_EQ(KX_CLEAR_find_dataset(top, "CHECK2", &other_again), 0);
    int count = 0;
    ASSERT_EQ(KX_CLEAR_count_datasets(top, &count), 0);
    EXPECT_EQ(count, 2);
    int v = 0;
    ASSERT_EQ(KX_CLEAR_ask_dataset_version(again, &v), 0);
    // Saving and opening must not count as changes to the data set.
    EXPECT_EQ(v, version);
    const List l1 = read_list(again, 1), l2 = read_list(again, 2), o1 = read_list(other_again, 1);
    // Asserted before the lists are indexed, so a lost object ends the test here and not in a read
    // past the end.
    ASSERT_EQ(l1.objects.size(), 2u);
    ASSERT_EQ(l2.objects.size(), 1u);
    EXPECT_EQ(l1.type, 2);
    EXPECT_EQ(l2.type, 2);
    EXPECT_EQ(o1.type, 5);
    const tag r0 = l1.objects[0], r1 = l1.objects[1], r2 = l2.objects[0];
    // The same bodies: occurrences of the same prototypes at the same places.
    for (std::size_t k = 0; k < 3; ++k) {
        const tag now = k == 0 ? r0 : k == 1 ? r1 : r2;
        EXPECT_EQ(host::objects::require(now).part, top);
        EXPECT_EQ(where(now), places[k]) << k;
    }
    tag zone = NULL_TAG;
    int type = -1;
    double value = 0;
    ASSERT_EQ(KX_CLEAR_ask_default_clear_zone(again, &zone), 0);
    ASSERT_EQ(KX_MODL_ask_exp_tag_value(zone, &value), 0);
    EXPECT_NEAR(value, 2.5, 1e-12);
    ASSERT_EQ(KX_CLEAR_ask_object_clear_zone(again, r2, &zone, &type), 0);
    EXPECT_EQ(type, 1);
    ASSERT_EQ(KX_MODL_ask_exp_tag_value(zone, &value), 0);
    EXPECT_NEAR(value, 3.75, 1e-12);
    ASSERT_EQ(KX_CLEAR_ask_pair_clear_zone(again, r2, r0, &zone, &type), 0);
    EXPECT_EQ(type, 2);
    // The zone just read is the reopened zp, so this shows that its link to p1 was saved too: 6.35
    // + 1 = 7.35.
    ASSERT_EQ(KX_MODL_edit_exp("p1=6.35"), 0);
    ASSERT_EQ(KX_MODL_ask_exp_tag_value(zone, &value), 0);
    EXPECT_NEAR(value, 7.35, 1e-12);
    int mask = 0;
    ASSERT_EQ(KX_CLEAR_ask_exclude_rules(again, &mask), 0);
    EXPECT_EQ(mask, 5);
    logical yes = 9;
    int kind = 0;
    char* text = nullptr;
    ASSERT_EQ(KX_CLEAR_is_pair_included(again, r1, r0, &yes, &kind, &text), 0);
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(text, "known contact");
    // Freed before the next call, which overwrites the pointer with a new string.
    KX_free(text);
    ASSERT_EQ(KX_CLEAR_is_pair_included(again, r1, r2, &yes, &kind, &text), 0);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(text, "check anyway");
    KX_free(text);
}

TEST_F(ClearanceTest, OneUndoTakesBackAListChange) {
    const tag ds = make_dataset("CHECK1");
    const tag first[2] = {bodies_[0], bodies_[1]}, second[1] = {bodies_[2]};
    // Done before the mark, so this is the state that the undo has to bring back.
    ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 1, 2, 2, first), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "list", &mark), 0);
    ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 1, 4, 1, second), 0);
    ASSERT_EQ(KX_CLEAR_set_obj_list(ds, 2, 2, 2, first), 0);
    // Both list changes since the mark go with this one undo: list 1 gets back its type and
    // objects, and list 2, which did not exist at the mark, is gone again, so the count of lists
    // is 1.
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    const List l = read_list(ds, 1);
    EXPECT_EQ(l.type, 2);
    EXPECT_EQ(l.objects, std::vector<tag>(first, first + 2));
    int lists = 0;
    ASSERT_EQ(KX_CLEAR_ask_num_lists(ds, &lists), 0);
    EXPECT_EQ(lists, 1);
}

// The same program through either engine: identical answers, and the
// journal shows which engine's operations ran.
TEST_F(ClearanceTest, EngineSwitchGivesIdenticalResults) {
    // Gathers return codes and answers as plain numbers in a fixed order, so two runs can be
    // compared in one step. The data set's own tag is left out, as it may differ between runs.
    // Counting, finding and cycling are not used here: their operations are named differently in
    // the two engines and would break the name comparison below.
    auto program = [&](const char* name) {
        std::vector<long> answers;
        tag ds = NULL_TAG;
        answers.push_back(KX_CLEAR_create_dataset(top_, name, &ds));
        const tag some[2] = {bodies_[0], bodies_[2]};
        answers.push_back(KX_CLEAR_set_obj_list(ds, 1, 2, 2, some));
        answers.push_back(KX_CLEAR_set_exclude_rules(ds, 9));
        answers.push_back(KX_CLEAR_set_pair_exclusion(ds, bodies_[0], bodies_[1], "known contact"));
        int mask = 0, lists = 0, type = 0, n = 0;
        answers.push_back(KX_CLEAR_ask_exclude_rules(ds, &mask));
        answers.push_back(mask);
        answers.push_back(KX_CLEAR_ask_num_lists(ds, &lists));
        answers.push_back(lists);
        tag* objs = nullptr;
        answers.push_back(KX_CLEAR_ask_obj_list(ds, 1, &type, &n, &objs));
        answers.push_back(type);
        for (int i = 0; i < n; ++i) answers.push_back(objs[i]);
        KX_free(objs);
        logical yes = 0;
        int kind = 0;
        char* text = nullptr;
        answers.push_back(KX_CLEAR_is_pair_included(ds, bodies_[1], bodies_[0], &yes, &kind, &text));
        answers.push_back(yes);
        answers.push_back(kind);
        // -1 keeps a missing text apart from an empty one, whose length is 0.
        answers.push_back(text ? static_cast<long>(std::strlen(text)) : -1);
        KX_free(text);
        answers.push_back(KX_CLEAR_set_exclude_rules(ds, 16));
        // Frees the name, so the second run can create CHECK1 again instead of getting 1185011.
        answers.push_back(KX_CLEAR_delete_dataset(ds));
        return answers;
    };
    host::control::clear_journal();
    const auto current = program("CHECK1");
    const auto current_calls = clearance_calls();
    host::control::set_old_clearance(true);
    // Cleared after the first run's calls were read, so that older_calls and the counts at the end
    // cover the second run alone.
    host::control::clear_journal();
    const auto older = program("CHECK1");
    const auto older_calls = clearance_calls();
    EXPECT_EQ(current, older);
    ASSERT_EQ(current_calls.size(), older_calls.size());
    for (std::size_t i = 0; i < current_calls.size(); ++i) {
        EXPECT_EQ(current_calls[i].rfind("CLEAR_", 0), 0u) << current_calls[i];
        // Compared position by position: the older engine must run the same operations in the same
        // order, for example OLDCLEAR_create_dataset where the current one ran
        // CLEAR_create_dataset.
        EXPECT_EQ("OLD" + current_calls[i], older_calls[i]);
    }
    EXPECT_EQ(host::control::call_count("CLEAR_create_dataset"), 0);
    EXPECT_EQ(host::control::call_count("OLDCLEAR_create_dataset"), 1);
}

}  // namespace
