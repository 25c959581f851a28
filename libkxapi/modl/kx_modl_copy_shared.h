// What the paste and the user-defined-feature instantiation share: the
// copyability rule and the host's tag map with its set of references that
// keep their parents. Internal to the library.
#ifndef KX_MODL_COPY_SHARED_H
#define KX_MODL_COPY_SHARED_H

#include "kx_types.h"

namespace kx::modl {

// The copyability rule of KX_MODL_feature_can_be_copied for a live feature.
bool feature_copyable(tag feature);

// A host tag map (old reference to new) and an object set (references
// that keep their parents), deleted on every way out.
struct TagMap {
    int map = 0;
    int set = 0;
    TagMap();
    ~TagMap();
    TagMap(const TagMap&) = delete;
    TagMap& operator=(const TagMap&) = delete;
};

}  // namespace kx::modl

#endif
