// The hidden-line collection, view orientations and loops of curves
// (hidden_lines.h).
#include "host/apps/modeling/section/hidden_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/curves/plane_sections.h"
#include "host/base/model.h"
#include "host/numeric/curves.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

int hidlin_[64];

namespace {

using tag_t = unsigned int;

// A view that was never oriented reads as these defaults: identity rows, origin at zero, scale 1
// and a zero perspective vector.
struct Orientation {
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double origin[3] = {0, 0, 0};
    double scale = 1.0;
    double perspective[3] = {0, 0, 0};
};
// Writers index the table, which makes a default entry for a view not yet in it; readers go
// through find in orientation_of, so asking about a view adds nothing.
host::TagTable<Orientation>& orientations() {
    static auto* t = new host::TagTable<Orientation>("view orientations");  // lives as long as the process
    return *t;
}

// The renderer's state between its calls (a service: not part of the model).
struct Render {
    // Kept as DSS_SOLID_set_transform_matrix received it and in force until the next call. With
    // this starting identity DSS_REND_render_solids looks along (0, 0, -1).
    double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Bodies in the order they were added. A body added twice stays twice and so gives its curves
    // twice.
    std::vector<tag_t> list;
    // Set by operation 1 of hl205_ and cleared by operation 5; DSS_REND_render_solids refuses to
    // run while it is false.
    bool collecting = false;
    std::vector<tag_t> collected;
};
Render& render() { return host::service_state<Render>("hidden-line renderer"); }
// Calls both accessors while the library loads, so that the table and the renderer's state exist
// before the first entry point runs; the value itself is not read.
const bool registered = (orientations(), render(), true);

// Raises through the call unless the object is a live view. The result refers to the table's entry
// or to one shared default, so callers copy out of it at once and never write through it.
const Orientation& orientation_of(const host::Call& call, tag_t view) {
    call.live_of_type(view, HOST_TYPE_VIEW);
    static const Orientation none{};
    const Orientation* o = orientations().find(view);
    return o ? *o : none;
}

using P = std::array<double, 3>;

struct Ends {
    P a, b;
    bool closed = false;
};

// The points at the lower and upper parameter limits, in the curve's own sense; make_loops decides
// in which sense the curve is walked.
Ends ends_of(tag_t curve) {
    Ends e{};
    const auto c = host::curves::curve_of(curve);
    if (!c) return e;
    double lim[2];
    hostnum::curve_limits(c->record(), lim);
    hostnum::curve_evaluate(c->record(), 0, lim[0], e.a.data(), nullptr);
    hostnum::curve_evaluate(c->record(), 0, lim[1], e.b.data(), nullptr);
    return e;
}

double dist(const P& a, const P& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Points along a loop's curves, for containment.
std::vector<P> outline_of(const std::vector<tag_t>& loop) {
    std::vector<P> out;
    for (tag_t t : loop) {
        const auto c = host::curves::curve_of(t);
        if (!c) continue;
        double lim[2];
        hostnum::curve_limits(c->record(), lim);
        // Sixteen points at fractions 0/16 to 15/16 of the range, the upper limit left off because
        // on a closed curve it would repeat the first point. A range of 0 to 2 is sampled at 0,
        // 0.125 and so on to 1.875.
        for (int i = 0; i < 16; ++i) {
            P p;
            hostnum::curve_evaluate(c->record(), 0, lim[0] + (lim[1] - lim[0]) * i / 16, p.data(), nullptr);
            out.push_back(p);
        }
    }
    return out;
}

// Whether the point lies inside the polygon (in its own best-fit plane:
// projected along the axis of the largest normal component).
bool inside(const P& q, const std::vector<P>& poly) {
    if (poly.size() < 3) return false;
    // The sum over the edges gives a normal whose length is twice the enclosed area, so it also
    // serves polygons that are concave or not quite flat. The unit square (0,0), (1,0), (1,1),
    // (0,1) at z = 0 gives (0, 0, 2).
    P n{0, 0, 0};
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P& a = poly[i];
        const P& b = poly[(i + 1) % poly.size()];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    // Leaving out the axis of the largest component keeps the projected polygon from collapsing to
    // a line. For the normal (0, 0, 2) drop is 2, and the test runs in u = 0 and v = 1.
    int drop = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(n[k]) > std::fabs(n[drop])) drop = k;
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    bool in = false;
    // Each edge crossed by the ray from q toward larger u flips the answer. Comparing with > on
    // both ends counts a corner at q's height once and passes over edges of constant v, so the
    // division never meets zero. In the unit square, q = (0.5, 0.5) crosses only the edge at u = 1
    // and is inside.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P& a = poly[i];
        const P& b = poly[j];
        if ((a[v] > q[v]) != (b[v] > q[v]) && q[u] < (b[u] - a[u]) * (q[v] - a[v]) / (b[v] - a[v]) + a[u]) in = !in;
    }
    return in;
}

}  // namespace

