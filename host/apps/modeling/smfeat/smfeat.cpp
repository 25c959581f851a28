// Sheet-metal brackets, joggles and routed reliefs (smfeat.h): feature kinds
// built on the kernel's form tools, made from the application data that the
// library fills in, and the forming of the part's formable features around a
// relief.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/measure.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/kernel/ops/tool_shapes.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/records.h"
#include "host/store/entities/entity_delete.h"
#include "host/numeric/evc.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

struct V2 {
    double a = 0, b = 0;
};
V2 operator+(V2 p, V2 q) { return {p.a + q.a, p.b + q.b}; }
V2 operator-(V2 p, V2 q) { return {p.a - q.a, p.b - q.b}; }
V2 operator*(double k, V2 p) { return {k * p.a, k * p.b}; }
double dot2(V2 p, V2 q) { return p.a * q.a + p.b * q.b; }
double len2(V2 p) { return std::sqrt(dot2(p, p)); }
V2 unit2(V2 p) { return (1 / len2(p)) * p; }

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 v3(const double* p) { return {p[0], p[1], p[2]}; }
V3 operator+(V3 p, V3 q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
V3 operator-(V3 p, V3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
V3 operator*(double k, V3 p) { return {k * p.x, k * p.y, k * p.z}; }
double dot3(V3 p, V3 q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
V3 cross(V3 p, V3 q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }
double len3(V3 p) { return std::sqrt(dot3(p, p)); }
V3 unit3(V3 p) { return (1 / len3(p)) * p; }

std::string formatted(double v) {
    char text[EXP_VALUE_CHARS];
    EXP_format_value(v, text);
    return text;
}

[[noreturn]] void bad(const Call& call, int code, const char* what) { call.fail(code, "%s", what); }

void need_sizes(const Call& call, const std::vector<double>& v, std::size_t n, int code) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]) || !(v[i] > 0)) bad(call, code, "a size is not above 0");
}

// The kernel numbers of a form tool: the form, the frame (origin, Z, X),
// the offset along the sweep, the length and the profile points.
std::vector<double> tool_numbers(int form, V3 o, V3 z, V3 x, double at, double length, const std::vector<double>& pts) {
    std::vector<double> p = {static_cast<double>(form), o.x, o.y, o.z, z.x, z.y, z.z, x.x, x.y, x.z, at, length,
                             static_cast<double>(pts.size() / 3)};
    p.insert(p.end(), pts.begin(), pts.end());
    return p;
}

std::vector<std::pair<int, double>> indexed(const std::vector<double>& p) {
    std::vector<std::pair<int, double>> out;
    for (std::size_t i = 0; i < p.size(); ++i) out.emplace_back(static_cast<int>(i), p[i]);
    return out;
}

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// ---- brackets ---------------------------------------------------------------

constexpr const char* kBracket = "SM_BRACKET";
enum { kbThickness, kbRadius, kbLeg1, kbLeg2, kbClearance, kbStart, kbEnd, kbValues };
// Fixed numbers: the line's point O and direction u, the placement's normal
// n toward the bracket, the placement leg's direction p and the target leg's
// t (3 each).
enum { knO = 0, knU = 3, knN = 6, knP = 9, knT = 12, knNumbers = 15 };

std::vector<double> bracket_tool(const Call& call, const hf::Record& r, const std::vector<double>& v) {
    need_sizes(call, v, kbLeg2 + 1, SMBRACKET_ERR_BAD_DATA);
    if (!std::isfinite(v[kbClearance]) || v[kbClearance] < 0) bad(call, SMBRACKET_ERR_BAD_DATA, "a negative clearance");
    if (!(v[kbEnd] - v[kbStart] > 1e-7)) bad(call, SMBRACKET_ERR_BAD_DATA, "the bracket's sides do not enclose a width");
    const std::vector<double>& n = r.numbers;
    if (n.size() != knNumbers) bad(call, SMBRACKET_ERR_BAD_DATA, "a bracket without its frame");
    const V3 o = v3(&n[knO]), u = v3(&n[knU]), z = v3(&n[knN]), p3 = v3(&n[knP]), t3 = v3(&n[knT]);
    const V3 y = cross(z, u);
    const V2 p{dot3(p3, y), dot3(p3, z)}, t{dot3(t3, y), dot3(t3, z)};
    const double T = v[kbThickness], R = v[kbRadius], c = v[kbClearance];
    const double cosphi = std::clamp(dot2(p, t), -1.0, 1.0), phi = std::acos(cosphi);
    if (!(phi > 1e-3 && phi < std::numbers::pi - 1e-3) || !(t.b > 1e-9))
        bad(call, SMBRACKET_ERR_BAD_DATA, "the placement and the target make no corner");
    // The lines that the outer faces lie on, the clearance inside the corner.
    const V2 m = unit2(p - dot2(p, t) * t);
    const double beta = c / t.b, alpha = c / dot2(p, m);
    const V2 k = alpha * p + beta * t;
    const V2 w = unit2(p + t);
    const double ro = R + T;
    const V2 centre = k + (ro / std::sin(phi / 2)) * w;
    const double reach = ro / std::tan(phi / 2);
    const V2 p0 = k + reach * p, q0 = k + reach * t;
    const V2 np{0, 1};
    const V2 p0i = p0 + T * np, q0i = q0 + T * m;
    const V2 outer_mid = centre - ro * w, inner_mid = centre - R * w;
    const double l1 = v[kbLeg1], l2 = v[kbLeg2];
    const V2 pts[10] = {p0 + l1 * p, p0, outer_mid, q0, q0 + l2 * t, q0i + l2 * t, q0i, inner_mid, p0i, p0i + l1 * p};
    const int kinds[10] = {0, 0, -1, 0, 0, 0, 0, -1, 0, 0};
    std::vector<double> prof;
    for (int i = 0; i < 10; ++i) prof.insert(prof.end(), {pts[i].a, pts[i].b, static_cast<double>(kinds[i])});
    return tool_numbers(ZQ_FORM_PRISM_X, o, z, u, v[kbStart], v[kbEnd] - v[kbStart], prof);
}

