// The post-output object through the interface: creation and deletion,
// values read by the post's Tcl, whole arrays, associative elements and
// their text forms, the extension routines, and the refusals of each group.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/mom_post.h"
#include "host/base/services/error.h"
#include "kx_mom.h"
#include "tests/libkxapi/cam/cam_fixture.h"

// The post's interpreter is handed out as Tcl's own handle: the tests speak
// to it with Tcl's C interface.
extern "C" int Tcl_EvalEx(Tcl_Interp* interp, const char* script, int bytes, int flags);
// The returned text belongs to the interpreter and lasts only until its next evaluation, so
// whoever needs it longer must copy it first.
extern "C" const char* Tcl_GetStringResult(Tcl_Interp* interp);

namespace {

using camtest::CamTest;
namespace ctl = host::control;

// The same name heads a section of the template file that post_session() writes and is passed to
// the create calls; the two must agree, or the create finds no such post.
constexpr const char* kTestPost = "PROBE_POST";

// The event file of the test post: a procedure that calls the extension
// command the tests add.
constexpr const char* kProbeEvents =
    "proc MOM_probe_twice {n} { return [mom_probe $n] }\n"
    "set mom_post_loaded 1\n";

// Fixture for a live post. A test that needs one calls post_session() first, under
// ASSERT_NO_FATAL_FAILURE, because a fatal failure inside a helper returns only from the helper
// and the test would run on with a null mom_. Tests of the uninitialised or partless state skip
// that call and do their own setup.
class Mom : public CamTest {
protected:
    // A session whose post template file has the test post: the shipped
    // definition and machine files with the test's event file.
    void post_session() {
        // Two sessions are needed: this first one only serves to learn where the shipped post
        // template file lies, and the second, after the environment is changed, is the one the
        // tests use.
        ASSERT_NO_FATAL_FAILURE(session());
        const std::filesystem::path shipped =
            std::filesystem::path(CAM_session_ask_post_template(CAM_session_ask_current())).parent_path();
        // Copying a directory without options takes the files directly inside it and does not
        // descend into subdirectories. The copy comes before the two writes below, so the test's
        // template file replaces the copied one while the shipped definition and machine files
        // remain beside it.
        std::filesystem::copy(shipped, "set");
        // Two sections are written. The first pairs the shipped definition and machine files with
        // probe.tcl; the second, NO_FILES, is a well-formed entry whose three files do not exist,
        // which lets a test tell a missing section from missing files.
        write_file("set/post_templates.dat", std::string("[") + kTestPost +
                                                 "]\ndefinition=mill_3_axis.def\nmachine=mill_3_axis.mch\n"
                                                 "events=probe.tcl\n[NO_FILES]\ndefinition=none.def\n"
                                                 "machine=none.mch\nevents=none.tcl\n");
        write_file("set/probe.tcl", kProbeEvents);
        fresh();
        // The path is made absolute so that it does not depend on the working directory when it is
        // read, and it is set before the second session() so that this session starts with it in
        // place.
        setenv("KX_CAM_TEMPLATE_DIR", std::filesystem::absolute("set").c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(session());
        ASSERT_EQ(KX_MOM_POST_create(kTestPost, "probe.ptp", KX_MOM_UNITS_MM, &mom_), 0);
        ASSERT_NE(mom_, nullptr);
    }
    // The environment belongs to the whole process, so a variable left set would steer the
    // sessions of later tests to this test's directory. Unsetting it is harmless when
    // post_session() never ran or stopped early.
    void TearDown() override {
        unsetenv("KX_CAM_TEMPLATE_DIR");
        CamTest::TearDown();
    }

    // Asks the post each time instead of keeping the handle, so the answer follows mom_; it is
    // meant for use while the post is alive.
    Tcl_Interp* interp() const { return static_cast<Tcl_Interp*>(MOM_ask_interp(mom_)); }
    // The value of a Tcl script in the post's interpreter.
    std::string tcl(const std::string& script) const {
        // EXPECT is used because ASSERT cannot return from a function that has a value. After a
        // failing script the caller therefore still gets a string, namely Tcl's error message. The
        // length -1 means the script runs to its terminating null.
        EXPECT_EQ(Tcl_EvalEx(interp(), script.c_str(), -1, 0), 0) << script << ": " << Tcl_GetStringResult(interp());
        // Returned as a std::string, so the text is copied out and a later evaluation cannot
        // change what the caller holds.
        return Tcl_GetStringResult(interp());
    }
    static std::string last_error_text() {
        char file[260], message[1024];
        int line = 0;
        ERROR_ask_last_error(file, &line, message);
        return message;
    }

    // Not cleared by KX_MOM_POST_delete, which takes the pointer by value: after a delete it still
    // holds the old address, which a test may only hand to calls that check it.
    void* mom_ = nullptr;
};

// ---- Create and delete ------------------------------------------------------------

TEST_F(Mom, CreateMakesAPostWhoseEventFileRanAndDeleteTakesItAway) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    EXPECT_EQ(MOM_is_post(mom_), 1);
    EXPECT_EQ(tcl("set mom_post_loaded"), "1");
    // Counts are compared with a value taken just before, so the test does not depend on how many
    // posts exist already.
    const int live = MOM_ask_live_count();
    EXPECT_EQ(KX_MOM_POST_delete(mom_), 0);
    EXPECT_EQ(MOM_is_post(mom_), 0);
    EXPECT_EQ(MOM_ask_live_count(), live - 1);
    EXPECT_EQ(KX_MOM_set_int(mom_, "x", 1), 1) << "a deleted post is no post";
}

TEST_F(Mom, CreateRefusesAPostTheFileLacksOrWhoseFilesAreMissing) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    const int live = MOM_ask_live_count();
    // The output starts as a non-null address that is no post. After the refusals the test looks
    // at the statuses and at the live count, which shows that no half-made post stays behind.
    int lookalike = 0;
    void* other = &lookalike;
    EXPECT_EQ(KX_MOM_POST_create("NO_SUCH_POST", "x.ptp", KX_MOM_UNITS_MM, &other), CAM_ERR_BAD_TEMPLATE_KEYS);
    EXPECT_EQ(KX_MOM_POST_create("NO_FILES", "x.ptp", KX_MOM_UNITS_MM, &other), CAM_ERR_NO_TEMPLATE_FILE);
    EXPECT_EQ(KX_MOM_POST_create(kTestPost, "x.ptp", 2, &other), HOST_ERR_BAD_ARGUMENT) << "units";
    EXPECT_EQ(MOM_ask_live_count(), live);
}

