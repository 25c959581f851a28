// The geometry behind the tolerancing checks (tolerance_geometry.h).
#include "host/apps/tolerancing/tolerance_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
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

// ---- Measures of the kernel --------------------------------------------

// The kernel entity's extreme point along the unit direction.
Vec3 extreme_point(int entity, const Vec3& along) {
    double p[3] = {0, 0, 0};
    ZQ_ENTITY_ask_extreme(entity, along.data(), p);
    return {p[0], p[1], p[2]};
}

// How far the kernel entity reaches along the unit direction: its extreme
// point's position along it.
double reach(int entity, const Vec3& along) { return dot(extreme_point(entity, along), along); }

Vec3 reversed(const Vec3& a) { return {-a[0], -a[1], -a[2]}; }

// The kernel entities of the class connected to the entity; a kernel
// failure raises its code.
std::vector<int> connected(int entity, int cls) {
    int* raw = nullptr;
    int count = 0;
    const int code = KI_idcoen_sm(entity, cls, &raw, &count);
    // Given back by hand, not by a holder: a release that fails raises to
    // the caller (a destructor must not).
    std::vector<int> out = raw ? std::vector<int>(raw, raw + count) : std::vector<int>{};
    if (raw) SM_free(raw);
    if (code != 0) ERROR_raise("tolerancing", 0, code, "the kernel cannot list the entities next to %d", entity);
    return out;
}

// The kernel faces next to the faces (sharing an edge with one of them),
// the faces themselves left out, each once.
std::vector<int> faces_next_to(const std::vector<int>& faces) {
    std::vector<int> out;
    for (int f : faces)
        for (int e : connected(f, ZQ_CLASS_EDGE))
            for (int n : connected(e, ZQ_CLASS_FACE))
                if (std::find(faces.begin(), faces.end(), n) == faces.end() &&
                    std::find(out.begin(), out.end(), n) == out.end())
                    out.push_back(n);
    return out;
}

// A hole's cylinders: their kernel faces, the axis (the first one's) and the
// narrowest radius.
struct Hole {
    std::vector<int> walls;  // kernel faces
    FaceGeometry axis;
    double narrowest = 0;

    // How far the cylinders reach along the unit direction.
    double reach_along(const Vec3& along) const {
        double top = -std::numeric_limits<double>::infinity();
        for (int w : walls) top = std::max(top, reach(w, along));
        return top;
    }
    // How far the cylinders rise above the plane along its outward normal:
    // positive when the plane is a bottom of the hole.
    double above(const FaceGeometry& plane) const {
        return reach_along(plane.direction) - dot(plane.point, plane.direction);
    }
    // True when no cylinder runs on past the plane against its normal: the
    // hole ends there.
    bool ends_at(const FaceGeometry& plane) const {
        return -reach_along(reversed(plane.direction)) >= dot(plane.point, plane.direction) - distance_tolerance();
    }
    // The length the cylinders run along the axis, when the cone is a
    // drill tip at one end of them: on the axis, beyond one end, its far
    // end narrower than the cylinders.
    std::optional<double> to_tip(int cone) const {
        const Vec3& a = axis.direction;
        const double hi = reach_along(a), lo = -reach_along(reversed(a));
        const double tol = distance_tolerance();
        Vec3 away{};
        if (reach(cone, a) <= lo + tol)
            away = reversed(a);
        else if (-reach(cone, reversed(a)) >= hi - tol)
            away = a;
        else
            return std::nullopt;
        if (off_line(extreme_point(cone, away), axis.point, a) >= narrowest - tol) return std::nullopt;
        return hi - lo;
    }
};

// The depth of a hole of the faces (depth_of_faces); none when the faces
// make no hole or the hole has no bottom.
std::optional<double> hole_depth(const std::vector<unsigned int>& faces, const std::vector<FaceGeometry>& g) {
    Hole hole;
    std::vector<FaceGeometry> planes;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (g[i].kind == ZQ_SURF_PLANE) {
            planes.push_back(g[i]);
            continue;
        }
        if (g[i].kind != ZQ_SURF_CYLINDER) return std::nullopt;
        if (hole.walls.empty()) {
            hole.axis = g[i];
            hole.narrowest = g[i].radius;
        }
        const int kernel_face = host::kernel::face_of_object(faces[i]);
        if (kernel_face == 0 || !coaxial(hole.axis, g[i]) || !faces_its_axis(faces[i])) return std::nullopt;
        hole.walls.push_back(kernel_face);
        hole.narrowest = std::min(hole.narrowest, g[i].radius);
    }
    for (const FaceGeometry& p : planes)
        if (!parallel(p.direction, hole.axis.direction)) return std::nullopt;

    const double tol = distance_tolerance();
    std::optional<double> deepest;
    const auto bottom = [&](const FaceGeometry& p) {
        const double depth = hole.above(p);
        if (depth > tol && (!deepest || depth > *deepest)) deepest = depth;
    };
    for (const FaceGeometry& p : planes) bottom(p);
    if (deepest) return deepest;

    // Not among the faces: the bottom next to the cylinders in the body,
    // where the hole ends (not a shoulder that a narrower cylinder passes).
    std::vector<int> tips;
    for (int n : faces_next_to(hole.walls)) {
        const auto ng = face_geometry(host::kernel::object_of(n));
        if (!ng) continue;
        if (ng->kind == ZQ_SURF_PLANE && parallel(ng->direction, hole.axis.direction)) {
            if (hole.ends_at(*ng)) bottom(*ng);
        } else if (ng->kind == ZQ_SURF_CONE && coaxial(hole.axis, *ng)) {
            tips.push_back(n);
        }
    }
    if (deepest) return deepest;
    for (int cone : tips)
        if (const auto length = hole.to_tip(cone)) return length;
    return std::nullopt;
}

