// Crosshatches, area fills and solid fills (hatches.h): boundaries chained
// into closed loops, the kernel's planar region of the loops, and the
// pattern's lines cut to it.
#include "host/apps/annotation/hatches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/objects.h"
#include "host/kernel/measure/planar_regions.h"
#include "host/model/feature/feature.h"
#include "host/numeric/curves.h"
#include "host/store/entities/boundary.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"

// Objects given as boundaries are sampled into points, projected to the sheet or to their own
// plane, chained into closed loops and turned into a region by the kernel; lines of a pattern are
// then cut to the loops. Three exported creators share create for this, while
// ES_create_drafting_entity makes an empty hatch whose lines and parameters the caller writes
// afterwards. The result is a row in the hatches table under the annotation's tag, and a separate
// tag list lets updates walk the rows. Update and view hooks run the same region path again for
// associative hatches, and the part-file section stores the rows.
HOST_CODE_TEXTS(HOST_FILL_CODES);

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
namespace hk = host::kernel;
using P2 = std::array<double, 2>;
using P3 = std::array<double, 3>;

// Codes of band 1175000 (the library has their texts).
constexpr int kInvalidObject = 1175008;
// DRF_create_areafill also raises this one for any result of create that has no code of its own.
constexpr int kNoRegion = 1175018;
constexpr int kBadBounds = 1175024;
constexpr int kBadObjects = 1175025;
constexpr int kFirstPoint = 1175027;
constexpr int kTwoPoints = 1175028;
constexpr int kLimit = 1175029;
constexpr int kDrawingActive = 1175053;

// Results of the creators.
enum Result {
    // ANN_XHATCH_create returns these numbers as they stand and k25p08_ puts them in its status,
    // so callers depend on the values. DRF_create_areafill raises codes of band 1175000 instead. A
    // nonzero answer of crosshatch_material_check also goes out through create unchanged, beside
    // these.
    kMade = 0,
    kBadCount = 1,
    kResultNoRegion = 2,
    kResultFirstPoint = 3,
    kResultTwoPoints = 4,
    kResultBadObject = 5,
    kResultLimit = 6,
    kResultNoFile = 7,
    kResultNoMaterial = 8,
    kResultDrawingActive = 9,
};

// Ends closer than this (sheet or model units) meet.
constexpr double kChainTolerance = 1e-3;
// How far an arc's chords may stray from it in the polylines the lines are
// cut to.
constexpr double kChordTolerance = 1e-4;
constexpr double kRadian = std::numbers::pi / 180;
// Stored in ints[0] of a hatch: 1 when create chained it from boundaries, 5 when
// ES_create_drafting_entity made it to have its lines written one by one.
constexpr int kKindFromBoundaries = 1, kKindFromLines = 5;
// A preference value that picks the subtype, not a row of the table below: solid_fill_wanted tests
// for it before create runs.
constexpr int kSolidFillMaterial = 10;

// A family of lines: angle (degrees), spacing and the offset of its first
// line across its direction (both as a fill of scale 1 has them).
struct Family {
    // The offset is what sets two families of one angle apart. With spacing 3 and offsets 0 and
    // 0.75, lines fall at 0, 0.75, 3, 3.75, 6 and so on across their direction, which reads as
    // pairs.
    double angle = 45, spacing = 3, offset = 0;
};

// The built-in area-fill materials 1 to 9.
const std::vector<Family>& fill_material(int material) {
    // Built once and kept for the life of the program, so the reference handed out stays valid
    // while fill walks it.
    static const std::vector<Family> table[ANN_FILL_MATERIALS] = {
        {{45, 3, 0}},                          // 1 iron: single lines
        {{45, 2.5, 0}, {135, 2.5, 0}},         // 2 steel: crossed
        {{45, 3, 0}, {45, 3, 0.75}},           // 3 bronze: paired lines
        {{60, 4, 0}},                          // 4 aluminium
        {{30, 1.5, 0}, {120, 3, 0}},           // 5 rubber
        {{75, 5, 0}, {15, 2.5, 0}, {135, 2.5, 0}},  // 6 concrete
        {{0, 3, 0}},                           // 7 horizontal
        {{0, 2, 0}, {90, 2, 0}},               // 8 grid
        {{135, 4, 0}, {135, 4, 1}, {45, 8, 0}},     // 9 insulation
    };
    // Materials count from 1 and the table from 0. The clamp keeps a number outside the range
    // inside the table: 0 gives the first material.
    return table[std::clamp(material, 1, ANN_FILL_MATERIALS) - 1];
}

// One hatch as the table keeps it. The members are the input, the loops, area and origin are what
// the kernel made of them, and the lines follow from the loops and the pattern. A change to an
// earlier stage needs the later ones made again, in the order region_of, take_region, fill.
struct Hatch {
    int subtype = ANN_SUBTYPE_CROSSHATCH;
    // With a view the loops are in its sheet coordinates and the frame keeps its default. With 0
    // they are in the plane given by the frame.
    tag_t view = 0;
    std::vector<std::vector<tag_t>> members;  // the objects of each boundary
    // Runs parallel to members: boundaries[i] was made from members[i], and the part file pairs
    // them by that index.
    std::vector<tag_t> boundaries;            // their boundary objects
    // The plane of a hatch in model space: origin, x and y axes.
    std::array<double, 9> frame{0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::string material;
    // Slots set here: 0 the kind, 1 the number of lines, 2 the value 1, 3 the colour and 5 the
    // width. es2581_ replaces the whole array with the caller's values.
    std::array<int, ANN_XHATCH_INTS> ints{};
    // Slots set here: 0 the spacing and 1 the angle in radians (crosshatches), 5 the chord
    // tolerance and 9 the chaining tolerance. es2681_ hands out the first two.
    std::array<double, ANN_XHATCH_REALS> reals{};
    // The first line counts from 1, and the default pair 1 and 0 means that no line is displayed
    // yet.
    int display_from = 1, display_count = 0;
    std::array<int, ANN_XHATCH_DISPLAY_WORDS> words{};
    int associative = 1, color = 1, width = 1, shown = 0;
    std::vector<Family> pattern;  // a crosshatch's families (offsets 0)
    int fill = 1;                 // an area fill's material
    // Scale stretches an area fill's spacings and offsets, angle (degrees) is added to each
    // family's own, and third shifts the lines across their direction. Third is not multiplied by
    // the scale.
    double scale = 1, angle = 0, third = 0;
    P2 origin{0, 0};  // the fill's origin (the region's frame)
    double area = 0;
    std::vector<std::vector<P2>> loops;
    // Start x, y, z and then end x, y, z. Lines cut by fill have z 0; lines written by a caller
    // keep the z they were given.
    std::vector<std::array<double, 6>> lines;  // in the hatch's frame
};
// Code here takes find to read a row and edit to change it. A row can still be there after its
// object has died, so readers go through live_row or check the object themselves.
host::TagTable<Hatch> hatches("hatches");
// The tags that have rows, for the updates (model state: undo takes a
// creation back; dead ones are passed over where read).
struct HatchList {
    std::vector<tag_t> tags;
};
// Tags are added and not taken out, so the list can hold dead ones; all_hatches filters them.
const std::vector<tag_t>& listed() { return host::model_value<HatchList>("hatch list").read().tags; }
void list(tag_t t) { host::model_state<HatchList>("hatch list").tags.push_back(t); }
// Reads the list once during start-up, so that its first use does not come in the middle of a
// model change.
const bool list_registered = (listed(), true);

// The object's life is asked first because a row alone does not prove that the hatch still exists.
const Hatch* live_row(tag_t t) { return objects::is_alive(t) ? hatches.find(t) : nullptr; }

// Answers from the object's type and subtype, without looking at the hatches table. An unknown or
// dead tag gives false and raises nothing, which the DRF_AID questions rely on.
bool is_kind(tag_t t, int subtype) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_alive(t) && o->type == HOST_TYPE_NOTE && o->subtype == subtype;
}

