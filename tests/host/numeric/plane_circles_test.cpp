// Angles, distances and circles in the plane: the reduction of an angle,
// the distance, the point at an angle, and the line against a circle with
// each of its counts.
#include "host/numeric/plane_circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "host/base/services/error.h"
#include "tests/host/host_test.h"

namespace {

// The h routines take their arguments by address, so pi has to be an object and not a literal.
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

using PlaneCircles = HostTest;

// An empty optional, meaning f raised nothing, is read as 0, so a call that should be refused but
// returns normally shows up as 0 against the error code.
int raised(const std::function<void()>& f) { return host::control::raised_code(f).value_or(0); }

TEST_F(PlaneCircles, AnglesAreReducedIntoOneTurn) {
    struct Case {
        double angle, half_turn, expected;
    };
    // The half turn sets the unit of the result: 1000 degrees less two turns is 280, and -750 plus
    // three turns is 330. The last angle is so small that adding a whole turn to it rounds to the
    // turn itself, which lies outside the range, so 0 is wanted.
    const Case cases[] = {
        {200 * kDeg, kPi, 200 * kDeg},  // more than a half turn stays
        {-30 * kDeg, kPi, 330 * kDeg},
        {1000 * kDeg, kPi, 280 * kDeg},
        {-750 * kDeg, kPi, 330 * kDeg},
        {400, 180, 40},  // in degrees with a half turn of 180
        {-1e-18, kPi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(h002_(&c.angle, &c.half_turn), c.expected, 1e-12);
    }
    const double turn = 2 * kPi;
    // The range is open at its upper end: exactly one turn comes back as 0, compared without
    // tolerance.
    EXPECT_EQ(h002_(&turn, &kPi), 0);
}

TEST_F(PlaneCircles, BadAnglesAndHalfTurnsAreRefused) {
    const double a = 1.25, zero = 0, negative = -kPi, nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(raised([&] { h002_(&a, &zero); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { h002_(&a, &negative); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { h002_(&nan, &kPi); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { h002_(nullptr, &kPi); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(PlaneCircles, DistanceAndPointAtAnAngle) {
    // The differences are 3, 4 and 12, and 9 + 16 + 144 = 169 is the square of 13, so the third
    // coordinate counts too.
    const double a[3] = {1, 2, 3}, b[3] = {4, 6, 15};
    EXPECT_DOUBLE_EQ(h201_(a, b), 13);
    EXPECT_DOUBLE_EQ(h201_(b, a), 13);
    const double centre[3] = {2, -3, 7}, r = 5, angle = 0.6;
    double p[3];
    h220_(centre, &r, &angle, p);
    EXPECT_NEAR(p[0], 2 + 5 * std::cos(0.6), 1e-12);
    EXPECT_NEAR(p[1], -3 + 5 * std::sin(0.6), 1e-12);
    EXPECT_EQ(p[2], 7);
    const double nan_point[3] = {1, std::numeric_limits<double>::infinity(), 0};
    EXPECT_EQ(raised([&] { h201_(a, nan_point); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { h220_(centre, &r, &angle, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

// The circle of radius 5 about (3, 4) against lines through p1 and p2.
TEST_F(PlaneCircles, LineAgainstCircleCounts) {
    struct Case {
        const char* what;
        double p1[3], p2[3];
        double radius;
        int count;
        double first[2], second[2];
    };
    const Case cases[] = {
        {"misses", {-10, 9.01, 0}, {10, 9.01, 0}, 5, 0, {}, {}},
        {"no line", {6, 6, 0}, {6, 6, 0}, 5, 1, {}, {}},
        {"no circle", {-10, 4, 0}, {10, 4, 0}, 0, 1, {}, {}},
        {"touches", {-2, 9, 0}, {10, 9, 0}, 5, 2, {3, 9}, {3, 9}},
        {"touches within a millionth", {-2, 9 + 4e-6, 0}, {10, 9 + 4e-6, 0}, 5, 2, {3, 9 + 4e-6}, {3, 9 + 4e-6}},
        // Crossing: the point met first going from p1 towards p2 comes first.
        {"crosses leftwards", {10, 7, 0}, {-10, 7, 0}, 5, 3, {7, 7}, {-1, 7}},
        {"crosses rightwards", {-10, 7, 0}, {10, 7, 0}, 5, 3, {-1, 7}, {7, 7}},
        // Through the centre along (3, 4) / 5: the points (3, 4) -+ (3, 4).
        {"crosses through the centre", {-3, -4, 0}, {9, 12, 0}, 5, 3, {0, 0}, {6, 8}},
    };
    const double centre[3] = {3, 4, 2.5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int count = -1;
        // No case yields -99, so counts 0 and 1 can be seen to leave all six numbers untouched.
        double points[6] = {-99, -99, -99, -99, -99, -99};
        h605_(c.p1, c.p2, centre, &c.radius, &count, points);
        EXPECT_EQ(count, c.count);
        if (c.count < 2) {
            for (double v : points) EXPECT_EQ(v, -99);
            continue;
        }
        EXPECT_NEAR(points[0], c.first[0], 1e-9);
        EXPECT_NEAR(points[1], c.first[1], 1e-9);
        EXPECT_NEAR(points[3], c.second[0], 1e-9);
        EXPECT_NEAR(points[4], c.second[1], 1e-9);
        // The lines lie at z = 0 and the centre at 2.5, which shows that the height comes from the
        // centre.
        EXPECT_EQ(points[2], 2.5);
        EXPECT_EQ(points[5], 2.5);
    }
}

TEST_F(PlaneCircles, LineAgainstCircleRefusesBadInput) {
    const double p1[3] = {0, 0, 0}, p2[3] = {1, 2, 0}, centre[3] = {3, 4, 0}, r = 5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int count = 0;
    double points[6];
    EXPECT_EQ(raised([&] { h605_(p1, p2, centre, &nan, &count, points); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { h605_(p1, p2, centre, &r, nullptr, points); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { h605_(p1, p2, centre, &r, &count, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

}  // namespace
