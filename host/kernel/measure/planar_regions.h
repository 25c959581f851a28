// Planar regions bounded by closed loops of lines, circular arcs and
// polylines in the x-y plane: the kernel makes the face (the first loop the
// outside, the others holes) and measures it. Host-internal C++: no host
// call is journalled, nothing is kept.
#ifndef HOST_KERNEL_MEASURE_PLANAR_REGIONS_H
#define HOST_KERNEL_MEASURE_PLANAR_REGIONS_H

#include <array>
#include <vector>

namespace host::kernel {

// One piece of a loop, from `from` to `to`: a line (kind 0); an arc (kind
// 1) about `centre` of `radius`, counter-clockwise when `ccw`, else
// clockwise (from == to: the whole circle); a polyline (kind 2) through
// `points` (its first `from`, its last `to`).
struct RegionPiece {
    int kind = 0;
    std::array<double, 2> from{0, 0}, to{0, 0};
    std::array<double, 2> centre{0, 0};
    double radius = 0;
    bool ccw = true;
    std::vector<std::array<double, 2>> points;
};
using RegionLoop = std::vector<RegionPiece>;

struct PlanarRegion {
    double area = 0;
    // Each loop as a closed polyline (the last point not repeated), arcs
    // divided finely enough for lines cut to them to end on them within
    // `tolerance`; the outside first.
    std::vector<std::vector<std::array<double, 2>>> loops;
};

// The face of the loops (each closed end to end within `tolerance`): false
// when a loop does not close, the kernel refuses the face, or its area is
// not above tolerance squared.
bool planar_region(const std::vector<RegionLoop>& loops, double tolerance, PlanarRegion& out);

}  // namespace host::kernel

#endif
