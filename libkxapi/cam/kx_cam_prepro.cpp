// The pre-processing module of manufacturing: its initialisation hook and
// the marking of a facetted model as a manufacturing model.
#include "kx_cam_prepro.h"

#include "host/apps/machining/cam_facets.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/mesh/facet.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"
#include "kx_core.h"
#include "kx_facet.h"
#include "libkxapi/cam/kx_cam_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"

namespace kx::cam {

int init_prepro_module() {
    register_band(KX_BAND_CAM_PREPRO);
    return 0;
}

namespace {

constexpr const char* kPreproModule = "kx_cam_prepro";
constexpr int kNotForCam = KX_CAM_PREPRO_ERR_INPUT_FACET_MODEL_NOT;  // 1930001
// The slack of the tolerance comparisons.
constexpr double kToleranceSlack = 1e-10;

// Raises 1930001 unless the condition holds.
void require_for_cam(bool condition, int line) {
    if (!condition) ERROR_raise(kPreproModule, line, kNotForCam, "Input Facet Model not valid for CAM.");
}

int mark_model_as_cam(tag model) {
    const tag root = CONTEXT_ask_root_part();
    double factors[2] = {1, 1};
    PART_ask_zr_scale_factors(root, factors);
    const double scale = factors[0];
    char up_to_date = 0;
    if (const int st = KX_FACET_is_model_up_to_date(model, &up_to_date)) return st;
    // Facets out of date with their solid describe a shape that is no
    // longer there: no manufacturing model, whatever their parameters.
    require_for_cam(up_to_date != 0, __LINE__);
    FACET_parms_t p{};
    FACET_ask_parms_of_topology(model, &p);
    // The model's run of integers: the facet service's record has one, its
    // precision; the rest of the run is 0 (cam_facets.h).
    FACET_parms_t d{};
    CAMFACETS_ask_default_parms(&d, p.tolerance_1_distance, p.precision_kind, 0, 0, 0, 0, 0);
    require_for_cam(p.limit_count == 3, __LINE__);
    require_for_cam(p.tolerance_1_set != 0, __LINE__);
    require_for_cam(p.tolerance_2_set != 0, __LINE__);
    require_for_cam(p.option_1 != 0, __LINE__);
    require_for_cam(p.option_2 != 0, __LINE__);
    require_for_cam(p.option_3 != 0, __LINE__);
    require_for_cam(p.tolerance_1_distance - kToleranceSlack <= scale * d.tolerance_1_distance, __LINE__);
    require_for_cam(p.tolerance_2_distance - kToleranceSlack <= scale * d.tolerance_2_distance, __LINE__);
    require_for_cam(p.tolerance_1_angle - kToleranceSlack <= d.tolerance_1_angle, __LINE__);
    require_for_cam(p.tolerance_2_angle - kToleranceSlack <= d.tolerance_2_angle, __LINE__);
    CAMFACETS_mark_facets_as_cam(model, 1);
    return 0;
}

}  // namespace
}  // namespace kx::cam

KXAPI int KX_CAM_PREPRO_init_module(void) {
    return kx::guarded([] { return kx::cam::init_prepro_module(); });
}

KXAPI int KX_CAM_PREPRO_mark_model_as_cam(tag model) {
    return kx::frame([&] { return kx::cam::mark_model_as_cam(model); });
}
