// Hidden-line pictures of bodies in a view (view_hidden_lines.h), read from
// the kernel's exact hidden-line data structure so that every piece keeps
// its source edge or face.
#include "host/kernel/curves/view_hidden_lines.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <Standard_Failure.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepLProp_SLProps.hxx>
#include <Geom2d_Curve.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <HLRAlgo_EdgeIterator.hxx>
#include <HLRAlgo_EdgesBlock.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRAlgo_WiresBlock.hxx>
#include <HLRBRep.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_Data.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_TShape.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "host/base/hook.h"
#include "host/kernel/engine/brep.h"

namespace hd = host::kernel::detail;

namespace host::kernel {
namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Source {
    int tag = 0;
    unsigned int object = 0;
};

using Pt = std::array<double, 2>;

double seg_distance(const Pt& p, const Pt& a, const Pt& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// The distance of a point from a piece (its exact circle for arcs).
double distance_to(const ViewLine& l, const Pt& p) {
    if (l.form == 1) {
        const double a = std::atan2(p[1] - l.centre[1], p[0] - l.centre[0]);
        double s = std::fmod(a - l.a0, kTwoPi);
        if (s < 0) s += kTwoPi;
        if (s <= l.a1 - l.a0 + 1e-9)
            return std::abs(std::hypot(p[0] - l.centre[0], p[1] - l.centre[1]) - l.radius);
    }
    double best = HUGE_VAL;
    for (std::size_t i = 0; i + 1 < l.points.size(); ++i)
        best = std::min(best, seg_distance(p, l.points[i], l.points[i + 1]));
    if (l.points.size() == 1) best = std::hypot(p[0] - l.points[0][0], p[1] - l.points[0][1]);
    return best;
}

// Points along a piece at which it is tested against others: its polyline's
// points (on the curve), and for a line the midpoints between them too.
std::vector<Pt> probes(const ViewLine& l) {
    std::vector<Pt> out;
    for (std::size_t i = 0; i < l.points.size(); ++i) {
        out.push_back(l.points[i]);
        if (l.form == 0 && i + 1 < l.points.size())
            for (int k = 1; k < 4; ++k)
                out.push_back({l.points[i][0] + (l.points[i + 1][0] - l.points[i][0]) * k / 4,
                               l.points[i][1] + (l.points[i + 1][1] - l.points[i][1]) * k / 4});
    }
    return out;
}

// The polyline of a curve other than a line or an arc strays from it by up
// to its deflection: a test against it allows that much.
constexpr double kDeflection = 1e-4;

bool lies_on(const ViewLine& piece, const ViewLine& other, double tol) {
    const double allowed = other.form == 2 ? std::max(tol, 2 * kDeflection) : tol;
    for (const Pt& p : probes(piece))
        if (distance_to(other, p) > allowed) return false;
    return true;
}

// The length of a piece's projected edge (z = 0).
double edge_length(const TopoDS_Edge& e) {
    BRepAdaptor_Curve c(e);
    return GCPnts_AbscissaPoint::Length(c, c.FirstParameter(), c.LastParameter());
}

// The length of a polyline through points of a curve: never more than the
// curve's own.
double chord_length(const std::vector<Pt>& points) {
    double sum = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        sum += std::hypot(points[i + 1][0] - points[i][0], points[i + 1][1] - points[i][1]);
    return sum;
}

// The piece's form, polyline and length from its projected edge (z = 0).
// The length of a curve other than a line or an arc is an integral: when
// the polyline already shows the piece longer than the tolerance, it is
// left to be measured (length -1) until the piece is known to be kept.
bool shape_piece(const TopoDS_Edge& e, double tol, ViewLine& l) {
    BRepAdaptor_Curve c(e);
    const double u0 = c.FirstParameter(), u1 = c.LastParameter();
    const GeomAbs_CurveType type = c.GetType();
    if (type == GeomAbs_Line || type == GeomAbs_Circle) {
        l.length = GCPnts_AbscissaPoint::Length(c, u0, u1);
        if (!(l.length > tol)) return false;
    }
    auto put = [&](double u) {
        const gp_Pnt p = c.Value(u);
        l.points.push_back({p.X(), p.Y()});
    };
    if (c.GetType() == GeomAbs_Line) {
        l.form = 0;
        put(u0);
        put(u1);
        return true;
    }
    if (c.GetType() == GeomAbs_Circle) {
        const gp_Circ circ = c.Circle();
        l.form = 1;
        l.centre = {circ.Location().X(), circ.Location().Y()};
        l.radius = circ.Radius();
        const double sweep = u1 - u0;
        const gp_Pnt a = c.Value(u0), m = c.Value((u0 + u1) / 2);
        l.a0 = std::atan2(a.Y() - l.centre[1], a.X() - l.centre[0]);
        const double am = std::atan2(m.Y() - l.centre[1], m.X() - l.centre[0]);
        // Counter-clockwise in view coordinates: flip a clockwise circle.
        double dm = std::fmod(am - l.a0, kTwoPi);
        if (dm < 0) dm += kTwoPi;
        if (dm > sweep / 2 + 1e-9 && std::abs(sweep - kTwoPi) > 1e-9)
            l.a0 = std::atan2(c.Value(u1).Y() - l.centre[1], c.Value(u1).X() - l.centre[0]);
        l.a1 = l.a0 + sweep;
    } else {
        l.form = 2;
    }
    GCPnts_QuasiUniformDeflection d(c, kDeflection, u0, u1);
    if (!d.IsDone() || d.NbPoints() < 2) {
        for (int k = 0; k <= 16; ++k) put(u0 + (u1 - u0) * k / 16);
    } else {
        for (int k = 1; k <= d.NbPoints(); ++k) l.points.push_back({d.Value(k).X(), d.Value(k).Y()});
    }
    if (l.form == 2) {
        if (chord_length(l.points) > tol) {
            l.length = -1;
            return true;
        }
        l.length = GCPnts_AbscissaPoint::Length(c, u0, u1);
        return l.length > tol;
    }
    return true;
}

}  // namespace

namespace {

// What the run knows of the input: the model edges and faces by kernel
// shape, the body of every edge and surface, and the edges the input has
// (the others the removal makes: outlines and hatching).
struct Maps {
    std::unordered_map<const TopoDS_TShape*, Source> edges;
    std::unordered_map<const Geom_Surface*, Source> surfaces;
    std::unordered_map<const TopoDS_TShape*, int> edge_body;
    std::unordered_map<const Geom_Surface*, int> surface_body;
    // The removal splits edges where outlines touch them: a piece keeps its
    // edge's curve, which finds the edge.
    std::unordered_map<const Geom_Curve*, const TopoDS_TShape*> edge_of_curve;
    // The virtual intersections given to the removal as free edges: the
    // blend face each comes from and its body.
    struct Virtual {
        Source blend;
        int body = -1;
    };
    std::unordered_map<const TopoDS_TShape*, Virtual> virtual_edges;
};

const Geom_Curve* curve_of(const TopoDS_Shape& edge) {
    TopLoc_Location loc;
    double u0 = 0, u1 = 0;
    return BRep_Tool::Curve(TopoDS::Edge(edge), loc, u0, u1).get();
}

// The pieces, and beside each its projected edge, which measures the
// pieces whose length is left until they are kept.
struct Raw {
    std::vector<ViewLine> visible, hidden;
    std::vector<TopoDS_Edge> visible_edges, hidden_edges;
};

// The piece's length, measured now if it was left.
ViewLine measured(ViewLine&& l, const TopoDS_Edge& e) {
    if (l.length < 0) l.length = edge_length(e);
    return std::move(l);
}

const Geom_Surface* surface_of(const TopoDS_Shape& face) {
    TopLoc_Location loc;
    return BRep_Tool::Surface(TopoDS::Face(face), loc).get();
}

// Whether the two faces meet tangentially along the edge: their outward
// normals agree at a few points along it.
bool tangent_join(const TopoDS_Edge& e, const TopoDS_Face& f1, const TopoDS_Face& f2) {
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    const Handle(Geom2d_Curve) c1 = BRep_Tool::CurveOnSurface(e, f1, a0, a1);
    const Handle(Geom2d_Curve) c2 = BRep_Tool::CurveOnSurface(e, f2, b0, b1);
    if (c1.IsNull() || c2.IsNull()) return false;
    const BRepAdaptor_Surface s1(f1), s2(f2);
    for (double k : {0.25, 0.5, 0.75}) {
        const gp_Pnt2d uv1 = c1->Value(a0 + (a1 - a0) * k), uv2 = c2->Value(b0 + (b1 - b0) * k);
        BRepLProp_SLProps p1(s1, uv1.X(), uv1.Y(), 1, 1e-9), p2(s2, uv2.X(), uv2.Y(), 1, 1e-9);
        if (!p1.IsNormalDefined() || !p2.IsNormalDefined()) return false;
        gp_Dir n1 = p1.Normal(), n2 = p2.Normal();
        if (f1.Orientation() == TopAbs_REVERSED) n1.Reverse();
        if (f2.Orientation() == TopAbs_REVERSED) n2.Reverse();
        if (n1.Angle(n2) > 1e-4) return false;
    }
    return true;
}

// The virtual intersections of a body: for each face joined tangentially
// to exactly two other faces (a blend between them), the curve where the
// surfaces of those two meet, bounded by the ends of the two tangent edges
// projected onto it (of several curves, the one nearest those ends). Faces
// whose surfaces do not meet (a slot's half cylinder between parallel
// walls) give none. Each edge comes with its blend face.
std::vector<std::pair<TopoDS_Edge, TopoDS_Face>> virtual_edges_of(const TopoDS_Shape& body, double tol) {
    std::vector<std::pair<TopoDS_Edge, TopoDS_Face>> out;
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edge;
    TopExp::MapShapesAndAncestors(body, TopAbs_EDGE, TopAbs_FACE, faces_of_edge);
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(body, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        const TopoDS_Face& blend = TopoDS::Face(faces(i));
        std::vector<std::pair<TopoDS_Face, TopoDS_Edge>> joined;
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(blend, TopAbs_EDGE, edges);
        for (int k = 1; k <= edges.Extent(); ++k) {
            const TopoDS_Edge& e = TopoDS::Edge(edges(k));
            const int at = faces_of_edge.FindIndex(e);
            if (BRep_Tool::Degenerated(e) || at == 0) continue;
            for (const TopoDS_Shape& f : faces_of_edge(at)) {
                if (f.IsSame(blend) || !tangent_join(e, blend, TopoDS::Face(f))) continue;
                const bool known = std::any_of(joined.begin(), joined.end(), [&](const auto& j) { return j.first.IsSame(f); });
                if (!known) joined.emplace_back(TopoDS::Face(f), e);
            }
        }
        if (joined.size() != 2) continue;
        GeomAPI_IntSS meet(BRep_Tool::Surface(joined[0].first), BRep_Tool::Surface(joined[1].first), tol);
        if (!meet.IsDone() || meet.NbLines() == 0) continue;
        std::vector<gp_Pnt> ends;
        for (const auto& j : joined) {
            TopoDS_Vertex v0, v1;
            TopExp::Vertices(j.second, v0, v1);
            if (v0.IsNull() || v1.IsNull()) continue;
            ends.push_back(BRep_Tool::Pnt(v0)), ends.push_back(BRep_Tool::Pnt(v1));
        }
        if (ends.size() != 4) continue;
        Handle(Geom_Curve) best;
        double lo = 0, hi = 0, nearest = HUGE_VAL;
        for (int n = 1; n <= meet.NbLines(); ++n) {
            const Handle(Geom_Curve) g = meet.Line(n);
            double l = HUGE_VAL, h = -HUGE_VAL, far = 0;
            bool on = true;
            for (const gp_Pnt& p : ends) {
                GeomAPI_ProjectPointOnCurve pr(p, g);
                if (pr.NbPoints() == 0) {
                    on = false;
                    break;
                }
                l = std::min(l, pr.LowerDistanceParameter()), h = std::max(h, pr.LowerDistanceParameter());
                far = std::max(far, pr.LowerDistance());
            }
            if (on && far < nearest) best = g, lo = l, hi = h, nearest = far;
        }
        if (best.IsNull() || !(hi - lo > tol)) continue;
        BRepBuilderAPI_MakeEdge made(best, lo, hi);
        if (made.IsDone()) out.emplace_back(made.Edge(), blend);
    }
    return out;
}

// The visible and hidden pieces of the shape seen along -z.
Raw run(const TopoDS_Shape& shape, const gp_Dir& x, const gp_Dir& z, const ViewOptions& opts, const Maps& maps) {
    Raw raw;
    std::unordered_set<const TopoDS_TShape*> input_edges;
    {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(shape, TopAbs_EDGE, m);
        for (int i = 1; i <= m.Extent(); ++i) input_edges.insert(m(i).TShape().get());
    }
    Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
    algo->Add(shape, std::max(0, opts.hatching));
    algo->Projector(HLRAlgo_Projector(gp_Ax2(gp_Pnt(0, 0, 0), z, x)));
    algo->Update();
    algo->Hide();
    const Handle(HLRBRep_Data) ds = algo->DataStructure();
    if (ds.IsNull()) return raw;

    // The faces each edge bounds (the first one found): the face of an
    // outline or a hatching line, which lies inside its face.
    std::unordered_map<int, int> face_of_edge;
    std::unordered_set<int> iso;
    for (int f = 1; f <= ds->NbFaces(); ++f) {
        const Handle(HLRAlgo_WiresBlock)& wires = ds->FDataArray().ChangeValue(f).Wires();
        if (wires.IsNull()) continue;
        for (int w = 1; w <= wires->NbWires(); ++w) {
            const Handle(HLRAlgo_EdgesBlock)& eb = wires->Wire(w);
            if (eb.IsNull()) continue;
            for (int k = 1; k <= eb->NbEdges(); ++k) {
                face_of_edge.emplace(eb->Edge(k), f);
                if (eb->IsoLine(k)) iso.insert(eb->Edge(k));
            }
        }
    }
    auto face_source = [&](int f, ViewLine& l) {
        const Geom_Surface* g = surface_of(ds->FaceMap()(f));
        if (auto it = maps.surfaces.find(g); it != maps.surfaces.end())
            l.source = it->second.object, l.kernel_source = it->second.tag;
        if (auto it = maps.surface_body.find(g); it != maps.surface_body.end()) l.body = it->second;
    };
    // A seam (an edge with the same face on both sides) lies on the
    // face's outline when the face turns away from the viewer all along it.
    auto seam_on_outline = [&](const TopoDS_Edge& e, int f) {
        const TopoDS_Face& face = TopoDS::Face(ds->FaceMap()(f));
        double u0 = 0, u1 = 0;
        const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, face, u0, u1);
        if (pc.IsNull()) return false;
        BRepAdaptor_Surface surface(face);
        for (int k = 0; k <= 4; ++k) {
            const gp_Pnt2d uv = pc->Value(u0 + (u1 - u0) * k / 4);
            BRepLProp_SLProps props(surface, uv.X(), uv.Y(), 1, 1e-9);
            if (!props.IsNormalDefined()) return false;
            if (std::abs(props.Normal().Dot(z)) > 1e-7) return false;
        }
        return true;
    };

