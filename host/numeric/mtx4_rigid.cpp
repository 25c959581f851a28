// MTX4_is_ortho_normal (host/numeric/linalg.h).
#include <cmath>

#include "host/base/hook.h"
#include "host/numeric/linalg.h"
#include "host/numeric/mtx4_rigid.h"

extern "C" int MTX4_is_ortho_normal(const double m[16]) {
    auto call = HOST_ENTRY(m);
    if (int scripted; call.status(scripted)) return scripted;
    if (m == nullptr) return 0;
    // All 16 elements are tested, the translation and the last row too: MTX3_is_ortho_normal gets
    // only the rotation block and could not refuse an infinite translation.
    for (int k = 0; k < 16; ++k)
        if (!std::isfinite(m[k])) return 0;
    const double rows[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    return MTX3_is_ortho_normal(rows);
}
