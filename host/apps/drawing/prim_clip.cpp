// Clipping primitives of member views (host/apps/drawing/prim_clip.h).
#include "host/apps/drawing/prim_clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include "host/apps/drawing/boundaries.h"
#include "host/store/entities/curve_entities.h"
#include "host/apps/drawing/member_views.h"
#include "host/store/entities/wcs.h"

#include "host/apps/drawing/drawings.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

namespace {

// Clips points, polylines and arcs to a view's boundary, which is either a rectangle or a chain of
// lines and arcs. Opening a session copies the view's box into a block of the caller's and files
// any chain in a host table under that block's address; the clip calls look both up again and
// refuse a block that has no open session. Curves are split where they meet the boundary and the
// parts inside are kept. The answer is 0 for nothing inside, 1 for all inside (no pieces made),
// and 2 for pieces in persistent blocks handed to the caller.
constexpr unsigned int kMagic = 0x434c4950u;  // "CLIP"
constexpr double kTouch = 1e-9;

// What the host keeps in a caller's context block.
struct Context {
    unsigned int magic;
    unsigned int view;
    unsigned long long serial;
    double box[4];  // x min, x max, y min, y max
};
// The context is copied bytewise into the caller's block, so it must fit the size the header
// promises; a new field here counts against that size.
static_assert(sizeof(Context) <= DSS_PRIM_CLIP_CONTEXT_SIZE);
// Callers index the returned array with this layout, so a change of size breaks them.
static_assert(sizeof(DSS_PRIM_piece_t) == 40);

using P2 = std::array<double, 2>;
constexpr double kTwoPi = 2 * std::numbers::pi;

// One curve of a view's chain boundary in the view's plane: a line from a
// to b, or an arc of centre c and radius r counter-clockwise from angle a0
// to a1 (a0 < a1).
struct Edge {
    bool arc = false;
    P2 a{}, b{};
    P2 c{};
    double r = 0, a0 = 0, a1 = 0;
};

// Sessions are keyed by the address of the caller's block, not by its contents: a copy of the
// block at another address is not live.
struct Sessions {
    std::set<const void*> live;
    // The chain of a session whose view is bounded by a chain of curves
    // (none: the view's rectangle bounds it).
    std::map<const void*, std::vector<Edge>> chains;
    unsigned long long serial = 0;
};
// A function-local static is built on first use, so it is ready even when another file's static
// initialiser gets here first.
Sessions& sessions() {
    static Sessions s;
    return s;
}
// After a reset the blocks callers still hold keep their bytes but are no longer live, so clipping
// with them is refused.
void reset_sessions() { sessions() = Sessions{}; }
// The comma expression runs the registration during static initialisation; the constant itself
// carries no information.
const bool registered = (host::register_service_reset("view clipping sessions", reset_sessions), true);

// The address is looked up before the block is read, so an unknown pointer is never dereferenced.
// The tag and the view must then match too, which catches a block overwritten since the session
// opened or paired with another view.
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
    // Copied out rather than cast, so the caller's block needs no particular alignment.
    std::memcpy(&c, context, sizeof c);
    return c;
}

// The box is widened by kTouch on each side, so a point on the border counts as inside despite
// rounding.
bool inside(const Context& c, double x, double y) {
    return x >= c.box[0] - kTouch && x <= c.box[1] + kTouch && y >= c.box[2] - kTouch && y <= c.box[3] + kTouch;
}

using P3 = std::array<double, 3>;

