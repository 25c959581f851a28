// Section surfaces of the modelling library (host/apps/modeling/secsrf/secsrf.h):
// the sections at the stations, the sheet through them, the feature's row
// and its update.
#include "host/apps/modeling/secsrf/secsrf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/freeform/sheet_rows.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/numeric/curves.h"
#include "host/store/entities/curve_entities.h"
#include <memory>
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/face_point.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/follow_rows.h"
#include "host/model/feature/kept_law.h"
#include "host/model/feature/records.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/edit_log.h"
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

constexpr const char* kKind = "SECTION_SURFACE";

// ---- types ----------------------------------------------------------------------

struct TypeSpec {
    int strings;
    bool rho, radius, angle;
    int faces;
};
TypeSpec spec_of(int type) {
    switch (type) {
        case 1: return {2, false, false, false, 0};
        case 2: return {3, false, false, false, 0};
        case 3: return {3, false, false, false, 0};
        case 4: return {4, false, false, false, 0};
        case 5: return {3, true, false, false, 0};
        case 6: return {4, true, false, false, 0};
        case 7: return {3, false, false, false, 0};
        case 8: return {4, false, false, false, 0};
        case 9: return {2, false, false, false, 2};
        case 10: return {2, true, false, false, 2};
        case 11: return {3, false, false, false, 0};
        case 12: return {5, false, false, false, 0};
        case 13: return {1, false, false, false, 2};
        case 14: return {2, false, true, false, 0};
        case 15: return {4, false, false, false, 0};
        case 16: return {1, false, false, false, 2};
        case 17: return {1, false, true, true, 1};
        case 20: return {3, false, true, false, 0};
        case SECSRF_EXTENSION: return {1, false, true, true, 0};
        default: return {0, false, false, false, 0};
    }
}

// ---- the row ----------------------------------------------------------------------

struct LawSlot {
    hf::KeptLaw law;
    tag_t start = 0, end = 0;
};

struct Row {
    int type = 0, form = 0, sense = 0, rho_method = SECSRF_RHO_NONE;
    tag_t rho_exp = 0, tol_exp = 0;
    std::array<LawSlot, 3> laws;  // rho, radius, angle
    std::array<tag_t, 2> frefs{};  // face references (0: none)
    std::array<tag_t, 2> faces{};  // read from a part file: the faces themselves
    bool faces_read = false;
    std::vector<hp::Strings> strings;
    hp::Strings spine;
    std::vector<double> built;  // the grid the sheet was made from
};

host::TagTable<Row>& rows() {
    static auto* const t = new host::TagTable<Row>("section surfaces");
    return *t;
}

// What a law extension keeps beside its row.
struct Extension {
    std::vector<tag_t> frefs;  // face references
    std::vector<tag_t> faces;  // read from a part file: the faces themselves
    bool faces_read = false;
    tag_t direction = 0;       // a smart direction object (no faces)
    double second_tolerance = 0;
    int option_a = 0, option_b = 0;
};

host::TagTable<Extension>& extensions() {
    static auto* const t = new host::TagTable<Extension>("law extensions");
    return *t;
}

std::vector<tag_t> faces_now(const Extension& ext) {
    if (ext.faces_read) return ext.faces;
    std::vector<tag_t> out;
    for (tag_t fref : ext.frefs) out.push_back(fref ? FREF_ask_face_of_fref(fref) : 0);
    return out;
}

bool is_secsrf(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kKind && rows().find(feature);
}

