// What the cuts of bodies for drawing views share (section_cuts.cpp,
// breakout_cuts.cpp): booleans that leave the model's shapes alone, bodies
// placed by their transforms, the strips of material a section keeps and
// the faces its planes cut, the exact faces of a cut with their edges, and
// the hidden-line picture of the material left.
//
// Internal to the kernel's curve services; raises nothing of its own but
// what the kernel calls raise (inside the callers' guards), except
// material_lines, which journals nothing and leaves no body behind.
#ifndef HOST_KERNEL_CURVES_CUT_SUPPORT_H
#define HOST_KERNEL_CURVES_CUT_SUPPORT_H

#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <array>
#include <cstddef>
#include <vector>

#include "host/kernel/curves/section_cuts.h"
#include "host/kernel/engine/brep.h"

namespace host::kernel::cut_support {

// A boolean of the kernel that leaves its arguments alone: the bodies cut
// here are the model's own shapes, which a destructive run changes behind
// the undo history (tolerances, curves added on faces).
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

Vec3 vec(const gp_Pnt& p);
TopoDS_Shape placed(const detail::BodyState& b, const PlacedBody& p);
CutEdge edge_of(const TopoDS_Edge& e);

// Adds the faces of `shape` (their exact area and loops of edges); false
// when it holds no face of any area.
bool add_faces(const TopoDS_Shape& shape, double& area, std::vector<std::vector<CutEdge>>& loops);

// The reach grown to lie far from every piece's origin and closed end.
double reach_of_pieces(const std::vector<CutPiece>& pieces, double reach);
// The material the pieces keep: their strips fused (null: none kept).
TopoDS_Shape kept_material(const std::vector<CutPiece>& pieces, double reach);
// The faces the pieces cut from one body, by leg, each less what `less`
// takes away (null: nothing) before it is laid into the view.
std::vector<BodyCut> section_faces(const TopoDS_Shape& body, std::size_t index, const std::vector<CutPiece>& pieces,
                                   double reach, const TopoDS_Shape& less);

// The hidden-line picture of the shapes together, seen along -Z of `axes`,
// drawn from a scratch body that is gone again on return.
std::vector<ViewLine> material_lines(const Call& call, const std::vector<TopoDS_Shape>& kept,
                                     const std::array<double, 9>& axes, bool smooth, double tolerance);

}  // namespace host::kernel::cut_support

#endif
