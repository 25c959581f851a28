// Point, beam, weld, contact and connection meshes, and the automatic
// subdivision of faces (sf_mesh1d.h). The recipes are those of the mesh
// store (sf_mesh.cpp); this file is their maker for dimensions 0 and 1.
#include "host/apps/analysis/sf_mesh1d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh_internal.h"
#include "host/apps/analysis/sf_orient.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/simplify.h"
#include "host/numeric/curves.h"
#include "host/numeric/evc.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace objs = host::objects;
using Point3 = std::array<double, 3>;

constexpr const char* kLowModule = "sf_mesh1d";
// The mesher name stored in a recipe selects its maker. low_mesh_maker and low_maker_is_mine both
// compare against these five names, so a further mesher has to be added in both places.
constexpr const char* kPointMesher = "0D";
constexpr const char* kBeamMesher = "1D";
constexpr const char* kWeldMesher = "WELD";
constexpr const char* kContactMesher = "CONTACT";
constexpr const char* kConnMesher = "CONN_EF";
constexpr int kConnKind = 5;
constexpr int kConnNodes = 2;
// Relative slack for counting whole sizes, used by low_pieces and by the cutting loop of
// SF_AM_create_auto_face_subdiv, so that rounding error does not add a sliver piece.
constexpr double kLowWholeTolerance = 1e-9;

// A low recipe's own values, kept as the recipe's parameter bytes.
struct LowParms {
    // The struct is stored byte for byte, so it must stay trivially copyable, with no strings,
    // vectors or pointers. A zero in divisions, max_gap or the tags means "not given" to the
    // makers.
    int density = 0, divisions = 0, merge = 1, reversed = 0;
    double tolerance = 0, mass = 0;
    tag_t first = 0, second = 0;
    double pitch = 0, start_offset = 0, end_offset = 0, max_gap = 0;
    double distance = 0;
    int nodes_per_element = 2;
};

// Copies the raw object bytes, zero bytes included. The length is passed explicitly because the
// data is no C string.
std::string low_bytes(const LowParms& p) { return std::string(reinterpret_cast<const char*>(&p), sizeof p); }

// Reads back what low_bytes wrote. Bytes of any other length are ignored and the defaults stand,
// so a change to the size of LowParms makes parameters stored in the former layout read as
// defaults.
LowParms low_parms(const RecipeSpec& spec) {
    LowParms p;
    if (spec.parms.size() == sizeof p) std::memcpy(&p, spec.parms.data(), sizeof p);
    return p;
}

// The caller passes its own __LINE__, so the error names the check that failed rather than this
// helper.
[[noreturn]] void low_fail(int line, int code, const char* what) { ERROR_raise(kLowModule, line, code, "%s", what); }

// NaN and infinity are refused as well as values below the bound, so the callers need no separate
// test for them.
bool low_finite_at_least(double v, double low) { return std::isfinite(v) && v >= low; }

