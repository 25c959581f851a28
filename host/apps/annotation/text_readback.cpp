// Reading the texts and outlines of drafting objects back (text_readback.h):
// text records and their types, the text table, line texts, id symbol
// sizes and outlines, text box centres and the definitions of placed
// symbols. Nothing here changes the model.
#include "host/apps/annotation/text_readback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/origins.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/symbols.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_layout.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;

// The texts of an object, by text index: 0 its own text, k >= 1 its blocks.
struct Records {
    // Stays 0 for a dimension or annotation whose view is not found, so callers test this one
    // value instead of repeating the type checks.
    int kind = 0;   // ANN_TEXT_RECORD_*; 0: the object keeps no texts
    // Record numbers run from 1 to this count; record r is text index r - 1, so record 1 is the
    // object's own text and record 3 its second block.
    int count = 0;  // records of that kind
    int subtype = 0;
};

// Lines that are all empty count as no text, the same as having no lines.
bool has_characters(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
}

Records records_of(const Call& call, unsigned int object) {
    const objects::Object& o = call.live(object);
    Records r;
    r.subtype = o.subtype;
    if (o.type == HOST_TYPE_DIMENSION) {
        const DimensionView d = dimension(object);
        if (!d.found) return r;
        r.kind = ANN_TEXT_RECORD_DIMENSION;
        // A dimension that is found has at least one record, its own text, even without blocks.
        r.count = 1 + static_cast<int>(d.blocks.size());
        return r;
    }
    if (o.type != HOST_TYPE_NOTE) return r;
    const TextAnnotationView v = text_annotation(object);
    if (!v.found) return r;
    r.kind = ANN_TEXT_RECORD_ANNOTATION;
    // The own text of an annotation is dropped only when it is empty and there are no blocks
    // either. With blocks it still counts although empty, so that record k + 1 stays block k: two
    // blocks under an empty own text give 3 records, not 2.
    r.count = v.blocks.empty() && !has_characters(v.lines) ? 0 : 1 + static_cast<int>(v.blocks.size());
    return r;
}

// The records of the object, with the record checked against them.
Records need_record(const Call& call, unsigned int object, int record) {
    const Records r = records_of(call, object);
    // The kind is tested before the range: an object without texts also has count 0, and would
    // otherwise be reported as a bad record number instead of a wrong class. An annotation whose
    // count is 0 passes here and fails on the next test for every record number.
    if (r.kind == 0) call.fail(HOST_ERR_WRONG_CLASS, "%u keeps no texts", object);
    if (record < 1 || record > r.count) call.fail(HOST_ERR_BAD_ARGUMENT, "object %u has no text record %d", object, record);
    return r;
}

int own_type(int subtype) {
    switch (subtype) {
        case HOST_SUBTYPE_DRAFT_NOTE: return ANN_TEXT_TYPE_NOTE;
        case ANN_SUBTYPE_LABEL: return ANN_TEXT_TYPE_LABEL;
        case ANN_SUBTYPE_ID_SYMBOL: return ANN_TEXT_TYPE_ID_SYMBOL;
        // Every note subtype other than the three above is reported as a frame.
        default: return ANN_TEXT_TYPE_FRAME;
    }
}

// NaN, infinities, zero and negative values all fail, so a setting that passes can serve as a size
// or factor directly.
bool usable(double x) { return std::isfinite(x) && x > 0; }

// The text's row of the text table.
struct Row {
    // Starts as the look of the whole object; only an annotation's text block replaces parts of
    // it.
    TextLook look;
    std::array<double, 2> position{0, 0};
    std::array<double, 2> box{0, 0};
};

