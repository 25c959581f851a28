// What a face shows to a direction of draw (draw_data.h).
#include "host/kernel/measure/draw_data.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"

namespace hd = host::kernel::detail;

namespace {

// The face's point nearest a plane beyond it, facing it along n.
gp_Pnt extreme(const host::Call& call, const TopoDS_Shape& face, const gp_Dir& n) {
    // Finds the extreme point as a distance problem: a large square plane is set well beyond the
    // face along n, square to n, and the face's point nearest to it is the one farthest along n.
    GProp_GProps p;
    BRepGProp::SurfaceProperties(face, p);
    const gp_Pnt mid = p.CentreOfMass();
    // The size estimate starts at 1 so that the plane has a real size and offset even when the
    // distances measured below are zero.
    double reach = 1;
    for (TopExp_Explorer v(face, TopAbs_VERTEX); v.More(); v.Next())
        reach = std::max(reach, 2 * mid.Distance(BRep_Tool::Pnt(TopoDS::Vertex(v.Current()))) + 1);
    // Vertices alone can say little about a curved face, which may have few of them or have them
    // close together, so the surface point at the middle of the parameter range is measured too.
    BRepAdaptor_Surface s(TopoDS::Face(face));
    reach = std::max(reach, 2 * mid.Distance(s.Value((s.FirstUParameter() + s.LastUParameter()) / 2,
                                                     (s.FirstVParameter() + s.LastVParameter()) / 2)) +
                                1);
    // With the farthest measured point 3 from the centre, reach is 7: the plane stands 70 away and
    // runs 280 to each side. The width matters, because the nearest point is the extreme one only
    // if its perpendicular foot falls on the square.
    const TopoDS_Face far =
        BRepBuilderAPI_MakeFace(gp_Pln(mid.Translated(gp_Vec(n) * 10 * reach), n), -40 * reach, 40 * reach,
                                -40 * reach, 40 * reach)
            .Face();
    BRepExtrema_DistShapeShape dist(face, far);
    if (!dist.IsDone() || dist.NbSolution() < 1) call.fail(KERNEL_ERR_NO_ANSWER, "no extreme point of the face");
    // The face was given as the first shape, so the solution's point on shape 1 lies on the face
    // and not on the helper plane.
    return dist.PointOnShape1(1);
}

}  // namespace

