// The finite-element module's start, the work-part check and the family's
// shared steps (kx_sf_internal.h).
#include "kx_sf.h"

#include "host/apps/analysis/sf.h"
#include "host/base/services/error.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/kx_session.h"

namespace kx::sf {
namespace {

// Process-wide: the module ran through its start (never cleared but by a
// test's fresh process), and the band's texts are registered (a flag of its
// own, so that a start that failed after registering does not register the
// band again when the next call tries).
bool g_module_started = false;
bool g_band_registered = false;

const kx::session_member registered{"sf", 90, nullptr, [] {
                                        g_module_started = false;
                                        g_band_registered = false;
                                    }};

}  // namespace

int init_module() {
    return kx::frame(kx::no_check, [] {
        if (!g_module_started) {
            if (!g_band_registered) {
                kx::register_band(KX_BAND_FEM);
                g_band_registered = true;
            }
            SFEM_init_module();
            g_module_started = true;
        }
        return 0;
    });
}

int work_part_check() {
    return kx::frame(kx::no_check, [] {
        const int st = init_module();
        if (st == 0 && SFOM_exist_master(0) == 0) return kNotTessaly;
        return st;
    });
}

tag recipe_of(tag mesh_or_recipe, const char* module, int line) {
    if (mesh_or_recipe == NULL_TAG) ERROR_raise(module, line, kNullTag, "Null tag is not allowed.");
    if (ES_ask_entity_type(mesh_or_recipe) == HOST_TYPE_MESH) return SFOM_locate_mesh_recipe(mesh_or_recipe, 4);
    return mesh_or_recipe;
}

}  // namespace kx::sf

KXAPI int KX_SF__init_module(void) { return kx::guarded([] { return kx::sf::init_module(); }); }

KXAPI int KX_SF__is_work_part_tessaly(void) { return kx::guarded([] { return kx::sf::work_part_check(); }); }
