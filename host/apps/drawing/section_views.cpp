// Section lines and section views (section_views.h).
#include "host/apps/drawing/section_views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "host/apps/drawing/breakouts.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/section_cuts.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
namespace hk = host::kernel;
using V3 = hk::Vec3;
using Pt = std::array<double, 2>;
// Angles held in degrees are turned to radians with this before they reach turned(), which takes
// radians; an angle of 90 becomes about 1.5708.
constexpr double kPi = 3.14159265358979323846;

// One segment as the caller gave it. The tag stays 0 until an object is made for it, and
// set_section_line relies on that to tell new segments from kept ones. The angle is in degrees and
// shapes the cut only on lines of kind 5; on creation it stays 0 for the other kinds.
struct Seg {
    tag_t tag = 0;
    int kind = SX_SEG_CUT;
    SX_assoc_t where{};
    double angle = 0;
};

// One edge of a cut face with an object of its own. The points stay in model space, so sheet_of
// must project them each time sheet positions are wanted.
struct Edge {
    tag_t tag = 0;
    std::vector<V3> points;  // model space, after the faces were laid into the view
    double length = 0;
};

// One cut face. All its loops share the flat edges list, and loop_sizes tells where each loop
// ends: sizes {4, 3} mean edges 0 to 3 are the first loop and 4 to 6 the second. The sizes must
// add up to the number of edges, because view_hatches walks the list without a bounds check.
// Angle, spacing and pattern are copied from the view at each cut.
struct Solid {
    tag_t tag = 0, hatch = 0;
    int leg = 1;
    double area = 0;
    std::vector<Edge> edges;
    std::vector<int> loop_sizes;
    double angle = 45, spacing = 3;
    int pattern = 1;
};

// The whole record of a section view, including its line and segments, which have objects but no
// records of their own. The order of segs matters: n_leg1 splits it by index on kind 3, and kind 5
// joins its cuts in that order. The solids are results, thrown away and made again at each cut, so
// their tags do not outlast an update.
struct SxView {
    tag_t line = 0, parent = 0;
    int kind = 1, pictorial = 0, pictorial_arg = 0;
    V3 step{1, 0, 0}, arrow{0, 1, 0};
    SX_assoc_t rotation{};
    int n_leg1 = 0;
    std::vector<Seg> segs;
    std::vector<Solid> solids;
    int sheet_body = 0, clocking = 0, background = 0;
    double clock_tol = 0;
    double hatch_angle = 45, hatch_spacing = 3;
    int hatch_pattern = 1;
};
// Keyed by the section view's tag. A line, segment, solid, edge or hatch is looked up in two
// steps, first in owners for its view and then here, so both tables have to change together.
host::TagTable<SxView> sxviews("section views");
// The section view each line, segment, solid, edge and crosshatch belongs to.
host::TagTable<tag_t> owners("section view parts");
// The section lines drawn in each parent view.
host::TagTable<std::vector<tag_t>> lines_on("section lines of parent views");

// Section lines, segments and solids are model entities (types 202, 200
// and 198): the entity query answers their types.
const OM_class_t kSxClass = objects::register_class("DRAFT_SECTION", OM_CLASS_RM_ENTITY);
// The comma expression runs the registrations while the file's globals are initialised; the bool
// only gives them somewhere to live. kSxClass is defined above it because globals of one file are
// initialised in order.
const bool sx_known = (part_rules::register_known_kind(kSxClass, SX_TYPE_SOLID, 0, 2, "SXVW"),
                       part_rules::register_known_kind(kSxClass, SX_TYPE_SEGMENT, 0, 0, "SXVW"),
                       part_rules::register_known_kind(kSxClass, SX_TYPE_LINE, 0, 0, "SXVW"), true);

