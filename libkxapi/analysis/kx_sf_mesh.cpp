// Meshes, nodes and elements: the recipe's dimension and element type, its
// geometry, meshes on geometry, nodes and elements and their data, counts,
// edge densities, shell thickness and display settings. Every function
// stands on the analysis frame (kx_sf_internal.h) and forwards to the
// host's mesh store (host/apps/analysis/sf_mesh.h).
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

// An object of a derived class counts too, because the test is for a subclass and not for
// equality. A null tag, or a class name the host answers with 0, gives false.
bool mesh_of_host_class(tag object, const char* name) {
    if (object == NULL_TAG) return false;
    const OM_class_t cls = OM_ask_class_of_name(name);
    return cls != 0 && OM_is_subclass(OM_ask_class(object), cls);
}

// The recipe of a mesh (232) or the recipe itself (233); 0 for any other.
tag mesh_recipe_of_type(tag object, int mesh_kind) {
    const int type = ES_ask_entity_type(object);
    // The kind matters only for a mesh, where it is passed to the host's search. A recipe tag is
    // returned as it stands, so its kind is not checked against mesh_kind.
    if (type == HOST_TYPE_MESH) return SFOM_locate_mesh_recipe(object, mesh_kind);
    return type == HOST_TYPE_MESH_RECIPE ? object : NULL_TAG;
}

// The first mesh on an object of any dimension, or the object itself when
// it carries none.
tag first_mesh_or_object(tag object) {
    if (object == NULL_TAG) return object;
    int count = 0;
    unsigned int* meshes = nullptr;
    // The dimension argument 4 asks for meshes of any dimension; 0 to 3 would restrict the search
    // to one.
    SFOM_locate_mesh(object, 4, &count, &meshes);
    // The first tag has to be read before the list is released, and only when the count shows that
    // there is one.
    const tag first = count > 0 ? meshes[0] : object;
    SM_free(meshes);
    return first;
}

// The recipe's element type and dimension (the mesh or recipe given).
struct MeshRecipeFacts {
    // Zero lies below the range 1 to 14 that KX_SF_ask_dom_elm_type accepts, so a type the host
    // leaves unfilled is answered as unknown.
    int element_type = 0;
    int dimension = 0;
};
// Returns 0 with the facts filled in, or the not-found code with them untouched. A null tag takes
// the same path as an object that is neither mesh nor recipe.
int mesh_recipe_facts(tag mesh, MeshRecipeFacts& out) {
    const tag recipe = mesh == NULL_TAG ? NULL_TAG : mesh_recipe_of_type(mesh, 4);
    if (recipe == NULL_TAG) return KX_SF_ERR_MESH_RECIPE_NOT_FOUND;
    unsigned int descriptor = 0;
    double size = 0;
    int n_geometry = 0;
    // The descriptor, size and geometry count are received only because the host's call has places
    // for them; they are dropped on return.
    SFOM_ask_mesh_recipe(recipe, &out.element_type, &out.dimension, &descriptor, &size, &n_geometry);
    return 0;
}

// A query that hands out host blocks: a failed call gives back every block
// allocated since it began (also what a host routine made and kept when
// it raised) and clears the outputs.
template <class Work>
int mesh_handing_out(kx::sf::Checks checks, std::initializer_list<tag**> outputs, int* count, Work&& work) {
    // Declared outside the frame so that it is still there once kx::sf::run has turned a failure
    // into a status.
    kx::FailureMemory memory;
    const int st = kx::sf::run(checks, [&] {
        // The starting point is set inside the frame, after its checks and before the work, so
        // that only blocks made by this query are given back.
        memory.set();
        return work();
    });
    if (st != 0) {
        // Release happens only on failure. On success the blocks belong to the caller and must
        // stay allocated.
        memory.release();
        // After the release the output pointers would refer to freed blocks, so they are nulled.
        // Functions that fill the caller's own arrays pass an empty list and a null count, and
        // nothing of theirs is cleared.
        for (tag** out : outputs)
            if (out) *out = nullptr;
        if (count) *count = 0;
    }
    return st;
}