const Row& row_of(const Call& call, tag_t feature) {
    if (!is_secsrf(feature)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no section surface", feature);
    return *rows().find(feature);
}

LawSlot slot_of(const MODL_law_t* law) {
    LawSlot s;
    if (!law || MODL_law_ask_type(law) == 0) return s;
    // By value, with no block to lose when a host call fails half way.
    s.law = host::law::kept_of(law);
    MODL_law_ask_objects(law, &s.start, &s.end);
    return s;
}

tag_t face_now(const Row& row, int i) {
    if (row.faces_read) return row.faces[static_cast<std::size_t>(i)];
    const tag_t fref = row.frefs[static_cast<std::size_t>(i)];
    return fref ? FREF_ask_face_of_fref(fref) : 0;
}

// ---- geometry ----------------------------------------------------------------------

V add(V a, V b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V sub(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V mul(V a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double dot(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(V a, V b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double norm(V a) { return std::sqrt(dot(a, a)); }
V unit(const Call& call, V a, const char* what) {
    const double n = norm(a);
    if (n < 1e-12) call.fail(FEAT_ERR_BAD_PARAMETERS, "the section has no %s", what);
    return mul(a, 1 / n);
}

// A curve as the host's curve mathematics evaluates it (no journal: the
// stations sample the strings often).
struct CurveEv {
    hostnum::Curve c;
    double r[2];
    explicit CurveEv(const Call& call, tag_t curve) : c(curve_or_fail(call, curve)) {
        hostnum::curve_limits(c.record(), r);
    }
    static hostnum::Curve curve_or_fail(const Call& call, tag_t curve) {
        auto got = host::curves::curve_of(curve);
        if (!got) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u of a string carries no curve", curve);
        return *got;
    }
    V point(double u) const {
        V p;
        hostnum::curve_evaluate(c.record(), 0, u, p.data(), nullptr);
        return p;
    }
    void point_and_tangent(double u, V& p, V& t) const {
        hostnum::curve_evaluate(c.record(), 1, u, p.data(), t.data());
    }
};

// The spine's point and unit tangent at fraction t (each curve an equal
// share).
void spine_at(const Call& call, const std::vector<tag_t>& spine, double t, V& p, V& tangent) {
    const int n = static_cast<int>(spine.size());
    const int k = std::min(n - 1, static_cast<int>(t * n));
    const double f = t * n - k;
    const CurveEv e(call, spine[static_cast<std::size_t>(k)]);
    e.point_and_tangent(e.r[0] + f * (e.r[1] - e.r[0]), p, tangent);
    tangent = unit(call, tangent, "spine direction");
}

// Where the string crosses the plane through p square to n, nearest p.
V crossing(const Call& call, const std::vector<tag_t>& curves, V p, V n, int slot) {
    constexpr int kSamples = 64;
    bool found = false;
    V best{};
    double best_d = 0;
    for (tag_t c : curves) {
        const CurveEv e(call, c);
        const auto f = [&](double u) { return dot(sub(e.point(u), p), n); };
        double u0 = e.r[0], f0 = f(u0);
        for (int i = 1; i <= kSamples; ++i) {
            const double u1 = e.r[0] + (e.r[1] - e.r[0]) * i / kSamples, f1 = f(u1);
            if ((f0 <= 0 && f1 >= 0) || (f0 >= 0 && f1 <= 0)) {
                double a = u0, b = u1, fa = f0;
                for (int it = 0; it < 60 && std::abs(b - a) > 1e-14; ++it) {
                    const double m = 0.5 * (a + b), fm = f(m);
                    if ((fa <= 0 && fm >= 0) || (fa >= 0 && fm <= 0)) b = m;
                    else {
                        a = m;
                        fa = fm;
                    }
                }
                const V q = e.point(0.5 * (a + b));
                const double d = norm(sub(q, p));
                if (!found || d < best_d) {
                    found = true;
                    best = q;
                    best_d = d;
                }
            }
            u0 = u1;
            f0 = f1;
        }
    }
    if (!found) call.fail(FEAT_ERR_BAD_PARAMETERS, "string %d does not cross a section's plane", slot);
    return best;
}

// A face's point nearest q and its unit normal there (face: its kernel tag).
void face_at(const Call& call, int face, V q, V& point, V& normal) {
    if (face == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "a tangent face is gone");
    if (!host::kernel::face_point_and_normal(face, q.data(), point.data(), normal.data()))
        call.fail(FEAT_ERR_BAD_REFERENCE, "no point of a tangent face is near the section");
}

// The middle of the closest points of two lines.
V meet(const Call& call, V p1, V d1, V p2, V d2) {
    const V w = sub(p1, p2);
    const double a = dot(d1, d1), b = dot(d1, d2), c = dot(d2, d2), d = dot(d1, w), e = dot(d2, w);
    const double den = a * c - b * b;
    if (std::abs(den) < 1e-12) call.fail(FEAT_ERR_BAD_PARAMETERS, "the section's lines do not meet");
    const double s = (b * e - c * d) / den, t = (a * e - b * d) / den;
    return mul(add(add(p1, mul(d1, s)), add(p2, mul(d2, t))), 0.5);
}

using Section = std::vector<V>;

Section conic(const Call& call, V s, V a, V e, double rho) {
    if (!(rho > 0 && rho < 1)) call.fail(FEAT_ERR_BAD_PARAMETERS, "a rho of %g makes no conic", rho);
    const double w = rho / (1 - rho);
    Section out;
    for (int i = 0; i < SECSRF_SAMPLES; ++i) {
        const double u = static_cast<double>(i) / (SECSRF_SAMPLES - 1);
        const double b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u) * w, b2 = u * u;
        out.push_back(mul(add(add(mul(s, b0), mul(a, b1)), mul(e, b2)), 1 / (b0 + b1 + b2)));
    }
    return out;
}

// The rho of the circle tangent to SA and EA.
double circle_rho(const Call& call, V s, V a, V e) {
    const V u = unit(call, sub(s, a), "leg"), v = unit(call, sub(e, a), "leg");
    const double phi = std::acos(std::clamp(dot(u, v), -1.0, 1.0));
    const double w = std::sin(phi / 2);
    return w / (1 + w);
}

// The arc about c from s to e (the shorter way, in their plane).
Section arc(const Call& call, V c, V s, V e) {
    const V a = sub(s, c), b = sub(e, c);
    const double r = norm(a);
    const V x = unit(call, a, "radius");
    V z = cross(a, b);
    if (norm(z) < 1e-12) call.fail(FEAT_ERR_BAD_PARAMETERS, "the arc's ends are opposite");
    z = unit(call, z, "plane");
    const V y = cross(z, x);
    const double total = std::atan2(dot(b, y), dot(b, x));
    Section out;
    for (int i = 0; i < SECSRF_SAMPLES; ++i) {
        const double t = total * i / (SECSRF_SAMPLES - 1);
        out.push_back(add(c, add(mul(x, r * std::cos(t)), mul(y, r * std::sin(t)))));
    }
    return out;
}

// The arc of radius r from s to e (the shorter one), bulging along `side`.
Section arc_of_radius(const Call& call, V s, V e, double r, V side) {
    const V chord = sub(e, s);
    const double half = norm(chord) / 2;
    if (r < half - 1e-9) call.fail(FEAT_ERR_BAD_PARAMETERS, "a radius of %g does not span the section", r);
    const V m = mul(add(s, e), 0.5);
    V toward = sub(side, mul(chord, dot(side, chord) / dot(chord, chord)));
    toward = unit(call, toward, "side");
    const double h = std::sqrt(std::max(0.0, r * r - half * half));
    const V c = sub(m, mul(toward, h));
    // In the frame of the start's radius and the bulge: the arc's middle lies
    // at half its angle.
    const V x = unit(call, sub(s, c), "radius");
    const V y = unit(call, sub(toward, mul(x, dot(toward, x))), "bulge");
    const V top = sub(add(c, mul(toward, r)), c);
    const double total = 2 * std::atan2(dot(top, y), dot(top, x));
    Section out;
    for (int i = 0; i < SECSRF_SAMPLES; ++i) {
        const double t = total * i / (SECSRF_SAMPLES - 1);
        out.push_back(add(c, add(mul(x, r * std::cos(t)), mul(y, r * std::sin(t)))));
    }
    return out;
}

Section polynomial(const std::vector<V>& pts, const std::vector<double>& at) {
    // Lagrange through the points at their parameters.
    Section out;
    for (int i = 0; i < SECSRF_SAMPLES; ++i) {
        const double u = static_cast<double>(i) / (SECSRF_SAMPLES - 1);
        V p{0, 0, 0};
        for (std::size_t k = 0; k < pts.size(); ++k) {
            double l = 1;
            for (std::size_t j = 0; j < pts.size(); ++j)
                if (j != k) l *= (u - at[j]) / (at[k] - at[j]);
            p = add(p, mul(pts[k], l));
        }
        out.push_back(p);
    }
    return out;
}

Section spline(const std::vector<V>& pts) {
    // Natural cubic spline at equal steps, per coordinate.
    const std::size_t n = pts.size();
    const double h = 1.0 / static_cast<double>(n - 1);
    std::array<std::vector<double>, 3> m;
    for (int k = 0; k < 3; ++k) {
        std::vector<double> c(n, 0), d(n, 0);
        m[k].assign(n, 0);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double r = 6 * (pts[i + 1][k] - 2 * pts[i][k] + pts[i - 1][k]) / (h * h);
            const double den = 4 - c[i - 1];
            c[i] = 1 / den;
            d[i] = (r - d[i - 1]) / den;
        }
        for (std::size_t i = n - 2; i >= 1; --i) {
            m[k][i] = d[i] - c[i] * m[k][i + 1];
            if (i == 1) break;
        }
    }
    Section out;
    for (int s = 0; s < SECSRF_SAMPLES; ++s) {
        const double u = static_cast<double>(s) / (SECSRF_SAMPLES - 1);
        const std::size_t i = std::min(n - 2, static_cast<std::size_t>(u / h));
        const double a = (h * static_cast<double>(i + 1) - u) / h, b = 1 - a;
        V p;
        for (int k = 0; k < 3; ++k)
            p[k] = a * pts[i][k] + b * pts[i + 1][k] +
                   ((a * a * a - a) * m[k][i] + (b * b * b - b) * m[k][i + 1]) * h * h / 6;
        out.push_back(p);
    }
    return out;
}

Section line(V s, V e) {
    Section out;
    for (int i = 0; i < SECSRF_SAMPLES; ++i) out.push_back(add(s, mul(sub(e, s), double(i) / (SECSRF_SAMPLES - 1))));
    return out;
}

// The evaluators of the row's laws (rho, radius, angle), made once a grid.
struct Laws {
    std::array<std::unique_ptr<host::law::Evaluator>, 3> e;
    double rho = 0;  // the rho expression's value
    explicit Laws(const Row& row) {
        for (std::size_t i = 0; i < 3; ++i) {
            const hf::KeptLaw& k = row.laws[i].law;
            if (!k.present) continue;
            host_law td = k.head;
            td.positions = const_cast<double*>(k.positions.data());
            td.parameters = const_cast<double*>(k.parameters.data());
            td.values = const_cast<double*>(k.values.data());
            td.expressions = const_cast<unsigned int*>(k.expressions.data());
            e[i] = std::make_unique<host::law::Evaluator>(td);
        }
    }
};

// A law extension's references as the stations use them.
struct Reach {
    std::vector<int> faces;  // kernel tags
    V direction{};
    int option_a = 0, option_b = 0;
};

struct Station {
    std::array<int, 2> faces{};  // the tangent faces' kernel tags
    const Reach* reach = nullptr;
    double t;
    V p, n;              // spine point and tangent (the plane's normal)
    std::vector<V> at;   // each string's point
    const Laws* laws;
};

double law_at(const Call& call, const Station& st, int which, const char* what) {
    const auto& e = st.laws->e[static_cast<std::size_t>(which)];
    if (!e) call.fail(FEAT_ERR_BAD_PARAMETERS, "the section has no %s", what);
    return e->at(st.t);
}

double rho_at(const Call& call, const Row& row, const Station& st, V s, V a, V e) {
    switch (row.rho_method) {
        case SECSRF_RHO_EXP: return row.form == 1 ? std::min(st.laws->rho, 0.75) : st.laws->rho;
        case SECSRF_RHO_LAW: {
            const double v = law_at(call, st, 0, "rho law");
            return row.form == 1 ? std::min(v, 0.75) : v;
        }
        default: return circle_rho(call, s, a, e);
    }
}

// The law extension's section at the station from the profile's point q.
Section extension_section(const Call& call, const Station& st, V q) {
    if (!st.reach) call.fail(FEAT_ERR_BAD_PARAMETERS, "a law extension without its references");
    const Reach& reach = *st.reach;
    V base, turn;
    if (!reach.faces.empty()) {
        // The face nearest q.
        bool found = false;
        int face = 0;
        V p{}, nrm{};
        double best = 0;
        for (int f : reach.faces) {
            V fp, fn;
            if (!host::kernel::face_point_and_normal(f, q.data(), fp.data(), fn.data())) continue;
            const double d = norm(sub(fp, q));
            if (!found || d < best) found = true, best = d, face = f, p = fp, nrm = fn;
        }
        if (!found) call.fail(FEAT_ERR_BAD_REFERENCE, "no reference face is near the profile");
        base = unit(call, cross(nrm, st.n), "face line");
        // Away from the face: of q + h b and q - h b the one farther from it
        // (or off it).
        const double h = 0.01;
        const auto off = [&](V at) {
            V fp, fn;
            // No nearest point within the face's bounds: off it.
            if (!host::kernel::face_point_and_normal(face, at.data(), fp.data(), fn.data())) return 1.0e300;
            return norm(sub(fp, at));
        };
        if (off(add(q, mul(base, h))) < off(sub(q, mul(base, h)))) base = mul(base, -1);
        turn = unit(call, sub(nrm, mul(st.n, dot(nrm, st.n))), "face normal");
    } else {
        const V u = reach.direction;
        base = unit(call, sub(u, mul(st.n, dot(u, st.n))), "direction across the profile");
        turn = cross(st.n, base);
    }
    const double r = law_at(call, st, 1, "length");
    double g = law_at(call, st, 2, "angle") * std::numbers::pi / 180;
    if (reach.option_b) g = -g;
    const V e = add(mul(base, std::cos(g)), mul(turn, std::sin(g)));
    return line(reach.option_a ? sub(q, mul(e, r)) : q, add(q, mul(e, r)));
}

Section section_at(const Call& call, const Row& row, const Station& st) {
    const auto& q = st.at;
    const auto face_line = [&](int i, V near, V& point, V& dir, V& normal) {
        face_at(call, st.faces[static_cast<std::size_t>(i)], near, point, normal);
        dir = unit(call, cross(normal, st.n), "face line");
    };
    switch (row.type) {
        case 1: return line(q[0], q[1]);
        case 2: {
            // The circle through three points.
            const V a = sub(q[1], q[0]), b = sub(q[2], q[0]);
            const V z = cross(a, b);
            const double zz = dot(z, z);
            if (zz < 1e-18) call.fail(FEAT_ERR_BAD_PARAMETERS, "the three points of an arc lie on a line");
            const V c = add(q[0], mul(add(mul(cross(z, a), dot(b, b)), mul(cross(b, z), dot(a, a))), 1 / (2 * zz)));
            Section first = arc(call, c, q[0], q[1]), second = arc(call, c, q[1], q[2]);
            // Resample the two halves into one section of equal steps in angle.
            const V x = unit(call, sub(q[0], c), "radius"), zn = unit(call, z, "plane");
            const V y = cross(zn, x);
            const double r = norm(sub(q[0], c));
            double end = std::atan2(dot(sub(q[2], c), y), dot(sub(q[2], c), x));
            if (end < 0) end += 2 * std::numbers::pi;
            Section out;
            for (int i = 0; i < SECSRF_SAMPLES; ++i) {
                const double t = end * i / (SECSRF_SAMPLES - 1);
                out.push_back(add(c, add(mul(x, r * std::cos(t)), mul(y, r * std::sin(t)))));
            }
            return out;
        }
        case 3: return polynomial({q[0], q[1], q[2]}, {0, 0.5, 1});
        case 4: {
            Section out;
            for (int i = 0; i < SECSRF_SAMPLES; ++i) {
                const double u = double(i) / (SECSRF_SAMPLES - 1), v = 1 - u;
                out.push_back(add(add(mul(q[0], v * v * v), mul(q[1], 3 * u * v * v)),
                                  add(mul(q[2], 3 * u * u * v), mul(q[3], u * u * u))));
            }
            return out;
        }
        case 5: return conic(call, q[0], q[1], q[2], rho_at(call, row, st, q[0], q[1], q[2]));
        case 6: {
            const V a = meet(call, q[0], sub(q[1], q[0]), q[2], sub(q[3], q[2]));
            return conic(call, q[0], a, q[2], rho_at(call, row, st, q[0], a, q[2]));
        }
        case 7: return conic(call, q[0], q[1], q[2], 0.5);
        case 8: return polynomial({q[0], q[1], q[2], q[3]}, {0, 1.0 / 3, 2.0 / 3, 1});
        case 9:
        case 10: {
            V p1, d1, n1, p2, d2, n2;
            face_line(0, q[0], p1, d1, n1);
            face_line(1, q[1], p2, d2, n2);
            const V a = meet(call, q[0], d1, q[1], d2);
            const double rho = row.type == 9 ? circle_rho(call, q[0], a, q[1]) : rho_at(call, row, st, q[0], a, q[1]);
            return conic(call, q[0], a, q[1], rho);
        }
        case 11: {
            // Centre on the normal to the slope at the start, equally far from
            // start and end.
            const V tdir = unit(call, sub(q[1], q[0]), "start slope");
            V nrm = cross(st.n, tdir);
            const V chord = sub(q[2], q[0]);
            const double k = dot(chord, nrm);
            if (std::abs(k) < 1e-12) call.fail(FEAT_ERR_BAD_PARAMETERS, "the end lies on the start slope");
            const double r = dot(chord, chord) / (2 * k);
            return arc(call, add(q[0], mul(nrm, r)), q[0], q[2]);
        }
        case 12: return spline({q[0], q[1], q[2], q[3], q[4]});
        case 13: {
            V p1, d1, n1, p2, n2;
            face_line(0, q[0], p1, d1, n1);
            face_at(call, st.faces[1], q[0], p2, n2);
            // Centre c = S + r n1 at distance r from face 2's plane.
            const double h = dot(sub(q[0], p2), n2), k = dot(n1, n2);
            double r = 0;
            if (std::abs(1 - k) > 1e-12) r = h / (1 - k);
            if (!(r > 0) && std::abs(1 + k) > 1e-12) r = -h / (1 + k);
            if (!(r > 0)) call.fail(FEAT_ERR_BAD_PARAMETERS, "no circle touches both faces");
            const V c = add(q[0], mul(n1, r));
            const double side = dot(sub(c, p2), n2) >= 0 ? 1 : -1;
            const V touch = sub(c, mul(n2, side * r));
            return arc(call, c, q[0], touch);
        }
        case 14:
        case 20: {
            const double r = law_at(call, st, 1, "radius");
            V side = cross(st.n, sub(q[1], q[0]));
            if (row.sense == -1) side = mul(side, -1);
            if (row.type == 20 && q.size() > 2) side = sub(q[2], mul(add(q[0], q[1]), 0.5));
            return arc_of_radius(call, q[0], q[1], r, side);
        }
        case 15: {
            const V m = mul(add(q[0], q[2]), 0.5), am = sub(q[1], m);
            const double rho = dot(sub(q[3], m), am) / dot(am, am);
            return conic(call, q[0], q[1], q[2], row.form == 1 ? std::min(rho, 0.75) : rho);
        }
        case 16: {
            V p1, n1, p2, n2;
            face_at(call, st.faces[0], q[0], p1, n1);
            face_at(call, st.faces[1], q[0], p2, n2);
            const double r = 0.5 * (norm(sub(q[0], p1)) + norm(sub(q[0], p2)));
            const V s = add(q[0], mul(unit(call, sub(p1, q[0]), "face 1 side"), r));
            const V e = add(q[0], mul(unit(call, sub(p2, q[0]), "face 2 side"), r));
            return arc(call, q[0], s, e);
        }
        case SECSRF_EXTENSION: return extension_section(call, st, q[0]);
        case 17: {
            V p1, d1, n1;
            face_line(0, q[0], p1, d1, n1);
            const double r = law_at(call, st, 1, "length");
            const double g = law_at(call, st, 2, "angle") * std::numbers::pi / 180;
            const V dir = add(mul(d1, std::cos(g)), mul(n1, std::sin(g)));
            return line(q[0], add(q[0], mul(dir, r)));
        }
        default: call.fail(FEAT_ERR_BAD_PARAMETERS, "no section of type %d", row.type);
    }
}

// The grid of the sheet: SECSRF_SAMPLES points a station, station after
// station.
std::vector<double> grid_of(const Call& call, const Row& row, const Extension* ext = nullptr) {
    const TypeSpec spec = spec_of(row.type);
    if (spec.strings == 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "no section of type %d", row.type);
    std::vector<std::vector<tag_t>> strings;
    for (const hp::Strings& s : row.strings) strings.push_back(s.objects);
    const int needed = row.type == 20 ? 2 : spec.strings;
    if (static_cast<int>(strings.size()) < needed) call.fail(FEAT_ERR_BAD_PARAMETERS, "the section lacks a string");
    for (const auto& s : strings)
        if (s.empty()) call.fail(FEAT_ERR_BAD_PARAMETERS, "a string of the section is empty");
    const std::vector<tag_t>& spine = row.spine.objects.empty() ? strings[0] : row.spine.objects;
    Laws laws(row);
    if (row.rho_method == SECSRF_RHO_EXP)
        if (int st = EXP_ask_value_of_exp(row.rho_exp, &laws.rho)) call.fail(st, "the rho has no value");
    std::array<int, 2> faces{};
    for (int i = 0; i < spec.faces; ++i) {
        const tag_t face = face_now(row, i);
        if (face == 0 || !ES_solid_is_a_face(face)) call.fail(FEAT_ERR_BAD_REFERENCE, "tangent face %d is gone", i + 1);
        faces[static_cast<std::size_t>(i)] = ES_solid_ask_fermalith_tag(face);
    }
    Reach reach;
    if (row.type == SECSRF_EXTENSION) {
        if (!ext) call.fail(FEAT_ERR_BAD_PARAMETERS, "a law extension without its references");
        for (tag_t face : faces_now(*ext)) {
            if (face == 0 || !ES_solid_is_a_face(face)) call.fail(FEAT_ERR_BAD_REFERENCE, "a reference face is gone");
            reach.faces.push_back(ES_solid_ask_fermalith_tag(face));
        }
        if (reach.faces.empty()) {
            if (ext->direction == 0 || !host::objects::is_alive(ext->direction))
                call.fail(FEAT_ERR_BAD_REFERENCE, "the law extension's direction is gone");
            DIRR_ask_direction(ext->direction, reach.direction.data());
        }
        reach.option_a = ext->option_a;
        reach.option_b = ext->option_b;
    }
    std::vector<double> grid;
    grid.reserve(3 * SECSRF_SAMPLES * SECSRF_STATIONS);
    for (int k = 0; k < SECSRF_STATIONS; ++k) {
        Station st;
        st.laws = &laws;
        st.reach = &reach;
        st.faces = faces;
        st.t = static_cast<double>(k) / (SECSRF_STATIONS - 1);
        spine_at(call, spine, st.t, st.p, st.n);
        for (std::size_t i = 0; i < strings.size(); ++i)
            st.at.push_back(crossing(call, strings[i], st.p, st.n, static_cast<int>(i) + 1));
        for (const V& p : section_at(call, row, st)) grid.insert(grid.end(), p.begin(), p.end());
    }
    return grid;
}

// A sheet through the grid, as one fixed step (the update puts a new one
// in its place when the grid changes).
int make_body(const std::vector<double>& grid) {
    int body = 0;
    ZQ_BODY_points_sheet(SECSRF_SAMPLES, SECSRF_STATIONS, grid.data(), &body);
    ZQ_BODY_flatten(body);
    return body;
}

// ---- the update -------------------------------------------------------------------

void follow() {
    const Call call("SECSRF_follow", nullptr);
    hf::follow_rows(
        call, rows(), [](tag_t, const hf::Record& r) { return r.kind == kKind; },
        [&](tag_t f, const hf::Record& r, const Row& row) {
            std::vector<double> grid = grid_of(call, row, extensions().find(f));
            if (grid == row.built) return;
            hf::put_made_again(f, r, make_body(grid));
            rows().edit(f)->built = std::move(grid);
        });
}

void start_following() {
    static const bool added = (hf::add_follower(follow), true);
    (void)added;
}

void build_from_file(const Call& call, hf::Record& r, const std::vector<double>&) {
    start_following();
    host::freeform::copy_step_from_file(call, r, "section surface");
}

std::vector<std::pair<int, double>> no_numbers(const hf::Record&, const std::vector<double>&) { return {}; }

const bool kind_registered = [] {
    rows();
    hf::register_service_kind({kKind, {}, 0, 0, 0, false, build_from_file, no_numbers});
    return true;
}();

// ---- creation and edits ----------------------------------------------------------

hp::Strings strings_of_profile(int profile, double tolerance) {
    if (profile == 0) return {};
    const int cm = CMP_set_cm_from_cmp(profile, 0, 0, 0, tolerance, 1);
    return hp::strings_of_cm(cm);
}

double tolerance_of(const Call& call, const char* text) {
    double v = 0;
    if (int st = EXP_ask_value_of_exp_str(host::parts::work_part(), text, &v)) call.fail(st, "the tolerance has no value");
    return v;
}

// The row's values of the arguments (expressions made or edited in part).
void fill_row(const Call& call, Row& row, tag_t part, int type, int form, const char* tolerance, int rho_kind,
              const char* rho_text, const MODL_law_t* rho_law, const MODL_law_t* radius_law,
              const MODL_law_t* angle_law, const int profiles[SECSRF_MAX_STRINGS], tag_t face1, int has_face1,
              tag_t face2, int has_face2, int sense, int spine) {
    const TypeSpec spec = spec_of(type);
    if (spec.strings == 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "no section surface of type %d", type);
    if (rho_kind != SECSRF_RHO_NONE && rho_kind != SECSRF_RHO_EXP && rho_kind != SECSRF_RHO_CIRCLE &&
        rho_kind != SECSRF_RHO_LAW)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "no rho method %d", rho_kind);
    const double tol = tolerance_of(call, tolerance);
    row.type = type;
    row.form = type == 15 || type == 16 ? 1 : form;
    row.sense = sense;
    row.rho_method = spec.rho ? rho_kind : SECSRF_RHO_NONE;
    // Tolerance: the row's expression takes the text.
    if (row.tol_exp) {
        if (int st = EXP_edit_exp(part, row.tol_exp, tolerance)) call.fail(st, "the tolerance is no expression");
    } else if (int st = host::expr::create_system(part, tolerance, &row.tol_exp, true)) {
        call.fail(st, "the tolerance is no expression");
    }
    if (row.rho_method == SECSRF_RHO_EXP) {
        if (!rho_text) call.fail(FEAT_ERR_BAD_PARAMETERS, "a rho without its text");
        if (row.rho_exp) {
            if (int st = EXP_edit_exp(part, row.rho_exp, rho_text)) call.fail(st, "the rho is no expression");
        } else if (int st = host::expr::create_system(part, rho_text, &row.rho_exp)) {
            call.fail(st, "the rho is no expression");
        }
    } else {
        row.rho_exp = 0;
    }
    row.laws[0] = row.rho_method == SECSRF_RHO_LAW ? slot_of(rho_law) : LawSlot{};
    row.laws[1] = spec.radius ? slot_of(radius_law) : LawSlot{};
    row.laws[2] = spec.angle ? slot_of(angle_law) : LawSlot{};
    if (row.rho_method == SECSRF_RHO_LAW && !row.laws[0].law.present) call.fail(FEAT_ERR_BAD_PARAMETERS, "a rho law is missing");
    if ((spec.radius && !row.laws[1].law.present) || (spec.angle && !row.laws[2].law.present))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "a law of the section is missing");
    const tag_t faces[2] = {has_face1 ? face1 : 0, has_face2 ? face2 : 0};
    for (int i = 0; i < spec.faces; ++i)
        if (faces[i] == 0 || !ES_solid_is_a_face(faces[i])) call.fail(FEAT_ERR_BAD_REFERENCE, "tangent face %d is no face", i + 1);
    // A row read from a part file holds its faces as the objects read, which
    // follow the body when it is made again; a reference taken of such a
    // face now names the body as read, which that remake replaces. Given its
    // own faces again (an edit from what the feature reads back), the row
    // keeps them as read.
    const bool same_as_read = row.faces_read && spec.faces > 0 && faces[0] == row.faces[0] &&
                              (spec.faces < 2 || faces[1] == row.faces[1]);
    if (!same_as_read) {
        row.frefs = {0, 0};
        row.faces = {0, 0};
        row.faces_read = false;
        for (int i = 0; i < spec.faces; ++i)
            row.frefs[static_cast<std::size_t>(i)] = FREF_ask_fref_of_face(faces[i]);
    } else if (spec.faces < 2) {
        row.faces[1] = 0;
    }
    row.strings.clear();
    for (int i = 0; i < spec.strings; ++i) {
        if (!profiles || profiles[i] == 0) {
            if (type == 20 && i == spec.strings - 1) break;
            call.fail(FEAT_ERR_BAD_PARAMETERS, "string %d of the section is missing", i + 1);
        }
        row.strings.push_back(strings_of_profile(profiles[i], tol));
    }
    row.spine = spine ? hp::strings_of_cm(spine) : hp::Strings{};
}

// The references of a law extension: faces (as face references), or a
// smart direction object when there are none.
void set_references(const Call& call, Extension& ext, const unsigned int* references, int count) {
    if (count < 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "%d reference faces", count);
    call.need(references, "the references");
    ext.frefs.clear();
    ext.faces.clear();
    ext.faces_read = false;
    ext.direction = 0;
    if (count == 0) {
        const tag_t d = references[0];
        if (d == 0 || !host::objects::is_alive(d) || !SO_is_so(d))
            call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no smart direction", d);
        ext.direction = d;
        return;
    }
    for (int i = 0; i < count; ++i) {
        const tag_t face = references[i];
        if (face == 0 || !ES_solid_is_a_face(face)) call.fail(FEAT_ERR_BAD_REFERENCE, "reference %d is no face", i + 1);
        const tag_t fref = FREF_ask_fref_of_face(face);
        if (fref == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "Unexpected error getting face reference.");
        ext.frefs.push_back(fref);
    }
}

void set_options(const Call& call, Extension& ext, double second_tolerance, int option_a, int option_b) {
    if (!(second_tolerance > 0)) call.fail(FEAT_ERR_BAD_PARAMETERS, "a second tolerance of %g", second_tolerance);
    if ((option_a != 0 && option_a != 1) || (option_b != 0 && option_b != 1))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "options %d and %d", option_a, option_b);
    ext.second_tolerance = second_tolerance;
    ext.option_a = option_a;
    ext.option_b = option_b;
}

const Extension& extension_of(const Call& call, tag_t feature) {
    const Row& row = row_of(call, feature);
    const Extension* ext = extensions().find(feature);
    if (row.type != SECSRF_EXTENSION || !ext) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no law extension", feature);
    return *ext;
}

void attach(tag_t feature, tag_t body) {
    hf::Record* r = hf::detail::edit(feature);
    r->body = body;
    r->tool = 0;
    r->step = 0;
    r->sign = FEAT_SIGN_NEW;
    r->built = hf::detail::values_of(*r);
}

}  // namespace

