// The element quality measures (sf_check.h): the geometry of one element
// from its node coordinates, against its limits.
#include "host/apps/analysis/sf_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "host/base/hook.h"

namespace {

using Vec = std::array<double, 3>;

// Measures the shape of one finite element and compares the result with a limit. An exported
// function first lets its HOST_ENTRY call answer with a scripted status; otherwise check_element
// tests the arguments and copies the points into a CheckElement. A measure function then turns
// that element into a number, and check_above or check_below sets the flag with a small margin for
// rounding. The outputs are written only after the checks have passed, so a refused call leaves
// them as they were. Nothing is kept between calls.
enum class CheckKind { none, triangle, quadrilateral, tetrahedron };

// Stands for the value of a degenerate element. Limits must be finite, so it compares as above the
// limit and the element fails.
constexpr double kCheckInfinity = std::numeric_limits<double>::infinity();
// Corner Jacobians scaled by the element's size whose size is within this
// of 0 count as 0.
constexpr double kCheckZeroJacobian = 1e-12;

// Two type numbers lead to each kind, and the number says nothing about the order of the element:
// type 9 is accepted with 4 or with 8 nodes, and so is type 11. The node count decides that later.
CheckKind check_kind_of(int type) {
    switch (type) {
        case 9:
        case 11: return CheckKind::quadrilateral;
        case 10:
        case 12: return CheckKind::triangle;
        case 13:
        case 14: return CheckKind::tetrahedron;
        default: return CheckKind::none;
    }
}

// Quadrilaterals and tetrahedra both have 4 corners, so callers that need to tell them apart must
// look at the kind.
int check_corners(CheckKind k) { return k == CheckKind::triangle ? 3 : 4; }
// The node count of the quadratic element of the kind.
int check_quadratic_count(CheckKind k) { return k == CheckKind::triangle ? 6 : k == CheckKind::quadrilateral ? 8 : 10; }

Vec check_sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec check_add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec check_scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// The order of the arguments sets the sign: x cross y gives +z, y cross x gives -z. Taper, the
// corner Jacobians and the re-entrant test depend on it.
Vec check_cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double check_dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double check_norm(const Vec& a) { return std::sqrt(check_dot(a, a)); }
Vec check_mid(const Vec& a, const Vec& b) { return check_scale(check_add(a, b), 0.5); }
// The unit vector of a, or a itself when it has no length.
Vec check_unit(const Vec& a) {
    const double l = check_norm(a);
    // Handing back the zero vector avoids a division by 0 that would spread NaN through the
    // measures.
    return l > 0 ? check_scale(a, 1 / l) : a;
}
// The angle between two vectors in degrees, 0 to 180 (0 when either has no
// length).
double check_angle(const Vec& a, const Vec& b) {
    // atan2 of the cross product's length and the dot product needs no clamping and stays accurate
    // near 0 and 180, where acos loses digits. For (1,0,0) and (1,1,0) both are 1, which gives 45.
    return std::atan2(check_norm(check_cross(a, b)), check_dot(a, b)) * 180 / std::numbers::pi;
}

// One element as the measures see it: its kind and points.
struct CheckElement {
    CheckKind kind = CheckKind::none;
    // Either the corner count or the quadratic count of the kind once check_element has passed;
    // the entries of p from n on stay 0.
    int n = 0;
    std::array<Vec, SFMC_MAX_POINTS> p{};

