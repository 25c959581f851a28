// The retired clone-log entry points of the assembly interface: each drives
// the host's clone object directly, registered as the current operation
// while it runs.
#include <algorithm>
#include <cstring>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/platform/pdm/jqmgr.h"
#include "kx_clone.h"
#include "kx_codes.h"
#include "kxapi.h"
#include "libkxapi/assem/kx_clone_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

namespace {


// The clone object of the call: terminated and unregistered on every way
// out, also when a host error passes on to the caller's handler.
struct ClonedObject {
    // Stays 0 until the host has made a clone object; the destructor takes 0 to mean there is
    // nothing to unregister or terminate.
    unsigned int object = 0;
    ~ClonedObject() {
        if (object == 0) return;
        kx::release([&] {
            // Unregistering comes first, so that the current operation is not left naming an
            // object that has already been terminated.
            ASSY__clone_set_clone_object(0);
            ASSY_terminate_clone(object);
        });
    }
};

// Gives back both name arrays and the statuses, then empties the record so that it can be
// initialised and filled again. With n at 0 nothing is freed.
void free_failures(ASSY_clone_naming_failures_t& f) {
    if (f.n != 0) {
        kx::free_string_array(f.n, f.names);
        kx::free_string_array(f.n, f.new_names);
        SM_free(f.statuses);
    }
    f = ASSY_clone_naming_failures_t{};
}

// Picks the kind of clone from where the two names belong: 1 without a second name, 0 when both or
// neither are manager names, 3 when only the first is one, 2 when only the second is. A manager
// name with a plain second name gives a true and b false, hence 3.
int clone_kind(const char* first, const char* second) {
    if (!second) return 1;
    const bool a = kx::clone::is_manager_name(first), b = kx::clone::is_manager_name(second);
    if (a == b) return 0;
    return a ? 3 : 2;
}

// Decodes the names, makes and registers the clone object, adds the assembly and settles its
// naming. A failure after the object is made leaves it in the caller's ClonedObject, whose
// destructor cleans up, so the early returns need no cleanup of their own.
int clone_log_begin(const char* first, const char* second, logical tolerate_load, logical tolerate_modified,
                    ClonedObject& object) {
    char* raw1 = nullptr;
    char* raw2 = nullptr;
    const int d1 = JQMGR_decode_cli_part_file(first, &raw1);
    // Ownership is taken before d1 is looked at, so the string is given back on the early returns
    // too.
    kx::host_ptr<char> name1(raw1);
    kx::host_ptr<char> name2;
    if (second) {
        const int d2 = JQMGR_decode_cli_part_file(second, &raw2);
        name2.reset(raw2);
        // The second name's code is answered before the first's: when both fail to decode, the
        // caller gets d2.
        if (d2 != 0) return d2;
    }
    if (d1 != 0) return d1;
    PART_load_status_t status{};
    PART_init_load_status(&status);
    // The host writes the handle straight into the holder, so from here on every return ends in
    // its destructor.
    if (int st = ASSY_create_clone_object(clone_kind(name1.get(), name2.get()), &object.object); st != 0) return st;
    ASSY__clone_set_clone_object(object.object);
    const int added = ASSY_clone_add_assembly(object.object, name1.get(), &status);
    // Only the returned code decides what follows, so the load status is freed before any branch
    // can return.
    PART_free_load_status(&status);
    int st = 0;
    // Load failures and modified parts count as success when the caller tolerates them. A missing
    // assembly keeps its own code, and other failures are folded into ASSY_CLONE_ERR_ADD_FAILED.
    if (added == ASSY_CLONE_ERR_LOAD_FAILURES) st = tolerate_load ? 0 : added;
    else if (added == ASSY_CLONE_ERR_MODIFIED) st = tolerate_modified ? 0 : added;
    else if (added == ASSY_CLONE_ERR_NO_ASSEMBLY) st = added;
    else if (added != 0) st = ASSY_CLONE_ERR_ADD_FAILED;
    if (st != 0) return st;
    const unsigned int disp = ASSY_clone_name_to_comp_disp(object.object, name1.get());
    // The assembly takes the second name, and is cloned whatever the default
    // disposition; without a second name the auto-translation routine names
    // it.
    if (name2) {
        if (int code = ASSY_assign_comp_disposition(object.object, disp, ASSY_CLONE_DISP_CLONE, 0, nullptr, nullptr,
                                                    nullptr, nullptr);
            code != 0)
            return code;
    }
    // Without a second name, name2.get() is null and goes along with the translate naming.
    return ASSY_assign_clone_naming(object.object, disp,
                                    name2 ? ASSY_CLONE_NAMING_USER : ASSY_CLONE_NAMING_TRANSLATE, name2.get());
}

// Applies the defaults, then performs the clone. A failed apply returns the host's own code, while
// a failed perform is answered as ASSY_CLONE_ERR_FAILED whatever the host said. Each failure
// record is freed before its code is tested, so neither return leaks it.
int apply_and_perform(unsigned int object) {
    ASSY_clone_naming_failures_t failures{};
    ASSY_clone_init_naming_failures(&failures);
    int st = ASSY_apply_clone_defaults(object, &failures);
    free_failures(failures);
    if (st != 0) return st;
    ASSY_clone_init_naming_failures(&failures);
    st = ASSY_perform_clone(object, &failures);
    free_failures(failures);
    return st != 0 ? ASSY_CLONE_ERR_FAILED : 0;
}

}  // namespace

