#include "host/control/tolerancing.h"

#include "host/apps/tolerancing/tolerance_keywords.h"

namespace host::control {

void add_tolerancing_keyword(unsigned int part, int index, const std::string& name, const std::string& text) {
    host::tolerancing::add_user_keyword(part, index, name, text);
}

}  // namespace host::control
