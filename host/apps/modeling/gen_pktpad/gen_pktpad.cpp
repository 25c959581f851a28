// General pockets and pads (host/apps/modeling/gen_pktpad/gen_pktpad.h): the
// feature's row, its outline polygons and tool, the update's follower and
// the part-file section.
#include "host/apps/modeling/gen_pktpad/gen_pktpad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/apps/modeling/law/law.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/through_curves.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/follow_rows.h"
#include "host/model/feature/kept_law.h"
#include "host/model/feature/records.h"
#include "host/numeric/curves.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace hp = host::profiles;
using V = std::array<double, 3>;

constexpr const char* kPocket = "GENERAL_POCKET";
constexpr const char* kPad = "GENERAL_PAD";
constexpr int kArcPieces = 16;

// ---- the row ----------------------------------------------------------------------

struct Outline {
    std::vector<tag_t> curves;
    int flag = 0;
    bool has_dir = false;
    V dir{};
};

struct Row {
    int kind = GEN_PKTPAD_POCKET;
    bool plain = true;
    double tolerance = 0;
    std::vector<tag_t> placement;  // face references (or faces, read from a file)
    int placement_kind = 0;
    std::vector<tag_t> target;
    int target_kind = 0;
    tag_t target_plane = 0;
    bool faces_read = false;
    tag_t target_exp = 0;
    bool use_dir = false;
    V dir{};
    std::array<Outline, 2> outlines;
    int side_mode = GEN_PKTPAD_SIDE_TEXT;
    tag_t side_exp = 0;
    hf::KeptLaw side_law;
    std::vector<hf::KeptLaw> side_laws;
    bool side_has_dir = false;
    V side_dir{};
    tag_t first_exp = 0, second_exp = 0, extra_exp = 0;
    hf::KeptLaw first_law, second_law;
    bool has_extra = false;
    std::vector<double> built;  // the polygons the tool was made from
};

host::TagTable<Row>& rows() {
    static auto* const t = new host::TagTable<Row>("general pockets and pads");
    return *t;
}

const char* kind_name(int kind) { return kind == GEN_PKTPAD_PAD ? kPad : kPocket; }

int kind_of(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    if (!r || !rows().find(feature)) return 0;
    if (r->kind == kPocket) return GEN_PKTPAD_POCKET;
    if (r->kind == kPad) return GEN_PKTPAD_PAD;
    return 0;
}

