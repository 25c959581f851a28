// The sheet-metal design module's flag.
#include "libkxapi/smd/kx_smd_module.h"

#include <atomic>

#include "kx_codes.h"
#include "kx_smd.h"

namespace kx::smd {
namespace {
std::atomic<int> g_module_flag{0};
}  // namespace

int module_flag() { return g_module_flag.load(); }
// Stores exactly 0 or 1 whatever is passed, which KX_SMD_initialize relies on when it compares the
// flag with 1.
void set_module_flag(int on) { g_module_flag.store(on ? 1 : 0); }
int require_module() { return module_flag() != 0 ? 0 : KX_SMD_ERR_KX_SMD_INITIALIZE_CALLED; }

}  // namespace kx::smd

extern "C" int KX_SMD_is_initialized(void) { return kx::smd::module_flag(); }
