// What every manufacturing function stands on: the entry checks, the tag
// check, the group kinds and the creation of objects from templates.
#include "libkxapi/cam/cam_kx_utils.h"

#include <array>

#include "host/apps/machining/cam.h"
#include "host/base/services/error.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"

namespace kx::cam {

namespace {

// Entry checks, tag and class tests, and object creation that other manufacturing functions build
// on. full_checks and part_checks are handed to a frame as its entry_checks option and answer a
// code, while the tag and class tests raise host errors and so count on a frame of the caller.
// Class tests look the host class up by name and accept subclasses too.
// create_object_from_template chains these steps: session, OPT object, template, new object, tag.
constexpr const char* kModule = "cam_kx_utils";

// Writes the two lines of a refused entry check and answers its code.
int refuse(const char* line, const char* log_name, int code) {
    // The caller's line serves as the format of the second message, so it must hold exactly one
    // %s; a null log name prints as empty text.
    ERROR_lprintf("CAM KESTRIX EXTENSION ERROR\n");
    ERROR_lprintf(line, log_name ? log_name : "");
    return code;
}

// The order decides which code is answered when several things are absent. Part-level functions
// stop after the work part, so they have to look for a CAM session themselves.
int entry_checks(const char* log_name, bool full) {
    if (!session_open())
        return refuse("Function %s called with Kestrix Extension uninitialized\n", log_name, kNotInitialized);
    if (CONTEXT_ask_work_part() == NULL_TAG)
        return refuse("Function %s called with no work part\n", log_name, kNoWorkPart);
    if (!full) return 0;
    if (CAM_session_ask_current() == nullptr)
        return refuse("Function %s called with no active CAM session\n", log_name, kNoSession);
    if (SETUP_ask_current_setup() == NULL_TAG)
        return refuse("Function %s called with no setup in part\n", log_name, kNoSetup);
    return 0;
}

// The host class of each group kind, by the class's name.
constexpr std::array<const char*, 6> kGroupClasses = {"SETUP_c", "OPR_c",    "NCTASK_c",
                                                      "NCMCT_c", "NCMTHD_c", "NCGEOM_c"};

OM_class_t class_named(const char* name) { return OM_ask_class_of_name(name); }

}  // namespace

int full_checks(const char* log_name) { return entry_checks(log_name, true); }
int part_checks(const char* log_name) { return entry_checks(log_name, false); }

bool is_tag_a_tag(tag object) {
    if (object == NULL_TAG) return false;
    const void* pointer = TAG_ask_pointer_of_tag(object);
    // The pointer is tested first, so the class lookup is not handed null.
    return pointer != nullptr && OM_is_subclass(OM_ask_object_class(pointer), class_named("OM_tagged_object_c")) != 0;
}

void check_tag(tag object, const char* module, int line) {
    if (!is_tag_a_tag(object)) ERROR_raise(module, line, kNotATag, "Integer %d is not a tag", static_cast<int>(object));
}

void* object_of_class(tag t, const ClassName& cls, const char* module, int line) {
    void* object = TAG_ask_pointer_of_tag(t);
    if (!object) ERROR_raise(module, line, kNotATag, "Invalid tag %d", static_cast<int>(t));
    // Reached only with an object, because ERROR_raise throws rather than returns; the steps after
    // each raise in these functions rely on that.
    if (!OM_is_subclass(OM_ask_object_class(object), OM_ask_class_of_name(cls.host)))
        ERROR_raise(module, line, kWrongType, "Tag %d not desired type %s", static_cast<int>(t), cls.message);
    return object;
}

void* checked_object(tag t, const ClassName& cls, const char* module, int line) {
    // Going first, this decides the message for a bad tag: "Integer %d is not a tag" rather than
    // "Invalid tag %d".
    check_tag(t, module, line);
    return object_of_class(t, cls, module, line);
}

tag tag_of_answer(void* object, const char* module, int line) {
    if (!OM_is_subclass(OM_ask_object_class(object), OM_ask_class_of_name("OM_tagged_object_c")))
        ERROR_raise(module, line, kNotTagged, "Object 0x%p is not a tagged object", object);
    return OM_ask_object_tag(object);
}

// The table's size sets the range, so a class added to kGroupClasses widens it for each caller.
bool is_group_kind(int kind) { return kind >= 0 && kind < static_cast<int>(kGroupClasses.size()); }

bool group_kind_to_class(int kind, OM_class_t* cls) {
    // Must come before the indexing: a negative kind cast to size_t would become a huge index.
    if (!is_group_kind(kind)) return false;
    *cls = class_named(kGroupClasses[static_cast<std::size_t>(kind)]);
    return true;
}

tag create_object_from_template(const char* type_name, const char* subtype_name, int kind) {
    CAM_session_t session = CAM_session_ask_current();
    if (!session) ERROR_raise(kModule, __LINE__, kNoSession, "No current cam session");
    void* opt = CAM_session_ask_opt(session);
    if (!opt) ERROR_raise(kModule, __LINE__, kNoOpt, "No current cam opt object");
    OM_class_t cls = 0;
    if (!group_kind_to_class(kind, &cls))
        ERROR_internal(kModule, __LINE__, "Invalid KX_CAM opt subtype class %d", kind);
    // The same names with another kind ask for a different template, since the kind's class is
    // part of the key.
    const tag template_tag = OPT_ask_template(opt, type_name, subtype_name, cls);
    if (template_tag == NULL_TAG)
        ERROR_raise(kModule, __LINE__, kNoTemplate, "Type: %s, subtype: %s, class %d", type_name ? type_name : "",
                    subtype_name ? subtype_name : "", kind);
    void* template_object = TAG_ask_pointer_of_tag(template_tag);
    if (!template_object) ERROR_raise(kModule, __LINE__, kNotATag, "Invalid tag %d", static_cast<int>(template_tag));
    if (!OM_is_subclass(OM_ask_object_class(template_object), class_named("PARAM_c")))
        ERROR_raise(kModule, __LINE__, kWrongType, "Tag %d not desired type %s", static_cast<int>(template_tag),
                    "PARAM");
    char name[CAM_DEFAULT_NAME_SIZE] = {};
    CAM_ask_default_name(cls, subtype_name, name);
    void* object = PARAM_create_object(template_object, name);
    // Initialisation is given only the object, so the names and the template are attached before
    // it runs.
    CAM_object_set_type_names(object, type_name, subtype_name);
    CAM_object_set_template(object, template_object);
    CAM_object_init_from_template(object);
    // By now the object exists; when this raises, removing it is up to the caller's undo mark.
    if (!OM_is_subclass(OM_ask_object_class(object), class_named("OM_tagged_object_c")))
        ERROR_raise(kModule, __LINE__, kNotTagged, "Object 0x%p is not a tagged object", object);
    return OM_ask_object_tag(object);
}

}  // namespace kx::cam

extern "C" {

// The frame's status is dropped. The answer starts as false and is set only when the check
// completes, so an error caught by the frame reads as 0.
KXAPI logical KX_CAM_is_tag_a_tag(tag object) {
    bool answer = false;
    kx::frame(kx::no_check, [&] { answer = kx::cam::is_tag_a_tag(object); });
    return answer ? 1 : 0;
}

}  // extern "C"
