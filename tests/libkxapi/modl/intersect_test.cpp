// Where two objects meet, interference of a target with tools, and rays
// through bodies, against closed forms: two spheres meet in one circle, a
// sheet through a block interferes, a touching block touches, a distant one
// is apart; a ray crosses a block at the distances its faces lie at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_curve.h"
#include "kx_eval.h"
#include "host/base/services/objects.h"
#include "kx_modl_int.h"
#include "kx_obj.h"
#include "tests/libkxapi/modl/kernel_body_fixture.h"

namespace {

using V = std::array<double, 3>;

class Intersect : public KernelBodyTest {
protected:
    static tag sphere(V centre, double radius) {
        int b = 0;
        ZQ_BODY_make_sphere(centre.data(), radius, &b);
        return host::kernel::object_of(b);
    }
    static int live() { return static_cast<int>(host::objects::live_objects().size()); }
    static void free_all(int n, intersection_record** r) {
        for (int i = 0; i < n; ++i) KX_free(r[i]);
        KX_free(r);
    }
};

// ---- intersection -----------------------------------------------------------

TEST_F(Intersect, TwoSpheresMeetInOneCircleOfTheClosedFormRadius) {
    // Radius 10, centres 12 apart: the circle lies at x = 6 with radius
    // sqrt(100 - 36) = 8.
    const tag a = sphere({0, 0, 0}, 10), b = sphere({12, 0, 0}, 10);
    int n = -1;
    intersection_record** r = nullptr;
    ASSERT_EQ(KX_MODL_intersect_objects(a, b, 1e-6, &n, &r), 0);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(r[0]->type, KX_MODL_INTERSECT_CURVE);
    const tag curve = r[0]->data.c.curve;
    EXPECT_NE(curve, NULL_TAG);
    EXPECT_NEAR(r[0]->data.c.curve_values[2], 2 * kPi * 8, 1e-3);  // its length
    EXPECT_EQ(r[0]->data.c.curve_values[3], 1.0);                  // closed
    // Points of the curve lie on the circle.
    const double lim[2] = {r[0]->data.c.curve_values[0], r[0]->data.c.curve_values[1]};
    evaluator ev{};
    ASSERT_EQ(KX_EVAL_initialize(curve, &ev), 0);
    for (double f : {0.0, 0.3, 0.71}) {
        double p[3], d[3];
        ASSERT_EQ(KX_EVAL_evaluate(ev, 0, lim[0] + (lim[1] - lim[0]) * f, p, d), 0);
        EXPECT_NEAR(p[0], 6, 1e-6);
        EXPECT_NEAR(std::hypot(p[1], p[2]), 8, 1e-6);
    }
    KX_EVAL_free(ev);
    free_all(n, r);
}

TEST_F(Intersect, ObjectsApartGiveNoResultAndNoArray) {
    const tag a = sphere({0, 0, 0}, 10), b = sphere({25, 0, 0}, 10);
    int n = 7;
    intersection_record** r = reinterpret_cast<intersection_record**>(&n);
    ASSERT_EQ(KX_MODL_intersect_objects(a, b, 1e-6, &n, &r), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(r, nullptr);
}

TEST_F(Intersect, CrossingLinesMeetInAPointAndACurveLiesOnItself) {
    const tag x = line({0, 0, 0}, {10, 0, 0}), y = line({3, -5, 0}, {3, 7, 0});
    int n = 0;
    intersection_record** r = nullptr;
    ASSERT_EQ(KX_MODL_intersect_objects(x, y, 1e-6, &n, &r), 0);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(r[0]->type, KX_MODL_INTERSECT_POINT);
    EXPECT_NEAR(r[0]->data.p.point[0], 3, 1e-9);
    EXPECT_NEAR(r[0]->data.p.point[1], 0, 1e-9);
    EXPECT_NEAR(r[0]->data.p.point_values[2], 0, 1e-9);  // no gap
    free_all(n, r);
    ASSERT_EQ(KX_MODL_intersect_objects(x, x, 1e-6, &n, &r), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0]->type, KX_MODL_INTERSECT_OBJECT);
    EXPECT_EQ(r[0]->data.object, x);
    free_all(n, r);
}

// Two different curves that share a stretch: the stretch is answered as a
// new curve object running between its ends, of the stretch's length; no
// point of the stretch is answered besides.
TEST_F(Intersect, CurvesSharingAStretchAnswerItAsACurveBetweenItsEnds) {
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    unsigned int matrix = 0;
    ES_create_matrix_in_part(host::parts::work_part(), rows, 3, &matrix);
    const auto arc = [&](V centre, double radius, double a0, double a1) {
        arc_data d{matrix, a0, a1, {centre[0], centre[1], centre[2]}, radius};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_arc(&d, &t), 0);
        return t;
    };
    // A quadratic spline whose first span (its poles in a row) is straight
    // from (0, 0, 0) to (15, 0, 0); its second span bends away from the
    // line tangentially.
    std::vector<double> knots{0, 0, 0, 1, 2, 2, 2};
    double poles[4][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {20, 0, 0, 1}, {30, 10, 0, 1}};
    spline_data sd{4, 3, 0, knots.data(), poles, 0, 2};
    tag bent = NULL_TAG;
    int n_states = 0;
    spline_state* states = nullptr;
    ASSERT_EQ(KX_CURVE_create_spline(&sd, &bent, &n_states, &states), 0);
    KX_free(states);
    // Along (3, 4, 0) / 5 from (1, 2, 0): a line of length 20.
    const tag slant = line({1, 2, 0}, {13, 18, 0});
    const V c{3, -2, 4};
    const auto on_circle = [&](double angle) { return V{3 + 7 * std::cos(angle), -2 + 7 * std::sin(angle), 4}; };
    struct Case {
        const char* what;
        tag first, second;
        V start, end;
        double length;
    };
    const Case cases[] = {
        {"a segment within the line", slant, line({4, 6, 0}, {8.5, 12, 0}), {4, 6, 0}, {8.5, 12, 0}, 7.5},
        {"the line within a segment", line({4, 6, 0}, {8.5, 12, 0}), slant, {4, 6, 0}, {8.5, 12, 0}, 7.5},
        {"a line running on past the end", slant, line({9.4, 13.2, 0}, {19, 26, 0}), {9.4, 13.2, 0}, {13, 18, 0}, 6},
        {"arcs of one circle", arc(c, 7, 0.3, 2.1), arc(c, 7, 1.2, 3.0), on_circle(1.2), on_circle(2.1), 7 * 0.9},
        {"an arc on its full circle", arc(c, 7, 0, 2 * kPi), arc(c, 7, 1.2, 3.0), on_circle(1.2), on_circle(3.0),
         7 * 1.8},
        {"an arc over the full circle's seam", arc(c, 7, 0, 2 * kPi), arc(c, 7, -0.8, 0.9), on_circle(-0.8),
         on_circle(0.9), 7 * 1.7},
        {"a line along the spline's straight span", line({-5, 0, 0}, {40, 0, 0}), bent, {0, 0, 0}, {15, 0, 0}, 15},
        {"the spline along the line", bent, line({-5, 0, 0}, {40, 0, 0}), {0, 0, 0}, {15, 0, 0}, 15},
    };
    for (const Case& k : cases) {
        int n = 0;
        intersection_record** r = nullptr;
        ASSERT_EQ(KX_MODL_intersect_objects(k.first, k.second, 1e-6, &n, &r), 0) << k.what;
        ASSERT_EQ(n, 1) << k.what;
        ASSERT_EQ(r[0]->type, KX_MODL_INTERSECT_OBJECT) << k.what;
        const tag piece = r[0]->data.object;
        free_all(n, r);
        EXPECT_NE(piece, k.first) << k.what;
        EXPECT_NE(piece, k.second) << k.what;
        evaluator ev{};
        ASSERT_EQ(KX_EVAL_initialize(piece, &ev), 0) << k.what;
        double lim[2], d[3];
        ASSERT_EQ(KX_EVAL_ask_limits(ev, lim), 0);
        double ends[2][3];
        ASSERT_EQ(KX_EVAL_evaluate(ev, 0, lim[0], ends[0], d), 0);
        ASSERT_EQ(KX_EVAL_evaluate(ev, 0, lim[1], ends[1], d), 0);
        KX_EVAL_free(ev);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ends[0][i], k.start[i], 1e-9) << k.what << " start " << i;
            EXPECT_NEAR(ends[1][i], k.end[i], 1e-9) << k.what << " end " << i;
        }
        double length = 0;
        ASSERT_EQ(KX_CURVE_ask_arc_length(piece, 0, 1, KX_CURVE_UNITS_PART, &length), 0);
        EXPECT_NEAR(length, k.length, 1e-9) << k.what;
    }
    // Parallel lines a little more than the tolerance apart share nothing
    // and do not meet.
    int n = 5;
    intersection_record** r = nullptr;
    ASSERT_EQ(KX_MODL_intersect_objects(slant, line({1, 2, 2e-6}, {13, 18, 2e-6}), 1e-6, &n, &r), 0);
    EXPECT_EQ(n, 0);
    free_all(n, r);
}

