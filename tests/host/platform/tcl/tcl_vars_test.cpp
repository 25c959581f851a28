// Variables of the host's Tcl interpreters: texts set and read back as they
// were, missing against empty, scalars against arrays, names taken as they
// are, the interpreter's own handle and commands called with their words.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/base/services/error.h"
#include "host/platform/tcl/tcl.h"
#include "tests/host/host_test.h"

namespace tcl_vars_test {

namespace hc = host::control;

// The tests drive the variable and command calls of an interpreter that the fixture creates for
// each test and deletes afterwards. Ordinary outcomes, such as a missing variable or a failing
// command, come back as a status of 1, while refused calls raise a code that raised turns into a
// number, 0 when nothing was raised. The helpers read and command reduce a lookup or a command
// call to a string that can be compared. Scripts run through pvtbl_tcl.eval check that Tcl itself
// sees the same variables and procedures.
int raised(const std::function<void()>& f) { return hc::raised_code(f).value_or(0); }

class TclVars : public HostTest {
protected:
    // The base is set up first and torn down last, so the interpreter exists only while the host
    // fixture does.
    void SetUp() override {
        HostTest::SetUp();
        interp_ = TCL_create_interp();
    }
    void TearDown() override {
        // The check keeps a test that has deleted interp_ itself from causing a second deletion
        // here.
        if (TCL_is_interp(interp_)) TCL_delete_interp(interp_);
        HostTest::TearDown();
    }
    // The text of a variable, "(missing)" when there is none.
    std::string read(const char* name, const char* element = nullptr) {
        // "(unset)" comes through only if the call answers 0 without writing the value, which then
        // fails the comparison.
        const char* value = "(unset)";
        return TCL_ask_var(interp_, name, element, &value) == 0 ? value : "(missing)";
    }
    // The value of a command called with the words given.
    std::string command(const char* name, std::vector<const char*> words) {
        // ASSERT works only in functions returning void, so a failure is recorded here and the
        // result is returned all the same.
        EXPECT_EQ(TCL_call_command(interp_, name, static_cast<int>(words.size()), words.data()), 0)
            << TCL_ask_error(interp_);
        // The text is copied into a string, so later calls on the interpreter cannot change what
        // the test compares.
        return TCL_ask_result(interp_);
    }
    TCL_interp_t* interp_ = nullptr;
};

TEST_F(TclVars, TextsComeBackAsTheyWereSetAndScriptsSeeThem) {
    char tenth[64], tiny[64], huge[64], odd[64];
    // Seventeen significant digits are enough to bring any double back exactly; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(tenth, sizeof tenth, "%.17g", 0.1);
    std::snprintf(tiny, sizeof tiny, "%.17g", 1e-20);
    std::snprintf(huge, sizeof huge, "%.17g", 1e300);
    std::snprintf(odd, sizeof odd, "%.17g", -2.0 / 3.0);
    struct Case {
        const char* name;
        const char* element;  // null: the scalar
        std::string value;
    } cases[] = {
        {"mom_feed_rate", nullptr, tenth},
        {"mom_pos", "0", tiny},
        {"mom_pos", "2", huge},
        {"mom_tool", "diameter", odd},
        {"mom_note", nullptr, "{unbalanced \"quoted\" } $not_a_var [not_a_command] \\n"},
        {"mom_text", "odd bytes", "\xc3\xa9\xff\x01\x7f\t end"},
        {"mom_text", "", "an element with an empty name"},
        {"mom_empty", nullptr, ""},
    };
    // Everything is set before anything is read, so an element that overwrote its neighbour, such
    // as mom_pos(2) over mom_pos(0), would be noticed.
    for (const Case& c : cases) TCL_set_var(interp_, c.name, c.element, c.value.c_str());
    for (const Case& c : cases) {
        // The trace shows "-" for a scalar, which keeps it apart from an element with an empty
        // name.
        SCOPED_TRACE(std::string(c.name) + "(" + (c.element ? c.element : "-") + ")");
        EXPECT_EQ(read(c.name, c.element), c.value);
    }
    // Doubles written as "%.17g" read back to the same bits.
    for (double d : {0.1, 1e-20, 1e300, -2.0 / 3.0}) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", d);
        // Each round writes the same element 7, so the read must answer the newest text and not an
        // earlier one.
        TCL_set_var_at(interp_, "mom_values", 7, text);
        const char* back = nullptr;
        ASSERT_EQ(TCL_ask_var_at(interp_, "mom_values", 7, &back), 0);
        const double again = std::strtod(back, nullptr);
        // Comparing the bytes is stricter than ==, which would also accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&again, &d, sizeof d), 0) << text;
    }
    // A script reads what was set and sets what is read.
    EXPECT_EQ(pvtbl_tcl.eval(interp_, "expr {$mom_pos(2) / 4.0}"), 0) << TCL_ask_error(interp_);
    // 1e300 / 4.0 is 2.5e299, in the form Tcl prints it.
    EXPECT_EQ(TCL_ask_result(interp_), std::string("2.5e+299"));
    EXPECT_EQ(pvtbl_tcl.eval(interp_, "string length $mom_note"), 0);
    // cases[4] is mom_note, so this index must follow if the table is reordered. Tcl counts
    // characters and size() counts bytes; they agree because the note is plain ASCII.
    EXPECT_EQ(TCL_ask_result(interp_), std::to_string(cases[4].value.size()));
    // The script adds element 1 beside the existing 0 and 2: -3 * 1.25 is -3.75.
    ASSERT_EQ(pvtbl_tcl.eval(interp_, "set mom_pos(1) [expr {-3 * 1.25}]; set mom_seq 15"), 0);
    EXPECT_EQ(read("mom_pos", "1"), "-3.75");
    EXPECT_EQ(read("mom_seq"), "15");
}

