// Planar regions for cutting (cut_regions.h): inward offsets of regions,
// lines clipped by them, their areas and containment, and the axes of holes.
//
// The 2-D work runs on Clipper, in integer coordinates: a region's
// coordinates are multiplied by kCutScale (1e7 per model unit) and rounded.
// A step of 1e-7 keeps lengths of 1e-6 with room to spare, and a model of
// 1e6 across spans 1e13 steps, far inside the 4.6e18 the library's 64-bit
// coordinates allow; coordinates (with the offset distance) are refused
// beyond kCutReach (1e11, 1e18 steps).
#include "host/kernel/ops/cut_regions.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Cylinder.hxx>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/brep.h"

namespace host::kernel {

namespace {

namespace cl = ClipperLib;

constexpr double kCutScale = 1e7;
constexpr double kCutReach = 1e11;
// The least arc tolerance: ten steps of the grid.
constexpr double kCutMinTolerance = 1e-6;
// Pieces of a clipped line shorter than this (in model units) are points
// where the line touches the region.
constexpr double kCutTouch = 4 / kCutScale;
// How far the end of a clipped piece may lie from the exact crossing of
// the boundary it stands for (the grid's rounding, stretched where the
// line crosses an edge at a shallow angle).
constexpr double kCutSnap = 1e-5;

cl::cInt to_int(double v) { return static_cast<cl::cInt>(std::llround(v * kCutScale)); }
double to_model(cl::cInt v) { return static_cast<double>(v) / kCutScale; }


void check_cut_loop(const Call& call, const Loop2& loop, double reach) {
    if (loop.size() < 3) call.fail(HOST_ERR_BAD_ARGUMENT, "a loop of %zu points (at least 3 are needed)", loop.size());
    for (const P2& p : loop) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a loop point (%g, %g) is not finite", p[0], p[1]);
        if (std::abs(p[0]) + reach > kCutReach || std::abs(p[1]) + reach > kCutReach)
            call.fail(HOST_ERR_BAD_ARGUMENT, "a loop point (%g, %g) lies beyond %g", p[0], p[1], kCutReach);
    }
}

void check_cut_region(const Call& call, const std::vector<Area>& region, double reach) {
    for (const Area& a : region) {
        check_cut_loop(call, a.outer, reach);
        for (const Loop2& h : a.holes) check_cut_loop(call, h, reach);
    }
}

// A loop in Clipper's coordinates, turned counterclockwise (outer) or
// clockwise (hole).
cl::Path cut_path(const Loop2& loop, bool outer) {
    cl::Path path;
    path.reserve(loop.size());
    for (const P2& p : loop) path.emplace_back(to_int(p[0]), to_int(p[1]));
    if ((loop_area(loop) > 0) != outer) std::reverse(path.begin(), path.end());
    return path;
}

// The region as one set of paths in which a point is inside when the
// winding number about it is positive: overlapping areas join, holes take
// away from the areas around them.
cl::Paths cut_paths(const std::vector<Area>& region) {
    cl::Paths paths;
    for (const Area& a : region) {
        paths.push_back(cut_path(a.outer, true));
        for (const Loop2& h : a.holes) paths.push_back(cut_path(h, false));
    }
    return paths;
}

// The region's union, its outer loops counterclockwise and holes
// clockwise (Clipper's orientation of its answers).
cl::Paths cut_union(const std::vector<Area>& region) {
    cl::Clipper clipper;
    clipper.AddPaths(cut_paths(region), cl::ptSubject, true);
    cl::Paths out;
    clipper.Execute(cl::ctUnion, out, cl::pftNonZero, cl::pftNonZero);
    return out;
}

Loop2 cut_loop(const cl::Path& path, bool outer) {
    Loop2 loop;
    loop.reserve(path.size());
    for (const cl::IntPoint& p : path) loop.push_back({to_model(p.X), to_model(p.Y)});
    if ((loop_area(loop) > 0) != outer) std::reverse(loop.begin(), loop.end());
    return loop;
}

// An outer node of the tree and the holes in it become an area; the outer
// nodes inside those holes areas of their own.
void cut_areas(const cl::PolyNode& outer, std::vector<Area>& out) {
    if (outer.Contour.size() < 3) return;
    Area area;
    area.outer = cut_loop(outer.Contour, true);
    for (const cl::PolyNode* hole : outer.Childs) {
        if (hole->Contour.size() >= 3) area.holes.push_back(cut_loop(hole->Contour, false));
        for (const cl::PolyNode* inner : hole->Childs) cut_areas(*inner, out);
    }
    out.push_back(std::move(area));
}

// Runs Clipper's work; its failures (coordinates out of its range) become
// KERNEL_ERR_NOT_DONE.
template <class F>
auto clipped(const Call& call, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const cl::clipperException& e) {
        call.fail(KERNEL_ERR_NOT_DONE, "the region cannot be worked: %s", e.what());
    }
}

