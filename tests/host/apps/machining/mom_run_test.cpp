// The post run: a tool path posted through the sample milling post writes
// the blocks its definition file predicts; errors of the post's procedures
// and of its templates; events the post has no procedure for.
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/mom_post_run.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace mom_run_test {

namespace mom = host::cam::mom;

// Reads in binary mode so that line ends are compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs tool paths through a post assembled by hand. SetUp makes an operation, reads the sample
// definition, machine and event files into parts_, and creates the interpreter. A test adds events
// with add() and motion(), calls run(), and then compares the output file and the Tcl variables.
// parts_ carries the program's state from one run to the next.
class PostRun : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        const unsigned int tmpl = OPT_ask_template(opt(), "mill_planar", "PLANAR_MILL", cls().opr);
        ASSERT_NE(tmpl, 0u);
        op_ = PARAM_create_object(ptr(tmpl), "FACE_1");
        ASSERT_NE(op_, nullptr);
        op_tag_ = OM_ask_object_tag(op_);
        MF_output_context_t ctx{};
        OPR_ask_output_context(op_, &ctx);
        // The events that add() puts out go to this target, and run() later posts them by the
        // operation's tag.
        target_ = ctx.target;

        std::string why;
        ASSERT_EQ(mom::read_post_definition(slurp(mom::sample_post_definition_file()), parts_.definition, &why), 0)
            << why;
        ASSERT_EQ(mom::read_machine(slurp(mom::sample_machine_file()), parts_.machine, &why), 0) << why;
        parts_.interp = TCL_create_interp();
        // The braces keep blanks and special characters in the path from being split or
        // substituted by Tcl.
        ASSERT_EQ(pvtbl_tcl.eval(parts_.interp, ("source {" + mom::sample_post_events_file() + "}").c_str()), 0)
            << TCL_ask_error(parts_.interp);
        // The old text lets a test tell a file that was never touched from one that was written
        // empty.
        parts_.output_file = write_file("out.nc", "left from before\n");
    }
    // No post object owns this interpreter, so the fixture has to delete it. Some tests call
    // TearDown and SetUp themselves, so the pair must work more than once.
    void TearDown() override {
        TCL_delete_interp(parts_.interp);
        CamTest::TearDown();
    }

    // An event of `kind` whose block `fill` writes.
    void add(int kind, const std::function<void(unsigned char*)>& fill) const {
        void* data =
            CMEM_private_alloc_persistent(1, static_cast<size_t>(CEVENT_kind_size(kind)), __LINE__, "run_test");
        CEVENT_t e = CEVENT_create_event();
        CEVENT_set_event(e, kind, data);
        // The event is initialised before `fill` runs, so that the values of the test are the ones
        // that stay.
        MCE_init_event(e);
        fill(static_cast<unsigned char*>(CEVENT_ask_data(e, kind)));
        MF_output_event(e, target_);
    }
    // `end`, `centre` and `axis` are references to arrays, so sizeof gives the full 24 bytes of
    // three doubles; with pointer parameters it would give the size of a pointer. The offsets are
    // those of the motion block, for example the centre at 104 and the axis right behind it at
    // 128.
    void motion(const double (&end)[3], int type, double feed, const double (&centre)[3] = {0, 0, 0},
                const double (&axis)[3] = {0, 0, 0}, double radius = 0) const {
        add(CEVENT_KIND_MOTION, [&](unsigned char* d) {
            std::memcpy(d + 56, end, sizeof end);
            std::memcpy(d + 104, centre, sizeof centre);
            std::memcpy(d + 128, axis, sizeof axis);
            std::memcpy(d + 152, &radius, sizeof radius);
            std::memcpy(d + 168, &feed, sizeof feed);
            std::memcpy(d + 176, &type, sizeof type);
        });
    }
    // The fixture path: a rapid, a tool change, three linear moves, one
    // clockwise arc.
    void fixture_path() const {
        motion({10.0004, -5.5, 25}, CAM_MOTION_RAPID, 0);
        add(205, [](unsigned char* d) {
            const double diameter = 12.5;
            const int number = 7;
            std::memcpy(d, &diameter, sizeof diameter);
            std::memcpy(d + 40, &number, sizeof number);
        });
        motion({10.0004, -5.5, -1.25}, CAM_MOTION_ENGAGE, 250.04);
        motion({35.12349, -5.5, -1.25}, CAM_MOTION_CUT, 250.04);
        motion({35.12349, 14.0006, -1.25}, CAM_MOTION_CUT, 1200.45);
        motion({25.12349, 4.0006, -1.25}, CAM_MOTION_CUT, 1200.45, {25.12349, 14.0006, -1.25}, {0, 0, -1}, 10);
    }
    std::string var(const char* name, const char* element = nullptr) const {
        const char* text = nullptr;
        return TCL_ask_var(parts_.interp, name, element, &text) == 0 ? text : "<none>";
    }
    // The code and text of what `f` raises (0 and "" for nothing).
    static int raised_text(const std::function<void()>& f, std::string& text) {
        // The frame is armed before `f` runs so that a host error arrives here as an exception.
        // After a normal return it is cancelled by hand.
        const int frame = host::arm_library_frame();
        try {
            f();
        } catch (const host::HostError& e) {
            text = e.text();
            return e.code();
        }
        ERROR_cancel_handler(frame);
        text.clear();
        return 0;
    }
    void run() { mom::run_path(host::Call("MOM_POST_run_path", nullptr), parts_, op_tag_); }
    void* op_ = nullptr;
    unsigned int op_tag_ = 0;
    void* target_ = nullptr;
    mom::PostParts parts_;
};

