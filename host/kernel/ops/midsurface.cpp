// Midsurfaces of thin walls (host/kernel/ops/midsurface.h).
#include "host/kernel/ops/midsurface.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <Geom_Plane.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <GeomLib.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_OffsetCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BoundedSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <TopTools_ListOfShape.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <Geom_ConicalSurface.hxx>
#include <TopTools_DataMapOfShapeShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Bnd_Box.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepOffset_MakeSimpleOffset.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeFix_Face.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Sphere.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/brep.h"
#include "host/kernel/engine/codes.h"
#include "host/kernel/engine/kernel.h"

namespace {

namespace hd = host::kernel::detail;
using host::Call;

constexpr double kAngular = 1e-9;
constexpr double kLinear = 1e-7;

// A face of a wall: a plane with its outward normal; a cylinder, cone or
// sphere with the side it faces (+1 away from its axis or centre, -1
// towards it); any other surface is free-form, compared by sampling.
struct Wall {
    bool plane = false, cylinder = false, cone = false, sphere = false, free = false;
    gp_Pln pln;
    gp_Dir normal;
    gp_Cylinder cyl;
    gp_Cone con;
    gp_Sphere sph;
    int faces_out = 1;
    TopoDS_Face face;
};

Wall wall_of(const TopoDS_Face& f) {
    Wall w;
    w.face = f;
    const BRepAdaptor_Surface s(f, false);
    const bool reversed = f.Orientation() == TopAbs_REVERSED;
    const auto sense = [&](bool direct) { return reversed ? (direct ? -1 : 1) : (direct ? 1 : -1); };
    switch (s.GetType()) {
    case GeomAbs_Plane: {
        w.plane = true;
        w.pln = s.Plane();
        gp_Dir n = w.pln.Axis().Direction();
        if (!w.pln.Direct()) n.Reverse();
        w.normal = reversed ? n.Reversed() : n;
        break;
    }
    case GeomAbs_Cylinder:
        w.cylinder = true;
        w.cyl = s.Cylinder();
        w.faces_out = sense(w.cyl.Direct());
        break;
    case GeomAbs_Cone:
        w.cone = true;
        w.con = s.Cone();
        w.faces_out = sense(w.con.Direct());
        break;
    case GeomAbs_Sphere:
        w.sphere = true;
        w.sph = s.Sphere();
        w.faces_out = sense(w.sph.Direct());
        break;
    case GeomAbs_Torus:
        break;  // no wall of a torus is known
    default:
        w.free = true;
    }
    return w;
}

// Of two walls of the same kind about one axis or centre with radii ra, rb:
// the thickness when the outer faces out and the inner in, else -1.
double radial_gap(const Wall& a, double ra, const Wall& b, double rb, double across = 1) {
    if (std::fabs(ra - rb) < kLinear) return -1;
    const Wall& outer = ra > rb ? a : b;
    const Wall& inner = ra > rb ? b : a;
    if (outer.faces_out != 1 || inner.faces_out != -1) return -1;
    return std::fabs(ra - rb) * across;
}

bool coaxial(const gp_Ax1& x, const gp_Ax1& y) {
    return x.IsParallel(y, kAngular) && gp_Lin(x).Distance(y.Location()) <= kLinear;
}

// The radius of cone b where the axial plane through a's location cuts it,
// when the two cones are coaxial and parallel (their sides a constant
// distance apart); else a negative.
double cone_radius_at(const gp_Cone& a, const gp_Cone& b) {
    if (!coaxial(a.Axis(), b.Axis())) return -1;
    const gp_Dir d = a.Axis().Direction();
    const double s = b.Axis().Direction().Dot(d) > 0 ? 1 : -1;
    const double slope_a = std::tan(a.SemiAngle()), slope_b = s * std::tan(b.SemiAngle());
    if (std::fabs(slope_a - slope_b) > kAngular) return -1;
    const double t0 = gp_Vec(a.Location(), b.Location()).Dot(gp_Vec(d));
    return b.RefRadius() - t0 * slope_b;
}

// Samples of a face: points on an n x n grid of its parameter box with the
// face's outward normals.
struct Sample {
    gp_Pnt p;
    gp_Dir n;
};
std::vector<Sample> samples_of(const TopoDS_Face& f, int n) {
    std::vector<Sample> out;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    const BRepAdaptor_Surface s(f, true);
    const bool reversed = f.Orientation() == TopAbs_REVERSED;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double u = u0 + (u1 - u0) * i / (n - 1), v = v0 + (v1 - v0) * j / (n - 1);
            gp_Pnt p;
            gp_Vec du, dv;
            s.D1(u, v, p, du, dv);
            const gp_Vec nv = du.Crossed(dv);
            if (nv.Magnitude() < 1e-12) continue;
            gp_Dir nd(nv);
            if (reversed) nd.Reverse();
            out.push_back({p, nd});
        }
    return out;
}

// The point of face b's surface nearest p with b's outward normal there.
bool nearest_on(const TopoDS_Face& b, const gp_Pnt& p, Sample& q) {
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(b);
    GeomAPI_ProjectPointOnSurf proj(p, surface);
    if (!proj.IsDone() || proj.NbPoints() == 0) return false;
    double u = 0, v = 0;
    proj.LowerDistanceParameters(u, v);
    gp_Vec du, dv;
    surface->D1(u, v, q.p, du, dv);
    const gp_Vec nv = du.Crossed(dv);
    if (nv.Magnitude() < 1e-12) return false;
    q.n = gp_Dir(nv);
    if (b.Orientation() == TopAbs_REVERSED) q.n.Reverse();
    return true;
}

// Free-form faces bound one wall when b lies behind a at an even distance
// with its normals opposite a's: the thickness, else -1.
constexpr int kWallSamples = 7;
constexpr double kEvenGap = 1e-3;  // the spread of the distances allowed, relative
double sampled_gap(const Wall& a, const Wall& b) {
    const std::vector<Sample> on_a = samples_of(a.face, kWallSamples);
    if (on_a.empty()) return -1;
    double lo = 1e300, hi = -1;
    for (const Sample& s : on_a) {
        Sample q;
        if (!nearest_on(b.face, s.p, q)) return -1;
        const gp_Vec across(s.p, q.p);
        const double d = across.Magnitude();
        if (d < kLinear || across.Dot(gp_Vec(s.n)) > -0.999 * d) return -1;  // b behind a
        if (q.n.Dot(s.n) > -0.999) return -1;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return hi - lo <= kEvenGap * hi ? (lo + hi) / 2 : -1;
}

// The wall's thickness when the two faces bound one wall, else a negative.
double gap_of(const Wall& a, const Wall& b) {
    if (a.plane && b.plane) {
        if (!a.normal.IsOpposite(b.normal, kAngular)) return -1;
        const double d = gp_Vec(a.pln.Location(), b.pln.Location()).Dot(gp_Vec(a.normal));
        return d < -kLinear ? -d : -1;  // b lies behind a
    }
    if (a.cylinder && b.cylinder) {
        if (!coaxial(a.cyl.Axis(), b.cyl.Axis())) return -1;
        return radial_gap(a, a.cyl.Radius(), b, b.cyl.Radius());
    }
    if (a.cone && b.cone) {
        const double rb = cone_radius_at(a.con, b.con);
        if (rb < 0) return -1;
        return radial_gap(a, a.con.RefRadius(), b, rb, std::cos(a.con.SemiAngle()));
    }
    if (a.sphere && b.sphere) {
        if (a.sph.Location().Distance(b.sph.Location()) > kLinear) return -1;
        return radial_gap(a, a.sph.Radius(), b, b.sph.Radius());
    }
    if (a.free || b.free) return sampled_gap(a, b);
    return -1;
}

TopoDS_Face face_of(const Call& call, int tag) {
    return TopoDS::Face(hd::require_sub(call, tag, ZQ_CLASS_FACE).shape);
}

constexpr int kFitSamples = 15;

// A B-surface through the points halfway between the free-form face and
// the opposite one.
TopoDS_Face fitted_halfway(const Call& call, const TopoDS_Face& f, const Wall& opposite) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    const BRepAdaptor_Surface s(f, true);
    TColgp_Array2OfPnt grid(1, kFitSamples, 1, kFitSamples);
    for (int i = 0; i < kFitSamples; ++i)
        for (int j = 0; j < kFitSamples; ++j) {
            const gp_Pnt p = s.Value(u0 + (u1 - u0) * i / (kFitSamples - 1), v0 + (v1 - v0) * j / (kFitSamples - 1));
            Sample q;
            if (!nearest_on(opposite.face, p, q)) call.fail(KERNEL_ERR_NOT_DONE, "a point finds no opposite point");
            grid.SetValue(i + 1, j + 1, gp_Pnt((p.XYZ() + q.p.XYZ()) / 2));
        }
    GeomAPI_PointsToBSplineSurface fit(grid, 3, 8, GeomAbs_C2, 1e-6);
    if (!fit.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "no B-surface fits the halfway points");
    BRepBuilderAPI_MakeFace made(fit.Surface(), 1e-7);
    if (!made.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the halfway B-surface cannot be made a face");
    return made.Face();
}

// The face's own surface over its parameter box: whether the face is
// trimmed to less than that (its area a little below the box's).
bool trimmed_within_box(const TopoDS_Face& f) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    TopLoc_Location at;
    const Handle(Geom_Surface) s = BRep_Tool::Surface(f, at);
    BRepBuilderAPI_MakeFace whole(s, u0, u1, v0, v1, kLinear);
    if (!whole.IsDone()) return false;
    GProp_GProps box_props, face_props;
    BRepGProp::SurfaceProperties(whole.Face(), box_props);
    BRepGProp::SurfaceProperties(f, face_props);
    return face_props.Mass() < box_props.Mass() * (1 - 1e-9);
}

