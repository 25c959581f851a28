// The OPT object of the session, the table of object templates by type and
// subtype name: handed out, loaded from text, extended from template files,
// listed; and the keys of the session's template files.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/base/services/class_descriptors.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"
#include "kx_cam.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "libkxapi/cam/kx_cam_internal.h"
#include "libkxapi/core/kx_util.h"

namespace kx::cam {

namespace {

// Hands out the session's OPT object, loads and extends it, and lists its types, subtypes and the
// keys of the session's template files. Each entry point passes kx::frame a check of its
// arguments, a preparing step that clears outputs or looks up the session, and a body. Names
// arrive in lists that the host allocated, are copied into strings while a guard object frees the
// originals, and leave through persistent_string_array as blocks that the caller owns. The OPT
// object is looked up afresh on each call and not cached here. Loading, adding a type, finding a
// template and reading keys run under an undo mark; the type and subtype listings do not.
constexpr const char* kModule = "kx_cam";

// The file interface's codes 1020001 to 1020188 become -1 to -188.
constexpr int kFileBand = 1020000;
constexpr int kFileBandLast = 1020188;

// For example 1020005 becomes 1020000 - 1020005 = -5. Zero, 1020000 itself and codes from 1020189
// up pass through unchanged.
int file_status(int code) { return code > kFileBand && code <= kFileBandLast ? kFileBand - code : code; }

// A list of the manufacturing library's private blocks (the array and
// each name), given back on every way out.
struct PrivateList {
    int count = 0;
    char** names = nullptr;
    PrivateList() = default;
    // A copy would free the same blocks a second time, so copying is ruled out.
    PrivateList(const PrivateList&) = delete;
    PrivateList& operator=(const PrivateList&) = delete;
    ~PrivateList() {
        if (!names) return;
        // The names go before the array, because their pointers are read from it. An array with a
        // count of zero is still freed below.
        for (int i = 0; i < count; ++i) release([p = names[i]] { CMEM_private_delete_object(p, __LINE__, "kx_cam"); });
        release([p = names] { CMEM_private_delete_object(p, __LINE__, "kx_cam"); });
    }
    // A null entry becomes an empty string instead of being skipped, so that positions match the
    // host's order; KX_CAM_opt_ask_subtypes passes such a position back to the host.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        if (!names) return out;
        // A negative count must not reach the cast, where it would turn into an enormous size.
        out.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) out.emplace_back(names[i] ? names[i] : "");
        return out;
    }
};

// The keys of a template file, given back with OPT_free_template_keys.
struct TemplateKeys {
    // The count is needed again to free the keys, so it has to stay as the host wrote it.
    int count = 0;
    char** keys = nullptr;
    TemplateKeys() = default;
    TemplateKeys(const TemplateKeys&) = delete;
    TemplateKeys& operator=(const TemplateKeys&) = delete;
    ~TemplateKeys() {
        if (keys) release([n = count, k = keys] { OPT_free_template_keys(n, k); });
    }
};

// Gives back a list handed out by a call that failed after all (a release
// in its clean-up failed): the caller gets 0 and null.
void take_back(int* count, char*** names) {
    // Needs *count to match the list in *names. Both are reset afterwards, so a second call finds
    // nothing to free.
    if (*names) {
        for (int i = 0; i < *count; ++i) release([p = (*names)[i]] { SM_free(p); }, true);
        release([p = *names] { SM_free(p); }, true);
    }
    *names = nullptr;
    *count = 0;
}

// The texts that the file interface hands out for a file specification:
// whatever it has written is given back, also when it raised part-way.
struct SpecTexts {
    char* directory = nullptr;
    char* name = nullptr;
    char* base = nullptr;
    SpecTexts() = default;
    // Moving empties the source, so each block has one owner and is freed once, even though both
    // objects run their destructors.
    SpecTexts(SpecTexts&& other) noexcept
        : directory(std::exchange(other.directory, nullptr)),
          name(std::exchange(other.name, nullptr)),
          base(std::exchange(other.base, nullptr)) {}
    SpecTexts& operator=(SpecTexts&&) = delete;
    ~SpecTexts() {
        for (char* p : {directory, name, base})
            if (p) release([p] { SM_free(p); });
    }
};

