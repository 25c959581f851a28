// View-dependent edits and view dependency (host/apps/drawing/vde.h).
#include "host/apps/drawing/vde.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/render_sets.h"
#include "host/apps/drawing/view_curves.h"
#include "host/apps/drawing/member_views.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// The subtype drf_ordinate_add_vw and drf_ordinate_remove_vw insist on; a dimension of another
// subtype is refused as a wrong class.
constexpr int kOrdinateSubtype = 18;
constexpr double kPi = 3.14159265358979323846;

// The edits one object has in one view. The order of the entries matters: vde_style_for replays
// them from first to last, so an edit added later lies over the earlier ones where their ranges
// meet.
struct ViewEdits {
    tag_t view = 0;
    std::vector<ES_VDE_edit_t> entries;
};
// Per object: its entries per view (views in the order first edited).
struct ObjectEdits {
    std::vector<ViewEdits> views;
};
// Reads go through find, which gives null for an object without a row; operator[] is kept for
// places that write and may have to make the row.
host::TagTable<ObjectEdits> edits_table("view-dependent edits");
// Per ordinate dimension: its views.
struct Ordinate {
    std::vector<tag_t> views;
};
host::TagTable<Ordinate> ordinates("ordinate views");

// Null both for an object with no row and for one with no record for this view. A record can also
// exist with no entries, as after ES_VDE_insert with a count of 0, so callers asking whether an
// object is edited must test entries too.
const ViewEdits* find_edits(tag_t object, tag_t view) {
    const ObjectEdits* e = edits_table.find(object);
    if (!e) return nullptr;
    for (const ViewEdits& v : e->views)
        if (v.view == view) return &v;
    return nullptr;
}

// Finds or makes the record. The reference points into the object's vector of views: adding
// another view to the same object, or calling drop_empty, can leave it dangling, so finish with it
// first.
ViewEdits& edits_of(tag_t object, tag_t view) {
    ObjectEdits& e = edits_table[object];
    for (ViewEdits& v : e.views)
        if (v.view == view) return v;
    e.views.push_back(ViewEdits{view, {}});
    return e.views.back();
}

// To be called after entries were taken out. It looks through the const row first and asks for a
// writable one when there is something to drop. The object's row itself stays, perhaps with no
// views; write_section then writes a count of 0, and read_section makes no row from that.
void drop_empty(tag_t object) {
    const ObjectEdits* e = edits_table.find(object);
    if (!e) return;
    bool any_empty = false;
    for (const ViewEdits& v : e->views) any_empty |= v.entries.empty();
    if (!any_empty) return;
    ObjectEdits& w = edits_table[object];
    w.views.erase(std::remove_if(w.views.begin(), w.views.end(), [](const ViewEdits& v) { return v.entries.empty(); }),
                  w.views.end());
}

// One erasing entry is enough, wherever it stands in the list: edits added after it do not bring
// the object back. vde_style_for agrees, since overlay keeps the erased mark of a piece. Removing
// the entry is what shows the object again.
bool erased(tag_t object, tag_t view) {
    const ViewEdits* v = find_edits(object, view);
    if (!v) return false;
    for (const ES_VDE_edit_t& e : v->entries)
        if (e.state == ES_VDE_STATE_ERASED) return true;
    return false;
}

// Both halves are needed: the object's view-dependent flag and the view in its list of views. An
// object that lists the view with its flag off does not count here, though dependents would still
// name it.
bool view_dependent_on(tag_t object, tag_t view) {
    const entity::Attrs* a = entity::find(object);
    if (!a || !a->view_dependent) return false;
    const std::vector<tag_t>& vs = entity::views_of(object);
    return std::find(vs.begin(), vs.end(), view) != vs.end();
}

// The first view of a view-dependent object; 0 when the flag is off or the list is empty. Callers
// read 0 as "belongs to the model".
tag_t own_view(tag_t object) {
    const entity::Attrs* a = entity::find(object);
    if (!a || !a->view_dependent) return 0;
    const std::vector<tag_t>& vs = entity::views_of(object);
    return vs.empty() ? 0 : vs.front();
}

// Walks the whole part of the view on every call and keeps nothing, in the order objects_of_part
// gives. es0151_, es0153_ and rm310_ all build on this list, so an index or count holds just as
// long as the objects and their views do not change.
std::vector<tag_t> dependents(tag_t view) {
    std::vector<tag_t> out;
    const objects::Object* v = objects::find(view);
    if (!v) return out;
    for (tag_t t : objects::objects_of_part(v->part)) {
        const std::vector<tag_t>& vs = entity::views_of(t);
        if (std::find(vs.begin(), vs.end(), view) != vs.end()) out.push_back(t);
    }
    return out;
}

