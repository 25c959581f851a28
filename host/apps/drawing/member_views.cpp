// Member views with hidden lines (member_views.h) and the read interface of
// their geometry (view_curves.h).
#include "host/apps/drawing/member_views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/render_sets.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/view_curves.h"
#include "host/apps/drawing/view_display.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/view_hidden_lines.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/display/layout.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace host::drawing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using Rows = std::array<double, 9>;
using Pt = std::array<double, 2>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Bounds a view's scale from below. to_view divides by the scale, so a scale of zero would break
// the way back from sheet to view; the creation calls, the scale calls and the scale expression
// all compare with this value.
constexpr double kMinScale = 1e-10;

// These values go into the "DMVW" rows as they are and read_section refuses one outside 0 to 4, so
// a new kind goes at the end and moves the upper check with it. A section view has no value of its
// own: it is kImported with the section flag set.
enum How : int { kImported = 0, kOrtho = 1, kAuxiliary = 2, kDetailRect = 3, kDetailCircle = 4 };
// View types handed to make_member_view. They are numbered apart from How: an ortho view is How 1
// but type 4, so the two must not be mixed.
constexpr int kTypeImported = 2, kTypeOrtho = 4, kTypeAuxiliary = 5;

// One piece of a view's result, in view coordinates: unscaled, not turned by the view's angle and
// not shifted by its centre. Form 1 is an arc given by centre, radius and the angles a0 to a1,
// with pts as its sampled points; the other forms live in pts alone. Keeping the angle and scale
// out lets both change without a new hidden-line run.
struct Curve {
    int kind = 0;  // host::kernel::LineKind
    bool visible = true;
    int form = 0;
    double cx = 0, cy = 0, r = 0, a0 = 0, a1 = 0;
    std::vector<Pt> pts;
    double length = 0;
    unsigned int source = 0;
    // The stretch of the source that the curve covers. When an arc is clipped, each piece gets its
    // share of the range in proportion to its angle.
    double range[2] = {0, 0};
    // The silhouette object that stands for this piece, 0 for other kinds. The view owns it:
    // drop_silhouettes destroys it when the view is computed again, so a copy of the curve list
    // must not keep these tags.
    tag_t sil = 0;
};

// The display settings of one view. Some feed the hidden-line run (tolerance, uv, vi and the three
// bytes, through run_options); others, such as the colours, fonts and gaps, are read when
// drawn_curves is asked, so changing those needs no new run.
struct Display {
    // Key 1 shows hidden pieces, 2 visible sharp edges, 7 smooth edges; key 3 turns automatic
    // update on; keys 4, 5 and 6 are the colour, font and width of hidden pieces. By default
    // hidden and smooth pieces are shown and automatic update is off.
    int keys[8] = {0, 1, 1, 0, 2, 2, 0, 1};
    double tolerance = 0;
    int sils = 1, uv = 0;
    int se_colour = 1, se_font = 1, se_width = 0, se_gaps = 0;
    double se_gap = 0;
    int vi = 0, vi_colour = 1, vi_font = 1, vi_width = 0, i_gaps = 0;
    double i_gap = 0;
    int dropped = 0, vis_colour = 1, vis_font = 1, vis_width = 0;
    unsigned char interfering = 0, ref_hidden = 0, hidden_by_self = 0;
};

// Everything kept for one member view: how it was made, its axes, its placement, its settings and
// the last result. The result (curves) is valid for the bodies in stamp and the options in
// run_opts, unless stale is set. A new record starts stale, and compute is what clears that.
struct MV {
    int how = kImported;
    tag_t parent = 0;
    // The view's X, Y and Z axes in model space, one after another. X and Y span the view plane
    // and Z points towards the viewer; the rows are taken to be unit vectors at right angles.
    Rows rows{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Rows base{1, 0, 0, 0, 1, 0, 0, 0, 1};  // the axes before the rotation plane
    // The view point that lies at the view's reference point on the sheet. to_sheet and to_view
    // measure from it, and the frame's clip is kept relative to it.
    double centre[2] = {0, 0};
    // False until a centre is chosen. The first compute then takes the middle of the view's box;
    // later runs keep it, because a centre that followed the geometry would make the view slide on
    // the sheet at each model change.
    bool centred = false;
    // In degrees, applied by to_sheet and drawn_curves when points go to the sheet. The stored
    // curves do not contain it.
    double angle = 0;
    double bound[4] = {0, 0, 0, 0};  // rectangle x min, x max, y min, y max; circle x, y, r
    tag_t plane = 0, vector = 0;
    Display disp;
    // An expression that drives the scale. compute reads it again at each run, so a changed
    // expression reaches the scale when the view is next computed.
    tag_t scale_exp = 0;
    // The fingerprint of the bodies that curves was made from. It holds kernel body tags, which
    // mean nothing in another session, so read_section takes it afresh for views that were saved
    // up to date.
    std::vector<double> stamp;
    std::vector<int> run_opts;  // the options of the run that made `curves` (run_options)
    // Forces the view out of date whatever stamp and run_opts say. It is set where a needed run
    // was put off, for instance while updates are suppressed.
    bool stale = true;
    std::vector<Curve> curves;
    bool section = false, multi_line = false;
    int sx_lines = 0;
    std::vector<tag_t> selected;
};
host::TagTable<MV> views("member view geometry");

// What a silhouette object knows: its view and the face it outlines. The curve itself stays in the
// view's record, whose sil field points back to this object.
struct Sil {
    tag_t view = 0;
    tag_t face = 0;
};
host::TagTable<Sil> sils("silhouettes of member views");

struct Session {
    // With 1, follow_model and DMV_update_views compute nothing, and a turned view is marked stale
    // in place of being computed.
    int suppress = 0;
};
Session& session() { return service_state<Session>("member view session"); }

const OM_class_t kSilClass = objects::register_class("DRAFT_SILHOUETTE", OM_CLASS_OBJECT);
// Names "DMVW" as the section that keeps silhouette objects; it has to match the tag given to
// register_section below. The comma expression is there to run the call at start-up, after
// kSilClass, since variables of one file are initialised in order.
const bool sil_known = (part_rules::register_known_kind(kSilClass, 0, 0, 0, "DMVW"), true);

// ---- small geometry ----------------------------------------------------------

std::array<double, 3> row(const Rows& r, int i) { return {r[3 * i], r[3 * i + 1], r[3 * i + 2]}; }
std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// A zero vector comes back as it is, without a division by zero. Callers tell that case by testing
// whether the result's dot product with itself is below 0.5.
std::array<double, 3> unit(std::array<double, 3> a) {
    const double n = std::sqrt(dot(a, a));
    if (n > 0) a = {a[0] / n, a[1] / n, a[2] / n};
    return a;
}
// Builds the three axes from X and Z, with Y as Z cross X so that they stay right-handed: X
// (1,0,0) and Z (0,0,1) give Y (0,1,0). X and Z must be unit vectors at right angles; nothing here
// corrects them.
Rows from_xz(const std::array<double, 3>& x, const std::array<double, 3>& z) {
    const auto y = cross(z, x);
    return {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
}
// A null pointer counts as not finite, so a caller can test the pointer and the numbers in one go.
bool finite2(const double p[2]) { return p && std::isfinite(p[0]) && std::isfinite(p[1]); }

// ---- records -----------------------------------------------------------------

const MV* find(tag_t v) { return objects::is_alive(v) ? views.find(v) : nullptr; }

// The strict way to a record: it raises for a dead tag, another type or a view that is no member
// view. Unlike find, it adds a default record for a member view that has none, so even a question
// that goes through here can add one. Such a record is stale until its first run.
MV& need(const Call& call, tag_t v) {
    call.live_of_type(v, HOST_TYPE_VIEW);
    if (!views.find(v)) {
        if (VIEW_is_drafting_member(v) == 0) call.fail(HOST_ERR_WRONG_CLASS, "view %u is not a member view", v);
        views[v] = MV{};  // a member view made by another service: the defaults
    }
    return views[v];
}

tag_t drawing_of(tag_t v) { return DMV_ask_drawing_of_view(v); }

int projection_of(tag_t drawing) {
    double size[2], scale[2];
    int units = 0, projection = 0, count = 0;
    char text[DWG_TEXT_MAX];
    DWG_ask_parms(drawing, size, scale, &units, &projection, text, &count);
    return projection;
}

// ---- bodies shown ------------------------------------------------------------

std::vector<host::kernel::PlacedBody> bodies_of(tag_t drawing, std::vector<tag_t>* shown = nullptr) {
    // Gathers the solids of the drawing's part that have a kernel body, with their placement. The
    // entries of shown run parallel to the result: run_options looks up the render set of body i
    // by shown[i], so both lists must grow together.
    std::vector<host::kernel::PlacedBody> out;
    const tag_t part = objects::require(drawing).part;
    for (tag_t o : objects::objects_of_part(part)) {
        const objects::Object& ob = objects::require(o);
        if (ob.type != HOST_TYPE_SOLID || ob.subtype != 0) continue;
        // An occurrence has no body of its own: the body is its prototype's, and the occurrence
        // adds the placement worked out below. A plain solid keeps the default placement.
        const tag_t proto = OCC_ask_prototype_of_occ(o);
        const int body = ES_solid_ask_fermalith_tag(proto != 0 ? proto : o);
        if (body == 0) continue;
        host::kernel::PlacedBody p;
        p.body = body;
        if (proto != 0) {
            const double zero[3] = {0, 0, 0};
            double origin[3];
            OCC_transform_point(o, zero, origin);
            // Column c of the rotation is the image of model axis c. For a quarter turn about Z
            // the X axis goes to (0,1,0), which fills entries 0, 3 and 6 with 0, 1 and 0. The
            // image of the origin gives the translation.
            for (int c = 0; c < 3; ++c) {
                double axis[3] = {0, 0, 0}, image[3];
                axis[c] = 1;
                OCC_transform_direction(o, axis, image);
                for (int r = 0; r < 3; ++r) p.rotation[3 * r + c] = image[r];
            }
            p.translation = {origin[0], origin[1], origin[2]};
        }
        out.push_back(p);
        if (shown) shown->push_back(o);
    }
    return out;
}

// A list of numbers that changes when a body is added, removed, reshaped or moved: for each body
// its kernel tag, its mass properties and its placement. The order of the bodies counts too,
// because same_print compares place by place.
std::vector<double> fingerprint(const std::vector<host::kernel::PlacedBody>& bodies) {
    std::vector<double> out;
    for (const auto& b : bodies) {
        double props[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(b.body, props);
        out.push_back(b.body);
        out.insert(out.end(), props, props + ZQ_MP_COUNT);
        out.insert(out.end(), b.rotation.begin(), b.rotation.end());
        out.insert(out.end(), b.translation.begin(), b.translation.end());
    }
    return out;
}

// Allows for rounding: the tolerance is 1e-9 for numbers up to 1 in size and grows with larger
// ones, so 1000 may differ by 1e-6. Lists of different length differ at once, which catches an
// added or removed body.
bool same_print(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-9 * std::max(1.0, std::abs(a[i]))) return false;
    return true;
}

// ---- the options of a view's hidden-line run ---------------------------------
//
// The view's display decides hatching and interfering solids; each body
// takes edges-hide-edges, hidden-by-own-body and referenced-edges-only from
// the first render set of the view that holds it, else from the view (edges
// always hide edges then).

constexpr int kHatchLines = 3;  // lines of constant u and of constant v across each face

// The kernel's options for one run, with one flag per body beside them. referenced_only has the
// order of the body list, because compute indexes it with the body number that a line of the
// result carries.
struct RunOptions {
    host::kernel::ViewOptions kernel;
    std::vector<bool> referenced_only;  // per body
};

RunOptions run_options(tag_t v, const MV& m, std::vector<host::kernel::PlacedBody>& bodies,
                       const std::vector<tag_t>& objects_shown) {
    // Besides returning the options this writes into bodies: the edge-hiding and own-body flags
    // travel to the kernel inside each placed body. options_print reads them from there, so it
    // must be given the same list after this call.
    RunOptions o;
    o.kernel.smooth = true;
    // A tolerance of 0, the default, means that none was set, and the run uses 1e-6.
    o.kernel.tolerance = m.disp.tolerance > 0 ? m.disp.tolerance : 1e-6;
    o.kernel.hatching = m.disp.uv == 1 ? kHatchLines : 0;
    o.kernel.interfering = m.disp.interfering != 0;
    o.kernel.virtual_intersections = m.disp.vi == 1;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const RenderStyle rs = render_set_style_for(v, objects_shown[i]);
        if (rs.set != 0) {
            bodies[i].edge_hiding_edge = rs.edge_hiding_edge;
            bodies[i].hidden_by_own_only = rs.hidden_by_own_body;
            o.referenced_only.push_back(rs.referenced_edges_only);
        } else {
            bodies[i].edge_hiding_edge = true;
            bodies[i].hidden_by_own_only = m.disp.hidden_by_self != 0;
            o.referenced_only.push_back(m.disp.ref_hidden != 0);
        }
    }
    return o;
}

// The options as numbers: a view whose options now give others than its
// result was made with is out of date.
std::vector<int> options_print(const RunOptions& o, const std::vector<host::kernel::PlacedBody>& bodies) {
    // Three numbers for the view, then one per body made of bits: 1 for edges hide edges, 2 for
    // hidden by own body, 4 for referenced edges only. A body with the first and the last prints
    // as 5. Since the list grows with the bodies, a changed number of bodies also shows as a
    // difference.
    std::vector<int> out{o.kernel.hatching, o.kernel.interfering ? 1 : 0, o.kernel.virtual_intersections ? 1 : 0};
    for (std::size_t i = 0; i < bodies.size(); ++i)
        out.push_back((bodies[i].edge_hiding_edge ? 1 : 0) | (bodies[i].hidden_by_own_only ? 2 : 0) |
                      (o.referenced_only[i] ? 4 : 0));
    return out;
}

// Works out what a run would use now, without making one. Comparing this with run_opts finds a
// changed setting or render set even when no body changed.
std::vector<int> current_options(tag_t v, const MV& m) {
    std::vector<tag_t> shown;
    auto bodies = bodies_of(drawing_of(v), &shown);
    return options_print(run_options(v, m, bodies, shown), bodies);
}

// An object that a smart object is made from (a point on an edge, a
// dimension's association): it is referenced.
bool referenced(tag_t object) {
    // A zero or dead object is refused before its children are asked for. Just the number of
    // children matters here, so the array is freed straight away.
    if (object == 0 || !objects::is_alive(object)) return false;
    int n = 0;
    unsigned int* children = nullptr;
    SO_ask_children(object, 0, &n, &children);
    if (children) SM_free(children);
    return n > 0;
}

// ---- clipping ----------------------------------------------------------------

bool inside(const MV& m, const Pt& p) {
    // The margin of 1e-9 keeps points that lie on the boundary inside despite rounding. A view
    // that is no detail view has no boundary here, so each point counts as inside.
    if (m.how == kDetailRect)
        return p[0] >= m.bound[0] - 1e-9 && p[0] <= m.bound[1] + 1e-9 && p[1] >= m.bound[2] - 1e-9 &&
               p[1] <= m.bound[3] + 1e-9;
    if (m.how == kDetailCircle) return std::hypot(p[0] - m.bound[0], p[1] - m.bound[1]) <= m.bound[2] + 1e-9;
    return true;
}

// Parameters (0 to 1) where the segment crosses the boundary.
std::vector<double> crossings(const MV& m, const Pt& a, const Pt& b) {
    // Cuts a segment into stretches that lie wholly inside or outside. From (0,0) to (10,0)
    // against a rectangle with x from 2 to 6 gives 0, 0.2, 0.6, 1; a circle about (5,0) of radius
    // 3 gives 0, 0.2, 0.8, 1. For a rectangle the sides are taken as endless lines, so some cuts
    // may be needless: clip joins kept stretches again, so they do no harm.
    std::vector<double> t;
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    if (m.how == kDetailRect) {
        for (int k = 0; k < 2; ++k) {
            if (dx != 0) t.push_back((m.bound[k] - a[0]) / dx);
            if (dy != 0) t.push_back((m.bound[2 + k] - a[1]) / dy);
        }
    } else {
        const double fx = a[0] - m.bound[0], fy = a[1] - m.bound[1];
        const double A = dx * dx + dy * dy, B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - m.bound[2] * m.bound[2];
        const double disc = B * B - 4 * A * C;
        if (A > 0 && disc >= 0) {
            t.push_back((-B - std::sqrt(disc)) / (2 * A));
            t.push_back((-B + std::sqrt(disc)) / (2 * A));
        }
    }
    // Both ends are put in whatever crosses, so the callers can walk over neighbouring pairs
    // without a special case for no crossing.
    std::vector<double> out{0.0};
    for (double x : t)
        if (x > 0 && x < 1) out.push_back(x);
    out.push_back(1.0);
    std::sort(out.begin(), out.end());
    return out;
}

// Angles (in [a0, a1]) where the arc crosses the boundary.
std::vector<double> arc_crossings(const MV& m, const Curve& c) {
    // Expects an arc that runs from a0 up to a1. The raw angles may be off by full turns and may
    // lie outside the arc; the last loop brings them into the arc's own span or drops them.
    std::vector<double> raw;
    if (m.how == kDetailRect) {
        for (int k = 0; k < 2; ++k) {
            // An upright side is met where the cosine has a given value and a level side where the
            // sine has, each at two angles. Beyond 1 in size the side's line misses the circle,
            // and the inverse functions would give no number.
            const double cx = (m.bound[k] - c.cx) / c.r, sy = (m.bound[2 + k] - c.cy) / c.r;
            if (std::abs(cx) <= 1) raw.push_back(std::acos(cx)), raw.push_back(-std::acos(cx));
            if (std::abs(sy) <= 1) raw.push_back(std::asin(sy)), raw.push_back(kPi - std::asin(sy));
        }
    } else {
        const double d = std::hypot(m.bound[0] - c.cx, m.bound[1] - c.cy), R = m.bound[2];
        // The two circles meet when the distance of their centres lies between the difference and
        // the sum of the radii. The law of cosines then gives the angle to either side of the line
        // between the centres: radii 5 and 5 at distance 6 give a cosine of 36/60 = 0.6. The clamp
        // keeps rounding at a touch from pushing the value outside what acos takes.
        if (d > 0 && d <= c.r + R && d >= std::abs(c.r - R)) {
            const double base = std::atan2(m.bound[1] - c.cy, m.bound[0] - c.cx);
            const double h = std::acos(std::clamp((c.r * c.r + d * d - R * R) / (2 * c.r * d), -1.0, 1.0));
            raw.push_back(base + h), raw.push_back(base - h);
        }
    }
    std::vector<double> out{c.a0};
    for (double a : raw) {
        // fmod keeps the sign of its first argument, so a negative rest gets a full turn added.
        // For an arc from 270 to 450 degrees a crossing at 0 becomes -270, then 90, and lands at
        // 360 inside the arc.
        double s = std::fmod(a - c.a0, kTwoPi);
        if (s < 0) s += kTwoPi;
        if (s > 0 && s < c.a1 - c.a0) out.push_back(c.a0 + s);
    }
    out.push_back(c.a1);
    std::sort(out.begin(), out.end());
    return out;
}

Pt lerp(const Pt& a, const Pt& b, double t) { return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t}; }

