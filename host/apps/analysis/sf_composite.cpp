// Composite faces and automatic compositing (sf_composite.h): the store,
// the joining rules, the mesher of composites and the part file's section
// "SFCF":
//
//   one row per composite face (part_file.h's rows; never the part):
//     i32 the minimum edge intersection angle it was made with, u32 the
//     number of faces, then the number of each face.
//   Fields after these are passed over.
//
// The file is corrupt for a row of an object of another class, an angle
// outside 0..180, or a face that is no face of a body. The part rule makes
// a composite object without its row corrupt.
#include "host/apps/analysis/sf_composite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/measure/face_point.h"
#include "host/kernel/measure/interference.h"
#include "host/kernel/ops/unify_faces.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;
namespace fem = host::kernel::fem;
using CVec = std::array<double, 3>;

// Lets several faces that lie on one surface be meshed as a single face. The exported functions
// create, extend, split up and query composites, whose rows sit in one process-wide table keyed by
// the composite's tag. Faces join only across shared edges and on the same analytic surface, and
// most checks run before the table is touched. For meshing, mesh_shells_with_composites joins a
// temporary copy of the faces, meshes it and maps nodes and elements back to the original faces. A
// destroy listener drops dead faces from the rows, and a part-file section saves and loads them.
struct CompositeRow {
    std::vector<tag_t> faces;  // face objects, in the order they joined
    int angle = 0;             // the minimum edge intersection angle it was made with
};

// Built on first use, so the static initialisers below can reach the table in whatever order they
// run.
TagTable<CompositeRow>& composite_rows() {
    static auto* t = new TagTable<CompositeRow>("composite faces");  // lives as long as the process
    return *t;
}
// Exists only for its initialiser, which builds the table at load time even if no composite is
// ever made.
const bool composite_table_registered = (composite_rows(), true);

OM_class_t composite_class() { return sf_class("SFEM_composite_face_c"); }

const bool composite_kind_known =
    (part_rules::register_known_kind(composite_class(), HOST_TYPE_COMPOSITE_FACE, HOST_SUBTYPE_FACE, HOST_SUBTYPE_FACE, "SFCF"),
     true);

// A composite needs three things at once: a living object, the right class and a row. An object
// that lacks its row is treated as no composite.
bool comp_is_composite(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->cls == composite_class() && composite_rows().find(t) != nullptr;
}

// A face that dies leaves its composite.
const int composite_deaths = objects::add_destroy_listener([](tag_t t) {
    // The dying object is itself a composite: its row goes and its former faces become free.
    if (composite_rows().find(t)) {
        composite_rows().erase(t);
        return;
    }
    // No host call here: a listener must not raise.
    const objects::Object* o = objects::find(t);
    // Members are objects of this type, so other deaths skip the scan over the composites.
    if (!o || o->type != HOST_TYPE_SOLID) return;
    for (tag_t c : objects::objects_of_type(HOST_TYPE_COMPOSITE_FACE)) {
        const CompositeRow* row = composite_rows().find(c);
        if (row && std::find(row->faces.begin(), row->faces.end(), t) != row->faces.end()) {
            // Asked for only when the face was found in the row, so untouched composites are not
            // opened for editing. A composite may be left here with one face or none; the mesher
            // passes over those with fewer than two.
            CompositeRow* edit = composite_rows().edit(c);
            edit->faces.erase(std::remove(edit->faces.begin(), edit->faces.end(), t), edit->faces.end());
        }
    }
});

// ---- geometry ----

