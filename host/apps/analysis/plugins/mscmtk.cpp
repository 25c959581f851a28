// The MSC plane mesher, a plug-in library of the host (libmscmtk.so in the
// host's plug-in directory). Loaded by name (LDR_load_image), its entry
// routine registers the mesher of the "MSC_2D" recipes; the meshing itself
// is the host's shell mesher on faces. Like every plug-in, the library links
// no host of its own but binds to the one of the process that loads it.
#include "host/apps/analysis/sf_plugin.h"

namespace {

int msc_mesh_recipe(unsigned int recipe) { return SF_PLUGIN_run_host_mesher(recipe); }

}  // namespace

extern "C" __attribute__((visibility("default"))) int kx_plugin_register(void) {
    return SF_PLUGIN_register_mesher(SF_PLUGIN_MSC_MESHER, msc_mesh_recipe);
}
