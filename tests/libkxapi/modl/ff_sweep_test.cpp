// The sweep's orientation and scaling applied by the kernel (closed-form
// volumes along a straight guide, a second guide or an orientation curve
// turning the section), the methods the kernel cannot sweep, and the
// sweep's error classes for its guide, section and spine strings.
// Orientations: 5 facing a point, 6 twisting by an angle law, 7 parallel;
// scalings: 3 by a curve, 4 by a point, 5 by an area law, 8 none, and 6
// by the second guide. Two guides: the second turns the section, the
// orientation sets its plane (1, 3, 7); three guides carry a triangle whose
// corners ride them.
#include <array>
#include <cmath>
#include <vector>

#include "host/store/entities/display.h"
#include "kx_curve.h"
#include "kx_modl_cre_ff.h"
#include "tests/libkxapi/modl/ff_fixture.h"
#include "tests/libkxapi/modl/form_fixture.h"

namespace {

using namespace form_test;
using ff_test::Strings;

class FreeformSweep : public FormFeature, protected ff_test::Curves {
protected:
    void SetUp() override {
        FormFeature::SetUp();
        use_part(part_);
        guide_ = line({0, 0, 100, 0, 0, 140});
        section_ = circle(0, 0, 100, 2);
    }
    // A sweep of the sections along the guides with the two method records.
    int sweep(string_list* guides, string_list* sections, string_list* spine, sweep_method orient,
              sweep_method scale, tag* f) {
        int align = 1, method = 1, body = 1;
        return KX_MODL_create_sweep(guides, sections, spine, &orient, &scale, &align, &method, &body, tol_, nullptr,
                                    f);
    }
    // The same with the alignment given.
    int sweep_aligned(string_list* guides, string_list* sections, sweep_method orient, sweep_method scale, int align,
                      tag* f) {
        int method = 1, body = 1;
        return KX_MODL_create_sweep(guides, sections, nullptr, &orient, &scale, &align, &method, &body, tol_, nullptr,
                                    f);
    }
    // A straight spline from (x, y, 100) to (x, y, 140) whose middle pole
    // sits at 104: z(t) = 100 + 8 t + 32 t^2, so it runs slowly at its start.
    tag uneven_guide(double x, double y) {
        double knots[6] = {0, 0, 0, 1, 1, 1};
        double poles[12] = {x, y, 100, 1, x, y, 104, 1, x, y, 140, 1};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_spline(3, 3, knots, poles, &t, 0, 0), 0);
        return t;
    }
    // The extent of the feature's body across the guide, along y.
    static double width_y(tag f) {
        double box[6] = {};
        ZQ_TOPOL_find_box(host::kernel::entity_of(FREC_ask_body(f)), box);
        return box[4] - box[1];
    }
    double tol_[3] = {0.001, 0.5, 0.02};
    tag guide_ = NULL_TAG, section_ = NULL_TAG;
};

TEST_F(FreeformSweep, ScalingIsAppliedAlongTheGuide) {
    struct Case {
        const char* what;
        sweep_method scale;
        double volume;
    };
    const double length = 40;
    const Case cases[] = {
        {"constant 1", {1, 0, 0, {1, 0, 0}, nullptr}, kPi * 4 * length},
        {"constant 2", {1, 0, 0, {2, 0, 0}, nullptr}, kPi * 16 * length},
        // At 1.5 the section's area grows by the square, not twice the factor.
        {"constant 1.5", {1, 0, 0, {1.5, 0, 0}, nullptr}, kPi * 4 * 2.25 * length},
        // Radius 2 to 4, linearly: a frustum.
        {"linear law 1 to 2", {2, 1, 0, {1, 2, 0}, nullptr}, kPi * length / 3 * (4 + 8 + 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strings g({{guide_}}), s({{section_}});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, {1, 0, 0, {0, 0, 0}, nullptr}, c.scale, &f), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), c.volume, 1e-3 * c.volume);
    }
    // The cubic law runs between the same ends: between the cylinders.
    Strings g({{guide_}}), s({{section_}});
    tag f = NULL_TAG;
    ASSERT_EQ(sweep(&g, &s, nullptr, {1, 0, 0, {0, 0, 0}, nullptr}, {2, 2, 0, {1, 2, 0}, nullptr}, &f), 0);
    EXPECT_GT(props(f, ZQ_MP_VOLUME), kPi * 4 * length * 1.5);
    EXPECT_LT(props(f, ZQ_MP_VOLUME), kPi * 16 * length);
    // The update keeps the scaled body.
    ASSERT_EQ(UPDATE_do_update_no_message(), 0);
    EXPECT_GT(props(f, ZQ_MP_VOLUME), kPi * 4 * length * 1.5);
}

