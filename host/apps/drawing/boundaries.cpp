// View boundaries (boundaries.h).
#include "host/apps/drawing/boundaries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_curves.h"
#include "host/apps/drawing/view_ops.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using Pt = std::array<double, 2>;
using Rows = std::array<double, 9>;
constexpr double kPi = 3.14159265358979323846;

// One curve of a chain boundary, in the caller's order. flag holds 0 or 1; second and value start
// at 0 and are carried along when a chain is rebuilt or loaded. points stays empty until
// DMV_set_boundary_smart fills it; index 0 is then the curve's start and index 1 its end, an order
// the edit routines depend on.
struct Segment {
    tag_t curve = 0;
    unsigned char flag = 0, second = 0;
    int value = 0;
    std::vector<tag_t> points;  // defining points (start, end) of an associative chain
};

// A view's boundary record. kind decides which members count: rect for the manual and object
// kinds, segments, tolerance and polygon for a chain, nothing for automatic. The anchor is
// independent of the kind and survives a change of it. A view with no record is treated as
// automatic.
struct Boundary {
    int kind = DMV_BOUNDARY_AUTOMATIC;
    double rect[4] = {0, 0, 0, 0};  // x min, x max, y min, y max (view coordinates)
    std::vector<Segment> segments;
    double tolerance = 0;
    std::vector<Pt> polygon;  // the chain's last polygon that closed
    tag_t anchor = 0;
    std::vector<tag_t> objects;
    bool smart = false;
};
host::TagTable<Boundary> boundaries("view boundaries");

// Null stands for a dead view as well as for one without a record, so callers need a single test
// and can read null as the automatic boundary.
const Boundary* find(tag_t v) { return objects::is_alive(v) ? boundaries.find(v) : nullptr; }

void need_member(const Call& call, tag_t v) {
    call.live_of_type(v, HOST_TYPE_VIEW);
    if (VIEW_is_drafting_member(v) == 0 || !has_geometry(v))
        call.fail(HOST_ERR_WRONG_CLASS, "view %u is not a member view with geometry", v);
}

// Nine values, three per row: the view's x axis, its y axis and a third row that project leaves
// unused.
Rows rows_of(tag_t v) {
    Rows r{};
    VIEW_ask_orientation(v, r.data());
    return r;
}
// Dot products with the view's x and y axes. No origin is subtracted and the depth is dropped, so
// points that differ only along the line of sight land on the same spot. With the axes unturned,
// (5, 7, 9) becomes (5, 7).
Pt project(const Rows& r, const double p[3]) {
    return {r[0] * p[0] + r[1] * p[1] + r[2] * p[2], r[3] * p[0] + r[4] * p[1] + r[5] * p[2]};
}

// ---- curves in the view's plane ----------------------------------------------

bool is_chain_curve(tag_t c) {
    // Liveness comes first: stored chains can hold curves deleted since, and these must answer
    // false here before their type is looked up.
    if (!objects::is_alive(c)) return false;
    const int type = objects::require(c).type;
    return type == HOST_TYPE_LINE || type == HOST_TYPE_ARC;
}

// The curve projected into the view's plane as a polyline.
std::vector<Pt> flat(const Rows& r, tag_t c) {
    std::vector<Pt> out;
    if (objects::require(c).type == HOST_TYPE_LINE) {
        double a[3], b[3];
        ES_ask_coordinates_of_line(c, a, b);
        return {project(r, a), project(r, b)};
    }
    // As used below, d holds the start and end angle in radians, the centre's three coordinates in
    // the arc's own axes, then the radius. The identity in m serves an arc that has no matrix.
    double d[6], m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ES_ask_data_of_arc(c, d);
    if (const tag_t mx = CURVE_ask_matrix_of_entity(c); mx != 0) ES_ask_elements_of_matrix(mx, m);
    // Chords of at most one degree, and never fewer than eight. An arc of 45.5 degrees gets 46
    // chords and 47 points; one of 3 degrees still gets 8 chords and 9 points.
    const int n = std::max(8, static_cast<int>(std::ceil(std::abs(d[1] - d[0]) / (kPi / 180))));
    for (int k = 0; k <= n; ++k) {
        const double a = d[0] + (d[1] - d[0]) * k / n;
        // A point in the arc's own axes; the next statement turns it into model space by adding up
        // the rows of m weighted by u, w and z.
        const double u = d[2] + d[5] * std::cos(a), w = d[3] + d[5] * std::sin(a), z = d[4];
        const double p[3] = {u * m[0] + w * m[3] + z * m[6], u * m[1] + w * m[4] + z * m[7],
                             u * m[2] + w * m[5] + z * m[8]};
        out.push_back(project(r, p));
    }
    return out;
}

