// Planar regions (planar_regions.h).
#include "host/kernel/measure/planar_regions.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host::kernel {
namespace {

using P2 = std::array<double, 2>;
constexpr double kTwoPi = 2 * std::numbers::pi;

gp_Pnt at(const P2& p) { return gp_Pnt(p[0], p[1], 0); }

// The arc's sweep (radians, above 0) from its start to its end in its sense.
double sweep(const RegionPiece& p) {
    const double a0 = std::atan2(p.from[1] - p.centre[1], p.from[0] - p.centre[0]);
    const double a1 = std::atan2(p.to[1] - p.centre[1], p.to[0] - p.centre[0]);
    // The raw difference can be negative or zero: counter-clockwise from 170 to -170 degrees gives
    // -340, and one turn added makes it 20. Equal ends give 0 and so become a whole circle; the
    // small threshold does the same for a rounding residue.
    double s = p.ccw ? a1 - a0 : a0 - a1;
    while (s <= 1e-12) s += kTwoPi;
    return s;
}

// The piece as points from its start, its end left out (the next piece
// starts there); arcs divided so that the chord lies within tolerance.
void add_points(const RegionPiece& p, double tolerance, std::vector<P2>& out) {
    if (p.kind == 1) {
        const double s = sweep(p);
        // A chord over angle step departs from the arc by r(1 - cos(step/2)); setting that to the
        // tolerance gives this formula. Radius 10 and tolerance 0.01 give a step of about 0.0894,
        // so 71 chords for a whole circle. The inner limits keep acos in its domain and the
        // division away from zero.
        const double step = 2 * std::acos(std::max(-1.0, 1 - std::max(tolerance, 1e-9) / std::max(p.radius, 1e-12)));
        // At least 8 chords let a small circle still enclose an area; the cap of 4096 bounds the
        // point count and takes precedence over the tolerance.
        const int n = std::clamp(static_cast<int>(std::ceil(s / std::max(step, 1e-6))), 8, 4096);
        const double a0 = std::atan2(p.from[1] - p.centre[1], p.from[0] - p.centre[0]);
        for (int i = 0; i < n; ++i) {
            const double a = a0 + (p.ccw ? 1 : -1) * s * i / n;
            out.push_back({p.centre[0] + p.radius * std::cos(a), p.centre[1] + p.radius * std::sin(a)});
        }
        return;
    }
    if (p.kind == 2 && p.points.size() >= 2) {
        // A polyline of fewer than two points falls through and is treated as a straight line from
        // its start.
        out.insert(out.end(), p.points.begin(), p.points.end() - 1);
        return;
    }
    out.push_back(p.from);
}

// The kernel's edge of the piece (null when it has none: a zero length).
TopoDS_Edge edge_of(const RegionPiece& p, double tolerance) {
    if (p.kind == 1) {
        if (!(p.radius > tolerance)) return {};
        gp_Ax2 axis(gp_Pnt(p.centre[0], p.centre[1], 0), gp_Dir(0, 0, 1));
        gp_Circ c(axis, p.radius);
        const double a0 = std::atan2(p.from[1] - p.centre[1], p.from[0] - p.centre[0]);
        const double s = sweep(p);
        // A trimmed curve runs with rising parameter, so a clockwise arc is cut from its end to
        // its start and the edge reversed below. Clockwise from 90 to 0 degrees gives lo = 0 and
        // hi = 90. The atan2 angles serve as parameters because gp_Ax2 takes the global x axis as
        // reference for a z normal.
        const double lo = p.ccw ? a0 : a0 - s, hi = p.ccw ? a0 + s : a0;
        Handle(Geom_Circle) g = new Geom_Circle(c);
        Handle(Geom_TrimmedCurve) t = new Geom_TrimmedCurve(g, lo, hi);
        BRepBuilderAPI_MakeEdge e(t);
        if (!e.IsDone()) return {};
        TopoDS_Edge edge = e.Edge();
        if (!p.ccw) edge.Reverse();
        return edge;
    }
    if (std::hypot(p.to[0] - p.from[0], p.to[1] - p.from[1]) <= tolerance) return {};
    BRepBuilderAPI_MakeEdge e(at(p.from), at(p.to));
    return e.IsDone() ? e.Edge() : TopoDS_Edge();
}

double signed_area(const std::vector<P2>& poly) {
    double a = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P2& p = poly[i];
        const P2& q = poly[(i + 1) % poly.size()];
        // Shoelace sum, positive for counter-clockwise: the corners (0,0), (2,0), (2,1), (0,1) sum
        // to 4, so the area is 2, and -2 in reverse order.
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
}

// The loop's wire, turned to run counter-clockwise (`outside`) or
// clockwise (a hole): false when it does not close or the kernel refuses.
bool wire_of(const RegionLoop& loop, double tolerance, bool outside, TopoDS_Wire& wire, std::vector<P2>& poly) {
    if (loop.empty()) return false;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const P2& end = loop[i].to;
        // The modulo also compares the last end with the first start; a lone piece is compared
        // with itself, so only a whole circle or closed polyline passes.
        const P2& next = loop[(i + 1) % loop.size()].from;
        if (std::hypot(end[0] - next[0], end[1] - next[1]) > tolerance) return false;
    }
    poly.clear();
    for (const RegionPiece& p : loop) add_points(p, tolerance, poly);
    if (poly.size() < 3 && !(loop.size() == 1 && loop[0].kind == 1)) return false;
    const double area = signed_area(poly);
    // The sense is read off the polyline but applied to both wire and polyline below, so the two
    // stay in step. A hole of area +2 is turned, one of -2 is not.
    const bool turn = (area > 0) != outside;
    BRepBuilderAPI_MakeWire w;
    for (const RegionPiece& p : loop) {
        if (p.kind == 2 && p.points.size() > 2) {
            for (std::size_t k = 0; k + 1 < p.points.size(); ++k) {
                RegionPiece line;
                line.from = p.points[k], line.to = p.points[k + 1];
                const TopoDS_Edge e = edge_of(line, tolerance);
                if (!e.IsNull()) w.Add(e);
                if (!e.IsNull() && !w.IsDone()) return false;
            }
            continue;
        }
        const TopoDS_Edge e = edge_of(p, tolerance);
        // A piece too short for an edge is skipped, not refused; a loop of nothing but such pieces
        // fails at the IsDone test after the loop.
        if (e.IsNull()) continue;
        w.Add(e);
        if (!w.IsDone()) return false;
    }
    if (!w.IsDone()) return false;
    wire = w.Wire();
    if (!wire.Closed()) return false;
    if (turn) {
        wire.Reverse();
        std::reverse(poly.begin(), poly.end());
    }
    return true;
}