// Bodies and edges pass here although they are solids, and es06_ reports them so. The code that
// moves objects into a view (pxvwdp_, VDE_convert_to_view_filter) rules out solids on top of this
// test.
bool dependable_type(tag_t object) {
    const objects::Object* o = objects::find(object);
    if (!o) return false;
    switch (o->type) {
        case HOST_TYPE_POINT:
        case HOST_TYPE_LINE:
        case HOST_TYPE_ARC:
        case HOST_TYPE_CONIC:
        case HOST_TYPE_SPLINE:
        case HOST_TYPE_DIMENSION:
        case 25:
        case HOST_TYPE_DRAFTING: return true;
        case HOST_TYPE_SOLID: return o->subtype == HOST_SUBTYPE_BODY || o->subtype == HOST_SUBTYPE_EDGE;
        default: return false;
    }
}

// The callback is optional. It gets the address of this function's own copy of the tag, so it must
// not keep the pointer. Callers run it after the edit is stored and the change noted.
void regen(ES_VDE_regen_fn fn, tag_t object) {
    if (fn) fn(&object);
}

// Parts of [a, b] not covered by later entries are kept; each entry lies
// over what came before.
void overlay(std::vector<Piece>& pieces, double s, double e, const ES_VDE_edit_t& edit) {
    // The pieces are rebuilt in order, each split into at most three. With one piece 0 to 1 and an
    // edit 0.25 to 0.5 in colour 5, the result is 0 to 0.25 as before, 0.25 to 0.5 in colour 5,
    // and 0.5 to 1 as before.
    std::vector<Piece> out;
    for (const Piece& p : pieces) {
        const double lo = std::max(p.t0, s), hi = std::min(p.t1, e);
        // A piece the edit does not reach gives a negative difference here and is kept whole. So
        // is one it touches by no more than the tolerance, which keeps slivers from becoming
        // pieces of their own.
        if (hi - lo <= ES_VDE_ZERO_PARAM_TOL) {
            out.push_back(p);
            continue;
        }
        // A rest in front of the edit that is within the tolerance is left out, not kept as a
        // piece; the same holds for the rest behind it.
        if (lo - p.t0 > ES_VDE_ZERO_PARAM_TOL) {
            Piece a = p;
            a.t1 = lo;
            out.push_back(a);
        }
        Piece m = p;
        m.t0 = lo, m.t1 = hi;
        // A value of -1 leaves what earlier entries set. An edit with colour 5, font -1 and width
        // -1 laid over one with font 3 gives colour 5 in font 3.
        if (edit.color != -1) m.color = edit.color;
        if (edit.font != -1) m.font = edit.font;
        if (edit.width != -1) m.width = edit.width;
        // Font 0 hides the piece. The mark is only added to, so a later edit with a visible font
        // over the same stretch does not clear it.
        m.erased = m.erased || edit.font == 0;
        out.push_back(m);
        if (p.t1 - hi > ES_VDE_ZERO_PARAM_TOL) {
            Piece c = p;
            c.t0 = hi;
            out.push_back(c);
        }
    }
    pieces = std::move(out);
}

// Gives a list to a C caller, who then owns the SM_alloc array. An empty list gives a null pointer
// and 0, so nothing is allocated. The items are copied into raw memory, which suits plain values
// such as tags and edits; do not use it for types with constructors.
template <typename T>
int hand_out(const std::vector<T>& items, T** out) {
    *out = nullptr;
    if (items.empty()) return 0;
    *out = static_cast<T*>(SM_alloc(items.size() * sizeof(T)));
    std::copy(items.begin(), items.end(), *out);
    return static_cast<int>(items.size());
}

