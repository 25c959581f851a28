// The manufacturing session of a part: its start with the shipped template
// set and the setup, its re-initialisation, default names, objects made
// from templates, and undo.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/services/error.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_session_test {

namespace ho = host::objects;

// Adds nothing to CamTest; the type names the suite and is what the arranging functions of the
// refusal cases take.
class CamSession : public CamTest {};

TEST_F(CamSession, InitMakesTheSessionTheSetupAndTheShippedTemplates) {
    EXPECT_EQ(CAM_session_ask_current(), nullptr);
    EXPECT_EQ(SETUP_ask_current_setup(), 0u);
    init();
    ASSERT_NE(CAM_session_ask_current(), nullptr);
    EXPECT_EQ(types(opt()), (std::vector<std::string>{"setup", "mill_planar", "drill", "user_defined"}));
    // Index 1 is mill_planar, the second type of the list above; the subtypes are expected in
    // table order.
    EXPECT_EQ(subtypes(opt(), 1, cls().opr),
              (std::vector<std::string>{"PLANAR_MILL", "PLANAR_PROFILE", "FACE_MILLING", "FACE_MILLING_AREA"}));

    // The setup: four roots, each holding its null group of its class.
    const unsigned int setup = SETUP_ask_current_setup();
    ASSERT_NE(setup, 0u);
    EXPECT_EQ(OM_ask_class(setup), cls().setup);
    // The order of the members matters here: each is compared with the class and the name at the
    // same index below.
    const std::vector<unsigned int> roots = row(setup).members;
    ASSERT_EQ(roots.size(), 4u);
    const OM_class_t root_classes[4] = {cls().nctask, cls().ncmct, cls().ncmthd, cls().ncgeom};
    const char* root_names[4] = {"NC_PROGRAM", "GENERIC_MACHINE", "METHOD", "GEOMETRY"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(OM_ask_class(roots[i]), root_classes[i]);
        EXPECT_EQ(ho::require(roots[i]).name.str(), root_names[i]);
        EXPECT_EQ(row(roots[i]).parent, setup);
        // Asserted, not merely expected, because members[0] is read next.
        ASSERT_EQ(row(roots[i]).members.size(), 1u) << root_names[i];
        const unsigned int none = row(roots[i]).members[0];
        EXPECT_EQ(ho::require(none).name.str(), "NONE");
        // A null group has the class of its root, so class alone cannot tell the two apart; its
        // name NONE and its parent do.
        EXPECT_EQ(OM_ask_class(none), root_classes[i]);
        EXPECT_EQ(row(none).parent, roots[i]);
    }
    // The machine root took its template's values.
    ASSERT_EQ(row(roots[1]).params.size(), 3u);
    // Values are found by position, so this also holds the order in which the template gives them.
    EXPECT_EQ(row(roots[1]).params[1].name, "axes");
    EXPECT_EQ(row(roots[1]).params[1].i, 3);
    EXPECT_EQ(row(roots[1]).params[2].name, "rapid_rate");
    EXPECT_EQ(row(roots[1]).params[2].r, 10000.0);

    // Library objects by class name, and the template files of the session.
    CAM_session_t s = CAM_session_ask_current();
    for (const char* name : host::cam::kLibraryNames) {
        void* lib = CAM_session_ask_library_object(s, name);
        ASSERT_NE(lib, nullptr) << name;
        EXPECT_EQ(OM_ask_object_class(lib), cls().dbc);
        EXPECT_TRUE(row(OM_ask_object_tag(lib)).members.empty()) << name;
    }
    // An unknown name and a null name are both answered with null; neither raises an error.
    EXPECT_EQ(CAM_session_ask_library_object(s, "LIBRARY_PLANET"), nullptr);
    EXPECT_EQ(CAM_session_ask_library_object(s, nullptr), nullptr);
    EXPECT_EQ(keys(CAM_session_ask_post_template(s)),
              (std::vector<std::string>{"MILL_3_AXIS", "MILL_4_AXIS", "LATHE_2_AXIS", "WIRE_EDM_4_AXIS"}));
    EXPECT_EQ(keys(CAM_session_ask_clsf_template(s)).size(), 4u);
    EXPECT_EQ(keys(CAM_session_ask_doc_template(s)).front(), "OPERATION_LIST");
    EXPECT_EQ(keys(CAM_session_ask_config_file(s)).front(), "TEMPLATE_SET");
}

