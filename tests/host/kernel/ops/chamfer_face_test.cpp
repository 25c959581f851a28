// Operations that take a planar face's outward normal, on the faces of
// chamfers: a 40 x 30 x 20 block with the top front edge and the bottom
// back edge (both along X) chamfered by 4, so that the two chamfer faces
// are parallel and face away from each other.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <cmath>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/face_edits.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/store/parts/parts.h"

namespace {

class ChamferFaces : public ::testing::Test {
protected:
    void SetUp() override {
        host::control::reset();
        CONTEXT_set_work_part(host::parts::create("chamfers.prt"));
        const double at[3] = {0, 0, 0}, size[3] = {40, 30, 20};
        ZQ_BODY_make_block(at, size, &body_);
        const int edges[2] = {edge_along_x(0, 20), edge_along_x(30, 0)};
        ZQ_BODY_chamfer_edges(body_, 2, edges, 4);
        front_ = face_in({0, 4}, {16, 20});
        back_ = face_in({26, 30}, {0, 4});
    }
    void TearDown() override { host::control::reset(); }

    int edge_along_x(double y, double z) const {
        for (int e : host::kernel::edges_of(body_)) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (std::abs(box[1] - y) < 1e-9 && std::abs(box[4] - y) < 1e-9 && std::abs(box[2] - z) < 1e-9 &&
                std::abs(box[5] - z) < 1e-9)
                return e;
        }
        ADD_FAILURE() << "no edge along X at y " << y << ", z " << z;
        return 0;
    }
    // The face whose box spans exactly these ranges of Y and Z.
    int face_in(std::array<double, 2> y, std::array<double, 2> z) const {
        for (int f : host::kernel::faces_of(body_)) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[1] - y[0]) < 1e-6 && std::abs(box[4] - y[1]) < 1e-6 && std::abs(box[2] - z[0]) < 1e-6 &&
                std::abs(box[5] - z[1]) < 1e-6)
                return f;
        }
        ADD_FAILURE() << "no chamfer face there";
        return 0;
    }
    double volume() const {
        double p[ZQ_MP_COUNT];
        ZQ_BODY_ask_mass_props(body_, p);
        return p[ZQ_MP_VOLUME];
    }

    int body_ = 0, front_ = 0, back_ = 0;
};

// The planes z - y = 16 (front) and z - y = -26 (back) lie 42/sqrt(2)
// apart: the thickness behind either is that distance, whichever way the
// kernel's frames of the two planes turn.
TEST_F(ChamferFaces, ThicknessBehindAChamferFaceIsTheDistanceToTheParallelOne) {
    EXPECT_NEAR(volume(), 24000 - 2 * 8 * 40, 1e-6);
    for (int f : {front_, back_}) {
        double t = 0;
        ZQ_FACE_ask_sheet_thickness(f, &t);
        EXPECT_NEAR(t, 42 / std::sqrt(2.0), 1e-9) << "face " << f;
    }
}

// The front chamfer moved to 39/sqrt(2) from the back one goes in by
// 3/sqrt(2): its legs grow from 4 to 7 and the block loses 7 * 7 / 2 along
// its 40 (it would lose 1 * 1 / 2 had it moved out instead).
TEST_F(ChamferFaces, AChamferFaceMovedOntoAPlaneGoesTowardsIt) {
    ZQ_BODY_offset_faces_to(body_, 1, &front_, back_, 39 / std::sqrt(2.0));
    EXPECT_NEAR(volume(), 24000 - (24.5 + 8) * 40, 1e-5);
}

}  // namespace

// The data of a planar face gives its normal, which the face's sense turns
// outward: (0, -1, 1)/sqrt(2) at the front chamfer, (0, 1, -1)/sqrt(2) at
// the back one, whichever way the plane's frame turns.
TEST_F(ChamferFaces, FaceDataGivesTheNormalThatTheSenseTurnsOutward) {
    const double s = 1 / std::sqrt(2.0);
    const std::array<std::pair<int, std::array<double, 3>>, 2> rows = {{{front_, {0, -s, s}}, {back_, {0, s, -s}}}};
    for (const auto& [face, outward] : rows) {
        int type = 0, sense = 0;
        double at[3], dir[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(face, &type, at, dir, &r1, &r2, &sense);
        ASSERT_EQ(type, ZQ_SURF_PLANE);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[i] * sense, outward[static_cast<std::size_t>(i)], 1e-12) << face;
    }
}
