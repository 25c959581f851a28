// Cloning into the product-data manager: an assembly cloned under manager
// names becomes new parts and revisions with their item data and opens
// back through its "@DB/..." names; non-master types listed, changed and
// applied to a manager part's datasets; refusals that leave nothing behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/apps/clone/clone.h"
#include "host/control/control.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/support/support.h"
#include "kx_clone.h"
#include "kx_jqmgr.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_fixture.h"

namespace hc = host::control;
namespace fs = std::filesystem;

namespace {

using assem_fixture::AssemTest;

// Reads the file in binary, so two results compare byte for byte with no newline translation. A
// file that cannot be opened gives an empty string, the same as an empty file, so a caller that
// cares about existence must check it separately.
std::string bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes over the returned array: the strings are copied first, then the list is released with
// KX_free_string_array. With n == 0 the result is empty and nothing is freed, so the list may be
// null.
std::vector<std::string> texts(int n, char** list) {
    std::vector<std::string> out(list, list + n);
    if (n != 0) KX_free_string_array(n, list);
    return out;
}

// The fixture points the manager at a database in the test's own directory but does not start a
// session. A test calls start_manager() itself, which lets it look at the state before a session
// exists.
class ClonePdm : public AssemTest {
protected:
    // The base SetUp runs first because path() belongs to it. JQMGR_SERVER has to be in place
    // before start_manager(), whose initialize call is given no database name of its own.
    void SetUp() override {
        AssemTest::SetUp();
        db_ = path("pdm.db");
        hc::set_env("JQMGR_SERVER", db_);
        hc::set_env_kind(RTENV_KIND_USER_PROGRAM);
    }
    // Ends things in the reverse order of their making: the clone operation, then the manager
    // session, then the environment and the base fixture. KX_CLONE_terminate() also answers 0 with
    // no operation defined, so tests that ended theirs need no flag here; the session does,
    // through started_.
    void TearDown() override {
        KX_CLONE_terminate();
        if (started_) KX_JQMGR_terminate();
        hc::unset_env("JQMGR_SERVER");
        AssemTest::TearDown();
    }
    // Builds the assembly and saves it, because a clone copies files from disk, then keeps the
    // bytes of the four files. Call it before cloning, or expect_originals_unchanged() has nothing
    // to compare with. A failed ASSERT leaves this helper but not the test that called it.
    void make_saved_assembly() {
        make_assembly();
        int n = 0;
        tag* parts = nullptr;
        int* codes = nullptr;
        ASSERT_EQ(KX_PART_save_all(&n, &parts, &codes), 0);
        KX_free(parts);
        KX_free(codes);
        for (const char* f : {"top.prt", "sub.prt", "block.prt", "pin.prt"}) saved_[f] = bytes_of(path(f));
    }
    void expect_originals_unchanged() {
        for (const auto& [f, b] : saved_) EXPECT_EQ(bytes_of(path(f)), b) << f;
    }
    // Turns a name such as "@DB/T-700/A" into the file name the manager uses for it. A refused
    // name fails the test and gives an empty string, as name then stays null.
    std::string file_of_cli(const std::string& cli) {
        char* name = nullptr;
        EXPECT_EQ(KX_JQMGR_convert_name_from_cli(cli.c_str(), &name), 0) << cli;
        std::string out = name ? name : "";
        KX_free(name);
        return out;
    }
    // Folds any refusal into NULL_TAG, so tests can use it to check that a part is absent as well
    // as to fetch one.
    tag part_tag(const char* number) {
        tag part = NULL_TAG;
        return KX_JQMGR_ask_part_tag(number, &part) == 0 ? part : NULL_TAG;
    }
    // Answers a tag only when the part has exactly one revision. With none or several it gives
    // NULL_TAG, so a clone that filed an extra revision shows up in the calls that use the result.
    tag revision_of(const char* number) {
        int n = 0;
        tag* revs = nullptr;
        EXPECT_EQ(KX_JQMGR_list_part_revisions(part_tag(number), &n, &revs), 0) << number;
        const tag r = n == 1 ? revs[0] : NULL_TAG;
        KX_free(revs);
        return r;
    }
    std::pair<std::string, std::string> name_desc(const char* number) {
        // The buffers start as "?" so that one the call leaves unwritten cannot pass for an empty
        // text, which is a real expected value: B-720 has the name "".
        char name[KX_JQMGR_TEXT_BUFSIZE] = "?", desc[KX_JQMGR_TEXT_BUFSIZE] = "?";
        EXPECT_EQ(KX_JQMGR_ask_part_name_desc(part_tag(number), name, desc), 0) << number;
        return {name, desc};
    }
    // The files and types of a revision, master first.
    std::vector<std::pair<std::string, std::string>> rev_files(tag revision) {
        int n = 0;
        char **files = nullptr, **types = nullptr;
        EXPECT_EQ(KX_JQMGR_list_part_rev_files(revision, &n, &files, &types), 0);
        std::vector<std::pair<std::string, std::string>> out;
        // The two arrays run in parallel, so entry i of files belongs to entry i of types. Both
        // are released inside texts().
        const auto f = texts(n, files), t = texts(n, types);
        for (int i = 0; i < n; ++i) out.emplace_back(f[i], t[i]);
        return out;
    }
    // The item data a clone gave a part (type, owner, group), read from the
    // database's own rows.
    std::vector<std::string> item_of(const char* number) {
        // Opens the database read-only beside the running session, so the check cannot alter what
        // it inspects. A part number without an item row gives an empty vector, which differs from
        // any expected three-string list.
        sqlite3* db = nullptr;
        std::vector<std::string> out;
        EXPECT_EQ(sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT i.type, i.owner, i.grp FROM part_item i JOIN part p ON p.id = i.part "
                           "WHERE p.number = ?1",
                           -1, &s, nullptr);
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the binding does not depend on
        // how long the caller's string lives.
        sqlite3_bind_text(s, 1, number, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < 3; ++c) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
        // The statement is finalized before the close, since sqlite3_close() refuses a connection
        // that still has one open.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    // Asks through the host-level call, whose strings and array are released one by one with
    // SM_free, unlike the KX lists that texts() hands to KX_free_string_array.
    std::vector<std::string> non_master_types() {
        int n = 0;
        char** types = nullptr;
        EXPECT_EQ(JQMGR_list_non_master_types(&n, &types), 0);
        std::vector<std::string> out(types, types + n);
        for (int i = 0; i < n; ++i) SM_free(types[i]);
        SM_free(types);
        return out;
    }
    // TOP, SUB and BLOCK into the manager as T-700, S-710 and B-720 (PIN
    // retained), with item data: defaults for all, TOP's own name and type.
    void define_manager_clone() {
        // Fills in an operation but does not perform it, so the caller can still choose a dry run
        // and a log file. The operation must not exist yet, or initialise refuses.
        ASSERT_EQ(KX_CLONE_initialise(2), 0);
        load_status st{};
        ASSERT_EQ(KX_CLONE_add_assembly(path("top.prt").c_str(), &st), 0);
        // A retained part keeps its file and needs no new name, which is why PIN has no set_naming
        // call below.
        ASSERT_EQ(KX_CLONE_set_action(path("pin.prt").c_str(), ASSY_CLONE_DISP_RETAIN, 0), 0);
        ASSERT_EQ(KX_CLONE_set_naming(path("top.prt").c_str(), ASSY_CLONE_NAMING_USER, "@DB/T-700/A"), 0);
        ASSERT_EQ(KX_CLONE_set_naming(path("sub.prt").c_str(), ASSY_CLONE_NAMING_USER, "@DB/S-710/A"), 0);
        ASSERT_EQ(KX_CLONE_set_naming(path("block.prt").c_str(), ASSY_CLONE_NAMING_USER, "@DB/B-720/A"), 0);
        // Defaults serve the parts without a value of their own. S-710 therefore gets the type
        // "Component", while T-700 gets "Assembly" from its own setting below; owner and group
        // stay common to both.
        ASSERT_EQ(KX_CLONE_set_def_pdm_desc("cloned from the native tree"), 0);
        ASSERT_EQ(KX_CLONE_set_def_item_type("Component"), 0);
        ASSERT_EQ(KX_CLONE_set_def_owner("kpetrova"), 0);
        ASSERT_EQ(KX_CLONE_set_def_group("fixtures"), 0);
        // The folder must already be known to the manager by the time of the perform, which
        // otherwise ends with KX_JQMGR_ERR_NOT_FOUND.
        ASSERT_EQ(KX_CLONE_set_def_folder("Clones"), 0);
        ASSERT_EQ(KX_CLONE_set_pdm_name(path("top.prt").c_str(), "welding fixture"), 0);
        ASSERT_EQ(KX_CLONE_set_item_type(path("top.prt").c_str(), "Assembly"), 0);
    }
    void start_manager() {
        ASSERT_EQ(KX_JQMGR_initialize(0, nullptr), 0);
        // Reached only when initialize succeeded, because ASSERT_EQ returns on failure. TearDown
        // then ends just the sessions that were really started.
        started_ = true;
    }
    std::string db_;
    bool started_ = false;
    std::map<std::string, std::string> saved_;
};

// A full name is the master file of a revision, made or still to be made.
TEST_F(ClonePdm, FullNamesAreTheManagersMasterFiles) {
    EXPECT_EQ(JQMGR_is_hookup_full_name((db_ + ".files/K-1/A/K-1.prt").c_str()), 0);  // no database yet
    start_manager();
    tag part = NULL_TAG;
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/K-1/A", "", "", &part), 0);
    // The expected layout under the database is number/revision/number.prt, for example
    // K-1/A/K-1.prt. The cases vary one piece at a time: another leaf name, a level too few, a
    // level too many.
    const std::string dir = db_ + ".files/";
    const struct {
        std::string name;
        unsigned char full;
    } cases[] = {
        {file_of_cli("@DB/K-1/A"), 1},
        {dir + "K-2/B/K-2.prt", 1},  // a revision still to be made
        {dir + "K-2/B/K-3.prt", 0},  // not its part's master
        {dir + "K-2/K-2.prt", 0},
        {dir + "K-2/B/C/K-2.prt", 0},
        {path("top.prt"), 0},
        {"@DB/K-1/A", 0},  // the command-line form
    };
    for (const auto& c : cases) EXPECT_EQ(JQMGR_is_hookup_full_name(c.name.c_str()), c.full) << c.name;
}

TEST_F(ClonePdm, AnAssemblyClonedIntoTheManagerIsFiledWithItsItemDataAndOpensBack) {
    make_saved_assembly();
    // Measured while the original assembly is still displayed; the reopened clone is compared with
    // these numbers at the end.
    double props_before[15];
    ASSY_ask_occ_mass_props(host::assembly::root_occurrence(), props_before);
    start_manager();
    int folder = 0;
    char* reply = nullptr;
    // The new folder's tag comes back through the integer argument and is cast to a tag when the
    // folder is listed below.
    ASSERT_EQ(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_NEW_FOLDER, "Clones", &folder, &reply), 0);

