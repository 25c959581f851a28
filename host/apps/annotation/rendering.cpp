// Drawing annotations through a caller's primitives, and the display data
// of an annotation's text (rendering.h).
#include "host/apps/annotation/rendering.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_layout.h"
#include "host/apps/annotation/text_readback.h"
#include "host/apps/annotation/retained.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
using tag_t = unsigned int;
using P3 = std::array<double, 3>;

// A render table: the annotation it draws, its primitives and the record
// they are called with.
class ANN_render_table_c {
public:
    // Needed because the table map builds an empty entry before make_table assigns to it. An entry
    // like this has all its primitives null and draws nothing.
    ANN_render_table_c() = default;
    // The primitives are copied, so the caller's structure may go once the table is made. The
    // record is kept as a bare pointer and must stay valid for as long as anything is drawn
    // through the table.
    ANN_render_table_c(tag_t annotation, const ANN_RT_primitives_t& p, void* record)
        : annotation_(annotation), p_(p), record_(record) {}

    tag_t annotation() const { return annotation_; }
    // As in the wrappers below, a null primitive is skipped, so a caller fills in only the slots
    // it wants and a table from ANN_RT_create can be drawn through without effect.
    void begin() const {
        if (p_.begin) p_.begin(record_);
    }
    void end() const {
        if (p_.end) p_.end(record_);
    }
    void attributes(int color, int font, int width) const {
        if (p_.attributes) p_.attributes(color, record_, font, width);
    }
    // `xyz` holds packed x, y, z triples and the primitive is given the number of points: 12
    // doubles make 4 points.
    void polyline(const std::vector<double>& xyz, int closed, int character, int line) const {
        if (p_.polyline) p_.polyline(static_cast<int>(xyz.size() / 3), xyz.data(), closed, record_, character, line);
    }
    void filled_polygon(const std::vector<double>& xyz) const {
        if (p_.filled_polygon) p_.filled_polygon(static_cast<int>(xyz.size() / 3), xyz.data(), record_);
    }
    void text(const std::string& characters, const P3& origin, double height) const {
        if (p_.text) p_.text(characters.c_str(), origin.data(), height, record_);
    }
    void move_to(const P3& point) const {
        if (p_.move_to) p_.move_to(point.data(), record_);
    }
    void line_width(double width) const {
        if (p_.line_width) p_.line_width(width, record_);
    }
    void flush() const {
        if (p_.flush) p_.flush(record_);
    }

private:
    tag_t annotation_ = 0;
    ANN_RT_primitives_t p_{};
    // Handed back to each primitive as it came; nothing here looks inside it.
    void* record_ = nullptr;
};

// The static local registers the class once, at the first call; later calls return the same
// handle, which is_table and require_table compare against.
OM_class_t render_table_class() {
    static const OM_class_t cls = objects::register_class("ANN_render_table_c", OM_CLASS_OBJECT);
    return cls;
}
// Forces the registration while the program's statics are set up, so the class exists before the
// first table is asked for. The two `..._registered` constants below do the same for the service
// states.
const bool render_class_registered = (render_table_class(), true);

struct RenderTables {
    std::map<tag_t, ANN_render_table_c> tables;
};
RenderTables& tables() { return host::service_state<RenderTables>("render tables"); }
const bool tables_registered = (tables(), true);

struct DisplayService {
    // Off until ANN_DISP_set_override_font_setting turns it on. It is one setting for the whole
    // service, not one for each table, and TC_render_text reads it at every call.
    bool override_font = false;
};
DisplayService& display() { return host::service_state<DisplayService>("annotation display"); }
const bool display_registered = (display(), true);

// Makes and deletes objects without a record in the undo journal: while it
// stands the journal has no open checkpoint.
struct OutsideUndo {
    // Member initialisers run before the constructor's body, so this takes the open stamp before
    // it is set to 0. The destructor puts it back even when the work in between raises.
    host::stamp_t saved = host::journal::open;
    OutsideUndo() { host::journal::open = 0; }
    ~OutsideUndo() { host::journal::open = saved; }
    OutsideUndo(const OutsideUndo&) = delete;
    OutsideUndo& operator=(const OutsideUndo&) = delete;
};

// The object, not the map entry, decides whether a tag is a table: a tag that is unknown, dead or
// of another class answers false.
bool is_table(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->cls == render_table_class();
}

