/* The host's finite-element library: mesh recipes, meshes, their nodes and
 * elements, properties of recipes and geometry, and the display settings
 * of meshes.
 *
 * Recipes. A mesh recipe (class SFEM_mesh_recipe_c, entity type
 * HOST_TYPE_MESH_RECIPE) says what is meshed and how (RecipeSpec below):
 * the element type and its descriptor in the current language, the
 * dimension (2 shells on faces, 3 tetrahedra in solid bodies), the
 * geometry (face or solid body objects of the recipe's part), the element
 * size and the mesher's own parameter record, kept as bytes. A recipe
 * makes at most one mesh (sf.h: set_mesh_recipe).
 *
 * Meshes. A mesh (class SFEM_mesh_c, HOST_TYPE_MESH) holds its nodes
 * (class SFEM_node_c, entity type SF_TYPE_NODE) and elements (class
 * SFEM_element_c, SF_TYPE_ELEMENT), objects of the mesh's part numbered 1
 * and up per mesh in the order the mesher made them (the id of a node or
 * element is its place: the by-id lookups index, they never search). A
 * node has coordinates and the geometry objects it lies on: first the one
 * the mesher placed it on (a face, an edge, or for a node inside a solid
 * the body), then the faces (and edges) that geometry bounds in turn: a
 * node of a vertex lies on the vertex's edges and faces, a node inside an
 * edge on the edge and its faces (vertices have no objects). An element
 * has the recipe's element type, its nodes in the mesher's order, its
 * dimension and the face or body it lies on; its edges are the pairs of
 * corner nodes (three or four of a shell in turn, the six ab, bc, ca, ad,
 * bd, cd of a tetrahedron).
 *
 * Updating (update_mesh) meshes the recipe's geometry now with the
 * kernel's meshers (host/kernel/mesh/fem_mesh.h): faces as shells
 * (quadrilaterals on four-sided planar faces when the recipe asks), solid
 * bodies as tetrahedra of 4 or 10 nodes; the edges of the meshed bodies
 * that carry an edge density are cut by it (property "Edge Density",
 * identifier -1, the value; and the kind, identifier -3: 0 a size, 1 a
 * number of elements; another kind is refused). The new mesh's nodes and
 * elements replace the old ones (the mesh object stays when there was
 * one). A mesher failure raises SF_MESH_ERR_MESHER and leaves everything
 * as it was.
 *
 * Out of date. A mesh remembers the state of every body it was made from
 * (host::kernel::body_state) and the edge divisions it was cut by. It is
 * out of date when one of those bodies changed since (a new state), or
 * when the edge divisions that would be used now differ. Such meshes are
 * made again (update_mesh) by the model update, after the bodies are made
 * again (every part's; a mesher failure fails the update), and by
 * remesh_out_of_date, which SFEM_update_extern (sf_tess.h) runs on the work
 * part after updating its linked bodies. A recipe that never had a mesh is
 * left to its maker's update_mesh (it is reported out of date all the
 * same), and so is a recipe whose geometry is gone. A mesh read
 * from a part file takes the states of its bodies as they are when it is
 * first asked (it was up to date when saved, and the file keeps no
 * kernel states).
 *
 * Properties. Any object (a recipe, an edge ...) may carry properties,
 * each named by a key {name, identifier} (the key's descriptor, the
 * language's property descriptor, is kept with it): a value type
 * (SFOM_LANG_VALUE_INTEGER/REAL/TEXT, or SF_VALUE_OPTION) with a value,
 * and an expression
 * text (the thickness "2*t" whose value was stored). Adding a property of
 * a key the object has replaces it.
 *
 * Display. Every mesh has a display object (the mesh itself stands for
 * it) with six settings: colour (1 to 216, default 6), shade mode (0 wire,
 * 1 shaded, 2 shaded with edges; default 0), shade edge colour (1 to 216,
 * default 1), shrink percent (0 to 100, default 0), normals (0 off, 1 on;
 * default 0), normals colour (1 to 216, default 3). A setting out of its
 * range is refused (SF_MESH_ERR_BAD_VISUAL) and nothing is changed.
 *
 * Everything here is model state (undo marks take it back) and is saved
 * with the part in section "SFMS" (sf_mesh.cpp, where the rows are
 * described): the recipes, the meshes with their nodes and elements, the
 * properties and the display settings.
 *
 * Lists handed out (tag arrays, texts) come from SM_alloc (SM_free frees
 * them; null when empty). Null pointers that a routine needs raise
 * HOST_ERR_NULL_ARGUMENT; tags of the wrong kind the codes below. */
#ifndef HOST_APPS_ANALYSIS_SF_MESH_H
#define HOST_APPS_ANALYSIS_SF_MESH_H

#include "host/base/services/codes.h"

