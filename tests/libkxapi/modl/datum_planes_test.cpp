// Datum axes and planes: fixed, relative (each construction against its
// closed form), on curves; their reversal, plain planes, undo, and the
// datums following their references through updates and a reopened file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "host/apps/modeling/datum/datum_features.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/feature_parms.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "kxapi.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/datum_planes_fixture.h"

namespace {

// Builds datum axes and planes through the public calls and compares each with geometry worked out
// by hand. A typical test takes references from the fixture, creates the datum with plane_from,
// one_plane or one_axis, and reads it back with plane_of or axis_of. Tests of following edit H and
// run an update before reading again, while tests of refusals check the status, the cleared
// outputs and often that no undo mark remains. Some tests script or journal host calls, and that
// setting lasts until the test clears it, so it must be cleared before ordinary calls follow.
constexpr double kPi = std::numbers::pi;

using DatumPlanes = DatumFixture;

// Returns the raw status so that refusals can be tested too. The count is taken from objects
// alone, so types needs at least as many entries.
int plane_from(std::vector<tag> objects, std::vector<int> types, int selector, const double* point, double value,
               int side, int* n, tag planes[2]) {
    return KX_MODL_create_relative_dplane(static_cast<int>(objects.size()), objects.data(), types.data(), selector,
                                          point, value, side, n, planes);
}

tag one_plane(std::vector<tag> objects, double value = 0, int side = 0, int selector = 1) {
    // Starting from -1 shows whether the call wrote the count at all. The helper demands exactly
    // one plane, so constructions that give two tangent planes have to go through plane_from.
    int n = -1;
    tag planes[2] = {NULL_TAG, NULL_TAG};
    const std::vector<int> types(objects.size(), 0);
    EXPECT_EQ(plane_from(objects, types, selector, nullptr, value, side, &n, planes), 0);
    EXPECT_EQ(n, 1);
    return planes[0];
}

tag one_axis(std::vector<tag> objects, std::vector<int> types = {}) {
    // An empty list stands for type 0 on each object. A test passes its own types to take a
    // reference in another way, such as {2} to take an arc by its axis.
    if (types.empty()) types.assign(objects.size(), 0);
    tag axis = NULL_TAG;
    EXPECT_EQ(KX_MODL_create_relative_daxis(static_cast<int>(objects.size()), objects.data(), types.data(), &axis),
              0);
    return axis;
}

TEST_F(DatumPlanes, OffsetPlaneFollowsTheTopFaceThroughUpdates) {
    const tag top = flat_face_at(20);
    ASSERT_NE(top, NULL_TAG);
    // The offsets are measured from the top at 20: side 0 goes outward to 20 + 10 = 30, and side 1
    // goes inward to 20 - 7.5 = 12.5.
    const tag above = one_plane({top}, 10);
    const tag below = one_plane({top}, 7.5, 1);
    expect_plane(plane_of(above), {0, 0, 30}, {0, 0, 1});
    EXPECT_NEAR(plane_of(above).d[2], 1, 1e-12);  // the face's outward normal
    expect_plane(plane_of(below), {0, 0, 12.5}, {0, 0, 1});
    // With H = 30 the planes must keep their offsets, giving 30 + 10 = 40 and 30 - 7.5 = 22.5. A
    // plane that had kept its position instead of its reference would still be at 30 or 12.5.
    ASSERT_EQ(KX_MODL_edit_exp("H=30"), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    expect_plane(plane_of(above), {0, 0, 40}, {0, 0, 1});
    expect_plane(plane_of(below), {0, 0, 22.5}, {0, 0, 1});
}

TEST_F(DatumPlanes, AxisAlongAnEdgeIsTheEdgesLineAndFollowsIt) {
    // This edge lies at the height of the top face, so it rises with H. An edge of the bottom
    // would stay put and prove nothing about following.
    const tag edge = edge_between({0, 50, 20}, {100, 50, 20});
    ASSERT_NE(edge, NULL_TAG);
    const tag axis = one_axis({edge});
    expect_line(axis_of(axis), {0, 50, 20}, {1, 0, 0});
    ASSERT_EQ(KX_MODL_edit_exp("H=35"), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    expect_line(axis_of(axis), {0, 50, 35}, {1, 0, 0});
}

// Axes of every construction: (reference objects, closed form).
TEST_F(DatumPlanes, AxisConstructionsMatchTheirClosedForms) {
    const tag cyl = cylinder_face({7, 3, -5}, {0, 0, 1}, "12", "8");
    // Two planes meeting: x sin 30 + z cos 30 = 0 through (2, 0, 0), and y = 4.
    const double s = std::sin(kPi / 6), c = std::cos(kPi / 6);
    // This plane and the next meet in a line through (2, 4, 0) along (cos 30, 0, -sin 30). That
    // direction is perpendicular to both normals: sin 30 cos 30 - cos 30 sin 30 = 0, and its y is
    // 0.
    const tag tilted = plane({2, 0, 0}, {s, 0, c});
    const tag level = plane({0, 4, 0}, {0, 1, 0});
    const tag p1 = point({1, 2, 3}), p2 = point({4, -2, 15});
    const tag side = edge_between({100, 0, 0}, {100, 0, 20});
    const tag round_edge = arc({3, 4, 6}, 2.5, 0, kPi);
    // An ellipse of half axes 6 and 3 about (0, 0, 2) crosses x = 3 first
    // at 60 degrees: (3, 3 sin 60, 2).
    conic_data e{identity(), KX_CONIC_ELLIPSE, 0, 0, 2 * kPi, {0, 0, 2}, 6, 3};
    tag ellipse = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_conic(&e, &ellipse), 0);
    // Only x = 3 matters here. The origin's y of -8 lies well off the ellipse, so a result that
    // used the plane's origin instead of the crossing would be noticed.
    const tag across = plane({3, -8, 0}, {1, 0, 0});
    // The through point may be anywhere on the expected line and along may have any length,
    // because expect_line ignores both. Only the construction number is compared exactly.
    struct Case {
        const char* name;
        std::vector<tag> objects;
        std::vector<int> types;
        int construction;
        V through, along;
    };
    // Two points give (4, -2, 15) - (1, 2, 3) = (3, -4, 12), of length 13. Crossing a plane with a
    // curve gives an axis along the plane's normal, and it appears in both orders of the
    // references to show that the order does not matter. In the last row type 1 takes the arc by
    // its centre, so the axis runs from (3, 4, 6) to (1, 2, 3).
    const Case cases[] = {
        {"a straight edge", {side}, {}, 1, {100, 0, 0}, {0, 0, 1}},
        {"a line", {line({1, 1, 1}, {4, 5, 1})}, {}, 1, {1, 1, 1}, {0.6, 0.8, 0}},
        {"the axis of a cylinder", {cyl}, {}, 2, {7, 3, 0}, {0, 0, 1}},
        {"an arc taken by its axis", {round_edge}, {2}, 1, {3, 4, 6}, {0, 0, 1}},
        {"two planes meeting", {tilted, level}, {}, 3, {2, 4, 0}, {c, 0, -s}},
        {"two points", {p1, p2}, {}, 4, {1, 2, 3}, {3.0 / 13, -4.0 / 13, 12.0 / 13}},
        {"a curve crossing a plane", {across, ellipse}, {}, 5, {3, 3 * std::sin(kPi / 3), 2}, {1, 0, 0}},
        {"a plane crossed by a curve", {ellipse, across}, {}, 5, {3, 3 * std::sin(kPi / 3), 2}, {1, 0, 0}},
        {"an arc's centre and a point", {round_edge, p1}, {1, 0}, 4, {3, 4, 6}, {-2, -2, -3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const tag axis = one_axis(k.objects, k.types);
        // Stops at the first axis that could not be made, since the checks below need a real tag.
        // The trace names the row.
        ASSERT_NE(axis, NULL_TAG);
        EXPECT_EQ(DATUM_ask_construction(axis), k.construction);
        expect_line(axis_of(axis), k.through, k.along);
    }
}

TEST_F(DatumPlanes, PlaneConstructionsMatchTheirClosedForms) {
    const double s = std::sin(kPi / 6), c = std::cos(kPi / 6);
    const tag level = plane({1, 2, 3}, {0, 0, 1});
    const tag tilted = plane({0, 0, 10}, {s, 0, c});
    const tag p1 = point({1, 2, 3}), p2 = point({4, -2, 15}), p3 = point({-3, 5, 7});
    const tag along_x = line({0, 7, 3}, {10, 7, 3});
    // The two edges lie at (y, z) = (0, 0) and (50, 20). A plane through both has the normal (0,
    // -0.4, 1), since -0.4 * 50 + 20 = 0.
    const tag front = edge_between({0, 0, 0}, {100, 0, 0}), back = edge_between({0, 50, 20}, {100, 50, 20});
    // Round references with axes along z: circles of radius 10 about the
    // origin and 4 about (40, 0, 2), a cylinder of radius 4 about x = 40.
    const tag ring = arc({0, 0, 0}, 10, 0, kPi), small_ring = arc({40, 0, 2}, 4, 0, 2 * kPi);
    const tag post = cylinder_face({40, 0, 0}, {0, 0, 1}, "30", "8");
    const tag q = point({7, 24, 3}), upright = line({7, 24, 0}, {7, 24, 10});
    const tag ball = sphere_face({2, -3, 5}, "12");
    // x = 3 crosses the ellipse x = 6 cos t, y = 3 sin t, z = 2 at t = 60
    // and 300 degrees.
    conic_data e{identity(), KX_CONIC_ELLIPSE, 0, 0, 2 * kPi, {0, 0, 2}, 6, 3};
    tag ellipse = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_conic(&e, &ellipse), 0);
    const tag across = plane({3, 0, 0}, {1, 0, 0});
    // These are the second components of unit normals whose first components are 0.15 and 0.35,
    // the tangent cases below: 1 - 0.15 squared is 0.9775.
    const double t60 = std::sqrt(0.9775), t14 = std::sqrt(1 - 0.35 * 0.35);
    // The selector comes last and has a default, so rows that need none can leave it out. The
    // meaning of value depends on the construction: an angle in degrees for 11, a distance for
    // 300, 301 and 401. Rows for constructions 9 and 100 leave the normal empty because the loop
    // below works it out.
    struct Case {
        const char* name;
        std::vector<tag> objects;
        double value;
        int construction;
        V through, normal;
        int selector = 1;
    };
    // The tangent rows can be checked by signed distances. With m = (-0.15, -t60) through (1.5, 10
    // t60), the centre (0, 0) is at 0.225 + 9.775 = 10 and (40, 0) at -5.775 + 9.775 = 4, so both
    // are on one side and the tangent is an outer one. With 0.35 the distances become 10 and -4,
    // which is a crossing tangent. The two crossing rows name the same plane, 0.35 x + t14 y = 10,
    // from either order of the references.
    const Case cases[] = {
        {"two parallel edges", {front, back}, 0, 1, {0, 0, 0}, {0, -0.4, 1}},
        {"a plane and a point", {level, p2}, 0, 2, {4, -2, 15}, {0, 0, 1}},
        {"a point and a plane", {p2, level}, 0, 2, {4, -2, 15}, {0, 0, 1}},
        {"three points", {p1, p2, p3}, 0, 9, {1, 2, 3}, {}},
        {"a line turned 35 degrees from a plane", {level, along_x}, 35, 11, {0, 7, 3},
         {0, -std::sin(35 * kPi / 180), std::cos(35 * kPi / 180)}},
        {"two meeting planes bisected", {level, tilted}, 0, 100, {0, 0, 10 - 3 * 1.0}, {}},
        {"a line and a point", {along_x, p2}, 0, 101, {0, 7, 3}, {0, -12, -9}},
        {"a circle's centre parallel to a plane", {tilted, ring}, 0, 10, {0, 0, 0}, {s, 0, c}},
        {"a point and a circle's axis", {q, ring}, 0, 102, {7, 24, 3}, {-24, 7, 0}, 5},
        {"a point across a circle's radius", {ring, q}, 0, 102, {7, 24, 3}, {7, 24, 0}, 3},
        {"a line parallel to a circle's axis", {upright, ring}, 0, 5, {7, 24, 0}, {-24, 7, 0}, 5},
        // outer tangent of radii 10 and 4, centres 40 apart: m.x = -6 / 40
        {"two circles, outer tangent", {ring, small_ring}, 0, 4, {1.5, 10 * t60, 0}, {-0.15, -t60, 0}, 1},
        {"two circles, the other outer tangent", {ring, small_ring}, 0, 4, {1.5, -10 * t60, 0}, {-0.15, t60, 0},
         2},
        {"two circles through both axes", {ring, small_ring}, 0, 4, {0, 0, 0}, {0, 1, 0}, 5},
        // crossing tangent: m.x = -(10 + 4) / 40
        {"a circle and a cylinder, crossing", {ring, post}, 0, 3, {3.5, 10 * t14, 0}, {-0.35, -t14, 0}, 3},
        {"a cylinder and a circle, crossing", {post, ring}, 0, 3, {40 - 1.4, -4 * t14, 0}, {0.35, t14, 0}, 3},
        {"normal to a curve where it first crosses a plane", {across, ellipse}, 0, 250,
         {3, 3 * std::sin(kPi / 3), 2}, {-6 * std::sin(kPi / 3), 3 * std::cos(kPi / 3), 0}, 1},
        {"normal to a curve where it crosses a plane again", {ellipse, across}, 0, 250,
         {3, -3 * std::sin(kPi / 3), 2}, {6 * std::sin(kPi / 3), 3 * std::cos(kPi / 3), 0}, 2},
        {"a point alone, 2.5 along y", {p2}, 2.5, 300, {4, 0.5, 15}, {0, 1, 0}, 2},
        {"a point alone, normal to z", {p2}, -4, 300, {4, -2, 11}, {0, 0, 1}, 3},
        {"a sphere's centre, 4 along x", {ball}, 4, 401, {6, -3, 5}, {1, 0, 0}, 1},
        {"across a cylinder's axis, 7.5 up", {post}, 7.5, 301, {40, 0, 7.5}, {0, 0, 1}},
        {"across a cone's axis, 12 up from its base", {cone_face()}, 12, 301, {0, 0, 12}, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const tag made = one_plane(k.objects, k.value, 0, k.selector);
        ASSERT_NE(made, NULL_TAG);
        EXPECT_EQ(DATUM_ask_construction(made), k.construction);
        const Place got = plane_of(made);
        // Three points need no stored normal: it is the cross product of two differences, (3, -4,
        // 12) and (-4, 3, 4), which is (-52, -60, -7). The plane is checked at the first and at
        // the third point.
        if (k.construction == 9) {
            expect_plane(got, {1, 2, 3}, cross(minus({4, -2, 15}, {1, 2, 3}), minus({-3, 5, 7}, {1, 2, 3})));
            expect_plane(got, {-3, 5, 7}, cross(minus({4, -2, 15}, {1, 2, 3}), minus({-3, 5, 7}, {1, 2, 3})));
        } else if (k.construction == 100) {
            // Normal halfway between the planes' normals, through their meeting line.
            const V n = {s, 0, 1 + c};
            // A point of the meeting line is found by putting z = 3 into s x + c (z - 10) = 0,
            // which gives x = 7 c / s, about 12.12.
            const V on_line = {(10 - 3) * c / s, 0, 3};
            expect_plane(got, on_line, n);
        } else {
            expect_plane(got, k.through, k.normal);
        }
    }
}

TEST_F(DatumPlanes, PlanesTangentToACylinderParallelToAPlaneComeNearerFirst) {
    // The axis runs along y at x = 5 and z = 7 with radius 10, so the planes parallel to z = 0
    // that touch it lie at 7 + 10 = 17 and 7 - 10 = -3.
    const tag cyl = cylinder_face({5, -20, 7}, {0, 1, 0}, "40", "20");
    const tag base = plane({0, 0, 0}, {0, 0, 1});
    const std::vector<tag> objects = {base, cyl};
    const std::vector<int> types = {0, 0};
    int n = -1;
    tag planes[2] = {NULL_TAG, NULL_TAG};
    ASSERT_EQ(plane_from(objects, types, 1, nullptr, 0, 0, &n, planes), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(DATUM_ask_construction(planes[0]), 15);
    expect_plane(plane_of(planes[0]), {0, 0, 17}, {0, 0, 1});  // on the side of the plane's normal
    expect_plane(plane_of(planes[1]), {0, 0, -3}, {0, 0, 1});
    // The point below makes the lower plane the nearer; one exactly between
    // keeps the order (the second must be strictly nearer).
    struct Case {
        double z;
        double first, second;
    };
    // The point's distances decide the order. At z = 6.9 it is 9.9 from the plane at -3 and 10.1
    // from the one at 17, so the lower comes first; at 7.1 the distances swap. At z = 7 both are
    // 10, and the order stays as it is without a point.
    for (const Case& k : {Case{-20, -3, 17}, Case{7, 17, -3}, Case{6.9, -3, 17}, Case{7.1, 17, -3}}) {
        SCOPED_TRACE(k.z);
        const double at[3] = {40, 3, k.z};
        // This creates a new pair of planes in each round, and planes is overwritten with their
        // tags. The earlier pairs stay in the part.
        ASSERT_EQ(plane_from(objects, types, 1, at, 0, 0, &n, planes), 0);
        ASSERT_EQ(n, 2);
        expect_plane(plane_of(planes[0]), {0, 0, k.first}, {0, 0, 1});
        expect_plane(plane_of(planes[1]), {0, 0, k.second}, {0, 0, 1});
    }
}

// Selector counts: kind 16 (two cylinders) makes two planes for selectors 1
// and 2, one for 3, and refuses others; kind 103 makes one plane each.
TEST_F(DatumPlanes, SelectorsPickThePlanesOfTwoCylindersAndOfAPointAndACylinder) {
    // Axes along y through (0, 0) and (40, 0) in x and z; radii 10 and 4.
    const tag big = cylinder_face({0, 0, 0}, {0, 1, 0}, "30", "20");
    const tag small = cylinder_face({40, 0, 0}, {0, 1, 0}, "30", "8");
    const std::vector<tag> two = {big, small};
    const std::vector<int> types = {0, 0};
    // The distance of a plane from an axis through (x, *, z).
    const auto from_axis = [](const Place& p, double x, double z) {
        return dot(minus({x, 0, z}, p.p), p.d) / norm(p.d);
    };
    struct Case {
        int selector;
        int count;
        bool outer;
    };
    for (const Case& k : {Case{1, 2, true}, Case{2, 2, false}, Case{3, 1, false}}) {
        SCOPED_TRACE(k.selector);
        int n = -1;
        tag planes[2] = {NULL_TAG, NULL_TAG};
        ASSERT_EQ(plane_from(two, types, k.selector, nullptr, 0, 0, &n, planes), 0);
        ASSERT_EQ(n, k.count);
        for (int i = 0; i < n; ++i) {
            const Place p = plane_of(planes[i]);
            EXPECT_NEAR(p.d[1], 0, 1e-12);  // parallel to both axes
            const double d1 = from_axis(p, 0, 0), d2 = from_axis(p, 40, 0);
            // Selector 3 asks for the plane through both axes, so both distances are zero. For
            // selectors 1 and 2 the distances equal the radii.
            if (k.selector == 3) {
                EXPECT_NEAR(d1, 0, 1e-9);
                EXPECT_NEAR(d2, 0, 1e-9);
            } else {
                EXPECT_NEAR(std::fabs(d1), 10, 1e-9);
                EXPECT_NEAR(std::fabs(d2), 4, 1e-9);
                // Distances of equal sign mean that both cylinders lie on the same side of the
                // plane, an outer tangent. Opposite signs mean that the plane passes between them.
                EXPECT_EQ(d1 * d2 > 0, k.outer);
            }
        }
        if (n == 2) {
            // Both planes of a pair meet the same distance checks, so one plane returned twice
            // would pass them. Their normals have to differ as well: for the outer pair the cross
            // product is about 2 * 0.15 * 0.989 = 0.30.
            EXPECT_GT(norm(cross(plane_of(planes[0]).d, plane_of(planes[1]).d)), 1e-3);  // two planes
        }
    }
    // These are the values just outside 1 to 3. The count starts at -1 and must come back as 0, so
    // a refusal resets the outputs as well as returning its code.
    for (int selector : {0, 4}) {
        SCOPED_TRACE(selector);
        int n = -1;
        tag planes[2] = {NULL_TAG, NULL_TAG};
        EXPECT_EQ(plane_from(two, types, selector, nullptr, 0, 0, &n, planes), 1105007);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(planes[0], NULL_TAG);
    }
    // A point at (26, 5, 0) and the big cylinder: 26 from the axis, radius 10.
    const tag q = point({26, 5, 0});
    const std::vector<tag> point_cyl = {q, big};
    for (int selector : {1, 2, 3}) {
        SCOPED_TRACE(selector);
        int n = -1;
        tag planes[2] = {NULL_TAG, NULL_TAG};
        ASSERT_EQ(plane_from(point_cyl, types, selector, nullptr, 0, 0, &n, planes), 0);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(DATUM_ask_construction(planes[0]), 103);
        const Place p = plane_of(planes[0]);
        EXPECT_NEAR(dot(minus({26, 5, 0}, p.p), p.d), 0, 1e-9);  // through the point
        const double d = std::fabs(from_axis(p, 0, 0));
        // Selector 1 touches the cylinder, at distance 10. Selector 2 stands across the radial
        // line at the point, so it is 26 away, and selector 3 contains the axis, at distance 0.
        EXPECT_NEAR(d, selector == 1 ? 10 : selector == 2 ? 26 : 0, 1e-9);
    }
}

// Planes of cones and spheres. A cone of half angle 20 degrees (base radius
// 6 at (5, -2, 8), narrowing over 10 along (cos 20, 0, -sin 20)) lies with
// its lowest ruling level: its apex is 6 / tan 20 along the axis from the
// base's centre. A plane tangent to it holds the apex, its normal at
// 70 degrees to the axis.
TEST_F(DatumPlanes, PlanesOfConesAndSpheresMatchTheirClosedForms) {
    const double b = 20 * kPi / 180;
    const V a = {std::cos(b), 0, -std::sin(b)};
    // The top diameter follows from the half angle: the radius shrinks by 10 tan 20 = 3.64 over
    // the height, from 6 to about 2.36. Any other value would change the angle and with it the
    // apex used below.
    const tag cone = cone_face({5, -2, 8}, a, 12, 2 * (6 - 10 * std::tan(b)), 10);
    // About 16.48, the distance from the base's centre to the apex. The apex is therefore at z = 8
    // - 16.48 sin 20 = 2.36, which equals 8 - 6 cos 20, the height of the lowest ruling.
    const double reach = 6 / std::tan(b);
    const V apex = {5 + reach * a[0], -2, 8 + reach * a[2]};
    // One unit back from the apex towards the base. The apex lies on every tangent plane and so
    // has no side, while this point shows on which side of a plane the cone lies.
    const V inside = {apex[0] - a[0], apex[1], apex[2] - a[2]};  // a point within the cone
    const V centre = {21, 14, 3};                                   // a sphere of radius 3 off the origin
    const tag ball = sphere_face(centre, "6");
    // A cylinder of radius 10 along y through the origin's line and a
    // sphere of radius 4 about (30, 7, -4).
    const tag post = cylinder_face({0, -40, 0}, {0, 1, 0}, "30", "20");
    const V far_centre = {30, 7, -4};
    const tag far_ball = sphere_face(far_centre, "8");
    const tag level = plane({0, 0, 0}, {0, 0, 1});
    const double s30 = std::sin(kPi / 6), c30 = std::cos(kPi / 6);
    const tag tilted = plane({0, 0, 10}, {s30, 0, c30});
    const V q = {2, 12, -6};
    const tag at_q = point(q);

    // Signed distance of x from the plane. Dividing by the length of the normal keeps it a true
    // distance for a normal of any length.
    const auto height = [](const Place& p, const V& x) { return dot(minus(x, p.p), p.d) / norm(p.d); };
    // Tangent to the cone: through the apex, the normal at 70 degrees to the axis.
    const auto touches_cone = [&](const Place& p) {
        EXPECT_NEAR(height(p, apex), 0, 1e-9);
        // A normal at 70 degrees to the axis has a component of cos 70 = sin 20 along it. The
        // absolute value allows for either sense of the normal.
        EXPECT_NEAR(std::fabs(dot(p.d, a)) / norm(p.d), std::sin(b), 1e-9);
    };
    // Each row brings its own check, called once for every plane made with that plane's index,
    // because the order within a pair is part of what is tested. The checks refer to the local
    // geometry above by reference.
    struct Case {
        const char* name;
        std::vector<tag> objects;
        int selector;
        int construction;
        int count;
        std::function<void(const Place&, int)> check;
    };
    const Case cases[] = {
        {"a level plane and the cone: the rim's top, then the ruling it lies on", {level, cone}, 1, 15, 2,
         [&](const Place& p, int i) {
             // The first plane is at 8 + 6 cos 20, about 13.64, and touches only the rim of the
             // base, so it does not hold the apex. The second, at about 2.36, lies along a ruling,
             // which is why only index 1 is also checked as tangent to the cone.
             expect_plane(p, {0, 0, 8 + (i == 0 ? 6 : -6) * std::cos(b)}, {0, 0, 1});
             if (i == 1) touches_cone(p);
         }},
        {"the cone and a level plane", {cone, level}, 1, 15, 2,
         [&](const Place& p, int i) { expect_plane(p, {0, 0, 8 + (i == 0 ? 6 : -6) * std::cos(b)}, {0, 0, 1}); }},
        {"a tilted plane and a sphere: the centre 3 either way", {tilted, ball}, 1, 15, 2,
         [&](const Place& p, int i) {
             // The sphere's radius is 3, so the touching points lie 3 either way from the centre
             // along the tilted normal. The one on the normal's side comes first.
             const double t = i == 0 ? 3 : -3;
             expect_plane(p, {centre[0] + t * s30, centre[1], centre[2] + t * c30}, {s30, 0, c30});
         }},
        {"a point and the cone: a plane along a ruling through the point", {at_q, cone}, 1, 103, 1,
         [&](const Place& p, int) {
             touches_cone(p);
             EXPECT_NEAR(height(p, q), 0, 1e-9);
         }},
        {"the cone and a point: across the axis's radial line", {cone, at_q}, 2, 103, 1,
         [&](const Place& p, int) {
             // the foot of q on the axis, and the radial line from it
             const double along = dot(minus(q, apex), a);
             const V foot = {apex[0] + along * a[0], apex[1] + along * a[1], apex[2] + along * a[2]};
             expect_plane(p, q, minus(q, foot));
         }},
        {"a point and the cone: through the axis", {at_q, cone}, 3, 103, 1,
         [&](const Place& p, int) { expect_plane(p, q, cross(a, minus(q, apex))); }},
        {"a point and a sphere: across the line from the centre", {at_q, ball}, 2, 103, 1,
         [&](const Place& p, int) { expect_plane(p, q, minus(q, centre)); }},
        {"a cylinder and a sphere, outer", {post, far_ball}, 1, 16, 2,
         [&](const Place& p, int) {
             // A plane that touches the cylinder along a ruling is parallel to its axis, so the
             // normal has no y component.
             EXPECT_NEAR(p.d[1], 0, 1e-12);
             EXPECT_NEAR(std::fabs(height(p, {0, 0, 0})), 10, 1e-9);
             EXPECT_NEAR(std::fabs(height(p, far_centre)), 4, 1e-9);
             EXPECT_GT(height(p, {0, 0, 0}) * height(p, far_centre), 0);
         }},
        {"a sphere and a cylinder, crossing", {far_ball, post}, 2, 16, 2,
         [&](const Place& p, int) {
             EXPECT_NEAR(p.d[1], 0, 1e-12);
             EXPECT_NEAR(std::fabs(height(p, {0, 0, 0})), 10, 1e-9);
             EXPECT_NEAR(std::fabs(height(p, far_centre)), 4, 1e-9);
             EXPECT_LT(height(p, {0, 0, 0}) * height(p, far_centre), 0);
         }},
        {"a cylinder and a sphere: through the axis and the centre", {post, far_ball}, 3, 16, 1,
         [&](const Place& p, int) { expect_plane(p, far_centre, cross({0, 1, 0}, far_centre)); }},
        {"the cone and a sphere, on one side", {cone, ball}, 1, 16, 2,
         [&](const Place& p, int) {
             touches_cone(p);
             EXPECT_NEAR(std::fabs(height(p, centre)), 3, 1e-9);
             // A positive product puts the cone's inner point and the sphere's centre on one side
             // of the plane. The crossing row below expects a negative one.
             EXPECT_GT(height(p, inside) * height(p, centre), 0);
         }},
        {"a sphere and the cone, crossing", {ball, cone}, 2, 16, 2,
         [&](const Place& p, int) {
             touches_cone(p);
             EXPECT_NEAR(std::fabs(height(p, centre)), 3, 1e-9);
             EXPECT_LT(height(p, inside) * height(p, centre), 0);
         }},
        {"the cone and a sphere: through the axis and the centre", {cone, ball}, 3, 16, 1,
         [&](const Place& p, int) {
             expect_plane(p, centre, cross(a, minus(centre, apex)));
             EXPECT_NEAR(height(p, apex), 0, 1e-9);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int n = -1;
        tag planes[2] = {NULL_TAG, NULL_TAG};
        const std::vector<int> types(k.objects.size(), 0);
        ASSERT_EQ(plane_from(k.objects, types, k.selector, nullptr, 0, 0, &n, planes), 0);
        ASSERT_EQ(n, k.count);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(DATUM_ask_construction(planes[i]), k.construction);
            k.check(plane_of(planes[i]), i);
        }
        if (n == 2) {  // two planes, not one twice
            const Place first = plane_of(planes[0]), second = plane_of(planes[1]);
            // Parallel pairs have a zero cross product, so the distance between the planes is
            // added. The level pair on the cone is told apart only by that second term, 12 cos 20
            // or about 11.28.
            EXPECT_GT(norm(cross(first.d, second.d)) + std::fabs(height(first, second.p)), 1e-3);
        }
    }
}

// Cells of the tables that make no datum are refused with their code, and
// so are references whose construction has no solution.
TEST_F(DatumPlanes, UnbuiltConstructionsAndImpossibleReferencesAreRefused) {
    const tag p1 = point({1, 2, 3});
    const tag a1 = arc({0, 0, 0}, 3, 0, kPi), a2 = arc({0, 0, 5}, 4, 0, kPi);
    const tag level = plane({0, 0, 0}, {0, 0, 1}), higher = plane({0, 0, 9}, {0, 0, 1});
    const tag along = line({0, 0, 0}, {5, 0, 0});
    conic_data e{identity(), KX_CONIC_ELLIPSE, 0, 0, 2 * kPi, {0, 0, 2}, 6, 3};
    tag ellipse = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_conic(&e, &ellipse), 0);
    struct Case {
        const char* name;
        bool axis;
        std::vector<tag> objects;
        int code;
        int selector = 1;
    };
    // Some rows are refused for where the references lie. The point (2, 0, 0) is on the line
    // itself, so no single plane is fixed by the two. The point (1, 0, 12) is inside the cone,
    // whose radius there is 10 - 12 * 6 / 30 = 7.6, so no tangent plane passes through it. The
    // ellipse crosses x = 3 only twice, so there is no third crossing to pick.
    const Case cases[] = {
        {"plane of a cone and a cylinder", false, {cone_face(), cylinder_face({30, 0, 0}, {0, 0, 1}, "9", "4")},
         670541},
        {"plane of a cone and a cone, through both axes", false,
         {cone_face(), cone_face({40, 0, 0}, {1, 0, 0}, 6, 2, 9)}, 670542, 3},
        {"axis of a sphere alone", true, {sphere_face({4, -5, 6}, "8")}, 670541},
        {"plane through a point's cone of tangents to a sphere", false, {p1, sphere_face({20, 0, 0}, "8")}, 670541,
         3},
        {"plane across a sphere's centre from itself", false, {point({20, 0, 0}), sphere_face({20, 0, 0}, "8")},
         670542, 2},
        {"plane along a cone's ruling through a point inside it", false, {point({1, 0, 12}), cone_face()}, 670542},
        {"plane of two spheres", false, {sphere_face({0, 0, 0}, "6"), sphere_face({20, 0, 0}, "8")}, 670541},
        {"plane of a point and a sphere", false, {p1, sphere_face({20, 0, 0}, "8")}, 670541},
        {"plane of two coaxial arcs", false, {a1, a2}, 670542},
        {"plane of a point alone, no selector", false, {p1}, 670533, 0},
        {"plane of a point alone, selector past z", false, {p1}, 670533, 4},
        {"plane where a curve crosses a plane twice, third asked", false, {plane({3, 0, 0}, {1, 0, 0}), ellipse},
         670542, 3},
        {"axis of a plane and a point", true, {level, p1}, 670541},
        {"axis of parallel planes", true, {level, higher}, 670542},
        {"plane of a line through its own point", false, {along, point({2, 0, 0})}, 670542},
        {"axis of a point twice", true, {p1, p1}, 670542},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<int> types(k.objects.size(), 0);
        if (k.axis) {
            // A value other than NULL_TAG goes in so that the check below shows the refusal
            // clearing the output. The two plane tags further down start at 7 for the same reason.
            tag axis = 99;
            EXPECT_EQ(KX_MODL_create_relative_daxis(static_cast<int>(k.objects.size()), k.objects.data(),
                                                    types.data(), &axis),
                      k.code);
            EXPECT_EQ(axis, NULL_TAG);
        } else {
            int n = -1;
            tag planes[2] = {7, 7};
            EXPECT_EQ(plane_from(k.objects, types, k.selector, nullptr, 0, 0, &n, planes), k.code);
            EXPECT_EQ(n, 0);
            EXPECT_EQ(planes[0], NULL_TAG);
            EXPECT_EQ(planes[1], NULL_TAG);
        }
    }
}

TEST_F(DatumPlanes, FrenetAxesOnAnArcAreItsFrameAtThePoint) {
    const double a = kPi / 3;  // 60 degrees: sin and cos differ
    const tag curve = arc({2, 3, 0}, 5, 0, kPi);
    // The point is deliberately off the curve: at radius 5.4 instead of 5 and 0.7 above the arc's
    // plane. The axis must start at the nearest point of the arc, not at the point given.
    const tag at = point({2 + 5 * std::cos(a) + 0.4 * std::cos(a), 3 + 5.4 * std::sin(a), 0.7});
    const V foot = {2 + 5 * std::cos(a), 3 + 5 * std::sin(a), 0};
    const V tangent = {-std::sin(a), std::cos(a), 0}, normal = {-std::cos(a), -std::sin(a), 0}, bi = {0, 0, 1};
    // The index is the kind, so entry 0 is only a filler. Kinds 1 to 3 are tangent, normal and
    // binormal, and 4 to 6 are their opposites. The normal points from the foot towards the arc's
    // centre.
    const V frame[7] = {{}, tangent, normal, bi, {-tangent[0], -tangent[1], 0}, {-normal[0], -normal[1], 0}, {0, 0, -1}};
    for (int kind = 1; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        tag axis = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_frenet_daxis(curve, NULL_TAG, at, kind, &axis), 0);
        const Place p = axis_of(axis);
        // The comparison with signs is needed here: expect_line could not tell kind 1 from kind 4,
        // which differ only in sense.
        expect_vector(p.p, foot);
        expect_vector(p.d, frame[kind]);
    }
    // Without a point: at the arc's start, (7, 3, 0), tangent +y.
    tag start = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_frenet_daxis(curve, NULL_TAG, NULL_TAG, 1, &start), 0);
    expect_vector(axis_of(start).p, {7, 3, 0});
    expect_vector(axis_of(start).d, {0, 1, 0});
    // With a reference: along the reference's direction at the point.
    const double origin[3] = {0, 0, 0}, tilt[3] = {0, 0.6, 0.8};
    tag fixed = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_fixed_dplane(origin, tilt, &fixed), 0);
    // The reference passed on is the datum object that belongs to the feature, asked for by its
    // type 197, and not the feature's own tag.
    const tag tilted = FPARMS_ask_datum_of_frec(fixed, 197);
    tag along = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_frenet_daxis(curve, tilted, at, 1, &along), 0);
    // The reference changes only the direction. The origin stays the foot on the arc, and the
    // direction is the unit normal of the tilted plane.
    expect_vector(axis_of(along).p, foot);
    expect_vector(axis_of(along).d, {0, 0.6, 0.8});
}

TEST_F(DatumPlanes, FrenetKindsThatNeedCurvatureAreRefusedOnStraightCurves) {
    const tag straight = line({0, 0, 0}, {3, 4, 0});
    const tag edge = edge_between({0, 0, 0}, {100, 0, 0});
    for (tag curve : {straight, edge}) {
        for (int kind = 1; kind <= 6; ++kind) {
            SCOPED_TRACE(kind);
            tag axis = 5;
            // A straight curve has a tangent but no curvature to give a normal, so only the
            // tangent and its opposite can be made. The refused kinds must also clear the axis,
            // which starts at 5.
            const int want = kind == 1 || kind == 4 ? 0 : 875120;
            EXPECT_EQ(KX_MODL_create_frenet_daxis(curve, NULL_TAG, NULL_TAG, kind, &axis), want);
            EXPECT_EQ(axis != NULL_TAG, want == 0);
        }
    }
    tag axis = NULL_TAG;
    // Kinds 0 and 7 are the first values outside the range 1 to 6.
    EXPECT_EQ(KX_MODL_create_frenet_daxis(straight, NULL_TAG, NULL_TAG, 0, &axis), 1105007);
    EXPECT_EQ(KX_MODL_create_frenet_daxis(straight, NULL_TAG, NULL_TAG, 7, &axis), 1105007);
    EXPECT_EQ(KX_MODL_create_frenet_daxis(NULL_TAG, NULL_TAG, NULL_TAG, 1, &axis), 1105004);
    EXPECT_EQ(KX_MODL_create_frenet_daxis(straight, NULL_TAG, NULL_TAG, 1, nullptr), 1105013);
    EXPECT_EQ(KX_MODL_create_frenet_daxis(straight, point({1, 1, 1}), NULL_TAG, 1, &axis), 875033);
    // The reference is looked at before a missing curve.
    EXPECT_EQ(KX_MODL_create_frenet_daxis(NULL_TAG, point({1, 1, 1}), NULL_TAG, 1, &axis), 875033);
    // With a line as reference the call gets past the reference check and then reports the missing
    // curve. With a point, as above, the reference's own code comes first.
    EXPECT_EQ(KX_MODL_create_frenet_daxis(NULL_TAG, straight, NULL_TAG, 1, &axis), 1105004);
    int marks = -1;
    // The refused calls must not leave an undo mark behind, and neither must the calls that
    // succeeded.
    ASSERT_EQ(KX_UNDO_ask_number_of_marks(1, &marks), 0);
    EXPECT_EQ(marks, 0);
}

// The kinds that need a normal (2, 3, 5, 6) are refused without a
// reference on a straight edge only: a round edge has a normal and takes
// every kind, as the arc that is a curve of its own does.
TEST_F(DatumPlanes, FrenetKindsThatNeedANormalAreRefusedOnStraightEdgesOnly) {
    const tag side = cylinder_face({300, 40, 0}, {0, 0, 1}, "12", "14");
    tag_list* list = nullptr;
    ASSERT_EQ(KX_MODL_ask_face_edges(side, &list), 0);
    const std::vector<tag> edges = items(list);
    // Taking the front of an empty vector is undefined, so the test stops here if the face reports
    // no edges.
    ASSERT_FALSE(edges.empty());
    const tag round = edges.front();
    // An arc with the cylinder's axis and its radius of 7, so the edge and the free curve are
    // compared on the same kind of shape.
    const tag curve = arc({300, 40, 0}, 7, 0, kPi / 3);
    for (int kind = 1; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        tag axis = 5;
        EXPECT_EQ(KX_MODL_create_frenet_daxis(round, NULL_TAG, NULL_TAG, kind, &axis), 0);
        EXPECT_NE(axis, NULL_TAG);
        tag on_arc = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_frenet_daxis(curve, NULL_TAG, NULL_TAG, kind, &on_arc), 0);
    }
}

