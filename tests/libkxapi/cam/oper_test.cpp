// Operations through the interface: the groups each operation stands in,
// its states, type and mode, the gouge check against a block, the deletion
// of its tool path, a user-defined operation's run through the fixture
// library (tests/data/cam_udop.c), the debug traces, and the argument,
// entry and tag checks as one table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cam_fixture.h"
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/machining.h"
#include "host/model/feature/undo.h"
#include "host/platform/support/support.h"
#include "host/store/parts/rm.h"
#include "kx_dpud.h"
#include "kx_ncgroup.h"
#include "kx_oper.h"
#include "kx_udop.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace {

using namespace camtest;

// Count of the undo marks now standing. Tests take it before a call and again after it, so a mark
// that a refused or failed call left behind shows as a difference.
std::size_t opr_marks() { return host::undo::marks().size(); }

// The fixture library's settings and records.
struct OprUdopLib {
    using Set = void (*)(int, const double*, const double*, int);
    using Get = void (*)(void**, void**, void**, char*, int*, int*, int*);
    // Declared before set and get because members are initialised in declaration order and both
    // initialisers read it. If the library cannot be loaded it is null, and the two functions stay
    // null as well.
    void* handle = dlopen(KX_TEST_CAM_UDOP, RTLD_NOW | RTLD_LOCAL);
    // Takes the number of points, their coordinates as flat x, y, z triples, the tool axis and the
    // answer the routine is to return. The count governs how much is used: with six numbers and a
    // count of 1, only the first point goes to the path.
    Set set = handle ? reinterpret_cast<Set>(dlsym(handle, "udop_fixture_set")) : nullptr;
    // Reads back what the routine recorded on its run: the three pointers, the name, the purpose,
    // the number of calls and the number of failed ones.
    Get get = handle ? reinterpret_cast<Get>(dlsym(handle, "udop_fixture_get")) : nullptr;
    // Gives back the one reference taken by dlopen. The test for null is needed because dlclose
    // must get a handle that dlopen returned.
    ~OprUdopLib() {
        if (handle) dlclose(handle);
    }
};

// Fixture for tests that need an open CAM session. Its helpers build operations, groups and blocks
// through the interface, and wrap host routines that report errors by raising, so that a test sees
// a plain code or value instead of a jump.
class OprTest : public CamTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, as session() works on what it prepares. A fatal
        // failure inside session() would return from session() alone; the macro passes it on, and
        // GoogleTest then skips the test body.
        CamTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(session());
    }
    // A group of the kind from the shipped templates.
    static tag group(int kind, const char* type, const char* subtype) {
        tag made = NULL_TAG;
        // The template routine is called directly and may raise, so it runs inside a frame that
        // turns an error into a status. The assignment happens after a normal return, so a failed
        // creation leaves NULL_TAG for the caller.
        EXPECT_EQ(kx::frame([&] { made = kx::cam::create_object_from_template(type, subtype, kind); }), 0);
        return made;
    }
    // The pointer behind a tag, which for an operation is the handle that the OPER_t* functions
    // take.
    static void* ptr(tag t) { return TAG_ask_pointer_of_tag(t); }
    static int generate(tag op) {
        // Runs the generation and folds the outcome into one number: 0 if nothing was raised,
        // otherwise the raised code, such as CAM_ERR_USER_OPERATION_FAILED when the routine
        // answers -1.
        const std::optional<int> code = ctl::raised_code([&] { CAM_OPER_generate_path(op); });
        return code ? *code : 0;
    }
    static int events(tag op) {
        // Starts at -1 so that a query that raised cannot be taken for an empty path, which counts
        // 0.
        int n = -1;
        EXPECT_FALSE(ctl::raised_code([&] { n = CAM_PATH_ask_event_count(op); }));
        return n;
    }
    // A user-defined operation whose routine is the fixture's.
    static tag user_defined() {
        tag op = NULL_TAG;
        EXPECT_EQ(KX_OPER_create("user_defined", "USER_DEFINED", &op), 0);
        // Names the same library that lib_ has open, so the points and the answer given to
        // lib_.set are what the routine works with when the host runs it.
        ctl::set_cam_param_text(op, "user_exit", KX_TEST_CAM_UDOP);
        return op;
    }
    // A body of the kernel: a block of the size with its corner given.
    static tag block(double x, double y, double z, const char* dx, const char* dy, const char* dz) {
        // The block grows from this corner along the positive axes: corner (10, 20, 0) with edges
        // 100, 100 and 20 fills x 10 to 110, y 20 to 120 and z 0 to 20.
        double corner[3] = {x, y, z};
        const char* edges[3] = {dx, dy, dz};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
        // Creation yields the feature, while the gouge check is given bodies, hence this second
        // step.
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    // A member of the fixture, so GoogleTest makes a new one for each test, and the library is
    // opened and closed around it.
    OprUdopLib lib_;
};