void build_bracket(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const std::vector<double> p = bracket_tool(call, r, v);
    int made = 0;
    ZQ_BODY_make_form_tool(static_cast<int>(p.size()), p.data(), &made);
    hf::detail::place_primitive(call, r, made);
}

std::vector<std::pair<int, double>> bracket_numbers(const hf::Record& r, const std::vector<double>& v) {
    const Call call("SMBRACKET_create_smbracket", nullptr);
    return indexed(bracket_tool(call, r, v));
}

// ---- joggles ----------------------------------------------------------------

constexpr const char* kJoggle = "SM_JOGGLE";
// How far the sheet thickness a joggle is made for may lie off its plate's.
constexpr double kJoggleThicknessTolerance = 0.001;
// Values: the depth, the bends' radii, the plate's thickness, the bends'
// angle; then the slots the joggle is bounded by: D the sheet thickness it
// is made for, E the least flat beyond its bends, F its least width along
// the line (those of a joggle saved before it kept them are absent).
enum { kjDepth, kjRadius1, kjRadius2, kjThickness, kjValues, kjAngle = kjValues, kjSheet, kjFlat, kjWidth };
// Fixed numbers: a point O of the joggle line on the base face's plane, the
// line's direction u, the base face's oriented normal n, the direction d
// in the plane toward the part that moves, the far end's distance along d,
// the plate's span along u (from, to) from O; then whether the bends end at
// the line (1: the moving part keeps its flat up to the line, the bends lie
// before it) or begin there (0), the plate's reach from O on the side that
// stays (along -d), and whether the joggle was made with a second edge (1:
// its width is not bounded). A joggle saved before it kept the last three
// has the first fifteen: its bends begin at the line.
enum {
    kjO = 0,
    kjU = 3,
    kjN = 6,
    kjD = 9,
    kjFar = 12,
    kjFrom = 13,
    kjTo = 14,
    kjOldNumbers = 15,
    kjBendsEnd = 15,
    kjNear = 16,
    kjSecondEdge = 17,
    kjNumbers = 18
};

// The points of the strip's profile with a straight run between the bends
// (without one it has two fewer).
constexpr std::size_t kjStripPoints = 14;

struct JoggleShape {
    double turn = 0;   // each bend's turn, radians
    double run = 0;    // the straight run between the bends
    double reach = 0;  // how far the joggle reaches from the line (top)
};

// The bends' turn: through the angle the Angle value gives (degrees, 0 to
// 90; 0: none given) with a straight run between them where the bends
// alone do not reach the depth; with none given, the smallest turn that
// reaches it (through 90 degrees with a run when it is deeper than the
// bends reach). Null (why set) for values no joggle takes.
const char* shape_of(const std::vector<double>& v, JoggleShape* s) {
    for (std::size_t i = 0; i < kjValues; ++i)
        if (i >= v.size() || !std::isfinite(v[i]) || !(v[i] > 0)) return "a size is not above 0";
    const double h = v[kjDepth], span = v[kjRadius1] + v[kjRadius2] + v[kjThickness];
    const double angle = v.size() > kjAngle ? v[kjAngle] : 0;
    if (!std::isfinite(angle) || angle < 0 || angle > 90) return "the joggle's angle is not within 0 to 90 degrees";
    *s = JoggleShape{};
    if (angle > 0) {
        s->turn = angle * std::numbers::pi / 180;
        const double dropped = span * (1 - std::cos(s->turn));
        if (dropped > h + 1e-9) return "the joggle's bends through its angle go deeper than it";
        // A run too short for the kernel to hold is none (the depth is
        // then met within it).
        s->run = (h - dropped) / std::sin(s->turn);
        if (s->run < 1e-6) s->run = 0;
    } else if (h <= span) {
        s->turn = std::acos(1 - h / span);
    } else {
        s->turn = std::numbers::pi / 2;
        s->run = h - span;
    }
    s->reach = span * std::sin(s->turn) + s->run * std::cos(s->turn);
    return nullptr;
}