double dist(const Pt& a, const Pt& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
// Length as seen in the view, so a line seen end on measures 0 however long it is in the model.
double length(const std::vector<Pt>& p) {
    double s = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) s += dist(p[i], p[i + 1]);
    return s;
}
// Twice the signed area of the triangle o, a, b, positive when b lies left of o to a. Its size is
// b's distance from that line times the length of o a, which is why meet compares it with tol
// times a length. For (0, 0), (2, 0), (1, 3) it gives 6: distance 3, length 2.
double cross(const Pt& o, const Pt& a, const Pt& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}
// Distance from p to the nearest point of the segment, not of its endless line: t is held between
// 0 and 1. A segment of no length counts as the point a, which also avoids a division by zero.
double to_segment(const Pt& p, const Pt& a, const Pt& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// The points where two segments meet (one, or the ends of an overlap).
std::vector<Pt> meet(const Pt& a, const Pt& b, const Pt& c, const Pt& d, double tol) {
    std::vector<Pt> out;
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    const double l1 = dist(a, b), l2 = dist(c, d);
    // A true crossing: each segment's ends lie on opposite sides of the other, and all four are
    // further than tol from it. Closer cases fall through to the end tests below, so that a near
    // touch is reported at an actual end and can be matched with a shared junction.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)) &&
        std::abs(d1) > tol * l2 && std::abs(d2) > tol * l2 && std::abs(d3) > tol * l1 && std::abs(d4) > tol * l1) {
        // The signed distances of a and b give the fraction along a b. For (0, 0) to (4, 0)
        // against (1, -1) to (1, 1), d1 is 2 and d2 is -6, so t is 0.25 and the point is (1, 0).
        const double t = d1 / (d1 - d2);
        out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
        return out;
    }
    // Touching or overlapping: the ends that lie on the other segment.
    for (const Pt& p : {a, b})
        if (to_segment(p, c, d) <= tol) out.push_back(p);
    for (const Pt& p : {c, d})
        if (to_segment(p, a, b) <= tol) out.push_back(p);
    // Segments that share an end report it once from each side. The callers test for an empty
    // result or look at each point in turn, so the repeats do not matter.
    return out;
}

// reason 0 means the curves close into one loop, and then polygon is filled. Otherwise reason is a
// DMV_CHAIN_ code, named is the curve it concerns and polygon stays empty.
struct ChainResult {
    int reason = 0;
    tag_t named = 0;
    std::vector<Pt> polygon;
};

// Decides whether the curves form one closed loop as seen in the view, and builds its polygon. The
// tests run in a fixed order and the first failure is the one reported; later tests build on
// earlier ones, as the walk needs each end to have exactly one partner. An empty list would pass
// with an empty polygon, so the callers keep it out.
ChainResult check_chain(tag_t view, const std::vector<tag_t>& curves, double tol) {
    ChainResult res;
    const Rows r = rows_of(view);
    const std::size_t n = curves.size();
    std::vector<std::vector<Pt>> polys;
    for (tag_t c : curves) polys.push_back(flat(r, c));
    auto fail = [&](int reason, std::size_t i) {
        res.reason = reason;
        res.named = curves[i];
        return res;
    };
    for (std::size_t i = 0; i < n; ++i)
        if (length(polys[i]) <= tol) return fail(DMV_CHAIN_POINT, i);
    // A curve that crosses itself (an arc of more than a turn, one seen edge
    // on that folds back).
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = polys[i];
        // A full circle returns to its start, so its first and last chord touch there without the
        // curve crossing itself.
        const bool closed = dist(p.front(), p.back()) <= tol;
        for (std::size_t k = 0; k + 1 < p.size(); ++k)
            for (std::size_t l = k + 2; l + 1 < p.size(); ++l) {
                // Chords next to each other are already left out by starting l at k + 2. This
                // leaves out the pair around the closing point: with 361 points, chord 0 against
                // chord 359.
                if (closed && k == 0 && l + 2 == p.size()) continue;
                if (!meet(p[k], p[k + 1], p[l], p[l + 1], tol).empty()) return fail(DMV_CHAIN_SELF_INTERSECTING, i);
            }
    }
    // Ends: each must meet exactly one other end.
    auto end_of = [&](std::size_t e) -> const Pt& { return e % 2 == 0 ? polys[e / 2].front() : polys[e / 2].back(); };
    std::vector<int> partner(2 * n, -1);
    // A curve's own other end counts as a partner, which lets a single full circle pass as a
    // chain: its ends 0 and 1 are each other's partner. Distances are taken in the view's plane,
    // so ends at different depths still meet.
    for (std::size_t e = 0; e < 2 * n; ++e) {
        int found = 0;
        for (std::size_t f = 0; f < 2 * n; ++f) {
            if (f == e) continue;
            if (dist(end_of(e), end_of(f)) <= tol) {
                ++found;
                // A later match overwrites an earlier one, which is harmless because more than one
                // match is refused just below.
                partner[e] = static_cast<int>(f);
            }
        }
        if (found == 0) return fail(DMV_CHAIN_DISCONNECTED, e / 2);
        if (found > 1) return fail(DMV_CHAIN_NON_MANIFOLD, e / 2);
    }
    // One loop through every curve.
    std::vector<bool> seen(n, false);
    std::vector<Pt> loop;
    // at is the end by which the walk enters a curve: even is its start, odd its end.
    std::size_t at = 0;  // entering curve 0 at its start
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t c = at / 2;
        if (seen[c]) break;
        seen[c] = true;
        std::vector<Pt> p = polys[c];
        // Entered at its end, a curve is walked backwards so that the polygon runs on without a
        // jump; the curves may therefore be listed in either direction.
        if (at % 2 == 1) std::reverse(p.begin(), p.end());
        // The last point is left out because the next curve begins there. After the final curve
        // that is the loop's first point, so the polygon does not repeat its start.
        loop.insert(loop.end(), p.begin(), p.end() - 1);
        // Leaves by the other end and enters whatever meets it. Entering at 0, the walk leaves by
        // end 1; if its partner is 3, curve 1 is entered at its end and left by end 2.
        at = static_cast<std::size_t>(partner[at ^ 1]);
    }
    // Every end can have a partner while the curves still form separate loops. With two triangles,
    // curves 0 to 2 and 3 to 5, the walk covers the first and curve 3 is named.
    for (std::size_t i = 0; i < n; ++i)
        if (!seen[i]) return fail(DMV_CHAIN_DISCONNECTED, i);
    // Curves that cross one another away from the ends they share.
    for (std::size_t j = 1; j < n; ++j)
        for (std::size_t i = 0; i < j; ++i)
            for (std::size_t k = 0; k + 1 < polys[i].size(); ++k)
                for (std::size_t l = 0; l + 1 < polys[j].size(); ++l)
                    for (const Pt& p : meet(polys[i][k], polys[i][k + 1], polys[j][l], polys[j][l + 1], tol)) {
                        // Neighbours are bound to meet at their junction. A meeting point is
                        // accepted when it lies within tol of an end of curve j whose partner
                        // belongs to curve i; any other point is a crossing, and the later curve j
                        // is named.
                        bool shared = false;
                        for (std::size_t e : {2 * j, 2 * j + 1})
                            if (partner[e] >= 0 && static_cast<std::size_t>(partner[e]) / 2 == i &&
                                dist(p, end_of(e)) <= tol)
                                shared = true;
                        if (!shared) return fail(DMV_CHAIN_CROSSING, j);
                    }
    res.polygon = std::move(loop);
    return res;
}

