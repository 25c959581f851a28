// The setup through the interface: a user program asks for the part's
// setup and its eight group objects, deletes it and makes another from a
// setup template with its starting groups; the checks of every function;
// undo of the edits; the setup saved with the part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_fixture.h"
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_setup.h"
#include "host/base/services/objects.h"
#include "host/control/faultsim.h"
#include "host/control/machining.h"
#include "kx_ncgroup.h"
#include "kx_oper.h"
#include "kx_setup.h"
#include "kx_undo.h"

namespace {

using namespace camtest;

// The eight queries: function, the name its entry checks log, the class of
// its answer and its name.
struct SetupQuery {
    int (*ask)(tag, tag*);
    // Not always the function's own name: the geom, mct and mthd roots log a name ending in _group
    // where the function ends in _root. Tests that compare log lines depend on this.
    const char* log_name;
    const char* cls;
    const char* name;
    // Tells where the answer belongs: false for a root, whose parent is the setup, true for a null
    // group, whose parent is the root of the same kind.
    bool null_group;
};
// The order matters. The four roots come first and the null groups follow in the same order, so
// the root of entry i is entry i - 4: the geom null group at 5 belongs to the geom root at 1.
// Other tests take entries 0 to 3 as the roots.
const SetupQuery kSetupQueries[] = {
    {KX_SETUP_ask_program_root, "KX_SETUP_ask_program_root", "NCTASK_c", "NC_PROGRAM", false},
    {KX_SETUP_ask_geom_root, "KX_SETUP_ask_geom_group", "NCGEOM_c", "GEOMETRY", false},
    {KX_SETUP_ask_mct_root, "KX_SETUP_ask_mct_group", "NCMCT_c", "GENERIC_MACHINE", false},
    {KX_SETUP_ask_mthd_root, "KX_SETUP_ask_mthd_group", "NCMTHD_c", "METHOD", false},
    {KX_SETUP_ask_program_null, "KX_SETUP_ask_program_null", "NCTASK_c", "NONE", true},
    {KX_SETUP_ask_geom_null, "KX_SETUP_ask_geom_null", "NCGEOM_c", "NONE", true},
    {KX_SETUP_ask_mct_null, "KX_SETUP_ask_mct_null", "NCMCT_c", "NONE", true},
    {KX_SETUP_ask_mthd_null, "KX_SETUP_ask_mthd_null", "NCMTHD_c", "NONE", true},
};

std::string setup_name_of(tag t) { return std::string(host::objects::require(t).name.view()); }
// The row is dereferenced unchecked, so the tag must be one that find_row knows.
const host::cam::Row& setup_row(tag t) { return *host::cam::find_row(t); }
tag setup_parent(tag t) { return setup_row(t).parent; }

// Each test starts with a part and an active session that has a setup of its own. Tests of the
// refusals before that state call fresh() to drop it.
class SetupTest : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        // A fatal failure inside session() would return from that function alone; the wrapper
        // makes it end SetUp too, and then the test body doesn't run.
        ASSERT_NO_FATAL_FAILURE(session());
    }
    // A tagged object to hand to KX_SETUP_create: the OPT object.
    static tag opt_tag() { return OM_ask_object_tag(CAM_session_ask_opt(CAM_session_ask_current())); }
    // NULL_TAG is a proper answer here, given with status 0 when the part has no setup. The preset
    // 7 keeps an output left unwritten from passing for it.
    static tag current() {
        tag s = 7;
        EXPECT_EQ(KX_SETUP_ask_setup(&s), 0);
        return s;
    }
    // Names come in the order of the member list, which the tests compare as a whole. Tags no
    // longer alive are skipped, because their names can't be asked for.
    static std::vector<std::string> member_names(tag group) {
        std::vector<std::string> out;
        for (unsigned int m : setup_row(group).members)
            if (host::objects::is_alive(m)) out.push_back(setup_name_of(m));
        return out;
    }
    // A failed lookup is recorded but doesn't end the test, which goes on with the tag as it
    // stands.
    static tag member_named(tag group, const char* name) {
        tag found = NULL_TAG;
        EXPECT_EQ(KX_NCGROUP_ask_object_of_name(group, name, &found), 0) << name;
        return found;
    }
    // Every query answers a live group of its class: a root beneath the
    // setup, a null group beneath its root.
    static void queries_answer_live_groups(tag setup) {
        // The ASSERTs return from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        for (std::size_t i = 0; i < std::size(kSetupQueries); ++i) {
            const SetupQuery& q = kSetupQueries[i];
            SCOPED_TRACE(q.log_name);
            tag g = NULL_TAG;
            ASSERT_EQ(q.ask(setup, &g), 0);
            ASSERT_TRUE(host::objects::is_alive(g));
            EXPECT_EQ(OM_ask_class(g), OM_ask_class_of_name(q.cls));
            EXPECT_EQ(setup_name_of(g), q.name);
            if (!q.null_group) {
                EXPECT_EQ(setup_parent(g), setup);
            } else {
                tag root = NULL_TAG;
                // Asks the root through the interface as well, so the two answers are checked
                // against each other and not just against the table.
                ASSERT_EQ(kSetupQueries[i - 4].ask(setup, &root), 0);
                EXPECT_EQ(setup_parent(g), root);
            }
        }
    }
    static double real_of(tag t, const char* name) {
        const host::cam::Param* p = host::cam::find_param(setup_row(t), name);
        EXPECT_NE(p, nullptr) << name;
        // A missing parameter is recorded as a failure and answers -1, so that the null pointer
        // isn't read.
        return p ? p->r : -1;
    }
};

