// The OPT object of the session: its listings against a small template
// file, loading and extending it, its template objects, and the keys of
// the session's template files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cam_fixture.h"
#include "host/apps/machining/cam.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"

namespace {

using namespace camtest;
using Names = std::vector<std::string>;

// Two types: a milling type with templates of three kinds, a turning type
// with one operation.
constexpr const char* kFixture =
    "# fixture\n"
    "TYPE mill\n"
    "  TEMPLATE OPR_c ROUGH\n"
    "    MAKES MMCOP_c\n"
    "    REAL depth_per_cut 2.5\n"
    "  END\n"
    "  TEMPLATE OPR_c FINISH\n"
    "  END\n"
    "  TEMPLATE NCTASK_c PROGRAM\n"
    "  END\n"
    "  TEMPLATE NCGEOM_c MCS\n"
    "  END\n"
    "END\n"
    "TYPE turn\n"
    "  TEMPLATE OPR_c FACE\n"
    "  END\n"
    "END\n";

// Taken before and after a call, this count shows whether the call left an undo mark behind. The
// tests here expect equal counts after refused loads as well as after successful queries.
std::size_t marks() { return host::undo::marks().size(); }

class Opt : public CamTest {
protected:
    // The count starts at -1, so a listing that never set it would not pass for an empty one by
    // accident. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    static Names types() {
        int n = -1;
        char** names = nullptr;
        EXPECT_EQ(KX_CAM_opt_ask_types(&n, &names), 0);
        return take(n, names);
    }
    static int subtypes(const char* type, int kind, Names* out) {
        int n = -1;
        // A deliberately non-null start value: a call that reports zero names must also write a
        // null list, or the check below fails.
        char** names = reinterpret_cast<char**>(&n);
        const int st = KX_CAM_opt_ask_subtypes(type, kind, &n, &names);
        if (n == 0) EXPECT_EQ(names, nullptr);
        *out = take(n, names);
        // The status is returned unchecked, so the same helper serves the rows that succeed and
        // the rows that are refused.
        return st;
    }
};

TEST_F(Opt, TheShippedSetListsItsTypesAndOperationTemplates) {
    ASSERT_NO_FATAL_FAILURE(session());
    EXPECT_EQ(types(), (Names{"setup", "mill_planar", "drill", "user_defined"}));
    Names subs;
    EXPECT_EQ(subtypes("mill_planar", 1, &subs), 0);
    EXPECT_EQ(subs, (Names{"PLANAR_MILL", "PLANAR_PROFILE", "FACE_MILLING", "FACE_MILLING_AREA"}));
}

TEST_F(Opt, TheFixturesListingsByTypeAndKind) {
    ASSERT_NO_FATAL_FAILURE(session());
    ASSERT_EQ(KX_CAM_reinit_opt(kFixture), 0);
    EXPECT_EQ(types(), (Names{"mill", "turn"}));
    struct Row {
        const char* type;
        int kind;
        // Kind 1 selects the OPR_c templates of the fixture, 2 the NCTASK_c one and 5 the NCGEOM_c
        // one, in the order of the text. Kinds 0 and 3 are accepted but match nothing here, which
        // is status 0 with an empty list and not an error.
        Names subtypes;
    } rows[] = {
        {"mill", 1, {"ROUGH", "FINISH"}},
        {"mill", 2, {"PROGRAM"}},
        {"mill", 5, {"MCS"}},
        {"mill", 0, {}},
        {"mill", 3, {}},
        {"turn", 1, {"FACE"}},
        {"turn", 2, {}},
    };
    for (const Row& r : rows) {
        Names subs;
        EXPECT_EQ(subtypes(r.type, r.kind, &subs), 0) << r.type << " " << r.kind;
        EXPECT_EQ(subs, r.subtypes) << r.type << " " << r.kind;
    }
}

