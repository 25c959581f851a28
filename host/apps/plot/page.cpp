// Plotted pages and their writers.
#include "host/apps/plot/page.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/apps/drawing/view_curves.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/base/services/memory.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_store.h"

namespace host::plot {

// Builds plotted pages from a drawing or the work view and writes them as PDF, SVG or HP-GL.
// page_of_drawing and page_of_work_view fill a Page with strokes, arcs and texts, turning
// coordinates into millimetres as they go. write_page then sends the page through write_cairo and
// draw, or through hpgl_text; both routes take dash patterns from dashes and hatch lines from
// hatch_segments, so a change in either shows in every format. The writers leave the page
// unchanged, and nothing is kept between calls.
std::vector<double> dashes(LineStyle style) {
    switch (style) {
        case LineStyle::Dashed: return {6.0, 3.0};
        case LineStyle::Chain: return {12.0, 3.0, 2.0, 3.0};
        default: return {};
    }
}

// Shoelace sum over the edges, with the last point joined back to the first. The sign depends on
// the direction of the outline, so fabs makes both directions give the same area. A 2 by 2 square
// sums to 8 and returns 4; fewer than three points return 0.
double area(const std::vector<Point>& polygon) {
    double twice = 0.0;
    for (std::size_t i = 0, n = polygon.size(); i < n; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % n];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return std::fabs(twice) / 2.0;
}

std::vector<std::array<Point, 2>> hatch_segments(const Hatch& hatch) {
    std::vector<std::array<Point, 2>> out;
    // Fewer than three points enclose nothing. The negated test also turns away a NaN spacing, and
    // a spacing of 0 would keep the loop over y from advancing.
    if (hatch.boundary.size() < 3 || !(hatch.spacing > 0)) return out;
    // In a frame turned by the hatch angle the lines are horizontal.
    const double a = hatch.angle * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    std::vector<Point> turned;
    for (const Point& p : hatch.boundary) turned.push_back({p[0] * c + p[1] * s, -p[0] * s + p[1] * c});
    double lo = turned[0][1], hi = lo;
    for (const Point& p : turned) lo = std::min(lo, p[1]), hi = std::max(hi, p[1]);
    const std::size_t n = turned.size();
    // Lines lie at whole multiples of the spacing in the turned frame, not at offsets from this
    // boundary, so neighbouring hatches with the same angle and spacing line up. With lo 1 and
    // spacing 3 the first line is at 3. A 10 by 10 square at angle 0 gets lines at 0, 3, 6 and 9.
    for (double y = std::ceil(lo / hatch.spacing) * hatch.spacing; y <= hi; y += hatch.spacing) {
        std::vector<double> xs;
        for (std::size_t i = 0; i < n; ++i) {
            const Point& p = turned[i];
            const Point& q = turned[(i + 1) % n];
            // A vertex exactly on the line counts as below it. That keeps the number of crossings
            // even, and it skips horizontal edges, whose equal y values would make the division
            // below divide by zero.
            if ((p[1] <= y) == (q[1] <= y)) continue;  // half-open: each crossing once
            xs.push_back(p[0] + (y - p[1]) * (q[0] - p[0]) / (q[1] - p[1]));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit, so a concave boundary crossed at 1, 4, 6 and
        // 9 yields the pieces 1 to 4 and 6 to 9. Pieces of practically no length, as at a corner,
        // are dropped.
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            if (xs[i + 1] - xs[i] <= 1e-9) continue;
            // Turns both ends back by the hatch angle into page coordinates, the inverse of the
            // turn applied to the boundary.
            out.push_back({Point{xs[i] * c - y * s, xs[i] * s + y * c}, Point{xs[i + 1] * c - y * s, xs[i + 1] * s + y * c}});
        }
    }
    return out;
}

std::vector<Point> flatten(const Arc& arc, double tolerance) {
    // The loop below lifts the sweep above 0, so an end before the start runs on through a full
    // turn, and equal angles give a whole circle.
    double sweep = arc.end - arc.start;
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
    int steps = 1;
    if (arc.radius > tolerance) {
        // A chord spanning the angle step lies at most radius * (1 - cos(step / 2)) from the arc;
        // setting that equal to the tolerance gives this step. With radius 10 and tolerance 0.01
        // the step is about 0.0894, so a full circle takes 71 chords. The tolerance must be above
        // 0. An arc no larger than the tolerance skips this and becomes a single chord.
        const double step = 2 * std::acos(1 - tolerance / arc.radius);
        steps = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    }
    std::vector<Point> out;
    // Runs to steps inclusive, so there is one more point than chords and the last point falls on
    // the end angle.
    for (int i = 0; i <= steps; ++i) {
        const double t = arc.start + sweep * i / steps;
        out.push_back({arc.centre[0] + arc.radius * std::cos(t), arc.centre[1] + arc.radius * std::sin(t)});
    }
    return out;
}

namespace {

// Cairo measures PDF pages in points, 72 to the inch: a 297 mm side becomes about 841.9.
constexpr double kPointsPerMm = 72.0 / 25.4;

void pen_colour(cairo_t* cr, int pen) {
    // Pens 1 black, 2 red, 3 green, 4 blue, 5 cyan, 6 magenta, 7 yellow, 8 grey.
    static const double colours[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0.6, 0}, {0, 0, 1},
                                         {0, 0.7, 0.7}, {0.8, 0, 0.8}, {0.8, 0.7, 0}, {0.5, 0.5, 0.5}};
    // Pen numbers outside 1 to 8 are drawn black instead of reading past the table.
    const int i = pen >= 1 && pen <= 8 ? pen - 1 : 0;
    cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
}

void line_style(cairo_t* cr, LineStyle style, int pen, double width) {
    pen_colour(cr, pen);
    cairo_set_line_width(cr, width);
    const std::vector<double> d = dashes(style);
    // The dash pattern stays set in the cairo context, so it is set again for each item. A solid
    // style passes a count of 0, which switches dashing off after a dashed item.
    cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
}

// Paints strokes, arcs, hatches and texts in that order, and within each kind in the order they
// were added, so later items cover earlier ones. Leaves cr with the y axis flipped, so it should
// run once per context.
void draw(cairo_t* cr, const Page& page) {
    // Page coordinates: y upwards from the lower left corner.
    cairo_translate(cr, 0, page.height);
    // Together with the shift by the page height this turns cairo's downward y axis round: y 0
    // lands on the bottom edge and y equal to the height on the top edge. Angles then grow
    // counter-clockwise, as Arc expects.
    cairo_scale(cr, 1, -1);
    for (const Stroke& s : page.strokes) {
        if (s.points.empty()) continue;
        line_style(cr, s.style, s.pen, s.width);
        cairo_move_to(cr, s.points[0][0], s.points[0][1]);
        for (std::size_t i = 1; i < s.points.size(); ++i) cairo_line_to(cr, s.points[i][0], s.points[i][1]);
        if (s.closed) cairo_close_path(cr);
        cairo_stroke(cr);
    }
    for (const Arc& a : page.arcs) {
        line_style(cr, a.style, a.pen, a.width);
        // cairo_arc draws a line from the current point to the start of the arc if there is one; a
        // new sub-path rules that line out.
        cairo_new_sub_path(cr);
        cairo_arc(cr, a.centre[0], a.centre[1], a.radius, a.start, a.end);
        cairo_stroke(cr);
    }
    for (const Hatch& h : page.hatches) {
        line_style(cr, LineStyle::Solid, h.pen, h.width);
        for (const auto& seg : hatch_segments(h)) {
            cairo_move_to(cr, seg[0][0], seg[0][1]);
            cairo_line_to(cr, seg[1][0], seg[1][1]);
        }
        // One stroke call covers the whole hatch, since each move_to began a separate piece of the
        // same path.
        cairo_stroke(cr);
    }
    for (const Text& t : page.texts) {
        pen_colour(cr, t.pen);
        cairo_save(cr);
        cairo_translate(cr, t.at[0], t.at[1]);
        // Undoes the page flip for the glyphs, which would otherwise come out mirrored. With y
        // pointing down again a positive cairo rotation turns clockwise, hence the negated angle
        // below. The save and restore keep these changes from reaching the next text.
        cairo_scale(cr, 1, -1);
        cairo_rotate(cr, -t.angle * std::numbers::pi / 180.0);
        cairo_set_font_size(cr, t.height);
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, t.characters.c_str());
        cairo_restore(cr);
    }
}

