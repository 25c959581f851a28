// The content of one plotted page, and the writers that turn it into PDF,
// SVG (both drawn with cairo) and the host's HP-GL text.
//
// A page is plain data in millimetres, x to the right and y upwards from
// the page's lower left corner:
//   - strokes: polylines (open or closed) with a style (solid, or dashed in
//     the hidden-line font: 6 mm dashes with 3 mm gaps; chain: 12, 3, 2, 3),
//     a pen (1 to 8) and a width;
//   - arcs: centre, radius, start and end angles (radians, counter-
//     clockwise), style, pen and width;
//   - hatches: a boundary polygon filled with parallel lines at an angle
//     (degrees) and a spacing, in a pen;
//   - texts: position, height, angle (degrees), characters, pen.
//
// The writers: PDF and SVG pages of the page's size (PDF in points, SVG in
// millimetres), one path per stroke, arc and hatch (the hatch's lines,
// clipped to its boundary, in one path); HP-GL text: "IN;" then per item
// "SP<pen>;", "LT;" (solid) or "LT2,<pattern length>;" (dashed) or
// "LT4,<length>;" (chain), "PU<x>,<y>;" and "PD<x>,<y>,...;" in millimetres
// with three decimals, arcs flattened within the plot tolerance, texts
// "LB<text>\x03;" after "SI<width>,<height>;" and "DI<cos>,<sin>;", and
// "SP0;" at the end.
#ifndef HOST_APPS_PLOT_PAGE_H
#define HOST_APPS_PLOT_PAGE_H

#include <array>
#include <string>
#include <vector>

namespace host::plot {

using Point = std::array<double, 2>;

enum class LineStyle { Solid, Dashed, Chain };

struct Stroke {
    std::vector<Point> points;
    bool closed = false;
    LineStyle style = LineStyle::Solid;
    int pen = 1;
    double width = 0.35;
};

struct Arc {
    Point centre{};
    double radius = 0.0;
    double start = 0.0, end = 0.0;  // radians, counter-clockwise from start to end
    LineStyle style = LineStyle::Solid;
    int pen = 1;
    double width = 0.35;
};

struct Hatch {
    std::vector<Point> boundary;  // a simple polygon
    double angle = 45.0;          // degrees
    double spacing = 3.0;         // mm, above 0
    int pen = 1;
    double width = 0.18;
};

struct Text {
    Point at{};
    double height = 3.5;
    double angle = 0.0;  // degrees
    std::string characters;
    int pen = 1;
};

struct Page {
    double width = 0.0, height = 0.0;  // mm
    std::vector<Stroke> strokes;
    std::vector<Arc> arcs;
    std::vector<Hatch> hatches;
    std::vector<Text> texts;
};

enum class Format { Pdf, Svg, Hpgl };

// The dash lengths (mm) of a style: empty for solid.
std::vector<double> dashes(LineStyle style);
// The segments of a hatch: its lines cut to the boundary (even-odd).
std::vector<std::array<Point, 2>> hatch_segments(const Hatch& hatch);
// The area the boundary encloses.
double area(const std::vector<Point>& polygon);
// The arc as a polyline whose chords stay within the tolerance (mm).
std::vector<Point> flatten(const Arc& arc, double tolerance);

// Writes the page as a file of the format: "" or the reason it failed.
std::string write_page(const Page& page, Format format, const std::string& path, double tolerance);
std::string hpgl_text(const Page& page, double tolerance);

// The page of a drawing: the sheet of the drawing's size (its border, a
// solid closed stroke at the sheet's edge); for every active member view
// its boundary (its clip rectangle on the sheet, a thin solid closed stroke
// in pen 2) and its curves as its edits and render sets leave them
// (host::drawing::view_curves: visible lines, hidden lines in their font,
// silhouettes, smooth edges; font 1 solid, 2 dashed, 3 and above chain;
// colours 1 to 8 are pens); the texts of the notes and view labels lying
// on the drawing's sheet at their origins; the tabular notes of the
// drawing's part (grid lines from the origin, the upper left corner, and
// each written cell's text). Section views' crosshatch joins as hatches
// when section views hold it.
Page page_of_drawing(unsigned int drawing);
// The page of the work view: the current drawing's page while a drawing
// is displayed; otherwise an A4 landscape sheet with its border and the
// work view's name.
Page page_of_work_view();

}  // namespace host::plot

#endif
