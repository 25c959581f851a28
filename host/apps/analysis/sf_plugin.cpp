// Meshers of plug-in libraries (sf_plugin.h): their registry, the MSC plane
// and VKI tetrahedral recipes they mesh, and the default 3-D library.
#include "host/apps/analysis/sf_plugin.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "host/apps/analysis/sf_ansys.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

namespace {

// Keeps a table of mesh routines by name and turns a caller's record and object list into a host
// mesh recipe that names the routine to mesh it. Creation checks the record, looks for the
// routine, picks an element type of the current language and stores the record's bytes in the
// recipe. An update checks that the recipe bears the expected name, then calls the routine with
// the recipe's tag; such a routine can hand the work back through SF_PLUGIN_run_host_mesher. A
// routine must therefore be registered before recipes of its name are created or updated.
constexpr const char* kPluginModule = "sf_plugin";
constexpr int kVkiKind = 2;
constexpr int kVkiUniformSizing = 1;

// The key is the same name that a recipe carries in its spec, which is how an update finds the
// routine again. An empty selected_3d means that no library was selected.
struct PluginMeshers {
    std::map<std::string, SF_PLUGIN_mesher_t> meshers;
    std::string selected_3d;
};
PluginMeshers& plugin_meshers() { return host::service_state<PluginMeshers>("plug-in meshers"); }
// Evaluated for its side effect: the state object is asked for while the library's statics are
// initialised, before a first call needs it.
const bool plugin_meshers_registered = (plugin_meshers(), true);

// The caller passes its own __LINE__, so the error points at the entry that got the null pointer
// and not at this helper.
void plugin_need(const void* p, int line) {
    if (!p) ERROR_raise(kPluginModule, line, HOST_ERR_NULL_ARGUMENT, "A null pointer was given");
}

// The name must not be null, because the map lookup builds a std::string from it. An unknown name
// gives null and adds no entry, as operator[] would.
SF_PLUGIN_mesher_t registered_mesher(const char* name) {
    const auto it = plugin_meshers().meshers.find(name);
    return it == plugin_meshers().meshers.end() ? nullptr : it->second;
}

// The mesher of the name, or the raised code that says its library is not
// loaded.
SF_PLUGIN_mesher_t loaded_mesher(const char* name, int not_loaded, int line) {
    SF_PLUGIN_mesher_t mesh = registered_mesher(name);
    // The wording follows the code: whatever is not the VKI code is reported as the MSC library,
    // so a further mesher needs a text of its own here.
    if (!mesh)
        ERROR_raise(kPluginModule, line, not_loaded, "%s",
                    not_loaded == SF_PLUGIN_ERR_VKI_NOT_LOADED
                        ? "The VKI tetrahedral mesher's plug-in library is not loaded"
                        : "The MSC plane mesher's plug-in library is not loaded");
    return mesh;
}

// The object is a face (dimension 2) or a solid body (3) of the host.
bool plugin_object_of_kind(unsigned int object, int dimension) {
    const host::objects::Object* o = host::objects::find(object);
    // An object can still be found when it is no longer alive, so being found is not enough.
    if (!o || !o->alive || o->type != HOST_TYPE_SOLID) return false;
    return o->subtype == (dimension == 2 ? HOST_SUBTYPE_FACE : HOST_SUBTYPE_BODY);
}

// One fitting object is enough. The creators then keep the whole list as the recipe's geometry,
// including objects of other kinds.
bool plugin_any_of_kind(int count, const unsigned int* objects, int dimension) {
    if (count < 1 || !objects) return false;
    for (int i = 0; i < count; ++i)
        if (plugin_object_of_kind(objects[i], dimension)) return true;
    return false;
}

// The current language's element type of the dimension and nodes, with its
// descriptor; raises when it has none.
void plugin_element_type(int dimension, int nodes, host::analysis::RecipeSpec& spec, int line) {
    int type = 0;
    int n = 0;
    SFOM_LANG_elm_desc_t* defs = nullptr;
    const int st = SFOM_LANG_ask_elm_defns(SFOM_LANG_CURRENT, dimension, &type, nodes, nullptr, &n, &defs);
    // The first definition is taken when there are several; 0 stands for none. It is copied out
    // here because the array is freed on the next line.
    const SFOM_LANG_elm_desc_t descriptor = (st == 0 && n > 0 && defs) ? defs[0] : 0;
    // Freed before the checks below, since a raise leaves the function and would leak the array.
    SM_free(defs);
    if (st != 0) ERROR_raise(kPluginModule, line, st, "The current language's element types are not known");
    if (descriptor == 0)
        ERROR_raise(kPluginModule, line, SF_PLUGIN_ERR_NO_ELEMENT,
                    "The current language has no element type the plug-in mesher makes");
    // The spec is written only after both checks, so a raise leaves it as the caller had it.
    spec.element_type = type;
    spec.dimension = dimension;
    spec.element_descriptor = descriptor;
}

// The recipe's spec when a mesher of the name made it.
const host::analysis::RecipeSpec& plugin_recipe(unsigned int recipe, const char* mesher, int line) {
    const host::analysis::RecipeSpec* spec = host::analysis::recipe_spec(recipe);
    if (!spec) ERROR_raise(kPluginModule, line, SF_MESH_ERR_NOT_RECIPE, "The object is no mesh recipe");
    if (spec->mesher != mesher)
        ERROR_raise(kPluginModule, line, SF_PLUGIN_ERR_OTHER_MESHER,
                    "The mesh recipe was not made by the plug-in mesher");
    return *spec;
}

}  // namespace

