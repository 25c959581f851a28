/* The post-output object of the host: a MOM_TCL_c object (class "MOM_TCL",
 * beneath "MOM") made over a post of the session's post template file. It
 * holds its own Tcl interpreter (host/platform/tcl/tcl.h), whose variables
 * are the post's values, the post's definition (mom_post_def.h) and
 * machine (mom_machine.h), its output file and units. Post objects are
 * loose host objects (no model state: an undo does not take them away; a
 * host reset deletes them with their interpreters); callers hold their
 * pointers, which are looked up, never read.
 *
 * Values: a scalar "name", an array element by index "name(3)" and an
 * associative element "name(elem)" are Tcl variables of the interpreter.
 * The object's operations below are the routines of its class's table, in
 * the table's order (delete, set int, set double, set string, set int
 * array, set double array, set string array, ask string, ask array value,
 * extend translator, ask interpreter, set associative element, ask
 * associative element).
 *
 * Errors: HOST_ERR_NULL_ARGUMENT (null pointer), HOST_ERR_WRONG_CLASS (a
 * pointer of no live post object), HOST_ERR_BAD_ARGUMENT (a value out of
 * range), the Tcl layer's codes, the post codes (mom_post_def.h), and
 * CAM_ERR_NO_SESSION.
 */
#ifndef HOST_APPS_MACHINING_MOM_POST_H
#define HOST_APPS_MACHINING_MOM_POST_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Output units of a post. */
#define MOM_UNITS_MM   0
#define MOM_UNITS_INCH 1

/* A routine added to the post's Tcl by MOM_extend_xlator: called with an
 * extension record whose first field is the post object (MOM_xlator_param_t
 * below), the Tcl arguments and a result buffer of TCL_RESULT_CHARS; it
 * answers 0 for success (the buffer is the Tcl result) or non-zero for a
 * Tcl error (the buffer is the message). */
typedef struct MOM_xlator_param_s {
    void* mom;            /* the post object: the first field */
    void* user_data;      /* the caller's data given to MOM_extend_xlator */
    int argc;             /* the Tcl arguments, the command's name first */
    const char* const* argv;
} MOM_xlator_param_t;
typedef int (*MOM_xlator_fn_t)(MOM_xlator_param_t* param, char* result);

/* Makes a post object over the post of `post_name` (a key of the work part
 * session's post template file, whose section names the post's definition
 * file, machine file and Tcl event file), writing to `output_file`, in
 * `units` (MOM_UNITS_*). Answers its pointer. Raises CAM_ERR_NO_SESSION,
 * the post codes for a key the file lacks or files that do not read. */
void* MOM_POST_create(const char* post_name, const char* output_file, int units);

/* ---- The object's operations ------------------------------------------------ */

/* Deletes the object and its interpreter (slot 1). */
void MOM_delete(void* mom);
/* Slots 2 to 4: a scalar value. */
void MOM_set_int_value(void* mom, const char* name, int value);
void MOM_set_double_value(void* mom, const char* name, double value);
void MOM_set_string_value(void* mom, const char* name, const char* value);
/* Slots 5 to 7: elements name(0) ... name(count - 1); count >= 0. */
void MOM_set_int_array(void* mom, const char* name, int count, const int* values);
void MOM_set_double_array(void* mom, const char* name, int count, const double* values);
void MOM_set_string_array(void* mom, const char* name, int count, const char* const* values);
/* Slot 8: the text of a scalar (a text the object keeps until its next
 * change of that value or its deletion); raises for a name of no value. */
const char* MOM_ask_string_value(void* mom, const char* name);
/* Slot 9: the text of element name(index) and *error 0, or "" and *error 1
 * when the element does not exist. */
const char* MOM_ask_array_value(void* mom, const char* name, int index, int* error);
/* Slot 10: defines the Tcl command `command` in the post's interpreter,
 * which calls `routine` with an extension record (user_data given here). */
void MOM_extend_xlator(void* mom, const char* command, MOM_xlator_fn_t routine, void* user_data);
/* Slot 11: the post's Tcl interpreter (its Tcl_Interp*). */
void* MOM_ask_interp(void* mom);
/* Slots 12 and 13: an associative element array(elem) as text; asking an
 * element that does not exist raises. */
void MOM_TCL_set_assoc_element(void* mom, const char* array, const char* elem, const char* text);
const char* MOM_TCL_ask_assoc_element(void* mom, const char* array, const char* elem);

/* True for a pointer of a live post object (the pointer is never read). */
int MOM_is_post(const void* mom);
/* The live post objects (tests and reports). */
int MOM_ask_live_count(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

#include "host/apps/machining/mom_machine.h"
#include "host/apps/machining/mom_post_def.h"
#include "host/base/hook.h"
#include "host/platform/tcl/tcl.h"

namespace host::cam::mom {

// What a post object holds, for the host's own routines (the forwarders'
// queries and the post run).
struct PostParts {
    TCL_interp_t* interp = nullptr;
    PostDefinition definition;
    Machine machine;
    std::string output_file;
    int units = MOM_UNITS_MM;
    // The part whose session the post was made in: its event definitions
    // answer the event queries asked of the post (mom_post_queries.h).
    unsigned int part = 0;
};
// The parts of a live post object; raises (on behalf of `call`)
// HOST_ERR_NULL_ARGUMENT, HOST_ERR_WRONG_CLASS.
PostParts& post_parts(const Call& call, const void* mom);

}  // namespace host::cam::mom
#endif

#endif