// Whether the point lies inside the closed polyline (crossing parity).
bool inside(const std::vector<P2>& poly, const P2& p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2& a = poly[i];
        const P2& b = poly[j];
        // Counts crossings to the right of the point. The first comparison counts a vertex at the
        // point's height for one side only and drops level edges, so the division never meets a
        // zero height. For the square 0..2 and point (1,1) only the edge at x = 2 counts, hence
        // inside.
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    return in;
}

}  // namespace

bool planar_region(const std::vector<RegionLoop>& loops, double tolerance, PlanarRegion& out) {
    // The result is built in a local region and moved here only on success, so a false return
    // leaves `out` empty.
    out = PlanarRegion{};
    if (loops.empty()) return false;
    try {
        TopoDS_Wire outer;
        std::vector<P2> poly;
        if (!wire_of(loops[0], tolerance, true, outer, poly)) return false;
        PlanarRegion region;
        region.loops.push_back(poly);
        // The plane's normal is +z, so the outside must run counter-clockwise and holes clockwise
        // for the material to lie between them.
        BRepBuilderAPI_MakeFace f(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), outer, true);
        if (!f.IsDone()) return false;
        for (std::size_t i = 1; i < loops.size(); ++i) {
            TopoDS_Wire hole;
            // wire_of clears and refills `poly`; the earlier loops are kept as copies in the
            // region.
            if (!wire_of(loops[i], tolerance, false, hole, poly)) return false;
            // A hole lies inside the outside loop (its first point does).
            if (!inside(region.loops.front(), poly.front())) return false;
            f.Add(hole);
            region.loops.push_back(poly);
        }
        if (!f.IsDone()) return false;
        const TopoDS_Face face = f.Face();
        GProp_GProps g;
        // Measured on the face and not on the polylines, so arcs count as true arcs and holes are
        // taken off: 4 by 3 with a unit square hole gives 11.
        BRepGProp::SurfaceProperties(face, g);
        region.area = g.Mass();
        if (!(region.area > tolerance * tolerance)) return false;
        out = std::move(region);
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

}  // namespace host::kernel
