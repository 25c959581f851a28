// The mass-property service on its own: the unit table, summing with the
// parallel-axis terms, moving by a rigid transform, assertions on parts
// with derived groups, the part's settings and limits, undo, and the part
// file (values and settings kept, values established again and the limits
// checked at save).
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/weight/weight.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/sets.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

using WeightHost = HostTest;

// The 100 x 50 x 20 mm steel block (7.85e-6 kg/mm^3) about its centre,
// placed with its corner at x0: kilogram-millimetre.
MASSPR_props_t weight_block(double x0) {
    const double m = 0.785;
    MASSPR_props_t v{};
    v.units = 5;
    v.cache_state = 1;
    v.accuracy = 1.0;
    v.density = 7.85e-6;
    v.area[0] = 16000;
    v.volume[0] = 100000;
    v.mass[0] = m;
    v.centre[0] = x0 + 50, v.centre[1] = 25, v.centre[2] = 10;
    v.inertia[0] = m * (50 * 50 + 20 * 20) / 12;
    v.inertia[1] = m * (100 * 100 + 20 * 20) / 12;
    v.inertia[2] = m * (100 * 100 + 50 * 50) / 12;
    v.density_state = v.area_state = v.volume_state = v.mass_state = v.centre_state = v.inertia_state = 1;
    return v;
}

TEST_F(WeightHost, UnitFactorsFollowTheTable) {
    struct Row {
        int code;
        double kg;  // per mass unit
        double mm;  // per length unit
    };
    const Row rows[] = {{0, 1, 1},         {1, 0.45359237, 25.4}, {2, 0.45359237, 304.8}, {3, 0.001, 10},
                        {4, 1, 1000},      {5, 1, 1},             {6, 0.001, 1}};
    for (const Row& r : rows) {
        double f[6];
        MASSPR_ask_units_conv_factors(r.code, 0, f);
        const double want[6] = {r.kg, r.mm, r.mm * r.mm, r.mm * r.mm * r.mm, r.kg / (r.mm * r.mm * r.mm),
                                r.kg * r.mm * r.mm};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(f[k] / want[k], 1.0, 1e-12) << r.code << " factor " << k;
    }
    // Between two units that are not the base: pound-foot to gram-centimetre.
    double f[6];
    MASSPR_ask_units_conv_factors(2, 3, f);
    EXPECT_NEAR(f[0], 453.59237, 1e-9);
    EXPECT_NEAR(f[1], 30.48, 1e-12);
    EXPECT_NEAR(f[5], 453.59237 * 30.48 * 30.48, 1e-6);
    for (int bad : {-1, 7}) {
        EXPECT_EQ(host::control::raised_code([&] { MASSPR_ask_units_conv_factors(bad, 0, f); }),
                  MASSPR_ERR_BAD_UNITS)
            << bad;
        EXPECT_EQ(host::control::raised_code([&] { MASSPR_ask_units_conv_factors(0, bad, f); }),
                  MASSPR_ERR_BAD_UNITS)
            << bad;
    }
}