V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// With k = -1 this is a - b, the form used below for differences; with k = -dot(a, b) and a unit b
// it removes the part of a along b.
V3 add(const V3& a, const V3& b, double k = 1) { return {a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]}; }
V3 scaled(const V3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
double norm(const V3& a) { return std::sqrt(dot(a, a)); }
// A zero vector comes back unchanged instead of dividing by zero, so callers that need a true
// direction test norm() first.
V3 unit(const V3& a) {
    const double n = norm(a);
    return n > 0 ? scaled(a, 1 / n) : a;
}
// Row i of a view orientation stored as nine numbers, three per row: 0 and 1 are the view's x and
// y axes and 2 is its viewing axis, all in model space.
V3 row(const std::array<double, 9>& r, int i) { return {r[3 * i], r[3 * i + 1], r[3 * i + 2]}; }
// a turned by t radians about the unit axis k (Rodrigues).
V3 turned(const V3& a, const V3& k, double t) {
    // A positive t turns counterclockwise seen from the tip of k: a = (1, 0, 0) about k = (0, 0,
    // 1) by 90 degrees gives k x a = (0, 1, 0) and so the result (0, 1, 0). Every turn angle
    // handed to the kernel pieces is computed with this sign.
    const V3 kxa = cross(k, a);
    return add(add(scaled(a, std::cos(t)), kxa, std::sin(t)), k, dot(k, a) * (1 - std::cos(t)));
}

// Read from the view on each call and not kept in the record, so a cut follows the parent's
// present orientation.
std::array<double, 9> parent_rows(tag_t parent) {
    std::array<double, 9> r{};
    VIEW_ask_orientation(parent, r.data());
    return r;
}

// The model point of a position in the parent view.
V3 point_of(const Call& call, tag_t parent, const SX_assoc_t& a) {
    // Types 1 and 7 use the stored position. Types 4 and 15 prefer the live point object, so that
    // the cut follows the point, and fall back on the position when it is gone. Types 5, 6 and 8
    // have no such fallback and fail without a live point.
    const auto r = parent_rows(parent);
    // Only the first two components count; the point is placed in the plane through the model
    // origin. The depth is lost without harm, since cuts are measured along the step and across
    // it, both at right angles to the viewing axis.
    auto from_view = [&](const double* p) { return add(scaled(row(r, 0), p[0]), row(r, 1), p[1]); };
    switch (a.type) {
        case 1:
        case 7: return from_view(a.position);
        case 4:
        case 15:
        case 5:
        case 6:
        case 8: {
            // is_alive comes first because the object may have been deleted since the position was
            // stored, and require() is meant for objects that exist.
            if (objects::is_alive(a.object) && objects::require(a.object).type == HOST_TYPE_POINT) {
                double c[3] = {0, 0, 0};
                ES_ask_coordinates_of_point(a.object, c);
                return {c[0], c[1], c[2]};
            }
            if (a.type == 4 || a.type == 15) return from_view(a.position);
            call.fail(HOST_ERR_BAD_ARGUMENT, "association type %d needs a point object", a.type);
        }
        default: call.fail(HOST_ERR_BAD_ARGUMENT, "association type %d", a.type);
    }
}

// The frame of the line: w the parent's view direction, s the step
// direction in the parent's plane, n the side the arrows point to.
struct Frame {
    // Three unit vectors at right angles to each other. n may be w x s or its opposite, so the
    // frame is not always right-handed.
    V3 w, s, n;
};
// Builds the frame and refuses directions that cannot define one. The arrow need not be square to
// the step; only the side it falls on counts. With w = (0, 0, 1), step (1, 0, 0) and arrow (0.3,
// -1, 0), w x s is (0, 1, 0), the side is -1, and n becomes (0, -1, 0).
Frame frame_of(const Call& call, const SxView& x) {
    Frame f;
    f.w = row(parent_rows(x.parent), 2);
    // Drops the part of the step along the viewing axis: step (1, 0, 5) in a view along z becomes
    // (1, 0, 0). A step straight along that axis leaves nothing and fails below.
    f.s = add(x.step, f.w, -dot(x.step, f.w));
    if (norm(f.s) <= 1e-9) call.fail(SX_ERR_STEP_DIRECTION, "the step direction is zero in the parent's plane");
    f.s = unit(f.s);
    f.n = cross(f.w, f.s);
    const double side = dot(x.arrow, f.n);
    // The tolerance grows with the length of the arrow, so a long vector that is nearly parallel
    // to the step is refused just like a short one.
    if (std::abs(side) <= 1e-9 * std::max(1.0, norm(x.arrow)))
        call.fail(SX_ERR_ARROW_DIRECTION, "the arrow direction does not point across the cut");
    if (side < 0) f.n = scaled(f.n, -1);
    return f;
}

// Turns a line into the planar pieces the kernel cuts with. Along a piece, u0 and u1 are distances
// from its origin in the direction u, and n is the side the arrows point to. It changes nothing,
// so creation and set_section_line also call it merely to check a line before they touch any
// object.
std::vector<hk::CutPiece> pieces_of(const Call& call, const SxView& x) {
    const Frame f = frame_of(call, x);
    std::vector<hk::CutPiece> out;
    auto piece = [&](const V3& origin, const V3& u, const V3& n) {
        hk::CutPiece c;
        c.origin = origin, c.u = u, c.n = n, c.w = f.w;
        return c;
    };
    std::vector<V3> cuts, bends;
    // Both lists keep the order of the segments. Segments that are neither cuts nor bends do not
    // shape the geometry.
    for (const Seg& s : x.segs) {
        if (s.kind == SX_SEG_CUT) cuts.push_back(point_of(call, x.parent, s.where));
        if (s.kind == SX_SEG_BEND) bends.push_back(point_of(call, x.parent, s.where));
    }
    if (cuts.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "a section line without a cut");
    switch (x.kind) {
        case 1:
        case 2: {
            // Simple and stepped lines may list their cuts in any order; sorting by distance along
            // the step makes neighbours in the list neighbours on the line. The other kinds keep
            // the given order.
            std::sort(cuts.begin(), cuts.end(), [&](const V3& a, const V3& b) { return dot(a, f.s) < dot(b, f.s); });
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                hk::CutPiece c = piece(cuts[i], f.s, f.n);
                const double at = dot(cuts[i], f.s);
                // Where the piece of cut a gives way to that of cut b: at the first bend strictly
                // between them, or halfway when there is none. Cuts at 0 and 40 with a bend at 15
                // give the first piece u1 = 15 and the second u0 = 15 - 40 = -25; without the bend
                // the limits are 20 and -20.
                auto limit = [&](std::size_t a, std::size_t b) {
                    const double lo = dot(cuts[a], f.s), hi = dot(cuts[b], f.s);
                    for (const V3& p : bends) {
                        const double t = dot(p, f.s);
                        if (t > lo && t < hi) return t;
                    }
                    return (lo + hi) / 2;
                };
                // The distance is made relative to this cut because each piece is measured from
                // its own origin. The first piece gets no u0 and the last no u1, so the outer ends
                // keep the defaults of CutPiece.
                if (i > 0) c.u0 = limit(i - 1, i) - at;
                if (i + 1 < cuts.size()) c.u1 = limit(i, i + 1) - at;
                out.push_back(c);
            }
            break;
        }
        case 4: {
            if (bends.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "a half section line without its bend");
            const V3 c0 = cuts.front();
            // The signed distance from the cut to the bend along the step. The direction of the
            // piece is then chosen to run from bend to cut, which makes u0 zero or negative on
            // either side: bend at 10 and cut at 30 give from = -20, side = 1, u0 = -20; bend at
            // 30 and cut at 10 give from = 20, side = -1 and again u0 = -20.
            const double from = dot(add(bends.front(), c0, -1), f.s);
            const double side = dot(add(c0, bends.front(), -1), f.s) >= 0 ? 1 : -1;
            hk::CutPiece cut = piece(c0, scaled(f.s, side), side > 0 ? f.n : f.n);
            cut.u0 = side * from;
            out.push_back(cut);
            // The rest of the line past the bend, where no face is made. It ends exactly where the
            // cut piece starts, so the two neither overlap nor leave a gap; -1e300 stands for no
            // end.
            hk::CutPiece whole = cut;
            whole.u1 = cut.u0, whole.u0 = -1e300;
            whole.face = false, whole.front = true;
            out.push_back(whole);
            break;
        }
        case 3: {
            // A revolved line is two half planes that meet at the rotation point r. Each leg runs
            // from r through the mean of its cut positions, so r has to be kept apart from them.
            const V3 r = point_of(call, x.parent, x.rotation);
            V3 mid[2] = {{0, 0, 0}, {0, 0, 0}};
            int count[2] = {0, 0};
            for (std::size_t i = 0; i < x.segs.size(); ++i) {
                if (x.segs[i].kind != SX_SEG_CUT) continue;
                // The split goes by the index among all segments, not among the cuts: with n_leg1
                // = 2 and the segments cut, other, cut, other, the first cut belongs to leg 1 and
                // the second to leg 2.
                const int leg = static_cast<int>(i) < x.n_leg1 ? 0 : 1;
                mid[leg] = add(mid[leg], point_of(call, x.parent, x.segs[i].where));
                ++count[leg];
            }
            V3 d[2];
            for (int k = 0; k < 2; ++k) {
                if (count[k] == 0) continue;
                V3 v = add(scaled(mid[k], 1.0 / count[k]), r, -1);
                // Only the direction within the parent's plane counts; without this a point object
                // at another depth would tilt the leg's plane.
                v = add(v, f.w, -dot(v, f.w));
                if (norm(v) <= 1e-9) call.fail(HOST_ERR_BAD_ARGUMENT, "a leg's cut lies on the rotation point");
                d[k] = unit(v);
            }
            // Leg 1 keeps the material beyond its plane, on both sides of
            // the rotation point.
            V3 n1 = cross(f.w, d[0]);
            // n1 is square to leg 1, which need not run along the step, so its side is chosen
            // again to agree with the arrows.
            if (dot(n1, f.n) < 0) n1 = scaled(n1, -1);
            hk::CutPiece leg1 = piece(r, d[0], n1);
            leg1.u0 = 0;
            out.push_back(leg1);
            // Continues the plane of leg 1 past the rotation point, from minus infinity in effect
            // up to 0. It has no face, since the face on that side comes from leg 2.
            hk::CutPiece back = leg1;
            back.u0 = -1e300, back.u1 = 0, back.face = false;
            out.push_back(back);
            if (count[1] > 0) {
                // Turned about the rotation point so that d2 runs along -d1.
                const V3 target = scaled(d[0], -1);
                // The signed angle about w that takes d[1] onto the target. With w = (0, 0, 1),
                // d[0] = (1, 0, 0) and d[1] = (0, 1, 0), the target is (-1, 0, 0) and t is +90
                // degrees. A line whose legs are already straight gives 0.
                const double t = std::atan2(dot(cross(d[1], target), f.w), dot(d[1], target));
                // The normal is turned back by t so that, once the piece itself is turned by t, it
                // comes out as n1 and both faces lie in one plane. The piece adds no material of
                // its own, as leg 1 already keeps it on both sides.
                hk::CutPiece leg2 = piece(r, d[1], turned(n1, f.w, -t));
                leg2.u0 = 0, leg2.leg = 2, leg2.material = false;
                leg2.pivot = r, leg2.turn = t;
                out.push_back(leg2);
            }
            break;
        }
        case 5: {
            // Collected in the same pass order as the cuts, so angles[i] belongs to cuts[i].
            // Sorting either list alone would break the pairing.
            std::vector<double> angles;
            for (const Seg& s : x.segs)
                if (s.kind == SX_SEG_CUT) angles.push_back(s.angle * kPi / 180);
            // The place in the unfolded picture where the next piece begins. It starts at the
            // first cut and moves on by the length of each piece along the first cut's direction.
            V3 laid = cuts.front();
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                const V3 u = turned(f.s, f.w, angles[i]);
                hk::CutPiece c = piece(cuts[i], u, turned(f.n, f.w, angles[i]));
                if (i > 0) c.u0 = 0;
                double length = 0;
                if (i + 1 < cuts.size()) {
                    // The length is the next cut's distance measured along this piece. A next cut
                    // behind the start, or at it, leaves no piece to draw and is refused.
                    length = dot(add(cuts[i + 1], cuts[i], -1), u);
                    if (length <= 1e-9) call.fail(HOST_ERR_BAD_ARGUMENT, "unfolded cuts %zu and %zu overlap", i + 1, i + 2);
                    c.u1 = length;
                }
                if (i > 0) {
                    // Laid beside the one before it, along the first cut.
                    c.pivot = cuts[i];
                    c.turn = angles[0] - angles[i];
                    // The piece turns about its own cut and then moves to its place. Take cuts at
                    // (0, 0), (30, 0) and (30, 20) with angles 0, 90 and 90: the second turns by
                    // -90 and shifts by 0, as laid is (30, 0); laid then becomes (50, 0), so the
                    // third shifts by (20, -20).
                    c.shift = add(laid, cuts[i], -1);
                    c.material = false;
                }
                out.push_back(c);
                laid = add(laid, turned(f.s, f.w, angles[0]), length);
            }
            break;
        }
        default: call.fail(HOST_ERR_BAD_ARGUMENT, "section line kind %d", x.kind);
    }
    return out;
}

