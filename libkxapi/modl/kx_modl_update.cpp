// The update's options and queries: how an update meets a failing feature,
// the update of every feature, the failure text of a feature, the
// out-of-date features of the work part and the undo data of the last
// update.
#include "kx_modl.h"
#include "kx_undo.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_feature_ask.h"
#include "libkxapi/modl/kx_modl_operation.h"
#include "libkxapi/modl/kx_modl_query.h"

#include "host/apps/modeling/udf/udf.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/update_control.h"
#include "host/store/parts/parts.h"

namespace {

// The caller's option and the host's default edit-and-update option.
constexpr int kHostOption[] = {UPDATE_EDU_STOP, UPDATE_EDU_STOP_ASK, 1024, 2048, 16384, 32768};
constexpr int kOptions = static_cast<int>(std::size(kHostOption));
constexpr const char* kUpdateAllMark = "update all features";

int option_of_host(int host) {
    for (int i = 0; i < kOptions; ++i)
        if (kHostOption[i] == host) return i;
    return 0;
}

}  // namespace

KXAPI int KX_MODL_set_update_fail_option(int option) {
    return kx::frame(kx::arm_first, [&] { return kx::check({{option >= 0 && option < kOptions, 1}}); },
                     [&] {
                         UPDATE_set_def_edu_option(kHostOption[option]);
                         return 0;
                     });
}

KXAPI int KX_MODL_ask_update_fail_option(int* option) {
    return kx::frame(kx::arm_first, [&] { return kx::check({{option, 1}}); },
                     [&] {
                         *option = option_of_host(UPDATE_ask_def_edu_option());
                         return 0;
                     });
}

// Every feature logged and the model updated under a mark of its own,
// which a failure rolls back to; the mark goes (with any set after it) in
// every case. No update without its mark: when none can be set, its code
// is the status and nothing is logged.
KXAPI int KX_MODL_update_all_features(void) {
    return kx::guarded([]() -> int {
        if (!kx::session_open()) return kx::kNotInitialized;
        // A pending update is the caller's to run first.
        if (!UPDATE_is_list_empty()) return KX_MODL_ERR_UPDATE_PENDING;
        const int st = kx::frame(kx::no_check, [&] {
            return kx::undo_bracket(
                kx::Bracket{.visibility = 1, .name = kUpdateAllMark, .to_mark = true, .need_mark = true}, [] {
                    if (int code = CM_update_log_all_features())
                        ERROR_raise("kx_modl_update", __LINE__, code, "Log features failed");
                    return kx::modl::update();
                });
        });
        if (st != 0) return st;
        return kx::frame(kx::no_check, [] { return CM_update_ask_update_status(); });
    });
}

KXAPI int KX_MODL_ask_update_error_message(tag feature, char** message) {
    return kx::frame(
        kx::arm_first,
        [&] {
            kx::clear(message);
            // The feature first; a missing output after it.
            if (int st = kx::modl::not_a_feature(feature)) return st;
            return kx::check({{message, 2}});
        },
        [&] {
            *message = kx::dup_string(FREC_ask_update_failure_message_of_frec(feature));
            return 0;
        });
}

KXAPI int KX_MODL_ask_out_of_date_features(tag** features, int* count) {
    return kx::frame(
        kx::arm_first,
        [&] {
            kx::clear(features, count);
            return kx::check({{features, 1}, {count, 2}});
        },
        [&] {
            const unsigned int part = PART_ask_cm_part_of_part(CONTEXT_ask_work_part());
            unsigned int* found = nullptr;
            FREC_ask_out_of_date_features_of_part(part, count, &found);
            *features = found;
            return 0;
        });
}

KXAPI int KX_MODL_ask_update_undo_feat(tag* feature, unsigned int* mark) {
    // Both outputs are written: the host raises on null, and this function
    // has no frame of its own to take it.
    if (int st = kx::check({{feature, 1}, {mark, 2}})) return st;
    return kx::guarded([&] {
        UPDATE_ask_undo_data(feature, mark);
        return 0;
    });
}