// Collects area, centroid, the cosine range of the normal and the height range along the
// direction. A plane needs one normal; other surfaces are sampled inside and along the edges, and
// then the best sample of each kind is refined. The heights come from two calls of extreme, one
// each way along the direction.
extern "C" void ZQ_FACE_ask_draw_data(int face, const double direction[3], ZQ_face_draw_t* data) {
    auto call = HOST_ENTRY(face, direction, data);
    call.need(direction, "the direction");
    call.need(data, "the data output");
    hd::ensure_started();
    const TopoDS_Shape f = hd::shape_of(call, face);
    if (f.ShapeType() != TopAbs_FACE) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no face", face);
    const gp_Vec dv(direction[0], direction[1], direction[2]);
    // Written as a negated comparison so that a NaN component fails here as well as a zero vector.
    // It must come before gp_Dir, which cannot normalise a null vector.
    if (!(dv.Magnitude() > 1e-12)) call.fail(KERNEL_ERR_DEGENERATE, "the direction is a zero vector");
    const gp_Dir d(dv);
    // Results gather in a local copy that reaches the caller only at the end, so a failure on the
    // way leaves no half-filled answer in *data.
    ZQ_face_draw_t out{};
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        const TopoDS_Face tf = TopoDS::Face(f);
        GProp_GProps props;
        BRepGProp::SurfaceProperties(tf, props);
        // With unit density the mass of a surface is its area.
        out.area = props.Mass();
        const gp_Pnt c = props.CentreOfMass();
        out.centroid[0] = c.X();
        out.centroid[1] = c.Y();
        out.centroid[2] = c.Z();
        // Outward normals: the surface's, turned with the face.
        BRepAdaptor_Surface s(tf);
        const double sense = tf.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
        // Both start outside the range of a cosine and on the wrong side of each other. The first
        // normal replaces both, and if none is found least stays above greatest, which the check
        // after the sampling detects.
        out.least_cos = 2;
        out.greatest_cos = -2;
        const auto take = [&](double u, double v) {
            BRepLProp_SLProps lp(s, u, v, 1, 1e-9);
            if (!lp.IsNormalDefined()) return;
            const double k = sense * gp_Vec(lp.Normal()).Dot(gp_Vec(d));
            out.least_cos = std::min(out.least_cos, k);
            out.greatest_cos = std::max(out.greatest_cos, k);
        };
        double u0, u1, v0, v1;
        BRepTools::UVBounds(tf, u0, u1, v0, v1);
        if (s.GetType() == GeomAbs_Plane) {
            // The normal is the same all over a plane, so the middle of the parameter box will do
            // even if it falls in a hole of the face.
            take((u0 + u1) / 2, (v0 + v1) / 2);
        } else {
            // The least and greatest cosine over the face itself: a grid
            // of points inside its boundary (the face's own classifier
            // decides) and points along each edge's curve on the face; the
            // best of each kind is then refined where it lies (along its
            // edge, or among points still inside the face).
            struct Best {
                double k;
                double u, v;
                Handle(Geom2d_Curve) edge;  // null: a point inside
                double t, step;             // on the edge: its parameter and the spacing around it
            };
            // The same out-of-range starts as above: -2 loses to any real cosine and 2 is beaten
            // by any. A null edge marks a sample taken inside the face.
            Best hi{-2, 0, 0, {}, 0, 0}, lo{2, 0, 0, {}, 0, 0};
            const auto cosine = [&](double u, double v, double& k) {
                BRepLProp_SLProps lp(s, u, v, 1, 1e-9);
                if (!lp.IsNormalDefined()) return false;
                k = sense * gp_Vec(lp.Normal()).Dot(gp_Vec(d));
                return true;
            };
            // One sample can become both the greatest and the least, as the first one does.
            // Comparisons are strict, so among equal values the earliest sample is kept, together
            // with the edge and parameter that refine needs.
            const auto offer = [&](double u, double v, const Handle(Geom2d_Curve)& edge, double t, double step) {
                double k = 0;
                if (!cosine(u, v, k)) return;
                if (k > hi.k) hi = {k, u, v, edge, t, step};
                if (k < lo.k) lo = {k, u, v, edge, t, step};
            };
            constexpr int kGrid = 9;
            // One classifier serves both the grid and the later search. Points on the boundary
            // count as inside here.
            BRepClass_FaceClassifier inside;
            const auto is_in = [&](double u, double v) {
                inside.Perform(tf, gp_Pnt2d(u, v), 1e-9);
                return inside.State() == TopAbs_IN || inside.State() == TopAbs_ON;
            };
            for (int i = 0; i < kGrid; ++i)
                for (int j = 0; j < kGrid; ++j) {
                    // Samples sit at the cell middles, from 1/18 to 17/18 of each range, so none
                    // falls on the border of the parameter box, where a surface can be degenerate,
                    // as at a sphere's pole.
                    const double u = u0 + (u1 - u0) * (i + 0.5) / kGrid, v = v0 + (v1 - v0) * (j + 0.5) / kGrid;
                    if (is_in(u, v)) offer(u, v, {}, 0, 0);
                }
            constexpr int kAlong = 32;
            for (TopExp_Explorer e(tf, TopAbs_EDGE); e.More(); e.Next()) {
                // This f is the start of the edge's parameter range and hides the outer shape f
                // inside the loop; the face is reached through tf.
                double f = 0, l = 0;
                const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Current()), tf, f, l);
                // Without a curve in the face's parameter plane there are no u, v values to
                // sample, so the edge is passed over.
                if (pc.IsNull()) continue;
                // The end is included, so 32 intervals give 33 samples. The interval length goes
                // along with each sample and sets how far refine looks to either side.
                for (int i = 0; i <= kAlong; ++i) {
                    const double t = f + (l - f) * i / kAlong;
                    const gp_Pnt2d q = pc->Value(t);
                    offer(q.X(), q.Y(), pc, t, (l - f) / kAlong);
                }
            }
            // sign 1 refines the greatest, -1 the least.
            const auto refine = [&](Best& b, double sign) {
                // True cosines lie within -1 and 1, so a value past 1.5 either way is still the
                // starting mark: no sample was found and there is nothing to refine.
                if (b.k < -1.5 || b.k > 1.5) return;
                // Multiplying by the sign lets one maximising search serve both cases. For the
                // least cosine -0.4 the search starts from 0.4, and if it climbs to 0.7 the last
                // line of refine stores -0.7.
                double best = sign * b.k;
                const auto value = [&](double u, double v, double& k) {
                    if (!cosine(u, v, k)) return false;
                    k *= sign;
                    return true;
                };
                if (!b.edge.IsNull()) {
                    // Golden sections along the edge's curve.
                    double a = b.t - b.step, c = b.t + b.step;
                    a = std::max(a, b.edge->FirstParameter());
                    c = std::min(c, b.edge->LastParameter());
                    const double g = (std::sqrt(5.0) - 1) / 2;
                    const auto at = [&](double t) {
                        const gp_Pnt2d q = b.edge->Value(t);
                        // Where the surface has no normal, value leaves k alone, and -3 is lower
                        // than any signed cosine, so such a point loses every comparison.
                        double k = -3;
                        value(q.X(), q.Y(), k);
                        return k;
                    };
                    // On an interval from 0 to 1 the probes are 0.382 and 0.618. If the left one
                    // is higher, the interval becomes 0 to 0.618 and 0.382 serves as its right
                    // probe, so each round costs one new evaluation.
                    double x1 = c - g * (c - a), x2 = a + g * (c - a), f1 = at(x1), f2 = at(x2);
                    // Each round keeps about 0.618 of the interval. The tolerance scales with the
                    // parameter's size, and the count ends the loop if rounding stops the interval
                    // from shrinking that far.
                    for (int i = 0; i < 80 && c - a > 1e-14 * std::max(1.0, std::fabs(c)); ++i) {
                        if (f1 > f2) {
                            c = x2;
                            x2 = x1;
                            f2 = f1;
                            x1 = c - g * (c - a);
                            f1 = at(x1);
                        } else {
                            a = x1;
                            x1 = x2;
                            f1 = f2;
                            x2 = a + g * (c - a);
                            f2 = at(x2);
                        }
                    }
                    // The sampled value stays in the comparison, so refining can never give a
                    // worse answer than the sample it began from.
                    best = std::max({best, f1, f2});
                } else {
                    // A compass search among points inside the face.
                    double u = b.u, v = b.v, hu = (u1 - u0) / kGrid / 2, hv = (v1 - v0) / kGrid / 2;
                    const double stop = 1e-13 * std::max({1.0, std::fabs(u1 - u0), std::fabs(v1 - v0)});
                    for (int i = 0; i < 400 && std::max(hu, hv) > stop; ++i) {
                        bool moved = false;
                        // Rebuilt every round, since hu and hv may have been halved in the round
                        // before.
                        const double steps[4][2] = {{hu, 0}, {-hu, 0}, {0, hv}, {0, -hv}};
                        for (const auto& st : steps) {
                            double k = 0;
                            const double nu = u + st[0], nv = v + st[1];
                            if (nu < u0 || nu > u1 || nv < v0 || nv > v1) continue;
                            // The order saves work: the classifier runs only for a point that
                            // already improves the cosine. A point outside the face's boundary is
                            // refused however good its normal is.
                            if (value(nu, nv, k) && k > best && is_in(nu, nv)) {
                                best = k;
                                u = nu;
                                v = nv;
                                moved = true;
                                break;
                            }
                        }
                        // Steps shrink only when all four directions fail. After a move the next
                        // round tries the same step length again from the new point.
                        if (!moved) {
                            hu /= 2;
                            hv /= 2;
                        }
                    }
                }
                b.k = sign * best;
            };
            refine(hi, 1);
            refine(lo, -1);
            out.greatest_cos = std::max(out.greatest_cos, hi.k);
            out.least_cos = std::min(out.least_cos, lo.k);
        }
        // Without this check a face with no usable normal would be answered with the clamped
        // marks, a least of 1 and a greatest of -1.
        if (out.least_cos > out.greatest_cos) call.fail(KERNEL_ERR_NO_ANSWER, "face %d has no normal", face);
        // Rounding can carry the dot product of two unit vectors slightly past 1, which would make
        // a caller's acos return NaN.
        out.least_cos = std::clamp(out.least_cos, -1.0, 1.0);
        out.greatest_cos = std::clamp(out.greatest_cos, -1.0, 1.0);
        const gp_Pnt low = extreme(call, tf, d.Reversed()), high = extreme(call, tf, d);
        // A height is the dot product of the position with the unit direction, so it is measured
        // from the model's origin and can be negative.
        out.low = gp_Vec(low.XYZ()).Dot(gp_Vec(d));
        out.high = gp_Vec(high.XYZ()).Dot(gp_Vec(d));
        gp_Pnt lowest = low;
        // A vertex as low as the face is the point answered (a corner of a
        // flat bottom rather than a point inside it).
        double best = out.low + 1e-9 * std::max(1.0, std::fabs(out.low));
        for (TopExp_Explorer v(tf, TopAbs_VERTEX); v.More(); v.Next()) {
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v.Current()));
            const double h = gp_Vec(p.XYZ()).Dot(gp_Vec(d));
            if (h <= best) {
                best = h;
                lowest = p;
                out.low = std::min(out.low, h);
            }
        }
        out.low_point[0] = lowest.X();
        out.low_point[1] = lowest.Y();
        out.low_point[2] = lowest.Z();
    });
    *data = out;
}

