// The drafting service (host/apps/drawing/drawings.h).
#include "host/apps/drawing/drawings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/row_fields.h"
#include "host/store/parts/parts.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// Longest name that name_ok accepts, in characters, counting an '@' and its digits where those are
// allowed.
constexpr std::size_t kMaxName = 30;
// Millimetres in an inch. DWG_set_parms multiplies by it when going to units 2, so units 1 are
// inches and units 2 millimetres.
constexpr double kInch = 25.4;

// The values are written to part files as the first byte of a row, so existing ones have to keep
// their numbers.
enum Kind : int { kNone = 0, kDrawing = 1, kView = 2, kLayout = 3, kAnnotation = 4, kCurveGroup = 5 };

// One record type serves all kinds of drafting object. The kind says which group of fields counts;
// the others keep their defaults. Reading through rec(), which checks the kind, keeps a view from
// being taken for a drawing.
struct Record {
    int kind = kNone;
    // drawing
    double size[2] = {0, 0};
    // Numerator and denominator: {1, 2} gives associative views the scale 0.5.
    double scale[2] = {1, 1};
    int units = 2;
    int projection = 1;
    std::string text;
    DWG_plot_data_t plot{};
    bool has_plot = false;
    tag_t sheet = 0;
    // view
    int type = 0;
    // 0 gives a member view of the current drawing a sequence number, 1 takes it away; see
    // sequence_of.
    int state = 0;
    // Where the view's origin lies on the sheet, in the drawing's units. It is converted when
    // those units change.
    double ref[2] = {0, 0};
    // Minimum and maximum of X, then minimum and maximum of Y.
    double clip[4] = {0, 0, 0, 0};
    double view_scale = 1.0;
    // When set, DWG_set_parms overwrites view_scale with the drawing's scale.
    bool assoc_scale = false;
    int thread_method = 0;
    double thread_pitch = 0.0;
    std::vector<tag_t> sets[2];  // non-sectioned (0) and sectioned (1) components
    // layout
    std::vector<tag_t> views;
    // The layout's work view. make_canned and DSS_VIEW_change_work_view see to it that it is also
    // in views.
    tag_t work = 0;
    // curve group: the curves in `views`, its type and subtype
    int group_type = 0, group_subtype = 0;
    // annotation
    tag_t of_view = 0;
    double pos[2] = {0, 0};
};
host::TagTable<Record> records("drafting records");

// The remembered drawing lets the display go to the modelling layout and come back. The tag can be
// that of a drawing deleted since, so users check it with rec() first.
struct Display {
    int state = 1;             // 1 modelling, 2 drawing
    tag_t layout_drawing = 0;  // the drawing the layout showed last
};
Display& display() { return model_state<Display>("drafting display"); }

// Set through DWG_set_parms with drawing 0. DWG_create_drawing takes the text from here; size,
// scale, units and projection come as its own arguments.
struct Defaults {
    double size[2] = {297, 420};
    double scale[2] = {1, 1};
    int units = 2, projection = 1;
    std::string text;
};
Defaults& defaults() { return model_state<Defaults>("drawing defaults"); }

DisplayLog& dlog() { return service_state<DisplayLog>("drafting display log"); }

// Calls the three accessors once during static initialisation, so that their state is set up at
// start-up and not at some first use later.
const bool registered = (display(), defaults(), dlog(), true);
const OM_class_t kCurveGroupClass = objects::register_class("DRAFT_CURVE_GROUP", OM_CLASS_OBJECT);
const bool kinds_known = (part_rules::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_LAYOUT, 0, 0, "ENTS DRAF"),
                          part_rules::register_known_kind(kCurveGroupClass, 0, 0, 0, "DRAF"), true);

// Shorter side first, as in Record::size, where size[0] bounds Y and size[1] bounds X. Metric rows
// are ISO A0 to A4 in millimetres, English rows are in inches; the row number is the code that
// DRAW_get_std_dims takes.
const double kMetric[5][2] = {{841, 1189}, {594, 841}, {420, 594}, {297, 420}, {210, 297}};
const double kEnglish[8][2] = {{8.5, 11}, {11, 17}, {17, 22}, {22, 34}, {34, 44}, {28, 40}, {28, 44}, {34, 55}};

// A standard view: its name and the X, Y and Z axes of the view in model space, one per row.
struct Canned {
    const char* name;
    double rows[9];
};
// 1/sqrt(2) and 1/sqrt(3), the components of the unit vectors in the isometric view.
const double kS = 0.7071067811865476, kT = 0.5773502691896258;
// In each entry the third row is the cross product of the first two, so the axes are right-handed:
// FRONT has X (1,0,0) and Y (0,0,1), which gives (0,-1,0). read_section and VIEW_is_canned
// recognise these views by name, so changing a name here cuts off views in parts already saved.
const Canned kCanned[] = {
    {"TOP", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"FRONT", {1, 0, 0, 0, 0, 1, 0, -1, 0}},
    {"RIGHT", {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    {"BACK", {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {"BOTTOM", {1, 0, 0, 0, -1, 0, 0, 0, -1}},
    {"LEFT", {0, -1, 0, 0, 0, 1, -1, 0, 0}},
    {"TFR-ISO", {kS, kS, 0, -0.4082482904638631, 0.4082482904638631, 0.8164965809277261, kT, -kT, kT}},
    {"TFR-TRI",
     {0.7660444431189780, 0.6427876096865394, 0, -0.3213938048432697, 0.3830222215594890, 0.8660254037844386,
      0.5566703992264194, -0.6634139481689384, 0.5}},
};
// Names from kCanned. make_canned takes the first as the work view.
const char* const kShown[] = {"TFR-ISO", "TOP", "FRONT", "RIGHT"};  // the work view first
constexpr const char* kLayoutName = "L1";

// Both values have to be finite and above 0. Comparisons alone would let infinity through.
bool finite_pos(const double v[2]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && v[0] > 0 && v[1] > 0; }

// The usual way to read a record: null when there is none, when it is of another kind or when the
// object is dead.
const Record* rec(tag_t t, int kind) {
    const Record* r = records.find(t);
    return r && r->kind == kind && objects::is_alive(t) ? r : nullptr;
}

// Raises unless the tag is a live drawing with a drafting record. Entry points that call this
// first may dereference rec(drawing, kDrawing) without a null check.
const objects::Object& need_drawing(const Call& call, tag_t d) {
    const objects::Object& o = call.live_of_type(d, HOST_TYPE_DRAWING);
    if (!rec(d, kDrawing)) call.fail(HOST_ERR_WRONG_CLASS, "drawing %u has no drafting data", d);
    return o;
}
const objects::Object& need_view(const Call& call, tag_t v) { return call.live_of_type(v, HOST_TYPE_VIEW); }

// A view without a drafting record falls back on the subtype of its object. The tag has to be
// live, as require is used for it.
int view_type(tag_t v) {
    if (const Record* r = rec(v, kView)) return r->type;
    return objects::require(v).subtype;
}

// The link between the two is stored with the drawing, so the way back from a sheet view is a
// search through the drawings. Views that are no sheet give 0.
tag_t drawing_of_sheet(tag_t v) {
    if (!rec(v, kView) || rec(v, kView)->type != HOST_VIEW_TYPE_SHEET) return 0;
    for (tag_t t : objects::objects_of_type(HOST_TYPE_DRAWING))
        if (const Record* r = rec(t, kDrawing); r && r->sheet == v) return t;
    return 0;
}

// The member views of the drawing in the order of the relation.
std::vector<tag_t> members(tag_t drawing) {
    std::vector<tag_t> out;
    entity::attrs(drawing);
    for (tag_t m : entity::members_of(drawing)) {
        // The relation also holds the sheet view, which DWG_create_drawing adds as a member, so it
        // is sorted out here along with dead entries and objects that are no views.
        if (!objects::is_alive(m) || objects::require(m).type != HOST_TYPE_VIEW) continue;
        if (view_type(m) == HOST_VIEW_TYPE_SHEET) continue;
        out.push_back(m);
    }
    return out;
}

tag_t current_drawing() { return DWG_ask_current_drawing(); }

// Declared ahead because show() needs it and the definition further down relies on make_canned.
tag_t layout_of_work_part();

// The display shows the drawing (0: the modelling layout of the work part).
void show(tag_t drawing) {
    host::views::set_current_drawing(drawing);
    // A drawing and a modelling layout are not current together: showing a drawing sets the layout
    // to 0, showing 0 brings back the layout of the work part and makes it if need be.
    host::layout::set_current(drawing != 0 ? 0 : layout_of_work_part());
}

// An empty name for a tag that is not found, rather than an error.
std::string name_of(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o ? o->name : std::string();
}

void set_name(tag_t t, const std::string& name) { objects::set_name(t, name); }

tag_t root_part() { return CONTEXT_ask_root_part(); }

// Returns the part's layout if it has one, so it can be called again without doubling anything.
// Otherwise it makes the eight standard views and the layout L1 that shows four of them.
tag_t make_canned(tag_t part) {
    tag_t layout = 0;
    for (tag_t t : objects::objects_of_part(part))
        if (rec(t, kLayout)) return t;
    std::vector<std::pair<std::string, tag_t>> made;
    // A view needs all of this before use: the name, the record, its type in the layout service
    // and its orientation.
    for (const Canned& c : kCanned) {
        const tag_t v = entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_VIEW, 0, part});
        set_name(v, c.name);
        Record r;
        r.kind = kView;
        r.type = HOST_VIEW_TYPE_MODELLING;
        records[v] = r;
        host::layout::set_view_type(v, r.type);
        const double origin[3] = {0, 0, 0};
        host::hidden_lines::orient_view(v, c.rows, origin);
        made.emplace_back(c.name, v);
    }
    layout = entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LAYOUT, 0, part});
    set_name(layout, kLayoutName);
    Record l;
    l.kind = kLayout;
    // The outer loop runs over kShown, so the layout holds TFR-ISO, TOP, FRONT, RIGHT in that
    // order although kCanned lists TOP first. The work view below is the front of that list.
    for (const char* n : kShown)
        for (const auto& [name, v] : made)
            if (name == n) l.views.push_back(v);
    l.work = l.views.front();
    records[layout] = l;
    host::layout::set_current(layout);
    host::layout::set_views(layout, l.views);
    return layout;
}

