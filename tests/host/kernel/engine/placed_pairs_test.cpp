// Two bodies at places of their own, measured on moved copies: the common
// material of the moved copies (volume, solids, centre, kept bodies) and
// their least distance, in closed form; the bodies stay where they are.
#include "host/kernel/measure/placed_pairs.h"

#include "host/kernel/engine/codes.h"
#include "tests/host/kernel/engine/kernel_test.h"

namespace {

// Rows of 4: rotation about Z by a quarter turn (x, y) -> (-y, x) when
// turned, then the shift.
std::array<double, 12> placed(std::array<double, 3> shift, bool turned = false) {
    if (turned) return {0, -1, 0, shift[0], 1, 0, 0, shift[1], 0, 0, 1, shift[2]};
    return {1, 0, 0, shift[0], 0, 1, 0, shift[1], 0, 0, 1, shift[2]};
}

class PlacedPairs : public KernelTest {};

struct Case {
    const char* what;
    std::array<double, 3> second_size;
    std::array<double, 12> first_place, second_place;
    double volume;
    int solids;
    std::array<double, 3> centre;
    double distance;
};

TEST_F(PlacedPairs, CommonVolumeAndDistanceOfMovedCopies) {
    const Case cases[] = {
        // A 10 mm cube and its copy moved 8 along X: a 10 x 10 x 2 slab.
        {"overlap by 2", {10, 10, 10}, placed({0, 0, 0}), placed({8, 0, 0}), 200, 1, {9, 5, 5}, 0},
        // Both moved: the first by (0, 0, 4), the second by (0, 7, 6).
        {"both moved", {10, 10, 10}, placed({0, 0, 4}), placed({0, 7, 6}), 10 * 3 * 8, 1, {5, 8.5, 10}, 0},
        // A 12 x 3 x 5 block turned a quarter about Z: x in [-1, 2], y in
        // [-1, 11], z in [1, 6] against the cube [0, 10]^3.
        {"turned", {12, 3, 5}, placed({0, 0, 0}), placed({2, -1, 1}, true), 2 * 10 * 5, 1, {1, 5, 3.5}, 0},
        {"apart by 3", {10, 10, 10}, placed({0, 0, 0}), placed({13, 0, 0}), 0, 0, {0, 0, 0}, 3},
        {"face to face", {10, 10, 10}, placed({0, 0, 0}), placed({0, 0, 10}), 0, 0, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int a = block(10, 10, 10);
        const int b = block(c.second_size[0], c.second_size[1], c.second_size[2]);
        double v = -1, centre[3] = {-1, -1, -1};
        int n = -1, ifail = -1;
        int* kept = nullptr;
        ZQ_BODY_ask_placed_common(a, c.first_place.data(), b, c.second_place.data(), 1, &v, &n, centre, &kept,
                                  &ifail);
        ASSERT_EQ(ifail, 0);
        EXPECT_NEAR(v, c.volume, 1e-6);
        ASSERT_EQ(n, c.solids);
        for (int k = 0; k < 3 && n > 0; ++k) EXPECT_NEAR(centre[k], c.centre[k], 1e-6);
        // The kept solid is the kernel's own body of that volume.
        if (n > 0) {
            ASSERT_NE(kept, nullptr);
            EXPECT_NEAR(volume(kept[0]), c.volume, 1e-6);
            ZQ_ENTITY_delete(kept[0]);
            SM_free(kept);
        }
        double d = -1, p[3], q[3];
        ZQ_BODY_ask_placed_distance(a, c.first_place.data(), b, c.second_place.data(), &d, p, q);
        EXPECT_NEAR(d, c.distance, 1e-7);
        EXPECT_NEAR(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), c.distance, 1e-7);
        // The bodies themselves did not move.
        double box[6];
        ZQ_TOPOL_find_box(a, box);
        EXPECT_NEAR(box[0], 0, 1e-7);
        EXPECT_NEAR(box[3], 10, 1e-7);
        EXPECT_NEAR(volume(a), 1000, 1e-6);
    }
}

TEST_F(PlacedPairs, WithoutKeepingNothingIsMadeAndARigidMotionIsRequired) {
    const int a = block(10, 10, 10), b = block(10, 10, 10);
    const auto m = placed({8, 0, 0});
    double v = 0, centre[3];
    int n = 0, ifail = 0;
    int* kept = reinterpret_cast<int*>(&n);
    ZQ_BODY_ask_placed_common(a, nullptr, b, m.data(), 0, &v, &n, centre, &kept, &ifail);
    EXPECT_NEAR(v, 200, 1e-6);
    EXPECT_EQ(kept, nullptr);
    // A scale is no placement.
    const std::array<double, 12> scaled = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0};
    EXPECT_EQ(raised([&] { ZQ_BODY_ask_placed_common(a, scaled.data(), b, nullptr, 0, &v, &n, centre, &kept, &ifail); }),
              KERNEL_ERR_DEGENERATE);
    double d, p[3], q[3];
    EXPECT_EQ(raised([&] { ZQ_BODY_ask_placed_distance(a, nullptr, 999999, nullptr, &d, p, q); }),
              KERNEL_ERR_NO_ENTITY);
}

}  // namespace
