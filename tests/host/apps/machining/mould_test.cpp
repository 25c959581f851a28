// Mould objects: commands on the mould's values, its sheet, the interpreter
// that receives the answers, and which pointers count as moulds.
#include <string>
#include <vector>

#include "host/apps/machining/cam_mould.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_mould_test {

// Drives one mould through its C calls and checks the answer, the raised code and what the mould
// still holds. SetUp makes mould_, run() sends it a command and gives back the raised code, with 0
// for success, and answer() reads the answer the mould keeps. For the interpreter path a test
// attaches interp(); a successful command then also writes its answer to a Tcl variable, which
// result_variable() reads back through the "capture" command into captured_. The order matters
// there: attach first, run next, read last.
class CamMould : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        mould_ = DBC_MOLD_create(nullptr, nullptr);
        ASSERT_NE(mould_, nullptr);
    }
    // The interpreter goes while captured_, which its command points at, still exists. A test that
    // deletes the interpreter itself must set interp_ to null, since a second delete raises
    // HOST_ERR_BAD_HANDLE.
    void TearDown() override {
        if (interp_) TCL_delete_interp(interp_);
        CamTest::TearDown();
    }
    int run(const std::string& command) { return raised([&] { DBC_MOLD_exec_command(mould_, command.c_str()); }); }
    std::string answer() const { return DBC_MOLD_ask_answer(mould_); }
    // An interpreter with a command "capture" that keeps its one argument.
    TCL_interp_t* interp() {
        // interp_ holds one interpreter, so a test that wants another deletes the first
        // beforehand; a second call would lose the pointer TearDown needs.
        interp_ = TCL_create_interp();
        // argv[0] is the command's own name, so one argument means argc == 2. Any other count
        // stores "?", which shows up as a wrong value in the comparison.
        TCL_define_command(
            interp_, "capture",
            [](void* data, int argc, const char* const argv[], char*) {
                *static_cast<std::string*>(data) = argc == 2 ? argv[1] : "?";
                return 0;
            },
            &captured_);
        return interp_;
    }
    // The interpreter's variable dbc_mold_result.
    std::string result_variable() {
        // Reset first, so that a capture that did not run reads as "(none)" and not as the value
        // of an earlier call.
        captured_ = "(none)";
        EXPECT_EQ(pvtbl_tcl.eval(interp_, "capture $::dbc_mold_result"), 0) << TCL_ask_error(interp_);
        return captured_;
    }

    void* mould_ = nullptr;
    TCL_interp_t* interp_ = nullptr;
    std::string captured_;
};

TEST_F(CamMould, CommandsWorkOnTheMouldsValues) {
    struct Step {
        const char* command;
        const char* answer;
    };
    // The steps share one mould and build on each other. A value's runs of blanks shrink to one
    // and its trailing blank goes. "set" answers the new value, "unset" the one it removed and
    // "clear" how many it removed, here 2 for parting and _gate2. "list" keeps the order of
    // setting: sorted by character code, _gate2 would come before parting.
    const Step steps[] = {
        {"set draft_angle 1.75", "1.75"},
        {"set\tparting   top  of  cavity ", "top of cavity"},
        {"exists draft_angle", "1"},
        {"set draft_angle 2.125", "2.125"},
        {"list", "draft_angle parting"},
        {"get parting", "top of cavity"},
        {"unset draft_angle", "2.125"},
        {"exists draft_angle", "0"},
        {"set _gate2 side", "side"},
        {"list", "parting _gate2"},
        {"sheet", "0"},
        {"clear", "2"},
        {"list", ""},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(run(s.command), 0) << s.command;
        EXPECT_EQ(answer(), s.answer) << s.command;
    }
}