// Gives 1 for a number of elements and 0 for every other type. KX_SF_set_edge_density lets only
// the size and number types through, so on that path 0 does mean a size.
int mesh_density_kind(const KX_SF_edge_density& d) { return d.type == KX_SF_EDGE_DENSITY_NUMBER ? 1 : 0; }

}  // namespace

KXAPI int KX_SF_ask_mesh_dimension(tag mesh, int* dimension) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        MeshRecipeFacts f;
        if (const int st = mesh_recipe_facts(mesh, f)) return st;
        // The caller's variable is written only after this check, so a dimension of -1 or 4 gives
        // the error code and leaves the variable as it was.
        if (f.dimension < 0 || f.dimension > 3) return KX_SF_ERR_UNKNOWN_MESH_DIMENSION;
        *dimension = f.dimension;
        return 0;
    });
}

KXAPI int KX_SF_ask_dom_elm_type(tag mesh, int* element_type) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        MeshRecipeFacts f;
        if (const int st = mesh_recipe_facts(mesh, f)) return st;
        // Both ends are included: 1 and 14 are accepted, 0 and 15 are refused, and the output is
        // written only for an accepted type.
        if (f.element_type < 1 || f.element_type > 14) return KX_SF_ERR_UNKNOWN_ELEMENT_TYPE;
        *element_type = f.element_type;
        return 0;
    });
}

KXAPI int KX_SF_ask_geom_data(tag mesh, int kind, int* count, tag** geometry) {
    return mesh_handing_out(kx::sf::full, {geometry}, count, [&]() -> int {
        // A null mesh is refused rather than answered as an empty success.
        if (mesh == NULL_TAG) return kx::sf::kNullTag;
        // A mesh is searched for a recipe of kind 1 here, while the dimension and type queries use
        // 4 and the shell thickness uses 2.
        const tag recipe = mesh_recipe_of_type(mesh, 1);
        if (recipe == NULL_TAG) return KX_SF_ERR_MESH_RECIPE_NOT_FOUND;
        static const int host_kinds[] = {0, 2, 3, 4};
        // The caller's kinds 0, 1, 2, 3 become the host's 0, 2, 3, 4, so kind 1 is sent as 2 and
        // the host's value 1 is never sent. A kind outside 0 to 3 is sent as 0 and is not refused.
        const int host_kind = kind >= 0 && kind <= 3 ? host_kinds[kind] : 0;
        *count = 0;
        int* extra = nullptr;
        SFOM_locate_geometry(recipe, host_kind, count, geometry, &extra);
        // The host's second list is not part of the answer and is released here; the geometry list
        // remains with the caller.
        if (*count > 0) SM_free(extra);
        return 0;
    });
}

KXAPI int KX_SF_find_mesh(tag geometry, int dimension, int* count, tag** meshes) {
    return mesh_handing_out(kx::sf::full, {meshes}, count, [&] {
        // A dimension outside 0 to 3 widens the search and is not an error: 2 is sent as 2, but -1
        // and 7 are both sent as 4, any dimension.
        SFOM_locate_mesh(geometry, dimension >= 0 && dimension <= 3 ? dimension : 4, count, meshes);
        return 0;
    });
}

KXAPI int KX_SF_locate_hpt_mg_parents(tag node, int* count, tag** parents) {
    return mesh_handing_out(kx::sf::full, {parents}, count, [&] {
        SFEM_HPT_ask_mgpnt_parents(node, 0, count, parents);
        return 0;
    });
}

KXAPI int KX_SF_locate_nodes_on_geometry(tag geometry, int kind, int* count, tag** nodes) {
    return mesh_handing_out(kx::sf::full, {nodes}, count, [&] {
        // Kinds 0 and 1 go through as they are, and every other value becomes 2, so no kind is
        // refused.
        SFOM_locate_nodes_on_geometry(geometry, kind == 0 || kind == 1 ? kind : 2, count, nodes);
        return 0;
    });
}

