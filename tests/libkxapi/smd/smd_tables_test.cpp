// Forming tables and bend sequences: a table made for a plate with two
// flanges holds a step per flange with its bend's feature values; steps
// inserted keep their bends in the order given and the fields in place;
// deleting, undoing, saving and reading back keep the tables; refusals and
// failed insertions leave the tables as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/smd/smdtbl.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/tables/tables.h"
#include "kxapi.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/smd/smd_tables_fixture.h"

namespace {

using smdtest::all_bends;
using smdtest::Bends;
using smdtest::step_bends;
using smdtest::steps;
using smdtest::tools;

class SmdTables : public ::testing::Test {
protected:
    void SetUp() override { plate.make(); }
    void TearDown() override {
        host::control::clear_scripts();
        smdtest::FormingPlate::finish();
    }
    tag table_of_plate() {
        tag t = NULL_TAG;
        EXPECT_EQ(KX_SMD_create_form_tbl(plate.body, &t), 0);
        return t;
    }
    // Two steps: the first of two bends (tools 7 and 9), the second of one
    // (tool 13); every value differs from the others of its bend.
    tag two_steps() {
        const tag t = table_of_plate();
        Bends first({{0, 1, 7, 2, 4, 1}, {0, -1, 9, 2, 5, 0}});
        Bends second({{0, -1, 13, 0, 6, 1}});
        EXPECT_EQ(KX_SMD_create_bend_sequence(t, 0, first.data(), first.size()), 0);
        EXPECT_EQ(KX_SMD_create_bend_sequence(t, 1, second.data(), second.size()), 0);
        return t;
    }
    int count(tag t) {
        int n = -1;
        EXPECT_EQ(KX_SMD_ask_form_tbl_count(t, &n), 0);
        return n;
    }
    smdtest::FormingPlate plate;
};

TEST_F(SmdTables, APlateWithTwoFlangesHoldsOneStepPerOperation) {
    tag front = NULL_TAG, right = NULL_TAG;
    plate.two_flanges(&front, &right);
    tag none = 7;
    ASSERT_EQ(KX_SMD_ask_form_tbl(plate.body, &none), 0);
    EXPECT_EQ(none, NULL_TAG);
    const tag t = table_of_plate();
    ASSERT_NE(t, NULL_TAG);
    tag asked = NULL_TAG;
    ASSERT_EQ(KX_SMD_ask_form_tbl(plate.body, &asked), 0);
    EXPECT_EQ(asked, t);
    EXPECT_EQ(count(t), 2);
    const std::vector<smd_form_record> s = steps(t);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].value_1, SMDTBL_OPER_FLANGE);
    EXPECT_EQ(s[1].value_3, 1);  // formed
    // Each step holds the bend of its flange: the flange's angle, radius
    // and web length, in time order.
    const struct {
        tag feature;
        double angle, radius, length;
    } want[] = {{front, 90, 3, 20}, {right, 60, 2.5, 15}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<smd_bend_seq_record> b = step_bends(t, i);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(static_cast<tag>(b[0].value_1), want[i].feature);
        EXPECT_EQ(b[0].value_4, SMDTBL_OPER_FLANGE);
        EXPECT_DOUBLE_EQ(b[0].angle, want[i].angle);
        EXPECT_DOUBLE_EQ(b[0].radius, want[i].radius);
        EXPECT_DOUBLE_EQ(b[0].length, want[i].length);
        EXPECT_GT(b[0].allowance, 0.0);
    }
    // A second table for the body is refused and the first handed out.
    tag again = NULL_TAG;
    EXPECT_EQ(KX_SMD_create_form_tbl(plate.body, &again), 1115052);
    EXPECT_EQ(again, t);
    EXPECT_EQ(count(t), 2);
}

