// User-defined-event sets and events: append, list, parameters of each
// type, the system events' lists and tool-axis flag, type mismatches,
// toggles, acceptance of sets and markers, deletion, save and reopen, and
// the refusals that keep the model as it was.
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/machining/cam_ude.h"
#include "host/base/services/objects.h"
#include "kx_param.h"
#include "kx_ude.h"
#include "tests/libkxapi/cam/cam_fixture.h"

namespace {

// Runs the event-set calls against three objects built anew for each test: an operation of a type
// the fixture defines itself, a planar mill operation and a milling method. Handles come from
// append, and the tests then compare them with what list, params and set_tag report for the same
// object, so most checks are round trips through the library. A set is addressed by its kind, but
// it also shows as a tag at a parameter index: 114 for an operation's start set, 115 for its end
// set and 121 for the method's start set. The helpers only record failures and go on, so a test
// that depends on a handle asserts it itself.
class Ude : public camtest::CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        // A fatal assertion inside session() only leaves that function. The wrapper makes SetUp
        // stop as well, so that no operation is created without a session.
        ASSERT_NO_FATAL_FAILURE(session());
        // The create call below names the type and the template of this text, ude_ops and PLAIN,
        // so the file has to be written and then added before op_ can be made.
        write_file("ude_ops.opt", "TYPE ude_ops\n  TEMPLATE OPR_c PLAIN\n  END\nEND\n");
        ASSERT_EQ(KX_CAM_opt_add_type("ude_ops.opt"), 0);
        ASSERT_EQ(KX_OPER_create("ude_ops", "PLAIN", &op_), 0);
        ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &mill_), 0);
        ASSERT_EQ(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &method_), 0);
    }
    // Appends and answers the event (null when refused).
    ude_handle append(tag object, int kind, const char* name) {
        // Starts null so that a refused append that leaves the output alone answers null. The
        // status is checked with EXPECT because a fatal assertion cannot be used in a function
        // that returns a value.
        ude_handle e = nullptr;
        EXPECT_EQ(KX_PARAM_append_ude(object, kind, name, &e), 0) << name;
        return e;
    }
    static std::vector<ude_handle> list(tag object, int kind) {
        // If the ask fails and writes nothing, -1 and the null array make an empty range below
        // instead of a read through null. The handles are copied out before the array is freed;
        // freeing the array does not end the events, which the tests go on using.
        int n = -1;
        ude_handle* events = nullptr;
        EXPECT_EQ(KX_PARAM_ask_udes(object, kind, &n, &events), 0);
        std::vector<ude_handle> out(events, events + (n > 0 ? n : 0));
        KX_free(events);
        return out;
    }
    static std::vector<std::string> params(ude_handle e) {
        int n = 0;
        char** names = nullptr;
        EXPECT_EQ(KX_UDE_ask_params(e, &n, &names), 0);
        return take(n, names);
    }
    static tag set_tag(tag object, int index) {
        // Starts at a value other than NULL_TAG, so an empty index counts as empty only when the
        // call has really written NULL_TAG.
        tag t = 1;
        EXPECT_EQ(KX_PARAM_ask_tag_value(object, index, &t), 0);
        return t;
    }

    // The three differ in the sets they take: op_ has start and end sets (kinds 0 and 1), mill_
    // has only the set of kind 2, and method_ takes kind 0 but not kind 2. Tests pick the object
    // by that, and a wrong pairing is answered with 1345022.
    tag op_ = NULL_TAG, mill_ = NULL_TAG, method_ = NULL_TAG;
};