int SF_PLUGIN_register_mesher(const char* name, SF_PLUGIN_mesher_t mesh) {
    auto call = HOST_ENTRY_TEXT(name);
    int status;
    if (call.status(status)) return status;
    // Null and empty are tested before strlen reads the name. A refused registration comes back as
    // a code, not as a raise.
    if (!name || !*name || std::strlen(name) > SF_PLUGIN_NAME_MAX || !mesh) return SF_PLUGIN_ERR_BAD_MESHER;
    plugin_meshers().meshers[name] = mesh;
    return 0;
}

int SF_PLUGIN_ask_mesher_registered(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the mesher's name");
    return registered_mesher(name) ? 1 : 0;
}

// This is the way back from a registered routine into the host. It does not look at the recipe's
// mesher name, so routines of different names can share it.
int SF_PLUGIN_run_host_mesher(unsigned int recipe) {
    auto call = HOST_ENTRY(recipe);
    int status;
    if (call.status(status)) return status;
    if (!host::analysis::recipe_spec(recipe))
        ERROR_raise(kPluginModule, __LINE__, SF_MESH_ERR_NOT_RECIPE, "The object is no mesh recipe");
    (void)host::analysis::update_mesh(recipe);
    return 0;
}

// The arguments, the library and the record are checked before the objects: a missing library
// raises even for an empty list, for which the answer would otherwise be 0.
unsigned int SF_ATM2D_create_mesh_recipe(const SF_ATM2D_parms_t* parms, int a, int b, int count,
                                         const unsigned int* objects) {
    auto call = HOST_ENTRY(count, a, b);
    plugin_need(parms, __LINE__);
    if (a != 0 || b != 0) ERROR_raise(kPluginModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "Reserved arguments must be 0");
    (void)loaded_mesher(SF_PLUGIN_MSC_MESHER, SF_PLUGIN_ERR_MSC_NOT_LOADED, __LINE__);
    if (!std::isfinite(parms->element_size) || parms->element_size <= 0 ||
        (parms->element_sides != 3 && parms->element_sides != 4))
        ERROR_raise(kPluginModule, __LINE__, SF_PLUGIN_ERR_BAD_MSC_PARMS,
                    "The plane mesher needs a size above 0 and elements of 3 or 4 sides");
    if (!plugin_any_of_kind(count, objects, 2)) return 0;
    host::analysis::RecipeSpec spec;
    plugin_element_type(2, parms->element_sides, spec, __LINE__);
    spec.geometry.assign(objects, objects + count);
    spec.size = parms->element_size;
    spec.quadrilaterals = parms->element_sides == 4;
    spec.mesher = SF_PLUGIN_MSC_MESHER;
    // The whole record is kept as raw bytes, pad_12 included, so a change to the struct's layout
    // changes what recipes hold.
    spec.parms.assign(reinterpret_cast<const char*>(parms), sizeof *parms);
    return host::analysis::create_recipe(spec);
}