TEST_F(SmdTables, StepsReadBackInTheirFieldOrders) {
    const tag t = two_steps();
    int row = -9;
    ASSERT_EQ(KX_SMD_ask_form_tbl_current_seq(t, &row), 0);
    EXPECT_EQ(row, 1);
    const std::vector<smd_form_record> s = steps(t);
    ASSERT_EQ(s.size(), 2u);
    // A step is made of its first bend's values 4, 5 and 6.
    EXPECT_EQ((std::vector<int>{s[0].value_1, s[0].value_2, s[0].value_3}), (std::vector<int>{2, 4, 1}));
    EXPECT_EQ((std::vector<int>{s[1].value_1, s[1].value_2, s[1].value_3}), (std::vector<int>{0, 6, 1}));
    const std::vector<smd_bend_seq_record> b = step_bends(t, 0);
    ASSERT_EQ(b.size(), 2u);
    const int want[2][6] = {{0, 1, 7, 2, 4, 1}, {0, -1, 9, 2, 4, 0}};  // value 5: the step's press
    for (int i = 0; i < 2; ++i) {
        const int got[6] = {b[i].value_1, b[i].value_2, b[i].value_3, b[i].value_4, b[i].value_5, b[i].value_6};
        EXPECT_EQ(std::vector<int>(got, got + 6), std::vector<int>(want[i], want[i] + 6)) << "bend " << i;
        EXPECT_EQ(b[i].angle, 0.0);  // no feature
    }
    EXPECT_EQ(step_bends(t, 1).size(), 1u);
    EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 13}));
}

TEST_F(SmdTables, BendsGoAfterTheStepBeforeOrFirstWhenItHasNone) {
    const tag t = two_steps();
    // A step at row 1: its bends after those of the step at row 0.
    Bends after({{0, 1, 17, 0, 2, 1}});
    ASSERT_EQ(KX_SMD_create_bend_sequence(t, 1, after.data(), after.size()), 0);
    EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 17, 13}));
    // At row 0 there is no step before: its bends come first.
    Bends first({{0, 1, 19, 0, 2, 1}});
    ASSERT_EQ(KX_SMD_create_bend_sequence(t, 0, first.data(), first.size()), 0);
    EXPECT_EQ(tools(t), (std::vector<int>{19, 7, 9, 17, 13}));
    // After a step without bends (one the host made bare) the name matches
    // no bend: position 0 again.
    ASSERT_EQ(SMDTBL_insert_form_rec(t, 4, 0, 3, 1), 0);
    Bends last({{0, 1, 23, 0, 2, 1}});
    ASSERT_EQ(KX_SMD_create_bend_sequence(t, 5, last.data(), last.size()), 0);
    EXPECT_EQ(tools(t), (std::vector<int>{23, 19, 7, 9, 17, 13}));
    EXPECT_EQ(count(t), 6);
    EXPECT_EQ(step_bends(t, 5).size(), 1u);
    EXPECT_EQ(step_bends(t, 4).size(), 0u);
}

TEST_F(SmdTables, ADeletedStepComesBackWithUndo) {
    const tag t = two_steps();
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before delete", &mark), 0);
    ASSERT_EQ(KX_SMD_delete_bend_sequence(t, 0), 0);
    EXPECT_EQ(count(t), 1);
    EXPECT_EQ(tools(t), (std::vector<int>{13}));
    EXPECT_EQ(step_bends(t, 0).size(), 1u);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(count(t), 2);
    EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 13}));
    EXPECT_EQ(step_bends(t, 0).size(), 2u);
    // Undo takes an insertion back too.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before insert", &mark), 0);
    Bends more({{0, 1, 29, 0, 2, 1}});
    ASSERT_EQ(KX_SMD_create_bend_sequence(t, 2, more.data(), more.size()), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 13}));
}

TEST_F(SmdTables, ClearingEmptiesTheStepsAndTheirBends) {
    const tag t = two_steps();
    ASSERT_EQ(KX_SMD_clear_form_tbl(t), 0);
    EXPECT_EQ(count(t), 0);
    int row = 0;
    ASSERT_EQ(KX_SMD_ask_form_tbl_current_seq(t, &row), 0);
    EXPECT_EQ(row, -1);
    int st = 0;
    EXPECT_TRUE(all_bends(t, &st).empty());
    EXPECT_EQ(st, 0);
}