// ---- Part files ----------------------------------------------------------------
//
// "VDES": one row per object with edits or ordinate views:
//   edits      count of views; per view: the view (object), count of
//              entries; per entry start, end (reals), colour, font, width,
//              state (i32)
//   ordinates  the views (objects)
//   result     u8 has; count; per curve: object, body (objects), hidden
//              (u8), t0, t1, length, start (3), end (3) (reals). Views now
//              take their drawn curves from the member view itself, so this
//              is written empty; rows of parts saved with a stored result
//              are read and the result is left to be drawn again.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // One row serves both tables, so an object found in either gets a row, and the missing half is
    // written as a count of 0.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (edits_table.find(t) || ordinates.find(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        // A view that is dead or not part of this save is written as 0. Its entries still follow,
        // because the count above covers all the views; read_section reads them and drops them.
        auto object = [&](tag_t o) { row.u32(o != 0 && objects::is_alive(o) && ctx.written(o) ? ctx.index(o) : 0u); };
        const ObjectEdits* e = edits_table.find(t);
        row.u32(e ? static_cast<std::uint32_t>(e->views.size()) : 0u);
        if (e)
            for (const ViewEdits& v : e->views) {
                object(v.view);
                row.u32(static_cast<std::uint32_t>(v.entries.size()));
                for (const ES_VDE_edit_t& x : v.entries) {
                    row.f64(x.start), row.f64(x.end);
                    row.i32(x.color), row.i32(x.font), row.i32(x.width), row.i32(x.state);
                }
            }
        const Ordinate* o = ordinates.find(t);
        pf::fields::put_objects(row, ctx, o ? o->views : std::vector<tag_t>{});
        row.u8(0);
        row.u32(0u);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // The sizes passed here and to get_count follow the row layout and must change with it: an
    // empty row takes 4 + 4 + 1 + 4 = 13 bytes, a view at least 8 (reference and count), an entry
    // 2 * 8 + 4 * 4 = 32, a stored curve 8 + 1 + 72 = 81.
    pf::read_rows(in, ctx, {"view-dependent edits", 4 + 4 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        auto object = [&]() -> tag_t {
            const std::uint32_t n = row.u32();
            return n == 0 ? 0 : ctx.tag_of(n);
        };
        ObjectEdits e;
        const std::uint32_t nv = pf::fields::get_count(row, 8, "views of edits");
        for (std::uint32_t i = 0; i < nv; ++i) {
            ViewEdits v;
            v.view = object();
            const std::uint32_t ne = pf::fields::get_count(row, 32, "edits");
            for (std::uint32_t k = 0; k < ne; ++k) {
                ES_VDE_edit_t x{};
                x.start = row.f64(), x.end = row.f64();
                x.color = row.i32(), x.font = row.i32(), x.width = row.i32(), x.state = row.i32();
                // The same rule as in ES_VDE_insert, so a file cannot bring in a range the calls
                // would refuse. Written as a negated test, it also turns away values that are not
                // numbers, for which each comparison is false.
                if (!(x.start >= 0 && x.end <= 1 && x.start < x.end)) throw pf::FormatError("a bad edit range");
                v.entries.push_back(x);
            }
            if (v.view != 0 && objects::require(v.view).type != HOST_TYPE_VIEW)
                throw pf::FormatError("an edit of no view");
            // A view saved as 0 has no record to go to. Its entries had to be read all the same,
            // to bring the reader to the next view.
            if (v.view != 0) e.views.push_back(std::move(v));
        }
        // Without this test, a row that carries just ordinate views would leave an empty edits row
        // behind for its object.
        if (!e.views.empty()) edits_table[t] = std::move(e);
        std::vector<tag_t> ov = pf::fields::get_objects(row, ctx, "ordinate views");
        // Zeros stand for views that could not be written with the part.
        ov.erase(std::remove(ov.begin(), ov.end(), 0u), ov.end());
        if (!ov.empty()) ordinates[t].views = ov;
        (void)row.u8();
        const std::uint32_t nc = pf::fields::get_count(row, 8 + 1 + 72, "result curves");
        // The stored curves are read and thrown away, field by field, so that the row is used up
        // to its end. The nine reals are t0, t1, the length and two points of three.
        for (std::uint32_t i = 0; i < nc; ++i) {
            (void)object(), (void)object();
            (void)row.u8();
            for (int k = 0; k < 9; ++k) (void)row.f64();
        }
    });
}

// The comma expression makes the registration an initialiser, so it runs when the program's static
// objects are set up. The value true has no meaning of its own.
const bool section_registered = (pf::register_section({{'V', 'D', 'E', 'S'}, write_section, read_section}), true);

}  // namespace

// Gives the range t0 to t1, in shares of the whole object, as pieces in rising order. Entries are
// clipped to that range: for 0.5 to 1, an edit from 0 to 0.6 changes just 0.5 to 0.6. An erasing
// entry marks all pieces, whatever its own start and end say.
std::vector<Piece> vde_style_for(tag_t view, tag_t object, double t0, double t1) {
    std::vector<Piece> pieces{Piece{t0, t1}};
    const ViewEdits* v = find_edits(object, view);
    if (!v) return pieces;
    for (const ES_VDE_edit_t& e : v->entries) {
        if (e.state == ES_VDE_STATE_ERASED) {
            for (Piece& p : pieces) p.erased = true;
            continue;
        }
        overlay(pieces, e.start, e.end, e);
    }
    return pieces;
}

namespace {

// A polyline cut to the share f0..f1 of its length.
std::vector<std::array<double, 2>> cut(const std::vector<std::array<double, 2>>& pts, double f0, double f1) {
    // The length run along the polyline up to each point. For (0,0), (3,0), (3,1) it is 0, 3, 4;
    // the share 0.5 to 1 then runs from 2 to 4 and gives (2,0), (3,0), (3,1).
    std::vector<double> at{0.0};
    for (std::size_t i = 1; i < pts.size(); ++i)
        at.push_back(at.back() + std::hypot(pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1]));
    const double total = at.back();
    // A single point, or points that all coincide, has no length to share out and comes back
    // uncut.
    if (pts.size() < 2 || !(total > 0)) return pts;
    auto point_at = [&](double d) {
        std::size_t k = 1;
        while (k + 1 < pts.size() && at[k] < d) ++k;
        // The search for k stops at the last segment, so a distance a rounding error past the end
        // still finds one. Two equal points in a row give a segment of length 0, and u stays 0
        // instead of dividing by it.
        const double seg = at[k] - at[k - 1], u = seg > 0 ? (d - at[k - 1]) / seg : 0.0;
        return std::array<double, 2>{pts[k - 1][0] + u * (pts[k][0] - pts[k - 1][0]),
                                     pts[k - 1][1] + u * (pts[k][1] - pts[k - 1][1])};
    };
    const double d0 = f0 * total, d1 = f1 * total;
    std::vector<std::array<double, 2>> out{point_at(d0)};
    // The strict comparisons keep a point that lies exactly on a cut from appearing twice, since
    // both cut ends are added on their own.
    for (std::size_t i = 1; i + 1 < pts.size(); ++i)
        if (at[i] > d0 && at[i] < d1) out.push_back(pts[i]);
    out.push_back(point_at(d1));
    return out;
}