TEST_F(Mom, CreateWithoutAWorkPartAnswers641050WithoutALogLineTheArrayCallsWithTwo) {
    // Only the library is initialised here, with no session() and so no work part; that is the one
    // condition the calls below run into.
    ASSERT_EQ(KX_initialize(), 0);
    void* mom = nullptr;
    ctl::clear_log();
    EXPECT_EQ(KX_MOM_POST_create(kTestPost, "x.ptp", KX_MOM_UNITS_MM, &mom), 641050);
    // The argument is the address of a local and no post, yet the answer is the missing work part:
    // that test comes before the one on the object.
    EXPECT_EQ(KX_MOM_POST_delete(&mom), 641050);
    EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{});
    int values[2] = {1, 2};
    EXPECT_EQ(KX_MOM_set_int_array(&mom, "a", 2, values), 641050);
    // The log was shown empty just above, after the create and the delete, so both lines come from
    // the single array call.
    EXPECT_EQ(ctl::log_lines().size(), 2u);
    EXPECT_EQ(mom, nullptr);
}

TEST_F(Mom, CreateUninitialisedAnswers1105000) {
    // With nothing initialised, even a null post passed to the delete gets the initialisation
    // error, which shows the order of the checks.
    void* mom = nullptr;
    EXPECT_EQ(KX_MOM_POST_create(kTestPost, "x.ptp", KX_MOM_UNITS_MM, &mom), 1105000);
    EXPECT_EQ(KX_MOM_POST_delete(mom), 1105000);
    // The initialisation is checked before the output, as the forwarders do.
    EXPECT_EQ(KX_MOM_POST_create(kTestPost, "x.ptp", KX_MOM_UNITS_MM, nullptr), 1105000);
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(KX_MOM_POST_create(kTestPost, "x.ptp", KX_MOM_UNITS_MM, nullptr), 1345000) << "before the work part";
}