TEST_F(FreeformSweep, ASecondGuideOrAnOrientationCurveTurnsTheSection) {
    // A 10 x 2 rectangle across the guide, long along x.
    const std::vector<tag> rect = rectangle(-5, -1, 5, 1, 100);
    const sweep_method fixed{1, 0, 0, {0, 0, 0}, nullptr}, constant{1, 0, 0, {1, 0, 0}, nullptr};
    {
        Strings g({{guide_}}), s({rect});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, fixed, constant, &f), 0);
        EXPECT_NEAR(width_y(f), 2, 1e-3);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 20 * 40, 1e-3);
    }
    // A second guide from the rectangle's end at (5, 0) to (0, 5) above it:
    // the section turns a quarter turn along the way.
    const tag second = line({5, 0, 100, 0, 5, 140});
    {
        Strings g({{guide_}, {second}}), s({rect});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, fixed, constant, &f), 0);
        EXPECT_GT(width_y(f), 8);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 20 * 40, 1e-2 * 800);
    }
    // The same curve as the orientation method's curve.
    {
        Strings g({{guide_}}), s({rect}), c({{second}});
        sweep_method by_curve{4, 0, 0, {0, 0, 0}, &c};
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, by_curve, constant, &f), 0);
        EXPECT_GT(width_y(f), 8);
    }
    // Along a vector and Frenet on a quarter circle: the tube of radius 2.
    const Tube tube = quarter_tube(200);
    for (const sweep_method& o : {sweep_method{2, 0, 0, {0, 0, 0}, nullptr}, sweep_method{3, 0, 0, {0, 0, 1}, nullptr}}) {
        SCOPED_TRACE(o.method);
        Strings g({{tube.guide}}), s({{tube.ring}});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, o, constant, &f), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 100 * kPi * kPi, 1e-2);
    }
}

TEST_F(FreeformSweep, ErrorClassesOfTheStringsAndTheKernel) {
    const sweep_method fixed{1, 0, 0, {0, 0, 0}, nullptr}, constant{1, 0, 0, {1, 0, 0}, nullptr};
    const tag gap_a = line({0, 0, 0, 10, 0, 0}), gap_b = line({11, 0, 0, 11, 10, 0});
    const tag not_a_curve = identity();
    struct Case {
        const char* what;
        std::vector<std::vector<tag>> guides, sections, spine;
        sweep_method orient, scale;
        int code;
    };
    const Case cases[] = {
        {"guide not a curve", {{not_a_curve}}, {{section_}}, {}, fixed, constant, 875076},
        {"section not a curve", {{guide_}}, {{not_a_curve}}, {}, fixed, constant, 875082},
        {"spine not a curve", {{guide_}}, {{section_}}, {{not_a_curve}}, fixed, constant, 875088},
        {"guide not chained", {{gap_a, gap_b}}, {{section_}}, {}, fixed, constant, 875058},
        {"facing a point on the guide's line", {{guide_}}, {{section_}}, {}, {5, 0, 0, {0, 0, 300}, nullptr}, constant, 875044},
        {"scaling by a curve without one", {{guide_}}, {{section_}}, {}, fixed, {3, 0, 0, {1, 0, 0}, nullptr}, 875044},
        {"scaling by a point on the guide", {{guide_}}, {{section_}}, {}, fixed, {4, 0, 0, {0, 0, 120}, nullptr}, 875044},
        {"an area of 0", {{guide_}}, {{section_}}, {}, fixed, {5, 0, 0, {12.5, 0, 0}, nullptr}, 875044},
        {"scale factor 0", {{guide_}}, {{section_}}, {}, fixed, {1, 0, 0, {0, 0, 0}, nullptr}, 875044},
        {"a vector of no length", {{guide_}}, {{section_}}, {}, {3, 0, 0, {0, 0, 0}, nullptr}, constant, 875044},
    };
    const double before = volume();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> per[3], dir[3];
        std::vector<tag> objects[3];
        string_list lists[3];
        int n = 0;
        for (const auto* set : {&c.guides, &c.sections, &c.spine}) {
            for (const auto& string : *set) {
                per[n].push_back(static_cast<int>(string.size()));
                dir[n].push_back(1);
                objects[n].insert(objects[n].end(), string.begin(), string.end());
            }
            lists[n] = {static_cast<int>(per[n].size()), per[n].data(), dir[n].data(), objects[n].data()};
            ++n;
        }
        tag f = 1;
        EXPECT_EQ(sweep(&lists[0], &lists[1], c.spine.empty() ? nullptr : &lists[2], c.orient, c.scale, &f), c.code);
        EXPECT_EQ(f, NULL_TAG);
        EXPECT_EQ(marks(), 0);
        EXPECT_EQ(volume(), before);
    }
}