TEST_F(DatumPlanes, FixedDatumsAndTheirDegenerateInput) {
    const double a[3] = {1, 2, 3}, b[3] = {4, -2, 15};
    tag axis = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_fixed_daxis(a, b, &axis), 0);
    expect_line(axis_of(axis), {1, 2, 3}, {3.0 / 13, -4.0 / 13, 12.0 / 13});
    // expect_line accepts either sense. The positive z component adds that the axis points from
    // the first point to the second.
    EXPECT_NEAR(axis_of(axis).d[2], 12.0 / 13, 1e-12);
    const double n[3] = {0, 3, 4};
    tag plane = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_fixed_dplane(a, n, &plane), 0);
    expect_plane(plane_of(plane), {1, 2, 3}, {0, 0.6, 0.8});
    // Points coincide up to 1e-10 apart (squared 1e-20); so does a normal.
    struct Case {
        double gap;
        int code;
    };
    const double o[3] = {0, 2, 3};
    // The gap is the only difference between the two points, and it is also the length of the
    // normal below. 0.9e-10 squares to 0.81e-20 and is refused, while 1.1e-10 squares to 1.21e-20
    // and is accepted, so the rows sit close on both sides of the limit.
    for (const Case& k : {Case{0, 875255}, Case{0.9e-10, 875255}, Case{1.1e-10, 0}}) {
        SCOPED_TRACE(k.gap);
        const double c[3] = {k.gap, 2, 3};
        tag t = 5;
        EXPECT_EQ(KX_MODL_create_fixed_daxis(o, c, &t), k.code);
        EXPECT_EQ(t != NULL_TAG, k.code == 0);
        const double m[3] = {0, 0, k.gap};
        t = 5;
        EXPECT_EQ(KX_MODL_create_fixed_dplane(a, m, &t), k.code == 0 ? 0 : 875256);
    }
    // Comparisons with NaN are false, so a limit test that only asks whether the length is too
    // small would let NaN through. The calls must answer as for coinciding points and for a zero
    // normal.
    const double bad[3] = {NAN, 0, 1};
    EXPECT_EQ(KX_MODL_create_fixed_daxis(a, bad, &axis), 875255);
    EXPECT_EQ(KX_MODL_create_fixed_dplane(a, bad, &plane), 875256);
    EXPECT_EQ(KX_MODL_create_fixed_daxis(nullptr, b, &axis), 1105004);
    EXPECT_EQ(KX_MODL_create_fixed_dplane(a, nullptr, &plane), 1105005);
    EXPECT_EQ(KX_MODL_create_fixed_dplane(a, n, nullptr), 1105006);
}

