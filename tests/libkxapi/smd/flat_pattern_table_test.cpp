// Flat patterns of a U channel: a 100 x 50 x 2 plate with a flange of
// radius 3 through 90 degrees on each long edge, unfolded from the plate's
// top face. Each bend develops by its own flange's formula (the part's
// formula passed over, unless the part asks for it for every bend), and
// each flat pattern is kept in a flat-pattern table of the work part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/apps/smd/smdflat.h"
#include "host/apps/smd/smdtbl.h"
#include "host/apps/smd/smdutl.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/tables/tables.h"
#include "kxapi.h"
#include "libkxapi/smd/kx_smd_module.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/smd/smd_tables_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kHalf = "(Radius+Thickness*0.5)*rad(Angle)";
constexpr const char* kOwn = "(Radius+Thickness*0.3)*rad(Angle)";
// Radius 3, thickness 2, 90 degrees.
double developed(double k) { return (3 + k * 2) * kPi / 2; }

class FlatTable : public ::testing::Test {
protected:
    void SetUp() override {
        plate.make("channel.prt");
        const double f0[3] = {0, 0, 2}, f1[3] = {100, 0, 2}, b0[3] = {0, 50, 2}, b1[3] = {100, 50, 2};
        const tag front_edge = plate.edge(f0, f1), back_edge = plate.edge(b0, b1);
        const double up[3] = {0, 0, 1}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, minus_y[3] = {0, -1, 0};
        ASSERT_EQ(KX_MODL_create_flange(up, x, y, plate.top, front_edge, "100", "0", "20", "90", "3", "0", "0", 1, 2,
                                        3, &front),
                  0);
        plate.top = plate.face_at_z(2);
        ASSERT_EQ(KX_MODL_create_flange(up, x, minus_y, plate.top, back_edge, "100", "0", "20", "90", "3", "0", "0", 1,
                                        2, 3, &back),
                  0);
        plate.top = plate.face_at_z(2);
        ASSERT_NE(plate.top, NULL_TAG);
        // The part's formula differs from the flanges' own; the channel may
        // have several flat patterns.
        SMDUTL_set_def_baf(plate.part, kHalf);
        SMDUTL_set_def_fp_mult_fp(plate.part, 1);
    }
    void TearDown() override { smdtest::FormingPlate::finish(); }

    tag create() {
        tag flat = NULL_TAG;
        EXPECT_EQ(KX_SMD_create_flat_pattern(0, 0, plate.top, &flat), 0);
        return flat;
    }
    // The flat's extent across the bends (y).
    static double across(tag flat) {
        double b[6];
        ZQ_TOPOL_find_box(host::kernel::entity_of(flat), b);
        return b[4] - b[1];
    }
    // The developed length of each bend line of the flat, in the flat's order.
    static std::vector<double> bends_of(tag flat) {
        std::vector<double> out;
        int n = 0;
        tag* curves = nullptr;
        EXPECT_EQ(KX_SMD_ask_fp_add_curves(flat, &n, &curves), 0);
        for (int i = 0; i < n; ++i) {
            double r = 0, a = 0, t = 0, d = 0;
            if (ES_has_bend_line_data(curves[i]) &&
                KX_SMD_ask_bend_line_data(curves[i], &r, &a, &t, &d, nullptr, nullptr) == 0)
                out.push_back(d);
        }
        KX_free(curves);
        return out;
    }
    // The flat-pattern tables of the work part: {owner, flat} of each.
    std::vector<std::pair<tag, tag>> tables() const {
        std::vector<std::pair<tag, tag>> out;
        const tag part = host::parts::work_part();
        for (tag t = TBL_cycle_tables(part, 0); t != 0; t = TBL_cycle_tables(part, t)) {
            if (TBL_ask_table_type(t) != SMDFLAT_TABLE) continue;
            EXPECT_EQ(TBL_ask_table_body(t), plate.body);
            unsigned int owner = 0, flat = 0;
            if (SMDFLAT_has_table_record(t, SMDFLAT_RECORD_OWNER))
                SMDFLAT_read_table_record(t, SMDFLAT_RECORD_OWNER, 1, 1, &owner);
            if (SMDFLAT_has_table_record(t, SMDFLAT_RECORD_FLAT))
                SMDFLAT_read_table_record(t, SMDFLAT_RECORD_FLAT, 1, 1, &flat);
            out.emplace_back(owner, flat);
        }
        return out;
    }

    smdtest::FormingPlate plate;
    tag front = NULL_TAG, back = NULL_TAG;
};

// Both flanges carry the default formula (k 0.44); one is given its own
// (k 0.3): the flat is shorter by exactly the two allowances' difference,
// and each bend line tells its own bend's length. The part's formula for
// every bend makes both bends k 0.5.
TEST_F(FlatTable, EachBendDevelopsByItsOwnFormula) {
    const tag both_default = create();
    ASSERT_NE(both_default, NULL_TAG);
    const double length = across(both_default);
    for (double d : bends_of(both_default)) EXPECT_NEAR(d, developed(0.44), 1e-9);
    EXPECT_EQ(bends_of(both_default).size(), 2u);
    ASSERT_EQ(FLANGE_set_baf(front, kOwn), 0);
    const tag own = create();
    ASSERT_NE(own, NULL_TAG);
    EXPECT_NEAR(across(own), length - (developed(0.44) - developed(0.3)), 1e-9);
    std::vector<double> d = bends_of(own);
    std::sort(d.begin(), d.end());
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NEAR(d[0], developed(0.3), 1e-9);
    EXPECT_NEAR(d[1], developed(0.44), 1e-9);
    SMDUTL_set_use_global_baf(plate.part, 1);
    const tag global = create();
    ASSERT_NE(global, NULL_TAG);
    EXPECT_NEAR(across(global), length + 2 * (developed(0.5) - developed(0.44)), 1e-9);
}

