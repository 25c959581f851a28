// Display services: suppression, external set-up, regeneration and update.
#include "host/store/entities/display.h"

#include "host/store/entities/entity_delete.h"
#include "host/store/entities/views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace host::display {
namespace {
// Shared by every routine below. It is service state under the name "display", so the values
// belong to the host session and not to the model.
State& st() { return service_state<State>("display"); }
// Touches the state during static initialisation, so it exists before the first host call.
const bool registered = (st(), true);
}  // namespace
const State& state() { return st(); }
}  // namespace host::display

namespace hd = host::display;

extern "C" {

void DSS_set_suppress_display(int level) {
    HOST_ENTRY(level);
    hd::st().suppress_level = level;
}

int DSS_ask_suppress_display(void) {
    HOST_ENTRY();
    return hd::st().suppress_level;
}

void DSS_init_external_kxapi(void) {
    HOST_ENTRY();
    hd::st().external_kxapi = true;
}

void VWDISP_load_cust_defaults(void) {
    HOST_ENTRY();
    ++hd::st().cust_defaults_loads;
}

void dsp800_(int* flag) {
    auto call = HOST_ENTRY(flag);
    call.need(flag, "the flag output");
    *flag = static_cast<int>(call.int_out(0, DWG_ask_current_drawing()));
}

int DSS_REGEN_regen_object(unsigned int object) {
    auto call = HOST_ENTRY(object);
    int status;
    // A status answered here ends the call before the object is checked or recorded.
    if (call.status(status)) return status;
    call.live(object);
    hd::st().regenerated.push_back(object);
    return 0;
}

int UPDATE_do_update_no_message(void) {
    auto call = HOST_ENTRY();
    int status;
    if (call.status(status)) return status;
    ++hd::st().updates;
    // Runs just the registered model update. Unlike UPDATE_do_update it deletes no logged objects,
    // runs no added steps and does not call mark_updated itself.
    host::update_steps::run_model_update();
    return 0;
}

}  // extern "C"
