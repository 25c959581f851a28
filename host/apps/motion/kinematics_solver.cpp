// The numerical part of the kinematics service (kinematics_solver.h).
//
// Constraint rows of a joint between body 1 (its first link) and body 2
// (its second, or the ground), with o its origin, a its axis and v, w two
// unit vectors across the axis (w = a x v), all carried by each body from
// their modelled place; d = o on body 1 - o on body 2; rows marked L are
// scaled by the mechanism's size:
//   revolute     d = 0; a1.v2 = a1.w2 = 0 (L)
//   slider       a1.v2 = a1.w2 = v1.w2 = 0 (L); d.v2 = d.w2 = 0
//   cylindrical  a1.v2 = a1.w2 = 0 (L); d.v2 = d.w2 = 0
//   screw        the cylindrical rows and d.a2 = lead x angle / 2 pi
//   universal    d = 0; v1.w2 = 0 (L)  (the cross pins: v on body 1, w on body 2)
//   spherical    d = 0
//   planar       a1.v2 = a1.w2 = 0 (L); d.a2 = 0
//   gear         angle of the first coupled joint = ratio x angle of the second (L)
//   rack         slide of the coupled slider = ratio (mm per radian) x angle of
//                the coupled revolute
// The angle of a joint is that of v1 about a from v2 towards w2 (0 where
// modelled), followed continuously from step to step; its slide is d.a2. A
// driver adds angle = target (L) or slide = target.
//
// Newton's steps solve J dx = -C with Eigen's CompleteOrthogonalDecomposition
// (minimum-norm least squares, rank by a relative threshold of 1e-9): the
// rows of a planar mechanism made of spatial joints repeat each other, and
// a body left free by the constraints moves no more than it must. The
// Jacobian is taken by central differences (steps of 1e-6 L).
#include "host/apps/motion/kinematics_solver.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace host::kine {
namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scaled(const Vec3& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

Vec3 rotate(const std::array<double, 9>& r, const Vec3& s) {
    return {r[0] * s[0] + r[1] * s[1] + r[2] * s[2], r[3] * s[0] + r[4] * s[1] + r[5] * s[2],
            r[6] * s[0] + r[7] * s[1] + r[8] * s[2]};
}

// A unit vector across the unit vector a.
Vec3 across(const Vec3& a) {
    const Vec3 t = std::fabs(a[0]) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 c = cross(a, t);
    return scaled(c, 1 / length(c));
}

// exp(theta) r: r turned by the rotation vector theta (Rodrigues).
std::array<double, 9> turned(const std::array<double, 9>& r, const Vec3& theta) {
    const double angle = length(theta);
    if (angle == 0) return r;
    const Vec3 k = scaled(theta, 1 / angle);
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double m[9] = {t * k[0] * k[0] + c,        t * k[0] * k[1] - s * k[2], t * k[0] * k[2] + s * k[1],
                         t * k[0] * k[1] + s * k[2], t * k[1] * k[1] + c,        t * k[1] * k[2] - s * k[0],
                         t * k[0] * k[2] - s * k[1], t * k[1] * k[2] + s * k[0], t * k[2] * k[2] + c};
    std::array<double, 9> out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = m[i * 3] * r[j] + m[i * 3 + 1] * r[3 + j] + m[i * 3 + 2] * r[6 + j];
    return out;
}

Vec3 point_of(const std::vector<Pose>& q, int b, const Vec3& s) {
    return b < 0 ? s : add(rotate(q[b].r, s), q[b].p);
}
Vec3 vector_of(const std::vector<Pose>& q, int b, const Vec3& u) { return b < 0 ? u : rotate(q[b].r, u); }

double unwrap(double phi, double near) {
    const double turn = 2 * std::numbers::pi;
    return phi + turn * std::round((near - phi) / turn);
}

double max_abs(const std::vector<double>& c) {
    double m = 0;
    for (double x : c) {
        if (!std::isfinite(x)) return HUGE_VAL;
        m = std::max(m, std::fabs(x));
    }
    return m;
}

}  // namespace

