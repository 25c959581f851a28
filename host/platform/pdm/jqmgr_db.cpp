// The manager's database: connection, statements, transactions, schema.
#include "host/platform/pdm/jqmgr_db.h"

#include "host/base/services/error.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/pdm/kf_classes.h"

#include <string>
#include <utility>

namespace host::pdm {

namespace {

// The item data of parts that a clone filed; a table added within version 1:
// a database made before it gets the table when it is opened.
constexpr const char* kPartItem =
    "CREATE TABLE IF NOT EXISTS part_item(part INTEGER PRIMARY KEY REFERENCES part(id), type TEXT NOT NULL, "
    "owner TEXT NOT NULL, grp TEXT NOT NULL);";

// The knowledge items filed in folders (user classes and user functions)
// and the names each refers to; tables added within version 1 as well.
constexpr const char* kKnowledge = R"sql(
CREATE TABLE IF NOT EXISTS kf_item(
    id INTEGER PRIMARY KEY,
    folder INTEGER NOT NULL REFERENCES folder(id),
    name TEXT NOT NULL CHECK(length(name) BETWEEN 1 AND 132),
    function INTEGER NOT NULL CHECK(function IN (0, 1)),
    UNIQUE(folder, name));
CREATE INDEX IF NOT EXISTS kf_item_by_name ON kf_item(name, function);
CREATE TABLE IF NOT EXISTS kf_reference(
    item INTEGER NOT NULL REFERENCES kf_item(id),
    name TEXT NOT NULL CHECK(length(name) BETWEEN 1 AND 132),
    PRIMARY KEY(item, name)) WITHOUT ROWID;
)sql";

// Runs as one script on an empty database, so its CREATE statements have no IF NOT EXISTS. The
// inserts go parent first, because foreign keys are already on: 'Latest Working' must be in
// config_rule before current_rule can refer to it. The CHECK(only = 1) primary keys hold
// current_rule and current_role to one row. In folder_item exactly one child column is set; NULLs
// count as distinct in a UNIQUE constraint, so a folder can hold many parts but each one once.
constexpr const char* kSchema = R"sql(
CREATE TABLE folder(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL CHECK(length(name) BETWEEN 1 AND 132),
    parent INTEGER REFERENCES folder(id));
CREATE TABLE part(
    id INTEGER PRIMARY KEY,
    number TEXT NOT NULL UNIQUE CHECK(length(number) BETWEEN 1 AND 132 AND instr(number, '/') = 0),
    name TEXT NOT NULL DEFAULT '' CHECK(length(name) <= 132),
    description TEXT NOT NULL DEFAULT '' CHECK(length(description) <= 132),
    folder INTEGER REFERENCES folder(id));
CREATE INDEX part_by_folder ON part(folder);
CREATE TABLE revision(
    id INTEGER PRIMARY KEY,
    part INTEGER NOT NULL REFERENCES part(id),
    rev TEXT NOT NULL CHECK(length(rev) BETWEEN 1 AND 132 AND instr(rev, '/') = 0),
    seq INTEGER NOT NULL,
    released INTEGER NOT NULL DEFAULT 0 CHECK(released IN (0, 1)),
    UNIQUE(part, rev));
CREATE INDEX revision_by_part ON revision(part, seq);
CREATE TABLE dataset(
    id INTEGER PRIMARY KEY,
    revision INTEGER NOT NULL REFERENCES revision(id),
    name TEXT NOT NULL CHECK(length(name) BETWEEN 1 AND 132),
    type TEXT NOT NULL CHECK(length(type) BETWEEN 1 AND 132),
    file TEXT NOT NULL CHECK(length(file) <= 260),
    master INTEGER NOT NULL DEFAULT 0 CHECK(master IN (0, 1)),
    UNIQUE(revision, name));
CREATE UNIQUE INDEX dataset_one_master ON dataset(revision) WHERE master = 1;
CREATE INDEX dataset_by_file ON dataset(file);
CREATE TABLE folder_item(
    folder INTEGER NOT NULL REFERENCES folder(id),
    position INTEGER NOT NULL,
    child_folder INTEGER REFERENCES folder(id),
    child_part INTEGER REFERENCES part(id),
    CHECK((child_folder IS NULL) <> (child_part IS NULL)),
    UNIQUE(folder, child_folder),
    UNIQUE(folder, child_part));
CREATE INDEX folder_item_by_folder ON folder_item(folder, position);
CREATE TABLE where_used(
    child_rev INTEGER NOT NULL REFERENCES revision(id),
    parent_rev INTEGER NOT NULL REFERENCES revision(id),
    PRIMARY KEY(child_rev, parent_rev)) WITHOUT ROWID;
CREATE INDEX where_used_by_parent ON where_used(parent_rev);
CREATE TABLE config_rule(name TEXT PRIMARY KEY, kind INTEGER NOT NULL CHECK(kind IN (1, 2))) WITHOUT ROWID;
CREATE TABLE current_rule(only INTEGER PRIMARY KEY CHECK(only = 1), rule TEXT NOT NULL REFERENCES config_rule(name));
CREATE TABLE user_role(name TEXT PRIMARY KEY, writes INTEGER NOT NULL CHECK(writes IN (0, 1))) WITHOUT ROWID;
CREATE TABLE current_role(only INTEGER PRIMARY KEY CHECK(only = 1), role TEXT NOT NULL REFERENCES user_role(name));
CREATE TABLE setting(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE revision_lock(revision INTEGER PRIMARY KEY REFERENCES revision(id), holder INTEGER NOT NULL);
INSERT INTO folder(id, name, parent) VALUES (1, 'Home', NULL);
INSERT INTO config_rule VALUES ('Latest Working', 1), ('Latest Released', 2);
INSERT INTO current_rule VALUES (1, 'Latest Working');
INSERT INTO user_role VALUES ('designer', 1), ('administrator', 1), ('viewer', 0);
INSERT INTO current_role VALUES (1, 'designer');
INSERT INTO setting VALUES ('default_folder', '1'), ('autolock', '0'), ('export', '1'), ('next_number', '1'),
    ('nonmaster_types', 'drawing,analysis,manufacturing');
)sql";

// Takes primary and extended result codes alike, since the low byte of an extended code is its
// primary code: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
bool damaged(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

// Call it straight after the failing call: the extended code and the message come from the
// connection, where a later SQLite call can replace them. Without a connection, `rc` alone
// decides.
void raise_sqlite(sqlite3* db, int rc, int fk_code) {
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // Only the extended code tells the constraint kinds apart; the primary code is
    // SQLITE_CONSTRAINT for all of them.
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY)
        ERROR_raise("jqmgr", __LINE__, JQMGR_ERR_DUPLICATE, "%s", msg);
    // A zero `fk_code` means the caller chose none, and the refusal is raised as
    // JQMGR_ERR_NOT_FOUND.
    if (ext == SQLITE_CONSTRAINT_FOREIGNKEY)
        ERROR_raise("jqmgr", __LINE__, fk_code ? fk_code : JQMGR_ERR_NOT_FOUND, "%s", msg);
    if (ext == SQLITE_CONSTRAINT_CHECK) ERROR_raise("jqmgr", __LINE__, JQMGR_ERR_BAD_NAME, "%s", msg);
    if (damaged(rc) || damaged(ext)) ERROR_raise("jqmgr", __LINE__, JQMGR_ERR_DATABASE_DAMAGED, "%s", msg);
    ERROR_raise("jqmgr", __LINE__, JQMGR_KF_ERR_FAILED, "%s", msg);
}


// Takes over the handle, which the destructor closes.
Database::Database(sqlite3* db, std::string file) : db_(db), file_(std::move(file)) {}

namespace {

// The first column of a one-row query, or the SQLite result that failed.
int pragma_integer(sqlite3* db, const char* sql, std::int64_t& value) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int64(s, 0);
            // A query without a row also succeeds and leaves `value` as the caller set it.
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return rc;
}

// A sound file gives a single row "ok", and otherwise the first row describes a problem. A failed
// prepare or step counts as corrupt too.
int quick_check(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
    bool ok = false;
    if (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
        const auto* t = sqlite3_column_text(s, 0);
        // The text belongs to the statement, so it is compared before the finalize.
        ok = t && std::string(reinterpret_cast<const char*>(t)) == "ok";
    }
    sqlite3_finalize(s);
    return ok ? SQLITE_OK : SQLITE_CORRUPT;
}

}  // namespace