// ---- Values -------------------------------------------------------------------------

TEST_F(Mom, ADoubleSetIsReadBackByTclAsTheSameValue) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    for (const double v : {0.1, 1e-20, 1e300, -123.45678901234568, 4 * std::atan(1.0)}) {
        ASSERT_EQ(KX_MOM_set_double(mom_, "mom_feed_rate", v), 0);
        // The comparison is exact on purpose: the text Tcl holds must carry enough digits for
        // strtod to land on the same double, which a rounded text of 0.1 times a small error would
        // not.
        EXPECT_EQ(std::strtod(tcl("set mom_feed_rate").c_str(), nullptr), v) << v;
    }
}

TEST_F(Mom, IntsAndStringsAreTclVariablesAndAskStringReadsThem) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    EXPECT_EQ(KX_MOM_set_int(mom_, "mom_tool_number", -37), 0);
    // The braces and the dollar sign would mean something in a script. Reading them back unchanged
    // shows that the value is stored as plain text and is not evaluated or substituted.
    EXPECT_EQ(KX_MOM_set_string(mom_, "mom_operation_name", "ROUGH {1} $x"), 0);
    EXPECT_EQ(KX_MOM_set_int(mom_, "mom_pos(2)", 11), 0) << "an element by index";
    EXPECT_EQ(tcl("expr {$mom_tool_number * 2}"), "-74");
    EXPECT_EQ(tcl("set mom_operation_name"), "ROUGH {1} $x");
    EXPECT_EQ(tcl("set mom_pos(2)"), "11");
    // This variable is made by Tcl and not by a set call, so the ask below has to read the
    // interpreter itself. The text it hands back is not freed here, unlike the strings of the
    // string array calls.
    tcl("set mom_spindle_rpm 2400");
    const char* text = nullptr;
    EXPECT_EQ(KX_MOM_ask_string(mom_, "mom_spindle_rpm", &text), 0);
    EXPECT_STREQ(text, "2400");
    EXPECT_EQ(KX_MOM_ask_string(mom_, "mom_no_such_value", &text), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(Mom, TheValueCallsAnswerABare1ForANullOrWrongObject) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    // A zeroed block stands in for a foreign object, large enough that a look at its leading
    // fields stays inside it. Each call must refuse it just as it refuses null.
    int lookalike[8] = {};
    const char* text = "kept";
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(lookalike)}) {
        EXPECT_EQ(KX_MOM_set_int(bad, "mom_x", 5), 1);
        EXPECT_EQ(KX_MOM_set_double(bad, "mom_x", 5.5), 1);
        EXPECT_EQ(KX_MOM_set_string(bad, "mom_x", "5"), 1);
        EXPECT_EQ(KX_MOM_ask_string(bad, "mom_x", &text), 1);
        EXPECT_EQ(KX_MOM_extend_xlator(bad, "mom_x", nullptr), 1);
    }
    EXPECT_STREQ(text, "kept");
    // The refused calls had no post to act on, so the live post's interpreter is asked whether
    // mom_x exists there: 0 means that no call fell back to it.
    EXPECT_EQ(Tcl_EvalEx(interp(), "info exists mom_x", -1, 0), 0);
    EXPECT_STREQ(Tcl_GetStringResult(interp()), "0") << "nothing was set";
}

// ---- Extension routines ----------------------------------------------------------------

void* g_seen_mom = nullptr;