CVec comp_sub(const CVec& a, const CVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double comp_dot(const CVec& a, const CVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double comp_len(const CVec& a) { return std::sqrt(comp_dot(a, a)); }
double comp_degrees(const CVec& a, const CVec& b) {
    const double la = comp_len(a), lb = comp_len(b);
    // A missing direction counts as an angle of 0, so callers get no NaN.
    if (la <= 0 || lb <= 0) return 0;
    // Rounding can push the cosine of parallel vectors just past 1, for which acos gives NaN; the
    // clamp prevents that.
    return std::acos(std::clamp(comp_dot(a, b) / (la * lb), -1.0, 1.0)) * 180.0 / M_PI;
}

// Copies the kernel's list into a vector and frees the original, so callers own nothing of the
// kernel's. A failing query gives an empty list.
std::vector<int> comp_connected(int entity, int cls) {
    int* list = nullptr;
    int count = 0;
    if (KI_idcoen_sm(entity, cls, &list, &count) != 0) count = 0;
    std::vector<int> out(list, list + (list ? count : 0));
    SM_free(list);
    return out;
}

CVec comp_vertex_point(int vertex) {
    CVec p{};
    ZQ_VERTEX_ask_point(vertex, p.data());
    return p;
}

// The point of an edge at the middle of its interval.
CVec comp_edge_middle(int edge) {
    double interval[2] = {};
    ZQ_CURVE_ask_interval(edge, interval);
    double out[9] = {};
    // The middle is that of the parameter interval, which need not be half way along the edge's
    // length. With derivative order 0 only the point is used.
    ZQ_EDGE_eval(edge, 0.5 * (interval[0] + interval[1]), 0, out);
    return {out[0], out[1], out[2]};
}

// The direction an edge leaves a vertex in (0 when the vertex is at
// neither end).
CVec comp_edge_leaving(int edge, const CVec& at) {
    double interval[2] = {};
    ZQ_CURVE_ask_interval(edge, interval);
    double s[9] = {}, e[9] = {};
    ZQ_EDGE_eval(edge, interval[0], 1, s);
    ZQ_EDGE_eval(edge, interval[1], 1, e);
    const CVec ps{s[0], s[1], s[2]}, pe{e[0], e[1], e[2]};
    // The nearer end is taken as the vertex. At the start the tangent already points away from it;
    // at the far end it points into the vertex and is reversed.
    if (comp_len(comp_sub(ps, at)) <= comp_len(comp_sub(pe, at))) return {s[3], s[4], s[5]};
    return {-e[3], -e[4], -e[5]};
}

CVec comp_normal_at(int face, const CVec& near) {
    double foot[3] = {}, n[3] = {};
    // A failed projection gives the zero vector, which comp_degrees turns into an angle of 0.
    if (!host::kernel::face_point_and_normal(face, near.data(), foot, n)) return {0, 0, 0};
    return {n[0], n[1], n[2]};
}

// Two faces on one surface: the same analytic surface (planes that
// coincide; cylinders, cones, spheres and tori of one axis and radii).
bool comp_one_surface(int a, int b) {
    int ta = 0, tb = 0, sa = 0, sb = 0;
    CVec pa{}, pb{}, da{}, db{};
    double ra = 0, rb = 0, r2a = 0, r2b = 0;
    ZQ_FACE_ask_data(a, &ta, pa.data(), da.data(), &ra, &r2a, &sa);
    ZQ_FACE_ask_data(b, &tb, pb.data(), db.data(), &rb, &r2b, &sb);
    if (ta != tb) return false;
    const double la = comp_len(da), lb = comp_len(db);
    if (la <= 0 || lb <= 0) return false;
    // The absolute value lets opposite directions count as parallel, since two faces of one plane
    // may carry opposed normals.
    const bool parallel = std::fabs(std::fabs(comp_dot(da, db)) / (la * lb) - 1.0) < 1e-9;
    // Tolerances grow with the distance from the origin but not below a scale of 1: at 500 units
    // out, the planes' gap may reach 5e-5.
    const double scale = std::max({1.0, comp_len(pa), comp_len(pb)});
    const CVec gap = comp_sub(pb, pa);
    switch (ta) {
    case ZQ_SURF_PLANE:
        // The stored points of one plane may lie anywhere in it, so only the part of the gap along
        // the normal counts.
        return parallel && std::fabs(comp_dot(gap, da) / la) < 1e-7 * scale;
    case ZQ_SURF_SPHERE:
        return comp_len(gap) < 1e-7 * scale && std::fabs(ra - rb) < 1e-9 * scale;
    case ZQ_SURF_CYLINDER:
    case ZQ_SURF_CONE:
    case ZQ_SURF_TORUS: {
        // Both radii must agree, as well as the direction.
        if (!parallel || std::fabs(ra - rb) > 1e-9 * scale || std::fabs(r2a - r2b) > 1e-9 * scale) return false;
        const double along = comp_dot(gap, da) / la;
        // The distance between the axes by Pythagoras: for axes along z, a gap of (0,0,7) gives
        // along 7 and off 0, so it is the same cylinder. Rounding may make the difference slightly
        // negative, hence the max.
        const double off = std::sqrt(std::max(0.0, comp_dot(gap, gap) - along * along));
        // A cone and a torus are fixed by their point; a cylinder by its axis.
        return ta == ZQ_SURF_CYLINDER ? off < 1e-7 * scale : comp_len(gap) < 1e-7 * scale;
    }
    // Surfaces of other types are never taken as one, so their faces do not join.
    default:
        return false;
    }
}

std::vector<int> comp_shared_edges(int a, int b) {
    std::vector<int> ea = comp_connected(a, ZQ_CLASS_EDGE), eb = comp_connected(b, ZQ_CLASS_EDGE), out;
    // set_intersection needs both lists sorted. Edges count as shared only when they are the same
    // kernel entity; two edges that merely coincide do not.
    std::sort(ea.begin(), ea.end());
    std::sort(eb.begin(), eb.end());
    std::set_intersection(ea.begin(), ea.end(), eb.begin(), eb.end(), std::back_inserter(out));
    return out;
}

// The angle between the faces' normals at the middle of an edge they share.
double comp_deviation(int a, int b, int edge) {
    // A smooth passage across the edge gives 0, a right-angled fold 90.
    const CVec m = comp_edge_middle(edge);
    return comp_degrees(comp_normal_at(a, m), comp_normal_at(b, m));
}

double comp_edge_length(int edge) {
    double l = 0;
    ZQ_EDGE_ask_length(edge, &l);
    return l;
}

// ---- groups of faces (kernel tags) ----

class CompUnion {
public:
    // Works on positions in the caller's list of faces, not on tags. Each position starts as a set
    // of its own.
    explicit CompUnion(std::size_t n) : up_(n) { std::iota(up_.begin(), up_.end(), std::size_t{0}); }
    // Shortens the path while walking up, by pointing entries at their grandparents; that is why
    // it cannot be const.
    std::size_t root(std::size_t i) {
        while (up_[i] != i) i = up_[i] = up_[up_[i]];
        return i;
    }
    // Hangs one root under the other: after join(0, 1) and join(1, 2) all three have root 2.
    // Joining two members of one set changes nothing.
    void join(std::size_t a, std::size_t b) { up_[root(a)] = root(b); }

private:
    // The parent of each position; a root is its own parent.
    std::vector<std::size_t> up_;
};

// The smallest corner the faces of `group` (kernel faces, joined) would
// leave at the ends of `edge` once it goes: the angle between the two
// boundary edges meeting at each end (180 where an end is not a corner of
// the joined face alone).
double comp_corner_after(const std::vector<int>& group, int edge) {
    double smallest = 180;
    for (int v : comp_connected(edge, ZQ_CLASS_VERTEX)) {
        const CVec at = comp_vertex_point(v);
        std::vector<int> boundary;
        for (int e : comp_connected(v, ZQ_CLASS_EDGE)) {
            if (e == edge) continue;
            int inside = 0;
            // An edge with exactly one face of the group beside it stays on the outline of the
            // joined face; with two it lies inside, and with none it has nothing to do with the
            // group.
            for (int f : comp_connected(e, ZQ_CLASS_FACE))
                if (std::find(group.begin(), group.end(), f) != group.end()) ++inside;
            if (inside == 1) boundary.push_back(e);
        }
        // Only two outline edges form a plain corner. Other counts, as at a vertex inside the
        // joined face, leave the result alone.
        if (boundary.size() != 2) continue;
        // If the two outline edges run straight on, the angle is 180 and no corner appears. If
        // they leave the vertex 30 degrees apart, the joined face would have a 30 degree corner
        // there.
        smallest = std::min(smallest, comp_degrees(comp_edge_leaving(boundary[0], at), comp_edge_leaving(boundary[1], at)));
    }
    return smallest;
}

// The groups of two or more faces of `faces` (kernel tags) that `joins`
// (a, b, shared edge) lets join; in the order of their first face.
template <class Joins>
std::vector<std::vector<int>> comp_groups(const std::vector<int>& faces, CompUnion& sets, Joins&& joins) {
    // The sets may already hold joins made by the caller, which then appear in the groups too. The
    // predicate runs while sets are growing, so one that looks at them, as the automatic
    // compositing does, sees the joins made so far.
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            // Faces already linked through others need no test of their own.
            if (sets.root(i) == sets.root(j)) continue;
            for (int e : comp_shared_edges(faces[i], faces[j]))
                if (joins(i, j, e)) {
                    sets.join(i, j);
                    // One accepted edge is enough to join two faces.
                    break;
                }
        }
    std::map<std::size_t, std::vector<int>> by_root;
    // The map is sorted by root, which depends on how the joins fell; this list keeps the groups
    // in the order in which the faces were given.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const std::size_t r = sets.root(i);
        if (by_root[r].empty()) order.push_back(r);
        by_root[r].push_back(faces[i]);
    }
    std::vector<std::vector<int>> out;
    // A face that joined nothing does not become a composite of one.
    for (std::size_t r : order)
        if (by_root[r].size() >= 2) out.push_back(by_root[r]);
    return out;
}