constexpr const char* kFixtureBlocks =
    "%\n"
    "N10 G90 G17\n"
    "N20 G00 X10 Y-5.5 Z25\n"
    "N30 T07 M06\n"  // no D: the tool has no adjust register
    // After the tool change every modal word is written again.
    "N40 G01 X10 Y-5.5 Z-1.25 F250\n"
    "N50 X35.123\n"
    "N60 Y14.001 F1200.5\n"
    // G17 is forgotten at the tool change too; K is left out in the plane.
    "N70 G17 G02 X25.123 Y4.001 I-10 J0\n";

TEST_F(PostRun, WritesTheBlocksTheDefinitionPredicts) {
    fixture_path();
    std::string text;
    ASSERT_EQ(raised_text([&] { run(); }, text), 0) << text;
    EXPECT_EQ(slurp(parts_.output_file), kFixtureBlocks);
    // The variables of the last event stay set.
    EXPECT_EQ(var("mom_event_name"), "circular_move");
    // Events are counted from 0, so the last of the six has index 5.
    EXPECT_EQ(var("mom_event_index"), "5");
    EXPECT_EQ(var("mom_arc_direction"), "CLW");
    EXPECT_EQ(var("mom_arc_radius"), "10");
    // The variables hold the values of the path itself, not the rounded ones of the block.
    EXPECT_EQ(var("mom_prev_pos", "1"), "14.0006");
    EXPECT_EQ(var("mom_pos_arc_center", "0"), "25.12349");
    EXPECT_EQ(var("mom_tool_axis", "2"), "1");
    EXPECT_EQ(var("mom_feed_rate"), "1200.45");
    EXPECT_EQ(var("mom_tool_number"), "7");
    EXPECT_EQ(var("mom_tool_diameter"), "12.5");
    EXPECT_EQ(var("mom_operation_name"), "FACE_1");
    EXPECT_EQ(var("mom_path_event_count"), "6");

    // A second run adds to the program: numbers and modal words go on.
    ASSERT_EQ(raised_text([&] { run(); }, text), 0) << text;
    ASSERT_EQ(raised_text([&] { mom::end_program(host::Call("MOM_POST_end_program", nullptr), parts_); }, text), 0)
        << text;
    // The second run writes no new "%" or N10 line and goes on at N80. G00 is written because the
    // last motion word was G02, and only end_program adds M30 and the closing "%".
    EXPECT_EQ(slurp(parts_.output_file), std::string(kFixtureBlocks) +
                                             "N80 G00 X10 Y-5.5 Z25\n"
                                             "N90 T07 M06\n"
                                             "N100 G01 X10 Y-5.5 Z-1.25 F250\n"
                                             "N110 X35.123\n"
                                             "N120 Y14.001 F1200.5\n"
                                             "N130 G17 G02 X25.123 Y4.001 I-10 J0\n"
                                             "N140 M30\n%\n");
}

