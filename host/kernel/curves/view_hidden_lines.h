// Exact hidden-line removal of the kernel's bodies seen in a view: the
// sharp edges, the outlines of curved faces (silhouettes) and the smooth
// edges (between faces that meet tangentially), each split into visible
// and hidden pieces and projected into the view plane. Each piece keeps
// the model edge or face it comes from and, for an edge, the parameter
// range on that edge it covers.
//
// Host-internal C++: nothing is journalled and no entity is made; a kernel
// failure raises KERNEL_ERR_EXCEPTION, a tag of no body KERNEL_ERR_NO_ENTITY.
#ifndef HOST_KERNEL_CURVES_VIEW_HIDDEN_LINES_H
#define HOST_KERNEL_CURVES_VIEW_HIDDEN_LINES_H

#include <array>
#include <vector>

namespace host::kernel {

// A body at its place: the model point p goes to R p + t, with R given by
// rows (3 x 3) and t the translation.
struct PlacedBody {
    int body = 0;
    std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> translation{0, 0, 0};
    // How the body's hidden pieces are kept. edge_hiding_edge: a hidden
    // piece lying under a visible line is dropped (off: it is kept, drawn
    // beneath the visible one). hidden_by_own_only: only the pieces that the
    // body itself hides are kept; those hidden by another body are dropped.
    bool edge_hiding_edge = true;
    bool hidden_by_own_only = false;
};

// sharp and smooth edges, outlines of curved faces, the hatching of faces
// (lines of constant surface parameter), and virtual intersections: where
// the two faces that a blend joins would meet without the blend.
enum class LineKind : int { sharp = 0, silhouette = 1, smooth = 2, hatching = 3, virtual_intersection = 4 };

// What a hidden-line run draws besides the sharp edges and outlines.
struct ViewOptions {
    bool smooth = true;       // the smooth edges
    double tolerance = 1e-6;  // pieces shorter are dropped; the allowance of "lies on"
    // Hatching: this many lines of constant u and of constant v across
    // each face, evenly spaced inside its parameter range (0: none).
    int hatching = 0;
    // Interfering solids: bodies whose boxes meet are seen as one solid:
    // the curves where they meet are drawn as sharp edges (source 0, body
    // -1) and the parts of their edges inside another body are not drawn.
    // Off: each body's edges are drawn whole, hidden where another hides.
    bool interfering = false;
    // Virtual intersections: for each face that meets two other faces
    // tangentially (a blend between them), the curve where those two faces'
    // surfaces meet, between the blend's ends; seen like an edge (visible
    // and hidden pieces), drawn after every other line and dropped where it
    // lies on one (source: the blend face).
    bool virtual_intersections = false;
};

// One piece of a projected curve, in view coordinates: x and y along the
// view's X and Y axes, relative to the model origin.
struct ViewLine {
    LineKind kind = LineKind::sharp;
    bool visible = true;
    // The shape: 0 a line (points = its two ends), 1 an arc of a circle
    // (centre, radius, from angle a0 to a1 counter-clockwise, radians),
    // 2 any other curve (points = a polyline through it, ends included).
    int form = 0;
    std::array<double, 2> centre{0, 0};
    double radius = 0, a0 = 0, a1 = 0;
    std::vector<std::array<double, 2>> points;  // also a polyline for arcs
    double length = 0;
    // The source: the model edge (sharp, smooth) or face (silhouette,
    // hatching, virtual intersection: the blend) object, 0 when the body
    // has no model objects; its kernel tag.
    unsigned int source = 0;
    int kernel_source = 0;
    // For an edge: the range of the edge's own parameter this piece covers.
    std::array<double, 2> range{0, 0};
    // The body it belongs to: its index in the bodies given (-1: a curve
    // where interfering bodies meet).
    int body = -1;
};

// The hidden-line picture of the bodies seen along -Z of the view (rows X,
// Y, Z of `axes`; Z points towards the viewer). Smooth edges are included
// when asked. A hidden piece lying (within `tolerance`) on a visible one is
// dropped (unless its body's edge_hiding_edge is off), and so is a visible
// piece lying on another visible piece, or a hidden one on a hidden one
// kept before, so that every line is drawn once. Visible pieces come first.
std::vector<ViewLine> view_lines(const std::vector<PlacedBody>& bodies, const std::array<double, 9>& axes,
                                 const ViewOptions& options);
std::vector<ViewLine> view_lines(const std::vector<PlacedBody>& bodies, const std::array<double, 9>& axes,
                                 bool smooth, double tolerance);

}  // namespace host::kernel

#endif