// Pieces handed back as persistent blocks of the caller.
// The pieces being made: their blocks are taken back when the hand-out
// fails before it is done (a later allocation failing).
struct Out {
    // A piece belongs here only once its own block is allocated, since the destructor takes back
    // the block of each piece listed.
    std::vector<DSS_PRIM_piece_t> pieces;
    bool handed = false;
    ~Out() {
        if (handed) return;
        for (const DSS_PRIM_piece_t& p : pieces)
            host::memory::take_back(p.kind == DSS_PRIM_PIECE_POLYLINE ? static_cast<void*>(p.u.polyline.points)
                                                                    : static_cast<void*>(p.u.arc.centre));
    }
    // The array is allocated before anything is handed over: if that fails, handed is still false
    // and the destructor takes back the pieces' blocks. Afterwards the caller owns the array and
    // the block each piece points to. The 2 is the clip calls' answer for a curve that was cut.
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
    // Each axis gives the range of t in which the segment lies between the two sides, and the
    // result is the overlap of both ranges. With x from 0 to 10 and a segment from x = -5 to 15,
    // e0 = 5/20 = 0.25 and e1 = 15/20 = 0.75.
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    const double lo[2] = {c.box[0], c.box[2]}, hi[2] = {c.box[1], c.box[3]};
    for (int k = 0; k < 2; ++k) {
        // A segment parallel to these sides has no crossing to divide for; it is either between
        // them for its whole length or outside.
        if (d[k] == 0) {
            if (a[k] < lo[k] - kTouch || a[k] > hi[k] + kTouch) return false;
            continue;
        }
        double e0 = (lo[k] - a[k]) / d[k], e1 = (hi[k] - a[k]) / d[k];
        // A segment running towards smaller coordinates meets the high side first, so the two are
        // put in order.
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0), t1 = std::min(t1, e1);
        // Equal parameters pass, so a segment that only touches a corner yields a part of no
        // length.
        if (t0 > t1) return false;
    }
    return true;
}

// z is interpolated along with x and y, so cut ends keep their depth although clipping looks at x
// and y only.
P3 at(const P3& a, const P3& b, double t) {
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}


// ---- views bounded by a chain of curves -----------------------------------------

// The chain a live session clips to, or null for the view's rectangle.
const std::vector<Edge>* chain_of_session(const void* context) {
    const auto it = sessions().chains.find(context);
    return it == sessions().chains.end() ? nullptr : &it->second;
}

