// Session start and stop: the state machine per run-time environment kind,
// the start-up chain's registrations and set-up, the teardown and the
// journal of retired entry points.
#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "host/store/entities/display.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"
#include "host/numeric/acom.h"
#include "host/base/services/error.h"
#include "host/base/services/fm.h"
#include "host/platform/startup/startup.h"
#include "host/platform/support/support.h"
#include "kx_cam.h"
#include "kx_core.h"
#include "kx_text.h"
#include "libkxapi/core/kx_session.h"

namespace {

using Session = FreshProcess;

// One row: environment kind, a sequence of calls ('I' KX_initialize,
// 'T' KX_terminate) with the status each must answer, and the state after.
struct Row {
    // Goes to gtest as the suffix of the test's name, so it has to be unique in the table and made
    // of letters, digits and underscores.
    const char* name;
    int kind;
    const char* calls;
    // One status for each letter of calls, in the same order.
    std::vector<int> statuses;
    // Expected nesting count after the last call. It is 0 in the rows of kinds 3, 4 and 5 although
    // their KX_initialize calls answer 0.
    int nesting;
    // Expected SessionState::initialized. It is kept apart from is_initialized because the two
    // differ in kinds 3 to 5, where the flag stays false while KX_is_initialized answers 1.
    bool flag;
    int is_initialized;
};

class SessionStates : public FreshProcess, public ::testing::WithParamInterface<Row> {};

// Sets the kind, makes the calls one letter at a time and then compares the state left behind. For
// example, "IIT" in kind 0 takes the nesting to 1, 2 and back to 1, so the session is still open
// at the end.
TEST_P(SessionStates, FollowTheTable) {
    const Row& r = GetParam();
    host::control::set_env_kind(r.kind);
    // This has to be a fatal check: the loop below indexes statuses by call position and would
    // read past the end of a shorter vector.
    ASSERT_EQ(std::string(r.calls).size(), r.statuses.size());
    // Stops at the string's closing zero, so a row with empty calls makes no call and checks what
    // the kind alone answers.
    for (std::size_t i = 0; r.calls[i]; ++i) {
        // Any letter other than 'I' is taken as a terminate.
        const int st = r.calls[i] == 'I' ? KX_initialize() : KX_terminate();
        EXPECT_EQ(st, r.statuses[i]) << "call " << i << " (" << r.calls[i] << ")";
    }
    const kx::SessionState s = kx::session_state();
    EXPECT_EQ(s.nesting, r.nesting);
    EXPECT_EQ(s.initialized, r.flag);
    EXPECT_EQ(KX_is_initialized(), r.is_initialized);
}

// In kind 0 the terminate that brings the nesting to 0 ends the session for good, and later
// initializes answer 1105002. Kind 2 may start again after it. The kind 1 row never reaches 0
// before its last call: it goes 1, 2, 1, 2.
INSTANTIATE_TEST_SUITE_P(Kinds, SessionStates,
                         ::testing::Values(Row{"FirstInitKind0", 0, "I", {0}, 1, true, 1},
                                           Row{"NestedInit", 0, "II", {0, 0}, 2, true, 1},
                                           Row{"InnerTerminateKeepsSession", 0, "IIT", {0, 0, 0}, 1, true, 1},
                                           Row{"OuterTerminateTearsDown", 0, "IITT", {0, 0, 0, 0}, 0, false, 0},
                                           Row{"InitAfterTerminateRefused", 0, "ITI", {0, 0, 1105002}, 0, false, 0},
                                           Row{"RefusedForEver", 0, "ITII", {0, 0, 1105002, 1105002}, 0, false, 0},
                                           Row{"TerminateWithoutInit", 0, "T", {0}, 0, false, 0},
                                           Row{"SurplusTerminate", 0, "ITT", {0, 0, 0}, 0, false, 0},
                                           Row{"Kind1Like0", 1, "IITI", {0, 0, 0, 0}, 2, true, 1},
                                           Row{"Kind2LightStartUp", 2, "I", {0}, 1, true, 1},
                                           Row{"Kind2RestartsAfterTerminate", 2, "ITI", {0, 0, 0}, 1, true, 1},
                                           Row{"Kind3CountsAsInitialised", 3, "", {}, 0, false, 1},
                                           Row{"Kind3InitDoesNothing", 3, "IIT", {0, 0, 0}, 0, false, 1},
                                           Row{"Kind4", 4, "IT", {0, 0}, 0, false, 1},
                                           Row{"Kind5", 5, "I", {0}, 0, false, 1},
                                           Row{"Kind6IsNotInitialised", 6, "", {}, 0, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Session, FullStartUpRunsTheChainInOrder) {
    // Has to come before KX_initialize, which reads the name and appends the suffix expected
    // further down.
    host::control::set_program_name("cadhost");
    ASSERT_EQ(KX_initialize(), 0);
    // No kind was set by this test; after the full start-up the host reports kind 1.
    EXPECT_EQ(RTENV_ask_env(), 1);
    EXPECT_EQ(acom_[1268], 2);
    EXPECT_EQ(acom_[1085], 1);
    EXPECT_EQ(acom_[1224], 0);
    EXPECT_STREQ(MACH_ask_program_name(), "cadhost - External Kestrix Extension");
    EXPECT_TRUE(host::display::state().external_kxapi);
    EXPECT_EQ(host::display::state().cust_defaults_loads, 1);
    EXPECT_EQ(host::fm::state().ui_add_funcs, 0);
    EXPECT_EQ(host::startup::state().before_runs, 1);
    EXPECT_EQ(host::startup::state().after_runs, 1);
    // Eleven calls in the order the start-up must make them. A step added to the chain belongs
    // here at its own place, since neighbours are compared with each other.
    const std::vector<std::string> order = {"STARTUP_before_interface",
                                            "RTENV_set_env",
                                            "STARTUP_after_interface",
                                            "ERROR_register_decoder_fn",
                                            "RDEBUG_register_token",
                                            "MACH_ask_program_name",
                                            "MACH_set_program_name",
                                            "DSS_init_external_kxapi",
                                            "VWDISP_load_cust_defaults",
                                            "MOM_TCL_set_ui_add_funcs",
                                            "MT_discard_deferred_message_dialogs"};
    // Starts at 1 because each entry is compared with the one before it; ten pairs cover the
    // eleven names.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_TRUE(host::control::called_before(order[i - 1], order[i])) << order[i - 1] << " / " << order[i];
}

// The host ran the start-up chain itself: the program's KX_initialize only
// nests, its KX_terminate tears down, and a later KX_initialize is refused
// as after any other session.
TEST_F(Session, SessionStartedByTheHost) {
    // Runs the start-up chain directly, without going through KX_initialize.
    ASSERT_EQ(SYS_init_extkxapi(), 0);
    // The host's own start does not count as a nesting level. The program's first KX_initialize
    // therefore brings the count to 1, and a single KX_terminate is enough to reach the teardown.
    EXPECT_EQ(kx::session_state().nesting, 0);
    EXPECT_EQ(KX_initialize(), 0);
    EXPECT_EQ(kx::session_state().nesting, 1);
    EXPECT_EQ(KX_terminate(), 0);
    EXPECT_EQ(KX_is_initialized(), 0);
    EXPECT_EQ(KX_initialize(), 1105002);
    EXPECT_EQ(host::startup::state().before_runs, 1) << "the start-up chain ran once";
}

// Compares the registered bands with a fixed list, then starts the session a second time in the
// same process to show that the registrations are not repeated.
TEST_F(Session, RegistersTheBandsOnceInOrder) {
    ASSERT_EQ(KX_initialize(), 0);
    std::vector<int> bases;
    for (const auto& r : host::error::registrations()) {
        bases.push_back(r.base);
        EXPECT_EQ(r.decoder, &ERROR_decode_in_table);
        // Band 1995000 is registered with a range of 3000, the others in the list with 5000.
        EXPECT_EQ(r.range, r.base == 1995000 ? 3000 : 5000);
    }
    // The order matters as well as the content: 1100000 comes fourth, after 1155000, so the list
    // is not sorted.
    EXPECT_EQ(bases, (std::vector<int>{1105000, 1130000, 1155000, 1100000, 1170000, 1190000, 1390000, 1175000, 1405000,
                                       1480000, 1465000, 1570000, 1995000, 3025000, 1345000, 1885000, 1930000}));
    // Equals the number of bases listed above, counted here from the call journal instead of the
    // registrations.
    EXPECT_EQ(host::control::call_count("ERROR_register_decoder_fn"), 17);
    const auto tokens = host::support::registered_debug_tokens();
    EXPECT_NE(std::find(tokens.begin(), tokens.end(), "KX_UNDO"), tokens.end());
    // Code 1105002 lies 2 above the base 1105000, the first band registered.
    EXPECT_STREQ(ERROR_decode(1105002), "KX_initialize may not be called once KX_terminate is called");

    // Nothing registers again within the process, also not in kind 2 after a teardown.
    host::control::set_env_kind(2);
    // The kind was changed to 2 first, because a restart after this terminate is accepted there;
    // the table's "ITI" row for kind 0 is refused with 1105002.
    ASSERT_EQ(KX_terminate(), 0);
    // Drops the 17 registrations of the first start, so that the counts below cover the second
    // start alone.
    host::control::clear_journal();
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(host::control::call_count("ERROR_register_decoder_fn"), 0);
    EXPECT_EQ(host::control::call_count("RDEBUG_register_token"), 0);
}

// A family that joins the session from its own source, ordered between the
// manufacturing modules (10) and the undo token (20): it sees the bands of
// the one before it and not yet the token of the one after, runs once per
// process, and its reset runs with the session's.
struct JoinedFamily {
    int startups = 0;
    int resets = 0;
    // Base of the newest registration at the moment this family is started.
    int last_base = 0;
    // Whether any debug token had been registered by that moment.
    bool undo_token = false;
};
// Shared by the callbacks below and the test. The callbacks are enrolled for the whole test
// program, so sessions started by other tests count here too.
JoinedFamily joined;

// Enrolled by its construction at namespace scope, before any test body runs. The first function
// is the start-up, the second the reset.
const kx::session_member joined_member{"joined", 15,
                                       [] {
                                           ++joined.startups;
                                           // back() needs at least one registration. The order
                                           // value 15 provides for that, as the bands of the
                                           // earlier members are in by then.
                                           joined.last_base = host::error::registrations().back().base;
                                           joined.undo_token = host::control::call_count("RDEBUG_register_token") > 0;
                                       },
                                       [] { ++joined.resets; }};

TEST_F(Session, FamiliesJoinTheStartUpInTheirOrder) {
    // Clears what sessions of earlier tests in the same program have counted.
    joined = {};
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(joined.startups, 1);
    // 1930000 is the last base in the list that RegistersTheBandsOnceInOrder expects.
    EXPECT_EQ(joined.last_base, 1930000) << "the manufacturing bands are in before it";
    EXPECT_FALSE(joined.undo_token) << "the undo token comes after it";

    // Kind 2 allows a second start within the same process, which is needed to tell "once per
    // process" from "once per session".
    host::control::set_env_kind(2);
    ASSERT_EQ(KX_terminate(), 0);
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(joined.startups, 1) << "once per process";
    // A terminate is not a reset: the reset function has not run although the session was closed
    // and opened again.
    EXPECT_EQ(joined.resets, 0);

    // Runs the members' reset functions and forgets that they were started, so the next
    // KX_initialize calls the start-up again.
    fresh();
    EXPECT_EQ(joined.resets, 1);
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(joined.startups, 2) << "a fresh process starts it again";
}

// Calls the hook without a session. It has no once-per-process guard as the session's start-up
// has: two calls give two registrations of the band 1930000.
TEST_F(Session, PreprocessingHookRegistersEachTime) {
    EXPECT_EQ(KX_CAM_PREPRO_init_module(), 0);
    EXPECT_EQ(KX_CAM_PREPRO_init_module(), 0);
    EXPECT_EQ(host::control::call_count("ERROR_register_decoder_fn"), 2);
    EXPECT_EQ(host::control::calls("ERROR_register_decoder_fn")[0].arg[0], 1930000);
    EXPECT_NE(ERROR_decode(1930001), nullptr);
}

TEST_F(Session, LightStartUpMakesNoExternalSetUp) {
    host::control::set_env_kind(2);
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(RTENV_ask_env(), 2);
    // Kind 2 skips the start-up hooks and the program name, yet still registers the full 17 error
    // bands.
    EXPECT_EQ(host::control::call_count("STARTUP_before_interface"), 0);
    EXPECT_EQ(host::control::call_count("MACH_set_program_name"), 0);
    EXPECT_EQ(host::control::call_count("ERROR_register_decoder_fn"), 17);
}

TEST_F(Session, StartUpFailureIsReturnedAndMarksNothing) {
    // Makes the first step of the chain answer 42, a status KX_initialize has to hand back
    // unchanged.
    host::control::return_status("STARTUP_before_interface", 42);
    EXPECT_EQ(KX_initialize(), 42);
    kx::SessionState s = kx::session_state();
    EXPECT_FALSE(s.initialized);
    // If this were set by a failed start, the retry below would skip the once-per-process
    // registrations.
    EXPECT_FALSE(s.once_started);
    EXPECT_EQ(s.nesting, 0);
    EXPECT_EQ(host::control::call_count("ERROR_register_decoder_fn"), 0);
    // A later call tries again.
    host::control::clear_script("STARTUP_before_interface");
    // A failed start does not count as a terminated session, so the retry is accepted instead of
    // answering 1105002.
    EXPECT_EQ(KX_initialize(), 0);
    EXPECT_EQ(kx::session_state().nesting, 1);
}

// The three cases are a first start, a call refused after a terminate, and a call in kind 3, which
// starts nothing. The text mode returns to 0 in all three; a nested call leaves it alone.
TEST_F(Session, TextModeIsResetByEveryInitialize) {
    struct Case {
        int kind;
        bool terminate_first;
    };
    for (Case c : {Case{0, false}, Case{0, true}, Case{3, false}}) {
        // Without this the terminated session of the second case would carry over into the third.
        FreshProcess::fresh();
        host::control::set_env_kind(c.kind);
        if (c.terminate_first) {
            ASSERT_EQ(KX_initialize(), 0);
            ASSERT_EQ(KX_terminate(), 0);
        }
        EXPECT_EQ(KX_TEXT_set_text_mode(7), 0);
        EXPECT_EQ(kx::text_mode(), 7);
        // The status is not compared because it depends on the case: after a terminate in kind 0
        // the call is refused with 1105002, and still resets the mode.
        KX_initialize();
        EXPECT_EQ(kx::text_mode(), 0) << "kind " << c.kind << " after terminate " << c.terminate_first;
    }
    // ...but not a nested one.
    FreshProcess::fresh();
    ASSERT_EQ(KX_initialize(), 0);
    KX_TEXT_set_text_mode(1);
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(kx::text_mode(), 1);
}

// The value is compared as a whole and by case, so "True" and "true " with a trailing blank do not
// count. With a custom application the terminate that brings the count to 0 leaves the session
// open.
TEST_F(Session, CustomApplicationOnlyForExactlyTrue) {
    for (const char* value : {"true", "True", "TRUE", "true ", "yes", ""}) {
        FreshProcess::fresh();
        host::control::set_env("JQII_JQOPEN_SESSION", value);
        ASSERT_EQ(KX_initialize(), 0);
        const bool custom = std::string(value) == "true";
        EXPECT_EQ(kx::session_state().custom_app, custom) << value;
        EXPECT_EQ(KX_terminate(), 0);
        EXPECT_EQ(KX_is_initialized(), custom ? 1 : 0) << value;
        if (custom) {
            // The session stays open: further calls nest again.
            EXPECT_EQ(KX_initialize(), 0);
            // The count went 1, 0 and now 1 again; without the custom application this call would
            // have been refused.
            EXPECT_EQ(kx::session_state().nesting, 1);
            // The teardown suppresses the display, so a count of 0 shows that it was not entered.
            EXPECT_EQ(host::control::call_count("DSS_set_suppress_display"), 0);
        }
    }
}

// The suffix has 29 characters and the result is limited to 128, which leaves 99 for the name. A
// name of 99 just fits, names of 120 and 200 are cut to their first 99 characters, and the suffix
// itself is never shortened.
TEST_F(Session, ProgramNameSuffix) {
    const std::string suffix = " - External Kestrix Extension";
    struct Case {
        std::size_t length;
        std::string expected;
    };
    const std::string n90(90, 'a'), n120(120, 'b'), n99(99, 'c'), n200(200, 'd');
    for (const Case& c :
         {Case{90, n90 + suffix}, Case{99, n99 + suffix}, Case{120, n120.substr(0, 128 - suffix.size()) + suffix},
          Case{200, n200.substr(0, 128 - suffix.size()) + suffix}, Case{0, suffix}}) {
        FreshProcess::fresh();
        // Builds the name from the first letter of the expected text, so each length has a letter
        // of its own.
        host::control::set_program_name(std::string(c.length, c.expected.empty() ? 'x' : c.expected[0]));
        if (c.length == 0) host::control::set_program_name("");
        ASSERT_EQ(KX_initialize(), 0);
        const std::string got = MACH_ask_program_name();
        EXPECT_EQ(got, c.expected) << "length " << c.length;
        EXPECT_LE(got.size(), 128u);
    }
}

TEST_F(Session, TeardownOfKind1) {
    ASSERT_EQ(KX_initialize(), 0);
    // Leads to the one manager termination expected below; the next test leaves it out and expects
    // none.
    host::support::set_jqmanager_active(true);
    host::views::make_drawing(host::parts::create("teardown.prt"), true);  // the display shows a drawing
    // The teardown has to set bit 0x08 and keep the others: 0x11 becomes 0x19.
    acom_[1216] = 0x11;
    // Leaves only the teardown's calls in the journal for the order checks at the end.
    host::control::clear_journal();
    EXPECT_EQ(KX_terminate(), 0);
    EXPECT_EQ(host::display::state().suppress_level, 2);
    EXPECT_EQ(host::fm::state().jqmgr_terminations, 1);
    EXPECT_EQ(host::fm::state().shutdowns, 1);
    // 2 with a drawing on display; the next test has no current drawing and expects 1.
    EXPECT_EQ(acom_[1204], 2);
    EXPECT_EQ(acom_[1216], 0x19);
    EXPECT_TRUE(host::control::called_before("DSS_set_suppress_display", "fm1901_"));
    EXPECT_TRUE(host::control::called_before("fm1901_", "dsp800_"));
}

TEST_F(Session, TeardownWithoutDisplayAndFileInterfaceStatus) {
    ASSERT_EQ(KX_initialize(), 0);
    host::views::set_current_drawing(0);
    // With no drawing the same bit is cleared instead: 0x1f becomes 0x17.
    acom_[1216] = 0x1f;
    host::control::return_status("fm1901_", 1020005);
    const int st = KX_terminate();
    // The file interface's status comes back from KX_terminate as it is, and the two words checked
    // next have their teardown values all the same.
    EXPECT_EQ(st, 1020005);
    EXPECT_EQ(acom_[1204], 1);
    EXPECT_EQ(acom_[1216], 0x17);
    EXPECT_EQ(host::fm::state().jqmgr_terminations, 0);
}

TEST_F(Session, TeardownOutsideKind1SkipsTheFileInterface) {
    host::control::set_env_kind(2);
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(KX_terminate(), 0);
    EXPECT_EQ(host::control::call_count("fm1901_"), 0);
    // The display is still suppressed in kind 2; it is the file interface call that is left out.
    EXPECT_EQ(host::control::call_count("DSS_set_suppress_display"), 1);
}

TEST_F(Session, SurplusTerminateIsNotedOnce) {
    // Keeps the session open when the count reaches 0. Otherwise the first terminate would tear it
    // down and the second would not be noted as surplus.
    KX__set_custom_app_open();
    ASSERT_EQ(KX_initialize(), 0);
    EXPECT_EQ(KX_terminate(), 0);  // count 0, session stays
    EXPECT_TRUE(host::control::log_lines().empty());
    EXPECT_EQ(KX_terminate(), 0);  // count would be -1
    const auto log = host::control::log_lines();
    // Fatal, because the checks below read log[0].
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("KX_terminate: KX_terminate called too many times "), std::string::npos);
    EXPECT_NE(log[0].find("kx_initialize"), std::string::npos);
    EXPECT_NE(log[0].find("321"), std::string::npos);
    // The count is held at 0 and does not stay at -1.
    EXPECT_EQ(kx::session_state().nesting, 0);
}

// With no session ever started, a terminate is neither logged nor followed by a teardown, unlike
// the surplus call in the test above.
TEST_F(Session, TerminateWithoutInitializeWritesNothing) {
    EXPECT_EQ(KX_terminate(), 0);
    EXPECT_TRUE(host::control::log_lines().empty());
    EXPECT_EQ(host::control::call_count("DSS_set_suppress_display"), 0);
}

// ---- The journal of retired entry points ------------------------------------

std::string terminate_and_capture() {
    // The journal's report is written during KX_terminate, so the capture has to be open before
    // the call and stopped before its text is read.
    host::control::CaptureStreams capture;
    KX_terminate();
    capture.stop();
    return capture.err();
}

// Mode "1" reports the total of calls, even when it is 0; mode "2" reports a line per name and is
// silent when there were none. Other values, "12" and "2 " among them, give no report because the
// whole string has to match.
TEST_F(Session, JournalReports) {
    const std::string count_line =
        " There were %d functions called that are listed in kx_retiring.h as functions that will be withdrawn\n";
    const std::string heading =
        " The following routines were called which are listed in kx_retiring.h as functions that will be "
        "withdrawn\n";
    auto with_total = [&](int n) {
        std::string s = count_line;
        // Replaces the two characters of "%d" with the number.
        s.replace(s.find("%d"), 2, std::to_string(n));
        return s;
    };
    struct Case {
        const char* env;  // null: not defined
        std::vector<const char*> calls;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"2",
         {"KX_old_a", "KX_old_a", "KX_old_b"},
         heading + "KX_old_a was called 2 times\nKX_old_b was called 1 times\n"},
        {"2", {}, ""},
        {"1", {}, with_total(0)},
        {"1", {"KX_old_a", "KX_old_b", "KX_old_a"}, with_total(3)},
        {"12", {"KX_old_a"}, ""},
        {"", {"KX_old_a"}, ""},
        {"2 ", {"KX_old_a"}, ""},
        {nullptr, {"KX_old_a"}, ""},
    };
    for (const Case& c : cases) {
        // Needed for each case because the mode is read from the environment once per process.
        FreshProcess::fresh();
        if (c.env) host::control::set_env("JQII_USING_RETIRING_FUNCTIONS", c.env);
        else host::control::unset_env("JQII_USING_RETIRING_FUNCTIONS");
        ASSERT_EQ(KX_initialize(), 0);
        for (const char* name : c.calls) kx::note_retired(name);
        EXPECT_EQ(terminate_and_capture(), c.report) << (c.env ? c.env : "(undefined)");
        // The journal is freed and empty afterwards.
        EXPECT_EQ(kx::session_state().retired_total, 0);
        EXPECT_EQ(kx::session_state().retired_names, 0);
    }
}

TEST_F(Session, JournalModeIsReadOnce) {
    host::control::set_env("JQII_USING_RETIRING_FUNCTIONS", "2");
    EXPECT_EQ(KX_ask_retiring_flag(), 2);
    host::control::set_env("JQII_USING_RETIRING_FUNCTIONS", "1");
    EXPECT_EQ(KX_ask_retiring_flag(), 2);
    // The second question was answered from the stored mode, which is why changing the variable in
    // between had no effect.
    EXPECT_EQ(host::control::call_count("ENV_translate_variable"), 1);
}

TEST_F(Session, SetRetiringFlagStopsTheEnvironmentRead) {
    host::control::set_env("JQII_USING_RETIRING_FUNCTIONS", "2");
    // A value of 5 is accepted with status 0 but stored as 0. Having been set at all, the mode is
    // no longer taken from the environment, which says 2 here.
    EXPECT_EQ(KX_set_retiring_flag(5), 0);
    EXPECT_EQ(KX_ask_retiring_flag(), 0);
    EXPECT_EQ(KX_set_retiring_flag(1), 0);
    EXPECT_EQ(KX_ask_retiring_flag(), 1);
    EXPECT_EQ(host::control::call_count("ENV_translate_variable"), 0);
}

TEST_F(Session, JournalMemoryIsReturnedAtTerminate) {
    host::control::set_env("JQII_USING_RETIRING_FUNCTIONS", "2");
    ASSERT_EQ(KX_initialize(), 0);
    // Taken after KX_initialize so that blocks belonging to the session itself are not counted as
    // the journal's.
    const std::size_t before = host::control::live_blocks();
    // Four calls with three different names, so one of them repeats a name already in the journal.
    for (const char* name : {"a", "b", "c", "a"}) KX_set_function_called(name);
    EXPECT_GT(host::control::live_blocks(), before);
    terminate_and_capture();
    EXPECT_EQ(host::control::live_blocks(), before);
}

}  // namespace
