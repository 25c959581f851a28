// Dimensions (dimensions.h): annotations of type 26 that measure the
// geometry of their associations, lettered by their own drafting
// preferences and measured again whenever their points are.
#include "host/apps/annotation/dimensions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/ordinate.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_layout.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/links.h"
#include "host/model/expr/display.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/numeric/curves.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using P3 = std::array<double, 3>;

constexpr int kFirstNotMeasurable = 1175009;
constexpr int kSecondNotMeasurable = 1175010;
constexpr int kOtherViews = 1175026;
constexpr int kPointsCoincide = 1175045;
constexpr int kBadAngularForm = 1175020;
constexpr double kTiny = 1e-9;

// How a dimension's value is written: taken from its preferences when it
// is made.
struct Format {
    int decimals = 2;
    bool comma = false;
    std::string radius = "R", diameter = "DIA";
    // Lengths shown in inches (linear units 3 to 5) or millimetres (1, 2),
    // converted from the part's units.
    bool inches = false;
};

struct Dimension {
    int subtype = 0;
    std::string main;  // given at creation; empty: the value
    std::vector<std::string> appended;
    double fold_angle = 0;
    P3 fold_location{0, 0, 0};
    P3 origin{0, 0, 0};
    tag_t objects[2] = {0, 0};  // what the associations name
    tag_t view = 0;             // the view it is shown in (0: none)
    Format format;
    double value = 0;
    std::string text;  // the main text as shown
    bool lost = false;  // an associated object is gone: the value is the last one measured
    tag_t expression = 0, feature = 0;  // a dimension showing an expression's value on a feature
    std::array<int, DIM_PARM_INTS> parms{};  // the integer parameters (es2670_, es2570_)
    // The appended text at the other locations than below (`appended`), and
    // the double flag (appended_text.h).
    std::vector<std::string> before, after, above;
    int double_flag = 0;
};

// The double flag a dimension of the subtype is made with: a cylindrical
// dimension shows the full distance across.
int made_double_flag(int subtype) { return subtype == DIM_SUBTYPE_CYLINDRICAL ? 1 : 0; }

std::vector<std::string>& lines_at(Dimension& d, int location) {
    switch (location) {
        case ANN_APPENDED_BEFORE: return d.before;
        case ANN_APPENDED_AFTER: return d.after;
        case ANN_APPENDED_ABOVE: return d.above;
        default: return d.appended;
    }
}
host::TagTable<Dimension> table("dimensions");

int& dimension_type() { return host::service_state<int>("dimension type of the temporary annotation data"); }
void reset_type() { dimension_type() = 0; }
const bool type_reset = (host::register_service_reset("dimension type", reset_type), true);

// ---- what the associations denote ----

struct Curve2 {
    bool line = false, circle = false;
    double radius = 0, length = 0;
    P3 centre{0, 0, 0};     // model space
    P3 direction{0, 0, 0};  // a line's, model space
};

std::optional<Curve2> curve_facts(tag_t t) {
    if (t == 0 || !objects::is_alive(t)) return std::nullopt;
    const auto c = host::curves::curve_of(t);
    if (!c) return std::nullopt;
    const curve_struct& r = c->record();
    Curve2 out;
    double lim[2] = {0, 0};
    hostnum::curve_limits(r, lim);
    if (hostnum::curve_arc_length(r, lim[0], lim[1], &out.length) != hostnum::CurveError::ok) return std::nullopt;
    if (r.type == CURVE_LINE) {
        const auto* d = static_cast<const curve_line_data*>(r.data);
        out.line = true;
        out.direction = {d->direction[0], d->direction[1], d->direction[2]};
    } else if (r.type == CURVE_ARC) {
        const auto* d = static_cast<const curve_arc_data*>(r.data);
        out.circle = true;
        out.radius = d->radius;
        out.centre = {d->center[0], d->center[1], d->center[2]};
    }
    return out;
}

bool is_view(tag_t v) {
    const objects::Object* o = objects::find(v);
    return o && o->type == HOST_TYPE_VIEW;
}

// A model point on the drawing of the view (the annotation service's
// mapping), and the view's scale (drawing length of a model unit).
std::array<double, 2> on_drawing(tag_t view, const P3& p) {
    if (view == 0 || !is_view(view)) return {p[0], p[1]};
    double rows[9];
    VIEW_ask_orientation(view, rows);
    const std::array<double, 2> v{rows[0] * p[0] + rows[1] * p[1] + rows[2] * p[2],
                                  rows[3] * p[0] + rows[4] * p[1] + rows[5] * p[2]};
    return host::drawing::view_point_to_sheet(view, v);
}

double scale_of(tag_t view) {
    if (view == 0 || !is_view(view)) return 1;
    const auto a = host::drawing::view_point_to_sheet(view, {0, 0});
    const auto b = host::drawing::view_point_to_sheet(view, {1, 0});
    const double s = std::hypot(b[0] - a[0], b[1] - a[1]);
    return s > kTiny ? s : 1;
}

// A model direction as drawn in the view (not unit).
std::array<double, 2> drawn_direction(tag_t view, const P3& d) {
    const auto a = on_drawing(view, {0, 0, 0});
    const auto b = on_drawing(view, d);
    return {b[0] - a[0], b[1] - a[1]};
}

// ---- measuring ----

struct Inputs {
    int subtype = 0;
    tag_t view = 0;
    tag_t objects[2] = {0, 0};
    int n = 0;
    P3 points[2];  // evaluated, on the drawing
    P3 origin{0, 0, 0};
    int double_flag = 0;
};

struct Measure {
    int code = 0;  // 0, or the refusal
    double value = 0;
    std::vector<LineSpec> lines;
    std::vector<ArrowSpec> arrows;
    std::vector<ArcSpec> arcs;  // the measured circle where the dimension meets it
};