extern "C" {

int SECSRF_get_curves_count(int type) {
    HOST_ENTRY(type);
    return spec_of(type).strings;
}
int SECSRF_type_has_rho(int type) { return spec_of(type).rho ? 1 : 0; }
int SECSRF_type_has_radius(int type) { return spec_of(type).radius ? 1 : 0; }
int SECSRF_type_has_angle(int type) { return spec_of(type).angle ? 1 : 0; }
int SECSRF_type_faces(int type) { return spec_of(type).faces; }

int SECSRF_is_valid_angle(const double angles[2]) {
    auto call = HOST_ENTRY(angles);
    call.need(angles, "the angles");
    for (int i = 0; i < 2; ++i)
        if (!(angles[i] > 0 && angles[i] < 180)) return 0;
    return 1;
}

int SECSRF_is_valid_radius(const double radii[2]) {
    auto call = HOST_ENTRY(radii);
    call.need(radii, "the radii");
    for (int i = 0; i < 2; ++i)
        if (!(radii[i] >= 0)) return 0;
    return 1;
}

void SECSRF_create_frec(int type, int form, const char* tolerance, int rho_kind, const char* rho_text,
                        const MODL_law_t* rho_law, const MODL_law_t* radius_law, const MODL_law_t* angle_law,
                        const int profiles[SECSRF_MAX_STRINGS], unsigned int face1, int has_face1, unsigned int face2,
                        int has_face2, int sense, int spine, int work[3], const double params[SECSRF_PARAMS],
                        unsigned int* feature, void* work2, int* error) {
    auto call = HOST_ENTRY(type, form, rho_kind, sense);
    call.need(tolerance, "the tolerance");
    call.need(feature, "the feature output");
    call.need(error, "the error output");
    (void)work;
    (void)params;
    (void)work2;
    *feature = 0;
    *error = 0;
    start_following();
    const tag_t part = host::parts::work_part();
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    const int code = hf::caught([&] {
        Row row;
        fill_row(call, row, part, type, form, tolerance, rho_kind, rho_text, rho_law, radius_law, angle_law, profiles,
                 face1, has_face1, face2, has_face2, sense, spine);
        row.built = grid_of(call, row);
        const int entity = make_body(row.built);
        tag_t body = 0;
        pxlook_(&entity, &body);
        made = hf::create(part, kKind);
        attach(made, body);
        rows()[made] = std::move(row);
    });
    if (code != 0) {
        host::restore_model(before);
        *error = code;
        return;
    }
    *feature = made;
}

void SECSRF_edit_frec(unsigned int feature, int type, int form, const char* tolerance, int rho_kind,
                      const char* rho_text, const MODL_law_t* rho_law, const MODL_law_t* radius_law,
                      const MODL_law_t* angle_law, const int profiles[SECSRF_MAX_STRINGS], unsigned int face1,
                      int has_face1, unsigned int face2, int has_face2, int sense, int spine) {
    auto call = HOST_ENTRY(feature, type, form, rho_kind);
    call.need(tolerance, "the tolerance");
    Row row = row_of(call, feature);
    const tag_t part = host::objects::require(feature).part;
    fill_row(call, row, part, type, form, tolerance, rho_kind, rho_text, rho_law, radius_law, angle_law, profiles,
             face1, has_face1, face2, has_face2, sense, spine);
    row.built.clear();  // made again at the next update
    rows()[feature] = std::move(row);
    UPDATE_log_object_to_update(feature);
}

void SECSRF_change_rho_method(unsigned int feature, int from, int to) {
    auto call = HOST_ENTRY(feature, from, to);
    const Row& row = row_of(call, feature);
    if (row.rho_method != from) call.fail(FEAT_ERR_BAD_PARAMETERS, "the rho method is %d, not %d", row.rho_method, from);
    if (to != SECSRF_RHO_NONE && to != SECSRF_RHO_EXP && to != SECSRF_RHO_CIRCLE && to != SECSRF_RHO_LAW)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "no rho method %d", to);
    if (from == to) return;
    Row* w = rows().edit(feature);
    w->rho_method = to;
    if (to != SECSRF_RHO_EXP) w->rho_exp = 0;
    if (to != SECSRF_RHO_LAW) w->laws[0] = LawSlot{};
}

