// Hash tables keyed by integer: add, find, replace, missing keys, the
// creation arguments on both sides of their limits, deletion and the live
// count.
#include <gtest/gtest.h>

#include <functional>

#include "host/base/services/error.h"
#include "host/base/services/rt_hash.h"
#include "host/control/analysis.h"
#include "host/control/control.h"

namespace {

namespace ctl = host::control;

// Resets the host before and after each test, so live table counts start at zero and tables a test
// leaves open do not reach the next one. code_of turns "nothing raised" into 0, which lets a table
// row use 0 for success.
class RtHash : public ::testing::Test {
protected:
    void SetUp() override { ctl::reset(); }
    void TearDown() override { ctl::reset(); }
    static int code_of(const std::function<void()>& f) { return ctl::raised_code(f).value_or(0); }
};

TEST_F(RtHash, AddFindReplaceAndMissing) {
    const int t = RT_HASH_create_table(RT_HASH_INT_KEYS, 0, 0, 0, 0, 4, 3);
    // More keys than the size given: the table grows.
    for (int k = -7; k <= 7; ++k) EXPECT_EQ(RT_HASH_add_key(t, k * 1000, k * k + 3), 1);
    // Keys -7000 to 7000 in steps of 1000 make 15 entries, negative keys and zero included.
    EXPECT_EQ(RT_HASH_ask_num_keys(t), 15);
    int value = -1;
    EXPECT_EQ(RT_HASH_find_key(t, -6000, &value), 1);
    // The key -6000 was added with k = -6, so its value is 36 + 3 = 39.
    EXPECT_EQ(value, 39);
    EXPECT_EQ(RT_HASH_add_key(t, -6000, 11), 0);  // replaced
    EXPECT_EQ(RT_HASH_find_key(t, -6000, &value), 1);
    EXPECT_EQ(value, 11);
    // A marker value, to show that a miss leaves the output alone. The key 6001 is next to the
    // stored 6000, so only an exact match may count.
    value = 77;
    EXPECT_EQ(RT_HASH_find_key(t, 6001, &value), 0);
    EXPECT_EQ(value, 77);  // untouched
    EXPECT_EQ(RT_HASH_ask_num_keys(t), 15);
    RT_HASH_delete_table(t);
}

TEST_F(RtHash, CreationArgumentsAtTheirLimits) {
    // The four r arguments must be zero, and a code of 0 means the creation is accepted. The load
    // is good from 1 to RT_HASH_MAX_LOAD.
    struct Row {
        int kind, r1, r2, r3, r4, size, load;
        int code;
    };
    const Row rows[] = {
        {1, 0, 0, 0, 0, 0, 1, 0},
        {1, 0, 0, 0, 0, 100, RT_HASH_MAX_LOAD, 0},
        {0, 0, 0, 0, 0, 10, 3, RT_HASH_ERR_BAD_KIND},
        {2, 0, 0, 0, 0, 10, 3, RT_HASH_ERR_BAD_KIND},
        {1, 1, 0, 0, 0, 10, 3, RT_HASH_ERR_BAD_ARGUMENT},
        {1, 0, 0, 0, -1, 10, 3, RT_HASH_ERR_BAD_ARGUMENT},
        {1, 0, 0, 0, 0, -1, 3, RT_HASH_ERR_BAD_ARGUMENT},
        {1, 0, 0, 0, 0, 10, 0, RT_HASH_ERR_BAD_ARGUMENT},
        {1, 0, 0, 0, 0, 10, RT_HASH_MAX_LOAD + 1, RT_HASH_ERR_BAD_ARGUMENT},
    };
    int made = 0;
    for (const Row& r : rows) {
        int t = 0;
        EXPECT_EQ(code_of([&] { t = RT_HASH_create_table(r.kind, r.r1, r.r2, r.r3, r.r4, r.size, r.load); }), r.code)
            << r.kind << " " << r.size << " " << r.load;
        if (r.code == 0) {
            EXPECT_NE(t, 0);
            ++made;
        }
    }
    // Only the accepted rows may leave a table, so a refused creation must not be counted.
    EXPECT_EQ(ctl::live_hash_tables(), made);
}

TEST_F(RtHash, DeletedTablesAreGoneAndCounted) {
    const int a = RT_HASH_create_table(1, 0, 0, 0, 0, 8, 3), b = RT_HASH_create_table(1, 0, 0, 0, 0, 8, 3);
    EXPECT_NE(a, b);
    RT_HASH_add_key(a, 5, 50);
    // The same key goes into both tables with different values, so reading 60 from b shows that
    // they share no entries.
    RT_HASH_add_key(b, 5, 60);
    int value = 0;
    RT_HASH_find_key(b, 5, &value);
    EXPECT_EQ(value, 60);
    EXPECT_EQ(ctl::live_hash_tables(), 2);
    RT_HASH_delete_table(a);
    EXPECT_EQ(ctl::live_hash_tables(), 1);
    EXPECT_EQ(code_of([&] { RT_HASH_add_key(a, 1, 1); }), RT_HASH_ERR_NO_TABLE);
    EXPECT_EQ(code_of([&] { RT_HASH_find_key(a, 5, &value); }), RT_HASH_ERR_NO_TABLE);
    EXPECT_EQ(code_of([&] { RT_HASH_delete_table(a); }), RT_HASH_ERR_NO_TABLE);
    // Table b is still live, so the null output is the only thing to refuse.
    EXPECT_EQ(code_of([&] { RT_HASH_find_key(b, 5, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    ctl::reset();
    EXPECT_EQ(ctl::live_hash_tables(), 0);
}

}  // namespace