    // A dry run writes the log alone; the log then drives the clone.
    define_manager_clone();
    char* given = nullptr;
    int naming = -1;
    ASSERT_EQ(KX_CLONE_ask_naming(path("sub.prt").c_str(), &naming, &given), 0);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(std::string(given), "@DB/S-710/A");  // handed back in the command-line form
    KX_free(given);
    ASSERT_EQ(KX_CLONE_set_dryrun(1), 0);
    const std::string log = path("into.log");
    ASSERT_EQ(KX_CLONE_set_logfile(log.c_str()), 0);
    clone_naming_failures f{};
    ASSERT_EQ(KX_CLONE_perform_clone(&f), 0);
    // Neither the part record nor its master file may exist after a dry run, so the manager and
    // the disk are checked separately.
    EXPECT_EQ(part_tag("T-700"), NULL_TAG);
    EXPECT_FALSE(fs::exists(file_of_cli("@DB/T-700/A")));
    // The run from a log makes its own operation and is refused while another is defined, so the
    // dry run's operation has to end first.
    ASSERT_EQ(KX_CLONE_terminate(), 0);
    ASSERT_EQ(KX_CLONE_execute_log_file(1, log.c_str(), {0, 0}), 0);
    ASSERT_EQ(KX_CLONE_terminate(), 0);