// The modelling layout is made on first demand, so even a query that comes through here can add
// views and a layout to the work part. Gives 0 without a work part.
tag_t layout_of_work_part() {
    const tag_t part = CONTEXT_ask_work_part();
    if (part == 0) return 0;
    for (tag_t t : objects::objects_of_part(part))
        if (rec(t, kLayout)) return t;
    return make_canned(part);
}

// With a drawing current, its sheet view is 1 and the members count from 2. Without one, the
// number is the view's place in the modelling layout, from 1. 0 means not shown.
int sequence_of(tag_t view) {
    if (view == 0 || !objects::is_alive(view)) return 0;
    const tag_t d = current_drawing();
    if (d != 0) {
        const Record* dr = rec(d, kDrawing);
        if (!dr) return 0;
        if (view == dr->sheet) return 1;
        const std::vector<tag_t> m = members(d);
        for (std::size_t i = 0; i < m.size(); ++i)
            if (m[i] == view) {
                const Record* vr = rec(view, kView);
                // A member in state 1 gives 0 but keeps its place in the count: with members A, B,
                // C and B in state 1 the numbers are 2, 0 and 4.
                return vr && vr->state == 0 ? static_cast<int>(i) + 2 : 0;
            }
        return 0;
    }
    const tag_t l = layout_of_work_part();
    const Record* lr = rec(l, kLayout);
    if (!lr) return 0;
    for (std::size_t i = 0; i < lr->views.size(); ++i)
        if (lr->views[i] == view) return static_cast<int>(i) + 1;
    return 0;
}

// The sheet view while a drawing is current, otherwise the work view of the modelling layout if it
// is still alive; else 0.
tag_t work_view() {
    const tag_t d = current_drawing();
    if (d != 0) {
        const Record* dr = rec(d, kDrawing);
        return dr ? dr->sheet : 0;
    }
    const Record* lr = rec(layout_of_work_part(), kLayout);
    return lr && objects::is_alive(lr->work) ? lr->work : 0;
}

// These arguments come with a separate length and need no terminator. A negative length counts as
// 0.
std::string text_arg(const char* name, const int* length) {
    const int n = std::max(0, *length);
    return std::string(name, static_cast<std::size_t>(n));
}

