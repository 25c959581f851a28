// Text annotations (text_annotations.h): notes, labels, id symbols, feature
// control frames and text blocks, laid out in the machine's fonts.
#include "host/apps/annotation/text_annotations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/drafting_text.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/wcs.h"
#include "host/kernel/engine/links.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using P3 = std::array<double, 3>;

// Creates text annotations, keeps their text and lettering in a table keyed by object tag, and
// answers queries from it. A creation checks its arguments, measures the text, builds the object
// with or without a leader and then stores its row, all under a model snapshot that undoes a
// failure. Queries measure again from the stored lines, so box sizes are not kept. Text blocks
// hang on the same row, which a dimension can have too. The rows are saved and loaded as their own
// part file section. A change to a row comes before the new layout, which reads the table.
struct Block {
    int kind = 0;
    std::vector<std::string> lines;
    // add_text_block wants one entry per line. ANN_TEXT_replace_text recomputes them as byte
    // counts, while the two routines that add blocks keep what the caller gave.
    std::vector<int> lengths;
    ANN_text_block_format_t format{};
};

// What this service keeps of a text annotation.
struct Texts {
    // The annotation's own text without added blocks. It stays empty in a row that was made just
    // to hold blocks on a dimension.
    std::vector<std::string> lines;
    Lettering lettering;
    // The lower left corner of the laid-out box, as box_at reads it.
    P3 origin{0, 0, 0};
    int value = 0;
    int symbol_type = 0;
    // Frame corner 0 lets the leader start at the nearer side; 1 to 4 name a corner. For labels
    // and id symbols, attachment 1 means an object and 2 a free point.
    int leader_kind = 0, attachment = 0, frame_corner = 0;
    std::vector<Block> blocks;
};
// find gives null where there is no row, while indexing makes one. Code that must not create a row
// has to use find.
host::TagTable<Texts> table("text annotations");

// Copies the values as they stand; zero or negative ones are not replaced by defaults here.
Lettering template_lettering(const ANN_template_t& t) {
    Lettering l;
    l.font = t.font;
    l.size = t.char_size;
    l.aspect = t.aspect;
    l.char_spacing = t.char_gap;
    l.line_spacing = t.line_spacing;
    return l;
}

// The template the current drafting preferences give.
ANN_template_t current_template() {
    // Tag 0 asks for the current preferences rather than those of an object. Template fields not
    // set below, the frame corner among them, stay 0.
    const TextLook l = text_look(0);
    ANN_template_t t{};
    t.font = l.font;
    t.line_width = l.width;
    t.justification = l.justification;
    t.note_color = l.color, t.label_color = l.color;
    t.text_angle = l.text_angle;
    t.char_size = l.size;
    t.aspect = l.aspect;
    t.char_gap = l.char_spacing;
    t.line_spacing = l.line_spacing;
    return t;
}

// An arrow of the size the preferences give (0: the current ones): its
// height spans the included angle over its length.
ArrowSpec sized_arrow(tag_t annotation) {
    const ArrowLook look = arrow_look(annotation);
    ArrowSpec arrow;
    arrow.length = look.length;
    arrow.angle = look.angle;
    // The angle is in radians, as std::tan takes it. Length 3 with a right angle gives 2 x 3 x
    // tan(45 degrees) = 6.
    arrow.height = 2 * look.length * std::tan(look.angle / 2);
    return arrow;
}


