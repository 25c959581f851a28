// Reference tables and trim curve features (host/apps/modeling/trimcurve/trim_curves.h).
#include "host/apps/modeling/trimcurve/trim_curves.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/kind_check.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/records.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/derived_curves.h"
#include "host/kernel/engine/links.h"
#include "host/numeric/curve_geometry.h"
#include "host/numeric/curves.h"
#include "host/store/entities/entity_delete.h"

namespace {

using tag_t = unsigned int;
using P = std::array<double, 3>;

using Slot = host::profiles::Strings;
using Table = std::vector<Slot>;

struct Tables {
    int next = 1;
    std::map<int, Table> tables;
    std::vector<P> candidates[2];
};
Tables& st() { return host::service_state<Tables>("reference tables"); }
const bool registered = (st(), true);

// A trim feature's parameters: the record (without its table) and the
// strings of its slots.
struct TrimParams {
    TRCRV_rec_t rec{};
    Table slots;
    tag_t length_exp = 0;
};
host::TagTable<TrimParams>& params() {
    static auto* const t = new host::TagTable<TrimParams>("trim curves");
    return *t;
}
const bool registered_params = (params(), true);

Table& table_of(const host::Call& call, int table) {
    auto it = st().tables.find(table);
    if (it == st().tables.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "%d is no reference table", table);
    return it->second;
}

Slot& slot_of(const host::Call& call, int table, int slot) {
    Table& t = table_of(call, table);
    if (slot < 0 || slot >= static_cast<int>(t.size())) call.fail(HOST_ERR_BAD_ARGUMENT, "slot %d", slot);
    return t[slot];
}

P sub(const P& a, const P& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double len(const P& a) { return std::sqrt(dot(a, a)); }

namespace kc = host::kernel::curvefeat;
using hostnum::Curve;

bool trimmable(int type) {
    return type == HOST_TYPE_LINE || type == HOST_TYPE_ARC || type == HOST_TYPE_CONIC || type == HOST_TYPE_SPLINE;
}

P point_at(const Curve& c, double t) {
    P p{};
    hostnum::curve_evaluate(c.record(), 0, t, p.data(), nullptr);
    return p;
}

bool round_curve(const Curve& c) {
    const curve_struct& r = c.record();
    return r.type == CURVE_ARC ||
           (r.type == CURVE_CONIC && static_cast<const curve_conic_data*>(r.data)->subtype == CONIC_ELLIPSE);
}

// The curve of a line, arc, conic or spline entity (anything else is no
// curve the trim makes again).
Curve curve_of(const host::Call& call, tag_t object) {
    const int type = call.live(object).type;
    if (!trimmable(type)) call.fail(HOST_ERR_OUT_OF_SCOPE, "tag %u: a curve of type %d is not trimmed", object, type);
    auto c = kc::curve_record(object);
    if (!c) call.fail(HOST_ERR_OUT_OF_SCOPE, "tag %u has no curve", object);
    return *std::move(c);
}

// One curve of the chain: its curve as the trim may continue it, the
// stretch of its own curve in those parameters and whether the chain runs
// against them.
struct Member {
    tag_t source = 0;
    Curve own;
    std::optional<Curve> ext;
    double lo = 0, hi = 0;
    bool reversed = false;
    const Curve& rec() const { return ext ? *ext : own; }
    // The end where the chain comes in and the one where it goes on.
    double in() const { return reversed ? hi : lo; }
    double out() const { return reversed ? lo : hi; }
    double key(double t) const { return reversed ? -t : t; }
};

// A place on the chain: the curve and its parameter.
struct Place {
    int i = 0;
    double t = 0;
    P point{};
};

struct Chain {
    std::vector<Member> m;
    bool before(const Place& a, const Place& b) const {
        return a.i != b.i ? a.i < b.i : m[a.i].key(a.t) < m[b.i].key(b.t);
    }
    Place start() const { return {0, m.front().in(), point_at(m.front().rec(), m.front().in())}; }
    Place end() const {
        const Member& l = m.back();
        return {static_cast<int>(m.size()) - 1, l.out(), point_at(l.rec(), l.out())};
    }
};

Chain chain_of(const host::Call& call, const std::vector<tag_t>& objects) {
    if (objects.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "no curve to trim");
    Chain c;
    for (tag_t o : objects) {
        Member m{o, curve_of(call, o), std::nullopt};
        double lim[2];
        hostnum::curve_limits(m.own.record(), lim);
        m.lo = lim[0];
        m.hi = lim[1];
        c.m.push_back(std::move(m));
    }
    // The way each curve runs: toward the next one, and on from the last.
    for (std::size_t i = 0; i + 1 < c.m.size(); ++i) {
        Member& a = c.m[i];
        const Member& b = c.m[i + 1];
        const P bs = point_at(b.own, b.lo), be = point_at(b.own, b.hi);
        auto gap = [&](double t) {
            const P p = point_at(a.own, t);
            return std::min(len(sub(p, bs)), len(sub(p, be)));
        };
        a.reversed = gap(a.lo) < gap(a.hi);
    }
    for (std::size_t i = 1; i < c.m.size(); ++i) {
        Member& b = c.m[i];
        const Member& a = c.m[i - 1];
        const P joint = point_at(a.own, a.out());
        b.reversed = len(sub(point_at(b.own, b.hi), joint)) < len(sub(point_at(b.own, b.lo), joint));
    }
    return c;
}

// Continues the chain at its start and its end by the lengths (on its
// first and last curve), the way `mode` continues a spline.
void extend(const host::Call& call, Chain& c, double at_start, double at_end, int mode) {
    for (std::size_t i = 0; i < c.m.size(); ++i) {
        Member& m = c.m[i];
        const double in = i == 0 ? at_start : 0, out = i + 1 == c.m.size() ? at_end : 0;
        if (in <= 0 && out <= 0) continue;
        double own[2];
        m.ext = kc::extended_curve(call, m.own, m.reversed ? out : in, m.reversed ? in : out, mode, own);
        m.lo = own[0];
        m.hi = own[1];
    }
}

double length_of(const Curve& c, double a, double b) {
    double l = 0;
    if (hostnum::curve_arc_length(c.record(), std::min(a, b), std::max(a, b), &l) != hostnum::CurveError::ok)
        return std::fabs(b - a);
    return l;
}

// The place at arc length s from the start of the chain (negative: back
// on the continuation of its first curve; beyond its length: on that of
// its last).
Place place_at(const host::Call& call, const Chain& c, double s) {
    double walked = 0;
    for (std::size_t i = 0; i < c.m.size(); ++i) {
        const Member& m = c.m[i];
        const double l = length_of(m.rec(), m.lo, m.hi);
        const bool last = i + 1 == c.m.size();
        if (!last && s > walked + l) {
            walked += l;
            continue;
        }
        const double d = s - walked;  // from where the chain comes in
        double lim[2];
        hostnum::curve_limits(m.rec().record(), lim);
        // The parameter along the chain's way at signed distance d.
        double a = m.in(), b = d >= 0 ? (m.reversed ? lim[0] : lim[1]) : (m.reversed ? lim[1] : lim[0]);
        const double want = std::fabs(d);
        if (length_of(m.rec(), a, b) < want * (1 - 1e-12) - 1e-12)
            call.fail(TRCRV_ERR_BAD_LENGTH, "the curve does not reach the length");
        const double from = a;
        for (int k = 0; k < 200 && std::fabs(b - a) > 1e-15 * std::max(1.0, std::fabs(a)); ++k) {
            const double mid = (a + b) / 2;
            if (length_of(m.rec(), from, mid) < want) a = mid;
            else b = mid;
        }
        const double t = (a + b) / 2;
        return {static_cast<int>(i), t, point_at(m.rec(), t)};
    }
    call.fail(TRCRV_ERR_BAD_LENGTH, "no place on the chain");
}

double chain_length(const Chain& c) {
    double l = 0;
    for (const Member& m : c.m) l += length_of(m.own, m.lo, m.hi);
    return l;
}

// The point and normal of a plane or a datum plane bound (point, normal);
// false for a bound of another kind.
bool plane_data(tag_t bound, int type, double data[6]) {
    if (type == HOST_TYPE_PLANE) {
        ES_ask_plane_data(bound, data);
        return true;
    }
    return type == HOST_TYPE_DATUM_PLANE && host::profiles::direction_data(bound, data, data + 3);
}

// A bound: where it meets the curve (as the chain now continues it).
std::vector<double> meets_on(const host::Call& call, const Curve& curve, tag_t bound, double tol) {
    const int type = call.live(bound).type;
    double lim[2];
    hostnum::curve_limits(curve.record(), lim);
    std::vector<double> out;
    const auto k = hostnum::kernel_curve_of(curve.record());
    if (!k) call.fail(HOST_ERR_OUT_OF_SCOPE, "the curve has no kernel curve");
    if (type == HOST_TYPE_POINT) {
        // A point bounds the curve at its foot.
        double p[3], t = 0, f[3];
        ES_ask_coordinates_of_point(bound, p);
        hostnum::curve_closest_point(curve.record(), p, &t, f);
        out.push_back(t);
        return out;
    }
    if (double data[6]; plane_data(bound, type, data)) {
        hostnum::geometry::Surface s;
        std::copy(data, data + 3, s.origin);
        const P n{data[3], data[4], data[5]};
        const double ln = len(n);
        for (int i = 0; i < 3; ++i) s.axis[i] = n[i] / ln;
        const P any = std::fabs(s.axis[0]) < 0.9 ? P{1, 0, 0} : P{0, 1, 0};
        P ref{any[1] * s.axis[2] - any[2] * s.axis[1], any[2] * s.axis[0] - any[0] * s.axis[2],
              any[0] * s.axis[1] - any[1] * s.axis[0]};
        const double lr = len(ref);
        for (int i = 0; i < 3; ++i) s.ref[i] = ref[i] / lr;
        std::vector<hostnum::geometry::SurfaceMeet> met;
        if (!hostnum::geometry::surface_meets(*k, lim[0], lim[1], s, tol, &met))
            call.fail(HOST_ERR_OUT_OF_SCOPE, "the kernel finds no meeting with the plane");
        for (const auto& m : met) out.push_back(m.t);
        return out;
    }
    if (host::kernel::face_of_object(bound)) {
        // A face bounds the curve where it meets the face within its edges.
        std::vector<host::kernel::CurveFaceHit> hits;
        if (!host::kernel::curve_face_hits(bound, curve.record(), lim[0], lim[1], &hits))
            call.fail(HOST_ERR_OUT_OF_SCOPE, "the kernel finds no meeting with face %u", bound);
        for (const auto& h : hits) out.push_back(h.t);
        return out;
    }
    auto b = kc::curve_record(bound);
    if (!b) call.fail(HOST_ERR_OUT_OF_SCOPE, "bound %u is no curve, point, plane or face", bound);
    const auto kb = hostnum::kernel_curve_of(b->record());
    std::vector<hostnum::geometry::Meet> met;
    if (!kb || !hostnum::geometry::meets(*k, *kb, tol, &met))
        call.fail(HOST_ERR_OUT_OF_SCOPE, "the kernel finds no meeting with bound %u", bound);
    for (const auto& m : met) out.push_back(m.ta);
    return out;
}

// How far the chain is continued to look for its bounds: well past the
// bounds' own reach from it.
double reach_of(const host::Call& call, const Chain& c, const std::vector<tag_t>& bounds) {
    const P s = point_at(c.m.front().own, c.m.front().lo);
    double far = chain_length(c);
    for (tag_t b : bounds) {
        const int type = call.live(b).type;
        if (type == HOST_TYPE_POINT) {
            P p{};
            ES_ask_coordinates_of_point(b, p.data());
            far = std::max(far, len(sub(p, s)));
        } else if (double data[6]; plane_data(b, type, data)) {
            far = std::max(far, len(sub({data[0], data[1], data[2]}, s)));
        } else if (double box[6]; host::kernel::face_of_object(b) && host::kernel::face_box(b, box)) {
            for (int i = 0; i < 8; ++i)
                far = std::max(far, len(sub({box[i & 1 ? 3 : 0], box[i & 2 ? 4 : 1], box[i & 4 ? 5 : 2]}, s)));
        } else if (auto r = kc::curve_record(b)) {
            double lim[2];
            hostnum::curve_limits(r->record(), lim);
            for (int i = 0; i <= 8; ++i)
                far = std::max(far, len(sub(point_at(*r, lim[0] + (lim[1] - lim[0]) * i / 8), s)));
        }
    }
    return 4 * far + 1;
}

const Place& nearest_place(const std::vector<Place>& c, const P& t) {
    return *std::min_element(c.begin(), c.end(), [&](const Place& a, const Place& b) {
        return len(sub(a.point, t)) < len(sub(b.point, t));
    });
}

std::vector<tag_t> bounds_of(const TRCRV_rec_t& r, const Table& slots, int side) {
    std::vector<tag_t> bounds =
        slots.size() > std::size_t(side + 1) ? slots[side + 1].objects : std::vector<tag_t>{};
    if (bounds.empty() && r.bound_object[side]) bounds.push_back(r.bound_object[side]);
    return bounds;
}

// The bound's place on the chain, or false with the candidates kept for
// the caller. A regeneration chooses among several places by the curves
// it made before (`before`: their outer ends, null on creation): the place
// nearest one of them.
bool choose(const host::Call& call, const TRCRV_rec_t& r, const Table& slots, const Chain& chain, int side,
            Place* out, bool* several, const std::vector<P>* before) {
    std::vector<Place> c;
    const double tol = std::max(r.tolerances[0], 1e-6);
    for (tag_t b : bounds_of(r, slots, side))
        for (std::size_t i = 0; i < chain.m.size(); ++i)
            for (double t : meets_on(call, chain.m[i].rec(), b, tol)) {
                const Place p{static_cast<int>(i), t, point_at(chain.m[i].rec(), t)};
                bool known = false;
                for (const Place& q : c) known = known || len(sub(p.point, q.point)) < tol;
                if (!known) c.push_back(p);
            }
    if (c.empty()) call.fail(TRCRV_ERR_NO_INTERSECTION, "bound %d is not met", side + 1);
    if (c.size() == 1) {
        *out = c[0];
        return true;
    }
    if (r.use_point[side]) {
        *out = nearest_place(c, {r.points[side][0], r.points[side][1], r.points[side][2]});
        return true;
    }
    const int ext = side == 0 ? 0 : 2;
    if (r.ext_present[ext]) {
        *out = nearest_place(c, {r.ext_points[ext][0], r.ext_points[ext][1], r.ext_points[ext][2]});
        return true;
    }
    if (before && !before->empty()) {
        *out = *std::min_element(c.begin(), c.end(), [&](const Place& a, const Place& b) {
            double da = 1e300, db = 1e300;
            for (const P& q : *before) {
                da = std::min(da, len(sub(a.point, q)));
                db = std::min(db, len(sub(b.point, q)));
            }
            return da < db;
        });
        return true;
    }
    std::vector<P>& kept = st().candidates[side];
    kept.clear();
    for (const Place& p : c) kept.push_back(p.point);
    *several = true;
    return false;
}

// A curve the trim makes: the one of the chain it comes from and its curve.
struct Made {
    tag_t source = 0;
    Curve curve;
};

// The chain between two places (a before b).
std::vector<Made> between(const host::Call& call, const Chain& c, const Place& a, const Place& b) {
    std::vector<Made> out;
    for (int i = a.i; i <= b.i; ++i) {
        const Member& m = c.m[i];
        double in = m.in(), on = m.out();
        if (i == a.i) in = a.t;
        if (i == b.i) on = b.t;
        const double u0 = std::min(in, on), u1 = std::max(in, on);
        const double span = std::max(1.0, std::fabs(m.hi - m.lo));
        if (!(u1 - u0 > 1e-9 * span) || len(sub(point_at(m.rec(), u0), point_at(m.rec(), u1))) <= 1e-9) {
            // A curve cut at its very end drops out of a longer chain.
            if (a.i != b.i) continue;
            call.fail(TRCRV_ERR_BAD_LENGTH, "the trim leaves no curve");
        }
        out.push_back({m.source, kc::curve_piece(call, m.rec(), u0, u1)});
    }
    if (out.empty()) call.fail(TRCRV_ERR_BAD_LENGTH, "the trim leaves no curve");
    return out;
}

// The curves of the record's trim (or a code: the candidates are kept).
int trimmed(const host::Call& call, const TRCRV_rec_t& r, const Table& slots, double length, std::vector<Made>* out,
            const std::vector<P>* before = nullptr) {
    if (slots.empty() || slots[0].objects.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "no curve to trim");
    Chain chain = chain_of(call, slots[0].objects);
    const int mode = r.spline_extension;
    if (r.kind == 1 || r.kind == 2) {
        const double total = chain_length(chain);
        const double change = r.kind == 1 ? length - total : length;
        if (total + change <= 1e-9) call.fail(TRCRV_ERR_BAD_LENGTH, "length %g leaves no curve", total + change);
        const double at_end = r.option <= 0 ? change : r.option == 1 ? 0 : change / 2;
        const double at_start = change - at_end;
        // A spline is continued a little further than asked and cut to the
        // length along it.
        auto more = [&](double d) { return d > 0 ? d * 1.25 + 1e-6 : 0.0; };
        extend(call, chain, more(at_start), more(at_end), mode);
        const Place a = place_at(call, chain, -at_start);
        const Place b = place_at(call, chain, total + at_end);
        *out = between(call, chain, a, b);
        return 0;
    }
    const bool two = !bounds_of(r, slots, 1).empty();
    std::vector<tag_t> all = bounds_of(r, slots, 0);
    for (tag_t t : bounds_of(r, slots, 1)) all.push_back(t);
    const double reach = reach_of(call, chain, all);
    // A round curve goes on only where the kept piece may grow (short of
    // a full turn); other curves both ways.
    const bool round = chain.m.size() == 1 && round_curve(chain.m[0].own);
    double at_start = reach, at_end = reach;
    if (round && !two) (r.option == 0 ? at_start : at_end) = 0;
    extend(call, chain, at_start, at_end, mode);
    bool several = false;
    Place a{}, b{};
    const bool got_a = choose(call, r, slots, chain, 0, &a, &several, before);
    const bool got_b = two ? choose(call, r, slots, chain, 1, &b, &several, before) : true;
    if (several || !got_a || !got_b) return TRCRV_ERR_SEVERAL;
    if (!two) {
        if (r.option == 0) b = chain.start();
        else b = chain.end();
    }
    if (chain.before(b, a)) std::swap(a, b);
    *out = between(call, chain, a, b);
    return 0;
}

Table copy_table(const host::Call& call, int table) { return table > 0 ? table_of(call, table) : Table{}; }

// The formula of a length text: an expression's assignment ("p3=4", as
// an ask hands it back) gives its right side; an empty text is 0.
std::string formula_of(const char* text) {
    std::string f = text && *text ? text : "0";
    const std::size_t eq = f.find('=');
    if (eq != std::string::npos && eq > 0 && (eq + 1 == f.size() || f[eq + 1] != '=')) {
        const std::string name = f.substr(0, eq);
        const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ';
        });
        if (plain) f = f.substr(eq + 1);
    }
    return f;
}