// The session's OPT object for a function that looks it up before its
// frame: 1345004 without a session, 1345001 without an OPT object.
int opt_before_frame(void** opt) {
    CAM_session_t session = CAM_session_ask_current();
    if (!session) return kNoSession;
    *opt = CAM_session_ask_opt(session);
    return *opt ? 0 : kNoOpt;
}

// The keys of a template file.
std::vector<std::string> template_keys(const char* file_name) {
    // The guard exists before the host call, so the keys are freed even if the call or the copying
    // below throws.
    TemplateKeys keys;
    OPT_ask_template_keys(file_name, &keys.count, &keys.keys);
    std::vector<std::string> texts;
    if (keys.count <= 0 || !keys.keys) return texts;
    texts.reserve(static_cast<std::size_t>(keys.count));
    for (int i = 0; i < keys.count; ++i) texts.emplace_back(keys.keys[i] ? keys.keys[i] : "");
    return texts;
}

// Shared body of the three key listings; file_of picks which template file of the session is read.
int ask_template_keys(const char* log_name, const char* (*file_of)(CAM_session_t), int* count, char*** names) {
    CAM_session_t session = nullptr;
    return kx::frame(
        part_level(log_name), kx::before_check([&] { return required(count, names); }),
        [&] {
            // Cleared before the session lookup, so a caller refused for want of a session still
            // gets 0 and null.
            clear(count, names);
            session = CAM_session_ask_current();
            return session ? 0 : kNoSession;
        },
        [&] {
            std::vector<std::string> keys;
            // The host's keys are copied and freed inside the bracket; only the strings outlive
            // the mark.
            const int st = undo_bracket(mark(log_name), [&] { keys = template_keys(file_of(session)); });
            if (st != 0) return st;
            // Copied out once the mark is gone: a failure here leaves the model
            // as it is and takes back what it made.
            *names = persistent_string_array(keys);
            *count = static_cast<int>(keys.size());
            return 0;
        });
}

}  // namespace

void* current_opt() {
    CAM_session_t session = CAM_session_ask_current();
    if (!session) ERROR_raise(kModule, __LINE__, kNoSession, "There is no current JQ CAM session");
    // May be null, and callers differ on that: KX_CAM_ask_opt_template_object hands it on,
    // KX_CAM_reinit_opt creates an object, and the listings raise kNoOpt.
    return CAM_session_ask_opt(session);
}

std::vector<std::string> opt_type_names(void* opt) {
    PrivateList list;
    OPT_ask_types(opt, &list.count, &list.names);
    // The strings are built before the list's destructor frees the host's blocks.
    return list.texts();
}

// For the names "a" and "bc" this makes an array of two pointers and blocks of 2 and 3 bytes.
char** persistent_string_array(const std::vector<std::string>& names) {
    if (names.empty()) return nullptr;
    auto** array = static_cast<char**>(SM_alloc_persistent(names.size() * sizeof(char*)));
    // Counts the entries whose text is stored. The array starts uninitialised, so clean-up may
    // touch only that many: if the third allocation throws, done is 2, entries 0 and 1 are freed,
    // then the array.
    std::size_t done = 0;
    try {
        for (; done < names.size(); ++done) {
            const std::string& name = names[done];
            auto* text = static_cast<char*>(SM_alloc_persistent(name.size() + 1));
            // The extra byte copies the terminator that c_str guarantees.
            std::memcpy(text, name.c_str(), name.size() + 1);
            array[done] = text;
        }
    } catch (...) {
        for (std::size_t i = 0; i < done; ++i) release([p = array[i]] { SM_free(p); }, true);
        release([array] { SM_free(array); }, true);
        throw;
    }
    return array;
}

}  // namespace kx::cam

