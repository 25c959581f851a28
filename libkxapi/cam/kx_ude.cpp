// User-defined events: an event's name and parameters, their types,
// optional flags and toggles, and their values of the seven types; the
// fixed parameter lists of the system events "Goto", "From" and "GoHome".
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/machining/cam_ude.h"
#include "host/base/services/memory.h"
#include "kx_ude.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/cam/kx_cam_internal.h"

namespace kx::cam {
namespace {

constexpr int kNotPartOfUde = KX_CAM_ERR_PARAMETER_NOT_PART_UDE;  // 1345020
// Answered by KX_UDE_set_param_toggle alone, when the host does not report the named parameter as
// optional.
constexpr int kNotOptional = 1345021;
// The host's code for a parameter the event does not have.
constexpr int kHostNoParam = CAM_ERR_UDE_NO_PARAM;  // 1335007

// For the system events this name stands for no parameter of its own: its boolean value is the
// toggle of tl_axis_i, read and written through that parameter's position. The type and boolean
// functions therefore test for it before any lookup by name.
constexpr const char* kToolAxisFlag = "tl_axis_flag";
constexpr const char* kToolAxisParam = "tl_axis_i";

// The type codes by host letter (KX_UDE_TYPE_*), with each letter's
// mismatch code.
struct UdeLetter {
    char letter;
    int type;
    int mismatch;
};
// One row per host letter, so a new type needs its row here for both KX_UDE_ask_param_type and
// mismatch_of. The letters s and o share 1345016 because the string functions accept both, and
// typed_position reports just the first letter of its set.
constexpr UdeLetter kUdeLetters[] = {
    {'i', KX_UDE_TYPE_INTEGER, 1345014}, {'d', KX_UDE_TYPE_DOUBLE, 1345015}, {'s', KX_UDE_TYPE_STRING, 1345016},
    {'b', KX_UDE_TYPE_BOOLEAN, 1345017}, {'o', KX_UDE_TYPE_OPTION, 1345016}, {'p', KX_UDE_TYPE_POINT, 1345018},
    {'v', KX_UDE_TYPE_VECTOR, 1345019},
};
int mismatch_of(char letter) {
    for (const UdeLetter& l : kUdeLetters)
        if (l.letter == letter) return l.mismatch;
    // Reached only for a letter without a row in the table.
    return kBadInput;
}

// True for "Goto", "From" and "GoHome".
bool is_system_event(const void* event) {
    const char* name = PATH_ude_ask_name(event);
    // The match is exact and case-sensitive: "GoHome" passes, "GOHOME" does not.
    return std::strcmp(name, "Goto") == 0 || std::strcmp(name, "From") == 0 || std::strcmp(name, "GoHome") == 0;
}
// Both conditions must hold, so in any other event a parameter named tl_axis_flag is handled as an
// ordinary one. The name is compared first, which spares the host call for nearly every parameter.
bool is_axis_flag(const void* event, const char* param_name) {
    return std::strcmp(param_name, kToolAxisFlag) == 0 && is_system_event(event);
}

// The frame of an event function: null pointers 1345000 (before the entry
// checks), the entry checks, a handle of no live event 1345005, the work
// under the function's mark; the host's 1335007 answers 1345020.
// `hand_out` runs in the frame once the mark is gone, when the work
// succeeded: what it allocates for the caller is not taken back by the
// mark's roll-back.
struct NoHandOut {
    void operator()() const {}
};
// `work` gets the event as the host's untyped pointer and returns 0 or an error code.
// `pointers_given` is the caller's own null test of its other required arguments, worked out
// before the call. Functions that allocate nothing for the caller leave `hand_out` at its empty
// default.
template <class Work, class HandOut = NoHandOut>
int ude_frame(const char* name, ude_handle event, bool pointers_given, Work work, HandOut hand_out = {}) {
    const int st = kx::frame(
        full(name), kx::before_check([&] { return event == nullptr || !pointers_given ? kBadInput : 0; }),
        [] { return 0; },
        [&]() -> int {
            // Must come before the work, which passes the handle straight to host calls. Only an
            // answer of exactly 1 counts as live.
            if (PATH_ude_is_live(event) != 1) return kWrongKind;
            const int status =
                kx::undo_bracket(mark(name), [&]() -> int { return work(static_cast<void*>(event)); });
            if (status == 0) hand_out();
            return status;
        });
    // The translation is applied to the frame's final answer, so the event functions need no check
    // of their own for a missing parameter.
    return st == kHostNoParam ? kNotPartOfUde : st;
}

// The position of a parameter whose letter is one of `letters`; else the
// letter's mismatch code in *status (the first letter's).
int typed_position(void* e, const char* param_name, const char* letters, int* status) {
    // A name the event does not have gets no branch here; it is reported through the host's
    // 1335007, which ude_frame translates.
    const int position = PATH_ude_find_param(e, param_name);
    const char letter = static_cast<char>(PATH_ude_ask_param_type(e, position));
    if (!std::strchr(letters, letter)) {
        *status = mismatch_of(letters[0]);
        // Callers test the status, not this position, before they touch the value.
        return -1;
    }
    *status = 0;
    return position;
}

// A text handed to the caller (the host's persistent allocator).
char* persistent_copy(const char* text) {
    // The extra byte is the terminator, so an empty text still gets a block of one byte.
    const std::size_t n = std::strlen(text) + 1;
    auto* out = static_cast<char*>(SM_alloc_persistent(n));
    std::memcpy(out, text, n);
    return out;
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

extern "C" {

KXAPI int KX_UDE_ask_name(ude_handle event, char** name) {
    // Declared outside the frame because the work fills it under the mark and the hand-out reads
    // it after the mark is gone.
    std::string copy;
    const int st = kc::ude_frame("KX_UDE_ask_name", event, name != nullptr, [&](void* e) {
        *name = nullptr;
        copy = PATH_ude_ask_name(e);
        return 0;
    }, [&] { *name = kc::persistent_copy(copy.c_str()); });
    return st;
}

// Both outputs are written in the hand-out alone, so after a failure the caller's count and names
// are as they were.
KXAPI int KX_UDE_ask_params(ude_handle event, int* count, char*** names) {
    std::vector<std::string> list;
    const int st = kc::ude_frame("KX_UDE_ask_params", event, count && names, [&](void* e) {
        const int n = PATH_ude_ask_param_count(e);
        // Parameter 0 drops out and the flag comes in, so the count stays n. With n = 6 the list
        // is parameters 1, 2, 3, tl_axis_flag, 4, 5. The bound i < n covers a shorter event: with
        // n = 2 it is parameter 1 and the flag.
        if (kc::is_system_event(e)) {
            // Parameters 1 to 3, the tool-axis flag, then 4 onwards; 0 is
            // the event's own.
            for (int i = 1; i <= 3 && i < n; ++i) list.emplace_back(PATH_ude_ask_param_name(e, i));
            list.emplace_back(kc::kToolAxisFlag);
            for (int i = 4; i < n; ++i) list.emplace_back(PATH_ude_ask_param_name(e, i));
        } else {
            for (int i = 0; i < n; ++i) list.emplace_back(PATH_ude_ask_param_name(e, i));
        }
        return 0;
    }, [&] {
        *names = kc::persistent_string_array(list);
        *count = static_cast<int>(list.size());
    });
    return st;
}

// The type is set to 0 before any lookup, and 0 is what remains when the lookup fails or the
// host's letter has no row in the table.
KXAPI int KX_UDE_ask_param_type(ude_handle event, const char* param_name, int* type) {
    return kc::ude_frame("KX_UDE_ask_param_type", event, param_name && type, [&](void* e) {
        *type = 0;
        if (kc::is_axis_flag(e, param_name)) {
            *type = KX_UDE_TYPE_BOOLEAN;
            return 0;
        }
        const char letter = static_cast<char>(PATH_ude_ask_param_type(e, PATH_ude_find_param(e, param_name)));
        for (const kc::UdeLetter& l : kc::kUdeLetters)
            if (l.letter == letter) *type = l.type;
        return 0;
    });
}

KXAPI int KX_UDE_is_param_optional(ude_handle event, const char* param_name, logical* optional) {
    return kc::ude_frame("KX_UDE_is_param_optional", event, param_name && optional, [&](void* e) {
        *optional = static_cast<logical>(PATH_ude_is_param_optional(e, PATH_ude_find_param(e, param_name)));
        return 0;
    });
}

KXAPI int KX_UDE_set_param_toggle(ude_handle event, const char* param_name, int toggle) {
    return kc::ude_frame("KX_UDE_set_param_toggle", event, param_name != nullptr, [&](void* e) {
        const int position = PATH_ude_find_param(e, param_name);
        // Tested before the change, so a required parameter keeps its toggle.
        if (PATH_ude_is_param_optional(e, position) != 1) return kc::kNotOptional;
        // Only 1 switches the parameter on; 0, 2 or -1 switch it off. KX_UDE_set_boolean differs,
        // taking every non-zero value as true.
        PATH_ude_set_param_toggle(e, position, toggle == 1 ? 1 : 0);
        return 0;
    });
}

// The pattern of the typed functions: typed_position finds and checks the parameter, and the value
// moves only on status 0. Asked for a double parameter, this returns 1345014 and leaves *value
// untouched.
KXAPI int KX_UDE_ask_integer(ude_handle event, const char* param_name, int* value) {
    return kc::ude_frame("KX_UDE_ask_integer", event, param_name && value, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "i", &st);
        if (st == 0) *value = PATH_ude_ask_integer(e, at);
        return st;
    });
}

KXAPI int KX_UDE_set_integer(ude_handle event, const char* param_name, int value) {
    return kc::ude_frame("KX_UDE_set_integer", event, param_name != nullptr, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "i", &st);
        if (st == 0) PATH_ude_set_integer(e, at, value);
        return st;
    });
}