std::vector<std::string> texts_of(const Call& call, int n, const TEXT_p_t* texts) {
    // A count below 1 is refused, so the result holds at least one line. Callers rely on that when
    // they take lines.front().
    if (n < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d lines", n);
    call.need(texts, "the texts");
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(text_chars(call, texts[i]));
    return out;
}

// Gives 0 when there is no current drawing; the view is asked for only when there is one.
tag_t current_sheet() {
    int drawing = 0;
    dsp800_(&drawing);
    return drawing != 0 ? DWG_ask_drawing_view(static_cast<tag_t>(drawing)) : 0;
}

// ---- geometry ----

struct Box {
    double x0, y0, x1, y1;
};

// The origin is the lower left corner and y grows upwards.
Box box_at(const P3& origin, double w, double h) { return {origin[0], origin[1], origin[0] + w, origin[1] + h}; }

// The middle of the box's side (left or right) nearer the point.
P3 nearer_side(const Box& b, const P3& p) {
    // Only the x distance decides. For a box from (0, 0) to (10, 4), the point (4, 100) picks (0,
    // 2), and a point on the middle line x = 5 picks the right side.
    const double mid = (b.y0 + b.y1) / 2;
    return p[0] < (b.x0 + b.x1) / 2 ? P3{b.x0, mid, 0} : P3{b.x1, mid, 0};
}

// Frame corners 1 upper left, 2 upper right, 3 lower right, 4 lower left.
std::array<std::array<double, 2>, 4> corners_of(const Box& b) {
    // Callers index this with the corner number minus 1, so the order must keep to the numbering.
    return {{{b.x0, b.y1}, {b.x1, b.y1}, {b.x1, b.y0}, {b.x0, b.y0}}};
}

// Missing tags and objects of other types are turned away before the kernel is asked. The circle's
// data is discarded; only the answer matters.
bool is_circular_edge(tag_t t) {
    const objects::Object* o = objects::find(t);
    if (!o || o->type != HOST_TYPE_SOLID) return false;
    double c[3], axis[3], x[3], r = 0, range[2];
    return host::kernel::edge_circle_of(t, c, axis, x, &r, range);
}

// The association an attached leader takes (see the header).
AssocSpec attached(tag_t object, tag_t view) {
    AssocSpec s;
    s.object = object, s.view = view;
    const objects::Object& o = objects::require(object);
    // Tested first because a draft point is itself of the note type and would otherwise be taken
    // by the next branch.
    if (o.type == HOST_TYPE_NOTE && o.subtype == HOST_SUBTYPE_DRAFT_POINT) s.type = 6;
    else if (o.type == HOST_TYPE_NOTE || o.type == HOST_TYPE_DIMENSION) {
        // An annotation with a row here supplies its text origin as the position; one without a
        // row leaves the position at its default.
        const Texts* t = table.find(object);
        s.type = 11, s.object = object;
        if (t) s.position = t->origin;
    } else if (o.type == HOST_TYPE_ARC || is_circular_edge(object)) s.type = 10;
    else s.type = 6;
    return s;
}

// Sets neither object nor view, so the leader's end depends on the point alone.
AssocSpec free_at(const double point[3]) {
    AssocSpec s;
    s.type = 1;
    s.position = {point[0], point[1], point[2]};
    return s;
}

// An annotation with one leader from `from` to association 1 and an arrow
// there; `start` places the leader's first end once the point is known.
template <class Start>
tag_t make_with_leader(int subtype, const P3& origin, const AssocSpec& assoc, int leader_word, Start&& start) {
    // Exactly one association, one leader and one arrow go in, which is why number 1 is used for
    // the association below.
    AnnotationSpec spec;
    spec.type = HOST_TYPE_NOTE, spec.subtype = subtype;
    spec.origin = origin;
    if (assoc.view != 0) spec.views = {assoc.view};
    spec.assocs = {assoc};
    spec.leaders = {leader_word};
    // Sized from the current preferences. lay_out_again later uses the annotation's own look
    // instead.
    ArrowSpec arrow = sized_arrow(0);
    arrow.on = 1;
    spec.arrows = {arrow};
    // The point first: the leader's start depends on where it is.
    const tag_t t = build(spec);
    double p[3];
    ANN_ASSOC_ask_point(t, 1, p);
    // The object already exists at this point, so an error from here on would leave it half made.
    // The creation routines therefore call this inside whole().
    const P3 s = start(P3{p[0], p[1], p[2]});
    LineSpec line;
    line.from = 0, line.to = 1;
    line.ends = {s[0], s[1], s[2], p[0], p[1], p[2]};
    add_line(t, line);
    return t;
}

tag_t make_without_leader(int subtype, const P3& origin, tag_t view) {
    AnnotationSpec spec;
    spec.type = HOST_TYPE_NOTE, spec.subtype = subtype;
    spec.origin = origin;
    if (view != 0) spec.views = {view};
    return build(spec);
}

// The point must be finite even when the leader is absent or attached to an object. The object and
// view are looked at only for a leader that is present and not free, and a view of 0 is allowed.
void check_leader(const Call& call, const ANN_leader_entry_t& l) {
    need_finite(call, l.point, 3, "the leader point");
    if (l.present && !l.free_leader) {
        call.live(l.object);
        if (l.view != 0) call.live_of_type(l.view, HOST_TYPE_VIEW);
    }
}

AssocSpec leader_assoc(const ANN_leader_entry_t& l) {
    return l.free_leader ? free_at(l.point) : attached(l.object, l.view);
}

// Runs a creation whole or not at all: a host error on the way takes back
// everything it made (the object, its rows, a font table made to measure).
template <class Make>
unsigned int whole(Make&& make) {
    // Taken before the first change. The error is passed on after the restore, and callers assign
    // their output from the returned tag, so a failed creation leaves that output unwritten.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        return make();
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// ---- id symbol outlines ----

std::array<double, 2> outline(int type, double w, double h) {
    // Turns the padded text rectangle into the symbol's width and height. Types not listed keep
    // the rectangle as it is.
    switch (type) {
        case 1:
        case 2: {
            // The diagonal is the diameter of the circle through the rectangle's corners: 3 by 4
            // gives 5 by 5.
            const double d = std::hypot(w, h);
            return {d, d};
        }
        case 3:
        case 4: {
            // The longer side serves for both: 3 by 4 gives 4 by 4.
            const double s = std::max(w, h);
            return {s, s};
        }
        case 5:
        // Adds half the height at each end: 4 by 2 becomes 6 by 2.
        case 6: return {w + h, h};
        case 7:
        case 8:
        case 9: return {2 * w, 2 * h};
        default: return {w, h};
    }
}

// The box is the bare text; the outline includes the margin and the shape's own growth.
struct SymbolSize {
    TextBox box;
    std::array<double, 2> outline;
};

SymbolSize symbol_size(tag_t part, const Texts& t) {
    SymbolSize s;
    s.box = measure(part, t.lines, t.lettering);
    // One full size added to a side is half a size at each end. Text of 6 by 4 at size 2 becomes 8
    // by 6, and type 1 then gives an outline of 10 by 10.
    const double m = t.lettering.size;  // half the size all round
    s.outline = outline(t.symbol_type, s.box.width + m, s.box.height + m);
    return s;
}

// ---- feature control frames ----

struct FrameLayout {
    // One entry per line, each holding the widths of that line's compartments from left to right.
    std::vector<std::vector<double>> rows;
    double width = 0, height = 0;
};

FrameLayout frame_layout(tag_t part, const Texts& t) {
    FrameLayout f;
    // Measured over the whole text for the sake of its height; the widths come from the separate
    // compartments.
    const TextBox all = measure(part, t.lines, t.lettering);
    for (const std::string& line : t.lines) {
        std::vector<double> row;
        double w = 0;
        for (const std::string& c : frame_compartments(line)) {
            // The advance is scaled by size and aspect. At size 2 and aspect 0.5 the factor is 1,
            // so advances of 2 and 3 give a row 5 wide.
            row.push_back(advance(part, t.lettering.font, c) * t.lettering.size * t.lettering.aspect);
            w += row.back();
        }
        // The frame is as wide as its widest row.
        f.width = std::max(f.width, w);
        f.rows.push_back(std::move(row));
    }
    f.height = all.height;
    return f;
}

// ---- part files ----------------------------------------------------------------
//
// "ATXT": one row per text annotation: lines (count, strings), lettering
// (i32 font, reals size aspect spacing line spacing), origin (3 reals),
// i32 value, symbol type, leader kind, attachment, frame corner; text
// blocks (count; each i32 kind, lines, lengths (count, i32), the format's
// i32 kind font line width justification colours, reals position (2),
// angle, size, 6 i32, reals aspect gap spacing).

void write_lines(pf::Writer& row, const std::vector<std::string>& lines) {
    row.u32(static_cast<std::uint32_t>(lines.size()));
    for (const std::string& l : lines) row.str(l);
}

std::vector<std::string> read_lines(pf::Reader& row) {
    const std::uint32_t n = row.u32();
    // A stored string needs at least its four-byte length, so 100 bytes left can hold no more than
    // 25 lines. A larger count is refused before the vector is sized by it.
    if (n > row.left() / 4) throw pf::FormatError("a text annotation's line count");
    std::vector<std::string> out(n);
    for (std::string& l : out) l = row.str();
    return out;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Takes only live objects that have a row, which is why the find in the row writer can be
    // dereferenced.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (objects::is_alive(t) && table.find(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Texts& x = *table.find(t);
        write_lines(row, x.lines);
        // The order of the fields is the file format. read_section takes them back in the same
        // order, so a change here needs the same change there.
        row.i32(x.lettering.font);
        for (double v : {x.lettering.size, x.lettering.aspect, x.lettering.char_spacing, x.lettering.line_spacing})
            row.f64(v);
        for (double v : x.origin) row.f64(v);
        for (int v : {x.value, x.symbol_type, x.leader_kind, x.attachment, x.frame_corner}) row.i32(v);
        row.u32(static_cast<std::uint32_t>(x.blocks.size()));
        for (const Block& b : x.blocks) {
            row.i32(b.kind);
            write_lines(row, b.lines);
            row.u32(static_cast<std::uint32_t>(b.lengths.size()));
            for (int l : b.lengths) row.i32(l);
            const ANN_text_block_format_t& f = b.format;
            for (int v : {f.kind, f.font, f.line_width, f.justification, f.note_color, f.label_color}) row.i32(v);
            for (double v : {f.position[0], f.position[1], f.text_angle, f.char_size}) row.f64(v);
            for (int v : f.zeros) row.i32(v);
            for (double v : {f.aspect, f.char_gap, f.line_spacing}) row.f64(v);
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and moved into the table after the whole section has been read. A
    // format error in a later row leaves the table untouched.
    std::vector<std::pair<tag_t, Texts>> read;
    // The smallest row: line count 4, font 4, four lettering reals 32, origin 24, five integers 20
    // and block count 4, which makes 88 bytes.
    pf::read_rows(in, ctx, {"text annotations", 4 + 4 + 32 + 24 + 20 + 4, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object& o = objects::require(t);
        // Dimensions are accepted because they can carry text blocks.
        if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
            throw pf::FormatError("a text annotation row of another object");
        // The reals in a row are read through this, so a NaN or an infinity in the file cannot
        // reach the layout.
        auto real = [&] {
            const double v = row.f64();
            if (!std::isfinite(v)) throw pf::FormatError("a text annotation value is not finite");
            return v;
        };
        Texts x;
        x.lines = read_lines(row);
        x.lettering.font = row.i32();
        // The comma operator evaluates from left to right, so the reads follow the file order.
        // Function arguments would give no such promise.
        x.lettering.size = real(), x.lettering.aspect = real();
        x.lettering.char_spacing = real(), x.lettering.line_spacing = real();
        for (double& v : x.origin) v = real();
        x.value = row.i32(), x.symbol_type = row.i32(), x.leader_kind = row.i32();
        x.attachment = row.i32(), x.frame_corner = row.i32();
        const std::uint32_t n = row.u32();
        // A block takes more than 16 bytes, so this is a loose bound, but it keeps a false count
        // from sizing the vector far beyond the data.
        if (n > row.left() / 16) throw pf::FormatError("a text annotation's block count");
        x.blocks.resize(n);
        for (Block& b : x.blocks) {
            b.kind = row.i32();
            b.lines = read_lines(row);
            const std::uint32_t k = row.u32();
            // Each length is four bytes, so here the bound is exact.
            if (k > row.left() / 4) throw pf::FormatError("a text block's length count");
            b.lengths.resize(k);
            for (int& l : b.lengths) l = row.i32();
            ANN_text_block_format_t& f = b.format;
            f.kind = row.i32(), f.font = row.i32(), f.line_width = row.i32(), f.justification = row.i32();
            f.note_color = row.i32(), f.label_color = row.i32();
            f.position[0] = real(), f.position[1] = real(), f.text_angle = real(), f.char_size = real();
            for (int& v : f.zeros) v = row.i32();
            f.aspect = real(), f.char_gap = real(), f.line_spacing = real();
        }
        read.emplace_back(t, std::move(x));
    });
    for (auto& [t, x] : read) table[t] = std::move(x);
}

// The constant exists so that its initialiser runs at start-up and registers the section; the
// comma expression yields true.
const bool section_registered = (pf::register_section({{'A', 'T', 'X', 'T'}, write_section, read_section}), true);

}  // namespace

std::vector<std::string> frame_compartments(const std::string& line) {
    std::string s = line;
    // Each of these tags is five characters long, which is the length erased. The search starts
    // afresh after each removal until none is left.
    for (const char* tag : {"<&70>", "<&60>", "<&90>"})
        for (std::size_t at = s.find(tag); at != std::string::npos; at = s.find(tag)) s.erase(at, 5);
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Splits at the three-character separator. "<+>A<+>0.1<+>" first gives an empty part, "A",
    // "0.1" and another empty part; the trimming below leaves "A" and "0.1".
    for (std::size_t at = s.find("<+>"); at != std::string::npos; at = s.find("<+>", from)) {
        parts.push_back(s.substr(from, at - from));
        from = at + 3;
    }
    parts.push_back(s.substr(from));
    // The separators that open and close the frame leave empty ends.
    if (parts.size() > 1 && parts.front().empty()) parts.erase(parts.begin());
    // The size test keeps at least one part, so an empty line gives one empty compartment. Empty
    // compartments between others are kept.
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    return parts;
}

// A missing or dead tag, or an object that is not a note, gives a view with found false instead of
// an error.
TextAnnotationView text_annotation(tag_t t) {
    TextAnnotationView v;
    const objects::Object* o = objects::find(t);
    if (!o || !objects::is_alive(t) || o->type != HOST_TYPE_NOTE) return v;
    const Texts* x = table.find(t);
    if (!x) {
        if (o->subtype != HOST_SUBTYPE_DRAFT_NOTE) return v;
        // A note made before lettering was kept: its lines only.
        v.found = true;
        v.subtype = HOST_SUBTYPE_DRAFT_NOTE;
        v.vertical = is_vertical_note(t);
        const std::string text = host::drawing::note_text(t);
        std::size_t from = 0;
        // Splits the joined text at line feeds: "a", a feed and "b" give two lines. A feed at the
        // end gives a last empty line, and empty text gives one empty line.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
            v.lines.push_back(text.substr(from, at - from));
            from = at + 1;
        }
        v.lines.push_back(text.substr(from));
        return v;
    }
    v.found = true;
    v.subtype = o->subtype;
    v.lines = x->lines;
    v.lettering = x->lettering;
    v.origin = x->origin;
    v.value = x->value;
    v.symbol_type = x->symbol_type;
    v.leader_kind = x->leader_kind, v.attachment = x->attachment, v.frame_corner = x->frame_corner;
    // Measured at each query, so the box follows the lettering now stored in the row.
    v.box = measure(o->part, x->lines, x->lettering);
    if (o->subtype == HOST_SUBTYPE_DRAFT_NOTE && is_vertical_note(t)) {
        v.vertical = true;
        // The lines of a vertical note are measured as if horizontal, so width and height change
        // places.
        std::swap(v.box.width, v.box.height);
    }
    if (o->subtype == ANN_SUBTYPE_ID_SYMBOL) {
        const SymbolSize s = symbol_size(o->part, *x);
        v.outline[0] = s.outline[0], v.outline[1] = s.outline[1];
    }
    if (o->subtype == ANN_SUBTYPE_GDT) {
        const FrameLayout f = frame_layout(o->part, *x);
        v.compartments = f.rows;
        // The corners come from the widest row and the full height, with the stored origin at the
        // lower left.
        v.corners = corners_of(box_at(x->origin, f.width, f.height));
    }
    for (const Block& b : x->blocks) v.blocks.push_back({b.kind, b.lines, b.lengths, b.format});
    return v;
}

// Unlike text_annotation this also serves dimensions. Dead or missing objects and those without a
// row give an empty list.
std::vector<TextBlockView> text_blocks(tag_t t) {
    std::vector<TextBlockView> out;
    const objects::Object* o = objects::find(t);
    if (!o || !objects::is_alive(t) || (o->type != HOST_TYPE_NOTE && o->type != HOST_TYPE_DIMENSION)) return out;
    if (const Texts* x = table.find(t))
        for (const Block& b : x->blocks) out.push_back({b.kind, b.lines, b.lengths, b.format});
    return out;
}

bool add_text_block(tag_t t, const TextBlockView& v) {
    const objects::Object* o = objects::find(t);
    if (!o || !objects::is_alive(t) || (o->type != HOST_TYPE_NOTE && o->type != HOST_TYPE_DIMENSION)) return false;
    // Refusals are answered with false before the table is touched. The kind is held both in the
    // view and in its format, and the two must agree.
    if (v.kind < 1 || v.kind > ANN_TEXT_BLOCK_KINDS || v.format.kind != v.kind || !finite(v.format.position, 2) ||
        v.lines.empty() || v.lines.size() != v.lengths.size())
        return false;
    Block b;
    b.kind = v.kind;
    b.lines = v.lines;
    // Takes off at most one end mark per line. The lengths are stored as given and are not
    // shortened to match.
    for (std::string& l : b.lines)
        if (!l.empty() &&
            (l.back() == DRF_TEXT_LINE_END || l.back() == DRF_TEXT_FRAME_LINE_END || l.back() == DRF_TEXT_END))
            l.pop_back();
    b.lengths = v.lengths;
    b.format = v.format;
    // Indexing makes the row when the object has none, as for a dimension that gets its first
    // block.
    table[t].blocks.push_back(std::move(b));
    return true;
}

void lay_out_again(tag_t t) {
    const objects::Object* o = objects::find(t);
    // Dimensions have a layout of their own, so they leave here even when they have a row with
    // text blocks.
    if (o && o->type == HOST_TYPE_DIMENSION) return lay_out_dimension_again(t);
    if (!o || !objects::is_alive(t) || o->type != HOST_TYPE_NOTE || !table.find(t)) return;
    const tag_t part = o->part;
    const int subtype = o->subtype;
    // Works on a copy that goes back at the end, so a failed measurement leaves the stored row as
    // it was.
    Texts x = *table.find(t);
    // The lettering is taken afresh from the object's present look; the lines and origin stay.
    x.lettering = lettering_of(text_look(t));
    P3 p{};
    // Without a point for association 1 there is no leader to move, and just the new lettering is
    // stored.
    if ((subtype == ANN_SUBTYPE_LABEL || subtype == ANN_SUBTYPE_ID_SYMBOL || subtype == ANN_SUBTYPE_GDT) &&
        assoc_point(t, 1, p)) {
        // The leader starts where the new box puts it.
        P3 start = p;
        if (subtype == ANN_SUBTYPE_LABEL) {
            const TextBox box = measure(part, x.lines, x.lettering);
            start = nearer_side(box_at(x.origin, box.width, box.height), p);
        } else if (subtype == ANN_SUBTYPE_ID_SYMBOL) {
            const SymbolSize size = symbol_size(part, x);
            start = nearer_side(box_at(x.origin, size.outline[0], size.outline[1]), p);
        } else {
            const FrameLayout f = frame_layout(part, x);
            const Box b = box_at(x.origin, f.width, f.height);
            // Corner 0 means none was fixed at creation, so the side is chosen again. A fixed
            // corner keeps its number and moves with the new frame size.
            if (x.frame_corner == 0) start = nearer_side(b, p);
            else {
                const auto c = corners_of(b)[static_cast<std::size_t>(x.frame_corner - 1)];
                start = P3{c[0], c[1], 0};
            }
        }
        // Only the start moves; the arrow end stays on the associated point.
        set_line_start(t, 1, start);
        const ArrowSpec arrow = sized_arrow(t);
        set_arrow_size(t, 1, arrow.length, arrow.angle, arrow.height);
    } else if (subtype == HOST_SUBTYPE_DRAFT_NOTE) {
        measure(part, x.lines, x.lettering);  // a lettering the part cannot letter raises here
    }
    table[t] = std::move(x);
}

bool move_text_origin(tag_t t, const P3& origin) {
    // A dead object counts as having no row, and the caller gets false.
    const Texts* found = objects::is_alive(t) ? table.find(t) : nullptr;
    if (!found) return false;
    Texts x = *found;
    // Text blocks have positions of their own and must move by the same step. Moving the origin
    // from (2, 3) to (5, 3) takes a block at (4, 1) to (7, 1).
    const double dx = origin[0] - x.origin[0], dy = origin[1] - x.origin[1];
    x.origin = origin;
    for (Block& b : x.blocks) b.format.position[0] += dx, b.format.position[1] += dy;
    // Stored before the new layout, because lay_out_again reads the origin from the table.
    table[t] = std::move(x);
    lay_out_again(t);
    return true;
}

// Members not set here stay zero. The position is copied unchecked, so it has to be finite already
// when the block is to be added.
ANN_text_block_format_t block_format(const ANN_template_t& t, int kind, const double position[2]) {
    ANN_text_block_format_t f{};
    f.kind = kind;
    f.font = t.font, f.line_width = t.line_width, f.justification = t.justification;
    f.note_color = t.note_color, f.label_color = t.label_color;
    f.position[0] = position[0], f.position[1] = position[1];
    f.text_angle = t.text_angle, f.char_size = t.char_size;
    f.aspect = t.aspect, f.char_gap = t.char_gap, f.line_spacing = t.line_spacing;
    return f;
}

std::string text_chars(const host::Call& call, TEXT_p_t text) {
    call.need(text, "a text");
    std::string_view chars;
    if (!host::text::characters(text, chars)) call.fail(HOST_ERR_BAD_BLOCK, "%p is no text", static_cast<void*>(text));
    // Returned as a string of its own, so later use does not depend on the text block staying
    // alive.
    return std::string(chars);
}

}  // namespace host::annotation