#define HOST_SF_MESH_CODES(X)                                                                              \
    X(SF_MESH_ERR_BAD_GEOMETRY, 1760050, "The geometry is not of the part or not of the recipe's kind")   \
    X(SF_MESH_ERR_BAD_RECIPE, 1760051, "The recipe's element type, dimension or size is not valid")       \
    X(SF_MESH_ERR_NOT_RECIPE, 1760052, "The object is no mesh recipe")                                    \
    X(SF_MESH_ERR_NOT_MESH, 1760053, "The object is no mesh")                                             \
    X(SF_MESH_ERR_NOT_NODE, 1760054, "The object is no node of a mesh")                                   \
    X(SF_MESH_ERR_NOT_ELEMENT, 1760055, "The object is no element of a mesh")                             \
    X(SF_MESH_ERR_MESHER, 1760056, "The mesher could not mesh the recipe's geometry")                     \
    X(SF_MESH_ERR_BAD_VISUAL, 1760057, "The mesh display setting is out of its range")                    \
    X(SF_MESH_ERR_BAD_PROPERTY, 1760058, "The property's key, value type or value is not valid")          \
    X(SF_MESH_ERR_NO_DISPLAY, 1760059, "The object has no mesh display object")                           \
    X(SF_MESH_ERR_BAD_KIND, 1760060, "The kind asked is out of its range")
HOST_CODE_CONSTANTS(HOST_SF_MESH_CODES);

/* Entity types of nodes and elements (the data manager's). */
#define SF_TYPE_NODE    234
#define SF_TYPE_ELEMENT 235

/* Property identifiers of edge densities and the kind's option text. */
#define SF_PROP_EDGE_DENSITY      -1
#define SF_PROP_EDGE_DENSITY_KIND -3
#define SF_EDGE_DENSITY_NAME      "Edge Density"
#define SF_EDGE_DENSITY_OPTIONS                                                                               \
    "\x08\nEdge Density Size\nEdge Density Number\nEdge Chordal Tolerance\nEdge Geometric Progression\n" \
    "@@NOT@DEFINED = -777777"
#define SF_THICKNESS_NAME "Thickness"
/* The value type of an option property: its value is the index of an
 * option of its key's option text (0 the first). */
#define SF_VALUE_OPTION 4
#define SF_UNDEFINED_VALUE (-777777.0)

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A property's key: its name (or option text), its identifier, and the
 * language's property descriptor (0 for none; kept, not compared). */
typedef struct SFOM_property_key_s {
    const char* name;
    int identifier;
    unsigned int descriptor;
} SFOM_property_key_t;

/* A one-value property table (SFEM_AE_make_table; SM_free frees it). */
typedef struct SFEM_AE_table_s {
    unsigned int descriptor;
    int value_type;
    double value;
} SFEM_AE_table_t;

/* ---- Recipes ---- */
/* The recipe's element type (1 to 14), dimension, element descriptor,
 * element size and number of geometry objects; null outputs are passed
 * over. A tag of no recipe raises SF_MESH_ERR_NOT_RECIPE. */
void SFOM_ask_mesh_recipe(unsigned int recipe, int* element_type, int* dimension, unsigned int* descriptor,
                          double* size, int* n_geometry);
/* The recipe's element descriptor (0 for none). */
unsigned int SFOM_ask_mesh_recipe_X(unsigned int recipe);
/* The recipe's geometry of a kind: 0 all, 2 edges of it, 3 faces (the
 * faces given, or those of its bodies), 4 bodies (the bodies given, or
 * those of its faces); another kind raises SF_MESH_ERR_BAD_KIND. *extra:
 * the kernel class (5002, 5004, 5005) of each object, in step; kind 0
 * also answers the points and curves of a point or beam recipe, class 0. */
void SFOM_locate_geometry(unsigned int recipe, int kind, int* count, unsigned int** geometry, int** extra);
/* The meshes on an object (a face, edge or body any of whose nodes lie on
 * it or that the recipe names; a mesh: itself; a recipe: its mesh) of a
 * dimension (0 to 3; 4 any). */
void SFOM_locate_mesh(unsigned int object, int dimension, int* count, unsigned int** meshes);
/* The meshes of the part (0: the work part), in creation order. */
void SFOM_locate_all_meshes(unsigned int part, int* count, unsigned int** meshes);

/* ---- Nodes and elements ---- */
/* Nodes on geometry: kind 0 the nodes the mesher placed on it (not those
 * of its vertices), 1 also
 * those of its boundary, 2 also every node of the elements lying on it
 * (for a body, its nodes inside). */
