// Cloning under fault simulation: both composites (writing a log while
// cloning, running a clone from that log) with a host error at each host
// call they make, and the step-by-step interface (every setting, the
// iteration, callbacks, a log read, a clone partly into the product-data
// manager). Every run ends clean, and a call that fails leaves no part file
// of its own behind nor a manager row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/clone/clone.h"
#include "host/control/control.h"
#include "host/platform/support/support.h"
#include "host/store/parts/parts.h"
#include "kx_clone.h"
#include "kx_jqmgr.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using assem_story::part_with_block;
using faultsim::step;

// Two scenarios, clones and steps, are played under fault simulation, and either one ends at the
// first call that fails, returning its status. Their set-up functions, model and
// model_with_manager, build the part files the scenarios read by relative name, so both depend on
// the working directory. Calls whose output or leftovers must be dealt with on failure go through
// step with a lambda, so that buffers are freed and files checked before the status is tested. A
// leftover file or manager row aborts the process, while the tests at the end judge the report
// that the simulation returns.
#define STEP FAULTSIM_STEP

// New names: the leaf with "c_" in front (prefix "d_" for the second clone).
char g_prefix[4] = "c_";
// Maps a leaf such as block.prt to c_block.prt. The leaf and the prefix stay recognisable in the
// result, which is what lets expect_no_files_of look for leftovers by name.
int translate(const char* old_name, char* out) {
    // The size counts the terminator, so out needs room for ASSY_CLONE_MAX_NAME characters and one
    // more; a longer result is cut short and still ends in a zero.
    std::snprintf(out, ASSY_CLONE_MAX_NAME + 1, "%s%s", g_prefix, old_name);
    return 0;
}

// top.prt holds sub.prt and block.prt; sub.prt holds pin.prt and block.prt.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    unsigned int block = part_with_block("block.prt", "100", "50", "20");
    base_save_part(&block, &zero, &zero, &result);
    unsigned int pin = part_with_block("pin.prt", "10", "10", "40");
    base_save_part(&pin, &zero, &zero, &result);
    // A row-major transform, with the offset in the last column: a quarter turn about z, then a
    // move by (30, -7, 12). The point (1, 0, 0) turns to (0, 1, 0) and lands at (30, -6, 12).
    const double at[16] = {0, -1, 0, 30, 1, 0, 0, -7, 0, 0, 1, 12, 0, 0, 0, 1};
    unsigned int inst = 0;
    unsigned int sub = part_with_block("sub.prt", "30", "20", "10");
    ASSY_add_part_to_assembly(sub, pin, "", "PIN", 0, at, 1, &inst);
    ASSY_add_part_to_assembly(sub, block, "", "BLOCK", 0, at, 1, &inst);
    // Saved once both of its components are in, and before top.prt is built on it.
    base_save_part(&sub, &zero, &zero, &result);
    unsigned int top = part_with_block("top.prt", "30", "20", "10");
    ASSY_add_part_to_assembly(top, sub, "", "SUB", 0, at, 1, &inst);
    ASSY_add_part_to_assembly(top, block, "", "BLOCK", 0, at, 1, &inst);
    PART_set_displayed_part(top);
    // Here top.prt is saved for the first time. The order runs from components to the assemblies
    // that use them.
    for (unsigned int part : {block, pin, sub, top}) base_save_part(&part, &zero, &zero, &result);
    // The scenarios choose translate naming as their default, which takes new names from this
    // function, so it has to be registered before either of them starts.
    ASSY_clone_set_auto_trans_fn(translate);
    // Drops the calls recorded during set-up, so the scenario starts with an empty journal.
    host::control::clear_journal();
}

// A composite that failed wrote no part file of its own (a log that did
// not close after the clone, 720101, keeps the clone).
void expect_no_files_of(const char* prefix, int st) {
    // Success and a log that failed to close both leave rightful files, so just the other statuses
    // go on to the check. The prefix is put straight before the leaf and may be part of a name or
    // a directory: "c_" looks for c_top.prt, "again/" for again/top.prt.
    if (st == 0 || st == ASSY_CLONE_ERR_LOG_CLOSE) return;
    for (const char* f : {"top.prt", "sub.prt", "block.prt"})
        if (std::filesystem::exists(std::string(prefix) + f)) {
            // An abort cannot be mistaken for an injected error, which the scenario hands back as
            // an ordinary status.
            std::fprintf(stderr, "a failed clone left %s%s behind\n", prefix, f);
            std::abort();
        }
}