ArrowSpec arrow_at(tag_t annotation, double x, double y, double direction) {
    const ArrowLook look = arrow_look(annotation);
    ArrowSpec a;
    a.origin = {x, y};
    a.direction = direction;
    a.length = look.length;
    a.angle = look.angle;
    a.height = 2 * look.length * std::tan(look.angle / 2);
    return a;
}

LineSpec line_of(const P3& a, const P3& b, int to = 0) {
    LineSpec l;
    l.from = 0, l.to = to;
    l.ends = {a[0], a[1], a[2], b[0], b[1], b[2]};
    return l;
}

// Extension lines from the points to the feet, the dimension line between
// the feet, an arrow at each foot pointing out.
void linear_geometry(tag_t t, const Inputs& in, const P3& f1, const P3& f2, Measure& m) {
    m.lines = {line_of(f1, in.points[0], 1), line_of(f2, in.points[1], 2), line_of(f1, f2)};
    const double a = std::atan2(f1[1] - f2[1], f1[0] - f2[0]);
    m.arrows = {arrow_at(t, f1[0], f1[1], a), arrow_at(t, f2[0], f2[1], a + std::numbers::pi)};
}

Measure measure_linear(tag_t t, const Inputs& in) {
    Measure m;
    const P3& p1 = in.points[0];
    const P3& p2 = in.points[1];
    const P3& o = in.origin;
    const double s = scale_of(in.view);
    P3 f1 = p1, f2 = p2;
    switch (in.subtype) {
        case DIM_SUBTYPE_HORIZONTAL:
            m.value = std::abs(p2[0] - p1[0]) / s;
            f1 = {p1[0], o[1], 0}, f2 = {p2[0], o[1], 0};
            break;
        case DIM_SUBTYPE_VERTICAL:
            m.value = std::abs(p2[1] - p1[1]) / s;
            f1 = {o[0], p1[1], 0}, f2 = {o[0], p2[1], 0};
            break;
        case DIM_SUBTYPE_PERPENDICULAR: {
            // A margin is a line of the drawing already.
            const OrdinateView margin = ordinate(in.objects[0]);
            const auto c = curve_facts(in.objects[0]);
            if (!margin.found && (!c || !c->line)) return m.code = kFirstNotMeasurable, m;
            auto d = margin.found ? std::array<double, 2>{margin.line[3] - margin.line[0], margin.line[4] - margin.line[1]}
                                  : drawn_direction(in.view, c->direction);
            const double len = std::hypot(d[0], d[1]);
            if (len < kTiny) return m.code = kFirstNotMeasurable, m;
            d = {d[0] / len, d[1] / len};
            // The foot of the second point on the first line.
            const double along = (p2[0] - p1[0]) * d[0] + (p2[1] - p1[1]) * d[1];
            f1 = {p1[0] + along * d[0], p1[1] + along * d[1], 0};
            m.value = std::hypot(p2[0] - f1[0], p2[1] - f1[1]) / s;
            f2 = p2;
            break;
        }
        default: {  // parallel, cylindrical: the true distance
            const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
            const double len = std::hypot(dx, dy);
            m.value = len / s;
            if (len > kTiny) {
                const double nx = -dy / len, ny = dx / len;
                const double off = (o[0] - p1[0]) * nx + (o[1] - p1[1]) * ny;
                f1 = {p1[0] + off * nx, p1[1] + off * ny, 0}, f2 = {p2[0] + off * nx, p2[1] + off * ny, 0};
            }
        }
    }
    if (m.value < kTiny) return m.code = kPointsCoincide, m;
    if (in.subtype == DIM_SUBTYPE_CYLINDRICAL && in.double_flag == 0) {
        // The half across: from the middle of the points (the axis) to the
        // second point, with the second point's extension line and arrow.
        m.value /= 2;
        const P3 mid{(f1[0] + f2[0]) / 2, (f1[1] + f2[1]) / 2, 0};
        m.lines = {line_of(f2, in.points[1], 2), line_of(mid, f2)};
        m.arrows = {arrow_at(t, f2[0], f2[1], std::atan2(f2[1] - mid[1], f2[0] - mid[0]))};
        return m;
    }
    linear_geometry(t, in, f1, f2, m);
    return m;
}

Measure measure_angular(tag_t t, const Inputs& in) {
    Measure m;
    const auto a = curve_facts(in.objects[0]);
    if (!a || !a->line) return m.code = kFirstNotMeasurable, m;
    const auto b = curve_facts(in.objects[1]);
    if (!b || !b->line) return m.code = kSecondNotMeasurable, m;
    const auto d1 = drawn_direction(in.view, a->direction), d2 = drawn_direction(in.view, b->direction);
    const double cross = d1[0] * d2[1] - d1[1] * d2[0], dot = d1[0] * d2[0] + d1[1] * d2[1];
    const double n = std::hypot(d1[0], d1[1]) * std::hypot(d2[0], d2[1]);
    if (n < kTiny) return m.code = kFirstNotMeasurable, m;
    if (std::abs(cross) / n < 1e-9) return m.code = kSecondNotMeasurable, m;  // parallel lines meet nowhere
    const double minor = std::atan2(std::abs(cross), dot) * 180 / std::numbers::pi;
    m.value = in.subtype == DIM_SUBTYPE_ANGULAR_MAJOR ? 360 - minor : minor;
    linear_geometry(t, in, in.points[0], in.points[1], m);
    m.lines.resize(1);  // no extension lines: the dimension arc's chord
    m.lines[0] = line_of(in.points[0], in.points[1]);
    return m;
}

