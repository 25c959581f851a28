// Planar regions for cutting (cut_regions.cpp): offsets of a region
// bounded by closed polylines, lines clipped by a region, and the axes of
// holes. Host-internal C++. The planar work runs on a polygon clipper in
// integer coordinates (a grid of 1e-7 model units; coordinates beyond 1e11
// are refused), the axes of holes on the kernel's surfaces. Each is a
// query: nothing is made in the model and nothing is journalled.
//
// Coordinates of a region are in the region's plane (2-D); a loop is a
// closed polyline, its last point not repeated. An Area is an outer loop
// (counterclockwise) less holes (clockwise), holes inside it and apart.
// Loops given in the other sense are taken as if turned; areas of a region
// that overlap join.
#ifndef HOST_KERNEL_OPS_CUT_REGIONS_H
#define HOST_KERNEL_OPS_CUT_REGIONS_H

#include <array>
#include <utility>
#include <vector>

#include "host/base/hook.h"

namespace host::kernel {

using P2 = std::array<double, 2>;
using Loop2 = std::vector<P2>;

struct Area {
    Loop2 outer;
    std::vector<Loop2> holes;
};

// The region offset inward by `distance` (>= 0): its loops follow the
// input's at that distance (straight stretches exactly, to the grid),
// rounded by arcs where they turn away from the material. An arc is a
// polyline whose corners lie on it and whose chords sag at most
// `tolerance` towards the material, so a point of the result lies at
// least `distance` - `tolerance` from the region's outside. Areas that
// thin out split, islands that grow into each other or into the outer
// loop join with it, and what is narrower than twice the distance goes.
// The result's areas, outer loops counterclockwise and holes clockwise
// (an outer loop inside a hole is an area of its own); empty when nothing
// is left. A loop with fewer than three points, points that are not
// finite or lie beyond 1e11 (with the distance), a distance that is
// negative or not finite, or a tolerance below 1e-6 (ten steps of the
// grid) or not finite raise HOST_ERR_BAD_ARGUMENT on behalf of `call`; a
// region the clipper cannot work KERNEL_ERR_NOT_DONE.
std::vector<Area> offset_region(const Call& call, const std::vector<Area>& region, double distance, double tolerance);

// The region offset outward by `distance` (>= 0): its loops follow the
// input's at that distance, rounded by arcs about its convex corners
// (their corners on the arcs, their chords sagging at most `tolerance`
// towards the region), holes shrink and go when narrower than twice the
// distance, areas that meet join. Refusals as offset_region's.
std::vector<Area> grow_region(const Call& call, const std::vector<Area>& region, double distance, double tolerance);

// The points within `distance` (>= 0) of open polylines (at least two
// points each): bands with round ends and joins, arcs as grow_region's;
// empty for a distance of 0. A line of fewer than two points, points that
// are not finite or lie beyond 1e11 (with the distance), and the distance
// and tolerance refused as offset_region refuses them raise
// HOST_ERR_BAD_ARGUMENT.
std::vector<Area> band_region(const Call& call, const std::vector<std::vector<P2>>& lines, double distance,
                              double tolerance);

// The union, the difference (a less b) and the intersection of two
// regions, as areas like offset_region's (boundaries exact to the grid).
// Loops refused as offset_region refuses them raise HOST_ERR_BAD_ARGUMENT.
std::vector<Area> unite_regions(const Call& call, const std::vector<Area>& a, const std::vector<Area>& b);
std::vector<Area> subtract_regions(const Call& call, const std::vector<Area>& a, const std::vector<Area>& b);
std::vector<Area> intersect_regions(const Call& call, const std::vector<Area>& a, const std::vector<Area>& b);

// The pieces of the line through `point` along `direction` that lie in
// the region: parameter intervals (t0 < t1, the point of t is point + t
// direction, in order of t), their ends on the exact crossings of the
// loops; stretches along the loops count as in, pieces that meet are
// one, touching points (pieces shorter than 4e-7) are dropped. A
// direction of no length, a point or direction that is not finite, a
// point beyond 1e11, or a loop refused as offset_region refuses it raise
// HOST_ERR_BAD_ARGUMENT.
std::vector<std::pair<double, double>> clip_line(const Call& call, const std::vector<Area>& region, const P2& point,
                                                 const P2& direction);

// The area of a region (outer areas less their holes).
double region_area(const std::vector<Area>& region);
// The signed area of a loop: positive when it runs counterclockwise.
double loop_area(const Loop2& loop);

// Whether a point lies inside the region (on its boundary counts as in
// within `tolerance`; a tolerance below 0 or not finite counts as 0). A
// point that is not finite is in no region.
bool region_contains(const std::vector<Area>& region, const P2& point, double tolerance);

// The hole a cylindrical face bounds, as a drill sees it coming along
// `tool_axis`: its axis pointing into the hole (against the tool axis),
// the centre of its top (on the axis, level with the point of the face's
// edges furthest along the tool axis), its radius and its depth (the
// extent of the face's edges along the axis). The tool axis need not be
// unit; one of no length or not finite raises HOST_ERR_BAD_ARGUMENT. A face object (model tag)
// that is not live raises HOST_ERR_DEAD_TAG, a live object that is no
// face of a body KERNEL_ERR_WRONG_ENTITY; a face that is not cylindrical,
// whose axis is not along the tool axis (the sine of the angle between
// them above 1e-6), or whose material lies inside the cylinder (a boss,
// not a hole) KERNEL_ERR_WRONG_ENTITY.
struct HoleAxis {
    std::array<double, 3> top{};
    std::array<double, 3> axis{};
    double radius = 0;
    double depth = 0;
};
HoleAxis hole_axis(const Call& call, unsigned int face, const std::array<double, 3>& tool_axis);

}  // namespace host::kernel

#endif
