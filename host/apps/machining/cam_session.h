// The manufacturing session of a part: its row (preferences, OPT object,
// setup, library objects, file names), kept by the part's tag and undone
// with the model. The C routines are in cam.h.
#ifndef HOST_APPS_MACHINING_CAM_SESSION_H
#define HOST_APPS_MACHINING_CAM_SESSION_H

#include <array>
#include <string>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"

namespace host::cam {

// The preferences, by the names of the CP_ routines.
enum IntPref {
#define CAM_PREF_ENUM(name) kInt_##name,
    CAM_PREFERENCES_INT(CAM_PREF_ENUM) kIntPrefCount
#undef CAM_PREF_ENUM
};
enum LogicalPref {
#define CAM_PREF_ENUM(name) kLogical_##name,
    CAM_PREFERENCES_LOGICAL(CAM_PREF_ENUM) kLogicalPrefCount
#undef CAM_PREF_ENUM
};
extern const char* const kIntPrefNames[kIntPrefCount];
extern const char* const kLogicalPrefNames[kLogicalPrefCount];

struct Preferences {
    std::array<int, kIntPrefCount> ints{};
    std::array<int, kLogicalPrefCount> logicals{};
    int macro_only = 0, toolpath_only = 0;
    std::array<double, 3> rcs_origin{};
    std::array<double, 9> rcs_matrix{};
    std::string template_set;
    bool operator==(const Preferences&) const = default;
};
// A new session's preferences.
Preferences default_preferences();
// Null when the value may be set to the preference, else why not.
const char* int_pref_problem(int which, int value);

// The library objects, in the order of their class names.
inline constexpr const char* kLibraryNames[5] = {"LIBRARY_TOOL", "LIBRARY_MACHINE", "LIBRARY_TOOL_MATERIAL",
                                                 "LIBRARY_PART_MATERIAL", "LIBRARY_FEEDS_SPEEDS"};

struct Session {
    Preferences prefs;
    tag_t opt = 0;
    tag_t setup = 0;
    std::array<tag_t, 5> libraries{};
    std::string post_template, doc_template, clsf_template, config_file;
    bool operator==(const Session&) const = default;
};

// The session of a part, null for none.
const Session* session_of_part(tag_t part);
Session& edit_session(tag_t part);  // made when there is none
// The work part's session to change; raises CAM_ERR_NO_SESSION (on behalf
// of `call`) when there is none.
Session& work_session(const Call& call);
const Session& read_work_session(const Call& call);
// The part whose session a handle names, 0 for none.
tag_t part_of_handle(CAM_session_t session);
// Gives a new setup its four roots, each holding its null group (cam.h),
// made from the templates of `opt`'s type "setup" where it has them.
void make_setup_roots(tag_t part, tag_t opt, tag_t setup);

// The directory of the shipped templates: KX_CAM_TEMPLATE_DIR when set,
// else the host's share/kx/cam.
std::string template_directory();
// The OPT file of a template set: <name>.opt in the template directory,
// or as given (with ".opt" added) when the name holds a '/'.
std::string template_set_file(const std::string& name);
// The template set of a new session.
inline constexpr const char* kDefaultTemplateSet = "cam_general";

}  // namespace host::cam

#endif