// The live hatch of this service (HOST_ERR_DEAD_TAG, HOST_ERR_WRONG_CLASS).
Hatch& need_hatch(const Call& call, tag_t t) {
    call.live(t);
    Hatch* h = hatches.edit(t);
    if (!h) call.fail(HOST_ERR_WRONG_CLASS, "%u is no crosshatch or fill", t);
    return *h;
}

// ---- geometry of the members ----

// One member as points sampled along it (a point object: one point).
struct Member {
    bool point = false;
    std::vector<P3> samples;
};

// Gives nothing for a dead tag, for a type that cannot bound, and for a curve that cannot be
// evaluated at one of its samples. create calls it once for this answer alone, before any region
// work, and region_of calls it again for the points.
std::optional<Member> member_of(tag_t t) {
    const objects::Object* o = objects::find(t);
    if (!o || !objects::is_alive(t)) return std::nullopt;
    Member m;
    if (o->type == HOST_TYPE_POINT) {
        const host::curves::Entity* e = host::curves::find(t);
        if (!e) return std::nullopt;
        m.point = true;
        m.samples.push_back({e->point[0], e->point[1], e->point[2]});
        return m;
    }
    // Solids are let in for their edges alone: a body or a face has another subtype and is
    // refused.
    const bool curve = o->type == HOST_TYPE_LINE || o->type == HOST_TYPE_ARC || o->type == HOST_TYPE_CONIC ||
                       o->type == HOST_TYPE_SPLINE || (o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_EDGE);
    if (!curve) return std::nullopt;
    const auto c = host::curves::curve_of(t);
    if (!c) return std::nullopt;
    double lim[2] = {0, 0};
    hostnum::curve_limits(c->record(), lim);
    // A line is fixed by its two ends. Other curves get 97 points at even steps of the parameter,
    // both ends included; 96 steps divide by 2, 3 and 4, which piece_of uses to pick its points.
    const int n = o->type == HOST_TYPE_LINE ? 1 : 96;
    for (int i = 0; i <= n; ++i) {
        P3 p{};
        if (hostnum::curve_evaluate(c->record(), 0, lim[0] + (lim[1] - lim[0]) * i / n, p.data(), nullptr) !=
            hostnum::CurveError::ok)
            return std::nullopt;
        m.samples.push_back(p);
    }
    return m;
}

