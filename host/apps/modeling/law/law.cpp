// Law objects of the modelling library and their evaluator
// (host/apps/modeling/law/law.h).
#include "host/apps/modeling/law/law.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/numeric/curves.h"
#include "host/store/entities/curve_entities.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/kept_law.h"
#include "host/numeric/tolerances.h"

// A law held by value together with the two objects its end values belong to. Its address goes
// into live_laws() when it is made, and the routines here refuse a pointer that is not listed
// there.
struct MODL_law_s {
    // While present is false the kind reads as 0, the values as zeros, and MODL_law_pm_2_td
    // raises.
    host::feature::KeptLaw law;  // present false: an empty object
    unsigned int start_object = 0, end_object = 0;
};

// The evaluator form: the law's points in t, resolved.
struct MODL_law_rd_s {
    // Holds the record's kind unchanged, so a law curve is still kind 7 here; make_evaluator turns
    // it into kind 6.
    int kind = 0;
    // Kinds 1 to 3 and 5: the two values; kinds 4 and 6: the points in t
    // and their values; kind 7: the height at evenly spaced t.
    std::vector<double> s, v;
};

// Holds copies of the form's arrays, so the form may be freed while the evaluator is still in use.
struct MODL_law_ev_s {
    int kind = 0;
    // For a cubic spline m has one entry for each entry of s; for the other kinds it stays empty.
    std::vector<double> s, v, m;  // m: second derivatives of the cubic spline
};