// Runs the two composites one after the other on the same assembly. The first names its copies
// through translate and writes clone.log; the second reads again.log, written below by hand, and
// puts its copies into a directory. Both statuses pass through expect_no_files_of before they are
// tested, since returning first would skip the check on exactly the runs that failed.
int clones() {
    clone_defaults defaults{ASSY_CLONE_DISP_CLONE, ASSY_CLONE_NAMING_TRANSLATE, nullptr};
    int st = step("KX_CLONE_create_log_file", [&] {
        return KX_CLONE_create_log_file(1, "top.prt", "clone.log", &defaults);
    });
    expect_no_files_of("c_", st);
    if (st != 0) return st;
    // The first operation has to be ended here, because a composite leaves it open even after
    // success and the second one starts its own.
    STEP(KX_CLONE_terminate());
    // The log names c_ files, which exist now: the second clone goes
    // elsewhere through the default directory.
    std::filesystem::create_directory("again");
    // Written with plain stdio and not through the host, so the log itself is the same in every
    // run.
    std::FILE* log = std::fopen("again.log", "w");
    // Fields are parted by tabs, one record to a line, with END as the last. The directory default
    // sends top.prt to again/top.prt, clear of both the source and the c_ copies.
    std::fprintf(log, "KXCLONE\t1\nDEFAULT\tdirectory\tagain\nDEFAULT\tNAMING\t4\nASSEMBLY\ttop.prt\nEND\n");
    std::fclose(log);
    st = step("KX_CLONE_execute_log_file", [&] { return KX_CLONE_execute_log_file(1, "again.log", {1, 1}); });
    expect_no_files_of("again/", st);
    // A log that failed to close passes the file check but still ends the scenario here, with its
    // status returned.
    if (st != 0) return st;
    return step("KX_CLONE_terminate", [&] { return KX_CLONE_terminate(); });
}

// ---- the step-by-step interface, into the manager ----

// The fixture's assembly, a washer beside it, a note of the block, a
// directory for associated files, a log that excludes the washer, and a
// manager session.
void model_with_manager() {
    // The plain fixture comes first, as the washer and the manager session are added to its files
    // and its initialised library.
    model();
    int zero = 0, result = 0;
    unsigned int washer = part_with_block("washer.prt", "16", "16", "2");
    base_save_part(&washer, &zero, &zero, &result);
    // The note has the same stem as block.prt, which ties it to that part. When the block is
    // cloned as B-9, its copy would be assoc/B-9.txt, the path that steps checks after a failure.
    std::FILE* f = std::fopen("block.txt", "w");
    std::fputs("notes of the block", f);
    std::fclose(f);
    std::filesystem::create_directory("assoc");
    f = std::fopen("steps.log", "w");
    std::fputs("KXCLONE\t1\nPART\twasher.prt\nACTION\t3\nEND\n", f);
    std::fclose(f);
    // The server and the kind of program are set before the manager session starts. The database
    // named here is the file that manager_rows opens.
    host::control::set_env("JQMGR_SERVER", "pdm.db");
    host::control::set_env_kind(RTENV_KIND_USER_PROGRAM);
    KX_JQMGR_initialize(0, nullptr);
    // Cleared a second time, since the calls made after model are set-up too.
    host::control::clear_journal();
}