double cross2(const P2& u, const P2& v) { return u[0] * v[1] - u[1] * v[0]; }
double dot3(const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// The angle taken into [a0, a0 + 2 pi).
double turn_to(double angle, double a0) { return angle - kTwoPi * std::floor((angle - a0) / kTwoPi); }

// An angle a hair before a0 is turned to almost a0 + 2 pi and fails the first test; taking one
// turn off in the second brings it back next to a0, within the tolerance.
bool on_arc(const Edge& e, double angle) {
    const double t = turn_to(angle, e.a0);
    return t <= e.a1 + 1e-12 || t - kTwoPi >= e.a0 - 1e-12;
}

// The chain's curves in the view's plane: lines as they are, arcs in the
// view's plane as arcs, other arcs as fine polylines of their projection.
std::vector<Edge> chain_edges(unsigned int view, const std::vector<unsigned int>& curves) {
    double r[9];
    VIEW_ask_orientation(view, r);
    // The first two rows of the orientation are the view's x and y axes. No origin is subtracted,
    // so the results are absolute coordinates along those axes.
    auto project = [&](const double p[3]) { return P2{dot3(r, p), dot3(r + 3, p)}; };
    std::vector<Edge> out;
    for (unsigned int c : curves) {
        if (host::objects::require(c).type == HOST_TYPE_LINE) {
            double a[3], b[3];
            ES_ask_coordinates_of_line(c, a, b);
            out.push_back({false, project(a), project(b)});
            continue;
        }
        // The identity stands in for an arc without a matrix. The rows of m are the arc's axes; d
        // holds the start and end angles, the centre in those axes and the radius.
        double d[6], m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ES_ask_data_of_arc(c, d);
        if (const unsigned int mx = CURVE_ask_matrix_of_entity(c); mx != 0) ES_ask_elements_of_matrix(mx, m);
        auto model = [&](double u, double w, double z) {
            return std::array<double, 3>{u * m[0] + w * m[3] + z * m[6], u * m[1] + w * m[4] + z * m[7],
                                         u * m[2] + w * m[5] + z * m[8]};
        };
        // The normals may be parallel or opposite: in both cases the arc projects as a true circle
        // arc.
        if (std::abs(std::abs(dot3(m + 6, r + 6)) - 1) < 1e-9) {
            const auto centre = model(d[2], d[3], d[4]);
            const P2 ex{dot3(r, m), dot3(r + 3, m)}, ey{dot3(r, m + 3), dot3(r + 3, m + 3)};
            const double phi = std::atan2(ex[1], ex[0]);
            Edge e;
            e.arc = true;
            e.c = project(centre.data());
            e.r = d[5];
            // phi is the direction of the arc's x axis in the view. Seen from behind, an angle t
            // appears at phi - t, so the ends swap to keep a0 < a1: with phi = 0, an arc from 0 to
            // pi/2 becomes -pi/2 to 0.
            if (cross2(ex, ey) > 0) e.a0 = phi + d[0], e.a1 = phi + d[1];
            else e.a0 = phi - d[1], e.a1 = phi - d[0];
            out.push_back(e);
            continue;
        }
        // One chord per quarter degree, at least 8: a quarter circle gives about 360 chords. A
        // tilted arc projects to an ellipse, which Edge cannot hold.
        const int n = std::max(8, static_cast<int>(std::ceil(std::abs(d[1] - d[0]) / (std::numbers::pi / 720))));
        P2 last{};
        for (int k = 0; k <= n; ++k) {
            const double a = d[0] + (d[1] - d[0]) * k / n;
            const auto p = model(d[2] + d[5] * std::cos(a), d[3] + d[5] * std::sin(a), d[4]);
            const P2 q = project(p.data());
            if (k > 0) out.push_back({false, last, q});
            last = q;
        }
    }
    return out;
}

// The chain bounding the view, when its kind is a chain that still closes.
bool chain_of(unsigned int view, std::vector<Edge>& edges) {
    if (DMV_ask_boundary_type(view) != DMV_BOUNDARY_CHAIN) return false;
    VIEW_boundary_segment_t* segs = nullptr;
    int n = 0;
    double tol = 0;
    VIEW_ask_boundary_segments(view, 1, &tol, &segs, &n);
    std::vector<unsigned int> curves;
    // The curve tags are copied out first, so the segment block can be freed before any of the
    // early returns.
    for (int i = 0; i < n; ++i) curves.push_back(segs[i].curve);
    if (segs) SM_free(segs);
    if (curves.empty()) return false;
    const std::vector<unsigned char> flags(curves.size(), 0);
    unsigned int named = 0;
    // A nonzero result counts as no chain, and the session then clips to the view's rectangle.
    if (DMV_set_arbitrary_boundary(view, n, curves.data(), flags.data(), tol, &named, 0) != 0) return false;
    edges = chain_edges(view, curves);
    return true;
}

double to_segment2(const P2& p, const P2& a, const P2& b) {
    const P2 d{b[0] - a[0], b[1] - a[1]};
    const double len2 = d[0] * d[0] + d[1] * d[1];
    // A segment of no length takes t = 0, which gives the distance to its single point instead of
    // dividing by zero.
    double t = len2 > 0 ? ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1]) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - a[0] - t * d[0], p[1] - a[1] - t * d[1]);
}

double to_edge(const P2& p, const Edge& e) {
    if (!e.arc) return to_segment2(p, e.a, e.b);
    const double angle = std::atan2(p[1] - e.c[1], p[0] - e.c[0]);
    // Facing the arc, the nearest point lies on the radius through p; elsewhere it is the nearer
    // of the two ends.
    if (on_arc(e, angle)) return std::abs(std::hypot(p[0] - e.c[0], p[1] - e.c[1]) - e.r);
    const P2 s{e.c[0] + e.r * std::cos(e.a0), e.c[1] + e.r * std::sin(e.a0)};
    const P2 t{e.c[0] + e.r * std::cos(e.a1), e.c[1] + e.r * std::sin(e.a1)};
    return std::min(std::hypot(p[0] - s[0], p[1] - s[1]), std::hypot(p[0] - t[0], p[1] - t[1]));
}

