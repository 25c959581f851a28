// The drilling cycles (cam.h, "Operations"): SPOT_DRILLING 210, DRILLING
// 211, PECK_DRILLING 212 and TAPPING 213, one cycle per hole item of the
// operation's hole geometry (CAM_GEOM_HOLES, its own or its geometry
// group's; none raises CAM_ERR_NO_GEOMETRY).
//
// A hole: a cylindrical face gives its axis, top centre, radius and depth
// (host::kernel::hole_axis along the tool axis: a hole whose axis is not
// along the tool axis is refused by it), the depth of the item's
// application data overriding the face's; a point gives the top centre,
// the axis against the tool axis, and the depth of the item's application
// data, else the operation's REAL depth (above 0, else
// HOST_ERR_BAD_ARGUMENT). Spot drilling goes to the operation's depth (a
// spot) whatever the hole's depth. An item whose entity is gone raises
// BND_ERR_BAD_ENTITY (as a boundary's does); an entity given in two items
// is one hole, drilled once with the first item's data.
//
// Order: nearest neighbour, from the start point (the origin lifted to
// the clearance plane): each next hole the one whose top centre is
// nearest to the last one's (to the start point for the first); ties keep
// the order of the items.
//
// Cycle of a hole (top centre c, axis a pointing into the hole, depth d,
// bottom c + d a). INT cycle decides the motions (each type's template
// gives its own: 81 for drilling and spot drilling, 83 peck drilling, 84
// tapping; another value raises HOST_ERR_BAD_ARGUMENT). The R plane lies
// REAL clearance (>= 0; 3 in the drilling template, else the geometry
// group's) above c, at the clearance plane at the most. A rapid to the
// clearance plane above c and a rapid down to the R plane, then
//   81 drill     a feed (cut) to the bottom;
//   83 peck      feeds (cuts) in pecks of REAL increment (above 0, else
//                HOST_ERR_BAD_ARGUMENT) to c + increment a, c + 2
//                increment a ... the bottom, after each peck but the last
//                a retract to the R plane and a rapid back down to the
//                depth reached;
//   84 tap       a feed in to the bottom and a feed (cut) out to the R
//                plane, both at pitch x spindle_rpm (the tool's REAL
//                pitch, the method's spindle_rpm: both above 0, else
//                HOST_ERR_BAD_ARGUMENT);
// at the bottom, when the method's REAL dwell (seconds, >= 0) is above 0,
// a dwell command (cam_motion.h, MotionEmitter::dwell); and a retract to
// the clearance plane. Other feeds as the other generators' (cam_motion.h).
// The clearance plane must lie above every hole's top
// (HOST_ERR_BAD_ARGUMENT).
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_motion.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/cut_regions.h"
#include "host/store/entities/curve_entities.h"