// The share of its edge (0 to 1) a curve draws, and whether its points run
// the way the edge's parameter does. A silhouette draws its face whole.
struct Share {
    double s0 = 0, s1 = 1;
    bool forward = true;
};
// Links a drawn curve to the parameter of its edge, in which the edits are stored. Where there is
// no edge to ask (a face, no source, no kernel tag) or its interval is empty, the default stands:
// the whole range, running forward.
Share share_of(tag_t view, const ViewCurve& c) {
    Share out;
    if (c.source_is_face || c.source == 0) return out;
    const int edge = ES_solid_ask_fermalith_tag(c.source);
    if (edge == 0) return out;
    double iv[2] = {0, 0};
    ZQ_CURVE_ask_interval(edge, iv);
    const double span = iv[1] - iv[0];
    if (!(span > 0)) return out;
    // With an edge interval of 2 to 6 and a curve range of 3 to 5, the shares are (3 - 2) / 4 =
    // 0.25 and (5 - 2) / 4 = 0.75. The clamp takes up ranges that reach slightly past the
    // interval.
    out.s0 = std::clamp((c.range[0] - iv[0]) / span, 0.0, 1.0);
    out.s1 = std::clamp((c.range[1] - iv[0]) / span, 0.0, 1.0);
    if (c.points.size() < 2) return out;
    // Compare the edge's way, projected into the view and turned by the
    // view's angle, with the way the points run on the sheet.
    double rows[9];
    VIEW_ask_orientation(view, rows);
    const double a = VIEW_ask_projection_angle(view) * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    // The first three numbers of the orientation give the direction across the view and the next
    // three the one up it; the rest is depth and is not needed. Directions go in here, not
    // positions, so the view's origin plays no part.
    auto on_sheet = [&](const double v[3]) {
        const double x = rows[0] * v[0] + rows[1] * v[1] + rows[2] * v[2];
        const double y = rows[3] * v[0] + rows[4] * v[1] + rows[5] * v[2];
        return std::array<double, 2>{ca * x - sa * y, sa * x + ca * y};
    };
    double p0[9], p1[9];
    // Asked with one derivative, so the point comes first and the tangent after it; the closed
    // case below reads the tangent from p0 + 3.
    ZQ_EDGE_eval(edge, c.range[0], 1, p0);
    ZQ_EDGE_eval(edge, c.range[1], 1, p1);
    const double chord[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    std::array<double, 2> way = on_sheet(chord);
    std::array<double, 2> drawn = {c.points.back()[0] - c.points.front()[0], c.points.back()[1] - c.points.front()[1]};
    if (std::hypot(way[0], way[1]) < 1e-9 || std::hypot(drawn[0], drawn[1]) < 1e-9) {
        // A closed piece: its tangent at the start against its first segment.
        way = on_sheet(p0 + 3);
        drawn = {c.points[1][0] - c.points[0][0], c.points[1][1] - c.points[0][1]};
    }
    // The scalar product tells whether the two directions agree. Only its sign counts, so the
    // scale of the view does not matter; 0 is taken as forward.
    out.forward = way[0] * drawn[0] + way[1] * drawn[1] >= 0;
    return out;
}

}  // namespace

