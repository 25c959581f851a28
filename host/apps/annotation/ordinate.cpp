// Ordinate dimensioning (ordinate.h): origins on points of the geometry,
// margins drawn from them and dimensions measured from an origin along a
// margin, measured again whenever their points are evaluated again.
#include "host/apps/annotation/ordinate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/links.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

// Each origin, margin and dimension is a model object with a row in one table, keyed by its tag
// and tied to the others by tags. The creation calls check their arguments in a fixed order, then
// build the object and its row under a snapshot. An origin must exist before a margin or dimension
// can refer to it. A reevaluation listener measures dimensions again when their own point or their
// origin's moves, while a margin's line is worked out each time it is read. ordcom_ remembers the
// last dimension's origin and margin so that the next one can continue from them.
ORD_parms_t ordcom_ = {0, 0, 0};

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using P3 = std::array<double, 3>;

// These numbers go into the part file and out through OrdinateView, where margins.cpp compares the
// kind with 2, so they must keep their values.
constexpr int kOrigin = 1, kMargin = 2, kDimension = 3;
// Serves both as the smallest usable view scale and as the distance under which two margin offsets
// count as equal.
constexpr double kTiny = 1e-9;
constexpr const char* kOriginName = "ORIGIN";

// One row type serves all three kinds; fields that a kind does not use keep their defaults and are
// still saved. Kind 0 marks a row that was never filled, which ordinate() reports as not found.
struct Ordinate {
    int kind = 0;
    tag_t origin = 0, margin = 0, view = 0;  // what it hangs on (an origin: its view)
    // origin
    int display = 1, named = 0, origin_kind = 1;
    // margin and dimension: 0 horizontal, 1 vertical
    int direction = 0;
    // margin
    int style = 1;
    // Both are drawing lengths, added to sheet coordinates without the view's scale. The offset
    // may be negative, the length must be above 0.
    double offset = 0, length = 0;
    // dimension
    int leader = 0, place = 0;
    P3 text_origin{0, 0, 0};
    // Kept apart from the shown text so that a new measurement knows whether it may replace that
    // text.
    std::string main;  // given at creation; empty: the value
    std::vector<std::string> appended;
    double value = 0;
    std::string text;  // the main text as shown
};
host::TagTable<Ordinate> table("ordinate objects");

// ordcom_ is a plain global outside the table, so it needs its own reset; otherwise a continued
// dimension could pick up tags from before the host reset.
void reset_parms() { ordcom_ = ORD_parms_t{0, 0, 0}; }
const bool parms_reset = (host::register_service_reset("ordinate parameters", reset_parms), true);

const bool kinds_known =
    (host::part_rules::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MARGIN, 0, 0, "ENTS ORDN"), true);

// The gate for tags given by callers or stored in other rows: null for 0, a dead object, an object
// without a row or a row of another kind. Stored tags may outlive their object, so they are looked
// up through here again at each use.
const Ordinate* row(tag_t t, int kind) {
    if (t == 0 || !objects::is_alive(t)) return nullptr;
    const Ordinate* o = table.find(t);
    return o && o->kind == kind ? o : nullptr;
}

bool is_view(tag_t v) {
    const objects::Object* o = v != 0 && objects::is_alive(v) ? objects::find(v) : nullptr;
    return o && o->type == HOST_TYPE_VIEW;
}

// The drawing length of a model unit in the view.
double scale_of(tag_t view) {
    // Without a live view the scale is 1, so values are then plain drawing lengths.
    if (!is_view(view)) return 1;
    const auto a = host::drawing::view_point_to_sheet(view, {0, 0});
    const auto b = host::drawing::view_point_to_sheet(view, {1, 0});
    // Measured from two mapped points, so a rotated view gives the same result: if (0,0) maps to
    // (100,50) and (1,0) to (100,50.5), the scale is 0.5.
    const double s = std::hypot(b[0] - a[0], b[1] - a[1]);
    // measure() divides by this result, so a view that collapses the unit step must not yield
    // zero.
    return s > kTiny ? s : 1;
}

// ---- associations in the interface's numbering ----

bool is_curve(const objects::Object& o) {
    return o.type == HOST_TYPE_LINE || o.type == HOST_TYPE_ARC || o.type == HOST_TYPE_CONIC ||
           o.type == HOST_TYPE_SPLINE || (o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_EDGE);
}

