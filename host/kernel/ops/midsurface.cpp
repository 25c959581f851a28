// Midsurfaces of thin walls (host/kernel/ops/midsurface.h).
#include "host/kernel/ops/midsurface.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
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
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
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

// A planar or cylindrical face with its outward normal (planes) or the
// side it faces (cylinders: +1 out of the axis, -1 towards it).
struct Wall {
    bool plane = false, cylinder = false;
    gp_Pln pln;
    gp_Dir normal;
    gp_Cylinder cyl;
    int faces_out = 1;
};

Wall wall_of(const TopoDS_Face& f) {
    Wall w;
    const BRepAdaptor_Surface s(f, false);
    const bool reversed = f.Orientation() == TopAbs_REVERSED;
    if (s.GetType() == GeomAbs_Plane) {
        w.plane = true;
        w.pln = s.Plane();
        gp_Dir n = w.pln.Axis().Direction();
        if (!w.pln.Direct()) n.Reverse();
        w.normal = reversed ? n.Reversed() : n;
    } else if (s.GetType() == GeomAbs_Cylinder) {
        w.cylinder = true;
        w.cyl = s.Cylinder();
        const int direct = w.cyl.Direct() ? 1 : -1;
        w.faces_out = reversed ? -direct : direct;
    }
    return w;
}

// The wall's thickness when the two faces bound one wall, else a negative.
double gap_of(const Wall& a, const Wall& b) {
    if (a.plane && b.plane) {
        if (!a.normal.IsOpposite(b.normal, kAngular)) return -1;
        const double d = gp_Vec(a.pln.Location(), b.pln.Location()).Dot(gp_Vec(a.normal));
        return d < -kLinear ? -d : -1;  // b lies behind a
    }
    if (a.cylinder && b.cylinder) {
        const gp_Ax1 x = a.cyl.Axis(), y = b.cyl.Axis();
        if (!x.IsParallel(y, kAngular)) return -1;
        if (gp_Lin(x).Distance(y.Location()) > kLinear) return -1;
        const double ra = a.cyl.Radius(), rb = b.cyl.Radius();
        if (std::fabs(ra - rb) < kLinear) return -1;
        // The outer one faces out, the inner one in.
        const Wall& outer = ra > rb ? a : b;
        const Wall& inner = ra > rb ? b : a;
        if (outer.faces_out != 1 || inner.faces_out != -1) return -1;
        return std::fabs(ra - rb);
    }
    return -1;
}

TopoDS_Face face_of(const Call& call, int tag) {
    return TopoDS::Face(hd::require_sub(call, tag, ZQ_CLASS_FACE).shape);
}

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
    gp_Cylinder mid = w.cyl;
    mid.SetRadius((w.cyl.Radius() + opposite.cyl.Radius()) / 2);
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    BRepBuilderAPI_MakeFace made(mid, u0, u1, v0, v1);
    if (!made.IsDone()) call.fail(KERNEL_ERR_NOT_DONE, "the halfway cylinder cannot be made");
    return made.Face();
}

TopoDS_Shape shell_of(const TopoDS_Shape& faces) {
    BRep_Builder b;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    for (TopExp_Explorer e(faces, TopAbs_FACE); e.More(); e.Next()) b.Add(shell, e.Current());
    return shell;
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
    *gap = g;
    return 1;
}

void ZQ_FACES_make_midsurface(int n, const int faces[], int opposite, int* sheet) {
    auto call = HOST_ENTRY(n, faces, opposite, sheet);
    call.need(sheet, "the sheet output");
    *sheet = 0;
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no faces to make a midsurface of");
    call.need(faces, "the faces");
    hd::ensure_started();
    const Wall other = wall_of(face_of(call, opposite));
    BRep_Builder b;
    TopoDS_Compound all;
    b.MakeCompound(all);
    for (int i = 0; i < n; ++i) b.Add(all, halfway(call, face_of(call, faces[i]), other));
    *sheet = hd::commit_checked(call, shell_of(all), "midsurface");
}

void ZQ_SHEETS_meet(int n, const int sheets[], double reach, int made[]) {
    auto call = HOST_ENTRY(n, sheets, reach, made);
    if (n < 1) return;
    call.need(sheets, "the sheets");
    call.need(made, "the sheets made");
    hd::ensure_started();
    std::vector<TopoDS_Shape> shapes;
    for (int i = 0; i < n; ++i) shapes.push_back(hd::shape_of(call, sheets[i]));
    std::vector<TopoDS_Shape> grown(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        std::vector<TopoDS_Shape> others;
        for (std::size_t j = 0; j < shapes.size(); ++j)
            if (j != i) others.push_back(shapes[j]);
        grown[i] = hd::guarded(call, KERNEL_ERR_NOT_DONE, [&]() -> TopoDS_Shape {
            TopoDS_Shape s = BRepBuilderAPI_Copy(shapes[i]).Shape();
            std::vector<TopoDS_Face> pieces;
            for (TopExp_Explorer fe(shapes[i], TopAbs_FACE); fe.More(); fe.Next()) {
                const std::vector<TopoDS_Face> g = growth_of(TopoDS::Face(fe.Current()), others, reach);
                pieces.insert(pieces.end(), g.begin(), g.end());
            }
            for (const TopoDS_Face& p : pieces) {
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