TEST_F(FreeformSweep, FurtherScalingsFollowTheirFormulas) {
    // Circle r = 2 (area 4 pi) along z from 100 to 140.
    const double length = 40, area = kPi * 4;
    // Distance to (0, 30, 160) squared: 900 + (160 - z)^2, over its start value.
    const double point_integral = (900 * length + (60.0 * 60 * 60 - 20.0 * 20 * 20) / 3) / (900 + 3600);
    struct Case {
        const char* what;
        sweep_method scale;
        bool with_curve;
        double volume;
    };
    const Case cases[] = {
        // The curve runs from 5 to 10 off the guide: radius 2 to 4.
        {"by a curve", {3, 0, 0, {0, 0, 0}, nullptr}, true, kPi * length / 3 * (4 + 8 + 16)},
        {"by a point", {4, 0, 0, {0, 30, 160}, nullptr}, false, area * point_integral},
        // Areas 7.5 to 31.5, linearly: their mean times the length.
        {"by an area law", {5, 0, 0, {7.5, 31.5, 0}, nullptr}, false, (7.5 + 31.5) / 2 * length},
        {"none", {8, 0, 0, {3, 5, 0}, nullptr}, false, area * length},
    };
    const tag scaling_curve = line({5, 0, 100, 10, 0, 140});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strings g({{guide_}}), s({{section_}}), sc({{scaling_curve}});
        sweep_method scale = c.scale;
        if (c.with_curve) scale.curves = &sc;
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, {1, 0, 0, {0, 0, 0}, nullptr}, scale, &f), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), c.volume, 2e-3 * c.volume);
        // The update makes the same body from the kept definition.
        ASSERT_EQ(UPDATE_do_update_no_message(), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), c.volume, 2e-3 * c.volume);
    }
    // Two guides, scaling 6: the section keeps reaching the second guide,
    // which runs from 2 to 3 off the first: radius 2 to 3.
    const tag second = line({2, 0, 100, 3, 0, 140});
    Strings g({{guide_}, {second}}), s({{section_}});
    tag f = NULL_TAG;
    ASSERT_EQ(sweep(&g, &s, nullptr, {1, 0, 0, {0, 0, 0}, nullptr}, {6, 0, 0, {0, 0, 0}, nullptr}, &f), 0);
    EXPECT_NEAR(props(f, ZQ_MP_VOLUME), kPi * length / 3 * (4 + 6 + 9), 2e-3 * kPi * length / 3 * 19);
}

TEST_F(FreeformSweep, FurtherOrientationsTurnTheSectionByTheirRule) {
    // A 10 x 2 rectangle across the guide, long along x: its extent along y
    // after a twist t is 2 (5 sin t + cos t), largest at the end.
    const std::vector<tag> rect = rectangle(-5, -1, 5, 1, 100);
    const sweep_method constant{1, 0, 0, {1, 0, 0}, nullptr};
    struct Case {
        const char* what;
        sweep_method orient;
        double width;
    };
    const double deg = kPi / 180;
    const Case cases[] = {
        {"twist 0 to 50 degrees", {6, 0, 0, {0, 50, 0}, nullptr}, 2 * (5 * std::sin(50 * deg) + std::cos(50 * deg))},
        {"twist 10 to 35 degrees", {6, 0, 0, {10, 35, 0}, nullptr}, 2 * (5 * std::sin(25 * deg) + std::cos(25 * deg))},
        // Along a straight guide a point keeps its direction: no turn.
        {"facing a point", {5, 0, 0, {7, 3, 180}, nullptr}, 2},
        {"parallel", {7, 0, 0, {0, 0, 0}, nullptr}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strings g({{guide_}}), s({rect});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, c.orient, constant, &f), 0);
        EXPECT_NEAR(width_y(f), c.width, 2e-2);
        // Turning keeps the section's area: 20 times the length.
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 800, 1e-2 * 800);
    }
    // Parallel along a sixth of a circle (radius 50): the section moves
    // without turning, so the body is the section times the rise along its
    // normal, 50 sin 60 degrees, against 50 pi / 3 for Frenet.
    const double guide_data[6] = {0, kPi / 3, 0, 0, 200, 50};
    tag arc = NULL_TAG;
    ES_create_arc(guide_data, identity(), &arc);
    const Tube tube = quarter_tube(200);
    for (const auto& [method, volume] : {std::pair{7, 4 * kPi * 50 * std::sin(60 * deg)}, std::pair{2, 4 * kPi * 50 * kPi / 3}}) {
        SCOPED_TRACE(method);
        Strings g({{arc}}), s({{tube.ring}});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, {method, 0, 0, {0, 0, 0}, nullptr}, constant, &f), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), volume, 2e-3 * volume);
    }
}