// The face's outline carried onto `box`, a face over the parameter box of
// another surface of the same parameters (a point of the outline goes to
// the point of the same parameters): the box split by the outline's curves
// put on that surface, the piece inside the outline kept. Null when the
// outline does not cut out one piece.
TopoDS_Face carried_within(const TopoDS_Face& f, const TopoDS_Face& box) {
    TopLoc_Location at;
    const Handle(Geom_Surface) onto = BRep_Tool::Surface(box, at);
    if (!at.IsIdentity()) return {};
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(f, TopAbs_EDGE, edges);
    BRepAlgoAPI_Splitter split;
    TopTools_ListOfShape arguments, tools;
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge e = TopoDS::Edge(edges(i));
        if (BRep_Tool::Degenerated(e) || BRep_Tool::IsClosed(e, f)) continue;  // seams lie along the box
        double first = 0, last = 0;
        const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, f, first, last);
        if (c.IsNull()) return {};
        BRepBuilderAPI_MakeEdge made(c, onto, first, last);
        if (!made.IsDone()) return {};
        TopoDS_Edge carried = made.Edge();
        // Its curve in space close to the surface: the booleans take it at
        // the linear tolerance.
        BRepLib::BuildCurves3d(carried, 1e-10, GeomAbs_C1, 14, 200);
        tools.Append(carried);
    }
    arguments.Append(box);
    split.SetArguments(arguments);
    split.SetTools(tools);
    split.Build();
    if (!split.IsDone() || split.HasErrors()) return {};
    // The pieces inside the outline: a point inside each, its parameters
    // (a period on or back along a periodic one) classified on the face.
    const double period_u = onto->IsUPeriodic() ? onto->UPeriod() : 0;
    TopoDS_Face kept;
    int inside = 0;
    for (TopExp_Explorer pe(split.Shape(), TopAbs_FACE); pe.More(); pe.Next()) {
        const TopoDS_Face piece = TopoDS::Face(pe.Current());
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        BRepTools::UVBounds(piece, u0, u1, v0, v1);
        bool found = false, in = false;
        for (int i = 1; i < 8 && !found; ++i)
            for (int j = 1; j < 8 && !found; ++j) {
                const gp_Pnt2d uv(u0 + (u1 - u0) * i / 8, v0 + (v1 - v0) * j / 8);
                if (BRepClass_FaceClassifier(piece, uv, kLinear).State() != TopAbs_IN) continue;
                found = true;
                for (const double by : {0.0, period_u, -period_u})
                    in = in || BRepClass_FaceClassifier(f, uv.Translated(gp_Vec2d(by, 0)), kLinear).State() == TopAbs_IN;
            }
        if (!found || !in) continue;
        kept = piece;
        ++inside;
    }
    return inside == 1 ? kept : TopoDS_Face();
}

TopoDS_Shape across_of(const Call& call, const TopoDS_Face& face, double gap);

// The face moved halfway towards the opposite wall.
TopoDS_Face halfway(const Call& call, const TopoDS_Face& f, const Wall& opposite) {
    const Wall w = wall_of(f);
    const double gap = gap_of(w, opposite);
    if (gap < 0) call.fail(KERNEL_ERR_WRONG_ENTITY, "the faces do not bound one wall");
    if (w.plane) {
        gp_Trsf move;
        move.SetTranslation(gp_Vec(w.normal) * (-gap / 2));
        return TopoDS::Face(BRepBuilderAPI_Transform(f, move, true).Shape());
    }
    if (w.free || opposite.free) {
        const TopoDS_Face fitted = fitted_halfway(call, f, opposite);
        if (!trimmed_within_box(f)) return fitted;
        // A side trimmed to less than its parameter box (a free-form wall
        // cut by a slanted plane): the fit, over the whole box, keeps the
        // part inside what the face sweeps along its normals across the
        // wall, its own outline carried along its normals.
        const TopoDS_Shape sweep = across_of(call, f, gap);
        const TopoDS_Face kept = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Face {
            BRepAlgoAPI_Common c(fitted, sweep);
            if (!c.IsDone() || c.HasErrors()) return TopoDS_Face();
            TopoDS_Face one;
            int n = 0;
            for (TopExp_Explorer fe(c.Shape(), TopAbs_FACE); fe.More(); fe.Next(), ++n) one = TopoDS::Face(fe.Current());
            return n == 1 ? one : TopoDS_Face();
        });
        return kept.IsNull() ? fitted : kept;
    }
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    const TopoDS_Face face = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Face {
        BRepBuilderAPI_MakeFace made;
        if (w.cylinder) {
            gp_Cylinder mid = w.cyl;
            mid.SetRadius((w.cyl.Radius() + opposite.cyl.Radius()) / 2);
            made = BRepBuilderAPI_MakeFace(mid, u0, u1, v0, v1);
        } else if (w.cone) {
            // The same location and half angle: the same axial span.
            gp_Cone mid = w.con;
            mid.SetRadius((w.con.RefRadius() + cone_radius_at(w.con, opposite.con)) / 2);
            made = BRepBuilderAPI_MakeFace(mid, u0, u1, v0, v1);
        } else {
            gp_Sphere mid = w.sph;
            mid.SetRadius((w.sph.Radius() + opposite.sph.Radius()) / 2);
            made = BRepBuilderAPI_MakeFace(mid, u0, u1, v0, v1);
        }
        return made.IsDone() ? made.Face() : TopoDS_Face();
    });
    if (face.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the halfway surface cannot be made");
    if (w.cone) {
        // A cone's side trimmed to less than its parameter box (a frustum
        // cut by a slanted plane): its own outline carried across the
        // axis onto the halfway cone (the same angle round the axis and
        // the same height along it: the cones' parameters).
        if (!trimmed_within_box(f)) return face;
        const TopoDS_Face carried = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Face {
            // The halfway cone is the face's own (as placed) of another
            // radius: its parameters are the own cone's.
            return carried_within(f, face);
        });
        return carried.IsNull() ? face : carried;
    }
    // A cylinder's or sphere's side trimmed to less than its parameter box
    // (a tube cut by a slanted plane): its own outline carried along its
    // normals onto the halfway surface, whose parameters are its own.
    GProp_GProps box_props, face_props;
    BRepGProp::SurfaceProperties(face, box_props);
    BRepGProp::SurfaceProperties(f, face_props);
    const double ratio = w.cylinder ? (w.cyl.Radius() + opposite.cyl.Radius()) / 2 / w.cyl.Radius()
                                    : std::pow((w.sph.Radius() + opposite.sph.Radius()) / 2 / w.sph.Radius(), 2);
    if (std::fabs(face_props.Mass() * ratio - box_props.Mass()) <= 1e-9 * box_props.Mass()) return face;
    const double radius = w.cylinder ? (w.cyl.Radius() + opposite.cyl.Radius()) / 2
                                     : (w.sph.Radius() + opposite.sph.Radius()) / 2;
    for (const double by : {-gap / 2, gap / 2}) {
        const TopoDS_Face traced = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Face {
            BRepOffset_MakeSimpleOffset made(TopoDS::Face(BRepBuilderAPI_Copy(f).Shape()), by);
            made.Perform();
            if (!made.IsDone()) return TopoDS_Face();
            TopExp_Explorer fe(made.GetResultShape(), TopAbs_FACE);
            if (!fe.More()) return TopoDS_Face();
            const BRepAdaptor_Surface on(TopoDS::Face(fe.Current()), false);
            const bool fits = (w.cylinder && on.GetType() == GeomAbs_Cylinder &&
                               std::fabs(on.Cylinder().Radius() - radius) <= kLinear) ||
                              (w.sphere && on.GetType() == GeomAbs_Sphere &&
                               std::fabs(on.Sphere().Radius() - radius) <= kLinear);
            return fits ? TopoDS::Face(fe.Current()) : TopoDS_Face();
        });
        if (!traced.IsNull()) return traced;
    }
    return face;
}