Solver::Solver(Model model, Settings settings, std::vector<Pose> start)
    : model_(std::move(model)), settings_(settings), poses_(std::move(start)) {
    var_of_.assign(model_.bodies.size(), -1);
    for (std::size_t b = 0; b < model_.bodies.size(); ++b)
        if (!model_.bodies[b].fixed) {
            var_of_[b] = static_cast<int>(free_.size()) * 6;
            free_.push_back(static_cast<int>(b));
        }
    angle_ref_.assign(model_.joints.size(), 0.0);
    for (std::size_t j = 0; j < model_.joints.size(); ++j)
        angle_ref_[j] = joint_angle(poses_, static_cast<int>(j), 0.0);
    targets_.resize(model_.drivers.size());
    for (std::size_t d = 0; d < model_.drivers.size(); ++d) targets_[d] = driver_value(static_cast<int>(d));
    start_ = targets_;
    std::vector<double> c;
    residual(poses_, c);
    rows_ = static_cast<int>(c.size());
}

double Solver::joint_angle(const std::vector<Pose>& q, int j, double near) const {
    const JointModel& jm = model_.joints[j];
    const Vec3 v = across(jm.axis), w = cross(jm.axis, v);
    const Vec3 v1 = vector_of(q, jm.body[0], v);
    const double phi = std::atan2(dot(v1, vector_of(q, jm.body[1], w)), dot(v1, vector_of(q, jm.body[1], v)));
    return unwrap(phi, near);
}

double Solver::joint_slide(const std::vector<Pose>& q, int j) const {
    const JointModel& jm = model_.joints[j];
    const Vec3 d = sub(point_of(q, jm.body[0], jm.origin), point_of(q, jm.body[1], jm.origin));
    return dot(d, vector_of(q, jm.body[1], jm.axis));
}

double Solver::driver_value(int d) const {
    const DriverModel& dm = model_.drivers[d];
    return dm.rotational ? joint_angle(poses_, dm.joint, angle_ref_[dm.joint]) : joint_slide(poses_, dm.joint);
}

void Solver::residual(const std::vector<Pose>& q, std::vector<double>& c) const {
    c.clear();
    const double L = model_.size;
    for (std::size_t jx = 0; jx < model_.joints.size(); ++jx) {
        const int j = static_cast<int>(jx);
        const JointModel& jm = model_.joints[jx];
        const int b1 = jm.body[0], b2 = jm.body[1];
        const Vec3 v = across(jm.axis), w = cross(jm.axis, v);
        const Vec3 d = sub(point_of(q, b1, jm.origin), point_of(q, b2, jm.origin));
        const Vec3 a1 = vector_of(q, b1, jm.axis), v1 = vector_of(q, b1, v);
        const Vec3 a2 = vector_of(q, b2, jm.axis), v2 = vector_of(q, b2, v), w2 = vector_of(q, b2, w);
        const auto point_rows = [&] { c.insert(c.end(), d.begin(), d.end()); };
        const auto parallel_rows = [&] { c.push_back(L * dot(a1, v2)), c.push_back(L * dot(a1, w2)); };
        const auto line_rows = [&] { c.push_back(dot(d, v2)), c.push_back(dot(d, w2)); };
        switch (jm.kind) {
            case JointKind::revolute: point_rows(), parallel_rows(); break;
            case JointKind::slider: parallel_rows(), c.push_back(L * dot(v1, w2)), line_rows(); break;
            case JointKind::cylindrical: parallel_rows(), line_rows(); break;
            case JointKind::screw:
                parallel_rows(), line_rows();
                c.push_back(dot(d, a2) - jm.value * joint_angle(q, j, angle_ref_[jx]) / (2 * std::numbers::pi));
                break;
            case JointKind::universal: point_rows(), c.push_back(L * dot(v1, w2)); break;
            case JointKind::spherical: point_rows(); break;
            case JointKind::planar: parallel_rows(), c.push_back(dot(d, a2)); break;
            case JointKind::gear: {
                const int g0 = jm.coupled[0], g1 = jm.coupled[1];
                c.push_back(L * (joint_angle(q, g0, angle_ref_[g0]) - jm.value * joint_angle(q, g1, angle_ref_[g1])));
                break;
            }
            case JointKind::rack: {
                int s = jm.coupled[0], r = jm.coupled[1];
                if (model_.joints[s].kind != JointKind::slider) std::swap(s, r);
                c.push_back(joint_slide(q, s) - jm.value * joint_angle(q, r, angle_ref_[r]));
                break;
            }
        }
    }
    for (std::size_t dx = 0; dx < model_.drivers.size(); ++dx) {
        const DriverModel& dm = model_.drivers[dx];
        if (dm.rotational) c.push_back(L * (joint_angle(q, dm.joint, angle_ref_[dm.joint]) - targets_[dx]));
        else c.push_back(joint_slide(q, dm.joint) - targets_[dx]);
    }
}