TEST_F(OprTest, ViewQueriesAnswerTheGroupsTheOperationWasPlacedIn) {
    tag op = NULL_TAG, prog = NULL_TAG, prog2 = NULL_TAG, meth = NULL_TAG, geom = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &op), 0);
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog), 0);
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog2), 0);
    ASSERT_EQ(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &meth), 0);
    ASSERT_EQ(KX_NCGEOM_create("mill_planar", "WORKPIECE", &geom), 0);
    // Made through the template helper with kind 3, the kind whose groups the cutter view answers,
    // as the table below shows.
    const tag tool = group(3, "mill_planar", "MILL");
    // Placed nowhere yet: no group in any view.
    tag g = 99;
    // g was set to 99, so NULL_TAG afterwards proves that the call wrote its output and did not
    // merely return 0.
    EXPECT_EQ(KX_OPER_ask_program_group(op, &g), 0);
    EXPECT_EQ(g, NULL_TAG);
    // One call serves the four kinds: no view is named, and the kind of the group decides which of
    // the operation's views it fills. The order of the four does not matter to the queries below.
    for (tag t : {prog, meth, geom, tool}) ASSERT_EQ(KX_NCGROUP_accept_member(t, op), 0);
    using Query = int (*)(tag, tag*);
    const std::pair<Query, tag> views[] = {{KX_OPER_ask_program_group, prog},
                                           {KX_OPER_ask_method_group, meth},
                                           {KX_OPER_ask_geom_group, geom},
                                           {KX_OPER_ask_cutter_group, tool}};
    for (const auto& [query, want] : views) {
        // Cleared before each query, so that an answer left from the view before cannot stand in
        // for one that was not written.
        g = NULL_TAG;
        EXPECT_EQ(query(op, &g), 0);
        EXPECT_EQ(g, want);
    }
    // Moved to another program, it keeps its method group.
    ASSERT_EQ(KX_NCGROUP_accept_member(prog2, op), 0);
    // Accepting the operation into prog2 replaces prog in the program view; an operation stands in
    // one group per view.
    EXPECT_EQ(KX_OPER_ask_program_group(op, &g), 0);
    EXPECT_EQ(g, prog2);
    EXPECT_EQ(KX_OPER_ask_method_group(op, &g), 0);
    EXPECT_EQ(g, meth);
}

TEST_F(OprTest, TypeAndModeAndTheModesTheHostMayAnswer) {
    tag mill = NULL_TAG, drill = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("mill_planar", "FACE_MILLING", &mill), 0);
    ASSERT_EQ(KX_OPER_create("drill", "PECK_DRILLING", &drill), 0);
    const tag udop = user_defined();
    // The mode starts at -5, a value the function does not answer, since its answers run from 0 to
    // 5.
    int type = 0, mode = -5;
    const std::tuple<tag, int, int> table[] = {{mill, 120, 1}, {drill, 212, 2}, {udop, 900, 5}};
    for (const auto& [op, want_type, want_mode] : table) {
        EXPECT_EQ(KX_OPER_ask_oper_type(op, &type), 0);
        EXPECT_EQ(type, want_type);
        EXPECT_EQ(KX_OPER_ask_machining_mode(op, &mode), 0);
        EXPECT_EQ(mode, want_mode);
    }
    // Host modes outside 1 to 5 are answered as 0, the others as they are.
    for (int host_mode : {0, 6, -1, 1, 3, 5}) {
        // The scripted answer takes the place of the host's own, which for this operation was 1
        // above, and the next turn of the loop replaces it again.
        ctl::script_oper_answer(mill, ctl::OperAnswer::Mode, host_mode);
        mode = -5;
        EXPECT_EQ(KX_OPER_ask_machining_mode(mill, &mode), 0);
        // So 6 and -1 both come back as 0 with status 0, while 1, 3 and 5 pass unchanged. A mode
        // out of range is not an error to the caller.
        EXPECT_EQ(mode, host_mode >= 1 && host_mode <= 5 ? host_mode : 0) << host_mode;
    }
}

TEST_F(OprTest, StatusSetsItsThreeBitsAndKeepsTheCallersBits) {
    const tag op = user_defined();
    const double pts[] = {0, 0, 50, 10, 0, 50};
    const double axis[] = {0, 0, 1};
    lib_.set(2, pts, axis, 0);
    // Everything set except the lowest three bits. Nothing has been generated yet, so those three
    // stay clear and the other 29 must come back untouched.
    operation_status status = 0xFFFFFFF8u;
    EXPECT_EQ(KX_OPER_ask_status(op, &status), 0);
    EXPECT_EQ(status, 0xFFFFFFF8u);
    ASSERT_EQ(generate(op), 0);
    status = 0xA5A5A5A7u;  // all three set beforehand: only the states count
    EXPECT_EQ(KX_OPER_ask_status(op, &status), 0);
    // The low byte goes from A7 (1010 0111) to A1 (1010 0001): bit 0 for generated is set, bits 1
    // and 2 are cleared although the caller had them set, and the rest is kept.
    EXPECT_EQ(status, 0xA5A5A5A1u);
    // Edited after the generation, then output.
    ctl::set_cam_param_real(op, "stock", 1.5);
    // Both steps must follow the generation, because generating clears what they set. The changed
    // parameter accounts for bit 1 and this mark for bit 2. The routine takes the pointer, not the
    // tag, and may raise.
    ASSERT_FALSE(ctl::raised_code([&] { OPR_mark_output(ptr(op)); }));
    status = 0;
    EXPECT_EQ(KX_OPER_ask_status(op, &status), 0);
    // 1 for generated, 2 for edited and 4 for output.
    EXPECT_EQ(status, 0x7u);
    // A new generation clears edited and output.
    ASSERT_EQ(generate(op), 0);
    EXPECT_EQ(KX_OPER_ask_status(op, &status), 0);
    EXPECT_EQ(status, 0x1u);
    // A host test answering 2 (not exactly 1) leaves its bit clear.
    ctl::script_oper_answer(op, ctl::OperAnswer::Generated, 2);
    ctl::script_oper_answer(op, ctl::OperAnswer::Output, 1);
    // 1001 in binary: bit 3 belongs to the caller, and bit 0 is a stale generated state that the
    // call has to clear.
    status = 0x9u;
    EXPECT_EQ(KX_OPER_ask_status(op, &status), 0);
    // 1100 in binary: bit 3 is kept, bit 2 comes from the scripted output answer of 1, bit 1 stays
    // clear since the last generation, and bit 0 is cleared because 2 does not count as yes.
    EXPECT_EQ(status, 0xCu);
}