// Turns the curves drawn for a view into what is shown. Erased sources fall away first, then the
// style is built in layers: the curve's own, the body's render set over it, the view-dependent
// edits on top. A curve with edits on parts of it comes out as several curves.
std::vector<ViewCurve> view_curves(unsigned int view) {
    std::vector<ViewCurve> out;
    for (const ViewCurve& c : drawn_curves(view)) {
        const tag_t object = c.source;
        // An edge can be gone while a curve drawn from it is still held by the view, so the tag is
        // tested before anything is asked about it.
        if (object != 0 && (!objects::is_alive(object) || erased(object, view))) continue;
        // A silhouette erased on its own (its face's other silhouettes stay).
        if (c.silhouette != 0 && objects::is_alive(c.silhouette) && erased(c.silhouette, view)) continue;
        const tag_t body = object != 0 ? ES_solid_ask_body(object) : 0;
        const RenderStyle rs = render_set_style_for(view, body);
        if (c.hidden && rs.set != 0 && !rs.hidden_lines) continue;
        CurveStyle style = c.style;
        // Each field has its own way to say "leave the curve's value": colour 0 and width -1. The
        // font has none and is replaced whenever the body has a render set.
        if (rs.set != 0) {
            const int colour = c.hidden ? rs.hidden_color : rs.visible_color;
            const int width = c.hidden ? rs.hidden_width : rs.visible_width;
            if (colour != 0) style.colour = colour;
            style.font = c.hidden ? rs.hidden_font : rs.visible_font;
            if (width != -1) style.width = host_width(width);
        }
        // Edits are ranges on the whole edge, while a curve may draw a part of it. For a curve
        // drawing 0.5 to 1 and an edit on 0 to 0.75, the pieces are 0.5 to 0.75 with the edit and
        // 0.75 to 1 without.
        const Share sh = share_of(view, c);
        const double span = sh.s1 - sh.s0;
        for (const Piece& p : object != 0 ? vde_style_for(view, object, sh.s0, sh.s1)
                                          : std::vector<Piece>{Piece{sh.s0, sh.s1}}) {
            if (p.erased) continue;
            ViewCurve v = c;
            v.body = body;
            v.share = {p.t0, p.t1};
            v.style = style;
            if (p.color != -1) v.style.colour = p.color;
            if (p.font != -1) v.style.font = p.font;
            if (p.width != -1) v.style.width = p.width;
            // The piece's place along the drawn points.
            double f0 = span > 0 ? (p.t0 - sh.s0) / span : 0.0, f1 = span > 0 ? (p.t1 - sh.s0) / span : 1.0;
            // When the points run against the edge, the share is mirrored: 0.25 to 0.5 of the
            // curve's range lies at 0.5 to 0.75 along its points. The pair is built from the old
            // values before tie assigns them, so neither is overwritten too early.
            if (!sh.forward) std::tie(f0, f1) = std::pair{1 - f1, 1 - f0};
            // A piece covering the whole curve keeps the original points and length, free of
            // rounding from a cut.
            if (f0 > 0 || f1 < 1) {
                v.points = cut(c.points, f0, f1);
                v.length = c.length * (f1 - f0);
                // Both ends are worked out from c, not from v, so the first assignment does not
                // disturb the second. From 0 to 90, the share 0.5 to 0.75 gives 45 to 67.5.
                if (c.form == 1) v.a0 = c.a0 + f0 * (c.a1 - c.a0), v.a1 = c.a0 + f1 * (c.a1 - c.a0);
                if (c.form == 0) v.form = 0;
            }
            out.push_back(std::move(v));
        }
    }
    return out;
}

// Each source once, in the order first drawn. It reads drawn_curves and not view_curves, so an
// object erased in the view is still listed.
std::vector<tag_t> drawn_objects(tag_t view) {
    std::vector<tag_t> out;
    for (const ViewCurve& c : drawn_curves(view))
        if (c.source != 0 && std::find(out.begin(), out.end(), c.source) == out.end()) out.push_back(c.source);
    return out;
}

// Goes over the live objects of all parts, because an object of another part can carry edits in
// this view too. The row is taken for writing just for objects that have a record of the view.
void forget_view(tag_t view) {
    for (tag_t t : objects::live_objects()) {
        const ObjectEdits* e = edits_table.find(t);
        if (!e) continue;
        bool has = false;
        for (const ViewEdits& v : e->views) has |= v.view == view;
        if (!has) continue;
        ObjectEdits& w = edits_table[t];
        w.views.erase(std::remove_if(w.views.begin(), w.views.end(), [view](const ViewEdits& v) { return v.view == view; }),
                      w.views.end());
    }
}

std::vector<tag_t> ordinate_views(tag_t dimension) {
    const Ordinate* o = ordinates.find(dimension);
    return o ? o->views : std::vector<tag_t>{};
}

}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

namespace {
// Entry points call this even when they do not use the result: it is their check that the tag is a
// live view.
const hob::Object& need_view(const host::Call& call, unsigned int view) {
    return call.live_of_type(view, HOST_TYPE_VIEW);
}
}  // namespace

