// Face blends on sheets by their trim options, and the tolerance as the
// fit of a blend whose radius follows a law.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "kx_modl_cre_sweep.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/blend_face_fixture.h"
#include "tests/libkxapi/modl/story_models.h"

namespace {

constexpr double kWideX = 40, kWideY = 30, kHigh = 70, kR = 3;

// Beside the block: an L of two sheets 70 high along z, the face on x = 0
// (30 wide along y) and the face on y = 0 (40 wide along x), meeting along
// the z axis.
class FaceBlendSheet : public FaceBlend {
protected:
    void SetUp() override {
        FaceBlend::SetUp();
        const unsigned int part = host::parts::work_part();
        unsigned int a = 0, b = 0;
        const double along_y[6] = {0, kWideY, 0, 0, 0, 0}, along_x[6] = {0, 0, 0, kWideX, 0, 0};
        ES_create_line_in_part(part, along_y, &a);
        ES_create_line_in_part(part, along_x, &b);
        tag curves[2] = {a, b};
        char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("70")};
        char* offsets[2] = {const_cast<char*>("0"), const_cast<char*>("0")};
        double region[3] = {0, 0, 0}, z[3] = {0, 0, 1};
        tag* made = nullptr;
        int n = 0;
        ASSERT_EQ(KX_MODL_create_extrusion(curves, 2, nullptr, const_cast<char*>("0"), limits, offsets, region, 0, 0,
                                           z, 0, &made, &n),
                  0);
        ASSERT_EQ(n, 1);
        sheet_ = FREC_ask_body(made[0]);
        KX_free(made);
        ASSERT_TRUE(ES_solid_is_a_sheet_body(sheet_));
    }
    int sheet_entity() const { return host::kernel::entity_of(sheet_); }
    double area() const {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(sheet_entity(), p);
        return p[ZQ_MP_AREA];
    }
    // The sheet's planar face on the plane where coordinate `axis` is 0, and
    // its width across the z axis (along y for x = 0, along x for y = 0).
    tag sheet_face(int axis, double* width = nullptr) const {
        for (int f : host::kernel::faces_of(sheet_entity())) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[axis]) < 1e-6 && std::abs(box[axis + 3]) < 1e-6) {
                const int across = axis == 0 ? 1 : 0;
                if (width) *width = box[across + 3] - box[across];
                return host::kernel::object_of(f);
            }
        }
        ADD_FAILURE() << "no sheet face on the plane of axis " << axis;
        return NULL_TAG;
    }
    // The blend between the sheet's two faces (set 1 the face on x = 0).
    int blend(int trim, tag* feature) {
        first_ = {sheet_face(0)};
        second_ = {sheet_face(1)};
        face_blend_data d = record(first_, second_, "3");
        d.trim_option = trim;
        return create(d, feature);
    }

    unsigned int sheet_ = 0;
    std::vector<tag> first_, second_;
};

// Each trim option on the sheet: which faces are cut back by the radius,
// and the blend's own area, a quarter cylinder (pi/2) r L, in the sheet
// body's area. Read back, each comes back as given.
TEST_F(FaceBlendSheet, TrimOptionsShapeTheSheet) {
    const double blend_area = kPi / 2 * kR * kHigh;
    struct Row {
        int trim;
        bool first_trimmed, second_trimmed;
    };
    for (const Row& row : {Row{0, true, true}, Row{1, true, true}, Row{2, true, true}, Row{3, true, true},
                           Row{4, false, true}, Row{5, true, false}}) {
        SCOPED_TRACE("trim option " + std::to_string(row.trim));
        SetUp();
        tag feature = NULL_TAG;
        ASSERT_EQ(blend(row.trim, &feature), 0);
        ASSERT_TRUE(ES_solid_is_a_sheet_body(sheet_));
        EXPECT_EQ(host::kernel::faces_of(sheet_entity()).size(), 3u);
        double wide_y = 0, wide_x = 0;
        sheet_face(0, &wide_y);
        sheet_face(1, &wide_x);
        EXPECT_NEAR(wide_y, row.first_trimmed ? kWideY - kR : kWideY, 1e-6);
        EXPECT_NEAR(wide_x, row.second_trimmed ? kWideX - kR : kWideX, 1e-6);
        EXPECT_NEAR(area() - (wide_x + wide_y) * kHigh, blend_area, 1e-3);
        face_blend_data back{};
        ASSERT_EQ(KX_MODL_ask_blend_face_data(feature, &back, nullptr), 0);
        EXPECT_EQ(back.trim_option, row.trim);
        free_back(back);
    }
}

