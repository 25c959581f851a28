// Trims and extensions of splines on the kernel's B-spline curves
// (host/kernel/curves/derived_curves.h).
#include "host/kernel/curves/derived_curves.h"

#include <GeomLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BoundedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <algorithm>
#include <numbers>
#include <cmath>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/codes.h"
#include "host/numeric/curve_kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace hd = host::kernel::detail;

namespace host::kernel::curvefeat {
namespace {

using hostnum::V3;

// The kernel's curve of a spline record over the record's range.
Handle(Geom_BSplineCurve) kernel_spline(const Call& call, const hostnum::Curve& spline) {
    const curve_struct& r = spline.record();
    if (r.type != CURVE_SPLINE) call.fail(KERNEL_ERR_EXCEPTION, "the curve is no spline");
    const auto* d = static_cast<const curve_spline_data*>(r.data);
    // The order is the degree plus one. The record keeps one flat list of n + order knots and four
    // doubles per pole, both of which the kernel wants in another form.
    const int n = d->n_poles, order = d->order;
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        TColgp_Array1OfPnt p(1, n);
        TColStd_Array1OfReal w(1, n);
        for (int i = 0; i < n; ++i) {
            const double* q = d->poles + 4 * i;
            // A stored pole has its coordinates already multiplied by its weight, so they are
            // divided back here: (2, 4, 6, 2) becomes the point (1, 2, 3) with weight 2. A zero
            // weight has no such point.
            p.SetValue(i + 1, gp_Pnt(q[0] / q[3], q[1] / q[3], q[2] / q[3]));
            w.SetValue(i + 1, q[3]);
        }
        // Runs of equal knots are folded into distinct values with multiplicities: 0 0 0 0 1 1 1 1
        // becomes the knots 0, 1 with multiplicities 4, 4. The comparison is exact, so knots that
        // differ by rounding stay separate.
        std::vector<double> knots;
        std::vector<int> mults;
        for (int i = 0; i < n + order; ++i) {
            if (!knots.empty() && d->knots[i] == knots.back()) ++mults.back();
            else {
                knots.push_back(d->knots[i]);
                mults.push_back(1);
            }
        }
        TColStd_Array1OfReal k(1, static_cast<int>(knots.size()));
        TColStd_Array1OfInteger m(1, static_cast<int>(knots.size()));
        for (std::size_t i = 0; i < knots.size(); ++i) {
            k.SetValue(static_cast<int>(i) + 1, knots[i]);
            m.SetValue(static_cast<int>(i) + 1, mults[i]);
        }
        Handle(Geom_BSplineCurve) c = new Geom_BSplineCurve(p, w, k, m, order - 1);
        // The spline is defined from knots[order - 1] to knots[n]; with 6 poles of order 4 that is
        // knots[3] to knots[6]. Anything the kernel's curve has outside this range is cut off, so
        // that its ends are the record's ends.
        const double lo = d->knots[order - 1], hi = d->knots[n];
        if (c->FirstParameter() < lo || c->LastParameter() > hi) c->Segment(lo, hi);
        return c;
    });
}

// The way back from the kernel to a host curve. The poles are handed over as cartesian, unlike the
// weighted ones kernel_spline reads; confusing the two forms would distort any spline whose
// weights are not 1.
hostnum::Curve record_of(const Call& call, const Handle(Geom_BSplineCurve) & c) {
    const hostnum::geometry::SplineData f = hostnum::geometry::spline_data(c);
    auto out = hostnum::Curve::spline(f.n, f.order, f.poles.data(), f.knots.data(),
                                      hostnum::Curve::PoleForm::cartesian);
    if (!out) call.fail(KERNEL_ERR_EXCEPTION, "the kernel's spline makes no curve");
    return *out;
}

// The vector must not be zero, as its length is the divisor.
V3 unit(V3 a) { return (1 / norm(a)) * a; }