TEST_F(PostRun, EventsWithoutProcedureAreSkipped) {
    // The sample post has no dwell procedure; the tool change is taken away;
    // a counter-clockwise arc with a centre out of the plane writes K.
    ASSERT_EQ(pvtbl_tcl.eval(parts_.interp, "rename MOM_tool_change {}"), 0);
    motion({1.5, 2.5, 3}, CAM_MOTION_RAPID, 0);
    add(219, [](unsigned char* d) {
        const double seconds = 2.5;
        std::memcpy(d, &seconds, sizeof seconds);
    });
    // With its procedure renamed away this event writes no block and uses up no block number. It
    // also does not make the modal words be written again, which is why N40 below has no G17.
    add(205, [](unsigned char* d) {
        const int number = 3;
        std::memcpy(d + 40, &number, sizeof number);
    });
    add(213, [](unsigned char* d) {
        const int mist = 1;
        std::memcpy(d, &mist, sizeof mist);
    });
    // From X1.5 Y2.5 Z3 to the centre at 0, 2.5, 2 gives I-1.5 J0 K-1. The axis has a positive Z
    // part, so the arc is G03, and the unchanged Y and Z are left out.
    motion({-1.5, 2.5, 3}, CAM_MOTION_CUT, 80, {0, 2.5, 2.0}, {0, 0.6, 0.8}, 1.8);
    add(214, [](unsigned char*) {});
    std::string text;
    ASSERT_EQ(raised_text([&] { run(); }, text), 0) << text;
    EXPECT_EQ(slurp(parts_.output_file),
              "%\nN10 G90 G17\nN20 G00 X1.5 Y2.5 Z3\nN30 M07\nN40 G03 X-1.5 I-1.5 J0 K-1 F80\nN50 M09\n");
    // The variables of an event are set even when the post has no procedure for it.
    EXPECT_EQ(var("mom_dwell"), "2.5");
    EXPECT_EQ(var("mom_coolant_status"), "OFF");
    // Switching the coolant off changes the status but leaves the last mode in place.
    EXPECT_EQ(var("mom_coolant_mode"), "MIST");
}

