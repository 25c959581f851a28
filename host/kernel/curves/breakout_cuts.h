// Break-out cuts of the kernel's bodies for drawing views: the material
// inside a loop of the view is cut away towards the viewer down to a depth,
// showing what lies behind; the faces where the cut meets the bodies
// (exact areas, their boundary edges) and the hidden-line picture of what
// is left.
//
// A tool is a closed polygon in the view's plane (x, y along the view's X
// and Y axes), the depth of its cut along the view's Z (Z points towards
// the viewer) and the direction the loop is swept along (towards the
// viewer; the view's Z for a plain break-out). Everything inside the swept
// loop and above the depth goes. A tool that cuts through the model
// removes everything inside its loop and makes no faces.
//
// The bodies may be sectioned first (a section view's own cut, given as
// its pieces, section_cuts.h): the tools then cut the material the
// section keeps, and the section's faces come back less what the tools
// take away (laid into the view as the pieces say).
//
// Host-internal C++: nothing is journalled; the material left is handed to
// the hidden-line removal as a scratch body that is gone again on return.
// A kernel failure raises KERNEL_ERR_EXCEPTION, a tag of no body
// KERNEL_ERR_NO_ENTITY, a loop of fewer than three corners, a sweep that
// does not point towards the viewer or a number that is not finite
// KERNEL_ERR_DEGENERATE.
#ifndef HOST_KERNEL_CURVES_BREAKOUT_CUTS_H
#define HOST_KERNEL_CURVES_BREAKOUT_CUTS_H

#include <array>
#include <vector>

#include "host/kernel/curves/section_cuts.h"

namespace host::kernel {

struct BreakoutTool {
    std::vector<std::array<double, 2>> loop;  // view coordinates, closed (last corner joins the first)
    double depth = 0;                         // along the view's Z
    Vec3 sweep{0, 0, 1};                      // model space; must point towards the viewer
    bool through = false;
};

// The faces of one tool's cut of one body.
struct BreakoutFace {
    std::size_t body = 0, tool = 0;
    double area = 0;
    std::vector<std::vector<CutEdge>> loops;
};

struct BreakoutCut {
    std::vector<BreakoutFace> faces;
    std::vector<BodyCut> section;     // the section's faces left (none without a section)
    std::vector<ViewLine> material;  // what is left, seen along -Z of `axes`
};

BreakoutCut breakout_cut(const std::vector<PlacedBody>& bodies, const std::vector<BreakoutTool>& tools,
                         const std::array<double, 9>& axes, bool smooth, double tolerance,
                         const std::vector<CutPiece>& section = {});

}  // namespace host::kernel

#endif
