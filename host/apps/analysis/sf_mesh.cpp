// Mesh recipes, meshes, their nodes and elements, properties and display
// settings (sf_mesh.h): the store, the update and the part file's section.
//
// Section "SFMS": one row per object that is a recipe, a mesh, a node or an
// element, or that carries properties (part_file.h's rows; never the part):
//   u8 kind: 0 none, 1 recipe, 2 mesh, 3 node, 4 element; then by kind
//     1 recipe:  i32 element type, i32 dimension, u32 element descriptor,
//                f64 size, u8 quadrilaterals, u8 quadratic, str mesher,
//                str parameter bytes, u32 n, n object numbers (geometry)
//     2 mesh:    six i32 display settings (colour, shade mode, shade edge
//                colour, shrink percent, normals, normals colour), u32 n,
//                n node numbers, u32 m, m element numbers (in id order),
//                u32 its recipe's number (0xFFFFFFFF none)
//     3 node:    u32 mesh number, i32 id, three f64 coordinates, u32 n, n
//                object numbers (the geometry it lies on), u8 1 when it
//                was placed on a vertex (else 0)
//     4 element: u32 mesh number, i32 id, i32 element type, i32 dimension,
//                u32 geometry number (0xFFFFFFFF none), u32 n, n node numbers
//   u32 p, then p properties: str name, i32 identifier, u32 descriptor,
//   i32 value type, f64 value, str expression;
//   a recipe row then ends with i32 divisions (elements per curve of a
//   beam recipe; a row without it reads 0).
// (sf.h keeps a mesh's recipe, set_mesh_recipe; the mesh row carries it.)
// Recipes of dimensions 0 and 1 (sf_mesh1d.h) take a size of 0 and up.
// A row of an object of another class than its kind, a node or element
// naming no mesh, ids that are not the places in their mesh's lists, or a
// kind above 4 make the file corrupt; fields after a row's properties are
// passed over. Geometry that the save does not write is left out of the
// lists (an export of some objects).
#include "host/apps/analysis/sf_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_material.h"
#include "host/apps/analysis/sf_mesh_internal.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/mesh/fem_mesh.h"
#include "host/apps/analysis/sf_composite.h"
#include "host/apps/analysis/sf_mating.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;
namespace fem = host::kernel::fem;

// The lambda runs during static initialisation for its side effects alone; the bool only gives it
// something to initialise. Each class is paired with its object type and with the section that
// carries its rows.
const bool mesh_kinds_known = [] {
    part_rules::register_known_kind(sf_class("SFEM_mesh_c"), HOST_TYPE_MESH, 0, 0, "SFMS");
    part_rules::register_known_kind(sf_class("SFEM_mesh_recipe_c"), HOST_TYPE_MESH_RECIPE, 0, 0, "SFMS");
    part_rules::register_known_kind(sf_class("SFEM_node_c"), SF_TYPE_NODE, 0, 0, "SFMS");
    part_rules::register_known_kind(sf_class("SFEM_element_c"), SF_TYPE_ELEMENT, 0, 0, "SFMS");
    return true;
}();

// Null until set_low_mesher assigns through this reference. Keeping the pointer in a
// function-local static lets another file's initialiser set it whatever order the files are
// initialised in.
LowMesher& low_mesher() {
    static LowMesher m = nullptr;
    return m;
}
// While this is null, recipe_values_valid refuses recipes of dimension 0 and 1, both when they are
// created and when they are read from a part file.
LowMakerKnown& low_maker_known() {
    static LowMakerKnown k = nullptr;
    return k;
}

// A recipe's values within their ranges (its geometry aside).
bool recipe_values_valid(const RecipeSpec& r) {
    // The finite test turns away NaN and infinity here, so the size comparisons below work on
    // ordinary numbers.
    if (r.element_type < 1 || r.element_type > 14 || r.dimension < 0 || r.dimension > 3 || !std::isfinite(r.size))
        return false;
    // Shells and solids need a real element size and take no divisions: size 5 with 0 divisions
    // passes, while size 0, or size 5 with 3 divisions, fails.
    if (r.dimension >= 2) return r.size > 0 && r.divisions == 0;
    // Here a size of 0 is allowed, but the maker named by the recipe must be known. The hook is
    // tested before it is called, so a missing one gives false instead of a call through null.
    return r.size >= 0 && r.divisions >= 0 && low_maker_known() && low_maker_known()(r.mesher);
}

// Geometry a recipe of dimension 0 or 1 may name: points, curves, edges
// and faces (the recipe's maker picks among them).
bool low_geometry_fits(tag_t object) {
    // Points and curves are recognised by object type alone. Anything else must have a kernel
    // entity whose class is edge or face. Whether the object is alive is not asked here;
    // create_recipe tests that, and the part, before it calls this.
    const objects::Object* o = objects::find(object);
    if (!o) return false;
    switch (o->type) {
    case HOST_TYPE_POINT:
    case HOST_TYPE_LINE:
    case HOST_TYPE_ARC:
    case HOST_TYPE_CONIC:
    case HOST_TYPE_SPLINE: return true;
    default: break;
    }
    const int entity = host::kernel::entity_of(object);
    int cls = 0;
    if (entity != 0) ZQ_ENTITY_ask_class(entity, &cls);
    return cls == ZQ_CLASS_EDGE || cls == ZQ_CLASS_FACE;
}

