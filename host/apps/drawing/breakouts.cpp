// Break-out sections (breakouts.h).
#include "host/apps/drawing/breakouts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "host/apps/drawing/boundaries.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_curves.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/breakout_cuts.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"



namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
namespace hk = host::kernel;
using Pt = std::array<double, 2>;
using Rows = std::array<double, 9>;
// Used only to turn one degree into radians where an arc is cut into chords.
constexpr double kPi = 3.14159265358979323846;
constexpr double kJoin = 1e-6;  // ends of the loop's curves meet within this

// One face left by the cut. The area comes from the kernel's cut and not from the loops, whose
// points only approximate curved edges. Each loop is stored open: the last point is not a repeat
// of the first.
struct Face {
    double area = 0;
    std::vector<std::vector<Pt>> loops;  // view coordinates
};

// The items of one line together with the results of its last computation. Entry i of construction
// belongs to entry i of curves, so the two lists must keep the same length. polygon and depth are
// what the cut uses, and they outlive the curves and the base point they came from.
struct Breakout {
    tag_t view = 0;  // the view the line was made for
    // Says the same as membership in on_view, so both have to change together: attached_lines
    // skips a listed line whose flag is off, and a flag without a list entry is not found at all.
    bool attached = false;
    // An entry may be 0, an emptied place that still counts towards the list's length.
    std::vector<tag_t> curves;
    std::vector<unsigned char> construction;
    tag_t vector = 0, base = 0;
    int through = 0, hatching = 0;
    std::vector<Pt> polygon;  // the last loop that closed
    double depth = 0;         // the last depth of the base point
    std::vector<Face> faces;
};
host::TagTable<Breakout> breakouts("break-out lines");
// The break-out lines attached to each view, in order.
host::TagTable<std::vector<tag_t>> on_view("break-outs of views");
// The break-out line each boundary curve bounds.
host::TagTable<tag_t> curve_line("break-out curves");

// A break-out line is a model entity: a section line (202) of its own subtype.
const OM_class_t kBreakoutClass = objects::register_class("DRAFT_BREAKOUT", OM_CLASS_RM_ENTITY);
// The constant exists for its initialiser, which registers the kind with the part rules while the
// program starts. It must stay below kBreakoutClass, which it uses, as constants of one source
// file are initialised from top to bottom.
const bool breakout_known = (part_rules::register_known_kind(kBreakoutClass, 202, SX_SUBTYPE_BREAKOUT,
                                                             SX_SUBTYPE_BREAKOUT, "BKOT"),
                             true);

// Nine values in three rows: the view's X axis, its Y axis, then its Z axis, all in model
// coordinates. project uses the first two rows and depth_of the third.
Rows rows_of(tag_t v) {
    Rows r{};
    VIEW_ask_orientation(v, r.data());
    return r;
}
// The dot products with the view's X and Y axes. No origin is subtracted, so view coordinates are
// measured from the model's origin, and everything compared with them has to go through the same
// function.
Pt project(const Rows& r, const double p[3]) {
    return {r[0] * p[0] + r[1] * p[1] + r[2] * p[2], r[3] * p[0] + r[4] * p[1] + r[5] * p[2]};
}
// Grows towards the viewer along the view's Z. With a Z row of (0, 0, 1) the point (5, 6, 7) has
// depth 7.
double depth_of(const Rows& r, const double p[3]) { return r[6] * p[0] + r[7] * p[1] + r[8] * p[2]; }

// Liveness is tested first because objects::require is meant for live objects, and a stored curve
// may have been deleted since the line was made.
bool is_loop_curve(tag_t c) {
    if (!objects::is_alive(c)) return false;
    const int type = objects::require(c).type;
    return type == HOST_TYPE_LINE || type == HOST_TYPE_ARC;
}