TEST_F(WeightHost, SumMovesEveryInertiaToTheCommonCentre) {
    // Two blocks side by side along X: twice the mass, the centre between
    // them, Iyy and Izz each with the terms m d^2 (d = 50), Ixx as it is.
    const MASSPR_props_t two[2] = {weight_block(0), weight_block(100)};
    MASSPR_props_t s{};
    MASSPR_sum_properties(2, two, &s);
    const double m = 0.785;
    EXPECT_EQ(s.cache_state, 1);
    EXPECT_NEAR(s.mass[0], 2 * m, 1e-12);
    EXPECT_NEAR(s.volume[0], 200000, 1e-9);
    EXPECT_NEAR(s.area[0], 32000, 1e-9);
    EXPECT_NEAR(s.density, 7.85e-6, 1e-18);
    EXPECT_NEAR(s.centre[0], 100, 1e-12);
    EXPECT_NEAR(s.centre[1], 25, 1e-12);
    EXPECT_NEAR(s.centre[2], 10, 1e-12);
    EXPECT_NEAR(s.inertia[0], 2 * two[0].inertia[0], 1e-9);
    EXPECT_NEAR(s.inertia[1], 2 * (two[0].inertia[1] + m * 50 * 50), 1e-9);
    EXPECT_NEAR(s.inertia[2], 2 * (two[0].inertia[2] + m * 50 * 50), 1e-9);
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(s.inertia[k], 0, 1e-9) << k;

    // A record in pound-inch joins the sum in the first record's units.
    MASSPR_props_t mixed[2] = {weight_block(0), weight_block(100)};
    MASSPR_convert_units(&mixed[1], 1);
    MASSPR_props_t again{};
    MASSPR_sum_properties(2, mixed, &again);
    EXPECT_EQ(again.units, 5);
    EXPECT_NEAR(again.inertia[1], s.inertia[1], 1e-9);

    // An asserted record makes the sum asserted, a group asserted in one
    // record is asserted in the sum, and an unknown area stays unknown.
    mixed[1] = weight_block(100);
    mixed[1].cache_state = 2;
    mixed[1].mass_state = 2;
    mixed[1].area_state = 3;
    mixed[1].area[0] = 0;
    MASSPR_sum_properties(2, mixed, &again);
    EXPECT_EQ(again.cache_state, 2);
    EXPECT_EQ(again.area_state, 3);
    EXPECT_EQ(again.area[0], 0);
    EXPECT_EQ(again.mass_state, 2);
    EXPECT_EQ(again.volume_state, 1);
    EXPECT_EQ(host::control::raised_code([&] { MASSPR_sum_properties(0, two, &s); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(WeightHost, TransformTurnsTheTensorAndMovesTheCentre) {
    MASSPR_props_t v = weight_block(0);
    v.inertia[3] = 0.125;  // Ixy
    v.inertia[4] = -0.5;   // Ixz
    v.inertia[5] = 0.375;  // Iyz
    // 90 degrees about Z, then 7 along Z: X goes to Y, Y to -X.
    const double m[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 7, 0, 0, 0, 1};
    MASSPR_props_t t{};
    MASSPR_transform_properties(m, &v, &t);
    EXPECT_NEAR(t.centre[0], -25, 1e-12);
    EXPECT_NEAR(t.centre[1], 50, 1e-12);
    EXPECT_NEAR(t.centre[2], 17, 1e-12);
    EXPECT_NEAR(t.inertia[0], v.inertia[1], 1e-12);  // Ixx and Iyy exchanged
    EXPECT_NEAR(t.inertia[1], v.inertia[0], 1e-12);
    EXPECT_NEAR(t.inertia[2], v.inertia[2], 1e-12);
    EXPECT_NEAR(t.inertia[3], -0.125, 1e-12);  // Ixy' = -Ixy
    EXPECT_NEAR(t.inertia[4], -0.375, 1e-12);  // Ixz' = -Iyz
    EXPECT_NEAR(t.inertia[5], -0.5, 1e-12);    // Iyz' = Ixz
    EXPECT_EQ(t.mass[0], v.mass[0]);
    // A mirror in X: the mirrored body's centre and products.
    const double mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MASSPR_transform_properties(mirror, &v, &t);
    EXPECT_NEAR(t.centre[0], -50, 1e-12);
    EXPECT_NEAR(t.inertia[0], v.inertia[0], 1e-12);
    EXPECT_NEAR(t.inertia[3], -0.125, 1e-12);  // Ixy
    EXPECT_NEAR(t.inertia[4], 0.5, 1e-12);     // Ixz
    EXPECT_NEAR(t.inertia[5], 0.375, 1e-12);   // Iyz
    // A stretch, and a rotation block off orthonormal by more than 1e-9.
    const double stretch[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double off[16] = {1 + 2e-9, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const double* bad : {stretch, off})
        EXPECT_EQ(host::control::raised_code([&] { MASSPR_transform_properties(bad, &v, &t); }),
                  MASSPR_ERR_BAD_TRANSFORM);
}

TEST_F(WeightHost, AssertionsDeriveTheirGroupsAndFollowUndo) {
    const unsigned int part = host::parts::create("weight_assert.prt");
    EXPECT_EQ(MASSPR_ask_cache_state_of_part(part), MASSPR_CACHE_NONE);
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "weight", &status);
    // Density and volume asserted, mass derived: 2.5 x 4 = 10.
    MASSPR_props_t a{};
    a.units = 3;
    a.cache_state = 2;
    a.accuracy = 1.0;
    a.density = 2.5;
    a.volume[0] = 4;
    a.density_state = 2, a.volume_state = 2, a.mass_state = 6;
    a.area_state = a.centre_state = a.inertia_state = 3;
    const int set = OM_create_set();
    OM_add_to_set(set, part);
    MASSPR_place_assertions(set, &a);
    MASSPR_props_t back{};
    MASSPR_ask_part_values(part, &back);
    EXPECT_EQ(back.cache_state, 2);
    EXPECT_EQ(back.units, 3);
    EXPECT_DOUBLE_EQ(back.mass[0], 10);
    // A record that is not asserted is refused.
    a.cache_state = 1;
    EXPECT_EQ(host::control::raised_code([&] { MASSPR_place_assertions(set, &a); }), MASSPR_ERR_NO_RECORD);
    OM_delete_set(set);
    EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, "weight"), 0);
    EXPECT_EQ(MASSPR_ask_cache_state_of_part(part), MASSPR_CACHE_NONE);
}

TEST_F(WeightHost, SettingsAndLimitsAreKeptInKilograms) {
    const unsigned int part = host::parts::create("weight_settings.prt");
    MASSPR_set_min_weight(part, 1, 2.0);  // two pounds
    EXPECT_NEAR(MASSPR_ask_minimum_limit(part), 2 * 0.45359237, 1e-15);
    EXPECT_EQ(MASSPR_ask_maximum_limit(part), -1.0);
    MASSPR_set_min_weight(part, 0, -1.0);
    EXPECT_EQ(MASSPR_ask_minimum_limit(part), -1.0);
    for (double bad : {0.0, -0.5, std::nan("")})
        EXPECT_EQ(host::control::raised_code([&] { MASSPR_set_max_weight(part, 5, bad); }), MASSPR_ERR_BAD_WEIGHT)
            << bad;
    EXPECT_EQ(host::control::raised_code([&] { MASSPR_set_max_weight(part, 9, 1.0); }), MASSPR_ERR_BAD_UNITS);
    const std::string longest(MASSPR_MAX_NAME_CHARS, 'R');
    MASSPR_set_ref_set_name_of_part(part, longest.c_str());
    EXPECT_EQ(host::control::raised_code([&] { MASSPR_set_cset_name_of_part(part, (longest + "R").c_str()); }),
              MASSPR_ERR_NAME_TOO_LONG);
    char* name = nullptr;
    MASSPR_ask_ref_set_name_of_part(part, &name);
    EXPECT_EQ(std::string(name), longest);
    SM_free(name);
    MASSPR_ask_cset_name_of_part(part, &name);
    EXPECT_EQ(std::string(name), "");
    SM_free(name);
}

class WeightFiles : public WeightHost {
protected:
    void SetUp() override {
        WeightHost::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "kxweight-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        part_ = host::parts::create((dir_ / "weighed.prt").string());
    }
    void TearDown() override {
        WeightHost::TearDown();
        std::filesystem::remove_all(dir_);
    }
    void save() {
        int components = 0, mode = 2, result = -1;
        unsigned int p = part_;
        base_save_part(&p, &components, &mode, &result);
        ASSERT_EQ(result, 0);
    }
    void reopen() {
        host::control::reset();
        PART_load_status_t s{};
        ASSERT_EQ(BASE_open_part((dir_ / "weighed.prt").string().c_str(), &part_, &s), 0);
        for (int i = 0; i < s.n_parts; ++i) SM_free(s.file_names[i]);
        SM_free(s.file_names);
        SM_free(s.statuses);
    }
    std::filesystem::path dir_;
    unsigned int part_ = 0;
};

TEST_F(WeightFiles, SaveEstablishesAgainChecksLimitsAndKeepsEverything) {
    MASSPR_set_update_on_save(part_, 1);
    MASSPR_set_min_weight(part_, 3, 500.0);  // 500 g
    MASSPR_set_ref_set_name_of_part(part_, "LIGHT");
    MASSPR_set_cset_name_of_part(part_, "BASE_CSYS");
    host::control::clear_log();
    save();
    // Established again at save: a part of nothing weighs 0 kg, below 0.5.
    EXPECT_EQ(MASSPR_ask_cache_state_of_part(part_), 1);
    const std::vector<std::string> lines = host::control::log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("weighs 0 kg, below its minimum 0.5 kg"), std::string::npos) << lines[0];
    reopen();
    EXPECT_EQ(MASSPR_ask_cache_state_of_part(part_), 1);
    EXPECT_EQ(MASSPR_ask_update_on_save(part_), 1);
    EXPECT_NEAR(MASSPR_ask_minimum_limit(part_), 0.5, 1e-15);
    EXPECT_EQ(MASSPR_ask_maximum_limit(part_), -1.0);
    char* name = nullptr;
    MASSPR_ask_ref_set_name_of_part(part_, &name);
    EXPECT_EQ(std::string(name), "LIGHT");
    SM_free(name);
    MASSPR_ask_cset_name_of_part(part_, &name);
    EXPECT_EQ(std::string(name), "BASE_CSYS");
    SM_free(name);
    // Its reference set is not in it: the establishing says so.
    MASSPR_props_t v{};
    MASSPR_exceptions_t ex{};
    MASSPR_establish_props_of_part(part_, 0.99, 0, &v, &ex);
    ASSERT_EQ(ex.count, 1);
    EXPECT_EQ(ex.objects[0], part_);
    EXPECT_EQ(ex.reasons[0], MASSPR_REASON_NO_REF_SET);
    MASSPR_free_exceptions(&ex);
    EXPECT_EQ(ex.count, 0);
}

TEST_F(WeightFiles, LimitsWithinGiveNoLogLineAndUnsetLimitsNone) {
    // An asserted 2 kg part (no update at save) between 1 and 3 kg.
    MASSPR_props_t a{};
    a.units = 5;
    a.cache_state = 2;
    a.accuracy = 1.0;
    a.mass[0] = 2;
    a.mass_state = 2, a.density_state = 3, a.volume_state = 3;
    a.area_state = a.centre_state = a.inertia_state = 3;
    const int set = OM_create_set();
    OM_add_to_set(set, part_);
    MASSPR_place_assertions(set, &a);
    OM_delete_set(set);
    MASSPR_set_min_weight(part_, 5, 1.0);
    MASSPR_set_max_weight(part_, 5, 3.0);
    host::control::clear_log();
    save();
    EXPECT_TRUE(host::control::log_lines().empty());
    MASSPR_set_max_weight(part_, 6, 1500.0);  // 1.5 kg: above it now
    save();
    ASSERT_EQ(host::control::log_lines().size(), 1u);
    EXPECT_NE(host::control::log_lines()[0].find("above its maximum 1.5 kg"), std::string::npos);
    reopen();
    MASSPR_props_t back{};
    MASSPR_ask_part_values(part_, &back);
    EXPECT_EQ(back.cache_state, 2);
    EXPECT_EQ(back.mass[0], 2.0);
    EXPECT_EQ(back.volume_state, 3);
}

}  // namespace