TEST_F(FreeformSweep, MethodsTheKernelCannotTakeAreRefused) {
    const tag law_curve = line({5, 0, 100, 10, 0, 140}), second = line({2, 0, 100, 3, 0, 140});
    const sweep_method fixed{1, 0, 0, {0, 0, 0}, nullptr}, constant{1, 0, 0, {1, 0, 0}, nullptr};
    const double before = volume();
    Strings one({{guide_}}), two({{guide_}, {second}}), s({{section_}}), c({{law_curve}});
    struct Case {
        const char* what;
        string_list* guides;
        sweep_method orient, scale;
        int code;
    };
    const Case cases[] = {
        {"twist by a law curve", &one, {6, 0, 0, {0, 30, 0}, &c}, constant, 875072},
        {"area law by a law curve", &one, fixed, {5, 0, 0, {7.5, 31.5, 0}, &c}, 875066},
        {"scaled across to the second guide", &two, fixed, {7, 0, 0, {0, 0, 0}, nullptr}, 875066},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tag f = 1;
        EXPECT_EQ(sweep(k.guides, &s, nullptr, k.orient, k.scale, &f), k.code);
        EXPECT_EQ(f, NULL_TAG);
        EXPECT_EQ(marks(), 0);
        EXPECT_EQ(volume(), before);
    }
}

// Two guides: the second turns the section about the first; the orientation
// sets the section's plane. Along a sixth of a circle (radius 50) a ring
// of area 4 pi centred on the guide sweeps A times the integral of the
// cosine between the guide's tangent and the section's normal: square to
// the guide (fixed) the arc's length 50 pi / 3; parallel to the first
// section the chord's rise 50 sin 60 degrees; holding the vector (1, 0, 1)
// the normal is the tangent less its part along the vector, of length
// sqrt(1 - sin^2 t / 2), whose integral is the elliptic E(pi/3 | k^2 = 1/2).
TEST_F(FreeformSweep, TwoGuidesTheOrientationSetsTheSectionsPlane) {
    const double deg = kPi / 180;
    const double arc_data[6] = {0, kPi / 3, 0, 0, 200, 50}, above_data[6] = {0, kPi / 3, 0, 0, 205, 50};
    tag arc = NULL_TAG, above = NULL_TAG;
    ES_create_arc(arc_data, identity(), &arc);
    ES_create_arc(above_data, identity(), &above);
    const Tube tube = quarter_tube(200);
    const sweep_method constant{1, 0, 0, {1, 0, 0}, nullptr};
    struct Case {
        const char* what;
        sweep_method orient;
        double volume;
    };
    const Case cases[] = {
        {"square to the guide", {1, 0, 0, {0, 0, 0}, nullptr}, 4 * kPi * 50 * kPi / 3},
        {"holding a vector", {3, 0, 0, {1, 0, 1}, nullptr}, 4 * kPi * 50 * std::ellint_2(1 / std::sqrt(2.0), kPi / 3)},
        {"parallel", {7, 0, 0, {0, 0, 0}, nullptr}, 4 * kPi * 50 * std::sin(60 * deg)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strings g({{arc}, {above}}), s({{tube.ring}});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, c.orient, constant, &f), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), c.volume, 2e-3 * c.volume);
        // The update makes the same body from the kept definition.
        ASSERT_EQ(UPDATE_do_update_no_message(), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), c.volume, 2e-3 * c.volume);
    }
    // Along a straight guide every plane rule keeps the section square to
    // it; the second guide, from the 10 x 2 rectangle's end at (5, 0) to
    // (0, 5), turns it a quarter turn: its extent along y, 10 sin a + 2 cos a,
    // is largest, sqrt(104), short of the end. Scaled to keep reaching a
    // second guide from (5, 0) to (0, 7.5), the rectangle's size at t is the
    // distance sqrt((5 - 5t)^2 + (7.5t)^2) over 5: its area 20 ((1 - t)^2 +
    // 2.25 t^2) gives 800 (1 + 2.25) / 3, its extent along y 2 + 13 t.
    const std::vector<tag> rect = rectangle(-5, -1, 5, 1, 100);
    const tag second = line({5, 0, 100, 0, 5, 140}), farther = line({5, 0, 100, 0, 7.5, 140});
    for (const sweep_method& o : {sweep_method{3, 0, 0, {1, 0, 0}, nullptr}, sweep_method{7, 0, 0, {0, 0, 0}, nullptr}}) {
        SCOPED_TRACE(o.method);
        {
            Strings g({{guide_}, {second}}), s({rect});
            tag f = NULL_TAG;
            ASSERT_EQ(sweep(&g, &s, nullptr, o, constant, &f), 0);
            EXPECT_NEAR(width_y(f), std::sqrt(104.0), 5e-2);
            EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 800, 1e-3 * 800);
        }
        Strings g({{guide_}, {farther}}), s({rect});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, o, {6, 0, 0, {0, 0, 0}, nullptr}, &f), 0);
        EXPECT_NEAR(width_y(f), 15, 5e-2);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 800 * 3.25 / 3, 2e-3 * 800 * 3.25 / 3);
    }
}