Measure measure_circular(tag_t t, const Inputs& in) {
    Measure m;
    const auto c = curve_facts(in.objects[0]);
    if (!c || !c->circle) return m.code = kFirstNotMeasurable, m;
    const double s = scale_of(in.view);
    const auto centre = on_drawing(in.view, c->centre);
    const P3 ctr{centre[0], centre[1], 0};
    const P3& o = in.origin;
    double dx = o[0] - ctr[0], dy = o[1] - ctr[1];
    const double len = std::hypot(dx, dy);
    if (len > kTiny) dx /= len, dy /= len;
    else dx = 1, dy = 0;
    const double r = c->radius * s;
    const P3 near{ctr[0] + r * dx, ctr[1] + r * dy, 0}, far{ctr[0] - r * dx, ctr[1] - r * dy, 0};
    const double out = std::atan2(dy, dx);
    // The piece of the measured circle about the point the dimension
    // meets it at, an eighth of a turn long.
    ArcSpec piece;
    piece.geometry = {ctr[0], ctr[1], r};
    piece.angles = {out - std::numbers::pi / 8, out + std::numbers::pi / 8};
    if (in.subtype != DIM_SUBTYPE_CONCENTRIC) m.arcs = {piece};
    switch (in.subtype) {
        case DIM_SUBTYPE_ARC_LENGTH:
            m.value = c->length;
            m.lines = {line_of(near, o)};
            m.arrows = {arrow_at(t, near[0], near[1], out + std::numbers::pi)};
            break;
        case DIM_SUBTYPE_CONCENTRIC: {
            const auto b = curve_facts(in.objects[1]);
            if (!b || !b->circle) return m.code = kSecondNotMeasurable, m;
            const double gap = std::hypot(b->centre[0] - c->centre[0], b->centre[1] - c->centre[1],
                                          b->centre[2] - c->centre[2]);
            if (gap > 1e-6 * std::max(1.0, c->radius)) return m.code = kSecondNotMeasurable, m;
            m.value = std::abs(c->radius - b->radius);
            if (m.value < kTiny) return m.code = kPointsCoincide, m;
            const double r2 = b->radius * s;
            const P3 other{ctr[0] + r2 * dx, ctr[1] + r2 * dy, 0};
            m.lines = {line_of(near, other)};
            m.arrows = {arrow_at(t, near[0], near[1], out + (r > r2 ? 0 : std::numbers::pi)),
                        arrow_at(t, other[0], other[1], out + (r > r2 ? std::numbers::pi : 0))};
            break;
        }
        case DIM_SUBTYPE_RADIUS:
        case DIM_SUBTYPE_FOLDED_RADIUS:
            m.value = c->radius;
            m.lines = {line_of(ctr, near)};
            m.arrows = {arrow_at(t, near[0], near[1], out)};
            break;
        default:  // diameter, hole
            m.value = 2 * c->radius;
            m.lines = {line_of(far, near)};
            m.arrows = {arrow_at(t, near[0], near[1], out), arrow_at(t, far[0], far[1], out + std::numbers::pi)};
    }
    return m;
}

Measure measure(tag_t t, const Inputs& in) {
    switch (in.subtype) {
        case DIM_SUBTYPE_HORIZONTAL:
        case DIM_SUBTYPE_VERTICAL:
        case DIM_SUBTYPE_PARALLEL:
        case DIM_SUBTYPE_CYLINDRICAL:
        case DIM_SUBTYPE_PERPENDICULAR: return measure_linear(t, in);
        case DIM_SUBTYPE_ANGULAR_MINOR:
        case DIM_SUBTYPE_ANGULAR_MAJOR: return measure_angular(t, in);
        default: return measure_circular(t, in);
    }
}

// ---- the text ----

std::string number(double v, const Format& f) { return format_number(v, f.decimals, f.comma); }

constexpr double kMillimetresPerInch = 25.4;

bool is_length(int subtype) {
    return subtype != DIM_SUBTYPE_ANGULAR_MINOR && subtype != DIM_SUBTYPE_ANGULAR_MAJOR;
}

// A length of the part's units in the units the format shows.
double in_shown_units(double v, const Format& f, tag_t part) { return in_linear_units(v, f.inches ? 3 : 1, part); }

std::string shown(int subtype, double value, const Format& f) {
    const std::string n = number(value, f);
    switch (subtype) {
        case DIM_SUBTYPE_RADIUS:
        case DIM_SUBTYPE_FOLDED_RADIUS: return f.radius + n;
        case DIM_SUBTYPE_DIAMETER:
        case DIM_SUBTYPE_HOLE:
        case DIM_SUBTYPE_CYLINDRICAL: return f.diameter + n;
        default: return n;
    }
}

// The dimension's own preferences (it keeps a copy from its creation).
Format format_of(tag_t t) {
    const NumberLook n = number_look(t);
    Format f;
    f.decimals = std::clamp(n.decimals, 0, 9);
    f.comma = n.decimal_point == 2;
    f.inches = n.linear_units >= 3;
    f.radius = n.radius, f.diameter = n.diameter;
    return f;
}

// ---- evaluation ----

// The evaluated points as the annotation service keeps them (no host call
// journalled: this runs inside the views' update too).
Inputs inputs_of(tag_t t, const Dimension& d) {
    Inputs in;
    in.subtype = d.subtype;
    in.origin = d.origin;
    in.view = d.view;
    in.double_flag = d.double_flag;
    for (int i = 0; i < 2; ++i) {
        in.objects[i] = d.objects[i] != 0 && objects::is_alive(d.objects[i]) ? d.objects[i] : 0;
        if (assoc_point(t, i + 1, in.points[i])) in.n = i + 1;
    }
    return in;
}

// Applies a measure to the dimension: its value, text, lines and arrows.
// The text of the dimension as its value and format give it.
std::string text_of(tag_t t, const Dimension& d) {
    if (!d.main.empty()) return d.main;
    const bool length = d.expression == 0 && is_length(d.subtype);
    const objects::Object* o = objects::find(t);
    return shown(d.subtype, length && o ? in_shown_units(d.value, d.format, o->part) : d.value, d.format);
}