// The point an extension of `length` reaches from the end at t (`sign`
// +1 at the end, -1 at the start).
gp_Pnt target(const hostnum::Curve& s, double t, double sign, double length, int mode) {
    double p[3], d[6];
    hostnum::curve_evaluate(s.record(), 2, t, p, d);
    // The evaluator writes the first derivative to d[0..2] and the second to d[3..5]. The sign
    // turns the tangent outward at the start; the second derivative keeps its sign, since
    // reversing a parameter changes odd derivatives only.
    const V3 P = V3::load(p), D1 = sign * V3::load(d), D2 = V3::load(d + 3);
    const double speed = norm(D1);
    const V3 T = unit(D1);
    // The straight continuation along the end tangent is the fallback: it stands for mode 1, and
    // for mode 2 when the end has no curvature.
    V3 out = P + length * T;
    if (mode == 2) {
        // The circle of curvature: its normal part of the second derivative.
        const V3 K = (1 / (speed * speed)) * (D2 - dot(D2, T) * T);
        // This is the curvature at the end. Below the threshold the radius would be huge or
        // infinite, so the tangent point is kept.
        const double k = norm(K);
        if (k > 1e-12) {
            // The length is laid off as an arc on that circle. With radius 2 and length pi the
            // angle is pi / 2, and the point lies 2 along the tangent and 2 toward the centre.
            const double R = 1 / k, a = length / R;
            out = P + (R * std::sin(a)) * T + (R * (1 - std::cos(a))) * unit(K);
        }
    } else if (mode == 0 || mode == 3) {
        // The end segment's polynomial continued, walked to the length.
        double walked = 0, u = t;
        // Each step covers about a 64th of the length at the end's speed: length 6.4 and speed 2
        // give 0.05, a move of about 0.1. The two floors keep the step from being zero and the
        // divisor from vanishing.
        const double step = sign * std::max(length, 1e-9) / (64 * std::max(speed, 1e-12));
        V3 at = P;
        // The cap on the steps ends the walk where the curve hardly moves; the last point reached
        // is then the answer. A length of zero never enters the loop and leaves the end point
        // itself.
        for (int i = 0; i < 100000 && walked < length; ++i) {
            double q[3];
            hostnum::curve_evaluate(s.record(), 0, u + step, q, nullptr);
            const V3 next = V3::load(q);
            const double piece = norm(next - at);
            if (walked + piece >= length && piece > 0) {
                // The last chord is cut where the length runs out: with 0.95 walked of 1 and a
                // chord of 0.1, the point is half way along it.
                at = at + ((length - walked) / piece) * (next - at);
                walked = length;
                break;
            }
            walked += piece;
            at = next;
            u += step;
        }
        out = at;
    }
    return gp_Pnt(out.x, out.y, out.z);
}

}  // namespace

// The lengths are arc lengths beyond the start and the end, and one that is not positive leaves
// its end alone. The mode chooses both the point to reach (target) and how smoothly the added part
// joins.
hostnum::Curve extend_spline(const Call& call, const hostnum::Curve& spline, double before, double after, int mode) {
    hd::ensure_started();
    Handle(Geom_BSplineCurve) c = kernel_spline(call, spline);
    double lim[2];
    hostnum::curve_limits(spline.record(), lim);
    // Order of continuity asked of the kernel at the joint: 1 for mode 1, 3 for mode 3, and 2 for
    // modes 0, 2 and others.
    const int cont = mode == 1 ? 1 : mode == 3 ? 3 : 2;
    // Both points are taken from the unextended spline before either end changes, so extending the
    // end cannot shift the point meant for the start.
    const gp_Pnt at_end = target(spline, lim[1], 1, after, mode);
    const gp_Pnt at_start = target(spline, lim[0], -1, before, mode);
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        Handle(Geom_BoundedCurve) b = c;
        // The kernel replaces the curve in b, so the second call builds on the result of the
        // first. The last argument tells whether the curve grows after its end or before its
        // start.
        if (after > 0) GeomLib::ExtendCurveToPoint(b, at_end, cont, Standard_True);
        if (before > 0) GeomLib::ExtendCurveToPoint(b, at_start, cont, Standard_False);
        Handle(Geom_BSplineCurve) out = Handle(Geom_BSplineCurve)::DownCast(b);
        // Thrown as a kernel exception because this runs inside the guarded call, like the
        // failures of the kernel itself.
        if (out.IsNull()) throw Standard_Failure("the extension is no spline");
        return record_of(call, out);
    });
}