// An extension routine reports through two channels: the text in result becomes the command's
// value, and the return value is 0 for success or non-zero for failure. Each failure branch uses
// the comma operator to write its message first and then return 1.
int probe_routine(KX_MOM_xlator_param_t* param, char* result) {
    void* mom = nullptr;
    void* handle = nullptr;
    if (KX_MOM_ask_mom(param, &mom) != 0) return std::snprintf(result, KX_MOM_RESULT_CHARS, "no mom"), 1;
    if (const int st = KX_MOM_ask_interp_from_param(param, &handle); st != 0)
        return std::snprintf(result, KX_MOM_RESULT_CHARS, "no interp %d", st), 1;
    g_seen_mom = mom;
    auto* interp = static_cast<Tcl_Interp*>(handle);
    // The names carry :: because the command is called from inside the procedure MOM_probe_twice,
    // where an unqualified name would mean a local of that procedure. With the base at 21 the
    // expression gives 42, which is both stored in probe_echo and left as the interpreter's
    // result.
    if (Tcl_EvalEx(interp, "set ::probe_echo [expr {$::mom_probe_base * 2}]", -1, 0) != 0)
        return std::snprintf(result, KX_MOM_RESULT_CHARS, "%s", Tcl_GetStringResult(interp)), 1;
    // argv[0] is the command's own name, so argv[1] is the first real argument and argc counts
    // both. For "mom_probe 5" with a base of 21 the text is "5:42:2".
    std::snprintf(result, KX_MOM_RESULT_CHARS, "%s:%s:%d", param->argv[1], Tcl_GetStringResult(interp), param->argc);
    return 0;
}

TEST_F(Mom, AnAddedRoutineGetsItsPostAndEvaluatesTclThroughItsRecord) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    // Reset first, so the comparison after the call cannot be met by a value left from an earlier
    // run.
    g_seen_mom = nullptr;
    ASSERT_EQ(KX_MOM_extend_xlator(mom_, "mom_probe", probe_routine), 0);
    ASSERT_EQ(KX_MOM_set_int(mom_, "mom_probe_base", 21), 0);
    // The procedure from probe.tcl passes 5 on to the added command, so this covers the whole way:
    // Tcl procedure, C routine, nested evaluation and back through the result.
    EXPECT_EQ(tcl("MOM_probe_twice 5"), "5:42:2");
    EXPECT_EQ(g_seen_mom, mom_);
    const char* echo = nullptr;
    ASSERT_EQ(KX_MOM_ask_string(mom_, "probe_echo", &echo), 0);
    EXPECT_STREQ(echo, "42");
}

// Routines that answer which of them was called, and under which name.
int answer_first(KX_MOM_xlator_param_t* param, char* result) {
    return std::snprintf(result, KX_MOM_RESULT_CHARS, "first:%s", param->argv[0]), 0;
}
// Together with answer_first it makes both facts visible in one string: the prefix tells which
// routine ran, and argv[0] tells the name it was called by after a rename.
int answer_second(KX_MOM_xlator_param_t* param, char* result) {
    return std::snprintf(result, KX_MOM_RESULT_CHARS, "second:%s", param->argv[0]), 0;
}

// In Tcl a rename moves the command along with the data bound to it. Routines looked up by their
// first name would fail here, since mom_x is given to another routine while mom_y still needs the
// first one.
TEST_F(Mom, ARenamedCommandKeepsItsRoutineWhenItsOldNameIsExtendedAgain) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    ASSERT_EQ(KX_MOM_extend_xlator(mom_, "mom_x", answer_first), 0);
    tcl("rename mom_x mom_y");
    ASSERT_EQ(KX_MOM_extend_xlator(mom_, "mom_x", answer_second), 0);
    EXPECT_EQ(tcl("mom_y"), "first:mom_y");
    EXPECT_EQ(tcl("mom_x"), "second:mom_x");
    // Replaced once more, and the renamed one dropped: the others stay.
    ASSERT_EQ(KX_MOM_extend_xlator(mom_, "mom_x", answer_first), 0);
    // Renaming to the empty name deletes the command in Tcl. Dropping mom_y must release only its
    // own binding, so mom_x still answers afterwards.
    tcl("rename mom_y {}");
    EXPECT_EQ(tcl("mom_x"), "first:mom_x");
}

// Deletes the post whose Tcl calls it; answers the status.
int delete_own_post(KX_MOM_xlator_param_t* param, char* result) {
    void* mom = nullptr;
    KX_MOM_ask_mom(param, &mom);
    // The delete's status is turned into text and the routine itself returns 0, so a refusal
    // reaches the script as an ordinary value that can be compared, and not as a Tcl error.
    return std::snprintf(result, KX_MOM_RESULT_CHARS, "%d", KX_MOM_POST_delete(mom)), 0;
}