// The solid the opposite face sweeps across the wall: its simple offset
// by the wall's thickness towards the other side, closed at its edges.
TopoDS_Shape across_of(const Call& call, const TopoDS_Face& face, double gap) {
    // A copy: the boolean below must leave the body's own edges as they are.
    const TopoDS_Face opposite = TopoDS::Face(BRepBuilderAPI_Copy(face).Shape());
    const std::vector<Sample> inside = samples_of(opposite, 5);
    const Wall w = wall_of(opposite);
    // A plane's is first tried as the prism behind it, whose sides keep the
    // face's own curves (lines, circles) exactly; then the simple offsets.
    for (const int way : {0, -1, 1}) {
        if (way == 0 && !w.plane) continue;
        const TopoDS_Shape solid = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
            if (way == 0) {
                BRepPrimAPI_MakePrism made(opposite, gp_Vec(w.normal) * -gap);
                return made.IsDone() ? made.Shape() : TopoDS_Shape();
            }
            BRepOffset_MakeSimpleOffset made(opposite, way * gap);
            made.SetBuildSolidFlag(true);
            made.Perform();
            return made.IsDone() ? made.GetResultShape() : TopoDS_Shape();
        });
        if (solid.IsNull()) continue;
        // It lies behind the face: a point half a thickness behind it is in.
        for (const Sample& s : inside) {
            BRepClass3d_SolidClassifier in(solid, s.p.Translated(gp_Vec(s.n) * (-gap / 2)), kLinear);
            if (in.State() == TopAbs_IN) return solid;
        }
    }
    call.fail(KERNEL_ERR_NOT_DONE, "the opposite face cannot be carried across the wall");
}

// Of the halfway faces, the part that lies across from the opposite faces:
// inside the solids they sweep across the wall; for cones (whose sides end
// across the axis, not along their normals), on the opposite faces' own
// halfway faces. Pieces cut apart by the seams between opposite faces are
// made one again.
TopoDS_Shape overlap_of(const Call& call, const TopoDS_Shape& faces, const Wall& first,
                        const std::vector<Wall>& opposite, double gap) {
    TopoDS_Shape across;
    for (const Wall& o : opposite) {
        const TopoDS_Shape one = o.cone ? TopoDS_Shape(halfway(call, o.face, first)) : across_of(call, o.face, gap);
        if (across.IsNull()) {
            across = one;
            continue;
        }
        across = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
            BRepAlgoAPI_Fuse fuse(across, one);
            return fuse.IsDone() && !fuse.HasErrors() ? fuse.Shape() : TopoDS_Shape();
        });
        if (across.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the opposite faces cannot be joined");
    }
    const TopoDS_Shape common = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
        BRepAlgoAPI_Common c(faces, across);
        if (!c.IsDone() || c.HasErrors()) return TopoDS_Shape();
        if (opposite.size() < 2) return c.Shape();
        ShapeUpgrade_UnifySameDomain unify(c.Shape(), true, true, false);
        unify.Build();
        return unify.Shape();
    });
    if (common.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the midsurface cannot be cut to the opposite faces");
    GProp_GProps g;
    BRepGProp::SurfaceProperties(common, g);
    if (!(g.Mass() > kLinear)) call.fail(KERNEL_ERR_DEGENERATE, "the sides of the wall do not overlap");
    return common;
}

// Whether face a lies across the wall from the wall b over some of its
// area (gap: the wall's thickness): its halfway face shares area with what
// b sweeps across the wall (cones: with b's own halfway face).
bool lie_across(const Call& call, const TopoDS_Face& a, const Wall& b, double gap) {
    const Wall wa = wall_of(a);
    const TopoDS_Shape mid = halfway(call, a, b);
    const TopoDS_Shape across = b.cone ? TopoDS_Shape(halfway(call, b.face, wa)) : across_of(call, b.face, gap);
    const TopoDS_Shape common = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
        BRepAlgoAPI_Common c(mid, across);
        return c.IsDone() && !c.HasErrors() ? c.Shape() : TopoDS_Shape();
    });
    if (common.IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "the faces cannot be compared across the wall");
    GProp_GProps g;
    BRepGProp::SurfaceProperties(common, g);
    return g.Mass() > kLinear;
}

// The faces as a sheet: one shell of each set of faces joined along
// edges; several shells (a span that falls apart into pieces) in a
// compound.
TopoDS_Shape shell_of(const TopoDS_Shape& faces) {
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(faces, TopAbs_FACE, all);
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edges;
    TopExp::MapShapesAndAncestors(faces, TopAbs_EDGE, TopAbs_FACE, faces_of_edges);
    std::vector<int> piece(all.Extent() + 1, 0);
    int pieces = 0;
    for (int i = 1; i <= all.Extent(); ++i) {
        if (piece[i]) continue;
        piece[i] = ++pieces;
        std::vector<int> open{i};
        while (!open.empty()) {
            const int f = open.back();
            open.pop_back();
            for (TopExp_Explorer e(all(f), TopAbs_EDGE); e.More(); e.Next())
                for (const TopoDS_Shape& g : faces_of_edges.FindFromKey(e.Current()))
                    if (const int j = all.FindIndex(g); j && !piece[j]) {
                        piece[j] = pieces;
                        open.push_back(j);
                    }
        }
    }
    BRep_Builder b;
    std::vector<TopoDS_Shell> shells(std::max(pieces, 1));
    for (TopoDS_Shell& shell : shells) b.MakeShell(shell);
    for (int i = 1; i <= all.Extent(); ++i) b.Add(shells[piece[i] - 1], all(i));
    if (pieces <= 1) return shells[0];
    TopoDS_Compound sheet;
    b.MakeCompound(sheet);
    for (const TopoDS_Shell& shell : shells) b.Add(sheet, shell);
    return sheet;
}

gp_Pnt centre_of(const TopoDS_Shape& s) {
    GProp_GProps g;
    BRepGProp::SurfaceProperties(s, g);
    return g.CentreOfMass();
}

