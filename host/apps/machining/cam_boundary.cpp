// Manufacturing geometry of operations and geometry groups: boundaries and
// geometry lists (cam_geometry.h), kept by the owning object's tag in a
// TagTable (cam_geometry_store.h), so that undo rolls them back and an
// object's death drops them.
//
// Items keep their entities by tag and nothing of their shape: the
// generators' resolve_boundaries reads the edges and curves as they are
// then. An edge that an update split is followed to its pieces (they carry
// its identity); an item none of whose pieces lives raises
// BND_ERR_BAD_ENTITY there.
//
// Handles come from a counter kept in the model with the index of their
// owners (handles()); a handle is looked up through its owner's row, so a
// handle whose boundary or item was deleted, undone or died with its owner
// is of nothing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_geometry.h"
#include "host/apps/machining/cam_geometry_store.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/derived_curves.h"
#include "host/kernel/engine/kernel.h"
#include "host/numeric/curves.h"
#include "host/store/entities/entity_types.h"

namespace host::cam::geometry {

// The one table that holds the geometry of all owners, keyed by tag and built on first call. It is
// made with new and not deleted, so no destructor runs for it at exit, when other statics may
// still refer to it. The functions here read a row with find(), which gives null for an owner
// without geometry, change an existing row through edit(), and reach for operator[] where the
// owner may have no row yet.
TagTable<Geometry>& store() {
    static TagTable<Geometry>* const table = new TagTable<Geometry>("manufacturing geometry");
    return *table;
}

namespace {

// Calling store() in an initializer brings the table into being while the program loads, not at
// the first append. The value itself is of no use.
const bool geometry_registered = (store(), true);

using hostnum::curve_evaluate;
using hostnum::evaluator_type;

// Counter and owner index of the handles, kept as a value of the model and not as a plain static.
// Writers go through write() and readers through handles().
ModelValue<HandleIndex>& handle_state() { return model_value<HandleIndex>("manufacturing geometry handles"); }
const bool handles_registered = (handle_state(), true);

// Curves of a boundary from curves close and lie in one plane within this.
constexpr double kChainTolerance = 0.001;
// Chords of resolved items when the caller gives no tolerance.
constexpr double kDefaultChord = 0.01;

// ---- vectors ----

P3 v_sub(const P3& a, const P3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
P3 v_add(const P3& a, const P3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
P3 v_scale(const P3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double v_dot(const P3& a, const P3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P3 v_cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double v_len(const P3& a) { return std::sqrt(v_dot(a, a)); }
double v_dist(const P3& a, const P3& b) { return v_len(v_sub(a, b)); }
P3 v_of(const double d[3]) { return {d[0], d[1], d[2]}; }

// Accepts the lower bound itself, so a stock of 0 passes; NaN and infinities fail through
// isfinite.
bool finite_in(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
// Excludes the lower bound: a tolerance or depth of 0 fails here, where finite_in would let it
// pass.
bool finite_above(double v, double lo, double hi) { return std::isfinite(v) && v > lo && v <= hi; }
// The flags come from callers as bytes, so a value such as 2 is turned down and not read as true.
bool flag_ok(unsigned char f) { return f == 0 || f == 1; }

// ---- owners and kinds ----

// The class of a live tagged manufacturing object by pointer, 0 for any
// other pointer (never raises).
OM_class_t class_of_pointer(const void* object) {
    // The untagged test comes before the address lookup, and every refusal is answered with 0. The
    // BND_is_valid and CAMGEOM_is_valid queries count on that: class 0 fits no kind, so they
    // answer 0 for a foreign pointer where owner_of would raise.
    if (!object || is_untagged(object)) return 0;
    const objects::Object* o = objects::find_address(object);
    if (!o || !is_tagged_class(o->cls) || !find_row(o->tag)) return 0;
    return o->cls;
}

// An object that passed owner_of: its tag keys the store, its class decides which kinds it may
// carry.
struct Owner {
    tag_t tag;
    OM_class_t cls;
};

// The owner of geometry by pointer; raises as pointed, and
// HOST_ERR_WRONG_CLASS for an untagged object.
Owner owner_of(const Call& call, const void* object) {
    const Pointed p = pointed(call, object, false);
    if (p.tag == 0) call.fail(HOST_ERR_WRONG_CLASS, "the object carries no manufacturing geometry");
    return {p.tag, p.cls};
}

// Raises unless the class of the owner takes boundaries of this kind. The entry points call it
// right after owner_of, before they look at any geometry.
void need_boundary_kind(const Call& call, const Owner& o, int kind) {
    if (!boundary_kind_of_class(o.cls, kind))
        call.fail(HOST_ERR_BAD_ARGUMENT, "object %u carries no boundaries of kind %d", o.tag, kind);
}
void need_list_kind(const Call& call, const Owner& o, int kind) {
    if (!list_kind_of_class(o.cls, kind))
        call.fail(HOST_ERR_BAD_ARGUMENT, "object %u carries no geometry list of kind %d", o.tag, kind);
}

// ---- handles ----

// The owner of a handle and its geometry, while both are alive.
struct HandleOwner {
    tag_t owner;
    const Geometry* geometry;
};
// First step of every handle lookup. The index says which owner the handle was given to; the
// caller then searches that owner's geometry for it. An index entry alone proves nothing, since
// the delete functions below leave it in place.
std::optional<HandleOwner> owner_of_handle(std::uint32_t handle) {
    const auto& idx = handles().owner;
    // 0 stands for no handle and is sent to the not-found path without a lookup.
    const auto it = handle == 0 ? idx.end() : idx.find(handle);
    if (it == idx.end()) return std::nullopt;
    // The owner may have lost its row since the handle was made, and then the handle counts as
    // dead.
    const Geometry* g = store().find(it->second);
    if (!g) return std::nullopt;
    return HandleOwner{it->second, g};
}

// A place in the owner's list, not a pointer. The index holds only until that list is changed, so
// look the handle up again after an insert or erase.
struct FoundBoundary {
    tag_t owner;
    std::size_t index;
};
// Boundaries, boundary items and geometry items draw their handles from one counter, so a handle
// of another sort gets as far as the owner's row and is then simply not found among the
// boundaries.
std::optional<FoundBoundary> find_boundary(std::uint32_t handle) {
    const auto o = owner_of_handle(handle);
    if (!o) return std::nullopt;
    const Geometry* g = o->geometry;
    for (std::size_t i = 0; i < g->boundaries.size(); ++i)
        if (g->boundaries[i].handle == handle) return FoundBoundary{o->owner, i};
    return std::nullopt;
}
struct FoundItem {
    tag_t owner;
    std::size_t boundary;
    std::size_t index;
};
// Searches the items of every boundary of the owner, whatever its kind; the result needs both
// positions, as items live inside their boundary.
std::optional<FoundItem> find_boundary_item(std::uint32_t handle) {
    const auto o = owner_of_handle(handle);
    if (!o) return std::nullopt;
    const Geometry* g = o->geometry;
    for (std::size_t b = 0; b < g->boundaries.size(); ++b)
        for (std::size_t i = 0; i < g->boundaries[b].items.size(); ++i)
            if (g->boundaries[b].items[i].handle == handle) return FoundItem{o->owner, b, i};
    return std::nullopt;
}
struct FoundGeom {
    tag_t owner;
    std::size_t index;
};
std::optional<FoundGeom> find_geom_item(std::uint32_t handle) {
    const auto o = owner_of_handle(handle);
    if (!o) return std::nullopt;
    const Geometry* g = o->geometry;
    for (std::size_t i = 0; i < g->items.size(); ++i)
        if (g->items[i].handle == handle) return FoundGeom{o->owner, i};
    return std::nullopt;
}

// Raising form of find_boundary for the entry points: past this call the owner has a row and the
// index lies within its list, which is why callers use the result of store().find() without a null
// test.
FoundBoundary require_boundary(const Call& call, unsigned int handle) {
    const auto f = find_boundary(handle);
    if (!f) call.fail(BND_ERR_NO_HANDLE, "%u is no live boundary", handle);
    return *f;
}
FoundItem require_boundary_item(const Call& call, unsigned int handle) {
    const auto f = find_boundary_item(handle);
    if (!f) call.fail(BND_ERR_NO_HANDLE, "%u is no live boundary item", handle);
    return *f;
}
FoundGeom require_geom_item(const Call& call, unsigned int handle) {
    const auto f = find_geom_item(handle);
    if (!f) call.fail(BND_ERR_NO_HANDLE, "%u is no live geometry item", handle);
    return *f;
}

// A list of handles as an SM_alloc block (null for none).
void hand_out(const std::vector<std::uint32_t>& list, int* count, unsigned int** out) {
    *count = 0;
    *out = nullptr;
    // Both outputs were already set to the empty answer, so a caller gets count 0 and a null
    // pointer, not a block of no bytes.
    if (list.empty()) return;
    auto* block = static_cast<unsigned int*>(SM_alloc(list.size() * sizeof(unsigned int)));
    std::copy(list.begin(), list.end(), block);
    *out = block;
    *count = static_cast<int>(list.size());
}

// ---- entities ----

const objects::Object* live_object(tag_t t) { return t != 0 && objects::is_alive(t) ? objects::find(t) : nullptr; }
// This and the tests below go through live_object, so tag 0 and dead tags give false and need no
// check of their own in the callers.
bool is_face(tag_t t) {
    const objects::Object* o = live_object(t);
    return o && o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_FACE;
}
bool is_edge(tag_t t) {
    const objects::Object* o = live_object(t);
    return o && o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_EDGE;
}
bool is_body(tag_t t) {
    const objects::Object* o = live_object(t);
    return o && o->type == HOST_TYPE_SOLID && o->subtype == HOST_SUBTYPE_BODY;
}
// Free curves only; an edge is no curve here, and callers that take both ask is_edge as well.
bool is_curve(tag_t t) {
    const objects::Object* o = live_object(t);
    return o && (o->type == HOST_TYPE_LINE || o->type == HOST_TYPE_ARC || o->type == HOST_TYPE_CONIC ||
                 o->type == HOST_TYPE_SPLINE);
}
bool is_point(tag_t t) {
    const objects::Object* o = live_object(t);
    return o && o->type == HOST_TYPE_POINT;
}

// The surface type of a face object (4001 plane, 4002 cylinder ...), its
// point and outward normal; 0 for a face without a kernel face.
struct FaceData {
    int type = 0;
    P3 point{0, 0, 0};
    P3 normal{0, 0, 1};
};
// Answers type 0 when the face has no kernel face. The face append turns that into
// BND_ERR_BAD_ENTITY, and the floor and hole tests in CAMGEOM_append_items fail on it by comparing
// with 4001 and 4002.
FaceData face_data(tag_t face) {
    FaceData d;
    const int k = ES_solid_ask_fermalith_tag(face);
    if (k == 0) return d;
    double point[3], dir[3], r = 0, r2 = 0;
    int sense = 1;
    ZQ_FACE_ask_data(k, &d.type, point, dir, &r, &r2, &sense);
    d.point = v_of(point);
    // The kernel gives the direction of the surface, which may run against the face; a negative
    // sense turns it round. A surface direction of (0, 0, 1) with sense -1 gives (0, 0, -1).
    d.normal = v_scale(v_of(dir), sense < 0 ? -1.0 : 1.0);
    return d;
}

// A kernel list answered in an SM_alloc block, freed on the way out.
// The kernel's entities of class `cls` connected to `entity`. The kernel's
// block is freed here, not in a destructor: freeing may raise.
std::vector<int> kernel_list(const Call& call, int entity, int cls) {
    int* data = nullptr;
    int count = 0;
    const int rc = KI_idcoen_sm(entity, cls, &data, &count);
    std::vector<int> out;
    // Growing the vector can throw, and the kernel's block would then be lost, so it is freed
    // before the exception goes on.
    try {
        // A negative count is taken as 0, as it would otherwise make a range that ends before it
        // begins.
        if (rc == 0 && data) out.assign(data, data + std::max(count, 0));
    } catch (...) {
        SM_free(data);
        throw;
    }
    SM_free(data);
    // Raised only after the block is freed, because fail does not come back.
    if (rc != 0) call.fail(rc, "the kernel lists no entities of class %d of %d", cls, entity);
    return out;
}

// The start and end of an edge or curve as it runs.
struct Ends {
    P3 start, end;
};
// False when the entity carries no curve or an end cannot be evaluated; `out` may then be half
// filled and must not be used.
bool ends_of(tag_t t, Ends& out) {
    const auto rec = host::kernel::curvefeat::curve_record(t);
    if (!rec) return false;
    const curve_struct& c = rec->record();
    double p[3];
    if (curve_evaluate(c, 0, c.start, p, nullptr) != hostnum::CurveError::ok) return false;
    out.start = v_of(p);
    // span is a length of parameter and not the end value: a start of 2 and a span of 3 end at 5.
    if (curve_evaluate(c, 0, c.start + c.span, p, nullptr) != hostnum::CurveError::ok) return false;
    out.end = v_of(p);
    return true;
}

// The polyline of an edge or curve from its start to its end, every chord
// within `tolerance` of the curve.
void divide(const curve_struct& c, double t0, const P3& p0, double t1, const P3& p1, double tolerance, int depth,
            std::vector<P3>& out) {
    // Only the middle of the parameter range is tested. An S-shaped piece can cross its chord just
    // there and pass as straight, which is why polyline cuts the curve into first pieces before
    // calling this.
    const double tm = 0.5 * (t0 + t1);
    double m[3];
    curve_evaluate(c, 0, tm, m, nullptr);
    const P3 pm = v_of(m);
    const P3 chord = v_sub(p1, p0);
    const double len = v_len(chord);
    double off;
    // With both ends at one point the chord has no direction and the division below would fail, so
    // the plain distance from that point to the middle is taken.
    if (len < 1e-12) off = v_dist(pm, p0);
    else off = v_len(v_cross(v_sub(pm, p0), chord)) / len;
    // The depth limit ends the recursion where the tolerance cannot be met; one first piece gives
    // at most 2^16 = 65536 chords. For a circle of radius 10 evenly parametrized, a first piece of
    // 45 degrees is off by 0.76; with tolerance 0.01 four halvings bring it to 0.003, so the full
    // circle gets 8 * 16 = 128 chords.
    if (depth < 16 && off > tolerance) {
        divide(c, t0, p0, tm, pm, tolerance, depth + 1, out);
        divide(c, tm, pm, t1, p1, tolerance, depth + 1, out);
        return;
    }
    // Only the end of each accepted chord is added. Its start is the end of the chord before, or
    // the first point that polyline put in, so no point is doubled.
    out.push_back(p1);
}
// Raises BND_ERR_BAD_ENTITY for an entity without a curve or with ends that cannot be evaluated.
// The result holds at least two points, so chain_up may take front() and back() of any item made
// from it.
std::vector<P3> polyline(const Call& call, tag_t t, double tolerance) {
    const auto rec = host::kernel::curvefeat::curve_record(t);
    if (!rec) call.fail(BND_ERR_BAD_ENTITY, "entity %u carries no curve", t);
    const curve_struct& c = rec->record();
    const double t0 = c.start, t1 = c.start + c.span;
    double a[3], b[3];
    if (curve_evaluate(c, 0, t0, a, nullptr) != hostnum::CurveError::ok ||
        curve_evaluate(c, 0, t1, b, nullptr) != hostnum::CurveError::ok)
        call.fail(BND_ERR_BAD_ENTITY, "the curve of entity %u cannot be evaluated", t);
    std::vector<P3> out{v_of(a)};
    // A line is exact with its two ends and skips the division.
    if (evaluator_type(c) == EVAL_LINE) {
        out.push_back(v_of(b));
        return out;
    }
    // Even first pieces, so that no bulge between chord ends goes unseen (a
    // closed curve's ends meet), then halves wherever the middle is off.
    constexpr int kFirst = 8;
    P3 prev = out.front();
    double tp = t0;
    for (int i = 1; i <= kFirst; ++i) {
        const double ti = t0 + (t1 - t0) * i / kFirst;
        double q[3];
        curve_evaluate(c, 0, ti, q, nullptr);
        divide(c, tp, prev, ti, v_of(q), tolerance, 0, out);
        prev = v_of(q);
        tp = ti;
    }
    return out;
}

// The live entities that carry an item's entity now: an edge's pieces
// (itself when it was not split), a live curve itself.
std::vector<tag_t> live_pieces(tag_t entity) {
    // A curve cannot be split the way an edge can, so it stands for itself as long as it lives.
    if (is_curve(entity)) return {entity};
    // Looked up with find and not with live_object: whether anything of the edge is left is for
    // PX_ask_split_edges to say. An empty result tells resolve_boundaries that the entity is gone.
    const objects::Object* o = objects::find(entity);
    if (!o || o->type != HOST_TYPE_SOLID || o->subtype != HOST_SUBTYPE_EDGE) return {};
    int n = 0;
    unsigned int* pieces = nullptr;
    PX_ask_split_edges(entity, &n, &pieces);
    std::vector<tag_t> out;
    // Same care as in kernel_list: the block is freed on both ways out, since the copy may throw.
    try {
        if (pieces) out.assign(pieces, pieces + std::max(n, 0));
    } catch (...) {
        SM_free(pieces);
        throw;
    }
    if (pieces) SM_free(pieces);
    return out;
}

// Sorts items into one chain end to end (each item turned to run on from
// the one before); the first item keeps its place.
void chain_up(std::vector<ResolvedItem>& items) {
    if (items.size() < 2) return;
    auto reverse_item = [](ResolvedItem& it) { std::reverse(it.points.begin(), it.points.end()); };
    // The first item runs toward the nearest end of another.
    {
        // The first item has no predecessor to turn it, so its direction is chosen by which of its
        // ends lies nearer to an end of any other item. On a tie, the usual case in a closed
        // chain, it stays as it is.
        double to_end = std::numeric_limits<double>::infinity(), to_start = to_end;
        for (std::size_t j = 1; j < items.size(); ++j) {
            for (const P3& e : {items[j].points.front(), items[j].points.back()}) {
                to_end = std::min(to_end, v_dist(items[0].points.back(), e));
                to_start = std::min(to_start, v_dist(items[0].points.front(), e));
            }
        }
        if (to_start < to_end) reverse_item(items[0]);
    }
    // Picks for each place the remaining item with the end nearest to the tail so far, without any
    // tolerance, so a gap goes through unnoticed. Take (0,0)-(1,0), (1,1)-(1,0), (1,1)-(0,0): from
    // tail (1,0) the second item matches with its back and is flipped to end at (1,1), where the
    // third begins.
    for (std::size_t i = 1; i < items.size(); ++i) {
        const P3 tail = items[i - 1].points.back();
        std::size_t best = i;
        bool flip = false;
        double best_d = std::numeric_limits<double>::infinity();
        for (std::size_t j = i; j < items.size(); ++j) {
            const double ds = v_dist(tail, items[j].points.front());
            const double de = v_dist(tail, items[j].points.back());
            // The strict comparisons let the earlier item, and its given direction, win on equal
            // distance, so the result depends only on the order of the input.
            if (ds < best_d) best_d = ds, best = j, flip = false;
            if (de < best_d) best_d = de, best = j, flip = true;
        }
        std::swap(items[i], items[best]);
        if (flip) reverse_item(items[i]);
    }
}

// Twice the area vector of a chain (Newell's sum).
P3 area_vector(const std::vector<ResolvedItem>& items) {
    // All points of the chain in running order, with a joint that coincides exactly taken once.
    // Items must be chained before, or the sum describes some other polygon.
    std::vector<P3> pts;
    for (const ResolvedItem& it : items)
        for (const P3& p : it.points)
            if (pts.empty() || v_dist(pts.back(), p) > 0) pts.push_back(p);
    P3 n{0, 0, 0};
    // The modulo closes the polygon from the last point to the first. A unit square run
    // counterclockwise in the XY plane gives (0, 0, 2), twice its area along its normal; run
    // clockwise it gives (0, 0, -2).
    for (std::size_t i = 0; i < pts.size(); ++i) n = v_add(n, v_cross(pts[i], pts[(i + 1) % pts.size()]));
    return n;
}

// Turns the chain to run counterclockwise about the normal (ccw) or
// clockwise.
void orient(std::vector<ResolvedItem>& items, const P3& normal, bool ccw) {
    const double s = v_dot(area_vector(items), normal);
    // A chain of zero area counts as counterclockwise; it has no direction of its own, and the
    // answer only has to be the same each time.
    if ((s >= 0) == ccw) return;
    // Both the order of the items and the points of each must be turned. With only one of them
    // reversed, the end of an item would no longer meet the start of the next.
    std::reverse(items.begin(), items.end());
    for (ResolvedItem& it : items) std::reverse(it.points.begin(), it.points.end());
}

// The unit vector along n, scaled first so that no square overflows or
// vanishes (a normal of 1e200 or of 1e-200 is a direction as well);
// false for a zero vector.
bool unit_of(const double n[3], P3& out) {
    // Dividing by the largest component first keeps the squares in v_len near 1. For (3e200, 0,
    // 4e200) m is 4e200, the scaled vector (0.75, 0, 1) has length 1.25, and the result is (0.6,
    // 0, 0.8).
    const double m = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
    if (!(m > 0) || !std::isfinite(m)) return false;
    const P3 s{n[0] / m, n[1] / m, n[2] / m};
    out = v_scale(s, 1.0 / v_len(s));
    return true;
}

// The boundary data's ranges (application data apart).
void check_boundary_data(const Call& call, const BND_boundary_data_t& d) {
    if (d.material_side != BND_MATERIAL_INSIDE && d.material_side != BND_MATERIAL_OUTSIDE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "material side %d", d.material_side);
    if (d.plane_type != BND_PLANE_OWN && d.plane_type != BND_PLANE_USER)
        call.fail(HOST_ERR_BAD_ARGUMENT, "plane type %d", d.plane_type);
    // Origin and normal are read only for a user plane; with BND_PLANE_OWN the caller may leave
    // them unset.
    if (d.plane_type == BND_PLANE_USER) {
        // Tested before unit_of, which tells zero from nonzero but is not meant to sort out NaN in
        // single components.
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(d.origin[i]) || !std::isfinite(d.normal[i]))
                call.fail(HOST_ERR_BAD_ARGUMENT, "the plane's origin or normal is no number");
        P3 unit;
        if (!unit_of(d.normal, unit)) call.fail(HOST_ERR_BAD_ARGUMENT, "the plane's normal is zero");
    }
    if (d.tool_position < BND_TOOL_ON || d.tool_position > BND_TOOL_PAST)
        call.fail(HOST_ERR_BAD_ARGUMENT, "tool position %d", d.tool_position);
    if (!finite_in(d.stock, 0, 1000)) call.fail(HOST_ERR_BAD_ARGUMENT, "stock %g (0 to 1000)", d.stock);
    if (!flag_ok(d.ignore_islands)) call.fail(HOST_ERR_BAD_ARGUMENT, "ignore_islands %d", d.ignore_islands);
    if (d.app_data && !app_data_ok(*d.app_data))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the boundary's application data is out of range");
}

// Expects data that passed check_boundary_data. The boundary has neither handle nor items yet: the
// append functions add the items and store_boundary gives out the handles. With BND_PLANE_OWN the
// plane is left for set_own_plane.
Boundary boundary_from_data(int kind, const BND_boundary_data_t& d) {
    Boundary b;
    b.kind = kind;
    b.material_side = d.material_side;
    b.plane_type = d.plane_type;
    if (d.plane_type == BND_PLANE_USER) {
        std::memcpy(b.origin, d.origin, sizeof b.origin);
        P3 u{0, 0, 1};
        unit_of(d.normal, u);  // checked by check_boundary_data
        // The normal is kept as a unit vector, since resolve_boundaries projects along it without
        // dividing by its length. A given (0, 0, 5) is stored, and later answered, as (0, 0, 1).
        std::copy(u.begin(), u.end(), b.normal);
    }
    b.tool_position = d.tool_position;
    b.stock = d.stock;
    b.ignore_islands = d.ignore_islands != 0;
    // The application data is copied by value, so the caller's block need not outlive the append.
    if (d.app_data) {
        b.has_app = true;
        b.app = *d.app_data;
    }
    return b;
}

// A boundary on its own plane keeps the plane it had when appended (its
// face's, its curves'): the data answered, and the side its normal takes
// when the boundary is resolved.
void set_own_plane(Boundary& b, const P3& origin, const P3& normal) {
    // A normal too short to give a direction is replaced by +Z, so the stored normal has unit
    // length in either case.
    const double len = v_len(normal);
    const P3 n = len > 1e-12 ? v_scale(normal, 1.0 / len) : P3{0, 0, 1};
    std::copy(origin.begin(), origin.end(), b.origin);
    std::copy(n.begin(), n.end(), b.normal);
}

// Stores a boundary under new handles.
std::uint32_t store_boundary(const Call& call, tag_t owner, Boundary b) {
    // All handles are drawn before the store is touched: new_handle raises when none are left, and
    // then no half-numbered boundary is in the list. Numbers run on from the counter, so with the
    // last handle at 10 a boundary of four items gets 11 and its items 12 to 15.
    b.handle = new_handle(call, owner);
    for (BoundaryItem& it : b.items) it.handle = new_handle(call, owner);
    note_operation_edit(owner);
    const std::uint32_t h = b.handle;
    store()[owner].boundaries.push_back(std::move(b));
    return h;
}

// The objects whose geometry an object uses, nearest first: itself, then
// (an operation) its group in the geometry view and that group's parents,
// as long as they are geometry groups.
std::vector<tag_t> lookup_chain(tag_t object) {
    std::vector<tag_t> out;
    const objects::Object* o = objects::find(object);
    const Row* row = find_row(object);
    // An object without a row gives an empty chain, hence no source and an empty result in
    // resolve_boundaries and resolve_items.
    if (!o || !row) return out;
    out.push_back(object);
    const OM_class_t ncgeom = classes().ncgeom;
    tag_t next = 0;
    // An operation enters the tree by its place in the geometry view, while a group goes on by its
    // parent. An operation in group A, whose parent is group B, gives operation, A, B.
    if (is_operation_class(o->cls)) next = row->views[static_cast<std::size_t>(CAM_VIEW_GEOMETRY)];
    else if (objects::is_subclass(o->cls, ncgeom)) next = row->parent;
    while (next != 0 && out.size() < 100000) {
        const objects::Object* g = objects::find(next);
        const Row* gr = find_row(next);
        if (!g || !gr || !objects::is_subclass(g->cls, ncgeom)) break;
        // A tag met before means the parents run in a circle; the walk stops there and keeps what
        // it has.
        if (std::find(out.begin(), out.end(), next) != out.end()) break;
        out.push_back(next);
        next = gr->parent;
    }
    return out;
}

// The object of the chain whose boundaries (lists) of the kind are used.
tag_t boundary_source(tag_t object, int kind) {
    // The nearest object with at least one boundary of the kind supplies all of them; nothing is
    // merged. One part boundary on an operation therefore hides every part boundary of its groups,
    // while its check boundaries still come from a group when it has none itself.
    for (tag_t t : lookup_chain(object)) {
        const Geometry* g = store().find(t);
        if (g && std::any_of(g->boundaries.begin(), g->boundaries.end(), [&](const Boundary& b) { return b.kind == kind; }))
            return t;
    }
    return 0;
}
// Same rule as boundary_source, applied to the geometry lists. The two are searched apart, so
// boundaries of a kind on an operation do not hide a group's list of that kind.
tag_t list_source(tag_t object, int kind) {
    for (tag_t t : lookup_chain(object)) {
        const Geometry* g = store().find(t);
        if (g && std::any_of(g->items.begin(), g->items.end(), [&](const GeomItem& i) { return i.kind == kind; }))
            return t;
    }
    return 0;
}

}  // namespace

const HandleIndex& handles() { return handle_state().read(); }

// Raises when the counter has reached its end and does not wrap round, so a number given out under
// this counter is not given to a second object and an old handle cannot come to mean something
// new.
std::uint32_t new_handle(const Call& call, tag_t owner) {
    if (handles().last == 0xFFFFFFFFu) call.fail(HOST_ERR_INTERNAL, "no manufacturing geometry handles are left");
    HandleIndex& idx = handle_state().write();
    const std::uint32_t h = ++idx.last;
    idx.owner[h] = owner;
    return h;
}

// Looks in all three places because they share one number space. A handle whose object was deleted
// counts as free here even though the index still knows it.
bool handle_in_use(std::uint32_t handle) {
    return find_boundary(handle) || find_boundary_item(handle) || find_geom_item(handle);
}

// Gives `owner` the wanted handle if it is free, else a new one, and returns what was used;
// callers must store the returned value. It does not raise: 0 is the answer when a new number is
// needed and the counter is at its end.
std::uint32_t take_handle(std::uint32_t handle, tag_t owner) {
    HandleIndex& idx = handle_state().write();
    if (handle == 0 || handle_in_use(handle)) {
        if (idx.last == 0xFFFFFFFFu) return 0;
        handle = ++idx.last;
    }
    // The counter is pushed past a handle taken from outside, so that new_handle cannot give it
    // out again. With last at 7, taking 12 sets last to 12 and the next new handle is 13.
    idx.last = std::max(idx.last, handle);
    idx.owner[handle] = owner;
    return handle;
}

// Operations take kinds up to CAM_GEOM_TRIM, geometry groups only up to CAM_GEOM_CHECK, so a trim
// boundary always belongs to the operation itself. The test is by range and depends on the order
// of the CAM_GEOM values.
bool boundary_kind_of_class(OM_class_t cls, int kind) {
    // Class 0 is what class_of_pointer answers for a foreign pointer; it must not reach the
    // subclass test.
    if (cls <= 0) return false;
    if (is_operation_class(cls)) return kind >= CAM_GEOM_PART && kind <= CAM_GEOM_TRIM;
    if (objects::is_subclass(cls, classes().ncgeom)) return kind >= CAM_GEOM_PART && kind <= CAM_GEOM_CHECK;
    return false;
}

// Lists differ from boundaries in the kinds an operation has beyond the common range: floor and
// holes here, up to trim there. Groups take the same range in both.
bool list_kind_of_class(OM_class_t cls, int kind) {
    if (cls <= 0) return false;
    if (is_operation_class(cls))
        return (kind >= CAM_GEOM_PART && kind <= CAM_GEOM_CHECK) || kind == CAM_GEOM_FLOOR || kind == CAM_GEOM_HOLES;
    if (objects::is_subclass(cls, classes().ncgeom)) return kind >= CAM_GEOM_PART && kind <= CAM_GEOM_CHECK;
    return false;
}

// A value is checked only when its flag is set, so fields the caller marked as absent may hold
// anything.
bool app_data_ok(const BND_app_data_t& d) {
    if (!flag_ok(d.has_stock) || !flag_ok(d.has_tool_position) || !flag_ok(d.has_tolerances)) return false;
    if (d.has_stock && !finite_in(d.stock, 0, 1000)) return false;
    if (d.has_tool_position && (d.tool_position < BND_TOOL_ON || d.tool_position > BND_TOOL_PAST)) return false;
    // Zero is refused because item_chord may hand these values to polyline as the chord tolerance;
    // at 0 nearly every piece of a curved edge would be halved down to the depth limit.
    if (d.has_tolerances && (!finite_above(d.intol, 0, 10) || !finite_above(d.outtol, 0, 10))) return false;
    return true;
}

// A depth has meaning for holes only, so it is refused for other kinds and not ignored.
bool geom_app_data_ok(const CAMGEOM_app_data_t& d, int kind) {
    if (!flag_ok(d.has_depth)) return false;
    if (d.has_depth && (kind != CAM_GEOM_HOLES || !finite_above(d.depth, 0, 10000))) return false;
    return true;
}

// Adds to what `to` already has and replaces nothing. Copied entities keep their tags, while every
// boundary and item gets a handle of its own, as a handle may belong to one owner only.
void copy_geometry(const Call& call, tag_t from, tag_t to) {
    const Geometry* g = store().find(from);
    if (!g || g->empty()) return;
    // The handles are changed in a copy, which leaves the source untouched and needs nothing more
    // from `g` once store()[to] may have added a row.
    Geometry copy = *g;
    for (Boundary& b : copy.boundaries) {
        b.handle = new_handle(call, to);
        for (BoundaryItem& it : b.items) it.handle = new_handle(call, to);
    }
    for (GeomItem& it : copy.items) it.handle = new_handle(call, to);
    Geometry& dest = store()[to];
    dest.boundaries.insert(dest.boundaries.end(), copy.boundaries.begin(), copy.boundaries.end());
    dest.items.insert(dest.items.end(), copy.items.begin(), copy.items.end());
}

// The chord an item is divided within: the generator's, or the smaller
// tolerance of the item's application data (else its boundary's) when
// that is smaller.
double item_chord(double chord, const Boundary& b, const BoundaryItem& it) {
    // The item's tolerances replace the boundary's as a pair, even when they are wider. With chord
    // 0.01, an item with 0.05 and 0.05 on a boundary with 0.001 is divided within 0.01; without
    // its own tolerances it would get 0.001.
    const BND_app_data_t* a = it.has_app && it.app.has_tolerances  ? &it.app
                              : b.has_app && b.app.has_tolerances ? &b.app
                                                                   : nullptr;
    return a ? std::min({chord, a->intol, a->outtol}) : chord;
}

// Takes the boundaries from the nearest object that has the kind, turns each item into points,
// chains every loop, finds the plane, drops the points into it and sets the running direction.
// These steps depend on each other in that order. A source that does not exist gives an empty
// list, but one dead entity raises for the whole call.
std::vector<ResolvedBoundary> resolve_boundaries(const Call& call, unsigned int object, int kind, double tolerance) {
    // Zero, negative, NaN and infinite tolerances all mean the default chord.
    const double chord = std::isfinite(tolerance) && tolerance > 0 ? tolerance : kDefaultChord;
    std::vector<ResolvedBoundary> out;
    const tag_t source = boundary_source(object, kind);
    if (source == 0) return out;
    const Geometry g = *store().find(source);  // a copy: reading entities may not change it, but stay safe
    for (const Boundary& b : g.boundaries) {
        if (b.kind != kind) continue;
        ResolvedBoundary r;
        r.handle = b.handle;
        r.material_side = b.material_side;
        int loops = 0;
        // Island numbers start at 1 and 0 is the outer loop, so groups[0] is always there and one
        // more place than the highest number is needed.
        for (const BoundaryItem& it : b.items) loops = std::max(loops, it.island);
        std::vector<std::vector<ResolvedItem>> groups(static_cast<std::size_t>(loops) + 1);
        std::unordered_set<tag_t> taken;  // a piece stands once, for the first item it carries
        for (const BoundaryItem& it : b.items) {
            const std::vector<tag_t> pieces = live_pieces(it.entity);
            if (pieces.empty())
                call.fail(BND_ERR_BAD_ENTITY, "entity %u of boundary %u is gone from the model", it.entity, b.handle);
            for (tag_t piece : pieces) {
                if (!taken.insert(piece).second) continue;
                ResolvedItem ri;
                ri.entity = piece;
                ri.points = polyline(call, piece, item_chord(chord, b, it));
                // The most specific setting wins: the item's application data, then the
                // boundary's, then the boundary's own data. Each value is looked for by itself, so
                // an item may bring its own stock and still take its tool position from the
                // boundary.
                ri.tool_position = it.has_app && it.app.has_tool_position  ? it.app.tool_position
                                   : b.has_app && b.app.has_tool_position ? b.app.tool_position
                                                                          : b.tool_position;
                ri.stock = it.has_app && it.app.has_stock  ? it.app.stock
                           : b.has_app && b.app.has_stock ? b.app.stock
                                                          : b.stock;
                groups[static_cast<std::size_t>(it.island)].push_back(std::move(ri));
            }
        }
        // Has to come before area_vector and orient, which read the items as one polygon run end
        // to end. It also puts in place the pieces of a split edge, in whatever order they were
        // listed.
        for (auto& grp : groups) chain_up(grp);
        // The plane.
        if (b.plane_type == BND_PLANE_USER) {
            r.origin = v_of(b.origin);
            r.normal = v_of(b.normal);
        } else {
            // The plane kept at append time only tells the side. The direction is taken anew from
            // the outer loop, so the plane follows edges that have moved or tilted since.
            const P3 hint = v_of(b.normal);
            P3 n = area_vector(groups[0]);
            // A chain without area, such as one running back along itself, gives no direction; the
            // kept normal is used then, and +Z if that is missing too. This also keeps the
            // division by v_len(n) away from zero.
            if (v_len(n) < 1e-12) n = v_len(hint) > 1e-12 ? hint : P3{0, 0, 1};
            // The area vector points up or down depending on how the edges happened to be chained.
            // Turning it to the kept side gives the same normal each time: a chain that came out
            // clockwise about +Z with hint +Z still gets +Z.
            if (v_dot(n, hint) < 0) n = v_scale(n, -1.0);
            r.normal = v_scale(n, 1.0 / v_len(n));
            P3 sum{0, 0, 0};
            std::size_t count = 0;
            for (const ResolvedItem& it : groups[0])
                for (const P3& p : it.points) sum = v_add(sum, p), ++count;
            // The mean of the outer loop's points. For points that are slightly off one plane this
            // lays the plane through their middle and not through any one of them.
            r.origin = count ? v_scale(sum, 1.0 / static_cast<double>(count)) : P3{0, 0, 0};
        }
        // Everything into the plane, along its normal.
        for (auto& grp : groups)
            for (ResolvedItem& it : grp)
                for (P3& p : it.points) p = v_sub(p, v_scale(r.normal, v_dot(v_sub(p, r.origin), r.normal)));
        // The outer loop runs counterclockwise about the normal and the islands clockwise, so that
        // the enclosed area lies to the left of the path in both. It is done after the normal is
        // settled, since the direction is measured against it.
        orient(groups[0], r.normal, true);
        r.chain = std::move(groups[0]);
        for (std::size_t i = 1; i < groups.size(); ++i) {
            // An island stays empty when each of its pieces was already taken by an earlier item.
            // Islands are therefore numbered anew in the result, and their places need not match
            // the stored numbers.
            if (groups[i].empty()) continue;
            orient(groups[i], r.normal, false);
            r.islands.push_back(std::move(groups[i]));
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Unlike resolve_boundaries this passes over dead entities without raising, so the result may be
// shorter than the list, even empty. The handle goes with each entry to lead back to the stored
// item.
std::vector<ResolvedGeomItem> resolve_items(unsigned int object, int kind) {
    std::vector<ResolvedGeomItem> out;
    const tag_t source = list_source(object, kind);
    if (source == 0) return out;
    // list_source found an item in this row, so it exists and the pointer needs no test.
    for (const GeomItem& it : store().find(source)->items) {
        if (it.kind != kind || !live_object(it.entity)) continue;
        ResolvedGeomItem r;
        r.item = it.handle;
        r.entity = it.entity;
        r.has_depth = it.has_app && it.app.has_depth;
        r.depth = r.has_depth ? it.app.depth : 0;
        out.push_back(r);
    }
    return out;
}

// A body is listed once, at its first appearance, even if it is given itself and also by several
// of its faces: body B, then two faces of B, gives just B.
std::vector<unsigned int> part_bodies(unsigned int object) {
    std::vector<unsigned int> out;
    for (const ResolvedGeomItem& it : resolve_items(object, CAM_GEOM_PART)) {
        tag_t body = 0;
        if (is_body(it.entity)) body = it.entity;
        else if (is_face(it.entity)) body = ES_solid_ask_body(it.entity);
        if (body != 0 && std::find(out.begin(), out.end(), body) == out.end()) out.push_back(body);
    }
    return out;
}

}  // namespace host::cam::geometry

namespace hg = host::cam::geometry;
namespace hcam = host::cam;

extern "C" {

// Answers 0 or 1 for any pointer and raises no class error, so a caller can ask before an append,
// which does raise.
int BND_is_valid_object_and_type(void* object, int kind) {
    HOST_ENTRY(object, kind);
    return hg::boundary_kind_of_class(hg::class_of_pointer(object), kind) ? 1 : 0;
}

int CAMGEOM_is_valid_object_and_type(void* object, int kind) {
    HOST_ENTRY(object, kind);
    return hg::list_kind_of_class(hg::class_of_pointer(object), kind) ? 1 : 0;
}

int BND_is_valid_boundary_app_data(void* object, int kind, const BND_app_data_t* data) {
    HOST_ENTRY(object, kind, data);
    if (!hg::boundary_kind_of_class(hg::class_of_pointer(object), kind)) return 0;
    // No application data is valid as well, since null means none in the set functions; but only
    // after the object and kind have passed.
    return !data || hg::app_data_ok(*data) ? 1 : 0;
}

int BND_is_valid_item_app_data(void* object, int kind, const BND_app_data_t* data) {
    HOST_ENTRY(object, kind, data);
    if (!hg::boundary_kind_of_class(hg::class_of_pointer(object), kind)) return 0;
    return !data || hg::app_data_ok(*data) ? 1 : 0;
}

int CAMGEOM_is_valid_item_app_data(void* object, int kind, const CAMGEOM_app_data_t* data) {
    HOST_ENTRY(object, kind, data);
    if (!hg::list_kind_of_class(hg::class_of_pointer(object), kind)) return 0;
    return !data || hg::geom_app_data_ok(*data, kind) ? 1 : 0;
}

// Reads the loops of a planar face into items, the outer loop as island 0 and the inner ones from
// 1 up. Wrong arguments are raised, while unsuitable entities are mostly answered as
// BND_ERR_BAD_ENTITY. Nothing is stored before the last check has passed, so a failure leaves the
// object as it was.
int BND_append_bnd_from_face(void* object, int kind, unsigned int face, const BND_boundary_data_t* data) {
    auto call = HOST_ENTRY(object, kind, face, data);
    int status;
    if (call.status(status)) return status;
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_boundary_kind(call, o, kind);
    call.need(data, "the boundary data");
    hg::check_boundary_data(call, *data);
    if (!hg::is_face(face)) return BND_ERR_BAD_ENTITY;
    const hg::FaceData fd = hg::face_data(face);
    if (fd.type == 0) return BND_ERR_BAD_ENTITY;
    if (fd.type != 4001) call.fail(BND_ERR_FACE_NOT_PLANAR, "face %u is not planar", face);
    const int k = ES_solid_ask_fermalith_tag(face);
    std::vector<int> loops = hg::kernel_list(call, k, 5003);
    std::vector<hg::tag_t> outer;
    std::vector<std::vector<hg::tag_t>> inner;
    int outers = 0;
    for (int loop : loops) {
        int type = 0, ifail = 0;
        KI_enloty(&loop, &type, &ifail);
        // 5402 is taken as the outer loop and 5401 as an inner one; a face with any other loop
        // type is refused as a whole.
        if (ifail != 0 || (type != 5401 && type != 5402)) return BND_ERR_BAD_ENTITY;
        std::vector<int> edges = hg::kernel_list(call, loop, 5002);
        std::vector<hg::tag_t> objs;
        for (int edge : edges) {
            unsigned int obj = 0;
            pxlook_(&edge, &obj);
            // An edge without an object has no tag to keep, and the boundary could not be closed
            // without it.
            if (obj == 0) return BND_ERR_BAD_ENTITY;
            objs.push_back(obj);
        }
        // A loop without edges is passed over before it is counted. If it was the outer one,
        // outers stays 0 and the face is refused below.
        if (objs.empty()) continue;
        if (type == 5402) {
            ++outers;
            outer = std::move(objs);
        } else {
            inner.push_back(std::move(objs));
        }
    }
    // With no outer loop, or with several, it would be undecided which edges are island 0.
    if (outers != 1) return BND_ERR_BAD_ENTITY;
    hg::Boundary b = hg::boundary_from_data(kind, *data);
    b.face = face;
    if (b.plane_type == BND_PLANE_OWN) hg::set_own_plane(b, fd.point, fd.normal);
    // The leading 0 is the handle, filled in by store_boundary.
    for (hg::tag_t e : outer) b.items.push_back({0, e, 0, false, {}});
    // Inner loops left out here are not stored at all, so the flag takes effect at append time and
    // resolve_boundaries need not look at it.
    if (!b.ignore_islands) {
        int island = 0;
        for (const auto& loop : inner) {
            ++island;
            for (hg::tag_t e : loop) b.items.push_back({0, e, island, false, {}});
        }
    }
    hg::store_boundary(call, o.tag, std::move(b));
    return 0;
}

int BND_append_bnd_from_curve(void* object, int kind, int count, const unsigned int curves[],
                              const BND_boundary_data_t* data, BND_app_data_t* const item_data[]) {
    auto call = HOST_ENTRY(object, kind, count, curves);
    int status;
    if (call.status(status)) return status;
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_boundary_kind(call, o, kind);
    call.need(data, "the boundary data");
    hg::check_boundary_data(call, *data);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    // Zero curves are an error here, unlike the empty list that CAMGEOM_append_items accepts.
    if (count == 0) call.fail(BND_ERR_OPEN_CHAIN, "a boundary of no curves is no closed chain");
    call.need(curves, "the curves");
    std::vector<hg::tag_t> list(curves, curves + count);
    if (item_data)
        for (int i = 0; i < count; ++i)
            if (item_data[i] && !hg::app_data_ok(*item_data[i]))
                call.fail(HOST_ERR_BAD_ARGUMENT, "the application data of item %d is out of range", i);
    for (hg::tag_t c : list) {
        hg::Ends e;
        // Having proved that the ends of each curve can be had, the closing test below may call
        // ends_of without looking at its result.
        if (!(hg::is_curve(c) || hg::is_edge(c)) || !hg::ends_of(c, e)) return BND_ERR_BAD_ENTITY;
    }
    {
        // Sorting brings equal tags together. It is done on a copy because `list` must keep the
        // caller's order, by which item_data is matched.
        std::vector<hg::tag_t> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            call.fail(BND_ERR_OPEN_CHAIN, "a curve is given twice");
    }
    const auto chains = host::kernel::curvefeat::chains(call, list, hg::kChainTolerance);
    // Curves that fall into separate groups are refused here; a single chain may still be open,
    // which the next step tests.
    if (chains.size() != 1) call.fail(BND_ERR_OPEN_CHAIN, "the curves make %zu chains", chains.size());
    // The chain's ends meet.
    {
        // Each curve is reduced to its two ends, which is all chain_up looks at, so the curves
        // need not be divided into points for this.
        std::vector<hg::ResolvedItem> ends;
        for (hg::tag_t c : chains[0]) {
            hg::Ends e;
            hg::ends_of(c, e);
            hg::ResolvedItem it;
            it.points = {e.start, e.end};
            ends.push_back(std::move(it));
        }
        hg::chain_up(ends);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const hg::P3& tail = ends[i].points.back();
            // The modulo compares the last tail with the first head. Three sides of a unit square
            // pass at both joints and fail there, open by 1. A single circle is compared with
            // itself and passes; a single line fails by its length.
            const hg::P3& head = ends[(i + 1) % ends.size()].points.front();
            if (hg::v_dist(tail, head) > hg::kChainTolerance)
                call.fail(BND_ERR_OPEN_CHAIN, "the chain is open by %g", hg::v_dist(tail, head));
        }
    }
    const double reference[3] = {0, 0, 1};
    const auto frame = host::kernel::curvefeat::chain_frame(call, chains[0], reference, hg::kChainTolerance);
    if (!frame.planar) call.fail(BND_ERR_NOT_PLANAR, "the curves lie in no plane");
    hg::Boundary b = hg::boundary_from_data(kind, *data);
    // The frame's normal becomes the side that resolve_boundaries turns the computed normal to.
    if (b.plane_type == BND_PLANE_OWN) hg::set_own_plane(b, hg::v_of(frame.start), hg::v_of(frame.normal));
    // Items are stored in the caller's order and not in that of the chain, so item i belongs to
    // curves[i] and item_data[i]. Chaining is left to resolve_boundaries, which does it anew each
    // time.
    for (int i = 0; i < count; ++i) {
        hg::BoundaryItem it{0, list[static_cast<std::size_t>(i)], 0, false, {}};
        if (item_data && item_data[i]) {
            it.has_app = true;
            it.app = *item_data[i];
        }
        b.items.push_back(it);
    }
    hg::store_boundary(call, o.tag, std::move(b));
    return 0;
}

void BND_delete_boundaries(void* object, int kind) {
    auto call = HOST_ENTRY(object, kind);
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_boundary_kind(call, o, kind);
    const hg::Geometry* g = hg::store().find(o.tag);
    // With nothing of the kind to delete the function leaves before noting an edit or asking for a
    // writable row, so the operation does not count as changed.
    if (!g || std::none_of(g->boundaries.begin(), g->boundaries.end(), [&](const hg::Boundary& b) { return b.kind == kind; }))
        return;
    hcam::note_operation_edit(o.tag);
    auto& list = hg::store().edit(o.tag)->boundaries;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const hg::Boundary& b) { return b.kind == kind; }),
               list.end());
}

// Lists only what the object itself carries, in the order appended. Boundaries it would use from
// its groups are found by resolve_boundaries and do not show here.
void BND_ask_boundaries(void* object, int kind, int* count, unsigned int** boundaries) {
    auto call = HOST_ENTRY(object, kind, count, boundaries);
    call.need(count, "the count output");
    call.need(boundaries, "the boundaries output");
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_boundary_kind(call, o, kind);
    std::vector<std::uint32_t> list;
    if (const hg::Geometry* g = hg::store().find(o.tag))
        for (const hg::Boundary& b : g->boundaries)
            if (b.kind == kind) list.push_back(b.handle);
    hg::hand_out(list, count, boundaries);
}

void BND_delete_boundary(void* object, int kind, unsigned int boundary) {
    auto call = HOST_ENTRY(object, kind, boundary);
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_boundary_kind(call, o, kind);
    const hg::FoundBoundary f = hg::require_boundary(call, boundary);
    // A live handle is not enough: it must belong to this object and this kind, else a caller
    // could delete from an object it did not name.
    if (f.owner != o.tag || hg::store().find(o.tag)->boundaries[f.index].kind != kind)
        call.fail(BND_ERR_NO_HANDLE, "boundary %u is not of kind %d of object %u", boundary, kind, o.tag);
    hcam::note_operation_edit(o.tag);
    auto& list = hg::store().edit(o.tag)->boundaries;
    // The items go with their boundary, so their handles are dead from here on too.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(f.index));
}

// For a boundary on its own plane, origin and normal are those from when it was appended, not the
// plane that resolve_boundaries works out from the edges as they are now.
void BND_ask_boundary_data(unsigned int boundary, BND_boundary_data_t* data) {
    auto call = HOST_ENTRY(boundary, data);
    call.need(data, "the data output");
    const hg::FoundBoundary f = hg::require_boundary(call, boundary);
    const hg::Boundary& b = hg::store().find(f.owner)->boundaries[f.index];
    BND_boundary_data_t d{};
    d.material_side = b.material_side;
    d.plane_type = b.plane_type;
    std::memcpy(d.origin, b.origin, sizeof d.origin);
    std::memcpy(d.normal, b.normal, sizeof d.normal);
    d.tool_position = b.tool_position;
    d.stock = b.stock;
    d.ignore_islands = b.ignore_islands ? 1 : 0;
    // The struct carries no application data back, even when there is some;
    // BND_ask_boundary_app_data answers it.
    d.app_data = nullptr;
    *data = d;
}

// Returns 1 or 0 for whether there is application data. Without any, the output is still written,
// as a zeroed struct with all flags off.
int BND_ask_boundary_app_data(unsigned int boundary, BND_app_data_t* data) {
    auto call = HOST_ENTRY(boundary, data);
    call.need(data, "the data output");
    const hg::FoundBoundary f = hg::require_boundary(call, boundary);
    const hg::Boundary& b = hg::store().find(f.owner)->boundaries[f.index];
    *data = b.has_app ? b.app : BND_app_data_t{};
    return b.has_app ? 1 : 0;
}

// Null takes the application data away, so the boundary's own stock and tool position hold again.
// Data given replaces the old as a whole and is not merged flag by flag.
void BND_set_boundary_app_data(unsigned int boundary, const BND_app_data_t* data) {
    auto call = HOST_ENTRY(boundary, data);
    const hg::FoundBoundary f = hg::require_boundary(call, boundary);
    if (data && !hg::app_data_ok(*data)) call.fail(HOST_ERR_BAD_ARGUMENT, "the application data is out of range");
    hcam::note_operation_edit(f.owner);
    hg::Boundary& b = hg::store().edit(f.owner)->boundaries[f.index];
    b.has_app = data != nullptr;
    b.app = data ? *data : BND_app_data_t{};
}

// Items come in stored order, the outer loop first and then each island; for a face with four
// outer edges and a hole of one edge, the fifth handle is the hole's.
void BND_ask_boundary_items(unsigned int boundary, int* count, unsigned int** items) {
    auto call = HOST_ENTRY(boundary, count, items);
    call.need(count, "the count output");
    call.need(items, "the items output");
    const hg::FoundBoundary f = hg::require_boundary(call, boundary);
    std::vector<std::uint32_t> list;
    for (const hg::BoundaryItem& it : hg::store().find(f.owner)->boundaries[f.index].items) list.push_back(it.handle);
    hg::hand_out(list, count, items);
}

// Answers the tag as stored, without asking whether the entity still lives or was split since.
void BND_ask_item_entity(unsigned int item, unsigned int* entity) {
    auto call = HOST_ENTRY(item, entity);
    call.need(entity, "the entity output");
    const hg::FoundItem f = hg::require_boundary_item(call, item);
    *entity = hg::store().find(f.owner)->boundaries[f.boundary].items[f.index].entity;
}

int BND_ask_item_app_data(unsigned int item, BND_app_data_t* data) {
    auto call = HOST_ENTRY(item, data);
    call.need(data, "the data output");
    const hg::FoundItem f = hg::require_boundary_item(call, item);
    const hg::BoundaryItem& it = hg::store().find(f.owner)->boundaries[f.boundary].items[f.index];
    *data = it.has_app ? it.app : BND_app_data_t{};
    return it.has_app ? 1 : 0;
}

// Null removes the item's data and lets the boundary's apply again when it is resolved.
void BND_set_item_app_data(unsigned int item, const BND_app_data_t* data) {
    auto call = HOST_ENTRY(item, data);
    const hg::FoundItem f = hg::require_boundary_item(call, item);
    if (data && !hg::app_data_ok(*data)) call.fail(HOST_ERR_BAD_ARGUMENT, "the application data is out of range");
    hcam::note_operation_edit(f.owner);
    hg::BoundaryItem& it = hg::store().edit(f.owner)->boundaries[f.boundary].items[f.index];
    it.has_app = data != nullptr;
    it.app = data ? *data : BND_app_data_t{};
}

// All entities are checked before the first is stored, so one unsuitable entity rejects the whole
// list. An entity already in the list is not looked for and would be added again.
int CAMGEOM_append_items(void* object, int kind, int count, const unsigned int entities[],
                         CAMGEOM_app_data_t* const item_data[]) {
    auto call = HOST_ENTRY(object, kind, count, entities);
    int status;
    if (call.status(status)) return status;
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_list_kind(call, o, kind);
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "count %d", count);
    if (count == 0) return 0;
    call.need(entities, "the entities");
    if (item_data)
        for (int i = 0; i < count; ++i)
            if (item_data[i] && !hg::geom_app_data_ok(*item_data[i], kind))
                call.fail(HOST_ERR_BAD_ARGUMENT, "the application data of item %d is out of range", i);
    for (int i = 0; i < count; ++i) {
        const hg::tag_t e = entities[i];
        bool ok = false;
        switch (kind) {
            case CAM_GEOM_PART:
            case CAM_GEOM_BLANK:
            case CAM_GEOM_CHECK: ok = hg::is_body(e) || hg::is_face(e); break;
            // Floors must be planar, and a hole is given by a point or by a cylindrical face.
            case CAM_GEOM_FLOOR: ok = hg::is_face(e) && hg::face_data(e).type == 4001; break;
            case CAM_GEOM_HOLES: ok = hg::is_point(e) || (hg::is_face(e) && hg::face_data(e).type == 4002); break;
            default: break;
        }
        if (!ok) return BND_ERR_BAD_ENTITY;
    }
    std::vector<hg::GeomItem> made;
    for (int i = 0; i < count; ++i) {
        hg::GeomItem it;
        it.kind = kind;
        it.entity = entities[i];
        if (item_data && item_data[i]) {
            it.has_app = true;
            it.app = *item_data[i];
        }
        made.push_back(it);
    }
    // Drawn for the complete list before the insert: if the handles run out halfway, the object's
    // list is still unchanged.
    for (hg::GeomItem& it : made) it.handle = hg::new_handle(call, o.tag);
    hcam::note_operation_edit(o.tag);
    auto& items = hg::store()[o.tag].items;
    items.insert(items.end(), made.begin(), made.end());
    return 0;
}

// Entries whose entity has died are listed too; resolve_items is what leaves them out.
void CAMGEOM_ask_items(void* object, int kind, int* count, unsigned int** items) {
    auto call = HOST_ENTRY(object, kind, count, items);
    call.need(count, "the count output");
    call.need(items, "the items output");
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_list_kind(call, o, kind);
    std::vector<std::uint32_t> list;
    if (const hg::Geometry* g = hg::store().find(o.tag))
        for (const hg::GeomItem& it : g->items)
            if (it.kind == kind) list.push_back(it.handle);
    hg::hand_out(list, count, items);
}

void CAMGEOM_delete_geometry(void* object, int kind) {
    auto call = HOST_ENTRY(object, kind);
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_list_kind(call, o, kind);
    const hg::Geometry* g = hg::store().find(o.tag);
    // As in BND_delete_boundaries, an object without items of the kind is left without an edit
    // being noted.
    if (!g || std::none_of(g->items.begin(), g->items.end(), [&](const hg::GeomItem& i) { return i.kind == kind; }))
        return;
    hcam::note_operation_edit(o.tag);
    auto& list = hg::store().edit(o.tag)->items;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const hg::GeomItem& i) { return i.kind == kind; }),
               list.end());
}

