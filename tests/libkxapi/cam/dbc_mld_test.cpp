// Mould objects through the interface: commands, the sheet, the interpreter
// that receives the answers, the mould a user-exit parameter carries, the
// refusals with 1 before anything is done, and the module initialisation
// that runs once in the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/apps/machining/cam_mould.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/error.h"
#include "host/control/machining.h"
#include "kx_dbc_mld.h"
#include "tests/libkxapi/cam/cam_fixture.h"

namespace dbc_mld_test {

// Each test starts with one new mould and drives it through the KX_DBC_MLD calls, then checks two
// sides: the status that comes back and the answer text the host keeps for the mould. A status of
// 1 comes from the interface itself, while other failure codes are the host's, passed through.
// Where that difference matters, the host's call journal is counted to show how far a call got.
// Moulds and interpreters are also deleted while something still refers to them, so the order of
// steps inside a test matters.
class DbcMould : public camtest::CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        // Fatal on failure, so no test body runs without a mould. This creation is also the one
        // that the module initialisation test finds in the journal.
        ASSERT_EQ(KX_DBC_MLD_create(&mould_), 0);
        ASSERT_NE(mould_, nullptr);
    }
    void TearDown() override {
        // Only some tests make an interpreter; releasing it here also covers a test that stops
        // early at a failed ASSERT.
        if (interp_) TCL_delete_interp(interp_);
        CamTest::TearDown();
    }
    std::string answer() const { return DBC_MOLD_ask_answer(mould_); }

    KX_DBC_MLD_t mould_ = nullptr;
    TCL_interp_t* interp_ = nullptr;
};

TEST_F(DbcMould, CommandsChangeAndAnswerTheMouldsValues) {
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "set shrinkage 0.0175"), 0);
    // The value is all the text after the name, so its spaces survive.
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "set material glass filled nylon"), 0);
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "list"), 0);
    EXPECT_EQ(answer(), "shrinkage material");
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "get material"), 0);
    EXPECT_EQ(answer(), "glass filled nylon");
    // Unset answers with the value it removed. That text then serves as the marker that the
    // refused commands below leave the answer alone.
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "unset shrinkage"), 0);
    EXPECT_EQ(answer(), "0.0175");
    // Host refusals reach the caller as the host's code, the mould as it was.
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "shrink 2"), DBC_MOLD_ERR_UNKNOWN_COMMAND);
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "get shrinkage"), DBC_MOLD_ERR_NO_VALUE);
    // Blanks are not an empty command: they pass the interface's own check, which would give 1,
    // and it is the host that refuses them.
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "  "), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(answer(), "0.0175");
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "list"), 0);
    EXPECT_EQ(answer(), "material");
}

TEST_F(DbcMould, TheSheetIsSetAndAsked) {
    // Starts as its own address, so a null afterwards proves that the call wrote the output.
    void* sheet = &sheet;
    ASSERT_EQ(KX_DBC_MLD_ask_sheet(mould_, &sheet), 0);
    EXPECT_EQ(sheet, nullptr);
    // Only the address matters here: the sheet is handed back as the same pointer and the number
    // is not looked at.
    double sheet_stand_in = 3.5;
    ASSERT_EQ(KX_DBC_MLD_set_sheet(mould_, &sheet_stand_in), 0);
    ASSERT_EQ(KX_DBC_MLD_ask_sheet(mould_, &sheet), 0);
    EXPECT_EQ(sheet, &sheet_stand_in);
    ASSERT_EQ(KX_DBC_MLD_exec_command(mould_, "sheet"), 0);
    EXPECT_EQ(answer(), "1");
}

