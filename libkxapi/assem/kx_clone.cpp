// Assembly cloning: the operation's life (initialise, add parts, iterate,
// perform, terminate), the log-file name, part names both ways, the two
// composites and the retired clone-log entry points.
#include <cstring>
#include <string>

#include "host/base/services/memory.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/pdm/jqmgr.h"
#include "kx_clone.h"
#include "kx_codes.h"
#include "kxapi.h"
#include "libkxapi/assem/kx_clone_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

// Carries one clone operation from creation to termination behind exported C calls. The host keeps
// the operation's handle and each call that needs it fetches it again, while the running iteration
// and the log-file name are kept here in two process-wide variables. KX_CLONE_initialise comes
// first, then assemblies, parts or a log file are added, and the perform step does the clone.
// Adding, loading and starting an iteration are refused while an iteration is under way. The two
// composites at the end chain the same internal steps in one call, and neither of them terminates
// the operation itself.
static_assert(sizeof(load_status) == sizeof(PART_load_status_t));

namespace {

// Process-wide: the running iteration over the operation's parts (0: none)
// and the log-file name (null: none).
unsigned int g_iteration = 0;
// Owned here: a persistent copy made by set_logfile, freed when another name replaces it or when
// KX_CLONE_terminate ends an operation.
char* g_log_file = nullptr;

// A fresh session holds no iteration and no log-file name (the host's
// blocks went with the host).
const kx::session_member registered{"clone", 90, nullptr, [] {
                                        g_iteration = 0;
                                        g_log_file = nullptr;
                                    }};

// Result of resolve_part_name when the name cannot be decoded.
constexpr int kNotConverted = 943004;
// Result of resolve_part_name when the name belongs to a file of a known type that is not a part.
constexpr int kOtherFileType = 641020;
// Serves twice in resolve_part_name: as the type an existing file must have, and as the type whose
// extension is added to a name without one.
constexpr int kPartFileType = 2;

// Lets the host write straight into the caller's record. Both structures must keep the same fields
// in the same order; the size assertion above only notices a change of the total size.
PART_load_status_t* status_of(load_status* s) { return reinterpret_cast<PART_load_status_t*>(s); }

// The arrays are touched only when the count is not 0. Resetting the record afterwards means a
// second call on it frees nothing.
void free_load_status(load_status& s) {
    if (s.n_parts != 0) {
        kx::free_string_array(s.n_parts, s.file_names);
        SM_free(s.statuses);
    }
    s = load_status{};
}

// The current operation or 3025001: the prologue of every export that
// needs one.
int need_operation(unsigned int& op) {
    // op is written even on refusal, as 0. The bodies of the exports read it by reference, so this
    // check has to run before them.
    op = ASSY__clone_ask_clone_object();
    return op == 0 ? kx::clone::kNoOperation : 0;
}

// The check of the calls that define the operation: one is registered and
// no iteration over its parts is under way.
int defined_not_iterating(unsigned int& op) {
    // A missing operation is reported before a running iteration, so the caller sees 3025001
    // rather than 3025002 when both would apply.
    if (int st = need_operation(op); st != 0) return st;
    return g_iteration != 0 ? kx::clone::kIterating : 0;
}

}  // namespace