// The accessors below go through this test before they look in a table, so a row whose object is
// no longer alive is not handed out.
bool mesh_object_of_class(tag_t object, const char* name) {
    const objects::Object* o = objects::find(object);
    return o && o->alive && objects::is_subclass(o->cls, sf_class(name));
}

// The kernel tags of the geometry objects of a recipe, checked.
std::vector<int> mesh_kernel_geometry(const RecipeSpec& spec) {
    // The result has one entry per geometry object, in the recipe's order, and an object without a
    // kernel entity gives a 0 entry; mesh_bodies_of skips those zeros.
    std::vector<int> out;
    for (tag_t g : spec.geometry) out.push_back(host::kernel::entity_of(g));
    return out;
}

// The bodies a recipe's geometry belongs to, ascending and once each.
std::vector<int> mesh_bodies_of(const RecipeSpec& spec) {
    // The set both sorts and removes repeats: two faces of body 7 and one of body 3 give {3, 7}.
    // The fixed order matters because mesh_out_of_date compares the saved and current body states
    // place by place.
    std::set<int> bodies;
    for (int e : mesh_kernel_geometry(spec))
        if (e != 0) bodies.insert(host::kernel::body_of(e));
    // An entity that belongs to no body yields 0, which must not be taken for a body.
    bodies.erase(0);
    return {bodies.begin(), bodies.end()};
}

// Entities of a class mesh_connected to a kernel entity.
std::vector<int> mesh_connected(int entity, int cls) {
    int* list = nullptr;
    int count = 0;
    // A failed query counts as no connected entities. The list is copied into the vector before it
    // is freed, and the null test below keeps the pointer range empty when there is no list.
    if (KI_idcoen_sm(entity, cls, &list, &count) != 0) count = 0;
    std::vector<int> out(list, list + (list ? count : 0));
    SM_free(list);
    return out;
}

// The edge divisions the recipe's bodies ask now, by the edge objects'
// properties.
std::vector<MeshCut> mesh_current_cuts(const RecipeSpec& spec) {
    // Every edge of the bodies is looked at, not only the edges of the recipe's own faces. A
    // density set elsewhere on the same body therefore also enters the cuts and makes a shell mesh
    // out of date.
    std::vector<MeshCut> cuts;
    for (int body : mesh_bodies_of(spec)) {
        for (int edge : host::kernel::edges_of(body)) {
            const tag_t object = host::kernel::object_of(edge);
            if (object == 0) continue;
            const Property* value = find_property(object, SF_EDGE_DENSITY_NAME, SF_PROP_EDGE_DENSITY);
            if (!value) continue;
            const Property* kind = find_property(object, SF_EDGE_DENSITY_OPTIONS, SF_PROP_EDGE_DENSITY_KIND);
            // An option value of 1 makes the density a number of elements, rounded to a whole one;
            // otherwise the value is passed on as it stands. Because the rounded number is what
            // gets compared later, a change from 4.6 to 5.2 stays 5 and causes no remeshing.
            const bool by_count = kind && kind->value == 1.0;
            cuts.push_back({object, edge, by_count, by_count ? std::round(value->value) : value->value});
        }
    }
    return cuts;
}

// Pairs each body with its present kernel state, in the ascending order of mesh_bodies_of.
// update_mesh stores the result with the mesh and mesh_out_of_date compares a fresh one against
// it.
std::vector<BodyState> mesh_current_states(const RecipeSpec& spec) {
    std::vector<BodyState> out;
    for (int body : mesh_bodies_of(spec)) out.push_back({body, host::kernel::body_state(body)});
    return out;
}

// The geometry objects a node placed on a kernel entity lies on: the
// entity's object first, then the faces (and edges) it bounds.
class MeshPlaceCache {
public:
    // Many nodes share an entity, so the connected faces and edges are looked up once per entity
    // and reused. The returned reference stays good while more entities are added, since inserting
    // into a std::map does not move its elements.
    const std::vector<tag_t>& of(const fem::Node& n) {
        auto it = cache_.find(n.entity);
        if (it != cache_.end()) return it->second;
        std::vector<int> entities;
        switch (n.on) {
        case fem::On::vertex: {
            // A vertex gives its edges first and then the faces of those edges; the vertex itself
            // is not put in the list.
            const std::vector<int> edges = mesh_connected(n.entity, ZQ_CLASS_EDGE);
            entities.insert(entities.end(), edges.begin(), edges.end());
            for (int e : edges)
                for (int f : mesh_connected(e, ZQ_CLASS_FACE)) entities.push_back(f);
            break;
        }
        case fem::On::edge:
            entities.push_back(n.entity);
            for (int f : mesh_connected(n.entity, ZQ_CLASS_FACE)) entities.push_back(f);
            break;
        case fem::On::face:
        case fem::On::body:
            entities.push_back(n.entity);
            break;
        }
        // The same face is reached through several edges, so repeats are dropped while the first
        // order is kept. At the corner of a block, three edges with two faces each give nine
        // entities, which come down to six objects: three edges and three faces.
        std::vector<tag_t> objs;
        for (int e : entities) {
            const tag_t o = host::kernel::object_of(e);
            if (o != 0 && std::find(objs.begin(), objs.end(), o) == objs.end()) objs.push_back(o);
        }
        return cache_.emplace(n.entity, std::move(objs)).first->second;
    }

private:
    std::map<int, std::vector<tag_t>> cache_;
};

