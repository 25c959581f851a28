// Levenberg-Marquardt and the rigid fit of relations; see rigid_fit.h.
#include "host/numeric/rigid_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "host/numeric/v3.h"

namespace hostnum {

namespace {

// Solves a x = b (n x n, row-major, partial pivoting); false when singular.
bool solve_dense(int n, std::vector<double> a, std::vector<double> b, double* x) {
    // Forward elimination works on by-value copies, so the row swaps do not reach the caller's
    // matrix. x is written only once every column has found a pivot.
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
        // The negated comparison refuses a NaN pivot as well as one that is practically zero,
        // before anything is divided by it.
        if (!(std::fabs(a[p * n + c]) > 1e-300)) return false;
        if (p != c) {
            for (int k = 0; k < n; ++k) std::swap(a[c * n + k], a[p * n + k]);
            std::swap(b[c], b[p]);
        }
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r * n + c] / a[c * n + c];
            if (f == 0) continue;
            for (int k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
            b[r] -= f * b[c];
        }
    }
    // Back substitution runs upwards because each row needs the unknowns after it: 2x + y = 5 and
    // 2y = 2 give y = 1 first, then x = (5 - 1) / 2 = 2.
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < n; ++k) s -= a[r * n + k] * x[k];
        x[r] = s / a[r * n + r];
    }
    return true;
}

double max_abs(const std::vector<double>& v) {
    double m = 0;
    for (double e : v) m = std::max(m, std::fabs(e));
    return m;
}

// The Jacobian (m x n, row-major) by central differences.
void jacobian(int n, int m, const ResidualFunction& f, const double* x, std::vector<double>& J) {
    std::vector<double> xp(x, x + n), rp(m), rm(m);
    J.assign(static_cast<std::size_t>(m) * n, 0.0);
    for (int j = 0; j < n; ++j) {
        // The step follows the size of the variable but not below 1e-6: x = 200 gives h = 2e-4,
        // and x = 0 still gives a usable step.
        const double h = 1e-6 * std::max(1.0, std::fabs(x[j]));
        xp[j] = x[j] + h;
        f(xp.data(), rp.data());
        xp[j] = x[j] - h;
        f(xp.data(), rm.data());
        // The variable is put back exactly, so the next column differs from x in its own variable
        // alone.
        xp[j] = x[j];
        for (int i = 0; i < m; ++i) J[i * n + j] = (rp[i] - rm[i]) / (2 * h);
    }
}

// Eigenvalues and vectors (columns of V) of a symmetric n x n matrix by
// Jacobi rotations.
void symmetric_eigen(int n, std::vector<double> A, std::vector<double>& values, std::vector<double>& V) {
    V.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) V[i * n + i] = 1;
    // Clearing one off-diagonal pair disturbs others cleared before it, so whole sweeps repeat
    // until the sum of their squares is negligible, or 100 sweeps have run.
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) off += A[p * n + q] * A[p * n + q];
        if (off < 1e-40) break;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) {
                const double apq = A[p * n + q];
                if (std::fabs(apq) < 1e-300) continue;
                const double theta = (A[q * n + q] - A[p * n + p]) / (2 * apq);
                // Of the two angles that clear A[p][q] this takes the smaller, with |t| <= 1 and
                // so at most 45 degrees. Equal diagonal entries give theta = 0 and t = 1.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // The rotation is applied to the columns and then to the rows, which keeps A
                // symmetric and its eigenvalues unchanged. V takes the column rotation only, so
                // its column k stays paired with diagonal entry k.
                for (int k = 0; k < n; ++k) {
                    const double akp = A[k * n + p], akq = A[k * n + q];
                    A[k * n + p] = c * akp - s * akq;
                    A[k * n + q] = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = A[p * n + k], aqk = A[q * n + k];
                    A[p * n + k] = c * apk - s * aqk;
                    A[q * n + k] = s * apk + c * aqk;
                }
                for (int k = 0; k < n; ++k) {
                    const double vkp = V[k * n + p], vkq = V[k * n + q];
                    V[k * n + p] = c * vkp - s * vkq;
                    V[k * n + q] = s * vkp + c * vkq;
                }
            }
    }
    values.resize(n);
    // The values come in diagonal order, not sorted; callers must match values[k] with column k of
    // V.
    for (int i = 0; i < n; ++i) values[i] = A[i * n + i];
}

}  // namespace

