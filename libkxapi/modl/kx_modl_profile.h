// A curve-manager profile of the host held for the length of a call:
// made when the holder is, freed (by kx::release) on every way out,
// a host error raised in the middle included.
#ifndef KX_MODL_PROFILE_H
#define KX_MODL_PROFILE_H

#include "host/model/feature/profiles.h"
#include "libkxapi/core/frame.h"

namespace kx::modl {

struct HeldProfile {
    int id = 0;
    HeldProfile() { CMP_create_cmp_profile(&id); }
    ~HeldProfile() {
        if (id != 0) kx::release([p = id] { CMP_free_cmp_profile(p); });
    }
    HeldProfile(const HeldProfile&) = delete;
    HeldProfile& operator=(const HeldProfile&) = delete;
};

}  // namespace kx::modl

#endif