// The pieces that carry the planar face out to the planes of the
// neighbours it nearly meets.
std::vector<TopoDS_Face> growth_of(const TopoDS_Face& face, const std::vector<TopoDS_Shape>& others, double reach) {
    std::vector<TopoDS_Face> out;
    const Wall w = wall_of(face);
    if (!w.plane) return out;
    const gp_Pnt c = centre_of(face);
    for (const TopoDS_Shape& other : others)
        for (TopExp_Explorer oe(other, TopAbs_FACE); oe.More(); oe.Next()) {
            const Wall n = wall_of(TopoDS::Face(oe.Current()));
            if (!n.plane || w.normal.IsParallel(n.normal, kAngular)) continue;
            const gp_Dir along = w.normal.Crossed(n.normal);
            for (TopExp_Explorer ee(face, TopAbs_EDGE); ee.More(); ee.Next()) {
                const TopoDS_Edge e = TopoDS::Edge(ee.Current());
                TopoDS_Vertex v0, v1;
                TopExp::Vertices(e, v0, v1);
                if (v0.IsNull() || v1.IsNull()) continue;
                const gp_Pnt p = BRep_Tool::Pnt(v0), q = BRep_Tool::Pnt(v1);
                if (p.Distance(q) < kLinear) continue;
                const gp_Dir run(gp_Vec(p, q));
                if (!run.IsParallel(along, 1e-6)) continue;
                const double dp = n.pln.Distance(p);
                if (dp < kLinear || dp > reach) continue;
                // Across the edge in the sheet's plane, towards the neighbour.
                gp_Dir out_dir = w.normal.Crossed(run);
                const double towards = gp_Vec(out_dir).Dot(gp_Vec(n.normal)) *
                                       gp_Vec(n.pln.Location(), p).Dot(gp_Vec(n.normal));
                if (towards > 0) out_dir.Reverse();
                const gp_Pnt mid((p.XYZ() + q.XYZ()) / 2);
                if (gp_Vec(c, mid).Dot(gp_Vec(out_dir)) <= 0) continue;  // the edge faces away
                const double cosine = std::fabs(gp_Vec(out_dir).Dot(gp_Vec(n.normal)));
                if (cosine < kAngular) continue;
                const gp_Vec step = gp_Vec(out_dir) * (dp / cosine);
                const gp_Pnt p2 = p.Translated(step), q2 = q.Translated(step);
                // The neighbour's sheet lies near the line met.
                BRepBuilderAPI_MakePolygon line(p2, q2);
                BRepExtrema_DistShapeShape near(line.Shape(), oe.Current());
                if (!near.IsDone() || near.Value() > reach) continue;
                BRepBuilderAPI_MakePolygon quad(p, q, q2, p2, true);
                BRepBuilderAPI_MakeFace piece(w.pln, quad.Wire(), true);
                if (piece.IsDone()) out.push_back(piece.Face());
            }
        }
    return out;
}

// ---- growth across curved surfaces ----

// The sample points of an edge (its ends and three between).
std::vector<gp_Pnt> points_of(const TopoDS_Edge& e) {
    std::vector<gp_Pnt> out;
    const BRepAdaptor_Curve c(e);
    for (int i = 0; i <= 4; ++i) out.push_back(c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * i / 4));
    return out;
}

// The surface of the face, without its trimming, and the lengths that one
// unit of each parameter spans at the middle of the parameter box.
Handle(Geom_Surface) basis_of(const TopoDS_Face& face) {
    TopLoc_Location at;
    Handle(Geom_Surface) s = BRep_Tool::Surface(face, at);
    if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) s = t->BasisSurface();
    if (!at.IsIdentity()) s = Handle(Geom_Surface)::DownCast(s->Transformed(at.Transformation()));
    return s;
}
std::pair<double, double> scales_of(const Handle(Geom_Surface)& s, double u, double v) {
    gp_Pnt p;
    gp_Vec du, dv;
    s->D1(u, v, p, du, dv);
    return {std::max(du.Magnitude(), 1e-12), std::max(dv.Magnitude(), 1e-12)};
}

// A face of the face's surface over its parameter box grown by `by` (as a
// length) on every side: a periodic direction at most one period, bounded
// surfaces to their bounds, a B-surface extended past its ends. Null when
// the surface cannot be grown.
TopoDS_Face extended_face(const TopoDS_Face& face, double by) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    Handle(Geom_Surface) s = basis_of(face);
    if (auto b = Handle(Geom_BSplineSurface)::DownCast(s)) {
        Handle(Geom_BoundedSurface) e = Handle(Geom_BoundedSurface)::DownCast(b->Copy());
        for (const bool in_u : {true, false})
            for (const bool after : {true, false}) GeomLib::ExtendSurfByLength(e, by, 1, in_u, after);
        e->Bounds(u0, u1, v0, v1);
        BRepBuilderAPI_MakeFace made(e, u0, u1, v0, v1, kLinear);
        return made.IsDone() ? made.Face() : TopoDS_Face();
    }
    const auto [su, sv] = scales_of(s, (u0 + u1) / 2, (v0 + v1) / 2);
    const auto grow = [](double& a, double& b, double d, bool periodic, double period, double lo, double hi) {
        a -= d;
        b += d;
        if (periodic && b - a > period) {
            const double c = (a + b) / 2;
            a = c - period / 2;
            b = c + period / 2;
        }
        a = std::max(a, lo);
        b = std::min(b, hi);
    };
    double bu0 = 0, bu1 = 0, bv0 = 0, bv1 = 0;
    s->Bounds(bu0, bu1, bv0, bv1);
    grow(u0, u1, by / su, s->IsUPeriodic(), s->IsUPeriodic() ? s->UPeriod() : 0, bu0, bu1);
    grow(v0, v1, by / sv, s->IsVPeriodic(), s->IsVPeriodic() ? s->VPeriod() : 0, bv0, bv1);
    BRepBuilderAPI_MakeFace made(s, u0, u1, v0, v1, kLinear);
    return made.IsDone() ? made.Face() : TopoDS_Face();
}