TEST_F(OprTest, NameSelfIpwAndCreate) {
    tag op = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_PROFILE", &op), 0);
    char name[KX_OPER_NAME_SIZE] = "x";
    EXPECT_EQ(KX_OPER_ask_name_from_tag(op, name), 0);
    // A new operation is named after the subtype it was created from.
    EXPECT_STREQ(name, "PLANAR_PROFILE");
    // 7 is neither answer, so the 0 read below must have been written by the call.
    logical ipw = 7;
    EXPECT_EQ(KX_OPER_has_self_ipw(op, &ipw), 0);
    EXPECT_EQ(ipw, 0);
    ctl::set_oper_self_ipw(op, true);
    EXPECT_EQ(KX_OPER_has_self_ipw(op, &ipw), 0);
    EXPECT_EQ(ipw, 1);
    // The host's answer is stored as it is.
    ctl::script_oper_answer(op, ctl::OperAnswer::SelfIpw, 2);
    EXPECT_EQ(KX_OPER_has_self_ipw(op, &ipw), 0);
    // Unlike the status bits, which need an answer of exactly 1, this flag is not reduced to 0 or
    // 1. A caller that compares it with 1 would miss a 2.
    EXPECT_EQ(ipw, 2);
    EXPECT_EQ(RM_ask_entity_type(op), 100);
    // A creation that fails leaves nothing and no mark.
    const std::size_t marks = opr_marks();
    // Taken together with the marks just before the failing call, so that a half-made object or an
    // open mark would show in the comparison.
    const std::size_t live = host::objects::live_objects().size();
    tag none = 7;
    EXPECT_EQ(KX_OPER_create("mill_planar", "NO_SUCH", &none), 1345003);
    // On failure the output keeps the caller's value; it is not set to NULL_TAG.
    EXPECT_EQ(none, 7u);
    EXPECT_EQ(opr_marks(), marks);
    EXPECT_EQ(host::objects::live_objects().size(), live);
}

// A 10 mm tool along the +x wall (x = 110) of a 100 x 100 x 20 block with
// its corner at (10, 20, 0), its axis d from the wall: the depth it enters
// is 5 - d against a part tolerance of 0.25.
TEST_F(OprTest, GougeCasesAsATableOfOffsets) {
    const tag body = block(10, 20, 0, "100", "100", "20");
    const tag tool = group(3, "mill_planar", "MILL");  // diameter 10, corner radius 0
    // The operation carries no diameter of its own, so the check has to find the tool through the
    // group it is placed in next.
    const tag op = user_defined();
    ASSERT_EQ(KX_NCGROUP_accept_member(tool, op), 0);
    ctl::set_cam_param_real(op, "part_tolerance", 0.25);
    ctl::set_oper_part_bodies(op, {body});
    struct Case {
        double x;  // of the tool's axis
        logical gouges;
    };
    // The depth is the tool radius less the offset: 5 - 4.74 = 0.26 is over 0.25 and gouges, while
    // 5 - 4.75 = 0.25 is not over it. The limit case uses numbers that binary floating point holds
    // exactly, so rounding of the input does not decide it.
    const Case cases[] = {
        {110 + 4.74, 1},  // 0.26 deep
        {110 + 4.75, 0},  // 0.25: as deep as the tolerance allows
        {110 + 4.76, 0},  // 0.24
        {110 + 5.5, 0},   // clear of the wall
        {60, 1},          // inside the block
    };
    const double axis[] = {0, 0, 1};
    for (const Case& c : cases) {
        // y from 40 to 100 lies within the block's 20 to 120, and z = 5 is below its top at 20.
        // The tool therefore overlaps the block in those directions throughout, and x alone
        // decides the case.
        const double pts[] = {c.x, 40, 5, c.x, 70, 5, c.x, 100, 5};
        lib_.set(3, pts, axis, 0);
        ASSERT_EQ(generate(op), 0) << c.x;
        // Counted after the generation, which may itself add marks, objects or memory, so that the
        // gouge check alone lies between the two readings.
        const std::size_t marks = opr_marks();
        const std::size_t live = host::objects::live_objects().size();
        const long blocks = CMEM_ask_live_blocks();
        // 9 is neither answer, so a flag left unwritten fails the comparison in both kinds of
        // case.
        logical gouged = 9;
        EXPECT_EQ(KX_OPER_is_path_gouged(op, &gouged), 0) << c.x;
        EXPECT_EQ(gouged, c.gouges) << c.x;
        EXPECT_EQ(opr_marks(), marks);
        EXPECT_EQ(host::objects::live_objects().size(), live);
        EXPECT_EQ(CMEM_ask_live_blocks(), blocks);
        // Compared with zero and not with an earlier count, as no scratch pool may outlive the
        // call that made it.
        EXPECT_EQ(CMEM_ask_live_pools(), 0);
    }
    // The tool comes from the machine-tool group: a 12 mm one gouges at
    // 4.76.
    ctl::set_cam_param_real(tool, "diameter", 12);
    logical gouged = 0;
    EXPECT_EQ(KX_OPER_is_path_gouged(op, &gouged), 0);
    EXPECT_EQ(gouged, 1);
}