    bool quadratic() const { return n == check_quadratic_count(kind); }
    int corners() const { return check_corners(kind); }
    // The longest corner-to-corner edge.
    double longest_edge() const {
        double l = 0;
        const int c = corners();
        // Each pair of corners of a tetrahedron is an edge. In a shell only neighbours and the
        // closing pair (0, c - 1) are, so the diagonals 0-2 and 1-3 of a quadrilateral are left
        // out: a unit square gives 1, not 1.414.
        for (int i = 0; i < c; ++i)
            for (int j = i + 1; j < c; ++j)
                if (kind == CheckKind::tetrahedron || j == i + 1 || (i == 0 && j == c - 1))
                    l = std::max(l, check_norm(check_sub(p[j], p[i])));
        return l;
    }
    // A shell's normal: the cross product of the diagonals (of the first
    // two edges for a triangle).
    Vec shell_normal() const {
        if (kind == CheckKind::triangle) return check_cross(check_sub(p[1], p[0]), check_sub(p[2], p[0]));
        // The length is twice the area for a flat quadrilateral: the unit square gives (1,1,0) x
        // (-1,1,0) = (0,0,2). Callers that need a pure direction pass it through check_unit.
        return check_cross(check_sub(p[2], p[0]), check_sub(p[3], p[1]));
    }
};

// The measures' common checks: the arguments, then the element read.
int check_element(int type, const double points[][3], int n, int mode, std::initializer_list<const void*> outputs,
                  std::initializer_list<double> limits, std::initializer_list<CheckKind> applies, CheckElement& e) {
    // The order of the tests decides which code an element with several faults gets, so moving one
    // changes what callers see.
    if (!points) return SFMC_ERR_NULL_ARGUMENT;
    for (const void* o : outputs)
        if (!o) return SFMC_ERR_NULL_ARGUMENT;
    if (mode != 0) return SFMC_ERR_BAD_MODE;
    e.kind = check_kind_of(type);
    if (e.kind == CheckKind::none) return SFMC_ERR_BAD_TYPE;
    // Comes before the count, so a tetrahedron with a wrong node count given to skew is answered
    // as not applicable.
    if (std::find(applies.begin(), applies.end(), e.kind) == applies.end()) return SFMC_ERR_NOT_APPLICABLE;
    // The bound protects the fixed array in CheckElement; zero and negative counts fail because
    // they equal neither node count.
    if (n > SFMC_MAX_POINTS || (n != e.corners() && n != check_quadratic_count(e.kind))) return SFMC_ERR_BAD_COUNT;
    for (double l : limits)
        if (!std::isfinite(l)) return SFMC_ERR_NOT_FINITE;
    e.n = n;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            // A bad coordinate stops the copy half way, so e may be used only when the answer is
            // 0.
            if (!std::isfinite(points[i][k])) return SFMC_ERR_NOT_FINITE;
            e.p[i][k] = points[i][k];
        }
    }
    return 0;
}

// Lists at namespace scope keep their backing arrays for the life of the program, so they can be
// handed by value through check_single.
constexpr std::initializer_list<CheckKind> kCheckAll = {CheckKind::triangle, CheckKind::quadrilateral,
                                                        CheckKind::tetrahedron};
constexpr std::initializer_list<CheckKind> kCheckQuads = {CheckKind::quadrilateral};
constexpr std::initializer_list<CheckKind> kCheckShells = {CheckKind::triangle, CheckKind::quadrilateral};

// ---- the measures ----

