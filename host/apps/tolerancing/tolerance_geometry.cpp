// The geometry behind the tolerancing checks (tolerance_geometry.h).
#include "host/apps/tolerancing/tolerance_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/numeric/tolerances.h"

namespace host::tolerancing {
namespace {

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 unit(const Vec3& a) {
    const double n = norm(a);
    return n > 0 ? Vec3{a[0] / n, a[1] / n, a[2] / n} : a;
}

// The modelling tolerances, never below a floor that keeps the tests of
// equality meaningful when a caller set them to 0.
double distance_tolerance() { return std::max(srfc1_[0], 1e-9); }
double angle_tolerance() { return std::max(srfc1_[1], 1e-9) * std::numbers::pi / 180.0; }

// Directions within the angle tolerance of each other (either sense), and
// within it of a right angle.
bool parallel(const Vec3& a, const Vec3& b) { return std::abs(dot(a, b)) >= std::cos(angle_tolerance()); }
bool perpendicular(const Vec3& a, const Vec3& b) { return std::abs(dot(a, b)) <= std::sin(angle_tolerance()); }

bool revolved(int kind) { return kind == ZQ_SURF_CYLINDER || kind == ZQ_SURF_CONE; }

// The point's distance from the line through `at` along the unit `along`.
double off_line(const Vec3& point, const Vec3& at, const Vec3& along) {
    const Vec3 d = minus(point, at);
    const double t = dot(d, along);
    return std::sqrt(std::max(0.0, dot(d, d) - t * t));
}

// Two revolved surfaces on one axis.
bool coaxial(const FaceGeometry& a, const FaceGeometry& b) {
    return parallel(a.direction, b.direction) && off_line(b.point, a.point, a.direction) <= distance_tolerance();
}

// Two planar surfaces in one plane (either facing).
bool same_plane(const FaceGeometry& a, const FaceGeometry& b) {
    return parallel(a.direction, b.direction) &&
           std::abs(dot(minus(b.point, a.point), a.direction)) <= distance_tolerance();
}

// The geometry of every face, or none when a face has none.
std::optional<std::vector<FaceGeometry>> geometry_of(const std::vector<unsigned int>& faces) {
    std::vector<FaceGeometry> out;
    out.reserve(faces.size());
    for (unsigned int f : faces) {
        auto g = face_geometry(f);
        if (!g) return std::nullopt;
        out.push_back(*g);
    }
    return out;
}

bool all_of_kind(const std::vector<FaceGeometry>& g, int kind) {
    return std::all_of(g.begin(), g.end(), [kind](const FaceGeometry& f) { return f.kind == kind; });
}

}  // namespace

std::optional<FaceGeometry> face_geometry(unsigned int face) {
    host::kernel::SurfaceData s;
    if (face == 0 || !host::kernel::face_surface(face, &s)) return std::nullopt;
    FaceGeometry g;
    g.kind = s.kind;
    g.point = {s.origin[0], s.origin[1], s.origin[2]};
    g.direction = unit({s.axis[0], s.axis[1], s.axis[2]});
    if (s.kind == ZQ_SURF_PLANE && !s.sense) g.direction = {-g.direction[0], -g.direction[1], -g.direction[2]};
    if (s.kind == ZQ_SURF_CYLINDER || s.kind == ZQ_SURF_CONE || s.kind == ZQ_SURF_SPHERE) g.radius = s.radii[0];
    return g;
}

std::optional<double> size_of_faces(const std::vector<unsigned int>& faces) {
    const auto g = geometry_of(faces);
    if (!g || g->empty()) return std::nullopt;
    const FaceGeometry& first = g->front();
    if (all_of_kind(*g, ZQ_SURF_CYLINDER)) {
        for (const FaceGeometry& f : *g)
            if (!coaxial(first, f) || std::abs(f.radius - first.radius) > distance_tolerance()) return std::nullopt;
        return 2 * first.radius;
    }
    if (!all_of_kind(*g, ZQ_SURF_PLANE)) return std::nullopt;
    // The faces in two planes: the first face's and one other, the faces
    // of each plane facing the same way and the planes facing apart.
    const FaceGeometry* other = nullptr;
    for (const FaceGeometry& f : *g) {
        const FaceGeometry* wall = same_plane(first, f) ? &first : other;
        if (!wall) wall = other = &f;
        if (!same_plane(*wall, f) || dot(wall->direction, f.direction) < 0) return std::nullopt;
    }
    if (!other || !parallel(first.direction, other->direction) || dot(first.direction, other->direction) > 0)
        return std::nullopt;
    return std::abs(dot(minus(other->point, first.point), first.direction));
}

bool faces_coplanar(const std::vector<unsigned int>& faces) {
    const auto g = geometry_of(faces);
    if (!g || g->empty() || !all_of_kind(*g, ZQ_SURF_PLANE)) return false;
    return std::all_of(g->begin(), g->end(), [&](const FaceGeometry& f) { return same_plane(g->front(), f); });
}

std::optional<Orientation> orientation_of(const std::vector<unsigned int>& faces) {
    const auto g = geometry_of(faces);
    if (!g || g->empty()) return std::nullopt;
    const FaceGeometry& first = g->front();
    const bool axis = revolved(first.kind);
    if (!axis && first.kind != ZQ_SURF_PLANE) return std::nullopt;
    for (const FaceGeometry& f : *g) {
        if ((axis ? !revolved(f.kind) : f.kind != ZQ_SURF_PLANE) || !parallel(first.direction, f.direction))
            return std::nullopt;
    }
    return Orientation{axis, first.direction};
}

int relation_of(const std::vector<unsigned int>& feature, const std::vector<unsigned int>& datum) {
    std::vector<unsigned int> a = feature, b = datum;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
    if (!a.empty() && a == b) return TOL_RELATION_SAME;
    const auto of = orientation_of(feature);
    const auto to = orientation_of(datum);
    if (!of || !to) return TOL_RELATION_NONE;
    const bool along = parallel(of->direction, to->direction);
    const bool across = perpendicular(of->direction, to->direction);
    if (!along && !across) return TOL_RELATION_INCLINED;
    // A plane and an axis: the axis runs along the plane when it is across
    // the plane's normal.
    const bool same_kind = of->axis == to->axis;
    return along == same_kind ? TOL_RELATION_PARALLEL : TOL_RELATION_PERPENDICULAR;
}

bool stepped_faces(const std::vector<unsigned int>& faces) {
    const auto g = geometry_of(faces);
    if (!g) return false;
    const FaceGeometry* axis = nullptr;
    int cylinders = 0;
    for (const FaceGeometry& f : *g) {
        if (f.kind == ZQ_SURF_CYLINDER) {
            if (axis && !coaxial(*axis, f)) return false;
            if (!axis) axis = &f;
            ++cylinders;
        } else if (f.kind != ZQ_SURF_PLANE) {
            return false;
        }
    }
    if (cylinders < 2) return false;
    return std::all_of(g->begin(), g->end(), [&](const FaceGeometry& f) {
        return f.kind != ZQ_SURF_PLANE || parallel(f.direction, axis->direction);
    });
}

bool has_depth(const std::vector<unsigned int>& faces) {
    const auto g = geometry_of(faces);
    if (!g || g->empty()) return false;
    if (all_of_kind(*g, ZQ_SURF_PLANE)) return true;
    const FaceGeometry* axis = nullptr;
    bool floor = false;
    for (const FaceGeometry& f : *g) {
        if (f.kind == ZQ_SURF_CYLINDER) {
            if (axis && !coaxial(*axis, f)) return false;
            if (!axis) axis = &f;
        } else if (f.kind != ZQ_SURF_PLANE) {
            return false;
        }
    }
    for (const FaceGeometry& f : *g)
        if (f.kind == ZQ_SURF_PLANE) {
            if (!parallel(f.direction, axis->direction)) return false;
            floor = true;
        }
    return floor;
}

}  // namespace host::tolerancing
