/* Reference sets and their members, component sets, instance intent and
 * instance suppression.
 *
 * Reference sets (objects HOST_TYPE_REFSET of a part, host/apps/assembly/
 * assembly.h) hold members: objects of their own part, each kept by a link
 * from the set to the object. A face or edge given as a member stands for
 * its body (es7009_). An instance of the part is a member like any other
 * object (OCC_ref_set_member). A component shown through a set of its
 * child shows only the set's members: the occurrence's bodies, and so the
 * assembly's mass properties and boxes, are those of the members. A set
 * name holds at most 30 characters and is unique in its part (compared as
 * the host keeps it, upper case); a name over 30 characters is refused
 * before anything is made. The orientation of a set is an orthonormal
 * right-handed matrix (rows X, Y, Z) within 1e-10, the origin finite:
 * anything else is refused (ASSY_ERR_BAD_ORIENTATION) with the set
 * unchanged. Links to objects that die stay until the set is saved
 * (OCC_ask_ref_set_members answers them; the caller keeps the living).
 *
 * The default reference-set names of a part: an ordered list of names
 * (each at most 30 characters), kept with the part.
 *
 * Component sets: objects of class CSET_c of a part with a name (at most
 * 30 characters) and members, each an instance of the part or another
 * component set of the part, with an option each:
 *   0  the member is visited; a nested set is expanded by the expanded
 *      walk (its members visited in its place);
 *   1  (nested sets only) the expanded walk visits the nested set itself.
 * Other options, and option 1 for an instance, are refused. The set of
 * all components of a part (CSET_establish_all_comps_set) holds every
 * instance of the part at any time; members cannot be added to it or
 * removed from it. A walk visits each member once, in the order added
 * (the all-components set: object order) and ends when the routine
 * answers 0. Membership (CSET_is_member_of_set) counts nested sets'
 * members; a part occurrence stands for its instance.
 *
 * Instance intent: how an instance is to be resolved when its child is
 * looked for (ASSY_instance_intent_t):
 *   ASSY_INTENT_AS_RECORDED  the file the parent records (along the
 *                            search directories when it is not there);
 *   ASSY_INTENT_LATEST       the newest file (by modification time) of the
 *                            same part (same part identifier) in the
 *                            recorded file's directory and the search
 *                            directories;
 *   ASSY_INTENT_FILE         the named file (`file`, at most 256
 *                            characters).
 * ASSY_evaluate_instance_intent answers the file the intent resolves to,
 * whether it loads as the instance's part, and a code
 * (ASSY_instance_status_t): 0; PART_ERR_FILE_NOT_FOUND when no file is
 * found; the file's own code when it is no readable part file;
 * ASSY_ERR_OTHER_PART when it holds another part.
 *
 * Suppression: a suppressed instance has no occurrences: its child leaves
 * the assembly's bodies (mass properties, boxes, clearance lists) until
 * it is unsuppressed. Bulk suppression writes a code per instance; the
 * instances that pass their checks are suppressed whatever the others
 * answer. A suppression expression drives the state at every update:
 * the instance is suppressed while the expression's value is 0.
 * OCC_create_instance_supp_exp (instance, option, expression):
 *   option 0  the instance follows `expression`, an expression of the
 *             instance's parent part;
 *   option 1  the host makes a new expression in the parent part whose
 *             value is the instance's present state (1 shown, 0
 *             suppressed); `expression` must be 0.
 * Other options are refused. Deleting the expression's link
 * (OCC_delete_instance_supp_exp) leaves the instance in its present state.
 *
 * All of it is saved with the part (sections "RMEM" reference-set members,
 * "RDEF" default names, "CSET" component sets, "INTN" intents, "SUPP"
 * suppression) and rolled back by undo marks. Routines answering a status
 * answer 0 or a code with nothing changed; dead tags raise
 * HOST_ERR_DEAD_TAG, objects of the wrong kind HOST_ERR_WRONG_CLASS, null
 * pointers that are needed HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_APPS_ASSEMBLY_REFSETS_H
#define HOST_APPS_ASSEMBLY_REFSETS_H

#include "host/base/services/codes.h"

#define HOST_REFSET_CODES(X)                                                                 \
    X(ASSY_ERR_REF_SET_EXISTS, 650030, "A reference set of the name exists in the part")    \
    X(ASSY_ERR_OTHER_PART, 720061, "The file holds another part than the instance's")

HOST_CODE_CONSTANTS(HOST_REFSET_CODES);

#define ASSY_INTENT_AS_RECORDED 0
#define ASSY_INTENT_LATEST      1
#define ASSY_INTENT_FILE        2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ASSY_instance_intent_s {
    int mode;   /* ASSY_INTENT_... */
    char* file; /* ASSY_INTENT_FILE: the file (SM_alloc when the host fills it); else null */
} ASSY_instance_intent_t;

typedef struct ASSY_instance_status_s {
    char* file; /* the file resolved to (SM_alloc), null when none */
    int loads;  /* 1 when it opens as the instance's part */
    int code;   /* 0 or why not */
} ASSY_instance_status_t;