TEST_F(SmdTables, SaveAndReopenKeepTheTables) {
    tag front = NULL_TAG, right = NULL_TAG;
    plate.two_flanges(&front, &right);
    const tag t = table_of_plate();
    Bends mine({{static_cast<int>(right), -1, 31, 1, 8, 1}, {0, 1, 37, 1, 9, 0}});
    ASSERT_EQ(KX_SMD_create_bend_sequence(t, 1, mine.data(), mine.size()), 0);
    const std::vector<smd_bend_seq_record> before = all_bends(t);
    const std::vector<smd_form_record> steps_before = steps(t);
    auto map = reopen_part(plate.part, [] {
        kx::smd::set_module_flag(0);
        kxtest::fresh_process();
    });
    kx::smd::set_module_flag(1);
    const tag body = map[plate.body], t2 = map[t];
    tag asked = NULL_TAG;
    ASSERT_EQ(KX_SMD_ask_form_tbl(body, &asked), 0);
    EXPECT_EQ(asked, t2);
    int row = 0;
    ASSERT_EQ(KX_SMD_ask_form_tbl_current_seq(t2, &row), 0);
    EXPECT_EQ(row, 1);
    const std::vector<smd_form_record> steps_after = steps(t2);
    ASSERT_EQ(steps_after.size(), steps_before.size());
    for (std::size_t i = 0; i < steps_after.size(); ++i)
        EXPECT_EQ(steps_after[i].value_2, steps_before[i].value_2);
    const std::vector<smd_bend_seq_record> after = all_bends(t2);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].value_3, before[i].value_3);
        EXPECT_EQ(after[i].value_1 == 0, before[i].value_1 == 0);
        EXPECT_EQ(after[i].radius, before[i].radius);
        EXPECT_EQ(after[i].allowance, before[i].allowance);
    }
    EXPECT_EQ(static_cast<tag>(after[1].value_1), map[right]);
    EXPECT_EQ(step_bends(t2, 1).size(), 2u);
}

// ---- refusals ----------------------------------------------------------------

// The body's box and volume.
struct Shape {
    double box[6] = {};
    double volume = 0;
};

Shape shape_of(tag body) {
    Shape s;
    const int e = host::kernel::entity_of(body);
    ZQ_TOPOL_find_box(e, s.box);
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(e, p);
    s.volume = p[ZQ_MP_VOLUME];
    return s;
}

// Formed to a row, the steps up to it are formed and the rest flat: the
// front flange's step (row 1) reaches as far in y as the fully formed body
// and the right flange stays as far out in x as the flat one. A bend's
// volume changes by angle * T^2 * width * (0.5 - k) when formed, so the two
// bends' changes stand as (90 deg * 80) to (60 deg * 26).
TEST_F(SmdTables, FormingToARowFormsTheStepsUpToIt) {
    tag front = NULL_TAG, right = NULL_TAG;
    plate.two_flanges(&front, &right);
    const tag t = table_of_plate();
    ASSERT_EQ(count(t), 2);
    const Shape formed = shape_of(plate.body);
    ASSERT_EQ(KX_SMD_exec_sequence(t, 0), 0);
    const Shape flat = shape_of(plate.body);
    ASSERT_EQ(KX_SMD_exec_sequence(t, 1), 0);
    const Shape one = shape_of(plate.body);
    EXPECT_NEAR(one.box[1], formed.box[1], 1e-9);  // front formed
    EXPECT_GT(std::abs(one.box[1] - flat.box[1]), 1);
    EXPECT_NEAR(one.box[3], flat.box[3], 1e-9);  // right flat
    EXPECT_GT(std::abs(one.box[3] - formed.box[3]), 1);
    const double front_change = one.volume - flat.volume;
    const double right_change = formed.volume - one.volume;
    ASSERT_GT(std::abs(right_change), 1e-3);
    EXPECT_NEAR(front_change / right_change, (90.0 * 80) / (60.0 * 26), 1e-6);
    ASSERT_EQ(KX_SMD_exec_sequence(t, 2), 0);
    const Shape two = shape_of(plate.body);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(two.box[i], formed.box[i], 1e-9) << i;
    EXPECT_NEAR(two.volume, formed.volume, 1e-9);
    // Rows outside the table are refused, the body as it was.
    EXPECT_EQ(KX_SMD_exec_sequence(t, 3), 1115021);
    EXPECT_EQ(KX_SMD_exec_sequence(t, -1), 1115021);
    EXPECT_NEAR(shape_of(plate.body).volume, formed.volume, 1e-9);
}