// Rows of the manager's part and dataset tables.
long long manager_rows() {
    // Reads the database directly with SQLite, apart from the library under test. The result is -1
    // when the file cannot be opened or the query fails, which no real count can be.
    sqlite3* db = nullptr;
    long long n = -1;
    // Read-only, so that counting neither creates a missing database nor changes an existing one.
    if (sqlite3_open_v2("pdm.db", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // The two counts are added inside one statement, so a single row comes back: 3 parts and 2
        // datasets give 5.
        if (sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM part) + (SELECT count(*) FROM dataset)", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        // Harmless when preparing failed, as finalizing a null statement does nothing.
        sqlite3_finalize(s);
    }
    // SQLite hands out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return n;
}

// Does nothing when called; steps needs its address to register, list and remove a notification.
void watch(int, const char*, const char*, void*) {}
// Returns 0 and leaves the output buffer untouched, so it offers no name of its own.
int keep_name(const char*, const char*, char*, void*) { return 0; }

// The pointer is cleared after the free, so a later query that fails cannot leave a stale address
// behind in the shared variable.
void free_text(char*& text) {
    KX_free(text);
    text = nullptr;
}
void free_list(clone_nm_copy_entry*& list) {
    while (list) {
        // The link is read before the entry that holds it is freed. The type text is a block of
        // its own and goes first. Entries built on the stack, such as drawing in steps, must not
        // be passed here.
        clone_nm_copy_entry* next = list->next;
        KX_free(list->type);
        KX_free(list);
        list = next;
    }
}
void free_failures(clone_naming_failures& f) {
    // The three arrays are released when the count says they were filled. The reset to zeros makes
    // a second call harmless and lets steps use one structure for several calls.
    if (f.n != 0) {
        KX_free_string_array(f.n, f.names);
        KX_free_string_array(f.n, f.new_names);
        KX_free(f.statuses);
    }
    f = clone_naming_failures{};
}
void free_status(load_status& st) {
    // Same rule as for naming failures: a count of zero means there are no arrays to free, and the
    // structure is zeroed for its next use.
    if (st.n_parts != 0) {
        KX_free_string_array(st.n_parts, st.file_names);
        KX_free(st.statuses);
    }
    st = load_status{};
}

// Walks one clone operation from start to end. Parts are added before their values are set,
// defaults are applied before the clone is performed, and callbacks are registered before it and
// removed after it. The variables v, l and text are reused throughout, so a text is freed before
// the next query overwrites it.
int steps() {
    int v = 0;
    logical l = 0;
    char* text = nullptr;
    STEP(KX_CLONE_initialise(2));
    STEP(KX_CLONE_ask_operation_class(&v));
    load_status ls{};
    int st = step("KX_CLONE_add_assembly", [&] { return KX_CLONE_add_assembly("top.prt", &ls); });
    // Freed before the status is tested, because a failing load can still hand back a filled list
    // of the parts it could not load.
    free_status(ls);
    if (st != 0) return st;
    STEP(KX_CLONE_add_part("washer"));
    clone_naming_failures f{};
    clone_log_file_failure lf{};
    STEP(KX_CLONE_init_naming_failures(&f));
    STEP(KX_CLONE_init_log_file_failure(&lf));
    st = step("KX_CLONE_load_logfile", [&] { return KX_CLONE_load_logfile("steps.log", &f, &lf, &ls); });
    free_failures(f);
    free_status(ls);
    // Like the two structures above, the failure's texts are released whether or not the log could
    // be loaded.
    KX_free(lf.text);
    KX_free(lf.message);
    if (st != 0) return st;
    STEP(KX_CLONE_start_iteration());
    // A null name ends the iteration. Otherwise the comma expression frees the name and yields
    // true, so the next round starts with text null.
    do {
        STEP(KX_CLONE_iterate(&text));
    } while (text && (free_text(text), true));
    // A second iteration is opened just to be stopped before it has given a name, which covers
    // leaving one early.
    STEP(KX_CLONE_start_iteration());
    STEP(KX_CLONE_stop_iteration());
    STEP(KX_CLONE_unapply_defaults(1));
    STEP(KX_CLONE_reset_to_default());

    // Defaults.
    STEP(KX_CLONE_set_def_action(ASSY_CLONE_DISP_CLONE));
    STEP(KX_CLONE_ask_def_action(&v));
    STEP(KX_CLONE_set_def_naming(ASSY_CLONE_NAMING_TRANSLATE));
    STEP(KX_CLONE_ask_def_naming(&v));
    // Off by default; block.prt turns it on for itself further down, so its note is the one to be
    // copied.
    STEP(KX_CLONE_set_def_assoc_file_copy(0));
    STEP(KX_CLONE_ask_def_assoc_file_copy(&l));
    STEP(KX_CLONE_set_assoc_file_root_dir("assoc"));
    STEP(KX_CLONE_ask_assoc_file_root_dir(&text));
    free_text(text);
    STEP(KX_CLONE_set_def_item_type("Component"));
    STEP(KX_CLONE_ask_def_item_type(&text));
    free_text(text);
    STEP(KX_CLONE_set_def_pdm_name("fixture part"));
    STEP(KX_CLONE_ask_def_pdm_name(&text));
    free_text(text);
    STEP(KX_CLONE_set_def_pdm_desc("cloned in a story"));
    STEP(KX_CLONE_ask_def_pdm_desc(&text));
    free_text(text);
    STEP(KX_CLONE_set_def_owner("kpetrova"));
    STEP(KX_CLONE_ask_def_owner(&text));
    free_text(text);
    STEP(KX_CLONE_set_def_group("fixtures"));
    STEP(KX_CLONE_ask_def_group(&text));
    free_text(text);
    STEP(KX_CLONE_set_def_folder("Home"));
    STEP(KX_CLONE_ask_def_folder(&text));
    free_text(text);
    STEP(KX_CLONE_set_def_directory("."));
    STEP(KX_CLONE_ask_def_directory(&text));
    free_text(text);
    STEP(KX_CLONE_set_def_ci(3));
    STEP(KX_CLONE_ask_def_ci(&v));
    STEP(KX_CLONE_set_def_co(4));
    STEP(KX_CLONE_ask_def_co(&v));
    STEP(KX_CLONE_set_dryrun(0));
    STEP(KX_CLONE_ask_dryrun(&l));
    STEP(KX_CLONE_set_family_treatment(0));
    STEP(KX_CLONE_ask_family_treatment(&v));
    // Lives on the stack and points at a literal, so it stays the caller's and is not freed. The
    // lists that come back from the queries are separate blocks, which free_list releases.
    clone_nm_copy_entry drawing{const_cast<char*>("drawing"), 1, nullptr};
    STEP(KX_CLONE_set_def_nm_copy(&drawing));
    clone_nm_copy_entry* list = nullptr;
    STEP(KX_CLONE_ask_def_nm_copy(&list));
    free_list(list);
    STEP(KX_CLONE_set_name_rule({0, 7, 2}, nullptr));

    // One part's values: the block goes into the manager.
    STEP(KX_CLONE_set_action("pin.prt", ASSY_CLONE_DISP_RETAIN, 0));
    STEP(KX_CLONE_ask_action("pin.prt", &v));
    STEP(KX_CLONE_part_under_specified("pin.prt", &l));
    STEP(KX_CLONE_ask_part_state("pin.prt", &v));
    // An explicit name in the manager's form replaces translate naming for this part. Its item B-9
    // is what the leftover check after the clone looks for.
    STEP(KX_CLONE_set_naming("block.prt", ASSY_CLONE_NAMING_USER, "@DB/B-9/A"));
    STEP(KX_CLONE_ask_naming("block.prt", &v, &text));
    free_text(text);
    STEP(KX_CLONE_set_item_type("block.prt", "Stock"));
    STEP(KX_CLONE_ask_item_type("block.prt", &text));
    free_text(text);
    STEP(KX_CLONE_set_pdm_name("block.prt", "base block"));
    STEP(KX_CLONE_ask_pdm_name("block.prt", &text));
    free_text(text);
    STEP(KX_CLONE_set_pdm_desc("block.prt", "the block, cloned"));
    STEP(KX_CLONE_ask_pdm_desc("block.prt", &text));
    free_text(text);
    STEP(KX_CLONE_set_owner("block.prt", "jmorales"));
    STEP(KX_CLONE_ask_owner("block.prt", &text));
    free_text(text);
    STEP(KX_CLONE_set_group("block.prt", "stock"));
    STEP(KX_CLONE_ask_group("block.prt", &text));
    free_text(text);
    STEP(KX_CLONE_set_ci("block.prt", 5));
    STEP(KX_CLONE_ask_ci("block.prt", &v));
    STEP(KX_CLONE_set_co("block.prt", 6));
    STEP(KX_CLONE_ask_co("block.prt", &v));
    STEP(KX_CLONE_set_assoc_file_copy("block.prt", 1));
    STEP(KX_CLONE_ask_assoc_file_copy("block.prt", &l));
    STEP(KX_CLONE_set_assoc_file_dir("block.prt", "assoc"));
    STEP(KX_CLONE_ask_assoc_file_dir("block.prt", &text));
    free_text(text);
    STEP(KX_CLONE_set_nm_copy("block.prt", &drawing));
    STEP(KX_CLONE_ask_nm_copy("block.prt", &list));
    free_list(list);
    int n = 0;
    char **titles = nullptr, **values = nullptr;
    STEP(KX_CLONE_ask_attribute_values("block.prt", &n, &titles, &values));
    // The arrays are handed to the free function just when there are attributes, since a count of
    // zero leaves nothing to release.
    if (n != 0) {
        KX_free_string_array(n, titles);
        KX_free_string_array(n, values);
    }

    // Callbacks.
    unsigned int id = 0;
    STEP(KX_CLONE_register_ntfy_callback("watch", watch, nullptr, 2, 1, &id));
    STEP(KX_CLONE_register_cvt_callback("keep", keep_name, nullptr, 3, 1, &id));
    void** data = nullptr;
    clone_notify_fn* notify = nullptr;
    // Names, functions and data come back as three parallel arrays of n entries, owned by the
    // caller and freed one by one. The functions and data they list are not freed with them.
    STEP(KX_CLONE_ask_ntfy_callbacks(&n, &titles, &notify, &data));
    KX_free_string_array(n, titles);
    KX_free(notify);
    KX_free(data);
    clone_convert_fn* convert = nullptr;
    STEP(KX_CLONE_ask_cvt_callbacks(&n, &titles, &convert, &data));
    KX_free_string_array(n, titles);
    KX_free(convert);
    KX_free(data);

    // Defaults applied, a report, and the clone with its log.
    STEP(KX_CLONE_init_naming_failures(&f));
    st = step("KX_CLONE_apply_defaults", [&] { return KX_CLONE_apply_defaults(&f); });
    free_failures(f);
    if (st != 0) return st;
    STEP(KX_CLONE_generate_report());
    STEP(KX_CLONE_set_logfile("steps_out.log"));
    STEP(KX_CLONE_ask_logfile(&text));
    free_text(text);
    // Counted right before the clone, so rows that were there already do not look like leftovers.
    const long long rows = manager_rows();
    STEP(KX_CLONE_init_naming_failures(&f));
    st = step("KX_CLONE_perform_clone", [&] { return KX_CLONE_perform_clone(&f); });
    free_failures(f);
    // A log that did not close keeps its clone, so that status goes on to the normal ending, and
    // the scenario then returns what terminate gives.
    if (st != 0 && st != ASSY_CLONE_ERR_LOG_CLOSE) {
        expect_no_files_of("c_", st);
        // The block's clone can leave three traces outside the c_ files: its folder in the
        // manager's store, the copied note and its database rows. After a failed clone none of
        // them may remain.
        if (std::filesystem::exists("pdm.db.files/B-9") || std::filesystem::exists("assoc/B-9.txt") ||
            manager_rows() != rows) {
            std::fprintf(stderr, "a failed clone left its manager part behind\n");
            std::abort();
        }
        return st;
    }
    // Removal finds the callback by name, function and data together, so the three must equal
    // those given at registration; the id is not used.
    STEP(KX_CLONE_remove_ntfy_callback("watch", watch, nullptr));
    STEP(KX_CLONE_remove_cvt_callback("keep", keep_name, nullptr));
    return step("KX_CLONE_terminate", [&] { return KX_CLONE_terminate(); });
}

TEST(CloneFaultSimulation, EveryStepOfTheInterfaceEndsCleanAndAFailedCloneLeavesNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"clone_steps", steps, model_with_manager});
    EXPECT_EQ(r.problem, "");
    // Without at least one run the other checks would pass on an empty report.
    EXPECT_GT(r.runs, 0u);
    // The empty list excuses nothing: any fault reported for this scenario fails the test.
    EXPECT_EQ(faultsim::faults_of(r, {}), "") << faultsim::describe(r);
}