TEST_F(TclVars, MissingIsToldApartFromEmpty) {
    TCL_set_var(interp_, "blank", nullptr, "");
    TCL_set_var(interp_, "row", "", "");
    // An index is turned into its decimal text, so -1 becomes the element "-1", a different one
    // from the empty name above.
    TCL_set_var_at(interp_, "row", -1, "");
    TCL_set_var_at(interp_, "row", 3, "x3");
    // Missing answers status 1 and empty answers 0, with the same text "" in both. Elements are
    // texts and not numbers: index 3 is found as "3" but not as "03".
    struct Case {
        const char* what;
        const char* name;
        const char* element;
        int status;
        const char* value;
    } cases[] = {
        {"an empty scalar", "blank", nullptr, 0, ""},       {"no such scalar", "never_set", nullptr, 1, ""},
        {"an empty element named empty", "row", "", 0, ""}, {"an empty element by index -1", "row", "-1", 0, ""},
        {"an element by index", "row", "3", 0, "x3"},       {"an element beside it", "row", "4", 1, ""},
        {"an index written otherwise", "row", "03", 1, ""}, {"an element of no variable", "never_set", "3", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set afresh for each case, so a missing variable passes only if the call itself writes
        // "".
        const char* value = "(unset)";
        EXPECT_EQ(TCL_ask_var(interp_, c.name, c.element, &value), c.status);
        EXPECT_STREQ(value, c.value);
    }
    // Removed, they are missing again; removing twice answers 1.
    EXPECT_EQ(TCL_unset_var(interp_, "row", "3"), 0);
    EXPECT_EQ(read("row", "3"), "(missing)");
    EXPECT_EQ(read("row", "-1"), "") << "the others stay";
    EXPECT_EQ(TCL_unset_var(interp_, "row", "3"), 1);
    // A null element removes the whole array, including the elements "" and "-1" that were still
    // there.
    EXPECT_EQ(TCL_unset_var(interp_, "row", nullptr), 0);
    EXPECT_EQ(read("row", "-1"), "(missing)");
    EXPECT_EQ(TCL_unset_var(interp_, "blank", nullptr), 0);
    EXPECT_EQ(TCL_unset_var(interp_, "blank", nullptr), 1);
    // Removing an element of a variable that does not exist is also just status 1; nothing is
    // raised.
    EXPECT_EQ(TCL_unset_var(interp_, "never_set", "3"), 1);
}

TEST_F(TclVars, ScalarsAndArraysOfOneNameAreRefusedAndLeftAsTheyWere) {
    TCL_set_var(interp_, "spindle", nullptr, "1200");
    TCL_set_var(interp_, "coolant", "mode", "flood");
    const char* value = nullptr;
    // The calls are kept as functions and run only in the loop below. A name such as coolant(mode)
    // is refused even with a null element, because Tcl would take it for the element mode of
    // coolant.
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"set an element of a scalar", [&] { TCL_set_var(interp_, "spindle", "rpm", "900"); }, TCL_ERR_NOT_ARRAY},
        {"set an index of a scalar", [&] { TCL_set_var_at(interp_, "spindle", 0, "900"); }, TCL_ERR_NOT_ARRAY},
        {"read an element of a scalar", [&] { TCL_ask_var(interp_, "spindle", "rpm", &value); }, TCL_ERR_NOT_ARRAY},
        {"unset an element of a scalar", [&] { TCL_unset_var(interp_, "spindle", "rpm"); }, TCL_ERR_NOT_ARRAY},
        {"set an array as a scalar", [&] { TCL_set_var(interp_, "coolant", nullptr, "on"); }, TCL_ERR_IS_ARRAY},
        {"read an array as a scalar", [&] { TCL_ask_var(interp_, "coolant", nullptr, &value); }, TCL_ERR_IS_ARRAY},
        {"a name that reads as an element", [&] { TCL_set_var(interp_, "coolant(mode)", nullptr, "mist"); },
         TCL_ERR_BAD_NAME},
        {"the same with an element", [&] { TCL_ask_var(interp_, "a(b)", "c", &value); }, TCL_ERR_BAD_NAME},
        {"unset by such a name", [&] { TCL_unset_var(interp_, "coolant(mode)", nullptr); }, TCL_ERR_BAD_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        value = "(unset)";
        EXPECT_EQ(raised(c.call), c.code);
    }
    value = "(unset)";
    // Repeated outside the loop because the cases after it there reset value, so its effect on the
    // output could not be checked.
    EXPECT_EQ(raised([&] { TCL_ask_var(interp_, "coolant", nullptr, &value); }), TCL_ERR_IS_ARRAY);
    EXPECT_STREQ(value, "") << "a refused read answers no stale text";
    EXPECT_EQ(read("spindle"), "1200");
    EXPECT_EQ(read("coolant", "mode"), "flood");
    // Still one element, so no refused call added another.
    EXPECT_EQ(command("array", {"size", "coolant"}), "1");
}