    // Parts, revisions A, master files and item data.
    EXPECT_EQ(name_desc("T-700"), std::make_pair(std::string("welding fixture"), std::string("cloned from the native tree")));
    // B-720 was given no name and there is no default for one, so its name is empty, while the
    // description comes from the default.
    EXPECT_EQ(name_desc("B-720"), std::make_pair(std::string(""), std::string("cloned from the native tree")));
    EXPECT_EQ(item_of("T-700"), (std::vector<std::string>{"Assembly", "kpetrova", "fixtures"}));
    EXPECT_EQ(item_of("S-710"), (std::vector<std::string>{"Component", "kpetrova", "fixtures"}));
    EXPECT_EQ(part_tag("PIN"), NULL_TAG);  // retained: no manager part
    int n = 0;
    tag* in_folder = nullptr;
    ASSERT_EQ(KX_JQMGR_list_folder_contents(static_cast<tag>(folder), &n, &in_folder), 0);
    // The comparison depends on order: the folder must list the parts as the tree does, TOP, SUB,
    // BLOCK.
    EXPECT_EQ(std::vector<tag>(in_folder, in_folder + n),
              (std::vector<tag>{part_tag("T-700"), part_tag("S-710"), part_tag("B-720")}));
    KX_free(in_folder);
    const tag top_rev = revision_of("T-700"), sub_rev = revision_of("S-710"), block_rev = revision_of("B-720");
    EXPECT_EQ(rev_files(top_rev),
              (std::vector<std::pair<std::string, std::string>>{{file_of_cli("@DB/T-700/A"), "master"}}));
    // Where-used: BLOCK's new revision is used by both new assemblies.
    tag* parents = nullptr;
    ASSERT_EQ(KX_JQMGR_partrev_where_used(block_rev, &n, &parents), 0);
    std::vector<tag> users(parents, parents + n);
    KX_free(parents);
    // Both lists are sorted, so the order in which the manager reports the users does not matter.
    std::sort(users.begin(), users.end());
    std::vector<tag> expected{top_rev, sub_rev};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(users, expected);
    expect_originals_unchanged();