// Removes the results of the last cut from the model and from owners. Erasing and destroying are
// joined by a comma so that both stay under the one test; an object deleted in the meantime is
// skipped. The view's record itself is kept.
void drop_solids(SxView& x) {
    for (Solid& s : x.solids) {
        for (Edge& e : s.edges)
            if (objects::is_alive(e.tag)) owners.erase(e.tag), objects::destroy(e.tag);
        if (objects::is_alive(s.hatch)) owners.erase(s.hatch), objects::destroy(s.hatch);
        if (objects::is_alive(s.tag)) owners.erase(s.tag), objects::destroy(s.tag);
    }
    x.solids.clear();
}

// The view being made (its record is not in the table yet).
const SxView* pending = nullptr;

// The hook that supplies a section view's lines when the view is drawn. It answers false for a
// view that is no section, leaving the lines to the caller. Otherwise it cuts the bodies, fills
// lines and replaces the solids of the view with new objects.
bool section_lines(unsigned int view, const std::vector<hk::PlacedBody>& bodies, const std::array<double, 9>& rows,
                   double tolerance, std::vector<hk::ViewLine>& lines) {
    if (!sxviews.find(view)) {
        // During creation the view is drawn before its tag is known to the creating function, so
        // the first call for it arrives with no record. The pending record is filed under the new
        // tag here, and the line and segments get their owner.
        if (!pending) return false;
        sxviews[view] = *pending;
        owners[pending->line] = view;
        for (const Seg& s : pending->segs) owners[s.tag] = view;
    }
    const Call call("SX_update_section", nullptr);
    // edit() is used instead of find() because the solids of the record are about to change.
    SxView& x = *sxviews.edit(view);
    const auto pieces = pieces_of(call, x);
    // Break-outs of the view cut the material the section keeps.
    const std::vector<hk::BreakoutTool> tools = breakout_tools(view, rows);
    hk::SectionCut cut;
    if (tools.empty()) {
        cut = hk::section_cut(bodies, pieces, rows, true, tolerance);
        lines = std::move(cut.material);
    } else {
        hk::BreakoutCut broken = hk::breakout_cut(bodies, tools, rows, true, tolerance, pieces);
        cut.cuts = std::move(broken.section);
        lines = keep_breakout_cut(view, broken, rows, tolerance);
    }
    // Done only after the cut has succeeded: if pieces_of or the kernel fails, the solids of the
    // previous cut are still there.
    drop_solids(x);
    const tag_t part = objects::require(view).part;
    for (const hk::BodyCut& c : cut.cuts) {
        Solid s;
        s.tag = objects::create({kSxClass, SX_TYPE_SOLID, 0, part});
        owners[s.tag] = view;
        s.leg = c.leg, s.area = c.area;
        s.angle = x.hatch_angle, s.spacing = x.hatch_spacing, s.pattern = x.hatch_pattern;
        for (const auto& loop : c.loops) {
            // One size per loop, and its edges appended right after, which keeps the sum of the
            // sizes equal to the number of edges.
            s.loop_sizes.push_back(static_cast<int>(loop.size()));
            for (const hk::CutEdge& e : loop) {
                Edge edge;
                edge.tag = objects::create({kSxClass, SX_TYPE_SOLID, SX_SUBTYPE_EDGE, part});
                owners[edge.tag] = view;
                edge.points = e.points, edge.length = e.length;
                s.edges.push_back(std::move(edge));
            }
        }
        // Every solid gets its own hatch object, told from the solid and the edges by subtype
        // only, as the three share one type.
        s.hatch = objects::create({kSxClass, SX_TYPE_SOLID, SX_SUBTYPE_HATCH, part});
        owners[s.hatch] = view;
        x.solids.push_back(std::move(s));
    }
    return true;
}
const bool hooked = (set_section_lines_hook(section_lines), true);