// The feature record's parameters: the length expression of a trim by
// length (none for a trim to bounds), with the value it was made with.
void set_parameters(tag_t feature, tag_t exp) {
    host::feature::Record* r = host::feature::detail::edit(feature);
    r->exps = exp ? std::vector<tag_t>{exp} : std::vector<tag_t>{};
    r->built = host::feature::detail::values_of(*r);
    r->out_of_date = false;
}

// The curves a trim feature made (their tags).
const std::vector<tag_t>& results_of(const host::Call& call, tag_t feature) {
    const host::feature::Record* fr = host::feature::find(feature);
    if (!fr || fr->results.empty()) call.fail(TRCRV_ERR_NOT_TRIM, "feature %u has no curve", feature);
    return fr->results;
}

// The outer ends of the curves a trim feature made.
std::vector<P> ends_of(const host::Call& call, tag_t feature) {
    std::vector<P> out;
    for (tag_t t : results_of(call, feature)) {
        if (!host::objects::is_alive(t)) continue;
        if (auto c = kc::curve_record(t)) {
            double lim[2];
            hostnum::curve_limits(c->record(), lim);
            out.push_back(point_at(*c, lim[0]));
            out.push_back(point_at(*c, lim[1]));
        }
    }
    return out;
}

// The feature's curves made again: a curve of the same kind keeps its
// tag, a new one is made where the chain now keeps another curve (or more
// of them), and the ones left over are deleted.
void set_results(const host::Call& call, tag_t feature, const std::vector<Made>& made) {
    const std::vector<tag_t> before = results_of(call, feature);
    std::vector<tag_t> now;
    for (std::size_t i = 0; i < made.size(); ++i) {
        const tag_t old = i < before.size() ? before[i] : 0;
        if (old && host::objects::is_alive(old) && call.live(old).type == call.live(made[i].source).type) {
            const auto was = kc::curve_record(old);
            if (!was || !hostnum::curve_is_equivalent(was->record(), made[i].curve.record(), 1e-12))
                kc::set_entity_curve(call, old, made[i].curve);
            now.push_back(old);
        } else {
            now.push_back(kc::new_entity_like(call, made[i].source, made[i].curve));
        }
    }
    if (now != before) {
        host::feature::detail::edit(feature)->results = now;
        for (tag_t old : before)
            if (std::find(now.begin(), now.end(), old) == now.end() && host::objects::is_alive(old))
                host::entity::destroy_with_dependents(old);
    }
}