const Row& row_of(const Call& call, tag_t feature) {
    if (kind_of(feature) == 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no general pocket or pad", feature);
    return *rows().find(feature);
}

tag_t face_now(const Row& row, tag_t held) {
    if (row.faces_read) return held;
    return held ? FREF_ask_face_of_fref(held) : 0;
}

// ---- geometry -----------------------------------------------------------------------

V add(V a, V b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V sub(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V mul(V a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double dot(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(V a, V b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double norm(V a) { return std::sqrt(dot(a, a)); }
V unit(const Call& call, V a, const char* what) {
    const double n = norm(a);
    if (!(n > 1e-12)) call.fail(FEAT_ERR_BAD_PARAMETERS, "the %s has no length", what);
    return mul(a, 1 / n);
}

struct Plane {
    V p{}, n{};
};

// A point's run along d to the plane (the distance along d).
double run_to(const Call& call, const Plane& pl, V p, V d) {
    const double den = dot(d, pl.n);
    if (std::abs(den) < 1e-9) call.fail(FEAT_ERR_BAD_PARAMETERS, "the tool runs along its plane and never meets it");
    return dot(sub(pl.p, p), pl.n) / den;
}

bool planar_face(tag_t face, Plane& pl) {
    if (face == 0 || !ES_solid_is_a_face(face)) return false;
    int type = 0, sense = 1;
    double r = 0, r2 = 0;
    ZQ_FACE_ask_data(ES_solid_ask_fermalith_tag(face), &type, pl.p.data(), pl.n.data(), &r, &r2, &sense);
    if (type != ZQ_SURF_PLANE) return false;
    if (sense < 0) pl.n = mul(pl.n, -1);
    return true;
}

// The polygon of an outline: its points in order (closed: the last meets
// the first) and, for each piece from point i to i + 1, the curve it lies
// on and its fraction along that curve (middle of the piece).
struct Polygon {
    std::vector<V> pts;
    std::vector<int> curve_of;
    std::vector<double> along;  // fraction of the piece's middle along its curve
    std::vector<double> around; // fraction of the piece's middle around the polygon
    std::vector<V> tin, tout;   // the curves' directions arriving at and leaving each point
};

struct CurveEv {
    hostnum::Curve c;
    double r[2];
    CurveEv(const Call& call, tag_t curve) : c(of(call, curve)) { hostnum::curve_limits(c.record(), r); }
    static hostnum::Curve of(const Call& call, tag_t curve) {
        auto got = host::curves::curve_of(curve);
        if (!got) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u of an outline carries no curve", curve);
        return *got;
    }
    // A closed curve may be run from another point: f counts from the
    // fraction `shift` of it, round past its end.
    double shift = 0;
    double param(double f) const {
        if (shift != 0) {
            f += shift;
            if (f >= 1) f -= 1;
        }
        return r[0] + f * (r[1] - r[0]);
    }
    V at(double f) const {
        V p;
        hostnum::curve_evaluate(c.record(), 0, param(f), p.data(), nullptr);
        return p;
    }
    // The direction of travel at f (toward rising f).
    V tangent(double f) const {
        V p, t;
        hostnum::curve_evaluate(c.record(), 1, param(f), p.data(), t.data());
        return mul(t, r[1] >= r[0] ? 1.0 : -1.0);
    }
};

// The polygon of an outline: kArcPieces points along each bent curve, one
// at the start of a straight one. An outline of one closed curve may start
// at the fraction `start` of it instead of at its own start.
Polygon polygon_of(const Call& call, const Outline& o, double tol, double start = 0) {
    if (o.curves.empty()) call.fail(GEN_PKTPAD_ERR_NO_OUTLINE, "an outline of no curves");
    std::vector<CurveEv> evs;
    for (tag_t c : o.curves) evs.emplace_back(call, c);
    if (evs.size() == 1 && start != 0) evs.front().shift = start - std::floor(start);
    const double close = std::max(tol * 10, 1e-6);
    const auto near = [&](V a, V b) { return norm(sub(a, b)) <= close; };
    Polygon poly;
    V at{};
    const std::size_t n = evs.size();
    std::vector<V> arrive;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < n; ++i) {
        const CurveEv& e = evs[i];
        const V s = e.at(0), t = e.at(1);
        bool reversed = false;
        if (i == 0) {
            if (n > 1) {
                const V ns = evs[1].at(0), nt = evs[1].at(1);
                reversed = !(near(t, ns) || near(t, nt)) && (near(s, ns) || near(s, nt));
            }
        } else if (near(s, at)) {
            reversed = false;
        } else if (near(t, at)) {
            reversed = true;
        } else {
            call.fail(FEAT_ERR_BAD_PARAMETERS, "curve %zu of an outline does not meet the one before", i + 1);
        }
        const V mid = e.at(0.5);
        const V a = reversed ? t : s, b = reversed ? s : t;
        const V chord = sub(b, a);
        const double len = norm(chord);
        const bool straight = len > 1e-12 && norm(cross(sub(mid, a), chord)) / len <= 1e-9 * std::max(1.0, len);
        const int pieces = straight ? 1 : kArcPieces;
        const V chord_dir = mul(chord, len > 0 ? 1 / len : 0);
        const auto dir_at = [&](double f) { return straight ? chord_dir : mul(e.tangent(f), reversed ? -1.0 : 1.0); };
        for (int k = 0; k < pieces; ++k) {
            const double f = static_cast<double>(k) / pieces;
            poly.pts.push_back(e.at(reversed ? 1 - f : f));
            poly.tout.push_back(dir_at(reversed ? 1 - f : f));
            poly.tin.push_back(poly.tout.back());  // a curve's first point: set below
            poly.curve_of.push_back(static_cast<int>(i));
            const double m = (k + 0.5) / pieces;
            poly.along.push_back(reversed ? 1 - m : m);
        }
        at = b;
        arrive.push_back(dir_at(reversed ? 0 : 1));
        starts.push_back(poly.pts.size() - static_cast<std::size_t>(pieces));
    }
    // Each curve's first point is reached along the curve before it.
    for (std::size_t i = 0; i < n; ++i) poly.tin[starts[i]] = arrive[(i + n - 1) % n];
    if (!near(at, poly.pts.front())) call.fail(FEAT_ERR_BAD_PARAMETERS, "the outline does not close");
    if (poly.pts.size() < 3) call.fail(FEAT_ERR_BAD_PARAMETERS, "the outline encloses nothing");
    // Fractions around the polygon by length.
    double total = 0;
    std::vector<double> lens;
    for (std::size_t i = 0; i < poly.pts.size(); ++i) {
        lens.push_back(norm(sub(poly.pts[(i + 1) % poly.pts.size()], poly.pts[i])));
        total += lens.back();
    }
    double run = 0;
    for (double l : lens) {
        poly.around.push_back(total > 0 ? (run + l / 2) / total : 0);
        run += l;
    }
    return poly;
}

// Newell's normal of the polygon (its area's direction, twice the area).
V area_normal(const Polygon& p) {
    V n{0, 0, 0};
    for (std::size_t i = 0; i < p.pts.size(); ++i) n = add(n, cross(p.pts[i], p.pts[(i + 1) % p.pts.size()]));
    return n;
}

void reverse(Polygon& p) {
    // Point i + 1 becomes the start of the reversed piece i.
    std::vector<V> pts(p.pts.rbegin(), p.pts.rend());
    std::rotate(pts.begin(), pts.end() - 1, pts.end());
    std::reverse(p.curve_of.begin(), p.curve_of.end());
    std::reverse(p.along.begin(), p.along.end());
    std::reverse(p.around.begin(), p.around.end());
    for (double& a : p.around) a = 1 - a;
    // Point j is the old point (m - j) mod m, passed the other way.
    const std::size_t m = p.pts.size();
    std::vector<V> tin(m), tout(m);
    for (std::size_t j = 0; j < m; ++j) {
        tin[j] = mul(p.tout[(m - j) % m], -1);
        tout[j] = mul(p.tin[(m - j) % m], -1);
    }
    p.tin = std::move(tin);
    p.tout = std::move(tout);
    p.pts = std::move(pts);
}

// The value of a parameter at fraction t: its law, else its expression.
struct Value {
    std::unique_ptr<host::law::Evaluator> law;
    double constant = 0;
    Value(const Call& call, const hf::KeptLaw& k, tag_t exp) {
        if (k.present) {
            host_law td = k.head;
            td.positions = const_cast<double*>(k.positions.data());
            td.parameters = const_cast<double*>(k.parameters.data());
            td.values = const_cast<double*>(k.values.data());
            td.expressions = const_cast<unsigned int*>(k.expressions.data());
            law = std::make_unique<host::law::Evaluator>(td);
        } else if (exp != 0) {
            if (int st = EXP_ask_value_of_exp(exp, &constant)) call.fail(st, "a parameter has no value");
        }
    }
    double at(double t) const { return law ? law->at(t) : constant; }
};

// The tool's two polygons, the near one (at the placement) first: n points
// each, as 6 n numbers.
struct Tool {
    std::vector<V> near, far;
    std::vector<int> pieces;  // points of each curve (its two ends among them), in order
};

Plane placement_plane(const Row& row, const Polygon& outline) {
    Plane pl;
    for (tag_t f : row.placement)
        if (planar_face(face_now(row, f), pl)) return pl;
    pl.p = outline.pts.front();
    pl.n = area_normal(outline);
    return pl;
}

// The body the tool goes into.
tag_t body_of(const Call& call, const Row& row) {
    for (const auto* set : {&row.placement, &row.target})
        for (tag_t f : *set) {
            const tag_t face = face_now(row, f);
            if (face && ES_solid_is_a_face(face)) return ES_solid_ask_body(face);
        }
    call.fail(FEAT_ERR_BAD_REFERENCE, "no face of the placement is left to find the body by");
}

void project(Polygon& p, const Plane& pl, V along, const Call& call) {
    for (V& q : p.pts) q = add(q, mul(along, run_to(call, pl, q, along)));
}

// The moved polygon: piece i moves inward (left of its direction about d)
// by off[i]; corners where the moved lines cross.
// With the curves' own directions at the points (tin, tout) a point inside
// a curve moves square to the curve, as the curve's own offset does.
std::vector<V> offset(const std::vector<V>& pts, V d, const std::vector<double>& off, const std::vector<V>* tin = nullptr,
                      const std::vector<V>* tout = nullptr) {
    const std::size_t n = pts.size();
    std::vector<V> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t prev = (i + n - 1) % n;
        const V a0 = pts[prev], a1 = pts[i], b1 = pts[(i + 1) % n];
        V ta = tin ? (*tin)[i] : sub(a1, a0), tb = tout ? (*tout)[i] : sub(b1, a1);
        ta = sub(ta, mul(d, dot(ta, d)));
        tb = sub(tb, mul(d, dot(tb, d)));
        const double la = norm(ta), lb = norm(tb);
        ta = mul(ta, 1 / la);
        tb = mul(tb, 1 / lb);
        const V na = cross(d, ta), nb = cross(d, tb);
        const V pa = add(a1, mul(na, off[prev])), pb = add(a1, mul(nb, off[i]));
        // pa + s ta = pb + u tb, in the plane square to d.
        const double den = dot(cross(ta, tb), d);
        if (std::abs(den) < 1e-9) {
            out[i] = mul(add(pa, pb), 0.5);
        } else {
            const double s = dot(cross(sub(pb, pa), tb), d) / den;
            out[i] = add(pa, mul(ta, s));
        }
    }
    return out;
}

// The fraction of the closed polygon's length at each of its points.
std::vector<double> fractions(const std::vector<V>& pts) {
    std::vector<double> out;
    double run = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        out.push_back(run);
        run += norm(sub(pts[(i + 1) % pts.size()], pts[i]));
    }
    for (double& f : out) f = run > 0 ? f / run : 0;
    return out;
}

// The points of each curve of the polygon, its two ends among them, in order.
std::vector<std::vector<V>> curve_groups(const Polygon& p) {
    std::vector<std::vector<V>> out;
    const std::size_t m = p.pts.size();
    for (std::size_t i = 0; i < m;) {
        std::size_t j = i;
        std::vector<V> g;
        while (j < m && p.curve_of[j] == p.curve_of[i]) g.push_back(p.pts[j++]);
        g.push_back(p.pts[j % m]);
        out.push_back(std::move(g));
        i = j;
    }
    return out;
}

// c points evenly along the chain of points g (by their index: a curve's
// points are even along it already).
std::vector<V> resample(const std::vector<V>& g, std::size_t c) {
    std::vector<V> out;
    for (std::size_t k = 0; k < c; ++k) {
        const double x = static_cast<double>(k) * static_cast<double>(g.size() - 1) / static_cast<double>(c - 1);
        const std::size_t a = std::min(static_cast<std::size_t>(x), g.size() - 2);
        const double f = x - static_cast<double>(a);
        out.push_back(add(mul(g[a], 1 - f), mul(g[a + 1], f)));
    }
    return out;
}

// Two outlines of as many curves: curve k of the first is ruled to the
// curve of the second that the pairing gives it. Of the second's curve
// orders (each curve may start it, either way round) the one whose
// curves lie nearest their partners (their ends and quarter points, seen
// along d) is taken; running the same way round as the first wins a tie.
// A pair of a straight and a bent curve rules the straight one at as many
// points as the other.
// A run of an outline: the points of one curve (both ends among them)
// from the fraction `from` of the outline's length to `to`, and the circle
// they lie on when they are an arc's (radius 0 for a straight or other
// curve).
struct Run {
    std::vector<V> pts;
    std::vector<double> at;  // each point's fraction of the outline
    double from = 0, to = 0;
    V centre{}, axis{};
    double radius = 0;
    bool straight() const { return pts.size() == 2; }
};

std::vector<Run> runs_of(const Polygon& p) {
    const std::vector<double> f = fractions(p.pts);
    std::vector<Run> out;
    const std::size_t m = p.pts.size();
    for (std::size_t i = 0; i < m;) {
        Run r;
        std::size_t j = i;
        while (j < m && p.curve_of[j] == p.curve_of[i]) {
            r.pts.push_back(p.pts[j]);
            r.at.push_back(f[j]);
            ++j;
        }
        r.pts.push_back(p.pts[j % m]);
        r.at.push_back(j < m ? f[j] : 1.0);
        r.from = r.at.front();
        r.to = r.at.back();
        if (r.pts.size() >= 3) {
            // The circle through the first, a middle and the last point (a
            // third and two thirds of the way round for a whole circle).
            const std::size_t n = r.pts.size();
            const bool whole = norm(sub(r.pts.front(), r.pts.back())) < 1e-9;
            const V a = r.pts.front(), b = r.pts[whole ? n / 3 : n / 2], c = r.pts[whole ? 2 * n / 3 : n - 1];
            const V ab = sub(b, a), ac = sub(c, a), nn = cross(ab, ac);
            const double nn2 = dot(nn, nn);
            if (nn2 > 1e-18) {
                const V to_c = mul(add(mul(cross(nn, ab), dot(ac, ac)), mul(cross(ac, nn), dot(ab, ab))), 0.5 / nn2);
                const V centre = add(a, to_c);
                const double radius = norm(to_c);
                const V axis = mul(nn, 1 / std::sqrt(nn2));
                bool on = true;
                for (const V& q : r.pts)
                    on = on && std::abs(norm(sub(q, centre)) - radius) <= 1e-9 * std::max(1.0, radius) &&
                         std::abs(dot(sub(q, centre), axis)) <= 1e-9 * std::max(1.0, radius);
                if (on) {
                    r.centre = centre;
                    r.axis = axis;
                    r.radius = radius;
                }
            }
        }
        out.push_back(std::move(r));
        i = j;
    }
    return out;
}

const Run& run_at(const std::vector<Run>& runs, double f) {
    for (const Run& r : runs)
        if (f >= r.from && f <= r.to) return r;
    return runs.back();
}

// The point of the outline at the fraction f of its length, on the run
// that holds the piece from a to b: turned about the arc's centre where the
// run is an arc, else along its chords.
V point_at(const std::vector<Run>& runs, double f, double a, double b) {
    const Run& r = run_at(runs, (a + b) / 2);
    std::size_t k = 0;
    while (k + 2 < r.at.size() && r.at[k + 1] <= f) ++k;
    const double f0 = r.at[k], f1 = r.at[k + 1];
    const double s = f1 > f0 ? std::clamp((f - f0) / (f1 - f0), 0.0, 1.0) : 0.0;
    const V p = r.pts[k], q = r.pts[k + 1];
    if (r.radius <= 0) return add(p, mul(sub(q, p), s));
    // Turn p about the axis by the share s of the angle from p to q.
    const V u = sub(p, r.centre), w = sub(q, r.centre);
    const double angle = std::atan2(dot(cross(u, w), r.axis), dot(u, w)) * s;
    const V v = cross(r.axis, u);
    return add(r.centre, add(mul(u, std::cos(angle)), mul(v, std::sin(angle))));
}

// The fraction of a closed curve whose point (as placed by `place`) lies
// nearest over p, seen along d: the best of evenly spaced fractions, then
// narrowed by thirds around it.
template <class Place>
double start_over(const Call& call, tag_t curve, V p, V d, const Place& place) {
    const CurveEv e(call, curve);
    const auto off = [&](double f) {
        f -= std::floor(f);
        V v = sub(place(e.at(f)), p);
        v = sub(v, mul(d, dot(v, d)));
        return norm(v);
    };
    constexpr int kSamples = 256;
    int best = 0;
    for (int k = 1; k < kSamples; ++k)
        if (off(static_cast<double>(k) / kSamples) < off(static_cast<double>(best) / kSamples)) best = k;
    double lo = (best - 1.0) / kSamples, hi = (best + 1.0) / kSamples;
    for (int i = 0; i < 100 && hi - lo > 1e-15; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (off(a) < off(b)) hi = b;
        else lo = a;
    }
    const double f = (lo + hi) / 2;
    return f - std::floor(f);
}

Tool paired_tool(const Polygon& poly, Polygon p2, V d, double extra, const Value& first, const Value& second) {
    if (extra != 0) {
        const std::vector<double> inward(p2.pts.size(), extra);
        p2.pts = offset(p2.pts, d, inward, &p2.tin, &p2.tout);
    }
    const std::vector<std::vector<V>> g1 = curve_groups(poly);
    const std::size_t nc = g1.size();
    const auto flat = [&](V v) { return sub(v, mul(d, dot(v, d))); };
    const auto score = [&](const std::vector<std::vector<V>>& g2, std::size_t r) {
        double s = 0;
        for (std::size_t k = 0; k < nc; ++k) {
            const std::vector<V>& a = g1[k];
            const std::vector<V>& b = g2[(k + r) % nc];
            for (int q = 0; q <= 4; ++q) {
                const std::size_t ia = (a.size() - 1) * static_cast<std::size_t>(q) / 4;
                const std::size_t ib = (b.size() - 1) * static_cast<std::size_t>(q) / 4;
                s += norm(flat(sub(a[ia], b[ib])));
            }
        }
        return s;
    };
    std::vector<std::vector<V>> best;
    double best_score = 0;
    for (int way = 0; way < 2; ++way) {
        if (way == 1) reverse(p2);
        const std::vector<std::vector<V>> g2 = curve_groups(p2);
        if (g2.size() != nc) continue;
        for (std::size_t r = 0; r < nc; ++r) {
            const double s = score(g2, r);
            if (best.empty() || s < best_score - 1e-9 * std::max(1.0, best_score)) {
                best_score = s;
                best.clear();
                for (std::size_t k = 0; k < nc; ++k) best.push_back(g2[(k + r) % nc]);
            }
        }
    }
    Tool tool;
    std::vector<V> near, far;
    for (std::size_t k = 0; k < nc; ++k) {
        std::vector<V> a = g1[k], b = best[k];
        const std::size_t c = std::max(a.size(), b.size());
        if (a.size() != c) a = resample(a, c);
        if (b.size() != c) b = resample(b, c);
        near.insert(near.end(), a.begin(), a.end() - 1);
        far.insert(far.end(), b.begin(), b.end() - 1);
        tool.pieces.push_back(static_cast<int>(c));
    }
    const std::size_t n = near.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        tool.near.push_back(sub(near[i], mul(d, second.at(t))));
        tool.far.push_back(add(far[i], mul(d, first.at(t))));
    }
    return tool;
}

Tool tool_of(const Call& call, const Row& row) {
    const double tol = row.tolerance > 0 ? row.tolerance : 1e-6;
    const bool two = !row.outlines[0].curves.empty() && !row.outlines[1].curves.empty();
    const bool at_target = !two && row.outlines[0].curves.empty();
    const Outline& main = at_target ? row.outlines[1] : row.outlines[0];
    if (main.curves.empty()) call.fail(GEN_PKTPAD_ERR_NO_OUTLINE, "the feature has no outline");
    Polygon poly = polygon_of(call, main, tol);
    const Plane placement = placement_plane(row, poly);
    // The target plane.
    Plane target;
    const bool target_is_placement = row.target.empty() && row.target_plane == 0;
    if (row.target_plane != 0) {
        if (!hp::direction_data(row.target_plane, target.p.data(), target.n.data()))
            call.fail(FEAT_ERR_BAD_REFERENCE, "the target plane is gone");
    } else if (!target_is_placement) {
        bool found = false;
        for (tag_t f : row.target)
            if (planar_face(face_now(row, f), target)) {
                found = true;
                break;
            }
        if (!found) call.fail(FEAT_ERR_BAD_PARAMETERS, "no target face is planar");
    } else {
        target = placement;
    }
    target.n = unit(call, target.n, "target plane's normal");
    // The tool direction.
    V d{};
    if (row.use_dir) d = row.dir;
    else if (main.has_dir) d = main.dir;
    else d = area_normal(poly);
    d = unit(call, d, "tool direction");
    const Plane& own = at_target ? target : placement;
    const Plane& other = at_target ? placement : target;
    if (main.flag == 0) project(poly, own, main.has_dir ? unit(call, main.dir, "outline direction") : d, call);
    // Run from the outline toward the other plane.
    V centre{0, 0, 0};
    for (const V& p : poly.pts) centre = add(centre, mul(p, 1.0 / poly.pts.size()));
    const double to_other = dot(sub(other.p, centre), other.n);
    const double den = dot(d, other.n);
    if (std::abs(to_other) > tol && std::abs(den) > 1e-9) {
        if (to_other / den < 0) d = mul(d, -1);
    } else if (std::abs(den) > 1e-9) {
        // The other plane through the outline: into the body for a pocket,
        // out of it for a pad (the plane's normal points out of its face).
        const double want = row.kind == GEN_PKTPAD_POCKET ? -1 : 1;
        if (dot(d, placement.n) * want < 0) d = mul(d, -1);
        if (at_target) d = mul(d, -1);
    }
    // The target plane moves by its expression along its normal, toward
    // where the tool runs.
    if (row.target_exp != 0) {
        double shift = 0;
        if (int st = EXP_ask_value_of_exp(row.target_exp, &shift)) call.fail(st, "the target's expression has no value");
        const double s = dot(d, target.n) >= 0 ? 1 : -1;
        target.p = add(target.p, mul(target.n, s * shift * (at_target ? -1 : 1)));
    }
    // Counter-clockwise about d: the inside is left of each piece.
    if (dot(area_normal(poly), d) < 0) reverse(poly);
    const std::size_t n = poly.pts.size();
    const Value first(call, row.first_law, row.first_exp), second(call, row.second_law, row.second_exp);
    double extra = 0;
    if (row.has_extra && row.extra_exp != 0)
        if (int st = EXP_ask_value_of_exp(row.extra_exp, &extra)) call.fail(st, "the extra parameter has no value");
    Tool tool;
    if (two) {
        const Outline& o2 = row.outlines[1];
        const V along2 = o2.has_dir ? unit(call, o2.dir, "outline direction") : d;
        // Two closed curves are ruled from the second's point that lies
        // over the first's start (seen along d), so that the rulings do not
        // twist.
        double start2 = 0;
        if (o2.curves.size() == 1 && main.curves.size() == 1)
            start2 = start_over(call, o2.curves.front(), poly.pts.front(), d, [&](V q) {
                return o2.flag == 0 ? add(q, mul(along2, run_to(call, target, q, along2))) : q;
            });
        Polygon p2 = polygon_of(call, o2, tol, start2);
        if (o2.flag == 0) project(p2, target, along2, call);
        if (dot(area_normal(p2), d) < 0) reverse(p2);
        if (o2.curves.size() == main.curves.size()) return paired_tool(poly, std::move(p2), d, extra, first, second);
        if (extra != 0) {
            const std::vector<double> inward(p2.pts.size(), extra);
            p2.pts = offset(p2.pts, d, inward, &p2.tin, &p2.tout);
        }
        // The second starts at its point nearest over the first's start.
        const auto flat = [&](V v) { return norm(sub(v, mul(d, dot(v, d)))); };
        std::size_t best = 0;
        for (std::size_t i = 1; i < p2.pts.size(); ++i)
            if (flat(sub(p2.pts[i], poly.pts[0])) < flat(sub(p2.pts[best], poly.pts[0]))) best = i;
        std::rotate(p2.pts.begin(), p2.pts.begin() + static_cast<long>(best), p2.pts.end());
        std::rotate(p2.curve_of.begin(), p2.curve_of.begin() + static_cast<long>(best), p2.curve_of.end());
        // Both outlines are cut where either has a curve end (at the same
        // fractions of their lengths), and each piece is ruled to the piece
        // at the same place of the other: an arc's part stays an arc.
        const std::vector<Run> r1 = runs_of(poly), r2 = runs_of(p2);
        std::vector<double> cuts;
        for (const auto* r : {&r1, &r2})
            for (const Run& run : *r) cuts.push_back(run.from);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end(), [](double a, double b) { return b - a < 1e-9; }), cuts.end());
        std::vector<V> near, far;
        for (std::size_t j = 0; j < cuts.size(); ++j) {
            const double a = cuts[j], b = j + 1 < cuts.size() ? cuts[j + 1] : 1.0;
            const bool straight = run_at(r1, (a + b) / 2).straight() && run_at(r2, (a + b) / 2).straight();
            const int c = straight ? 2 : kArcPieces + 1;
            for (int k = 0; k + 1 < c; ++k) {
                const double f = a + (b - a) * k / (c - 1);
                near.push_back(point_at(r1, f, a, b));
                far.push_back(point_at(r2, f, a, b));
            }
            tool.pieces.push_back(c);
        }
        const std::size_t m = near.size();
        for (std::size_t i = 0; i < m; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(m);
            tool.near.push_back(sub(near[i], mul(d, second.at(t))));
            tool.far.push_back(add(far[i], mul(d, first.at(t))));
        }
        return tool;
    }
    // One outline: the side law.
    const Value side_one(call, row.side_law, row.side_exp);
    std::vector<std::unique_ptr<Value>> per_curve;
    if (row.side_mode == GEN_PKTPAD_SIDE_CURVES) {
        if (row.side_laws.size() != main.curves.size())
            call.fail(FEAT_ERR_BAD_PARAMETERS, "%zu side laws for %zu outline curves", row.side_laws.size(),
                      main.curves.size());
        for (const hf::KeptLaw& k : row.side_laws) per_curve.push_back(std::make_unique<Value>(call, k, 0));
    }
    const Plane& end_plane = at_target ? placement : target;
    std::vector<double> run(n), off(n);
    for (std::size_t i = 0; i < n; ++i) {
        const V mid = mul(add(poly.pts[i], poly.pts[(i + 1) % n]), 0.5);
        const double t = poly.around[i];
        const double h = run_to(call, end_plane, mid, d) + (at_target ? second.at(t) : first.at(t));
        const double a = (per_curve.empty() ? side_one.at(t)
                                            : per_curve[static_cast<std::size_t>(poly.curve_of[i])]->at(poly.along[i])) *
                         std::numbers::pi / 180;
        double b = 0;
        if (row.side_has_dir) {
            const V tan = unit(call, sub(poly.pts[(i + 1) % n], poly.pts[i]), "outline piece");
            const V in = cross(d, tan);
            b = std::atan2(dot(row.side_dir, in), dot(row.side_dir, d));
        }
        run[i] = h;
        // At the target the tool narrows; from the target back it widens.
        off[i] = (h * std::tan(a + b) + extra) * (at_target ? -1 : 1);
    }
    const std::vector<V> moved = offset(poly.pts, d, off, &poly.tin, &poly.tout);
    std::vector<V> image;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double h = run_to(call, end_plane, moved[i], d) + (at_target ? second.at(t) : first.at(t));
        image.push_back(add(moved[i], mul(d, h)));
    }
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j < n && poly.curve_of[j] == poly.curve_of[i]) ++j;
        tool.pieces.push_back(static_cast<int>(j - i + 1));
        i = j;
    }
    if (!at_target) {
        for (std::size_t i = 0; i < n; ++i) {
            tool.near.push_back(sub(poly.pts[i], mul(d, second.at(static_cast<double>(i) / n))));
            tool.far.push_back(image[i]);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            tool.near.push_back(image[i]);
            tool.far.push_back(add(poly.pts[i], mul(d, -first.at(static_cast<double>(i) / n))));
        }
    }
    return tool;
}