const SxView& need_view(const Call& call, tag_t view) {
    call.live_of_type(view, HOST_TYPE_VIEW);
    const SxView* x = sxviews.find(view);
    if (!x) call.fail(HOST_ERR_WRONG_CLASS, "view %u is not a section view", view);
    return *x;
}
// Answers the section view an object belongs to. The subtype test is needed because solids, edges
// and hatches share a type: an edge's tag passed as a solid gets past the type check and is
// refused here.
tag_t owner_of(const Call& call, tag_t object, int type, int subtype) {
    const objects::Object& o = call.live_of_type(object, type);
    const tag_t* v = owners.find(object);
    if (o.subtype != subtype || !v) call.fail(HOST_ERR_WRONG_CLASS, "object %u is not of the section's kind", object);
    return *v;
}
// The reference points into the view's record and holds only until the solids are replaced, so
// callers should copy what they need before anything can update the view.
const Solid& need_solid(const Call& call, tag_t solid) {
    const SxView& x = *sxviews.find(owner_of(call, solid, SX_TYPE_SOLID, 0));
    for (const Solid& s : x.solids)
        if (s.tag == solid) return s;
    call.fail(HOST_ERR_WRONG_CLASS, "object %u is no longer a section solid", solid);
}

// Projects a model point on the view's own x and y axes, then lets the view place it on the sheet.
// Scale and position of the view are applied there, so the stored points survive a move of the
// view.
Pt sheet_of(tag_t view, const V3& p) {
    const auto& r = [&] {
        std::array<double, 9> rows{};
        VIEW_ask_orientation(view, rows.data());
        return rows;
    }();
    return view_point_to_sheet(view, {dot(row(r, 0), p), dot(row(r, 1), p)});
}

// ---- part files ------------------------------------------------------------
//
// "SXVW": one row per section view (the view's object):
//   kind, pictorial, pictorial argument (i32), line, parent (objects), step
//   and arrow directions (3 reals each), rotation point (a record), leg-1
//   count (i32), segments (count; each: object, kind i32, record, angle),
//   sheet body, clocking, background (i32), clocking tolerance, hatch angle,
//   spacing (reals), hatch pattern (i32), solids (count; each: object,
//   crosshatch object, leg i32, area, angle, spacing, pattern i32, loop
//   sizes (count, i32 each), edges (count; each: object, length, points
//   (reals, 3 a point)))
// A record: object, view, object 2 (objects), type, modifier (i32),
// position (3 reals).

