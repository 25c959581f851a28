// The host's idealization features and offset midsurfaces on the feature
// model's block (100 x 50 x 20, a hole of radius 10, two vertical edges
// blended with radius 5): limits against holes and blends, the details
// found again at every update, the trial's check, and the offset sheets
// following their solid.
#include <gtest/gtest.h>

#include "host/apps/analysis/sf_idealize.h"
#include "host/apps/analysis/sf_midsrf_offset.h"
#include "host/base/model.h"
#include "tests/host/model/feature/feature_model_test.h"

namespace sf_idealize_test {

class IdealizeHostTest : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        build();
        body_ = FREC_ask_body(block_);
        parms_ = IDEALIZE_alloc_parms();
    }
    void TearDown() override {
        IDEALIZE_free_parms(parms_);
        FeatureModelTest::TearDown();
    }
    unsigned int system_exp(const char* formula) const {
        unsigned int e = 0;
        EXPECT_EQ(EXP_create_system_exp(part_, formula, &e), 0);
        return e;
    }
    double now() const { return volume(body_of(block_)); }

    unsigned int body_ = 0;
    IDEALIZE_parms_t* parms_ = nullptr;
};

// Each limit against its details: below it they go, at it they stay.
TEST_F(IdealizeHostTest, LimitsAgainstHolesAndBlends) {
    struct Case {
        const char* hole;   // nullptr: not set
        const char* blend;  // nullptr: not set
        double left;
    };
    const Case cases[] = {
        {"20", nullptr, closed_form(100, 50, 20, 5)},
        {"20.5", nullptr, closed_form(100, 50, 20, 5) + kPi * kHole * kHole * 20},
        {nullptr, "5", closed_form(100, 50, 20, 5)},
        {nullptr, "5.5", closed_form(100, 50, 20, 0)},
        {"25", "6", 100.0 * 50 * 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.hole ? c.hole : "-") << " " << (c.blend ? c.blend : "-"));
        const host::ModelSnapshot before = host::snapshot_model();
        IDEALIZE_set_parm(parms_, IDEALIZE_PARM_HOLE_DIAMETER, c.hole ? system_exp(c.hole) : 0);
        IDEALIZE_set_parm(parms_, IDEALIZE_PARM_BLEND_RADIUS, c.blend ? system_exp(c.blend) : 0);
        const unsigned int f = IDEALIZE_create_body_frec(body_, parms_);
        EXPECT_EQ(IDEALIZE_is_frec(f), 1);
        EXPECT_NEAR(now(), c.left, 1e-6);
        EXPECT_EQ(IDEALIZE_ask_frec_failing_edges(f, nullptr), 0);
        host::restore_model(before);
    }
}