double polyline_length(const std::vector<Pt>& p) {
    double s = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) s += std::hypot(p[i + 1][0] - p[i][0], p[i + 1][1] - p[i][1]);
    return s;
}

void arc_points(Curve& c) {
    c.pts.clear();
    // One step is at most a 64th of a full turn: a quarter circle gives 16 steps and 17 points.
    // The least number of 2 keeps the division by n - 1 below valid.
    const int n = std::max(2, static_cast<int>(std::ceil((c.a1 - c.a0) / (kPi / 32))) + 1);
    for (int k = 0; k < n; ++k) {
        const double a = c.a0 + (c.a1 - c.a0) * k / (n - 1);
        c.pts.push_back({c.cx + c.r * std::cos(a), c.cy + c.r * std::sin(a)});
    }
}

// The pieces of the curve inside the detail boundary.
std::vector<Curve> clip(const MV& m, const Curve& c) {
    // Views without a detail boundary pass through whole. For detail views the pieces are copies
    // of the curve, so kind, visibility and source carry over, and an empty list means that
    // nothing of it lies inside.
    if (m.how != kDetailRect && m.how != kDetailCircle) return {c};
    std::vector<Curve> out;
    if (c.form == 1) {
        const auto a = arc_crossings(m, c);
        for (std::size_t i = 0; i + 1 < a.size(); ++i) {
            // Between two neighbouring crossings the arc does not change sides, so its middle
            // decides for the whole piece. Testing an end would be unreliable, since it lies on
            // the boundary. Gaps below 1e-12 come from crossings that coincide and are skipped.
            const double mid = (a[i] + a[i + 1]) / 2;
            if (a[i + 1] - a[i] < 1e-12 || !inside(m, {c.cx + c.r * std::cos(mid), c.cy + c.r * std::sin(mid)}))
                continue;
            Curve p = c;
            p.a0 = a[i], p.a1 = a[i + 1];
            p.length = c.r * (p.a1 - p.a0);
            const double span = c.a1 - c.a0;
            p.range[0] = c.range[0] + (c.range[1] - c.range[0]) * (p.a0 - c.a0) / span;
            p.range[1] = c.range[0] + (c.range[1] - c.range[0]) * (p.a1 - c.a0) / span;
            arc_points(p);
            out.push_back(std::move(p));
        }
        return out;
    }
    // Lines and polylines, segment by segment; pieces that continue one
    // another join.
    std::vector<Pt> run;
    // Ends the current run of connected points and makes a curve of it when it has any length. It
    // must also run after the loop, or a run that reaches the end of the curve would be lost.
    auto flush = [&] {
        if (run.size() >= 2) {
            Curve p = c;
            p.pts = run;
            p.length = polyline_length(run);
            if (p.length > 1e-12) out.push_back(std::move(p));
        }
        run.clear();
    };
    for (std::size_t i = 0; i + 1 < c.pts.size(); ++i) {
        const Pt& a = c.pts[i];
        const Pt& b = c.pts[i + 1];
        const auto t = crossings(m, a, b);
        for (std::size_t k = 0; k + 1 < t.size(); ++k) {
            // Take points at x 0, 4 and 10 and a rectangle from 2 to 6. The first segment starts a
            // run with 2 and 4, the second adds 6 and then leaves the rectangle, which flushes one
            // curve through 2, 4 and 6 of length 4.
            if (t[k + 1] - t[k] < 1e-12) continue;
            const Pt p0 = lerp(a, b, t[k]), p1 = lerp(a, b, t[k + 1]);
            if (!inside(m, lerp(a, b, (t[k] + t[k + 1]) / 2))) {
                flush();
                continue;
            }
            // The start point goes in for a fresh run alone; in a continued run it is already
            // there as the end of the stretch before.
            if (run.empty()) run.push_back(p0);
            run.push_back(p1);
        }
    }
    flush();
    return out;
}

// ---- computing a view --------------------------------------------------------

SectionLinesHook section_lines_hook = nullptr;
// Both hooks have the same contract: they fill the lines and answer true, or answer false to leave
// the view to the next in turn. Null means that no service has registered.
SectionLinesHook breakout_lines_hook = nullptr;

// A view's own boundary (boundaries.h), appended below.
std::vector<Pt> boundary_polygon(tag_t v);
std::vector<Curve> clip_to_polygon(const std::vector<Pt>& poly, const Curve& c);

// Leaves the dead tags in the curves, so the caller must clear or replace the list straight after,
// as compute does. The check for life allows for silhouettes that were already deleted by other
// means.
void drop_silhouettes(MV& m) {
    for (Curve& c : m.curves)
        if (c.sil != 0 && objects::is_alive(c.sil)) objects::destroy(c.sil);
}

// The list is made on first use, so a service that registers a hook during start-up does not
// depend on this file's own variables being ready.
std::vector<ViewComputedHook>& computed_hooks() {
    static std::vector<ViewComputedHook> hooks;
    return hooks;
}

