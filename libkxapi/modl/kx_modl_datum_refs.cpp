// The reference query of the relative datums and their construction tables.
#include "libkxapi/modl/kx_modl_datum_refs.h"

#include <algorithm>

#include "host/model/feature/feature.h"
#include "host/model/feature/feature_parms.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/base/services/objects.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_query.h"

namespace kx::modl::datum {

// clang-format off
const Table kAxisTable = {
    0, 0, 1, 0, 0, 2, 2, 2, 0,
    0, 3, 0, 0, 0, 0, 0, 0, 5,
    1, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 4, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 5, 0, 0, 0, 0, 0, 0, 0,
};
// Symmetric, like the axis table, so the order of the two references does not change the
// construction: first 1 and second 3 reads index 1 * 9 + 3 = 12, first 3 and second 1 reads 28,
// and both hold 2. An entry changed on one side of the diagonal needs the same change on the
// other.
const Table kPlaneTable = {
    0,   0,   0,   300, 0,   301, 301, 401, 0,
    0,   100, 11,  2,   10,  15,  15,  15,  250,
    0,   11,  1,   101, 5,   6,   0,   0,   0,
    300, 2,   101, 9,   102, 103, 103, 103, 0,
    0,   10,  5,   102, 4,   3,   0,   0,   0,
    301, 15,  6,   103, 3,   16,  16,  16,  0,
    301, 15,  0,   103, 0,   16,  16,  16,  0,
    401, 15,  0,   103, 0,   16,  16,  0,   0,
    0,   250, 0,   0,   0,   0,   0,   0,   0,
};
// clang-format on

int references(int count, const tag objects[], const int types[], DATUM_reference_t refs[DATUM_MAX_REFS],
               int constraints[DATUM_MAX_REFS]) {
    // One counter is handed to each lookup and must end equal to count; a count of 0 skips the
    // loop and succeeds.
    int found = 0;
    for (int i = 0; i < count; ++i) {
        // A type of 5 is stored as constraint 5 and looked up as 2. For types up to 2 the entry
        // goes on as the caller left it, so the caller fills the array beforehand.
        if (types[i] > 2) constraints[i] = types[i];
        if (int st = kx_get_datum_reference(objects[i], std::min(types[i], 2), constraints[i], &refs[i], &found))
            return st;
    }
    return found == count ? 0 : KX_MODL_ERR_NO_DATUM_REFERENCE;
}

int check_datum(tag feature, int type) {
    // The order matters: the entity store and the feature test are asked only about a tag that
    // resolves to a pointer.
    if (feature == NULL_TAG || !TAG_ask_pointer_of_tag(feature) || es0022_(&feature) != 3 ||
        !kx::modl::is_feature(feature))
        return KX_MODL_ERR_NO_OBJECT_DATA;
    if (FPARMS_ask_datum_of_frec(feature, type) == 0 || DATUM_ask_sense(feature) < 0) return KX_MODL_ERR_WRONG_OBJECT;
    return 0;
}

int reverse(tag feature, int type) {
    const bool axis = type == HOST_TYPE_DATUM_AXIS;
    const EditFrame f{.mark = axis ? marks::kReverseDatumAxis : marks::kNone, .to_mark = axis};
    return edit_frame(
        f, [] { return 0; },
        [&] {
            // Checked inside the edit, before the sense is touched, so a refused feature is
            // neither changed nor logged.
            if (int st = check_datum(feature, type)) return st;
            // Only planes are asked whether they are absolute; an axis goes straight to the flip.
            if (!axis && DATUM_is_absolute_dplane(feature)) {
                DATUM_reverse_absolute_dplane(feature);
            } else {
                DATUM_set_sense(feature, DATUM_ask_sense(feature) == 1 ? 2 : 1);
            }
            if (axis) UPDATE_log_object_to_update(feature);
            else UPDATE_log_object_changed(feature);
            return 0;
        });
}

int is_reversed(tag feature, int type, logical* reversed) {
    // Cleared ahead of the frame, so a refused feature also reads as not reversed.
    if (reversed) *reversed = 0;
    return kx::frame(
        kx::no_frame, [] { return 0; },
        [&] {
            // The datum's checks first; a missing output after them.
            if (int st = check_datum(feature, type)) return st;
            if (int st = kx::check({{reversed, 2}})) return st;
            *reversed = DATUM_ask_sense(feature) == 2 ? 1 : 0;
            return 0;
        });
}

}  // namespace kx::modl::datum
