// Groups and their members through the interface: a user program builds
// programs, methods and geometry groups with operations from the shipped
// templates, places and lists them and walks the tree; the argument, entry
// and tag checks of every function as one table; refused placements roll
// back.
#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cam_fixture.h"
#include "host/apps/machining/cam.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "kx_ncgroup.h"
#include "kx_oper.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace {

using namespace camtest;

// The host's record and the interface's are the same record.
static_assert(offsetof(KX_NCGROUP_accept_detail_t, reason) == offsetof(NCGRP_accept_detail_t, reason));
// The host fills the caller's own record through its pointer, as the can-accept test checks, so
// each field must sit at the same offset in both types.
static_assert(offsetof(KX_NCGROUP_accept_detail_t, text) == offsetof(NCGRP_accept_detail_t, text));
// Equal offsets alone would miss a last field that is longer on the host's side; the size check
// covers that tail.
static_assert(sizeof(KX_NCGROUP_accept_detail_t) == sizeof(NCGRP_accept_detail_t));

// Counts the undo marks now on the host's list. Tests take the number before a call and again
// after it: an equal count means a mark set during the call was removed, whether the call
// succeeded or was rolled back.
std::size_t ncg_marks() { return host::undo::marks().size(); }

// Gives each test a CAM session and the root tag of every view. The helpers wrap the interface
// calls that the tests repeat and report failures through non-fatal checks, because a function
// that returns a value cannot use the ASSERT macros.
class NcgTest : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        // A fatal failure inside a helper returns from that helper alone. The wrapper makes it
        // leave SetUp too, so the roots are not read from a setup that does not exist.
        ASSERT_NO_FATAL_FAILURE(session());
        void* setup = TAG_ask_pointer_of_tag(SETUP_ask_current_setup());
        // The loop counter is the view number itself, so root_ can be indexed with the same
        // CAM_VIEW constants that the host takes.
        for (int v = 0; v < CAM_VIEW_COUNT; ++v) root_[v] = OM_ask_object_tag(SETUP_ask_root(setup, v));
    }
    // An operation from the shipped template, as the operation creator
    // makes one.
    static tag operation() {
        // Stays NULL_TAG if the creation fails without writing it, which lets a caller test the
        // result.
        tag made = NULL_TAG;
        EXPECT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &made), 0);
        return made;
    }
    // Returns a group's direct members in their listed order. The interface's array is copied into
    // a vector and released here, so callers own nothing and can compare lists with ==.
    static std::vector<tag> members(tag group) {
        // Starts at -1 so that a failed call that writes nothing is not taken for a filled list.
        int n = -1;
        tag* list = nullptr;
        EXPECT_EQ(KX_NCGROUP_ask_member_list(group, &n, &list), 0);
        // With n = 2 this copies two tags. With n = 0 or the initial -1 the range is empty and a
        // null list is not read.
        std::vector<tag> out(list, list + (n > 0 ? n : 0));
        KX_free(list);
        return out;
    }
    // Asks the host directly instead of going through the interface under test, so the check does
    // not depend on the functions it judges. A missing parent comes back as NULL_TAG.
    static tag view_parent(tag oper, int view) {
        void* p = OPR_ask_parent_in_view(TAG_ask_pointer_of_tag(oper), view);
        return p ? OM_ask_object_tag(p) : NULL_TAG;
    }
    // Indexed by view number and filled in SetUp, after the session exists.
    tag root_[CAM_VIEW_COUNT] = {};
};

// The walk's routine, scripted per member: the answers of a table (true
// for a member not in it) and the members in the order met.
struct NcgScript {
    // Holds just the exceptions: a member without an entry is answered with 1, so an empty table
    // walks the whole tree.
    std::map<tag, logical> answers;
    // Includes members answered with 0, since a member is recorded before its answer is looked up.
    std::vector<tag> met;
};
// The data pointer must be an NcgScript and is used without a null check. The table and entry
// tests pass nullptr only where the call is expected to fail before the walk starts.
logical ncg_scripted(tag member, void* data) {
    auto* s = static_cast<NcgScript*>(data);
    s->met.push_back(member);
    const auto it = s->answers.find(member);
    return it == s->answers.end() ? 1 : it->second;
}

