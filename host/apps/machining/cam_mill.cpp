// The milling generators (cam.h, "Operations"): planar milling
// (PLANAR_MILL 110), planar profiles (PLANAR_PROFILE 111) and face milling
// (FACE_MILLING 120, FACE_MILLING_AREA 121). Each runs on the values the
// operation has or inherits (cam_motion.h, oper_real): the tool from its
// machine-tool group, the cutting values from its method group, the
// clearance plane and geometry from its geometry group.
//
// Geometry. The operation's part boundaries (CAM_GEOM_PART, its own or
// its geometry group's: geometry::resolve_boundaries), each generated in
// turn; none raises CAM_ERR_NO_GEOMETRY. A boundary's plane must be
// normal to the tool axis t (else HOST_ERR_BAD_ARGUMENT); its chain and
// islands are taken in the plane's coordinates: x along the X axis
// projected onto the plane (along the Y axis instead when X lies within
// about 26 degrees of t: |X.t| > 0.9), y = t x x.
//
// Levels (heights along t).
//   Planar milling and profiles: top = the highest point along t of the
//   blank geometry's entities (CAM_GEOM_BLANK), else of the part
//   geometry's bodies (CAM_GEOM_PART), else the boundary's plane; floor =
//   the plane of the floor geometry (CAM_GEOM_FLOOR, a planar face normal
//   to t: another raises HOST_ERR_BAD_ARGUMENT), else the boundary's
//   plane, plus floor_stock. n = ceil((top - floor) / depth_per_cut) equal
//   levels, the last at the floor (top 30, floor 20, depth 5: levels at 25
//   and 20); one level at the floor when the top is not above it.
//   depth_per_cut must be above 0 when there is more than one level.
//   Face milling: the boundary's plane (the face's height) plus
//   floor_stock; INT passes (>= 1) levels depth_per_cut apart, the last
//   there.
// The clearance plane must lie above the top of the material (the blank's
// or the part's as above, and the highest level) for either, so that the
// rapids pass over it (HOST_ERR_BAD_ARGUMENT).
//
// The region the tool centre may take (mill_region). The tool centre
// keeps off each item by its tool position: tangent, the radius R plus
// the stock (the item's, which is its boundary's unless it has its own,
// plus the operation's wall_stock) on the material's side; on, on it;
// past, up to R beyond it. The region is built with exact region
// operations (host::kernel: grow_region, offset_region, band_region and
// the unions, differences and intersections of regions), never by moving
// items, so no loop can turn inside out however small an island is:
//   a loop whose items share one position (and stock) is offset by its own
//   amount directly: a pocket's chain inward by R + stock, 0 or -R (out);
//   an island grown by R + stock, kept, or shrunk by R (gone when it is
//   narrower than 2R);
//   a loop of mixed positions: its inside, with bands of radius R about
//   its past items joined (a chain) or taken away (an island), then bands
//   of their own offset about its tangent items taken away (a chain) or
//   joined (an island): where the bands of a past and a tangent item
//   meet, the tangent item wins and the centre keeps off it.
// Material inside a boundary: the chain's side less its islands'. Material
// outside: the blank less the chain's kept side, the blank being the
// inside of the operation's blank boundaries (CAM_GEOM_BLANK, on its
// plane), else the box of the blank geometry's bodies, else the chain's
// box grown by the diameter and the stock, grown by R (the tool passes the
// blank's edges). Then check boundaries (CAM_GEOM_CHECK): their insides
// grown by R are taken out, whatever their items' tool positions say (the
// tool may not enter what they bound). Then trim boundaries
// (CAM_GEOM_TRIM): the region is cut to the side of their chains the
// items' tool positions give (on unless the boundary or item sets
// another; several trims: their union). Blank, check and trim boundaries
// must lie normal to t as part boundaries do; their islands are not read.
// Arcs of the offsets are divided within a hundredth of the tolerance and
// every keep-off distance grows by that much: no chord comes nearer to an
// item than its distance (zig-zag line ends included), straight stretches
// run a hundredth of the tolerance off it. The tolerance is the
// operation's min(intol, outtol), or the smaller one the boundary's or an
// item's application data give. An empty region raises CAM_ERR_NO_REGION
// (the tool does not fit).
//
// Passes (INT cut_pattern). The stepover s is REAL stepover when the
// operation has one, else stepover_percent of the diameter; it must be
// above 0 and below the diameter (HOST_ERR_BAD_ARGUMENT).
//   1 follow periphery: the loops of the region offset by 0, s, 2s ...
//     until nothing is left, cut from the innermost out; an area with no
//     pass inside it whose points lie farther than R from its own pass
//     (its offset by R is not empty) gets one more pass along its
//     near-medial line (its deepest offset that is not empty), so that the
//     whole region is swept;
//   2 zig-zag: lines along x spaced evenly by at most s (the first and last
//     half a spacing in from the region's box), clipped by the region
//     (host::kernel::clip_line), alternating in direction, then one
//     profile pass along the region's boundary;
//   3 profile: the first periphery pass only.
// Another pattern raises HOST_ERR_BAD_ARGUMENT.
//
// Moves. A level starts with a rapid above its first point and an engage
// down to it. Between passes: a stepover move when the straight link lies
// inside the region the tool centre may take (the region clips the link's
// line to one piece covering it whole), else a retract to the clearance
// plane and an approach from above. A level ends with a retract.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_motion.h"
#include "host/apps/machining/cam_param_table.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/cut_regions.h"

