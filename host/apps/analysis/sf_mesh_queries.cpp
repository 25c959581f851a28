// The routines of the mesh store (sf_mesh.h): recipes, geometry, nodes,
// elements, properties and display settings asked and set.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh_internal.h"
#include "host/base/hook.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"

namespace ha = host::analysis;
using ha::tag_t;

namespace {

bool mesh_query_of_class(tag_t object, const char* name) {
    // An unknown tag or a dead object answers false without raising, so callers can try a tag of
    // any kind. Subclasses count as the named class.
    const host::objects::Object* o = host::objects::find(object);
    return o && o->alive && host::objects::is_subclass(o->cls, ha::sf_class(name));
}

// An SM_alloc'd copy of a list (null for an empty one).
template <class T>
T* mesh_list_copy(const std::vector<T>& list) {
    // An empty list gives null, so a null array goes with a count of 0; otherwise the array
    // belongs to the caller.
    if (list.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(list.size() * sizeof(T)));
    std::copy(list.begin(), list.end(), out);
    return out;
}

// Writes through both pointers without testing them, so each entry point must have put them
// through call.need first.
void mesh_hand_out(const std::vector<tag_t>& list, int* count, unsigned int** out) {
    *count = static_cast<int>(list.size());
    *out = mesh_list_copy(list);
}

// The mesh_need_ helpers rely on call.fail not returning: the line after it dereferences the
// pointer just found null. The answer is a reference to the looked-up row, not a copy.
const ha::RecipeSpec& mesh_need_recipe(const host::Call& call, tag_t recipe) {
    const ha::RecipeSpec* spec = ha::recipe_spec(recipe);
    if (!spec) call.fail(SF_MESH_ERR_NOT_RECIPE, "%u is no mesh recipe", recipe);
    return *spec;
}

// Lets callers pass either a mesh or its recipe. For a recipe the answer can be 0, meaning no mesh
// yet, which SFOM_locate_mesh tests for on its own path.
tag_t mesh_need_mesh(const host::Call& call, tag_t object) {
    if (mesh_query_of_class(object, "SFEM_mesh_c")) return object;
    if (ha::recipe_spec(object)) return ha::mesh_of_recipe(object);
    call.fail(SF_MESH_ERR_NOT_MESH, "%u is no mesh or recipe", object);
}

const ha::NodeData& mesh_need_node(const host::Call& call, tag_t node) {
    const ha::NodeData* d = ha::node_data(node);
    if (!d) call.fail(SF_MESH_ERR_NOT_NODE, "%u is no node", node);
    return *d;
}

const ha::ElementData& mesh_need_element(const host::Call& call, tag_t element) {
    const ha::ElementData* d = ha::element_data(element);
    if (!d) call.fail(SF_MESH_ERR_NOT_ELEMENT, "%u is no element", element);
    return *d;
}

// Answers 0 for an object with no kernel entity, such as a point or curve, so the edge, face and
// body filters of SFOM_locate_node_geom pass it over.
int mesh_kernel_class(tag_t object) {
    const int entity = host::kernel::entity_of(object);
    int cls = 0;
    if (entity != 0) ZQ_ENTITY_ask_class(entity, &cls);
    return cls;
}

std::vector<tag_t> mesh_meshes_of_part(tag_t part) {
    std::vector<tag_t> out;
    // Part 0 is answered with an empty list, so the count routines give 0 when work_part() does.
    if (part == 0) return out;
    for (tag_t t : host::objects::objects_of_part(part))
        if (mesh_query_of_class(t, "SFEM_mesh_c")) out.push_back(t);
    return out;
}

// True when a node lies on the object (its geometry list holds it).
bool mesh_node_on(const ha::NodeData& n, tag_t object) {
    return std::find(n.geometry.begin(), n.geometry.end(), object) != n.geometry.end();
}

// The corner pairs of an element's edges.
std::vector<std::pair<int, int>> mesh_edge_pairs(const ha::ElementData& e) {
    // The six edges of a tetrahedron over its first four nodes. Further nodes of a larger element
    // are not used as ends.
    if (e.dimension == 3) return {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    if (e.dimension == 0) return {};
    if (e.dimension == 1) return {{0, 1}};  // a beam's end nodes (a mid node comes third)
    // For a 2-D element the node count tells the shape: 4, or 8 and up, is a quadrilateral, the
    // rest triangles. A 6-node element thus has 3 corners and gives (0,1), (1,2), (2,0); the
    // modulo closes the loop. Mid nodes are left out because corners come first.
    const int corners = e.nodes.size() >= 8 || e.nodes.size() == 4 ? 4 : 3;
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < corners; ++i) out.emplace_back(i, (i + 1) % corners);
    return out;
}

// Turns ids into tags by position, relying on the mesh's lists being in id order with ids from 1.
// With 5 nodes, the ids 1, 5 and 6 give the first tag, the last tag and 0, and *found is 2. An id
// that is not there is no error, and with n of 0 both arrays may be null.
void mesh_locate_by_id(const host::Call& call, tag_t mesh, int n, const int* ids, unsigned int* out, int* found,
                  bool want_nodes) {
    call.need(found, "the count output");
    if (n < 0) call.fail(SF_MESH_ERR_BAD_KIND, "%d ids", n);
    if (n > 0) {
        call.need(ids, "the ids");
        call.need(out, "the output array");
    }
    const tag_t m = mesh_need_mesh(call, mesh);
    const std::vector<tag_t>& list = want_nodes ? ha::mesh_nodes(m) : ha::mesh_elements(m);
    *found = 0;
    for (int i = 0; i < n; ++i) {
        const int id = ids[i];
        // The lower bound is needed for id 0, which would pass the size comparison and then read
        // before the start of the list.
        out[i] = id >= 1 && static_cast<std::size_t>(id) <= list.size() ? list[id - 1] : 0;
        if (out[i] != 0) ++*found;
    }
}

// Display settings by index, in the order of MeshVisuals.
int* mesh_visual_field(ha::MeshVisuals& v, int which) {
    // The positions here are the numbers the SFMESH_VIS_ routines pass as `which`, so a reordering
    // must be made in both places. `which` is not range-checked, and the pointer answered is into
    // `v`, valid only as long as `v` is.
    int* fields[] = {&v.color, &v.shade_mode, &v.shade_edge_color, &v.shrink_percent, &v.normals, &v.normals_color};
    return fields[which];
}

// Shared body of the six display questions, which are all entered under one name and told apart by
// `which`. A missing display is answered as a code, not raised.
int mesh_ask_visual(unsigned int display, int which, int* value) {
    auto call = HOST_ENTRY_AS("SFMESH_VIS_ask", display, which);
    call.need(value, "the value output");
    const ha::MeshVisuals* v = ha::mesh_visuals(display);
    if (!v) return SF_MESH_ERR_NO_DISPLAY;
    // mesh_visual_field takes a reference it may write through, while the store hands out a const
    // row, hence the copy.
    ha::MeshVisuals copy = *v;
    *value = *mesh_visual_field(copy, which);
    return 0;
}

// Shared body of the six display setters: the change is tried on a copy, the copy is checked as a
// whole, and only then is the stored row written. Failures come back as codes.
int mesh_set_visual(const char* name, unsigned int display, int which, int value) {
    auto call = HOST_ENTRY_AS(name, display, value);
    int scripted = 0;
    // When the call carries a status of its own, that code is answered before the display is
    // looked up, and nothing is set.
    if (call.status(scripted)) return scripted;
    if (!ha::mesh_visuals(display)) return SF_MESH_ERR_NO_DISPLAY;
    ha::MeshVisuals next = *ha::mesh_visuals(display);
    *mesh_visual_field(next, which) = value;
    // Checking the copy before touching the table means a refused value leaves the stored settings
    // as they were.
    if (!ha::visuals_valid(next)) return SF_MESH_ERR_BAD_VISUAL;
    // Setting a value that is already there skips the change note, so the part is not marked as
    // changed by it.
    if (*mesh_visual_field(ha::meshes().edit(display)->visuals, which) != value) {
        *mesh_visual_field(ha::meshes().edit(display)->visuals, which) = value;
        host::parts::note_change(display);
    }
    return 0;
}

}  // namespace