std::vector<Pose> Solver::moved(const std::vector<Pose>& q, const std::vector<double>& dx, double f) const {
    std::vector<Pose> out = q;
    const double L = model_.size;
    for (int b : free_) {
        const double* x = dx.data() + var_of_[b];
        Pose& p = out[b];
        for (int k = 0; k < 3; ++k) p.p[k] += f * x[k];
        p.r = turned(p.r, {f * x[3] / L, f * x[4] / L, f * x[5] / L});
    }
    return out;
}

void Solver::jacobian(const std::vector<Pose>& q, std::vector<double>& jac, int& rows) const {
    const int n = nvar();
    rows = rows_;
    jac.assign(static_cast<std::size_t>(rows) * n, 0.0);
    const double h = 1e-6 * model_.size;
    std::vector<double> dx(n, 0.0), cp, cm;
    for (int k = 0; k < n; ++k) {
        dx[k] = h;
        residual(moved(q, dx, 1), cp);
        residual(moved(q, dx, -1), cm);
        dx[k] = 0;
        for (int i = 0; i < rows; ++i) jac[static_cast<std::size_t>(i) * n + k] = (cp[i] - cm[i]) / (2 * h);
    }
}

namespace {
std::vector<double> least_squares(const std::vector<double>& jac, int rows, int n, const std::vector<double>& rhs) {
    if (n == 0 || rows == 0) return std::vector<double>(n, 0.0);
    const Eigen::Map<const RowMatrix> j(jac.data(), rows, n);
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod;
    cod.setThreshold(1e-9);
    cod.compute(j);
    const Eigen::VectorXd x = cod.solve(Eigen::Map<const Eigen::VectorXd>(rhs.data(), rows));
    return std::vector<double>(x.data(), x.data() + n);
}
}  // namespace

bool Solver::newton(std::vector<Pose>& q) const {
    std::vector<double> c, jac;
    const int n = nvar();
    for (int it = 0;; ++it) {
        residual(q, c);
        const double worst = max_abs(c);
        if (worst <= settings_.tolerance) return true;
        if (it >= settings_.newton || !std::isfinite(worst)) return false;
        int rows = 0;
        jacobian(q, jac, rows);
        for (double& x : c) x = -x;
        q = moved(q, least_squares(jac, rows, n, c), 1);
    }
}

std::vector<double> Solver::solve_rates(const std::vector<Pose>& q, const std::vector<double>& rhs) const {
    std::vector<double> jac;
    int rows = 0;
    jacobian(q, jac, rows);
    return least_squares(jac, rows, nvar(), rhs);
}

void Solver::remember_angles() {
    for (std::size_t j = 0; j < model_.joints.size(); ++j)
        angle_ref_[j] = joint_angle(poses_, static_cast<int>(j), angle_ref_[j]);
}

bool Solver::assemble() {
    std::vector<Pose> q = poses_;
    if (!newton(q)) return false;
    poses_ = std::move(q);
    remember_angles();
    return true;
}

void Solver::set_start_values() {
    for (std::size_t d = 0; d < model_.drivers.size(); ++d) start_[d] = driver_value(static_cast<int>(d));
    targets_ = start_;
}

