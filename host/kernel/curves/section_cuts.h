// Section cuts of the kernel's bodies for drawing views: the planar faces
// where a section line's cutting planes cut each body (exact areas, their
// boundary edges), and the hidden-line picture of the material kept behind
// the cut.
//
// A section line is given as pieces. Each piece is a strip of a cutting
// plane: it runs along `u` from u0 to u1 (from `origin`), across the whole
// body along `w` (the parent view's direction), and keeps the material on
// the side of `n` (the plane's unit normal, the direction of the arrows).
// A piece may keep the material in front of its plane too (the uncut half
// of a half section), make no face, or keep no material (a revolved or
// unfolded leg whose faces are laid elsewhere). The faces of a piece may be laid into the
// section view's plane afterwards: turned by `turn` radians about the axis
// along `w` through `pivot`, then moved by `shift` (revolved and unfolded
// lines).
//
// Host-internal C++: nothing is journalled; the material is handed to the
// hidden-line removal as a scratch body that is gone again on return. A
// kernel failure raises KERNEL_ERR_EXCEPTION, a tag of no body
// KERNEL_ERR_NO_ENTITY.
#ifndef HOST_KERNEL_CURVES_SECTION_CUTS_H
#define HOST_KERNEL_CURVES_SECTION_CUTS_H

#include <array>
#include <vector>

#include "host/kernel/curves/view_hidden_lines.h"

namespace host::kernel {

using Vec3 = std::array<double, 3>;

struct CutPiece {
    Vec3 origin{0, 0, 0};
    Vec3 u{1, 0, 0}, n{0, 1, 0}, w{0, 0, 1};  // unit, u and n perpendicular to w and each other
    double u0 = -1e300, u1 = 1e300;          // open ends reach past the bodies
    bool face = true;      // makes a face of the cut
    bool material = true;  // keeps material behind its strip (for the hidden lines)
    bool front = false;    // keeps the strip's material in front of the plane too (an uncut strip)
    int leg = 1;
    Vec3 pivot{0, 0, 0};
    double turn = 0;
    Vec3 shift{0, 0, 0};
};

// One boundary edge of a cut face: a polyline through it (ends included),
// its exact length, and for a circular edge its centre and radius.
struct CutEdge {
    std::vector<Vec3> points;
    double length = 0;
    bool circular = false;
    Vec3 centre{0, 0, 0};
    double radius = 0;
};

// The cut of one body by one leg: its faces' exact area, their loops
// (each a list of edges in order) and the plane they lie in (after the
// faces were laid into the view).
struct BodyCut {
    std::size_t body = 0;  // index into the bodies given
    int leg = 1;
    double area = 0;
    std::vector<std::vector<CutEdge>> loops;
};

struct SectionCut {
    std::vector<BodyCut> cuts;        // by body, then by leg; none where a leg misses a body
    std::vector<ViewLine> material;  // hidden-line picture of the kept material along -Z of `axes`
};

SectionCut section_cut(const std::vector<PlacedBody>& bodies, const std::vector<CutPiece>& pieces,
                       const std::array<double, 9>& axes, bool smooth, double tolerance);

}  // namespace host::kernel

#endif
