// Centerlines (centerlines.h): drafting objects on the centres of holes,
// arcs and points shown in a view, laid out from drafting points and laid
// out again whenever those points are evaluated again.
#include "host/apps/annotation/centerlines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/links.h"
#include "host/model/display/layout.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"

namespace host::centerlines {
namespace {

namespace objects = host::objects;
namespace han = host::annotation;
namespace pf = host::part_file;
using tag_t = unsigned int;
using P3 = std::array<double, 3>;
using Line = std::array<double, 6>;
using Arc = std::array<double, 5>;  // centre x, y, radius, start, end angle
constexpr double kPi = std::numbers::pi;
// Serves twice: as the overhang of a Construction before anything is set, and as the value
// overhang() falls back to when the preference is negative or not finite.
constexpr double kDefaultOverhang = 3.0;

// How a centerline is laid out from its points: what the creating routine
// was given, kept so that the centerline can be laid out again.
struct Construction {
    // Doubles as the subtype of the annotation: build_written compares it with the spec's subtype
    // and read_section with the loaded object's, so the two must stay equal.
    int kind = 0;
    int mode = 0;  // circles: 1 about a given centre, 2 through three points; 19: 1 or 2; 20: 0
    // Stays 0 except for CLINE_OFFSET_POINT, where 1 to 3 shift the mark in x and 4 to 6 in y; see
    // lay_offset_point.
    int offset_kind = 0;
    // The overhang is copied from the preferences when the centerline is made, so laying it out
    // again later does not pick up a changed preference.
    double distance = 0, overhang = kDefaultOverhang;
    P3 centre{0, 0, 0};    // circles about a given centre: the centre on the drawing
    P3 position{0, 0, 0};  // 19 mode 2, 18 offset kinds 3 and 6: the position given
    std::vector<tag_t> points;  // the drafting points in order (18: the arc)
    // Runs parallel to points and must have the same length. For drafting points it is a fallback,
    // since view_of_point prefers the view the point itself lies in.
    std::vector<tag_t> views;   // the view of each
};

// A centerline: its construction and its geometry as laid out last.
struct Centerline {
    Construction c;
    // From here on the members are a cache of the last good layout. follow() compares new lines
    // and arcs with them, and they are what remains when the points no longer give a form.
    P3 centre{0, 0, 0};
    double radius = 0;
    std::vector<Line> lines;
    std::vector<Arc> arcs;
};
// Keyed by the annotation's tag. Having a row here is what makes a note a centerline for follow(),
// the part file and the queries.
host::TagTable<Centerline> rows("centerlines");

// What the creating routines leave for the entity file's write, and the
// current temporary annotation data's view. Service state: a reset clears
// them, undo does not touch them.
struct Pending {
    // Becomes true at the very end of write(), once the records are in the entity file;
    // build_written refuses to work while it is false.
    bool set = false;
    Centerline row;
};
// Handed over in one direction: write() fills it, build_written() turns it into a row of the table
// and empties it, and drop_pending() discards it.
Pending& pending() { return host::service_state<Pending>("pending centerline"); }
struct TempView {
    tag_t view = 0;
};
TempView& temp_view() { return host::service_state<TempView>("centerline association view"); }
// The points of the last check through three points, so that the circle
// made after it is kept as one through three points.
struct LastThreePoint {
    // Set by k2575w_, compared and cleared by k2575a_, and also cleared by k2575v_, because a
    // check about a given centre ends the three-point sequence.
    std::vector<tag_t> points;
};
LastThreePoint& last_three_point() { return host::service_state<LastThreePoint>("centerline three-point check"); }

// ---- points ----

bool is_view(tag_t v) {
    // The tag may be 0 or belong to something deleted since it was stored, so callers use this
    // test to fall back to no view instead of raising an error.
    const objects::Object* o = objects::find(v);
    return o && objects::is_alive(v) && o->type == HOST_TYPE_VIEW;
}

// The subtype alone is not enough: the annotation must also have an origin, because
// centre_of_point falls back to that origin when the associated object is gone.
bool is_drafting_point(tag_t t) {
    if (t == 0 || !objects::is_alive(t)) return false;
    const objects::Object& o = objects::require(t);
    P3 origin{};
    return o.type == HOST_TYPE_NOTE && o.subtype == HOST_SUBTYPE_DRAFT_POINT && han::origin_of(t, origin);
}

// The first view of the point's own annotation wins over the view passed in. The passed view
// counts just when the point has none, and a dead or wrong tag there becomes 0.
tag_t view_of_point(tag_t point, tag_t given) {
    const std::vector<tag_t> v = han::views_of_annotation(point);
    if (!v.empty()) return v.front();
    return is_view(given) ? given : 0;
}

// The point a drafting point marks on the drawing: the point, arc or edge it
// was made of as its view shows it now (its kept origin when that object
// gives none any more); none for no drafting point.
std::optional<P3> centre_of_point(tag_t point, tag_t view) {
    if (!is_drafting_point(point)) return std::nullopt;
    view = view_of_point(point, view);
    tag_t object = 0;
    P3 p{};
    // The point's first association names the object it marks. Asking for that object's tie point
    // again, instead of using a stored position, is what lets a centerline follow a hole or arc
    // that has moved.
    if (han::assoc_object(point, 1, object) && object != 0 && objects::is_alive(object) &&
        han::tie_point(object, view, 0, p))
        return P3{p[0], p[1], 0};
    P3 origin{};
    han::origin_of(point, origin);
    // The kept origin is mapped through the view to reach the drawing. Both ways out set z to 0,
    // because the checks and layouts work in the plane of the drawing.
    p = han::map_point(view, origin);
    return P3{p[0], p[1], 0};
}

double dist(const P3& a, const P3& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
// Distances ignore z and the limit is inclusive, so two points exactly CLINE_TOLERANCE apart count
// as one.
bool same(const P3& a, const P3& b) { return dist(a, b) <= CLINE_TOLERANCE; }

// The centre of the circle through three points; none when they lie on a
// line (the third within the tolerance of the line through the first two,
// or two of them coincide).
std::optional<P3> circumcentre(const P3& a, const P3& b, const P3& c) {
    // Works relative to the first point and adds it back at the end. For (0,0), (2,0), (0,2):
    // cross = 4, d = 8, b2 = c2 = 4, which gives x = 2*4/8 = 1 and y = 2*4/8 = 1, so the centre is
    // (1,1).
    const double bx = b[0] - a[0], by = b[1] - a[1], cx = c[0] - a[0], cy = c[1] - a[1];
    const double lb = std::hypot(bx, by), lc = std::hypot(cx, cy);
    if (lb <= CLINE_TOLERANCE || lc <= CLINE_TOLERANCE) return std::nullopt;
    const double cross = bx * cy - by * cx;
    // Dividing the cross product by the first side's length gives the third point's distance from
    // that line, so the test is in drawing units. It also catches the second and third points
    // coinciding, and keeps d away from zero below.
    if (std::abs(cross) / lb <= CLINE_TOLERANCE) return std::nullopt;
    const double d = 2 * cross;
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    return P3{a[0] + (cy * b2 - by * c2) / d, a[1] + (bx * c2 - cx * b2) / d, 0};
}

// The centres of points 1 to i; code CLINE_CHECK_NO_POINT when one is none.
int centres(int i, const tag_t* points, const tag_t* views, std::vector<P3>& out) {
    // On failure the list holds just the centres found before the bad point, so callers must look
    // at the code before indexing it.
    out.clear();
    for (int k = 0; k < i; ++k) {
        const auto p = centre_of_point(points[k], views ? views[k] : 0);
        if (!p) return CLINE_CHECK_NO_POINT;
        out.push_back(*p);
    }
    return 0;
}

int coincident_with_earlier(const std::vector<P3>& c, int i) {
    // Compares point i with those before it and not the earlier ones with each other. Full
    // coverage of a list comes from calling the checks for 1, 2, up to n in turn.
    for (int k = 0; k + 1 < i; ++k)
        if (same(c[static_cast<std::size_t>(k)], c[static_cast<std::size_t>(i - 1)])) return CLINE_CHECK_COINCIDENT;
    return 0;
}

int check_linear(int i, const tag_t* points, const tag_t* views) {
    // Judges point i alone against its predecessors and answers 0 when it fits. The range is
    // tested before the arrays are read, so an index out of range does not touch them.
    if (i < 1) return CLINE_CHECK_NO_POINT;
    if (i > CLINE_OBJECTS_MAX) return CLINE_CHECK_TOO_MANY;
    std::vector<P3> c;
    if (const int code = centres(i, points, views, c)) return code;
    if (const int code = coincident_with_earlier(c, i)) return code;
    if (i >= 3) {
        const double l = dist(c[0], c[1]);
        // The first two points are not compared with each other when i is 3 or more, so a direct
        // call with a late index could meet a zero length here; this guards the division below.
        if (l <= CLINE_TOLERANCE) return CLINE_CHECK_COINCIDENT;
        const P3& p = c[static_cast<std::size_t>(i - 1)];
        // Cross product over length, the signed distance from the line through points 1 and 2.
        // With (0,0), (10,0) and p = (4,0.5) it is (10*0.5 - 0*4)/10 = 0.5.
        const double off = ((c[1][0] - c[0][0]) * (p[1] - c[0][1]) - (c[1][1] - c[0][1]) * (p[0] - c[0][0])) / l;
        if (std::abs(off) > CLINE_TOLERANCE) return CLINE_CHECK_OFF_LINE;
    }
    return 0;
}

// The first point sets the radius, and point i must lie at the same distance from the given centre
// within the tolerance. For i = 1 the two distances are equal, so just the centre test can reject
// it.
int check_about(int i, const tag_t* points, const tag_t* views, const P3& centre) {
    if (i < 1) return CLINE_CHECK_NO_POINT;
    if (i > CLINE_OBJECTS_MAX) return CLINE_CHECK_TOO_MANY;
    std::vector<P3> c;
    if (const int code = centres(i, points, views, c)) return code;
    const P3& p = c[static_cast<std::size_t>(i - 1)];
    // Comes before the comparison with earlier points, so a point on the centre is reported as
    // such. A point there would give a circle without radius or direction.
    if (same(p, centre)) return CLINE_CHECK_AT_CENTRE;
    if (const int code = coincident_with_earlier(c, i)) return code;
    if (std::abs(dist(p, centre) - dist(c[0], centre)) > CLINE_TOLERANCE) return CLINE_CHECK_OFF_LINE;
    return 0;
}

int check_three_point(int i, const tag_t* points, const tag_t* views, P3& centre) {
    if (i < 1) return CLINE_CHECK_NO_POINT;
    if (i > CLINE_OBJECTS_MAX) return CLINE_CHECK_TOO_MANY;
    std::vector<P3> c;
    if (const int code = centres(i, points, views, c)) return code;
    if (const int code = coincident_with_earlier(c, i)) return code;
    // One or two points are acceptable so far but define no circle. The centre argument is left as
    // the caller set it, so a code of 0 does not by itself mean that a centre was found.
    if (i < 3) return 0;
    // The circle is fixed by the first three points; from the fourth on, a point is measured
    // against it and does not change it.
    const auto m = circumcentre(c[0], c[1], c[2]);
    if (!m) return CLINE_CHECK_COLLINEAR;
    if (i >= 4 && std::abs(dist(c[static_cast<std::size_t>(i - 1)], *m) - dist(c[0], *m)) > CLINE_TOLERANCE)
        return CLINE_CHECK_OFF_LINE;
    centre = *m;
    return 0;
}

// ---- layout ----

struct Layout {
    P3 centre{0, 0, 0};
    double radius = 0;
    std::vector<Line> lines;
    std::vector<Arc> arcs;
};

// The zeros at indices 2 and 5 are the z values of the two ends; write() skips those places when
// it hands the line to the entity file.
Line segment(const P3& a, const P3& b) { return {a[0], a[1], 0, b[0], b[1], 0}; }
P3 along(const P3& p, double ux, double uy, double s) { return {p[0] + s * ux, p[1] + s * uy, 0}; }

// Two lines of twice the overhang crossing at p along the drawing's axes.
void centre_mark(Layout& l, const P3& p, double ov) {
    // With p = (10,5) and an overhang of 3, the lines run from (7,5) to (13,5) and from (10,2) to
    // (10,8).
    l.lines.push_back(segment(along(p, 1, 0, -ov), along(p, 1, 0, ov)));
    l.lines.push_back(segment(along(p, 0, 1, -ov), along(p, 0, 1, ov)));
}

// Ranges from -pi to pi, so an arc across the negative x direction has an end angle below its
// start until lay_circle adds a full turn.
double angle_of(const P3& p, const P3& c) { return std::atan2(p[1] - c[1], p[0] - c[0]); }

bool lay_linear(const Construction& k, const std::vector<P3>& c, Layout& out) {
    const int n = static_cast<int>(c.size());
    // The points may have moved since the centerline was made, so the creation checks are repeated
    // for each index in turn; a single call for n would test just the last point.
    for (int i = 1; i <= n; ++i)
        if (check_linear(i, k.points.data(), k.views.data()) != 0) return false;
    const double ov = k.overhang;
    out.centre = c[0];
    // One point gives no direction, so it gets a cross along the drawing's axes in place of a
    // line.
    if (n == 1) {
        centre_mark(out, c[0], ov);
        return true;
    }
    const double l = dist(c[0], c[1]);
    const double ux = (c[1][0] - c[0][0]) / l, uy = (c[1][1] - c[0][1]) / l;
    // Both start at 0, the first point's own place on the line. Points need not be in order:
    // places 0, 10, -4 and 6 give lo = -4 and hi = 10, and with an overhang of 3 the line runs
    // from -7 to 13.
    double lo = 0, hi = 0;
    for (const P3& p : c) {
        const double t = (p[0] - c[0][0]) * ux + (p[1] - c[0][1]) * uy;
        lo = std::min(lo, t), hi = std::max(hi, t);
    }
    out.lines.push_back(segment(along(c[0], ux, uy, lo - ov), along(c[0], ux, uy, hi + ov)));
    return true;
}

bool lay_circle(const Construction& k, const std::vector<P3>& c, Layout& out) {
    const int n = static_cast<int>(c.size());
    // Starts as the given centre. In mode 2 the checks below overwrite it once the third point is
    // reached, so the radius is then measured from the newly computed circle.
    P3 centre = k.centre;
    for (int i = 1; i <= n; ++i) {
        const int code = k.mode == 2 ? check_three_point(i, k.points.data(), k.views.data(), centre)
                                     : check_about(i, k.points.data(), k.views.data(), k.centre);
        if (code != 0) return false;
    }
    // Two points pass the three-point check without yielding a centre, so the stale starting value
    // would be used without this test.
    if (k.mode == 2 && n < 3) return false;
    const double r = dist(c[0], centre), ov = k.overhang;
    // Written as a negated comparison so that a radius that is not a number fails too. The
    // divisions by r below depend on it.
    if (!(r > CLINE_TOLERANCE)) return false;
    out.centre = centre, out.radius = r;
    if (k.kind == CLINE_FULL_CIRCLE || k.kind == CLINE_FULL_BOLT) {
        out.arcs.push_back({centre[0], centre[1], r, 0, 2 * kPi});
    } else {
        // The arc runs counterclockwise from the first point to the last, and the points between
        // have no influence on its span. A first angle of 170 degrees and a last of -170 becomes
        // 170 to 190, an arc of 20 degrees.
        const double first = angle_of(c[0], centre);
        double last = angle_of(c.back(), centre);
        while (last < first) last += 2 * kPi;
        // The overhang is a length along the arc, turned into an angle by dividing by the radius:
        // 3 on a radius of 30 adds 0.1 radian at each end.
        out.arcs.push_back({centre[0], centre[1], r, first - ov / r, last + ov / r});
    }
    if (k.kind == CLINE_FULL_BOLT || k.kind == CLINE_PART_BOLT)
        for (const P3& p : c) {
            // Bolt kinds add a short radial line through each point, the overhang long on both
            // sides. Its unit direction comes from dividing by r, which the checks hold to within
            // the tolerance for all points.
            const double ux = (p[0] - centre[0]) / r, uy = (p[1] - centre[1]) / r;
            out.lines.push_back(segment(along(p, ux, uy, -ov), along(p, ux, uy, ov)));
        }
    return true;
}

// Both kinds drawn here lie on the perpendicular bisector of the two points; they differ in its
// length and in the marks at its ends.
bool lay_between(const Construction& k, const std::vector<P3>& c, Layout& out) {
    if (c.size() != 2) return false;
    const double d = dist(c[0], c[1]);
    if (d <= CLINE_TOLERANCE) return false;
    const double ux = (c[1][0] - c[0][0]) / d, uy = (c[1][1] - c[0][1]) / d;
    // The direction between the points turned a quarter counterclockwise. For (0,0) and (10,0), u
    // is (1,0), n is (0,1) and the midpoint m is (5,0).
    const double nx = -uy, ny = ux;
    const P3 m{(c[0][0] + c[1][0]) / 2, (c[0][1] + c[1][1]) / 2, 0};
    const double ov = k.overhang;
    out.centre = m;
    if (k.kind == CLINE_SYMMETRICAL) {
        // Continuing that example with an overhang of 3, l is 8 and the line runs from (5,-8) to
        // (5,8).
        const double l = d / 2 + ov;
        out.lines.push_back(segment(along(m, nx, ny, -l), along(m, nx, ny, l)));
        for (double s : {-1.0, 1.0}) {
            // Two short cross lines mark each end, one at the tip e and one half an overhang
            // further in at f. At the upper end above they lie at y = 8 and y = 6.5, both from x =
            // 2 to x = 8.
            const P3 e = along(m, nx, ny, s * l);
            const P3 f = along(e, nx, ny, -s * ov / 2);
            for (const P3& p : {e, f}) out.lines.push_back(segment(along(p, ux, uy, -ov), along(p, ux, uy, ov)));
        }
        return true;
    }
    // Half the gap between the points is the default half length. It stays in force when mode 1
    // brings a distance that is not positive or mode 2 a position level with the midpoint.
    double l = d / 2;
    if (k.mode == 1 && k.distance > 0) l = k.distance;
    if (k.mode == 2) {
        // Just the position's offset along the bisector counts, and its sign is dropped because
        // the line extends equally both ways. With m = (5,0), position (7,20) gives 20, and the
        // overhang of 3 makes the ends (5,-23) and (5,23).
        const double off = std::abs((k.position[0] - m[0]) * nx + (k.position[1] - m[1]) * ny);
        if (off > 0) l = off;
    }
    out.lines.push_back(segment(along(m, nx, ny, -(l + ov)), along(m, nx, ny, l + ov)));
    return true;
}

bool is_circular_edge(tag_t edge) {
    // The circle's data are unwanted here; the variables exist because the kernel call needs
    // somewhere to write them.
    double c[3], axis[3], x[3], r = 0, range[2];
    return host::kernel::edge_circle_of(edge, c, axis, x, &r, range);
}

// The centre of an arc or circular edge as the view shows it; none for
// another object.
std::optional<P3> arc_centre(tag_t arc, tag_t view) {
    if (arc == 0 || !objects::is_alive(arc)) return std::nullopt;
    const objects::Object& o = objects::require(arc);
    // Edges are asked for their circle first, since a tie point could also exist on an edge that
    // is not circular and would then be taken for a centre.
    const bool circular = o.type == HOST_TYPE_ARC ||
                          (o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_EDGE && is_circular_edge(arc));
    P3 p{};
    if (!circular || !han::tie_point(arc, is_view(view) ? view : 0, 0, p)) return std::nullopt;
    return P3{p[0], p[1], 0};
}

bool lay_offset_point(const Construction& k, const P3& c, Layout& out) {
    // Starts at the arc's centre and changes one coordinate, leaving the other. From (10,10), kind
    // 2 with distance 5 gives (15,10), while kind 3 with position (30,99) gives (30,10). Distances
    // are signed, so a negative one shifts left or down.
    P3 o = c;
    switch (k.offset_kind) {
        case 1:
        case 2: o[0] += k.distance; break;
        case 4:
        case 5: o[1] += k.distance; break;
        case 3: o[0] = k.position[0]; break;
        case 6: o[1] = k.position[1]; break;
        default: return false;
    }
    out.centre = o;
    centre_mark(out, o, k.overhang);
    const bool to_centre = k.offset_kind == 2 || k.offset_kind == 3 || k.offset_kind == 5 || k.offset_kind == 6;
    // A distance of 0, or a position level with the centre, leaves the mark on the centre itself;
    // the connecting line would have no length and is left out.
    if (to_centre && !same(o, c)) out.lines.push_back(segment(o, c));
    return true;
}

// Lays the construction out from where its points are now; false when
// they no longer give its form.
bool lay_out(const Construction& k, Layout& out) {
    out = Layout{};
    // Handled apart because its single entry in points is the arc or edge itself, which centres()
    // would reject as no drafting point.
    if (k.kind == CLINE_OFFSET_POINT) {
        const auto c = arc_centre(k.points.empty() ? 0 : k.points[0], k.views.empty() ? 0 : k.views[0]);
        return c && lay_offset_point(k, *c, out);
    }
    std::vector<P3> c;
    // The lists are read by a common index, so unequal lengths must stop here. A point that is
    // dead or 0 makes centres() return a code, and the layout is then refused.
    if (k.points.empty() || k.points.size() != k.views.size() ||
        centres(static_cast<int>(k.points.size()), k.points.data(), k.views.data(), c) != 0)
        return false;
    switch (k.kind) {
        case CLINE_LINEAR: return lay_linear(k, c, out);
        case CLINE_FULL_CIRCLE:
        case CLINE_PART_CIRCLE:
        case CLINE_FULL_BOLT:
        case CLINE_PART_BOLT: return lay_circle(k, c, out);
        case CLINE_OFFSET_CYL:
        case CLINE_SYMMETRICAL: return lay_between(k, c, out);
        default: return false;
    }
}

bool laid_finite(const Layout& l) {
    bool ok = han::finite(l.centre.data(), 3) && std::isfinite(l.radius);
    for (const Line& x : l.lines) ok = ok && han::finite(x.data(), 6);
    for (const Arc& x : l.arcs) ok = ok && han::finite(x.data(), 5);
    return ok;
}

// The block specs of a layout: arcs first, then lines, each its own run.
void block_specs(const Layout& l, std::vector<han::LineSpec>& lines, std::vector<han::ArcSpec>& arcs) {
    // The identifiers start at 1 and run on from arcs to lines. A full bolt circle of four points
    // gets 1 for its arc and 2 to 5 for its radial lines.
    int id = 0;
    for (const Arc& a : l.arcs) {
        han::ArcSpec s;
        s.id = ++id;
        s.geometry = {a[0], a[1], a[2]};
        s.angles = {a[3], a[4]};
        arcs.push_back(s);
    }
    for (const Line& x : l.lines) {
        han::LineSpec s;
        s.id = ++id;
        s.ends = x;
        s.line_segments = 1;
        lines.push_back(s);
    }
}

double overhang() {
    // Zero is accepted and gives marks without overhang; a negative or non-finite setting is
    // replaced so that it cannot spoil the geometry.
    const double v = dimspc_[DIMSPC_REAL(CLINE_OVERHANG_SLOT)];
    return std::isfinite(v) && v >= 0 ? v : kDefaultOverhang;
}

// ---- writing into the entity file ----

void need_kind(const host::Call& call, const int* kind, int lo, int hi) {
    call.need(kind, "the kind");
    if (*kind < lo || *kind > hi) call.fail(HOST_ERR_BAD_ARGUMENT, "centerline kind %d", *kind);
}

void need_count(const host::Call& call, const int* n) {
    call.need(n, "the number of points");
    // The callers form points + n and index up to n afterwards, so the count has to be within
    // limits before any of that.
    if (*n < 1 || *n > CLINE_OBJECTS_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "%d points", *n);
}

// Lays out the construction and writes it into the initialised entity
// file: an association with each of its points, then the arcs and lines.
// Everything is checked before the first record goes in.
void write(const host::Call& call, const Construction& k) {
    if (ANN_EF_ask_state() != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file is not initialised");
    Layout l;
    if (!lay_out(k, l)) call.fail(HOST_ERR_BAD_ARGUMENT, "the points give no centerline of kind %d", k.kind);
    if (!laid_finite(l)) call.fail(HOST_ERR_BAD_ARGUMENT, "the centerline's geometry is not finite");
    // Emptied before the first record goes in, so that a failure among the writes below cannot
    // leave an earlier centerline's row to be matched with this file.
    pending() = Pending{};
    // One association per point, in the order of k.points and numbered from 1. build_written
    // relies on that order when it gives association i the view of point i.
    for (std::size_t i = 0; i < k.points.size(); ++i)
        ANN_EF_write_assoc_to_ef(8, k.points[i], static_cast<int>(i + 1), 0);
    for (const Arc& a : l.arcs) {
        const double c[3] = {a[0], a[1], a[2]}, pair[2] = {a[3], a[4]};
        ANN_EF_write_arc_to_ef(c, 1, pair);
    }
    for (const Line& x : l.lines) {
        const double p[4] = {x[0], x[1], x[3], x[4]};
        ANN_EF_write_line_to_ef(2, p);
    }
    Pending& p = pending();
    p.set = true;
    p.row.c = k;
    p.row.centre = l.centre, p.row.radius = l.radius, p.row.lines = l.lines, p.row.arcs = l.arcs;
}

Construction from_points(int kind, int n, const tag_t* points, const tag_t* views) {
    // Expects pointers and count already checked by the caller. Mode, distance and positions keep
    // their defaults, which suits a linear centerline; the other creating routines fill them in
    // afterwards.
    Construction k;
    k.kind = kind;
    k.overhang = overhang();
    k.points.assign(points, points + n);
    k.views.assign(views, views + n);
    return k;
}

// ---- following ----

// Lays a centerline out again from where its points are now; one whose
// points no longer give its form keeps its last geometry.
void follow(tag_t t) {
    // Called by the annotation service with whatever annotation was evaluated again, so a dead tag
    // or one that is no centerline is normal and ends quietly.
    if (!objects::is_alive(t)) return;
    const Centerline* row = rows.find(t);
    if (!row) return;
    Layout l;
    if (!lay_out(row->c, l) || !laid_finite(l)) return;
    // The comparison is exact, so an update that moved nothing edits neither the annotation nor
    // the row.
    if (l.lines == row->lines && l.arcs == row->arcs) return;
    std::vector<han::LineSpec> lines;
    std::vector<han::ArcSpec> arcs;
    block_specs(l, lines, arcs);
    if (!han::set_blocks(t, lines, {}) || !han::set_arcs(t, arcs)) return;
    // The cache is changed after the annotation has accepted both lines and arcs. Until then row
    // is a read-only view of the old values; edit() gives the one that may be written.
    Centerline& w = *rows.edit(t);
    w.centre = l.centre, w.radius = l.radius, w.lines = l.lines, w.arcs = l.arcs;
}

const bool listens = (han::add_reevaluation_listener(follow), true);

// After a model update every centerline is laid out from its points again:
// the holes and arcs they mark may have moved without the annotation
// service evaluating the centerline itself.
void follow_all() {
    // Centerlines are notes, so walking that type is enough; the lookup passes over notes of other
    // kinds.
    for (tag_t t : objects::objects_of_type(HOST_TYPE_NOTE))
        if (rows.find(t)) follow(t);
}
const bool follows_updates = (host::feature::add_follower(follow_all), true);

// ---- part file ----
//
// "CLIN": one row per centerline: i32 kind, mode, offset kind; reals
// (distance, overhang, centre (3), position (3), laid-out centre (3),
// radius); its points and their views (objects); its lines (6 reals each)
// and arcs (5 reals each) as laid out last.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // The list decides which objects get a row; the dereference in the row writer below relies on
    // each listed tag having been found here.
    std::vector<tag_t> list;
    for (tag_t t : ctx.objects)
        if (objects::is_alive(t) && rows.find(t)) list.push_back(t);
    pf::write_rows(out, ctx, list, [&](pf::Writer& row, tag_t t) {
        const Centerline& r = *rows.find(t);
        const Construction& k = r.c;
        row.i32(k.kind), row.i32(k.mode), row.i32(k.offset_kind);
        // Twelve values in a fixed order: distance, overhang, then three triples and the radius (2
        // + 9 + 1). read_section picks them out by index and demands exactly 12.
        std::vector<double> reals{k.distance, k.overhang};
        reals.insert(reals.end(), k.centre.begin(), k.centre.end());
        reals.insert(reals.end(), k.position.begin(), k.position.end());
        reals.insert(reals.end(), r.centre.begin(), r.centre.end());
        reals.push_back(r.radius);
        pf::fields::put_reals(row, reals);
        // Works on a copy and writes a dead object as 0 instead of removing it, so that points and
        // views keep their pairing and equal lengths.
        auto live = [](std::vector<tag_t> v) {
            for (tag_t& o : v)
                if (o != 0 && !objects::is_alive(o)) o = 0;
            return v;
        };
        pf::fields::put_objects(row, ctx, live(k.points));
        pf::fields::put_objects(row, ctx, live(k.views));
        std::vector<double> v;
        for (const Line& x : r.lines) v.insert(v.end(), x.begin(), x.end());
        pf::fields::put_reals(row, v);
        v.clear();
        for (const Arc& x : r.arcs) v.insert(v.end(), x.begin(), x.end());
        pf::fields::put_reals(row, v);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected first and stored after the whole section has been read, so a format error
    // in a late row leaves none of the earlier ones in the table.
    std::vector<std::pair<tag_t, Centerline>> read;
    // The least size of a row is 32 bytes: three 4-byte integers and 4 bytes for each of the five
    // lists that follow (values, points, views, lines, arcs).
    pf::read_rows(in, ctx, {"centerline rows", 3 * 4 + 4 * 5, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object& o = objects::require(t);
        Centerline r;
        Construction& k = r.c;
        k.kind = row.i32(), k.mode = row.i32(), k.offset_kind = row.i32();
        // Ties the row to its object: the kind must be the annotation's own subtype and lie in the
        // centerline range.
        if (o.type != HOST_TYPE_NOTE || o.subtype != k.kind || k.kind < CLINE_LINEAR || k.kind > CLINE_SYMMETRICAL)
            throw pf::FormatError("a centerline row of no centerline");
        if (k.mode < 0 || k.mode > 2 || k.offset_kind < 0 || k.offset_kind > 6)
            throw pf::FormatError("a centerline's mode out of range");
        const std::vector<double> reals = pf::fields::get_reals(row, "centerline values");
        if (reals.size() != 12 || !han::finite(reals.data(), 12))
            throw pf::FormatError("centerline values of another size or not finite");
        k.distance = reals[0], k.overhang = reals[1];
        std::copy(reals.begin() + 2, reals.begin() + 5, k.centre.begin());
        std::copy(reals.begin() + 5, reals.begin() + 8, k.position.begin());
        std::copy(reals.begin() + 8, reals.begin() + 11, r.centre.begin());
        r.radius = reals[11];
        k.points = pf::fields::get_objects(row, ctx, "a centerline's points");
        k.views = pf::fields::get_objects(row, ctx, "a centerline's views");
        if (k.points.size() != k.views.size() || k.points.size() > CLINE_OBJECTS_MAX)
            throw pf::FormatError("a centerline's points and views");
        // Reads a flat list and insists on whole records: 12 values are two lines, 13 are an
        // error, and an empty list passes as no lines or arcs.
        auto blocks = [&](std::size_t each, const char* what) {
            const std::vector<double> v = pf::fields::get_reals(row, what);
            if (v.size() % each != 0 || !han::finite(v.data(), static_cast<int>(v.size())))
                throw pf::FormatError(what);
            return v;
        };
        const std::vector<double> lines = blocks(6, "a centerline's lines");
        for (std::size_t i = 0; i < lines.size(); i += 6) {
            Line x;
            std::copy(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.begin() + static_cast<std::ptrdiff_t>(i + 6),
                      x.begin());
            r.lines.push_back(x);
        }
        const std::vector<double> arcs = blocks(5, "a centerline's arcs");
        for (std::size_t i = 0; i < arcs.size(); i += 5) {
            Arc x;
            std::copy(arcs.begin() + static_cast<std::ptrdiff_t>(i), arcs.begin() + static_cast<std::ptrdiff_t>(i + 5),
                      x.begin());
            r.arcs.push_back(x);
        }
        read.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : read) rows[t] = std::move(r);
}

const bool section_registered = (pf::register_section({{'C', 'L', 'I', 'N'}, write_section, read_section}), true);

}  // namespace

// Answers a copy, which stays valid when the row changes. A dead tag or another object gives the
// default view with found still false, not an error.
CenterlineView centerline(unsigned int t) {
    CenterlineView v;
    const Centerline* r = objects::is_alive(t) ? rows.find(t) : nullptr;
    if (!r) return v;
    v.found = true;
    v.kind = r->c.kind, v.mode = r->c.mode, v.offset_kind = r->c.offset_kind;
    v.distance = r->c.distance;
    v.points = r->c.points;
    v.centre = r->centre;
    v.radius = r->radius;
    v.lines = r->lines;
    v.arcs = r->arcs;
    return v;
}

unsigned int build_written(const host::Call& call, const host::annotation::AnnotationSpec& written) {
    host::annotation::AnnotationSpec spec = written;
    Pending& p = pending();
    // Ties the entity file's contents to the construction left by write(): without a pending row
    // of the same kind there would be nothing to lay the annotation out from later.
    if (!p.set || p.row.c.kind != spec.subtype || spec.type != HOST_TYPE_NOTE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "no centerline of kind %d was written into the entity file", spec.subtype);
    const Construction& k = p.row.c;
    // The loop below indexes points and views by association, so an association too many would
    // read past their ends.
    if (spec.assocs.size() != k.points.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file holds %zu associations for %zu centerline points",
                  spec.assocs.size(), k.points.size());
    spec.views.clear();
    for (std::size_t i = 0; i < spec.assocs.size(); ++i) {
        // An offset point's entry is an arc, not an annotation with views of its own, so the given
        // view is used directly. For drafting points the point's own view takes precedence, as in
        // the layout.
        const tag_t view = k.kind == CLINE_OFFSET_POINT ? (is_view(k.views[i]) ? k.views[i] : 0)
                                                        : view_of_point(k.points[i], k.views[i]);
        spec.assocs[i].view = view;
        // Collects each view once, in the order of first use; 0 stands for no view and is left
        // out.
        if (view != 0 && std::find(spec.views.begin(), spec.views.end(), view) == spec.views.end())
            spec.views.push_back(view);
    }
    spec.origin = p.row.centre;
    const unsigned int t = han::build(spec);
    // The row needs the tag that build() returns, so it is stored afterwards. Emptying the pending
    // data then keeps one written centerline from being used for two annotations.
    rows[t] = p.row;
    p = Pending{};
    return t;
}

void drop_pending() { pending() = Pending{}; }

}  // namespace host::centerlines

namespace hcl = host::centerlines;
namespace hob = host::objects;

extern "C" {

// Makes a drafting point on a point, arc or circular edge. Apart from null pointers, unsuitable
// input is answered with 0 in the output instead of an error.
void k25dpt_(const unsigned int* object, const int* mode, unsigned int* point) {
    auto call = HOST_ENTRY(object, mode, point);
    call.need(object, "the object"), call.need(mode, "the mode"), call.need(point, "the point output");
    *point = 0;
    const unsigned int o = *object;
    if (o == 0 || !hob::is_alive(o)) return;
    const hob::Object& x = hob::require(o);
    const bool is_point = x.type == HOST_TYPE_POINT && *mode == K25DPT_POINT;
    // Mode and object type must agree: an arc asked for with the point mode, or the reverse, gives
    // 0.
    const bool is_arc = *mode == K25DPT_ARC && (x.type == HOST_TYPE_ARC ||
                                                (x.type == HOST_TYPE_SOLID && x.subtype == HOST_SUBTYPE_EDGE));
    if (!is_point && !is_arc) return;
    const unsigned int view = hcl::temp_view().view;
    // The view was live when it was set but may have been deleted since, so it is tested again and
    // dropped to 0 if so.
    const unsigned int v = hcl::is_view(view) ? view : 0;
    std::array<double, 3> p{};
    // The type test above lets any edge through; this one turns away edges that are not circular.
    if (is_arc && !hcl::arc_centre(o, v)) return;
    if (!host::annotation::tie_point(o, v, 0, p)) return;
    host::annotation::AnnotationSpec spec;
    spec.subtype = HOST_SUBTYPE_DRAFT_POINT;
    spec.part = v != 0 ? hob::require(v).part : 0;
    if (v != 0) spec.views = {v};
    host::annotation::AssocSpec s;
    s.object = o, s.view = v;
    s.type = is_point ? 1 : 8;
    s.position = p;
    spec.assocs.push_back(s);
    *point = host::annotation::build(spec);
}

void ANN_TMP_set_assoc_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    // A view of 0 clears the setting. Any other tag must be a live view; k25dpt_ and k2609_ read
    // the value later.
    if (view != 0) call.live_of_type(view, HOST_TYPE_VIEW);
    hcl::temp_view().view = view;
}

void k2609_(double matrix[12]) {
    auto call = HOST_ENTRY(matrix);
    call.need(matrix, "the matrix output");
    const unsigned int view = hcl::is_view(hcl::temp_view().view) ? hcl::temp_view().view : 0;
    // Finds the mapping by probing it: the image of the origin is the translation, and the image
    // of each unit vector less that translation is one column of the matrix.
    const std::array<double, 3> t = host::annotation::map_point(view, {0, 0, 0});
    for (int j = 0; j < 3; ++j) {
        std::array<double, 3> e{0, 0, 0};
        e[static_cast<std::size_t>(j)] = 1;
        const std::array<double, 3> m = host::annotation::map_point(view, e);
        // Column j holds the image of axis j, with rows stored one after another. If (0,0,0) maps
        // to (10,20,0) and (1,0,0) to (12,20,0), then matrix[0] is 2 and matrix[3] is 0; the
        // translation fills places 9 to 11.
        for (int i = 0; i < 3; ++i) matrix[3 * i + j] = m[static_cast<std::size_t>(i)] - t[static_cast<std::size_t>(i)];
    }
    std::copy(t.begin(), t.end(), matrix + 9);
}

void eu42_(const unsigned int* object, double data[EU42_WORDS]) {
    auto call = HOST_ENTRY(object, data);
    call.need(object, "the object"), call.need(data, "the data output");
    const hob::Object& o = call.live(*object);
    // Gathered in a zeroed local array and copied out last, so a failure leaves the caller's data
    // unchanged and words that a type does not use read as 0.
    double out[EU42_WORDS] = {};
    out[0] = o.type, out[1] = o.subtype;
    if (o.type == HOST_TYPE_POINT || o.type == HOST_TYPE_LINE || o.type == HOST_TYPE_ARC) {
        const host::curves::Entity* e = host::curves::find(*object);
        if (!e) call.fail(HOST_ERR_WRONG_CLASS, "%u has no data", *object);
        if (o.type == HOST_TYPE_POINT) {
            std::copy(e->point, e->point + 3, out + 2);
        } else if (o.type == HOST_TYPE_LINE) {
            std::copy(e->start(), e->start() + 3, out + 2);
            std::copy(e->end(), e->end() + 3, out + 5);
        } else {
            const double* a = e->arc();
            // The stored arc begins with its two angles, while the output puts centre and radius
            // first: words 2 to 4 centre, 5 radius, 6 and 7 angles, and the matrix from 8.
            std::copy(a + 2, a + 5, out + 2);
            out[5] = a[5], out[6] = a[0], out[7] = a[1];
            host::curves::matrix_values(*e, out + 8);
        }
    } else {
        double c[3], axis[3], x[3], r = 0, range[2];
        if (o.type != HOST_TYPE_SOLID || o.subtype != HOST_SUBTYPE_EDGE ||
            !host::kernel::edge_circle_of(*object, c, axis, x, &r, range))
            call.fail(HOST_ERR_WRONG_CLASS, "%u is no point, line, arc or circular edge", *object);
        std::copy(c, c + 3, out + 2);
        out[5] = r, out[6] = 0, out[7] = 2 * hcl::kPi;
        // An identity matrix, because the edge's centre needs no further turning; em21c_ then
        // returns words 2 to 4 unchanged. The edge is described as a full circle whatever part of
        // it the edge covers.
        out[8] = out[12] = out[16] = 1;
    }
    std::copy(out, out + EU42_WORDS, data);
}

void em21c_(const double data[EU42_WORDS], double centre[3]) {
    auto call = HOST_ENTRY(data, centre);
    call.need(data, "the data"), call.need(centre, "the centre output");
    // Must come before the conversions to int below, which are undefined for values that are not
    // finite.
    host::annotation::need_finite(call, data, EU42_WORDS, "the data");
    const int type = static_cast<int>(data[0]);
    if (type != HOST_TYPE_ARC && !(type == HOST_TYPE_SOLID && static_cast<int>(data[1]) == HOST_SUBTYPE_EDGE))
        call.fail(HOST_ERR_WRONG_CLASS, "data of type %d is no arc's", type);
    const double* c = data + 2;
    const double* m = data + 8;
    // Weights the matrix rows by the centre's coordinates. With rows (0,1,0), (-1,0,0), (0,0,1)
    // and centre (3,4,0) the result is (-4,3,0).
    for (int i = 0; i < 3; ++i) centre[i] = c[0] * m[i] + c[1] * m[3 + i] + c[2] * m[6 + i];
}

void es2680_(const unsigned int* centerline, int* offset_kind) {
    auto call = HOST_ENTRY(centerline, offset_kind);
    call.need(centerline, "the centerline"), call.need(offset_kind, "the offset kind output");
    // Requires a live object but not a centerline: any other live object is answered with 0.
    call.live(*centerline);
    const hcl::Centerline* r = hcl::rows.find(*centerline);
    *offset_kind = r ? r->c.offset_kind : 0;
}

int ANN_CLINE_validate_linear_points(int mode, int i, const unsigned int* points, const unsigned int* views) {
    auto call = HOST_ENTRY(mode, i, points, views);
    // A wrong mode or index is returned as a check code before the pointers are required, so such
    // a call gets its code even with null arrays.
    if (mode != 0 || i < 1) return CLINE_CHECK_NO_POINT;
    if (i > CLINE_OBJECTS_MAX) return CLINE_CHECK_TOO_MANY;
    call.need(points, "the points"), call.need(views, "the views");
    return hcl::check_linear(i, points, views);
}

void k2575v_(const int* i, const unsigned int* points, const unsigned int* views, const double centre[3], int* code) {
    auto call = HOST_ENTRY(i, points, views, code);
    call.need(i, "the index"), call.need(code, "the code output");
    host::annotation::need_finite(call, centre, 3, "the centre");
    if (*i < 1 || *i > CLINE_OBJECTS_MAX) {
        *code = *i < 1 ? CLINE_CHECK_NO_POINT : CLINE_CHECK_TOO_MANY;
        return;
    }
    call.need(points, "the points"), call.need(views, "the views");
    *code = hcl::check_about(*i, points, views, {centre[0], centre[1], 0});
    hcl::last_three_point().points.clear();
}

void k2575w_(const int* i, const unsigned int* points, const unsigned int* views, double position[3], int* code) {
    auto call = HOST_ENTRY(i, points, views, code);
    call.need(i, "the index"), call.need(position, "the position output"), call.need(code, "the code output");
    if (*i < 1 || *i > CLINE_OBJECTS_MAX) {
        *code = *i < 1 ? CLINE_CHECK_NO_POINT : CLINE_CHECK_TOO_MANY;
        return;
    }
    call.need(points, "the points"), call.need(views, "the views");
    std::array<double, 3> c{0, 0, 0};
    *code = hcl::check_three_point(*i, points, views, c);
    // The position is written just when a circle exists, so after one or two good points, or a
    // failed check, the caller's value stands.
    if (*code == 0 && *i >= 3) std::copy(c.begin(), c.end(), position);
    // Remembered whatever the code was. That is acceptable because k2575a_ tests the points and
    // the centre again before it treats the circle as one through three points.
    hcl::last_three_point().points.assign(points, points + *i);
}

void k2571a_(int* kind, const int* n, const unsigned int* points, const unsigned int* views) {
    auto call = HOST_ENTRY(kind, n, points, views);
    hcl::need_kind(call, kind, CLINE_LINEAR, CLINE_LINEAR);
    hcl::need_count(call, n);
    call.need(points, "the points"), call.need(views, "the views");
    // Checked one by one so that the message can name the first failing point and its code;
    // write() would merely report that the points give no centerline.
    for (int i = 1; i <= *n; ++i)
        if (const int code = hcl::check_linear(i, points, views))
            call.fail(HOST_ERR_BAD_ARGUMENT, "point %d fails the linear check (%d)", i, code);
    hcl::write(call, hcl::from_points(CLINE_LINEAR, *n, points, views));
    *kind = CLINE_LINEAR;
}

void k2575a_(int* kind, const int* n, const unsigned int* points, const unsigned int* views, const double centre[3]) {
    auto call = HOST_ENTRY(kind, n, points, views);
    hcl::need_kind(call, kind, CLINE_FULL_CIRCLE, CLINE_PART_BOLT);
    hcl::need_count(call, n);
    call.need(points, "the points"), call.need(views, "the views");
    host::annotation::need_finite(call, centre, 3, "the centre");
    hcl::Construction k = hcl::from_points(*kind, *n, points, views);
    k.centre = {centre[0], centre[1], 0};
    // A circle made after the check through three points of these very
    // points is kept as one through three points: it follows its points'
    // circle; any other keeps its centre.
    const std::vector<unsigned int>& last = hcl::last_three_point().points;
    // The remembered points may be a leading part of the list: a check of a, b, c followed by a
    // circle of a, b, c, d still counts. Fewer than three remembered points define no circle.
    const bool same_points = last.size() >= 3 && last.size() <= static_cast<std::size_t>(*n) &&
                             std::equal(last.begin(), last.end(), points);
    k.mode = same_points ? 2 : 1;
    if (k.mode == 2) {
        std::array<double, 3> c{};
        // The given centre must also be the one the first three points yield. If it differs by
        // more than the tolerance the caller meant another centre, and the circle is kept about
        // that one.
        if (hcl::check_three_point(3, points, views, c) != 0 || !hcl::same(c, k.centre)) k.mode = 1;
    }
    for (int i = 1; i <= *n; ++i) {
        std::array<double, 3> c{};
        const int code = k.mode == 2 ? hcl::check_three_point(i, points, views, c)
                                     : hcl::check_about(i, points, views, k.centre);
        if (code != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "point %d fails the circle check (%d)", i, code);
    }
    hcl::write(call, k);
    // Used up by this circle; the next one needs a new three-point check to be kept in mode 2.
    hcl::last_three_point().points.clear();
}

void ANN_CLINE_create_offset_cyl_or_sym_cline(int* kind, const unsigned int points[2], const unsigned int views[2],
                                              int mode, const double position[3], double distance) {
    auto call = HOST_ENTRY(kind, points, mode, distance);
    hcl::need_kind(call, kind, CLINE_OFFSET_CYL, CLINE_SYMMETRICAL);
    call.need(points, "the points"), call.need(views, "the views");
    // A symmetrical centerline takes mode 0 alone; the offset kind needs 1 for a distance or 2 for
    // a position.
    const bool mode_ok = *kind == CLINE_SYMMETRICAL ? mode == 0 : (mode == 1 || mode == 2);
    if (!mode_ok) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d of kind %d", mode, *kind);
    if (!std::isfinite(distance)) call.fail(ANN_ERR_BAD_POSITION, "the distance is not finite");
    hcl::Construction k = hcl::from_points(*kind, 2, points, views);
    k.mode = mode;
    if (mode == 1) k.distance = distance;
    // The position is read in this mode alone, and just its x and y are kept, since layouts lie in
    // the drawing plane.
    if (mode == 2) {
        host::annotation::need_finite(call, position, 3, "the position");
        k.position = {position[0], position[1], 0};
    }
    // With two points the linear check comes down to both being drafting points and not
    // coinciding, which is what the bisector needs.
    for (int i = 1; i <= 2; ++i)
        if (const int code = hcl::check_linear(i, points, views))
            call.fail(HOST_ERR_BAD_ARGUMENT, "point %d fails the check (%d)", i, code);
    hcl::write(call, k);
}

void ANN_CLINE_create_offset_cntrpt(int* kind, unsigned int arc, unsigned int view, int offset_kind,
                                    const double position[3], double distance) {
    auto call = HOST_ENTRY(kind, arc, view, offset_kind);
    hcl::need_kind(call, kind, CLINE_OFFSET_POINT, CLINE_OFFSET_POINT);
    if (offset_kind < 1 || offset_kind > 6) call.fail(HOST_ERR_BAD_ARGUMENT, "offset kind %d", offset_kind);
    if (!std::isfinite(distance)) call.fail(ANN_ERR_BAD_POSITION, "the distance is not finite");
    call.live(arc);
    if (view != 0) call.live_of_type(view, HOST_TYPE_VIEW);
    if (!hcl::arc_centre(arc, view)) call.fail(HOST_ERR_WRONG_CLASS, "%u is no arc or circular edge", arc);
    hcl::Construction k;
    k.kind = CLINE_OFFSET_POINT;
    k.offset_kind = offset_kind;
    k.overhang = hcl::overhang();
    // The arc takes the place of the drafting point, and a view of 0 is kept as it is, meaning no
    // view.
    k.points = {arc}, k.views = {view};
    // Kinds 3 and 6 take one coordinate from the position and leave the distance at 0; the others
    // keep the distance and do not read the position.
    if (offset_kind == 3 || offset_kind == 6) {
        host::annotation::need_finite(call, position, 3, "the position");
        k.position = {position[0], position[1], 0};
    } else {
        k.distance = distance;
    }
    hcl::write(call, k);
}

}  // extern "C"
