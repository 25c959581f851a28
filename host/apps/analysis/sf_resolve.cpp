// Loads and boundary conditions resolved onto the nodes of the part's
// meshes (sf_load.h: resolve_load, resolve_bc, SFLBC_ask_nodal_values).
//
// Every mesh of the load's part that carries the load's geometry takes the
// load in full: the meshes are separate models of the geometry, as a solver
// is given them. Within a mesh the load is spread over the nodes
// consistently: each element (or element face or edge) on the geometry
// gives its nodes the integral of its shape functions times the load's
// density, integrated over the element's own (isoparametric) shape with a
// Gauss rule (3- and 6-node triangles, 4-node quadrilaterals, 4- and
// 10-node tetrahedra, 2- and 3-node edges) that is exact on straight-sided
// elements for the loads resolved here (constant, or linear in the point):
// planar faces, straight edges and flat-sided bodies give totals and
// moments exact to rounding.
//
// Orientation comes from the mesh: a shell runs counter-clockwise seen from
// its face's outward side, and a tetrahedron's face on the body's boundary
// looks away from its fourth corner, so no surface is asked.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_load.h"
#include "host/apps/analysis/sf_material.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh_internal.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"

namespace ha = host::analysis;
using ha::tag_t;

namespace {

using RsVec = std::array<double, 3>;

RsVec rs_add(const RsVec& a, const RsVec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
RsVec rs_sub(const RsVec& a, const RsVec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
RsVec rs_scale(const RsVec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double rs_dot(const RsVec& a, const RsVec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
RsVec rs_cross(const RsVec& a, const RsVec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double rs_norm(const RsVec& a) { return std::sqrt(rs_dot(a, a)); }

// Loads and boundary conditions by the language's type numbers.
enum : int {
    RS_LOAD_FORCE = 1,
    RS_LOAD_PRESSURE = 3,
    RS_LOAD_GRAVITY = 4,
    RS_LOAD_TEMPERATURE = 5,
    RS_LOAD_HEAT_FLUX = 8,
    RS_LOAD_HEAT_GENERATION = 9,
    RS_LOAD_CENTRIFUGAL = 10,
    RS_LOAD_HEAT_LOAD = 12,
};
enum : int {
    RS_BC_DISPLACEMENT = 1,
    RS_BC_ROTATION = 2,
    RS_BC_ENFORCED = 3,
    RS_BC_FIXED = 4,
    RS_BC_PINNED = 5,
    RS_BC_TEMPERATURE = 6,
    RS_BC_INSULATED = 7,
};

// Kilograms per cubic millimetre (a material's density) in tonnes per
// cubic millimetre: masses in tonnes give newtons with mm/s^2.
constexpr double kRsTonnesPerKilogram = 1e-3;
// Nodes within this distance of a point object lie on it (millimetres).
constexpr double kRsPointTolerance = 1e-6;

[[noreturn]] void rs_fail(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void rs_fail(int code, const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ERROR_raise("sf_resolve", __LINE__, code, "%s", text);
}

// ---- Coordinate systems ----

struct RsFrame {
    RsVec origin{};
    RsVec x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
};

RsFrame rs_frame_of(tag_t csys) {
    RsFrame f;
    if (csys == 0) return f;
    double origin[3];
    ES_ask_csys_origin(csys, origin);
    unsigned int matrix = 0;
    ES_ask_matrix_tag_of_entity(csys, &matrix);
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (matrix != 0) ES_ask_elements_of_matrix(matrix, m);
    f.origin = {origin[0], origin[1], origin[2]};
    f.x = {m[0], m[1], m[2]};
    f.y = {m[3], m[4], m[5]};
    f.z = {m[6], m[7], m[8]};
    return f;
}

bool rs_frame_is_absolute(const RsFrame& f) {
    const RsFrame a;
    const double tol = 1e-12;
    return rs_norm(rs_sub(f.x, a.x)) < tol && rs_norm(rs_sub(f.y, a.y)) < tol && rs_norm(rs_sub(f.z, a.z)) < tol;
}

// The three unit directions of the system's components at a point:
// cartesian its axes; cylindrical radial, tangential and axial about its Z
// axis (on the axis: its X and Y axes); spherical radial, meridional and
// azimuthal about its origin (at the origin its Z, X and Y axes; on the Z
// axis the meridian of its X axis).
std::array<RsVec, 3> rs_basis(const RsFrame& f, int csys_type, const RsVec& at) {
    if (csys_type == ha::CSYS_CYLINDRICAL || csys_type == ha::CSYS_SPHERICAL) {
        const RsVec d = rs_sub(at, f.origin);
        const double dx = rs_dot(d, f.x), dy = rs_dot(d, f.y), dz = rs_dot(d, f.z);
        const double r = std::hypot(dx, dy);
        const double c = r > 0 ? dx / r : 1, s = r > 0 ? dy / r : 0;
        const RsVec radial = rs_add(rs_scale(f.x, c), rs_scale(f.y, s));
        const RsVec tangential = rs_add(rs_scale(f.x, -s), rs_scale(f.y, c));
        if (csys_type == ha::CSYS_CYLINDRICAL) return {radial, tangential, f.z};
        const double big_r = std::sqrt(r * r + dz * dz);
        if (big_r == 0) return {f.z, f.x, f.y};
        const double ct = dz / big_r, st = r / big_r;
        return {rs_add(rs_scale(radial, st), rs_scale(f.z, ct)), rs_sub(rs_scale(radial, ct), rs_scale(f.z, st)),
                tangential};
    }
    return {f.x, f.y, f.z};
}

RsVec rs_in_frame(const std::array<RsVec, 3>& basis, const double c[3]) {
    return rs_add(rs_add(rs_scale(basis[0], c[0]), rs_scale(basis[1], c[1])), rs_scale(basis[2], c[2]));
}

// ---- Elements and their integration ----

using RsPairs = std::vector<std::pair<int, int>>;
const RsPairs kRsLineMids = {{0, 1}};
const RsPairs kRsTriangleMids = {{0, 1}, {1, 2}, {2, 0}};
const RsPairs kRsTetMids = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};

// An element, or the face or edge of one, as a patch to integrate over:
// a simplex of `dim` + 1 corners (with the midside nodes of `mids` when
// quadratic) or a 4-node quadrilateral.
struct RsPatch {
    int dim = 0;
    bool quad = false;
    bool quadratic = false;
    std::vector<tag_t> nodes;
    std::vector<RsVec> points;
};

const RsPairs& rs_mids(int dim) { return dim == 1 ? kRsLineMids : dim == 2 ? kRsTriangleMids : kRsTetMids; }

// Shape functions and their derivatives along the patch's parameters.
void rs_shape(const RsPatch& p, const double* s, std::vector<double>& n, std::vector<RsVec>& dn) {
    const std::size_t count = p.nodes.size();
    n.assign(count, 0);
    dn.assign(count, RsVec{});
    if (p.quad) {
        static const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i) {
            n[i] = (1 + sx[i] * s[0]) * (1 + sy[i] * s[1]) / 4;
            dn[i] = {sx[i] * (1 + sy[i] * s[1]) / 4, sy[i] * (1 + sx[i] * s[0]) / 4, 0};
        }
        return;
    }
    // Barycentric coordinates and their derivatives.
    const int corners = p.dim + 1;
    double l[4];
    RsVec dl[4];
    l[0] = 1;
    dl[0] = {0, 0, 0};
    for (int k = 0; k < p.dim; ++k) {
        l[0] -= s[k];
        dl[0][k] = -1;
        l[k + 1] = s[k];
        dl[k + 1] = {0, 0, 0};
        dl[k + 1][k] = 1;
    }
    if (!p.quadratic) {
        for (int i = 0; i < corners; ++i) {
            n[i] = l[i];
            dn[i] = dl[i];
        }
        return;
    }
    for (int i = 0; i < corners; ++i) {
        n[i] = l[i] * (2 * l[i] - 1);
        dn[i] = rs_scale(dl[i], 4 * l[i] - 1);
    }
    const RsPairs& mids = rs_mids(p.dim);
    for (std::size_t m = 0; m < mids.size(); ++m) {
        const auto [a, b] = mids[m];
        n[corners + m] = 4 * l[a] * l[b];
        dn[corners + m] = rs_add(rs_scale(dl[a], 4 * l[b]), rs_scale(dl[b], 4 * l[a]));
    }
}

// Gauss-Legendre rules on [0, 1]: three points (exact to degree 5) for
// linear patches, four (degree 7) for quadratic ones.
struct RsRule {
    int n;
    double at[4];
    double weight[4];
};
constexpr RsRule kRsGauss3 = {3, {0.5 - 0.5 * 0.7745966692414834, 0.5, 0.5 + 0.5 * 0.7745966692414834},
                              {5.0 / 18, 8.0 / 18, 5.0 / 18}};
constexpr RsRule kRsGauss4 = {4,
                              {0.5 - 0.5 * 0.8611363115940526, 0.5 - 0.5 * 0.3399810435848563,
                               0.5 + 0.5 * 0.3399810435848563, 0.5 + 0.5 * 0.8611363115940526},
                              {0.5 * 0.3478548451374538, 0.5 * 0.6521451548625461, 0.5 * 0.6521451548625461,
                               0.5 * 0.3478548451374538}};

// Calls at(n, x, measure, area) at each integration point of the patch:
// the shape functions' values, the point, the weight times the patch's
// length, area or volume there, and (faces) the weighted area vector
// along the parameters' normal. Simplices are integrated by the collapsed
// product of the Gauss rule.
template <class At>
void rs_integrate(const RsPatch& p, At&& at) {
    std::vector<double> n;
    std::vector<RsVec> dn;
    auto point = [&](const double* s, double weight) {
        rs_shape(p, s, n, dn);
        RsVec x{}, d[3] = {};
        for (std::size_t i = 0; i < p.nodes.size(); ++i) {
            x = rs_add(x, rs_scale(p.points[i], n[i]));
            for (int k = 0; k < p.dim; ++k) d[k] = rs_add(d[k], rs_scale(p.points[i], dn[i][k]));
        }
        RsVec area{};
        double measure = 0;
        if (p.dim == 1) {
            measure = rs_norm(d[0]);
        } else if (p.dim == 2) {
            area = rs_cross(d[0], d[1]);
            measure = rs_norm(area);
        } else {
            measure = std::abs(rs_dot(d[0], rs_cross(d[1], d[2])));
        }
        at(n, x, measure * weight, rs_scale(area, weight));
    };
    const RsRule& rule = p.quadratic ? kRsGauss4 : kRsGauss3;
    for (int i = 0; i < rule.n; ++i) {
        const double u = rule.at[i], wu = rule.weight[i];
        if (p.dim == 1) {
            const double s[1] = {u};
            point(s, wu);
            continue;
        }
        for (int j = 0; j < rule.n; ++j) {
            const double v = rule.at[j], wv = rule.weight[j];
            if (p.quad) {
                const double s[2] = {2 * u - 1, 2 * v - 1};
                point(s, 4 * wu * wv);
                continue;
            }
            if (p.dim == 2) {
                const double s[2] = {u, v * (1 - u)};
                point(s, wu * wv * (1 - u));
                continue;
            }
            for (int k = 0; k < rule.n; ++k) {
                const double w = rule.at[k], ww = rule.weight[k];
                const double s[3] = {u, v * (1 - u), w * (1 - u) * (1 - v)};
                point(s, wu * wv * ww * (1 - u) * (1 - u) * (1 - v));
            }
        }
    }
}

RsVec rs_point_of(tag_t node) { return ha::node_data(node)->point; }

RsPatch rs_patch(int dim, bool quad, std::vector<tag_t> nodes) {
    RsPatch p;
    p.dim = dim;
    p.quad = quad;
    p.quadratic = !quad && static_cast<int>(nodes.size()) > dim + 1;
    p.nodes = std::move(nodes);
    for (tag_t n : p.nodes) p.points.push_back(rs_point_of(n));
    return p;
}

// The element as a patch of its own dimension; refuses a node count the
// integration does not know.
RsPatch rs_element_patch(const ha::ElementData& e) {
    const std::size_t count = e.nodes.size();
    if (e.dimension == 3 && (count == 4 || count == 10)) return rs_patch(3, false, e.nodes);
    if (e.dimension == 2 && (count == 3 || count == 6)) return rs_patch(2, false, e.nodes);
    if (e.dimension == 2 && count == 4) return rs_patch(2, true, e.nodes);
    rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "Element %d of %zu nodes (dimension %d) cannot take a load", e.id, count,
            e.dimension);
}

bool rs_node_on(tag_t node, tag_t geometry) {
    const ha::NodeData* d = ha::node_data(node);
    return std::find(d->geometry.begin(), d->geometry.end(), geometry) != d->geometry.end();
}

// The corner and midside indices of a tetrahedron's faces, each listed so
// that its normal looks away from the opposite corner when the tetrahedron
// has a positive volume: corners, then the midsides of their edges.
constexpr int kRsTetFaces[4][6] = {
    {0, 2, 1, 6, 5, 4},  // opposite 3
    {0, 1, 3, 4, 8, 7},  // opposite 2
    {1, 2, 3, 5, 9, 8},  // opposite 0
    {0, 3, 2, 7, 9, 6},  // opposite 1
};

struct RsMesh {
    tag_t mesh = 0;
    int index = 0;  // its place among the part's meshes
};

std::vector<RsMesh> rs_meshes_of_part(tag_t part) {
    std::vector<RsMesh> out;
    const OM_class_t mesh_class = ha::sf_class("SFEM_mesh_c");
    int index = 0;
    for (tag_t t : host::objects::objects_of_part(part)) {
        const host::objects::Object* o = host::objects::find(t);
        if (o && o->alive && host::objects::is_subclass(o->cls, mesh_class)) out.push_back({t, index++});
    }
    return out;
}

// The patches of a mesh lying on a face: its shells on the face, and the
// faces of its tetrahedra on the mesh's boundary whose nodes all lie on it.
std::vector<RsPatch> rs_face_patches(tag_t mesh, tag_t face) {
    std::vector<RsPatch> out;
    std::map<std::array<tag_t, 3>, int> uses;
    auto key = [](const std::vector<tag_t>& n, const int* f) {
        std::array<tag_t, 3> k{n[f[0]], n[f[1]], n[f[2]]};
        std::sort(k.begin(), k.end());
        return k;
    };
    for (tag_t e : ha::mesh_elements(mesh)) {
        const ha::ElementData& d = *ha::element_data(e);
        if (d.dimension == 3)
            for (const auto& f : kRsTetFaces) ++uses[key(d.nodes, f)];
    }
    for (tag_t e : ha::mesh_elements(mesh)) {
        const ha::ElementData& d = *ha::element_data(e);
        if (d.dimension == 2) {
            if (d.geometry == face) out.push_back(rs_element_patch(d));
            continue;
        }
        if (d.dimension != 3) continue;
        const bool quadratic = d.nodes.size() == 10;
        if (!quadratic && d.nodes.size() != 4)
            rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "Tetrahedron %d of %zu nodes cannot take a load", d.id, d.nodes.size());
        for (const auto& f : kRsTetFaces) {
            const int n_nodes = quadratic ? 6 : 3;
            bool on = uses[key(d.nodes, f)] == 1;
            for (int i = 0; on && i < n_nodes; ++i) on = rs_node_on(d.nodes[f[i]], face);
            if (!on) continue;
            std::vector<tag_t> nodes;
            for (int i = 0; i < n_nodes; ++i) nodes.push_back(d.nodes[f[i]]);
            out.push_back(rs_patch(2, false, nodes));
        }
    }
    return out;
}

// The element edges of a mesh lying on an edge (both corners, and a
// midside node, on it), each once.
std::vector<RsPatch> rs_edge_patches(tag_t mesh, tag_t edge) {
    std::vector<RsPatch> out;
    std::set<std::pair<tag_t, tag_t>> seen;
    for (tag_t e : ha::mesh_elements(mesh)) {
        const ha::ElementData& d = *ha::element_data(e);
        const std::size_t count = d.nodes.size();
        std::vector<std::array<int, 3>> edges;  // corner, corner, midside (-1: none)
        if (d.dimension == 3) {
            for (std::size_t m = 0; m < kRsTetMids.size(); ++m)
                edges.push_back({kRsTetMids[m].first, kRsTetMids[m].second, count == 10 ? 4 + static_cast<int>(m) : -1});
        } else if (d.dimension == 2) {
            const int corners = count == 4 ? 4 : 3;
            for (int i = 0; i < corners; ++i) edges.push_back({i, (i + 1) % corners, count == 6 ? 3 + i : -1});
        }
        for (const auto& [a, b, m] : edges) {
            const tag_t na = d.nodes[a], nb = d.nodes[b];
            if (!rs_node_on(na, edge) || !rs_node_on(nb, edge)) continue;
            if (m >= 0 && !rs_node_on(d.nodes[m], edge)) continue;
            if (!seen.insert({std::min(na, nb), std::max(na, nb)}).second) continue;
            std::vector<tag_t> nodes{na, nb};
            if (m >= 0) nodes.push_back(d.nodes[m]);
            out.push_back(rs_patch(1, false, nodes));
        }
    }
    return out;
}

// What a geometry object is.
enum class RsKind { point, edge, face, body, other };

RsKind rs_kind_of(tag_t geometry) {
    const host::objects::Object* o = host::objects::find(geometry);
    if (!o || !o->alive) return RsKind::other;
    if (o->type == HOST_TYPE_POINT) return RsKind::point;
    if (o->type != HOST_TYPE_SOLID) return RsKind::other;
    if (o->subtype == HOST_SUBTYPE_FACE) return RsKind::face;
    if (o->subtype == HOST_SUBTYPE_EDGE) return RsKind::edge;
    if (o->subtype == HOST_SUBTYPE_BODY) return RsKind::body;
    return RsKind::other;
}

RsKind rs_need_kind(tag_t geometry) {
    const RsKind k = rs_kind_of(geometry);
    if (k == RsKind::other)
        rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "Object %u is no point, edge, face or body to resolve onto", geometry);
    return k;
}

// The mesh's nodes at a point object.
std::vector<tag_t> rs_nodes_at_point(tag_t mesh, tag_t point) {
    double p[3];
    ES_ask_coordinates_of_point(point, p);
    const RsVec at{p[0], p[1], p[2]};
    std::vector<tag_t> out;
    for (tag_t n : ha::mesh_nodes(mesh))
        if (rs_norm(rs_sub(rs_point_of(n), at)) <= kRsPointTolerance) out.push_back(n);
    return out;
}

// The mesh's nodes on the geometry (its boundary included): for a body,
// the nodes of its elements and those on its faces and edges.
std::vector<tag_t> rs_nodes_on(tag_t mesh, tag_t geometry) {
    const RsKind kind = rs_need_kind(geometry);
    if (kind == RsKind::point) return rs_nodes_at_point(mesh, geometry);
    std::set<tag_t> on{geometry};
    std::set<tag_t> taken;
    if (kind == RsKind::body) {
        const int body = host::kernel::entity_of(geometry);
        if (body != 0) {
            for (int f : host::kernel::faces_of(body)) on.insert(host::kernel::object_of(f));
            for (int e : host::kernel::edges_of(body)) on.insert(host::kernel::object_of(e));
        }
        for (tag_t e : ha::mesh_elements(mesh)) {
            const ha::ElementData& d = *ha::element_data(e);
            if (d.geometry == geometry) taken.insert(d.nodes.begin(), d.nodes.end());
        }
    }
    std::vector<tag_t> out;
    for (tag_t n : ha::mesh_nodes(mesh)) {
        const ha::NodeData& d = *ha::node_data(n);
        bool hit = taken.count(n) != 0;
        for (std::size_t i = 0; !hit && i < d.geometry.size(); ++i) hit = on.count(d.geometry[i]) != 0;
        if (hit) out.push_back(n);
    }
    return out;
}

// Nodal results gathered per mesh, handed out in the meshes' order then
// node id order.
class RsGather {
public:
    ha::NodalValue& at(const RsMesh& m, tag_t node) {
        ha::NodalValue& v = rows_[{m.index, ha::node_data(node)->id}];
        v.node = node;
        return v;
    }
    bool empty() const { return rows_.empty(); }
    std::vector<ha::NodalValue> out() const {
        std::vector<ha::NodalValue> list;
        for (const auto& [k, v] : rows_) list.push_back(v);
        return list;
    }

private:
    std::map<std::pair<int, int>, ha::NodalValue> rows_;
};

// ---- Loads ----

struct RsLoad {
    const ha::LoadData* data = nullptr;
    std::vector<double> values;
    RsFrame frame;
};

void rs_need_values(const RsLoad& l, std::size_t count) {
    if (l.values.size() < count)
        rs_fail(SF_RESOLVE_ERR_BAD_VALUE, "The load has %zu values, %zu needed", l.values.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(l.values[i]) || l.values[i] == SF_UNDEFINED_VALUE)
            rs_fail(SF_RESOLVE_ERR_BAD_VALUE, "The load's value %zu is not defined", i + 1);
}

// The geometry of a load spread over its measure: all of one kind.
RsKind rs_one_kind(const ha::LoadData& d) {
    if (d.geometry.empty()) rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "The load has no geometry to spread over");
    const RsKind first = rs_need_kind(d.geometry.front());
    for (tag_t g : d.geometry)
        if (rs_need_kind(g) != first)
            rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "The load's geometry mixes points, edges, faces and bodies");
    return first;
}