bool is_circle(tag_t t, const objects::Object& o) {
    // An arc entity is accepted by its type alone; an edge must be asked of the kernel, because
    // its type does not tell its shape. The circle's data is not used here, only whether there is
    // one.
    if (o.type == HOST_TYPE_ARC) return true;
    if (o.type != HOST_TYPE_SOLID || o.subtype != HOST_SUBTYPE_EDGE) return false;
    double c[3], axis[3], x[3], r = 0, range[2];
    return host::kernel::edge_circle_of(t, c, axis, x, &r, range);
}

// Kept apart from the status codes because origins and dimensions report the same two failures
// under different numbers.
enum class Denotes { point, no_point, bad_type };

// The host association of the interface's association type, and whether
// the object gives that point.
Denotes to_assoc(tag_t object, tag_t view, int type, int modifier, AssocSpec& out) {
    // The type is judged before the object, so a bad type is reported even when the object is dead
    // as well.
    if (type < 1 || type > 3) return Denotes::bad_type;
    // A modifier outside 0 to 100 counts as a bad type, not as a missing point, and is refused for
    // point objects too.
    if (type == 3 && (modifier < 0 || modifier > 100)) return Denotes::bad_type;
    if (object == 0 || !objects::is_alive(object)) return Denotes::no_point;
    const objects::Object& o = objects::require(object);
    out = AssocSpec{};
    out.object = object, out.view = view;
    // A point has only one place to give, so each of the three types leads to the same host
    // association and the modifier is dropped.
    const bool point = o.type == HOST_TYPE_POINT || (o.type == HOST_TYPE_NOTE && o.subtype == HOST_SUBTYPE_DRAFT_POINT);
    if (point) {
        out.type = 6;
        return Denotes::point;
    }
    switch (type) {
        case 1:
            if (!is_curve(o)) return Denotes::no_point;
            // Only modifier 2 selects the host's modifier 1; every other value, 0 and 1 included,
            // falls to modifier 0.
            out.type = 6, out.modifier = modifier == 2 ? 1 : 0;
            return Denotes::point;
        case 2:
            if (!is_circle(object, o)) return Denotes::no_point;
            out.type = 8;
            return Denotes::point;
        default:
            if (!is_curve(o)) return Denotes::no_point;
            out.type = 10, out.modifier = modifier;
            return Denotes::point;
    }
}

// ---- measuring ----

P3 origin_point(tag_t origin) {
    P3 p{0, 0, 0};
    assoc_point(origin, 1, p);
    return p;
}

// The margin's ends on the drawing: from level with its origin, across its
// direction by the offset, the length long.
std::array<double, 6> margin_line(const Ordinate& m) {
    // With the origin at (10,20), offset 5 and length 40, a horizontal margin runs from (10,25) to
    // (50,25) and a vertical one from (15,20) to (15,60). Nothing is stored, so a moved origin
    // moves its margins without any update step.
    const P3 o = origin_point(m.origin);
    if (m.direction == 0) return {o[0], o[1] + m.offset, 0, o[0] + m.length, o[1] + m.offset, 0};
    return {o[0] + m.offset, o[1], 0, o[0] + m.offset, o[1] + m.length, 0};
}

std::string number(double v, const NumberLook& look) {
    return format_number(v, look.decimals, look.decimal_point == 2);
}

// Measures the dimension from its origin along its direction; its text
// and extension line follow.
void measure(tag_t t, Ordinate& d) {
    // Both points are sheet coordinates and the value is the distance along one axis only, brought
    // back to model units. An origin at x 10 and a point at x 30 in a view of scale 0.5 give 20 /
    // 0.5 = 40.
    const P3 o = origin_point(d.origin);
    P3 p{0, 0, 0};
    // When the point cannot be evaluated, the last value, text and extension line stay as they
    // were.
    if (!assoc_point(t, 1, p)) return;
    // The axis measured along: 0 is x for a horizontal dimension, 1 is y for a vertical one. The
    // other axis, 1 - axis, is the one the extension line runs along.
    const int axis = d.direction == 1 ? 1 : 0;
    d.value = std::abs(p[axis] - o[axis]) / scale_of(d.view);
    const NumberLook look = number_look(t);
    const objects::Object* self = objects::find(t);
    // The value itself stays in model units; only its printed form is converted to the dimension's
    // linear units. A main text given at creation is shown in its place, though the value is still
    // kept up to date.
    d.text = d.main.empty() ? number(self ? in_linear_units(d.value, look.linear_units, self->part) : d.value, look)
                            : d.main;
    // The extension line: from the point across to the margin (to the
    // origin's level without one).
    double level = o[1 - axis];
    // With the origin at y 20, a margin offset of 5 and a point at (30,60), the line of a
    // horizontal dimension runs from (30,60) to (30,25). A margin deleted since gives no row, and
    // the line then ends at y 20.
    if (const Ordinate* m = row(d.margin, kMargin)) level += m->offset;
    P3 foot = p;
    foot[1 - axis] = level;
    LineSpec l;
    l.from = 1;
    l.ends = {p[0], p[1], p[2], foot[0], foot[1], 0};
    set_blocks(t, {l}, {});
}

