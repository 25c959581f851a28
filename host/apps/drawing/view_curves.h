// The drafting geometry of a member view, for the services that draw or
// restyle it (view-dependent edits, render sets, plot writers).
//
// A member view's geometry comes from the kernel's exact hidden-line removal
// of the bodies it shows (host/kernel/curves/view_hidden_lines.h): sharp
// edges (visible and hidden), outlines of curved faces (silhouettes) and
// smooth edges. view_curves answers the curves that the view's display
// settings draw (member_views.h: the hidden-line switch removes hidden
// pieces, the silhouette switch silhouettes, the smooth-edge switch smooth
// edges, the UV hatching switch hatching; a hidden piece under a visible
// line is not drawn unless the body's render set says edges hide no
// edges), each with its
// style and its geometry in sheet coordinates (the view's reference point,
// scale and angle applied). The answer is worked out from the view's stored
// result on each call: it follows display changes at once; the result
// itself changes only when the view is updated.
#ifndef HOST_APPS_DRAWING_VIEW_CURVES_H
#define HOST_APPS_DRAWING_VIEW_CURVES_H

#include <array>
#include <vector>

namespace host::drawing {

enum class CurveKind : int {
    visible = 0,     // a visible sharp edge
    hidden = 1,      // a hidden sharp edge
    silhouette = 2,  // the outline of a curved face (visible or hidden: see `hidden`)
    smooth = 3,      // an edge between tangent faces (visible or hidden)
    hatching = 4,    // a line of constant surface parameter across a face (UV hatching)
    virtual_intersection = 5,  // where the faces a blend joins would meet (visible or hidden)
};

struct CurveStyle {
    int colour = 0;  // 0 to 15
    int font = 0;    // 0 to 7
    int width = 0;   // host width numbering (0 to 3)
};

struct ViewCurve {
    int index = 0;  // the curve's place in the view's result (stable until the next update)
    CurveKind kind = CurveKind::visible;
    bool hidden = false;
    CurveStyle style;
    // The shape in sheet coordinates: 0 a line (points = its ends), 1 an arc
    // (centre, radius, angles a0 to a1 counter-clockwise in radians), 2 a
    // polyline through any other curve. `points` always holds a polyline.
    int form = 0;
    std::array<double, 2> centre{0, 0};
    double radius = 0, a0 = 0, a1 = 0;
    std::vector<std::array<double, 2>> points;
    double length = 0;  // on the sheet
    // The model edge (sharp and smooth curves) or face (silhouettes, hatching) it
    // comes from (0: a body without model objects), and for an edge the
    // range of the edge's parameter it covers.
    unsigned int source = 0;
    bool source_is_face = false;
    std::array<double, 2> range{0, 0};
    unsigned int silhouette = 0;  // the silhouette object (SL_*) of a silhouette
    // Filled by view_curves: the body of the source, and the share of the
    // source object (its parameter from 0 to 1) this piece draws.
    unsigned int body = 0;
    std::array<double, 2> share{0, 1};
};

// The curves the view draws, in the order of its result, as the view's
// edits and render sets leave them (vde.h: erased objects gone, ranged
// edits split into restyled pieces, render sets dropping or restyling their
// bodies' lines); none for a view without geometry (the sheet view, a view
// of no member view data). Each piece keeps `index`, the curve it comes
// from; `share` is the part of its source object (0 to 1) it draws.
std::vector<ViewCurve> view_curves(unsigned int view);

// The same curves before edits and render sets: the view's hidden-line
// result with its display settings applied (member_views.cpp). The one
// store of the result is the member view's.
std::vector<ViewCurve> drawn_curves(unsigned int view);

// Host widths (0 to 3) of widths given as the display settings give them
// (-1 to 2).
int host_width(int given);

// Whether the point object projects inside the member view's clip: 1 or 0;
// -1 for a view that is no member view with geometry.
int point_in_view(unsigned int view, unsigned int point);
// Whether the view is a member view with geometry of its own.
bool has_geometry(unsigned int view);

}  // namespace host::drawing

#endif
