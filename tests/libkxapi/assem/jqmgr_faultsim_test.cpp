// A user program's session with the product-data manager under fault
// simulation: a host error at each host call of the story, the rows
// between them included; every run ends clean, and a call that fails
// leaves the database's tables as they were (a run that finds them changed
// stops, which the simulation reports).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/platform/support/support.h"
#include "kx_jqmgr.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// One relative name serves both the manager, which gets it through JQMGR_SERVER, and census(), so
// the two open the same file as long as the current directory stays the same.
constexpr const char* kDatabase = "pdm.db";

// Rows of every table of the manager's database.
std::vector<long long> census() {
    // A statement that fails to prepare or gives no row adds no entry, so the vector can be
    // shorter than the list of statements. A file that cannot be opened gives an empty vector,
    // which compares equal to another empty one.
    std::vector<long long> counts;
    sqlite3* db = nullptr;
    // Opening read-only without the create flag keeps the census from making the file it is meant
    // to observe.
    if (sqlite3_open_v2(kDatabase, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, and that handle must still
        // be closed; closing a null one does nothing.
        sqlite3_close(db);
        return counts;
    }
    // Row counts alone would miss changes made in place, so released marks, text lengths and the
    // current rule are read too. Naming a part "bracket" with "cast, left" puts 7 + 10 = 17 into
    // the length sum for that row.
    for (const char* sql :
         {"SELECT count(*) FROM folder", "SELECT count(*) FROM part", "SELECT count(*) FROM revision",
          "SELECT count(*) FROM dataset", "SELECT count(*) FROM folder_item", "SELECT count(*) FROM where_used",
          "SELECT count(*) FROM revision_lock", "SELECT total(released) FROM revision",
          "SELECT sum(length(name) + length(description)) FROM part",
          "SELECT sum(length(value)) FROM setting", "SELECT rule FROM current_rule"}) {
        sqlite3_stmt* s = nullptr;
        // A text answer is reduced to its length so that it fits the vector: "Latest Working"
        // counts 14 and "Latest Released" 15, so a switch between them shows. A sum over no rows
        // is NULL and reads as 0.
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            counts.push_back(sqlite3_column_type(s, 0) == SQLITE_TEXT
                                 ? static_cast<long long>(std::strlen(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))))
                                 : sqlite3_column_int64(s, 0));
        // Finalizing comes before the close, which would otherwise answer busy and leave the
        // connection open. A statement that never prepared is null here, which SQLite accepts.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return counts;
}

// A step that writes: a failure must leave the tables as they were.
template <class F>
int writes(const char* name, F&& f) {
    // The snapshot has to come before the step. It is compared only when the step fails, since a
    // successful write is expected to change the tables.
    const auto before = census();
    const int st = faultsim::step(name, f);
    if (st != 0 && census() != before) std::abort();
    return st;
}