// A patch's share of each of its nodes: sum of N dA (`share`) and of N n dA
// (`area`, faces).
struct RsShares {
    std::vector<double> share;
    std::vector<RsVec> area;
};
RsShares rs_shares(const RsPatch& p) {
    RsShares s{std::vector<double>(p.nodes.size(), 0), std::vector<RsVec>(p.nodes.size(), RsVec{})};
    rs_integrate(p, [&](const std::vector<double>& n, const RsVec&, double measure, const RsVec& area) {
        for (std::size_t i = 0; i < n.size(); ++i) {
            s.share[i] += n[i] * measure;
            s.area[i] = rs_add(s.area[i], rs_scale(area, n[i]));
        }
    });
    return s;
}

std::vector<RsPatch> rs_patches_on(tag_t mesh, tag_t geometry, RsKind kind) {
    if (kind == RsKind::face) return rs_face_patches(mesh, geometry);
    if (kind == RsKind::edge) return rs_edge_patches(mesh, geometry);
    if (kind == RsKind::body) {
        std::vector<RsPatch> out;
        for (tag_t e : ha::mesh_elements(mesh)) {
            const ha::ElementData& d = *ha::element_data(e);
            if (d.geometry == geometry && d.dimension == 3) out.push_back(rs_element_patch(d));
        }
        return out;
    }
    return {};
}

