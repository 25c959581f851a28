// The group functions of the interface for the library's own use.
#pragma once

#include <vector>

#include "kx_types.h"

namespace kx::group {
// The members of a group in order; *status 1105004 (parameter 1) for a tag
// that is no live group, else 0. Host errors go to the caller's frame.
std::vector<tag> members(tag group, int* status);
}  // namespace kx::group
