// Where two objects meet and where rays meet bodies (geomq.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host/apps/modeling/curvefeat/curvefeat.h"
#include "host/apps/modeling/geomq/geomq.h"
#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/curves/derived_curves.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/interference.h"
#include "host/model/feature/profiles.h"
#include "host/numeric/curves.h"
#include "host/numeric/evc.h"

namespace {

using tag_t = unsigned int;
namespace kc = host::kernel::curvefeat;

template <class T>
T* sm_copy(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(v.size() * sizeof(T)));
    std::memcpy(out, v.data(), v.size() * sizeof(T));
    return out;
}

// A body, a face, or a plane (a datum plane or plane object).
bool sectionable(tag_t o, kc::Member* m) {
    m->object = 0;
    if (ES_solid_is_a_body(o) || ES_solid_is_a_face(o)) {
        m->object = o;
        return true;
    }
    return host::profiles::direction_data(o, m->plane.point, m->plane.normal) && !ES_solid_is_a_edge(o) &&
           evcrvu_p(o) == 0;
}

// The parameter of the curve's (edge's) point nearest p, 0 for another object.
double parameter_on(tag_t o, const double p[3]) {
    const unsigned int ev = evcrvu_p(o);
    if (ev == 0) return 0;
    double t = 0, foot[3];
    EVC_ask_closest_point(ev, p, &t, foot);
    EVC_free(ev);
    return t;
}

// The curve's record read in place: one evaluator, no further host calls.
struct Record {
    unsigned int ev = 0;
    const curve_struct* c = nullptr;
    explicit Record(tag_t curve, bool must) : ev(must ? evcrvu(curve) : evcrvu_p(curve)) {
        if (ev) c = host::evc::record(ev);
    }
    // Given back by done() on the way out; a destructor reached by an
    // error on its way only tries (the error goes on).
    void done() {
        if (ev) EVC_free(std::exchange(ev, 0u));
    }
    ~Record() {
        try {
            done();
        } catch (...) {
        }
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

INT_item_t curve_item(tag_t curve) {
    INT_item_t it{};
    it.type = INT_CURVE;
    it.object = curve;
    Record r(curve, true);
    if (!r.c) return it;
    double lim[2], a[3], b[3], length = 0;
    hostnum::curve_limits(*r.c, lim);
    hostnum::curve_evaluate(*r.c, 0, lim[0], a, nullptr);
    hostnum::curve_evaluate(*r.c, 0, lim[1], b, nullptr);
    hostnum::curve_evaluate(*r.c, 0, (lim[0] + lim[1]) / 2, it.point, nullptr);
    hostnum::curve_arc_length(*r.c, lim[0], lim[1], &length);
    it.values[0] = lim[0];
    it.values[1] = lim[1];
    it.values[2] = length;
    it.values[3] = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < 1e-6 ? 1 : 0;
    r.done();
    return it;
}

// The section's pieces, each chain of pieces joined into one curve.
std::vector<INT_item_t> section(const host::Call& call, const kc::Member& a, const kc::Member& b) {
    std::vector<tag_t> pieces;
    for (const hostnum::Curve& c : kc::intersect(call, a, b)) pieces.push_back(host::curvefeat::new_curve(c));
    std::vector<INT_item_t> out;
    for (const std::vector<tag_t>& chain : kc::chains(call, pieces, 1e-6)) {
        tag_t curve = chain.front();
        if (chain.size() > 1) {
            const kc::Joined j = kc::join(call, chain, 1, 1e-6);
            if (j.code == kc::join_ok && j.curve) {
                curve = host::curvefeat::new_curve(*j.curve);
                for (tag_t p : chain) host::objects::destroy(p);
            } else {
                for (tag_t p : chain) out.push_back(curve_item(p));
                continue;
            }
        }
        out.push_back(curve_item(curve));
    }
    return out;
}

// True when each curve lies on the other (the same curve twice).
bool same_curve(tag_t a, tag_t b) {
    Record ra(a, false);
    if (!ra.c) return false;
    if (a == b) {
        ra.done();
        return true;
    }
    Record rb(b, false);
    if (!rb.c) {
        ra.done();
        return false;
    }
    auto lies_on = [](const curve_struct& x, const curve_struct& y, int samples) {
        double lim[2];
        hostnum::curve_limits(x, lim);
        for (int i = 0; i <= samples; ++i) {
            double p[3], t = 0, foot[3];
            hostnum::curve_evaluate(x, 0, lim[0] + (lim[1] - lim[0]) * i / samples, p, nullptr);
            if (hostnum::curve_closest_point(y, p, &t, foot) != hostnum::CurveError::ok ||
                std::hypot(p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]) > 1e-6)
                return false;
        }
        return true;
    };
    const bool same = lies_on(*ra.c, *rb.c, 16) && lies_on(*rb.c, *ra.c, 16);
    rb.done();
    ra.done();
    return same;
}

}  // namespace