// The one place where a view's result is made: it collects bodies and options, runs the
// hidden-line step, replaces curves and silhouettes, records what they were made from, then sets
// scale, centre and frame and tells the hooks. It does not look at the suppress flag; callers that
// must honour that check it first.
void compute(tag_t v, MV& m) {
    const tag_t drawing = drawing_of(v);
    std::vector<tag_t> shown;
    auto bodies = bodies_of(drawing, &shown);
    const RunOptions opts = run_options(v, m, bodies, shown);
    // Every question that may fail comes before the view changes: a failed
    // run leaves its silhouettes, curves and stamp as they were.
    std::vector<double> stamp = fingerprint(bodies);
    std::vector<host::kernel::ViewLine> lines;
    // Three sources are tried in order. The section hook may claim the view; a view that is no
    // section view is then offered to the breakout hook; if neither claims it, the kernel runs
    // over the whole bodies.
    if (!section_lines_hook || !section_lines_hook(v, bodies, m.rows, opts.kernel.tolerance, lines))
        if (m.section || !breakout_lines_hook || !breakout_lines_hook(v, bodies, m.rows, opts.kernel.tolerance, lines))
            lines = host::kernel::view_lines(bodies, m.rows, opts.kernel);
    // From here on the old result is gone. The lines are already in hand, so a run that raised
    // above has not cost the view its former curves.
    drop_silhouettes(m);
    m.curves.clear();
    const tag_t part = objects::require(v).part;
    const std::vector<Pt> poly = boundary_polygon(v);
    for (const host::kernel::ViewLine& l : lines) {
        // Referenced edges only: the body's hidden pieces are kept for the
        // model objects that something refers to.
        if (!l.visible && l.body >= 0 && static_cast<std::size_t>(l.body) < opts.referenced_only.size() &&
            opts.referenced_only[l.body] && !referenced(l.source))
            continue;
        Curve c;
        c.kind = static_cast<int>(l.kind);
        c.visible = l.visible;
        c.form = l.form;
        c.cx = l.centre[0], c.cy = l.centre[1], c.r = l.radius, c.a0 = l.a0, c.a1 = l.a1;
        c.pts = l.points;
        c.length = l.length;
        c.source = l.source;
        c.range[0] = l.range[0], c.range[1] = l.range[1];
        std::vector<Curve> pieces;
        // A piece must lie inside both the detail boundary and the view's own polygon. Either clip
        // may split a curve, so one line of the run can give several curves.
        for (Curve& d : clip(m, c))
            for (Curve& b : clip_to_polygon(poly, d)) pieces.push_back(std::move(b));
        for (Curve& p : pieces) {
            if (p.kind == static_cast<int>(host::kernel::LineKind::silhouette)) {
                // Made after clipping, so each visible stretch of an outline has an object of its
                // own. One face may therefore have several silhouettes in the same view.
                p.sil = objects::create({kSilClass, 0, 0, part});
                sils[p.sil] = Sil{v, p.source};
            }
            m.curves.push_back(std::move(p));
        }
    }
    m.stamp = std::move(stamp);
    m.run_opts = options_print(opts, bodies);
    m.stale = false;
    if (m.scale_exp != 0 && objects::is_alive(m.scale_exp)) {
        // An expression that cannot be evaluated, or whose value is not finite or too small,
        // leaves the scale as it was and does not stop the view.
        double value = 0;
        if (EXP_ask_value_of_exp_tag(m.scale_exp, &value) == 0 && std::isfinite(value) && value > kMinScale)
            set_view_frame(v, nullptr, nullptr, &value);
    }
    // The frame: a detail view's boundary, else the box of its geometry.
    double box[4] = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    // The frame comes from the strongest boundary there is: the view's own polygon, then the
    // detail rectangle or circle, then the extent of the curves. For the boundaries the frame
    // stays the same however the model changes.
    if (!poly.empty()) {
        for (const Pt& p : poly)
            box[0] = std::min(box[0], p[0]), box[1] = std::max(box[1], p[0]), box[2] = std::min(box[2], p[1]),
            box[3] = std::max(box[3], p[1]);
    } else if (m.how == kDetailRect) {
        std::copy(m.bound, m.bound + 4, box);
    } else if (m.how == kDetailCircle) {
        box[0] = m.bound[0] - m.bound[2], box[1] = m.bound[0] + m.bound[2];
        box[2] = m.bound[1] - m.bound[2], box[3] = m.bound[1] + m.bound[2];
    } else {
        for (const Curve& c : m.curves)
            for (const Pt& p : c.pts)
                box[0] = std::min(box[0], p[0]), box[1] = std::max(box[1], p[0]), box[2] = std::min(box[2], p[1]),
                box[3] = std::max(box[3], p[1]);
        // No curve had a point, so the box still holds its infinite start values; it becomes a
        // point at 0 to keep infinities out of the centre and the frame.
        if (box[0] > box[1]) box[0] = box[1] = box[2] = box[3] = 0;
    }
    if (!m.centred) {
        m.centre[0] = (box[0] + box[1]) / 2, m.centre[1] = (box[2] + box[3]) / 2;
        m.centred = true;
    }
    // The clip is kept from the centre, which lies at the reference point.
    const double clip[4] = {box[0] - m.centre[0], box[1] - m.centre[0], box[2] - m.centre[1], box[3] - m.centre[1]};
    // The box must already be relative to the centre: a box in x from 10 to 30 about a centre of
    // 20 is kept as -10 to 10. point_in_view relies on that.
    set_view_frame(v, nullptr, clip, nullptr);
    host::parts::note_change(v);
    // The hooks come last, when curves, centre and frame fit together, so a hook may ask for the
    // view's drawn curves.
    for (ViewComputedHook hook : computed_hooks()) hook(v);
}

// A sheet point of a view point.
Pt to_sheet(tag_t v, const MV& m, const Pt& p) {
    // The order counts: take off the centre, turn, scale, then shift to the reference point. With
    // centre (10,0), reference point (100,50), scale 2 and angle 90, the view point (13,0) is 3 to
    // the right of the centre, turns to 3 upwards and lands at (100,56).
    double ref[2];
    DMV_ask_drawing_reference_pt(v, ref);
    const double s = view_scale_of(v);
    const double a = m.angle * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    const double x = p[0] - m.centre[0], y = p[1] - m.centre[1];
    return {ref[0] + s * (ca * x - sa * y), ref[1] + s * (sa * x + ca * y)};
}
// A view point of a sheet point.
Pt to_view(tag_t v, const MV& m, const Pt& p) {
    // The steps of to_sheet backwards, with the turn reversed by swapping the signs of the sine.
    // Under the values used there, (100,56) gives (13,0) again. The two must change together,
    // since detail corners are picked on the sheet and kept in the view.
    double ref[2];
    DMV_ask_drawing_reference_pt(v, ref);
    const double s = view_scale_of(v);
    const double a = m.angle * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    const double x = (p[0] - ref[0]) / s, y = (p[1] - ref[1]) / s;
    return {m.centre[0] + ca * x + sa * y, m.centre[1] - sa * x + ca * y};
}

// ---- names and creation ------------------------------------------------------

std::string free_name(tag_t part, const std::string& stem) {
    // Counts up until no view or drawing of the part has the name: with "ORTHO@1" in use the next
    // ortho view is "ORTHO@2". Objects of other types do not block a name.
    for (int n = 1;; ++n) {
        const std::string name = stem + "@" + std::to_string(n);
        if (!objects::next_named(part, name, 0, [](const objects::Object& o) {
                return o.type == HOST_TYPE_VIEW || o.type == HOST_TYPE_DRAWING;
            }))
            return name;
    }
}

