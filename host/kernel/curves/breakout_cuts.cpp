// Break-out cuts of bodies for drawing views (breakout_cuts.h).
#include "host/kernel/curves/breakout_cuts.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>

#include "host/kernel/engine/brep.h"

namespace hd = host::kernel::detail;

namespace host::kernel {
namespace {

// A boolean that leaves its arguments (the model's own shapes) alone.
template <class Op>
TopoDS_Shape untouched(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    Op op;
    TopTools_ListOfShape args, tools;
    args.Append(a);
    tools.Append(b);
    op.SetArguments(args);
    op.SetTools(tools);
    op.SetNonDestructive(Standard_True);
    op.Build();
    return op.Shape();
}

Vec3 vec(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }

TopoDS_Shape placed(const hd::BodyState& b, const PlacedBody& p) {
    gp_Trsf trsf;
    const auto& r = p.rotation;
    const auto& t = p.translation;
    trsf.SetValues(r[0], r[1], r[2], t[0], r[3], r[4], r[5], t[1], r[6], r[7], r[8], t[2]);
    return trsf.Form() == gp_Identity ? b.shape : b.shape.Moved(TopLoc_Location(trsf));
}

CutEdge edge_of(const TopoDS_Edge& e) {
    CutEdge out;
    BRepAdaptor_Curve curve(e);
    out.length = GCPnts_AbscissaPoint::Length(curve);
    if (curve.GetType() == GeomAbs_Circle) {
        out.circular = true;
        out.centre = vec(curve.Circle().Location());
        out.radius = curve.Circle().Radius();
    }
    if (curve.GetType() == GeomAbs_Line) {
        out.points = {vec(curve.Value(curve.FirstParameter())), vec(curve.Value(curve.LastParameter()))};
    } else {
        GCPnts_QuasiUniformDeflection points(curve, std::max(out.length * 1e-4, 1e-6));
        if (points.IsDone())
            for (int i = 1; i <= points.NbPoints(); ++i) out.points.push_back(vec(points.Value(i)));
        if (out.points.size() < 2)
            out.points = {vec(curve.Value(curve.FirstParameter())), vec(curve.Value(curve.LastParameter()))};
    }
    if (e.Orientation() == TopAbs_REVERSED) std::reverse(out.points.begin(), out.points.end());
    return out;
}

// The loop's face at the depth d (the plane Z = d), and the solid swept
// from it along the sweep far past the bodies.
struct Tool {
    TopoDS_Shape face, solid;
};
Tool tool_of(const Call& call, const BreakoutTool& t, const std::array<double, 9>& axes, double reach) {
    const gp_Vec x(axes[0], axes[1], axes[2]), y(axes[3], axes[4], axes[5]), z(axes[6], axes[7], axes[8]);
    const gp_Vec s(t.sweep[0], t.sweep[1], t.sweep[2]);
    if (t.loop.size() < 3) call.fail(KERNEL_ERR_DEGENERATE, "a break-out loop of %zu corners", t.loop.size());
    if (!std::isfinite(t.depth) || !(s.Magnitude() > 1e-12) || !(s.Dot(z) > 1e-9 * s.Magnitude()))
        call.fail(KERNEL_ERR_DEGENERATE, "a break-out that is not cut towards the viewer");
    const gp_Vec sweep = s.Normalized() / (s.Normalized().Dot(z));  // one unit of depth per unit
    const double from = t.through ? -reach : t.depth;
    BRepBuilderAPI_MakePolygon polygon;
    for (const auto& p : t.loop) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) call.fail(KERNEL_ERR_DEGENERATE, "a break-out corner");
        const gp_Vec at = x * p[0] + y * p[1] + z * from;
        polygon.Add(gp_Pnt(at.X(), at.Y(), at.Z()));
    }
    polygon.Close();
    if (!polygon.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "a break-out loop that makes no polygon");
    BRepBuilderAPI_MakeFace face(polygon.Wire(), Standard_True);
    if (!face.IsDone()) call.fail(KERNEL_ERR_DEGENERATE, "a break-out loop that makes no face");
    Tool out;
    out.face = face.Shape();
    out.solid = BRepPrimAPI_MakePrism(out.face, sweep * (reach - from)).Shape();
    GProp_GProps props;
    BRepGProp::VolumeProperties(out.solid, props);
    if (props.Mass() < 0) out.solid.Reverse();
    return out;
}

}  // namespace