// A tag that is no live table is ignored. TableHandOver depends on this: after release() it passes
// 0, and a bad tag given to an entry point passes through here before or after the error is
// raised.
void delete_table(tag_t t) {
    if (!is_table(t)) return;
    {
        // The inner block keeps the journal closed for the destruction alone; the map is changed
        // after it has been reopened.
        const OutsideUndo outside;
        objects::destroy(t);
    }
    tables().tables.erase(t);
}

tag_t make_table(tag_t annotation, const ANN_RT_primitives_t& p, void* record) {
    tag_t table = 0;
    {
        const OutsideUndo outside;
        // The zeros leave the object without a part, which OM_delete_object requires before it
        // will delete it.
        table = objects::create({render_table_class(), 0, 0, 0});
    }
    // Assignment replaces whatever entry stood under this tag, so a reused tag can't pick up an
    // earlier table's primitives.
    tables().tables[table] = ANN_render_table_c(annotation, p, record);
    return table;
}

// Deletes a table handed to a routine on every way out of it, the raise at
// its entry included; release() keeps it.
class TableHandOver {
public:
    explicit TableHandOver(tag_t table) : table_(table) {}
    ~TableHandOver() { delete_table(table_); }
    void release() { table_ = 0; }
    TableHandOver(const TableHandOver&) = delete;
    TableHandOver& operator=(const TableHandOver&) = delete;

private:
    tag_t table_;
};

// Accepts notes and dimensions only, whatever their subtype; a live object of another type is
// refused as the wrong class.
const objects::Object& require_drafting(const Call& call, tag_t annotation) {
    const objects::Object& o = call.live(annotation);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no drafting object", annotation);
    return o;
}

// The reference points into the map. Adding other tables leaves it valid, but deleting this one
// ends it, so callers must finish drawing before their TableHandOver goes out of scope.
const ANN_render_table_c& require_table(const Call& call, tag_t table) {
    const objects::Object& o = call.live(table);
    if (o.cls != render_table_class()) call.fail(HOST_ERR_WRONG_CLASS, "%u is no render table", table);
    return tables().tables[table];
}

tag_t part_of(tag_t object) {
    const objects::Object* o = objects::find(object);
    return o ? o->part : 0;
}

// Refuses infinities as well as NaN. `n` must not exceed the length of the array behind `v`.
bool finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// The characters of a text up to its end character (code 3).
std::string line_of(const Call& call, TEXT_p_t text) {
    std::string chars = text_chars(call, text);
    // "AB", code 3, "CD" becomes "AB"; a text without the end character is kept whole.
    if (const auto end = chars.find('\x03'); end != std::string::npos) chars.resize(end);
    return chars;
}

}  // namespace

int render_tables() {
    int n = 0;
    // Each entry is checked against its object, so one whose object died by another route than
    // delete_table isn't counted.
    for (const auto& [t, table] : tables().tables) n += is_table(t);
    return n;
}

bool override_font_on() { return display().override_font; }

// Gathers the arguments for TC_display_init_draft_data from the annotation and one of its texts,
// and leaves the checking of their ranges to that function.
void init_draft_data(unsigned int annotation, int index, TC_display_data_t* data) {
    const int greyed = RM_is_grey(annotation);
    const int retained = ANN_RETAIN_is_object_retained(annotation);
    const int box = TC_ask_draw_box_for_datum_symbol(annotation);
    const int vertical = ANN_NOTE_is_vertical_note(annotation);
    const int color = ES_ask_entity_color(annotation);
    int font = 0;
    double first[ANN_TEXT_TABLE_FIRST] = {0, 0, 0, 0};
    double second[ANN_TEXT_TABLE_SECOND] = {0, 0, 0, 0, 0, 0};
    int lines = 0;
    ANN_TEXT_ask_line_count(annotation, index, &lines);
    // A text without lines has no font or table row to ask for; the font and the row then stay at
    // the zeros set above.
    if (lines > 0) {
        ANN_TEXT_ask_font(annotation, index, &font);
        // This call counts texts from 1 while the two ANN_TEXT calls count from 0, hence index 0
        // is passed as 1. Of the two rows it fills, only `second` goes into the display data.
        es_ftn_ask_txtbl1_data(annotation, index + 1, first, second);
    }
    const unsigned int part = PART_ask_part_of_object(annotation);
    TC_display_init_draft_data(greyed, retained, box, vertical, color, font, part, second, annotation, data);
}

}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