TEST_F(DatumPlanes, RelativeDatumArgumentsAreCheckedBeforeAnyChange) {
    const tag top = flat_face_at(20);
    const tag objects[4] = {top, top, top, top};
    const int types[4] = {0, 0, 0, 0};
    tag axis = NULL_TAG;
    int n = -1;
    tag planes[2];
    // One to three references are accepted, so 0 and 4 are the nearest counts outside the range.
    // The array holds four entries, so a count of 4 would not read past its end.
    EXPECT_EQ(KX_MODL_create_relative_daxis(0, objects, types, &axis), 1105004);
    EXPECT_EQ(KX_MODL_create_relative_daxis(4, objects, types, &axis), 1105004);
    EXPECT_EQ(KX_MODL_create_relative_daxis(1, nullptr, types, &axis), 1105005);
    EXPECT_EQ(KX_MODL_create_relative_daxis(1, objects, nullptr, &axis), 1105006);
    EXPECT_EQ(KX_MODL_create_relative_daxis(1, objects, types, nullptr), 1105007);
    EXPECT_EQ(KX_MODL_create_relative_dplane(4, objects, types, 1, nullptr, 0, 0, &n, planes), 1105004);
    EXPECT_EQ(KX_MODL_create_relative_dplane(1, objects, types, 1, nullptr, 0, 0, nullptr, planes), 1105016);
    EXPECT_EQ(KX_MODL_create_relative_dplane(1, objects, types, 1, nullptr, 0, 0, &n, nullptr), 1105027);
    // A body gives no reference.
    const tag no_ref[1] = {body_};
    EXPECT_EQ(KX_MODL_create_relative_daxis(1, no_ref, types, &axis), 875269);
    EXPECT_EQ(KX_MODL_create_relative_dplane(1, no_ref, types, 1, nullptr, 0, 0, &n, planes), 875269);
    EXPECT_EQ(n, 0);
    // A selector other than 1 for a single plane is no option of it.
    EXPECT_EQ(KX_MODL_create_relative_dplane(1, objects, types, 2, nullptr, 0, 0, &n, planes), 670533);
    int marks = -1;
    ASSERT_EQ(KX_UNDO_ask_number_of_marks(1, &marks), 0);
    EXPECT_EQ(marks, 0);
}

