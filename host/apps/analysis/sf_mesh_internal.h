// The mesh store's tables and helpers shared by its source files (internal
// to the host's finite-element library).
#ifndef HOST_APPS_ANALYSIS_SF_MESH_INTERNAL_H
#define HOST_APPS_ANALYSIS_SF_MESH_INTERNAL_H

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/analysis/sf_mesh.h"
#include "host/base/model.h"

namespace host::analysis {

// A property of an object (sf_mesh.h).
struct Property {
    std::string name;
    int identifier = 0;
    unsigned int descriptor = 0;
    int value_type = 2;
    double value = 0;
    std::string expression;
};

// An edge cut otherwise than by the element size, as a mesh was made with.
struct MeshCut {
    tag_t object = 0;  // the edge object
    int edge = 0;      // its kernel tag
    bool by_count = false;
    double value = 0;
};
// A body's kernel state when a mesh was made from it.
struct BodyState {
    int body = 0;
    std::shared_ptr<const void> state;
};

struct MeshRow {
    std::vector<tag_t> nodes, elements;  // in id order
    MeshVisuals visuals;
    // Not saved: what the mesh was made from, for the out-of-date rule
    // (states_known false for a mesh read from a file until first asked).
    std::vector<MeshCut> cuts;
    std::vector<BodyState> states;
    bool states_known = false;
};

TagTable<RecipeSpec>& recipes();
TagTable<MeshRow>& meshes();
TagTable<NodeData>& nodes();
TagTable<ElementData>& elements();
// The mesh of a recipe, by the recipe's tag (the index of mesh_of_recipe).
TagTable<tag_t>& recipe_meshes();
TagTable<std::vector<Property>>& properties();

// A mesh of dimension 0 or 1 as its maker built it, before the store
// makes the objects: nodes with their place and the geometry they lie on
// (own place first), elements as indices into the nodes.
struct BuiltNode {
    std::array<double, 3> point{};
    std::vector<tag_t> geometry;
    bool at_vertex = false;
};
struct BuiltElement {
    std::vector<int> nodes;
    tag_t geometry = 0;
};
struct BuiltMesh {
    std::vector<BuiltNode> nodes;
    std::vector<BuiltElement> elements;
};
// The maker of recipes of dimensions 0 and 1 (sf_mesh1d.cpp sets it): it
// may raise, and changes nothing. `knows` answers whether a recipe's
// maker name (RecipeSpec::mesher) is one of its own: a recipe of dimension
// 0 or 1 of another maker is refused (SF_MESH_ERR_BAD_RECIPE).
using LowMesher = BuiltMesh (*)(tag_t recipe, const RecipeSpec& spec);
using LowMakerKnown = bool (*)(const std::string& mesher);
void set_low_mesher(LowMesher mesher, LowMakerKnown knows);
// True for geometry the recipe can still mesh: live, and for a kernel
// object still in the kernel.
bool recipe_geometry_alive(tag_t object);

bool visuals_valid(const MeshVisuals& v);
const char* mesh_rows_problem(tag_t part);
// The object's property of the key (null for none).
const Property* find_property(tag_t object, std::string_view name, int identifier);
// Adds or replaces it; answers its place (1 and up). Notes the change.
int put_property(tag_t object, Property p);

}  // namespace host::analysis

#endif