// The set object lives only as long as it holds events: the first append brings a tag to index 114
// and the second deletion takes it away. Events are compared by handle, and the list keeps the
// order of appending, {e, s}.
TEST_F(Ude, AnEventAppendedToTheStartSetIsListedSetAndDeleted) {
    ude_handle e = append(op_, KX_PARAM_UDE_SET_START, "Clamp_Axis");
    ASSERT_NE(e, nullptr);
    EXPECT_NE(set_tag(op_, 114), NULL_TAG);
    EXPECT_EQ(list(op_, KX_PARAM_UDE_SET_START), std::vector<ude_handle>{e});
    EXPECT_TRUE(list(op_, KX_PARAM_UDE_SET_END).empty());
    char* name = nullptr;
    ASSERT_EQ(KX_UDE_ask_name(e, &name), 0);
    EXPECT_STREQ(name, "Clamp_Axis");
    KX_free(name);
    EXPECT_EQ(params(e),
              (std::vector<std::string>{"clamp_location", "clamp_direction", "clamp_on", "clamp_count", "clamp_note"}));
    // Each type set and read back.
    const double where[3] = {12.5, -3.25, 40.125}, along[3] = {0.6, 0, -0.8};
    EXPECT_EQ(KX_UDE_set_point(e, "clamp_location", where), 0);
    EXPECT_EQ(KX_UDE_set_vector(e, "clamp_direction", along), 0);
    EXPECT_EQ(KX_UDE_set_boolean(e, "clamp_on", 0), 0);
    EXPECT_EQ(KX_UDE_set_integer(e, "clamp_count", -17), 0);
    EXPECT_EQ(KX_UDE_set_string(e, "clamp_note", "mind the vice"), 0);
    double* xyz = nullptr;
    ASSERT_EQ(KX_UDE_ask_point(e, "clamp_location", &xyz), 0);
    EXPECT_EQ(std::memcmp(xyz, where, sizeof where), 0);
    ASSERT_EQ(KX_UDE_ask_vector(e, "clamp_direction", &xyz), 0);
    // Compared byte for byte, so the values must be stored without rounding; even a 0 answered as
    // -0 would fail. The vector already has length 1 (0.36 + 0.64), so this says nothing about how
    // other lengths are treated.
    EXPECT_EQ(std::memcmp(xyz, along, sizeof along), 0);
    // Starts at the opposite of the expected answer, so the 0 must have been written by the call.
    logical on = 1;
    EXPECT_EQ(KX_UDE_ask_boolean(e, "clamp_on", &on), 0);
    EXPECT_EQ(on, 0);
    int count = 0;
    EXPECT_EQ(KX_UDE_ask_integer(e, "clamp_count", &count), 0);
    EXPECT_EQ(count, -17);
    char* note = nullptr;
    ASSERT_EQ(KX_UDE_ask_string(e, "clamp_note", &note), 0);
    EXPECT_STREQ(note, "mind the vice");
    KX_free(note);
    ude_handle s = append(op_, KX_PARAM_UDE_SET_START, "Spindle_On");
    double speed = 0;
    EXPECT_EQ(KX_UDE_set_double(s, "spindle_speed", 2750.5), 0);
    EXPECT_EQ(KX_UDE_ask_double(s, "spindle_speed", &speed), 0);
    EXPECT_EQ(speed, 2750.5);
    EXPECT_EQ(list(op_, KX_PARAM_UDE_SET_START), (std::vector<ude_handle>{e, s}));
    // Deleted one by one: the last leaves NULL_TAG at the index.
    EXPECT_EQ(KX_PARAM_delete_ude(op_, KX_PARAM_UDE_SET_START, e), 0);
    EXPECT_EQ(list(op_, KX_PARAM_UDE_SET_START), std::vector<ude_handle>{s});
    EXPECT_EQ(KX_PARAM_delete_ude(op_, KX_PARAM_UDE_SET_START, s), 0);
    EXPECT_EQ(set_tag(op_, 114), NULL_TAG);
    EXPECT_TRUE(list(op_, KX_PARAM_UDE_SET_START).empty());
    EXPECT_EQ(KX_UDE_ask_name(s, &name), 1345005) << "a deleted event is no event";
}

