// The post-output object: its creation and deletion, its values, whole
// arrays and associative (Tcl) array elements.
#include "kx_mom.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/apps/machining/mom_post.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace kx::cam {
namespace {

constexpr const char* kMomModule = "kx_mom";
// The value calls' answer for a null object or one of no post.
constexpr int kNoPostObject = 1;
// The value types of the array routines.
constexpr int kMomInt = 0;
constexpr int kMomDouble = 1;
constexpr int kMomString = 2;

// Every post object is a MOM_TCL object (class MOM beneath it): a live post
// is of both classes, any other pointer of neither. The pointer is looked
// up, never read.
bool is_mom_object(const void* mom) { return mom && MOM_is_post(mom) != 0; }

// The object checks of the array and associative calls, inside the frame.
void check_mom_object(const void* mom, const char* class_name, int line) {
    if (!mom) ERROR_internal(kMomModule, line, "Tag is NULL TAG");
    if (!is_mom_object(mom)) ERROR_raise(kMomModule, line, kWrongKind, "Desired class %s", class_name);
}

// The work part check of create and delete: 641050 without a log line when
// there is none.
int need_work_part() { return CONTEXT_ask_work_part() == NULL_TAG ? kNoWorkPart : 0; }

// A text handed to the caller, from the host's persistent allocator.
char* mom_text_copy(const char* text) {
    const std::size_t n = std::strlen(text) + 1;
    auto* out = static_cast<char*>(SM_alloc_persistent(n));
    std::memcpy(out, text, n);
    return out;
}

// The texts of numbers are read the same whatever the process's locale:
// an optional '-', then the number itself, in C's form. No leading blanks,
// no '+', no hex, no "nan" or "inf". An empty text reads as 0.

// A whole decimal int of 32 bits; false for a text that is none. `out`
// keeps what was read before characters left over ("12abc" leaves 12), or
// 0 when nothing was read or the number is outside 32 bits (it has no
// 32-bit value).
bool mom_parse_int(const char* text, int& out) {
    out = 0;
    const char* const end = text + std::strlen(text);
    if (text == end) return true;
    int v = 0;
    const auto [stop, ec] = std::from_chars(text, end, v, 10);
    if (ec != std::errc()) return false;
    out = v;
    return stop == end;
}

// A double in C's decimal form; false for a text that is none. `out` keeps
// what was read before characters left over ("2.5x" leaves 2.5), or 0.0
// when nothing was read or the number is beyond a double's range.
bool mom_parse_double(const char* text, double& out) {
    out = 0.0;
    const char* const end = text + std::strlen(text);
    if (text == end) return true;
    // from_chars would read "nan", "inf" and "infinity" as well: a number
    // begins with a digit or a point.
    const char first = text[0] == '-' ? text[1] : text[0];
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '.')) return false;
    double v = 0.0;
    const auto [stop, ec] = std::from_chars(text, end, v, std::chars_format::general);
    if (ec != std::errc()) return false;
    out = v;
    return stop == end;
}

// The host's result buffer is the one the caller's routine is told of.
static_assert(KX_MOM_RESULT_CHARS == TCL_RESULT_CHARS);
static_assert(KX_MOM_UNITS_MM == MOM_UNITS_MM && KX_MOM_UNITS_INCH == MOM_UNITS_INCH);
// Both records begin with the post object (KX_MOM_ask_mom reads it there).
static_assert(offsetof(KX_MOM_xlator_param_t, mom) == 0 && offsetof(MOM_xlator_param_t, mom) == 0);

// The host's extension routine of every command added through the
// interface: calls the caller's routine (carried as the host's user data)
// with the interface's record, whose first field is the post object.
int call_mom_extension(MOM_xlator_param_t* param, char* result) {
    const auto routine = reinterpret_cast<KX_MOM_xlator_fn_t>(param->user_data);
    KX_MOM_xlator_param_t record{param->mom, param->argc, param->argv};
    return call_user(routine, &record, result);
}

// The value calls: a bare 1 for no post object, else the operation under a
// frame.
template <class Work>
int on_mom_value(void* mom, Work&& work, bool ok = true) {
    return frame(no_check, before_check([&] { return is_mom_object(mom) && ok ? 0 : kNoPostObject; }), [] { return 0; },
                 [&] { return work(), 0; });
}

// Setting a whole array: the object checks, then one call of the object's
// operation of the type.
void set_mom_array(void* mom, int type, const char* name, int count, const void* values) {
    check_mom_object(mom, "MOM", __LINE__);
    switch (type) {
        case kMomInt: MOM_set_int_array(mom, name, count, static_cast<const int*>(values)); return;
        case kMomDouble: MOM_set_double_array(mom, name, count, static_cast<const double*>(values)); return;
        case kMomString: MOM_set_string_array(mom, name, count, static_cast<const char* const*>(values)); return;
        default: ERROR_internal(kMomModule, __LINE__, "Invalid data type: %d", type);
    }
}