TEST_F(Intersect, OutputsGivenAreClearedFirstAndBadInputIsRefused) {
    const tag a = sphere({0, 0, 0}, 10), b = sphere({12, 0, 0}, 10);
    int n = 5;
    intersection_record** r = reinterpret_cast<intersection_record**>(&n);
    // A null array: the count given is cleared all the same.
    EXPECT_EQ(KX_MODL_intersect_objects(a, b, 1e-6, &n, nullptr), KX_ERR_BAD_PARAM_5);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KX_MODL_intersect_objects(a, b, 1e-6, nullptr, &r), KX_ERR_BAD_PARAM_4);
    EXPECT_EQ(r, nullptr);
    // The objects come before the outputs.
    EXPECT_EQ(KX_MODL_intersect_objects(NULL_TAG, b, 1e-6, nullptr, nullptr), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(KX_MODL_intersect_objects(a, NULL_TAG, 1e-6, &n, nullptr), KX_ERR_BAD_PARAM_2);
    struct Row {
        tag first, second;
        double tolerance;
        int code;
    } rows[] = {
        {NULL_TAG, b, 1e-6, KX_ERR_BAD_PARAM_1},
        {a, NULL_TAG, 1e-6, KX_ERR_BAD_PARAM_2},
        {a, b, 0, KX_MODL_ERR_BAD_TOLERANCE},
        {a, b, -1e-6, KX_MODL_ERR_BAD_TOLERANCE},
        {a, b, 1e-12, 0},  // just above 0
    };
    const int objects = live();
    for (const Row& row : rows) {
        n = 3;
        r = nullptr;
        EXPECT_EQ(KX_MODL_intersect_objects(row.first, row.second, row.tolerance, &n, &r), row.code) << row.tolerance;
        if (row.code != 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(live(), objects);  // the model as it was
        } else {
            free_all(n, r);
        }
    }
}

