// Sections by planes, silhouettes and projections onto planes
// (plane_sections.h) on the kernel's section and hidden-line tools.
#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopLoc_Location.hxx>
#include <gp_Ax3.hxx>
#include <gp_Trsf.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <BRepGProp_Face.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/numeric/curve_kernel.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/curves/plane_sections.h"
#include "host/numeric/curves.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace hd = host::kernel::detail;

namespace host::kernel {
namespace {

// Shortest line worth an entity; anything shorter is treated as a point and left out.
constexpr double kLinear = 1e-9;
// The loops run from 0 through this number, so an edge is tested at 17 places.
constexpr int kSamples = 16;

// gp_Dir brings the normal to unit length and raises on a zero one, so callers may pass a normal
// of another length here.
gp_Pln plane_of(const CutPlane& p) {
    return gp_Pln(gp_Pnt(p.point[0], p.point[1], p.point[2]), gp_Dir(p.normal[0], p.normal[1], p.normal[2]));
}

unsigned int make_line(const gp_Pnt& a, const gp_Pnt& b) {
    const double ends[6] = {a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z()};
    unsigned int line = 0;
    ES_create_line_in_part(0, ends, &line);
    return line;
}

// An arc of the circle from t0 to t1 (the circle's own angles), with a
// matrix of its own (the circle's axes).
unsigned int make_arc(const gp_Circ& c, double t0, double t1) {
    const gp_Ax2& ax = c.Position();
    const gp_Dir x = ax.XDirection(), y = ax.YDirection(), z = ax.Direction();
    const double rows[9] = {x.X(), x.Y(), x.Z(), y.X(), y.Y(), y.Z(), z.X(), z.Y(), z.Z()};
    unsigned int matrix = 0;
    ES_create_matrix_in_part(CONTEXT_ask_work_part(), rows, 3, &matrix);
    const gp_XYZ o = c.Location().XYZ();
    // The centre is given in the matrix's own axes, not in space, hence the three dot products. A
    // centre at (1, 2, 3) with x axis (0, 1, 0), y axis (-1, 0, 0) and z axis (0, 0, 1) is stored
    // as (2, -1, 3).
    const double data[6] = {t0, t1, o.Dot(x.XYZ()), o.Dot(y.XYZ()), o.Dot(z.XYZ()), c.Radius()};
    unsigned int arc = 0;
    ES_create_arc(data, matrix, &arc);
    return arc;
}

unsigned int make_spline(const Handle(Geom_BSplineCurve) & given) {
    const hostnum::geometry::SplineData f = hostnum::geometry::spline_data(given);
    auto curve =
        hostnum::Curve::spline(f.n, f.order, f.poles.data(), f.knots.data(), hostnum::Curve::PoleForm::cartesian);
    // Refused data ends here, before an entity is created, so no spline entity is left without a
    // curve. Callers read 0 as nothing made.
    if (!curve) return 0;
    const unsigned int t = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_SPLINE, 0, 0});
    host::curves::attach_curve(t, *curve);
    return t;
}

// The entity of an edge's curve over the edge: a line, an arc, or a spline.
unsigned int entity_of_edge(const TopoDS_Edge& e) {
    double t0 = 0, t1 = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, t0, t1);
    if (c.IsNull() || BRep_Tool::Degenerated(e)) return 0;
    // A trimmed curve shares its parameters with the curve under it, so t0 and t1 stay valid once
    // it is unwrapped. Without this a trimmed line or circle would end up as a spline.
    while (c->DynamicType() == STANDARD_TYPE(Geom_TrimmedCurve))
        c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
    const bool reversed = e.Orientation() == TopAbs_REVERSED;
    if (c->DynamicType() == STANDARD_TYPE(Geom_Line)) {
        gp_Pnt a = c->Value(t0), b = c->Value(t1);
        if (reversed) std::swap(a, b);
        return a.Distance(b) > kLinear ? make_line(a, b) : 0;
    }
    if (c->DynamicType() == STANDARD_TYPE(Geom_Circle)) {
        gp_Circ ci = Handle(Geom_Circle)::DownCast(c)->Circ();
        if (reversed) {
            // The same arc run the other way: the circle turned over.
            ci.SetPosition(gp_Ax2(ci.Location(), ci.Axis().Direction().Reversed(), ci.XAxis().Direction()));
            // With the axis turned over and the x axis kept, the point at angle t is found at 2 pi
            // - t, so start and end change places. A quarter from 0 to pi/2 becomes 3 pi/2 to 2
            // pi. The span f - s is added back after fmod, so the end may pass 2 pi but never
            // falls below the start.
            const double s = 2 * M_PI - t1, f = 2 * M_PI - t0;
            return make_arc(ci, std::fmod(s, 2 * M_PI), std::fmod(s, 2 * M_PI) + (f - s));
        }
        // Whole turns are taken off the start, for negative angles too, while the span is kept: an
        // arc from -pi/2 to 0 becomes 3 pi/2 to 2 pi.
        const double s = t0 - 2 * M_PI * std::floor(t0 / (2 * M_PI));
        return make_arc(ci, s, s + (t1 - t0));
    }
    // What is neither line nor circle is cut to the edge's range before conversion, so that the
    // spline covers the edge and not the whole curve.
    Handle(Geom_BSplineCurve) s = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, t0, t1));
    if (reversed) s->Reverse();
    return make_spline(s);
}