    // The clone opens by its manager name (converted from the command-line
    // form): the new children and PIN.
    ASSERT_EQ(KX_PART_close_all(), 0);
    tag top = NULL_TAG;
    load_status st{};
    ASSERT_EQ(KX_PART_open(file_of_cli("@DB/T-700/A").c_str(), &top, &st), 0);
    EXPECT_EQ(st.n_parts, 0);
    ASSERT_EQ(KX_PART_set_display_part(top), 0);
    const tag root = host::assembly::root_occurrence();
    const tag sub = assem_fixture::child_named(root, "S-710/A/S-710.prt");
    ASSERT_NE(sub, NULL_TAG);
    // BLOCK sits under both TOP and SUB, and both places must name the one new file. PIN, being
    // retained, is still found under its native path.
    EXPECT_NE(assem_fixture::child_named(root, "B-720/A/B-720.prt"), NULL_TAG);
    EXPECT_NE(assem_fixture::child_named(sub, "B-720/A/B-720.prt"), NULL_TAG);
    EXPECT_NE(assem_fixture::child_named(sub, path("pin.prt")), NULL_TAG);
    double props_after[15];
    ASSY_ask_occ_mass_props(root, props_after);
    // The tolerance has an absolute and a relative part: an expected 0 allows 1e-6, an expected
    // 1000 about 1e-3.
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(props_after[i], props_before[i], 1e-6 * (1 + std::abs(props_before[i]))) << i;
}

// The manager's list, changed by a request, decides which types the clone
// accepts; a manager part's datasets follow their copy flags.
TEST_F(ClonePdm, NonMasterTypesAreTheManagersAndDatasetsFollowTheirFlags) {
    make_saved_assembly();
    start_manager();
    EXPECT_EQ(non_master_types(), (std::vector<std::string>{"drawing", "analysis", "manufacturing"}));
    int count = 0;
    char* reply = nullptr;
    // The empty item between the two commas is not counted, so this request gives 2 types and not
    // 3.
    ASSERT_EQ(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_NON_MASTER_TYPES, "drawing,,nc_program", &count, &reply), 0);
    EXPECT_EQ(count, 2);
    // Refused: a type with a blank, and one of 133 characters; the list stays.
    for (const std::string bad : {std::string("drawing,bill of materials"), std::string(133, 'x')})
        EXPECT_EQ(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_NON_MASTER_TYPES, bad.c_str(), &count, &reply),
                  KX_JQMGR_ERR_BAD_NAME)
            << bad;
    // The accepted request replaces the whole list with one 132-character type, so the list has to
    // be set again before the check that follows.
    ASSERT_EQ(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_NON_MASTER_TYPES, std::string(132, 'y').c_str(), &count,
                                         &reply),
              0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_NON_MASTER_TYPES, "drawing,nc_program", &count, &reply), 0);
    EXPECT_EQ(non_master_types(), (std::vector<std::string>{"drawing", "nc_program"}));

    // SRC/A: the block as its master, with a drawing and an NC program.
    tag src = NULL_TAG;
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/SRC/A", "source", "", &src), 0);
    const std::string src_master = file_of_cli("@DB/SRC/A");
    // The test supplies the master file itself. The directory is created first, and copy_file
    // would throw if a master were already there.
    fs::create_directories(fs::path(src_master).parent_path());
    fs::copy_file(path("block.prt"), src_master);
    char dset[KX_JQMGR_TEXT_BUFSIZE] = "";
    logical modifiable = 0;
    // The returned dataset name is not used: both calls write to the same buffer, and the files
    // are found through rev_files() afterwards.
    ASSERT_EQ(KX_JQMGR_assign_new_dset_name("SRC", "A", "drawing", "", 1, dset, &modifiable), 0);
    ASSERT_EQ(KX_JQMGR_assign_new_dset_name("SRC", "A", "nc_program", "", 1, dset, &modifiable), 0);
    // Each dataset's text names its own type, so the copy can be recognised by content later. The
    // master is skipped to keep the block's part file intact.
    for (const auto& [file, type] : rev_files(revision_of("SRC")))
        if (type != "master") std::ofstream(file) << "the " << type << " of SRC/A";

    ASSERT_EQ(KX_CLONE_initialise(1), 0);
    ASSERT_EQ(KX_CLONE_add_part("@DB/SRC/A"), 0);
    // The list is built from its tail: drawing with flag 1 points to nc_program with flag 0, so
    // one call sets a type to be copied and one to be left.
    clone_nm_copy_entry nc{const_cast<char*>("nc_program"), 0, nullptr};
    clone_nm_copy_entry drawing{const_cast<char*>("drawing"), 1, &nc};
    ASSERT_EQ(KX_CLONE_set_def_nm_copy(&drawing), 0);
    clone_nm_copy_entry analysis{const_cast<char*>("analysis"), 1, nullptr};  // no longer the manager's
    EXPECT_EQ(KX_CLONE_set_def_nm_copy(&analysis), ASSY_CLONE_ERR_UNKNOWN_NM_TYPE);
    // The part is named as the operation holds it: the manager's full name.
    ASSERT_EQ(KX_CLONE_set_naming(src_master.c_str(), ASSY_CLONE_NAMING_USER, "@DB/DST/C"), 0);
    char* name = nullptr;
    // One step is enough to see that the held full name is handed out in command-line form. The
    // iteration has not reached its end, so stopping it answers 0.
    ASSERT_EQ(KX_CLONE_start_iteration(), 0);
    ASSERT_EQ(KX_CLONE_iterate(&name), 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), "@DB/SRC/A");
    KX_free(name);
    ASSERT_EQ(KX_CLONE_stop_iteration(), 0);
    clone_naming_failures f{};
    ASSERT_EQ(KX_CLONE_perform_clone(&f), 0);
    const auto files = rev_files(revision_of("DST"));
    ASSERT_EQ(files.size(), 2u);  // the master and the drawing; the NC program stays behind
    // The revision letter comes from the given name, so the clone of SRC/A is filed as revision C.
    EXPECT_EQ(files[0], std::make_pair(file_of_cli("@DB/DST/C"), std::string("master")));
    EXPECT_EQ(files[1].second, "drawing");
    EXPECT_EQ(fs::path(files[1].first).parent_path(), fs::path(file_of_cli("@DB/DST/C")).parent_path());
    EXPECT_EQ(bytes_of(files[1].first), "the drawing of SRC/A");
    ASSERT_EQ(KX_CLONE_terminate(), 0);

    // The retired entry point checks its list against the same types.
    const std::string top = path("top.prt"), log = path("r.log");
    // The valid type comes first and the unknown one second, so the refusal shows that the check
    // goes past the head of the list. Changing that second type to nc_program makes the same list
    // acceptable.
    clone_nm_copy_entry unknown{const_cast<char*>("analysis"), 1, nullptr};
    clone_nm_copy_entry known{const_cast<char*>("drawing"), 1, &unknown};
    EXPECT_EQ(KX_ASSEM_clone_create_log_file(top.c_str(), path("t2.prt").c_str(), log.c_str(), 1, 0, &known),
              ASSY_CLONE_ERR_UNKNOWN_NM_TYPE);
    unknown.type = const_cast<char*>("nc_program");
    EXPECT_EQ(KX_ASSEM_clone_create_log_file(top.c_str(), path("t2.prt").c_str(), log.c_str(), 1, 0, &known), 0);
    EXPECT_NE(bytes_of(log).find("nc_program"), std::string::npos);
}