extern "C" {

int INT_object_object_no_reset_tol(unsigned int first, unsigned int second, double tolerance, int* count,
                                   INT_item_t** items) {
    auto call = HOST_ENTRY(first, second, tolerance);
    call.need(count, "the count output");
    call.need(items, "the items output");
    *count = 0;
    *items = nullptr;
    int status;
    if (call.status(status)) return status;
    call.live(first);
    call.live(second);
    if (!(tolerance > 0) || !std::isfinite(tolerance)) return GEOMQ_ERR_BAD_TOLERANCE;
    std::vector<INT_item_t> out;
    kc::Member ma, mb;
    const bool sa = sectionable(first, &ma), sb = sectionable(second, &mb);
    if (sa && sb && (ma.object || mb.object)) {
        out = section(call, ma, mb);
    } else if (same_curve(first, second)) {
        INT_item_t it{};
        it.type = INT_OBJECT;
        it.object = first;
        out.push_back(it);
    } else {
        for (const INT_result_t& r : host::smfeat::meet(call, first, second, tolerance)) {
            if (r.kind == INT_KIND_CURVE) {
                out.push_back(curve_item(r.object));
                continue;
            }
            INT_item_t it{};
            it.type = INT_POINT;
            std::memcpy(it.point, r.point, sizeof it.point);
            it.values[0] = parameter_on(first, r.point);
            it.values[1] = parameter_on(second, r.point);
            double gap = 0;
            SMBRACKET_get_min_distance(first, second, &gap);
            it.values[2] = gap;
            if (r.object) SMDF_delete_jq_tag(r.object);
            out.push_back(it);
        }
    }
    *items = sm_copy(out);
    *count = static_cast<int>(out.size());
    return 0;
}

int INT_ray_body(int n, const unsigned int* bodies, const double origin[3], const double direction[3],
                 const double transform[16], int wanted, int* count, INT_ray_hit_t** hits) {
    auto call = HOST_ENTRY(n, bodies, origin, direction);
    call.need(count, "the count output");
    call.need(hits, "the hits output");
    *count = 0;
    *hits = nullptr;
    int status;
    if (call.status(status)) return status;
    if (n < 1 || wanted < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d bodies, %d hits wanted", n, wanted);
    call.need(bodies, "the bodies");
    call.need(origin, "the origin");
    call.need(direction, "the direction");
    host::kernel::Ray ray;
    for (int i = 0; i < 3; ++i) {
        ray.from[i] = origin[i];
        ray.along[i] = direction[i];
    }
    if (transform) {
        for (int r = 0; r < 3; ++r) {
            ray.from[r] = transform[4 * r + 3];
            ray.along[r] = 0;
            for (int c = 0; c < 3; ++c) {
                ray.from[r] += transform[4 * r + c] * origin[c];
                ray.along[r] += transform[4 * r + c] * direction[c];
            }
        }
    }
    const double len2 = ray.along[0] * ray.along[0] + ray.along[1] * ray.along[1] + ray.along[2] * ray.along[2];
    if (!(len2 > 0)) return GEOMQ_ERR_ZERO_VECTOR;
    std::vector<int> kernel;
    for (int i = 0; i < n; ++i) {
        call.live(bodies[i]);
        if (!ES_solid_is_a_body(bodies[i])) return GEOMQ_ERR_NOT_A_BODY;
        kernel.push_back(ES_solid_ask_fermalith_tag(bodies[i]));
    }
    std::vector<INT_ray_hit_t> out;
    for (const host::kernel::RayHit& h : host::kernel::ray_hits(kernel, ray)) {
        if (wanted > 0 && static_cast<int>(out.size()) == wanted) break;
        INT_ray_hit_t r{};
        for (int i = 0; i < 3; ++i) {
            r.point[i] = h.point[static_cast<std::size_t>(i)];
            r.normal[i] = h.normal[static_cast<std::size_t>(i)];
        }
        unsigned int face = 0;
        pxlook_(&h.face, &face);
        r.face = face;
        r.distance = h.distance;
        out.push_back(r);
    }
    *hits = sm_copy(out);
    *count = static_cast<int>(out.size());
    return 0;
}

}  // extern "C"
