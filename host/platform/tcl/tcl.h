/* The host's script interpreters: Tcl 8.6, behind a table of entry points.
 *
 * TCL_create_interp makes an interpreter whose "exit" is taken away: a
 * script that calls exit fails with the error "exit is disabled in this
 * interpreter" instead of ending the process. TCL_delete_interp deletes it.
 *
 * The host keeps a registry of its live interpreters: TCL_is_interp answers
 * 1 for an interpreter made by TCL_create_interp and not deleted since, 0
 * for anything else (the pointer is looked up, never read), and
 * TCL_ask_interp_serial its number, given at creation and never given again
 * in the process (0 for no live interpreter), so that a holder of an
 * interpreter can tell it from a later one made at the same address. Every
 * entry point below given a pointer that is no live interpreter raises
 * HOST_ERR_BAD_HANDLE (a null one HOST_ERR_NULL_ARGUMENT; TCL_delete_interp
 * of a null pointer does nothing).
 *
 * pvtbl_tcl is the table through which the host runs scripts:
 *   eval(interp, command)  evaluates the command text at the global level;
 *                          0 on success, else 1 (the error's text is kept,
 *                          TCL_ask_error);
 * so a standards file runs as eval(interp, "source <path>"), and errors and
 * nested "source" commands behave as in any Tcl script.
 *
 * Host commands: TCL_define_command gives the interpreter a command that
 * calls back `fn(data, argc, argv, result)`: argv[0] is the command's own
 * name; a non-zero answer is a Tcl error whose message is what fn wrote
 * into `result` (at most TCL_RESULT_CHARS - 1 characters), else `result`
 * is the command's value. A null interpreter, command or name raises
 * HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_PLATFORM_TCL_TCL_H
#define HOST_PLATFORM_TCL_TCL_H

#define TCL_RESULT_CHARS 256

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct TCL_interp_s TCL_interp_t;
typedef int (*TCL_command_fn_t)(void* data, int argc, const char* const argv[], char result[TCL_RESULT_CHARS]);

typedef struct PVTBL_tcl_s {
    int (*eval)(TCL_interp_t* interp, const char* command);
} PVTBL_tcl_t;
extern const PVTBL_tcl_t pvtbl_tcl;

TCL_interp_t* TCL_create_interp(void);
void TCL_delete_interp(TCL_interp_t* interp);
int TCL_is_interp(const TCL_interp_t* interp);
unsigned long TCL_ask_interp_serial(const TCL_interp_t* interp);
void TCL_define_command(TCL_interp_t* interp, const char* name, TCL_command_fn_t fn, void* data);
/* The message of the interpreter's last failed evaluation ("" when the last
 * one succeeded); valid until the next evaluation. */
const char* TCL_ask_error(TCL_interp_t* interp);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