// Refusals of the manager after the files were written: each removes what
// the perform wrote and files no row.
TEST_F(ClonePdm, AManagerRefusalLeavesNoFileAndNoRow) {
    make_saved_assembly();
    start_manager();
    tag existing = NULL_TAG;
    ASSERT_EQ(KX_JQMGR_new_part_from_template("@DB/OLD/A", "", "", &existing), 0);
    struct Case {
        const char* what;
        const char* pin_name;  // PIN's new name
        std::string item_name;
        const char* folder;
        int code;
    } cases[] = {
        {"a revision that exists", "@DB/OLD/A", "", "", ASSY_CLONE_ERR_TARGET_EXISTS},
        {"an item name past 132 characters", "@DB/P-1/A", std::string(133, 'n'), "", KX_JQMGR_ERR_BAD_NAME},
        {"a folder the manager lacks", "@DB/P-1/A", "", "Nowhere", KX_JQMGR_ERR_NOT_FOUND},
        {"an item name of 132 characters", "@DB/P-1/A", std::string(132, 'n'), "", 0},
    };
    // BLOCK gets a native name and PIN a manager name in one operation, so b2.prt shows whether a
    // refusal over PIN also undoes BLOCK's copy. The accepted case must stay last, because it
    // files P-1 and the earlier cases expect P-1 to be absent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(KX_CLONE_initialise(2), 0);
        ASSERT_EQ(KX_CLONE_add_part(path("block.prt").c_str()), 0);
        ASSERT_EQ(KX_CLONE_add_part(path("pin.prt").c_str()), 0);
        ASSERT_EQ(KX_CLONE_set_naming(path("block.prt").c_str(), ASSY_CLONE_NAMING_USER, path("b2.prt").c_str()), 0);
        ASSERT_EQ(KX_CLONE_set_naming(path("pin.prt").c_str(), ASSY_CLONE_NAMING_USER, c.pin_name), 0);
        ASSERT_EQ(KX_CLONE_set_pdm_name(path("pin.prt").c_str(), c.item_name.c_str()), 0);
        ASSERT_EQ(KX_CLONE_set_def_folder(c.folder), 0);
        clone_naming_failures f{};
        EXPECT_EQ(KX_CLONE_perform_clone(&f), c.code);
        EXPECT_EQ(fs::exists(path("b2.prt")), c.code == 0);
        EXPECT_EQ(fs::exists(file_of_cli("@DB/P-1/A")), c.code == 0);
        // The directory made for the revision has to go too, not just the file in it.
        EXPECT_EQ(fs::exists(fs::path(file_of_cli("@DB/P-1/A")).parent_path()), c.code == 0);
        EXPECT_EQ(part_tag("P-1") != NULL_TAG, c.code == 0);
        ASSERT_EQ(KX_CLONE_terminate(), 0);
    }
    // The last case's name is read back whole, so 132 characters are stored without being cut.
    EXPECT_EQ(name_desc("P-1").first, std::string(132, 'n'));
    expect_originals_unchanged();
}

}  // namespace