double low_distance(const Point3& a, const Point3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A tag that is unknown or belongs to a deleted object gives 0, so callers can compare the type
// without a null check.
int low_object_type(tag_t object) {
    const objs::Object* o = objs::find(object);
    return o && o->alive ? o->type : 0;
}

// An object without a kernel entity keeps class 0, and so does one whose class query leaves cls
// untouched.
int low_kernel_class(tag_t object) {
    const int entity = host::kernel::entity_of(object);
    int cls = 0;
    if (entity != 0) ZQ_ENTITY_ask_class(entity, &cls);
    return cls;
}

// Curve objects are told by their object type. Anything else counts as a curve if its kernel
// entity is an edge.
bool low_is_curve(tag_t object) {
    switch (low_object_type(object)) {
        case HOST_TYPE_LINE:
        case HOST_TYPE_ARC:
        case HOST_TYPE_CONIC:
        case HOST_TYPE_SPLINE: return true;
        default: return low_kernel_class(object) == ZQ_CLASS_EDGE;
    }
}
bool low_is_face(tag_t object) { return low_kernel_class(object) == ZQ_CLASS_FACE; }
bool low_is_edge(tag_t object) { return low_kernel_class(object) == ZQ_CLASS_EDGE; }

// Live geometry of the work part.
void low_need_of_work_part(tag_t object, int line) {
    const objs::Object* o = objs::find(object);
    // Part membership is tested along with liveness, so geometry of another loaded part is refused
    // even though its tag can be found.
    if (!o || !o->alive || o->part != parts::work_part())
        low_fail(line, SF1D_ERR_BAD_GEOMETRY, "The object is no live object of the work part");
}

// The element type's dimension and node count in the current language.
void low_need_element(int element_type, int dimension, int* nodes, unsigned int* descriptor) {
    // The dimension starts at -1, which matches no requested dimension, so an answer that leaves
    // it unset fails the comparison below.
    int dim = -1, n = 0;
    SFOM_LANG_elm_desc_t desc = 0;
    // Types outside 1 to 14 are turned away before the language is asked, and end in the same
    // error as a type the language does not have.
    const int asked = element_type < 1 || element_type > 14
                          ? SF_LANG_ERR_NO_ELEMENT
                          : SFOM_LANG_ask_elm_type(0, element_type, nullptr, nullptr, &dim, &n, &desc);
    // No current language is the language's own failure.
    if (asked == SF_LANG_ERR_NO_CURRENT)
        ERROR_raise(kLowModule, __LINE__, asked, "The work part has no current analysis language");
    if (asked != 0 || dim != dimension)
        ERROR_raise(kLowModule, __LINE__, SF1D_ERR_BAD_ELEMENT, "Element type %d is no element of dimension %d",
                    element_type, dimension);
    // Both outputs are optional. SF0D_create_mesh_recipe passes null for each because it needs
    // just the dimension check.
    if (nodes) *nodes = n;
    if (descriptor) *descriptor = desc;
}

// ---- curves ----

// A curve or edge measured along its arc length.
class LowCurve {
public:
    explicit LowCurve(tag_t object) : ev_(EVC_initialize(object)) {
        EVC_ask_curve_limits(ev_, limits_);
        const curve_struct* c = host::evc::record(ev_);
        // Writing the test as !(length_ > 0) also catches a NaN length, which a plain length_ <= 0
        // would let through.
        if (!c || hostnum::curve_arc_length(*c, limits_[0], limits_[1], &length_) != hostnum::CurveError::ok ||
            !(length_ > 0)) {
            // A constructor that throws gets no destructor call, so the evaluator has to be freed
            // here before the error is raised.
            release();
            low_fail(__LINE__, SF1D_ERR_BAD_GEOMETRY, "The curve has no length");
        }
    }
    // close() frees the evaluator (a failure raises); a curve left open by
    // an error on the way is freed quietly, that error standing.
    ~LowCurve() {
        // After close() the handle is 0 and nothing is left to free.
        if (ev_ != 0) release();
    }
    void close() {
        const unsigned int ev = ev_;
        // The handle is cleared before the free. If EVC_free raises, the destructor that then runs
        // sees 0 and does not free the evaluator a second time.
        ev_ = 0;
        EVC_free(ev);
    }
    // The object owns its evaluator, and a copy would free the same handle twice.
    LowCurve(const LowCurve&) = delete;
    LowCurve& operator=(const LowCurve&) = delete;

    double length() const { return length_; }
    // The point at an arc length from the start (0 to length).
    Point3 at_length(double s) const {
        const curve_struct* c = host::evc::record(ev_);
        double lo = limits_[0], hi = limits_[1];
        // Lengths at or beyond the ends go straight to the parameter limits, so end nodes are
        // evaluated exactly there instead of at a bisected parameter close by.
        if (s <= 0) return point(lo);
        if (s >= length_) return point(hi);
        // Bisection on the parameter, since equal parameter steps need not be equal lengths. The
        // length from the start grows with the parameter, so comparing it with s tells which half
        // holds the point. With limits 0 to 1, a uniform curve of length 10 and s = 2.5, the first
        // middle 0.5 measures 5 and becomes hi; the next, 0.25, measures 2.5 and becomes hi too,
        // after which lo closes in on it. The width test is relative to hi, and 200 steps bound
        // the loop if it is never met.
        for (int i = 0; i < 200 && hi - lo > 1e-14 * (1 + std::abs(hi)); ++i) {
            const double mid = 0.5 * (lo + hi);
            double l = 0;
            hostnum::curve_arc_length(*c, limits_[0], mid, &l);
            (l < s ? lo : hi) = mid;
        }
        return point(0.5 * (lo + hi));
    }
    // The curve's point nearest to a point.
    Point3 nearest(const Point3& p) const {
        double t = 0;
        Point3 out{};
        // The parameter is an output the call wants; here just the point is used.
        EVC_ask_closest_point(ev_, p.data(), &t, out.data());
        return out;
    }

private:
    void release() {
        // Runs from the destructor, possibly while another error is unwinding. A second exception
        // escaping then would end the program, so a failing free is caught and dropped.
        const unsigned int ev = ev_;
        ev_ = 0;
        (void)host::caught([&] { EVC_free(ev); });
    }
    Point3 point(double t) const {
        Point3 p{};
        EVC_evaluate(ev_, 0, t, p.data(), nullptr);
        return p;
    }
    // The evaluator handle, 0 once freed. It is set in the initializer list, before the
    // constructor body reads the limits and the length through it.
    unsigned int ev_;
    double limits_[2] = {0, 0};
    double length_ = 0;
};

// Pieces a length is cut into by a size (a whole number of sizes within
// the tolerance takes that number).
int low_pieces(double length, double size) {
    // Length 10 by size 2.5 gives 4 pieces, and by size 3 gives 3.33, rounded up to 4, so pieces
    // come out no longer than the size beyond the tolerance. A quotient of 3.0000000001 counts as
    // 3, where a bare ceil would make it 4.
    const double q = length / size;
    const double whole = std::round(q);
    const double n = std::abs(q - whole) <= kLowWholeTolerance * std::max(1.0, q) ? whole : std::ceil(q);
    // The negated comparison also refuses NaN and infinity. It must come before the cast, because
    // converting a double outside the range of int is undefined.
    if (!(n <= 1e6)) low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The size cuts the curve into too many elements");
    // A length tiny against the size rounds to 0 pieces, and is raised to 1 so that callers can
    // divide by the result.
    return std::max(1, static_cast<int>(n));
}

// The faces of an edge (its node's geometry after the edge itself).
std::vector<tag_t> low_edge_geometry(tag_t object) {
    // The object itself comes first, and stays the sole entry for a curve that has no kernel
    // entity.
    std::vector<tag_t> out{object};
    const int entity = host::kernel::entity_of(object);
    if (entity == 0) return out;
    int* list = nullptr;
    int n = 0;
    // If the query fails the list holds just the object. Faces that have no object tag are
    // skipped.
    if (KI_idcoen_sm(entity, ZQ_CLASS_FACE, &list, &n) == 0)
        for (int i = 0; i < n; ++i)
            if (const tag_t f = host::kernel::object_of(list[i])) out.push_back(f);
    SM_free(list);
    return out;
}

// Adds a node, or finds one within the tolerance (merging): its index.
int low_add_node(BuiltMesh& m, const Point3& p, const std::vector<tag_t>& geometry, bool at_end, bool merge,
                 double tolerance) {
    if (merge) {
        // The scan is linear and takes the first node within the tolerance, not the nearest, so
        // the result depends on the order in which curves were added.
        for (std::size_t i = 0; i < m.nodes.size(); ++i) {
            BuiltNode& n = m.nodes[i];
            // Existing nodes can be merged into if they are end nodes; inner nodes are passed
            // over, so curves that cross midway stay unconnected. The new point itself may be an
            // inner one.
            if (!n.at_vertex || low_distance(n.point, p) > tolerance) continue;
            // The shared node gathers the geometry of each curve that meets there, without
            // duplicates, so a later search by edge or face finds it from either curve.
            for (tag_t g : geometry)
                if (std::find(n.geometry.begin(), n.geometry.end(), g) == n.geometry.end()) n.geometry.push_back(g);
            return static_cast<int>(i);
        }
    }
    m.nodes.push_back({p, geometry, at_end});
    return static_cast<int>(m.nodes.size()) - 1;
}

// ---- the makers ----

BuiltMesh low_points(const RecipeSpec& spec) {
    // Points give one element each, and edges give one at each end. Coincident places are reduced
    // to a single node whatever they came from.
    const LowParms p = low_parms(spec);
    BuiltMesh m;
    // The first object at a place wins. A later one within the tolerance adds neither node nor
    // element, and its geometry is not joined to the existing node. A tolerance of 0 still drops
    // exact duplicates because the test is <=.
    auto add = [&](const Point3& at, tag_t object, std::vector<tag_t> geometry) {
        for (const BuiltNode& n : m.nodes)
            if (low_distance(n.point, at) <= p.tolerance) return;
        // Callers pass object 0 for the end of an edge, and that is what marks the node as lying
        // at a vertex.
        m.nodes.push_back({at, std::move(geometry), object == 0});
        // The element refers to the node pushed just before it, so these two steps must keep their
        // order.
        m.elements.push_back({{static_cast<int>(m.nodes.size()) - 1}, object});
    };
    for (tag_t g : spec.geometry) {
        if (low_object_type(g) == HOST_TYPE_POINT) {
            Point3 at{};
            ES_ask_coordinates_of_point(g, at.data());
            add(at, g, {g});
        } else {
            Point3 a{}, b{};
            PX_edge_ask_vertices(g, a.data(), b.data());
            add(a, 0, low_edge_geometry(g));
            // A closed edge has both vertices at one place and gets one node. The check inside add
            // would not be enough: if a was dropped for an earlier node, b can be within the
            // tolerance of a and yet outside that of the earlier node.
            if (low_distance(a, b) > p.tolerance) add(b, 0, low_edge_geometry(g));
        }
    }
    return m;
}

BuiltMesh low_beams(const RecipeSpec& spec) {
    const LowParms p = low_parms(spec);
    BuiltMesh m;
    for (tag_t g : spec.geometry) {
        LowCurve curve(g);
        // A given number of divisions takes precedence over the size. With a size, each curve gets
        // its own count from its length, so element lengths can differ between curves.
        const int pieces = spec.divisions > 0 ? spec.divisions : low_pieces(curve.length(), spec.size);
        const std::vector<tag_t> on = low_edge_geometry(g);
        // Turns a fraction of the way along into a point. A reversed mesh walks from the far end:
        // with 4 pieces, node 1 has fraction 0.25 and is placed at 0.75 of the length. Node order,
        // and with it element direction, follows.
        auto at = [&](double fraction) {
            const double f = p.reversed ? 1 - fraction : fraction;
            return curve.at_length(f * curve.length());
        };
        // Node indices in walking order. With merging they need not be consecutive, so the
        // elements below go through this list instead of computing indices.
        std::vector<int> ends;
        for (int i = 0; i <= pieces; ++i) {
            const bool end = i == 0 || i == pieces;
            // The floor of 1e-9 lets curves that share an end connect even with a tolerance of 0.
            // It also closes a ring: the last point of a closed curve finds the first one and gets
            // its index. With merging off, that curve ends in two separate nodes at one place.
            ends.push_back(low_add_node(m, at(static_cast<double>(i) / pieces), on, end, p.merge != 0,
                                        std::max(p.tolerance, 1e-9)));
        }
        for (int i = 0; i < pieces; ++i) {
            BuiltElement e{{ends[i], ends[i + 1]}, g};
            // The middle node comes third, after both ends, and is pushed directly, so it does not
            // merge with other nodes. For 4 pieces, element 1 has it at 1.5 / 4 = 0.375 of the
            // length.
            if (p.nodes_per_element == 3) {
                m.nodes.push_back({at((i + 0.5) / pieces), on, false});
                e.nodes.push_back(static_cast<int>(m.nodes.size()) - 1);
            }
            m.elements.push_back(std::move(e));
        }
        curve.close();
    }
    return m;
}

BuiltMesh low_weld(const RecipeSpec& spec) {
    const LowParms p = low_parms(spec);
    // Pairs are spaced along the first curve and dropped onto the second, so swapping the two can
    // give a different mesh. If a later step raises, the destructors free both evaluators.
    LowCurve first(p.first), second(p.second);
    const double stretch = first.length() - p.start_offset - p.end_offset;
    // The creation routine makes the same test, but the length is measured afresh at each making,
    // and both low_pieces and the spacing need a positive stretch.
    if (!(stretch > 0)) low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The weld's offsets leave no stretch");
    // The pitch is an upper bound, not the exact spacing. A length of 100 with offsets of 5 and 5
    // leaves 90; a pitch of 20 gives 4.5, so 5 pieces, 6 pairs and a spacing of 18.
    const int pieces = low_pieces(stretch, p.pitch);
    BuiltMesh m;
    for (int i = 0; i <= pieces; ++i) {
        const Point3 a = first.at_length(p.start_offset + stretch * i / pieces);
        const Point3 b = second.nearest(a);
        // A largest gap of 0 means no limit. One pair beyond the limit fails the whole weld rather
        // than being left out.
        if (p.max_gap > 0 && low_distance(a, b) > p.max_gap)
            low_fail(__LINE__, SF1D_ERR_WELD_GAP, "A weld pair lies farther apart than the largest gap");
        m.nodes.push_back({a, low_edge_geometry(p.first), false});
        m.nodes.push_back({b, low_edge_geometry(p.second), false});
        // Each pass pushes exactly two nodes and none are merged, so pair i sits at 2i and 2i + 1.
        // Merging here would break that indexing.
        m.elements.push_back({{2 * i, 2 * i + 1}, p.first});
    }
    first.close();
    second.close();
    return m;
}

// The nodes of shell and solid meshes lying on the object.
std::vector<tag_t> low_nodes_of_meshes_on(tag_t object, bool with_beams) {
    std::vector<tag_t> out;
    for (tag_t mesh : objs::objects_of_type(HOST_TYPE_MESH)) {
        const RecipeSpec* r = recipe_spec(SFOM_locate_mesh_recipe(mesh, 4));
        // Point, weld, contact and connection meshes are passed over, so links are not attached to
        // the nodes of other links. Beam meshes are let in on request, for edges that carry beams.
        if (!r || (r->dimension < 2 && !(with_beams && r->mesher == kBeamMesher))) continue;
        for (tag_t n : mesh_nodes(mesh)) {
            // Membership is read from the geometry recorded with the node, not measured. A node
            // lying on the face by position alone is not found.
            const NodeData* d = node_data(n);
            if (d && std::find(d->geometry.begin(), d->geometry.end(), object) != d->geometry.end()) out.push_back(n);
        }
    }
    return out;
}

tag_t low_nearest(const std::vector<tag_t>& candidates, const Point3& at, double* distance) {
    // With no candidates the result is 0 and the distance infinite. Callers either test for 0 or
    // make sure beforehand that the list is not empty.
    tag_t best = 0;
    *distance = std::numeric_limits<double>::infinity();
    for (tag_t n : candidates) {
        const double d = low_distance(node_data(n)->point, at);
        // The strict comparison keeps the earlier candidate when two are equally near.
        if (d < *distance) {
            *distance = d;
            best = n;
        }
    }
    return best;
}

// Joins pairs of nodes by elements, with nodes of its own at their places.
void low_join(BuiltMesh& m, tag_t a, tag_t b, tag_t geometry) {
    // Position, geometry and vertex mark are copied from the existing nodes. The new element
    // refers to the copies by index into this mesh, not to the tags a and b.
    const NodeData* na = node_data(a);
    const NodeData* nb = node_data(b);
    m.nodes.push_back({na->point, na->geometry, na->at_vertex});
    m.nodes.push_back({nb->point, nb->geometry, nb->at_vertex});
    // Counted after both pushes, so the pair is k - 2 and k - 1; the first join in an empty mesh
    // links nodes 0 and 1.
    const int k = static_cast<int>(m.nodes.size());
    m.elements.push_back({{k - 2, k - 1}, geometry});
}

BuiltMesh low_contact(const RecipeSpec& spec) {
    const LowParms p = low_parms(spec);
    const std::vector<tag_t> from = low_nodes_of_meshes_on(p.first, false);
    const std::vector<tag_t> to = low_nodes_of_meshes_on(p.second, false);
    // Both faces need a shell or solid mesh first, because the contact is built from their nodes
    // and has no points of its own to fall back on.
    if (from.empty() || to.empty()) low_fail(__LINE__, SF1D_ERR_NOT_MESHED, "A face of the contact has no mesh");
    BuiltMesh m;
    // The search runs from the first face to the second, one element at most per node of the
    // first. Several of these may end at the same node of the second face, and some nodes there
    // may get none.
    for (tag_t a : from) {
        double d = 0;
        const tag_t b = low_nearest(to, node_data(a)->point, &d);
        // Only the nearest node is considered. If it lies at the very same place the pair is
        // skipped, since the element would have no length, and no farther node is tried. The
        // distance is an exclusive limit.
        if (b != 0 && d > 0 && d < p.distance) low_join(m, a, b, p.first);
    }
    if (m.elements.empty()) low_fail(__LINE__, SF1D_ERR_NO_PAIRS, "No nodes of the faces lie within the distance");
    return m;
}

// The points of an edge to link: its meshes' nodes, or the edge cut.
std::vector<Point3> low_edge_points(const LowParms& p, std::vector<tag_t>* nodes) {
    std::vector<Point3> out;
    // Cutting the edge gives divisions + 1 points, both ends included, and leaves the nodes list
    // empty. low_connection recognises this case by that empty list.
    if (p.divisions > 0) {
        LowCurve edge(p.first);
        for (int i = 0; i <= p.divisions; ++i) out.push_back(edge.at_length(edge.length() * i / p.divisions));
        edge.close();
        return out;
    }
    for (tag_t n : low_nodes_of_meshes_on(p.first, true)) {
        const Point3 at = node_data(n)->point;
        bool seen = false;
        // Several meshes can have nodes at the same place on the edge, for instance a shell and a
        // beam along it. One is kept, the first found, so that the place gets a single link.
        for (const Point3& q : out) seen = seen || low_distance(q, at) <= 1e-9;
        if (seen) continue;
        out.push_back(at);
        // Grows in step with out, so entry i of both lists describes the same place.
        if (nodes) nodes->push_back(n);
    }
    return out;
}

BuiltMesh low_connection(const RecipeSpec& spec) {
    const LowParms p = low_parms(spec);
    const std::vector<tag_t> to = low_nodes_of_meshes_on(p.second, false);
    if (to.empty()) low_fail(__LINE__, SF1D_ERR_NOT_MESHED, "The face of the connection has no mesh");
    // Filled when the edge's existing nodes are used, and empty when the edge is cut. In the loop
    // below the first branch is therefore taken for every point or for none.
    std::vector<tag_t> edge_nodes;
    const std::vector<Point3> points = low_edge_points(p, &edge_nodes);
    if (points.empty()) low_fail(__LINE__, SF1D_ERR_NOT_MESHED, "The edge of the connection has no node");
    BuiltMesh m;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double d = 0;
        // There is no limit on the distance here, unlike in a contact: each point of the edge is
        // linked to its nearest node on the face, which exists because the list was checked above.
        const tag_t b = low_nearest(to, points[i], &d);
        if (i < edge_nodes.size()) {
            low_join(m, edge_nodes[i], b, p.first);
        } else {
            const NodeData* nb = node_data(b);
            // A point cut from the edge has no node to copy, so its geometry is the edge with the
            // edge's faces.
            m.nodes.push_back({points[i], low_edge_geometry(p.first), false});
            m.nodes.push_back({nb->point, nb->geometry, nb->at_vertex});
            const int k = static_cast<int>(m.nodes.size());
            m.elements.push_back({{k - 2, k - 1}, p.first});
        }
    }
    return m;
}