// There is no conversion between number types: an integer parameter answers 1345015 here.
KXAPI int KX_UDE_ask_double(ude_handle event, const char* param_name, double* value) {
    return kc::ude_frame("KX_UDE_ask_double", event, param_name && value, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "d", &st);
        if (st == 0) *value = PATH_ude_ask_double(e, at);
        return st;
    });
}

KXAPI int KX_UDE_set_double(ude_handle event, const char* param_name, double value) {
    return kc::ude_frame("KX_UDE_set_double", event, param_name != nullptr, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "d", &st);
        if (st == 0) PATH_ude_set_double(e, at, value);
        return st;
    });
}

// Serves string and option parameters alike. *value is written only in the hand-out, so it is not
// cleared on failure, unlike *name in KX_UDE_ask_name.
KXAPI int KX_UDE_ask_string(ude_handle event, const char* param_name, char** value) {
    std::string copy;
    const int st = kc::ude_frame("KX_UDE_ask_string", event, param_name && value, [&](void* e) {
        int status = 0;
        const int at = kc::typed_position(e, param_name, "so", &status);
        if (status == 0) copy = PATH_ude_ask_string(e, at);
        return status;
    }, [&] { *value = kc::persistent_copy(copy.c_str()); });
    return st;
}

// A null value is refused with 1345000 before the event is looked at. For an option parameter the
// text goes to the host as given, with no comparison against its choices here.
KXAPI int KX_UDE_set_string(ude_handle event, const char* param_name, const char* value) {
    return kc::ude_frame("KX_UDE_set_string", event, param_name && value, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "so", &st);
        if (st == 0) PATH_ude_set_string(e, at, value);
        return st;
    });
}

