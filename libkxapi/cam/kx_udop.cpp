// User-defined operations: the handle of a run, its operation and purpose,
// for the user routine the host runs; the debug trace of the first two.
#include <cstdio>
#include <string>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/services/error.h"
#include "host/platform/support/support.h"
#include "kx_udop.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_trace.h"

namespace {

constexpr const char* kModule = "kx_udop";

// "The current oper_type is %d" while the checking level is at least 1 and
// "cam_kx" is set; the operation is asked for it then, the line is written
// when "cam_group" is set as well.
void trace_oper_type(int line, UDOP_t* udop) {
    if (MACH__checking_level < 1 || RDEBUG_ask_flag("cam_kx", 1) != 1) return;
    void* oper = UDOP_ask_oper_of_kx_udop(udop);
    if (RDEBUG_ask_flag("cam_group", 1) != 1) return;
    const std::string out = kx::format_text("%s(%d): ", kModule, line) +
                            kx::format_text("The current oper_type is %d\n", OPR_ask_type(oper));
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    ERROR_lprintf("%s", out.c_str());
}

}  // namespace

KXAPI int KX_UDOP_ask_udop(void* exit_param, UDOP_t** udop) {
    if (!exit_param) return KX_ERR_BAD_PARAM_1;
    if (!udop) return KX_ERR_BAD_PARAM_2;
    return kx::guarded([&] {
        // Only a user-defined operation's parameter carries its UDOP_t.
        UDOP_t* answer = CAM_EXIT_ask_kind_of_param(exit_param) == CAM_EXIT_USER_OPERATION
                             ? static_cast<UDOP_t*>(CAM_EXIT_ask_ptr_from_param(exit_param))
                             : nullptr;
        *udop = answer;
        if (answer) trace_oper_type(__LINE__, answer);
        return 0;
    });
}

KXAPI int KX_UDOP_ask_oper(UDOP_t* udop, OPER_t** oper) {
    if (!udop) return KX_ERR_BAD_PARAM_1;
    if (!oper) return KX_ERR_BAD_PARAM_2;
    return kx::guarded([&] {
        *oper = static_cast<OPER_t*>(UDOP_ask_oper_of_kx_udop(udop));
        trace_oper_type(__LINE__, udop);
        return 0;
    });
}

KXAPI int KX_UDOP_ask_purpose(UDOP_t* udop, int* purpose) {
    if (!udop) return KX_ERR_BAD_PARAM_1;
    if (!purpose) return KX_ERR_BAD_PARAM_2;
    return kx::guarded([&] {
        *purpose = UDOP_ask_purpose_of_kx_udop(udop);
        return 0;
    });
}
