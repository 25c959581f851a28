// The VKI tetrahedral mesher, a plug-in library of the host (libvkimtk.so in
// the host's plug-in directory). Loaded by name (LDR_load_image), its entry
// routine registers the mesher of the "VKI_TET" recipes; the meshing itself
// is the host's tetrahedral mesher. The library links no host of its own:
// its references bind, when it is loaded, to the host of the process that
// loads it, so that both see one host state.
#include "host/apps/analysis/sf_plugin.h"

namespace {

int vki_mesh_recipe(unsigned int recipe) { return SF_PLUGIN_run_host_mesher(recipe); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int kx_plugin_register(void) {
    return SF_PLUGIN_register_mesher(SF_PLUGIN_VKI_MESHER, vki_mesh_recipe);
}