void apply(tag_t t, Dimension& d, const Measure& m) {
    d.value = m.value;
    d.text = text_of(t, d);
    set_blocks(t, m.lines, m.arrows);
    set_arcs(t, m.arcs);
}

// Whether an object the dimension depends on is gone.
bool lost_geometry(const Dimension& d) {
    for (tag_t o : {d.objects[0], d.objects[1], d.expression})
        if (o != 0 && !objects::is_alive(o)) return true;
    return false;
}

// Measures a dimension again when its points were evaluated again; geometry
// that can no longer be measured leaves it as it was.
void remeasure(tag_t t) {
    const Dimension* found = table.find(t);
    if (!found || !objects::is_alive(t)) return;
    // An object that no association names any more (its association's
    // object was replaced) gives way to what that association names now.
    if (found->expression == 0) {
        std::vector<tag_t> named;
        tag_t o = 0;
        for (int i = 1; assoc_object(t, i, o); ++i) named.push_back(o);
        tag_t now[2] = {found->objects[0], found->objects[1]};
        for (int i = 0; i < 2; ++i)
            if (now[i] != 0 && std::find(named.begin(), named.end(), now[i]) == named.end())
                now[i] = static_cast<std::size_t>(i) < named.size() ? named[static_cast<std::size_t>(i)] : 0;
        if (now[0] != found->objects[0] || now[1] != found->objects[1]) {
            Dimension& d = table[t];
            d.objects[0] = now[0], d.objects[1] = now[1], d.lost = false;
            found = &d;
        }
    }
    if (lost_geometry(*found)) {
        if (!found->lost) table[t].lost = true;
        return;
    }
    Dimension d = *found;
    if (d.expression != 0) {
        d.value = host::expr::value(d.expression);
        d.text = text_of(t, d);
    } else {
        const Measure m = measure(t, inputs_of(t, d));
        if (m.code != 0) return;
        apply(t, d, m);
    }
    table[t] = std::move(d);
}
const bool listening = (add_reevaluation_listener(remeasure), true);

// An object that dies takes the geometry of the dimensions on it: they are
// marked at once (they keep their last value and text).
const int deaths = objects::add_destroy_listener([](tag_t object) {
    for (tag_t t : annotations_on(object))
        if (const Dimension* d = table.find(t); d && !d->lost && objects::is_alive(t)) table[t].lost = true;
});

// The dimensions of expressions, which follow their expressions' values at
// each model update (model state: a short list beside the table).
struct ExpressionDimensions {
    std::vector<tag_t> all;
};
void follow_expressions() {
    const std::vector<tag_t>& all = host::model_value<ExpressionDimensions>("expression dimensions shown").read().all;
    std::vector<tag_t> live;
    for (tag_t t : all)
        if (objects::is_alive(t) && table.find(t)) live.push_back(t);
    for (tag_t t : live) remeasure(t);
    if (live.size() != all.size()) host::model_state<ExpressionDimensions>("expression dimensions shown").all = live;
}
const bool follows_expressions = (host::feature::add_follower(follow_expressions), true);

// Dimensions logged as edited themselves (their double flag or text
// changed) are measured again at the next model update; how far the log was
// followed is model state, as the annotation service's.
struct FollowedDimensionEdits {
    std::size_t entries = 0;
};
void follow_logged_dimensions() {
    const std::size_t n = edit_log::update_log_size();
    std::size_t from = host::model_value<FollowedDimensionEdits>("dimension edits followed").read().entries;
    if (from == n) return;
    if (from > n) from = 0;
    std::vector<tag_t> todo;
    for (tag_t t : edit_log::logged_since(from))
        if (table.find(t) && objects::is_alive(t) && std::find(todo.begin(), todo.end(), t) == todo.end())
            todo.push_back(t);
    host::model_state<FollowedDimensionEdits>("dimension edits followed").entries = n;
    for (tag_t t : todo) remeasure(t);
}
const bool follows_logged = (host::feature::add_follower(follow_logged_dimensions), true);

// A dimension of an expression on a feature (the expression service's
// dimension objects): no associations, the expression's value formatted
// by the dimension's preferences, named as the expression.
tag_t make_expression_dimension(tag_t exp, tag_t feature, const std::string& name) {
    AnnotationSpec spec;
    spec.type = HOST_TYPE_DIMENSION, spec.subtype = DIM_SUBTYPE_PARALLEL;
    spec.part = objects::require(exp).part;
    const tag_t t = build(spec);
    objects::set_name(t, name);
    Dimension d;
    d.subtype = DIM_SUBTYPE_PARALLEL;
    d.expression = exp, d.feature = feature;
    d.format = format_of(t);
    d.value = host::expr::value(exp);
    d.text = text_of(t, d);
    table[t] = std::move(d);
    host::model_state<ExpressionDimensions>("expression dimensions shown").all.push_back(t);
    return t;
}
const bool expression_maker = (host::expr::set_dimension_maker(make_expression_dimension), true);

// ---- creation ----


// Whether the association denotes a point that the geometry gives: a free
// position, a point or drafting point, an end or a share of a curve or
// edge, a centre of an arc or circular edge, two curves' intersection.
bool denotes_a_point(const ANN_assoc_object_t& a) {
    if (a.object == 0 || a.type == 1 || a.type == 11) return true;
    if (!objects::is_alive(a.object)) return false;
    const objects::Object& o = objects::require(a.object);
    if (o.type == HOST_TYPE_POINT || (o.type == HOST_TYPE_NOTE && o.subtype == HOST_SUBTYPE_DRAFT_POINT)) return true;
    if (o.type == HOST_TYPE_MARGIN) return a.type == 6 && ordinate(a.object).found;
    const auto c = curve_facts(a.object);
    switch (a.type) {
        case 5:
        case 6:
        case 10: return c.has_value();
        case 7: return c.has_value() && curve_facts(a.second_object).has_value();
        case 8: return c && c->circle;
        default: return false;
    }
}