double dist(const P2& a, const P2& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The circle through three points: false when they are in one line.
bool circle_through(const P2& a, const P2& b, const P2& c, P2& centre, double& radius) {
    // Twice the cross product of the triangle's sides, so it is 0 for points in one line. For (1,
    // 0), (0, 1), (-1, 0) it is 4, the centre comes out as (0, 0) and the radius as 1.
    const double d = 2 * (a[0] * (b[1] - c[1]) + b[0] * (c[1] - a[1]) + c[0] * (a[1] - b[1]));
    const double scale = std::max({dist(a, b), dist(b, c), dist(a, c)});
    // Measured against the square of the largest distance, so the test for flatness does not
    // depend on the size of the geometry. It also catches three equal points, where both sides are
    // 0, before the division by d.
    if (std::abs(d) <= 1e-12 * scale * scale) return false;
    const double a2 = a[0] * a[0] + a[1] * a[1], b2 = b[0] * b[0] + b[1] * b[1], c2 = c[0] * c[0] + c[1] * c[1];
    centre = {(a2 * (b[1] - c[1]) + b2 * (c[1] - a[1]) + c2 * (a[1] - b[1])) / d,
              (a2 * (c[0] - b[0]) + b2 * (a[0] - c[0]) + c2 * (b[0] - a[0])) / d};
    radius = dist(centre, a);
    return true;
}

// The member's piece in the plane of the region: a line when its points
// lie on the chord of its ends, an arc when they lie on one circle, else a
// polyline.
hk::RegionPiece piece_of(const std::vector<P2>& pts) {
    // Works on projected points, not on the object's type: a circle seen at a slant is no circle
    // on the sheet and becomes a polyline, while one seen edge-on has its points in one line.
    hk::RegionPiece piece;
    piece.from = pts.front(), piece.to = pts.back();
    const std::size_t n = pts.size();
    double size = 0;
    for (const P2& p : pts) size = std::max(size, dist(p, pts.front()));
    // A billionth of the member's extent, but not less than 1e-9 units, so that rounding in small
    // members does not spoil the tests.
    const double tight = 1e-9 * std::max(size, 1.0);
    // A line: every point on the chord.
    const double chord = dist(piece.from, piece.to);
    // A closed member has no chord to measure from. This sends it past the line test and keeps the
    // division by chord below from a zero.
    bool line = chord > tight;
    for (std::size_t i = 1; line && i + 1 < n; ++i) {
        const P2& p = pts[i];
        const double cross = (piece.to[0] - piece.from[0]) * (p[1] - piece.from[1]) -
                             (piece.to[1] - piece.from[1]) * (p[0] - piece.from[0]);
        // The cross product divided by the chord's length is the point's distance from the line
        // through both ends.
        line = std::abs(cross) / chord <= tight;
    }
    // Two points can make nothing but a line, even when they are so close that the chord test said
    // no.
    if (line || n == 2) return piece;
    // An arc: every point on the circle of the first, middle and last (a
    // closed member: of three points a third of the way apart).
    P2 centre{};
    double r = 0;
    const bool closed = chord <= tight;
    // Of 97 points a closed member takes numbers 0, 32 and 64, which on a full circle lie 120
    // degrees apart; its last point equals the first and would give no circle. An open one takes
    // 0, 48 and 96.
    const P2& b = pts[closed ? n / 3 : n / 2];
    const P2& c = closed ? pts[2 * n / 3] : pts.back();
    if (circle_through(pts.front(), b, c, centre, r)) {
        bool on = true;
        // Ten times looser than the line test, since the centre and radius are themselves computed
        // from three of the points and carry their rounding.
        for (const P2& p : pts) on = on && std::abs(dist(p, centre) - r) <= tight * 10;
        if (on) {
            piece.kind = 1, piece.centre = centre, piece.radius = r;
            // The point a quarter of the way along, number 24 of 97. Even on a full circle it is
            // 90 degrees from the start, so the sign of the cross product gives the turning sense;
            // the middle point would lie opposite and give about 0.
            const P2& q = pts[std::max<std::size_t>(1, n / 4)];
            const double cross = (pts.front()[0] - centre[0]) * (q[1] - centre[1]) -
                                 (pts.front()[1] - centre[1]) * (q[0] - centre[0]);
            piece.ccw = cross > 0;
            // Makes both ends the same point exactly, so that chain finds no gap in a closed
            // member that stands alone.
            if (closed) piece.to = piece.from;
            return piece;
        }
    }
    // Conics, splines and slanted arcs end here with all their sampled points, which keep the
    // order from start to end.
    piece.kind = 2;
    piece.points = pts;
    return piece;
}

// All three changes belong together: an arc with swapped ends but its old sense would run round
// the other side of its circle. Lines and arcs have no points, so the last step does nothing for
// them.
void reverse(hk::RegionPiece& p) {
    std::swap(p.from, p.to);
    p.ccw = !p.ccw;
    std::reverse(p.points.begin(), p.points.end());
}

hk::RegionPiece line_piece(const P2& a, const P2& b) {
    hk::RegionPiece p;
    p.from = a, p.to = b;
    return p;
}

// Moves a line's or polyline's start onto the point (an arc keeps its own).
void start_at(hk::RegionPiece& p, const P2& at) {
    p.from = at;
    if (p.kind == 2 && !p.points.empty()) p.points.front() = at;
}
// The counterpart for the far end. chain uses it on the last piece, so that the loop closes on its
// first point exactly and not just within the tolerance.
void end_at(hk::RegionPiece& p, const P2& at) {
    p.to = at;
    if (p.kind == 2 && !p.points.empty()) p.points.back() = at;
}

// Either a point, with its place in at, or a curve, with its piece; the other member keeps its
// default.
struct Item {
    bool point = false;
    P2 at{0, 0};
    hk::RegionPiece piece;
};

// Chains one boundary's items into a closed loop: each curve turned round
// where that meets the previous end, a point joined by straight lines
// through it (region_of has refused a boundary that starts with a point or
// holds two in a row). A result code.
int chain(const std::vector<Item>& items, hk::RegionLoop& loop) {
    loop.clear();
    // The first item must be a curve, since its piece starts the loop.
    hk::RegionPiece first = items.front().piece;
    if (items.size() > 1) {
        const Item& next = items[1];
        auto nearest = [&](const P2& p) {
            return next.point ? dist(p, next.at) : std::min(dist(p, next.piece.from), dist(p, next.piece.to));
        };
        // The first curve is turned when its start, not its end, is nearer to the next item. A
        // first line from (0, 0) to (10, 0) followed by one from (0, 0) to (0, 5) has distances 0
        // and 10, so it is turned and ends at (0, 0). When both are equal, as for two curves that
        // share both ends, it keeps its direction.
        if (nearest(first.from) < nearest(first.to)) reverse(first);
    }
    loop.push_back(first);
    P2 end = first.to;
    // A point waits here until the next curve, or the end of the list, shows where the line away
    // from it goes.
    std::optional<P2> via;
    auto join = [&](const P2& a, const P2& b) {
        // Leaves out a line shorter than the tolerance, so that a point lying on a curve's end
        // adds no sliver to the loop.
        if (dist(a, b) > kChainTolerance) loop.push_back(line_piece(a, b));
    };
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (items[i].point) {
            via = items[i].at;
            continue;
        }
        hk::RegionPiece p = items[i].piece;
        // After a point the curve's direction is chosen by its distance from the point, because
        // the straight line to the curve starts there and not at the previous end.
        const P2 target = via ? *via : end;
        if (dist(p.to, target) < dist(p.from, target)) reverse(p);
        if (via) {
            join(end, *via);
            join(*via, p.from);
            // Matters where a joining line was left out as too short: the curve's start then moves
            // onto the end of the last piece, which closes the small gap.
            if (dist(loop.back().to, p.from) <= kChainTolerance) start_at(p, loop.back().to);
            via.reset();
        } else {
            // Without a point between them neighbours have to touch: a gap of 0.0005 is closed by
            // moving the start, one of 0.01 makes the whole boundary fail.
            if (dist(p.from, end) > kChainTolerance) return kResultNoRegion;
            start_at(p, end);
        }
        loop.push_back(p);
        end = p.to;
    }
    // A point at the end of the list is joined to the last curve and to the loop's start, so it
    // may bridge an opening that would otherwise be refused.
    if (via) {
        join(end, *via);
        join(*via, loop.front().from);
        end_at(loop.back(), loop.front().from);
    } else {
        // A single circle passes because it ends where it starts. A single open curve fails here,
        // as does a row of curves that does not come back to its beginning.
        if (dist(end, loop.front().from) > kChainTolerance) return kResultNoRegion;
        end_at(loop.back(), loop.front().from);
    }
    return kMade;
}

P3 sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const P3& a) { return std::sqrt(dot(a, a)); }

// The plane of the points (origin, x, y): false when they are in one line
// or not in one plane.
bool plane_of(const std::vector<P3>& pts, std::array<double, 9>& frame) {
    if (pts.size() < 3) return false;
    const P3& o = pts.front();
    // The point farthest from the first gives the x axis; the longest arm makes its direction
    // least sensitive to rounding. For (0, 0, 0), (4, 0, 0), (4, 3, 0) that is the last one, the
    // size is 5 and the axis (0.8, 0.6, 0).
    std::size_t far = 0;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (norm(sub(pts[i], o)) > norm(sub(pts[far], o))) far = i;
    const P3 x = sub(pts[far], o);
    const double size = norm(x);
    if (size <= kChainTolerance) return false;
    P3 n{0, 0, 0};
    // Takes the largest cross product for the normal, since points near the x axis give short and
    // uncertain ones.
    for (const P3& p : pts) {
        const P3 c = cross(x, sub(p, o));
        if (norm(c) > norm(n)) n = c;
    }
    // A product this small against the squared size means that the points lie in one line, which
    // fixes no plane. It also guards the division by the normal's length.
    if (norm(n) <= 1e-9 * size * size) return false;
    const double nn = norm(n);
    n = {n[0] / nn, n[1] / nn, n[2] / nn};
    for (const P3& p : pts)
        if (std::abs(dot(sub(p, o), n)) > kChainTolerance) return false;
    const P3 ux{x[0] / size, x[1] / size, x[2] / size};
    // The normal and x are perpendicular and of length 1, so y comes out of length 1 without
    // another division.
    const P3 uy = cross(n, ux);
    frame = {o[0], o[1], o[2], ux[0], ux[1], ux[2], uy[0], uy[1], uy[2]};
    return true;
}

