// The footing of every manufacturing function: the entry checks with their
// log lines, the null-pointer rule, the tag checks, the group kinds, the
// message band, and objects made from templates of the OPT object.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cam_fixture.h"
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace {

using namespace camtest;
namespace cam = kx::cam;

// The states are in the order in which a session is built up, and each is named after the first
// thing it lacks. reach relies on this order, and the test trace prints the value as a number.
enum class State { not_initialized, no_work_part, no_session, no_setup, ready };

const char* const kHead = "CAM KESTRIX EXTENSION ERROR";

// Puts the function's name in the place of the format's %s. The text is cut at 255 characters,
// which the formats and names used here do not come near.
std::string line(const char* format, const char* function) {
    char text[256];
    std::snprintf(text, sizeof text, format, function);
    return text;
}

class Entry : public CamTest {
protected:
    // Builds the session step by step and returns just before the step that the state lacks. A
    // failing ASSERT only leaves this function, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void reach(State state) {
        if (state == State::not_initialized) return;
        ASSERT_EQ(KX_initialize(), 0);
        if (state == State::no_work_part) return;
        ASSERT_NO_FATAL_FAILURE(part_with_block());
        if (state == State::no_session) return;
        ASSERT_EQ(KX_CAM_init_session(), 0);
        // Opening the session has already given the part a setup, so the state without one is
        // reached by destroying it afterwards.
        if (state == State::no_setup) host::objects::destroy(SETUP_ask_current_setup());
    }
};

struct Call {
    const char* name;
    std::function<int()> call;
};

// Outputs for the calls below, global so that the lambdas need no captures. They keep their values
// between calls, so the loop over the rows resets the two that own or count memory.
KX_CAM_preferences prefs_out;
logical flag_out;
int count_out;
char** names_out;

// Three functions stand for two degrees of checking. The full one needs the interface, a work
// part, a session and a setup; the part-level ones are checked only for the first two.
const Call kFull{"KX_CAM_ask_cam_preferences", [] { return KX_CAM_ask_cam_preferences(&prefs_out); }};
const Call kPartLevel{"KX_CAM_is_session_initialized", [] { return KX_CAM_is_session_initialized(&flag_out); }};
const Call kPartLevelOpt{"KX_CAM_opt_ask_types", [] { return KX_CAM_opt_ask_types(&count_out, &names_out); }};

struct EntryRow {
    State state;
    const Call* function;
    int code;
    const char* second_line;  // null: no log lines
};

// The checks run in a fixed order and the first that fails decides the code. In the state
// no_session, for example, the full function gives 1345004 with two log lines, while the
// part-level query simply succeeds.
TEST_F(Entry, TheFirstFailingCheckAnswersWithItsTwoLogLines) {
    const char* uninit = "Function %s called with Kestrix Extension uninitialized";
    const char* no_part = "Function %s called with no work part";
    const char* no_session = "Function %s called with no active CAM session";
    const char* no_setup = "Function %s called with no setup in part";
    const EntryRow rows[] = {
        {State::not_initialized, &kFull, 1105000, uninit},
        {State::not_initialized, &kPartLevel, 1105000, uninit},
        {State::no_work_part, &kFull, 641050, no_part},
        {State::no_work_part, &kPartLevel, 641050, no_part},
        {State::no_session, &kFull, 1345004, no_session},
        {State::no_session, &kPartLevel, 0, nullptr},
        // A part-level function goes on: its own step finds no session.
        {State::no_session, &kPartLevelOpt, 1345004, nullptr},
        {State::no_setup, &kFull, 1345023, no_setup},
        {State::no_setup, &kPartLevel, 0, nullptr},
        {State::ready, &kFull, 0, nullptr},
        {State::ready, &kPartLevelOpt, 0, nullptr},
    };
    for (const EntryRow& r : rows) {
        // reach only builds upwards, so each row has to start from nothing; otherwise it would
        // inherit the session of the row before.
        fresh();
        ASSERT_NO_FATAL_FAILURE(reach(r.state));
        // Cleared after reach, because building the state makes calls of its own, and the row
        // compares the whole log and counts the frames.
        ctl::clear_log();
        ctl::clear_journal();
        // The array is freed at the end of every row, also when the call filled in nothing. A
        // pointer left from an earlier call would then be freed a second time.
        names_out = nullptr;
        count_out = 0;
        const int st = r.function->call();
        SCOPED_TRACE(std::string(r.function->name) + " in state " + std::to_string(static_cast<int>(r.state)));
        EXPECT_EQ(st, r.code);
        std::vector<std::string> expected;
        // A refusal by the entry checks writes two lines, the common head and the reason with the
        // function's name. An error from a later step, as in the row with 1345004 and no text,
        // leaves the log empty.
        if (r.second_line) expected = {kHead, line(r.second_line, r.function->name)};
        EXPECT_EQ(ctl::log_lines(), expected);
        if (r.second_line) EXPECT_EQ(ctl::call_count("ERROR_set_handler"), 0) << "refused before the frame";
        KX_free_string_array(count_out, names_out);
    }
}