double cut_dot(const P2& a, const P2& b) { return a[0] * b[0] + a[1] * b[1]; }

// The distance from p to the segment a-b.
double segment_distance(const P2& p, const P2& a, const P2& b) {
    const P2 ab{b[0] - a[0], b[1] - a[1]};
    const P2 ap{p[0] - a[0], p[1] - a[1]};
    const double len2 = cut_dot(ab, ab);
    const double s = len2 > 0 ? std::clamp(cut_dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(ap[0] - s * ab[0], ap[1] - s * ab[1]);
}

// The winding number of a loop about p (p not on it).
int winding(const Loop2& loop, const P2& p) {
    int w = 0;
    for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
        const P2& a = loop[i];
        const P2& b = loop[(i + 1) % n];
        const double cross = (b[0] - a[0]) * (p[1] - a[1]) - (p[0] - a[0]) * (b[1] - a[1]);
        if (a[1] <= p[1]) {
            if (b[1] > p[1] && cross > 0) ++w;
        } else if (b[1] <= p[1] && cross < 0) {
            --w;
        }
    }
    return w;
}

bool near_loop(const Loop2& loop, const P2& p, double tolerance) {
    for (std::size_t i = 0, n = loop.size(); i < n; ++i)
        if (segment_distance(p, loop[i], loop[(i + 1) % n]) <= tolerance) return true;
    return false;
}

// The parameters at which the line point + t direction crosses the edges of
// the region, exactly (in doubles), ascending.
std::vector<double> crossings(const std::vector<Area>& region, const P2& point, const P2& direction) {
    std::vector<double> ts;
    const auto add = [&](const Loop2& loop) {
        for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
            const P2& a = loop[i];
            const P2& b = loop[(i + 1) % n];
            const P2 e{b[0] - a[0], b[1] - a[1]};
            const double den = direction[0] * e[1] - direction[1] * e[0];
            if (den == 0) continue;
            const P2 ap{a[0] - point[0], a[1] - point[1]};
            const double s = (ap[0] * direction[1] - ap[1] * direction[0]) / den;  // along the edge
            if (s < -1e-9 || s > 1 + 1e-9) continue;
            ts.push_back((ap[0] * e[1] - ap[1] * e[0]) / den);
        }
    };
    for (const Area& a : region) {
        add(a.outer);
        for (const Loop2& h : a.holes) add(h);
    }
    std::sort(ts.begin(), ts.end());
    return ts;
}

// The stretches of the loops' edges that lie on the line point + s unit
// (within a step of the grid), as intervals of s.
std::vector<std::pair<double, double>> along_boundary(const std::vector<Area>& region, const P2& point,
                                                      const P2& unit) {
    std::vector<std::pair<double, double>> out;
    const auto add = [&](const Loop2& loop) {
        for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
            const P2 a{loop[i][0] - point[0], loop[i][1] - point[1]};
            const P2 b{loop[(i + 1) % n][0] - point[0], loop[(i + 1) % n][1] - point[1]};
            if (std::abs(unit[0] * a[1] - unit[1] * a[0]) > 1 / kCutScale ||
                std::abs(unit[0] * b[1] - unit[1] * b[0]) > 1 / kCutScale)
                continue;
            const double sa = cut_dot(a, unit), sb = cut_dot(b, unit);
            out.emplace_back(std::min(sa, sb), std::max(sa, sb));
        }
    };
    for (const Area& a : region) {
        add(a.outer);
        for (const Loop2& h : a.holes) add(h);
    }
    return out;
}

// t moved onto the exact crossing nearest to it when one lies within the
// rounding of Clipper's coordinates.
double snapped(const std::vector<double>& exact, double t, double slack) {
    auto it = std::lower_bound(exact.begin(), exact.end(), t);
    double best = t, gap = slack;
    if (it != exact.end() && *it - t <= gap) best = *it, gap = *it - t;
    if (it != exact.begin() && t - *(it - 1) < gap) best = *(it - 1);
    return best;
}