namespace han = host::annotation;
namespace hob = host::objects;

extern "C" {

int DRF_create_note(int n, const TEXT_p_t* texts, const double origin[3], int value, unsigned int* note) {
    auto call = HOST_ENTRY(n, texts, origin, note);
    int scripted = 0;
    // A status supplied through the entry is returned before the arguments are looked at.
    if (call.status(scripted)) return scripted;
    // Bad arguments are answered, not raised.
    if (!note || !origin || (n > 0 && !texts)) return HOST_ERR_NULL_ARGUMENT;
    // Comes after the pointer test, which excuses a null list when n is not positive; such a call
    // ends here.
    if (n < 1) return HOST_ERR_BAD_ARGUMENT;
    if (!han::finite(origin, 3)) return ANN_ERR_BAD_POSITION;
    for (int i = 0; i < n; ++i)
        if (!texts[i]) return HOST_ERR_NULL_ARGUMENT;
    // Null entries were answered above, but a block that is not a text still raises from here.
    const std::vector<std::string> lines = han::texts_of(call, n, texts);
    std::string joined = lines.front();
    // The drawing layer keeps a note as one string with line feeds, while the row below keeps the
    // lines apart.
    for (std::size_t i = 1; i < lines.size(); ++i) joined += "\n" + lines[i];
    *note = han::whole([&] {
        const unsigned int t = host::drawing::make_note(han::current_sheet(), joined, origin[0], origin[1]);
        han::keep_settings(t);
        han::Texts x;
        x.lines = lines;
        x.lettering = han::template_lettering(han::current_template());
        x.origin = {origin[0], origin[1], origin[2]};
        x.value = value;
        han::table[t] = std::move(x);
        return t;
    });
    return 0;
}

void ANN_LABEL_init_creation_defaults(ANN_LABEL_creation_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the creation data");
    *data = ANN_LABEL_creation_data_t{};
    // A leader is expected by default. A caller who wants none has to clear this.
    data->leader.present = 1;
}

void ANN_LABEL_create(const ANN_LABEL_creation_data_t* data, unsigned int* label) {
    auto call = HOST_ENTRY(data, label);
    call.need(data, "the creation data"), call.need(label, "the label output");
    // Texts, origin and leader are checked before the snapshot is taken, so bad arguments cost no
    // restore.
    const std::vector<std::string> lines = han::texts_of(call, data->n_texts, data->texts);
    han::need_finite(call, data->origin, 3, "the origin");
    han::check_leader(call, data->leader);
    han::Texts x;
    x.lines = lines;
    x.lettering = han::template_lettering(han::current_template());
    x.origin = {data->origin[0], data->origin[1], data->origin[2]};
    x.leader_kind = data->leader.kind;
    x.attachment = data->leader.free_leader ? 2 : 1;
    *label = han::whole([&] {
        const han::TextBox box = han::measure(0, lines, x.lettering);
        // The box has to be known before the object is built, because the leader's start is chosen
        // from it once the associated point has been found.
        const han::Box b = han::box_at(x.origin, box.width, box.height);
        unsigned int t = 0;
        if (data->leader.present)
            t = han::make_with_leader(ANN_SUBTYPE_LABEL, x.origin, han::leader_assoc(data->leader), 1,
                                      [&](const han::P3& p) { return han::nearer_side(b, p); });
        else t = han::make_without_leader(ANN_SUBTYPE_LABEL, x.origin, 0);
        // Moved only now, since the origin and lettering in x are used above.
        han::table[t] = std::move(x);
        return t;
    });
}

void ANN_LABEL_free_data(ANN_LABEL_creation_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the creation data");
    // Frees each text before the array that holds the pointers. The null test covers a count set
    // without a list.
    for (int i = 0; i < data->n_texts && data->texts; ++i) TEXT_free(data->texts[i]);
    SM_free(data->texts);
    // Emptied so that a second call finds no texts to free again.
    data->texts = nullptr, data->n_texts = 0;
}

void ANN_CREATE_id_symbol(int type, TEXT_p_t upper, TEXT_p_t lower, const double origin[3], int leader_mode,
                          int attachment, const ANN_assoc_object_t* assoc, const double leader[3],
                          unsigned int* symbol) {
    auto call = HOST_ENTRY(type, leader_mode, attachment, symbol);
    call.need(symbol, "the symbol output");
    if (type < 1 || type > ANN_ID_SYMBOL_TYPES) call.fail(HOST_ERR_BAD_ARGUMENT, "id symbol type %d", type);
    han::need_finite(call, origin, 3, "the origin");
    han::Texts x;
    // Both halves are needed, since text_chars raises on null. A caller with nothing to show in
    // one half passes an empty text.
    x.lines = {han::text_chars(call, upper), han::text_chars(call, lower)};
    x.lettering = han::template_lettering(han::current_template());
    x.origin = {origin[0], origin[1], origin[2]};
    x.symbol_type = type;
    // Mode 2 is the one value that gives a leader. Attachment is considered only then, and a value
    // other than 1 makes the leader end at the free point.
    const bool with_leader = leader_mode == 2;
    const bool to_object = with_leader && attachment == 1;
    // The point is needed even when the leader goes to an object, because the association below
    // starts from it.
    if (with_leader) han::need_finite(call, leader, 3, "the leader point");
    if (to_object) {
        call.need(assoc, "the association");
        call.live(assoc->object);
        if (assoc->view != 0) call.live_of_type(assoc->view, HOST_TYPE_VIEW);
    }
    x.leader_kind = with_leader ? 1 : 0;
    x.attachment = with_leader ? (to_object ? 1 : 2) : 0;
    *symbol = han::whole([&] {
        const han::SymbolSize s = han::symbol_size(0, x);
        const han::Box b = han::box_at(x.origin, s.outline[0], s.outline[1]);
        unsigned int t = 0;
        if (with_leader) {
            han::AssocSpec a = han::free_at(leader);
            if (to_object) {
                // The association's type comes from the caller here, unlike the labels and frames,
                // where attached() chooses it from the object.
                a.object = assoc->object, a.view = assoc->view, a.type = assoc->type, a.modifier = assoc->modifier;
                a.second = assoc->second_object;
                a.position = {assoc->position[0], assoc->position[1], 0};
            }
            t = han::make_with_leader(ANN_SUBTYPE_ID_SYMBOL, x.origin, a, 1,
                                      [&](const han::P3& p) { return han::nearer_side(b, p); });
        } else t = han::make_without_leader(ANN_SUBTYPE_ID_SYMBOL, x.origin, assoc ? assoc->view : 0);
        han::table[t] = std::move(x);
        return t;
    });
}

void ANN_GDT_init_creation_defaults(ANN_GDT_creation_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the creation data");
    *data = ANN_GDT_creation_data_t{};
    data->leader.present = 1;
    data->leader.kind = 6;
    data->attachment = 3;
    // Captures the preferences of this moment. ANN_GDT_create letters the frame from this
    // template, so a later change of preferences has no effect on it.
    data->tmp = han::current_template();
}

void ANN_GDT_create(const ANN_GDT_creation_data_t* data, unsigned int* symbol) {
    auto call = HOST_ENTRY(data, symbol);
    call.need(data, "the creation data"), call.need(symbol, "the symbol output");
    const std::vector<std::string> lines = han::texts_of(call, data->n_texts, data->texts);
    han::need_finite(call, data->origin, 3, "the origin");
    const bool with_leader = data->leader.present != 0;
    if (with_leader) han::check_leader(call, data->leader);
    // The corner becomes an index less 1 further down, so it must be 1 to 4. Leader kinds other
    // than 4 ignore it.
    if (with_leader && data->leader.kind == 4 && (data->tmp.frame_corner < 1 || data->tmp.frame_corner > 4))
        call.fail(HOST_ERR_BAD_ARGUMENT, "frame corner %d", data->tmp.frame_corner);
    han::Texts x;
    x.lines = lines;
    x.lettering = han::template_lettering(data->tmp);
    x.origin = {data->origin[0], data->origin[1], data->origin[2]};
    x.leader_kind = with_leader ? data->leader.kind : 0;
    x.attachment = data->attachment;
    // Stored as 0 unless the leader kind uses a corner, which makes later layouts choose the
    // nearer side.
    x.frame_corner = with_leader && data->leader.kind == 4 ? data->tmp.frame_corner : 0;
    *symbol = han::whole([&] {
        const han::FrameLayout f = han::frame_layout(0, x);
        const han::Box b = han::box_at(x.origin, f.width, f.height);
        unsigned int t = 0;
        if (with_leader) {
            // With corner 2 the leader starts at the frame's upper right, wherever the point lies;
            // with 0 the point decides between left and right.
            const int corner = x.frame_corner;
            t = han::make_with_leader(ANN_SUBTYPE_GDT, x.origin, han::leader_assoc(data->leader), data->leader.kind,
                                      [&](const han::P3& p) {
                                          if (corner == 0) return han::nearer_side(b, p);
                                          const auto c = han::corners_of(b)[static_cast<std::size_t>(corner - 1)];
                                          return han::P3{c[0], c[1], 0};
                                      });
        } else t = han::make_without_leader(ANN_SUBTYPE_GDT, x.origin, 0);
        han::table[t] = std::move(x);
        return t;
    });
}

void ANN_GDT_free_data(ANN_GDT_creation_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the creation data");
    for (int i = 0; i < data->n_texts && data->texts; ++i) TEXT_free(data->texts[i]);
    SM_free(data->texts);
    // Leaves an empty list, so that freeing the same data twice does not reach the texts again.
    data->texts = nullptr, data->n_texts = 0;
}

void ANN_TMP_ask_current_temp_data(ANN_template_t* tmp) {
    auto call = HOST_ENTRY(tmp);
    call.need(tmp, "the template output");
    *tmp = han::current_template();
}

// The template comes with corner 0, so a leader of kind 4 needs this call before ANN_GDT_create
// accepts it.
void ANN_TMP_set_frame_corner(ANN_template_t* tmp, int corner) {
    auto call = HOST_ENTRY(tmp, corner);
    call.need(tmp, "the template");
    if (corner < 1 || corner > 4) call.fail(HOST_ERR_BAD_ARGUMENT, "frame corner %d", corner);
    tmp->frame_corner = corner;
}

void ANN_TEXT_create_text_block(unsigned int annotation, int mode, const ANN_text_block_format_t* format, int n,
                                const int* lengths, const TEXT_p_t* texts) {
    auto call = HOST_ENTRY(annotation, mode, format, n);
    call.need(format, "the format"), call.need(lengths, "the lengths");
    const hob::Object& o = call.live(annotation);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is of type %d, no annotation", annotation, o.type);
    if (format->kind < 1 || format->kind > ANN_TEXT_BLOCK_KINDS)
        call.fail(HOST_ERR_BAD_ARGUMENT, "text block kind %d", format->kind);
    if (!han::finite(format->position, 2)) call.fail(ANN_ERR_BAD_POSITION, "the block position is not finite");
    han::Block b;
    b.kind = format->kind;
    // Checks that n is at least 1, so it must come before the lengths are read with that count.
    b.lines = han::texts_of(call, n, texts);
    // The records' line-end marks are not part of the lines.
    for (std::string& l : b.lines)
        if (!l.empty() &&
            (l.back() == DRF_TEXT_LINE_END || l.back() == DRF_TEXT_FRAME_LINE_END || l.back() == DRF_TEXT_END))
            l.pop_back();
    // Copied as given, even where an end mark was just taken off the line.
    b.lengths.assign(lengths, lengths + n);
    b.format = *format;
    han::whole([&] {
        // Makes the row if the annotation has none. The tag is returned only because whole()
        // expects one.
        han::Texts& x = han::table[annotation];
        x.blocks.push_back(std::move(b));
        return annotation;
    });
}

void MAP_drawing_part_units_point_to_view(unsigned int view, const double in[3], double out[3]) {
    auto call = HOST_ENTRY(view, in, out);
    call.need(in, "the point"), call.need(out, "the output");
    call.live_of_type(view, HOST_TYPE_VIEW);
    han::need_finite(call, in, 3, "the point");
    // The view's mapping covers x and y; z passes through unchanged. The result is held in p
    // first, so in and out may be the same array.
    const std::array<double, 2> p = host::drawing::sheet_point_to_view(view, {in[0], in[1]});
    out[0] = p[0], out[1] = p[1], out[2] = in[2];
}

}  // extern "C"

