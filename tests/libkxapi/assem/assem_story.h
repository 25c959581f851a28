// What the assembly stories (fault simulation) build their models from,
// with the host's own routines: a part holding one block.
#ifndef TESTS_LIBKXAPI_ASSEM_ASSEM_STORY_H
#define TESTS_LIBKXAPI_ASSEM_ASSEM_STORY_H

#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"

namespace assem_story {

// A new part of the file (made the work part) holding an x by y by z block
// at its origin; the block's feature in *feature when asked.
inline unsigned int part_with_block(const char* file, const char* x, const char* y, const char* z,
                                    unsigned int* feature = nullptr) {
    const unsigned int part = host::parts::create(file);
    CONTEXT_set_work_part(part);
    const char* sizes[3] = {x, y, z};
    const double origin[3] = {0, 0, 0};
    unsigned int made = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &made);
    if (feature) *feature = made;
    return part;
}

}  // namespace assem_story

#endif