// The strip beyond a boundary curve of a curved face that runs along
// neither parameter: the curve carried along the parameter it runs across
// (it runs along the other one way, as one over the other; else null),
// `length` far, away from the face: the quads of the surface between the
// curve and the curve moved along that parameter, one for each half of
// the curve (so that a closed curve round a periodic surface makes two
// quads that each stay within a period). A B-surface is extended past its
// end on that side.
TopoDS_Shape strip_across(const TopoDS_Face& face, const Handle(Geom2d_Curve)& c, double f, double l,
                          Handle(Geom_Surface) s, double length) {
    constexpr int kSteps = 32;
    std::vector<gp_Pnt2d> uv;
    for (int i = 0; i <= kSteps; ++i) uv.push_back(c->Value(f + (l - f) * i / kSteps));
    const gp_Pnt2d pm = c->Value((f + l) / 2);
    double lo_u = 1e300, hi_u = -1e300, lo_v = 1e300, hi_v = -1e300;
    for (const gp_Pnt2d& p : uv) {
        lo_u = std::min(lo_u, p.X()), hi_u = std::max(hi_u, p.X());
        lo_v = std::min(lo_v, p.Y()), hi_v = std::max(hi_v, p.Y());
    }
    auto [su, sv] = scales_of(s, pm.X(), pm.Y());
    const bool along_u = (hi_u - lo_u) * su >= (hi_v - lo_v) * sv;  // carried along v
    // One way along the parameter it runs along.
    const auto runs = [&](const gp_Pnt2d& p) { return along_u ? p.X() : p.Y(); };
    const double way = runs(uv.back()) - runs(uv.front());
    for (int i = 1; i <= kSteps; ++i)
        if ((runs(uv[i]) - runs(uv[i - 1])) * way <= 0) return {};
    // The side away from the face.
    const double scale = along_u ? sv : su;
    const gp_Vec2d unit = along_u ? gp_Vec2d(0, 1) : gp_Vec2d(1, 0);
    BRepClass_FaceClassifier inside(face, pm.Translated(unit * (1e-4 * length / scale)), kLinear);
    const double side = inside.State() == TopAbs_IN ? -1 : 1;
    if (auto b = Handle(Geom_BSplineSurface)::DownCast(s)) {
        Handle(Geom_BoundedSurface) ext = Handle(Geom_BoundedSurface)::DownCast(b->Copy());
        GeomLib::ExtendSurfByLength(ext, length, 1, !along_u, side > 0);
        if (ext->Value(pm.X(), pm.Y()).Distance(s->Value(pm.X(), pm.Y())) > kLinear) return {};
        s = ext;
        std::tie(su, sv) = scales_of(s, pm.X(), pm.Y());
    }
    double d = length / (along_u ? sv : su);
    // Within the surface's bounds across a direction that is not periodic.
    double bu0 = 0, bu1 = 0, bv0 = 0, bv1 = 0;
    s->Bounds(bu0, bu1, bv0, bv1);
    if (along_u && !s->IsVPeriodic()) d = std::min(d, side > 0 ? bv1 - hi_v : lo_v - bv0);
    if (!along_u && !s->IsUPeriodic()) d = std::min(d, side > 0 ? bu1 - hi_u : lo_u - bu0);
    if (d <= kLinear) return {};
    const gp_Vec2d shift = unit * (side * d);
    BRep_Builder builder;
    TopoDS_Compound strip;
    builder.MakeCompound(strip);
    const double m = (f + l) / 2;
    for (const auto& [a, b] : {std::pair{f, m}, std::pair{m, l}}) {
        const gp_Pnt2d pa = c->Value(a), pb = c->Value(b);
        const gp_Pnt2d qa = pa.Translated(shift), qb = pb.Translated(shift);
        const Handle(Geom2d_Curve) moved = Handle(Geom2d_Curve)::DownCast(c->Translated(shift));
        const TopoDS_Vertex va = BRepBuilderAPI_MakeVertex(s->Value(pa.X(), pa.Y())).Vertex();
        const TopoDS_Vertex vb = BRepBuilderAPI_MakeVertex(s->Value(pb.X(), pb.Y())).Vertex();
        const TopoDS_Vertex wa = BRepBuilderAPI_MakeVertex(s->Value(qa.X(), qa.Y())).Vertex();
        const TopoDS_Vertex wb = BRepBuilderAPI_MakeVertex(s->Value(qb.X(), qb.Y())).Vertex();
        const auto line = [&](const gp_Pnt2d& p, const gp_Pnt2d& q, const TopoDS_Vertex& vp, const TopoDS_Vertex& vq) {
            const Handle(Geom2d_Line) g = new Geom2d_Line(p, gp_Dir2d(gp_Vec2d(p, q)));
            return BRepBuilderAPI_MakeEdge(g, s, vp, vq, 0, p.Distance(q));
        };
        BRepBuilderAPI_MakeEdge near_edge(c, s, va, vb, a, b), far_edge(moved, s, wa, wb, a, b);
        BRepBuilderAPI_MakeEdge up_b = line(pb, qb, vb, wb), up_a = line(pa, qa, va, wa);
        if (!near_edge.IsDone() || !far_edge.IsDone() || !up_a.IsDone() || !up_b.IsDone()) return {};
        for (const TopoDS_Edge& edge : {near_edge.Edge(), far_edge.Edge(), up_a.Edge(), up_b.Edge()})
            BRepLib::BuildCurves3d(edge);
        // Round the quad a -> b -> b' -> a', counter-clockwise in the
        // parameters (the face's inside on the left).
        const bool counter = gp_Vec2d(pa, pb).Crossed(shift) > 0;
        BRepBuilderAPI_MakeWire wire;
        wire.Add(near_edge.Edge());
        wire.Add(up_b.Edge());
        wire.Add(TopoDS::Edge(far_edge.Edge().Reversed()));
        wire.Add(TopoDS::Edge(up_a.Edge().Reversed()));
        if (!wire.IsDone()) return {};
        TopoDS_Wire round = wire.Wire();
        if (!counter) round.Reverse();
        BRepBuilderAPI_MakeFace made(s, round, true);
        if (!made.IsDone()) return {};
        TopoDS_Face quad = made.Face();
        BRepLib::BuildCurves3d(quad);
        builder.Add(strip, quad);
    }
    return strip;
}

// The strip of the face's surface beyond its boundary edge, `length` wide:
// on a plane, the edge (any curve) carried out across the plane by its
// offset (a closed edge: the ring between it and its offset); on a curved
// surface, an edge running along one parameter carried on along the
// other. Null for other edges.
TopoDS_Shape strip_beyond(const TopoDS_Face& face, const TopoDS_Edge& e, double length) {
    double f = 0, l = 0;
    const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, face, f, l);
    if (c.IsNull()) return {};
    const gp_Pnt2d p0 = c->Value(f), p1 = c->Value(l), pm = c->Value((f + l) / 2);
    const BRepAdaptor_Surface surface(face, false);
    if (surface.GetType() == GeomAbs_Plane) {
        // The plane's parameters keep lengths: offset the curve in them,
        // to the side away from the face.
        gp_Pnt2d at;
        gp_Vec2d t;
        c->D1((f + l) / 2, at, t);
        if (t.Magnitude() < kLinear) return {};
        const gp_Vec2d left(-t.Y() / t.Magnitude(), t.X() / t.Magnitude());
        BRepClass_FaceClassifier inside(face, at.Translated(left * (1e-4 * length)), kLinear);
        const double side = inside.State() == TopAbs_IN ? -1 : 1;  // +1: the left is outside
        const Handle(Geom2d_TrimmedCurve) trimmed = new Geom2d_TrimmedCurve(c, f, l);
        Handle(Geom2d_OffsetCurve) off = new Geom2d_OffsetCurve(trimmed, length);
        if (off->Value((f + l) / 2).Distance(at.Translated(left * (side * length))) > 1e-6 * length)
            off = new Geom2d_OffsetCurve(trimmed, -length);
        const gp_Pln pln = surface.Plane();
        const Handle(Geom_Surface) on = new Geom_Plane(pln);
        const auto edge_of = [&](const Handle(Geom2d_Curve)& curve) {
            TopoDS_Edge made = BRepBuilderAPI_MakeEdge(curve, on, f, l).Edge();
            BRepLib::BuildCurves3d(made);
            return made;
        };
        const TopoDS_Edge inner = edge_of(c), outer = edge_of(off);
        if (p0.Distance(p1) < kLinear) {
            // A closed edge: the ring between the two loops.
            const TopoDS_Face a = BRepBuilderAPI_MakeFace(pln, BRepBuilderAPI_MakeWire(inner).Wire(), true).Face();
            // The offset of a curve whose ends meet at a corner (a
            // B-spline not smooth where it closes) leaves a gap: a line
            // closes it.
            BRepBuilderAPI_MakeWire loop(outer);
            TopoDS_Vertex o0, o1;
            TopExp::Vertices(outer, o0, o1);
            if (!o0.IsSame(o1) && BRep_Tool::Pnt(o0).Distance(BRep_Tool::Pnt(o1)) > kLinear) {
                BRepBuilderAPI_MakeEdge closing(o1, o0);
                if (closing.IsDone()) loop.Add(closing.Edge());
            }
            if (!loop.IsDone()) return {};
            const TopoDS_Face b = BRepBuilderAPI_MakeFace(pln, loop.Wire(), true).Face();
            GProp_GProps ga, gb;
            BRepGProp::SurfaceProperties(a, ga);
            BRepGProp::SurfaceProperties(b, gb);
            BRepAlgoAPI_Cut ring(ga.Mass() > gb.Mass() ? a : b, ga.Mass() > gb.Mass() ? b : a);
            return ring.IsDone() && !ring.HasErrors() ? ring.Shape() : TopoDS_Shape();
        }
        TopoDS_Vertex i0, i1, o0, o1;
        TopExp::Vertices(inner, i0, i1);
        TopExp::Vertices(outer, o0, o1);
        BRepBuilderAPI_MakeWire wire(inner, BRepBuilderAPI_MakeEdge(i1, o1).Edge(), outer,
                                     BRepBuilderAPI_MakeEdge(o0, i0).Edge());
        if (!wire.IsDone()) return {};
        BRepBuilderAPI_MakeFace made(pln, wire.Wire(), true);
        return made.IsDone() ? made.Face() : TopoDS_Face();
    }
    // A curved surface: the edge along one parameter, at an end of the box.
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    Handle(Geom_Surface) s = basis_of(face);
    const double eps = 1e-9 * std::max(1.0, std::fabs(p0.X()) + std::fabs(p0.Y()));
    const bool u_iso = std::fabs(p0.X() - p1.X()) < eps && std::fabs(pm.X() - p0.X()) < eps;
    const bool v_iso = std::fabs(p0.Y() - p1.Y()) < eps && std::fabs(pm.Y() - p0.Y()) < eps;
    if (u_iso && v_iso) return {};
    if (!u_iso && !v_iso) return strip_across(face, c, f, l, s, length);
    if (auto b = Handle(Geom_BSplineSurface)::DownCast(s)) {
        // Carried on over the B-surface extended along that end; its own
        // parameters keep their points.
        Handle(Geom_BoundedSurface) ext = Handle(Geom_BoundedSurface)::DownCast(b->Copy());
        const double at = u_iso ? p0.X() : p0.Y();
        const bool after = u_iso ? std::fabs(at - u1) < 1e-7 : std::fabs(at - v1) < 1e-7;
        GeomLib::ExtendSurfByLength(ext, length, 1, u_iso, after);
        if (ext->Value(pm.X(), pm.Y()).Distance(s->Value(pm.X(), pm.Y())) > kLinear) return {};
        s = ext;
    }
    const auto [su, sv] = scales_of(s, pm.X(), pm.Y());
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;  // the strip's box
    double bu0 = 0, bu1 = 0, bv0 = 0, bv1 = 0;
    s->Bounds(bu0, bu1, bv0, bv1);
    if (u_iso) {
        double d = length / su;
        if (s->IsUPeriodic()) d = std::min(d, s->UPeriod() - (u1 - u0) - 1e-9);
        if (d <= kLinear) return {};
        b0 = std::min(p0.Y(), p1.Y());
        b1 = std::max(p0.Y(), p1.Y());
        if (std::fabs(p0.X() - u0) < 1e-7) a0 = std::max(p0.X() - d, s->IsUPeriodic() ? -1e100 : bu0), a1 = p0.X();
        else if (std::fabs(p0.X() - u1) < 1e-7) a0 = p0.X(), a1 = std::min(p0.X() + d, s->IsUPeriodic() ? 1e100 : bu1);
        else return {};
    } else {
        double d = length / sv;
        if (s->IsVPeriodic()) d = std::min(d, s->VPeriod() - (v1 - v0) - 1e-9);
        if (d <= kLinear) return {};
        a0 = std::min(p0.X(), p1.X());
        a1 = std::max(p0.X(), p1.X());
        if (std::fabs(p0.Y() - v0) < 1e-7) b0 = std::max(p0.Y() - d, s->IsVPeriodic() ? -1e100 : bv0), b1 = p0.Y();
        else if (std::fabs(p0.Y() - v1) < 1e-7) b0 = p0.Y(), b1 = std::min(p0.Y() + d, s->IsVPeriodic() ? 1e100 : bv1);
        else return {};
    }
    if (a1 - a0 < 1e-12 || b1 - b0 < 1e-12) return {};
    BRepBuilderAPI_MakeFace made(s, a0, a1, b0, b1, kLinear);
    return made.IsDone() ? made.Face() : TopoDS_Face();
}

