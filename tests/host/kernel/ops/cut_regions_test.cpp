// Planar regions for cutting: inward offsets (straight, rounded about
// islands, splitting, vanishing), lines clipped by a region, containment
// at the boundary, and the axes of drilled holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/cut_regions.h"
#include "host/store/parts/parts.h"

namespace {

namespace hk = host::kernel;
using hk::Area;
using hk::Loop2;
using hk::P2;

const host::Call kRegionCall("cut_regions_test", nullptr);

// The rectangle [x0, x1] x [y0, y1], counterclockwise.
Loop2 rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

double loop_area(const Loop2& loop) {
    double a = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const P2& p = loop[i];
        const P2& q = loop[(i + 1) % loop.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
}

// The distance from p to the rectangle [x0, x1] x [y0, y1] (outside it).
double rect_distance(const P2& p, double x0, double y0, double x1, double y1) {
    const double dx = std::max({x0 - p[0], 0.0, p[0] - x1});
    const double dy = std::max({y0 - p[1], 0.0, p[1] - y1});
    return std::hypot(dx, dy);
}

// An 80 x 50 region with a 12 x 7 island.
std::vector<Area> framed_island() { return {{rect(0, 0, 80, 50), {rect(30, 20, 42, 27)}}}; }

TEST(CutRegions, AnOffsetRectangleKeepsItsCornersAndItsArea) {
    const std::vector<Area> out = hk::offset_region(kRegionCall, {{rect(7.5, -3.25, 57.5, 26.75), {}}}, 4, 0.01);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].holes.empty());
    ASSERT_EQ(out[0].outer.size(), 4u);
    EXPECT_NEAR(hk::region_area(out), 42.0 * 22.0, 1e-9);
    EXPECT_GT(loop_area(out[0].outer), 0);  // counterclockwise
    for (const P2& p : out[0].outer) {
        EXPECT_TRUE(std::abs(p[0] - 11.5) < 1e-9 || std::abs(p[0] - 53.5) < 1e-9) << p[0];
        EXPECT_TRUE(std::abs(p[1] - 0.75) < 1e-9 || std::abs(p[1] - 22.75) < 1e-9) << p[1];
    }
}

TEST(CutRegions, AnIslandGrowsWithRoundedCornersWithinTheTolerance) {
    const double d = 3.5, tol = 0.01, a = 12, b = 7;
    // The island given counterclockwise: it is taken as a hole all the same.
    const std::vector<Area> out = hk::offset_region(kRegionCall, framed_island(), d, tol);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].holes.size(), 1u);
    const Loop2& hole = out[0].holes[0];
    EXPECT_LT(loop_area(hole), 0);  // clockwise
    EXPECT_GT(hole.size(), 8u);     // four arcs of several chords
    // Corners on the arcs (at the distance from the island), chords sagging
    // at most the tolerance towards it.
    for (std::size_t i = 0; i < hole.size(); ++i) {
        const P2& p = hole[i];
        const P2& q = hole[(i + 1) % hole.size()];
        EXPECT_NEAR(rect_distance(p, 30, 20, 42, 27), d, 1e-6);
        const double sag = d - rect_distance({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2}, 30, 20, 42, 27);
        EXPECT_GE(sag, -1e-6);
        EXPECT_LE(sag, tol + 1e-6);
    }
    // The grown island's area against its closed form a b + 2 (a + b) d +
    // pi d^2, short of it by at most the chords' sag along the arcs.
    const double grown = a * b + 2 * (a + b) * d + std::numbers::pi * d * d;
    EXPECT_LE(-loop_area(hole), grown + 1e-6);
    EXPECT_GE(-loop_area(hole), grown - 2 * std::numbers::pi * d * tol);
    EXPECT_NEAR(loop_area(out[0].outer), (80 - 2 * d) * (50 - 2 * d), 1e-6);
}