std::vector<double> Solver::targets_at(double t) const {
    std::vector<double> out(start_.size());
    for (std::size_t d = 0; d < start_.size(); ++d) out[d] = start_[d] + model_.drivers[d].speed * t;
    return out;
}

bool Solver::move_to(const std::vector<double>& targets) {
    const std::size_t nd = model_.drivers.size();
    const std::vector<double> from = targets_;
    const double L = model_.size;
    // The driver rows' right-hand side for a move of the targets by f of the way.
    const auto driver_rhs = [&](double f) {
        std::vector<double> rhs(rows_, 0.0);
        for (std::size_t d = 0; d < nd; ++d)
            rhs[rows_ - nd + d] = f * (targets[d] - from[d]) * (model_.drivers[d].rotational ? L : 1.0);
        return rhs;
    };
    // Sub-steps: no body turns more than max_turn in one, by the rates now.
    const std::vector<double> whole = solve_rates(poses_, driver_rhs(1));
    double turn = 0;
    for (int b : free_) {
        const double* x = whole.data() + var_of_[b];
        turn = std::max(turn, std::sqrt(x[3] * x[3] + x[4] * x[4] + x[5] * x[5]) / L);
    }
    double step = 1.0 / std::max(1.0, std::ceil(turn / settings_.max_turn - 1e-9));
    int halvings = 0;
    double s = 0;
    while (s < 1 - 1e-12) {
        const double ds = std::min(step, 1 - s);
        // Predictor: the rates at the sub-step's start (at the move's start, those of the whole move).
        std::vector<Pose> q =
            s == 0 ? moved(poses_, whole, ds) : moved(poses_, solve_rates(poses_, driver_rhs(ds)), 1);
        for (std::size_t d = 0; d < nd; ++d) targets_[d] = from[d] + (s + ds) * (targets[d] - from[d]);
        if (newton(q)) {
            poses_ = std::move(q);
            remember_angles();
            s += ds;
            continue;
        }
        for (std::size_t d = 0; d < nd; ++d) targets_[d] = from[d] + s * (targets[d] - from[d]);
        if (halvings >= settings_.bisections) return false;
        ++halvings;
        step = ds / 2;
    }
    targets_ = targets;
    return true;
}

std::vector<Motion> Solver::motions() {
    const int n = nvar();
    const double L = model_.size;
    const std::size_t nd = model_.drivers.size();
    std::vector<double> rhs(rows_, 0.0);
    for (std::size_t d = 0; d < nd; ++d)
        rhs[rows_ - nd + d] = model_.drivers[d].speed * (model_.drivers[d].rotational ? L : 1.0);
    std::vector<double> jac;
    int jrows = 0;
    jacobian(poses_, jac, jrows);  // one Jacobian for the rates and the accelerations
    const std::vector<double> qd = least_squares(jac, jrows, n, rhs);
    // J qdd = -(d/dt J) qd: the second difference of the constraints along
    // the motion at the rates qd (the time held).
    double rate = 0;
    for (double x : qd) rate = std::max(rate, std::fabs(x));
    std::vector<double> qdd(n, 0.0);
    if (rate > 0) {
        const double h = 1e-3 * L / rate;
        std::vector<double> c0, cp, cm;
        residual(poses_, c0);
        residual(moved(poses_, qd, h), cp);
        residual(moved(poses_, qd, -h), cm);
        std::vector<double> gamma(rows_);
        for (int i = 0; i < rows_; ++i) gamma[i] = -(cp[i] - 2 * c0[i] + cm[i]) / (h * h);
        qdd = least_squares(jac, jrows, n, gamma);
    }
    std::vector<Motion> out(model_.bodies.size());
    for (int b : free_) {
        const double* v = qd.data() + var_of_[b];
        const double* a = qdd.data() + var_of_[b];
        Motion& m = out[b];
        for (int k = 0; k < 3; ++k) m.v[k] = v[k], m.w[k] = v[3 + k] / L, m.a[k] = a[k], m.alpha[k] = a[3 + k] / L;
    }
    return out;
}