extern "C" void ZQ_FACE_ask_inside_points(int face, int n, int* count, double** samples) {
    auto call = HOST_ENTRY(face, n, count, samples);
    call.need(count, "the count output");
    call.need(samples, "the samples output");
    *count = 0;
    *samples = nullptr;
    // The outputs are already zero and null at this point, so a caller that survives the failure
    // does not read stale values.
    if (n < 2) call.fail(KERNEL_ERR_BAD_PARAMETER, "a grid of %d points a side", n);
    hd::ensure_started();
    const TopoDS_Shape f = hd::shape_of(call, face);
    if (f.ShapeType() != TopAbs_FACE) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no face", face);
    std::vector<double> out;
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        const TopoDS_Face tf = TopoDS::Face(f);
        BRepAdaptor_Surface s(tf);
        const double sense = tf.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
        // Appends six doubles or nothing, which keeps the list a whole number of records and makes
        // the division by 6 at the end exact.
        const auto put = [&](double u, double v) {
            BRepLProp_SLProps lp(s, u, v, 1, 1e-9);
            if (!lp.IsNormalDefined()) return;
            const gp_Pnt p = lp.Value();
            const gp_Dir d = lp.Normal();
            out.insert(out.end(), {p.X(), p.Y(), p.Z(), sense * d.X(), sense * d.Y(), sense * d.Z()});
        };
        double u0, u1, v0, v1;
        BRepTools::UVBounds(tf, u0, u1, v0, v1);
        BRepClass_FaceClassifier inside;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // For n = 2 the samples stand at 1/4 and 3/4 of each parameter range.
                const double u = u0 + (u1 - u0) * (i + 0.5) / n, v = v0 + (v1 - v0) * (j + 0.5) / n;
                inside.Perform(tf, gp_Pnt2d(u, v), 1e-9);
                // Only points strictly inside are taken; the boundary is left to the edge pass
                // below.
                if (inside.State() == TopAbs_IN) put(u, v);
            }
        // A seam edge, as on a full cylinder, is visited once for each orientation, so its points
        // can appear twice in the result.
        for (TopExp_Explorer e(tf, TopAbs_EDGE); e.More(); e.Next()) {
            double a = 0, b = 0;
            const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Current()), tf, a, b);
            if (pc.IsNull()) continue;
            for (int i = 0; i < n; ++i) {
                // The end parameter b is not sampled: n = 4 gives the fractions 0, 1/4, 1/2 and
                // 3/4 of the edge's range.
                const gp_Pnt2d q = pc->Value(a + (b - a) * i / n);
                put(q.X(), q.Y());
            }
        }
    });
    if (out.empty()) return;
    *samples = static_cast<double*>(SM_alloc(out.size() * sizeof(double)));
    std::copy(out.begin(), out.end(), *samples);
    *count = static_cast<int>(out.size() / 6);
}