extern "C" {

double ES_VDE_ask_zero_param_tol(void) {
    auto call = HOST_ENTRY();
    return call.real_out(0, ES_VDE_ZERO_PARAM_TOL);
}

int ES_VDE_get_views(unsigned int object, int mode, unsigned int** views) {
    auto call = HOST_ENTRY(object, mode, views);
    call.need(views);
    call.live(object);
    // A view that has died since it was edited is passed over, so the count can be below the
    // number of stored records.
    std::vector<unsigned int> out;
    if (const hdw::ObjectEdits* e = hdw::edits_table.find(object))
        for (const hdw::ViewEdits& v : e->views)
            if (hob::is_alive(v.view)) out.push_back(v.view);
    return hdw::hand_out(out, views);
}

// The edits come in the order they are applied, so a caller that draws them itself must go from
// first to last. No edits gives a null array and 0.
int ES_VDE_get_edits_in_view(unsigned int object, unsigned int view, int mode, ES_VDE_edit_t** edits) {
    auto call = HOST_ENTRY(object, view, mode, edits);
    call.need(edits);
    call.live(object);
    need_view(call, view);
    const hdw::ViewEdits* v = hdw::find_edits(object, view);
    return hdw::hand_out(v ? v->entries : std::vector<ES_VDE_edit_t>{}, edits);
}

void ES_VDE_insert(unsigned int object, unsigned int view, const ES_VDE_edit_t* edits, int count) {
    auto call = HOST_ENTRY(object, view, edits, count);
    call.live(object);
    need_view(call, view);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    // A null array is accepted when the count is 0.
    if (count > 0) call.need(edits);
    // The whole array is checked before edits_of makes a record, so one bad range among good ones
    // leaves the object as it was.
    for (int i = 0; i < count; ++i) {
        const ES_VDE_edit_t& e = edits[i];
        if (!(e.start >= 0 && e.end <= 1 && e.start < e.end))
            call.fail(HOST_ERR_BAD_ARGUMENT, "edit range %g to %g", e.start, e.end);
    }
    hdw::ViewEdits& v = hdw::edits_of(object, view);
    v.entries.insert(v.entries.end(), edits, edits + count);
    host::parts::note_change(object);
}

void ES_VDE_modify_entire(unsigned int object, unsigned int view, const ES_VDE_style_t* style, ES_VDE_regen_fn regen) {
    auto call = HOST_ENTRY(object, view, style);
    call.need(style);
    call.live(object);
    need_view(call, view);
    // The style is added as one more entry over the full range and does not replace earlier ones.
    // Fields of -1 let those show through, and a style whose state is erased makes this an erasure
    // like that of ES_VDE_erase_entire.
    hdw::edits_of(object, view).entries.push_back(
        ES_VDE_edit_t{0.0, 1.0, style->color, style->font, style->width, style->state});
    host::parts::note_change(object);
    hdw::regen(regen, object);
}

void ES_VDE_erase_entire(unsigned int object, int mode, unsigned int view, ES_VDE_regen_fn regen) {
    auto call = HOST_ENTRY(object, mode, view);
    call.live(object);
    need_view(call, view);
    if (mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "erase mode %d", mode);
    // Erasing an object that is already erased adds no second entry, but the change is still noted
    // and the callback still runs.
    if (!hdw::erased(object, view))
        hdw::edits_of(object, view).entries.push_back(ES_VDE_edit_t{0.0, 1.0, -1, -1, -1, ES_VDE_STATE_ERASED});
    host::parts::note_change(object);
    hdw::regen(regen, object);
}

int ES_VDE_remove(unsigned int object, int kind, unsigned int view) {
    auto call = HOST_ENTRY(object, kind, view);
    call.live(object);
    need_view(call, view);
    if (kind < ES_VDE_KIND_ALL || kind > ES_VDE_KIND_EDIT) call.fail(HOST_ERR_BAD_ARGUMENT, "kind %d", kind);
    if (!hdw::find_edits(object, view)) return 0;
    std::vector<ES_VDE_edit_t>& entries = hdw::edits_of(object, view).entries;
    const std::size_t before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [kind](const ES_VDE_edit_t& e) {
                                     const bool erasure = e.state == ES_VDE_STATE_ERASED;
                                     // Past the range check there are three kinds: all, erasures,
                                     // or the rest. With three edits and one erasure, they remove
                                     // 4, 1 and 3 entries.
                                     return kind == ES_VDE_KIND_ALL || (kind == ES_VDE_KIND_ERASURE) == erasure;
                                 }),
                  entries.end());
    // The count has to be taken before drop_empty, which may remove the record that the entries
    // reference points into.
    const int n = static_cast<int>(before - entries.size());
    hdw::drop_empty(object);
    if (n > 0) host::parts::note_change(object);
    return n;
}

int ES_VDE_remove_entire(unsigned int object, int mode, unsigned int view, ES_VDE_regen_fn regen) {
    auto call = HOST_ENTRY(object, mode, view);
    call.live(object);
    need_view(call, view);
    const hdw::ViewEdits* v = hdw::find_edits(object, view);
    // With nothing to remove, the call ends here with 0: no change is noted and the callback does
    // not run.
    if (!v || v->entries.empty()) return 0;
    hdw::edits_of(object, view).entries.clear();
    hdw::drop_empty(object);
    host::parts::note_change(object);
    hdw::regen(regen, object);
    return 1;
}

int ES_VDE_is_erased_in_view(unsigned int object, unsigned int view) {
    auto call = HOST_ENTRY(object, view);
    call.live(object);
    need_view(call, view);
    // Looks for an erasing entry only. An object hidden through edits with font 0 still answers 0.
    return static_cast<int>(call.int_out(0, hdw::erased(object, view) ? 1 : 0));
}

int ES_VDG_is_visible_in_view(unsigned int object, unsigned int view) {
    auto call = HOST_ENTRY(object, view);
    const hob::Object& o = call.live(object);
    const hob::Object& v = need_view(call, view);
    int visible = 0;
    const unsigned int own = hdw::own_view(object);
    // Erasure is asked first and wins even in the object's own view. An object that depends on a
    // different view is not visible here, whatever its type.
    if (!hdw::erased(object, view) && (own == 0 || own == view)) {
        if (own == view) {
            visible = 1;
        } else if (o.type == HOST_TYPE_POINT) {
            // Inside a member view's clip; a view without geometry of its
            // own (a modelling view) shows the whole model.
            visible = hdw::has_geometry(view) ? hdw::point_in_view(view, object) : 1;
        } else if (hdw::has_geometry(view)) {
            // A body counts as visible as soon as one curve drawn comes from an edge or face of
            // it. The drawn curves are read before edits and render sets apply, so hidden lines
            // turned off by a render set still count.
            for (const host::drawing::ViewCurve& c : hdw::drawn_curves(view))
                if (c.source == object || (c.source != 0 && ES_solid_ask_body(c.source) == object)) visible = 1;
        } else {
            visible = o.part == v.part && o.type != HOST_TYPE_VIEW && o.type != HOST_TYPE_DRAWING ? 1 : 0;
        }
    }
    return static_cast<int>(call.int_out(0, visible));
}

