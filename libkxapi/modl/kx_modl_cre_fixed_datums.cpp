// Datum axes and datum planes fixed at points and a normal.
#include <cmath>

#include "host/apps/modeling/datum/datum_features.h"
#include "host/numeric/linalg.h"
#include "kx_codes.h"
#include "kx_modl_datum_planes.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

namespace km = kx::modl;

// The checks below compare squared lengths with 1e-20, the square of this tolerance. A normal that
// passes them is therefore long enough for VEC3_unitize; change the two values together.
constexpr double kUnitTolerance = 1e-10;

// Needed besides the length tests, because a comparison with NaN is false and a NaN length would
// pass them.
bool finite(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

KXAPI int KX_MODL_create_fixed_daxis(const double first[3], const double second[3], tag* datum) {
    return km::edit_frame(
        km::kPrimitiveFrame,
        [&] {
            kx::clear(datum);
            // The points first, then their distance; a missing output after it.
            if (int st = kx::check({{first, 1}, {second, 2}})) return st;
            if (!finite(first) || !finite(second)) return static_cast<int>(KX_MODL_ERR_COINCIDENT_POINTS);
            const double d[3] = {second[0] - first[0], second[1] - first[1], second[2] - first[2]};
            // Squared distance, so no root is needed. Points 1e-11 apart give 1e-22 and are
            // refused; points 1e-9 apart give 1e-18 and pass.
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= 1e-20) return static_cast<int>(KX_MODL_ERR_COINCIDENT_POINTS);
            return kx::check({{datum, 3}});
        },
        [&] {
            unsigned int feature = 0;
            const int st = ABS_DAXIS_create_frec(first, second, &feature);
            // The output was cleared in the check and is filled only on success.
            if (st == 0) *datum = feature;
            return st;
        });
}

KXAPI int KX_MODL_create_fixed_dplane(const double point[3], const double normal[3], tag* datum) {
    return km::edit_frame(
        km::kPrimitiveFrame,
        [&] {
            kx::clear(datum);
            // The point and the normal first, then the normal's length; a
            // missing output after it.
            if (int st = kx::check({{point, 1}, {normal, 2}})) return st;
            // A point that is not finite is reported with the same code as a bad normal.
            if (!finite(point) || !finite(normal)) return static_cast<int>(KX_MODL_ERR_ZERO_NORMAL);
            if (normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2] <= 1e-20)
                return static_cast<int>(KX_MODL_ERR_ZERO_NORMAL);
            return kx::check({{datum, 3}});
        },
        [&] {
            double unit[3], magnitude = 0, orientation[9];
            // The caller's normal may have any length above the tolerance: (0, 0, 5) becomes (0,
            // 0, 1). The plane creator takes an orientation matrix, so one is built with this
            // vector as its Z axis.
            VEC3_unitize(normal, kUnitTolerance, &magnitude, unit);
            MTX3_init_z(unit, orientation);
            unsigned int feature = 0;
            const int st = ABS_DPLANE_create_frec(point, orientation, &feature);
            if (st == 0) *datum = feature;
            return st;
        });
}
