// Datum features that the update rebuilds, their references and sense, and
// plain planes (host/apps/modeling/datum/datum_features.h).
#include "host/apps/modeling/datum/datum_features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/modeling/bodyops/datums.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/kind_check.h"
#include "host/model/feature/profiles.h"
#include "host/numeric/curves.h"
#include "host/numeric/linalg.h"
#include "host/numeric/v3.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

HOST_CODE_TEXTS(HOST_DATUM_CODES);

namespace {

using host::Call;
using hostnum::V3;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace ho = host::objects;
namespace hp = host::profiles;

constexpr double kTolerance = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// The feature kinds, in the numbering of the part file.
enum class Kind : std::uint8_t { abs_axis = 0, abs_plane = 1, rel_axis = 2, rel_plane = 3, frenet = 4 };
constexpr const char* kKindNames[] = {"ABSOLUTE_DATUM_AXIS", "ABSOLUTE_DATUM_PLANE", "RELATIVE_DATUM_AXIS",
                                      "RELATIVE_DATUM_PLANE", "FRENET_DATUM_AXIS"};
bool is_axis(Kind k) { return k == Kind::abs_axis || k == Kind::rel_axis || k == Kind::frenet; }

// A reference as the datum keeps it: the object named (a face or edge
// followed through its persistent reference), its kind and how it is taken.
struct Ref {
    tag_t object = 0;
    tag_t persistent = 0;  // face or edge reference; 0 for another object or not made yet
    int topology = 0;      // 1 a face, 2 an edge (followed through `persistent`)
    int kind = DATUM_REF_NONE;
    int taken = 0;
    int constraint = 0;
};

struct DatumRow {
    Kind kind = Kind::abs_axis;
    int sense = 0;
    int construction = 0;
    int selector = 0;
    double value = 0;
    int side = 0;
    int frenet_kind = 0;
    tag_t point = 0;  // Frenet: the point on the curve, 0 for its start
    tag_t curve = 0;  // Frenet: the curve (a reference: objects[0]); reference: objects[1]
    std::array<Ref, DATUM_MAX_REFS> refs{};
    int n_refs = 0;
    double base_point[3] = {};  // absolute datums
    double base_dir[3] = {};
    tag_t datum = 0;  // the datum object
    // Made fixed (DATUM_convert_to_fixed_datum): the datum keeps the place
    // it had then (base point and direction) and follows no reference.
    bool fixed = false;
};
host::TagTable<DatumRow>& rows() {
    static auto* const t = new host::TagTable<DatumRow>("datum features");
    return *t;
}
const bool registered = (rows(), true);

// ---- vectors ----

V3 unit(V3 v) {
    const double n = hostnum::norm(v);
    return n > 0 ? (1.0 / n) * v : V3{};
}
bool is_zero(V3 v) { return hostnum::dot(v, v) <= 1e-20; }

// A datum's place: a point and a unit direction.
struct Place {
    V3 p, d;
};

// ---- references ----

int subtype_of(tag_t o) {
    const ho::Object* obj = ho::find(o);
    return obj ? obj->subtype : -1;
}
bool is_face(tag_t o) { return ES_ask_entity_type(o) == HOST_TYPE_SOLID && subtype_of(o) == HOST_SUBTYPE_FACE; }
bool is_edge(tag_t o) { return ES_ask_entity_type(o) == HOST_TYPE_SOLID && subtype_of(o) == HOST_SUBTYPE_EDGE; }

// The object a reference names now (a face or edge through its persistent
// reference); 0 when it has gone.
tag_t object_now(const Ref& r) {
    if (r.topology == 0 || r.persistent == 0) return ho::is_alive(r.object) ? r.object : 0;
    return r.topology == 1 ? FREF_ask_face_of_fref(r.persistent) : EREF_ask_edge_of_eref(r.persistent);
}

// What an object is, as a reference: its kind and geometry.
struct Geo {
    int kind = DATUM_REF_NONE;
    V3 p, d;
    double r = 0;
    tag_t curve = 0;  // kind 8: the curve object
    // A cone: its apex, the way it opens from there, its half angle and
    // the rims of its face (centre and radius at each end).
    V3 apex, opens;
    double half = 0;
    std::array<V3, 2> rim_centre{};
    std::array<double, 2> rim_radius{};
};

Geo face_geo(tag_t face, int taken) {
    Geo g;
    const int k = ES_solid_ask_fermalith_tag(face);
    if (k == 0) return g;
    int type = 0, sense = 1;
    double p[3], d[3], r = 0, r2 = 0;
    ZQ_FACE_ask_data(k, &type, p, d, &r, &r2, &sense);
    g.p = V3::load(p);
    g.d = unit(V3::load(d));
    g.r = r;
    switch (type) {
        case ZQ_SURF_PLANE:
            g.kind = DATUM_REF_PLANAR;
            if (sense < 0) g.d = -g.d;
            break;
        case ZQ_SURF_CYLINDER: g.kind = taken == 2 ? DATUM_REF_STRAIGHT : DATUM_REF_CYLINDER; break;
        case ZQ_SURF_CONE: {
            g.kind = taken == 2 ? DATUM_REF_STRAIGHT : DATUM_REF_CONE;
            // r2 is the signed half angle: the radius at v along a ruling
            // is r + v sin(r2), at v cos(r2) along the axis.
            const double a = r2;
            if (std::fabs(std::sin(a)) <= 1e-12) return Geo{};
            g.half = std::fabs(a);
            g.opens = a > 0 ? g.d : -g.d;
            g.apex = g.p - (r / std::tan(a)) * g.d;
            double box[4];
            ZQ_FACE_ask_uv_box(k, box);
            for (int i = 0; i < 2; ++i) {
                const double v = box[2 + i];
                g.rim_centre[static_cast<std::size_t>(i)] = g.p + (v * std::cos(a)) * g.d;
                g.rim_radius[static_cast<std::size_t>(i)] = std::fabs(r + v * std::sin(a));
            }
            break;
        }
        case ZQ_SURF_SPHERE: g.kind = taken == 1 ? DATUM_REF_POINT : DATUM_REF_SPHERE; break;
        default: break;
    }
    return g;
}

Geo circle_geo(V3 centre, V3 axis, double radius, int taken) {
    Geo g;
    g.p = centre;
    g.d = unit(axis);
    g.r = radius;
    g.kind = taken == 1 ? DATUM_REF_POINT : taken == 2 ? DATUM_REF_STRAIGHT : DATUM_REF_CIRCLE;
    return g;
}

Geo geo_of(tag_t o, int taken) {
    Geo g;
    if (o == 0 || !ho::is_alive(o)) return g;
    double p[3], d[3];
    const int type = ES_ask_entity_type(o);
    if (type == HOST_TYPE_PLANE || type == HOST_TYPE_DATUM_PLANE || type == HOST_TYPE_DATUM_AXIS) {
        if (!hp::direction_data(o, p, d)) return g;
        g.p = V3::load(p);
        g.d = V3::load(d);
        g.kind = type == HOST_TYPE_DATUM_AXIS ? DATUM_REF_STRAIGHT : DATUM_REF_PLANAR;
        return g;
    }
    if (type == HOST_TYPE_POINT) {
        ES_ask_coordinates_of_point(o, p);
        g.p = V3::load(p);
        g.kind = DATUM_REF_POINT;
        return g;
    }
    if (type == HOST_TYPE_LINE) {
        ES_ask_coordinates_of_line(o, p, d);
        g.p = V3::load(p);
        g.d = unit(V3::load(d) - g.p);
        if (!is_zero(g.d)) g.kind = DATUM_REF_STRAIGHT;
        return g;
    }
    if (type == HOST_TYPE_ARC) {
        const host::curves::Entity* e = host::curves::find(o);
        if (!e) return g;
        // {start, end, centre in the matrix's frame, radius}; the matrix's
        // rows are its X, Y and Z axes.
        double data[6], m[9];
        ES_ask_data_of_arc(o, data);
        host::curves::matrix_values(*e, m);
        V3 centre;
        for (int i = 0; i < 3; ++i)
            (i == 0 ? centre.x : i == 1 ? centre.y : centre.z) = data[2] * m[i] + data[3] * m[3 + i] + data[4] * m[6 + i];
        return circle_geo(centre, V3{m[6], m[7], m[8]}, data[5], taken);
    }
    if (type == HOST_TYPE_CONIC || type == HOST_TYPE_SPLINE) {
        g.kind = DATUM_REF_CURVE;
        g.curve = o;
        return g;
    }
    if (is_face(o)) return face_geo(o, taken);
    if (is_edge(o)) {
        const int k = ES_solid_ask_fermalith_tag(o);
        if (k == 0) return g;
        int ctype = 0;
        double r = 0;
        ZQ_EDGE_ask_curve_data(k, &ctype, p, d, &r);
        if (ctype == ZQ_CURVE_LINE) {
            g.p = V3::load(p);
            g.d = unit(V3::load(d));
            g.kind = DATUM_REF_STRAIGHT;
        } else if (ctype == ZQ_CURVE_CIRCLE) {
            return circle_geo(V3::load(p), V3::load(d), r, taken);
        } else {
            g.kind = DATUM_REF_CURVE;
            g.curve = o;
        }
    }
    return g;
}

Geo geo_now(const Call& call, const Ref& r) {
    const tag_t o = object_now(r);
    const Geo g = geo_of(o, r.taken);
    if (o == 0 || g.kind != r.kind) call.fail(FEAT_ERR_BAD_REFERENCE, "a reference of the datum has gone or changed");
    return g;
}

// ---- constructions ----

[[noreturn]] void no_construction(const Call& call, int c) {
    call.fail(FEAT_ERR_DATUM_CONSTRUCTION, "no datum of construction %d from these references", c);
}
[[noreturn]] void no_solution(const Call& call, const char* what) {
    call.fail(FEAT_ERR_DATUM_GEOMETRY, "%s", what);
}

// The references of the kinds asked, in that order, from the first two.
std::pair<Geo, Geo> pair_of(const std::vector<Geo>& g, int first, int second) {
    if (g.size() >= 2 && g[0].kind == second && g[1].kind == first) return {g[1], g[0]};
    return {g[0], g.size() >= 2 ? g[1] : Geo{}};
}

bool parallel(V3 a, V3 b) { return hostnum::norm(hostnum::cross(unit(a), unit(b))) <= 1e-9; }

// The curve's parameter where it crosses the plane the n-th time from its
// start (n from 1).
struct Crossing {
    double t;
    V3 q;
};
Crossing crossing_at(const Call& call, tag_t curve, V3 p, V3 n, int which) {
    const auto c = host::curves::curve_of(curve);
    if (!c) no_solution(call, "the curve has no geometry");
    double lim[2];
    hostnum::curve_limits(c->record(), lim);
    const auto dist = [&](double t) {
        double q[3];
        hostnum::curve_evaluate(c->record(), 0, t, q, nullptr);
        return hostnum::dot(V3::load(q) - p, n);
    };
    constexpr int kSteps = 256;
    double a = lim[0], fa = dist(a);
    int seen = 0;
    // The step past the end stands for the curve's end point alone (a
    // closed curve's end is its start, counted already).
    const int steps = kSteps + (hostnum::curve_is_periodic(c->record()) ? 0 : 1);
    for (int i = 1; i <= steps; ++i) {
        const double b = i > kSteps ? lim[1] : lim[0] + (lim[1] - lim[0]) * i / kSteps, fb = dist(b);
        // A crossing at a step's end is counted once: by the step it starts.
        if (std::fabs(fa) <= kTolerance || (fa * fb < 0 && std::fabs(fb) > kTolerance)) {
            if (++seen == which) {
                double lo = a, hi = b, flo = fa;
                for (int k = 0; k < 100 && std::fabs(flo) > kTolerance * 1e-3; ++k) {
                    const double mid = 0.5 * (lo + hi), fm = dist(mid);
                    if (flo * fm <= 0) {
                        hi = mid;
                    } else {
                        lo = mid;
                        flo = fm;
                    }
                }
                double q[3];
                hostnum::curve_evaluate(c->record(), 0, lo, q, nullptr);
                return {lo, V3::load(q)};
            }
        }
        a = b;
        fa = fb;
    }
    no_solution(call, "the curve does not cross the plane so often");
}

V3 crossing(const Call& call, tag_t curve, V3 p, V3 n) { return crossing_at(call, curve, p, n, 1).q; }

// The curve's unit tangent at t.
V3 tangent_at(const Call& call, tag_t curve, double t) {
    const auto c = host::curves::curve_of(curve);
    double q[3], d1[3];
    hostnum::curve_evaluate(c->record(), 1, t, q, d1);
    const V3 d = V3::load(d1);
    if (is_zero(d)) no_solution(call, "the curve has no tangent there");
    return unit(d);
}

Place build_axis(const Call& call, int c, const std::vector<Geo>& g) {
    switch (c) {
        case 1: {
            const Geo& l = g[0].kind == DATUM_REF_STRAIGHT ? g[0] : g[1];
            return {l.p, l.d};
        }
        case 2: {
            const Geo& s = g[0].kind != DATUM_REF_NONE ? g[0] : g[1];
            if (s.kind == DATUM_REF_SPHERE) no_construction(call, c);
            return {s.p, s.d};
        }
        case 3: {
            const V3 n1 = g[0].d, n2 = g[1].d;
            const V3 d = hostnum::cross(n1, n2);
            if (is_zero(d) || parallel(n1, n2)) no_solution(call, "parallel planes do not meet");
            const double h1 = hostnum::dot(n1, g[0].p), h2 = hostnum::dot(n2, g[1].p), c12 = hostnum::dot(n1, n2);
            const double den = 1 - c12 * c12;
            const V3 p = ((h1 - h2 * c12) / den) * n1 + ((h2 - h1 * c12) / den) * n2;
            return {p, unit(d)};
        }
        case 4: {
            const V3 d = g[1].p - g[0].p;
            if (is_zero(d)) no_solution(call, "the points coincide");
            return {g[0].p, unit(d)};
        }
        case 5: {
            const auto [plane, curve] = pair_of(g, DATUM_REF_PLANAR, DATUM_REF_CURVE);
            return {crossing(call, curve.curve, plane.p, plane.d), plane.d};
        }
        default: no_construction(call, c);
    }
}

// The two lines tangent to circles (c1, r1) and (c2, s r2) in the plane
// normal to `axis`: the normal m of the line with m.(c1 - c2) = k.
V3 tangent_normal(const Call& call, V3 axis, V3 from, V3 to, double k, int which) {
    V3 dv = from - to;
    dv = dv - hostnum::dot(dv, axis) * axis;
    const double l2 = hostnum::dot(dv, dv);
    if (l2 <= kTolerance) no_solution(call, "the axes coincide");
    const double q = 1 - k * k / l2;
    if (q < -kTolerance) no_solution(call, "no tangent plane there");
    const V3 across = unit(hostnum::cross(axis, dv));
    const double s = std::sqrt(std::max(q, 0.0));
    return (k / l2) * dv + (which == 0 ? s : -s) * across;
}

// Planes through a point (on the axis side) and a cylinder (axis a through
// c, radius r): the numbering of constructions 103 and 6.
Place point_cylinder(const Call& call, V3 q, const Geo& cyl, int selector) {
    const V3 a = unit(cyl.d);
    V3 radial = q - cyl.p;
    radial = radial - hostnum::dot(radial, a) * a;
    const double l = hostnum::norm(radial);
    if (l <= kTolerance) no_solution(call, "the point lies on the axis");
    switch (selector) {
        case 1:
        case 2: {
            if (l < cyl.r - kTolerance) no_solution(call, "the point lies inside the cylinder");
            // the line through q at distance r from the centre: m.(c - q) = r
            const V3 m = tangent_normal(call, a, cyl.p, q, cyl.r, selector - 1);
            return {q, unit(m)};
        }
        case 3:
        case 4: return {q, unit(radial)};
        case 5: return {q, unit(hostnum::cross(a, radial))};
        default: call.fail(FEAT_ERR_BAD_PARAMETERS, "selector %d", selector);
    }
}

// Planes tangent to two round references with parallel axes (cylinders or
// circles: axis through p, radius r), the numbering of construction 16:
// 1 and 2 the outer tangent planes, 3 and 4 the crossing ones, 5 through
// both axes.
Place two_rounds(const Call& call, const Geo& first, const Geo& second, int sel) {
    const V3 a = unit(first.d);
    if (!parallel(a, second.d)) no_solution(call, "the axes are not parallel");
    if (sel < 1 || sel > 5) call.fail(FEAT_ERR_BAD_PARAMETERS, "selector %d", sel);
    if (sel == 5) {
        V3 dv = second.p - first.p;
        dv = dv - hostnum::dot(dv, a) * a;
        if (is_zero(dv)) no_solution(call, "the axes coincide");
        return {first.p, unit(hostnum::cross(a, dv))};
    }
    // m.(c1 - c2) = s1 r1 - s2 r2 with s1 = 1: outer s2 = 1, crossing s2 = -1.
    const double k = sel <= 2 ? first.r - second.r : first.r + second.r;
    const V3 m = unit(tangent_normal(call, a, first.p, second.p, k, (sel - 1) % 2));
    return {first.p - first.r * m, m};
}

// A unit normal m with m.e1 = k1 and m.e2 = k2 (e1 and e2 unit): the two
// roots, `which` 0 or 1, on either side of the plane of e1 and e2.
V3 normal_with(const Call& call, V3 e1, double k1, V3 e2, double k2, int which) {
    const double g = hostnum::dot(e1, e2);
    const double den = 1 - g * g;
    if (den <= 1e-12) no_solution(call, "the directions are parallel");
    const double a = (k1 - k2 * g) / den, b = (k2 - k1 * g) / den;
    const double c2 = 1 - (a * k1 + b * k2);
    if (c2 < -1e-9) no_solution(call, "no tangent plane there");
    const double c = std::sqrt(std::max(c2, 0.0));
    return a * e1 + b * e2 + (which == 0 ? c : -c) * unit(hostnum::cross(e1, e2));
}

// A plane tangent to a cone along a ruling passes through its apex with a
// normal m at 90 degrees less the half angle to the axis; m is taken
// outward (the cone behind it): m.opens = -sin(half).

// The two planes tangent to the cone through the point q (roots 0 and 1).
Place cone_through_point(const Call& call, const Geo& cone, V3 q, int which) {
    const V3 w = q - cone.apex;
    if (is_zero(w)) no_solution(call, "the point is the cone's apex");
    return {cone.apex, normal_with(call, cone.opens, -std::sin(cone.half), unit(w), 0, which)};
}

// The planes tangent to a cone and a sphere: selectors 1 and 2 with the
// sphere on the cone's side, 3 and 4 with it on the other.
Place cone_sphere(const Call& call, const Geo& cone, const Geo& sphere, int sel) {
    const V3 u = sphere.p - cone.apex;
    const double l = hostnum::norm(u);
    if (l <= sphere.r + kTolerance) no_solution(call, "the sphere holds the cone's apex");
    const double k = (sel <= 2 ? -1 : 1) * sphere.r / l;
    return {cone.apex, normal_with(call, cone.opens, -std::sin(cone.half), (1.0 / l) * u, k, (sel - 1) % 2)};
}

// The planes parallel to the plane's normal n that touch the cone's face:
// selector 1 on the side n points to, 2 the other. The face's extreme
// along n lies on a rim (along a ruling where a ruling lies across n).
Place cone_support(const Geo& cone, V3 n, int sel) {
    const double sgn = sel == 1 ? 1 : -1;
    const double s = std::sqrt(std::max(0.0, 1 - std::pow(hostnum::dot(n, unit(cone.d)), 2)));
    Place best{};
    double h = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const double reach = sgn * cone.rim_radius[i] * s;
        const double here = hostnum::dot(n, cone.rim_centre[i]) + reach;
        if (i == 0 || sgn * here > sgn * h) {
            h = here;
            best = {cone.rim_centre[i] + reach * n, n};
        }
    }
    return best;
}

