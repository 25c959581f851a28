// The least-squares method on problems with known minima, and the rigid
// fit of relations against placements worked out by hand.
#include "host/numeric/rigid_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using hostnum::Geometry;
using hostnum::Relation;
using hostnum::RelationSpec;
using hostnum::RigidFit;
using hostnum::Shape;

TEST(LevenbergMarquardt, FindsTheMinimaOfKnownProblems) {
    // Rosenbrock's valley as residuals: zero at (1, 1).
    double x[2] = {-1.2, 1.0};
    const auto rosen = [](const double* v, double* r) {
        r[0] = 10 * (v[1] - v[0] * v[0]);
        r[1] = 1 - v[0];
    };
    hostnum::LmResult a = hostnum::levenberg_marquardt(2, 2, rosen, x);
    EXPECT_TRUE(a.converged);
    EXPECT_NEAR(x[0], 1, 1e-9);
    EXPECT_NEAR(x[1], 1, 1e-9);
    EXPECT_LT(a.max_residual, 1e-9);

    // Three readings of one length, 7, 10 and 16: the mean 11, residuals
    // -4, -1, 5 at the minimum.
    double y = 0.5;
    const auto mean = [](const double* v, double* r) {
        r[0] = v[0] - 7;
        r[1] = v[0] - 10;
        r[2] = v[0] - 16;
    };
    hostnum::LmResult b = hostnum::levenberg_marquardt(1, 3, mean, &y);
    EXPECT_TRUE(b.converged);
    EXPECT_NEAR(y, 11, 1e-9);
    EXPECT_NEAR(b.max_residual, 5, 1e-9);

    // A residual without a minimum within the iterations: r = exp(-x) is
    // never zero and flattens out; two iterations do not settle it.
    double z = 0;
    hostnum::LmOptions few;
    few.max_iterations = 2;
    const auto tail = [](const double* v, double* r) { r[0] = std::exp(-v[0]); };
    EXPECT_FALSE(hostnum::levenberg_marquardt(1, 1, tail, &z, few).converged);
}

Geometry plane(double px, double py, double pz, double nx, double ny, double nz) {
    return {Shape::plane, {px, py, pz}, {nx, ny, nz}, 0};
}
Geometry line(double px, double py, double pz, double dx, double dy, double dz, Shape s = Shape::line, double r = 0) {
    return {s, {px, py, pz}, {dx, dy, dz}, r};
}
Geometry point(double px, double py, double pz, Shape s = Shape::point, double r = 0) {
    return {s, {px, py, pz}, {0, 0, 1}, r};
}

// A rigid placement: rotation by `deg` about the unit axis, then a shift.
struct Place {
    double axis[3];
    double deg;
    double shift[3];
    void rows(double R[9]) const {
        const double a = deg * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a), v = 1 - c;
        const double x = axis[0], y = axis[1], z = axis[2];
        const double m[9] = {c + x * x * v,     x * y * v - z * s, x * z * v + y * s, y * x * v + z * s, c + y * y * v,
                             y * z * v - x * s, z * x * v - y * s, z * y * v + x * s, c + z * z * v};
        for (int i = 0; i < 9; ++i) R[i] = m[i];
    }
    Geometry operator()(Geometry g) const {
        double R[9];
        rows(R);
        double p[3], d[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = R[3 * i] * g.point[0] + R[3 * i + 1] * g.point[1] + R[3 * i + 2] * g.point[2] + shift[i];
            d[i] = R[3 * i] * g.direction[0] + R[3 * i + 1] * g.direction[1] + R[3 * i + 2] * g.direction[2];
        }
        for (int i = 0; i < 3; ++i) {
            g.point[i] = p[i];
            g.direction[i] = d[i];
        }
        return g;
    }
};

