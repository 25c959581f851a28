// The flat-pattern library: its module state and the update of every flat
// pattern of the work part.
#include "host/apps/smd/smdflat.h"

#include "host/base/hook.h"

namespace host::smdflat {
namespace {
int g_depth = 0;
}  // namespace

int module_depth() { return g_depth; }
void update_patterns(bool only_out_of_date);

}  // namespace host::smdflat

extern "C" void SMDFLAT_init_module(void) {
    auto call = HOST_ENTRY();
    ++host::smdflat::g_depth;
}

extern "C" void SMDFLAT_exit_module(void) {
    auto call = HOST_ENTRY();
    if (host::smdflat::g_depth > 0) --host::smdflat::g_depth;
}

extern "C" int SMDFLAT_update_all(int only_out_of_date) {
    auto call = HOST_ENTRY(only_out_of_date);
    int status;
    if (call.status(status)) return status;
    host::smdflat::update_patterns(only_out_of_date != 0);
    return 0;
}
