// The list forms of the sweeps failing after the host made the features:
// a host error while the features are put on the host's feature list or
// handed out as a list answers its code, takes the features back (the
// model and the marks as before) and leaves the caller's list alone.
#include <gtest/gtest.h>

#include <string>

#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_modl_cre_sweep.h"
#include "tests/support/fresh_process.h"

namespace {

namespace hc = host::control;

constexpr int kRaised = 670043;

class SweepFailedCall : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        part_ = host::parts::create("sweep_failed.prt");
        CONTEXT_set_work_part(part_);
        ASSERT_EQ(KX_MODL_create_list(&curves_), 0);
        const double corners[4][2] = {{10, 10}, {50, 10}, {50, 30}, {10, 30}};
        for (int i = 0; i < 4; ++i) {
            const double ends[6] = {corners[i][0], corners[i][1], 0, corners[(i + 1) % 4][0],
                                    corners[(i + 1) % 4][1], 0};
            unsigned int l = 0;
            ES_create_line_in_part(part_, ends, &l);
            KX_MODL_put_list_item(curves_, l);
        }
    }
    void TearDown() override {
        KX_MODL_delete_list(&curves_);
        kxtest::fresh_process();
    }
    unsigned int part_ = 0;
    tag_list* curves_ = nullptr;
};

TEST_F(SweepFailedCall, ListFormTakesItsFeaturesBack) {
    const struct {
        const char* routine;
        int nth;
    } rows[] = {{"kx_clear_feature_list", 1}, {"kx_put_feature", 1}, {"kx_ask_feature", 1}};
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("7.5")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.routine);
        const std::string before = hc::model_fingerprint();
        tag_list* const unset = reinterpret_cast<tag_list*>(0x10);
        tag_list* out = unset;
        hc::raise_on(row.routine, kRaised, row.nth);
        EXPECT_EQ(KX_MODL_create_extruded(curves_, const_cast<char*>("0"), limits, at, z, 0, &out), kRaised);
        hc::clear_scripts();
        EXPECT_EQ(out, unset);
        EXPECT_EQ(hc::model_fingerprint(), before);
    }
    tag_list* out = nullptr;
    ASSERT_EQ(KX_MODL_create_extruded(curves_, const_cast<char*>("0"), limits, at, z, 0, &out), 0);
    int n = 0;
    KX_MODL_ask_list_count(out, &n);
    EXPECT_EQ(n, 1);
    KX_MODL_delete_list(&out);
}

}  // namespace