std::string write_cairo(const Page& page, Format format, const std::string& path) {
    cairo_surface_t* surface = nullptr;
    double scale = 1.0;
    if (format == Format::Pdf) {
        scale = kPointsPerMm;
        surface = cairo_pdf_surface_create(path.c_str(), page.width * scale, page.height * scale);
    } else {
        // The size is passed in millimetres and the document unit is set to match, so the scale
        // stays 1. The unit may be set only on a surface that was created without error.
        surface = cairo_svg_surface_create(path.c_str(), page.width, page.height);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
            cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_MM);
    }
    // Releases the surface on every return path below, including the error returns.
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> hold(surface, cairo_surface_destroy);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return cairo_status_to_string(cairo_surface_status(surface));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    draw(cr, page);
    cairo_show_page(cr);
    // The drawing status has to be read before the context is destroyed. Finishing the surface
    // then writes out the remaining output, so its own status is checked afterwards to catch a
    // failed write.
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (drawn != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(drawn);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return cairo_status_to_string(cairo_surface_status(surface));
    return "";
}

// Selects the pen and line type for the next item. The pattern length is the sum of the dashes and
// gaps: 9 for dashed, giving "LT2,9;", and 20 for chain, giving "LT4,20;". Line widths are not
// written in HP-GL.
void hpgl_style(std::ostringstream& out, int pen, LineStyle style) {
    out << "SP" << pen << ";";
    const std::vector<double> d = dashes(style);
    double length = 0;
    for (double v : d) length += v;
    if (style == LineStyle::Solid) out << "LT;";
    else out << (style == LineStyle::Dashed ? "LT2," : "LT4,") << length << ";";
}

