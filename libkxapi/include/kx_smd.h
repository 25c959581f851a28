/* Sheet-metal design: a module of its own inside the interface. A program
 * switches it on with KX_SMD_initialize after KX_initialize and off with
 * KX_SMD_terminate; while it is off its functions refuse with 1465001 (but
 * for the flat-pattern preferences and the representation switch). Beside
 * the module state: the sheet-metal preferences of the work part, the
 * standards (a script run by the host's standards interpreter), forming
 * tables and bend sequences, and flat patterns. */
#ifndef KX_SMD_H
#define KX_SMD_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* ---- Module state, preferences and standards ---- */

/* 1 while the module is on, else 0. */
KXAPI int KX_SMD_is_initialized(void);

/* ---- Forming tables and bend sequences ---- */

/* ---- Flat patterns, bend lines and forming operations ---- */

KX_END_DECLS

#endif
