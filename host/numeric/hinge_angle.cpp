// The angle of a hinge (hinge_angle.h).
#include "host/numeric/hinge_angle.h"

#include <cmath>

#include "host/base/hook.h"

// The angle comes from atan2 of the cross product's length and the dot product, so neither vector
// needs unit length and angles near 0 or pi keep their precision; the same cross product, divided
// by its length, becomes the axis.
extern "C" void h060_(const double a[3], const double b[3], double z[3], double* angle) {
    auto call = HOST_ENTRY();
    call.need(a, "a");
    call.need(b, "b");
    call.need(z, "z");
    call.need(angle, "the angle");
    *angle = 0;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(a[i]) || !std::isfinite(b[i])) return;
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double sin_part = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    const double cos_part = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    if (sin_part == 0 && cos_part == 0) return;  // a zero vector
    *angle = std::atan2(sin_part, cos_part);
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // Relative to both lengths: for lengths 2 and 3 the limit is 6e-12. Below it the cross
    // product's direction is mostly rounding.
    if (sin_part <= 1e-12 * la * lb) return;  // parallel: z as given
    for (int i = 0; i < 3; ++i) z[i] = c[i] / sin_part;
}