namespace kx::clone {

// A null name counts as not being a manager name.
bool is_manager_name(const char* decoded) { return decoded && JQMGR_is_hookup_full_name(decoded) != 0; }

// Works like free_load_status. The reset matters to KX_CLONE_execute_log_file, which uses one
// record for the load and again for the clone.
void free_failures(clone_naming_failures& f) {
    if (f.n != 0) {
        kx::free_string_array(f.n, f.names);
        kx::free_string_array(f.n, f.new_names);
        SM_free(f.statuses);
    }
    f = clone_naming_failures{};
}

// Decodes the caller's name, then picks one of four ends: a manager name or an existing part file
// is copied as decoded, a file of another type is refused, and a name with no known type gets the
// part extension. The caller owns the text in resolved and must release it.
int resolve_part_name(const char* name, char** resolved) {
    *resolved = nullptr;
    char* raw = nullptr;
    if (JQMGR_decode_cli_part_file(name, &raw) != 0 || !raw) {
        // The buffer is released by hand because the holder below has not taken it over yet.
        SM_free(raw);
        return kNotConverted;
    }
    // From here the decoded name is released on every return, which is why the results are copies
    // and not this buffer.
    kx::host_ptr<char> decoded(raw);
    if (is_manager_name(decoded.get())) {
        *resolved = SM_string_copy(decoded.get());
        return 0;
    }
    // The type only: a file that does not exist yet has none (0).
    int type = 0;
    (void)CFI_get_file_type(decoded.get(), &type);
    if (type == kPartFileType) {
        *resolved = SM_string_copy(decoded.get());
        return 0;
    }
    // Type 2 has already returned, so a type of 3, say, ends here with 641020, while type 0 goes
    // on to the extension step.
    if (type != 0) return kOtherFileType;
    const int st = CFI_add_extension(decoded.get(), kPartFileType, resolved);
    return kx::uc_file_code(st);
}

// The way back from resolve_part_name: a file name is copied unchanged, a manager name is first
// converted to its cli form. A null host name is no error and gives a null result with 0.
int name_for_caller(const char* host_name, char** out) {
    *out = nullptr;
    if (!host_name) return 0;
    if (!is_manager_name(host_name)) {
        *out = SM_string_copy_persistent(host_name);
        return 0;
    }
    // The conversion writes into this local buffer, so its text has to be copied before the
    // function returns.
    char cli[JQMGR_FILE_SIZE] = {};
    if (const int st = JQMGR_convert_name_to_cli(host_name, cli); st != 0) return st;
    *out = SM_string_copy_persistent(cli);
    return 0;
}

// Only one operation can be registered at a time; a second call gets 3025004 until
// KX_CLONE_terminate has run.
int initialise(int operation_class) {
    return kx::frame(kx::arm_first, [&] { return ASSY__clone_ask_clone_object() != 0 ? kOperationExists : 0; },
                     [&] {
                         unsigned int op = 0;
                         const int st = ASSY_create_clone_object(operation_class, &op);
                         // Registered only after a successful creation, so a failed call leaves no
                         // operation behind and can be repeated.
                         if (st == 0) ASSY__clone_set_clone_object(op);
                         return st;
                     });
}

int add_assembly(const char* name, load_status* status) {
    unsigned int op = 0;
    return kx::frame(
        kx::arm_first,
        [&] { return defined_not_iterating(op); },
        [&] {
            // Done before the name is resolved, so the record is already set up when a bad name
            // ends the call early.
            PART_init_load_status(status_of(status));
            char* raw = nullptr;
            const int st = resolve_part_name(name, &raw);
            // Takes the text over before the status is tested, so it is released on the failing
            // path too.
            kx::host_ptr<char> resolved(raw);
            if (st != 0) return st;
            return ASSY_clone_add_assembly(op, resolved.get(), status_of(status));
        });
}

// Needs no operation, so the name may be set before KX_CLONE_initialise. A null clears it;
// otherwise a copy is kept and the caller's text may go.
int set_logfile(const char* name) {
    return kx::frame([&] {
        SM_free(g_log_file);
        g_log_file = name ? SM_string_copy_persistent(name) : nullptr;
        return 0;
    });
}

int perform(clone_naming_failures* failures) {
    unsigned int op = 0;
    // This frame has an empty body: it only checks for the operation and fetches op for the frames
    // that follow, which check nothing.
    if (int st = kx::frame(kx::arm_first, [&] { return need_operation(op); }, [] { return 0; }); st != 0) return st;
    // The log is opened, the clone performed and the log closed, each under
    // a frame of its own: a perform that raises still closes the log.
    bool open = false;
    int st = kx::frame(kx::no_check, [&] {
        // With a name the log is opened for real and dry runs alike. Without one a dry run is
        // refused with 3025006, and a real clone runs unlogged.
        if (g_log_file) {
            // The host's own status is replaced here, so the caller sees one code for any failure
            // to open the log.
            if (ASSY_init_clone_log(op, g_log_file) != 0) return static_cast<int>(ASSY_CLONE_ERR_LOG_OPEN);
            // Set only after the log was opened, so the closing step below never runs for a log
            // that was not.
            open = true;
        } else if (ASSY_ask_clone_dryrun(op)) {
            return kDryRunWithoutLog;
        }
        return 0;
    });
    if (st == 0) st = kx::frame(kx::no_check, [&] { return ASSY_perform_clone(op, host_of(failures)); });
    if (open) {
        const int closed = kx::frame(kx::no_check, [&] { return ASSY_terminate_clone_log(op); });
        // A failure to close counts only if the clone went well: 0 from the clone and 5 from
        // closing give the log-close code, but 7 and 5 give 7.
        if (closed != 0 && st == 0) st = ASSY_CLONE_ERR_LOG_CLOSE;
    }
    return st;
}

// The file name and the records go to the host as they are. Unlike add_assembly it sets up no
// status record, so callers prepare all three beforehand.
int load_logfile(const char* file, clone_naming_failures* f, clone_log_file_failure* lf, load_status* status) {
    unsigned int op = 0;
    return kx::frame(
        kx::arm_first,
        [&] { return defined_not_iterating(op); },
        [&] {
            return ASSY_read_clone_log(op, file, host_of(f), reinterpret_cast<ASSY_clone_log_failure_t*>(lf),
                                       status_of(status));
        });
}

}  // namespace kx::clone

