/*
 * Builds analysis meshes directly from given points and elements, without running a mesher, and
 * moves single nodes afterwards. make_mesh checks a DirectMesh, creates recipe, mesh, node and
 * element objects in the work part and ties them together through the tables of host::analysis.
 * cube_tetrahedra computes a DirectMesh for a block of cubes that can be passed to it. Elements
 * name their nodes by zero-based place in the point list, while the objects made carry ids from 1.
 * The remaining functions forward to the analysis and hash table services.
 */
#include "host/control/analysis.h"

#include <cmath>
#include <utility>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_gpe.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh_internal.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/base/services/rt_hash.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"

namespace host::control {

namespace {

namespace ha = host::analysis;

bool direct_finite(const std::array<double, 3>& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Runs before make_mesh creates anything, so a refused mesh leaves no objects behind.
void direct_check(const DirectMesh& m) {
    if (m.element_type < 1 || m.element_type > 14 || (m.dimension != 2 && m.dimension != 3))
        ERROR_raise("control_analysis", __LINE__, HOST_ERR_BAD_ARGUMENT, "Recipe element type %d, dimension %d",
                    m.element_type, m.dimension);
    for (const auto& p : m.points)
        if (!direct_finite(p))
            ERROR_raise("control_analysis", __LINE__, HOST_ERR_BAD_ARGUMENT, "A coordinate is not finite");
    for (std::size_t i = 0; i < m.elements.size(); ++i) {
        const DirectElement& e = m.elements[i];
        // Messages count elements from 1, matching the ids make_mesh gives them, whereas node
        // places are reported zero-based as supplied.
        if (e.type < 1 || e.type > 14 || e.nodes.empty())
            ERROR_raise("control_analysis", __LINE__, HOST_ERR_BAD_ARGUMENT, "Element %zu: type %d, %zu nodes", i + 1,
                        e.type, e.nodes.size());
        // This range check is what lets make_mesh index row.nodes without testing again.
        for (int k : e.nodes)
            if (k < 0 || static_cast<std::size_t>(k) >= m.points.size())
                ERROR_raise("control_analysis", __LINE__, HOST_ERR_BAD_ARGUMENT, "Element %zu: node place %d", i + 1,
                            k);
    }
}

}  // namespace

unsigned int make_mesh(const DirectMesh& m) {
    direct_check(m);
    const ha::tag_t part = host::parts::work_part();
    if (part == 0 || ha::master_of(part) == 0)
        ERROR_raise("control_analysis", __LINE__, SF_ERR_NO_MASTER, "The work part holds no analysis master");
    namespace ho = host::objects;
    ha::RecipeSpec spec;
    spec.element_type = m.element_type;
    spec.dimension = m.dimension;
    spec.size = 1;
    spec.mesher = "DIRECT";
    const ha::tag_t recipe = ho::create({ha::sf_class("SFEM_mesh_recipe_c"), HOST_TYPE_MESH_RECIPE, 0, part, ""});
    ha::recipes()[recipe] = spec;
    const ha::tag_t mesh = ho::create({ha::sf_class("SFEM_mesh_c"), HOST_TYPE_MESH, 0, part, ""});
    // The link is recorded in both directions, mesh to recipe here and recipe to mesh on the next
    // line.
    ha::set_mesh_recipe(mesh, recipe);
    ha::recipe_meshes()[recipe] = mesh;
    ha::MeshRow row;
    row.states_known = true;  // nothing to follow: never out of date
    row.nodes.reserve(m.points.size());
    row.elements.reserve(m.elements.size());
    const auto node_class = ha::sf_class("SFEM_node_c");
    const auto element_class = ha::sf_class("SFEM_element_c");
    for (std::size_t i = 0; i < m.points.size(); ++i) {
        const ha::tag_t t = ho::create({node_class, SF_TYPE_NODE, 0, part, ""});
        ha::NodeData& d = ha::nodes()[t];
        d.mesh = mesh;
        d.id = static_cast<int>(i) + 1;
        d.point = m.points[i];
        // Tags are appended in point order, so place k in an element finds its node at
        // row.nodes[k]; place 0 is the node with id 1. All nodes must therefore exist before the
        // element loop starts.
        row.nodes.push_back(t);
    }
    for (std::size_t i = 0; i < m.elements.size(); ++i) {
        const DirectElement& e = m.elements[i];
        const ha::tag_t t = ho::create({element_class, SF_TYPE_ELEMENT, 0, part, ""});
        ha::ElementData& d = ha::elements()[t];
        d.mesh = mesh;
        d.id = static_cast<int>(i) + 1;
        d.type = e.type;
        d.dimension = m.dimension;
        d.nodes.reserve(e.nodes.size());
        for (int k : e.nodes) d.nodes.push_back(row.nodes[static_cast<std::size_t>(k)]);
        row.elements.push_back(t);
    }
    // The row is stored once complete, and the change is noted only after that.
    ha::meshes()[mesh] = std::move(row);
    host::parts::note_change(mesh);
    return mesh;
}

// Splits each cube of the grid into six tetrahedra that share its long diagonal. A 2 x 1 x 1 grid
// gives 12 points and 12 elements.
DirectMesh cube_tetrahedra(int nx, int ny, int nz, double edge) {
    DirectMesh m;
    m.element_type = 13;
    m.dimension = 3;
    // Written as a negation so that a NaN edge is refused too.
    if (nx < 1 || ny < 1 || nz < 1 || !(edge > 0))
        ERROR_raise("control_analysis", __LINE__, HOST_ERR_BAD_ARGUMENT, "Grid %d x %d x %d of edge %g", nx, ny, nz,
                    edge);
    // Must match the order in which the points are pushed below, with i running fastest. For nx =
    // 2 and ny = 1, place(1, 1, 1) is 1 + 3 * (1 + 2 * 1) = 10.
    auto place = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
    // The cast comes first so that the product is computed in size_t and not in int.
    m.points.reserve(static_cast<std::size_t>(nx + 1) * (ny + 1) * (nz + 1));
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) m.points.push_back({i * edge, j * edge, k * edge});
    // The six paths from the lowest corner to the highest along the axes,
    // one per order of the axes; the odd orders listed with their second
    // and third corners swapped so that every volume is positive.
    static constexpr int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    m.elements.reserve(static_cast<std::size_t>(nx) * ny * nz * 6);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                for (int o = 0; o < 6; ++o) {
                    int at[3] = {i, j, k};
                    DirectElement e;
                    e.type = 13;
                    e.nodes.push_back(place(at[0], at[1], at[2]));
                    // Each step moves one cell along the next axis of the order. In a single cube
                    // the order 0, 1, 2 visits places 0, 1, 3, 7.
                    for (int s = 0; s < 3; ++s) {
                        ++at[orders[o][s]];
                        e.nodes.push_back(place(at[0], at[1], at[2]));
                    }
                    // Order 0, 2, 1 visits 0, 1, 5, 7 in a single cube and becomes 0, 5, 1, 7,
                    // which turns its negative volume positive.
                    if (o >= 3) std::swap(e.nodes[1], e.nodes[2]);
                    m.elements.push_back(std::move(e));
                }
    return m;
}

// Both checks precede the edit, so a refused move leaves the node where it was. The change is
// noted for the node itself, not for its mesh.
void move_node(unsigned int node, const std::array<double, 3>& point) {
    if (!ha::node_data(node)) ERROR_raise("control_analysis", __LINE__, HOST_ERR_DEAD_TAG, "No node %u", node);
    if (!direct_finite(point))
        ERROR_raise("control_analysis", __LINE__, HOST_ERR_BAD_ARGUMENT, "A coordinate is not finite");
    ha::nodes().edit(node)->point = point;
    host::parts::note_change(node);
}

void reverse_first_triangle_of_next_gpe() { host::analysis::reverse_first_triangle_of_next_gpe(); }
void place_nodes_of_next_gpe(const std::map<int, std::array<double, 2>>& points) {
    host::analysis::place_nodes_of_next_gpe(points);
}
int live_gpes() { return host::analysis::live_gpes(); }
int live_hash_tables() { return host::rt_hash::live_tables(); }

}  // namespace host::control