// Even-odd: the crossings of the ray from p along +x with the chain (each
// curve taken as pieces monotonic in y, each piece with its lower end in
// and its upper end out). A point on the chain is inside.
bool inside_chain(const std::vector<Edge>& chain, const P2& p) {
    bool in = false;
    auto crossing = [&](const P2& a, const P2& b, double x_at) {
        if ((a[1] > p[1]) != (b[1] > p[1]) && x_at > p[0]) in = !in;
    };
    for (const Edge& e : chain) {
        // Tested before counting, because parity is unreliable for a point on the curve itself.
        // The early return also overrides whatever has been counted so far.
        if (to_edge(p, e) <= kTouch) return true;
        if (!e.arc) {
            const P2 &a = e.a, &b = e.b;
            // Also keeps a horizontal line out of the division below. As the test is half-open, a
            // vertex at p's height is not counted twice: a piece from y 0 to 1 counts at p y = 0
            // but not at p y = 1.
            if ((a[1] > p[1]) != (b[1] > p[1]))
                crossing(a, b, a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]));
            continue;
        }
        // Split at the angles where y turns (pi/2 and 3 pi/2).
        std::vector<double> at{e.a0};
        // k starts at the first turn at or after a0. For a full circle from 0 to 2 pi the splits
        // fall at pi/2 and 3 pi/2, making three pieces.
        for (double k = std::ceil((e.a0 - std::numbers::pi / 2) / std::numbers::pi);
             std::numbers::pi / 2 + k * std::numbers::pi < e.a1; ++k) {
            const double t = std::numbers::pi / 2 + k * std::numbers::pi;
            // An arc that starts exactly at a turn would otherwise get a first piece of no length.
            if (t > e.a0) at.push_back(t);
        }
        at.push_back(e.a1);
        for (std::size_t i = 0; i + 1 < at.size(); ++i) {
            const P2 a{e.c[0] + e.r * std::cos(at[i]), e.c[1] + e.r * std::sin(at[i])};
            const P2 b{e.c[0] + e.r * std::cos(at[i + 1]), e.c[1] + e.r * std::sin(at[i + 1])};
            if ((a[1] > p[1]) == (b[1] > p[1])) continue;
            const double dy = p[1] - e.c[1];
            // Rounding can put p slightly above or below the circle, making the difference
            // negative; it is then taken as 0.
            const double dx = std::sqrt(std::max(0.0, e.r * e.r - dy * dy));
            // Between two turns the arc stays on one side of its centre, so the cosine at the
            // middle angle picks the left or right crossing.
            const double mid = (at[i] + at[i + 1]) / 2;
            crossing(a, b, e.c[0] + (std::cos(mid) >= 0 ? dx : -dx));
        }
    }
    return in;
}