// Letters, digits, '_', '-' and '.' are allowed. With option 2 an '@' followed by digits may end
// the name: "SHEET@12" passes then and fails with other options, while "@1" and "A@" fail either
// way.
bool name_ok(std::string_view n, int option) {
    if (n.empty() || n.size() > kMaxName) return false;
    std::size_t end = n.size();
    if (option == 2) {
        const std::size_t at = n.find('@');
        if (at != std::string_view::npos) {
            if (at == 0 || at + 1 == n.size()) return false;
            for (std::size_t i = at + 1; i < n.size(); ++i)
                if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
            // The digits after the '@' have been checked, so the loop below stops in front of it;
            // the '@' itself would not pass there.
            end = at;
        }
    }
    for (std::size_t i = 0; i < end; ++i) {
        // isalnum is undefined for negative values, which a plain char can hold.
        const unsigned char c = static_cast<unsigned char>(n[i]);
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

tag_t view_named(tag_t part, std::string_view name, bool with_at_only) {
    if (part == 0 || name.empty()) return 0;
    // The standard views are made lazily. Without this call a name such as TOP would not be found
    // in a work part whose layout has not been needed yet.
    layout_of_work_part();
    return objects::next_named(part, name, 0, [with_at_only](const objects::Object& o) {
        return o.type == HOST_TYPE_VIEW && (!with_at_only || o.name.view().find('@') != std::string_view::npos);
    });
}

void check_size_scale(const Call& call, const double size[2], const double scale[2]) {
    // The pointers have to be checked before finite_pos reads through them.
    call.need(size, "the size");
    call.need(scale, "the scale");
    if (!finite_pos(size) || !finite_pos(scale)) call.fail(HOST_ERR_BAD_ARGUMENT, "size or scale not above 0");
}

void check_units_projection(const Call& call, int units, int projection) {
    if (units != 1 && units != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "units %d", units);
    if (projection != 1 && projection != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "projection %d", projection);
}

// Plot data for a drawing that has none set. The name is a fixed field filled with blanks and has
// no terminator; scale 1 and one copy lie within what DWG_set_plot_data accepts.
void blank_plot(DWG_plot_data_t& p) {
    p = DWG_plot_data_t{};
    std::memset(p.name, ' ', sizeof p.name);
    p.scale = 1.0;
    p.copies = 1;
    p.pen_option = 0;
}

// ---- Part files ----------------------------------------------------------------
//
// "DRAF": one row per drafting object: u8 kind, then
//   drawing     size (2 reals), scale (2), units, projection (i32), text,
//               sheet view (object), plot flag (u8) and, when set, the plot
//               record: name (16 bytes), scale, value1 (reals), value2,
//               copies (i32), the two blocks (16 bytes each), pen option, 16
//               pens (i32)
//   view        type, state (i32), reference point (2 reals), clip (4),
//               view scale (real), associative scale (u8), thread method
//               (i32), thread pitch (real), the non-sectioned and the
//               sectioned components (objects)
//   layout      views (objects), work view (object)
//   annotation  view (object), position (2 reals)
//   curve group curves (objects), type, subtype (i32)

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // Objects without a record, and records still at kNone, get no row.
    for (tag_t t : ctx.objects)
        if (const Record* r = records.find(t); r && r->kind != kNone && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Record& r = *records.find(t);
        row.u8(static_cast<std::uint8_t>(r.kind));
        // References are written as the object's index in the file, with 0 for none. An object
        // that is dead or not part of this save also becomes 0, so no row points at something
        // absent.
        auto object = [&](tag_t o) { row.u32(o != 0 && objects::is_alive(o) && ctx.written(o) ? ctx.index(o) : 0u); };
        // The fields carry no labels, so each case has to write the same fields, in the same order
        // and width, as the matching case of read_section reads.
        switch (r.kind) {
            case kDrawing:
                row.f64(r.size[0]), row.f64(r.size[1]), row.f64(r.scale[0]), row.f64(r.scale[1]);
                row.i32(r.units), row.i32(r.projection);
                row.str(r.text);
                object(r.sheet);
                row.u8(r.has_plot ? 1 : 0);
                // The plot record is left out when none was set; the flag before it tells the
                // reader whether to expect it.
                if (r.has_plot) {
                    row.raw(std::string_view(r.plot.name, sizeof r.plot.name));
                    row.f64(r.plot.scale), row.f64(r.plot.value1);
                    row.i32(r.plot.value2), row.i32(r.plot.copies);
                    row.raw(std::string_view(r.plot.block1, 16)), row.raw(std::string_view(r.plot.block2, 16));
                    row.i32(r.plot.pen_option);
                    for (int p : r.plot.pens) row.i32(p);
                }
                break;
            case kView:
                row.i32(r.type), row.i32(r.state);
                row.f64(r.ref[0]), row.f64(r.ref[1]);
                for (double c : r.clip) row.f64(c);
                row.f64(r.view_scale);
                row.u8(r.assoc_scale ? 1 : 0);
                row.i32(r.thread_method);
                row.f64(r.thread_pitch);
                for (const std::vector<tag_t>& set : r.sets) pf::fields::put_objects(row, ctx, set);
                break;
            case kLayout:
                row.u32(static_cast<std::uint32_t>(r.views.size()));
                for (tag_t v : r.views) object(v);
                object(r.work);
                break;
            case kAnnotation:
                object(r.of_view);
                row.f64(r.pos[0]), row.f64(r.pos[1]);
                break;
            case kCurveGroup:
                pf::fields::put_objects(row, ctx, r.views);
                row.i32(r.group_type), row.i32(r.group_subtype);
                break;
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered first and applied after the last one has been read, so a bad row raises
    // its error before any record or layout is touched.
    std::vector<std::pair<tag_t, Record>> read;
    pf::read_rows(in, ctx, {"drafting records", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        Record r;
        r.kind = row.u8();
        const objects::Object& o = objects::require(t);
        // Turns an index back into a tag. 0 stays 0; an object of another type than the field
        // calls for makes the file invalid.
        auto object = [&](int type) -> tag_t {
            const std::uint32_t n = row.u32();
            if (n == 0) return 0;
            const tag_t x = ctx.tag_of(n);
            if (objects::require(x).type != type) throw pf::FormatError("a drafting reference of another kind");
            return x;
        };
        switch (r.kind) {
            case kDrawing:
                // In this case and the next ones the row has to sit on an object that fits its
                // kind; otherwise a later rec() would hand out data for the wrong object.
                if (o.type != HOST_TYPE_DRAWING) throw pf::FormatError("a drawing row of another object");
                r.size[0] = row.f64(), r.size[1] = row.f64(), r.scale[0] = row.f64(), r.scale[1] = row.f64();
                r.units = row.i32(), r.projection = row.i32();
                r.text = row.str();
                r.sheet = object(HOST_TYPE_VIEW);
                // The same limits that DWG_set_parms keeps, and a drawing must have its sheet
                // view. Later code uses these values without testing them again.
                if (!finite_pos(r.size) || !finite_pos(r.scale) || (r.units != 1 && r.units != 2) ||
                    (r.projection != 1 && r.projection != 2) || r.text.size() > DWG_TEXT_MAX || r.sheet == 0)
                    throw pf::FormatError("bad drawing parameters");
                r.has_plot = row.u8() != 0;
                if (r.has_plot) {
                    std::memcpy(r.plot.name, row.raw(16).data(), 16);
                    r.plot.scale = row.f64(), r.plot.value1 = row.f64();
                    r.plot.value2 = row.i32(), r.plot.copies = row.i32();
                    std::memcpy(r.plot.block1, row.raw(16).data(), 16);
                    std::memcpy(r.plot.block2, row.raw(16).data(), 16);
                    r.plot.pen_option = row.i32();
                    for (int& p : r.plot.pens) p = row.i32();
                }
                break;
            case kView:
                if (o.type != HOST_TYPE_VIEW) throw pf::FormatError("a view row of another object");
                r.type = row.i32(), r.state = row.i32();
                r.ref[0] = row.f64(), r.ref[1] = row.f64();
                for (double& c : r.clip) c = row.f64();
                r.view_scale = row.f64();
                r.assoc_scale = row.u8() != 0;
                r.thread_method = row.i32();
                r.thread_pitch = row.f64();
                for (std::vector<tag_t>& set : r.sets) {
                    set = pf::fields::get_objects(row, ctx, "a view's sectioning set");
                    // Components that did not come through the load read as 0 and would be
                    // meaningless in the set.
                    set.erase(std::remove(set.begin(), set.end(), 0u), set.end());
                }
                // Other values would count as hidden in sequence_of, yet
                // VIEW_set_member_view_state could not have set them.
                if (r.state != 0 && r.state != 1) throw pf::FormatError("bad view state");
                break;
            case kLayout: {
                if (o.type != HOST_TYPE_LAYOUT) throw pf::FormatError("a layout row of another object");
                const std::uint32_t n = pf::fields::get_count(row, 4, "a layout");
                for (std::uint32_t i = 0; i < n; ++i) r.views.push_back(object(HOST_TYPE_VIEW));
                r.work = object(HOST_TYPE_VIEW);
                break;
            }
            case kAnnotation:
                r.of_view = object(HOST_TYPE_VIEW);
                r.pos[0] = row.f64(), r.pos[1] = row.f64();
                break;
            case kCurveGroup:
                if (o.cls != kCurveGroupClass) throw pf::FormatError("a curve group row of another object");
                r.views = pf::fields::get_objects(row, ctx, "a curve group");
                r.views.erase(std::remove(r.views.begin(), r.views.end(), 0u), r.views.end());
                r.group_type = row.i32(), r.group_subtype = row.i32();
                break;
            // Kind 0 ends here as well, since write_section does not write such records.
            default: throw pf::FormatError("a drafting row of no known kind");
        }
        read.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : read) {
        // The rows hold no orientation. A modelling view that bears a standard name gets its axes
        // back from kCanned; one with another name is left as it is here.
        if (r.kind == kView && r.type == HOST_VIEW_TYPE_MODELLING) {
            const std::string n = name_of(t);
            for (const Canned& c : kCanned)
                if (n == c.name) {
                    const double origin[3] = {0, 0, 0};
                    host::hidden_lines::orient_view(t, c.rows, origin);
                }
        }
        // Tells the layout service again what make_canned and make_member_view tell it when they
        // make these objects.
        if (r.kind == kView) host::layout::set_view_type(t, r.type);
        if (r.kind == kLayout) host::layout::set_views(t, r.views);
        // Last in the round, because the move empties r.
        records[t] = std::move(r);
    }
    // Once the sections are in, a drawing or layout that got no row makes the load fail with this
    // message. Null means that the part is in order.
    ctx.after_sections([part = ctx.part]() -> const char* {
        for (tag_t t : objects::objects_of_part(part)) {
            const objects::Object& o = objects::require(t);
            if ((o.type == HOST_TYPE_DRAWING || o.type == HOST_TYPE_LAYOUT) && !records.find(t))
                return "a drawing or layout without its drafting data";
        }
        return nullptr;
    });
}

const bool section_registered = (pf::register_section({{'D', 'R', 'A', 'F'}, write_section, read_section}), true);

}  // namespace

// Makes the view under the drawing and gives it its name, its record and its type in the layout
// service. ref must hold two values and clip four; both are copied into the record.
tag_t make_member_view(tag_t drawing, const std::string& name, int type, const double ref[2], const double clip[4],
                       double scale, bool assoc_scale) {
    const tag_t v = host::views::make_view(drawing, 0);
    set_name(v, name);
    Record r;
    r.kind = kView;
    r.type = type;
    std::copy(ref, ref + 2, r.ref);
    std::copy(clip, clip + 4, r.clip);
    r.view_scale = scale;
    r.assoc_scale = assoc_scale;
    records[v] = r;
    host::layout::set_view_type(v, type);
    return v;
}

// The annotation is created in the view's own part, which is where DWG_move_annotation looks for
// it.
tag_t make_annotation(tag_t view, double x, double y) {
    const tag_t a = entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_DRAFTING, 0, objects::require(view).part});
    Record r;
    r.kind = kAnnotation;
    r.of_view = view;
    r.pos[0] = x, r.pos[1] = y;
    records[a] = r;
    return a;
}

// Gives 0, 0 for a tag that is no live annotation.
void annotation_position(tag_t annotation, double out[2]) {
    const Record* r = rec(annotation, kAnnotation);
    out[0] = r ? r->pos[0] : 0;
    out[1] = r ? r->pos[1] : 0;
}

tag_t modelling_layout(tag_t part) { return make_canned(part); }

// The curves go into the record's views field, which layouts use for their views; the kind tells
// the two apart. CRVGRP_ask_group_of_curve searches them there.
tag_t make_curve_group(tag_t part, const std::vector<tag_t>& curves, int type, int subtype) {
    const tag_t g = objects::create({kCurveGroupClass, 0, 0, part});
    Record r;
    r.kind = kCurveGroup;
    r.views = curves;
    r.group_type = type, r.group_subtype = subtype;
    records[g] = r;
    return g;
}

const DisplayLog& display_log() { return dlog(); }

std::vector<AnnotationMover>& movers() {
    // A static inside the function exists by its first use, so other source files can register
    // movers from their own static initialisers whatever order those run in.
    static std::vector<AnnotationMover> all;
    return all;
}
void add_annotation_mover(AnnotationMover mover) { movers().push_back(mover); }
// A null argument leaves that part of the frame as it is. A view without a view record is ignored,
// so whoever wants one made has to do that first.
void set_view_frame(tag_t view, const double* ref, const double* clip, const double* scale) {
    if (!rec(view, kView)) return;
    Record& r = records[view];
    if (ref) std::copy(ref, ref + 2, r.ref);
    if (clip) std::copy(clip, clip + 4, r.clip);
    if (scale) r.view_scale = *scale;
    host::parts::note_change(view);
}

double view_scale_of(tag_t view) {
    const Record* r = rec(view, kView);
    return r ? r->view_scale : 1.0;
}

// True for sheets and member views. False for modelling views and for views without a record,
// where ref, clip and scale say nothing.
bool has_view_frame(tag_t view) {
    const Record* r = rec(view, kView);
    return r && r->type != HOST_VIEW_TYPE_MODELLING;
}

}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