TEST_F(TclVars, NamesAndElementsAreTakenAsTheyAre) {
    // Counts the runs of the command hit. The command keeps a pointer to this local, so it must
    // not be called once the test body has returned.
    int hits = 0;
    TCL_define_command(
        interp_, "hit",
        [](void* data, int, const char* const[], char*) {
            ++*static_cast<int*>(data);
            return 0;
        },
        &hits);
    // Tcl reads a name as an element only when it has a "(" and ends in ")". Names like
    // paren(in)side do not end so, and are accepted as scalars.
    struct Case {
        const char* name;
        const char* element;
    } cases[] = {
        {"a name with spaces", nullptr},
        {"$dollar[hit]", nullptr},
        {"{brace", nullptr},
        {"paren(in)side", nullptr},
        {"close)before(open", nullptr},
        {"table", "c)(d $x [hit] {e"},
        {"table", "(wrapped)"},
        {"table", "a b"},
        {"[hit]", "[hit]"},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The number makes every text different, so two entries that fell together would show, and
        // the [hit] in it tests values as well as names.
        const std::string value = "[hit] $" + std::to_string(++i);
        TCL_set_var(interp_, c.name, c.element, value.c_str());
    }
    // Counting starts over so that the second loop rebuilds the same texts in the same order.
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.name, c.element), "[hit] $" + std::to_string(++i));
    }
    EXPECT_EQ(hits, 0) << "no text ran as a script";
    EXPECT_EQ(command("array", {"size", "table"}), "3");
    // "a b" is one element name; had it been split at the space, "a" might exist.
    EXPECT_EQ(read("table", "a"), "(missing)");
    EXPECT_EQ(command("info", {"exists", "a name with spaces"}), "1");
}