TEST_F(Opt, SubtypesRefuseAnUnknownTypeAndAKindWithoutClass) {
    ASSERT_NO_FATAL_FAILURE(session());
    ASSERT_EQ(KX_CAM_reinit_opt(kFixture), 0);
    struct Row {
        const char* type;
        int kind;
        // An unknown or null type is found only after the error handler is armed, while kinds 6
        // and -1 are turned away before that. "MILL" and "mil" show that the type must match in
        // case and in full.
        bool framed;  // refused inside the frame
    } rows[] = {{"MILL", 1, true},  {"mil", 1, true},   {"", 1, true},
                {nullptr, 1, true}, {"mill", 6, false}, {"mill", -1, false}};
    for (const Row& r : rows) {
        // Cleared for each row, so that the handler count below belongs to this row's call alone.
        ctl::clear_journal();
        Names subs;
        EXPECT_EQ(subtypes(r.type, r.kind, &subs), 1345000) << (r.type ? r.type : "null") << " " << r.kind;
        EXPECT_TRUE(subs.empty());
        EXPECT_EQ(ctl::call_count("ERROR_set_handler") > 0, r.framed);
    }
    EXPECT_EQ(ctl::log_lines(), Names{});
}

TEST_F(Opt, ListingsWithoutAnOptObjectRaise1345001) {
    ASSERT_NO_FATAL_FAILURE(session());
    // Destroys only the OPT object and keeps the session, so the calls below get past finding a
    // session and fail on the missing table.
    host::objects::destroy(OM_ask_object_tag(CAM_session_ask_opt(CAM_session_ask_current())));
    // Non-zero start values here and for the object below, so the zero and NULL_TAG expected later
    // prove that the failing calls cleared their outputs.
    int n = 5;
    char** names = nullptr;
    EXPECT_EQ(KX_CAM_opt_ask_types(&n, &names), 1345001);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KX_CAM_opt_ask_subtypes("drill", 1, &n, &names), 1345001);
    tag object = 5;
    EXPECT_EQ(KX_CAM_opt_ask_object(1, "drill", "DRILLING", &object), 1345001);
    EXPECT_EQ(object, NULL_TAG);
    // "x.opt" was never written, so this code, and not the one for an absent file, shows that the
    // missing object is reported first. Adding extends an existing object; only the load below
    // creates one.
    EXPECT_EQ(KX_CAM_opt_add_type("x.opt"), 1345001);
    EXPECT_EQ(ctl::log_lines(), Names{});
    // A load makes a new one.
    EXPECT_EQ(KX_CAM_reinit_opt(kFixture), 0);
    EXPECT_EQ(types(), (Names{"mill", "turn"}));
}

TEST_F(Opt, TextThatDoesNotParseLeavesTheTableAndAnswersTheHostsCode) {
    ASSERT_NO_FATAL_FAILURE(session());
    ASSERT_EQ(KX_CAM_reinit_opt(kFixture), 0);
    const std::size_t before = marks();
    // The first text has one END, which closes the template and leaves the type open; the second
    // declares "mill" twice; the third closes something never opened. After the second, a load
    // that kept what it had read would list "mill" alone instead of "mill" and "turn".
    for (const char* text : {"TYPE broken\n  TEMPLATE OPR_c A\nEND\n", "TYPE mill\nEND\nTYPE mill\nEND\n", "END\n"}) {
        EXPECT_EQ(KX_CAM_reinit_opt(text), CAM_ERR_BAD_OPT_TEXT) << text;
        EXPECT_EQ(types(), (Names{"mill", "turn"}));
        EXPECT_EQ(marks(), before);
    }
    EXPECT_EQ(KX_CAM_reinit_opt(""), 0) << "an empty table";
    EXPECT_EQ(types(), Names{});
}

