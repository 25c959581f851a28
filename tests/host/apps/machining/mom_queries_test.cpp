// The questions of a post: turrets, pockets and holding systems of a
// fixture machine file, symbols of the sample post's definition file, and
// the events of the session's event definitions.
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/mom_post.h"
#include "host/apps/machining/mom_post_queries.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace hm = host::cam::mom;

namespace {

// Two turrets; a turret's pockets take its holding system unless they
// name their own; angles, a 4x3 transform, a driven and a rotatable pocket.
constexpr const char* kQueryMachine =
    "HOLDING 3 GENERIC\n"
    "HOLDING 7 SPECIFIC\n"
    "TURRET 2 HOLDING 3\n"
    "POCKET 2 5 PRELOAD \"DRILL_D8.5\" ANGLES 12.5 -30 97.25 DRIVEN\n"
    "POCKET 2 9 HOLDING 7 ROTATABLE XFORM 0 1 0  -1 0 0  0 0 1  4.25 -3.5 120\n"
    "POCKET 2 14\n"
    "TURRET 11 HOLDING 7\n"
    "POCKET 11 1\n";

// Asks a real post about a machine that the test supplies. SetUp makes the post from the
// MILL_3_AXIS template and then reads kQueryMachine over its machine data, while its definition
// stays the sample's for the symbol tests.
class MomQueries : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        out_ = ::testing::TempDir() + "mom_queries_out.nc";
        ASSERT_EQ(raised([&] { post_ = MOM_POST_create("MILL_3_AXIS", out_.c_str(), MOM_UNITS_MM); }), 0);
        ASSERT_NE(post_, nullptr);
        // post_parts hands out a reference to the post's own data, so reading into parts.machine
        // changes what the queries on post_ answer.
        hm::PostParts& parts = hm::post_parts(host::Call("test", nullptr), post_);
        std::string why;
        ASSERT_EQ(hm::read_machine(kQueryMachine, parts.machine, &why), 0) << why;
    }
    void TearDown() override {
        // post_ is null when SetUp stopped early. The code from raised() is dropped because a
        // failing delete must not keep the base fixture from being torn down.
        if (post_) raised([&] { MOM_delete(post_); });
        CamTest::TearDown();
    }
    // Copies the ids and frees the array, which belongs to the caller after the query. A null
    // array with a count of 0 gives an empty vector.
    static std::vector<int> take_ids(int count, int* ids) {
        std::vector<int> out(ids, ids + count);
        if (ids) SM_free(ids);
        return out;
    }
    std::string out_;
    void* post_ = nullptr;
};

TEST_F(MomQueries, TurretsAndPocketsAnswerTheMachineFile) {
    int n = -1;
    int* ids = nullptr;
    MOM_POST_ask_turret_ids(post_, &n, &ids);
    EXPECT_EQ(take_ids(n, ids), (std::vector<int>{2, 11}));
    MOM_POST_ask_turret_pocket_ids(post_, 2, &n, &ids);
    EXPECT_EQ(take_ids(n, ids), (std::vector<int>{5, 9, 14}));

    EXPECT_EQ(MOM_POST_is_turret_id_valid(post_, 11), 1);
    EXPECT_EQ(MOM_POST_is_turret_id_valid(post_, 5), 0);  // a pocket's id, no turret's
    EXPECT_EQ(MOM_POST_is_pocket_id_valid(post_, 2, 14), 1);
    EXPECT_EQ(MOM_POST_is_pocket_id_valid(post_, 11, 5), 0);  // pocket 5 is turret 2's
    // There is no turret 4, yet the validity question answers 0. The other queries raise
    // POST_ERR_NO_TURRET for such an id.
    EXPECT_EQ(MOM_POST_is_pocket_id_valid(post_, 4, 1), 0);

    EXPECT_EQ(MOM_POST_ask_turret_hold_sys(post_, 11), 7);
    EXPECT_EQ(MOM_POST_ask_pocket_hold_sys(post_, 2, 5), 3);  // the turret's
    EXPECT_EQ(MOM_POST_ask_pocket_hold_sys(post_, 2, 9), 7);  // its own
    // The answer follows the holding system the pocket ends up with: pocket 5 takes system 3 from
    // turret 2, which is GENERIC, pocket 9 names 7, which is SPECIFIC, and pocket 1 takes 7 from
    // turret 11.
    EXPECT_EQ(MOM_POST_is_holding_sys_generic(post_, 2, 5), 1);
    EXPECT_EQ(MOM_POST_is_holding_sys_generic(post_, 2, 9), 0);
    EXPECT_EQ(MOM_POST_is_holding_sys_generic(post_, 11, 1), 0);
}