TEST_F(Mom, APostRunningItsTclRefusesToBeDeletedFromInsideAndStaysWhole) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    ASSERT_EQ(KX_MOM_extend_xlator(mom_, "mom_delete_self", delete_own_post), 0);
    const std::string busy = std::to_string(TCL_ERR_BUSY);
    // Called by the host as a post run calls the post's procedures, and by
    // a procedure of the post.
    TCL_interp_t* host_interp = host::cam::mom::post_parts(host::Call("test", nullptr), mom_).interp;
    // Enters through the host's own call routine with no arguments, while the next check enters
    // through Tcl_EvalEx and a procedure. The post must count as busy on both ways in.
    ASSERT_EQ(TCL_call_command(host_interp, "mom_delete_self", 0, nullptr), 0);
    EXPECT_EQ(std::string(TCL_ask_result(host_interp)), busy);
    EXPECT_EQ(tcl("proc MOM_gone {} { return [mom_delete_self] }; MOM_gone"), busy);
    EXPECT_EQ(MOM_is_post(mom_), 1);
    // A refused delete must leave the post usable and not partly taken down, so a value is set and
    // read back through the same interpreter.
    ASSERT_EQ(KX_MOM_set_int(mom_, "mom_after", 37), 0);
    EXPECT_EQ(tcl("set mom_after"), "37");
    // Outside its Tcl, the post goes.
    const int live = MOM_ask_live_count();
    EXPECT_EQ(KX_MOM_POST_delete(mom_), 0);
    EXPECT_EQ(MOM_ask_live_count(), live - 1);
    // The interpreter goes with its post. The old handle is only tested here, never evaluated.
    EXPECT_EQ(TCL_is_interp(host_interp), 0);
}

TEST_F(Mom, TheRecordCallsTestAsThePartSays) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    // The post is the first field of the record a routine receives; a hand-made record with that
    // field set is enough for both calls.
    void* record[4] = {mom_, nullptr, nullptr, nullptr};
    void* out = nullptr;
    EXPECT_EQ(KX_MOM_ask_interp_from_param(record, &out), 0);
    EXPECT_EQ(out, MOM_ask_interp(mom_));
    // ask_mom makes no test: a null or foreign first field comes back.
    int foreign = 3;
    for (void* first : {static_cast<void*>(nullptr), static_cast<void*>(&foreign)}) {
        record[0] = first;
        // Output is preset to its own address, a value that neither round expects. Without it, the
        // null round could pass even if the call wrote nothing.
        out = &out;
        EXPECT_EQ(KX_MOM_ask_mom(record, &out), 0);
        EXPECT_EQ(out, first);
        // Unlike ask_mom, this call must use the post to find its interpreter, so it checks the
        // first field and answers 1 for null as well as for a foreign address.
        EXPECT_EQ(KX_MOM_ask_interp_from_param(record, &out), 1);
    }
}

// ---- Whole arrays ------------------------------------------------------------------------