double check_aspect(const CheckElement& e) {
    switch (e.kind) {
        case CheckKind::triangle: {
            const double area = check_norm(e.shell_normal()) / 2;
            const double l = e.longest_edge();
            // For an equilateral triangle of side 2 the area is sqrt(3), so 4 * sqrt(3) / (4 *
            // sqrt(3)) gives 1.
            return area > 0 ? l * l * std::sqrt(3.0) / (4 * area) : kCheckInfinity;
        }
        case CheckKind::quadrilateral: {
            const double a = check_norm(check_sub(check_mid(e.p[1], e.p[2]), check_mid(e.p[3], e.p[0])));
            const double b = check_norm(check_sub(check_mid(e.p[2], e.p[3]), check_mid(e.p[0], e.p[1])));
            const double shorter = std::min(a, b);
            return shorter > 0 ? std::max(a, b) / shorter : kCheckInfinity;
        }
        // Only tetrahedra get here, since check_element refuses elements of no kind.
        default: {
            const Vec& a = e.p[0];
            // A sixth of the triple product of the edges from corner 0. The absolute value makes
            // an inverted tetrahedron measure like its mirror image; only the Jacobian measures
            // tell them apart.
            const double volume =
                std::abs(check_dot(check_sub(e.p[1], a), check_cross(check_sub(e.p[2], a), check_sub(e.p[3], a)))) / 6;
            static constexpr int faces[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
            double surface = 0;
            for (const auto& f : faces)
                surface +=
                    check_norm(check_cross(check_sub(e.p[f[1]], e.p[f[0]]), check_sub(e.p[f[2]], e.p[f[0]]))) / 2;
            // A regular tetrahedron of edge 1 has surface 1.732 and volume 0.1179; 6 * sqrt(6) *
            // 0.1179 is 1.732 too, so the result is 1.
            return volume > 0 ? e.longest_edge() * surface / (6 * std::sqrt(6.0) * volume) : kCheckInfinity;
        }
    }
}

// The midlines of a quadrilateral: from the middle of edge 4-1 to that of
// 2-3, and from the middle of 1-2 to that of 4-3.
std::array<Vec, 2> check_midlines(const CheckElement& e) {
    // The order matters to check_twist, which pairs the first midline with edges 1-4 and 2-3 and
    // the second with 1-2 and 4-3.
    return {check_sub(check_mid(e.p[1], e.p[2]), check_mid(e.p[3], e.p[0])),
            check_sub(check_mid(e.p[2], e.p[3]), check_mid(e.p[0], e.p[1]))};
}

double check_skew(const CheckElement& e) {
    const auto m = check_midlines(e);
    // A midline of no length has no direction to compare, so the worst skew is answered.
    if (check_norm(m[0]) == 0 || check_norm(m[1]) == 0) return 90;
    const double between = check_angle(m[0], m[1]);
    // Midlines are lines without a sense, so 100 and 80 degrees between them are the same case and
    // both give 10.
    return 90 - std::min(between, 180 - between);
}

double check_taper(const CheckElement& e) {
    const Vec normal = check_unit(e.shell_normal());
    std::array<double, 4> areas{};
    double mean = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec& c = e.p[i];
        const Vec next = check_sub(e.p[(i + 1) % 4], c), previous = check_sub(e.p[(i + 3) % 4], c);
        // The sign comes from the projection on the element's normal: the triangle at a re-entrant
        // corner counts as negative and pulls the mean down.
        areas[i] = check_dot(check_cross(next, previous), normal) / 2;
        mean += areas[i] / 4;
    }
    // Written as a negation so that a NaN mean also ends here.
    if (!(mean > 0)) return kCheckInfinity;
    double worst = 0;
    for (double a : areas) worst = std::max(worst, std::abs(a - mean));
    // A trapezoid with parallel edges 2 and 4 and height 1 has corner areas 2, 2, 1 and 1; the
    // mean is 1.5, the worst gap 0.5, and the taper 0.333.
    return worst / mean;
}

// The angle between the normals of the triangles (a, b, c) and (a, c, d),
// the split along the diagonal a-c.
double check_split_angle(const Vec& a, const Vec& b, const Vec& c, const Vec& d) {
    // Both cross products turn the same way round the element, so a flat convex element gives 0
    // and not 180.
    return check_angle(check_cross(check_sub(b, a), check_sub(c, a)), check_cross(check_sub(c, a), check_sub(d, a)));
}

double check_warp(const CheckElement& e) {
    // The second call starts one corner later, which moves the split to the other diagonal. A flat
    // element with a re-entrant corner gives 180, because one of the splits turns a triangle over.
    return std::max(check_split_angle(e.p[0], e.p[1], e.p[2], e.p[3]),
                    check_split_angle(e.p[1], e.p[2], e.p[3], e.p[0]));
}

// The angle between two edges seen along a midline.
double check_seen_along(const Vec& midline, const Vec& a, const Vec& b) {
    const Vec m = check_unit(midline);
    // Taking away the part along the midline leaves what an observer looking down the midline
    // would see. An edge exactly along it leaves nothing and gives 0.
    return check_angle(check_sub(a, check_scale(m, check_dot(a, m))), check_sub(b, check_scale(m, check_dot(b, m))));
}

double check_twist(const CheckElement& e) {
    const auto m = check_midlines(e);
    // The two edges of a pair must run in the same direction; with one reversed, a flat rectangle
    // would give 180.
    return std::max(check_seen_along(m[0], check_sub(e.p[3], e.p[0]), check_sub(e.p[2], e.p[1])),
                    check_seen_along(m[1], check_sub(e.p[1], e.p[0]), check_sub(e.p[2], e.p[3])));
}

// The midside node of the edge between corners i and j (-1 for none).
int check_midside(const CheckElement& e, int i, int j) {
    if (!e.quadratic()) return -1;
    const int c = e.corners();
    if (e.kind != CheckKind::tetrahedron) {
        // Edges i, i+1 in turn: the midside of edge k is c + k.
        if (j == (i + 1) % c) return c + i;
        // The same edge asked for from its other end: corners 0 and 3 of a quadrilateral are edge
        // 3, whose midside node is 7.
        if (i == (j + 1) % c) return c + j;
        return -1;
    }
    // The rows must stay in the node order of the element's midsides, since row k stands for node
    // 4 + k: corners 1 and 3 are row 4, so node 8.
    static constexpr int edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    for (int k = 0; k < 6; ++k)
        if ((edges[k][0] == i && edges[k][1] == j) || (edges[k][0] == j && edges[k][1] == i)) return 4 + k;
    return -1;
}