// Makes a drawing together with its sheet view, which is called after the drawing with "@0" added.
// The arguments and names are checked before the first object is created, so a refused call leaves
// no half-made drawing.
unsigned int DWG_create_drawing(const char* name, int units, const double size[2], const double scale[2],
                                int projection) {
    auto call = HOST_ENTRY_TEXT(name, units, projection);
    call.need(name, "the name");
    hdw::check_size_scale(call, size, scale);
    hdw::check_units_projection(call, units, projection);
    const std::string n(name);
    // Option 0 refuses an '@' in the name, which leaves that character free to mark the sheet
    // view.
    if (!hdw::name_ok(n, 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "drawing name \"%s\"", name);
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no work part");
    const std::string sheet_name = n + "@0";
    // The plain name must be free among drawings and views alike, and the sheet's name among
    // views. For "A" that means no drawing or view "A" and no view "A@0".
    if (hob::next_named(part, n, 0,
                        [](const hob::Object& o) { return o.type == HOST_TYPE_DRAWING || o.type == HOST_TYPE_VIEW; }) ||
        hob::next_named(part, sheet_name, 0, [](const hob::Object& o) { return o.type == HOST_TYPE_VIEW; }))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the name \"%s\" is taken", name);
    hdw::layout_of_work_part();
    const unsigned int d = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_DRAWING, 0, part});
    hdw::set_name(d, n);
    const unsigned int sheet = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_VIEW, 0, part});
    // Makes the sheet a member in the relation. members() filters it out again, so counts of
    // member views do not include it.
    host::entity::add_member(d, sheet);
    hdw::set_name(sheet, sheet_name);
    hdw::Record v;
    v.kind = hdw::kView;
    v.type = HOST_VIEW_TYPE_SHEET;
    hdw::records[sheet] = v;
    host::layout::set_view_type(sheet, HOST_VIEW_TYPE_SHEET);
    hdw::Record r;
    r.kind = hdw::kDrawing;
    std::copy(size, size + 2, r.size);
    std::copy(scale, scale + 2, r.scale);
    r.units = units;
    r.projection = projection;
    r.text = hdw::defaults().text;
    r.sheet = sheet;
    // has_plot stays false, so DWG_ask_plot_data hands out this blank record marked as no data.
    hdw::blank_plot(r.plot);
    hdw::records[d] = r;
    host::parts::note_change(d);
    return d;
}

// Changes the parameters of a drawing and carries the change on to its member views. With drawing
// 0 it sets the defaults instead and touches no drawing.
void DWG_set_parms(unsigned int drawing, const double size[2], const double scale[2], int units, int projection,
                   const char* text, int count) {
    auto call = HOST_ENTRY(drawing, units, projection, count);
    hdw::check_size_scale(call, size, scale);
    hdw::check_units_projection(call, units, projection);
    if (count < 0 || count > DWG_TEXT_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "text length %d", count);
    if (count > 0) call.need(text, "the text");
    // The text is taken by its length, not up to a terminator, and the pointer may be null when
    // count is 0.
    const std::string t(count > 0 ? text : "", static_cast<std::size_t>(count));
    if (drawing == 0) {
        hdw::Defaults& d = hdw::defaults();
        std::copy(size, size + 2, d.size);
        std::copy(scale, scale + 2, d.scale);
        d.units = units, d.projection = projection, d.text = t;
        return;
    }
    hdw::need_drawing(call, drawing);
    hdw::Record& r = hdw::records[drawing];
    // Has to run before r.units is overwritten below. From millimetres to inches the factor is
    // 1/25.4, so a view at (50.8, 25.4) moves to (2, 1). The size is not converted, since the
    // caller gives it in the new units already.
    if (units != r.units) {  // the views' points follow the new units
        const double f = units == 2 ? hdw::kInch : 1.0 / hdw::kInch;
        for (unsigned int m : hdw::members(drawing))
            if (hdw::records.find(m)) {
                hdw::Record& vr = hdw::records[m];
                vr.ref[0] *= f, vr.ref[1] *= f;
            }
    }
    std::copy(size, size + 2, r.size);
    std::copy(scale, scale + 2, r.scale);
    r.units = units, r.projection = projection, r.text = t;
    // Associative views take the drawing's new scale: {1, 2} gives 0.5. Other members keep their
    // own.
    for (unsigned int m : hdw::members(drawing))
        if (const hdw::Record* vr = hdw::rec(m, hdw::kView); vr && vr->assoc_scale)
            hdw::records[m].view_scale = scale[0] / scale[1];
    host::parts::note_change(drawing);
}

// The text comes without a terminator and *count gives its length. The buffer has to hold
// DWG_TEXT_MAX characters, the longest text that DWG_set_parms and read_section let in.
void DWG_ask_parms(unsigned int drawing, double size[2], double scale[2], int* units, int* projection, char* text,
                   int* count) {
    auto call = HOST_ENTRY(drawing, size, scale, text);
    call.need(size), call.need(scale), call.need(units), call.need(projection), call.need(text), call.need(count);
    hdw::need_drawing(call, drawing);
    const hdw::Record& r = *hdw::rec(drawing, hdw::kDrawing);
    std::copy(r.size, r.size + 2, size);
    std::copy(r.scale, r.scale + 2, scale);
    *units = r.units, *projection = r.projection;
    std::memcpy(text, r.text.data(), r.text.size());
    *count = static_cast<int>(r.text.size());
}

void DWG_ask_size(unsigned int drawing, double size[2]) {
    auto call = HOST_ENTRY(drawing, size);
    call.need(size);
    hdw::need_drawing(call, drawing);
    const hdw::Record& r = *hdw::rec(drawing, hdw::kDrawing);
    size[0] = call.real_out(0, r.size[0]);
    size[1] = call.real_out(1, r.size[1]);
}

void DWG_ask_scale(unsigned int drawing, double scale[2]) {
    auto call = HOST_ENTRY(drawing, scale);
    call.need(scale);
    hdw::need_drawing(call, drawing);
    const hdw::Record& r = *hdw::rec(drawing, hdw::kDrawing);
    scale[0] = r.scale[0], scale[1] = r.scale[1];
}