// Builds the row for a record that need_record has already accepted: the block lists are indexed
// here without a further range check, so calling it with an unchecked record could read past their
// end. A dimension's texts and an annotation's own text take their stored boxes, while an
// annotation's block is measured afresh.
Row row_of(unsigned int object, const Records& r, int record) {
    Row row;
    row.look = text_look(object);
    const objects::Object* o = objects::find(object);
    const unsigned int part = o ? o->part : 0;
    const int index = record - 1;
    if (r.kind == ANN_TEXT_RECORD_DIMENSION) {
        const DimensionView d = dimension(object);
        if (index == 0) {
            row.position = {d.origin[0], d.origin[1]};
            row.box = d.box;
        } else {
            const DimensionView::Block& b = d.blocks[static_cast<std::size_t>(index - 1)];
            row.position = b.position;
            row.box = b.box;
        }
        // All texts of a dimension, blocks included, keep the dimension's look; only position and
        // box differ between its rows.
        return row;
    }
    const TextAnnotationView v = text_annotation(object);
    if (index == 0) {
        row.position = {v.origin[0], v.origin[1]};
        row.box = {v.box.width, v.box.height};
        return row;
    }
    const TextBlockView& b = v.blocks[static_cast<std::size_t>(index - 1)];
    const ANN_text_block_format_t& f = b.format;
    // An unusable size or aspect ratio leaves the annotation's own value standing, whereas an
    // unusable spacing below becomes 0 and does not inherit. With an annotation size of 5 and a
    // block size of 0 the row reads 5; a block spacing of 0 reads 0 whatever the annotation has.
    if (usable(f.char_size)) row.look.size = f.char_size;
    if (usable(f.aspect)) row.look.aspect = f.aspect;
    row.look.char_spacing = usable(f.char_gap) ? f.char_gap : 0.0;
    row.look.line_spacing = usable(f.line_spacing) ? f.line_spacing : 0.0;
    // Only finiteness is tested, because an angle of zero or below is valid and usable() would
    // reject it.
    row.look.text_angle = std::isfinite(f.text_angle) ? f.text_angle : 0.0;
    row.look.font = f.font;
    row.position = {f.position[0], f.position[1]};
    // Must follow the overrides above: the box is measured with the block's final size, aspect,
    // spacings and font, and would otherwise describe the annotation's lettering.
    const TextBox box = measure(part, b.lines, lettering_of(row.look));
    row.box = {box.width, box.height};
    return row;
}

