// Plug-in mesher libraries: the six loaders, and the plane (MSC) and
// tetrahedral (VKI) meshes of the plug-in meshers, each made as one edit: a
// failure leaves no recipe, no mesh and no undo mark behind.
#include "kx_sf_plugin.h"

#include <cstddef>

#include "host/apps/analysis/sf_ansys.h"
#include "host/apps/analysis/sf_plugin.h"
#include "host/platform/system/loader.h"
#include "kx_codes.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

// Loads mesher libraries by name and runs two of the meshers. A loader only answers whether the
// host returned a library, and the mesh functions do not call the loaders themselves. Both mesh
// functions check their arguments, fill a zeroed host record from the caller's, then create and
// update a recipe inside a bracket. The mesh tag is written only after the update succeeded.
static_assert(offsetof(KX_SF_msc_parms_t, element_size) == offsetof(SF_ATM2D_parms_t, element_size) &&
                  offsetof(KX_SF_msc_parms_t, element_sides) == offsetof(SF_ATM2D_parms_t, element_sides) &&
                  sizeof(KX_SF_msc_parms_t) == sizeof(SF_ATM2D_parms_t),
              "the plane mesher's record must have the host's layout");
// The fixed byte positions tie the record to callers built against this layout, so a field
// inserted ahead of either one stops the build.
static_assert(offsetof(KX_SF_vki_parms_t, element_size) == 8 && offsetof(KX_SF_vki_parms_t, nodes_per_element) == 32,
              "the VKI record keeps the element size at byte 8 and the nodes at byte 32");

// The host's VKI record: kind 2 (tetrahedra), the caller's element size, a
// uniform sizing (1), a growth limit of 50 percent, the caller's nodes.
constexpr int kVkiTetrahedra = 2;
constexpr int kVkiUniformSizing = 1;
constexpr double kVkiGrowthLimit = 50.0;

// 0 when the host's loader handed back a library, 1 when not.
int load_plugin_library(const char* name) {
    return kx::frame(kx::no_frame, [&]() -> int { return LDR_load_image(name, 0) ? 0 : 1; });
}

// Cancels the tetrahedral mesher's handler however the VKI mesher leaves.
struct PluginAtmHandler {
    PluginAtmHandler() { SFATM_set_error_handler(); }
    ~PluginAtmHandler() { SFATM_cancel_error_handler(); }
    // A copy would cancel the same handler a second time when it is destroyed, so copying is ruled
    // out.
    PluginAtmHandler(const PluginAtmHandler&) = delete;
    PluginAtmHandler& operator=(const PluginAtmHandler&) = delete;
};

}  // namespace

KXAPI int KX_SF_load_vki_mesh_lib(void) { return load_plugin_library("vkimtk"); }
KXAPI int KX_SF_load_msc_mesh_lib(void) { return load_plugin_library("mscmtk"); }
KXAPI int KX_SF_load_ansys_mesh_lib(void) { return load_plugin_library("ansysmtk"); }
KXAPI int KX_SF_load_hypopt_lib(void) { return load_plugin_library("hyperopt"); }
KXAPI int KX_SF_load_adams_lib(void) { return load_plugin_library("adams"); }

// The library name is not fixed here: it is whatever SFPPG_set_default_3d_library returns for 0.
// The answer is again 0 for loaded and 1 for not.
KXAPI int KX_SF_load_vdm_lib(void) {
    return kx::frame(kx::no_frame, [&]() -> int { return LDR_load_image(SFPPG_set_default_3d_library(0), 0) ? 0 : 1; });
}

KXAPI int KX_SF_create_msc2d_mesh(int count, const tag* objects, const KX_SF_msc_parms_t* parms, tag* mesh) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!mesh) return kx::param(4);
        *mesh = NULL_TAG;
        // The geometry is checked before the parameters, so a call lacking both reports that there
        // is no geometry.
        if (count < 1 || !objects) return KX_SF_ERR_NO_GEOMETRY_TO_MESH;
        if (!parms) return kx::param(3);
        // Only the size and the number of sides are taken over, and every other field stays 0.
        SF_ATM2D_parms_t host_parms{};
        host_parms.element_size = parms->element_size;
        host_parms.element_sides = parms->element_sides;
        return kx::create_bracketed(1, mesh, [&]() -> int {
            const tag recipe = SF_ATM2D_create_mesh_recipe(&host_parms, 0, 0, count, objects);
            if (recipe == NULL_TAG) return KX_SF_ERR_ATM_NO_MESH;
            // A failing update hands its own status to the caller, whereas the tetrahedral mesher
            // below replaces it with one fixed code.
            if (const int st = SF_ATM2D_update_mesh(recipe)) return st;
            *mesh = recipe;
            return 0;
        });
    });
}

KXAPI int KX_SF_create_vki_tet_mesh(int count, const tag* objects, const KX_SF_vki_parms_t* parms, tag* mesh) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        if (!mesh) return kx::param(4);
        *mesh = NULL_TAG;
        if (count < 1 || !objects) return KX_SF_ERR_NO_GEOMETRY_TO_MESH;
        if (!parms) return kx::param(3);
        // The error table is set up before the handler is installed in the bracket below.
        SFATM_init_error_table();
        SFVKI_parms_t host_parms{};
        host_parms.kind = kVkiTetrahedra;
        host_parms.element_size = parms->element_size;
        host_parms.sizing = kVkiUniformSizing;
        host_parms.growth_limit = kVkiGrowthLimit;
        host_parms.nodes_per_element = parms->nodes_per_element;
        return kx::create_bracketed(1, mesh, [&]() -> int {
            // The handler lives inside the bracketed step, so it is cancelled on every return or
            // exception before the bracket gets control back.
            const PluginAtmHandler handler;
            const tag recipe = SFVKI_process_objects(count, objects, &host_parms);
            if (recipe == NULL_TAG) return KX_SF_ERR_ATM_NO_MESH;
            // Any nonzero update status becomes KX_SF_ERR_ATM_UPDATE_FAILED, so the host's own
            // number does not reach the caller.
            if (SFVKI_update_mesh(recipe) != 0) return KX_SF_ERR_ATM_UPDATE_FAILED;
            *mesh = recipe;
            return 0;
        });
    });
}