// Whether every object the trim uses is still there.
bool uses_live_objects(const TrimParams& p) {
    auto live = [](tag_t t) { return t == 0 || host::objects::is_alive(t); };
    for (const Slot& s : p.slots)
        for (tag_t o : s.objects)
            if (!live(o)) return false;
    return live(p.rec.bound_object[0]) && live(p.rec.bound_object[1]) && live(p.rec.axis) &&
           (p.length_exp == 0 || host::expr::find(p.length_exp));
}

// The update's regeneration of a trim feature: its curves made again from
// the chain it trims, its bounds and its length expression. A record without
// parameters (one read from a part file written before trims were saved)
// has nothing to make again; nor has a trim whose curve, bound or length
// was deleted: its curves stay as they were last made and follow no more
// (as the file keeps it, see "TRIM" below), instead of failing every
// update of the part from then on.
void regenerate(const host::Call& call, tag_t feature) {
    const TrimParams* p = params().find(feature);
    if (!p || !uses_live_objects(*p)) return;
    const std::vector<P> before = ends_of(call, feature);
    const double length = p->length_exp ? host::expr::value(p->length_exp) : 0.0;
    std::vector<Made> made;
    if (const int code = trimmed(call, p->rec, p->slots, length, &made, &before))
        call.fail(code, "the trim cannot be made again");
    set_results(call, feature, made);
}

