// Tool paths of operations: the output of events and the reading of a
// path's motions (cam_path.h).
//
// A path is a row of the operation's tag in a TagTable (undone with the
// model, dropped with the operation). The output target of an operation is
// its object pointer, which stays valid across undo.
//
// Reading motions. Only events of kind 100 whose byte 201 is not 0 (a
// motion the host takes) are motions to the readers. A motion goes from the
// previous motion's end (the first: from its own end) to vector_a: a line
// when vector_d is zero, else an arc about the centre vector_c turning
// counter-clockwise about vector_d (made a unit vector) through the angle
// from the start to the end as seen along the axis, in (0, 360] degrees (a
// start and end that coincide make a full turn), of radius value1. An end
// off the start's plane makes a helix: its length is
// sqrt((radius * angle)^2 + rise^2), the rise measured along the axis. The
// box of an arc holds its start, its end and the points of the arc that
// lie furthest along +-x, +-y and +-z within its sweep (for a helix, the
// points at those angles at their height on it).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_path_store.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace host::cam {

TagTable<Path>& paths() {
    static TagTable<Path>* const table = new TagTable<Path>("manufacturing tool paths");
    return *table;
}

namespace {

const bool paths_registered = (paths(), true);

using Vec = std::array<double, 3>;

Vec vec_at(const void* data, std::size_t at) {
    Vec v;
    std::memcpy(v.data(), static_cast<const char*>(data) + at, sizeof v);
    return v;
}
double double_at(const void* data, std::size_t at) {
    double v;
    std::memcpy(&v, static_cast<const char*>(data) + at, sizeof v);
    return v;
}
int int_at(const void* data, std::size_t at) {
    int v;
    std::memcpy(&v, static_cast<const char*>(data) + at, sizeof v);
    return v;
}

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }

// A motion as the readers take it.
struct Motion {
    int index;  // in the path
    Vec start, end, axis;
    double feed;
    int type;
    bool arc;
    Vec centre, arc_axis;  // arc_axis a unit vector
    double radius;
};

std::vector<Motion> motions_of(const Path* path) {
    std::vector<Motion> out;
    if (!path) return out;
    bool first = true;
    Vec previous{};
    for (std::size_t i = 0; i < path->events.size(); ++i) {
        const CEVENT_s* e = path->events[i]->event;
        if (e->kind != CEVENT_KIND_MOTION || !e->data) continue;
        const auto* bytes = static_cast<const unsigned char*>(e->data);
        if (bytes[201] == 0) continue;
        Motion m;
        m.index = static_cast<int>(i);
        m.end = vec_at(e->data, 56);
        m.axis = vec_at(e->data, 80);
        m.centre = vec_at(e->data, 104);
        m.arc_axis = vec_at(e->data, 128);
        m.radius = double_at(e->data, 152);
        m.feed = double_at(e->data, 168);
        m.type = int_at(e->data, 176);
        const double n = norm(m.arc_axis);
        m.arc = n > 0;
        if (m.arc) m.arc_axis = scale(m.arc_axis, 1 / n);
        m.start = first ? m.end : previous;
        previous = m.end;
        first = false;
        out.push_back(m);
    }
    return out;
}

bool in_mask(int type, int mask) { return type >= 0 && type < 31 && (mask & (1 << type)) != 0; }

// An arc's frame: the unit vector from the centre towards the start in the
// arc's plane (u), the one a quarter turn on (v), the start's height along
// the axis, the sweep angle and the rise. False when the start lies on the
// axis (no direction to turn from): the arc is then taken as a line.
struct ArcFrame {
    Vec u, v;
    double height, sweep, rise;
};
bool arc_frame(const Motion& m, ArcFrame& f) {
    const Vec s = sub(m.start, m.centre);
    const Vec e = sub(m.end, m.centre);
    f.height = dot(s, m.arc_axis);
    f.rise = dot(e, m.arc_axis) - f.height;
    const Vec sp = sub(s, scale(m.arc_axis, f.height));
    const Vec ep = sub(e, scale(m.arc_axis, dot(e, m.arc_axis)));
    const double ns = norm(sp);
    if (ns == 0) return false;
    f.u = scale(sp, 1 / ns);
    f.v = cross(m.arc_axis, f.u);
    double angle = std::atan2(dot(m.arc_axis, cross(sp, ep)), dot(sp, ep));
    if (angle <= 0) angle += 2 * std::numbers::pi;
    f.sweep = angle;
    return true;
}

Vec arc_point(const Motion& m, const ArcFrame& f, double angle) {
    const Vec radial = add(scale(f.u, m.radius * std::cos(angle)), scale(f.v, m.radius * std::sin(angle)));
    return add(add(m.centre, radial), scale(m.arc_axis, f.height + f.rise * angle / f.sweep));
}

double length_of(const Motion& m) {
    ArcFrame f;
    if (m.arc && arc_frame(m, f)) return std::hypot(m.radius * f.sweep, f.rise);
    return norm(sub(m.end, m.start));
}

void grow(double box[6], const Vec& p) {
    for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], p[static_cast<std::size_t>(k)]);
        box[k + 3] = std::max(box[k + 3], p[static_cast<std::size_t>(k)]);
    }
}