KXAPI int KX_SF_locate_nodes_on_mesh(tag mesh, int* count, tag** nodes) {
    return mesh_handing_out(kx::sf::full, {nodes}, count, [&] {
        SFOM_locate_nodes_on_mesh(mesh, count, nodes);
        return 0;
    });
}

KXAPI int KX_SF_locate_element(tag object, int* count, tag** elements) {
    return mesh_handing_out(kx::sf::full, {elements}, count, [&]() -> int {
        if (object == NULL_TAG) return kx::sf::kNullTag;
        *count = 0;
        // Nodes and meshes go to the host's element search directly. Any other object is taken as
        // geometry, and its meshes are looked up first.
        if (mesh_of_host_class(object, "SFEM_node_c") || mesh_of_host_class(object, "SFEM_mesh_c")) {
            SFOM_locate_element(object, count, elements);
            return 0;
        }
        int n = 0;
        unsigned int* meshes = nullptr;
        SFOM_locate_mesh(object, 4, &n, &meshes);
        // Geometry without a mesh has no elements.
        if (n > 0) {
            try {
                // Only the first mesh in the list is searched. For geometry that carries two
                // meshes, the elements of the second are not in the answer.
                SFOM_locate_element(meshes[0], count, elements);
            } catch (...) {
                // The temporary list is released before the error travels on to the frame, which
                // turns it into a status.
                SM_free(meshes);
                throw;
            }
        } else {
            *elements = nullptr;
        }
        SM_free(meshes);
        return 0;
    });
}

KXAPI int KX_SF_locate_nodes_on_element(tag element, int* count, tag** nodes) {
    return mesh_handing_out(kx::sf::full, {nodes}, count, [&]() -> int {
        if (element == NULL_TAG) return kx::sf::kNullTag;
        SFOM_locate_nodes_on_element(element, count, nodes);
        return 0;
    });
}

KXAPI int KX_SF_ask_element(tag element, int option, int* id, tag* mesh, int* element_type) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (element == NULL_TAG) return kx::sf::kNullTag;
        // The host fills locals, so an error raised during its call leaves all three of the
        // caller's variables as they were.
        int i = 0, type = 0;
        unsigned int m = 0;
        SFOM_ask_element(element, option, &i, &m, &type);
        *id = i;
        *mesh = m;
        *element_type = type;
        return 0;
    });
}

KXAPI int KX_SF_ask_node(tag node, int option, int* id, tag* mesh, double point[3]) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (node == NULL_TAG) return kx::sf::kNullTag;
        int i = 0;
        unsigned int m = 0;
        // Starts at zero, so a coordinate the host does not write comes out as 0 and not as an
        // arbitrary value. The caller's point is filled only after the host has returned.
        double p[3] = {};
        SFOM_ask_node(node, option, &i, &m, p);
        *id = i;
        *mesh = m;
        for (int k = 0; k < 3; ++k) point[k] = p[k];
        return 0;
    });
}

KXAPI int KX_SF_ask_element_edges(tag element, int* count, tag** starts, tag** ends) {
    // One count serves both lists. Both are named as outputs, so a failure nulls the pair together
    // and the caller is never left with just one of them.
    return mesh_handing_out(kx::sf::full, {starts, ends}, count, [&]() -> int {
        if (element == NULL_TAG) return kx::sf::kNullTag;
        SFOM_ask_element_edges(element, count, starts, ends);
        return 0;
    });
}