// Part-file section "TRIM": the parameters of the part's trim features,
// without which a reopened trim would no longer be made again.
//
// Payload: rows of objects (see host/store/parts/part_file.h), one per trim
// feature; a row:
//   f64 x4 tolerances (two pairs)
//   u32 x2 bound objects (kNone: none), u8 x2 bound present, u8 x2 use
//       point, f64 x6 the two use points
//   i32 spline extension, kind, flag, direction given, direction mode
//   u32 axis object (kNone: none), f64 x3 direction
//   i32 first option, option, i32 x5 words, u8 constant byte
//   u8 x3 extension points present, f64 x9 the extension points
//   str length text (at most 132 characters, no NUL)
//   u32 slot count (1..3); per slot: u32 strings, per string i32 object
//       count and i32 direction, then u32 objects and their numbers
//   u32 length expression (kNone: none)
// A trim is left out when one of the objects it uses is not written with
// the part (it was deleted): its curves are then kept as last made. The
// reader refuses a row of an object that is no trim feature, an object
// that is not there (or the part, a feature or an expression where a
// model object goes), a first slot holding no curve or an object that is no line, arc, conic or spline, counts
// that do not add up, a number that is not finite, a kind other than 0
// (to bounds) without its length expression, a length expression that is
// no expression or one given to a trim to bounds.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