void remeasure(tag_t t) {
    if (!row(t, kDimension)) return;
    // Works on a copy and writes it back at the end, so no reference into the table is held while
    // measure() calls other services.
    Ordinate d = *table.find(t);
    measure(t, d);
    table[t] = std::move(d);
}

// An evaluated origin takes its dimensions along; an evaluated dimension
// measures again.
void follow(tag_t t) {
    // Runs for every annotation evaluated again, so objects without a row are passed over at once.
    // That includes a dimension still being built, whose row is stored only after its first
    // measurement.
    const Ordinate* o = table.find(t);
    if (!o || !objects::is_alive(t)) return;
    if (o->kind == kDimension) return remeasure(t);
    if (o->kind != kOrigin) return;
    // An origin keeps no list of its dimensions, so they are found by searching the annotations of
    // its part. Dimensions are created in their origin's part, which makes that search enough.
    for (tag_t a : annotations_of(objects::require(t).part))
        if (const Ordinate* d = row(a, kDimension); d && d->origin == t) remeasure(a);
}
const bool listening = (add_reevaluation_listener(follow), true);

// The text queries read an ordinate dimension as a dimension.
bool read_as_dimension(tag_t t, DimensionView& v) {
    const Ordinate* d = row(t, kDimension);
    if (!d) return false;
    v.subtype = ORD_SUBTYPE_DIMENSION;
    v.value = d->value;
    v.text = d->text;
    v.appended = d->appended;
    v.origin = d->text_origin;
    return true;
}
const bool reader_added = (add_dimension_reader(read_as_dimension), true);


