// The CAM session of the work part: its start, re-initialisation and
// existence, and the values it hands out as they are (library database
// objects, template file names, the configuration file).
#include "host/apps/machining/cam.h"
#include "kx_cam.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/cam/kx_cam_internal.h"

namespace {

namespace cam = kx::cam;

constexpr auto no_prologue = [] { return 0; };

// A library database object of the session by its class name. *out is
// written only when the call succeeds (null while there is no session).
int ask_library_object(const char* log_name, const char* class_name, KX_CAM_handle_t* out) {
    return kx::frame(cam::full(log_name), kx::before_check([&] { return cam::required(out); }), no_prologue, [&] {
        CAM_session_t session = CAM_session_ask_current();
        void* object = session ? CAM_session_ask_library_object(session, class_name) : nullptr;
        *out = static_cast<KX_CAM_handle_t>(object);
    });
}

// A file name of the session, handed out as the session holds it.
int ask_session_text(const char* log_name, const char* (*text_of)(CAM_session_t), char** out) {
    return kx::frame(
        cam::full(log_name), kx::before_check([&] { return cam::required(out); }),
        [&] {
            kx::clear(out);
            return 0;
        },
        [&] {
            CAM_session_t session = CAM_session_ask_current();
            if (!session) return cam::kNoSession;
            *out = const_cast<char*>(text_of(session));
            return 0;
        });
}

}  // namespace

extern "C" {

KXAPI int KX_CAM_is_session_initialized(logical* initialized) {
    return kx::frame(
        cam::part_level("KX_CAM_is_session_initialized"), kx::before_check([&] { return cam::required(initialized); }),
        [&] {
            kx::clear(initialized);
            return 0;
        },
        [&] { *initialized = CAM_session_ask_current() != nullptr ? 1 : 0; });
}

KXAPI int KX_CAM_init_session(void) {
    return kx::frame(cam::part_level("KX_CAM_init_session"),
                     [] { return kx::undo_bracket(cam::mark("KX_CAM_init_session"), [] { CAM_session_init(); }); });
}

KXAPI int KX_CAM_reinit_session(const char* name) {
    return kx::frame(cam::full("KX_CAM_reinit_session"), kx::before_check([&] { return cam::required(name); }),
                     no_prologue, [&] {
                         return kx::undo_bracket(cam::mark("KX_CAM_reinit_session"), [&] {
                             CAM_session_t session = CAM_session_ask_current();
                             CAM_session_reinit(session);
                             CAM_session_reinit_with(session, name);
                         });
                     });
}

KXAPI int KX_CAM_ask_cutter_db_object(KX_CAM_handle_t* out) {
    return ask_library_object("KX_CAM_ask_cutter_db_object", "LIBRARY_TOOL", out);
}

KXAPI int KX_CAM_ask_mach_tool_db_object(KX_CAM_handle_t* out) {
    return ask_library_object("KX_CAM_ask_mach_tool_db_object", "LIBRARY_MACHINE", out);
}

KXAPI int KX_CAM_ask_tool_matl_db_object(KX_CAM_handle_t* out) {
    return ask_library_object("KX_CAM_ask_tool_matl_db_object", "LIBRARY_TOOL_MATERIAL", out);
}

KXAPI int KX_CAM_ask_blank_matl_db_object(KX_CAM_handle_t* out) {
    return ask_library_object("KX_CAM_ask_blank_matl_db_object", "LIBRARY_PART_MATERIAL", out);
}

KXAPI int KX_CAM_ask_f_s_db_object(KX_CAM_handle_t* out) {
    return ask_library_object("KX_CAM_ask_f_s_db_object", "LIBRARY_FEEDS_SPEEDS", out);
}

KXAPI int KX_CAM_ask_post_template_name(char** name) {
    return ask_session_text("KX_CAM_ask_post_template_name", CAM_session_ask_post_template, name);
}

KXAPI int KX_CAM_ask_doc_template_name(char** name) {
    return ask_session_text("KX_CAM_ask_doc_template_name", CAM_session_ask_doc_template, name);
}

KXAPI int KX_CAM_ask_config_file(char** name) {
    return ask_session_text("KX_CAM_ask_config_file", CAM_session_ask_config_file, name);
}

}  // extern "C"