std::vector<double> print_of(const Tool& t) {
    std::vector<double> out;
    for (const auto* s : {&t.near, &t.far})
        for (const V& p : *s) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The tool body: the solid ruled between the two chains, each outline
// curve of the near chain joined to its image in the far one (a straight
// curve stays a line, an arc an arc where its image is one).
int make_tool(const Tool& t) {
    const std::size_t n = t.near.size();
    std::vector<int> counts = t.pieces;
    if (counts.empty()) counts.assign(n, 2);
    std::vector<double> points;
    for (const auto* chain : {&t.near, &t.far}) {
        std::size_t at = 0;
        for (int c : counts) {
            for (int k = 0; k < c; ++k) {
                const V& p = (*chain)[(at + static_cast<std::size_t>(k)) % n];
                points.insert(points.end(), p.begin(), p.end());
            }
            at += static_cast<std::size_t>(c - 1);
        }
    }
    int tool = 0;
    ZQ_SKIN_ruled_pieces(static_cast<int>(counts.size()), counts.data(), points.data(), &tool);
    return tool;
}

// ---- the update ---------------------------------------------------------------------

void follow() {
    const Call call("GEN_PKTPAD_follow", nullptr);
    hf::follow_rows(
        call, rows(), [](tag_t f, const hf::Record&) { return kind_of(f) != 0; },
        [&](tag_t f, const hf::Record& r, const Row& row) {
            const Tool t = tool_of(call, row);
            std::vector<double> print = print_of(t);
            if (print == row.built) return;
            hf::put_made_again(f, r, make_tool(t));
            rows().edit(f)->built = std::move(print);
        });
}

void start_following() {
    static const bool added = (hf::add_follower(follow), true);
    (void)added;
}

void build_from_file(const Call& call, hf::Record& r, const std::vector<double>&) {
    start_following();
    host::freeform::copy_step_from_file(call, r, "general pocket or pad");
}

std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

const bool kinds_registered = [] {
    rows();
    for (const char* k : {kPocket, kPad}) hf::register_service_kind({k, {}, 0, 0, 0, false, build_from_file, no_numbers});
    return true;
}();

// ---- data and rows ------------------------------------------------------------------

void copy_text(char* out, const char* text) {
    std::strncpy(out, text ? text : "", GEN_PKTPAD_TEXT - 1);
    out[GEN_PKTPAD_TEXT - 1] = '\0';
}

// The expression of a text: the row's own one edited, else a new one.
tag_t exp_of(const Call& call, tag_t part, tag_t kept, const char* text) {
    std::string formula = text && *text ? text : "0";
    // An assignment read back ("p12=10") gives its formula.
    if (const auto eq = formula.find('='); eq != std::string::npos && eq > 0) {
        const std::string name = formula.substr(0, eq);
        if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ ") == std::string::npos)
            formula = formula.substr(eq + 1);
    }
    if (kept != 0 && host::objects::is_alive(kept)) {
        if (int st = EXP_edit_exp(part, kept, formula.c_str())) call.fail(st, "the formula \"%s\"", formula.c_str());
        return kept;
    }
    tag_t e = 0;
    if (int st = host::expr::create_system(part, formula, &e)) call.fail(st, "the formula \"%s\"", formula.c_str());
    return e;
}

void check(const Call& call, const GEN_PKTPAD_data_t& d, int mode) {
    if (d.kind != GEN_PKTPAD_POCKET && d.kind != GEN_PKTPAD_PAD)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "no general pocket or pad of kind %d", d.kind);
    if (d.outline[0].count <= 0 && d.outline[1].count <= 0)
        call.fail(GEN_PKTPAD_ERR_NO_OUTLINE, "the feature has no outline");
    for (const GEN_PKTPAD_outline_t& o : d.outline) {
        if (o.count < 0) call.fail(GEN_PKTPAD_ERR_NO_OUTLINE, "an outline of %d curves", o.count);
        if (o.count > 0) call.need(o.curves, "the outline's curves");
        for (int i = 0; i < o.count; ++i) call.live(o.curves[i]);
        if (o.flag != 0 && o.flag != 1) call.fail(FEAT_ERR_BAD_PARAMETERS, "an outline flag of %d", o.flag);
    }
    if (mode == GEN_PKTPAD_CHECK_OUTLINES) return;
    if (d.n_placement < 0 || d.n_target < 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "a negative count of faces");
    if (d.n_placement == 0 && d.n_target == 0 && d.target_plane == 0)
        call.fail(GEN_PKTPAD_ERR_NO_TARGET, "neither placement nor target faces");
    if (d.n_target > 0 && d.target_plane != 0)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "a target of faces and a plane");
    if (d.side_mode < GEN_PKTPAD_SIDE_TEXT || d.side_mode > GEN_PKTPAD_SIDE_CURVES)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "side mode %d", d.side_mode);
    const bool one = d.outline[0].count <= 0 || d.outline[1].count <= 0;
    if (one && d.side_mode == GEN_PKTPAD_SIDE_CURVES) {
        const int curves = d.outline[0].count > 0 ? d.outline[0].count : d.outline[1].count;
        if (d.n_side_laws != curves) call.fail(FEAT_ERR_BAD_PARAMETERS, "%d side laws for %d curves", d.n_side_laws, curves);
        call.need(d.side_laws, "the side laws");
        for (int i = 0; i < d.n_side_laws; ++i) call.need(d.side_laws[i], "a side law");
    }
    if (d.side_mode == GEN_PKTPAD_SIDE_LAW) call.need(d.side_law, "the side law");
}