namespace cam = kx::cam;

extern "C" {

// A session without an OPT object is not raised as an error, so the caller must be ready for a
// null handle.
KXAPI int KX_CAM_ask_opt_template_object(KX_CAM_handle_t* out) {
    return kx::frame(
        cam::full("KX_CAM_ask_opt_template_object"), kx::before_check([&] { return cam::required(out); }),
        [&] {
            kx::clear(out);
            return 0;
        },
        [&] { *out = static_cast<KX_CAM_handle_t>(cam::current_opt()); });
}

KXAPI int KX_CAM_reinit_opt(const char* text) {
    return kx::frame(
        cam::full("KX_CAM_reinit_opt"), kx::before_check([&] { return cam::required(text); }), [] { return 0; },
        [&] {
            return kx::undo_bracket(cam::mark("KX_CAM_reinit_opt"), [&] {
                // An existing OPT object is loaded into again; only when there is none is one
                // created, through the create function of its class descriptor and tied to the
                // current session by the parameters.
                void* opt = cam::current_opt();
                if (!opt) {
                    const OPT_create_parms_t parms{CAM_session_ask_current()};
                    const OM_class_descriptor_t* opt_class = OM_ask_class_descriptor(OM_ask_class_of_name("OPT_c"));
                    if (!opt_class || !opt_class->create)
                        ERROR_internal("kx_cam", __LINE__, "Assertion failed: %s", "OPT_c is known");
                    opt = opt_class->create(&parms);
                }
                // OPT_load reports success as 1, not 0, so the result is translated: any other
                // answer becomes the host's failure code, which the bracket receives as the
                // status.
                return OPT_load(opt, text) == 1 ? 0 : ERROR_ask_failure_code();
            });
        });
}

KXAPI int KX_CAM_opt_ask_types(int* count, char*** names) {
    return kx::frame(
        cam::part_level("KX_CAM_opt_ask_types"), kx::before_check([&] { return cam::required(count, names); }),
        kx::on_error([&] { cam::take_back(count, names); }),
        [&] {
            kx::clear(count, names);
            return 0;
        },
        [&] {
            void* opt = cam::current_opt();
            if (!opt) ERROR_raise("kx_cam", __LINE__, cam::kNoOpt, "Asking for opt types when no OPT object exists");
            // The outputs are set only after the copy is complete and the host's list is gone.
            // Should the call still fail later, take_back frees what was handed out.
            const std::vector<std::string> types = cam::opt_type_names(opt);
            *names = cam::persistent_string_array(types);
            *count = static_cast<int>(types.size());
        });
}

KXAPI int KX_CAM_opt_ask_subtypes(const char* type_name, int kind, int* count, char*** names) {
    return kx::frame(
        cam::part_level("KX_CAM_opt_ask_subtypes"), kx::before_check([&] { return cam::required(count, names); }),
        kx::on_error([&] { cam::take_back(count, names); }),
        [&] {
            kx::clear(count, names);
            // Refusing a bad kind here is what lets the body ignore the result of
            // group_kind_to_class.
            return cam::is_group_kind(kind) ? 0 : cam::kBadInput;
        },
        [&] {
            OM_class_t cls = 0;
            cam::group_kind_to_class(kind, &cls);
            void* opt = cam::current_opt();
            if (!opt) ERROR_raise("kx_cam", __LINE__, cam::kNoOpt, "Asking subtypes when no OPT object exists");
            std::vector<std::string> types;
            // The code of the inner failure is kept and only its message is replaced.
            if (const int st = kx::code_of([&] { types = cam::opt_type_names(opt); }))
                ERROR_raise("kx_cam", __LINE__, st, "Error from KX_CAM_opt_ask_types");
            int index = -1;
            // Stops at the first match, so of two equal type names the earlier one counts. A null
            // type_name is not refused by the argument check; it matches nothing and ends in the
            // error below.
            for (std::size_t i = 0; i < types.size() && index < 0; ++i)
                if (type_name && types[i] == type_name) index = static_cast<int>(i);
            if (index < 0)
                ERROR_raise("kx_cam", __LINE__, cam::kBadInput, "Invalid type name %s", type_name ? type_name : "");
            std::vector<std::string> subtypes;
            {
                // This scope frees the host's list before the caller's copy is allocated.
                cam::PrivateList list;
                OPT_ask_subtypes(opt, index, cls, &list.count, &list.names);
                subtypes = list.texts();
            }
            *names = cam::persistent_string_array(subtypes);
            *count = static_cast<int>(subtypes.size());
        });
}

KXAPI int KX_CAM_opt_add_type(const char* file_spec) {
    void* opt = nullptr;
    return kx::frame(
        cam::part_level("KX_CAM_opt_add_type"), kx::before_check([&] { return cam::required(file_spec); }),
        [&] { return cam::opt_before_frame(&opt); },
        [&] {
            cam::SpecTexts texts;
            // The file specification is taken apart before the mark is set, so a bad one returns
            // its negative status without opening an undo bracket.
            if (const int st = CFI_split_filespec(file_spec, 2, &texts.directory, &texts.name))
                return cam::file_status(st);
            if (const int st = CFI_remove_extension(texts.name, 2, &texts.base)) return cam::file_status(st);
            return kx::undo_bracket(cam::mark("KX_CAM_add_type"), [&] {
                // Given back under the mark: a failure to free them takes the
                // new types back too.
                const cam::SpecTexts held = std::move(texts);
                // The type is added by directory and by name without extension. The result is
                // returned as it is, not passed through file_status, and it is computed before
                // held frees the texts.
                return OPT_add_type(opt, held.directory, held.base);
            });
        });
}

KXAPI int KX_CAM_opt_ask_object(int kind, const char* type_name, const char* subtype_name, tag* object) {
    void* opt = nullptr;
    OM_class_t cls = 0;
    return kx::frame(
        cam::part_level("KX_CAM_opt_ask_object"), kx::before_check([&] {
            // Kind 6 passes this test but has no class, so the preparing step refuses it with the
            // same code. The difference shows in the output: 6 leaves *object cleared, while 7 is
            // refused before *object is touched.
            if (kind < 0 || kind > 6) return cam::kBadInput;
            return cam::required(type_name, subtype_name, object);
        }),
        [&] {
            kx::clear(object);
            if (const int st = cam::opt_before_frame(&opt)) return st;
            return cam::group_kind_to_class(kind, &cls) ? 0 : cam::kBadInput;
        },
        [&] {
            tag found = NULL_TAG;
            const int st = kx::undo_bracket(cam::mark("KX_CAM_opt_ask_object"),
                                            [&] { found = OPT_ask_template(opt, type_name, subtype_name, cls); });
            // A template that is not found is no error here: the status is 0 and *object is
            // NULL_TAG, whereas create_object_from_template raises kNoTemplate. When the bracket
            // fails, *object keeps its cleared value.
            if (st == 0) *object = found;
            return st;
        });
}

KXAPI int KX_CAM_opt_ask_post_names(int* count, char*** names) {
    // The session query is passed uncalled; ask_template_keys runs it inside the bracket, once it
    // has a session to give it.
    return cam::ask_template_keys("KX_CAM_opt_ask_post_names", CAM_session_ask_post_template, count, names);
}

KXAPI int KX_CAM_opt_ask_clsf_names(int* count, char*** names) {
    return cam::ask_template_keys("KX_CAM_opt_ask_clsf_names", CAM_session_ask_clsf_template, count, names);
}

KXAPI int KX_CAM_opt_ask_doc_names(int* count, char*** names) {
    return cam::ask_template_keys("KX_CAM_opt_ask_doc_names", CAM_session_ask_doc_template, count, names);
}

}  // extern "C"