void put_record(pf::Writer& row, const pf::SaveContext& ctx, const SX_assoc_t& r) {
    // A tag whose object is gone is written as 0, so the file never refers to an object that is
    // not saved as alive.
    auto object = [&](tag_t o) { pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0); };
    object(r.object), object(r.view), object(r.object2);
    row.i32(r.type), row.i32(r.modifier);
    for (double x : r.position) row.f64(x);
}
SX_assoc_t get_record(pf::Reader& row, const pf::LoadContext& ctx) {
    SX_assoc_t r{};
    r.object = pf::fields::get_object(row, ctx, "a position's object");
    r.view = pf::fields::get_object(row, ctx, "a position's view");
    r.object2 = pf::fields::get_object(row, ctx, "a position's second object");
    // The comma operator fixes the order from left to right, which these reads depend on; passing
    // them as the arguments of one call would leave the order open.
    r.type = row.i32(), r.modifier = row.i32();
    for (double& x : r.position) x = row.f64();
    return r;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // Only views from this save's object list get a row, in the order of that list; a record whose
    // view is no longer alive is left out.
    for (tag_t t : ctx.objects)
        if (sxviews.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        auto object = [&](tag_t o) { pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0); };
        const SxView& x = *sxviews.find(t);
        row.i32(x.kind), row.i32(x.pictorial), row.i32(x.pictorial_arg);
        object(x.line), object(x.parent);
        for (double v : x.step) row.f64(v);
        for (double v : x.arrow) row.f64(v);
        put_record(row, ctx, x.rotation);
        row.i32(x.n_leg1);
        // Each list is preceded by its count, and read_section takes the fields in exactly this
        // order. A field added on one side must be added at the same place on the other.
        row.u32(static_cast<std::uint32_t>(x.segs.size()));
        for (const Seg& g : x.segs) {
            object(g.tag);
            row.i32(g.kind);
            put_record(row, ctx, g.where);
            row.f64(g.angle);
        }
        row.i32(x.sheet_body), row.i32(x.clocking), row.i32(x.background);
        row.f64(x.clock_tol), row.f64(x.hatch_angle), row.f64(x.hatch_spacing);
        row.i32(x.hatch_pattern);
        row.u32(static_cast<std::uint32_t>(x.solids.size()));
        for (const Solid& so : x.solids) {
            object(so.tag), object(so.hatch);
            row.i32(so.leg);
            row.f64(so.area), row.f64(so.angle), row.f64(so.spacing);
            row.i32(so.pattern);
            row.u32(static_cast<std::uint32_t>(so.loop_sizes.size()));
            for (int n : so.loop_sizes) row.i32(n);
            row.u32(static_cast<std::uint32_t>(so.edges.size()));
            for (const Edge& e : so.edges) {
                object(e.tag);
                row.f64(e.length);
                std::vector<double> flat;
                for (const V3& p : e.points) flat.insert(flat.end(), p.begin(), p.end());
                pf::fields::put_reals(row, flat);
            }
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here first and the tables are filled after the last one, so a format error
    // in any row leaves sxviews, owners and lines_on untouched.
    std::vector<std::pair<tag_t, SxView>> read;
    pf::read_rows(in, ctx, {"section view rows", 12 + 8, false}, [&](tag_t t, pf::Reader& row) {
        auto object = [&](const char* what) { return pf::fields::get_object(row, ctx, what); };
        if (objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("a section view row of no view");
        SxView x;
        x.kind = row.i32(), x.pictorial = row.i32(), x.pictorial_arg = row.i32();
        // pieces_of knows kinds 1 to 5 only; refusing others here keeps the failure at loading
        // instead of at the next update.
        if (x.kind < 1 || x.kind > 5) throw pf::FormatError("a section line of no known kind");
        x.line = object("a section line"), x.parent = object("a section view's parent");
        for (double& v : x.step) v = row.f64();
        for (double& v : x.arrow) v = row.f64();
        x.rotation = get_record(row, ctx);
        x.n_leg1 = row.i32();
        // The sum is the size in bytes of one stored segment: object 4, kind 4, three objects 12,
        // type and modifier 8, position 24, angle 8, together 60.
        const std::uint32_t ns = pf::fields::get_count(row, 4 + 4 + 12 + 8 + 24 + 8, "a section line's segments");
        for (std::uint32_t i = 0; i < ns; ++i) {
            Seg g;
            g.tag = object("a section segment");
            g.kind = row.i32();
            if (g.kind < 1 || g.kind > 3) throw pf::FormatError("a section segment of no known kind");
            g.where = get_record(row, ctx);
            g.angle = row.f64();
            x.segs.push_back(g);
        }
        x.sheet_body = row.i32(), x.clocking = row.i32(), x.background = row.i32();
        x.clock_tol = row.f64(), x.hatch_angle = row.f64(), x.hatch_spacing = row.f64();
        x.hatch_pattern = row.i32();
        // The smallest solid, with no loops and no edges: two objects 8, leg 4, three reals 24,
        // pattern 4 and the two counts 8, together 48 bytes.
        const std::uint32_t nsol = pf::fields::get_count(row, 8 + 4 + 24 + 4 + 8, "a section view's solids");
        for (std::uint32_t i = 0; i < nsol; ++i) {
            Solid so;
            so.tag = object("a section solid"), so.hatch = object("a section's crosshatch");
            so.leg = row.i32();
            so.area = row.f64(), so.angle = row.f64(), so.spacing = row.f64();
            so.pattern = row.i32();
            const std::uint32_t nl = pf::fields::get_count(row, 4, "a section solid's loops");
            std::size_t total = 0;
            for (std::uint32_t k = 0; k < nl; ++k) {
                const int n = row.i32();
                if (n < 1) throw pf::FormatError("a loop of no edge");
                so.loop_sizes.push_back(n);
                total += static_cast<std::size_t>(n);
            }
            const std::uint32_t ne = pf::fields::get_count(row, 4 + 8 + 4, "a section solid's edges");
            // The loop sizes index the edge list later, so a mismatch would make view_hatches read
            // past its end.
            if (ne != total) throw pf::FormatError("loops of another number of edges than the solid's");
            for (std::uint32_t k = 0; k < ne; ++k) {
                Edge e;
                e.tag = object("a section edge");
                e.length = row.f64();
                const std::vector<double> flat = pf::fields::get_reals(row, "a section edge's points");
                if (flat.size() % 3 != 0) throw pf::FormatError("a section edge's points");
                for (std::size_t j = 0; j < flat.size(); j += 3) e.points.push_back({flat[j], flat[j + 1], flat[j + 2]});
                so.edges.push_back(std::move(e));
            }
            x.solids.push_back(std::move(so));
        }
        read.emplace_back(t, std::move(x));
    });
    // owners and lines_on are not stored; they are rebuilt from the records. They are filled
    // before the record is moved away, since x is empty afterwards.
    for (auto& [t, x] : read) {
        owners[x.line] = t;
        for (const Seg& g : x.segs) owners[g.tag] = t;
        for (const Solid& so : x.solids) {
            owners[so.tag] = t, owners[so.hatch] = t;
            for (const Edge& e : so.edges) owners[e.tag] = t;
        }
        if (x.parent != 0) lines_on[x.parent].push_back(x.line);
        sxviews[t] = std::move(x);
    }
}

const bool section_registered = (pf::register_section({{'S', 'X', 'V', 'W'}, write_section, read_section}), true);

}  // namespace

// The faces of a section view on the sheet, with their hatch lines. It is computed afresh at each
// call, so it follows the view's present place and scale. A dead view or one that is no section
// gives an empty list.
std::vector<ViewHatch> view_hatches(unsigned int view) {
    std::vector<ViewHatch> out;
    const SxView* x = objects::is_alive(view) ? sxviews.find(view) : nullptr;
    if (!x) return out;
    for (const Solid& s : x->solids) {
        ViewHatch h;
        h.solid = s.tag, h.hatch = s.hatch, h.angle = s.angle, h.spacing = s.spacing, h.pattern = s.pattern;
        // Runs on across the loops and is not reset, because all loops of the solid share one edge
        // list.
        std::size_t at = 0;
        for (int n : s.loop_sizes) {
            std::vector<Pt> loop;
            for (int k = 0; k < n; ++k, ++at)
                for (const V3& p : s.edges[at].points) {
                    const Pt q = sheet_of(view, p);
                    // Neighbouring edges share an end point, which is taken once: edges A-B and
                    // B-C give A, B, C. Only the last point kept is compared, so a closing point
                    // equal to the first stays in the loop.
                    if (loop.empty() || std::hypot(loop.back()[0] - q[0], loop.back()[1] - q[1]) > 1e-12)
                        loop.push_back(q);
                }
            h.loops.push_back(std::move(loop));
        }
        // Lines across the faces, at multiples of the spacing, cut to the
        // faces (the shared hatch-line routine).
        h.lines = host::drawing::hatch_lines(h.loops, s.angle, s.spacing);
        out.push_back(std::move(h));
    }
    return out;
}

// The list per parent gains a line on creation and on loading, so lines deleted since then are
// filtered out here. Each tag answered can be passed to section_line.
std::vector<unsigned int> section_lines_on_view(unsigned int view) {
    std::vector<unsigned int> out;
    if (const auto* lines = lines_on.find(view))
        for (tag_t l : *lines)
            if (objects::is_alive(l) && owners.find(l)) out.push_back(l);
    return out;
}

// Empty for anything that is not an edge of a present cut. Solids, hatches and segments have an
// owner too, but no edge carries their tag.
std::vector<std::array<double, 2>> section_edge_points(unsigned int edge) {
    std::vector<Pt> out;
    const tag_t* v = objects::is_alive(edge) ? owners.find(edge) : nullptr;
    if (!v) return out;
    for (const Solid& s : sxviews.find(*v)->solids)
        for (const Edge& e : s.edges)
            if (e.tag == edge)
                for (const V3& p : e.points) out.push_back(sheet_of(*v, p));
    return out;
}

// Answers the line for the line itself or one of its segments, and 0 for everything else. Solids,
// edges and hatches also have an owner, hence the comparison of tags instead of answering the
// view's line at once.
unsigned int section_line_of(unsigned int object) {
    if (object == 0 || !objects::is_alive(object)) return 0;
    const tag_t* v = owners.find(object);
    const SxView* x = v ? sxviews.find(*v) : nullptr;
    if (!x) return 0;
    if (x->line == object) return x->line;
    for (const Seg& s : x->segs)
        if (s.tag == object) return x->line;
    return 0;
}

// A copy for editing: changes to it have no effect until it is handed to set_section_line. A new
// segment is added to it with tag 0.
SectionLine section_line(unsigned int line) {
    const Call call("section_line", nullptr);
    const tag_t view = owner_of(call, line, SX_TYPE_LINE, 0);
    const SxView& x = *sxviews.find(view);
    SectionLine out;
    out.view = view, out.line = x.line, out.parent = x.parent, out.kind = x.kind, out.pictorial = x.pictorial;
    out.step = x.step, out.arrow = x.arrow, out.rotation = x.rotation, out.n_leg1 = x.n_leg1;
    for (const Seg& s : x.segs) out.segs.push_back({s.tag, s.kind, s.where, s.angle});
    return out;
}

// Stores an edited line. Segments are matched by tag: missing ones are destroyed, those with tag 0
// get an object, the others keep theirs. View, parent and pictorial values in the argument are
// ignored. The view is not cut again; recut_section_view does that, so several edits can share one
// update.
void set_section_line(SectionLine& line) {
    const Call call("set_section_line", nullptr);
    const tag_t view = owner_of(call, line.line, SX_TYPE_LINE, 0);
    // A full copy, so that the check sees the edited line together with the parent, which does not
    // come from the argument.
    SxView next = *sxviews.find(view);
    next.kind = line.kind, next.rotation = line.rotation, next.n_leg1 = line.n_leg1;
    next.step = line.step, next.arrow = line.arrow;
    next.segs.clear();
    for (const SectionLineSeg& s : line.segs) next.segs.push_back({s.tag, s.kind, s.where, s.angle});
    (void)pieces_of(call, next);  // the cut is checked before anything changes
    const tag_t part = objects::require(line.line).part;
    SxView& x = *sxviews.edit(view);
    for (const Seg& old : x.segs) {
        const bool kept = std::any_of(next.segs.begin(), next.segs.end(), [&](const Seg& s) { return s.tag == old.tag; });
        if (!kept && objects::is_alive(old.tag)) owners.erase(old.tag), objects::destroy(old.tag);
    }
    for (std::size_t i = 0; i < next.segs.size(); ++i) {
        if (next.segs[i].tag == 0) {
            next.segs[i].tag = objects::create({kSxClass, SX_TYPE_SEGMENT, 0, part});
            owners[next.segs[i].tag] = view;
            // The new tag is written back to the caller's copy, which then can be edited and
            // stored again without making the segment twice.
            line.segs[i].tag = next.segs[i].tag;
        }
    }
    // Only the line's own fields are taken over; solids, hatch and settings of the record stay as
    // they are.
    x.kind = next.kind, x.rotation = next.rotation, x.n_leg1 = next.n_leg1, x.step = next.step, x.arrow = next.arrow;
    x.segs = std::move(next.segs);
    host::parts::note_change(view);
}

void recut_section_view(unsigned int view) {
    const unsigned int views[1] = {view};
    DMV_update_views(0, 1, views, 5, 1);
}

// Gives other services the same reading of a position that the cut uses, so that their tests on
// order and place agree with pieces_of.
std::array<double, 3> section_point(unsigned int parent, const SX_assoc_t& where) {
    const Call call("section_point", nullptr);
    return point_of(call, parent, where);
}

}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