V vec(const double* d) { return {d[0], d[1], d[2]}; }

// The row of the data (expressions made in the part, or the row's own
// edited).
void fill_row(const Call& call, Row& row, tag_t part, const GEN_PKTPAD_data_t& d) {
    check(call, d, GEN_PKTPAD_CHECK_ALL);
    row.kind = d.kind;
    row.plain = d.plain != 0;
    row.tolerance = d.tolerance;
    row.faces_read = false;
    row.placement.assign(d.placement, d.placement + std::max(d.n_placement, 0));
    row.placement_kind = d.placement_kind;
    row.target.assign(d.target, d.target + std::max(d.n_target, 0));
    row.target_kind = d.target_kind;
    row.target_plane = d.target_plane;
    if (row.target_plane != 0) {
        double p[3], n[3];
        if (!hp::direction_data(row.target_plane, p, n))
            call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no datum plane or plane", row.target_plane);
    }
    row.target_exp = exp_of(call, part, row.target_exp, d.target_text[0]);
    row.use_dir = d.use_direction != 0;
    row.dir = row.use_dir ? unit(call, vec(d.direction), "target direction") : V{};
    for (int i = 0; i < 2; ++i) {
        const GEN_PKTPAD_outline_t& in = d.outline[i];
        Outline& o = row.outlines[static_cast<std::size_t>(i)];
        o.curves.assign(in.curves, in.curves + std::max(in.count, 0));
        o.flag = in.flag;
        o.has_dir = in.count > 0 && in.has_direction != 0;
        o.dir = o.has_dir ? unit(call, vec(in.direction), "outline direction") : V{};
    }
    const bool one = row.outlines[0].curves.empty() || row.outlines[1].curves.empty();
    row.side_mode = one ? d.side_mode : GEN_PKTPAD_SIDE_TEXT;
    row.side_law = one && row.side_mode == GEN_PKTPAD_SIDE_LAW ? hf::keep_law(d.side_law) : hf::KeptLaw{};
    row.side_laws.clear();
    if (one && row.side_mode == GEN_PKTPAD_SIDE_CURVES)
        for (int i = 0; i < d.n_side_laws; ++i) row.side_laws.push_back(hf::keep_law(d.side_laws[i]));
    row.side_exp = one && row.side_mode == GEN_PKTPAD_SIDE_TEXT ? exp_of(call, part, row.side_exp, d.side_text) : 0;
    row.side_has_dir = one && d.side_has_direction != 0;
    row.side_dir = row.side_has_dir ? unit(call, vec(d.side_direction), "side direction") : V{};
    row.first_law = hf::keep_law(d.first_law);
    row.first_exp = d.first_law ? 0 : exp_of(call, part, row.first_exp, d.first_text);
    row.second_law = hf::keep_law(d.second_law);
    row.second_exp = d.second_law ? 0 : exp_of(call, part, row.second_exp, d.second_text);
    row.has_extra = d.has_extra != 0;
    row.extra_exp = row.has_extra ? exp_of(call, part, row.extra_exp, d.extra_text) : 0;
}