tag_t current_or_fail(const Call& call) {
    const tag_t d = DWG_ask_current_drawing();
    if (d == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no current drawing");
    return d;
}

// Adds to need that the parent lies on the current drawing, where the new view is going to be
// made.
const MV& need_parent(const Call& call, tag_t parent, tag_t drawing) {
    MV& m = need(call, parent);
    if (drawing_of(parent) != drawing) call.fail(HOST_ERR_BAD_ARGUMENT, "view %u is not on the current drawing", parent);
    return m;
}

void reserved_zero(const Call& call, std::initializer_list<int> values) {
    for (int v : values)
        if (v != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a reserved argument is %d", v);
}

// The common last step of the creation calls: the caller fills the record, this makes the view
// object under a free name, stores the record and computes it. The frame starts as a zero box
// because compute sets the real one.
tag_t make(tag_t drawing, const std::string& stem, int type, const double ref[2], double scale, MV m) {
    const tag_t part = objects::require(drawing).part;
    const double clip[4] = {0, 0, 0, 0};
    const tag_t v = make_member_view(drawing, free_name(part, stem), type, ref, clip, scale, false);
    views[v] = std::move(m);
    compute(v, views[v]);
    return v;
}

// The point of a smart point in model space.
std::array<double, 3> point_of(tag_t point) {
    double c[3] = {0, 0, 0};
    ES_ask_coordinates_of_point(point, c);
    return {c[0], c[1], c[2]};
}
Pt project(const Rows& rows, const std::array<double, 3>& p) { return {dot(row(rows, 0), p), dot(row(rows, 1), p)}; }

// The axes of a view turned towards a side of its parent: `towards` is the
// side in model space (a unit vector in the parent's plane).
Rows turned(const Rows& parent, const std::array<double, 3>& towards, int projection) {
    // In first angle the view looks from the opposite side, so its Z is reversed. Otherwise Z
    // points to the side on which the view is placed.
    const auto z = projection == DMV_PROJECTION_FIRST_ANGLE
                       ? std::array<double, 3>{-towards[0], -towards[1], -towards[2]}
                       : towards;
    const auto pz = row(parent, 2);
    // The quarter turn that takes the parent's Z to z: about pz x z.
    const auto axis = unit(cross(pz, z));
    auto turn = [&](const std::array<double, 3>& a) {
        // Rodrigues for 90 degrees: a' = (k x a) + k (k . a).
        const auto kxa = cross(axis, a);
        const double ka = dot(axis, a);
        return std::array<double, 3>{kxa[0] + axis[0] * ka, kxa[1] + axis[1] * ka, kxa[2] + axis[2] * ka};
    };
    return from_xz(turn(row(parent, 0)), z);
}

std::vector<tag_t> member_list(tag_t drawing) {
    int n = 0;
    rm503_(&drawing, &n);
    std::vector<tag_t> out;
    // The host numbers the member views of a drawing from 1.
    for (int i = 1; i <= n; ++i) out.push_back(DWG_ask_member_view(drawing, i));
    return out;
}

// A view without a record or without a drawing is not out of date. The flag is asked first because
// the rest is costly: it collects the bodies and takes their mass properties, then compares these
// and the options with those of the last run.
bool out_of_date(tag_t v) {
    const MV* m = find(v);
    if (!m) return false;
    if (m->stale) return true;
    const tag_t d = drawing_of(v);
    return d != 0 && (!same_print(m->stamp, fingerprint(bodies_of(d))) || m->run_opts != current_options(v, *m));
}

// Computes without asking whether the view needs it, and makes a default record when there is
// none.
void update(tag_t v) {
    MV& m = views[v];
    compute(v, m);
}

// ---- part files ------------------------------------------------------------
//
// "DMVW": one row per member view with geometry and per silhouette object:
// u8 kind (1 view, 2 silhouette), then
//   view        how, parent (object), axes (9 reals), base axes (9),
//               centre (2), centred (u8), angle, bound (4 reals), plane,
//               vector (objects), the display (8 keys i32, tolerance, 3 i32
//               sils uv..., see write), scale expression (object), stale (u8),
//               fingerprint (reals), section flags (u8 u8, i32), selected
//               objects, curves (count; each: kind i32, visible u8, form i32,
//               5 reals, points (reals), length, source (object), range (2),
//               silhouette (object))
//   silhouette  view, face (objects)

void write_display(pf::Writer& row, const Display& d) {
    // The fields have no names in the file, so read_display must read them in this very order and
    // width. A change to one of the two needs the same change in the other.
    for (int k : d.keys) row.i32(k);
    row.f64(d.tolerance);
    for (int x : {d.sils, d.uv, d.se_colour, d.se_font, d.se_width, d.se_gaps}) row.i32(x);
    row.f64(d.se_gap);
    for (int x : {d.vi, d.vi_colour, d.vi_font, d.vi_width, d.i_gaps}) row.i32(x);
    row.f64(d.i_gap);
    for (int x : {d.dropped, d.vis_colour, d.vis_font, d.vis_width}) row.i32(x);
    row.u8(d.interfering), row.u8(d.ref_hidden), row.u8(d.hidden_by_self);
}
Display read_display(pf::Reader& row) {
    Display d;
    for (int& k : d.keys) k = row.i32();
    d.tolerance = row.f64();
    for (int* x : {&d.sils, &d.uv, &d.se_colour, &d.se_font, &d.se_width, &d.se_gaps}) *x = row.i32();
    d.se_gap = row.f64();
    for (int* x : {&d.vi, &d.vi_colour, &d.vi_font, &d.vi_width, &d.i_gaps}) *x = row.i32();
    d.i_gap = row.f64();
    for (int* x : {&d.dropped, &d.vis_colour, &d.vis_font, &d.vis_width}) *x = row.i32();
    d.interfering = row.u8(), d.ref_hidden = row.u8(), d.hidden_by_self = row.u8();
    return d;
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Views and silhouettes share the section and are told apart by the first byte of their row.
    // Dead objects are left out here, and references to dead objects are written as 0 by the
    // helper below.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if ((views.find(t) || sils.find(t)) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        auto object = [&](tag_t o) { pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0); };
        // Silhouettes are dealt with first and leave; whatever remains was chosen for having a
        // view record, which is why the pointer below can be used unchecked.
        if (const Sil* s = sils.find(t)) {
            row.u8(2);
            object(s->view), object(s->face);
            return;
        }
        const MV& m = *views.find(t);
        row.u8(1);
        row.i32(m.how);
        object(m.parent);
        for (double x : m.rows) row.f64(x);
        for (double x : m.base) row.f64(x);
        row.f64(m.centre[0]), row.f64(m.centre[1]);
        row.u8(m.centred ? 1 : 0);
        row.f64(m.angle);
        for (double x : m.bound) row.f64(x);
        object(m.plane), object(m.vector);
        write_display(row, m.disp);
        object(m.scale_exp);
        // A view saved out of date stays so: its fingerprint names kernel
        // tags of this session only.
        row.u8(m.stale || out_of_date(t) ? 1 : 0);
        pf::fields::put_reals(row, m.stamp);
        row.u8(m.section ? 1 : 0), row.u8(m.multi_line ? 1 : 0), row.i32(m.sx_lines);
        pf::fields::put_objects(row, ctx, m.selected);
        row.u32(static_cast<std::uint32_t>(m.curves.size()));
        for (const Curve& c : m.curves) {
            row.i32(c.kind), row.u8(c.visible ? 1 : 0), row.i32(c.form);
            for (double x : {c.cx, c.cy, c.r, c.a0, c.a1}) row.f64(x);
            std::vector<double> flat;
            for (const Pt& p : c.pts) flat.push_back(p[0]), flat.push_back(p[1]);
            pf::fields::put_reals(row, flat);
            row.f64(c.length);
            object(c.source);
            row.f64(c.range[0]), row.f64(c.range[1]);
            object(c.sil);
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and reach the tables after the whole section has been read, so a row
    // that raises a format error leaves both tables as they were.
    std::vector<std::pair<tag_t, MV>> read_views;
    std::vector<std::pair<tag_t, Sil>> read_sils;
    pf::read_rows(in, ctx, {"member view rows", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        auto object = [&](const char* what) { return pf::fields::get_object(row, ctx, what); };
        const int kind = row.u8();
        if (kind == 2) {
            Sil s;
            s.view = object("a silhouette's view");
            s.face = object("a silhouette's face");
            read_sils.emplace_back(t, s);
            return;
        }
        if (kind != 1 || objects::require(t).type != HOST_TYPE_VIEW) throw pf::FormatError("a member view row");
        MV m;
        m.how = row.i32();
        // The kind decides how the clipping functions read the bound, so an unknown one is refused
        // here and not carried into a later run.
        if (m.how < kImported || m.how > kDetailCircle) throw pf::FormatError("a member view of no known kind");
        m.parent = object("a view's parent");
        for (double& x : m.rows) x = row.f64();
        for (double& x : m.base) x = row.f64();
        m.centre[0] = row.f64(), m.centre[1] = row.f64();
        m.centred = row.u8() != 0;
        m.angle = row.f64();
        for (double& x : m.bound) x = row.f64();
        m.plane = object("a view's plane"), m.vector = object("a view's vector");
        m.disp = read_display(row);
        m.scale_exp = object("a view's scale expression");
        m.stale = row.u8() != 0;
        m.stamp = pf::fields::get_reals(row, "a view's fingerprint");
        m.section = row.u8() != 0, m.multi_line = row.u8() != 0, m.sx_lines = row.i32();
        m.selected = pf::fields::get_objects(row, ctx, "a view's selected objects");
        // The sum is the fixed head of one curve in bytes: kind 4, visible 1, form 4 and five
        // reals of 8.
        const std::uint32_t n = pf::fields::get_count(row, 4 + 1 + 4 + 40, "a view's curves");
        for (std::uint32_t i = 0; i < n; ++i) {
            Curve c;
            c.kind = row.i32(), c.visible = row.u8() != 0, c.form = row.i32();
            for (double* x : {&c.cx, &c.cy, &c.r, &c.a0, &c.a1}) *x = row.f64();
            const std::vector<double> flat = pf::fields::get_reals(row, "a curve's points");
            // Points are stored flat as x, y, x, y; an odd number of reals cannot be split into
            // pairs.
            if (flat.size() % 2 != 0) throw pf::FormatError("a curve's points");
            for (std::size_t k = 0; k < flat.size(); k += 2) c.pts.push_back({flat[k], flat[k + 1]});
            c.length = row.f64();
            c.source = object("a curve's source");
            c.range[0] = row.f64(), c.range[1] = row.f64();
            c.sil = object("a curve's silhouette");
            // virtual_intersection serves as the last line kind here. A kind added to the kernel
            // after it has to move this limit, or parts that contain it will not open.
            if (c.kind < 0 || c.kind > static_cast<int>(host::kernel::LineKind::virtual_intersection) || c.form < 0 ||
                c.form > 2)
                throw pf::FormatError("a curve of no known kind");
            m.curves.push_back(std::move(c));
        }
        read_views.emplace_back(t, std::move(m));
    });
    for (auto& entry : read_views) {
        // Fingerprints hold kernel tags of the session that saved them: the
        // reopened view is as up to date as it was.
        const tag_t t = entry.first;
        const bool stale = entry.second.stale;
        views[t] = std::move(entry.second);
        // Put off until the sections are read, because the fingerprint needs the part's bodies in
        // place. A view saved stale keeps its flag, and nothing is taken for it. The record is
        // looked up again by tag, as the local one has been moved from.
        ctx.after_sections([t, stale]() -> const char* {
            MV& v = views[t];
            const tag_t d = drawing_of(t);
            if (d != 0 && !stale) v.stamp = fingerprint(bodies_of(d)), v.run_opts = current_options(t, v);
            return nullptr;
        });
    }
    for (auto& [t, s] : read_sils) sils[t] = s;
}

// The tag must stay "DMVW": it is what saved parts carry and what the silhouette class was
// registered with.
const bool section_registered = (pf::register_section({{'D', 'M', 'V', 'W'}, write_section, read_section}), true);

// Automatic update: at each model update, the member views with automatic
// update on (key 3) that the update left out of date are computed again,
// unless updates are suppressed.
void follow_model() {
    if (session().suppress != 0 || views.size() == 0) return;
    // The views only (not every object of the parts), part after part.
    const std::vector<tag_t> all = objects::objects_of_type(HOST_TYPE_VIEW);
    // Going part by part keeps the views of one part together. Each view is looked up again before
    // use, since a run destroys and creates objects while the list of views stays as it was taken.
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t v : all) {
            // (a view computed before drops its silhouettes: dead by now)
            const objects::Object* o = objects::find(v);
            const MV* m = o && objects::is_alive(v) && o->part == part && o->type == HOST_TYPE_VIEW ? views.find(v) : nullptr;
            if (!m || m->disp.keys[3] != 1 || drawing_of(v) == 0 || !out_of_date(v)) continue;
            compute(v, views[v]);
        }
}
const bool model_followed = (host::feature::add_follower(follow_model), true);

// ---- display fields ------------------------------------------------------------

Display& disp(const Call& call, tag_t v) { return need(call, v).disp; }
// Raises with the name of the setting and the refused value. The setters call it before they touch
// the record, so a refused value changes nothing.
void check_range(const Call& call, int value, int lo, int hi, const char* what) {
    if (value < lo || value > hi) call.fail(HOST_ERR_BAD_ARGUMENT, "%s %d", what, value);
}
void check_size(const Call& call, double value, const char* what) {
    if (!std::isfinite(value) || value < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%s %g", what, value);
}

}  // namespace

// Turns a width setting of -1 to 2 into the width that is drawn: 0 gives 2, 1 gives 3, 2 gives 1,
// and -1 falls to the default and gives 0. Hidden and visible lines go through this; smooth edges
// and virtual intersections already keep drawn widths of 0 to 3.
int host_width(int given) {
    switch (given) {
        case 0: return 2;
        case 1: return 3;
        case 2: return 1;
        default: return 0;
    }
}

std::vector<ViewCurve> drawn_curves(unsigned int view) {
    // Turns the stored result into what is drawn now: it drops the curves that the settings hide,
    // picks a style, applies gaps and maps to the sheet. Nothing is stored, so a changed colour,
    // angle or scale shows at the next call.
    std::vector<ViewCurve> out;
    const MV* m = find(view);
    if (!m) return out;
    const Display& d = m->disp;
    const double s = view_scale_of(view);
    for (std::size_t i = 0; i < m->curves.size(); ++i) {
        const Curve& c = m->curves[i];
        const auto kind = static_cast<host::kernel::LineKind>(c.kind);
        if (!c.visible && d.keys[1] == 0) continue;
        if (c.visible && kind == host::kernel::LineKind::sharp && d.keys[2] == 0) continue;
        if (kind == host::kernel::LineKind::silhouette && d.sils == 0) continue;
        if (kind == host::kernel::LineKind::smooth && d.keys[7] == 0) continue;
        if (kind == host::kernel::LineKind::hatching && d.uv != 1) continue;
        const bool virtual_isect = kind == host::kernel::LineKind::virtual_intersection;
        if (virtual_isect && d.vi != 1) continue;
        ViewCurve v;
        // The place in the stored list, not in the answer: curves that are skipped leave holes in
        // the numbering.
        v.index = static_cast<int>(i);
        v.hidden = !c.visible;
        // The special kinds come first, so a hidden smooth edge is reported as smooth with the
        // hidden flag set. Visible and hidden as kinds are left for the sharp edges.
        v.kind = kind == host::kernel::LineKind::silhouette ? CurveKind::silhouette
                 : kind == host::kernel::LineKind::smooth   ? CurveKind::smooth
                 : kind == host::kernel::LineKind::hatching ? CurveKind::hatching
                 : virtual_isect                            ? CurveKind::virtual_intersection
                 : c.visible                                ? CurveKind::visible
                                                            : CurveKind::hidden;
        // Being hidden outranks the kind: a hidden smooth edge gets the style of hidden lines, not
        // that of smooth edges.
        if (!c.visible) v.style = {d.keys[4], d.keys[5], host_width(d.keys[6])};
        else if (kind == host::kernel::LineKind::smooth) v.style = {d.se_colour, d.se_font, d.se_width};
        else if (virtual_isect) v.style = {d.vi_colour, d.vi_font, d.vi_width};
        else v.style = {d.vis_colour, d.vis_font, host_width(d.vis_width)};
        std::vector<Pt> pts = c.pts;
        Curve shape = c;
        // Smooth edges and virtual intersections with gaps stop short of
        // their ends (a piece too short for both gaps is not drawn).
        const bool gapped = kind == host::kernel::LineKind::smooth ? d.se_gaps == 1 && d.se_gap > 0
                            : virtual_isect                         ? d.i_gaps == 1 && d.i_gap > 0
                                                                    : false;
        if (gapped) {
            // Gap sizes are lengths on the sheet while the curves are in view units, so the gap is
            // divided by the scale: a gap of 3 at scale 2 takes 1.5 off each end.
            const double g = (virtual_isect ? d.i_gap : d.se_gap) / s;
            if (c.form == 1 && c.r > 0 && (c.a1 - c.a0) * c.r > 2 * g) {
                // On an arc a length becomes an angle by dividing by the radius. Both ends move
                // inwards and the points are sampled afresh; the stored curve is not touched.
                shape.a0 += g / c.r, shape.a1 -= g / c.r;
                arc_points(shape);
                pts = shape.pts;
            } else if (c.form != 1 && polyline_length(pts) > 2 * g) {
                // Eats the gap from the front, whole segments first. With points at 0, 1 and 5 and
                // a gap of 1.5 the first segment goes, 0.5 is left, and the new start lies at 1.5.
                auto trim_front = [&](std::vector<Pt>& p) {
                    double left = g;
                    while (p.size() >= 2) {
                        const double l = std::hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]);
                        if (l > left) {
                            p[0] = lerp(p[0], p[1], left / l);
                            break;
                        }
                        left -= l;
                        p.erase(p.begin());
                    }
                };
                // One routine serves both ends: trim, reverse, trim the other end, reverse back so
                // that the curve keeps its direction.
                trim_front(pts);
                std::reverse(pts.begin(), pts.end());
                trim_front(pts);
                std::reverse(pts.begin(), pts.end());
            } else {
                continue;
            }
        }
        v.form = c.form;
        for (const Pt& p : pts) v.points.push_back(to_sheet(view, *m, p));
        if (c.form == 1) {
            // The arc is given in sheet terms as well: its centre is mapped like a point, its
            // radius scaled, and the view's angle is added to both end angles because to_sheet
            // turns the points by the same amount.
            v.centre = to_sheet(view, *m, {shape.cx, shape.cy});
            v.radius = shape.r * s;
            v.a0 = shape.a0 + m->angle * kPi / 180, v.a1 = shape.a1 + m->angle * kPi / 180;
            v.length = v.radius * (v.a1 - v.a0);
        } else {
            v.length = polyline_length(v.points);
        }
        v.source = c.source;
        // For these kinds the source names a face; for the other kinds it is not a face, so a
        // caller must look at this flag before using the source.
        v.source_is_face = kind == host::kernel::LineKind::silhouette || kind == host::kernel::LineKind::hatching ||
                           virtual_isect;
        v.range = {c.range[0], c.range[1]};
        v.silhouette = c.sil;
        out.push_back(std::move(v));
    }
    return out;
}