// Opens in stages: connect, read the identifying values, then create the schema or verify what is
// there. `out` is filled only at the end, so after a failure it is empty.
int Database::open(const std::string& file, std::unique_ptr<Database>& out) {
    out.reset();
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, and it still has to be
        // closed; closing null does nothing.
        sqlite3_close(h);
        return JQMGR_ERR_DATABASE_DAMAGED;
    }
    // From here the object owns the handle, so each early return closes it.
    auto db = std::unique_ptr<Database>(new Database(h, file));
    sqlite3_busy_timeout(h, 5000);
    std::int64_t tables = 0, app = 0, version = 0;
    if (sqlite3_exec(h, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK ||
        pragma_integer(h, "SELECT count(*) FROM sqlite_master", tables) != SQLITE_OK ||
        pragma_integer(h, "PRAGMA application_id", app) != SQLITE_OK ||
        pragma_integer(h, "PRAGMA user_version", version) != SQLITE_OK)
        return JQMGR_ERR_DATABASE_DAMAGED;
    // Both must be zero for a file to count as new: one with tables but no application id, or with
    // an id but no tables, goes on to the version test and is refused.
    if (tables == 0 && app == 0) {
        // Tables, first rows and both header values are committed together, so an interrupted
        // creation leaves no half-made schema behind. IMMEDIATE takes the write lock before the
        // first CREATE.
        const std::string sql = std::string("BEGIN IMMEDIATE;") + kSchema + kPartItem + kKnowledge + "PRAGMA application_id = " +
                                std::to_string(JQMGR_APPLICATION_ID) +
                                "; PRAGMA user_version = " + std::to_string(JQMGR_SCHEMA_VERSION) + "; COMMIT;";
        if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            // sqlite3_exec stops at the first statement that fails, which can leave the
            // transaction open.
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            return JQMGR_ERR_DATABASE_DAMAGED;
        }
    } else if (app != JQMGR_APPLICATION_ID || version != JQMGR_SCHEMA_VERSION) {
        return JQMGR_ERR_SCHEMA_VERSION;
    } else if (quick_check(h) != SQLITE_OK || sqlite3_exec(h, kPartItem, nullptr, nullptr, nullptr) != SQLITE_OK ||
               sqlite3_exec(h, kKnowledge, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return JQMGR_ERR_DATABASE_DAMAGED;
    }
    out = std::move(db);
    return 0;
}