TEST_F(OprTest, AFailedGougeCheckDeletesItsPoolAndRollsBack) {
    const tag body = block(10, 20, 0, "100", "100", "20");
    // No tool group and no diameter are given to this operation. The generation does not need
    // them, so the path exists and the refusal comes from the gouge check itself.
    const tag op = user_defined();
    ctl::set_oper_part_bodies(op, {body});
    const double pts[] = {50, 50, 5};
    const double axis[] = {0, 0, 1};
    lib_.set(1, pts, axis, 0);
    ASSERT_EQ(generate(op), 0);
    // No tool diameter anywhere: the host refuses.
    const std::size_t marks = opr_marks();
    logical gouged = 9;
    // The host's own code reaches the caller unchanged.
    EXPECT_EQ(KX_OPER_is_path_gouged(op, &gouged), HOST_ERR_BAD_ARGUMENT);
    // The flag is not written on failure, so a caller must look at the status before reading it.
    EXPECT_EQ(gouged, 9);
    EXPECT_EQ(CMEM_ask_live_pools(), 0);
    EXPECT_EQ(opr_marks(), marks);
}

TEST_F(OprTest, DeleteToolPathEmptiesThePathAndClearsBitZero) {
    const tag op = user_defined();
    const double pts[] = {0, 0, 50};
    const double axis[] = {0, 0, 1};
    lib_.set(1, pts, axis, 0);
    ASSERT_EQ(generate(op), 0);
    // One point gives two events: the routine writes a text record ahead of its motions.
    ASSERT_EQ(events(op), 2);
    EXPECT_EQ(KX_OPER_delete_tool_path(op), 0);
    EXPECT_EQ(events(op), 0);
    operation_status status = 0;
    EXPECT_EQ(KX_OPER_ask_status(op, &status), 0);
    EXPECT_EQ(status, 0u);
    // Without a path: 0, nothing changed.
    EXPECT_EQ(KX_OPER_delete_tool_path(op), 0);
    // Tags it does not take: zero, a body, a group, a tag of no object.
    tag prog = NULL_TAG;
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog), 0);
    // A real object of the kernel, but one that is not an operation.
    const tag body = block(200, 0, 0, "5", "5", "5");
    tag gone = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &gone), 0);
    // Leaves a tag that is not zero yet names no object any more.
    ASSERT_FALSE(ctl::raised_code([&] { host::objects::destroy(gone); }));
    // The four bad tags share one code here, whereas the query functions in the table test below
    // tell them apart with 1345000, 1345006 and 1345007.
    for (tag t : {NULL_TAG, body, prog, gone}) EXPECT_EQ(KX_OPER_delete_tool_path(t), 1105004) << t;
}

TEST_F(OprTest, AUserDefinedOperationsRoutineGetsItsRunAndFillsThePath) {
    const tag op = user_defined();
    const double pts[] = {1, 2, 3, 4, 5, 6};
    const double axis[] = {0, 0, 1};
    lib_.set(2, pts, axis, 0);
    ASSERT_EQ(generate(op), 0);
    void *udop = nullptr, *oper = nullptr, *path = nullptr;
    char name[KX_OPER_NAME_SIZE] = "";
    int purpose = 0, calls = 0, failed = -1;
    lib_.get(&udop, &oper, &path, name, &purpose, &calls, &failed);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(failed, 0);
    // Compared with null and not followed: the host has released its record of the run by the time
    // generate() returns, as the count of live ones further down confirms.
    EXPECT_NE(udop, nullptr);
    EXPECT_EQ(oper, ptr(op));
    EXPECT_EQ(path, oper);  // the handle is its own tool path
    EXPECT_EQ(purpose, KX_UDOP_PURPOSE_GENERATE);
    EXPECT_STREQ(name, "USER_DEFINED");
    // The text and both motions reached the operation's path.
    ASSERT_EQ(events(op), 3);
    int count = 0;
    CAM_path_point_t* points = nullptr;
    ASSERT_FALSE(ctl::raised_code([&] { CAM_PATH_ask_points(op, &count, &points); }));
    // Two points against three events, since the text record has no position.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[1].point[0], 4);
    EXPECT_EQ(points[1].point[2], 6);
    // The host allocated the array for the caller, who must release it with SM_free.
    SM_free(points);
    EXPECT_EQ(ctl::live_udops(), 0);
    // A routine that answers -1 leaves the path as it was.
    lib_.set(0, pts, axis, -1);
    // The routine was told to add no points and to answer -1. The three events counted next are
    // those of the earlier run, so a failed run does not cost the operation its old path.
    EXPECT_EQ(generate(op), CAM_ERR_USER_OPERATION_FAILED);
    EXPECT_EQ(events(op), 3);
    // The entry is TEXT user_entry: one the library lacks does not run.
    lib_.set(1, pts, axis, 0);
    ctl::set_cam_param_text(op, "user_entry", "no_such_entry");
    // The fixture is set to one point, which would leave two events had the routine run. Finding
    // three shows that it did not.
    EXPECT_EQ(generate(op), 3145002);
    EXPECT_EQ(events(op), 3);
    ctl::set_cam_param_text(op, "user_entry", "udop_exit");
    EXPECT_EQ(generate(op), 0);
    // A successful run replaces the old path and does not add to it: text and one motion make 2,
    // not 3 + 2.
    EXPECT_EQ(events(op), 2);
    // Covers the failed runs as well: they too must have released their record.
    EXPECT_EQ(ctl::live_udops(), 0);
}

