/* The post-output object: a post's values, read by its Tcl interpreter as
 * variables, and its questions about the machine tool and the user-defined
 * events. The caller holds the object's pointer (never a tag); the library
 * looks it up, never reads it.
 *
 * - KX_MOM_POST_create and KX_MOM_POST_delete need the interface
 *   initialised (else 1105000) and a work part (else 641050), without a log
 *   line; a host error becomes the status. KX_MOM_POST_create checks its
 *   output (1345000 for null) between the two, as the forwarders do.
 * - The value calls (KX_MOM_set_int ... KX_MOM_extend_xlator) answer a bare
 *   1 for a null object or a pointer of no post object, with nothing done.
 * - The array and associative calls answer 1345000 for a null pointer
 *   argument before anything else, then make the CAM entry checks (1105000,
 *   641050, 1345004, 1345023, two log lines naming the function); a null
 *   object is an internal error, a wrong one 1345005.
 *
 * Numbers handed to an associative element go as text: an int as "%d", a
 * double as "%.17g" (it reads back exactly); texts read back are parsed
 * whole, whatever the process's locale: an optional '-' and the number in
 * C's decimal form, no blanks, '+', hex, "nan" or "inf" (an empty text
 * reads as 0). A text that does not parse is the internal error "TCL
 * returned an invalid int" (or double); an associative element's output
 * then keeps the value read before the characters left over ("12abc"
 * leaves 12), or 0 when nothing was read or the number lies outside 32
 * bits (or a double's range), which has no partial value to keep.
 * Strings handed out by the ask calls of arrays and associative elements
 * are copies the caller frees with KX_free; KX_MOM_ask_string answers the
 * object's own text, valid until that value changes or the object goes. */
#ifndef KX_MOM_H
#define KX_MOM_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* Output units of a post. */
#define KX_MOM_UNITS_MM   0
#define KX_MOM_UNITS_INCH 1

/* Characters of the result buffer of an extension routine. */
#define KX_MOM_RESULT_CHARS 256

/* The record a post hands to a routine added by KX_MOM_extend_xlator: its
 * first field is the post object. */
typedef struct KX_MOM_xlator_param_s {
    void* mom;
    int argc; /* the Tcl arguments, the command's name first */
    const char* const* argv;
} KX_MOM_xlator_param_t;
/* An extension routine: answers 0 with its Tcl result in `result`, or
 * non-zero with the Tcl error's message there. */
typedef int (*KX_MOM_xlator_fn_t)(KX_MOM_xlator_param_t* param, char* result);

/* ---- Post object ------------------------------------------------------------- */

/* Makes a post object over the post `post_name` of the session's post
 * template file, writing to `output_file` in `units` (KX_MOM_UNITS_*). */
KXAPI int KX_MOM_POST_create(const char* post_name, const char* output_file, int units, void** mom);
/* Deletes a post object and its interpreter. Called while the post's own
 * Tcl is running (from an extension routine, say), it answers 670605 and
 * leaves the post whole. */
KXAPI int KX_MOM_POST_delete(void* mom);

/* ---- Values --------------------------------------------------------------------- */

KXAPI int KX_MOM_set_int(void* mom, const char* name, int value);
KXAPI int KX_MOM_set_double(void* mom, const char* name, double value);
KXAPI int KX_MOM_set_string(void* mom, const char* name, const char* value);
KXAPI int KX_MOM_ask_string(void* mom, const char* name, const char** value);
/* Adds the Tcl command `command` to the post, which calls `routine`. */
KXAPI int KX_MOM_extend_xlator(void* mom, const char* command, KX_MOM_xlator_fn_t routine);
/* The Tcl interpreter (a Tcl_Interp*) of the record's post object. */
KXAPI int KX_MOM_ask_interp_from_param(void* param, void** interp);
/* The record's first field, the post object, untested. */
KXAPI int KX_MOM_ask_mom(void* param, void** mom);

/* ---- Whole arrays: elements name(0) ... name(count - 1) ------------------------- */

KXAPI int KX_MOM_set_int_array(void* mom, const char* name, int count, const int* values);
KXAPI int KX_MOM_ask_int_array(void* mom, const char* name, int count, int* values);
KXAPI int KX_MOM_set_double_array(void* mom, const char* name, int count, const double* values);
KXAPI int KX_MOM_ask_double_array(void* mom, const char* name, int count, double* values);
KXAPI int KX_MOM_set_string_array(void* mom, const char* name, int count, const char* const* values);
KXAPI int KX_MOM_ask_string_array(void* mom, const char* name, int count, char** values);

/* ---- Associative elements array(element) ------------------------------------ */

KXAPI int KX_MOM_set_assoc_int_array(void* mom, const char* array, const char* element, int value);
KXAPI int KX_MOM_ask_assoc_int_array(void* mom, const char* array, const char* element, int* value);
KXAPI int KX_MOM_set_assoc_double_array(void* mom, const char* array, const char* element, double value);
KXAPI int KX_MOM_ask_assoc_double_array(void* mom, const char* array, const char* element, double* value);
KXAPI int KX_MOM_set_assoc_string_array(void* mom, const char* array, const char* element, const char* value);
KXAPI int KX_MOM_ask_assoc_string_array(void* mom, const char* array, const char* element, char** value);

/* ---- Forwarders ---- */