using namespace kx::clone;

extern "C" {

KXAPI int KX_CLONE_initialise(int operation_class) { return initialise(operation_class); }

KXAPI int KX_CLONE_add_assembly(const char* part_name, load_status* status) {
    return add_assembly(part_name, status);
}

KXAPI int KX_CLONE_add_part(const char* part_name) {
    unsigned int op = 0;
    return kx::frame(
        kx::arm_first,
        [&] { return defined_not_iterating(op); },
        [&] {
            char* raw = nullptr;
            const int st = resolve_part_name(part_name, &raw);
            // Same ownership and name rules as in add_assembly, but there is no load status to
            // fill.
            kx::host_ptr<char> resolved(raw);
            if (st != 0) return st;
            return ASSY_clone_add_part(op, resolved.get());
        });
}

KXAPI int KX_CLONE_load_logfile(const char* log_file, clone_naming_failures* failures,
                                clone_log_file_failure* log_failure, load_status* status) {
    return load_logfile(log_file, failures, log_failure, status);
}

KXAPI int KX_CLONE_start_iteration(void) {
    unsigned int op = 0;
    return kx::frame(
        kx::arm_first,
        [&] { return defined_not_iterating(op); },
        [&] {
            // While this is not 0, the calls that define the operation are refused. If the host
            // gives back 0, no iteration is running and KX_CLONE_iterate answers 3025005.
            g_iteration = ASSY_clone_start_iteration(op);
            return 0;
        });
}

// Gives one part name per call. The end is a null name with result 0, not an error code.
KXAPI int KX_CLONE_iterate(char** part_name) {
    unsigned int op = 0;
    return kx::frame(
        kx::arm_first,
        [&] {
            if (int st = need_operation(op); st != 0) return st;
            return g_iteration == 0 ? kNoIteration : 0;
        },
        [&] {
            *part_name = nullptr;
            const unsigned int disp = ASSY_clone_iterate(g_iteration);
            if (disp == 0) {
                // Reaching the end stops the iteration here, so the caller must not stop it again:
                // a further iterate or stop call gets 3025005.
                ASSY_clone_stop_iteration(g_iteration);
                g_iteration = 0;
                return 0;
            }
            ASSY_clone_part_data_t data;
            return name_for_caller(ASSY_ask_comp_disp_data(&data, disp)->name, part_name);
        });
}

// For leaving an iteration before its end, which also allows parts to be added again.
KXAPI int KX_CLONE_stop_iteration(void) {
    unsigned int op = 0;
    return kx::frame(
        kx::arm_first,
        [&] {
            if (int st = need_operation(op); st != 0) return st;
            return g_iteration == 0 ? kNoIteration : 0;
        },
        [&] {
            ASSY_clone_stop_iteration(g_iteration);
            g_iteration = 0;
            return 0;
        });
}

KXAPI int KX_CLONE_perform_clone(clone_naming_failures* failures) { return perform(failures); }

KXAPI int KX_CLONE_set_logfile(const char* log_file) { return set_logfile(log_file); }

KXAPI int KX_CLONE_ask_logfile(char** log_file) {
    // The number beside each pointer in a check is its position in the argument list. The caller
    // receives a copy, or null when no name is set.
    return kx::frame([&] { return kx::check({{log_file, 1}}); }, [&] {
        *log_file = g_log_file ? SM_string_copy_persistent(g_log_file) : nullptr;
        return 0;
    });
}

KXAPI int KX_CLONE_init_naming_failures(clone_naming_failures* failures) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); },
                     [&] {
                         ASSY_clone_init_naming_failures(host_of(failures));
                         return 0;
                     });
}

KXAPI int KX_CLONE_init_log_file_failure(clone_log_file_failure* log_failure) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); },
                     [&] {
                         ASSY_clone_init_log_f_failure(reinterpret_cast<ASSY_clone_log_failure_t*>(log_failure));
                         return 0;
                     });
}

KXAPI int KX_CLONE_apply_defaults(clone_naming_failures* failures) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); },
                     [&] { return ASSY_apply_clone_defaults(op, host_of(failures)); });
}

KXAPI int KX_CLONE_unapply_defaults(int all) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); }, [&] { return ASSY_clone_unapply_defaults(op, all); });
}