// Builds under a snapshot: a failure (result or error) leaves nothing made.
template <class Make>
int made_whole(Make&& make) {
    // The snapshot is taken before anything is built, so an exception halfway, say in measuring,
    // removes the new object too. The exception then goes on to the caller. Argument checks belong
    // before this call, where there is nothing to undo yet.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        const int r = make();
        if (r != ORD_OK) host::restore_model(before);
        return r;
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// The live margins of an origin.
std::vector<tag_t> margins_of(tag_t origin) {
    // Goes through the margins of all parts; the stored origin tag alone picks the right ones.
    std::vector<tag_t> out;
    for (tag_t t : objects::objects_of_type(HOST_TYPE_MARGIN))
        if (const Ordinate* m = row(t, kMargin); m && m->origin == origin) out.push_back(t);
    return out;
}

// ---- creation ----

int create_dimension(const Call& call, tag_t origin, tag_t margin, tag_t object, tag_t view, int assoc_type,
                     int modifier, double text_x, double text_y, int direction, int leader, TEXT_p_t main_text,
                     int n_lines, TEXT_p_t* lines, int place, int reserved, tag_t* out) {
    // An origin of 0 continues the last dimension, and its margin is then taken along in place of
    // the one passed in. The remembered tags pass the same checks below as given ones, so a
    // deleted origin ends in ORD_DIM_NO_ORIGIN.
    if (origin == 0 && ordcom_.continued == 1) origin = ordcom_.origin, margin = ordcom_.margin;
    if (!row(origin, kOrigin)) return ORD_DIM_NO_ORIGIN;
    const Ordinate* m = nullptr;
    if (margin != 0) {
        m = row(margin, kMargin);
        if (!m) return ORD_DIM_NO_MARGIN;
        // The extension line adds the margin's offset to this origin's level, which makes sense
        // only when the margin hangs on the same origin.
        if (m->origin != origin) return ORD_DIM_OTHER_ORIGIN;
    }
    // The dimension always takes the origin's view; the view argument is merely checked against
    // it, and 0 is accepted. Distances between sheet points of two views would mean nothing.
    const tag_t origin_view = table.find(origin)->view;
    if (view != 0 && !is_view(view)) return ORD_DIM_NOT_A_VIEW;
    if (view != 0 && view != origin_view) return ORD_DIM_OTHER_VIEW;
    AssocSpec a;
    const Denotes denotes = to_assoc(object, origin_view, assoc_type, modifier, a);
    if (denotes == Denotes::bad_type) return ORD_DIM_BAD_ASSOC;
    if (denotes == Denotes::no_point) return ORD_DIM_NO_POINT;
    // Direction -1 means "as the margin", so it is refused when no margin is given.
    if (direction < -1 || direction > 1 || (direction == -1 && !m)) return ORD_DIM_BAD_DIRECTION;
    if (!std::isfinite(text_x) || !std::isfinite(text_y)) return ORD_DIM_BAD_POSITION;
    if (n_lines < 0 || (n_lines > 0 && !lines)) return ORD_DIM_BAD_TEXTS;
    if (leader != 0 && leader != 1) return ORD_DIM_BAD_LEADER;
    if (place < 0 || place > 3 || reserved != 0) return ORD_DIM_BAD_PLACE;

    Ordinate d;
    d.kind = kDimension;
    d.origin = origin, d.margin = margin, d.view = origin_view;
    d.direction = direction == -1 ? m->direction : direction;
    d.leader = leader, d.place = place;
    d.text_origin = {text_x, text_y, 0};
    if (main_text) d.main = text_chars(call, main_text);
    // A null line raises an error through the call instead of returning a status; nothing has been
    // built at this point.
    for (int i = 0; i < n_lines; ++i) d.appended.push_back(text_chars(call, call.need(lines[i], "an appended line")));
    return made_whole([&] {
        AnnotationSpec spec;
        spec.type = HOST_TYPE_DIMENSION, spec.subtype = ORD_SUBTYPE_DIMENSION;
        spec.part = objects::require(origin).part;
        spec.origin = d.text_origin;
        spec.views = {origin_view};
        spec.assocs = {a};
        const tag_t t = build(spec);
        // The object must exist first, since its point and number look are asked by its tag. The
        // row is stored afterwards, with the value and text already filled in.
        measure(t, d);
        table[t] = std::move(d);
        // Set last, so a dimension that failed does not become the one to continue from. Margin 0
        // is remembered as well: the next continued dimension then has none either.
        ordcom_ = ORD_parms_t{1, origin, margin};
        *out = t;
        return ORD_OK;
    });
}

int create_origin(tag_t object, int assoc_type, int modifier, tag_t view, int display, int named, int kind,
                  tag_t* out) {
    if (!is_view(view)) return ORD_ORG_NO_VIEW;
    AssocSpec a;
    const Denotes denotes = to_assoc(object, view, assoc_type, modifier, a);
    if (denotes == Denotes::bad_type) return ORD_ORG_BAD_ASSOC;
    if (denotes == Denotes::no_point) return ORD_ORG_NO_POINT;
    if (display < 1 || display > 4) return ORD_ORG_BAD_DISPLAY;
    if (named != 0 && named != 1) return ORD_ORG_BAD_NAME_FLAG;
    if (kind < 1 || kind > 2) return ORD_ORG_BAD_KIND;
    return made_whole([&] {
        AnnotationSpec spec;
        spec.type = HOST_TYPE_DIMENSION, spec.subtype = ORD_SUBTYPE_ORIGIN;
        // The origin goes into the view's part, which need not be the part of the object it is
        // placed on.
        spec.part = objects::require(view).part;
        spec.views = {view};
        spec.assocs = {a};
        const tag_t t = build(spec);
        Ordinate o;
        o.kind = kOrigin;
        o.view = view, o.display = display, o.named = named, o.origin_kind = kind;
        table[t] = o;
        if (named == 1) objects::set_name(t, kOriginName);
        *out = t;
        return ORD_OK;
    });
}

int create_margin(int direction, int style, tag_t origin, tag_t view, double offset, double length, int reserved,
                  tag_t* out) {
    if (direction != 0 && direction != 1) return ORD_MRG_BAD_DIRECTION;
    const Ordinate* o = row(origin, kOrigin);
    if (!o) return ORD_MRG_NO_ORIGIN;
    if (view != 0 && view != o->view) return ORD_MRG_OTHER_VIEW;
    if (!std::isfinite(offset)) return ORD_MRG_BAD_OFFSET;
    if (style != 1 && style != 2) return ORD_MRG_BAD_STYLE;
    if (!std::isfinite(length) || !(length > 0)) return ORD_MRG_BAD_LENGTH;
    if (reserved != 0) return ORD_MRG_RESERVED;
    // A duplicate has the same direction and offset on the same origin; length and style do not
    // count. Beside a horizontal margin at offset 10, another at 10 is refused even if longer,
    // while a vertical one at 10 is allowed.
    for (tag_t t : margins_of(origin)) {
        const Ordinate& m = *table.find(t);
        if (m.direction == direction && std::abs(m.offset - offset) < kTiny) return ORD_MRG_DUPLICATE;
    }
    // Copied out so that the row pointer is not needed once the new margin's row goes into the
    // table.
    const tag_t o_view = o->view;
    return made_whole([&] {
        // A margin is a bare entity without associations of its own, so the reevaluation listener
        // does nothing for it; its origin tag is its only tie to the geometry.
        const tag_t t = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_MARGIN, 0, objects::require(origin).part});
        Ordinate m;
        m.kind = kMargin;
        m.origin = origin, m.view = o_view;
        m.direction = direction, m.style = style, m.offset = offset, m.length = length;
        table[t] = m;
        *out = t;
        return ORD_OK;
    });
}

