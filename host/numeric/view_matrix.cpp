// Orientation matrices of views (see view_matrix.h).
#include "host/numeric/view_matrix.h"

#include <array>
#include <cmath>
#include <numbers>

#include "host/base/hook.h"

namespace {

using V = std::array<double, 3>;

// Orientations are handled as three row vectors: row reads them, put writes them back, and the
// work between runs on local copies. The output may therefore be the input matrix, and h160_ and
// h751_ write the matrix only once every check has passed.
V row(const double* m, int r) { return {m[3 * r], m[3 * r + 1], m[3 * r + 2]}; }
double dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(const V& a, const V& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V scaled(const V& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
V minus(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V plus(const V& a, const V& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// An absolute bound: unit refuses a vector of length 1e-13 whatever it stands for.
constexpr double kTiny = 1e-12;

bool finite(const double* p, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// The unit of a, or false when it has no direction.
bool unit(const V& a, V& out) {
    const double n = std::sqrt(dot(a, a));
    if (!(n > kTiny) || !std::isfinite(n)) return false;
    out = scaled(a, 1.0 / n);
    return true;
}

void put(double* m, const V& x, const V& y, const V& z) {
    for (int i = 0; i < 3; ++i) m[i] = x[i], m[3 + i] = y[i], m[6 + i] = z[i];
}

// Turns rows p and q of an orientation towards each other by angle t:
// new p = cos t p + sin t q, new q = -sin t p + cos t q.
void turn(V& p, V& q, double degrees) {
    const double t = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    // Both new rows are computed from the old p and q before either is replaced.
    const V np = plus(scaled(p, c), scaled(q, s));
    const V nq = plus(scaled(p, -s), scaled(q, c));
    p = np, q = nq;
}

}  // namespace

extern "C" {

int h160_(const double direction[3], const double up[3], double matrix[9]) {
    HOST_ENTRY(direction, up, matrix);
    if (!direction || !up || !matrix || !finite(direction, 3) || !finite(up, 3)) return 1;
    V z, x;
    if (!unit(scaled(V{direction[0], direction[1], direction[2]}, -1.0), z)) return 1;
    // An up parallel to the direction leaves no cross product and is refused here. Y needs no
    // normalising, as Z and X are square units. Direction (0, 0, -1) with up (0, 1, 0) gives the
    // identity.
    if (!unit(cross(V{up[0], up[1], up[2]}, z), x)) return 1;
    put(matrix, x, cross(z, x), z);
    return 0;
}

void v6037a_(const double matrix[9], const double angles[3], double out[9]) {
    HOST_ENTRY(matrix, angles, out);
    V x = row(matrix, 0), y = row(matrix, 1), z = row(matrix, 2);
    // The order matters, since each turn works on rows the previous one left. The argument order
    // sets the sense: 90 degrees in the second turn makes Z the old X and X the negated old Z.
    turn(y, z, angles[0]);
    turn(z, x, angles[1]);
    turn(x, y, angles[2]);
    put(out, x, y, z);
}

void h751_(double matrix[9], int* status) {
    HOST_ENTRY(matrix, status);
    *status = 1;
    // The status already says 1, so each early return reports failure.
    if (!finite(matrix, 9)) return;
    const V x0 = row(matrix, 0), y0 = row(matrix, 1), z0 = row(matrix, 2);
    V x, y;
    if (!unit(x0, x)) return;
    if (!unit(minus(y0, scaled(x, dot(y0, x))), y)) return;
    const V z = cross(x, y);
    // The given Z serves only to tell the handedness; the stored one is X x Y.
    if (dot(z, z0) <= kTiny) return;
    put(matrix, x, y, z);
    *status = 0;
}

}  // extern "C"