KXAPI int KX_UDE_ask_boolean(ude_handle event, const char* param_name, logical* value) {
    return kc::ude_frame("KX_UDE_ask_boolean", event, param_name && value, [&](void* e) {
        *value = 0;
        // The flag is answered from the toggle of tl_axis_i and returns before typed_position,
        // which would look the name up among the event's parameters.
        if (kc::is_axis_flag(e, param_name)) {
            *value = static_cast<logical>(PATH_ude_ask_param_toggle(e, PATH_ude_find_param(e, kc::kToolAxisParam)));
            return 0;
        }
        int st = 0;
        const int at = kc::typed_position(e, param_name, "b", &st);
        // Booleans are held through the host's integer calls; any non-zero number reads as 1, so a
        // stored 5 gives 1.
        if (st == 0) *value = PATH_ude_ask_integer(e, at) != 0 ? 1 : 0;
        return st;
    });
}

KXAPI int KX_UDE_set_boolean(ude_handle event, const char* param_name, logical value) {
    return kc::ude_frame("KX_UDE_set_boolean", event, param_name != nullptr, [&](void* e) {
        if (kc::is_axis_flag(e, param_name)) {
            // Sets the toggle directly, without the optional test that KX_UDE_set_param_toggle
            // makes first.
            PATH_ude_set_param_toggle(e, PATH_ude_find_param(e, kc::kToolAxisParam), value ? 1 : 0);
            return 0;
        }
        int st = 0;
        const int at = kc::typed_position(e, param_name, "b", &st);
        if (st == 0) PATH_ude_set_integer(e, at, value ? 1 : 0);
        return st;
    });
}

KXAPI int KX_UDE_ask_point(ude_handle event, const char* param_name, double** point) {
    return kc::ude_frame("KX_UDE_ask_point", event, param_name && point, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "p", &st);
        // The caller receives the host's own pointer, not a persistent copy as with strings, so
        // nothing is allocated and no hand-out is needed. The cast only removes const to fit the
        // signature.
        if (st == 0) *point = const_cast<double*>(PATH_ude_ask_xyz(e, at));
        return st;
    });
}

KXAPI int KX_UDE_set_point(ude_handle event, const char* param_name, const double point[3]) {
    return kc::ude_frame("KX_UDE_set_point", event, param_name != nullptr, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "p", &st);
        // A null point is not bad input here: the name and type are still checked, then the value
        // is left as it is and 0 is returned.
        if (st == 0 && point) PATH_ude_set_xyz(e, at, point);
        return st;
    });
}

// Points and vectors share the host's xyz calls, so the letter check alone keeps them apart: a
// point parameter asked for here answers 1345019.
KXAPI int KX_UDE_ask_vector(ude_handle event, const char* param_name, double** vector) {
    return kc::ude_frame("KX_UDE_ask_vector", event, param_name && vector, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "v", &st);
        if (st == 0) *vector = const_cast<double*>(PATH_ude_ask_xyz(e, at));
        return st;
    });
}

KXAPI int KX_UDE_set_vector(ude_handle event, const char* param_name, const double vector[3]) {
    return kc::ude_frame("KX_UDE_set_vector", event, param_name != nullptr, [&](void* e) {
        int st = 0;
        const int at = kc::typed_position(e, param_name, "v", &st);
        // As in KX_UDE_set_point, a null vector changes nothing and returns 0 once the type check
        // has passed.
        if (st == 0 && vector) PATH_ude_set_xyz(e, at, vector);
        return st;
    });
}

}  // extern "C"