TEST_F(Mom, IntDoubleAndStringArraysRoundTrip) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    const int ints[3] = {-7, 0, 2147483647};
    // Prefilled with 1, a value not among those expected; with zeros, the middle element would
    // match even if it were never written.
    int ints_back[3] = {1, 1, 1};
    ASSERT_EQ(KX_MOM_set_int_array(mom_, "mom_ints", 3, ints), 0);
    ASSERT_EQ(KX_MOM_ask_int_array(mom_, "mom_ints", 3, ints_back), 0);
    EXPECT_EQ(std::vector<int>(ints_back, ints_back + 3), std::vector<int>(ints, ints + 3));
    EXPECT_EQ(tcl("set mom_ints(2)"), "2147483647");

    const double reals[3] = {0.1, -1e-20, 12.5};
    double reals_back[3] = {};
    ASSERT_EQ(KX_MOM_set_double_array(mom_, "mom_reals", 3, reals), 0);
    ASSERT_EQ(KX_MOM_ask_double_array(mom_, "mom_reals", 3, reals_back), 0);
    EXPECT_EQ(std::vector<double>(reals_back, reals_back + 3), std::vector<double>(reals, reals + 3));

    // The empty string is included because it must come back as a string of length zero and not as
    // a null pointer.
    const char* texts[2] = {"G01 X1", ""};
    char* texts_back[2] = {};
    ASSERT_EQ(KX_MOM_set_string_array(mom_, "mom_texts", 2, texts), 0);
    ASSERT_EQ(KX_MOM_ask_string_array(mom_, "mom_texts", 2, texts_back), 0);
    EXPECT_STREQ(texts_back[0], "G01 X1");
    EXPECT_STREQ(texts_back[1], "");
    // Counted after the ask, when both strings are already allocated. The caller owns them, and
    // freeing the two must lower the count by exactly two.
    const std::size_t blocks = ctl::live_blocks();
    for (char* t : texts_back) KX_free(t);
    EXPECT_EQ(ctl::live_blocks(), blocks - 2) << "each string a block of its own";
}

TEST_F(Mom, ACountBelowOneTouchesNothingAndAskClearsTheWholeArrayFirst) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    int pattern[2] = {0x5a5a5a5a, 0x5a5a5a5a};
    // Clears the record of host calls so that the sum checked below covers just these three calls.
    // Zero there means they returned before reaching the host, not merely that they had no visible
    // effect.
    ctl::clear_journal();
    EXPECT_EQ(KX_MOM_set_int_array(mom_, "mom_none", 0, pattern), 0);
    EXPECT_EQ(KX_MOM_ask_int_array(mom_, "mom_none", 0, pattern), 0);
    EXPECT_EQ(KX_MOM_ask_int_array(mom_, "mom_none", -2, pattern), 0);
    EXPECT_EQ(pattern[0], 0x5a5a5a5a);
    EXPECT_EQ(ctl::call_count("MOM_set_int_array") + ctl::call_count("MOM_ask_array_value"), 0);

    // Only element 0 exists: the ask fails on element 1 with the error
    // number, element 0 converted and the rest cleared.
    double d[3];
    // Fills the buffer with non-zero bytes, so a later 0.0 can only come from the call's own
    // clearing.
    std::memset(d, 0x5a, sizeof d);
    tcl("set mom_short(0) 2.5");
    EXPECT_EQ(KX_MOM_ask_double_array(mom_, "mom_short", 3, d), 1);
    EXPECT_EQ(last_error_text(), "askArray received error 1 from ask_array_value method");
    EXPECT_EQ(d[0], 2.5);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_EQ(d[2], 0.0) << "all six words cleared before the first element";
}

TEST_F(Mom, ArrayElementTextsParseWholeOrRaise) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    struct Row {
        const char* text;
        int int_status;  // 0: reads as int_value
        int int_value;
        int double_status;
        double double_value;
    };
    // One text is read both as int and as double, so a row can succeed one way and fail the other:
    // "1.5" is refused as an int and gives 1.5 as a double. Where a status is not 0, the value
    // beside it is only a filler and is not compared.
    const Row rows[] = {
        {"42", 0, 42, 0, 42.0},
        {"-7", 0, -7, 0, -7.0},
        {"", 0, 0, 0, 0.0},  // nothing left over: 0 without an error
        {"12abc", HOST_ERR_INTERNAL, 0, HOST_ERR_INTERNAL, 0.0},
        {"1.5", HOST_ERR_INTERNAL, 0, 0, 1.5},
        {"2147483648", HOST_ERR_INTERNAL, 0, 0, 2147483648.0},  // outside 32 bits: refused, not wrapped
        {"1e300", HOST_ERR_INTERNAL, 0, 0, 1e300},
        {"-.25", HOST_ERR_INTERNAL, 0, 0, -0.25},
        {"6.5e-3", HOST_ERR_INTERNAL, 0, 0, 0.0065},
        // C's decimal form only: no blanks, '+', hex, nan or inf; and
        // nothing beyond a double's range.
        {" 12", HOST_ERR_INTERNAL, 0, HOST_ERR_INTERNAL, 0.0},
        {"+12", HOST_ERR_INTERNAL, 0, HOST_ERR_INTERNAL, 0.0},
        {"0x1p3", HOST_ERR_INTERNAL, 0, HOST_ERR_INTERNAL, 0.0},
        {"nan", HOST_ERR_INTERNAL, 0, HOST_ERR_INTERNAL, 0.0},
        {"-inf", HOST_ERR_INTERNAL, 0, HOST_ERR_INTERNAL, 0.0},
        {"1e400", HOST_ERR_INTERNAL, 0, HOST_ERR_INTERNAL, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        ASSERT_EQ(KX_MOM_set_string(mom_, "mom_cell(0)", r.text), 0);
        // Starts at 99, which no row expects, so the empty text's 0 must really have been written.
        int i = 99;
        EXPECT_EQ(KX_MOM_ask_int_array(mom_, "mom_cell", 1, &i), r.int_status);
        if (r.int_status == 0) EXPECT_EQ(i, r.int_value);
        else EXPECT_EQ(last_error_text(), "TCL returned an invalid int");
        double d = 99;
        EXPECT_EQ(KX_MOM_ask_double_array(mom_, "mom_cell", 1, &d), r.double_status);
        if (r.double_status == 0) EXPECT_EQ(d, r.double_value);
        else EXPECT_EQ(last_error_text(), "TCL returned an invalid double");
    }
}

