// The product-data manager through the interface: the session of an external
// program, the manager frame and the operations. Each operation is one
// manager call inside the frame; what the frame adds is told in kx_jqmgr.h.
#include <cstring>
#include <string>

#include "kx_jqmgr.h"
#include "libkxapi/core/frame.h"

#include "host/apps/clone/clone.h"
#include "host/apps/modeling/udf/udf.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/support/support.h"
#include "host/platform/system/system.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"

namespace {

constexpr int kNotInitialised = KX_KF_ERR_MANAGER_NOT_INITIALISED;  // 641049
constexpr int kInactive = KX_KF_ERR_MANAGER_INACTIVE;               // 641106
constexpr int kFailed = KX_KF_ERR_MANAGER_FAILED;                   // 943001
constexpr int kManagerFailure = 920001;
// Replaces the frame's own answer for a call before initialisation with the manager's code.
constexpr kx::Opts kManagerFrame{.not_init = kNotInitialised};

// Caller buffers declared with the public sizes are handed straight to the manager, so a size that
// differed from the host's would let it write past the end. The build stops instead.
static_assert(KX_JQMGR_TEXT_BUFSIZE == JQMGR_TEXT_SIZE && KX_JQMGR_FILE_BUFSIZE == JQMGR_FILE_SIZE);
// Manager statuses are returned without translation, so the public codes must have the host's
// values.
static_assert(KX_JQMGR_ERR_NOT_FOUND == JQMGR_ERR_NOT_FOUND && KX_JQMGR_ERR_TEMPLATE_FILE == JQMGR_ERR_TEMPLATE_FILE);
// Object types and request numbers cross unchanged in the same way, for instance in
// KX_JQMGR_ask_object_type and KX_JQMGR_invoke_pdm_server.
static_assert(KX_JQMGR_FOLDER == JQMGR_FOLDER && KX_JQMGR_REQUEST_LOCK_HOLDER == JQMGR_REQUEST_LOCK_HOLDER);
static_assert(KX_JQMGR_REQUEST_NON_MASTER_TYPES == JQMGR_REQUEST_NON_MASTER_TYPES);

// The manager frame: `clear` empties the outputs before any check; then
// 641049 before initialisation, 641106 without a session; the work runs
// under an armed frame, and a raised 920001 comes back as 943001.
template <class Clear, class Work>
int manager(Clear clear, Work work) {
    // Records whether the work was left by a raised error, which the status alone cannot tell.
    bool raised = false;
    const int status = kx::frame(
        kManagerFrame, kx::before_check([&] {
            // Runs ahead of the initialisation and session checks, so outputs are emptied even
            // when the call is then refused. It answers 0, so clearing never stops a call.
            clear();
            return 0;
        }),
        kx::on_error([&] { raised = true; }), [] { return RTENV_ask_jqmanager_active() ? 0 : kInactive; }, work);
    // Only a raised 920001 is translated. An operation that simply returns 920001 leaves raised
    // false, and the caller gets that number unchanged.
    return raised && status == kManagerFailure ? kFailed : status;
}
template <class Work>
int manager(Work work) {
    // For operations that empty no outputs: when a check refuses the call, the caller's variables
    // keep what they held.
    return manager([] {}, work);
}

void clear_text(char* buffer) {
    // Only the first character is written, which is enough to make the text empty; the rest of the
    // buffer keeps its old content. A null buffer is passed over.
    if (buffer) buffer[0] = '\0';
}
template <class T>
void clear_out(T* out) {
    // The value-initialised T gives 0 for a count or a tag and null for a list pointer, so one
    // helper serves every kind of output.
    if (out) *out = T{};
}

// A caller's output the library fills itself.
int need_out(const void* out) { return out ? 0 : HOST_ERR_NULL_ARGUMENT; }

// A command-line name converted for a manager call: 0 with the internal
// name in `out`, or the conversion's code. The host's text is given back
// before the manager call, so that nothing fails after the manager wrote.
int convert(const char* cli_name, std::string& out) {
    // Starts as null so that the test below can tell whether the host delivered a text at all.
    char* raw = nullptr;
    const int st = JQMGR_decode_cli_part_file(cli_name, &raw);
    // Looked at whatever the status is, so a text that came with an error code is freed as well.
    // Callers must go by the returned code, not by whether out is filled.
    if (raw) out = raw;
    SM_free(raw);
    return st;
}

// Everything except an external user program counts as inside the host. Both the start and the end
// of the session depend on this answer.
bool runs_inside_host() { return RTENV_ask_env() != RTENV_KIND_USER_PROGRAM; }

void set_variable_empty(const char* name) { ENV_set_variable(name, ""); }

// The dataset-name calls: the record's name copied into the caller's buffer
// when one was assigned; the logical is the record's.
template <class Call>
int dataset_name(char* name, logical* modifiable, Call host_call) {
    return manager([&] {
        // Refused before the host call, so no name is assigned that could not be fully reported.
        if (const int st = need_out(modifiable)) return st;
        JQMGR_appdata_name_t record{};
        record.name = nullptr;
        // The default is modifiable: a host call that leaves the field alone is reported as 1.
        record.modifiable = 1;
        const int status = host_call(&record);
        if (record.name) {
            // The buffer is required only when a name was really assigned. A call that yields none
            // may pass null and still gets the logical and the status.
            if (!name) return int{HOST_ERR_NULL_ARGUMENT};
            // The added 1 brings the terminator along.
            std::memcpy(name, record.name, std::strlen(record.name) + 1);
        }
        *modifiable = record.modifiable;
        // The host's status is returned after the outputs are written, so a name and a logical can
        // arrive together with a code other than 0.
        return status;
    });
}

}  // namespace

