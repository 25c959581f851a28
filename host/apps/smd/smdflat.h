/* The flat-pattern library of sheet-metal design: flat patterns of formed
 * sheet-metal bodies, kept up to date with their bodies.
 *
 * SMDFLAT_init_module / SMDFLAT_exit_module: bring the library up and
 * down around a run of its work (they nest: each init is matched by an
 * exit).
 * SMDFLAT_update_all: with `only_out_of_date` non-zero, updates the flat
 * patterns of the work part whose bodies changed since they were made;
 * with 0, every flat pattern of the work part. Answers 0. */
#ifndef HOST_APPS_SMD_SMDFLAT_H
#define HOST_APPS_SMD_SMDFLAT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void SMDFLAT_init_module(void);
void SMDFLAT_exit_module(void);
int SMDFLAT_update_all(int only_out_of_date);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::smdflat {
// How deep the library's init/exit pairs stand now.
int module_depth();
}  // namespace host::smdflat
#endif

#endif