TEST_F(SetupTest, TheQueriesAnswerTheSessionsSetupAndAMadeSetupAlike) {
    const tag own = current();
    ASSERT_NE(own, NULL_TAG);
    ASSERT_NO_FATAL_FAILURE(queries_answer_live_groups(own));
    ASSERT_EQ(KX_SETUP_delete_setup(), 0);
    ASSERT_EQ(KX_SETUP_create(opt_tag(), "milling"), 0);
    const tag made = current();
    ASSERT_NE(made, NULL_TAG);
    // A setup made after a deletion is a new object with its own tag; the old tag stays dead.
    EXPECT_NE(made, own);
    EXPECT_FALSE(host::objects::is_alive(own));
    ASSERT_NO_FATAL_FAILURE(queries_answer_live_groups(made));
}

TEST_F(SetupTest, DeletingLeavesNoSetupAndTheFullChecksRefuse) {
    const tag own = current();
    // Taken before the deletion, to show further down that the groups go with their setup.
    tag program_root = NULL_TAG;
    ASSERT_EQ(KX_SETUP_ask_program_root(own, &program_root), 0);
    ASSERT_EQ(KX_SETUP_delete_setup(), 0);
    tag s = 7;
    EXPECT_EQ(KX_SETUP_ask_setup(&s), 0);
    EXPECT_EQ(s, NULL_TAG);
    EXPECT_FALSE(host::objects::is_alive(program_root));
    // Deleting again: nothing to delete is no failure.
    EXPECT_EQ(KX_SETUP_delete_setup(), 0);
    ctl::clear_log();
    tag g = 7;
    // The tag is dead as well, but the answer is that the part has no setup, not 1345006 for a bad
    // tag, so the check for a setup comes before the check of the tag.
    EXPECT_EQ(KX_SETUP_ask_mthd_root(own, &g), 1345023);
    EXPECT_EQ(g, 7u);
    EXPECT_EQ(ctl::log_lines(), (std::vector<std::string>{"CAM KESTRIX EXTENSION ERROR",
                                                          "Function KX_SETUP_ask_mthd_group called with no setup in part"}));
    tag op = NULL_TAG;
    // Making an operation needs a setup too and refuses with the same code.
    EXPECT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &op), 1345023);
}