std::vector<double> Solver::driver_loads() {
    const double L = model_.size;
    const std::size_t nd = model_.drivers.size();
    std::vector<double> loads(nd, 0.0);
    std::vector<double> jac;
    int jrows = 0;
    if (nd > 0) jacobian(poses_, jac, jrows);
    for (std::size_t d = 0; d < nd; ++d) {
        std::vector<double> rhs(rows_, 0.0);
        rhs[rows_ - nd + d] = model_.drivers[d].rotational ? L : 1.0;  // a unit move of this driver, the others held
        const std::vector<double> qd = least_squares(jac, jrows, nvar(), rhs);
        double work = 0;
        for (int b : free_) {
            const BodyModel& bm = model_.bodies[b];
            const double* x = qd.data() + var_of_[b];
            const Vec3 r = rotate(poses_[b].r, bm.centre);
            const Vec3 dc = add({x[0], x[1], x[2]}, cross({x[3] / L, x[4] / L, x[5] / L}, r));
            work += bm.mass * dot(model_.gravity, dc);
        }
        loads[d] = -work;
    }
    return loads;
}

double Solver::potential() const {
    double v = 0;
    for (std::size_t b = 0; b < model_.bodies.size(); ++b)
        v -= model_.bodies[b].mass * dot(model_.gravity, point_of(poses_, static_cast<int>(b), model_.bodies[b].centre));
    return v;
}

bool Solver::equilibrium() {
    for (std::size_t d = 0; d < model_.drivers.size(); ++d) targets_[d] = driver_value(static_cast<int>(d));
    if (!assemble()) return false;
    const int n = nvar();
    const double L = model_.size;
    const auto energy_of = [&](const std::vector<Pose>& q) {
        double v = 0;
        for (std::size_t b = 0; b < model_.bodies.size(); ++b)
            v -= model_.bodies[b].mass * dot(model_.gravity, point_of(q, static_cast<int>(b), model_.bodies[b].centre));
        return v;
    };
    for (int it = 0; it < settings_.statics; ++it) {
        std::vector<double> jac;
        int rows = 0;
        jacobian(poses_, jac, rows);
        // The free motions: the null space of the Jacobian.
        Eigen::MatrixXd j = Eigen::Map<const RowMatrix>(jac.data(), rows, n);
        if (rows < n) j.conservativeResize(n, n), j.bottomRows(n - rows).setZero();
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(j, Eigen::ComputeFullV);
        const Eigen::VectorXd sv = svd.singularValues();
        const double top = sv.size() > 0 ? sv(0) : 0;
        int rank = 0;
        while (rank < sv.size() && sv(rank) > 1e-9 * std::max(top, 1.0)) ++rank;
        const int k = n - rank;
        if (k == 0) return true;
        const Eigen::MatrixXd basis = svd.matrixV().rightCols(k);
        // The slope of the potential energy (-m g . c) along the unknowns.
        Eigen::VectorXd grad = Eigen::VectorXd::Zero(n);
        for (int b : free_) {
            const BodyModel& bm = model_.bodies[b];
            const Vec3 f = scaled(model_.gravity, bm.mass);
            const Vec3 m = cross(rotate(poses_[b].r, bm.centre), f);
            for (int c = 0; c < 3; ++c) grad(var_of_[b] + c) = -f[c], grad(var_of_[b] + 3 + c) = -m[c] / L;
        }
        const Eigen::VectorXd gr = basis.transpose() * grad;
        // The energy after a move z in the free motions, put back on the constraints.
        const auto energy_at = [&](const Eigen::VectorXd& z, std::vector<Pose>* keep) {
            const Eigen::VectorXd dx = basis * z;
            std::vector<Pose> q = moved(poses_, std::vector<double>(dx.data(), dx.data() + n), 1);
            if (!newton(q)) return HUGE_VAL;
            const double e = energy_of(q);
            if (keep) *keep = std::move(q);
            return e;
        };
        const double e0 = energy_of(poses_);
        const double h = 1e-3 * L;
        Eigen::MatrixXd hess(k, k);
        for (int a = 0; a < k; ++a)
            for (int b = a; b < k; ++b) {
                Eigen::VectorXd ea = Eigen::VectorXd::Zero(k), eb = Eigen::VectorXd::Zero(k);
                ea(a) = h, eb(b) = h;
                if (a == b) hess(a, a) = (energy_at(ea, nullptr) - 2 * e0 + energy_at(-ea, nullptr)) / (h * h);
                else
                    hess(a, b) = hess(b, a) = (energy_at(ea + eb, nullptr) - energy_at(ea - eb, nullptr) -
                                               energy_at(eb - ea, nullptr) + energy_at(-ea - eb, nullptr)) /
                                              (4 * h * h);
            }
        // Newton along the directions where the energy curves up; a step of
        // 0.1 L downhill along those where it curves down or is flat but
        // slopes; none along flat directions without slope (a spin that
        // moves no centre).
        if (!hess.allFinite()) return false;
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(hess);
        const Eigen::VectorXd lambda = eig.eigenvalues();
        const double big = lambda.cwiseAbs().maxCoeff();
        const double slope_floor = 1e-12 * (grad.norm() + 1);
        Eigen::VectorXd dz = Eigen::VectorXd::Zero(k);
        for (int i = 0; i < k; ++i) {
            const Eigen::VectorXd dir = eig.eigenvectors().col(i);
            const double gi = dir.dot(gr);
            if (lambda(i) > 1e-8 * big) dz -= gi / lambda(i) * dir;
            else if (std::fabs(gi) > slope_floor) dz -= (gi > 0 ? 0.1 * L : -0.1 * L) * dir;
        }
        if (dz.norm() <= settings_.tolerance) return true;
        if (dz.norm() > settings_.max_turn * L) dz *= settings_.max_turn * L / dz.norm();
        double f = 1;
        bool taken = false;
        for (int tries = 0; tries <= settings_.bisections && !taken; ++tries, f /= 2) {
            std::vector<Pose> q;
            const double e = energy_at(f * dz, &q);
            if (e <= e0 + 1e-4 * f * gr.dot(dz)) {
                poses_ = std::move(q);
                remember_angles();
                taken = true;
                if (f * dz.norm() <= settings_.tolerance) return true;
            }
        }
        if (!taken) return false;
    }
    return false;
}