namespace host::hidden_lines {

// Every curve goes into exactly one closed loop or one open chain. The walk is greedy: where
// several curves meet it takes the earliest unused one in the caller's order and does not go back
// on that choice, so the order of the input decides how branching curves are grouped.
Loops make_loops(const std::vector<tag_t>& curves, double tolerance) {
    // The tolerance is also the size of a grid cell and a divisor below, so zero or a negative
    // value has to be raised to something positive.
    const double tol = std::max(tolerance, 1e-7);
    const std::size_t n = curves.size();
    std::vector<Ends> ends;
    ends.reserve(n);
    for (tag_t c : curves) ends.push_back(ends_of(c));
    // The ends by the cell of a grid as fine as the tolerance: the curves
    // that may meet a point are those with an end in its cell or the cells
    // about it.
    using Cell = std::array<long long, 3>;
    // Two points within the tolerance differ by at most one cell along each axis, which is why
    // looking at the 27 cells about a point is enough. With a tolerance of 0.01, x = -0.005 falls
    // in cell -1 and x = 0.005 in cell 0.
    const auto cell_of = [&](const P& p) {
        return Cell{static_cast<long long>(std::floor(p[0] / tol)), static_cast<long long>(std::floor(p[1] / tol)),
                    static_cast<long long>(std::floor(p[2] / tol))};
    };
    std::map<Cell, std::vector<int>> grid;
    for (std::size_t i = 0; i < n; ++i)
        for (const P* p : {&ends[i].a, &ends[i].b}) {
            std::vector<int>& at = grid[cell_of(*p)];
            // A curve with both ends in one cell is listed there once. Comparing with the last
            // entry suffices because the two ends of a curve are entered one after the other.
            if (at.empty() || at.back() != static_cast<int>(i)) at.push_back(static_cast<int>(i));
        }
    // Marked as soon as a curve joins a chain; this keeps a curve from being taken twice and makes
    // both walks below come to an end.
    std::vector<bool> used(n, false);
    // The first unused curve (in the caller's order) with an end at the
    // point, and its other end.
    const auto next_at = [&](const P& at, P* other) {
        // Returns -1 when no unused curve has an end there, and then leaves *other alone.
        const Cell c = cell_of(at);
        int best = -1;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto it = grid.find(Cell{c[0] + dx, c[1] + dy, c[2] + dz});
                    if (it == grid.end()) continue;
                    for (int j : it->second) {
                        // The cells are not visited in the order of the curves, so the search goes
                        // on after a hit and only a lower index may replace it.
                        if (used[static_cast<std::size_t>(j)] || (best >= 0 && j >= best)) continue;
                        const Ends& e = ends[static_cast<std::size_t>(j)];
                        // The end that touches the point is where the curve is entered and the
                        // opposite one is where the walk goes on, so curves may run in either
                        // sense.
                        if (dist(e.a, at) <= tol) best = j, *other = e.b;
                        else if (dist(e.b, at) <= tol) best = j, *other = e.a;
                    }
                }
        return best;
    };
    Loops out;
    for (std::size_t i = 0; i < n; ++i) {
        if (used[i]) continue;
        used[i] = true;
        std::vector<std::size_t> chain{i};
        const P start = ends[i].a;
        P at = ends[i].b;
        // A curve that closes on itself, such as a full circle, is a loop of one member and skips
        // the walk.
        bool closed = dist(start, at) <= tol;
        // Closure is tested only against the first curve's start. With curves A-B, C-B and C-A the
        // walk goes from A to B, enters the second at its end and leaves at C, enters the third at
        // C and is back at A: one loop of three.
        while (!closed) {
            P other{};
            const int next = next_at(at, &other);
            if (next < 0) break;
            used[static_cast<std::size_t>(next)] = true;
            chain.push_back(static_cast<std::size_t>(next));
            at = other;
            closed = dist(start, at) <= tol;
        }
        if (!closed) {
            // Back from the first curve's other end to the chain's free end.
            P back = start;
            // The first curve may lie in the middle of its chain, so the chain also grows from its
            // start. It cannot close here: the walk forward ended because no unused curve had an
            // end at the free end.
            for (;;) {
                P other{};
                const int prev = next_at(back, &other);
                if (prev < 0) break;
                used[static_cast<std::size_t>(prev)] = true;
                // Inserting at the front keeps the members in order from one free end to the
                // other.
                chain.insert(chain.begin(), static_cast<std::size_t>(prev));
                back = other;
            }
            std::vector<tag_t> members;
            for (std::size_t k : chain) {
                // Open curves are kept twice, in one flat list and grouped by chain, both in the
                // same order.
                out.open.push_back(curves[k]);
                members.push_back(curves[k]);
            }
            out.chains.push_back(std::move(members));
            continue;
        }
        std::vector<tag_t> loop;
        for (std::size_t k : chain) loop.push_back(curves[k]);
        out.loops.push_back(std::move(loop));
    }
    // Nesting: the loops about each loop's first point (boxes first, the
    // polygon only where the box holds the point).
    const std::size_t m = out.loops.size();
    // Outlines, boxes, depth and parent all run by the index of the loop in out.loops.
    std::vector<std::vector<P>> outlines;
    std::vector<std::array<double, 6>> boxes;
    for (const auto& l : out.loops) {
        outlines.push_back(outline_of(l));
        // Starts inside out so that the first point sets all six bounds; a loop without points
        // keeps this box, which holds no point.
        std::array<double, 6> b{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (const P& p : outlines.back())
            for (int k = 0; k < 3; ++k) b[k] = std::min(b[k], p[k]), b[3 + k] = std::max(b[3 + k], p[k]);
        boxes.push_back(b);
    }
    out.depth.assign(m, 0);
    // -1 means no loop lies around it. Parents are filled in a second pass because they compare
    // depths, which must all be known first: of three nested loops with depths 0, 1 and 2, the
    // innermost has two around it and takes the one of depth 1.
    out.parent.assign(m, -1);
    std::vector<std::vector<std::size_t>> around(m);
    for (std::size_t i = 0; i < m; ++i) {
        if (outlines[i].empty()) continue;
        // One point stands for the whole loop, which holds as long as the loops do not cross each
        // other.
        const P& q = outlines[i][0];
        for (std::size_t j = 0; j < m; ++j) {
            if (j == i) continue;
            const std::array<double, 6>& b = boxes[j];
            bool in_box = true;
            // The box also compares the axis that inside() drops, so a loop in a parallel plane
            // farther off than the tolerance is not taken as lying around this one.
            for (int k = 0; k < 3 && in_box; ++k) in_box = q[k] >= b[k] - tol && q[k] <= b[3 + k] + tol;
            if (in_box && inside(q, outlines[j])) around[i].push_back(j);
        }
        out.depth[i] = static_cast<int>(around[i].size());
    }
    // The parent: the innermost loop about it.
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j : around[i])
            if (out.parent[i] < 0 || out.depth[j] > out.depth[static_cast<std::size_t>(out.parent[i])])
                out.parent[i] = static_cast<int>(j);
    return out;
}
// Makes the view's entry if there is none and leaves its scale and perspective as they were. The
// view itself is not checked here, only when it is asked about.
void orient_view(unsigned int view, const double rows[9], const double origin[3]) {
    Orientation& o = orientations()[view];
    std::copy(rows, rows + 9, o.rows);
    std::copy(origin, origin + 3, o.origin);
}
void set_view_scale(unsigned int view, double scale) { orientations()[view].scale = scale; }
void set_view_perspective(unsigned int view, const double vector[3]) {
    Orientation& o = orientations()[view];
    std::copy(vector, vector + 3, o.perspective);
}
}  // namespace host::hidden_lines