// The joggle's fit on its plate (n its fixed numbers): its shape, the flats
// it leaves on either side and the slots D, E and F it is bounded by. Null
// (why set) for a joggle that does not fit.
const char* misfit(const std::vector<double>& n, const std::vector<double>& v, JoggleShape* s) {
    if (n.size() != kjOldNumbers && n.size() != kjNumbers) return "a joggle without its frame";
    if (const char* why = shape_of(v, s)) return why;
    const bool bends_end = n.size() == kjNumbers && n[kjBendsEnd] != 0;
    const bool second_edge = n.size() == kjNumbers && n[kjSecondEdge] != 0;
    // The flat left beyond the second bend, and before the first.
    const double beyond = bends_end ? n[kjFar] : n[kjFar] - s->reach;
    if (!(beyond > 1e-6)) return "the plate beyond the joggle line is too short";
    if (bends_end && !(n[kjNear] - s->reach > 1e-6)) return "the plate before the joggle line is too short";
    const auto slot = [&](std::size_t i) { return v.size() > i ? v[i] : NAN; };
    if (v.size() > kjSheet) {
        if (!(slot(kjSheet) > 1e-10)) return "the sheet thickness the joggle is made for is not above 0";
        if (std::fabs(slot(kjSheet) - v[kjThickness]) > kJoggleThicknessTolerance)
            return "the joggle is made for a sheet of another thickness";
    }
    if (v.size() > kjFlat) {
        if (!(slot(kjFlat) > 1e-10)) return "the joggle's least flat is not above 0";
        if (beyond < slot(kjFlat) - 1e-10) return "the joggle leaves less flat beyond its bends than it must";
    }
    if (v.size() > kjWidth && !second_edge) {
        if (!(slot(kjWidth) > 1e-10)) return "the joggle's least width is not above 0";
        if (n[kjTo] - n[kjFrom] < slot(kjWidth) - 1e-10) return "the joggle is narrower than its least width";
    }
    return nullptr;
}

JoggleShape joggle_shape(const Call& call, const hf::Record& r, const std::vector<double>& v) {
    JoggleShape s;
    if (const char* why = misfit(r.numbers, v, &s)) bad(call, SMJOGGLE_ERR_GEOMETRY, why);
    return s;
}

// The two tools of the joggle: the plate beyond the line cut away (first),
// the joggled strip united (second), each swept along the line.
std::vector<double> joggle_tool(const Call& call, const hf::Record& r, const std::vector<double>& v, bool strip) {
    const std::vector<double>& n = r.numbers;
    const JoggleShape s = joggle_shape(call, r, v);
    const V3 o = v3(&n[kjO]), u = v3(&n[kjU]), z = v3(&n[kjN]), d3 = v3(&n[kjD]);
    const V3 y = cross(z, u);
    const double sy = dot3(d3, y) >= 0 ? 1 : -1;  // d along +Y or -Y
    const double far = n[kjFar], from = n[kjFrom], to = n[kjTo];
    const double T = v[kjThickness];
    // Bends that end at the line begin their reach before it.
    const double shift = n.size() == kjNumbers && n[kjBendsEnd] != 0 ? s.reach : 0;
    std::vector<double> prof;
    const auto at = [&](double along, double up, double k) {
        prof.insert(prof.end(), {sy * (along - shift), up, k});
    };
    if (!strip) {
        // The plate's top in the plane (b = 0), its bottom at -T.
        at(0, 1, 0);
        at(far + shift + 1, 1, 0);
        at(far + shift + 1, -T - 1, 0);
        at(0, -T - 1, 0);
    } else {
        const double r1 = v[kjRadius1], r2 = v[kjRadius2], h = v[kjDepth];
        const double c = std::cos(s.turn), sn = std::sin(s.turn);
        // The top face: the first bend turns down about a centre below the
        // top at r1 + T, the second back up about a centre above at r2.
        const double R1 = r1 + T;
        const double x1 = R1 * sn, y1 = -R1 * (1 - c);  // end of the first bend (top)
        const double x2 = x1 + s.run * c, y2 = y1 - s.run * sn;  // end of the run
        const double x3 = x2 + r2 * sn, y3 = -h;         // end of the second bend (top)
        const double half = s.turn / 2;
        // Top outline, from the line to the far end.
        at(0, 0, 0);
        at(R1 * std::sin(half), -R1 * (1 - std::cos(half)), -1);
        at(x1, y1, 0);
        if (s.run > 0) at(x2, y2, 0);
        at(x3 - r2 * std::sin(s.turn - half), y3 + r2 * (1 - std::cos(s.turn - half)), -1);
        at(x3, y3, 0);
        at(far + shift, y3, 0);
        // Bottom outline, back: T below the top, the first bend's inner
        // radius r1, the second's outer r2 + T.
        const double R2 = r2 + T;
        const double bx3 = x3, by3 = y3 - T;
        at(far + shift, by3, 0);
        at(bx3, by3, 0);
        // The second bend's bottom: centre (x3, y3 + r2), radius R2.
        const double cx2 = x3, cy2 = y3 + r2;
        at(cx2 - R2 * std::sin(half), cy2 - R2 * std::cos(half), -1);
        at(cx2 - R2 * sn, cy2 - R2 * c, 0);
        // The first bend's bottom: centre (0, -R1), radius r1.
        const double cx1 = 0, cy1 = -R1;
        // The run's bottom, when there is one, ends where the first bend's
        // bottom does.
        if (s.run > 0) at(cx1 + r1 * sn, cy1 + r1 * c, 0);
        at(cx1 + r1 * std::sin(half), cy1 + r1 * std::cos(half), -1);
        at(0, -T, 0);
    }
    // The cut reaches past the plate's sides; the strip spans them.
    const double margin = strip ? 0 : 1;
    std::vector<double> p = tool_numbers(ZQ_FORM_PRISM_X, o, z, u, from - margin, to - from + 2 * margin, prof);
    // The strip's numbers keep room for the profile with a run (two points
    // more), so that a depth edited across the bends' reach changes the
    // step's numbers in place.
    if (strip) p.resize(ZQ_FORM_FIRST_POINT + 3 * kjStripPoints, 0.0);
    return p;
}

