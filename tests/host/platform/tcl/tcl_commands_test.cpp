// Commands of the host in its Tcl interpreters: data owned by a command
// lives as long as the command (renamed, replaced or deleted with the
// interpreter), and an interpreter cannot be deleted from inside its own
// script.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/base/services/error.h"
#include "host/platform/tcl/tcl.h"
#include "tests/host/host_test.h"

namespace tcl_commands_test {

namespace hc = host::control;

int raised_by(const std::function<void()>& f) { return hc::raised_code(f).value_or(0); }

// The data of a probe command: the text it answers, and the list of the
// texts of the data freed so far.
struct ProbeData {
    std::string answer;
    std::vector<std::string>* freed;
};

int answer_probe(void* data, int, const char* const[], char result[TCL_RESULT_CHARS]) {
    const auto* d = static_cast<const ProbeData*>(data);
    std::snprintf(result, TCL_RESULT_CHARS, "%s", d->answer.c_str());
    return 0;
}

void free_probe(void* data) {
    auto* d = static_cast<ProbeData*>(data);
    d->freed->push_back(d->answer);
    delete d;
}

// A command that asks for the deletion of the interpreter it runs in and
// answers the code that was raised.
int delete_own_interp(void* data, int, const char* const[], char result[TCL_RESULT_CHARS]) {
    auto* interp = static_cast<TCL_interp_t*>(data);
    std::snprintf(result, TCL_RESULT_CHARS, "%d", raised_by([&] { TCL_delete_interp(interp); }));
    return 0;
}

class TclCommands : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        interp_ = TCL_create_interp();
    }
    void TearDown() override {
        if (TCL_is_interp(interp_)) TCL_delete_interp(interp_);
        HostTest::TearDown();
    }
    std::string call(const char* name, std::vector<const char*> words = {}) {
        EXPECT_EQ(TCL_call_command(interp_, name, static_cast<int>(words.size()), words.data()), 0)
            << TCL_ask_error(interp_);
        return TCL_ask_result(interp_);
    }
    void define_probe(const char* name, const char* answer) {
        TCL_define_owned_command(interp_, name, answer_probe, new ProbeData{answer, &freed_}, free_probe);
    }
    TCL_interp_t* interp_ = nullptr;
    std::vector<std::string> freed_;
};

TEST_F(TclCommands, ARenamedCommandKeepsItsDataWhenItsOldNameIsDefinedAgain) {
    define_probe("mom_probe", "first");
    call("rename", {"mom_probe", "mom_kept"});
    define_probe("mom_probe", "second");
    EXPECT_TRUE(freed_.empty());
    EXPECT_EQ(call("mom_kept"), "first");
    EXPECT_EQ(call("mom_probe"), "second");
    // Replaced under its name, renamed to "", or gone with the interpreter:
    // each record is freed once, when its command goes.
    define_probe("mom_probe", "third");
    EXPECT_EQ(freed_, (std::vector<std::string>{"second"}));
    call("rename", {"mom_kept", ""});
    EXPECT_EQ(freed_, (std::vector<std::string>{"second", "first"}));
    TCL_delete_interp(interp_);
    EXPECT_EQ(freed_, (std::vector<std::string>{"second", "first", "third"}));
}

TEST_F(TclCommands, DefiningAnOwnedCommandChecksItsArgumentsAndLeavesTheDataToTheCaller) {
    ProbeData kept{"kept", &freed_};
    EXPECT_EQ(raised_by([&] { TCL_define_owned_command(interp_, "p", answer_probe, &kept, nullptr); }),
              HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised_by([&] { TCL_define_owned_command(interp_, nullptr, answer_probe, &kept, free_probe); }),
              HOST_ERR_NULL_ARGUMENT);
    int fake = 0;
    EXPECT_EQ(raised_by([&] {
                  TCL_define_owned_command(reinterpret_cast<TCL_interp_t*>(&fake), "p", answer_probe, &kept, free_probe);
              }),
              HOST_ERR_BAD_HANDLE);
    EXPECT_TRUE(freed_.empty());
    EXPECT_EQ(call("info", {"commands", "p"}), "");
}

TEST_F(TclCommands, AnInterpreterRunningAScriptIsNotDeletedFromInside) {
    TCL_define_command(interp_, "delete_me", delete_own_interp, interp_);
    // Called as a command, inside a procedure, and through a script.
    EXPECT_EQ(call("delete_me"), std::to_string(TCL_ERR_BUSY));
    ASSERT_EQ(pvtbl_tcl.eval(interp_, "proc MOM_twice {} { return [delete_me]/[delete_me] }"), 0);
    const std::string busy = std::to_string(TCL_ERR_BUSY);
    EXPECT_EQ(call("MOM_twice"), busy + "/" + busy);
    ASSERT_EQ(pvtbl_tcl.eval(interp_, "set after [delete_me]; expr {$after + 1}"), 0);
    EXPECT_EQ(std::string(TCL_ask_result(interp_)), std::to_string(TCL_ERR_BUSY + 1));
    // The interpreter is whole and, once its script is over, can go.
    EXPECT_EQ(TCL_is_interp(interp_), 1);
    EXPECT_EQ(call("set", {"after"}), busy);
    TCL_delete_interp(interp_);
    EXPECT_EQ(TCL_is_interp(interp_), 0);
}

}  // namespace tcl_commands_test