// The least and greatest heights (t - o) . z of the points of a face's
// edges: each edge sampled, its extremes then closed in on by golden
// sections (a height along an edge turns where the edge runs across z).
void axial_extent(const TopoDS_Face& face, const gp_Pnt& o, const gp_Dir& z, double& lo, double& hi) {
    lo = HUGE_VAL, hi = -HUGE_VAL;
    constexpr int kSamples = 64;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        if (BRep_Tool::Degenerated(edge)) continue;
        const BRepAdaptor_Curve curve(edge);
        const double t0 = curve.FirstParameter(), t1 = curve.LastParameter();
        const auto height = [&](double t) { return gp_Vec(o, curve.Value(t)).Dot(gp_Vec(z)); };
        const double step = (t1 - t0) / kSamples;
        for (int sense : {1, -1}) {
            int best = 0;
            for (int i = 1; i <= kSamples; ++i)
                if (sense * height(t0 + i * step) > sense * height(t0 + best * step)) best = i;
            double a = t0 + std::max(best - 1, 0) * step, b = t0 + std::min(best + 1, kSamples) * step;
            const double g = (std::sqrt(5.0) - 1) / 2;
            for (int k = 0; k < 60 && b - a > 1e-14 * (1 + std::abs(a)); ++k) {
                const double c = b - g * (b - a), d = a + g * (b - a);
                if (sense * height(c) > sense * height(d)) b = d;
                else a = c;
            }
            const double h = std::max(sense * height((a + b) / 2), sense * height(t0 + best * step)) * sense;
            lo = std::min(lo, h), hi = std::max(hi, h);
        }
    }
}

}  // namespace

namespace {

void check_cut_offset(const Call& call, double distance, double tolerance) {
    if (!std::isfinite(distance) || distance < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "an offset distance of %g is not a finite value of at least 0", distance);
    if (!std::isfinite(tolerance) || tolerance < kCutMinTolerance)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a tolerance of %g is not a finite value of at least %g", tolerance,
                  kCutMinTolerance);
}

// Clipper divides a turn of angle a into round(a / step) equal steps and
// closes it with what is left, up to one and a half steps, whose chord
// sags 2.25 times as far (the sag grows with the square of the angle):
// the tolerance it is given is cut down by that much.
double cut_arc_tolerance(double tolerance) { return tolerance * kCutScale / 2.25; }

std::vector<Area> cut_tree_areas(const cl::PolyTree& tree) {
    std::vector<Area> out;
    for (const cl::PolyNode* outer : tree.Childs) cut_areas(*outer, out);
    return out;
}

// The region offset by `signed_distance` (inward when positive).
std::vector<Area> cut_offset(const Call& call, const std::vector<Area>& region, double signed_distance,
                             double tolerance) {
    return clipped(call, [&] {
        const cl::Paths joined = cut_union(region);
        cl::PolyTree tree;
        if (signed_distance == 0) {
            cl::Clipper clipper;
            clipper.AddPaths(joined, cl::ptSubject, true);
            clipper.Execute(cl::ctUnion, tree, cl::pftNonZero, cl::pftNonZero);
        } else {
            cl::ClipperOffset offset;
            offset.ArcTolerance = cut_arc_tolerance(tolerance);
            offset.AddPaths(joined, cl::jtRound, cl::etClosedPolygon);
            offset.Execute(tree, -signed_distance * kCutScale);
        }
        return cut_tree_areas(tree);
    });
}

std::vector<Area> cut_boolean(const Call& call, const std::vector<Area>& a, const std::vector<Area>& b,
                              cl::ClipType type) {
    check_cut_region(call, a, 0);
    check_cut_region(call, b, 0);
    return clipped(call, [&] {
        cl::Clipper clipper;
        clipper.AddPaths(cut_union(a), cl::ptSubject, true);
        clipper.AddPaths(cut_union(b), cl::ptClip, true);
        cl::PolyTree tree;
        clipper.Execute(type, tree, cl::pftNonZero, cl::pftNonZero);
        return cut_tree_areas(tree);
    });
}

}  // namespace

std::vector<Area> offset_region(const Call& call, const std::vector<Area>& region, double distance, double tolerance) {
    check_cut_offset(call, distance, tolerance);
    check_cut_region(call, region, distance);
    return cut_offset(call, region, distance, tolerance);
}

std::vector<Area> grow_region(const Call& call, const std::vector<Area>& region, double distance, double tolerance) {
    check_cut_offset(call, distance, tolerance);
    check_cut_region(call, region, distance);
    return cut_offset(call, region, -distance, tolerance);
}