KXAPI int KX_SF_ask_node_pgeoms(tag node, int* count, int kind, tag** geometry) {
    return mesh_handing_out(kx::sf::full, {geometry}, count, [&] {
        *count = 0;
        *geometry = nullptr;
        int n = 0;
        unsigned int* list = nullptr;
        // The host's list is held locally and the caller receives a copy. The count is written
        // last, so it becomes nonzero only once the copy exists; an empty list gives a null
        // pointer and 0.
        SFOM_locate_node_geom(node, kind, &n, &list);
        try {
            *geometry = n > 0 ? kx::copy_array(n, list) : nullptr;
        } catch (...) {
            SM_free(list);
            throw;
        }
        SM_free(list);
        *count = n;
        return 0;
    });
}

KXAPI int KX_SF_locate_element_by_id(tag object, int n, const int* ids, tag* elements, int* found) {
    return mesh_handing_out(kx::sf::full, {}, nullptr, [&] {
        // Geometry is replaced by its first mesh, so identifiers are looked up in that mesh alone.
        // An object without a mesh, or a null tag, goes to the host unchanged.
        SFOM_locate_elements_by_id(first_mesh_or_object(object), n, ids, elements, found);
        return 0;
    });
}

KXAPI int KX_SF_locate_node_by_id(tag object, int n, const int* ids, tag* nodes, int* found) {
    return mesh_handing_out(kx::sf::full, {}, nullptr, [&] {
        // The nodes array and found belong to the caller and are filled in place, which is why no
        // outputs are listed for clearing on failure.
        SFOM_locate_nodes_by_id(first_mesh_or_object(object), n, ids, nodes, found);
        return 0;
    });
}

namespace {
// The two public counters differ only in the host function they pass in, so the type check and the
// frame are kept in one place.
int mesh_count_of(tag object, int* count, int (*host_count)(unsigned int)) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        // A null tag skips the type check and goes to the host's counter. Any other object must be
        // a mesh or a recipe, or the first parameter is reported as bad.
        if (object != NULL_TAG) {
            const int type = ES_ask_entity_type(object);
            if (type != HOST_TYPE_MESH && type != HOST_TYPE_MESH_RECIPE) return KX_ERR_BAD_PARAM_1;
        }
        *count = host_count(object);
        return 0;
    });
}
}  // namespace

KXAPI int KX_SF_count_nodes(tag object, int* count) { return mesh_count_of(object, count, SFOM_count_nodes); }
KXAPI int KX_SF_count_elements(tag object, int* count) { return mesh_count_of(object, count, SFOM_count_elements); }

KXAPI int KX_SF_locate_all_meshes(tag part, int* count, tag** meshes) {
    // The part comes from the caller, so the work-part check that the other queries here ask for
    // is left out.
    return mesh_handing_out(kx::sf::no_work_part, {meshes}, count, [&] {
        SFOM_locate_all_meshes(part, count, meshes);
        return 0;
    });
}

KXAPI int KX_SF_ask_edge_density(tag edge, KX_SF_edge_density* density) {
    return kx::sf::run(kx::sf::full, [&] {
        // The record is reset before the host is asked, so the early return below hands back a
        // complete answer of type none with zeros.
        density->type = KX_SF_EDGE_DENSITY_NONE;
        density->size = 0;
        density->number_of_elements = 0;
        int type = 0, number = 0, marker = 0;
        double kind = 0, size = 0;
        SFOM_ask_edge_density(edge, &type, &kind, &size, &number, &marker);
        // A marker of -1 ends the query with the reset record and status 0, so callers must look
        // at the type to tell whether there is a density.
        if (marker == -1) return 0;
        density->size = size;
        density->number_of_elements = number;
        // Size and number are both copied whatever the type, and the type says which one applies.
        // The host's 0 means a size; any other value is read as a number.
        density->type = type == 0 ? KX_SF_EDGE_DENSITY_SIZE : KX_SF_EDGE_DENSITY_NUMBER;
        return 0;
    });
}

