// The section-analysis tests' fixture: a 100 x 50 x 20 block at the origin
// made as a feature of the work part, its faces, curves and planes made
// through the interface, and the sections of an object measured.
#ifndef TESTS_LIBKXAPI_SSAO_SSAO_FIXTURE_H
#define TESTS_LIBKXAPI_SSAO_SSAO_FIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "host/apps/machining/ssao/ssao.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/numeric/curves.h"
#include "host/platform/support/support.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/libkxapi/modl/host_block.h"
#include "tests/support/fresh_process.h"

namespace ssaotest {

// The curves of each section of the object.
inline std::vector<std::vector<tag>> sections_of(tag ssao) {
    int n = 0;
    int* counts = nullptr;
    unsigned int* curves = nullptr;
    SSAO_ask_sections(ssao, &n, &counts, &curves);
    std::vector<std::vector<tag>> out;
    int at = 0;
    for (int i = 0; i < n; ++i) {
        out.emplace_back(curves + at, curves + at + counts[i]);
        at += counts[i];
    }
    SM_free(counts);
    SM_free(curves);
    return out;
}

inline double length_of(tag curve) {
    const auto c = host::curves::curve_of(curve);
    if (!c) return -1;
    double lim[2], len = 0;
    hostnum::curve_limits(c->record(), lim);
    hostnum::curve_arc_length(c->record(), lim[0], lim[1], &len);
    return len;
}

inline double length_of(const std::vector<tag>& curves) {
    double sum = 0;
    for (tag c : curves) sum += length_of(c);
    return sum;
}

class Ssao : public ::testing::Test {
public:
    void SetUp() override {
        const auto made = fresh_host_block("ssao.prt");
        part_ = made.first;
        block_ = made.second;
        ASSERT_EQ(KX_initialize(), 0);
        body_ = FREC_ask_body(made.second);
        ASSERT_NE(body_, 0u);
        for (int f : host::kernel::faces_of(host::kernel::entity_of(body_)))
            faces_.push_back(host::kernel::object_of(f));
        ASSERT_EQ(faces_.size(), 6u);
    }
    void TearDown() override {
        MACH__checking_level = 0;
        kxtest::fresh_process();
    }

    tag plane(double x, double y, double z, double nx, double ny, double nz) {
        const double o[3] = {x, y, z}, n[3] = {nx, ny, nz};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_plane(o, n, &t), 0);
        return t;
    }
    tag line(double x0, double y0, double z0, double x1, double y1, double z1) {
        line_data l{{x0, y0, z0}, {x1, y1, z1}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
        return t;
    }
    // An arc in the plane z = z0 about (cx, cy), angles in radians.
    tag arc(double cx, double cy, double z0, double radius, double from, double to) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        tag matrix = NULL_TAG;
        EXPECT_EQ(KX_CSYS_create_matrix(identity, &matrix), 0);
        arc_data a{matrix, from, to, {cx, cy, z0}, radius};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_arc(&a, &t), 0);
        return t;
    }
    // An object on the block's faces, cutting parallel to `base` at the
    // position and interval.
    tag parallel_object(tag base, double position, double interval) {
        ssao_parms p{};
        EXPECT_EQ(KX_SSAO_init_parms(&p), 0);
        p.faces = faces_.data();
        p.n_faces = static_cast<int>(faces_.size());
        p.position = position;
        p.interval = interval;
        tag t = NULL_TAG;
        EXPECT_EQ(KX_SSAO_create(&p, &t), 0);
        EXPECT_EQ(KX_SSAO_set_plane(t, base), 0);
        EXPECT_EQ(KX_SSAO_set_mode(t, KX_SSAO_MODE_PLANE), 0);
        return t;
    }

    unsigned int part_ = 0;
    unsigned int block_ = 0;  // the block's feature
    unsigned int body_ = 0;
    std::vector<tag> faces_;
};

}  // namespace ssaotest

#endif