std::vector<unsigned int> entities_of_edges(const TopoDS_Shape& shape) {
    std::vector<unsigned int> out;
    // The map holds an edge once even if several faces or wires share it, so a shared edge gives
    // one entity and not two.
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i)
        if (const unsigned int t = entity_of_edge(TopoDS::Edge(edges(i)))) out.push_back(t);
    return out;
}

// How the face is turned at the edge's parameter t: 1 towards the viewer,
// -1 away, 0 seen edge on (or no normal there).
int turn_of(const TopoDS_Face& f, const TopoDS_Edge& e, double t, const gp_Vec& towards) {
    double p0 = 0, p1 = 0;
    // The edge's parameter also runs along its trace in the face's own u and v, which is where the
    // normal is asked for. A face that holds no trace of the edge gives 0.
    Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, f, p0, p1);
    if (pc.IsNull()) return 0;
    const gp_Pnt2d uv = pc->Value(t);
    gp_Pnt p;
    gp_Vec n;
    // This normal follows the face's orientation, so it points out of a solid also where the
    // surface's own normal points in. The sign of the product with towards depends on that.
    BRepGProp_Face(f).Normal(uv.X(), uv.Y(), p, n);
    if (n.Magnitude() < 1e-12) return 0;
    const double d = n.Normalized().Dot(towards);
    return d > 1e-7 ? 1 : d < -1e-7 ? -1 : 0;
}
bool faces_viewer(const TopoDS_Face& f, const TopoDS_Edge& e, double t, const gp_Vec& towards) {
    // Edge on counts as not facing here, unlike in silhouette_pieces. Looking straight at a box,
    // the front face's edges then separate a facing side from one that is not, while those of the
    // back face do not.
    return turn_of(f, e, t, towards) > 0;
}

// The pieces of an edge that lie on the silhouette only in part: where one
// of its faces is turned strictly towards the viewer and the other
// strictly away (a face seen edge on decides nothing here). Each run of
// such samples is widened to its ends by bisection and made a curve.
void silhouette_pieces(const TopoDS_Edge& e, const TopoDS_Face& f1, const TopoDS_Face& f2, const gp_Vec& towards,
                       int samples, std::vector<unsigned int>& out) {
    double t0 = 0, t1 = 0;
    BRep_Tool::Range(e, t0, t1);
    // The product is negative only for 1 against -1; a 0 from either face makes it 0.
    const auto on = [&](double t) { return turn_of(f1, e, t, towards) * turn_of(f2, e, t, towards) < 0; };
    // From a parameter on the silhouette towards one that is not (or an end).
    const auto end_between = [&](double in, double out_at) {
        // The parameter kept in in is on the silhouette all along, so the result is too. After 48
        // halvings a gap of 1 has shrunk to about 4e-15. If out_at is an end of the edge that is
        // itself on the silhouette, the search closes in on that end.
        for (int i = 0; i < 48; ++i) {
            const double m = (in + out_at) / 2;
            (on(m) ? in : out_at) = m;
        }
        return in;
    };
    std::vector<double> ts;
    // Samples sit in the middle of equal steps, so the ends of the edge are not tested, where a
    // face's normal may vanish. With 16 and a range from 0 to 17 they are 0.5, 1.5 and so on to
    // 16.5.
    for (int k = 0; k <= samples; ++k) ts.push_back(t0 + (t1 - t0) * (k + 0.5) / (samples + 1));
    double c0 = 0, c1 = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, c0, c1);
    if (c.IsNull()) return;
    const double snap = 1e-9 * (t1 - t0);
    for (std::size_t k = 0; k < ts.size();) {
        if (!on(ts[k])) {
            ++k;
            continue;
        }
        std::size_t j = k;
        while (j + 1 < ts.size() && on(ts[j + 1])) ++j;
        // A run from sample k to sample j is widened to somewhere before the last sample off it on
        // either side, or as far as the edge's own end if there is none.
        double a = end_between(ts[k], k == 0 ? t0 : ts[k - 1]);
        double z = end_between(ts[j], j + 1 == ts.size() ? t1 : ts[j + 1]);
        // Bisection stops just short of an end of the edge; the snap puts the piece exactly on it,
        // so that it meets its neighbours there.
        if (a - t0 < snap) a = t0;
        if (t1 - z < snap) z = t1;
        if (z - a > snap) {
            TopoDS_Edge piece = BRepBuilderAPI_MakeEdge(c, a, z);
            // The new edge is made forward. Taking over the old orientation lets entity_of_edge
            // run the piece the way the whole edge would have run.
            piece.Orientation(e.Orientation());
            if (const unsigned int t = entity_of_edge(piece)) out.push_back(t);
        }
        k = j + 1;
    }
}

