// Operations on the host: their entity type, type numbers and modes, the
// three states and what sets and clears them, the self-IPW flag and part
// bodies, undo, the part file, and the UDOP_t records of user-defined
// operations.
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/machining/cam_path.h"
#include "host/control/control.h"
#include "host/control/machining.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_oper_test {

namespace ctl = host::control;
namespace pf = host::part_file;
namespace ho = host::objects;

// Checks operations through the host's C calls, with the control functions setting what those
// calls report. Tests make an operation by type and subtype, give it a path with cut(), then edit
// it, mark it as output, undo or reload it. states() packs the three state answers into one
// number, so a single comparison covers all of them. A path has to exist before edits count, which
// is why the state tests call cut() before the edits they expect to see.
class CamOper : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
    }
    static void* make(const char* type, const char* subtype, OM_class_t c, const char* name) {
        return make_object_of(type, subtype, c, name);
    }
    static unsigned int tag_of(const void* p) { return OM_ask_object_tag(p); }
    // One cut to (x, 0, 0) appended to the operation's path.
    static void cut(void* op, double x) {
        // The event goes to the target named by the operation's own output context, which is how
        // the cut ends up in that operation's path. The block d is attached to the event before x
        // is copied in at byte 56, and MF_output_event comes last, so the event already carries x
        // when it is handed over.
        MF_output_context_t context{};
        OPR_ask_output_context(op, &context);
        auto* d = static_cast<unsigned char*>(CMEM_private_alloc_persistent(1, 328, __LINE__, "operations_test"));
        CEVENT_t e = CEVENT_create_event();
        CEVENT_set_event(e, CEVENT_KIND_MOTION, d);
        MCE_init_event(e);
        std::memcpy(d + 56, &x, sizeof x);
        MF_output_event(e, context.target);
    }
    static int states(const void* op) {
        // Bit 1 is generated, bit 2 edited, bit 4 output: a path edited afterwards gives 1 | 2 =
        // 3, and marking it as output gives 7. This holds only for answers of 0 or 1; an edited
        // answer of 2 would shift to 4 and read as output.
        return OPR_is_generated(op) | OPR_is_edited_since_generated(op) << 1 | OPR_is_output_since_generated(op) << 2;
    }
};

TEST_F(CamOper, EntityTypeTypeNumbersAndModes) {
    struct Case {
        const char* type;
        const char* subtype;
        int number, mode;
    };
    const Case cases[] = {
        {"mill_planar", "PLANAR_MILL", 110, 1},   {"mill_planar", "FACE_MILLING_AREA", 121, 1},
        {"drill", "SPOT_DRILLING", 210, 2},       {"drill", "TAPPING", 213, 2},
        {"user_defined", "USER_DEFINED", 900, 5}, {"user_defined", "DRIVE_PATH", 901, 5},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The counter gives the names OP1 to OP6, so no two operations share a name.
        void* op = make(c.type, c.subtype, cls().opr, ("OP" + std::to_string(++i)).c_str());
        EXPECT_EQ(RM_ask_entity_type(tag_of(op)), CAM_OPERATION_TYPE) << c.subtype;
        EXPECT_EQ(OPR_ask_type(op), c.number) << c.subtype;
        EXPECT_EQ(OPR_ask_machining_mode(op), c.mode) << c.subtype;
    }
    // Groups stay of type 0; a program is no operation.
    void* prog = make("mill_planar", "PROGRAM", cls().nctask, "P");
    EXPECT_EQ(RM_ask_entity_type(tag_of(prog)), 0);
    EXPECT_EQ(raised([&] { OPR_ask_type(prog); }), HOST_ERR_WRONG_CLASS);
    // A subtype of no row: type 0, mode by the class (0 for a mill).
    void* turn = PARAM_create_object(ptr(OPT_ask_template(opt(), "mill_planar", "PLANAR_MILL", cls().opr)), "T");
    // The object was made from a milling template and only its type names change. The type number
    // therefore follows the names, which match no row here, and the mode falls back to the class.
    CAM_object_set_type_names(turn, "lathe", "ROUGH_TURN");
    EXPECT_EQ(OPR_ask_type(turn), 0);
    EXPECT_EQ(OPR_ask_machining_mode(turn), 0);
    // The view values are the CAM_VIEW_ constants.
    EXPECT_EQ(OPR_ask_program_view(turn), CAM_VIEW_PROGRAM);
    EXPECT_EQ(OPR_ask_method_view(turn), CAM_VIEW_METHOD);
    EXPECT_EQ(OPR_ask_geometry_view(turn), CAM_VIEW_GEOMETRY);
    EXPECT_EQ(OPR_ask_machine_tool_view(turn), CAM_VIEW_MACHINE_TOOL);
}