// Runs the kernel's mesher on the recipe's geometry (no model change).
fem::Mesh run_fem_mesher(const RecipeSpec& spec, const std::vector<MeshCut>& cuts) {
    std::vector<fem::EdgeDivision> divisions;
    for (const MeshCut& c : cuts) divisions.push_back({c.edge, c.by_count, c.value});
    // All faces of a shell recipe go to the mesher in one call, whereas the solid bodies below are
    // meshed one at a time and joined afterwards.
    if (spec.dimension == 2) {
        fem::ShellSpec s;
        s.faces = mesh_kernel_geometry(spec);
        s.size = spec.size;
        s.quadrilaterals = spec.quadrilaterals;
        s.edges = divisions;
        return mesh_shells_with_composites(s);  // composite faces meshed as one face
    }
    fem::Mesh all;
    for (int body : mesh_kernel_geometry(spec)) {
        fem::TetSpec t;
        t.body = body;
        t.size = spec.size;
        t.quadratic = spec.quadratic;
        t.edges = divisions;
        fem::Mesh m = fem::mesh_tetrahedra(t);
        // The offset has to be taken before this body's nodes are appended. Each body's elements
        // number their nodes from 0, so if the first body gave 100 nodes, node 0 of the second
        // becomes 100 in the joined mesh.
        const int base = static_cast<int>(all.nodes.size());
        all.nodes.insert(all.nodes.end(), m.nodes.begin(), m.nodes.end());
        for (fem::Element& e : m.elements) {
            for (int& i : e.nodes) i += base;
            all.elements.push_back(std::move(e));
        }
    }
    return all;
}

// Gives the accessors that return a reference something lasting to refer to when there is no mesh.
const std::vector<tag_t>& mesh_no_tags() {
    static const std::vector<tag_t> none;
    return none;
}

// ---- the section ----

constexpr std::uint32_t kMeshNoNumber = 0xFFFFFFFFu;

// Tag 0 becomes the marker that read_mesh_optional turns back into 0.
std::uint32_t mesh_number_of(const pf::SaveContext& ctx, tag_t t) { return t == 0 ? kMeshNoNumber : ctx.index(t); }

void write_mesh_numbers(pf::Writer& row, const pf::SaveContext& ctx, const std::vector<tag_t>& list) {
    // The numbers are gathered first because the count goes in front of them and must cover only
    // the objects being written: of five tags with two left out, the row holds 3 and then three
    // numbers.
    std::vector<std::uint32_t> numbers;
    numbers.reserve(list.size());
    for (tag_t t : list) {
        const std::uint32_t n = ctx.index(t);
        if (n != pf::SaveContext::kNotWritten) numbers.push_back(n);
    }
    row.u32(static_cast<std::uint32_t>(numbers.size()));
    for (std::uint32_t n : numbers) row.u32(n);
}

std::vector<tag_t> read_mesh_numbers(pf::Reader& row, const pf::LoadContext& ctx) {
    const std::uint32_t n = row.u32();
    // Each number takes 4 bytes, so with 10 bytes left a count above 2 is refused. Testing before
    // the reserve keeps a corrupt count from asking for a huge amount of memory.
    if (n > row.left() / 4) throw pf::FormatError("a mesh row's list longer than its row");
    std::vector<tag_t> out;
    out.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(ctx.tag_of(row.u32()));
    return out;
}

tag_t read_mesh_optional(pf::Reader& row, const pf::LoadContext& ctx) {
    const std::uint32_t n = row.u32();
    return n == kMeshNoNumber ? 0 : ctx.tag_of(n);
}