TEST_F(Ude, SystemEventsListTheirFixedParametersWithTheToolAxisFlagFourth) {
    const struct {
        const char* name;
        std::size_t count;
        const char* fifth;
    } cases[] = {{"Goto", 10, "tl_axis_i"}, {"From", 7, "tl_axis_i"}, {"GoHome", 7, "tl_axis_i"}};
    for (const auto& c : cases) {
        ude_handle e = append(mill_, KX_PARAM_UDE_SET_OPERATION, c.name);
        ASSERT_NE(e, nullptr) << c.name;
        const std::vector<std::string> names = params(e);
        // Asserted rather than expected, because the lines below index up to names[4] and would
        // read past a shorter list.
        ASSERT_EQ(names.size(), c.count) << c.name;
        EXPECT_EQ(names[0], "x");
        EXPECT_EQ(names[3], "tl_axis_flag");
        EXPECT_EQ(names[4], c.fifth);
        int type = -1;
        EXPECT_EQ(KX_UDE_ask_param_type(e, "tl_axis_flag", &type), 0);
        EXPECT_EQ(type, KX_UDE_TYPE_BOOLEAN);
        // The flag switches tl_axis_i on and off.
        logical flag = 1;
        EXPECT_EQ(KX_UDE_ask_boolean(e, "tl_axis_flag", &flag), 0);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(KX_UDE_set_boolean(e, "tl_axis_flag", 1), 0);
        EXPECT_EQ(KX_UDE_ask_boolean(e, "tl_axis_flag", &flag), 0);
        EXPECT_EQ(flag, 1);
        // The flag is a view of another parameter's state: setting the boolean to 1 shows up as
        // toggle 1 on tl_axis_i, and setting it to 0 clears that toggle. The PATH_ calls read the
        // toggle directly, so the check does not rely on the flag's own answer.
        EXPECT_EQ(PATH_ude_ask_param_toggle(e, PATH_ude_find_param(e, "tl_axis_i")), 1);
        EXPECT_EQ(KX_UDE_set_boolean(e, "tl_axis_flag", 0), 0);
        EXPECT_EQ(PATH_ude_ask_param_toggle(e, PATH_ude_find_param(e, "tl_axis_i")), 0);
    }
    // An ordinary event lists its own parameters, all of them.
    ude_handle c = append(mill_, KX_PARAM_UDE_SET_OPERATION, "Coolant_On");
    EXPECT_EQ(params(c), (std::vector<std::string>{"coolant_mode", "coolant_pressure"}));
    int type = -1;
    // The same code as for an unknown name, so an ordinary event has no flag at all rather than a
    // hidden one.
    EXPECT_EQ(KX_UDE_ask_param_type(c, "tl_axis_flag", &type), 1345020);
}

