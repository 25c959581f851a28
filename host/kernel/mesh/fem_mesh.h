// Finite-element meshes of the kernel's geometry: shells (triangles, or
// quadrilaterals on four-sided planar faces) on faces, and tetrahedra of 4
// or 10 nodes in solid bodies. Host-internal C++ of the kernel floor: it
// knows kernel tags only (the analysis library above maps them to objects);
// no host call is journalled.
//
// Conformity: every edge of the meshed faces is cut first, into equal
// pieces (ceil(length / size) of them, or the count its division asks), and
// a face's mesh takes its boundary's nodes from its edges, so two faces that
// share an edge share its nodes; the tetrahedra of a body take the nodes of
// its faces' triangles on the body's boundary.
//
// Nodes lie on the geometry: a node of a vertex is the vertex's point, a
// node of an edge lies on the edge's curve, a node of a face on its
// surface (midside nodes of 10-node tetrahedra on the boundary included),
// and every node of a solid's mesh inside or on the body.
//
// Orientation: shell elements run counter-clockwise seen from the side the
// face's outward normal points to; tetrahedra (a, b, c, d) have a positive
// volume det[b - a, c - a, d - a] / 6. A 10-node tetrahedron lists its
// corners a, b, c, d and then the midside nodes of the edges ab, bc, ca, ad,
// bd, cd.
//
// Failures raise the kernel band's codes (a mesher that cannot mesh the
// geometry, a size not above 0, a geometry that is not a face or body);
// nothing is left behind.
#ifndef HOST_KERNEL_FEM_MESH_H
#define HOST_KERNEL_FEM_MESH_H

#include <array>
#include <vector>

namespace host::kernel::fem {

// Where a node lies: a vertex, an edge, a face, or inside a body.
enum class On { vertex, edge, face, body };

struct Node {
    std::array<double, 3> point{};
    On on = On::body;
    int entity = 0;  // the kernel tag of the vertex, edge, face or body
};

// How an edge is cut: into `value` equal pieces when by_count (value >= 1),
// else into equal pieces of at most `value` long.
struct EdgeDivision {
    int edge = 0;  // kernel tag
    bool by_count = false;
    double value = 0;
};

struct ShellSpec {
    std::vector<int> faces;  // kernel tags of faces (of one or several bodies)
    double size = 0;         // the element size: no element edge longer
    bool quadrilaterals = false;
    std::vector<EdgeDivision> edges;  // edges cut otherwise than by the size
};

struct TetSpec {
    int body = 0;  // kernel tag of a solid body
    double size = 0;
    bool quadratic = false;  // 10 nodes, else 4
    std::vector<EdgeDivision> edges;
};

struct Element {
    std::vector<int> nodes;  // indices into Mesh::nodes
    int entity = 0;          // the face (shells) or body (tetrahedra) it lies on
};

struct Mesh {
    std::vector<Node> nodes;
    std::vector<Element> elements;
};

Mesh mesh_shells(const ShellSpec& spec);
Mesh mesh_tetrahedra(const TetSpec& spec);

}  // namespace host::kernel::fem

#endif