void SECSRF_create_extension_frec(int type, int form, const char* tolerance, int rho_kind,
                                  const MODL_law_t* radius_law, const MODL_law_t* angle_law, int profile,
                                  const unsigned int* references, int count, int sense, int spine,
                                  const int options[SECSRF_EXT_OPTIONS], const double params[SECSRF_EXT_PARAMS],
                                  unsigned int* feature, int* error) {
    auto call = HOST_ENTRY(type, profile, count, spine);
    call.need(tolerance, "the tolerance");
    call.need(options, "the options");
    call.need(params, "the parameters");
    call.need(feature, "the feature output");
    call.need(error, "the error output");
    *feature = 0;
    *error = 0;
    if (int st; call.status(st)) {
        *error = st;
        return;
    }
    start_following();
    const tag_t part = host::parts::work_part();
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    const int code = hf::caught([&] {
        if (type != SECSRF_EXTENSION) call.fail(FEAT_ERR_BAD_PARAMETERS, "a law extension of section type %d", type);
        if (rho_kind != SECSRF_RHO_NONE) call.fail(FEAT_ERR_BAD_PARAMETERS, "a law extension takes no rho");
        if (form != 0 && form != 1) call.fail(FEAT_ERR_BAD_PARAMETERS, "form %d", form);
        if (options[0] != count) call.fail(FEAT_ERR_BAD_PARAMETERS, "%d faces counted, %d given", options[0], count);
        Row row;
        const int profiles[SECSRF_MAX_STRINGS] = {profile, 0, 0, 0, 0, 0};
        fill_row(call, row, part, type, form, tolerance, SECSRF_RHO_NONE, nullptr, nullptr, radius_law, angle_law,
                 profiles, 0, 0, 0, 0, sense, spine);
        Extension ext;
        set_references(call, ext, references, count);
        set_options(call, ext, params[0], options[1], options[2]);
        row.built = grid_of(call, row, &ext);
        const int entity = make_body(row.built);
        tag_t body = 0;
        pxlook_(&entity, &body);
        made = hf::create(part, kKind);
        attach(made, body);
        rows()[made] = std::move(row);
        extensions()[made] = std::move(ext);
    });
    if (code != 0) {
        host::restore_model(before);
        *error = code;
        return;
    }
    *feature = made;
}