// ---- replacing a text block (text_annotations.h) ----

namespace host::annotation {
namespace {

// One text block of a drafting object, found by its number (from 1).
struct BlockAt {
    bool own = false;  // the annotation's own text
    // Counted from 0 and meaningful only when own is false.
    std::size_t added = 0;  // else the index among the added blocks
    int n_lines = 0;
};

// The own text's lines: a text annotation's (none for another object).
std::vector<std::string> own_lines(tag_t t) {
    // Dimensions report no own text here, so their block numbers begin with the added ones.
    const objects::Object& o = objects::require(t);
    if (o.type != HOST_TYPE_NOTE) return {};
    return text_annotation(t).lines;
}

// A live drafting object of type 25 or 26.
void need_drafting_object(const Call& call, unsigned int object) {
    const objects::Object& o = call.live(object);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is of type %d, no drafting object", object, o.type);
}

int block_count(tag_t t) {
    const Texts* x = table.find(t);
    const int added = x ? static_cast<int>(x->blocks.size()) : 0;
    // The own text counts as one block however many lines it has, and as none when it is empty.
    return (own_lines(t).empty() ? 0 : 1) + added;
}

BlockAt block_at(const Call& call, tag_t t, int block) {
    const std::vector<std::string> own = own_lines(t);
    // An annotation with its own text and two added blocks numbers them 1, 2 and 3, so block 3 is
    // index 1. A dimension with two blocks numbers them 1 and 2, so block 2 is index 1.
    const int first_added = own.empty() ? 1 : 2;
    if (block < 1 || block > block_count(t))
        call.fail(HOST_ERR_BAD_ARGUMENT, "%u has no text block %d", t, block);
    BlockAt at;
    if (block < first_added) {
        at.own = true;
        at.n_lines = static_cast<int>(own.size());
        return at;
    }
    at.added = static_cast<std::size_t>(block - first_added);
    // The range check above guarantees a row here: a number beyond the own text exists only if
    // blocks were added.
    at.n_lines = static_cast<int>(table.find(t)->blocks[at.added].lines.size());
    return at;
}

// The own text's attributes: its lettering at its origin.
ANN_text_block_format_t own_format(tag_t t) {
    const Texts* x = table.find(t);
    const Lettering l = x ? x->lettering : lettering_of(text_look(t));
    // The kind stays 0, which is what ANN_TEXT_replace_text asks for the own text, so a format
    // read here can be handed back.
    ANN_text_block_format_t f{};
    f.font = l.font;
    f.char_size = l.size;
    f.aspect = l.aspect;
    f.char_gap = l.char_spacing;
    f.line_spacing = l.line_spacing;
    // Without a row the drawing layer is asked for the note's position.
    if (x) f.position[0] = x->origin[0], f.position[1] = x->origin[1];
    else host::drawing::note_position(t, f.position);
    return f;
}

}  // namespace
int text_block_count(tag_t t) { return block_count(t); }
}  // namespace host::annotation