// The bounds are parameters of the spline, with t0 below t1 and both within its range; the
// kernel's segmenting does not extend a curve.
hostnum::Curve spline_segment(const Call& call, const hostnum::Curve& spline, double t0, double t1) {
    hd::ensure_started();
    Handle(Geom_BSplineCurve) c = kernel_spline(call, spline);
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        // Segment trims its curve in place, hence the copy. It does not reparametrize, so the
        // piece still runs from t0 to t1.
        Handle(Geom_BSplineCurve) piece = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
        piece->Segment(t0, t1);
        return record_of(call, piece);
    });
}


namespace {

V3 at_point(const hostnum::Curve& c, double t) {
    double p[3];
    hostnum::curve_evaluate(c.record(), 0, t, p, nullptr);
    return V3::load(p);
}

// Unwraps the result of a curve constructor, which is empty when the data make no curve.
// Dereferencing after the test relies on fail not returning.
hostnum::Curve made(const Call& call, std::optional<hostnum::Curve> c) {
    if (!c) call.fail(KERNEL_ERR_EXCEPTION, "the trim makes no curve");
    return *std::move(c);
}

}  // namespace

// For arcs and conics t0 and t1 may lie outside the curve's present range, because the piece is
// rebuilt from its frame and sizes; extended_curve uses this to lengthen them. A spline must
// contain the range.
hostnum::Curve curve_piece(const Call& call, const hostnum::Curve& curve, double t0, double t1) {
    const curve_struct& r = curve.record();
    switch (r.type) {
        case CURVE_LINE: {
            // A line is rebuilt from its two end points and so starts a parameter of its own; t0
            // and t1 do not carry over as they do for the other types.
            double a[3], b[3];
            at_point(curve, t0).store(a);
            at_point(curve, t1).store(b);
            return made(call, hostnum::Curve::line(a, b));
        }
        case CURVE_ARC: {
            const auto* d = static_cast<const curve_arc_data*>(r.data);
            return made(call, hostnum::Curve::arc(d->center, d->x_axis, d->y_axis, d->radius, t0, t1));
        }
        case CURVE_CONIC: {
            const auto* d = static_cast<const curve_conic_data*>(r.data);
            if (d->subtype == CONIC_ELLIPSE)
                return made(call, hostnum::Curve::ellipse(d->center, d->x_axis, d->y_axis, d->c[2], d->c[3], t0, t1));
            if (d->subtype == CONIC_PARABOLA)
                return made(call, hostnum::Curve::parabola(d->center, d->x_axis, d->y_axis, d->c[2], t0, t1));
            // The record holds the square of b in c[3] and the other size as a multiple of b in
            // c[2]: 0.5 and 16 give b = 4 and 2 for the other.
            const double b = std::sqrt(d->c[3]);
            return made(call, hostnum::Curve::hyperbola(d->center, d->x_axis, d->y_axis, d->c[2] * b, b, t0, t1));
        }
        case CURVE_SPLINE: return spline_segment(call, curve, t0, t1);
        default: call.fail(HOST_ERR_OUT_OF_SCOPE, "a curve of type %d is not trimmed", r.type);
    }
}