    for (int ie = 1; ie <= ds->NbEdges(); ++ie) {
        HLRBRep_EdgeData& ed = ds->EDataArray().ChangeValue(ie);
        if (!ed.Selected() || ed.Vertical()) continue;
        ViewLine proto;
        const TopoDS_Edge& model_edge = TopoDS::Edge(ds->EdgeMap()(ie));
        const TopoDS_TShape* ts = model_edge.TShape().get();
        if (!input_edges.count(ts))
            if (const Geom_Curve* g = curve_of(model_edge))
                if (auto it = maps.edge_of_curve.find(g); it != maps.edge_of_curve.end()) ts = it->second;
        const auto own = maps.edges.find(ts);
        const auto fe = face_of_edge.find(ie);
        if (const auto vi = maps.virtual_edges.find(ts); vi != maps.virtual_edges.end()) {
            proto.kind = LineKind::virtual_intersection;
            proto.source = vi->second.blend.object, proto.kernel_source = vi->second.blend.tag;
            proto.body = vi->second.body;
        } else if (iso.count(ie)) {
            if (fe == face_of_edge.end()) continue;
            proto.kind = LineKind::hatching;
            face_source(fe->second, proto);
        } else if (own == maps.edges.end() && !input_edges.count(ts) && !maps.edge_body.count(ts)) {
            // Made by the hidden-line removal: the outline of a face.
            proto.kind = LineKind::silhouette;
            if (fe != face_of_edge.end()) face_source(fe->second, proto);
        } else if (ed.RgNLine()) {
            if (fe == face_of_edge.end() || !seam_on_outline(model_edge, fe->second)) continue;
            proto.kind = LineKind::silhouette;
            face_source(fe->second, proto);
        } else {
            proto.kind = ed.Rg1Line() ? LineKind::smooth : LineKind::sharp;
            if (proto.kind == LineKind::smooth && !opts.smooth) continue;
            if (own != maps.edges.end()) proto.source = own->second.object, proto.kernel_source = own->second.tag;
            if (auto it = maps.edge_body.find(ts); it != maps.edge_body.end()) proto.body = it->second;
        }
        const HLRBRep_Curve& geom = ed.Geometry();
        auto take = [&](bool vis, double sta, double end) {
            if (!(end > sta)) return;
            const TopoDS_Edge e = HLRBRep::MakeEdge(geom, sta, end);
            ViewLine l = proto;
            l.visible = vis;
            if (!shape_piece(e, opts.tolerance, l)) return;
            if (l.kind == LineKind::sharp || l.kind == LineKind::smooth) {
                const double p0 = geom.Parameter3d(sta), p1 = geom.Parameter3d(end);
                l.range = {std::min(p0, p1), std::max(p0, p1)};
            }
            (vis ? raw.visible : raw.hidden).push_back(std::move(l));
            (vis ? raw.visible_edges : raw.hidden_edges).push_back(e);
        };
        HLRAlgo_EdgeIterator it;
        double sta = 0, end = 0;
        Standard_ShortReal tsta = 0, tend = 0;
        for (it.InitVisible(ed.Status()); it.MoreVisible(); it.NextVisible()) {
            it.Visible(sta, tsta, end, tend);
            take(true, sta, end);
        }
        for (it.InitHidden(ed.Status()); it.MoreHidden(); it.NextHidden()) {
            it.Hidden(sta, tsta, end, tend);
            take(false, sta, end);
        }
    }
    return raw;
}

struct Box {
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
};
Box box_of(const ViewLine& l) {
    Box b;
    for (const Pt& p : l.points)
        b.x0 = std::min(b.x0, p[0]), b.x1 = std::max(b.x1, p[0]), b.y0 = std::min(b.y0, p[1]),
        b.y1 = std::max(b.y1, p[1]);
    return b;
}

// Pieces with their boxes, to test "lies on" against: the boxes spare most
// tests (a piece lies on another only inside the other's box, grown by the
// allowance).
struct Cover {
    double grow = 0, tolerance = 0;
    std::vector<const ViewLine*> lines;
    std::vector<Box> boxes;
    void add(const ViewLine& l, const Box& b) { lines.push_back(&l), boxes.push_back(b); }
    bool covers(const ViewLine& l, const Box& b) const {
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (b.x0 >= boxes[k].x0 - grow && b.x1 <= boxes[k].x1 + grow && b.y0 >= boxes[k].y0 - grow &&
                b.y1 <= boxes[k].y1 + grow && lies_on(l, *lines[k], tolerance))
                return true;
        return false;
    }
};

}  // namespace