// Parameters t in (0, 1) where the segment p + t (q - p) meets the chain.
void segment_cuts(const std::vector<Edge>& chain, const P2& p, const P2& q, std::vector<double>& cuts) {
    const P2 d{q[0] - p[0], q[1] - p[1]};
    auto add = [&](double t) {
        // The ends are left out because the caller seeds its list with 0 and 1. Cuts come out
        // unsorted and may repeat.
        if (t > 0 && t < 1) cuts.push_back(t);
    };
    for (const Edge& e : chain) {
        if (!e.arc) {
            const P2 f{e.b[0] - e.a[0], e.b[1] - e.a[1]};
            const double den = cross2(d, f);
            if (std::abs(den) < 1e-15) continue;  // parallel: the ends of its neighbours cut
            const P2 w{e.a[0] - p[0], e.a[1] - p[1]};
            // Solves p + t d = a + u f with cross products. For p (0,0), q (10,0) and an edge from
            // (4,-1) to (4,1), den = 20, t = 8/20 = 0.4 and u = 10/20 = 0.5.
            const double t = cross2(w, f) / den, u = cross2(w, d) / den;
            // The slack on u keeps a cut through a vertex shared by two edges from slipping
            // between them; both may report it.
            if (u >= -1e-12 && u <= 1 + 1e-12) add(t);
            continue;
        }
        const P2 w{p[0] - e.c[0], p[1] - e.c[1]};
        const double A = d[0] * d[0] + d[1] * d[1], B = 2 * (w[0] * d[0] + w[1] * d[1]),
                     C = w[0] * w[0] + w[1] * w[1] - e.r * e.r;
        const double disc = B * B - 4 * A * C;
        // No cut when the segment has no length or its line misses the circle.
        if (A == 0 || disc < 0) continue;
        const double root = std::sqrt(disc);
        for (double t : {(-B - root) / (2 * A), (-B + root) / (2 * A)})
            if (on_arc(e, std::atan2(w[1] + t * d[1], w[0] + t * d[0]))) add(t);
    }
}

// Angles in (start, end) where the circle of centre o and radius R meets
// the chain.
void arc_cuts(const std::vector<Edge>& chain, const P2& o, double R, double start, double end,
              std::vector<double>& cuts) {
    auto add_point = [&](double x, double y) {
        const double a = std::atan2(y - o[1], x - o[0]);
        // Starts at the first such angle from start on and steps by whole turns, since an arc
        // longer than one turn passes the same point again.
        for (double t = turn_to(a, start); t < end; t += kTwoPi)
            if (t > start) cuts.push_back(t);
    };
    for (const Edge& e : chain) {
        if (!e.arc) {
            const P2 d{e.b[0] - e.a[0], e.b[1] - e.a[1]};
            const P2 w{e.a[0] - o[0], e.a[1] - o[1]};
            const double A = d[0] * d[0] + d[1] * d[1], B = 2 * (w[0] * d[0] + w[1] * d[1]),
                         C = w[0] * w[0] + w[1] * w[1] - R * R;
            const double disc = B * B - 4 * A * C;
            if (A == 0 || disc < 0) continue;
            const double root = std::sqrt(disc);
            // Here u runs along the chain's line, so it is limited to the edge; the limits of the
            // arc being cut are applied in add_point.
            for (double u : {(-B - root) / (2 * A), (-B + root) / (2 * A)})
                if (u >= -1e-12 && u <= 1 + 1e-12) add_point(e.a[0] + u * d[0], e.a[1] + u * d[1]);
            continue;
        }
        const double dist = std::hypot(e.c[0] - o[0], e.c[1] - o[1]);
        // Circles that share a centre, lie too far apart or lie one within the other give no cut.
        // The first test also protects the divisions by dist.
        if (dist < 1e-12 || dist > R + e.r || dist < std::abs(R - e.r)) continue;
        // Distance from o, towards the other centre, to the line through both meeting points; h is
        // half the chord. With R = r = 5 and centres 6 apart, along = 36/12 = 3 and h = 4.
        const double along = (dist * dist + R * R - e.r * e.r) / (2 * dist);
        const double h = std::sqrt(std::max(0.0, R * R - along * along));
        const P2 u{(e.c[0] - o[0]) / dist, (e.c[1] - o[1]) / dist};
        for (double s : {-1.0, 1.0}) {
            const double x = o[0] + along * u[0] - s * h * u[1], y = o[1] + along * u[1] + s * h * u[0];
            if (on_arc(e, std::atan2(y - e.c[1], x - e.c[0]))) add_point(x, y);
        }
    }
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
    // Answers 0 only when the view's clip box has an extent above kTouch in both x and y.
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
    // The box and chain are taken once, here; later changes to the view do not reach a session
    // already open.
    std::vector<Edge> chain;
    const bool by_chain = chain_of(view, chain);
    std::memset(context, 0, DSS_PRIM_CLIP_CONTEXT_SIZE);
    std::memcpy(context, &c, sizeof c);
    sessions().live.insert(context);
    if (by_chain) sessions().chains[context] = std::move(chain);
    else sessions().chains.erase(context);
}

