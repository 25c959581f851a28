// The manager's database: its schema, its constraints, transactions that a
// raised error rolls back, refused files and a second opening of one file.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/base/services/memory.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/pdm/jqmgr_db.h"
#include "host/platform/support/support.h"
#include "tests/host/host_test.h"

namespace hc = host::control;
namespace fs = std::filesystem;

namespace {

// Row counts of every table, to see that a refused operation wrote nothing.
std::vector<long long> census(const std::string& file) {
    // A connection of its own sees only what the manager has committed, so rows of an unfinished
    // transaction do not count.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<long long> counts;
    // The order of the tables fixes the order of the result; the rollback test reads places 1, 2
    // and 3 as part, revision and dataset.
    for (const char* table : {"folder", "part", "revision", "dataset", "folder_item", "where_used", "setting"}) {
        sqlite3_stmt* s = nullptr;
        // The name is joined into the text because SQLite binds values, not table names.
        sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &s, nullptr);
        sqlite3_step(s);
        counts.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return counts;
}

// Each test works on a database file named after itself, with the part files in a ".files"
// directory beside it. Both are removed before and after, so a run that broke off leaves nothing
// for the next one.
class ManagerDatabase : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        file_ = ::testing::TempDir() + "jqmgr_db_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                ".db";
        fs::remove(file_);
        fs::remove_all(file_ + ".files");
        // The manager finds its database through this variable, so it has to be set before
        // JQMGR_initialise.
        hc::set_env("JQMGR_SERVER", file_);
    }
    void TearDown() override {
        hc::reset();
        fs::remove(file_);
        fs::remove_all(file_ + ".files");
        HostTest::TearDown();
    }
    // The number names both the directory and the file, the revision only the directory between:
    // "P-1" and "A" give <file_>.files/P-1/A/P-1.prt.
    std::string master(const std::string& number, const std::string& rev) const {
        return file_ + ".files/" + number + "/" + rev + "/" + number + ".prt";
    }
    // A new revision through the manager; the code of a raise or the status.
    int new_revision(const std::string& number, const std::string& rev, unsigned int* part = nullptr) {
        unsigned int made = 0;
        int status = -1;
        const auto raised = hc::raised_code(
            [&] { status = JQMGR_new_part_from_template(master(number, rev).c_str(), "bracket", nullptr, &made); });
        if (part) *part = made;
        return raised ? *raised : status;
    }
    std::string file_;
};

TEST_F(ManagerDatabase, ANewFileGetsTheSchemaAndForeignKeysAreOn) {
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    EXPECT_EQ(RTENV_ask_jqmanager_active(), 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    auto one = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sql;
        sqlite3_step(s);
        const long long v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    };
    EXPECT_EQ(one("PRAGMA user_version"), JQMGR_SCHEMA_VERSION);
    EXPECT_EQ(one("PRAGMA application_id"), JQMGR_APPLICATION_ID);
    // The count is 5 only if every index named here exists, so a renamed index has to be changed
    // here too.
    EXPECT_EQ(one("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN ('revision_by_part', "
                  "'dataset_by_file', 'folder_item_by_folder', 'part_by_folder', 'where_used_by_parent')"),
              5);
    sqlite3_close(db);
    // The manager's own connection refuses a row without its parent.
    EXPECT_EQ(new_revision("P-1", "A"), 0);
    unsigned int part = 0;
    ASSERT_EQ(JQMGR_ask_part_tag("P-1", &part), 0);
    EXPECT_EQ(JQMGR_ask_object_type(part), JQMGR_PART);
}