TEST_F(TclVars, FailuresInsideTclAreRaisedWithTclsMessage) {
    // Tcl appends the variable name, the element and the operation to a trace command. The ";#" at
    // the end turns these words into a comment, so that error gets its message alone.
    ASSERT_EQ(pvtbl_tcl.eval(interp_, "trace add variable guarded write {error {guarded is read-only};#}"), 0);
    EXPECT_EQ(raised([&] { TCL_set_var(interp_, "guarded", nullptr, "5"); }), TCL_ERR_FAILED);
    EXPECT_NE(std::string(TCL_ask_error(interp_)).find("guarded is read-only"), std::string::npos)
        << TCL_ask_error(interp_);
    // A variable cannot be created in a namespace that does not exist, and Tcl's message says so.
    EXPECT_EQ(raised([&] { TCL_set_var(interp_, "no_such_ns::x", nullptr, "5"); }), TCL_ERR_FAILED);
    EXPECT_NE(std::string(TCL_ask_error(interp_)).find("namespace"), std::string::npos);
    // A namespace that exists is reached by "::", as in a script.
    ASSERT_EQ(pvtbl_tcl.eval(interp_, "namespace eval post {}"), 0);
    // The name has no leading "::" here but is read back with one below, so it is resolved from
    // the global namespace.
    TCL_set_var(interp_, "post::units", nullptr, "MM");
    EXPECT_EQ(pvtbl_tcl.eval(interp_, "set ::post::units"), 0);
    EXPECT_EQ(TCL_ask_result(interp_), std::string("MM"));
}

