// Curve queries: classes, evaluators, the curve common block, properties,
// the analysis record, surfaces of faces and intersections (see
// curve_queries.h).
#include "host/kernel/curves/curve_queries.h"
#include "host/base/services/host_messages.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/base/hook.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/links.h"
#include "host/base/model.h"
#include "host/numeric/curve_geometry.h"
#include "host/numeric/curves.h"
#include "host/numeric/evc.h"
#include "host/kernel/curves/kernel_surfaces.h"
#include "host/numeric/v3.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

extern "C" {
// The current curve, shared between calls: e7009_ fills it, em7013_ and j0032_ read it. A curve of
// 0 means none is set, and both then answer status 1.
CRVCOM_t crvcom_ = {0, 0, 0.0, 0.0};
}

namespace host::crvanl {
namespace {
// Filled by set_record and read by CRVANL_read_CARecord.
TagTable<CRVANL_CARecord_t>& table() {
    static TagTable<CRVANL_CARecord_t> t("curve analysis records");
    return t;
}
// Builds the table while the program loads, not at the first query.
const bool registered = (table(), true);
}  // namespace
// A second record for the same curve replaces the first.
void set_record(unsigned int curve, const CRVANL_CARecord_t& record) { table()[curve] = record; }
// What a curve without a stored record answers: all fields zero but the scale and the density.
CRVANL_CARecord_t default_record() {
    CRVANL_CARecord_t r{};
    r.scale = 1.0;
    r.density = 10;
    return r;
}
}  // namespace host::crvanl