void CAMGEOM_ask_item_entity(unsigned int item, unsigned int* entity) {
    auto call = HOST_ENTRY(item, entity);
    call.need(entity, "the entity output");
    const hg::FoundGeom f = hg::require_geom_item(call, item);
    *entity = hg::store().find(f.owner)->items[f.index].entity;
}

int CAMGEOM_ask_item_app_data(unsigned int item, CAMGEOM_app_data_t* data) {
    auto call = HOST_ENTRY(item, data);
    call.need(data, "the data output");
    const hg::FoundGeom f = hg::require_geom_item(call, item);
    const hg::GeomItem& it = hg::store().find(f.owner)->items[f.index];
    *data = it.has_app ? it.app : CAMGEOM_app_data_t{};
    return it.has_app ? 1 : 0;
}

void CAMGEOM_set_item_app_data(unsigned int item, const CAMGEOM_app_data_t* data) {
    auto call = HOST_ENTRY(item, data);
    const hg::FoundGeom f = hg::require_geom_item(call, item);
    // The handle alone does not tell the kind, and the check needs it: a depth is accepted for an
    // item of CAM_GEOM_HOLES and refused for others.
    const int kind = hg::store().find(f.owner)->items[f.index].kind;
    if (data && !hg::geom_app_data_ok(*data, kind))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the application data is out of range");
    hcam::note_operation_edit(f.owner);
    hg::GeomItem& it = hg::store().edit(f.owner)->items[f.index];
    it.has_app = data != nullptr;
    it.app = data ? *data : CAMGEOM_app_data_t{};
}

void CAMGEOM_delete_geometry_item(void* object, int kind, unsigned int item) {
    auto call = HOST_ENTRY(object, kind, item);
    const hg::Owner o = hg::owner_of(call, object);
    hg::need_list_kind(call, o, kind);
    const hg::FoundGeom f = hg::require_geom_item(call, item);
    // Owner and kind must both match the item the handle leads to, as in BND_delete_boundary; a
    // mismatch is reported as a handle that is not there.
    if (f.owner != o.tag || hg::store().find(o.tag)->items[f.index].kind != kind)
        call.fail(BND_ERR_NO_HANDLE, "item %u is not of kind %d of object %u", item, kind, o.tag);
    hcam::note_operation_edit(o.tag);
    auto& list = hg::store().edit(o.tag)->items;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(f.index));
}

}  // extern "C"