TEST_F(CamMould, AFailingCommandRaisesAndLeavesTheMouldAsItWas) {
    // Gives the mould a known last answer, "6 channels", and a single value; the loop compares
    // against the first and the later "list" against the second.
    ASSERT_EQ(run("set cooling 6 channels"), 0);
    // One character over each limit: names may have 64, values 1024. The last check of the test
    // takes exactly those lengths.
    const std::string name_65(65, 'n'), value_1025(1025, 'v');
    struct Case {
        std::string command;
        int code;
    };
    // Command words are case-sensitive, names may not start with a digit or hold a hyphen, and
    // surplus words are refused. A name that is well formed but not set gives NO_VALUE, and a
    // blank or empty command gives the host's own code, not one of the mould's.
    const Case cases[] = {
        {"grow 3", DBC_MOLD_ERR_UNKNOWN_COMMAND},
        {"SET cooling 4", DBC_MOLD_ERR_UNKNOWN_COMMAND},
        {"get", DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"get cooling twice", DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"set cooling", DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"set 9lives 1", DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"set cool-ing 1", DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"set " + name_65 + " 1", DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"set cooling " + value_1025, DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"list all", DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"clear now", DBC_MOLD_ERR_BAD_ARGUMENTS},
        {"get runner", DBC_MOLD_ERR_NO_VALUE},
        {"unset runner", DBC_MOLD_ERR_NO_VALUE},
        {" \t ", HOST_ERR_BAD_ARGUMENT},
        {"", HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.command), c.code) << c.command;
        EXPECT_EQ(answer(), "6 channels") << c.command;
    }
    // Called directly because run() takes a std::string, which cannot stand for a null pointer.
    EXPECT_EQ(raised([&] { DBC_MOLD_exec_command(mould_, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // Only "cooling" is listed, so no refused "set" left a name behind.
    ASSERT_EQ(run("list"), 0);
    EXPECT_EQ(answer(), "cooling");
    // The longest name and value are taken.
    EXPECT_EQ(run("set " + std::string(64, 'n') + " " + std::string(1024, 'v')), 0);
}

TEST_F(CamMould, TheSheetIsKeptAsGivenAndAMouldStartsWithWhatItIsGiven) {
    EXPECT_EQ(DBC_MOLD_ask_sheet(mould_), nullptr);
    // The address of an int serves as the sheet, because the test only compares the pointer that
    // comes back.
    int sheet_stand_in = 0;
    DBC_MOLD_set_sheet(mould_, &sheet_stand_in);
    EXPECT_EQ(DBC_MOLD_ask_sheet(mould_), &sheet_stand_in);
    ASSERT_EQ(run("sheet"), 0);
    EXPECT_EQ(answer(), "1");
    DBC_MOLD_set_sheet(mould_, nullptr);
    ASSERT_EQ(run("sheet"), 0);
    EXPECT_EQ(answer(), "0");

    // Creation takes the address of each handle. A null address means the handle is not given, and
    // the address of a null sheet also leaves the mould without one, as "plain" shows.
    void* const sheet = &sheet_stand_in;
    TCL_interp_t* const given = interp();
    void* other = DBC_MOLD_create(&sheet, &given);
    EXPECT_EQ(DBC_MOLD_ask_sheet(other), &sheet_stand_in);
    EXPECT_EQ(DBC_MOLD_ask_interp_result(other), given);
    void* const no_sheet = nullptr;
    void* plain = DBC_MOLD_create(&no_sheet, nullptr);
    EXPECT_EQ(DBC_MOLD_ask_sheet(plain), nullptr);
    EXPECT_EQ(DBC_MOLD_ask_interp_result(plain), nullptr);
    DBC_MOLD_delete(other);
    DBC_MOLD_delete(plain);
}

TEST_F(CamMould, EachAnswerGoesToTheInterpreterResultExactly) {
    DBC_MOLD_set_interp_result(mould_, interp());
    EXPECT_EQ(DBC_MOLD_ask_interp_result(mould_), interp_);
    // Unbalanced braces, a variable, a bracketed command, a backslash, a semicolon and quotes all
    // mean something to Tcl. Were the answer pasted into a script it would be substituted or fail
    // to parse; it must arrive character for character. The blanks are single because "set"
    // shrinks longer runs.
    const std::string tricky = "{a b} $x [exit] \\z; \"q\" }{";
    ASSERT_EQ(run("set tricky " + tricky), 0);
    EXPECT_EQ(result_variable(), tricky);
    ASSERT_EQ(run("list"), 0);
    EXPECT_EQ(result_variable(), "tricky");
    ASSERT_EQ(run("clear"), 0);
    EXPECT_EQ(result_variable(), "1");
    // An empty answer is handed on too: the variable becomes "" and does not keep the "1" of the
    // "clear" before it.
    ASSERT_EQ(run("list"), 0);
    EXPECT_EQ(result_variable(), "");
    // A failing command hands nothing on.
    ASSERT_EQ(run("set mark 3"), 0);
    EXPECT_EQ(run("get nothing"), DBC_MOLD_ERR_NO_VALUE);
    EXPECT_EQ(result_variable(), "3");
    // Without an interpreter the answers stay with the mould.
    DBC_MOLD_set_interp_result(mould_, nullptr);
    ASSERT_EQ(run("set mark 4"), 0);
    // The variable still holds the 3 written before the interpreter was taken away, while the
    // mould's own answer has moved on to 4.
    EXPECT_EQ(result_variable(), "3");
    EXPECT_EQ(answer(), "4");
}

TEST_F(CamMould, AnInterpreterThatRefusesTheAnswerRaisesAndTheCommandIsRolledBack) {
    ASSERT_EQ(run("set ejector 5"), 0);
    ASSERT_EQ(run("set runner 7"), 0);
    DBC_MOLD_set_interp_result(mould_, interp());
    // Tcl cannot set a plain value on a name that is already an array, so from here each answer is
    // refused although the command itself would succeed.
    ASSERT_EQ(pvtbl_tcl.eval(interp_, "array set ::dbc_mold_result {a 1}"), 0);
    // The four commands change a value, add one, remove one and remove all, so each kind of
    // rollback is tried. The kept answer stays "7", from "set runner 7".
    for (const char* command : {"set ejector 8", "set gate 2", "unset runner", "clear"}) {
        EXPECT_EQ(run(command), DBC_MOLD_ERR_RESULT_REFUSED) << command;
        EXPECT_EQ(answer(), "7") << command;
    }
    // Without the interpreter the commands can answer again, which lets the values be read:
    // ejector is back at 5, runner is still there and gate was not added.
    DBC_MOLD_set_interp_result(mould_, nullptr);
    ASSERT_EQ(run("list"), 0);
    EXPECT_EQ(answer(), "ejector runner");
    ASSERT_EQ(run("get ejector"), 0);
    EXPECT_EQ(answer(), "5");
}

TEST_F(CamMould, OnlyALiveInterpreterIsTakenAndADeletedOneFailsTheCommands) {
    TCL_interp_t* const given = interp();
    EXPECT_EQ(TCL_is_interp(given), 1);
    const unsigned long serial = TCL_ask_interp_serial(given);
    EXPECT_NE(serial, 0u);
    // Pointers that are no interpreter are refused, never followed.
    const int live = DBC_MOLD_ask_live_count();
    // Readable memory that was not made by TCL_create_interp. The calls below must refuse it by
    // its address, whatever it holds.
    double lookalike[4] = {2.5, 0, 0, 0};
    auto* const fake = reinterpret_cast<TCL_interp_t*>(lookalike);
    EXPECT_EQ(TCL_is_interp(fake), 0);
    EXPECT_EQ(TCL_is_interp(nullptr), 0);
    EXPECT_EQ(raised([&] { DBC_MOLD_create(nullptr, &fake); }), DBC_MOLD_ERR_NO_INTERPRETER);
    EXPECT_EQ(DBC_MOLD_ask_live_count(), live) << "nothing made";
    DBC_MOLD_set_interp_result(mould_, given);
    EXPECT_EQ(raised([&] { DBC_MOLD_set_interp_result(mould_, fake); }), DBC_MOLD_ERR_NO_INTERPRETER);
    EXPECT_EQ(DBC_MOLD_ask_interp_result(mould_), given) << "the mould as it was";
    EXPECT_EQ(raised([&] { pvtbl_tcl.eval(fake, "set x 1"); }), HOST_ERR_BAD_HANDLE);
    ASSERT_EQ(run("set cavity 3"), 0);

    // The interpreter dies while the mould holds it: commands fail before
    // they run, until the mould is given another.
    TCL_delete_interp(given);
    // Keeps TearDown from deleting it again. The local "given" still holds the old address and is
    // used below only to check that it is refused.
    interp_ = nullptr;
    EXPECT_EQ(TCL_is_interp(given), 0);
    EXPECT_EQ(TCL_ask_interp_serial(given), 0u);
    EXPECT_EQ(raised([&] { TCL_delete_interp(given); }), HOST_ERR_BAD_HANDLE);
    EXPECT_EQ(run("set cavity 4"), DBC_MOLD_ERR_NO_INTERPRETER);
    EXPECT_EQ(run("clear"), DBC_MOLD_ERR_NO_INTERPRETER);
    TCL_interp_t* const next = interp();
    // A new interpreter may land at the address of a deleted one, so the address alone cannot tell
    // them apart; the growing serial can.
    EXPECT_GT(TCL_ask_interp_serial(next), serial) << "numbers are not given again";
    DBC_MOLD_set_interp_result(mould_, next);
    // Reading 3 shows that neither "set cavity 4" nor "clear" touched the values while the
    // interpreter was dead.
    ASSERT_EQ(run("get cavity"), 0);
    EXPECT_EQ(result_variable(), "3");
}

TEST_F(CamMould, OnlyLiveMouldsAreMouldsAndTheRegistryIsAskedNotTheMemory) {
    EXPECT_EQ(DBC_MOLD_is_mould(mould_), 1);
    EXPECT_EQ(OM_ask_object_class(mould_), cls().dbc_mold);
    const int live = DBC_MOLD_ask_live_count();
    // A pointer at memory whose first bytes read like a mould's class.
    unsigned short lookalike[8] = {static_cast<unsigned short>(cls().dbc_mold)};
    EXPECT_EQ(DBC_MOLD_is_mould(lookalike), 0);
    EXPECT_EQ(DBC_MOLD_is_mould(nullptr), 0);
    EXPECT_EQ(raised([&] { DBC_MOLD_set_sheet(lookalike, nullptr); }), DBC_MOLD_ERR_NOT_A_MOULD);
    // An undo does not take a mould away: it is no model state.
    int status = 0;
    // The mark is set before the mould is made, so an undo that covered moulds would remove this
    // one.
    const unsigned int mark = UNDO_JQ_set_mark(1, "before mould", &status);
    void* made = DBC_MOLD_create(nullptr, nullptr);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(DBC_MOLD_is_mould(made), 1);
    EXPECT_EQ(DBC_MOLD_ask_live_count(), live + 1);
    DBC_MOLD_delete(made);
    EXPECT_EQ(DBC_MOLD_is_mould(made), 0);
    EXPECT_EQ(DBC_MOLD_ask_live_count(), live);
    // The pointer is dead by now, yet each of the five calls must look it up and raise, not use
    // the memory behind it.
    const std::vector<int> codes = {
        raised([&] { DBC_MOLD_delete(made); }),
        raised([&] { DBC_MOLD_exec_command(made, "list"); }),
        raised([&] { DBC_MOLD_ask_sheet(made); }),
        raised([&] { DBC_MOLD_set_interp_result(made, nullptr); }),
        raised([&] { DBC_MOLD_ask_answer(made); }),
    };
    EXPECT_EQ(codes, std::vector<int>(5, DBC_MOLD_ERR_NOT_A_MOULD));
}

TEST_F(CamMould, EveryInitialisationIsCountedAndTheCommandsStay) {
    const int before = DBC_MOLD_ask_init_calls();
    DBC_MOLD_delete(DBC_MOLD_create(nullptr, nullptr));
    EXPECT_EQ(DBC_MOLD_ask_init_calls(), before) << "a creation is no initialisation";
    DBC_MOLD_init_module();
    DBC_MOLD_init_module();
    EXPECT_EQ(DBC_MOLD_ask_init_calls(), before + 2);
    // mould_ was made before the two extra initialisations and still takes commands after them.
    ASSERT_EQ(run("set core 2"), 0);
    EXPECT_EQ(answer(), "2");
}

TEST_F(CamMould, AResetOfTheHostLetsGoOfEveryMould) {
    // After this mould_ is a dead pointer, so it is only handed to DBC_MOLD_is_mould, which
    // answers 0 for it.
    host::control::reset();
    EXPECT_EQ(DBC_MOLD_is_mould(mould_), 0);
    EXPECT_EQ(DBC_MOLD_ask_live_count(), 0);
}

}  // namespace cam_mould_test