BuiltMesh low_mesh_maker(tag_t, const RecipeSpec& spec) {
    // The mesher name is a std::string, so these comparisons are by content and not by pointer.
    if (spec.mesher == kPointMesher) return low_points(spec);
    if (spec.mesher == kBeamMesher) return low_beams(spec);
    if (spec.mesher == kWeldMesher) return low_weld(spec);
    if (spec.mesher == kContactMesher) return low_contact(spec);
    if (spec.mesher == kConnMesher) return low_connection(spec);
    low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The recipe names no maker of points or beams");
}

// Tells the mesh store which recipes to hand to low_mesh_maker. A name accepted here but missing
// there would end in that function's error.
bool low_maker_is_mine(const std::string& mesher) {
    for (const char* m : {kPointMesher, kBeamMesher, kWeldMesher, kContactMesher, kConnMesher})
        if (mesher == m) return true;
    return false;
}

// The registration runs as the initializer of a namespace-scope constant, during static
// initialization, so no start-up call is needed. The comma operator discards the result of the
// call and gives true.
const bool low_mesher_set = (set_low_mesher(low_mesh_maker, low_maker_is_mine), true);

// Another beam recipe naming one of the curves, or another weld of the
// same two edges (either way round).
bool low_already_meshed(const std::string& mesher, const std::vector<tag_t>& geometry) {
    for (tag_t r : objs::objects_of_type(HOST_TYPE_MESH_RECIPE)) {
        const RecipeSpec* s = recipe_spec(r);
        if (!s || s->mesher != mesher) continue;
        if (mesher == kWeldMesher) {
            // A permutation test makes the edges (a, b) and (b, a) the same weld. Two welds that
            // share just one edge are allowed.
            if (std::is_permutation(s->geometry.begin(), s->geometry.end(), geometry.begin(), geometry.end()))
                return true;
            continue;
        }
        // For beams a single common curve is enough to refuse the new recipe, even when its other
        // curves are free.
        for (tag_t g : s->geometry)
            if (std::find(geometry.begin(), geometry.end(), g) != geometry.end()) return true;
    }
    return false;
}

