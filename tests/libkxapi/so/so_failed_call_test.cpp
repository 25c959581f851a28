// Smart-object queries that meet a host error half way: the call answers
// the host's code and hands nothing to the caller (the blocks the host had
// made for the answer go back, the caller's record stays as it was). Smart
// splines whose fitting meets a failed free make nothing and keep no
// block beyond the one the failed free kept.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/host_call_points.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr int kInjected = 670099;

class SmartFailedCall : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::fresh_process();
        ASSERT_EQ(KX_initialize(), 0);
        const unsigned int part = host::parts::create("so_failed.prt");
        host::parts::set_work_part(part);
        const double at[4][3] = {{0, 0, 0}, {1.5, 2, 0}, {3, 2.5, 1}, {4.5, 0.5, 0}};
        for (int i = 0; i < 4; ++i) ES_create_point(at[i], &pts[i]);
        int kinds[4] = {0, 1, 2, 0};
        tag first[4] = {NULL_TAG, pts[3], pts[0], NULL_TAG}, second[4] = {NULL_TAG, NULL_TAG, pts[1], NULL_TAG};
        so_spline_data d{1, 3, 0, 4, kinds, pts, nullptr, first, second, nullptr, 7, 9};
        ASSERT_EQ(KX_SO_create_spline(part, &d, &spline), 0);
    }
    void TearDown() override { kxtest::fresh_process(); }

    tag pts[4] = {};
    tag spline = NULL_TAG;
};

// The record's arrays are made one by one: an error at each of them after
// the first gives back those made before it.
TEST_F(SmartFailedCall, SplineRecordGivesBackTheArraysMadeBeforeTheError) {
    for (int nth = 1; nth <= 5; ++nth) {
        SCOPED_TRACE(nth);
        const std::size_t blocks = host::control::live_blocks();
        so_spline_data record;
        std::memset(&record, 0x5a, sizeof record);
        so_spline_data before = record;
        host::control::raise_on("SM_alloc", kInjected, nth);
        EXPECT_EQ(KX_SO_ask_spline(spline, &record), kInjected);
        host::control::clear_scripts();
        EXPECT_EQ(host::control::live_blocks(), blocks);
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    }
    // Without an error the record is whole.
    so_spline_data record{};
    ASSERT_EQ(KX_SO_ask_spline(spline, &record), 0);
    EXPECT_EQ(record.count, 4);
    EXPECT_EQ(record.points[2], pts[2]);
    EXPECT_EQ(record.second_objects[2], pts[1]);
    for (void* a : {static_cast<void*>(record.kinds), static_cast<void*>(record.points),
                    static_cast<void*>(record.parameters), static_cast<void*>(record.first_objects),
                    static_cast<void*>(record.second_objects), static_cast<void*>(record.third_objects)})
        KX_free(a);
}

// The smart splines fitted in blocks of the host: a free of them that fails
// at each of its calls fails the creation with the raised code, no spline,
// the model as before and no block beyond the one the free kept.
TEST_F(SmartFailedCall, SplineWhoseFittingFreeFailsMakesNothing) {
    const unsigned int part = CONTEXT_ask_work_part();
    line_data slant{{0.5, -1, 0}, {5.5, 3, 2.5}};
    tag line = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&slant, &line), 0);
    struct Row {
        const char* name;
        std::function<int(tag*)> create;
    };
    const Row rows[] = {
        // A copy of the line as a spline: the host fits it through points.
        {"extract", [&](tag* made) { return KX_SO_create_curve_extract(part, 0, line, 0, 1, 0, made); }},
        // Through three of the points.
        {"thru_points",
         [&](tag* made) {
             tag through[3] = {pts[0], pts[2], pts[3]};
             return KX_SO_create_bcurve_thru_points(part, 0, through, 3, 2, 0, nullptr, NULL_TAG, NULL_TAG, made);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::control::set_journal(true);
        const int first = host::control::call_count("SM_free");
        tag clean = NULL_TAG;
        ASSERT_EQ(row.create(&clean), 0);
        EXPECT_NE(clean, NULL_TAG);
        const int calls = host::control::call_count("SM_free") - first;
        ASSERT_GT(calls, 0);
        for (int nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE(nth);
            const std::size_t blocks = host::control::live_blocks();
            const std::string model = host::control::model_fingerprint();
            const int before = host::control::call_count("SM_free");
            host::control::raise_on("SM_free", kInjected, nth);
            tag made = NULL_TAG;
            EXPECT_EQ(row.create(&made), kInjected);
            host::control::clear_scripts();
            EXPECT_EQ(made, NULL_TAG);
            EXPECT_EQ(host::control::frame_depth(), 0);
            EXPECT_EQ(host::control::model_fingerprint(), model);
            EXPECT_LE(host::control::live_blocks(), blocks + 1);
            // The kept block goes back (refused when the call gave it back).
            kxtest::give_back_kept(kxtest::block_kept_by_failed_free(before, nth));
            EXPECT_EQ(host::control::live_blocks(), blocks);
        }
        host::control::set_journal(false);
    }
}

}  // namespace