extern "C" {

void ANN_TEXT_ask_text_block_count(unsigned int object, int* count) {
    auto call = HOST_ENTRY(object, count);
    call.need(count, "the count output");
    han::need_drafting_object(call, object);
    *count = han::block_count(object);
}

void ANN_TEXT_ask_text(unsigned int object, int block, ANN_text_block_format_t* format, int* n_lines) {
    auto call = HOST_ENTRY(object, block, format, n_lines);
    call.need(format, "the format output"), call.need(n_lines, "the line count output");
    han::need_drafting_object(call, object);
    const han::BlockAt at = han::block_at(call, object, block);
    *format = at.own ? han::own_format(object) : han::table.find(object)->blocks[at.added].format;
    *n_lines = at.n_lines;
}

void ANN_TEXT_replace_text(unsigned int object, int block, const ANN_text_block_format_t* format, int n,
                           const TEXT_p_t* texts) {
    auto call = HOST_ENTRY(object, block, format, n);
    call.need(format, "the format");
    han::need_drafting_object(call, object);
    const han::BlockAt at = han::block_at(call, object, block);
    // The replacement must be of the block's present kind, with 0 standing for the own text. A
    // block cannot change its kind this way.
    const int kind = at.own ? 0 : han::table.find(object)->blocks[at.added].kind;
    if (format->kind != kind)
        call.fail(HOST_ERR_BAD_ARGUMENT, "text block %d is of kind %d, not %d", block, kind, format->kind);
    if (!han::finite(format->position, 2)) call.fail(ANN_ERR_BAD_POSITION, "the block position is not finite");
    // The new lines are read and checked before the change begins. At least one is needed, so a
    // text cannot be emptied by passing none.
    std::vector<std::string> lines = han::texts_of(call, n, texts);
    for (std::string& l : lines)
        if (!l.empty() &&
            (l.back() == DRF_TEXT_LINE_END || l.back() == DRF_TEXT_FRAME_LINE_END || l.back() == DRF_TEXT_END))
            l.pop_back();
    han::whole([&] {
        if (!at.own) {
            han::Block& b = han::table[object].blocks[at.added];
            b.lines = lines;
            // Counted afresh from the stripped lines, in bytes: "abc" gives 3. The format is
            // replaced whole, its position included.
            b.lengths.clear();
            for (const std::string& l : lines) b.lengths.push_back(static_cast<int>(l.size()));
            b.format = *format;
            return object;
        }
        std::string joined = lines.front();
        for (std::size_t i = 1; i < lines.size(); ++i) joined += "\n" + lines[i];
        if (host::drawing::is_note(object)) {
            // set_note takes a position along with the text, so the present one is read and passed
            // back to keep the note in place.
            double at_xy[2] = {0, 0};
            host::drawing::note_position(object, at_xy);
            host::drawing::set_note(object, joined, at_xy[0], at_xy[1]);
        }
        // A note without a row has its string changed and nothing more. Otherwise the lines are
        // stored first, because lay_out_again measures them from the table to move the leader's
        // start.
        if (han::table.find(object)) {
            han::Texts& x = han::table[object];
            x.lines = lines;
            han::lay_out_again(object);
        }
        return object;
    });
}

}  // extern "C"