AssocSpec assoc_of(const Call& call, const ANN_assoc_object_t& a) {
    need_finite(call, a.position, 2, "an association position");
    if (a.view != 0) call.live_of_type(a.view, HOST_TYPE_VIEW);
    AssocSpec s;
    s.object = a.object, s.view = a.view, s.type = a.type, s.modifier = a.modifier, s.second = a.second_object;
    s.position = {a.position[0], a.position[1], 0};
    return s;
}

int create(const Call& call, int subtype, const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
           const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension) {
    call.need(first, "the first association");
    call.need(dim, "the dimension data");
    call.need(ann, "the annotation data");
    call.need(dimension, "the dimension output");
    need_finite(call, ann->origin, 3, "the origin");
    if (subtype == DIM_SUBTYPE_FOLDED_RADIUS) {
        need_finite(call, dim->fold_location, 3, "the fold location");
        need_finite(call, &dim->fold_angle, 1, "the fold angle");
    }
    if (dim->n_appended < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d appended lines", dim->n_appended);
    if (dim->n_appended > 0) call.need(dim->appended, "the appended lines");
    Dimension d;
    d.subtype = subtype;
    d.double_flag = made_double_flag(subtype);
    if (dim->main_text) d.main = text_chars(call, dim->main_text);
    for (int i = 0; i < dim->n_appended; ++i) d.appended.push_back(text_chars(call, dim->appended[i]));
    d.fold_angle = subtype == DIM_SUBTYPE_FOLDED_RADIUS ? dim->fold_angle : 0;
    if (subtype == DIM_SUBTYPE_FOLDED_RADIUS) d.fold_location = {dim->fold_location[0], dim->fold_location[1], dim->fold_location[2]};
    d.origin = {ann->origin[0], ann->origin[1], ann->origin[2]};

    AnnotationSpec spec;
    spec.type = HOST_TYPE_DIMENSION, spec.subtype = subtype;
    spec.origin = d.origin;
    spec.assocs.push_back(assoc_of(call, *first));
    if (second) spec.assocs.push_back(assoc_of(call, *second));
    if (!denotes_a_point(*first)) return kFirstNotMeasurable;
    if (second && !denotes_a_point(*second)) return kSecondNotMeasurable;
    if (second && first->view != 0 && second->view != 0 && first->view != second->view) return kOtherViews;
    if (first->view != 0) spec.views = {first->view};
    if (!spec.views.empty()) spec.part = objects::require(spec.views.front()).part;
    d.objects[0] = first->object, d.objects[1] = second ? second->object : 0;
    d.view = first->view;

    const host::ModelSnapshot before = host::snapshot_model();
    try {
        const tag_t t = build(spec);
        d.format = format_of(t);
        const Measure m = measure(t, inputs_of(t, d));
        if (m.code != 0) {
            host::restore_model(before);
            return m.code;
        }
        apply(t, d, m);
        table[t] = std::move(d);
        *dimension = t;
        return 0;
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// A live dimension that this service keeps.
const Dimension& need_kept(const Call& call, tag_t t) {
    call.live_of_type(t, HOST_TYPE_DIMENSION);
    const Dimension* d = table.find(t);
    if (!d) call.fail(HOST_ERR_WRONG_CLASS, "%u is no dimension of the dimension service", t);
    return *d;
}

// ---- part files ----------------------------------------------------------------
//
// "DIMS": one row per dimension: i32 subtype, the main text as given, the
// appended lines (count, strings), fold angle, fold location (3 reals), text
// origin (3), the associations' objects and the view (object numbers), the format (i32 decimals, i32 comma, radius and diameter
// texts), the value and the text as shown; then (rows of later files) the
// lost mark, the inch flag, the expression and its feature; then, when one
// is not 0 or the row goes on, the DIM_PARM_INTS integer parameters (i32
// each; rows without them read as all 0); then, when the double flag is not
// the one the subtype is made with or there are lines before, after or
// above the main text, the double flag (i32) and those lines (count,
// strings; before, after, above). Rows without them read as made: no such
// lines, the subtype's double flag.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (objects::is_alive(t) && table.find(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Dimension& d = *table.find(t);
        row.i32(d.subtype);
        row.str(d.main);
        row.u32(static_cast<std::uint32_t>(d.appended.size()));
        for (const std::string& l : d.appended) row.str(l);
        row.f64(d.fold_angle);
        for (double v : d.fold_location) row.f64(v);
        for (double v : d.origin) row.f64(v);
        for (tag_t o : {d.objects[0], d.objects[1], d.view})
            row.u32(o != 0 && objects::is_alive(o) && ctx.written(o) ? ctx.index(o) : 0u);
        row.i32(d.format.decimals), row.i32(d.format.comma ? 1 : 0);
        row.str(d.format.radius), row.str(d.format.diameter);
        row.f64(d.value);
        row.str(d.text);
        // Appended later: the lost mark, the linear units, the expression
        // and its feature (object numbers).
        row.i32(d.lost ? 1 : 0), row.i32(d.format.inches ? 1 : 0);
        for (tag_t o : {d.expression, d.feature})
            row.u32(o != 0 && objects::is_alive(o) && ctx.written(o) ? ctx.index(o) : 0u);
        // Appended later still: the integer parameters, when one is not 0
        // or the appended text and double flag follow.
        const bool placed = d.double_flag != made_double_flag(d.subtype) || !d.before.empty() || !d.after.empty() ||
                            !d.above.empty();
        if (placed || std::any_of(d.parms.begin(), d.parms.end(), [](int v) { return v != 0; }))
            for (int v : d.parms) row.i32(v);
        if (placed) {
            row.i32(d.double_flag);
            for (const std::vector<std::string>* lines : {&d.before, &d.after, &d.above}) {
                row.u32(static_cast<std::uint32_t>(lines->size()));
                for (const std::string& l : *lines) row.str(l);
            }
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Dimension>> read;
    pf::read_rows(in, ctx, {"dimensions", 4 + 4 + 4 + 56 + 12 + 8 + 8 + 8 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).type != HOST_TYPE_DIMENSION) throw pf::FormatError("a dimension row of another object");
        auto real = [&] {
            const double v = row.f64();
            if (!std::isfinite(v)) throw pf::FormatError("a dimension value is not finite");
            return v;
        };
        Dimension d;
        d.subtype = row.i32();
        d.main = row.str();
        const std::uint32_t n = row.u32();
        if (n > row.left() / 4) throw pf::FormatError("a dimension's appended line count");
        d.appended.resize(n);
        for (std::string& l : d.appended) l = row.str();
        d.fold_angle = real();
        for (double& v : d.fold_location) v = real();
        for (double& v : d.origin) v = real();
        for (tag_t* o : {&d.objects[0], &d.objects[1], &d.view}) {
            const std::uint32_t i = row.u32();
            *o = i == 0 ? 0 : ctx.tag_of(i);
        }
        if (d.view != 0 && objects::require(d.view).type != HOST_TYPE_VIEW)
            throw pf::FormatError("a dimension's view");
        d.format.decimals = row.i32();
        if (d.format.decimals < 0 || d.format.decimals > 9) throw pf::FormatError("a dimension's decimal places");
        d.format.comma = row.i32() != 0;
        d.format.radius = row.str(), d.format.diameter = row.str();
        d.value = real();
        d.text = row.str();
        if (row.left() > 0) {
            d.lost = row.i32() != 0, d.format.inches = row.i32() != 0;
            for (tag_t* o : {&d.expression, &d.feature}) {
                const std::uint32_t i = row.u32();
                *o = i == 0 ? 0 : ctx.tag_of(i);
            }
            if ((d.expression != 0) != (d.feature != 0)) throw pf::FormatError("an expression dimension on no feature");
            if (d.expression != 0 && objects::require(d.expression).cls != OM_CLASS_EXPRESSION)
                throw pf::FormatError("a dimension of no expression");
        }
        // Files written before the integer parameters were kept end here.
        if (row.left() > 0)
            for (int& v : d.parms) v = row.i32();
        // And those written before the appended text and double flag here.
        d.double_flag = made_double_flag(d.subtype);
        if (row.left() > 0) {
            d.double_flag = row.i32();
            if (d.double_flag != 0 && d.double_flag != 1) throw pf::FormatError("a dimension's double flag");
            for (std::vector<std::string>* lines : {&d.before, &d.after, &d.above}) {
                const std::uint32_t k = row.u32();
                if (k > row.left() / 4) throw pf::FormatError("a dimension's appended line count");
                lines->resize(k);
                for (std::string& l : *lines) l = row.str();
            }
        }
        read.emplace_back(t, std::move(d));
    });
    for (auto& [t, d] : read) {
        if (d.expression != 0) host::model_state<ExpressionDimensions>("expression dimensions shown").all.push_back(t);
        table[t] = std::move(d);
    }
}

const bool section_registered = (pf::register_section({{'D', 'I', 'M', 'S'}, write_section, read_section}), true);

// The dimension's text laid out about its origin O (drawing units; C the
// character size, Z the line pitch): the main text's first line from O along
// by its width and up by C, the lines below under it a pitch apart; the
// lines before end a gap of C before it, their first line level with its
// own; those after start a gap of C after it; those above end a gap of Z / 2
// over it, centred over the main text.
void lay_out_text(tag_t part, const Dimension& d, const Lettering& lettering, DimensionView& v) {
    const TextBox main = host::annotation::measure(part, {d.text}, lettering);
    v.box = {main.width, main.height};
    const double c = lettering.size, z = c * (1 + lettering.line_spacing);
    const double ox = d.origin[0], oy = d.origin[1], top = oy + c;
    std::vector<std::string> text0{d.text};
    text0.insert(text0.end(), d.appended.begin(), d.appended.end());
    const TextBox own = host::annotation::measure(part, text0, lettering);
    std::array<double, 4> all{ox, top - own.height, ox + own.width, top};
    v.blocks.clear();
    const auto block = [&](int location, const std::vector<std::string>& lines) {
        if (lines.empty()) return;
        const TextBox b = host::annotation::measure(part, lines, lettering);
        DimensionView::Block k;
        k.location = location;
        k.box = {b.width, b.height};
        double left = 0, high = top;  // the block's left and top sides
        switch (location) {
            case ANN_APPENDED_BEFORE: left = ox - c - b.width; break;
            case ANN_APPENDED_AFTER: left = ox + main.width + c; break;
            default: left = ox + (main.width - b.width) / 2, high = top + z / 2 + b.height;
        }
        k.position = {left, high - c};
        all = {std::min(all[0], left), std::min(all[1], high - b.height), std::max(all[2], left + b.width),
               std::max(all[3], high)};
        v.blocks.push_back(k);
    };
    block(ANN_APPENDED_BEFORE, d.before);
    block(ANN_APPENDED_AFTER, d.after);
    block(ANN_APPENDED_ABOVE, d.above);
    v.text_box = all;
}

std::vector<DimensionReader>& readers() {
    static std::vector<DimensionReader> all;
    return all;
}

}  // namespace