TEST_F(SetupTest, ASetupMadeFromATemplateHasItsStartingGroupsBeneathTheRoots) {
    ASSERT_EQ(KX_SETUP_delete_setup(), 0);
    const tag opt = opt_tag();
    ASSERT_EQ(KX_SETUP_create(opt, "mill_and_drill"), 0);
    const tag setup = current();
    // The name is the same whichever template is used, as the test with the drilling template also
    // shows; the template's name is kept as the subtype.
    EXPECT_EQ(setup_name_of(setup), "CAM KXAPI Setup");
    EXPECT_EQ(setup_row(setup).subtype_name, "mill_and_drill");
    tag root[4] = {};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(kSetupQueries[i].ask(setup, &root[i]), 0);
    // NONE, the null group of each root, leads the list, and the template's starting groups follow
    // it.
    EXPECT_EQ(member_names(root[0]), (std::vector<std::string>{"NONE", "PROGRAM"}));
    EXPECT_EQ(member_names(root[1]), (std::vector<std::string>{"NONE", "MCS"}));
    EXPECT_EQ(member_names(root[2]), (std::vector<std::string>{"NONE", "MILL", "DRILLING_TOOL"}));
    EXPECT_EQ(member_names(root[3]), (std::vector<std::string>{"NONE", "MILL_ROUGH", "DRILL_METHOD"}));
    // Each of the class of its root, with its template's values: the
    // first type of the table that has the template.
    const tag mcs = member_named(root[1], "MCS");
    EXPECT_EQ(OM_ask_class(mcs), OM_ask_class_of_name("NCGEOM_c"));
    EXPECT_EQ(setup_row(mcs).type_name, "mill_planar");
    EXPECT_EQ(real_of(mcs, "clearance"), 10.0);
    // These three values fit axes that lie along the absolute ones: x has i = 1, y has j = 1 and i
    // = 0.
    EXPECT_EQ(real_of(mcs, "mcs_x_axis_i"), 1.0);
    EXPECT_EQ(real_of(mcs, "mcs_y_axis_j"), 1.0);
    EXPECT_EQ(real_of(mcs, "mcs_y_axis_i"), 0.0);
    const tag drill = member_named(root[2], "DRILLING_TOOL");
    EXPECT_EQ(setup_row(drill).type_name, "drill");
    EXPECT_EQ(real_of(drill, "diameter"), 8.0);
    EXPECT_EQ(real_of(drill, "point_angle"), 118.0);
    EXPECT_EQ(real_of(member_named(root[3], "MILL_ROUGH"), "intol"), 0.03);
    EXPECT_EQ(OM_ask_class(member_named(root[0], "PROGRAM")), OM_ask_class_of_name("NCTASK_c"));
    // The groups take operations as any group does.
    tag op = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("drill", "DRILLING", &op), 0);
    EXPECT_EQ(KX_NCGROUP_accept_member(drill, op), 0);
    tag tool = NULL_TAG;
    // The operation was put into the tool group from the group's side; asking from the operation's
    // side must lead back to the same tag.
    EXPECT_EQ(KX_OPER_ask_cutter_group(op, &tool), 0);
    EXPECT_EQ(tool, drill);
}

TEST_F(SetupTest, ASetupQueryRefusesWhatIsNoSetupAndLeavesTheOutput) {
    tag op = NULL_TAG;
    ASSERT_EQ(KX_OPER_create("mill_planar", "PLANAR_MILL", &op), 0);
    // A live operation is known but of the wrong kind and answers 1345007. The part, the null tag
    // and a tag not yet given out answer 1345006.
    const struct {
        tag setup;
        int code;
    } cases[] = {{op, 1345007}, {part_, 1345006}, {NULL_TAG, 1345006}, {host::objects::next_tag(), 1345006}};
    for (const auto& c : cases)
        for (const SetupQuery& q : kSetupQueries) {
            tag g = 7;
            EXPECT_EQ(q.ask(c.setup, &g), c.code) << q.log_name << " " << c.setup;
            // The preset 7 must survive, so a refused query hasn't touched the caller's variable.
            EXPECT_EQ(g, 7u) << q.log_name;
        }
    for (const SetupQuery& q : kSetupQueries) EXPECT_EQ(q.ask(current(), nullptr), 1345000) << q.log_name;
}

