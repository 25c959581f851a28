// Datum planes relative to other objects, and their reversal.
#include <cmath>
#include <utility>

#include "host/apps/modeling/datum/datum_features.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/feature_parms.h"
#include "host/store/entities/entity_types.h"
#include "kx_codes.h"
#include "kx_modl_datum_planes.h"
#include "libkxapi/modl/kx_modl_datum_refs.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

namespace km = kx::modl;
namespace kd = kx::modl::datum;

// Builds one or two datum planes from referenced objects, and reverses a plane or tells whether it
// is reversed. The references are resolved first; the kinds of the first two pick a construction,
// and planes_for turns that and the caller's selector into host selectors, with one host call for
// each plane. The creation runs in one edit frame while the new tags gather in locals, which reach
// the caller's arrays once the frame has answered 0. The two reversal calls go straight to the
// shared datum code.
constexpr km::EditFrame kPlaneFrame{};

// The planes a construction makes for the caller's selector: their count
// and the host's selectors (0 count: the selector is refused).
struct Planes {
    int count = 1;
    int selectors[2] = {0, 0};
};
// Construction 16 with selector 2 gives {2, {3, 4}}, so the caller's loop builds two planes with
// host selectors 3 and 4; selector 4 gives count 0 and is refused as parameter 4. Constructions 15
// and 103 take whatever selector comes, and the default hands it to the host unchanged.
Planes planes_for(int construction, int selector) {
    switch (construction) {
        case 15: return {2, {1, 2}};
        case 16:
            if (selector == 1) return {2, {1, 2}};
            if (selector == 2) return {2, {3, 4}};
            if (selector == 3) return {1, {5, 0}};
            return {0, {0, 0}};
        case 103:
            if (selector == 2) return {1, {3, 0}};
            if (selector == 3) return {1, {5, 0}};
            return {1, {1, 0}};
        default: return {1, {selector, 0}};
    }
}

// The distance of the point from a datum plane (feature): the point laid
// into the plane's X and Y axes through its point.
double distance_from(tag feature, const double point[3]) {
    const unsigned int plane = FPARMS_ask_datum_of_frec(feature, HOST_TYPE_DATUM_PLANE);
    double origin[3], m[9];
    DPLANE_ask_point(plane, origin);
    DPLANE_ask_matrix(plane, m);
    const double d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    // The first three entries of m serve as the X axis and the next three as the Y axis. With
    // origin (0,0,5), world X and Y as axes and the point (3,4,9), d is (3,4,4), x is 3, y is 4,
    // the foot is (3,4,5) and the distance is 4.
    const double x = d[0] * m[0] + d[1] * m[1] + d[2] * m[2];
    const double y = d[0] * m[3] + d[1] * m[4] + d[2] * m[5];
    const double foot[3] = {origin[0] + x * m[0] + y * m[3], origin[1] + x * m[1] + y * m[4],
                            origin[2] + x * m[2] + y * m[5]};
    return std::hypot(point[0] - foot[0], point[1] - foot[1], point[2] - foot[2]);
}

}  // namespace

KXAPI int KX_MODL_create_relative_dplane(int count, const tag objects[], const int types[], int selector,
                                         const double reference_point[3], double value, int side, int* n_planes,
                                         tag planes[2]) {
    int made = 0;
    tag out[2] = {NULL_TAG, NULL_TAG};
    const int st = km::edit_frame(
        kPlaneFrame,
        [&] {
            // Cleared before the checks, so a refused call leaves no stale tags behind. A null
            // planes is refused here, a null n_planes further down.
            if (n_planes) *n_planes = 0;
            if (planes) planes[0] = planes[1] = NULL_TAG;
            return kx::check({{count >= 1 && count <= DATUM_MAX_REFS, 1}, {objects, 2}, {types, 3}, {planes, 9}});
        },
        [&] {
            DATUM_reference_t refs[DATUM_MAX_REFS] = {};
            int constraints[DATUM_MAX_REFS] = {0, 0, 0};
            if (int code = kd::references(count, objects, types, refs, constraints)) return code;
            // The count is written once the references are known.
            if (int code = kx::check({{n_planes, 8}})) return code;
            const int construction =
                kd::construction(kd::kPlaneTable, refs[0].kind, count > 1 ? refs[1].kind : DATUM_REF_NONE);
            const Planes p = planes_for(construction, selector);
            if (p.count == 0) return kx::param(4);
            const int extra_250[2] = {selector, side};
            const int none[2] = {0, 0};
            const int* extra = construction == 250 ? extra_250 : none;
            for (int i = 0; i < p.count; ++i) {
                if (int code = ui_create_relative_dplane(count, refs, constraints, p.selectors[i],
                                                         kd::kPlaneTable.data(), value, side, extra))
                    return code;
                out[i] = CM_ask_eid_of_object(CM_GBL_ask_created_frec());
                ++made;
            }
            // Of two planes the one nearer the reference point comes first. On a tie, or without a
            // reference point, the host's order stays.
            if (made == 2 && reference_point &&
                distance_from(out[1], reference_point) < distance_from(out[0], reference_point))
                std::swap(out[0], out[1]);
            return 0;
        });
    // A failure rolled every plane of the call back: none is handed out.
    if (st == 0 && n_planes && planes) {
        *n_planes = made;
        planes[0] = out[0];
        planes[1] = out[1];
    }
    return st;
}

KXAPI int KX_MODL_reverse_datum_plane(tag datum) { return kd::reverse(datum, HOST_TYPE_DATUM_PLANE); }

KXAPI int KX_MODL_is_datum_plane_reversed(tag datum, logical* reversed) {
    return kd::is_reversed(datum, HOST_TYPE_DATUM_PLANE, reversed);
}
