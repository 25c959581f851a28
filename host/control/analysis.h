// Test control of the finite-element library: meshes of the work part
// made directly from nodes and elements (no mesher, no geometry), and nodes
// moved. Tests and benchmarks only.
#ifndef HOST_CONTROL_ANALYSIS_H
#define HOST_CONTROL_ANALYSIS_H

#include <array>
#include <map>
#include <vector>

namespace host::control {

// One element of a mesh made directly: its element type (1 to 14) and its
// nodes, as places (0 and up) in the mesh's point list.
struct DirectElement {
    int type = 0;
    std::vector<int> nodes;
};
// A mesh made directly: the recipe's element type and dimension (2 or
// 3), the node coordinates in id order and the elements in id order.
struct DirectMesh {
    int element_type = 13;
    int dimension = 3;
    std::vector<std::array<double, 3>> points;
    std::vector<DirectElement> elements;
};

// Makes a recipe (no geometry) and its mesh in the work part, with the
// nodes and elements given (ids 1 and up in the order given); answers the
// mesh. The work part must hold an analysis master (SF_ERR_NO_MASTER);
// a recipe element type outside 1 to 14 or a dimension other than 2 or 3,
// a coordinate that is not finite, an element type outside 1 to 14, an
// element without nodes or a node place outside the list raise
// HOST_ERR_BAD_ARGUMENT. Model state: undo takes it back, the part file
// keeps it; the mesh is never out of date (it has no geometry to follow).
unsigned int make_mesh(const DirectMesh& mesh);

// The cubes of an nx x ny x nz grid of edge `edge` from the origin, each
// cut into six tetrahedra (type 13) around its diagonal from its lowest
// corner to its highest, all of positive volume: the grid's nodes, x
// fastest, then y, then z; the elements cube by cube in the same order.
DirectMesh cube_tetrahedra(int nx, int ny, int nz, double edge);

// Moves a node of a mesh to the point (recorded for undo). Raises
// HOST_ERR_DEAD_TAG for no node, HOST_ERR_BAD_ARGUMENT for a coordinate that
// is not finite.
void move_node(unsigned int node, const std::array<double, 3>& point);

// ---- Planar mesh structures (GPEs) and hash tables ----

// The next GPE built (GPE_build) has its model's first facet turned
// clockwise in the plane: its third node mirrored across the line through
// the other two. Once; a reset drops it.
void reverse_first_triangle_of_next_gpe();
// The next GPE built puts the nodes of these numbers (vertex numbers of its
// facetted model; numbers of no vertex are ignored) at these points in the
// plane, after its layout (and after a reversal asked above). Once; a
// reset drops it.
void place_nodes_of_next_gpe(const std::map<int, std::array<double, 2>>& points);
// The GPEs and hash tables (RT_HASH_) not deleted yet.
int live_gpes();
int live_hash_tables();

}  // namespace host::control

#endif