// On return own holds the parameters at which the original start and end lie on the returned
// curve, so a caller can still find the old piece on the longer one. The mode matters for splines
// only.
hostnum::Curve extended_curve(const Call& call, const hostnum::Curve& curve, double before, double after, int mode,
                              double own[2]) {
    const curve_struct& r = curve.record();
    double lim[2];
    hostnum::curve_limits(r, lim);
    // These values stay right for an unextended curve and for arcs and conics, whose extension
    // keeps the parameter. The line and spline cases overwrite them.
    own[0] = lim[0];
    own[1] = lim[1];
    // A negative length counts as zero: this routine lengthens and does not trim.
    before = std::max(before, 0.0);
    after = std::max(after, 0.0);
    if (before == 0 && after == 0) return curve;
    switch (r.type) {
        case CURVE_LINE: {
            const V3 s = at_point(curve, lim[0]), e = at_point(curve, lim[1]);
            const double l = norm(e - s);
            const V3 u = (1 / l) * (e - s);
            double a[3], b[3];
            (s - before * u).store(a);
            (e + after * u).store(b);
            // The new line is measured from its new start. A line of length 10 extended by 2 and 3
            // becomes 15 long, and its old ends lie at 2 and 12.
            own[0] = before;
            own[1] = before + l;
            return made(call, hostnum::Curve::line(a, b));
        }
        case CURVE_ARC:
        case CURVE_CONIC: {
            const auto* conic = r.type == CURVE_CONIC ? static_cast<const curve_conic_data*>(r.data) : nullptr;
            double scale = 0;  // the least speed along the curve
            bool round = true;
            if (!conic) scale = static_cast<const curve_arc_data*>(r.data)->radius;
            else if (conic->subtype == CONIC_ELLIPSE) scale = std::min(std::fabs(conic->c[2]), std::fabs(conic->c[3]));
            else {
                round = false;
                // For a hyperbola this is b, its speed at the vertex, where it is slowest.
                scale = conic->subtype == CONIC_PARABOLA ? 1.0 : std::sqrt(conic->c[3]);
            }
            // Lengths become parameter steps. Dividing by the least speed makes the extension at
            // least as long as asked: on an ellipse with semi-axes 5 and 2 a length of 4 gives a
            // step of 2, which covers 4 or more.
            double db = before / scale, da = after / scale;
            if (round) {
                // Short of a full turn.
                const double gap = 2 * std::numbers::pi - (lim[1] - lim[0]) - 1e-7;
                // The curve already makes a full turn and has no room to grow.
                if (gap <= 0) return curve;
                if (db + da > gap) {
                    // Both steps shrink in proportion to fit the room left: with a gap of 2, steps
                    // of 3 and 1 become 1.5 and 0.5. Beyond this the curve would overlap itself.
                    const double f = gap / (db + da);
                    db *= f;
                    da *= f;
                }
            } else if (conic->subtype == CONIC_HYPERBOLA) {
                // Far enough for any bound of a sensible size: cosh grows fast.
                db = std::min(db, 12.0);
                da = std::min(da, 12.0);
            }
            return curve_piece(call, curve, lim[0] - db, lim[1] + da);
        }
        case CURVE_SPLINE: {
            hostnum::Curve out = extend_spline(call, curve, before, after, mode);
            double p[3], f[3];
            // The old ends are looked up on the extended spline by projection, so nothing here
            // depends on the kernel having kept the parameter. The point found, f, is not needed.
            for (int i = 0; i < 2; ++i) {
                at_point(curve, lim[i]).store(p);
                hostnum::curve_closest_point(out.record(), p, &own[i], f);
            }
            return out;
        }
        default: call.fail(HOST_ERR_OUT_OF_SCOPE, "a curve of type %d is not extended", r.type);
    }
}