// The face object's kernel face (raises for an object that is none).
int comp_need_face(const Call& call, tag_t face) {
    if (!ES_solid_is_a_face(face) || !objects::is_alive(face))
        call.fail(SF_COMP_ERR_NOT_FACE, "%u is not a face of a solid or sheet body", face);
    // An object can pass as a living face and still have no kernel entity; the geometry queries
    // need one, so that case is refused as well.
    const int k = host::kernel::entity_of(face);
    if (k == 0) call.fail(SF_COMP_ERR_NOT_FACE, "%u has no kernel face", face);
    return k;
}

// The reference points into the table. Callers that go on to change composites take a copy of the
// row.
const CompositeRow& comp_need(const Call& call, tag_t composite) {
    if (!comp_is_composite(composite)) call.fail(SF_COMP_ERR_NOT_COMPOSITE, "%u is not a composite face", composite);
    return *composite_rows().find(composite);
}

tag_t comp_of_face(tag_t face) {
    // Searches the rows one after another, so the cost grows with the number of composites. It
    // answers the first one that holds the face, or 0.
    for (tag_t c : objects::objects_of_type(HOST_TYPE_COMPOSITE_FACE)) {
        const CompositeRow* row = composite_rows().find(c);
        if (row && std::find(row->faces.begin(), row->faces.end(), face) != row->faces.end()) return c;
    }
    return 0;
}

tag_t comp_make(const std::vector<int>& group, int angle) {
    // The first face stands for the group: its part becomes the part of the composite.
    const tag_t first = host::kernel::object_of(group.front());
    const tag_t made = objects::create({composite_class(), HOST_TYPE_COMPOSITE_FACE, HOST_SUBTYPE_FACE,
                                        objects::find(first)->part, ""});
    CompositeRow row;
    row.angle = angle;
    for (int f : group) row.faces.push_back(host::kernel::object_of(f));
    // The row goes in before the change is noted, because the object does not count as a composite
    // without it.
    composite_rows()[made] = row;
    parts::note_change(made);
    return made;
}

// The meshes of recipes naming any of the face objects are made again.
void comp_follow(const std::vector<tag_t>& faces) {
    std::vector<tag_t> stale;
    for (tag_t r : objects::objects_of_type(HOST_TYPE_MESH_RECIPE)) {
        const RecipeSpec* spec = recipe_spec(r);
        // Recipes that have no mesh yet have nothing to make again.
        if (!spec || mesh_of_recipe(r) == 0) continue;
        for (tag_t g : spec->geometry)
            if (std::find(faces.begin(), faces.end(), g) != faces.end()) {
                stale.push_back(r);
                // A recipe is listed once, however many of the faces it names.
                break;
            }
    }
    // The recipes are gathered first, so the walk over the objects is finished before any mesh is
    // remade.
    for (tag_t r : stale) update_mesh(r);
}

// ---- the mesher of composites ----

