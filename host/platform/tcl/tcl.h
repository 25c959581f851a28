/* The host's script interpreters: Tcl 8.6, behind a table of entry points.
 *
 * TCL_create_interp makes an interpreter whose "exit" is taken away: a
 * script that calls exit fails with the error "exit is disabled in this
 * interpreter" instead of ending the process. TCL_delete_interp deletes it;
 * while the interpreter is running a script (a command of the host called
 * from its Tcl asking for its deletion) it raises TCL_ERR_BUSY and leaves
 * the interpreter whole.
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
 * HOST_ERR_NULL_ARGUMENT. TCL_define_owned_command does the same and hands
 * `data` to the command: `free_data(data)` is called when the command goes
 * (replaced by another of its name, renamed to "", or its interpreter
 * deleted), so a renamed command keeps its data as long as it exists. When
 * the call raises, the data is not taken (the caller still owns it).
 *
 * Variables, always the global ones: a variable is named by `name` and, for
 * an array element, `element` apart (a null element means the scalar
 * `name`). Both are taken as they are, never read as script text: spaces,
 * braces, brackets, quotes, "$" and parentheses inside an element name are
 * plain characters. Two exceptions are Tcl's own: "::" in a name separates
 * namespaces, as in any script, and a name that holds "(" and ends with ")"
 * would always be read as an array element, so the layer refuses it with
 * TCL_ERR_BAD_NAME rather than reach a variable other than the one named.
 * An array element by index i is the element named by i in decimal ("3",
 * "-1"), as a script's $name(3) reads it. Values are texts (the caller
 * formats numbers, e.g. doubles as "%.17g" to read them back exactly).
 * A scalar and an array of one name cannot both exist: an element of a
 * scalar is refused with TCL_ERR_NOT_ARRAY, the array itself used as a
 * scalar with TCL_ERR_IS_ARRAY, and the variable is left as it was. Any
 * other failure inside Tcl (a variable trace that raises an error, a
 * namespace that does not exist) raises TCL_ERR_FAILED, with Tcl's message
 * kept (TCL_ask_error). */
#ifndef HOST_PLATFORM_TCL_TCL_H
#define HOST_PLATFORM_TCL_TCL_H

#include "host/base/services/codes.h"

#define TCL_RESULT_CHARS 256

/* The codes of the Tcl layer. */
#define HOST_TCL_CODES(X)                                                                  \
    X(TCL_ERR_NOT_ARRAY, 670601, "The Tcl variable is a scalar, not an array")             \
    X(TCL_ERR_IS_ARRAY, 670602, "The Tcl variable is an array, not a scalar")              \
    X(TCL_ERR_BAD_NAME, 670603, "The Tcl variable name would be read as an array element") \
    X(TCL_ERR_FAILED, 670604, "The Tcl interpreter refused the operation")                 \
    X(TCL_ERR_BUSY, 670605, "The Tcl interpreter is running a script and cannot be deleted")
HOST_CODE_CONSTANTS(HOST_TCL_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct TCL_interp_s TCL_interp_t;
struct Tcl_Interp;
typedef int (*TCL_command_fn_t)(void* data, int argc, const char* const argv[], char result[TCL_RESULT_CHARS]);
typedef void (*TCL_free_fn_t)(void* data);

typedef struct PVTBL_tcl_s {
    int (*eval)(TCL_interp_t* interp, const char* command);
} PVTBL_tcl_t;
extern const PVTBL_tcl_t pvtbl_tcl;

TCL_interp_t* TCL_create_interp(void);
void TCL_delete_interp(TCL_interp_t* interp);
int TCL_is_interp(const TCL_interp_t* interp);
unsigned long TCL_ask_interp_serial(const TCL_interp_t* interp);
void TCL_define_command(TCL_interp_t* interp, const char* name, TCL_command_fn_t fn, void* data);
void TCL_define_owned_command(TCL_interp_t* interp, const char* name, TCL_command_fn_t fn, void* data,
                              TCL_free_fn_t free_data);
/* The message of the interpreter's last failed evaluation ("" when the last
 * one succeeded), or of a variable operation refused since with
 * TCL_ERR_FAILED; valid until the next evaluation. */
const char* TCL_ask_error(TCL_interp_t* interp);
/* The value of the interpreter's last successful evaluation or command call
 * ("" after a failed one); valid until the next evaluation. */
const char* TCL_ask_result(TCL_interp_t* interp);

/* The interpreter's own Tcl handle (a `Tcl_Interp*`, for code that speaks
 * to Tcl directly), or null for a pointer that is no live interpreter of
 * the layer (looked up in the registry, never read; nothing is raised). */
struct Tcl_Interp* TCL_ask_tcl_interp(const TCL_interp_t* interp);

/* Sets the scalar `name` (a null element) or the element `element` of the
 * array `name` to the text `value`, making the variable (and the array)
 * when it does not exist. A null interpreter, name or value raises
 * HOST_ERR_NULL_ARGUMENT; the clashes and failures are those above. */
void TCL_set_var(TCL_interp_t* interp, const char* name, const char* element, const char* value);
/* TCL_set_var of the element `index` (in decimal) of the array `name`. */
void TCL_set_var_at(TCL_interp_t* interp, const char* name, int index, const char* value);
/* Reads the scalar `name` (a null element) or an element of the array
 * `name`: 0 with its text in *value, or 1 when there is no such variable
 * or element, with "" in *value; an empty value answers 0. The text stays
 * valid until the next call of the layer on this interpreter. A null
 * interpreter, name or output raises HOST_ERR_NULL_ARGUMENT; a clash of
 * scalar and array raises (the output then ""), as above. */
int TCL_ask_var(TCL_interp_t* interp, const char* name, const char* element, const char** value);
/* TCL_ask_var of the element `index` (in decimal) of the array `name`. */
int TCL_ask_var_at(TCL_interp_t* interp, const char* name, int index, const char** value);
/* Removes the scalar `name`, the whole array `name` (a null element) or one
 * element of the array: 0, or 1 when there was no such variable or
 * element. An element of a scalar raises TCL_ERR_NOT_ARRAY. */
int TCL_unset_var(TCL_interp_t* interp, const char* name, const char* element);

/* 1 when the interpreter has a Tcl procedure (made by "proc") of that name,
 * looked up from the global namespace; 0 for none or for a command that is
 * no procedure. */
int TCL_is_proc(TCL_interp_t* interp, const char* name);
/* Calls the command `name` at the global level with the words
 * args[0 .. argc - 1], each handed over as one word, never read as script
 * text: 0 on success (its value is TCL_ask_result), else 1 (the error's
 * text is kept, TCL_ask_error), as pvtbl_tcl.eval. A null interpreter,
 * name or word, or null args with a count above 0, raises
 * HOST_ERR_NULL_ARGUMENT; a count below 0 HOST_ERR_BAD_ARGUMENT. */
int TCL_call_command(TCL_interp_t* interp, const char* name, int argc, const char* const args[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