std::string format_number(double v, int decimals, bool comma) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 9), v);
    std::string s = buf;
    // Trailing zeros are not shown.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    if (comma) std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

double in_linear_units(double v, int linear_units, tag_t part) {
    const host::parts::PartState* p = host::parts::state(part);
    const bool part_inches = p && p->units == PART_UNITS_INCH;
    const bool inches = linear_units >= 3;
    if (inches && !part_inches) return v / kMillimetresPerInch;
    if (!inches && part_inches) return v * kMillimetresPerInch;
    return v;
}

void add_dimension_reader(DimensionReader reader) { readers().push_back(reader); }

void lay_out_dimension_again(tag_t t) {
    const Dimension* found = table.find(t);
    if (!found || !objects::is_alive(t)) return;
    Dimension d = *found;
    d.format = format_of(t);
    d.text = text_of(t, d);
    table[t] = std::move(d);
    remeasure(t);
}

int make_linear_dimension(const host::Call& call, int subtype, const ANN_assoc_object_t& first,
                          const ANN_assoc_object_t& second, const std::array<double, 3>& origin, tag_t* out) {
    if (subtype != DIM_SUBTYPE_HORIZONTAL && subtype != DIM_SUBTYPE_VERTICAL)
        call.fail(HOST_ERR_BAD_ARGUMENT, "subtype %d is no linear dimension", subtype);
    DIM_dim_data_t dim{};
    ANN_ann_data_t ann{};
    std::copy(origin.begin(), origin.end(), ann.origin);
    return create(call, subtype, &first, &second, &dim, &ann, out);
}