TEST_F(TclVars, ProceduresAreFoundAndCalledWithTheirWords) {
    // In MOM_fails, [info level 0] gives the words of the running call, here just its name.
    // MOM_leaves calls exit, which would end the test program if the interpreter let it through.
    ASSERT_EQ(pvtbl_tcl.eval(interp_,
                             "proc MOM_linear_move {x y} {return \"<$x|$y>\"}\n"
                             "proc {MOM spaced} {} {return spaced}\n"
                             "proc MOM_fails {} {error \"no block for [info level 0]\"}\n"
                             "proc MOM_leaves {} {exit 3}"),
              0)
        << TCL_ask_error(interp_);
    // Only procedures count: set is a command but built in, so it answers 0. "[MOM_leaves]" is
    // looked up as a plain name and is not run.
    struct Found {
        const char* name;
        int is_proc;
    } found[] = {{"MOM_linear_move", 1},   {"MOM spaced", 1}, {"::MOM_fails", 1},
                 {"MOM_circular_move", 0}, {"set", 0},        {"[MOM_leaves]", 0}};
    for (const Found& f : found) EXPECT_EQ(TCL_is_proc(interp_, f.name), f.is_proc) << f.name;

    // The words reach the procedure unparsed. Pasted into a script, the open brace would be a
    // syntax matter and [MOM_leaves] would be called.
    EXPECT_EQ(command("MOM_linear_move", {"{1.5", "$y [MOM_leaves]"}), "<{1.5|$y [MOM_leaves]>");
    EXPECT_EQ(command("MOM spaced", {}), "spaced");
    EXPECT_STREQ(TCL_ask_error(interp_), "");
    struct Failing {
        const char* name;
        std::vector<const char*> words;
        const char* error;
    } failing[] = {
        {"MOM_fails", {}, "no block for MOM_fails"},
        {"MOM_leaves", {}, "exit is disabled in this interpreter"},
        {"MOM_linear_move", {"1"}, "wrong # args: should be \"MOM_linear_move x y\""},
        {"MOM_circular_move", {}, "invalid command name \"MOM_circular_move\""},
    };
    // A command that fails in Tcl answers 1 and raises nothing; its message is in TCL_ask_error
    // and the result is empty, so no text of an earlier call remains.
    for (const Failing& f : failing) {
        EXPECT_EQ(TCL_call_command(interp_, f.name, static_cast<int>(f.words.size()), f.words.data()), 1) << f.name;
        EXPECT_STREQ(TCL_ask_error(interp_), f.error);
        EXPECT_STREQ(TCL_ask_result(interp_), "");
    }
    // The null is the second word, so it matters only when the count given is 2.
    const char* words[] = {"a", nullptr};
    EXPECT_EQ(raised([&] { TCL_call_command(interp_, "MOM_linear_move", 2, words); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TCL_call_command(interp_, "MOM_linear_move", -1, words); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TCL_call_command(interp_, "MOM_linear_move", 1, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(TclVars, OnlyLiveInterpretersAreServedAndTheirHandlesAnswered) {
    TCL_interp_t* const other = TCL_create_interp();
    struct Tcl_Interp* const handle = TCL_ask_tcl_interp(interp_);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(TCL_ask_tcl_interp(interp_), handle) << "the same handle each time";
    EXPECT_NE(TCL_ask_tcl_interp(other), nullptr);
    EXPECT_NE(TCL_ask_tcl_interp(other), handle);
    // From here on other is a stale pointer, used below only as a handle that must be refused.
    TCL_delete_interp(other);
    // Ordinary memory of the test, never handed out as an interpreter.
    double lookalike[4] = {2.5, 0, 0, 0};
    auto* const fake = reinterpret_cast<TCL_interp_t*>(lookalike);
    // Asking for the Tcl handle answers null for a stale, made-up or null interpreter, where the
    // calls below raise.
    for (TCL_interp_t* gone : {other, fake, static_cast<TCL_interp_t*>(nullptr)})
        EXPECT_EQ(TCL_ask_tcl_interp(gone), nullptr);

    const char* value = nullptr;
    const char* words[] = {"x"};
    // Null is left out here because it raises HOST_ERR_NULL_ARGUMENT, not HOST_ERR_BAD_HANDLE.
    for (TCL_interp_t* gone : {other, fake}) {
        const std::function<void()> calls[] = {
            [&] { TCL_set_var(gone, "x", nullptr, "1"); },    [&] { TCL_set_var_at(gone, "x", 1, "1"); },
            [&] { TCL_ask_var(gone, "x", nullptr, &value); }, [&] { TCL_ask_var_at(gone, "x", 1, &value); },
            [&] { TCL_unset_var(gone, "x", nullptr); },       [&] { TCL_is_proc(gone, "x"); },
            [&] { TCL_call_command(gone, "set", 1, words); }, [&] { TCL_ask_result(gone); },
        };
        for (const auto& call : calls) EXPECT_EQ(raised(call), HOST_ERR_BAD_HANDLE);
    }
    EXPECT_EQ(raised([&] { TCL_set_var(nullptr, "x", nullptr, "1"); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TCL_set_var(interp_, nullptr, nullptr, "1"); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TCL_set_var(interp_, "x", nullptr, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TCL_ask_var(interp_, "x", nullptr, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { TCL_is_proc(interp_, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(read("x"), "(missing)") << "nothing was set";
}

}  // namespace tcl_vars_test