TEST_F(CamSession, EachPartHasASessionOfItsOwn) {
    init();
    CAM_session_t first = CAM_session_ask_current();
    // 7 marks the first session. A new session starts at 36, so the two can be told apart after
    // the work part has changed.
    CP_set_part_geom_color(7);
    const unsigned int other = host::parts::create("other.prt");
    CONTEXT_set_work_part(other);
    EXPECT_EQ(CAM_session_ask_current(), nullptr);
    EXPECT_EQ(SETUP_ask_current_setup(), 0u);
    // raised() gives the error code the call ends with, or 0 if it ends without one. Here a work
    // part exists but has no session.
    EXPECT_EQ(raised([] { CP_ask_part_geom_color(); }), CAM_ERR_NO_SESSION);
    init();
    EXPECT_NE(CAM_session_ask_current(), first);
    EXPECT_EQ(CP_ask_part_geom_color(), 36);
    EXPECT_EQ(ho::require(SETUP_ask_current_setup()).part, other);
    CONTEXT_set_work_part(part_);
    // Changing the work part neither ends nor remakes a session: the handle is the same as before,
    // and so is the colour.
    EXPECT_EQ(CAM_session_ask_current(), first);
    EXPECT_EQ(CP_ask_part_geom_color(), 7);
    // A handle of no session names nothing.
    EXPECT_EQ(CAM_session_ask_post_template(nullptr), nullptr);
    EXPECT_EQ(CAM_session_ask_library_object(nullptr, "LIBRARY_TOOL"), nullptr);
    EXPECT_EQ(raised([] { CAM_session_ask_opt(nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // The address of a live object that is no session. The query answers null for it, while the
    // re-initialisation, which would change something, raises an error.
    const CAM_session_t no_session = reinterpret_cast<CAM_session_t>(ptr(block_));
    EXPECT_EQ(CAM_session_ask_config_file(no_session), nullptr);
    EXPECT_EQ(raised([&] { CAM_session_reinit(no_session); }), CAM_ERR_NO_SESSION);
}

TEST_F(CamSession, InitRefusesAndMakesNothing) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table capture nothing and get the
        // fixture as an argument.
        void (*arrange)(CamSession&);
        int code;
    };
    const Case cases[] = {
        {"no work part", [](CamSession&) { CONTEXT_set_work_part(0); }, PART_ERR_NO_WORK_PART},
        {"a session already", [](CamSession&) { CAM_session_init(); }, CAM_ERR_SESSION_EXISTS},
        {"no template set", [](CamSession&) { setenv("KX_CAM_TEMPLATE_DIR", "/nonexistent/cam", 1); },
         CAM_ERR_NO_TEMPLATE_FILE},
        {"a template set that does not parse",
         [](CamSession&) {
             // The directory holds a cam_general.opt whose TYPE has no END. The file is therefore
             // found and fails on its text, unlike the case before, where the directory does not
             // exist.
             const std::string dir = ::testing::TempDir() + "cam_broken_set";
             std::filesystem::create_directories(dir);
             std::ofstream(dir + "/cam_general.opt") << "TYPE broken\n";
             setenv("KX_CAM_TEMPLATE_DIR", dir.c_str(), 1);
         },
         CAM_ERR_BAD_OPT_TEXT},
    };
    for (const Case& c : cases) {
        // Run again for each case, which relies on it for a work part without a session: the first
        // case leaves no work part and the second leaves a session.
        SetUp();
        c.arrange(*this);
        // Counted after arrange(), since the second case makes a whole session there; only what
        // the refused call itself leaves behind may count.
        const std::size_t live = ho::live_objects().size();
        const void* before = CAM_session_ask_current();
        EXPECT_EQ(raised([] { CAM_session_init(); }), c.code) << c.what;
        // Taken back at once, or the next init() in this process would still look in the directory
        // of this case.
        unsetenv("KX_CAM_TEMPLATE_DIR");
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
        EXPECT_EQ(CAM_session_ask_current(), before) << c.what;
    }
}

TEST_F(CamSession, DefaultNamesTakeTheFirstNameNotBorne) {
    EXPECT_EQ(raised([] {
                  char name[CAM_DEFAULT_NAME_SIZE];
                  CAM_ask_default_name(1, "PROGRAM", name);
              }),
              CAM_ERR_NO_SESSION);
    init();
    // Forty letters, cut to 30 for the first answer. The next answer keeps 28 of them and adds
    // "_1", which makes 30 again, so the name is shortened to make room for its suffix.
    const std::string long_subtype(40, 'q');
    struct Case {
        OM_class_t cls;
        std::string subtype;
        const char* make;  // an object of that name made after the first answer
        std::string first, then;
    };
    // The rows build on each other within one session. The first makes PROGRAM, so the second is
    // offered PROGRAM_1 and, once that is made, PROGRAM_2. NONE starts at NONE_1 because the null
    // groups of the setup bear NONE. Answers are in capitals even where the subtype is not.
    const Case cases[] = {
        {cls().nctask, "PROGRAM", "PROGRAM", "PROGRAM", "PROGRAM_1"},
        {cls().nctask, "PROGRAM", "PROGRAM_1", "PROGRAM_1", "PROGRAM_2"},
        {cls().opr, "face_milling", "FACE_MILLING", "FACE_MILLING", "FACE_MILLING_1"},
        // No subtype: the class's base, which the setup's root bears.
        {cls().ncmthd, "", "METHOD_1", "METHOD_1", "METHOD_2"},
        {cls().ncgeom, "NONE", "NONE_1", "NONE_1", "NONE_2"},
        // Cut to 30 characters, the suffix within them.
        {cls().opr, long_subtype, "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ", std::string(30, 'Q'), std::string(28, 'Q') + "_1"},
    };
    for (const Case& c : cases) {
        char name[CAM_DEFAULT_NAME_SIZE] = {};
        CAM_ask_default_name(c.cls, c.subtype.c_str(), name);
        EXPECT_EQ(std::string(name), c.first) << c.subtype;
        // Asking reserves nothing: the first row ends with the answer PROGRAM_1 and the second
        // begins with the same one. A name is taken when an object bears it.
        host::cam::make_object(c.cls, part_, c.make);
        CAM_ask_default_name(c.cls, c.subtype.c_str(), name);
        EXPECT_EQ(std::string(name), c.then) << c.subtype;
    }
    // A body bearing a name does not take it from the session.
    ho::set_name(ho::objects_of_part(part_).front(), "DRILLING");
    char name[CAM_DEFAULT_NAME_SIZE] = {};
    CAM_ask_default_name(cls().opr, "DRILLING", name);
    EXPECT_STREQ(name, "DRILLING");
}

TEST_F(CamSession, ATemplateMakesAnObjectWithItsValues) {
    init();
    // The templates used below come from this table, so it has to be loaded before any of them is
    // asked for.
    ASSERT_EQ(OPT_load(opt(), kSmallOpt), 1);
    const unsigned int tmpl = OPT_ask_template(opt(), "alpha", "ROUGH", cls().opr);
    ASSERT_NE(tmpl, 0u);
    EXPECT_EQ(OM_ask_class(tmpl), cls().param);
    void* made = PARAM_create_object(ptr(tmpl), "ROUGH");
    ASSERT_NE(made, nullptr);
    CAM_object_set_type_names(made, "alpha", "ROUGH");
    // Has to come before the next call, which takes the values from the template set here and
    // refuses an object that has none.
    CAM_object_set_template(made, ptr(tmpl));
    CAM_object_init_from_template(made);
    EXPECT_EQ(OM_ask_object_class(made), cls().mmcop);
    EXPECT_TRUE(OM_is_subclass(OM_ask_object_class(made), cls().tagged));
    const unsigned int t = OM_ask_object_tag(made);
    EXPECT_EQ(ho::require(t).name.str(), "ROUGH");
    EXPECT_EQ(row(t).type_name, "alpha");
    // The object remembers its template by tag, and the values are then compared with those of
    // that template's row.
    EXPECT_EQ(row(t).made_from, tmpl);
    EXPECT_EQ(row(t).params, row(tmpl).params);
    ASSERT_EQ(row(t).params.size(), 3u);
    // 1.25 is exact in binary, so a plain comparison is enough.
    EXPECT_EQ(row(t).params[1].r, 1.25);
    EXPECT_EQ(row(t).params[2].s, "two words");

    // Type names up to what a part file keeps.
    const std::string longest(host::cam::kMaxTypeName, 't');
    EXPECT_EQ(raised([&] { CAM_object_set_type_names(made, longest.c_str(), "ROUGH"); }), 0);
    // The type name is valid and the subtype is one character too long. Since type_name is still
    // the longest name afterwards, the refused call wrote neither of the two.
    EXPECT_EQ(raised([&] { CAM_object_set_type_names(made, "alpha", (longest + "t").c_str()); }),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(row(t).type_name, longest);
    EXPECT_EQ(row(t).subtype_name, "ROUGH");

    // Refusals: not a template, a bad name, no template to take values from.
    const unsigned int setup = SETUP_ask_current_setup();
    EXPECT_EQ(raised([&] { PARAM_create_object(ptr(setup), "X"); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised([&] { PARAM_create_object(ptr(tmpl), ""); }), HOST_ERR_BAD_ARGUMENT);
    // 31 characters, one more than a name may have.
    EXPECT_EQ(raised([&] { PARAM_create_object(ptr(tmpl), std::string(31, 'A').c_str()); }), HOST_ERR_BAD_ARGUMENT);
    // The setup's template went with the table it was in; a library object
    // never had one.
    EXPECT_EQ(raised([&] { CAM_object_init_from_template(ptr(setup)); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] {
                  CAM_object_init_from_template(CAM_session_ask_library_object(CAM_session_ask_current(), "LIBRARY_TOOL"));
              }),
              HOST_ERR_BAD_ARGUMENT);
    // A body of the part has a class that can be asked for, but that class does not descend from
    // the tagged class of this application.
    EXPECT_EQ(raised([&] { OM_ask_object_class(ptr(block_)); }), 0);
    EXPECT_FALSE(OM_is_subclass(OM_ask_object_class(ptr(block_)), cls().tagged));
}

TEST_F(CamSession, AnUntaggedObjectHasAClassButNoTag) {
    init();
    // The template is filed under OPR_c, while its MAKES line names the class of the object to be
    // made, PATH_ude_c.
    ASSERT_EQ(OPT_load(opt(), "TYPE ev\n TEMPLATE OPR_c EVENT\n  MAKES PATH_ude_c\n END\nEND\n"), 1);
    const unsigned int tmpl = OPT_ask_template(opt(), "ev", "EVENT", cls().opr);
    // Read after the template has been made, so a change in it could come only from the creation
    // below.
    const unsigned int next = ho::next_tag();
    int status = 0;
    // Set before the object exists, so that undoing to this mark has to remove the object itself.
    const unsigned int before = UNDO_JQ_set_mark(1, "before", &status);
    void* made = PARAM_create_object(ptr(tmpl), "EVENT");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ho::next_tag(), next);  // no tag handed out
    EXPECT_EQ(OM_ask_object_class(made), cls().ude);
    EXPECT_FALSE(OM_is_subclass(OM_ask_object_class(made), cls().tagged));
    // Asking for the tag raises an error; it does not answer 0.
    EXPECT_EQ(raised([&] { OM_ask_object_tag(made); }), HOST_ERR_DEAD_TAG);
    CAM_object_set_template(made, ptr(tmpl));
    // The template has no values, and taking none from it is no error.
    EXPECT_EQ(raised([&] { CAM_object_init_from_template(made); }), 0);
    // Undo takes its changes back, then the object itself.
    const unsigned int named = UNDO_JQ_set_mark(1, "named", &status);
    CAM_object_set_type_names(made, "ev", "EVENT");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(named, nullptr), 0);
    // The row is reached through the pointer because the fixture's row() needs a tag, which this
    // object lacks. The local name hides that function for the rest of the test.
    const auto* row = host::cam::pointed(host::Call("test", nullptr), made, false).row;
    EXPECT_EQ(row->type_name, "");
    // The template was set before the mark "named" and stays; the type names were set after it and
    // are gone.
    EXPECT_EQ(row->made_from, tmpl);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before, nullptr), 0);
    // The pointer now serves as a mere handle: the call finds that nothing living stands behind it
    // and raises an error.
    EXPECT_EQ(raised([&] { OM_ask_object_class(made); }), HOST_ERR_DEAD_TAG);
}

TEST_F(CamSession, ReinitReloadsTheTemplateSet) {
    init();
    CAM_session_t s = CAM_session_ask_current();
    ASSERT_EQ(OPT_load(opt(), kSmallOpt), 1);
    // Without a set named, the session goes back to its own: the four shipped types replace alpha
    // and beta.
    CAM_session_reinit(s);
    EXPECT_EQ(types(opt()).size(), 4u);

    // The second step names a set: a path of a file of its own.
    const std::string file = write_file("set.opt", kSmallOpt);
    // A set is named by its path without ".opt", so the last four characters are cut off.
    const std::string set = file.substr(0, file.size() - 4);
    CAM_session_reinit_with(s, set.c_str());
    EXPECT_EQ(types(opt()), (std::vector<std::string>{"alpha", "beta"}));
    char used[300] = {};
    EXPECT_EQ(CP_ask_template_set_used(used, sizeof used), 1);
    EXPECT_EQ(std::string(used), set);
    CAM_session_reinit(s);  // the set it took
    EXPECT_EQ(types(opt()), (std::vector<std::string>{"alpha", "beta"}));

    struct Case {
        std::string text;
        int code;
    };
    // A TYPE without its END: this file can be opened but not parsed.
    const std::string bad = write_file("bad.opt", "TYPE x\n");
    const Case cases[] = {
        {"/nonexistent/set", CAM_ERR_NO_TEMPLATE_FILE},
        {bad.substr(0, bad.size() - 4), CAM_ERR_BAD_OPT_TEXT},
        {std::string(CAM_TEMPLATE_SET_MAX + 1, 'a'), HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        // The longest text here is over CAM_TEMPLATE_SET_MAX characters, so the message shows the
        // first 40.
        EXPECT_EQ(raised([&] { CAM_session_reinit_with(s, c.text.c_str()); }), c.code) << c.text.substr(0, 40);
        // Each refusal has to leave both the table and the name of the set as they were; a table
        // emptied before the new file was read would show here.
        EXPECT_EQ(types(opt()), (std::vector<std::string>{"alpha", "beta"}));
        EXPECT_EQ(CP_ask_template_set_used(used, sizeof used), 1);
        EXPECT_EQ(std::string(used), set);
    }
    CAM_session_reinit_with(s, "");  // keeps the set
    EXPECT_EQ(CP_ask_template_set_used(used, sizeof used), 1);
    EXPECT_EQ(std::string(used), set);
    EXPECT_EQ(raised([] { CAM_session_reinit(nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { CAM_session_reinit_with(s, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(CamSession, UndoTakesTheSessionAndItsChangesBack) {
    int status = 0;
    // Counted before the session exists, to be compared after the outer of the two marks has been
    // undone.
    const std::size_t live = ho::live_objects().size();
    const unsigned int before_init = UNDO_JQ_set_mark(1, "init", &status);
    init();
    const unsigned int mark = UNDO_JQ_set_mark(1, "edit", &status);
    CP_set_part_geom_color(100);
    ASSERT_EQ(OPT_load(opt(), kSmallOpt), 1);
    // The directory and the name go to OPT_add_type separately, so the call below cuts the
    // directory from the front of the path and ".opt" from its end, which leaves "more".
    const std::string file = write_file("more.opt", "TYPE gamma\nEND\n");
    ASSERT_EQ(OPT_add_type(opt(), ::testing::TempDir().c_str(),
                           file.substr(::testing::TempDir().size(), file.size() - ::testing::TempDir().size() - 4).c_str()),
              0);
    // An added type goes behind those already in the table; OPT_load, by contrast, replaces them.
    EXPECT_EQ(types(opt()).back(), "gamma");
    // One step back over three changes of different kinds: a preference, the load of a table and
    // the added type.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(CP_ask_part_geom_color(), 36);
    EXPECT_EQ(types(opt()), (std::vector<std::string>{"setup", "mill_planar", "drill", "user_defined"}));
    // The earlier mark lies before init(), so the session goes too, with its setup and every other
    // object made since.
    ASSERT_EQ(UNDO_JQ_undo_to_mark(before_init, nullptr), 0);
    EXPECT_EQ(CAM_session_ask_current(), nullptr);
    EXPECT_EQ(SETUP_ask_current_setup(), 0u);
    EXPECT_EQ(ho::live_objects().size(), live);
}

}  // namespace cam_session_test