TEST_F(DbcMould, AnswersGoToTheInterpreterResult) {
    interp_ = TCL_create_interp();
    ASSERT_EQ(KX_DBC_MLD_set_interp_result(mould_, interp_), 0);
    // Brackets and braces mean something to Tcl, so this value shows that the answer arrives as
    // plain text and [fan] is not run as a command. The script below raises an error on a
    // difference, which makes eval return nonzero.
    ASSERT_EQ(KX_DBC_MLD_exec_command(mould_, "set gate [fan] {edge}"), 0);
    // The interpreter's variable, compared inside the interpreter.
    EXPECT_EQ(pvtbl_tcl.eval(interp_, "if {$::dbc_mold_result ne {[fan] {edge}}} {error mismatch}"), 0)
        << TCL_ask_error(interp_);
    ASSERT_EQ(KX_DBC_MLD_set_interp_result(mould_, nullptr), 0);
    // This command would change the answer, yet the variable must still hold the text from before
    // the interpreter was taken away.
    ASSERT_EQ(KX_DBC_MLD_exec_command(mould_, "clear"), 0);
    EXPECT_EQ(pvtbl_tcl.eval(interp_, "if {$::dbc_mold_result ne {[fan] {edge}}} {error mismatch}"), 0)
        << "without an interpreter nothing is handed on";
}