void SFOM_locate_nodes_on_geometry(unsigned int geometry, int kind, int* count, unsigned int** nodes);
/* The nodes of a mesh (a recipe: of its mesh) in id order. */
void SFOM_locate_nodes_on_mesh(unsigned int mesh, int* count, unsigned int** nodes);
/* The elements of a mesh, or the elements using a node. */
void SFOM_locate_element(unsigned int object, int* count, unsigned int** elements);
void SFOM_locate_nodes_on_element(unsigned int element, int* count, unsigned int** nodes);
/* An element's id, mesh and element type; `reserved` must be 0
 * (SF_MESH_ERR_BAD_KIND). */
void SFOM_ask_element(unsigned int element, int reserved, int* id, unsigned int* mesh, int* element_type);
/* A node's id, mesh and coordinates; `reserved` must be 0. */
void SFOM_ask_node(unsigned int node, int reserved, int* id, unsigned int* mesh, double point[3]);
/* An element's edges as pairs of corner nodes: *count, and two arrays. */
void SFOM_ask_element_edges(unsigned int element, int* count, unsigned int** starts, unsigned int** ends);
/* The geometry a node lies on (see above) of a kind: 0 all, 1 edges, 2
 * faces, 3 bodies. */
void SFOM_locate_node_geom(unsigned int node, int kind, int* count, unsigned int** geometry);
/* By id, in the mesh (a recipe: its mesh): out[i] the element (node) of
 * ids[i], 0 for an id it has not; *found the number found. */
void SFOM_locate_elements_by_id(unsigned int mesh, int n, const int* ids, unsigned int* out, int* found);
void SFOM_locate_nodes_by_id(unsigned int mesh, int n, const int* ids, unsigned int* out, int* found);
/* Counts of a mesh, a recipe's mesh (0 without one), or (0) every mesh of
 * the work part. */
int SFOM_count_nodes(unsigned int object);
int SFOM_count_elements(unsigned int object);
/* The parents of a mesh point (a node): its mesh, then the elements that
 * use it, in id order. `reserved` must be 0. */
void SFEM_HPT_ask_mgpnt_parents(unsigned int node, int reserved, int* count, unsigned int** parents);

/* ---- Properties ---- */
/* Adds (replaces) the object's property of the key. A null or empty name,
 * or a value type other than 1 to 4, raise SF_MESH_ERR_BAD_PROPERTY, and
 * so does the edge density kind (identifier -3) with another value than 0
 * or 1 and the edge density (-1) with a value not above 0. `expression`
 * may be null; *place (may be null) the property's place (1 and up). */
void SFOM_add_property(unsigned int object, const SFOM_property_key_t* key, int value_type, double value,
                       const char* expression, int reserved, int* place);
/* The object's property of the key: 1 and its value type, value, its
 * values list (*n_values of them; SM_alloc), its expression (a copy,
 * SM_alloc; null when none) and place; 0 when it has none (outputs 0,
 * null). Null outputs are passed over. */
int SFOM_locate_property(unsigned int object, const SFOM_property_key_t* key, int* value_type, double* value,
                         int* n_values, double** values, char** expression, int* place);
/* An edge's density: *marker -1 when it has none (else 0), *type 0 a size,
 * 1 a number, *kind the kind's property value, the size or number. */
void SFOM_ask_edge_density(unsigned int edge, int* type, double* kind, double* size, int* number, int* marker);
/* A one-value table of a property descriptor. */
SFEM_AE_table_t* SFEM_AE_make_table(unsigned int descriptor, int value_type, double value);
/* Writes a table's value as the recipe's property (the descriptor's name,
 * identifier 0), with the expression text; `exists` 1 when the recipe had
 * one (it is replaced), 0 when not (it is added; an existing one is
 * replaced all the same). */
void SFEM_AE_update_property(unsigned int recipe, int exists, const char* expression, const SFEM_AE_table_t* table);
/* Normalises an expression text in place: leading and trailing blanks and
 * control characters go, runs of blanks inside become one; mode 1 also
 * removes every blank. Another mode raises SF_MESH_ERR_BAD_KIND. */
void SFMAT_preprocess_buffer(char* text, int mode);

/* ---- Display ---- */
/* 0 and the mesh's display object, or SF_MESH_ERR_NO_DISPLAY (no mesh). */
int SFMESH_VIS_ask_mesh_vis_obj(unsigned int mesh, unsigned int* display);
/* Each answers 0 or SF_MESH_ERR_NO_DISPLAY / SF_MESH_ERR_BAD_VISUAL. */
int SFMESH_VIS_ask_color(unsigned int display, int* value);
int SFMESH_VIS_ask_shade_mode(unsigned int display, int* value);
int SFMESH_VIS_ask_shade_edge_color(unsigned int display, int* value);
int SFMESH_VIS_ask_shrink_percent(unsigned int display, int* value);
int SFMESH_VIS_ask_normals(unsigned int display, int* value);
int SFMESH_VIS_ask_normals_color(unsigned int display, int* value);
int SFMESH_VIS_set_color(unsigned int display, int value);
int SFMESH_VIS_set_shade_mode(unsigned int display, int value);
int SFMESH_VIS_set_shade_edge_color(unsigned int display, int value);
int SFMESH_VIS_set_shrink_percent(unsigned int display, int value);
int SFMESH_VIS_set_normals(unsigned int display, int value);
int SFMESH_VIS_set_normals_color(unsigned int display, int value);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <string>
#include <vector>

