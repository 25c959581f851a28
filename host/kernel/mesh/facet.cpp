// The facet service (facet.h): facetted models as rows of a model table.
#include "host/kernel/mesh/facet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"
#include "host/base/hook.h"
#include "host/kernel/mesh/facet_mesh.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

using tag_t = unsigned int;
using Point = std::array<double, 3>;

// The point pool and the normal pool both merge at this distance. It is compared squared, as 1e-18
// against dist2, so no root is taken.
constexpr double kSame = 1e-9;  // points closer than this are one vertex
// In edge_convexity this bounds a distance from a plane. In polygon_convex it bounds a cross
// product along the normal, which is a squared length.
constexpr double kFlat = 1e-9;  // distance from a plane that counts as on it

// The vertices, normals, params and adjacent lists run in parallel: entry i belongs to corner i,
// and edge i runs from corner i to corner i + 1, the last edge closing back to corner 0. A deleted
// facet stays in the model as an empty slot, so the ids of the facets after it do not move.
struct Facet {
    std::vector<int> vertices;  // empty: deleted
    std::vector<int> normals;   // -1: none
    std::vector<std::array<double, 2>> params;
    std::vector<int> adjacent;  // per edge, -1: none
    int face = -1;
};

// Everything refers by index: a facet id is a position in facets, a facet's corners are positions
// in points and normals, and its face is a position in faces. Removing an element from one of
// these lists would therefore shift what the others mean; the code only appends, empties a slot or
// refills the whole model.
struct Model {
    tag_t part = 0;
    bool single = false;
    std::vector<Point> points, normals;
    std::vector<Facet> facets;
    std::vector<tag_t> faces;  // face id -> solid face object
    tag_t definition = 0;      // the solid body (object)
    // The body_version of the solid when it was meshed. It is compared for identity and not read
    // through. Null means no version is known, and facets_out_of_date then answers false.
    const void* built_from = nullptr;
    FACET_parms_t parms{};
    bool has_box = false;
    double box[6] = {};
};

host::TagTable<Model>& models() {
    static auto* t = new host::TagTable<Model>("facet models");  // lives as long as the process
    return *t;
}

// The faceting parameters of each part (model state).
struct PartParms {
    // A part without an entry has the values of default_parms.
    std::map<tag_t, FACET_parms_t> by_part;
};
PartParms& part_parms() { return host::model_state<PartParms>("faceting parameters"); }
// The comma expression runs both accessors during static initialisation, so the model table and
// the parameter state are set up before an entry point asks for them.
const bool registered = (models(), part_parms(), true);

// The class is registered on the first call and the same id is returned afterwards. Being a
// function-local static, it can be used by the other static initialisers here whatever their
// order.
OM_class_t model_class() {
    static const OM_class_t c = host::objects::register_class("FACET_topology_c", OM_CLASS_RM_ENTITY);
    return c;
}

// Fields not set here are zero. In particular tolerance_1_set stays 0, so fill_from_body hands the
// mesher 0 for both tolerances, and precision_kind 1 differs from the 2 that FACET_facet_body
// takes to mean single precision.
FACET_parms_t default_parms() {
    FACET_parms_t p{};
    p.limit_count = 3;
    p.max_length = 1000;
    p.option_1 = 1;
    p.precision_kind = 1;
    p.direction[2] = 1;
    return p;
}

// The model of a tag: the prototype's for an occurrence.
tag_t resolve(tag_t model) {
    // A prototype of 0 means the tag is no occurrence and stands for itself.
    const tag_t proto = host::views::prototype_of(model);
    return proto != 0 ? proto : model;
}

// Rewrites the caller's tag to the prototype's as it checks it. Callers that afterwards index
// models() with the same variable depend on this, because the data is kept under the prototype.
const Model& model_of(const host::Call& call, tag_t& model) {
    call.live(model);
    model = resolve(model);
    // A tag passes when it has a table entry and its object is of the model class; either one
    // missing raises the wrong-class error.
    const Model* m = models().find(model);
    if (!m || host::objects::require(model).cls != model_class())
        call.fail(HOST_ERR_WRONG_CLASS, "object %u is no facetted model", model);
    return *m;
}

// The model's facets were made from another state of its solid than the
// solid's present one (or the solid is gone).
bool facets_out_of_date(const Model& m) {
    // Without a solid or without a recorded version there is nothing to compare. That covers a
    // model built by hand, one cut off from its solid, and one just read from a part file.
    if (m.definition == 0 || m.built_from == nullptr) return false;
    const int entity = host::kernel::entity_of(m.definition);
    return entity == 0 || host::kernel::body_version(entity) != m.built_from;
}

// The tag is passed by value, so the caller's copy stays as it was while model_of resolves this
// one. The check comes first so that [] finds an existing entry instead of adding one for a wrong
// tag.
Model& edit_model(const host::Call& call, tag_t model) {
    model_of(call, model);
    return models()[model];
}

// A deleted facet is refused just like an id out of range. Code that gets its facet from here may
// count on at least one vertex, as plane_of does when it reads vertices[0].
const Facet& facet_of(const host::Call& call, const Model& m, int facet) {
    if (facet < 0 || static_cast<std::size_t>(facet) >= m.facets.size() ||
        m.facets[static_cast<std::size_t>(facet)].vertices.empty())
        call.fail(HOST_ERR_BAD_ARGUMENT, "facet %d is no facet of the model", facet);
    return m.facets[static_cast<std::size_t>(facet)];
}

// One check serves vertices and edges, because a polygon of n corners also has n edges. The index
// is returned so that the call can stand inside an expression.
int check_index(const host::Call& call, const Facet& f, int i, const char* what) {
    if (i < 0 || static_cast<std::size_t>(i) >= f.vertices.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "%s %d is not in the facet", what, i);
    return i;
}

// Face ids run from 0 to the number of faces less one; -1, the mark for no face, is refused too.
int check_face(const host::Call& call, const Model& m, int face) {
    if (face < 0 || static_cast<std::size_t>(face) >= m.faces.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "face id %d is not in the model", face);
    return face;
}

// The squared distance, to be compared with a squared limit.
double dist2(const Point& a, const Point& b) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// A linear search that returns the lowest matching index, or -1. The lowest matters when a pool
// holds equal points, which append_triangles can bring in since it does not merge.
int find_in(const std::vector<Point>& pool, const Point& p) {
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (dist2(pool[i], p) <= kSame * kSame) return static_cast<int>(i);
    return -1;
}

// With create false a miss returns -1 and the pool is untouched. With create true the result is an
// index into the pool, either the match or the new last element.
int find_or_add(std::vector<Point>& pool, const Point& p, bool create) {
    if (const int i = find_in(pool, p); i >= 0 || !create) return i;
    pool.push_back(p);
    return static_cast<int>(pool.size() - 1);
}

