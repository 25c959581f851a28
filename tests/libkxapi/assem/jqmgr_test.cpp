// The product-data manager through the interface: the frame over every
// operation, the start of an external program's session, and a user
// program's whole story on one database file, read again by a second
// process.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assem_fixture.h"
#include "host/apps/clone/clone.h"
#include "host/apps/modeling/udf/udf.h"
#include "host/control/control.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/support/support.h"
#include "kx_jqmgr.h"
#include "kx_misc.h"
#include "tests/support/fresh_process.h"

namespace hc = host::control;
namespace fs = std::filesystem;

namespace {

using assem_fixture::AssemTest;

// Gives each test a database path in the fixture's directory and the environment of a user
// program. The file is only named here: a test has to call KX_JQMGR_initialize itself before the
// manager's operations answer. The helpers copy what the interface returns into standard
// containers and free the original, so tests hold no interface memory through them.
class Jqmgr : public AssemTest {
protected:
    void SetUp() override {
        AssemTest::SetUp();
        db_ = path("pdm.db");
        // The name has to be in place before a test starts the manager, since the start reads it
        // and answers JQMGR_ERR_NO_DATABASE without it.
        hc::set_env("JQMGR_SERVER", db_);
        hc::set_env_kind(RTENV_KIND_USER_PROGRAM);
    }
    void TearDown() override {
        hc::unset_env("JQMGR_SERVER");
        AssemTest::TearDown();
    }
    // Needs a running session. A failed conversion is recorded against the test, and a name still
    // null becomes an empty string. With autolock on, the conversion also locks the revision,
    // which one test below relies on.
    std::string file_of_cli(const std::string& cli) {
        char* name = nullptr;
        EXPECT_EQ(KX_JQMGR_convert_name_from_cli(cli.c_str(), &name), 0) << cli;
        std::string out = name ? name : "";
        KX_free(name);
        return out;
    }
    // The master file of a manager revision, written as a block part.
    void write_master(const std::string& cli, const char* edge) {
        // The manager decides where the master file lies, so its path is asked for and its
        // directory made before the part is created there. The revision must already be filed.
        const std::string file = file_of_cli(cli);
        fs::create_directories(fs::path(file).parent_path());
        tag part = NULL_TAG;
        // A failed ASSERT leaves only this helper; the calling test goes on to its next line.
        ASSERT_EQ(KX_PART_new(file.c_str(), 1, &part), 0);
        double corner[3] = {0, 0, 0};
        // The edge lengths are passed as text; with edge "64" the block measures 64 by 30 by 12.
        const char* edges[3] = {edge, "30", "12"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block1(0, corner, edges, &feature), 0);
        ASSERT_EQ(KX_PART_save(), 0);
    }
    // Takes over the list: it is freed here, so the caller must not use or free the pointer again.
    // A count of 0 with a null list gives an empty vector.
    static std::vector<tag> tags(int n, tag* list) {
        std::vector<tag> out(list, list + n);
        KX_free(list);
        return out;
    }
    // The strings are copied before the array and its elements are freed together, so the caller's
    // pointer is dead afterwards.
    static std::vector<std::string> texts(int n, char** list) {
        std::vector<std::string> out(list, list + n);
        KX_free_string_array(n, list);
        return out;
    }
    std::string rev_id(tag revision) {
        char rev[KX_JQMGR_TEXT_BUFSIZE] = "?";
        EXPECT_EQ(KX_JQMGR_ask_part_revision_id(revision, rev), 0);
        return rev;
    }
    std::string db_;
};

// ---- the frame over every operation ----

// Outputs a row fills, preset to values that no clearing leaves behind.
struct Outs {
    // This field is an input as well as an output: many rows pass 77 as the object they ask about.
    tag t = 77;
    int n = 5;
    int i = 9;
    logical l = 3;
    // The address 0x10 is only compared, never followed or freed; it merely has to differ from
    // null so that a clearing shows.
    tag* tl = reinterpret_cast<tag*>(0x10);
    char** sl = reinterpret_cast<char**>(0x10);
    char** sl2 = reinterpret_cast<char**>(0x10);
    char* s = reinterpret_cast<char*>(0x10);
    char b1[KX_JQMGR_FILE_BUFSIZE] = "zz";
    char b2[KX_JQMGR_FILE_BUFSIZE] = "zz";
};
// Each bit stands for one field of Outs, so a row can combine them: kCount | kTags is 2 + 4 = 6
// and means that n becomes 0 and tl becomes null. kInt belongs to i and kText to s.
enum Cleared : unsigned { kNone = 0, kTag = 1, kCount = 2, kTags = 4, kTexts = 8, kTexts2 = 16, kBuf1 = 32, kBuf2 = 64,
                          kInt = 128, kText = 256 };

// The test makes the host routine raise a code, runs the call on fresh outputs, and then compares
// those outputs with the cleared bits.
struct FrameRow {
    const char* name;
    const char* host;  // the manager routine the export reaches
    unsigned cleared;
    std::function<int(Outs&)> call;
};

// The host routine is not always named like the export: set_default_folder fails through
// JQMGR_ask_object_type, and convert_name_from_cli through JQMGR_decode_cli_part_file. A wrong
// name here would leave the raised code without effect on that row. Rows marked kNone must leave
// their outputs untouched on failure. The table is built once, on first use.
const std::vector<FrameRow>& frame_rows() {
    static const std::vector<FrameRow> rows = {
        {"encode_part_filename", "JQMGR_encode_part_filename", kNone,
         [](Outs& o) { return KX_JQMGR_encode_part_filename("N", "A", nullptr, nullptr, o.b1); }},
        {"decode_part_filename", "JQMGR_decode_part_filename", kNone,
         [](Outs& o) { return KX_JQMGR_decode_part_filename("x.prt", o.b1, o.b2, nullptr, nullptr); }},
        {"convert_name_from_cli", "JQMGR_decode_cli_part_file", kNone,
         [](Outs& o) { return KX_JQMGR_convert_name_from_cli("x.prt", &o.s); }},
        {"convert_name_to_cli", "JQMGR_convert_name_to_cli", kNone,
         [](Outs& o) { return KX_JQMGR_convert_name_to_cli("x.prt", o.b1); }},
        {"invoke_pdm_server", "JQMGR_invoke_pdm_server", kInt | kText,
         [](Outs& o) { return KX_JQMGR_invoke_pdm_server(3, "", &o.i, &o.s); }},
        {"set_file_export_status", "JQMGR_set_export_file_status", kNone,
         [](Outs&) { return KX_JQMGR_set_file_export_status(1); }},
        {"ask_file_export_status", "JQMGR_ask_export_file_status", kNone,
         [](Outs& o) { return KX_JQMGR_ask_file_export_status(&o.l); }},
        {"set_user_role", "JQMGR_set_user_role", kNone, [](Outs&) { return KX_JQMGR_set_user_role("designer"); }},
        {"ask_user_role", "JQMGR_ask_user_role", kNone, [](Outs& o) { return KX_JQMGR_ask_user_role(o.b1); }},
        {"ask_export_directory", "JQMGR_ask_export_directory", kNone,
         [](Outs& o) { return KX_JQMGR_ask_export_directory(o.t, o.b1); }},
        {"ask_dependent_files", "JQMGR_ask_dependent_files", kNone,
         [](Outs& o) { return KX_JQMGR_ask_dependent_files("x.prt", &o.n, &o.sl); }},
        {"set_default_folder", "JQMGR_ask_object_type", kNone, [](Outs& o) { return KX_JQMGR_set_default_folder(o.t); }},
        {"new_part_from_template", "JQMGR_new_part_from_template", kTag,
         [](Outs& o) { return KX_JQMGR_new_part_from_template("x.prt", "n", "", &o.t); }},
        {"ask_root_folder", "JQMGR_ask_root_folder", kTag, [](Outs& o) { return KX_JQMGR_ask_root_folder(&o.t); }},
        {"list_folder_contents", "JQMGR_list_folder_contents", kCount | kTags,
         [](Outs& o) { return KX_JQMGR_list_folder_contents(o.t, &o.n, &o.tl); }},
        {"ask_object_type", "JQMGR_ask_object_type", kNone, [](Outs& o) { return KX_JQMGR_ask_object_type(o.t, &o.i); }},
        {"ask_folder_name", "JQMGR_ask_folder_name", kBuf1, [](Outs& o) { return KX_JQMGR_ask_folder_name(o.t, o.b1); }},
        {"add_to_folder", "JQMGR_add_to_folder", kNone, [](Outs& o) { return KX_JQMGR_add_to_folder(o.t, o.t); }},
        {"ask_part_tag", "JQMGR_ask_part_tag", kTag, [](Outs& o) { return KX_JQMGR_ask_part_tag("N", &o.t); }},
        {"ask_part_number", "JQMGR_ask_part_number", kBuf1, [](Outs& o) { return KX_JQMGR_ask_part_number(o.t, o.b1); }},
        {"list_part_revisions", "JQMGR_list_part_revisions", kCount | kTags,
         [](Outs& o) { return KX_JQMGR_list_part_revisions(o.t, &o.n, &o.tl); }},
        {"ask_part_revision_id", "JQMGR_ask_part_revision_id", kBuf1,
         [](Outs& o) { return KX_JQMGR_ask_part_revision_id(o.t, o.b1); }},
        {"list_part_rev_files", "JQMGR_list_partrev_files", kCount | kTexts | kTexts2,
         [](Outs& o) { return KX_JQMGR_list_part_rev_files(o.t, &o.n, &o.sl, &o.sl2); }},
        {"partrev_where_used", "JQMGR_partrev_where_used", kCount | kTags,
         [](Outs& o) { return KX_JQMGR_partrev_where_used(o.t, &o.n, &o.tl); }},
        {"list_config_rules", "JQMGR_list_config_rules", kNone,
         [](Outs& o) { return KX_JQMGR_list_config_rules(&o.n, &o.sl); }},
        {"ask_config_rule", "JQMGR_ask_config_rule", kBuf1, [](Outs& o) { return KX_JQMGR_ask_config_rule(o.b1); }},
        {"set_config_rule", "JQMGR_set_config_rule", kNone,
         [](Outs&) { return KX_JQMGR_set_config_rule("Latest Working"); }},
        {"ask_configured_rev", "JQMGR_ask_configured_rev", kTag,
         [](Outs& o) { return KX_JQMGR_ask_configured_rev(o.t, &o.t); }},
        {"ask_part_name_desc", "JQMGR_ask_part_name_desc", kBuf1 | kBuf2,
         [](Outs& o) { return KX_JQMGR_ask_part_name_desc(o.t, o.b1, o.b2); }},
        {"set_part_name_desc", "JQMGR_set_part_name_desc", kNone,
         [](Outs& o) { return KX_JQMGR_set_part_name_desc(o.t, "n", "d"); }},
        {"validate_part_rev", "JQMGR_validate_part_rev", kNone,
         [](Outs& o) { return KX_JQMGR_validate_part_rev("N", "A", "n", "d", 0, &o.i); }},
        {"assign_part_number", "JQMGR_assign_part_number", kNone,
         [](Outs& o) { return KX_JQMGR_assign_part_number("part", "", o.b1, &o.l); }},
        {"assign_part_rev", "JQMGR_assign_part_rev", kNone,
         [](Outs& o) { return KX_JQMGR_assign_part_rev("N", "", o.b1, &o.l); }},
        {"assign_new_dset_name", "JQMGR_ask_new_appdata_name", kNone,
         [](Outs& o) { return KX_JQMGR_assign_new_dset_name("N", "A", "text", "", 0, o.b1, &o.l); }},
        {"assign_copy_dset_name", "JQMGR_ask_saveas_appdata_name", kNone,
         [](Outs& o) { return KX_JQMGR_assign_copy_dset_name("N", "A", "M", "A", "text", "", 0, o.b1, &o.l); }},
        {"set_autolock_status", "JQMGR_set_autolock_status", kNone,
         [](Outs&) { return KX_JQMGR_set_autolock_status(1); }},
        {"ask_autolock_status", "JQMGR_ask_autolock_status", kNone,
         [](Outs& o) { return KX_JQMGR_ask_autolock_status(&o.l); }},
    };
    return rows;
}

// Checks both directions: a marked output must be cleared, and an unmarked one must still hold its
// preset. For partrev_where_used, n must be 0 and tl null while t is still 77, so a row that
// clears too much fails as well.
void expect_cleared(const FrameRow& row, const Outs& o) {
    const Outs fresh;
    EXPECT_EQ(o.t, row.cleared & kTag ? NULL_TAG : fresh.t);
    EXPECT_EQ(o.n, row.cleared & kCount ? 0 : fresh.n);
    EXPECT_EQ(o.tl, row.cleared & kTags ? nullptr : fresh.tl);
    EXPECT_EQ(o.sl, row.cleared & kTexts ? nullptr : fresh.sl);
    EXPECT_EQ(o.sl2, row.cleared & kTexts2 ? nullptr : fresh.sl2);
    EXPECT_EQ(o.i, row.cleared & kInt ? 0 : fresh.i);
    EXPECT_EQ(o.s, row.cleared & kText ? nullptr : fresh.s);
    EXPECT_STREQ(o.b1, row.cleared & kBuf1 ? "" : "zz");
    EXPECT_STREQ(o.b2, row.cleared & kBuf2 ? "" : "zz");
}

TEST_F(Jqmgr, EveryOperationFollowsTheManagerFrame) {
    // Ties the table to the number of framed exports; adding or removing a row means changing this
    // count.
    ASSERT_EQ(frame_rows().size(), 37u);
    // Before initialisation: 641049, outputs already cleared.
    kx_reset_session_for_tests();
    // This discards the host state that SetUp prepared, so the environment kind is set again here
    // and the database name before the third stage.
    hc::reset();
    hc::set_env_kind(RTENV_KIND_USER_PROGRAM);
    for (const FrameRow& row : frame_rows()) {
        SCOPED_TRACE(row.name);
        // Every call gets new outputs; reused ones would carry the clearings of the row before.
        Outs o;
        EXPECT_EQ(row.call(o), 641049);
        expect_cleared(row, o);
    }
    // Initialised, no manager session: 641106.
    ASSERT_EQ(KX_initialize(), 0);
    for (const FrameRow& row : frame_rows()) {
        SCOPED_TRACE(row.name);
        Outs o;
        EXPECT_EQ(row.call(o), 641106);
        expect_cleared(row, o);
    }
    // With a session, the manager's failure 920001 comes back as 943001 and
    // another raised code unchanged.
    hc::set_env("JQMGR_SERVER", db_);
    // The third stage needs a live session, because without one each call would stop at 641106 and
    // never reach the host routine that is made to fail.
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    for (int code : {920001, 920004}) {
        for (const FrameRow& row : frame_rows()) {
            SCOPED_TRACE(row.name);
            // The code is raised for this row's routine only and dropped after the call. Left in
            // place, it could reach a later row that shares the routine, as set_default_folder and
            // ask_object_type do.
            hc::raise_on(row.host, code);
            Outs o;
            EXPECT_EQ(row.call(o), code == 920001 ? 943001 : code);
            expect_cleared(row, o);
            hc::clear_scripts();
        }
    }
    EXPECT_EQ(KX_JQMGR_terminate(), 0);
}

// The ten exports without checks work before initialisation.
TEST_F(Jqmgr, HooksAndDisplayNeedNoSession) {
    kx_reset_session_for_tests();
    hc::reset();
    // The unary plus turns the captureless lambda into a plain function pointer, which can be
    // registered and later compared with the one handed back.
    auto number = +[](const char*, char* out) {
        std::strcpy(out, "HK-1");
        return 0;
    };
    KX_JQMGR_new_part_no_fn_t got = nullptr;
    EXPECT_EQ(KX_JQMGR_ask_new_part_no(&got), 0);
    // With no routine registered, the question still succeeds and answers null.
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(KX_JQMGR_reg_new_part_no(number), 0);
    EXPECT_EQ(KX_JQMGR_ask_new_part_no(&got), 0);
    EXPECT_EQ(got, number);
    auto trans = +[](const char*, char*) { return 0; };
    EXPECT_EQ(KX_JQMGR_set_clone_auto_trans(trans), 0);
    // The routine set through the manager's interface is read back from the clone module, so this
    // shows that the two share one setting.
    EXPECT_EQ(ASSY_clone_ask_auto_trans_fn(), trans);
    EXPECT_EQ(KX_JQMGR_set_dialog_display(0), 0);
    EXPECT_EQ(JQMGR_ask_dialog_display(), 0);
}

// ---- the start ----

TEST_F(Jqmgr, TheStartAnswersTheManagersResult) {
    // The status and the active flag are listed separately because success does not imply a
    // session: inside the interactive session the start answers 0 and leaves none active.
    struct Case {
        const char* what;
        int env;
        int scripted;  // -1: the real start
        int status;
        bool active;
    };
    const Case cases[] = {
        {"the database opens", RTENV_KIND_USER_PROGRAM, -1, 0, true},
        {"a result of 0 is no session", RTENV_KIND_USER_PROGRAM, 0, 641106, false},
        {"another result", RTENV_KIND_USER_PROGRAM, 7, 7, false},
        {"inside the interactive session", 3, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the session a previous case may have left. This has to happen before the journal is
        // cleared, or this quit would be counted with those of the start under test.
        JQMGR_quit_session();
        hc::set_env_kind(c.env);
        // The scripted result stands in for the manager's real start. In the interactive case the
        // value 4 is never seen: the status stays 0 because the manager's start is not called at
        // all.
        if (c.scripted >= 0) hc::return_status("JQMGR_initialise", c.scripted);
        hc::clear_journal();
        EXPECT_EQ(KX_JQMGR_initialize(0, nullptr), c.status);
        EXPECT_EQ(RTENV_ask_jqmanager_active(), c.active ? 1 : 0);
        EXPECT_EQ(hc::call_count("JQMGR_initialise"), c.env == 3 ? 0 : 1);
        // A start that fails quits the manager session once on its way out; results 0 and 7 both
        // take that path, as statuses 641106 and 7.
        EXPECT_EQ(hc::call_count("JQMGR_quit_session"), c.status != 0 ? 1 : 0);
        EXPECT_EQ(hc::call_count("ENV_set_variable"), 2);
        // The order matters as well as the count: the module has to be initialised before the
        // variables are set.
        EXPECT_TRUE(hc::called_before("SM_init_module", "ENV_set_variable"));
        hc::clear_scripts();
        // Each start counted one more nesting level.
        EXPECT_EQ(KX_terminate(), 0);
    }
    // A second start in one program runs the manager's start again.
    hc::set_env_kind(RTENV_KIND_USER_PROGRAM);
    hc::clear_journal();
    // Neither start is short-cut because a session already runs, so both the argument module and
    // the manager are started twice. The two ends that follow pair with the two starts.
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    EXPECT_EQ(hc::call_count("JQMGR_initialise"), 2);
    EXPECT_EQ(hc::call_count("ARG_init_module"), 2);
    EXPECT_EQ(KX_JQMGR_terminate(), 0);
    EXPECT_EQ(KX_terminate(), 0);
}

// The arguments are read only by the manager's start: the interface's own
// refusal comes first, and inside the interactive session they are not
// looked at. A bad count or vector is refused before the manager starts,
// with the interface's nesting counted as after a failed start.
TEST_F(Jqmgr, TheStartLooksAtItsArgumentsOnlyToStartTheManager) {
    // A real vector of three names goes with one of the negative counts, so that only the count
    // can be the reason for that refusal.
    char prog[] = "kxprog";
    char* argv3[] = {prog, prog, prog};
    struct Case {
        const char* what;
        int env;
        int argc;
        char** argv;
        int status;
    };
    // The count is judged before the vector: -2 with a null vector answers 1105004, the code for
    // the count, and not 1105005. A count of 3 without a vector gets as far as the second check.
    const Case cases[] = {
        {"inside the session, a negative count", 3, -2, nullptr, 0},
        {"inside the session, three without a vector", 3, 3, nullptr, 0},
        {"a negative count", RTENV_KIND_USER_PROGRAM, -2, argv3, 1105004},
        {"a negative count without a vector", RTENV_KIND_USER_PROGRAM, -2, nullptr, 1105004},
        {"three without a vector", RTENV_KIND_USER_PROGRAM, 3, nullptr, 1105005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hc::set_env_kind(c.env);
        hc::clear_journal();
        EXPECT_EQ(KX_JQMGR_initialize(c.argc, c.argv), c.status);
        // Both counts stay at zero in each case, which shows that the refusal comes before the
        // arguments are handed on and before the manager is touched.
        EXPECT_EQ(hc::call_count("ARG_init_module"), 0);
        EXPECT_EQ(hc::call_count("JQMGR_initialise"), 0);
        EXPECT_EQ(RTENV_ask_jqmanager_active(), 0);
        EXPECT_EQ(KX_terminate(), 0);  // the one level the start counted
    }
    // Once the interface was ended, its refusal wins over bad arguments.
    hc::set_env_kind(RTENV_KIND_USER_PROGRAM);
    ASSERT_EQ(KX_terminate(), 0);  // the fixture's level: the session ends
    ASSERT_EQ(KX_is_initialized(), 0);
    hc::clear_journal();
    // The same arguments gave 1105004 in the loop above; now 1105002 comes back, because the state
    // of the interface is checked first.
    EXPECT_EQ(KX_JQMGR_initialize(-2, nullptr), 1105002);
    EXPECT_EQ(hc::call_count("ARG_init_module"), 0);
}

// A damaged file gives its code and no session; the frame answers 641106 after.
TEST_F(Jqmgr, ADamagedDatabaseOpensNoSession) {
    // The file must have content: SQLite takes an empty file for a new database, whereas 8192
    // bytes of '#' carry no database header.
    write(db_, std::string(8192, '#'));
    EXPECT_EQ(KX_JQMGR_initialize(0, nullptr), KX_JQMGR_ERR_DATABASE_DAMAGED);
    // The preset 5 makes the clearing visible, since a variable that was already null could not
    // show it.
    tag root = 5;
    EXPECT_EQ(KX_JQMGR_ask_root_folder(&root), 641106);
    EXPECT_EQ(root, NULL_TAG);
}

// ---- the user program's story ----

int g_terminate_runs = 0;
// The client pointer is the address of the test's own integer, which must outlive the end of the
// session. It receives the active state seen during the callback, while the counter shows how
// often the callback ran.
void on_terminate(const void*, void* client) {
    ++g_terminate_runs;
    *static_cast<int*>(client) = RTENV_ask_jqmanager_active();
}

// The steps depend on each other and run in order: folder, template, revisions, release, assembly,
// naming routines, end. The second half starts over in a fresh process, where only the database
// file links it to the first, so it looks objects up by number instead of reusing tags.
TEST_F(Jqmgr, AUserProgramFilesPartsAndASecondProcessFindsThem) {
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    logical active = 0;
    ASSERT_EQ(KX_is_jqmanager_active(&active), 0);
    EXPECT_EQ(active, 1);

    // Folder "Parts" becomes the default folder.
    int folder_tag = 0;
    char* reply = nullptr;
    ASSERT_EQ(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_NEW_FOLDER, "Parts", &folder_tag, &reply), 0);
    // The server call answers through an int, which carries the new folder's tag.
    const tag parts = static_cast<tag>(folder_tag);
    // This has to precede the new parts, because they are filed in the default folder at that
    // moment; the listings below expect the root to hold nothing but "Parts".
    ASSERT_EQ(KX_JQMGR_set_default_folder(parts), 0);

    // The template and part 100-200 with revisions A and B from it.
    tag tpl = NULL_TAG, part = NULL_TAG, again = NULL_TAG;
    // The record is made first because the master file's path comes from the manager. The file in
    // turn has to be written before another revision names this one as its template.
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/TPL/A", "template", "", &tpl), 0);
    write_master("@DB/TPL/A", "64");
    ASSERT_EQ(KX_PART_close_all(), 0);
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/100-200/A", "bracket", "@DB/TPL/A", &part), 0);
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/100-200/B", "bracket", "@DB/100-200/A", &again), 0);
    // Filing a second revision under a known number returns the existing part's tag instead of a
    // new one.
    EXPECT_EQ(again, part);
    EXPECT_TRUE(fs::exists(file_of_cli("@DB/100-200/B")));
    // Revision A was made from the template and B from A, so the equal size shows that the file's
    // content was passed on through both copies.
    EXPECT_EQ(fs::file_size(file_of_cli("@DB/100-200/B")), fs::file_size(file_of_cli("@DB/TPL/A")));
    char dset[KX_JQMGR_TEXT_BUFSIZE] = "untouched";
    logical modifiable = 0;
    ASSERT_EQ(KX_JQMGR_assign_new_dset_name("100-200", "B", "spec", "", 1, dset, &modifiable), 0);
    // With an empty name given, the manager builds one from number, revision and type, joined by
    // underscores.
    EXPECT_STREQ(dset, "100-200_B_spec");
    EXPECT_EQ(modifiable, 1);

    // Listings: the root holds Parts, Parts holds the template and the part.
    tag root = NULL_TAG;
    ASSERT_EQ(KX_JQMGR_ask_root_folder(&root), 0);
    int n = 0;
    tag* list = nullptr;
    ASSERT_EQ(KX_JQMGR_list_folder_contents(root, &n, &list), 0);
    // Only the folder appears here; parts filed in "Parts" are not repeated in the root.
    EXPECT_EQ(tags(n, list), std::vector<tag>{parts});
    char name[KX_JQMGR_TEXT_BUFSIZE];
    ASSERT_EQ(KX_JQMGR_ask_folder_name(parts, name), 0);
    EXPECT_STREQ(name, "Parts");
    ASSERT_EQ(KX_JQMGR_list_folder_contents(parts, &n, &list), 0);
    EXPECT_EQ(tags(n, list), (std::vector<tag>{tpl, part}));
    ASSERT_EQ(KX_JQMGR_list_part_revisions(part, &n, &list), 0);
    // The order is fixed as A, then B; the checks below use revs[0] for A and revs[1] for B.
    const std::vector<tag> revs = tags(n, list);
    ASSERT_EQ(revs.size(), 2u);
    EXPECT_EQ(rev_id(revs[0]), "A");
    EXPECT_EQ(rev_id(revs[1]), "B");
    char** files = nullptr;
    char** types = nullptr;
    ASSERT_EQ(KX_JQMGR_list_part_rev_files(revs[1], &n, &files, &types), 0);
    // The count is asserted before files[0] and files[1] are read. The two arrays run in parallel,
    // with the master file first and the dataset, its type added as extension, second.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::string(files[0]), file_of_cli("@DB/100-200/B"));
    EXPECT_EQ(fs::path(files[1]).filename().string(), "100-200_B_spec.spec");
    // texts() frees the type array, so only the file array is left to free on the next line.
    EXPECT_EQ(texts(n, types), (std::vector<std::string>{"master", "spec"}));
    KX_free_string_array(n, files);

    // The configured revision follows the rule.
    tag configured = NULL_TAG;
    ASSERT_EQ(KX_JQMGR_ask_configured_rev(part, &configured), 0);
    // Under the rule in force at the start the newest revision, B, is chosen. Once A is released
    // and the rule is "Latest Released", the answer falls back to A, because B was never released.
    EXPECT_EQ(configured, revs[1]);
    ASSERT_EQ(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_RELEASE, "@DB/100-200/A", &folder_tag, &reply), 0);
    ASSERT_EQ(KX_JQMGR_set_config_rule("Latest Released"), 0);
    ASSERT_EQ(KX_JQMGR_ask_configured_rev(part, &configured), 0);
    EXPECT_EQ(configured, revs[0]);

    // An assembly filed in the manager uses "@DB/100-200/B": saving it writes
    // the where-used link.
    tag assembly_part = NULL_TAG;
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/ASM-1/A", "frame", "", &assembly_part), 0);
    const std::string asm_file = file_of_cli("@DB/ASM-1/A");
    // The assembly was filed without a template, so its directory may not exist yet and is made
    // before the part is created in it.
    fs::create_directories(fs::path(asm_file).parent_path());
    tag assembly = NULL_TAG;
    ASSERT_EQ(KX_PART_new(asm_file.c_str(), 1, &assembly), 0);
    tag instance = NULL_TAG;
    load_status st{};
    const double at[3] = {0, 0, 0};
    // The component is given by its "@DB/" name rather than a file path, and the link is expected
    // to lead to that same revision.
    ASSERT_EQ(KX_ASSEM_add_part_to_assembly(assembly, "@DB/100-200/B", nullptr, nullptr, at,
                                            assem_fixture::kIdentity, 0, &instance, &st),
              0);
    free_status(st);
    ASSERT_EQ(KX_PART_save(), 0);
    tag* users = nullptr;
    ASSERT_EQ(KX_JQMGR_partrev_where_used(revs[1], &n, &users), 0);
    const std::vector<tag> used_by = tags(n, users);
    // Exactly one user is expected: the assembly names the revision once and is the only one to do
    // so.
    ASSERT_EQ(used_by.size(), 1u);
    char number[KX_JQMGR_TEXT_BUFSIZE];
    ASSERT_EQ(KX_JQMGR_ask_part_number(used_by[0], number), 0);
    EXPECT_STREQ(number, "ASM-1");
    // Asks the same link from the other side: the assembly's dependents are the file of the
    // revision it uses.
    ASSERT_EQ(KX_JQMGR_ask_dependent_files("@DB/ASM-1/A", &n, &files), 0);
    EXPECT_EQ(texts(n, files), std::vector<std::string>{file_of_cli("@DB/100-200/B")});

    // Registered routines name the new numbers and the save-as dataset.
    KX_JQMGR_reg_new_part_no(+[](const char* type, char* out) {
        // The routine writes into a buffer it does not own, so the length is bounded by the size
        // the interface gives for it. "BRK" becomes "BRK-0042".
        std::snprintf(out, KX_JQMGR_TEXT_BUFSIZE, "%s-0042", type);
        return 0;
    });
    KX_JQMGR_reg_saveas_dataset_name(+[](const char*, const char*, const char* number, const char* rev,
                                         const char* type, char* out) {
        std::snprintf(out, KX_JQMGR_TEXT_BUFSIZE, "copy of %s/%s %s", number, rev, type);
        return 0;
    });
    ASSERT_EQ(KX_JQMGR_assign_part_number("BRK", "", number, &modifiable), 0);
    EXPECT_STREQ(number, "BRK-0042");
    // A number named by the registered routine comes back as not modifiable.
    EXPECT_EQ(modifiable, 0);
    ASSERT_EQ(KX_JQMGR_assign_copy_dset_name("100-200", "B", "100-201", "A", "spec", "", 0, dset, &modifiable), 0);
    // The routine receives the new number and revision in its third and fourth arguments, hence
    // "100-201" and "A" here and not the source's "100-200" and "B".
    EXPECT_STREQ(dset, "copy of 100-201/A spec");
    KX_JQMGR_reg_new_part_no(nullptr);
    ASSERT_EQ(KX_JQMGR_assign_part_number("BRK", "", number, &modifiable), 0);
    // With the routine removed by registering null, the manager counts for itself. It starts at 1,
    // so the number the routine named did not use up one of its own.
    EXPECT_STREQ(number, "000001");

    // The routines registered for the end run while the session still stands.
    int active_at_end = -1;
    g_terminate_runs = 0;
    CALLBACK_add_to_list(CALLBACK_ask_reason_number("JQII: terminate"), on_terminate, &active_at_end);
    ASSERT_EQ(KX_JQMGR_terminate(), 0);
    EXPECT_EQ(g_terminate_runs, 1);
    EXPECT_EQ(active_at_end, 1);
    EXPECT_EQ(RTENV_ask_jqmanager_active(), 0);

    // A second process on the same file.
    kxtest::fresh_process();
    // Database name and environment kind are set anew for the fresh process before its start reads
    // them.
    hc::set_env("JQMGR_SERVER", db_);
    hc::set_env_kind(RTENV_KIND_USER_PROGRAM);
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    tag found = NULL_TAG;
    ASSERT_EQ(KX_JQMGR_ask_part_tag("100-200", &found), 0);
    ASSERT_EQ(KX_JQMGR_list_part_revisions(found, &n, &list), 0);
    const std::vector<tag> revs2 = tags(n, list);
    ASSERT_EQ(revs2.size(), 2u);
    char rule[KX_JQMGR_TEXT_BUFSIZE];
    ASSERT_EQ(KX_JQMGR_ask_config_rule(rule), 0);
    EXPECT_STREQ(rule, "Latest Released");
    ASSERT_EQ(KX_JQMGR_ask_configured_rev(found, &configured), 0);
    // Both the rule and the released mark of A must have been stored for this to hold; losing
    // either would change the answer.
    EXPECT_EQ(configured, revs2[0]);
    ASSERT_EQ(KX_JQMGR_partrev_where_used(revs2[1], &n, &users), 0);
    EXPECT_EQ(tags(n, users).size(), 1u);
    char desc[KX_JQMGR_TEXT_BUFSIZE];
    ASSERT_EQ(KX_JQMGR_ask_part_name_desc(found, name, desc), 0);
    EXPECT_STREQ(name, "bracket");
    EXPECT_EQ(KX_JQMGR_terminate(), 0);
}

// ---- names, objects and refusals ----

TEST_F(Jqmgr, NamesConvertBothWays) {
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    tag part = NULL_TAG;
    // Null is accepted for both the name and the template.
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/77-A/C", nullptr, nullptr, &part), 0);
    char dset[KX_JQMGR_TEXT_BUFSIZE];
    logical m = 0;
    // Filing the dataset first is what lets its file name be decoded to number, revision and type
    // further down.
    ASSERT_EQ(KX_JQMGR_assign_new_dset_name("77-A", "C", "pdf", "drawing", 1, dset, &m), 0);
    const std::string master = file_of_cli("@DB/77-A/C");
    char cli[KX_JQMGR_FILE_BUFSIZE], enc[KX_JQMGR_FILE_BUFSIZE];
    ASSERT_EQ(KX_JQMGR_convert_name_to_cli(master.c_str(), cli), 0);
    EXPECT_STREQ(cli, "@DB/77-A/C");
    // A file the manager does not hold is its own command-line form.
    ASSERT_EQ(KX_JQMGR_convert_name_to_cli("/tmp/loose.prt", cli), 0);
    EXPECT_STREQ(cli, "/tmp/loose.prt");
    ASSERT_EQ(KX_JQMGR_encode_part_filename("77-A", "C", "pdf", "drawing", enc), 0);
    // The file name is made from the dataset's name and its type, "drawing" and "pdf".
    EXPECT_EQ(fs::path(enc).filename().string(), "drawing.pdf");
    char number[KX_JQMGR_TEXT_BUFSIZE], rev[KX_JQMGR_TEXT_BUFSIZE], type[KX_JQMGR_TEXT_BUFSIZE],
        name[KX_JQMGR_TEXT_BUFSIZE];
    // One decoder takes three forms: the dataset's file, the master's file and the command-line
    // name. Only the first gives the type "pdf"; the other two mean the master.
    for (const std::string& given : {std::string(enc), master, std::string("@DB/77-A/C")}) {
        SCOPED_TRACE(given);
        ASSERT_EQ(KX_JQMGR_decode_part_filename(given.c_str(), number, rev, type, name), 0);
        EXPECT_STREQ(number, "77-A");
        EXPECT_STREQ(rev, "C");
        EXPECT_STREQ(type, given == enc ? "pdf" : "master");
    }
    // Leaving out type and name asks for the master file, which has to match the path that the
    // command-line name gave.
    ASSERT_EQ(KX_JQMGR_encode_part_filename("77-A", "C", nullptr, nullptr, enc), 0);
    EXPECT_EQ(std::string(enc), master);
    // Names longer than the buffers are refused where they are given.
    const std::string long_name = "@DB/" + std::string(140, 'n') + "/A";
    // The preset 9 shows that the tag is cleared even when the name is refused.
    tag refused = 9;
    EXPECT_EQ(KX_JQMGR_new_part_from_template(long_name.c_str(), nullptr, nullptr, &refused),
              KX_JQMGR_ERR_NAME_TOO_LONG);
    EXPECT_EQ(refused, NULL_TAG);
    // The limit holds for a part's name as well: 133 characters are already too many.
    EXPECT_EQ(KX_JQMGR_set_part_name_desc(part, std::string(133, 'd').c_str(), ""), KX_JQMGR_ERR_NAME_TOO_LONG);
    EXPECT_EQ(KX_JQMGR_terminate(), 0);
}

TEST_F(Jqmgr, ObjectsAndRulesAnswerFromTheirRows) {
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    tag part = NULL_TAG, root = NULL_TAG;
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/5-5/A", nullptr, nullptr, &part), 0);
    ASSERT_EQ(KX_JQMGR_ask_root_folder(&root), 0);
    int n = 0;
    tag* list = nullptr;
    ASSERT_EQ(KX_JQMGR_list_part_revisions(part, &n, &list), 0);
    // at() throws on an empty list, where plain indexing would read past its end.
    const tag rev = tags(n, list).at(0);
    // This is a part of the modelling session that the manager does not hold, so its tag is valid
    // but unknown to the manager.
    const tag block = new_part("loose.prt");
    struct Case {
        const char* what;
        tag object;
        int type;
        int set_default;
    };
    // Asking the type of a foreign or null tag succeeds with 0. Making the same tag the default
    // folder is an error, because only a folder will do.
    const Case cases[] = {
        {"a folder", root, KX_JQMGR_FOLDER, 0},
        {"a part", part, KX_JQMGR_PART, KX_JQMGR_ERR_NOT_A_FOLDER},
        {"a revision", rev, KX_JQMGR_REVISION, KX_JQMGR_ERR_NOT_A_FOLDER},
        {"a part file", block, 0, KX_JQMGR_ERR_NOT_A_FOLDER},
        {"no object", NULL_TAG, 0, KX_JQMGR_ERR_NOT_A_FOLDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from -1 makes an answered 0 different from an output that was never written.
        int type = -1;
        ASSERT_EQ(KX_JQMGR_ask_object_type(c.object, &type), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(KX_JQMGR_set_default_folder(c.object), c.set_default);
    }
    // Rules and roles: the known ones are taken, others refused, nothing changed.
    char** rules = nullptr;
    ASSERT_EQ(KX_JQMGR_list_config_rules(&n, &rules), 0);
    EXPECT_EQ(texts(n, rules), (std::vector<std::string>{"Latest Working", "Latest Released"}));
    EXPECT_EQ(KX_JQMGR_set_config_rule("Newest"), KX_JQMGR_ERR_UNKNOWN_RULE);
    char text[KX_JQMGR_TEXT_BUFSIZE];
    ASSERT_EQ(KX_JQMGR_ask_config_rule(text), 0);
    // The refused rule left the previous one in force.
    EXPECT_STREQ(text, "Latest Working");
    ASSERT_EQ(KX_JQMGR_set_user_role("viewer"), 0);
    // The viewer role blocks both changing a part and making a new one, while changing the role
    // itself still works, as the return to "designer" below shows.
    EXPECT_EQ(KX_JQMGR_set_part_name_desc(part, "n", "d"), KX_JQMGR_ERR_READ_ONLY_ROLE);
    tag refused = NULL_TAG;
    EXPECT_EQ(KX_JQMGR_new_part_from_template("@DB/5-6/A", nullptr, nullptr, &refused), KX_JQMGR_ERR_READ_ONLY_ROLE);
    // An unknown role answers with the same code as an unknown rule, and the role stays "viewer".
    EXPECT_EQ(KX_JQMGR_set_user_role("owner"), KX_JQMGR_ERR_UNKNOWN_RULE);
    ASSERT_EQ(KX_JQMGR_ask_user_role(text), 0);
    EXPECT_STREQ(text, "viewer");
    // A duplicate revision and a folder within itself are refused.
    ASSERT_EQ(KX_JQMGR_set_user_role("designer"), 0);
    // The role had to be lifted first: as a viewer the same call would be refused for the role and
    // never get to the duplicate check.
    EXPECT_EQ(KX_JQMGR_new_part_from_template("@DB/5-5/A", nullptr, nullptr, &refused), KX_JQMGR_ERR_DUPLICATE);
    EXPECT_EQ(KX_JQMGR_add_to_folder(root, root), 670004);
    // Export directory only while export is on; autolock locks what opens.
    ASSERT_EQ(KX_JQMGR_ask_export_directory(rev, text), 0);
    // Export was on without being switched on in this test, as the successful question just before
    // shows.
    ASSERT_EQ(KX_JQMGR_set_file_export_status(0), 0);
    EXPECT_EQ(KX_JQMGR_ask_export_directory(rev, text), KX_JQMGR_ERR_EXPORT_OFF);
    ASSERT_EQ(KX_JQMGR_set_autolock_status(1), 0);
    logical lock = 0;
    ASSERT_EQ(KX_JQMGR_ask_autolock_status(&lock), 0);
    EXPECT_EQ(lock, 1);
    // The returned path is not needed; the call is made because converting the name opens the
    // revision, which autolock then locks for this process.
    file_of_cli("@DB/5-5/A");
    int holder = 0;
    char* reply = nullptr;
    ASSERT_EQ(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_LOCK_HOLDER, "@DB/5-5/A", &holder, &reply), 0);
    // The lock is held under the process number, so the holder must be the test's own process.
    EXPECT_EQ(holder, static_cast<int>(::getpid()));
    // Validation against the rows.
    int result = -1;
    // The mode changes what counts as right. In mode 0 the existing 5-5/A answers 4 and the unused
    // 5-5/B answers 0; in mode 1 the missing 5-5/B answers 4. An unknown number in mode 1 gives 3,
    // a number with a slash gives 1 and an empty revision gives 2.
    const struct {
        const char* number;
        const char* rev;
        int mode;
        int result;
    } checks[] = {{"5-5", "A", 0, 4}, {"5-5", "B", 0, 0}, {"5-5", "B", 1, 4}, {"9-9", "A", 1, 3}, {"a/b", "A", 0, 1},
                  {"5-5", "", 0, 2}};
    for (const auto& c : checks) {
        ASSERT_EQ(KX_JQMGR_validate_part_rev(c.number, c.rev, "", "", c.mode, &result), 0);
        EXPECT_EQ(result, c.result) << c.number << "/" << c.rev << " mode " << c.mode;
    }
    char next[KX_JQMGR_TEXT_BUFSIZE];
    ASSERT_EQ(KX_JQMGR_assign_part_rev("5-5", "", next, &lock), 0);
    // With no revision given, the next one follows the latest on file: A is there, so B comes
    // back.
    EXPECT_STREQ(next, "B");
    ASSERT_EQ(KX_JQMGR_assign_part_rev("5-5", "AZ", next, &lock), 0);
    // Letters carry like digits: in "AZ" the Z wraps to A and the A before it moves up to B,
    // giving "BA".
    EXPECT_STREQ(next, "BA");
    EXPECT_EQ(KX_JQMGR_terminate(), 0);
}

// A null output gives the host's code through the frame.
TEST_F(Jqmgr, NullOutputsGiveTheHostsCode) {
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    // This export clears its output before anything else, so the clearing has to pass over a null
    // pointer for the host's code to come back.
    EXPECT_EQ(KX_JQMGR_ask_root_folder(nullptr), 670002);
    EXPECT_EQ(KX_JQMGR_ask_part_tag(nullptr, nullptr), 670002);
    EXPECT_EQ(KX_JQMGR_ask_object_type(NULL_TAG, nullptr), 670002);
    EXPECT_EQ(KX_JQMGR_set_config_rule(nullptr), 670002);
    // Two null outputs and a null object together still give the code for the null pointer.
    EXPECT_EQ(KX_JQMGR_list_folder_contents(NULL_TAG, nullptr, nullptr), 670002);
    EXPECT_EQ(KX_JQMGR_terminate(), 0);
}

// A user program's start needs the database named: without JQMGR_SERVER
// the start answers the manager's code and no session runs; named, the
// same start opens it.
TEST_F(Jqmgr, TheStartNeedsTheDatabaseNamed) {
    // Takes away the name that SetUp put in place.
    hc::unset_env("JQMGR_SERVER");
    EXPECT_EQ(KX_JQMGR_initialize(0, nullptr), JQMGR_ERR_NO_DATABASE);
    EXPECT_EQ(RTENV_ask_jqmanager_active(), 0);
    // The failed start must not have created a file.
    EXPECT_FALSE(fs::exists(db_));
    // The failed start still counted one nesting level, which is given back before the next start.
    EXPECT_EQ(KX_terminate(), 0);
    hc::set_env("JQMGR_SERVER", db_);
    ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
    EXPECT_EQ(RTENV_ask_jqmanager_active(), 1);
    EXPECT_TRUE(fs::exists(db_));
    EXPECT_EQ(KX_JQMGR_terminate(), 0);
}

}  // namespace