TEST_F(SetupTest, NullPointersAnswer1345000BeforeInitialisation) {
    fresh();
    EXPECT_EQ(KX_SETUP_ask_setup(nullptr), 1345000);
    // Both arguments are bad, and the null name wins over the null tag, which alone would answer
    // 1345006.
    EXPECT_EQ(KX_SETUP_create(NULL_TAG, nullptr), 1345000);
    for (const SetupQuery& q : kSetupQueries) EXPECT_EQ(q.ask(NULL_TAG, nullptr), 1345000) << q.log_name;
    // Null pointers are refused before the checks that write to the log.
    EXPECT_EQ(ctl::log_lines(), std::vector<std::string>{});
    // Not initialised: the part-level checks refuse.
    tag s = 7;
    // With a good pointer the next check is reached, and it reports the closed interface.
    EXPECT_EQ(KX_SETUP_ask_setup(&s), 1105000);
    EXPECT_EQ(s, 7u);
    EXPECT_EQ(KX_SETUP_delete_setup(), 1105000);
}

TEST_F(SetupTest, CreateRefusesAndLeavesTheModelAsItWas) {
    const tag opt = opt_tag();
    // A part that has a setup: the host refuses, nothing changes.
    std::string before = host::control::model_fingerprint();
    EXPECT_EQ(KX_SETUP_create(opt, "milling"), 1340120);
    EXPECT_EQ(host::control::model_fingerprint(), before);
    ASSERT_EQ(KX_SETUP_delete_setup(), 0);
    before = host::control::model_fingerprint();
    // Names are matched exactly: Milling with a capital is unknown, and so is PLANAR_MILL, which
    // names an operation template. The last two cases pair a good name with a bad object, so their
    // code must come from the tag.
    const struct {
        tag object;
        const char* name;
        int code;
    } cases[] = {
        {opt, "turning", 1981010},      {opt, "Milling", 1981010}, {opt, "PLANAR_MILL", 1981010},
        {opt, "", 1981010},             {part_, "milling", 1345006}, {NULL_TAG, "milling", 1345006},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KX_SETUP_create(c.object, c.name), c.code) << c.name;
        EXPECT_EQ(host::control::model_fingerprint(), before) << c.name;
    }
    EXPECT_EQ(current(), NULL_TAG);
}

TEST_F(SetupTest, WithoutASessionCreateAndDeleteAnswer1345004WithoutAnEntryLine) {
    fresh();
    // A part is there but no session, the state that sets the session checks apart from the part
    // checks.
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    ctl::clear_log();
    EXPECT_EQ(KX_SETUP_delete_setup(), 1345004);
    EXPECT_EQ(KX_SETUP_create(part_, "milling"), 1345006) << "the tag check comes first";
    for (const std::string& l : ctl::log_lines()) EXPECT_EQ(l.find("Function KX_SETUP"), std::string::npos) << l;
    tag s = 7;
    // Asking for the setup needs no session and answers that there is none.
    EXPECT_EQ(KX_SETUP_ask_setup(&s), 0);
    EXPECT_EQ(s, NULL_TAG);
    ctl::clear_log();
    tag g = 7;
    // With a session, part_ would be refused as a bad tag with 1345006; here the missing session
    // is reported first. Unlike delete above, the queries log an entry line for it.
    EXPECT_EQ(KX_SETUP_ask_geom_root(part_, &g), 1345004);
    EXPECT_EQ(ctl::log_lines(), (std::vector<std::string>{"CAM KESTRIX EXTENSION ERROR",
                                                          "Function KX_SETUP_ask_geom_group called with no active CAM session"}));
    // No work part.
    ASSERT_EQ(KX_PART_close_all(), 0);
    ctl::clear_log();
    // The missing work part is found before the tag is looked at, so the code differs from the
    // 1345006 of the same call above.
    EXPECT_EQ(KX_SETUP_create(part_, "milling"), 641050);
    EXPECT_EQ(ctl::log_lines(), (std::vector<std::string>{"CAM KESTRIX EXTENSION ERROR",
                                                          "Function KX_SETUP_create called with no work part"}));
}