// Force (total, spread by tributary measure), pressure, heat flux (per
// measure) and heat load (total): the patches of each mesh on the geometry.
std::vector<ha::NodalValue> rs_spread(const RsLoad& l, const std::vector<RsMesh>& meshes) {
    const ha::LoadData& d = *l.data;
    const RsKind kind = rs_one_kind(d);
    const bool total = d.type == RS_LOAD_FORCE || d.type == RS_LOAD_HEAT_LOAD;
    const bool vector = d.type == RS_LOAD_FORCE;
    const bool along_normal =
        vector && (d.vector_type == ha::VECTOR_MAGNITUDE || d.csys_type == ha::CSYS_NORMAL);
    if (d.type == RS_LOAD_PRESSURE && kind != RsKind::face)
        rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "A pressure is resolved on faces only");
    if (d.type == RS_LOAD_HEAT_FLUX && kind != RsKind::face && kind != RsKind::edge)
        rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "A heat flux is resolved on faces and edges only");
    if (along_normal && kind != RsKind::face)
        rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "A force along the normal needs faces");
    if (kind == RsKind::body) rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "The load is not resolved on bodies");
    if (kind == RsKind::point && !total) rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "The load is not resolved on points");
    // The components of a vector (three in the system, or the normal one).
    double c[3] = {0, 0, 0};
    double magnitude = 0;
    if (along_normal) {
        rs_need_values(l, 1);
        magnitude = l.values[0];
        for (std::size_t i = 1; i < l.values.size(); ++i)
            if (l.values[i] != 0 && l.values[i] != SF_UNDEFINED_VALUE)
                rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "A face has no tangential directions of its own");
    } else if (vector) {
        rs_need_values(l, 3);
        std::copy(l.values.begin(), l.values.begin() + 3, c);
    } else {
        rs_need_values(l, 1);
        magnitude = l.values[0];
    }
    RsGather gather;
    for (const RsMesh& m : meshes) {
        // Points: the force (heat) is shared equally by the nodes at them.
        if (kind == RsKind::point) {
            std::vector<tag_t> nodes;
            for (tag_t g : d.geometry)
                for (tag_t n : rs_nodes_at_point(m.mesh, g)) nodes.push_back(n);
            for (tag_t n : nodes) {
                const double share = 1.0 / static_cast<double>(nodes.size());
                ha::NodalValue& v = gather.at(m, n);
                if (vector) {
                    const RsVec f = rs_in_frame(rs_basis(l.frame, d.csys_type, rs_point_of(n)), c);
                    v.force = rs_add(v.force, rs_scale(f, share));
                } else {
                    v.value += magnitude * share;
                }
            }
            continue;
        }
        std::vector<RsPatch> patches;
        for (tag_t g : d.geometry)
            for (RsPatch& p : rs_patches_on(m.mesh, g, kind)) patches.push_back(std::move(p));
        if (patches.empty()) continue;
        std::vector<RsShares> shares;
        double measure = 0;
        for (const RsPatch& p : patches) {
            shares.push_back(rs_shares(p));
            for (double s : shares.back().share) measure += s;
        }
        if (!(measure > 0)) rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "The geometry's elements have no extent");
        const double per = total ? 1.0 / measure : 1.0;
        for (std::size_t k = 0; k < patches.size(); ++k) {
            const RsPatch& p = patches[k];
            for (std::size_t i = 0; i < p.nodes.size(); ++i) {
                ha::NodalValue& v = gather.at(m, p.nodes[i]);
                const double share = shares[k].share[i] * per;
                if (d.type == RS_LOAD_PRESSURE) {
                    v.force = rs_sub(v.force, rs_scale(shares[k].area[i], magnitude));  // into the body
                } else if (along_normal) {
                    v.force = rs_add(v.force, rs_scale(shares[k].area[i], magnitude * per));
                } else if (vector) {
                    const RsVec f = rs_in_frame(rs_basis(l.frame, d.csys_type, p.points[i]), c);
                    v.force = rs_add(v.force, rs_scale(f, share));
                } else {
                    v.value += magnitude * share;
                }
            }
        }
    }
    if (gather.empty()) rs_fail(SF_RESOLVE_ERR_NO_MESH, "No mesh of the part has elements on the load's geometry");
    return gather.out();
}