TEST_F(OprTest, TheHandleFunctionsAnswerPositionCodesAndThePathIsTheHandle) {
    const tag op = user_defined();
    auto* handle = static_cast<OPER_t*>(ptr(op));
    tool_path_id path = nullptr;
    EXPECT_EQ(KX_OPER_ask_path(handle, &path), 0);
    // A tool path id is the operation's pointer under another type, so there is no separate object
    // to release.
    EXPECT_EQ(path, static_cast<void*>(handle));
    char name[KX_OPER_NAME_SIZE] = "";
    EXPECT_EQ(KX_OPER_ask_name(handle, name), 0);
    EXPECT_STREQ(name, "USER_DEFINED");
    void* param = ctl::make_exit_param(handle, CAM_EXIT_OPERATION, op);
    OPER_t* got = nullptr;
    EXPECT_EQ(KX_OPER_ask_oper(param, &got), 0);
    EXPECT_EQ(got, handle);
    ctl::drop_exit_param(param);
    // A parameter the host has no operation for: a null handle, status 0.
    got = handle;
    // The address of a local stands for a parameter the host did not make. got held the handle
    // before the call, so null shows that the output is cleared and not skipped.
    EXPECT_EQ(KX_OPER_ask_oper(reinterpret_cast<void*>(&got), &got), 0);
    EXPECT_EQ(got, nullptr);
    // Null handles and outputs: their position codes.
    EXPECT_EQ(KX_OPER_ask_oper(nullptr, &got), 1105004);
    EXPECT_EQ(KX_OPER_ask_oper(param, nullptr), 1105005);
    // The last digit gives the place of the argument: 1105004 for the first, 1105005 for the
    // second.
    EXPECT_EQ(KX_OPER_ask_name(nullptr, name), 1105004);
    EXPECT_EQ(KX_OPER_ask_name(handle, nullptr), 1105005);
    EXPECT_EQ(KX_OPER_ask_path(nullptr, &path), 1105004);
    EXPECT_EQ(KX_OPER_ask_path(handle, nullptr), 1105005);
    UDOP_t* udop = nullptr;
    EXPECT_EQ(KX_UDOP_ask_udop(nullptr, &udop), 1105004);
    EXPECT_EQ(KX_UDOP_ask_oper(nullptr, &got), 1105004);
    EXPECT_EQ(KX_UDOP_ask_purpose(static_cast<UDOP_t*>(param), nullptr), 1105005);
}

