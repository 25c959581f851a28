/* The questions a post asks of its post-output object (mom_post.h) and of
 * the session's event definitions (cam_ude_defs.h): the machine tool's
 * turrets, pockets and holding systems (mom_machine.h), the symbols of the
 * post's definition file (mom_post_def.h) and the user-defined events.
 *
 * Machine and symbol queries take the post object first and raise
 * HOST_ERR_NULL_ARGUMENT (a null post or output pointer) and
 * HOST_ERR_WRONG_CLASS (a pointer of no live post object). An id the
 * machine lacks raises POST_ERR_NO_TURRET, POST_ERR_NO_POCKET or
 * POST_ERR_NO_HOLDING_SYSTEM, a name the definition lacks
 * POST_ERR_NO_SYMBOL; the "is ... valid" tests answer 0 instead. Outputs
 * are left as they were when a routine raises.
 *
 * Event queries take first the session's definitions
 * (CAM_session_ask_ude_defs) or a post object passed as the handle (the
 * definitions of the session the post was made in, the work session's
 * when that part has no session any more: cam_ude_defs.h,
 * event_definitions) and raise HOST_ERR_NULL_ARGUMENT,
 * HOST_ERR_BAD_ARGUMENT (a handle of no definitions nor post),
 * CAM_ERR_NO_SESSION and CAM_ERR_UDE_NOT_DEFINED (an event name the
 * definitions lack) or CAM_ERR_UDE_NO_PARAM (a parameter the event lacks).
 *
 * Texts answered as pointers (end of line, symbols, directories, post
 * event names, tool queries) are the host's: they stay valid for the life
 * of the process and are never freed by the caller. Id arrays come from
 * the persistent allocator; the caller frees them (KX_free, SM_free).
 * Arrays of names are the definitions' own (valid for the process).
 */
#ifndef HOST_APPS_MACHINING_MOM_POST_QUERIES_H
#define HOST_APPS_MACHINING_MOM_POST_QUERIES_H

#include "host/apps/machining/cam_ude_defs.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Size of a buffer for a pocket's preloaded tool, its NUL included. */
#define MOM_POST_PRELOAD_SIZE 64

/* ---- Machine ---------------------------------------------------------------- */

/* The turrets' ids in file order: *count and *ids (NULL for none). */
void MOM_POST_ask_turret_ids(void* post, int* count, int** ids);
/* 1 when the machine has a turret of the id / the turret a pocket of the
 * id; else 0. */
int MOM_POST_is_turret_id_valid(void* post, int turret);
int MOM_POST_is_pocket_id_valid(void* post, int turret, int pocket);
/* The turret's holding system's id. */
int MOM_POST_ask_turret_hold_sys(void* post, int turret);
/* The turret's pockets' ids in file order: *count and *ids (NULL for none). */
void MOM_POST_ask_turret_pocket_ids(void* post, int turret, int* count, int** ids);
/* The pocket's holding system's id (its own, else its turret's). */
int MOM_POST_ask_pocket_hold_sys(void* post, int turret, int pocket);
/* The tool preloaded in the pocket into a buffer of MOM_POST_PRELOAD_SIZE
 * ("" for none). */
void MOM_POST_ask_pocket_preload(void* post, int turret, int pocket, char* preload);
/* The tool's angles in the pocket (degrees, three). */
void MOM_POST_ask_pocket_tool_angles(void* post, int turret, int pocket, double* angles);
/* The tool's transform in the pocket: 16 numbers, a 4x4 matrix by rows. */
void MOM_POST_ask_pocket_tool_xforms(void* post, int turret, int pocket, double* xform);
/* The tool-library query (cam_library.h syntax) of the tools the pocket
 * takes: a preloaded pocket takes its tool, `libref = "<tool>"`; an empty
 * pocket of a specific holding system the tools of that holder,
 * `holder = "<id>"`; an empty pocket of a generic one every tool, "". */
const char* MOM_POST_ask_pocket_tool_query(void* post, int turret, int pocket);
/* 1 when the pocket drives / turns its tool; else 0. */
int MOM_POST_is_pocket_driven(void* post, int turret, int pocket);
int MOM_POST_is_pocket_rotatable(void* post, int turret, int pocket);
/* 1 when the pocket's holding system (its own, else its turret's) is
 * generic (takes any tool of its kind), 0 when it is specific (takes
 * named tools). */