// A blend that trims the first set only (stored by a number of its own)
// reads back with its trim after a save and a reopen, and the update
// makes the same sheet again.
TEST_F(FaceBlendSheet, OneSetTrimKeptThroughReopen) {
    tag feature = NULL_TAG;
    ASSERT_EQ(blend(5, &feature), 0);
    const double made = area();
    unsigned int part = host::parts::work_part();
    const std::map<tag, tag> now = reopen_part(part, [] { kxtest::fresh_process(); });
    const tag again = now.at(feature);
    sheet_ = FREC_ask_body(again);
    face_blend_data back{};
    ASSERT_EQ(KX_MODL_ask_blend_face_data(again, &back, nullptr), 0);
    EXPECT_EQ(back.trim_option, 5);
    free_back(back);
    ASSERT_EQ(KX_MODL_update(), 0);
    sheet_ = FREC_ask_body(again);
    EXPECT_NEAR(area(), made, 1e-6);
    double wide_y = 0, wide_x = 0;
    sheet_face(0, &wide_y);
    sheet_face(1, &wide_x);
    EXPECT_NEAR(wide_y, kWideY - kR, 1e-6);
    EXPECT_NEAR(wide_x, kWideX, 1e-6);
}

// The tolerance is the fit of a blend along a law: radius linear from 4 to
// 7 along the block's bottom front edge (x from 0 to 100), its contact
// line on the bottom face at y = r(x) and on the front face at z = r(x),
// each within the tolerance at points between the stations.
TEST_F(FaceBlend, ToleranceIsTheFitOfALawBlend) {
    const auto r = [](double x) { return 4 + 3 * x / 100; };
    for (const char* tolerance : {"0.02", "2e-5"}) {
        SCOPED_TRACE(tolerance);
        SetUp();
        kxtest::LawBlendRecord rec({bottom()}, {front()}, 1, {kxtest::BlendLaw{kxtest::BlendLaw::law, 1, "4", "7"}});
        rec.d.tolerance = const_cast<char*>(tolerance);
        tag feature = NULL_TAG;
        ASSERT_EQ(rec.create(&feature), 0);
        const double fit = std::stod(tolerance);
        struct Contact {
            tag face;
            int across;  // the coordinate that holds r(x)
        };
        for (const Contact& c : {Contact{bottom(), 1}, Contact{front(), 2}}) {
            // The face's edge that runs from r(0) to r(100) across the face.
            int line = 0;
            int* edges = nullptr;
            int n = 0;
            ASSERT_EQ(KI_idcoen_sm(host::kernel::entity_of(c.face), ZQ_CLASS_EDGE, &edges, &n), 0);
            for (int i = 0; i < n; ++i) {
                double box[6];
                ZQ_TOPOL_find_box(edges[i], box);
                if (std::abs(box[c.across] - 4) < 0.1 && std::abs(box[c.across + 3] - 7) < 0.1) line = edges[i];
            }
            SM_free(edges);
            ASSERT_NE(line, 0);
            for (double x : {3.7, 28.1, 51.3, 77.9, 96.2}) {
                double at[3] = {x, 0, 0};
                at[c.across] = r(x);
                double t = 0, distance = 0;
                ZQ_EDGE_ask_closest_parameter(line, at, &t, &distance);
                EXPECT_LE(distance, fit) << "at x = " << x;
            }
        }
    }
}

// Tolerances the fit cannot take: below 0, a positive value finer than the
// kernel's resolution of 1e-7, one not below the law's smallest radius (4):
// 670403, the model as it was. 0 leaves the kernel its own fit, 1e-7 is the
// finest taken.
TEST_F(FaceBlend, ToleranceOutOfReachRefused) {
    struct Row {
        const char* tolerance;
        int code;
    };
    for (const Row& row : {Row{"-0.001", 670403}, Row{"9e-8", 670403}, Row{"4", 670403}, Row{"0", 0},
                           Row{"1e-7", 0}}) {
        SCOPED_TRACE(row.tolerance);
        SetUp();
        kxtest::LawBlendRecord rec({bottom()}, {front()}, 1, {kxtest::BlendLaw{kxtest::BlendLaw::law, 1, "4", "7"}});
        rec.d.tolerance = const_cast<char*>(row.tolerance);
        tag feature = NULL_TAG;
        EXPECT_EQ(rec.create(&feature), row.code);
        if (row.code != 0) {
            EXPECT_EQ(feature, NULL_TAG);
            EXPECT_EQ(features(), 1);
            EXPECT_NEAR(volume(), 100000, 1e-6);
        } else {
            // Linear from 4 to 7: 100 (4^2 + 4 * 3 + 3^2 / 3).
            EXPECT_NEAR(volume(), 100000 - (1 - kPi / 4) * 100 * (16 + 12 + 3), 0.5);
        }
    }
}

}  // namespace