namespace host::cam {
namespace {

namespace cut = host::kernel;
namespace geo = host::cam::geometry;
using cut::Area;
using cut::Loop2;
using cut::P2;

// The plane's frame: x and y in the plane, t the tool axis.
struct MillFrame {
    MotionVec x{1, 0, 0}, y{0, 1, 0}, t{0, 0, 1};
};

MillFrame mill_frame(const MotionVec& t) {
    MillFrame f;
    f.t = t;
    MotionVec a{1, 0, 0};
    if (std::abs(motion_dot(a, t)) > 0.9) a = {0, 1, 0};
    const double along = motion_dot(a, t);
    MotionVec x{a[0] - along * t[0], a[1] - along * t[1], a[2] - along * t[2]};
    const double n = std::sqrt(motion_dot(x, x));
    for (double& v : x) v /= n;
    f.x = x;
    f.y = {t[1] * x[2] - t[2] * x[1], t[2] * x[0] - t[0] * x[2], t[0] * x[1] - t[1] * x[0]};
    return f;
}

P2 mill_flat(const MillFrame& f, const geo::P3& p) { return {motion_dot(p, f.x), motion_dot(p, f.y)}; }

MotionVec mill_lift(const MillFrame& f, const P2& q, double h) {
    MotionVec out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = q[0] * f.x[i] + q[1] * f.y[i] + h * f.t[i];
    return out;
}


// What the operation cuts with.
struct MillValues {
    double radius = 0, wall_stock = 0, floor_stock = 0, step = 0, depth_per_cut = 0, tolerance = 0.03;
    int pattern = 1, passes = 1;
    bool face = false;  // face milling
};

MillValues mill_values(const Call& call, tag_t op, int type) {
    MillValues v;
    v.face = type == 120 || type == 121;
    const double diameter = oper_real(call, op, "diameter", 0);
    if (!(diameter > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a tool diameter of %g", diameter);
    v.radius = diameter / 2;
    v.wall_stock = oper_real(call, op, "wall_stock", 0);
    v.floor_stock = oper_real(call, op, "floor_stock", 0);
    if (v.wall_stock < 0 || v.floor_stock < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a stock of %g on the walls, %g on the floor", v.wall_stock, v.floor_stock);
    v.depth_per_cut = oper_real(call, op, "depth_per_cut", 0);
    const double pattern = oper_real(call, op, "cut_pattern", 1);
    if (pattern != 1 && pattern != 2 && pattern != 3) call.fail(HOST_ERR_BAD_ARGUMENT, "a cut pattern %g", pattern);
    v.pattern = static_cast<int>(pattern);
    const double passes = v.face ? oper_real(call, op, "passes", 1) : 1;
    if (!(passes >= 1 && passes <= 10000) || passes != std::floor(passes))
        call.fail(HOST_ERR_BAD_ARGUMENT, "%g passes", passes);
    v.passes = static_cast<int>(passes);
    const Param* own_step = params::value_by_name(op, "stepover");
    v.step = own_step ? params::real_value(*own_step) : oper_real(call, op, "stepover_percent", 50) / 100.0 * diameter;
    if (v.pattern != 3 && !(v.step > 0 && v.step < diameter))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a stepover of %g for a tool of %g", v.step, diameter);
    const double intol = oper_real(call, op, "intol", 0.03);
    const double outtol = oper_real(call, op, "outtol", 0.03);
    v.tolerance = std::min(intol, outtol);
    if (!(v.tolerance > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "tolerances of %g and %g", intol, outtol);
    return v;
}

// ---- The region of a boundary -----------------------------------------------

// An item in the plane: its points from start to end and the centre's own
// offset from it (cam_mill.cpp's head).
struct MillItem {
    std::vector<P2> pts;
    double own = 0;
};
using MillLoop = std::vector<MillItem>;

double mill_own_offset(const geo::ResolvedItem& item, const MillValues& v) {
    switch (item.tool_position) {
        case BND_TOOL_ON: return 0;
        case BND_TOOL_PAST: return -v.radius;
        default: return v.radius + v.wall_stock + item.stock;
    }
}

MillLoop mill_loop(const MillFrame& f, const std::vector<geo::ResolvedItem>& items, const MillValues& v) {
    MillLoop loop;
    for (const geo::ResolvedItem& item : items) {
        MillItem m;
        for (const geo::P3& p : item.points) m.pts.push_back(mill_flat(f, p));
        if (m.pts.size() < 2) continue;
        m.own = mill_own_offset(item, v);
        loop.push_back(std::move(m));
    }
    return loop;
}

// The loop's inside as a region (none when it encloses nothing).
std::vector<Area> mill_inside(const MillLoop& loop) {
    Loop2 outer;
    for (const MillItem& item : loop) outer.insert(outer.end(), item.pts.begin(), item.pts.end() - 1);
    if (outer.size() < 3 || std::abs(cut::loop_area(outer)) < 1e-12) return {};
    return {Area{std::move(outer), {}}};
}

// The loop's inside moved by a signed distance: grown when above 0.
std::vector<Area> mill_grown(const Call& call, const std::vector<Area>& r, double by, double sag) {
    if (r.empty() || by == 0) return r;
    return by > 0 ? cut::grow_region(call, r, by, sag) : cut::offset_region(call, r, -by, sag);
}

// The items' bands: tangent items (own offset above 0) their own offset
// plus the sag, past items the radius.
std::vector<Area> mill_bands(const Call& call, const MillLoop& loop, bool tangent, const MillValues& v, double sag) {
    // Gathered first and united once: a loop of many items costs one
    // union, not one per item over all the bands before.
    std::vector<Area> all;
    for (const MillItem& item : loop) {
        if (tangent != (item.own > 0) || item.own == 0) continue;
        const std::vector<Area> band =
            cut::band_region(call, {item.pts}, tangent ? item.own + sag : v.radius, sag);
        all.insert(all.end(), band.begin(), band.end());
    }
    return all.empty() ? all : cut::unite_regions(call, all, {});
}

bool mill_uniform(const MillLoop& loop) {
    for (const MillItem& item : loop)
        if (item.own != loop.front().own) return false;
    return true;
}

// Where the tool centre may go about a loop whose inside holds the
// material to cut (`inside_cut`: a pocket's chain, a trim chain) or must
// be kept (an island, the chain of material outside): the points allowed
// (inside_cut) or kept out of. One tool position (and stock) on all items:
// the inside offset by its own offset directly (tangent: R + stock and the
// sag in, or grown; on: the loop; past: R out, or shrunk). Mixed: the
// inside with bands about the past items joined (inside_cut) or taken away
// (kept), then the bands about the tangent items taken away (inside_cut)
// or joined (kept): tangent items win where bands meet, so the centre
// stays off them. Both ways no moved loop can turn inside out.
std::vector<Area> mill_side(const Call& call, const MillLoop& loop, bool inside_cut, const MillValues& v,
                            double sag) {
    const std::vector<Area> inside = mill_inside(loop);
    if (inside.empty()) return {};
    if (mill_uniform(loop)) {
        const double own = loop.front().own;
        const double by = own > 0 ? own + sag : own;  // the keep-off distance, the sag on the safe side
        return mill_grown(call, inside, inside_cut ? -by : by, sag);
    }
    std::vector<Area> r = inside;
    const std::vector<Area> past = mill_bands(call, loop, false, v, sag);
    if (!past.empty()) r = inside_cut ? cut::unite_regions(call, r, past) : cut::subtract_regions(call, r, past);
    const std::vector<Area> tangent = mill_bands(call, loop, true, v, sag);
    if (!tangent.empty())
        r = inside_cut ? cut::subtract_regions(call, r, tangent) : cut::unite_regions(call, r, tangent);
    return r;
}

// A box of loop points grown by `grow`, counterclockwise.
Loop2 mill_box(const std::vector<P2>& pts, double grow) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const P2& p : pts) {
        x0 = std::min(x0, p[0]);
        y0 = std::min(y0, p[1]);
        x1 = std::max(x1, p[0]);
        y1 = std::max(y1, p[1]);
    }
    return {{x0 - grow, y0 - grow}, {x1 + grow, y0 - grow}, {x1 + grow, y1 + grow}, {x0 - grow, y1 + grow}};
}

// Kernel entities of model objects (bodies, faces ...), 0 left out.
std::vector<int> mill_entities(const std::vector<tag_t>& objects) {
    std::vector<int> out;
    for (tag_t o : objects) {
        if (!objects::is_alive(o)) continue;
        int k = 0;
        es7010_(&o, &k);
        if (k != 0) out.push_back(k);
    }
    return out;
}

std::vector<tag_t> mill_item_entities(tag_t op, int kind) {
    std::vector<tag_t> out;
    for (const geo::ResolvedGeomItem& i : geo::resolve_items(op, kind)) out.push_back(i.entity);
    return out;
}

// Boundaries of another kind (blank, check, trim) in the plane's frame;
// each must lie normal to the tool axis as the part boundaries do.
std::vector<geo::ResolvedBoundary> mill_other_boundaries(const Call& call, tag_t op, int kind, const MillFrame& f,
                                                         double tolerance) {
    std::vector<geo::ResolvedBoundary> out = geo::resolve_boundaries(call, op, kind, tolerance);
    for (const geo::ResolvedBoundary& b : out)
        if (std::abs(std::abs(motion_dot(b.normal, f.t)) - 1) > 1e-6)
            call.fail(HOST_ERR_BAD_ARGUMENT, "boundary %u does not lie normal to the tool axis", b.handle);
    return out;
}

// The region the tool centre may take for a boundary (cam_mill.cpp's
// head): the allowed side of its chain (material inside) or the blank less
// the kept side of its chain (material outside), less the kept sides of its
// islands and of the check boundaries, cut to the trim boundaries.
std::vector<Area> mill_region(const Call& call, tag_t op, const MillFrame& f, const geo::ResolvedBoundary& b,
                              const MillValues& v, double tolerance) {
    // The keep-off distances grow by the sag of the arcs: no chord comes
    // nearer than the distance, and straight stretches stay a hundredth of
    // the tolerance off it.
    const double sag = std::max(tolerance / 100, 1e-6);
    const MillLoop chain = mill_loop(f, b.chain, v);
    if (mill_inside(chain).empty()) call.fail(CAM_ERR_NO_REGION, "boundary %u encloses nothing", b.handle);
    std::vector<Area> allowed, kept;
    if (b.material_side == BND_MATERIAL_OUTSIDE) {
        // The blank: its boundaries' insides, else the box of its bodies,
        // else the chain's box grown by the diameter and the stock; the
        // tool passes its edges (its centre R beyond them).
        std::vector<Area> blank;
        for (const geo::ResolvedBoundary& bb : mill_other_boundaries(call, op, CAM_GEOM_BLANK, f, tolerance)) {
            const std::vector<Area> in = mill_inside(mill_loop(f, bb.chain, v));
            blank.insert(blank.end(), in.begin(), in.end());
        }
        if (!blank.empty()) blank = cut::unite_regions(call, blank, {});
        if (blank.empty()) {
            std::vector<P2> pts;
            for (int k : mill_entities(mill_item_entities(op, CAM_GEOM_BLANK))) {
                double box[6];
                ZQ_TOPOL_find_box(k, box);
                for (int c = 0; c < 8; ++c)
                    pts.push_back(mill_flat(f, {box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]}));
            }
            double grow = 0;
            if (pts.empty()) {
                for (const MillItem& item : chain) pts.insert(pts.end(), item.pts.begin(), item.pts.end());
                grow = 2 * v.radius + v.wall_stock;
            }
            blank = {Area{mill_box(pts, grow), {}}};
        }
        allowed = cut::grow_region(call, blank, v.radius, sag);
        kept = mill_side(call, chain, false, v, sag);
    } else {
        allowed = mill_side(call, chain, true, v, sag);
        // The islands' kept regions gathered and united once (a plate of
        // hundreds of holes: one union of them all).
        for (const auto& island : b.islands) {
            const std::vector<Area> k = mill_side(call, mill_loop(f, island, v), false, v, sag);
            kept.insert(kept.end(), k.begin(), k.end());
        }
    }
    // Check boundaries: their inside grown by the radius (and the sag),
    // whatever their items' tool positions.
    for (const geo::ResolvedBoundary& cb : mill_other_boundaries(call, op, CAM_GEOM_CHECK, f, tolerance)) {
        const std::vector<Area> in = mill_inside(mill_loop(f, cb.chain, v));
        if (in.empty()) continue;
        const std::vector<Area> k = cut::grow_region(call, in, v.radius + sag, sag);
        kept.insert(kept.end(), k.begin(), k.end());
    }
    // (subtract_regions unites the kept regions as it takes them away.)
    if (!kept.empty() && !allowed.empty()) allowed = cut::subtract_regions(call, allowed, kept);
    // Trim boundaries: the centre stays on the allowed side of their chains
    // (the items' tool positions as resolved: on unless set otherwise).
    std::vector<Area> trim;
    bool trimmed = false;
    for (const geo::ResolvedBoundary& tb : mill_other_boundaries(call, op, CAM_GEOM_TRIM, f, tolerance)) {
        trimmed = true;
        const std::vector<Area> t = mill_side(call, mill_loop(f, tb.chain, v), true, v, sag);
        trim.insert(trim.end(), t.begin(), t.end());
    }
    if (!trim.empty()) trim = cut::unite_regions(call, trim, {});
    if (trimmed) allowed = trim.empty() || allowed.empty() ? std::vector<Area>{} : cut::intersect_regions(call, allowed, trim);
    return allowed;
}

// The tolerance for a boundary's offsets: the operation's, or the
// smaller tolerance its application data (or an item's) gives.
double mill_boundary_tolerance(unsigned int boundary, double tolerance) {
    BND_app_data_t d{};
    if (BND_ask_boundary_app_data(boundary, &d) && d.has_tolerances) tolerance = std::min({tolerance, d.intol, d.outtol});
    int count = 0;
    unsigned int* items = nullptr;
    BND_ask_boundary_items(boundary, &count, &items);
    // Copied out and freed at once (a release that raises may not run in a
    // destructor).
    const std::vector<unsigned int> handles(items, items + count);
    SM_free(items);
    for (unsigned int item : handles) {
        BND_app_data_t a{};
        if (BND_ask_item_app_data(item, &a) && a.has_tolerances) tolerance = std::min({tolerance, a.intol, a.outtol});
    }
    return tolerance;
}

// ---- Levels -------------------------------------------------------------------

// The highest point along t of kernel entities; nullopt for none.
std::optional<double> mill_top_of(const std::vector<int>& entities, const MotionVec& t) {
    std::optional<double> top;
    for (int k : entities) {
        double p[3];
        ZQ_ENTITY_ask_extreme(k, t.data(), p);
        const double h = motion_dot({p[0], p[1], p[2]}, t);
        if (!top || h > *top) top = h;
    }
    return top;
}

// The top of the material along t: the blank geometry's, else the part
// geometry's bodies'; nullopt for neither.
std::optional<double> mill_material_top(tag_t op, const MillFrame& f) {
    std::optional<double> top = mill_top_of(mill_entities(mill_item_entities(op, CAM_GEOM_BLANK)), f.t);
    if (!top) top = mill_top_of(mill_entities(geo::part_bodies(op)), f.t);
    return top;
}

std::vector<double> mill_levels(const Call& call, tag_t op, const MillFrame& f, const geo::ResolvedBoundary& b,
                                const MillValues& v, double* top_out) {
    const double plane = motion_dot(b.origin, f.t);
    std::vector<double> levels;
    if (v.face) {
        const double floor = plane + v.floor_stock;
        if (v.passes > 1 && !(v.depth_per_cut > 0))
            call.fail(HOST_ERR_BAD_ARGUMENT, "%d passes with a depth per cut of %g", v.passes, v.depth_per_cut);
        for (int k = v.passes - 1; k >= 0; --k) levels.push_back(floor + k * v.depth_per_cut);
        // The clearance plane must clear the material around the face too.
        const std::optional<double> material = mill_material_top(op, f);
        *top_out = material ? std::max(levels.front(), *material) : levels.front();
        return levels;
    }
    std::optional<double> top = mill_material_top(op, f);
    if (!top) top = plane;
    double floor = plane;
    for (int k : mill_entities(mill_item_entities(op, CAM_GEOM_FLOOR))) {
        int type = 0, sense = 0;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(k, &type, p, d, &r, &r2, &sense);
        if (type != ZQ_SURF_PLANE) call.fail(HOST_ERR_BAD_ARGUMENT, "the floor geometry is no planar face");
        const double dn = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (!(dn > 0) || std::abs(std::abs(motion_dot({d[0], d[1], d[2]}, f.t)) / dn - 1) > 1e-6)
            call.fail(HOST_ERR_BAD_ARGUMENT, "the floor face does not lie normal to the tool axis");
        floor = motion_dot({p[0], p[1], p[2]}, f.t);
        break;
    }
    floor += v.floor_stock;
    *top_out = std::max(*top, floor);
    const double depth = *top - floor;
    if (!(depth > 1e-9)) return {floor};
    if (!(v.depth_per_cut > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a depth per cut of %g", v.depth_per_cut);
    const double steps = std::ceil(depth / v.depth_per_cut - 1e-9);
    if (steps > 100000) call.fail(HOST_ERR_BAD_ARGUMENT, "%g levels", steps);
    const int n = std::max(1, static_cast<int>(steps));
    for (int k = 1; k < n; ++k) levels.push_back(*top - depth * k / n);
    levels.push_back(floor);
    return levels;
}

// The boxes of a level's region, loop by loop, so that a link is tried
// against the loops it can meet only: a plate's region with hundreds of
// holes would otherwise cost each link all of them.
struct MillBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool meets(const MillBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};
MillBox mill_box_of(const Loop2& loop) {
    MillBox b;
    for (const P2& p : loop) {
        b.x0 = std::min(b.x0, p[0]);
        b.y0 = std::min(b.y0, p[1]);
        b.x1 = std::max(b.x1, p[0]);
        b.y1 = std::max(b.y1, p[1]);
    }
    return b;
}
// ---- Passes ---------------------------------------------------------------------

using MillPass = std::vector<Loop2>;  // closed loops cut one after another

void mill_take_loops(const std::vector<Area>& areas, MillPass& pass) {
    for (const Area& a : areas) {
        pass.push_back(a.outer);
        for (const Loop2& h : a.holes) pass.push_back(h);
    }
}

// Follow periphery: the passes innermost first.
std::vector<MillPass> mill_periphery(const Call& call, const std::vector<Area>& cut_region, const MillValues& v) {
    std::vector<std::vector<Area>> rings{cut_region};
    for (int k = 1; k <= 100000; ++k) {
        std::vector<Area> next = cut::offset_region(call, cut_region, k * v.step, v.tolerance);
        if (next.empty()) break;
        rings.push_back(std::move(next));
    }
    std::vector<MillPass> passes;
    // Clean-up passes: an area with no ring inside it that leaves material
    // farther than R from its own loops.
    MillPass cleanup;
    for (std::size_t k = 0; k < rings.size(); ++k)
        for (const Area& a : rings[k]) {
            const std::vector<Area> alone{a};
            // Only the areas of the next ring that start within a's box
            // are tried (a grid of holes splits a ring into as many areas
            // as it has cells).
            const MillBox box = mill_box_of(a.outer);
            bool inner = false;
            if (k + 1 < rings.size())
                for (const Area& b : rings[k + 1]) {
                    if (inner || b.outer.empty()) continue;
                    const P2& q = b.outer.front();
                    if (q[0] < box.x0 || q[0] > box.x1 || q[1] < box.y0 || q[1] > box.y1) continue;
                    if (cut::region_contains(alone, q, v.tolerance)) inner = true;
                }
            if (inner) continue;
            if (cut::offset_region(call, alone, v.radius, v.tolerance).empty()) continue;
            // The deepest offset still there (the area's inradius lies
            // below the stepover): its loops lie along the medial line.
            double lo = v.radius, hi = v.step + v.radius;
            std::vector<Area> best = cut::offset_region(call, alone, lo, v.tolerance);
            for (int i = 0; i < 24 && hi - lo > v.tolerance / 4; ++i) {
                const double mid = (lo + hi) / 2;
                std::vector<Area> o = cut::offset_region(call, alone, mid, v.tolerance);
                if (o.empty()) hi = mid;
                else {
                    lo = mid;
                    best = std::move(o);
                }
            }
            mill_take_loops(best, cleanup);
        }
    if (!cleanup.empty()) passes.push_back(std::move(cleanup));
    for (std::size_t k = rings.size(); k-- > 0;) {
        MillPass p;
        mill_take_loops(rings[k], p);
        passes.push_back(std::move(p));
    }
    return passes;
}

// Zig-zag: each clipped piece a pass of its own (an open loop of two
// points), then the profile.
struct MillStroke {
    std::vector<P2> points;
    bool closed = false;
};

std::vector<MillStroke> mill_strokes(const Call& call, const std::vector<Area>& cut_region, const MillValues& v) {
    std::vector<MillStroke> out;
    // At most kMillMaxPasses passes or lines across the region.
    constexpr double kMillMaxPasses = 100000;
    std::vector<P2> extent;
    for (const Area& a : cut_region) extent.insert(extent.end(), a.outer.begin(), a.outer.end());
    const Loop2 bounds = mill_box(extent, 0);
    const double across = std::max(bounds[2][0] - bounds[0][0], bounds[2][1] - bounds[0][1]);
    if (v.pattern != 3 && !(across / v.step <= kMillMaxPasses))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a stepover of %g across a region of %g", v.step, across);
    if (v.pattern == 1) {
        for (MillPass& pass : mill_periphery(call, cut_region, v))
            for (Loop2& l : pass) out.push_back({std::move(l), true});
        return out;
    }
    if (v.pattern == 2) {
        std::vector<P2> pts;
        for (const Area& a : cut_region) pts.insert(pts.end(), a.outer.begin(), a.outer.end());
        const Loop2 box = mill_box(pts, 0);
        const double y0 = box[0][1], y1 = box[2][1];
        const int n = std::max(1, static_cast<int>(std::ceil((y1 - y0) / v.step - 1e-9)));
        for (int k = 0; k < n; ++k) {
            const double y = y0 + (k + 0.5) * (y1 - y0) / n;
            auto pieces = cut::clip_line(call, cut_region, {0, y}, {1, 0});
            if (k % 2 == 1) {
                std::reverse(pieces.begin(), pieces.end());
                for (auto& [a, b] : pieces) std::swap(a, b);
            }
            for (const auto& [a, b] : pieces) out.push_back({{{a, y}, {b, y}}, false});
        }
    }
    MillPass profile;
    mill_take_loops(cut_region, profile);
    for (Loop2& l : profile) out.push_back({std::move(l), true});
    return out;
}

// The straight link lies where the tool centre may go: the region clips
// its line to one piece covering the whole link.
struct MillRegionBoxes {
    std::vector<MillBox> outer;
    std::vector<std::vector<MillBox>> holes;
};
MillRegionBoxes mill_region_boxes(const std::vector<Area>& region) {
    MillRegionBoxes out;
    for (const Area& a : region) {
        out.outer.push_back(mill_box_of(a.outer));
        std::vector<MillBox>& hb = out.holes.emplace_back();
        for (const Loop2& h : a.holes) hb.push_back(mill_box_of(h));
    }
    return out;
}

// Whether the straight link from a to b lies in the region: the region's
// clip of the link's line covers it whole. Loops whose boxes miss the
// link's cannot cross it, so only the others are given to the clip (an
// area the link's box misses, a hole away from it): inside the link the
// answer is the same.
bool mill_link_inside(const Call& call, const std::vector<Area>& cut_region, const MillRegionBoxes& boxes, const P2& a,
                      const P2& b) {
    const P2 d{b[0] - a[0], b[1] - a[1]};
    const double len = std::hypot(d[0], d[1]);
    if (len < 1e-9) return cut::region_contains(cut_region, a, 1e-6);
    const double pad = 1e-5;
    const MillBox link{std::min(a[0], b[0]) - pad, std::min(a[1], b[1]) - pad, std::max(a[0], b[0]) + pad,
                       std::max(a[1], b[1]) + pad};
    std::vector<Area> near;
    for (std::size_t i = 0; i < cut_region.size(); ++i) {
        if (!boxes.outer[i].meets(link)) continue;
        Area& n = near.emplace_back();
        n.outer = cut_region[i].outer;
        for (std::size_t j = 0; j < cut_region[i].holes.size(); ++j)
            if (boxes.holes[i][j].meets(link)) n.holes.push_back(cut_region[i].holes[j]);
    }
    if (near.empty()) return false;
    const double slack = 1e-5 / len;  // the grid's rounding at the ends
    for (const auto& [t0, t1] : cut::clip_line(call, near, a, d))
        if (t0 <= slack && t1 >= 1 - slack) return true;
    return false;
}

void mill_level(const Call& call, MotionEmitter& out, const MotionSetting& s, const MillFrame& f,
                const std::vector<Area>& cut_region, const std::vector<MillStroke>& strokes, double h) {
    std::optional<P2> at;  // where the tool is, down at this level
    const MillRegionBoxes boxes = mill_region_boxes(cut_region);
    for (const MillStroke& st : strokes) {
        std::vector<P2> pts = st.points;
        if (pts.empty()) continue;
        if (st.closed) {
            // Start at the vertex nearest to the tool.
            if (at) {
                std::size_t best = 0;
                double dbest = 1e300;
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    const double d = std::hypot(pts[i][0] - (*at)[0], pts[i][1] - (*at)[1]);
                    if (d < dbest) {
                        dbest = d;
                        best = i;
                    }
                }
                std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(best), pts.end());
            }
            pts.push_back(pts.front());
        }
        if (at && out.down() && mill_link_inside(call, cut_region, boxes, *at, pts.front())) {
            if (std::hypot(pts.front()[0] - (*at)[0], pts.front()[1] - (*at)[1]) > 1e-9)
                out.move(mill_lift(f, pts.front(), h), f.t, s.feed_cut, CAM_MOTION_STEPOVER);
        } else {
            out.approach(mill_lift(f, pts.front(), h), f.t);
        }
        for (std::size_t i = 1; i < pts.size(); ++i) out.move(mill_lift(f, pts[i], h), f.t, s.feed_cut, CAM_MOTION_CUT);
        at = pts.back();
    }
    out.retract();
}

}  // namespace

void generate_milling(const Call& call, tag_t operation) {
    const int type = OPR_ask_type(TAG_ask_pointer_of_tag(operation));
    const MillValues v = mill_values(call, operation, type);
    const MotionSetting s = read_cutting_setting(call, operation);
    const MillFrame f = mill_frame(s.axis);
    const std::vector<geo::ResolvedBoundary> boundaries =
        geo::resolve_boundaries(call, operation, CAM_GEOM_PART, v.tolerance);
    if (boundaries.empty()) call.fail(CAM_ERR_NO_GEOMETRY, "the operation has no part boundary");
    // Everything is worked out before the first motion is written.
    struct Work {
        std::vector<Area> cut_region;
        std::vector<MillStroke> strokes;
        std::vector<double> levels;
    };
    std::vector<Work> work;
    for (const geo::ResolvedBoundary& b : boundaries) {
        if (std::abs(std::abs(motion_dot(b.normal, f.t)) - 1) > 1e-6)
            call.fail(HOST_ERR_BAD_ARGUMENT, "boundary %u does not lie normal to the tool axis", b.handle);
        Work w;
        double top = 0;
        w.levels = mill_levels(call, operation, f, b, v, &top);
        if (!(s.clearance > top))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a clearance plane at %g, not above the top at %g", s.clearance, top);
        MillValues vb = v;
        vb.tolerance = mill_boundary_tolerance(b.handle, v.tolerance);
        w.cut_region = mill_region(call, operation, f, b, vb, vb.tolerance);
        if (w.cut_region.empty())
            call.fail(CAM_ERR_NO_REGION, "a tool of diameter %g does not fit inside boundary %u", 2 * v.radius,
                      b.handle);
        w.strokes = mill_strokes(call, w.cut_region, vb);
        work.push_back(std::move(w));
    }
    MotionEmitter out(operation, s);
    for (const Work& w : work)
        for (double h : w.levels) mill_level(call, out, s, f, w.cut_region, w.strokes, h);
}

}  // namespace host::cam
