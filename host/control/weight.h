// Test control of the mass-property service's neighbours: a part whose
// full load fails. Tests only.
#ifndef HOST_CONTROL_WEIGHT_H
#define HOST_CONTROL_WEIGHT_H

#include <string>

namespace host::control {

// Lists `missing_file` (a file that does not exist) as a component of the
// loaded part and marks the part partially loaded, so that
// PART_ensure_parts_fully_loaded reports that component as failed.
void make_part_fail_full_load(unsigned int part, const std::string& missing_file = "weight_missing_component.prt");

}  // namespace host::control

#endif