void grow_by_arc(double box[6], const Motion& m) {
    ArcFrame f;
    if (!m.arc || !arc_frame(m, f)) return;
    for (std::size_t k = 0; k < 3; ++k) {
        const double a = f.u[k], b = f.v[k];
        if (a == 0 && b == 0) continue;  // the plane is normal to this direction
        const double top = std::atan2(b, a);
        for (double angle : {top, top + std::numbers::pi}) {
            double t = std::fmod(angle, 2 * std::numbers::pi);
            if (t < 0) t += 2 * std::numbers::pi;
            if (t <= f.sweep) grow(box, arc_point(m, f, t));
        }
    }
}

const objects::Object& require_operation(const Call& call, tag_t operation) {
    return call.live_of_class(operation, classes().opr, "an operation");
}

}  // namespace
}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

void OPR_ask_output_context(void* operation, MF_output_context_t* context) {
    auto call = HOST_ENTRY(operation, context);
    call.need(context, "the context");
    const hc::Pointed p = hc::pointed(call, operation, false);
    if (p.tag == 0 || !host::objects::is_subclass(p.cls, hc::classes().opr))
        call.fail(HOST_ERR_WRONG_CLASS, "the object is no operation");
    context->target = operation;
    context->operation = p.tag;
    context->reserved = 0;
}

void MF_output_event(CEVENT_t event, void* target) {
    auto call = HOST_ENTRY(event, target);
    call.need(event, "the event");
    call.need(target, "the output target");
    const int kind = hc::require_event(call, event)->kind;
    const hc::Pointed p = hc::pointed(call, target, false);
    if (p.tag == 0 || !host::objects::is_subclass(p.cls, hc::classes().opr))
        call.fail(HOST_ERR_WRONG_CLASS, "the output target is no operation");
    if (event->held) call.fail(HOST_ERR_BAD_ARGUMENT, "the event belongs to a tool path already");
    if (kind == 0 || !event->data) call.fail(HOST_ERR_BAD_ARGUMENT, "the event has no kind and data block");
    hc::Path& path = hc::paths()[p.tag];
    path.events.reserve_one();
    auto held = std::make_shared<const hc::HeldEvent>(event);
    event->held = true;
    path.events.push_back(std::move(held));
}

int CAM_PATH_ask_event_count(unsigned int operation) {
    auto call = HOST_ENTRY(operation);
    hc::require_operation(call, operation);
    const hc::Path* path = hc::paths().find(operation);
    return path ? static_cast<int>(path->events.size()) : 0;
}

void CAM_PATH_ask_event(unsigned int operation, int index, int* kind, const void** data, int* size) {
    auto call = HOST_ENTRY(operation, index, kind, data);
    call.need(kind, "the kind output");
    call.need(data, "the data output");
    call.need(size, "the size output");
    hc::require_operation(call, operation);
    const hc::Path* path = hc::paths().find(operation);
    const std::size_t n = path ? path->events.size() : 0;
    if (index < 0 || static_cast<std::size_t>(index) >= n)
        call.fail(HOST_ERR_BAD_ARGUMENT, "event %d of %zu", index, n);
    const CEVENT_s* e = path->events[static_cast<std::size_t>(index)]->event;
    *kind = e->kind;
    *data = e->data;
    *size = hc::kind_size(e->kind);
}

void CAM_PATH_ask_points(unsigned int operation, int* count, CAM_path_point_t** points) {
    auto call = HOST_ENTRY(operation, count, points);
    call.need(count, "the count");
    call.need(points, "the points");
    hc::require_operation(call, operation);
    const std::vector<hc::Motion> motions = hc::motions_of(hc::paths().find(operation));
    CAM_path_point_t* out = nullptr;
    if (!motions.empty()) {
        out = static_cast<CAM_path_point_t*>(SM_alloc(sizeof(CAM_path_point_t) * motions.size()));
        for (std::size_t i = 0; i < motions.size(); ++i) {
            const hc::Motion& m = motions[i];
            CAM_path_point_t& p = out[i];
            std::memcpy(p.point, m.end.data(), sizeof p.point);
            std::memcpy(p.axis, m.axis.data(), sizeof p.axis);
            p.feed = m.feed;
            p.motion_type = m.type;
            p.event_index = m.index;
        }
    }
    *count = static_cast<int>(motions.size());
    *points = out;
}

double CAM_PATH_ask_length(unsigned int operation, int mask) {
    auto call = HOST_ENTRY(operation, mask);
    hc::require_operation(call, operation);
    double total = 0;
    for (const hc::Motion& m : hc::motions_of(hc::paths().find(operation)))
        if (hc::in_mask(m.type, mask)) total += hc::length_of(m);
    return total;
}

int CAM_PATH_ask_box(unsigned int operation, int mask, double box[6]) {
    auto call = HOST_ENTRY(operation, mask, box);
    call.need(box, "the box");
    hc::require_operation(call, operation);
    double b[6] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool any = false;
    for (const hc::Motion& m : hc::motions_of(hc::paths().find(operation))) {
        if (!hc::in_mask(m.type, mask)) continue;
        any = true;
        hc::grow(b, m.start);
        hc::grow(b, m.end);
        hc::grow_by_arc(b, m);
    }
    if (!any) return 0;
    std::memcpy(box, b, sizeof b);
    return 1;
}

void CAM_PATH_delete(unsigned int operation) {
    auto call = HOST_ENTRY(operation);
    hc::require_operation(call, operation);
    const hc::Path* path = hc::paths().find(operation);
    if (path && !path->events.empty()) hc::paths().erase(operation);
}

}  // extern "C"