// Makes and meshes a recipe as one edit: a failure leaves nothing.
tag_t low_create_and_update(const RecipeSpec& spec) {
    // Taken before the recipe exists, so restoring removes the recipe as well as anything a
    // half-finished meshing made.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        const tag_t r = create_recipe(spec);
        (void)update_mesh(r);
        return r;
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

int low_update_answered(tag_t recipe, const char* mesher) {
    const RecipeSpec* s = recipe_spec(recipe);
    // A wrong or unknown recipe raises, whereas a failure of the meshing itself comes back as the
    // return code from the guarded call below. Callers have to deal with both.
    if (!s || s->mesher != mesher)
        ERROR_raise(kLowModule, __LINE__, SF_MESH_ERR_NOT_RECIPE, "Object %u is no %s recipe", recipe, mesher);
    return host::caught([&] { (void)update_mesh(recipe); });
}

}  // namespace
}  // namespace host::analysis

using namespace host::analysis;

unsigned int SF0D_create_mesh_recipe(int count, const unsigned int* geometry, unsigned int definition, double mass,
                                     double tolerance, int reserved1, int reserved2, int reserved3) {
    if (count < 1 || !geometry || !low_finite_at_least(mass, 0) || !low_finite_at_least(tolerance, 0) ||
        reserved1 != 0 || reserved2 != 0 || reserved3 != 0)
        low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The point mesh's values are not valid");
    SFOM_LANG_t language = 0;
    int element_type = 0;
    if (SFOM_LANG_ask_elm_desc(definition, &language, &element_type) != 0)
        low_fail(__LINE__, SF1D_ERR_BAD_ELEMENT, "No element definition");
    // The definition is resolved to an element type first, and that type must have dimension 0; a
    // beam or shell definition is refused here.
    low_need_element(element_type, 0, nullptr, nullptr);
    RecipeSpec spec;
    // Repeated entries are kept in the recipe. low_points drops them when it makes the mesh, as
    // their nodes coincide.
    for (int i = 0; i < count; ++i) {
        low_need_of_work_part(geometry[i], __LINE__);
        if (low_object_type(geometry[i]) != HOST_TYPE_POINT && !low_is_edge(geometry[i]))
            low_fail(__LINE__, SF1D_ERR_BAD_GEOMETRY, "A point mesh takes points and edges");
        spec.geometry.push_back(geometry[i]);
    }
    LowParms p;
    p.mass = mass;
    p.tolerance = tolerance;
    spec.element_type = element_type;
    spec.dimension = 0;
    spec.element_descriptor = definition;
    spec.mesher = kPointMesher;
    spec.parms = low_bytes(p);
    // This stores the recipe without calling update_mesh; the nodes are made through
    // SF0D_update_mesh.
    const tag_t r = create_recipe(spec);
    // A mass of 0 leaves the recipe without a Mass property.
    if (mass > 0) put_property(r, {"Mass", 0, 0, SFOM_LANG_VALUE_REAL, mass, ""});
    return r;
}