// ---- render tables ----

unsigned int ANN_RT_create(unsigned int annotation) {
    // With every primitive null the table is a valid argument for the drawing routines but
    // produces no output.
    auto call = HOST_ENTRY(annotation);
    han::require_drafting(call, annotation);
    return han::make_table(annotation, ANN_RT_primitives_t{}, nullptr);
}

unsigned int ANN_RT_create_with_primitives(unsigned int annotation, const ANN_RT_primitives_t* primitives,
                                           void* record) {
    auto call = HOST_ENTRY(annotation, primitives, record);
    call.need(primitives, "the primitives");
    han::require_drafting(call, annotation);
    // The spare slots must be null, so a caller that fills one gets an error instead of having it
    // silently ignored. The message counts slots from 1.
    for (int i = 0; i < ANN_RT_SPARE_SLOTS; ++i)
        if (primitives->spare[i]) call.fail(HOST_ERR_BAD_ARGUMENT, "spare slot %d is not null", i + 1);
    return han::make_table(annotation, *primitives, record);
}

// Takes session objects only, and of those only render tables. Objects of a part are refused
// first, with the part named in the message.
void OM_delete_object(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const host::objects::Object& o = call.live(object);
    // The class is tested beside the part field so that a part itself is refused here too, and the
    // message then gives its own tag as the part.
    if (o.part != 0 || o.cls == OM_CLASS_PART)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is an object of part %u, no session object", object,
                  o.cls == OM_CLASS_PART ? object : o.part);
    if (o.cls != han::render_table_class()) call.fail(HOST_ERR_WRONG_CLASS, "%u is no render table", object);
    han::delete_table(object);
}

// ---- text ----

void ANN_init_render_info(unsigned int annotation, TC_render_info_t* info) {
    auto call = HOST_ENTRY(annotation, info);
    call.need(info, "the render information");
    han::require_drafting(call, annotation);
    const han::TextLook look = han::text_look(annotation);
    // Fields not set below stay zero, and TC_render_text relies on that: `value` 0 makes it use
    // `color`, and `floats[0]` 0 makes it take a tenth of the size as line width. Filling a local
    // first leaves the caller's structure untouched if a query raises.
    TC_render_info_t r{};
    r.color = look.color, r.font = look.font, r.width = look.width, r.justification = look.justification;
    r.size = look.size, r.aspect = look.aspect, r.char_spacing = look.char_spacing;
    r.line_spacing = look.line_spacing, r.angle = look.text_angle;
    r.vertical = han::is_vertical_note(annotation) ? 1 : 0;
    *info = r;
}

