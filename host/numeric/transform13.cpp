// Points and orientations moved by the 13-double transform form.
#include "host/numeric/transform13.h"

#include <algorithm>

#include "host/base/hook.h"

namespace {

// Rotates v by the three rows and multiplies by the scale, leaving the translation to h956_; h964_
// adds none, since axes have no position. The result is gathered in r first because out may be the
// same storage as v.
void turn(const double t[13], const double v[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = t[12] * (t[3 * i] * v[0] + t[3 * i + 1] * v[1] + t[3 * i + 2] * v[2]);
    std::copy(r, r + 3, out);
}

}  // namespace

extern "C" {

void h956_(const double transform[13], const double point[3], double out[3]) {
    auto call = HOST_ENTRY(transform, point, out);
    call.need(transform);
    call.need(point);
    call.need(out);
    turn(transform, point, out);
    for (int i = 0; i < 3; ++i) out[i] += transform[9 + i];
}

void h964_(const double transform[13], const double matrix[9], double out[9]) {
    auto call = HOST_ENTRY(transform, matrix, out);
    call.need(transform);
    call.need(matrix);
    call.need(out);
    double r[9];
    for (int i = 0; i < 3; ++i) {
        // Dividing by the size of the scale keeps its sign: with no rotation and scale -2, the
        // axis (1, 0, 0) becomes (-2, 0, 0) and ends as (-1, 0, 0). A zero scale leaves zero rows.
        turn(transform, matrix + 3 * i, r + 3 * i);
        // The axes stay unit vectors whatever the scale.
        if (transform[12] != 0.0)
            for (int j = 0; j < 3; ++j) r[3 * i + j] /= transform[12] < 0 ? -transform[12] : transform[12];
    }
    std::copy(r, r + 9, out);
}

}  // extern "C"
