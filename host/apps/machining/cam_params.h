/* Parameter values of manufacturing objects by index (the parameter
 * table, values per object, inheritance along the manufacturing tree,
 * checking and generation).
 *
 * The parameter table: the file cam_params.dat of the shipped templates
 * (the template directory, cam_session.h) names every index: its name, its
 * value type, the group kind it is inherited from, its flags, its default
 * and, for a sub-object, its record size and mapping routines, and the
 * classes that have it. It is read on first use; a table that cannot be
 * read or does not parse raises PARAM_ERR_BAD_TABLE (each time, until it
 * can be read).
 *
 *   # comment
 *   INDEX <n> <name> <type> <inherit> <flags> <default> <low> <high> <size> <map> <classes>
 *       type: int, double, logical, string, tag, subobj; inherit: the group
 *       kind whose group an operation takes the value from (3 machine tool,
 *       4 method, 5 geometry; 0 none); flags: PARAM_FLAG_* as a number;
 *       default: a number ("-": 0, a string index's default is ""); low /
 *       high: the range the check asks of the value (">x", ">=x", "<x",
 *       "<=x", "-" none); size: a sub-object's record size ("-" else);
 *       map: a sub-object's mapping routines ("-" none); classes: class
 *       names separated by ',': the index is on them and the classes
 *       beneath.
 *   REQUIRED <class> <subtype or *> <index> ...
 *       the indices an object of the class (or beneath) and subtype must
 *       hold a value of (its own or one it inherits, not the default).
 *
 * Values: one store, the object's parameters by name (a value set on the
 * object itself, or taken from its template when it was made: its "local"
 * values). Where an object has no local value of an index it inherits one
 * (state PARAM_INDEX_AVAILABLE only): an operation from its group in the
 * view of the index's group kind, a group from its parent group, up to the
 * root; the definer is the nearest object holding the value, and where
 * none does the value is the table's default. Changes are undone with the
 * model and saved with the part (section "CAMS").
 *
 * The routines take parameter objects (PARAM_c and beneath) by pointer and
 * raise HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG (no live object),
 * HOST_ERR_WRONG_CLASS (no parameter object), PARAM_ERR_NO_INDEX (an
 * index that the object's class does not have, or that the table does
 * not know), PARAM_ERR_WRONG_TYPE (a value of another type than the
 * index's). */
#ifndef HOST_APPS_MACHINING_CAM_PARAMS_H
#define HOST_APPS_MACHINING_CAM_PARAMS_H

#include "host/base/services/codes.h"

#define HOST_MACHINING_PARAM_CODES(X)                                                             \
    X(PARAM_ERR_NO_INDEX, 1340040, "The object has no parameter of that index")                   \
    X(PARAM_ERR_WRONG_TYPE, 1340041, "The parameter is of another type")                          \
    X(PARAM_ERR_NO_GENERATOR, 1340042, "The object's type has no tool-path generator")            \
    X(PARAM_ERR_BAD_TABLE, 1340043, "The parameter table cannot be read or does not parse")       \
    X(PARAM_ERR_OTHER_FAMILY, 1340044, "The objects are not of one class family")                 \
    X(PARAM_ERR_BAD_COPY_OPTION, 1340045, "The copy option is not known")                         \
    X(PARAM_ERR_NOT_CHECKING, 1340046, "The object is not in its check state")