int ES_VIEW_get_modified_tags(unsigned int view, int mode, unsigned int** objects) {
    auto call = HOST_ENTRY(view, mode, objects);
    call.need(objects);
    const hob::Object& v = need_view(call, view);
    std::vector<unsigned int> out;
    // Two passes fix the order: the view's own part first, then the others. The second pass skips
    // the view's part, so no object is listed twice. Records without entries are not counted as
    // modified.
    for (unsigned int t : hob::objects_of_part(v.part))
        if (const hdw::ViewEdits* e = hdw::find_edits(t, view); e && !e->entries.empty()) out.push_back(t);
    // Objects of other parts (occurrences drawn in the view) come after.
    for (unsigned int t : hob::live_objects())
        if (hob::require(t).part != v.part)
            if (const hdw::ViewEdits* e = hdw::find_edits(t, view); e && !e->entries.empty()) out.push_back(t);
    return hdw::hand_out(out, objects);
}

int ES_VIEW_remove_vmods_process(unsigned int view, int mode, ES_VDE_regen_fn regen) {
    auto call = HOST_ENTRY(view, mode);
    need_view(call, view);
    std::vector<unsigned int> edited;
    // The tags are gathered before anything is removed, so the loops below do not depend on the
    // tables they change.
    for (unsigned int t : hob::live_objects())
        if (const hdw::ViewEdits* e = hdw::find_edits(t, view); e && !e->entries.empty()) edited.push_back(t);
    if (edited.empty()) return 0;
    for (unsigned int t : edited) {
        hdw::edits_of(t, view).entries.clear();
        hdw::drop_empty(t);
        host::parts::note_change(t);
    }
    // The callbacks wait until the edits of all the objects are gone. Called inside the loop
    // above, the first ones would run while other objects in the view still had theirs.
    for (unsigned int t : edited) hdw::regen(regen, t);
    return 1;
}

int es06_(const unsigned int* object) {
    // Arguments arrive by address, as from Fortran. HOST_ENTRY reads them before need has checked
    // the pointers, hence the test for null; the calls below with a trailing underscore do the
    // same.
    auto call = HOST_ENTRY(object ? *object : 0);
    call.need(object);
    call.live(*object);
    return static_cast<int>(call.int_out(0, hdw::dependable_type(*object) ? 1 : 0));
}

