// Break-out cuts of bodies for drawing views (breakout_cuts.h).
#include "host/kernel/curves/breakout_cuts.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>

#include <algorithm>
#include <cmath>

#include "host/kernel/curves/cut_support.h"
#include "host/kernel/engine/brep.h"

namespace hd = host::kernel::detail;
namespace cs = host::kernel::cut_support;

namespace host::kernel {
namespace {

// The loop's face at the depth d (the plane Z = d), and the solid swept
// from it along the sweep far past the bodies.
struct Tool {
    // For a tool that cuts through, the face lies at Z = -reach instead and serves only as the
    // base of the solid.
    TopoDS_Shape face, solid;
};
// Raises KERNEL_ERR_DEGENERATE before a bad loop, depth or sweep reaches the modelling calls.
// `reach` must be greater than the depth, or the solid would have no height towards the viewer;
// breakout_cut sizes it so.
Tool tool_of(const Call& call, const BreakoutTool& t, const std::array<double, 9>& axes, double reach) {
    const gp_Vec x(axes[0], axes[1], axes[2]), y(axes[3], axes[4], axes[5]), z(axes[6], axes[7], axes[8]);
    const gp_Vec s(t.sweep[0], t.sweep[1], t.sweep[2]);
    if (t.loop.size() < 3) call.fail(KERNEL_ERR_DEGENERATE, "a break-out loop of %zu corners", t.loop.size());
    // The comparisons are negated so that a NaN in the sweep fails them too. The second asks for a
    // real component along Z, as the next step divides by it.
    if (!std::isfinite(t.depth) || !(s.Magnitude() > 1e-12) || !(s.Dot(z) > 1e-9 * s.Magnitude()))
        call.fail(KERNEL_ERR_DEGENERATE, "a break-out that is not cut towards the viewer");
    // A sweep of (0, 3, 4) with Z = (0, 0, 1) becomes (0, 0.75, 1): each unit of depth shifts the
    // loop by 0.75 along Y.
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
    // As the sweep has a Z component of 1, the solid ends exactly at Z = reach, however slanted it
    // is.
    out.solid = BRepPrimAPI_MakePrism(out.face, sweep * (reach - from)).Shape();
    GProp_GProps props;
    BRepGProp::VolumeProperties(out.solid, props);
    // The loop may run either way round. One that gives an inside-out solid shows as a negative
    // volume, and the booleans need the material on the inside.
    if (props.Mass() < 0) out.solid.Reverse();
    return out;
}

}  // namespace

// Places the bodies, sizes and fuses the tools, then takes each body through the section, the cut
// and the faces of the cut. What is left of the bodies gathers in `kept`, which becomes the
// hidden-line picture at the end.
BreakoutCut breakout_cut(const std::vector<PlacedBody>& bodies, const std::vector<BreakoutTool>& tools,
                         const std::array<double, 9>& axes, bool smooth, double tolerance,
                         const std::vector<CutPiece>& section) {
    const Call call("SX_breakout_cut", nullptr);
    hd::ensure_started();
    std::vector<hd::Body> held;
    // Every tag is looked up before any modelling, so a wrong one raises before work is done.
    for (const PlacedBody& p : bodies) held.push_back(hd::require_body(call, p.body));
    BreakoutCut out;
    std::vector<TopoDS_Shape> kept;
    hd::guarded(call, KERNEL_ERR_EXCEPTION, [&] {
        std::vector<TopoDS_Shape> shapes;
        Bnd_Box box;
        for (std::size_t i = 0; i < held.size(); ++i) {
            shapes.push_back(cs::placed(*held[i], bodies[i]));
            BRepBndLib::Add(shapes.back(), box);
        }
        // Bodies without extent leave the faces and the section empty; the picture is then made of
        // no shapes.
        if (box.IsVoid()) return 0;
        double reach = cs::reach_of_pieces(section, std::sqrt(box.SquareExtent()) + 1.0);
        for (const BreakoutTool& t : tools) {
            // Depths and corners count as well, so reach stays above every depth: a depth of 30
            // asks for at least 61, and 244 after the factor below. Numbers that are not finite
            // are passed over here and refused by tool_of.
            if (std::isfinite(t.depth)) reach = std::max(reach, 2 * std::abs(t.depth) + 1.0);
            for (const auto& p : t.loop)
                if (std::isfinite(p[0]) && std::isfinite(p[1]))
                    reach = std::max(reach, 2 * (std::abs(p[0]) + std::abs(p[1])) + 1.0);
        }
        reach *= 4;
        std::vector<Tool> made;
        TopoDS_Shape all_tools;
        // made[k] and tool_boxes[k] belong to tools[k]; the loops below rely on the shared index.
        for (const BreakoutTool& t : tools) {
            made.push_back(tool_of(call, t, axes, reach));
            all_tools =
                all_tools.IsNull() ? made.back().solid : cs::untouched<BRepAlgoAPI_Fuse>(all_tools, made.back().solid);
        }
        std::vector<Bnd_Box> tool_boxes(made.size());
        for (std::size_t k = 0; k < made.size(); ++k) BRepBndLib::Add(made[k].solid, tool_boxes[k]);
        // The material a section keeps (the whole bodies without one).
        const TopoDS_Shape keep = cs::kept_material(section, reach);
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            // Taken from the whole placed body, before the section removes material from it, with
            // the fused tools handed over to be taken out of the faces.
            for (BodyCut& c : cs::section_faces(shapes[i], i, section, reach, all_tools))
                out.section.push_back(std::move(c));
            TopoDS_Shape body = shapes[i];
            if (!section.empty()) {
                // Nothing is kept by the section, so the body adds no material and no break-out
                // faces; its section faces are already stored.
                if (keep.IsNull()) continue;
                body = cs::untouched<BRepAlgoAPI_Common>(body, keep);
                if (body.IsNull()) continue;
            }
            // A body that no tool reaches is kept as it is.
            Bnd_Box body_box;
            BRepBndLib::Add(body, body_box);
            if (body_box.IsVoid()) continue;
            std::vector<bool> meets(made.size());
            bool any = false;
            for (std::size_t k = 0; k < made.size(); ++k) any = any || (meets[k] = !body_box.IsOut(tool_boxes[k]));
            kept.push_back(any ? cs::untouched<BRepAlgoAPI_Cut>(body, all_tools) : body);
            for (std::size_t k = 0; k < made.size(); ++k) {
                if (tools[k].through || !meets[k]) continue;
                // The face of the cut: the material's section by the loop's
                // face, less what another tool takes away above it.
                TopoDS_Shape f = cs::untouched<BRepAlgoAPI_Common>(body, made[k].face);
                // Where tools at depths 5 and 2 overlap, the solid from 2 upwards contains the
                // plane at 5, so the face at 5 loses the overlap. A face at 2 lies below the solid
                // that starts at 5 and keeps it.
                for (std::size_t j = 0; j < made.size() && !f.IsNull(); ++j)
                    if (j != k) f = cs::untouched<BRepAlgoAPI_Cut>(f, made[j].solid);
                if (f.IsNull()) continue;
                BreakoutFace face;
                // Both are positions in the caller's vectors, not tags.
                face.body = i, face.tool = k;
                if (cs::add_faces(f, face.area, face.loops)) out.faces.push_back(std::move(face));
            }
        }
        return 0;
    });
    out.material = cs::material_lines(call, kept, axes, smooth, tolerance);
    return out;
}

}  // namespace host::kernel