// The curve in the view's plane as a polyline.
std::vector<Pt> flat(const Rows& r, tag_t c) {
    if (objects::require(c).type == HOST_TYPE_LINE) {
        double a[3], b[3];
        ES_ask_coordinates_of_line(c, a, b);
        return {project(r, a), project(r, b)};
    }
    // The arc's data is its start and end angle in radians, its centre in the arc's own axes and
    // its radius. Without a matrix those axes are the model's, hence the identity as the starting
    // value.
    std::vector<Pt> out;
    double d[6], m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ES_ask_data_of_arc(c, d);
    if (const tag_t mx = CURVE_ask_matrix_of_entity(c); mx != 0) ES_ask_elements_of_matrix(mx, m);
    // Steps of at most one degree and never fewer than 8: an arc of 30.5 degrees gives 31 steps
    // and 32 points, one of 3 degrees gives 8 steps and 9 points.
    const int n = std::max(8, static_cast<int>(std::ceil(std::abs(d[1] - d[0]) / (kPi / 180))));
    for (int k = 0; k <= n; ++k) {
        const double a = d[0] + (d[1] - d[0]) * k / n;
        // The point is found in the arc's axes first, then carried to model space as a sum of the
        // matrix rows weighted by u, w and z. Both end angles are hit by k = 0 and k = n, which
        // loop_of needs to join neighbours.
        const double u = d[2] + d[5] * std::cos(a), w = d[3] + d[5] * std::sin(a), z = d[4];
        const double p[3] = {u * m[0] + w * m[3] + z * m[6], u * m[1] + w * m[4] + z * m[7],
                             u * m[2] + w * m[5] + z * m[8]};
        out.push_back(project(r, p));
    }
    return out;
}

double dist(const Pt& a, const Pt& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The closed polygon the curves make in the view's plane, each curve used
// once, end to end; empty with *bad the first curve that does not join.
std::vector<Pt> loop_of(const Rows& r, const std::vector<tag_t>& curves, tag_t* bad) {
    *bad = 0;
    // The caller must pass at least one curve, since the chain starts from the first piece without
    // a test. Pieces keep the order of the curves, so an index into one list also names the entry
    // in the other.
    std::vector<std::vector<Pt>> pieces;
    for (tag_t c : curves) {
        if (!is_loop_curve(c)) {
            *bad = c;
            return {};
        }
        pieces.push_back(flat(r, c));
    }
    std::vector<bool> used(pieces.size(), false);
    std::vector<Pt> out = pieces[0];
    used[0] = true;
    // Each pass adds one piece to the open end of the chain, so the curves may come in any order
    // and run either way. Where several pieces meet that end, the one earliest in the list is
    // taken.
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        bool joined = false;
        for (std::size_t i = 0; i < pieces.size() && !joined; ++i) {
            if (used[i]) continue;
            std::vector<Pt> p = pieces[i];
            // Turns a piece that arrives backwards. If the chain ends at (1, 0) and the piece runs
            // from (1, 1) to (1, 0), it is reversed and only (1, 1) is appended, because the
            // shared point is already there.
            if (dist(p.back(), out.back()) <= kJoin) std::reverse(p.begin(), p.end());
            if (dist(p.front(), out.back()) > kJoin) continue;
            out.insert(out.end(), p.begin() + 1, p.end());
            used[i] = joined = true;
        }
        if (!joined) {
            for (std::size_t i = 0; i < pieces.size(); ++i)
                if (!used[i]) *bad = curves[i];
            return {};
        }
    }
    // The chain still repeats its first point here, so a triangle has 4 points, the smallest loop
    // accepted. Two lines running out and back give 3 and are refused.
    if (out.size() < 4 || dist(out.front(), out.back()) > kJoin) {
        *bad = curves.back();
        return {};
    }
    // The repeated closing point goes, as the area sum below and the stored polygon join the last
    // point to the first by themselves.
    out.pop_back();
    // The shoelace sum, which is twice the signed area: a unit square gives 2 or -2 depending on
    // its sense. The absolute value is tested, so either sense passes and only a loop collapsed
    // onto itself is refused.
    double area = 0;
    for (std::size_t i = 0, j = out.size() - 1; i < out.size(); j = i++)
        area += out[j][0] * out[i][1] - out[i][0] * out[j][1];
    if (std::abs(area) <= kJoin) {
        *bad = curves.front();
        return {};
    }
    return out;
}

// An entry in the table is not enough, since the object may have been deleted while its entry and
// its links in the other tables remain.
bool alive_line(tag_t line) { return objects::is_alive(line) && breakouts.find(line) != nullptr; }

// The order of the result matters: breakout_tools numbers its tools by it, and keep_breakout_cut
// maps the faces back to lines by the same numbers.
std::vector<tag_t> attached_lines(tag_t view) {
    std::vector<tag_t> out;
    if (const auto* list = on_view.find(view))
        for (tag_t l : *list)
            if (alive_line(l) && breakouts.find(l)->attached) out.push_back(l);
    return out;
}