// A flange given its own formula brings its flat pattern along at the
// model's update, though the formed body is the same.
TEST_F(FlatTable, TheUpdateFollowsABendsNewFormula) {
    const tag flat = create();
    const double length = across(flat);
    ASSERT_EQ(UPDATE_do_update(), 0);
    tag now = NULL_TAG;
    ASSERT_EQ(KX_SMD_ask_flat_pattern(plate.body, &now), 0);
    EXPECT_EQ(now, flat);  // nothing changed: the same flat
    ASSERT_EQ(FLANGE_set_baf(front, kOwn), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ASSERT_EQ(KX_SMD_ask_flat_pattern(plate.body, &now), 0);
    EXPECT_NE(now, flat);
    EXPECT_NEAR(across(now), length - (developed(0.44) - developed(0.3)), 1e-9);
    ASSERT_EQ(tables(), (std::vector<std::pair<tag, tag>>{{plate.body, now}}));
}

// The flat pattern stands in a flat-pattern table of the work part, bound
// to the channel, with the owner's and the flat's records; the update puts
// the new flat in its record (the flat shorter by the edited flange's
// allowance difference), the delete takes the table away, and the forming
// functions refuse the table as no forming table.
TEST_F(FlatTable, AFlatPatternLivesInItsTable) {
    EXPECT_TRUE(tables().empty());
    tag flat = create();
    ASSERT_NE(flat, NULL_TAG);
    ASSERT_EQ(tables(), (std::vector<std::pair<tag, tag>>{{plate.body, flat}}));
    const double length = across(flat);
    // A second flat pattern of the channel: the later table answers.
    const tag second = create();
    ASSERT_EQ(tables().size(), 2u);
    tag asked = NULL_TAG;
    ASSERT_EQ(KX_SMD_ask_flat_pattern(plate.body, &asked), 0);
    EXPECT_EQ(asked, second);
    ASSERT_EQ(KX_SMD_delete_flat_pattern(second), 0);
    ASSERT_EQ(tables(), (std::vector<std::pair<tag, tag>>{{plate.body, flat}}));

    ASSERT_EQ(FLANGE_set_baf(back, kOwn), 0);
    const tag before = flat;
    ASSERT_EQ(KX_SMD_update_flat_pattern(plate.body, &flat), 0);
    EXPECT_NE(flat, before);
    EXPECT_EQ(host::kernel::entity_of(before), 0);  // the old flat is gone
    ASSERT_EQ(tables(), (std::vector<std::pair<tag, tag>>{{plate.body, flat}}));
    EXPECT_NEAR(across(flat), length - (developed(0.44) - developed(0.3)), 1e-9);

    // No forming table: refused by the forming functions, and the channel
    // still has none.
    const tag part = host::parts::work_part();
    tag table = NULL_TAG;
    for (tag t = TBL_cycle_tables(part, 0); t != 0; t = TBL_cycle_tables(part, t))
        if (TBL_ask_table_type(t) == SMDFLAT_TABLE) table = t;
    ASSERT_NE(table, NULL_TAG);
    EXPECT_EQ(KX_SMD_exec_sequence(table, 0), 1110002);
    int n = -1;
    EXPECT_EQ(KX_SMD_ask_form_tbl_count(table, &n), 1110002);
    tag forming = 7;
    ASSERT_EQ(KX_SMD_ask_form_tbl(plate.body, &forming), 0);
    EXPECT_EQ(forming, NULL_TAG);
    EXPECT_EQ(SMDFLAT_has_table_record(table, 1649), 0);

    ASSERT_EQ(KX_SMD_delete_flat_pattern(flat), 0);
    EXPECT_TRUE(tables().empty());
    EXPECT_EQ(KX_SMD_ask_flat_pattern(plate.body, &asked), 0);
    EXPECT_EQ(asked, NULL_TAG);
}

TEST_F(FlatTable, UndoTakesTheTableBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    tag flat = create();
    ASSERT_EQ(tables().size(), 1u);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(tables().empty());
    flat = create();
    ASSERT_EQ(KX_UNDO_set_mark(1, "made", &mark), 0);
    ASSERT_EQ(KX_SMD_delete_flat_pattern(flat), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(tables(), (std::vector<std::pair<tag, tag>>{{plate.body, flat}}));
}

// Saved and read back: the table with its records, the flat pattern found
// through it and updated through it (each bend by its own formula still).
TEST_F(FlatTable, SaveAndReopenKeepTheTable) {
    ASSERT_EQ(FLANGE_set_baf(front, kOwn), 0);
    const tag flat = create();
    const double length = across(flat);
    auto map = reopen_part(plate.part, [] {
        kx::smd::set_module_flag(0);
        kxtest::fresh_process();
    });
    kx::smd::set_module_flag(1);
    plate.body = map[plate.body];
    tag now = map[flat];
    ASSERT_EQ(tables(), (std::vector<std::pair<tag, tag>>{{plate.body, now}}));
    tag asked = NULL_TAG;
    ASSERT_EQ(KX_SMD_ask_flat_pattern(plate.body, &asked), 0);
    EXPECT_EQ(asked, now);
    ASSERT_EQ(KX_SMD_update_flat_pattern(plate.body, &now), 0);
    EXPECT_NE(now, map[flat]);
    EXPECT_NEAR(across(now), length, 1e-9);
    ASSERT_EQ(tables(), (std::vector<std::pair<tag, tag>>{{plate.body, now}}));
}

}  // namespace