void write_mesh_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    // Nodes and elements are not looked for, because mesh_rows_problem requires each to belong to
    // a mesh that has its row. With no recipe, mesh or property among the objects, nothing at all
    // is written.
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) {
        const tag_t t = ctx.objects[i];
        any = recipes().find(t) || meshes().find(t) || properties().find(t);
    }
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const RecipeSpec* r = recipes().find(t);
        const MeshRow* m = meshes().find(t);
        const NodeData* n = nodes().find(t);
        const ElementData* e = elements().find(t);
        const std::vector<Property>* props = properties().find(t);
        if (!r && !m && !n && !e && !props) return;
        // The branches are tried in a fixed order and each writes its kind byte first. Field order
        // and widths must match the cases of read_mesh_rows exactly, since the row holds no field
        // names.
        if (r) {
            row.u8(1);
            row.i32(r->element_type);
            row.i32(r->dimension);
            row.u32(r->element_descriptor);
            row.f64(r->size);
            row.u8(r->quadrilaterals ? 1 : 0);
            row.u8(r->quadratic ? 1 : 0);
            row.str(r->mesher);
            row.str(r->parms);
            write_mesh_numbers(row, ctx, r->geometry);
        } else if (m) {
            row.u8(2);
            const MeshVisuals& v = m->visuals;
            for (int x : {v.color, v.shade_mode, v.shade_edge_color, v.shrink_percent, v.normals, v.normals_color})
                row.i32(x);
            write_mesh_numbers(row, ctx, m->nodes);
            write_mesh_numbers(row, ctx, m->elements);
            // Only the link from mesh to recipe is written. The opposite link, recipe_meshes, is
            // rebuilt from it on reading.
            const tag_t recipe = SFOM_locate_mesh_recipe(t, 4);
            row.u32(mesh_number_of(ctx, recipe));
        } else if (n) {
            row.u8(3);
            row.u32(mesh_number_of(ctx, n->mesh));
            row.i32(n->id);
            for (double c : n->point) row.f64(c);
            write_mesh_numbers(row, ctx, n->geometry);
            row.u8(n->at_vertex ? 1 : 0);
        } else if (e) {
            row.u8(4);
            row.u32(mesh_number_of(ctx, e->mesh));
            row.i32(e->id);
            row.i32(e->type);
            row.i32(e->dimension);
            const std::uint32_t g = mesh_number_of(ctx, e->geometry);
            row.u32(g);
            write_mesh_numbers(row, ctx, e->nodes);
        } else {
            // Kind 0 is an object that is here only for its properties, such as an edge carrying a
            // density.
            row.u8(0);
        }
        // Stands in for a missing list, so the property count is written for each kind of row, as
        // 0 when there are none.
        const std::vector<Property> none;
        const std::vector<Property>& ps = props ? *props : none;
        row.u32(static_cast<std::uint32_t>(ps.size()));
        for (const Property& p : ps) {
            row.str(p.name);
            row.i32(p.identifier);
            row.u32(p.descriptor);
            row.i32(p.value_type);
            row.f64(p.value);
            row.str(p.expression);
        }
        // Written after the properties, where the reader takes it only if bytes remain.
        if (r) row.i32(r->divisions);
    });
}

void expect_mesh_class(tag_t t, const char* name) {
    if (!mesh_object_of_class(t, name)) throw pf::FormatError(std::string("a mesh row of an object that is no ") + name);
}

// Works in two passes: every row is first parsed and checked into a Pending, and the tables are
// filled only after the last row has been read. A FormatError thrown on the way therefore leaves
// the tables as they were.
void read_mesh_rows(pf::Reader& in, pf::LoadContext& ctx) {
    struct Pending {
        tag_t t;
        int kind;
        RecipeSpec recipe;
        MeshRow mesh;
        tag_t mesh_recipe = 0;
        NodeData node;
        ElementData element;
        std::vector<Property> props;
    };
    std::vector<Pending> rows;
    pf::read_rows(in, ctx, {"mesh rows", 8 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        Pending p;
        p.t = t;
        p.kind = row.u8();
        switch (p.kind) {
        case 0:
            break;
        case 1:
            expect_mesh_class(t, "SFEM_mesh_recipe_c");
            p.recipe.element_type = row.i32();
            p.recipe.dimension = row.i32();
            p.recipe.element_descriptor = row.u32();
            p.recipe.size = row.f64();
            p.recipe.quadrilaterals = row.u8() != 0;
            p.recipe.quadratic = row.u8() != 0;
            p.recipe.mesher = row.str();
            p.recipe.parms = row.str();
            p.recipe.geometry = read_mesh_numbers(row, ctx);
            // At this point the divisions have not been read, since they come after the
            // properties; the recipe is checked a second time once they are known.
            if (!recipe_values_valid(p.recipe)) throw pf::FormatError("a mesh recipe's values out of range");
            break;
        case 2: {
            expect_mesh_class(t, "SFEM_mesh_c");
            MeshVisuals& v = p.mesh.visuals;
            for (int* x : {&v.color, &v.shade_mode, &v.shade_edge_color, &v.shrink_percent, &v.normals,
                           &v.normals_color})
                *x = row.i32();
            if (!visuals_valid(v)) throw pf::FormatError("a mesh display setting out of its range");
            p.mesh.nodes = read_mesh_numbers(row, ctx);
            p.mesh.elements = read_mesh_numbers(row, ctx);
            p.mesh_recipe = read_mesh_optional(row, ctx);
            if (p.mesh_recipe != 0) expect_mesh_class(p.mesh_recipe, "SFEM_mesh_recipe_c");
            break;
        }
        case 3:
            expect_mesh_class(t, "SFEM_node_c");
            p.node.mesh = read_mesh_optional(row, ctx);
            p.node.id = row.i32();
            for (double& c : p.node.point) c = row.f64();
            p.node.geometry = read_mesh_numbers(row, ctx);
            p.node.at_vertex = row.u8() != 0;
            break;
        case 4:
            expect_mesh_class(t, "SFEM_element_c");
            p.element.mesh = read_mesh_optional(row, ctx);
            p.element.id = row.i32();
            p.element.type = row.i32();
            p.element.dimension = row.i32();
            p.element.geometry = read_mesh_optional(row, ctx);
            p.element.nodes = read_mesh_numbers(row, ctx);
            break;
        default:
            throw pf::FormatError("a mesh row of an unknown kind");
        }
        const std::uint32_t n = row.u32();
        // The fixed fields of a property take 20 bytes and its two strings the rest, so the count
        // is held to one per 24 bytes left: with 100 bytes left, at most 4 are accepted.
        if (n > row.left() / 24) throw pf::FormatError("more properties than the row holds");
        for (std::uint32_t i = 0; i < n; ++i) {
            Property prop;
            prop.name = row.str();
            prop.identifier = row.i32();
            prop.descriptor = row.u32();
            prop.value_type = row.i32();
            prop.value = row.f64();
            prop.expression = row.str();
            // (A property without a name is kept by its identifier alone: a
            // beam section's shape and dimensions, offsets, end masses.)
            if (prop.value_type < 1 || prop.value_type > SF_VALUE_OPTION)
                throw pf::FormatError("a property of an unknown value type");
            p.props.push_back(std::move(prop));
        }
        // The full check runs again because divisions are bound to the dimension: a shell or solid
        // recipe whose row ends with anything but 0 is refused here.
        if (p.kind == 1 && row.left() >= 4) {
            p.recipe.divisions = row.i32();
            if (!recipe_values_valid(p.recipe)) throw pf::FormatError("a mesh recipe's divisions out of range");
        }
        rows.push_back(std::move(p));
    });
    for (Pending& p : rows) {
        switch (p.kind) {
        case 1: recipes()[p.t] = std::move(p.recipe); break;
        case 2:
            meshes()[p.t] = std::move(p.mesh);
            // Both directions of the link are set, as update_mesh does; without the second,
            // mesh_of_recipe would answer 0 and the next update would create another mesh. If two
            // rows name the same recipe, the later one holds the link.
            if (p.mesh_recipe != 0) {
                set_mesh_recipe(p.t, p.mesh_recipe);
                recipe_meshes()[p.mesh_recipe] = p.t;
            }
            break;
        case 3: nodes()[p.t] = std::move(p.node); break;
        case 4: elements()[p.t] = std::move(p.element); break;
        default: break;
        }
        if (!p.props.empty()) properties()[p.t] = std::move(p.props);
    }
}