// The entity of the original faces that a kernel entity of the joined copy
// is: a vertex at the same point, an edge through its middle; 0 for none.
int comp_original_of(int copied, int cls, const std::vector<int>& originals) {
    const CVec at = cls == ZQ_CLASS_VERTEX ? comp_vertex_point(copied) : comp_edge_middle(copied);
    const double scale = std::max(1.0, comp_len(at));
    int best = 0;
    // Starts at the tolerance, so an original further away than that is never taken and the answer
    // stays 0.
    double best_gap = 1e-6 * scale;
    for (int o : originals) {
        double gap = 0;
        if (cls == ZQ_CLASS_VERTEX) {
            gap = comp_len(comp_sub(comp_vertex_point(o), at));
        } else {
            double t = 0;
            ZQ_EDGE_ask_closest_parameter(o, at.data(), &t, &gap);
            // Keeps an edge joined from several from being taken for one of its pieces. Pieces of
            // 2 and 3 make an edge of 5, whose middle at 2.5 lies on the second piece with no gap;
            // the lengths 5 and 3 tell them apart.
            if (std::fabs(comp_edge_length(o) - comp_edge_length(copied)) > 1e-6 * scale) continue;
        }
        if (gap <= best_gap) {
            best_gap = gap;
            best = o;
        }
    }
    return best;
}

// The original face a point of the joined face lies on (the nearest).
int comp_face_at(const std::vector<int>& faces, const CVec& p) {
    // There is no tolerance here: some face is always answered, the first one if no projection
    // succeeds. The list must not be empty.
    int best = faces.front();
    double best_gap = INFINITY;
    for (int f : faces) {
        double foot[3] = {}, n[3] = {};
        if (!host::kernel::face_point_and_normal(f, p.data(), foot, n)) continue;
        // Points outside the face's bounds project onto its boundary.
        const double gap = comp_len(comp_sub({foot[0], foot[1], foot[2]}, p));
        if (gap < best_gap) {
            best_gap = gap;
            best = f;
        }
    }
    return best;
}

// The original edge a point of the joined face's boundary lies on (0 for
// none).
int comp_edge_at(const std::vector<int>& edges, const CVec& p) {
    int best = 0;
    // Like the edge search of comp_original_of but without comparing lengths, since here a point
    // anywhere along an edge is looked up.
    double best_gap = 1e-6 * std::max(1.0, comp_len(p));
    for (int e : edges) {
        double t = 0, gap = 0;
        ZQ_EDGE_ask_closest_parameter(e, p.data(), &t, &gap);
        if (gap <= best_gap) {
            best_gap = gap;
            best = e;
        }
    }
    return best;
}

// Meshes one composite's faces (kernel tags) as one face. Its boundary's
// edges of one curve are joined too (no node is forced onto the vertices
// between them, the ends of the inner edges), but for the edges it shares
// with a face meshed with it, whose nodes it must meet.
fem::Mesh comp_mesh_joined(const std::vector<int>& faces, const fem::ShellSpec& spec) {
    const int body = host::kernel::body_of(faces.front());
    // Edges and vertices shared by two of the faces appear twice; that does no harm, as the lists
    // are only searched.
    std::vector<int> vertices, edges, beside;
    for (int f : faces) {
        for (int v : comp_connected(f, ZQ_CLASS_VERTEX)) vertices.push_back(v);
        for (int e : comp_connected(f, ZQ_CLASS_EDGE)) edges.push_back(e);
    }
    // Collects the edges between this composite and the other faces of the same request. Nodes
    // along them must match on both sides.
    for (int f : spec.faces) {
        if (std::find(faces.begin(), faces.end(), f) != faces.end()) continue;
        for (int g : faces)
            for (int e : comp_shared_edges(f, g)) beside.push_back(e);
    }
    int sheet = 0;
    // Joining happens on a copy, so the user's body keeps its faces and edges.
    ZQ_BODY_copy_faces(body, static_cast<int>(faces.size()), faces.data(), nullptr, 0, 0, &sheet);
    // The copy goes whatever happens; a failure on the way out of an
    // error is left to the caller's roll-back.
    struct Drop {
        int body;
        // Tells the destructor that the normal way out has taken over the deletion.
        bool done = false;
        ~Drop() {
            if (done) return;
            // A destructor that throws while another exception is on its way ends the program, so
            // failures are swallowed here.
            try {
                ZQ_ENTITY_delete(body);
            } catch (...) {
            }
        }
    } drop{sheet};
    // The copy's edges that are edges shared with a face beside.
    std::vector<int> keep;
    // Must run before the faces are unified, while the copied edges still match their originals
    // one to one.
    for (int e : host::kernel::edges_of(sheet)) {
        const int o = comp_original_of(e, ZQ_CLASS_EDGE, edges);
        if (o != 0 && std::find(beside.begin(), beside.end(), o) != beside.end()) keep.push_back(e);
    }
    ZQ_BODY_unify_faces(sheet, 0, nullptr, 1, static_cast<int>(keep.size()), keep.data());
    // Built only after unifying, because the joined sheet's entities are the ones the mesh will
    // name. An edge made from several originals gets 0.
    std::map<int, int> original;
    for (int e : host::kernel::edges_of(sheet)) original[e] = comp_original_of(e, ZQ_CLASS_EDGE, edges);
    for (int f : host::kernel::faces_of(sheet))
        for (int v : comp_connected(f, ZQ_CLASS_VERTEX)) original[v] = comp_original_of(v, ZQ_CLASS_VERTEX, vertices);
    fem::ShellSpec joined;
    joined.faces = host::kernel::faces_of(sheet);
    joined.size = spec.size;
    joined.quadrilaterals = spec.quadrilaterals;
    // Divisions asked for on original edges are carried over to the matching copies. An edge with
    // no single original takes none and is divided by the element size in the joined request.
    for (const fem::EdgeDivision& d : spec.edges)
        for (const auto& [copy, orig] : original)
            if (orig == d.edge && orig != 0) joined.edges.push_back({copy, d.by_count, d.value});
    fem::Mesh m = fem::mesh_shells(joined);
    for (fem::Node& n : m.nodes) {
        const auto it = original.find(n.entity);
        // The mesh names entities of the copy, which is about to be deleted, so each node must be
        // given an original. A node on a vertex or edge with a known counterpart keeps its kind
        // and only changes its entity.
        if (n.on != fem::On::face && it != original.end() && it->second != 0) {
            n.entity = it->second;
        } else if (const int e = n.on != fem::On::face ? comp_edge_at(edges, n.point) : 0) {
            n.on = fem::On::edge;  // on a boundary edge joined from original ones
            n.entity = e;
        } else {
            // Interior nodes end here, and so do boundary nodes for which no original edge lies
            // within the tolerance.
            n.on = fem::On::face;
            n.entity = comp_face_at(faces, n.point);
        }
    }
    // Each element is assigned by the average of its nodes, so one that straddles a vanished inner
    // edge goes to the face nearest its centre.
    for (fem::Element& e : m.elements) {
        CVec c{};
        for (int i : e.nodes)
            for (std::size_t k = 0; k < 3; ++k) c[k] += m.nodes[static_cast<std::size_t>(i)].point[k] / e.nodes.size();
        e.entity = comp_face_at(faces, c);
    }
    // Set before the deletion: should that raise, the destructor does not try a second time.
    drop.done = true;
    ZQ_ENTITY_delete(sheet);
    return m;
}