// Corners in order around the box from x min, x max, y min, y max: 0, 4, 0, 2 gives (0, 0), (4,
// 0), (4, 2), (0, 2).
std::vector<Pt> rectangle(const double b[4]) { return {{b[0], b[2]}, {b[1], b[2]}, {b[1], b[3]}, {b[0], b[3]}}; }

// ---- the member views' clip --------------------------------------------------

bool polygon_of(unsigned int view, std::vector<Pt>& polygon) {
    // Supplies a view's clip polygon through the hook installed below. False means there is none,
    // as for an automatic boundary or a view with no record.
    const Boundary* b = find(view);
    if (!b) return false;
    switch (b->kind) {
        case DMV_BOUNDARY_MANUAL:
        case DMV_BOUNDARY_OBJECTS: polygon = rectangle(b->rect); return true;
        case DMV_BOUNDARY_CHAIN: {
            std::vector<tag_t> curves;
            bool alive = true;
            for (const Segment& s : b->segments) {
                alive = alive && is_chain_curve(s.curve);
                curves.push_back(s.curve);
            }
            // The stored polygon is the fallback. If the curves are alive and still close, the
            // polygon is worked out afresh, so the clip follows edits to them; if one was deleted
            // or the loop has opened, the last good shape stays in use. The record itself is not
            // updated here.
            polygon = b->polygon;
            if (alive && !curves.empty()) {
                ChainResult now = check_chain(view, curves, std::max(b->tolerance, 1e-9));
                if (now.reason == 0) polygon = std::move(now.polygon);
            }
            return polygon.size() >= 3;
        }
        default: return false;
    }
}
// The constant exists for its initialiser, which installs the hook while the program's static data
// is set up; section_registered below registers the part file section in the same way.
const bool hooked = (set_boundary_polygon_hook(polygon_of), true);

// Adds an automatic record when the view has none. The routines that change a boundary check the
// view first, so a refused view gains no record.
Boundary& row_of(tag_t v) {
    if (!boundaries.find(v)) boundaries[v] = Boundary{};
    return boundaries[v];
}

// Switches the kind and drops what belongs to the other kinds; rect, tolerance and anchor are
// kept. Callers store the new kind's data before calling, because the recompute at the end must
// find the record complete.
void set_kind(tag_t v, Boundary& b, int kind) {
    b.kind = kind;
    if (kind != DMV_BOUNDARY_CHAIN) b.segments.clear(), b.polygon.clear(), b.smart = false;
    if (kind != DMV_BOUNDARY_OBJECTS) b.objects.clear();
    // The view's own mark is set for a chain alone; rectangles, manual or from objects, leave it
    // at 0.
    VIEW_set_boundary_defined(v, kind == DMV_BOUNDARY_CHAIN ? 1 : 0);
    host::parts::note_change(v);
    recompute_member_view(v);
}