// The text without its tolerance groups `<T ... >` (and what they nest).
std::string without_tolerance_groups(std::string_view s) {
    // Copies character by character and jumps over each group that opens with T in either case.
    // "A<T1<Q2>3>B" becomes "AB"; other tags outside such a group are kept as they are.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<' && i + 1 < s.size() && (s[i + 1] == 'T' || s[i + 1] == 't')) {
            // The scan starts on the group's own `<`, which brings the depth to 1, so nested
            // groups raise it further and only the matching `>` brings it back to 0. In
            // "<T1<Q2>3>" the first `>` lowers it from 2 to 1 and the second ends the group.
            int depth = 0;
            std::size_t j = i;
            for (; j < s.size(); ++j) {
                if (s[j] == '<') ++depth;
                else if (s[j] == '>' && --depth == 0) break;
            }
            i = j;  // past the group (to the end when it is cut off)
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

// Returns the view it checked, so callers read the symbol's type or outline from it without a
// second lookup.
TextAnnotationView need_id_symbol(const Call& call, unsigned int symbol) {
    const objects::Object& o = call.live(symbol);
    const TextAnnotationView v = text_annotation(symbol);
    if (o.type != HOST_TYPE_NOTE || o.subtype != ANN_SUBTYPE_ID_SYMBOL || !v.found)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no id symbol", symbol);
    return v;
}

// The outline of an id symbol (text_readback.h, k2567_).
struct Outline {
    // Each line is x1, y1, x2, y2; each arc is centre x, centre y, radius, start angle and end
    // angle, in radians counter-clockwise.
    std::vector<std::array<double, 4>> lines;
    std::vector<std::array<double, 5>> arcs;
};

// Builds the outline around (cx, cy), which is the middle of its height. The size is the full
// height of every shape; the aspect ratio stretches widths only, and circles and squares ignore
// it. An aspect that is not usable counts as 1. Types 2, 4 and 6 are types 1, 3 and 5 with a
// horizontal divider, which is added after the sides.
Outline id_symbol_outline(int type, double size, double cx, double cy, double char_size, double aspect) {
    Outline out;
    const double h = size / 2;
    const double a = usable(aspect) ? aspect : 1.0;
    const auto line = [&](double x1, double y1, double x2, double y2) { out.lines.push_back({x1, y1, x2, y2}); };
    const auto polygon = [&](const std::vector<std::array<double, 2>>& p) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            // The modulo joins the last corner to the first, so n corners give n sides and the
            // list must not repeat its first point.
            const auto& q = p[(i + 1) % p.size()];
            line(p[i][0], p[i][1], q[0], q[1]);
        }
    };
    // A regular hexagon of height s between flat sides is 2s/√3 across its corners, and an
    // equilateral triangle of height s has the same length as its base, so one value serves both.
    // Size 10 with aspect 1 gives about 11.55.
    const double wide = a * 2 * size / std::numbers::sqrt3;  // across corners, base of a triangle
    switch (type) {
        case 1:
        case 2:
            // A full circle is written with both angles 0, so a reader must not take equal angles
            // for an empty arc.
            out.arcs.push_back({cx, cy, h, 0, 0});
            if (type == 2) line(cx - h, cy, cx + h, cy);
            break;
        case 3:
        case 4:
            polygon({{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}});
            if (type == 4) line(cx - h, cy, cx + h, cy);
            break;
        case 5:
        case 6:
            polygon({{cx + wide / 2, cy},
                     {cx + wide / 4, cy + h},
                     {cx - wide / 4, cy + h},
                     {cx - wide / 2, cy},
                     {cx - wide / 4, cy - h},
                     {cx + wide / 4, cy - h}});
            if (type == 6) line(cx - wide / 2, cy, cx + wide / 2, cy);
            break;
        // Type 7 stands on its base with the apex up, type 8 is the same triangle upside down.
        // Both are centred by height, so (cx, cy) is not the centroid.
        case 7: polygon({{cx - wide / 2, cy - h}, {cx + wide / 2, cy - h}, {cx, cy + h}}); break;
        case 8: polygon({{cx - wide / 2, cy + h}, {cx, cy - h}, {cx + wide / 2, cy + h}}); break;
        case 9: polygon({{cx + a * h, cy}, {cx, cy + h}, {cx - a * h, cy}, {cx, cy - h}}); break;
        // Every type above 9 gets a box with rounded corners, a x size wide: four lines and four
        // quarter arcs.
        default: {
            const double w = a * h;  // half the width
            // The radius is half the character size, limited to half the height and half the width
            // so that opposite corners cannot overlap. Size 10, aspect 1.5 and character size 4
            // give h = 5, w = 7.5, r = 2, and the bottom line runs from cx - 5.5 to cx + 5.5. When
            // the limit applies, sides shrink to zero length but are still listed.
            const double r = std::min({char_size / 2, h, w});
            line(cx - w + r, cy - h, cx + w - r, cy - h);
            line(cx + w, cy - h + r, cx + w, cy + h - r);
            line(cx + w - r, cy + h, cx - w + r, cy + h);
            line(cx - w, cy + h - r, cx - w, cy - h + r);
            const double q = std::numbers::pi / 2;
            // The lower right corner ends at 4q rather than 0, which keeps the end angle above the
            // start angle in all four arcs.
            out.arcs.push_back({cx + w - r, cy - h + r, r, 3 * q, 4 * q});
            out.arcs.push_back({cx + w - r, cy + h - r, r, 0, q});
            out.arcs.push_back({cx - w + r, cy + h - r, r, q, 2 * q});
            out.arcs.push_back({cx - w + r, cy - h + r, r, 2 * q, 3 * q});
            break;
        }
    }
    return out;
}

}  // namespace
}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

void ANN_TEXT_ask_num_text_records(unsigned int object, int kind, int* count) {
    auto call = HOST_ENTRY(object, kind, count);
    call.need(count, "the count output");
    if (kind != ANN_TEXT_RECORD_ANNOTATION && kind != ANN_TEXT_RECORD_DIMENSION)
        call.fail(HOST_ERR_BAD_ARGUMENT, "text record kind %d", kind);
    // Asking a dimension for annotation records, or the reverse, answers 0 and is no error, as is
    // an object that keeps no texts; only an unknown kind is refused.
    const han::Records r = han::records_of(call, object);
    *count = r.kind == kind ? r.count : 0;
}

void ANN_TEXT_ask_type(unsigned int object, int record, int* type) {
    auto call = HOST_ENTRY(object, record, type);
    call.need(type, "the type output");
    const han::Records r = han::need_record(call, object, record);
    const int index = record - 1;
    if (r.kind == ANN_TEXT_RECORD_DIMENSION) {
        // A dimension's own text needs no lookup. A block with location 0 is typed like the
        // dimension's own text; any other location is added to the base, so location 2 gives the
        // base plus 2.
        const int location = index == 0 ? 0 : han::appended_location_of_block(object, index);
        *type = location == 0 ? ANN_TEXT_TYPE_DIMENSION : ANN_TEXT_TYPE_APPENDED_BASE + location;
        return;
    }
    if (index == 0) {
        *type = han::own_type(r.subtype);
        return;
    }
    *type = han::text_annotation(object).blocks[static_cast<std::size_t>(index - 1)].kind;
}