TEST_F(OprTest, TracesWithTheFlagsOnGoToStandardOutputThenTheLog) {
    RDEBUG_register_token("cam_kx");
    RDEBUG_register_token("cam_group");
    host::support::set_debug_token("cam_kx", 1);
    host::support::set_debug_token("cam_group", 1);
    // The traces below are asked for with both tokens and the checking level set.
    ctl::set_checking_level(1);
    const tag op = user_defined();
    // Cleared after the operation exists, so that traces from creating it do not enter the exact
    // comparison below.
    ctl::clear_log();
    // GoogleTest allows one capture of standard output at a time, so each one is ended by
    // GetCapturedStdout before the next begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(KX_OPER_delete_tool_path(NULL_TAG), 1105004);
    void* udop = ctl::make_udop(op, 1);
    OPER_t* got = nullptr;
    EXPECT_EQ(KX_UDOP_ask_oper(static_cast<UDOP_t*>(udop), &got), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    ctl::drop_udop(udop);
    // Each line: the module and line, then the text.
    std::vector<std::string> modules, texts;
    for (const std::string& l : ctl::log_lines()) {
        // A line has the form module(line): text. The module is what stands before the first
        // bracket and the text starts three characters after the match. The line number is
        // dropped, so the comparison survives edits that move the traces.
        const std::size_t at = l.find("): ");
        // Stops the test before at + 3 is used: with npos the sum would wrap round and cut the
        // text at a wrong place.
        ASSERT_NE(at, std::string::npos) << l;
        modules.push_back(l.substr(0, l.find('(')));
        texts.push_back(l.substr(at + 3));
    }
    // The refused deletion accounts for the first five lines, with its exit line on both sides of
    // the bare code; the sixth comes from KX_UDOP_ask_oper.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"-> Enter KX_OPER_delete_tool_path() with OPER tag 0",
                                        "    error code = 1105004 (Bad input param#1)",
                                        "-> Exit from KX_OPER_delete_tool_path()", "    error code = 1105004",
                                        "-> Exit from KX_OPER_delete_tool_path()", "The current oper_type is 900"}));
    EXPECT_EQ(modules, (std::vector<std::string>{"kx_oper", "kx_oper", "kx_oper", "kx_oper", "kx_oper", "kx_udop"}));
    EXPECT_NE(out.find("-> Enter KX_OPER_delete_tool_path() with OPER tag 0"), std::string::npos);
    EXPECT_NE(out.find("The current oper_type is 900"), std::string::npos);
    // KX_OPER_ask_oper with a handle, then with a parameter that carries
    // none (the internal-error report leaves the status 0).
    void* param = ctl::make_exit_param(ptr(op), CAM_EXIT_OPERATION, op);
    // A parameter the host did make, but with a null handle and no operation.
    void* empty = ctl::make_exit_param(nullptr, CAM_EXIT_OPERATION, 0);
    ctl::clear_log();
    testing::internal::CaptureStdout();
    EXPECT_EQ(KX_OPER_ask_oper(param, &got), 0);
    EXPECT_EQ(got, ptr(op));
    EXPECT_EQ(KX_OPER_ask_oper(empty, &got), 0);
    EXPECT_EQ(got, nullptr);
    const std::string oper_out = testing::internal::GetCapturedStdout();
    const std::string found = "The current operation has tag " + std::to_string(op) + ", name USER_DEFINED";
    EXPECT_NE(oper_out.find(found), std::string::npos) << oper_out;
    EXPECT_NE(oper_out.find("??? NULL (OPER_t *) operation pointer"), std::string::npos) << oper_out;
    std::string log;
    // Joined with line breaks so that the position of one message can be compared with that of
    // another.
    for (const std::string& l : ctl::log_lines()) log += l + "\n";
    EXPECT_LT(log.find(found), log.find("??? NULL (OPER_t *) operation pointer")) << log;
    ctl::drop_exit_param(param);
    ctl::drop_exit_param(empty);
    // A host error inside KX_OPER_delete_tool_path: where it was raised,
    // its text, then the code.
    ctl::raise_on("OPR_ask_path_presence", HOST_ERR_BAD_ARGUMENT, 1);
    ctl::clear_log();
    testing::internal::CaptureStdout();
    // An error raised inside the host comes back as its own code and not as one of the 1105xxx
    // argument codes.
    EXPECT_EQ(KX_OPER_delete_tool_path(op), HOST_ERR_BAD_ARGUMENT);
    const std::string error_out = testing::internal::GetCapturedStdout();
    EXPECT_NE(error_out.find("ERROR************************************\nkx_oper("), std::string::npos) << error_out;
    EXPECT_NE(error_out.find("): Last ERROR was raised at ("), std::string::npos) << error_out;
    log.clear();
    for (const std::string& l : ctl::log_lines()) log += l + "\n";
    EXPECT_NE(log.find("ERROR************************************\nkx_oper("), std::string::npos) << log;
    // The wording differs by destination: "was raised at" on standard output, "raised at" in the
    // log. Code that searches for either has to use the right one.
    EXPECT_NE(log.find("): Last ERROR raised at ("), std::string::npos) << log;
    EXPECT_NE(log.find("    error code = " + std::to_string(HOST_ERR_BAD_ARGUMENT) + "\n"), std::string::npos) << log;
    // Without "cam_group": none of these lines.
    host::support::set_debug_token("cam_group", 0);
    ctl::clear_log();
    EXPECT_EQ(KX_OPER_delete_tool_path(NULL_TAG), 1105004);
    // "cam_kx" is still on at this point, so that token by itself does not bring these lines.
    EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{});
    host::support::set_debug_token("cam_kx", 0);
}

