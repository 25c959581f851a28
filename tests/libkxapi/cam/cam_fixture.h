// A part with a block to machine, in a scratch directory, for the tests of
// the manufacturing session.
#ifndef TESTS_LIBKXAPI_CAM_CAM_FIXTURE_H
#define TESTS_LIBKXAPI_CAM_CAM_FIXTURE_H

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"
#include "tests/support/scratch_dir.h"

namespace camtest {

namespace ctl = host::control;

class CamTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override { fresh(); }
    static void fresh() {
        kx_reset_session_for_tests();
        ctl::reset();
    }

    // The interface open and a new part with a 100 x 60 x 20 block, the
    // work part.
    void part_with_block() {
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("cam_block.prt", KX_PART_METRIC, &part_), 0);
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"100", "60", "20"};
        tag block = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &block), 0);
    }
    // And its CAM session.
    void session() {
        ASSERT_NO_FATAL_FAILURE(part_with_block());
        ASSERT_EQ(KX_CAM_init_session(), 0);
    }

    static void write_file(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

    // The names of a list handed out, which it frees.
    static std::vector<std::string> take(int count, char** names) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.emplace_back(names[i]);
        KX_free_string_array(count, names);
        return out;
    }

    kxtest::ScratchCwd scratch_{"kx_cam_"};
    tag part_ = NULL_TAG;
};

}  // namespace camtest

#endif