// Statements must be gone before their Database: sqlite3_close refuses to close a connection that
// still has an unfinalised one.
Database::~Database() {
    if (db_) sqlite3_close(db_);
}

// The statement carries raise_sqlite and `fk_code` with it, so each caller can choose the code
// that a foreign-key refusal raises.
Statement Database::prepare(std::string_view sql, int fk_code) const {
    return Statement(db_, sql, &raise_sqlite, fk_code);
}

void Database::exec(const char* sql) const {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    // Freed before the raise, which does not return; raise_sqlite reads the message from the
    // connection instead.
    sqlite3_free(err);
    if (rc != SQLITE_OK) raise_sqlite(db_, rc, 0);
}

// No row and a NULL in the first column both give nothing, while a stored 0 comes back as a value.
std::optional<std::int64_t> Database::integer(std::string_view sql, std::int64_t arg) const {
    auto s = prepare(sql);
    s.bind(1, arg);
    if (!s.step() || s.is_null(0)) return std::nullopt;
    return s.integer(0);
}
std::optional<std::int64_t> Database::integer(std::string_view sql, const std::string& arg) const {
    auto s = prepare(sql);
    s.bind(1, arg);
    if (!s.step() || s.is_null(0)) return std::nullopt;
    return s.integer(0);
}

// A missing key and a key stored with an empty value both give an empty string.
std::string Database::setting(const std::string& key) const {
    auto s = prepare("SELECT value FROM setting WHERE key = ?1");
    s.bind(1, key);
    return s.step() ? s.text(0) : std::string();
}
// Inserts the key or replaces its value in one statement; ?2 appears twice but is bound once.
void Database::set_setting(const std::string& key, const std::string& value) const {
    prepare("INSERT INTO setting(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2")
        .bind(1, key)
        .bind(2, value)
        .run();
}

// Taking the write lock at the start puts any wait for another writer here, not midway through the
// changes. SQLite refuses a BEGIN inside a transaction, so these do not nest. The Database must
// outlive this object, which keeps a reference.
Transaction::Transaction(const Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
Transaction::~Transaction() {
    // Calls SQLite directly and ignores the result, because Database::exec would raise from a
    // destructor.
    if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}
void Transaction::commit() {
    db_.exec("COMMIT");
    // Set only after COMMIT has succeeded; if it raises, the flag stays false and the destructor
    // rolls back.
    done_ = true;
}

}  // namespace host::pdm