int SF0D_update_mesh(unsigned int recipe) { return low_update_answered(recipe, kPointMesher); }

unsigned int SF1D_create_mesh_recipe(const SF1D_record_t* record, int* answer) {
    if (!record || !answer) ERROR_raise(kLowModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "A null record or answer");
    *answer = SF1D_NO_GEOMETRY;
    const SF1D_record_t& r = *record;
    // The two weld marks must agree: both 1 for a weld, both 0 for a beam mesh. The check below
    // refuses 1 and 0 as unequal, and 2 and 2 as neither.
    const bool weld = r.weld[0] == 1 && r.weld[1] == 1;
    if (r.entity_type != HOST_TYPE_MESH_RECIPE || r.count != 1 || (r.weld[0] != r.weld[1]) ||
        (r.weld[0] != 0 && !weld) || (r.merge != 0 && r.merge != 1) || (r.reversed != 0 && r.reversed != 1) ||
        !low_finite_at_least(r.tolerance, 0))
        low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The beam record's marks or options are not valid");
    int nodes = 0;
    unsigned int descriptor = 0;
    low_need_element(r.element_type, 1, &nodes, &descriptor);
    LowParms p;
    p.merge = r.merge;
    p.reversed = r.reversed;
    p.tolerance = r.tolerance;
    // The element type decides whether low_beams adds middle nodes. A node count other than 3 is
    // treated as 2.
    p.nodes_per_element = nodes == 3 ? 3 : 2;
    RecipeSpec spec;
    spec.element_type = r.element_type;
    spec.dimension = 1;
    spec.element_descriptor = descriptor;
    if (weld) {
        if (!(r.pitch > 0) || !std::isfinite(r.pitch) || !low_finite_at_least(r.start_offset, 0) ||
            !low_finite_at_least(r.end_offset, 0) || !low_finite_at_least(r.max_gap, 0))
            low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The weld's pitch, offsets or gap are not valid");
        // A missing edge is no error: the result is 0 and the answer stays at SF1D_NO_GEOMETRY,
        // set at the start. The beam branch does the same for an empty list.
        if (r.first == 0 || r.second == 0) return 0;
        for (tag_t g : {r.first, r.second}) {
            low_need_of_work_part(g, __LINE__);
            if (!low_is_curve(g)) low_fail(__LINE__, SF1D_ERR_BAD_GEOMETRY, "A weld joins two edges or curves");
        }
        if (r.first == r.second) low_fail(__LINE__, SF1D_ERR_BAD_GEOMETRY, "A weld joins two different edges");
        // Measured now so that impossible offsets are refused at creation and not first at
        // meshing. The curve is closed before the test because its length is no longer needed.
        LowCurve along(r.first);
        const double stretch = along.length() - r.start_offset - r.end_offset;
        along.close();
        if (!(stretch > 0)) low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The weld's offsets leave no stretch");
        p.first = r.first;
        p.second = r.second;
        p.pitch = r.pitch;
        p.start_offset = r.start_offset;
        p.end_offset = r.end_offset;
        p.max_gap = r.max_gap;
        spec.geometry = {r.first, r.second};
        spec.size = r.pitch;
        spec.mesher = kWeldMesher;
    } else {
        // Density 0 takes the size and 1 the number of elements. The value not chosen keeps its
        // default, and low_beams relies on divisions being 0 to use the size.
        if (r.density == 0) {
            if (!(r.size > 0) || !std::isfinite(r.size))
                low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The element size is not above 0");
            spec.size = r.size;
        } else if (r.density == 1) {
            if (r.divisions < 1) low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The number of elements is below 1");
            spec.divisions = r.divisions;
        } else {
            low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The density is neither a size nor a number");
        }
        if (r.n_geometry < 1 || !r.geometry) return 0;
        for (int i = 0; i < r.n_geometry; ++i) {
            low_need_of_work_part(r.geometry[i], __LINE__);
            if (!low_is_curve(r.geometry[i]))
                low_fail(__LINE__, SF1D_ERR_BAD_GEOMETRY, "A beam mesh takes lines, arcs, conics, splines and edges");
            // A curve named twice is taken once; otherwise low_beams would lay two sets of
            // elements along it.
            if (std::find(spec.geometry.begin(), spec.geometry.end(), r.geometry[i]) == spec.geometry.end())
                spec.geometry.push_back(r.geometry[i]);
        }
        spec.mesher = kBeamMesher;
    }
    // Set after the branches because divisions comes from the spec, and before low_bytes, which
    // copies the values as they are at that moment.
    p.density = r.density;
    p.divisions = spec.divisions;
    spec.parms = low_bytes(p);
    // Asked before anything is created, since the new recipe would otherwise find itself in the
    // list. The caller gets 0 and an answer, not an error.
    if (low_already_meshed(spec.mesher, spec.geometry)) {
        *answer = SF1D_ALREADY_MESHED;
        return 0;
    }
    // Setting the orientation can fail after the recipe has been made; the snapshot lets both
    // steps be undone together. No mesh is made here; that is left to SF1D_update_mesh.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        const tag_t recipe = create_recipe(spec);
        if (r.orientation != 0) SFOM_replace_vector(recipe, r.orientation);
        *answer = SF1D_CREATED;
        return recipe;
    } catch (...) {
        host::restore_model(before);
        *answer = SF1D_NO_GEOMETRY;
        throw;
    }
}