TEST_F(DbcMould, InvalidMouldsAndArgumentsAreAnsweredWithOne) {
    void* sheet = &sheet;
    struct Case {
        const char* what;
        int status;
    };
    // The handle keeps its old non-null value after the delete, so a null check alone could not
    // refuse it.
    KX_DBC_MLD_t deleted = nullptr;
    ASSERT_EQ(KX_DBC_MLD_create(&deleted), 0);
    ASSERT_EQ(KX_DBC_MLD_delete(deleted), 0);
    int not_a_mould[4] = {};
    // The calls run here, in the order of the rows, while the array is being filled; the loop
    // below only compares the stored statuses.
    const Case cases[] = {
        {"null command", KX_DBC_MLD_exec_command(mould_, nullptr)},
        {"empty command", KX_DBC_MLD_exec_command(mould_, "")},
        {"null sheet output", KX_DBC_MLD_ask_sheet(mould_, nullptr)},
        {"null create output", KX_DBC_MLD_create(nullptr)},
        {"command to no mould", KX_DBC_MLD_exec_command(not_a_mould, "list")},
        {"command to a deleted mould", KX_DBC_MLD_exec_command(deleted, "list")},
        {"sheet of a null mould", KX_DBC_MLD_ask_sheet(nullptr, &sheet)},
        {"sheet to a deleted mould", KX_DBC_MLD_set_sheet(deleted, nullptr)},
        {"interpreter to no mould", KX_DBC_MLD_set_interp_result(not_a_mould, nullptr)},
        {"delete twice", KX_DBC_MLD_delete(deleted)},
        {"delete null", KX_DBC_MLD_delete(nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, 1) << c.what;
    EXPECT_EQ(sheet, nullptr) << "the output is cleared before anything, a refusal too";
    EXPECT_EQ(host::control::calls("DBC_MOLD_exec_command").size(), 0u) << "refused before the host is asked";
}

TEST_F(DbcMould, TheMouldOfAUserExitParameter) {
    void* param = host::control::make_exit_param(mould_, CAM_EXIT_MOULD, 0);
    KX_DBC_MLD_t carried = nullptr;
    ASSERT_EQ(KX_DBC_MLD_ask_dbc_mld(param, &carried), 0);
    EXPECT_EQ(carried, mould_);
    EXPECT_EQ(KX_DBC_MLD_exec_command(carried, "set cavities 4"), 0);
    // A parameter of another kind, or one whose mould is gone, carries none.
    int record = 0;
    // The carried mould is still set from the call above, so the null expected next shows that a
    // refusal clears the output.
    void* other = host::control::make_exit_param(&record, CAM_EXIT_OPERATION, 0);
    EXPECT_EQ(KX_DBC_MLD_ask_dbc_mld(other, &carried), 1);
    EXPECT_EQ(carried, nullptr);
    // The parameter still refers to the mould, which must now be recognised as gone although the
    // parameter's kind is right.
    ASSERT_EQ(KX_DBC_MLD_delete(mould_), 0);
    EXPECT_EQ(KX_DBC_MLD_ask_dbc_mld(param, &carried), 1);
    EXPECT_EQ(KX_DBC_MLD_ask_dbc_mld(nullptr, &carried), 1);
    EXPECT_EQ(KX_DBC_MLD_ask_dbc_mld(param, nullptr), 1);
    host::control::drop_exit_param(param);
    host::control::drop_exit_param(other);
    mould_ = nullptr;
}

TEST_F(DbcMould, TheModuleIsInitialisedOnceInTheProcess) {
    namespace ctl = host::control;
    EXPECT_EQ(ctl::calls("DBC_MOLD_init_module").size(), 1u) << "the first creation in the process ran it";
    KX_DBC_MLD_t second = nullptr, third = nullptr;
    ASSERT_EQ(KX_DBC_MLD_create(&second), 0);
    ASSERT_EQ(KX_DBC_MLD_create(&third), 0);
    EXPECT_EQ(ctl::calls("DBC_MOLD_init_module").size(), 1u);
    EXPECT_NE(second, third);
    EXPECT_NE(second, mould_);
    // A fresh process runs it again; one whose initialisation failed tries
    // again with its next creation.
    kx_reset_session_for_tests();
    // From here the journal counts from zero: the first creation fails in the initialisation, the
    // second repeats it and makes a mould, the third only makes a mould. That gives two
    // initialisations and two creations.
    ctl::clear_journal();
    ctl::raise_on("DBC_MOLD_init_module", HOST_ERR_NO_MEMORY, 1);
    KX_DBC_MLD_t refused = &refused;
    EXPECT_EQ(KX_DBC_MLD_create(&refused), HOST_ERR_NO_MEMORY);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(KX_DBC_MLD_create(&refused), 0);
    EXPECT_EQ(KX_DBC_MLD_create(&second), 0);
    EXPECT_EQ(ctl::calls("DBC_MOLD_init_module").size(), 2u);
    EXPECT_EQ(ctl::calls("DBC_MOLD_create").size(), 2u) << "no mould without the initialisation";
}

TEST_F(DbcMould, TheInterpreterResultMustBeALiveInterpreter) {
    int an_int = 7;
    TCL_interp_t* dead = TCL_create_interp();
    TCL_delete_interp(dead);
    EXPECT_EQ(KX_DBC_MLD_set_interp_result(mould_, &an_int), 1);
    EXPECT_EQ(KX_DBC_MLD_set_interp_result(mould_, dead), 1);
    EXPECT_EQ(host::control::calls("DBC_MOLD_set_interp_result").size(), 0u) << "refused before the host is asked";
    // An interpreter that dies while it is set fails the commands with the
    // host's code until another (or none) is set.
    TCL_interp_t* dying = TCL_create_interp();
    ASSERT_EQ(KX_DBC_MLD_set_interp_result(mould_, dying), 0);
    ASSERT_EQ(KX_DBC_MLD_exec_command(mould_, "set core 2"), 0);
    TCL_delete_interp(dying);
    // The value must not change either: the last lines read back 2, not 3.
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould_, "set core 3"), DBC_MOLD_ERR_NO_INTERPRETER);
    ASSERT_EQ(KX_DBC_MLD_set_interp_result(mould_, nullptr), 0);
    ASSERT_EQ(KX_DBC_MLD_exec_command(mould_, "get core"), 0);
    EXPECT_EQ(answer(), "2");
}

TEST_F(DbcMould, MouldsNeedNoOpenInterface) {
    // Nothing initialises the interface again after this reset, so the calls below run without it.
    // The fixture's mould is left alone and a new one is used.
    kx_reset_session_for_tests();
    KX_DBC_MLD_t mould = nullptr;
    ASSERT_EQ(KX_DBC_MLD_create(&mould), 0);
    EXPECT_EQ(KX_DBC_MLD_exec_command(mould, "set runner 6"), 0);
    EXPECT_EQ(KX_DBC_MLD_delete(mould), 0);
}

}  // namespace dbc_mld_test