// The two kinds treat their outputs differently. The part-level function passes its checks, clears
// count and names, and only then finds no session; the full function is refused earlier and does
// not touch the handle.
TEST_F(Entry, ARefusalLeavesTheOutputsAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    int count = 7;
    char* sentinel[1] = {nullptr};
    char** names = sentinel;
    // Any recognisable non-null value would do: the handle is only compared afterwards, never
    // followed.
    KX_CAM_handle_t handle = reinterpret_cast<KX_CAM_handle_t>(&count);
    EXPECT_EQ(KX_CAM_opt_ask_post_names(&count, &names), 1345004);  // part-level: the session step refuses
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
    count = 7;
    EXPECT_EQ(KX_CAM_ask_cutter_db_object(&handle), 1345004);  // full: the checks refuse
    EXPECT_EQ(handle, reinterpret_cast<KX_CAM_handle_t>(&count));
}

// Nothing is initialised here, so any other check coming first would show at once: the answer
// would be 1105000 together with log lines.
TEST_F(Entry, NullPointersAnswer1345000BeforeTheChecksWithoutALogLine) {
    // Not even initialised: the pointer test comes first.
    const std::vector<std::function<int()>> calls = {
        [] { return KX_CAM_is_session_initialized(nullptr); },
        [] { return KX_CAM_reinit_session(nullptr); },
        [] { return KX_CAM_ask_cam_preferences(nullptr); },
        [] { return KX_CAM_set_cam_preferences(nullptr); },
        [] { return KX_CAM_ask_cutter_db_object(nullptr); },
        [] { return KX_CAM_ask_f_s_db_object(nullptr); },
        [] { return KX_CAM_ask_opt_template_object(nullptr); },
        [] { return KX_CAM_ask_post_template_name(nullptr); },
        [] { return KX_CAM_ask_config_file(nullptr); },
        [] { return KX_CAM_reinit_opt(nullptr); },
        [] { return KX_CAM_opt_ask_types(&count_out, nullptr); },
        [] { return KX_CAM_opt_ask_subtypes("drill", 1, nullptr, &names_out); },
        [] { return KX_CAM_opt_add_type(nullptr); },
        [] {
            // Left unset because only its address is passed, and the null subtype name is refused
            // before an object could be written to it.
            tag t;
            return KX_CAM_opt_ask_object(1, "drill", nullptr, &t);
        },
        [] { return KX_CAM_opt_ask_object(7, "drill", "DRILLING", nullptr); },
        [] { return KX_CAM_opt_ask_doc_names(nullptr, &names_out); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i](), 1345000) << "call " << i;
        EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{}) << "call " << i;
    }
    // The work part is what the entry checks ask the host for, so a count of 0 shows that the null
    // test ended each call before them.
    EXPECT_EQ(ctl::call_count("CONTEXT_ask_work_part"), 0);
}

// This is a plain yes-or-no question: a null tag, a part, an unused tag and a destroyed object all
// answer 0, and none of them writes to the log. The setup answers 1 while it lives and 0 under the
// same tag once it is destroyed.
TEST_F(Entry, IsTagATagAcceptsOnlyLiveTaggedManufacturingObjects) {
    // Before the interface is opened too.
    EXPECT_EQ(KX_CAM_is_tag_a_tag(NULL_TAG), 0);
    ASSERT_NO_FATAL_FAILURE(session());
    const tag setup = SETUP_ask_current_setup();
    EXPECT_EQ(KX_CAM_is_tag_a_tag(setup), 1);
    EXPECT_EQ(KX_CAM_is_tag_a_tag(part_), 0) << "a part is no tagged object";
    const tag made = host::objects::next_tag();
    EXPECT_EQ(KX_CAM_is_tag_a_tag(made), 0) << "no object yet";
    host::objects::destroy(setup);
    EXPECT_EQ(KX_CAM_is_tag_a_tag(setup), 0) << "dead";
    EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{});
}