TEST_F(SetupTest, DeleteAndCreateAreUndoneWithTheModel) {
    const tag own = current();
    KX_UNDO_mark_id_t before_delete = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before delete", &before_delete), 0);
    const std::string with_own = host::control::model_fingerprint();
    ASSERT_EQ(KX_SETUP_delete_setup(), 0);
    KX_UNDO_mark_id_t before_create = 0;
    // Two undo marks nest: one with the setup in place, one after it is gone. Undoing to the later
    // one removes the made setup, and undoing to the earlier one brings the first back under its
    // old tag.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before create", &before_create), 0);
    const std::string without = host::control::model_fingerprint();
    ASSERT_EQ(KX_SETUP_create(opt_tag(), "drilling"), 0);
    const tag made = current();
    ASSERT_NE(made, NULL_TAG);
    ASSERT_EQ(KX_UNDO_undo_to_mark(before_create, nullptr), 0);
    EXPECT_EQ(current(), NULL_TAG);
    EXPECT_FALSE(host::objects::is_alive(made));
    EXPECT_EQ(host::control::model_fingerprint(), without);
    ASSERT_EQ(KX_UNDO_undo_to_mark(before_delete, nullptr), 0);
    EXPECT_EQ(current(), own);
    EXPECT_EQ(host::control::model_fingerprint(), with_own);
    ASSERT_NO_FATAL_FAILURE(queries_answer_live_groups(own));
}

TEST_F(SetupTest, AMadeSetupComesBackWithThePart) {
    ASSERT_EQ(KX_SETUP_delete_setup(), 0);
    ASSERT_EQ(KX_SETUP_create(opt_tag(), "drilling"), 0);
    tag root = NULL_TAG;
    ASSERT_EQ(KX_SETUP_ask_mct_root(current(), &root), 0);
    // The template test reads 8.0 for a tool of this name, so finding 6.35 after the part is
    // opened shows a value that came from the file and wasn't filled in again from the template.
    host::control::set_cam_param_real(member_named(root, "DRILLING_TOOL"), "diameter", 6.35);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_PART_close_all(), 0);
    tag part = NULL_TAG;
    load_status load{};
    ASSERT_EQ(KX_PART_open("cam_block.prt", &part, &load), 0);
    const tag setup = current();
    ASSERT_NE(setup, NULL_TAG);
    EXPECT_EQ(setup_name_of(setup), "CAM KXAPI Setup");
    ASSERT_NO_FATAL_FAILURE(queries_answer_live_groups(setup));
    // The root is asked for again, since the tag held from before the part was closed can't be
    // relied on.
    ASSERT_EQ(KX_SETUP_ask_mct_root(setup, &root), 0);
    EXPECT_EQ(member_names(root), (std::vector<std::string>{"NONE", "DRILLING_TOOL"}));
    EXPECT_EQ(real_of(member_named(root, "DRILLING_TOOL"), "diameter"), 6.35);
    // The templates keep their starting groups.
    void* drilling = CAM_session_find_setup_template(CAM_session_ask_current(), "drilling");
    ASSERT_NE(drilling, nullptr);
    // Making, saving and closing must leave the session's template as it was, with one starting
    // group for each of the four roots.
    EXPECT_EQ(setup_row(OM_ask_object_tag(drilling)).starting_groups.size(), 4u);
}

}  // namespace
