// Tables of a part: records in row order, offsets, the cursor, fields of
// three kinds, filters by name (kind 124) cycling both ways, roll-backs of
// every change, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "host/store/tables/tables.h"

namespace {

using host::control::raised_code;

// Each test starts with one part, one body and one empty table of type 5. Records made through
// add() hold a name in field 0 and an integer in field 1, and values() and cycled() read field 1,
// so they only suit tables built that way.
class TablesTest : public ::testing::Test {
protected:
    // The order is fixed by the arguments: the body is created in the part, and the table needs
    // both. Resetting first keeps objects of an earlier test out of this one.
    void SetUp() override {
        host::control::reset();
        part_ = host::parts::create("tables.prt");
        body_ = host::objects::create({OM_CLASS_RM_ENTITY, 70, 0, part_, ""});
        table_ = TBL_create_table(part_, body_, 5, 0);
    }
    void TearDown() override { host::control::reset(); }

    // A record at the row named `name` with an integer.
    unsigned int add(int row, const char* name, int value) {
        // The row may equal the current count, which appends, and a lower row pushes the later
        // records down. The append order below decides the field numbers that the other helpers
        // rely on.
        const unsigned int r = TBL_insert_record(table_, row);
        TBL_append_string(r, name);
        TBL_append_int(r, value);
        return r;
    }
    std::vector<int> values() const {
        std::vector<int> out;
        for (int row = 0; row < TBL_ask_table_count(table_); ++row) out.push_back(TBL_ask_int(TBL_ask_record_at(table_, row), 1));
        return out;
    }
    std::vector<int> cycled(unsigned int filter, int direction) const {
        std::vector<int> out;
        // Record 0 starts the walk, and the record returned is handed back to get the next one,
        // until 0 marks the end. Direction 0 goes down the rows and 1 goes up. Filter 0 lets all
        // records through.
        for (unsigned int r = TBL_cycle_records(table_, 0, direction, filter); r != 0;
             r = TBL_cycle_records(table_, r, direction, filter))
            out.push_back(TBL_ask_int(r, 1));
        return out;
    }
    unsigned int filter(const char* name) {
        // The reference record only carries the wanted name into the filter. It is deleted before
        // the filter is used, so the filter must not depend on it afterwards. The caller deletes
        // the filter.
        const unsigned int ref = TBL_create_ref_record(table_);
        TBL_append_string(ref, name);
        const unsigned int f = TBL_set_table_filter(table_, 0, ref, TBL_FILTER_BY_NAME);
        TBL_delete_ref_record(ref);
        return f;
    }
    unsigned int part_ = 0, body_ = 0, table_ = 0;
};

TEST_F(TablesTest, RecordsStandInRowOrderWithTheirOffsets) {
    EXPECT_EQ(TBL_ask_table_type(table_), 5);
    EXPECT_EQ(TBL_ask_table_body(table_), body_);
    EXPECT_EQ(TBL_ask_table_cursor(table_), -1);
    // The integers run 11, then 11 13, then 17 11 13, then 17 11 19 13. Two records share the name
    // A, and the first of them ends at row 1.
    const unsigned int a = add(0, "A", 11);
    add(1, "B", 13);
    add(0, "C", 17);
    add(2, "A", 19);
    EXPECT_EQ(values(), (std::vector<int>{17, 11, 19, 13}));
    EXPECT_EQ(TBL_ask_record_offset(a), 1);
    // Asking for a row outside 0 to 3 gives record 0 and raises no error, unlike inserting at a
    // bad row.
    EXPECT_EQ(TBL_ask_record_at(table_, 4), 0u);
    EXPECT_EQ(TBL_ask_record_at(table_, -1), 0u);
    // Row 3 is the last of four. With one record deleted the last row is 2, and the cursor is
    // pulled back to it.
    TBL_set_table_cursor(table_, 3);
    EXPECT_EQ(TBL_ask_table_cursor(table_), 3);
    TBL_delete_record(a);
    EXPECT_EQ(values(), (std::vector<int>{17, 19, 13}));
    // The cursor follows the table's end.
    EXPECT_EQ(TBL_ask_table_cursor(table_), 2);
}

TEST_F(TablesTest, FieldsOfEachKindReadBackAndOtherKindsAreRefused) {
    const unsigned int r = TBL_insert_record(table_, 0);
    TBL_append_string(r, "bend");
    TBL_append_int(r, -23);
    TBL_append_real(r, 2.75);
    EXPECT_EQ(TBL_ask_field_count(r), 3);
    EXPECT_EQ(TBL_ask_field_kind(r, 2), TBL_FIELD_REAL);
    // The string returned belongs to the caller and is released with SM_free.
    char* text = TBL_ask_string(r, 0);
    EXPECT_STREQ(text, "bend");
    SM_free(text);
    EXPECT_EQ(TBL_ask_int(r, 1), -23);
    EXPECT_DOUBLE_EQ(TBL_ask_real(r, 2), 2.75);
    // Numbers are not converted between kinds: field 2 holds a real, so reading it as an integer
    // is refused. Field 3 is one past the last field.
    EXPECT_EQ(raised_code([&] { TBL_ask_int(r, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { TBL_ask_real(r, 3); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { TBL_ask_int(r, -1); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(TablesTest, AFilterByNamePassesTheNamedRecordsBothWays) {
    // The last insertion lands at row 1, so the rows hold 11, 19, 13, 17. Without 13, the only B,
    // the filter gives 11, 19, 17 forwards and the reverse backwards.
    add(0, "A", 11);
    add(1, "B", 13);
    add(2, "A", 17);
    add(1, "A", 19);
    const unsigned int f = filter("A");
    TBL_filter_records(f);
    EXPECT_EQ(TBL_ask_filter_count(f), 3);
    EXPECT_EQ(cycled(f, 0), (std::vector<int>{11, 19, 17}));
    EXPECT_EQ(cycled(f, 1), (std::vector<int>{17, 19, 11}));
    EXPECT_EQ(cycled(0, 0), (std::vector<int>{11, 19, 13, 17}));
    TBL_delete_filter(f);
    const unsigned int none = filter("Z");
    EXPECT_TRUE(cycled(none, 0).empty());
    TBL_delete_filter(none);
    // Both filters and the reference records behind them are deleted by now, so a count above 0
    // would mean that one of those deletions left something behind.
    EXPECT_EQ(host::tables::working_items(), 0u);
    const unsigned int ref = TBL_create_ref_record(table_);
    // This reference starts with an integer, so it offers no name to filter by.
    TBL_append_int(ref, 3);
    EXPECT_EQ(raised_code([&] { TBL_set_table_filter(table_, 0, ref, TBL_FILTER_BY_NAME); }), HOST_ERR_BAD_ARGUMENT);
    TBL_append_string(ref, "A");
    EXPECT_EQ(raised_code([&] { TBL_set_table_filter(table_, 0, ref, 123); }), HOST_ERR_BAD_ARGUMENT);
    TBL_delete_ref_record(ref);
}

TEST_F(TablesTest, EveryChangeIsRolledBack) {
    add(0, "A", 11);
    add(1, "B", 13);
    const host::ModelSnapshot snap = host::snapshot_model();
    // From here the rows go from 11 13 to 11 17 13, then 17 13 once row 0 is deleted. The integer
    // 23 therefore becomes a third field of C, and values() still reads 17 from field 1.
    const unsigned int c = add(1, "C", 17);
    TBL_set_table_cursor(table_, 2);
    TBL_delete_record(TBL_ask_record_at(table_, 0));
    TBL_append_int(TBL_ask_record_at(table_, 0), 23);
    const unsigned int other = TBL_create_table(part_, body_, 6, table_);
    EXPECT_EQ(values(), (std::vector<int>{17, 13}));
    ASSERT_TRUE(host::restore_model(snap));
    EXPECT_EQ(values(), (std::vector<int>{11, 13}));
    EXPECT_EQ(TBL_ask_field_count(TBL_ask_record_at(table_, 0)), 2);
    EXPECT_EQ(TBL_ask_table_cursor(table_), -1);
    EXPECT_EQ(TBL_is_table(other), 0);
    // A record removed by the roll-back is refused as a bad argument, whereas a dead table gives
    // HOST_ERR_DEAD_TAG.
    EXPECT_EQ(raised_code([&] { TBL_ask_record_offset(c); }), HOST_ERR_BAD_ARGUMENT);
    // The name index follows the roll-back: C is gone, A is back.
    EXPECT_EQ(host::tables::count_named(table_, "C"), 0u);
    EXPECT_EQ(host::tables::count_named(table_, "A"), 1u);
    TBL_clear_table(table_);
    EXPECT_EQ(TBL_ask_table_count(table_), 0);
}

TEST_F(TablesTest, RefusalsLeaveTheTableAsItWas) {
    add(0, "A", 11);
    // With one record, rows 0 and 1 are open for insertion, and row 2 would leave a gap. The
    // cursor is stricter: it must stand on an existing row, so 1 is refused.
    EXPECT_EQ(raised_code([&] { TBL_insert_record(table_, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { TBL_insert_record(table_, -1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { TBL_set_table_cursor(table_, 1); }), HOST_ERR_BAD_ARGUMENT);
    // The body is alive but is no table, and the error is the same as for a destroyed table.
    EXPECT_EQ(raised_code([&] { TBL_ask_table_type(body_); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(raised_code([&] { TBL_cycle_records(table_, 0, 2, 0); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised_code([&] { TBL_create_table(body_, body_, 1, 0); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(raised_code([&] { TBL_append_string(TBL_ask_record_at(table_, 0), nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(values(), (std::vector<int>{11}));
    // A table dies with its part object.
    host::objects::destroy(table_);
    // TBL_is_table answers 0 for a dead tag, so it can be asked without catching an error, while
    // the other query raises.
    EXPECT_EQ(TBL_is_table(table_), 0);
    EXPECT_EQ(raised_code([&] { TBL_ask_table_count(table_); }), HOST_ERR_DEAD_TAG);
}

}  // namespace