namespace {
// The edge density's two properties: the value and its kind.
int mesh_store_edge_density(tag edge, const KX_SF_edge_density& density) {
    const int kind = mesh_density_kind(density);
    // Both forms share one real-valued property, and the kind stored beside it tells them apart.
    // Twelve elements are stored as 12.0 with kind 1, and a size of 2.5 as 2.5 with kind 0.
    const double value = kind == 0 ? density.size : static_cast<double>(density.number_of_elements);
    const SFOM_property_key_t value_key{SF_EDGE_DENSITY_NAME, SF_PROP_EDGE_DENSITY, 0};
    const SFOM_property_key_t kind_key{SF_EDGE_DENSITY_OPTIONS, SF_PROP_EDGE_DENSITY_KIND, 0};
    SFOM_add_property(edge, &value_key, SFOM_LANG_VALUE_REAL, value, nullptr, 0, nullptr);
    SFOM_add_property(edge, &kind_key, SF_VALUE_OPTION, static_cast<double>(kind), nullptr, 0, nullptr);
    return 0;
}
}  // namespace

KXAPI int KX_SF_set_edge_density(tag edge, KX_SF_edge_density density) {
    // The type is checked after the initialisation check, before the frame.
    return kx::frame(kx::no_frame, [&]() -> int {
        // The none type, which KX_SF_ask_edge_density can return, is refused here, so a record
        // read from an edge without a density cannot be written back.
        if (density.type != KX_SF_EDGE_DENSITY_SIZE && density.type != KX_SF_EDGE_DENSITY_NUMBER)
            return KX_ERR_BAD_PARAM_1;
        // The outer frame has already made the initialisation check, so the inner one is told to
        // leave it out.
        return kx::sf::run(kx::sf::no_init, [&] {
            // Two stores: both or neither.
            return kx::edit_with_tail([&] { return mesh_store_edge_density(edge, density); });
        });
    });
}

namespace {
// The thickness of each recipe whose element type has one, with the text
// it came from.
int mesh_store_thickness(const std::vector<tag>& recipes, const std::string& text, double value) {
    for (tag recipe : recipes) {
        const SFOM_property_key_t key{SF_THICKNESS_NAME, 0, 0};
        // What the lookup answers is handed to the update below, which is how the host learns
        // whether the recipe already has a thickness property.
        const int exists = SFOM_locate_property(recipe, &key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        const unsigned int element = SFOM_ask_mesh_recipe_X(recipe);
        // With no element descriptor there is nothing to search, so the property is 0 and the
        // recipe is skipped below.
        const unsigned int property = element != 0 ? SFOM_LANG_locate_elm_prop_desc(element, SF_THICKNESS_NAME) : 0;
        // Skipping is not an error: in a mixed list the recipes that have a thickness are updated,
        // and the call still succeeds.
        if (property == 0) continue;  // an element type without a thickness
        // The table is owned by this pass of the loop and is released at its end, also when the
        // update raises an error.
        const kx::host_ptr<SFEM_AE_table_t> table(SFEM_AE_make_table(property, SFOM_LANG_VALUE_REAL, value));
        SFEM_AE_update_property(recipe, exists, text.c_str(), table.get());
    }
    return 0;
}
}  // namespace

KXAPI int KX_SF_set_shell_thickness(const char* expression, int n, const tag* meshes) {
    return mesh_handing_out(kx::sf::full, {}, nullptr, [&]() -> int {
        // The caller's text is left as it is: the normalising works on a copy.
        std::string text = expression ? expression : "";
        std::vector<char> buffer(text.begin(), text.end());
        // The host's routine works on a C string in place, so the copy needs its own terminator.
        buffer.push_back('\0');
        SFMAT_preprocess_buffer(buffer.data(), 0);
        // Assigning from the buffer reads up to the first terminator, so text that the normalising
        // made shorter gets its new length here.
        text = buffer.data();
        // A null expression became an empty string above and is refused here, together with text
        // that normalises to nothing.
        if (text.empty()) return kx::sf::kInvalidInput;
        // A count without its array is refused, not read through.
        if (n < 0 || (n > 0 && meshes == nullptr)) return kx::sf::kInvalidInput;
        double value = 0;
        // The expression is evaluated once, in the work part, and that value is used for every
        // recipe. A failure returns the evaluator's own code before any mesh is looked at.
        if (const int st = EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text.c_str(), &value)) return st;
        // Every tag is checked before any recipe changes.
        std::vector<tag> recipes;
        // With a count of 0 the loop adds nothing and the store has no recipes to change, yet the
        // expression must still have evaluated.
        for (int i = 0; i < n; ++i) {
            const tag t = meshes[i];
            const tag recipe = t == NULL_TAG ? NULL_TAG : mesh_recipe_of_type(t, 2);
            // One null or unsuitable tag refuses the whole call, even if the tags before it were
            // good.
            if (recipe == NULL_TAG) return KX_SF_ERR_INVALID_TAG;
            recipes.push_back(recipe);
        }
        // Several recipes: all or none.
        return kx::edit_with_tail([&] { return mesh_store_thickness(recipes, text, value); });
    });
}