void SECSRF_ext_set_curves(unsigned int feature, int profile, int spine) {
    auto call = HOST_ENTRY(feature, profile, spine);
    extension_of(call, feature);
    Row row = *rows().find(feature);
    double tol = 0;
    if (int st = EXP_ask_value_of_exp(row.tol_exp, &tol)) call.fail(st, "the tolerance has no value");
    hp::Strings strings = strings_of_profile(profile, tol);
    if (strings.objects.empty()) call.fail(FEAT_ERR_BAD_PARAMETERS, "a law extension without its profile");
    row.strings = {std::move(strings)};
    row.spine = spine ? hp::strings_of_cm(spine) : hp::Strings{};
    row.built.clear();
    rows()[feature] = std::move(row);
}

void SECSRF_ext_set_references(unsigned int feature, const unsigned int* references, int count) {
    auto call = HOST_ENTRY(feature, references, count);
    Extension ext = extension_of(call, feature);
    set_references(call, ext, references, count);
    extensions()[feature] = std::move(ext);
    rows().edit(feature)->built.clear();
}

void SECSRF_ext_set_values(unsigned int feature, double second_tolerance, int option_a, int option_b) {
    auto call = HOST_ENTRY(feature, second_tolerance, option_a, option_b);
    Extension ext = extension_of(call, feature);
    set_options(call, ext, second_tolerance, option_a, option_b);
    extensions()[feature] = std::move(ext);
    rows().edit(feature)->built.clear();
}