TEST_F(Entry, TheTagCheckRaises1345006NamingTheCaller) {
    ASSERT_NO_FATAL_FAILURE(session());
    const tag setup = SETUP_ask_current_setup();
    // The check returns quietly for a good tag, so there is no raised code at all. For the part it
    // raises 1345006 instead of returning a status, so its callers need an error frame around it.
    EXPECT_EQ(ctl::raised_code([&] { cam::check_tag(setup, "kx_test", 12); }), std::nullopt);
    EXPECT_EQ(ctl::raised_code([&] { cam::check_tag(part_, "kx_test", 12); }), 1345006);
    const auto raises = ctl::calls("ERROR_raise");
    ASSERT_FALSE(raises.empty());
    EXPECT_EQ(raises.back().arg[0], 1345006);
}

// The kind is the index into this list: 1 stands for OPR_c and 2 for NCTASK_c, for example. The
// template tests below pass the same numbers when they create objects.
TEST_F(Entry, GroupKindsMapToTheirClassesAndOthersLeaveTheOutput) {
    const char* classes[] = {"SETUP_c", "OPR_c", "NCTASK_c", "NCMCT_c", "NCMTHD_c", "NCGEOM_c"};
    for (int kind = 0; kind < 6; ++kind) {
        // Starts at -1, which is no answer of the mapping, so an untouched output can be told from
        // a written one. The refused kinds further down rely on this.
        OM_class_t cls = -1;
        EXPECT_TRUE(cam::group_kind_to_class(kind, &cls)) << kind;
        EXPECT_EQ(cls, OM_ask_class_of_name(classes[kind])) << kind;
        // The comparison above would also hold if both sides were 0, so this makes sure that the
        // class really exists.
        EXPECT_NE(cls, 0) << kind;
    }
    for (int kind : {-1, 6, 1000}) {
        OM_class_t cls = -1;
        EXPECT_FALSE(cam::group_kind_to_class(kind, &cls)) << kind;
        EXPECT_EQ(cls, -1) << kind;
    }
}

TEST_F(Entry, TheBandHasItsTextsAnd1345013None) {
    ASSERT_EQ(KX_initialize(), 0);
    const std::pair<int, const char*> rows[] = {
        {1345000, "Input paramter is out of range"},
        {1345001, "No OPT object currently exists"},
        {1345003, "The desired template name does not exist"},
        {1345004, "A CAM session does not exist"},
        {1345008, "Object is not a tagged object"},
        {1345012, "Can not map pointer data"},
        {1345014, "Parameter of UDE is not of type integer"},
        {1345023, "Current part does not contain valid setup"},
        {1345026, "The application data has invalid setting"},
    };
    char text[133];
    for (const auto& [code, expected] : rows) {
        EXPECT_EQ(KX_get_fail_message(code, text), 0) << code;
        EXPECT_STREQ(text, expected);
    }
    // An unknown code answers 1 but still fills the buffer with a general text that names the
    // code, so a caller always has something to print. Known codes answer 0.
    EXPECT_EQ(KX_get_fail_message(1345013, text), 1);
    EXPECT_STREQ(text, "NO error text found for error 1345013");
    EXPECT_EQ(KX_get_fail_message(641050, text), 1) << "another band's code";
}

// ---- Objects from templates -------------------------------------------------

class FromTemplate : public CamTest {
protected:
    // Runs the creation under a frame and a mark, as a calling function
    // does: the code of what it raised (0 when none) and the tag made.
    int create(const char* type, const char* subtype, int kind, tag* made) {
        *made = NULL_TAG;
        // The frame turns a raised error into the returned code, and the bracket inside it ties
        // the creation to an undo mark. The tag is assigned only after the creation has returned,
        // so a raise leaves NULL_TAG in place.
        return kx::frame([&] {
            return kx::undo_bracket(cam::mark("KX_TEST_create"),
                                    [&] { *made = cam::create_object_from_template(type, subtype, kind); });
        });
    }
    static std::string name_of(tag t) { return host::objects::require(t).name.str(); }
};