TEST(CloneFaultSimulation, EveryRunEndsCleanAndLeavesNoStrayFiles) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"clones", clones, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // Once the composite has set the log-file name it stays held when a
    // later step fails (one block, freed by KX_CLONE_terminate): the
    // steps after it are no leak.
    const std::set<std::string> after_name = {"ASSY_clone_init_naming_failures", "ASSY__clone_ask_clone_object",
                                              "ASSY_init_clone_log",             "ASSY_perform_clone",
                                              "ASSY_clone_write_part",           "ASSY_terminate_clone_log"};
    // Collects the one kind of leak that is expected. When the first composite fails, clones
    // returns before its call to terminate, so the name is still held at the end. A fault is
    // excused if it is a leak in that composite, at one of the calls listed above, and of one
    // block; the space after the 1 keeps "changed by 10" from matching.
    std::vector<faultsim::Fault> held;
    for (const faultsim::Fault& f : r.faults)
        if (f.check == "leak" && f.where == "KX_CLONE_create_log_file" && after_name.count(f.call) &&
            f.detail.find("changed by 1 ") != std::string::npos)
            held.push_back(f);
    // Whatever is not among the collected faults still fails the test.
    EXPECT_EQ(faultsim::faults_of(r, held), "") << faultsim::describe(r);
}

}  // namespace