void SECSRF_ext_set_laws(unsigned int feature, const MODL_law_t* radius_law, const MODL_law_t* angle_law) {
    auto call = HOST_ENTRY(feature, radius_law, angle_law);
    extension_of(call, feature);
    LawSlot radius = slot_of(radius_law), angle = slot_of(angle_law);
    if (!radius.law.present || !angle.law.present) call.fail(FEAT_ERR_BAD_PARAMETERS, "a law of the section is missing");
    Row* row = rows().edit(feature);
    row->laws[1] = std::move(radius);
    row->laws[2] = std::move(angle);
    row->built.clear();
}

int SECSRF_is_extension(unsigned int feature) {
    HOST_ENTRY(feature);
    return is_secsrf(feature) && rows().find(feature)->type == SECSRF_EXTENSION && extensions().find(feature) ? 1 : 0;
}

void SECSRF_ext_ask(unsigned int feature, int values[SECSRF_EXT_OPTIONS], double* second_tolerance,
                    unsigned int* direction) {
    auto call = HOST_ENTRY(feature, values, second_tolerance, direction);
    call.need(values, "the values output");
    call.need(second_tolerance, "the second tolerance output");
    call.need(direction, "the direction output");
    const Extension& ext = extension_of(call, feature);
    values[0] = static_cast<int>(ext.faces_read ? ext.faces.size() : ext.frefs.size());
    values[1] = ext.option_a;
    values[2] = ext.option_b;
    *second_tolerance = ext.second_tolerance;
    *direction = ext.direction;
}

