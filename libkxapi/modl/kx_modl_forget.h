// The memory of a call that hands blocks to its caller or builds host
// records on the way: when the call fails, whichever way (a host error, a
// refusal, a failed release in a clean-up), every general block allocated
// since its work began goes back, also those that a clean-up cut short by
// a failed free could not give back. The caller is handed nothing.
#ifndef KX_MODL_FORGET_H
#define KX_MODL_FORGET_H

#include <utility>

#include "libkxapi/core/kx_util.h"

namespace kx::modl {

// Runs the work from a mark of the memory; a non-zero status takes the
// memory back to it once the work's own holders are gone. A host error
// leaves the memory to the frame's failure step (kx::on_error), which
// calls memory.release() and clears the outputs.
template <class Work>
int forgetting_on_failure(kx::FailureMemory& memory, Work&& work) {
    memory.set();
    const int st = std::forward<Work>(work)();
    if (st != 0) memory.release();
    return st;
}

}  // namespace kx::modl

#endif