void move_point(const RigidFit& f, const double in[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = f.transform[4 * i] * in[0] + f.transform[4 * i + 1] * in[1] + f.transform[4 * i + 2] * in[2] +
                 f.transform[4 * i + 3];
}
void move_direction(const RigidFit& f, const double in[3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = f.transform[4 * i] * in[0] + f.transform[4 * i + 1] * in[1] + f.transform[4 * i + 2] * in[2];
}

RelationSpec rel(Relation r, Geometry from, Geometry to, double value = 0, int sub = 0) {
    RelationSpec s;
    s.relation = r;
    s.from = from;
    s.to = to;
    s.value = value;
    s.sub_type = sub;
    return s;
}

struct FitCase {
    std::string name;
    std::vector<RelationSpec> relations;
    int outcome;
    int translations, rotations;
    std::function<void(const RigidFit&)> check;  // the placement found
};

// The peg somewhere: a shank of radius 5 along its z from 0 to 30 and a
// head above it; its shoulder is the head's underside at z = 30, facing -z.
const Place kPeg{{0.6, 0, 0.8}, 63, {210, -40, 75}};

std::vector<FitCase> fit_cases() {
    std::vector<FitCase> cases;
    // The peg in the block's hole: the hole's axis at x = 50, y = 25, the
    // block's top face at z = 20.
    cases.push_back({"peg in hole",
                     {rel(Relation::align, kPeg(line(0, 0, 0, 0, 0, 1, Shape::cylinder, 5)),
                          line(50, 25, 0, 0, 0, 1, Shape::cylinder, 5)),
                      rel(Relation::mate, kPeg(plane(3, 6, 30, 0, 0, -1)), plane(0, 0, 20, 0, 0, 1))},
                     1, 0, 1, [](const RigidFit& f) {
                         const Geometry shoulder = kPeg(point(0, 0, 30)), tip = kPeg(point(0, 0, 0));
                         double s[3], t[3];
                         move_point(f, shoulder.point, s);
                         move_point(f, tip.point, t);
                         EXPECT_NEAR(s[0], 50, 1e-7);
                         EXPECT_NEAR(s[1], 25, 1e-7);
                         EXPECT_NEAR(s[2], 20, 1e-7);
                         EXPECT_NEAR(t[2], -10, 1e-7);  // the shank goes down into the hole
                         EXPECT_NEAR(std::fabs(f.rotation[0][2]), 1, 1e-9);
                         EXPECT_NEAR(f.point[0], 50, 1e-6);
                         EXPECT_NEAR(f.point[1], 25, 1e-6);
                     }});
    // A 10 x 20 x 30 block turned and moved, mated on its three low faces
    // into the corner of the coordinate planes.
    const Place b{{0, 0.6, 0.8}, 41, {-7, 13, 22}};
    cases.push_back({"block into a corner",
                     {rel(Relation::mate, b(plane(0, 4, 9, -1, 0, 0)), plane(0, 0, 0, 1, 0, 0)),
                      rel(Relation::mate, b(plane(3, 0, 9, 0, -1, 0)), plane(0, 0, 0, 0, 1, 0)),
                      rel(Relation::mate, b(plane(3, 4, 0, 0, 0, -1)), plane(0, 0, 0, 0, 0, 1))},
                     1, 0, 0, [b](const RigidFit& f) {
                         const Geometry far = b(point(10, 20, 30));
                         double q[3];
                         move_point(f, far.point, q);
                         EXPECT_NEAR(q[0], 10, 1e-7);
                         EXPECT_NEAR(q[1], 20, 1e-7);
                         EXPECT_NEAR(q[2], 30, 1e-7);
                     }});
    // A block 20 thick between a floor and a ceiling 10 apart.
    cases.push_back({"too thick between two faces",
                     {rel(Relation::mate, plane(0, 0, 40, 0, 0, -1), plane(0, 0, 0, 0, 0, 1)),
                      rel(Relation::mate, plane(0, 0, 60, 0, 0, 1), plane(0, 0, 10, 0, 0, -1))},
                     2, 2, 1, [](const RigidFit& f) {
                         EXPECT_NEAR(f.max_residual, 5, 1e-7);  // each face 5 off
                         EXPECT_NEAR(f.transform[11], -45, 1e-7);
                     }});
    // A face 12 from a fixed face, the two facing the same way.
    cases.push_back({"distance between faces",
                     {rel(Relation::distance, plane(4, 4, 3, 0.28, 0, 0.96), plane(0, 0, 7, 0, 0, 1), 12)},
                     1, 2, 1, [](const RigidFit& f) {
                         double p[3], n[3];
                         const double p0[3] = {4, 4, 3}, n0[3] = {0.28, 0, 0.96};
                         move_point(f, p0, p);
                         move_direction(f, n0, n);
                         EXPECT_NEAR(p[2], 19, 1e-7);
                         EXPECT_NEAR(std::fabs(n[2]), 1, 1e-9);
                     }});
    // 37 degrees between two normals; and signed about an axis.
    cases.push_back({"angle", {rel(Relation::angle, plane(0, 0, 0, 1, 0, 0), plane(0, 0, 0, 0, 1, 0), 37, 1)}, 1,
                     3, 2, [](const RigidFit& f) {
                         double n[3];
                         const double n0[3] = {1, 0, 0};
                         move_direction(f, n0, n);
                         EXPECT_NEAR(n[1], std::cos(37 * std::numbers::pi / 180), 1e-9);
                     }});
    {
        RelationSpec s = rel(Relation::angle, line(0, 0, 0, 1, 0, 0), line(0, 0, 0, 1, 0, 0), 37, 0);
        s.second_to = line(0, 0, 0, 0, 0, 1);
        cases.push_back({"signed angle", {s}, 1, 3, 2, [](const RigidFit& f) {
                             double d[3];
                             const double d0[3] = {1, 0, 0};
                             move_direction(f, d0, d);
                             const double a = std::atan2(d[1], d[0]) * 180 / std::numbers::pi;
                             EXPECT_NEAR(a, 37, 1e-6);
                         }});
    }
    // A face midway between two fixed faces at x = 10 and x = 34.
    {
        RelationSpec s = rel(Relation::centre, plane(3, 1, 1, 1, 0, 0), plane(10, 0, 0, 1, 0, 0), 0, 1);
        s.second_to = plane(34, 0, 0, -1, 0, 0);
        cases.push_back({"centred between faces", {s}, 1, 2, 1, [](const RigidFit& f) {
                             double p[3];
                             const double p0[3] = {3, 1, 1};
                             move_point(f, p0, p);
                             EXPECT_NEAR(p[0], 22, 1e-7);
                         }});
    }
    // A ball of radius 4 resting on the plane z = 5 (from above).
    cases.push_back({"ball on a plane",
                     {rel(Relation::tangent, point(1, 2, 30, Shape::sphere, 4), plane(0, 0, 5, 0, 0, 1))}, 1, 2, 3,
                     [](const RigidFit& f) { EXPECT_NEAR(f.transform[11], 9 - 30, 1e-7); }});
    // A pin parallel to an axis keeps every move and the turn about it; it
    // starts square to the axis, where no small turn helps at first.
    cases.push_back({"parallel axes", {rel(Relation::parallel, line(0, 0, 0, 0, 1, 1), line(5, 5, 5, 1, 0, 0))}, 1,
                     3, 1, [](const RigidFit& f) { EXPECT_NEAR(std::fabs(f.rotation[0][0]), 1, 1e-9); }});
    cases.push_back({"perpendicular faces",
                     {rel(Relation::perpendicular, plane(0, 0, 0, 0.6, 0.8, 0), plane(5, 5, 5, 0.6, 0.8, 0))}, 1, 3,
                     2, [](const RigidFit&) {}});
    // Refused: an angle needs two directions; a centre needs its sub-type;
    // a non-finite value; no relation at all.
    cases.push_back({"angle to a point", {rel(Relation::angle, point(0, 0, 0), plane(0, 0, 0, 0, 0, 1), 30, 1)}, 0,
                     0, 0, [](const RigidFit&) {}});
    cases.push_back({"centre without sub-type", {rel(Relation::centre, point(0, 0, 0), point(1, 1, 1), 0, 0)}, 0, 0,
                     0, [](const RigidFit&) {}});
    cases.push_back({"distance of no value",
                     {rel(Relation::distance, point(0, 0, 0), point(1, 1, 1), std::nan(""))}, 0, 0, 0,
                     [](const RigidFit&) {}});
    cases.push_back({"nothing", {}, 0, 0, 0, [](const RigidFit&) {}});
    return cases;
}

TEST(RigidFit, PlacesTheBodyAsWorkedOutByHand) {
    for (const FitCase& c : fit_cases()) {
        SCOPED_TRACE(c.name);
        const RigidFit f = hostnum::fit_rigid_motion(c.relations);
        EXPECT_EQ(f.outcome, c.outcome);
        EXPECT_EQ(f.translations, c.translations);
        EXPECT_EQ(f.rotations, c.rotations);
        if (c.outcome == 0) {
            for (int i = 0; i < 16; ++i) EXPECT_EQ(f.transform[i], (i % 5 == 0) ? 1.0 : 0.0);
            continue;
        }
        // The motion is rigid.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double s = 0;
                for (int k = 0; k < 3; ++k) s += f.transform[4 * i + k] * f.transform[4 * j + k];
                EXPECT_NEAR(s, i == j ? 1 : 0, 1e-9);
            }
        c.check(f);
    }
}

}  // namespace