TEST_F(Ude, TypeMismatchesAnswerTheirCodesAndChangeNothing) {
    ude_handle e = append(op_, KX_PARAM_UDE_SET_START, "Clamp_Axis");
    ude_handle c = append(op_, KX_PARAM_UDE_SET_START, "Coolant_On");
    int i = 0;
    double d = 0;
    char* s = nullptr;
    logical b = 0;
    double* xyz = nullptr;
    const double p[3] = {1, 2, 3};
    // The calls run while the array is being initialised, in the order of the rows, so all of them
    // are over before the first status is compared. The first row is no mismatch: an option is
    // read as a string, and its text stays in s for the check further down.
    const struct {
        const char* what;
        int status;
    } cases[] = {
        {"option as string", KX_UDE_ask_string(c, "coolant_mode", &s)},
        {"option as integer", KX_UDE_ask_integer(c, "coolant_mode", &i)},
        {"option as boolean", KX_UDE_ask_boolean(c, "coolant_mode", &b)},
        {"double as integer", KX_UDE_set_integer(c, "coolant_pressure", 4)},
        {"integer as double", KX_UDE_ask_double(e, "clamp_count", &d)},
        {"boolean as integer", KX_UDE_ask_integer(e, "clamp_on", &i)},
        {"string as double", KX_UDE_set_double(e, "clamp_note", 2.5)},
        {"point as vector", KX_UDE_ask_vector(e, "clamp_location", &xyz)},
        {"vector as point", KX_UDE_ask_point(e, "clamp_direction", &xyz)},
        {"vector set as point", KX_UDE_set_point(e, "clamp_direction", p)},
        {"integer as string", KX_UDE_set_string(e, "clamp_count", "7")},
        {"no such parameter", KX_UDE_ask_integer(e, "clamp_colour", &i)},
        {"toggle of a parameter that is not optional", KX_UDE_set_param_toggle(c, "coolant_mode", 0)},
    };
    // Matched to the rows above by position, 13 of each; a row added to one list needs its partner
    // at the same place in the other. The code follows the type the caller asked for, not the type
    // the parameter has: 1345014 integer, 1345015 double, 1345016 string, 1345017 boolean, 1345018
    // point, 1345019 vector.
    const int want[] = {0, 1345014, 1345017, 1345014, 1345015, 1345014, 1345015,
                        1345019, 1345018, 1345018, 1345016, 1345020, 1345021};
    for (std::size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(cases[k].status, want[k]) << cases[k].what;
    EXPECT_STREQ(s, "Flood");
    KX_free(s);
    ASSERT_EQ(KX_UDE_ask_vector(e, "clamp_direction", &xyz), 0);
    // The refused set passed {1, 2, 3}, so a stored value would show as 3 here. The 1.0 is what a
    // new event starts with, since no call in this test sets the direction successfully.
    EXPECT_EQ(xyz[2], 1.0) << "nothing stored on a mismatch";
    logical optional = 1;
    EXPECT_EQ(KX_UDE_is_param_optional(c, "coolant_mode", &optional), 0);
    EXPECT_EQ(optional, 0);
    EXPECT_EQ(KX_UDE_is_param_optional(c, "coolant_pressure", &optional), 0);
    EXPECT_EQ(optional, 1);
    // The same call was refused with 1345021 for coolant_mode. Only a parameter that answers
    // optional can be toggled.
    EXPECT_EQ(KX_UDE_set_param_toggle(c, "coolant_pressure", 1), 0);
    EXPECT_EQ(PATH_ude_ask_param_toggle(c, PATH_ude_find_param(c, "coolant_pressure")), 1);
    // An option takes its choices only.
    EXPECT_EQ(KX_UDE_set_string(c, "coolant_mode", "Mist"), 0);
    // The type is right here, as an option is set by string; the refusal concerns the value and
    // therefore has a code of its own.
    EXPECT_EQ(KX_UDE_set_string(c, "coolant_mode", "Lava"), CAM_ERR_UDE_BAD_CHOICE);
}

TEST_F(Ude, SetsAndMarkersAreAcceptedByKind) {
    const struct {
        tag* object;
        int kind;
        logical set;
    } sets[] = {{&op_, 0, 1}, {&op_, 1, 1}, {&op_, 2, 0}, {&mill_, 0, 0}, {&mill_, 1, 0}, {&mill_, 2, 1},
                {&method_, 0, 1}, {&method_, 2, 0}, {&op_, 3, 0}, {&op_, -1, 0}};
    for (const auto& c : sets) {
        // The 7 is neither answer, so the call has to write 0 or 1. Kinds outside the range, 3 and
        // -1, are not errors: the status is 0 and the answer is simply no.
        logical accept = 7;
        EXPECT_EQ(KX_PARAM_can_accept_ude_set(*c.object, c.kind, &accept), 0);
        EXPECT_EQ(accept, c.set) << "kind " << c.kind;
    }
    const struct {
        tag* object;
        int kind;
        const char* name;
        int status;
        logical accept;
    } events[] = {
        {&op_, 1, "GoHome_Marker", 0, 1},   {&op_, 0, "GoHome_Marker", 0, 0},  {&op_, 0, "From_Marker", 0, 1},
        {&op_, 0, "Start_Marker", 0, 1},    {&op_, 0, "Approach_Marker", 0, 1}, {&op_, 1, "Return_Marker", 0, 1},
        {&op_, 1, "From", 0, 0},            {&mill_, 2, "From", 0, 1},        {&mill_, 2, "GoHome", 0, 1},
        {&mill_, 2, "Goto", 0, 0},          {&mill_, 2, "Start_Marker", 0, 0}, {&op_, 0, "Spindle_On", 0, 1},
        {&method_, 1, "Anything_At_All", 0, 1}, {&mill_, 0, "Spindle_On", 1345022, 0},
    };
    // Status and answer are separate. A set the object does not have gives 1345022 and still
    // writes 0 over the 7, while an event that does not suit gives status 0 with answer 0. The
    // method accepts even a name that is no event. The Goto row answers 0 although other tests
    // append a Goto to that very set, so this call does not predict what an append will do.
    for (const auto& c : events) {
        logical accept = 7;
        EXPECT_EQ(KX_PARAM_can_accept_ude(*c.object, c.kind, c.name, &accept), c.status) << c.name;
        EXPECT_EQ(accept, c.accept) << c.name << " kind " << c.kind;
    }
}

TEST_F(Ude, RefusedAppendsLeaveNoSetBehind) {
    const tag before = set_tag(op_, 114);
    ASSERT_EQ(before, NULL_TAG);
    ude_handle e = nullptr;
    EXPECT_EQ(KX_PARAM_append_ude(op_, 0, "No_Such_Event", &e), 1345000);
    EXPECT_EQ(KX_PARAM_append_ude(op_, 0, "Lathe_Work_Plane", &e), 1345022) << "turning only";
    EXPECT_EQ(KX_PARAM_append_ude(mill_, 0, "Spindle_On", &e), 1345022) << "no start set on a mill operation";
    EXPECT_EQ(KX_PARAM_append_ude(mill_, 2, "Wire_Thread", &e), 1345022) << "wire EDM only";
    // One variable served all four refused calls, so none of them may write to the output.
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(set_tag(op_, 114), NULL_TAG);
    // No set object was left in the part.
    int sets = 0;
    const OM_class_t set_class = OM_ask_class_of_name("PATH_ud_entity_c");
    // Looking at index 114 alone would miss a set that was created before the refusal and never
    // attached. Walking the whole part by class finds such an orphan, for op_ and mill_ alike.
    for (tag t : host::objects::objects_of_part(part_))
        if (OM_ask_class(t) == set_class) ++sets;
    EXPECT_EQ(sets, 0);
    // Hole making takes milling events; category 0 events serve all.
    tag drill = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("drill", "DRILLING", &drill), 0);
    EXPECT_NE(append(drill, 2, "Clamp_Axis"), nullptr);
    EXPECT_NE(append(drill, 2, "Dwell"), nullptr);
    EXPECT_NE(append(mill_, 2, "Operator_Message"), nullptr);
    // The line before shows that this operation's set takes events, so the refusal is about Dwell
    // itself.
    EXPECT_EQ(KX_PARAM_append_ude(mill_, 2, "Dwell", &e), 1345022) << "hole making only";
}