// The mass density of a mesh's material in tonnes per cubic millimetre.
double rs_density(tag_t mesh) {
    const unsigned int material = PHYS_MAT_ask_material(mesh);
    if (material == 0) rs_fail(SF_RESOLVE_ERR_NO_DENSITY, "Mesh %u has no material", mesh);
    SFMAT_matl_prop_t props{};
    PHYS_MAT_ask_material_props(material, nullptr, nullptr, nullptr, nullptr, &props, nullptr);
    if (props.stress_strain) SFMAT_free_matl_prop(&props);
    if (!(props.mass_density > 0)) rs_fail(SF_RESOLVE_ERR_NO_DENSITY, "Mesh %u's material has no density", mesh);
    return props.mass_density * kRsTonnesPerKilogram;
}

// The thickness of a shell mesh: its recipe's "Thickness", else the
// default of its element type's "Thickness" in the language.
double rs_thickness(tag_t mesh) {
    const tag_t recipe = SFOM_locate_mesh_recipe(mesh, 4);
    double thickness = 0;
    if (const ha::Property* t = recipe ? ha::find_property(recipe, SF_THICKNESS_NAME, 0) : nullptr) {
        thickness = t->value;
    } else if (const unsigned int element = recipe ? SFOM_ask_mesh_recipe_X(recipe) : 0) {
        if (const SFOM_LANG_prop_desc_t property = SFOM_LANG_locate_elm_prop_desc(element, SF_THICKNESS_NAME)) {
            SFOM_LANG_ask_element_property(property, nullptr, nullptr, nullptr, &thickness, nullptr);
        }
    }
    if (!(thickness > 0) || !std::isfinite(thickness))
        rs_fail(SF_RESOLVE_ERR_NO_THICKNESS, "Shell mesh %u has no thickness", mesh);
    return thickness;
}

