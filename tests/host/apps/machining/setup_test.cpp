// Setups: the GROUP lines of setup templates (read, refused with their
// line), the session's setup templates, a setup made in its three calls
// with its roots, null groups and starting groups, its group slots, and its
// deletion with everything beneath it.
#include <string>
#include <vector>

#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_setup.h"
#include "host/base/services/error.h"
#include "host/store/parts/part_file.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_setup_test {

namespace ho = host::objects;
namespace hc = host::cam;

// A setup template with three starting groups: one of a template of the
// first type, one of the second type's, one of no template.
constexpr const char* kGroupsOpt = R"(TYPE setup
  TEMPLATE SETUP_c SETUP
  END
  TEMPLATE SETUP_c rig
    TEXT units "metric"
    GROUP NCTASK_c PROGRAM Job-7
    GROUP NCMTHD_c ROUGH_M ROUGHING
    GROUP NCGEOM_c NO_SUCH FIXTURE_B
  END
END
TYPE shop
  TEMPLATE NCTASK_c PROGRAM
    TEXT description "first program template"
  END
  TEMPLATE NCMTHD_c ROUGH_M
    REAL intol 0.0375
  END
END
TYPE later
  TEMPLATE NCTASK_c PROGRAM
    TEXT description "a later type's"
  END
END
)";

// Gives each test a session with its setup already made, and helpers to look at setups and to
// replace them. A part takes one setup at a time, so a test that calls make_setup() has to call
// drop_setup() first.
class CamSetup : public CamTest {
protected:
    void SetUp() override {
        // The base comes first, because init() needs the work part it provides.
        CamTest::SetUp();
        init();
    }
    // Asked anew at each use and not kept, since the answer follows the work part and one test
    // changes that.
    static CAM_session_t session() { return CAM_session_ask_current(); }
    static void* current() { return ptr(SETUP_ask_current_setup()); }
    static std::string name_of(const void* object) {
        // Null gives "none", so a missing object shows as a wrong name; any other pointer must be
        // to a living tagged object, as the result of find() is used untested.
        return object ? std::string(ho::find(OM_ask_object_tag(object))->name.view()) : "none";
    }
    static std::vector<std::string> member_names(const void* object) {
        std::vector<std::string> out;
        for (unsigned int m : row(OM_ask_object_tag(object)).members)
            if (ho::is_alive(m)) out.push_back(std::string(ho::find(m)->name.view()));
        return out;
    }
    // The session's setup gone, as KX_SETUP_delete_setup leaves it.
    static void drop_setup() {
        // An ASSERT that fails here leaves this function but not the test, which is why the caller
        // wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(raised([] { SETUP_delete(current()); }), 0);
        ASSERT_EQ(raised([] { CAM_session_set_setup(session(), nullptr); }), 0);
        ASSERT_EQ(SETUP_ask_current_setup(), 0u);
    }
    // The three calls of a new setup from the template of the name.
    static void* make_setup(const char* name) {
        void* tmpl = CAM_session_find_setup_template(session(), name);
        // EXPECT and not ASSERT, because a fatal assertion can stand only in a function that
        // returns nothing.
        EXPECT_NE(tmpl, nullptr) << name;
        void* made = nullptr;
        EXPECT_EQ(raised([&] {
                      // The order is fixed: new_setup makes a bare object, init_from_template
                      // gives it its roots, and the starting groups need those roots to be placed
                      // under. If the first call raises an error, made stays null and the caller
                      // sees it.
                      made = SETUP_TEMPLATE_new_setup(tmpl, "CAM KXAPI Setup");
                      SETUP_init_from_template(made, name, name, tmpl);
                      SETUP_make_starting_groups(made, tmpl);
                  }),
                  0);
        return made;
    }
};

