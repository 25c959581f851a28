// The process library's module state.
#include "host/apps/smd/smdpip.h"

#include "host/base/hook.h"
#include "host/base/model.h"

namespace host::smdpip {
namespace {
struct State {
    bool on = false;
    int started = 0;
};
State g_state;
// The comma expression registers the reset while statics are initialised. The reset assigns a
// fresh State, so the start count returns to 0 together with the switch.
const bool registered = (host::register_service_reset("sheet-metal process module", [] { g_state = State{}; }), true);
}  // namespace

bool is_on() { return g_state.on; }
int times_started() { return g_state.started; }

}  // namespace host::smdpip

extern "C" void SMDPIP_init_module(void) {
    HOST_ENTRY();
    auto& s = host::smdpip::g_state;
    if (s.on) return;
    s.on = true;
    // Reached only when the module was off: on, on, off, on counts 2.
    ++s.started;
}

extern "C" void SMDPIP_exit_module(void) {
    HOST_ENTRY();
    host::smdpip::g_state.on = false;
}