void build_joggle(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) bad(call, FEAT_ERR_BAD_REFERENCE, "the joggle's plate has no kernel body");
    const std::vector<double> cut = joggle_tool(call, r, v, false), strip = joggle_tool(call, r, v, true);
    int made = 0;
    ZQ_BODY_make_form_tool(static_cast<int>(cut.size()), cut.data(), &made);
    ZQ_BODY_boolean(body, made, FEAT_SIGN_SUBTRACT);
    made = 0;
    ZQ_BODY_make_form_tool(static_cast<int>(strip.size()), strip.data(), &made);
    unsigned int tool = 0;
    pxlook_(&made, &tool);
    r.tool = tool;
    ZQ_BODY_boolean(body, made, FEAT_SIGN_UNITE);
    r.step = step_count(body) - 1;
}

std::vector<std::pair<int, double>> joggle_numbers(const hf::Record& r, const std::vector<double>& v) {
    const Call call("SMJOGGLE__main", nullptr);
    return indexed(joggle_tool(call, r, v, true));
}

// ---- routed reliefs -------------------------------------------------------------

constexpr const char* kRelief = "SM_RELIEF";
enum { krCorner1, krCorner2, krOffsetRadius, krOffsetDistance, krValues };
// Fixed numbers: the base plane's point O, its normal n (outward) and X
// axis, the corner points and the offset corner point in the plane (a, b
// each), the sheet's thickness.
enum { krO = 0, krN = 3, krX = 6, krC1 = 9, krC2 = 11, krOC = 13, krT = 15, krNumbers = 16 };

std::vector<double> relief_tool(const Call& call, const hf::Record& r, const std::vector<double>& v) {
    need_sizes(call, v, krValues, SMRELIEF_ERR_GEOMETRY);
    const std::vector<double>& n = r.numbers;
    if (n.size() != krNumbers) bad(call, SMRELIEF_ERR_GEOMETRY, "a relief without its frame");
    const V2 c1{n[krC1], n[krC1 + 1]}, c2{n[krC2], n[krC2 + 1]}, o{n[krOC], n[krOC + 1]};
    const double rad = v[krOffsetRadius], dist = v[krOffsetDistance];
    if (rad + 1e-10 < dist) bad(call, SMRELIEF_ERR_GEOMETRY, "the offset circle does not reach the offset distance");
    if (len2(c1 - o) < 1e-7 || len2(c2 - o) < 1e-7) bad(call, SMRELIEF_ERR_GEOMETRY, "a corner at the offset point");
    const V2 u1 = unit2(c1 - o), u2 = unit2(c2 - o);
    if (len2(u1 + u2) < 1e-7) bad(call, SMRELIEF_ERR_GEOMETRY, "the corners lie opposite the offset point");
    const V2 w = unit2(u1 + u2);
    const V2 centre = o + (rad - dist) * w;
    const V2 vo = o - centre;
    const auto reach = [&](V2 dir) {
        const double b = dot2(vo, dir), q = b * b - dot2(vo, vo) + rad * rad;
        return -b + std::sqrt(std::max(q, 0.0));
    };
    const double s1 = reach(u1), s2 = reach(u2);
    if (!(s1 < len2(c1 - o) - 1e-7 && s2 < len2(c2 - o) - 1e-7))
        bad(call, SMRELIEF_ERR_GEOMETRY, "the offset circle reaches past a corner");
    const V2 a = o + s2 * u2, b = o + s1 * u1, mid = centre - rad * w;
    const std::vector<double> prof = {c1.a,  c1.b,  v[krCorner1], c2.a, c2.b, v[krCorner2], a.a, a.b, 0,
                                      mid.a, mid.b, -1,           b.a,  b.b,  0};
    const V3 org = v3(&n[krO]), z = v3(&n[krN]), x = v3(&n[krX]);
    const double t = n[krT];
    // A straight prism: the top profile the same, its edges sharp.
    std::vector<double> p = tool_numbers(ZQ_FORM_PRISM_Z, org, z, x, -t - t, 3 * t, prof);
    p.insert(p.end(), prof.begin(), prof.end());
    p.push_back(0);
    return p;
}

void build_relief(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const std::vector<double> p = relief_tool(call, r, v);
    int made = 0;
    ZQ_BODY_make_form_tool(static_cast<int>(p.size()), p.data(), &made);
    hf::detail::place_primitive(call, r, made);
}

std::vector<std::pair<int, double>> relief_numbers(const hf::Record& r, const std::vector<double>& v) {
    const Call call("SMRELIEF_create_smrelief", nullptr);
    return indexed(relief_tool(call, r, v));
}