TEST_F(FromTemplate, TheObjectCarriesTheTemplatesValuesAndADefaultName) {
    ASSERT_NO_FATAL_FAILURE(session());
    tag program = NULL_TAG, second = NULL_TAG, drilling = NULL_TAG;
    ASSERT_EQ(create("drill", "PROGRAM", 2, &program), 0);
    EXPECT_EQ(name_of(program), "PROGRAM");
    EXPECT_EQ(OM_ask_class(program), OM_ask_class_of_name("NCTASK_c"));
    ASSERT_EQ(create("drill", "PROGRAM", 2, &second), 0);
    // The name comes from the subtype, and a number is added when it is taken: PROGRAM first, then
    // PROGRAM_1.
    EXPECT_EQ(name_of(second), "PROGRAM_1");
    ASSERT_EQ(create("drill", "DRILLING", 1, &drilling), 0);
    EXPECT_EQ(name_of(drilling), "DRILLING");
    // Kind 1 maps to OPR_c, yet the object is of the class the template says it makes. The kind
    // selects the template; it does not fix the class of the result.
    EXPECT_EQ(OM_ask_class(drilling), OM_ask_class_of_name("MMCOP_c")) << "the template makes milling operations";
    EXPECT_EQ(KX_CAM_is_tag_a_tag(drilling), 1);
    // Its template: the OPT object's, a live parameter object, whose values
    // it took.
    tag template_tag = NULL_TAG;
    ASSERT_EQ(KX_CAM_opt_ask_object(1, "drill", "DRILLING", &template_tag), 0);
    EXPECT_TRUE(OM_is_subclass(OM_ask_class(template_tag), OM_ask_class_of_name("PARAM_c")));
    const host::cam::Row* row = host::cam::find_row(drilling);
    const host::cam::Row* defaults = host::cam::find_row(template_tag);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(row->type_name, "drill");
    EXPECT_EQ(row->subtype_name, "DRILLING");
    EXPECT_EQ(row->made_from, template_tag);
    // Without this check the comparison below would also pass for two empty sets of values and
    // prove nothing about the copying.
    EXPECT_FALSE(defaults->params.empty());
    EXPECT_EQ(row->params, defaults->params);
}

TEST_F(FromTemplate, EachFailingStepRaisesItsCodeAndMakesNothing) {
    ASSERT_NO_FATAL_FAILURE(session());
    // Declares a template that is found under OPR_c, so kind 1 matches, but makes an object that
    // is not a tagged one. This gets past the search for a template and fails only at the tag
    // check, with 1345008.
    write_file("odd.opt",
               "TYPE odd\n"
               "  TEMPLATE OPR_c EVENT\n"
               "    MAKES PATH_ude_c\n"
               "  END\n"
               "END\n");
    ASSERT_EQ(KX_CAM_opt_add_type("odd.opt"), 0);
    struct Row {
        const char* type;
        const char* subtype;
        int kind;
        int code;
    } rows[] = {
        {"drill", "DRILLING", 6, 670001},                                       // no class: the internal error
        {"drill", "DRILLING", -1, 670001},   {"drill", "NO_SUCH", 1, 1345003},  // no template
        {"drill", "DRILLING", 2, 1345003},                                      // a template of another kind
        {"no_type", "DRILLING", 1, 1345003}, {"odd", "EVENT", 1, 1345008},      // makes an object without a tag
    };
    for (const Row& r : rows) {
        // Counted anew for each row and compared after the call, so a step that fails late must
        // also leave nothing behind. Kinds 6 and -1 lie outside 0 to 5 and fail first; DRILLING
        // exists, but only for kind 1, so kind 2 finds no template.
        const std::size_t objects = host::objects::live_objects().size();
        tag made = 77;
        EXPECT_EQ(create(r.type, r.subtype, r.kind, &made), r.code) << r.type << " " << r.subtype << " " << r.kind;
        EXPECT_EQ(made, NULL_TAG);
        EXPECT_EQ(host::objects::live_objects().size(), objects) << "nothing made: " << r.subtype;
    }
}

// Shows the order of the first two steps: without a session the code is 1345004, and with a
// session but no OPT object it is 1345001. Both come before any search for the template.
TEST_F(FromTemplate, WithoutSessionOrOptObjectTheFirstStepsRefuse) {
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    tag made = NULL_TAG;
    EXPECT_EQ(create("drill", "DRILLING", 1, &made), 1345004);
    ASSERT_EQ(KX_CAM_init_session(), 0);
    // A session whose OPT object has gone: the session's table is the
    // creation's second step.
    void* opt = CAM_session_ask_opt(CAM_session_ask_current());
    ASSERT_NE(opt, nullptr);
    // Only the OPT object is destroyed and the session stays open, so the creation gets past its
    // first step and stops at the second.
    host::objects::destroy(OM_ask_object_tag(opt));
    EXPECT_EQ(create("drill", "DRILLING", 1, &made), 1345001);
    // Loading a table makes a new OPT object for the session.
    EXPECT_EQ(KX_CAM_reinit_opt("TYPE only\n  TEMPLATE NCTASK_c PROGRAM\n  END\nEND\n"), 0);
    // The new table holds nothing but this one template of class NCTASK_c, which is kind 2, so its
    // success shows that the creation reads the table just loaded.
    EXPECT_EQ(create("only", "PROGRAM", 2, &made), 0);
    EXPECT_NE(made, NULL_TAG);
}

}  // namespace
