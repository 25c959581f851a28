// Redefinitions of sheet features: the feature's data read from the host,
// the caller's changes put in, and the host's feature rebuilt from them,
// under an unnamed mark.
#include <cstring>
#include <string_view>

#include "host/apps/modeling/freeform/sheets.h"
#include "host/base/services/memory.h"
#include "host/model/feature/feature.h"
#include "kx_codes.h"
#include "kx_modl_redefine_sheet.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_feature_ask.h"

namespace km = kx::modl;

namespace {

constexpr std::size_t kOffsetChars = THICKEN_SHEET_TEXT - 1;

bool fits(const char* text) { return !text || std::strlen(text) <= kOffsetChars; }

bool of_type(tag feature, std::string_view type) {
    const kx::host_ptr<char> t(FREC_ask_feature_type(feature));
    return t && std::string_view(t.get()) == type;
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_redefine_thicken_sheet(tag feature, const char* first_offset, const char* second_offset,
                                         tag new_sheet, int new_boolean) {
    return km::edit_frame(
        km::kPrimitiveFrame,
        [&] { return kx::check({{feature != NULL_TAG, 1}, {fits(first_offset), 2}, {fits(second_offset), 3}}); },
        [&]() -> int {
            if (km::not_a_feature(feature) || !of_type(feature, "THICKEN_SHEET")) return KX_MODL_ERR_NOT_A_FEATURE;
            THICKEN_SHEET_rec_t data{};
            std::strcpy(data.first_offset, "0.1");
            std::strcpy(data.second_offset, "0.0");
            data.tolerance = 0.001;
            THICKEN_SHEET_get_data(feature, &data);
            if (new_sheet != NULL_TAG) data.sheet = new_sheet;
            if (new_boolean != 0) data.boolean_type = new_boolean;
            if (first_offset && *first_offset) std::strcpy(data.first_offset, first_offset);
            if (second_offset && *second_offset) std::strcpy(data.second_offset, second_offset);
            return THICKEN_SHEET_reconstruct(feature, &data);
        });
}

}  // extern "C"
