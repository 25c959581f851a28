// The gouge check of an operation's tool path (OPR_is_path_gouged, cam.h):
// the tool at the end of every motion against the operation's part bodies
// (the bodies of its part geometry together with those set on the
// operation itself) and its check bodies (the bodies of its check
// geometry), measured by the solid kernel.
//
// A path gouges where, at a point of it, a part body reaches deeper into
// the tool than the part tolerance: where the body meets the tool eroded
// by the tolerance (gouges_at below). The tool is the operation's: its
// diameter, corner radius and flute length, its axis along the motion's
// tool axis, its tip at the point. The kernel measures a core of the
// eroded tool (a cylinder or, for a ball end, its axis; made for the
// check) against each part body. The cores are scratch: the model is put
// back as it was when the check ends, however it ends.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_param_table.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"

namespace host::cam {
namespace {

// The depth a tool may enter a body beyond the part tolerance and still
// count as within it. The depth comes from the kernel's distance, which
// carries a rounding error of about 1e-12 even where the geometry is
// exact (a wall at 4.75 from the axis of a tool of radius 5 may come out
// 0.25 + 1e-12 deep). A depth equal to the
// tolerance does not gouge, so depths within kDepthSlack above it are
// taken as equal; it is far below any depth a part is checked for (a
// depth of 0.26 against 0.25 is 1e7 times as large).
constexpr double kDepthSlack = 1e-9;

struct Tool {
    double radius = 0;
    double corner = 0;
    double flute = 0;
};

// A numeric value of the operation: its own, else the one it inherits
// (the tool's values from its machine-tool group, the part tolerance from
// its method group, up their parents); null for none.
const Param* real_of(tag_t op, const char* name) {
    const Param* p = params::value_by_name(op, name);
    return p && (p->kind == Param::Real || p->kind == Param::Int) ? p : nullptr;
}

// The tool of the operation.
Tool tool_of(const Call& call, tag_t op) {
    const Param* d = real_of(op, "diameter");
    if (!d) call.fail(HOST_ERR_BAD_ARGUMENT, "the operation has no tool diameter");
    Tool t;
    const double diameter = params::real_value(*d);
    if (!std::isfinite(diameter) || diameter <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a tool diameter of %g", diameter);
    t.radius = diameter / 2;
    if (const Param* c = real_of(op, "corner_radius")) t.corner = params::real_value(*c);
    if (!(t.corner >= 0 && t.corner <= t.radius)) call.fail(HOST_ERR_BAD_ARGUMENT, "a corner radius of %g", t.corner);
    t.flute = 2 * diameter;
    if (const Param* f = real_of(op, "flute_length")) t.flute = params::real_value(*f);
    if (!std::isfinite(t.flute) || t.flute <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a flute length of %g", t.flute);
    return t;
}

// The part tolerance, 0 when neither the operation nor a group above it
// has one.
double tolerance_of(const Call& call, tag_t op) {
    const Param* p = real_of(op, "part_tolerance");
    const double tol = p ? params::real_value(*p) : 0;
    if (!std::isfinite(tol) || tol < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a part tolerance of %g", tol);
    return tol;
}

// The smallest rounding of the eroded tool (below): a flat end, or a
// corner radius within the tolerance, is measured with its sharp edge
// rounded by this much, which misses a part reaching past the edge by
// less than 0.3 micrometres (kGougeEdge times 1 - 1/sqrt 2).
constexpr double kGougeEdge = 1e-3;

// True when a part body reaches deeper than the tolerance into the tool
// standing at the point: when it meets the tool eroded by the tolerance.
// The tool (radius R, corner radius r, its cutting part up to the flute
// length) is the r-offset of a core cylinder of radius R - r from r above
// the tip; eroded by e it is the rho-offset of the core of radius
// R - e - rho from e + rho above the tip, rho = r - e (exactly, when r is
// above e) or kGougeEdge (a flat end, or a corner within the tolerance).
// The part meets the eroded tool where the kernel's distance from the
// core to the body is below rho, or where the core stands inside the
// body, or the body inside the core. A tolerance of the tool's radius or
// more leaves no eroded tool: nothing gouges.
bool gouges_at(const Tool& tool, double tol, const CAM_path_point_t& pt, const std::vector<int>& bodies,
               double* segment) {
    double axis[3] = {pt.axis[0], pt.axis[1], pt.axis[2]};
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(n > 0) || !std::isfinite(n)) {
        axis[0] = axis[1] = 0;
        axis[2] = 1;
    } else {
        for (double& v : axis) v /= n;
    }
    const double rho = tool.corner - tol > kGougeEdge ? tool.corner - tol : kGougeEdge;
    const double core_radius = tool.radius - tol - rho;
    if (core_radius < -kGougeEdge * 1e-6) return false;
    const double bottom = tol + rho;
    const double top = tool.flute > bottom ? tool.flute : bottom;
    for (int i = 0; i < 3; ++i) {
        segment[i] = pt.point[i] + bottom * axis[i];
        segment[3 + i] = pt.point[i] + top * axis[i];
    }
    // The core: a solid cylinder, or its axis where its radius is nil (a
    // ball end); a flute no longer than the end gives a disc of it.
    int core = 0;
    const bool solid = core_radius > kGougeEdge * 1e-6;
    const double height = top - bottom > kGougeEdge * 1e-3 ? top - bottom : kGougeEdge * 1e-3;
    if (solid) ZQ_BODY_make_cylinder(segment, axis, core_radius, height, &core);
    else if (top > bottom) ZQ_BODY_make_wire(2, segment, 0, &core);
    else ZQ_BODY_make_acorn(segment, &core);
    for (int body : bodies) {
        int where = 0;
        ZQ_BODY_ask_containment(body, segment, &where);
        if (where == ZQ_INSIDE) return true;
        double d = 0, pa[3], pb[3];
        ZQ_ENTITY_ask_min_distance(core, body, &d, pa, pb);
        if (rho - d > kDepthSlack) return true;
        if (solid) {
            ZQ_BODY_ask_containment(core, pb, &where);
            if (where == ZQ_INSIDE) return true;
        }
    }
    return false;
}

}  // namespace
}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

int OPR_is_path_gouged(void* oper, void* pool, int first_only, int report) {
    auto call = HOST_ENTRY(oper, pool, first_only, report);
    call.need(pool, "the pool");
    const hc::Pointed o = hc::operation(call, oper, false);
    if (first_only != 0 && first_only != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "first_only %d", first_only);
    if (report != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "report %d: no report is written", report);
    // A pool that is no live pool is refused before anything is measured.
    void* probe = CMEM_private_pool_alloc(pool, 1, __LINE__, "cam_gouge");
    CMEM_private_delete_object(probe, __LINE__, "cam_gouge");
    // The part bodies: those of the operation's part geometry (its own or
    // its geometry group's) and those set on the operation itself, the
    // union of the two, joined by the bodies of its check geometry (bodies
    // given and the bodies of faces given: the tool may not enter them
    // either), each body once.
    const hc::Row row = *o.row;
    std::vector<hc::tag_t> objects = host::cam::geometry::part_bodies(o.tag);
    auto take = [&](hc::tag_t b) {
        if (b != 0 && std::find(objects.begin(), objects.end(), b) == objects.end()) objects.push_back(b);
    };
    for (hc::tag_t b : row.part_bodies) take(b);
    for (const host::cam::geometry::ResolvedGeomItem& it : host::cam::geometry::resolve_items(o.tag, CAM_GEOM_CHECK))
        take(ES_solid_is_a_face(it.entity) ? ES_solid_ask_body(it.entity) : it.entity);
    std::vector<int> bodies;
    for (hc::tag_t b : objects)
        if (host::objects::is_alive(b))
            if (const int k = ES_solid_ask_fermalith_tag(b); k != 0) bodies.push_back(k);
    if (bodies.empty()) return 0;
    const hc::Tool tool = hc::tool_of(call, o.tag);
    const double tol = hc::tolerance_of(call, o.tag);

    int count = 0;
    CAM_path_point_t* points = nullptr;
    CAM_PATH_ask_points(o.tag, &count, &points);
    if (count == 0) return 0;
    // The points in the scratch pool.
    CAM_path_point_t* scratch = nullptr;
    const int copied = host::caught([&] {
        scratch = static_cast<CAM_path_point_t*>(CMEM_private_pool_alloc(
            pool, static_cast<std::size_t>(count) * sizeof(CAM_path_point_t), __LINE__, "cam_gouge"));
    });
    if (copied == 0) std::memcpy(scratch, points, static_cast<std::size_t>(count) * sizeof(CAM_path_point_t));
    SM_free(points);
    if (copied != 0) call.fail(copied, "no scratch block for the path's points");
    auto* segment = static_cast<double*>(CMEM_private_pool_alloc(pool, 6 * sizeof(double), __LINE__, "cam_gouge"));

    // The wire bodies of the check go with the model put back.
    const host::ModelSnapshot before = host::snapshot_model();
    bool gouged = false;
    std::string text;
    const int code = host::caught(
        [&] {
            for (int i = 0; i < count && !(gouged && first_only == 1); ++i)
                if (hc::gouges_at(tool, tol, scratch[i], bodies, segment)) gouged = true;
        },
        &text);
    host::restore_model(before);
    if (code != 0) call.fail(code, "%s", text.c_str());
    return gouged ? 1 : 0;
}

}  // extern "C"