// Three guides carry a triangle whose corners ride them. Straight guides
// from one apex: a frustum, h / 3 (A0 + sqrt(A0 A1) + A1). One guide
// upright and two diverging sideways: the area is quadratic along the
// height, so the prismatoid's h / 6 (A0 + 4 Am + A1) holds.
TEST_F(FreeformSweep, ThreeGuidesCarryTheSectionThroughThem) {
    // The triangle (-3, -2), (6, -1), (1, 7) at z = 100: area 38.5.
    const std::array<std::array<double, 2>, 3> start = {{{-3, -2}, {6, -1}, {1, 7}}};
    const auto ends_from_apex = [&](int k) {
        // From the apex (1, 2, 40) through the corner to z = 140: 5/3 out.
        return std::array<double, 2>{1 + (start[k][0] - 1) * 5 / 3, 2 + (start[k][1] - 2) * 5 / 3};
    };
    struct Case {
        const char* what;
        std::array<std::array<double, 2>, 3> end;
        sweep_method scale;
        double volume;
    };
    const Case cases[] = {
        {"frustum", {ends_from_apex(0), ends_from_apex(1), ends_from_apex(2)}, {1, 0, 0, {1, 0, 0}, nullptr},
         40.0 / 3 * 38.5 * (1 + 5.0 / 3 + 25.0 / 9)},
        // Area ((9 + 3t)^2 - 4) / 2: 38.5, 53.125, 70.
        {"prismatoid", {{{-3, -2}, {9, -1}, {1, 10}}}, {6, 0, 0, {0, 0, 0}, nullptr}, 40.0 / 6 * (38.5 + 4 * 53.125 + 70)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<tag> guides, sides;
        for (int k = 0; k < 3; ++k) {
            guides.push_back(line({start[k][0], start[k][1], 100, c.end[k][0], c.end[k][1], 140}));
            const auto& b = start[(k + 1) % 3];
            sides.push_back(line({start[k][0], start[k][1], 100, b[0], b[1], 100}));
        }
        Strings g({{guides[0]}, {guides[1]}, {guides[2]}}), s({sides});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep(&g, &s, nullptr, {1, 0, 0, {0, 0, 0}, nullptr}, c.scale, &f), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), c.volume, 1e-3 * c.volume);
        // The corners reach the guides' ends: the box's extent along x.
        double box[6] = {};
        ZQ_TOPOL_find_box(host::kernel::entity_of(FREC_ask_body(f)), box);
        double lo_x = 1e9, hi_x = -1e9;
        for (const auto& e : c.end) lo_x = std::min(lo_x, e[0]), hi_x = std::max(hi_x, e[0]);
        EXPECT_NEAR(box[0], std::min(lo_x, -3.0), 2e-2);
        EXPECT_NEAR(box[3], std::max(hi_x, 6.0), 2e-2);
        ASSERT_EQ(UPDATE_do_update_no_message(), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), c.volume, 1e-3 * c.volume);
    }
}