HOST_CODE_CONSTANTS(HOST_MACHINING_PARAM_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* States of an index on an object (PARAM_ask_index_state). */
#define PARAM_INDEX_AVAILABLE 0   /* the class has it: inherited or set here */
#define PARAM_INDEX_OWN 1         /* the class has it, never inherited */
#define PARAM_INDEX_UNAVAILABLE 2 /* the class has no such index */

/* Value types of indices (the attribute entry's type). */
#define PARAM_TYPE_INT 0
#define PARAM_TYPE_DOUBLE 1
#define PARAM_TYPE_LOGICAL 2
#define PARAM_TYPE_STRING 3
#define PARAM_TYPE_TAG 4
#define PARAM_TYPE_SUBOBJ 5

/* Flags of an attribute entry. */
#define PARAM_FLAG_OWN 1 /* never inherited: each object holds its own */

/* Longest string value an index takes (characters; PARAM_ask_str_value
 * writes at most this many and a NUL). */
#define PARAM_MAX_STRING 132

/* The state of `index` on a parameter object (by pointer): one of
 * PARAM_INDEX_*; an index the table does not know is unavailable. Changes
 * nothing. */
int PARAM_ask_index_state(const void* object, int index);
/* The tag value at a tag-valued index (0 for none); sets it (0, or the tag
 * of a live object, else HOST_ERR_DEAD_TAG): the value becomes the
 * object's own. */
unsigned int PARAM_ask_tag_value(const void* object, int index);
void PARAM_set_tag_value(void* object, int index, unsigned int value);
/* Marks (set = 1) or unmarks (0) the index as set on this object itself:
 * while marked its value is the object's own, not its parent's. Marking
 * keeps the value the object has (the inherited one becomes its own);
 * unmarking drops its own value (an own index then has its default). */
void PARAM_set_index_local(void* object, int set, int index);

/* The typed values of an index (inherited where the object has none of its
 * own). A string is written into buffer (at most PARAM_MAX_STRING
 * characters and a NUL). */
int PARAM_ask_int_value(const void* object, int index);
double PARAM_ask_double_value(const void* object, int index);
int PARAM_ask_logical_value(const void* object, int index);
void PARAM_ask_str_value(const void* object, int index, char* buffer);
/* Set a value on the object itself (logical: 0 false, else true; a
 * double must be finite and a string at most PARAM_MAX_STRING characters,
 * else HOST_ERR_BAD_ARGUMENT). A change of an operation counts as an edit
 * since its generation. */
void PARAM_set_int_value(void* object, int index, int value);
void PARAM_set_double_value(void* object, int index, double value);
void PARAM_set_logical_value(void* object, int index, int value);
void PARAM_set_str_value(void* object, int index, const char* value);

/* The attribute entry of an index (the table's; valid while the process
 * lives). Raises PARAM_ERR_NO_INDEX for an index the table does not
 * know. */
typedef struct PARAM_attribute_s {
    int type;             /* PARAM_TYPE_* */
    const char* name;
    int inherit_kind;     /* group kind an operation inherits it from, 0 none */
    int flags;            /* PARAM_FLAG_* */
    double default_value; /* numeric indices */
    int subobj_size;      /* sub-object indices: the record's size */
} PARAM_attribute_t;
const PARAM_attribute_t* PARAM_ask_att_by_index(int index);

/* The mapping entry of an index: the routine that fills a caller's record
 * from a sub-object, and the one that takes a caller's record into a
 * sub-object; each answers 1 when done, 0 when it cannot map (a record
 * that the sub-object cannot take). Either may be NULL (no mapping), both
 * are for an index of another type. Raises PARAM_ERR_NO_INDEX as above. */
typedef struct PARAM_index_cb_s {
    int (*ask_map)(const void* subobj, void* record);
    int (*set_map)(void* subobj, const void* record);
} PARAM_index_cb_t;
const PARAM_index_cb_t* PARAM_ask_cb_by_index(int index);

/* Sub-object values: records of the index's size. PARAM_ask_subobj answers
 * the value the object has (its own, inherited or the default: zeros),
 * valid until the next change of the model. PARAM_copy_subobj answers a
 * new block with a copy of it (free with PARAM_free_subobj; not model
 * state). PARAM_set_subobj stores a record on the object itself. */
const void* PARAM_ask_subobj(const void* object, int index);
void* PARAM_copy_subobj(const void* object, int index);
void PARAM_set_subobj(void* object, int index, const void* subobj);
void PARAM_free_subobj(void* copy);

/* The sub-object records of the shipped table. */
#define PARAM_CUT_LEVELS_MAX 8
typedef struct PARAM_cut_levels_s { /* mapping "levels": set takes 0 to 8 depths, each > 0, rising */
    int count;
    double depths[PARAM_CUT_LEVELS_MAX];
} PARAM_cut_levels_t;
typedef struct PARAM_holder_s { /* mapping "holder": ask only */
    double diameter;
    double length;
} PARAM_holder_t;

/* Inheritance: 1 when the index takes its value from above (state
 * PARAM_INDEX_AVAILABLE and no value of its own). PARAM_inherit_value
 * drops the object's own value. PARAM_ask_definer answers the nearest
 * object holding the value (the object itself included), NULL when none
 * does (the value is the default). */
int PARAM_is_inherited(const void* object, int index);
void PARAM_inherit_value(void* object, int index);
void* PARAM_ask_definer(const void* object, int index);

/* The indices the object requires (the table's REQUIRED lines for its
 * class and subtype, each once, in rising order): answers their count and
 * writes the first `room` of them into indices (NULL with room 0 to count
 * them). */
int PARAM_ask_required(const void* object, int room, int* indices);
/* The indices the object has that it inherits now, rising: *count and a
 * list of *count indices from SM_alloc_persistent (NULL for none), at
 * most `bound` (>= 0, else HOST_ERR_BAD_ARGUMENT) of them. */
void PARAM_ask_inherited_params(const void* object, int bound, int* count, int** indices);

/* The object's name (at most 30 characters and a NUL) into name. */
void PARAM_ask_name(const void* object, char* name);
/* 1 for an object that is a template of an OPT table, else 0. */
int PARAM_is_template(const void* object);
/* The load-with-parent flag (the logical index "load_with_parent", own,
 * default true): 1 when the object comes along when its group is copied
 * with its members (PARAM_duplicate with PARAM_COPY_WITH_MEMBERS). */
int PARAM_is_load_with_parent(const void* object);

/* Copies a parameter object in its part: the copy has the object's
 * class, type, subtype, template and own values, and stands beside it (a
 * group in its parent after it, an operation in its groups of each view
 * after it); its name is the session's next default name of its subtype.
 * option PARAM_COPY_ALONE copies the object alone; PARAM_COPY_WITH_MEMBERS
 * copies a group with the members whose load-with-parent flag is set
 * (their copies become the copy's members, in order; an operation, having
 * none, is copied alone). Another option raises PARAM_ERR_BAD_COPY_OPTION;
 * a template HOST_ERR_WRONG_CLASS. Answers the copy's pointer. */
#define PARAM_COPY_ALONE 1
#define PARAM_COPY_WITH_MEMBERS 2
void* PARAM_duplicate(void* object, int option);
/* Re-initialises an object from another of one class family (both
 * operations, or both groups of one view; else PARAM_ERR_OTHER_FAMILY):
 * the object's own values become the source's own values; its name,
 * place, members and tool path stay. The source may be the object. */
void PARAM_reinit(void* object, const void* source);

/* The check state of an object: the state generation and checking work in.
 * PARAM_enter_check_state / PARAM_leave_check_state raise
 * HOST_ERR_BAD_ARGUMENT for an object in it already / not in it. Not model
 * state: an undo leaves it, a reset of the host clears it. */
int PARAM_is_in_check_state(const void* object);
void PARAM_enter_check_state(void* object);
void PARAM_leave_check_state(void* object);
/* Objects in the check state now (tests and reports). */
int PARAM_ask_checking_count(void);
/* The parameter check of an object in its check state (else
 * PARAM_ERR_NOT_CHECKING): 1 when every index it requires holds a value
 * in the table's range, and for an operation whose stepover is set (the
 * index "stepover", else "stepover_percent" of "diameter") a stepover
 * above 0 and below the tool diameter; else 0. report 1 writes a line on
 * the host log for each failure, 0 none; another value
 * HOST_ERR_BAD_ARGUMENT. A group passes when each of its member operations
 * and groups passes. */
int PARAM_check(void* object, int report);
/* Generates the tool path of an object in its check state (else
 * PARAM_ERR_NOT_CHECKING): an operation by the generator of its type
 * (CAM_OPER_generate_path for milling, drilling, user-defined and
 * drive-path operations, cam.h "Operations"; others, turning and wire EDM
 * among them, raise PARAM_ERR_NO_GENERATOR), a group its member
 * operations and groups in order. Answers 1 when a path was made (a group: any). On a raise the
 * model is as it was. */
int PARAM_generate(void* object);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