// The plane through the axis of one round and the axis (parallel) or
// centre (a sphere) of the other.
Place through_axes(const Call& call, const Geo& first, const Geo& second) {
    const bool first_has_axis = first.kind != DATUM_REF_SPHERE;
    const Geo& ax = first_has_axis ? first : second;
    const Geo& other = first_has_axis ? second : first;
    const V3 a = unit(ax.d);
    if (other.kind != DATUM_REF_SPHERE && !parallel(a, other.d)) no_solution(call, "the axes are not parallel");
    V3 dv = other.p - ax.p;
    dv = dv - hostnum::dot(dv, a) * a;
    if (hostnum::norm(dv) <= kTolerance) no_solution(call, "the axes coincide");
    return {ax.p, unit(hostnum::cross(a, dv))};
}

Place build_plane(const Call& call, const DatumRow& d, const std::vector<Geo>& g) {
    const int c = d.construction;
    const int sel = d.selector;
    const double value = d.side == 1 ? -d.value : d.value;
    const auto single = [&] {
        if (sel != 0 && sel != 1) call.fail(FEAT_ERR_BAD_PARAMETERS, "selector %d of a single plane", sel);
    };
    switch (c) {
        case 0: {
            if (g[0].kind != DATUM_REF_PLANAR || g.size() > 1) no_construction(call, c);
            single();
            return {g[0].p + value * g[0].d, g[0].d};
        }
        case 1: {
            single();
            const V3 across = g[1].p - g[0].p;
            V3 n = hostnum::cross(g[0].d, g[1].d);
            if (is_zero(n) || parallel(g[0].d, g[1].d)) n = hostnum::cross(g[0].d, across);
            else if (std::fabs(hostnum::dot(unit(n), across)) > 1e-6) no_solution(call, "the lines are skew");
            if (is_zero(n)) no_solution(call, "the lines coincide");
            return {g[0].p, unit(n)};
        }
        case 2: {
            single();
            const auto [plane, point] = pair_of(g, DATUM_REF_PLANAR, DATUM_REF_POINT);
            return {point.p, plane.d};
        }
        case 9: {
            single();
            if (g.size() < 3 || g[2].kind != DATUM_REF_POINT) no_construction(call, c);
            const V3 n = hostnum::cross(g[1].p - g[0].p, g[2].p - g[0].p);
            if (is_zero(n)) no_solution(call, "the points lie on a line");
            return {g[0].p, unit(n)};
        }
        case 11: {
            single();
            const auto [plane, line] = pair_of(g, DATUM_REF_PLANAR, DATUM_REF_STRAIGHT);
            if (std::fabs(hostnum::dot(plane.d, line.d)) > 1e-9) no_solution(call, "the line crosses the plane");
            const double a = value * kPi / 180;
            const V3 n = std::cos(a) * plane.d + std::sin(a) * hostnum::cross(line.d, plane.d);
            return {line.p, unit(n)};
        }
        case 15: {
            const auto [plane, round] =
                pair_of(g, DATUM_REF_PLANAR, g[0].kind == DATUM_REF_PLANAR ? g[1].kind : g[0].kind);
            if (round.kind == DATUM_REF_CYLINDER) {
                if (std::fabs(hostnum::dot(plane.d, round.d)) > 1e-9)
                    no_solution(call, "the cylinder's axis crosses the plane");
            } else if (round.kind != DATUM_REF_SPHERE && round.kind != DATUM_REF_CONE) {
                no_construction(call, c);
            }
            if (sel != 1 && sel != 2) call.fail(FEAT_ERR_BAD_PARAMETERS, "selector %d", sel);
            if (round.kind == DATUM_REF_CONE) return cone_support(round, unit(plane.d), sel);
            const double s = sel == 1 ? round.r : -round.r;
            return {round.p + s * plane.d, plane.d};
        }
        case 16: {
            const int k0 = g[0].kind, k1 = g[1].kind;
            if (k0 == DATUM_REF_CYLINDER && k1 == DATUM_REF_CYLINDER) return two_rounds(call, g[0], g[1], sel);
            // The planes touching two spheres turn about the line of their
            // centres: two spheres fix no plane.
            if (k0 == DATUM_REF_SPHERE && k1 == DATUM_REF_SPHERE) no_construction(call, c);
            if (sel < 1 || sel > 5) call.fail(FEAT_ERR_BAD_PARAMETERS, "selector %d", sel);
            if (sel == 5) return through_axes(call, g[0], g[1]);
            if ((k0 == DATUM_REF_CYLINDER) != (k1 == DATUM_REF_CYLINDER) &&
                (k0 == DATUM_REF_SPHERE) != (k1 == DATUM_REF_SPHERE)) {
                // A cylinder and a sphere: seen along the axis, the sphere
                // is a circle of its radius about its centre.
                const V3 a = unit((k0 == DATUM_REF_CYLINDER ? g[0] : g[1]).d);
                Geo first = g[0], second = g[1];
                first.d = second.d = a;
                return two_rounds(call, first, second, sel);
            }
            if ((k0 == DATUM_REF_CONE) != (k1 == DATUM_REF_CONE) &&
                (k0 == DATUM_REF_SPHERE) != (k1 == DATUM_REF_SPHERE))
                return k0 == DATUM_REF_CONE ? cone_sphere(call, g[0], g[1], sel) : cone_sphere(call, g[1], g[0], sel);
            // A cone with a cylinder or another cone: a plane touching both
            // must meet one condition more than it has freedoms.
            no_construction(call, c);
        }
        case 3: {
            // a circle and a cylinder, in either order
            const bool kinds = (g[0].kind == DATUM_REF_CIRCLE && g[1].kind == DATUM_REF_CYLINDER) ||
                               (g[0].kind == DATUM_REF_CYLINDER && g[1].kind == DATUM_REF_CIRCLE);
            if (!kinds) no_construction(call, c);
            return two_rounds(call, g[0], g[1], sel);
        }
        case 4: return two_rounds(call, g[0], g[1], sel);
        case 5: {
            const auto [line, round] = pair_of(g, DATUM_REF_STRAIGHT, DATUM_REF_CIRCLE);
            if (!parallel(line.d, round.d)) no_solution(call, "the line is not parallel to the axis");
            return point_cylinder(call, line.p, round, sel);
        }
        case 10: {
            single();
            const auto [plane, round] = pair_of(g, DATUM_REF_PLANAR, DATUM_REF_CIRCLE);
            return {round.p, plane.d};
        }
        case 102: {
            const auto [point, round] = pair_of(g, DATUM_REF_POINT, DATUM_REF_CIRCLE);
            return point_cylinder(call, point.p, round, sel);
        }
        case 250: {
            const auto [plane, curve] = pair_of(g, DATUM_REF_PLANAR, DATUM_REF_CURVE);
            if (sel < 1) call.fail(FEAT_ERR_BAD_PARAMETERS, "selector %d", sel);
            const Crossing x = crossing_at(call, curve.curve, plane.p, plane.d, sel);
            return {x.q, tangent_at(call, curve.curve, x.t)};
        }
        case 301: {
            single();
            const Geo& round = g[0].kind != DATUM_REF_NONE ? g[0] : g[1];
            const V3 a = unit(round.d);
            return {round.p + value * a, a};
        }
        case 300:
        case 401: {
            if (sel < 1 || sel > 3) call.fail(FEAT_ERR_BAD_PARAMETERS, "selector %d", sel);
            const Geo& at = g[0].kind != DATUM_REF_NONE ? g[0] : g[1];
            const V3 n{sel == 1 ? 1.0 : 0.0, sel == 2 ? 1.0 : 0.0, sel == 3 ? 1.0 : 0.0};
            return {at.p + value * n, n};
        }
        case 100: {
            single();
            const V3 n1 = g[0].d;
            const double s = hostnum::dot(n1, g[1].d) < 0 ? -1 : 1;
            const V3 n2 = s * g[1].d;
            const V3 sum = n1 + n2;
            const double len = hostnum::norm(sum);
            const double h = (hostnum::dot(n1, g[0].p) + hostnum::dot(n2, g[1].p)) / len;
            const V3 m = (1.0 / len) * sum;
            return {h * m, m};
        }
        case 101: {
            single();
            const auto [line, point] = pair_of(g, DATUM_REF_STRAIGHT, DATUM_REF_POINT);
            const V3 n = hostnum::cross(line.d, point.p - line.p);
            if (is_zero(n)) no_solution(call, "the point lies on the line");
            return {line.p, unit(n)};
        }
        case 103: {
            const int other = g[0].kind == DATUM_REF_POINT ? g[1].kind : g[0].kind;
            const auto [point, round] = pair_of(g, DATUM_REF_POINT, other);
            switch (round.kind) {
                case DATUM_REF_CYLINDER: return point_cylinder(call, point.p, round, sel);
                case DATUM_REF_CONE:
                    if (sel == 1 || sel == 2) return cone_through_point(call, round, point.p, sel - 1);
                    return point_cylinder(call, point.p, round, sel);
                case DATUM_REF_SPHERE: {
                    if (sel == 3 || sel == 4) {
                        const V3 n = point.p - round.p;
                        if (hostnum::norm(n) <= kTolerance) no_solution(call, "the point is the sphere's centre");
                        return {point.p, unit(n)};
                    }
                    // Through a point pass a cone of planes tangent to a
                    // sphere, and a sphere has no axis to hold.
                    if (sel == 1 || sel == 2 || sel == 5) no_construction(call, c);
                    call.fail(FEAT_ERR_BAD_PARAMETERS, "selector %d", sel);
                }
                default: no_construction(call, c);
            }
        }
        case 6: {
            const auto [line, round] = pair_of(g, DATUM_REF_STRAIGHT, DATUM_REF_CYLINDER);
            if (round.kind != DATUM_REF_CYLINDER) no_construction(call, c);
            if (!parallel(line.d, round.d)) no_solution(call, "the line is not parallel to the axis");
            return point_cylinder(call, line.p, round, sel);
        }
        default: no_construction(call, c);
    }
}