// Appends `part` to `all`, one node for the nodes of one point on edges
// and vertices.
void comp_append(fem::Mesh& all, const fem::Mesh& part) {
    // Maps a node's position in the part to its position in the whole: if node 0 of the part meets
    // node 17 of the whole, elements that named 0 will name 17.
    std::vector<int> index(part.nodes.size());
    for (std::size_t i = 0; i < part.nodes.size(); ++i) {
        const fem::Node& n = part.nodes[i];
        int same = -1;
        // Interior nodes of a face are appended without a search, even when their points coincide.
        // Only boundary nodes can be shared with a neighbour.
        if (n.on == fem::On::vertex || n.on == fem::On::edge) {
            const double tol = 1e-9 * std::max(1.0, comp_len({n.point[0], n.point[1], n.point[2]}));
            // Compares with the nodes gathered so far, one by one, so time grows with the product
            // of the two node counts.
            for (std::size_t j = 0; j < all.nodes.size() && same < 0; ++j) {
                const fem::Node& o = all.nodes[j];
                if ((o.on == fem::On::vertex || o.on == fem::On::edge) &&
                    comp_len(comp_sub({o.point[0], o.point[1], o.point[2]}, {n.point[0], n.point[1], n.point[2]})) <= tol)
                    same = static_cast<int>(j);
            }
        }
        if (same < 0) {
            same = static_cast<int>(all.nodes.size());
            all.nodes.push_back(n);
        }
        index[i] = same;
    }
    // Works on a copy of each element, because the node numbers inside it are rewritten.
    for (fem::Element e : part.elements) {
        for (int& k : e.nodes) k = index[static_cast<std::size_t>(k)];
        all.elements.push_back(std::move(e));
    }
}

// ---- the section ----

void write_composite_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) any = comp_is_composite(ctx.objects[i]);
    // A part without composites writes nothing into the section.
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        if (!comp_is_composite(t)) return;
        const CompositeRow& c = *composite_rows().find(t);
        std::vector<std::uint32_t> numbers;
        for (tag_t f : c.faces)
            if (ctx.written(f)) numbers.push_back(ctx.index(f));
        row.i32(c.angle);
        row.u32(static_cast<std::uint32_t>(numbers.size()));
        for (std::uint32_t n : numbers) row.u32(n);
    });
}

void read_composite_rows(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are held here until the section has been read through, so a format error leaves the
    // table as it was.
    std::vector<std::pair<tag_t, CompositeRow>> read;
    pf::read_rows(in, ctx, {"composite faces", 8, false}, [&](tag_t t, pf::Reader& row) {
        const objects::Object* o = objects::find(t);
        if (!o || o->cls != composite_class()) throw pf::FormatError("a composite face row of another object");
        CompositeRow c;
        c.angle = row.i32();
        if (c.angle < 0 || c.angle > 180) throw pf::FormatError("a composite face's angle out of its range");
        const std::uint32_t n = row.u32();
        // Each number takes 4 bytes, so 10 bytes left can hold at most 2. Testing first keeps a
        // corrupt count from driving the loop.
        if (n > row.left() / 4) throw pf::FormatError("a composite face's list longer than its row");
        for (std::uint32_t i = 0; i < n; ++i) {
            const tag_t f = ctx.tag_of(row.u32());
            const objects::Object* fo = objects::find(f);
            if (!fo || fo->type != HOST_TYPE_SOLID) throw pf::FormatError("a composite face's face that is no face");
            c.faces.push_back(f);
        }
        read.emplace_back(t, std::move(c));
    });
    for (auto& [t, c] : read) composite_rows()[t] = std::move(c);
}

const char* composite_rows_problem(tag_t part) {
    for (tag_t t : objects::objects_of_type(HOST_TYPE_COMPOSITE_FACE)) {
        const objects::Object* o = objects::find(t);
        // Answers a text for a composite object of this part that has no row, and null when there
        // is none.
        if (o && o->part == part && o->cls == composite_class() && !composite_rows().find(t))
            return "a composite face without its row";
    }
    return nullptr;
}
const bool composite_rule_registered = (part_rules::register_rule(composite_rows_problem), true);
// Ties the section's name to its writer and reader at load time. Renaming it would cut the link to
// rows already saved.
const bool composite_section_registered =
    (pf::register_section({{'S', 'F', 'C', 'F'}, write_composite_rows, read_composite_rows}), true);

}  // namespace