namespace host::analysis {

using tag_t = unsigned int;

struct RecipeSpec {
    int element_type = 0;                 // 1..14, as the current language numbers them
    int dimension = 0;                    // 0 points, 1 beams, 2 shells on faces, 3 tetrahedra in solid bodies
    unsigned int element_descriptor = 0;  // the language's element descriptor (sf_lang.h)
    std::vector<tag_t> geometry;          // face objects (dimension 2) or solid body objects (3) of the part;
                                          // for 0 and 1 points, curves, edges or faces (sf_mesh1d.h)
    double size = 0;                      // the element size, > 0 (0 and 1: >= 0, see sf_mesh1d.h)
    int divisions = 0;                    // 1: elements per curve (0: by the size)
    bool quadrilaterals = false;          // 2: four-sided planar faces as quadrilaterals
    bool quadratic = false;               // 3: 10-node tetrahedra
    std::string mesher;                   // who made it: "ANSYS_2D", "ANSYS_3D", "TET"
    std::string parms;                    // that mesher's parameter record, as bytes, asked back as given
};

// A recipe object (entity type 233, class SFEM_mesh_recipe_c) of the work
// part; no mesh yet. Raises SF_MESH_ERR_BAD_RECIPE for an element type
// outside 1..14, a dimension outside 0..3, a size not above 0 (or not
// finite; dimensions 0 and 1: below 0), divisions below 0, a recipe of
// dimension 0 or 1 not of a maker of sf_mesh1d.h, or no geometry;
// SF_MESH_ERR_BAD_GEOMETRY for geometry that is not of the work part or
// not of the dimension's kind (faces for 2, solid bodies for 3; for 0 and
// 1 points, curves, edges or faces, whose use the recipe's maker settles:
// sf_mesh1d.h). Recipes of dimensions 0 and 1 are meshed by the makers of
// sf_mesh1d.h (update_mesh hands them over), not by the kernel's meshers.
tag_t create_recipe(const RecipeSpec& spec);
// Meshes the recipe's geometry now with the kernel's meshers (fem_mesh.h),
// edge densities included, making or replacing its mesh object (232, class
// SFEM_mesh_c) with its nodes and elements; answers the mesh. Raises on a
// mesher failure, leaving the recipe and any earlier mesh as they were.
tag_t update_mesh(tag_t recipe);
const RecipeSpec* recipe_spec(tag_t recipe);  // null for no recipe
tag_t mesh_of_recipe(tag_t recipe);           // 0 for none
// The material linked to the recipe's mesh (0 for none).
tag_t recipe_material(tag_t recipe);
// True when the recipe's mesh is missing or out of date (above).
bool mesh_out_of_date(tag_t recipe);
// Updates every recipe of the part whose mesh is out of date (recipes
// without a mesh are left); answers how many it meshed. A failure raises
// (the meshes updated before it stay).
int remesh_out_of_date(tag_t part);

struct MeshVisuals {
    int color = 6, shade_mode = 0, shade_edge_color = 1, shrink_percent = 0, normals = 0, normals_color = 3;
};
const MeshVisuals* mesh_visuals(tag_t mesh);  // null for no mesh

// What a node and an element keep (null for no node / element).
struct NodeData {
    tag_t mesh = 0;
    int id = 0;
    std::array<double, 3> point{};
    std::vector<tag_t> geometry;  // where it lies, its own place first
    bool at_vertex = false;       // placed on a vertex (which has no object: geometry starts with its edges)
};
struct ElementData {
    tag_t mesh = 0;
    int id = 0;
    int type = 0;
    int dimension = 0;  // 0 point, 1 beam or link, 2 shell, 3 solid
    tag_t geometry = 0;  // the face or body it lies on (0 and 1: the point, curve or edge; 0 for none)
    std::vector<tag_t> nodes;
};
const NodeData* node_data(tag_t node);
const ElementData* element_data(tag_t element);
// The nodes and elements of a mesh in id order (empty for no mesh).
const std::vector<tag_t>& mesh_nodes(tag_t mesh);
const std::vector<tag_t>& mesh_elements(tag_t mesh);

}  // namespace host::analysis
#endif

#endif