// ---- interference ------------------------------------------------------------

TEST_F(Intersect, EachToolIsSortedByHowItMeetsTheTarget) {
    const tag target = block({0, 0, 0}, {100, 50, 20});
    struct Row {
        const char* what;
        tag tool;
        int result;
    } rows[] = {
        {"a sheet through it", sheet({{-10, -10, 7}, {110, -10, 7}, {110, 60, 7}, {-10, 60, 7}}), KX_MODL_INTERFERE},
        {"a block overlapping it", block({90, 40, 15}, {30, 30, 30}), KX_MODL_INTERFERE},
        {"a block touching its end", block({100, 10, 0}, {40, 20, 20}), KX_MODL_TOUCH},
        {"a sheet on its top", sheet({{10, 10, 20}, {30, 10, 20}, {30, 30, 20}, {10, 30, 20}}), KX_MODL_TOUCH},
        {"a distant block", block({0, 0, 50}, {10, 10, 10}), KX_MODL_NO_INTERFERENCE},
        {"a block 0.01 away", block({100.01, 0, 0}, {10, 10, 10}), KX_MODL_NO_INTERFERENCE},
    };
    std::vector<tag> tools;
    for (const Row& r : rows) tools.push_back(r.tool);
    std::vector<int> results(tools.size(), -1);
    const int objects = live();
    ASSERT_EQ(KX_MODL_check_interference(target, static_cast<int>(tools.size()), tools.data(), results.data()), 0);
    for (std::size_t i = 0; i < tools.size(); ++i) EXPECT_EQ(results[i], rows[i].result) << rows[i].what;
    EXPECT_EQ(live(), objects);  // nothing left behind
}

