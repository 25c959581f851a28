// Where two objects meet and where rays meet bodies (geomq.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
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

// Copies the vector byte for byte into one SM_alloc block that passes to the caller, so T has to
// be trivially copyable, as the item and hit structs are.
template <class T>
T* sm_copy(const std::vector<T>& v) {
    // An empty result becomes null, which together with a count of 0 is how the entry points
    // report that nothing was found.
    if (v.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(v.size() * sizeof(T)));
    std::memcpy(out, v.data(), v.size() * sizeof(T));
    return out;
}

// A body, a face, or a plane (a datum plane or plane object).
bool sectionable(tag_t o, kc::Member* m) {
    // Object 0 marks a plane. INT_object_object_no_reset_tol tests it to require at least one body
    // or face before it takes a section.
    m->object = 0;
    if (ES_solid_is_a_body(o) || ES_solid_is_a_face(o)) {
        m->object = o;
        return true;
    }
    // Edges and curves are refused even where direction_data finds a point and direction for them,
    // so that they go on to the curve comparison and the point search. The member's plane may be
    // written although the answer is false; use it only on true.
    return host::profiles::direction_data(o, m->plane.point, m->plane.normal) && !ES_solid_is_a_edge(o) &&
           evcrvu_p(o) == 0;
}

// The parameter of the curve's (edge's) point nearest p, 0 for another object.
double parameter_on(tag_t o, const double p[3]) {
    const unsigned int ev = evcrvu_p(o);
    // The probing call answers 0 for an object that is no curve or edge, and that becomes the
    // documented parameter 0.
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
    // With `must` false an object that is no curve leaves ev 0 and c null, which callers have to
    // test. The record belongs to the evaluator, so c must not be read after done().
    explicit Record(tag_t curve, bool must) : ev(must ? evcrvu(curve) : evcrvu_p(curve)) {
        if (ev) c = host::evc::record(ev);
    }
    // Given back by done() on the way out; a destructor reached by an
    // error on its way only tries (the error goes on).
    void done() {
        // The handle is set to 0 before EVC_free runs, so a second done(), or the destructor after
        // it, does not free it again even if that call raised.
        if (ev) EVC_free(std::exchange(ev, 0u));
    }
    // Destructors are noexcept by default: an error leaving this one would end the process.
    ~Record() {
        try {
            done();
        } catch (...) {
        }
    }
    // A copy would hold the same evaluator handle and free it twice.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

// Describes an existing curve object. The item's point lies at the middle of the parameter range,
// not at half the length: limits 0 and 4 give the point at parameter 2.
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
    // Closed means that the two end points coincide within a fixed 1e-6, whatever tolerance the
    // caller of the query gave.
    it.values[3] = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < 1e-6 ? 1 : 0;
    r.done();
    return it;
}

