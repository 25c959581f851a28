// Mould objects: the interface's handles of the host's moulds.
#include "kx_dbc_mld.h"

#include "host/apps/machining/cam_mould.h"
#include "host/apps/machining/cam_path.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"

namespace kx::cam {
namespace {

// The family's answer for an invalid mould or argument.
constexpr int kMouldRefused = 1;

// The mould module's initialisation is still to run in this process:
// cleared once it has run, set again when the session is reset (a fresh
// process, as tests simulate it).
bool g_mould_module_pending = true;
const kx::session_member mould_module_registered{"dbc_mld", 10, nullptr, [] { g_mould_module_pending = true; }};

// The two starting values a new mould is given: no sheet, no interpreter.
void* const kNoSheet = nullptr;
TCL_interp_t* const kNoInterp = nullptr;

bool valid_mould(KX_DBC_MLD_t mould) { return DBC_MOLD_is_mould(mould) != 0; }

// An interpreter result a mould may be given: none, or a live interpreter
// of the host's (asked of the host's registry, never read).
bool valid_interp(const void* result) { return !result || TCL_is_interp(static_cast<const TCL_interp_t*>(result)); }

// A function on a valid mould: refused with 1 before the frame unless the
// mould (and the extra condition) holds.
template <class Work>
int on_mould(KX_DBC_MLD_t mould, bool ok, Work&& work) {
    return frame(no_check, before_check([&] { return valid_mould(mould) && ok ? 0 : kMouldRefused; }),
                 [] { return 0; }, [&] { return work(), 0; });
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

KXAPI int KX_DBC_MLD_ask_dbc_mld(void* param, KX_DBC_MLD_t* mould) {
    return kx::frame(kx::no_check, kx::before_check([&] { return mould ? 0 : kc::kMouldRefused; }), [] { return 0; }, [&] {
        *mould = nullptr;
        void* carried = CAM_EXIT_ask_ptr_from_param(param);
        if (CAM_EXIT_ask_kind_of_param(param) != CAM_EXIT_MOULD || !kc::valid_mould(carried))
            return kc::kMouldRefused;
        *mould = carried;
        return 0;
    });
}

KXAPI int KX_DBC_MLD_create(KX_DBC_MLD_t* mould) {
    return kx::frame(kx::no_check, kx::before_check([&] { return mould ? 0 : kc::kMouldRefused; }), [] { return 0; }, [&] {
        *mould = nullptr;
        if (kc::g_mould_module_pending) {
            DBC_MOLD_init_module();
            kc::g_mould_module_pending = false;
        }
        *mould = DBC_MOLD_create(&kc::kNoSheet, &kc::kNoInterp);
        return 0;
    });
}

KXAPI int KX_DBC_MLD_exec_command(KX_DBC_MLD_t mould, const char* command) {
    return kc::on_mould(mould, command && command[0] != '\0', [&] { DBC_MOLD_exec_command(mould, command); });
}

KXAPI int KX_DBC_MLD_ask_sheet(KX_DBC_MLD_t mould, void** sheet) {
    if (sheet) *sheet = nullptr;
    return kc::on_mould(mould, sheet != nullptr, [&] { *sheet = DBC_MOLD_ask_sheet(mould); });
}

KXAPI int KX_DBC_MLD_set_sheet(KX_DBC_MLD_t mould, void* sheet) {
    return kc::on_mould(mould, true, [&] { DBC_MOLD_set_sheet(mould, sheet); });
}

KXAPI int KX_DBC_MLD_set_interp_result(KX_DBC_MLD_t mould, void* result) {
    return kc::on_mould(mould, kc::valid_interp(result),
                        [&] { DBC_MOLD_set_interp_result(mould, static_cast<TCL_interp_t*>(result)); });
}

KXAPI int KX_DBC_MLD_delete(KX_DBC_MLD_t mould) {
    return kc::on_mould(mould, true, [&] { DBC_MOLD_delete(mould); });
}