namespace host::cam {
namespace {

struct DrillHole {
    MotionVec top{}, axis{};
    double depth = 0;
};

MotionVec drill_at(const MotionVec& p, const MotionVec& a, double s) {
    return {p[0] + s * a[0], p[1] + s * a[1], p[2] + s * a[2]};
}

double drill_distance(const MotionVec& a, const MotionVec& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The hole items: every item's entity must be live (BND_ERR_BAD_ENTITY
// names the first that is gone, as boundaries do); an entity given twice
// is one hole, drilled once (its first item's data).
std::vector<DrillHole> drill_holes(const Call& call, tag_t op, const MotionSetting& s, double oper_depth) {
    const std::vector<geometry::ResolvedGeomItem> live = geometry::resolve_items(op, CAM_GEOM_HOLES);
    {
        int count = 0;
        unsigned int* items = nullptr;
        CAMGEOM_ask_items(TAG_ask_pointer_of_tag(op), CAM_GEOM_HOLES, &count, &items);
        // Copied out and freed at once (a release that raises may not run
        // in a destructor).
        const std::vector<unsigned int> handles(items, items + count);
        SM_free(items);
        for (unsigned int handle : handles)
            if (std::none_of(live.begin(), live.end(), [&](const auto& l) { return l.item == handle; })) {
                unsigned int entity = 0;
                CAMGEOM_ask_item_entity(handle, &entity);
                call.fail(BND_ERR_BAD_ENTITY, "entity %u of hole item %u is gone from the model", entity, handle);
            }
    }
    std::vector<DrillHole> holes;
    std::vector<unsigned int> seen;
    for (const geometry::ResolvedGeomItem& item : live) {
        if (std::find(seen.begin(), seen.end(), item.entity) != seen.end()) continue;
        seen.push_back(item.entity);
        DrillHole h;
        if (ES_solid_is_a_face(item.entity)) {
            const host::kernel::HoleAxis a = host::kernel::hole_axis(call, item.entity, s.axis);
            h.top = a.top;
            h.axis = a.axis;
            h.depth = item.has_depth ? item.depth : a.depth;
        } else {
            double p[3];
            ES_ask_coordinates_of_point(item.entity, p);
            h.top = {p[0], p[1], p[2]};
            h.axis = {-s.axis[0], -s.axis[1], -s.axis[2]};
            h.depth = item.has_depth ? item.depth : oper_depth;
            if (!(h.depth > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a hole at a point with a depth of %g", h.depth);
        }
        holes.push_back(h);
    }
    return holes;
}

}  // namespace

void generate_drilling(const Call& call, tag_t operation) {
    const int type = OPR_ask_type(TAG_ask_pointer_of_tag(operation));
    const MotionSetting s = read_cutting_setting(call, operation);
    const double depth = oper_real(call, operation, "depth", 0);
    const double cycle = oper_real(call, operation, "cycle", 81);
    if (cycle != 81 && cycle != 83 && cycle != 84) call.fail(HOST_ERR_BAD_ARGUMENT, "a drilling cycle %g", cycle);
    const double clearance = oper_real(call, operation, "clearance", 10);
    if (clearance < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a clearance of %g above the holes", clearance);
    const double dwell = oper_real(call, operation, "dwell", 0);
    if (dwell < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a dwell of %g seconds", dwell);
    double increment = 0, feed = s.feed_cut;
    if (cycle == 83) {
        increment = oper_real(call, operation, "increment", 0);
        if (!(increment > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a peck increment of %g", increment);
    }
    if (cycle == 84) {
        const double pitch = oper_real(call, operation, "pitch", 0);
        if (!(pitch > 0) || !(s.spindle > 0))
            call.fail(HOST_ERR_BAD_ARGUMENT, "tapping with a pitch of %g at %g turns a minute", pitch, s.spindle);
        feed = pitch * s.spindle;
    }
    if (type == 210 && !(depth > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "a spot depth of %g", depth);
    std::vector<DrillHole> holes = drill_holes(call, operation, s, depth);
    if (holes.empty()) call.fail(CAM_ERR_NO_GEOMETRY, "the operation has no holes");
    for (DrillHole& h : holes) {
        if (type == 210) h.depth = depth;
        if (!(s.clearance > motion_dot(h.top, s.axis)))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a clearance plane at %g, not above a hole's top at %g", s.clearance,
                      motion_dot(h.top, s.axis));
    }
    // Nearest neighbour from the start point.
    MotionVec from{s.clearance * s.axis[0], s.clearance * s.axis[1], s.clearance * s.axis[2]};
    std::vector<bool> done(holes.size(), false);
    MotionEmitter out(operation, s);
    for (std::size_t n = 0; n < holes.size(); ++n) {
        std::size_t best = 0;
        double dbest = 1e300;
        for (std::size_t i = 0; i < holes.size(); ++i)
            if (!done[i] && drill_distance(from, holes[i].top) < dbest) {
                dbest = drill_distance(from, holes[i].top);
                best = i;
            }
        done[best] = true;
        const DrillHole& h = holes[best];
        from = h.top;
        const MotionVec above = out.above(h.top);
        // The R plane: `clearance` above the top, the clearance plane at
        // the most.
        const double lift = std::min(clearance, s.clearance - motion_dot(h.top, s.axis));
        const MotionVec r_point = drill_at(h.top, h.axis, -lift);
        const MotionVec bottom = drill_at(h.top, h.axis, h.depth);
        out.move(above, s.axis, 0, CAM_MOTION_RAPID);
        if (lift < s.clearance - motion_dot(h.top, s.axis)) out.move(r_point, s.axis, 0, CAM_MOTION_RAPID);
        if (cycle == 83) {
            const double count = std::ceil(h.depth / increment - 1e-9);
            if (!(count <= 100000)) call.fail(HOST_ERR_BAD_ARGUMENT, "%g pecks", count);
            const int pecks = std::max(1, static_cast<int>(count));
            for (int k = 1; k <= pecks; ++k) {
                const double reached = std::min(h.depth, k * increment);
                if (k > 1) out.move(drill_at(h.top, h.axis, (k - 1) * increment), s.axis, 0, CAM_MOTION_RAPID);
                out.move(drill_at(h.top, h.axis, reached), s.axis, feed, CAM_MOTION_CUT);
                if (k < pecks) out.move(r_point, s.axis, s.feed_rapid, CAM_MOTION_RETRACT);
            }
        } else {
            out.move(bottom, s.axis, feed, CAM_MOTION_CUT);
        }
        if (dwell > 0) out.dwell(dwell);
        if (cycle == 84) out.move(r_point, s.axis, feed, CAM_MOTION_CUT);
        out.retract();
    }
}

}  // namespace host::cam