// Tells whether the member views would still lie on the sheet after such a change; nothing is
// changed. It looks at their reference points and not at how far the views reach. A bad size or
// scale answers 0 and raises no error.
int DWG_check_modified_parms(unsigned int drawing, const double size[2], const double scale[2], int units) {
    auto call = HOST_ENTRY(drawing, size, scale, units);
    call.need(size), call.need(scale);
    hdw::need_drawing(call, drawing);
    if (!hdw::finite_pos(size) || !hdw::finite_pos(scale)) return 0;
    const hdw::Record& r = *hdw::rec(drawing, hdw::kDrawing);
    // The stored points are in the present units while size is in the new ones. A view at (200,
    // 100) millimetres, checked against {8.5, 11} in inches, becomes about (7.87, 3.94) and fits.
    const double f = units == r.units ? 1.0 : (units == 2 ? hdw::kInch : 1.0 / hdw::kInch);
    for (unsigned int m : hdw::members(drawing))
        if (const hdw::Record* vr = hdw::rec(m, hdw::kView)) {
            const double x = vr->ref[0] * f, y = vr->ref[1] * f;
            // X is held against size[1] and Y against size[0].
            if (x < 0 || y < 0 || x > size[1] || y > size[0]) return 0;
        }
    return 1;
}

int DWG_check_new_parms(const double size[2], const double scale[2]) {
    auto call = HOST_ENTRY(size, scale);
    call.need(size), call.need(scale);
    return hdw::finite_pos(size) && hdw::finite_pos(scale) ? 1 : 0;
}

unsigned int DWG_ask_drawing_by_name(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the name");
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0) return 0;
    // Looks in the work part and passes over other objects of the same name. 0 when there is no
    // such drawing.
    return hob::next_named(part, name, 0, [](const hob::Object& o) { return o.type == HOST_TYPE_DRAWING; });
}

// Besides showing the drawing, it remembers it as the layout's drawing and sets state 2.
// DWG_set_display(2) and DC_enter_draft_env go back to the drawing remembered here.
void DWG_retrieve_drawing(unsigned int drawing) {
    auto call = HOST_ENTRY(drawing);
    hdw::need_drawing(call, drawing);
    hdw::show(drawing);
    hdw::Display& d = hdw::display();
    d.layout_drawing = drawing;
    d.state = 2;
}

unsigned int DWG_ask_drawing_view(unsigned int drawing) {
    auto call = HOST_ENTRY(drawing);
    hdw::need_drawing(call, drawing);
    const unsigned int s = hdw::rec(drawing, hdw::kDrawing)->sheet;
    // The sheet view can have been deleted while the drawing lives on, which gives 0.
    return hob::is_alive(s) ? s : 0;
}

unsigned int DWG_ask_drawing_of_view(unsigned int sheet_view) {
    auto call = HOST_ENTRY(sheet_view);
    hdw::need_view(call, sheet_view);
    return hdw::drawing_of_sheet(sheet_view);
}

// The sheet view comes first, then the members in the order of the relation. The array is from
// SM_alloc and stays null when there are no views.
void DWG_ask_views_of_drawing(unsigned int drawing, int* count, unsigned int** views) {
    auto call = HOST_ENTRY(drawing, count, views);
    call.need(count), call.need(views);
    hdw::need_drawing(call, drawing);
    std::vector<unsigned int> all;
    if (unsigned int s = hdw::rec(drawing, hdw::kDrawing)->sheet; hob::is_alive(s)) all.push_back(s);
    for (unsigned int m : hdw::members(drawing)) all.push_back(m);
    *count = static_cast<int>(all.size());
    *views = nullptr;
    if (all.empty()) return;
    *views = static_cast<unsigned int*>(SM_alloc(all.size() * sizeof(unsigned int)));
    std::copy(all.begin(), all.end(), *views);
}

// The first test that fits the object decides: view-dependent objects by their views, drafting
// notes by their sheet, other notes and dimensions by the views they are attached to, and anything
// else by its part.
int DWG_is_object_on_drawing(unsigned int drawing, unsigned int object) {
    auto call = HOST_ENTRY(drawing, object);
    hdw::need_drawing(call, drawing);
    if (object == 0) return 0;
    call.live(object);
    std::vector<unsigned int> views;
    if (unsigned int s = hdw::rec(drawing, hdw::kDrawing)->sheet; hob::is_alive(s)) views.push_back(s);
    const std::vector<unsigned int> members = hdw::members(drawing);
    views.insert(views.end(), members.begin(), members.end());
    auto any_ours = [&](const std::vector<unsigned int>& of) {
        return std::any_of(of.begin(), of.end(),
                           [&](unsigned int v) { return std::find(views.begin(), views.end(), v) != views.end(); });
    };
    // A view-dependent object exists just in its own views, so one of those must be on this
    // drawing; being in the same part is not enough.
    if (const host::entity::Attrs* a = host::entity::find(object); a && a->view_dependent)
        return any_ours(host::entity::views_of(object)) ? 1 : 0;
    const hob::Object& o = hob::require(object);
    if (o.type == HOST_TYPE_NOTE && o.subtype == HOST_SUBTYPE_DRAFT_NOTE)
        return any_ours({hdw::note_sheet(object)}) ? 1 : 0;
    if (o.type == HOST_TYPE_NOTE || o.type == HOST_TYPE_DIMENSION)
        return any_ours(host::annotation::views_of_annotation(object)) ? 1 : 0;
    // Ordinary objects of the drawing's part show up through member views, so a drawing that has
    // its sheet alone answers 0 for them.
    return o.part == hob::require(drawing).part && !members.empty() ? 1 : 0;
}

int DWG_is_point_on_dwg(unsigned int drawing, const double point[2]) {
    auto call = HOST_ENTRY(drawing, point);
    call.need(point);
    hdw::need_drawing(call, drawing);
    const hdw::Record& r = *hdw::rec(drawing, hdw::kDrawing);
    const double x = point[0], y = point[1];
    // The borders count as on the sheet. For size {297, 420} the point (420, 297) is on it and
    // (297, 420) is not, because size[1] is the extent in X.
    return std::isfinite(x) && std::isfinite(y) && x >= 0 && y >= 0 && x <= r.size[1] && y <= r.size[0] ? 1 : 0;
}

// Shifts what is attached to the view by the offset. Annotations kept in this file's records are
// moved here; other kinds are moved by the functions registered with add_annotation_mover, which
// are called afterwards for the same view.
void DWG_move_annotation(unsigned int drawing, unsigned int view, const double offset[2]) {
    auto call = HOST_ENTRY(drawing, view, offset);
    call.need(offset);
    hdw::need_drawing(call, drawing);
    const hob::Object& v = hdw::need_view(call, view);
    for (unsigned int t : hob::objects_of_part(v.part))
        if (const hdw::Record* a = hdw::rec(t, hdw::kAnnotation); a && a->of_view == view) {
            // Written through the table, since rec() hands out a const record.
            hdw::Record& w = hdw::records[t];
            w.pos[0] += offset[0], w.pos[1] += offset[1];
        }
    for (hdw::AnnotationMover move : hdw::movers()) move(view, offset);
}

void DWG_ask_plot_data(unsigned int drawing, DWG_plot_data_t* data) {
    auto call = HOST_ENTRY(drawing, data);
    call.need(data, "the plot data");
    hdw::need_drawing(call, drawing);
    const hdw::Record& r = *hdw::rec(drawing, hdw::kDrawing);
    *data = r.plot;
    // Worked out from has_plot on each call; the flag stored inside the plot record is not relied
    // on.
    data->no_data = r.has_plot ? 0 : 1;
}

void DWG_set_plot_data(unsigned int drawing, const DWG_plot_data_t* data) {
    auto call = HOST_ENTRY(drawing, data);
    call.need(data, "the plot data");
    hdw::need_drawing(call, drawing);
    // isfinite comes first because a NaN would pass the comparison with 0. There must be at least
    // one copy, and the pen option runs from 0 to 2.
    if (!std::isfinite(data->scale) || data->scale <= 0 || data->copies < 1 || data->pen_option < 0 ||
        data->pen_option > 2)
        call.fail(HOST_ERR_BAD_ARGUMENT, "bad plot data");
    hdw::Record& r = hdw::records[drawing];
    r.plot = *data;
    r.plot.no_data = 0;
    r.has_plot = true;
}