// The order of the checks is pointers, then initialisation, then the object. The first calls run
// before any session for that reason, and moving post_session() up would lose the cases that need
// an uninitialised library.
TEST_F(Mom, ArrayCallsCheckPointersFirstThenTheObject) {
    int v[1] = {4};
    // Null pointers: 1345000 even uninitialised.
    EXPECT_EQ(KX_MOM_set_string_array(nullptr, nullptr, 1, nullptr), 1345000);
    EXPECT_EQ(KX_MOM_ask_int_array(nullptr, "a", 1, nullptr), 1345000);
    EXPECT_EQ(KX_MOM_set_int_array(nullptr, "a", 1, v), 1105000);
    ASSERT_NO_FATAL_FAILURE(post_session());
    // A null object and a non-null object of the wrong kind are told apart: null raises the
    // internal error about the tag, while v, an int array, gives 1345005 with the class that was
    // wanted.
    EXPECT_EQ(KX_MOM_set_int_array(nullptr, "a", 1, v), HOST_ERR_INTERNAL);
    EXPECT_EQ(last_error_text(), "Tag is NULL TAG");
    EXPECT_EQ(KX_MOM_ask_int_array(v, "a", 1, v), 1345005);
    EXPECT_EQ(last_error_text(), "Desired class MOM");
    // The associative calls name a different class in their message than the whole-array calls, so
    // callers who compare the text must not treat the two as equal.
    EXPECT_EQ(KX_MOM_set_assoc_int_array(v, "a", "b", 1), 1345005);
    EXPECT_EQ(last_error_text(), "Desired class MOM_TCL");
    EXPECT_EQ(KX_MOM_set_assoc_string_array(mom_, "a", "b", nullptr), 1345000);
    EXPECT_EQ(KX_MOM_ask_assoc_int_array(mom_, "a", nullptr, v), 1345000);
}

// ---- Associative elements ------------------------------------------------------------------

