/* User-defined operations: a user routine that the host runs to compute
 * an operation's tool path gets the run's handle from its parameter, the
 * operation (kx_oper.h: its name, its tool_path_id for the tool-path
 * builders of kx_path.h) and the purpose of the run.
 *
 * The three functions are meant for the routine while the host runs it:
 * they check no initialisation and arm no frame of their own, and answer 0
 * after storing their result. A null output pointer is answered with its
 * position code (1105004 for the first argument, 1105005 for the second)
 * without asking the host. A handle the host does not know is passed to
 * the host as it is: the host's error goes to the routine's own frame. */
#ifndef KX_UDOP_H
#define KX_UDOP_H

#include "kx_oper.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* The handle of a user-defined operation's run. */
typedef struct UDOP_s UDOP_t;

/* Purposes of a run. */
#define KX_UDOP_PURPOSE_GENERATE 1 /* generate the operation's tool path */

KXAPI int KX_UDOP_ask_udop(void* exit_param, UDOP_t** udop);
KXAPI int KX_UDOP_ask_oper(UDOP_t* udop, OPER_t** oper);
KXAPI int KX_UDOP_ask_purpose(UDOP_t* udop, int* purpose);

KX_END_DECLS

#endif