namespace {

using host::Call;
using host::feature::KeptLaw;

// Samples of a law curve for its height (kind 7): enough that the
// piecewise-cubic interpolation of a conic or spline stays well inside
// the modelling tolerance over a law's usual length.
constexpr int kCurveSamples = 256;

// Addresses of the law objects now alive. A pointer is looked up here by address alone, so a stale
// one can be refused without being read. The set is never deleted, which keeps it usable while
// other static objects are being destroyed at exit.
std::unordered_set<const void*>& live_laws() {
    static auto* const s = new std::unordered_set<const void*>;
    return *s;
}
// One set for both evaluator forms and evaluators, entered by the C routines that hand them out
// and removed by their free routines.
std::unordered_set<const void*>& live_forms() {
    static auto* const s = new std::unordered_set<const void*>;
    return *s;
}

// The common gate for law pointers: null and unlisted addresses raise before anything is read
// through them. The cast removes const so that readers and writers can share this one check;
// routines that take a const law bind the result to a const reference again.
MODL_law_t& law_of(const Call& call, const MODL_law_t* law) {
    call.need(law, "the law");
    if (!live_laws().count(law)) call.fail(HOST_ERR_BAD_HANDLE, "%p is no law object", static_cast<const void*>(law));
    return *const_cast<MODL_law_t*>(law);
}

// The structural checks of a record.
void check_td(const Call& call, const host_law& td) {
    if (td.type < 1 || td.type > 7) call.fail(HOST_ERR_BAD_ARGUMENT, "no law of kind %d", td.type);
    if (td.n_values < 0 || td.n_position_doubles < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a law with negative counts");
    if (td.n_values > 0 && !td.values) call.fail(HOST_ERR_BAD_ARGUMENT, "a law without its values");
    if (td.n_position_doubles > 0 && !td.positions) call.fail(HOST_ERR_BAD_ARGUMENT, "a law without its points");
    const bool two = td.type == 1 || td.type == 2 || td.type == 3;
    // A constant needs one value, kinds 2 and 3 need two. Kind 5 takes its values from expressions
    // and kind 7 from a curve, so neither needs any here.
    if (two && td.n_values < (td.type == 1 ? 1 : 2)) call.fail(HOST_ERR_BAD_ARGUMENT, "a law of kind %d without its values", td.type);
    // For the laws through points n_values is also the number of entries read from parameters.
    if ((td.type == 4 || td.type == 6) && (td.n_values < 1 || !td.parameters))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a law through points without a point");
}

// The single curve that a curve-manager object keeps.
unsigned int curve_of_cm(const Call& call, int cm) {
    SKIN_profile_t skin{};
    const auto release = [&] {
        host::feature::each_then_raise([&] { SM_free(skin.curves); }, [&] { SM_free(skin.senses); },
                                       [&] { SM_free(skin.starts); });
    };
    int error = 0;
    unsigned int curve = 0;
    // The profile's arrays go back also when a call raises.
    try {
        SKIN_assign_skin_profile(0, cm, &skin, &error);
        if (error == 0) curve = convert_profile_2_cv(&skin, srfc1_[0], &error);
    } catch (...) {
        // A failure while releasing is swallowed here, so that the throw below passes on the error
        // that came first.
        try {
            release();
        } catch (...) {
        }
        throw;
    }
    // The arrays are released before the result is tested, because call.fail leaves the function
    // and they would otherwise be lost.
    release();
    if (error != 0 || curve == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the law's curves are no single curve");
    return curve;
}

// A curve as the host's curve mathematics evaluates it (no journal: a law
// samples its curves often).
struct Evaluator {
    // The curve is kept by value, so it is looked up once and then evaluated many times.
    hostnum::Curve c;
    Evaluator(const Call& call, unsigned int curve) : c(curve_or_fail(call, curve)) {}
    // Static because it runs in the constructor's initialiser list, before c exists.
    static hostnum::Curve curve_or_fail(const Call& call, unsigned int curve) {
        auto got = host::curves::curve_of(curve);
        if (!got) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u carries no curve", curve);
        return *got;
    }
    void range(double r[2]) const { hostnum::curve_limits(c.record(), r); }
    void point(double u, double p[3]) const { hostnum::curve_evaluate(c.record(), 0, u, p, nullptr); }
};

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Kind 7: the heights of the law curve over its base line at evenly
// spaced t.
void curve_heights(const Call& call, const host_law& td, MODL_law_rd_t& rd) {
    // Works in three passes: sample the curve, find the direction h of greatest distance from the
    // base line, then measure the samples along h. The result has the same shape as a law through
    // points, which lets the spline code evaluate it.
    const unsigned int curve = curve_of_cm(call, td.law_curve);
    const Evaluator e(call, curve);
    double r[2];
    e.range(r);
    // 256 steps need 257 points, so that both ends of the curve are samples.
    std::vector<double> pts(3 * (kCurveSamples + 1));
    for (int i = 0; i <= kCurveSamples; ++i) e.point(r[0] + (r[1] - r[0]) * i / kCurveSamples, &pts[3 * i]);
    const double* p0 = &pts[0];
    double d[3];
    double point[3];
    if (td.base_direction != 0) {
        if (!host::profiles::direction_data(td.base_direction, point, d))
            call.fail(HOST_ERR_BAD_ARGUMENT, "the law's base object %u has no direction", td.base_direction);
        if (td.base_sense == -1)
            for (double& c : d) c = -c;
    } else {
        // Without a base object the chord from the first to the last sample gives the direction. A
        // closed curve has a chord of no length and is refused below, so it needs a base object.
        for (int k = 0; k < 3; ++k) d[k] = pts[3 * kCurveSamples + k] - p0[k];
    }
    const double dl = std::sqrt(dot(d, d));
    if (dl < 1e-12) call.fail(HOST_ERR_BAD_ARGUMENT, "the law curve has no base direction");
    for (double& c : d) c /= dl;
    // h: towards the sample farthest from the base line.
    double h[3] = {0, 0, 0}, best = 0;
    // The part of w along d is taken off, leaving the offset at right angles to the base line. The
    // farthest sample also fixes the sign: with d along x and samples (0,0,0), (1,2,0), (2,-1,0),
    // h becomes (0,1,0) and the heights are 0, 2 and -1. Of equally far samples the first one
    // counts.
    for (int i = 0; i <= kCurveSamples; ++i) {
        double w[3];
        for (int k = 0; k < 3; ++k) w[k] = pts[3 * i + k] - p0[k];
        const double along = dot(w, d);
        for (int k = 0; k < 3; ++k) w[k] -= along * d[k];
        const double len = std::sqrt(dot(w, w));
        if (len > best) {
            best = len;
            for (int k = 0; k < 3; ++k) h[k] = w[k] / len;
        }
    }
    // Below a thousandth of the tolerance the direction of h would be mere rounding noise, so a
    // curve lying on its base line gets height 0 throughout.
    if (best < srfc1_[0] * 1e-3) h[0] = h[1] = h[2] = 0;
    rd.s.clear();
    rd.v.clear();
    for (int i = 0; i <= kCurveSamples; ++i) {
        double w[3];
        for (int k = 0; k < 3; ++k) w[k] = pts[3 * i + k] - p0[k];
        rd.s.push_back(static_cast<double>(i) / kCurveSamples);
        // The part along d need not be removed again, since h is at right angles to d. The first
        // height is 0 because w is zero there.
        rd.v.push_back(dot(w, h));
    }
}

// Kinds 4 and 6: the points' spine parameters as fractions of the spine.
void spine_points(const Call& call, const host_law& td, MODL_law_rd_t& rd) {
    // These defaults leave the parameters as they are when the record has no spine.
    double a = 0, b = 1;
    if (td.spine != 0) {
        const Evaluator e(call, curve_of_cm(call, td.spine));
        double r[2];
        e.range(r);
        a = r[0];
        b = r[1];
        // Written as a negation so that a range with a NaN end is refused too.
        if (!(b > a)) call.fail(HOST_ERR_BAD_ARGUMENT, "the law's spine has no length");
    }
    std::vector<std::pair<double, double>> pv;
    // With a spine range of 2 to 6 a point at parameter 3 lands at (3 - 2) / 4 = 0.25. A point
    // beyond the spine's ends gives a fraction outside 0 to 1 and is kept.
    for (int i = 0; i < td.n_values; ++i) pv.emplace_back((td.parameters[i] - a) / (b - a), td.values[i]);
    // The sort must be stable: points at the same place keep the record's order, which is what
    // lets the later one win below.
    std::stable_sort(pv.begin(), pv.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // Leaves s strictly increasing, which spline_moments and evaluate rely on when they divide by
    // the distance between neighbours. For example (0.5, 1), (0, 0), (0.5, 3) becomes s = {0,
    // 0.5}, v = {0, 3}.
    for (const auto& [s, v] : pv) {
        // Two points at one place: the later one wins there.
        if (!rd.s.empty() && std::abs(rd.s.back() - s) < 1e-12) {
            rd.v.back() = v;
            continue;
        }
        rd.s.push_back(s);
        rd.v.push_back(v);
    }
}

double expression_value(const Call& call, unsigned int exp) {
    double v = 0;
    // An expression that is not set counts as 0 and is no error.
    if (exp == 0) return 0.0;
    // The expression service's own status code is raised, not a general one.
    if (int st = EXP_ask_value_of_exp(exp, &v)) call.fail(st, "the law's expression %u has no value", exp);
    return v;
}

// The natural cubic spline's second derivatives at the knots.
std::vector<double> spline_moments(const std::vector<double>& s, const std::vector<double>& v) {
    const std::size_t n = s.size();
    std::vector<double> m(n, 0.0);
    // With one or two points there is nothing to solve: zero moments make a constant or a straight
    // line. The test also keeps n - 2 below from wrapping round.
    if (n < 3) return m;
    std::vector<double> c(n, 0.0), d(n, 0.0);
    // Tridiagonal system for m[1..n-2] (m[0] = m[n-1] = 0).
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = s[i] - s[i - 1], h1 = s[i + 1] - s[i];
        const double a = h0 / 6, bb = (h0 + h1) / 3, cc = h1 / 6;
        // The change of slope at knot i; in the example above it is -2 - 2 = -4.
        const double r = (v[i + 1] - v[i]) / h1 - (v[i] - v[i - 1]) / h0;
        // c[0] and d[0] are 0, which starts the recursion. Each c stays below one half, so den
        // stays positive and no pivoting is needed.
        const double den = bb - a * c[i - 1];
        c[i] = cc / den;
        d[i] = (r - a * d[i - 1]) / den;
    }
    // Runs backwards because m[i] needs m[i + 1]; the first step uses the fixed end value m[n-1] =
    // 0.
    for (std::size_t i = n - 2; i >= 1; --i) {
        m[i] = d[i] - c[i] * m[i + 1];
        if (i == 1) break;
    }
    return m;
}

// Serves both MODL_law_ev_e and Evaluator::at. out must have room for order + 1 numbers; entries
// beyond order are left untouched. Callers check order and the evaluator beforehand.
void evaluate(const MODL_law_ev_t& ev, double t, int order, double* out) {
    t = std::clamp(t, 0.0, 1.0);
    double v = 0, d1 = 0, d2 = 0;
    const auto& s = ev.s;
    const auto& y = ev.v;
    switch (ev.kind) {
        case MODL_LAW_CONSTANT: v = y[0]; break;
        case MODL_LAW_LINEAR:
        case MODL_LAW_BY_EXPRESSION:
            v = y[0] + (y[1] - y[0]) * t;
            d1 = y[1] - y[0];
            break;
        case MODL_LAW_CUBIC:
            // At t = 0.25 the blend factor is 0.1875 - 0.03125 = 0.15625, so a law from 0 to 10
            // gives 1.5625.
            v = y[0] + (y[1] - y[0]) * (3 * t * t - 2 * t * t * t);
            d1 = (y[1] - y[0]) * (6 * t - 6 * t * t);
            d2 = (y[1] - y[0]) * (6 - 12 * t);
            break;
        default: {
            // Points: constant outside them, linear or cubic between.
            const std::size_t n = s.size();
            // This test and the next leave t strictly between the first and last place, so the
            // interval search below always finds a neighbour on both sides.
            if (n == 1 || t <= s.front()) {
                v = y.front();
                break;
            }
            if (t >= s.back()) {
                v = y.back();
                break;
            }
            // Picks the interval with s[i] <= t < s[i + 1]. With s = {0, 0.5, 1} and t = 0.5,
            // upper_bound points at index 2 and i is 1.
            const std::size_t i =
                static_cast<std::size_t>(std::upper_bound(s.begin(), s.end(), t) - s.begin()) - 1;
            const double h = s[i + 1] - s[i];
            // a and b are the weights of the left and right knot and add up to 1.
            const double a = (s[i + 1] - t) / h, b = (t - s[i]) / h;
            if (ev.kind == MODL_LAW_LINEAR_SPLINE) {
                v = a * y[i] + b * y[i + 1];
                d1 = (y[i + 1] - y[i]) / h;
                break;
            }
            const auto& m = ev.m;
            // The straight line between the knots plus a correction that vanishes at both of them.
            // For the moments {0, -12, 0} above, t = 0.25 gives 0.5 + 0.1875 = 0.6875.
            v = a * y[i] + b * y[i + 1] + ((a * a * a - a) * m[i] + (b * b * b - b) * m[i + 1]) * h * h / 6;
            d1 = (y[i + 1] - y[i]) / h - (3 * a * a - 1) / 6 * h * m[i] + (3 * b * b - 1) / 6 * h * m[i + 1];
            d2 = a * m[i] + b * m[i + 1];
            break;
        }
    }
    out[0] = v;
    if (order >= 1) out[1] = d1;
    if (order >= 2) out[2] = d2;
}


// Turns a record into plain numbers, after which neither the record, its expressions nor its
// curves are needed. The form is owned by a unique_ptr, so it is freed when one of the helpers
// raises halfway.
std::unique_ptr<MODL_law_rd_t> make_form(const Call& call, const host_law& td) {
    check_td(call, td);
    auto form = std::make_unique<MODL_law_rd_t>();
    form->kind = td.type;
    switch (td.type) {
        case MODL_LAW_CONSTANT: form->v = {td.values[0]}; break;
        case MODL_LAW_LINEAR:
        case MODL_LAW_CUBIC: form->v = {td.values[0], td.values[1]}; break;
        case MODL_LAW_BY_EXPRESSION:
            // The expressions are read now; a later change to them does not reach this form or an
            // evaluator made from it.
            form->v = {expression_value(call, td.exp_a), expression_value(call, td.exp_b)};
            break;
        case MODL_LAW_LINEAR_SPLINE:
        case MODL_LAW_CUBIC_SPLINE: spine_points(call, td, *form); break;
        case MODL_LAW_CURVE: curve_heights(call, td, *form); break;
        default: break;
    }
    return form;
}

// Copies the form and adds the moments where a cubic spline is needed. It neither registers the
// result nor checks rd, which its callers see to.
std::unique_ptr<MODL_law_ev_t> make_evaluator(const MODL_law_rd_t& rd) {
    auto e = std::make_unique<MODL_law_ev_t>();
    e->kind = rd.kind;
    e->s = rd.s;
    e->v = rd.v;
    // A law curve's samples are interpolated by a cubic spline.
    if (rd.kind == MODL_LAW_CUBIC_SPLINE || rd.kind == MODL_LAW_CURVE) {
        // evaluate has no case of its own for law curves, so the samples go on as an ordinary
        // cubic spline through 257 points.
        if (rd.kind == MODL_LAW_CURVE) e->kind = MODL_LAW_CUBIC_SPLINE;
        e->m = spline_moments(e->s, e->v);
    }
    return e;
}

}  // namespace

extern "C" {

// The kind is stored unchecked; check_td refuses a bad one when the record is put into a law
// object or made into a form.
host_law* MODL_law_new_td(int kind) {
    HOST_ENTRY(kind);
    auto* td = static_cast<host_law*>(SM_alloc(sizeof(host_law)));
    // Zeroed memory gives null arrays and zero counts, so a fresh record agrees with itself until
    // the caller fills it in.
    std::memset(td, 0, sizeof(host_law));
    const double tol = srfc1_[0];
    td->type = kind;
    td->one = 1.0;
    td->tolerance = tol;
    td->tolerance2 = tol;
    td->fine_tolerance = tol * 0.01;
    td->frame[3] = 1.0;
    return td;
}

host_law* MODL_law_copy_td(const host_law* td) {
    HOST_ENTRY(td);
    if (!td) return nullptr;
    // The copy passes through a KeptLaw, the same path that law objects use to take in and hand
    // out records.
    return host::feature::give_law(host::feature::keep_law(td));
}

void MODL_law_free_td(host_law* td) {
    HOST_ENTRY(td);
    host::feature::free_law(td);
}

MODL_law_t* MODL_law_create(void) {
    HOST_ENTRY();
    auto* law = new MODL_law_t;
    live_laws().insert(law);
    return law;
}

void MODL_law_td_2_pm(const host_law* td, MODL_law_t* law) {
    auto call = HOST_ENTRY(td, law);
    call.need(td, "the law record");
    MODL_law_t& l = law_of(call, law);
    // Checked before the assignment, so a refused record leaves the law object as it was. The
    // start and end objects are not touched by this call.
    check_td(call, *td);
    l.law = host::feature::keep_law(td);
}

host_law* MODL_law_pm_2_td(const MODL_law_t* law) {
    auto call = HOST_ENTRY(law);
    const MODL_law_t& l = law_of(call, law);
    if (!l.law.present) call.fail(HOST_ERR_BAD_ARGUMENT, "the law object holds no law");
    return host::feature::give_law(l.law);
}

MODL_law_t* MODL_law_copy_parm(const MODL_law_t* law) {
    auto call = HOST_ENTRY(law);
    const MODL_law_t& l = law_of(call, law);
    // The copy takes over the start and end objects as well, and an empty law object gives an
    // empty copy. It has a life of its own and must be freed separately.
    auto* copy = new MODL_law_t(l);
    live_laws().insert(copy);
    return copy;
}

MODL_law_t* MODL_law_mk_smp_pm(int kind, unsigned int start_object, unsigned int end_object, double start_value,
                               double end_value) {
    auto call = HOST_ENTRY(kind, start_object, end_object);
    if (kind < MODL_LAW_CONSTANT || kind > MODL_LAW_CUBIC) call.fail(HOST_ERR_BAD_ARGUMENT, "no simple law of kind %d", kind);
    KeptLaw k;
    k.present = true;
    // A temporary record supplies the common values for the head. Its arrays are null, so copying
    // the struct shares nothing and SM_free of the record alone is enough.
    host_law* td = MODL_law_new_td(kind);
    k.head = *td;
    SM_free(td);
    k.head.n_values = 2;
    k.parameters = {0.0, 1.0};
    // A constant is stored as two equal values: start 3 and end 5 with kind 1 give {3, 3}.
    k.values = {start_value, kind == MODL_LAW_CONSTANT ? start_value : end_value};
    k.expressions = {0u, 0u};
    auto* law = new MODL_law_t;
    law->law = std::move(k);
    law->start_object = start_object;
    // A constant has no separate end value, so the end object passed in is dropped.
    law->end_object = kind == MODL_LAW_CONSTANT ? 0 : end_object;
    live_laws().insert(law);
    return law;
}

int MODL_law_ask_type(const MODL_law_t* law) {
    auto call = HOST_ENTRY(law);
    const MODL_law_t& l = law_of(call, law);
    return l.law.present ? l.law.head.type : 0;
}

int MODL_law_ask_spine(const MODL_law_t* law) {
    auto call = HOST_ENTRY(law);
    const MODL_law_t& l = law_of(call, law);
    return l.law.present ? l.law.head.spine : 0;
}

void MODL_law_ask_values(const MODL_law_t* law, double values[2]) {
    auto call = HOST_ENTRY(law, values);
    call.need(values, "the values output");
    const MODL_law_t& l = law_of(call, law);
    // Set first, so that an empty object and the kinds without two values answer zeros.
    values[0] = values[1] = 0.0;
    if (!l.law.present) return;
    const int k = l.law.head.type;
    if (k == MODL_LAW_BY_EXPRESSION) {
        // The expressions are evaluated at this moment, so the answer can differ from a form made
        // earlier.
        values[0] = expression_value(call, l.law.head.exp_a);
        values[1] = expression_value(call, l.law.head.exp_b);
        return;
    }
    if (k > MODL_LAW_CUBIC) return;
    if (!l.law.values.empty()) values[0] = l.law.values[0];
    // A record with a single value reports it for both ends.
    values[1] = l.law.values.size() > 1 ? l.law.values[1] : values[0];
}

void MODL_law_ask_objects(const MODL_law_t* law, unsigned int* start_object, unsigned int* end_object) {
    auto call = HOST_ENTRY(law, start_object, end_object);
    call.need(start_object, "the start object output");
    call.need(end_object, "the end object output");
    const MODL_law_t& l = law_of(call, law);
    *start_object = l.start_object;
    *end_object = l.end_object;
}

void MODL_law_set_objects(MODL_law_t* law, unsigned int start_object, unsigned int end_object) {
    auto call = HOST_ENTRY(law, start_object, end_object);
    MODL_law_t& l = law_of(call, law);
    l.start_object = start_object;
    l.end_object = end_object;
}

int MODL_law_is_law(const MODL_law_t* law) {
    HOST_ENTRY(law);
    // Only the address is compared, so asking about a pointer that was already freed is allowed,
    // and null answers 0 where other routines raise.
    return law && live_laws().count(law) ? 1 : 0;
}

void MODL_law_pm_free(MODL_law_t* law) {
    auto call = HOST_ENTRY(law);
    if (!law) return;
    // Called for its check alone: a pointer that is no live law object, such as one freed before,
    // raises and never reaches delete.
    law_of(call, law);
    live_laws().erase(law);
    delete law;
}

int MODL_law_count(void) { return static_cast<int>(live_laws().size()); }

void MODL_law_td_2_rd(const host_law* td, MODL_law_rd_t** rd) {
    auto call = HOST_ENTRY(td, rd);
    call.need(td, "the law record");
    call.need(rd, "the evaluator form output");
    *rd = nullptr;
    // The output was set to null before this, so the caller holds null and no stale pointer when
    // making the form raises.
    auto form = make_form(call, *td);
    // Registered while the unique_ptr still owns the form, so a failing insert does not leak it.
    live_forms().insert(form.get());
    *rd = form.release();
}

void MODL_law_rd_ini(const MODL_law_rd_t* rd, MODL_law_ev_t** ev) {
    auto call = HOST_ENTRY(rd, ev);
    call.need(rd, "the evaluator form");
    call.need(ev, "the evaluator output");
    *ev = nullptr;
    // Catches a form that was freed already; the finished evaluator no longer depends on the form.
    if (!live_forms().count(rd)) call.fail(HOST_ERR_BAD_HANDLE, "no evaluator form");
    auto e = make_evaluator(*rd);
    live_forms().insert(e.get());
    *ev = e.release();
}

void MODL_law_ev_e(const MODL_law_ev_t* ev, double t, int order, double* values) {
    auto call = HOST_ENTRY(ev, t, order, values);
    call.need(ev, "the evaluator");
    call.need(values, "the values output");
    if (!live_forms().count(ev)) call.fail(HOST_ERR_BAD_HANDLE, "no evaluator");
    if (order < 0 || order > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "no derivative of order %d", order);
    // clamp lets a NaN through and it fails both end tests in evaluate; upper_bound would then
    // return the end of s, and s[i + 1] would lie past the last point.
    if (std::isnan(t)) call.fail(HOST_ERR_BAD_ARGUMENT, "the parameter is not a number");
    evaluate(*ev, t, order, values);
}

void MODL_law_rd_free(MODL_law_rd_t* rd) {
    HOST_ENTRY(rd);
    // erase tells whether the address was listed, so an unknown or already freed pointer is
    // ignored here, whereas MODL_law_pm_free raises.
    if (!rd || !live_forms().erase(rd)) return;
    delete rd;
}

void MODL_law_ev_free(MODL_law_ev_t* ev) {
    HOST_ENTRY(ev);
    if (!ev || !live_forms().erase(ev)) return;
    delete ev;
}

}  // extern "C"

namespace host::law {

host::feature::KeptLaw kept_of(const MODL_law_t* law) {
    const host::Call call("host::law::kept_of", nullptr);
    return law_of(call, law).law;
}

// MODL_law_create registers the object, so the caller must free it with MODL_law_pm_free. The kept
// law is stored without the checks that MODL_law_td_2_pm makes.
MODL_law_t* law_of_kept(const host::feature::KeptLaw& kept, unsigned int start_object, unsigned int end_object) {
    MODL_law_t* law = MODL_law_create();
    law->law = kept;
    law->start_object = start_object;
    law->end_object = end_object;
    return law;
}

}  // namespace host::law

namespace host::law {

struct Evaluator::Impl {
    std::unique_ptr<MODL_law_ev_t> ev;
    // The record's own kind, kept because the evaluator shows a law curve as a cubic spline.
    int kind = 0;
};

Evaluator::Evaluator(const host_law& td) : impl_(std::make_unique<Impl>()) {
    const Call call("MODL_law_evaluator", nullptr);
    // The form lives only to the end of this statement, and td is not needed afterwards. The
    // evaluator is not entered in live_forms(); it belongs to this object and is freed with it.
    impl_->ev = make_evaluator(*make_form(call, td));
    impl_->kind = td.type;
}

std::vector<double> Evaluator::knots() const {
    // A law curve answers empty although its evaluator holds 257 places, because those are samples
    // and not points of the record.
    if (impl_->kind != MODL_LAW_LINEAR_SPLINE && impl_->kind != MODL_LAW_CUBIC_SPLINE) return {};
    return impl_->ev->s;
}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Evaluator::~Evaluator() = default;

double Evaluator::at(double t) const {
    // Order 0 writes a single number, so one element is enough.
    double v[1];
    evaluate(*impl_->ev, t, 0, v);
    return v[0];
}

// Builds and drops a whole evaluator at each call, which for a law curve means sampling all 257
// points again.
double value_at(const host_law& td, double t) { return Evaluator(td).at(t); }

}  // namespace host::law
