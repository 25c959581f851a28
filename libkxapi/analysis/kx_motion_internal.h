// What the motion functions share: the module's flag, the refusals with
// their texts and the argument checks of the motion frame (kx::motion in
// core/frame.h). Internal to the library.
//
//     KXAPI int KX_MOTION_thing(tag object, int* out) {
//         return kx::frame(kx::motion, [&] {             // frame, then the flag
//             kx::motion_checks::need_tag(object, kModule, __LINE__);
//             kx::motion_checks::need_pointer(out, kModule, __LINE__);
//             ...host calls...
//             return 0;
//         });
//     }
#ifndef KX_ANALYSIS_KX_MOTION_INTERNAL_H
#define KX_ANALYSIS_KX_MOTION_INTERNAL_H

#include "host/base/services/error.h"
#include "kx_codes.h"
#include "kx_types.h"
#include "libkxapi/core/frame.h"

namespace kx::motion_checks {

// The module's initialised flag (kx_motion_init.cpp).
bool initialized();

// Raises the code with its text (module and line of the caller) under the
// frame that is armed.
[[noreturn]] inline void refuse(int code, const char* text, const char* module, int line) {
    ERROR_raise(module, line, code, "%s", text);
}

// 3185006 "Invalid tag" for NULL_TAG.
inline void need_tag(tag t, const char* module, int line) {
    if (t == NULL_TAG) refuse(KX_MOTION_ERR_INVALID_TAG, "Invalid tag", module, line);
}

// 3185007 "NULL ptr" for a null record or output.
inline void need_pointer(const void* p, const char* module, int line) {
    if (p == nullptr) refuse(KX_MOTION_ERR_NULL_POINTER, "NULL ptr", module, line);
}

// A refusal made before the frame is armed (the result queries' reference
// frame): the code and its text go to the host's error service under a
// frame of their own, and the code is answered as the status.
inline int refused_before_frame(int code, const char* text, const char* module, int line) {
    return kx::code_of([&] { refuse(code, text, module, line); });
}

}  // namespace kx::motion_checks

#endif