// Heat generation (per volume) in bodies, and gravity and centrifugal loads
// from the elements' masses: the body force density integrated against the
// shape functions of every element (all elements of the part's meshes for
// the whole-model loads).
std::vector<ha::NodalValue> rs_volume(const RsLoad& l, const std::vector<RsMesh>& meshes) {
    const ha::LoadData& d = *l.data;
    const bool heat = d.type == RS_LOAD_HEAT_GENERATION;
    double c[3] = {0, 0, 0};
    double omega = 0, alpha = 0;
    if (heat) {
        rs_need_values(l, 1);
        for (tag_t g : d.geometry)
            if (rs_need_kind(g) != RsKind::body)
                rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "A heat generation is resolved in bodies only");
    } else if (d.type == RS_LOAD_GRAVITY) {
        if (d.vector_type == ha::VECTOR_MAGNITUDE) {
            rs_need_values(l, 1);
            c[2] = -l.values[0];  // along -Z of its system
        } else {
            rs_need_values(l, 3);
            if (d.csys_type == ha::CSYS_NORMAL)
                rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "A whole-model load has no face normal");
            std::copy(l.values.begin(), l.values.begin() + 3, c);
        }
    } else {
        rs_need_values(l, 2);
        omega = l.values[0];
        alpha = l.values[1];
    }
    const int csys_type = d.vector_type == ha::VECTOR_MAGNITUDE ? ha::CSYS_CARTESIAN : d.csys_type;
    RsGather gather;
    bool any = false;
    for (const RsMesh& m : meshes) {
        std::vector<std::pair<RsPatch, double>> patches;  // with their mass (heat) per measure
        if (heat) {
            for (tag_t g : d.geometry)
                for (RsPatch& p : rs_patches_on(m.mesh, g, RsKind::body)) patches.emplace_back(std::move(p), 1.0);
        } else {
            const auto& elements = ha::mesh_elements(m.mesh);
            if (elements.empty()) continue;
            const double density = rs_density(m.mesh);
            bool shells = false;
            for (tag_t e : elements) shells = shells || ha::element_data(e)->dimension == 2;
            const double thickness = shells ? rs_thickness(m.mesh) : 1.0;
            for (tag_t e : elements) {
                const ha::ElementData& ed = *ha::element_data(e);
                patches.emplace_back(rs_element_patch(ed), ed.dimension == 2 ? density * thickness : density);
            }
        }
        for (const auto& entry : patches) {
            const RsPatch& p = entry.first;
            const double per = entry.second;
            any = true;
            std::vector<RsVec> forces(p.nodes.size(), RsVec{});
            std::vector<double> heats(p.nodes.size(), 0);
            rs_integrate(p, [&](const std::vector<double>& n, const RsVec& x, double measure, const RsVec&) {
                const double mass = per * measure;
                RsVec f{};
                double q = 0;
                if (heat) {
                    q = l.values[0] * measure;
                } else if (d.type == RS_LOAD_GRAVITY) {
                    f = rs_scale(rs_in_frame(rs_basis(l.frame, csys_type, x), c), mass);
                } else {
                    // Radial m w^2 r from the axis, and the tangential m a r
                    // that resists a speeding up (against Z x r).
                    const RsVec dx = rs_sub(x, l.frame.origin);
                    const RsVec r = rs_sub(dx, rs_scale(l.frame.z, rs_dot(dx, l.frame.z)));
                    f = rs_scale(rs_sub(rs_scale(r, omega * omega), rs_scale(rs_cross(l.frame.z, r), alpha)), mass);
                }
                for (std::size_t i = 0; i < n.size(); ++i) {
                    forces[i] = rs_add(forces[i], rs_scale(f, n[i]));
                    heats[i] += q * n[i];
                }
            });
            for (std::size_t i = 0; i < p.nodes.size(); ++i) {
                ha::NodalValue& v = gather.at(m, p.nodes[i]);
                v.force = rs_add(v.force, forces[i]);
                v.value += heats[i];
            }
        }
    }
    if (!any) rs_fail(SF_RESOLVE_ERR_NO_MESH, "No mesh of the part has elements for the load");
    return gather.out();
}