// Asking a whole array element by element, name(0) first; an element the
// object reports an error for ends the call, elements converted before
// stay in the caller's array.
void ask_mom_array(void* mom, int type, const char* name, int count, void* values) {
    check_mom_object(mom, "MOM", __LINE__);
    for (int i = 0; i < count; ++i) {
        int error = 0;
        const char* text = MOM_ask_array_value(mom, name, i, &error);
        if (error != 0)
            ERROR_raise(kMomModule, __LINE__, error, "askArray received error %d from ask_array_value method", error);
        switch (type) {
            case kMomInt: {
                int v = 0;
                if (!mom_parse_int(text, v)) ERROR_internal(kMomModule, __LINE__, "TCL returned an invalid int");
                static_cast<int*>(values)[i] = v;
                break;
            }
            case kMomDouble: {
                double v = 0.0;
                if (!mom_parse_double(text, v)) ERROR_internal(kMomModule, __LINE__, "TCL returned an invalid double");
                static_cast<double*>(values)[i] = v;
                break;
            }
            case kMomString: static_cast<char**>(values)[i] = mom_text_copy(text); break;
            default: ERROR_internal(kMomModule, __LINE__, "Invalid data type: %d", type);
        }
    }
}

// The frame of an array call: null pointers 1345000 first, then a count
// below 1 answers 0 with nothing touched, `before` (clearing the caller's
// array), the CAM entry checks naming the function, and the work.
template <class Before, class Work>
int mom_array_frame(const char* log_name, bool pointers_given, int count, Before&& before, Work&& work) {
    if (!pointers_given) return kBadInput;
    if (count < 1) return 0;
    before();
    return frame(full(log_name), [] { return 0; }, [&] { return work(), 0; });
}