void move_dimension_origin(tag_t t, const std::array<double, 3>& origin) {
    const Dimension* found = table.find(t);
    if (!found || !objects::is_alive(t)) return;
    Dimension d = *found;
    d.origin = origin;
    table[t] = std::move(d);
    set_origin(t, origin);
    remeasure(t);
}

int adopt_folded_radius(tag_t t, const FoldedRadiusParts& parts) {
    Dimension d;
    d.subtype = DIM_SUBTYPE_FOLDED_RADIUS;
    d.main = parts.main;
    d.appended = parts.appended;
    d.fold_angle = parts.fold_angle;
    d.fold_location = parts.fold_location;
    d.origin = parts.origin;
    // The arc comes first: a folded radius measures its first object.
    d.objects[0] = parts.arc, d.objects[1] = parts.first;
    d.view = parts.view;
    d.format = format_of(t);
    const Measure m = measure(t, inputs_of(t, d));
    if (m.code != 0) return m.code;
    apply(t, d, m);
    table[t] = std::move(d);
    return 0;
}

DimensionEnds dimension_ends(tag_t t) {
    DimensionEnds out;
    const Dimension* d = objects::is_alive(t) ? table.find(t) : nullptr;
    if (!d) return out;
    out.view = d->view;
    out.objects = {d->objects[0], d->objects[1]};
    out.ends = 0;
    tag_t o = 0;
    while (d->expression == 0 && out.ends < 2 && assoc_object(t, out.ends + 1, o)) ++out.ends;
    return out;
}

bool denotes_point(const ANN_assoc_object_t& assoc) { return denotes_a_point(assoc); }

int measure_reassociated(tag_t t, const DimensionEnds& ends, int end, tag_t before, tag_t now) {
    const Dimension* found = objects::is_alive(t) ? table.find(t) : nullptr;
    if (!found || end < 1 || end > 2) return end == 2 ? kSecondNotMeasurable : kFirstNotMeasurable;
    Dimension d = *found;
    d.objects[0] = ends.objects[0], d.objects[1] = ends.objects[1];
    // The record names the object of the end's association (a folded radius
    // made through the entity file keeps its arc first whatever the order
    // of its associations).
    std::size_t slot = static_cast<std::size_t>(end - 1);
    if (d.objects[slot] != before) {
        if (d.objects[1 - slot] == before) slot = 1 - slot;
    }
    d.objects[slot] = now;
    d.lost = false;
    const Measure m = measure(t, inputs_of(t, d));
    if (m.code != 0) return m.code;
    apply(t, d, m);
    table[t] = std::move(d);
    return 0;
}

DimensionView dimension(tag_t t) {
    DimensionView v;
    const objects::Object* o = objects::find(t);
    if (!o || !objects::is_alive(t) || o->type != HOST_TYPE_DIMENSION) return v;
    const Dimension* d = table.find(t);
    if (!d) {  // a dimension this service did not make: another service's, or none
        for (DimensionReader r : readers())
            if (r(t, v)) return v.found = true, v;
        return v;
    }
    v.found = true;
    v.subtype = d->subtype;
    v.value = d->value;
    v.text = d->text;
    v.appended = d->appended;
    v.fold_angle = d->fold_angle;
    v.fold_location = d->fold_location;
    v.origin = d->origin;
    v.lost = d->lost;
    v.expression = d->expression, v.feature = d->feature;
    v.kept = true;
    v.placed = {d->before, d->after, d->appended, d->above};
    v.double_flag = d->double_flag;
    lay_out_text(o->part, *d, lettering_of(text_look(t)), v);
    return v;
}

bool set_appended_lines(tag_t t, int location, const std::vector<std::string>& lines) {
    const Dimension* found = table.find(t);
    if (!found || !objects::is_alive(t) || location < 1 || location > ANN_APPENDED_LOCATIONS) return false;
    Dimension d = *found;
    lines_at(d, location) = lines;
    table[t] = std::move(d);
    remeasure(t);
    return true;
}

bool set_double_flag(tag_t t, int flag) {
    const Dimension* found = table.find(t);
    if (!found || !objects::is_alive(t) || (flag != 0 && flag != 1)) return false;
    if (found->double_flag != flag) table[t].double_flag = flag;
    return true;
}

}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

void DIM_init_dim_data(DIM_dim_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the dimension data");
    *data = DIM_dim_data_t{};
}

void ANN_init_ann_data(ANN_ann_data_t* data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the annotation data");
    *data = ANN_ann_data_t{};
}