namespace {

using hostnum::Curve;
using hostnum::V3;

constexpr double kTwoPi = 2 * std::numbers::pi;
// Curves (and a curve and a surface) closer than this meet.
constexpr double kMeet = 1e-7;
// Samples along a curve when searching for inflections.
constexpr int kSamples = 512;

void reset_crvcom() { crvcom_ = CRVCOM_t{0, 0, 0.0, 0.0}; }
// Runs at load, so that a service reset also forgets the current curve. Without it em7013_ and
// j0032_ would go on measuring a curve chosen before the reset.
const bool registered = (host::register_service_reset("curve common", reset_crvcom), true);

// Raises for a tag that is not live, then for a live object without a curve. Callers keep the
// returned Curve in a local for as long as they use its record().
Curve curve_or_raise(const host::Call& call, unsigned int object) {
    call.live(object);
    std::optional<Curve> c = host::curves::curve_of(object);
    if (!c) call.fail(HOST_ERR_WRONG_CLASS, "tag %u carries no curve", object);
    return std::move(*c);
}

V3 eval(const curve_struct& c, double t) {
    double p[3];
    hostnum::curve_evaluate(c, 0, t, p, nullptr);
    return V3::load(p);
}

// The evaluator packs the derivatives one after the other: the first in d[0..2], the second in
// d[3..5].
void eval2(const curve_struct& c, double t, V3& p, V3& d1, V3& d2) {
    double pt[3], d[6];
    hostnum::curve_evaluate(c, 2, t, pt, d);
    p = V3::load(pt);
    d1 = V3::load(d);
    d2 = V3::load(d + 3);
}

// A zero vector comes back unchanged, so a vanishing tangent gives zeros and not NaN.
V3 unit(V3 v) {
    const double n = hostnum::norm(v);
    return n > 0 ? (1 / n) * v : v;
}

struct Range {
    double lo, hi;
};
Range limits(const curve_struct& c) {
    double l[2];
    hostnum::curve_limits(c, l);
    return {l[0], l[1]};
}

// A root of f on [a, b] where f(a) and f(b) differ in sign.
template <class F>
double bisect(F f, double a, double b) {
    double fa = f(a);
    // Keeps the change of sign between a and b: the half whose ends agree in sign is dropped. The
    // width limit grows with the size of the parameters, and the cap of 200 ends the loop where
    // neighbouring doubles lie further apart than that limit.
    for (int i = 0; i < 200 && (b - a) > 1e-16 * (1 + std::fabs(a) + std::fabs(b)); ++i) {
        const double m = 0.5 * (a + b), fm = f(m);
        if (fm == 0) return m;
        if ((fm < 0) == (fa < 0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

// ---- surfaces -------------------------------------------------------------------

struct Frame {
    // Origin and three perpendicular unit axes, right-handed: y is z cross x.
    V3 o, x, y, z;
};

// A face's analytic surface in its own frame.
struct Surface {
    int kind = PX_SURF_PLANE;
    Frame f;
    // r1 is the radius, for a torus the one from its axis to the middle of the tube, and r2 the
    // tube's radius. A cone has r2 = 0 and its angle, in radians, in half_angle.
    double r1 = 0, r2 = 0, half_angle = 0;
    // u from box[0] to box[1], v from box[2] to box[3]. A pair that does not rise sets no limit in
    // in_box.
    double box[4] = {0, 0, 0, 0};
    // A kernel face's cone runs v along its generators (the host's table
    // runs it along the axis).
    bool v_along_generator = false;
};

// The face's data give the origin, axis and radii but no direction where u starts; that is found
// by evaluating a point of the surface and looking at it from the origin.
Surface surface_of(const host::Call& call, unsigned int face) {
    Surface s;
    unsigned char sense = 0;
    double origin[3], axis[3], radii[2];
    PX_face_ask_data(face, &sense, &s.kind, origin, axis, radii);
    if (s.kind < PX_SURF_PLANE || s.kind > PX_SURF_TORUS)
        call.fail(HOST_ERR_OUT_OF_SCOPE, "surface kind %d is not intersected by this host", s.kind);
    int status = 0;
    pxeval_(&face, s.box, &status);
    if (status != 0) call.fail(HOST_ERR_WRONG_CLASS, "tag %u has no parameter box", face);
    s.f.o = V3::load(origin);
    s.f.z = unit(V3::load(axis));
    // The reference direction from a point of the surface.
    const double one = 1, zero = 0;
    double p[3];
    V3 x;
    // On a plane the point at u = 1, v = 0 lies one step along the x axis from the origin.
    if (s.kind == PX_SURF_PLANE) {
        pxpben_(&face, &one, &zero, p);
        x = V3::load(p) - s.f.o;
    } else if (s.kind == PX_SURF_CONE && radii[0] == 0) {
        // With a radius of 0 the point at v = 0 is the apex, which is the same for every u and
        // shows no direction. One step along v leaves it.
        pxpben_(&face, &zero, &one, p);
        x = V3::load(p) - s.f.o - s.f.z;
    } else {
        // On the other surfaces the point at u = 0, v = 0 stands off the axis on the side where u
        // starts.
        pxpben_(&face, &zero, &zero, p);
        x = V3::load(p) - s.f.o;
    }
    // Whatever part of x runs along the axis is removed before scaling. With y = z cross x, u then
    // grows counter-clockwise about the axis, as the atan2 in uv_of measures it.
    s.f.x = unit(x - hostnum::dot(x, s.f.z) * s.f.z);
    s.f.y = hostnum::cross(s.f.z, s.f.x);
    s.r1 = radii[0];
    s.r2 = radii[1];
    if (s.kind == PX_SURF_CONE) {
        // For a cone the second value is the half angle, not a radius, so it moves to its own
        // field.
        s.half_angle = radii[1];
        s.r2 = 0;
        s.v_along_generator = host::kernel::face_of_object(face) != 0;
    }
    return s;
}

V3 local(const Frame& f, V3 p) {
    const V3 d = p - f.o;
    return {hostnum::dot(d, f.x), hostnum::dot(d, f.y), hostnum::dot(d, f.z)};
}

// Inverse of the surface's evaluation for a point taken to lie on it; nothing here checks that it
// does. Angles u are brought from atan2's -π to π onto a turn that starts at 0.
void uv_of(const Surface& s, V3 p, double uv[2]) {
    const V3 l = local(s.f, p);
    const double rho = std::hypot(l.x, l.y);
    double u = std::atan2(l.y, l.x);
    if (u < 0) u += kTwoPi;
    switch (s.kind) {
        case PX_SURF_PLANE:
            uv[0] = l.x;
            uv[1] = l.y;
            return;
        case PX_SURF_CYLINDER:
            uv[0] = u;
            uv[1] = l.z;
            return;
        case PX_SURF_CONE:
            uv[0] = u;
            // The height divided by the cosine is the length along the generator: with a half
            // angle of 60 degrees, a height of 1 gives v = 2.
            uv[1] = s.v_along_generator ? l.z / std::cos(s.half_angle) : l.z;
            return;
        case PX_SURF_SPHERE:
            uv[0] = u;
            // The latitude, 0 on the equator and π/2 at the pole on the axis side.
            uv[1] = std::atan2(l.z, rho);
            return;
        default:
            uv[0] = u;
            // The kind here is a torus, as surface_of refuses the rest. v is the angle round the
            // tube, 0 on its outer side: with r1 = 5 and r2 = 2, the point at rho = 5, z = 2 has v
            // = π/2.
            uv[1] = std::atan2(l.z, rho - s.r1);
            return;
    }
}

// May change uv[0]: an angle is moved by whole turns into the turn that starts at the box's low
// end. With a box from -1 to 1, u = 6 becomes about -0.283 and is inside. The caller reports the
// moved value, so u always agrees with the face's own range.
bool in_box(const Surface& s, double uv[2]) {
    const bool angular = s.kind != PX_SURF_PLANE;
    const double eps = 1e-9;
    if (s.box[0] < s.box[1]) {
        double u = uv[0];
        if (angular) {
            while (u < s.box[0] - eps) u += kTwoPi;
            while (u >= s.box[0] + kTwoPi - eps) u -= kTwoPi;
        }
        if (u < s.box[0] - eps || u > s.box[1] + eps) return false;
        uv[0] = u;
    }
    if (s.box[2] < s.box[3] && (uv[1] < s.box[2] - eps || uv[1] > s.box[3] + eps)) return false;
    return true;
}

// t is the parameter on the first curve, t2 the one on the second curve (0 for a face). For two
// curves uv[0] repeats t2. kind is what the callers hand out as status; for two curves 1 is a
// crossing and 2 a touch.
struct Hit {
    double t;
    double t2;
    V3 p;
    double uv[2];
    int kind;
};

// The face's surface as the kernel's geometry tools take it.
hostnum::geometry::Surface kernel_surface(const Surface& s) {
    hostnum::geometry::Surface k;
    switch (s.kind) {
        case PX_SURF_PLANE: k.kind = hostnum::geometry::Surface::plane; break;
        case PX_SURF_CYLINDER: k.kind = hostnum::geometry::Surface::cylinder; break;
        case PX_SURF_CONE: k.kind = hostnum::geometry::Surface::cone; break;
        case PX_SURF_SPHERE: k.kind = hostnum::geometry::Surface::sphere; break;
        default: k.kind = hostnum::geometry::Surface::torus; break;
    }
    s.f.o.store(k.origin);
    s.f.z.store(k.axis);
    // The same x axis goes along as the reference direction, so both descriptions share one frame.
    s.f.x.store(k.ref);
    k.radius = s.r1;
    k.minor = s.r2;
    k.half_angle = s.half_angle;
    return k;
}

// Intersections of the curve over [lo, hi] with the surface within the
// face's parameter box: the kernel's intersection of the curve with the
// surface.
std::vector<Hit> curve_surface_hits(const host::Call& call, const curve_struct& c, double lo, double hi,
                                    const Surface& s) {
    if (c.type == CURVE_POINT) return {};  // a point crosses no face
    const auto kernel = hostnum::kernel_curve_of(c);
    std::vector<hostnum::geometry::SurfaceMeet> meets;
    if (!kernel || !hostnum::geometry::surface_meets(*kernel, lo, hi, kernel_surface(s), kMeet, &meets))
        call.fail(KERNEL_ERR_NO_ANSWER, "the kernel cannot meet the curve with the surface");
    std::vector<Hit> hits;
    // The kernel met the whole surface, so hits outside the face's parameter box are dropped here.
    // uv_of and in_box must run in this order, as in_box corrects the u that uv_of found.
    for (const auto& m : meets) {
        Hit h{m.t, 0, V3::load(m.point), {0, 0}, m.kind};
        uv_of(s, h.p, h.uv);
        if (in_box(s, h.uv)) hits.push_back(h);
    }
    return hits;
}

// Intersections of two curves within their ranges: where the kernel finds
// them closer than kMeet; a touch where their tangents run together.
std::vector<Hit> curve_curve_hits(const curve_struct& a, const curve_struct& b) {
    std::vector<hostnum::geometry::Meet> meets;
    if (a.type == CURVE_POINT || b.type == CURVE_POINT) {
        // A point meets a curve where it lies on it.
        const bool first = a.type == CURVE_POINT;
        // A point has the same position at every parameter; 0 stands for its parameter in the
        // answer.
        const V3 p = eval(first ? a : b, 0);
        double ref[3], q[3], t = 0;
        p.store(ref);
        if (hostnum::curve_closest_point(first ? b : a, ref, &t, q) == hostnum::CurveError::ok &&
            hostnum::norm(p - V3::load(q)) < kMeet) {
            hostnum::geometry::Meet m;
            // ta belongs to `a` and tb to `b`, whichever of the two is the point.
            m.ta = first ? 0 : t;
            m.tb = first ? t : 0;
            p.store(m.point);
            meets.push_back(m);
        }
        std::vector<Hit> hits;
        for (const auto& x : meets) hits.push_back({x.ta, x.tb, V3::load(x.point), {x.tb, 0}, 1});
        return hits;
    }
    const auto ka = hostnum::kernel_curve_of(a), kb = hostnum::kernel_curve_of(b);
    // A curve without a kernel form yields no hits here, where curve_surface_hits raises.
    if (ka && kb) hostnum::geometry::meets(*ka, *kb, kMeet, &meets);
    std::vector<Hit> hits;
    for (const auto& m : meets) {
        Hit h{m.ta, m.tb, V3::load(m.point), {m.tb, 0}, 1};
        bool dup = false;
        // Compared by place, not by parameter: where a closed curve is met at its seam, start and
        // end are one point and only the first is kept.
        for (const Hit& o : hits) dup = dup || hostnum::norm(o.p - h.p) < 1e-7;
        if (dup) continue;
        V3 p, da, dda, q, db, ddb;
        eval2(a, m.ta, p, da, dda);
        eval2(b, m.tb, q, db, ddb);
        // Unit tangents make this the sine of the angle between them, near zero for tangents that
        // run the same way or opposite ways. Below 1e-6 the hit counts as a touch.
        const double sine = hostnum::norm(hostnum::cross(unit(da), unit(db)));
        h.kind = sine < 1e-6 ? 2 : 1;
        hits.push_back(h);
    }
    return hits;
}

// Null for no hits; otherwise it points into `hits`, which must outlive it. Only a strictly
// smaller distance replaces the best, so the earlier of two equal hits wins.
const Hit* nearest(const std::vector<Hit>& hits, const double* reference) {
    const Hit* best = nullptr;
    double bd = 0;
    const V3 r = V3::load(reference);
    for (const Hit& h : hits) {
        const double d = hostnum::norm(h.p - r);
        if (!best || d < bd) {
            best = &h;
            bd = d;
        }
    }
    return best;
}

// Returns 0 with the hit nearest to the reference, or 1 with status 0 and the other outputs
// untouched when there is none.
int curve_face(const host::Call& call, unsigned int curve, unsigned int face, const double* reference, int* status,
               double* point, double* parameter, double* uv, bool extended) {
    call.need(reference);
    call.need(status);
    call.need(point);
    call.need(parameter);
    call.need(uv);
    const Curve c = curve_or_raise(call, curve);
    call.live(face);
    // A face of a kernel body: the kernel meets the curve with its surface
    // within its boundary; a face of the host's table: its analytic surface
    // within its parameter box.
    double kernel_box[6];
    const bool kernel = host::kernel::face_box(face, kernel_box);
    // surface_of runs only for faces of the host's table; for a kernel face the empty Surface is
    // never intersected.
    const Surface s = kernel ? Surface{} : surface_of(call, face);
    const curve_struct& rec = c.record();
    Range r = limits(rec);
    if (extended) {
        const int type = hostnum::evaluator_type(rec);
        if (type == EVAL_ARC || type == EVAL_ELLIPSE) {
            // A full turn from the arc's own start, so the whole circle or ellipse is searched.
            r.hi = r.lo + kTwoPi;
        } else if (type == EVAL_LINE) {
            // Far enough to pass the whole face: from the curve's start to
            // the face's frame (or box), and the face's size.
            const V3 lo = V3::load(kernel_box), hi = V3::load(kernel_box + 3);
            const double size = kernel ? hostnum::norm(hi - lo) : std::fabs(s.r1) + s.r2;
            const V3 at = kernel ? 0.5 * (lo + hi) : s.f.o;
            // With a range of 0 to 10, a distance of 20 and a size of 5, reach is 36 and the line
            // is searched from -360 to 370.
            const double reach = (r.hi - r.lo) + hostnum::norm(eval(rec, r.lo) - at) + size + 1;
            r.lo -= 10 * reach;
            r.hi += 10 * reach;
        } else {
            // Ten times the range about its middle: 0 to 1 becomes -4.5 to 5.5.
            const double m = 0.5 * (r.lo + r.hi), w = 0.5 * (r.hi - r.lo);
            r.lo = m - 10 * w;
            r.hi = m + 10 * w;
        }
    }
    std::vector<Hit> hits;
    if (kernel) {
        std::vector<host::kernel::CurveFaceHit> meets;
        if (!host::kernel::curve_face_hits(face, rec, r.lo, r.hi, &meets))
            call.fail(KERNEL_ERR_NO_ANSWER, "the kernel cannot meet curve %u with face %u", curve, face);
        // These already lie within the face's boundary and carry the kernel's own u and v, so no
        // box test follows.
        for (const auto& m : meets) hits.push_back({m.t, 0, V3::load(m.point), {m.uv[0], m.uv[1]}, m.kind});
    } else {
        hits = curve_surface_hits(call, rec, r.lo, r.hi, s);
    }
    // Of hits as near to the reference, the first along the curve.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.t < b.t; });
    const Hit* h = nearest(hits, reference);
    *status = 0;
    if (!h) return 1;
    *status = h->kind;
    h->p.store(point);
    *parameter = h->t;
    uv[0] = h->uv[0];
    uv[1] = h->uv[1];
    return 0;
}

// Answers scripted by a test (for geometry this host does not compute):
// status, point x y z, parameter, then two more values (u v, or the second
// curve's parameter).
bool scripted_hit(const host::Call& call, int* status, double* point, double* parameter, double* uv) {
    // With nothing scripted, or an output missing, the caller goes on to its computed path, where
    // call.need deals with the missing pointer.
    if (call.outputs() == 0 || !status || !point || !parameter || !uv) return false;
    *status = static_cast<int>(call.int_out(0, 1));
    for (int i = 0; i < 3; ++i) point[i] = call.real_out(1 + i, 0);
    *parameter = call.real_out(4, 0);
    uv[0] = call.real_out(5, 0);
    uv[1] = call.real_out(6, 0);
    return true;
}

// The intersections of a curve with a face, over the curve's own range or
// extended beyond it, for the routine that entered: a scripted answer or the
// computed one.
int curve_face_answer(const host::Call& call, bool extended, unsigned int curve, unsigned int face,
                      const double* reference, int* status, double* point, double* parameter, double* uv) {
    // The order matters: a scripted status ends the call at once, then a scripted hit, and only
    // then are the tags looked at. A scripted answer therefore works with tags that carry no
    // geometry.
    int scripted;
    if (call.status(scripted)) return scripted;
    if (scripted_hit(call, status, point, parameter, uv)) return 0;
    return curve_face(call, curve, face, reference, status, point, parameter, uv, extended);
}

}  // namespace

extern "C" {

// The evaluator service (host/numeric/evc.cpp) is pure curve mathematics;
// making an evaluator of an entity reads the entity's curve here.
unsigned int EVC_initialize(unsigned int curve) {
    auto call = HOST_ENTRY(curve);
    // A scripted status comes back in place of the handle.
    if (int st; call.status(st)) return static_cast<unsigned int>(st);
    call.live(curve);
    auto c = host::curves::curve_of(curve);
    if (!c) call.fail(HOST_ERR_WRONG_CLASS, "%u carries no curve", curve);
    // The handle is what evcrve and CRV_PROPS_calc_centroid take; evcrvf gives it back.
    return host::evc::make(*c);
}

int es0017_(const unsigned int* object) {
    // Null is read as tag 0 for the entry's record only; the need on the next line then refuses
    // it. The other routines that take pointers do the same.
    auto call = HOST_ENTRY(object ? *object : 0u);
    call.need(object);
    const host::objects::Object& o = call.live(*object);
    int cls = ES_CLASS_OTHER;
    switch (o.type) {
        case HOST_TYPE_LINE:
        case HOST_TYPE_ARC:
        case HOST_TYPE_CONIC:
        case HOST_TYPE_SPLINE: cls = ES_CLASS_CURVE; break;
        case HOST_TYPE_POINT: cls = ES_CLASS_POINT; break;
        case HOST_TYPE_SOLID:
            // A solid of any other subtype is set to 0, while types the switch does not name keep
            // ES_CLASS_OTHER.
            cls = o.subtype == HOST_SUBTYPE_BODY   ? ES_CLASS_BODY
                  : o.subtype == HOST_SUBTYPE_FACE ? ES_CLASS_FACE
                  : o.subtype == HOST_SUBTYPE_EDGE ? ES_CLASS_EDGE
                                                   : 0;
            break;
        default: break;
    }
    return static_cast<int>(call.int_out(0, cls));
}

// The asking form of evcrvu: a dead tag or an object without a curve answers 0 and raises nothing.
unsigned int evcrvu_p(unsigned int curve) {
    auto call = HOST_ENTRY(curve);
    if (call.outputs() > 0) return static_cast<unsigned int>(call.int_out(0, 0));
    if (!host::objects::is_alive(curve) || !host::curves::curve_of(curve)) return 0;
    return EVC_initialize(curve);
}

unsigned int evcrvu(unsigned int curve) {
    auto call = HOST_ENTRY(curve);
    call.live(curve);
    // Checked here so that the caller sees EVC_ERR_NOT_A_CURVE; EVC_initialize would raise
    // HOST_ERR_WRONG_CLASS for the same object.
    if (!host::curves::curve_of(curve)) call.fail(EVC_ERR_NOT_A_CURVE, "tag %u carries no curve", curve);
    return EVC_initialize(curve);
}

// The result needs room for 3 * (n + 1) doubles: the point, then each derivative. For n = 2 that
// is 9. With n = 0 no derivative pointer is passed, as the caller's array may end after the point.
void evcrve(unsigned int evaluator, int n, double parameter, double* result) {
    auto call = HOST_ENTRY(evaluator, n, parameter, result);
    call.need(result);
    if (n < 0 || n > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "%d derivatives", n);
    EVC_evaluate(evaluator, n, parameter, result, n > 0 ? result + 3 : nullptr);
}

void evcrvf(unsigned int evaluator) {
    HOST_ENTRY(evaluator);
    EVC_free(evaluator);
}

// Answers 1 for an open curve and 2 for a closed one. Only the two end points are compared, so a
// full circle is closed and a corner at the seam makes no difference.
int em05_(const unsigned int* curve) {
    auto call = HOST_ENTRY(curve ? *curve : 0u);
    call.need(curve);
    const Curve c = curve_or_raise(call, *curve);
    const Range r = limits(c.record());
    const bool open = hostnum::norm(eval(c.record(), r.lo) - eval(c.record(), r.hi)) > 1e-9;
    return static_cast<int>(call.int_out(0, open ? 1 : 2));
}

// The centroid by length: the integral of the position over the arc length, divided by the length.
// It takes an evaluator's handle, not a curve's tag. A line from (0, 0, 0) to (10, 0, 0) has
// length 10 and moment (50, 0, 0), hence (5, 0, 0).
void CRV_PROPS_calc_centroid(unsigned int evaluator, double centroid[3], int* failed) {
    auto call = HOST_ENTRY(evaluator, centroid, failed);
    call.need(centroid);
    call.need(failed);
    const curve_struct* c = host::evc::record(evaluator);
    if (!c) call.fail(HOST_ERR_BAD_HANDLE, "%u is no evaluator", evaluator);
    // Composite 8-point Gauss-Legendre quadrature of the length element.
    static const double x[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363};
    static const double w[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
    const Range r = limits(*c);
    const int pieces = 128;
    double length = 0;
    V3 moment;
    for (int k = 0; k < pieces; ++k) {
        // The pieces are equal in parameter, not in length; the speed in ds makes up for that.
        const double a = r.lo + (r.hi - r.lo) * k / pieces, b = r.lo + (r.hi - r.lo) * (k + 1) / pieces;
        const double m = 0.5 * (a + b), h = 0.5 * (b - a);
        for (int j = 0; j < 8; ++j) {
            // The table holds the positive half of the symmetric nodes: j from 0 to 3 takes them
            // negative, 4 to 7 positive, and j % 4 finds the weight of either.
            const double t = m + (j < 4 ? -x[j] : x[j - 4]) * h;
            V3 p, d1, d2;
            eval2(*c, t, p, d1, d2);
            const double ds = w[j % 4] * h * hostnum::norm(d1);
            length += ds;
            moment += ds * p;
        }
    }
    *failed = length > 1e-12 ? 0 : 1;
    // A curve of no length would divide by zero; it sets failed to 1 and leaves centroid as it
    // was.
    if (*failed == 0) ((1 / length) * moment).store(centroid);
}

// Samples the bending, looks for changes of its sense and refines each by bisection. start and end
// are percentages of the parameter range. The array comes from SM_alloc and passes to the caller;
// with nothing found count is 0 and data null.
void CRV_PROPS_calc_inflection_pts(unsigned int curve, int option, double start, double end, int* count,
                                   double** data) {
    auto call = HOST_ENTRY(curve, option, count, data);
    call.need(count);
    call.need(data);
    if (option != 0 && option != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "option %d", option);
    *count = 0;
    *data = nullptr;
    const Curve c = curve_or_raise(call, curve);
    const curve_struct& rec = c.record();
    const Range r = limits(rec);
    // On a range of 0 to 2, start 50 and end 100 give a = 1 and b = 2.
    const double a = r.lo + (r.hi - r.lo) * start / 100, b = r.lo + (r.hi - r.lo) * end / 100;
    // An empty or reversed stretch, or a NaN, has no inflections and is no error.
    if (!(b > a)) return;
    // The bending C' x C'' against a fixed direction: the direction of the
    // strongest bending on the range.
    auto bend = [&](double t) {
        V3 p, d1, d2;
        eval2(rec, t, p, d1, d2);
        return hostnum::cross(d1, d2);
    };
    std::vector<double> ts(kSamples + 1);
    std::vector<V3> w(kSamples + 1);
    V3 ref;
    double strongest = 0;
    for (int i = 0; i <= kSamples; ++i) {
        ts[i] = a + (b - a) * i / kSamples;
        w[i] = bend(ts[i]);
        // The strongest sample gives the most reliable direction; one near zero would be mostly
        // rounding.
        if (hostnum::norm(w[i]) > strongest) {
            strongest = hostnum::norm(w[i]);
            ref = w[i];
        }
    }
    std::vector<double> found;
    // A straight curve bends nowhere and has no direction to compare with.
    if (strongest > 1e-12) {
        ref = unit(ref);
        auto side = [&](double t) { return hostnum::dot(bend(t), ref); };
        // Changes of sense between samples clearly on either side (samples
        // where the curve is straight are passed over).
        const double small = 1e-9 * strongest;
        // Index of the last sample clearly on one side. For sides +, +, 0, - the zero is skipped
        // and the bisection runs from the second sample to the fourth, which keeps ends of
        // opposite sign as bisect needs.
        int last = -1;
        for (int i = 0; i <= kSamples; ++i) {
            const double si = hostnum::dot(w[i], ref);
            if (std::fabs(si) <= small) continue;
            if (last >= 0 && (hostnum::dot(w[last], ref) < 0) != (si < 0))
                found.push_back(bisect(side, ts[last], ts[i]));
            last = i;
        }
    }
    if (found.empty()) return;
    // Doubles per inflection: the percentage alone, or the percentage followed by x, y, z.
    const int per = option == 0 ? 1 : 4;
    double* out = static_cast<double*>(SM_alloc(found.size() * per * sizeof(double)));
    for (std::size_t i = 0; i < found.size(); ++i) {
        // A percentage of the whole curve, not of the stretch searched: 1.5 on a range of 0 to 2
        // gives 75.
        out[i * per] = (found[i] - r.lo) / (r.hi - r.lo) * 100;
        if (option == 1) eval(rec, found[i]).store(out + i * per + 1);
    }
    *count = static_cast<int>(found.size());
    *data = out;
}

// Makes the curve the current one, which has to happen before em7013_ or j0032_. Either work array
// may be null; one that is given must hold CRV_WORK_DOUBLES doubles.
void e7009_(const unsigned int* curve, double* w1, double* w2) {
    auto call = HOST_ENTRY(curve ? *curve : 0u, w1, w2);
    call.need(curve);
    const Curve c = curve_or_raise(call, *curve);
    const Range r = limits(c.record());
    crvcom_.curve = *curve;
    // find is used without a check because curve_or_raise has already refused a tag that is not
    // live.
    crvcom_.type = host::objects::find(*curve)->type;
    crvcom_.t0 = r.lo;
    crvcom_.t1 = r.hi;
    if (w1) {
        std::fill(w1, w1 + CRV_WORK_DOUBLES, 0.0);
        // em24_ reads the tag back from here and the range from w1[2] and w1[3]. A double holds
        // any 32-bit tag exactly.
        w1[0] = *curve;
        w1[1] = crvcom_.type;
        w1[2] = r.lo;
        w1[3] = r.hi;
    }
    if (w2) {
        std::fill(w2, w2 + CRV_WORK_DOUBLES, 0.0);
        // The start point, followed by the end point in w2[3..5].
        eval(c.record(), r.lo).store(w2);
        eval(c.record(), r.hi).store(w2 + 3);
    }
}

// Arc length between two parameters of the current curve. Without such a curve, or when the length
// cannot be found, status is 1 and length stays untouched.
void em7013_(const double* from, const double* to, double* length, int* status) {
    auto call = HOST_ENTRY(from ? *from : 0.0, to ? *to : 0.0, length, status);
    call.need(from);
    call.need(to);
    call.need(length);
    call.need(status);
    // Only the tag is kept in the common block, so the geometry is read afresh at each call.
    std::optional<Curve> c = crvcom_.curve ? host::curves::curve_of(crvcom_.curve) : std::nullopt;
    if (!c) {
        *status = 1;
        return;
    }
    double l = 0;
    *status = hostnum::curve_arc_length(c->record(), *from, *to, &l) == hostnum::CurveError::ok ? 0 : 1;
    if (*status == 0) *length = l;
}

void em36_(const unsigned int* curve, const double point[3], double* parameter) {
    auto call = HOST_ENTRY(curve ? *curve : 0u, point, parameter);
    call.need(curve, "the curve");
    call.need(point, "the point");
    call.need(parameter, "the parameter output");
    const Curve c = curve_or_raise(call, *curve);
    double t = 0, foot[3];
    if (hostnum::curve_closest_point(c.record(), point, &t, foot) != hostnum::CurveError::ok)
        call.fail(HOST_ERR_BAD_ARGUMENT, "no point of curve %u is nearest", *curve);
    *parameter = call.real_out(0, t);
}

// The reverse of em7013_: the parameter reached by walking a length from a start along the current
// curve, forwards for direction 1, backwards for -1. Status 2 means a bad length or direction, 1
// no curve, a curve too short or a length that cannot be found, 0 an answer.
void j0032_(const double* from, const double* length, const int* direction, double* parameter, int* status) {
    auto call = HOST_ENTRY(from ? *from : 0.0, length ? *length : 0.0, direction ? *direction : 0, parameter);
    call.need(from);
    call.need(length);
    call.need(direction);
    call.need(parameter);
    call.need(status);
    if (call.outputs() >= 2) {
        *status = static_cast<int>(call.int_out(0, 0));
        if (*status == 0) *parameter = call.real_out(1, 0);
        return;
    }
    *status = 2;
    // The negated comparison refuses a NaN length as well. Status is then set to 1 in advance, so
    // that each early return below leaves the right value.
    if (!(*length >= 0) || (*direction != 1 && *direction != -1)) return;
    *status = 1;
    std::optional<Curve> c = crvcom_.curve ? host::curves::curve_of(crvcom_.curve) : std::nullopt;
    if (!c) return;
    const curve_struct& rec = c->record();
    const Range r = limits(rec);
    // A start outside the curve's range is moved to its nearer end.
    const double start = std::clamp(*from, r.lo, r.hi);
    const double end = *direction == 1 ? r.hi : r.lo;
    // Arc length from the start parameter to t (t on the side of the step).
    const auto walked = [&](double t, double* l) {
        return hostnum::curve_arc_length(rec, start, t, l) == hostnum::CurveError::ok;
    };
    double available = 0;
    if (!walked(end, &available)) return;
    // A length that overshoots only by rounding still ends at the curve's end: with 10 available,
    // up to about 1.1e-8 more is accepted.
    const double slack = 1e-9 * (1 + available);
    if (*length > available + slack) return;
    if (*length >= available) {
        *parameter = end;
        *status = 0;
        return;
    }
    // Newton's steps on L(t) - length, kept inside a bracket that bisection
    // narrows whenever a step leaves it.
    double lo = std::min(start, end), hi = std::max(start, end);
    // Exact where the speed is constant, a good first guess elsewhere. The division is sound
    // because the return above has taken every length not below `available`, so `available` is
    // greater than zero.
    double t = start + (end - start) * (*length / available);
    for (int i = 0; i < 100; ++i) {
        double l = 0;
        if (!walked(t, &l)) return;
        // Negative while t falls short of the length. Walking backwards from 10, a t that falls
        // short lies above the answer and becomes hi; walking forwards it becomes lo.
        const double f = l - *length;
        if (std::fabs(f) <= 1e-12 * (1 + available)) break;
        // L grows away from the start: a parameter short of the length lies
        // between the start and the answer.
        if ((f < 0) == (*direction == 1)) lo = t;
        else hi = t;
        double p[3], d[3];
        hostnum::curve_evaluate(rec, 1, t, p, d);
        const double speed = hostnum::norm(V3::load(d));
        // The slope of L is direction * speed; as direction is 1 or -1, multiplying by it equals
        // dividing by it. Where the curve stands still there is no slope, and the middle of the
        // bracket is used.
        double next = speed > 0 ? t - *direction * f / speed : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (hi - lo <= 1e-15 * (1 + std::fabs(lo) + std::fabs(hi))) break;
        t = next;
    }
    *parameter = t;
    *status = 0;
}

// The total turn of the tangent about the orientation, in radians, from the range e7009_ put into
// w1. It is signed: a full circle running counter-clockwise about the orientation gives 2π, the
// same circle about the opposite direction -2π.
void em24_(const double* w1, const double* w2, const double* orientation, double* angle) {
    auto call = HOST_ENTRY(w1, w2, orientation, angle);
    call.need(w1);
    call.need(w2);
    call.need(orientation);
    call.need(angle);
    const V3 axis = V3::load(orientation);
    if (!(hostnum::norm(axis) > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "the orientation is zero");
    const V3 n = unit(axis);
    const Curve c = curve_or_raise(call, static_cast<unsigned int>(w1[0]));
    const curve_struct& rec = c.record();
    const double lo = w1[2], hi = w1[3];
    // Each step's turn is measured between -π and π and then added, so the total can pass a full
    // turn as long as no single step turns by half a turn or more.
    const int steps = 4096;
    double total = 0;
    bool have = false;
    V3 prev;
    for (int i = 0; i <= steps; ++i) {
        V3 p, d1, d2;
        eval2(rec, lo + (hi - lo) * i / steps, p, d1, d2);
        const V3 tp = d1 - hostnum::dot(d1, n) * n;
        // Where the curve runs along the orientation, its projected tangent has no direction. Such
        // samples are skipped, and the next usable one is compared with the last good tangent.
        if (!(hostnum::norm(tp) > 1e-12 * (1 + hostnum::norm(d1)))) continue;
        if (have) total += std::atan2(hostnum::dot(hostnum::cross(prev, tp), n), hostnum::dot(prev, tp));
        prev = tp;
        have = true;
    }
    *angle = total;
}

void CRVANL_read_CARecord(unsigned int curve, CRVANL_CARecord_t* record) {
    auto call = HOST_ENTRY(curve, record);
    call.need(record);
    call.live(curve);
    // A live tag without a stored record gets the default one and raises nothing.
    const CRVANL_CARecord_t* r = host::crvanl::table().find(curve);
    *record = r ? *r : host::crvanl::default_record();
}

// Hands the three coordinates through unchanged; in and out may be the same array.
void map02_(const double in[3], double out[3]) {
    auto call = HOST_ENTRY(in, out);
    call.need(in);
    call.need(out);
    for (int i = 0; i < 3; ++i) out[i] = in[i];
}

// Does the same as map02_: the coordinates pass unchanged.
void map13_(const double in[3], double out[3]) {
    auto call = HOST_ENTRY(in, out);
    call.need(in);
    call.need(out);
    for (int i = 0; i < 3; ++i) out[i] = in[i];
}

// Searches the curve's own range only. Returns 0 for a hit, 1 for none, or the scripted status.
int PX_intersect_edge_and_face(unsigned int curve, unsigned int face, const double reference[3], int* status,
                               double point[3], double* parameter, double uv[2]) {
    auto call = HOST_ENTRY(curve, face, reference, point);
    return curve_face_answer(call, false, curve, face, reference, status, point, parameter, uv);
}

// As PX_intersect_edge_and_face, but curve_face first widens the range, so the parameter may lie
// outside the curve's limits.
int CRV_int_ext_curve_and_face(unsigned int curve, unsigned int face, const double reference[3], int* status,
                               double point[3], double* parameter, double uv[2]) {
    auto call = HOST_ENTRY(curve, face, reference, point);
    return curve_face_answer(call, true, curve, face, reference, status, point, parameter, uv);
}

// The meeting of two curves nearest to the reference. There is no return value: status 0 means
// they do not meet, and the other outputs are then untouched.
void em10_(const unsigned int* first, const unsigned int* second, const double reference[3], int* status,
           double point[3], double* first_parameter, double* second_parameter) {
    auto call = HOST_ENTRY(first ? *first : 0u, second ? *second : 0u, reference, status);
    // scripted_hit writes two values after the parameter; for two curves the first is the second
    // curve's parameter and the other is dropped.
    double uv[2] = {0, 0};
    if (status && point && first_parameter && second_parameter &&
        scripted_hit(call, status, point, first_parameter, uv)) {
        *second_parameter = uv[0];
        return;
    }
    call.need(first);
    call.need(second);
    call.need(reference);
    call.need(status);
    call.need(point);
    call.need(first_parameter);
    call.need(second_parameter);
    const Curve a = curve_or_raise(call, *first);
    const Curve b = curve_or_raise(call, *second);
    const std::vector<Hit> hits = curve_curve_hits(a.record(), b.record());
    const Hit* h = nearest(hits, reference);
    *status = 0;
    if (!h) return;
    *status = h->kind;
    h->p.store(point);
    *first_parameter = h->t;
    *second_parameter = h->t2;
}

}  // extern "C"

// The curve evaluator's text.
HOST_CODE_TEXTS(HOST_EVALUATOR_CODES);