// Brings the line's loop and depth up to date with its curves and point.
void refresh(tag_t view, Breakout& b) {
    // The view's present orientation is read afresh, so turning the view changes the loop and the
    // depth even when no curve has moved.
    const Rows r = rows_of(view);
    tag_t bad = 0;
    // An empty list is left out because loop_of needs a first curve. If the list is empty or no
    // longer closes, polygon keeps its former points.
    if (!b.curves.empty()) {
        std::vector<Pt> now = loop_of(r, b.curves, &bad);
        if (!now.empty()) b.polygon = std::move(now);
    }
    // Without a live base point the last depth stays in force, so deleting the point does not move
    // the cut.
    if (b.base != 0 && objects::is_alive(b.base)) {
        double c[3];
        ES_ask_coordinates_of_point(b.base, c);
        b.depth = depth_of(r, c);
    }
}

// A straight hidden piece lying along visible pieces that cover it whole
// (the cut splits the visible edges in front of it into several pieces):
// drawn once, as visible.
bool covered(const hk::ViewLine& h, const std::vector<hk::ViewLine>& lines, double tol) {
    if (h.points.size() < 2) return false;
    const Pt a = h.points.front(), b = h.points.back();
    const double len = dist(a, b);
    // A closed or very short piece has no usable direction to measure along, and dividing by its
    // length would be meaningless.
    if (len <= tol) return false;
    const Pt u{(b[0] - a[0]) / len, (b[1] - a[1]) / len};
    // u is the unit vector from a to b. off gives the distance from the infinite line through
    // them, and along the position on it, 0 at a and len at b.
    auto off = [&](const Pt& p) { return std::abs((p[0] - a[0]) * u[1] - (p[1] - a[1]) * u[0]); };
    auto along = [&](const Pt& p) { return (p[0] - a[0]) * u[0] + (p[1] - a[1]) * u[1]; };
    for (const Pt& p : h.points)
        if (off(p) > tol) return false;
    std::vector<std::array<double, 2>> spans;
    for (const hk::ViewLine& v : lines) {
        if (!v.visible || v.points.size() < 2) continue;
        if (!std::all_of(v.points.begin(), v.points.end(), [&](const Pt& p) { return off(p) <= tol; })) continue;
        // The interval a visible piece occupies along the hidden one. Taking the minimum and
        // maximum makes the piece's own sense irrelevant.
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const Pt& p : v.points) lo = std::min(lo, along(p)), hi = std::max(hi, along(p));
        spans.push_back({lo, hi});
    }
    // Sorting by start lets a single sweep find gaps. For a length of 10, the spans 0 to 4 and 4
    // to 10 reach 10 and cover the piece; with 0 to 4 and 5 to 10 the sweep stops at 4 and the
    // hidden piece is kept.
    std::sort(spans.begin(), spans.end());
    double reached = 0;
    for (const auto& s : spans) {
        if (s[0] > reached + tol) break;
        reached = std::max(reached, s[1]);
    }
    return reached >= len - tol;
}

}  // namespace

std::vector<hk::BreakoutTool> breakout_tools(unsigned int view, const Rows& rows) {
    std::vector<hk::BreakoutTool> tools;
    for (tag_t l : attached_lines(view)) {
        // Works on a copy, so asking for the tools leaves the stored line as it was. The refreshed
        // loop and depth are stored by keep_breakout_cut.
        Breakout b = *breakouts.find(l);
        refresh(view, b);
        hk::BreakoutTool t;
        t.loop = b.polygon;
        t.depth = b.depth;
        t.through = b.through != 0;
        // The view's Z, used when the line has no vector or its vector object is gone.
        t.sweep = {rows[6], rows[7], rows[8]};
        if (b.vector != 0 && objects::is_alive(b.vector)) {
            double d[3];
            DIRR_ask_direction(b.vector, d);
            // Swept towards the viewer whichever way the direction points.
            const double s = d[0] * rows[6] + d[1] * rows[7] + d[2] * rows[8] < 0 ? -1 : 1;
            t.sweep = {s * d[0], s * d[1], s * d[2]};
        }
        tools.push_back(std::move(t));
    }
    return tools;
}