// The Frenet frame's direction of the kind at the curve's point.
Place build_frenet(const Call& call, const DatumRow& d, tag_t curve, tag_t reference) {
    const auto c = host::curves::curve_of(curve);
    if (!c) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no curve", curve);
    double t = 0, lim[2], foot[3];
    hostnum::curve_limits(c->record(), lim);
    t = lim[0];
    if (d.point != 0) {
        if (!ho::is_alive(d.point)) call.fail(FEAT_ERR_BAD_REFERENCE, "the datum's point has gone");
        double q[3];
        ES_ask_coordinates_of_point(d.point, q);
        if (hostnum::curve_closest_point(c->record(), q, &t, foot) != hostnum::CurveError::ok)
            no_solution(call, "no closest point on the curve");
    }
    double p[3], der[6];
    hostnum::curve_evaluate(c->record(), 2, t, p, der);
    const V3 c1 = V3::load(der), c2 = V3::load(der + 3);
    if (is_zero(c1)) no_solution(call, "the curve has no tangent there");
    const V3 tan = unit(c1);
    const V3 bend = c2 - hostnum::dot(c2, tan) * tan;
    const int k = d.frenet_kind;
    const bool needs_normal = k == 2 || k == 3 || k == 5 || k == 6;
    if (needs_normal && hostnum::norm(bend) <= 1e-9 * std::max(1.0, hostnum::dot(c1, c1)))
        no_solution(call, "the curve has no curvature there");
    const V3 nrm = unit(bend);
    V3 dir;
    switch (k) {
        case 1:
        case 4: dir = tan; break;
        case 2:
        case 5: dir = nrm; break;
        case 3:
        case 6: dir = hostnum::cross(tan, nrm); break;
        case 7: {
            const Geo g = geo_of(reference, 0);
            if (g.kind == DATUM_REF_STRAIGHT || g.kind == DATUM_REF_PLANAR) {
                dir = g.d;
            } else if (is_face(reference)) {
                double uv[2], sp[3], sn[3];
                int found = 0;
                KI_clpten(p, ES_solid_ask_fermalith_tag(reference), uv, &found);
                if (!found) no_solution(call, "no closest point on the face");
                KI_enpops(ES_solid_ask_fermalith_tag(reference), uv[0], uv[1], sp, sn);
                dir = unit(V3::load(sn));
            } else {
                call.fail(FEAT_ERR_BAD_REFERENCE, "object %u gives no direction", reference);
            }
            break;
        }
        default: call.fail(FEAT_ERR_BAD_PARAMETERS, "Frenet axis kind %d", k);
    }
    if (k >= 4 && k <= 6) dir = -dir;
    return {V3::load(p), dir};
}