// Answers 1 inside the view's frame, 0 outside and -1 when the view has no geometry record. The
// test needs neither scale nor angle, because the frame's clip is kept in view units from the
// centre; the margin lets a point on the frame count as inside.
int point_in_view(unsigned int view, unsigned int point) {
    const MV* m = find(view);
    if (!m) return -1;
    Pt v = project(m->rows, point_of(point));
    v[0] -= m->centre[0], v[1] -= m->centre[1];
    double clip[4];
    VIEW_ask_xy_clip(view, clip);
    const double tol = 1e-6;
    return v[0] >= clip[0] - tol && v[0] <= clip[1] + tol && v[1] >= clip[2] - tol && v[1] <= clip[3] + tol ? 1 : 0;
}

bool has_geometry(unsigned int view) { return find(view) != nullptr; }

void set_section_lines_hook(SectionLinesHook hook) { section_lines_hook = hook; }
// Computed hooks add up and run in the order in which they came, while the section, breakout and
// boundary hooks have one slot each, where a later call replaces the former hook.
void add_view_computed_hook(ViewComputedHook hook) { computed_hooks().push_back(hook); }
void set_breakout_lines_hook(SectionLinesHook hook) { breakout_lines_hook = hook; }

unsigned int make_section_member_view(unsigned int drawing, unsigned int parent, const double ref[2], double scale,
                                      const std::array<double, 9>& rows) {
    MV m;
    m.how = kImported;
    // The section flag does two things: it keeps the breakout hook away from the view in compute,
    // and it is what SX_is_sxview answers from.
    m.parent = parent;
    m.rows = m.base = rows;
    m.section = true;
    return make(drawing, "SX", 0, ref, scale, std::move(m));
}

// A view without a record hands the point back unchanged, here and in sheet_point_to_view, so a
// caller that must know the difference asks has_geometry first.
std::array<double, 2> view_point_to_sheet(unsigned int view, std::array<double, 2> p) {
    const MV* m = find(view);
    return m ? to_sheet(view, *m, p) : p;
}

std::array<double, 2> sheet_point_to_view(unsigned int view, std::array<double, 2> p) {
    const MV* m = find(view);
    return m ? to_view(view, *m, p) : p;
}

}  // namespace host::drawing

namespace hdw = host::drawing;
namespace hob = host::objects;

