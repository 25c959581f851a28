// Test control of the tolerancing service: user keywords of a part's
// keyword table (host/apps/tolerancing/tolerance_keywords.h). Tests only.
#ifndef HOST_CONTROL_TOLERANCING_H
#define HOST_CONTROL_TOLERANCING_H

#include <string>

namespace host::control {

// Adds a user keyword (an index outside the standard 0 to 20, not taken;
// a name not empty and not taken) with its text to the part's keyword
// table; raises HOST_ERR_BAD_ARGUMENT otherwise. Recorded for undo, saved
// with the part.
void add_tolerancing_keyword(unsigned int part, int index, const std::string& name, const std::string& text);

}  // namespace host::control

#endif
