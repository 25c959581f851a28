// Parameter objects: their values by index, inheritance, copies, names,
// required and inherited indices, the status of an index, checking and
// generation, re-initialisation and their two flags. The event sets of
// parameter objects are in kx_param_ude.cpp.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_params.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/support/support.h"
#include "kx_obj.h"
#include "kx_param.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/core/kx_util.h"

namespace kx::cam {
namespace {

// Exposes the host's parameter objects as functions that return a status and hand results back
// through output pointers. Every call runs inside kx::frame: arguments are checked first, then the
// tag is resolved to an object pointer, and only then is the matching PARAM_ routine called. Plain
// getters and setters share the param_query and param_set templates; calls that create objects,
// build lists or need a rollback write their own frame, often with an undo bracket inside.
// KX_PARAM_check and KX_PARAM_generate also share the object's check state, which CheckState
// enters and leaves around PARAM_check.
constexpr const char* kParamModule = "kx_param";
constexpr ClassName kParam{"PARAM_c", "PARAM"};
// Returned by KX_PARAM_generate as a plain status, not raised, so it does not pass through the
// undo handling of a host error.
constexpr int kCheckFailed = KX_CAM_ERR_PARAMETER_CHECKING_FAILED;  // 1345010
// Raised both when an index has no mapping function and when its mapping function answers 0; only
// the message tells the two apart.
constexpr int kNoMapping = KX_CAM_ERR_NOT_MAP_POINTER_DATA;         // 1345012
// The most inherited indices the host lists.
constexpr int kInheritedBound = 9999;

// The typed check of a parameter object (made inside the frame).
void* param_object(tag object, int line) { return object_of_class(object, kParam, kParamModule, line); }
// The CAM tag check first, then the typed check.
void* checked_param(tag object, int line) { return checked_object(object, kParam, kParamModule, line); }

// A query of an object's index with one output: output checked, CAM
// checks, typed check, then the work.
template <class Out, class Work>
int param_query(const char* log_name, tag object, Out* out, Work work) {
    // The middle step presets nothing, so when a check or the host call raises before the
    // assignment, *out keeps what the caller had in it.
    return frame(full(log_name), before_check([&] { return required(out); }), [] { return 0; },
                 [&] {
                     // __LINE__ is this line for every getter built on the template, so the line
                     // in a raised error does not tell the getters apart; log_name does.
                     work(param_object(object, __LINE__));
                     return 0;
                 });
}

// A setter of an index: CAM checks, is-tag and typed checks, the store.
template <class Work>
int param_set(const char* log_name, tag object, Work work) {
    // There is no output to check and no undo mark here: a setter is a single host store. Setters
    // that take a pointer need an argument check as well and therefore write their own frame.
    return frame(full(log_name), [] { return 0; },
                 [&] {
                     work(checked_param(object, __LINE__));
                     return 0;
                 });
}

// An edit of one object under the undo mark named by the function.
template <class Work>
int param_edit(const char* name, const char* log_name, tag object, Work work) {
    // The object is resolved inside the bracket, so the typed check and the work run under the
    // same mark, and the bracket's status becomes the status of the call.
    return frame(full(log_name), [] { return 0; },
                 [&] { return undo_bracket(mark(name), [&] { work(param_object(object, __LINE__)); }); });
}

// Leaves the check state that the function entered, however it ends.
struct CheckState {
    // Stays null when the object was already in the check state on entry; the destructor then
    // leaves that state to whoever entered it.
    void* object = nullptr;
    // A copy would leave the same check state a second time.
    CheckState(const CheckState&) = delete;
    CheckState& operator=(const CheckState&) = delete;
    explicit CheckState(void* o) {
        // Makes nesting work: an outer CheckState enters and records the object, an inner one on
        // the same object finds the state set and records nothing, so only the outer destructor
        // leaves it.
        if (PARAM_is_in_check_state(o) == 0) {
            PARAM_enter_check_state(o);
            object = o;
        }
    }
    ~CheckState() {
        // Destructors are noexcept by default, so an error must not escape from here; the host
        // call goes through release instead of being made directly. The pointer is captured by
        // value, so the callable does not refer to the dying guard.
        if (object) release([o = object] { PARAM_leave_check_state(o); });
    }
};

// Logs the host's last error for KX_PARAM_generate.
void log_generate_error(int code) {
    // Both buffers take their size from the host's constants because ERROR_ask_last_error is given
    // no lengths.
    char file[ERROR_LAST_FILE_SIZE] = "";
    char message[ERROR_LAST_MESSAGE_SIZE] = "";
    int line = 0;
    ERROR_ask_last_error(file, &line, message);
    ERROR_lprintf("KX_PARAM_generate resulted in Error %d - %s in file %s at line number %d\n", code, message, file,
                  line);
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

// Compares the exact classes of two objects: a class and its subclass count as different. No typed
// check is made, so the tags need not belong to parameter objects.
KXAPI int KX_PARAM_is_same_class(tag a, tag b, logical* same) {
    return kx::frame(kc::full("KX_PARAM_is_same_class"), kx::before_check([&] { return kc::required(same); }),
                     [] { return 0; },
                     [&] {
                         // A tag of no object is refused rather than read.
                         void* oa = TAG_ask_pointer_of_tag(a);
                         if (!oa) ERROR_raise(kc::kParamModule, __LINE__, kc::kNotATag, "Invalid tag %d", static_cast<int>(a));
                         // Looked up only after the first tag has passed, so with two invalid tags
                         // the error names the first.
                         void* ob = TAG_ask_pointer_of_tag(b);
                         if (!ob) ERROR_raise(kc::kParamModule, __LINE__, kc::kNotATag, "Invalid tag %d", static_cast<int>(b));
                         *same = static_cast<logical>(OM_ask_object_class(oa) == OM_ask_object_class(ob));
                         return 0;
                     });
}

// Copies a parameter object under an undo mark and returns the tag of the copy. A null tag or an x
// of 0 is refused before any object is touched.
KXAPI int KX_PARAM_duplicate(tag object, int x, tag* new_object) {
    return kx::frame(
        kc::full("KX_PARAM_duplicate"),
        kx::before_check([&] { return object == NULL_TAG || x == 0 ? kc::kBadInput : kc::required(new_object); }),
        [&] { return kx::clear(new_object), 0; },
        [&] {
            // Held locally so that the caller never receives the tag of a copy whose bracket ended
            // in failure.
            tag made = NULL_TAG;
            const int st = kx::undo_bracket(kc::mark("KX_PARAM_duplicate"), [&] {
                void* copy = PARAM_duplicate(kc::param_object(object, __LINE__), x);
                // Done inside the bracket, so an error while getting the tag is still covered by
                // the mark under which the copy was made.
                made = kc::tag_of_answer(copy, kc::kParamModule, __LINE__);
            });
            if (st == 0) *new_object = made;
            return st;
        });
}

KXAPI int KX_PARAM_rename(tag object, const char* name) {
    return kx::frame(
        kc::full("KX_PARAM_rename"),
        kx::before_check([&] {
            // strnlen looks at no more than one byte past the limit, which is enough to tell
            // "fits" from "too long". With a limit of 30, a name of 30 characters gives 30 and
            // passes, while one of 500 gives 31 and is refused.
            return name && strnlen(name, KX_PARAM_MAX_NAME + 1) <= KX_PARAM_MAX_NAME ? 0 : kc::kBadInput;
        }),
        [] { return 0; },
        [&] {
            int named = 0;
            const int st = kx::undo_bracket(kc::mark("KX_PARAM_rename"), [&] {
                // Called only for its check: KX_OBJ_set_name takes the tag itself, so this is what
                // keeps the function from renaming an object that is no parameter object.
                kc::param_object(object, __LINE__);
                named = KX_OBJ_set_name(object, name);
                // The naming status is handed to the bracket, so a refused name ends the mark as a
                // failure and not as a finished edit.
                return named;
            });
            return st;
        });
}

// Lists the required indices in two host calls, one for the count and one for the values, then
// copies them to host memory that passes to the caller. With none required the status is 0, the
// count 0 and the list null.
KXAPI int KX_PARAM_ask_required_params(tag object, int* count, int** indices) {
    return kx::frame(
        kc::full("KX_PARAM_ask_required_params"), kx::before_check([&] { return kc::required(count, indices); }),
        [&] { return kx::clear(count, indices), 0; },
        [&] {
            int n = 0;
            // The list is the caller's only when the whole call succeeds.
            kx::host_ptr<int> list;
            const int st = kx::undo_bracket(kc::mark("KX_PARAM_ask_required_params"), [&] {
                void* o = kc::param_object(object, __LINE__);
                // Every index the host lists is handed out.
                n = PARAM_ask_required(o, 0, nullptr);
                // Must come before the casts to size_t below, where a negative count would turn
                // into a huge size.
                if (n <= 0) return;
                std::vector<int> got(static_cast<std::size_t>(n));
                // The second answer may differ from the first, and got has only n slots. If the
                // host says 5 and then 7, 5 are kept; if it says 5 and then 3, only those 3 are
                // handed out.
                n = std::min(n, PARAM_ask_required(o, n, got.data()));
                // Owned by list from the moment it is allocated, so an error later in the bracket
                // does not lose the block.
                list.reset(static_cast<int*>(SM_alloc_persistent(static_cast<std::size_t>(n) * sizeof(int))));
                std::copy(got.begin(), got.begin() + n, list.get());
            });
            if (st != 0) return st;
            *count = n;
            *indices = list.release();
            return 0;
        });
}

// Returns the inherited indices in an array that the host allocates itself, so one call is enough.
// The outputs are not preset: after a failure they hold what the caller put there.
KXAPI int KX_PARAM_ask_inherited_params(tag object, int* count, int** indices) {
    return kx::frame(
        kc::full("KX_PARAM_ask_inherited_parms"), kx::before_check([&] { return kc::required(count, indices); }),
        [] { return 0; },
        [&] {
            int n = 0;
            kx::host_ptr<int> list;
            const int st = kx::undo_bracket(kc::mark("KX_PARAM_ask_inherited_params"), [&] {
                int* got = nullptr;
                PARAM_ask_inherited_params(kc::param_object(object, __LINE__), kc::kInheritedBound, &n, &got);
                // Adopted inside the bracket, so the array already has an owner if closing the
                // mark fails.
                list.reset(got);
            });
            if (st != 0) return st;
            *count = n;
            *indices = list.release();
            return 0;
        });
}

// Runs under an undo mark, unlike the value setters, so a failure partway through can be taken
// back.
KXAPI int KX_PARAM_inherit_value(tag object, int index) {
    return kc::param_edit("KX_PARAM_inherit_value", "KX_PARAM_inherit_value", object,
                          [&](void* o) { PARAM_inherit_value(o, index); });
}

KXAPI int KX_PARAM_is_inherited(tag object, int index, logical* inherited) {
    return kc::param_query("KX_PARAM_is_inherited", object, inherited,
                           [&](void* o) { *inherited = static_cast<logical>(PARAM_is_inherited(o, index)); });
}

KXAPI int KX_PARAM_ask_param_definer(tag object, int index, tag* definer) {
    return kc::param_query("KX_PARAM_ask_param_definer", object, definer, [&](void* o) {
        // An index without a definer is no error: the caller gets NULL_TAG with status 0 and has
        // to test for it.
        void* d = PARAM_ask_definer(o, index);
        *definer = d ? OM_ask_object_tag(d) : NULL_TAG;
    });
}

// Describes an index itself, not its value in some object, which is why no tag is taken or
// checked.
KXAPI int KX_PARAM_ask_param_attributes(int index, KX_PARAM_attributes_t* out) {
    return kx::frame(kc::full("KX_PARAM_ask_param_attributes"), kx::before_check([&] { return kc::required(out); }),
                     [] { return 0; },
                     [&] {
                         const PARAM_attribute_t* att = PARAM_ask_att_by_index(index);
                         out->type = att->type;
                         const char* name = att->name ? att->name : "";
                         // Longer names are cut without an error. With a 32-byte field at most 30
                         // characters are copied, the terminator then goes to byte 30 and the last
                         // byte is not written.
                         const std::size_t n = strnlen(name, sizeof out->name - 2);
                         std::memcpy(out->name, name, n);
                         out->name[n] = '\0';
                         out->inherit_kind = att->inherit_kind;
                         out->flags = att->flags;
                         out->default_value = att->default_value;
                         out->subobj_size = att->subobj_size;
                         return 0;
                     });
}

// This getter and its siblings differ only in the host accessor they call. None of them looks at
// the index's type first, so the caller picks the function that suits it;
// KX_PARAM_ask_param_attributes reports the type.
KXAPI int KX_PARAM_ask_int_value(tag object, int index, int* value) {
    return kc::param_query("KX_PARAM_ask_int_value", object, value,
                           [&](void* o) { *value = PARAM_ask_int_value(o, index); });
}

KXAPI int KX_PARAM_ask_double_value(tag object, int index, double* value) {
    return kc::param_query("KX_PARAM_ask_double_value", object, value,
                           [&](void* o) { *value = PARAM_ask_double_value(o, index); });
}

KXAPI int KX_PARAM_ask_logical_value(tag object, int index, logical* value) {
    return kc::param_query("KX_PARAM_ask_logical_value", object, value,
                           [&](void* o) { *value = static_cast<logical>(PARAM_ask_logical_value(o, index)); });
}

KXAPI int KX_PARAM_ask_tag_value(tag object, int index, tag* value) {
    return kc::param_query("KX_PARAM_ask_tag_value", object, value,
                           [&](void* o) { *value = PARAM_ask_tag_value(o, index); });
}

// The buffer goes to the host without a length, so the caller must make it large enough for the
// string stored at the index.
KXAPI int KX_PARAM_ask_str_value(tag object, int index, char* buffer) {
    return kc::param_query("KX_PARAM_ask_str_value", object, buffer,
                           [&](void* o) { PARAM_ask_str_value(o, index, buffer); });
}

// Translates the host's subobject into the caller's record through the index's ask_map callback.
// The layout behind value is therefore fixed by the index, and the caller must pass the record
// that belongs to it.
KXAPI int KX_PARAM_ask_subobj_ptr_value(tag object, int index, void* value) {
    return kc::param_query("KX_PARAM_ask_subobj_ptr_value", object, value, [&](void*) {
        const PARAM_index_cb_t* cb = PARAM_ask_cb_by_index(index);
        void* o = kc::param_object(object, __LINE__);
        const void* sub = PARAM_ask_subobj(o, index);
        if (!cb->ask_map)
            ERROR_raise(kc::kParamModule, __LINE__, kc::kNoMapping, "No mapping function is defined for index %d", index);
        if (!cb->ask_map(sub, value))
            ERROR_raise(kc::kParamModule, __LINE__, kc::kNoMapping, "Can not map index %d of tag %d", index,
                        static_cast<int>(object));
    });
}

KXAPI int KX_PARAM_set_int_value(tag object, int index, int value) {
    return kc::param_set("KX_PARAM_set_int_value", object, [&](void* o) { PARAM_set_int_value(o, index, value); });
}

KXAPI int KX_PARAM_set_double_value(tag object, int index, double value) {
    return kc::param_set("KX_PARAM_set_double_value", object,
                         [&](void* o) { PARAM_set_double_value(o, index, value); });
}

KXAPI int KX_PARAM_set_logical_value(tag object, int index, logical value) {
    // Any nonzero logical is stored as 1, so a caller's 5 reads back as 1.
    return kc::param_set("KX_PARAM_set_logical_value", object,
                         [&](void* o) { PARAM_set_logical_value(o, index, value != 0 ? 1 : 0); });
}

// The object is checked before the value, so if both tags are bad the error is about the object.
KXAPI int KX_PARAM_set_tag_value(tag object, int index, tag value) {
    return kc::param_set("KX_PARAM_set_tag_value", object, [&](void* o) {
        // The value is checked like the object.
        kc::check_tag(value, kc::kParamModule, __LINE__);
        PARAM_set_tag_value(o, index, value);
    });
}

KXAPI int KX_PARAM_set_str_value(tag object, int index, const char* value) {
    return kx::frame(kc::full("KX_PARAM_set_str_value"), kx::before_check([&] {
                         // Counts at most one byte past the limit, as KX_PARAM_rename does; a
                         // string of exactly KX_PARAM_MAX_STRING characters still passes.
                         return value && strnlen(value, KX_PARAM_MAX_STRING + 1) <= KX_PARAM_MAX_STRING
                                    ? 0
                                    : kc::kBadInput;
                     }),
                     [] { return 0; },
                     [&] {
                         PARAM_set_str_value(kc::checked_param(object, __LINE__), index, value);
                         return 0;
                     });
}

// Stores a caller's record by way of the index's set_map callback: copy the present subobject, map
// the record into the copy, keep the bytes, free the copy, then store. Every step that can refuse
// the record comes before the store, so a refusal leaves the object's value as it was.
KXAPI int KX_PARAM_set_subobj_ptr_value(tag object, int index, const void* value) {
    return kx::frame(
        kc::full("KX_PARAM_set_subobj_ptr_value"), kx::before_check([&] { return kc::required(value); }),
        [] { return 0; },
        [&] {
            // Needs the index alone, so an index without set_map is reported before the object's
            // tag is even looked at.
            const PARAM_index_cb_t* cb = PARAM_ask_cb_by_index(index);
            if (!cb->set_map)
                ERROR_raise(kc::kParamModule, __LINE__, kc::kNoMapping, "No mapping function is defined for index %d",
                            index);
            void* o = kc::param_object(object, __LINE__);
            const int size = PARAM_ask_att_by_index(index)->subobj_size;
            // The record is mapped into a copy of the value; only a mapping
            // that succeeds is stored (on this object itself: a value it
            // inherited stays with its definer).
            std::vector<char> mapped(static_cast<std::size_t>(std::max(size, 0)));
            bool ok = false;
            {
                // Starts from the current value, so parts of the subobject that set_map does not
                // write keep their present content. The copy is freed at the end of this inner
                // block.
                const kx::host_ptr<void> copy(PARAM_copy_subobj(o, index));
                ok = cb->set_map(copy.get(), value) != 0;
                // Has to happen inside the block, while the copy is alive. The length is that of
                // the vector: a size of 48 copies 48 bytes, a negative size was clamped to 0 and
                // copies none.
                if (ok) std::memcpy(mapped.data(), copy.get(), mapped.size());
            }
            // Nothing is stored once the copy could not be given back.
            kx::detail::raise_pending_release_failure();
            // Tested after the pending release failure, so if both the mapping and the release
            // failed, the release error is the one reported.
            if (!ok)
                ERROR_raise(kc::kParamModule, __LINE__, kc::kNoMapping, "Can not map index %d of tag %d", index,
                            static_cast<int>(object));
            PARAM_set_subobj(o, index, mapped.data());
            return 0;
        });
}

// Condenses the index state and inheritance into one number: 0 for PARAM_INDEX_OWN, 1 for
// available and inherited, 2 for available but not inherited, 3 for any other state.
KXAPI int KX_PARAM_ask_param_status(tag object, int index, int* status) {
    return kx::frame(kc::full("KX_PARAM_ask_param_status"), kx::before_check([&] { return kc::required(status); }),
                     [] { return 0; },
                     [&] {
                         void* o = kc::checked_param(object, __LINE__);
                         const int state = PARAM_ask_index_state(o, index);
                         // Inheritance is asked only for an available index; an own one is
                         // answered 0 whatever PARAM_is_inherited would say.
                         if (state == PARAM_INDEX_AVAILABLE) *status = PARAM_is_inherited(o, index) ? 1 : 2;
                         else if (state == PARAM_INDEX_OWN) *status = 0;
                         else *status = 3;
                         return 0;
                     });
}

// Checks the object and generates its path only if the check passes, both inside one edit. Status
// 0 alone does not mean that a path exists: *generated also stays false when the host generates
// nothing, or when the check fails at a low checking level.
KXAPI int KX_PARAM_generate(tag object, logical* generated) {
    return kx::frame(
        kc::full("KX_generate"), kx::before_check([&] { return kc::required(generated); }),
        kx::on_error([] { kc::log_generate_error(ERROR_ask_failure_code()); }),
        [&] { return *generated = false, 0; },
        [&] {
            void* o = kc::checked_param(object, __LINE__);
            bool made = false;
            bool passed = false;
            // The path is made whole, the check state left included, or
            // not at all.
            const int st = kx::edit_with_tail([&] {
                const kc::CheckState state(o);
                // Only an answer of exactly 1 is a pass; any other value skips the generation.
                passed = PARAM_check(o, 0) == 1;
                if (passed) made = PARAM_generate(o) != 0;
            });
            if (st != 0) return st;
            if (!passed) {
                // The session's checking level decides how loud a failed check is. At 0 the call
                // returns 0 with *generated false; at 1 or more it logs the parameter's name and
                // returns kCheckFailed.
                if (MACH__checking_level < 1) return 0;
                char name[CAM_OPER_NAME_SIZE + 1] = "";
                PARAM_ask_name(o, name);
                ERROR_lprintf("KX_PARAM_generate: Check failed for parameter %s", name);
                return kc::kCheckFailed;
            }
            *generated = static_cast<logical>(made);
            return 0;
        });
}

// Reports a failed check through *passed with status 0 at any checking level, where
// KX_PARAM_generate may turn it into an error status. The answer is preset to true and set to
// false by the error handler, so a host error is not read as a pass.
KXAPI int KX_PARAM_check(tag object, logical* passed) {
    return kx::frame(
        kc::full("KX_PARAM_check"), kx::before_check([&] { return object == NULL_TAG ? kc::kBadInput : kc::required(passed); }),
        kx::on_error([&] { *passed = false; }), [&] { return *passed = true, 0; },
        [&] {
            void* o = kc::checked_param(object, __LINE__);
            // Declared after the object is resolved and before the check; it lives until the
            // lambda returns, so the state is left on an error too.
            const kc::CheckState state(o);
            *passed = static_cast<logical>(PARAM_check(o, 0) == 1);
            return 0;
        });
}

// Both tags are resolved before PARAM_reinit runs, so a bad source leaves the object untouched. No
// undo mark is set here.
KXAPI int KX_PARAM_reinit(tag object, tag source) {
    return kx::frame(kc::full("KX_PARAM_reinit"),
                     kx::before_check([&] { return object == NULL_TAG || source == NULL_TAG ? kc::kBadInput : 0; }),
                     [] { return 0; },
                     [&] {
                         void* o = kc::checked_param(object, __LINE__);
                         void* s = kc::checked_param(source, __LINE__);
                         PARAM_reinit(o, s);
                         return 0;
                     });
}

// Refuses a null tag up front with kBadInput, whereas the getters built on param_query leave it to
// their later object checks.
KXAPI int KX_PARAM_is_template(tag object, logical* answer) {
    return kx::frame(kc::full("KX_PARAM_is_template"),
                     kx::before_check([&] { return object == NULL_TAG ? kc::kBadInput : kc::required(answer); }),
                     [] { return 0; },
                     [&] {
                         *answer = static_cast<logical>(PARAM_is_template(kc::checked_param(object, __LINE__)));
                         return 0;
                     });
}

// Takes the same steps as KX_PARAM_is_template and, like it, writes *answer only after the object
// checks have passed.
KXAPI int KX_PARAM_is_load_with_parent(tag object, logical* answer) {
    return kx::frame(kc::full("KX_PARAM_is_load_with_parent"),
                     kx::before_check([&] { return object == NULL_TAG ? kc::kBadInput : kc::required(answer); }),
                     [] { return 0; },
                     [&] {
                         *answer = static_cast<logical>(PARAM_is_load_with_parent(kc::checked_param(object, __LINE__)));
                         return 0;
                     });
}