// The piece that carries the face across its boundary edge to the nearest
// neighbouring face (not both planes: growth_of meets those) whose surface
// the whole edge lies within `reach` of: the strip beyond the edge split by
// the neighbour's surface, the part that holds the edge, with the
// neighbour's sheet within `reach` of it. Null for none.
TopoDS_Shape curved_growth(const TopoDS_Face& face, const TopoDS_Edge& e, const std::vector<TopoDS_Shape>& others,
                           double reach) {
    const bool planar = wall_of(face).plane;
    const double length = 4 * reach;
    const std::vector<gp_Pnt> points = points_of(e);
    TopoDS_Shape strip;
    TopoDS_Shape best;
    double best_area = 0;
    for (const TopoDS_Shape& other : others)
        for (TopExp_Explorer oe(other, TopAbs_FACE); oe.More(); oe.Next()) {
            const TopoDS_Face n = TopoDS::Face(oe.Current());
            if (planar && wall_of(n).plane) continue;
            const TopoDS_Face tool = extended_face(n, length + reach);
            if (tool.IsNull()) continue;
            const Handle(Geom_Surface) ts = BRep_Tool::Surface(tool);
            double far = 0;
            for (const gp_Pnt& p : points) {
                GeomAPI_ProjectPointOnSurf on(p, ts);
                far = std::max(far, on.NbPoints() > 0 ? on.LowerDistance() : 2 * reach + 1);
            }
            if (far > reach || far < kLinear) continue;
            if (strip.IsNull()) strip = strip_beyond(face, e, length);
            if (strip.IsNull()) return {};
            BRepAlgoAPI_Splitter split;
            TopTools_ListOfShape arguments, tools;
            arguments.Append(strip);
            tools.Append(tool);
            split.SetArguments(arguments);
            split.SetTools(tools);
            split.Build();
            if (!split.IsDone() || split.HasErrors()) continue;
            // The pieces that hold the edge (a strip of several quads: one
            // piece of each).
            int pieces = 0, holding = 0;
            BRep_Builder builder;
            TopoDS_Compound held;
            builder.MakeCompound(held);
            for (TopExp_Explorer pe(split.Shape(), TopAbs_FACE); pe.More(); pe.Next()) {
                ++pieces;
                for (int k = 1; k <= 3; ++k) {
                    BRepExtrema_DistShapeShape d(pe.Current(), BRepBuilderAPI_MakeVertex(points[k]).Vertex());
                    if (d.IsDone() && d.Value() <= 1e-6) {
                        builder.Add(held, pe.Current());
                        ++holding;
                        break;
                    }
                }
            }
            int quads = 0;
            for (TopExp_Explorer qe(strip, TopAbs_FACE); qe.More(); qe.Next()) ++quads;
            // Each quad of the strip reaches the neighbour: some of it lies past.
            if (holding == 0 || pieces - holding < quads) continue;
            BRepExtrema_DistShapeShape near(held, n);
            if (!near.IsDone() || near.Value() > reach) continue;
            GProp_GProps g;
            BRepGProp::SurfaceProperties(held, g);
            if (best.IsNull() || g.Mass() < best_area) {
                best = held;
                best_area = g.Mass();
            }
        }
    return best;
}

// The pieces that carry the face out to the curved neighbours it nearly
// meets, and a curved face out to any neighbour: over the sheet's free
// edges (no seams, no edges between its own faces).
std::vector<TopoDS_Shape> curved_growth_of(const TopoDS_Shape& sheet, const TopoDS_Face& face,
                                           const std::vector<TopoDS_Shape>& others, double reach) {
    std::vector<TopoDS_Shape> out;
    TopTools_IndexedDataMapOfShapeListOfShape faces_of_edges;
    TopExp::MapShapesAndAncestors(sheet, TopAbs_EDGE, TopAbs_FACE, faces_of_edges);
    for (TopExp_Explorer ee(face, TopAbs_EDGE); ee.More(); ee.Next()) {
        const TopoDS_Edge e = TopoDS::Edge(ee.Current());
        if (BRep_Tool::Degenerated(e) || BRep_Tool::IsClosed(e, face)) continue;
        if (const int i = faces_of_edges.FindIndex(e); i == 0 || faces_of_edges(i).Extent() != 1) continue;
        const TopoDS_Shape g = curved_growth(face, e, others, reach);
        if (!g.IsNull()) out.push_back(g);
    }
    return out;
}