int ANN_TEXT_is_appended_text_type(int type) {
    HOST_ENTRY(type);
    // The base itself is excluded because locations of appended text count from 1, as
    // ANN_TEXT_ask_type adds them.
    return type > ANN_TEXT_TYPE_APPENDED_BASE && type <= ANN_TEXT_TYPE_APPENDED_BASE + ANN_APPENDED_LOCATIONS ? 1
                                                                                                              : 0;
}

// The first group receives size, aspect, character spacing and line spacing; the second receives
// angle, position x and y, box width and height, and the line pitch. The row is complete before
// either array is written.
void es_ftn_ask_txtbl1_data(unsigned int object, int record, double first[ANN_TEXT_TABLE_FIRST],
                            double second[ANN_TEXT_TABLE_SECOND]) {
    auto call = HOST_ENTRY(object, record, first, second);
    call.need(first, "the first group output"), call.need(second, "the second group output");
    const han::Records r = han::need_record(call, object, record);
    const han::Row row = han::row_of(object, r, record);
    first[0] = row.look.size, first[1] = row.look.aspect;
    first[2] = row.look.char_spacing, first[3] = row.look.line_spacing;
    second[0] = row.look.text_angle;
    second[1] = row.position[0], second[2] = row.position[1];
    second[3] = row.box[0], second[4] = row.box[1];
    // The line pitch in drawing units, since line spacing is a fraction of the character size:
    // size 5 with spacing 0.5 gives 7.5.
    second[5] = (1 + row.look.line_spacing) * row.look.size;
}

TEXT_p_t TEXT_terminate_chars(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    const std::string chars = han::text_chars(call, text);
    // Characters 3, 10 and 13 are the ones that end a line for the text processor. When none is
    // present the search yields npos and substr keeps the whole text; a text starting with one
    // becomes empty.
    const std::size_t end = chars.find_first_of(std::string_view("\x03\n\r", 3));
    return TEXT_create_string(chars.substr(0, end).c_str());
}

// A group that is cut off before its closing `>` takes the rest of the text with it: "A<T1"
// becomes "A".
TEXT_p_t DIM_remove_diameter_reference_tol_from_text(TEXT_p_t text) {
    auto call = HOST_ENTRY(text);
    return TEXT_create_string(han::without_tolerance_groups(han::text_chars(call, text)).c_str());
}

void ANN_IDSYM_ask_id_symbol_type(unsigned int symbol, int* type) {
    auto call = HOST_ENTRY(symbol, type);
    call.need(type, "the type output");
    *type = han::need_id_symbol(call, symbol).symbol_type;
}

void ANN_IDSYM_ask_id_symbol_size(unsigned int symbol, double* size) {
    auto call = HOST_ENTRY(symbol, size);
    call.need(size, "the size output");
    *size = han::need_id_symbol(call, symbol).outline[1];
}

// Takes the origin as the lower left corner and adds half the width and height; the text angle
// does not enter. An id symbol at (10, 20) with an outline 8 wide and 6 high answers (14, 23). The
// z value is the origin's.
void ANN_TEXT_ask_center_of_box(unsigned int object, double centre[3]) {
    auto call = HOST_ENTRY(object, centre);
    call.need(centre, "the centre output");
    const host::objects::Object& o = call.live(object);
    if (o.type == HOST_TYPE_DIMENSION) {
        const han::DimensionView d = han::dimension(object);
        if (!d.found) call.fail(HOST_ERR_WRONG_CLASS, "%u keeps no texts", object);
        const auto& b = d.text_box;
        // The text box holds two opposite corners. Without extent in either direction it gives no
        // usable centre, and the origin with the dimension's own box is used instead.
        if (b[2] > b[0] || b[3] > b[1]) centre[0] = (b[0] + b[2]) / 2, centre[1] = (b[1] + b[3]) / 2;
        else centre[0] = d.origin[0] + d.box[0] / 2, centre[1] = d.origin[1] + d.box[1] / 2;
        centre[2] = d.origin[2];
        return;
    }
    const han::TextAnnotationView v = han::text_annotation(object);
    if (!v.found) call.fail(HOST_ERR_WRONG_CLASS, "%u keeps no texts", object);
    // An id symbol is centred by its drawn outline, other annotations by the box of their text.
    const bool symbol = v.subtype == ANN_SUBTYPE_ID_SYMBOL;
    const double w = symbol ? v.outline[0] : v.box.width;
    const double h = symbol ? v.outline[1] : v.box.height;
    centre[0] = v.origin[0] + w / 2, centre[1] = v.origin[1] + h / 2, centre[2] = v.origin[2];
}