// Makes the line, its segments and the view in one go. All arguments and the geometry are checked
// first, then the objects are made, then the view, whose first drawing calls section_lines through
// the hook. The line appears under its parent only once the view exists.
unsigned int SX_create_sxline_and_sxview(int kind, unsigned int drawing, int pictorial, int pictorial_arg,
                                         double scale, const double step[3], const double arrow[3],
                                         unsigned int parent, const SX_assoc_t* rotation, int n, int n_leg1,
                                         const int* kinds, const SX_assoc_t* records, const double* angles,
                                         const double ref[2], int reserved, unsigned int* new_view) {
    auto call = HOST_ENTRY(kind, drawing, parent, n);
    call.need(step, "the step direction");
    call.need(arrow, "the arrow direction");
    call.need(ref, "the reference point");
    call.need(new_view, "the new view");
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    call.live_of_type(parent, HOST_TYPE_VIEW);
    if (kind < 1 || kind > 5) call.fail(HOST_ERR_BAD_ARGUMENT, "line kind %d", kind);
    if (reserved != 0 || (pictorial != 0 && pictorial != 1)) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved argument");
    // Both the drawing and the parent must belong to the current drawing, because the new view is
    // placed there.
    if (DWG_ask_current_drawing() != drawing) call.fail(HOST_ERR_BAD_ARGUMENT, "drawing %u is not current", drawing);
    if (DMV_ask_drawing_of_view(parent) != drawing) call.fail(HOST_ERR_BAD_ARGUMENT, "parent not on the drawing");
    if (!std::isfinite(scale) || scale <= 1e-10) call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", scale);
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(step[c]) || !std::isfinite(arrow[c])) call.fail(HOST_ERR_BAD_ARGUMENT, "a direction");
    if (!std::isfinite(ref[0]) || !std::isfinite(ref[1])) call.fail(HOST_ERR_BAD_ARGUMENT, "the reference point");
    if (n < 1 || n > 99) call.fail(HOST_ERR_BAD_ARGUMENT, "%d segments", n);
    call.need(kinds, "the segment kinds");
    call.need(records, "the segment positions");
    // n_leg1 counts segments of every kind from the start of the list. It must be 0 for the other
    // line kinds, so that a caller who mixes up kinds is told.
    if (kind == 3) {
        call.need(rotation, "the rotation point");
        if (n_leg1 < 1 || n_leg1 > n) call.fail(HOST_ERR_BAD_ARGUMENT, "%d segments in leg 1", n_leg1);
    } else if (n_leg1 != 0) {
        call.fail(HOST_ERR_BAD_ARGUMENT, "%d segments in leg 1 of a line that is not revolved", n_leg1);
    }
    if (kind == 5) call.need(angles, "the angles");
    hdw::SxView x;
    x.kind = kind, x.parent = parent, x.pictorial = pictorial, x.pictorial_arg = pictorial_arg;
    x.step = {step[0], step[1], step[2]}, x.arrow = {arrow[0], arrow[1], arrow[2]};
    if (rotation) x.rotation = *rotation;
    x.n_leg1 = n_leg1;
    // The pattern loaded now is stored with the view and used at each later cut, so loading
    // another pattern does not alter the hatching of this view.
    const hdw::HatchPattern pattern = hdw::loaded_hatch_pattern();
    x.hatch_angle = pattern.angle, x.hatch_spacing = pattern.spacing, x.hatch_pattern = pattern.number;
    for (int i = 0; i < n; ++i) {
        if (kinds[i] < 1 || kinds[i] > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "segment kind %d", kinds[i]);
        for (double p : records[i].position)
            if (!std::isfinite(p)) call.fail(HOST_ERR_BAD_ARGUMENT, "segment %d's position", i + 1);
        hdw::Seg s;
        s.kind = kinds[i], s.where = records[i];
        // Angles are read only for kind 5; for the others the array may be null and is not looked
        // at.
        if (kind == 5) {
            if (!std::isfinite(angles[i])) call.fail(SX_ERR_ANGLE, "segment %d's angle is not finite", i + 1);
            s.angle = angles[i];
        }
        x.segs.push_back(s);
    }
    // The geometry is checked before anything is made.
    (void)hdw::pieces_of(call, x);
    const unsigned int part = hob::require(drawing).part;
    // The tags must exist before the view is made, since section_lines files them with their owner
    // from the pending record.
    x.line = hob::create({hdw::kSxClass, SX_TYPE_LINE, 0, part});
    for (hdw::Seg& s : x.segs) s.tag = hob::create({hdw::kSxClass, SX_TYPE_SEGMENT, 0, part});
    // Points to a local variable, so it must be cleared on every way out. Left set, the next view
    // without a record would be taken for this one and read a record that no longer exists.
    hdw::pending = &x;
    unsigned int view = 0;
    try {
        const std::array<double, 9> prow = hdw::parent_rows(parent);
        const hdw::Frame f = hdw::frame_of(call, x);
        // Seen along the arrows: Z towards the viewer is -n; X along the
        // step direction (the first cut's, for unfolded lines).
        hdw::V3 xaxis = f.s;
        if (kind == 5) {
            // An unfolded section is laid out along its first cut, so that cut's turned direction,
            // and not the step itself, is the view's x axis.
            for (const hdw::Seg& s : x.segs)
                if (s.kind == SX_SEG_CUT) {
                    xaxis = hdw::turned(f.s, f.w, s.angle * hdw::kPi / 180);
                    break;
                }
        }
        hdw::V3 z = hdw::scaled(hdw::cross(f.w, xaxis), -1);
        // Picks the sign that looks along the arrows. With w = (0, 0, 1), x = (1, 0, 0) and n =
        // (0, 1, 0), z starts as (0, -1, 0) and stays, and y is (0, 0, 1). With n = (0, -1, 0) z
        // flips to (0, 1, 0) and y becomes (0, 0, -1), so the axes remain right-handed.
        if (hdw::dot(z, f.n) > 0) z = hdw::scaled(z, -1);
        const hdw::V3 y = hdw::cross(z, xaxis);
        (void)prow;
        const std::array<double, 9> rows{xaxis[0], xaxis[1], xaxis[2], y[0], y[1], y[2], z[0], z[1], z[2]};
        view = hdw::make_section_member_view(drawing, parent, ref, scale, rows);
    } catch (...) {
        hdw::pending = nullptr;
        throw;
    }
    hdw::pending = nullptr;
    hdw::lines_on[parent].push_back(x.line);
    host::parts::note_change(view);
    *new_view = view;
    return view;
}