// How far the face reaches to either side of the plane (its signed
// distances along the plane's normal, lowest and highest): a planar face
// by its vertices, a curved one by its tight box in the plane's frame.
std::pair<double, double> reach_across(const TopoDS_Shape& face, bool planar, const gp_Pln& pln, const gp_Dir& normal) {
    double lo = 0, hi = 0;
    if (planar) {
        for (TopExp_Explorer ve(face, TopAbs_VERTEX); ve.More(); ve.Next()) {
            const double d = gp_Vec(pln.Location(), BRep_Tool::Pnt(TopoDS::Vertex(ve.Current()))).Dot(gp_Vec(normal));
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        return {lo, hi};
    }
    // Brought into a frame whose z runs along the normal from the plane.
    gp_Trsf to;
    to.SetTransformation(gp_Ax3(pln.Location(), normal));
    Bnd_Box bounds;
    BRepBndLib::AddOptimal(BRepBuilderAPI_Transform(face, to, true).Shape(), bounds, false, false);
    if (bounds.IsVoid()) return {0, 0};
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    bounds.Get(x0, y0, z0, x1, y1, z1);
    return {std::min(z0, 0.0), std::max(z1, 0.0)};
}

// Points along the edges of the shape (each edge's ends and three between).
std::vector<gp_Pnt> points_along(const TopoDS_Shape& s) {
    std::vector<gp_Pnt> out;
    for (TopExp_Explorer ee(s, TopAbs_EDGE); ee.More(); ee.Next()) {
        const TopoDS_Edge e = TopoDS::Edge(ee.Current());
        if (BRep_Tool::Degenerated(e)) continue;
        const std::vector<gp_Pnt> p = points_of(e);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A point of the piece of sheet: on a planar piece its centre, on a
// curved one (whose centre may lie off it, on a tube's axis) the point of
// the piece nearest its centre.
gp_Pnt point_on(const TopoDS_Shape& piece, bool planar) {
    const gp_Pnt c = centre_of(piece);
    if (planar) return c;
    BRepExtrema_DistShapeShape near(BRepBuilderAPI_MakeVertex(c).Vertex(), piece);
    return near.IsDone() && near.NbSolution() > 0 ? near.PointOnShape2(1) : c;
}

// The face (or its pieces) cut back where it runs past the surface of the
// curved neighbour n: the face split by n's surface (extended past n
// across the whole face), when the crossing lies within `reach` of n, the
// pieces that reach at most `reach` from the surface go while another
// reaches further (a stub), or, given the solid, the pieces that leave it
// (their point nearest their centre outside) while another stays in it
// (an overshoot). Answers the pieces kept, or the shape as it was.
TopoDS_Shape cut_at_surface(const TopoDS_Shape& out, bool planar, const TopoDS_Face& n, double reach,
                            const TopoDS_Shape& solid) {
    BRepExtrema_DistShapeShape near(out, n);
    if (!near.IsDone() || near.Value() > reach) return out;
    Bnd_Box bounds;
    BRepBndLib::Add(out, bounds);
    const TopoDS_Face tool = extended_face(n, std::sqrt(bounds.SquareExtent()) + reach);
    if (tool.IsNull()) return out;
    BRepAlgoAPI_Splitter split;
    TopTools_ListOfShape arguments, tools;
    arguments.Append(out);
    tools.Append(tool);
    split.SetArguments(arguments);
    split.SetTools(tools);
    split.Build();
    if (!split.IsDone() || split.HasErrors()) return out;
    GProp_GProps whole;
    BRepGProp::SurfaceProperties(out, whole);
    std::vector<TopoDS_Shape> pieces;
    for (TopExp_Explorer pe(split.Shape(), TopAbs_FACE); pe.More(); pe.Next()) {
        GProp_GProps g;
        BRepGProp::SurfaceProperties(pe.Current(), g);
        if (g.Mass() <= 1e-9 * whole.Mass()) return out;  // a sliver: the surface runs along an edge
        pieces.push_back(pe.Current());
    }
    if (pieces.size() < 2) return out;
    // The neighbour's sheet passes along the crossing.
    BRepAlgoAPI_Section crossing(out, tool, true);
    if (!crossing.IsDone() || crossing.HasErrors()) return out;
    const std::vector<gp_Pnt> along = points_along(crossing.Shape());
    if (along.empty()) return out;
    for (const gp_Pnt& p : along) {
        BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(p).Vertex(), n);
        if (!d.IsDone() || d.Value() > reach) return out;
    }
    const Handle(Geom_Surface) ts = BRep_Tool::Surface(tool);
    std::vector<bool> goes(pieces.size(), false);
    bool stub = false, longer = false;
    std::vector<bool> short_piece(pieces.size(), false);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        double far = 0;
        for (const gp_Pnt& p : points_along(pieces[i])) {
            GeomAPI_ProjectPointOnSurf on(p, ts);
            far = std::max(far, on.NbPoints() > 0 ? on.LowerDistance() : 2 * reach + 1);
        }
        short_piece[i] = far <= reach;
        (short_piece[i] ? stub : longer) = true;
    }
    if (stub && longer) {
        goes = short_piece;
    } else if (!solid.IsNull()) {
        bool leaves = false, stays = false;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            BRepClass3d_SolidClassifier in(solid, point_on(pieces[i], planar), kLinear);
            goes[i] = in.State() == TopAbs_OUT;
            (goes[i] ? leaves : stays) = true;
        }
        if (!leaves || !stays) return out;
    } else {
        return out;
    }
    BRep_Builder b;
    TopoDS_Compound kept;
    b.MakeCompound(kept);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (!goes[i]) b.Add(kept, pieces[i]);
    return kept;
}

// The face cut back to the neighbours' midsurfaces it runs past (curved
// neighbours by cut_at_surface); to a planar neighbour's:
// where a neighbour's plane crosses it and the neighbour's sheet passes
// along the crossing (within reach of it), the side that reaches at most
// `reach` beyond the plane (a stub, while the other side reaches further)
// goes. A planar face is cut by the planes it is not parallel to; a curved
// face (cylinder, cone, sphere, B-surface) by any plane, its crossing
// sampled along its curves. Answers the face's pieces, or the face as it
// was.
TopoDS_Shape cut_back(const TopoDS_Face& face, const std::vector<TopoDS_Shape>& others, double reach,
                      const TopoDS_Shape& solid) {
    TopoDS_Shape out = face;
    const Wall w = wall_of(face);
    // A curved face's box is tight to a little more than the linear
    // tolerance: a sheet grown onto the plane does not cross it.
    const double crossing_tolerance = w.plane ? kLinear : 1e-6;
    for (const TopoDS_Shape& other : others)
        for (TopExp_Explorer oe(other, TopAbs_FACE); oe.More(); oe.Next()) {
            const Wall n = wall_of(TopoDS::Face(oe.Current()));
            if (!n.plane) {
                out = cut_at_surface(out, w.plane, TopoDS::Face(oe.Current()), reach, solid);
                continue;
            }
            if (w.plane && w.normal.IsParallel(n.normal, kAngular)) continue;
            // How far the face reaches to each side of the neighbour's plane.
            auto [lo, hi] = reach_across(out, w.plane, n.pln, n.normal);
            if (!(lo < -crossing_tolerance && hi > crossing_tolerance)) continue;
            bool ahead = hi <= reach && -lo > reach, behind = -lo <= reach && hi > reach;
            if (!ahead && !behind && solid.IsNull()) continue;
            BRepAlgoAPI_Section crossing(out, n.pln, true);
            if (!crossing.IsDone() || crossing.HasErrors()) continue;
            std::vector<gp_Pnt> along;
            if (w.plane)
                for (TopExp_Explorer ve(crossing.Shape(), TopAbs_VERTEX); ve.More(); ve.Next())
                    along.push_back(BRep_Tool::Pnt(TopoDS::Vertex(ve.Current())));
            else
                along = points_along(crossing.Shape());
            bool passes = false;
            for (const gp_Pnt& p : along) {
                BRepExtrema_DistShapeShape near(BRepBuilderAPI_MakeVertex(p).Vertex(), oe.Current());
                passes = near.IsDone() && near.Value() <= reach;
                if (!passes) break;
            }
            if (!passes) continue;
            // A box on one side of the plane, wider than the face.
            const auto box_towards = [&](const gp_Dir& towards) {
                Bnd_Box bounds;
                BRepBndLib::Add(out, bounds);
                const double size = 4 * std::sqrt(bounds.SquareExtent()) + 4 * reach;
                // The face's centre brought onto the plane.
                const gp_Pnt c = centre_of(out);
                const gp_Pnt at =
                    c.Translated(gp_Vec(n.normal) * -gp_Vec(n.pln.Location(), c).Dot(gp_Vec(n.normal)));
                gp_Ax2 frame(at, towards);
                const gp_Pnt corner = at.Translated(gp_Vec(frame.XDirection()) * (-size / 2) +
                                                    gp_Vec(frame.YDirection()) * (-size / 2));
                return BRepPrimAPI_MakeBox(gp_Ax2(corner, towards, frame.XDirection()), size, size, size).Shape();
            };
            if (!ahead && !behind) {
                // Longer than the reach: an overshoot when it leaves the
                // body while the other side stays in it.
                const auto leaves = [&](const gp_Dir& towards) {
                    BRepAlgoAPI_Common part(out, box_towards(towards));
                    if (!part.IsDone() || part.HasErrors()) return false;
                    BRepClass3d_SolidClassifier in(solid, point_on(part.Shape(), w.plane), kLinear);
                    return in.State() == TopAbs_OUT;
                };
                const bool out_ahead = leaves(n.normal), out_behind = leaves(n.normal.Reversed());
                ahead = out_ahead && !out_behind;
                behind = out_behind && !out_ahead;
                if (!ahead && !behind) continue;
            }
            const TopoDS_Shape box = box_towards(ahead ? n.normal : n.normal.Reversed());
            BRepAlgoAPI_Cut cut(out, box);
            if (!cut.IsDone() || cut.HasErrors()) continue;
            out = cut.Shape();
        }
    return out;
}

}  // namespace