int MOM_POST_is_holding_sys_generic(void* post, int turret, int pocket);

/* ---- Definition file -------------------------------------------------------- */

/* What ends a block / what stands between the words of a block. */
const char* MOM_POST__ask_end_of_line(void* post);
const char* MOM_POST__ask_word_separator(void* post);
/* A symbol of the name: its line as the definition file writes it (for
 * example "FORMAT Coordinate 5.3" or "BLOCK rapid_move G_motion X? Y? Z?"). */
const char* MOM_POST__ask_format_symbol(void* post, const char* name);
const char* MOM_POST__ask_address_symbol(void* post, const char* name);
const char* MOM_POST__ask_block_symbol(void* post, const char* name);
/* Writes the post's symbol table (the definition in its own syntax, which
 * reads back as the same definition) to the file; raises PART_ERR_WRITE
 * when it cannot be written. */
void MOM_POST__print_symbol_table(void* post, const char* file_name);
/* The directory of the post's output file ("." for a bare file name). */
const char* MOM_POST__ask_out_file_dir(void* post);

/* ---- Event definitions ---------------------------------------------------- */

/* A parameter of an event as the definitions give it. */
typedef struct MOM_POST_ude_parm_data_s {
    const char* name;
    char type;          /* i d s b o p v (cam_ude_defs.h) */
    int optional;       /* 1 for an optional parameter */
    int on;             /* an optional parameter's state to begin with (1 else) */
    int int_value;      /* the default of i and b */
    double double_value; /* the default of d */
    const char* string_value; /* the default of s and o ("" else) */
    double xyz[3];      /* the default of p and v */
    int choice_count;   /* an option's choices */
    const char* const* choices;
} MOM_POST_ude_parm_data_t;

/* The file the definitions were read from: where their events come from. */
const char* MOM_POST__ask_parents(MOM_POST_ude_defs_t defs);
/* The post's Tcl procedure of an event: "MOM_" and the name in lower case
 * ("Coolant_On" -> "MOM_coolant_on"). */
const char* MOM_POST__ask_post_event_name(MOM_POST_ude_defs_t defs, const char* name);
/* 1 when the definitions have an event of the name, else 0 (a null name
 * included). */
int MOM_POST__ask_if_ude_exists(MOM_POST_ude_defs_t defs, const char* name);
/* The events an operation of type number `type` and machining mode `mode`
 * (cam.h, OPR_ask_type and OPR_ask_machining_mode) takes, in file order:
 * their count and *names. The operation's category is as
 * CAM_OPER_ask_ude_category gives it: types 110, 111, 120, 121, 900, 901
 * milling (2), 210 to 213 hole making (5); type 0 by its mode: 3 turning
 * (3), 4 wire EDM (4), others milling. An event is taken when it has no
 * categories or one of them is the operation's, 0, or 2 while the
 * operation's is 5. Raises HOST_ERR_BAD_ARGUMENT for a type or mode of no
 * operation. */
int MOM_POST__ask_udes_by_ty_n_sty(MOM_POST_ude_defs_t defs, int type, int mode, const char* const** names);
/* The walk over an event's parameters (the elements of its class): with
 * *cursor 0 first, answers 1 with the parameter at *cursor (its name and
 * type letter) and moves the cursor on; 0 past the last (outputs as they
 * were). A negative cursor raises HOST_ERR_BAD_ARGUMENT. */
int MOM_POST__ask_nxt_ude_class_elm(MOM_POST_ude_defs_t defs, const char* name, int* cursor, const char** param,
                                    char* type);
/* The parameters' names of an event in its order: their count and *names. */
int MOM_POST__ask_ude_parm_names(MOM_POST_ude_defs_t defs, const char* name, const char* const** names);
/* A parameter of an event by (event name, parameter name). */
const MOM_POST_ude_parm_data_t* MOM_POST__ask_ude_parm_data(MOM_POST_ude_defs_t defs, const char* name,
                                                            const char* param);
/* 1 for a category of operations (CAM_UDE_CATEGORY_*: 0, 2, 3, 4, 5),
 * else 0. */
int MOM_POST__is_valid_ctgy(MOM_POST_ude_defs_t defs, int category);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