void text_of(tag_t exp, char* out) {
    out[0] = '\0';
    if (exp == 0) return;
    char* a = nullptr;
    if (EXP_ask_assignment_of_exp(exp, &a) == 0 && a) {
        // The formula after the name.
        const char* eq = std::strchr(a, '=');
        copy_text(out, eq ? eq + 1 : a);
    }
    SM_free(a);
}

}  // namespace

extern "C" {

void GEN_PKTPAD_initialize_data(int kind, GEN_PKTPAD_data_t* data) {
    auto call = HOST_ENTRY(kind, data);
    call.need(data, "the data");
    if (kind != GEN_PKTPAD_POCKET && kind != GEN_PKTPAD_PAD)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "no general pocket or pad of kind %d", kind);
    std::memset(data, 0, sizeof *data);
    data->kind = kind;
    data->plain = 1;
    for (char* t : {data->target_text[0], data->target_text[1], data->side_text, data->first_text, data->second_text,
                    data->extra_text})
        copy_text(t, "0");
}

void GEN_PKTPAD_free_data(GEN_PKTPAD_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the data");
    SM_free(data->placement);
    SM_free(data->target);
    for (GEN_PKTPAD_outline_t& o : data->outline) SM_free(o.curves);
    hf::free_law(data->side_law);
    if (data->side_laws)
        for (int i = 0; i < data->n_side_laws; ++i) hf::free_law(data->side_laws[i]);
    SM_free(data->side_laws);
    hf::free_law(data->first_law);
    hf::free_law(data->second_law);
    const int kind = data->kind;
    std::memset(data, 0, sizeof *data);
    data->kind = kind;
}