// x is both the start and the result. It is overwritten only by a step that lowers the sum of
// squares, so it holds the best point found however the loop ends. f must write m residuals on
// each call.
LmResult levenberg_marquardt(int n, int m, const ResidualFunction& f, double* x, const LmOptions& options) {
    LmResult out;
    std::vector<double> r(m), rt(m), J, A(static_cast<std::size_t>(n) * n), g(n), step(n), xt(n);
    f(x, r.data());
    double cost = 0;
    for (double e : r) cost += e * e;
    // A negative lambda means not yet set: its first value needs the scale of the first Jacobian.
    double lambda = -1;
    for (int it = 0; it < options.max_iterations; ++it) {
        out.iterations = it + 1;
        if (max_abs(r) < 1e-12) {
            out.converged = true;
            break;
        }
        jacobian(n, m, f, x, J);
        double jmax = 0;
        for (int a = 0; a < n; ++a) {
            g[a] = 0;
            for (int i = 0; i < m; ++i) g[a] += J[i * n + a] * r[i];
            for (int b = 0; b < n; ++b) {
                double s = 0;
                for (int i = 0; i < m; ++i) s += J[i * n + a] * J[i * n + b];
                A[a * n + b] = s;
            }
            jmax = std::max(jmax, A[a * n + a]);
        }
        // The gradient is judged against the sizes of residual and Jacobian, as it grows with
        // both. A start where it vanishes on a crest also ends here as converged, which is why
        // fit_rigid_motion tries several starts.
        if (max_abs(g) <= options.gradient_tolerance * std::max(1.0, max_abs(r) * std::sqrt(jmax))) {
            out.converged = true;
            break;
        }
        if (lambda < 0) lambda = 1e-3 * std::max(jmax, 1e-12);
        bool improved = false;
        while (!improved) {
            // Damping starts from a fresh copy of A at each try, so raised lambdas do not pile up.
            // A small lambda gives nearly the Gauss-Newton step, a large one a short step down the
            // gradient.
            std::vector<double> damped = A;
            for (int a = 0; a < n; ++a) damped[a * n + a] += lambda;
            std::vector<double> minus_g(n);
            for (int a = 0; a < n; ++a) minus_g[a] = -g[a];
            if (!solve_dense(n, damped, minus_g, step.data())) {
                // A singular system is retried with ten times the damping, since a larger diagonal
                // makes it solvable. The bound ends the loop if that never happens.
                lambda *= 10;
                if (lambda > 1e30) break;
                continue;
            }
            for (int a = 0; a < n; ++a) xt[a] = x[a] + step[a];
            f(xt.data(), rt.data());
            double ct = 0;
            for (double e : rt) ct += e * e;
            // Equal cost is not an improvement, and a trial point whose residuals overflow is
            // turned down like any uphill step.
            if (std::isfinite(ct) && ct < cost) {
                improved = true;
                // The sizes are taken before x is overwritten, because the step test compares the
                // step with the point it started from.
                double xn = 0, sn = 0;
                for (int a = 0; a < n; ++a) {
                    xn = std::max(xn, std::fabs(x[a]));
                    sn = std::max(sn, std::fabs(step[a]));
                }
                std::copy(xt.begin(), xt.end(), x);
                r = rt;
                cost = ct;
                // Success lowers the damping tenfold for the next round. The floor keeps it above
                // zero, as multiplying zero by 10 could never raise it again.
                lambda = std::max(lambda / 10, 1e-15 * std::max(jmax, 1e-12));
                if (sn <= options.step_tolerance * (xn + options.step_tolerance)) out.converged = true;
            } else {
                lambda *= 10;
                if (lambda > 1e20 * std::max(jmax, 1.0)) break;
            }
        }
        if (!improved) {
            // No step lowers the sum any more: a minimum within the
            // arithmetic's reach.
            out.converged = true;
            break;
        }
        if (out.converged) break;
    }
    // r was replaced together with x, so this maximum belongs to the returned point on every way
    // out of the loop.
    out.max_residual = max_abs(r);
    return out;
}

// ---- Relations ----

