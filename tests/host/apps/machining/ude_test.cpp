// The post's event definitions (reader, shipped file, the post's
// questions, categories of operations) and event sets with their events:
// parameters of each type, toggles, removal, undo, and an operation's
// events in posting order.
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_ude.h"
#include "host/base/services/error.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace hc = host::cam;

namespace {

// ---- The reader ----------------------------------------------------------------

struct UdeRefusalCase {
    // The whole definition text handed to the reader. Where the reason begins with a line number,
    // that is counted from 1 in this text.
    const char* text;
    const char* why;  // a part of the reason
};

// Runs one test for each row of the table below, so a failing row is reported on its own and does
// not hide the others.
class UdeDefsReader : public ::testing::TestWithParam<UdeRefusalCase> {};

TEST_P(UdeDefsReader, RefusesWithTheLineAndWhy) {
    // The list starts with an entry in it, so finding it empty afterwards proves that a refusal
    // clears what the caller passed in.
    std::vector<hc::UdeDef> events{hc::UdeDef{"left", {}, {}}};
    std::string why;
    EXPECT_EQ(hc::read_ude_definitions(GetParam().text, events, &why), CAM_ERR_BAD_UDE_DEFS);
    EXPECT_TRUE(events.empty());
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
}

// Each text breaks one rule. 2147483648 is one more than a 32-bit integer holds, and a point needs
// three numbers, so two are no default. The rows for From, Goto and GoHome show that these names
// have a prescribed shape: From with one parameter is refused for its count, Goto with ten for the
// place of tl_axis_i, and GoHome with seven because that parameter is not an optional double.
const UdeRefusalCase kUdeRefusals[] = {
    {"EVENT A\n", "line 1: the event A has no END"},
    {"EVENT A\nEND\nEVENT A\nEND\n", "line 3: the event A twice"},
    {"EVENT A\n  PARAM x q\nEND\n", "line 2: a type letter"},
    {"EVENT A\n  PARAM x i DEFAULT 2147483648\nEND\n", "line 2: \"2147483648\" is no integer"},
    {"EVENT A\n  PARAM x d DEFAULT inf\nEND\n", "no finite number"},
    {"EVENT A\n  PARAM x b DEFAULT 2\nEND\n", "no integer in range"},
    {"EVENT A\n  PARAM x o\nEND\n", "an option without choices"},
    {"EVENT A\n  PARAM x o DEFAULT C CHOICES A B\nEND\n", "none of the choices"},
    {"EVENT A\n  PARAM x s CHOICES A\nEND\n", "choices of a parameter that is no option"},
    {"EVENT A\n  PARAM x p DEFAULT 1 2\nEND\n", "DEFAULT without its value"},
    {"EVENT A\n  PARAM x d OPTIONAL MAYBE\nEND\n", "OPTIONAL without ON or OFF"},
    {"EVENT A\n  PARAM x d\n  PARAM x i\nEND\n", "line 3: the parameter x twice"},
    {"EVENT A\n  PARAM tl_axis_flag b\nEND\n", "no parameter's name"},
    {"EVENT A\n  CATEGORY 1\n  CATEGORY 2\nEND\n", "CATEGORY twice"},
    {"PARAM x d\n", "line 1: PARAM outside an event"},
    {"EVENT From\n  PARAM a d\nEND\n", "7 parameters"},
    {"EVENT Goto\n PARAM a d\n PARAM b d\n PARAM c d\n PARAM e d\n PARAM f d\n PARAM g d\n PARAM h d\n"
     " PARAM k d\n PARAM m d\n PARAM n d\nEND\n",
     "tl_axis_i after its parameter 0"},
    {"EVENT GoHome\n PARAM a d\n PARAM b d\n PARAM c d\n PARAM d d\n PARAM tl_axis_i d\n PARAM f d\n"
     " PARAM g d\nEND\n",
     "an optional double"},
    {"EVENT A\n  PARAM x s DEFAULT \"open\nEND\n", "a quote that is not closed"},
    {"EVENT A B\nEND\n", "EVENT takes one name"},
    {"EVENT A!\nEND\n", "an event name of 1 to 63"},
};
// The tests are numbered from 0 in the order of the table, so a row put in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Cases, UdeDefsReader, ::testing::ValuesIn(kUdeRefusals));

// Covers the seven type letters i, d, s, b, o, p and v in one event, with values at or near the
// edge of what the reader takes.
TEST(UdeDefsReaderLimits, TakesAParameterOfEachLetterWithItsDefaults) {
    std::vector<hc::UdeDef> events;
    std::string why;
    ASSERT_EQ(hc::read_ude_definitions("# defaults\n"
                                       "EVENT Probe\n"
                                       "  CATEGORY 2 -7\n"
                                       "  PARAM n i DEFAULT -2147483648\n"
                                       "  PARAM r d DEFAULT 2.75 OPTIONAL OFF\n"
                                       "  PARAM t s DEFAULT \"two words\"\n"
                                       "  PARAM f b DEFAULT 1 OPTIONAL ON\n"
                                       "  PARAM c o CHOICES Left \"Far Right\"\n"
                                       "  PARAM at p DEFAULT 1 -2.5 3e2\n"
                                       "  PARAM up v\n"
                                       "END\n",
                                       events, &why),
              0)
        << why;
    ASSERT_EQ(events.size(), 1u);
    const hc::UdeDef& e = events[0];
    // Categories keep the order of the file, and negative numbers are taken.
    EXPECT_EQ(e.categories, (std::vector<int>{2, -7}));
    ASSERT_EQ(e.params.size(), 7u);
    // The lowest 32-bit integer is still taken; its counterpart, one above the highest, is among
    // the refusals.
    EXPECT_EQ(e.params[0].value.i, INT32_MIN);
    EXPECT_EQ(e.params[1].value.d, 2.75);
    // OPTIONAL says two things: that the parameter can be switched, and by ON or OFF how it
    // starts. This one is optional and starts off, the one with ON starts on.
    EXPECT_TRUE(e.params[1].optional);
    EXPECT_FALSE(e.params[1].on);
    EXPECT_EQ(e.params[2].value.s, "two words");
    EXPECT_TRUE(e.params[3].on);
    // The line gives no DEFAULT, so the option starts with its first choice.
    EXPECT_EQ(e.params[4].value.s, "Left");
    EXPECT_EQ(e.params[4].choices, (std::vector<std::string>{"Left", "Far Right"}));
    // Exponents are read as well: 3e2 is 300.
    EXPECT_EQ(e.params[5].value.xyz, (std::array<double, 3>{1, -2.5, 300}));
    EXPECT_EQ(e.params[6].letter, 'v');
    // The limits: a string of 132 characters, not 133.
    const std::string ok = "EVENT S\n PARAM s s DEFAULT " + std::string(132, 'w') + "\nEND\n";
    // The reason can be left out when only the code matters. The list still holds the event of the
    // first text here, and reading a new text over it is allowed.
    EXPECT_EQ(hc::read_ude_definitions(ok, events), 0);
    const std::string over = "EVENT S\n PARAM s s DEFAULT " + std::string(133, 'w') + "\nEND\n";
    EXPECT_EQ(hc::read_ude_definitions(over, events), CAM_ERR_BAD_UDE_DEFS);
}

// ---- The session's definitions --------------------------------------------------------

class CamUde : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        // The definitions come from the current session, so the session has to be set up by the
        // lines above first.
        defs_ = CAM_session_ask_ude_defs(CAM_session_ask_current());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // definitions without checking for null.
        ASSERT_NE(defs_, nullptr);
    }
    // A new object of a class with a subtype, in the work part.
    unsigned int object(OM_class_t c, const char* subtype = "") {
        const unsigned int t = hc::make_object(c, host::parts::work_part(), "OBJ");
        // The subtype is written straight into the object's row, because the category of an
        // operation is derived from it.
        hc::edit_row(t).subtype_name = subtype;
        return t;
    }
    // Makes an event set of the given type. If the creation raises an error the test is marked as
    // failed and null is returned.
    void* new_set(int type) {
        void* set = nullptr;
        EXPECT_EQ(raised([&] { set = PATH_ud_entity_create(type); }), 0);
        return set;
    }
    // Appends an event of the named definition to the set; the order of the calls is the order in
    // the set, which the undo and posting tests rely on.
    void* new_event(void* set, const char* name) {
        void* e = nullptr;
        EXPECT_EQ(raised([&] { e = PATH_ude_create(set, defs_, name); }), 0);
        return e;
    }
    // Looks parameters up by name, so the tests do not depend on their order in the shipped file.
    // An unknown name raises an error and gives no index.
    static int at(void* e, const char* name) { return PATH_ude_find_param(e, name); }

    // Belongs to the session; the fixture does not free it.
    MOM_POST_ude_defs_t defs_ = nullptr;
};