TEST_F(DatumPlanes, ReversalFlipsTheSenseAndTheUpdateTurnsTheDatum) {
    const tag edge = edge_between({0, 0, 0}, {100, 0, 0});
    const tag relative = one_axis({edge});
    const double a[3] = {0, 0, 0}, b[3] = {0, 3, 4}, n[3] = {0, 0, 2};
    tag fixed = NULL_TAG, fixed_plane = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_fixed_daxis(a, b, &fixed), 0);
    ASSERT_EQ(KX_MODL_create_fixed_dplane(a, n, &fixed_plane), 0);
    const tag rel_plane = one_plane({flat_face_at(20)}, 4);
    // The update log: the feature is logged until the update makes it again.
    const auto out_of_date = [](tag feature) {
        const host::feature::Record* r = host::feature::find(feature);
        return r && r->out_of_date;
    };
    struct Step {
        tag datum;
        bool axis;
        int sense_after;
        double component_after;  // of the direction, after the update
        int which;
    };
    // The edge may run either way along x, so the starting direction is read from the datum and
    // the later values are stated relative to it.
    const double d0 = axis_of(relative).d[0];
    // The rows build on one another, so their order matters. A relative datum starts at sense 0:
    // its first reversal gives 1 and keeps the direction, and the second gives 2 and turns it. A
    // fixed datum goes to 2 on its first reversal, so the axis along (0, 0.6, 0.8) shows z = -0.8
    // at once and 0.8 after the next.
    const Step steps[] = {
        {relative, true, 1, d0, 0},  {relative, true, 2, -d0, 0}, {relative, true, 1, d0, 0},
        {fixed, true, 2, -0.8, 2},   {fixed, true, 1, 0.8, 2},    {rel_plane, false, 1, 1, 2},
        {rel_plane, false, 2, -1, 2}, {fixed_plane, false, 2, -1, 2},
    };
    EXPECT_EQ(DATUM_ask_sense(relative), 0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.datum);
        ASSERT_EQ(s.axis ? KX_MODL_reverse_datum_axis(s.datum) : KX_MODL_reverse_datum_plane(s.datum), 0);
        EXPECT_EQ(DATUM_ask_sense(s.datum), s.sense_after);
        logical reversed = 7;
        ASSERT_EQ(s.axis ? KX_MODL_is_datum_axis_reversed(s.datum, &reversed)
                         : KX_MODL_is_datum_plane_reversed(s.datum, &reversed),
                  0);
        // Only sense 2 counts as reversed. Sense 1 answers 0, like a datum that was never turned.
        EXPECT_EQ(reversed, s.sense_after == 2 ? 1 : 0);
        if (s.datum != fixed_plane) {
            EXPECT_TRUE(out_of_date(s.datum));
        }
        // The reversal sets the sense and the update carries it into the geometry, so the
        // direction is read only after this call.
        ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
        EXPECT_FALSE(out_of_date(s.datum));
        const Place p = s.axis ? axis_of(s.datum) : plane_of(s.datum);
        EXPECT_NEAR(p.d[s.which], s.component_after, 1e-12);
    }
    // Checks: no feature, a feature of no datum, a datum of the other kind.
    struct Bad {
        tag t;
        int code;
    };
    // A tag that is no feature gives one code, and a feature that is not a datum axis gives the
    // other. The output starts at 1 and must be 0 after each refusal.
    for (const Bad& k : {Bad{NULL_TAG, 875027}, Bad{body_, 875027}, Bad{block_, 875033}, Bad{fixed_plane, 875033}}) {
        SCOPED_TRACE(k.t);
        EXPECT_EQ(KX_MODL_reverse_datum_axis(k.t), k.code);
        logical r = 1;
        EXPECT_EQ(KX_MODL_is_datum_axis_reversed(k.t, &r), k.code);
        EXPECT_EQ(r, 0);
    }
    EXPECT_EQ(KX_MODL_reverse_datum_plane(fixed), 875033);
    EXPECT_EQ(KX_MODL_is_datum_plane_reversed(fixed_plane, nullptr), 1105005);
}