TEST_F(CamSetup, GroupLinesAreKeptWithTheTemplateInFileOrder) {
    std::vector<hc::TypeText> types;
    std::string why;
    // Read as text first, without a session's table, so that a parsing error shows here with its
    // reason.
    ASSERT_EQ(hc::read_opt_text(kGroupsOpt, types, &why), 0) << why;
    const std::vector<hc::StartingGroup> want = {{cls().nctask, "PROGRAM", "Job-7"},
                                                 {cls().ncmthd, "ROUGH_M", "ROUGHING"},
                                                 {cls().ncgeom, "NO_SUCH", "FIXTURE_B"}};
    // templates[1] is "rig", the second template of the first type; templates[0] is "SETUP", which
    // has no GROUP lines.
    EXPECT_EQ(types[0].templates[1].groups, want);
    EXPECT_TRUE(types[0].templates[0].groups.empty());
    ASSERT_EQ(OPT_load(opt(), kGroupsOpt), 1);
    // The same list has to arrive on the template object made by the load. NO_SUCH is kept
    // although no template has that subtype; this is settled when the group is made.
    EXPECT_EQ(row(OPT_ask_template(opt(), "setup", "rig", cls().setup)).starting_groups, want);
}

TEST_F(CamSetup, BadGroupLinesAreRefusedWithTheirLine) {
    std::string sixty_five = "TYPE setup\nTEMPLATE SETUP_c many\n";
    for (int i = 0; i < 65; ++i) sixty_five += "GROUP NCTASK_c PROGRAM P" + std::to_string(i) + "\n";
    sixty_five += "END\nEND\n";
    struct Case {
        const char* what;
        std::string text;
        const char* why;
    };
    const std::string head = "TYPE setup\nTEMPLATE SETUP_c s\n";
    const std::string tail = "END\nEND\n";
    // Lines are counted as they stand in the text: the blank line in the second case and the
    // comment in the fourth both count. Names are compared without regard to capitals and across
    // classes, so Rig_1 as a program and rIG_1 as a geometry group clash.
    const Case cases[] = {
        {"in an operation template", "TYPE t\nTEMPLATE OPR_c X\nGROUP NCTASK_c PROGRAM P\nEND\nEND\n",
         "line 3: GROUP stands inside a SETUP_c template only"},
        {"in a group template", "TYPE t\nTEMPLATE NCTASK_c X\n\nGROUP NCTASK_c PROGRAM P\nEND\nEND\n",
         "line 4: GROUP stands inside a SETUP_c template only"},
        {"in a type, outside a template", "TYPE t\nGROUP NCTASK_c PROGRAM P\nEND\n",
         "line 2: GROUP stands inside a SETUP_c template only"},
        {"outside a type", "# a comment\nGROUP NCTASK_c PROGRAM P\n",
         "line 2: GROUP stands inside a SETUP_c template only"},
        {"an operation class", head + "GROUP OPR_c PLANAR_MILL P\n" + tail,
         "line 3: a starting group's class is no group class"},
        {"the group base class", head + "GROUP NCGRP_c PROGRAM P\n" + tail,
         "line 3: a starting group's class is no group class"},
        {"a setup class", head + "GROUP SETUP_c SETUP P\n" + tail, "line 3: a starting group's class is no group class"},
        {"an unknown class", head + "GROUP NCTOOL_c MILL P\n" + tail,
         "line 3: a starting group's class is no group class"},
        {"three words", head + "GROUP NCTASK_c PROGRAM\n" + tail, "line 3: GROUP <class> <subtype> <name> expected"},
        {"five words", head + "GROUP NCTASK_c PROGRAM P Q\n" + tail,
         "line 3: GROUP <class> <subtype> <name> expected"},
        {"a subtype of 31", head + "GROUP NCTASK_c " + std::string(31, 'S') + " P\n" + tail,
         "line 3: a starting group's subtype is not valid"},
        {"a name with a blank", head + "GROUP NCTASK_c PROGRAM \"P Q\"\n" + tail,
         "line 3: a starting group's name is not valid"},
        {"an empty name", head + "GROUP NCTASK_c PROGRAM \"\"\n" + tail, "line 3: a starting group's name is not valid"},
        {"a name of 31", head + "GROUP NCTASK_c PROGRAM " + std::string(31, 'n') + "\n" + tail,
         "line 3: a starting group's name is not valid"},
        {"a name twice, other capitals", head + "GROUP NCTASK_c PROGRAM Rig_1\nGROUP NCGEOM_c MCS rIG_1\n" + tail,
         "line 4: the starting group is named twice"},
        {"65 groups", sixty_five, "line 67: too many starting groups"},
    };
    for (const Case& c : cases) {
        std::vector<hc::TypeText> types;
        std::string why;
        EXPECT_EQ(hc::read_opt_text(c.text, types, &why), CAM_ERR_BAD_OPT_TEXT) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        // A refused text gives no types at all, not even those read before the bad line.
        EXPECT_TRUE(types.empty()) << c.what;
    }
    // At the limits: 64 groups, names and subtypes of 30, the same name in
    // two templates.
    std::string sixty_four = sixty_five;
    // Takes out the last group with its line end, which leaves P0 to P63, exactly 64. The two
    // texts differ in nothing else, so the limit lies between them.
    sixty_four.erase(sixty_four.find("GROUP NCTASK_c PROGRAM P64\n"), std::string("GROUP NCTASK_c PROGRAM P64\n").size());
    std::vector<hc::TypeText> types;
    std::string why;
    EXPECT_EQ(hc::read_opt_text(sixty_four, types, &why), 0) << why;
    EXPECT_EQ(types[0].templates[0].groups.size(), 64u);
    const std::string thirty(30, 'x');
    // The END in the middle closes template s, and t then uses the same 30-character name again.
    // Names have to be unique within one template, not across the type.
    EXPECT_EQ(hc::read_opt_text(head + "GROUP NCTASK_c " + thirty + " " + thirty + "\nEND\nTEMPLATE SETUP_c t\n" +
                                    "GROUP NCTASK_c PROGRAM " + thirty + "\n" + tail,
                                types, &why),
              0)
        << why;
}