std::optional<std::vector<gp_Pnt>> samples_of(unsigned int curve) {
    const auto c = host::curves::curve_of(curve);
    if (!c) return std::nullopt;
    double lim[2];
    hostnum::curve_limits(c->record(), lim);
    std::vector<gp_Pnt> out;
    const int n = 64;
    // Gives 65 points with both ends included, in the order the curve runs, even where the second
    // limit is the lower one. The callers take the first and last as the curve's ends.
    for (int i = 0; i <= n; ++i) {
        double p[3];
        hostnum::curve_evaluate(c->record(), 0, lim[0] + (lim[1] - lim[0]) * i / n, p, nullptr);
        out.emplace_back(p[0], p[1], p[2]);
    }
    return out;
}

}  // namespace

std::vector<unsigned int> section_curves(const std::vector<int>& entities, const CutPlane& plane) {
    const Call call("INTSEC_curves", nullptr);
    hd::ensure_started();
    std::vector<unsigned int> out;
    for (int e : entities) {
        const TopoDS_Shape shape = hd::shape_of(call, e);
        const TopoDS_Shape cut = hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
            // The last argument holds the calculation back, because the choice of approximated
            // curves must be set before Build to have an effect.
            BRepAlgoAPI_Section section(shape, plane_of(plane), Standard_False);
            section.Approximation(Standard_True);
            section.Build();
            if (!section.IsDone()) call.fail(KERNEL_ERR_EXCEPTION, "the kernel's section failed");
            return section.Shape();
        });
        for (unsigned int t : hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] { return entities_of_edges(cut); }))
            out.push_back(t);
    }
    return out;
}

std::array<double, 2> extent_along(const std::vector<int>& entities, const CutPlane& plane) {
    const Call call("SSAO_ask_limits", nullptr);
    hd::ensure_started();
    // Without entities there is nothing to measure, and the answer is the same as for a box that
    // stays void.
    if (entities.empty()) return {0, 0};
    // Seen from a frame whose z axis is the plane's normal, the entities'
    // tight box spans their extent along it.
    const gp_Ax3 frame(gp_Pnt(plane.point[0], plane.point[1], plane.point[2]),
                       gp_Dir(plane.normal[0], plane.normal[1], plane.normal[2]));
    gp_Trsf to_frame;
    // The plane's point becomes the origin of the frame, so the answer is signed distances from
    // the plane. For a plane at z = 2 facing up and a body from z = 0 to 5 it is -2 and 3.
    to_frame.SetTransformation(frame);
    Bnd_Box box;
    for (int e : entities) {
        const TopoDS_Shape shape = hd::shape_of(call, e);
        hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
            // The box grows over all the entities. The two flags keep meshes and shape tolerances
            // out of it, either of which could make the extent differ from the true geometry.
            BRepBndLib::AddOptimal(shape.Moved(TopLoc_Location(to_frame)), box, Standard_False, Standard_False);
            return 0;
        });
    }
    if (box.IsVoid()) return {0, 0};
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return {z0, z1};
}

