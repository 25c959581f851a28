// The joggle's static slots as they stand, for tests: texts A to G that
// the next joggle starts from (the unit defaults, or what earlier calls
// copied).
#ifndef LIBKXAPI_MODL_KX_MODL_SMJOGGLE_H
#define LIBKXAPI_MODL_KX_MODL_SMJOGGLE_H

#include <array>
#include <string>

namespace kx::modl {

std::array<std::string, 7> joggle_slots();

}  // namespace kx::modl

#endif