/* ---- Reference sets ---- */
/* A matrix object of the work part holding the rows (as given). */
void v1099_(const double matrix[9], unsigned int* matrix_object);
/* Makes the set in `part` from the matrix object's values (the matrix
 * object goes: the set keeps the values) and the origin; `flags` must be
 * 0. Raises ASSY_ERR_NAME_TOO_LONG, ASSY_ERR_REF_SET_EXISTS,
 * ASSY_ERR_BAD_ORIENTATION; an empty name HOST_ERR_BAD_ARGUMENT. */
void ES_create_reference_set(unsigned int part, const char* name, unsigned int matrix_object, const double origin[3],
                             int flags, unsigned int* refset);
/* Adds one member (a face or edge: its body); an object of another part,
 * the part, a reference set or the set's own matrix raises
 * HOST_ERR_WRONG_CLASS. A member given twice is kept once. */
void ES_add_to_reference_set(unsigned int refset, unsigned int object);
/* Adds the members in order, all or none. */
void REFSET_add_members(unsigned int refset, int count, const unsigned int* members);
/* The links of the set, in order (dead objects included); *members from
 * SM_alloc (null for none). */
void OCC_ask_ref_set_members(unsigned int refset, int* count, unsigned int** members);
/* With refset 0: whether any set holds the object. */
int OCC_ref_set_member(unsigned int refset, unsigned int object);
/* The reference sets of the part, in object order (SM_alloc). */
void ASSY_get_ref_sets_of_part(unsigned int part, int* count, unsigned int** refsets);
/* The sets that hold the object, in object order (SM_alloc), their number,
 * and the one at `index` (from 1; 0 past the last). */
void ES_ask_ref_sets(unsigned int object, int* count, unsigned int** refsets);
int ES_count_ref_set_links(unsigned int object);
void es6413_(const unsigned int* object, const int* index, unsigned int* refset);
/* Origin and orientation of a set (see above for what is refused). */
void es6414_(const unsigned int* refset, const double origin[3]);
void es6415_(const unsigned int* refset, const double matrix[9]);
/* The object list: begun, filled, ended (its count); k6413_ takes the
 * listed objects out of the set (faces and edges: their bodies) and
 * empties the list. */
void lm01_(void);
void lm14_(const unsigned int* object);
int lm02_(void);
void k6413_(const unsigned int* refset);
/* The default reference-set names of the work part: the count, and the
 * names (SM_alloc array of SM_alloc strings; null for none). Setting
 * refuses a name over 30 characters (ASSY_ERR_NAME_TOO_LONG) or empty
 * (HOST_ERR_BAD_ARGUMENT), nothing changed. */
int ASSY_ask_default_ref_sets(char*** names);
void ASSY_set_default_ref_sets(int count, const char* const* names);
/* Shows every member of the component set (expanded) through the named
 * set, as ASSY_change_refset_interface does. */
void OCC_set_reference_set_by_cset(unsigned int cset, const char* refset_name);

/* ---- Component sets ---- */
int CSET_create_component_set(unsigned int part, const char* name, unsigned int* cset);
void CSET_add_components_to_set(unsigned int cset, int count, const unsigned int* components, const int* options);
void CSET_remove_component_from_set(unsigned int cset, unsigned int component);
/* Calls fn with each member and `data` (nested sets expanded, or taken as
 * one member when added with option 1); ends when fn answers 0. */
void CSET_for_all_members_expanded(unsigned int cset, int (*fn)(unsigned int member, void* data), void* data);
/* Calls fn with each direct member, 0 and `data`; ends when fn answers 0. */
void CSET_for_all_members(unsigned int cset, int (*fn)(unsigned int member, void* unused, void* data), void* data);
unsigned int CSET_establish_all_comps_set(unsigned int part);
int CSET_is_member_of_set(unsigned int cset, unsigned int component);
int CSET_is_component_set(unsigned int object);

/* ---- Instance intent ---- */
void OCC_init_instance_intent(ASSY_instance_intent_t* intent);
void OCC_init_instance_status(ASSY_instance_status_t* status);
void OCC_free_instance_intent(ASSY_instance_intent_t* intent);
int ASSY_set_instance_intent(unsigned int instance, const ASSY_instance_intent_t* intent);
int ASSY_ask_instance_intent(unsigned int instance, ASSY_instance_intent_t* intent);
int ASSY_evaluate_instance_intent(unsigned int instance, const ASSY_instance_intent_t* intent,
                                  ASSY_instance_status_t* status);

/* ---- Suppression ---- */
/* 1 for an instance (of a loaded or unloaded child), else 0. */
int OCC_is_instance(unsigned int object);
/* One code per instance into codes (0: done). Answers 0. */
int ASSY_suppress_component(int count, const unsigned int* instances, int* codes);
int ASSY_unsuppress_component(int count, const unsigned int* instances, int* codes);
int OCC_is_instance_suppressed(unsigned int instance);
int OCC_create_instance_supp_exp(unsigned int instance, int option, unsigned int expression);
int OCC_delete_instance_supp_exp(unsigned int instance);
unsigned int OCC_ask_instance_supp_exp(unsigned int instance);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