// The frame of an associative call: null pointers 1345000 first, the CAM
// entry checks, then the object checks against MOM_TCL and the work.
template <class Work>
int mom_assoc_frame(const char* log_name, bool pointers_given, Work&& work) {
    return frame(full(log_name), before_check([&] { return pointers_given ? 0 : kBadInput; }), [] { return 0; },
                 [&] {
                     return work(), 0;
                 });
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

extern "C" {

// ---- Post object ----------------------------------------------------------------

KXAPI int KX_MOM_POST_create(const char* post_name, const char* output_file, int units, void** mom) {
    // As the forwarders: the initialisation check, then the output, then
    // the work part.
    return kx::frame([&] { return mom ? kc::need_work_part() : kc::kBadInput; },
                     [&] {
                         *mom = MOM_POST_create(post_name, output_file, units);
                         return 0;
                     });
}

KXAPI int KX_MOM_POST_delete(void* mom) {
    return kx::frame([] { return kc::need_work_part(); }, [&] {
        MOM_delete(mom);
        return 0;
    });
}

// ---- Values -----------------------------------------------------------------------

KXAPI int KX_MOM_set_int(void* mom, const char* name, int value) {
    return kc::on_mom_value(mom, [&] { MOM_set_int_value(mom, name, value); });
}

KXAPI int KX_MOM_set_double(void* mom, const char* name, double value) {
    return kc::on_mom_value(mom, [&] { MOM_set_double_value(mom, name, value); });
}

KXAPI int KX_MOM_set_string(void* mom, const char* name, const char* value) {
    return kc::on_mom_value(mom, [&] { MOM_set_string_value(mom, name, value); });
}

KXAPI int KX_MOM_ask_string(void* mom, const char* name, const char** value) {
    // A null output is refused as a null object is.
    return kc::on_mom_value(mom, [&] { *value = MOM_ask_string_value(mom, name); }, value != nullptr);
}

KXAPI int KX_MOM_extend_xlator(void* mom, const char* command, KX_MOM_xlator_fn_t routine) {
    // The host hands its own record to the library's trampoline, which
    // calls the caller's routine with the interface's record.
    return kc::on_mom_value(mom, [&] {
        MOM_extend_xlator(mom, command, routine ? kc::call_mom_extension : nullptr, reinterpret_cast<void*>(routine));
    });
}

KXAPI int KX_MOM_ask_interp_from_param(void* param, void** interp) {
    return kx::frame(kx::no_check, [&] {
        if (!param || !interp) return kc::kNoPostObject;
        void* mom = *static_cast<void* const*>(param);
        if (!kc::is_mom_object(mom)) return kc::kNoPostObject;
        *interp = MOM_ask_interp(mom);
        return 0;
    });
}

KXAPI int KX_MOM_ask_mom(void* param, void** mom) {
    if (!param || !mom) return kc::kNoPostObject;
    *mom = *static_cast<void* const*>(param);
    return 0;
}

// ---- Whole arrays ----------------------------------------------------------------------

KXAPI int KX_MOM_set_int_array(void* mom, const char* name, int count, const int* values) {
    return kc::mom_array_frame("KX_MOM_set_int_array", name && values, count, [] {},
                               [&] { kc::set_mom_array(mom, kc::kMomInt, name, count, values); });
}

KXAPI int KX_MOM_ask_int_array(void* mom, const char* name, int count, int* values) {
    return kc::mom_array_frame("KX_MOM_ask_int_array", name && values, count,
                               [&] { std::memset(values, 0, sizeof(int) * static_cast<std::size_t>(count)); },
                               [&] { kc::ask_mom_array(mom, kc::kMomInt, name, count, values); });
}

KXAPI int KX_MOM_set_double_array(void* mom, const char* name, int count, const double* values) {
    return kc::mom_array_frame("KX_MOM_set_double_array", name && values, count, [] {},
                               [&] { kc::set_mom_array(mom, kc::kMomDouble, name, count, values); });
}

KXAPI int KX_MOM_ask_double_array(void* mom, const char* name, int count, double* values) {
    return kc::mom_array_frame("KX_MOM_ask_double_array", name && values, count,
                               [&] { std::memset(values, 0, sizeof(double) * static_cast<std::size_t>(count)); },
                               [&] { kc::ask_mom_array(mom, kc::kMomDouble, name, count, values); });
}

KXAPI int KX_MOM_set_string_array(void* mom, const char* name, int count, const char* const* values) {
    return kc::mom_array_frame("KX_MOM_set_string_array", name && values, count, [] {},
                               [&] { kc::set_mom_array(mom, kc::kMomString, name, count, values); });
}

KXAPI int KX_MOM_ask_string_array(void* mom, const char* name, int count, char** values) {
    return kc::mom_array_frame("KX_MOM_ask_string_array", name && values, count,
                               [&] { std::memset(values, 0, sizeof(char*) * static_cast<std::size_t>(count)); },
                               [&] { kc::ask_mom_array(mom, kc::kMomString, name, count, values); });
}

// ---- Associative elements -----------------------------------------------------------------

KXAPI int KX_MOM_set_assoc_int_array(void* mom, const char* array, const char* element, int value) {
    return kc::mom_assoc_frame("KX_MOM_set_assoc_int_array", array && element, [&] {
        kc::check_mom_object(mom, "MOM_TCL", __LINE__);
        char text[32];
        std::snprintf(text, sizeof text, "%d", value);
        MOM_TCL_set_assoc_element(mom, array, element, text);
    });
}

KXAPI int KX_MOM_ask_assoc_int_array(void* mom, const char* array, const char* element, int* value) {
    return kc::mom_assoc_frame("KX_MOM_ask_assoc_int_array", array && element && value, [&] {
        kc::check_mom_object(mom, "MOM_TCL", __LINE__);
        const char* text = MOM_TCL_ask_assoc_element(mom, array, element);
        int v = 0;
        const bool whole = kc::mom_parse_int(text, v);
        *value = v;
        if (!whole) ERROR_internal(kc::kMomModule, __LINE__, "TCL returned an invalid int");
    });
}

KXAPI int KX_MOM_set_assoc_double_array(void* mom, const char* array, const char* element, double value) {
    return kc::mom_assoc_frame("KX_MOM_set_assoc_double_array", array && element, [&] {
        kc::check_mom_object(mom, "MOM_TCL", __LINE__);
        // "%.17g" reads back as the same double, however large or small.
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", value);
        MOM_TCL_set_assoc_element(mom, array, element, text);
    });
}

KXAPI int KX_MOM_ask_assoc_double_array(void* mom, const char* array, const char* element, double* value) {
    return kc::mom_assoc_frame("KX_MOM_ask_assoc_double_array", array && element && value, [&] {
        kc::check_mom_object(mom, "MOM_TCL", __LINE__);
        const char* text = MOM_TCL_ask_assoc_element(mom, array, element);
        double v = 0.0;
        const bool whole = kc::mom_parse_double(text, v);
        *value = v;
        if (!whole) ERROR_internal(kc::kMomModule, __LINE__, "TCL returned an invalid double");
    });
}

KXAPI int KX_MOM_set_assoc_string_array(void* mom, const char* array, const char* element, const char* value) {
    return kc::mom_assoc_frame("KX_MOM_set_assoc_string_array", array && element && value, [&] {
        kc::check_mom_object(mom, "MOM_TCL", __LINE__);
        MOM_TCL_set_assoc_element(mom, array, element, value);
    });
}

KXAPI int KX_MOM_ask_assoc_string_array(void* mom, const char* array, const char* element, char** value) {
    return kc::mom_assoc_frame("KX_MOM_ask_assoc_string_array", array && element && value, [&] {
        kc::check_mom_object(mom, "MOM_TCL", __LINE__);
        *value = kc::mom_text_copy(MOM_TCL_ask_assoc_element(mom, array, element));
    });
}

}  // extern "C"