// The region of a hatch's members: the loops chained in the view's sheet
// coordinates (or the plane of the boundaries, whose frame goes to
// `frame`), and the kernel's face. A result code.
int region_of(const std::vector<std::vector<tag_t>>& members, tag_t view, std::array<double, 9>& frame,
              hk::PlanarRegion& region) {
    // All members are sampled before any rule is tested, so an object that cannot bound is
    // reported ahead of a misplaced point. The samples of all boundaries also go into one list,
    // from which a hatch without a view gets a single common plane.
    std::vector<std::vector<Member>> geo;
    std::vector<P3> all;
    for (const auto& boundary : members) {
        geo.emplace_back();
        for (tag_t t : boundary) {
            auto m = member_of(t);
            if (!m) return kResultBadObject;
            all.insert(all.end(), m->samples.begin(), m->samples.end());
            geo.back().push_back(std::move(*m));
        }
    }
    for (const auto& boundary : geo) {
        // Reads the first member without asking whether there is one; create refuses empty
        // boundaries before it comes here.
        if (boundary.front().point) return kResultFirstPoint;
        for (std::size_t i = 1; i < boundary.size(); ++i)
            if (boundary[i].point && boundary[i - 1].point) return kResultTwoPoints;
    }
    std::function<P2(const P3&)> project;
    if (view != 0) {
        // Only x and y of the mapped point are kept, so the members need not lie in one plane when
        // a view is given. The frame is left as it was.
        project = [view](const P3& p) {
            const P3 s = map_point(view, p);
            return P2{s[0], s[1]};
        };
    } else {
        if (!plane_of(all, frame)) return kResultNoRegion;
        // Holds the frame by reference, so plane_of must have filled it before the first call. The
        // result is the point's distance from the origin along the x and y axes.
        project = [&frame](const P3& p) {
            const P3 d{p[0] - frame[0], p[1] - frame[1], p[2] - frame[2]};
            return P2{d[0] * frame[3] + d[1] * frame[4] + d[2] * frame[5], d[0] * frame[6] + d[1] * frame[7] + d[2] * frame[8]};
        };
    }
    std::vector<hk::RegionLoop> loops;
    for (const auto& boundary : geo) {
        std::vector<Item> items;
        for (const Member& m : boundary) {
            Item it;
            it.point = m.point;
            std::vector<P2> pts;
            for (const P3& p : m.samples) pts.push_back(project(p));
            if (m.point) it.at = pts.front();
            else it.piece = piece_of(pts);
            items.push_back(std::move(it));
        }
        hk::RegionLoop loop;
        if (const int r = chain(items, loop); r != kMade) return r;
        loops.push_back(std::move(loop));
    }
    return hk::planar_region(loops, kChordTolerance, region) ? kMade : kResultNoRegion;
}

// ---- lines ----

std::vector<Family> pattern_families(const host::drawing::HatchPattern& p) {
    // The pattern's own angle and spacing come first, then the further families, up to the room in
    // their arrays. Offsets are 0, because only the built-in materials shift a family.
    std::vector<Family> out{{p.angle, p.spacing, 0}};
    for (int i = 0; i < p.further && i < XHATCH_FURTHER; ++i) out.push_back({p.further_angles[i], p.further_spacings[i], 0});
    return out;
}

// Fills the hatch's region again: its lines from its pattern (none for a
// solid fill).
void fill(Hatch& h) {
    // Needs the loops to be in place already; it cuts lines to them but does not look at the
    // members.
    h.lines.clear();
    // Returns before the counts are set, so a solid fill keeps the line counts it had.
    if (h.subtype == ANN_SUBTYPE_SOLID_FILL) return;
    const bool area_fill = h.subtype == ANN_SUBTYPE_AREA_FILL;
    const std::vector<Family>& families = area_fill ? fill_material(h.fill) : h.pattern;
    for (const Family& f : families) {
        const double angle = area_fill ? f.angle + h.angle : f.angle;
        const double spacing = area_fill ? f.spacing * h.scale : f.spacing;
        double phase = 0;
        if (area_fill) {
            const double a = angle * kRadian;
            // The first two terms are the origin's distance across the lines, so with third and
            // offset 0 a line passes through the origin and the fill moves with its region. For
            // angle 0, origin (5, 7), third 0.5, offset 1 and scale 2 the phase is 7 + 0.5 + 2 =
            // 9.5. A crosshatch keeps phase 0, which does not depend on the region.
            phase = -h.origin[0] * std::sin(a) + h.origin[1] * std::cos(a) + h.third + f.offset * h.scale;
        }
        for (const auto& s : host::drawing::hatch_lines(h.loops, angle, spacing, phase))
            h.lines.push_back({s[0][0], s[0][1], 0, s[1][0], s[1][1], 0});
    }
    // The counts are kept in step with the new lines. A smaller number set by ANN_XHATCH_display
    // or es2598_ therefore lasts until the next filling, which shows all lines again.
    h.ints[1] = static_cast<int>(h.lines.size());
    h.shown = static_cast<int>(h.lines.size());
    h.display_count = h.shown;
}

void take_region(Hatch& h, const hk::PlanarRegion& region) {
    h.area = region.area;
    h.loops = region.loops;
    // The first point of the first loop, which anchors an area fill's lines; (0, 0) when the
    // kernel gave no loop.
    h.origin = h.loops.empty() || h.loops.front().empty() ? P2{0, 0} : h.loops.front().front();
}

// ---- creation ----

struct Request {
    std::vector<std::vector<tag_t>> members;
    tag_t view = 0;
    int subtype = ANN_SUBTYPE_CROSSHATCH;
};