// Consumes the render table: it is deleted on return and on every error, so a caller needs a new
// table for each call. The order is to check the arguments, lay out all lines, then call the
// primitives between begin and end.
void TC_render_text(unsigned int part, unsigned int annotation, int search, int mode, const TC_render_info_t* info,
                    const double position[3], const TC_text_list_t* texts, const double matrix[9],
                    const double second[3], unsigned int render_table) {
    // Declared before the entry so that it is destroyed last, after the table reference below has
    // gone out of use.
    han::TableHandOver owned(render_table);
    // The journal keeps the last text's characters.
    std::string last;
    std::string_view chars;
    // This runs ahead of the argument checks, so it has to test the pointers and the count itself.
    // Without a readable last text the journal gets an empty string.
    if (texts && texts->texts && texts->count > 0 && host::text::characters(texts->texts[texts->count - 1], chars))
        last = chars;
    auto call = HOST_ENTRY_TEXT(last.c_str(), annotation, search, mode, render_table);
    call.need(info, "the render information"), call.need(position, "the position");
    call.need(texts, "the texts"), call.need(matrix, "the matrix"), call.need(second, "the second point");
    const han::ANN_render_table_c& table = han::require_table(call, render_table);
    han::require_drafting(call, annotation);
    if (mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    // No texts at all is allowed, even with a null array; begin, the attributes, the line width,
    // the move and end are still sent.
    if (texts->count < 0 || (texts->count > 0 && !texts->texts))
        call.fail(HOST_ERR_BAD_ARGUMENT, "%d texts", texts->count);
    if (!han::finite(position, 3) || !han::finite(matrix, 9) || !han::finite(second, 3) ||
        !han::finite(info->floats, 2) || !std::isfinite(info->angle))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a position, the matrix or a value is not finite");
    if (part != 0) {
        const host::objects::Object& p = call.live(part);
        if (p.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "%u is no part", part);
    }
    // The caller's part decides where fonts are looked up; 0 falls back to the annotation's own
    // part.
    const unsigned int font_part = part != 0 ? part : han::part_of(annotation);
    std::vector<std::string> lines;
    for (int i = 0; i < texts->count; ++i) lines.push_back(han::line_of(call, texts->texts[i]));
    han::Lettering l;
    l.font = info->font, l.size = info->size, l.aspect = info->aspect;
    l.char_spacing = info->char_spacing, l.line_spacing = info->line_spacing;
    // Everything is traced before the first primitive: a font that fails
    // draws nothing.
    const han::TextBox box = han::measure(font_part, lines, l);
    // With the override on, characters go out as outline polylines, otherwise as text primitives.
    // The setting is read once, so a primitive that changes it can't switch the mode between
    // lines.
    const bool traced = han::display().override_font;
    std::vector<std::vector<han::Contour>> outlines;
    if (traced)
        for (const std::string& line : lines) outlines.push_back(han::outline(font_part, line, l));
    const double c = std::cos(info->angle), s = std::sin(info->angle);
    const bool vertical = info->vertical == 1;
    // Maps a point of the text box to space: a quarter turn for vertical text, the turn by
    // `angle`, then the matrix, whose first three values are the x axis and next three the y axis.
    // In a vertical box of height 25, (0, 15) goes to (10, 0) and (5, 15) to (10, 5), so a line
    // runs upwards; adding the height keeps the result from going negative.
    const auto place = [&](double u0, double v0) {
        const double u = vertical ? box.height - v0 : u0, v = vertical ? u0 : v0;
        const double x = u * c - v * s, y = u * s + v * c;
        return han::P3{position[0] + x * matrix[0] + y * matrix[3], position[1] + x * matrix[1] + y * matrix[4],
                       position[2] + x * matrix[2] + y * matrix[5]};
    };
    table.begin();
    // A positive `value` takes precedence over the colour, and a positive `floats[0]` over the
    // default line width: size 3.5 without one gives 0.35.
    table.attributes(info->value > 0 ? info->value : info->color, info->font, info->width);
    table.line_width(info->floats[0] > 0 ? info->floats[0] : info->size / 10);
    // The second point is sent as given, without the angle or the matrix that `place` applies.
    table.move_to(han::P3{second[0], second[1], second[2]});
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double w = box.line_widths[k];
        const double dx = info->justification == 2   ? (box.width - w) / 2
                          : info->justification == 3 ? box.width - w
                                                     : 0.0;
        const double dy = box.height - l.size - static_cast<double>(k) * (1 + l.line_spacing) * l.size;
        // The primitives count lines from 1.
        const int line = static_cast<int>(k) + 1;
        if (traced) {
            for (const han::Contour& contour : outlines[k]) {
                std::vector<double> xyz;
                xyz.reserve(contour.points.size() * 3);
                for (const auto& pt : contour.points) {
                    const han::P3 p = place(dx + pt[0], dy + pt[1]);
                    xyz.insert(xyz.end(), p.begin(), p.end());
                }
                // Each contour is its own closed polyline, with its character and line number so
                // the receiver can tell which character it belongs to.
                table.polyline(xyz, 1, contour.character, line);
            }
        } else {
            table.text(lines[k], place(dx, dy), l.size);
        }
        // Sent once after each line, an empty one included.
        table.flush();
    }
    table.end();
}

// ---- arrowheads ----

void TC_display_init_rendering_draft_data(unsigned int part, unsigned int annotation, unsigned int render_table,
                                          TC_display_data_t* data) {
    // Holds the table until the display data have been filled; an error before then deletes it,
    // and the caller must not use the tag again.
    han::TableHandOver owned(render_table);
    auto call = HOST_ENTRY(part, annotation, render_table, data);
    call.need(data, "the display data");
    han::require_table(call, render_table);
    han::require_drafting(call, annotation);
    if (part != 0) {
        const host::objects::Object& p = call.live(part);
        if (p.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "%u is no part", part);
    }
    const han::TextLook look = han::text_look(annotation);
    TC_display_data_t d{};
    d.initialised = 1;
    d.color = ES_ask_entity_color(annotation);
    d.font = look.font;
    // Set before the font table, which is looked up from this part. Part 0 again means the
    // annotation's own.
    d.part = part != 0 ? part : han::part_of(annotation);
    d.font_table = host::tabnot::font_table_of(d.part);
    d.render_table = render_table;
    *data = d;
    // From here the display data carry the table, and TC_display_free_draft_data deletes it. This
    // must stay the last step, since an error after it would leave the table with no owner.
    owned.release();
}