// ---- part files ---------------------------------------------------------------
//
// "ORDN": one row per ordinate object: i32 kind, the origin, margin and view
// (object numbers), i32 display, named, origin kind, direction, style,
// leader, place, f64 offset, length, text origin (3), the main text as
// given, the appended lines (count, strings), f64 value, the text as shown.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Fields must be written in the order read_section takes them; a new field needs a change in
    // both and in the minimum row size there.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (objects::is_alive(t) && table.find(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& w, tag_t t) {
        const Ordinate& o = *table.find(t);
        w.i32(o.kind);
        // A reference to an object that is dead or not part of this save is written as 0, which
        // reads back as none.
        for (tag_t r : {o.origin, o.margin, o.view})
            w.u32(r != 0 && objects::is_alive(r) && ctx.written(r) ? ctx.index(r) : 0u);
        for (int v : {o.display, o.named, o.origin_kind, o.direction, o.style, o.leader, o.place}) w.i32(v);
        w.f64(o.offset), w.f64(o.length);
        for (double v : o.text_origin) w.f64(v);
        w.str(o.main);
        w.u32(static_cast<std::uint32_t>(o.appended.size()));
        for (const std::string& l : o.appended) w.str(l);
        w.f64(o.value);
        w.str(o.text);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and reach the table only after the whole section has been read, so a
    // format error leaves the table as it was.
    std::vector<std::pair<tag_t, Ordinate>> read;
    // The sum is the smallest row, 104 bytes: kind, three references, seven integers, two reals,
    // the text origin, then the value and the length or count words of the empty texts.
    pf::read_rows(in, ctx, {"ordinate objects", 4 + 12 + 28 + 16 + 24 + 4 + 4 + 8 + 4, false},
                  [&](tag_t t, pf::Reader& r) {
                      auto real = [&] {
                          const double v = r.f64();
                          if (!std::isfinite(v)) throw pf::FormatError("an ordinate value is not finite");
                          return v;
                      };
                      Ordinate o;
                      o.kind = r.i32();
                      if (o.kind < kOrigin || o.kind > kDimension) throw pf::FormatError("an ordinate object's kind");
                      const objects::Object& obj = objects::require(t);
                      // Origins and dimensions share one object type and differ only in the row's
                      // kind; margins have a type of their own.
                      const bool type_ok = o.kind == kMargin ? obj.type == HOST_TYPE_MARGIN
                                                             : obj.type == HOST_TYPE_DIMENSION;
                      if (!type_ok) throw pf::FormatError("an ordinate row of another object");
                      for (tag_t* p : {&o.origin, &o.margin, &o.view}) {
                          const std::uint32_t i = r.u32();
                          *p = i == 0 ? 0 : ctx.tag_of(i);
                      }
                      if (o.view != 0 && objects::require(o.view).type != HOST_TYPE_VIEW)
                          throw pf::FormatError("an ordinate object's view");
                      for (int* p : {&o.display, &o.named, &o.origin_kind, &o.direction, &o.style, &o.leader, &o.place})
                          *p = r.i32();
                      if (o.direction != 0 && o.direction != 1) throw pf::FormatError("an ordinate direction");
                      o.offset = real(), o.length = real();
                      for (double& v : o.text_origin) v = real();
                      o.main = r.str();
                      const std::uint32_t n = r.u32();
                      // Each string takes at least its 4-byte length, so a count above a quarter
                      // of the bytes left cannot be true. Tested before the resize, so a damaged
                      // count does not cause a huge allocation.
                      if (n > r.left() / 4) throw pf::FormatError("an ordinate dimension's appended line count");
                      o.appended.resize(n);
                      for (std::string& l : o.appended) l = r.str();
                      o.value = real();
                      o.text = r.str();
                      read.emplace_back(t, std::move(o));
                  });
    for (auto& [t, o] : read) table[t] = std::move(o);
}