// The model update remeshes every out-of-date recipe of every part, after
// the bodies are made again (a mesher failure fails the update).
void mesh_follow_bodies() {
    // The test for an existing mesh comes first because mesh_out_of_date answers true for a recipe
    // that has none. Without it, a model update would mesh recipes nobody has meshed yet.
    for (tag_t recipe : objects::objects_of_type(HOST_TYPE_MESH_RECIPE))
        if (mesh_of_recipe(recipe) != 0 && mesh_out_of_date(recipe)) update_mesh(recipe);
}
const bool mesh_follower_added = (host::feature::add_follower(mesh_follow_bodies), true);

// Checked once every section is read, whether the file has "SFMS" or not.
const bool mesh_rule_registered = (part_rules::register_rule(mesh_rows_problem), true);

const bool mesh_section_registered =
    (pf::register_section({{'S', 'F', 'M', 'S'}, write_mesh_rows, read_mesh_rows}), true);

}  // namespace

// ---- tables ----

TagTable<RecipeSpec>& recipes() {
    // Built on first use, so initialisers in any file may call it, and not freed, so it stays
    // usable while other statics are destroyed at exit. The other tables follow the same pattern.
    static auto* t = new TagTable<RecipeSpec>("mesh recipe values");
    return *t;
}
TagTable<MeshRow>& meshes() {
    static auto* t = new TagTable<MeshRow>("meshes");
    return *t;
}
TagTable<NodeData>& nodes() {
    static auto* t = new TagTable<NodeData>("mesh nodes");
    return *t;
}
TagTable<ElementData>& elements() {
    static auto* t = new TagTable<ElementData>("mesh elements");
    return *t;
}
// Leads from a recipe to its mesh. An entry can outlive its mesh, so go through mesh_of_recipe,
// which checks the mesh, rather than reading this directly.
TagTable<tag_t>& recipe_meshes() {
    static auto* t = new TagTable<tag_t>("mesh of recipe");
    return *t;
}
TagTable<std::vector<Property>>& properties() {
    static auto* t = new TagTable<std::vector<Property>>("analysis properties");
    return *t;
}
namespace {
// Calling each accessor builds all the tables during start-up instead of at whatever moment one is
// first needed.
const bool mesh_tables_registered =
    (recipes(), meshes(), nodes(), elements(), recipe_meshes(), properties(), true);
}

// The limits are inclusive: colours run from 1 to 216, the shade mode from 0 to 2 and the shrink
// percentage from 0 to 100. The reader refuses a file with a setting outside them.
bool visuals_valid(const MeshVisuals& v) {
    auto colour = [](int c) { return c >= 1 && c <= 216; };
    return colour(v.color) && v.shade_mode >= 0 && v.shade_mode <= 2 && colour(v.shade_edge_color) &&
           v.shrink_percent >= 0 && v.shrink_percent <= 100 && (v.normals == 0 || v.normals == 1) &&
           colour(v.normals_color);
}