TEST_F(CamOper, StatesAreSetByEditsAndOutputAfterAPathAndUndone) {
    void* op = make("mill_planar", "PLANAR_MILL", cls().opr, "OP");
    void* prog = make("mill_planar", "PROGRAM", cls().nctask, "P");
    const unsigned int t = tag_of(op);
    // Edits before any path do not count.
    ctl::set_cam_param_real(t, "depth_per_cut", 1);
    // Placing the operation under another program is an edit, like setting a parameter. Neither
    // shows here because there is no path yet.
    ASSERT_EQ(PARAM_place(op, prog, 2, nullptr), 1);
    EXPECT_EQ(states(op), 0);
    cut(op, 5);
    EXPECT_EQ(states(op), 1);
    EXPECT_EQ(OPR_ask_path_presence(op), 1);
    int st = 0;
    // The mark is set at state 1. The move makes it 3 and the output makes it 7; the undo takes
    // both back and leaves the path, so 1 again.
    const unsigned int mark = UNDO_JQ_set_mark(1, "operations_test", &st);
    ASSERT_EQ(PARAM_place(op, SETUP_ask_root(ptr(SETUP_ask_current_setup()), CAM_VIEW_PROGRAM), 2, nullptr), 1);
    EXPECT_EQ(states(op), 3);
    OPR_mark_output(op);
    EXPECT_EQ(states(op), 7);
    EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(states(op), 1);
    ctl::set_cam_param_real(t, "depth_per_cut", 2);
    OPR_mark_output(op);
    EXPECT_EQ(states(op), 7);
    // Deleting the path clears all three.
    OPR_delete_tool_path(op);
    EXPECT_EQ(states(op), 0);
    EXPECT_EQ(OPR_ask_path_presence(op), 0);
    OPR_delete_tool_path(op);  // without a path: nothing
    EXPECT_EQ(states(op), 0);
    // Scripted answers are passed on as they are.
    ctl::script_oper_answer(t, ctl::OperAnswer::Edited, 2);
    // The answer is asked for directly because states() expects 0 or 1. The scripted 2 comes back
    // unchanged, not turned into 1.
    EXPECT_EQ(OPR_is_edited_since_generated(op), 2);
    ctl::clear_oper_answers();
    EXPECT_EQ(OPR_is_edited_since_generated(op), 0);
    char name[CAM_OPER_NAME_SIZE];
    OPR_ask_name(op, name);
    EXPECT_STREQ(name, "OP");
    EXPECT_EQ(raised([&] { OPR_ask_name(op, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(CamOper, StatesSelfIpwPartBodiesAndPathComeBackFromThePartFile) {
    void* op = make("mill_planar", "PLANAR_MILL", cls().opr, "OP");
    const unsigned int body = FREC_ask_body(block_);
    cut(op, 7.5);
    cut(op, 9);
    ctl::set_cam_param_real(tag_of(op), "stock", 1);  // edited
    ctl::set_oper_self_ipw(tag_of(op), true);
    // The same body is given twice and kept once, as the row's size of 1 shows.
    ctl::set_oper_part_bodies(tag_of(op), {body, body});
    EXPECT_EQ(host::cam::find_row(tag_of(op))->part_bodies.size(), 1u);
    pf::Image image;
    // The part goes through its encoded form and back in memory, and is then applied as a second
    // part. The first part stays open, so the search below has to name the new one.
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), image), 0);
    int code = 0;
    const unsigned int part = pf::apply(image, "reopened.prt", &code);
    ASSERT_EQ(code, 0);
    // The filter accepts operation classes only, so another kind of object named "OP" would be
    // passed over.
    const unsigned int again =
        ho::next_named(part, "OP", 0, [](const ho::Object& o) { return host::cam::is_operation_class(o.cls); });
    ASSERT_NE(again, 0u);
    EXPECT_EQ(RM_ask_entity_type(again), CAM_OPERATION_TYPE);
    // 3 means generated and edited: two cuts made the path, then "stock" was changed, and nothing
    // was marked as output.
    EXPECT_EQ(states(ptr(again)), 3);
    EXPECT_EQ(OPR_has_self_ipw(ptr(again)), 1);
    EXPECT_EQ(CAM_PATH_ask_event_count(again), 2);
    const std::vector<unsigned int>& bodies = host::cam::find_row(again)->part_bodies;
    ASSERT_EQ(bodies.size(), 1u);
    // The row must point at the body of the reopened part. The old tag would still name a live
    // body, but in the first part.
    EXPECT_EQ(ho::require(bodies[0]).part, part);
    EXPECT_EQ(ho::require(bodies[0]).type, 70);
}

TEST_F(CamOper, PartBodiesAndFlagsAreCheckedAndUndone) {
    void* op = make("mill_planar", "PLANAR_MILL", cls().opr, "OP");
    const unsigned int t = tag_of(op);
    void* prog = make("mill_planar", "PROGRAM", cls().nctask, "P");
    EXPECT_EQ(raised([&] { ctl::set_oper_part_bodies(t, {block_}); }), HOST_ERR_BAD_ARGUMENT);  // a feature
    // The program is a live object, yet the call answers with the dead-tag code, not with the
    // wrong-class code that OPR_ask_type gives for one.
    EXPECT_EQ(raised([&] { ctl::set_oper_part_bodies(tag_of(prog), {}); }), HOST_ERR_DEAD_TAG);
    int st = 0;
    // Set after the refused calls and before the two accepted ones, so one undo has to take back
    // both the part bodies and the flag.
    const unsigned int mark = UNDO_JQ_set_mark(1, "operations_test", &st);
    ctl::set_oper_part_bodies(t, {FREC_ask_body(block_)});
    ctl::set_oper_self_ipw(t, true);
    EXPECT_EQ(OPR_has_self_ipw(op), 1);
    EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(OPR_has_self_ipw(op), 0);
    EXPECT_TRUE(host::cam::find_row(t)->part_bodies.empty());
}

TEST_F(CamOper, UdopRecordsAnswerTheirOperationAndPurpose) {
    void* op = make("user_defined", "USER_DEFINED", cls().opr, "U");
    void* udop = ctl::make_udop(tag_of(op), 7);
    EXPECT_EQ(UDOP_ask_oper_of_kx_udop(udop), op);
    EXPECT_EQ(UDOP_ask_purpose_of_kx_udop(udop), 7);
    ctl::drop_udop(udop);
    EXPECT_EQ(raised([&] { UDOP_ask_purpose_of_kx_udop(udop); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised([&] { UDOP_ask_oper_of_kx_udop(nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // A record whose operation is gone.
    void* gone = ctl::make_udop(tag_of(make("user_defined", "USER_DEFINED", cls().opr, "G")), 1);
    // The test kept no pointer to this operation, so it asks the record for it. The record
    // outlives its operation: asking for the operation then raises, but the record must still be
    // dropped.
    host::objects::destroy(OM_ask_object_tag(UDOP_ask_oper_of_kx_udop(gone)));
    EXPECT_EQ(raised([&] { UDOP_ask_oper_of_kx_udop(gone); }), HOST_ERR_DEAD_TAG);
    ctl::drop_udop(gone);
    // Counts both records, so a drop_udop that failed for the one without an operation would show
    // here.
    EXPECT_EQ(ctl::live_udops(), 0);
}

}  // namespace cam_oper_test