TEST_F(Intersect, InterferenceRefusesBadInputAndKeepsResultsWrittenBeforeAFailure) {
    const tag target = block({0, 0, 0}, {100, 50, 20});
    const tag near = block({50, 0, 0}, {10, 10, 10}), far = block({0, 0, 90}, {10, 10, 10});
    tag tools[] = {near, far, near};
    int results[3] = {-1, -1, -1};
    EXPECT_EQ(KX_MODL_check_interference(target, 0, tools, results), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_MODL_check_interference(target, 1, nullptr, results), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_MODL_check_interference(target, 1, tools, nullptr), KX_ERR_BAD_PARAM_4);
    // The count and arrays come before the target, which is tried as a
    // body with the tools: a null target answers as any object that is no
    // body, and leaves the results unwritten.
    EXPECT_EQ(KX_MODL_check_interference(NULL_TAG, 0, nullptr, nullptr), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_MODL_check_interference(NULL_TAG, 2, nullptr, results), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(KX_MODL_check_interference(NULL_TAG, 2, tools, results), KX_MODL_ERR_NOT_A_BODY);
    EXPECT_EQ(results[0], -1);
    // A tool that is no body: refused before any result is written.
    tag face = host::kernel::object_of(host::kernel::faces_of(ES_solid_ask_fermalith_tag(target)).front());
    tag with_face[] = {near, face};
    EXPECT_EQ(KX_MODL_check_interference(target, 2, with_face, results), KX_MODL_ERR_NOT_A_BODY);
    EXPECT_EQ(results[0], -1);
    // The kernel fails on the third comparison: the first tools keep theirs.
    host::control::raise_on("pxintf", KX_MODL_ERR_OPERATION_FAILED, 3);
    EXPECT_EQ(KX_MODL_check_interference(target, 3, tools, results), KX_MODL_ERR_OPERATION_FAILED);
    host::control::clear_scripts();
    EXPECT_EQ(results[0], KX_MODL_INTERFERE);
    EXPECT_EQ(results[1], KX_MODL_NO_INTERFERENCE);
    EXPECT_EQ(results[2], KX_MODL_NO_INTERFERENCE);  // set before the failure, not reached
}

// ---- rays ---------------------------------------------------------------------

TEST_F(Intersect, RaysHitTheBlockAtTheDistancesOfItsFaces) {
    tag body = block({0, 0, 0}, {100, 50, 20});
    const double shift[16] = {1, 0, 0, 20, 0, 1, 0, -40, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Row {
        const char* what;
        V origin, direction;
        const double* transform;
        int wanted;
        std::vector<double> distances;
        std::vector<V> normals;
    } rows[] = {
        {"along x", {-10, 25, 10}, {1, 0, 0}, nullptr, 0, {10, 110}, {{-1, 0, 0}, {1, 0, 0}}},
        {"slanted 3:4", {-10, 5, 10}, {3, 4, 0}, nullptr, 0, {50.0 / 3, 56.25}, {{-1, 0, 0}, {0, 1, 0}}},
        {"the first only", {-10, 25, 10}, {2, 0, 0}, nullptr, 1, {10}, {{-1, 0, 0}}},
        {"moved by the transform", {30, 0, 10}, {0, 1, 0}, shift, 0, {40, 90}, {{0, -1, 0}, {0, 1, 0}}},
        {"past the block", {-10, 25, 30}, {1, 0, 0}, nullptr, 0, {}, {}},
        {"pointing away", {-10, 25, 10}, {-1, 0, 0}, nullptr, 0, {}, {}},
    };
    for (Row& row : rows) {
        int n = -1;
        ray_hit_record* hits = nullptr;
        ASSERT_EQ(KX_MODL_trace_a_ray(1, &body, row.origin.data(), row.direction.data(),
                                      const_cast<double*>(row.transform), row.wanted, &n, &hits),
                  0)
            << row.what;
        ASSERT_EQ(n, static_cast<int>(row.distances.size())) << row.what;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(hits[i].distance, row.distances[static_cast<std::size_t>(i)], 1e-7) << row.what;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(hits[i].hit_normal[k], row.normals[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)], 1e-9)
                    << row.what;
            EXPECT_NE(hits[i].hit_face, NULL_TAG);
        }
        if (n == 0) EXPECT_EQ(hits, nullptr);
        KX_free(hits);
    }
    // The slanted ray's first hit: where x = 0.
    int n = 0;
    ray_hit_record* hits = nullptr;
    double o[3] = {-10, 5, 10}, d[3] = {3, 4, 0};
    ASSERT_EQ(KX_MODL_trace_a_ray(1, &body, o, d, nullptr, 0, &n, &hits), 0);
    EXPECT_NEAR(hits[0].hit_point[0], 0, 1e-9);
    EXPECT_NEAR(hits[0].hit_point[1], 5 + 40.0 / 3, 1e-9);
    KX_free(hits);
}