TEST_F(OprTest, ArgumentEntryAndTagChecksAsOneTable) {
    tag op = NULL_TAG, prog = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &op), 0);
    ASSERT_EQ(KX_NCPROG_create("mill_planar", "PROGRAM", &prog), 0);
    const tag body = block(200, 0, 0, "5", "5", "5");
    // Static so that the lambdas in the tables can use them without a capture, and so that check
    // can set and inspect the same variables the calls write to.
    static tag out;
    static operation_status status;
    static int value;
    static logical flag;
    static char name[KX_OPER_NAME_SIZE];
    struct Row {
        const char* what;
        // The creation rows ignore the tag; they share the type so that one loop can run them.
        std::function<int(tag)> call;  // given the tag to ask
    };
    const Row rows[] = {
        {"program_group", [](tag t) { return KX_OPER_ask_program_group(t, &out); }},
        {"method_group", [](tag t) { return KX_OPER_ask_method_group(t, &out); }},
        {"geom_group", [](tag t) { return KX_OPER_ask_geom_group(t, &out); }},
        {"cutter_group", [](tag t) { return KX_OPER_ask_cutter_group(t, &out); }},
        {"status", [](tag t) { return KX_OPER_ask_status(t, &status); }},
        {"oper_type", [](tag t) { return KX_OPER_ask_oper_type(t, &value); }},
        {"machining_mode", [](tag t) { return KX_OPER_ask_machining_mode(t, &value); }},
        {"is_path_gouged", [](tag t) { return KX_OPER_is_path_gouged(t, &flag); }},
        {"name_from_tag", [](tag t) { return KX_OPER_ask_name_from_tag(t, name); }},
        {"has_self_ipw", [](tag t) { return KX_OPER_has_self_ipw(t, &flag); }},
    };
    const Row nulls[] = {
        {"program_group", [](tag t) { return KX_OPER_ask_program_group(t, nullptr); }},
        {"method_group", [](tag t) { return KX_OPER_ask_method_group(t, nullptr); }},
        {"geom_group", [](tag t) { return KX_OPER_ask_geom_group(t, nullptr); }},
        {"cutter_group", [](tag t) { return KX_OPER_ask_cutter_group(t, nullptr); }},
        {"status", [](tag t) { return KX_OPER_ask_status(t, nullptr); }},
        {"oper_type", [](tag t) { return KX_OPER_ask_oper_type(t, nullptr); }},
        {"machining_mode", [](tag t) { return KX_OPER_ask_machining_mode(t, nullptr); }},
        {"is_path_gouged", [](tag t) { return KX_OPER_is_path_gouged(t, nullptr); }},
        {"name_from_tag", [](tag t) { return KX_OPER_ask_name_from_tag(t, nullptr); }},
        {"has_self_ipw", [](tag t) { return KX_OPER_has_self_ipw(t, nullptr); }},
        {"create: no output", [](tag) { return KX_OPER_create("mill_planar", "PLANAR_MILL", nullptr); }},
        {"create: no type", [](tag) { return KX_OPER_create(nullptr, "PLANAR_MILL", &out); }},
        {"create: no subtype", [](tag) { return KX_OPER_create("mill_planar", nullptr, &out); }},
    };
    // Runs one refused call and verifies that it had no effect: same code as expected, nothing
    // logged, no new mark or object, no live pool, and the outputs still at the values set just
    // before the call.
    const auto check = [&](const char* what, const std::function<int()>& call, int code) {
        const std::size_t marks = opr_marks();
        const std::size_t live = host::objects::live_objects().size();
        ctl::clear_log();
        out = 7;
        status = 0x70u;
        EXPECT_EQ(call(), code) << what;
        EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{}) << what;
        EXPECT_EQ(opr_marks(), marks) << what;
        EXPECT_EQ(host::objects::live_objects().size(), live) << what;
        EXPECT_EQ(out, 7u) << what;
        EXPECT_EQ(status, 0x70u) << what;
        EXPECT_EQ(CMEM_ask_live_pools(), 0) << what;
    };
    // The operation is valid here, so the null argument is the sole reason for the refusal.
    for (const Row& r : nulls)
        check(
            r.what, [&] { return r.call(op); }, 1345000);
    for (const Row& r : rows) {
        // A zero tag is treated like a missing argument and shares its code, 1345000.
        check(
            r.what, [&] { return r.call(NULL_TAG); }, 1345000);
        check(
            r.what, [&] { return r.call(body); }, 1345006);  // no tagged object
        check(
            r.what, [&] { return r.call(op + 100000); }, 1345006);  // no object
        // A group is a CAM object, so it passes the check that the body fails and is refused by
        // the next one, which asks for an operation.
        check(
            r.what, [&] { return r.call(prog); }, 1345007);  // no operation
    }
}