// A part whose mesh rows do not agree: a node or element of no mesh, or one
// its mesh does not list at its id.
const char* mesh_rows_problem(tag_t part) {
    // Answers a text for the first disagreement found, or null when the part's rows agree. Objects
    // of other parts are passed over, since objects_of_type is not limited to one part.
    for (int type : {HOST_TYPE_MESH, HOST_TYPE_MESH_RECIPE, SF_TYPE_NODE, SF_TYPE_ELEMENT}) {
        for (tag_t t : objects::objects_of_type(type)) {
            const objects::Object* o = objects::find(t);
            if (!o || o->part != part) continue;
            if (type == HOST_TYPE_MESH && !meshes().find(t)) return "a mesh without its row";
            if (type == HOST_TYPE_MESH_RECIPE && !recipes().find(t)) return "a mesh recipe without its row";
            if (type != SF_TYPE_NODE && type != SF_TYPE_ELEMENT) continue;
            const bool node = type == SF_TYPE_NODE;
            const NodeData* n = node ? nodes().find(t) : nullptr;
            const ElementData* e = node ? nullptr : elements().find(t);
            if (!n && !e) return "a node or element without its row";
            const tag_t m = n ? n->mesh : e->mesh;
            const int id = n ? n->id : e->id;
            const MeshRow* row = m ? meshes().find(m) : nullptr;
            if (!row) return "a node or element of no mesh";
            const std::vector<tag_t>& list = node ? row->nodes : row->elements;
            // Ids start at 1 and list places at 0, so the node with id 3 must stand at list[2].
            // The range tests come first and keep the lookup inside the list. Code that removes a
            // node from a mesh must renumber the ones after it to keep this rule.
            if (id < 1 || static_cast<std::size_t>(id) > list.size() || list[id - 1] != t)
                return "a node or element not at its id in its mesh";
        }
    }
    return nullptr;
}

// Both the identifier and the name must match. The pointer leads into the object's own list, where
// put_property may move or overwrite entries, so do not hold it across a call to that.
const Property* find_property(tag_t object, std::string_view name, int identifier) {
    const std::vector<Property>* ps = properties().find(object);
    if (!ps) return nullptr;
    for (const Property& p : *ps)
        if (p.identifier == identifier && p.name == name) return &p;
    return nullptr;
}

// Identifier and name together are the key: a match is overwritten in its place, anything else
// goes to the end. The answer is the place counted from 1, so replacing the second property gives
// 2 and adding to a list of three gives 4.
int put_property(tag_t object, Property p) {
    std::vector<Property>& ps = properties()[object];
    parts::note_change(object);
    for (std::size_t i = 0; i < ps.size(); ++i)
        if (ps[i].identifier == p.identifier && ps[i].name == p.name) {
            ps[i] = std::move(p);
            return static_cast<int>(i) + 1;
        }
    ps.push_back(std::move(p));
    return static_cast<int>(ps.size());
}

// ---- recipes and meshes ----

void set_low_mesher(LowMesher mesher, LowMakerKnown knows) {
    // Both hooks are needed for dimensions 0 and 1: recipe_values_valid asks the second whether
    // the maker is known, and update_mesh calls the first to build the mesh.
    low_mesher() = mesher;
    low_maker_known() = knows;
}

// A solid must still have its kernel body as well as a live object; for other types a live object
// is enough.
bool recipe_geometry_alive(tag_t object) {
    if (!objects::is_alive(object)) return false;
    const objects::Object* o = objects::find(object);
    return o->type != HOST_TYPE_SOLID || host::kernel::entity_of(object) != 0;
}

// All checks come before the object is created, so a refused recipe leaves nothing behind. Only
// the values are stored here; the mesh comes into being at the first update_mesh.
tag_t create_recipe(const RecipeSpec& spec) {
    if (!recipe_values_valid(spec) || spec.geometry.empty())
        ERROR_raise("sf_mesh", __LINE__, SF_MESH_ERR_BAD_RECIPE, "Element type %d, dimension %d, size %g, %zu objects",
                    spec.element_type, spec.dimension, spec.size, spec.geometry.size());
    const tag_t part = parts::work_part();
    for (tag_t g : spec.geometry) {
        const objects::Object* o = objects::find(g);
        const bool of_part = o && o->alive && o->part == part;
        // The entity is asked only for a live object of the work part; otherwise both entity and
        // cls stay 0 and the kernel is not called.
        const int entity = of_part ? host::kernel::entity_of(g) : 0;
        int cls = 0;
        if (entity != 0) ZQ_ENTITY_ask_class(entity, &cls);
        bool fits = spec.dimension <= 1 ? of_part && low_geometry_fits(g)
                    : spec.dimension == 2 ? cls == ZQ_CLASS_FACE
                                          : cls == ZQ_CLASS_BODY;
        // The body class covers more than solids, so a recipe of dimension 3 also asks for the
        // body's type; a sheet body is refused here.
        if (fits && spec.dimension == 3) {
            int type = 0;
            ZQ_BODY_ask_type(entity, &type);
            fits = type == ZQ_BODY_SOLID;
        }
        if (!fits)
            ERROR_raise("sf_mesh", __LINE__, SF_MESH_ERR_BAD_GEOMETRY,
                        "Object %u is no %s of the work part", g,
                        spec.dimension <= 1   ? "point, curve, edge or face"
                        : spec.dimension == 2 ? "face"
                                              : "solid body");
    }
    if (part == 0 || master_of(part) == 0)
        ERROR_raise("sf_mesh", __LINE__, SF_ERR_NO_MASTER, "The work part holds no analysis master");
    const tag_t r = objects::create({sf_class("SFEM_mesh_recipe_c"), HOST_TYPE_MESH_RECIPE, 0, part, ""});
    recipes()[r] = spec;
    return r;
}