void GEN_PKTPAD__check_data(const GEN_PKTPAD_data_t* data, int mode) {
    auto call = HOST_ENTRY(data, mode);
    call.need(data, "the data");
    check(call, *data, mode);
}

void GEN_PKTPAD_construct(const GEN_PKTPAD_data_t* data, unsigned int* feature) {
    auto call = HOST_ENTRY(data, feature);
    call.need(data, "the data");
    call.need(feature, "the feature output");
    *feature = 0;
    start_following();
    const tag_t part = host::parts::work_part();
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    std::string text;
    const int code = hf::caught(
        [&] {
            Row row;
            fill_row(call, row, part, *data);
            const tag_t body = body_of(call, row);
            const Tool t = tool_of(call, row);
            row.built = print_of(t);
            const int tool = make_tool(t);
            tag_t tool_object = 0;
            pxlook_(&tool, &tool_object);
            const int target = ES_solid_ask_fermalith_tag(body);
            const int sign = row.kind == GEN_PKTPAD_POCKET ? FEAT_SIGN_SUBTRACT : FEAT_SIGN_UNITE;
            ZQ_BODY_boolean(target, tool, sign);
            int step = 0;
            ZQ_BODY_ask_step_count(target, &step);
            made = hf::create(part, kind_name(row.kind));
            host::freeform::attach_body(made, body, tool_object, step - 1, sign);
            rows()[made] = std::move(row);
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        call.fail(code, "%s", text.c_str());
    }
    *feature = made;
}

int GEN_PKTPAD_ask_kind(unsigned int object) {
    HOST_ENTRY(object);
    return kind_of(object);
}

void GEN_PKTPAD__get_frec_parms(unsigned int feature, GEN_PKTPAD_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    call.need(data, "the data");
    const Row& row = row_of(call, feature);
    GEN_PKTPAD_data_t d;
    std::memset(&d, 0, sizeof d);
    d.kind = row.kind;
    try {
        d.plain = row.plain ? 1 : 0;
        d.tolerance = row.tolerance;
        std::vector<tag_t> refs;
        for (tag_t f : row.placement) refs.push_back(row.faces_read ? FREF_ask_fref_of_face(f) : f);
        d.n_placement = static_cast<int>(refs.size());
        d.placement = hf::copy_out(refs);
        d.placement_kind = row.placement_kind;
        if (!row.placement.empty()) {
            const tag_t face = face_now(row, row.placement[0]);
            d.placement_top = face ? ES_solid_ask_fermalith_tag(ES_solid_ask_body(face)) : 0;
        }
        refs.clear();
        for (tag_t f : row.target) refs.push_back(row.faces_read ? FREF_ask_fref_of_face(f) : f);
        d.n_target = static_cast<int>(refs.size());
        d.target = hf::copy_out(refs);
        d.target_kind = row.target_kind;
        d.target_plane = row.target_plane;
        d.target_exp = row.target_exp;
        text_of(row.target_exp, d.target_text[0]);
        copy_text(d.target_text[1], d.target_text[0]);
        d.use_direction = row.use_dir ? 1 : 0;
        std::copy(row.dir.begin(), row.dir.end(), d.direction);
        for (int i = 0; i < 2; ++i) {
            const Outline& o = row.outlines[static_cast<std::size_t>(i)];
            d.outline[i].count = static_cast<int>(o.curves.size());
            d.outline[i].curves = hf::copy_out(o.curves);
            d.outline[i].flag = o.flag;
            d.outline[i].has_direction = o.has_dir ? 1 : 0;
            std::copy(o.dir.begin(), o.dir.end(), d.outline[i].direction);
        }
        d.side_mode = row.side_mode;
        d.side_exp = row.side_exp;
        text_of(row.side_exp, d.side_text);
        d.side_law = hf::give_law(row.side_law);
        if (!row.side_laws.empty()) {
            d.side_laws = static_cast<host_law**>(SM_alloc(row.side_laws.size() * sizeof(host_law*)));
            for (const hf::KeptLaw& k : row.side_laws) {
                d.side_laws[d.n_side_laws] = hf::give_law(k);
                ++d.n_side_laws;
            }
        }
        d.side_has_direction = row.side_has_dir ? 1 : 0;
        std::copy(row.side_dir.begin(), row.side_dir.end(), d.side_direction);
        d.first_exp = row.first_exp;
        text_of(row.first_exp, d.first_text);
        d.first_law = hf::give_law(row.first_law);
        d.second_exp = row.second_exp;
        text_of(row.second_exp, d.second_text);
        d.second_law = hf::give_law(row.second_law);
        d.has_extra = row.has_extra ? 1 : 0;
        d.extra_exp = row.extra_exp;
        text_of(row.extra_exp, d.extra_text);
    } catch (...) {
        GEN_PKTPAD_free_data(&d);
        throw;
    }
    *data = d;
}

void GEN_PKTPAD__update_frec_parms(unsigned int feature, int mode, const GEN_PKTPAD_data_t* data) {
    auto call = HOST_ENTRY(feature, mode, data);
    call.need(data, "the data");
    if (mode != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "update mode %d", mode);
    Row row = row_of(call, feature);
    if (data->kind != row.kind) call.fail(FEAT_ERR_BAD_PARAMETERS, "the data is of another kind than the feature");
    const tag_t part = host::objects::require(feature).part;
    fill_row(call, row, part, *data);
    row.built.clear();  // made again at the next update
    rows()[feature] = std::move(row);
    UPDATE_log_object_to_update(feature);
}

int FREC_is_a_root_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::find(feature);
    if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no feature", feature);
    return r->body == 0 || r->step <= 0 ? 1 : 0;
}

}  // extern "C"