TEST_F(DatumPlanes, PlanesAreCreatedAskedEditedAndOnlyPlanesAnswer) {
    const double at[3] = {1, -2, 3}, n[3] = {0, 3, 4};
    tag p = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_plane(at, n, &p), 0);
    double o[3], d[3];
    ASSERT_EQ(KX_MODL_ask_plane(p, o, d), 0);
    expect_vector({o[0], o[1], o[2]}, {1, -2, 3});
    // The normal is stored as a unit vector: (0, 3, 4) has length 5 and comes back as (0, 0.6,
    // 0.8). The edit below likewise turns (-2, 0, 0) into (-1, 0, 0) and keeps the sign.
    expect_vector({d[0], d[1], d[2]}, {0, 0.6, 0.8});
    const double at2[3] = {5, 6, 7}, n2[3] = {-2, 0, 0};
    ASSERT_EQ(KX_MODL_edit_plane(p, at2, n2), 0);
    ASSERT_EQ(KX_MODL_ask_plane(p, o, d), 0);
    expect_vector({o[0], o[1], o[2]}, {5, 6, 7});
    expect_vector({d[0], d[1], d[2]}, {-1, 0, 0});
    // Types 70 (a face), 196, 197 (datum objects) and 205 (a feature) are no plane.
    const double b[3] = {1, 1, 1};
    tag fixed_axis = NULL_TAG, fixed_plane = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_fixed_daxis(at, b, &fixed_axis), 0);
    ASSERT_EQ(KX_MODL_create_fixed_dplane(at, n, &fixed_plane), 0);
    const tag axis_object = FPARMS_ask_datum_of_frec(fixed_axis, 196);
    const tag plane_object = FPARMS_ask_datum_of_frec(fixed_plane, 197);
    // The last three belong to datums and still are not planes for these calls: neither the datum
    // object nor its feature can stand in for a plain plane.
    for (tag t : {flat_face_at(20), axis_object, plane_object, fixed_plane}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(KX_MODL_ask_plane(t, o, d), 875033);
        EXPECT_EQ(KX_MODL_edit_plane(t, at, n), 875033);
    }
    const double zero[3] = {0, 0, 0}, tiny[3] = {0, 1e-11, 0};
    tag q = 5;
    EXPECT_EQ(KX_MODL_create_plane(at, zero, &q), 875256);
    EXPECT_EQ(q, NULL_TAG);
    // A normal of length 1e-11 is not zero but is too short to give a direction, so it gets the
    // same code as the zero normal.
    EXPECT_EQ(KX_MODL_create_plane(at, tiny, &q), 875256);
    EXPECT_EQ(KX_MODL_edit_plane(p, at, zero), 875256);
    EXPECT_EQ(KX_MODL_create_plane(nullptr, n, &q), 1105004);
    EXPECT_EQ(KX_MODL_ask_plane(p, nullptr, d), 1105005);
    EXPECT_EQ(KX_MODL_edit_plane(p, at, nullptr), 1105006);
    ASSERT_EQ(KX_MODL_ask_plane(p, o, d), 0);
    expect_vector({d[0], d[1], d[2]}, {-1, 0, 0});  // the refused edit changed nothing
}