TEST_F(Ude, DeletingKeepsToItsOwnSet) {
    ude_handle a = append(op_, 0, "Spindle_On");
    ude_handle b = append(op_, 1, "Operator_Message");
    ude_handle m = append(method_, 0, "Dwell");
    // A live event that belongs to another set, or to another object, is answered with 0 and left
    // where it is. Success therefore does not prove that something was deleted; only a handle
    // whose event is gone gives an error.
    EXPECT_EQ(KX_PARAM_delete_ude(op_, 0, b), 0);
    EXPECT_EQ(KX_PARAM_delete_ude(op_, 0, m), 0);
    EXPECT_EQ(list(op_, 0), std::vector<ude_handle>{a});
    EXPECT_EQ(list(op_, 1), std::vector<ude_handle>{b});
    EXPECT_EQ(list(method_, 0), std::vector<ude_handle>{m});
    EXPECT_NE(set_tag(method_, 121), NULL_TAG);
    EXPECT_EQ(KX_PARAM_delete_all_udes(op_, 1), 0);
    EXPECT_TRUE(list(op_, 1).empty());
    EXPECT_EQ(set_tag(op_, 115), NULL_TAG);
    EXPECT_EQ(list(op_, 0), std::vector<ude_handle>{a});
}

// A copy of an operation, and an operation re-initialised from it, get
// event sets of their own: the events with their values, and what is
// appended to one set does not reach the other.
TEST_F(Ude, CopiesAndReinitialisedObjectsGetSetsOfTheirOwn) {
    ude_handle e = append(op_, KX_PARAM_UDE_SET_START, "Clamp_Axis");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(KX_UDE_set_integer(e, "clamp_count", 23), 0);
    tag copy = NULL_TAG, other = NULL_TAG;
    ASSERT_EQ(KX_PARAM_duplicate(op_, 1, &copy), 0);
    ASSERT_EQ(KX_OPER_create("ude_ops", "PLAIN", &other), 0);
    // The destination comes first and the source second: other receives the events of op_.
    // Swapping them would empty the set the rest of the test compares with.
    ASSERT_EQ(KX_PARAM_reinit(other, op_), 0);
    for (tag t : {copy, other}) {
        EXPECT_NE(set_tag(t, 114), NULL_TAG);
        EXPECT_NE(set_tag(t, 114), set_tag(op_, 114));
        const std::vector<ude_handle> events = list(t, KX_PARAM_UDE_SET_START);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0], e);
        int count = 0;
        EXPECT_EQ(KX_UDE_ask_integer(events[0], "clamp_count", &count), 0);
        EXPECT_EQ(count, 23);
        EXPECT_NE(append(t, KX_PARAM_UDE_SET_START, "Clamp_Axis"), nullptr);
        EXPECT_EQ(list(t, KX_PARAM_UDE_SET_START).size(), 2u);
    }
    // The loop has brought both copies to two events. Had either shared its set with op_, the
    // extra event would appear here. The deletion that follows checks the same separation for
    // removal.
    EXPECT_EQ(list(op_, KX_PARAM_UDE_SET_START), std::vector<ude_handle>{e});
    ASSERT_EQ(KX_PARAM_delete_all_udes(copy, KX_PARAM_UDE_SET_START), 0);
    EXPECT_EQ(list(op_, KX_PARAM_UDE_SET_START), std::vector<ude_handle>{e});
}