bool all_written(const host::part_file::SaveContext& ctx, const TrimParams& p) {
    auto in = [&](tag_t t) { return t == 0 || ctx.index(t) != kNone; };
    for (const Slot& s : p.slots)
        for (tag_t o : s.objects)
            if (o == 0 || !in(o)) return false;
    return in(p.rec.bound_object[0]) && in(p.rec.bound_object[1]) && in(p.rec.axis) && in(p.length_exp);
}

void write_trims(host::part_file::Writer& out, const host::part_file::SaveContext& ctx) {
    namespace pf = host::part_file;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, unsigned int t) {
        const TrimParams* p = params().find(t);
        if (!p || !host::feature::find(t) || !all_written(ctx, *p)) return;
        const TRCRV_rec_t& r = p->rec;
        auto tag = [&](tag_t o) { row.u32(o ? ctx.index(o) : kNone); };
        auto reals = [&](const double* v, int n) {
            for (int i = 0; i < n; ++i) row.f64(v[i]);
        };
        reals(r.tolerances, 2);
        reals(r.tolerances2, 2);
        for (int i = 0; i < 2; ++i) tag(r.bound_object[i]);
        for (int i = 0; i < 2; ++i) row.u8(r.bound_present[i]);
        for (int i = 0; i < 2; ++i) row.u8(r.use_point[i]);
        reals(&r.points[0][0], 6);
        for (int v : {r.spline_extension, r.kind, r.flag, r.direction_given, r.direction_mode}) row.i32(v);
        tag(r.axis);
        reals(r.direction, 3);
        row.i32(r.first_option);
        row.i32(r.option);
        for (int w : r.words) row.i32(w);
        row.u8(r.constant_byte);
        for (int i = 0; i < 3; ++i) row.u8(r.ext_present[i]);
        reals(&r.ext_points[0][0], 9);
        row.str(std::string(r.length_text, strnlen(r.length_text, TRCRV_TEXT_CHARS - 1)));
        row.u32(static_cast<std::uint32_t>(p->slots.size()));
        for (const Slot& s : p->slots) {
            row.u32(static_cast<std::uint32_t>(s.per_string.size()));
            for (std::size_t i = 0; i < s.per_string.size(); ++i) {
                row.i32(s.per_string[i]);
                row.i32(i < s.dir.size() ? s.dir[i] : 1);
            }
            row.u32(static_cast<std::uint32_t>(s.objects.size()));
            for (tag_t o : s.objects) tag(o);
        }
        tag(p->length_exp);
    });
}