// Needs at least one point. The points (0,0) and (10,5) give "PU0.000,0.000;PD10.000,5.000;".
void hpgl_polyline(std::ostringstream& out, const std::vector<Point>& points) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "PU%.3f,%.3f;", points[0][0], points[0][1]);
    out << buffer << "PD";
    for (std::size_t i = 1; i < points.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%.3f,%.3f", i > 1 ? "," : "", points[i][0], points[i][1]);
        out << buffer;
    }
    out << ";";
}

}  // namespace

std::string hpgl_text(const Page& page, double tolerance) {
    std::ostringstream out;
    out << "IN;\n";
    for (const Stroke& s : page.strokes) {
        if (s.points.empty()) continue;
        hpgl_style(out, s.pen, s.style);
        std::vector<Point> points = s.points;
        // HP-GL has no closing flag here, so the first point is repeated at the end. A stroke of
        // one point is doubled below, so that the pen goes down at a given position.
        if (s.closed) points.push_back(points.front());
        if (points.size() == 1) points.push_back(points.front());
        hpgl_polyline(out, points);
        out << "\n";
    }
    for (const Arc& a : page.arcs) {
        hpgl_style(out, a.pen, a.style);
        hpgl_polyline(out, flatten(a, tolerance));
        out << "\n";
    }
    for (const Hatch& h : page.hatches) {
        hpgl_style(out, h.pen, LineStyle::Solid);
        for (const auto& seg : hatch_segments(h)) hpgl_polyline(out, {seg[0], seg[1]});
        out << "\n";
    }
    for (const Text& t : page.texts) {
        char buffer[160];
        const double a = t.angle * std::numbers::pi / 180.0;
        // The character width is 0.6 of the height, so a height of 3.5 writes "SI2.100,3.500". The
        // direction is given as cosine and sine, 1 and 0 for level text.
        std::snprintf(buffer, sizeof buffer, "SP%d;SI%.3f,%.3f;DI%.4f,%.4f;PU%.3f,%.3f;", t.pen, t.height * 0.6,
                      t.height, std::cos(a), std::sin(a), t.at[0], t.at[1]);
        // The label ends at the \x03 character and not at a semicolon, so the text itself may hold
        // semicolons. parse_hpgl in the plot queue relies on the same ending.
        out << buffer << "LB" << t.characters << "\x03;\n";
    }
    out << "SP0;\n";
    return out.str();
}

std::string write_page(const Page& page, Format format, const std::string& path, double tolerance) {
    if (!(page.width > 0) || !(page.height > 0)) return "the page has no size";
    if (format != Format::Hpgl) return write_cairo(page, format, path);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << hpgl_text(page, tolerance);
    // Closing flushes the buffer, so the one test below covers a failed open, a failed write and a
    // failed flush.
    file.close();
    return file ? "" : "the file could not be written";
}

