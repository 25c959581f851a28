// The gouge check of an operation's tool path (OPR_is_path_gouged, cam.h):
// the tool at the end of every motion against the operation's part bodies,
// measured by the solid kernel.
//
// For each point p of the path (axis a, tool radius R) the axis of the
// tool's cutting part runs from p + R a to p + flute_length a. The
// kernel measures that segment (a wire body made for the check) against
// each part body: its least distance d puts the tool R - d deep into the
// body; an axis inside the body (ZQ_BODY_ask_containment of its lower end)
// puts it all the way in. The wire bodies are scratch: the model is put
// back as it was when the check ends, however it ends.
#include <cmath>
#include <cstring>
#include <string>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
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
// count as within it. The depth is R - d with d the kernel's distance,
// which carries a rounding error of about 1e-12 even where the geometry
// is exact (a wall at 4.75 from the axis of a tool of radius 5 may come
// back as 4.75 - 1e-12: a depth of 0.25 + 1e-12). A depth equal to the
// tolerance does not gouge, so depths within kDepthSlack above it are
// taken as equal; it is far below any depth a part is checked for (a
// depth of 0.26 against 0.25 is 1e7 times as large).
constexpr double kDepthSlack = 1e-9;

struct Tool {
    double radius = 0;
    double corner = 0;
    double flute = 0;
};

const Param* real_of(const Row* row, const char* name) {
    const Param* p = row ? find_param(*row, name) : nullptr;
    return p && (p->kind == Param::Real || p->kind == Param::Int) ? p : nullptr;
}
double value(const Param& p) { return p.kind == Param::Real ? p.r : static_cast<double>(p.i); }

// The tool of the operation: its machine-tool group's values, else its own.
Tool tool_of(const Call& call, const Row& op) {
    const tag_t group = op.views[CAM_VIEW_MACHINE_TOOL];
    const Row* g = group != 0 && objects::is_alive(group) ? find_row(group) : nullptr;
    const Row* from = real_of(g, "diameter") ? g : &op;
    const Param* d = real_of(from, "diameter");
    if (!d) call.fail(HOST_ERR_BAD_ARGUMENT, "the operation has no tool diameter");
    Tool t;
    const double diameter = value(*d);
    if (!std::isfinite(diameter) || diameter <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a tool diameter of %g", diameter);
    t.radius = diameter / 2;
    if (const Param* c = real_of(from, "corner_radius")) t.corner = value(*c);
    if (!(t.corner >= 0 && t.corner <= t.radius)) call.fail(HOST_ERR_BAD_ARGUMENT, "a corner radius of %g", t.corner);
    t.flute = 2 * diameter;
    if (const Param* f = real_of(from, "flute_length")) t.flute = value(*f);
    if (!std::isfinite(t.flute) || t.flute <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a flute length of %g", t.flute);
    return t;
}

// The part tolerance: the operation's, else its method group's, else 0.
double tolerance_of(const Call& call, const Row& op) {
    const Param* p = real_of(&op, "part_tolerance");
    if (!p) {
        const tag_t m = op.views[CAM_VIEW_METHOD];
        p = real_of(m != 0 && objects::is_alive(m) ? find_row(m) : nullptr, "part_tolerance");
    }
    const double tol = p ? value(*p) : 0;
    if (!std::isfinite(tol) || tol < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a part tolerance of %g", tol);
    return tol;
}

// True when the tool at the point enters a body deeper than the tolerance.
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
    const double top = tool.flute > tool.radius ? tool.flute : tool.radius;
    for (int i = 0; i < 3; ++i) {
        segment[i] = pt.point[i] + tool.radius * axis[i];
        segment[3 + i] = pt.point[i] + top * axis[i];
    }
    int wire = 0;
    if (top > tool.radius) ZQ_BODY_make_wire(2, segment, 0, &wire);
    else ZQ_BODY_make_acorn(segment, &wire);
    for (int body : bodies) {
        int where = 0;
        ZQ_BODY_ask_containment(body, segment, &where);
        if (where == ZQ_INSIDE) return true;
        double d = 0, pa[3], pb[3];
        ZQ_ENTITY_ask_min_distance(wire, body, &d, pa, pb);
        if (tool.radius - d > tol + kDepthSlack) return true;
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
    const hc::Row row = *o.row;
    std::vector<int> bodies;
    for (hc::tag_t b : row.part_bodies)
        if (host::objects::is_alive(b))
            if (const int k = ES_solid_ask_fermalith_tag(b); k != 0) bodies.push_back(k);
    if (bodies.empty()) return 0;
    const hc::Tool tool = hc::tool_of(call, row);
    const double tol = hc::tolerance_of(call, row);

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
