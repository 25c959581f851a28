// The block story of the mesher walks under fault simulation: master.prt
// with a 100 x 50 x 20 block and its Tessaly part t1.prt written once, then
// loaded in a fresh process for each run, with the Tessaly block and its
// top face found.
#ifndef TESTS_LIBKXAPI_ANALYSIS_SF_BLOCK_STORY_H
#define TESTS_LIBKXAPI_ANALYSIS_SF_BLOCK_STORY_H

#include <gtest/gtest.h>

#include <cmath>

#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "tests/support/fresh_process.h"

namespace sftest {

// Writes master.prt and t1.prt into the current directory.
inline void block_story_files() {
    kxtest::fresh_process();
    ASSERT_EQ(KX_initialize(), 0);
    tag master = NULL_TAG, feature = NULL_TAG, t = NULL_TAG;
    ASSERT_EQ(KX_PART_new("master.prt", KX_PART_METRIC, &master), 0);
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"100", "50", "20"};
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_EQ(KX_SF_create_tessaly("t1", &t), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    kxtest::fresh_process();
}

// The master and t1 loaded in a fresh process, t1 the work part; its block
// and top face (NULL_TAG when not found).
inline void block_story_start(tag& block, tag& top) {
    kxtest::fresh_process();
    KX_initialize();
    tag t1 = NULL_TAG;
    for (const char* file : {"master.prt", "t1.prt"}) {
        load_status status{};
        KX_PART_open(file, &t1, &status);
        KX_free_string_array(status.n_parts, status.file_names);
        KX_free(status.statuses);
    }
    block = top = NULL_TAG;
    for (int b : host::kernel::bodies()) {
        const host::objects::Object* o = host::objects::find(host::kernel::object_of(b));
        if (!o || o->part != t1) continue;
        block = host::kernel::object_of(b);
        for (int f : host::kernel::faces_of(b)) {
            double box[6];
            PX_ask_box(host::kernel::object_of(f), box);
            if (std::abs(box[2] - 20) < 1e-9 && std::abs(box[5] - 20) < 1e-9) top = host::kernel::object_of(f);
        }
    }
}

}  // namespace sftest

#endif