const RecipeSpec* recipe_spec(tag_t recipe) {
    return mesh_object_of_class(recipe, "SFEM_mesh_recipe_c") ? recipes().find(recipe) : nullptr;
}

// Answers 0 when the recorded mesh has been deleted or has no row, which lets update_mesh make a
// new one.
tag_t mesh_of_recipe(tag_t recipe) {
    if (!recipe_spec(recipe)) return 0;
    const tag_t* mesh = recipe_meshes().find(recipe);
    return mesh && mesh_object_of_class(*mesh, "SFEM_mesh_c") && meshes().find(*mesh) ? *mesh : 0;
}

// The material is kept on the mesh, not on the recipe, so a recipe without a mesh answers 0.
tag_t recipe_material(tag_t recipe) {
    const tag_t mesh = mesh_of_recipe(recipe);
    return mesh ? PHYS_MAT_ask_material(mesh) : 0;
}

// Runs in three stages: check the recipe and its geometry, build the mesh in memory, then replace
// the stored one. An error in the first two leaves the model as it was, and one in the third is
// undone from the snapshot.
tag_t update_mesh(tag_t recipe) {
    const RecipeSpec* found = recipe_spec(recipe);
    if (!found) ERROR_raise("sf_mesh", __LINE__, SF_MESH_ERR_NOT_RECIPE, "Object %u is no mesh recipe", recipe);
    // A copy, because found points into the recipe table and the steps below change the model
    // while still needing the values.
    const RecipeSpec spec = *found;
    for (tag_t g : spec.geometry)
        if (!recipe_geometry_alive(g))
            ERROR_raise("sf_mesh", __LINE__, SF_MESH_ERR_BAD_GEOMETRY, "The recipe's object %u is gone", g);
    // The cuts and states are taken before meshing and stored with the result, so the row records
    // the input the mesh was made from.
    const std::vector<MeshCut> cuts = mesh_current_cuts(spec);
    const std::vector<BodyState> states = mesh_current_states(spec);
    // The mesher changes nothing: it runs before the model is touched.
    BuiltMesh made;
    if (spec.dimension <= 1) {
        if (!low_mesher())
            ERROR_raise("sf_mesh", __LINE__, SF_MESH_ERR_MESHER, "No mesher of dimension %d", spec.dimension);
        made = low_mesher()(recipe, spec);
    } else {
        // Kernel entities are translated into objects here, so both kinds of mesher end in the
        // same BuiltMesh and the storing code below need not know which one ran.
        const fem::Mesh shells_or_solids = run_fem_mesher(spec, cuts);
        MeshPlaceCache places;
        for (const fem::Node& n : shells_or_solids.nodes)
            made.nodes.push_back({n.point, places.of(n), n.on == fem::On::vertex});
        for (const fem::Element& e : shells_or_solids.elements)
            made.elements.push_back({e.nodes, host::kernel::object_of(e.entity)});
    }
    // Tested before the old mesh is touched, so a mesher that produces nothing does not cost the
    // user the mesh already there.
    if (made.elements.empty())
        ERROR_raise("sf_mesh", __LINE__, SF_MESH_ERR_MESHER, "The mesher made no element of recipe %u", recipe);

    const tag_t part = objects::find(recipe)->part;
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        // An existing mesh object is kept and only its contents are replaced, so its tag stays the
        // same, and with it the display settings and whatever else is attached to the mesh. Its
        // nodes and elements are all new objects with new tags.
        tag_t mesh = mesh_of_recipe(recipe);
        MeshVisuals visuals;
        if (mesh == 0) {
            mesh = objects::create({sf_class("SFEM_mesh_c"), HOST_TYPE_MESH, 0, part, ""});
            set_mesh_recipe(mesh, recipe);
            recipe_meshes()[recipe] = mesh;
        } else {
            // The row is copied so that the loops below do not walk lists inside the table while
            // the objects they name are being destroyed.
            const MeshRow old = *meshes().find(mesh);
            visuals = old.visuals;
            for (tag_t e : old.elements) objects::destroy(e);
            for (tag_t n : old.nodes) objects::destroy(n);
        }
        MeshRow row;
        row.visuals = visuals;
        row.cuts = cuts;
        row.states = states;
        row.states_known = true;
        row.nodes.reserve(made.nodes.size());
        row.elements.reserve(made.elements.size());
        const OM_class_t node_class = sf_class("SFEM_node_c");
        const OM_class_t element_class = sf_class("SFEM_element_c");
        // Nodes are created in the mesher's order and before any element, because the elements
        // refer to them by place in this list.
        for (std::size_t i = 0; i < made.nodes.size(); ++i) {
            const BuiltNode& n = made.nodes[i];
            const tag_t t = objects::create({node_class, SF_TYPE_NODE, 0, part, ""});
            NodeData& d = nodes()[t];
            d.mesh = mesh;
            // The id is the place in the list plus one, the rule mesh_rows_problem holds the file
            // to.
            d.id = static_cast<int>(i) + 1;
            d.point = n.point;
            d.geometry = n.geometry;
            d.at_vertex = n.at_vertex;
            row.nodes.push_back(t);
        }
        for (std::size_t i = 0; i < made.elements.size(); ++i) {
            const BuiltElement& e = made.elements[i];
            const tag_t t = objects::create({element_class, SF_TYPE_ELEMENT, 0, part, ""});
            ElementData& d = elements()[t];
            d.mesh = mesh;
            d.id = static_cast<int>(i) + 1;
            d.type = spec.element_type;
            d.dimension = spec.dimension;
            d.geometry = e.geometry;
            d.nodes.reserve(e.nodes.size());
            // The built element names its nodes by index from 0, which is turned into tags here:
            // {0, 1, 4} becomes the nodes with ids 1, 2 and 5. An index out of range makes at()
            // throw, and the snapshot is then restored.
            for (int k : e.nodes) d.nodes.push_back(row.nodes.at(static_cast<std::size_t>(k)));
            row.elements.push_back(t);
        }
        // The row must be in the table before the gluing, which looks the mesh up by its tag.
        // Gluing may remove nodes and shift ids, so the stored row, not the local one, is valid
        // afterwards.
        meshes()[mesh] = std::move(row);
        parts::note_change(mesh);
        glue_after_mesh_update(mesh);  // mesh mating conditions on its geometry glue it again
        return mesh;
    } catch (...) {
        // Brings back the old nodes and elements destroyed above, then passes the error on.
        // Failures in the gluing are covered as well, since it runs inside the try.
        host::restore_model(before);
        throw;
    }
}

