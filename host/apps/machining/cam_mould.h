/* Mould objects of the manufacturing library: objects of class DBC_MOLD_c
 * that a user exit (or a program) drives with commands.
 *
 * A mould is a host-held object (cam_classes.h's loose objects): it has no
 * tag, belongs to no part, is no model state (an undo mark does not take
 * it away) and lives until DBC_MOLD_delete or the host's reset.
 * OM_ask_object_class answers DBC_MOLD_c for it; DBC_MOLD_is_mould answers
 * from the host's registry whether a pointer is a live mould, never reading
 * memory behind the pointer.
 *
 * A mould holds:
 *   - named values: texts by name, in order of first setting;
 *   - a sheet: a pointer-sized handle of the caller's, kept as given
 *     (NULL: none) and never followed;
 *   - an interpreter result: a Tcl interpreter of the host
 *     (host/platform/tcl/tcl.h, NULL: none) that receives each command's
 *     answer;
 *   - the answer of its last command that succeeded.
 *
 * DBC_MOLD_init_module builds the table of commands; the first call of the
 * process builds it, later calls find it built. Every call of it is counted
 * (DBC_MOLD_ask_init_calls), so that a caller that must run it once can be
 * seen to. DBC_MOLD_create builds the table itself when no call has (not
 * counted: it is no call of the initialisation).
 *
 * DBC_MOLD_create(sheet, result) makes a mould whose sheet and interpreter
 * result are *sheet and *result (a null address or a null value: none).
 * An interpreter result (here and in DBC_MOLD_set_interp_result) must be a
 * live interpreter of the host's registry (TCL_is_interp): any other
 * pointer raises DBC_MOLD_ERR_NO_INTERPRETER with nothing made or changed.
 * The mould keeps the interpreter's number (TCL_ask_interp_serial): an
 * interpreter deleted after it was given (or another made since at its
 * address) fails every command with DBC_MOLD_ERR_NO_INTERPRETER before the
 * command runs, until the mould is given another interpreter or none.
 *
 * Commands (DBC_MOLD_exec_command): words separated by blanks (spaces and
 * tabs); the first word is the command. A name is a letter or '_' followed
 * by letters, digits and '_', at most DBC_MOLD_MAX_NAME characters. The
 * commands and their answers:
 *   set NAME VALUE...   the value of NAME becomes the words of VALUE joined
 *                       by single spaces (at least one word, at most
 *                       DBC_MOLD_MAX_VALUE characters); answers the value
 *   get NAME            answers the value of NAME
 *   unset NAME          removes NAME; answers its value
 *   exists NAME         answers "1" when the mould holds NAME, else "0"
 *   list                answers the names, in order, separated by one space
 *   clear               removes every value; answers how many it removed
 *   sheet               answers "1" when the mould has a sheet, else "0"
 * The answer is kept as the mould's last answer (DBC_MOLD_ask_answer) and,
 * when the mould has an interpreter result, handed to it: the interpreter
 * evaluates "set ::dbc_mold_result <answer>" (the answer quoted as one
 * word), so that the answer is both its result and the value of its global
 * variable dbc_mold_result.
 * Failures raise, with the mould as it was (its values and its last
 * answer): an unknown command DBC_MOLD_ERR_UNKNOWN_COMMAND; a wrong number
 * of words, a bad name or a value too long DBC_MOLD_ERR_BAD_ARGUMENTS; get
 * or unset of a name the mould does not hold DBC_MOLD_ERR_NO_VALUE; an
 * interpreter that refuses the answer DBC_MOLD_ERR_RESULT_REFUSED (the
 * command's change is rolled back); an interpreter deleted since it was
 * given DBC_MOLD_ERR_NO_INTERPRETER; an empty or blank command
 * HOST_ERR_BAD_ARGUMENT; a null command HOST_ERR_NULL_ARGUMENT.
 *
 * Every routine given a pointer that is no live mould raises
 * DBC_MOLD_ERR_NOT_A_MOULD (DBC_MOLD_is_mould excepted); a null output
 * raises HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_APPS_MACHINING_CAM_MOULD_H
#define HOST_APPS_MACHINING_CAM_MOULD_H

#include "host/base/services/codes.h"
#include "host/platform/tcl/tcl.h"

#define DBC_MOLD_MAX_NAME  64
#define DBC_MOLD_MAX_VALUE 1024

#define HOST_MACHINING_MOULD_CODES(X)                                                             \
    X(DBC_MOLD_ERR_NOT_A_MOULD, 1340080, "The object is not a live mould")                        \
    X(DBC_MOLD_ERR_UNKNOWN_COMMAND, 1340081, "The mould does not know the command")               \
    X(DBC_MOLD_ERR_BAD_ARGUMENTS, 1340082, "The mould command's arguments are malformed")         \
    X(DBC_MOLD_ERR_NO_VALUE, 1340083, "The mould holds no value of the name")                     \
    X(DBC_MOLD_ERR_RESULT_REFUSED, 1340084, "The interpreter refused the mould command's answer") \
    X(DBC_MOLD_ERR_NO_INTERPRETER, 1340085, "The mould's interpreter result is no live interpreter")
HOST_CODE_CONSTANTS(HOST_MACHINING_MOULD_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void DBC_MOLD_init_module(void);
int DBC_MOLD_ask_init_calls(void);

void* DBC_MOLD_create(void* const* sheet, TCL_interp_t* const* result);
int DBC_MOLD_is_mould(const void* mould);
void DBC_MOLD_delete(void* mould);
void DBC_MOLD_exec_command(void* mould, const char* command);
void DBC_MOLD_set_sheet(void* mould, void* sheet);
void* DBC_MOLD_ask_sheet(const void* mould);
void DBC_MOLD_set_interp_result(void* mould, TCL_interp_t* result);
TCL_interp_t* DBC_MOLD_ask_interp_result(const void* mould);
/* The answer of the mould's last command that succeeded ("" before the
 * first); valid until its next command or deletion. */
const char* DBC_MOLD_ask_answer(const void* mould);
/* The number of live moulds. */
int DBC_MOLD_ask_live_count(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