// Runs the normal path from end to end: create, place, reorder, query, walk. Each stage relies on
// the tree the one before it left, so a change to the placements also changes the expected lists,
// indexes and walk orders further down.
TEST_F(NcgTest, AUserProgramBuildsPlacesListsAndWalksTheTree) {
    tag prog = NULL_TAG, sub = NULL_TAG, meth = NULL_TAG, geom = NULL_TAG;
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog), 0);
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &sub), 0);
    ASSERT_EQ(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &meth), 0);
    ASSERT_EQ(KX_NCGEOM_create("mill_planar", "MCS", &geom), 0);
    const tag op1 = operation(), op2 = operation(), op3 = operation();
    ASSERT_NE(op3, NULL_TAG);
    // Made from the templates, placed nowhere yet.
    EXPECT_EQ(host::objects::require(prog).name.str(), "PROGRAM");
    // The second group from the same template gets a suffix to keep its name distinct. The name
    // search below depends on this, and so on prog being created before sub.
    EXPECT_EQ(host::objects::require(sub).name.str(), "PROGRAM_1");
    EXPECT_EQ(OM_ask_class(meth), OM_ask_class_of_name("NCMTHD_c"));
    EXPECT_EQ(OM_ask_class(geom), OM_ask_class_of_name("NCGEOM_c"));
    // Starts at a value that is not the expected answer, so the NULL_TAG below must have been
    // written by the call. A group placed nowhere is a valid question: status 0 and no root.
    tag root = 7;
    EXPECT_EQ(KX_NCGROUP_ask_root_of_object(prog, &root), 0);
    EXPECT_EQ(root, NULL_TAG);

    // Taken after the creations, so the comparisons below cover the placements, queries and walks
    // alone.
    const std::size_t marks = ncg_marks();
    // Accepting appends to the end of the group's list. The program root already holds one member,
    // so prog comes second there; prog then gets sub and op1, in that order.
    ASSERT_EQ(KX_NCGROUP_accept_member(root_[CAM_VIEW_PROGRAM], prog), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(prog, sub), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(prog, op1), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(sub, op2), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(root_[CAM_VIEW_METHOD], meth), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(root_[CAM_VIEW_GEOMETRY], geom), 0);
    // An operation can have one parent in each view at the same time. op3 gets its method and
    // geometry parents here, although it has no program parent until the insert below.
    for (tag op : {op1, op2, op3}) {
        ASSERT_EQ(KX_NCGROUP_accept_member(meth, op), 0);
        ASSERT_EQ(KX_NCGROUP_accept_member(geom, op), 0);
    }
    // Before and after a reference member.
    ASSERT_EQ(KX_NCGROUP_insert_member(sub, op3, op2, 0), 0);
    // Position 0 puts the object before the reference: sub held [op2] and now holds [op3, op2].
    EXPECT_EQ(members(sub), (std::vector<tag>{op3, op2}));
    // op3 is already a member here, so the insert moves it instead of listing it twice: position 1
    // places it after op2.
    ASSERT_EQ(KX_NCGROUP_insert_member(sub, op3, op2, 1), 0);
    EXPECT_EQ(members(sub), (std::vector<tag>{op2, op3}));
    EXPECT_EQ(members(prog), (std::vector<tag>{sub, op1}));
    // The method group keeps the order of its own placements; reordering op3 in the program view
    // does not affect it.
    EXPECT_EQ(members(meth), (std::vector<tag>{op1, op2, op3}));
    EXPECT_EQ(ncg_marks(), marks);

    // Queries of the tree.
    EXPECT_EQ(KX_NCGROUP_ask_root_of_object(sub, &root), 0);
    // The answer is the top of the tree and not the direct parent, which for sub is prog.
    EXPECT_EQ(root, root_[CAM_VIEW_PROGRAM]);
    tag found = NULL_TAG;
    // The name was given as PROGRAM_1, so this lower-case search shows that case is ignored. The
    // match lies two levels below the root, so the search also goes down into subgroups.
    EXPECT_EQ(KX_NCGROUP_ask_object_of_name(root_[CAM_VIEW_PROGRAM], "program_1", &found), 0);
    EXPECT_EQ(found, sub);
    // A name that is not found is no error: the status is 0 and the output is overwritten with
    // NULL_TAG, replacing the sub found just before.
    EXPECT_EQ(KX_NCGROUP_ask_object_of_name(prog, "NO_SUCH", &found), 0);
    EXPECT_EQ(found, NULL_TAG);
    logical is = 0;
    int index = 99;
    EXPECT_EQ(KX_NCGROUP_is_a_member(prog, op1, &is, &index), 0);
    EXPECT_EQ(is, 1);
    // Indexes count from 0: prog holds [sub, op1], so op1 is at 1.
    EXPECT_EQ(index, 1);
    index = 99;
    // A member of a subgroup only: false, the index as it was.
    EXPECT_EQ(KX_NCGROUP_is_a_member(prog, op3, &is, &index), 0);
    EXPECT_EQ(is, 0);
    EXPECT_EQ(index, 99);
    tag member = 7;
    EXPECT_EQ(KX_NCGROUP_ask_member_in_list(sub, 1, &member), 0);
    EXPECT_EQ(member, op3);
    // sub has two members, so index 2 is one past the end. That gives status 0 and NULL_TAG,
    // unlike a negative index, which the table below expects to be refused as an argument error.
    EXPECT_EQ(KX_NCGROUP_ask_member_in_list(sub, 2, &member), 0);
    EXPECT_EQ(member, NULL_TAG);

    // The walk from the program root: NONE, PROGRAM, PROGRAM_1, op2, op3, op1.
    const tag none = members(root_[CAM_VIEW_PROGRAM])[0];
    // One walk to run: the answers to give and the members that must be met, in order.
    struct Walk {
        const char* what;
        std::map<tag, logical> answers;
        std::vector<tag> met;
    };
    // The walk meets a group before its members and finishes a subgroup before going on to the
    // next sibling. An answer of 0 drops whatever lies below that member and the siblings after
    // it, then resumes one level up. Thus 0 at op2 skips op3 but still reaches op1, while 0 at sub
    // loses op2, op3 and op1. At op3, the last in its group, it skips nothing.
    const Walk walks[] = {
        {"every member", {}, {none, prog, sub, op2, op3, op1}},
        {"false at a subgroup's first member skips that subgroup only", {{op2, 0}}, {none, prog, sub, op2, op1}},
        {"false at a subgroup skips it and the rest of its group", {{sub, 0}}, {none, prog, sub}},
        {"false at the first member of the root ends the walk", {{none, 0}}, {none}},
        {"false at an operation with nothing after it", {{op3, 0}}, {none, prog, sub, op2, op3, op1}},
    };
    for (const Walk& w : walks) {
        // Built anew for each walk so that the list of members met starts empty.
        NcgScript script{w.answers, {}};
        // A walk cut short by its routine still returns 0; pruning is not reported as a failure.
        EXPECT_EQ(KX_NCGROUP_cycle_members(root_[CAM_VIEW_PROGRAM], ncg_scripted, &script), 0) << w.what;
        EXPECT_EQ(script.met, w.met) << w.what;
    }
    EXPECT_EQ(ncg_marks(), marks);
}