std::array<double, 4> quaternion_of(const std::array<double, 9>& r) {
    std::array<double, 4> q{};
    const double tr = r[0] + r[4] + r[8];
    if (tr > 0) {
        const double s = 2 * std::sqrt(tr + 1);
        q = {s / 4, (r[7] - r[5]) / s, (r[2] - r[6]) / s, (r[3] - r[1]) / s};
    } else if (r[0] > r[4] && r[0] > r[8]) {
        const double s = 2 * std::sqrt(1 + r[0] - r[4] - r[8]);
        q = {(r[7] - r[5]) / s, s / 4, (r[1] + r[3]) / s, (r[2] + r[6]) / s};
    } else if (r[4] > r[8]) {
        const double s = 2 * std::sqrt(1 + r[4] - r[0] - r[8]);
        q = {(r[2] - r[6]) / s, (r[1] + r[3]) / s, s / 4, (r[5] + r[7]) / s};
    } else {
        const double s = 2 * std::sqrt(1 + r[8] - r[0] - r[4]);
        q = {(r[3] - r[1]) / s, (r[2] + r[6]) / s, (r[5] + r[7]) / s, s / 4};
    }
    if (q[0] < 0)
        for (double& x : q) x = -x;
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& x : q) x /= n;
    return q;
}

Vec3 rotation_vector_of(const std::array<double, 9>& r) {
    const std::array<double, 4> q = quaternion_of(r);
    const double s = std::sqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (s < 1e-300) return {0, 0, 0};
    const double angle = 2 * std::atan2(s, q[0]);
    return {q[1] / s * angle, q[2] / s * angle, q[3] / s * angle};
}

}  // namespace host::kine