namespace {

enum class Base { point, line, plane };

// Reduces a shape to what positions it: a sphere to its centre, a cylinder or cone to its axis.
// Coincidence of two cylinders therefore means a shared axis, whatever their radii.
Base base_of(Shape s) {
    switch (s) {
        case Shape::point:
        case Shape::sphere: return Base::point;
        case Shape::line:
        case Shape::cylinder:
        case Shape::cone: return Base::line;
        case Shape::plane: return Base::plane;
    }
    return Base::point;
}

bool has_direction(const Geometry& g) { return base_of(g.shape) != Base::point; }
bool round(const Geometry& g) { return g.shape == Shape::sphere || g.shape == Shape::cylinder; }

struct G {  // a geometry in working form
    Base base;
    V3 p, d;
    double radius;
    Shape shape;
};

G working(const Geometry& g) {
    V3 d = V3::load(g.direction);
    const double l = norm(d);
    // A zero direction stays zero instead of being divided by its length. Points and spheres may
    // have one; relation_takes refuses it for shapes that need a direction.
    if (l > 0) d = (1 / l) * d;
    return {base_of(g.shape), V3::load(g.point), d, g.radius, g.shape};
}

// The geometry midway between two of one base (parallel planes or lines,
// or points).
G midway(const G& a, const G& b) { return {a.base, 0.5 * (a.p + b.p), a.d, 0, a.shape}; }

void push(std::vector<double>& out, V3 v) {
    out.push_back(v.x);
    out.push_back(v.y);
    out.push_back(v.z);
}

// Coincidence of f and t; sense for two planes: -1 opposed, 1 the same, 0 either.
void coincide(const G& f, const G& t, int sense, double L, std::vector<double>& out) {
    if (f.base == Base::plane && t.base == Base::plane) {
        // The sum vanishes only for opposed unit normals, the difference only for equal ones, the
        // cross product for both. Each form adds three residuals, so the count does not depend on
        // sense.
        push(out, L * (sense < 0 ? f.d + t.d : sense > 0 ? f.d - t.d : cross(f.d, t.d)));
        out.push_back(dot(f.p - t.p, t.d));
    } else if (f.base == Base::line && t.base == Base::line) {
        push(out, L * cross(f.d, t.d));
        // The cross product with the unit direction measures the offset across the line only,
        // leaving the slide along it free.
        push(out, cross(f.p - t.p, t.d));
    } else if (f.base == Base::point && t.base == Base::point) {
        push(out, f.p - t.p);
    } else if (t.base == Base::plane) {  // point or line on a plane
        // A line lies in the plane when it is square to the normal and one of its points is on the
        // plane, hence two residuals.
        if (f.base == Base::line) out.push_back(L * dot(f.d, t.d));
        out.push_back(dot(f.p - t.p, t.d));
    } else if (f.base == Base::plane) {
        if (t.base == Base::line) out.push_back(L * dot(t.d, f.d));
        out.push_back(dot(t.p - f.p, f.d));
    } else if (t.base == Base::line) {  // a point on a line
        push(out, cross(f.p - t.p, t.d));
    } else {
        push(out, cross(t.p - f.p, f.d));
    }
}

void distance(const G& f, const G& t, double v, double L, std::vector<double>& out) {
    if (f.base == Base::plane && t.base == Base::plane) {
        push(out, L * cross(f.d, t.d));
        // Against a plane v is signed along that plane's normal, so -5 puts the point 5 behind it.
        // Between points and lines the distance is a norm and has no sign.
        out.push_back(dot(f.p - t.p, t.d) - v);
    } else if (t.base == Base::plane) {
        if (f.base == Base::line) out.push_back(L * dot(f.d, t.d));
        out.push_back(dot(f.p - t.p, t.d) - v);
    } else if (f.base == Base::plane) {
        if (t.base == Base::line) out.push_back(L * dot(t.d, f.d));
        out.push_back(dot(t.p - f.p, f.d) - v);
    } else if (f.base == Base::point && t.base == Base::point) {
        out.push_back(norm(f.p - t.p) - v);
    } else if (f.base == Base::line && t.base == Base::line) {
        push(out, L * cross(f.d, t.d));
        out.push_back(norm(cross(f.p - t.p, t.d)) - v);
    } else if (t.base == Base::line) {
        out.push_back(norm(cross(f.p - t.p, t.d)) - v);
    } else {
        out.push_back(norm(cross(t.p - f.p, f.d)) - v);
    }
}

double wrap(double a) {
    const double two_pi = 2 * std::numbers::pi;
    // fmod leaves a value strictly within one turn of zero, so a single correction is enough. A
    // measured -10 degrees against a wanted 350 gives -360, which reduces to 0 rather than a full
    // turn of error.
    a = std::fmod(a, two_pi);
    if (a > std::numbers::pi) a -= two_pi;
    if (a < -std::numbers::pi) a += two_pi;
    return a;
}

// The side of the plane (through p with normal n) that q lies on.
double side(V3 q, const G& plane) { return dot(q - plane.p, plane.d) < 0 ? -1.0 : 1.0; }

void tangent(const G& f, const G& t, double sign, double L, std::vector<double>& out) {
    if (f.shape == Shape::plane && t.shape == Shape::plane) {
        // Two planes touch as in a mate, with their normals opposed.
        coincide(f, t, -1, L, out);
    } else if (t.shape == Shape::plane) {
        if (f.shape == Shape::cylinder) out.push_back(L * dot(f.d, t.d));
        // The centre or axis is held one radius from the plane, on the side that sign names:
        // radius 3 and sign -1 hold it at -3 along the normal.
        out.push_back(dot(f.p - t.p, t.d) - sign * f.radius);
    } else if (f.shape == Shape::plane) {
        if (t.shape == Shape::cylinder) out.push_back(L * dot(t.d, f.d));
        out.push_back(dot(t.p - f.p, f.d) - sign * t.radius);
    } else if (f.shape == Shape::sphere && t.shape == Shape::sphere) {
        // Round shapes touch from outside: radii 2 and 3 put the centres 5 apart. The cylinder
        // cases below measure the same sum from the axis.
        out.push_back(norm(f.p - t.p) - (f.radius + t.radius));
    } else if (f.shape == Shape::cylinder && t.shape == Shape::cylinder) {
        push(out, L * cross(f.d, t.d));
        out.push_back(norm(cross(f.p - t.p, t.d)) - (f.radius + t.radius));
    } else if (t.shape == Shape::cylinder) {  // a sphere on a cylinder
        out.push_back(norm(cross(f.p - t.p, t.d)) - (f.radius + t.radius));
    } else {
        out.push_back(norm(cross(t.p - f.p, f.d)) - (f.radius + t.radius));
    }
}

// Points, lines and cones are refused, so the last branch of tangent() can only meet a cylinder on
// the from side and a sphere on the to side.
bool tangent_takes(const Geometry& f, const Geometry& t) {
    const bool fp = f.shape == Shape::plane, tp = t.shape == Shape::plane;
    if (fp && tp) return true;
    if (fp) return round(t);
    if (tp) return round(f);
    return round(f) && round(t);
}

// A relation with its working geometry (the from side as it moves).
struct Work {
    // Points into the caller's relations, which must outlive the Work and any copy of its Problem.
    const RelationSpec* spec;
    G from, second_from;
    G to, second_to;
    double sign = 1;  // tangent: the side kept
    double L = 1;     // the length that weighs a direction's residuals
};

// The number of residuals appended depends on the relation, its sub_type and the shapes, never on
// the position. Problem::count() and the fixed m of the solver rely on this; a new case must keep
// to it.
void residuals_of(const Work& w, const G& f, const G& f2, std::vector<double>& out) {
    const RelationSpec& s = *w.spec;
    const G& t = w.to;
    const G& t2 = w.second_to;
    const double L = w.L;
    switch (s.relation) {
        case Relation::mate: coincide(f, t, -1, L, out); break;
        case Relation::align: coincide(f, t, 1, L, out); break;
        case Relation::distance: distance(f, t, s.value, L, out); break;
        case Relation::angle: {
            // The value is in degrees.
            const double v = s.value * std::numbers::pi / 180;
            if (s.sub_type == 0) {
                // With sub_type 0 the angle is signed about the second_to direction, so 90 and -90
                // differ. The cosine form below cannot tell them apart.
                const V3 a = t2.d;
                out.push_back(L * wrap(std::atan2(dot(cross(t.d, f.d), a), dot(t.d, f.d)) - v));
            } else {
                out.push_back(L * (dot(f.d, t.d) - std::cos(v)));
            }
            break;
        }
        case Relation::parallel: push(out, L * cross(f.d, t.d)); break;
        case Relation::perpendicular: out.push_back(L * dot(f.d, t.d)); break;
        case Relation::centre:
            // sub_type 1 centres one geometry between two, 2 centres the midpoint of a pair on
            // one, and 3 matches two midpoints. Sense 0 leaves planes free to face either way.
            if (s.sub_type == 1) coincide(f, midway(t, t2), 0, L, out);
            else if (s.sub_type == 2) coincide(midway(f, f2), t, 0, L, out);
            else coincide(midway(f, f2), midway(t, t2), 0, L, out);
            break;
        case Relation::tangent: tangent(f, t, w.sign, L, out); break;
    }
}

// Rotation matrix (rows) of the rotation vector w (Rodrigues).
std::array<double, 9> rotation_of(V3 w) {
    const double a = norm(w);
    std::array<double, 9> R{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Without a turn there is no axis to normalise, so the identity is returned before the
    // division.
    if (a < 1e-300) return R;
    const V3 k = (1 / a) * w;
    const double c = std::cos(a), s = std::sin(a), v = 1 - c;
    R = {c + k.x * k.x * v,       k.x * k.y * v - k.z * s, k.x * k.z * v + k.y * s,
         k.y * k.x * v + k.z * s, c + k.y * k.y * v,       k.y * k.z * v - k.x * s,
         k.z * k.x * v - k.y * s, k.z * k.y * v + k.x * s, c + k.z * k.z * v};
    return R;
}

V3 apply(const std::array<double, 9>& R, V3 v) {
    return {R[0] * v.x + R[1] * v.y + R[2] * v.z, R[3] * v.x + R[4] * v.y + R[5] * v.z,
            R[6] * v.x + R[7] * v.y + R[8] * v.z};
}

// The body's geometry moved by x = (rotation vector, translation) about
// the pivot c.
G moved(const G& g, const std::array<double, 9>& R, V3 c, V3 t) {
    // The point turns about c and then shifts, while a direction only turns. A half turn about z
    // with c = (1,0,0) and no shift takes (3,0,0) to (-1,0,0).
    G out = g;
    out.p = apply(R, g.p - c) + c + t;
    out.d = apply(R, g.d);
    return out;
}

// Turns the relations into one residual vector over six unknowns, a rotation vector followed by a
// translation. pivot and each L must be set before use, and m must come from count(), since the
// solver sizes its buffers by it.
struct Problem {
    std::vector<Work> works;
    V3 pivot;
    int m = 0;
    void residuals(const double* x, double* r) const {
        const auto R = rotation_of({x[0], x[1], x[2]});
        const V3 t{x[3], x[4], x[5]};
        std::vector<double> out;
        out.reserve(m);
        // Each call moves the from side afresh from its stored pose, so no rounding builds up over
        // iterations. The to side stands still.
        for (const Work& w : works) residuals_of(w, moved(w.from, R, pivot, t), moved(w.second_from, R, pivot, t), out);
        std::copy(out.begin(), out.end(), r);
    }
    int count() const {
        std::vector<double> out;
        // Counts by evaluating the relations once where the body stands, so the count follows
        // residuals_of without a separate table.
        for (const Work& w : works) residuals_of(w, w.from, w.second_from, out);
        return static_cast<int>(out.size());
    }
};

bool finite(const Geometry& g) {
    // The direction must be finite even for a point, which makes no use of it: working() loads it
    // for every shape.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(g.point[i]) || !std::isfinite(g.direction[i])) return false;
    return std::isfinite(g.radius);
}

bool usable_direction(const Geometry& g) {
    return !has_direction(g) || norm(V3::load(g.direction)) > 1e-12;
}

// The null space of a symmetric positive semi-definite n x n matrix:
// eigenvectors (columns of V) whose eigenvalues are below the threshold.
std::vector<std::vector<double>> null_space(int n, const std::vector<double>& A) {
    std::vector<double> values, V;
    symmetric_eigen(n, A, values, V);
    double top = 0;
    for (double v : values) top = std::max(top, std::fabs(v));
    std::vector<std::vector<double>> out;
    for (int k = 0; k < n; ++k) {
        // The limit is relative to the largest eigenvalue but not below 1e-9, so a zero matrix
        // yields all n directions as free.
        if (values[k] > 1e-9 * std::max(1.0, top)) continue;
        std::vector<double> v(n);
        for (int i = 0; i < n; ++i) v[i] = V[i * n + k];
        out.push_back(v);
    }
    return out;
}

// Adds v to the orthonormal basis when it is not in its span.
bool extend_basis(std::vector<V3>& basis, V3 v) {
    // Gram-Schmidt: the parts along the existing members are taken off, and what remains is the
    // new direction. A remainder under 1e-6 counts as dependent.
    for (const V3& b : basis) v -= dot(v, b) * b;
    const double l = norm(v);
    if (l < 1e-6) return false;
    basis.push_back((1 / l) * v);
    return true;
}

// Clean unit vectors: components within 1e-12 of 0 or 1 snapped.
void store_clean(V3 v, double* out) {
    double c[3] = {v.x, v.y, v.z};
    for (double& e : c) {
        // This also turns a tiny negative or a negative zero into plain 0.
        if (std::fabs(e) < 1e-12) e = 0;
    }
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
}

}  // namespace

// Decides before any solving whether a relation fits its geometries. The second geometries are
// checked only where the relation and sub_type use them.
bool relation_takes(const RelationSpec& s) {
    const Geometry& f = s.from;
    const Geometry& t = s.to;
    if (!finite(f) || !finite(t) || !std::isfinite(s.value)) return false;
    if (!usable_direction(f) || !usable_direction(t)) return false;
    switch (s.relation) {
        case Relation::mate:
        case Relation::align:
        case Relation::distance: return true;
        case Relation::angle:
            if (!has_direction(f) || !has_direction(t)) return false;
            // The signed angle needs an axis to turn about, which second_to supplies.
            if (s.sub_type == 0) return finite(s.second_to) && has_direction(s.second_to) && usable_direction(s.second_to);
            return s.sub_type == 1;
        case Relation::parallel:
        case Relation::perpendicular: return has_direction(f) && has_direction(t);
        case Relation::centre: {
            if (s.sub_type < 1 || s.sub_type > 3) return false;
            // Both geometries of a pair must reduce to the same base, because midway() averages
            // their points and keeps the first one's base and direction.
            if (s.sub_type != 2 && (!finite(s.second_to) || !usable_direction(s.second_to) ||
                                    base_of(s.second_to.shape) != base_of(t.shape)))
                return false;
            if (s.sub_type != 1 && (!finite(s.second_from) || !usable_direction(s.second_from) ||
                                    base_of(s.second_from.shape) != base_of(f.shape)))
                return false;
            return true;
        }
        case Relation::tangent: return tangent_takes(f, t);
    }
    return false;
}

// Checks and prepares the relations, solves for the motion of the from side, writes it as a
// transform, then reads the remaining freedoms from the Jacobian at the solution.
RigidFit fit_rigid_motion(const std::vector<RelationSpec>& relations) {
    RigidFit fit;
    if (relations.empty()) return fit;
    Problem p;
    V3 sum{};
    int points = 0;
    for (const RelationSpec& s : relations) {
        // One relation that cannot be taken ends the whole fit before any solving; the others are
        // not fitted without it.
        if (!relation_takes(s)) return fit;
        Work w{&s, working(s.from), working(s.second_from), working(s.to), working(s.second_to)};
        if (s.relation == Relation::tangent) {
            // The side is read once, from the starting position, and then held. Reading it during
            // the solve would make the residual jump whenever a trial step crossed the plane.
            if (w.to.shape == Shape::plane && w.from.shape != Shape::plane) w.sign = side(w.from.p, w.to);
            if (w.from.shape == Shape::plane && w.to.shape != Shape::plane) w.sign = side(w.to.p, w.from);
        }
        p.works.push_back(w);
        // The pivot is the mean of the from-side points in use. Turning about it, rather than a
        // distant origin, keeps rotation and translation from being strongly coupled.
        sum += w.from.p;
        ++points;
        if (s.relation == Relation::centre && s.sub_type != 1) {
            sum += w.second_from.p;
            ++points;
        }
    }
    p.pivot = (1.0 / points) * sum;
    // Directions weigh as much as their turn moves geometry across the
    // spread of the points involved, so that no fit trades a turn for a
    // shorter distance.
    double spread = 1;
    for (const Work& w : p.works)
        for (const G* g : {&w.from, &w.to, &w.second_from, &w.second_to}) spread = std::max(spread, norm(g->p - p.pivot));
    // L turns a direction error into a length: with a spread of 50, L is 100 and a tilt of 0.01
    // radian weighs about 1. It must be set before any residual is evaluated.
    for (Work& w : p.works) w.L = 2 * spread;
    p.m = p.count();
    // From the body where it stands first; when that ends in a minimum
    // above the tolerance (a start on a crest, say a direction square to
    // the one it must follow), from a few turned starts too, keeping the
    // lowest minimum.
    const ResidualFunction f = [&p](const double* xs, double* r) { p.residuals(xs, r); };
    const double pi = std::numbers::pi;
    // The turns are in radians. A mate whose normals start equal has zero gradient there, since a
    // small turn changes a unit vector only sideways; starting 0.5 off that crest lets the solver
    // move.
    const double starts[][3] = {{0, 0, 0}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {pi, 0, 0}, {0, pi, 0}, {0, 0, pi}};
    double x[6] = {0, 0, 0, 0, 0, 0};
    LmResult lm;
    for (const auto& s : starts) {
        double xs[6] = {s[0], s[1], s[2], 0, 0, 0};
        const LmResult tried = levenberg_marquardt(6, p.m, f, xs);
        if (!tried.converged) continue;
        // A later start must beat the kept one by more than the tolerance, so among equally good
        // minima the earliest start wins, and the unturned one comes first.
        if (!lm.converged || tried.max_residual < lm.max_residual - kRigidFitTolerance) {
            lm = tried;
            std::copy(xs, xs + 6, x);
        }
        if (lm.max_residual <= kRigidFitTolerance) break;
    }
    if (!lm.converged) return fit;
    fit.max_residual = lm.max_residual;
    // Outcome 1 means every residual is within the tolerance; 2 means a minimum was found at which
    // the relations still disagree.
    fit.outcome = lm.max_residual <= kRigidFitTolerance ? 1 : 2;

    const auto R = rotation_of({x[0], x[1], x[2]});
    const V3 t{x[3], x[4], x[5]};
    // Rewrites R (x - c) + c + t as R x + shift, so the transform applies directly to coordinates
    // about the origin.
    const V3 shift = p.pivot + t - apply(R, p.pivot);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) fit.transform[4 * i + j] = R[3 * i + j];
    }
    fit.transform[3] = shift.x;
    fit.transform[7] = shift.y;
    fit.transform[11] = shift.z;

    // The freedoms left: the null space of the relations' Jacobian at the
    // fit, taken about the moved pivot.
    Problem at = p;
    for (Work& w : at.works) {
        w.from = moved(w.from, R, p.pivot, t);
        w.second_from = moved(w.second_from, R, p.pivot, t);
    }
    // With the geometry already moved, the Jacobian is taken at zero, where a rotation vector's
    // derivative is simply the axis of turn. At the fitted x the two would differ.
    at.pivot = p.pivot + t;
    std::vector<double> J;
    const double zero[6] = {0, 0, 0, 0, 0, 0};
    jacobian(6, at.m, [&at](const double* xs, double* r) { at.residuals(xs, r); }, zero, J);
    // At is the translation block of A. Its null space holds the shifts that need no turn to go
    // with them.
    std::vector<double> A(36, 0.0), At(9, 0.0);
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
            double s = 0;
            for (int i = 0; i < at.m; ++i) s += J[i * 6 + a] * J[i * 6 + b];
            A[a * 6 + b] = s;
            if (a >= 3 && b >= 3) At[(a - 3) * 3 + (b - 3)] = s;
        }
    std::vector<V3> moves, turns;
    for (const auto& v : null_space(3, At)) extend_basis(moves, {v[0], v[1], v[2]});
    V3 point = at.pivot;
    bool have_point = false;
    for (const auto& v : null_space(6, A)) {
        V3 w{v[0], v[1], v[2]}, u{v[3], v[4], v[5]};
        // A free shift can be taken off without spoiling the motion, which leaves only the
        // translation that belongs to the turn.
        for (const V3& m : moves) u -= dot(u, m) * m;
        // What has no turning part is a pure shift, already held in moves.
        if (norm(w) < 1e-6) continue;
        if (!extend_basis(turns, w)) continue;
        if (!have_point) {
            // Finds the point that the turn itself does not move sideways, so it lies on the axis:
            // w = (0,0,1) with u = (0,-1,0) gives pivot + (1,0,0). Only the first turn accepted
            // sets it.
            point = at.pivot + (1 / dot(w, w)) * cross(w, u);
            have_point = true;
        }
    }
    fit.translations = static_cast<int>(std::min<std::size_t>(moves.size(), 3));
    for (int i = 0; i < fit.translations; ++i) store_clean(moves[i], fit.translation[i]);
    fit.rotations = static_cast<int>(std::min<std::size_t>(turns.size(), 3));
    for (int i = 0; i < fit.rotations; ++i) store_clean(turns[i], fit.rotation[i]);
    point.store(fit.point);
    return fit;
}

}  // namespace hostnum
