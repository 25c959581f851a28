// Sheets thickened in one go: the sheets and thresholds checked here, the
// rest handed to the host's thicken service; and the free of its record.
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "host/apps/modeling/bodybuild/thicken_expert.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_modl_body_build.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

static_assert(sizeof(kx_modl_thicken_entry_t) == sizeof(SSW_thicken_entry_t) &&
                  sizeof(kx_modl_thicken_entry_t) == 40 && offsetof(kx_modl_thicken_entry_t, faces) == 8 &&
                  offsetof(kx_modl_thicken_entry_t, feature) == offsetof(SSW_thicken_entry_t, feature),
              "the caller's thicken record is the host's");
static_assert(sizeof(kx_modl_thicken_result_t) == sizeof(SSW_thicken_result_t));

constexpr double kZeroOffset = 1e-10;
constexpr double kLeastTolerance = 1e-7;

// The code of the first check the sheet fails, 0 when it passes.
int sheet_code(tag sheet) {
    if (!TAG_allocated_tag(sheet)) return KX_MODL_ERR_INVALID_FEATURE;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(sheet, &type, &subtype);
    if (type != HOST_TYPE_SOLID || subtype != HOST_SUBTYPE_BODY) return KX_MODL_ERR_NOT_A_BODY;
    if (RM_ask_sleep_state(sheet)) return KX_MODL_ERR_NO_KERNEL_ENTITY;
    int body_type = 0;
    ZQ_BODY_ask_type(ES_solid_ask_fermalith_tag(sheet), &body_type);
    return body_type == ZQ_BODY_SHEET ? 0 : KX_MODL_ERR_NOT_REVERSIBLE;
}

// The host's record until it is handed out: a host error on the way
// releases it through the library's holders.
struct HeldRecord {
    SSW_thicken_result_t r{0, nullptr};
    HeldRecord() = default;
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;
    ~HeldRecord() {
        if (!r.entries) return;
        for (int i = 0; i < r.count; ++i) kx::host_ptr<unsigned int> faces(r.entries[i].faces);
        kx::host_ptr<SSW_thicken_entry_t> entries(r.entries);
    }
    SSW_thicken_result_t take() { return std::exchange(r, SSW_thicken_result_t{0, nullptr}); }
};

}  // namespace

KXAPI int KX_MODL_thicken_sheet_expert(tag sheet, int n, tag* sheets, double first, double second, double tolerance,
                                       int boolean, tag target, int unite, int stop,
                                       kx_modl_thicken_result_t* result) {
    // No initialisation check. A sheet that cannot be thickened, or a host
    // error on the way, leaves the model as it was (the unnamed mark): the
    // record still tells which sheets failed and on what faces.
    return kx::frame(
        kx::no_check,
        [&] {
            if (result) *result = kx_modl_thicken_result_t{0, nullptr};
            // The sheets are checked in order up to the first that fails;
            // two zero offsets are refused whatever that found, and a count
            // or array of further sheets that cannot be read only after the
            // sheet before them has answered.
            int found = sheet_code(sheet);
            const bool readable = n == 0 || (n > 0 && sheets);
            for (int i = 0; found == 0 && readable && i < n; ++i) found = sheet_code(sheets[i]);
            if (std::fabs(first) <= kZeroOffset && std::fabs(second) <= kZeroOffset)
                return static_cast<int>(KX_MODL_ERR_THICKEN_OFFSET);
            if (found != 0) return found;
            if (n < 0) return kx::param(2);
            if (!readable) return kx::param(3);
            if (std::fabs(tolerance) <= kLeastTolerance) return static_cast<int>(KX_MODL_ERR_CURVE_POINTS);
            return 0;
        },
        [&] {
            HeldRecord made;
            const int st = kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr}, [&] {
                return SSW_thicken_sheet_expert(sheet, n, sheets, first, second, tolerance, boolean, target, unite, stop,
                                                result ? &made.r : nullptr);
            });
            const SSW_thicken_result_t out = made.take();
            if (st != 0)
                for (int i = 0; i < out.count; ++i) out.entries[i].feature = 0;
            if (result) *result = kx_modl_thicken_result_t{out.count, reinterpret_cast<kx_modl_thicken_entry_t*>(out.entries)};
            return st;
        });
}

KXAPI int KX_MODL_thicken_return_free(kx_modl_thicken_result_t* result) {
    return kx::frame(kx::no_check, [&] {
        if (!result) return 0;
        // The record is emptied first: a failure on the way leaves no
        // pointer to a block already freed.
        const kx_modl_thicken_result_t held = std::exchange(*result, kx_modl_thicken_result_t{0, nullptr});
        for (int i = 0; i < held.count; ++i) SM_free(held.entries[i].faces);
        SM_free(held.entries);
        return 0;
    });
}