// Accepting an operation that already has a parent in that view moves it. The program parent
// changes from p1 to p2 and p1 loses the member, while the method parent stays and the geometry
// view, where it was never placed, remains without one.
TEST_F(NcgTest, MovingAnOperationBetweenProgramsLeavesItsOtherViews) {
    tag p1 = NULL_TAG, p2 = NULL_TAG, meth = NULL_TAG;
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &p1), 0);
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &p2), 0);
    ASSERT_EQ(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &meth), 0);
    const tag op = operation();
    ASSERT_EQ(KX_NCGROUP_accept_member(p1, op), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(meth, op), 0);
    ASSERT_EQ(KX_NCGROUP_accept_member(p2, op), 0);
    EXPECT_EQ(view_parent(op, CAM_VIEW_PROGRAM), p2);
    EXPECT_EQ(view_parent(op, CAM_VIEW_METHOD), meth);
    EXPECT_EQ(view_parent(op, CAM_VIEW_GEOMETRY), NULL_TAG);
    EXPECT_EQ(members(p1), std::vector<tag>{});
    // Both outputs start with wrong values, a count of 5 and a pointer that is not null, so the 0
    // and nullptr below can come only from the call. The odd pointer is compared but not read
    // through.
    int n = 5;
    tag* list = reinterpret_cast<tag*>(&n);
    EXPECT_EQ(KX_NCGROUP_ask_member_list(p1, &n, &list), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, nullptr);
}