void ANN_TMP_set_dimension_type(int type) {
    HOST_ENTRY(type);
    han::dimension_type() = type;
}

void ANN_TMP_ask_dimension_type(int* type) {
    auto call = HOST_ENTRY(type);
    call.need(type, "the type output");
    *type = han::dimension_type();
}

#define DIM_TWO(fn, kind)                                                                                     \
    int fn(const ANN_assoc_object_t* first, const ANN_assoc_object_t* second, const DIM_dim_data_t* dim,      \
           const ANN_ann_data_t* ann, unsigned int* dimension) {                                              \
        auto call = HOST_ENTRY(first, second, dim, dimension);                                                \
        int status;                                                                                           \
        if (call.status(status)) return status;                                                               \
        call.need(second, "the second association");                                                          \
        return han::create(call, kind, first, second, dim, ann, dimension);                                   \
    }
#define DIM_ONE(fn, kind)                                                                                     \
    int fn(const ANN_assoc_object_t* arc, const DIM_dim_data_t* dim, const ANN_ann_data_t* ann,               \
           unsigned int* dimension) {                                                                         \
        auto call = HOST_ENTRY(arc, dim, ann, dimension);                                                     \
        int status;                                                                                           \
        if (call.status(status)) return status;                                                               \
        return han::create(call, kind, arc, nullptr, dim, ann, dimension);                                    \
    }

DIM_TWO(DIM_HORIZ_create_dimension, DIM_SUBTYPE_HORIZONTAL)
DIM_TWO(DIM_VERT_create_dimension, DIM_SUBTYPE_VERTICAL)
DIM_TWO(DIM_PARA_create_dimension, DIM_SUBTYPE_PARALLEL)
DIM_TWO(DIM_CYL_create_dimension, DIM_SUBTYPE_CYLINDRICAL)
DIM_TWO(DIM_PERP_create_dimension, DIM_SUBTYPE_PERPENDICULAR)
DIM_TWO(DIM_CONCIR_create_dimension, DIM_SUBTYPE_CONCENTRIC)
DIM_TWO(DIM_FRAD_create_dimension, DIM_SUBTYPE_FOLDED_RADIUS)
DIM_ONE(DIM_ARCLEN_create_dimension, DIM_SUBTYPE_ARC_LENGTH)
DIM_ONE(DIM_DIAM_create_dimension, DIM_SUBTYPE_DIAMETER)
DIM_ONE(DIM_HOLE_create_dimension, DIM_SUBTYPE_HOLE)

void es2670_(const unsigned int* dimension, int ints[DIM_PARM_INTS]) {
    auto call = HOST_ENTRY(dimension, ints);
    call.need(dimension, "the dimension"), call.need(ints, "the parameters output");
    const han::Dimension& d = han::need_kept(call, *dimension);
    std::copy(d.parms.begin(), d.parms.end(), ints);
}

void es2570_(const unsigned int* dimension, const int ints[DIM_PARM_INTS]) {
    auto call = HOST_ENTRY(dimension, ints);
    call.need(dimension, "the dimension"), call.need(ints, "the parameters");
    han::need_kept(call, *dimension);
    std::copy(ints, ints + DIM_PARM_INTS, han::table[*dimension].parms.begin());
}

int ANN_is_valid_object(unsigned int object, int reserved, int type, int subtype, int position) {
    auto call = HOST_ENTRY(object, type, subtype, position);
    if (reserved != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved value %d", reserved);
    if (type != HOST_TYPE_DIMENSION) call.fail(HOST_ERR_BAD_ARGUMENT, "type %d is no dimension", type);
    if (position != 1 && position != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "object position %d", position);
    const host::objects::Object* o = object != 0 ? host::objects::find(object) : nullptr;
    if (!o || !host::objects::is_alive(object)) return 0;
    if (o->type == HOST_TYPE_POINT) return 1;
    // A margin's ends (a line of the drawing) for cylindrical and
    // perpendicular dimensions.
    if (o->type == HOST_TYPE_MARGIN)
        return (subtype == DIM_SUBTYPE_CYLINDRICAL || subtype == DIM_SUBTYPE_PERPENDICULAR) && han::ordinate(object).found;
    if (o->type == HOST_TYPE_NOTE) {
        if (o->subtype == HOST_SUBTYPE_DRAFT_POINT) return 1;
        const bool placed = o->subtype == 18 || o->subtype == 19 || o->subtype == 20;
        return subtype == DIM_SUBTYPE_FOLDED_RADIUS && position == 1 && placed ? 1 : 0;
    }
    return han::curve_facts(object) ? 1 : 0;
}

int DIM_ANG_create_dimension(int form, const ANN_assoc_object_t* first, const ANN_assoc_object_t* second,
                             const DIM_dim_data_t* dim, const ANN_ann_data_t* ann, unsigned int* dimension) {
    auto call = HOST_ENTRY(form, first, second, dimension);
    int status;
    if (call.status(status)) return status;
    call.need(second, "the second association");
    if (form != 1 && form != 2) return han::kBadAngularForm;
    return han::create(call, form == 1 ? DIM_SUBTYPE_ANGULAR_MINOR : DIM_SUBTYPE_ANGULAR_MAJOR, first, second, dim,
                       ann, dimension);
}

int DIM_RAD_create_dimension(const ANN_assoc_object_t* arc, const DIM_dim_data_t* dim, const ANN_ann_data_t* ann,
                             int leader, unsigned int* dimension) {
    auto call = HOST_ENTRY(arc, dim, leader, dimension);
    int status;
    if (call.status(status)) return status;
    if (leader != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "radius leader form %d", leader);
    return han::create(call, DIM_SUBTYPE_RADIUS, arc, nullptr, dim, ann, dimension);
}

}  // extern "C"