// Each script spoils one thing in the interpreter: a procedure that raises, a template call that
// is wrong, or a variable a block needs. The F case uses 20000.5 because the address allows at
// most 20000. All of them must end as POST_ERR_EVENT_FAILED with the cause in the text.
TEST_F(PostRun, ErrorsOfProceduresAndTemplatesCarryTheirMessage) {
    struct Case {
        const char* script;  // run before the run
        const char* text;    // in the error's text
    };
    const Case cases[] = {
        {"proc MOM_linear_move {} {error {feed 9000 exceeds the machine}}", "MOM_linear_move: feed 9000 exceeds"},
        {"proc MOM_linear_move {} {MOM_do_template no_block}", "the post has no block no_block"},
        {"proc MOM_linear_move {} {MOM_do_template}", "usage: MOM_do_template block"},
        {"set mom_source(X) mom_text; set mom_text 12abc",
         "MOM_rapid_move: MOM_do_template rapid_move: the value of X (mom_text) is no number: 12abc"},
        {"unset mom_source(G_motion)", "MOM_do_template rapid_move: a required word has no value"},
        {"set mom_source(F) mom_big; set mom_big 20000.5", "a value is outside its address's range"},
        {"proc MOM_start_of_path {} {expr {1 / 0}}", "MOM_start_of_path: divide by zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new interpreter and operation for each case, since the change a script made would
        // otherwise stay for the next one.
        TearDown();
        SetUp();
        motion({4, 5, 6}, CAM_MOTION_RAPID, 0);
        motion({4.25, 5, 6}, CAM_MOTION_CUT, 300);
        ASSERT_EQ(pvtbl_tcl.eval(parts_.interp, c.script), 0) << TCL_ask_error(parts_.interp);
        std::string text;
        EXPECT_EQ(raised_text([&] { run(); }, text), POST_ERR_EVENT_FAILED);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // Nothing written; the next run starts the program as the first.
        EXPECT_EQ(slurp(parts_.output_file), "left from before\n");
    }
    // A failed run leaves the numbers and modal words as they were.
    TearDown();
    SetUp();
    motion({4, 5, 6}, CAM_MOTION_RAPID, 0);
    motion({4.25, 5, 6}, CAM_MOTION_CUT, 300);
    // The good procedure is renamed and not overwritten, so that it can be put back for the second
    // run on the same interpreter.
    ASSERT_EQ(
        pvtbl_tcl.eval(parts_.interp, "rename MOM_linear_move good_linear_move; proc MOM_linear_move {} {error no}"),
        0);
    std::string text;
    EXPECT_EQ(raised_text([&] { run(); }, text), POST_ERR_EVENT_FAILED);
    ASSERT_EQ(pvtbl_tcl.eval(parts_.interp, "rename MOM_linear_move {}; rename good_linear_move MOM_linear_move"), 0);
    // This path has no tool change event, so mom_tool_diameter comes from the operation's
    // parameter as it stands when the run starts.
    PARAM_set_double_value(op_, 100, 6.35);  // the tool's diameter
    ASSERT_EQ(raised_text([&] { run(); }, text), 0) << text;
    // The program begins with "%" and N10 although the failed run had already passed those steps.
    EXPECT_EQ(slurp(parts_.output_file), "%\nN10 G90 G17\nN20 G00 X4 Y5 Z6\nN30 G01 X4.25 F300\n");
    EXPECT_EQ(var("mom_tool_diameter"), "6.35");

    parts_.output_file = ::testing::TempDir() + "no_such_dir/out.nc";
    EXPECT_EQ(raised_text([&] { run(); }, text), POST_ERR_OUTPUT);
    EXPECT_NE(text.find("no_such_dir/out.nc"), std::string::npos) << text;
}

// Lets the host itself fail in the middle of a run. The nth counts depend on how many calls the
// fixture path causes, so a change to the events or to their variables moves the place where the
// error strikes.
TEST_F(PostRun, HostErrorsInsideARunWriteNothingAndLeaveTheProgramAsItWas) {
    fixture_path();
    struct Case {
        const char* routine;
        int nth;
        int code;  // what the run raises
    };
    const Case cases[] = {
        {"TCL_set_var_at", 30, HOST_ERR_INTERNAL},   // setting an event's variables
        {"TCL_ask_var", 25, POST_ERR_EVENT_FAILED},  // inside MOM_do_template: a Tcl error
        {"TCL_call_command", 4, HOST_ERR_INTERNAL},  // calling a procedure
    };
    // Taken after the path is built, so that every failed run must give back exactly the memory it
    // took.
    const long blocks = CMEM_ask_live_blocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        host::control::raise_on(c.routine, HOST_ERR_INTERNAL, c.nth);
        std::string text;
        EXPECT_EQ(raised_text([&] { run(); }, text), c.code) << text;
        // The scripted error is removed before the next case and before the final run, which has
        // to succeed.
        host::control::clear_scripts();
        EXPECT_EQ(slurp(parts_.output_file), "left from before\n");
        EXPECT_EQ(CMEM_ask_live_blocks(), blocks);
    }
    std::string text;
    // After three failed runs on the same parts_ the output is that of a first run, so none of
    // them moved the block numbers or the modal words.
    ASSERT_EQ(raised_text([&] { run(); }, text), 0) << text;
    EXPECT_EQ(slurp(parts_.output_file), kFixtureBlocks);
}

// The fixture's blocks posted in inches from the millimetre part: every
// length and feed 1/25.4 of the part's.
constexpr const char* kFixtureInchBlocks =
    "%\n"
    "N10 G90 G17\n"
    "N20 G00 X0.394 Y-0.217 Z0.984\n"
    "N30 T07 M06\n"
    "N40 G01 X0.394 Y-0.217 Z-0.049 F9.8\n"
    "N50 X1.383\n"
    "N60 Y0.551 F47.3\n"
    "N70 G17 G02 X0.989 Y0.158 I-0.394 J0\n";