// Vertices of a whole mesh merged through a grid of cells larger than the
// merging distance: a point is looked for in its cell and the cells around.
class VertexGrid {
public:
    // The grid starts with no cells and does not look at what the pool already holds, so the pool
    // must be empty here for merging to be complete. It keeps a reference, so the pool has to
    // outlive it.
    explicit VertexGrid(std::vector<Point>& pool) : pool_(pool) {}
    int find_or_add(const Point& p) {
        const Key k = key_of(p);
        // Two points within the merging distance can round to different cells, but these are at
        // most one apart on an axis. Looking through the 27 cells around k finds the match in
        // either case.
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz) {
                    const auto it = cells_.find({k[0] + dx, k[1] + dy, k[2] + dz});
                    if (it == cells_.end()) continue;
                    for (int i : it->second)
                        if (dist2(pool_[static_cast<std::size_t>(i)], p) <= kSame * kSame) return i;
                }
        // A new point is entered under its own cell only; the search around the cell makes up for
        // that when a neighbour is looked up later.
        pool_.push_back(p);
        const int i = static_cast<int>(pool_.size() - 1);
        cells_[k].push_back(i);
        return i;
    }

private:
    using Key = std::array<long, 3>;
    // Must stay larger than kSame. With smaller cells a point to merge with could lie more than
    // one cell away and be missed.
    static constexpr double kCell = 1e-6;
    // Rounds to the nearest cell. An x of 0.4999999e-6 gives cell 0 and 0.5000001e-6 gives cell 1,
    // though the two are only 2e-13 apart, which is why the neighbouring cells are searched as
    // well.
    static Key key_of(const Point& p) {
        return {std::lround(p[0] / kCell), std::lround(p[1] / kCell), std::lround(p[2] / kCell)};
    }
    std::vector<Point>& pool_;
    std::map<Key, std::vector<int>> cells_;
};

Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Newell's normal (unit; zero for a degenerate polygon) and the plane's d.
Point plane_of(const Model& m, const Facet& f, double* d) {
    Point n{0, 0, 0};
    const std::size_t k = f.vertices.size();
    for (std::size_t i = 0; i < k; ++i) {
        const Point& a = m.points[static_cast<std::size_t>(f.vertices[i])];
        const Point& b = m.points[static_cast<std::size_t>(f.vertices[(i + 1) % k])];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double len = std::sqrt(dot(n, n));
    // A polygon without area keeps the zero vector instead of being divided by zero. The d below
    // is then zero as well, and every point measures as lying on the plane.
    if (len > 0)
        for (double& c : n) c /= len;
    // Chosen so that dot(n, p) + d is 0 on the plane and positive on the side the normal points
    // to.
    if (d) *d = -dot(n, m.points[static_cast<std::size_t>(f.vertices[0])]);
    return n;
}

// Every edge's adjacent facet: the facet whose edge runs the other way
// between the same two vertices.
void rebuild(Model& m) {
    // The first pass records each directed edge, the second looks up its reverse. With facet 0 =
    // (0,1,2) and facet 1 = (2,1,3), edge 1 of facet 0 is 1 to 2 and finds 2 to 1 in facet 1, so
    // facet 0 gets {-1, 1, -1} and facet 1 gets {0, -1, -1}. Neighbours must be wound alike, or
    // they run the shared edge in the same direction and are not linked.
    std::map<std::pair<int, int>, std::pair<int, int>> edges;  // (from, to) -> (facet, edge)
    for (std::size_t f = 0; f < m.facets.size(); ++f) {
        Facet& x = m.facets[f];
        // Links made by hand through FACET_set_facet_at_edge are dropped here. A deleted facet has
        // no vertices and ends with an empty list.
        x.adjacent.assign(x.vertices.size(), -1);
        // When two facets hold the same directed edge, the later one replaces the earlier in the
        // map and becomes the neighbour found in the second pass.
        for (std::size_t e = 0; e < x.vertices.size(); ++e)
            edges[{x.vertices[e], x.vertices[(e + 1) % x.vertices.size()]}] = {static_cast<int>(f),
                                                                               static_cast<int>(e)};
    }
    for (std::size_t f = 0; f < m.facets.size(); ++f) {
        Facet& x = m.facets[f];
        for (std::size_t e = 0; e < x.vertices.size(); ++e) {
            const auto it = edges.find({x.vertices[(e + 1) % x.vertices.size()], x.vertices[e]});
            if (it != edges.end()) x.adjacent[e] = it->second.first;
        }
    }
}

// The edge of facet g that runs between the ends of facet f's edge e.
int common_edge(const Model& m, const Facet& f, int e, int g) {
    if (g < 0 || static_cast<std::size_t>(g) >= m.facets.size()) return -1;
    const Facet& y = m.facets[static_cast<std::size_t>(g)];
    const int a = f.vertices[static_cast<std::size_t>(e)];
    const int b = f.vertices[(static_cast<std::size_t>(e) + 1) % f.vertices.size()];
    for (std::size_t i = 0; i < y.vertices.size(); ++i) {
        const int c = y.vertices[i], d = y.vertices[(i + 1) % y.vertices.size()];
        // Either direction counts, unlike in rebuild, so the edge is also found between facets
        // that were linked by hand and are wound against each other.
        if ((c == b && d == a) || (c == a && d == b)) return static_cast<int>(i);
    }
    return -1;
}

// Measures the neighbour against this facet's plane. With this facet in z = 0 facing up, a
// neighbour reaching down to z = -1 gives -1 and a convex edge, one rising to z = 1 a concave
// edge. The answer assumes that facet normals point out of the material.
int edge_convexity(const Model& m, const Facet& f, int e) {
    const int g = f.adjacent.empty() ? -1 : f.adjacent[static_cast<std::size_t>(e)];
    // No link, or a link to an emptied slot, makes the edge open.
    if (g < 0 || m.facets[static_cast<std::size_t>(g)].vertices.empty()) return FACET_OPEN_EDGE;
    const Facet& y = m.facets[static_cast<std::size_t>(g)];
    double d = 0;
    const Point n = plane_of(m, f, &d);
    // The vertex of the neighbour farthest from this facet's plane decides.
    double far = 0;
    for (int v : y.vertices) {
        // The signed distance. The two vertices of the shared edge come out near 0 and so do not
        // decide the result.
        const double s = dot(n, m.points[static_cast<std::size_t>(v)]) + d;
        if (std::fabs(s) > std::fabs(far)) far = s;
    }
    if (std::fabs(far) <= kFlat) return FACET_FLAT;
    return far < 0 ? FACET_CONVEX : FACET_CONCAVE;
}

// Walks the corners and compares each turn with the polygon's own normal. In (0,0), (4,0), (1,1),
// (0,4) the normal is +z, but at (1,1) the edges (-3,1) and (-1,3) cross to -8, so the polygon is
// not convex. A triangle passes, and so does a polygon without area, whose normal is zero.
bool polygon_convex(const Model& m, const Facet& f) {
    const Point n = plane_of(m, f, nullptr);
    const std::size_t k = f.vertices.size();
    for (std::size_t i = 0; i < k; ++i) {
        const Point& a = m.points[static_cast<std::size_t>(f.vertices[i])];
        const Point& b = m.points[static_cast<std::size_t>(f.vertices[(i + 1) % k])];
        const Point& c = m.points[static_cast<std::size_t>(f.vertices[(i + 2) % k])];
        if (dot(cross(sub(b, a), sub(c, b)), n) < -kFlat) return false;
    }
    return true;
}

// Replaces the geometry, the faces, the link to the solid and the parameters, but leaves part,
// single and the box alone. It fails by raising, possibly with the model half filled, so the
// callers run it on a separate Model and store that afterwards.
void fill_from_body(const host::Call& call, Model& m, tag_t body, const FACET_parms_t& p) {
    const int entity = host::kernel::entity_of(body);
    if (entity == 0) call.fail(HOST_ERR_WRONG_CLASS, "object %u is no solid body", body);
    // Values in the distance and angle fields count only when tolerance_1_set says so; otherwise
    // the mesher is given 0.
    const double chord = p.tolerance_1_set ? p.tolerance_1_distance : 0;
    const double angle = p.tolerance_1_set ? p.tolerance_1_angle : 0;
    const std::vector<host::kernel::MeshFace> faces = host::kernel::mesh_body(entity, chord, angle);
    // Cleared before the grids are made, since a VertexGrid knows nothing of points already in its
    // pool.
    m.points.clear();
    m.normals.clear();
    m.facets.clear();
    m.faces.clear();
    // One pair of grids serves the whole body, so corners on the border between two faces become
    // one vertex. The links across face borders rest on that.
    VertexGrid points(m.points), normals(m.normals);
    for (const host::kernel::MeshFace& face : faces) {
        // The face id is the position the face is about to take. A face that yields no facet still
        // has its id.
        const int id = static_cast<int>(m.faces.size());
        m.faces.push_back(face.face);
        // These translate the mesh face's own point numbers into indices of the model's pools.
        // Points and normals are looked up separately, so a vertex on a sharp edge can carry a
        // different normal in the facets of each face.
        std::vector<int> vi, ni;
        for (std::size_t k = 0; k < face.points.size(); ++k) {
            vi.push_back(points.find_or_add(face.points[k]));
            ni.push_back(normals.find_or_add(face.normals[k]));
        }
        for (const auto& t : face.triangles) {
            Facet f;
            for (int c : t) {
                f.vertices.push_back(vi[static_cast<std::size_t>(c)]);
                f.normals.push_back(ni[static_cast<std::size_t>(c)]);
                // Parameters are stored per corner, not per vertex, because two faces sharing a
                // vertex have their own parameters there.
                f.params.push_back(face.params[static_cast<std::size_t>(c)]);
            }
            // A sliver whose corners merged into one vertex is no facet.
            if (f.vertices[0] == f.vertices[1] || f.vertices[1] == f.vertices[2] || f.vertices[0] == f.vertices[2])
                continue;
            f.face = id;
            m.facets.push_back(std::move(f));
        }
    }
    // Has to wait until the facets of the last face are in, as a neighbour may belong to a later
    // face.
    rebuild(m);
    m.definition = body;
    // Records which state of the solid the facets show; facets_out_of_date compares the present
    // version with this one.
    m.built_from = host::kernel::body_version(entity);
    m.parms = p;
}

// Creates the object first and then its table entry, an empty model with default parameters. The
// part is read back from the object and not taken from the argument, which may be 0.
tag_t new_model(tag_t part, bool single) {
    const tag_t t = host::entity::create({model_class(), HOST_TYPE_FACETED, HOST_SUBTYPE_FACETED_BODY, part});
    Model& m = models()[t];
    m.part = host::objects::require(t).part;
    m.single = single;
    m.parms = default_parms();
    return t;
}

// idx is one of the facet's own lists, with one index per corner. A corner without a normal (-1)
// is written as 0, 0, 0. The caller's array needs room for as many rows as the facet has vertices,
// which is also the number returned.
template <class T>
int copy_out(const Model& m, const Facet& f, T out[][3], const std::vector<int>& idx, const std::vector<Point>& pool) {
    (void)m;
    for (std::size_t i = 0; i < idx.size(); ++i)
        for (int c = 0; c < 3; ++c) out[i][c] = idx[i] < 0 ? 0.0 : pool[static_cast<std::size_t>(idx[i])][c];
    return static_cast<int>(f.vertices.size());
}

// ---- part files: section "FCTM" ------------------------------------------------------
//
// One row per model (part_file::write_rows), in this order:
//   u8 single precision, u8 has a box, 6 f64 the box
//   u32 object number of the solid it was made from (kNone: none)
//   the faceting parameters: i32 limit_count, u8 tolerance_1_set,
//     f64 distance, f64 angle, u8 tolerance_2_set, f64 distance, f64 angle,
//     f64 max_length, u8 option_1, u8 option_2, f64 length_2,
//     i32 precision_kind, u8 option_3, u8 option_4, 3 f64 direction,
//     f64 length_3, u8 option_5
//   u32 count + 3 f64 per vertex; u32 count + 3 f64 per vertex normal
//   u32 count + u32 object number per face (kNone: none)
//   u32 count of facet ids; per facet: u32 vertex count (0: deleted), per
//     vertex i32 vertex index, i32 normal index (-1: none), 2 f64
//     parameters, i32 adjacent facet (-1: none); then i32 face id (-1: none)
// The reader refuses what the service could not have made: a row of an
// object that is no model, an index out of its pool, a facet of one or
// two vertices, a number that is not finite, a solid that is no solid
// body, a face that is no solid face. A model read with its solid counts
// as up to date with the solid as read (until it is faceted again).

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
namespace pf = host::part_file;

// The fields carry no names or tags in the file, so this order must match read_parms exactly.
// Changing one without the other would shift the values that follow.
void write_parms(pf::Writer& out, const FACET_parms_t& p) {
    out.i32(p.limit_count);
    out.u8(p.tolerance_1_set);
    out.f64(p.tolerance_1_distance);
    out.f64(p.tolerance_1_angle);
    out.u8(p.tolerance_2_set);
    out.f64(p.tolerance_2_distance);
    out.f64(p.tolerance_2_angle);
    out.f64(p.max_length);
    out.u8(p.option_1);
    out.u8(p.option_2);
    out.f64(p.length_2);
    out.i32(p.precision_kind);
    out.u8(p.option_3);
    out.u8(p.option_4);
    for (double d : p.direction) out.f64(d);
    out.f64(p.length_3);
    out.u8(p.option_5);
}

// Reals of a row are read through here, so that no infinity or NaN gets into the distance and
// plane calculations.
double finite_real(pf::Reader& in) {
    const double d = in.f64();
    if (!std::isfinite(d)) throw pf::FormatError("a facetted model's number is not finite");
    return d;
}

// The mirror of write_parms. The reals are checked for being finite; the flags and the integers
// are taken as they come.
FACET_parms_t read_parms(pf::Reader& in) {
    FACET_parms_t p{};
    p.limit_count = in.i32();
    p.tolerance_1_set = in.u8();
    p.tolerance_1_distance = finite_real(in);
    p.tolerance_1_angle = finite_real(in);
    p.tolerance_2_set = in.u8();
    p.tolerance_2_distance = finite_real(in);
    p.tolerance_2_angle = finite_real(in);
    p.max_length = finite_real(in);
    p.option_1 = in.u8();
    p.option_2 = in.u8();
    p.length_2 = finite_real(in);
    p.precision_kind = in.i32();
    p.option_3 = in.u8();
    p.option_4 = in.u8();
    for (double& d : p.direction) d = finite_real(in);
    p.length_3 = finite_real(in);
    p.option_5 = in.u8();
    return p;
}

// The count goes first, so that read_points can check it against the bytes left before it
// allocates.
void write_points(pf::Writer& out, const std::vector<Point>& pool) {
    out.u32(static_cast<std::uint32_t>(pool.size()));
    for (const Point& p : pool)
        for (double d : p) out.f64(d);
}

std::vector<Point> read_points(pf::Reader& in) {
    const std::uint32_t n = in.u32();
    // A point takes 3 * 8 = 24 bytes. With 240 bytes left, a count above 10 is refused before
    // memory is asked for, and dividing avoids the overflow that n * 24 could run into.
    if (n > in.left() / 24) throw pf::FormatError("a facetted model's count beyond its row");
    std::vector<Point> pool(n);
    for (Point& p : pool)
        for (double& d : p) d = finite_real(in);
    return pool;
}

// Picks the facetted models out of the objects being saved. Tags mean nothing outside the session,
// so references to solids and faces go out as object numbers.
void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (host::facet::is_model(t)) rows.push_back(t);
    // A tag of 0 is written as kNone, which read_object turns back into 0.
    const auto number = [&](tag_t object) {
        const std::uint32_t i = object == 0 ? kNone : ctx.index(object);
        return i;
    };
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Model& m = *models().find(t);
        row.u8(m.single ? 1 : 0);
        row.u8(m.has_box ? 1 : 0);
        for (double d : m.box) row.f64(d);
        row.u32(number(m.definition));
        write_parms(row, m.parms);
        write_points(row, m.points);
        write_points(row, m.normals);
        row.u32(static_cast<std::uint32_t>(m.faces.size()));
        for (tag_t f : m.faces) row.u32(number(f));
        row.u32(static_cast<std::uint32_t>(m.facets.size()));
        // Deleted facets are written too, with a vertex count of 0. Left out, they would shift the
        // ids of later facets and spoil the adjacent entries that name them.
        for (const Facet& f : m.facets) {
            row.u32(static_cast<std::uint32_t>(f.vertices.size()));
            for (std::size_t i = 0; i < f.vertices.size(); ++i) {
                row.i32(f.vertices[i]);
                row.i32(f.normals[i]);
                row.f64(f.params[i][0]);
                row.f64(f.params[i][1]);
                row.i32(f.adjacent.empty() ? -1 : f.adjacent[i]);
            }
            row.i32(f.face);
        }
    });
}