std::vector<Area> band_region(const Call& call, const std::vector<std::vector<P2>>& lines, double distance,
                              double tolerance) {
    check_cut_offset(call, distance, tolerance);
    for (const std::vector<P2>& line : lines) {
        if (line.size() < 2) call.fail(HOST_ERR_BAD_ARGUMENT, "a line of %zu points (at least 2 are needed)", line.size());
        for (const P2& p : line) {
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
                call.fail(HOST_ERR_BAD_ARGUMENT, "a line point (%g, %g) is not finite", p[0], p[1]);
            if (std::abs(p[0]) + distance > kCutReach || std::abs(p[1]) + distance > kCutReach)
                call.fail(HOST_ERR_BAD_ARGUMENT, "a line point (%g, %g) lies beyond %g", p[0], p[1], kCutReach);
        }
    }
    if (distance == 0) return {};
    return clipped(call, [&] {
        cl::ClipperOffset offset;
        offset.ArcTolerance = cut_arc_tolerance(tolerance);
        for (const std::vector<P2>& line : lines) {
            cl::Path path;
            for (const P2& p : line) path.emplace_back(to_int(p[0]), to_int(p[1]));
            offset.AddPath(path, cl::jtRound, cl::etOpenRound);
        }
        cl::PolyTree tree;
        offset.Execute(tree, distance * kCutScale);
        return cut_tree_areas(tree);
    });
}

std::vector<Area> unite_regions(const Call& call, const std::vector<Area>& a, const std::vector<Area>& b) {
    return cut_boolean(call, a, b, cl::ctUnion);
}

std::vector<Area> subtract_regions(const Call& call, const std::vector<Area>& a, const std::vector<Area>& b) {
    return cut_boolean(call, a, b, cl::ctDifference);
}

std::vector<Area> intersect_regions(const Call& call, const std::vector<Area>& a, const std::vector<Area>& b) {
    return cut_boolean(call, a, b, cl::ctIntersection);
}

std::vector<std::pair<double, double>> clip_line(const Call& call, const std::vector<Area>& region, const P2& point,
                                                 const P2& direction) {
    for (double v : {point[0], point[1], direction[0], direction[1]})
        if (!std::isfinite(v)) call.fail(HOST_ERR_BAD_ARGUMENT, "a line point or direction is not finite");
    if (std::abs(point[0]) > kCutReach || std::abs(point[1]) > kCutReach)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a line point (%g, %g) lies beyond %g", point[0], point[1], kCutReach);
    const double d2 = cut_dot(direction, direction);
    if (!(d2 > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a line direction of no length");
    check_cut_region(call, region, 0);
    std::vector<std::pair<double, double>> out;
    if (region.empty()) return out;
    // The region's box; the line is followed across it, a little beyond,
    // unless it passes the box by (then it meets nothing).
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const Area& a : region)
        for (const P2& p : a.outer)
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    const double len = std::sqrt(d2);
    const P2 unit{direction[0] / len, direction[1] / len};
    const P2 centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2};
    const double half = std::hypot(hi[0] - lo[0], hi[1] - lo[1]) / 2 + 1;
    const P2 rel{centre[0] - point[0], centre[1] - point[1]};
    if (std::abs(unit[0] * rel[1] - unit[1] * rel[0]) > half) return out;
    const double mid = cut_dot(rel, unit);  // along the unit direction
    const double s0 = mid - half, s1 = mid + half;
    return clipped(call, [&] {
        cl::Path line{{to_int(point[0] + s0 * unit[0]), to_int(point[1] + s0 * unit[1])},
                      {to_int(point[0] + s1 * unit[0]), to_int(point[1] + s1 * unit[1])}};
        cl::Clipper clipper;
        clipper.AddPath(line, cl::ptSubject, false);
        clipper.AddPaths(cut_paths(region), cl::ptClip, true);
        cl::PolyTree tree;
        clipper.Execute(cl::ctIntersection, tree, cl::pftNonZero, cl::pftNonZero);
        cl::Paths pieces;
        cl::OpenPathsFromPolyTree(tree, pieces);
        // Arc lengths along the unit direction from `point`, ascending.
        std::vector<std::pair<double, double>> spans;
        for (const cl::Path& piece : pieces) {
            if (piece.size() < 2) continue;
            const auto along = [&](const cl::IntPoint& q) {
                return (to_model(q.X) - point[0]) * unit[0] + (to_model(q.Y) - point[1]) * unit[1];
            };
            double a = along(piece.front()), b = along(piece.back());
            if (a > b) std::swap(a, b);
            spans.emplace_back(a, b);
        }
        // Stretches along the loops count as in (as a boundary point
        // does): Clipper keeps or drops them by the sense of the loop.
        for (const auto& s : along_boundary(region, point, unit)) spans.push_back(s);
        std::sort(spans.begin(), spans.end());
        // Pieces that meet join; the ends go onto the exact crossings of
        // the boundary (Clipper's are rounded to its grid).
        const std::vector<double> exact = crossings(region, point, unit);
        std::vector<std::pair<double, double>> joined;
        for (const auto& s : spans) {
            if (!joined.empty() && s.first <= joined.back().second + kCutTouch)
                joined.back().second = std::max(joined.back().second, s.second);
            else joined.push_back(s);
        }
        for (auto& s : joined) {
            if (s.second - s.first < kCutTouch) continue;
            out.emplace_back(snapped(exact, s.first, kCutSnap) / len, snapped(exact, s.second, kCutSnap) / len);
        }
        return out;
    });
}