// Arguments bad in two ways at once: the datum's or plane's own refusal
// (coinciding points, a zero normal, no datum, no plane, no reference)
// comes before a missing output or a missing origin and normal; the
// points themselves are looked at before their distance. Nothing changes
// and no mark is left.
TEST_F(DatumPlanes, DegenerateAndWrongObjectsAnswerBeforeMissingOutputs) {
    const double a[3] = {2.5, -1.5, 7}, n[3] = {0, 0, 0};
    const tag face = flat_face_at(20);
    const tag no_ref[1] = {body_};
    const int types[1] = {0};
    tag planes[2] = {NULL_TAG, NULL_TAG};
    double o[3];
    // Each row holds its call as a function, so that it runs inside the loop after the fingerprint
    // has been taken. Making the calls while the table is built would hide any change they cause.
    const struct {
        const char* what;
        std::function<int()> call;
        int status;
    } rows[] = {
        {"coinciding points, no output", [&] { return KX_MODL_create_fixed_daxis(a, a, nullptr); }, 875255},
        {"no first point, no output", [&] { return KX_MODL_create_fixed_daxis(nullptr, a, nullptr); }, 1105004},
        {"zero normal, no output", [&] { return KX_MODL_create_fixed_dplane(a, n, nullptr); }, 875256},
        {"no normal, no output", [&] { return KX_MODL_create_fixed_dplane(a, nullptr, nullptr); }, 1105005},
        {"a face asked as a plane, no origin", [&] { return KX_MODL_ask_plane(face, nullptr, o); }, 875033},
        {"no plane asked, no normal", [&] { return KX_MODL_ask_plane(NULL_TAG, o, nullptr); }, 875033},
        {"a face edited as a plane, no normal", [&] { return KX_MODL_edit_plane(face, a, nullptr); }, 875033},
        {"a body's datum sense, no output", [&] { return KX_MODL_is_datum_axis_reversed(body_, nullptr); }, 875027},
        {"a block's plane sense, no output", [&] { return KX_MODL_is_datum_plane_reversed(block_, nullptr); },
         875033},
        {"no reference, no count",
         [&] { return KX_MODL_create_relative_dplane(1, no_ref, types, 1, nullptr, 0, 0, nullptr, planes); }, 875269},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The fingerprint is compared around each call, so a refusal that changed the model and
        // still returned the right code would fail here.
        const std::string before = host::control::model_fingerprint();
        EXPECT_EQ(row.call(), row.status);
        EXPECT_EQ(host::control::model_fingerprint(), before);
        int marks = -1;
        ASSERT_EQ(KX_UNDO_ask_number_of_marks(1, &marks), 0);
        EXPECT_EQ(marks, 0);
    }
}

