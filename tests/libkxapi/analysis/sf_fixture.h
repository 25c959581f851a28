// A master part holding a 100 x 50 x 20 block, in a scratch directory, for
// the tests of the finite-element functions; and a part made an analysis
// part directly through the host (without a Tessaly part's linked bodies).
#ifndef TESTS_LIBKXAPI_ANALYSIS_SF_FIXTURE_H
#define TESTS_LIBKXAPI_ANALYSIS_SF_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/base/services/objects.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"
#include "tests/support/scratch_dir.h"

namespace sftest {

namespace ctl = host::control;

// The last live body of the part in the kernel's order (NULL_TAG for
// none): the block a Tessaly part links to its master's.
inline tag live_body_of(tag part) {
    tag found = NULL_TAG;
    for (int b : host::kernel::bodies()) {
        const host::objects::Object* o = host::objects::find(host::kernel::object_of(b));
        if (o && o->alive && o->part == part) found = host::kernel::object_of(b);
    }
    return found;
}

// The face of the body lying flat at coordinate `axis` = value (NULL_TAG
// for none).
inline tag flat_face(tag body, int axis, double value) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        const tag face = host::kernel::object_of(f);
        double box[6] = {};
        PX_ask_box(face, box);
        if (std::abs(box[axis] - value) < 1e-9 && std::abs(box[axis + 3] - value) < 1e-9) return face;
    }
    return NULL_TAG;
}

// The language directory pointed at `dir` while it lives.
struct LanguageDir {
    explicit LanguageDir(const std::string& dir) { ::setenv("KX_SF_LANGUAGE_DIR", dir.c_str(), 1); }
    ~LanguageDir() { ::unsetenv("KX_SF_LANGUAGE_DIR"); }
    LanguageDir(const LanguageDir&) = delete;
    LanguageDir& operator=(const LanguageDir&) = delete;
};

class SfTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override { fresh(); }
    static void fresh() {
        kx_reset_session_for_tests();
        ctl::reset();
    }

    // The interface open and a new part "master.prt" with a 100 x 50 x 20
    // block at the origin, the work part.
    void master_with_block() {
        ASSERT_EQ(KX_initialize(), 0);
        ASSERT_EQ(KX_PART_new("master.prt", KX_PART_METRIC, &master_), 0);
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"100", "50", "20"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &block_), 0);
    }
    // The interface open and the work part holding an analysis master made
    // by the host (no master part), for the functions that only need one.
    void analysis_part(const char* name = "analysis.prt") {
        ASSERT_EQ(KX_initialize(), 0);
        tag part = NULL_TAG;
        ASSERT_EQ(KX_PART_new(name, KX_PART_METRIC, &part), 0);
        host::analysis::create_master(part, "");
        analysis_ = part;
    }

    // analysis_part() with the default language current.
    void analysis_part_in_default_language() {
        analysis_part();
        ASSERT_EQ(SFOM_LANG_load_languages(), 0);
        char name[SFOM_LANG_NAME_BUFSIZE] = {};
        SFOM_LANG_ask_lang_default(name);
        ASSERT_EQ(SFOM_LANG_set_cur_anl_lang(name, nullptr, nullptr), 0);
    }
    // A 100 x 50 x 20 block at the corner, by the modelling interface.
    static tag block_at(double x, double y, double z) {
        double corner[3] = {x, y, z};
        const char* edges[3] = {"100", "50", "20"};
        tag feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }

    // The master's block made `length` long (the master the display and
    // work part meanwhile), updated.
    void lengthen_block(const char* length) {
        const tag display = KX_PART_ask_display_part();
        ASSERT_EQ(KX_PART_set_display_part(master_), 0);
        tag_list* features = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_feats(block_, &features), 0);
        tag block = NULL_TAG;
        ASSERT_EQ(KX_MODL_ask_list_item(features, 0, &block), 0);
        KX_MODL_delete_list(&features);
        char* sizes[3] = {};
        ASSERT_EQ(KX_MODL_ask_block_parms(block, 0, sizes), 0);
        const std::string first = sizes[0];
        for (char* s : sizes) KX_free(s);
        const std::string assignment = first.substr(0, first.find('=')) + "=" + length;
        ASSERT_EQ(KX_MODL_edit_exp(assignment.c_str()), 0);
        ASSERT_EQ(KX_MODL_update(), 0);
        ASSERT_EQ(KX_PART_set_display_part(display), 0);
    }

    kxtest::ScratchCwd scratch_{"kx_sf_"};
    tag master_ = NULL_TAG;
    tag block_ = NULL_TAG;
    tag analysis_ = NULL_TAG;
};

}  // namespace sftest

#endif