// The alignment says where a fraction of the sweep lies on each guide:
// at that fraction of its parameter (1) or of its length (2). Along the
// uneven guide z(t) = 100 + 8 t + 32 t^2 (z' = 8 + 64 t, length 40) a law
// running from its start to its end gives, by length, the body of the law
// over z, and by parameter the integral over t of the area times z':
//   radius 2 scaled 1 to 2: 160 pi 7/3 by length, 4 pi 328/3 by parameter;
//   area 12.5 to 50: 40 (12.5 + 50) / 2 by length, 500 + 37.5 (4 + 64/3)
//   by parameter.
// Two guides, the section parallel or square to the first (the same plane
// along it) and scaled to keep reaching a second
// guide from (0, 2, 100) to (0, 4, 140) (an even line): by length the
// distance is 2 + 2f, a frustum again; by parameter the second guide's
// point at t is (0, 2 + 2t, 100 + 40t), at the distance d with
// d^2 = (2 + 2t)^2 + (32 t (1 - t))^2, and the volume pi times the
// integral of d^2 z': 4 * 328/3 + 1024 (8/30 + 64/60).
TEST_F(FreeformSweep, AlignmentByParameterOrByLength) {
    const tag uneven = uneven_guide(0, 0);
    const tag second = line({0, 2, 100, 0, 4, 140});
    const sweep_method fixed{1, 0, 0, {0, 0, 0}, nullptr}, parallel{7, 0, 0, {0, 0, 0}, nullptr};
    const sweep_method linear{2, 1, 0, {1, 2, 0}, nullptr}, area{5, 0, 0, {12.5, 50, 0}, nullptr},
        by_guide{6, 0, 0, {0, 0, 0}, nullptr};
    struct Case {
        const char* what;
        bool two;
        sweep_method orient, scale;
        double by_parameter, by_length;
    };
    const Case cases[] = {
        {"linear scale law", false, fixed, linear, 4 * kPi * 328 / 3, 160 * kPi * 7 / 3},
        {"area law", false, fixed, area, 500 + 37.5 * (4 + 64.0 / 3), 40 * 62.5 / 2},
        {"scaled by a second guide", true, parallel, by_guide, kPi * (4 * 328.0 / 3 + 1024 * (8.0 / 30 + 64.0 / 60)),
         160 * kPi * 7 / 3},
        {"square to the guide, scaled by a second guide", true, fixed, by_guide,
         kPi * (4 * 328.0 / 3 + 1024 * (8.0 / 30 + 64.0 / 60)), 160 * kPi * 7 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int align : {1, 2}) {
            SCOPED_TRACE(align);
            const double want = align == 1 ? c.by_parameter : c.by_length;
            Strings g1({{uneven}}), g2({{uneven}, {second}}), s({{section_}});
            tag f = NULL_TAG;
            ASSERT_EQ(sweep_aligned(c.two ? &g2 : &g1, &s, c.orient, c.scale, align, &f), 0);
            EXPECT_NEAR(props(f, ZQ_MP_VOLUME), want, 2e-3 * want);
            // The update makes the same body from the kept definition.
            ASSERT_EQ(UPDATE_do_update_no_message(), 0);
            EXPECT_NEAR(props(f, ZQ_MP_VOLUME), want, 2e-3 * want);
        }
    }
    // Along an even guide the two agree: the frustum of the first case.
    for (const int align : {1, 2}) {
        Strings g({{guide_}}), s({{section_}});
        tag f = NULL_TAG;
        ASSERT_EQ(sweep_aligned(&g, &s, fixed, linear, align, &f), 0);
        EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 160 * kPi * 7 / 3, 1e-3 * 160 * kPi * 7 / 3);
    }
    // By length, a second guide swept square to the first and an
    // orientation curve are met at the same fraction of their length: from
    // the 10 x 2 rectangle's end at (5, 0) to (0, 5) along the uneven guide
    // the section turns a quarter turn, its volume kept.
    {
        const std::vector<tag> rect = rectangle(-5, -1, 5, 1, 100);
        const tag turning = line({5, 0, 100, 0, 5, 140});
        Strings c({{turning}});
        const sweep_method by_curve{4, 0, 0, {0, 0, 0}, &c}, constant{1, 0, 0, {1, 0, 0}, nullptr};
        for (const bool two : {true, false}) {
            SCOPED_TRACE(two);
            Strings g1({{uneven}}), g2({{uneven}, {turning}}), s({rect});
            tag f = NULL_TAG;
            ASSERT_EQ(sweep_aligned(two ? &g2 : &g1, &s, two ? fixed : by_curve, constant, 2, &f), 0);
            EXPECT_GT(width_y(f), 8);
            EXPECT_NEAR(props(f, ZQ_MP_VOLUME), 800, 1e-2 * 800);
        }
    }
    // An alignment beside 1 and 2 is refused before any mark, the model
    // as it was.
    const double before = volume();
    for (const int align : {0, 3, -1}) {
        SCOPED_TRACE(align);
        Strings g({{uneven}}), s({{section_}});
        tag f = 1;
        EXPECT_EQ(sweep_aligned(&g, &s, fixed, linear, align, &f), 875055);
        EXPECT_EQ(f, NULL_TAG);
        EXPECT_EQ(marks(), 0);
        EXPECT_EQ(volume(), before);
    }
}

