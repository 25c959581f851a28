// A sheet fitted over faces as a height field (height_fit.h): the heights
// of a grid straight above the faces, a bicubic surface through them,
// trimmed to the faces' footprint widened by the extension.
#include "host/kernel/ops/height_fit.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineSurface.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "host/base/services/memory.h"
#include "host/kernel/engine/step_support.h"
#include "host/kernel/measure/draw_data.h"

namespace host::kernel::detail {

namespace hd = host::kernel::detail;

namespace steps {
extern const StepKind fit_sheet;
}  // namespace steps

namespace {

using P2 = std::array<double, 2>;

// Points taken on each face inside it and along its edges, and points
// along its edges alone.
constexpr int kFaceGrid = 17;
constexpr int kEdgePoints = 64;
// The grid the faces' mean normal is summed over.
constexpr int kAreaGrid = 33;

// The numbers of a fitted sheet: frame (origin, x, y, normal), the grid
// (nodes a side, first x and y, steps) and its heights (x fastest), then
// the footprint (corner count and its corners, counter-clockwise).
struct Fit {
    gp_Pnt origin;
    gp_Dir x, y, n;
    int nodes = 0;
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    std::vector<double> heights;
    std::vector<P2> outline;

    std::vector<double> numbers() const {
        std::vector<double> p;
        for (const gp_XYZ& v : {origin.XYZ(), x.XYZ(), y.XYZ(), n.XYZ()}) p.insert(p.end(), {v.X(), v.Y(), v.Z()});
        p.insert(p.end(), {static_cast<double>(nodes), x0, y0, dx, dy});
        p.insert(p.end(), heights.begin(), heights.end());
        p.push_back(static_cast<double>(outline.size()));
        for (const P2& c : outline) p.insert(p.end(), {c[0], c[1]});
        return p;
    }
    static Fit of(const Call& call, const std::vector<double>& p) {
        Fit f;
        if (p.size() < 18) call.fail(KERNEL_ERR_BAD_DATA, "a fitted sheet of %zu numbers", p.size());
        f.origin = gp_Pnt(p[0], p[1], p[2]);
        f.x = direction(call, &p[3], "the frame's first axis");
        f.y = direction(call, &p[6], "the frame's second axis");
        f.n = direction(call, &p[9], "the frame's normal");
        f.nodes = static_cast<int>(p[12]);
        f.x0 = p[13];
        f.y0 = p[14];
        f.dx = p[15];
        f.dy = p[16];
        const std::size_t g = f.nodes >= 4 && f.nodes <= 1024 ? static_cast<std::size_t>(f.nodes) : 0;
        if (g == 0 || p.size() < 18 + g * g || !positive(f.dx) || !positive(f.dy))
            call.fail(KERNEL_ERR_BAD_DATA, "a fitted sheet's grid does not add up");
        f.heights.assign(p.begin() + 17, p.begin() + 17 + static_cast<std::ptrdiff_t>(g * g));
        const double m = p[17 + g * g];
        if (!(m >= 3) || p.size() != 18 + g * g + 2 * static_cast<std::size_t>(m))
            call.fail(KERNEL_ERR_BAD_DATA, "a fitted sheet's footprint does not add up");
        for (std::size_t i = 18 + g * g; i < p.size(); i += 2) f.outline.push_back({p[i], p[i + 1]});
        return f;
    }
    // The height field in the frame: S(u, v) = (u, v, height).
    Handle(Geom_BSplineSurface) local_surface(const Call& call) const {
        TColStd_Array2OfReal z(1, nodes, 1, nodes);
        for (int j = 0; j < nodes; ++j)
            for (int i = 0; i < nodes; ++i) z(i + 1, j + 1) = heights[static_cast<std::size_t>(j * nodes + i)];
        GeomAPI_PointsToBSplineSurface fit;
        fit.Interpolate(z, x0, dx, y0, dy);
        if (!fit.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no surface passes through the heights");
        return fit.Surface();
    }
    gp_Trsf placement() const {
        gp_Trsf t;
        t.SetDisplacement(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), gp_Ax3(origin, n, x));
        return t;
    }
};

// The sheet of a fit: the surface placed in its frame, trimmed to the
// footprint (straight sides in the surface's parameters, which are the
// frame's x and y).
TopoDS_Shape fitted_face(const Call& call, const Fit& f) {
    Handle(Geom_BSplineSurface) s = f.local_surface(call);
    s->Transform(f.placement());
    std::vector<TopoDS_Vertex> corners;
    for (const P2& c : f.outline) corners.push_back(BRepBuilderAPI_MakeVertex(s->Value(c[0], c[1])).Vertex());
    BRepBuilderAPI_MakeWire wire;
    const std::size_t m = f.outline.size();
    for (std::size_t i = 0; i < m; ++i) {
        const P2 a = f.outline[i], b = f.outline[(i + 1) % m];
        const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        if (!positive(length)) call.fail(KERNEL_ERR_DEGENERATE, "a side of the footprint has no length");
        Handle(Geom2d_Line) side = new Geom2d_Line(gp_Pnt2d(a[0], a[1]), gp_Dir2d(b[0] - a[0], b[1] - a[1]));
        BRepBuilderAPI_MakeEdge edge(side, s, corners[i], corners[(i + 1) % m], 0, length);
        need_done(call, edge, KERNEL_ERR_NOT_DONE);
        TopoDS_Edge e = edge.Edge();
        BRepLib::BuildCurves3d(e);
        wire.Add(e);
        need_done(call, wire, KERNEL_ERR_NOT_DONE);
    }
    BRepBuilderAPI_MakeFace face(s, wire.Wire(), Standard_True);
    need_done(call, face, KERNEL_ERR_NOT_DONE);
    TopoDS_Shape out = face.Shape();
    BRepLib::UpdateTolerances(out);
    need_valid(call, out);
    return out;
}

void fit_sheet_step(const Call& call, Step& step, const TopoDS_Shape&, const Named*) {
    need_finite(call, step.p);
    finish_step(step, fitted_face(call, Fit::of(call, step.p)), {}, nullptr);
}

double cross2(const P2& o, const P2& a, const P2& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// The convex hull of the points, counter-clockwise, without corners on a
// straight run.
std::vector<P2> convex_hull(std::vector<P2> pts, double span) {
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return {};
    // A corner that turns less than this (an area per unit length squared)
    // lies on the straight run.
    const double flat = 1e-9 * span * span;
    std::vector<P2> h(2 * pts.size());
    std::size_t k = 0;
    for (const P2& p : pts) {
        while (k >= 2 && cross2(h[k - 2], h[k - 1], p) <= flat) --k;
        h[k++] = p;
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross2(h[k - 2], h[k - 1], pts[i]) <= flat) --k;
        h[k++] = pts[i];
    }
    h.resize(k - 1);
    return h.size() >= 3 ? h : std::vector<P2>{};
}

// The convex outline moved outward by d, its sides extended to meet.
std::vector<P2> widened(const std::vector<P2>& c, double d) {
    if (!(d > 0)) return c;
    const std::size_t m = c.size();
    const auto outward = [&](std::size_t i) {  // of the side from corner i
        const P2 a = c[i], b = c[(i + 1) % m];
        const double l = std::hypot(b[0] - a[0], b[1] - a[1]);
        return P2{(b[1] - a[1]) / l, -(b[0] - a[0]) / l};
    };
    std::vector<P2> out;
    for (std::size_t i = 0; i < m; ++i) {
        const P2 n1 = outward((i + m - 1) % m), n2 = outward(i);
        const double s = d / (1 + n1[0] * n2[0] + n1[1] * n2[1]);
        out.push_back({c[i][0] + s * (n1[0] + n2[0]), c[i][1] + s * (n1[1] + n2[1])});
    }
    return out;
}

bool inside(const std::vector<P2>& c, const P2& p) {
    for (std::size_t i = 0; i < c.size(); ++i)
        if (cross2(c[i], c[(i + 1) % c.size()], p) < 0) return false;
    return true;
}

struct Local {
    double x, y, h;
};

}  // namespace

namespace steps {
const StepKind fit_sheet = {140, "fit_sheet", hd::fit_sheet_step, 0};
}  // namespace steps

const StepKindRegistration registered{steps::fit_sheet};

}  // namespace host::kernel::detail