// The section's pieces, each chain of pieces joined into one curve.
std::vector<INT_item_t> section(const host::Call& call, const kc::Member& a, const kc::Member& b) {
    std::vector<tag_t> pieces;
    // Each piece becomes an object of the work part first, because the chaining and joining below
    // work on tags.
    for (const hostnum::Curve& c : kc::intersect(call, a, b)) pieces.push_back(host::curvefeat::new_curve(c));
    std::vector<INT_item_t> out;
    for (const std::vector<tag_t>& chain : kc::chains(call, pieces, 1e-6)) {
        tag_t curve = chain.front();
        if (chain.size() > 1) {
            const kc::Joined j = kc::join(call, chain, 1, 1e-6);
            if (j.code == kc::join_ok && j.curve) {
                curve = host::curvefeat::new_curve(*j.curve);
                // The single pieces go only once the joined curve exists, so the part keeps one
                // curve for the chain.
                for (tag_t p : chain) host::objects::destroy(p);
            } else {
                // A chain that cannot be joined keeps its pieces, each answered as an item of its
                // own.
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
    // The curve test comes before the tag comparison, so one point object given twice is not
    // answered as the same curve.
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
    // Checks 17 evenly spaced points of x against y. It has to hold both ways: a segment from 0 to
    // 4 within a line from 0 to 10 passes one way, but the line's sample 7, at 4.375, is 0.375 off
    // the segment, so the two are not the same curve.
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

// ---- overlapping curves ----------------------------------------------------

double distance_to(const curve_struct& c, const double p[3]) {
    // A failed search answers HUGE_VAL, which no finite tolerance admits, so the place counts as
    // off the curve.
    double t = 0, foot[3];
    if (hostnum::curve_closest_point(c, p, &t, foot) != hostnum::CurveError::ok) return HUGE_VAL;
    return std::hypot(p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]);
}

double gap_at(const curve_struct& a, double t, const curve_struct& b) {
    double p[3];
    if (hostnum::curve_evaluate(a, 0, t, p, nullptr) != hostnum::CurveError::ok) return HUGE_VAL;
    return distance_to(b, p);
}

// The parameters of a where a stretch of it may end on b: its own ends and
// knots, and where the ends and knots of b lie on it.
std::vector<double> stretch_ends(const curve_struct& a, const curve_struct& b, double tolerance) {
    std::vector<double> out;
    const auto knots_and_ends = [](const curve_struct& c) {
        double lim[2];
        hostnum::curve_limits(c, lim);
        std::vector<double> t{lim[0], lim[1]};
        if (hostnum::evaluator_type(c) == EVAL_SPLINE) {
            const auto* s = static_cast<const curve_spline_data*>(c.data);
            // Only inner knots are added, since the ends are already in the list: order 4 with 7
            // poles takes knots[4] to knots[6]. Repeated knots give repeated entries, which do no
            // harm to a nearest search.
            for (int i = s->order; i < s->n_poles; ++i) t.push_back(s->knots[i]);
        }
        return t;
    };
    out = knots_and_ends(a);
    for (double t : knots_and_ends(b)) {
        double p[3], u = 0, foot[3];
        // A place of b that cannot be evaluated, or lies farther than the tolerance from a, is no
        // candidate and is left out.
        if (hostnum::curve_evaluate(b, 0, t, p, nullptr) != hostnum::CurveError::ok) continue;
        if (hostnum::curve_closest_point(a, p, &u, foot) == hostnum::CurveError::ok &&
            std::hypot(p[0] - foot[0], p[1] - foot[1], p[2] - foot[2]) <= tolerance)
            out.push_back(u);
    }
    return out;
}

// Where a stretch on b ends between `inside` (on b) and `outside` (off
// it): bisected, then put on the nearest place where such a stretch can
// end (an end or knot of either curve) within one step.
double stretch_end(const curve_struct& a, const curve_struct& b, double inside, double outside, double tolerance,
                   const std::vector<double>& ends) {
    const double step = std::abs(outside - inside);
    // Keeps `inside` within the tolerance of b and `outside` beyond it; 60 halvings bring the two
    // together to about the precision of a double.
    for (int i = 0; i < 60; ++i) {
        const double mid = (inside + outside) / 2;
        (gap_at(a, mid, b) <= tolerance ? inside : outside) = mid;
    }
    // Bisection stops where the gap reaches the tolerance, slightly past the true end. On a line
    // measured by length, with b ending at 4.3 and tolerance 0.01, it gives 4.31 and the candidate
    // 4.3 replaces it. Candidates more than one sampling step away are ignored, and without one
    // the bisected value stays.
    double best = inside, nearest = step;
    for (double t : ends)
        if (std::abs(t - inside) <= nearest && gap_at(a, t, b) <= tolerance) {
            nearest = std::abs(t - inside);
            best = t;
        }
    return best;
}

// The stretches of a (from, to in its parameters; to may pass the end of
// a closed curve) that lie on b within the tolerance, found by sampling a.
std::vector<std::pair<double, double>> stretches_on(const curve_struct& a, const curve_struct& b, double tolerance) {
    constexpr int kSteps = 256;
    double lim[2];
    hostnum::curve_limits(a, lim);
    // A stretch shows only where at least two neighbouring samples lie on b; for a range of 0 to
    // 10 the samples are about 0.039 apart.
    const double h = (lim[1] - lim[0]) / kSteps;
    std::vector<bool> on(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) on[i] = gap_at(a, lim[0] + h * i, b) <= tolerance;
    double p0[3], p1[3];
    hostnum::curve_evaluate(a, 0, lim[0], p0, nullptr);
    hostnum::curve_evaluate(a, 0, lim[1], p1, nullptr);
    const bool closed = std::hypot(p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]) <= tolerance;
    const std::vector<double> ends = stretch_ends(a, b, tolerance);
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i <= kSteps;) {
        if (!on[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < kSteps && on[j + 1]) ++j;
        // One sample alone is a crossing, not a stretch.
        if (j > i) {
            // At the first or last sample there is no neighbour to bisect towards, so the limit
            // itself is taken. The seam test below compares for equality and relies on that exact
            // value.
            const double from = i == 0 ? lim[0] : stretch_end(a, b, lim[0] + h * i, lim[0] + h * (i - 1), tolerance, ends);
            const double to = j == kSteps ? lim[1] : stretch_end(a, b, lim[0] + h * j, lim[0] + h * (j + 1), tolerance, ends);
            out.emplace_back(from, to);
        }
        i = j + 1;
    }
    // On a closed curve a stretch over its seam is one.
    if (closed && out.size() > 1 && out.front().first == lim[0] && out.back().second == lim[1]) {
        // With limits 0 and 8, the stretches 0 to 1 and 6 to 8 become one from 6 to 9. A curve
        // lying on b all the way round is already a single stretch and stays as it is.
        out.front() = {out.back().first, out.front().second + (lim[1] - lim[0])};
        out.pop_back();
    }
    return out;
}

// The stretches two different curves share: each a new curve of the work
// part on the first (INT_OBJECT; values: its start and end parameter on
// the first curve, its length).
std::vector<INT_item_t> shared_stretches(const host::Call& call, tag_t first, tag_t second, double tolerance) {
    // Without a curve record on either side nothing is shared, and the empty answer sends the
    // caller on to the point search.
    const std::optional<hostnum::Curve> a = host::kernel::curvefeat::curve_record(first);
    if (!a) return {};
    const std::optional<hostnum::Curve> b = host::kernel::curvefeat::curve_record(second);
    if (!b) return {};
    std::vector<INT_item_t> out;
    for (const auto& [from, to] : stretches_on(a->record(), b->record(), tolerance)) {
        // Leaves out stretches with no usable extent; written as a negation it also drops a NaN.
        if (!(to - from > 1e-9)) continue;
        const hostnum::Curve piece = kc::curve_piece(call, *a, from, to);
        INT_item_t it{};
        it.type = INT_OBJECT;
        it.object = host::curvefeat::new_curve(piece);
        double length = 0, lim[2];
        // Length and middle point are measured in the piece's own limits, while values[0] and
        // values[1] stay in the first curve's parameters, which may run past its seam.
        hostnum::curve_limits(piece.record(), lim);
        hostnum::curve_arc_length(piece.record(), lim[0], lim[1], &length);
        hostnum::curve_evaluate(piece.record(), 0, (lim[0] + lim[1]) / 2, it.point, nullptr);
        it.values[0] = from;
        it.values[1] = to;
        it.values[2] = length;
        out.push_back(it);
    }
    return out;
}

}  // namespace

extern "C" {

// Tries the answers in a fixed order: section, same curve, shared stretches, then points. The same
// curve has to be tested before the stretches, which would otherwise make a new curve along its
// whole length; points are searched only when no stretch was found. Two planes without a body or
// face skip the section.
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
    // The negated comparison also refuses NaN. The outputs are already 0 and null here, so an
    // early return leaves the caller nothing to free.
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
    } else if (out = shared_stretches(call, first, second, tolerance); out.empty()) {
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
            // The point's coordinates are copied into the item by now, so the object made for it
            // is deleted and the item's object stays 0.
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
            // The fourth column is the translation and moves the origin only; the direction takes
            // just the 3 x 3 part. A first row of 1, 0, 0, 5 maps an origin x of 2 to 7 and leaves
            // the direction's x alone. The fourth row is not read.
            ray.from[r] = transform[4 * r + 3];
            ray.along[r] = 0;
            for (int c = 0; c < 3; ++c) {
                ray.from[r] += transform[4 * r + c] * origin[c];
                ray.along[r] += transform[4 * r + c] * direction[c];
            }
        }
    }
    // Tested after the mapping, so a transform that flattens the direction to nothing is refused
    // like a zero direction, and so is a NaN.
    const double len2 = ray.along[0] * ray.along[0] + ray.along[1] * ray.along[1] + ray.along[2] * ray.along[2];
    if (!(len2 > 0)) return GEOMQ_ERR_ZERO_VECTOR;
    std::vector<int> kernel;
    // All the bodies are checked before the ray is cast, so one wrong tag ends the query without
    // hits.
    for (int i = 0; i < n; ++i) {
        call.live(bodies[i]);
        if (!ES_solid_is_a_body(bodies[i])) return GEOMQ_ERR_NOT_A_BODY;
        kernel.push_back(ES_solid_ask_fermalith_tag(bodies[i]));
    }
    std::vector<INT_ray_hit_t> out;
    for (const host::kernel::RayHit& h : host::kernel::ray_hits(kernel, ray)) {
        // The hits come nearest first, so stopping early keeps the nearest: with 2 wanted and five
        // hits, the third pass ends the loop. A wanted of 0 never stops it.
        if (wanted > 0 && static_cast<int>(out.size()) == wanted) break;
        INT_ray_hit_t r{};
        for (int i = 0; i < 3; ++i) {
            r.point[i] = h.point[static_cast<std::size_t>(i)];
            r.normal[i] = h.normal[static_cast<std::size_t>(i)];
        }
        unsigned int face = 0;
        // The hit names the kernel's face; the caller gets the host's tag for it.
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
