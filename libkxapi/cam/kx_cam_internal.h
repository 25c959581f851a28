// Initialisation hooks of the manufacturing modules that the session
// start-up runs, and the steps that the session's functions share.
// Internal to the library.
#ifndef KX_CAM_KX_CAM_INTERNAL_H
#define KX_CAM_KX_CAM_INTERNAL_H

#include <string>
#include <vector>

namespace kx::cam {

// The pre-processing module's hook: registers its message band. Host
// errors pass to the caller.
int init_prepro_module();

// The current OPT object of the work part's session (null when the session
// has none); raises 1345004 "There is no current JQ CAM session" (module
// kx_cam) when there is no session.
void* current_opt();

// The OPT object's type names, in its order.
std::vector<std::string> opt_type_names(void* opt);

// A list of names handed to the caller: an array of the count's pointers,
// the array and each name (with its terminator) a block of the host's
// persistent allocator; null for none. KX_free_string_array frees it.
char** persistent_string_array(const std::vector<std::string>& names);

}  // namespace kx::cam

#endif