// Draws through the table in the display data and leaves it alive, so several calls can share the
// same data. The data must come from TC_display_init_rendering_draft_data; those from
// TC_display_init_draft_data carry 0 as their table.
void TC_display_arrowhead(int mode, const TC_arrow_display_t* arrows, int count, const TC_display_data_t* data) {
    auto call = HOST_ENTRY(mode, arrows, count, data);
    call.need(data, "the display data");
    if (mode != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d arrows", count);
    if (count > 0) call.need(arrows, "the arrows");
    if (data->initialised != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "the display data are not initialised");
    const han::ANN_render_table_c& table = han::require_table(call, data->render_table);
    // All arrows are checked before begin, so one bad arrow means none is drawn. Arrows whose type
    // is skipped below have to pass as well.
    for (int i = 0; i < count; ++i) {
        const TC_arrow_display_t& a = arrows[i];
        // An included angle between 0 and pi keeps the tangent of its half positive and finite, so
        // the triangle has a proper base.
        if (!han::finite(a.origin, 3) || !std::isfinite(a.direction) || !std::isfinite(a.length) ||
            !std::isfinite(a.included_angle) || !(a.length > 0) || !(a.included_angle > 0) ||
            !(a.included_angle < std::numbers::pi))
            call.fail(HOST_ERR_BAD_ARGUMENT, "arrow %d: length %g, included angle %g", i + 1, a.length,
                      a.included_angle);
    }
    table.begin();
    table.attributes(data->color, data->font, 1);
    for (int i = 0; i < count; ++i) {
        const TC_arrow_display_t& a = arrows[i];
        // Types outside 1 to 5 draw nothing and raise no error; the five types share one filled
        // triangle.
        if (a.type < 1 || a.type > 5) continue;
        const double ux = std::cos(a.direction), uy = std::sin(a.direction);
        // Half the width of the base. The tip is the origin and the base lies `length` behind it,
        // against the direction. With the tip at (0, 0), direction 0, length 4 and an included
        // angle of pi/2, the half width is 4 and the base corners are (-4, 4) and (-4, -4).
        const double half = a.length * std::tan(a.included_angle / 2);
        const double bx = a.origin[0] - a.length * ux, by = a.origin[1] - a.length * uy;
        const double z = a.origin[2];
        table.filled_polygon(
            {a.origin[0], a.origin[1], z, bx - half * uy, by + half * ux, z, bx + half * uy, by - half * ux, z});
    }
    table.end();
}

// ---- the font override ----

void ANN_DISP_set_override_font_setting(int on) {
    auto call = HOST_ENTRY(on);
    if (on != 0 && on != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "setting %d", on);
    han::display().override_font = on == 1;
}

int ANN_DISP_ask_override_font_setting(void) {
    HOST_ENTRY();
    return han::display().override_font ? 1 : 0;
}

// ---- display data ----

void TC_display_init_draft_data(int greyed, int retained, int datum_box, int vertical, int color, int font,
                                unsigned int part, const double table[6], unsigned int annotation,
                                TC_display_data_t* data) {
    auto call = HOST_ENTRY(annotation, part, font, data);
    call.need(data, "the display data"), call.need(table, "the text table row");
    han::require_drafting(call, annotation);
    // The part is required here; unlike in TC_display_init_rendering_draft_data, 0 is not replaced
    // by the annotation's part.
    const host::objects::Object& p = call.live(part);
    if (p.cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "%u is no part", part);
    const auto flag = [](int v) { return v == 0 || v == 1; };
    if (!flag(greyed) || !flag(retained) || !flag(datum_box) || !flag(vertical))
        call.fail(HOST_ERR_BAD_ARGUMENT, "flags %d %d %d %d", greyed, retained, datum_box, vertical);
    if (color < 0 || color > 216) call.fail(HOST_ERR_BAD_ARGUMENT, "colour %d", color);
    if (font < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "font %d", font);
    if (!han::finite(table, 6)) call.fail(HOST_ERR_BAD_ARGUMENT, "the text table row is not finite");
    // Built apart and copied at the end, so a failed check or lookup leaves the caller's data as
    // they were.
    TC_display_data_t d{};
    d.initialised = 1;
    d.greyed = greyed;
    d.datum_box = datum_box;
    d.color = color;
    d.vertical = vertical;
    d.retained = retained;
    d.part = part;
    d.font = font;
    d.font_table = host::tabnot::font_table_of(part);
    // These data own no table, so freeing them deletes none.
    d.render_table = 0;
    for (int i = 0; i < 6; ++i) d.text_table[i] = table[i];
    *data = d;
}

void TC_display_free_draft_data(TC_display_data_t* data) {
    // Takes its own copy of the tag, so the data can be cleared before the table is deleted on
    // return. The tag is read before any check, hence the data must have been initialised. A
    // second call finds 0 and deletes nothing; null data give 0 here and are refused below.
    han::TableHandOver owned(data ? data->render_table : 0);
    auto call = HOST_ENTRY(data);
    call.need(data, "the display data");
    *data = TC_display_data_t{};
}

// ---- the words of the display data ----

int RM_is_grey(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const host::objects::Object& o = call.live(object);
    // Grey means belonging to a part other than the work part, so the answer changes with the work
    // part. Objects without a part are never grey.
    return o.part != 0 && o.part != host::parts::work_part() ? 1 : 0;
}

int ANN_RETAIN_is_object_retained(unsigned int object) {
    HOST_ENTRY(object);
    return ANN_RETAIN_is_retained(object);
}

int TC_ask_draw_box_for_datum_symbol(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const host::objects::Object& o = call.live(object);
    // Other types, dimensions included, answer 0 instead of raising, so init_draft_data can ask
    // this of any annotation.
    if (o.type != HOST_TYPE_NOTE) return 0;
    const han::TextAnnotationView v = han::text_annotation(object);
    if (!v.found) return 0;
    if (v.subtype == 4) return 1;
    // Subtype 4 has the box whatever its symbol; subtype 3 has it only for symbol types 3 and 4.
    return v.subtype == 3 && (v.symbol_type == 3 || v.symbol_type == 4) ? 1 : 0;
}

int ANN_NOTE_is_vertical_note(unsigned int annotation) {
    auto call = HOST_ENTRY(annotation);
    const host::objects::Object& o = call.live(annotation);
    // Only drafting notes can be vertical; anything else that is live answers 0 without a further
    // query.
    if (o.type != HOST_TYPE_NOTE || o.subtype != HOST_SUBTYPE_DRAFT_NOTE) return 0;
    return han::is_vertical_note(annotation) ? 1 : 0;
}

// ---- small services ----

unsigned int CONTEXT_ask_user_root_part(void) {
    HOST_ENTRY();
    return CONTEXT_ask_root_part();
}

// Builds a text from %T (a text's characters), %c, %d, %s and %%, so "%d%%" with 50 gives "50%".
// Widths and flags are not taken: "%5d" fails at the 5. Arguments are read by their conversion
// alone and must match it in type and order.
TEXT_p_t TEXT_format_string(const char* format, ...) {
    auto call = HOST_ENTRY_TEXT(format);
    call.need(format, "the format");
    std::string out;
    va_list args;
    va_start(args, format);
    // Ends the argument list on every way out, including the errors raised inside the loop.
    struct End {
        va_list& a;
        ~End() { va_end(a); }
    } end{args};
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            out += *f;
            continue;
        }
        // A % at the end of the format steps onto the terminating zero, which falls to the default
        // case and raises before the loop can move past the end.
        switch (*++f) {
            case 'T': out += han::text_chars(call, va_arg(args, TEXT_p_t)); break;
            // A char arrives as an int through the variable arguments and must be read as one.
            case 'c': out += static_cast<char>(va_arg(args, int)); break;
            case 'd': out += std::to_string(va_arg(args, int)); break;
            case 's': {
                const char* s = va_arg(args, const char*);
                call.need(s, "a string argument");
                out += s;
                break;
            }
            case '%': out += '%'; break;
            default: call.fail(HOST_ERR_BAD_ARGUMENT, "conversion %%%c in \"%s\"", *f ? *f : ' ', format);
        }
    }
    // Passed as a C string, so a zero character put in by %c ends the text there.
    return TEXT_create_string(out.c_str());
}

}  // extern "C"