const bool kinds_made = [] {
    hf::register_kind({kBracket,
                       {"Thickness", "Radius", "Leg 1", "Leg 2", "Clearance", "Start", "End"},
                       knNumbers,
                       0,
                       0,
                       false,
                       build_bracket,
                       bracket_numbers});
    // A joggle saved before its Angle kept the smallest turn: it reads
    // back without one.
    // One saved before it kept its slots reads back without D, E and F
    // (and with the fifteen numbers of its frame then).
    hf::Kind joggle{kJoggle,
                    {"Depth", "Radius 1", "Radius 2", "Thickness", "Angle", "Sheet Thickness", "Least Flat",
                     "Least Width"},
                    hf::kAnyNumbers,
                    0,
                    0,
                    true,
                    build_joggle,
                    joggle_numbers};
    joggle.later_parameters = 4;
    hf::register_kind(joggle);
    hf::register_kind({kRelief,
                       {"Corner Radius 1", "Corner Radius 2", "Offset Radius", "Offset Distance"},
                       krNumbers,
                       0,
                       0,
                       false,
                       build_relief,
                       relief_numbers});
    // Their frames were found on the original's faces and edges, which a
    // copy onto other faces does not map: they are not copied.
    for (const char* kind : {kBracket, kJoggle, kRelief}) hf::register_data_beside(kind, nullptr);
    return true;
}();

// ---- shared steps ---------------------------------------------------------------

tag_t work_part() { return CONTEXT_ask_work_part(); }

bool value_of(const char* text, double* v) {
    return text && EXP_ask_value_of_exp_str(work_part(), text, v) == 0 && std::isfinite(*v);
}

std::string par(const char* text) { return std::string("(") + text + ")"; }

// Plane data of a planar face, plane or datum plane: a point and the unit
// normal (a face's outward one).
bool planar(tag_t object, V3* point, V3* normal) {
    double p[3], n[3];
    if (host::profiles::direction_data(object, p, n)) {
        *point = v3(p);
        *normal = unit3(v3(n));
        return true;
    }
    if (!ES_solid_is_a_face(object)) return false;
    int type = 0;
    PX_face_ask_type(object, &type);
    if (type != 4001) return false;
    PX_face_ask_normal_at_midpoint(object, p, n);
    *point = v3(p);
    *normal = unit3(v3(n));
    return true;
}

int make_feature(const Call& call, const char* kind, const std::vector<std::string>& formulas,
                 const std::vector<double>& numbers, tag_t target, int sign, tag_t* feature) {
    tag_t part = work_part();
    if (target != 0) part = host::objects::require(target).part;
    (void)call;
    return hf::create_built(part, kind, formulas, numbers, {}, target, sign, feature);
}

}  // namespace