int DSS_PRIM_is_valid_kx_data(const void* context, unsigned int view) {
    auto call = HOST_ENTRY(context, view);
    int st;
    if (call.status(st)) return st;
    return live_for(context, view) ? 1 : 0;
}

void DSS_PRIM_end_clip_for_kx(void* context, unsigned int view) {
    auto call = HOST_ENTRY(context, view);
    // The view must be the one the session was opened for, otherwise the session stays open.
    if (!live_for(context, view)) call.fail(HOST_ERR_BAD_ARGUMENT, "no clipping session of view %u here", view);
    sessions().live.erase(context);
    sessions().chains.erase(context);
    std::memset(context, 0, DSS_PRIM_CLIP_CONTEXT_SIZE);
}

int DSS_PRIM_clip_point(void* context, const double point[3], DSS_PRIM_piece_t** pieces, int* count) {
    auto call = HOST_ENTRY(context, pieces, count);
    // A point is never cut, so the pieces stay null and the count 0; the answer is just 1 or 0,
    // and z is ignored.
    call.need(point, "the point"), call.need(pieces, "the pieces"), call.need(count, "the count");
    *pieces = nullptr, *count = 0;
    const Context c = need_context(call, context);
    int st;
    if (call.status(st)) return st;
    if (const std::vector<Edge>* chain = chain_of_session(context)) return inside_chain(*chain, {point[0], point[1]}) ? 1 : 0;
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
    // open says that the last run ends where the next part begins, so that part extends it; whole
    // stays true until something is cut off.
    bool open = false, whole = true;
    const std::vector<Edge>* chain = chain_of_session(context);
    for (int i = 0; i < segments && chain; ++i) {
        // The segment cut where it meets the chain; each part kept when its
        // middle is inside.
        const P3 a = pt(i), b = pt(i + 1);
        std::vector<double> cuts{0, 1};
        segment_cuts(*chain, {a[0], a[1]}, {b[0], b[1]}, cuts);
        std::sort(cuts.begin(), cuts.end());
        // Between neighbouring cuts the segment does not cross the chain, so testing one point in
        // the middle settles the whole part.
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const double t0 = cuts[k], t1 = cuts[k + 1];
            // Repeated cuts, as at a shared vertex, leave slivers that are skipped without
            // breaking the open run.
            if (t1 - t0 < 1e-12) continue;
            const P3 m = at(a, b, (t0 + t1) / 2);
            if (!inside_chain(*chain, {m[0], m[1]})) {
                whole = false, open = false;
                continue;
            }
            if (!open) runs.push_back({at(a, b, t0)});
            runs.back().push_back(at(a, b, t1));
            open = true;
        }
    }
    for (int i = 0; i < segments && !chain; ++i) {
        const P3 a = pt(i), b = pt(i + 1);
        double t0, t1;
        if (!cut_segment(c, a, b, t0, t1)) {
            whole = false, open = false;
            continue;
        }
        if (t0 > 0 || t1 < 1) whole = false;
        // With x from 0 to 10, the points x = -5, 5, 15 give t0 = 0.5 and then t1 = 0.5: one run
        // 0, 5, 10. A segment that enters from outside starts a new run even if the previous one
        // ended inside.
        if (!open || t0 > 0) runs.push_back({at(a, b, t0)});
        runs.back().push_back(at(a, b, t1));
        open = t1 >= 1;
    }
    int st;
    // Nothing has been allocated up to here, so these returns leave the pieces null and the count
    // 0.
    if (call.status(st)) return st;
    if (whole) return 1;
    if (runs.empty()) return 0;
    Out out;
    for (const auto& r : runs) {
        auto* pts = static_cast<double*>(SM_alloc_persistent(r.size() * 3 * sizeof(double)));
        for (std::size_t k = 0; k < r.size(); ++k) std::copy(r[k].begin(), r[k].end(), pts + 3 * k);
        DSS_PRIM_piece_t p{};
        p.kind = DSS_PRIM_PIECE_POLYLINE;
        // Each run begins with a start and an end point, so there is at least one segment.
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
    // Written as negated comparisons so that a NaN radius or angle is refused as well.
    if (!(radius > 0) || !std::isfinite(radius) || !(end > start) || !std::isfinite(end) || !std::isfinite(start))
        call.fail(HOST_ERR_BAD_ARGUMENT, "arc of radius %g from %g to %g", radius, start, end);
    constexpr double two_pi = 2 * std::numbers::pi;

    // Angles where the circle meets a side of the box, within the arc.
    std::vector<double> cuts{start, end};
    auto add_line = [&](int k, double value) {  // k 0: x = value, 1: y = value
        const double off = (value - centre[k]) / radius;
        if (std::abs(off) > 1) return;
        // A side x = value is met at plus and minus acos, a side y = value at asin and pi - asin.
        // For radius 10 and a side 5 right of the centre, off = 0.5 and the angles are pi/3 and
        // -pi/3, the latter becoming 5 pi/3 when start is 0.
        const double base = k == 0 ? std::acos(off) : std::asin(off);
        const double cand[2] = {base, k == 0 ? -base : std::numbers::pi - base};
        for (double a : cand) {
            double t = a - two_pi * std::floor((a - start) / two_pi);  // first at or after start
            for (; t < end; t += two_pi)
                if (t > start) cuts.push_back(t);
        }
    };
    const std::vector<Edge>* chain = chain_of_session(context);
    if (chain) arc_cuts(*chain, {centre[0], centre[1]}, radius, start, end, cuts);
    else add_line(0, c.box[0]), add_line(0, c.box[1]), add_line(1, c.box[2]), add_line(1, c.box[3]);
    std::sort(cuts.begin(), cuts.end());
    auto kept = [&](double x, double y) { return chain ? inside_chain(*chain, {x, y}) : inside(c, x, y); };

    std::vector<std::pair<double, double>> in;
    bool any_out = false;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i], b = cuts[i + 1];
        if (b - a < 1e-12) continue;
        const double m = (a + b) / 2;
        if (!kept(centre[0] + radius * std::cos(m), centre[1] + radius * std::sin(m))) {
            any_out = true;
            continue;
        }
        // A cut where the arc merely touches the boundary leaves inside parts on both sides; they
        // are joined again into one piece.
        if (!in.empty() && std::abs(in.back().second - a) < 1e-12)
            in.back().second = b;
        else
            in.push_back({a, b});
    }
    // A closed circle: the run that ends at the end joins the one that
    // begins at the start.
    if (in.size() > 1 && std::abs(end - start - two_pi) < 1e-12 && std::abs(in.front().first - start) < 1e-12 &&
        std::abs(in.back().second - end) < 1e-12) {
        // A circle from 0 to 2 pi kept on 0..1 and 5..2 pi becomes one arc from 5 to 1 + 2 pi. The
        // end may therefore lie beyond the end passed in.
        in.back().second = in.front().second + two_pi;
        in.erase(in.begin());
    }
    int st;
    if (call.status(st)) return st;
    if (!any_out) return 1;
    if (in.empty()) return 0;
    Out out;
    for (const auto& [a, b] : in) {
        // Each piece gets its own copy of the centre, so that every piece owns exactly one block,
        // as Out's destructor expects.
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
