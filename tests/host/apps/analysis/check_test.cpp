// The host's element quality measures: one table of elements, limits,
// values and flags (closed forms of triangles, quadrilaterals and
// tetrahedra, each flag tried on both sides of its limit), then the
// refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/analysis/sf_check.h"
#include "host/control/control.h"

namespace sf_check_test {

using Pt = std::array<double, 3>;
using Points = std::vector<Pt>;

// Serves in two roles: the expected answer for ratios of degenerate elements, such as the
// arrowhead's Jacobian ratio, and a non-finite limit that the measures must refuse.
constexpr double kInf = std::numeric_limits<double>::infinity();
double deg(double radians) { return radians * 180 / std::numbers::pi; }
double rad(double degrees) { return degrees * std::numbers::pi / 180; }

// ---- elements ----

const Points kTriangle345{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}};
// Side 2 and height sqrt(3), so the slanted edges also have length sqrt(1 + 3) = 2.
const Points kEquilateral{{0, 0, 0}, {2, 0, 0}, {1, std::sqrt(3.0), 0}};
// The ideal quadrilateral: its rows expect 0 for skew, warp, taper and twist, and 1 for the aspect
// and Jacobian ratios.
const Points kUnitSquare{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const Points kRectangle3x1{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}};
// Parallel edges 4 and 2, height 1.
const Points kTrapezoid{{0, 0, 0}, {4, 0, 0}, {3, 1, 0}, {1, 1, 0}};
// Corner 3 re-entrant.
const Points kArrowhead{{0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {0, 4, 0}};
// Unit sides with `angle` at corner 1 and 180 - angle at corner 2. rhombus(70) thus has angles of
// 70 and 110 degrees and a skew of 90 - 70 = 20.
Points rhombus(double angle) {
    const double c = std::cos(rad(angle)), s = std::sin(rad(angle));
    return {{0, 0, 0}, {1, 0, 0}, {1 + c, s, 0}, {c, s, 0}};
}
// The unit square with corner 3 lifted by h.
Points lifted_square(double h) { return {{0, 0, 0}, {1, 0, 0}, {1, 1, h}, {0, 1, 0}}; }
// Edge 1-4 along y at x = 0; edge 2-3 at x = length, turned by `angle`
// about the x axis.
Points twisted(double length, double angle) {
    // Edge 2-3 keeps length 1 and its midpoint stays at (length, 0.5, 0), level with the midpoint
    // of edge 1-4. The midline between them therefore runs along x, and the twist seen along it is
    // exactly `angle`.
    const double c = std::cos(rad(angle)), s = std::sin(rad(angle));
    return {{0, 0, 0}, {length, 0.5 - 0.5 * c, -0.5 * s}, {length, 0.5 + 0.5 * c, 0.5 * s}, {0, 1, 0}};
}
// Alternate corners of a cube of side 2, so all six edges measure 2 sqrt(2). The node order gives
// a positive determinant of 16, yet the table expects a Jacobian of 1, so the measure must not
// depend on size.
const Points kRegularTet{{1, 1, 1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, 1}};
// All four nodes lie in z = 0, so the volume is zero: the Jacobian is 0 and both ratios are
// infinite.
const Points kFlatTet{{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {1, 1, 0}};
// Three unit legs at right angles; the other three edges are sqrt(2), which is the longest edge in
// the aspect ratio's closed form.
const Points kCornerTet{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The corner tetrahedron with 10 nodes, the midside node of edge 1-2 at
// `at` along it (0.5 straight).
Points quadratic_tet(double at) {
    // Corners come first, then the midside nodes of edges 1-2, 2-3, 3-1, 1-4, 2-4 and 3-4. Along
    // edge 1-2 the quadratic map has slope 4 at - 1 at node 1 and 3 - 4 at at node 2: at 0.6 these
    // are 1.4 and 0.6, and at 0.75 the second falls to 0.
    return {{0, 0, 0},     {1, 0, 0},   {0, 1, 0},   {0, 0, 1},     {at, 0, 0},
            {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
}

// ---- the table ----

enum class M { aspect, warp, skew, taper, twist, jacobian_ratio, jacobian, angle };
// Used only to label failures. An enumerator without a case here falls through to the empty
// string.
const char* name_of(M m) {
    switch (m) {
        case M::aspect: return "aspect ratio";
        case M::warp: return "warp";
        case M::skew: return "skew";
        case M::taper: return "taper";
        case M::twist: return "twist";
        case M::jacobian_ratio: return "jacobian ratio";
        case M::jacobian: return "zero jacobian";
        case M::angle: return "internal angle";
    }
    return "";
}

// One call and its expected answer. Rows of single-valued measures stop after `flag`, and the
// defaults fill the second triple, which is compared for the angles alone.
struct MeasureCase {
    const char* element;
    M measure;
    // Needed besides the points because four nodes may be a quadrilateral (9 or 11 in the table)
    // or a tetrahedron (13).
    int type;
    Points points;
    double limit;       // the minimum for the angles
    double value;       // the smallest for the angles
    int flag;           // the minimum's flag for the angles
    double limit2 = 0;  // the angles' maximum, largest, maximum's flag
    double value2 = 0;
    int flag2 = 0;
};

// Runs the row's measure in mode 0 and returns its status, or -1 if no case matches. v2 and f2 are
// written only for the angles, whose entry takes both values before both flags.
int measure(const MeasureCase& c, const double (*p)[3], int n, double& v, int& f, double& v2, int& f2) {
    switch (c.measure) {
        case M::aspect: return SFMC__aspect_ratio(c.type, p, n, 0, c.limit, &v, &f);
        case M::warp: return SFMC__warp(c.type, p, n, 0, c.limit, &v, &f);
        case M::skew: return SFMC__skew(c.type, p, n, 0, c.limit, &v, &f);
        case M::taper: return SFMC__taper(c.type, p, n, 0, c.limit, &v, &f);
        case M::twist: return SFMC__twist(c.type, p, n, 0, c.limit, &v, &f);
        case M::jacobian_ratio: return SFMC__jacobian_ratio(c.type, p, n, 0, c.limit, &v, &f);
        case M::jacobian: return SFMC__jacobian(c.type, p, n, 0, c.limit, &v, &f);
        case M::angle: return SFMC__internal_angle(c.type, p, n, 0, c.limit, c.limit2, &v, &v2, &f, &f2);
    }
    return -1;
}

// Infinity is compared exactly, because infinity minus infinity is NaN and gives no distance. The
// tolerance is absolute up to 1 and relative above: 1e-9 for 0.5, but 9e-8 for 90.
void expect_value(double expected, double got, const std::string& what) {
    if (std::isinf(expected)) EXPECT_EQ(got, expected) << what;
    else EXPECT_NEAR(got, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

TEST(ElementMeasures, ClosedFormsAndFlagsOnBothSidesOfTheirLimits) {
    const double h = 0.5;
    // Split along diagonal 1-3, through the lifted corner, the triangles have normals (0, -h, 1)
    // and (-h, 0, 1). Their cosine is 1 / (1 + h * h), here 1 / 1.25 = 0.8.
    const double warp_own_diagonal = deg(std::acos(1 / (1 + h * h)));                 // 36.87
    // Split along diagonal 2-4, one triangle stays flat with normal (0, 0, 1) and the other has
    // (-h, -h, 1), so the cosine is 1 / sqrt(1.5).
    const double warp_other_diagonal = deg(std::acos(1 / std::sqrt(1 + 2 * h * h)));  // 35.26
    // The 40 degree twist seen along its other midline: 19.4.
    const double twist_other_midline = deg(2 * std::atan(std::sin(rad(20)) / 2));
    // The rows fix what happens when a value equals its limit. Most measures flag only a value
    // past the limit: a taper ratio of 2 against 2 gives 0, against 1.99 gives 1. The Jacobian
    // flags a value at or below its limit: 0.5 against 0.5 gives 1, against 0.49 gives 0. An angle
    // equal to its minimum or maximum is not flagged.
    const MeasureCase cases[] = {
        // Triangles.
        {"3-4-5", M::angle, 10, kTriangle345, 36, deg(std::atan(3.0 / 4)), 0, 90, 90, 0},
        {"3-4-5", M::angle, 12, kTriangle345, 37, deg(std::atan(3.0 / 4)), 1, 89.9, 90, 1},
        {"3-4-5", M::aspect, 10, kTriangle345, 1.8, 25 * std::sqrt(3.0) / 24, 1},
        {"3-4-5", M::aspect, 10, kTriangle345, 1.81, 25 * std::sqrt(3.0) / 24, 0},
        {"3-4-5", M::jacobian_ratio, 10, kTriangle345, 1, 1, 0},
        {"equilateral", M::angle, 10, kEquilateral, 60, 60, 0, 60, 60, 0},
        {"equilateral", M::aspect, 10, kEquilateral, 1, 1, 0},
        // Quadrilaterals.
        {"unit square", M::skew, 11, kUnitSquare, 0, 0, 0},
        {"unit square", M::warp, 11, kUnitSquare, 0, 0, 0},
        {"unit square", M::taper, 11, kUnitSquare, 0, 0, 0},
        {"unit square", M::twist, 11, kUnitSquare, 0, 0, 0},
        {"unit square", M::jacobian_ratio, 11, kUnitSquare, 1, 1, 0},
        {"unit square", M::jacobian, 11, kUnitSquare, 0, 1, 0},
        {"unit square", M::aspect, 9, kUnitSquare, 1, 1, 0},
        {"unit square", M::angle, 11, kUnitSquare, 90, 90, 0, 90, 90, 0},
        {"3 x 1", M::aspect, 11, kRectangle3x1, 2.9, 3, 1},
        {"70 degree rhombus", M::skew, 11, rhombus(70), 20, 20, 0},
        {"70 degree rhombus", M::skew, 11, rhombus(70), 19.9, 20, 1},
        {"70 degree rhombus", M::angle, 11, rhombus(70), 70, 70, 0, 110, 110, 0},
        {"70 degree rhombus", M::jacobian_ratio, 11, rhombus(70), 1, 1, 0},
        {"lifted corner", M::warp, 11, lifted_square(h), 36.8, warp_own_diagonal, 1},
        {"lifted corner", M::warp, 11, lifted_square(h), 36.9, warp_own_diagonal, 0},
        {"trapezoid 4 / 2", M::taper, 11, kTrapezoid, 0.33, 1.0 / 3, 1},
        {"trapezoid 4 / 2", M::taper, 11, kTrapezoid, 0.34, 1.0 / 3, 0},
        {"trapezoid 4 / 2", M::jacobian_ratio, 11, kTrapezoid, 1.99, 2, 1},
        {"trapezoid 4 / 2", M::jacobian_ratio, 11, kTrapezoid, 2, 2, 0},
        {"trapezoid 4 / 2", M::jacobian, 11, kTrapezoid, 0.5, 0.5, 1},
        {"trapezoid 4 / 2", M::jacobian, 11, kTrapezoid, 0.49, 0.5, 0},
        {"twisted 40 on length 2", M::twist, 11, twisted(2, 40), 39.9, 40, 1},
        {"twisted 40 on length 2", M::twist, 11, twisted(2, 40), 40, 40, 0},
        {"twisted 20 on length 2", M::twist, 11, twisted(2, 20), 20, 20, 0},
        {"arrowhead", M::angle, 11, kArrowhead, 18, deg(std::atan(1.0 / 3)), 0, 233, 360 - deg(std::acos(-0.6)), 1},
        {"arrowhead", M::jacobian, 11, kArrowhead, 0, -0.5, 1},
        {"arrowhead", M::jacobian_ratio, 11, kArrowhead, 1000, kInf, 1},
        // Tetrahedra.
        {"regular tetrahedron", M::aspect, 13, kRegularTet, 1, 1, 0},
        {"regular tetrahedron", M::jacobian_ratio, 13, kRegularTet, 1, 1, 0},
        {"regular tetrahedron", M::jacobian, 13, kRegularTet, 0.99, 1, 0},
        {"corner tetrahedron", M::aspect, 13, kCornerTet, 1.36,
         std::sqrt(2.0) * (1.5 + std::sqrt(3.0) / 2) / std::sqrt(6.0), 1},
        {"corner tetrahedron", M::aspect, 13, kCornerTet, 1.37,
         std::sqrt(2.0) * (1.5 + std::sqrt(3.0) / 2) / std::sqrt(6.0), 0},
        {"corner tetrahedron", M::jacobian_ratio, 13, kCornerTet, 1, 1, 0},
        {"flattened tetrahedron", M::jacobian, 13, kFlatTet, 0, 0, 1},
        {"flattened tetrahedron", M::jacobian_ratio, 13, kFlatTet, 10, kInf, 1},
        {"flattened tetrahedron", M::aspect, 13, kFlatTet, 20, kInf, 1},
        {"10 nodes straight", M::jacobian_ratio, 14, quadratic_tet(0.5), 1, 1, 0},
        {"10 nodes, midside at 0.6", M::jacobian_ratio, 14, quadratic_tet(0.6), 2.3, 1.4 / 0.6, 1},
        {"10 nodes, midside at 0.6", M::jacobian, 14, quadratic_tet(0.6), 0, 0.6 / 1.4, 0},
        {"10 nodes, midside at 0.75", M::jacobian, 14, quadratic_tet(0.75), 0, 0, 1},
    };
    // The warp is the larger of its two splits, and twist the larger of its
    // two midlines: the table's values are those.
    ASSERT_GT(warp_own_diagonal, warp_other_diagonal);
    // Pins the closed forms to known degrees, so that a slip in a formula is not mistaken for an
    // error in the measure.
    EXPECT_NEAR(warp_other_diagonal, 35.26, 0.005);
    EXPECT_NEAR(warp_own_diagonal, 36.87, 0.005);
    // If the other midline gave the larger angle, 40 would be the wrong expectation for the
    // twisted rows.
    ASSERT_LT(twist_other_midline, 40);
    for (const MeasureCase& c : cases) {
        const std::string what =
            std::string(c.element) + ", " + name_of(c.measure) + ", limit " + std::to_string(c.limit);
        // The entries take rows of three doubles, and the contiguous arrays are passed as such
        // through the cast below.
        std::vector<std::array<double, 3>> p(c.points.begin(), c.points.end());
        // No row expects -1 as a value or a flag, so an output that the call leaves unwritten
        // fails the comparison.
        double v = -1, v2 = -1;
        int f = -1, f2 = -1;
        // A non-zero status ends the test here, because the outputs of a refused call are not
        // worth comparing.
        ASSERT_EQ(measure(c, reinterpret_cast<const double(*)[3]>(p.data()), static_cast<int>(p.size()), v, f, v2, f2),
                  0)
            << what;
        expect_value(c.value, v, what);
        EXPECT_EQ(f, c.flag) << what;
        if (c.measure == M::angle) {
            expect_value(c.value2, v2, what + " (largest)");
            EXPECT_EQ(f2, c.flag2) << what << " (largest)";
        }
    }
}

// ---- refusals ----

struct RefusalCase {
    const char* what;
    M measure;
    int type;
    Points points;
    int n;  // -1: the points' number
    int mode;
    double limit;
    // These two flags replace a pointer by null at the call. The null value is applied for aspect
    // and taper only, so a row for another measure needs its case extended first.
    bool null_points;
    bool null_value;
    int code;
};

// Each row departs from an acceptable call in one respect, so the code can be traced to that one
// cause.
TEST(ElementMeasures, RefusalsAnswerTheirCodesAndWriteNothing) {
    // Only the z of the fourth node is NaN, so a check that stops at the first nodes or at x and y
    // would miss it.
    Points with_nan = kCornerTet;
    with_nan[3][2] = std::nan("");
    Points many(21, Pt{0, 0, 0});
    const RefusalCase cases[] = {
        {"skew of a tetrahedron", M::skew, 13, kCornerTet, -1, 0, 60, false, false, SFMC_ERR_NOT_APPLICABLE},
        {"warp of a triangle", M::warp, 10, kTriangle345, -1, 0, 5, false, false, SFMC_ERR_NOT_APPLICABLE},
        {"angles of a tetrahedron", M::angle, 13, kCornerTet, -1, 0, 20, false, false, SFMC_ERR_NOT_APPLICABLE},
        {"type 7", M::aspect, 7, kTriangle345, -1, 0, 5, false, false, SFMC_ERR_BAD_TYPE},
        {"a quadrilateral of 5 points",
         M::aspect,
         11,
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}},
         -1,
         0,
         5,
         false,
         false,
         SFMC_ERR_BAD_COUNT},
        {"a tetrahedron of 10 counted as 9", M::jacobian, 14, quadratic_tet(0.5), 9, 0, 0, false, false,
         SFMC_ERR_BAD_COUNT},
        {"21 points", M::aspect, 13, many, -1, 0, 5, false, false, SFMC_ERR_BAD_COUNT},
        {"a negative count", M::aspect, 13, kCornerTet, -4, 0, 5, false, false, SFMC_ERR_BAD_COUNT},
        {"null points", M::aspect, 13, kCornerTet, -1, 0, 5, true, false, SFMC_ERR_NULL_ARGUMENT},
        {"null value", M::taper, 11, kUnitSquare, -1, 0, 5, false, true, SFMC_ERR_NULL_ARGUMENT},
        {"not a number", M::aspect, 13, with_nan, -1, 0, 5, false, false, SFMC_ERR_NOT_FINITE},
        {"infinite limit", M::twist, 11, kUnitSquare, -1, 0, kInf, false, false, SFMC_ERR_NOT_FINITE},
        {"infinite maximum", M::angle, 10, kTriangle345, -1, 0, 20, false, false, SFMC_ERR_NOT_FINITE},
        {"mode 1", M::jacobian_ratio, 13, kCornerTet, -1, 1, 5, false, false, SFMC_ERR_BAD_MODE},
    };
    for (const RefusalCase& c : cases) {
        std::vector<std::array<double, 3>> p(c.points.begin(), c.points.end());
        // -1 stands for the real size, which is why the negative-count row uses -4.
        const int n = c.n == -1 ? static_cast<int>(p.size()) : c.n;
        // The count stays that of the real points, so the null pointer is the only thing wrong
        // with the call.
        const double(*pts)[3] = c.null_points ? nullptr : reinterpret_cast<const double(*)[3]>(p.data());
        // Sentinels for the check that nothing is written; they must come back unchanged after the
        // refusal.
        double v = -7, v2 = -7;
        int f = -7, f2 = -7;
        int st = 0;
        switch (c.measure) {
            case M::aspect:
                st = SFMC__aspect_ratio(c.type, pts, n, c.mode, c.limit, c.null_value ? nullptr : &v, &f);
                break;
            case M::warp: st = SFMC__warp(c.type, pts, n, c.mode, c.limit, &v, &f); break;
            case M::skew: st = SFMC__skew(c.type, pts, n, c.mode, c.limit, &v, &f); break;
            case M::taper: st = SFMC__taper(c.type, pts, n, c.mode, c.limit, c.null_value ? nullptr : &v, &f); break;
            case M::twist: st = SFMC__twist(c.type, pts, n, c.mode, c.limit, &v, &f); break;
            case M::jacobian_ratio: st = SFMC__jacobian_ratio(c.type, pts, n, c.mode, c.limit, &v, &f); break;
            case M::jacobian: st = SFMC__jacobian(c.type, pts, n, c.mode, c.limit, &v, &f); break;
            case M::angle:
                // The tetrahedron gets a finite maximum so that its refusal is about the type. The
                // triangle gets infinity, which is what its row tests.
                st = SFMC__internal_angle(c.type, pts, n, c.mode, c.limit, c.type == 13 ? 120 : kInf, &v, &v2, &f, &f2);
                break;
        }
        EXPECT_EQ(st, c.code) << c.what;
        EXPECT_EQ(v, -7) << c.what;
        EXPECT_EQ(f, -7) << c.what;
        EXPECT_EQ(v2, -7) << c.what;
    }
}

TEST(ElementMeasures, EachMeasureIsAJournalledHostEntry) {
    host::control::reset();
    host::control::set_journal(true);
    const double p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    double v = 0, w = 0;
    int f = 0, g = 0;
    // Arms a forced status. The skew call below is valid in itself, mode 0 on a unit square, so
    // BAD_MODE can only come from the control.
    host::control::return_status("SFMC__skew", SFMC_ERR_BAD_MODE);
    EXPECT_EQ(SFMC__skew(11, p, 4, 0, 60, &v, &f), SFMC_ERR_BAD_MODE);
    EXPECT_EQ(SFMC__internal_angle(11, p, 4, 0, 45, 135, &v, &w, &f, &g), 0);
    // The journal keeps arguments by position: arg[0] is the element type and arg[2] the number of
    // points, after the points themselves.
    const auto calls = host::control::calls("SFMC__internal_angle");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arg[0], 11);
    EXPECT_EQ(calls[0].arg[2], 4);
    // A call answered with a forced status is still counted.
    EXPECT_EQ(host::control::call_count("SFMC__skew"), 1);
    host::control::reset();
}

}  // namespace sf_check_test