std::vector<hk::ViewLine> keep_breakout_cut(unsigned int view, const hk::BreakoutCut& cut, const Rows& rows,
                                            double tolerance) {
    // Must list the same lines in the same order as when the tools were made, so nothing may be
    // attached or detached between breakout_tools and this call.
    const std::vector<tag_t> list = attached_lines(view);
    std::vector<Breakout> next;
    for (tag_t l : list) {
        Breakout b = *breakouts.find(l);
        refresh(view, b);
        // Faces of the previous computation are dropped first; a line whose cut now meets no
        // material ends with none.
        b.faces.clear();
        next.push_back(std::move(b));
    }
    for (const hk::BreakoutFace& f : cut.faces) {
        // A face whose tool number matches no attached line has nowhere to be kept.
        if (f.tool >= next.size()) continue;
        Face face;
        face.area = f.area;
        for (const auto& loop : f.loops) {
            std::vector<Pt> pts;
            for (const hk::CutEdge& e : loop)
                for (const hk::Vec3& p : e.points) {
                    const double q[3] = {p[0], p[1], p[2]};
                    const Pt v = project(rows, q);
                    // Consecutive edges share an end point, which would otherwise appear twice in
                    // the loop. The test after the loop does the same for the point that closes
                    // it.
                    if (pts.empty() || dist(pts.back(), v) > 1e-12) pts.push_back(v);
                }
            if (pts.size() > 1 && dist(pts.front(), pts.back()) <= 1e-12) pts.pop_back();
            face.loops.push_back(std::move(pts));
        }
        next[f.tool].faces.push_back(std::move(face));
    }
    // The table is written only when every line's result is complete.
    for (std::size_t i = 0; i < list.size(); ++i) *breakouts.edit(list[i]) = std::move(next[i]);
    // The floor keeps the coverage test usable when the caller passes a zero or very small
    // tolerance.
    const double tol = std::max(tolerance, 1e-6);
    std::vector<hk::ViewLine> lines;
    for (const hk::ViewLine& l : cut.material)
        if (l.visible || !covered(l, cut.material, tol)) lines.push_back(l);
    return lines;
}