void SECSRF_ext_ask_faces(unsigned int feature, unsigned int* faces) {
    auto call = HOST_ENTRY(feature, faces);
    const Extension& ext = extension_of(call, feature);
    const std::vector<tag_t> now = faces_now(ext);
    if (!now.empty()) call.need(faces, "the faces output");
    std::copy(now.begin(), now.end(), faces);
}

int SECSRF_is_a(unsigned int object) {
    HOST_ENTRY(object);
    return is_secsrf(object) ? 1 : 0;
}

int SECSRF_has_a_rho(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const Row& row = row_of(call, feature);
    return spec_of(row.type).rho && row.rho_method != SECSRF_RHO_NONE ? 1 : 0;
}

int SECSRF_has_a_radius_law(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return row_of(call, feature).laws[1].law.present ? 1 : 0;
}

int SECSRF_has_an_angle_law(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return row_of(call, feature).laws[2].law.present ? 1 : 0;
}

void SECSRF_ask_values(unsigned int feature, int values[4]) {
    auto call = HOST_ENTRY(feature, values);
    call.need(values, "the values output");
    const Row& row = row_of(call, feature);
    values[0] = row.type;
    values[1] = row.form;
    values[2] = row.sense;
    values[3] = row.rho_method;
}

void SECSRF_ask_exps(unsigned int feature, unsigned int* rho, unsigned int* tolerance) {
    auto call = HOST_ENTRY(feature, rho, tolerance);
    call.need(rho, "the rho output");
    call.need(tolerance, "the tolerance output");
    const Row& row = row_of(call, feature);
    *rho = row.rho_exp;
    *tolerance = row.tol_exp;
}

MODL_law_t* SECSRF_ask_law(unsigned int feature, int which) {
    auto call = HOST_ENTRY(feature, which);
    if (which < 0 || which > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "no law %d of a section surface", which);
    const LawSlot& s = row_of(call, feature).laws[static_cast<std::size_t>(which)];
    if (!s.law.present) return nullptr;
    return host::law::law_of_kept(s.law, s.start, s.end);
}