double finite(host::part_file::Reader& in) {
    const double d = in.f64();
    if (!std::isfinite(d)) throw host::part_file::FormatError("a trim's number is not finite");
    return d;
}

// An object of the part's model (no part, feature or expression), or 0
// for kNone when `optional`.
tag_t model_object(host::part_file::Reader& in, const host::part_file::LoadContext& ctx, bool optional) {
    const std::uint32_t n = in.u32();
    if (n == kNone && optional) return 0;
    const host::objects::Object* o = n == 0 || n == kNone ? nullptr : host::objects::find(ctx.tag_of(n));
    if (!o || o->cls != OM_CLASS_RM_ENTITY)
        throw host::part_file::FormatError("a trim uses an object that is not there");
    return o->tag;
}

std::uint32_t count(host::part_file::Reader& in, std::size_t each) {
    const std::uint32_t n = in.u32();
    if (n > in.left() / each) throw host::part_file::FormatError("a trim's count beyond its row");
    return n;
}

void read_trims(host::part_file::Reader& in, host::part_file::LoadContext& ctx) {
    namespace pf = host::part_file;
    std::vector<std::pair<tag_t, TrimParams>> rows;
    pf::read_rows(in, ctx, {"trim row", 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a trim row of an object that is no trim feature");
        host::feature::expect_kind_when_read(ctx, t, {"TRIM_CURVE"}, "a trim row of a feature that is no trim feature");
        TrimParams p;
        TRCRV_rec_t& r = p.rec;
        r.feature = t;
        for (double& v : r.tolerances) v = finite(row);
        for (double& v : r.tolerances2) v = finite(row);
        for (tag_t& b : r.bound_object) b = model_object(row, ctx, true);
        for (unsigned char& b : r.bound_present) b = row.u8();
        for (unsigned char& b : r.use_point) b = row.u8();
        for (auto& pt : r.points)
            for (double& v : pt) v = finite(row);
        for (int* v : {&r.spline_extension, &r.kind, &r.flag, &r.direction_given, &r.direction_mode}) *v = row.i32();
        r.axis = model_object(row, ctx, true);
        for (double& v : r.direction) v = finite(row);
        r.first_option = row.i32();
        r.option = row.i32();
        for (int& w : r.words) w = row.i32();
        r.constant_byte = row.u8();
        for (unsigned char& b : r.ext_present) b = row.u8();
        for (auto& pt : r.ext_points)
            for (double& v : pt) v = finite(row);
        const std::string text = row.str();
        if (text.size() >= TRCRV_TEXT_CHARS || text.find('\0') != std::string::npos)
            throw pf::FormatError("a trim's length text is too long");
        std::memcpy(r.length_text, text.data(), text.size());
        const std::uint32_t slots = row.u32();
        if (slots < 1 || slots > 3) throw pf::FormatError("a trim's count of slots");
        for (std::uint32_t i = 0; i < slots; ++i) {
            Slot s;
            const std::uint32_t strings = count(row, 8);
            std::int64_t sum = 0;
            for (std::uint32_t k = 0; k < strings; ++k) {
                s.per_string.push_back(row.i32());
                s.dir.push_back(row.i32());
                if (s.per_string.back() < 0) throw pf::FormatError("a trim's string of fewer than no objects");
                sum += s.per_string.back();
            }
            const std::uint32_t objects = count(row, 4);
            if (objects != sum) throw pf::FormatError("a trim's strings do not add up to its objects");
            for (std::uint32_t k = 0; k < objects; ++k) s.objects.push_back(model_object(row, ctx, false));
            p.slots.push_back(std::move(s));
        }
        if (p.slots[0].objects.empty())
            throw pf::FormatError("a trim of no curve");
        for (tag_t o : p.slots[0].objects)
            if (!trimmable(host::objects::require(o).type)) throw pf::FormatError("a trim of no curve");
        const std::uint32_t exp = row.u32();
        if (exp != kNone) {
            const host::objects::Object* o = exp == 0 ? nullptr : host::objects::find(ctx.tag_of(exp));
            if (!o || o->cls != OM_CLASS_EXPRESSION) throw pf::FormatError("a trim's length is no expression");
            p.length_exp = o->tag;
        }
        if (r.kind < 0 || r.kind > 2 || (r.kind == 0) != (p.length_exp == 0))
            throw pf::FormatError("a trim's kind does not fit its length");
        rows.emplace_back(t, std::move(p));
    });
    for (auto& [t, p] : rows) params()[t] = std::move(p);
}

const bool section_registered =
    (host::part_file::register_section({{'T', 'R', 'I', 'M'}, write_trims, read_trims}), true);

