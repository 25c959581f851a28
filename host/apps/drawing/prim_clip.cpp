// Clipping primitives of member views (host/apps/drawing/prim_clip.h).
#include "host/apps/drawing/prim_clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

namespace {

constexpr unsigned int kMagic = 0x434c4950u;  // "CLIP"
constexpr double kTouch = 1e-9;

// What the host keeps in a caller's context block.
struct Context {
    unsigned int magic;
    unsigned int view;
    unsigned long long serial;
    double box[4];  // x min, x max, y min, y max
};
static_assert(sizeof(Context) <= DSS_PRIM_CLIP_CONTEXT_SIZE);
static_assert(sizeof(DSS_PRIM_piece_t) == 40);

struct Sessions {
    std::set<const void*> live;
    unsigned long long serial = 0;
};
Sessions& sessions() {
    static Sessions s;
    return s;
}
void reset_sessions() { sessions() = Sessions{}; }
const bool registered = (host::register_service_reset("view clipping sessions", reset_sessions), true);

bool live_for(const void* context, unsigned int view) {
    if (!context || !sessions().live.count(context)) return false;
    Context c;
    std::memcpy(&c, context, sizeof c);
    return c.magic == kMagic && c.view == view;
}

Context need_context(const host::Call& call, const void* context) {
    call.need(context, "the clipping context");
    if (!sessions().live.count(context)) call.fail(HOST_ERR_BAD_ARGUMENT, "the clipping context is not live");
    Context c;
    std::memcpy(&c, context, sizeof c);
    return c;
}

bool inside(const Context& c, double x, double y) {
    return x >= c.box[0] - kTouch && x <= c.box[1] + kTouch && y >= c.box[2] - kTouch && y <= c.box[3] + kTouch;
}

using P3 = std::array<double, 3>;

// Pieces handed back as persistent blocks of the caller.
// The pieces being made: their blocks are taken back when the hand-out
// fails before it is done (a later allocation failing).
struct Out {
    std::vector<DSS_PRIM_piece_t> pieces;
    bool handed = false;
    ~Out() {
        if (handed) return;
        for (const DSS_PRIM_piece_t& p : pieces)
            host::memory::take_back(p.kind == DSS_PRIM_PIECE_POLYLINE ? static_cast<void*>(p.u.polyline.points)
                                                                    : static_cast<void*>(p.u.arc.centre));
    }
    int hand_back(DSS_PRIM_piece_t** out, int* count) {
        auto* a = static_cast<DSS_PRIM_piece_t*>(SM_alloc_persistent(pieces.size() * sizeof(DSS_PRIM_piece_t)));
        std::copy(pieces.begin(), pieces.end(), a);
        *out = a;
        *count = static_cast<int>(pieces.size());
        handed = true;
        return 2;
    }
};

// Cuts the segment a-b to the box (parameters t0 <= t1 in 0..1); false when
// nothing of it is inside.
bool cut_segment(const Context& c, const P3& a, const P3& b, double& t0, double& t1) {
    t0 = 0, t1 = 1;
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    const double lo[2] = {c.box[0], c.box[2]}, hi[2] = {c.box[1], c.box[3]};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (a[k] < lo[k] - kTouch || a[k] > hi[k] + kTouch) return false;
            continue;
        }
        double e0 = (lo[k] - a[k]) / d[k], e1 = (hi[k] - a[k]) / d[k];
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0), t1 = std::min(t1, e1);
        if (t0 > t1) return false;
    }
    return true;
}

P3 at(const P3& a, const P3& b, double t) {
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

}  // namespace