BreakoutCut breakout_cut(const std::vector<PlacedBody>& bodies, const std::vector<BreakoutTool>& tools,
                         const std::array<double, 9>& axes, bool smooth, double tolerance) {
    const Call call("SX_breakout_cut", nullptr);
    hd::ensure_started();
    std::vector<hd::Body> held;
    for (const PlacedBody& p : bodies) held.push_back(hd::require_body(call, p.body));
    BreakoutCut out;
    std::vector<TopoDS_Shape> kept;
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        std::vector<TopoDS_Shape> shapes;
        Bnd_Box box;
        for (std::size_t i = 0; i < held.size(); ++i) {
            shapes.push_back(placed(*held[i], bodies[i]));
            BRepBndLib::Add(shapes.back(), box);
        }
        if (box.IsVoid()) return 0;
        double reach = std::sqrt(box.SquareExtent()) + 1.0;
        for (const BreakoutTool& t : tools) {
            if (std::isfinite(t.depth)) reach = std::max(reach, 2 * std::abs(t.depth) + 1.0);
            for (const auto& p : t.loop)
                if (std::isfinite(p[0]) && std::isfinite(p[1]))
                    reach = std::max(reach, 2 * (std::abs(p[0]) + std::abs(p[1])) + 1.0);
        }
        reach *= 4;
        std::vector<Tool> made;
        TopoDS_Shape all_tools;
        for (const BreakoutTool& t : tools) {
            made.push_back(tool_of(call, t, axes, reach));
            all_tools = all_tools.IsNull() ? made.back().solid : untouched<BRepAlgoAPI_Fuse>(all_tools, made.back().solid);
        }
        std::vector<Bnd_Box> tool_boxes(made.size());
        for (std::size_t k = 0; k < made.size(); ++k) BRepBndLib::Add(made[k].solid, tool_boxes[k]);
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            // A body that no tool reaches is kept as it is.
            Bnd_Box body_box;
            BRepBndLib::Add(shapes[i], body_box);
            std::vector<bool> meets(made.size());
            bool any = false;
            for (std::size_t k = 0; k < made.size(); ++k) any = any || (meets[k] = !body_box.IsOut(tool_boxes[k]));
            kept.push_back(any ? untouched<BRepAlgoAPI_Cut>(shapes[i], all_tools) : shapes[i]);
            for (std::size_t k = 0; k < made.size(); ++k) {
                if (tools[k].through || !meets[k]) continue;
                // The face of the cut: the body's section by the loop's face,
                // less what another tool takes away above it.
                TopoDS_Shape f = untouched<BRepAlgoAPI_Common>(shapes[i], made[k].face);
                for (std::size_t j = 0; j < made.size() && !f.IsNull(); ++j)
                    if (j != k) f = untouched<BRepAlgoAPI_Cut>(f, made[j].solid);
                if (f.IsNull()) continue;
                BreakoutFace face;
                face.body = i, face.tool = k;
                for (TopExp_Explorer fx(f, TopAbs_FACE); fx.More(); fx.Next()) {
                    const TopoDS_Face one = TopoDS::Face(fx.Current());
                    GProp_GProps props;
                    BRepGProp::SurfaceProperties(one, props);
                    if (props.Mass() <= 1e-12) continue;
                    face.area += props.Mass();
                    for (TopExp_Explorer wx(one, TopAbs_WIRE); wx.More(); wx.Next()) {
                        std::vector<CutEdge> loop;
                        for (BRepTools_WireExplorer ex(TopoDS::Wire(wx.Current()), one); ex.More(); ex.Next())
                            loop.push_back(edge_of(ex.Current()));
                        if (!loop.empty()) face.loops.push_back(std::move(loop));
                    }
                }
                if (face.area > 0) out.faces.push_back(std::move(face));
            }
        }
        return 0;
    });
    if (kept.empty()) return out;
    TopoDS_Compound all;
    BRep_Builder builder;
    builder.MakeCompound(all);
    for (const TopoDS_Shape& s : kept) builder.Add(all, s);
    hd::BodyState scratch = hd::imported_body(call, all);
    const int tag = scratch.tag;
    hd::commit(std::move(scratch), {}, false);
    try {
        PlacedBody p;
        p.body = tag;
        out.material = view_lines({p}, axes, smooth, tolerance);
    } catch (...) {
        hd::commit(std::vector<hd::BodyState>{}, {tag}, false);
        throw;
    }
    hd::commit(std::vector<hd::BodyState>{}, {tag}, false);
    return out;
}

}  // namespace host::kernel