extern "C" {

KXAPI int KX_ASSEM_clone_execute_log_file(const char* part_name, const char* second_name, const char* log_file,
                                          clone_continue_flags tolerance) {
    return kx::guarded([&] {
        kx::note_retired("KX_ASSEM_clone_execute_log_file");
        // The assembly's name is needed: the host would raise on null with
        // no frame of ours to take it.
        if (!part_name) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        // Lives in the body rather than in clone_log_begin, because the object must outlast
        // reading the log and performing the clone.
        ClonedObject object;
        int st = clone_log_begin(part_name, second_name, tolerance.load_failures_ok, tolerance.modified_ok, object);
        if (st != 0) return st;
        ASSY_clone_naming_failures_t failures{};
        ASSY_clone_log_failure_t log_failure{};
        PART_load_status_t status{};
        ASSY_clone_init_naming_failures(&failures);
        ASSY_clone_init_log_f_failure(&log_failure);
        PART_init_load_status(&status);
        st = ASSY_read_clone_log(object.object, log_file, &failures, &log_failure, &status);
        // All that the read handed out goes back before st is tested, so a failed read returns
        // through the same cleanup.
        free_failures(failures);
        SM_free(log_failure.text);
        SM_free(log_failure.message);
        PART_free_load_status(&status);
        if (st != 0) return st;
        return apply_and_perform(object.object);
    });
}

KXAPI int KX_ASSEM_clone_create_log_file(const char* part_name, const char* second_name, const char* log_file,
                                         int default_disposition, int default_naming,
                                         const clone_nm_copy_entry* nm_copy) {
    return kx::guarded([&] {
        kx::note_retired("KX_ASSEM_clone_create_log_file");
        // The assembly's name is needed: the host would raise on null with
        // no frame of ours to take it.
        if (!part_name) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        ClonedObject object;
        int st = clone_log_begin(part_name, second_name, 1, 1, object);
        // Caller's dispositions 0 and 1 are swapped for the host, and 2 to 4 pass unchanged: 0
        // becomes 1, 1 becomes 0.
        static constexpr int kDisposition[] = {1, 0, 2, 3, 4};
        if (st == 0) {
            // The range is tested before the table is indexed; a value such as 5 is answered with
            // an error and never reaches kDisposition.
            st = default_disposition < 0 || default_disposition > 4
                     ? ASSY_CLONE_ERR_BAD_DISPOSITION
                     : ASSY_set_clone_default_disp(object.object, kDisposition[default_disposition]);
        }
        if (st == 0) {
            st = default_naming < 0 || default_naming > 4 ? ASSY_CLONE_ERR_BAD_NAMING
                                                          : ASSY_set_clone_default_naming(object.object, default_naming);
        }
        if (st == 0 && nm_copy) {
            // Each node must name one of the manager's non-master types.
            int n = 0;
            char** types = nullptr;
            st = JQMGR_list_non_master_types(&n, &types);
            // Frees the type list when the block is left, also when a host error passes through
            // the loop.
            struct Types {
                int n;
                char** types;
                ~Types() {
                    if (n != 0) kx::free_string_array(n, types);
                }
            } held{n, types};
            for (const clone_nm_copy_entry* e = nm_copy; st == 0 && e; e = e->next) {
                // A node without a type counts as unknown, and the null test keeps strcmp from
                // reading it.
                const bool known = e->type && std::any_of(types, types + n, [&](const char* t) {
                                       return std::strcmp(t, e->type) == 0;
                                   });
                // An unknown type and a copy setting the host refuses get the same code; the loop
                // stops at the first such node.
                st = !known || ASSY_set_clone_def_rel_copy(object.object, e->type, e->copy) != 0
                         ? static_cast<int>(ASSY_CLONE_ERR_UNKNOWN_NM_TYPE)
                         : 0;
            }
        }
        if (st != 0) return st;
        ASSY_set_clone_dryrun(object.object, 1);
        // A log that fails to open returns before the guard below exists, so no close is attempted
        // for it.
        if (ASSY_init_clone_log(object.object, log_file) != 0) return static_cast<int>(ASSY_CLONE_ERR_LOG_OPEN);
        // The log is closed on every way out from here.
        struct OpenLog {
            unsigned int object;
            bool open = true;
            // The guard is declared after the ClonedObject and so destroyed before it: the log is
            // closed while its clone object still exists.
            ~OpenLog() {
                if (open) kx::release([&] { ASSY_terminate_clone_log(object); });
            }
        } log{object.object};
        ASSY_clone_naming_failures_t failures{};
        ASSY_clone_init_naming_failures(&failures);
        st = ASSY_apply_clone_defaults(object.object, &failures);
        // Naming failures do not end the call: each component listed is given the default naming
        // explicitly, without a name, and apply_and_perform then applies the defaults again. Other
        // failures skip both and go on to the close.
        if (st == ASSY_CLONE_ERR_NAMING_FAILURES) {
            const int naming = ASSY_ask_clone_default_naming(object.object);
            if (naming != 0 && naming != 1)
                ERROR_raise("kx_clone_retired", __LINE__, 670001, "Unexpected naming type %d", naming);
            for (int i = 0; i < failures.n; ++i) {
                const unsigned int disp = ASSY_clone_name_to_comp_disp(object.object, failures.names[i]);
                st = ASSY_assign_clone_naming(object.object, disp, naming, nullptr);
                if (st != 0) break;
            }
        }
        free_failures(failures);
        if (st == 0) st = apply_and_perform(object.object);
        // Cleared before the explicit close, so that an error raised by the close does not make
        // the guard close the log a second time.
        log.open = false;
        const int closed = ASSY_terminate_clone_log(object.object);
        // A failed close is reported only when nothing failed earlier; the first failure keeps its
        // code.
        if (st == 0 && closed != 0) st = ASSY_CLONE_ERR_LOG_CLOSE;
        return st;
    });
}

}  // extern "C"
