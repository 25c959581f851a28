// Where bodies touch: the face nearest to a point, and the stretches of an
// edge that lie on another body (joined where the body's own edges split
// them, apart where the body has a gap).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/weld_contacts.h"
#include "host/store/parts/parts.h"

namespace {

// Builds small blocks and puts two kernel queries to them: how far a point is from a face, and
// which parts of an edge lie on a body. The set-up resets the host and makes a new work part
// before each test, so every test makes its own blocks. Faces and edges are picked out by their
// bounding boxes, and stretches reduces the contact array to pairs of x whose lengths the tests
// compare with sums done by hand.
class WeldContacts : public ::testing::Test {
protected:
    void SetUp() override {
        host::control::reset();
        CONTEXT_set_work_part(host::parts::create("contacts.prt"));
    }
    void TearDown() override { host::control::reset(); }

    static int block(std::array<double, 3> at, std::array<double, 3> size) {
        int b = 0;
        ZQ_BODY_make_block(at.data(), size.data(), &b);
        return b;
    }
    // The body's straight edge along X at y, z.
    static int edge_along_x(int body, double y, double z) {
        // A box is the least x, y, z followed by the greatest, so equal y in 1 and 4 and equal z
        // in 2 and 5 leave only x to vary. The result is 0 when no edge fits.
        for (int e : host::kernel::edges_of(body)) {
            double box[6];
            ZQ_TOPOL_find_box(e, box);
            if (std::abs(box[1] - y) < 1e-9 && std::abs(box[4] - y) < 1e-9 && std::abs(box[2] - z) < 1e-9 &&
                std::abs(box[5] - z) < 1e-9)
                return e;
        }
        return 0;
    }
    // The stretches as (start x, end x) pairs.
    static std::vector<std::array<double, 2>> stretches(int edge, int body) {
        int n = -1;
        double* ends = nullptr;
        ZQ_EDGE_ask_contact(edge, body, 1e-4, &n, &ends);
        std::vector<std::array<double, 2>> out;
        // Each stretch takes six doubles, its start point and then its end point, so the two x
        // values are three apart.
        for (int i = 0; i < n; ++i) out.push_back({ends[6 * i], ends[6 * i + 3]});
        // The caller owns the array and must give it back to SM_free once the values are copied
        // out.
        if (ends) SM_free(ends);
        return out;
    }
};

TEST_F(WeldContacts, TheNearestFacePointAndItsOutwardNormal) {
    const int plate = block({0, 0, 0}, {100, 10, 10});
    int top = 0;
    for (int f : host::kernel::faces_of(plate)) {
        double box[6];
        ZQ_TOPOL_find_box(f, box);
        if (box[2] == 10 && box[5] == 10) top = f;
    }
    ASSERT_NE(top, 0);
    const double above[3] = {30, 6.5, 13.25};
    double d = 0, foot[3], normal[3];
    ZQ_FACE_ask_point_distance(top, above, &d, foot, normal);
    // The point is straight above the face, so the distance is 13.25 - 10 = 3.25 and the foot
    // keeps its x and y.
    EXPECT_NEAR(d, 3.25, 1e-9);
    EXPECT_NEAR(foot[0], 30, 1e-9);
    EXPECT_NEAR(foot[1], 6.5, 1e-9);
    EXPECT_NEAR(foot[2], 10, 1e-9);
    EXPECT_NEAR(normal[2], 1, 1e-9);
    // Beyond the face's corner: the distance to the corner itself.
    const double off[3] = {103, 14, 10};
    ZQ_FACE_ask_point_distance(top, off, &d, foot, normal);
    // The point is 3 beyond in x and 4 beyond in y, at the face's own height: the root of 9 + 16
    // is 5. The normal is still the face's, not the direction to the point, which would have no z.
    EXPECT_NEAR(d, 5, 1e-9);
    EXPECT_NEAR(normal[2], 1, 1e-9);
}

TEST_F(WeldContacts, AnEdgeOverAGapLiesOnTheBodyInTwoStretches) {
    const int lower = block({0, 0, 0}, {100, 10, 10});
    // The upper block covers x 20 to 70 and rests on the lower one's top at z = 10, so its whole
    // bottom edge of 50 is in contact.
    const int upper = block({20, 2, 10}, {50, 5, 4});
    const int edge = edge_along_x(upper, 2, 10);
    ASSERT_NE(edge, 0);
    auto whole = stretches(edge, lower);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NEAR(std::abs(whole[0][1] - whole[0][0]), 50, 1e-7);
    // A slot across the lower body's top from x 40 to 50.
    ZQ_BODY_boolean(lower, block({40, -1, 5}, {10.5, 12, 10}), ZQ_SUBTRACT);
    const auto split = stretches(edge, lower);
    ASSERT_EQ(split.size(), 2u);
    // The cut takes away x 40 to 50.5 over the full depth, which leaves 20 to 40 and 50.5 to 70,
    // expected in that order. Lengths are taken as absolute values because an edge may run either
    // way along X.
    EXPECT_NEAR(std::abs(split[0][1] - split[0][0]), 20, 1e-7);
    EXPECT_NEAR(std::abs(split[1][1] - split[1][0]), 70 - 50.5, 1e-7);
    // The top edge of the upper body touches nothing.
    EXPECT_TRUE(stretches(edge_along_x(upper, 2, 14), lower).empty());
}

TEST_F(WeldContacts, BadArgumentsAreRefused) {
    const int lower = block({0, 0, 0}, {100, 10, 10});
    const int upper = block({20, 2, 10}, {50, 5, 4});
    const int edge = edge_along_x(upper, 2, 10);
    int n = 0;
    double* ends = nullptr;
    const double at[3] = {0, 0, 0};
    double d = 0, foot[3], normal[3];
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    const Case cases[] = {
        {"no tolerance", [&] { ZQ_EDGE_ask_contact(edge, lower, 0, &n, &ends); }, KERNEL_ERR_DEGENERATE},
        {"a body for the edge", [&] { ZQ_EDGE_ask_contact(upper, lower, 1e-4, &n, &ends); }, KERNEL_ERR_WRONG_ENTITY},
        {"an edge for the body", [&] { ZQ_EDGE_ask_contact(edge, edge, 1e-4, &n, &ends); }, KERNEL_ERR_WRONG_ENTITY},
        {"no count output", [&] { ZQ_EDGE_ask_contact(edge, lower, 1e-4, nullptr, &ends); }, HOST_ERR_NULL_ARGUMENT},
        {"an edge for the face", [&] { ZQ_FACE_ask_point_distance(edge, at, &d, foot, normal); },
         KERNEL_ERR_WRONG_ENTITY},
        {"no entity", [&] { ZQ_FACE_ask_point_distance(987654, at, &d, foot, normal); }, KERNEL_ERR_NO_ENTITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A call that raises nothing counts as 0 here, so it shows up as a mismatch with the
        // expected code.
        EXPECT_EQ(host::control::raised_code(c.call).value_or(0), c.code);
    }
}

}  // namespace
