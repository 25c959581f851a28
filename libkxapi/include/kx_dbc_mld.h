/* Mould objects: objects of the manufacturing library that a user exit
 * (or a program) drives with commands, with a sheet handle and an
 * interpreter that receives the commands' answers.
 *
 * A mould is handed out as a pointer-sized handle (KX_DBC_MLD_t). It is no
 * part of any part: an undo does not take it away; it lives until
 * KX_DBC_MLD_delete. A handle is valid while the host holds it as a live
 * mould; the host is asked, the handle is never read.
 *
 * Commands: words separated by blanks, the first the command; a name is a
 * letter or '_' followed by letters, digits and '_' (64 characters at
 * most):
 *   set NAME VALUE...   NAME takes the words of VALUE joined by single
 *                       spaces (1024 characters at most); answers the value
 *   get NAME            answers the value of NAME
 *   unset NAME          removes NAME; answers its value
 *   exists NAME         answers "1" when the mould holds NAME, else "0"
 *   list                answers the names in order of first setting,
 *                       separated by one space
 *   clear               removes every value; answers how many it removed
 *   sheet               answers "1" when the mould has a sheet, else "0"
 * With an interpreter result set (a Tcl interpreter of the host), each
 * answer becomes the interpreter's result and the value of its global
 * variable dbc_mold_result. A failing command leaves the mould as it was
 * (a command whose answer the interpreter refuses is rolled back) and
 * answers the host's code: 1340081 an unknown command, 1340082 malformed
 * arguments, 1340083 a name the mould does not hold, 1340084 an
 * interpreter that refused the answer, 1340085 an interpreter deleted
 * since it was set; a blank command 670004.
 *
 * Every function answers a status code. An invalid mould, a null output,
 * a null or empty command, or an interpreter result that is no live
 * interpreter of the host is answered with 1 before anything else; none
 * needs KX_initialize. KX_DBC_MLD_ask_sheet sets *sheet to NULL before
 * anything else. A user-exit parameter that carries no mould is
 * answered with 1 by KX_DBC_MLD_ask_dbc_mld (its *mould NULL). */
#ifndef KX_DBC_MLD_H
#define KX_DBC_MLD_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef void* KX_DBC_MLD_t;

/* The mould a user-exit parameter carries. */
KXAPI int KX_DBC_MLD_ask_dbc_mld(void* param, KX_DBC_MLD_t* mould);
/* A new mould without sheet or interpreter result. */
KXAPI int KX_DBC_MLD_create(KX_DBC_MLD_t* mould);
KXAPI int KX_DBC_MLD_exec_command(KX_DBC_MLD_t mould, const char* command);
KXAPI int KX_DBC_MLD_ask_sheet(KX_DBC_MLD_t mould, void** sheet);
/* The sheet is the caller's handle, kept as given (NULL: none). */
KXAPI int KX_DBC_MLD_set_sheet(KX_DBC_MLD_t mould, void* sheet);
/* The interpreter that receives the answers (NULL: none). An interpreter
 * deleted while it is set fails the mould's commands with 1340085 until
 * another (or none) is set. */
KXAPI int KX_DBC_MLD_set_interp_result(KX_DBC_MLD_t mould, void* result);
KXAPI int KX_DBC_MLD_delete(KX_DBC_MLD_t mould);

KX_END_DECLS

#endif