// Two 30 x 20 pads joined by a bar 4 wide and 40 long.
std::vector<Area> dumbbell() {
    const Loop2 outline = {{0, 0},    {30, 0},  {30, 8},  {70, 8},  {70, 0},  {100, 0},
                           {100, 20}, {70, 20}, {70, 12}, {30, 12}, {30, 20}, {0, 20}};
    return {{outline, {}}};
}

TEST(CutRegions, RegionsSplitJoinAndVanishAsTheyShrink) {
    struct Case {
        const char* what;
        std::vector<Area> region;
        double distance;
        std::size_t areas;
        std::vector<P2> inside, outside;
    };
    const std::vector<Case> cases = {
        {"the bar stays (under half its width)", dumbbell(), 1.75, 1, {{15, 10}, {50, 10}, {85, 10}}, {}},
        {"the bar goes (over half its width)", dumbbell(), 2.25, 2, {{15, 10}, {85, 10}}, {{50, 10}}},
        {"a sliver is left (under the inradius)", {{rect(0, 0, 50, 30), {}}}, 14.5, 1, {{25, 15}}, {}},
        {"nothing is left (over the inradius)", {{rect(0, 0, 50, 30), {}}}, 15.5, 0, {}, {{25, 15}}},
        {"an area inside a hole stays an area",
         {{rect(0, 0, 100, 60), {rect(20, 10, 80, 50)}}, {rect(35, 22, 65, 38), {}}},
         2.5,
         2,
         {{10, 30}, {50, 30}},
         {{30, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Area> out = hk::offset_region(kRegionCall, c.region, c.distance, 0.01);
        EXPECT_EQ(out.size(), c.areas);
        for (const P2& p : c.inside) EXPECT_TRUE(hk::region_contains(out, p, 0)) << p[0] << ", " << p[1];
        for (const P2& p : c.outside) EXPECT_FALSE(hk::region_contains(out, p, 0)) << p[0] << ", " << p[1];
        for (const Area& a : out) {
            EXPECT_GT(loop_area(a.outer), 0);
            for (const Loop2& h : a.holes) EXPECT_LT(loop_area(h), 0);
        }
    }
    // The sliver: 50 - 29 by 30 - 29.
    EXPECT_NEAR(hk::region_area(hk::offset_region(kRegionCall, {{rect(0, 0, 50, 30), {}}}, 14.5, 0.01)), 21, 1e-9);
    // The frame's band about the grown hole (its corners rounded), and the
    // inner area shrunk; the arcs' chords (tolerance 0.001 along 2 pi 2.5)
    // move it by less than 0.02.
    EXPECT_NEAR(hk::region_area(hk::offset_region(kRegionCall, cases[4].region, 2.5, 0.001)),
                95.0 * 55 - 65.0 * 45 + (4 - std::numbers::pi) * 2.5 * 2.5 + 25.0 * 11, 0.02);
}

TEST(CutRegions, BadRegionsAndNumbersAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Area> good = {{rect(0, 0, 50, 30), {}}};
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;  // 0: accepted
    };
    const auto offset = [](std::vector<Area> region, double distance, double tolerance) {
        return [=] { hk::offset_region(kRegionCall, region, distance, tolerance); };
    };
    const auto clip = [](std::vector<Area> region, P2 point, P2 direction) {
        return [=] { hk::clip_line(kRegionCall, region, point, direction); };
    };
    const Case cases[] = {
        {"two points", offset({{{{0, 0}, {5, 0}}, {}}}, 1, 0.01), HOST_ERR_BAD_ARGUMENT},
        {"a hole of two points", offset({{rect(0, 0, 50, 30), {{{1, 1}, {2, 2}}}}}, 1, 0.01), HOST_ERR_BAD_ARGUMENT},
        {"a point not a number", offset({{{{0, 0}, {nan, 0}, {5, 5}}, {}}}, 1, 0.01), HOST_ERR_BAD_ARGUMENT},
        {"a point beyond reach", offset({{{{0, 0}, {2e11, 0}, {5, 5}}, {}}}, 1, 0.01), HOST_ERR_BAD_ARGUMENT},
        {"a negative distance", offset(good, -0.25, 0.01), HOST_ERR_BAD_ARGUMENT},
        {"an endless distance", offset(good, inf, 0.01), HOST_ERR_BAD_ARGUMENT},
        {"no distance", offset(good, 0, 0.01), 0},
        {"no tolerance", offset(good, 1, 0), HOST_ERR_BAD_ARGUMENT},
        {"a tolerance under the least", offset(good, 1, 0.9e-6), HOST_ERR_BAD_ARGUMENT},
        {"the least tolerance", offset(good, 1, 1e-6), 0},
        {"a line of no direction", clip(good, {1, 2}, {0, 0}), HOST_ERR_BAD_ARGUMENT},
        {"a line point not a number", clip(good, {nan, 2}, {1, 0}), HOST_ERR_BAD_ARGUMENT},
        {"a line point beyond reach", clip(good, {1, -2e11}, {1, 0}), HOST_ERR_BAD_ARGUMENT},
        {"a line across two points", clip({{{{0, 0}, {5, 0}}, {}}}, {1, 2}, {1, 0}), HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::control::raised_code(c.call).value_or(0), c.code);
    }
    // No distance gives the region back.
    EXPECT_NEAR(hk::region_area(hk::offset_region(kRegionCall, good, 0, 0.01)), 1500, 1e-9);
}

// Growing: a 50 x 20 rectangle by 3 gains a band along its sides and a
// quarter circle at each corner (arcs inscribed: short by at most the
// tolerance along them); its 12 x 7 hole shrinks to 6 x 1, and goes at 4.
TEST(CutRegions, AGrownRegionRoundsItsCornersAndShrinksItsHoles) {
    const std::vector<Area> holed = {{rect(10, 5, 60, 25), {rect(30, 12, 42, 19)}}};
    const std::vector<Area> out = hk::grow_region(kRegionCall, holed, 3, 0.002);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].holes.size(), 1u);
    const double arcs = std::numbers::pi * 9;
    EXPECT_NEAR(hk::region_area(out), 50 * 20 + 2 * 3 * (50 + 20) + arcs - 6 * 1, 2 * std::numbers::pi * 3 * 0.002);
    EXPECT_LE(hk::region_area(out), 50 * 20 + 2 * 3 * (50 + 20) + arcs - 6 * 1 + 1e-9);
    for (const P2& p : out[0].outer) EXPECT_NEAR(rect_distance(p, 10, 5, 60, 25), 3, 1e-6);
    EXPECT_FALSE(hk::region_contains(out, {36, 15.5}, 0));      // in the hole left
    EXPECT_TRUE(hk::region_contains(out, {36, 15.5 + 0.6}, 0));  // grown over
    const std::vector<Area> gone = hk::grow_region(kRegionCall, holed, 4, 0.002);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_TRUE(gone[0].holes.empty());
    EXPECT_EQ(host::control::raised_code([&] { hk::grow_region(kRegionCall, holed, -0.5, 0.01); }).value_or(0),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(host::control::raised_code([&] { hk::grow_region(kRegionCall, holed, 1, 0.5e-6); }).value_or(0),
              HOST_ERR_BAD_ARGUMENT);
}

// Bands about open polylines: a segment of 30 by 2.5 is a stadium of
// 2 x 2.5 x 30 + pi 2.5^2; an L's band holds points near either leg and
// none beyond; no distance gives nothing; a line of one point is refused.
TEST(CutRegions, BandsAboutOpenLines) {
    const std::vector<Area> stadium = hk::band_region(kRegionCall, {{{4, 7}, {34, 7}}}, 2.5, 0.001);
    EXPECT_NEAR(hk::region_area(stadium), 2 * 2.5 * 30 + std::numbers::pi * 6.25, 2 * std::numbers::pi * 2.5 * 0.001);
    EXPECT_TRUE(hk::region_contains(stadium, {4 - 2.49, 7}, 0));
    EXPECT_FALSE(hk::region_contains(stadium, {4 - 2.51, 7}, 0));
    const std::vector<Area> ell = hk::band_region(kRegionCall, {{{2, 3}, {32, 3}, {32, 19}}}, 1.5, 0.001);
    EXPECT_TRUE(hk::region_contains(ell, {17, 4.45}, 0));
    EXPECT_FALSE(hk::region_contains(ell, {17, 4.55}, 0));
    EXPECT_TRUE(hk::region_contains(ell, {33.45, 12}, 0));
    EXPECT_FALSE(hk::region_contains(ell, {20, 12}, 0));
    EXPECT_TRUE(hk::band_region(kRegionCall, {{{2, 3}, {32, 3}}}, 0, 0.001).empty());
    EXPECT_EQ(host::control::raised_code([&] { hk::band_region(kRegionCall, {{{2, 3}}}, 1, 0.001); }).value_or(0),
              HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(
        host::control::raised_code([&] { hk::band_region(kRegionCall, {{{2, 3}, {4, 5}}}, -1, 0.001); }).value_or(0),
        HOST_ERR_BAD_ARGUMENT);
}

// Union, difference and intersection of a 40 x 25 rectangle and a 25 x 8
// one reaching 15 out of it; the difference of one inside another is a
// hole.
TEST(CutRegions, RegionsUniteSubtractAndIntersect) {
    const std::vector<Area> a = {{rect(0, 0, 40, 25), {}}};
    const std::vector<Area> b = {{rect(30, 10, 55, 18), {}}};
    struct Case {
        const char* what;
        std::vector<Area> (*op)(const host::Call&, const std::vector<Area>&, const std::vector<Area>&);
        double area;
    };
    const Case cases[] = {
        {"unite", hk::unite_regions, 1000 + 200 - 80},
        {"subtract", hk::subtract_regions, 1000 - 80},
        {"intersect", hk::intersect_regions, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Area> out = c.op(kRegionCall, a, b);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(hk::region_area(out), c.area, 1e-9);
    }
    const std::vector<Area> holed = hk::subtract_regions(kRegionCall, a, {{rect(5, 6, 17, 13), {}}});
    ASSERT_EQ(holed.size(), 1u);
    EXPECT_EQ(holed[0].holes.size(), 1u);
    EXPECT_NEAR(hk::region_area(holed), 1000 - 84, 1e-9);
    EXPECT_TRUE(hk::intersect_regions(kRegionCall, a, {{rect(50, 0, 60, 5), {}}}).empty());
    EXPECT_EQ(host::control::raised_code([&] { hk::unite_regions(kRegionCall, a, {{{{0, 0}, {5, 0}}, {}}}); })
                  .value_or(0),
              HOST_ERR_BAD_ARGUMENT);
}

TEST(CutRegions, ALineIsClippedToThePiecesInTheRegion) {
    struct Case {
        const char* what;
        P2 point, direction;
        std::vector<std::pair<double, double>> pieces;
    };
    const Case cases[] = {
        // (-10 + 4 t, 16 + t): in at x = 0, into the island's side x = 30,
        // out of its top y = 27, out at x = 80.
        {"across the island", {-10, 16}, {4, 1}, {{2.5, 10}, {11, 22.5}}},
        {"the other way", {70, 36}, {-4, -1}, {{-2.5, 9}, {10, 17.5}}},
        {"above the region", {-10, 60}, {1, 0.1}, {}},
        {"far away", {-10, 6e8}, {1, 0}, {}},
        {"touching the outer corner", {80, 50}, {-2, 3}, {}},
        // Along the loops: the boundary counts as in, whichever way round.
        {"along the outer loop", {-5, 0}, {1.6, 0}, {{3.125, 53.125}}},
        {"along the outer loop, the other way", {-5, 50}, {1.6, 0}, {{3.125, 53.125}}},
        {"along the island's side", {30, -5}, {0, 2.5}, {{2, 22}}},
        // (42 + 2 s, 27 - 3 s) touches the island's corner: one piece.
        {"touching the island's corner", {42, 27}, {2, -3}, {{-23.0 / 3, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pieces = hk::clip_line(kRegionCall, framed_island(), c.point, c.direction);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].first, c.pieces[i].first, 1e-9);
            EXPECT_NEAR(pieces[i].second, c.pieces[i].second, 1e-9);
        }
    }
}

TEST(CutRegions, ContainmentCountsTheBoundaryWithinTheTolerance) {
    const std::vector<Area> r = framed_island();
    EXPECT_NEAR(hk::region_area(r), 80 * 50 - 12 * 7, 1e-9);
    struct Case {
        P2 point;
        double tolerance;
        bool in;
    };
    const Case cases[] = {
        {{17.25, 33.5}, 0, true},       {{36.5, 23.5}, 0, false},         // inside; on the island
        {{80, 21.75}, 0, true},         {{36.5, 27}, 0, true},            // on the outer loop; on the island's
        {{80.0004, 21.75}, 5e-4, true}, {{80.0004, 21.75}, 3e-4, false},  // beyond it, within or not
        {{36.5, 26.9996}, 5e-4, true},  {{36.5, 26.9996}, 3e-4, false},   // into the island
        {{80.0004, 21.75}, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hk::region_contains(r, c.point, c.tolerance), c.in)
            << c.point[0] << ", " << c.point[1] << " within " << c.tolerance;
}

class HoleAxes : public ::testing::Test {
protected:
    void SetUp() override {
        host::control::reset();
        CONTEXT_set_work_part(host::parts::create("holes.prt"));
        const double at[3] = {5, -3, 2}, size[3] = {60, 40, 17.5};
        ZQ_BODY_make_block(at, size, &block_);
    }
    void TearDown() override { host::control::reset(); }

    // Subtracts a cylinder from the block; answers its face's object.
    unsigned int drill(std::array<double, 3> base, std::array<double, 3> axis, double radius, double height) {
        int tool = 0;
        ZQ_BODY_make_cylinder(base.data(), axis.data(), radius, height, &tool);
        ZQ_BODY_boolean(block_, tool, ZQ_SUBTRACT);
        for (int f : hk::faces_of(block_)) {
            int type = 0, sense = 0;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            if (type == ZQ_SURF_CYLINDER && std::abs(r - radius) < 1e-9) return hk::object_of(f);
        }
        return 0;
    }
    // The object of a planar face of the block at height z.
    unsigned int flat_at(double z) const {
        for (int f : hk::faces_of(block_)) {
            double box[6];
            ZQ_TOPOL_find_box(f, box);
            if (std::abs(box[2] - z) < 1e-9 && std::abs(box[5] - z) < 1e-9) return hk::object_of(f);
        }
        return 0;
    }
    int block_ = 0;
};

void expect_point(const std::array<double, 3>& got, const std::array<double, 3>& want) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-7) << "coordinate " << k;
}

TEST_F(HoleAxes, ThroughBlindAndSidewaysHolesAsTheDrillSeesThem) {
    const unsigned int through = drill({23, 11, -5}, {0, 0, 1}, 4.25, 30);
    const unsigned int blind = drill({41, 20, 19.5 - 6.75}, {0, 0, 1}, 3.1, 20);
    // Along X, from the block's end at x = 5, 13 deep.
    const unsigned int sideways = drill({-1, 7, 9.5}, {1, 0, 0}, 2.6, 19);
    // The block's top sloped up from z = 16 at x = 5 (z = 16 + 0.35 (x - 5)
    // until it meets z = 19.5): a hole through it at x = 9 tops out on the
    // slope at x = 9 + 2.2.
    const double on_slope[3] = {5, 0, 16}, slope_normal[3] = {-0.35, 0, 1};
    ZQ_BODY_trim_by_plane(block_, on_slope, slope_normal);
    const unsigned int sloped = drill({9, 14, -5}, {0, 0, 1}, 2.2, 30);
    const double slope_top = 16 + 0.35 * (9 + 2.2 - 5);
    ASSERT_NE(sloped, 0u);
    ASSERT_NE(through, 0u);
    ASSERT_NE(blind, 0u);
    ASSERT_NE(sideways, 0u);
    struct Case {
        const char* what;
        unsigned int face;
        std::array<double, 3> tool, top, axis;
        double radius, depth;
    };
    const Case cases[] = {
        {"through, from above", through, {0, 0, 1}, {23, 11, 19.5}, {0, 0, -1}, 4.25, 17.5},
        {"through, from below", through, {0, 0, -2.5}, {23, 11, 2}, {0, 0, 1}, 4.25, 17.5},
        {"blind", blind, {0, 0, 1}, {41, 20, 19.5}, {0, 0, -1}, 3.1, 6.75},
        {"sideways", sideways, {-1, 0, 0}, {5, 7, 9.5}, {1, 0, 0}, 2.6, 13},
        {"under a slope", sloped, {0, 0, 1}, {9, 14, slope_top}, {0, 0, -1}, 2.2, slope_top - 2},
        {"within the angle", blind, {1e-7, 0, 1}, {41, 20, 19.5}, {0, 0, -1}, 3.1, 6.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const hk::HoleAxis h = hk::hole_axis(kRegionCall, c.face, c.tool);
        expect_point(h.top, c.top);
        expect_point(h.axis, c.axis);
        EXPECT_NEAR(h.radius, c.radius, 1e-9);
        EXPECT_NEAR(h.depth, c.depth, 1e-9);
    }
}

TEST_F(HoleAxes, FacesThatAreNoHoleAlongTheToolAreRefused) {
    const unsigned int hole = drill({23, 11, -5}, {0, 0, 1}, 4.25, 30);
    ASSERT_NE(hole, 0u);
    int boss = 0;
    const double base[3] = {100, 0, 0}, up[3] = {0, 0, 1};
    ZQ_BODY_make_cylinder(base, up, 3.75, 8, &boss);
    unsigned int boss_side = 0;
    for (int f : hk::faces_of(boss)) {
        int type = 0, sense = 0;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
        if (type == ZQ_SURF_CYLINDER) boss_side = hk::object_of(f);
    }
    int gone = 0;
    const double far[3] = {200, 0, 0}, size[3] = {6, 7, 8};
    ZQ_BODY_make_block(far, size, &gone);
    const unsigned int dead = hk::object_of(hk::faces_of(gone)[0]);
    ZQ_ENTITY_delete(gone);
    struct Case {
        const char* what;
        unsigned int face;
        std::array<double, 3> tool;
        int code;
    };
    const Case cases[] = {
        {"a planar face", flat_at(19.5), {0, 0, 1}, KERNEL_ERR_WRONG_ENTITY},
        {"a tool across the axis", hole, {1, 0, 0}, KERNEL_ERR_WRONG_ENTITY},
        {"a tool beyond the angle", hole, {1e-5, 0, 1}, KERNEL_ERR_WRONG_ENTITY},
        {"a boss", boss_side, {0, 0, 1}, KERNEL_ERR_WRONG_ENTITY},
        {"a body, not a face", hk::object_of(block_), {0, 0, 1}, KERNEL_ERR_WRONG_ENTITY},
        {"a dead face", dead, {0, 0, 1}, HOST_ERR_DEAD_TAG},
        {"no tool axis", hole, {0, 0, 0}, HOST_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::control::raised_code([&] { hk::hole_axis(kRegionCall, c.face, c.tool); }).value_or(0), c.code);
    }
}

}  // namespace