TEST_F(CamUde, TheSessionHasTheShippedDefinitions) {
    const char* const* names = nullptr;
    const int n = MOM_POST__ask_all_ude_names(defs_, &names);
    // A lower bound rather than an exact count, so the shipped file can gain events without
    // breaking the test.
    ASSERT_GT(n, 8);
    EXPECT_STREQ(names[0], "Goto");
    EXPECT_STREQ(names[1], "From");
    EXPECT_STREQ(names[2], "GoHome");
    const int* categories = nullptr;
    ASSERT_EQ(MOM_POST__ask_ude_ctgys(defs_, "Coolant_On", &categories), 2);
    EXPECT_EQ(categories[0], 2);
    EXPECT_EQ(categories[1], 3);
    // An event without categories and an event that does not exist get the same answer: a count of
    // 0 and a null array.
    EXPECT_EQ(MOM_POST__ask_ude_ctgys(defs_, "Start_Marker", &categories), 0);
    // The pointer still held the array of Coolant_On before, so null here means the call reset it.
    EXPECT_EQ(categories, nullptr);
    EXPECT_EQ(MOM_POST__ask_ude_ctgys(defs_, "No_Such_Event", &categories), 0);
    int dummy = 0;
    // The address of an ordinary integer stands in for the handle: a pointer that is not a set of
    // definitions must be refused with an error.
    EXPECT_EQ(raised([&] { MOM_POST__ask_all_ude_names(reinterpret_cast<MOM_POST_ude_defs_t>(&dummy), &names); }),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { MOM_POST__ask_all_ude_names(defs_, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // A null session is answered with null and raises nothing.
    EXPECT_EQ(CAM_session_ask_ude_defs(nullptr), nullptr);
}

// Needs no session, as the answer depends on the name alone. Upper and lower case and a trailing
// blank count, an ordinary event such as Spindle_On is no system event, and null is answered with
// 0.
TEST(UdeSystemNames, AnswersTheSystemEventsAndMarkersExactly) {
    const struct {
        const char* name;
        int system;
    } cases[] = {{"Goto", 1},         {"From", 1},          {"GoHome", 1},          {"From_Marker", 1},
                 {"Start_Marker", 1}, {"Approach_Marker", 1}, {"Return_Marker", 1}, {"GoHome_Marker", 1},
                 {"goto", 0},         {"Goto ", 0},         {"Spindle_On", 0},      {"", 0},
                 {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(PATH_ude_is_system_event_name(c.name), c.system) << (c.name ? c.name : "null");
}

TEST_F(CamUde, OperationsHaveTheCategoryOfTheirSubtypeOrClass) {
    // The subtype goes before the class: PECK_DRILLING and TAPPING make a milling and a turning
    // operation hole making, while FACE_MILLING and ROUGH_TURN stay with their class. An empty or
    // unspecific subtype falls back on the class.
    const struct {
        OM_class_t cls;
        const char* subtype;
        int category;
    } cases[] = {
        {cls().mmcop, "FACE_MILLING", CAM_UDE_CATEGORY_MILL},      {cls().mmcop, "PECK_DRILLING", CAM_UDE_CATEGORY_HOLE_MAKING},
        {cls().mmcop, "DRIVE_PATH", CAM_UDE_CATEGORY_MILL},        {cls().lmcop, "ROUGH_TURN", CAM_UDE_CATEGORY_LATHE},
        {cls().wemcop, "", CAM_UDE_CATEGORY_WEDM},                 {cls().opr, "OTHER", CAM_UDE_CATEGORY_MILL},
        {cls().lmcop, "TAPPING", CAM_UDE_CATEGORY_HOLE_MAKING},
    };
    for (const auto& c : cases) EXPECT_EQ(CAM_OPER_ask_ude_category(ptr(object(c.cls, c.subtype))), c.category) << c.subtype;
    // An object that is no operation is refused and does not get a default category.
    EXPECT_EQ(raised([&] { CAM_OPER_ask_ude_category(ptr(object(cls().nctask))); }), HOST_ERR_WRONG_CLASS);
}

// ---- Set indices ---------------------------------------------------------------------

TEST_F(CamUde, SetIndicesFollowTheClass) {
    // An index of 0 means that the class has no set of that kind. The classes here have either a
    // start and an end set or a single operation set, and none has both.
    const struct {
        OM_class_t cls;
        int start, end, operation, operation_type;
    } cases[] = {
        {cls().opr, 114, 115, 0, 0},
        {cls().mmcop, 0, 0, 1600, PATH_UDE_SET_MILL},
        {cls().lmcop, 0, 0, 1600, PATH_UDE_SET_LATHE},
        {cls().wemcop, 0, 0, 1600, PATH_UDE_SET_WEDM},
        {cls().ncmthd, 121, 122, 0, 0},
    };
    for (const auto& c : cases) {
        void* o = ptr(object(c.cls));
        EXPECT_EQ(PATH_ask_ude_set_index(o, PATH_UDE_KIND_START), c.start);
        EXPECT_EQ(PATH_ask_ude_set_index(o, PATH_UDE_KIND_END), c.end);
        EXPECT_EQ(PATH_ask_ude_set_index(o, PATH_UDE_KIND_OPERATION), c.operation);
        // A kind outside the three known ones is answered with 0 and is not an error.
        EXPECT_EQ(PATH_ask_ude_set_index(o, 3), 0);
        // The three operation classes share the index 1600, so only the type tells a milling set
        // from a turning or a wire one.
        EXPECT_EQ(PATH_ask_ude_set_type(o, PATH_UDE_KIND_OPERATION), c.operation_type);
    }
}

// ---- Events --------------------------------------------------------------------------

TEST_F(CamUde, AnEventTakesItsDefinitionAndKeepsValuesOfEachType) {
    void* set = new_set(PATH_UDE_SET_START);
    void* e = new_event(set, "Clamp_Axis");
    EXPECT_STREQ(PATH_ude_ask_name(e), "Clamp_Axis");
    EXPECT_EQ(PATH_ude_ask_set(e), set);
    // The definition has five parameters, so 4 is the last index and 5 is used below as the first
    // one out of range.
    ASSERT_EQ(PATH_ude_ask_param_count(e), 5);
    EXPECT_STREQ(PATH_ude_ask_param_name(e, 4), "clamp_note");
    EXPECT_EQ(PATH_ude_ask_param_type(e, at(e, "clamp_direction")), 'v');
    // Defaults of the definition, then values set.
    EXPECT_EQ(PATH_ude_ask_xyz(e, at(e, "clamp_direction"))[2], 1.0);
    // The values go in and come back as the same bits, hence the comparison of memory without a
    // tolerance.
    const double where[3] = {7.5, -12.25, 0.125};
    PATH_ude_set_xyz(e, at(e, "clamp_location"), where);
    EXPECT_EQ(std::memcmp(PATH_ude_ask_xyz(e, at(e, "clamp_location")), where, sizeof where), 0);
    PATH_ude_set_integer(e, at(e, "clamp_count"), -41);
    EXPECT_EQ(PATH_ude_ask_integer(e, at(e, "clamp_count")), -41);
    // A boolean is read and written through the integer functions, but takes only 0 and 1; the 2
    // below is refused.
    PATH_ude_set_integer(e, at(e, "clamp_on"), 0);
    EXPECT_EQ(PATH_ude_ask_integer(e, at(e, "clamp_on")), 0);
    PATH_ude_set_string(e, at(e, "clamp_note"), "check the vice");
    EXPECT_STREQ(PATH_ude_ask_string(e, at(e, "clamp_note")), "check the vice");
    // Refusals change nothing.
    EXPECT_EQ(raised([&] { PATH_ude_set_integer(e, at(e, "clamp_on"), 2); }), CAM_ERR_UDE_BAD_VALUE);
    // The integer parameter refuses a double outright and does not round it.
    EXPECT_EQ(raised([&] { PATH_ude_set_double(e, at(e, "clamp_count"), 2.5); }), CAM_ERR_UDE_WRONG_TYPE);
    // One character over the 132 a string may have, the same limit the definition reader keeps.
    EXPECT_EQ(raised([&] { PATH_ude_set_string(e, at(e, "clamp_note"), std::string(133, 'x').c_str()); }),
              CAM_ERR_UDE_BAD_VALUE);
    EXPECT_EQ(raised([&] { PATH_ude_find_param(e, "clamp_colour"); }), CAM_ERR_UDE_NO_PARAM);
    EXPECT_EQ(raised([&] { PATH_ude_ask_param_name(e, 5); }), CAM_ERR_UDE_NO_PARAM);
    EXPECT_EQ(PATH_ude_ask_integer(e, at(e, "clamp_on")), 0);
    EXPECT_STREQ(PATH_ude_ask_string(e, at(e, "clamp_note")), "check the vice");
    EXPECT_EQ(raised([&] { PATH_ude_create(set, defs_, "No_Such_Event"); }), CAM_ERR_UDE_NOT_DEFINED);
    // The refused creation has added nothing; the set still holds just the clamping event.
    EXPECT_EQ(PATH_ud_entity_ask_count(set), 1);
}

TEST_F(CamUde, OptionsTakeTheirChoicesAndToggleOnlyOptionalParameters) {
    void* e = new_event(new_set(PATH_UDE_SET_END), "Coolant_On");
    EXPECT_STREQ(PATH_ude_ask_string(e, at(e, "coolant_mode")), "Flood");
    PATH_ude_set_string(e, at(e, "coolant_mode"), "Mist");
    // Choices are compared with their case, so the lower-case word is refused and the earlier
    // choice stays.
    EXPECT_EQ(raised([&] { PATH_ude_set_string(e, at(e, "coolant_mode"), "mist"); }), CAM_ERR_UDE_BAD_CHOICE);
    EXPECT_STREQ(PATH_ude_ask_string(e, at(e, "coolant_mode")), "Mist");
    const int pressure = at(e, "coolant_pressure");
    EXPECT_EQ(PATH_ude_is_param_optional(e, pressure), 1);
    // The definition lets this parameter start switched off.
    EXPECT_EQ(PATH_ude_ask_param_toggle(e, pressure), 0);
    PATH_ude_set_param_toggle(e, pressure, 1);
    EXPECT_EQ(PATH_ude_ask_param_toggle(e, pressure), 1);
    PATH_ude_set_param_toggle(e, pressure, 7);  // any value but 1 is off
    EXPECT_EQ(PATH_ude_ask_param_toggle(e, pressure), 0);
    // A parameter that is not optional cannot be switched at all, not even with a valid value, and
    // goes on answering that it is on.
    EXPECT_EQ(raised([&] { PATH_ude_set_param_toggle(e, at(e, "coolant_mode"), 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(PATH_ude_ask_param_toggle(e, at(e, "coolant_mode")), 1);
}

TEST_F(CamUde, RemovedEventsAreNoEventsAndUndoBringsThemBack) {
    void* set = new_set(PATH_UDE_SET_START);
    void* first = new_event(set, "Spindle_On");
    void* second = new_event(set, "Dwell");
    void* other = new_event(new_set(PATH_UDE_SET_END), "Dwell");
    int status = 0;
    // The mark comes after the events are created and before they are changed, so undoing to it
    // brings the events back and does not take away their creation.
    const unsigned int mark = UNDO_JQ_set_mark(1, "before", &status);
    PATH_ude_set_double(first, at(first, "spindle_speed"), 1234.5);
    // This event lives in another set. The call answers 0, raises nothing and removes nothing,
    // which the check that it is still live confirms further down.
    EXPECT_EQ(PATH_ud_entity_remove_ude(set, other), 0);
    EXPECT_EQ(PATH_ud_entity_remove_ude(set, first), 1);
    EXPECT_EQ(PATH_ude_is_live(first), 0);
    // The pointer of a removed event stays recognisable: using it raises the error for a dead
    // object, both in the event functions and in the general object functions.
    EXPECT_EQ(raised([&] { PATH_ude_ask_name(first); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised([&] { OM_ask_object_class(first); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(PATH_ud_entity_ask_count(set), 1);
    EXPECT_EQ(PATH_ud_entity_ask_ude(set, 0), second);
    // Takes out the event that was left, so the undo has to restore one removal of each kind.
    PATH_ud_entity_remove_all(set);
    EXPECT_EQ(PATH_ude_is_live(second), 0);
    EXPECT_EQ(PATH_ude_is_live(other), 1);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(PATH_ud_entity_ask_count(set), 2);
    // Both events return to their old places under the same pointers, so handles kept across the
    // undo work again.
    EXPECT_EQ(PATH_ud_entity_ask_ude(set, 0), first);
    EXPECT_EQ(PATH_ude_is_live(first), 1);
    EXPECT_EQ(OM_ask_object_class(first), cls().ude);
    // The speed was changed after the mark, so the undo also takes back 1234.5, and the default of
    // the definition shows again.
    EXPECT_EQ(PATH_ude_ask_double(first, at(first, "spindle_speed")), 1000.0);
    // Asking whether something is live is allowed for anything: null and an object that is no
    // event both give 0, not an error.
    EXPECT_EQ(PATH_ude_is_live(nullptr), 0);
    EXPECT_EQ(PATH_ude_is_live(ptr(block_)), 0);
}

TEST_F(CamUde, ASetIsTaggedAndOfItsType) {
    // The number 3 is not among the set types, so no set is made.
    EXPECT_EQ(raised([&] { PATH_ud_entity_create(3); }), HOST_ERR_BAD_ARGUMENT);
    for (int type : {PATH_UDE_SET_START, PATH_UDE_SET_END, PATH_UDE_SET_MILL, PATH_UDE_SET_LATHE, PATH_UDE_SET_WEDM}) {
        void* set = new_set(type);
        EXPECT_EQ(PATH_ud_entity_ask_type(set), type);
        EXPECT_EQ(OM_ask_object_class(set), cls().ude_set);
        EXPECT_NE(OM_ask_object_tag(set), 0u);
        // A new set starts unmarked.
        EXPECT_EQ(PATH_ud_entity_ask_mark(set), 0);
        PATH_ud_entity_set_mark(set, 1);
        EXPECT_EQ(PATH_ud_entity_ask_mark(set), 1);
    }
    // The functions for sets check the class of what they are given, so a modelling object is
    // refused.
    EXPECT_EQ(raised([&] { PATH_ud_entity_ask_count(ptr(block_)); }), HOST_ERR_WRONG_CLASS);
}

// ---- Posting order ----------------------------------------------------------------------

TEST_F(CamUde, AnOperationPostsItsStartSetThenItsPathThenItsEndSet) {
    // This class is used because it has a start and an end set, at the indices 114 and 115.
    void* op = ptr(object(cls().opr, "OTHER"));
    const unsigned int op_tag = OM_ask_object_tag(op);
    void* start = new_set(PATH_UDE_SET_START);
    void* end = new_set(PATH_UDE_SET_END);
    void* s1 = new_event(start, "Spindle_On");
    void* s2 = new_event(start, "Coolant_On");
    void* e1 = new_event(end, "GoHome");
    // A set is attached by storing its tag under the operation's index for that kind; the pointers
    // themselves are not stored.
    PARAM_set_tag_value(op, 114, OM_ask_object_tag(start));
    PARAM_set_tag_value(op, 115, OM_ask_object_tag(end));
    MF_output_context_t ctx{};
    OPR_ask_output_context(op, &ctx);
    // Two motions are put on the operation's path through its output context. The block for an
    // event's data is sized by the event's kind, and the event is initialised before it is output.
    for (int i = 0; i < 2; ++i) {
        auto* data = CMEM_private_alloc_persistent(1, static_cast<size_t>(CEVENT_kind_size(CEVENT_KIND_MOTION)), __LINE__, "t");
        CEVENT_t ev = CEVENT_create_event();
        CEVENT_set_event(ev, CEVENT_KIND_MOTION, data);
        MCE_init_event(ev);
        MF_output_event(ev, ctx.target);
    }
    int n = 0;
    CAM_post_event_t* events = nullptr;
    CAM_OPER_ask_post_events(op_tag, &n, &events);
    // Two start events, two motions and one end event.
    ASSERT_EQ(n, 5);
    // An entry from a set names its event and has a path index of -1; an entry from the path has
    // no event and counts from 0. GoHome shows that a system event in a set is listed like any
    // other.
    const CAM_post_event_t want[5] = {{CAM_POST_START_UDE, s1, -1},
                                      {CAM_POST_START_UDE, s2, -1},
                                      {CAM_POST_PATH, nullptr, 0},
                                      {CAM_POST_PATH, nullptr, 1},
                                      {CAM_POST_END_UDE, e1, -1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].source, want[i].source) << i;
        EXPECT_EQ(events[i].ude, want[i].ude) << i;
        EXPECT_EQ(events[i].path_index, want[i].path_index) << i;
    }
    // The list belongs to the caller, who has to free it.
    CMEM_private_delete_object(events, __LINE__, "t");
    // An operation of a class without start and end sets posts its path only.
    CAM_OPER_ask_post_events(object(cls().mmcop), &n, &events);
    // This operation has neither sets nor a path, so the count is 0 and the list is null, with
    // nothing to free.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(events, nullptr);
    // The tag is valid but names an event set, which is no operation.
    EXPECT_EQ(raised([&] { CAM_OPER_ask_post_events(OM_ask_object_tag(start), &n, &events); }), HOST_ERR_WRONG_CLASS);
}

}  // namespace