TEST_F(Opt, TheTemplateObjectOfAKindTypeAndSubtype) {
    ASSERT_NO_FATAL_FAILURE(session());
    ASSERT_EQ(KX_CAM_reinit_opt(kFixture), 0);
    const std::size_t before = marks();
    tag rough = NULL_TAG;
    ctl::clear_journal();
    ASSERT_EQ(KX_CAM_opt_ask_object(1, "mill", "ROUGH", &rough), 0);
    // The query sets a mark of its own, named after itself, and has removed it by the time it
    // returns, as the count below shows.
    EXPECT_STREQ(ctl::calls("UNDO_JQ_set_mark")[0].text, "KX_CAM_opt_ask_object");
    EXPECT_EQ(marks(), before);
    ASSERT_NE(rough, NULL_TAG);
    EXPECT_EQ(KX_CAM_is_tag_a_tag(rough), 1);
    EXPECT_TRUE(OM_is_subclass(OM_ask_class(rough), OM_ask_class_of_name("PARAM_c")));
    struct Row {
        int kind;
        const char* type;
        const char* subtype;
        int code;
        bool found;
    } rows[] = {
        {2, "mill", "PROGRAM", 0, true},       {1, "mill", "PROGRAM", 0, false},
        {1, "turn", "ROUGH", 0, false},        {1, "none", "ROUGH", 0, false},
        {6, "mill", "ROUGH", 1345000, false},  {7, "mill", "ROUGH", 1345000, false},
        {-1, "mill", "ROUGH", 1345000, false},
    };
    // A template that does not exist is no error here: PROGRAM is found as kind 2, but asking for
    // it as kind 1 gives status 0 and NULL_TAG. Even the unknown type "none" gives 0, unlike in
    // the subtype listing. Kind 6 is refused with the output cleared, whereas 7 and -1 leave the
    // caller's 99 in place.
    for (const Row& r : rows) {
        tag t = 99;
        EXPECT_EQ(KX_CAM_opt_ask_object(r.kind, r.type, r.subtype, &t), r.code) << r.kind << " " << r.subtype;
        if (r.kind == 7 || r.kind == -1) {
            EXPECT_EQ(t, static_cast<tag>(99)) << "refused before the checks";
            continue;
        }
        EXPECT_EQ(t != NULL_TAG, r.found) << r.kind << " " << r.subtype;
    }
}

TEST_F(Opt, AddTypeTakesTheTypesOfATemplateFile) {
    ASSERT_NO_FATAL_FAILURE(session());
    ASSERT_EQ(KX_CAM_reinit_opt(kFixture), 0);
    std::filesystem::create_directory("more");
    write_file("more/wire.opt", "TYPE wire_edm\n  TEMPLATE OPR_c WIRE_ROUGH\n    MAKES WEMCOP_c\n  END\nEND\n");
    ctl::clear_journal();
    EXPECT_EQ(KX_CAM_opt_add_type("more/wire.opt"), 0);
    // The mark's name lacks the "opt_" of the function's name, so a search for marks by function
    // name would miss it.
    EXPECT_STREQ(ctl::calls("UNDO_JQ_set_mark")[0].text, "KX_CAM_add_type");
    EXPECT_EQ(types(), (Names{"mill", "turn", "wire_edm"}));
    Names subs;
    EXPECT_EQ(subtypes("wire_edm", 1, &subs), 0);
    EXPECT_EQ(subs, Names{"WIRE_ROUGH"});
    // Counted after the successful add; the three failures below, a type already present, an
    // absent file and an unclosed type, must neither add a mark nor change the table.
    const std::size_t before = marks();
    EXPECT_EQ(KX_CAM_opt_add_type("more/wire.opt"), CAM_ERR_TYPE_EXISTS);
    EXPECT_EQ(KX_CAM_opt_add_type("more/none.opt"), CAM_ERR_NO_TEMPLATE_FILE);
    write_file("bad.opt", "TYPE half\n");
    EXPECT_EQ(KX_CAM_opt_add_type("bad.opt"), CAM_ERR_BAD_OPT_TEXT);
    EXPECT_EQ(types(), (Names{"mill", "turn", "wire_edm"}));
    EXPECT_EQ(marks(), before);
}