// Checks the request and makes the hatch: a result code (*made the new
// object when 0). Nothing is made unless it is 0.
int create(const Call& call, const Request& req, const ANN_ann_data_t* ann, tag_t* made) {
    *made = 0;
    std::size_t total = 0;
    for (const auto& b : req.members) {
        // An empty boundary gives the same result, 6, as too many objects.
        if (b.empty()) return kResultLimit;
        total += b.size();
    }
    if (total > ANN_XHATCH_MAX_OBJECTS) return kResultLimit;
    // Without a view the hatch lies in model space, which is refused while a drawing is current.
    if (req.view == 0 && DWG_ask_current_drawing() != 0) return kResultDrawingActive;
    // Unlike the checks around it this one raises, so a bad view does not come back as a result
    // code.
    if (req.view != 0) call.live_of_type(req.view, HOST_TYPE_VIEW);
    for (const auto& b : req.members)
        for (tag_t t : b)
            if (!member_of(t)) return kResultBadObject;
    // Asked for crosshatches alone, since the two other kinds do not use the loaded pattern.
    if (req.subtype == ANN_SUBTYPE_CROSSHATCH)
        if (const int r = host::drawing::crosshatch_material_check(); r != 0) return r;
    Hatch h;
    hk::PlanarRegion region;
    // The region is computed before the boundary objects and the annotation are built. Moving it
    // below them would leave objects behind when the boundaries do not close.
    if (const int r = region_of(req.members, req.view, h.frame, region); r != kMade) return r;
    h.subtype = req.subtype;
    h.view = req.view;
    h.members = req.members;
    take_region(h, region);
    ANN_GBL_hatch_fill_t prefs{};
    ANN_GBL_ask_hatch_fill_preferences(&prefs);
    if (req.subtype == ANN_SUBTYPE_AREA_FILL) {
        // Preferences out of range are replaced and not refused: a scale of 0, NaN or infinity
        // becomes 1, an angle that is not finite becomes 0. read_section refuses a row whose
        // material or scale breaks these ranges, so they have to hold here.
        h.fill = std::clamp(prefs.fill_material, 1, ANN_FILL_MATERIALS);
        h.scale = prefs.fill_scale > 0 && std::isfinite(prefs.fill_scale) ? prefs.fill_scale : 1;
        h.angle = std::isfinite(prefs.fill_angle) ? prefs.fill_angle : 0;
        h.material = "AREA FILL " + std::to_string(h.fill);
    } else if (req.subtype == ANN_SUBTYPE_CROSSHATCH) {
        const host::drawing::HatchPattern p = host::drawing::loaded_hatch_pattern();
        h.pattern = pattern_families(p);
        h.material = p.name.substr(0, ANN_XHATCH_MATERIAL_MAX);
        // The pattern has degrees and the real parameters radians: 45 is stored as about 0.785.
        h.reals[0] = p.spacing, h.reals[1] = p.angle * kRadian;
    } else {
        h.material = "SOLID";
    }
    // The ranges 1 to 216 and 1 to 3 are those ANN_XHATCH_display accepts; anything else falls
    // back to 1.
    h.color = prefs.color >= 1 && prefs.color <= 216 ? prefs.color : 1;
    h.width = prefs.width >= 1 && prefs.width <= 3 ? prefs.width : 1;
    h.ints[0] = kKindFromBoundaries, h.ints[2] = 1, h.ints[3] = h.color, h.ints[5] = h.width;
    h.reals[5] = kChordTolerance, h.reals[9] = kChainTolerance;
    h.words[0] = 1;
    // The boundary objects, outside first.
    AnnotationSpec spec;
    spec.type = HOST_TYPE_NOTE, spec.subtype = req.subtype;
    if (req.view != 0) spec.views.push_back(req.view);
    if (ann) spec.origin = {ann->origin[0], ann->origin[1], ann->origin[2]};
    else spec.origin = {h.origin[0], h.origin[1], 0};
    for (const auto& b : req.members) {
        std::vector<BOUND_member_t> m;
        for (tag_t t : b) m.push_back({t, 0});
        const BOUND_settings_t settings{0, 0, 0};
        tag_t boundary = 0;
        // One boundary object for each list of members, added in the same order, which keeps
        // boundaries and members parallel.
        BOUND_create_boundary(0, req.view, &settings, static_cast<int>(m.size()), m.data(), &boundary);
        h.boundaries.push_back(boundary);
        AssocSpec s;
        s.object = boundary, s.view = req.view;
        // Ties the annotation to its boundary object, not to the curves in it.
        spec.assocs.push_back(s);
    }
    const tag_t t = build(spec);
    // Fills the local hatch before it is moved into the table; after the move h holds nothing to
    // rely on. The tag is listed last, when its row is there.
    fill(h);
    hatches[t] = std::move(h);
    list(t);
    *made = t;
    return kMade;
}

// Boundaries given as counts and one array.
bool split_bounds(int n_bounds, const int* counts, const unsigned int* objs, std::vector<std::vector<tag_t>>& out,
                  int& bad) {
    out.clear();
    // All counts are checked before any object is read, and the sum is compared after each
    // addition, so a huge count stops the loop at once.
    long total = 0;
    for (int i = 0; i < n_bounds; ++i) {
        if (counts[i] < 1) {
            bad = kBadObjects;
            return false;
        }
        total += counts[i];
        if (total > ANN_XHATCH_MAX_OBJECTS) {
            bad = kLimit;
            return false;
        }
    }
    const unsigned int* at = objs;
    for (int i = 0; i < n_bounds; ++i) {
        // The boundaries lie one after another in the array: counts 4 and 1 take objects 0 to 3
        // and then object 4.
        out.emplace_back(at, at + counts[i]);
        at += counts[i];
    }
    return true;
}

// Whether the preferences' fill material makes a solid fill.
bool solid_fill_wanted() {
    ANN_GBL_hatch_fill_t prefs{};
    ANN_GBL_ask_hatch_fill_preferences(&prefs);
    return prefs.fill_material == kSolidFillMaterial;
}

// ---- refill at updates ----

// Chains and fills again an associative hatch whose region changed; one
// whose boundaries no longer make a region keeps its last fill.
void refill(tag_t t) {
    const Hatch* h = live_row(t);
    // Hatches made by ES_create_drafting_entity have no members and are passed over here, so lines
    // written by a caller are not replaced at an update.
    if (!h || !h->associative || h->members.empty()) return;
    // A copy, so that a region that fails leaves the row's frame as it was.
    std::array<double, 9> frame = h->frame;
    hk::PlanarRegion region;
    if (region_of(h->members, h->view, frame, region) != kMade) return;
    // The row is opened for editing only when something differs. Loops and frame are compared
    // exactly, so the smallest move of a boundary counts as a change.
    if (std::abs(region.area - h->area) <= 1e-12 * std::max(1.0, h->area) && region.loops == h->loops && frame == h->frame)
        return;
    Hatch& w = *hatches.edit(t);
    w.frame = frame;
    take_region(w, region);
    fill(w);
}

std::vector<tag_t> all_hatches() {
    std::vector<tag_t> out;
    // Makes a fresh list of the live ones, so refilling does not walk the stored list itself.
    for (tag_t t : listed())
        if (live_row(t)) out.push_back(t);
    return out;
}

// A hatch's boundary objects are its alone: when the hatch dies they go at
// the update that follows (the deletion's own). Collected as the hatches
// die, while their rows are still there; a boundary that died with them
// (undo) is passed over.
std::vector<tag_t>& orphaned() {
    // Held inside a function so that the list exists whenever the listener first asks for it,
    // whatever the order of start-up.
    static std::vector<tag_t> boundaries;
    return boundaries;
}
const int hatch_deaths = objects::add_destroy_listener([](tag_t t) {
    // Uses find and not live_row: the hatch is on its way out, and its row is wanted whether or
    // not it still counts as alive.
    if (const Hatch* h = hatches.find(t))
        orphaned().insert(orphaned().end(), h->boundaries.begin(), h->boundaries.end());
});
const bool orphans_reset = (host::register_service_reset("orphaned hatch boundaries", [] { orphaned().clear(); }), true);

void refill_all() {
    // The list is emptied before the loop starts. Destroying objects runs the destroy listeners,
    // and anything they add goes to the new list instead of the one being walked.
    for (tag_t b : std::exchange(orphaned(), {}))
        if (objects::is_alive(b)) host::entity::destroy_with_dependents(b);
    for (tag_t t : all_hatches()) refill(t);
}
void refill_view(tag_t view) {
    // Limits the work to hatches laid out in the view just computed. Hatches in model space have
    // view 0 and are refilled by refill_all.
    for (tag_t t : all_hatches())
        if (hatches.find(t)->view == view) refill(t);
}
// Both hooks are set up during start-up; without them associative hatches would keep their first
// fill when the geometry changes.
const bool follows_updates = (host::feature::add_follower(refill_all), true);
const bool follows_views = (host::drawing::add_view_computed_hook(refill_view), true);