// The bound is exclusive: with below = 4 the values 0 to 3 pass. A -1 passes only where the caller
// allows none; other negative values are refused.
int read_index(pf::Reader& in, int below, bool none_ok) {
    const std::int32_t i = in.i32();
    if ((i == -1 && none_ok) || (i >= 0 && i < below)) return i;
    throw pf::FormatError("a facetted model's index out of its range");
}

// By the object's kind alone: the kernel's bodies may be read after this
// section.
bool is_solid(tag_t t, int subtype) {
    const host::objects::Object* o = host::objects::find(t);
    return o && o->type == HOST_TYPE_SOLID && o->subtype == subtype;
}

// Gives 0 for kNone, otherwise the tag behind the number once ok has accepted its kind. The number
// 0 is refused, as the writer marks a missing object with kNone. ok is a plain function pointer,
// so the lambdas passed in cannot capture anything.
tag_t read_object(pf::Reader& in, const pf::LoadContext& ctx, bool (*ok)(tag_t)) {
    const std::uint32_t n = in.u32();
    if (n == kNone) return 0;
    const tag_t t = ctx.tag_of(n);
    if (n == 0 || !ok(t)) throw pf::FormatError("a facetted model refers to an object of the wrong kind");
    return t;
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Models are collected here and stored after the last row has passed, so a FormatError halfway
    // leaves the table as it was.
    std::vector<std::pair<tag_t, Model>> read;
    pf::read_rows(in, ctx, {"facetted model row", 8, false}, [&](tag_t t, pf::Reader& row) {
        const host::objects::Object& o = host::objects::require(t);
        if (o.cls != model_class() || o.type != HOST_TYPE_FACETED || o.subtype != HOST_SUBTYPE_FACETED_BODY)
            throw pf::FormatError("a facetted model row of an object that is no model");
        // built_from stays null, as a version pointer of another session would mean nothing. The
        // model therefore counts as up to date until it is faceted again.
        Model m;
        m.part = o.part;
        m.single = row.u8() != 0;
        m.has_box = row.u8() != 0;
        for (double& d : m.box) d = finite_real(row);
        m.definition = read_object(row, ctx, [](tag_t b) { return is_solid(b, HOST_SUBTYPE_BODY); });
        m.parms = read_parms(row);
        m.points = read_points(row);
        m.normals = read_points(row);
        const std::uint32_t faces = row.u32();
        // Each face takes one u32, 4 bytes.
        if (faces > row.left() / 4) throw pf::FormatError("a facetted model's count beyond its row");
        for (std::uint32_t i = 0; i < faces; ++i)
            m.faces.push_back(read_object(row, ctx, [](tag_t f) { return is_solid(f, HOST_SUBTYPE_FACE); }));
        const std::uint32_t facets = row.u32();
        // The smallest facet is a deleted one: a u32 count and an i32 face id, 8 bytes.
        if (facets > row.left() / 8) throw pf::FormatError("a facetted model's count beyond its row");
        const int points = static_cast<int>(m.points.size()), normals = static_cast<int>(m.normals.size());
        for (std::uint32_t k = 0; k < facets; ++k) {
            Facet f;
            const std::uint32_t n = row.u32();
            // A corner takes 4 + 4 + 8 + 8 + 4 = 28 bytes. A count of 0 passes, because it stands
            // for a deleted facet.
            if (n == 1 || n == 2 || n > row.left() / 28) throw pf::FormatError("a facet of too few vertices");
            for (std::uint32_t i = 0; i < n; ++i) {
                f.vertices.push_back(read_index(row, points, false));
                f.normals.push_back(read_index(row, normals, true));
                const double u = finite_real(row), v = finite_real(row);
                f.params.push_back({u, v});
                // Checked against the announced number of facets and not against those read so
                // far, since a neighbour may come later in the row.
                f.adjacent.push_back(read_index(row, static_cast<int>(facets), true));
            }
            f.face = read_index(row, static_cast<int>(m.faces.size()), true);
            m.facets.push_back(std::move(f));
        }
        read.emplace_back(t, std::move(m));
    });
    // The rows have all been accepted by now; the models move into the table under their tags.
    for (auto& [t, m] : read) models()[t] = std::move(m);
}

