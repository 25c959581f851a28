// Offset midsurfaces: created from a solid at a distance, edited through
// their five values, recognised, and their thickness read. No analysis part
// is needed. Creation and edit are one step under an invisible mark: a
// failure leaves nothing behind.
#include <cstdio>
#include <string>

#include "host/apps/analysis/sf_midsrf_offset.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "kx_sf_idealize.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

// The distance as the feature's formula: every digit the double holds.
std::string omid_distance_text(double distance) {
    // Seventeen significant digits are enough to read back the same double: 0.1 becomes
    // 0.10000000000000001. The longest finite result has 24 characters, as in
    // -1.7976931348623157e+308, so 64 bytes leave ample room.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", distance);
    return text;
}

}  // namespace

KXAPI int KX_SF_create_offset_midsrf(tag solid, double distance, double limit, tag* midsurface) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!midsurface) return kx::param(4);
        *midsurface = NULL_TAG;
        if (solid == NULL_TAG) return kx::sf::kNullTag;
        const std::string text = omid_distance_text(distance);
        tag made = NULL_TAG;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            EXTRACT_midsrf_record_t record{1, 0, limit};
            EXTRACT_midsrf_create(solid, text.c_str(), &record);
            // The creation call's outcome is read from the record: a feature of 0 means that
            // nothing was made.
            if (record.feature == 0) return KX_SF_ERR_MIDSURFACE_CREATE_FAILED;
            const tag body = SFMIDSRF_ask_sheet(record.feature);
            if (body == NULL_TAG) return KX_SF_ERR_MIDSURFACE_CREATE_FAILED;
            // For a live occurrence, the prototype supplies the colour and layer. The alive test
            // comes first, so the occurrence query is not made for a dead tag.
            const tag source =
                host::objects::is_alive(solid) && OCC_is_occurrence(solid) ? OCC_ask_prototype_of_occ(solid) : solid;
            EXTRACT_set_color_and_layer(body, source);
            made = body;
            return 0;
        });
        if (st == 0) *midsurface = made;
        return st;
    });
}

KXAPI int KX_SF_edit_offset_midsrf(double distance, double limit, int side, int keep_display, int update,
                                   tag* midsurface) {
    // This test stands before the frame because the tag is both input and output and is read
    // straight away inside.
    if (!midsurface || *midsurface == NULL_TAG) return kx::sf::kInvalidInput;
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!SFMIDSRF_is_midsrf_by_offset(*midsurface)) return KX_SF_ERR_MIDSURFACE_EDIT_FAILED;
        // The host edits this local copy and may put another tag in it. The caller's tag changes
        // only when the whole edit succeeded.
        tag now = *midsurface;
        const int st = kx::undo_bracket(0, nullptr, [&]() -> int {
            if (const int code = SFMIDSRF_edit_offset_midsrf(distance, limit, side, keep_display, update, &now))
                return code;
            // A host status of 0 with no body left still counts as a failure, which makes the
            // bracket take the edit back.
            return now == NULL_TAG ? KX_SF_ERR_MIDSURFACE_EDIT_FAILED : 0;
        });
        if (st == 0) *midsurface = now;
        return st;
    });
}

KXAPI int KX_SF_is_offset_midsrf(tag body, logical* is_offset) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!is_offset) return kx::param(2);
        *is_offset = SFMIDSRF_is_midsrf_by_offset(body) ? 1 : 0;
        return 0;
    });
}

KXAPI int KX_SF_ask_offset_midsrf_thickness(tag body, double* thickness) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!thickness) return kx::param(2);
        // A null body and a body without a root feature both end as feature 0, and so give the
        // same property-not-found answer.
        const tag feature = body == NULL_TAG ? 0 : SFMIDSRF_ask_root_feature(body);
        if (feature == 0) return KX_SF_ERR_PROPERTY_NOT_FOUND;
        // Read into a local, so the caller's thickness keeps its old value when the host reports
        // an error.
        double value = 0;
        if (const int code = SFMIDSRF_ask_thickness(feature, &value)) return code;
        *thickness = value;
        return 0;
    });
}
