// The work part's setup: asked for, made from a setup template of the CAM
// session and deleted, and its eight group objects (the roots and null
// groups of the four hierarchies). The output functions of the setup are
// in kx_setup_output.cpp.
#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_setup.h"
#include "host/base/services/error.h"
#include "kx_setup.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace kx::cam {
namespace {

constexpr const char* kSetupModule = "kx_setup";
constexpr ClassName kSetupClass{"SETUP_c", "SETUP"};
// The code of a template name the session does not hold (the host's
// template band; this library has no text for it).
constexpr int kNoSetupTemplate = 1981010;
// The label of a setup this library makes.
constexpr const char* kSetupLabel = "CAM KXAPI Setup";

// The current CAM session; none raises 1345004.
CAM_session_t setup_session(int line) {
    CAM_session_t session = CAM_session_ask_current();
    if (!session) ERROR_raise(kSetupModule, line, kNoSession, "There is no current JQ CAM session");
    return session;
}

// The eight group queries: the setup's tag checked and resolved, the
// setup's group of the slot (SETUP_GROUP_*), its tag written only when
// everything passed.
int ask_setup_group(const char* log_name, int slot, tag setup, tag* group) {
    return frame(
        full(log_name), before_check([&] { return required(group); }), [] { return 0; },
        [&] {
            void* s = checked_object(setup, kSetupClass, kSetupModule, __LINE__);
            void* answer = SETUP_ask_group(s, slot);
            // A setup without that group answers none: not a tagged object.
            if (!answer) ERROR_raise(kSetupModule, __LINE__, kNotTagged, "Object 0x%p is not a tagged object", answer);
            const tag found = tag_of_answer(answer, kSetupModule, __LINE__);
            *group = found;
            return 0;
        });
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

KXAPI int KX_SETUP_ask_setup(tag* setup) {
    return kx::frame(
        kc::part_level("KX_SETUP_ask_setup"), kx::before_check([&] { return kc::required(setup); }),
        [&] { return *setup = NULL_TAG, 0; },
        [&] {
            const tag current = SETUP_ask_current_setup();
            if (current != NULL_TAG) *setup = current;
            return 0;
        });
}

KXAPI int KX_SETUP_create(tag object, const char* template_name) {
    return kx::frame(
        kc::part_level("KX_SETUP_create"), kx::before_check([&] { return kc::required(template_name); }),
        [] { return 0; },
        [&] {
            return kx::undo_bracket(kc::mark("KX_SETUP_create"), [&] {
                kc::check_tag(object, kc::kSetupModule, __LINE__);
                CAM_session_t session = kc::setup_session(__LINE__);
                void* tmpl = CAM_session_find_setup_template(session, template_name);
                if (!tmpl)
                    ERROR_raise(kc::kSetupModule, __LINE__, kc::kNoSetupTemplate, "Template name %s not valid",
                                template_name);
                void* setup = SETUP_TEMPLATE_new_setup(tmpl, kc::kSetupLabel);
                SETUP_init_from_template(setup, template_name, template_name, tmpl);
                SETUP_make_starting_groups(setup, tmpl);
            });
        });
}

KXAPI int KX_SETUP_delete_setup(void) {
    return kx::frame(kc::part_level("KX_SETUP_delete_setup"), [] { return 0; }, [&] {
        return kx::undo_bracket(kc::mark("KX_SETUP_delete_setup"), [&] {
            CAM_session_t session = kc::setup_session(__LINE__);
            const tag current = SETUP_ask_current_setup();
            if (current != NULL_TAG) SETUP_delete(TAG_ask_pointer_of_tag(current));
            CAM_session_set_setup(session, nullptr);
        });
    });
}

KXAPI int KX_SETUP_ask_program_root(tag setup, tag* group) {
    return kc::ask_setup_group("KX_SETUP_ask_program_root", SETUP_GROUP_PROGRAM_ROOT, setup, group);
}

KXAPI int KX_SETUP_ask_geom_root(tag setup, tag* group) {
    return kc::ask_setup_group("KX_SETUP_ask_geom_group", SETUP_GROUP_GEOMETRY_ROOT, setup, group);
}

KXAPI int KX_SETUP_ask_mct_root(tag setup, tag* group) {
    return kc::ask_setup_group("KX_SETUP_ask_mct_group", SETUP_GROUP_MACHINE_ROOT, setup, group);
}

KXAPI int KX_SETUP_ask_mthd_root(tag setup, tag* group) {
    return kc::ask_setup_group("KX_SETUP_ask_mthd_group", SETUP_GROUP_METHOD_ROOT, setup, group);
}

KXAPI int KX_SETUP_ask_program_null(tag setup, tag* group) {
    return kc::ask_setup_group("KX_SETUP_ask_program_null", SETUP_GROUP_PROGRAM_NULL, setup, group);
}

KXAPI int KX_SETUP_ask_geom_null(tag setup, tag* group) {
    return kc::ask_setup_group("KX_SETUP_ask_geom_null", SETUP_GROUP_GEOMETRY_NULL, setup, group);
}

KXAPI int KX_SETUP_ask_mct_null(tag setup, tag* group) {
    return kc::ask_setup_group("KX_SETUP_ask_mct_null", SETUP_GROUP_MACHINE_NULL, setup, group);
}

KXAPI int KX_SETUP_ask_mthd_null(tag setup, tag* group) {
    return kc::ask_setup_group("KX_SETUP_ask_mthd_null", SETUP_GROUP_METHOD_NULL, setup, group);
}
