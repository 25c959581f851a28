// Angles, distances and circles in the plane (plane_circles.h).
#include "host/numeric/plane_circles.h"

#include <algorithm>
#include <cmath>

#include "host/base/hook.h"
#include "host/base/services/error.h"

namespace {

void need_finite(const host::Call& call, const double* v, int n, const char* what) {
    call.need(v, what);
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) call.fail(HOST_ERR_BAD_ARGUMENT, "%s is not finite", what);
}

}  // namespace

extern "C" {

double h002_(const double* angle, const double* half_turn) {
    auto call = HOST_ENTRY(angle, half_turn);
    need_finite(call, angle, 1, "the angle");
    need_finite(call, half_turn, 1, "the half turn");
    // A zero half turn has to stop here, since fmod by zero gives NaN.
    if (!(*half_turn > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a half turn of %g", *half_turn);
    const double turn = 2 * *half_turn;
    double a = std::fmod(*angle, turn);
    // fmod keeps the sign of the angle: with a half turn of 180, 750 gives 30 at once, while -30
    // stays -30 and needs the added turn to become 330.
    if (a < 0) a += turn;
    // fmod of a tiny negative angle plus a turn rounds to the turn itself.
    if (a >= turn) a = 0;
    return call.real_out(0, a);
}

// The z coordinates count here, unlike in h605_.
double h201_(const double a[3], const double b[3]) {
    auto call = HOST_ENTRY(a, b);
    need_finite(call, a, 3, "the first point");
    need_finite(call, b, 3, "the second point");
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

void h220_(const double centre[3], const double* radius, const double* angle, double out[3]) {
    auto call = HOST_ENTRY(centre, radius, angle, out);
    need_finite(call, centre, 3, "the centre");
    need_finite(call, radius, 1, "the radius");
    need_finite(call, angle, 1, "the angle");
    call.need(out, "the output");
    // Both coordinates are computed before out is written, so out may be the same array as centre.
    const double x = centre[0] + *radius * std::cos(*angle), y = centre[1] + *radius * std::sin(*angle);
    out[0] = x, out[1] = y, out[2] = centre[2];
}

void h605_(const double p1[3], const double p2[3], const double centre[3], const double* radius, int* count,
           double points[6]) {
    auto call = HOST_ENTRY(p1, p2, centre, radius);
    need_finite(call, p1, 3, "the first line point");
    need_finite(call, p2, 3, "the second line point");
    need_finite(call, centre, 3, "the centre");
    need_finite(call, radius, 1, "the radius");
    call.need(count, "the count"), call.need(points, "the points");
    const double r = *radius;
    // Only x and y are used, so two points straight above one another have length 0 and end in
    // count 1.
    const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
    const double length = std::hypot(dx, dy);
    // The limit for coinciding points grows with their coordinates: near 1000 it is 1e-9. It
    // protects the divisions by length below.
    const double scale = std::max({1.0, std::fabs(p1[0]), std::fabs(p1[1]), std::fabs(p2[0]), std::fabs(p2[1])});
    if (!(r > 0) || length <= 1e-12 * scale) {
        *count = 1;
        return;
    }
    const double ux = dx / length, uy = dy / length;
    // The foot of the perpendicular from the centre, and the centre's
    // distance h from the line.
    const double t = (centre[0] - p1[0]) * ux + (centre[1] - p1[1]) * uy;
    const double fx = p1[0] + t * ux, fy = p1[1] + t * uy;
    const double h = std::hypot(centre[0] - fx, centre[1] - fy);
    // This test must precede h > r, or a line just outside would be a miss: with r = 10, h =
    // 10.000005 still touches.
    if (std::fabs(h - r) <= 1e-6 * r) {
        *count = 2;
        points[0] = points[3] = fx, points[1] = points[4] = fy, points[2] = points[5] = centre[2];
        return;
    }
    if (h > r) {
        *count = 0;
        return;
    }
    // Half the chord: r = 5 and h = 3 give sqrt(2 * 8) = 4. The factored form loses fewer digits
    // than r * r - h * h when h is close to r.
    const double s = std::sqrt((r - h) * (r + h));
    *count = 3;
    points[0] = fx - s * ux, points[1] = fy - s * uy, points[2] = centre[2];
    points[3] = fx + s * ux, points[4] = fy + s * uy, points[5] = centre[2];
}

}  // extern "C"
