// What the hollow's creator and its edit share: the host's hollow face
// lists held until every way out, and the length rule of a thickness text.
// Internal to the library.
#ifndef KX_MODL_HOLLOW_LIST_H
#define KX_MODL_HOLLOW_LIST_H

#include <cstddef>
#include <cstring>

#include "host/apps/modeling/bodyops/hollow.h"
#include "libkxapi/core/frame.h"

namespace kx::modl {

// A thickness text holds at most 255 characters (the host's buffer of 256).
constexpr std::size_t kHollowThicknessChars = 255;

inline bool hollow_thickness_fits(const char* text) {
    return text && std::memchr(text, '\0', kHollowThicknessChars + 1) != nullptr;
}

// A host hollow list freed on every way out.
struct HeldHollowList {
    HOLLOW_list_t* list = nullptr;
    HeldHollowList() = default;
    HeldHollowList(const HeldHollowList&) = delete;
    HeldHollowList& operator=(const HeldHollowList&) = delete;
    ~HeldHollowList() { reset(); }
    void reset() {
        if (list) kx::release([l = list] { HOLLOW_free_list(l); });
        list = nullptr;
    }
};

}  // namespace kx::modl

#endif