// This query takes objects outside the CAM tree as well: a body gets status 0 and the answer 0,
// whereas the placing and walking functions refuse the same kind of tag with 1345006.
TEST_F(NcgTest, IsGroupAnswersForAnyLiveObject) {
    double corner[3] = {200, 0, 0};
    const char* edges[3] = {"10", "20", "30"};
    tag feature = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
    tag prog = NULL_TAG;
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog), 0);
    // An expected answer of 7 means the output must be left as it was, because 7 is what the loop
    // stores before each call.
    struct Case {
        const char* what;
        tag object;
        int code;
        logical answer;
    };
    // Covers live objects that are not groups, live groups, and tags without an object. The last
    // tag is taken beyond the next one the host would give out, so no object has it yet.
    const Case cases[] = {
        {"a body", body, 0, 0},
        {"an operation", operation(), 0, 0},
        {"the setup", SETUP_ask_current_setup(), 0, 0},
        {"a program group", prog, 0, 1},
        {"a root", root_[CAM_VIEW_GEOMETRY], 0, 1},
        {"tag 0", NULL_TAG, 1345006, 7},
        {"a tag of no object", host::objects::next_tag() + 10, 1345006, 7},
    };
    for (const Case& c : cases) {
        logical answer = 7;
        EXPECT_EQ(KX_NCGROUP_is_group(c.object, &answer), c.code) << c.what;
        EXPECT_EQ(answer, c.answer) << c.what;
    }
}

// A refusal is an answer here, not an error: the call returns 0, sets the answer to 0 and explains
// itself in the detail. Placing a member that does not fit raises 1845005 instead.
TEST_F(NcgTest, CanAcceptHandsTheCallersDetailToTheHost) {
    tag prog = NULL_TAG, meth = NULL_TAG;
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog), 0);
    ASSERT_EQ(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &meth), 0);
    KX_NCGROUP_accept_detail_t detail{-1, "x"};
    logical can = 7;
    // The journal is switched on and cleared after the groups are made, so the call count below
    // covers the query alone.
    ctl::set_journal(true);
    ctl::clear_journal();
    EXPECT_EQ(KX_NCGROUP_can_accept_member(prog, meth, &can, &detail), 0);
    EXPECT_EQ(can, 0);
    EXPECT_EQ(detail.reason, NCGRP_WRONG_KIND);
    EXPECT_STRNE(detail.text, "");
    // Has to be fatal, because the next line reads the first recorded call.
    ASSERT_EQ(ctl::call_count("NCGRP_can_accept"), 1);
    // The journal keeps arguments as 64-bit integers, so the address is converted before
    // comparing. Equality proves that the host got the caller's record itself and not a temporary
    // copy.
    EXPECT_EQ(ctl::calls("NCGRP_can_accept")[0].arg[2], static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(&detail)));
    EXPECT_EQ(KX_NCGROUP_can_accept_member(prog, operation(), &can, &detail), 0);
    EXPECT_EQ(can, 1);
    // The same record is used again, so the reason from the refusal must be overwritten when the
    // answer is yes.
    EXPECT_EQ(detail.reason, NCGRP_ACCEPTED);
}