TEST_F(Mom, AssociativeNumbersGoAsTheirTexts) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    struct Row {
        double value;
        const char* text;
    };
    // "%.17g": every double reads back exactly, the small and the large.
    const Row doubles[] = {{0.1, "0.10000000000000001"}, {1e-20, "9.9999999999999995e-21"}, {1e300, "1.0000000000000001e+300"}, {-2.5, "-2.5"}};
    // Checks both the exact text Tcl sees and the value read back. For 0.1 the text has 17
    // significant digits, and reading it returns the same double.
    for (const Row& r : doubles) {
        ASSERT_EQ(KX_MOM_set_assoc_double_array(mom_, "mom_tool", "diameter", r.value), 0);
        EXPECT_EQ(tcl("set mom_tool(diameter)"), r.text);
        double back = 0;
        ASSERT_EQ(KX_MOM_ask_assoc_double_array(mom_, "mom_tool", "diameter", &back), 0);
        EXPECT_EQ(back, r.value) << r.text;
    }
    for (const int v : {-7, 0, 2147483647}) {
        ASSERT_EQ(KX_MOM_set_assoc_int_array(mom_, "mom_tool", "number", v), 0);
        EXPECT_EQ(tcl("set mom_tool(number)"), std::to_string(v));
        // Preset to 1 because 0 is among the values tried.
        int back = 1;
        ASSERT_EQ(KX_MOM_ask_assoc_int_array(mom_, "mom_tool", "number", &back), 0);
        EXPECT_EQ(back, v);
    }
    ASSERT_EQ(KX_MOM_set_assoc_string_array(mom_, "mom_tool", "name with space", "EM 10"), 0);
    // The braces keep the name in one Tcl word; without them the spaces would split it into
    // several arguments to set.
    EXPECT_EQ(tcl("set {mom_tool(name with space)}"), "EM 10");
    char* name = nullptr;
    ASSERT_EQ(KX_MOM_ask_assoc_string_array(mom_, "mom_tool", "name with space", &name), 0);
    EXPECT_STREQ(name, "EM 10");
    // The ask hands over a block that the caller must release with KX_free, as with the elements
    // of a string array.
    KX_free(name);
}

TEST_F(Mom, AssociativeTextsThatDoNotParseRaiseAndKeepThePartialValue) {
    ASSERT_NO_FATAL_FAILURE(post_session());
    // The keys name the cases: digits with a tail, a fraction, one below the smallest 32-bit int,
    // an oversized number with a tail, an empty text, and a real with a tail.
    tcl("array set mom_bad {digits 12abc half 1.5 wide -2147483649 wide_tail 9999999999x empty {} real 2.5x}");
    int i = 0;
    EXPECT_EQ(KX_MOM_ask_assoc_int_array(mom_, "mom_bad", "digits", &i), HOST_ERR_INTERNAL);
    EXPECT_EQ(last_error_text(), "TCL returned an invalid int");
    EXPECT_EQ(i, 12) << "the partial value";
    EXPECT_EQ(KX_MOM_ask_assoc_int_array(mom_, "mom_bad", "half", &i), HOST_ERR_INTERNAL);
    // Set back to 5 before each of these cases, so that the 0 expected afterwards is shown to be
    // written by the call.
    i = 5;
    EXPECT_EQ(KX_MOM_ask_assoc_int_array(mom_, "mom_bad", "wide", &i), HOST_ERR_INTERNAL);
    EXPECT_EQ(last_error_text(), "TCL returned an invalid int");
    EXPECT_EQ(i, 0) << "a number outside 32 bits has no partial value";
    i = 5;
    // Has both faults, too large and followed by a letter. The range decides: the output is 0, not
    // a cut-off number as for "12abc".
    EXPECT_EQ(KX_MOM_ask_assoc_int_array(mom_, "mom_bad", "wide_tail", &i), HOST_ERR_INTERNAL);
    EXPECT_EQ(i, 0);
    i = 5;
    EXPECT_EQ(KX_MOM_ask_assoc_int_array(mom_, "mom_bad", "empty", &i), 0);
    EXPECT_EQ(i, 0);
    double d = 5;
    EXPECT_EQ(KX_MOM_ask_assoc_double_array(mom_, "mom_bad", "empty", &d), 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(KX_MOM_ask_assoc_double_array(mom_, "mom_bad", "real", &d), HOST_ERR_INTERNAL);
    EXPECT_EQ(last_error_text(), "TCL returned an invalid double");
    // The number before the tail is delivered although the call fails, so a caller must go by the
    // status and not by whether the output changed.
    EXPECT_EQ(d, 2.5);
    // An element that does not exist is a bad argument, unlike one whose text cannot be read,
    // which is an internal error. The whole-array ask answers 1 for a missing element instead.
    EXPECT_EQ(KX_MOM_ask_assoc_double_array(mom_, "mom_bad", "missing", &d), HOST_ERR_BAD_ARGUMENT);
}

}  // namespace