int DWG_count_assoc_scale_views(unsigned int drawing) {
    auto call = HOST_ENTRY(drawing);
    hdw::need_drawing(call, drawing);
    int n = 0;
    for (unsigned int m : hdw::members(drawing))
        if (const hdw::Record* vr = hdw::rec(m, hdw::kView); vr && vr->assoc_scale) ++n;
    return static_cast<int>(call.int_out(0, n));
}

void DRAW_get_std_dims(int table, int code, double dims[2]) {
    auto call = HOST_ENTRY(table, code, dims);
    call.need(dims);
    // Table 0 holds the English sizes with codes 0 to 7, table 1 the metric ones with codes 0 to
    // 4. Table 1, code 3 gives 297 and 420; table 0, code 1 gives 11 and 17.
    if (table == 0 && code >= 0 && code < 8) {
        dims[0] = hdw::kEnglish[code][0], dims[1] = hdw::kEnglish[code][1];
    } else if (table == 1 && code >= 0 && code < 5) {
        dims[0] = hdw::kMetric[code][0], dims[1] = hdw::kMetric[code][1];
    } else {
        call.fail(HOST_ERR_BAD_ARGUMENT, "no standard size %d in table %d", code, table);
    }
}

// Brings the sheet view's name back in line with the drawing's: a drawing now called "B" gets the
// sheet "B@0".
void DWG_rename_sheet_view(unsigned int drawing) {
    auto call = HOST_ENTRY(drawing);
    hdw::need_drawing(call, drawing);
    const unsigned int sheet = hdw::rec(drawing, hdw::kDrawing)->sheet;
    if (!hob::is_alive(sheet)) call.fail(HOST_ERR_DEAD_TAG, "drawing %u has no sheet view", drawing);
    hdw::set_name(sheet, hdw::name_of(drawing) + "@0");
    host::parts::note_change(sheet);
}

// Goes by type alone, whatever the subtype. The array is from SM_alloc, and null with count 0 when
// nothing fits.
void RM_ask_all_entities_by_type(unsigned int part, int type, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(part, type, count, objects);
    call.need(count), call.need(objects);
    call.live(part);
    std::vector<unsigned int> all;
    for (unsigned int t : hob::objects_of_part(part))
        if (hob::require(t).type == type) all.push_back(t);
    *count = static_cast<int>(all.size());
    *objects = nullptr;
    if (all.empty()) return;
    *objects = static_cast<unsigned int*>(SM_alloc(all.size() * sizeof(unsigned int)));
    std::copy(all.begin(), all.end(), *objects);
}

int DWG_exists_in_layout(void) {
    auto call = HOST_ENTRY();
    const unsigned int d = hdw::display().layout_drawing;
    // The drawing may have been deleted since it was remembered; rec() then gives null and the
    // answer is 0.
    return static_cast<int>(call.int_out(0, d != 0 && hdw::rec(d, hdw::kDrawing) ? 1 : 0));
}

// 1 shows the modelling layout, 2 the drawing remembered by DWG_retrieve_drawing. The stored
// display state is separate and is not changed here.
void DWG_set_display(int state) {
    auto call = HOST_ENTRY(state);
    if (state != 1 && state != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "display %d", state);
    if (state == 1) {
        hdw::show(0);
        return;
    }
    const unsigned int d = hdw::display().layout_drawing;
    // Without a remembered drawing that still exists there is nothing to switch to, and show()
    // with 0 would bring up the modelling layout instead.
    if (d == 0 || !hdw::rec(d, hdw::kDrawing)) call.fail(HOST_ERR_BAD_ARGUMENT, "the layout shows no drawing");
    hdw::show(d);
}

// Just stores the state. What is shown does not change; that is the work of DWG_set_display.
void DWG_set_display_state(int state) {
    auto call = HOST_ENTRY(state);
    if (state != 1 && state != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "display state %d", state);
    hdw::display().state = state;
}

int DWG_ask_display_state(void) {
    auto call = HOST_ENTRY();
    // Without a live work part the answer is 0, which is neither of the two states.
    const int s = hob::is_alive(CONTEXT_ask_work_part()) ? hdw::display().state : 0;
    return static_cast<int>(call.int_out(0, s));
}

void DC_enter_draft_env(void) {
    HOST_ENTRY();
    ++hdw::dlog().draft_entries;
    // Goes back to the drawing shown last if it still exists; otherwise the display stays as it
    // is.
    const unsigned int d = hdw::display().layout_drawing;
    if (d != 0 && hdw::rec(d, hdw::kDrawing)) hdw::show(d);
}

void DC_exit_draft_env(void) {
    HOST_ENTRY();
    ++hdw::dlog().draft_exits;
    // Shows the modelling layout but keeps the remembered drawing, so entering again returns to
    // it.
    hdw::show(0);
}

void gt673g_(const int* mode) {
    // The entry call reads the value before need() checks the pointer, hence the test. The other
    // entries here that take a pointer argument do the same.
    auto call = HOST_ENTRY(mode ? *mode : 0);
    call.need(mode);
    ++hdw::dlog().closes;
}
void gt684_(const unsigned int* view) {
    auto call = HOST_ENTRY(view ? *view : 0);
    call.need(view);
    // The request is noted in the display log, in the order received; nothing is drawn here.
    // gt694_ and gt692_ add to the same list.
    hdw::dlog().regenerated.push_back(*view);
}
void gt694_(const unsigned int* view) {
    auto call = HOST_ENTRY(view ? *view : 0);
    call.need(view);
    hdw::dlog().regenerated.push_back(*view);
}
void gt692_(const unsigned int* view) {
    auto call = HOST_ENTRY(view ? *view : 0);
    call.need(view);
    hdw::dlog().regenerated.push_back(*view);
}
void dsp694_(const int* sequence) {
    auto call = HOST_ENTRY(sequence ? *sequence : 0);
    call.need(sequence);
    hdw::dlog().removed_seqs.push_back(*sequence);
}
void DSS_LYT_add_active_member_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_view(call, view);
    hdw::dlog().added_active.push_back(view);
}
void DSS_HILT_unhighlight_borders(void) {
    HOST_ENTRY();
    ++hdw::dlog().border_unhighlights;
}

unsigned int DSS_VIEW_ask_work_view(void) {
    auto call = HOST_ENTRY();
    return static_cast<unsigned int>(call.int_out(0, hdw::work_view()));
}

// 1 is the sheet of the current drawing or the first view of the modelling layout. 0 says that the
// view is not shown, which is no error.
int DSS_VIEW_ask_active_vseq_of_tag(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_view(call, view);
    return static_cast<int>(call.int_out(0, hdw::sequence_of(view)));
}

void dsp594_(unsigned int* view) {
    auto call = HOST_ENTRY(view);
    call.need(view);
    *view = static_cast<unsigned int>(call.int_out(0, hdw::work_view()));
}

void dsp593_(int* sequence) {
    auto call = HOST_ENTRY(sequence);
    // 1 while a drawing is current. In the modelling layout it can be higher: a view added to the
    // four standard ones by DSS_VIEW_change_work_view becomes the work view with sequence 5.
    call.need(sequence);
    *sequence = static_cast<int>(call.int_out(0, hdw::sequence_of(hdw::work_view())));
}

void dsp801_(int* sequence) {
    auto call = HOST_ENTRY(sequence);
    call.need(sequence);
    const unsigned int d = DWG_ask_current_drawing();
    // Asks for the sheet of the current drawing: 1 when it is alive, 0 when no drawing is current.
    const hdw::Record* r = d ? hdw::rec(d, hdw::kDrawing) : nullptr;
    *sequence = static_cast<int>(call.int_out(0, r ? hdw::sequence_of(r->sheet) : 0));
}

int VIEW_is_drafting_member(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_view(call, view);
    const int t = hdw::view_type(view);
    // The type alone does not decide: a view of a member type that belongs to no drawing is no
    // member.
    return t != HOST_VIEW_TYPE_SHEET && t != HOST_VIEW_TYPE_MODELLING && DMV_ask_drawing_of_view(view) != 0 ? 1 : 0;
}