// ---- Checks of every function ----------------------------------------------------

struct NcgRow {
    const char* what;
    // Called with the program group as good and an operation as other. A row uses what it needs
    // and supplies the bad argument itself.
    std::function<int(tag good, tag other)> call;
    int code;
};

// Checks both the code of each bad call and that the call changed nothing. The codes follow the
// stages a call goes through: 1345000 for null or range, 1345006 for the tag, 1345007 for the
// class, 1345003 for a template that is not found and 1845005 for a refused placement.
TEST_F(NcgTest, ArgumentTagAndClassChecksAsOneTable) {
    tag prog = NULL_TAG;
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog), 0);
    const tag op = operation();
    const tag setup = SETUP_ask_current_setup();
    double corner[3] = {200, 0, 0};
    const char* edges[3] = {"10", "20", "30"};
    tag feature = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
    ASSERT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
    // Static, so that the lambdas in the table can use these outputs without capturing them.
    static logical flag;
    static int count, index;
    static tag out;
    static tag* list;
    static KX_NCGROUP_accept_detail_t detail;
    const auto yes = [](tag, void*) -> logical { return 1; };
    // Tag 0 does not give the same code everywhere. Accept, insert, member_in_list and cycle count
    // it as a missing argument, 1345000, while the queries that take it report a bad tag, 1345006.
    // Keep the two apart when adding rows.
    const std::vector<NcgRow> rows = {
        // Null and range tests.
        {"is_group: no output", [](tag g, tag) { return KX_NCGROUP_is_group(g, nullptr); }, 1345000},
        {"object_of_name: no name", [](tag g, tag) { return KX_NCGROUP_ask_object_of_name(g, nullptr, &out); }, 1345000},
        {"object_of_name: no output", [](tag g, tag) { return KX_NCGROUP_ask_object_of_name(g, "A", nullptr); }, 1345000},
        {"root: no output", [](tag g, tag) { return KX_NCGROUP_ask_root_of_object(g, nullptr); }, 1345000},
        {"can_accept: no answer", [](tag g, tag o) { return KX_NCGROUP_can_accept_member(g, o, nullptr, &detail); }, 1345000},
        {"can_accept: no detail", [](tag g, tag o) { return KX_NCGROUP_can_accept_member(g, o, &flag, nullptr); }, 1345000},
        {"member_list: no count", [](tag g, tag) { return KX_NCGROUP_ask_member_list(g, nullptr, &list); }, 1345000},
        {"member_list: no list", [](tag g, tag) { return KX_NCGROUP_ask_member_list(g, &count, nullptr); }, 1345000},
        {"is_a_member: no answer", [](tag g, tag o) { return KX_NCGROUP_is_a_member(g, o, nullptr, &index); }, 1345000},
        {"is_a_member: no index", [](tag g, tag o) { return KX_NCGROUP_is_a_member(g, o, &flag, nullptr); }, 1345000},
        {"accept: group 0", [](tag, tag o) { return KX_NCGROUP_accept_member(NULL_TAG, o); }, 1345000},
        {"accept: object 0", [](tag g, tag) { return KX_NCGROUP_accept_member(g, NULL_TAG); }, 1345000},
        {"insert: position 2", [](tag g, tag o) { return KX_NCGROUP_insert_member(g, o, o, 2); }, 1345000},
        {"insert: position -1", [](tag g, tag o) { return KX_NCGROUP_insert_member(g, o, o, -1); }, 1345000},
        {"insert: reference 0", [](tag g, tag o) { return KX_NCGROUP_insert_member(g, o, NULL_TAG, 0); }, 1345000},
        {"insert: group 0", [](tag, tag o) { return KX_NCGROUP_insert_member(NULL_TAG, o, o, 1); }, 1345000},
        {"member_in_list: index -1", [](tag g, tag) { return KX_NCGROUP_ask_member_in_list(g, -1, &out); }, 1345000},
        {"member_in_list: group 0", [](tag, tag) { return KX_NCGROUP_ask_member_in_list(NULL_TAG, 0, &out); }, 1345000},
        {"member_in_list: no output", [](tag g, tag) { return KX_NCGROUP_ask_member_in_list(g, 0, nullptr); }, 1345000},
        {"cycle: group 0", [](tag, tag) { return KX_NCGROUP_cycle_members(NULL_TAG, ncg_scripted, nullptr); }, 1345000},
        {"cycle: no routine", [](tag g, tag) { return KX_NCGROUP_cycle_members(g, nullptr, nullptr); }, 1345000},
        {"NCPROG: no output", [](tag, tag) { return KX_NCPROG_create("mill_planar", "PROGRAM", nullptr); }, 1345000},
        {"NCGEOM: no type", [](tag, tag) { return KX_NCGEOM_create(nullptr, "MCS", &out); }, 1345000},
        {"NCMTHD: no subtype", [](tag, tag) { return KX_NCMTHD_create("mill_planar", nullptr, &out); }, 1345000},
        // Tags of no tagged object (a body is none for the CAM tag check).
        {"object_of_name: tag 0", [](tag, tag) { return KX_NCGROUP_ask_object_of_name(NULL_TAG, "A", &out); }, 1345006},
        {"root: tag 0", [](tag, tag) { return KX_NCGROUP_ask_root_of_object(NULL_TAG, &out); }, 1345006},
        {"can_accept: object 0", [](tag g, tag) { return KX_NCGROUP_can_accept_member(g, NULL_TAG, &flag, &detail); }, 1345006},
        {"member_list: tag 0", [](tag, tag) { return KX_NCGROUP_ask_member_list(NULL_TAG, &count, &list); }, 1345006},
        {"is_a_member: group 0", [](tag, tag o) { return KX_NCGROUP_is_a_member(NULL_TAG, o, &flag, &index); }, 1345006},
        // Classes.
        {"object_of_name: an operation", [](tag, tag o) { return KX_NCGROUP_ask_object_of_name(o, "A", &out); }, 1345007},
        {"root: an operation", [](tag, tag o) { return KX_NCGROUP_ask_root_of_object(o, &out); }, 1345007},
        // Creators without such a template.
        {"NCPROG: a method's subtype", [](tag, tag) { return KX_NCPROG_create("mill_planar", "MILL_ROUGH", &out); }, 1345003},
        {"NCGEOM: no such type", [](tag, tag) { return KX_NCGEOM_create("no_type", "MCS", &out); }, 1345003},
    };
    // A copy that can grow: the rows added below capture tags known only in this test.
    std::vector<NcgRow> all = rows;
    const tag op2 = operation();
    // Rows that need the body, the setup or the routine.
    const auto add = [&](const char* what, std::function<int()> f, int code) {
        // Fits a call without parameters to the row's signature by ignoring both tags. The
        // function is captured by value because the parameter f is gone once add returns.
        all.push_back({what, [f](tag, tag) { return f(); }, code});
    };
    add("accept: a body", [=] { return KX_NCGROUP_accept_member(prog, body); }, 1345006);
    add("insert: a body as reference", [=] { return KX_NCGROUP_insert_member(prog, op, body, 0); }, 1345006);
    add("cycle: a body", [=] { return KX_NCGROUP_cycle_members(body, yes, nullptr); }, 1345006);
    add("member_in_list: a body", [=] { return KX_NCGROUP_ask_member_in_list(body, 0, &out); }, 1345006);
    // The setup passes the tag check that a body fails, but it is not a group or a member. Its
    // rows therefore reach the class check and expect 1345007 instead of 1345006.
    add("can_accept: the setup", [=] { return KX_NCGROUP_can_accept_member(setup, op, &flag, &detail); }, 1345007);
    add("member_list: the setup", [=] { return KX_NCGROUP_ask_member_list(setup, &count, &list); }, 1345007);
    add("is_a_member: the setup", [=] { return KX_NCGROUP_is_a_member(prog, setup, &flag, &index); }, 1345007);
    add("accept: the setup", [=] { return KX_NCGROUP_accept_member(setup, op); }, 1345007);
    add("insert: the setup as reference", [=] { return KX_NCGROUP_insert_member(prog, op, setup, 1); }, 1345007);
    add("member_in_list: the setup", [=] { return KX_NCGROUP_ask_member_in_list(setup, 0, &out); }, 1345007);
    add("cycle: the setup", [=] { return KX_NCGROUP_cycle_members(setup, yes, nullptr); }, 1345007);
    // Refused placements.
    add("accept: an operation into an operation",
        [=] { return KX_NCGROUP_accept_member(op, op2); }, 1845005);
    // Both tags are valid groups, so the argument, tag and class checks pass and the refusal comes
    // from the placement: a method root does not take a program.
    add("accept: a program into a method root",
        [=] { return KX_NCGROUP_accept_member(root_[CAM_VIEW_METHOD], prog); }, 1845005);
    // The program root is a real group and 1 is a valid position, so what is left to refuse is
    // that it is not in prog's list.
    add("insert: a reference that is no member",
        [=] { return KX_NCGROUP_insert_member(prog, op, root_[CAM_VIEW_PROGRAM], 1); }, 1845005);

    // The state is recorded anew for each row, so a row that does change something is reported
    // under its own name and does not make the later rows fail too.
    for (const NcgRow& r : all) {
        const std::size_t live = host::objects::live_objects().size();
        const std::size_t marks = ncg_marks();
        const std::vector<tag> prog_members = members(prog);
        const std::vector<tag> root_members = members(root_[CAM_VIEW_PROGRAM]);
        // Cleared after the snapshots, because the member lists are themselves read through the
        // interface and must not add to the log being checked.
        ctl::clear_log();
        out = 7;
        EXPECT_EQ(r.call(prog, op), r.code) << r.what;
        // These failures are reported by their code alone and write nothing to the log, unlike a
        // call without a session, which the entry test expects to be logged.
        EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{}) << r.what;
        EXPECT_EQ(host::objects::live_objects().size(), live) << r.what;
        EXPECT_EQ(ncg_marks(), marks) << r.what;
        EXPECT_EQ(members(prog), prog_members) << r.what;
        EXPECT_EQ(members(root_[CAM_VIEW_PROGRAM]), root_members) << r.what;
    }
}

