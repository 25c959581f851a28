// The model update: every out-of-date feature is updated inside an
// important undo mark, and the model goes back to the mark when the update
// fails.
#include "kx_modl.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

#include "host/store/entities/entity_delete.h"
#include "host/model/feature/queries.h"
#include "host/model/feature/undo.h"
#include "host/base/services/error.h"

namespace {

constexpr const char* kMarkName = kx::modl::marks::kModelUpdate;

}  // namespace

namespace kx::modl {

// The update without a boundary guard of its own (the library's callers
// run it inside theirs): under an important mark, which the update needs.
// A failed update keeps none of the memory it took: what the host's
// routines had made when one of them failed (a free among them) goes back
// with the call's memory once the model is back at the mark, whether the
// failure was raised or answered.
int update() {
    kx::FailureMemory memory;
    const int st = kx::frame(kx::no_check, [&] {
        memory.set();
        return kx::undo_bracket(
            kx::Bracket{.visibility = UNDO_VISIBLE, .name = kMarkName, .need_mark = true, .important = true},
            [] { return UPDATE_do_update(); });
    });
    if (st != 0) {
        memory.release();
        ERROR_acknowledge_handled(st);
    }
    return st;
}

}  // namespace kx::modl

KXAPI int KX_MODL_update(void) {
    return kx::guarded([] { return kx::modl::update(); });
}