// A face or edge reference is followed through its persistent reference
// (made here for one read from a file).
void attach(Ref& r) {
    if (r.persistent != 0 || !ho::is_alive(r.object)) return;
    if (is_face(r.object)) {
        r.topology = 1;
        r.persistent = FREF_ask_fref_of_face(r.object);
    } else if (is_edge(r.object)) {
        r.topology = 2;
        r.persistent = EREF_ask_eref_of_edge(r.object);
    }
}

Ref ref_of(const DATUM_reference_t& r) {
    Ref out;
    out.object = r.object;
    out.kind = r.kind;
    out.taken = r.taken;
    out.constraint = r.constraint;
    attach(out);
    return out;
}

// ---- the datum's place now ----

Place place_of(const Call& call, const DatumRow& d) {
    Place pl;
    switch (d.fixed ? Kind::abs_axis : d.kind) {
        case Kind::abs_axis:
        case Kind::abs_plane: pl = {V3::load(d.base_point), V3::load(d.base_dir)}; break;
        case Kind::frenet: {
            const tag_t curve = object_now(d.refs[0]);
            if (curve == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the datum's curve has gone");
            const tag_t reference = d.n_refs > 1 ? object_now(d.refs[1]) : 0;
            if (d.n_refs > 1 && reference == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the datum's reference has gone");
            pl = build_frenet(call, d, curve, reference);
            break;
        }
        default: {
            std::vector<Geo> g;
            for (int i = 0; i < d.n_refs; ++i) g.push_back(geo_now(call, d.refs[i]));
            pl = d.kind == Kind::rel_axis ? build_axis(call, d.construction, g) : build_plane(call, d, g);
        }
    }
    if (is_zero(pl.d) || !std::isfinite(pl.p.x + pl.p.y + pl.p.z + pl.d.x + pl.d.y + pl.d.z))
        no_solution(call, "the datum has no direction");
    pl.d = unit(pl.d);
    if (d.sense == 2) pl.d = -pl.d;
    return pl;
}

void place_datum(tag_t datum, const Place& pl) {
    double p[3], d[3];
    pl.p.store(p);
    pl.d.store(d);
    hp::set_direction(datum, p, d);
}

const DatumRow* row_of(tag_t feature) {
    const hf::Record* f = hf::find(feature);
    const DatumRow* r = f ? rows().find(feature) : nullptr;
    return r && f->kind == kKindNames[static_cast<int>(r->kind)] ? r : nullptr;
}

void regenerate(const Call& call, tag_t feature) {
    if (!row_of(feature)) call.fail(FEAT_ERR_NOT_A_FEATURE, "feature %u is no datum", feature);
    const DatumRow* r = row_of(feature);
    if (std::any_of(r->refs.begin(), r->refs.begin() + r->n_refs, [](const Ref& x) { return x.persistent == 0; })) {
        DatumRow& w = rows()[feature];
        for (int i = 0; i < w.n_refs; ++i) attach(w.refs[i]);
        r = &w;
    }
    const Place pl = place_of(call, *r);
    if (!ho::is_alive(r->datum)) call.fail(FEAT_ERR_BAD_REFERENCE, "the datum object has gone");
    place_datum(r->datum, pl);
}

// The part of a datum: that of its first reference, else the work part.
tag_t part_for(const DatumRow& d) {
    for (int i = 0; i < d.n_refs; ++i)
        if (const ho::Object* o = ho::find(d.refs[i].object))
            if (o->part != 0) return o->part;
    return host::parts::work_part();
}

// Makes the datum of the row: its geometry first (a failure leaves
// nothing), then the datum object and the feature.
tag_t make(const Call& call, DatumRow d) {
    const Place pl = place_of(call, d);
    const tag_t part = part_for(d);
    if (part == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no part to make the datum in");
    double p[3], dir[3];
    pl.p.store(p);
    pl.d.store(dir);
    d.datum = hp::create_direction_object(part, is_axis(d.kind) ? HOST_TYPE_DATUM_AXIS : HOST_TYPE_DATUM_PLANE, p, dir);
    const tag_t feature = hf::create(part, kKindNames[static_cast<int>(d.kind)], {}, {d.datum});
    rows()[feature] = d;
    hf::set_created_frec(feature);
    return feature;
}

// Runs the maker; a failure raised below is answered as its code with
// nothing made (the caller's mark is not needed for that).
template <class F>
int answer(F&& f) {
    hf::set_created_frec(0);
    return hf::caught([&] { f(); });
}

void take_refs(const Call& call, DatumRow& d, int count, const DATUM_reference_t refs[], const int constraints[]) {
    if (count < 1 || count > DATUM_MAX_REFS) call.fail(HOST_ERR_BAD_ARGUMENT, "%d references", count);
    call.need(refs, "the references");
    d.n_refs = count;
    for (int i = 0; i < count; ++i) {
        call.live(refs[i].object);
        d.refs[i] = ref_of(refs[i]);
        if (constraints) d.refs[i].constraint = constraints[i];
        if (geo_of(refs[i].object, refs[i].taken).kind != refs[i].kind)
            call.fail(HOST_ERR_BAD_ARGUMENT, "reference %d is not of kind %d", i + 1, refs[i].kind);
    }
}

int cell(const int table[81], const DatumRow& d) {
    const int a = d.refs[0].kind, b = d.n_refs > 1 ? d.refs[1].kind : DATUM_REF_NONE;
    return table[a * DATUM_TABLE_SIZE + b];
}

DatumRow& need_datum(const Call& call, tag_t feature) {
    call.live(feature);
    if (!row_of(feature)) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no datum feature", feature);
    return rows()[feature];
}

// ---- part files ----
// Section "DTMF": per datum feature, u8 kind, i32 sense, construction,
// selector, side and Frenet kind, f64 value, the base point and direction
// (six f64), the datum object, the Frenet point (object or none), u8 count
// of references, and per reference the object (a face or edge as it stands
// now), i32 kind, taken and constraint; last u8 1 for a datum made fixed
// (a fixed datum keeps no references; a row without the byte, of an older
// file, is of a datum not made fixed). The features are read after this
// section: their kinds are checked once every section stands.
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

void write_datums(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> features;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (row_of(f)) features.push_back(f);
    pf::write_rows(out, ctx, features, [&](pf::Writer& row, tag_t feature) {
        const DatumRow& r = *row_of(feature);
        const auto written = [&](tag_t o) { return o != 0 && ho::is_alive(o) && ctx.written(o) ? o : 0; };
        std::vector<tag_t> objects;
        for (int i = 0; i < r.n_refs; ++i) objects.push_back(written(object_now(r.refs[i])));
        if (!written(r.datum) || std::count(objects.begin(), objects.end(), 0u) > 0) return;  // not kept whole
        row.u8(static_cast<std::uint8_t>(r.kind));
        for (int v : {r.sense, r.construction, r.selector, r.side, r.frenet_kind}) row.i32(v);
        row.f64(r.value);
        for (double v : r.base_point) row.f64(v);
        for (double v : r.base_dir) row.f64(v);
        fields::put_object(row, ctx, r.datum);
        fields::put_object(row, ctx, written(r.point));
        row.u8(static_cast<std::uint8_t>(r.n_refs));
        for (int i = 0; i < r.n_refs; ++i) {
            fields::put_object(row, ctx, objects[i]);
            for (int v : {r.refs[i].kind, r.refs[i].taken, r.refs[i].constraint}) row.i32(v);
        }
        row.u8(r.fixed ? 1 : 0);
    });
}

void read_datums(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, DatumRow>> made;
    pf::read_rows(in, ctx, {"datum features", 1 + 4 * 5 + 8 * 7 + 4 + 4 + 1, false}, [&](tag_t feature, pf::Reader& row) {
        DatumRow r;
        const std::uint8_t kind = row.u8();
        if (kind > static_cast<std::uint8_t>(Kind::frenet)) throw pf::FormatError("a datum feature of an unknown kind");
        r.kind = static_cast<Kind>(kind);
        hf::expect_kind_when_read(ctx, feature, {kKindNames[kind]}, "a datum row of no datum feature of its kind");
        for (int* v : {&r.sense, &r.construction, &r.selector, &r.side, &r.frenet_kind}) *v = row.i32();
        r.value = row.f64();
        for (double& v : r.base_point) v = row.f64();
        for (double& v : r.base_dir) v = row.f64();
        r.datum = fields::get_object(row, ctx, "a datum feature");
        r.point = fields::get_object(row, ctx, "a datum feature");
        r.n_refs = row.u8();
        if (r.sense < 0 || r.sense > 2) throw pf::FormatError("a datum's sense");
        if (r.n_refs > DATUM_MAX_REFS) throw pf::FormatError("a datum's references");
        const int want = is_axis(r.kind) ? HOST_TYPE_DATUM_AXIS : HOST_TYPE_DATUM_PLANE;
        if (r.datum == 0 || ES_ask_entity_type(r.datum) != want) throw pf::FormatError("a datum feature's datum");
        if (r.point != 0 && ES_ask_entity_type(r.point) != HOST_TYPE_POINT)
            throw pf::FormatError("a Frenet datum's point");
        for (double v : {r.value, r.base_point[0], r.base_point[1], r.base_point[2], r.base_dir[0], r.base_dir[1],
                         r.base_dir[2]})
            if (!std::isfinite(v)) throw pf::FormatError("a datum's numbers");
        for (int i = 0; i < r.n_refs; ++i) {
            Ref& ref = r.refs[i];
            ref.object = fields::get_object(row, ctx, "a datum feature");
            ref.kind = row.i32();
            ref.taken = row.i32();
            ref.constraint = row.i32();
            if (ref.object == 0 || ref.kind < 0 || ref.kind > DATUM_REF_CURVE || ref.taken < 0 || ref.taken > 2)
                throw pf::FormatError("a datum's reference");
        }
        if (row.left() > 0) {
            const std::uint8_t fixed = row.u8();
            if (fixed > 1) throw pf::FormatError("a datum's fixed flag");
            r.fixed = fixed == 1;
        }
        // A datum follows its references unless it is absolute or fixed.
        const bool follows = r.kind != Kind::abs_axis && r.kind != Kind::abs_plane && !r.fixed;
        if (follows == (r.n_refs == 0)) throw pf::FormatError("a datum's references");
        made.emplace_back(feature, r);
    });
    for (const auto& [feature, r] : made) rows()[feature] = r;
}

const bool section_registered = (pf::register_section({{'D', 'T', 'M', 'F'}, write_datums, read_datums}), true);

const bool kinds_registered = [] {
    for (const char* name : kKindNames) {
        hf::Kind k{name, {}, 0, 0, 0, false, nullptr, nullptr};
        k.regenerate = regenerate;
        hf::register_kind(k);
    }
    return true;
}();

}  // namespace

extern "C" {

int kx_get_datum_reference(unsigned int object, int taken, int constraint, DATUM_reference_t* reference, int* count) {
    auto call = HOST_ENTRY(object, taken, reference, count);
    call.need(reference, "the reference output");
    call.need(count, "the count");
    call.live(object);
    if (taken < 0 || taken > 2) taken = 0;
    const Geo g = geo_of(object, taken);
    *reference = DATUM_reference_t{object, g.kind, ES_ask_entity_type(object), taken, constraint, 0};
    if (g.kind != DATUM_REF_NONE) ++*count;
    return 0;
}

int ABS_DAXIS_create_frec(const double first[3], const double second[3], unsigned int* feature) {
    auto call = HOST_ENTRY(first, second, feature);
    if (int status; call.status(status)) return status;
    call.need(first, "the first point");
    call.need(second, "the second point");
    call.need(feature, "the feature output");
    *feature = 0;
    DatumRow d;
    d.kind = Kind::abs_axis;
    d.sense = 1;
    std::copy(first, first + 3, d.base_point);
    const V3 dir = V3::load(second) - V3::load(first);
    if (is_zero(dir)) return FEAT_ERR_DATUM_GEOMETRY;
    unit(dir).store(d.base_dir);
    return answer([&] { *feature = make(call, d); });
}

int ABS_DPLANE_create_frec(const double point[3], const double orientation[9], unsigned int* feature) {
    auto call = HOST_ENTRY(point, orientation, feature);
    if (int status; call.status(status)) return status;
    call.need(point, "the point");
    call.need(orientation, "the orientation");
    call.need(feature, "the feature output");
    *feature = 0;
    DatumRow d;
    d.kind = Kind::abs_plane;
    d.sense = 1;
    std::copy(point, point + 3, d.base_point);
    const V3 z{orientation[6], orientation[7], orientation[8]};
    if (is_zero(z)) return FEAT_ERR_DATUM_GEOMETRY;
    unit(z).store(d.base_dir);
    return answer([&] { *feature = make(call, d); });
}

int ui_create_relative_daxis(int count, const DATUM_reference_t references[], const int constraints[],
                             const int table[81], int associative) {
    auto call = HOST_ENTRY(count, references, table, associative);
    if (int status; call.status(status)) return status;
    call.need(table, "the construction table");
    if (associative != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "associative flag %d", associative);
    hf::set_created_frec(0);
    DatumRow d;
    d.kind = Kind::rel_axis;
    take_refs(call, d, count, references, constraints);
    d.construction = cell(table, d);
    return answer([&] { make(call, d); });
}

int ui_create_relative_dplane(int count, const DATUM_reference_t references[], const int constraints[],
                              int selector, const int table[81], double value, int side, const int extra[2]) {
    auto call = HOST_ENTRY(count, references, selector, value);
    if (int status; call.status(status)) return status;
    call.need(table, "the construction table");
    hf::set_created_frec(0);
    if (side != 0 && side != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "side %d", side);
    if (!std::isfinite(value)) call.fail(HOST_ERR_BAD_ARGUMENT, "a value that is not finite");
    DatumRow d;
    d.kind = Kind::rel_plane;
    take_refs(call, d, count, references, constraints);
    d.construction = cell(table, d);
    d.selector = selector;
    d.value = value;
    d.side = side;
    // Construction 250 is handed its selector and side again as the extra
    // pair; no other construction reads one.
    if (d.construction == 250) {
        call.need(extra, "the extra pair");
        if (extra[0] != selector || extra[1] != side)
            call.fail(HOST_ERR_BAD_ARGUMENT, "the extra pair does not repeat the selector and side");
    } else if (extra && (extra[0] != 0 || extra[1] != 0)) {
        call.fail(HOST_ERR_BAD_ARGUMENT, "an extra pair for construction %d", d.construction);
    }
    return answer([&] { make(call, d); });
}

int ui_create_frenet_daxis(unsigned int curve, unsigned int point, int reserved1, int kind, int reserved2,
                           unsigned int reference) {
    auto call = HOST_ENTRY(curve, point, kind, reference);
    if (int status; call.status(status)) return status;
    hf::set_created_frec(0);
    call.live(curve);
    if (point != 0) call.live_of_type(point, HOST_TYPE_POINT);
    if (reference != 0) call.live(reference);
    if (reserved1 != 0 || reserved2 != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved words %d, %d", reserved1, reserved2);
    if (kind < 1 || kind > 7 || (kind == 7) != (reference != 0))
        call.fail(HOST_ERR_BAD_ARGUMENT, "Frenet axis kind %d with reference %u", kind, reference);
    DatumRow d;
    d.kind = Kind::frenet;
    d.frenet_kind = kind;
    d.point = point;
    d.n_refs = reference != 0 ? 2 : 1;
    const auto as_ref = [&](tag_t o) {
        DATUM_reference_t r{o, DATUM_REF_CURVE, ES_ask_entity_type(o), 0, 0, 0};
        return ref_of(r);
    };
    d.refs[0] = as_ref(curve);
    if (reference != 0) d.refs[1] = as_ref(reference);
    return answer([&] { make(call, d); });
}

int DATUM_ask_sense(unsigned int feature) {
    HOST_ENTRY(feature);
    const DatumRow* r = row_of(feature);
    return r ? r->sense : -1;
}

void DATUM_set_sense(unsigned int feature, int sense) {
    auto call = HOST_ENTRY(feature, sense);
    need_datum(call, feature);
    if (sense < 0 || sense > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "sense %d", sense);
    rows()[feature].sense = sense;
}

int DATUM_is_absolute_dplane(unsigned int feature) {
    HOST_ENTRY(feature);
    const DatumRow* r = row_of(feature);
    return r && r->kind == Kind::abs_plane ? 1 : 0;
}

void DATUM_reverse_absolute_dplane(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    DatumRow& d = need_datum(call, feature);
    if (d.kind != Kind::abs_plane) call.fail(FEAT_ERR_NOT_A_FEATURE, "feature %u is no absolute datum plane", feature);
    d.sense = d.sense == 2 ? 1 : 2;
    place_datum(d.datum, place_of(call, d));
}

int DATUM_ask_construction(unsigned int feature) {
    HOST_ENTRY(feature);
    const DatumRow* r = row_of(feature);
    return r && (r->kind == Kind::rel_axis || r->kind == Kind::rel_plane) ? r->construction : -1;
}

int DATUM_convert_to_fixed_datum(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    if (int status; call.status(status)) return status;
    call.live(feature);
    if (!row_of(feature)) return DATUM_fix_point_dirr_datum(feature);
    DatumRow& d = rows()[feature];
    if (d.kind == Kind::abs_axis || d.kind == Kind::abs_plane || d.fixed) return 0;
    // The place the datum has now, as the update last made it; the sense
    // still turns it.
    double p[3], dir[3];
    if (!ho::is_alive(d.datum) || !hp::direction_data(d.datum, p, dir))
        call.fail(FEAT_ERR_BAD_REFERENCE, "the datum object has gone");
    const V3 base = d.sense == 2 ? -V3::load(dir) : V3::load(dir);
    std::copy(p, p + 3, d.base_point);
    base.store(d.base_dir);
    d.fixed = true;
    d.n_refs = 0;
    d.refs = {};
    d.curve = 0;
    d.point = 0;
    return 0;
}

int DATUM_is_fixed_datum(unsigned int feature) {
    HOST_ENTRY(feature);
    const DatumRow* r = row_of(feature);
    if (!r) return DATUM_is_fixed_point_dirr_datum(feature);
    return r->fixed || r->kind == Kind::abs_axis || r->kind == Kind::abs_plane ? 1 : 0;
}

void UPDATE_log_object_changed(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    const tag_t feature = hf::find(object) ? object : MODL_ask_feature_of_rm_entity(object);
    if (feature != 0) UPDATE_log_object_to_update(feature);
}

void DPLANE_ask_point(unsigned int plane, double point[3]) {
    auto call = HOST_ENTRY(plane, point);
    call.need(point, "the point output");
    call.live_of_type(plane, HOST_TYPE_DATUM_PLANE);
    double d[3];
    if (!hp::direction_data(plane, point, d)) call.fail(HOST_ERR_BAD_ARGUMENT, "datum plane %u has no plane", plane);
}

void DPLANE_ask_matrix(unsigned int plane, double matrix[9]) {
    auto call = HOST_ENTRY(plane, matrix);
    call.need(matrix, "the matrix output");
    call.live_of_type(plane, HOST_TYPE_DATUM_PLANE);
    double p[3], d[3];
    if (!hp::direction_data(plane, p, d)) call.fail(HOST_ERR_BAD_ARGUMENT, "datum plane %u has no plane", plane);
    MTX3_init_z(d, matrix);
}

void ES_create_plane(const double origin[3], const double orientation[9], unsigned int* plane) {
    auto call = HOST_ENTRY(origin, orientation, plane);
    call.need(origin, "the origin");
    call.need(orientation, "the orientation");
    call.need(plane, "the plane output");
    const tag_t part = host::parts::work_part();
    if (part == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no work part");
    const V3 z{orientation[6], orientation[7], orientation[8]};
    if (is_zero(z)) call.fail(HOST_ERR_BAD_ARGUMENT, "an orientation without a Z axis");
    *plane = hp::create_direction_object(part, HOST_TYPE_PLANE, origin, orientation + 6);
}

void es4620_(const unsigned int* plane, const double values[6]) {
    auto call = HOST_ENTRY(plane, values);
    call.need(plane, "the plane");
    call.need(values, "the values");
    call.live_of_type(*plane, HOST_TYPE_PLANE);
    if (is_zero(V3::load(values + 3))) call.fail(HOST_ERR_BAD_ARGUMENT, "a zero normal");
    hp::set_direction(*plane, values, values + 3);
}

}  // extern "C"