// The depth of planar faces (depth_of_faces).
std::optional<double> planar_depth(const std::vector<unsigned int>& faces, const std::vector<FaceGeometry>& g) {
    if (g.size() < 2) return std::nullopt;
    const double tol = distance_tolerance();
    // A floor: every other face across it, the walls rising above it.
    std::optional<double> floor_depth;
    int floors = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
        const Vec3& n = g[i].direction;
        bool across = true;
        for (std::size_t j = 0; j < g.size() && across; ++j)
            across = j == i || perpendicular(g[j].direction, n);
        if (!across) continue;
        double top = -std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < g.size(); ++j) {
            if (j == i) continue;
            const int wall = host::kernel::face_of_object(faces[j]);
            if (wall == 0) return std::nullopt;
            top = std::max(top, reach(wall, n));
        }
        const double depth = top - dot(g[i].point, n);
        if (depth > tol) {
            ++floors;
            floor_depth = depth;
        }
    }
    // Two floors: the faces only make a corner (a floor and one wall).
    if (floors == 1) return floor_depth;
    // Two levels facing one way.
    const FaceGeometry& first = g.front();
    const FaceGeometry* other = nullptr;
    for (const FaceGeometry& f : g) {
        if (!parallel(first.direction, f.direction) || dot(first.direction, f.direction) < 0) return std::nullopt;
        if (same_plane(first, f)) continue;
        if (other && !same_plane(*other, f)) return std::nullopt;
        other = &f;
    }
    if (!other) return std::nullopt;
    return std::abs(dot(minus(other->point, first.point), first.direction));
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
    if (all_of_kind(*g, ZQ_SURF_CYLINDER)) return depth_of_faces(faces).has_value();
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

std::optional<double> distance_between(const std::vector<unsigned int>& one, const std::vector<unsigned int>& two) {
    std::optional<double> nearest;
    for (unsigned int a : one) {
        const int fa = host::kernel::face_of_object(a);
        if (fa == 0) continue;
        for (unsigned int b : two) {
            const int fb = host::kernel::face_of_object(b);
            if (fb == 0) continue;
            double d = 0, pa[3], pb[3];
            ZQ_ENTITY_ask_min_distance(fa, fb, &d, pa, pb);
            if (!nearest || d < *nearest) nearest = d;
        }
    }
    return nearest;
}

bool faces_its_axis(unsigned int face) {
    const int f = host::kernel::face_of_object(face);
    if (f == 0) return false;
    int type = 0, sense = 1;
    double at[3], axis[3], radius = 0, radius2 = 0;
    ZQ_FACE_ask_data(f, &type, at, axis, &radius, &radius2, &sense);
    if (type != ZQ_SURF_CYLINDER) return false;
    double box[4];
    ZQ_FACE_ask_uv_box(f, box);
    double out[18], normal[3];
    ZQ_SURF_eval(f, (box[0] + box[1]) / 2, (box[2] + box[3]) / 2, 0, out, normal);
    // From the axis out to the point: a hole's normal runs against it.
    const Vec3 a = unit({axis[0], axis[1], axis[2]});
    const Vec3 d = minus({out[0], out[1], out[2]}, {at[0], at[1], at[2]});
    const double t = dot(d, a);
    const Vec3 radial{d[0] - t * a[0], d[1] - t * a[1], d[2] - t * a[2]};
    return dot(radial, {normal[0], normal[1], normal[2]}) < 0;
}

std::optional<double> depth_of_faces(const std::vector<unsigned int>& faces) {
    const auto g = geometry_of(faces);
    if (!g || g->empty()) return std::nullopt;
    if (all_of_kind(*g, ZQ_SURF_PLANE)) return planar_depth(faces, *g);
    return hole_depth(faces, *g);
}

}  // namespace host::tolerancing