extern "C" {

// Makes a view at a right angle to its parent. Where the reference point lies from the parent's
// decides which side is shown; the turn itself comes from turned, and scale and angle are the
// parent's. Option 0 also lines the view up with the parent, option 1 leaves it at the given
// point.
unsigned int DMV_create_ortho_view(int r1, int r2, int r3, unsigned int parent, int option, const double ref[2], int r4,
                                   int r5, int r6, int r7, int r8) {
    auto call = HOST_ENTRY(parent, option);
    hdw::reserved_zero(call, {r1, r2, r3, r4, r5, r6, r7, r8});
    const unsigned int drawing = hdw::current_or_fail(call);
    const hdw::MV& p = hdw::need_parent(call, parent, drawing);
    if (option != 0 && option != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "option %d", option);
    if (!hdw::finite2(call.need(ref, "the reference point"))) call.fail(HOST_ERR_BAD_ARGUMENT, "a reference point");
    double pref[2];
    DMV_ask_drawing_reference_pt(parent, pref);
    // The side of the parent, in the parent's own axes (its angle undone).
    const double a = -p.angle * hdw::kPi / 180;
    const double dx = ref[0] - pref[0], dy = ref[1] - pref[1];
    const double ux = std::cos(a) * dx - std::sin(a) * dy, uy = std::sin(a) * dx + std::cos(a) * dy;
    if (ux == 0 && uy == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the reference point is the parent's");
    // The larger offset wins, and a tie goes to the left-right direction. A point 50 to the right
    // and 20 above is taken as a view to the right, along the parent's positive X.
    const bool across = std::abs(ux) >= std::abs(uy);
    const auto axis = hdw::row(p.rows, across ? 0 : 1);
    const double sign = (across ? ux : uy) > 0 ? 1 : -1;
    hdw::MV m;
    m.how = hdw::kOrtho;
    m.parent = parent;
    m.rows = m.base = hdw::turned(p.rows, {sign * axis[0], sign * axis[1], sign * axis[2]}, hdw::projection_of(drawing));
    m.angle = p.angle;
    const unsigned int v = hdw::make(drawing, "ORTHO", hdw::kTypeOrtho, ref, hdw::view_scale_of(parent), m);
    if (option == 0) {
        // Line the view up with its parent: the coordinate they share on
        // the sheet is the parent's (the turn keeps the shared axis).
        hdw::MV& mv = hdw::views[v];
        const auto shared = hdw::row(p.rows, across ? 1 : 0);
        // 1 or -1, according to whether the shared axis runs the same way in both views, so that
        // the parent's coordinate is taken over with the right sign.
        const double along = hdw::dot(shared, hdw::row(mv.rows, across ? 1 : 0));
        const double pc = p.centre[across ? 1 : 0];
        mv.centre[across ? 1 : 0] = along * pc;
        double place[2] = {ref[0], ref[1]};
        const double ca = std::cos(p.angle * hdw::kPi / 180), sa = std::sin(p.angle * hdw::kPi / 180);
        // Project the offset onto the direction of the side.
        const double side[2] = {across ? ca : -sa, across ? sa : ca};
        // Keeps the part of the offset that runs along the side and drops the rest. For a parent
        // at (0,0) without an angle and a point at (50,20) the side is (1,0), t is 50 and the view
        // goes to (50,0).
        const double t = dx * side[0] + dy * side[1];
        place[0] = pref[0] + t * side[0], place[1] = pref[1] + t * side[1];
        DMV_relocate_view(v, place);
    }
    return v;
}

// Makes a view that looks at right angles to a hinge lying in the parent's plane. The hinge
// becomes the new X axis, and the side of the hinge on which the reference point lies decides
// which way the view looks.
unsigned int DMV_create_auxiliary_view(unsigned int parent, unsigned int hinge, int r1, int r2, int r3,
                                       const double ref[2], int r4, int r5, int r6, int r7, int r8) {
    auto call = HOST_ENTRY(parent, hinge);
    hdw::reserved_zero(call, {r1, r2, r3, r4, r5, r6, r7, r8});
    const unsigned int drawing = hdw::current_or_fail(call);
    const hdw::MV& p = hdw::need_parent(call, parent, drawing);
    call.live(hinge);
    if (SO_is_so(hinge) == 0) call.fail(HOST_ERR_WRONG_CLASS, "hinge %u is not a smart vector", hinge);
    if (!hdw::finite2(call.need(ref, "the reference point"))) call.fail(HOST_ERR_BAD_ARGUMENT, "a reference point");
    double h[3] = {0, 0, 0};
    DIRR_ask_direction(hinge, h);
    const auto pz = hdw::row(p.rows, 2);
    std::array<double, 3> hv{h[0], h[1], h[2]};
    // Takes out the part of the hinge that runs along the parent's view direction, so what remains
    // lies in the parent's plane. A hinge that is parallel to that direction leaves nothing, which
    // the test on the unit vector catches.
    const double along = hdw::dot(hv, pz);
    hv = hdw::unit({hv[0] - along * pz[0], hv[1] - along * pz[1], hv[2] - along * pz[2]});
    if (hdw::dot(hv, hv) < 0.5) call.fail(HOST_ERR_BAD_ARGUMENT, "the hinge runs along the parent's view direction");
    auto side = hdw::cross(pz, hv);  // in the parent's plane, perpendicular to the hinge
    double pref[2];
    DMV_ask_drawing_reference_pt(parent, pref);
    const double a = -p.angle * hdw::kPi / 180;
    const double dx = ref[0] - pref[0], dy = ref[1] - pref[1];
    const double ux = std::cos(a) * dx - std::sin(a) * dy, uy = std::sin(a) * dx + std::cos(a) * dy;
    const auto px = hdw::row(p.rows, 0), py = hdw::row(p.rows, 1);
    // The offset on the sheet, with the parent's angle undone, written in model space so that it
    // can be compared with the side. For plain axes and hinge (0,1,0) the side starts as (-1,0,0);
    // a point to the right flips it to (1,0,0).
    const std::array<double, 3> towards{ux * px[0] + uy * py[0], ux * px[1] + uy * py[1], ux * px[2] + uy * py[2]};
    if (hdw::dot(towards, side) < 0) side = {-side[0], -side[1], -side[2]};
    if (hdw::dot(towards, side) == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the reference point lies on the hinge");
    const auto z = hdw::projection_of(drawing) == DMV_PROJECTION_FIRST_ANGLE
                       ? std::array<double, 3>{-side[0], -side[1], -side[2]}
                       : side;
    hdw::MV m;
    m.how = hdw::kAuxiliary;
    m.parent = parent;
    m.rows = m.base = hdw::from_xz(hv, z);
    m.angle = p.angle;
    return hdw::make(drawing, "AUX", hdw::kTypeAuxiliary, ref, hdw::view_scale_of(parent), m);
}

// Enlarges a rectangle of the parent. The two corners are sheet points picked on the parent, in
// any order, while the boundary is kept in view coordinates, so it stays on the same geometry if
// the parent is moved or scaled later.
unsigned int DMV_create_detail_view(unsigned int parent, const double corner1[2], const double corner2[2], double scale,
                                    const double ref[2], int r1, int r2, int r3, int r4) {
    auto call = HOST_ENTRY(parent, scale);
    hdw::reserved_zero(call, {r1, r2, r3, r4});
    const unsigned int drawing = hdw::current_or_fail(call);
    const hdw::MV& p = hdw::need_parent(call, parent, drawing);
    if (!hdw::finite2(call.need(corner1, "a corner")) || !hdw::finite2(call.need(corner2, "a corner")) ||
        !hdw::finite2(call.need(ref, "the reference point")))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a point is not finite");
    if (!std::isfinite(scale) || scale < hdw::kMinScale) call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", scale);
    // For a parent at (0,0) with centre 0, scale 2 and no angle, the corners (10,10) and (30,20)
    // give a boundary of 5 to 15 by 5 to 10 and a centre of (10,7.5).
    const hdw::Pt a = hdw::to_view(parent, p, {corner1[0], corner1[1]});
    const hdw::Pt b = hdw::to_view(parent, p, {corner2[0], corner2[1]});
    if (std::abs(a[0] - b[0]) <= 0 || std::abs(a[1] - b[1]) <= 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the corners make no rectangle");
    hdw::MV m;
    m.how = hdw::kDetailRect;
    m.parent = parent;
    m.rows = m.base = p.rows;
    m.bound[0] = std::min(a[0], b[0]), m.bound[1] = std::max(a[0], b[0]);
    m.bound[2] = std::min(a[1], b[1]), m.bound[3] = std::max(a[1], b[1]);
    m.centre[0] = (m.bound[0] + m.bound[1]) / 2, m.centre[1] = (m.bound[2] + m.bound[3]) / 2;
    // Setting this before the first run makes compute keep the middle of the boundary as the
    // centre.
    m.centred = true;
    return hdw::make(drawing, "DETAIL", HOST_VIEW_TYPE_DETAIL, ref, scale, m);
}

// Like the rectangular detail, but the circle comes from two point objects: its centre and a point
// on it. Both are read once, here; points that move later do not move the boundary.
unsigned int DMV_create_circular_detail_view(unsigned int parent, unsigned int centre, unsigned int on_circle,
                                             double scale, const double ref[2], int r1, int r2, int r3, int r4) {
    auto call = HOST_ENTRY(parent, centre, on_circle, scale);
    hdw::reserved_zero(call, {r1, r2, r3, r4});
    const unsigned int drawing = hdw::current_or_fail(call);
    const hdw::MV& p = hdw::need_parent(call, parent, drawing);
    call.live_of_type(centre, HOST_TYPE_POINT);
    call.live_of_type(on_circle, HOST_TYPE_POINT);
    if (!hdw::finite2(call.need(ref, "the reference point"))) call.fail(HOST_ERR_BAD_ARGUMENT, "a reference point");
    if (!std::isfinite(scale) || scale < hdw::kMinScale) call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", scale);
    const hdw::Pt c = hdw::project(p.rows, hdw::point_of(centre));
    const hdw::Pt e = hdw::project(p.rows, hdw::point_of(on_circle));
    // The distance is measured in the view plane, so a difference in depth does not count, and two
    // points one behind the other give no circle.
    const double r = std::hypot(e[0] - c[0], e[1] - c[1]);
    if (!(r > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "the circle has no radius");
    hdw::MV m;
    m.how = hdw::kDetailCircle;
    m.parent = parent;
    m.rows = m.base = p.rows;
    m.bound[0] = c[0], m.bound[1] = c[1], m.bound[2] = r;
    m.centre[0] = c[0], m.centre[1] = c[1];
    m.centred = true;
    return hdw::make(drawing, "DETAIL", HOST_VIEW_TYPE_DETAIL, ref, scale, m);
}

// Places a model view on a drawing. Bad arguments raise, while a reference point off the drawing
// and an anchor that is refused come back as codes with no view made. With option3 at 0 the view
// is left stale, to be computed by a later update.
int DMV_import_view_with_anchor(unsigned int model_view, unsigned int drawing, const double ref[2], double scale,
                                int option1, int option2, int option3, unsigned int anchor, int reference, int check,
                                int r1, int r2, unsigned int* new_view) {
    auto call = HOST_ENTRY(model_view, drawing, scale, anchor);
    call.need(new_view, "the new view");
    *new_view = 0;
    hdw::reserved_zero(call, {r1, r2});
    call.live_of_type(model_view, HOST_TYPE_VIEW);
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    if (!hdw::finite2(call.need(ref, "the reference point"))) call.fail(HOST_ERR_BAD_ARGUMENT, "a reference point");
    if (!std::isfinite(scale) || scale <= hdw::kMinScale) call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", scale);
    for (int o : {option1, option2, option3, reference, check})
        if (o != 0 && o != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "an option %d", o);
    if (anchor != 0) call.live_of_type(anchor, HOST_TYPE_POINT);
    int code = 0;
    if (call.status(code)) return code;
    if (check == 1 && DWG_is_point_on_dwg(drawing, ref) == 0) return DMV_IMPORT_OFF_DRAWING;
    if (anchor != 0 && hob::require(anchor).subtype != 0) return DMV_IMPORT_ANCHOR_BOUNDARY;
    // The axes are copied from the model view at this moment, so turning the model view later does
    // not turn the view on the drawing.
    double rows[9];
    VIEW_ask_matrix(model_view, rows);
    hdw::MV m;
    m.how = hdw::kImported;
    std::copy(rows, rows + 9, m.rows.begin());
    m.base = m.rows;
    const unsigned int part = hob::require(drawing).part;
    const std::string stem = option1 == 1 ? hob::require(model_view).name : std::string("VIEW");
    const double clip[4] = {0, 0, 0, 0};
    const unsigned int v = hdw::make_member_view(drawing, hdw::free_name(part, stem.empty() ? "VIEW" : stem),
                                          hdw::kTypeImported, ref, clip, scale, option2 == 1);
    if (reference == 1) VIEW_set_member_view_state(v, 1);
    hdw::views[v] = std::move(m);
    hdw::MV& mv = hdw::views[v];
    if (option3 == 1) {
        hdw::compute(v, mv);
    } else {
        mv.stale = true;
    }
    if (anchor != 0) {
        // The anchor point lies at the reference point.
        const hdw::Pt a = hdw::project(mv.rows, hdw::point_of(anchor));
        mv.centre[0] = a[0], mv.centre[1] = a[1];
        // For a view that has not been computed yet, this keeps its first run from replacing the
        // anchor by the middle of the box.
        mv.centred = true;
    }
    *new_view = v;
    return 0;
}

void DMV_move_views_to_drawing(const unsigned int* views, int count, unsigned int drawing) {
    auto call = HOST_ENTRY(count, drawing);
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(views, "the views");
    // All views are checked before the first one moves, so a bad entry leaves the whole list where
    // it was.
    for (int i = 0; i < count; ++i) {
        call.live_of_type(views[i], HOST_TYPE_VIEW);
        if (VIEW_is_drafting_member(views[i]) == 0) call.fail(HOST_ERR_WRONG_CLASS, "view %u", views[i]);
    }
    for (int i = 0; i < count; ++i) {
        const unsigned int from = hdw::drawing_of(views[i]);
        // A view that is already on the drawing is passed over and keeps its parent.
        if (from == drawing) continue;
        host::views::move_view(views[i], drawing);
        if (hdw::views.find(views[i])) hdw::views[views[i]].parent = 0;  // no longer beside its parent
        host::parts::note_change(views[i]);
    }
}

void DMV_move_views(int count, const unsigned int* views, const double offset[2]) {
    auto call = HOST_ENTRY(count);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(views, "the views");
    if (!hdw::finite2(call.need(offset, "the offset"))) call.fail(HOST_ERR_BAD_ARGUMENT, "an offset");
    for (int i = 0; i < count; ++i) call.live_of_type(views[i], HOST_TYPE_VIEW);
    for (int i = 0; i < count; ++i) {
        // The reference point is asked again for each entry, so a view that is named twice moves
        // by twice the offset.
        double ref[2];
        DMV_ask_drawing_reference_pt(views[i], ref);
        const double to[2] = {ref[0] + offset[0], ref[1] + offset[1]};
        DMV_relocate_view(views[i], to);
    }
}

void DMV_copy_views(const unsigned int* views, int count, int place, int reserved, unsigned int** copies) {
    auto call = HOST_ENTRY(count, place, reserved);
    call.need(copies, "the copies");
    *copies = nullptr;
    if (count < 0 || (place != 0 && place != 1) || reserved != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "count %d, place %d", count, place);
    if (count > 0) call.need(views, "the views");
    for (int i = 0; i < count; ++i) hdw::need(call, views[i]);
    if (count == 0) return;
    if (call.outputs() > 0 && call.int_out(0, 1) == 0) return;  // a host that gives no copy
    std::vector<unsigned int> made;
    for (int i = 0; i < count; ++i) {
        const unsigned int v = views[i];
        const unsigned int d = hdw::drawing_of(v);
        double ref[2], clip[4];
        DMV_ask_drawing_reference_pt(v, ref);
        VIEW_ask_xy_clip(v, clip);
        const double s = hdw::view_scale_of(v);
        // Moves the copy to the right by the width of the frame as it appears on the sheet: a clip
        // of -10 to 10 at scale 2 shifts it by 40. With place 0 the copy lies on top of the view.
        if (place == 1) ref[0] += (clip[1] - clip[0]) * s;
        int type = 0;
        VIEW_ask_type(v, &type);
        const unsigned int c = hdw::make_member_view(d, hdw::free_name(hob::require(d).part, "COPY"), type, ref, clip, s, false);
        hdw::MV m = hdw::views[v];
        // The silhouettes belong to the view that is copied. If their tags stayed in the copy, its
        // first run would destroy them through drop_silhouettes and take them from the original.
        for (hdw::Curve& k : m.curves) k.sil = 0;
        m.curves.clear();
        m.stale = true;
        hdw::views[c] = std::move(m);
        hdw::compute(c, hdw::views[c]);
        made.push_back(c);
    }
    *copies = static_cast<unsigned int*>(SM_alloc(made.size() * sizeof(unsigned int)));
    std::copy(made.begin(), made.end(), *copies);
}

// Computes views on request, whether or not they are out of date. Reason 4 takes all member views
// of the drawing, 5 and 6 take the named ones. While updates are suppressed the arguments are
// still checked, but nothing is computed.
void DMV_update_views(unsigned int drawing, int count, const unsigned int* views, int reason, int mode) {
    auto call = HOST_ENTRY(drawing, count, reason, mode);
    if (drawing != 0) call.live_of_type(drawing, HOST_TYPE_DRAWING);
    if (count < 0 || (reason != 4 && reason != 5 && reason != 6) || mode != 1)
        call.fail(HOST_ERR_BAD_ARGUMENT, "count %d, reason %d, mode %d", count, reason, mode);
    // Reason 4: every member view of the drawing, so no views are named.
    if (reason == 4 && count != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "reason 4 names no views (count %d)", count);
    if (reason == 4) {
        if (drawing == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "all views of no drawing");
        if (hdw::session().suppress != 0) return;
        for (unsigned int v : hdw::member_list(drawing)) hdw::update(v);
        return;
    }
    if (count > 0) call.need(views, "the views");
    // The whole list is checked before the first run, so a view that is on another drawing stops
    // the call with nothing computed.
    for (int i = 0; i < count; ++i) {
        hdw::need(call, views[i]);
        if (drawing != 0 && hdw::drawing_of(views[i]) != drawing)
            call.fail(HOST_ERR_BAD_ARGUMENT, "view %u is not on drawing %u", views[i], drawing);
    }
    if (hdw::session().suppress != 0) return;
    for (int i = 0; i < count; ++i) hdw::update(views[i]);
}

int DMV_is_view_out_of_date(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    return hdw::out_of_date(view) ? 1 : 0;
}

int DWG_is_drawing_out_of_date(unsigned int drawing) {
    auto call = HOST_ENTRY(drawing);
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    for (unsigned int v : hdw::member_list(drawing))
        if (hdw::out_of_date(v)) return 1;
    return 0;
}

int DMV_ask_suppress_view_update(void) {
    auto call = HOST_ENTRY();
    (void)call;
    return hdw::session().suppress;
}

void DMV_set_suppress_view_update(int flag) {
    auto call = HOST_ENTRY(flag);
    if (flag != 0 && flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d", flag);
    // Setting it back to 0 computes nothing by itself: views left behind wait for the next model
    // update, if their key 3 is on, or for DMV_update_views.
    hdw::session().suppress = flag;
}

// ---- display ----

void VWDISP_read(unsigned int view, int key, int* value) {
    auto call = HOST_ENTRY(view, key);
    call.need(value, "the value");
    if (key < 0 || key > 7) call.fail(HOST_ERR_BAD_ARGUMENT, "key %d", key);
    // Uses find and not need, so asking does not add a record: a view without one answers from a
    // fresh set of defaults.
    const hdw::MV* m = hdw::find(view);
    *value = m ? m->disp.keys[key] : hdw::Display{}.keys[key];
    call.live_of_type(view, HOST_TYPE_VIEW);
}

void VWDISP_write(unsigned int view, int key, int value) {
    auto call = HOST_ENTRY(view, key, value);
    // The limits of each key. Keys 0 to 3 and 7 are switches, 4 is a colour, 5 a font and 6 a
    // width, whose -1 to 2 is what host_width expects.
    static const int lo[8] = {0, 0, 0, 0, 0, 0, -1, 0}, hi[8] = {1, 1, 1, 1, 15, 7, 2, 1};
    if (key < 0 || key > 7) call.fail(HOST_ERR_BAD_ARGUMENT, "key %d", key);
    hdw::check_range(call, value, lo[key], hi[key], "a display value");
    hdw::disp(call, view).keys[key] = value;
    host::parts::note_change(view);
}

// Makes an ask and a set function for one field of Display. Both go through need, so they raise
// for a view that is no member view. The setter checks the value before it looks at the view, and
// #FIELD puts the field's name into the message.
#define HDW_INT_SETTING(ASK, SET, FIELD, LO, HI)                        \
    int ASK(unsigned int view) {                                        \
        auto call = HOST_ENTRY(view);                                   \
        return hdw::disp(call, view).FIELD;                             \
    }                                                                   \
    void SET(unsigned int view, int value) {                            \
        auto call = HOST_ENTRY(view, value);                            \
        hdw::check_range(call, value, LO, HI, #FIELD);                  \
        hdw::disp(call, view).FIELD = value;                            \
        host::parts::note_change(view);                                 \
    }
// As above for lengths: the value must be finite and not negative, with no upper limit.
#define HDW_REAL_SETTING(ASK, SET, FIELD)                               \
    double ASK(unsigned int view) {                                     \
        auto call = HOST_ENTRY(view);                                   \
        return hdw::disp(call, view).FIELD;                             \
    }                                                                   \
    void SET(unsigned int view, double value) {                         \
        auto call = HOST_ENTRY(view, value);                            \
        hdw::check_size(call, value, #FIELD);                           \
        hdw::disp(call, view).FIELD = value;                            \
        host::parts::note_change(view);                                 \
    }
// Has no range check, because a byte setting is read as a switch: run_options takes what is not 0
// as on.
#define HDW_BYTE_SETTING(ASK, SET, FIELD)                               \
    unsigned char ASK(unsigned int view) {                              \
        auto call = HOST_ENTRY(view);                                   \
        return hdw::disp(call, view).FIELD;                             \
    }                                                                   \
    void SET(unsigned int view, unsigned char value) {                  \
        auto call = HOST_ENTRY(view, value);                            \
        hdw::disp(call, view).FIELD = value;                            \
        host::parts::note_change(view);                                 \
    }

// No setter computes the view. A change of uv, vi or one of the three bytes at the end can put the
// view out of date, because these go into its run options; colours, fonts, widths and gaps show at
// the next call of drawn_curves.
HDW_REAL_SETTING(VIEW_ask_member_view_tolerance, VIEW_set_member_view_tolerance, tolerance)
HDW_INT_SETTING(VIEW_ask_member_view_sils, VIEW_set_member_view_sils, sils, 0, 1)
HDW_INT_SETTING(VIEW_ask_uv_hatching, VIEW_set_uv_hatching, uv, 0, 1)
HDW_INT_SETTING(VIEW_ask_smooth_edge_color, VIEW_set_smooth_edge_color, se_colour, 0, 15)
HDW_INT_SETTING(VIEW_ask_smooth_edge_font, VIEW_set_smooth_edge_font, se_font, 0, 7)
HDW_INT_SETTING(VIEW_ask_smooth_edge_width, VIEW_set_smooth_edge_width, se_width, 0, 3)
HDW_INT_SETTING(VIEW_ask_smooth_edge_gaps, VIEW_set_smooth_edge_gaps, se_gaps, 0, 1)
HDW_REAL_SETTING(VIEW_ask_smooth_edge_gap_size, VIEW_set_smooth_edge_gap_size, se_gap)
// Virtual intersections: the edges a blend took away, drawn where its faces
// would meet; their gaps stop them short of their ends.
HDW_INT_SETTING(VIEW_ask_virtual_intersections, VIEW_set_virtual_intersections, vi, 0, 1)
HDW_INT_SETTING(VIEW_ask_virtual_isect_color, VIEW_set_virtual_isect_color, vi_colour, 0, 15)
HDW_INT_SETTING(VIEW_ask_virtual_isect_font, VIEW_set_virtual_isect_font, vi_font, 0, 7)
HDW_INT_SETTING(VIEW_ask_virtual_isect_width, VIEW_set_virtual_isect_width, vi_width, 0, 3)
HDW_INT_SETTING(VIEW_ask_isect_gaps, VIEW_set_isect_gaps, i_gaps, 0, 1)
HDW_REAL_SETTING(VIEW_ask_isect_gap_size, VIEW_set_isect_gap_size, i_gap)
HDW_INT_SETTING(VIEW_ask_dropped_edge_view, VIEW_set_dropped_edge_view, dropped, 0, 1)
HDW_INT_SETTING(VIEW_ask_visible_color, VIEW_set_visible_color, vis_colour, 0, 15)
HDW_INT_SETTING(VIEW_ask_visible_font, VIEW_set_visible_font, vis_font, 0, 7)
HDW_INT_SETTING(VIEW_ask_visible_width, VIEW_set_visible_width, vis_width, -1, 2)
HDW_BYTE_SETTING(VIEW_ask_interfering_solids, VIEW_set_interfering_solids, interfering)
HDW_BYTE_SETTING(VIEW_ask_ref_hidden_lines_only, VIEW_set_ref_hidden_lines_only, ref_hidden)
HDW_BYTE_SETTING(VIEW_ask_edge_hidden_by_self, VIEW_set_edge_hidden_by_self, hidden_by_self)

int DMV_ask_prefs_action(const DMV_prefs_t* prefs, unsigned int view, int reserved) {
    auto call = HOST_ENTRY(view, reserved);
    call.need(prefs, "the preferences");
    if (reserved != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved %d", reserved);
    const hdw::Display& d = hdw::disp(call, view);
    return prefs->tolerance != d.tolerance ? DMV_PREFS_UPDATE_NOW : 0;
}

void DMV_change_cfw_hidden_ln(unsigned int view, const DMV_prefs_t* prefs, int action) {
    auto call = HOST_ENTRY(view, action);
    call.need(prefs, "the preferences");
    hdw::MV& m = hdw::need(call, view);
    // A change of what the hidden-line run draws (hatching, interfering
    // solids, the hidden pieces kept) computes the view again; while
    // updates are suppressed it leaves the view out of date.
    if (!m.stale && m.run_opts != hdw::current_options(view, m)) {
        if (hdw::session().suppress == 0) hdw::compute(view, m);
        else m.stale = true;
    }
    gt684_(&view);  // redrawn with its new settings
}

// ---- scale and orientation ----

// A view on a drawing answers its own scale; another view (a modelling
// view) the drawing scale the numbered view interface keeps for it.
double VIEW_ask_drawing_scale(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    if (!hdw::has_view_frame(view)) return host::view_display::drawing_scale(view);
    return hdw::view_scale_of(view);
}

void VIEW_set_drawing_scale(unsigned int view, double scale) {
    auto call = HOST_ENTRY(view, scale);
    call.live_of_type(view, HOST_TYPE_VIEW);
    if (!hdw::has_view_frame(view)) return host::view_display::set_drawing_scale(call, view, scale);
    if (!std::isfinite(scale) || scale <= hdw::kMinScale) call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", scale);
    // A view whose scale is driven by a live expression takes this scale until its next run, when
    // compute sets the expression's value again.
    hdw::set_view_frame(view, nullptr, nullptr, &scale);
}

unsigned int DMV_create_parm_scale(const char* name, unsigned int part, unsigned int view) {
    auto call = HOST_ENTRY_TEXT(name, part, view);
    call.need(name, "the name");
    hdw::MV& m = hdw::need(call, view);
    // A foreign name "<prefix>::<var>" names an expression of another part.
    std::string n(name);
    unsigned int in = part;
    if (const auto at = n.find("::"); at != std::string::npos) {
        // "plate::s" splits into the prefix "plate" and the name "s". The prefix is compared with
        // the name of each loaded part; when none matches, the part stays 0 and the call answers
        // 0.
        const std::string prefix = n.substr(0, at);
        in = 0;
        for (unsigned int p : host::parts::loaded_parts()) {
            char* pn = EXP_ask_name_of_part(p);
            if (pn && prefix == pn) in = p;
            if (pn) SM_free(pn);
        }
        n = n.substr(at + 2);
    }
    if (in == 0) return 0;
    const unsigned int exp = EXP_ask_exp_tag_of_var(in, n.c_str());
    double value = 0;
    // An unknown expression or an unusable value is answered with 0 and not raised, and the view
    // stays as it was. Success answers the view itself.
    if (exp == 0 || EXP_ask_value_of_exp_tag(exp, &value) != 0 || !std::isfinite(value) || value <= hdw::kMinScale)
        return 0;
    m.scale_exp = exp;
    hdw::set_view_frame(view, nullptr, nullptr, &value);
    host::parts::note_change(view);
    return view;
}

unsigned int DMV_ask_parm_scale_exp(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::MV* m = hdw::find(view);
    // An expression that was deleted since leaves its tag in the record, so a dead one is answered
    // as none.
    return m && m->scale_exp != 0 && hob::is_alive(m->scale_exp) ? m->scale_exp : 0;
}

void DMV_delete_parm_scale(unsigned int view) {
    auto call = HOST_ENTRY(view);
    // Cuts the link alone: the view keeps the scale that the expression last gave it.
    hdw::need(call, view).scale_exp = 0;
    host::parts::note_change(view);
}

// Changes scale, angle and orientation, each behind its own flag or argument. Scale and angle need
// no new run, because the stored curves contain neither; new axes do. Removing the plane outranks
// a plane or vector given in the same call.
void DMV_modify_scale_and_orientation(unsigned int view, double old_scale, int change_scale, double scale,
                                      int change_angle, double angle, int remove_plane, unsigned int plane,
                                      unsigned int vector) {
    auto call = HOST_ENTRY(view, change_scale, change_angle, remove_plane);
    hdw::MV& m = hdw::need(call, view);
    for (int f : {change_scale, change_angle, remove_plane})
        if (f != 0 && f != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a flag %d", f);
    if (change_scale == 1 && (!std::isfinite(scale) || scale <= hdw::kMinScale || !std::isfinite(old_scale)))
        call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", scale);
    if (change_angle == 1 && !std::isfinite(angle)) call.fail(HOST_ERR_BAD_ARGUMENT, "angle %g", angle);
    if (plane != 0 && SO_is_so(plane) == 0) call.fail(HOST_ERR_WRONG_CLASS, "plane %u", plane);
    if (vector != 0 && SO_is_so(vector) == 0) call.fail(HOST_ERR_WRONG_CLASS, "vector %u", vector);
    if (change_scale == 1) hdw::set_view_frame(view, nullptr, nullptr, &scale);
    if (change_angle == 1) m.angle = angle;
    bool turned = false;
    if (remove_plane == 1) {
        m.plane = m.vector = 0;
        // The base axes are those the view was made with, so removing the plane brings back the
        // first orientation, however often it was turned in between.
        m.rows = m.base;
        turned = true;
    } else if (plane != 0 || vector != 0) {
        // The plane's normal (a smart direction, or a smart axis's
        // direction) or the vector points towards the viewer; X keeps as
        // near the view's former X as it can.
        double n[3] = {0, 0, 0};
        const unsigned int from = vector != 0 ? vector : plane;
        if (hob::require(from).cls == OM_ask_class_of_name("AXIS_c")) AXIS_ask_direction(from, n);
        else DIRR_ask_direction(from, n);
        const auto z = hdw::unit({n[0], n[1], n[2]});
        if (hdw::dot(z, z) < 0.5) call.fail(HOST_ERR_BAD_ARGUMENT, "a zero direction");
        // Starts from the base X and not the present one, so repeated turns do not add up. When
        // the new direction runs along that X nothing is left of it, and the base Y crossed with Z
        // steps in: for plain axes and Z (1,0,0), X becomes (0,0,-1).
        auto x = hdw::row(m.base, 0);
        const double along = hdw::dot(x, z);
        x = hdw::unit({x[0] - along * z[0], x[1] - along * z[1], x[2] - along * z[2]});
        if (hdw::dot(x, x) < 0.5) x = hdw::unit(hdw::cross(hdw::row(m.base, 1), z));
        m.rows = hdw::from_xz(x, z);
        m.plane = plane, m.vector = vector;
        turned = true;
    }
    // A turned view is computed again (or left out of date while updates
    // are suppressed).
    if (turned) {
        if (hdw::session().suppress == 0) hdw::compute(view, m);
        else m.stale = true;
    }
    host::parts::note_change(view);
}

double VIEW_ask_projection_angle(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::MV* m = hdw::find(view);
    return m ? m->angle : 0.0;
}

unsigned int VIEW_ask_defined_plane(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::MV* m = hdw::find(view);
    // When both were given the plane is answered, although the vector is what set the direction.
    return m ? (m->plane != 0 ? m->plane : m->vector) : 0;
}

int DMV_can_view_be_rotated(unsigned int view) {
    auto call = HOST_ENTRY(view);
    const hdw::MV& m = hdw::need(call, view);
    return m.how == hdw::kDetailRect || m.how == hdw::kDetailCircle ? 1 : 0;
}

int VIEW_is_perspective(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    double p[3];
    VIEW_ask_perspective_vector(view, p);
    return p[0] != 0 || p[1] != 0 || p[2] != 0 ? 1 : 0;
}

void VIEW_ask_orientation(unsigned int view, double rows[9]) {
    auto call = HOST_ENTRY(view);
    call.need(rows, "the rows");
    call.live_of_type(view, HOST_TYPE_VIEW);
    // The record comes first because a view turned on the drawing has its axes there;
    // VIEW_ask_matrix serves views without a record.
    if (const hdw::MV* m = hdw::find(view)) std::copy(m->rows.begin(), m->rows.end(), rows);
    else VIEW_ask_matrix(view, rows);
}

// ---- section views ----

int SX_is_sxview(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::MV* m = hdw::find(view);
    return m && m->section ? 1 : 0;
}

void SX_ask_sxlines_on_view(unsigned int view, int* count, unsigned int** lines) {
    auto call = HOST_ENTRY(view);
    call.need(count, "the count");
    call.need(lines, "the lines");
    call.live_of_type(view, HOST_TYPE_VIEW);
    const std::vector<unsigned int> on = hdw::section_lines_on_view(view);
    *count = static_cast<int>(on.size());
    *lines = nullptr;
    if (*count > 0) {
        *lines = static_cast<unsigned int*>(SM_alloc(on.size() * sizeof(unsigned int)));
        std::copy(on.begin(), on.end(), *lines);
    }
}

int SX__has_multi_view_line(unsigned int view) {
    auto call = HOST_ENTRY(view);
    call.live_of_type(view, HOST_TYPE_VIEW);
    const hdw::MV* m = hdw::find(view);
    return m && m->multi_line ? 1 : 0;
}

void VIEW_set_selected_objects(unsigned int view, int count, const unsigned int* objects) {
    auto call = HOST_ENTRY(view, count);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count > 0) call.need(objects, "the objects");
    // Each object is checked before the old list is replaced, so a dead tag leaves the former
    // selection in place. A count of 0 clears it.
    for (int i = 0; i < count; ++i) call.live(objects[i]);
    hdw::need(call, view).selected.assign(objects, objects + count);
    host::parts::note_change(view);
}

void VIEW_ask_selected_objects(unsigned int view, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(view);
    call.need(count, "the count");
    call.need(objects, "the objects");
    const hdw::MV& m = hdw::need(call, view);
    // Objects deleted since they were selected are left out of the answer but stay in the record.
    std::vector<unsigned int> live;
    for (unsigned int t : m.selected)
        if (hob::is_alive(t)) live.push_back(t);
    *count = static_cast<int>(live.size());
    *objects = nullptr;
    if (!live.empty()) {
        *objects = static_cast<unsigned int*>(SM_alloc(live.size() * sizeof(unsigned int)));
        std::copy(live.begin(), live.end(), *objects);
    }
}

void VDE_erase_all_but_selected(unsigned int view) {
    auto call = HOST_ENTRY(view);
    hdw::need(call, view);
    gt684_(&view);
}

// ---- silhouettes ----

int SL_is_curve_a_sil(unsigned int curve) {
    auto call = HOST_ENTRY(curve);
    (void)call;
    // Unlike SL_ask_face, this does not raise for a dead tag: it answers 0.
    return hob::is_alive(curve) && hdw::sils.find(curve) ? 1 : 0;
}

unsigned int SL_ask_face(unsigned int sil) {
    auto call = HOST_ENTRY(sil);
    call.live(sil);
    const hdw::Sil* s = hdw::sils.find(sil);
    if (!s) call.fail(HOST_ERR_WRONG_CLASS, "object %u is not a silhouette", sil);
    // A silhouette can outlive its face until the view is computed again; the face is then
    // answered as 0.
    return hob::is_alive(s->face) ? s->face : 0;
}

namespace {
// Serves both questions below: it walks the view's curves and lists the live silhouettes whose
// face passes the test. The answer follows the order of the curves, and a face whose outline was
// split gives several entries. A view without a record answers none.
void sils_where(const host::Call& call, unsigned int view, const std::function<bool(unsigned int)>& of, int* count,
                unsigned int** curves) {
    call.need(count, "the count");
    call.need(curves, "the curves");
    *count = 0;
    *curves = nullptr;
    const hdw::MV* m = hdw::find(view);
    if (!m) return;
    std::vector<unsigned int> out;
    for (const hdw::Curve& c : m->curves)
        if (c.sil != 0 && hob::is_alive(c.sil) && of(c.source)) out.push_back(c.sil);
    *count = static_cast<int>(out.size());
    if (!out.empty()) {
        *curves = static_cast<unsigned int*>(SM_alloc(out.size() * sizeof(unsigned int)));
        std::copy(out.begin(), out.end(), *curves);
    }
}
}  // namespace

void SL_ask_sil_crvs_of_body_in_view(unsigned int view, unsigned int body, int* count, unsigned int** curves) {
    auto call = HOST_ENTRY(view, body);
    call.live_of_type(view, HOST_TYPE_VIEW);
    call.live_of_type(body, HOST_TYPE_SOLID);
    // A silhouette whose face is unknown has source 0, which is sorted out before the face's body
    // is asked for.
    sils_where(call, view, [&](unsigned int face) { return face != 0 && ES_solid_ask_body(face) == body; }, count,
               curves);
}

void SL_ask_curves_of_face_in_view(unsigned int face, unsigned int view, int* count, unsigned int** curves) {
    auto call = HOST_ENTRY(face, view);
    call.live_of_type(face, HOST_TYPE_SOLID);
    call.live_of_type(view, HOST_TYPE_VIEW);
    sils_where(call, view, [&](unsigned int f) { return f == face; }, count, curves);
}

// ---- expressions named across parts ----

char* EXP_ask_var_name_of_exp_tag(unsigned int exp) {
    auto call = HOST_ENTRY(exp);
    char* assignment = nullptr;
    if (EXP_ask_assignment_of_exp_tag(exp, &assignment) != 0 || !assignment)
        call.fail(HOST_ERR_WRONG_CLASS, "object %u is not an expression", exp);
    std::string a(assignment);
    SM_free(assignment);
    // The assignment reads like "width=25", and what stands before the first equals sign is the
    // name. The host's string is freed first, and the caller gets a fresh copy.
    return SM_string_copy(a.substr(0, a.find('=')).c_str());
}

char* EXP_ask_name_of_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    const hob::PartInfo* info = hob::part_info(part);
    if (!info) call.fail(HOST_ERR_DEAD_TAG, "part %u", part);
    std::string leaf = info->file;
    // The folders go before the ending, so a dot in a folder name cannot cut the name short. Just
    // the last ending is taken off: "/work/gear.v2.prt" gives "gear.v2".
    if (const auto slash = leaf.find_last_of('/'); slash != std::string::npos) leaf = leaf.substr(slash + 1);
    if (const auto dot = leaf.find_last_of('.'); dot != std::string::npos) leaf = leaf.substr(0, dot);
    return SM_string_copy(leaf.c_str());
}

char* EXP_generate_foreign_name(const char* prefix, const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(prefix, "the prefix");
    call.need(name, "the name");
    // Joins the two parts with the "::" at which DMV_create_parm_scale splits such a name again.
    return SM_string_copy((std::string(prefix) + "::" + name).c_str());
}

}  // extern "C"


// ---- view boundaries (boundaries.h) ------------------------------------------
//
// A view with a boundary of its own clips its hidden-line result to the
// boundary's polygon (view coordinates) instead of its geometry's box.

namespace host::drawing {
namespace {

BoundaryPolygonHook boundary_hook = nullptr;

std::vector<Pt> boundary_polygon(tag_t v) {
    std::vector<Pt> poly;
    // An empty polygon means that the view has no boundary. When the hook answers false, whatever
    // it had put into the list is thrown away.
    if (boundary_hook && !boundary_hook(v, poly)) poly.clear();
    return poly;
}

// Distance from p to the segment a-b.
double to_segment(const Pt& p, const Pt& a, const Pt& b) {
    // Limiting t to 0 to 1 makes the nearest point an end of the segment when the foot of the
    // perpendicular lies beyond it. A segment without length is treated as its first point.
    const double dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// Inside the polygon or on its edge.
bool in_polygon(const std::vector<Pt>& poly, const Pt& p) {
    // Counts how often a ray to the right crosses the outline: an odd number means inside. In a
    // square from 0 to 4 the point (2,1) meets the right side alone and is inside. The polygon
    // must not be empty, since the last index is taken from its size; clip_to_polygon sees to
    // that.
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if (to_segment(p, poly[j], poly[i]) <= 1e-7) return true;
        // One end counts as above and the other does not, so a corner at the ray's height is not
        // counted twice. It also makes the two heights differ, which keeps the division below from
        // being by zero.
        if ((poly[i][1] > p[1]) != (poly[j][1] > p[1]) &&
            p[0] < (poly[j][0] - poly[i][0]) * (p[1] - poly[i][1]) / (poly[j][1] - poly[i][1]) + poly[i][0])
            in = !in;
    }
    return in;
}

std::vector<Curve> clip_to_polygon(const std::vector<Pt>& poly, const Curve& c) {
    // Fewer than three points enclose nothing, so the curve passes through whole. This is the
    // normal path for a view without a boundary of its own.
    if (poly.size() < 3) return {c};
    std::vector<Curve> out;
    const std::size_t n = poly.size();
    if (c.form == 1) {
        // The circle against each edge: angles where it crosses.
        std::vector<double> a{c.a0};
        for (std::size_t i = 0; i < n; ++i) {
            const Pt& p = poly[i];
            const Pt& q = poly[(i + 1) % n];
            const double dx = q[0] - p[0], dy = q[1] - p[1], fx = p[0] - c.cx, fy = p[1] - c.cy;
            // Puts the edge's points p + t(q - p) into the circle's equation, a quadratic in t. A
            // negative disc means that the edge's line misses the circle; t outside 0 to 1 is a
            // crossing beyond the edge, with a little slack so that a crossing at a corner is not
            // lost.
            const double A = dx * dx + dy * dy, B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - c.r * c.r;
            const double disc = B * B - 4 * A * C;
            if (A <= 0 || disc < 0) continue;
            for (double t : {(-B - std::sqrt(disc)) / (2 * A), (-B + std::sqrt(disc)) / (2 * A)}) {
                if (t < -1e-12 || t > 1 + 1e-12) continue;
                double s = std::fmod(std::atan2(fy + t * dy, fx + t * dx) - c.a0, kTwoPi);
                if (s < 0) s += kTwoPi;
                if (s > 0 && s < c.a1 - c.a0) a.push_back(c.a0 + s);
            }
        }
        a.push_back(c.a1);
        std::sort(a.begin(), a.end());
        for (std::size_t i = 0; i + 1 < a.size(); ++i) {
            const double mid = (a[i] + a[i + 1]) / 2;
            if (a[i + 1] - a[i] < 1e-12 || !in_polygon(poly, {c.cx + c.r * std::cos(mid), c.cy + c.r * std::sin(mid)}))
                continue;
            // Pieces that continue one another join.
            if (!out.empty() && std::abs(out.back().a1 - a[i]) < 1e-12) {
                out.back().a1 = a[i + 1];
            } else {
                Curve p = c;
                p.a0 = a[i], p.a1 = a[i + 1];
                out.push_back(std::move(p));
            }
        }
        // Lengths, ranges and points are worked out after the joining, because a joined piece
        // still changes its end angle in the loop above.
        const double span = c.a1 - c.a0;
        for (Curve& p : out) {
            p.length = c.r * (p.a1 - p.a0);
            const double r0 = c.range[0], r1 = c.range[1];
            p.range[0] = r0 + (r1 - r0) * (p.a0 - c.a0) / span;
            p.range[1] = r0 + (r1 - r0) * (p.a1 - c.a0) / span;
            arc_points(p);
        }
        return out;
    }
    std::vector<Pt> run;
    auto flush = [&] {
        if (run.size() >= 2) {
            Curve p = c;
            p.pts = run;
            p.length = polyline_length(run);
            if (p.length > 1e-12) out.push_back(std::move(p));
        }
        run.clear();
    };
    // A polygon may be hollow on one side, so one segment can leave and enter it several times;
    // each time it leaves, the run is flushed and a new curve begins.
    for (std::size_t i = 0; i + 1 < c.pts.size(); ++i) {
        const Pt& a = c.pts[i];
        const Pt& b = c.pts[i + 1];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        std::vector<double> t{0.0, 1.0};
        for (std::size_t k = 0; k < n; ++k) {
            const Pt& p = poly[k];
            const Pt& q = poly[(k + 1) % n];
            const double ex = q[0] - p[0], ey = q[1] - p[1];
            // The cross product of the two directions: close to 0 they are parallel and have no
            // single crossing. Otherwise s is the place on the segment and u that on the edge.
            // From (0,0) to (10,0) against an edge from (4,-2) to (4,2), den is 40, s is 0.4 and u
            // is 0.5.
            const double den = dx * ey - dy * ex;
            if (std::abs(den) < 1e-15) continue;
            const double s = ((p[0] - a[0]) * ey - (p[1] - a[1]) * ex) / den;
            const double u = ((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / den;
            if (s > 0 && s < 1 && u >= -1e-12 && u <= 1 + 1e-12) t.push_back(s);
        }
        std::sort(t.begin(), t.end());
        for (std::size_t k = 0; k + 1 < t.size(); ++k) {
            if (t[k + 1] - t[k] < 1e-12) continue;
            const Pt p0 = lerp(a, b, t[k]), p1 = lerp(a, b, t[k + 1]);
            if (!in_polygon(poly, lerp(a, b, (t[k] + t[k + 1]) / 2))) {
                flush();
                continue;
            }
            if (run.empty()) run.push_back(p0);
            run.push_back(p1);
        }
    }
    flush();
    return out;
}

}  // namespace

void set_boundary_polygon_hook(BoundaryPolygonHook hook) { boundary_hook = hook; }

void recompute_member_view(unsigned int view) {
    // A view without a record is passed over. The suppress flag is not asked here, so the view is
    // computed even while updates are held back.
    if (MV* m = views.edit(view)) compute(view, *m);
}

unsigned int copy_member_view_as(unsigned int view, int type, const char* stem) {
    const MV* from = find(view);
    if (!from) return 0;
    const tag_t d = drawing_of(view);
    double ref[2], clip[4];
    DMV_ask_drawing_reference_pt(view, ref);
    VIEW_ask_xy_clip(view, clip);
    // The copy takes over the axes, boundary, settings and centre, but has the copied view as its
    // parent, where DMV_copy_views keeps the parent of the original.
    MV m = *from;
    // As in DMV_copy_views, the copy must let go of the silhouettes before its first run, which
    // would otherwise destroy those of the view it came from.
    for (Curve& k : m.curves) k.sil = 0;
    m.curves.clear();
    m.parent = view;
    const tag_t c = make_member_view(d, free_name(objects::require(d).part, stem), type, ref, clip, view_scale_of(view),
                                     false);
    views[c] = std::move(m);
    compute(c, views[c]);
    return c;
}

}  // namespace host::drawing