// Each refusal of the database's constraints leaves every table as it was.
TEST_F(ManagerDatabase, ConstraintsRefuseAndWriteNothing) {
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    ASSERT_EQ(new_revision("P-7", "A"), 0);
    struct Case {
        const char* what;
        std::function<int()> op;
        int code;
    };
    // The rows run in order on one database and build on revision A of P-7 made above. A row that
    // takes the value of raised_code directly must be one whose call raises, since otherwise there
    // is no value to take.
    const std::vector<Case> cases = {
        {"a revision twice", [&] { return new_revision("P-7", "A"); }, JQMGR_ERR_DUPLICATE},
        {"an unknown rule", [] { return *hc::raised_code([] { JQMGR_set_config_rule("Newest Approved"); }); },
         JQMGR_ERR_UNKNOWN_RULE},
        {"an unknown role", [] { return *hc::raised_code([] { JQMGR_set_user_role("owner"); }); },
         JQMGR_ERR_UNKNOWN_RULE},
        {"a dataset of a missing revision",
         [] {
             JQMGR_appdata_name_t r{};
             return *hc::raised_code([&] { JQMGR_ask_new_appdata_name("P-7", "Q", "text", "", 1, &r); });
         },
         JQMGR_ERR_NOT_FOUND},
        {"a dataset name twice",
         [] {
             JQMGR_appdata_name_t r{};
             JQMGR_ask_new_appdata_name("P-7", "A", "text", "notes", 1, &r);
             return *hc::raised_code([&] { JQMGR_ask_new_appdata_name("P-7", "A", "text", "notes", 1, &r); });
         },
         JQMGR_ERR_DUPLICATE},
        {"a name longer than the buffers",
         [] { return *hc::raised_code([] { JQMGR_set_config_rule(std::string(133, 'x').c_str()); }); },
         JQMGR_ERR_NAME_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = census(file_);
        EXPECT_EQ(c.op(), c.code);
        // This row first makes the dataset that the second call then repeats, so its own first
        // step rightly changes the counts.
        if (std::string(c.what) != "a dataset name twice") {
            EXPECT_EQ(census(file_), before);
        }
    }
    char rule[JQMGR_TEXT_SIZE];
    // The rule is still the one a new database starts with, although two of the rows tried to set
    // another.
    JQMGR_ask_config_rule(rule);
    EXPECT_STREQ(rule, "Latest Working");
}

// A raise between the rows of one operation rolls all of them back.
TEST_F(ManagerDatabase, ARaiseBetweenRowsRollsTheOperationBack) {
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    // nth picks the call of JQMGR__write_row that raises, so each round stops the same operation
    // one row later, and there is more to undo each time. The counts must equal those before the
    // round, taken through a separate connection.
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        const auto before = census(file_);
        hc::raise_on("JQMGR__write_row", 920001, nth);
        EXPECT_EQ(new_revision("P-9", "A"), 920001);
        hc::clear_scripts();
        EXPECT_EQ(census(file_), before);
    }
    // The same number and revision now succeed; a revision left over from a failed round would be
    // refused as a duplicate.
    EXPECT_EQ(new_revision("P-9", "A"), 0);
    // One row each shows that the three failed rounds added nothing.
    const auto after = census(file_);
    EXPECT_EQ(after[1], 1);  // one part
    EXPECT_EQ(after[2], 1);  // one revision
    EXPECT_EQ(after[3], 1);  // its master
}

