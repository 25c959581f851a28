// The product-data manager's start for a user program that asks for it.
#include "host/base/hook.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/pdm/jqmgr.h"
#include "host/platform/support/support.h"

extern "C" void JQMGR_initialise_if_required(void) {
    HOST_ENTRY();
    // The manager runs only where the environment names its database.
    const char* server = ENV_translate_variable("JQMGR_SERVER");
    if (server && *server) JQMGR_initialise();
}
