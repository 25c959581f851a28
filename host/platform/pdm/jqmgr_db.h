// The manager's database: a connection with statements, transactions and
// the schema (host/platform/pdm/jqmgr.h documents the tables). Host-internal
// C++.
#ifndef HOST_PDM_JQMGR_DB_H
#define HOST_PDM_JQMGR_DB_H

#include <sqlite3.h>

#include "host/platform/sqlite/sqlite_db.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host::pdm {

// The manager's frequent queries (parameter ?1: a part number or row id);
// each must find its rows through an index, whatever the size of the
// tables (a test reads their query plans).
namespace sql {
inline constexpr const char* part_by_number = "SELECT id FROM part WHERE number = ?1";
inline constexpr const char* revisions_of_part = "SELECT id FROM revision WHERE part = ?1 ORDER BY seq";
inline constexpr const char* folder_contents =
    "SELECT child_folder, child_part FROM folder_item WHERE folder = ?1 ORDER BY position";
inline constexpr const char* where_used = "SELECT parent_rev FROM where_used WHERE child_rev = ?1 ORDER BY parent_rev";
inline constexpr const char* configured_revision =
    "SELECT r.id FROM revision r WHERE r.part = ?1 AND ((SELECT k.kind FROM current_rule c JOIN config_rule k ON "
    "k.name = c.rule WHERE c.only = 1) = 1 OR r.released = 1) ORDER BY r.seq DESC LIMIT 1";
inline constexpr const char* frequent[] = {part_by_number, revisions_of_part, folder_contents, where_used,
                                           configured_revision};
}  // namespace sql

// A host code raised for an SQLite result: a unique or primary-key refusal
// JQMGR_ERR_DUPLICATE, a foreign-key refusal `fk_code`, a damaged file
// JQMGR_ERR_DATABASE_DAMAGED, anything else JQMGR_ERR_FAILED.
[[noreturn]] void raise_sqlite(sqlite3* db, int rc, int fk_code);

// The manager's statements are the platform's, raising through
// raise_sqlite (their context: the foreign-key code).
using Statement = host::sqlite::Statement;

class Database {
public:
    // Opens (or makes, with its schema) the file: 0 with the database in
    // `out`, or JQMGR_ERR_DATABASE_DAMAGED / JQMGR_ERR_SCHEMA_VERSION (no
    // raise: the session's start answers the code).
    static int open(const std::string& file, std::unique_ptr<Database>& out);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    const std::string& file() const { return file_; }
    sqlite3* handle() const { return db_; }
    Statement prepare(std::string_view sql, int fk_code = 0) const;
    void exec(const char* sql) const;
    // The first column of the first row of a query with one integer or text
    // parameter set, or nothing.
    std::optional<std::int64_t> integer(std::string_view sql, std::int64_t arg) const;
    std::optional<std::int64_t> integer(std::string_view sql, const std::string& arg) const;

    std::string setting(const std::string& key) const;
    void set_setting(const std::string& key, const std::string& value) const;

private:
    Database(sqlite3* db, std::string file);
    sqlite3* db_ = nullptr;
    std::string file_;
};

// A transaction: BEGIN IMMEDIATE when made, ROLLBACK when it goes without
// commit (a raised error on its way).
class Transaction {
public:
    explicit Transaction(const Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    const Database& db_;
    bool done_ = false;
};

// The open session's database; raises JQMGR_ERR_NO_SESSION when no
// database is open.
const Database& session_database();

}  // namespace host::pdm

#endif