extern "C" {

// ---- session ----

KXAPI int KX_JQMGR_initialize(int argc, char** argv) {
    // Uses the plain guard and not the manager frame, which would refuse the call with 641106
    // because no session exists yet.
    return kx::guarded([&] {
        // Memory services come up first, ahead of the calls that follow.
        SM_init_module();
        set_variable_empty("JQII_REPLACE_INIT_APPLICATION");
        set_variable_empty("ROZUZOVUV_PID");
        const int status = KX_initialize();
        if (status != 0) return status;
        // Inside the host no manager is started from here, so the work ends after KX_initialize
        // and the arguments are not even looked at.
        if (runs_inside_host()) return 0;
        // Only the manager's start reads the arguments: the host reads argc
        // strings from argv. Refused like a failed start, with the
        // interface's nesting counted.
        if (int st = kx::check({{argc >= 0, 1}, {argc == 0 || argv != nullptr, 2}})) return st;
        // The arguments and both settings must be in place before JQMGR_initialise, which starts
        // the manager under them.
        ARG_init_module(argc, argv);
        JQMGR__set_required();
        JQMGR__set_interactive_status(0);
        const int r = JQMGR_initialise();
        // Success of the manager is JQMGR_STARTED, which becomes the interface's 0; every other
        // result counts as a failed start.
        if (r == JQMGR_STARTED) return 0;
        // Closes what the failed start may have opened. After it, a result of 0 is reported as
        // 641106 and any other result as it is.
        JQMGR_quit_session();
        // A result of 0 would read as success without a session.
        return r == 0 ? kInactive : r;
    });
}

KXAPI int KX_JQMGR_terminate(void) {
    return kx::guarded([] {
        // The mirror of the start: only an external program started the manager here, so only it
        // takes the manager down. KX_terminate runs in both cases.
        if (!runs_inside_host()) {
            // The callbacks run while the manager is still up, so they can still work with it;
            // they must stay ahead of JQMGR_terminate. The list is found by this exact text.
            CALLBACK_call_list(CALLBACK_ask_reason_number("JQII: terminate"), nullptr);
            JQMGR_terminate();
        }
        return KX_terminate();
    });
}

// ---- no checks ----

KXAPI int KX_JQMGR_reg_new_part_no(KX_JQMGR_new_part_no_fn_t fn) {
    // The calls in this group use only the guard, so a program can register its functions before a
    // session exists. Under the manager frame they would fail with 641106.
    return kx::guarded([&] {
        JQMGR_reg_new_part_no(fn);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_new_part_no(KX_JQMGR_new_part_no_fn_t* fn) {
    return kx::guarded([&] {
        // A null output is passed over and still answers 0; the other queries of this group do the
        // same.
        if (fn) *fn = JQMGR_get_new_part_no();
        return 0;
    });
}
KXAPI int KX_JQMGR_reg_new_part_rev(KX_JQMGR_new_part_rev_fn_t fn) {
    return kx::guarded([&] {
        JQMGR_reg_new_part_rev(fn);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_new_part_rev(KX_JQMGR_new_part_rev_fn_t* fn) {
    return kx::guarded([&] {
        if (fn) *fn = JQMGR_get_new_part_rev();
        return 0;
    });
}
KXAPI int KX_JQMGR_reg_new_dataset_name(KX_JQMGR_new_dataset_name_fn_t fn) {
    return kx::guarded([&] {
        JQMGR_reg_new_dataset_name(fn);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_new_dataset_name(KX_JQMGR_new_dataset_name_fn_t* fn) {
    return kx::guarded([&] {
        if (fn) *fn = JQMGR_get_new_dataset_name();
        return 0;
    });
}
KXAPI int KX_JQMGR_reg_saveas_dataset_name(KX_JQMGR_saveas_dataset_name_fn_t fn) {
    return kx::guarded([&] {
        JQMGR_reg_saveas_dataset_name(fn);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_saveas_dataset_name(KX_JQMGR_saveas_dataset_name_fn_t* fn) {
    return kx::guarded([&] {
        if (fn) *fn = JQMGR_get_saveas_dataset_name();
        return 0;
    });
}
KXAPI int KX_JQMGR_set_dialog_display(int display) {
    // The number goes to the manager as given, with no range check here.
    return kx::guarded([&] {
        JQMGR_set_dialog_display(display);
        return 0;
    });
}
KXAPI int KX_JQMGR_set_clone_auto_trans(KX_JQMGR_clone_auto_trans_fn_t fn) {
    // The one call of this group that returns the host's own status instead of a fixed 0.
    return kx::guarded([&] { return ASSY_clone_set_auto_trans_fn(fn); });
}

// ---- names ----

KXAPI int KX_JQMGR_encode_part_filename(const char* number, const char* rev, const char* type, const char* name,
                                        char encoded[KX_JQMGR_FILE_BUFSIZE]) {
    // The manager writes directly into the caller's buffer, so it must have the full
    // KX_JQMGR_FILE_BUFSIZE characters.
    return manager([&] { return JQMGR_encode_part_filename(number, rev, type, name, encoded); });
}

KXAPI int KX_JQMGR_decode_part_filename(const char* name, char number[KX_JQMGR_TEXT_BUFSIZE],
                                        char rev[KX_JQMGR_TEXT_BUFSIZE], char type[KX_JQMGR_TEXT_BUFSIZE],
                                        char dataset[KX_JQMGR_TEXT_BUFSIZE]) {
    return manager([&] {
        // The name must convert; the manager's decoder takes either form,
        // and it is handed the caller's name.
        std::string converted;
        // Serves only as a test: the converted text is dropped, and a name that does not convert
        // ends the call before any output is written.
        if (const int st = convert(name, converted)) return st;
        return JQMGR_decode_part_filename(name, number, rev, type, dataset);
    });
}

KXAPI int KX_JQMGR_convert_name_from_cli(const char* cli_name, char** name) {
    // The same decoder that convert() uses, but the caller's pointer goes straight to it, so the
    // text is neither copied nor freed here.
    return manager([&] { return JQMGR_decode_cli_part_file(cli_name, name); });
}

KXAPI int KX_JQMGR_convert_name_to_cli(const char* name, char cli_name[KX_JQMGR_FILE_BUFSIZE]) {
    return manager([&] { return JQMGR_convert_name_to_cli(name, cli_name); });
}

KXAPI int KX_JQMGR_invoke_pdm_server(int request, const char* input, int* result, char** output) {
    return manager(
        [&] {
            // Both outputs are emptied first, so a refused call leaves a result of 0 and a null
            // text.
            clear_out(result);
            clear_out(output);
        },
        [&] {
            // The answer is received in locals, so the request runs even when an output pointer is
            // null; the null is reported only afterwards, when the server has already acted.
            int r = 0;
            char* text = nullptr;
            JQMGR_invoke_pdm_server(request, input, &r, &text);
            if (!result || !output) {
                // Nobody will receive the text in this case, so it is freed here before the error
                // is returned.
                kx::release([&] { SM_free(text); });
                return int{HOST_ERR_NULL_ARGUMENT};
            }
            *result = r;
            *output = text;
            // The status speaks only for the call itself. What the server answered is in *result
            // and has to be looked at separately.
            return 0;
        });
}

// ---- settings ----

KXAPI int KX_JQMGR_set_file_export_status(logical on) {
    return manager([&] {
        // The manager's setter gives no status, so reaching the next line is the success.
        JQMGR_set_export_file_status(on);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_file_export_status(logical* on) {
    return manager([&] {
        // The value is written here and not by the manager, so a null pointer has to be refused
        // first.
        if (const int st = need_out(on)) return st;
        *on = JQMGR_ask_export_file_status();
        return 0;
    });
}
KXAPI int KX_JQMGR_set_user_role(const char* role) {
    return manager([&] { return JQMGR_set_user_role(role); });
}
KXAPI int KX_JQMGR_ask_user_role(char role[KX_JQMGR_TEXT_BUFSIZE]) {
    return manager([&] {
        JQMGR_ask_user_role(role);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_export_directory(tag revision, char directory[KX_JQMGR_FILE_BUFSIZE]) {
    return manager([&] { return JQMGR_ask_export_directory(revision, directory); });
}
KXAPI int KX_JQMGR_ask_dependent_files(const char* cli_name, int* count, char*** files) {
    return manager([&] {
        std::string converted;
        if (const int st = convert(cli_name, converted)) return st;
        // The manager gets the internal name, held by the local string until the call returns. The
        // status and both outputs come directly from the manager.
        return JQMGR_ask_dependent_files(converted.c_str(), 0, count, files);
    });
}
KXAPI int KX_JQMGR_set_default_folder(tag folder) {
    return manager([&] {
        // The type is tested before anything changes, so a tag of another kind leaves the default
        // folder as it was.
        if (JQMGR_ask_object_type(folder) != JQMGR_FOLDER) return int{KX_JQMGR_ERR_NOT_A_FOLDER};
        JQMGR_set_default_container(folder);
        return 0;
    });
}
KXAPI int KX_JQMGR_set_autolock_status(logical on) {
    return manager([&] {
        JQMGR_set_autolock_status(on);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_autolock_status(logical* on) {
    return manager([&] {
        if (const int st = need_out(on)) return st;
        *on = JQMGR_ask_autolock_status();
        return 0;
    });
}

// ---- parts, revisions and folders ----

KXAPI int KX_JQMGR_new_part_from_template(const char* cli_name, const char* part_name, const char* cli_template,
                                          tag* part) {
    return manager([&] { clear_out(part); },
                   [&] {
                       std::string name, templ;
                       // Both names are converted before the manager is called, so a template name
                       // that does not convert creates no part.
                       if (const int st = convert(cli_name, name)) return st;
                       // A null and an empty template both mean that none is wanted, and the
                       // manager then gets a null pointer instead of an empty text.
                       const bool from_template = cli_template && *cli_template;
                       if (from_template)
                           if (const int st = convert(cli_template, templ)) return st;
                       tag made = NULL_TAG;
                       const int st = JQMGR_new_part_from_template(name.c_str(), part_name,
                                                                   from_template ? templ.c_str() : nullptr, &made);
                       // The output is judged after the call and the manager's code comes first:
                       // with a null part, a status of 5 is returned as 5, and a status of 0
                       // becomes HOST_ERR_NULL_ARGUMENT.
                       if (const int n = need_out(part)) return st ? st : n;
                       *part = made;
                       // The tag is handed over whatever the status, so a caller must test the
                       // status and not only the tag.
                       return st;
                   });
}
KXAPI int KX_JQMGR_ask_root_folder(tag* folder) {
    return manager([&] { clear_out(folder); },
                   [&] {
                       // Received in a local, so a null folder is reported after the query instead
                       // of being passed to the manager.
                       tag root = NULL_TAG;
                       JQMGR_ask_root_folder(&root);
                       if (const int st = need_out(folder)) return st;
                       *folder = root;
                       return 0;
                   });
}
KXAPI int KX_JQMGR_list_folder_contents(tag folder, int* count, tag** objects) {
    return manager(
        [&] {
            // Count and list are emptied together, so after a refused call a loop over the result
            // runs zero times. The other list calls below that clear their outputs keep the same
            // rule.
            clear_out(count);
            clear_out(objects);
        },
        [&] { return JQMGR_list_folder_contents(folder, count, objects); });
}
KXAPI int KX_JQMGR_ask_object_type(tag object, int* type) {
    return manager([&] {
        if (const int st = need_out(type)) return st;
        *type = JQMGR_ask_object_type(object);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_folder_name(tag folder, char name[KX_JQMGR_TEXT_BUFSIZE]) {
    // An empty name is in place before the checks, so a caller that prints the buffer after a
    // refusal does not show old text.
    return manager([&] { clear_text(name); }, [&] { return JQMGR_ask_folder_name(folder, name); });
}
KXAPI int KX_JQMGR_add_to_folder(tag folder, tag object) {
    return manager([&] { return JQMGR_add_to_folder(folder, object); });
}
KXAPI int KX_JQMGR_ask_part_tag(const char* number, tag* part) {
    return manager([&] { clear_out(part); }, [&] { return JQMGR_ask_part_tag(number, part); });
}
KXAPI int KX_JQMGR_ask_part_number(tag part, char number[KX_JQMGR_TEXT_BUFSIZE]) {
    return manager([&] { clear_text(number); }, [&] { return JQMGR_ask_part_number(part, number); });
}
KXAPI int KX_JQMGR_list_part_revisions(tag part, int* count, tag** revisions) {
    return manager(
        [&] {
            clear_out(count);
            clear_out(revisions);
        },
        [&] { return JQMGR_list_part_revisions(part, count, revisions); });
}
KXAPI int KX_JQMGR_ask_part_revision_id(tag revision, char rev[KX_JQMGR_TEXT_BUFSIZE]) {
    return manager([&] { clear_text(rev); }, [&] { return JQMGR_ask_part_revision_id(revision, rev); });
}
KXAPI int KX_JQMGR_list_part_rev_files(tag revision, int* count, char*** files, char*** types) {
    return manager(
        [&] {
            // Files and types are separate lists under one count, so all three are reset together.
            clear_out(count);
            clear_out(files);
            clear_out(types);
        },
        [&] { return JQMGR_list_partrev_files(revision, count, files, types); });
}
KXAPI int KX_JQMGR_partrev_where_used(tag revision, int* count, tag** parents) {
    return manager(
        [&] {
            clear_out(count);
            clear_out(parents);
        },
        [&] { return JQMGR_partrev_where_used(revision, count, parents); });
}
KXAPI int KX_JQMGR_list_config_rules(int* count, char*** rules) {
    return manager([&] {
        // Nothing is cleared beforehand, so a refused call leaves count and rules as they were.
        // The manager gives no status, and the answer is 0 once it returns.
        JQMGR_list_config_rules(count, rules);
        return 0;
    });
}
KXAPI int KX_JQMGR_ask_config_rule(char rule[KX_JQMGR_TEXT_BUFSIZE]) {
    return manager([&] { clear_text(rule); },
                   [&] {
                       // The buffer was emptied above, so a rule the manager does not write reads
                       // as an empty text.
                       JQMGR_ask_config_rule(rule);
                       return 0;
                   });
}
KXAPI int KX_JQMGR_set_config_rule(const char* rule) {
    return manager([&] { return JQMGR_set_config_rule(rule); });
}
KXAPI int KX_JQMGR_ask_configured_rev(tag part, tag* revision) {
    return manager([&] { clear_out(revision); }, [&] { return JQMGR_ask_configured_rev(part, revision); });
}
KXAPI int KX_JQMGR_ask_part_name_desc(tag object, char name[KX_JQMGR_TEXT_BUFSIZE],
                                      char description[KX_JQMGR_TEXT_BUFSIZE]) {
    return manager(
        [&] {
            // Both texts are emptied, each only if its buffer was given.
            clear_text(name);
            clear_text(description);
        },
        [&] { return JQMGR_ask_part_name_desc(object, name, description); });
}
KXAPI int KX_JQMGR_set_part_name_desc(tag object, const char* name, const char* description) {
    return manager([&] { return JQMGR_set_part_name_desc(object, name, description); });
}
KXAPI int KX_JQMGR_validate_part_rev(const char* number, const char* rev, const char* name, const char* description,
                                     int mode, int* result) {
    // The result is passed through and not cleared, so it means something only when the manager
    // was reached.
    return manager([&] { return JQMGR_validate_part_rev(number, rev, name, description, mode, result); });
}
KXAPI int KX_JQMGR_assign_part_number(const char* type, const char* seed, char number[KX_JQMGR_TEXT_BUFSIZE],
                                      logical* modifiable) {
    // The number and the logical are filled by the manager itself; the dataset names below go
    // through a record instead.
    return manager([&] { return JQMGR_assign_part_number(type, seed, number, modifiable); });
}
KXAPI int KX_JQMGR_assign_part_rev(const char* number, const char* after, char rev[KX_JQMGR_TEXT_BUFSIZE],
                                   logical* modifiable) {
    return manager([&] { return JQMGR_assign_part_rev(number, after, rev, modifiable); });
}
KXAPI int KX_JQMGR_assign_new_dset_name(const char* number, const char* rev, const char* type, const char* base,
                                        int record, char name[KX_JQMGR_TEXT_BUFSIZE], logical* modifiable) {
    // dataset_name supplies the record and does the copying; the lambda adds only the arguments
    // that are particular to a new dataset.
    return dataset_name(name, modifiable, [&](JQMGR_appdata_name_t* r) {
        return JQMGR_ask_new_appdata_name(number, rev, type, base, record, r);
    });
}
KXAPI int KX_JQMGR_assign_copy_dset_name(const char* old_number, const char* old_rev, const char* number,
                                         const char* rev, const char* type, const char* base, int record,
                                         char name[KX_JQMGR_TEXT_BUFSIZE], logical* modifiable) {
    // The same path as for a new dataset, with the old number and revision passed as well so that
    // the manager knows the source of the copy.
    return dataset_name(name, modifiable, [&](JQMGR_appdata_name_t* r) {
        return JQMGR_ask_saveas_appdata_name(old_number, old_rev, number, rev, type, base, record, r);
    });
}

}  // extern "C"