fem::Mesh mesh_shells_with_composites(const fem::ShellSpec& spec) {
    std::vector<std::vector<int>> groups;
    // Starts as all the faces asked for; each composite that is used takes its faces out, and what
    // is left is meshed face by face.
    std::vector<int> single = spec.faces;
    for (tag_t c : objects::objects_of_type(HOST_TYPE_COMPOSITE_FACE)) {
        const CompositeRow* row = composite_rows().find(c);
        if (!row || row->faces.size() < 2) continue;
        std::vector<int> group;
        for (tag_t f : row->faces) group.push_back(host::kernel::entity_of(f));
        // A composite counts only when every one of its faces is in the request and not yet taken.
        // Otherwise its faces stay in the single list and are meshed on their own.
        const bool all_here = std::all_of(group.begin(), group.end(), [&](int f) {
            return f != 0 && std::find(single.begin(), single.end(), f) != single.end();
        });
        if (!all_here) continue;
        for (int f : group) single.erase(std::find(single.begin(), single.end(), f));
        groups.push_back(std::move(group));
    }
    if (groups.empty()) return fem::mesh_shells(spec);
    fem::Mesh all;
    // The request is copied whole, with its size and edge divisions, and only the list of faces is
    // narrowed.
    if (!single.empty()) {
        fem::ShellSpec rest = spec;
        rest.faces = single;
        all = fem::mesh_shells(rest);
    }
    // The full request is passed on, since comp_mesh_joined finds the neighbouring faces from it.
    // comp_append then merges the boundary nodes that meet.
    for (const std::vector<int>& g : groups) comp_append(all, comp_mesh_joined(g, spec));
    return all;
}

std::vector<tag_t> composite_faces_of_part(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t : objects::objects_of_type(HOST_TYPE_COMPOSITE_FACE))
        if (comp_is_composite(t) && objects::find(t)->part == part) out.push_back(t);
    return out;
}

// The pointer leads into the table and is good only while the row stays unchanged. Null means that
// the object is no composite.
const std::vector<tag_t>* composite_members(tag_t composite) {
    return comp_is_composite(composite) ? &composite_rows().find(composite)->faces : nullptr;
}

}  // namespace host::analysis

namespace ha = host::analysis;

namespace {

// The array comes from SM_alloc and passes to the caller. An empty list is handed out as null, so
// the count must be read with it.
unsigned int* comp_hand_out(const std::vector<unsigned int>& list) {
    if (list.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(list.size() * sizeof(unsigned int)));
    std::copy(list.begin(), list.end(), out);
    return out;
}

}  // namespace

