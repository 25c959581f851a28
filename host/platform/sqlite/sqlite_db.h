// SQLite on the platform floor: a connection owner and prepared statements
// with bound values, shared by the services that keep their data in SQLite
// (the product-data manager, the machining libraries). Each user maps
// SQLite's failures onto its own host codes: it hands a raiser to the
// statements and connections it makes. Host-internal C++.
#ifndef HOST_PLATFORM_SQLITE_SQLITE_DB_H
#define HOST_PLATFORM_SQLITE_SQLITE_DB_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host::sqlite {

// Raises the host code of an SQLite result `rc` of connection `db` (null
// when there is none); `context` is the user's own value given with the
// statement (pdm: the code of a foreign-key refusal). It must not return
// (it raises through ERROR_raise); a raiser that returns ends the process.
using Raiser = void (*)(sqlite3* db, int rc, int context);

class Statement {
public:
    // Prepares `sql` (one statement); a failure raises through `raise`.
    Statement(sqlite3* db, std::string_view sql, Raiser raise, int context = 0);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters count from 1. The values are copied.
    Statement& bind(int i, std::int64_t v);
    Statement& bind(int i, const std::string& v);
    Statement& bind_real(int i, double v);
    Statement& bind_null(int i);
    // One step: true with a row, false when done; a failure raises.
    bool step();
    // Runs to the end.
    void run();
    // Starts the statement again with its bindings cleared.
    void reset();
    // Columns of the current row, counted from 0.
    std::int64_t integer(int col) const;
    double real(int col) const;
    std::string text(int col) const;
    bool is_null(int col) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int type(int col) const;

private:
    [[noreturn]] void fail(int rc) const;
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    Raiser raise_;
    int context_;
};

// [[noreturn]] wrapper of a raiser: calls it and ends the process when it
// returns.
[[noreturn]] void raise_with(Raiser raise, sqlite3* db, int rc, int context);

// An open connection, closed when it goes.
class Connection {
public:
    // A new private in-memory database; a failure raises through `raise`.
    static Connection memory(Raiser raise);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const { return db_; }
    Statement prepare(std::string_view sql, int context = 0) const { return Statement(db_, sql, raise_, context); }
    // Runs statements without parameters; a failure raises.
    void exec(const char* sql) const;

private:
    Connection(sqlite3* db, Raiser raise) : db_(db), raise_(raise) {}
    sqlite3* db_ = nullptr;
    Raiser raise_ = nullptr;
};

}  // namespace host::sqlite

#endif