// The tangent at corner i along its edge toward corner j.
Vec check_tangent(const CheckElement& e, int i, int j) {
    const int m = check_midside(e, i, j);
    if (m < 0) return check_sub(e.p[j], e.p[i]);
    // The slope, at the corner, of the parabola through corner, midside and neighbour. On a line
    // with corner 0 and neighbour 1, a midside at 0.5 gives 2 - 1 = 1 like the linear edge; one at
    // 0.25 gives 1 - 1 = 0, and the corner's Jacobian vanishes.
    return check_sub(check_sub(check_scale(e.p[m], 4), check_scale(e.p[i], 3)), e.p[j]);
}

// The corner Jacobians, scaled by the element's size (sf_check.h).
std::array<double, 4> check_corner_jacobians(const CheckElement& e, int& count) {
    std::array<double, 4> out{};
    const double l = e.longest_edge();
    count = e.corners();
    if (e.kind == CheckKind::tetrahedron) {
        // The rows name the three neighbours of each corner in the same turning sense. Swapping
        // two entries of a row would flip that corner's sign and make a good element look
        // inverted.
        static constexpr int order[4][3] = {{1, 2, 3}, {2, 0, 3}, {0, 1, 3}, {0, 2, 1}};
        for (int k = 0; k < 4; ++k) {
            const Vec a = check_tangent(e, k, order[k][0]), b = check_tangent(e, k, order[k][1]),
                      c = check_tangent(e, k, order[k][2]);
            // Division by the cube of the length makes the value independent of size and units. If
            // all corners coincide, 0 is stored instead of dividing.
            out[k] = l > 0 ? check_dot(a, check_cross(b, c)) / (l * l * l) : 0;
        }
    } else {
        // The normal follows the element's own node order, so a straight-sided triangle cannot
        // come out negative here, whichever way it is numbered.
        const Vec normal = check_unit(e.shell_normal());
        for (int k = 0; k < count; ++k) {
            const Vec next = check_tangent(e, k, (k + 1) % count),
                      previous = check_tangent(e, k, (k + count - 1) % count);
            out[k] = l > 0 ? check_dot(check_cross(next, previous), normal) / (l * l) : 0;
        }
    }
    // Makes the rounding residue of a flat corner an exact 0, so that the callers' tests against 0
    // are reliable.
    for (int k = 0; k < count; ++k)
        if (std::abs(out[k]) <= kCheckZeroJacobian) out[k] = 0;
    return out;
}

double check_jacobian_ratio(const CheckElement& e) {
    int count = 0;
    const auto j = check_corner_jacobians(e, count);
    // Only the first count entries are looked at. A triangle leaves the fourth at 0, and reading
    // it would turn its ratio into infinity.
    const double smallest = *std::min_element(j.begin(), j.begin() + count);
    const double largest = *std::max_element(j.begin(), j.begin() + count);
    return smallest > 0 ? largest / smallest : kCheckInfinity;
}

double check_zero_jacobian(const CheckElement& e) {
    int count = 0;
    const auto j = check_corner_jacobians(e, count);
    double smallest = j[0], size = 0;
    for (int k = 0; k < count; ++k) {
        smallest = std::min(smallest, j[k]);
        size = std::max(size, std::abs(j[k]));
    }
    // Corner values 1, 1, 0.5 and -0.25 give -0.25; an element with the same negative value at
    // each corner gives -1.
    return size > 0 ? smallest / size : 0;
}

// The corner angles of a shell, re-entrant ones as more than 180.
void check_corner_angles(const CheckElement& e, double& smallest, double& largest) {
    const int c = e.corners();
    // Only the sign of a product with this normal is used, so it need not be a unit vector.
    const Vec normal = e.shell_normal();
    smallest = 360;
    largest = 0;
    for (int k = 0; k < c; ++k) {
        const Vec next = check_sub(e.p[(k + 1) % c], e.p[k]), previous = check_sub(e.p[(k + c - 1) % c], e.p[k]);
        double a = check_angle(next, previous);
        // check_angle cannot exceed 180: a corner of 210 degrees is measured as 150, and its
        // reversed cross product shows that 360 - 150 is meant.
        if (e.kind == CheckKind::quadrilateral && check_dot(check_cross(next, previous), normal) < 0) a = 360 - a;
        smallest = std::min(smallest, a);
        largest = std::max(largest, a);
    }
}