namespace {

// The hook for views whose lines are computed elsewhere. False means the view has no attached
// break-out and lines is untouched; true means lines has been replaced by those of the cut
// material.
bool breakout_lines(unsigned int view, const std::vector<hk::PlacedBody>& bodies, const Rows& rows, double tolerance,
                    std::vector<hk::ViewLine>& lines) {
    const std::vector<hk::BreakoutTool> tools = breakout_tools(view, rows);
    if (tools.empty()) return false;
    const hk::BreakoutCut cut = hk::breakout_cut(bodies, tools, rows, true, tolerance);
    lines = keep_breakout_cut(view, cut, rows, tolerance);
    return true;
}
const bool hooked = (set_breakout_lines_hook(breakout_lines), true);

// The gate of the entry points that need a break-out line. Type 202 covers other section lines
// too, so both the subtype and the table entry are checked before the reference is handed out.
const Breakout& need_line(const Call& call, tag_t line) {
    const objects::Object& o = call.live_of_type(line, 202);
    const Breakout* b = breakouts.find(line);
    if (o.subtype != SX_SUBTYPE_BREAKOUT || !b) call.fail(HOST_ERR_WRONG_CLASS, "object %u is not a break-out line", line);
    return *b;
}

void need_member(const Call& call, tag_t view) {
    call.live_of_type(view, HOST_TYPE_VIEW);
    if (VIEW_is_drafting_member(view) == 0 || !has_geometry(view))
        call.fail(HOST_ERR_WRONG_CLASS, "view %u is not a member view with geometry", view);
    // A section view takes break-outs in the material its own cut keeps;
    // revolved and unfolded ones lay their faces apart from the model.
    if (SX_is_sxview(view) != 0) {
        const tag_t own = SX_ask_sxline_of_sxview(view);
        const int kind = own != 0 ? SX_ask_sxline_kind(own) : 0;
        if (kind == 3 || kind == 5)
            call.fail(HOST_ERR_WRONG_CLASS, "view %u is a revolved or unfolded section view", view);
    }
}

// Takes the line out of its view's list but keeps its view, curves and last loop, so
// SX_add_breakout_to_view can attach it again. The view is not recomputed here.
void detach(tag_t line) {
    Breakout& b = *breakouts.edit(line);
    b.attached = false;
    if (auto* list = on_view.find(b.view); list && std::find(list->begin(), list->end(), line) != list->end()) {
        std::vector<tag_t> kept;
        for (tag_t l : *list)
            if (l != line) kept.push_back(l);
        on_view[b.view] = std::move(kept);
    }
    host::parts::note_change(line);
}

// ---- part files ------------------------------------------------------------
//
// "BKOT": one row per break-out line: view (object), attached (u8), curves
// (count; each: curve (object), construction u8), vector, base point
// (objects), through-model, hatching (i32), the last loop (reals, x y
// pairs), depth, faces (count; each: area, loops (count; each reals, x y
// pairs)).

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (alive_line(t)) rows.push_back(t);
    auto flat_pts = [](const std::vector<Pt>& pts) {
        std::vector<double> v;
        for (const Pt& p : pts) v.push_back(p[0]), v.push_back(p[1]);
        return v;
    };
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        // A reference to an object that has been deleted is written as 0, so the file never names
        // an object that is gone.
        auto object = [&](tag_t o) { pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0); };
        const Breakout& b = *breakouts.find(t);
        object(b.view);
        row.u8(b.attached ? 1 : 0);
        row.u32(static_cast<std::uint32_t>(b.curves.size()));
        // Curve and flag are written in pairs, which is why the two lists must be equally long.
        for (std::size_t i = 0; i < b.curves.size(); ++i) object(b.curves[i]), row.u8(b.construction[i]);
        object(b.vector), object(b.base);
        row.i32(b.through), row.i32(b.hatching);
        pf::fields::put_reals(row, flat_pts(b.polygon));
        row.f64(b.depth);
        row.u32(static_cast<std::uint32_t>(b.faces.size()));
        for (const Face& f : b.faces) {
            row.f64(f.area);
            row.u32(static_cast<std::uint32_t>(f.loops.size()));
            for (const auto& loop : f.loops) pf::fields::put_reals(row, flat_pts(loop));
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and enter the tables only after all of them have been read, so a
    // format error in a later row leaves the tables as they were.
    std::vector<std::pair<tag_t, Breakout>> read;
    auto pts_of = [](const std::vector<double>& v) {
        // Points are stored as x, y pairs, so 8 values make 4 points and 7 cannot be a loop.
        if (v.size() % 2 != 0) throw pf::FormatError("a break-out loop of an odd number of values");
        std::vector<Pt> out;
        for (std::size_t i = 0; i < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
        return out;
    };
    pf::read_rows(in, ctx, {"break-out rows", 4 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        auto object = [&](const char* what) { return pf::fields::get_object(row, ctx, what); };
        const objects::Object& o = objects::require(t);
        if (o.type != 202 || o.subtype != SX_SUBTYPE_BREAKOUT) throw pf::FormatError("a break-out row of no break-out line");
        Breakout b;
        b.view = object("a break-out's view");
        b.attached = row.u8() != 0;
        const std::uint32_t n = pf::fields::get_count(row, 4 + 1, "a break-out's curves");
        for (std::uint32_t i = 0; i < n; ++i) {
            b.curves.push_back(object("a break-out curve"));
            b.construction.push_back(row.u8());
        }
        b.vector = object("a break-out's vector"), b.base = object("a break-out's base point");
        b.through = row.i32(), b.hatching = row.i32();
        b.polygon = pts_of(pf::fields::get_reals(row, "a break-out loop"));
        b.depth = row.f64();
        const std::uint32_t nf = pf::fields::get_count(row, 8 + 4, "a break-out's faces");
        for (std::uint32_t i = 0; i < nf; ++i) {
            Face f;
            f.area = row.f64();
            const std::uint32_t nl = pf::fields::get_count(row, 4, "a break-out face's loops");
            for (std::uint32_t k = 0; k < nl; ++k) f.loops.push_back(pts_of(pf::fields::get_reals(row, "a face loop")));
            b.faces.push_back(std::move(f));
        }
        read.emplace_back(t, std::move(b));
    });
    // on_view and curve_line are not saved; they are rebuilt from the rows. References read as 0
    // get no entry in either.
    for (auto& [t, b] : read) {
        if (b.attached && b.view != 0) on_view[b.view].push_back(t);
        for (tag_t c : b.curves)
            if (c != 0) curve_line[c] = t;
        breakouts[t] = std::move(b);
    }
}

const bool section_registered = (pf::register_section({{'B', 'K', 'O', 'T'}, write_section, read_section}), true);

}  // namespace

