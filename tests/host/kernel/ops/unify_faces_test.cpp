// Faces of one surface joined by the kernel: a block's top split twice is
// one face again with its area, the boundary kept or joined as asked, and
// faces that do not meet on one surface refused with the body unchanged.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/measure/interference.h"
#include "host/kernel/ops/simplify.h"
#include "host/kernel/ops/unify_faces.h"
#include "host/store/parts/parts.h"

namespace {

class UnifyFaces : public ::testing::Test {
protected:
    // A 40 x 30 x 20 block whose top is split at x = 13 and at y = 7.
    void SetUp() override {
        host::control::reset();
        CONTEXT_set_work_part(host::parts::create("unify.prt"));
        const double at[3] = {0, 0, 0}, size[3] = {40, 30, 20};
        ZQ_BODY_make_block(at, size, &body_);
        for (const std::array<double, 3>& normal : {std::array<double, 3>{1, 0, 0}, std::array<double, 3>{0, 1, 0}}) {
            const std::vector<int> top = top_faces();
            const double point[3] = {13, 7, 0};
            ZQ_BODY_imprint_plane(body_, static_cast<int>(top.size()), top.data(), point, normal.data());
        }
        ASSERT_EQ(top_faces().size(), 4u);
    }
    void TearDown() override { host::control::reset(); }

    std::vector<int> top_faces() const {
        std::vector<int> out;
        for (int f : host::kernel::faces_of(body_)) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[2] - 20) < 1e-9 && std::abs(box[5] - 20) < 1e-9) out.push_back(f);
        }
        return out;
    }
    // The number of edges bounding the top faces.
    int top_edges() const {
        int n = 0;
        for (int f : top_faces()) {
            int* list = nullptr;
            int count = 0;
            KI_idcoen_sm(f, ZQ_CLASS_EDGE, &list, &count);
            n += count;
            SM_free(list);
        }
        return n;
    }
    int body_ = 0;
};

TEST_F(UnifyFaces, SplitTopIsOneFaceAgainWithItsBoundaryKeptOrJoined) {
    std::vector<int> top = top_faces();
    const int faces_before = static_cast<int>(host::kernel::faces_of(body_).size());
    ZQ_BODY_unify_faces(body_, static_cast<int>(top.size()), top.data(), 0, 0, nullptr);
    ASSERT_EQ(top_faces().size(), 1u);
    EXPECT_EQ(static_cast<int>(host::kernel::faces_of(body_).size()), faces_before - 3);
    double area = 0;
    ZQ_FACE_ask_area(top_faces().front(), &area);
    EXPECT_NEAR(area, 40 * 30, 1e-6);
    // Kept, the boundary is still cut where the splits met it: 4 sides + 4 ends.
    EXPECT_EQ(top_edges(), 8);
}

TEST_F(UnifyFaces, OnASheetTheBoundaryIsJoinedButForTheEdgesKept) {
    // Two sheets of the four top faces: on one the boundary is joined whole
    // (4 sides), on the other the two pieces of the side y = 0 are kept.
    const std::vector<int> top = top_faces();
    int whole = 0, kept = 0;
    ZQ_BODY_copy_faces(body_, static_cast<int>(top.size()), top.data(), nullptr, 0, 0, &whole);
    ZQ_BODY_copy_faces(body_, static_cast<int>(top.size()), top.data(), nullptr, 0, 0, &kept);
    std::vector<int> front;
    for (int e : host::kernel::edges_of(kept)) {
        double box[6];
        ZQ_TOPOL_find_box(e, box);
        if (std::abs(box[1]) < 1e-9 && std::abs(box[4]) < 1e-9) front.push_back(e);
    }
    ASSERT_EQ(front.size(), 2u) << "the side y = 0 cut at x = 13";
    ZQ_BODY_unify_faces(whole, 0, nullptr, 1, 0, nullptr);
    ZQ_BODY_unify_faces(kept, 0, nullptr, 1, static_cast<int>(front.size()), front.data());
    EXPECT_EQ(host::kernel::faces_of(whole).size(), 1u);
    EXPECT_EQ(host::kernel::edges_of(whole).size(), 4u);
    EXPECT_EQ(host::kernel::edges_of(kept).size(), 5u);
}

TEST_F(UnifyFaces, FacesNotMeetingOnOneSurfaceAreRefusedAndTheBodyStays) {
    // A plain block beside: its top and a side meet at 90 degrees on two
    // surfaces, and a face alone joins nothing.
    const double at[3] = {100, 0, 0}, size[3] = {10, 20, 30};
    int plain = 0;
    ZQ_BODY_make_block(at, size, &plain);
    int top = 0, side = 0;
    for (int f : host::kernel::faces_of(plain)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (std::abs(box[2] - 30) < 1e-9 && std::abs(box[5] - 30) < 1e-9) top = f;
        if (std::abs(box[1]) < 1e-9 && std::abs(box[4]) < 1e-9) side = f;
    }
    const int corner[2] = {top, side};
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    const Case cases[] = {
        {"a top and a side", [&] { ZQ_BODY_unify_faces(plain, 2, corner, 0, 0, nullptr); }, KERNEL_ERR_NOT_DONE},
        {"a face alone", [&] { ZQ_BODY_unify_faces(plain, 1, &top, 1, 0, nullptr); }, KERNEL_ERR_NOT_DONE},
        {"every face of a block", [&] { ZQ_BODY_unify_faces(plain, 0, nullptr, 1, 0, nullptr); }, KERNEL_ERR_NOT_DONE},
        {"a count below 0", [&] { ZQ_BODY_unify_faces(plain, -1, corner, 0, 0, nullptr); }, HOST_ERR_BAD_ARGUMENT},
        {"edges kept not given", [&] { ZQ_BODY_unify_faces(plain, 2, corner, 1, 2, nullptr); },
         HOST_ERR_NULL_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::control::raised_code(c.call).value_or(0), c.code);
        EXPECT_EQ(host::kernel::faces_of(plain).size(), 6u);
    }
}

}  // namespace