// Runs during static initialisation. The type and subtype are the ones new_model gives its objects
// and read_section demands of a row.
const bool section_registered = [] {
    host::part_rules::register_known_kind(model_class(), HOST_TYPE_FACETED, HOST_SUBTYPE_FACETED_BODY,
                                          HOST_SUBTYPE_FACETED_BODY, "ENTS FCTM");
    pf::register_section({{'F', 'C', 'T', 'M'}, write_section, read_section});
    return true;
}();
}  // namespace

namespace host::facet {

// Looks the tag up as given, not through its prototype as model_of does, and answers false instead
// of raising.
bool is_model(unsigned int object) {
    const objects::Object* o = objects::find(object);
    return o && o->cls == model_class() && models().find(object);
}

// Returns false for a tag that is no model and then leaves both outputs untouched.
bool ask_build(unsigned int model, FACET_parms_t& parms, bool& stale) {
    if (!is_model(model)) return false;
    const Model& m = *models().find(model);
    parms = m.parms;
    stale = facets_out_of_date(m);
    return true;
}

// Cuts each facet into a fan from its first vertex, nine numbers per triangle. A facet 0, 1, 2, 3
// gives (0,1,2) and (0,2,3), 18 numbers. A deleted facet gives nothing, since 1 + 1 < 0 fails at
// once, and a tag without a model gives an empty list.
std::vector<double> triangles(unsigned int model) {
    std::vector<double> out;
    const Model* m = models().find(model);
    if (!m) return out;
    for (const Facet& f : m->facets)
        for (std::size_t i = 1; i + 1 < f.vertices.size(); ++i)
            for (int v : {f.vertices[0], f.vertices[i], f.vertices[i + 1]})
                for (int c = 0; c < 3; ++c) out.push_back(m->points[static_cast<std::size_t>(v)][c]);
    return out;
}

// Copies the model out for callers that do not see Model. Returns false, with out unchanged, when
// the tag is no model.
bool content(unsigned int model, Content& out) {
    if (!is_model(model)) return false;
    const Model& m = *models().find(model);
    out.points = m.points;
    out.faces = m.faces;
    out.facets.clear();
    for (std::size_t i = 0; i < m.facets.size(); ++i) {
        const Facet& f = m.facets[i];
        if (f.vertices.empty()) continue;
        FacetRow r;
        // Deleted facets are skipped, so a row's position is not its facet id. With facet 1
        // deleted out of three, the rows carry ids 0 and 2, and the adjacent entries refer to
        // these ids.
        r.id = static_cast<int>(i);
        r.vertices = f.vertices;
        r.params = f.params;
        // An empty list is spelled out as one -1 per edge, so each row has as many neighbours as
        // vertices.
        r.adjacent = f.adjacent.empty() ? std::vector<int>(f.vertices.size(), -1) : f.adjacent;
        r.face = f.face;
        out.facets.push_back(std::move(r));
    }
    return true;
}

// In a triangle the first three numbers are vertex indices and the last three normal indices, -1
// for none, counted within the arrays passed in. Points are appended without merging, and the new
// facets have no neighbours until a rebuild, which links only triangles that share the same vertex
// indices.
void append_triangles(unsigned int model, const std::vector<std::array<double, 3>>& points,
                      const std::vector<std::array<double, 3>>& normals,
                      const std::vector<std::array<int, 6>>& triangles) {
    auto call = HOST_ENTRY_AS("FACET_append_triangles", model, points.size(), triangles.size());
    Model& m = edit_model(call, model);
    // The pool sizes before the insertion are the offsets for the new indices: in a model that
    // already holds 4 points, index 0 of the call becomes vertex 4.
    const int p0 = static_cast<int>(m.points.size()), n0 = static_cast<int>(m.normals.size());
    // The whole input is checked before the first change, so a bad index leaves the model as it
    // was.
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k) {
            if (t[k] < 0 || static_cast<std::size_t>(t[k]) >= points.size())
                call.fail(HOST_ERR_BAD_ARGUMENT, "vertex index %d is not in the model", t[k]);
            if (t[3 + k] < -1 || (t[3 + k] >= 0 && static_cast<std::size_t>(t[3 + k]) >= normals.size()))
                call.fail(HOST_ERR_BAD_ARGUMENT, "normal index %d is not in the model", t[3 + k]);
        }
    m.points.insert(m.points.end(), points.begin(), points.end());
    m.normals.insert(m.normals.end(), normals.begin(), normals.end());
    m.facets.reserve(m.facets.size() + triangles.size());
    for (const auto& t : triangles) {
        Facet f;
        f.vertices = {p0 + t[0], p0 + t[1], p0 + t[2]};
        f.normals = {t[3] < 0 ? -1 : n0 + t[3], t[4] < 0 ? -1 : n0 + t[4], t[5] < 0 ? -1 : n0 + t[5]};
        f.params.assign(3, {0, 0});
        f.adjacent.assign(3, -1);
        m.facets.push_back(std::move(f));
    }
}

}  // namespace host::facet