const bool kind_registered = [] {
    host::feature::Kind k{"TRIM_CURVE", {"Length"}, 0, 0, 0, false, nullptr, nullptr};
    k.regenerate = regenerate;
    host::feature::register_kind(k);
    return true;
}();

}  // namespace

extern "C" {

void CMP_RT_init(int slots, int* table) {
    auto call = HOST_ENTRY(slots, table);
    call.need(table, "the table output");
    if (slots < 1 || slots > 4) call.fail(HOST_ERR_BAD_ARGUMENT, "%d slots", slots);
    *table = st().next++;
    st().tables[*table] = Table(static_cast<std::size_t>(slots));
}

void CMP_RT_from_string(const CMP_strings_t* strings, const double tolerances[2], int mode, int slot, int table) {
    auto call = HOST_ENTRY(strings, mode, slot, table);
    call.need(strings, "the strings");
    (void)tolerances;
    Slot& s = slot_of(call, table, slot);
    Slot fresh;
    int at = 0;
    for (int i = 0; i < strings->count; ++i) {
        const int n = strings->per_string[i];
        fresh.per_string.push_back(n);
        fresh.dir.push_back(strings->dir ? strings->dir[i] : 1);
        for (int j = 0; j < n; ++j) {
            call.live(strings->objects[at + j]);
            fresh.objects.push_back(strings->objects[at + j]);
        }
        at += n;
    }
    s = fresh;
}

void CMP_RT_to_string(int table, int slot, CMP_strings_t* strings) {
    auto call = HOST_ENTRY(table, slot, strings);
    call.need(strings, "the string list output");
    host::profiles::hand_out(slot_of(call, table, slot), strings);
}

int CMP_RT_ask_rm_entities(int table, int slot) {
    auto call = HOST_ENTRY(table, slot);
    return static_cast<int>(slot_of(call, table, slot).objects.size());
}

int CMP_RT_replace_rm_entities(int table, int slot, int count, const unsigned int* objects, int mode) {
    auto call = HOST_ENTRY(table, slot, count, mode);
    if (int status; call.status(status)) return status;
    call.need(objects, "the objects");
    Slot& s = slot_of(call, table, slot);
    for (int i = 0; i < count; ++i) call.live(objects[i]);
    s = Slot{{count}, {1}, std::vector<tag_t>(objects, objects + count)};
    return 0;
}

void CMP_RT_free(int table) {
    auto call = HOST_ENTRY(table);
    table_of(call, table);
    st().tables.erase(table);
}

void TRCRV_init_mult_int(void) {
    HOST_ENTRY();
    st().candidates[0].clear();
    st().candidates[1].clear();
}

void TRCRV_get_mult_int(int which, int* count, double** points) {
    auto call = HOST_ENTRY(which, count, points);
    call.need(count, "the count output");
    call.need(points, "the points output");
    if (which != 1 && which != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "candidates %d", which);
    const auto& c = st().candidates[which - 1];
    *count = static_cast<int>(c.size());
    *points = c.empty() ? nullptr : static_cast<double*>(SM_alloc(sizeof(double) * 3 * c.size()));
    for (std::size_t i = 0; i < c.size(); ++i) std::copy(c[i].begin(), c[i].end(), *points + 3 * i);
}

void TRCRV_free_mult_int(int which) {
    HOST_ENTRY(which);
    st().candidates[0].clear();
    st().candidates[1].clear();
}

int TRCRV_create_frec(TRCRV_rec_t* record) {
    auto call = HOST_ENTRY(record);
    if (int status; call.status(status)) return status;
    call.need(record, "the trim record");
    if (record->kind < 0 || record->kind > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "trim kind %d", record->kind);
    const tag_t part = CONTEXT_ask_work_part();
    const Table slots = copy_table(call, record->table);
    double length = 0;
    const std::string formula = formula_of(record->length_text);
    if (record->kind != 0)
        if (const int code = EXP_ask_value_of_exp_str(part, formula.c_str(), &length)) return code;
    std::vector<Made> made;
    if (const int st_ = trimmed(call, *record, slots, length, &made)) return st_;
    tag_t exp = 0;
    if (record->kind != 0)
        if (const int code = host::expr::create_system(part, formula, &exp)) return code;
    std::vector<tag_t> results;
    for (const Made& m : made) results.push_back(kc::new_entity_like(call, m.source, m.curve));
    const tag_t feature = host::feature::create(part, "TRIM_CURVE", {}, results);
    TrimParams p;
    p.rec = *record;
    p.rec.feature = feature;
    p.rec.table = 0;
    p.slots = slots;
    p.length_exp = exp;
    params()[feature] = p;
    set_parameters(feature, exp);
    record->feature = feature;
    return 0;
}

int TRCRV_is_trim_frec(unsigned int feature) {
    HOST_ENTRY(feature);
    return params().find(feature) != nullptr && host::objects::is_alive(feature) ? 1 : 0;
}

void TRCRV_read_parms(unsigned int feature, int mode, TRCRV_rec_t* record, int flags) {
    auto call = HOST_ENTRY(feature, mode, record, flags);
    call.need(record, "the trim record");
    call.live(feature);
    const TrimParams* p = params().find(feature);
    if (!p) call.fail(TRCRV_ERR_NOT_TRIM, "tag %u is no trim curve feature", feature);
    *record = p->rec;
    record->table = st().next++;
    st().tables[record->table] = p->slots;
    if (p->length_exp) {
        const std::string a = host::expr::assignment(p->length_exp);
        std::strncpy(record->length_text, a.c_str(), TRCRV_TEXT_CHARS - 1);
        record->length_text[TRCRV_TEXT_CHARS - 1] = '\0';
    }
}

int TRCRV_update_frec(TRCRV_rec_t* record) {
    auto call = HOST_ENTRY(record);
    if (int status; call.status(status)) return status;
    call.need(record, "the trim record");
    const TrimParams* old = params().find(record->feature);
    if (!old || !host::objects::is_alive(record->feature))
        call.fail(TRCRV_ERR_NOT_TRIM, "tag %u is no trim curve feature", record->feature);
    const tag_t part = host::objects::require(record->feature).part;
    const Table slots = copy_table(call, record->table);
    const TRCRV_rec_t& r = *record;
    if (r.kind < 0 || r.kind > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "trim kind %d", r.kind);
    // The new length is worked out before anything changes.
    double length = 0;
    const std::string formula = formula_of(r.length_text);
    if (r.kind != 0)
        if (const int code = EXP_ask_value_of_exp_str(part, formula.c_str(), &length)) return code;
    std::vector<Made> made;
    if (const int st_ = trimmed(call, r, slots, length, &made, nullptr)) return st_;
    results_of(call, record->feature);  // the feature still has its curves
    tag_t exp = old->length_exp;
    if (r.kind != 0 && exp) {
        if (const int code = host::expr::edit(exp, formula)) return code;
    } else if (r.kind != 0) {
        if (const int code = host::expr::create_system(part, formula, &exp)) return code;
    }
    TrimParams p = *old;
    p.rec = r;
    p.rec.table = 0;
    p.slots = slots;
    p.length_exp = r.kind != 0 ? exp : 0;
    params()[record->feature] = p;
    set_parameters(record->feature, p.length_exp);
    // A trim by length that became a trim to bounds drops its expression
    // (unless other expressions still use it).
    if (exp && r.kind == 0) EXP_delete_exp(exp);
    set_results(call, record->feature, made);
    return 0;
}

int TRCRV_create_non_assoc_curves(TRCRV_rec_t* record) {
    auto call = HOST_ENTRY(record);
    if (int status; call.status(status)) return status;
    call.need(record, "the trim record");
    const Table slots = copy_table(call, record->table);
    double length = 0;
    if (record->kind != 0) {
        const double v = std::atof(record->length_text);
        length = v;
    }
    std::vector<Made> made;
    if (const int st_ = trimmed(call, *record, slots, length, &made)) return st_;
    // The curves of the chain take their trimmed curves; those the trim
    // leaves nothing of are deleted.
    for (const Made& m : made) kc::set_entity_curve(call, m.source, m.curve);
    for (tag_t o : slots[0].objects)
        if (std::none_of(made.begin(), made.end(), [&](const Made& m) { return m.source == o; }) &&
            host::objects::is_alive(o))
            host::entity::destroy_with_dependents(o);
    return 0;
}

void crvtrm_klam_kxapi_(unsigned int curve, const double first_point[3], unsigned int bound, int a,
                        const double second_point[3], int b, int c, int d, int e, int f, int option, int* word,
                        int* status) {
    auto call = HOST_ENTRY(curve, bound, option, status);
    (void)a, (void)b, (void)c, (void)d, (void)e, (void)f;
    call.need(first_point, "the first point");
    call.need(second_point, "the second point");
    call.need(word, "the output word");
    call.need(status, "the status output");
    *word = 0;
    if (int scripted; call.status(scripted)) {
        *status = scripted;
        return;
    }
    if (!trimmable(call.live(curve).type) || !kc::curve_record(curve)) {
        *status = -5;
        return;
    }
    // The end nearest the first point is kept; a round curve goes on only
    // beyond the other end (short of a full turn).
    Chain chain = chain_of(call, {curve});
    const Member& m0 = chain.m[0];
    const P keep{first_point[0], first_point[1], first_point[2]};
    const bool keep_start = len(sub(point_at(m0.own, m0.lo), keep)) <= len(sub(point_at(m0.own, m0.hi), keep));
    const double reach = reach_of(call, chain, {bound});
    const bool round = round_curve(m0.own);
    extend(call, chain, round && keep_start ? 0 : reach, round && !keep_start ? 0 : reach, 0);
    std::vector<Place> met;
    for (double t : meets_on(call, chain.m[0].rec(), bound, 1e-6))
        met.push_back({0, t, point_at(chain.m[0].rec(), t)});
    if (met.empty()) {
        *status = -1;
        return;
    }
    const Place at = nearest_place(met, {second_point[0], second_point[1], second_point[2]});
    const Place kept = keep_start ? chain.start() : chain.end();
    const Member& m = chain.m[0];
    const double u0 = std::min(at.t, kept.t), u1 = std::max(at.t, kept.t);
    if (!(u1 - u0 > 1e-9 * std::max(1.0, std::fabs(m.hi - m.lo))) || len(sub(at.point, kept.point)) <= 1e-9) {
        *status = -3;
        return;
    }
    kc::set_entity_curve(call, curve, kc::curve_piece(call, m.rec(), u0, u1));
    *status = 1;
}

}  // extern "C"