// Answers 0 for a view that is no section, where most queries here fail; callers can use it as the
// test.
unsigned int SX_ask_sxline_of_sxview(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::SxView* x = hdw::sxviews.find(view);
    return x ? x->line : 0;
}

unsigned int SX_ask_sxview_of_sxline(unsigned int line) {
    auto call = HOST_ENTRY(line);
    return hdw::owner_of(call, line, SX_TYPE_LINE, 0);
}

unsigned int SX_ask_parent_view_of_sxline(unsigned int line) {
    auto call = HOST_ENTRY(line);
    return hdw::sxviews.find(hdw::owner_of(call, line, SX_TYPE_LINE, 0))->parent;
}

int SX_ask_sxline_kind(unsigned int line) {
    auto call = HOST_ENTRY(line);
    return hdw::sxviews.find(hdw::owner_of(call, line, SX_TYPE_LINE, 0))->kind;
}

// Only views cut by a line of kind 3 or 5 are refused, the kinds whose pieces are turned into
// place. Ordinary views without a record qualify.
int SX_is_candidate_for_parent(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::SxView* x = hdw::sxviews.find(view);
    return x && (x->kind == 3 || x->kind == 5) ? 0 : 1;
}

// The leg matters only on kind 3, where it must be 1 or 2; on other lines it is ignored and all
// solids are answered. With none the count is 0 and the array null. The tags hold until the view
// is next updated.
void SX_ask_sxsolids_of_sxview(unsigned int view, int leg, int* count, unsigned int** solids) {
    auto call = HOST_ENTRY(view, leg);
    call.need(count, "the count");
    call.need(solids, "the solids");
    const hdw::SxView& x = hdw::need_view(call, view);
    if (x.kind == 3 && leg != 1 && leg != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "leg %d", leg);
    std::vector<unsigned int> out;
    for (const hdw::Solid& s : x.solids)
        if (x.kind != 3 || s.leg == leg) out.push_back(s.tag);
    *count = static_cast<int>(out.size());
    *solids = nullptr;
    if (!out.empty()) {
        *solids = static_cast<unsigned int*>(SM_alloc(out.size() * sizeof(unsigned int)));
        std::copy(out.begin(), out.end(), *solids);
    }
}

