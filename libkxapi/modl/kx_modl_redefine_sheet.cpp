// Redefinitions of sheet features: the feature's data read from the host,
// the caller's changes put in, and the host's feature rebuilt from them,
// under an unnamed mark.
#include <cstring>
#include <string_view>
#include <vector>

#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/apps/modeling/freeform/sheets.h"
#include "host/apps/modeling/redefine/redefine_refs.h"
#include "host/apps/modeling/sets/mirror_sets.h"
#include "host/kernel/bsurf/bsurf.h"
#include "host/numeric/tolerances.h"
#include "host/base/services/memory.h"
#include "host/model/feature/feature.h"
#include "kx_codes.h"
#include "kx_modl_redefine_sheet.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_feature_ask.h"
#include "libkxapi/modl/kx_modl_profile.h"

namespace km = kx::modl;

namespace {

// Edits sheet features in three ways: the strings of a skin-type feature are changed, the base
// face of an offset is swapped, or the texts, sheet and boolean type of a thickened sheet are
// replaced. The entry points share one path: km::edit_frame runs the work, the feature's type name
// is checked through of_type, stored data is read, and a last host call changes the feature.
// Refusals come before that call, so a refused request leaves the feature as it was.
constexpr std::size_t kOffsetChars = THICKEN_SHEET_TEXT - 1;

// Null passes because it means that the stored text stays. The limit keeps one character free for
// the terminator that the later strcpy writes.
bool fits(const char* text) { return !text || std::strlen(text) <= kOffsetChars; }

// The host's type string is held by host_ptr, so it is given back on return; a null string counts
// as no match.
bool of_type(tag feature, std::string_view type) {
    const kx::host_ptr<char> t(FREC_ask_feature_type(feature));
    return t && std::string_view(t.get()) == type;
}

// A raised 820519 (a string index past the end) is answered as 875011.
constexpr int kRaisedPastEnd = 820519;

// The checks of the skin kind (the set is the one used after them); 0 or
// the refusal.
int check_kind(int kind, int action, int n_primary, int n_cross, const int* params, int& set) {
    // The set is both read and written: curve meshes and sweeps keep the caller's set and refuse
    // one outside 1 to 2, while the other kinds overwrite it with 1.
    switch (kind) {
    case SKIN_KIND_CURVE_MESH:
        if (set < 1 || set > 2) return KX_MODL_ERR_STRING_SET;
        if (set == 1 && n_primary == 2 && action == 1) return KX_MODL_ERR_MESH_PRIMARY_INSERT;
        if (set == 2 && n_cross == 2 && action == 1) return KX_MODL_ERR_MESH_CROSS_INSERT;
        return 0;
    case SKIN_KIND_RULED:
        set = 1;
        if (n_primary == 2 && action == 1) return KX_MODL_ERR_RULED_PRIMARY_INSERT;
        if (n_primary == 2 && action == 0) return KX_MODL_ERR_RULED_PRIMARY_REPLACE;
        return 0;
    case SKIN_KIND_SWEEP:
        // The count is tested before the set, so three cross strings with action 0 are refused
        // whichever set was given.
        if (n_cross == 3 && action == 0) return KX_MODL_ERR_SWEEP_CROSS_REPLACE;
        if (set < 1 || set > 2) return KX_MODL_ERR_STRING_SET;
        return 0;
    case SKIN_KIND_THRU_CURVES: {
        set = 1;
        int most = 0, fewest = 0;
        SKIN_ask_max_min_rows(kind, params, &most, &fewest);
        // Both conditions must hold for the refusal: with a minimum of 2 rows and two primary
        // strings, action 1 is refused and action 0 passes.
        return fewest == n_primary && action == 1 ? KX_MODL_ERR_THRU_CURVES_MIN_ROWS : 0;
    }
    default: set = 1; return 0;
    }
}

int replace_strings(tag feature, int action, string_list* strings, int set, int index) {
    if (km::not_a_feature(feature) ||
        !(of_type(feature, "SKIN") || of_type(feature, "THRU_CURVE") || of_type(feature, "THRU_CURVE_MESH")))
        return KX_MODL_ERR_NOT_A_FEATURE;
    if (action < 0 || action > 2) return KX_MODL_ERR_VALUE_OUT_OF_RANGE;
    if (action == 0 && index < 0) return KX_MODL_ERR_NEGATIVE_INDEX;
    // Action 0 takes an index from 0, the other two from 1: index 0 passes with action 0 and is
    // refused with action 2.
    if (action != 0 && index < 1) return KX_MODL_ERR_NEGATIVE_ARC_LENGTH;
    const double tolerances[3] = {srfc1_[0], srfc1_[1], srfc1_[0]};
    const int kind = SKIN_ask_skin_kind(feature);
    int n_primary = 0, n_cross = 0, objects = 0;
    SKIN_ask_string_size(feature, SKIN_SET_FIRST, &n_primary, &objects);
    SKIN_ask_string_size(feature, SKIN_SET_SECOND, &n_cross, &objects);
    std::vector<int> params(static_cast<std::size_t>(SKIN_ask_param_size(kind)));
    // The stored parameters are read only when the kind's size is exactly SKIN_N_PARAMS; otherwise
    // that many zeros stand in, so check_kind gets a full array either way.
    if (params.size() == SKIN_N_PARAMS) SKIN_ask_params(feature, params.data());
    else params.assign(SKIN_N_PARAMS, 0);
    if (int code = check_kind(kind, action, n_primary, n_cross, params.data(), set)) return code;
    // A record of strings whose arrays are missing, once the feature and
    // the action have answered.
    if (strings && strings->count > 0 && !(strings->per_string && strings->dir && strings->objects))
        return kx::param(3);
    const km::HeldProfile profile;
    int failure = 0;
    // Action 1 skips the strings and goes to the edit with the profile as it was created; actions
    // 0 and 2 need strings that the host accepts.
    if (action != 1) {
        if (!strings) failure = 1;
        else {
            // A sweep's sets are validated the other way round.
            const int checked = kind == SKIN_KIND_SWEEP ? 3 - set : set;
            const CMP_strings_t host{strings->count, strings->per_string, strings->dir, strings->objects};
            // A sweep's set 1 is validated as 2 and its set 2 as 1, but the edit below still gets
            // the set unswapped.
            CMP_validate_strings(0, checked, kind, 0, &host, tolerances, profile.id, &failure);
        }
        if (failure != 0) return KX_MODL_ERR_STRINGS_INVALID;
    }
    SKIN_edit_strings_no_update(feature, tolerances, action, index, profile.id, set, &failure);
    return failure != 0 ? KX_MODL_ERR_STRING_EDIT_FAILED : 0;
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_replace_feat_strings(tag feature, int action, string_list* strings, int set, int index) {
    const int code = km::edit_frame(km::kPrimitiveFrame, [] { return 0; },
                                    [&] { return replace_strings(feature, action, strings, set, index); });
    return code == kRaisedPastEnd ? KX_MODL_ERR_PAST_END : code;
}

KXAPI int KX_MODL_change_offset_base_face(tag feature, tag face) {
    return km::edit_frame(
        km::kPrimitiveFrame, [] { return 0; },
        [&]() -> int {
            // A null feature is no offset feature, a null face no face of
            // the kernel.
            if (km::not_a_feature(feature) || !of_type(feature, "SS")) return KX_MODL_ERR_NOT_A_FEATURE;
            SS_offset_data_t data{};
            get_ssoffset_data(feature, &data);
            // The kernel face of the face; a kernel failure is a face of none.
            int surface = 0, found = 0;
            // A frame of its own turns a host error of the lookup into a failed status, so it
            // gives the same refusal as a face without a surface instead of ending the outer call.
            const int failed = kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [&] {
                found = j7043(face, &surface);
                return 0;
            });
            if (failed != 0 || found == 0 || surface == 0) return KX_MODL_ERR_NOT_GROOVE_FACE;
            const unsigned int fref = MOD_UI_ask_fref_of_disp_entity(face);
            if (fref == 0) return KX_MODL_ERR_NOT_GROOVE_FACE;
            if (!MODL_check_eid_time_stamp(feature, face, 0)) return KX_CURVE_ERR_BRIDGE_ORDER;
            // The host logs the feature for the next update.
            return SS_edt_ssoffset_replace_fref(feature, data.fref, fref);
        });
}

KXAPI int KX_MODL_redefine_thicken_sheet(tag feature, const char* first_offset, const char* second_offset,
                                         tag new_sheet, int new_boolean) {
    return km::edit_frame(
        km::kPrimitiveFrame,
        [&] { return kx::check({{feature != NULL_TAG, 1}, {fits(first_offset), 2}, {fits(second_offset), 3}}); },
        [&]() -> int {
            if (km::not_a_feature(feature) || !of_type(feature, "THICKEN_SHEET")) return KX_MODL_ERR_NOT_A_FEATURE;
            THICKEN_SHEET_rec_t data{};
            // These values are laid down before the read, so a field that the read leaves alone
            // still holds a text or a tolerance.
            std::strcpy(data.first_offset, "0.1");
            std::strcpy(data.second_offset, "0.0");
            data.tolerance = 0.001;
            THICKEN_SHEET_get_data(feature, &data);
            if (new_sheet != NULL_TAG) data.sheet = new_sheet;
            if (new_boolean != 0) data.boolean_type = new_boolean;
            // Null and empty both keep the stored text: "0.25" with an empty second offset changes
            // the first alone.
            if (first_offset && *first_offset) std::strcpy(data.first_offset, first_offset);
            if (second_offset && *second_offset) std::strcpy(data.second_offset, second_offset);
            return THICKEN_SHEET_reconstruct(feature, &data);
        });
}

}  // extern "C"