// A temperature load: its value at every node of its geometry.
std::vector<ha::NodalValue> rs_temperature(const RsLoad& l, const std::vector<RsMesh>& meshes) {
    rs_need_values(l, 1);
    RsGather gather;
    for (const RsMesh& m : meshes)
        for (tag_t g : l.data->geometry)
            for (tag_t n : rs_nodes_on(m.mesh, g)) gather.at(m, n).value = l.values[0];
    if (gather.empty()) rs_fail(SF_RESOLVE_ERR_NO_MESH, "No mesh of the part has nodes on the load's geometry");
    return gather.out();
}

}  // namespace

namespace host::analysis {

std::vector<NodalValue> resolve_load(tag_t load) {
    const LoadData* d = load_data(load);
    if (!d || d->is_bc) rs_fail(SF_RESOLVE_ERR_NOT_LBC, "Object %u is no load", load);
    RsLoad l{d, load_values(load), rs_frame_of(d->csys)};
    const std::vector<RsMesh> meshes = rs_meshes_of_part(d->part);
    if (meshes.empty()) rs_fail(SF_RESOLVE_ERR_NO_MESH, "The load's part has no mesh");
    switch (d->type) {
        case RS_LOAD_FORCE:
        case RS_LOAD_PRESSURE:
        case RS_LOAD_HEAT_FLUX:
        case RS_LOAD_HEAT_LOAD: return rs_spread(l, meshes);
        case RS_LOAD_GRAVITY:
        case RS_LOAD_CENTRIFUGAL:
        case RS_LOAD_HEAT_GENERATION: return rs_volume(l, meshes);
        case RS_LOAD_TEMPERATURE: return rs_temperature(l, meshes);
        default: break;
    }
    rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "Loads of type %d are not resolved onto nodes", d->type);
}