// Answers the edges loop after loop in one array, with the loop sizes to divide it. The loop
// outputs and the lengths are optional: the first two must be given or left out together, the
// lengths on their own.
void SX_ask_bound_of_section(unsigned int solid, int* count, unsigned int** edges, int* n_loops, int** loop_sizes,
                             double** lengths) {
    auto call = HOST_ENTRY(solid);
    call.need(count, "the count");
    call.need(edges, "the edges");
    if ((n_loops == nullptr) != (loop_sizes == nullptr))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the loop count and the loop sizes go together");
    const hdw::Solid& s = hdw::need_solid(call, solid);
    // Every array is made before any output is set; a failure frees those
    // made so far.
    std::vector<void*> blocks;
    bool kept = false;
    struct FreeUnlessKept {
        std::vector<void*>& blocks;
        bool& kept;
        // Runs on every way out, also when an allocation fails midway, and frees nothing once kept
        // is set.
        ~FreeUnlessKept() {
            if (!kept)
                for (void* b : blocks) SM_free(b);
        }
    } guard{blocks, kept};
    // An empty list gives a null pointer and no block, so nothing has to be freed for it.
    auto make = [&](std::size_t n, std::size_t size) -> void* {
        if (n == 0) return nullptr;
        void* p = SM_alloc(n * size);
        blocks.push_back(p);
        return p;
    };
    auto* e = static_cast<unsigned int*>(make(s.edges.size(), sizeof(unsigned int)));
    auto* loops = loop_sizes ? static_cast<int*>(make(s.loop_sizes.size(), sizeof(int))) : nullptr;
    auto* l = lengths ? static_cast<double*>(make(s.edges.size(), sizeof(double))) : nullptr;
    for (std::size_t i = 0; i < s.edges.size(); ++i) {
        e[i] = s.edges[i].tag;
        if (l) l[i] = s.edges[i].length;
    }
    if (loops) std::copy(s.loop_sizes.begin(), s.loop_sizes.end(), loops);
    // Set after the last step that can fail; from here on the blocks belong to the caller.
    kept = true;
    *count = static_cast<int>(s.edges.size());
    *edges = e;
    if (n_loops) *n_loops = static_cast<int>(s.loop_sizes.size()), *loop_sizes = loops;
    if (lengths) *lengths = l;
}

unsigned int SXE_ask_xhatch_of_section(unsigned int solid) {
    auto call = HOST_ENTRY(solid);
    return hdw::need_solid(call, solid).hatch;
}

double SX_ask_section_area(unsigned int solid) {
    auto call = HOST_ENTRY(solid);
    return hdw::need_solid(call, solid).area;
}

int SX_ask_sxsolid_leg(unsigned int solid) {
    auto call = HOST_ENTRY(solid);
    return hdw::need_solid(call, solid).leg;
}

// Makes one query and one setter for a field of the record. CHECK is an expression in value,
// tested before the record is opened for change, so a refused value leaves it as it was. The
// setter stores the value and notes the change but does not update the view.
#define SX_SETTING(ASK, SET, TYPE, FIELD, CHECK)                                          \
    TYPE ASK(unsigned int view) {                                                         \
        auto call = HOST_ENTRY(view);                                                     \
        return hdw::need_view(call, view).FIELD;                                          \
    }                                                                                     \
    void SET(unsigned int view, TYPE value) {                                             \
        auto call = HOST_ENTRY(view);                                                     \
        hdw::need_view(call, view);                                                       \
        if (!(CHECK)) call.fail(HOST_ERR_BAD_ARGUMENT, "value %g", static_cast<double>(value)); \
        hdw::sxviews.edit(view)->FIELD = value;                                           \
        host::parts::note_change(view);                                                   \
    }
// The switches take 0 or 1 only. The tolerance must be finite and not negative; the isfinite test
// also keeps out infinity.
SX_SETTING(VIEW_is_section_sheet_body, VIEW_set_section_sheet_body, int, sheet_body, value == 0 || value == 1)
SX_SETTING(VIEW_ask_clocking, VIEW_set_clocking, int, clocking, value == 0 || value == 1)
SX_SETTING(VIEW_ask_clocking_tolerance, VIEW_set_clocking_tolerance, double, clock_tol,
           std::isfinite(value) && value >= 0)
SX_SETTING(SXVIEW_ask_background, SXVIEW_set_background, int, background, value == 0 || value == 1)
#undef SX_SETTING

}  // extern "C"
