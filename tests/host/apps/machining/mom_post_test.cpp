// The host's post-output object: made from the session's post template
// file, its values as Tcl variables of its own interpreter, its extension
// commands, and its lifetime (deleted with its interpreter, by the caller
// or by a host reset).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/apps/machining/mom_post.h"
#include "host/base/services/error.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace {

namespace hm = host::cam::mom;

// Runs each test against its own copy of the template directory, whose post_templates.dat names
// one good post and three that each fail at a different point. SetUp leaves one live inch post in
// mom_, and the tests reach its Tcl side through interp() and var(). Steps in SetUp depend on
// their order: files first, then the environment variable, then init(), then the post.
class MomPost : public CamTest {
protected:
    // A session over a copy of the shipped templates whose post template
    // file holds the test posts, and one post made.
    void SetUp() override {
        CamTest::SetUp();
        // The directory carries the test's name so that tests do not share files. It is emptied
        // first because std::filesystem::copy without options fails on a file that already exists.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               (std::string("mom_post_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        // Without the recursive option only the files directly in the template directory are
        // copied, not its subdirectories.
        std::filesystem::copy(host::cam::template_directory(), dir_);
        put("post_templates.dat",
            "# test posts\n[PROBE]\ndefinition=mill_3_axis.def\nmachine=mill_3_axis.mch\nevents=probe.tcl\n"
            "[BROKEN_EVENTS]\ndefinition=mill_3_axis.def\nmachine=mill_3_axis.mch\nevents=broken.tcl\n"
            "[BAD_MACHINE]\ndefinition=mill_3_axis.def\nmachine=bad.mch\nevents=probe.tcl\n"
            "[NO_MACHINE]\ndefinition=mill_3_axis.def\nevents=probe.tcl\n");
        // MOM_probe calls mom_echo, which no one has defined yet. Tcl looks a command up when the
        // procedure runs, so the file still loads, and a test can add mom_echo later.
        put("probe.tcl", "proc MOM_probe {a b} { return [mom_echo $a $b] }\nset mom_loaded yes\n");
        // The bracket is never closed, so sourcing this file is a Tcl error.
        put("broken.tcl", "set mom_loaded [\n");
        put("bad.mch", "TURRET\n");
        setenv("KX_CAM_TEMPLATE_DIR", dir_.c_str(), 1);
        init();
        // Counted before the post is made, so the tests expect live_ + 1 while mom_ lives and
        // live_ once it is deleted.
        live_ = MOM_ask_live_count();
        ASSERT_EQ(raised([&] { mom_ = MOM_POST_create("PROBE", "probe.ptp", MOM_UNITS_INCH); }), 0);
    }
    void TearDown() override {
        unsetenv("KX_CAM_TEMPLATE_DIR");
        CamTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next step reads it.
    void put(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    std::string read(const std::string& file) const {
        std::ifstream in(dir_ / file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Looks the post up anew at each call, so it follows mom_ when a test puts another post there.
    // It raises HOST_ERR_WRONG_CLASS once the post is deleted.
    TCL_interp_t* interp() const { return hm::post_parts(host::Call("test", nullptr), mom_).interp; }
    // Gives the variable's text, or one element of an array when `element` is named. A failed
    // lookup marks the test as failed but does not stop it, and the answer is then whatever text
    // was set, or "" for none.
    std::string var(const char* name, const char* element = nullptr) const {
        const char* text = nullptr;
        EXPECT_EQ(TCL_ask_var(interp(), name, element, &text), 0) << name;
        return text ? text : "";
    }

    std::filesystem::path dir_;
    int live_ = 0;
    void* mom_ = nullptr;
};

TEST_F(MomPost, ThePostHoldsItsFilesItsInterpreterAndItsClass) {
    EXPECT_EQ(MOM_is_post(mom_), 1);
    EXPECT_EQ(MOM_ask_live_count(), live_ + 1);
    EXPECT_EQ(OM_ask_object_class(mom_), cls().mom_tcl);
    EXPECT_NE(OM_is_subclass(OM_ask_object_class(mom_), cls().mom), 0);
    const hm::PostParts& parts = hm::post_parts(host::Call("test", nullptr), mom_);
    hm::PostDefinition def;
    // The expected values come from reading the same two copied files with the same readers, so
    // changes to the shipped templates do not break the comparison.
    ASSERT_EQ(hm::read_post_definition(read("mill_3_axis.def"), def), 0);
    hm::Machine machine;
    ASSERT_EQ(hm::read_machine(read("mill_3_axis.mch"), machine), 0);
    EXPECT_EQ(parts.definition, def);
    EXPECT_EQ(parts.machine, machine);
    EXPECT_EQ(parts.output_file, "probe.ptp");
    EXPECT_EQ(parts.units, MOM_UNITS_INCH);
    EXPECT_EQ(var("mom_loaded"), "yes") << "the event file ran in the post's interpreter";
    EXPECT_EQ(MOM_ask_interp(mom_), TCL_ask_tcl_interp(parts.interp));
}

// The rows fail at different stages: an unknown name or an entry without a machine, a machine file
// that cannot be read, and an event file that fails when sourced. After each one only the
// fixture's post may be counted as live.
TEST_F(MomPost, CreateRefusesWhatItCannotReadAndLeavesNoPostOrInterpreter) {
    struct Row {
        const char* post;
        int code;
    };
    const Row rows[] = {
        {"NO_SUCH_POST", CAM_ERR_BAD_TEMPLATE_KEYS}, {"NO_MACHINE", CAM_ERR_BAD_TEMPLATE_KEYS},
        {"BAD_MACHINE", POST_ERR_BAD_MACHINE},        {"BROKEN_EVENTS", TCL_ERR_FAILED},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(raised([&] { MOM_POST_create(r.post, "x.ptp", MOM_UNITS_MM); }), r.code) << r.post;
        EXPECT_EQ(MOM_ask_live_count(), live_ + 1) << r.post;
    }
    EXPECT_EQ(raised([] { MOM_POST_create("PROBE", "x.ptp", 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([] { MOM_POST_create(nullptr, "x.ptp", MOM_UNITS_MM); }), HOST_ERR_NULL_ARGUMENT);
    // The failed source made an interpreter and deleted it: the next one
    // made is live and the refused one's number is never seen again.
    TCL_interp_t* probe = TCL_create_interp();
    // With the fixture's interpreter numbered s, BROKEN_EVENTS took s + 1 and this one gets s + 2.
    // The sum also shows that the other refusals were made before any interpreter was created.
    EXPECT_EQ(TCL_ask_interp_serial(probe), TCL_ask_interp_serial(interp()) + 2) << "one interpreter made for the refused post";
    TCL_delete_interp(probe);
}

TEST_F(MomPost, CreateNeedsASession) {
    // The reset ends the session made by init(). Only the base set-up is repeated, so the host is
    // up again but has no session.
    host::control::reset();
    CamTest::SetUp();
    EXPECT_EQ(raised([] { MOM_POST_create("PROBE", "x.ptp", MOM_UNITS_MM); }), CAM_ERR_NO_SESSION);
}

TEST_F(MomPost, ValuesAreTheInterpretersVariables) {
    MOM_set_int_value(mom_, "mom_tool_number", -12);
    MOM_set_double_value(mom_, "mom_feed", 0.1);
    // The brackets must be stored as text; evaluated by Tcl they would be a command call.
    MOM_set_string_value(mom_, "mom_path_name", "P [1]");
    // A name written as mom_pos(1) means element 1 of the array mom_pos, for setting and for
    // asking alike.
    MOM_set_double_value(mom_, "mom_pos(1)", 2.75);
    EXPECT_EQ(var("mom_tool_number"), "-12");
    // Seventeen significant digits are needed to tell 0.1 from its neighbours, while 2.75 is exact
    // in binary and stays short.
    EXPECT_EQ(var("mom_feed"), "0.10000000000000001") << "a double's text reads back exactly";
    EXPECT_EQ(var("mom_path_name"), "P [1]");
    EXPECT_EQ(var("mom_pos", "1"), "2.75");
    EXPECT_STREQ(MOM_ask_string_value(mom_, "mom_pos(1)"), "2.75");
    // The pointer is held across a change to another variable, to show that only a change of its
    // own value may invalidate it.
    const char* kept = MOM_ask_string_value(mom_, "mom_path_name");
    MOM_set_int_value(mom_, "mom_tool_number", 4);
    EXPECT_STREQ(kept, "P [1]") << "kept until that value changes";
    EXPECT_EQ(raised([&] { MOM_ask_string_value(mom_, "mom_none"); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(MomPost, ArraysAreElementsByIndexAndAMissingOneAnswersError1) {
    const int ints[3] = {5, -6, 7};
    const double reals[2] = {1e-20, -3.5};
    // A lone brace is not a valid Tcl list, so this fails if the elements are ever passed through
    // list parsing.
    const char* texts[2] = {"a b", "{"};
    MOM_set_int_array(mom_, "mom_i", 3, ints);
    MOM_set_double_array(mom_, "mom_d", 2, reals);
    MOM_set_string_array(mom_, "mom_s", 2, texts);
    // Starts at 7 so that the 0 of a successful call is seen to be written.
    int error = 7;
    EXPECT_STREQ(MOM_ask_array_value(mom_, "mom_i", 1, &error), "-6");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::strtod(MOM_ask_array_value(mom_, "mom_d", 0, &error), nullptr), 1e-20);
    EXPECT_STREQ(MOM_ask_array_value(mom_, "mom_s", 1, &error), "{");
    // Three elements have indexes 0 to 2, so 3 is the first missing one. It answers an empty
    // string and error 1 and raises nothing.
    EXPECT_STREQ(MOM_ask_array_value(mom_, "mom_i", 3, &error), "");
    EXPECT_EQ(error, 1);
    // A null array is accepted when the count is 0; with a count of 2 it is refused below.
    MOM_set_int_array(mom_, "mom_i", 0, nullptr);
    EXPECT_EQ(raised([&] { MOM_set_int_array(mom_, "mom_i", -1, ints); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { MOM_set_int_array(mom_, "mom_i", 2, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    const char* with_null[2] = {"x", nullptr};
    EXPECT_EQ(raised([&] { MOM_set_string_array(mom_, "mom_t", 2, with_null); }), HOST_ERR_NULL_ARGUMENT);
    // The first text, "x", was valid, so finding no element 0 shows that all texts are checked
    // before one is set.
    EXPECT_EQ(TCL_ask_var(interp(), "mom_t", "0", &texts[0]), 1) << "nothing set by the refused call";
}

TEST_F(MomPost, AssociativeElementsAreNamedElements) {
    MOM_TCL_set_assoc_element(mom_, "mom_tool", "corner radius", "0.5");
    EXPECT_EQ(var("mom_tool", "corner radius"), "0.5");
    EXPECT_STREQ(MOM_TCL_ask_assoc_element(mom_, "mom_tool", "corner radius"), "0.5");
    EXPECT_EQ(raised([&] { MOM_TCL_ask_assoc_element(mom_, "mom_tool", "length"); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { MOM_TCL_set_assoc_element(mom_, "mom_tool", "x", nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// Reports what it was handed: command name, first argument, the number behind user_data, and
// whether param->mom is a post. The second argument is the return code, so a script chooses
// success with 0 or failure with anything else.
int echo_routine(MOM_xlator_param_t* param, char* result) {
    const int* base = static_cast<const int*>(param->user_data);
    // argc counts the command name too, so two script arguments make 3. The comma expression
    // writes the message and then returns 1.
    if (param->argc != 3) return std::snprintf(result, TCL_RESULT_CHARS, "wrong # args"), 1;
    std::snprintf(result, TCL_RESULT_CHARS, "%s|%s|%d|%s", param->argv[0], param->argv[1], *base,
                  MOM_is_post(param->mom) ? "post" : "none");
    return std::atoi(param->argv[2]);
}

TEST_F(MomPost, AnExtensionCommandCallsTheRoutineWithThePostFirst) {
    int base = 314;
    // The address of base is handed over and read at every call, so base must outlive the calls to
    // the command.
    MOM_extend_xlator(mom_, "mom_echo", echo_routine, &base);
    const char* args[] = {"left", "0"};
    ASSERT_EQ(TCL_call_command(interp(), "MOM_probe", 2, args), 0) << TCL_ask_error(interp());
    EXPECT_STREQ(TCL_ask_result(interp()), "mom_echo|left|314|post");
    const char* failing[] = {"x", "1"};
    // The routine returns 1, which fails the command inside MOM_probe and then the procedure
    // itself, and the result buffer becomes the error text.
    EXPECT_EQ(TCL_call_command(interp(), "MOM_probe", 2, failing), 1);
    EXPECT_STREQ(TCL_ask_error(interp()), "mom_echo|x|314|post");
    EXPECT_EQ(raised([&] { MOM_extend_xlator(mom_, "mom_echo", nullptr, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(MomPost, DeleteAndResetTakeThePostWithItsInterpreter) {
    TCL_interp_t* first = interp();
    MOM_delete(mom_);
    EXPECT_EQ(MOM_is_post(mom_), 0);
    EXPECT_EQ(TCL_is_interp(first), 0);
    EXPECT_EQ(MOM_ask_live_count(), live_);
    int lookalike = 0;
    // One pointer was a post and is deleted, the other never was one. Both must be refused as the
    // wrong class by every entry point tried here, while null has its own code.
    for (void* gone : {mom_, static_cast<void*>(&lookalike)}) {
        EXPECT_EQ(raised([&] { MOM_delete(gone); }), HOST_ERR_WRONG_CLASS);
        EXPECT_EQ(raised([&] { MOM_set_int_value(gone, "x", 1); }), HOST_ERR_WRONG_CLASS);
        EXPECT_EQ(raised([&] { hm::post_parts(host::Call("test", nullptr), gone); }), HOST_ERR_WRONG_CLASS);
    }
    EXPECT_EQ(raised([&] { MOM_ask_interp(nullptr); }), HOST_ERR_NULL_ARGUMENT);

    mom_ = MOM_POST_create("PROBE", "again.ptp", MOM_UNITS_MM);
    TCL_interp_t* second = interp();
    host::control::reset();
    // The count is 0 and not live_, since a reset takes every post and not just this test's.
    EXPECT_EQ(MOM_ask_live_count(), 0);
    EXPECT_EQ(MOM_is_post(mom_), 0);
    EXPECT_EQ(TCL_is_interp(second), 0) << "a reset deletes the posts' interpreters";
}

}  // namespace