// Takes the same path through the public calls: create, run, end the program, delete. The post is
// in inches and the part in millimetres, so X10.0004 becomes 0.394 and the feed 250.04 becomes
// 9.8. The end of the program takes the next number, N80.
TEST_F(PostRun, PostObjectRunsThePathOfAnOperation) {
    fixture_path();
    const std::string out = write_file("object.nc", "");
    void* post = nullptr;
    ASSERT_EQ(raised([&] { post = MOM_POST_create("MILL_3_AXIS", out.c_str(), MOM_UNITS_INCH); }), 0);
    ASSERT_EQ(raised([&] { MOM_POST_run_path(post, op_); }), 0);
    ASSERT_EQ(raised([&] { MOM_POST_end_program(post); }), 0);
    EXPECT_EQ(slurp(out), std::string(kFixtureInchBlocks) + "N80 M30\n%\n");
    const char* units = nullptr;
    TCL_interp_t* interp = mom::post_parts(host::Call("PostObjectRunsThePathOfAnOperation", nullptr), post).interp;
    ASSERT_EQ(TCL_ask_var(interp, "mom_output_units", nullptr, &units), 0);
    EXPECT_STREQ(units, "INCH");

    const unsigned int setup = SETUP_ask_current_setup();
    EXPECT_EQ(raised([&] { MOM_POST_run_path(nullptr, op_); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { MOM_POST_run_path(post, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // The setup is a live object but no operation, and below an operation is passed as the post.
    // Both are refused by class.
    EXPECT_EQ(raised([&] { MOM_POST_run_path(post, ptr(setup)); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { MOM_POST_run_path(op_, op_); }), HOST_ERR_WRONG_CLASS);
    MOM_delete(post);
    EXPECT_EQ(raised([&] { MOM_POST_run_path(post, op_); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { MOM_POST_end_program(post); }), HOST_ERR_WRONG_CLASS);
    // The refused calls and the deletion of the post left the finished program as it was.
    EXPECT_EQ(slurp(out), std::string(kFixtureInchBlocks) + "N80 M30\n%\n");
}

// An operation run's own tool change: the tool's sizes in the post's
// units (9.525 and 1.5875 mm are 0.375 and 0.0625 in), posted before the
// path's events.
TEST_F(PostRun, AnOperationRunsToolChangeIsInThePostsUnits) {
    fixture_path();
    parts_.part = host::parts::work_part();  // a millimetre part
    parts_.units = MOM_UNITS_INCH;
    // The procedure keeps only the first tool change it sees. The path has its own with tool 7, so
    // finding 4 shows that the tool passed to run_operation is posted before the path's events.
    ASSERT_EQ(pvtbl_tcl.eval(parts_.interp,
                             "proc MOM_tool_change {} {global mom_tool_diameter mom_tool_corner_radius "
                             "mom_tool_number first; if {![info exists first]} {set first [list $mom_tool_number "
                             "$mom_tool_diameter $mom_tool_corner_radius]}}"),
              0);
    mom::ToolCall tool;
    tool.number = 4;
    tool.diameter = 9.525;
    tool.corner_radius = 1.5875;
    tool.name = "EM_9";
    std::string text;
    ASSERT_EQ(raised_text([&] { mom::run_operation(host::Call("test", nullptr), parts_, op_tag_, &tool); }, text), 0)
        << text;
    // The Tcl list has three plain numbers separated by blanks, so a stream can split it.
    std::istringstream first(var("first"));
    int number = 0;
    double diameter = 0, corner = 0;
    first >> number >> diameter >> corner;
    EXPECT_EQ(number, 4);
    // Compared with a tolerance because the division by 25.4 need not be exact in binary.
    EXPECT_NEAR(diameter, 0.375, 1e-12);
    EXPECT_NEAR(corner, 0.0625, 1e-12);
}

}  // namespace mom_run_test