// ---- part files ----------------------------------------------------------------
//
// "VBND": one row per member view with a boundary record: kind (i32),
// rectangle (4 reals), tolerance, anchor (object), included objects,
// segments (count; each: curve (object), flag u8, second flag u8, value
// i32), the chain's polygon (reals, x y pairs).

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (boundaries.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        // A reference to a deleted object is written as 0, so no dead tag reaches the file.
        auto object = [&](tag_t o) { pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0); };
        const Boundary& b = *boundaries.find(t);
        row.i32(b.kind);
        for (double x : b.rect) row.f64(x);
        row.f64(b.tolerance);
        object(b.anchor);
        // Deleted included objects are simply left out, since their positions carry no meaning.
        // Segments are treated differently: one whose curve is gone is still written, with 0 for
        // the curve, to keep count and order.
        std::vector<tag_t> live;
        for (tag_t o : b.objects)
            if (objects::is_alive(o)) live.push_back(o);
        pf::fields::put_objects(row, ctx, live);
        row.u32(static_cast<std::uint32_t>(b.segments.size()));
        for (const Segment& s : b.segments) object(s.curve), row.u8(s.flag), row.u8(s.second), row.i32(s.value);
        std::vector<double> flat_poly;
        for (const Pt& p : b.polygon) flat_poly.push_back(p[0]), flat_poly.push_back(p[1]);
        pf::fields::put_reals(row, flat_poly);
        // After the polygon the row goes on with the smart mark and then one list of points per
        // segment. The lists follow the order of the segments written above, and read_section has
        // to take them in that order.
        row.u8(b.smart ? 1 : 0);
        for (const Segment& sg : b.segments) {
            std::vector<tag_t> live;
            // A deleted point becomes 0 instead of being dropped: its index tells start from end,
            // and dropping the start point would move the end point to index 0.
            for (tag_t p : sg.points) live.push_back(p != 0 && objects::is_alive(p) ? p : 0);
            pf::fields::put_objects(row, ctx, live);
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Records are gathered here and moved into the table after the whole section has been read, so
    // a format error part way leaves the table as it was.
    std::vector<std::pair<tag_t, Boundary>> read;
    pf::read_rows(in, ctx, {"view boundary rows", 4 + 40 + 4, false}, [&](tag_t t, pf::Reader& row) {
        auto object = [&](const char* what) { return pf::fields::get_object(row, ctx, what); };
        if (objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("a boundary of no view");
        Boundary b;
        b.kind = row.i32();
        // Accepts the numbers from DMV_BOUNDARY_CHAIN up to DMV_BOUNDARY_OBJECTS. A kind added
        // outside that range would be refused on load until this test is widened.
        if (b.kind < DMV_BOUNDARY_CHAIN || b.kind > DMV_BOUNDARY_OBJECTS) throw pf::FormatError("a boundary kind");
        for (double& x : b.rect) x = row.f64();
        b.tolerance = row.f64();
        b.anchor = object("a view's anchor point");
        b.objects = pf::fields::get_objects(row, ctx, "a boundary's objects");
        // The sum is the size of one segment in this block: curve, two flag bytes and value, ten
        // bytes in all. The point lists come later in the row and are not part of it.
        const std::uint32_t n = pf::fields::get_count(row, 4 + 1 + 1 + 4, "a boundary's segments");
        for (std::uint32_t i = 0; i < n; ++i) {
            Segment s;
            s.curve = object("a boundary curve");
            s.flag = row.u8(), s.second = row.u8(), s.value = row.i32();
            b.segments.push_back(s);
        }
        const std::vector<double> f = pf::fields::get_reals(row, "a boundary's polygon");
        // The loop below takes two reals at a time, so an odd count would make it read past the
        // end.
        if (f.size() % 2 != 0) throw pf::FormatError("a boundary's polygon");
        for (std::size_t k = 0; k < f.size(); k += 2) b.polygon.push_back({f[k], f[k + 1]});
        b.smart = row.u8() != 0;
        for (Segment& sg : b.segments) sg.points = pf::fields::get_objects(row, ctx, "a boundary curve's points");
        read.emplace_back(t, std::move(b));
    });
    for (auto& [t, b] : read) boundaries[t] = std::move(b);
}

const bool section_registered = (pf::register_section({{'V', 'B', 'N', 'D'}, write_section, read_section}), true);

}  // namespace
}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

// Any live view may be asked, not just a member view; one without a record answers automatic.
int DMV_ask_boundary_type(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::Boundary* b = hdw::find(view);
    return static_cast<int>(call.int_out(0, b ? b->kind : DMV_BOUNDARY_AUTOMATIC));
}

void DMV_set_automatic_boundary(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_member(call, view);
    hdw::set_kind(view, hdw::row_of(view), DMV_BOUNDARY_AUTOMATIC);
}

// Two opposite corners in model space, given in any order; their depth in the view plays no part.
// With the axes unturned, (5, 1, 0) and (2, 4, 9) give x from 2 to 5 and y from 1 to 4.
void DMV_set_rectangle_boundary(unsigned int view, const double corner1[3], const double corner2[3]) {
    auto call = HOST_ENTRY(view);
    call.need(corner1, "a corner");
    call.need(corner2, "a corner");
    hdw::need_member(call, view);
    // Must come before the size test: a comparison with a NaN is false, so such a corner would
    // pass it and end up in the stored rectangle.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(corner1[k]) || !std::isfinite(corner2[k])) call.fail(HOST_ERR_BAD_ARGUMENT, "a corner");
    const hdw::Rows r = hdw::rows_of(view);
    const hdw::Pt a = hdw::project(r, corner1), b = hdw::project(r, corner2);
    // Corners that differ in space can still share an x or a y in this view, for example when they
    // differ only along the line of sight.
    if (std::abs(a[0] - b[0]) <= 1e-9 || std::abs(a[1] - b[1]) <= 1e-9)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the corners make no rectangle");
    hdw::Boundary& bd = hdw::row_of(view);
    bd.rect[0] = std::min(a[0], b[0]), bd.rect[1] = std::max(a[0], b[0]);
    bd.rect[2] = std::min(a[1], b[1]), bd.rect[3] = std::max(a[1], b[1]);
    hdw::set_kind(view, bd, DMV_BOUNDARY_MANUAL);
}