std::vector<NodalConstraint> resolve_bc(tag_t bc) {
    const LoadData* d = load_data(bc);
    if (!d || !d->is_bc) rs_fail(SF_RESOLVE_ERR_NOT_LBC, "Object %u is no boundary condition", bc);
    // An insulated boundary is the natural one: it constrains nothing.
    if (d->type == RS_BC_INSULATED) return {};
    const std::vector<double> values = load_values(bc);
    auto defined = [&](std::size_t i) { return i < values.size() && values[i] != SF_UNDEFINED_VALUE; };
    for (std::size_t i = 0; i < values.size(); ++i)
        if (defined(i) && !std::isfinite(values[i]))
            rs_fail(SF_RESOLVE_ERR_BAD_VALUE, "The condition's value %zu is not finite", i + 1);
    // The components fixed (first of the three, and their values in the
    // condition's system) for the vector kinds.
    unsigned int fixed = 0;
    int first = 0;
    switch (d->type) {
        case RS_BC_FIXED: fixed = 0x3f; break;
        case RS_BC_PINNED: fixed = 0x7; break;
        case RS_BC_TEMPERATURE:
            if (!defined(0)) rs_fail(SF_RESOLVE_ERR_BAD_VALUE, "The enforced temperature has no value");
            fixed = 0x40;
            break;
        case RS_BC_ROTATION: first = 3; [[fallthrough]];
        case RS_BC_DISPLACEMENT:
        case RS_BC_ENFORCED:
            for (unsigned int i = 0; i < 3; ++i)
                if (defined(i)) fixed |= 1u << (first + i);
            break;
        default: rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "Conditions of type %d are not resolved onto nodes", d->type);
    }
    const bool vector = d->type == RS_BC_DISPLACEMENT || d->type == RS_BC_ENFORCED || d->type == RS_BC_ROTATION;
    const RsFrame frame = rs_frame_of(d->csys);
    const bool absolute = d->csys_type == CSYS_CARTESIAN && rs_frame_is_absolute(frame);
    const bool all_three = ((fixed >> first) & 0x7) == 0x7;
    if (vector && !absolute && !all_three)
        rs_fail(SF_RESOLVE_ERR_UNRESOLVED,
                "Free components of a condition need the absolute system's axes (the node's system is not turned)");
    if (vector && d->csys_type == CSYS_NORMAL) rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "A condition has no normal system");
    if (d->geometry.empty()) rs_fail(SF_RESOLVE_ERR_UNRESOLVED, "The condition has no geometry");

    std::map<std::pair<int, int>, NodalConstraint> rows;
    for (const RsMesh& m : rs_meshes_of_part(d->part))
        for (tag_t g : d->geometry)
            for (tag_t n : rs_nodes_on(m.mesh, g)) {
                NodalConstraint& c = rows[{m.index, node_data(n)->id}];
                c.node = n;
                c.fixed = fixed;
                c.values = {};
                if (d->type == RS_BC_TEMPERATURE) c.values[6] = values[0];
                if (!vector) continue;
                double given[3] = {0, 0, 0};
                for (int i = 0; i < 3; ++i)
                    if (defined(i)) given[i] = values[i];
                const RsVec v = absolute ? RsVec{given[0], given[1], given[2]}
                                         : rs_in_frame(rs_basis(frame, d->csys_type, rs_point_of(n)), given);
                for (int i = 0; i < 3; ++i) c.values[first + i] = v[i];
            }
    if (rows.empty()) rs_fail(SF_RESOLVE_ERR_NO_MESH, "No mesh of the part has nodes on the condition's geometry");
    std::vector<NodalConstraint> out;
    for (auto& [k, c] : rows) out.push_back(c);
    return out;
}

}  // namespace host::analysis