// ---- part-file section "GPKT": the rows of the general pockets and pads -------------
//
// Payload: rows (part_file::write_rows), one per feature:
//   i32 kind, u8 plain, f64 tolerance
//   placement faces, target faces (u32 count + objects), i32 kinds of both,
//   u32 target plane object, u32 target expression
//   u8 use direction, 3 x f64 direction
//   2 outlines: curves (u32 count + objects), i32 flag, u8 has direction,
//               3 x f64 direction
//   i32 side mode, u32 side expression, kept side law, u32 count + kept
//   laws per curve, u8 side has direction, 3 x f64 side direction
//   u32 first, second, extra expressions, kept first and second laws,
//   u8 has extra
//   then, for the side, first and second laws and each per-curve law, its
//   spine as strings (u32 count, i32 per string, i32 directions, objects)
//   then, in the same order, each law's law curve (kept_law.h,
//   write_law_curve); a row that ends before them reads with none
// An object not saved with the part is written as 0xFFFFFFFF and read as 0.
// The tool is made again at the first update after reading.
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;
constexpr std::string_view kWhat = "a general pocket or pad";

void put_strings(pf::Writer& out, const pf::SaveContext& ctx, const hp::Strings& s) {
    host::feature::write_strings(out, ctx, s);
}

hp::Strings get_strings(pf::Reader& in, const pf::LoadContext& ctx) { return host::feature::read_strings(in, ctx, kWhat); }