namespace {

Stroke rectangle(double x0, double y0, double x1, double y1, int pen, double width) {
    Stroke s;
    s.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    s.closed = true;
    s.pen = pen;
    s.width = width;
    return s;
}

// Line styles, pens and widths of the drafting styles: font 2 is the
// hidden-line font, fonts 3 and above the chain; colours 1 to 8 are pens 1
// to 8 and the others wrap round; host widths 1 thin, 2 normal, 3 thick
// (0, the line's own, normal).
LineStyle style_of_font(int font) { return font <= 1 ? LineStyle::Solid : font == 2 ? LineStyle::Dashed : LineStyle::Chain; }
// Colour 9 wraps to pen 1 and 16 to pen 8; 0 and negative colours take pen 1.
int pen_of_colour(int colour) { return colour >= 1 ? (colour - 1) % 8 + 1 : 1; }
double width_of(int host_width) { return host_width == 1 ? 0.18 : host_width == 3 ? 0.7 : 0.35; }

// The member view's curves as its edits and render sets leave them:
// arcs as arcs, every other curve as its polyline.
void add_view_curves(Page& page, unsigned int view, double mm) {
    for (const host::drawing::ViewCurve& c : host::drawing::view_curves(view)) {
        const LineStyle style = style_of_font(c.style.font);
        const int pen = pen_of_colour(c.style.colour);
        const double width = width_of(c.style.width);
        // Only lengths and positions are scaled; the angles stay as they are. A form 1 curve
        // without a positive radius goes on as a polyline, and polylines of fewer than two points
        // are dropped.
        if (c.form == 1 && c.radius > 0) {
            page.arcs.push_back({{c.centre[0] * mm, c.centre[1] * mm}, c.radius * mm, c.a0, c.a1, style, pen, width});
            continue;
        }
        Stroke s;
        for (const auto& p : c.points) s.points.push_back({p[0] * mm, p[1] * mm});
        s.style = style, s.pen = pen, s.width = width;
        if (s.points.size() >= 2) page.strokes.push_back(std::move(s));
    }
}

// The crosshatch of a section view's cut faces: each hatch line, already
// cut to the faces' boundaries, as a stroke styled as the crosshatch
// object's font, colour and width.
void add_view_hatches(Page& page, unsigned int view, double mm) {
    for (const host::drawing::ViewHatch& h : host::drawing::view_hatches(view)) {
        const LineStyle style = style_of_font(ES_ask_line_font(h.hatch));
        const int pen = pen_of_colour(ES_ask_entity_color(h.hatch));
        const double width = width_of(ES_ask_line_width(h.hatch));
        for (const auto& line : h.lines) {
            Stroke s;
            s.points = {{line[0][0] * mm, line[0][1] * mm}, {line[1][0] * mm, line[1][1] * mm}};
            s.style = style, s.pen = pen, s.width = width;
            // These lines go into the page's strokes, not its hatches: a Hatch entry would have
            // its lines worked out again from a boundary.
            page.strokes.push_back(std::move(s));
        }
    }
}

// Notes and view labels lying on the drawing: their texts at their origins.
void add_notes(Page& page, unsigned int drawing, double mm) {
    const unsigned int sheet = DWG_ask_drawing_view(drawing);
    for (unsigned int t : host::objects::objects_of_part(host::objects::require(drawing).part)) {
        const host::objects::Object& o = host::objects::require(t);
        if (o.type != HOST_TYPE_NOTE || o.subtype != HOST_SUBTYPE_DRAFT_NOTE) continue;
        unsigned int on = 0;
        rm424_(&t, &on);
        // Keeps just the notes whose view, as rm424_ gives it, is the drawing's own view; notes on
        // other drawings of the same part are passed over.
        if (on != sheet) continue;
        double at[2];
        host::drawing::note_position(t, at);
        page.texts.push_back({{at[0] * mm, at[1] * mm}, 3.5, 0.0, host::drawing::note_text(t), 1});
    }
}

// Tabular notes of the drawing's part: the grid from the origin (its upper
// left corner; rows run down, columns right) and each written cell's text
// in the cell's lower left corner, at the cell's character size.
void add_tabular_notes(Page& page, unsigned int drawing, double mm) {
    for (unsigned int t : host::objects::objects_of_part(host::objects::require(drawing).part)) {
        if (!TABNOT_is_tabular_note(t)) continue;
        TABNOT_params_t params{};
        TABNOT_ask_params(t, &params);
        const int rows = std::max(1, params.settings[0]), columns = std::max(1, params.settings[1]);
        // Grid positions, one more than there are rows or columns. From origin (10, 100), two rows
        // of height 8 give y values 100, 92 and 84; columns 20 and 30 wide give x values 10, 30
        // and 60. Cell (r, c) therefore lies between ys[r] and ys[r + 1], and xs[c] and xs[c + 1].
        std::vector<double> ys{params.origin[1]}, xs{params.origin[0]};
        for (int r = 0; r < rows; ++r) {
            double h = 0;
            TABNOT_ask_row_height(t, r, &h);
            ys.push_back(ys.back() - h);
        }
        for (int c = 0; c < columns; ++c) {
            double w = 0;
            TABNOT_ask_col_width(t, c, &w);
            xs.push_back(xs.back() + w);
        }
        const int pen = 1;
        const double width = params.border_width > 0 ? params.border_width : 0.35;
        for (double y : ys) page.strokes.push_back({{{xs.front() * mm, y * mm}, {xs.back() * mm, y * mm}}, false, LineStyle::Solid, pen, width});
        for (double x : xs) page.strokes.push_back({{{x * mm, ys.front() * mm}, {x * mm, ys.back() * mm}}, false, LineStyle::Solid, pen, width});
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const TABNOT_cell_address_t address{r, c};
                TABNOT_cell_params_t cell{};
                if (TABNOT_ask_cell_params(t, &address, &cell) == 0) continue;
                std::string characters;
                if (cell.text) {
                    // Three separate buffers are released here: the unwrapped text, its UTF-8 form
                    // and the cell's own text. The characters are copied into the string before
                    // the UTF-8 buffer goes.
                    TEXT_p_t plain = TABNOT_remove_wrap_data(cell.text);
                    char* utf8 = TEXT_to_utf8(plain);
                    characters = utf8 ? utf8 : "";
                    SM_free(utf8);
                    TEXT_free(plain);
                    TEXT_free(cell.text);
                }
                if (!characters.empty())
                    page.texts.push_back({{(xs[c] + 0.5) * mm, (ys[r + 1] + 0.5) * mm}, (cell.size > 0 ? cell.size : 3.5) * mm, 0.0, characters, pen});
            }
    }
}

}  // namespace

