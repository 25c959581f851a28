/*
 * Sets up a failing full load by listing the missing file as a component first, then marking the
 * part partially loaded.
 */
#include "host/control/weight.h"

#include "host/store/parts/parts.h"

namespace host::control {

void make_part_fail_full_load(unsigned int part, const std::string& missing_file) {
    host::parts::add_component(part, missing_file);
    host::parts::set_partially_loaded(part);
}

}  // namespace host::control