TEST_F(CamSetup, SetupTemplatesAreTheSetupTypesSetupTemplatesByExactName) {
    void* milling = CAM_session_find_setup_template(session(), "milling");
    ASSERT_NE(milling, nullptr);
    // The lookup hands out the object in the table itself, not a copy, so its tag equals that of
    // the template found by type, subtype and class.
    EXPECT_EQ(OM_ask_object_tag(milling), OPT_ask_template(opt(), "setup", "milling", cls().setup));
    EXPECT_EQ(row(OM_ask_object_tag(milling)).starting_groups.size(), 4u);
    EXPECT_NE(CAM_session_find_setup_template(session(), "SETUP"), nullptr);
    // In turn: other capitals, a subtype of an operation, two names borne by groups of the setup,
    // and the empty string. Each gets null and none an error; a null name, below, is an error.
    for (const char* not_one : {"Milling", "PLANAR_MILL", "NONE", "NC_PROGRAM", ""})
        EXPECT_EQ(CAM_session_find_setup_template(session(), not_one), nullptr) << not_one;
    EXPECT_EQ(raised([] { CAM_session_find_setup_template(session(), nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // A live object that is no session, passed off as one by the cast.
    EXPECT_EQ(raised([] { CAM_session_find_setup_template(reinterpret_cast<CAM_session_t>(opt()), "milling"); }),
              CAM_ERR_NO_SESSION);
}

TEST_F(CamSetup, ASetupIsMadeInThreeCallsWithItsRootsAndStartingGroups) {
    // Loaded first, since the new setup is made from "rig", which the shipped table does not have.
    ASSERT_EQ(OPT_load(opt(), kGroupsOpt), 1);
    ASSERT_NO_FATAL_FAILURE(drop_setup());
    void* setup = make_setup("rig");
    ASSERT_NE(setup, nullptr);
    const unsigned int t = OM_ask_object_tag(setup);
    // Nothing here calls CAM_session_set_setup: the session took the new setup while the three
    // calls ran.
    EXPECT_EQ(SETUP_ask_current_setup(), t);
    EXPECT_EQ(name_of(setup), "CAM KXAPI Setup");
    // Both names are "rig" because make_setup() passes the name it is given as type and as
    // subtype.
    EXPECT_EQ(row(t).type_name, "rig");
    EXPECT_EQ(row(t).subtype_name, "rig");
    ASSERT_NE(hc::find_param(row(t), "units"), nullptr);
    EXPECT_EQ(hc::find_param(row(t), "units")->s, "metric");
    // Roots in the session setup's order, each with its null group, then
    // the starting groups last beneath the root of their class.
    EXPECT_EQ(member_names(setup), (std::vector<std::string>{"NC_PROGRAM", "GENERIC_MACHINE", "METHOD", "GEOMETRY"}));
    void* program_root = SETUP_ask_group(setup, SETUP_GROUP_PROGRAM_ROOT);
    // The null group is made with the root and so stands before the starting group, which comes
    // from the third call.
    EXPECT_EQ(member_names(program_root), (std::vector<std::string>{"NONE", "Job-7"}));
    EXPECT_EQ(member_names(SETUP_ask_group(setup, SETUP_GROUP_METHOD_ROOT)),
              (std::vector<std::string>{"NONE", "ROUGHING"}));
    EXPECT_EQ(member_names(SETUP_ask_group(setup, SETUP_GROUP_GEOMETRY_ROOT)),
              (std::vector<std::string>{"NONE", "FIXTURE_B"}));
    // No GROUP line names this root's class, so its null group stays alone.
    EXPECT_EQ(member_names(SETUP_ask_group(setup, SETUP_GROUP_MACHINE_ROOT)), (std::vector<std::string>{"NONE"}));
    // The first template of the class and subtype in table order gives
    // the values; a group of no template has none.
    const unsigned int job = OM_ask_object_tag(NCGRP_ask_object_of_name(program_root, "JOB-7"));
    // Found as "JOB-7" though it was written Job-7: the lookup by name ignores capitals, unlike
    // the one for setup templates.
    EXPECT_EQ(OM_ask_class(job), cls().nctask);
    EXPECT_EQ(row(job).type_name, "shop");
    EXPECT_EQ(row(job).made_from, OPT_ask_template(opt(), "shop", "PROGRAM", cls().nctask));
    // Both shop and later have a PROGRAM template for this class; the text shows that the earlier
    // type won.
    EXPECT_EQ(hc::find_param(row(job), "description")->s, "first program template");
    EXPECT_EQ(row(job).parent, OM_ask_object_tag(program_root));
    const unsigned int rough =
        OM_ask_object_tag(NCGRP_ask_object_of_name(SETUP_ask_group(setup, SETUP_GROUP_METHOD_ROOT), "ROUGHING"));
    EXPECT_EQ(OM_ask_class(rough), cls().ncmthd);
    // 0.0375 has no exact binary form. The comparison holds because the text and the literal are
    // both turned into the same nearest double.
    EXPECT_EQ(hc::find_param(row(rough), "intol")->r, 0.0375);
    const unsigned int fixture =
        OM_ask_object_tag(NCGRP_ask_object_of_name(SETUP_ask_group(setup, SETUP_GROUP_GEOMETRY_ROOT), "FIXTURE_B"));
    // No template has the subtype NO_SUCH, and still the group is made. It has no source, takes
    // its type name from the setup template's type and keeps the subtype of its GROUP line.
    EXPECT_EQ(row(fixture).made_from, 0u);
    EXPECT_EQ(row(fixture).type_name, "setup");
    EXPECT_EQ(row(fixture).subtype_name, "NO_SUCH");
    EXPECT_TRUE(row(fixture).params.empty());
}

TEST_F(CamSetup, TheSlotsAnswerRootsAndNullGroupsInTheClassOrder) {
    void* setup = current();
    const struct {
        int slot;
        const char* name;
        OM_class_t cls;
    } slots[] = {
        {SETUP_GROUP_METHOD_ROOT, "METHOD", cls().ncmthd},     {SETUP_GROUP_PROGRAM_ROOT, "NC_PROGRAM", cls().nctask},
        {SETUP_GROUP_GEOMETRY_ROOT, "GEOMETRY", cls().ncgeom}, {SETUP_GROUP_MACHINE_ROOT, "GENERIC_MACHINE", cls().ncmct},
        {SETUP_GROUP_METHOD_NULL, "NONE", cls().ncmthd},       {SETUP_GROUP_PROGRAM_NULL, "NONE", cls().nctask},
        {SETUP_GROUP_GEOMETRY_NULL, "NONE", cls().ncgeom},     {SETUP_GROUP_MACHINE_NULL, "NONE", cls().ncmct},
    };
    for (const auto& s : slots) {
        void* g = SETUP_ask_group(setup, s.slot);
        ASSERT_NE(g, nullptr) << s.slot;
        EXPECT_EQ(name_of(g), s.name) << s.slot;
        EXPECT_EQ(OM_ask_object_class(g), s.cls) << s.slot;
        const unsigned int parent = row(OM_ask_object_tag(g)).parent;
        // A null slot lies four above the slot of its root, so slot - 4 gives the parent to
        // expect. The slots follow an order of their own, not that of the setup's members, where
        // the program root comes first.
        if (s.slot >= SETUP_GROUP_METHOD_NULL)
            EXPECT_EQ(parent, OM_ask_object_tag(SETUP_ask_group(setup, s.slot - 4))) << s.slot;
        else EXPECT_EQ(parent, SETUP_ask_current_setup()) << s.slot;
    }
    // A root without its null group answers none for the null slot.
    ho::destroy(OM_ask_object_tag(SETUP_ask_group(setup, SETUP_GROUP_GEOMETRY_NULL)));
    // The slot is answered from the living members at the time of the call, so the destroyed group
    // is not handed out again.
    EXPECT_EQ(SETUP_ask_group(setup, SETUP_GROUP_GEOMETRY_NULL), nullptr);
    // The values next to the valid range on either side; slots run from 0 to SETUP_GROUP_COUNT -
    // 1.
    for (int bad : {-1, SETUP_GROUP_COUNT})
        EXPECT_EQ(raised([&] { SETUP_ask_group(setup, bad); }), HOST_ERR_BAD_ARGUMENT) << bad;
    // The inner call gives a group, which is a living object but no setup.
    EXPECT_EQ(raised([&] { SETUP_ask_group(SETUP_ask_group(setup, 0), 0); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { SETUP_ask_group(nullptr, 0); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(CamSetup, TheCallsRefuseWhatTheyCannotTake) {
    void* milling = CAM_session_find_setup_template(session(), "milling");
    // A template of the wrong kind: it is real and in the table, but makes a program group.
    void* program_template = ptr(OPT_ask_template(opt(), "mill_planar", "PROGRAM", cls().nctask));
    // A part has one setup.
    void* old = current();
    EXPECT_EQ(raised([&] { SETUP_TEMPLATE_new_setup(milling, "S"); }), SETUP_ERR_EXISTS);
    // This lets go of the setup without deleting it. The refusal below therefore depends on the
    // setup living in the part, not on the session pointing to it.
    EXPECT_EQ(raised([&] { CAM_session_set_setup(session(), nullptr); }), 0);
    EXPECT_EQ(raised([&] { SETUP_TEMPLATE_new_setup(milling, "S"); }), SETUP_ERR_EXISTS) << "the setup still lives";
    ASSERT_EQ(raised([&] { SETUP_delete(old); }), 0);
    EXPECT_EQ(raised([&] { SETUP_TEMPLATE_new_setup(program_template, "S"); }), SETUP_ERR_NO_TEMPLATE);
    EXPECT_EQ(raised([&] { SETUP_TEMPLATE_new_setup(milling, std::string(31, 's').c_str()); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { SETUP_TEMPLATE_new_setup(milling, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    void* made = nullptr;
    // Succeeds after three refusals, so none of them left a setup behind that would count as the
    // part's one.
    ASSERT_EQ(raised([&] { made = SETUP_TEMPLATE_new_setup(milling, "S"); }), 0);
    EXPECT_EQ(SETUP_ask_current_setup(), 0u) << "not the session's until it is initialised";
    // Before initialisation the setup has no roots, and a valid slot then answers null without an
    // error.
    EXPECT_EQ(SETUP_ask_group(made, SETUP_GROUP_PROGRAM_ROOT), nullptr);
    EXPECT_EQ(raised([&] { SETUP_make_starting_groups(made, milling); }), HOST_ERR_BAD_ARGUMENT) << "no roots yet";
    // The refusal must leave the setup new, since the valid call two lines below has to succeed on
    // the same object.
    EXPECT_EQ(raised([&] { SETUP_init_from_template(made, "m", "m", program_template); }), SETUP_ERR_NO_TEMPLATE);
    EXPECT_EQ(raised([&] { SETUP_init_from_template(program_template, "m", "m", milling); }), HOST_ERR_WRONG_CLASS);
    ASSERT_EQ(raised([&] { SETUP_init_from_template(made, "milling", "milling", milling); }), 0);
    // Initialising works once; a second call would otherwise give the setup another set of roots.
    EXPECT_EQ(raised([&] { SETUP_init_from_template(made, "milling", "milling", milling); }), SETUP_ERR_NOT_NEW);
    EXPECT_EQ(raised([&] { SETUP_make_starting_groups(made, program_template); }), SETUP_ERR_NO_TEMPLATE);
    EXPECT_EQ(raised([&] { SETUP_delete(program_template); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { CAM_session_set_setup(nullptr, made); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { CAM_session_set_setup(session(), program_template); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(CamSetup, DeletingTakesEverythingBeneathAndLetsOtherGroupsGo) {
    void* setup = current();
    void* program = make_object_of("mill_planar", "PROGRAM", cls().nctask, "P1");
    void* oper = make_object_of("mill_planar", "PLANAR_MILL", cls().opr, "OP1");
    void* loose_method = make_object_of("mill_planar", "MILL_ROUGH", cls().ncmthd, "LOOSE");
    ASSERT_EQ(PARAM_place(program, SETUP_ask_group(setup, SETUP_GROUP_PROGRAM_ROOT), 2, nullptr), 1);
    ASSERT_EQ(PARAM_place(oper, program, 2, nullptr), 1);
    // The operation now belongs to two groups, one beneath the setup and one outside it. Deletion
    // reaches it through the program.
    ASSERT_EQ(PARAM_place(oper, loose_method, 2, nullptr), 1);  // a method group under no root
    // Tags and the whole list beneath the setup are gathered before the deletion, because
    // afterwards neither the pointers nor the slots can be asked.
    const unsigned int loose = OM_ask_object_tag(loose_method), op = OM_ask_object_tag(oper);
    std::vector<unsigned int> beneath = {SETUP_ask_current_setup(), OM_ask_object_tag(program), op};
    for (int slot = 0; slot < SETUP_GROUP_COUNT; ++slot) beneath.push_back(OM_ask_object_tag(SETUP_ask_group(setup, slot)));
    ASSERT_EQ(raised([&] { SETUP_delete(setup); }), 0);
    for (unsigned int t : beneath) EXPECT_FALSE(ho::is_alive(t)) << t;
    EXPECT_TRUE(ho::is_alive(loose));
    // The loose group outlives the setup but must drop the operation, or it would list a member
    // that no longer exists.
    EXPECT_TRUE(row(loose).members.empty());
    EXPECT_EQ(SETUP_ask_current_setup(), 0u);
    // The session's own field is read through the part of the surviving group, so it is the record
    // that is checked and not just the answer of the query.
    EXPECT_EQ(hc::session_of_part(ho::find(loose)->part)->setup, 0u);
    EXPECT_EQ(raised([&] { SETUP_delete(setup); }), HOST_ERR_DEAD_TAG);
}

// A string of the part file: its length word and bytes.
std::string setup_file_str(const std::string& s) { return le_words({static_cast<unsigned>(s.size())}) + s; }

TEST_F(CamSetup, StartingGroupsComeBackWithThePartAndBadOnesMakeItCorrupt) {
    namespace pf = host::part_file;
    pf::Image sound;
    // init() has already run in SetUp(), so the image holds the shipped setup templates with their
    // groups.
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), sound), 0);
    std::size_t cams = sound.sections.size();
    for (std::size_t i = 0; i < sound.sections.size(); ++i)
        if (sound.sections[i].first == "CAMS") cams = i;
    ASSERT_LT(cams, sound.sections.size());
    {
        int code = 0;
        const unsigned int part = pf::apply(sound, "setup_back.prt", &code);
        ASSERT_NE(part, 0u) << code;
        // The session lookups below answer for the work part, so the reopened part has to be it.
        CONTEXT_set_work_part(part);
        for (const char* name : {"milling", "drilling", "mill_and_drill"}) {
            void* back = CAM_session_find_setup_template(session(), name);
            ASSERT_NE(back, nullptr) << name;
            // The same name is looked up in both parts, which takes a change of work part before
            // each lookup. The reference stays good after the change back, because part_ remains
            // open.
            CONTEXT_set_work_part(part_);
            const auto& was = row(OM_ask_object_tag(CAM_session_find_setup_template(session(), name))).starting_groups;
            CONTEXT_set_work_part(part);
            EXPECT_EQ(row(OM_ask_object_tag(back)).starting_groups, was) << name;
        }
        // A template without groups has to come back without any, not with those of a neighbour.
        EXPECT_TRUE(row(OM_ask_object_tag(CAM_session_find_setup_template(session(), "SETUP"))).starting_groups.empty());
        CONTEXT_set_work_part(part_);
    }
    // The milling template's appended part: kind 1, four groups, the first
    // a program.
    const std::string head = std::string(1, '\x01') + le_words({4}) + setup_file_str("NCTASK_c") +
                             setup_file_str("PROGRAM") + setup_file_str("PROGRAM");
    struct Case {
        const char* what;
        std::string from, to;
    };
    // head starts with one byte for the kind and four for the count, so substr(1) keeps all but
    // the kind and substr(5) keeps the strings. In the last case the lengths balance: 10 + 10
    // bytes become 13 + 7, both 20. WEMCOP_c has eight letters like NCMTHD_c.
    const Case cases[] = {
        {"a part of no kind", head, std::string(1, '\x02') + head.substr(1)},
        {"65 groups", head, std::string(1, '\x01') + le_words({65}) + head.substr(5)},
        {"no groups", head, std::string(1, '\x01') + le_words({0}) + head.substr(5)},
        {"an operation class", setup_file_str("NCMTHD_c") + setup_file_str("MILL_ROUGH"),
         setup_file_str("WEMCOP_c") + setup_file_str("MILL_ROUGH")},
        // The method group renamed "program" (its subtype longer by as
        // much): the program's name in other capitals.
        {"a name twice", setup_file_str("NCMTHD_c") + setup_file_str("MILL_ROUGH") + setup_file_str("MILL_ROUGH"),
         setup_file_str("NCMTHD_c") + setup_file_str("MILL_ROUGHxyz") + setup_file_str("program")},
    };
    for (const Case& c : cases) {
        pf::Image image = sound;
        std::string& payload = image.sections[cams].second;
        const std::size_t at = payload.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        // With equal lengths all later bytes stay in place, so the refusal comes from the changed
        // value and not from a shifted payload.
        ASSERT_EQ(c.from.size(), c.to.size()) << c.what;
        payload.replace(at, c.from.size(), c.to);
        // Taken anew for each case, so that objects left by one refused part are not charged to
        // the next.
        const std::size_t live = ho::live_objects().size();
        int code = 0;
        EXPECT_EQ(pf::apply(image, "setup_bad.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
}

}  // namespace cam_setup_test