// Follows one refusal through the host's journal. The refusal comes from the attempted placement
// itself, so the error is raised after it and the undo to the mark must follow the error; without
// that last step the mark would stay on the list.
TEST_F(NcgTest, ARefusedPlacementRaises1845005AndRollsBack) {
    tag prog = NULL_TAG, meth = NULL_TAG;
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog), 0);
    ASSERT_EQ(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &meth), 0);
    ctl::set_journal(true);
    ctl::clear_journal();
    const std::size_t marks = ncg_marks();
    EXPECT_EQ(KX_NCGROUP_accept_member(meth, prog), 1845005);
    EXPECT_TRUE(ctl::called_before("PARAM_place", "ERROR_raise"));
    // Must stop the test if nothing was raised, since the next line reads the first entry.
    ASSERT_EQ(ctl::call_count("ERROR_raise"), 1);
    EXPECT_EQ(ctl::calls("ERROR_raise")[0].arg[0], 1845005);
    EXPECT_TRUE(ctl::called_before("ERROR_raise", "UNDO_JQ_undo_to_mark"));
    EXPECT_EQ(ncg_marks(), marks);
    char text[133] = "";
    EXPECT_EQ(KX_get_fail_message(1845005, text), 1);  // no text of the interface's
}

// Uses no fixture, because its first part needs the library before initialisation and its second
// part needs a part without a CAM session. CamTest's set-up here would open one.
TEST(NcgEntry, EveryFunctionMakesTheFullEntryChecksNamingItself) {
    kx_reset_session_for_tests();
    ctl::reset();
    kxtest::ScratchCwd dir{"kx_ncg_"};
    // Before everything, even initialisation: the null and range tests.
    tag none = 7;
    // All four calls run while the list is built, before the first comparison. The tags of 1 stand
    // for no object; they do no harm because the null and range tests return before a tag is
    // looked up.
    for (int st : {KX_NCGROUP_insert_member(1, 1, 1, 2), KX_NCGROUP_ask_member_in_list(1, -1, &none),
                   KX_NCGROUP_accept_member(NULL_TAG, 1), KX_NCPROG_create("mill_planar", "PROGRAM", nullptr)})
        EXPECT_EQ(st, 1345000);
    EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{});
    EXPECT_EQ(none, 7u);
    // From here on the library is initialised and has a part, but no CAM session is opened, which
    // is the one condition the calls below are to report.
    ASSERT_EQ(KX_initialize(), 0);
    tag part = NULL_TAG;
    ASSERT_EQ(KX_PART_new("ncg_entry.prt", KX_PART_METRIC, &part), 0);
    logical flag = 0;
    int count = 0, index = 0;
    tag out = NULL_TAG;
    tag* list = nullptr;
    KX_NCGROUP_accept_detail_t detail{};
    const tag t = part;  // any tag: the checks come first
    // The name serves both as the label of a failure and as part of the expected log line, so it
    // must match the function called beside it.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"KX_NCGROUP_is_group", [&] { return KX_NCGROUP_is_group(t, &flag); }},
        {"KX_NCGROUP_ask_object_of_name", [&] { return KX_NCGROUP_ask_object_of_name(t, "A", &out); }},
        {"KX_NCGROUP_ask_root_of_object", [&] { return KX_NCGROUP_ask_root_of_object(t, &out); }},
        {"KX_NCGROUP_can_accept_member", [&] { return KX_NCGROUP_can_accept_member(t, t, &flag, &detail); }},
        {"KX_NCGROUP_ask_member_list", [&] { return KX_NCGROUP_ask_member_list(t, &count, &list); }},
        {"KX_NCGROUP_is_a_member", [&] { return KX_NCGROUP_is_a_member(t, t, &flag, &index); }},
        {"KX_NCGROUP_accept_member", [&] { return KX_NCGROUP_accept_member(t, t); }},
        {"KX_NCGROUP_insert_member", [&] { return KX_NCGROUP_insert_member(t, t, t, 0); }},
        {"KX_NCGROUP_ask_member_in_list", [&] { return KX_NCGROUP_ask_member_in_list(t, 0, &out); }},
        {"KX_NCGROUP_cycle_members", [&] { return KX_NCGROUP_cycle_members(t, ncg_scripted, nullptr); }},
        {"KX_NCPROG_create", [&] { return KX_NCPROG_create("a", "b", &out); }},
        {"KX_NCGEOM_create", [&] { return KX_NCGEOM_create("a", "b", &out); }},
        {"KX_NCMTHD_create", [&] { return KX_NCMTHD_create("a", "b", &out); }},
    };
    for (const auto& [name, call] : calls) {
        ctl::clear_log();
        out = 7;
        // The part is no CAM object and "a", "b" name no template. Getting 1345004 instead of a
        // tag, class or template code shows that the session is checked before all of those.
        EXPECT_EQ(call(), 1345004) << name;
        // Exactly two lines are expected, a heading and the function's own name, so the log is
        // cleared before each call.
        EXPECT_EQ(ctl::log_lines(), (std::vector<std::string>{"CAM KESTRIX EXTENSION ERROR",
                                                              std::string("Function ") + name +
                                                                  " called with no active CAM session"}))
            << name;
        // A call refused at entry must leave its output alone; for functions that do not take this
        // variable the check holds anyway.
        EXPECT_EQ(out, 7u) << name;
    }
}

}  // namespace