std::vector<BreakoutHatch> breakout_hatches(unsigned int view) {
    std::vector<BreakoutHatch> out;
    if (!objects::is_alive(view)) return out;
    const HatchPattern pattern = loaded_hatch_pattern();
    for (tag_t l : attached_lines(view)) {
        const Breakout& b = *breakouts.find(l);
        BreakoutHatch h;
        // The angle and spacing come from the loaded pattern at the time of the call and are not
        // stored with the line.
        h.line = l, h.angle = pattern.angle, h.spacing = pattern.spacing;
        for (const Face& f : b.faces) {
            h.area += f.area;
            for (const auto& loop : f.loops) {
                // The faces are kept in view coordinates and placed on the sheet at each call. The
                // area is left in model units.
                std::vector<Pt> sheet;
                for (const Pt& p : loop) sheet.push_back(view_point_to_sheet(view, p));
                h.loops.push_back(std::move(sheet));
            }
        }
        // The loops of all the line's faces are hatched in one call. With hatching off the loops
        // and area are still returned and lines stays empty.
        if (b.hatching != 0) h.lines = hatch_lines(h.loops, h.angle, h.spacing);
        out.push_back(std::move(h));
    }
    return out;
}

}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

unsigned int SX_create_a_breakline(unsigned int view, int count, const unsigned int* curves,
                                   const unsigned char* construction, int through_model, int hidden_hatching,
                                   unsigned int base_point, unsigned int direction) {
    // All checks and the loop test come before hob::create, so a refused call leaves no object or
    // table entry behind. The new line is not attached yet; it cuts nothing until
    // SX_add_breakout_to_view is called.
    auto call = HOST_ENTRY(view, count, base_point, direction);
    hdw::need_member(call, view);
    if (count < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d curves", count);
    call.need(curves, "the curves");
    call.need(construction, "the construction flags");
    if ((through_model != 0 && through_model != 1) || (hidden_hatching != 0 && hidden_hatching != 1))
        call.fail(HOST_ERR_BAD_ARGUMENT, "flags %d, %d", through_model, hidden_hatching);
    call.live_of_type(base_point, HOST_TYPE_POINT);
    if (direction != 0) {
        call.live(direction);
        double d[3];
        DIRR_ask_direction(direction, d);
        const hdw::Rows r = hdw::rows_of(view);
        // The bound scales with the vector's length, so a long and a short direction are judged
        // alike. Written as a negated comparison, it also refuses a zero vector (0 > 0 is false)
        // and one holding NaN.
        if (!(std::abs(d[0] * r[6] + d[1] * r[7] + d[2] * r[8]) > 1e-9 * std::hypot(d[0], d[1], d[2])))
            call.fail(HOST_ERR_BAD_ARGUMENT, "the direction lies in the view's plane");
    }
    std::vector<unsigned int> list(curves, curves + count);
    for (unsigned int c : list) {
        call.live(c);
        if (!hdw::is_loop_curve(c)) call.fail(HOST_ERR_WRONG_CLASS, "curve %u is no line or arc", c);
        if (ES_VDG_is_dependent_in_view(c, view) == 0)
            call.fail(HOST_ERR_WRONG_CLASS, "curve %u is not dependent on view %u", c, view);
        if (std::count(list.begin(), list.end(), c) > 1) call.fail(HOST_ERR_BAD_ARGUMENT, "curve %u given twice", c);
        // A curve may bound one break-out at a time. The alive_line test lets a curve be used
        // again when the line it was linked to has been deleted.
        if (const unsigned int* l = hdw::curve_line.find(c); l && hdw::alive_line(*l))
            call.fail(HOST_ERR_BAD_ARGUMENT, "curve %u bounds break-out %u", c, *l);
    }
    for (int i = 0; i < count; ++i)
        if (construction[i] > 1) call.fail(HOST_ERR_BAD_ARGUMENT, "construction flag %d", construction[i]);
    hdw::Breakout b;
    b.view = view;
    b.curves = list;
    b.construction.assign(construction, construction + count);
    b.vector = direction, b.base = base_point;
    b.through = through_model, b.hatching = hidden_hatching;
    unsigned int bad = 0;
    b.polygon = hdw::loop_of(hdw::rows_of(view), list, &bad);
    if (b.polygon.empty()) call.fail(SX_ERR_BREAKOUT_LOOP, "the curves do not close one loop at curve %u", bad);
    // The loop has just been accepted; this call is needed for the depth of the base point.
    hdw::refresh(view, b);
    const unsigned int line = hob::create({hdw::kBreakoutClass, 202, SX_SUBTYPE_BREAKOUT, hob::require(view).part});
    for (unsigned int c : list) hdw::curve_line[c] = line;
    hdw::breakouts[line] = std::move(b);
    host::parts::note_change(line);
    return line;
}

void SX_add_breakout_to_view(unsigned int line, unsigned int view) {
    auto call = HOST_ENTRY(line, view);
    const hdw::Breakout& b = hdw::need_line(call, line);
    hdw::need_member(call, view);
    if (b.view != view) call.fail(HOST_ERR_BAD_ARGUMENT, "break-out %u was made for view %u", line, b.view);
    // Attaching twice changes nothing, which keeps the line from standing twice in the view's list
    // and cutting twice.
    if (b.attached) return;
    hdw::breakouts.edit(line)->attached = true;
    hdw::on_view[view].push_back(line);
    host::parts::note_change(line);
    // Comes last because the computation finds its break-outs through on_view and the attached
    // flag.
    hdw::recompute_member_view(view);
}

int SX_is_breakout_line(unsigned int object) {
    auto call = HOST_ENTRY(object);
    // Answers 0 for a dead tag or another kind of object where the other readers raise an error,
    // so it can be used as a test beforehand.
    const bool is = hob::is_alive(object) && hob::require(object).type == 202 &&
                    hob::require(object).subtype == SX_SUBTYPE_BREAKOUT && hdw::breakouts.find(object);
    return static_cast<int>(call.int_out(0, is ? 1 : 0));
}

void SX_ask_views_of_breakline(unsigned int line, int* count, unsigned int** views) {
    auto call = HOST_ENTRY(line);
    call.need(count, "the count");
    call.need(views, "the views");
    // The outputs are set to 0 and null right after this check and the count is raised last, so a
    // failed allocation leaves an empty answer.
    const hdw::Breakout& b = hdw::need_line(call, line);
    *count = 0;
    *views = nullptr;
    if (!b.attached || !hob::is_alive(b.view)) return;
    *views = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    (*views)[0] = b.view;
    *count = 1;
}

int SX_ask_breakout_curves(unsigned int line, unsigned int** curves, unsigned char** construction) {
    auto call = HOST_ENTRY(line);
    call.need(curves, "the curves");
    call.need(construction, "the construction flags");
    const hdw::Breakout& b = hdw::need_line(call, line);
    *curves = nullptr;
    *construction = nullptr;
    if (b.curves.empty()) return 0;
    auto* c = static_cast<unsigned int*>(SM_alloc(b.curves.size() * sizeof(unsigned int)));
    unsigned char* f = nullptr;
    // If the second allocation throws, the first array has not reached the caller yet and has to
    // be freed here.
    try {
        f = static_cast<unsigned char*>(SM_alloc(b.curves.size()));
    } catch (...) {
        SM_free(c);
        throw;
    }
    for (std::size_t i = 0; i < b.curves.size(); ++i) c[i] = b.curves[i], f[i] = b.construction[i];
    *curves = c;
    *construction = f;
    return static_cast<int>(b.curves.size());
}

unsigned int SX_ask_breakout_vector(unsigned int line) {
    auto call = HOST_ENTRY(line);
    const hdw::Breakout& b = hdw::need_line(call, line);
    // A deleted direction reads as 0, in step with breakout_tools, which then falls back to the
    // view's own direction.
    return static_cast<unsigned int>(call.int_out(0, b.vector != 0 && hob::is_alive(b.vector) ? b.vector : 0));
}

unsigned int SX_ask_breakout_base_point(unsigned int line) {
    auto call = HOST_ENTRY(line);
    const hdw::Breakout& b = hdw::need_line(call, line);
    return static_cast<unsigned int>(call.int_out(0, b.base != 0 && hob::is_alive(b.base) ? b.base : 0));
}

void SX_ask_breakout_flags(unsigned int line, int* through_model, int* hidden_hatching) {
    auto call = HOST_ENTRY(line);
    call.need(through_model, "the through-model flag");
    call.need(hidden_hatching, "the hatching flag");
    const hdw::Breakout& b = hdw::need_line(call, line);
    *through_model = b.through;
    *hidden_hatching = b.hatching;
}

// Overwrites entries in place and never lengthens the list, so the construction flags keep their
// places. The view is not recomputed; the new curves take effect when its break-outs are next cut.
void OM_set_tag_elem(unsigned int object, int attribute, unsigned int value, int count, int first) {
    auto call = HOST_ENTRY(object, attribute, count, first);
    const hdw::Breakout& b = hdw::need_line(call, object);
    if (attribute != SX_BREAKOUT_CURVES) call.fail(HOST_ERR_BAD_ARGUMENT, "attribute %d", attribute);
    // The signs are checked before the casts, and the sum is formed in size_t so it cannot
    // overflow an int. With 4 curves, first 1 and count 2 give 3 and pass; first 3 and count 2
    // give 5 and fail.
    if (count < 0 || first < 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > b.curves.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "entries %d to %d of %zu", first, first + count, b.curves.size());
    if (value != 0 && !hdw::is_loop_curve(value)) call.fail(HOST_ERR_WRONG_CLASS, "object %u is no line or arc", value);
    hdw::Breakout& e = *hdw::breakouts.edit(object);
    for (int i = first; i < first + count; ++i) {
        const unsigned int old = e.curves[static_cast<std::size_t>(i)];
        // The old link goes only if it still points to this line, as the curve may since have been
        // linked to another one. Erasing before linking also makes writing the same curve again
        // harmless.
        if (old != 0 && hdw::curve_line.find(old) && *hdw::curve_line.find(old) == object) hdw::curve_line.erase(old);
        e.curves[static_cast<std::size_t>(i)] = value;
        if (value != 0) hdw::curve_line[value] = object;
    }
    host::parts::note_change(object);
}

void SX_empty_breakout_curves(unsigned int line) {
    auto call = HOST_ENTRY(line);
    hdw::need_line(call, line);
    hdw::Breakout& e = *hdw::breakouts.edit(line);
    for (unsigned int c : e.curves)
        if (c != 0 && hdw::curve_line.find(c) && *hdw::curve_line.find(c) == line) hdw::curve_line.erase(c);
    // Both lists are cleared together to stay equally long. The polygon is left alone, so an
    // attached line goes on cutting with its last closed loop.
    e.curves.clear();
    e.construction.clear();
    host::parts::note_change(line);
}

void rm310_record_(const unsigned int* line, const int* record_type, int* flag) {
    // The arguments arrive as pointers, so line is tested before it is read; a null one is entered
    // as 0 and then reported by the check below.
    auto call = HOST_ENTRY(line ? *line : 0);
    call.need(line, "the line");
    call.need(record_type, "the record type");
    call.need(flag, "the flag");
    const hdw::Breakout& b = hdw::need_line(call, *line);
    if (*record_type != RM__record_type_codes[0] + SX_RECORD_BREAKOUT)
        call.fail(HOST_ERR_BAD_ARGUMENT, "record type %d", *record_type);
    // A line in no view's list is no error: the call returns with *flag as the caller set it.
    if (!b.attached) return;
    hdw::detach(*line);
    *flag = 0;
}

void DMV_set_curve_dumb(unsigned int curve) {
    auto call = HOST_ENTRY(curve);
    call.live(curve);
    // Removes the link that stops SX_create_a_breakline from taking the curve for another
    // break-out. A curve without a link is accepted and left as it is.
    if (hdw::curve_line.find(curve)) hdw::curve_line.erase(curve);
}

double SX_ask_breakout_area(unsigned int line) {
    auto call = HOST_ENTRY(line);
    double area = 0;
    // Sums the faces kept from the last computation and does not cut again, so the answer is 0 for
    // a line whose view has not been computed with it.
    for (const hdw::Face& f : hdw::need_line(call, line).faces) area += f.area;
    return area;
}

}  // extern "C"
