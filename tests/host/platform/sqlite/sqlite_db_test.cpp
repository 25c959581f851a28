// The platform's SQLite wrapper: values bound and read back by type, and
// every failure raised through the user's raiser with its context (the
// product-data manager's mapping is tried by its own tests).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/platform/sqlite/sqlite_db.h"

namespace sqlite_db_test {

namespace hs = host::sqlite;

// The test's mapping: a constraint refused raises the statement's context,
// anything else HOST_ERR_INTERNAL.
void raise_for_test(sqlite3*, int rc, int context) {
    const int code = (rc & 0xff) == SQLITE_CONSTRAINT && context ? context : HOST_ERR_INTERNAL;
    ERROR_raise("sqlite_db_test", __LINE__, code, "SQLite result %d", rc);
}

class SqliteDb : public ::testing::Test {
protected:
    void SetUp() override { host::control::reset(); }
    static int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }
    hs::Connection db_ = hs::Connection::memory(&raise_for_test);
};

TEST_F(SqliteDb, ValuesReadBackByType) {
    db_.exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v)");
    const std::int64_t big = std::numeric_limits<std::int64_t>::min() + 7;
    const std::string text("two\0words", 9);
    {
        auto s = db_.prepare("INSERT INTO t(k, v) VALUES(?1, ?2)");
        s.bind(1, std::int64_t{1}).bind(2, big).run();
        s.reset();
        s.bind(1, std::int64_t{2}).bind_real(2, -0.1875).run();
        s.reset();
        s.bind(1, std::int64_t{3}).bind(2, text).run();
        s.reset();
        s.bind(1, std::int64_t{4}).bind_null(2).run();
    }
    auto q = db_.prepare("SELECT v FROM t ORDER BY k");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.type(0), SQLITE_INTEGER);
    EXPECT_EQ(q.integer(0), big);
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.type(0), SQLITE_FLOAT);
    EXPECT_EQ(q.real(0), -0.1875);
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.type(0), SQLITE_TEXT);
    EXPECT_EQ(q.text(0), text);
    ASSERT_TRUE(q.step());
    EXPECT_TRUE(q.is_null(0));
    EXPECT_EQ(q.text(0), "");
    EXPECT_FALSE(q.step());
}

TEST_F(SqliteDb, FailuresRaiseThroughTheUsersRaiser) {
    db_.exec("CREATE TABLE t(k INTEGER PRIMARY KEY, name TEXT UNIQUE)");
    db_.prepare("INSERT INTO t(name) VALUES('a')").run();
    // The statement's context reaches the raiser.
    EXPECT_EQ(raised([&] { db_.prepare("INSERT INTO t(name) VALUES('a')", HOST_ERR_BAD_ARGUMENT).run(); }),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { db_.prepare("INSERT INTO t(name) VALUES('a')").run(); }), HOST_ERR_INTERNAL);
    EXPECT_EQ(raised([&] { db_.prepare("SELECT nothing FROM nowhere"); }), HOST_ERR_INTERNAL);
    EXPECT_EQ(raised([&] { db_.exec("CREATE TABLE t(x)"); }), HOST_ERR_INTERNAL);
    EXPECT_EQ(raised([&] { db_.prepare("SELECT ?1").bind(3, std::int64_t{1}); }), HOST_ERR_INTERNAL);
    // Nothing of a refused statement stays: the table holds one row.
    auto n = db_.prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(n.step());
    EXPECT_EQ(n.integer(0), 1);
}

TEST_F(SqliteDb, AConnectionMovesItsHandle) {
    sqlite3* h = db_.handle();
    hs::Connection other = std::move(db_);
    EXPECT_EQ(other.handle(), h);
    EXPECT_EQ(db_.handle(), nullptr);
    other.exec("CREATE TABLE moved(x)");
    db_ = std::move(other);
    EXPECT_EQ(db_.handle(), h);
}

}  // namespace sqlite_db_test