extern "C" {

// Each output may be null and is then skipped. The geometry count is that of the recipe's own
// list, not of the edges, faces or bodies SFOM_locate_geometry derives from it.
void SFOM_ask_mesh_recipe(unsigned int recipe, int* element_type, int* dimension, unsigned int* descriptor,
                          double* size, int* n_geometry) {
    auto call = HOST_ENTRY(recipe);
    const ha::RecipeSpec& s = mesh_need_recipe(call, recipe);
    if (element_type) *element_type = static_cast<int>(call.int_out(0, s.element_type));
    if (dimension) *dimension = static_cast<int>(call.int_out(1, s.dimension));
    if (descriptor) *descriptor = s.element_descriptor;
    if (size) *size = s.size;
    if (n_geometry) *n_geometry = static_cast<int>(s.geometry.size());
}

unsigned int SFOM_ask_mesh_recipe_X(unsigned int recipe) {
    auto call = HOST_ENTRY(recipe);
    return mesh_need_recipe(call, recipe).element_descriptor;
}

// Kind 0 answers the recipe's own geometry, 2 its edges, 3 its faces and 4 its bodies; 1 is
// refused. For a recipe on one box-shaped body these give 1, 12, 6 and 1 objects. The order is
// that of first meeting, without duplicates.
void SFOM_locate_geometry(unsigned int recipe, int kind, int* count, unsigned int** geometry, int** extra) {
    auto call = HOST_ENTRY(recipe, kind);
    call.need(count, "the count output");
    call.need(geometry, "the geometry output");
    if (kind != 0 && kind != 2 && kind != 3 && kind != 4) call.fail(SF_MESH_ERR_BAD_KIND, "geometry kind %d", kind);
    const ha::RecipeSpec& s = mesh_need_recipe(call, recipe);
    std::vector<tag_t> out;
    std::vector<int> classes;
    // Drops entities that have no host object and those already listed, so an edge shared by two
    // faces is answered once. The object and its class are pushed together, which keeps the two
    // output arrays in step.
    auto add = [&](int entity) {
        const tag_t o = host::kernel::object_of(entity);
        if (o == 0 || std::find(out.begin(), out.end(), o) != out.end()) return;
        int cls = 0;
        ZQ_ENTITY_ask_class(entity, &cls);
        out.push_back(o);
        classes.push_back(cls);
    };
    for (tag_t g : s.geometry) {
        const int e = host::kernel::entity_of(g);
        if (e == 0) {
            // A point or curve of a point or beam recipe: itself, class 0.
            if (kind == 0 && host::objects::is_alive(g) && std::find(out.begin(), out.end(), g) == out.end()) {
                out.push_back(g);
                classes.push_back(0);
            }
            // For kinds 2, 3 and 4 an object outside the kernel adds nothing, having no kernel
            // edges, faces or body to look up.
            continue;
        }
        int cls = 0;
        ZQ_ENTITY_ask_class(e, &cls);
        const int body = host::kernel::body_of(e);
        if (kind == 0) {
            add(e);
        } else if (kind == 2) {
            // A body's edges come from the kernel helper, while those of any other entity are
            // asked for by connection and arrive as an allocated list.
            if (cls == ZQ_CLASS_BODY) {
                for (int edge : host::kernel::edges_of(e)) add(edge);
            } else {
                int* list = nullptr;
                int n = 0;
                // The list is read only when the call answers 0, but it is released on both paths,
                // which is why it starts as null.
                if (KI_idcoen_sm(e, ZQ_CLASS_EDGE, &list, &n) == 0)
                    for (int i = 0; i < n; ++i) add(list[i]);
                SM_free(list);
            }
        } else if (kind == 3) {
            // Only a body is expanded into faces. Any other entity is added as it stands, and its
            // class in `extra` tells what it is.
            if (cls == ZQ_CLASS_BODY)
                for (int f : host::kernel::faces_of(e)) add(f);
            else
                add(e);
        } else {
            // Several faces of one body lead here to the same body, which `add` then keeps once.
            add(body);
        }
    }
    *count = static_cast<int>(out.size());
    *geometry = mesh_list_copy(out);
    // Runs parallel to *geometry: the same length, also null when nothing was found, and a
    // separate array for the caller to free.
    if (extra) *extra = mesh_list_copy(classes);
}

// Accepts a mesh, a recipe, or any other live object, for which the meshes of its part are
// searched. Dimension 0 to 3 filters the answer and 4 takes every dimension. No match is an empty
// list, not a failure.
void SFOM_locate_mesh(unsigned int object, int dimension, int* count, unsigned int** meshes) {
    auto call = HOST_ENTRY(object, dimension);
    call.need(count, "the count output");
    call.need(meshes, "the mesh output");
    if (dimension < 0 || dimension > 4) call.fail(SF_MESH_ERR_BAD_KIND, "dimension %d", dimension);
    const host::objects::Object& o = call.live(object);
    std::vector<tag_t> out;
    // The dimension is kept with the recipe, so each mesh is traced back to its recipe first. A
    // mesh whose recipe is not found fits only dimension 4.
    auto fits = [&](tag_t mesh) {
        if (dimension == 4) return true;
        const tag_t r = SFOM_locate_mesh_recipe(mesh, 4);
        const ha::RecipeSpec* s = ha::recipe_spec(r);
        return s && s->dimension == dimension;
    };
    if (mesh_query_of_class(object, "SFEM_mesh_c")) {
        if (fits(object)) out.push_back(object);
    } else if (ha::recipe_spec(object)) {
        const tag_t m = ha::mesh_of_recipe(object);
        if (m != 0 && fits(m)) out.push_back(m);
    } else {
        for (tag_t mesh : mesh_meshes_of_part(o.part)) {
            if (!fits(mesh)) continue;
            const ha::RecipeSpec* s = ha::recipe_spec(SFOM_locate_mesh_recipe(mesh, 4));
            // The recipe's own geometry list is tried first because it is short. A face of a
            // meshed body is not in that list and is found through the nodes lying on it.
            bool on = s && std::find(s->geometry.begin(), s->geometry.end(), object) != s->geometry.end();
            // Runs only while nothing has matched, so it is skipped after a recipe match and stops
            // at the first node found on the object.
            for (std::size_t i = 0; !on && i < ha::mesh_nodes(mesh).size(); ++i)
                on = mesh_node_on(*ha::node_data(ha::mesh_nodes(mesh)[i]), object);
            if (on) out.push_back(mesh);
        }
    }
    mesh_hand_out(out, count, meshes);
}

void SFOM_locate_all_meshes(unsigned int part, int* count, unsigned int** meshes) {
    auto call = HOST_ENTRY(part);
    call.need(count, "the count output");
    call.need(meshes, "the mesh output");
    // Part 0 stands for the work part. Only a tag the caller gave is checked for being a part.
    const tag_t p = part != 0 ? part : host::parts::work_part();
    if (part != 0 && !host::objects::part_info(part)) call.dead_tag(part);
    mesh_hand_out(mesh_meshes_of_part(p), count, meshes);
}

// Kind 0 answers the nodes whose own place is this geometry, without those at vertices; 1 all
// nodes that lie on it, borders included; 2 adds the nodes of the elements made on it. Only meshes
// in the geometry's own part are searched.
void SFOM_locate_nodes_on_geometry(unsigned int geometry, int kind, int* count, unsigned int** nodes) {
    auto call = HOST_ENTRY(geometry, kind);
    call.need(count, "the count output");
    call.need(nodes, "the node output");
    if (kind < 0 || kind > 2) call.fail(SF_MESH_ERR_BAD_KIND, "node kind %d", kind);
    const host::objects::Object& o = call.live(geometry);
    std::vector<tag_t> out;
    for (tag_t mesh : mesh_meshes_of_part(o.part)) {
        // One mark per node id, with slot 0 unused because ids start at 1. A node reached directly
        // and again through several elements marks the same slot, so it is answered once.
        std::vector<char> taken(ha::mesh_nodes(mesh).size() + 1, 0);
        for (tag_t n : ha::mesh_nodes(mesh)) {
            const ha::NodeData& d = *ha::node_data(n);
            // The first entry of a node's geometry list is its own place and the later ones are
            // what it also touches, so kind 0 compares the front alone.
            const bool on = kind == 0 ? !d.at_vertex && !d.geometry.empty() && d.geometry.front() == geometry
                                      : mesh_node_on(d, geometry);
            if (on) taken[d.id] = 1;
        }
        if (kind == 2)
            for (tag_t e : ha::mesh_elements(mesh)) {
                const ha::ElementData& d = *ha::element_data(e);
                if (d.geometry != geometry) continue;
                for (tag_t n : d.nodes) taken[ha::node_data(n)->id] = 1;
            }
        // Walking the marks by id gives the nodes of each mesh in id order; the list position is
        // id - 1.
        for (std::size_t id = 1; id < taken.size(); ++id)
            if (taken[id]) out.push_back(ha::mesh_nodes(mesh)[id - 1]);
    }
    mesh_hand_out(out, count, nodes);
}

void SFOM_locate_nodes_on_mesh(unsigned int mesh, int* count, unsigned int** nodes) {
    auto call = HOST_ENTRY(mesh);
    call.need(count, "the count output");
    call.need(nodes, "the node output");
    mesh_hand_out(ha::mesh_nodes(mesh_need_mesh(call, mesh)), count, nodes);
}

// For a node, the elements that use it; for a mesh or recipe, all its elements.
void SFOM_locate_element(unsigned int object, int* count, unsigned int** elements) {
    auto call = HOST_ENTRY(object);
    call.need(count, "the count output");
    call.need(elements, "the element output");
    // The node case has to come first, since mesh_need_mesh below refuses a node. The scan covers
    // the node's own mesh.
    if (const ha::NodeData* n = ha::node_data(object)) {
        std::vector<tag_t> out;
        for (tag_t e : ha::mesh_elements(n->mesh)) {
            const ha::ElementData& d = *ha::element_data(e);
            if (std::find(d.nodes.begin(), d.nodes.end(), object) != d.nodes.end()) out.push_back(e);
        }
        mesh_hand_out(out, count, elements);
        return;
    }
    mesh_hand_out(ha::mesh_elements(mesh_need_mesh(call, object)), count, elements);
}

void SFOM_locate_nodes_on_element(unsigned int element, int* count, unsigned int** nodes) {
    auto call = HOST_ENTRY(element);
    call.need(count, "the count output");
    call.need(nodes, "the node output");
    // The nodes keep the element's own order, which carries meaning: a 3-node beam lists its two
    // ends and then its middle.
    mesh_hand_out(mesh_need_element(call, element).nodes, count, nodes);
}

// Unlike the list routines, the single-value outputs here and in SFOM_ask_node may be null, but a
// reserved value other than 0 is refused.
void SFOM_ask_element(unsigned int element, int reserved, int* id, unsigned int* mesh, int* element_type) {
    auto call = HOST_ENTRY(element, reserved);
    if (reserved != 0) call.fail(SF_MESH_ERR_BAD_KIND, "reserved argument %d", reserved);
    const ha::ElementData& d = mesh_need_element(call, element);
    if (id) *id = d.id;
    if (mesh) *mesh = d.mesh;
    if (element_type) *element_type = static_cast<int>(call.int_out(0, d.type));
}

void SFOM_ask_node(unsigned int node, int reserved, int* id, unsigned int* mesh, double point[3]) {
    auto call = HOST_ENTRY(node, reserved);
    if (reserved != 0) call.fail(SF_MESH_ERR_BAD_KIND, "reserved argument %d", reserved);
    const ha::NodeData& d = mesh_need_node(call, node);
    if (id) *id = d.id;
    if (mesh) *mesh = d.mesh;
    if (point) std::copy(d.point.begin(), d.point.end(), point);
}

// Entry i of both arrays together is one edge: corners a, b, c, d of a quadrilateral give starts
// a, b, c, d and ends b, c, d, a. A point element has no edges and gives count 0 with two null
// arrays.
void SFOM_ask_element_edges(unsigned int element, int* count, unsigned int** starts, unsigned int** ends) {
    auto call = HOST_ENTRY(element);
    call.need(count, "the count output");
    call.need(starts, "the start output");
    call.need(ends, "the end output");
    const ha::ElementData& d = mesh_need_element(call, element);
    std::vector<tag_t> a, b;
    for (auto [i, j] : mesh_edge_pairs(d)) {
        // The bounds-checked at() throws if an element holds fewer nodes than its dimension calls
        // for, instead of reading past the list.
        a.push_back(d.nodes.at(static_cast<std::size_t>(i)));
        b.push_back(d.nodes.at(static_cast<std::size_t>(j)));
    }
    *count = static_cast<int>(a.size());
    *starts = mesh_list_copy(a);
    *ends = mesh_list_copy(b);
}

void SFOM_locate_node_geom(unsigned int node, int kind, int* count, unsigned int** geometry) {
    auto call = HOST_ENTRY(node, kind);
    call.need(count, "the count output");
    call.need(geometry, "the geometry output");
    if (kind < 0 || kind > 3) call.fail(SF_MESH_ERR_BAD_KIND, "geometry kind %d", kind);
    const ha::NodeData& d = mesh_need_node(call, node);
    // Indexed by `kind`, which the range check above keeps within 0 to 3. Slot 0 is only a filler,
    // as kind 0 takes all geometry without asking its class.
    static const int wanted[] = {0, ZQ_CLASS_EDGE, ZQ_CLASS_FACE, ZQ_CLASS_BODY};
    std::vector<tag_t> out;
    for (tag_t g : d.geometry)
        if (kind == 0 || mesh_kernel_class(g) == wanted[kind]) out.push_back(g);
    mesh_hand_out(out, count, geometry);
}

void SFOM_locate_elements_by_id(unsigned int mesh, int n, const int* ids, unsigned int* out, int* found) {
    auto call = HOST_ENTRY(mesh, n);
    mesh_locate_by_id(call, mesh, n, ids, out, found, false);
}

void SFOM_locate_nodes_by_id(unsigned int mesh, int n, const int* ids, unsigned int* out, int* found) {
    auto call = HOST_ENTRY(mesh, n);
    mesh_locate_by_id(call, mesh, n, ids, out, found, true);
}

// Object 0 counts over all meshes of the work part; otherwise the object must be a mesh or a
// recipe. SFOM_count_elements follows the same rule.
int SFOM_count_nodes(unsigned int object) {
    auto call = HOST_ENTRY(object);
    if (object != 0) return static_cast<int>(ha::mesh_nodes(mesh_need_mesh(call, object)).size());
    int n = 0;
    for (tag_t m : mesh_meshes_of_part(host::parts::work_part())) n += static_cast<int>(ha::mesh_nodes(m).size());
    return n;
}

int SFOM_count_elements(unsigned int object) {
    auto call = HOST_ENTRY(object);
    if (object != 0) return static_cast<int>(ha::mesh_elements(mesh_need_mesh(call, object)).size());
    int n = 0;
    for (tag_t m : mesh_meshes_of_part(host::parts::work_part())) n += static_cast<int>(ha::mesh_elements(m).size());
    return n;
}

void SFEM_HPT_ask_mgpnt_parents(unsigned int node, int reserved, int* count, unsigned int** parents) {
    auto call = HOST_ENTRY(node, reserved);
    call.need(count, "the count output");
    call.need(parents, "the parents output");
    if (reserved != 0) call.fail(SF_MESH_ERR_BAD_KIND, "reserved argument %d", reserved);
    const ha::NodeData& d = mesh_need_node(call, node);
    // The mesh always comes first and the elements using the node follow, so the count is at least
    // 1. A node shared by four elements has 5 parents.
    std::vector<tag_t> out{d.mesh};
    for (tag_t e : ha::mesh_elements(d.mesh)) {
        const ha::ElementData& ed = *ha::element_data(e);
        if (std::find(ed.nodes.begin(), ed.nodes.end(), node) != ed.nodes.end()) out.push_back(e);
    }
    mesh_hand_out(out, count, parents);
}

void SFOM_add_property(unsigned int object, const SFOM_property_key_t* key, int value_type, double value,
                       const char* expression, int reserved, int* place) {
    // The key is looked into here before call.need has tested it, hence the guard against null in
    // the argument itself.
    auto call = HOST_ENTRY_TEXT(key && key->name ? key->name : nullptr, object, value_type, value);
    call.need(key, "the key");
    call.live(object);
    if (reserved != 0) call.fail(SF_MESH_ERR_BAD_KIND, "reserved argument %d", reserved);
    // A name is required when adding, and infinities and NaN are refused here, so the two edge
    // density checks below deal with finite numbers only.
    if (!key->name || !*key->name || value_type < 1 || value_type > SF_VALUE_OPTION || !std::isfinite(value))
        call.fail(SF_MESH_ERR_BAD_PROPERTY, "property of value type %d", value_type);
    // Only 0 (by size) and 1 (by number) are stored, the two cases SFOM_ask_edge_density tells
    // apart.
    if (key->identifier == SF_PROP_EDGE_DENSITY_KIND && std::strcmp(key->name, SF_EDGE_DENSITY_OPTIONS) == 0 &&
        value != 0.0 && value != 1.0)
        call.fail(SF_MESH_ERR_BAD_PROPERTY, "edge density kind %g", value);
    // An edge density serves as an element size or a number of elements, so zero and negative
    // values are refused for either kind.
    if (key->identifier == SF_PROP_EDGE_DENSITY && std::strcmp(key->name, SF_EDGE_DENSITY_NAME) == 0 && !(value > 0))
        call.fail(SF_MESH_ERR_BAD_PROPERTY, "edge density %g", value);
    ha::Property p{key->name, key->identifier, key->descriptor, value_type, value, expression ? expression : ""};
    // A property with the same key is replaced, not doubled; the place answered counts from 1.
    const int at = ha::put_property(object, std::move(p));
    if (place) *place = at;
}

// Answers 1 when the object has the property and 0 when not. Each output may be null; `values` and
// `expression` are allocated for the caller.
int SFOM_locate_property(unsigned int object, const SFOM_property_key_t* key, int* value_type, double* value,
                         int* n_values, double** values, char** expression, int* place) {
    auto call = HOST_ENTRY_TEXT(key && key->name ? key->name : nullptr, object);
    call.need(key, "the key");
    // The outputs are cleared before the object is checked, so a caller finds zeros and nulls even
    // when the object is refused or the property is missing.
    if (value_type) *value_type = 0;
    if (value) *value = 0;
    if (n_values) *n_values = 0;
    if (values) *values = nullptr;
    if (expression) *expression = nullptr;
    if (place) *place = 0;
    call.live(object);
    // A key without a name asks the properties kept by identifier alone (a
    // beam section's shape and dimensions, offsets and end masses:
    // sf_section.h).
    const ha::Property* p = ha::find_property(object, key->name ? key->name : "", key->identifier);
    if (!p) return 0;
    if (value_type) *value_type = p->value_type;
    if (value) *value = p->value;
    if (n_values) *n_values = 1;
    // A property holds one value, so the array form has a single entry, equal to *value.
    if (values) *values = mesh_list_copy(std::vector<double>{p->value});
    // An empty expression is answered as null, not as an empty string.
    if (expression && !p->expression.empty()) *expression = SM_string_copy(p->expression.c_str());
    if (place) {
        // `p` points into the object's own property list, so its distance from the start plus 1 is
        // the place SFOM_add_property answered. The list must not change between the lookup and
        // this line.
        const std::vector<ha::Property>& all = *ha::properties().find(object);
        *place = static_cast<int>(p - all.data()) + 1;
    }
    return 1;
}

// A marker of -1 says the edge has no density of its own, and 0 that it has one. A stored 12 of
// kind 1 gives type 1 and number 12; a stored 2.5 of kind 0 gives type 0 and size 2.5. The output
// that does not apply stays 0.
void SFOM_ask_edge_density(unsigned int edge, int* type, double* kind, double* size, int* number, int* marker) {
    auto call = HOST_ENTRY(edge);
    call.need(type, "the type output");
    call.need(size, "the size output");
    call.need(number, "the number output");
    call.need(marker, "the marker output");
    call.live(edge);
    const ha::Property* v = ha::find_property(edge, SF_EDGE_DENSITY_NAME, SF_PROP_EDGE_DENSITY);
    const ha::Property* k = ha::find_property(edge, SF_EDGE_DENSITY_OPTIONS, SF_PROP_EDGE_DENSITY_KIND);
    *type = 0;
    *size = 0;
    *number = 0;
    if (kind) *kind = 0;
    *marker = v ? 0 : -1;
    if (!v) return;
    // An edge with a density but no kind property counts as cut by size.
    const bool by_count = k && k->value == 1.0;
    *type = by_count ? 1 : 0;
    if (kind) *kind = k ? k->value : 0;
    // The number of elements is stored as a double like other property values, so it is rounded to
    // the nearest integer rather than cut off.
    if (by_count) {
        *number = static_cast<int>(std::lround(v->value));
    } else {
        *size = v->value;
    }
}

// The table is allocated for the caller to free. The descriptor is stored unchecked here;
// SFEM_AE_update_property resolves it when the table is used.
SFEM_AE_table_t* SFEM_AE_make_table(unsigned int descriptor, int value_type, double value) {
    auto call = HOST_ENTRY(descriptor, value_type, value);
    if (value_type < 1 || value_type > SF_VALUE_OPTION)
        call.fail(SF_MESH_ERR_BAD_PROPERTY, "value type %d", value_type);
    auto* t = static_cast<SFEM_AE_table_t*>(SM_alloc(sizeof(SFEM_AE_table_t)));
    t->descriptor = descriptor;
    t->value_type = value_type;
    t->value = value;
    return t;
}

void SFEM_AE_update_property(unsigned int recipe, int exists, const char* expression, const SFEM_AE_table_t* table) {
    auto call = HOST_ENTRY_TEXT(expression, recipe, exists);
    call.need(table, "the table");
    mesh_need_recipe(call, recipe);
    // Starting from an empty name lets one test below refuse both a descriptor of 0 and a lookup
    // that writes no name.
    char name[SFOM_LANG_NAME_BUFSIZE] = "";
    if (table->descriptor != 0) SFOM_LANG_ask_element_property(table->descriptor, name, nullptr, nullptr, nullptr, nullptr);
    if (!*name) call.fail(SF_MESH_ERR_BAD_PROPERTY, "descriptor %u names no property", table->descriptor);
    // The property is stored under the name found with identifier 0, so it is found again by that
    // name and identifier 0.
    ha::Property p{name, 0, table->descriptor, table->value_type, table->value, expression ? expression : ""};
    ha::put_property(recipe, std::move(p));
}

// Cleans the text in place. Mode 0 turns each run of spaces and tabs between words into one space,
// mode 1 drops them; blanks at both ends and other control characters go in either mode. For two
// spaces, a, tab, space, b, newline, c, mode 0 gives "a bc" and mode 1 "abc".
void SFMAT_preprocess_buffer(char* text, int mode) {
    auto call = HOST_ENTRY_TEXT(text, mode);
    call.need(text, "the text");
    if (mode != 0 && mode != 1) call.fail(SF_MESH_ERR_BAD_KIND, "mode %d", mode);
    std::string out;
    bool blank = false;
    for (const char* c = text; *c; ++c) {
        // As a signed char, a byte above 127 would be negative and be dropped as a control
        // character, which would damage accented or multi-byte text.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 32 || u == 127 || u == ' ') {
            // A control character leaves a pending blank standing but does not start one, so a
            // space followed by a newline still separates two words.
            blank = u == ' ' || u == '\t' || blank;
            continue;
        }
        // The space is written only when the next kept character arrives, which is how leading and
        // trailing blanks disappear.
        if (blank && !out.empty() && mode == 0) out += ' ';
        blank = false;
        out += *c;
    }
    // The result always fits: each space written stands for at least one blank dropped, so the
    // text never grows.
    std::memcpy(text, out.c_str(), out.size() + 1);
}

