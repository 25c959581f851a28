// Fixture of the tolerancing tests: the 100 x 50 x 20 block (its length the
// expression "len") with a hole of diameter 20 through its thickness at
// (50, 25), in a millimetre work part; its faces found by their geometry.
#ifndef TESTS_HOST_APPS_TOLERANCING_HOLED_BLOCK_H
#define TESTS_HOST_APPS_TOLERANCING_HOLED_BLOCK_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/kernel/engine/links.h"
#include "tests/host/model/feature/feature_model_test.h"

class HoledBlockTest : public FeatureModelTest {
protected:
    void SetUp() override {
        FeatureModelTest::SetUp();
        ASSERT_EQ(make("len=100"), 0);
        const unsigned int block = feature("BLOCK", {"len", "50", "20"}, {0, 0, 0});
        body_ = body_of(block);
        hole_cylinder_ =
            feature("CYLINDER", {"20", "22"}, {50, 25, -1, 0, 0, 1}, {}, FREC_ask_body(block), FEAT_SIGN_SUBTRACT);
        hole_ = cylindrical_face();
        top_ = planar_face({0, 0, 1}, 20);
        bottom_ = planar_face({0, 0, -1}, 0);
        left_ = planar_face({-1, 0, 0}, 0);
        right_ = planar_face({1, 0, 0}, 100);
        front_ = planar_face({0, -1, 0}, 0);
        ASSERT_NE(hole_, 0u);
        ASSERT_NE(top_, 0u);
        ASSERT_NE(bottom_, 0u);
        ASSERT_NE(left_, 0u);
        ASSERT_NE(right_, 0u);
        ASSERT_NE(front_, 0u);
    }

    // The planar face with the outward normal whose plane lies at `offset`
    // along that normal's axis, or 0.
    unsigned int planar_face(const std::array<double, 3>& normal, double offset) const {
        for (int f : host::kernel::faces_of(body_)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type != 4001) continue;
            const double n[3] = {d[0] * sense, d[1] * sense, d[2] * sense};
            if (std::abs(n[0] - normal[0]) + std::abs(n[1] - normal[1]) + std::abs(n[2] - normal[2]) > 1e-9) continue;
            const double at = p[0] * std::abs(normal[0]) + p[1] * std::abs(normal[1]) + p[2] * std::abs(normal[2]);
            if (std::abs(at - offset) < 1e-9) return host::kernel::object_of(f);
        }
        return 0;
    }
    unsigned int cylindrical_face() const {
        for (int f : host::kernel::faces_of(body_)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == 4002) return host::kernel::object_of(f);
        }
        return 0;
    }

    int body_ = 0;
    unsigned int hole_cylinder_ = 0;  // the feature that cuts the hole
    unsigned int hole_ = 0, top_ = 0, bottom_ = 0, left_ = 0, right_ = 0, front_ = 0;
};

#endif