// The feature finds its details again at every update: blends made
// smaller than the limit go, made larger again come back.
TEST_F(IdealizeHostTest, DetailsFoundAgainAtEachUpdate) {
    IDEALIZE_set_parm(parms_, IDEALIZE_PARM_BLEND_RADIUS, system_exp("4"));
    const unsigned int f = IDEALIZE_create_body_frec(body_, parms_);
    ASSERT_NEAR(now(), closed_form(100, 50, 20, 5), 1e-6);
    ASSERT_EQ(EXP_edit_exp(part_, blend_radius(), "3"), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(now(), closed_form(100, 50, 20, 0), 1e-6);
    ASSERT_EQ(EXP_edit_exp(part_, blend_radius(), "4.5"), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(now(), closed_form(100, 50, 20, 4.5), 1e-6);
    // Suppressed, the feature leaves the body whole; back, it takes again.
    ASSERT_EQ(EXP_edit_exp(part_, blend_radius(), "2"), 0);
    ASSERT_EQ(FREC_set_suppressed(f, 1), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(now(), closed_form(100, 50, 20, 2), 1e-6);
    ASSERT_EQ(FREC_set_suppressed(f, 0), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_NEAR(now(), closed_form(100, 50, 20, 0), 1e-6);

    // An edit to a limit below every detail: the step passes the body on.
    IDEALIZE_set_parm(parms_, IDEALIZE_PARM_BLEND_RADIUS, system_exp("1.5"));
    IDEALIZE_edit_frec(f, parms_, 0);
    EXPECT_NEAR(now(), closed_form(100, 50, 20, 2), 1e-6);
}

// A boss's side is a full ring of cylinder faces looking out: no blend, it
// stays whatever its radius, while the edge blends below the limit go.
TEST_F(IdealizeHostTest, BossIsNoBlend) {
    feature("CYLINDER", {"6", "7"}, {20, 25, 20, 0, 0, 1}, {}, body_, FEAT_SIGN_UNITE);
    const double with_boss = closed_form(100, 50, 20, 5) + kPi * 9 * 7;
    ASSERT_NEAR(now(), with_boss, 1e-6);
    IDEALIZE_set_parm(parms_, IDEALIZE_PARM_BLEND_RADIUS, system_exp("5.5"));
    const unsigned int f = IDEALIZE_create_body_frec(body_, parms_);
    EXPECT_NEAR(now(), with_boss + 2 * 25 * (1 - kPi / 4) * 20, 1e-6);
    EXPECT_EQ(round_faces(body_of(block_), 3).size(), 1u);
    EXPECT_EQ(IDEALIZE_ask_frec_failing_edges(f, nullptr), 0);
}

TEST_F(IdealizeHostTest, TrialChecksItsValues) {
    const unsigned int face = host::kernel::object_of(host::kernel::faces_of(body_of(block_))[0]);
    const unsigned int hole = system_exp("20.5");
    struct Case {
        int cls;
        unsigned int entity;
        unsigned int hole, blend, bound;
        int mode, answer;
    };
    const Case cases[] = {
        {IDEALIZE_CLASS_BODY_SOLID, body_, hole, 0, 0, 1, 0},
        {IDEALIZE_CLASS_BODY_SHEET, body_, hole, 0, 0, 1, IDEALIZE_ERR_CLASS},
        {IDEALIZE_CLASS_REGION_SOLID, body_, hole, 0, 0, 1, IDEALIZE_ERR_CLASS},
        {IDEALIZE_CLASS_REGION_SOLID, face, hole, 0, 0, 1, 0},
        {IDEALIZE_CLASS_REGION_SOLID, face, hole, 0, body_, 1, IDEALIZE_ERR_BAD_REGION},
        {IDEALIZE_CLASS_BODY_SOLID, body_, 0, 0, 0, 1, IDEALIZE_ERR_NO_LIMIT},
        {IDEALIZE_CLASS_BODY_SOLID, body_, 0, system_exp("0"), 0, 1, 0},
        {IDEALIZE_CLASS_BODY_SOLID, body_, 0, system_exp("-1e-9"), 0, 1, IDEALIZE_ERR_BAD_LIMIT},
        {IDEALIZE_CLASS_BODY_SOLID, body_, hole, 0, 0, 2, IDEALIZE_ERR_BAD_MODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        IDEALIZE_set_parm(parms_, IDEALIZE_PARM_HOLE_DIAMETER, c.hole);
        IDEALIZE_set_parm(parms_, IDEALIZE_PARM_BLEND_RADIUS, c.blend);
        IDEALIZE_trial_t* trial = IDEALIZE_create_trial(c.cls, parms_, c.entity, c.bound, 0);
        EXPECT_EQ(IDEALIZE_check(trial, c.mode), c.answer);
        IDEALIZE_delete_trial(trial);
    }
    EXPECT_EQ(IDEALIZE_class_of(body_, 0), IDEALIZE_CLASS_BODY_SOLID);
    EXPECT_EQ(IDEALIZE_class_of(face, 1), IDEALIZE_CLASS_REGION_SOLID);
    // A freed set is no longer live.
    IDEALIZE_parms_t* gone = IDEALIZE_alloc_parms();
    IDEALIZE_free_parms(gone);
    EXPECT_EQ(raised([&] { IDEALIZE_ask_parm(gone, IDEALIZE_PARM_HOLE_DIAMETER); }), IDEALIZE_ERR_BAD_HANDLE);
    EXPECT_EQ(raised([&] { IDEALIZE_edit_frec(block_, parms_, 0); }), IDEALIZE_ERR_NOT_FEATURE);
}

// The offset sheet follows its solid: the block made 30 high, the sheet 2
// below the top goes up with it.
TEST_F(IdealizeHostTest, OffsetSheetFollowsItsSolid) {
    ASSERT_EQ(set("height", "4"), 0);
    ASSERT_EQ(update(), 0);
    EXPECT_EQ(raised([&] {
                  EXTRACT_midsrf_record_t record{1, 0, 0.0};
                  EXTRACT_midsrf_create(body_, "1.5", &record);
                  ASSERT_NE(record.feature, 0u);
                  unsigned int sheet = SFMIDSRF_ask_sheet(record.feature);
                  double box[6];
                  PX_ask_box(sheet, box);
                  EXPECT_NEAR(box[2], 2.5, 1e-9);
                  double thickness = 0;
                  EXPECT_EQ(SFMIDSRF_ask_thickness(record.feature, &thickness), 0);
                  EXPECT_DOUBLE_EQ(thickness, 4.0);
                  ASSERT_EQ(set("height", "3.25"), 0);
                  ASSERT_EQ(update(), 0);
                  sheet = SFMIDSRF_ask_sheet(record.feature);
                  PX_ask_box(sheet, box);
                  EXPECT_NEAR(box[2], 1.75, 1e-9);
                  EXPECT_EQ(SFMIDSRF_ask_thickness(record.feature, &thickness), 0);
                  EXPECT_DOUBLE_EQ(thickness, 3.25);
                  EXPECT_EQ(SFMIDSRF_is_midsrf_by_offset(sheet), 1);
                  EXPECT_EQ(SFMIDSRF_is_midsrf_by_offset(body_), 0);
              }),
              0);
}

}  // namespace sf_idealize_test