extern "C" {

int DSS_PRIM_manual_clipping_needed(unsigned int view) {
    auto call = HOST_ENTRY(view);
    int st;
    if (call.status(st)) return st;
    call.live_of_type(view, HOST_TYPE_VIEW);
    double b[4];
    VIEW_ask_xy_clip(view, b);
    return b[1] - b[0] > kTouch && b[3] - b[2] > kTouch ? 0 : 1;
}

void DSS_PRIM_init_clip_for_kx(void* context, unsigned int view) {
    auto call = HOST_ENTRY(context, view);
    call.need(context, "the clipping context");
    call.live_of_type(view, HOST_TYPE_VIEW);
    Context c{};
    c.magic = kMagic;
    c.view = view;
    c.serial = ++sessions().serial;
    VIEW_ask_xy_clip(view, c.box);
    std::memset(context, 0, DSS_PRIM_CLIP_CONTEXT_SIZE);
    std::memcpy(context, &c, sizeof c);
    sessions().live.insert(context);
}

int DSS_PRIM_is_valid_kx_data(const void* context, unsigned int view) {
    auto call = HOST_ENTRY(context, view);
    int st;
    if (call.status(st)) return st;
    return live_for(context, view) ? 1 : 0;
}

void DSS_PRIM_end_clip_for_kx(void* context, unsigned int view) {
    auto call = HOST_ENTRY(context, view);
    if (!live_for(context, view)) call.fail(HOST_ERR_BAD_ARGUMENT, "no clipping session of view %u here", view);
    sessions().live.erase(context);
    std::memset(context, 0, DSS_PRIM_CLIP_CONTEXT_SIZE);
}

int DSS_PRIM_clip_point(void* context, const double point[3], DSS_PRIM_piece_t** pieces, int* count) {
    auto call = HOST_ENTRY(context, pieces, count);
    call.need(point, "the point"), call.need(pieces, "the pieces"), call.need(count, "the count");
    *pieces = nullptr, *count = 0;
    const Context c = need_context(call, context);
    int st;
    if (call.status(st)) return st;
    return inside(c, point[0], point[1]) ? 1 : 0;
}

int DSS_PRIM_clip_polyline(void* context, int segments, const double* points, DSS_PRIM_piece_t** pieces,
                           int* count) {
    auto call = HOST_ENTRY(context, segments, points, pieces);
    call.need(points, "the points"), call.need(pieces, "the pieces"), call.need(count, "the count");
    *pieces = nullptr, *count = 0;
    const Context c = need_context(call, context);
    if (segments < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a polyline of %d segments", segments);
    for (int i = 0; i < 3 * (segments + 1); ++i)
        if (!std::isfinite(points[i])) call.fail(HOST_ERR_BAD_ARGUMENT, "coordinate %d not finite", i);
    auto pt = [&](int i) { return P3{points[3 * i], points[3 * i + 1], points[3 * i + 2]}; };

    // Runs of the polyline inside the box, joined where one segment's
    // inside part ends where the next one's begins.
    std::vector<std::vector<P3>> runs;
    bool open = false, whole = true;
    for (int i = 0; i < segments; ++i) {
        const P3 a = pt(i), b = pt(i + 1);
        double t0, t1;
        if (!cut_segment(c, a, b, t0, t1)) {
            whole = false, open = false;
            continue;
        }
        if (t0 > 0 || t1 < 1) whole = false;
        if (!open || t0 > 0) runs.push_back({at(a, b, t0)});
        runs.back().push_back(at(a, b, t1));
        open = t1 >= 1;
    }
    int st;
    if (call.status(st)) return st;
    if (whole) return 1;
    if (runs.empty()) return 0;
    Out out;
    for (const auto& r : runs) {
        auto* pts = static_cast<double*>(SM_alloc_persistent(r.size() * 3 * sizeof(double)));
        for (std::size_t k = 0; k < r.size(); ++k) std::copy(r[k].begin(), r[k].end(), pts + 3 * k);
        DSS_PRIM_piece_t p{};
        p.kind = DSS_PRIM_PIECE_POLYLINE;
        p.u.polyline.segments = static_cast<int>(r.size()) - 1;
        p.u.polyline.points = pts;
        out.pieces.push_back(p);
    }
    return out.hand_back(pieces, count);
}

int DSS_PRIM_clip_arc(void* context, const double centre[3], double radius, double start, double end,
                      DSS_PRIM_piece_t** pieces, int* count) {
    auto call = HOST_ENTRY(context, radius, start, end);
    call.need(centre, "the centre"), call.need(pieces, "the pieces"), call.need(count, "the count");
    *pieces = nullptr, *count = 0;
    const Context c = need_context(call, context);
    if (!(radius > 0) || !std::isfinite(radius) || !(end > start) || !std::isfinite(end) || !std::isfinite(start))
        call.fail(HOST_ERR_BAD_ARGUMENT, "arc of radius %g from %g to %g", radius, start, end);
    constexpr double two_pi = 2 * std::numbers::pi;

    // Angles where the circle meets a side of the box, within the arc.
    std::vector<double> cuts{start, end};
    auto add_line = [&](int k, double value) {  // k 0: x = value, 1: y = value
        const double off = (value - centre[k]) / radius;
        if (std::abs(off) > 1) return;
        const double base = k == 0 ? std::acos(off) : std::asin(off);
        const double cand[2] = {base, k == 0 ? -base : std::numbers::pi - base};
        for (double a : cand) {
            double t = a - two_pi * std::floor((a - start) / two_pi);  // first at or after start
            for (; t < end; t += two_pi)
                if (t > start) cuts.push_back(t);
        }
    };
    add_line(0, c.box[0]), add_line(0, c.box[1]), add_line(1, c.box[2]), add_line(1, c.box[3]);
    std::sort(cuts.begin(), cuts.end());

    std::vector<std::pair<double, double>> in;
    bool any_out = false;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i], b = cuts[i + 1];
        if (b - a < 1e-12) continue;
        const double m = (a + b) / 2;
        if (!inside(c, centre[0] + radius * std::cos(m), centre[1] + radius * std::sin(m))) {
            any_out = true;
            continue;
        }
        if (!in.empty() && std::abs(in.back().second - a) < 1e-12)
            in.back().second = b;
        else
            in.push_back({a, b});
    }
    // A closed circle: the run that ends at the end joins the one that
    // begins at the start.
    if (in.size() > 1 && std::abs(end - start - two_pi) < 1e-12 && std::abs(in.front().first - start) < 1e-12 &&
        std::abs(in.back().second - end) < 1e-12) {
        in.back().second = in.front().second + two_pi;
        in.erase(in.begin());
    }
    int st;
    if (call.status(st)) return st;
    if (!any_out) return 1;
    if (in.empty()) return 0;
    Out out;
    for (const auto& [a, b] : in) {
        auto* cc = static_cast<double*>(SM_alloc_persistent(3 * sizeof(double)));
        std::copy(centre, centre + 3, cc);
        DSS_PRIM_piece_t p{};
        p.kind = DSS_PRIM_PIECE_ARC;
        p.u.arc.centre = cc;
        p.u.arc.radius = radius;
        p.u.arc.start = a;
        p.u.arc.end = b;
        out.pieces.push_back(p);
    }
    return out.hand_back(pieces, count);
}

}  // extern "C"