void ANN_ask_origin(unsigned int object, double origin[3]) {
    auto call = HOST_ENTRY(object, origin);
    call.need(origin, "the origin output");
    call.live(object);
    ANNOT_ask_origin(object, origin);
}

void k2567_(const int* type, const double* size, const double centre[2], const double reals[2], int* n_lines,
            double lines[ANN_IDSYM_LINES_MAX][4], int* n_arcs, double arcs[ANN_IDSYM_ARCS_MAX][5]) {
    // The entry record is made before the null checks below, so the type and size are only
    // dereferenced here when their pointers are set.
    auto call = HOST_ENTRY(type ? *type : 0, size ? *size : 0.0, n_lines, n_arcs);
    call.need(type, "the type"), call.need(size, "the size"), call.need(centre, "the centre");
    call.need(reals, "the lettering values"), call.need(n_lines, "the line count output");
    call.need(lines, "the lines output"), call.need(n_arcs, "the arc count output"), call.need(arcs, "the arcs output");
    if (*type < 1 || *type > ANN_ID_SYMBOL_TYPES) call.fail(HOST_ERR_BAD_ARGUMENT, "id symbol type %d", *type);
    const double values[] = {*size, centre[0], centre[1], reals[0], reals[1]};
    // The test is written as !(size > 0), and the aspect ratio is only required to be finite: a
    // value not above 0 passes and is drawn as 1.
    if (!std::all_of(std::begin(values), std::end(values), [](double x) { return std::isfinite(x); }) || !(*size > 0))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the size or a value is not finite or the size is not above 0");
    const han::Outline o = han::id_symbol_outline(*type, *size, centre[0], centre[1], reals[0], reals[1]);
    *n_lines = static_cast<int>(o.lines.size());
    *n_arcs = static_cast<int>(o.arcs.size());
    // Only the counted rows are written and later ones keep their old content. The fullest shapes
    // are the divided hexagon with 7 lines and the rounded box with 4 arcs, so a new shape with
    // more must also fit the array limits.
    for (std::size_t i = 0; i < o.lines.size(); ++i) std::copy(o.lines[i].begin(), o.lines[i].end(), lines[i]);
    for (std::size_t i = 0; i < o.arcs.size(); ++i) std::copy(o.arcs[i].begin(), o.arcs[i].end(), arcs[i]);
}

void ANN_USRSYM_ask_num_definitions(unsigned int symbol, int* count) {
    auto call = HOST_ENTRY(symbol, count);
    call.need(count, "the count output");
    call.live(symbol);
    *count = 0;
    // An object that ANN_USRSYM_is_sbf denies has 0 definitions and raises no error.
    if (ANN_USRSYM_is_sbf(symbol) == 0) return;
    int ints[2] = {0, 0};
    double reals[3] = {0, 0, 0};
    ANN_USRSYM_ask_symbol_parameters(symbol, 1, ints, reals);
    const int mode = 0;
    double values[SBF_VALUES] = {};
    int n = 0;
    // The first integer parameter of the symbol selects what is looked up. The answer is only
    // whether something was found: any n above 0 is reported as 1.
    et9402_(&mode, &ints[0], values, &n, nullptr);
    *count = static_cast<int>(call.int_out(0, n > 0 ? 1 : 0));
}

void ANN_USRSYM_ask_embedded_symbol_font(unsigned int symbol, int* font) {
    auto call = HOST_ENTRY(symbol, font);
    call.need(font, "the font output");
    call.live_of_type(symbol, ANN_EMBEDDED_SYMBOL_TYPE);
    const host::symbols::EmbeddedSymbol e = host::symbols::embedded_symbol(symbol);
    // The type check above does not suffice: an object of the right type can still belong to no
    // live object, and then there is no font to report.
    if (!e.found) call.fail(HOST_ERR_WRONG_CLASS, "symbol object %u is embedded in no live object", symbol);
    *font = static_cast<int>(call.int_out(0, e.font));
}

}  // extern "C"