extern "C" {

void VIEW_ask_matrix(unsigned int view, double matrix[9]) {
    auto call = HOST_ENTRY(view, matrix);
    call.need(matrix, "the matrix output");
    const Orientation& o = orientation_of(call, view);
    std::copy(o.rows, o.rows + 9, matrix);
}

void VIEW_ask_origin(unsigned int view, double origin[3]) {
    auto call = HOST_ENTRY(view, origin);
    call.need(origin, "the origin output");
    const Orientation& o = orientation_of(call, view);
    std::copy(o.origin, o.origin + 3, origin);
}

void VIEW_ask_perspective_vector(unsigned int view, double vector[3]) {
    auto call = HOST_ENTRY(view, vector);
    call.need(vector, "the vector output");
    const Orientation& o = orientation_of(call, view);
    std::copy(o.perspective, o.perspective + 3, vector);
}

double VIEW_ask_scale(unsigned int view) {
    auto call = HOST_ENTRY(view);
    return orientation_of(call, view).scale;
}

// Transposes a 4 x 4 matrix: the element at index 1 goes to index 4, the one at 3 to 12. The
// result is built in a local array, so both arguments may be the same array.
void h111_(const double in[16], double out[16]) {
    auto call = HOST_ENTRY(in, out);
    call.need(in, "the matrix");
    call.need(out, "the matrix output");
    double t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[4 * c + r] = in[4 * r + c];
    std::copy(t, t + 16, out);
}

void DSS_SOLID_set_transform_matrix(const double matrix[16]) {
    auto call = HOST_ENTRY(matrix);
    call.need(matrix, "the matrix");
    std::copy(matrix, matrix + 16, render().transform);
}

// The collection's protocol: 1 starts it, emptying what an earlier one held, 3 gives the count, 4
// gives one curve and 5 ends it. The curves must be read before 5, which drops them. The index is
// an output for 3 and an input for 4, and the curve is needed for 4 alone.
void hl205_(const int* operation, int* index, unsigned int* curve) {
    auto call = HOST_ENTRY(operation ? *operation : 0, index ? *index : 0);
    call.need(operation, "the operation");
    Render& r = render();
    switch (*operation) {
        case 1:
            r.collecting = true;
            r.collected.clear();
            break;
        case 3: *call.need(index, "the count output") = static_cast<int>(r.collected.size()); break;
        case 4: {
            const int i = *call.need(index, "the index");
            call.need(curve, "the curve output");
            // Indices run from 1 to the count. Testing for values below 1 first keeps a negative
            // one from turning into a huge unsigned number.
            if (i < 1 || static_cast<std::size_t>(i) > r.collected.size())
                call.fail(HOST_ERR_BAD_ARGUMENT, "curve %d is not collected", i);
            *curve = r.collected[static_cast<std::size_t>(i - 1)];
            break;
        }
        case 5:
            r.collecting = false;
            r.collected.clear();
            break;
        default: call.fail(HOST_ERR_BAD_ARGUMENT, "unknown operation %d", *operation);
    }
}

void DSS_REND_init_list(void) {
    HOST_ENTRY();
    render().list.clear();
}

void DSS_REND_add_to_list(unsigned int body) {
    auto call = HOST_ENTRY(body);
    call.live(body);
    render().list.push_back(body);
}

// Adds the silhouette curves of each listed body to the collection, so several renderings within
// one collection accumulate. The integer arguments do not affect the result.
void DSS_REND_render_solids(int a, int b, int mode, int f1, int f2, int f3, int f4) {
    auto call = HOST_ENTRY(a, b, mode, f1);
    (void)f2, (void)f3, (void)f4;
    Render& r = render();
    if (!r.collecting) call.fail(HOST_ERR_BAD_ARGUMENT, "no hidden-line collection started");
    // The transform as handed on is the transpose: the view's Z row is its
    // third column; the view looks against it.
    const std::array<double, 3> into{-r.transform[2], -r.transform[6], -r.transform[10]};
    // Runs over a copy, so the loop does not depend on the list staying unchanged during the
    // kernel calls. A failure part-way leaves the curves of the earlier bodies collected.
    for (tag_t body : std::vector<tag_t>(r.list)) {
        const int entity = host::kernel::entity_of(body);
        if (entity == 0) call.fail(HOST_ERR_WRONG_CLASS, "object %u is no body of the kernel", body);
        for (tag_t c : host::kernel::silhouette_curves(entity, into)) render().collected.push_back(c);
    }
}

// Empties only the list of bodies; curves already collected stay readable through hl205_.
void DSS_REND_delete_list(void) {
    HOST_ENTRY();
    render().list.clear();
}

void CPROJ_create_curves_plane(unsigned int curve, const double plane[6], int handed, const int options[6], int* count,
                               unsigned int** curves) {
    auto call = HOST_ENTRY(curve, plane, handed, options);
    call.need(plane, "the plane");
    call.need(count, "the count output");
    call.need(curves, "the curves output");
    *count = 0;
    *curves = nullptr;
    call.live(curve);
    host::kernel::CutPlane p;
    // The plane is given as a point, then a normal of any length above zero: (0, 0, 2) becomes (0,
    // 0, 1) below.
    for (int i = 0; i < 3; ++i) p.point[i] = plane[i], p.normal[i] = plane[3 + i];
    const double len = std::hypot(p.normal[0], p.normal[1], p.normal[2]);
    // Written as a negated comparison so that a length that is not a number is refused too.
    if (!(len > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "the plane has no normal");
    for (double& c : p.normal) c /= len;
    const unsigned int made = host::kernel::project_onto_plane(curve, p);
    // No projected curve is no error: the count stays 0 and the array null.
    if (made == 0) return;
    *curves = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    **curves = made;
    *count = 1;
}

// Gives closed loops only; curves left in open chains do not appear in the outputs. The caller
// owns both arrays, which stay null when there is no loop. A negative count is taken as no curves.
int CRV_LST_make_loops(int n, const unsigned int* curves, double tolerance, int* n_outer, int* n_inner, int** per_loop,
                       unsigned int** loop_curves) {
    auto call = HOST_ENTRY(n, curves, tolerance, n_outer);
    call.need(n_outer, "the outer count output");
    call.need(n_inner, "the inner count output");
    call.need(per_loop, "the loop sizes output");
    call.need(loop_curves, "the loop curves output");
    *n_outer = *n_inner = 0;
    *per_loop = nullptr;
    *loop_curves = nullptr;
    if (n > 0) call.need(curves, "the curves");
    const host::hidden_lines::Loops made =
        host::hidden_lines::make_loops(std::vector<tag_t>(curves, curves + std::max(n, 0)), tolerance);
    // Outer loops (inside no other) first.
    std::vector<std::vector<tag_t>> outer, inner;
    // Everything of depth 1 or more counts as inner, so an island within a hole (depth 2) does
    // too. Within each group the loops keep the order in which they were found.
    for (std::size_t i = 0; i < made.loops.size(); ++i) (made.depth[i] == 0 ? outer : inner).push_back(made.loops[i]);
    const std::vector<std::vector<tag_t>>& loops = made.loops;
    const std::size_t total = loops.size();
    if (total == 0) return 0;
    std::size_t members = 0;
    for (const auto& l : loops) members += l.size();
    int* sizes = static_cast<int*>(SM_alloc(total * sizeof(int)));
    unsigned int* all = nullptr;
    // Both outputs are set only after both blocks exist; if the second allocation fails, the first
    // is given back and the caller still sees null pointers.
    try {
        all = static_cast<unsigned int*>(SM_alloc(members * sizeof(unsigned int)));
    } catch (...) {
        SM_free(sizes);
        throw;
    }
    *per_loop = sizes;
    *loop_curves = all;
    // k counts loops and at counts curves. An outer loop of four curves and an inner one of one
    // give the sizes 4, 1 and five curves in a row, to be split by those sizes.
    std::size_t at = 0, k = 0;
    for (const auto* group : {&outer, &inner})
        for (const auto& l : *group) {
            (*per_loop)[k++] = static_cast<int>(l.size());
            for (tag_t t : l) (*loop_curves)[at++] = t;
        }
    *n_outer = static_cast<int>(outer.size());
    *n_inner = static_cast<int>(inner.size());
    return 0;
}

namespace {

// Nodes of a list, linked as each is made so that a failure part-way
// leaves a list the caller frees.
CRV_LST_loop_t* node_list(const std::vector<std::vector<tag_t>>& loops, CRV_LST_loop_t** head) {
    CRV_LST_loop_t** link = head;
    for (const auto& l : loops) {
        auto* node = static_cast<CRV_LST_loop_t*>(SM_alloc(sizeof(CRV_LST_loop_t)));
        // The fields are filled before the node is linked, so that CRV_LST_free_curve_list can
        // walk the list even if the next allocation raises.
        node->n = 0;
        node->curves = nullptr;
        node->next = nullptr;
        *link = node;
        link = &node->next;
        // Room for at least one member, so that an empty loop does not ask for a block of size
        // zero.
        node->curves = static_cast<unsigned int*>(SM_alloc(std::max<std::size_t>(l.size(), 1) * sizeof(unsigned int)));
        std::copy(l.begin(), l.end(), node->curves);
        node->n = static_cast<int>(l.size());
    }
    return *head;
}

}  // namespace

// Unlike CRV_LST_make_loops this also hands out the open chains, and it makes no difference
// between outer and inner loops. Both lists belong to the caller and go back through
// CRV_LST_free_curve_list.
void CRV_LST_make_curve_lists(int n, const unsigned int* curves, double tolerance, int* n_closed,
                              CRV_LST_loop_t** closed, int* n_open, CRV_LST_loop_t** open) {
    auto call = HOST_ENTRY(n, curves, tolerance, n_closed);
    call.need(n_closed, "the closed count output");
    call.need(closed, "the closed loops output");
    call.need(n_open, "the open count output");
    call.need(open, "the open chains output");
    *n_closed = *n_open = 0;
    *closed = *open = nullptr;
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a curve count of %d", n);
    if (n > 0) call.need(curves, "the curves");
    const host::hidden_lines::Loops made =
        host::hidden_lines::make_loops(std::vector<tag_t>(curves, curves + n), tolerance);
    try {
        node_list(made.loops, closed);
        *n_closed = static_cast<int>(made.loops.size());
        node_list(made.chains, open);
        *n_open = static_cast<int>(made.chains.size());
    } catch (...) {
        // Either list may be partly built or still null; freeing takes both. The outputs are then
        // reset so that no freed node reaches the caller.
        CRV_LST_free_curve_list(*closed);
        CRV_LST_free_curve_list(*open);
        *closed = *open = nullptr;
        *n_closed = *n_open = 0;
        throw;
    }
}

// Hands out a copy that the caller frees separately; the loop keeps its own array. An empty loop
// gives a count of 0 and null.
void CRV_LST_get_eids_in_loop(const CRV_LST_loop_t* loop, int* n, unsigned int** eids) {
    auto call = HOST_ENTRY(loop, n, eids);
    call.need(loop, "the loop");
    call.need(n, "the count output");
    call.need(eids, "the members output");
    *n = 0;
    *eids = nullptr;
    if (loop->n <= 0) return;
    *eids = static_cast<unsigned int*>(SM_alloc(static_cast<std::size_t>(loop->n) * sizeof(unsigned int)));
    std::copy(loop->curves, loop->curves + loop->n, *eids);
    *n = loop->n;
}

// Frees the whole list from the given node on, members included; a null list is accepted and does
// nothing.
void CRV_LST_free_curve_list(CRV_LST_loop_t* list) {
    HOST_ENTRY(list);
    // Every node is given back, also after a block failed to go: the first
    // failure is raised once the list is done.
    std::exception_ptr failed;
    const auto give_back = [&failed](void* block) {
        try {
            SM_free(block);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    while (list) {
        // Read before the node is given back, since its memory may not be touched afterwards.
        CRV_LST_loop_t* next = list->next;
        if (list->curves) give_back(list->curves);
        give_back(list);
        list = next;
    }
    if (failed) std::rethrow_exception(failed);
}

}  // extern "C"