TEST_F(SmdTables, NullTableComesBeforeTheModuleAndOtherTypesAreRefusedEverywhere) {
    const tag t = two_steps();
    const tag bndproc = SMDTBL_ask_bndproc_by_form_tbl(t);
    ASSERT_NE(bndproc, NULL_TAG);
    int i = 0;
    smd_form_record** fr = nullptr;
    smd_bend_seq_record** br = nullptr;
    Bends one({{0, 1, 41, 0, 2, 1}});
    const std::vector<std::pair<std::string, std::function<int(tag)>>> calls = {
        {"clear", [&](tag x) { return KX_SMD_clear_form_tbl(x); }},
        {"current", [&](tag x) { return KX_SMD_ask_form_tbl_current_seq(x, &i); }},
        {"count", [&](tag x) { return KX_SMD_ask_form_tbl_count(x, &i); }},
        {"data", [&](tag x) { return KX_SMD_ask_form_tbl_data(x, &fr, &i); }},
        {"create", [&](tag x) { return KX_SMD_create_bend_sequence(x, 0, one.data(), 1); }},
        {"delete", [&](tag x) { return KX_SMD_delete_bend_sequence(x, 0); }},
        {"rec data", [&](tag x) { return KX_SMD_ask_bend_seq_rec_data(x, 0, &br, &i); }},
        {"tbl data", [&](tag x) { return KX_SMD_ask_bend_seq_tbl_data(x, &br, &i); }},
        {"exec sequence", [&](tag x) { return KX_SMD_exec_sequence(x, 1); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(bndproc), 1110002);
        kx::smd::set_module_flag(0);
        EXPECT_EQ(call(NULL_TAG), 1105004);
        EXPECT_EQ(call(t), 1465001);
        kx::smd::set_module_flag(1);
    }
    EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 13}));
    EXPECT_EQ(count(t), 2);
    kx::smd::set_module_flag(0);
    tag out = NULL_TAG;
    EXPECT_EQ(KX_SMD_create_form_tbl(plate.body, &out), 1465001);
    EXPECT_EQ(KX_SMD_ask_form_tbl(plate.body, &out), 1465001);
}

TEST_F(SmdTables, NullOutputsGiveTheirPositionsCodes) {
    const tag t = two_steps();
    smd_form_record** fr = nullptr;
    smd_bend_seq_record** br = nullptr;
    int n = 0;
    const struct {
        const char* name;
        int status, want;
    } rows[] = {
        {"create table", KX_SMD_create_form_tbl(plate.body, nullptr), 1105005},
        {"ask table", KX_SMD_ask_form_tbl(plate.body, nullptr), 1105005},
        {"current", KX_SMD_ask_form_tbl_current_seq(t, nullptr), 1105005},
        {"count", KX_SMD_ask_form_tbl_count(t, nullptr), 1105005},
        {"data array", KX_SMD_ask_form_tbl_data(t, nullptr, &n), 1105005},
        {"data count", KX_SMD_ask_form_tbl_data(t, &fr, nullptr), 1105006},
        {"rec array", KX_SMD_ask_bend_seq_rec_data(t, 0, nullptr, &n), 1105006},
        {"rec count", KX_SMD_ask_bend_seq_rec_data(t, 0, &br, nullptr), 1105007},
        {"tbl array", KX_SMD_ask_bend_seq_tbl_data(t, nullptr, &n), 1105005},
        {"tbl count", KX_SMD_ask_bend_seq_tbl_data(t, &br, nullptr), 1105006},
    };
    for (const auto& r : rows) EXPECT_EQ(r.status, r.want) << r.name;
}