#define STEP FAULTSIM_STEP
// The lambda captures by reference, so outputs such as &folder reach the variables of session().
// The call's own text becomes the step's name, and a nonzero status returns from the enclosing
// function at once.
#define WRITE(call)                                                \
    do {                                                           \
        if (int st_ = writes(#call, [&] { return call; })) return st_; \
    } while (0)

// The environment is set after the fresh process begins, and the journal is cleared last so that
// it starts without the entries of this setup.
void start() {
    kxtest::fresh_process();
    host::control::set_env("JQMGR_SERVER", kDatabase);
    host::control::set_env_kind(RTENV_KIND_USER_PROGRAM);
    host::control::clear_journal();
}

// For the type "BRK" this writes "BRK-7".
int name_number(const char* type, char* out) {
    std::strcpy(out, type);
    std::strcat(out, "-7");
    return 0;
}
// Joins the third argument and the type without a separator: "100-201" and "spec" give
// "100-201spec".
int name_copy(const char*, const char*, const char* number, const char*, const char* type, char* out) {
    std::strcpy(out, number);
    std::strcat(out, type);
    return 0;
}
int translate(const char*, char* out) {
    out[0] = '\0';
    return 0;
}

// The hooks are registered ahead of the start because they need no session. The later steps build
// on each other: the folder comes before the parts, both revisions before the listings, and the
// release before the rule that looks for it. Each returned list is freed before its variable is
// used again.
int session() {
    STEP(KX_JQMGR_set_dialog_display(0));
    STEP(KX_JQMGR_reg_new_part_no(name_number));
    STEP(KX_JQMGR_reg_saveas_dataset_name(name_copy));
    STEP(KX_JQMGR_set_clone_auto_trans(translate));
    KX_JQMGR_new_part_no_fn_t fn = nullptr;
    STEP(KX_JQMGR_ask_new_part_no(&fn));
    STEP(KX_JQMGR_initialize(0, nullptr));
    int folder = 0, n = 0, result = 0;
    char* reply = nullptr;
    WRITE(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_NEW_FOLDER, "Parts", &folder, &reply));
    WRITE(KX_JQMGR_set_default_folder(static_cast<tag>(folder)));
    tag part = NULL_TAG, root = NULL_TAG, *list = nullptr;
    WRITE(KX_JQMGR_new_part_from_template("@DB/100-200/A", "bracket", "", &part));
    // The second call adds revision B to the same number and passes a null template where the
    // first passed an empty one, so both forms are exercised.
    WRITE(KX_JQMGR_new_part_from_template("@DB/100-200/B", "bracket", nullptr, &part));
    char text[KX_JQMGR_FILE_BUFSIZE], text2[KX_JQMGR_TEXT_BUFSIZE];
    logical flag = 0;
    WRITE(KX_JQMGR_assign_new_dset_name("100-200", "B", "spec", "", 1, text, &flag));
    WRITE(KX_JQMGR_assign_copy_dset_name("100-200", "B", "100-201", "A", "spec", "", 0, text, &flag));
    WRITE(KX_JQMGR_set_part_name_desc(part, "bracket", "cast, left"));
    STEP(KX_JQMGR_ask_part_name_desc(part, text, text2));
    STEP(KX_JQMGR_ask_root_folder(&root));
    STEP(KX_JQMGR_list_folder_contents(static_cast<tag>(folder), &n, &list));
    KX_free(list);
    STEP(KX_JQMGR_ask_folder_name(root, text));
    STEP(KX_JQMGR_ask_object_type(part, &result));
    STEP(KX_JQMGR_ask_part_tag("100-200", &part));
    STEP(KX_JQMGR_ask_part_number(part, text));
    STEP(KX_JQMGR_list_part_revisions(part, &n, &list));
    // The tag is read before the list is freed. With two revisions listed, list[1] is B; with
    // another count the null tag is used rather than an index past the end.
    const tag rev = n == 2 ? list[1] : NULL_TAG;
    KX_free(list);
    STEP(KX_JQMGR_ask_part_revision_id(rev, text));
    char** files = nullptr;
    char** types = nullptr;
    STEP(KX_JQMGR_list_part_rev_files(rev, &n, &files, &types));
    KX_free_string_array(n, files);
    KX_free_string_array(n, types);
    STEP(KX_JQMGR_partrev_where_used(rev, &n, &list));
    KX_free(list);
    STEP(KX_JQMGR_list_config_rules(&n, &files));
    KX_free_string_array(n, files);
    // Revision A must be released before "Latest Released" becomes the rule, so that the
    // configured revision asked for below has a released one to find.
    WRITE(KX_JQMGR_invoke_pdm_server(KX_JQMGR_REQUEST_RELEASE, "@DB/100-200/A", &result, &reply));
    WRITE(KX_JQMGR_set_config_rule("Latest Released"));
    STEP(KX_JQMGR_ask_config_rule(text));
    tag configured = NULL_TAG;
    STEP(KX_JQMGR_ask_configured_rev(part, &configured));
    STEP(KX_JQMGR_encode_part_filename("100-200", "B", "spec", "100-200_B_spec", text));
    char number[KX_JQMGR_TEXT_BUFSIZE], r[KX_JQMGR_TEXT_BUFSIZE];
    STEP(KX_JQMGR_decode_part_filename("@DB/100-200/B", number, r, nullptr, nullptr));
    char* internal = nullptr;
    STEP(KX_JQMGR_convert_name_from_cli("@DB/100-200/B", &internal));
    STEP(KX_JQMGR_convert_name_to_cli(internal, text));
    KX_free(internal);
    STEP(KX_JQMGR_validate_part_rev("100-200", "C", "", "", 0, &result));
    WRITE(KX_JQMGR_assign_part_number("BRK", "", text2, &flag));
    STEP(KX_JQMGR_assign_part_rev("100-200", "", text2, &flag));
    WRITE(KX_JQMGR_add_to_folder(root, part));
    WRITE(KX_JQMGR_set_autolock_status(1));
    STEP(KX_JQMGR_ask_autolock_status(&flag));
    WRITE(KX_JQMGR_set_file_export_status(1));
    STEP(KX_JQMGR_ask_file_export_status(&flag));
    // Export was switched on just above; with export off this question is refused.
    STEP(KX_JQMGR_ask_export_directory(rev, text));
    WRITE(KX_JQMGR_set_user_role("administrator"));
    STEP(KX_JQMGR_ask_user_role(text2));
    STEP(KX_JQMGR_ask_dependent_files("@DB/100-200/B", &n, &files));
    KX_free_string_array(n, files);
    KX_JQMGR_new_part_rev_fn_t rev_fn = nullptr;
    KX_JQMGR_new_dataset_name_fn_t dset_fn = nullptr;
    KX_JQMGR_saveas_dataset_name_fn_t saveas_fn = nullptr;
    // Registering null is a valid call, and the question after it must succeed as well.
    STEP(KX_JQMGR_reg_new_part_rev(nullptr));
    STEP(KX_JQMGR_ask_new_part_rev(&rev_fn));
    STEP(KX_JQMGR_reg_new_dataset_name(nullptr));
    STEP(KX_JQMGR_ask_new_dataset_name(&dset_fn));
    STEP(KX_JQMGR_ask_saveas_dataset_name(&saveas_fn));
    STEP(KX_JQMGR_terminate());
    return 0;
}

TEST(JqmgrFaultSimulation, EveryRunEndsCleanAndFailedCallsWriteNoRows) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"manager session", session, start});
    EXPECT_EQ(r.problem, "");
    // Without a run count above zero, a simulation that ran nothing would pass the other two
    // checks.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
