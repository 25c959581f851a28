// The preference store of the work part's manufacturing session: the
// CP_ask_ and CP_set_ routines.
#include <cstring>

#include "host/apps/machining/cam_session.h"
#include "host/base/services/error.h"

namespace hc = host::cam;

extern "C" {

#define CAM_INT_PREFERENCE(name)                                                            \
    int CP_ask_##name(void) {                                                               \
        auto call = HOST_ENTRY();                                                           \
        return hc::read_work_session(call).prefs.ints[hc::kInt_##name];                     \
    }                                                                                       \
    void CP_set_##name(int value) {                                                         \
        auto call = HOST_ENTRY(value);                                                      \
        if (const char* why = hc::int_pref_problem(hc::kInt_##name, value))                 \
            call.fail(HOST_ERR_BAD_ARGUMENT, "%d: %s", value, why);                         \
        hc::work_session(call).prefs.ints[hc::kInt_##name] = value;                         \
    }
CAM_PREFERENCES_INT(CAM_INT_PREFERENCE)
#undef CAM_INT_PREFERENCE

#define CAM_LOGICAL_PREFERENCE(name)                                                        \
    int CP_ask_##name(void) {                                                               \
        auto call = HOST_ENTRY();                                                           \
        return hc::read_work_session(call).prefs.logicals[hc::kLogical_##name];             \
    }                                                                                       \
    void CP_set_##name(int value) {                                                         \
        auto call = HOST_ENTRY(value);                                                      \
        hc::work_session(call).prefs.logicals[hc::kLogical_##name] = value != 0 ? 1 : 0;    \
    }
CAM_PREFERENCES_LOGICAL(CAM_LOGICAL_PREFERENCE)
#undef CAM_LOGICAL_PREFERENCE

int CP_ask_macro_only(void) {
    auto call = HOST_ENTRY();
    return hc::read_work_session(call).prefs.macro_only;
}

int CP_ask_toolpath_only(void) {
    auto call = HOST_ENTRY();
    return hc::read_work_session(call).prefs.toolpath_only;
}

void CP_set_toolpath_listing_mode(const unsigned char* macro_only, const unsigned char* toolpath_only) {
    auto call = HOST_ENTRY(macro_only, toolpath_only);
    call.need(macro_only, "the macro-only flag");
    call.need(toolpath_only, "the tool-path-only flag");
    hc::Preferences& p = hc::work_session(call).prefs;
    p.macro_only = *macro_only != 0 ? 1 : 0;
    p.toolpath_only = *toolpath_only != 0 ? 1 : 0;
}

void CP_ask_Rcs(double origin[3], double matrix[9]) {
    auto call = HOST_ENTRY(origin, matrix);
    call.need(origin, "the origin");
    call.need(matrix, "the matrix");
    const hc::Preferences& p = hc::read_work_session(call).prefs;
    std::memcpy(origin, p.rcs_origin.data(), sizeof(double) * 3);
    std::memcpy(matrix, p.rcs_matrix.data(), sizeof(double) * 9);
}

void CP_set_Rcs(const double origin[3], const double matrix[9]) {
    auto call = HOST_ENTRY(origin, matrix);
    call.need(origin, "the origin");
    call.need(matrix, "the matrix");
    hc::Preferences& p = hc::work_session(call).prefs;
    std::memcpy(p.rcs_origin.data(), origin, sizeof(double) * 3);
    std::memcpy(p.rcs_matrix.data(), matrix, sizeof(double) * 9);
}

int CP_ask_template_set_used(char* buffer, int size) {
    auto call = HOST_ENTRY(buffer, size);
    call.need(buffer, "the buffer");
    if (size < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a buffer of %d bytes", size);
    const std::string& name = hc::read_work_session(call).prefs.template_set;
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return name.empty() ? 0 : 1;
}

void CP_set_template_set_used(const char* name) {
    auto call = HOST_ENTRY_TEXT(name);
    call.need(name, "the name");
    const std::size_t length = std::strlen(name);
    if (length > CAM_TEMPLATE_SET_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "a name of %zu characters", length);
    hc::work_session(call).prefs.template_set = name;
}

}  // extern "C"
