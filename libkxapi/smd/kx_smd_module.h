// The sheet-metal design module's state, shared by its source files: one
// process-wide flag, 0 at load, 1 between KX_SMD_initialize and
// KX_SMD_terminate.
#pragma once

namespace kx::smd {

// The flag as it stands.
int module_flag();
void set_module_flag(int on);

// 0 while the module is on, else 1465001 (the module's refusal).
int require_module();

}  // namespace kx::smd
