// The isoclines of a kernel face as edges on its surface (splines.cpp):
// inside of the solid kernel, only host/kernel/ sources include it.
#ifndef HOST_KERNEL_CURVES_ISOCLINE_EDGES_H
#define HOST_KERNEL_CURVES_ISOCLINE_EDGES_H

#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Dir.hxx>

#include <vector>

#include "host/base/hook.h"

namespace host::kernel::detail {

// The edges of the face where the angle between its unit normal and the
// direction is `angle` (radians): each a curve of the face's parameters
// laid on its surface (so the edge lies on the face as exactly as the
// surface's own edges do); on a sphere or a cylinder the exact circle or
// lines, on a cone the exact rulings (its normal is constant along each),
// on a torus about a direction along its axis the exact circles of
// latitude, whole (the division keeps their parts on the face). A cone
// over both sides of its apex and a torus about another direction are
// traced. None where the normal never makes the angle.
// A failure of the kernel's fitting raises KERNEL_ERR_NOT_DONE.
std::vector<TopoDS_Edge> isocline_edges(const host::Call& call, const TopoDS_Face& face, const gp_Dir& direction,
                                        double angle);

}  // namespace host::kernel::detail

#endif