// Compares what the mesh was made from with the present state: first the bodies, then the edge
// divisions. A recipe without a mesh counts as out of date, while one whose geometry is gone does
// not, because update_mesh would only raise an error for it.
bool mesh_out_of_date(tag_t recipe) {
    const RecipeSpec* spec = recipe_spec(recipe);
    if (!spec) return false;
    const tag_t mesh = mesh_of_recipe(recipe);
    const MeshRow* row = mesh ? meshes().find(mesh) : nullptr;
    if (!row) return true;
    for (tag_t g : spec->geometry)
        if (!recipe_geometry_alive(g)) return false;  // nothing left to mesh
    if (!row->states_known) {
        // Read from a file: the mesh was up to date with its bodies then.
        MeshRow* edit = meshes().edit(mesh);
        // The body states and cuts are not part of the saved row, so the first question after
        // loading records the present ones as the baseline. Note that this query thus changes the
        // mesh's row; real comparisons start with the next call.
        edit->states = mesh_current_states(*spec);
        edit->cuts = mesh_current_cuts(*spec);
        edit->states_known = true;
        return false;
    }
    const std::vector<BodyState> now = mesh_current_states(*spec);
    // The sizes are compared first so that the loop can index both lists safely. A body that
    // joined or left the recipe's geometry shows up here or as a different body at the same place.
    if (now.size() != row->states.size()) return true;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].body != row->states[i].body || now[i].state != row->states[i].state) return true;
    const std::vector<MeshCut> cuts = mesh_current_cuts(*spec);
    if (cuts.size() != row->cuts.size()) return true;
    // The values are compared exactly, without a tolerance: both sides come from the same
    // properties by the same rounding, so an untouched density gives the identical number.
    for (std::size_t i = 0; i < cuts.size(); ++i)
        if (cuts[i].object != row->cuts[i].object || cuts[i].by_count != row->cuts[i].by_count ||
            cuts[i].value != row->cuts[i].value)
            return true;
    return false;
}

int remesh_out_of_date(tag_t part) {
    // The stale recipes are collected first, because update_mesh creates and destroys objects of
    // the very part being walked. Should one update raise, the meshes made before it stay.
    std::vector<tag_t> stale;
    for (tag_t t : objects::objects_of_part(part))
        if (recipe_spec(t) && mesh_of_recipe(t) != 0 && mesh_out_of_date(t)) stale.push_back(t);
    for (tag_t r : stale) update_mesh(r);
    return static_cast<int>(stale.size());
}

// Null for anything but a live mesh with a row. The pointer leads into that row, which update_mesh
// replaces, so read the settings again after an update.
const MeshVisuals* mesh_visuals(tag_t mesh) {
    if (!mesh_object_of_class(mesh, "SFEM_mesh_c")) return nullptr;
    const MeshRow* row = meshes().find(mesh);
    return row ? &row->visuals : nullptr;
}

const NodeData* node_data(tag_t node) {
    return mesh_object_of_class(node, "SFEM_node_c") ? nodes().find(node) : nullptr;
}
const ElementData* element_data(tag_t element) {
    return mesh_object_of_class(element, "SFEM_element_c") ? elements().find(element) : nullptr;
}
// Node i of the list has id i + 1. The reference is to the stored list, so copy it before doing
// anything that remeshes or glues. Anything that is no live mesh gives an empty list rather than
// an error.
const std::vector<tag_t>& mesh_nodes(tag_t mesh) {
    const MeshRow* row = mesh_object_of_class(mesh, "SFEM_mesh_c") ? meshes().find(mesh) : nullptr;
    return row ? row->nodes : mesh_no_tags();
}
const std::vector<tag_t>& mesh_elements(tag_t mesh) {
    const MeshRow* row = mesh_object_of_class(mesh, "SFEM_mesh_c") ? meshes().find(mesh) : nullptr;
    return row ? row->elements : mesh_no_tags();
}

}  // namespace host::analysis