KXAPI int KX_CLONE_reset_to_default(void) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); }, [&] { return ASSY_reset_clone_comps(op); });
}

KXAPI int KX_CLONE_generate_report(void) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); },
                     [&] {
                         ASSY_create_clone_report(op);
                         return 0;
                     });
}

KXAPI int KX_CLONE_ask_operation_class(int* operation_class) {
    unsigned int op = 0;
    return kx::frame(kx::arm_first, [&] { return need_operation(op); },
                     [&] {
                         *operation_class = ASSY_ask_clone_oprtn_class(op);
                         return 0;
                     });
}

// Without an operation this is a successful no-op, and a log-file name set beforehand is kept.
KXAPI int KX_CLONE_terminate(void) {
    return kx::frame([&] {
        const unsigned int op = ASSY__clone_ask_clone_object();
        if (op == 0) return 0;
        // The iteration walks the operation's parts, so it is stopped while the operation still
        // exists.
        if (g_iteration != 0) {
            ASSY_clone_stop_iteration(g_iteration);
            g_iteration = 0;
        }
        SM_free(g_log_file);
        g_log_file = nullptr;
        const int st = ASSY_terminate_clone(op);
        // Cleared even when the host reports a failure, so KX_CLONE_initialise can be called again
        // either way.
        ASSY__clone_set_clone_object(0);
        return st;
    });
}

KXAPI int KX_CLONE_create_log_file(int operation_class, const char* assembly, const char* log_file,
                                   const clone_defaults* defaults) {
    // Without the names or the defaults record there is nothing to clone,
    // log or set the operation up with: refused before an operation is made,
    // but only after the refusal of the first step (an operation exists).
    return kx::frame(
        kx::arm_first,
        [&] {
            if (ASSY__clone_ask_clone_object() != 0) return kOperationExists;
            return kx::check({{assembly, 2}, {log_file, 3}, {defaults, 4}});
        },
        [&] {
            // Each failing step returns at once with the operation still registered; the caller
            // has to call KX_CLONE_terminate before starting another.
            if (int st = initialise(operation_class); st != 0) return st;
            if (int st = set_def_action(defaults->default_action); st != 0) return st;
            if (int st = set_def_naming(defaults->default_naming); st != 0) return st;
            // The result is dropped, so an entry the host refuses does not stop the composite.
            if (defaults->nm_copy) (void)set_def_nm_copy(defaults->nm_copy);
            load_status status{};
            const int added = add_assembly(assembly, &status);
            // Released before the result is tested, so both outcomes are covered.
            free_load_status(status);
            if (added != 0) return added;
            if (int st = set_logfile(log_file); st != 0) return st;
            clone_naming_failures failures{};
            ASSY_clone_init_naming_failures(host_of(&failures));
            const int st = perform(&failures);
            free_failures(failures);
            return st;
        });
}

KXAPI int KX_CLONE_execute_log_file(int operation_class, const char* log_file, clone_continue_flags flags) {
    // Without a log file there is nothing to run: refused before an
    // operation is made, after the refusal of the first step.
    return kx::frame(
        kx::arm_first,
        [&] {
            if (ASSY__clone_ask_clone_object() != 0) return kOperationExists;
            return kx::check({{log_file, 2}});
        },
        [&] {
            if (int st = initialise(operation_class); st != 0) return st;
            clone_naming_failures failures{};
            clone_log_file_failure log_failure{};
            ASSY_clone_init_naming_failures(host_of(&failures));
            ASSY_clone_init_log_f_failure(reinterpret_cast<ASSY_clone_log_failure_t*>(&log_failure));
            load_status status{};
            const int s = load_logfile(log_file, &failures, &log_failure, &status);
            // All load records are released before the decision below, so stopping there needs no
            // further cleanup.
            free_failures(failures);
            free_load_status(status);
            SM_free(log_failure.text);
            SM_free(log_failure.message);
            // Each flag excuses only its own codes: 641037 goes on with load_failures_ok set, but
            // is returned as it is when only modified_ok is set.
            const bool go = s == 0 || ((s == ASSY_CLONE_ERR_LOAD_FAILURES || s == 641037) && flags.load_failures_ok) ||
                            (s == ASSY_CLONE_ERR_MODIFIED && flags.modified_ok);
            if (!go) return s;
            // free_failures zeroed the record, so it is set up afresh before the clone uses it.
            ASSY_clone_init_naming_failures(host_of(&failures));
            const int st = perform(&failures);
            free_failures(failures);
            return st;
        });
}

}  // extern "C"
