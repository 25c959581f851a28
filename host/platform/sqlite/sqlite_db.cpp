// SQLite on the platform floor (sqlite_db.h).
#include "host/platform/sqlite/sqlite_db.h"

#include <cstdlib>
#include <utility>

namespace host::sqlite {

// Owns SQLite connections and prepared statements and turns failure codes into calls of a raiser
// that the user supplies. The usual path is to open a Connection, prepare a Statement on it, bind
// values, call step() and read columns while it answers true, then reset() before binding again.
// Checked failures end in raise_with(), which aborts if the raiser returns, so code after a
// failure can rely on not being reached. A Statement borrows the connection's pointer and needs
// the connection open for as long as it lives.
void raise_with(Raiser raise, sqlite3* db, int rc, int context) {
    raise(db, rc, context);
    std::abort();
}

Statement::Statement(sqlite3* db, std::string_view sql, Raiser raise, int context)
    : db_(db), raise_(raise), context_(context) {
    // The length is passed, so sql need not end in a zero. On failure SQLite leaves stmt_ null, so
    // nothing is left to finalise.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) fail(rc);
}
Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::fail(int rc) const { raise_with(raise_, db_, rc, context_); }

Statement& Statement::bind(int i, std::int64_t v) {
    if (const int rc = sqlite3_bind_int64(stmt_, i, v); rc != SQLITE_OK) fail(rc);
    return *this;
}
Statement& Statement::bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so v may go before step(). The explicit size
    // keeps embedded zeros.
    if (const int rc = sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        fail(rc);
    return *this;
}
// Has its own name because a double overload of bind would make bind(1, 2) ambiguous.
Statement& Statement::bind_real(int i, double v) {
    if (const int rc = sqlite3_bind_double(stmt_, i, v); rc != SQLITE_OK) fail(rc);
    return *this;
}
Statement& Statement::bind_null(int i) {
    if (const int rc = sqlite3_bind_null(stmt_, i); rc != SQLITE_OK) fail(rc);
    return *this;
}
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc);
}
void Statement::run() {
    while (step()) {
    }
}
void Statement::reset() {
    sqlite3_reset(stmt_);
    // sqlite3_reset keeps the bound values; after this call, parameters not bound again read as
    // NULL.
    sqlite3_clear_bindings(stmt_);
}
std::int64_t Statement::integer(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }
std::string Statement::text(int col) const {
    const auto* p = sqlite3_column_text(stmt_, col);
    // Copied because SQLite's pointer lasts only until the next step or conversion. A NULL column
    // gives an empty string; is_null() tells the two apart.
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
}
// Ask before text() or another converting read, after which SQLite leaves the column's type
// undefined.
bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
int Statement::type(int col) const { return sqlite3_column_type(stmt_, col); }

Connection Connection::memory(Raiser raise) {
    sqlite3* h = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed here and the
        // raiser gets null.
        sqlite3_close(h);
        raise_with(raise, nullptr, rc, 0);
    }
    return Connection(h, raise);
}
Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)), raise_(other.raise_) {}
Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (db_) sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
        raise_ = other.raise_;
    }
    return *this;
}
// Statements of this connection must be destroyed first, as sqlite3_close refuses while one is not
// finalised.
Connection::~Connection() {
    if (db_) sqlite3_close(db_);
}
void Connection::exec(const char* sql) const {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    // Freed before raising, since raise_with() does not come back.
    sqlite3_free(err);
    if (rc != SQLITE_OK) raise_with(raise_, db_, rc, 0);
}

}  // namespace host::sqlite