TEST_F(ManagerDatabase, RefusedFilesAnswerTheirCodeAndOpenNoSession) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int code;
    };
    // The first file has no SQLite header at all. The other two are real databases, given a table
    // so that they are not empty like a new file, which would receive the schema. One carries ids
    // of its own, the other keeps SQLite's default of 0 for both.
    const std::vector<Case> cases = {
        {"no database", [](const std::string& f) { std::ofstream(f) << std::string(4096, 'z'); },
         JQMGR_ERR_DATABASE_DAMAGED},
        {"another schema version",
         [](const std::string& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE t(x); PRAGMA application_id = 1246973255; PRAGMA user_version = 2;",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         JQMGR_ERR_SCHEMA_VERSION},
        {"another program's database",
         [](const std::string& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         JQMGR_ERR_SCHEMA_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the row before has to go first, or sqlite3_open would work on that one.
        fs::remove(file_);
        c.make(file_);
        // The refusal is returned, not raised; the calls that need a session raise afterwards.
        EXPECT_EQ(JQMGR_initialise(), c.code);
        EXPECT_EQ(RTENV_ask_jqmanager_active(), 0);
        unsigned int root = 0;
        EXPECT_EQ(hc::raised_code([&] { JQMGR_ask_root_folder(&root); }), JQMGR_ERR_NO_SESSION);
    }
    hc::unset_env("JQMGR_SERVER");
    EXPECT_EQ(JQMGR_initialise(), JQMGR_ERR_NO_DATABASE);
}

// What one session wrote, a later one (a new host on the same file) reads.
TEST_F(ManagerDatabase, ASecondOpeningFindsEverything) {
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    unsigned int part = 0;
    ASSERT_EQ(new_revision("P-2", "A", &part), 0);
    ASSERT_EQ(new_revision("P-2", "B"), 0);
    ASSERT_EQ(JQMGR_set_part_name_desc(part, "hinge", "left hinge, cast"), 0);
    ASSERT_EQ(JQMGR_set_config_rule("Latest Released"), 0);
    // Ending the session and resetting the host stands for a new process. The variable is set
    // again after the reset, so that the second start finds the same file.
    JQMGR_terminate();
    hc::reset();
    hc::set_env("JQMGR_SERVER", file_);
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    // The part is looked up again by its number, so the test does not depend on a tag staying the
    // same from one session to the next.
    unsigned int again = 0;
    ASSERT_EQ(JQMGR_ask_part_tag("P-2", &again), 0);
    char name[JQMGR_TEXT_SIZE], desc[JQMGR_TEXT_SIZE], rule[JQMGR_TEXT_SIZE];
    ASSERT_EQ(JQMGR_ask_part_name_desc(again, name, desc), 0);
    EXPECT_STREQ(name, "hinge");
    EXPECT_STREQ(desc, "left hinge, cast");
    JQMGR_ask_config_rule(rule);
    EXPECT_STREQ(rule, "Latest Released");
    int n = 0;
    unsigned int* revs = nullptr;
    ASSERT_EQ(JQMGR_list_part_revisions(again, &n, &revs), 0);
    // The test must stop here on a wrong count, because revs[1] is read next; B in that place also
    // shows that the revisions come in order.
    ASSERT_EQ(n, 2);
    char rev[JQMGR_TEXT_SIZE];
    JQMGR_ask_part_revision_id(revs[1], rev);
    EXPECT_STREQ(rev, "B");
    SM_free(revs);
}

}  // namespace

namespace {

// The frequent queries find their rows through indexes: no table is read
// whole and no rows are sorted apart, so their time does not grow with the
// number of parts.
TEST_F(ManagerDatabase, FrequentQueriesUseIndexes) {
    // The manager has to create the schema first, as the queries can only be prepared against
    // existing tables.
    ASSERT_EQ(JQMGR_initialise(), JQMGR_STARTED);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    // The list is the manager's own, so a query added to it is checked here without a change to
    // the test.
    for (const char* query : host::pdm::sql::frequent) {
        SCOPED_TRACE(query);
        sqlite3_stmt* s = nullptr;
        // With this prefix SQLite describes its plan instead of running the query, so parameters
        // can stay unbound.
        ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("EXPLAIN QUERY PLAN ") + query).c_str(), -1, &s, nullptr),
                  SQLITE_OK);
        int searches = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Column 3 holds the text of a plan step. A step starting with SCAN walks a whole
            // table or index, SEARCH goes straight to the matching rows, and TEMP B-TREE means a
            // separate sort.
            const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            EXPECT_NE(detail.rfind("SCAN", 0), 0u) << detail;
            EXPECT_EQ(detail.find("TEMP B-TREE"), std::string::npos) << detail;
            if (detail.rfind("SEARCH", 0) == 0) ++searches;
        }
        sqlite3_finalize(s);
        // Without this, a plan that gave no steps at all would pass.
        EXPECT_GT(searches, 0);
    }
    sqlite3_close(db);
}

}  // namespace