// The outputs and the bend records are looked at after the checks of the
// session, the table, the module, the table's type, the work part and the
// body: an argument bad in two ways answers the earlier check's code, and
// nothing changes.
TEST_F(SmdTables, OutputsAndRecordsComeAfterTheTableAndBodyChecks) {
    const tag t = two_steps();
    const tag bndproc = SMDTBL_ask_bndproc_by_form_tbl(t);
    ASSERT_NE(bndproc, NULL_TAG);
    Bends one({{0, 1, 67, 0, 2, 1}});
    smd_bend_record* with_null[2] = {one.data()[0], nullptr};
    const std::vector<std::pair<std::string, std::function<int(tag)>>> calls = {
        {"current", [&](tag x) { return KX_SMD_ask_form_tbl_current_seq(x, nullptr); }},
        {"count", [&](tag x) { return KX_SMD_ask_form_tbl_count(x, nullptr); }},
        {"data", [&](tag x) { return KX_SMD_ask_form_tbl_data(x, nullptr, nullptr); }},
        {"rec data", [&](tag x) { return KX_SMD_ask_bend_seq_rec_data(x, 1, nullptr, nullptr); }},
        {"tbl data", [&](tag x) { return KX_SMD_ask_bend_seq_tbl_data(x, nullptr, nullptr); }},
        {"create, no records", [&](tag x) { return KX_SMD_create_bend_sequence(x, 1, nullptr, 1); }},
        {"create, count 0", [&](tag x) { return KX_SMD_create_bend_sequence(x, 1, one.data(), 0); }},
        {"create, null record", [&](tag x) { return KX_SMD_create_bend_sequence(x, 1, with_null, 2); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(bndproc), 1110002);  // a table of another type
        kx::smd::set_module_flag(0);
        EXPECT_EQ(call(NULL_TAG), 1105004);  // a null table before the module
        EXPECT_EQ(call(t), 1465001);         // the module before the arguments
        kx::smd::set_module_flag(1);
    }
    // No output for the table: the module, the work part and the body are
    // asked first.
    kx::smd::set_module_flag(0);
    EXPECT_EQ(KX_SMD_create_form_tbl(plate.body, nullptr), 1465001);
    EXPECT_EQ(KX_SMD_ask_form_tbl(plate.body, nullptr), 1465001);
    kx::smd::set_module_flag(1);
    EXPECT_EQ(KX_SMD_create_form_tbl(plate.top, nullptr), 1105004);
    EXPECT_EQ(KX_SMD_ask_form_tbl(plate.top, nullptr), 1105004);
    host::parts::set_work_part(0);
    EXPECT_EQ(KX_SMD_create_form_tbl(plate.body, nullptr), 1105012);
    host::parts::set_work_part(plate.part);
    EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 13}));
    EXPECT_EQ(count(t), 2);
    EXPECT_EQ(host::tables::working_items(), 0u);
    // The session before the table.
    ASSERT_EQ(KX_terminate(), 0);
    for (const auto& [name, call] : calls) EXPECT_EQ(call(NULL_TAG), 1105000) << name;
}

TEST_F(SmdTables, BodiesAndPartsAreChecked) {
    tag out = 5;
    // The block's feature and the plate's top face are no bodies.
    for (tag notbody : {plate.block, plate.top, NULL_TAG}) {
        EXPECT_EQ(KX_SMD_create_form_tbl(notbody, &out), 1105004);
        EXPECT_EQ(out, NULL_TAG);
        EXPECT_EQ(KX_SMD_ask_form_tbl(notbody, &out), 1105004);
    }
    host::parts::set_work_part(0);
    EXPECT_EQ(KX_SMD_create_form_tbl(plate.body, &out), 1105012);
    host::parts::set_work_part(plate.part);
    EXPECT_EQ(KX_SMD_create_form_tbl(plate.body, &out), 0);
}