extern "C" {

// ---- brackets ---------------------------------------------------------------

void SMBRACKET__init_error_table(void) { HOST_ENTRY(); }

int SMBRACKET__check_dist_of_point_from_face(const double point[3], unsigned int face, double* distance) {
    auto call = HOST_ENTRY(point, face, distance);
    int status;
    if (call.status(status)) return status;
    call.need(point, "the point");
    call.need(distance, "the distance output");
    tag_t p = 0;
    ES_create_point(point, &p);
    const int code = SMBRACKET_get_min_distance(p, face, distance);
    SMDF_delete_jq_tag(p);
    return code;
}

int SMBRACKET__intersect_faces(unsigned int object1, unsigned int object2, const double point[3], double tolerance,
                               unsigned int* curve, unsigned int* other, unsigned int* temporary) {
    auto call = HOST_ENTRY(object1, object2, point, tolerance);
    int status;
    if (call.status(status)) return status;
    call.need(curve, "the curve output");
    call.need(other, "the second output");
    call.need(temporary, "the temporary output");
    *curve = *other = *temporary = 0;
    V3 pa, na, pb, nb;
    if (!planar(object1, &pa, &na) || !planar(object2, &pb, &nb)) return SMBRACKET_ERR_NO_INTERSECTION;
    // The line where the two planes meet, through the foot of the point.
    const V3 u = cross(na, nb);
    if (len3(u) < 1e-9) return SMBRACKET_ERR_NO_INTERSECTION;
    tag_t line = 0;
    for (const INT_result_t& r : host::smfeat::meet(call, object1, object2, tolerance))
        if (r.kind == INT_KIND_CURVE && line == 0) line = r.object;
        else SMDF_delete_jq_tag(r.object);
    if (line == 0) return SMBRACKET_ERR_NO_INTERSECTION;
    *curve = line;
    (void)point;
    return 0;
}

int SMBRACKET__check_appl_data(const SMBRACKET_appl_data_t* data) {
    auto call = HOST_ENTRY(data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the bracket data");
    if (data->inxn_curve == 0 || !host::objects::is_alive(data->inxn_curve)) return SMBRACKET_ERR_NO_INTERSECTION;
    return 0;
}

int SMBRACKET_create_smbracket(const SMBRACKET_appl_data_t* data, const double host_data[6],
                               const double placement_point[3], int host_mode, char host_flag,
                               unsigned int* feature) {
    auto call = HOST_ENTRY(data, host_data, placement_point, host_mode);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the bracket data");
    call.need(placement_point, "the placement point");
    call.need(feature, "the feature output");
    (void)host_flag;
    *feature = 0;
    V3 pp, pn, tp, tn;
    if (!planar(data->placement, &pp, &pn) || !planar(data->target, &tp, &tn)) return SMBRACKET_ERR_NO_INTERSECTION;
    const tag_t line = data->inxn_curve;
    if (line == 0 || !host::objects::is_alive(line)) return SMBRACKET_ERR_NO_INTERSECTION;
    double ends[6];
    {
        const unsigned int ev = EVC_initialize(line);
        double range[2];
        EVC_ask_curve_limits(ev, range);
        EVC_evaluate(ev, 0, range[0], ends, nullptr);
        EVC_evaluate(ev, 0, range[1], ends + 3, nullptr);
        EVC_free(ev);
    }
    // The line runs along the placement's normal crossed with the target's.
    const V3 u = unit3(cross(pn, tn));
    // The origin: the foot of the placement point on the line.
    const V3 P = v3(placement_point);
    const V3 o = v3(ends) + dot3(P - v3(ends), u) * u;
    // The placement leg toward the placement point, the target leg toward
    // the target point's side of the placement (the side of the target
    // that the placement's outward normal shows when the point is on it).
    V3 p = unit3(cross(u, pn));
    if (dot3(P - o, p) < 0) p = -1 * p;
    V3 t = unit3(cross(u, tn));
    // The target leg runs up from the placement, on its outward side.
    if (dot3(t, pn) < 0) t = -1 * t;
    const V3 n = pn;
    // The sides along the line.
    const auto foot = [&](V3 q) { return dot3(q - o, u); };
    const auto side = [&](int which) -> std::string {
        const int num = which == 0 ? data->side1_num_points : data->side2_num_points;
        const double (*pts)[3] = which == 0 ? data->side1_points : data->side2_points;
        const tag_t edge = which == 0 ? data->side1_edge : data->side2_edge;
        const char* value = which == 0 ? data->side1_value : data->side2_value;
        if (num > 0) return formatted(foot(v3(pts[0])));
        if (edge != 0) {
            int hint = 0, error = 0;
            double d = 0, a[3], b[3];
            const double none[3] = {0, 0, 0};
            s392_(&edge, &line, &hint, none, &hint, none, &d, a, b, &error);
            if (error != 0) call.fail(SMBRACKET_ERR_BAD_DATA, "the side's edge has no nearest point");
            return formatted(foot(v3(a)));
        }
        return which == 0 ? "-" + par(value) : par(value);
    };
    std::string start = side(0), end = side(1);
    // Sides both placed by geometry bound the bracket in either order.
    const bool placed = (data->side1_num_points > 0 || data->side1_edge != 0) &&
                        (data->side2_num_points > 0 || data->side2_edge != 0);
    double a = 0, b = 0;
    if (placed && EXP_ask_value_of_exp_str(work_part(), start.c_str(), &a) == 0 &&
        EXP_ask_value_of_exp_str(work_part(), end.c_str(), &b) == 0 && a > b)
        std::swap(start, end);
    const std::vector<std::string> formulas = {data->expression_1, data->expression_2, data->expression_3,
                                               data->expression_4, data->expression_5, start, end};
    std::vector<double> numbers = {o.x, o.y, o.z, u.x, u.y, u.z, n.x, n.y, n.z, p.x, p.y, p.z, t.x, t.y, t.z};
    return make_feature(call, kBracket, formulas, numbers, 0, FEAT_SIGN_NEW, feature);
}

// ---- joggles ----------------------------------------------------------------

void SMJOGGLE_init_error_table(void) { HOST_ENTRY(); }

int SMJOGGLE__main(const SMJOGGLE_appl_data_t* data, const double midpoint[3], const double side_point[3],
                   const double reference_xyz[3], unsigned int* feature) {
    auto call = HOST_ENTRY(data, midpoint, side_point, reference_xyz);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the joggle data");
    call.need(midpoint, "the midpoint");
    call.need(feature, "the feature output");
    *feature = 0;
    const tag_t body = ES_solid_ask_body(data->base_face);
    const int entity = ES_solid_ask_fermalith_tag(data->base_face);
    if (body == 0 || entity == 0) return SMJOGGLE_ERR_GEOMETRY;
    // The joggle line: the line or edge, or the points.
    V3 a, b;
    if (data->point_count == 0) {
        const unsigned int ev = EVC_initialize(data->joggle_line);
        double range[2], p[3];
        EVC_ask_curve_limits(ev, range);
        EVC_evaluate(ev, 0, range[0], p, nullptr);
        a = v3(p);
        EVC_evaluate(ev, 0, range[1], p, nullptr);
        b = v3(p);
        EVC_free(ev);
    } else if (data->point_count == 2) {
        a = v3(data->points[0]);
        b = v3(data->points[1]);
    } else {
        // One point: the line through it parallel to face1's curve.
        const unsigned int ev = EVC_initialize(data->inxn_curve1);
        double range[2], p[3], q[3];
        EVC_ask_curve_limits(ev, range);
        EVC_evaluate(ev, 0, range[0], p, nullptr);
        EVC_evaluate(ev, 0, range[1], q, nullptr);
        EVC_free(ev);
        a = v3(data->points[0]);
        b = a + (v3(q) - v3(p));
    }
    if (len3(b - a) < 1e-7) return SMJOGGLE_ERR_GEOMETRY;
    const V3 u = unit3(b - a);
    double top[3], outward[3];
    PX_face_ask_normal_at_midpoint(data->base_face, top, outward);
    const V3 n = unit3(v3(outward));
    // O on the top plane. The part that moves lies on the side point's side
    // of the line (d toward it); with the side point over the line, it is
    // the part away from face1's curve.
    const V3 o = a + dot3(v3(top) - a, n) * n;
    V3 d = unit3(cross(n, u));
    for (const double* p : {side_point, reference_xyz})
        if (p && !(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) return SMJOGGLE_ERR_GEOMETRY;
    const double side = side_point ? dot3(v3(side_point) - o, d) : 0;
    if (std::fabs(side) > 1e-10) {
        if (side < 0) d = -1 * d;
    } else {
        double c1[3];
        const unsigned int ev = EVC_initialize(data->inxn_curve1);
        double range[2];
        EVC_ask_curve_limits(ev, range);
        EVC_evaluate(ev, 0, (range[0] + range[1]) / 2, c1, nullptr);
        EVC_free(ev);
        if (dot3(v3(c1) - o, d) > 0) d = -1 * d;
    }
    // The reference point's side of the line keeps its flat whole up to the
    // line: on the moving side, the bends end at the line (they lie on the
    // side that stays); elsewhere (or over the line) they begin there.
    const bool bends_end = reference_xyz && dot3(v3(reference_xyz) - o, d) > 1e-10;
    // The plate's reach along d, against it and along the line.
    double far = 0, near = 0, from = 0, to = 0;
    {
        double ext[3];
        const double dd[3] = {d.x, d.y, d.z}, md[3] = {-d.x, -d.y, -d.z}, du[3] = {u.x, u.y, u.z},
                     mu[3] = {-u.x, -u.y, -u.z};
        const int be = ES_solid_ask_fermalith_tag(body);
        ZQ_ENTITY_ask_extreme(be, dd, ext);
        far = dot3(v3(ext) - o, d);
        ZQ_ENTITY_ask_extreme(be, md, ext);
        near = -dot3(v3(ext) - o, d);
        ZQ_ENTITY_ask_extreme(be, du, ext);
        to = dot3(v3(ext) - o, u);
        ZQ_ENTITY_ask_extreme(be, mu, ext);
        from = dot3(v3(ext) - o, u);
    }
    double thickness = 0;
    if (int code = SMDF_infer_thickness(data->base_face, &thickness)) return code;
    // The slots past the bends: D the sheet's thickness the joggle is made
    // for (its plate's, within the face tolerance), E the least flat the
    // plate keeps beyond the second bend, F (without a second edge) the
    // least width of the joggle along its line, G the bends' angle in
    // degrees (blank: the smallest turn that reaches the depth). The
    // feature keeps D, E and F (F "0" with a second edge, not read), so that
    // the update bounds the joggle by them as its making did.
    const bool second_edge = data->use_second_edge != 0;
    const std::string g = data->expression[6];
    const bool no_angle = g.find_first_not_of(" \t") == std::string::npos;
    std::vector<double> values(kjWidth + 1, 0.0);
    values[kjThickness] = thickness;
    if (!value_of(data->expression[0], &values[kjDepth]) || !value_of(data->expression[1], &values[kjRadius1]) ||
        !value_of(data->expression[2], &values[kjRadius2]) ||
        (!no_angle && !value_of(g.c_str(), &values[kjAngle])) || !value_of(data->expression[3], &values[kjSheet]) ||
        !value_of(data->expression[4], &values[kjFlat]) ||
        (!second_edge && !value_of(data->expression[5], &values[kjWidth])))
        return SMJOGGLE_ERR_GEOMETRY;
    // The joggle drops away from the oriented normal: the oriented normal
    // gives the side the plate moves from.
    const V3 z = dot3(v3(data->normal), n) < 0 ? -1 * n : n;
    const V3 origin = dot3(z, n) < 0 ? o - thickness * n : o;
    const std::vector<double> numbers = {origin.x, origin.y, origin.z, u.x,  u.y,  u.z,
                                         z.x,      z.y,      z.z,      d.x,  d.y,  d.z,
                                         far,      from,     to,       bends_end ? 1.0 : 0.0,
                                         near,     second_edge ? 1.0 : 0.0};
    JoggleShape shape;
    if (misfit(numbers, values, &shape)) return SMJOGGLE_ERR_GEOMETRY;
    const std::vector<std::string> formulas = {data->expression[0],
                                               data->expression[1],
                                               data->expression[2],
                                               formatted(thickness),
                                               no_angle ? std::string("0") : g,
                                               data->expression[3],
                                               data->expression[4],
                                               second_edge ? std::string("0") : std::string(data->expression[5])};
    tag_t made = 0;
    if (int code = make_feature(call, kJoggle, formulas, numbers, body, FEAT_SIGN_NEW, &made)) return code;
    // The feature's record.
    *feature = CM_ask_object_of_eid(made);
    return 0;
}

// ---- routed reliefs -------------------------------------------------------------

int SMRELIEF__get_formable_features(int* count, unsigned int** features) {
    auto call = HOST_ENTRY(count, features);
    int status;
    if (call.status(status)) return status;
    call.need(count, "the count output");
    call.need(features, "the features output");
    std::vector<unsigned int> found;
    for (tag_t f : hf::features_of_part(work_part()))
        if (SMDUTL_ask_smd_feature_type(f) >= 0 && hf::find(f)->body != 0) found.push_back(f);
    *count = static_cast<int>(found.size());
    *features = nullptr;
    if (found.empty()) return 0;
    *features = static_cast<unsigned int*>(SM_alloc(found.size() * sizeof(unsigned int)));
    std::memcpy(*features, found.data(), found.size() * sizeof(unsigned int));
    return 0;
}

int SMDUTL_ask_formable_features(unsigned int feature, int* count, unsigned int** eids) {
    auto call = HOST_ENTRY(feature, count, eids);
    int status;
    if (call.status(status)) return status;
    call.need(count, "the count output");
    call.need(eids, "the eids output");
    *count = 0;
    *eids = nullptr;
    if (SMDUTL_ask_smd_feature_type(feature) < 0) return FEAT_ERR_BAD_PARAMETERS;
    *eids = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
    (*eids)[0] = feature;
    *count = 1;
    return 0;
}

int SMDUTL_is_feature_formable(unsigned int object, int state[2]) {
    auto call = HOST_ENTRY(object, state);
    int status;
    if (call.status(status)) return status;
    call.need(state, "the state output");
    // The feature of the record.
    object = CM_ask_eid_of_object(object);
    const int kind = SMDUTL_ask_smd_feature_type(object);
    if (kind < 0) return FEAT_ERR_BAD_PARAMETERS;
    state[0] = kind;
    // Flanges and bends: the forming factor in millionths; general flanges
    // and bridges: their state.
    if (kind == SMD_FLANGE || kind == SMD_FLANGE_ALT)
        state[1] = static_cast<int>(std::lround(FLANGE_ask_proc_factor(object) * 1e6));
    else if (kind == SMD_BEND)
        state[1] = static_cast<int>(std::lround(SMBEND_ask_p_factor(object) * 1e6));
    else if (kind == SMD_GENERAL_FLANGE)
        state[1] = GENFLG_ask_state(object) ? 1000000 : 0;
    else
        state[1] = SMBRIDGE_ask_state(object) ? 1000000 : 0;
    return 0;
}

void SMRELIEF__unform_all(int count, const unsigned int features[]) {
    auto call = HOST_ENTRY(count, features);
    if (count > 0) call.need(features, "the features");
    bool changed = false;
    for (int i = 0; i < count; ++i) changed = PIPNAV_set_state(features[i], 0.0, 0, 1) != 0 || changed;
    if (changed && UPDATE_do_update() != 0) call.fail(FEAT_ERR_UPDATE_FAILED, "the features cannot be laid flat");
}

int SMRELIEF_create_smrelief(const SMRELIEF_appl_data_t* data) {
    auto call = HOST_ENTRY(data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the relief data");
    V3 p, n;
    if (!planar(data->base_face, &p, &n)) return SMRELIEF_ERR_GEOMETRY;
    const tag_t body = ES_solid_ask_body(data->base_face);
    if (body == 0) return SMRELIEF_ERR_GEOMETRY;
    double thickness = 0;
    if (int code = SMDF_infer_thickness(data->base_face, &thickness)) return code;
    // The plane's frame: X along the first corner's direction from the offset
    // corner point (any direction in the plane does).
    V3 x = cross(n, V3{1, 0, 0});
    if (len3(x) < 1e-6) x = cross(n, V3{0, 1, 0});
    x = unit3(x);
    const V3 y = cross(n, x);
    const V3 org = p + dot3(v3(data->offset_corner_point) - p, n) * n;
    const auto in_plane = [&](const double* q) {
        const V3 d = v3(q) - org;
        return V2{dot3(d, x), dot3(d, y)};
    };
    const V2 c1 = in_plane(data->cp1_point), c2 = in_plane(data->cp2_point), oc = in_plane(data->offset_corner_point);
    const std::vector<std::string> formulas = {data->cp1_radius, data->cp2_radius, data->offset_radius,
                                               data->offset_distance};
    const std::vector<double> numbers = {org.x, org.y, org.z, n.x,  n.y,  n.z,  x.x,  x.y,
                                         x.z,   c1.a,  c1.b,  c2.a, c2.b, oc.a, oc.b, thickness};
    tag_t feature = 0;
    return make_feature(call, kRelief, formulas, numbers, body, FEAT_SIGN_SUBTRACT, &feature);
}

int SMRELIEF__form_all(unsigned int feature, const int states[]) {
    auto call = HOST_ENTRY(feature, states);
    int status;
    if (call.status(status)) return status;
    call.need(states, "the states");
    const int kind = SMDUTL_ask_smd_feature_type(feature);
    if (kind < 0) return FEAT_ERR_BAD_PARAMETERS;
    const double factor = states[1] / 1e6;
    int changed = 0;
    if (kind == SMD_FLANGE || kind == SMD_FLANGE_ALT) {
        const double now = FLANGE_ask_proc_factor(feature);
        if (int code = FLANGE_set_proc_factor(feature, factor)) return code;
        changed = now != factor;
    } else if (kind == SMD_BEND) {
        changed = PIPNAV_set_state(feature, factor, 2, 3);
    } else {
        changed = PIPNAV_set_state(feature, 0.0, 0, states[1] ? 2 : 1);
    }
    if (changed) return UPDATE_do_update();
    return 0;
}

}  // extern "C"