// ---- part file ----

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Goes through the objects being saved, not the tag list, so rows of objects outside this save
    // stay out.
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (live_row(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Hatch& h = *hatches.find(t);
        // A reference to a dead object is written as 0, so the file does not point to something
        // that is not in it.
        auto object = [&](tag_t o) { pf::fields::put_object(row, ctx, o != 0 && objects::is_alive(o) ? o : 0); };
        // The fields have no names in the file, so their order here and in read_section must
        // change together.
        row.i32(h.subtype);
        object(h.view);
        row.u32(static_cast<std::uint32_t>(h.members.size()));
        for (std::size_t i = 0; i < h.members.size(); ++i) {
            object(i < h.boundaries.size() ? h.boundaries[i] : 0);
            row.u32(static_cast<std::uint32_t>(h.members[i].size()));
            for (tag_t m : h.members[i]) object(m);
        }
        pf::fields::put_reals(row, std::vector<double>(h.frame.begin(), h.frame.end()));
        row.str(h.material);
        for (int v : h.ints) row.i32(v);
        pf::fields::put_reals(row, std::vector<double>(h.reals.begin(), h.reals.end()));
        row.i32(h.display_from), row.i32(h.display_count);
        for (int v : h.words) row.i32(v);
        row.i32(h.associative), row.i32(h.color), row.i32(h.width), row.i32(h.shown);
        std::vector<double> pattern;
        // Three numbers for each family, flat: angle, spacing, offset. The reader checks that the
        // count divides by three.
        for (const Family& f : h.pattern) pattern.insert(pattern.end(), {f.angle, f.spacing, f.offset});
        pf::fields::put_reals(row, pattern);
        row.i32(h.fill);
        pf::fields::put_reals(row, {h.scale, h.angle, h.third, h.origin[0], h.origin[1], h.area});
        row.u32(static_cast<std::uint32_t>(h.loops.size()));
        for (const auto& loop : h.loops) {
            std::vector<double> v;
            for (const P2& p : loop) v.insert(v.end(), {p[0], p[1]});
            pf::fields::put_reals(row, v);
        }
        std::vector<double> lines;
        for (const auto& l : h.lines) lines.insert(lines.end(), l.begin(), l.end());
        pf::fields::put_reals(row, lines);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered here and reach the table after the last one has been read, so a format
    // error half way leaves the table as it was.
    std::vector<std::pair<tag_t, Hatch>> read;
    // Checks the size before the values are copied into a fixed array, which a longer list would
    // overrun.
    auto fixed = [](const std::vector<double>& v, std::size_t n, const char* what) {
        if (v.size() != n) throw pf::FormatError(what);
        return v;
    };
    pf::read_rows(in, ctx, {"hatch rows", 4 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        auto object = [&](const char* what) { return pf::fields::get_object(row, ctx, what); };
        const objects::Object& o = objects::require(t);
        Hatch h;
        h.subtype = row.i32();
        // The row must sit on a note whose subtype is the one stored, and that must be one of the
        // three hatch kinds.
        if (o.type != HOST_TYPE_NOTE || o.subtype != h.subtype ||
            (h.subtype != ANN_SUBTYPE_CROSSHATCH && h.subtype != ANN_SUBTYPE_AREA_FILL &&
             h.subtype != ANN_SUBTYPE_SOLID_FILL))
            throw pf::FormatError("a hatch row of no hatch");
        h.view = object("a hatch's view");
        const std::uint32_t nb = pf::fields::get_count(row, 4 + 4, "a hatch's boundaries");
        for (std::uint32_t i = 0; i < nb; ++i) {
            h.boundaries.push_back(object("a hatch boundary"));
            const std::uint32_t nm = pf::fields::get_count(row, 4, "a boundary's objects");
            h.members.emplace_back();
            for (std::uint32_t k = 0; k < nm; ++k) h.members.back().push_back(object("a boundary object"));
        }
        const auto frame = fixed(pf::fields::get_reals(row, "a hatch frame"), 9, "a hatch frame of another size");
        std::copy(frame.begin(), frame.end(), h.frame.begin());
        h.material = row.str();
        if (h.material.size() > ANN_XHATCH_MATERIAL_MAX) throw pf::FormatError("a hatch material too long");
        for (int& v : h.ints) v = row.i32();
        const auto reals = fixed(pf::fields::get_reals(row, "hatch reals"), ANN_XHATCH_REALS, "hatch reals of another size");
        std::copy(reals.begin(), reals.end(), h.reals.begin());
        h.display_from = row.i32(), h.display_count = row.i32();
        for (int& v : h.words) v = row.i32();
        h.associative = row.i32(), h.color = row.i32(), h.width = row.i32(), h.shown = row.i32();
        const auto pattern = pf::fields::get_reals(row, "a hatch pattern");
        if (pattern.size() % 3 != 0) throw pf::FormatError("a hatch pattern of another size");
        for (std::size_t i = 0; i < pattern.size(); i += 3) {
            // Written as not greater than 0 so that a NaN spacing is refused too.
            if (!(pattern[i + 1] > 0) || !std::isfinite(pattern[i]) || !std::isfinite(pattern[i + 2]))
                throw pf::FormatError("a hatch pattern family out of range");
            h.pattern.push_back({pattern[i], pattern[i + 1], pattern[i + 2]});
        }
        h.fill = row.i32();
        // Tested for all three kinds: a crosshatch or solid fill passes because its material and
        // scale keep their defaults of 1.
        if (h.fill < 1 || h.fill > ANN_FILL_MATERIALS) throw pf::FormatError("an area fill material out of range");
        const auto fillv = fixed(pf::fields::get_reals(row, "fill values"), 6, "fill values of another size");
        h.scale = fillv[0], h.angle = fillv[1], h.third = fillv[2], h.origin = {fillv[3], fillv[4]}, h.area = fillv[5];
        if (!(h.scale > 0) || !std::isfinite(h.scale)) throw pf::FormatError("an area fill scale out of range");
        const std::uint32_t nl = pf::fields::get_count(row, 4, "a hatch's loops");
        for (std::uint32_t i = 0; i < nl; ++i) {
            const auto v = pf::fields::get_reals(row, "a hatch loop");
            if (v.size() % 2 != 0) throw pf::FormatError("a hatch loop of an odd number of values");
            std::vector<P2> loop;
            for (std::size_t k = 0; k < v.size(); k += 2) loop.push_back({v[k], v[k + 1]});
            h.loops.push_back(std::move(loop));
        }
        const auto lines = pf::fields::get_reals(row, "hatch lines");
        if (lines.size() % 6 != 0) throw pf::FormatError("hatch lines of another size");
        for (std::size_t i = 0; i < lines.size(); i += 6)
            h.lines.push_back({lines[i], lines[i + 1], lines[i + 2], lines[i + 3], lines[i + 4], lines[i + 5]});
        read.emplace_back(t, std::move(h));
    });
    // The tag list has to be filled along with the table, otherwise loaded hatches would not be
    // found by the updates.
    for (auto& [t, h] : read) {
        hatches[t] = std::move(h);
        list(t);
    }
}

const bool section_registered = (pf::register_section({{'H', 'T', 'C', 'H'}, write_section, read_section}), true);

// Tests the kind as well as the row, since crosshatches and solid fills have rows in the same
// table. A wrong one raises the fill's own error, not HOST_ERR_WRONG_CLASS as need_hatch does.
Hatch& need_fill(const host::Call& call, unsigned int fill) {
    call.live(fill);
    Hatch* h = hatches.edit(fill);
    if (!is_kind(fill, ANN_SUBTYPE_AREA_FILL) || !h) call.fail(ANN_ERR_NOT_AREA_FILL, "%u is no area fill", fill);
    return *h;
}

}  // namespace

