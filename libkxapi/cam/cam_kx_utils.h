// What every manufacturing function stands on: the CAM entry checks (an
// option of the frame), the tag check of the module, the group kinds and
// their host classes, and the creation of an object from a template of the
// current OPT object. Internal to the library.
//
//     KXAPI int KX_CAM_thing(tag object, int* out) {
//         return kx::frame(kx::cam::full("KX_CAM_thing"),
//                          kx::before_check([&] { return kx::cam::required(out); }),
//                          [&] { return kx::clear(out), 0; },
//                          [&] {
//                              return kx::undo_bracket(kx::cam::mark("KX_CAM_thing"), [&] {
//                                  kx::cam::check_tag(object, __LINE__);
//                                  ...
//                              });
//                          });
//     }
#ifndef KX_CAM_CAM_KX_UTILS_H
#define KX_CAM_CAM_KX_UTILS_H

#include "host/base/services/objects.h"
#include "kx_codes.h"
#include "kx_types.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace kx::cam {

inline constexpr int kBadInput = KX_CAM_ERR_INPUT_PARAMTER_OUT_RANGE;  // 1345000
inline constexpr int kNoOpt = KX_CAM_ERR_NO_OPT_OBJECT_CURRENTLY;      // 1345001
inline constexpr int kNoTemplate = KX_CAM_ERR_DESIRED_TEMPLATE_NAME_DOES;
inline constexpr int kNoSession = KX_CAM_ERR_CAM_SESSION_DOES_NOT;
inline constexpr int kWrongKind = KX_CAM_ERR_OBJECT_NOT_DESIRED_TYPE;
inline constexpr int kNotATag = KX_CAM_ERR_INTEGER_NOT_TAG_TAGGED;
inline constexpr int kWrongType = KX_CAM_ERR_TAG_NOT_CORRECT_TYPE;
inline constexpr int kNotTagged = KX_CAM_ERR_OBJECT_NOT_TAGGED_OBJECT;
inline constexpr int kNoSetup = KX_CAM_ERR_CURRENT_PART_DOES_NOT;
// The work-part context's code for "no work part"; it belongs to a band
// of the host that this library does not register.
inline constexpr int kNoWorkPart = 641050;

// ---- Entry checks ------------------------------------------------------------

// The checks, in order: the interface initialised (1105000), a work part
// (641050), and for the full checks a CAM session (1345004) and a setup in
// the part (1345023). A refusal writes "CAM KESTRIX EXTENSION ERROR" and
// the line of the failed check naming the function on the host log and
// answers its code; nothing else changes.
int full_checks(const char* log_name);
int part_checks(const char* log_name);

// The frame options of a function that makes them.
constexpr Opts full(const char* log_name) { return Opts{.entry_checks = full_checks, .log_name = log_name}; }
constexpr Opts part_level(const char* log_name) { return Opts{.entry_checks = part_checks, .log_name = log_name}; }

// Required pointer arguments: 1345000 when one is null (before the entry
// checks, without a log line), else 0.
template <class... T>
int required(const T*... pointers) {
    return ((pointers == nullptr) || ...) ? kBadInput : 0;
}

// The undo mark of a manufacturing edit: visibility 1, named by the
// function; a mark the undo service refuses is the status.
inline Bracket mark(const char* name) { return Bracket{.visibility = 1, .name = name, .need_mark = true}; }

// ---- Tags ----------------------------------------------------------------------

// A live object of the host that is a tagged object.
bool is_tag_a_tag(tag object);
// Raises 1345006 "Integer %d is not a tag" (module and line of the
// caller) unless the tag passes is_tag_a_tag.
void check_tag(tag object, const char* module, int line);

// A manufacturing class as the class checks take it: the host's class name
// and the name their messages give (for example {"OPR_c", "OPR"}).
struct ClassName {
    const char* host;
    const char* message;
};
// The object of a tag that is of the class or beneath it: a tag of no
// object raises 1345006 "Invalid tag %d", an object of another class 1345007
// "Tag %d not desired type %s" (module and line of the caller).
void* object_of_class(tag t, const ClassName& cls, const char* module, int line);
// The CAM tag check (check_tag), then object_of_class.
void* checked_object(tag t, const ClassName& cls, const char* module, int line);
// The tag of an object the host answered; an object that is no tagged
// object raises 1345008 "Object 0x%p is not a tagged object".
tag tag_of_answer(void* object, const char* module, int line);

// ---- Group kinds -----------------------------------------------------------------

// The host class of a group kind (0 setup, 1 operation, 2 program group,
// 3 machine-tool group, 4 method group, 5 geometry group): true and *cls
// written, or false for any other kind with *cls as it was.
bool group_kind_to_class(int kind, OM_class_t* cls);
// True for the kinds that have a class (0 to 5); asks the host nothing.
bool is_group_kind(int kind);

// ---- Objects from templates --------------------------------------------------------

// A new object made by the current OPT object's template of (type name,
// subtype name, kind), named by the session's default name, given the type,
// subtype and template and initialised from it; its tag. Raises the step's
// code (module cam_kx_utils): 1345004 no session, 1345001 no OPT object, an
// internal error for an invalid kind, 1345003 no such template, 1345006 a
// template without an object, 1345007 a template that is no parameter
// object, 1345008 a new object that is not tagged. Arms no frame and sets
// no mark: the caller's cover it.
tag create_object_from_template(const char* type_name, const char* subtype_name, int kind);

}  // namespace kx::cam

#endif
