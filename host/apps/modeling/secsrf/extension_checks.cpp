// Checks of a law extension's profile and spine (host/apps/modeling/secsrf/secsrf.h):
// the nearest point of a face, the classification of a profile's box and
// the tangent continuity of a skin profile.
#include <algorithm>
#include <array>
#include <cmath>

#include "host/apps/modeling/secsrf/secsrf.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/face_point.h"
#include "host/numeric/curves.h"
#include "host/store/entities/curve_entities.h"

namespace {

using V = std::array<double, 3>;

V sub(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(V a) { return std::sqrt(dot(a, a)); }

// A curve's ends and end tangents (unit; zero where the curve has none).
struct Ends {
    V start{}, end{}, t_start{}, t_end{};
};

hostnum::Curve curve_or_fail(const host::Call& call, unsigned int curve) {
    auto got = host::curves::curve_of(curve);
    if (!got) call.fail(HOST_ERR_WRONG_CLASS, "object %u carries no curve", curve);
    return *got;
}

Ends ends_of(const host::Call& call, unsigned int curve) {
    const hostnum::Curve c = curve_or_fail(call, curve);
    double r[2];
    hostnum::curve_limits(c.record(), r);
    Ends e;
    hostnum::curve_evaluate(c.record(), 1, r[0], e.start.data(), e.t_start.data());
    hostnum::curve_evaluate(c.record(), 1, r[1], e.end.data(), e.t_end.data());
    for (V* t : {&e.t_start, &e.t_end}) {
        const double n = norm(*t);
        if (n > 1e-12)
            for (double& x : *t) x /= n;
    }
    return e;
}

}  // namespace

extern "C" {

void em700p_(const unsigned int* face, const double point[3], double foot[3], double* distance, int* status) {
    auto call = HOST_ENTRY(face, point, foot, distance);
    call.need(face, "the face");
    call.need(point, "the point");
    call.need(foot, "the foot output");
    call.need(distance, "the distance output");
    call.need(status, "the status output");
    // An object is asked through its kernel face; a kernel tag as it is.
    const int kernel = ES_solid_is_a_face(*face) ? ES_solid_ask_fermalith_tag(*face) : static_cast<int>(*face);
    double normal[3];
    if (!host::kernel::face_point_and_normal(kernel, point, foot, normal)) {
        *status = static_cast<int>(call.int_out(0, EM700P_NO_ANSWER));
        return;
    }
    *distance = std::sqrt((foot[0] - point[0]) * (foot[0] - point[0]) + (foot[1] - point[1]) * (foot[1] - point[1]) +
                          (foot[2] - point[2]) * (foot[2] - point[2]));
    *status = static_cast<int>(call.int_out(0, 0));
}

int BoxCurve(int count, const unsigned int* curves, double tolerance) {
    auto call = HOST_ENTRY(count, curves, tolerance);
    if (int st; call.status(st)) return st;
    if (count < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d curves", count);
    call.need(curves, "the curves");
    constexpr int kSamples = 32;
    V lo{}, hi{};
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const hostnum::Curve c = curve_or_fail(call, curves[i]);
        double r[2];
        hostnum::curve_limits(c.record(), r);
        for (int k = 0; k <= kSamples; ++k) {
            V p;
            hostnum::curve_evaluate(c.record(), 0, r[0] + (r[1] - r[0]) * k / kSamples, p.data(), nullptr);
            if (first) lo = hi = p, first = false;
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        }
    }
    if (norm(sub(hi, lo)) <= tolerance) return 0;
    int axes = 0;
    for (int a = 0; a < 3; ++a)
        if (hi[a] - lo[a] > tolerance) ++axes;
    return std::max(axes, 1);
}

int SKIN_ask_tangent_continuity(const SKIN_profile_t* skin, double angle_tolerance) {
    auto call = HOST_ENTRY(skin, angle_tolerance);
    if (int st; call.status(st)) return st;
    call.need(skin, "the skin profile");
    if (skin->count > 0) call.need(skin->curves, "the profile's curves");
    // Each curve in the sense in which it meets the next one.
    for (int i = 0; i + 1 < skin->count; ++i) {
        const Ends a = ends_of(call, skin->curves[i]), b = ends_of(call, skin->curves[i + 1]);
        double best = -1;
        V ta{}, tb{};
        const std::array<std::pair<bool, bool>, 4> ways = {{{true, true}, {true, false}, {false, true}, {false, false}}};
        for (auto [a_forward, b_forward] : ways) {
            const V at = a_forward ? a.end : a.start, bt = b_forward ? b.start : b.end;
            const double d = norm(sub(at, bt));
            if (best < 0 || d < best) {
                best = d;
                ta = a_forward ? a.t_end : V{-a.t_start[0], -a.t_start[1], -a.t_start[2]};
                tb = b_forward ? b.t_start : V{-b.t_end[0], -b.t_end[1], -b.t_end[2]};
            }
        }
        const double angle = std::acos(std::clamp(dot(ta, tb), -1.0, 1.0)) * 180 / 3.14159265358979323846;
        if (!(angle <= angle_tolerance)) return 0;
    }
    return 1;
}

}  // extern "C"