// For a tag that is no live hatch it answers false and leaves the output untouched. The z values
// of the lines are dropped.
bool hatch_region(tag_t hatch, HatchRegion& out) {
    const Hatch* h = live_row(hatch);
    if (!h) return false;
    out = HatchRegion{};
    out.area = h->area;
    out.loops = h->loops;
    for (const auto& l : h->lines) out.lines.push_back({std::array<double, 2>{l[0], l[1]}, std::array<double, 2>{l[3], l[4]}});
    return true;
}

}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

int ANN_XHATCH_create(const ANN_XHATCH_bound_t* bounds, int n_bounds, unsigned int view, const ANN_ann_data_t* ann,
                      unsigned int* hatch) {
    auto call = HOST_ENTRY(bounds, n_bounds, view, ann);
    // The output is checked before it is set to 0, and it is set before the other checks, so a
    // failing call does not leave an old tag in it.
    call.need(hatch, "the hatch output");
    *hatch = 0;
    if (n_bounds < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d boundaries", n_bounds);
    call.need(bounds, "the boundaries");
    // When the hook supplies a status it is returned here and no hatch is made; the argument
    // checks above have run by then.
    if (int scripted; call.status(scripted)) return scripted;
    han::Request req;
    req.view = view;
    for (int i = 0; i < n_bounds; ++i) {
        // An empty boundary is answered with a result, not an error, and before its object pointer
        // is looked at.
        if (bounds[i].count < 1) return han::kResultLimit;
        call.need(bounds[i].objects, "a boundary's objects");
        req.members.emplace_back(bounds[i].objects, bounds[i].objects + bounds[i].count);
    }
    return han::create(call, req, ann, hatch);
}

unsigned int DRF_create_areafill(int n_bounds, const int* counts, const unsigned int* objects, unsigned int view) {
    auto call = HOST_ENTRY(n_bounds, counts, objects, view);
    if (n_bounds < 1) call.fail(han::kBadBounds, "%d boundaries", n_bounds);
    call.need(counts, "the counts"), call.need(objects, "the objects");
    han::Request req;
    req.view = view;
    int bad = 0;
    if (!han::split_bounds(n_bounds, counts, objects, req.members, bad)) call.fail(bad, "a bad number of objects");
    // The preferences choose between two kinds: material 10 makes a solid fill, any other an area
    // fill.
    req.subtype = han::solid_fill_wanted() ? ANN_SUBTYPE_SOLID_FILL : ANN_SUBTYPE_AREA_FILL;
    unsigned int made = 0;
    // The cases have no break because fail does not return. Results not named here, such as a bad
    // material, end in the default.
    switch (han::create(call, req, nullptr, &made)) {
    case han::kMade: return made;
    case han::kResultFirstPoint: call.fail(han::kFirstPoint, "a boundary starts with a point");
    case han::kResultTwoPoints: call.fail(han::kTwoPoints, "two points in a row");
    case han::kResultBadObject: call.fail(han::kInvalidObject, "an object that cannot bound");
    case han::kResultLimit: call.fail(han::kLimit, "too many objects");
    case han::kResultDrawingActive: call.fail(han::kDrawingActive, "a drawing is current");
    default: call.fail(han::kNoRegion, "the boundaries make no region");
    }
}

void k25p08_(const int* n_bounds, const int* counts, const unsigned int* objects, const unsigned int* view,
             unsigned int* hatch, int* status) {
    // Arguments come as pointers, and null ones are replaced by 0 so that the entry can be noted
    // before they are checked.
    auto call = HOST_ENTRY(n_bounds ? *n_bounds : 0, counts, objects, view ? *view : 0);
    call.need(status, "the status");
    call.need(hatch, "the hatch output");
    *hatch = 0;
    *status = han::kBadCount;
    // Missing or bad input is reported in the status; only a null status or hatch output raises.
    if (!n_bounds || !counts || !objects || !view || *n_bounds < 1) return;
    if (int scripted; call.status(scripted)) {
        *status = scripted;
        return;
    }
    han::Request req;
    req.view = *view;
    int bad = 0;
    if (!han::split_bounds(*n_bounds, counts, objects, req.members, bad)) {
        *status = bad == han::kLimit ? han::kResultLimit : han::kBadCount;
        return;
    }
    // Here the ordinary kind is a crosshatch, not an area fill as in DRF_create_areafill.
    req.subtype = han::solid_fill_wanted() ? ANN_SUBTYPE_SOLID_FILL : ANN_SUBTYPE_CROSSHATCH;
    *status = han::create(call, req, nullptr, hatch);
}

int DRF_AID_is_crosshatch(unsigned int object) {
    HOST_ENTRY(object);
    return han::is_kind(object, ANN_SUBTYPE_CROSSHATCH) ? 1 : 0;
}
int DRF_AID_is_solid_fill(unsigned int object) {
    HOST_ENTRY(object);
    return han::is_kind(object, ANN_SUBTYPE_SOLID_FILL) ? 1 : 0;
}
int DRF_AID_is_area_fill(unsigned int object) {
    HOST_ENTRY(object);
    return han::is_kind(object, ANN_SUBTYPE_AREA_FILL) ? 1 : 0;
}


void ANN_FILL_ask_parameters(unsigned int fill, int* material, double* scale, double* angle, double* third) {
    auto call = HOST_ENTRY(fill, material, scale, angle);
    call.need(material, "the material output"), call.need(scale, "the scale output");
    call.need(angle, "the angle output"), call.need(third, "the third value output");
    call.live(fill);
    const han::Hatch* h = han::hatches.find(fill);
    // The row is read with find, so asking does not open it for a change.
    if (!han::is_kind(fill, ANN_SUBTYPE_AREA_FILL) || !h) call.fail(ANN_ERR_NOT_AREA_FILL, "%u is no area fill", fill);
    *material = h->fill, *scale = h->scale, *angle = h->angle, *third = h->third;
}

void ANN_FILL_set_parameters(unsigned int fill, int material, double scale, double angle, double third) {
    auto call = HOST_ENTRY(fill, material, scale, angle);
    call.live(fill);
    // The object is judged before the values, and the row is opened for editing after both, so a
    // refused call changes nothing.
    if (!han::is_kind(fill, ANN_SUBTYPE_AREA_FILL) || !han::hatches.find(fill))
        call.fail(ANN_ERR_NOT_AREA_FILL, "%u is no area fill", fill);
    if (material < 1 || material > ANN_FILL_MATERIALS) call.fail(ANN_ERR_FILL_MATERIAL, "material %d", material);
    // Catches zero, negative and NaN scales. An infinite one passes and is refused by the next
    // test with HOST_ERR_BAD_ARGUMENT.
    if (std::isnan(scale) || !(scale > 0)) call.fail(ANN_ERR_FILL_SCALE, "scale %g", scale);
    if (!std::isfinite(scale) || !std::isfinite(angle) || !std::isfinite(third))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a value that is not finite");
    han::Hatch& h = han::need_fill(call, fill);
    h.fill = material, h.scale = scale, h.angle = angle, h.third = third;
    // Cuts new lines to the loops already stored; the boundaries are not chained again.
    han::fill(h);
}

// Makes a hatch without boundaries, loops or lines. The caller then adds lines with
// ANN_XHATCH_write_line_to_db, parameters with es2581_, and display values with es2598_ and
// ANN_XHATCH_display.
unsigned int ES_create_drafting_entity(int type, int subtype, int mode) {
    auto call = HOST_ENTRY(type, subtype, mode);
    if (type != HOST_TYPE_NOTE ||
        (subtype != ANN_SUBTYPE_CROSSHATCH && subtype != ANN_SUBTYPE_AREA_FILL && subtype != ANN_SUBTYPE_SOLID_FILL) ||
        mode != 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "type %d subtype %d mode %d", type, subtype, mode);
    han::AnnotationSpec spec;
    spec.type = type, spec.subtype = subtype;
    const han::tag_t t = han::build(spec);
    han::Hatch h;
    h.subtype = subtype;
    h.ints[0] = han::kKindFromLines;
    h.words[0] = 1;
    han::hatches[t] = std::move(h);
    han::list(t);
    return t;
}

void ANN_XHATCH_write_line_to_db(unsigned int hatch, int first, int count, const double* starts, const double* ends) {
    auto call = HOST_ENTRY(hatch, first, count, starts);
    han::Hatch& h = han::need_hatch(call, hatch);
    if (first < 1 || count < 0 || count > 1000000) call.fail(HOST_ERR_BAD_ARGUMENT, "lines %d of %d", first, count);
    // With no lines to write the two arrays are not looked at, so they may be null.
    if (count == 0) return;
    han::need_finite(call, starts, 3 * count, "the first points");
    han::need_finite(call, ends, 3 * count, "the second points");
    const std::size_t last = static_cast<std::size_t>(first) + static_cast<std::size_t>(count) - 1;
    // The list grows but does not shrink, so lines may be written in several calls and in any
    // order. The shown and display counts are not touched.
    if (h.lines.size() < last) h.lines.resize(last, {0, 0, 0, 0, 0, 0});
    for (int i = 0; i < count; ++i) {
        auto& l = h.lines[static_cast<std::size_t>(first - 1 + i)];
        std::copy(starts + 3 * i, starts + 3 * i + 3, l.begin());
        std::copy(ends + 3 * i, ends + 3 * i + 3, l.begin() + 3);
    }
}

void es2581_(const unsigned int* hatch, const CMSG_t* material, const int ints[ANN_XHATCH_INTS],
             const double reals[ANN_XHATCH_REALS]) {
    auto call = HOST_ENTRY(hatch ? *hatch : 0, material, ints, reals);
    call.need(hatch, "the hatch"), call.need(material, "the material");
    call.need(ints, "the integer parameters"), call.need(reals, "the real parameters");
    han::Hatch& h = han::need_hatch(call, *hatch);
    // A negative length becomes 0 and a long one is cut to the maximum, the same limit that
    // read_section checks.
    const int n = std::clamp(material->length, 0, ANN_XHATCH_MATERIAL_MAX);
    h.material.assign(material->text, static_cast<std::size_t>(n));
    std::copy(ints, ints + ANN_XHATCH_INTS, h.ints.begin());
    // The parameters are stored as given. They do not drive fill, which works from the pattern and
    // the fill values.
    std::copy(reals, reals + ANN_XHATCH_REALS, h.reals.begin());
}

void es2681_(const unsigned int* hatch, CMSG_t* material, double* first, double* second) {
    auto call = HOST_ENTRY(hatch ? *hatch : 0, material, first, second);
    call.need(hatch, "the hatch"), call.need(material, "the material output");
    call.need(first, "the first value output"), call.need(second, "the second value output");
    call.live(*hatch);
    const han::Hatch* h = han::hatches.find(*hatch);
    // Area fills are refused here, though their rows have the same fields.
    if (!h || !(han::is_kind(*hatch, ANN_SUBTYPE_CROSSHATCH) || han::is_kind(*hatch, ANN_SUBTYPE_SOLID_FILL)))
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no crosshatch or solid fill", *hatch);
    material->length = static_cast<int>(h->material.size());
    // The text gets no closing zero; its end is given by the length alone.
    std::memcpy(material->text, h->material.data(), h->material.size());
    *first = h->reals[0], *second = h->reals[1];
}

void es2598_(const unsigned int* hatch, const int* from, const int* count, const int words[ANN_XHATCH_DISPLAY_WORDS]) {
    auto call = HOST_ENTRY(hatch ? *hatch : 0, from ? *from : 0, count ? *count : 0, words);
    call.need(hatch, "the hatch"), call.need(from, "the first line"), call.need(count, "the count");
    call.need(words, "the display words");
    han::Hatch& h = han::need_hatch(call, *hatch);
    // Here 0 is allowed as the first line, and the range is not compared with the lines stored.
    if (*from < 0 || *count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "lines %d of %d", *from, *count);
    h.display_from = *from, h.display_count = *count;
    std::copy(words, words + ANN_XHATCH_DISPLAY_WORDS, h.words.begin());
}

void ANN_XHATCH_ask_display(unsigned int hatch, int* from, int* count, int words[ANN_XHATCH_DISPLAY_WORDS]) {
    auto call = HOST_ENTRY(hatch, from, count, words);
    call.need(from, "the first line output"), call.need(count, "the count output"), call.need(words, "the words output");
    const han::Hatch& h = han::need_hatch(call, hatch);
    *from = h.display_from, *count = h.display_count;
    std::copy(h.words.begin(), h.words.end(), words);
}

void ANN_XHATCH_set_associative(unsigned int hatch, int associative) {
    auto call = HOST_ENTRY(hatch, associative);
    han::Hatch& h = han::need_hatch(call, hatch);
    // With 0, refill leaves the hatch alone and its lines stay as they are when the boundaries
    // change. Setting 1 again does not refill at once; that waits for an update.
    if (associative != 0 && associative != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "associativity %d", associative);
    h.associative = associative;
}

void ANN_XHATCH_display(unsigned int hatch, int color, int width, int n_lines) {
    auto call = HOST_ENTRY(hatch, color, width, n_lines);
    han::Hatch& h = han::need_hatch(call, hatch);
    // No more lines can be shown than are stored, so a hatch built line by line must have its
    // lines written before this call.
    if (color < 1 || color > 216 || width < 1 || width > 3 || n_lines < 0 ||
        static_cast<std::size_t>(n_lines) > h.lines.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "colour %d, width %d, %d lines", color, width, n_lines);
    h.color = color, h.width = width, h.shown = n_lines;
    // The integer parameters hold the colour and width a second time and are kept equal to the
    // row's own fields.
    h.ints[3] = color, h.ints[5] = width;
}

unsigned int ANN_ASSOC_ask_assoc_obj(unsigned int annotation, int index) {
    auto call = HOST_ENTRY(annotation, index);
    const host::objects::Object& o = call.live(annotation);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is of type %d, no annotation", annotation, o.type);
    unsigned int object = 0;
    // An index below 1 raises an error, while one with no association behind it gives 0, so a
    // caller can count up from 1 until it gets 0.
    if (!han::assoc_object(annotation, index, object)) {
        if (index < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "association %d", index);
        return 0;
    }
    return object;
}

}  // extern "C"