void rm503_(const unsigned int* drawing, int* count) {
    auto call = HOST_ENTRY(drawing ? *drawing : 0, count);
    call.need(drawing), call.need(count);
    hdw::need_drawing(call, *drawing);
    *count = static_cast<int>(hdw::members(*drawing).size());
}

// The index runs from 1 and leaves out the sheet view, so on the current drawing member 1 is the
// view with sequence 2.
unsigned int DWG_ask_member_view(unsigned int drawing, int index) {
    auto call = HOST_ENTRY(drawing, index);
    hdw::need_drawing(call, drawing);
    const std::vector<unsigned int> m = hdw::members(drawing);
    if (index < 1 || index > static_cast<int>(m.size())) call.fail(HOST_ERR_BAD_ARGUMENT, "no member %d", index);
    return m[static_cast<std::size_t>(index - 1)];
}

int VIEW_ask_member_view_state(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_view(call, view);
    const hdw::Record* r = hdw::rec(view, hdw::kView);
    // A view without a record answers 0, the default state.
    return static_cast<int>(call.int_out(0, r ? r->state : 0));
}

void VIEW_set_member_view_state(unsigned int view, int state) {
    auto call = HOST_ENTRY(view, state);
    hdw::need_view(call, view);
    if (state != 0 && state != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "member view state %d", state);
    // Sheets and members pass this test, modelling views and views without a record do not, so
    // indexing the table below cannot create a record.
    if (!hdw::rec(view, hdw::kView) || DMV_ask_drawing_of_view(view) == 0)
        call.fail(HOST_ERR_WRONG_CLASS, "view %u is no member view", view);
    hdw::records[view].state = state;
}

void DMV_ask_drawing_reference_pt(unsigned int view, double point[2]) {
    auto call = HOST_ENTRY(view, point);
    call.need(point);
    hdw::need_view(call, view);
    const hdw::Record* r = hdw::rec(view, hdw::kView);
    point[0] = r ? r->ref[0] : 0;
    point[1] = r ? r->ref[1] : 0;
}

// Moves the view's reference point. A view without a record or a point that is not finite gives 0
// and changes nothing; 1 means moved.
int DMV_relocate_view(unsigned int view, const double point[2]) {
    auto call = HOST_ENTRY(view, point);
    int status;
    if (call.status(status)) return status;
    call.need(point);
    hdw::need_view(call, view);
    if (!hdw::rec(view, hdw::kView) || !std::isfinite(point[0]) || !std::isfinite(point[1])) return 0;
    hdw::Record& r = hdw::records[view];
    r.ref[0] = point[0], r.ref[1] = point[1];
    return 1;
}

void VIEW_ask_xy_clip(unsigned int view, double clip[4]) {
    auto call = HOST_ENTRY(view, clip);
    call.need(clip);
    hdw::need_view(call, view);
    const hdw::Record* r = hdw::rec(view, hdw::kView);
    // A view without a record gives four zeros, the same as one whose clip has not been set.
    for (int i = 0; i < 4; ++i) clip[i] = r ? r->clip[i] : 0;
}

// Takes a point from view to sheet coordinates in place: with the reference point (100, 50) and
// scale 2, (10, 5) becomes (120, 60). There is no rotation and point[2] is left alone. Without a
// record the point stays unchanged.
void map52a_(const unsigned int* view, double point[3]) {
    auto call = HOST_ENTRY(view ? *view : 0, point);
    call.need(view), call.need(point);
    hdw::need_view(call, *view);
    const hdw::Record* r = hdw::rec(*view, hdw::kView);
    if (!r) return;
    point[0] = r->ref[0] + r->view_scale * point[0];
    point[1] = r->ref[1] + r->view_scale * point[1];
}

unsigned int VIEW_ask_tag_of_view_name(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    call.need(name, "the name");
    call.live(part);
    return hdw::view_named(part, name, false);
}

}  // extern "C"

namespace {
// For the setters: a view that has no record gets one. The kind must be filled in, because rec()
// does not find a record at kNone and write_section does not save it.
hdw::Record& view_record(const host::Call& call, unsigned int view) {
    hdw::need_view(call, view);
    hdw::Record& r = hdw::records[view];
    if (r.kind == hdw::kNone) r.kind = hdw::kView;
    return r;
}
// For the queries: gives null and does not create a record, so that asking leaves the table as it
// was.
const hdw::Record* find_view_record(const host::Call& call, unsigned int view) {
    hdw::need_view(call, view);
    return hdw::rec(view, hdw::kView);
}
}  // namespace