// Writes the curve into an existing entity, whose tag stays the same. The case is chosen by the
// entity's type and not by the curve's, so the caller must pass a curve of the matching kind.
void set_entity_curve(const Call& call, tag_t entity, const hostnum::Curve& curve) {
    const int type = call.live(entity).type;
    double lim[2];
    hostnum::curve_limits(curve.record(), lim);
    switch (type) {
        case HOST_TYPE_LINE: {
            double a[3], b[3];
            at_point(curve, lim[0]).store(a);
            at_point(curve, lim[1]).store(b);
            LINE_set_end_points(entity, a, b);
            return;
        }
        case HOST_TYPE_ARC: {
            // Only the two limits are replaced. The other values are read first and written back
            // as they were, so changes to them in the given curve are not taken over.
            double data[6];
            ES_ask_data_of_arc(entity, data);
            data[0] = lim[0];
            data[1] = lim[1];
            ARC_set_data(entity, data);
            return;
        }
        case HOST_TYPE_CONIC: {
            const host::curves::Entity* e = host::curves::find(entity);
            if (!e) call.fail(HOST_ERR_OUT_OF_SCOPE, "tag %u has no conic data", entity);
            const double* k = e->conic();
            CONIC_std_data_t d{};
            d.matrix = CURVE_ask_matrix_of_entity(entity);
            d.type = e->conic_type;
            // The angle comes from the stored sine and cosine; atan2 keeps the right quadrant, so
            // sine 1 and cosine 0 give pi / 2.
            d.rotation = std::atan2(k[CONIC_V_SIN], k[CONIC_V_COS]);
            // The entity counts its limits in its own way, so the curve's parameters are converted
            // before they are stored.
            d.start = host::curves::from_curve_parameter(*e, lim[0]);
            d.end = host::curves::from_curve_parameter(*e, lim[1]);
            d.center[0] = k[CONIC_V_CENTER_X];
            d.center[1] = k[CONIC_V_CENTER_Y];
            d.center[2] = k[CONIC_V_HEIGHT];
            d.k1 = k[CONIC_V_K1];
            d.k2 = k[CONIC_V_K2];
            CONIC_set_data(entity, &d);
            return;
        }
        case HOST_TYPE_SPLINE: host::curves::attach_curve(entity, curve); return;
        default: call.fail(HOST_ERR_OUT_OF_SCOPE, "tag %u: a curve of type %d is not trimmed", entity, type);
    }
}

// The counterpart of set_entity_curve: `like` stays as it is and supplies the type and whatever
// the curve's limits do not settle. Here too the curve must be of the entity's kind.
tag_t new_entity_like(const Call& call, tag_t like, const hostnum::Curve& curve) {
    const host::objects::Object& o = call.live(like);
    const int type = o.type;
    // Part for a new line or spline: the one `like` belongs to, or the work part when it has none.
    const tag_t part = o.part ? o.part : CONTEXT_ask_work_part();
    tag_t out = 0;
    double lim[2];
    hostnum::curve_limits(curve.record(), lim);
    switch (type) {
        case HOST_TYPE_LINE: {
            double ends[6];
            at_point(curve, lim[0]).store(ends);
            at_point(curve, lim[1]).store(ends + 3);
            ES_create_line_in_part(part, ends, &out);
            return out;
        }
        case HOST_TYPE_ARC: {
            // The new arc takes the data and the matrix of `like`, with only its limits taken from
            // the curve.
            double data[6];
            ES_ask_data_of_arc(like, data);
            data[0] = lim[0];
            data[1] = lim[1];
            ES_create_arc(data, CURVE_ask_matrix_of_entity(like), &out);
            return out;
        }
        case HOST_TYPE_CONIC: {
            const host::curves::Entity* e = host::curves::find(like);
            if (!e) call.fail(HOST_ERR_OUT_OF_SCOPE, "tag %u has no conic data", like);
            // The values are copied so that the start and end can be changed without touching the
            // entity `like`.
            double values[CONIC_VALUE_COUNT];
            std::copy(e->conic(), e->conic() + CONIC_VALUE_COUNT, values);
            values[CONIC_V_START] = host::curves::from_curve_parameter(*e, lim[0]);
            values[CONIC_V_END] = host::curves::from_curve_parameter(*e, lim[1]);
            const int kind = e->conic_type;
            const tag_t matrix = CURVE_ask_matrix_of_entity(like);
            es0600_(&kind, values, &matrix, &out);
            return out;
        }
        case HOST_TYPE_SPLINE:
            // The spline entity is created bare and receives its geometry in the next step.
            out = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_SPLINE, 0, part});
            host::curves::attach_curve(out, curve);
            return out;
        default: call.fail(HOST_ERR_OUT_OF_SCOPE, "tag %u: a curve of type %d is not trimmed", like, type);
    }
}

}  // namespace host::kernel::curvefeat