TEST_F(SmdTables, BendRecordsAreChecked) {
    const tag t = two_steps();
    Bends one({{0, 1, 43, 0, 2, 1}});
    smd_bend_record* with_null[2] = {one.data()[0], nullptr};
    const struct {
        const char* name;
        smd_bend_record** records;
        int n, want;
    } rows[] = {
        {"no records", one.data(), 0, 1105007},
        {"negative count", one.data(), -1, 1105007},
        {"null array", nullptr, 1, 1105006},
        {"null second record", with_null, 2, 1105006},
        {"one record", one.data(), 1, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(KX_SMD_create_bend_sequence(t, 0, r.records, r.n), r.want) << r.name;
    EXPECT_EQ(tools(t), (std::vector<int>{43, 7, 9, 13}));
}

TEST_F(SmdTables, IndicesOutsideTheTableAreRefused) {
    const tag t = two_steps();
    Bends one({{0, 1, 47, 0, 2, 1}});
    // Rows 0 to the count take a step; one further does not.
    EXPECT_EQ(KX_SMD_create_bend_sequence(t, 3, one.data(), 1), 1115050);
    EXPECT_EQ(KX_SMD_create_bend_sequence(t, -1, one.data(), 1), 1115050);
    EXPECT_EQ(KX_SMD_delete_bend_sequence(t, 2), 1115021);
    EXPECT_EQ(KX_SMD_delete_bend_sequence(t, -1), 1115021);
    int st = 0;
    step_bends(t, 2, &st);
    EXPECT_EQ(st, 1115021);
    EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 13}));
    EXPECT_EQ(KX_SMD_create_bend_sequence(t, 2, one.data(), 1), 0);
    EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 13, 47}));
}

TEST_F(SmdTables, AnEmptyTableHasNoBendSequenceTable) {
    const tag t = table_of_plate();
    EXPECT_EQ(count(t), 0);
    int st = 0;
    all_bends(t, &st);
    EXPECT_EQ(st, 1115046);
    step_bends(t, 0, &st);
    EXPECT_EQ(st, 1115046);
}

TEST_F(SmdTables, FailedInsertionsLeaveTheTablesAsTheyWere) {
    const tag t = two_steps();
    Bends one({{0, 1, 53, 0, 2, 1}});
    // A bend whose feature is no flange of the body (the block): the bend
    // process refuses it after the step was inserted.
    Bends not_flange({{0, 1, 59, 0, 2, 1}, {static_cast<int>(plate.block), 1, 61, 0, 2, 1}});
    const struct {
        const char* name;
        const char* routine;
        const char* undo_routine;
        smd_bend_record** records;
        int n, want;
    } rows[] = {
        {"forming insert", "SMDTBL_insert_form_rec", nullptr, one.data(), 1, 1115050},
        {"bend-process insert", "SMDTBL_insert_bndproc_rec", nullptr, one.data(), 1, 1115051},
        {"bend of no flange", nullptr, nullptr, not_flange.data(), 2, 1115051},
        {"undo failing too", "SMDTBL_insert_form_rec", "UNDO_JQ_undo_to_mark", one.data(), 1, 1115004},
        {"mark not set", nullptr, "UNDO_JQ_set_mark", one.data(), 1, 1115002},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.routine) host::control::return_status(r.routine, 670004);
        if (r.undo_routine) host::control::return_status(r.undo_routine, 1055003);
        EXPECT_EQ(KX_SMD_create_bend_sequence(t, 1, r.records, r.n), r.want);
        host::control::clear_scripts();
        EXPECT_EQ(tools(t), (std::vector<int>{7, 9, 13}));
        EXPECT_EQ(count(t), 2);
        EXPECT_EQ(host::tables::working_items(), 0u);
    }
}

TEST_F(SmdTables, CreatingATableWithItsStepsIsAllOrNothing) {
    tag front = NULL_TAG, right = NULL_TAG;
    plate.two_flanges(&front, &right);
    host::control::raise_on("SMDTBL_insert_bndproc_rec", 670004, 2);
    host::control::raise_on("TBL_append_real", 670004, 6);
    tag t = NULL_TAG;
    EXPECT_NE(KX_SMD_create_form_tbl(plate.body, &t), 0);
    EXPECT_EQ(t, NULL_TAG);
    host::control::clear_scripts();
    ASSERT_EQ(KX_SMD_ask_form_tbl(plate.body, &t), 0);
    EXPECT_EQ(t, NULL_TAG);
}

}  // namespace