void put_vec(pf::Writer& out, const V& v) {
    for (double x : v) out.f64(x);
}
V get_vec(pf::Reader& in) {
    V v;
    for (double& x : v) {
        x = in.f64();
        if (!std::isfinite(x)) throw pf::FormatError("a general pocket's direction is not finite");
    }
    return v;
}
bool get_flag(pf::Reader& in) {
    const std::uint8_t b = in.u8();
    if (b > 1) throw pf::FormatError("a general pocket's flag is neither 0 nor 1");
    return b == 1;
}

std::vector<hf::KeptLaw*> laws_of(Row& r) {
    std::vector<hf::KeptLaw*> out{&r.side_law, &r.first_law, &r.second_law};
    for (hf::KeptLaw& k : r.side_laws) out.push_back(&k);
    return out;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> features;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (kind_of(f) != 0) features.push_back(f);
    pf::write_rows(out, ctx, features, [&](pf::Writer& row, tag_t f) {
        Row r = *rows().find(f);
        row.i32(r.kind);
        row.u8(r.plain ? 1 : 0);
        row.f64(r.tolerance);
        for (const auto* set : {&r.placement, &r.target}) {
            std::vector<tag_t> faces;
            for (tag_t x : *set) faces.push_back(face_now(r, x));
            fl::put_objects(row, ctx, faces);
        }
        row.i32(r.placement_kind);
        row.i32(r.target_kind);
        fl::put_object(row, ctx, r.target_plane);
        fl::put_object(row, ctx, r.target_exp);
        row.u8(r.use_dir ? 1 : 0);
        put_vec(row, r.dir);
        for (const Outline& o : r.outlines) {
            fl::put_objects(row, ctx, o.curves);
            row.i32(o.flag);
            row.u8(o.has_dir ? 1 : 0);
            put_vec(row, o.dir);
        }
        row.i32(r.side_mode);
        fl::put_object(row, ctx, r.side_exp);
        hf::write_kept_law(row, ctx, r.side_law);
        row.u32(static_cast<std::uint32_t>(r.side_laws.size()));
        for (const hf::KeptLaw& k : r.side_laws) hf::write_kept_law(row, ctx, k);
        row.u8(r.side_has_dir ? 1 : 0);
        put_vec(row, r.side_dir);
        for (tag_t e : {r.first_exp, r.second_exp, r.extra_exp}) fl::put_object(row, ctx, e);
        hf::write_kept_law(row, ctx, r.first_law);
        hf::write_kept_law(row, ctx, r.second_law);
        row.u8(r.has_extra ? 1 : 0);
        for (hf::KeptLaw* k : laws_of(r)) put_strings(row, ctx, hp::strings_of_cm(k->present ? k->head.spine : 0));
        for (hf::KeptLaw* k : laws_of(r)) hf::write_law_curve(row, ctx, k->present ? k->head.law_curve : 0);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Row>> read;
    pf::read_rows(in, ctx, {"general pocket or pad row", 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a general pocket row of an object that is no feature");
        Row r;
        r.kind = row.i32();
        if (r.kind != GEN_PKTPAD_POCKET && r.kind != GEN_PKTPAD_PAD)
            throw pf::FormatError("a general pocket or pad of no kind the host makes");
        r.plain = get_flag(row);
        r.tolerance = row.f64();
        r.faces_read = true;
        r.placement = fl::get_objects(row, ctx, kWhat);
        r.target = fl::get_objects(row, ctx, kWhat);
        r.placement_kind = row.i32();
        r.target_kind = row.i32();
        r.target_plane = fl::get_object(row, ctx, kWhat);
        r.target_exp = fl::get_object(row, ctx, kWhat);
        r.use_dir = get_flag(row);
        r.dir = get_vec(row);
        for (Outline& o : r.outlines) {
            o.curves = fl::get_objects(row, ctx, kWhat);
            o.flag = row.i32();
            o.has_dir = get_flag(row);
            o.dir = get_vec(row);
            if (o.flag != 0 && o.flag != 1) throw pf::FormatError("a general pocket's outline flag is neither 0 nor 1");
        }
        r.side_mode = row.i32();
        if (r.side_mode < GEN_PKTPAD_SIDE_TEXT || r.side_mode > GEN_PKTPAD_SIDE_CURVES)
            throw pf::FormatError("a general pocket of no side mode the host makes");
        r.side_exp = fl::get_object(row, ctx, kWhat);
        r.side_law = hf::read_kept_law(row, ctx);
        const std::uint32_t n = fl::get_count(row, 1, kWhat);
        for (std::uint32_t i = 0; i < n; ++i) r.side_laws.push_back(hf::read_kept_law(row, ctx));
        r.side_has_dir = get_flag(row);
        r.side_dir = get_vec(row);
        for (tag_t* e : {&r.first_exp, &r.second_exp, &r.extra_exp}) *e = fl::get_object(row, ctx, kWhat);
        r.first_law = hf::read_kept_law(row, ctx);
        r.second_law = hf::read_kept_law(row, ctx);
        r.has_extra = get_flag(row);
        for (hf::KeptLaw* k : laws_of(r)) {
            const hp::Strings s = get_strings(row, ctx);
            k->head.spine = k->present && !s.objects.empty() ? hp::make_cm(s) : 0;
        }
        // The law curves follow; a row written before they were kept ends first.
        for (hf::KeptLaw* k : laws_of(r)) k->head.law_curve = hf::read_law_curve(row, ctx, k->present, kWhat);
        if (r.outlines[0].curves.empty() && r.outlines[1].curves.empty())
            throw pf::FormatError("a general pocket or pad without an outline");
        read.emplace_back(t, std::move(r));
    });
    start_following();
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

const bool section_registered = (pf::register_section({{'G', 'P', 'K', 'T'}, write_section, read_section}), true);

}  // namespace