int SF1D_update_mesh(unsigned int recipe) {
    const RecipeSpec* s = recipe_spec(recipe);
    // A tag that is no recipe, or one of another mesher, is passed on as a beam recipe, so
    // low_update_answered raises the error for it.
    return low_update_answered(recipe, s && s->mesher == kWeldMesher ? kWeldMesher : kBeamMesher);
}

int SFCONT_create_mesh(const SFCONT_record_t* record, unsigned int* recipe) {
    if (!record) ERROR_raise(kLowModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "A null contact record");
    // Cleared before the checks, so the caller reads 0 if any of them raises. The pointer itself
    // is optional.
    if (recipe) *recipe = 0;
    const SFCONT_record_t& r = *record;
    if (!(r.distance > 0) || !std::isfinite(r.distance))
        low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The contact distance is not above 0");
    unsigned int descriptor = 0;
    low_need_element(r.element_type, 1, nullptr, &descriptor);
    for (tag_t f : {r.first_face, r.second_face}) {
        low_need_of_work_part(f, __LINE__);
        if (!low_is_face(f)) low_fail(__LINE__, SF1D_ERR_BAD_GEOMETRY, "A contact joins two faces");
    }
    if (r.first_face == r.second_face) low_fail(__LINE__, SF1D_ERR_BAD_GEOMETRY, "A contact joins two different faces");
    LowParms p;
    p.first = r.first_face;
    p.second = r.second_face;
    p.distance = r.distance;
    RecipeSpec spec;
    spec.element_type = r.element_type;
    spec.dimension = 1;
    spec.element_descriptor = descriptor;
    spec.geometry = {r.first_face, r.second_face};
    spec.mesher = kContactMesher;
    spec.parms = low_bytes(p);
    // low_create_and_update undoes its own failures, but the orientation is set after it has
    // returned. This outer snapshot covers that last step, so a bad orientation leaves neither
    // recipe nor mesh.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        // Unlike the beam and connection recipes, a contact is meshed at once, so both faces must
        // already carry meshes when it is created.
        const tag_t made = low_create_and_update(spec);
        if (r.orientation != 0) SFOM_replace_vector(made, r.orientation);
        if (recipe) *recipe = made;
        return 0;
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

unsigned int SFCONN_EF_create_mesh_recipe(const SFCONN_EF_record_t* record) {
    if (!record) ERROR_raise(kLowModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "A null connection record");
    const SFCONN_EF_record_t& r = *record;
    bool reserved_clear = true;
    // Of the record's words, 0 is the edge, 1 the face, 2 the element type and 3 the number of
    // divisions. Words 4 to 8 must be 0.
    for (int i = 4; i < 9; ++i) reserved_clear = reserved_clear && r.words[i] == 0;
    if (r.head != 0 || r.kind != kConnKind || r.nodes != kConnNodes || r.words[3] < 0 || !reserved_clear)
        low_fail(__LINE__, SF1D_ERR_BAD_RECORD, "The connection record's marks or values are not valid");
    const tag_t edge = static_cast<tag_t>(r.words[0]);
    const tag_t face = static_cast<tag_t>(r.words[1]);
    unsigned int descriptor = 0;
    int nodes = 0;
    low_need_element(r.words[2], 1, &nodes, &descriptor);
    // A three-node beam type passes the dimension check but is refused here, because
    // low_connection builds elements of two nodes.
    if (nodes != kConnNodes) low_fail(__LINE__, SF1D_ERR_BAD_ELEMENT, "A link has two nodes");
    low_need_of_work_part(edge, __LINE__);
    low_need_of_work_part(face, __LINE__);
    if (!low_is_edge(edge) || !low_is_face(face))
        low_fail(__LINE__, SF1D_ERR_BAD_GEOMETRY, "A connection links an edge to a face");
    LowParms p;
    p.first = edge;
    p.second = face;
    p.divisions = r.words[3];
    // With divisions of 0 the links start from nodes already on the edge, and if there are none
    // the result is 0 rather than an error. Whether the face is meshed is checked later, by
    // low_connection.
    if (low_edge_points(p, nullptr).empty()) return 0;
    RecipeSpec spec;
    spec.element_type = r.words[2];
    spec.dimension = 1;
    spec.element_descriptor = descriptor;
    spec.geometry = {edge, face};
    spec.mesher = kConnMesher;
    spec.parms = low_bytes(p);
    return create_recipe(spec);
}

int SFCONN_EF_update_mesh(unsigned int recipe) { return low_update_answered(recipe, kConnMesher); }

int SF_AM_create_auto_face_subdiv(int count, const unsigned int* faces, double size, int mode, int even, int reserved,
                                  int* n_pieces, unsigned int** pieces) {
    // The outputs are cleared before any check, so every failure leaves a count of 0 and a null
    // list. Bad arguments come back as return codes here and are not raised.
    if (n_pieces) *n_pieces = 0;
    if (pieces) *pieces = nullptr;
    if (count < 1 || !faces || !(size > 0) || !std::isfinite(size) || (mode != 0 && mode != 1) ||
        (even != 0 && even != 1) || reserved != 0)
        return SF1D_ERR_BAD_RECORD;
    // All faces are checked before the first is cut, so a bad one late in the list costs no
    // rollback.
    for (int i = 0; i < count; ++i) {
        const objs::Object* o = objs::find(faces[i]);
        if (!o || !o->alive || o->part != host::parts::work_part() || !low_is_face(faces[i]))
            return SF1D_ERR_BAD_GEOMETRY;
    }
    std::vector<tag_t> out;
    const host::ModelSnapshot before = host::snapshot_model();
    const int st = host::caught([&] {
        for (int i = 0; i < count; ++i) {
            const tag_t face = faces[i];
            double box[6] = {};
            PX_ask_box(face, box);
            std::vector<int> axes;
            // The box holds the three minima and then the three maxima. Axes along which the face
            // is no longer than the size need no cut: a box of 10 by 4 by 0 with size 5 is cut
            // along the first axis alone.
            for (int a = 0; a < 3; ++a)
                if (box[a + 3] - box[a] > size * (1 + kLowWholeTolerance)) axes.push_back(a);
            // Mode 1 cuts along the longest axis only. Of equal extents the lower axis is kept,
            // since the comparison is strict.
            if (mode == 1 && axes.size() > 1) {
                int longest = axes[0];
                for (int a : axes)
                    if (box[a + 3] - box[a] > box[longest + 3] - box[longest]) longest = a;
                axes = {longest};
            }
            const int body = host::kernel::body_of(host::kernel::entity_of(face));
            // The pieces the face is now: the plane splits only the faces
            // given, so the faces the body gains are pieces of them.
            std::vector<int> current{host::kernel::entity_of(face)};
            for (int a : axes) {
                const double extent = box[a + 3] - box[a];
                const int n = low_pieces(extent, size);
                // Extent 10 and size 3 give n = 4. Even cutting uses a step of 2.5, with planes at
                // 2.5, 5 and 7.5. Otherwise the step is 3, with planes at 3, 6 and 9 and a last
                // piece of 1.
                const double step = even ? extent / n : size;
                // The small margin keeps a plane from falling on the far side of the box when
                // rounding puts k * step just below the extent. Positions are counted from the box
                // of the uncut face, so earlier cuts do not shift later ones.
                for (int k = 1; k * step < extent * (1 - kLowWholeTolerance); ++k) {
                    // The body's faces must be listed before the imprint, as the comparison with
                    // the list taken afterwards is how new pieces are recognised.
                    const std::vector<int> was = host::kernel::faces_of(body);
                    double point[3] = {0, 0, 0};
                    double normal[3] = {0, 0, 0};
                    point[a] = box[a] + k * step;
                    normal[a] = 1;
                    ZQ_BODY_imprint_plane(body, static_cast<int>(current.size()), current.data(), point, normal);
                    const std::vector<int> now = host::kernel::faces_of(body);
                    std::vector<int> next;
                    // Keeps the faces that were pieces already and those the body did not have
                    // before. If current is {7}, was is {5, 7} and now is {5, 7, 9}, the next
                    // pieces are {7, 9}; face 5 is a neighbour and stays out. The following plane
                    // then cuts both pieces, which makes a grid when two axes are cut.
                    for (int f : now)
                        if (std::find(current.begin(), current.end(), f) != current.end() ||
                            std::find(was.begin(), was.end(), f) == was.end())
                            next.push_back(f);
                    current = std::move(next);
                }
            }
            for (int f : current) {
                const tag_t piece = host::kernel::object_of(f);
                // Raised inside the guarded call, so it ends in the rollback below like any
                // failure of the cutting.
                if (piece == 0) low_fail(__LINE__, SF1D_ERR_SUBDIVISION, "A piece of the face has no object");
                out.push_back(piece);
            }
        }
    });
    if (st != 0) {
        // Restores the model for all faces, including those already cut without error, so the call
        // takes effect wholly or not at all.
        host::restore_model(before);
        return st;
    }
    if (n_pieces) *n_pieces = static_cast<int>(out.size());
    // The array is allocated when the caller asked for it, and is then the caller's to free. The
    // count is given even without it.
    if (pieces && !out.empty()) {
        *pieces = static_cast<unsigned int*>(SM_alloc(out.size() * sizeof(unsigned int)));
        std::copy(out.begin(), out.end(), *pieces);
    }
    return 0;
}
