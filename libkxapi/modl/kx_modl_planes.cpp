// Plain infinite planes: created, asked and edited.
#include <cmath>

#include "host/apps/modeling/datum/datum_features.h"
#include "host/base/services/error.h"
#include "host/model/feature/profiles.h"
#include "host/numeric/linalg.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_modl_datum_planes.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

namespace km = kx::modl;

constexpr const char* kModule = "kx_modl_planes";
// Modes for regenerate_after_edit, which takes them by address; hence the local copies at the
// calls.
constexpr int kAfterCreate = 1;
constexpr int kAfterEdit = 2;

// Compares the squared length, so the limit 1e-20 means a length of 1e-10: (0, 0, 1e-11) gives
// 1e-22 and is refused. NaN, infinity and components whose squares overflow, such as 1e200, are
// refused as well.
bool zero_normal(const double n[3]) {
    const double s = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    return !std::isfinite(s) || s <= 1e-20;
}

// Raises instead of returning a code, so in its callers the lines that follow run only for a
// plane.
void need_plane(tag plane) {
    if (plane == NULL_TAG || RM_ask_entity_type(plane) != HOST_TYPE_PLANE)
        ERROR_raise(kModule, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "");
}

}  // namespace

KXAPI int KX_MODL_create_plane(const double origin[3], const double normal[3], tag* plane) {
    return km::edit_frame(
        km::kPrimitiveFrame,
        [&] {
            kx::clear(plane);
            if (int st = kx::check({{origin, 1}, {normal, 2}, {plane, 3}})) return st;
            // One sum tests all three coordinates, since a NaN or infinite one makes it
            // non-finite. A bad origin gets the same code as a zero normal.
            return zero_normal(normal) || !std::isfinite(origin[0] + origin[1] + origin[2])
                       ? static_cast<int>(KX_MODL_ERR_ZERO_NORMAL)
                       : 0;
        },
        [&] {
            double orientation[9];
            // The host makes a plane from an origin and a 3 by 3 orientation, so a matrix is built
            // from the normal first.
            MTX3_init_z(normal, orientation);
            unsigned int made = 0;
            ES_create_plane(origin, orientation, &made);
            int mode = kAfterCreate;
            tag object = made;
            regenerate_after_edit(&mode, &object);
            *plane = made;
            return 0;
        });
}

KXAPI int KX_MODL_ask_plane(tag plane, double origin[3], double normal[3]) {
    return km::edit_frame(
        km::kPrimitiveFrame, [] { return 0; },
        [&] {
            // The object's type first; the outputs after it.
            need_plane(plane);
            if (int st = kx::check({{origin, 2}, {normal, 3}})) return st;
            // Origin in the first three values, normal in the last three; the edit below packs its
            // values in the same order.
            double data[6];
            ES_ask_plane_data(plane, data);
            for (int i = 0; i < 3; ++i) {
                origin[i] = data[i];
                normal[i] = data[3 + i];
            }
            return 0;
        });
}

KXAPI int KX_MODL_edit_plane(tag plane, const double origin[3], const double normal[3]) {
    return km::edit_frame(
        km::kPrimitiveFrame, [] { return 0; },
        [&] {
            // The object's type first; the origin and the normal after it.
            need_plane(plane);
            if (int st = kx::check({{origin, 2}, {normal, 3}})) return st;
            // The same test as at creation, but raised because it runs in the body, after the type
            // check.
            if (zero_normal(normal) || !std::isfinite(origin[0] + origin[1] + origin[2]))
                ERROR_raise(kModule, __LINE__, KX_MODL_ERR_ZERO_NORMAL, "");
            const double values[6] = {origin[0], origin[1], origin[2], normal[0], normal[1], normal[2]};
            const unsigned int object = plane;
            es4620_(&object, values);
            int mode = kAfterEdit;
            tag edited = plane;
            // Runs after the new values are stored, so that it works from the edited plane.
            regenerate_after_edit(&mode, &edited);
            return 0;
        });
}