extern "C" {

int VIEW_ask_thread_method(unsigned int view) {
    auto call = HOST_ENTRY(view);
    const hdw::Record* r = find_view_record(call, view);
    return static_cast<int>(call.int_out(0, r ? r->thread_method : 0));
}

void VIEW_set_thread_method(unsigned int view, int method) {
    auto call = HOST_ENTRY(view, method);
    // Checked before view_record is called, so a refused value does not leave a new record behind.
    if (method < 0 || method > 2) call.fail(HOST_ERR_BAD_ARGUMENT, "thread method %d", method);
    view_record(call, view).thread_method = method;
}

double VIEW_ask_thread_min_pitch(unsigned int view) {
    auto call = HOST_ENTRY(view);
    const hdw::Record* r = find_view_record(call, view);
    return call.real_out(0, r ? r->thread_pitch : 0.0);
}

void VIEW_set_thread_min_pitch(unsigned int view, double pitch) {
    auto call = HOST_ENTRY(view, pitch);
    // 0 is allowed and is also what a view without a record reports.
    if (!std::isfinite(pitch) || pitch < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "thread pitch %g", pitch);
    view_record(call, view).thread_pitch = pitch;
}

int VIEW_sxcomp_found(unsigned int component, int flag, unsigned int view) {
    auto call = HOST_ENTRY(component, flag, view);
    if (flag != 0 && flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "set %d", flag);
    const hdw::Record* r = find_view_record(call, view);
    if (!r) return 0;
    // The flag is the index of the set: 0 for the non-sectioned components, 1 for the sectioned
    // ones.
    const std::vector<unsigned int>& set = r->sets[flag];
    return static_cast<int>(call.int_out(0, std::find(set.begin(), set.end(), component) != set.end() ? 1 : 0));
}

void VIEW_set_sxcomps(unsigned int view, int flag, int count, const unsigned int* components) {
    auto call = HOST_ENTRY(view, flag, count, components);
    if (flag != 0 && flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "set %d", flag);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(components, "the components");
    // The whole list is checked before the set is touched, so one dead component leaves the set as
    // it was.
    for (int i = 0; i < count; ++i) call.live(components[i]);
    std::vector<unsigned int>& set = view_record(call, view).sets[flag];
    // Adds to the set and does not replace it, skipping what is already there: {a, b} with b and c
    // given becomes {a, b, c}. Taking out is left to VIEW_delete_sxcomp.
    for (int i = 0; i < count; ++i)
        if (std::find(set.begin(), set.end(), components[i]) == set.end()) set.push_back(components[i]);
}

void VIEW_delete_sxcomp(unsigned int component, int flag, unsigned int view) {
    auto call = HOST_ENTRY(component, flag, view);
    if (flag != 0 && flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "set %d", flag);
    // The component is not checked for being alive, so one that was deleted can still be taken
    // out. One that is not in the set changes nothing.
    std::vector<unsigned int>& set = view_record(call, view).sets[flag];
    set.erase(std::remove(set.begin(), set.end(), component), set.end());
}

void CRVGRP_ask_group_of_curve(unsigned int curve, unsigned int* group, int* type, int* subtype) {
    auto call = HOST_ENTRY(curve, group, type, subtype);
    call.need(group), call.need(type), call.need(subtype);
    const hob::Object& c = call.live(curve);
    *group = 0, *type = 0, *subtype = 0;
    // Curves carry no link to their group, so the groups in the curve's part are searched and the
    // first that lists the curve answers. The outputs stay 0 when there is none.
    for (unsigned int t : hob::objects_of_part(c.part))
        if (const hdw::Record* r = hdw::rec(t, hdw::kCurveGroup);
            r && std::find(r->views.begin(), r->views.end(), curve) != r->views.end()) {
            *group = t, *type = r->group_type, *subtype = r->group_subtype;
            return;
        }
}

void uu332_(const char* name, const int* length, const int* option, int* ok) {
    auto call = HOST_ENTRY(name, length ? *length : 0, option ? *option : 0, ok);
    call.need(length), call.need(option), call.need(ok);
    if (*length > 0) call.need(name);
    *ok = *length > 0 && hdw::name_ok(hdw::text_arg(name, length), *option) ? 1 : 0;
}

void uu334_(const char* name, const int* length, int* position) {
    auto call = HOST_ENTRY(name, length ? *length : 0, position);
    call.need(length), call.need(position);
    if (*length > 0) call.need(name);
    const std::string n = *length > 0 ? hdw::text_arg(name, length) : std::string();
    const std::size_t at = n.find('@');
    *position = at == std::string::npos ? -1 : static_cast<int>(at);
}

void xlsa_(const char* name, const int* length, int* name_class) {
    auto call = HOST_ENTRY(name, length ? *length : 0, name_class);
    call.need(length), call.need(name_class);
    if (*length > 0) call.need(name);
    *name_class = *length > 0 && name[0] == '$' ? HOST_NAME_CLASS_SYSTEM : 0;
    *name_class = static_cast<int>(call.int_out(0, *name_class));
}

void es6072_(const char* name, const int* length, unsigned int* view) {
    auto call = HOST_ENTRY(name, length ? *length : 0, view);
    call.need(length), call.need(view);
    if (*length > 0) call.need(name);
    *view = *length > 0 ? hdw::view_named(hdw::root_part(), hdw::text_arg(name, length), false) : 0;
}

void es6572_(const char* name, const int* length, unsigned int* view) {
    auto call = HOST_ENTRY(name, length ? *length : 0, view);
    call.need(length), call.need(view);
    if (*length > 0) call.need(name);
    *view = *length > 0 ? hdw::view_named(hdw::root_part(), hdw::text_arg(name, length), true) : 0;
}

void es0071_(const unsigned int* object, char* characters, int* count, int* named) {
    auto call = HOST_ENTRY(object ? *object : 0, characters, count, named);
    call.need(object), call.need(characters), call.need(count), call.need(named);
    const hob::Object& o = call.live(*object);
    // A name longer than DWG_NAME_ROOM is cut off. No terminator is written, so the caller goes by
    // *count.
    const std::size_t n = std::min<std::size_t>(o.name.size(), DWG_NAME_ROOM);
    std::memcpy(characters, o.name.data(), n);
    *count = static_cast<int>(n);
    *named = n > 0 ? 1 : 0;
}

void es0072_dp_(const char* name, const int* length, const int* type, unsigned int* object) {
    auto call = HOST_ENTRY(name, length ? *length : 0, type ? *type : 0, object);
    call.need(length), call.need(type), call.need(object);
    if (*length > 0) call.need(name);
    *object = 0;
    const unsigned int part = CONTEXT_ask_work_part();
    if (part == 0 || *length <= 0) return;
    // Makes sure that the standard views exist, so that they can be found by name too.
    hdw::layout_of_work_part();
    // Copied out of the caller's memory so that the test below can capture a plain value.
    const int t = *type;
    *object = hob::next_named(part, hdw::text_arg(name, length), 0, [t](const hob::Object& o) { return o.type == t; });
}

// *object goes both ways: it comes in as the object to go on from and leaves as the next one of
// the type, so a caller can step through the part by passing the result back in.
void es0064_root_part_(const int* type, unsigned int* object) {
    auto call = HOST_ENTRY(type ? *type : 0, object ? *object : 0);
    call.need(type), call.need(object);
    const unsigned int part = hdw::root_part();
    if (part == 0) {
        *object = 0;
        return;
    }
    hdw::layout_of_work_part();
    const int t = *type;
    *object = hob::next_of_part(part, *object, [t](const hob::Object& o) { return o.type == t; });
}

// ---- View records for the view operations -----------------------------------

void VIEW_ask_type_and_subtype(unsigned int view, int* type, int* subtype) {
    auto call = HOST_ENTRY(view, type, subtype);
    call.need(type), call.need(subtype);
    const hob::Object& o = hdw::need_view(call, view);
    *type = static_cast<int>(call.int_out(0, hdw::view_type(view)));
    *subtype = static_cast<int>(call.int_out(1, o.subtype));
}

void VIEW_set_xy_clip(unsigned int view, const double clip[4]) {
    auto call = HOST_ENTRY(view, clip);
    call.need(clip);
    hdw::need_view(call, view);
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(clip[i])) call.fail(HOST_ERR_BAD_ARGUMENT, "clip bound %d not finite", i);
    // Equal bounds are accepted, so four zeros, the value of a new record, can be set again.
    if (clip[1] < clip[0] || clip[3] < clip[2]) call.fail(HOST_ERR_BAD_ARGUMENT, "clip maximum below its minimum");
    view_record(call, view);  // a view without a record gets one
    // set_view_frame passes over views without a record, which is why the call above has to come
    // first.
    hdw::set_view_frame(view, nullptr, clip, nullptr);
}

int VIEW_is_canned(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_view(call, view);
    const hdw::Record* r = hdw::rec(view, hdw::kView);
    // Both the type and the name have to fit: a member view called TOP is not canned, nor is a
    // standard view that has been renamed.
    if (!r || r->type != HOST_VIEW_TYPE_MODELLING) return 0;
    const std::string n = hdw::name_of(view);
    for (const hdw::Canned& c : hdw::kCanned)
        if (n == c.name) return static_cast<int>(call.int_out(0, 1));
    return static_cast<int>(call.int_out(0, 0));
}

// Copies the name-independent data of a view: subtype, drafting record and orientation. The copy
// is not added to a drawing or to the modelling layout.
unsigned int VIEW_copy_view_with_name(unsigned int view, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, view);
    call.need(name, "the name");
    const hob::Object& o = hdw::need_view(call, view);
    if (!hdw::name_ok(name, 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "view name \"%s\"", name);
    if (hdw::view_named(o.part, name, false) != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the name \"%s\" is taken", name);
    double rows[9], origin[3];
    // Orientation and origin are kept outside the drafting record and have to be carried over
    // separately.
    VIEW_ask_matrix(view, rows);
    VIEW_ask_origin(view, origin);
    // Taken out of o before the new entity is created, so the reference is not needed once the
    // object store has grown.
    const unsigned int part = o.part, subtype = static_cast<unsigned int>(o.subtype);
    const unsigned int copy = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_VIEW, static_cast<int>(subtype), part});
    hdw::set_name(copy, name);
    if (const hdw::Record* r = hdw::rec(view, hdw::kView)) {
        // A copy of its own, because adding the new record to the table could move the one that r
        // points to.
        const hdw::Record kept = *r;
        hdw::records[copy] = kept;
        host::layout::set_view_type(copy, kept.type);
    }
    host::hidden_lines::orient_view(copy, rows, origin);
    host::parts::note_change(copy);
    return copy;
}

double DMV_ask_view_scale(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_view(call, view);
    const hdw::Record* r = hdw::rec(view, hdw::kView);
    return call.real_out(0, r ? r->view_scale : 1.0);
}

void DSS_VIEW_change_work_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_view(call, view);
    // While a drawing is current its sheet is the work view, so there is nothing to choose.
    if (hdw::current_drawing() != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a drawing is current");
    const unsigned int l = hdw::layout_of_work_part();
    if (!hdw::rec(l, hdw::kLayout)) call.fail(HOST_ERR_BAD_ARGUMENT, "no modelling layout");
    hdw::Record& lr = hdw::records[l];
    // Keeps the rule that the work view is one of the layout's views. A view new to the layout
    // goes to the end, so the sequence numbers of the others stay the same.
    if (std::find(lr.views.begin(), lr.views.end(), view) == lr.views.end()) lr.views.push_back(view);
    lr.work = view;
    host::layout::set_views(l, lr.views);
}

int DSS_VIEW_in_layout(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need_view(call, view);
    // Asks about the modelling layout even while a drawing is current, and makes that layout if
    // the work part has none.
    const hdw::Record* lr = hdw::rec(hdw::layout_of_work_part(), hdw::kLayout);
    return static_cast<int>(
        call.int_out(0, lr && std::find(lr->views.begin(), lr->views.end(), view) != lr->views.end() ? 1 : 0));
}

}  // extern "C"
