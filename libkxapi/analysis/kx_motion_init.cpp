// The motion module's lifecycle: its own initialised flag, set by
// KX_MOTION_initialize once the interface is open, the root part is an
// analysis part and the host's mechanism module runs; cleared by
// KX_MOTION_terminate and when KX_terminate closes the interface. The
// flag stands in for the interface's initialisation check in every other
// motion function (kx::motion, core/frame.h).
#include "host/apps/analysis/sf_tess.h"
#include "host/apps/motion/kinematics.h"
#include "host/store/parts/parts.h"
#include "kx_motion.h"
#include "kxapi.h"
#include "libkxapi/analysis/kx_motion_internal.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"

namespace {

constexpr const char* kMotionInitModule = "kx_motion_init";

// 0 at load; 1 after a successful KX_MOTION_initialize.
bool motion_initialized_flag = false;

void clear_motion_flag() { motion_initialized_flag = false; }

// The flag goes with the interface (and with a test's fresh session).
const kx::session_member motion_member{"motion", 90, nullptr, clear_motion_flag, clear_motion_flag};

}  // namespace

namespace kx {

int motion_entry_checks(const char* /*log_name*/) {
    if (!motion_initialized_flag)
        motion_checks::refuse(KX_MOTION_ERR_NOT_INITIALIZED, "Motion not initialized", kMotionInitModule, __LINE__);
    return 0;
}

bool motion_checks::initialized() { return motion_initialized_flag; }

}  // namespace kx

KXAPI int KX_MOTION_initialize(void) {
    const kx::Opts first_frame{.check_init = false, .arm = true, .arm_first = true};
    return kx::frame(first_frame, [] {
        if (!kx::session_open())
            kx::motion_checks::refuse(KX_ERR_NOT_INITIALIZED, "Kestrix extension not initialized", kMotionInitModule,
                                      __LINE__);
        // As KX_SF_is_tessaly_part answers it: the analysis module started
        // and the root part an analysis part.
        if (kx::sf::init_module() != 0 || !SFMOD_is_tessaly_part(CONTEXT_ask_root_part()))
            kx::motion_checks::refuse(KX_MOTION_ERR_NOT_TESSALY_PART, "Invalid tessaly part", kMotionInitModule,
                                      __LINE__);
        if (!KMC_is_mech_initialized() && KMC_init_mech() != 0)
            ERROR_internal(kMotionInitModule, __LINE__, "Error initializing mech");
        motion_initialized_flag = true;
        return 0;
    });
}

// A null pointer is passed over (nothing to write to).
KXAPI int KX_MOTION_is_initialized(logical* is_initialized) {
    if (is_initialized) *is_initialized = motion_initialized_flag ? 1 : 0;
    return 0;
}

KXAPI int KX_MOTION_terminate(void) {
    motion_initialized_flag = false;
    return 0;
}
