// Fixture of the library's tolerancing tests: the holed block of the host's
// tolerancing tests (100 x 50 x 20, hole of diameter 20, in the millimetre
// work part) and beside it a part in inches with a block of its own
// (4 x 2 x 1 inches), the two memory pools counted, and internal routines
// run under a library frame.
#ifndef TESTS_LIBKXAPI_ANNOTATION_GDT_FIXTURE_H
#define TESTS_LIBKXAPI_ANNOTATION_GDT_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "libkxapi/core/kx_session.h"
#include "tests/host/apps/tolerancing/holed_block.h"

// Live blocks of each pool.
struct GdtPools {
    std::size_t persistent = 0;
    std::size_t transient = 0;
    static GdtPools now() {
        const auto s = host::memory::stats();
        return {s.live_persistent, s.live_blocks - s.live_persistent};
    }
    bool operator==(const GdtPools&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const GdtPools& p) {
        return os << "{persistent " << p.persistent << ", transient " << p.transient << "}";
    }
};

class GdtTest : public HoledBlockTest {
protected:
    void SetUp() override {
        HoledBlockTest::SetUp();
        inch_part_ = host::parts::create("inches.prt", PART_UNITS_INCH);
        unsigned int block = 0;
        const char* sizes[] = {"4", "2", "1"};
        const double origin[] = {0, 0, 0};
        ASSERT_EQ(FEAT_create(inch_part_, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block), 0);
        inch_body_ = body_of(block);
        CONTEXT_set_work_part(part_);
    }

    // Runs f under a library frame: 0, or the code of the error it raised
    // (its text in *text).
    static int run(const std::function<void()>& f, std::string* text = nullptr) { return host::caught(f, text); }

    // A new expression of the part ("name=formula").
    static unsigned int expression_in(unsigned int part, const char* assignment) {
        unsigned int t = 0;
        EXPECT_EQ(EXP_create_exp(part, assignment, &t), 0) << assignment;
        return t;
    }

    // The face of the inch part's block whose outward normal is +z.
    unsigned int inch_top() const {
        for (int f : host::kernel::faces_of(inch_body_)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == 4001 && d[2] * sense > 0.5) return host::kernel::object_of(f);
        }
        return 0;
    }

    // The feature's first feature control frame (NULL_TAG for none).
    static tag first_fcf(tag feature) {
        int n = 0;
        tag* frames = nullptr;
        EXPECT_EQ(KX_GDT_ask_fcf_tags(feature, &n, &frames), 0);
        const tag out = n > 0 ? frames[0] : NULL_TAG;
        KX_free(frames);
        return out;
    }

    // A tolerance feature of the part on the faces (first wall), with no
    // description and no keywords.
    static unsigned int plain_feature(unsigned int part, std::vector<unsigned int> faces, int feature_type = 0) {
        std::vector<int> walls(faces.size(), TOL_FEAT_WALL_ONE);
        TOL_FEAT_data_t data{};
        data.faces = {static_cast<int>(faces.size()), faces.data(), walls.data()};
        data.feature_type = feature_type;
        data.description.settings[0] = 2;
        unsigned int feature = 0;
        EXPECT_EQ(run([&] { feature = TOL_FEAT_create_feature(part, &data); }), 0);
        return feature;
    }

    // A tolerance feature of the face (of the feature type) carrying a datum
    // of the kind with the label.
    unsigned int datum_feature(unsigned int face, const char* label, int feature_type = 1,
                               int kind = TOL_DATUM_IDENTIFIER) const {
        const unsigned int feature = plain_feature(part_, {face}, feature_type);
        TOL_FEAT_datum_data_t datum{};
        datum.kind = kind;
        datum.label = const_cast<char*>(label);
        EXPECT_EQ(run([&] { TOL_FEAT_add_datum(feature, &datum); }), 0);
        return feature;
    }

    unsigned int inch_part_ = 0;
    int inch_body_ = 0;
};

// The same with the holed block's part displayed and the session open.
class GdtSessionTest : public GdtTest {
protected:
    void SetUp() override {
        kx_reset_session_for_tests();
        GdtTest::SetUp();
        host::parts::set_display_part(part_);
        ASSERT_EQ(KX_initialize(), 0);
    }
    void TearDown() override {
        kx_reset_session_for_tests();
        GdtTest::TearDown();
    }
};

// The same with a blind hole beside the through hole: diameter 10 and depth
// 15 from the top face at (20, 25), cut by a cylinder of the expression
// "blind_len" (16) down from z = 21, so that its floor lies at z = 5.
class GdtHolesTest : public GdtSessionTest {
protected:
    void SetUp() override {
        GdtSessionTest::SetUp();
        ASSERT_EQ(make("blind_len=16"), 0);
        feature("CYLINDER", {"10", "blind_len"}, {20, 25, 21, 0, 0, -1}, {}, FREC_ask_body(hole_cylinder_),
                FEAT_SIGN_SUBTRACT);
        for (int f : host::kernel::faces_of(body_)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == 4002 && std::abs(r - 5) < 1e-9) blind_ = host::kernel::object_of(f);
            if (type == 4001 && std::abs(d[2]) > 0.5 && std::abs(p[2] - 5) < 1e-9) blind_floor_ = host::kernel::object_of(f);
        }
        ASSERT_NE(blind_, 0u);
        ASSERT_NE(blind_floor_, 0u);
        hole_ = cylindrical_face_of_radius(10);
        ASSERT_NE(hole_, 0u);
    }

    unsigned int cylindrical_face_of_radius(double radius) const {
        for (int f : host::kernel::faces_of(body_)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == 4002 && std::abs(r - radius) < 1e-9) return host::kernel::object_of(f);
        }
        return 0;
    }

    // Edits the through hole's diameter and updates the model.
    void set_hole_diameter(const char* formula) {
        int n = 0;
        unsigned int* exps = nullptr;
        ASSERT_EQ(FREC_ask_system_exps_of_frec(hole_cylinder_, &n, &exps), 0);
        ASSERT_GT(n, 0);
        const unsigned int diameter = exps[0];
        SM_free(exps);
        ASSERT_EQ(EXP_edit_exp(part_, diameter, formula), 0);
        ASSERT_EQ(update(), 0);
    }

    unsigned int blind_ = 0, blind_floor_ = 0;
};

#endif