extern "C" void SFCOMP_create_composite_faces(int n, const unsigned int faces[], int reserved,
                                              const SFCOMP_parameters_t* parameters, int* n_made,
                                              unsigned int** made) {
    auto call = HOST_ENTRY(n, faces, reserved, parameters);
    // The outputs are cleared before the first check, so a failing call does not leave old values
    // in them.
    if (n_made) *n_made = 0;
    if (made) *made = nullptr;
    if (n < 2) call.fail(SF_COMP_ERR_NOT_JOINED, "%d faces: two or more are joined", n);
    call.need(faces, "the faces");
    if (reserved != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the reserved argument is %d, not 0", reserved);
    if (!parameters || parameters->reserved != 0 || parameters->min_edge_angle < 0 ||
        parameters->min_edge_angle > 180)
        call.fail(SF_COMP_ERR_BAD_RECORD, "the composite parameter record is null or out of its ranges");
    // A composite given stands for its faces, and goes into the new one.
    std::vector<int> kfaces;
    std::vector<ha::tag_t> old;
    // The composites are collected in a pass of their own, so that a face listed before its
    // composite is still recognised below.
    for (int i = 0; i < n; ++i)
        if (ha::comp_is_composite(faces[i])) old.push_back(faces[i]);
    const auto take = [&](int k) {
        // The same face may come in directly and through its composite; it is taken once.
        if (std::find(kfaces.begin(), kfaces.end(), k) == kfaces.end()) kfaces.push_back(k);
    };
    for (int i = 0; i < n; ++i) {
        if (ha::comp_is_composite(faces[i])) {
            for (ha::tag_t f : ha::composite_rows().find(faces[i])->faces) take(host::kernel::entity_of(f));
            continue;
        }
        const int k = ha::comp_need_face(call, faces[i]);
        // A face owned by a composite outside the list is refused, since it would otherwise end up
        // in two.
        const ha::tag_t owner = ha::comp_of_face(faces[i]);
        if (owner != 0 && std::find(old.begin(), old.end(), owner) == old.end())
            call.fail(SF_COMP_ERR_IN_COMPOSITE, "face %u belongs to composite %u", faces[i], owner);
        take(k);
    }
    const double least = parameters->min_edge_angle;
    ha::CompUnion sets(kfaces.size());
    // The angle between the faces is 180 less the deviation of their normals: a flat passage is
    // 180, and a deviation of 30 gives 150, which passes a minimum of 150 but not one of 160.
    const auto groups = ha::comp_groups(kfaces, sets, [&](std::size_t i, std::size_t j, int edge) {
        return ha::comp_one_surface(kfaces[i], kfaces[j]) &&
               180.0 - ha::comp_deviation(kfaces[i], kfaces[j], edge) >= least - 1e-9;
    });
    // Fails before anything is destroyed, so the given composites survive a call that joins
    // nothing.
    if (groups.empty()) call.fail(SF_COMP_ERR_NOT_JOINED, "no two of the faces meet on one surface at the angle");
    // The old composites go first, so no face is in two at once. Faces of theirs that found no
    // group are in no composite afterwards.
    for (ha::tag_t c : old) host::objects::destroy(c);
    std::vector<unsigned int> out;
    for (const auto& g : groups) out.push_back(ha::comp_make(g, parameters->min_edge_angle));
    if (n_made) *n_made = static_cast<int>(out.size());
    // With no place to put it, the list is not allocated.
    if (made) *made = comp_hand_out(out);
}

extern "C" void SFCOMP_face_add_faces(unsigned int composite, int n, const unsigned int faces[], int* n_added,
                                      int* count) {
    auto call = HOST_ENTRY(composite, n, faces);
    // A copy, because composites are destroyed and this row is edited further down.
    const ha::CompositeRow row = ha::comp_need(call, composite);
    if (n > 0) call.need(faces, "the faces");
    std::vector<int> group;
    for (ha::tag_t f : row.faces) group.push_back(host::kernel::entity_of(f));
    std::vector<ha::tag_t> joined = row.faces;
    // Another composite given stands for its faces and goes into this one.
    std::vector<ha::tag_t> given, merged;
    for (int i = 0; i < n; ++i) {
        if (faces[i] != composite && ha::comp_is_composite(faces[i])) {
            merged.push_back(faces[i]);
            // The faces are taken over now, but the other composite is destroyed only after all of
            // them have been accepted.
            for (ha::tag_t f : ha::composite_rows().find(faces[i])->faces) given.push_back(f);
        } else {
            given.push_back(faces[i]);
        }
    }
    int added = 0;
    for (ha::tag_t face : given) {
        if (face == composite) continue;
        const int k = ha::comp_need_face(call, face);
        const ha::tag_t owner = ha::comp_of_face(face);
        // Faces that are already members are passed over and not counted as added.
        if (owner == composite) continue;
        if (owner != 0 && std::find(merged.begin(), merged.end(), owner) == merged.end())
            call.fail(SF_COMP_ERR_IN_COMPOSITE, "face %u belongs to composite %u", face, owner);
        if (std::find(group.begin(), group.end(), k) != group.end()) continue;
        bool joins = false;
        // A face may join any member, including one added earlier in this call. In a chain the
        // face that touches the composite must therefore come before the one behind it.
        for (int g : group)
            if (ha::comp_one_surface(g, k))
                for (int e : ha::comp_shared_edges(g, k))
                    joins = joins || 180.0 - ha::comp_deviation(g, k, e) >= row.angle - 1e-9;
        // One face that does not join ends the whole call, before any composite has been changed.
        if (!joins) call.fail(SF_COMP_ERR_NOT_JOINED, "face %u does not join composite %u", face, composite);
        group.push_back(k);
        joined.push_back(face);
        ++added;
    }
    for (ha::tag_t c : merged) host::objects::destroy(c);
    if (added > 0) {
        // The row is replaced in one step from the finished list, and only if something was added.
        ha::composite_rows().edit(composite)->faces = joined;
        host::parts::note_change(composite);
    }
    if (n_added) *n_added = added;
    if (count) *count = static_cast<int>(joined.size());
}

extern "C" void SFCOMP_face_release_solid_faces(unsigned int composite, int n, const unsigned int faces[]) {
    auto call = HOST_ENTRY(composite, n, faces);
    const ha::CompositeRow row = ha::comp_need(call, composite);
    if (n > 0) call.need(faces, "the faces");
    std::vector<ha::tag_t> left = row.faces, released;
    for (int i = 0; i < n; ++i) {
        const auto it = std::find(left.begin(), left.end(), faces[i]);
        if (it == left.end()) {
            // A face named twice in the call has already left the list; that is accepted and not
            // taken for a stranger.
            if (std::find(released.begin(), released.end(), faces[i]) != released.end()) continue;
            call.fail(SF_COMP_ERR_NOT_MEMBER, "%u is not a face of composite %u", faces[i], composite);
        }
        left.erase(it);
        released.push_back(faces[i]);
    }
    if (released.empty()) return;
    // One face alone is no composite, so the object goes too and the last face becomes free.
    if (left.size() < 2) {
        host::objects::destroy(composite);
    } else {
        ha::composite_rows().edit(composite)->faces = left;
        host::parts::note_change(composite);
    }
    // Uses the copy made at the start, which names both the released and the remaining faces: the
    // meshes of both change, and the composite's row may be gone by now.
    ha::comp_follow(row.faces);
}

extern "C" void SF_face_handle_fem_data(int n, const unsigned int faces[]) {
    auto call = HOST_ENTRY(n, faces);
    if (n > 0) call.need(faces, "the faces");
    std::vector<ha::tag_t> all;
    for (int i = 0; i < n; ++i) {
        // A composite is replaced by its members, because the recipes are searched for the face
        // objects themselves.
        if (const std::vector<ha::tag_t>* members = ha::composite_members(faces[i]))
            all.insert(all.end(), members->begin(), members->end());
        else
            all.push_back(faces[i]);
    }
    ha::comp_follow(all);
}

extern "C" int SF_body_is_sheet_body(unsigned int body) {
    [[maybe_unused]] auto call = HOST_ENTRY(body);
    // The test for life comes first, so a dead tag answers 0 without being asked about its kind.
    return host::objects::is_alive(body) && ES_solid_is_a_sheet_body(body) ? 1 : 0;
}

extern "C" void SFCOMP_AUTO_perform_autocompositing(unsigned int body, double min_edge_size, double sliver_factor,
                                                    int min_corner_angle, int face_deviation_angle,
                                                    int update_meshes) {
    auto call = HOST_ENTRY(body, min_edge_size, sliver_factor, min_corner_angle);
    if (!SF_body_is_sheet_body(body)) call.fail(SF_COMP_ERR_NOT_SHEET, "%u is not a sheet body", body);
    // The comparisons are written as negations so that NaN is refused along with negative values.
    if (!(min_edge_size >= 0) || !std::isfinite(min_edge_size) || !(sliver_factor >= 0) || !(sliver_factor <= 1) ||
        min_corner_angle < 0 || min_corner_angle > 90 || face_deviation_angle < 0 || face_deviation_angle > 180)
        call.fail(SF_COMP_ERR_BAD_RECORD, "an automatic compositing value is out of its range");
    const int kbody = host::kernel::entity_of(body);
    const std::vector<int> faces = host::kernel::faces_of(kbody);
    ha::CompUnion sets(faces.size());
    // Faces already in a composite start joined with it.
    std::vector<ha::tag_t> before;
    // Carries the present composites over as joins already made, so that running this again
    // extends them and does not break them up.
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const ha::tag_t c = ha::comp_of_face(host::kernel::object_of(faces[i]));
        if (c == 0) continue;
        if (std::find(before.begin(), before.end(), c) == before.end()) before.push_back(c);
        for (std::size_t j = 0; j < i; ++j)
            if (ha::comp_of_face(host::kernel::object_of(faces[j])) == c) sets.join(i, j);
    }
    // The faces that would form one face if the sets of i and j were joined, including what was
    // joined earlier.
    const auto group_of = [&](std::size_t i, std::size_t j) {
        std::vector<int> g;
        for (std::size_t k = 0; k < faces.size(); ++k)
            if (sets.root(k) == sets.root(i) || sets.root(k) == sets.root(j)) g.push_back(faces[k]);
        return g;
    };
    // A join is refused if it would leave the joined outline with a corner sharper than the limit
    // at either end of the vanishing edge.
    const auto corner_kept = [&](std::size_t i, std::size_t j, int edge) {
        return ha::comp_corner_after(group_of(i, j), edge) >= min_corner_angle - 1e-9;
    };
    // Slivers first, each with its neighbour beside its longest shared edge.
    for (std::size_t i = 0; i < faces.size(); ++i) {
        double area = 0, perimeter = 0;
        ZQ_FACE_ask_area(faces[i], &area);
        for (int e : ha::comp_connected(faces[i], ZQ_CLASS_EDGE)) perimeter += ha::comp_edge_length(e);
        // Area over perimeter squared does not depend on size: a square gives 1/16 = 0.0625, a 10
        // by 0.1 strip 1 / 20.2^2 = 0.00245. A factor of 0.01 picks out the strip only, and a
        // factor of 0 nothing.
        if (!(perimeter > 0) || area / (perimeter * perimeter) >= sliver_factor) continue;
        std::size_t best = faces.size();
        int best_edge = 0;
        double longest = -1;
        for (std::size_t j = 0; j < faces.size(); ++j) {
            if (j == i || !ha::comp_one_surface(faces[i], faces[j])) continue;
            for (int e : ha::comp_shared_edges(faces[i], faces[j]))
                if (ha::comp_edge_length(e) > longest) {
                    longest = ha::comp_edge_length(e);
                    best = j;
                    best_edge = e;
                }
        }
        // Only the best neighbour is tried here. If its corner test fails, the sliver still goes
        // through the general joining below like other faces.
        if (best < faces.size() && sets.root(i) != sets.root(best) && corner_kept(i, best, best_edge))
            sets.join(i, best);
    }
    const auto groups = ha::comp_groups(faces, sets, [&](std::size_t i, std::size_t j, int edge) {
        if (!ha::comp_one_surface(faces[i], faces[j])) return false;
        // The deviation must be strictly below its limit, so a limit of 0 switches this reason
        // off; a minimum edge size of 0 does the same for short edges.
        const bool smooth = ha::comp_deviation(faces[i], faces[j], edge) < face_deviation_angle;
        const bool short_edge = ha::comp_edge_length(edge) < min_edge_size;
        return (smooth || short_edge) && corner_kept(i, j, edge);
    });
    // Destroyed only now that the groups are complete, as their members were needed to seed the
    // sets. The groups contain the old joins, so the new composites take their place.
    for (ha::tag_t c : before) host::objects::destroy(c);
    // The angle kept is 0, so faces added later are not held back by the angle, only by surface
    // and shared edge.
    for (const auto& g : groups) ha::comp_make(g, 0);
    if (update_meshes) {
        std::vector<ha::tag_t> all;
        for (int f : faces) all.push_back(host::kernel::object_of(f));
        ha::comp_follow(all);
    }
}