TEST(OprEntry, EntryChecksNameTheFunctionAndTheHandleFunctionsNeedInitialisation) {
    // A plain TEST and not the fixture, because the first part needs the interface closed and the
    // fixture would have opened a session.
    kx_reset_session_for_tests();
    ctl::reset();
    // Part files created below land in a scratch directory.
    kxtest::ScratchCwd dir{"kx_opr_"};
    // Before initialisation: the handle functions refuse and write nothing;
    // the user-defined operation's functions work.
    char name[KX_OPER_NAME_SIZE] = "keep";
    // Its address serves as a handle that is not null but points to no operation, which works
    // because the refusal comes before the handle is used. Later it is an ordinary integer output.
    int fake = 0;
    EXPECT_EQ(KX_OPER_ask_name(reinterpret_cast<OPER_t*>(&fake), name), 1105000);
    EXPECT_STREQ(name, "keep");
    tool_path_id path = nullptr;
    EXPECT_EQ(KX_OPER_ask_path(reinterpret_cast<OPER_t*>(&fake), &path), 1105000);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(KX_OPER_delete_tool_path(1), 1105000);
    EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{});
    // With the traces on, the refusal is traced.
    RDEBUG_register_token("cam_kx");
    RDEBUG_register_token("cam_group");
    host::support::set_debug_token("cam_kx", 1);
    host::support::set_debug_token("cam_group", 1);
    ctl::set_checking_level(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(KX_OPER_ask_path(reinterpret_cast<OPER_t*>(&fake), &path), 1105000);
    const std::string traced = testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = ctl::log_lines();
    // The refusal logs its code and the exit line, with no entry line before them.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("): "
                            "    error code = 1105000 (KX not initialized)"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("): -> Exit from KX_OPER_ask_path"), std::string::npos) << lines[1];
    EXPECT_NE(traced.find("-> Exit from KX_OPER_ask_path\n"), std::string::npos) << traced;
    // Traces go off again so that the log counted below holds the entry messages and nothing else.
    host::support::set_debug_token("cam_kx", 0);
    host::support::set_debug_token("cam_group", 0);
    ctl::set_checking_level(0);
    ctl::clear_log();
    tag out = 7;
    // Null outputs and zero tags are refused before the interface is checked for initialisation:
    // these two calls give 1345000 although it is closed, and the third, with good arguments,
    // reaches 1105000.
    EXPECT_EQ(KX_OPER_create("a", "b", nullptr), 1345000);
    EXPECT_EQ(KX_OPER_ask_program_group(NULL_TAG, &out), 1345000);
    EXPECT_EQ(KX_OPER_ask_program_group(1, &out), 1105000);
    // Both lines come from the third call, as the argument refusals log nothing.
    ASSERT_EQ(ctl::log_lines().size(), 2u);
    EXPECT_EQ(ctl::log_lines()[1], "Function KX_OPER_ask_program_group called with Kestrix Extension uninitialized");

    ASSERT_EQ(KX_initialize(), 0);
    tag part = NULL_TAG;
    ASSERT_EQ(KX_PART_new("opr_entry.prt", KX_PART_METRIC, &part), 0);
    ASSERT_EQ(KX_CAM_init_session(), 0);
    tag op = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("user_defined", "USER_DEFINED", &op), 0);
    // Made by hand with purpose 3, outside a generation, so the test can keep it across the
    // closing of the interface.
    void* udop = ctl::make_udop(op, 3);
    UDOP_t* u = nullptr;
    void* param = ctl::make_exit_param(udop, CAM_EXIT_USER_OPERATION, op);
    kx_reset_session_for_tests();  // the interface closed again
    EXPECT_EQ(KX_UDOP_ask_udop(param, &u), 0);
    EXPECT_EQ(u, udop);
    OPER_t* oper = nullptr;
    EXPECT_EQ(KX_UDOP_ask_oper(u, &oper), 0);
    // The way back from parameter to record to operation ends at the same pointer the tag gives.
    EXPECT_EQ(static_cast<void*>(oper), TAG_ask_pointer_of_tag(op));
    int purpose = 0;
    EXPECT_EQ(KX_UDOP_ask_purpose(u, &purpose), 0);
    EXPECT_EQ(purpose, 3);
    ASSERT_EQ(KX_initialize(), 0);
    // Each handle function takes only the parameter of its own kind: the
    // operation of a user-defined operation's run or of a drive path's is
    // the run's operation, not the record the parameter carries.
    drive_path_user_data record{};
    record.oper = 77;  // what a routine may write: not asked
    void* drive = ctl::make_exit_param(&record, CAM_EXIT_DRIVE_PATH, op);
    EXPECT_EQ(KX_OPER_ask_oper(param, &oper), 0);
    EXPECT_EQ(static_cast<void*>(oper), TAG_ask_pointer_of_tag(op));
    // oper already held the right pointer from the call above, so it is cleared to make the next
    // comparison mean something.
    oper = nullptr;
    EXPECT_EQ(KX_OPER_ask_oper(drive, &oper), 0);
    EXPECT_EQ(static_cast<void*>(oper), TAG_ask_pointer_of_tag(op));
    u = reinterpret_cast<UDOP_t*>(&record);
    // A parameter of the wrong kind gives status 0 with a null output, so callers must test the
    // pointer too. KX_DPUD_ask_dpud, asked below with the wrong kind, also clears its output but
    // returns 1105004.
    EXPECT_EQ(KX_UDOP_ask_udop(drive, &u), 0);
    EXPECT_EQ(u, nullptr);
    drive_path_user_data* dpud = &record;
    EXPECT_EQ(KX_DPUD_ask_dpud(static_cast<char*>(param), &dpud), 1105004);
    EXPECT_EQ(dpud, nullptr);
    EXPECT_EQ(KX_DPUD_ask_dpud(static_cast<char*>(drive), &dpud), 0);
    EXPECT_EQ(dpud, &record);
    ctl::drop_exit_param(drive);
    // The entry checks: the name of the function, KX_OPER_ask_oper_name_from_tag
    // for KX_OPER_ask_name_from_tag.
    tag other = NULL_TAG;
    ASSERT_EQ(KX_PART_new("opr_other.prt", KX_PART_METRIC, &other), 0);  // the work part, without a session
    logical flag = 0;
    // The arguments are in order for the checks that come first, so what stops each call is the
    // missing session. "a" and "b" name no template, yet the code is 1345004: the session is
    // checked before the template is looked up.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"KX_OPER_ask_program_group", [&] { return KX_OPER_ask_program_group(op, &out); }},
        {"KX_OPER_ask_method_group", [&] { return KX_OPER_ask_method_group(op, &out); }},
        {"KX_OPER_ask_geom_group", [&] { return KX_OPER_ask_geom_group(op, &out); }},
        {"KX_OPER_ask_cutter_group", [&] { return KX_OPER_ask_cutter_group(op, &out); }},
        {"KX_OPER_ask_oper_type", [&] { return KX_OPER_ask_oper_type(op, &fake); }},
        {"KX_OPER_ask_machining_mode", [&] { return KX_OPER_ask_machining_mode(op, &fake); }},
        {"KX_OPER_is_path_gouged", [&] { return KX_OPER_is_path_gouged(op, &flag); }},
        {"KX_OPER_ask_oper_name_from_tag", [&] { return KX_OPER_ask_name_from_tag(op, name); }},
        {"KX_OPER_has_self_ipw", [&] { return KX_OPER_has_self_ipw(op, &flag); }},
        {"KX_OPER_create", [&] { return KX_OPER_create("a", "b", &out); }},
    };
    for (const auto& [fn, call] : calls) {
        ctl::clear_log();
        out = 7;
        EXPECT_EQ(call(), 1345004) << fn;
        // A heading line, then one that names the function.
        EXPECT_EQ(ctl::log_lines(),
                  (std::vector<std::string>{"CAM KESTRIX EXTENSION ERROR",
                                            std::string("Function ") + fn + " called with no active CAM session"}))
            << fn;
        EXPECT_EQ(out, 7u) << fn;
    }
    // The host releases the record of a run it starts itself; this parameter and record were made
    // by the test, which must drop them.
    ctl::drop_exit_param(param);
    ctl::drop_udop(udop);
}

}  // namespace
