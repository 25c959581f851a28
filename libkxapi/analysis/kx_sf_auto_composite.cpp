// Automatic compositing of a sheet body: the body and each limit of the
// record are checked in order (each failure raises its code with its text
// in this module), then the host joins the faces under an invisible mark.
#include <cstdio>

#include "host/apps/analysis/sf_composite.h"
#include "host/base/services/error.h"
#include "kx_sf_composite.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

constexpr const char* kAutoModule = "kx_sf_auto_composite";
constexpr double kAutoSlack = 1e-10;

[[noreturn]] void auto_refuse(int line, int code, const char* text) {
    char cut[133];
    std::snprintf(cut, sizeof cut, "%s", text);
    ERROR_raise(kAutoModule, line, code, "%s", cut);
    throw 0;  // not reached: ERROR_raise does not return
}

}  // namespace

KXAPI int KX_SF_perform_auto_compositing(tag sheet_body, const KX_SF_auto_composite_parms_t* parms) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!parms) return kx::param(2);
        if (sheet_body == NULL_TAG) auto_refuse(83, KX_SF_ERR_INVALID_TAG, "body_tag is NULL_TAG\n");
        if (!SF_body_is_sheet_body(sheet_body))
            auto_refuse(89, KX_SF_ERR_INVALID_TAG, "body_tag is not a sheet body tag.\n");
        const int bad = KX_SF_ERR_INVALID_INPUT;
        if (parms->min_edge_size < -kAutoSlack)
            auto_refuse(100, bad, "auto_parameters->min_edge size must be >= 0.0.\n");
        if (parms->sliver_factor < -kAutoSlack) auto_refuse(111, bad, "auto_parameters->sliver_factor must be >= 0.\n");
        if (parms->sliver_factor > 1.0 + kAutoSlack)
            auto_refuse(118, bad, "auto_parameters->sliver_factor must be <= 1.0.\n");
        if (parms->min_corner_angle < 0)
            auto_refuse(130, bad, "auto_parameters->min_corner_angle greater must be >= 0 (degrees).\n");
        if (parms->min_corner_angle > 90)
            auto_refuse(137, bad, "auto_parameters->sliver_factor must be <= than 90 (degrees).\n");
        if (parms->face_deviation_angle < 0)
            auto_refuse(149, bad, "auto_parameters->face_deviation_angle greater must be >= 0 (degrees).\n");
        if (parms->face_deviation_angle > 180)
            auto_refuse(156, bad, "auto_parameters->sliver_factor must be <= than 180 (degrees).\n");
        // The values just inside their limits by the slack reach the host
        // at the limit itself.
        const double edge = parms->min_edge_size < 0 ? 0 : parms->min_edge_size;
        const double sliver = parms->sliver_factor < 0 ? 0 : parms->sliver_factor > 1 ? 1 : parms->sliver_factor;
        return kx::edit_with_tail([&]() -> int {
            SFCOMP_AUTO_perform_autocompositing(sheet_body, edge, sliver, parms->min_corner_angle,
                                                parms->face_deviation_angle, parms->update_meshes);
            return 0;
        });
    });
}