extern "C" void SFCOMP_ask_faces(unsigned int composite, int* n, unsigned int** faces) {
    auto call = HOST_ENTRY(composite, n, faces);
    call.need(n, "the count output");
    call.need(faces, "the faces output");
    // A reference is enough here, since nothing changes the table before the list has been copied
    // out.
    const ha::CompositeRow& row = ha::comp_need(call, composite);
    *n = static_cast<int>(row.faces.size());
    *faces = comp_hand_out(row.faces);
}

extern "C" unsigned int SFCOMP_ask_composite_of_face(unsigned int face) {
    [[maybe_unused]] auto call = HOST_ENTRY(face);
    // Answers 0 for a face that is in no composite.
    return ha::comp_of_face(face);
}

extern "C" void SFCOMP_ask_composites(unsigned int body, int* n, unsigned int** composites) {
    auto call = HOST_ENTRY(body, n, composites);
    call.need(n, "the count output");
    call.need(composites, "the composites output");
    std::vector<unsigned int> out;
    const int kbody = host::kernel::entity_of(body);
    for (ha::tag_t c : host::objects::objects_of_type(HOST_TYPE_COMPOSITE_FACE)) {
        const std::vector<ha::tag_t>* members = ha::composite_members(c);
        // The first member decides which body a composite belongs to. One that has lost all its
        // faces is left out.
        if (members && !members->empty() && host::kernel::body_of(host::kernel::entity_of(members->front())) == kbody)
            out.push_back(c);
    }
    *n = static_cast<int>(out.size());
    *composites = comp_hand_out(out);
}