TEST_F(Opt, FileInterfaceCodesBecomeNegativeStatuses) {
    ASSERT_NO_FATAL_FAILURE(session());
    // Codes 1020001 to 1020188 become the negative of their distance from 1020000, so 1020005
    // gives -5. The neighbours 1020000 and 1020189, and a code of another range, pass through
    // unchanged.
    struct Row {
        int code;
        int status;
    } rows[] = {{1020005, -5},      {1020001, -1},      {1020188, -188},
                {1020189, 1020189}, {1020000, 1020000}, {670004, 670004}};
    for (const Row& r : rows) {
        // The scripted status stops the call at its first step, so "more/wire.opt" need not exist,
        // and neither a mark nor the host's add may follow.
        ctl::return_status("CFI_split_filespec", r.code);
        ctl::clear_journal();
        EXPECT_EQ(KX_CAM_opt_add_type("more/wire.opt"), r.status) << r.code;
        EXPECT_EQ(ctl::call_count("OPT_add_type"), 0);
        EXPECT_EQ(ctl::call_count("UNDO_JQ_set_mark"), 0);
        ctl::clear_script("CFI_split_filespec");
    }
    // A name without extension: the second step refuses it, and what the
    // first handed out is freed.
    const std::size_t blocks = ctl::live_blocks();
    EXPECT_EQ(KX_CAM_opt_add_type("more/wire"), -4);
    EXPECT_EQ(ctl::live_blocks(), blocks);
}

// ---- Template keys -------------------------------------------------------------

class TemplateKeys : public CamTest {
protected:
    // The environment belongs to the process and outlives the fixture, so a variable left set
    // would point later tests at this test's scratch directory.
    void TearDown() override {
        unsetenv("KX_CAM_TEMPLATE_DIR");
        CamTest::TearDown();
    }
    static Names keys(int (*ask)(int*, char***), int expected = 0) {
        int n = -1;
        char** names = reinterpret_cast<char**>(&n);
        EXPECT_EQ(ask(&n, &names), expected);
        if (n == 0) EXPECT_EQ(names, nullptr);
        return take(n, names);
    }
};

TEST_F(TemplateKeys, TheShippedFilesKeysInFileOrder) {
    ASSERT_NO_FATAL_FAILURE(session());
    EXPECT_EQ(keys(KX_CAM_opt_ask_post_names),
              (Names{"MILL_3_AXIS", "MILL_4_AXIS", "LATHE_2_AXIS", "WIRE_EDM_4_AXIS"}));
    EXPECT_EQ(keys(KX_CAM_opt_ask_clsf_names), (Names{"CLSF_STANDARD", "CLSF_BCL", "CLSF_ISO", "CLSF_IDEAS"}));
    EXPECT_EQ(keys(KX_CAM_opt_ask_doc_names), (Names{"OPERATION_LIST", "TOOL_LIST", "PROGRAM_SUMMARY"}));
}

TEST_F(TemplateKeys, AFileWithoutKeysGivesNoneAndABadOneItsCode) {
    // The shipped set in a directory of its own, with a post-processor file
    // of comments only and a CLSF file whose key does not parse.
    ASSERT_NO_FATAL_FAILURE(session());
    // The location of the shipped files is known only through a running session, which is why one
    // is started first and then dropped by fresh(). The variable has to be set before the second
    // session starts, so that it takes its files from the copy.
    const std::filesystem::path shipped =
        std::filesystem::path(CAM_session_ask_post_template(CAM_session_ask_current())).parent_path();
    std::filesystem::copy(shipped, "set");
    write_file("set/post_templates.dat", "# no post-processors\n\n");
    write_file("set/clsf_templates.dat", "[CLSF STANDARD]\n");
    fresh();
    setenv("KX_CAM_TEMPLATE_DIR", std::filesystem::absolute("set").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(session());
    const std::size_t before = marks();
    // Each query reads its own file: comments alone give an empty list and status 0, the key with
    // a space in it gives an error, and the untouched document file still lists its keys.
    EXPECT_EQ(keys(KX_CAM_opt_ask_post_names), Names{});
    EXPECT_EQ(keys(KX_CAM_opt_ask_clsf_names, CAM_ERR_BAD_TEMPLATE_KEYS), Names{});
    EXPECT_EQ(keys(KX_CAM_opt_ask_doc_names), (Names{"OPERATION_LIST", "TOOL_LIST", "PROGRAM_SUMMARY"}));
    EXPECT_EQ(marks(), before);
}

}  // namespace