TEST_F(Intersect, RayRefusals) {
    tag body = block({0, 0, 0}, {100, 50, 20});
    tag line_tag = line({0, 0, 0}, {1, 0, 0});
    double o[3] = {-10, 25, 10}, d[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
    int n = 0;
    ray_hit_record* hits = nullptr;
    EXPECT_EQ(KX_MODL_trace_a_ray(1, &body, o, zero, nullptr, 0, &n, &hits), KX_MODL_ERR_LAWEXT_DIRECTION);
    EXPECT_EQ(KX_MODL_trace_a_ray(1, &line_tag, o, d, nullptr, 0, &n, &hits), KX_MODL_ERR_NOT_A_BODY);
    EXPECT_NE(KX_MODL_trace_a_ray(1, nullptr, o, d, nullptr, 0, &n, &hits), 0);
    EXPECT_NE(KX_MODL_trace_a_ray(0, &body, o, d, nullptr, 0, &n, &hits), 0);
    EXPECT_NE(KX_MODL_trace_a_ray(1, &body, o, d, nullptr, -1, &n, &hits), 0);
    // No initialisation check: the ray works outside a session too.
    KX_terminate();
    EXPECT_EQ(KX_MODL_trace_a_ray(1, &body, o, d, nullptr, 0, &n, &hits), 0);
    EXPECT_EQ(n, 2);
    KX_free(hits);
}

// Outside a session the intersection and the interference answer 1105000
// before any argument is looked at; the intersection's outputs given are
// cleared all the same.
TEST_F(Intersect, OutsideASessionTheSessionAnswersFirst) {
    const tag a = sphere({0, 0, 0}, 10);
    KX_terminate();
    int n = 5;
    intersection_record** r = reinterpret_cast<intersection_record**>(&n);
    EXPECT_EQ(KX_MODL_intersect_objects(NULL_TAG, NULL_TAG, 1e-6, &n, nullptr), 1105000);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KX_MODL_intersect_objects(a, NULL_TAG, 1e-6, nullptr, &r), 1105000);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(KX_MODL_check_interference(NULL_TAG, 0, nullptr, nullptr), 1105000);
}

}  // namespace