TEST_F(FreeformSweep, GuideMethodsThatCannotHoldAreRefused) {
    const tag second = line({2, 0, 100, 3, 0, 140}), third = line({0, 2, 100, 0, 3, 140}),
              on_line = line({4, 0, 100, 6, 0, 140}), curve = line({5, 0, 100, 10, 0, 140});
    const tag other = circle(0, 0, 120, 2);
    const sweep_method fixed{1, 0, 0, {0, 0, 0}, nullptr}, constant{1, 0, 0, {1, 0, 0}, nullptr};
    Strings c({{curve}});
    Strings two({{guide_}, {second}}), three({{guide_}, {second}, {third}}), lined({{guide_}, {second}, {on_line}});
    Strings one_section({{section_}}), two_sections({{section_}, {other}});
    struct Case {
        const char* what;
        string_list* guides;
        string_list* sections;
        sweep_method orient, scale;
        int code;
    };
    const Case cases[] = {
        {"two guides, Frenet", &two, &one_section, {2, 0, 0, {0, 0, 0}, nullptr}, constant, 875072},
        {"two guides, by a curve", &two, &one_section, {4, 0, 0, {0, 0, 0}, &c}, constant, 875072},
        {"two guides, facing a point", &two, &one_section, {5, 0, 0, {7, 3, 180}, nullptr}, constant, 875072},
        {"two guides, twisted", &two, &one_section, {6, 0, 0, {0, 30, 0}, nullptr}, constant, 875072},
        {"two guides, out of range", &two, &one_section, {8, 0, 0, {0, 0, 0}, nullptr}, constant, 875072},
        {"two guides, parallel, two sections", &two, &two_sections, {7, 0, 0, {0, 0, 0}, nullptr}, constant, 875085},
        {"two guides, a vector of no length", &two, &one_section, {3, 0, 0, {0, 0, 0}, nullptr}, constant, 875044},
        {"three guides, along a vector", &three, &one_section, {3, 0, 0, {1, 0, 0}, nullptr}, constant, 875072},
        {"three guides, scaled by 2", &three, &one_section, fixed, {1, 0, 0, {2, 0, 0}, nullptr}, 875066},
        {"three guides, no scaling", &three, &one_section, fixed, {8, 0, 0, {0, 0, 0}, nullptr}, 875066},
        {"three guides, scaled across", &three, &one_section, fixed, {7, 0, 0, {0, 0, 0}, nullptr}, 875066},
        {"three guides, two sections", &three, &two_sections, fixed, constant, 875085},
        {"three guides in one plane", &lined, &one_section, fixed, constant, 875044},
    };
    const double before = volume();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tag f = 1;
        EXPECT_EQ(sweep(k.guides, k.sections, nullptr, k.orient, k.scale, &f), k.code);
        EXPECT_EQ(f, NULL_TAG);
        EXPECT_EQ(marks(), 0);
        EXPECT_EQ(volume(), before);
    }
}

}  // namespace
