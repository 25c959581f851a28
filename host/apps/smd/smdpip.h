/* The process library of sheet-metal design: the module state that the
 * other sheet-metal design libraries work under. SMDPIP_init_module switches
 * it on (a second call while on changes nothing), SMDPIP_exit_module off
 * (nothing while off). A host reset switches it off. */
#ifndef HOST_APPS_SMD_SMDPIP_H
#define HOST_APPS_SMD_SMDPIP_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void SMDPIP_init_module(void);
void SMDPIP_exit_module(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::smdpip {
// Whether the module is on, and how often it was switched on since the
// host's last reset.
bool is_on();
int times_started();
}  // namespace host::smdpip
#endif

#endif