std::vector<ViewLine> view_lines(const std::vector<PlacedBody>& bodies, const std::array<double, 9>& axes,
                                 bool smooth, double tolerance) {
    ViewOptions o;
    o.smooth = smooth;
    o.tolerance = tolerance;
    return view_lines(bodies, axes, o);
}

std::vector<ViewLine> view_lines(const std::vector<PlacedBody>& bodies, const std::array<double, 9>& axes,
                                 const ViewOptions& opts) {
    const Call call("HLR_view_lines", nullptr);
    hd::ensure_started();
    std::vector<hd::Body> held;
    for (const PlacedBody& p : bodies) held.push_back(hd::require_body(call, p.body));
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        std::vector<ViewLine> out;
        if (held.empty()) return out;
        Maps maps;
        std::vector<TopoDS_Shape> placed;
        for (std::size_t i = 0; i < held.size(); ++i) {
            const hd::BodyState& b = *held[i];
            const int index = static_cast<int>(i);
            for (const hd::Sub& s : b.named().edges)
                maps.edges.emplace(s.shape.TShape().get(), Source{s.tag, s.object});
            for (const hd::Sub& s : b.named().faces)
                if (const Geom_Surface* g = surface_of(s.shape)) maps.surfaces.emplace(g, Source{s.tag, s.object});
            for (TopExp_Explorer ex(b.shape, TopAbs_EDGE); ex.More(); ex.Next()) {
                maps.edge_body.emplace(ex.Current().TShape().get(), index);
                if (const Geom_Curve* g = curve_of(ex.Current()))
                    maps.edge_of_curve.emplace(g, ex.Current().TShape().get());
            }
            for (TopExp_Explorer ex(b.shape, TopAbs_FACE); ex.More(); ex.Next())
                if (const Geom_Surface* g = surface_of(ex.Current())) maps.surface_body.emplace(g, index);
            const PlacedBody& p = bodies[i];
            const auto& r = p.rotation;
            const auto& t = p.translation;
            // A body at the model's own place is seen as it is: a location,
            // even one that moves nothing, makes the removal transform every
            // point and copy every curve and surface it looks at.
            if (r == PlacedBody{}.rotation && t == PlacedBody{}.translation) {
                placed.push_back(b.shape);
                continue;
            }
            gp_Trsf trsf;
            trsf.SetValues(r[0], r[1], r[2], t[0], r[3], r[4], r[5], t[1], r[6], r[7], r[8], t[2]);
            placed.push_back(trsf.Form() == gp_Identity ? b.shape : b.shape.Moved(TopLoc_Location(trsf)));
        }
        // Putting a shape into a compound marks it as no longer free: the
        // model's own shapes get their mark back when the run ends, however
        // it ends, so that a view leaves the bodies as it found them.
        struct KeepFree {
            std::vector<std::pair<Handle(TopoDS_TShape), bool>> was;
            ~KeepFree() {
                for (auto& [t, free] : was) t->Free(free);
            }
        } keep_free;
        for (const TopoDS_Shape& s : placed) keep_free.was.emplace_back(s.TShape(), s.Free());
        TopoDS_Compound all;
        BRep_Builder builder;
        builder.MakeCompound(all);
        // The virtual intersections of each body at its place, as free
        // edges beside the bodies.
        std::vector<TopoDS_Compound> virtuals(placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            builder.MakeCompound(virtuals[i]);
            if (!opts.virtual_intersections) continue;
            for (const auto& [edge, blend] : virtual_edges_of(placed[i], std::max(opts.tolerance, 1e-7))) {
                Maps::Virtual v;
                v.body = static_cast<int>(i);
                if (const auto it = maps.surfaces.find(surface_of(blend)); it != maps.surfaces.end())
                    v.blend = it->second;
                maps.virtual_edges.emplace(edge.TShape().get(), v);
                builder.Add(virtuals[i], edge);
            }
        }
        // Interfering solids: the bodies whose boxes meet, in groups, each
        // group fused into one solid; the pieces of their edges keep the
        // edge they come from.
        std::vector<int> group(placed.size());
        std::iota(group.begin(), group.end(), 0);
        if (opts.interfering && placed.size() > 1) {
            std::vector<Bnd_Box> boxes(placed.size());
            for (std::size_t i = 0; i < placed.size(); ++i) BRepBndLib::Add(placed[i], boxes[i]);
            std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
            for (std::size_t i = 0; i < placed.size(); ++i)
                for (std::size_t j = i + 1; j < placed.size(); ++j)
                    if (!boxes[i].IsOut(boxes[j])) group[root(static_cast<int>(j))] = root(static_cast<int>(i));
            for (std::size_t i = 0; i < placed.size(); ++i) group[i] = root(static_cast<int>(i));
        }
        for (std::size_t g = 0; g < placed.size(); ++g) {
            std::vector<std::size_t> members;
            for (std::size_t i = 0; i < placed.size(); ++i)
                if (group[i] == static_cast<int>(g)) members.push_back(i);
            if (members.empty()) continue;
            if (members.size() == 1) {
                builder.Add(all, placed[members[0]]);
                continue;
            }
            TopTools_ListOfShape args, tools;
            args.Append(placed[members[0]]);
            for (std::size_t k = 1; k < members.size(); ++k) tools.Append(placed[members[k]]);
            BRepAlgoAPI_Fuse fuse;
            fuse.SetArguments(args);
            fuse.SetTools(tools);
            fuse.SetRunParallel(false);
            fuse.SetNonDestructive(Standard_True);
            fuse.Build();
            if (!fuse.IsDone()) throw Standard_Failure("the interfering bodies cannot be fused");
            for (std::size_t i : members)
                for (TopExp_Explorer ex(placed[i], TopAbs_EDGE); ex.More(); ex.Next()) {
                    const TopoDS_TShape* was = ex.Current().TShape().get();
                    const auto named = maps.edges.find(was);
                    for (const TopoDS_Shape& piece : fuse.Modified(ex.Current())) {
                        if (named != maps.edges.end()) maps.edges.emplace(piece.TShape().get(), named->second);
                        maps.edge_body.emplace(piece.TShape().get(), static_cast<int>(i));
                        if (const Geom_Curve* g = curve_of(piece)) maps.edge_of_curve.emplace(g, piece.TShape().get());
                    }
                }
            builder.Add(all, fuse.Shape());
        }
        if (opts.virtual_intersections)
            for (const TopoDS_Compound& v : virtuals) builder.Add(all, v);
        const gp_Dir x(axes[0], axes[1], axes[2]), z(axes[6], axes[7], axes[8]);
        Raw raw = run(all, x, z, opts, maps);

        // Pieces that another body hides: dropped for the bodies that keep
        // only what they hide themselves (each seen alone).
        std::vector<std::vector<ViewLine>> own_hidden(placed.size());
        std::vector<Cover> own_cover(placed.size());
        const double grow = std::max(opts.tolerance, 2 * kDeflection);
        if (placed.size() > 1)
            for (std::size_t i = 0; i < placed.size(); ++i) {
                if (!bodies[i].hidden_by_own_only) continue;
                ViewOptions alone = opts;
                alone.interfering = false;
                TopoDS_Shape seen = placed[i];
                if (opts.virtual_intersections) {
                    TopoDS_Compound with;
                    builder.MakeCompound(with);
                    builder.Add(with, placed[i]);
                    builder.Add(with, virtuals[i]);
                    seen = with;
                }
                own_hidden[i] = run(seen, x, z, alone, maps).hidden;
                own_cover[i].grow = grow, own_cover[i].tolerance = opts.tolerance;
                for (const ViewLine& l : own_hidden[i]) own_cover[i].add(l, box_of(l));
            }
        auto kept_alone = [&](const ViewLine& l, const Box& b) {
            if (l.body < 0 || placed.size() < 2 || !bodies[l.body].hidden_by_own_only) return true;
            return own_cover[l.body].covers(l, b);
        };

        // Every line once: a visible piece on one kept before it, and a
        // hidden piece under a visible one (where its body's edges hide
        // edges) or under a hidden one kept before, are dropped. Virtual
        // intersections come after the other lines of their kind and are
        // dropped where they lie on any line; they drop no other line.
        out.reserve(raw.visible.size() + raw.hidden.size());  // the covers point into out
        auto is_virtual = [](const ViewLine& l) { return l.kind == LineKind::virtual_intersection; };
        Cover shown{grow, opts.tolerance, {}, {}};
        Cover virtual_kept{grow, opts.tolerance, {}, {}};
        for (const bool virtual_pass : {false, true})
            for (std::size_t k = 0; k < raw.visible.size(); ++k) {
                ViewLine& l = raw.visible[k];
                if (is_virtual(l) != virtual_pass) continue;
                const Box b = box_of(l);
                if (shown.covers(l, b) || (virtual_pass && virtual_kept.covers(l, b))) continue;
                out.push_back(measured(std::move(l), raw.visible_edges[k]));
                (virtual_pass ? virtual_kept : shown).add(out.back(), b);
            }
        Cover hidden_kept{grow, opts.tolerance, {}, {}};
        for (const bool virtual_pass : {false, true})
            for (std::size_t k = 0; k < raw.hidden.size(); ++k) {
                ViewLine& l = raw.hidden[k];
                if (is_virtual(l) != virtual_pass) continue;
                const Box b = box_of(l);
                const bool hides = l.body < 0 || bodies[l.body].edge_hiding_edge;
                if ((hides && shown.covers(l, b)) || hidden_kept.covers(l, b) || !kept_alone(l, b)) continue;
                if (virtual_pass && virtual_kept.covers(l, b)) continue;
                out.push_back(measured(std::move(l), raw.hidden_edges[k]));
                (virtual_pass ? virtual_kept : hidden_kept).add(out.back(), b);
            }
        return out;
    });
}

}  // namespace host::kernel