// A value within this much of its limit (relative to the limit, at least
// 1) counts as at the limit, so that an element built to lie at it does
// not fail by a rounding.
double check_rounding(double limit) { return 1e-9 * std::max(1.0, std::abs(limit)); }
// With a limit of 20 the margin is 2e-8: 20.00000001 still passes and 20.0000001 is above.
bool check_above(double v, double limit) { return v > limit + check_rounding(limit); }
bool check_below(double v, double limit) { return v < limit - check_rounding(limit); }

// One single-limit measure: checks, value and flag (`at_or_below`: fails
// at or below the limit, else above it).
int check_single(int type, const double points[][3], int n, int mode, double limit, double* value, int* flag,
                 std::initializer_list<CheckKind> applies, double (*measure)(const CheckElement&),
                 bool at_or_below = false) {
    CheckElement e;
    if (const int st = check_element(type, points, n, mode, {value, flag}, {limit}, applies, e)) return st;
    // For at_or_below the flag is the negation of check_above, so a value inside the margin fails:
    // with limit 0, both 0 and 5e-10 are flagged.
    const double v = measure(e);
    *value = v;
    *flag = (at_or_below ? !check_above(v, limit) : check_above(v, limit)) ? 1 : 0;
    return 0;
}

}  // namespace

extern "C" {

// The entry points share this pattern. A scripted status is returned at once, before the arguments
// are checked and without writing the outputs.
int SFMC__aspect_ratio(int element_type, const double points[][3], int n, int mode, double limit, double* value,
                       int* flag) {
    auto call = HOST_ENTRY(element_type, points, n, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return check_single(element_type, points, n, mode, limit, value, flag, kCheckAll, check_aspect);
}

int SFMC__warp(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag) {
    auto call = HOST_ENTRY(element_type, points, n, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return check_single(element_type, points, n, mode, limit, value, flag, kCheckQuads, check_warp);
}

int SFMC__skew(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag) {
    auto call = HOST_ENTRY(element_type, points, n, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return check_single(element_type, points, n, mode, limit, value, flag, kCheckQuads, check_skew);
}

int SFMC__taper(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag) {
    auto call = HOST_ENTRY(element_type, points, n, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return check_single(element_type, points, n, mode, limit, value, flag, kCheckQuads, check_taper);
}

int SFMC__twist(int element_type, const double points[][3], int n, int mode, double limit, double* value, int* flag) {
    auto call = HOST_ENTRY(element_type, points, n, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return check_single(element_type, points, n, mode, limit, value, flag, kCheckQuads, check_twist);
}

int SFMC__jacobian_ratio(int element_type, const double points[][3], int n, int mode, double limit, double* value,
                         int* flag) {
    auto call = HOST_ENTRY(element_type, points, n, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    return check_single(element_type, points, n, mode, limit, value, flag, kCheckAll, check_jacobian_ratio);
}

int SFMC__jacobian(int element_type, const double points[][3], int n, int mode, double limit, double* value,
                   int* flag) {
    auto call = HOST_ENTRY(element_type, points, n, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    // The last argument turns the test round: here small values are the bad ones.
    return check_single(element_type, points, n, mode, limit, value, flag, kCheckAll, check_zero_jacobian, true);
}

// Has two values, two limits and two flags, so it calls check_element itself instead of going
// through check_single.
int SFMC__internal_angle(int element_type, const double points[][3], int n, int mode, double min_angle,
                         double max_angle, double* smallest, double* largest, int* min_flag, int* max_flag) {
    auto call = HOST_ENTRY(element_type, points, n, mode);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    CheckElement e;
    // The limits are checked only for being finite; a minimum above the maximum is accepted and
    // each is compared on its own.
    if (const int st = check_element(element_type, points, n, mode, {smallest, largest, min_flag, max_flag},
                                     {min_angle, max_angle}, kCheckShells, e))
        return st;
    double low = 0, high = 0;
    check_corner_angles(e, low, high);
    *smallest = low;
    *largest = high;
    *min_flag = check_below(low, min_angle) ? 1 : 0;
    *max_flag = check_above(high, max_angle) ? 1 : 0;
    return 0;
}

}  // extern "C"