int SF_ATM2D_update_mesh(unsigned int recipe) {
    auto call = HOST_ENTRY(recipe);
    int status;
    if (call.status(status)) return status;
    (void)plugin_recipe(recipe, SF_PLUGIN_MSC_MESHER, __LINE__);
    // Nothing is caught here: a raise inside the routine passes on to the caller, and a returned
    // code becomes the answer.
    return loaded_mesher(SF_PLUGIN_MSC_MESHER, SF_PLUGIN_ERR_MSC_NOT_LOADED, __LINE__)(recipe);
}

unsigned int SFVKI_process_objects(int count, const unsigned int* objects, const SFVKI_parms_t* parms) {
    auto call = HOST_ENTRY(count);
    plugin_need(parms, __LINE__);
    (void)loaded_mesher(SF_PLUGIN_VKI_MESHER, SF_PLUGIN_ERR_VKI_NOT_LOADED, __LINE__);
    if (parms->kind != kVkiKind || !std::isfinite(parms->element_size) || parms->element_size <= 0 ||
        parms->sizing != kVkiUniformSizing || !std::isfinite(parms->growth_limit) || parms->growth_limit < 0 ||
        (parms->nodes_per_element != 4 && parms->nodes_per_element != 10))
        ERROR_raise(kPluginModule, __LINE__, SF_PLUGIN_ERR_BAD_VKI_PARMS,
                    "The VKI record needs kind 2, a size above 0, sizing 1, a growth limit of 0 or more and 4 or "
                    "10 nodes");
    if (!plugin_any_of_kind(count, objects, 3)) return 0;
    host::analysis::RecipeSpec spec;
    plugin_element_type(3, parms->nodes_per_element, spec, __LINE__);
    spec.geometry.assign(objects, objects + count);
    spec.size = parms->element_size;
    // 10 nodes ask for quadratic tetrahedra, 4 for linear ones; the same number chose the element
    // type above, so the two agree.
    spec.quadratic = parms->nodes_per_element == 10;
    spec.mesher = SF_PLUGIN_VKI_MESHER;
    spec.parms.assign(reinterpret_cast<const char*>(parms), sizeof *parms);
    return host::analysis::create_recipe(spec);
}

int SFVKI_update_mesh(unsigned int recipe) {
    auto call = HOST_ENTRY(recipe);
    int status;
    if (call.status(status)) return status;
    (void)plugin_recipe(recipe, SF_PLUGIN_VKI_MESHER, __LINE__);
    const SF_PLUGIN_mesher_t mesh = loaded_mesher(SF_PLUGIN_VKI_MESHER, SF_PLUGIN_ERR_VKI_NOT_LOADED, __LINE__);
    // Only the routine's own run is subject to this choice. The recipe and library checks above
    // have already raised, whether or not a handler is installed.
    if (host::analysis::atm_handlers() == 0) return mesh(recipe);
    int answer = 0;
    const int raised = host::caught([&] { answer = mesh(recipe); });
    // A raised code wins over the routine's answer, which is still 0 when the raise cut the call
    // short.
    return raised != 0 ? raised : answer;
}

const char* SFPPG_set_default_3d_library(int choice) {
    auto call = HOST_ENTRY(choice);
    if (choice != 0)
        ERROR_raise(kPluginModule, __LINE__, SF_PLUGIN_ERR_BAD_CHOICE, "No 3-D library is known by that choice");
    plugin_meshers().selected_3d = SF_PLUGIN_DEFAULT_3D_LIBRARY;
    return SF_PLUGIN_DEFAULT_3D_LIBRARY;
}

// The pointer leads into the service state's string, so it holds only until the selection changes
// or the state is reset; a caller that needs it longer copies it.
const char* SFPPG_ask_3d_library(void) {
    auto call = HOST_ENTRY();
    return plugin_meshers().selected_3d.c_str();
}