void SECSRF_ask_faces(unsigned int feature, unsigned int faces[2]) {
    auto call = HOST_ENTRY(feature, faces);
    call.need(faces, "the faces output");
    const Row& row = row_of(call, feature);
    for (int i = 0; i < 2; ++i) faces[i] = face_now(row, i);
}

int SECSRF_ask_string_count(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return static_cast<int>(row_of(call, feature).strings.size());
}

void SECSRF_ask_string(unsigned int feature, int i, CMP_strings_t* strings) {
    auto call = HOST_ENTRY(feature, i, strings);
    call.need(strings, "the strings output");
    const Row& row = row_of(call, feature);
    if (i < -1 || i >= static_cast<int>(row.strings.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "no string %d of the section surface", i);
    hp::hand_out(i == -1 ? row.spine : row.strings[static_cast<std::size_t>(i)], strings);
}

}  // extern "C"

// ---- part-file section "SSRF": the rows of the section surfaces -------------------
//
// Payload: rows (part_file::write_rows), one per section surface:
//   4 x i32   type, form, sense, rho method
//   2 x u32   objects: the rho and the tolerance expressions
//   3 x (kept law, u32 start object, u32 end object)   rho, radius, angle
//   2 x u32   the tangent faces (objects)
//   u32 count of strings, then each string and last the spine: u32 count
//             of strings in it, that many i32 objects per string and i32
//             direction flags, then its objects (u32 count + objects)
//   3 x       the laws' spines and law curves (kept_law.h, write_law_curves);
//             a row that ends before them reads with none
// An object not saved with the part is written as 0xFFFFFFFF and read back
// as 0. The reader refuses a type of no section, more strings than six and
// strings whose counts do not agree. The sheet is made again at the first
// update after reading.
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;
constexpr std::string_view kWhat = "a section surface";

void put_strings(pf::Writer& out, const pf::SaveContext& ctx, const hp::Strings& s) {
    host::feature::write_strings(out, ctx, s);
}

hp::Strings get_strings(pf::Reader& in, const pf::LoadContext& ctx) { return host::feature::read_strings(in, ctx, kWhat); }

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> features;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (is_secsrf(f)) features.push_back(f);
    pf::write_rows(out, ctx, features, [&](pf::Writer& row, tag_t f) {
        const Row& r = *rows().find(f);
        for (int v : {r.type, r.form, r.sense, r.rho_method}) row.i32(v);
        fl::put_object(row, ctx, r.rho_exp);
        fl::put_object(row, ctx, r.tol_exp);
        for (const LawSlot& s : r.laws) {
            hf::write_kept_law(row, ctx, s.law);
            fl::put_object(row, ctx, s.start);
            fl::put_object(row, ctx, s.end);
        }
        for (int i = 0; i < 2; ++i) fl::put_object(row, ctx, face_now(r, i));
        row.u32(static_cast<std::uint32_t>(r.strings.size()));
        for (const hp::Strings& s : r.strings) put_strings(row, ctx, s);
        put_strings(row, ctx, r.spine);
        for (const LawSlot& s : r.laws) hf::write_law_curves(row, ctx, s.law);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Row>> read;
    pf::read_rows(in, ctx, {"section surface row", 8, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a section surface row of an object that is no feature");
        Row r;
        for (int* v : {&r.type, &r.form, &r.sense, &r.rho_method}) *v = row.i32();
        r.rho_exp = fl::get_object(row, ctx, kWhat);
        r.tol_exp = fl::get_object(row, ctx, kWhat);
        for (LawSlot& s : r.laws) {
            s.law = hf::read_kept_law(row, ctx);
            s.start = fl::get_object(row, ctx, kWhat);
            s.end = fl::get_object(row, ctx, kWhat);
        }
        r.faces_read = true;
        for (tag_t& face : r.faces) face = fl::get_object(row, ctx, kWhat);
        const std::uint32_t n = row.u32();
        if (n > SECSRF_MAX_STRINGS) throw pf::FormatError("a section surface of more than six strings");
        for (std::uint32_t i = 0; i < n; ++i) r.strings.push_back(get_strings(row, ctx));
        r.spine = get_strings(row, ctx);
        for (LawSlot& s : r.laws) hf::read_law_curves(row, ctx, s.law, kWhat);
        if (spec_of(r.type).strings == 0 || (r.form != 0 && r.form != 1) || r.sense < -1 || r.sense > 1)
            throw pf::FormatError("a section surface's record is not one the host makes");
        read.emplace_back(t, std::move(r));
    });
    start_following();
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

const bool section_registered = (pf::register_section({{'S', 'S', 'R', 'F'}, write_section, read_section}), true);

}  // namespace

// ---- part-file section "SSRX": what law extensions keep beside their rows ------
//
// Payload: rows (part_file::write_rows), one per law extension:
//   u32 count + objects   the reference faces (none with a direction)
//   u32                   the direction (object; 0 with faces)
//   f64                   the second tolerance
//   2 x i32               option a, option b
// The reader refuses a second tolerance not above 0 and options other than
// 0 and 1, and a row of no faces and no direction.
namespace {

constexpr std::string_view kExtWhat = "a law extension";

void write_extensions(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> features;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (is_secsrf(f) && extensions().find(f)) features.push_back(f);
    pf::write_rows(out, ctx, features, [&](pf::Writer& row, tag_t f) {
        const Extension& e = *extensions().find(f);
        fl::put_objects(row, ctx, faces_now(e));
        fl::put_object(row, ctx, e.direction);
        row.f64(e.second_tolerance);
        row.i32(e.option_a);
        row.i32(e.option_b);
    });
}

void read_extensions(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Extension>> read;
    pf::read_rows(in, ctx, {"law extension row", 4, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("a law extension row of an object that is no feature");
        Extension e;
        e.faces_read = true;
        e.faces = fl::get_objects(row, ctx, kExtWhat);
        e.direction = fl::get_object(row, ctx, kExtWhat);
        e.second_tolerance = row.f64();
        e.option_a = row.i32();
        e.option_b = row.i32();
        if (!(e.second_tolerance > 0) || (e.option_a != 0 && e.option_a != 1) || (e.option_b != 0 && e.option_b != 1))
            throw pf::FormatError("a law extension's values are not ones the host makes");
        if (e.faces.empty() && e.direction == 0) throw pf::FormatError("a law extension of no faces and no direction");
        read.emplace_back(t, std::move(e));
    });
    start_following();
    for (auto& [t, e] : read) extensions()[t] = std::move(e);
}

const bool extensions_registered =
    (pf::register_section({{'S', 'S', 'R', 'X'}, write_extensions, read_extensions}), true);

}  // namespace
