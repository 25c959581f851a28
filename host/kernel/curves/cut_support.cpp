// What the cuts of bodies for drawing views share (cut_support.h).
#include "host/kernel/curves/cut_support.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>

namespace hd = host::kernel::detail;

namespace host::kernel::cut_support {
namespace {

gp_Pnt pnt(const Vec3& v) { return gp_Pnt(v[0], v[1], v[2]); }
// The kernel normalizes the vector, so its length does not matter, but it raises an exception for
// a zero one.
gp_Dir dir(const Vec3& v) { return gp_Dir(v[0], v[1], v[2]); }

// The piece's range along u, its open ends brought to the reach.
std::array<double, 2> span(const CutPiece& c, double reach) {
    // A range from -1e300 to 5 with reach 100 becomes -100 to 5. A piece wholly beyond the reach
    // comes out with its ends reversed, so callers test the width before building anything.
    return {std::max(c.u0, -reach), std::min(c.u1, reach)};
}

// The strip of material a piece keeps: a box in the piece's frame.
TopoDS_Shape kept_box(const CutPiece& c, double reach) {
    const auto s = span(c, reach);
    // Without `front` the box starts at the cutting plane and keeps the side n points to; with it
    // the box covers both sides.
    const double n0 = c.front ? -reach : 0.0;
    // The box's axes: X along u, Y along n, so Z = u x n (+/- w).
    const gp_Dir z = dir(c.u).Crossed(dir(c.n));
    // The kernel builds the box from its corner in the positive directions, so the corner is moved
    // to the low end on all three axes. The Y axis falls on n only when u and n are perpendicular.
    const gp_Pnt corner =
        pnt(c.origin).Translated(gp_Vec(dir(c.u)) * s[0] + gp_Vec(dir(c.n)) * n0 - gp_Vec(z) * reach);
    return BRepPrimAPI_MakeBox(gp_Ax2(corner, z, dir(c.u)), s[1] - s[0], reach - n0, 2 * reach).Shape();
}

// The piece's face of the cutting plane.
TopoDS_Shape cut_face(const CutPiece& c, double reach) {
    const auto s = span(c, reach);
    // The face spans the piece's range along u and the full reach both ways across it, so it
    // extends past the body wherever the reach does.
    const gp_Pln plane(gp_Ax3(pnt(c.origin), dir(c.n), dir(c.u)));
    // The plane's own axes: X along u, Y = n x u (along +/- w).
    return BRepBuilderAPI_MakeFace(plane, s[0], s[1], -reach, reach).Shape();
}

}  // namespace

Vec3 vec(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }

TopoDS_Shape placed(const hd::BodyState& b, const PlacedBody& p) {
    gp_Trsf trsf;
    const auto& r = p.rotation;
    const auto& t = p.translation;
    // The rotation is read row by row, each row followed by its part of the translation. The
    // body's own shape is not changed; the result is placed by a location.
    trsf.SetValues(r[0], r[1], r[2], t[0], r[3], r[4], r[5], t[1], r[6], r[7], r[8], t[2]);
    return trsf.Form() == gp_Identity ? b.shape : b.shape.Moved(TopLoc_Location(trsf));
}

CutEdge edge_of(const TopoDS_Edge& e) {
    CutEdge out;
    BRepAdaptor_Curve curve(e);
    out.length = GCPnts_AbscissaPoint::Length(curve);
    // The test is on the kind of curve, so partial arcs count as circular as well as full circles.
    if (curve.GetType() == GeomAbs_Circle) {
        out.circular = true;
        out.centre = vec(curve.Circle().Location());
        out.radius = curve.Circle().Radius();
    }
    if (curve.GetType() == GeomAbs_Line) {
        out.points = {vec(curve.Value(curve.FirstParameter())), vec(curve.Value(curve.LastParameter()))};
    } else {
        // The allowed deviation grows with the edge: a length of 50 gives 0.005. The floor keeps
        // tiny edges from being divided too finely.
        GCPnts_QuasiUniformDeflection points(curve, std::max(out.length * 1e-4, 1e-6));
        if (points.IsDone())
            for (int i = 1; i <= points.NbPoints(); ++i) out.points.push_back(vec(points.Value(i)));
        if (out.points.size() < 2)
            out.points = {vec(curve.Value(curve.FirstParameter())), vec(curve.Value(curve.LastParameter()))};
    }
    // The adaptor follows the curve and ignores the edge's orientation. Reversing the points makes
    // them run the way the loop does, so successive edges join end to start.
    if (e.Orientation() == TopAbs_REVERSED) std::reverse(out.points.begin(), out.points.end());
    return out;
}

// Adds to the area and loops it is given instead of resetting them, so several pieces can be
// summed. The answer tells whether this shape contributed a face.
bool add_faces(const TopoDS_Shape& shape, double& area, std::vector<std::vector<CutEdge>>& loops) {
    bool any = false;
    for (TopExp_Explorer fx(shape, TopAbs_FACE); fx.More(); fx.Next()) {
        const TopoDS_Face face = TopoDS::Face(fx.Current());
        GProp_GProps props;
        BRepGProp::SurfaceProperties(face, props);
        if (props.Mass() <= 1e-12) continue;
        area += props.Mass();
        any = true;
        // A face with holes gives one loop for each wire, with no mark of which is the outer one.
        for (TopExp_Explorer wx(face, TopAbs_WIRE); wx.More(); wx.Next()) {
            std::vector<CutEdge> loop;
            // This explorer visits edges in the order they connect, which a plain shape explorer
            // does not promise.
            for (BRepTools_WireExplorer ex(TopoDS::Wire(wx.Current()), face); ex.More(); ex.Next())
                loop.push_back(edge_of(ex.Current()));
            if (!loop.empty()) loops.push_back(std::move(loop));
        }
    }
    return any;
}

double reach_of_pieces(const std::vector<CutPiece>& pieces, double reach) {
    for (const CutPiece& c : pieces) {
        // The sum of the absolute coordinates is never less than the origin's distance from zero.
        // An origin of (10, 0, -5) asks for at least 31; the reach passed in is never reduced.
        reach = std::max(reach, 2 * (std::abs(c.origin[0]) + std::abs(c.origin[1]) + std::abs(c.origin[2])) + 1.0);
        for (double v : {c.u0, c.u1})
            if (std::abs(v) < 1e200) reach = std::max(reach, 2 * std::abs(v) + 1.0);
    }
    return reach;
}

// The result is a null shape when no piece keeps material, which a caller has to test for.
TopoDS_Shape kept_material(const std::vector<CutPiece>& pieces, double reach) {
    TopoDS_Shape tool;
    for (const CutPiece& c : pieces) {
        const auto range = span(c, reach);
        if (!c.material || range[1] - range[0] <= 1e-9) continue;
        const TopoDS_Shape b = kept_box(c, reach);
        tool = tool.IsNull() ? b : untouched<BRepAlgoAPI_Fuse>(tool, b);
    }
    return tool;
}

// Gives at most one cut for each leg, counted from 1; a leg whose pieces yield no face is left
// out.
std::vector<BodyCut> section_faces(const TopoDS_Shape& body, std::size_t index, const std::vector<CutPiece>& pieces,
                                   double reach, const TopoDS_Shape& less) {
    std::vector<BodyCut> out;
    int top_leg = 0;
    for (const CutPiece& c : pieces) top_leg = std::max(top_leg, c.leg);
    for (int leg = 1; leg <= top_leg; ++leg) {
        BodyCut cut;
        cut.body = index, cut.leg = leg;
        bool any = false;
        for (const CutPiece& c : pieces) {
            const auto range = span(c, reach);
            if (!c.face || c.leg != leg || range[1] - range[0] <= 1e-9) continue;
            TopoDS_Shape f = untouched<BRepAlgoAPI_Common>(body, cut_face(c, reach));
            // The material in `less` is taken away before the turn and shift, so it must be given
            // in the body's own position.
            if (!f.IsNull() && !less.IsNull()) f = untouched<BRepAlgoAPI_Cut>(f, less);
            if (f.IsNull()) continue;
            if (c.turn != 0 || c.shift != Vec3{0, 0, 0}) {
                gp_Trsf turn, shift;
                turn.SetRotation(gp_Ax1(pnt(c.pivot), dir(c.w)), c.turn);
                shift.SetTranslation(gp_Vec(c.shift[0], c.shift[1], c.shift[2]));
                // The right-hand factor acts first: the face turns about the pivot and is then
                // shifted.
                f = BRepBuilderAPI_Transform(f, shift * turn, true).Shape();
            }
            // The call stands on the left of the || so that it runs for every piece; the other way
            // round, faces after the first hit would be lost.
            any = add_faces(f, cut.area, cut.loops) || any;
        }
        if (any) out.push_back(std::move(cut));
    }
    return out;
}

std::vector<ViewLine> material_lines(const Call& call, const std::vector<TopoDS_Shape>& kept,
                                     const std::array<double, 9>& axes, bool smooth, double tolerance) {
    if (kept.empty()) return {};
    TopoDS_Compound all;
    BRep_Builder builder;
    builder.MakeCompound(all);
    for (const TopoDS_Shape& s : kept) builder.Add(all, s);
    hd::BodyState scratch = hd::imported_body(call, all);
    // The tag is read before the body is moved into the store. The body is registered only because
    // view_lines takes bodies by tag.
    const int tag = scratch.tag;
    hd::commit(std::move(scratch), {}, false);
    std::vector<ViewLine> out;
    try {
        PlacedBody p;
        p.body = tag;
        out = view_lines({p}, axes, smooth, tolerance);
    } catch (...) {
        // The temporary body is removed on failure too, before the exception goes on; otherwise it
        // would remain in the store.
        hd::commit(std::vector<hd::BodyState>{}, {tag}, false);
        throw;
    }
    hd::commit(std::vector<hd::BodyState>{}, {tag}, false);
    return out;
}

}  // namespace host::kernel::cut_support