TEST_F(DatumPlanes, UndoTakesDatumsBackAndAReopenedPartKeepsThemFollowing) {
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set before the first datum, so undoing to it must remove both the plane and the
    // axis and leave the block as the only feature.
    ASSERT_EQ(KX_UNDO_set_mark(1, "datums", &mark), 0);
    const tag top = flat_face_at(20);
    const tag above = one_plane({top}, 10);
    const tag edge_axis = one_axis({edge_between({0, 50, 20}, {100, 50, 20})});
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(FREC_ask_time_stamp(block_), 1);
    int count = 0;
    unsigned int* features = nullptr;
    FREC_ask_features_of_part(part_, &count, &features);
    KX_free(features);
    EXPECT_EQ(count, 1);
    (void)above;
    (void)edge_axis;

    // The datums are made again after the undo, because the tags from before it no longer stand
    // for anything the test can use.
    const tag plane = one_plane({flat_face_at(20)}, 10);
    const tag axis = one_axis({edge_between({0, 50, 20}, {100, 50, 20})});
    const tag curve = arc({2, 3, 0}, 5, 0, kPi);
    const tag at = point({2, 8, 0});
    tag frenet = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_frenet_daxis(curve, NULL_TAG, at, 2, &frenet), 0);
    // One reversal of a relative plane only reaches sense 1, which looks unturned. The second
    // gives sense 2, a state whose survival in the saved part can be seen.
    ASSERT_EQ(KX_MODL_reverse_datum_plane(plane), 0);
    ASSERT_EQ(KX_MODL_reverse_datum_plane(plane), 0);  // sense 2
    ASSERT_EQ(KX_MODL_update(), 0);
    // Tags are not kept across reopening. The map leads from each old tag to the new one, and the
    // at call fails the test if a datum was not read back.
    const std::map<unsigned int, unsigned int> read = reopen_part(part_, [] { kxtest::fresh_process(); });
    const tag plane2 = read.at(plane), axis2 = read.at(axis), frenet2 = read.at(frenet);
    EXPECT_EQ(DATUM_ask_sense(plane2), 2);
    expect_plane(plane_of(plane2), {0, 0, 30}, {0, 0, 1});
    // The check before it passes for either sense. This one shows that the reversed direction was
    // kept as well as the position.
    EXPECT_NEAR(plane_of(plane2).d[2], -1, 1e-12);
    expect_line(axis_of(axis2), {0, 50, 20}, {1, 0, 0});
    // The point (2, 8, 0) is the top of the arc about (2, 3, 0), so the normal there, kind 2,
    // points straight down to the centre.
    expect_vector(axis_of(frenet2).d, {0, -1, 0});
    // The reopened datums must still be tied to the block and not just to their last positions:
    // the plane moves from 30 to 40 and the edge's axis from 20 to 30.
    ASSERT_EQ(KX_MODL_edit_exp("H=30"), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    expect_plane(plane_of(plane2), {0, 0, 40}, {0, 0, 1});
    expect_line(axis_of(axis2), {0, 50, 30}, {1, 0, 0});
    // A further reversal takes the sense from 2 back to 1, so the normal points up again after the
    // update.
    ASSERT_EQ(KX_MODL_reverse_datum_plane(plane2), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_NEAR(plane_of(plane2).d[2], 1, 1e-12);
}

}  // namespace