extern "C" {

int ZQ_FACES_opposite(int a, int b, double* gap) {
    auto call = HOST_ENTRY(a, b, gap);
    call.need(gap, "the gap output");
    *gap = 0;
    hd::ensure_started();
    const double g = gap_of(wall_of(face_of(call, a)), wall_of(face_of(call, b)));
    if (g < 0) return 0;
    *gap = g;
    return 1;
}

int ZQ_FACES_thin_wall(int a, int b, double* gap) {
    auto call = HOST_ENTRY(a, b, gap);
    call.need(gap, "the gap output");
    *gap = 0;
    hd::ensure_started();
    const TopoDS_Face fa = face_of(call, a), fb = face_of(call, b);
    const double g = gap_of(wall_of(fa), wall_of(fb));
    if (g < 0) return 0;
    GProp_GProps pa, pb;
    BRepGProp::SurfaceProperties(fa, pa);
    BRepGProp::SurfaceProperties(fb, pb);
    const double smaller = std::min(pa.Mass(), pb.Mass());
    if (!(g < std::sqrt(smaller) / 2)) return 0;
    if (!lie_across(call, fa, wall_of(fb), g)) return 0;
    *gap = g;
    return 1;
}

void ZQ_FACES_make_midsurface(int n, const int faces[], int m, const int opposite[], int* sheet) {
    auto call = HOST_ENTRY(n, faces, m, opposite);
    call.need(sheet, "the sheet output");
    *sheet = 0;
    if (n < 1 || m < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces to make a midsurface of");
    call.need(faces, "the faces");
    call.need(opposite, "the opposite faces");
    hd::ensure_started();
    const Wall other = wall_of(face_of(call, opposite[0]));
    BRep_Builder b;
    TopoDS_Compound all;
    b.MakeCompound(all);
    double gap = 0;
    for (int i = 0; i < n; ++i) {
        const TopoDS_Face f = face_of(call, faces[i]);
        gap = std::max(gap, gap_of(wall_of(f), other));
        b.Add(all, halfway(call, f, other));
    }
    const Wall first = wall_of(face_of(call, faces[0]));
    std::vector<Wall> across{other};
    for (int j = 1; j < m; ++j) {
        const Wall o = wall_of(face_of(call, opposite[j]));
        if (gap_of(first, o) >= 0) across.push_back(o);
    }
    *sheet = hd::commit_checked(call, shell_of(overlap_of(call, all, first, across, gap)), "midsurface");
}

void ZQ_SHEETS_meet(int n, const int sheets[], double reach, int body, int made[]) {
    auto call = HOST_ENTRY(n, sheets, reach, body);
    if (n < 1) return;
    call.need(sheets, "the sheets");
    call.need(made, "the sheets made");
    hd::ensure_started();
    const TopoDS_Shape solid = body ? hd::shape_of(call, body) : TopoDS_Shape();
    std::vector<TopoDS_Shape> shapes;
    for (int i = 0; i < n; ++i) shapes.push_back(hd::shape_of(call, sheets[i]));
    std::vector<TopoDS_Shape> grown(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        std::vector<TopoDS_Shape> others;
        for (std::size_t j = 0; j < shapes.size(); ++j)
            if (j != i) others.push_back(shapes[j]);
        grown[i] = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
            TopoDS_Shape s = BRepBuilderAPI_Copy(shapes[i]).Shape();
            std::vector<TopoDS_Shape> pieces;
            for (TopExp_Explorer fe(shapes[i], TopAbs_FACE); fe.More(); fe.Next()) {
                const TopoDS_Face face = TopoDS::Face(fe.Current());
                const std::vector<TopoDS_Face> g = growth_of(face, others, reach);
                pieces.insert(pieces.end(), g.begin(), g.end());
                const std::vector<TopoDS_Shape> c = curved_growth_of(shapes[i], face, others, reach);
                pieces.insert(pieces.end(), c.begin(), c.end());
            }
            for (const TopoDS_Shape& p : pieces) {
                BRepAlgoAPI_Fuse fuse(s, p);
                if (!fuse.IsDone()) return TopoDS_Shape();
                s = fuse.Shape();
            }
            if (!pieces.empty()) {
                ShapeUpgrade_UnifySameDomain unify(s, true, true, false);
                unify.Build();
                s = unify.Shape();
            }
            return shell_of(s);
        });
        if (grown[i].IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "a midsurface cannot be grown to its neighbour");
    }
    // Then cut back where they run past the neighbours as grown.
    for (std::size_t i = 0; i < grown.size(); ++i) {
        std::vector<TopoDS_Shape> others;
        for (std::size_t j = 0; j < grown.size(); ++j)
            if (j != i) others.push_back(grown[j]);
        grown[i] = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
            BRep_Builder b;
            TopoDS_Compound pieces;
            b.MakeCompound(pieces);
            bool cut = false;
            for (TopExp_Explorer fe(grown[i], TopAbs_FACE); fe.More(); fe.Next()) {
                const TopoDS_Shape kept = cut_back(TopoDS::Face(fe.Current()), others, reach, solid);
                cut = cut || !kept.IsSame(fe.Current());
                for (TopExp_Explorer ke(kept, TopAbs_FACE); ke.More(); ke.Next()) b.Add(pieces, ke.Current());
            }
            return cut ? shell_of(pieces) : grown[i];
        });
        if (grown[i].IsNull()) call.fail(KERNEL_ERR_NOT_DONE, "a midsurface cannot be cut back to its neighbour");
    }
    // Committed last: a failure above leaves nothing behind; one below
    // takes back the sheets made before it.
    std::vector<int> out;
    try {
        for (const TopoDS_Shape& g : grown) out.push_back(hd::commit_checked(call, g, "grown midsurface"));
    } catch (...) {
        for (int t : out) ZQ_ENTITY_delete(t);
        throw;
    }
    for (std::size_t i = 0; i < out.size(); ++i) made[i] = out[i];
}

}  // extern "C"