namespace {
// The display settings are reached through a mesh, so geometry stands for its first mesh. Reading
// and setting share this lookup and therefore act on the same display object.
int mesh_display_of(tag object, unsigned int* display) {
    return SFMESH_VIS_ask_mesh_vis_obj(first_mesh_or_object(object), display);
}
}  // namespace

KXAPI int KX_SF_ask_mesh_visuals(tag object, KX_SF_mesh_visuals* visuals) {
    return mesh_handing_out(kx::sf::full, {}, nullptr, [&] {
        unsigned int display = 0;
        // The host's code is returned as it is, and the caller's record has not been touched at
        // this point.
        if (const int st = mesh_display_of(object, &display)) return st;
        SFMESH_VIS_ask_color(display, &visuals->color);
        SFMESH_VIS_ask_shade_mode(display, &visuals->shade_mode);
        SFMESH_VIS_ask_shade_edge_color(display, &visuals->shade_edge_color);
        SFMESH_VIS_ask_shrink_percent(display, &visuals->shrink_percent);
        SFMESH_VIS_ask_normals(display, &visuals->normals);
        SFMESH_VIS_ask_normals_color(display, &visuals->normals_color);
        return 0;
    });
}

KXAPI int KX_SF_set_mesh_visuals(tag object, KX_SF_mesh_visuals visuals) {
    return mesh_handing_out(kx::sf::full, {}, nullptr, [&] {
        unsigned int display = 0;
        if (const int st = mesh_display_of(object, &display)) return st;
        // Pairing each value with its host setter lets one loop apply the same skip and stop rules
        // to all six settings.
        struct Setting {
            int value;
            int (*set)(unsigned int, int);
        };
        const Setting settings[] = {
            {visuals.color, SFMESH_VIS_set_color},
            {visuals.shade_mode, SFMESH_VIS_set_shade_mode},
            {visuals.shade_edge_color, SFMESH_VIS_set_shade_edge_color},
            {visuals.shrink_percent, SFMESH_VIS_set_shrink_percent},
            {visuals.normals, SFMESH_VIS_set_normals},
            {visuals.normals_color, SFMESH_VIS_set_normals_color},
        };
        // Up to six stores: a failure takes back the settings made before
        // it (a refused value answers its code with the model as before).
        return kx::edit_with_tail([&] {
            int status = 0;
            for (const Setting& s : settings) {
                // The first refused value ends the loop. If the shade mode is refused, the four
                // settings after it are not tried and the colour set before it is taken back.
                if (status != 0) break;
                // A member holding KX_SF_VISUALS_UNCHANGED is passed over, so a caller can change
                // the shrink percentage alone by giving that value to the other five.
                if (s.value != KX_SF_VISUALS_UNCHANGED) status = s.set(display, s.value);
            }
            return status;
        });
    });
}
