// What the clone modules share: the current operation, the part lookup and
// the name conversions. Internal to the library.
#ifndef KX_ASSEM_KX_CLONE_INTERNAL_H
#define KX_ASSEM_KX_CLONE_INTERNAL_H

#include "host/apps/clone/clone.h"
#include "kx_clone.h"

static_assert(sizeof(clone_naming_failures) == sizeof(ASSY_clone_naming_failures_t));
static_assert(sizeof(clone_log_file_failure) == sizeof(ASSY_clone_log_failure_t));

namespace kx::clone {

inline constexpr int kNoOperation = 3025001;
inline constexpr int kIterating = 3025002;
inline constexpr int kNoPart = 3025003;
inline constexpr int kOperationExists = 3025004;
inline constexpr int kNoIteration = 3025005;
inline constexpr int kDryRunWithoutLog = 3025006;

inline ASSY_clone_naming_failures_t* host_of(clone_naming_failures* f) {
    return reinterpret_cast<ASSY_clone_naming_failures_t*>(f);
}
// Frees the arrays of a naming-failure record when it holds failures.
void free_failures(clone_naming_failures& f);
// The host's form of a caller's part name (SM_alloc): 0 or a code.
int resolve_part_name(const char* name, char** resolved);
// The caller's form of a host name (KX_free): 0 or a conversion code.
int name_for_caller(const char* host_name, char** out);
// Whether the decoded name is one of the product-data manager.
bool is_manager_name(const char* decoded);

// Internal steps of the exports, for the composites (no frame of their own
// beyond the export's).
int initialise(int operation_class);
int set_def_action(int disposition);
int set_def_naming(int naming);
int set_def_nm_copy(const clone_nm_copy_entry* list);
int add_assembly(const char* name, load_status* status);
int set_logfile(const char* name);
int perform(clone_naming_failures* failures);
int load_logfile(const char* file, clone_naming_failures* f, clone_log_file_failure* lf, load_status* st);

}  // namespace kx::clone

#endif