/* The post object's questions. Each needs the interface initialised (else
 * 1105000, no log line) and a result argument (else 1345000); a host error
 * is the status (results already stored stay stored). Answers of "ask ..."
 * texts are the host's, valid for the process, never freed; id arrays are
 * the caller's, freed with KX_free; name arrays belong to the definitions.
 * Machine and symbol questions take the post object; an id or a name the
 * post lacks is a host error (the "is ... valid" tests answer false).
 * Event questions take a post object (made by KX_MOM_POST_create) and
 * answer with the event definitions of the session it was made in (the
 * work session's once that part has no session any more: 1345004 when
 * there is none either); the host's own definitions handle
 * (CAM_session_ask_ude_defs) is taken too. A pointer of neither answers
 * 670004. */

/* Size of a buffer for a pocket's preloaded tool, its NUL included. */
#define KX_MOM_PRELOAD_SIZE 64

/* A parameter of an event as the definitions give it. */
typedef struct KX_MOM_ude_parm_data_s {
    const char* name;
    char type;                /* i d s b o p v */
    int optional;             /* 1 for an optional parameter */
    int on;                   /* an optional parameter's state to begin with */
    int int_value;            /* the default of i and b */
    double double_value;      /* the default of d */
    const char* string_value; /* the default of s and o */
    double xyz[3];            /* the default of p and v */
    int choice_count;         /* an option's choices */
    const char* const* choices;
} KX_MOM_ude_parm_data_t;

/* Machine: turrets, their pockets and holding systems. */
KXAPI int KX_MOM_POST_ask_turret_ids(void* mom, int* count, int** ids);
KXAPI int KX_MOM_POST_is_turret_id_valid(void* mom, int turret, logical* valid);
KXAPI int KX_MOM_POST_is_pocket_id_valid(void* mom, int turret, int pocket, logical* valid);
KXAPI int KX_MOM_POST_ask_turret_hold_sys(void* mom, int turret, int* holding_system);
KXAPI int KX_MOM_POST_ask_turret_pkt_ids(void* mom, int turret, int* count, int** ids);
KXAPI int KX_MOM_POST_ask_pocket_hold_sys(void* mom, int turret, int pocket, int* holding_system);
/* The preloaded tool ("" for none) into preload[KX_MOM_PRELOAD_SIZE]. */
KXAPI int KX_MOM_POST_ask_pocket_preload(void* mom, int turret, int pocket, char* preload);
/* angles[3] in degrees; xform[16] a 4x4 matrix by rows. */
KXAPI int KX_MOM_POST_ask_pkt_tool_angles(void* mom, int turret, int pocket, double* angles);
KXAPI int KX_MOM_POST_ask_pkt_tool_xforms(void* mom, int turret, int pocket, double* xform);
/* The tool-library query of the tools the pocket takes: libref = "<tool>"
 * for a preloaded pocket, holder = "<id>" for a specific holding system,
 * "" (every tool) for a generic one. */
KXAPI int KX_MOM_POST_ask_pkt_tool_query(void* mom, int turret, int pocket, const char** query);
KXAPI int KX_MOM_POST_is_pocket_driven(void* mom, int turret, int pocket, logical* driven);
KXAPI int KX_MOM_POST_is_pocket_rotatable(void* mom, int turret, int pocket, logical* rotatable);
/* Whether the pocket's holding system (its own, else its turret's) is
 * generic. */
KXAPI int KX_MOM_POST_is_hold_sys_generic(void* mom, int turret, int pocket, logical* generic);

/* Definition file: symbols answer their line as the file writes it. */
KXAPI int KX_MOM_POST_ask_end_of_line(void* mom, const char** end_of_line);
KXAPI int KX_MOM_POST_ask_word_separator(void* mom, const char** separator);
KXAPI int KX_MOM_POST_ask_format_symbol(void* mom, const char* name, const char** symbol);
KXAPI int KX_MOM_POST_ask_address_symbol(void* mom, const char* name, const char** symbol);
KXAPI int KX_MOM_POST_ask_block_symbol(void* mom, const char* name, const char** symbol);
/* Writes the post's symbol table to the file. */
KXAPI int KX_MOM_POST_print_symbol_table(void* mom, const char* file_name);
/* The directory of the post's output file. */
KXAPI int KX_MOM_POST_ask_out_file_dir(void* mom, const char** directory);

/* Event definitions. */
/* The file the definitions come from. */
KXAPI int KX_MOM_POST_ask_parents(void* defs, const char** parents);
KXAPI int KX_MOM_POST_ask_all_ude_names(void* defs, const char* const** names, int* count);
/* The post's Tcl procedure of an event: "MOM_" and the name in lower case. */
KXAPI int KX_MOM_POST_ask_postevent_name(void* defs, const char* name, const char** post_event);
KXAPI int KX_MOM_POST_ask_if_ude_exists(void* defs, const char* name, logical* exists);
/* The events an operation of a type number and machining mode takes. */
KXAPI int KX_MOM_POST_ask_udes_by_ty_sty(void* defs, int type, int mode, const char* const** names, int* count);
/* The walk over an event's parameters: *cursor 0 first; *found true with
 * the parameter's name and type letter (the cursor moved on), false past
 * the last. */
KXAPI int KX_MOM_POST_ask_nxt_ude_cls_elm(void* defs, const char* name, int* cursor, const char** param, char* type,
                                         logical* found);
KXAPI int KX_MOM_POST_ask_ude_parm_names(void* defs, const char* name, const char* const** names, int* count);
KXAPI int KX_MOM_POST_ask_ude_parm_data(void* defs, const char* name, const char* param,
                                       const KX_MOM_ude_parm_data_t** data);
/* True for a category of operations: 0, 2, 3, 4, 5. */
KXAPI int KX_MOM_POST_is_valid_ctgy(void* defs, int category, logical* valid);
/* An event's categories: their count into argument 3, the array into 4. */
KXAPI int KX_MOM_POST_ask_ude_ctgys(void* defs, const char* name, int* count, const int** categories);

KX_END_DECLS

#endif