namespace {

// Non-master copy flags in a log: the manager's types are read back, any
// other type or flag stops the log at its line with nothing applied.
TEST_F(ClonePdm, LogNonMasterLinesAreCheckedAgainstTheManagersTypes) {
    make_saved_assembly();
    start_manager();
    const struct {
        const char* line;
        int code;
        int failed_line;
    } cases[] = {
        {"DEFAULT\tNMCOPY\tmanufacturing\t1", 0, 0},
        {"DEFAULT\tNMCOPY\tmanufacturing\t0", 0, 0},
        {"DEFAULT\tNMCOPY\tspreadsheet\t1", ASSY_CLONE_ERR_UNKNOWN_NM_TYPE, 2},
        {"DEFAULT\tNMCOPY\tmanufacturing\t2", ASSY_CLONE_ERR_LOG_SYNTAX, 2},
        {"NMCOPY\tdrawing\t1", ASSY_CLONE_ERR_LOG_SYNTAX, 2},  // before any PART
    };
    const std::string log = path("nm.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(log) << "KXCLONE\t1\n" << c.line << "\nPART\t" << path("pin.prt") << "\nNMCOPY\tdrawing\t1\nEND\n";
        ASSERT_EQ(KX_CLONE_initialise(1), 0);
        clone_naming_failures f{};
        clone_log_file_failure lf{};
        load_status st{};
        ASSERT_EQ(KX_CLONE_init_log_file_failure(&lf), 0);
        EXPECT_EQ(KX_CLONE_load_logfile(log.c_str(), &f, &lf, &st), c.code);
        EXPECT_EQ(lf.line, c.failed_line);
        KX_free(lf.text);
        KX_free(lf.message);
        clone_nm_copy_entry* list = nullptr;
        ASSERT_EQ(KX_CLONE_ask_def_nm_copy(&list), 0);
        if (c.code == 0) {
            ASSERT_NE(list, nullptr);
            EXPECT_STREQ(list->type, "manufacturing");
            // The last character of the case's line is its flag, so "...\t1" expects 1 and
            // "...\t0" expects 0.
            EXPECT_EQ(list->copy, c.line[std::strlen(c.line) - 1] == '1');
            EXPECT_EQ(list->next, nullptr);
            clone_nm_copy_entry* own = nullptr;
            // The NMCOPY line after PART belongs to that part, so PIN has an entry of its own,
            // apart from the default list.
            ASSERT_EQ(KX_CLONE_ask_nm_copy(path("pin.prt").c_str(), &own), 0);
            ASSERT_NE(own, nullptr);
            EXPECT_STREQ(own->type, "drawing");
            // The type string and its node are separate allocations, and both are the caller's to
            // free.
            KX_free(own->type);
            KX_free(own);
            KX_free(list->type);
            KX_free(list);
        } else {
            EXPECT_EQ(list, nullptr);  // nothing applied
        }
        ASSERT_EQ(KX_CLONE_terminate(), 0);
    }
}

}  // namespace