using namespace host::kernel::detail;

extern "C" void ZQ_BODY_fit_faces(int n, const int faces[], double extension, double tolerance, int* body,
                                  double normal[3], double* deviation) {
    auto call = HOST_ENTRY(n, faces, extension, tolerance);
    call.need(body, "the body output");
    call.need(normal, "the normal output");
    call.need(deviation, "the deviation output");
    *body = 0;
    normal[0] = normal[1] = normal[2] = 0;
    *deviation = std::numeric_limits<double>::infinity();
    if (n < 1) call.fail(KERNEL_ERR_DEGENERATE, "a fit over %d faces", n);
    call.need(faces, "the faces");
    if (!std::isfinite(extension) || extension < 0)
        call.fail(KERNEL_ERR_DEGENERATE, "an extension of %g", extension);
    if (!std::isfinite(tolerance) || !(tolerance > 0))
        call.fail(KERNEL_ERR_DEGENERATE, "a fit tolerance of %g", tolerance);
    ensure_started();
    std::vector<TopoDS_Face> shapes;
    for (int i = 0; i < n; ++i) {
        const TopoDS_Shape s = shape_of(call, faces[i]);
        if (s.ShapeType() != TopAbs_FACE) call.fail(KERNEL_ERR_WRONG_ENTITY, "entity %d is no face", faces[i]);
        shapes.push_back(TopoDS::Face(s));
    }
    // Points on the faces, and along their edges (each kept with its edge
    // and parameter, to find the point of an edge nearest a place across).
    std::vector<gp_Pnt> on_faces;
    for (int i = 0; i < n; ++i) {
        int count = 0;
        double* s = nullptr;
        ZQ_FACE_ask_inside_points(faces[i], kFaceGrid, &count, &s);
        for (int k = 0; k < count; ++k) on_faces.emplace_back(s[6 * k], s[6 * k + 1], s[6 * k + 2]);
        SM_free(s);
    }
    std::vector<BRepAdaptor_Curve> edges;
    struct EdgePoint {
        std::size_t edge;
        double t, step;
    };
    std::vector<EdgePoint> on_edges;
    // The faces' vector area: the normal times the element of area, summed
    // at the middles of a grid over each face's parameters inside it.
    gp_Vec mean(0, 0, 0);
    double total = 0;
    guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        for (const TopoDS_Face& f : shapes) {
            BRepAdaptor_Surface s(f);
            const double sense = f.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
            double u0, u1, v0, v1;
            BRepTools::UVBounds(f, u0, u1, v0, v1);
            const double du = (u1 - u0) / kAreaGrid, dv = (v1 - v0) / kAreaGrid;
            BRepClass_FaceClassifier inside;
            for (int j = 0; j < kAreaGrid; ++j)
                for (int i = 0; i < kAreaGrid; ++i) {
                    const double u = u0 + du * (i + 0.5), v = v0 + dv * (j + 0.5);
                    inside.Perform(f, gp_Pnt2d(u, v), 1e-9);
                    if (inside.State() != TopAbs_IN) continue;
                    gp_Pnt p;
                    gp_Vec su, sv;
                    s.D1(u, v, p, su, sv);
                    const gp_Vec element = su.Crossed(sv) * (sense * du * dv);
                    mean += element;
                    total += element.Magnitude();
                }
            for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
                const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
                if (BRep_Tool::Degenerated(edge)) continue;
                edges.emplace_back(edge);
                const BRepAdaptor_Curve& c = edges.back();
                const double step = (c.LastParameter() - c.FirstParameter()) / kEdgePoints;
                for (int k = 0; k <= kEdgePoints; ++k)
                    on_edges.push_back({edges.size() - 1, c.FirstParameter() + step * k, step});
            }
        }
    });
    // Normals that (nearly) cancel: no direction to take heights along.
    if (on_faces.empty() || !(mean.Magnitude() > 1e-6 * total))
        return;
    Fit fit;
    fit.n = gp_Dir(mean);
    // The frame's first axis: the world axis least along the normal, made
    // square to it.
    const gp_Dir& nd = fit.n;
    gp_Vec axis = std::fabs(nd.X()) <= std::fabs(nd.Y()) && std::fabs(nd.X()) <= std::fabs(nd.Z()) ? gp_Vec(1, 0, 0)
                  : std::fabs(nd.Y()) <= std::fabs(nd.Z())                                      ? gp_Vec(0, 1, 0)
                                                                                                 : gp_Vec(0, 0, 1);
    axis -= gp_Vec(nd) * axis.Dot(gp_Vec(nd));
    fit.x = gp_Dir(axis);
    fit.y = nd.Crossed(fit.x);
    gp_XYZ centre(0, 0, 0);
    for (const gp_Pnt& p : on_faces) centre += p.XYZ();
    fit.origin = gp_Pnt(centre / static_cast<double>(on_faces.size()));
    const auto local = [&](const gp_Pnt& p) {
        const gp_Vec d(fit.origin, p);
        return Local{d.Dot(gp_Vec(fit.x)), d.Dot(gp_Vec(fit.y)), d.Dot(gp_Vec(fit.n))};
    };
    std::vector<Local> samples, all;
    for (const gp_Pnt& p : on_faces) samples.push_back(local(p));
    all = samples;
    for (const EdgePoint& e : on_edges) all.push_back(local(edges[e.edge].Value(e.t)));
    double low = 1e300, high = -1e300, span = 0;
    std::vector<P2> flat;
    for (const Local& l : all) {
        low = std::min(low, l.h);
        high = std::max(high, l.h);
        span = std::max(span, std::hypot(l.x, l.y));
        flat.push_back({l.x, l.y});
    }
    const std::vector<P2> hull = convex_hull(flat, std::max(span, 1e-9));
    double area = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) area += cross2({0, 0}, hull[i], hull[(i + 1) % hull.size()]) / 2;
    // Faces seen edge on: no footprint to lie over.
    if (hull.empty() || !(area > 1e-9 * span * span)) return;
    fit.outline = widened(hull, extension);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const P2& c : fit.outline) {
        x0 = std::min(x0, c[0]);
        x1 = std::max(x1, c[0]);
        y0 = std::min(y0, c[1]);
        y1 = std::max(y1, c[1]);
    }
    // The box a little wider than the footprint, so that its corners lie
    // on the surface's domain.
    const double margin = 1e-6 * std::max(x1 - x0, y1 - y0);
    x0 -= margin;
    x1 += margin;
    y0 -= margin;
    y1 += margin;
    // The highest point of the faces below a node, or the height of their
    // point nearest it across.
    TopoDS_Compound all_faces;
    BRep_Builder builder;
    builder.MakeCompound(all_faces);
    for (const TopoDS_Face& f : shapes) builder.Add(all_faces, f);
    const double reach = high - low + 2 * span + 1;
    const auto height = [&](IntCurvesFace_ShapeIntersector& rays, double x, double y) {
        const gp_Pnt top = fit.origin.XYZ() + x * fit.x.XYZ() + y * fit.y.XYZ() + (high + 1) * fit.n.XYZ();
        rays.Perform(gp_Lin(top, fit.n.Reversed()), -1e-9, reach);
        double best = -1e300;
        if (rays.IsDone())
            for (int k = 1; k <= rays.NbPnt(); ++k) best = std::max(best, local(rays.Pnt(k)).h);
        if (best > -1e300) return best;
        // The nearest of the points taken along the edges (of any point
        // when the faces have no edges), then along its edge the point
        // nearest across (the distance across is least there).
        double d2 = 1e300;
        std::size_t nearest = 0;
        for (std::size_t k = on_edges.empty() ? 0 : samples.size(); k < all.size(); ++k) {
            const double e = (all[k].x - x) * (all[k].x - x) + (all[k].y - y) * (all[k].y - y);
            if (e < d2) {
                d2 = e;
                nearest = k;
            }
        }
        if (nearest < samples.size()) return all[nearest].h;
        const EdgePoint& at = on_edges[nearest - samples.size()];
        const BRepAdaptor_Curve& c = edges[at.edge];
        const auto across = [&](double t) {
            const Local l = local(c.Value(t));
            return (l.x - x) * (l.x - x) + (l.y - y) * (l.y - y);
        };
        double a = std::max(c.FirstParameter(), at.t - at.step), b = std::min(c.LastParameter(), at.t + at.step);
        for (int k = 0; k < 60; ++k) {
            const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
            if (across(m1) < across(m2)) b = m2;
            else a = m1;
        }
        return local(c.Value((a + b) / 2)).h;
    };
    // Points over the footprint where the sheet must keep within the
    // faces' heights: a grid inside it, its corners and the middles of its
    // sides.
    std::vector<P2> over;
    constexpr int kCheck = 48;
    for (int j = 0; j <= kCheck; ++j)
        for (int i = 0; i <= kCheck; ++i) {
            const P2 p{x0 + (x1 - x0) * i / kCheck, y0 + (y1 - y0) * j / kCheck};
            if (inside(fit.outline, p)) over.push_back(p);
        }
    for (std::size_t i = 0; i < fit.outline.size(); ++i) {
        const P2 a = fit.outline[i], b = fit.outline[(i + 1) % fit.outline.size()];
        over.push_back(a);
        over.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2});
    }
    double best = std::numeric_limits<double>::infinity();
    guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        IntCurvesFace_ShapeIntersector rays;
        rays.Load(all_faces, 1e-7);
        for (const int g : {9, 17, 33, 65}) {
            Fit f = fit;
            f.nodes = g;
            f.x0 = x0;
            f.y0 = y0;
            f.dx = (x1 - x0) / (g - 1);
            f.dy = (y1 - y0) / (g - 1);
            for (int j = 0; j < g; ++j)
                for (int i = 0; i < g; ++i) f.heights.push_back(height(rays, x0 + f.dx * i, y0 + f.dy * j));
            const Handle(Geom_BSplineSurface) s = f.local_surface(call);
            double worst = 0;
            for (const Local& l : samples) worst = std::max(worst, std::fabs(s->Value(l.x, l.y).Z() - l.h));
            for (const P2& p : over) {
                const double z = s->Value(p[0], p[1]).Z();
                worst = std::max({worst, z - high, low - z});
            }
            if (worst < best) best = worst;
            if (worst <= tolerance) {
                fit = std::move(f);
                break;
            }
        }
    });
    *deviation = best;
    normal[0] = fit.n.X();
    normal[1] = fit.n.Y();
    normal[2] = fit.n.Z();
    if (best <= tolerance) *body = make_body(call, step_of(steps::fit_sheet, fit.numbers()));
}
