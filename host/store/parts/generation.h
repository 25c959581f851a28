// The parts service's change stamp (host/store/parts/parts.cpp).
#ifndef HOST_STORE_PARTS_GENERATION_H
#define HOST_STORE_PARTS_GENERATION_H

#include <cstdint>

namespace host::parts {

// Moves on (never back) whenever a part enters or leaves the session, a
// part's load state changes, a part is renamed, another part is displayed,
// or the parts are rolled back or reset: what is derived from the loaded
// parts (the assembly's occurrence tree) is made again only when it moved.
std::uint64_t generation();

}  // namespace host::parts

#endif