// Collects the sheet border first, then each member view, then notes and tables. The size arrays
// hold height before width. A sheet of 11 by 17 with units 1 becomes 279.4 mm high and 431.8 mm
// wide.
Page page_of_drawing(unsigned int drawing) {
    double size[2] = {0, 0};  // height, width
    DWG_ask_size(drawing, size);
    double scale[2];
    int units = 2, projection = 1, count = 0;
    char text[DWG_TEXT_MAX];
    DWG_ask_parms(drawing, size, scale, &units, &projection, text, &count);
    const double mm = units == 1 ? 25.4 : 1.0;
    Page page;
    page.height = size[0] * mm;
    page.width = size[1] * mm;
    page.strokes.push_back(rectangle(0, 0, page.width, page.height, 1, 0.7));
    int members = 0;
    rm503_(&drawing, &members);
    // Member views are numbered from 1. Views whose state is not 0 add neither a boundary nor
    // curves.
    for (int i = 1; i <= members; ++i) {
        const unsigned int view = DWG_ask_member_view(drawing, i);
        if (VIEW_ask_member_view_state(view) != 0) continue;
        double clip[4];
        VIEW_ask_xy_clip(view, clip);
        // The clip holds both x limits before both y limits. map52a_ changes the two opposite
        // corners in place to sheet positions, while the curves and hatches below are only scaled
        // to millimetres.
        double low[3] = {clip[0], clip[2], 0}, high[3] = {clip[1], clip[3], 0};
        map52a_(&view, low);
        map52a_(&view, high);
        page.strokes.push_back(rectangle(low[0] * mm, low[1] * mm, high[0] * mm, high[1] * mm, 2, 0.18));
        add_view_curves(page, view, mm);
        add_view_hatches(page, view, mm);
    }
    add_notes(page, drawing, mm);
    add_tabular_notes(page, drawing, mm);
    return page;
}

Page page_of_work_view() {
    int current = 0;
    dsp800_(&current);
    if (current != 0) return page_of_drawing(static_cast<unsigned int>(current));
    Page page;
    page.width = 297;
    page.height = 210;
    page.strokes.push_back(rectangle(0, 0, page.width, page.height, 1, 0.7));
    unsigned int view = 0;
    dsp594_(&view);
    char name[DWG_NAME_ROOM];
    int length = 0, named = 0;
    es0071_(&view, name, &length, &named);
    // The name is built from the returned length, so it does not depend on a terminating zero.
    if (named) page.texts.push_back({{10, 10}, 5.0, 0.0, std::string(name, static_cast<std::size_t>(length)), 1});
    return page;
}

}  // namespace host::plot