double loop_area(const Loop2& loop) {
    double a = 0;
    for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
        const P2& p = loop[i];
        const P2& q = loop[(i + 1) % n];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
}

double region_area(const std::vector<Area>& region) {
    double area = 0;
    for (const Area& a : region) {
        area += std::abs(loop_area(a.outer));
        for (const Loop2& h : a.holes) area -= std::abs(loop_area(h));
    }
    return area;
}

bool region_contains(const std::vector<Area>& region, const P2& point, double tolerance) {
    if (!std::isfinite(point[0]) || !std::isfinite(point[1])) return false;
    const double near = std::isfinite(tolerance) ? std::max(tolerance, 0.0) : 0.0;
    for (const Area& a : region) {
        if (a.outer.size() < 3) continue;
        if (near_loop(a.outer, point, near)) return true;
        bool on_hole = false;
        for (const Loop2& h : a.holes)
            if (h.size() >= 3 && near_loop(h, point, near)) on_hole = true;
        if (on_hole) return true;
        if (winding(a.outer, point) == 0) continue;
        bool in_hole = false;
        for (const Loop2& h : a.holes)
            if (h.size() >= 3 && winding(h, point) != 0) in_hole = true;
        if (!in_hole) return true;
    }
    return false;
}

HoleAxis hole_axis(const Call& call, unsigned int face, const std::array<double, 3>& tool_axis) {
    namespace hd = host::kernel::detail;
    const double along =
        std::sqrt(tool_axis[0] * tool_axis[0] + tool_axis[1] * tool_axis[1] + tool_axis[2] * tool_axis[2]);
    if (!std::isfinite(along) || !(along > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a tool axis of no length");
    const int entity = entity_of(face);
    if (!entity) {
        if (!host::objects::is_alive(face)) call.dead_tag(face);
        call.fail(KERNEL_ERR_WRONG_ENTITY, "object %u is no face of a body", face);
    }
    const TopoDS_Face f = TopoDS::Face(hd::require_sub(call, entity, ZQ_CLASS_FACE).shape);
    return hd::guarded(call, KERNEL_ERR_NOT_DONE, [&] {
        const BRepAdaptor_Surface surface(f, false);
        if (surface.GetType() != GeomAbs_Cylinder)
            call.fail(KERNEL_ERR_WRONG_ENTITY, "face %u is not cylindrical", face);
        const gp_Cylinder cylinder = surface.Cylinder();
        const gp_Dir z = cylinder.Axis().Direction();
        const gp_Dir tool(tool_axis[0] / along, tool_axis[1] / along, tool_axis[2] / along);
        if (gp_Vec(z).Crossed(gp_Vec(tool)).Magnitude() > 1e-6)
            call.fail(KERNEL_ERR_WRONG_ENTITY, "the axis of face %u is not along the tool axis", face);
        // The cylinder's normal (u x v) points away from its axis on a
        // direct frame; the face's material lies behind its own normal, so
        // a hole's face has its normal towards the axis.
        const bool away = cylinder.Position().Direct() == (f.Orientation() != TopAbs_REVERSED);
        if (away) call.fail(KERNEL_ERR_WRONG_ENTITY, "face %u bounds no hole (its material is inside)", face);
        // Heights along the cylinder's axis from its location; the top is
        // the end furthest along the tool axis.
        double v0 = 0, v1 = 0;
        axial_extent(f, cylinder.Location(), z, v0, v1);
        if (!(v1 >= v0)) call.fail(KERNEL_ERR_WRONG_ENTITY, "face %u has no edges to bound it", face);
        const bool up = z.Dot(tool) > 0;
        const gp_Pnt top = cylinder.Location().Translated(gp_Vec(z) * (up ? v1 : v0));
        const gp_Dir into = up ? z.Reversed() : z;
        HoleAxis out;
        out.top = {top.X(), top.Y(), top.Z()};
        out.axis = {into.X(), into.Y(), into.Z()};
        out.radius = cylinder.Radius();
        out.depth = v1 - v0;
        return out;
    });
}

}  // namespace host::kernel