void SFLBC_ask_nodal_values(unsigned int object, int* count, unsigned int** nodes, double** values) {
    auto call = HOST_ENTRY(object, count, nodes, values);
    call.need(count, "the count output");
    call.need(nodes, "the node output");
    call.need(values, "the value output");
    const ha::LoadData* d = ha::load_data(object);
    if (!d) call.fail(SF_RESOLVE_ERR_NOT_LBC, "%u is no load or boundary condition", object);
    std::vector<tag_t> list;
    std::vector<double> numbers;
    if (d->is_bc) {
        for (const ha::NodalConstraint& c : ha::resolve_bc(object)) {
            list.push_back(c.node);
            for (int i = 0; i < 7; ++i) numbers.push_back((c.fixed >> i) & 1u ? c.values[i] : SF_UNDEFINED_VALUE);
        }
    } else {
        for (const ha::NodalValue& v : ha::resolve_load(object)) {
            list.push_back(v.node);
            numbers.insert(numbers.end(), v.force.begin(), v.force.end());
            numbers.push_back(v.value);
        }
    }
    unsigned int* node_block = nullptr;
    double* value_block = nullptr;
    if (!list.empty()) {
        node_block = static_cast<unsigned int*>(SM_alloc(list.size() * sizeof(unsigned int)));
        try {
            value_block = static_cast<double*>(SM_alloc(numbers.size() * sizeof(double)));
        } catch (...) {
            SM_free(node_block);  // nothing half handed out
            throw;
        }
        std::copy(list.begin(), list.end(), node_block);
        std::copy(numbers.begin(), numbers.end(), value_block);
    }
    *count = static_cast<int>(list.size());
    *nodes = node_block;
    *values = value_block;
}