namespace {

// The host allocates the list of features even when only the count is wanted, so it is freed here.
int feature_count(unsigned int part) {
    int count = 0;
    unsigned int* features = nullptr;
    FREC_ask_features_of_part(part, &count, &features);
    KX_free(features);
    return count;
}

// How many planes each construction asks the host for: kind 15 two, kind
// 16 two for selectors 1 and 2 and one for 3, kind 103 one for each, kind
// 250 one (the caller's selector).
TEST_F(DatumPlanes, EachConstructionAsksTheHostForItsNumberOfPlanes) {
    const tag base = plane({0, 0, 0}, {0, 0, 1});
    const tag big = cylinder_face({0, 0, 0}, {0, 1, 0}, "30", "20");
    const tag small = cylinder_face({40, 0, 0}, {0, 1, 0}, "30", "8");
    const tag q = point({26, 5, 0});
    conic_data e{identity(), KX_CONIC_ELLIPSE, 0, 0, 2 * kPi, {0, 0, 2}, 6, 3};
    tag ellipse = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_conic(&e, &ellipse), 0);
    struct Case {
        const char* name;
        std::vector<tag> objects;
        int selector;
        // The expected number of host calls, of planes returned and the status. The calls are
        // counted apart from the planes because a pair is made by two calls of the host's creator,
        // one for each plane.
        int calls, made, code;
    };
    const Case cases[] = {
        {"15", {base, big}, 1, 2, 2, 0},      {"16 selector 1", {big, small}, 1, 2, 2, 0},
        {"16 selector 2", {big, small}, 2, 2, 2, 0}, {"16 selector 3", {big, small}, 3, 1, 1, 0},
        {"103 selector 1", {q, big}, 1, 1, 1, 0}, {"103 selector 2", {q, big}, 2, 1, 1, 0},
        {"103 selector 3", {q, big}, 3, 1, 1, 0}, {"250", {plane({3, 0, 0}, {1, 0, 0}), ellipse}, 2, 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        host::control::set_journal(true);
        // Clearing the journal at the start of each row keeps the calls of the row before out of
        // the count. The references were all made before the loop and are not counted either.
        host::control::clear_journal();
        int n = -1;
        tag planes[2] = {NULL_TAG, NULL_TAG};
        const std::vector<int> types(k.objects.size(), 0);
        EXPECT_EQ(plane_from(k.objects, types, k.selector, nullptr, 0, 0, &n, planes), k.code);
        EXPECT_EQ(host::control::call_count("ui_create_relative_dplane"), k.calls);
        EXPECT_EQ(n, k.made);
        host::control::set_journal(false);
    }
}

// A host creator's failure leaves no datum, no mark and no tag handed out;
// a second plane that fails takes the first back with it.
TEST_F(DatumPlanes, FailingCreatorsLeaveNothingBehind) {
    const int before = feature_count(part_);
    const double a[3] = {1, 2, 3}, b[3] = {4, -2, 15};
    // The scripted status stays in force for later calls of the same creator, so the scripts are
    // cleared after each case. The value 5 put into the axis shows that a failure overwrites the
    // output with NULL_TAG.
    host::control::return_status("ABS_DAXIS_create_frec", 670542);
    tag axis = 5;
    EXPECT_EQ(KX_MODL_create_fixed_daxis(a, b, &axis), 670542);
    EXPECT_EQ(axis, NULL_TAG);
    host::control::clear_scripts();
    host::control::return_status("ABS_DPLANE_create_frec", 670541);
    EXPECT_EQ(KX_MODL_create_fixed_dplane(a, b, &axis), 670541);
    host::control::clear_scripts();
    EXPECT_EQ(feature_count(part_), before);

    const tag base = plane({0, 0, 0}, {0, 0, 1});
    const tag cyl = cylinder_face({5, -20, 7}, {0, 1, 0}, "40", "20");
    // Counted after the references are made, because the cylinder is itself a feature and would
    // otherwise look like something left behind.
    const int with_cylinder = feature_count(part_);
    // The last argument selects the second call, so the first tangent plane already exists when
    // the error comes. The count, both tags and the number of features must then show that it was
    // removed again.
    host::control::raise_on("ui_create_relative_dplane", 670542, 2);
    int n = -1;
    tag planes[2] = {7, 7};
    EXPECT_EQ(plane_from({base, cyl}, {0, 0}, 1, nullptr, 0, 0, &n, planes), 670542);
    host::control::clear_scripts();
    EXPECT_EQ(n, 0);
    EXPECT_EQ(planes[0], NULL_TAG);
    EXPECT_EQ(planes[1], NULL_TAG);
    EXPECT_EQ(feature_count(part_), with_cylinder);
    host::control::return_status("ui_create_relative_daxis", 670541);
    const tag edge = edge_between({0, 0, 0}, {100, 0, 0});
    const int types[1] = {0};
    axis = 5;
    EXPECT_EQ(KX_MODL_create_relative_daxis(1, &edge, types, &axis), 670541);
    EXPECT_EQ(axis, NULL_TAG);
    host::control::clear_scripts();
    EXPECT_EQ(feature_count(part_), with_cylinder);
    int marks = -1;
    // Checked once at the end, so it covers every failure scripted above: each call has to remove
    // its own mark even when it ends with an error.
    ASSERT_EQ(KX_UNDO_ask_number_of_marks(1, &marks), 0);
    EXPECT_EQ(marks, 0);
}

}  // namespace