// A mesh is its own display object: the tag answered is the mesh's, and the settings are kept in
// its row. Without settings *display is 0 and a code is answered.
int SFMESH_VIS_ask_mesh_vis_obj(unsigned int mesh, unsigned int* display) {
    auto call = HOST_ENTRY(mesh);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    call.need(display, "the display output");
    *display = 0;
    if (!ha::mesh_visuals(mesh)) return SF_MESH_ERR_NO_DISPLAY;
    *display = mesh;
    return 0;
}

// The index in each of these calls must match the position of the field in mesh_visual_field.
int SFMESH_VIS_ask_color(unsigned int display, int* value) { return mesh_ask_visual(display, 0, value); }
int SFMESH_VIS_ask_shade_mode(unsigned int display, int* value) { return mesh_ask_visual(display, 1, value); }
int SFMESH_VIS_ask_shade_edge_color(unsigned int display, int* value) { return mesh_ask_visual(display, 2, value); }
int SFMESH_VIS_ask_shrink_percent(unsigned int display, int* value) { return mesh_ask_visual(display, 3, value); }
int SFMESH_VIS_ask_normals(unsigned int display, int* value) { return mesh_ask_visual(display, 4, value); }
int SFMESH_VIS_ask_normals_color(unsigned int display, int* value) { return mesh_ask_visual(display, 5, value); }
// __func__ enters the call under the setter's own name, so it has to be written in each setter and
// not in the shared body.
int SFMESH_VIS_set_color(unsigned int display, int value) { return mesh_set_visual(__func__, display, 0, value); }
int SFMESH_VIS_set_shade_mode(unsigned int display, int value) { return mesh_set_visual(__func__, display, 1, value); }
int SFMESH_VIS_set_shade_edge_color(unsigned int display, int value) {
    return mesh_set_visual(__func__, display, 2, value);
}
int SFMESH_VIS_set_shrink_percent(unsigned int display, int value) {
    return mesh_set_visual(__func__, display, 3, value);
}
int SFMESH_VIS_set_normals(unsigned int display, int value) { return mesh_set_visual(__func__, display, 4, value); }
int SFMESH_VIS_set_normals_color(unsigned int display, int value) {
    return mesh_set_visual(__func__, display, 5, value);
}

}  // extern "C"