TEST_F(Ude, NullPointersAndDeadHandlesAreRefused) {
    ude_handle e = append(op_, 0, "Spindle_On");
    int i = 0;
    logical l = 0;
    char* s = nullptr;
    // The refused appends get the live handle e as their output. It is deleted below with status
    // 0, so a refusal must leave the caller's variable as it was.
    const int nulls[] = {
        KX_PARAM_can_accept_ude_set(op_, 0, nullptr),   KX_PARAM_append_ude(op_, 0, nullptr, &e),
        KX_PARAM_append_ude(op_, 0, "Dwell", nullptr),  KX_PARAM_ask_udes(op_, 0, nullptr, nullptr),
        KX_PARAM_ask_udes(NULL_TAG, 0, &i, nullptr),    KX_PARAM_delete_all_udes(NULL_TAG, 0),
        KX_PARAM_delete_ude(op_, 0, nullptr),           KX_PARAM_can_accept_ude(op_, 0, nullptr, &l),
        KX_UDE_ask_name(nullptr, &s),                   KX_UDE_ask_name(e, nullptr),
        KX_UDE_ask_integer(e, nullptr, &i),             KX_UDE_ask_integer(e, "spindle_range", nullptr),
        KX_UDE_set_string(e, "spindle_direction", nullptr),
    };
    for (int st : nulls) EXPECT_EQ(st, 1345000);
    ASSERT_EQ(KX_PARAM_delete_ude(op_, 0, e), 0);
    const int dead[] = {KX_UDE_ask_name(e, &s), KX_UDE_set_integer(e, "spindle_range", 2),
                        KX_PARAM_delete_ude(op_, 0, e)};
    for (int st : dead) EXPECT_EQ(st, 1345005);
    int word = 0;
    // The address of a local int was never an event and gets the same code as a deleted one. The
    // handle has to be recognised without treating the memory behind it as an event.
    EXPECT_EQ(KX_UDE_ask_integer(reinterpret_cast<ude_handle>(&word), "x", &i), 1345005);
    EXPECT_EQ(KX_PARAM_append_ude(part_, 0, "Dwell", &e), 1345007) << "the part is no parameter object";
    EXPECT_EQ(KX_PARAM_append_ude(0x7FFFFF, 0, "Dwell", &e), 1345006) << "a tag of no object";
}