extern "C" {

void FACET_ask_faceting_parms(unsigned int part, FACET_parms_t* parms) {
    auto call = HOST_ENTRY(part, parms);
    call.need(parms, "the parameters output");
    // Looked up with find, so asking about a part that has no parameters set does not create an
    // entry.
    const auto& table = part_parms().by_part;
    const auto it = table.find(part);
    *parms = it == table.end() ? default_parms() : it->second;
}

// The structure is copied, so the caller may reuse its own. FACET_facet_body meshes with the
// parameters passed to it and does not consult these.
void FACET_set_faceting_parms(unsigned int part, const FACET_parms_t* parms) {
    auto call = HOST_ENTRY(part, parms);
    call.need(parms, "the parameters");
    call.live(part);
    part_parms().by_part[part] = *parms;
}

// These are the parameters of the last faceting, or the defaults for a model that was created
// empty.
void FACET_ask_parms_of_topology(unsigned int model, FACET_parms_t* parms) {
    auto call = HOST_ENTRY(model, parms);
    call.need(parms, "the parameters output");
    *parms = model_of(call, model).parms;
}

// Missing arguments are raised as errors. Once the outputs are known to be there, a body of the
// wrong kind or a failed meshing is reported through failure, with the model left at 0.
void FACET_facet_body(unsigned int body, const char* name, const FACET_parms_t* parms, unsigned int* model,
                      int* failure) {
    auto call = HOST_ENTRY_TEXT(name, body, parms, model, failure);
    call.need(parms, "the parameters");
    call.need(model, "the model output");
    call.need(failure, "the failure output");
    *model = 0;
    *failure = 0;
    // A test may script the mesher's failure code (output 0).
    if (const auto scripted = static_cast<int>(call.int_out(0, 0)); scripted != 0) {
        *failure = scripted;
        return;
    }
    if (!ES_solid_is_a_body(body)) {
        *failure = HOST_ERR_WRONG_CLASS;
        return;
    }
    // Meshed first, kept afterwards: a failure makes nothing.
    Model made;
    // Turns an error raised while meshing into a code; 0 means the mesh is complete.
    const int code = host::caught([&] { fill_from_body(call, made, body, *parms); });
    if (code != 0) {
        *failure = code;
        return;
    }
    // The object is created only now that a mesh exists, in the part of the body it was made from.
    const tag_t t = new_model(host::objects::require(body).part, parms->precision_kind == 2);
    // The assignment below replaces the entry new_model has just filled, so part and single must
    // be set again on the model moved in.
    made.part = host::objects::require(t).part;
    made.single = parms->precision_kind == 2;
    models()[t] = std::move(made);
    *model = t;
}

// Works on a copy, so a failure while meshing leaves the old facets in place. Part, single and the
// box carry over; facets added by hand are lost, and facet ids obtained earlier no longer apply.
void FACET_refacet_body_with_parms(unsigned int model, const FACET_parms_t* parms) {
    auto call = HOST_ENTRY(model, parms);
    call.need(parms, "the parameters");
    Model copy = model_of(call, model);
    if (!ES_solid_is_a_body(copy.definition)) call.fail(HOST_ERR_BAD_ARGUMENT, "the model has no solid to facet");
    fill_from_body(call, copy, copy.definition, *parms);
    // model_of has turned the tag into the prototype's, so refaceting through an occurrence
    // changes the model itself.
    models()[model] = std::move(copy);
}

void FACET_delete_topology(unsigned int model) {
    auto call = HOST_ENTRY(model);
    // A second variable is needed because model_of overwrites the tag it is given. A difference
    // afterwards shows that the caller passed an occurrence, which is refused.
    tag_t own = model;
    model_of(call, own);
    if (own != model) call.fail(HOST_ERR_BAD_ARGUMENT, "%u is an occurrence of a model, not the model", model);
    host::objects::destroy(model);
}

// Gives 0 for a model that was not made from a solid or has been disassociated.
unsigned int FACET_ask_definition(unsigned int model) {
    auto call = HOST_ENTRY(model);
    return model_of(call, model).definition;
}

int FACET_is_solid_body_available(unsigned int model) {
    auto call = HOST_ENTRY(model);
    return ES_solid_is_a_body(model_of(call, model).definition) ? 1 : 0;
}

// The facets and the list of solid faces stay. Clearing both fields makes facets_out_of_date
// answer false from now on.
void FACET_disassociate_from_def(unsigned int model) {
    auto call = HOST_ENTRY(model);
    Model& m = edit_model(call, model);
    m.definition = 0;
    m.built_from = nullptr;
}

int FACET_is_topology_out_of_date(unsigned int model) {
    auto call = HOST_ENTRY(model);
    return facets_out_of_date(model_of(call, model)) ? 1 : 0;
}

// Goes through all facetted objects, as a solid keeps no list of its models here. With none found
// the outputs stay 0 and null; otherwise the array comes from SM_alloc and passes to the caller.
void FACET_ask_dependent_topologys(unsigned int solid, int* count, unsigned int** models_out) {
    auto call = HOST_ENTRY(solid, count, models_out);
    call.need(count, "the count output");
    call.need(models_out, "the models output");
    *count = 0;
    *models_out = nullptr;
    std::vector<tag_t> found;
    // Models without a solid have definition 0, so without the test on solid a query for 0 would
    // return them all.
    for (tag_t t : host::objects::objects_of_type(HOST_TYPE_FACETED))
        if (const Model* m = models().find(t); m && m->definition == solid && solid != 0) found.push_back(t);
    if (found.empty()) return;
    *models_out = static_cast<unsigned int*>(SM_alloc(found.size() * sizeof(unsigned int)));
    std::copy(found.begin(), found.end(), *models_out);
    *count = static_cast<int>(found.size());
}

void FACET_create_model(const char* name, unsigned int part, int work, unsigned int* model) {
    auto call = HOST_ENTRY_TEXT(name, part, work, model);
    call.need(model, "the model output");
    // A part of 0 is let through and left to the creation of the object; any other tag must be
    // live.
    if (part != 0) call.live(part);
    *model = new_model(part, true);
}

// Differs from FACET_create_model only in the single flag.
void FACET_create_double_model(const char* name, unsigned int part, int work, unsigned int* model) {
    auto call = HOST_ENTRY_TEXT(name, part, work, model);
    call.need(model, "the model output");
    if (part != 0) call.live(part);
    *model = new_model(part, false);
}

// For an occurrence this gives the prototype's tag, because model_of rewrites the argument in
// place.
unsigned int FACET_ask_model_of_topol(unsigned int model) {
    auto call = HOST_ENTRY(model);
    model_of(call, model);
    return model;
}

int BBOX_has_box(unsigned int mesh) {
    auto call = HOST_ENTRY(mesh);
    return model_of(call, mesh).has_box ? 1 : 0;
}

// The six numbers are stored in the order given and replace an earlier box.
void BBOX_create_or_edit_axial(unsigned int mesh, const double box[6]) {
    auto call = HOST_ENTRY(mesh, box);
    call.need(box, "the box");
    Model& m = edit_model(call, mesh);
    m.has_box = true;
    std::copy(box, box + 6, m.box);
}

// Without create this only reads, and returns -1 when no vertex lies within the merging distance.
// With create the point is added and belongs to no facet yet. The search is linear, so filling a
// large model this way takes longer with each vertex.
int FACET_ask_vertex_index(unsigned int mesh, const double point[3], int create) {
    auto call = HOST_ENTRY(mesh, point, create);
    call.need(point, "the point");
    const Point p{point[0], point[1], point[2]};
    if (!create) return find_in(model_of(call, mesh).points, p);
    return find_or_add(edit_model(call, mesh).points, p, true);
}

// Adds the normal when it is not there yet, so it does not answer -1. The vector is kept as given
// and not scaled to unit length.
int FACET_ask_vertex_normal_index(unsigned int mesh, const double normal[3]) {
    auto call = HOST_ENTRY(mesh, normal);
    call.need(normal, "the normal");
    return find_or_add(edit_model(call, mesh).normals, {normal[0], normal[1], normal[2]}, true);
}

// The facet is put together outside the model and appended once its indices have passed, so a
// failed call changes nothing. Its id is the new last position; slots of deleted facets are not
// used again. It belongs to no face, and its edges stay open until links are set or rebuilt.
int FACET_topol_add_fct_with_hints(unsigned int model, int n, const int* vertices, const int* normals,
                                   const int* hints) {
    auto call = HOST_ENTRY(model, n, vertices, hints);
    call.need(vertices, "the vertex indices");
    Model& m = edit_model(call, model);
    if (n < 3) call.fail(HOST_ERR_BAD_ARGUMENT, "a facet of %d vertices", n);
    Facet f;
    for (int i = 0; i < n; ++i) {
        if (vertices[i] < 0 || static_cast<std::size_t>(vertices[i]) >= m.points.size())
            call.fail(HOST_ERR_BAD_ARGUMENT, "vertex index %d is not in the model", vertices[i]);
        // A null normals array means that no corner has a normal.
        const int ni = normals ? normals[i] : -1;
        if (ni >= 0 && static_cast<std::size_t>(ni) >= m.normals.size())
            call.fail(HOST_ERR_BAD_ARGUMENT, "normal index %d is not in the model", ni);
        f.vertices.push_back(vertices[i]);
        f.normals.push_back(ni);
        f.params.push_back({0, 0});
    }
    f.adjacent.assign(static_cast<std::size_t>(n), -1);
    m.facets.push_back(std::move(f));
    return static_cast<int>(m.facets.size() - 1);
}

// Empties the slot instead of erasing it, so the other ids stay valid. The vertices and normals it
// used remain in their pools.
void FACET_topol_delete_facet(unsigned int model, int facet) {
    auto call = HOST_ENTRY(model, facet);
    facet_of(call, model_of(call, model), facet);
    Model& m = models()[model];
    m.facets[static_cast<std::size_t>(facet)] = Facet{};
    // Links to the deleted facet are removed, so that its former neighbours have open edges there.
    for (Facet& x : m.facets)
        for (int& a : x.adjacent)
            if (a == facet) a = -1;
}

// Sets one side only; the neighbour's link back takes a second call. An adjacent of -1 opens the
// edge. The next rebuild replaces what is set here.
void FACET_set_facet_at_edge(unsigned int model, int facet, int edge, int adjacent) {
    auto call = HOST_ENTRY(model, facet, edge, adjacent);
    const Model& r = model_of(call, model);
    check_index(call, facet_of(call, r, facet), edge, "edge");
    // The neighbour must exist and not be deleted. Whether it really shares the edge is not
    // checked here; FACET_identify_common_edge answers -1 if it does not.
    if (adjacent != -1) facet_of(call, r, adjacent);
    models()[model].facets[static_cast<std::size_t>(facet)].adjacent[static_cast<std::size_t>(edge)] = adjacent;
}

void FACET_rebuild_topology(unsigned int model) {
    auto call = HOST_ENTRY(model);
    rebuild(edit_model(call, model));
}

// Does the same as FACET_rebuild_topology. The model is not closed by it: facets may still be
// added, and need another rebuild to be linked.
void FACET_topol_creation_done(unsigned int model) {
    auto call = HOST_ENTRY(model);
    rebuild(edit_model(call, model));
}

// Counts the slots, deleted ones included, so it bounds the ids and can exceed
// FACET_ask_num_facets_in_topol.
int FACET_ask_num_facet_ids(unsigned int model) {
    auto call = HOST_ENTRY(model);
    return static_cast<int>(model_of(call, model).facets.size());
}

int FACET_ask_num_facets_in_topol(unsigned int model) {
    auto call = HOST_ENTRY(model);
    const Model& m = model_of(call, model);
    if (int st; call.status(st)) return st;  // a test scripted the answer
    return static_cast<int>(
        std::count_if(m.facets.begin(), m.facets.end(), [](const Facet& f) { return !f.vertices.empty(); }));
}

// Together with FACET_ask_next_facet_id this walks the facets in rising id order, skipping deleted
// ones, until -1.
int FACET_ask_first_facet_id(unsigned int model) {
    auto call = HOST_ENTRY(model);
    const Model& m = model_of(call, model);
    for (std::size_t i = 0; i < m.facets.size(); ++i)
        if (!m.facets[i].vertices.empty()) return static_cast<int>(i);
    return -1;
}

int FACET_ask_next_facet_id(unsigned int model, int facet) {
    auto call = HOST_ENTRY(model, facet);
    const Model& m = model_of(call, model);
    // A negative id starts at 0. The given facet itself is not checked, so a loop may delete the
    // current facet and still go on from its id.
    for (std::size_t i = static_cast<std::size_t>(std::max(facet + 1, 0)); i < m.facets.size(); ++i)
        if (!m.facets[i].vertices.empty()) return static_cast<int>(i);
    return -1;
}

// Tells a caller how large an array must be to take any facet of the model; 0 when there are none.
int FACET_ask_max_fct_verts_in_topl(unsigned int model) {
    auto call = HOST_ENTRY(model);
    std::size_t most = 0;
    for (const Facet& f : model_of(call, model).facets) most = std::max(most, f.vertices.size());
    return static_cast<int>(most);
}

int FACET_ask_num_vertices_of_facet(unsigned int model, int facet) {
    auto call = HOST_ENTRY(model, facet);
    const Model& m = model_of(call, model);
    // Unlike the other questions about one facet, this does not raise: an id out of range gives 0,
    // as a deleted facet does.
    if (facet < 0 || static_cast<std::size_t>(facet) >= m.facets.size()) return 0;
    return static_cast<int>(m.facets[static_cast<std::size_t>(facet)].vertices.size());
}

int FACET_ask_vertices_of_facet(unsigned int model, int facet, double vertices[][3]) {
    auto call = HOST_ENTRY(model, facet, vertices);
    call.need(vertices, "the vertices output");
    const Model& m = model_of(call, model);
    const Facet& f = facet_of(call, m, facet);
    return copy_out(m, f, vertices, f.vertices, m.points);
}

int FACET_ask_vertex_indices_of_fct(unsigned int model, int facet, int indices[]) {
    auto call = HOST_ENTRY(model, facet, indices);
    call.need(indices, "the indices output");
    const Facet& f = facet_of(call, model_of(call, model), facet);
    std::copy(f.vertices.begin(), f.vertices.end(), indices);
    return static_cast<int>(f.vertices.size());
}

int FACET_ask_normals_of_facet(unsigned int model, int facet, double normals[][3]) {
    auto call = HOST_ENTRY(model, facet, normals);
    call.need(normals, "the normals output");
    const Model& m = model_of(call, model);
    const Facet& f = facet_of(call, m, facet);
    return copy_out(m, f, normals, f.normals, m.normals);
}

// Corners of facets added through FACET_topol_add_fct_with_hints or append_triangles have the
// parameters 0, 0.
int FACET_ask_params_of_facet(unsigned int model, int facet, double params[][2]) {
    auto call = HOST_ENTRY(model, facet, params);
    call.need(params, "the parameters output");
    const Facet& f = facet_of(call, model_of(call, model), facet);
    for (std::size_t i = 0; i < f.params.size(); ++i) {
        params[i][0] = f.params[i][0];
        params[i][1] = f.params[i][1];
    }
    return static_cast<int>(f.vertices.size());
}

// Returns 1 with the neighbour's id, or 0 with -1 for an open edge.
int FACET_ask_facet_at_edge(unsigned int model, int facet, int edge, int* adjacent) {
    auto call = HOST_ENTRY(model, facet, edge, adjacent);
    call.need(adjacent, "the adjacent output");
    const Facet& f = facet_of(call, model_of(call, model), facet);
    check_index(call, f, edge, "edge");
    *adjacent = f.adjacent.empty() ? -1 : f.adjacent[static_cast<std::size_t>(edge)];
    return *adjacent >= 0 ? 1 : 0;
}

int FACET_identify_common_edge(unsigned int model, int facet, int edge, int adjacent) {
    auto call = HOST_ENTRY(model, facet, edge, adjacent);
    const Model& m = model_of(call, model);
    const Facet& f = facet_of(call, m, facet);
    // The edge is checked for the first facet, while an unknown or deleted adjacent gives -1
    // without an error.
    return common_edge(m, f, check_index(call, f, edge, "edge"), adjacent);
}

// Gathers the convexity of the edges that end at the vertex, in whichever facet they lie: only
// convex ones give convex, only concave ones concave, both give mixed. Flat and open edges say
// nothing, so a vertex with no others is flat.
int FACET_ask_vertex_convexity(unsigned int model, int facet, int vertex) {
    auto call = HOST_ENTRY(model, facet, vertex);
    const Model& m = model_of(call, model);
    const Facet& f = facet_of(call, m, facet);
    const int v = f.vertices[static_cast<std::size_t>(check_index(call, f, vertex, "vertex"))];
    // Every edge of the model that ends at the vertex.
    bool convex = false, concave = false;
    // An edge shared by two facets is met from both sides, which does no harm as the flags are
    // only ever set. Each call scans the whole model.
    for (const Facet& x : m.facets)
        for (std::size_t e = 0; e < x.vertices.size(); ++e) {
            if (x.vertices[e] != v && x.vertices[(e + 1) % x.vertices.size()] != v) continue;
            const int c = edge_convexity(m, x, static_cast<int>(e));
            convex = convex || c == FACET_CONVEX;
            concave = concave || c == FACET_CONCAVE;
        }
    if (convex && concave) return FACET_MIXED;
    return convex ? FACET_CONVEX : concave ? FACET_CONCAVE : FACET_FLAT;
}

int FACET_ask_edge_convexity(unsigned int model, int facet, int edge) {
    auto call = HOST_ENTRY(model, facet, edge);
    const Model& m = model_of(call, model);
    const Facet& f = facet_of(call, m, facet);
    return edge_convexity(m, f, check_index(call, f, edge, "edge"));
}

int FACET_is_facet_convex(unsigned int model, int facet) {
    auto call = HOST_ENTRY(model, facet);
    const Model& m = model_of(call, model);
    return polygon_convex(m, facet_of(call, m, facet)) ? 1 : 0;
}

// A local test: each facet must be a convex polygon and no edge may be concave. Open edges are not
// held against the model, so a single flat square counts as convex, and so does a model without
// facets.
int FACET_is_topol_convex(unsigned int model) {
    auto call = HOST_ENTRY(model);
    const Model& m = model_of(call, model);
    for (const Facet& f : m.facets) {
        if (f.vertices.empty()) continue;
        if (!polygon_convex(m, f)) return 0;
        for (std::size_t e = 0; e < f.vertices.size(); ++e)
            if (edge_convexity(m, f, static_cast<int>(e)) == FACET_CONCAVE) return 0;
    }
    return 1;
}

void FACET_ask_facet_plane_eqn(unsigned int model, int facet, double normal[3], double* d) {
    auto call = HOST_ENTRY(model, facet, normal, d);
    call.need(normal, "the normal output");
    call.need(d, "the distance output");
    const Model& m = model_of(call, model);
    // plane_of writes d itself. For a facet without area the normal comes out as 0, 0, 0.
    const Point n = plane_of(m, facet_of(call, m, facet), d);
    std::copy(n.begin(), n.end(), normal);
}

int FACET_ask_num_faces(unsigned int model) {
    auto call = HOST_ENTRY(model);
    return static_cast<int>(model_of(call, model).faces.size());
}

int FACET_ask_face_id_of_tag(unsigned int model, unsigned int face) {
    auto call = HOST_ENTRY(model, face);
    const Model& m = model_of(call, model);
    const auto it = std::find(m.faces.begin(), m.faces.end(), face);
    // Faces read from a part file without an object are kept as 0, so a query for 0 could match
    // one of them; it is answered with -1 instead.
    return face == 0 || it == m.faces.end() ? -1 : static_cast<int>(it - m.faces.begin());
}

unsigned int FACET_ask_tag_of_face_id(unsigned int model, int face_id) {
    auto call = HOST_ENTRY(model, face_id);
    const Model& m = model_of(call, model);
    return m.faces[static_cast<std::size_t>(check_face(call, m, face_id))];
}

unsigned int FACET_ask_solid_face_of_facet(unsigned int model, int facet) {
    auto call = HOST_ENTRY(model, facet);
    const Model& m = model_of(call, model);
    const int id = facet_of(call, m, facet).face;
    // A facet with no face gives 0.
    return id < 0 ? 0 : m.faces[static_cast<std::size_t>(id)];
}

int FACET_ask_face_id_of_facet(unsigned int model, int facet) {
    auto call = HOST_ENTRY(model, facet);
    const Model& m = model_of(call, model);
    return facet_of(call, m, facet).face;
}

// A face whose facets were dropped or deleted gives 0, whereas a face id outside the model raises
// an error.
int FACET_ask_facets_in_face(unsigned int model, int face_id) {
    auto call = HOST_ENTRY(model, face_id);
    const Model& m = model_of(call, model);
    check_face(call, m, face_id);
    return static_cast<int>(std::count_if(m.facets.begin(), m.facets.end(),
                                          [&](const Facet& f) { return !f.vertices.empty() && f.face == face_id; }));
}

int FACET_ask_first_facet_in_face(unsigned int model, int face_id) {
    auto call = HOST_ENTRY(model, face_id);
    const Model& m = model_of(call, model);
    check_face(call, m, face_id);
    for (std::size_t i = 0; i < m.facets.size(); ++i)
        if (!m.facets[i].vertices.empty() && m.facets[i].face == face_id) return static_cast<int>(i);
    return -1;
}

// Continues from the facet given, as FACET_ask_next_facet_id does, but stops only at facets of
// this face. A negative facet starts from the beginning, and -1 ends the walk.
int FACET_ask_next_facet_in_face(unsigned int model, int face_id, int facet) {
    auto call = HOST_ENTRY(model, face_id, facet);
    const Model& m = model_of(call, model);
    check_face(call, m, face_id);
    for (std::size_t i = static_cast<std::size_t>(std::max(facet + 1, 0)); i < m.facets.size(); ++i)
        if (!m.facets[i].vertices.empty() && m.facets[i].face == face_id) return static_cast<int>(i);
    return -1;
}

}  // extern "C"