// Answers 1 for a line or an arc that lies in the same part as the view. A dead view or curve
// raises an error instead of answering 0.
int DMV_is_valid_curve(unsigned int view, unsigned int curve) {
    auto call = HOST_ENTRY(view, curve);
    call.live_of_type(view, HOST_TYPE_VIEW);
    call.live(curve);
    const int ok = hdw::is_chain_curve(curve) && hob::require(curve).part == hob::require(view).part ? 1 : 0;
    return static_cast<int>(call.int_out(0, ok));
}

// Tests the curves as a closed chain and, with option 1, stores them as the boundary; option 0
// tests without changing anything. A chain that fails is reported by return value, a DMV_CHAIN_
// code with the curve in named, while bad arguments raise errors.
int DMV_set_arbitrary_boundary(unsigned int view, int count, const unsigned int* curves, const unsigned char* flags,
                               double tolerance, unsigned int* named, int option) {
    auto call = HOST_ENTRY(view, count, tolerance, option);
    call.need(named, "the named curve");
    *named = 0;
    hdw::need_member(call, view);
    if (count <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    call.need(curves, "the curves");
    call.need(flags, "the flags");
    if (!std::isfinite(tolerance) || tolerance < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "tolerance %g", tolerance);
    if (option != 0 && option != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "option %d", option);
    std::vector<unsigned int> list(curves, curves + count);
    for (unsigned int c : list) {
        call.live(c);
        if (!hdw::is_chain_curve(c)) call.fail(HOST_ERR_WRONG_CLASS, "curve %u", c);
    }
    // Ends that ought to coincide differ by rounding once they are projected, so a tolerance of 0
    // is raised to 1e-9. The raised value is what gets stored and what VIEW_ask_boundary_segments
    // later reports.
    const double tol = std::max(tolerance, 1e-9);
    hdw::ChainResult res = hdw::check_chain(view, list, tol);
    int code = 0;
    if (call.status(code)) return code;
    if (res.reason != 0) {
        *named = res.named;
        return res.reason;
    }
    if (option == 1) {
        hdw::Boundary& b = hdw::row_of(view);
        // Copied before the list is cleared, because the new segments take their points, second
        // flag and value from it.
        std::vector<hdw::Segment> before = b.segments;
        b.segments.clear();
        for (int i = 0; i < count; ++i) {
            hdw::Segment seg{list[i], static_cast<unsigned char>(flags[i] != 0 ? 1 : 0), 0, 0, {}};
            // A chain built again over the same curves keeps their defining points.
            for (const hdw::Segment& old : before)
                if (old.curve == list[i]) seg.points = old.points, seg.second = old.second, seg.value = old.value;
            b.segments.push_back(std::move(seg));
        }
        // Looks at the kind the record had until now, so it has to precede set_kind. A chain
        // replaced by a chain keeps its smart mark.
        if (b.kind != DMV_BOUNDARY_CHAIN) b.smart = false;
        b.tolerance = tol;
        b.polygon = std::move(res.polygon);
        hdw::set_kind(view, b, DMV_BOUNDARY_CHAIN);
    }
    return 0;
}

// Option 0 lists each segment, those with a deleted curve included; option 1 lists those whose
// curve is alive. For a view without a chain the list is null, the count 0 and the tolerance stays
// as the caller had it. The array comes from SM_alloc.
void VIEW_ask_boundary_segments(unsigned int view, int option, double* tolerance, VIEW_boundary_segment_t** segments,
                                int* count) {
    auto call = HOST_ENTRY(view, option);
    call.need(tolerance, "the tolerance");
    call.need(segments, "the segments");
    call.need(count, "the count");
    *segments = nullptr;
    *count = 0;
    call.live_of_type(view, HOST_TYPE_VIEW);
    if (option != 0 && option != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "option %d", option);
    const hdw::Boundary* b = hdw::find(view);
    if (!b || b->kind != DMV_BOUNDARY_CHAIN) return;
    std::vector<VIEW_boundary_segment_t> out;
    for (const hdw::Segment& s : b->segments)
        if (option == 0 || hob::is_alive(s.curve)) out.push_back({s.curve, s.flag, s.second, s.value});
    *tolerance = b->tolerance;
    *count = static_cast<int>(out.size());
    if (!out.empty()) {
        *segments = static_cast<VIEW_boundary_segment_t*>(SM_alloc(out.size() * sizeof(VIEW_boundary_segment_t)));
        std::copy(out.begin(), out.end(), *segments);
    }
}

// An anchor point deleted since is answered as 0; the stored tag is left alone.
unsigned int VIEW_ask_anchor_point(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::Boundary* b = hdw::find(view);
    const unsigned int a = b && b->anchor != 0 && hob::is_alive(b->anchor) ? b->anchor : 0;
    return static_cast<unsigned int>(call.int_out(0, a));
}

// On a view without a record this creates an automatic one to hold the anchor. Nothing is
// recomputed, since the anchor has no part in the clip polygon.
void DMV_set_anchor_point(unsigned int view, unsigned int point) {
    auto call = HOST_ENTRY(view, point);
    hdw::need_member(call, view);
    call.live_of_type(point, HOST_TYPE_POINT);
    hdw::row_of(view).anchor = point;
    host::parts::note_change(view);
}

void DMV_set_bound_by_objects(unsigned int view, int count, const unsigned int* objects) {
    auto call = HOST_ENTRY(view, count);
    hdw::need_member(call, view);
    if (count <= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    call.need(objects, "the objects");
    for (int i = 0; i < count; ++i) call.live(objects[i]);
    // The box of what the objects draw with the whole view shown.
    hdw::Boundary& b = hdw::row_of(view);
    // Kept to restore the record if the objects turn out to span no area, because the record is
    // altered before that is known.
    const hdw::Boundary before = b;
    // Set directly and not through set_kind, which would throw away the chain and the object list
    // that a failure must bring back. As automatic, the view has no clip polygon, so curves
    // outside the old boundary are measured too.
    b.kind = DMV_BOUNDARY_AUTOMATIC;
    hdw::recompute_member_view(view);
    const std::vector<unsigned int> list(objects, objects + count);
    auto listed = [&](unsigned int o) { return o != 0 && std::find(list.begin(), list.end(), o) != list.end(); };
    // Starts inside out, so the first point sets both limits of each axis. If no point is added,
    // the differences are negative and the area test refuses the box.
    double box[4] = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    auto add = [&](const hdw::Pt& p) {
        box[0] = std::min(box[0], p[0]), box[1] = std::max(box[1], p[0]);
        box[2] = std::min(box[2], p[1]), box[3] = std::max(box[3], p[1]);
    };
    // A drawn curve counts if its source, the body its source belongs to, or its silhouette object
    // is listed; listing a body therefore brings in its edges. The points are on the sheet and are
    // taken back to view coordinates, the system rect uses.
    for (const hdw::ViewCurve& c : hdw::drawn_curves(view))
        if (listed(c.source) || (c.source != 0 && listed(ES_solid_ask_body(c.source))) || listed(c.silhouette))
            for (const auto& p : c.points) add(hdw::sheet_point_to_view(view, p));
    const hdw::Rows r = hdw::rows_of(view);
    // Listed points, lines and arcs are also measured from their own geometry, whether or not they
    // gave a drawn curve above.
    for (unsigned int o : list) {
        const int type = hob::require(o).type;
        if (type == HOST_TYPE_POINT) {
            double p[3];
            ES_ask_coordinates_of_point(o, p);
            add(hdw::project(r, p));
        } else if (hdw::is_chain_curve(o)) {
            for (const hdw::Pt& p : hdw::flat(r, o)) add(p);
        }
    }
    // Written as "not greater" so that a NaN is refused as well. A single vertical line, for
    // example, has height but no width and fails here.
    if (!(box[1] - box[0] > 1e-9) || !(box[3] - box[2] > 1e-9)) {
        // The view was recomputed without its boundary for measuring, so putting the record back
        // needs a second recompute.
        b = before;
        hdw::recompute_member_view(view);
        call.fail(HOST_ERR_BAD_ARGUMENT, "the objects span no area of the view");
    }
    std::copy(box, box + 4, b.rect);
    b.objects = list;
    hdw::set_kind(view, b, DMV_BOUNDARY_OBJECTS);
}

// Lists the objects still alive, in the order they were given. For the other kinds of boundary the
// answer is a count of 0 and a null array; otherwise the array comes from SM_alloc.
void VIEW_ask_included_objects(unsigned int view, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(view);
    call.need(count, "the count");
    call.need(objects, "the objects");
    *count = 0;
    *objects = nullptr;
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::Boundary* b = hdw::find(view);
    if (!b || b->kind != DMV_BOUNDARY_OBJECTS) return;
    std::vector<unsigned int> live;
    for (unsigned int o : b->objects)
        if (hob::is_alive(o)) live.push_back(o);
    *count = static_cast<int>(live.size());
    if (!live.empty()) {
        *objects = static_cast<unsigned int*>(SM_alloc(live.size() * sizeof(unsigned int)));
        std::copy(live.begin(), live.end(), *objects);
    }
}

int ES_VDG_is_dependent_in_view(unsigned int object, unsigned int view) {
    auto call = HOST_ENTRY(object, view);
    call.live(object);
    call.live_of_type(view, HOST_TYPE_VIEW);
    unsigned int own = 0;
    es0152_(&object, &own);
    return static_cast<int>(call.int_out(0, own == view ? 1 : 0));
}

namespace {
// Hands out the record itself for changing in place. Callers that alter it call note_change
// themselves. A view whose boundary is of another kind, or that has no record, raises an error.
hdw::Boundary& need_chain(const host::Call& call, unsigned int view) {
    call.live_of_type(view, HOST_TYPE_VIEW);
    hdw::Boundary* b = hdw::boundaries.edit(view);
    if (!b || b->kind != DMV_BOUNDARY_CHAIN || !hob::is_alive(view))
        call.fail(HOST_ERR_BAD_ARGUMENT, "view %u has no curve boundary", view);
    return *b;
}
// The ends of a line or arc in model space.
std::array<std::array<double, 3>, 2> ends_of(unsigned int c) {
    // Index 0 is the start and 1 the end, the order in which Segment's points are kept.
    std::array<std::array<double, 3>, 2> e{};
    if (hob::require(c).type == HOST_TYPE_LINE) {
        ES_ask_coordinates_of_line(c, e[0].data(), e[1].data());
        return e;
    }
    double d[6], m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ES_ask_data_of_arc(c, d);
    if (const unsigned int mx = CURVE_ask_matrix_of_entity(c); mx != 0) ES_ask_elements_of_matrix(mx, m);
    for (int k = 0; k < 2; ++k) {
        // The first two values of d are the start and end angles, so k picks the end. With no
        // matrix, centre (1, 2, 3), radius 2 and angles 0 and a quarter turn, the ends are (3, 2,
        // 3) and (1, 4, 3).
        const double u = d[2] + d[5] * std::cos(d[k]), w = d[3] + d[5] * std::sin(d[k]), z = d[4];
        for (int j = 0; j < 3; ++j) e[k][j] = u * m[j] + w * m[3 + j] + z * m[6 + j];
    }
    return e;
}
double gap(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}
}  // namespace

// Makes the chain associative by giving each curve a smart point at either end. The caller must
// pass the chain's curves in their stored order, and this is checked in full before the first
// point is created.
void DMV_set_boundary_smart(unsigned int view, int count, const unsigned int* curves, unsigned int anchor) {
    auto call = HOST_ENTRY(view, count, anchor);
    hdw::Boundary& b = need_chain(call, view);
    if (count != static_cast<int>(b.segments.size())) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    call.need(curves, "the curves");
    for (int i = 0; i < count; ++i)
        if (curves[i] != b.segments[i].curve || !hdw::is_chain_curve(curves[i]))
            call.fail(HOST_ERR_BAD_ARGUMENT, "curve %u is not the chain's", curves[i]);
    if (anchor != 0) call.live_of_type(anchor, HOST_TYPE_POINT);
    const unsigned int part = hob::require(view).part;
    // One smart point per junction: ends that meet share it.
    std::vector<std::pair<std::array<double, 3>, unsigned int>> made;
    const double tol = std::max(b.tolerance, 1e-9);
    for (hdw::Segment& sg : b.segments) {
        if (!sg.points.empty()) continue;  // associative already
        // A triangle whose lines meet in space has six ends but gets three points. The distance is
        // measured in model space, so ends that meet in the view but lie at different depths get a
        // point each.
        for (const auto& e : ends_of(sg.curve)) {
            unsigned int p = 0;
            for (const auto& [at, pt] : made)
                if (gap(at, e) <= tol) p = pt;
            if (p == 0) {
                unsigned int s[3];
                // Each coordinate becomes a scalar of its own, and the point is built from the
                // three.
                for (int k = 0; k < 3; ++k) s[k] = SCALAR_create_double(part, 0, e[k], 0);
                p = POINT_create_three_scalars(part, 0, s);
                made.emplace_back(e, p);
            }
            sg.points.push_back(p);
        }
    }
    b.smart = true;
    // An anchor of 0 means "leave it": the one already stored stays.
    if (anchor != 0) b.anchor = anchor;
    host::parts::note_change(view);
}

int DMV_is_boundary_smart(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::Boundary* b = hdw::find(view);
    return b && b->kind == DMV_BOUNDARY_CHAIN && b->smart ? 1 : 0;
}

// Answers the points of the first segment on this curve that has some, start before end, in an
// array from SM_alloc. They are copied without a test for life; DMV_ask_referenced_points can
// clear the dead ones from such an array.
void DMV_ask_draft_points(unsigned int view, unsigned int curve, int* count, unsigned int** points) {
    auto call = HOST_ENTRY(view, curve);
    call.need(count, "the count");
    call.need(points, "the points");
    *count = 0;
    *points = nullptr;
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::Boundary* b = hdw::find(view);
    if (!b || !b->smart) return;
    for (const hdw::Segment& sg : b->segments)
        if (sg.curve == curve && !sg.points.empty()) {
            *count = static_cast<int>(sg.points.size());
            *points = static_cast<unsigned int*>(SM_alloc(sg.points.size() * sizeof(unsigned int)));
            std::copy(sg.points.begin(), sg.points.end(), *points);
            return;
        }
}

// Works in place: tags of dead points become 0 while length and order stay, so start and end
// remain in their positions.
void DMV_ask_referenced_points(int count, unsigned int* points) {
    auto call = HOST_ENTRY(count);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(points, "the points");
    for (int i = 0; i < count; ++i)
        if (!hob::is_alive(points[i])) points[i] = 0;
}

// 0 is the passing answer here. 1 means es0152_ does not report this view as the curve's own, and
// is tested first; 2 means the curve is the view's but neither a line nor an arc.
int DMV_ask_curve_bp_editable(unsigned int view, unsigned int curve) {
    auto call = HOST_ENTRY(view, curve);
    call.live_of_type(view, HOST_TYPE_VIEW);
    call.live(curve);
    unsigned int own = 0;
    es0152_(&curve, &own);
    const int answer = own != view ? 1 : !hdw::is_chain_curve(curve) ? 2 : 0;
    return static_cast<int>(call.int_out(0, answer));
}

// Lists the chain's curves as stored, deleted ones included. Unlike VIEW_ask_boundary_segments it
// raises an error for a view that has no chain.
void DMV_get_boundary_segments(unsigned int view, int* count, unsigned int** curves) {
    auto call = HOST_ENTRY(view);
    call.need(count, "the count");
    call.need(curves, "the curves");
    *count = 0;
    *curves = nullptr;
    const hdw::Boundary& b = need_chain(call, view);
    *count = static_cast<int>(b.segments.size());
    if (*count > 0) {
        *curves = static_cast<unsigned int*>(SM_alloc(b.segments.size() * sizeof(unsigned int)));
        for (std::size_t i = 0; i < b.segments.size(); ++i) (*curves)[i] = b.segments[i].curve;
    }
}

// Finds which of the listed curves use a point. They are visited in the chain's order, not the
// caller's; position is the point's index in the first one found, 0 for its start and 1 for its
// end. The answer is 1 if there was a match, else 0.
int DMV_get_curves_of_point(unsigned int view, int count, const unsigned int* curves, unsigned int point,
                            int* position, unsigned int* first, unsigned int* second) {
    auto call = HOST_ENTRY(view, count, point);
    call.need(position, "the position");
    call.need(first, "the first curve");
    call.need(second, "the second curve");
    *position = 0, *first = 0, *second = 0;
    const hdw::Boundary& b = need_chain(call, view);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(curves, "the curves");
    const std::vector<unsigned int> list(curves, curves + count);
    for (const hdw::Segment& sg : b.segments) {
        if (std::find(list.begin(), list.end(), sg.curve) == list.end()) continue;
        for (std::size_t k = 0; k < sg.points.size(); ++k)
            if (sg.points[k] == point) {
                // At a junction, first and second are the two neighbours. A closed curve holding
                // the same point at both ends fills both by itself, with position 0. Matches after
                // the second are ignored.
                if (*first == 0) *first = sg.curve, *position = static_cast<int>(k);
                else if (*second == 0) *second = sg.curve;
            }
    }
    return static_cast<int>(call.int_out(0, *first != 0 ? 1 : 0));
}

// Moves the ends of the lines first and second that sit at old_point to new_point, and records
// new_point in its place. Both curves are handled in one call, so the junction stays closed when
// both are lines. Answers 1 if an end moved, else 0.
int DMV_edit_boundary_curve(unsigned int view, unsigned int new_point, unsigned int old_point, int position,
                            unsigned int first, unsigned int second) {
    auto call = HOST_ENTRY(view, new_point, old_point, position);
    hdw::Boundary& b = need_chain(call, view);
    call.live_of_type(new_point, HOST_TYPE_POINT);
    if (position != 0 && position != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "position %d", position);
    double to[3];
    ES_ask_coordinates_of_point(new_point, to);
    bool moved = false;
    for (hdw::Segment& sg : b.segments) {
        if (sg.curve != first && sg.curve != second) continue;
        if (!hdw::is_chain_curve(sg.curve)) continue;
        for (std::size_t k = 0; k < sg.points.size(); ++k) {
            if (sg.points[k] != old_point) continue;
            if (hob::require(sg.curve).type == HOST_TYPE_LINE) {
                double a[3], e[3];
                ES_ask_coordinates_of_line(sg.curve, a, e);
                // The index in the segment's points tells which end to overwrite. The other end is
                // passed back as it was read, because LINE_set_end_points takes both.
                double* end = k == 0 ? a : e;
                std::copy(to, to + 3, end);
                LINE_set_end_points(sg.curve, a, e);
            } else {
                continue;  // an arc keeps its shape: its point stays
            }
            // Later lookups by point, such as DMV_get_curves_of_point, must now find the new one.
            sg.points[k] = new_point;
            moved = true;
        }
    }
    // The stored polygon is left as it is: polygon_of works the chain out again from the moved
    // lines when it is next asked.
    if (moved) host::parts::note_change(view);
    return static_cast<int>(call.int_out(0, moved ? 1 : 0));
}

int SXE_is_curve_a_sxedge(unsigned int curve) {
    auto call = HOST_ENTRY(curve);
    call.live(curve);
    const hob::Object& o = hob::require(curve);
    return static_cast<int>(call.int_out(0, o.type == 198 && o.subtype == 1 ? 1 : 0));
}

// Modes 1 and 4 are accepted and lead to the same call of gt684_ on the view; another mode, or a
// tag that is not a live view, raises an error before it.
void gt682_(const int* mode, const int* sequence, const unsigned int* view) {
    auto call = HOST_ENTRY();
    call.need(mode, "the mode");
    call.need(sequence, "the sequence");
    call.need(view, "the view");
    if (*mode != 1 && *mode != 4) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", *mode);
    call.live_of_type(*view, HOST_TYPE_VIEW);
    gt684_(view);
}

}  // extern "C"