TEST_F(Ude, SetsAndEventsComeBackWithThePart) {
    ude_handle e = append(op_, 0, "Coolant_On");
    EXPECT_EQ(KX_UDE_set_string(e, "coolant_mode", "Mist"), 0);
    EXPECT_EQ(KX_UDE_set_param_toggle(e, "coolant_pressure", 1), 0);
    EXPECT_EQ(KX_UDE_set_double(e, "coolant_pressure", 62.5), 0);
    ude_handle g = append(mill_, 2, "Goto");
    EXPECT_EQ(KX_UDE_set_boolean(g, "tl_axis_flag", 1), 0);
    char op_name[KX_OPER_NAME_SIZE] = "", mill_name[KX_OPER_NAME_SIZE] = "";
    // The tags and handles belong to the part that is about to be closed. The names are fetched
    // first because they are what finds the operations again after the reopen.
    ASSERT_EQ(KX_OPER_ask_name_from_tag(op_, op_name), 0);
    ASSERT_EQ(KX_OPER_ask_name_from_tag(mill_, mill_name), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);
    tag part = NULL_TAG;
    load_status status{};
    ASSERT_EQ(KX_PART_open("cam_block.prt", &part, &status), 0);
    // The filter passes over objects of other classes that happen to bear the same name.
    const auto find = [&](const char* name) {
        return host::objects::next_named(part, name, 0, [](const host::objects::Object& o) {
            return host::objects::is_subclass(o.cls, OM_ask_class_of_name("OPR_c"));
        });
    };
    const tag op = find(op_name), mill = find(mill_name);
    ASSERT_NE(op, NULL_TAG);
    const std::vector<ude_handle> start = list(op, 0);
    ASSERT_EQ(start.size(), 1u);
    char* mode = nullptr;
    ASSERT_EQ(KX_UDE_ask_string(start[0], "coolant_mode", &mode), 0);
    EXPECT_STREQ(mode, "Mist");
    KX_free(mode);
    double pressure = 0;
    EXPECT_EQ(KX_UDE_ask_double(start[0], "coolant_pressure", &pressure), 0);
    EXPECT_EQ(pressure, 62.5);
    EXPECT_EQ(PATH_ude_ask_param_toggle(start[0], PATH_ude_find_param(start[0], "coolant_pressure")), 1);
    const std::vector<ude_handle> ops = list(mill, 2);
    ASSERT_EQ(ops.size(), 1u);
    logical flag = 0;
    EXPECT_EQ(KX_UDE_ask_boolean(ops[0], "tl_axis_flag", &flag), 0);
    EXPECT_EQ(flag, 1);
    // The full list of a Goto, as counted for a new one, so the fixed parameters are back after
    // the reopen along with the flag.
    EXPECT_EQ(params(ops[0]).size(), 10u);
}

}  // namespace