// Mode 2 makes the object depend on the view, mode 1 gives it back to the model.
// VDE_convert_to_view and VDE_convert_to_model end here as well.
void pxvwdp_(const int* mode, const unsigned int* view, const unsigned int* object) {
    auto call = HOST_ENTRY(mode ? *mode : 0, view ? *view : 0, object ? *object : 0);
    call.need(mode), call.need(view), call.need(object);
    const hob::Object& o = call.live(*object);
    need_view(call, *view);
    if (*mode != 1 && *mode != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", *mode);
    if (o.type == HOST_TYPE_SOLID || !hdw::dependable_type(*object))
        call.fail(HOST_ERR_WRONG_CLASS, "object %u cannot depend on a view", *object);
    // Asking again for the view the object already depends on is accepted. To go from one view to
    // another it must first go back to the model with mode 1.
    if (*mode == 2) {
        const unsigned int own = hdw::own_view(*object);
        if (own != 0 && own != *view) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u depends on view %u", *object, own);
        // The link to the view and the flag are set together, since own_view and view_dependent_on
        // need both.
        ES_VDG_make_dependent(*object, *view);
        ES_set_view_dependent(*object, 1);
    } else {
        ES_VDG_remove(*object, *view);
        ES_set_view_dependent(*object, 0);
    }
    host::parts::note_change(*object);
}

void es0151_(const unsigned int* view, const int* index, unsigned int* object) {
    auto call = HOST_ENTRY(view ? *view : 0, index ? *index : 0, object);
    call.need(view), call.need(index), call.need(object);
    need_view(call, *view);
    const std::vector<unsigned int> d = hdw::dependents(*view);
    // The index counts from 1, up to the number es0153_ gives; 0 is refused, not taken as the
    // first entry.
    if (*index < 1 || *index > static_cast<int>(d.size())) call.fail(HOST_ERR_BAD_ARGUMENT, "no entry %d", *index);
    *object = d[static_cast<std::size_t>(*index - 1)];
}

void es0152_(const unsigned int* object, unsigned int* view) {
    auto call = HOST_ENTRY(object ? *object : 0, view);
    call.need(object), call.need(view);
    call.live(*object);
    *view = static_cast<unsigned int>(call.int_out(0, hdw::own_view(*object)));
}

void es0153_(const unsigned int* view, int* count) {
    auto call = HOST_ENTRY(view ? *view : 0, count);
    call.need(view), call.need(count);
    need_view(call, *view);
    *count = static_cast<int>(call.int_out(0, static_cast<std::int64_t>(hdw::dependents(*view).size())));
}

void rm310_(const unsigned int* view, const int* index) {
    auto call = HOST_ENTRY(view ? *view : 0, index ? *index : 0);
    call.need(view), call.need(index);
    need_view(call, *view);
    // The list is worked out afresh, so the index means the same entry as in es0151_ as long as
    // nothing changed in between. After a removal, ask es0153_ and es0151_ again instead of going
    // on with old indexes.
    const std::vector<unsigned int> d = hdw::dependents(*view);
    if (*index < 1 || *index > static_cast<int>(d.size())) call.fail(HOST_ERR_BAD_ARGUMENT, "no entry %d", *index);
    const unsigned int o = d[static_cast<std::size_t>(*index - 1)];
    ES_VDG_remove(o, *view);
    ES_set_view_dependent(o, 0);
    host::parts::note_change(o);
}

int VDE_convert_to_model_filter(unsigned int view, unsigned int object) {
    auto call = HOST_ENTRY(view, object);
    need_view(call, view);
    call.live(object);
    return static_cast<int>(call.int_out(0, hdw::view_dependent_on(object, view) ? 1 : 0));
}

int VDE_convert_to_view_filter(unsigned int view, unsigned int object) {
    auto call = HOST_ENTRY(view, object);
    const hob::Object& v = need_view(call, view);
    const hob::Object& o = call.live(object);
    // Tells beforehand whether VDE_convert_to_view would take the object. One that already depends
    // on a view gives 0, even if it is this view.
    const bool ok = o.part == v.part && o.type != HOST_TYPE_SOLID && hdw::dependable_type(object) &&
                    hdw::own_view(object) == 0;
    return static_cast<int>(call.int_out(0, ok ? 1 : 0));
}

void VDE_convert_to_model(unsigned int view, unsigned int object) {
    auto call = HOST_ENTRY(view, object);
    need_view(call, view);
    call.live(object);
    // This check belongs here because mode 1 of pxvwdp_ does not ask whether the object depends on
    // the view.
    if (!hdw::view_dependent_on(object, view))
        call.fail(HOST_ERR_BAD_ARGUMENT, "object %u does not depend on view %u", object, view);
    const int mode = 1;
    pxvwdp_(&mode, &view, &object);
}

void VDE_convert_to_view(unsigned int view, unsigned int object) {
    auto call = HOST_ENTRY(view, object);
    const hob::Object& v = need_view(call, view);
    const hob::Object& o = call.live(object);
    // Stricter than pxvwdp_, which accepts an object already in this view and does not compare the
    // parts. Solids and other unsuitable types are left for pxvwdp_ to refuse.
    if (o.part != v.part || hdw::own_view(object) != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "object %u cannot move to view %u", object, view);
    const int mode = 2;
    pxvwdp_(&mode, &view, &object);
}

void drf_ordinate_add_vw(unsigned int object, unsigned int view, int* status) {
    auto call = HOST_ENTRY(object, view, status);
    call.need(status);
    const hob::Object& o = call.live(object);
    need_view(call, view);
    if (o.type != HOST_TYPE_DIMENSION || o.subtype != hdw::kOrdinateSubtype)
        call.fail(HOST_ERR_WRONG_CLASS, "object %u is no ordinate dimension", object);
    // Looked up with find first, so a view already listed gives status 1 without touching the
    // table or noting a change. Status 0 means the view was added.
    const hdw::Ordinate* r = hdw::ordinates.find(object);
    if (r && std::find(r->views.begin(), r->views.end(), view) != r->views.end()) {
        *status = 1;
        return;
    }
    hdw::ordinates[object].views.push_back(view);
    host::parts::note_change(object);
    *status = static_cast<int>(call.int_out(0, 0));
}

void drf_ordinate_remove_vw(unsigned int object, unsigned int view, int* status) {
    auto call = HOST_ENTRY(object, view, status);
    call.need(status);
    const hob::Object& o = call.live(object);
    need_view(call, view);
    if (o.type != HOST_TYPE_DIMENSION || o.subtype != hdw::kOrdinateSubtype)
        call.fail(HOST_ERR_WRONG_CLASS, "object %u is no ordinate dimension", object);
    const hdw::Ordinate* r = hdw::ordinates.find(object);
    if (!r || std::find(r->views.begin(), r->views.end(), view) == r->views.end()) {
        *status = 1;
        return;
    }
    std::vector<unsigned int>& vs = hdw::ordinates[object].views;
    // The row stays even when its last view goes. It is then saved with a count of 0, from which
    // read_section makes no ordinate row.
    vs.erase(std::remove(vs.begin(), vs.end(), view), vs.end());
    host::parts::note_change(object);
    *status = static_cast<int>(call.int_out(0, 0));
}

}  // extern "C"