TEST_F(MomQueries, PocketsAnswerTheirToolsAndHowTheyHoldThem) {
    // Filled beforehand so that the empty answer for pocket 9 is seen to be written. The caller's
    // buffer has MOM_POST_PRELOAD_SIZE characters.
    char preload[MOM_POST_PRELOAD_SIZE] = "left";
    MOM_POST_ask_pocket_preload(post_, 2, 5, preload);
    EXPECT_STREQ(preload, "DRILL_D8.5");
    MOM_POST_ask_pocket_preload(post_, 2, 9, preload);
    EXPECT_STREQ(preload, "");

    std::array<double, 3> angles{};
    MOM_POST_ask_pocket_tool_angles(post_, 2, 5, angles.data());
    EXPECT_EQ(angles, (std::array<double, 3>{12.5, -30, 97.25}));
    // The array still holds the angles of pocket 5, so the zeros show that a pocket without ANGLES
    // overwrites all three.
    MOM_POST_ask_pocket_tool_angles(post_, 2, 9, angles.data());
    EXPECT_EQ(angles, (std::array<double, 3>{0, 0, 0}));

    std::array<double, 16> xform{};
    MOM_POST_ask_pocket_tool_xforms(post_, 2, 9, xform.data());
    // The file's four rows of three become four rows of four: the first three rows get a 0 at the
    // end and the last a 1. The translation 4.25 -3.5 120 therefore lands in elements 12 to 14.
    EXPECT_EQ(xform, (std::array<double, 16>{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4.25, -3.5, 120, 1}));
    MOM_POST_ask_pocket_tool_xforms(post_, 11, 1, xform.data());
    // A pocket without XFORM answers the identity, again over the values left from the call
    // before.
    EXPECT_EQ(xform, (std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    EXPECT_EQ(MOM_POST_is_pocket_driven(post_, 2, 5), 1);
    EXPECT_EQ(MOM_POST_is_pocket_driven(post_, 2, 9), 0);
    EXPECT_EQ(MOM_POST_is_pocket_rotatable(post_, 2, 9), 1);
    EXPECT_EQ(MOM_POST_is_pocket_rotatable(post_, 2, 5), 0);

    // The library query of the tools a pocket takes: its preloaded tool,
    // the tools of a specific holder, or every tool of a generic one.
    EXPECT_STREQ(MOM_POST_ask_pocket_tool_query(post_, 2, 5), "libref = \"DRILL_D8.5\"");
    // Pocket 9 has no preload, so its specific system 7 makes the query. Pocket 14 takes the
    // generic system 3 from its turret and answers an empty query, which sets no condition.
    EXPECT_STREQ(MOM_POST_ask_pocket_tool_query(post_, 2, 9), "holder = \"7\"");
    EXPECT_STREQ(MOM_POST_ask_pocket_tool_query(post_, 2, 14), "");
}

TEST_F(MomQueries, UnknownIdsRaiseTheirCodesAndLeaveOutputsAlone) {
    EXPECT_EQ(raised([&] { MOM_POST_ask_turret_hold_sys(post_, 4); }), POST_ERR_NO_TURRET);
    int n = -1;
    int* ids = nullptr;
    EXPECT_EQ(raised([&] { MOM_POST_ask_turret_pocket_ids(post_, 4, &n, &ids); }), POST_ERR_NO_TURRET);
    // The refused call left the count at its starting -1.
    EXPECT_EQ(n, -1);
    EXPECT_EQ(raised([&] { MOM_POST_ask_pocket_hold_sys(post_, 2, 6); }), POST_ERR_NO_POCKET);
    // The turret is looked up before the pocket, so an unknown turret gives its own code even
    // though pocket number 5 exists elsewhere.
    EXPECT_EQ(raised([&] { MOM_POST_is_pocket_driven(post_, 4, 5); }), POST_ERR_NO_TURRET);
    char preload[MOM_POST_PRELOAD_SIZE] = "left";
    // Pocket 5 belongs to turret 2 only. Asked of turret 11 it is unknown, and the buffer must
    // keep its old text.
    EXPECT_EQ(raised([&] { MOM_POST_ask_pocket_preload(post_, 11, 5, preload); }), POST_ERR_NO_POCKET);
    EXPECT_STREQ(preload, "left");
    EXPECT_EQ(raised([&] { MOM_POST_ask_pocket_preload(post_, 2, 5, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    int not_a_post = 0;
    EXPECT_EQ(raised([&] { MOM_POST_is_turret_id_valid(&not_a_post, 2); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { MOM_POST__ask_end_of_line(nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// A symbol's answer is its whole definition line as text, with keyword, name and settings. Names
// are matched in full and within their own kind, so a block's name is no format, and G is no
// address although G_plane is one.
TEST_F(MomQueries, SymbolsAnswerTheDefinitionFile) {
    EXPECT_STREQ(MOM_POST__ask_end_of_line(post_), "\n");
    EXPECT_STREQ(MOM_POST__ask_word_separator(post_), " ");
    EXPECT_STREQ(MOM_POST__ask_format_symbol(post_, "Code_2"), "FORMAT Code_2 2.0 LEADING");
    EXPECT_STREQ(MOM_POST__ask_address_symbol(post_, "F"), "ADDRESS F FORMAT Feed LEADER \"F\" MODAL MIN 0 MAX 20000");
    // G_plane, not its prefix G's neighbour G_motion.
    EXPECT_STREQ(MOM_POST__ask_address_symbol(post_, "G_plane"),
                 "ADDRESS G_plane FORMAT Code_2 LEADER \"G\" MODAL");
    EXPECT_STREQ(MOM_POST__ask_block_symbol(post_, "circular_move"),
                 "BLOCK circular_move G_plane? G_motion X? Y? Z? I J K? F?");
    EXPECT_EQ(raised([&] { MOM_POST__ask_format_symbol(post_, "rapid_move"); }), POST_ERR_NO_SYMBOL);
    EXPECT_EQ(raised([&] { MOM_POST__ask_address_symbol(post_, "G"); }), POST_ERR_NO_SYMBOL);
    EXPECT_EQ(raised([&] { MOM_POST__ask_block_symbol(post_, "Coordinate"); }), POST_ERR_NO_SYMBOL);
}

TEST_F(MomQueries, PrintSymbolTableWritesADefinitionThatReadsBack) {
    const std::string file = ::testing::TempDir() + "mom_queries_symbols.def";
    // Removes a file left by an earlier run, which could otherwise pass for this run's output.
    std::remove(file.c_str());
    ASSERT_EQ(raised([&] { MOM_POST__print_symbol_table(post_, file.c_str()); }), 0);
    std::stringstream text;
    // The input stream is a temporary and closes at the end of this statement, so the file can be
    // removed straight after.
    text << std::ifstream(file).rdbuf();
    std::remove(file.c_str());
    hm::PostDefinition back;
    ASSERT_EQ(hm::read_post_definition(text.str(), back), 0);
    // Comparing the complete definition means that anything lost in printing or reading shows up
    // here, without naming each symbol.
    EXPECT_EQ(back, hm::post_parts(host::Call("test", nullptr), post_).definition);
    EXPECT_EQ(raised([&] { MOM_POST__print_symbol_table(post_, "/no_such_directory/symbols.def"); }),
              PART_ERR_WRITE);
}

// The directory is worked out from the name alone, so output_file can be replaced directly and
// none of these files needs to exist. A name without a slash answers ".", a file in the root keeps
// "/", and blanks in a directory's name stay.
TEST_F(MomQueries, OutputFileDirectory) {
    hm::PostParts& parts = hm::post_parts(host::Call("test", nullptr), post_);
    struct Case {
        const char* file;
        const char* dir;
    };
    for (const Case& c : {Case{"/tmp/nc/part 7/op.nc", "/tmp/nc/part 7"}, Case{"op.nc", "."}, Case{"/op.nc", "/"}}) {
        parts.output_file = c.file;
        EXPECT_STREQ(MOM_POST__ask_out_file_dir(post_), c.dir) << c.file;
    }
}

// ---- Events --------------------------------------------------------------------

class MomEventQueries : public CamTest {
protected:
    // The event definitions are taken from the session that init() made, and the fixture does not
    // free them.
    void SetUp() override {
        CamTest::SetUp();
        init();
        defs_ = CAM_session_ask_ude_defs(CAM_session_ask_current());
        ASSERT_NE(defs_, nullptr);
    }
    MOM_POST_ude_defs_t defs_ = nullptr;
};

TEST_F(MomEventQueries, NamesExistenceAndPostEvents) {
    EXPECT_EQ(MOM_POST__ask_if_ude_exists(defs_, "Coolant_On"), 1);
    // Event names are matched with their case. A null name, below, answers 0 and raises nothing.
    EXPECT_EQ(MOM_POST__ask_if_ude_exists(defs_, "coolant_on"), 0);
    EXPECT_EQ(MOM_POST__ask_if_ude_exists(defs_, nullptr), 0);
    EXPECT_STREQ(MOM_POST__ask_post_event_name(defs_, "Coolant_On"), "MOM_coolant_on");
    // Both post event names are MOM_ followed by the event's name in lower case.
    EXPECT_STREQ(MOM_POST__ask_post_event_name(defs_, "GoHome_Marker"), "MOM_gohome_marker");
    EXPECT_EQ(raised([&] { MOM_POST__ask_post_event_name(defs_, "Coolant_Off"); }), CAM_ERR_UDE_NOT_DEFINED);
    const std::string parents = MOM_POST__ask_parents(defs_);
    // Only the last part of the path is compared, as the directory differs between installations.
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken.
    EXPECT_EQ(parents.substr(parents.rfind('/') + 1), "cam_events.def");
    int dummy = 0;
    EXPECT_EQ(raised([&] { MOM_POST__ask_parents(reinterpret_cast<MOM_POST_ude_defs_t>(&dummy)); }),
              HOST_ERR_BAD_ARGUMENT);
}

TEST_F(MomEventQueries, EventsOfAnOperationByTypeAndMode) {
    // The events past the system events and markers (the first eight,
    // which have no categories and serve every operation).
    const auto own = [&](int type, int mode) {
        const char* const* names = nullptr;
        // The answer is the count, and names is set to an array that the test does not free. The
        // strings are copied into the vector before the next query.
        const int n = MOM_POST__ask_udes_by_ty_n_sty(defs_, type, mode, &names);
        EXPECT_GE(n, 8);
        return std::vector<std::string>(names + 8, names + n);
    };
    EXPECT_EQ(own(111, 1), (std::vector<std::string>{"Operator_Message", "Coolant_On", "Spindle_On", "Clamp_Axis"}));
    // Hole making takes the milling events too.
    EXPECT_EQ(own(212, 2),
              (std::vector<std::string>{"Operator_Message", "Coolant_On", "Spindle_On", "Clamp_Axis", "Dwell"}));
    // With type 0 the mode alone decides: mode 3 adds Lathe_Work_Plane and mode 4 leaves out the
    // coolant and spindle events.
    EXPECT_EQ(own(0, 3), (std::vector<std::string>{"Operator_Message", "Coolant_On", "Spindle_On", "Lathe_Work_Plane"}));
    EXPECT_EQ(own(0, 4), (std::vector<std::string>{"Operator_Message", "Wire_Thread"}));
    const char* const* names = nullptr;
    EXPECT_EQ(raised([&] { MOM_POST__ask_udes_by_ty_n_sty(defs_, 214, 2, &names); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { MOM_POST__ask_udes_by_ty_n_sty(defs_, 0, 6, &names); }), HOST_ERR_BAD_ARGUMENT);
    // Both refused calls, one for its type and one for its mode, left the output pointer null.
    EXPECT_EQ(names, nullptr);
}

TEST_F(MomEventQueries, ParametersByWalkNamesAndData) {
    std::vector<std::string> walked;
    std::string types;
    // The walk starts from 0 and each call advances the cursor itself. A return of 0 ends it, with
    // name and type of the last parameter already collected.
    int cursor = 0;
    const char* param = nullptr;
    char type = 0;
    while (MOM_POST__ask_nxt_ude_class_elm(defs_, "Clamp_Axis", &cursor, &param, &type)) {
        walked.emplace_back(param);
        types += type;
    }
    // Clamp_Axis has five parameters, so the cursor stops at 5 and there are five type letters,
    // one for each in definition order.
    EXPECT_EQ(cursor, 5);
    EXPECT_EQ(types, "pvbis");
    const char* const* names = nullptr;
    const int n = MOM_POST__ask_ude_parm_names(defs_, "Clamp_Axis", &names);
    // The list of names must give the same parameters in the same order as the walk.
    EXPECT_EQ(std::vector<std::string>(names, names + n), walked);
    cursor = -1;
    EXPECT_EQ(raised([&] { MOM_POST__ask_nxt_ude_class_elm(defs_, "Clamp_Axis", &cursor, &param, &type); }),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(MOM_POST__ask_ude_parm_names(defs_, "Start_Marker", &names), 0);
    // names still pointed to the list of Clamp_Axis, so null shows that an event without
    // parameters resets it.
    EXPECT_EQ(names, nullptr);

    const MOM_POST_ude_parm_data_t* d = MOM_POST__ask_ude_parm_data(defs_, "Coolant_On", "coolant_pressure");
    EXPECT_STREQ(d->name, "coolant_pressure");
    // The type letter tells which value field to read, here double_value for 'd'. An optional
    // parameter also has its on state, which is 0 here.
    EXPECT_EQ(d->type, 'd');
    EXPECT_EQ(d->optional, 1);
    EXPECT_EQ(d->on, 0);
    EXPECT_EQ(d->double_value, 20);
    d = MOM_POST__ask_ude_parm_data(defs_, "Coolant_On", "coolant_mode");
    EXPECT_STREQ(d->string_value, "Flood");
    // Stops the test on a wrong count, because choices[4] below is the last of exactly five.
    ASSERT_EQ(d->choice_count, 5);
    EXPECT_STREQ(d->choices[4], "Air");
    d = MOM_POST__ask_ude_parm_data(defs_, "Clamp_Axis", "clamp_direction");
    EXPECT_EQ(d->xyz[2], 1);
    // An event that exists but lacks the parameter and an event that does not exist are told apart
    // by their codes. "Coolant" also shows that the start of a name is not enough.
    EXPECT_EQ(raised([&] { MOM_POST__ask_ude_parm_data(defs_, "Coolant_On", "spindle_speed"); }),
              CAM_ERR_UDE_NO_PARAM);
    EXPECT_EQ(raised([&] { MOM_POST__ask_ude_parm_data(defs_, "Coolant", "coolant_mode"); }),
              CAM_ERR_UDE_NOT_DEFINED);
}

TEST_F(MomEventQueries, ValidCategories) {
    // The valid numbers have a gap: 0 and 2 to 5 are categories, 1 is not. The refused values are
    // that gap and the neighbours on both ends.
    for (int c : {0, 2, 3, 4, 5}) EXPECT_EQ(MOM_POST__is_valid_ctgy(defs_, c), 1) << c;
    for (int c : {-1, 1, 6}) EXPECT_EQ(MOM_POST__is_valid_ctgy(defs_, c), 0) << c;
}

}  // namespace