std::vector<unsigned int> section_triangles(const std::vector<double>& tri, const CutPlane& plane) {
    const gp_Pnt o(plane.point[0], plane.point[1], plane.point[2]);
    const gp_Vec n(plane.normal[0], plane.normal[1], plane.normal[2]);
    std::vector<unsigned int> out;
    // Nine numbers make a triangle, three to a corner; an incomplete one at the end is passed
    // over.
    for (std::size_t k = 0; k + 9 <= tri.size(); k += 9) {
        gp_Pnt p[3];
        double s[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = gp_Pnt(tri[k + 3 * i], tri[k + 3 * i + 1], tri[k + 3 * i + 2]);
            // Only signs and ratios of these values are used, so the normal need not have unit
            // length.
            s[i] = gp_Vec(o, p[i]).Dot(n);
        }
        std::vector<gp_Pnt> hits;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            // A corner in the plane counts as above it. Of two triangles that share an edge lying
            // in the plane, the one below gives the line and the one above gives none, so it is
            // not drawn twice. A triangle lying wholly in the plane gives nothing.
            if ((s[i] < 0) != (s[j] < 0)) {
                // The fraction of the side at which the distance reaches zero: from -1 to 3 it is
                // -1 / -4 = 0.25. The signs differ, so the divisor is not zero.
                const double t = s[i] / (s[i] - s[j]);
                hits.emplace_back(p[i].XYZ() + (p[j].XYZ() - p[i].XYZ()) * t);
            }
        }
        // A triangle below that only touches the plane with one corner gives that point twice; the
        // length test drops it.
        if (hits.size() == 2 && hits[0].Distance(hits[1]) > kLinear) out.push_back(make_line(hits[0], hits[1]));
    }
    return out;
}

std::vector<unsigned int> section_curve_entity(unsigned int curve, const CutPlane& plane) {
    std::vector<unsigned int> out;
    const auto pts = samples_of(curve);
    if (!pts) return out;
    const gp_Pnt o(plane.point[0], plane.point[1], plane.point[2]);
    const gp_Vec n(plane.normal[0], plane.normal[1], plane.normal[2]);
    for (std::size_t i = 0; i + 1 < pts->size(); ++i) {
        const double a = gp_Vec(o, (*pts)[i]).Dot(n), b = gp_Vec(o, (*pts)[i + 1]).Dot(n);
        // A sample in the plane counts as above, as for triangles. A curve that passes through it,
        // with distances -1, 0, 1, gives one point, from the first pair only.
        if ((a < 0) == (b < 0) || a == b) continue;
        // The point lies on the chord between two neighbouring samples. Distances of 2 and -6 put
        // it a quarter of the way along.
        const gp_XYZ x = (*pts)[i].XYZ() + ((*pts)[i + 1].XYZ() - (*pts)[i].XYZ()) * (a / (a - b));
        const double c[3] = {x.X(), x.Y(), x.Z()};
        unsigned int point = 0;
        ES_create_point(c, &point);
        out.push_back(point);
    }
    return out;
}