const bool section_registered = (pf::register_section({{'O', 'R', 'D', 'N'}, write_section, read_section}), true);

}  // namespace

// An unknown or dead tag gives a view with found false, not an error. Value and text are those of
// the last measurement, while a margin's line and the points are evaluated at the time of the
// call.
OrdinateView ordinate(unsigned int t) {
    OrdinateView v;
    if (t == 0 || !objects::is_alive(t)) return v;
    const Ordinate* o = table.find(t);
    if (!o || o->kind == 0) return v;
    v.found = true;
    v.kind = o->kind;
    v.origin = o->origin, v.margin = o->margin, v.view = o->view;
    v.direction = o->direction;
    v.offset = o->offset, v.length = o->length;
    v.display = o->display, v.named = o->named, v.origin_kind = o->origin_kind;
    v.value = o->value, v.text = o->text, v.appended = o->appended;
    if (o->kind == kMargin) v.line = margin_line(*o);
    if (o->kind == kOrigin) v.point = origin_point(t);
    if (o->kind == kDimension) assoc_point(t, 1, v.point);
    return v;
}

}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

// When the call supplies a status itself, that status and its output are handed back and nothing
// is created. Otherwise the output is written only on ORD_OK, so after another code it still holds
// what the caller put there.
int drf_Ordinate_CreateDimension(unsigned int origin, unsigned int margin, unsigned int object, unsigned int view,
                                 int assoc_type, int modifier, double text_x, double text_y, int direction,
                                 int leader, TEXT_p_t main_text, int n_lines, TEXT_p_t* lines, int place,
                                 int reserved, unsigned int* dimension) {
    auto call = HOST_ENTRY(origin, margin, object, dimension);
    call.need(dimension, "the dimension output");
    int status;
    if (call.status(status)) {
        *dimension = static_cast<unsigned int>(call.int_out(0, *dimension));
        return status;
    }
    return han::create_dimension(call, origin, margin, object, view, assoc_type, modifier, text_x, text_y, direction,
                                 leader, main_text, n_lines, lines, place, reserved, dimension);
}

int drf_Ordinate_CreateOrigin(unsigned int object, int unused, int assoc_type, int modifier, unsigned int view,
                              int display, int named, int kind, unsigned int* origin) {
    auto call = HOST_ENTRY(object, assoc_type, view, origin);
    (void)unused;
    call.need(origin, "the origin output");
    int status;
    if (call.status(status)) {
        *origin = static_cast<unsigned int>(call.int_out(0, *origin));
        return status;
    }
    return han::create_origin(object, assoc_type, modifier, view, display, named, kind, origin);
}

int drf_Ordinate_CreateMargin(int direction, int style, unsigned int origin, unsigned int view, double offset,
                              double length, int reserved, int flag, unsigned int* margin) {
    auto call = HOST_ENTRY(direction, origin, view, margin);
    (void)flag;
    call.need(margin, "the margin output");
    int status;
    if (call.status(status)) {
        *margin = static_cast<unsigned int>(call.int_out(0, *margin));
        return status;
    }
    return han::create_margin(direction, style, origin, view, offset, length, reserved, margin);
}

}  // extern "C"