std::vector<unsigned int> silhouette_curves(int body, const std::array<double, 3>& view) {
    const Call call("DSS_REND_render_solids", nullptr);
    hd::ensure_started();
    const hd::Body b = hd::require_body(call, body);
    const gp_Dir into(view[0], view[1], view[2]);
    // Normals are compared with the direction back to the viewer, the reverse of the view, so a
    // positive product means turned towards.
    const gp_Vec towards = -gp_Vec(into);
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        std::vector<unsigned int> out;
        // Outlines of the curved faces, hidden ones too (a plane seen edge
        // on has no outline of its own: its edges are judged below).
        TopoDS_Compound curved;
        // Flat faces are kept out, so the hidden-line tool is run for the curved ones alone. If
        // there are none, nothing is added and its results are not asked for.
        BRep_Builder builder;
        builder.MakeCompound(curved);
        bool any = false;
        for (TopExp_Explorer x(b->shape, TopAbs_FACE); x.More(); x.Next())
            if (BRepAdaptor_Surface(TopoDS::Face(x.Current())).GetType() != GeomAbs_Plane) {
                builder.Add(curved, x.Current());
                any = true;
            }
        Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
        if (any) algo->Add(curved);
        const gp_Ax2 eye(gp_Pnt(0, 0, 0), into.Reversed());
        algo->Projector(HLRAlgo_Projector(eye));
        algo->Update();
        algo->Hide();
        HLRBRep_HLRToShape shapes(algo);
        for (bool visible : {true, false}) {
            if (!any) break;
            // The last argument asks for edges in space instead of their flat image, so the
            // entities lie on the body itself.
            const TopoDS_Shape outline = shapes.CompoundOfEdges(HLRBRep_OutLine, visible, Standard_True);
            if (outline.IsNull()) continue;
            TopTools_IndexedMapOfShape edges;
            TopExp::MapShapes(outline, TopAbs_EDGE, edges);
            for (int i = 1; i <= edges.Extent(); ++i) {
                const TopoDS_Edge& e = TopoDS::Edge(edges(i));
                // A line along the view is seen as a point: no outline.
                BRepAdaptor_Curve c(e);
                if (c.GetType() == GeomAbs_Line && c.Line().Direction().IsParallel(into, 1e-9)) continue;
                if (const unsigned int t = entity_of_edge(e)) out.push_back(t);
            }
        }
        // Edges between a face turned towards the viewer and one that is not.
        TopTools_IndexedDataMapOfShapeListOfShape faces;
        TopExp::MapShapesAndAncestors(b->shape, TopAbs_EDGE, TopAbs_FACE, faces);
        for (int i = 1; i <= faces.Extent(); ++i) {
            const TopoDS_Edge& e = TopoDS::Edge(faces.FindKey(i));
            if (BRep_Tool::Degenerated(e)) continue;
            const TopTools_ListOfShape& around = faces(i);
            // An edge with one face, or more than two, has no pair of sides to compare.
            if (around.Extent() != 2) continue;
            const TopoDS_Face& f1 = TopoDS::Face(around.First());
            const TopoDS_Face& f2 = TopoDS::Face(around.Last());
            // A seam lists the same face twice, and both sides would always be turned alike.
            if (f1.IsSame(f2)) continue;  // a seam
            double t0 = 0, t1 = 0;
            BRep_Tool::Range(e, t0, t1);
            bool all = true;
            for (int k = 0; k <= kSamples && all; ++k) {
                const double t = t0 + (t1 - t0) * (k + 0.5) / (kSamples + 1);
                // Only an edge whose two faces differ at all the samples is taken whole. The first
                // sample where they agree ends the loop and sends the edge to silhouette_pieces,
                // which looks for the parts that qualify under its stricter test.
                all = faces_viewer(f1, e, t, towards) != faces_viewer(f2, e, t, towards);
            }
            if (!all) {
                silhouette_pieces(e, f1, f2, towards, kSamples, out);
                continue;
            }
            if (const unsigned int t = entity_of_edge(e)) out.push_back(t);
        }
        return out;
    });
}

unsigned int project_onto_plane(unsigned int curve, const CutPlane& plane) {
    const Call call("CPROJ_create_curves_plane", nullptr);
    hd::ensure_started();
    const auto pts = samples_of(curve);
    if (!pts) call.fail(HOST_ERR_WRONG_CLASS, "object %u has no curve", curve);
    const gp_Pnt o(plane.point[0], plane.point[1], plane.point[2]);
    const gp_Vec n(plane.normal[0], plane.normal[1], plane.normal[2]);
    std::vector<gp_Pnt> on;
    // Each sample drops onto the plane along the normal, which must have unit length here: its
    // length enters twice, so a normal of length 2 would move the points four times as far.
    for (const gp_Pnt& p : *pts) on.emplace_back(p.XYZ() - n.XYZ() * gp_Vec(o, p).Dot(n));
    const gp_Pnt& a = on.front();
    const gp_Pnt& z = on.back();
    double far = 0, span = 0;
    for (const gp_Pnt& p : on) span = std::max(span, p.Distance(a));
    // A curve along the normal falls onto one point and gives 0. The span is measured from the
    // first point to all the others, so a closed curve, whose ends coincide, is not mistaken for
    // this case.
    if (span <= kLinear) return 0;
    // A closed curve has no direction from start to end to build a line on, so it goes straight to
    // the fit.
    if (a.Distance(z) > kLinear) {
        const gp_Lin line(a, gp_Vec(a, z));
        for (const gp_Pnt& p : on) far = std::max(far, line.Distance(p));
        if (far <= 1e-9) return make_line(a, z);
    }
    return hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        TColgp_Array1OfPnt arr(1, static_cast<int>(on.size()));
        for (std::size_t i = 0; i < on.size(); ++i) arr.SetValue(static_cast<int>(i + 1), on[i]);
        // A smooth curve of degree 3 to 8 is fitted to the 65 projected points within 1e-6, so the
        // result is an approximation even when the projection is a circle.
        GeomAPI_PointsToBSpline fit(arr, 3, 8, GeomAbs_C2, 1e-6);
        if (!fit.IsDone()) call.fail(KERNEL_ERR_EXCEPTION, "no curve through the projected points");
        return make_spline(fit.Curve());
    });
}

}  // namespace host::kernel
