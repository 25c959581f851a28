/* Setups of the manufacturing session: setup templates, the making and
 * deleting of the part's setup, and the setup's group roots and null
 * groups.
 *
 * ---- Setup templates ------------------------------------------------------
 *
 * The session's setup templates are the templates of class SETUP_c in the
 * type "setup" of its current OPT object, found by their subtype (exactly,
 * case counts): the shipped set has "SETUP" (the session's own setup:
 * roots and null groups only), "milling", "drilling" and "mill_and_drill".
 * A SETUP_c template may name starting groups, one line each in its OPT
 * text (cam.h's format, inside the TEMPLATE ... END of a SETUP_c template
 * only; at most 64 a template):
 *
 *     GROUP <class name> <subtype> <name>
 *
 * a group of class NCTASK_c, NCMCT_c, NCMTHD_c or NCGEOM_c (or a class
 * beneath one of them), made from the template of (class, subtype) found
 * in the types of the table in table order (with no template's values when
 * the table has none), named <name> and placed last beneath the root of
 * its class's hierarchy. The starting groups are kept with the template
 * (saved with the part) in file order.
 *
 * ---- Making and deleting ----------------------------------------------------
 *
 * A setup is made in three calls, the library's creation sequence:
 * SETUP_TEMPLATE_new_setup makes the object, SETUP_init_from_template
 * gives it its type, subtype and template values, its four roots and their
 * null groups (as the session's own setup: cam.h) and makes it the
 * session's setup, and SETUP_make_starting_groups makes the template's
 * starting groups. A part has one setup at most. SETUP_delete deletes a
 * setup with everything beneath it (roots, groups, operations and their
 * paths); CAM_session_set_setup tells the session which setup it has
 * (NULL: none). All of it is undone with the model and saved with the
 * part ("CAMS").
 *
 * ---- Group roots and null groups ----------------------------------------------
 *
 * The eight group objects a setup answers, by the slots of its class's
 * operations in this order: method root, program root, geometry root,
 * machine-tool root, method null group, program null group, geometry null
 * group, machine-tool null group. A root is the setup's member of that
 * hierarchy; a null group is the root's member named "NONE" of the root's
 * class. NULL when the setup has none (a hierarchy without root or null
 * group).
 */
#ifndef HOST_APPS_MACHINING_CAM_SETUP_H
#define HOST_APPS_MACHINING_CAM_SETUP_H

#include "host/apps/machining/cam.h"
#include "host/base/services/codes.h"

#define HOST_MACHINING_SETUP_CODES(X)                                                           \
    X(SETUP_ERR_EXISTS, 1340120, "The part has a manufacturing setup already")                  \
    X(SETUP_ERR_NOT_NEW, 1340121, "The setup is initialised already or is no new setup")         \
    X(SETUP_ERR_NO_TEMPLATE, 1340122, "The object is no setup template of the session")
HOST_CODE_CONSTANTS(HOST_MACHINING_SETUP_CODES);

/* Longest starting-group list of a setup template. */
#define SETUP_MAX_STARTING_GROUPS 64

/* The slots of the group queries (SETUP_ask_group). */
#define SETUP_GROUP_METHOD_ROOT 0
#define SETUP_GROUP_PROGRAM_ROOT 1
#define SETUP_GROUP_GEOMETRY_ROOT 2
#define SETUP_GROUP_MACHINE_ROOT 3
#define SETUP_GROUP_METHOD_NULL 4
#define SETUP_GROUP_PROGRAM_NULL 5
#define SETUP_GROUP_GEOMETRY_NULL 6
#define SETUP_GROUP_MACHINE_NULL 7
#define SETUP_GROUP_COUNT 8

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The session's setup template of the name (a pointer of the PARAM_c
 * template); NULL when the session's OPT object has none of that name.
 * Raises HOST_ERR_NULL_ARGUMENT (null name), CAM_ERR_NO_SESSION (a handle
 * of no session). Changes nothing. */
void* CAM_session_find_setup_template(CAM_session_t session, const char* name);

/* A new SETUP_c object (the template's MAKES class) of the work part named
 * `label` (1 to 30 characters an object name may have, else
 * HOST_ERR_BAD_ARGUMENT), made from the template (not yet the session's
 * setup; no roots). Raises HOST_ERR_NULL_ARGUMENT, SETUP_ERR_NO_TEMPLATE
 * (no SETUP_c template of the work part's session's OPT object),
 * SETUP_ERR_EXISTS (the part holds a setup object: the session's or one
 * the session was told to forget), CAM_ERR_NO_SESSION. */
void* SETUP_TEMPLATE_new_setup(void* tmpl, const char* label);
/* The first initialisation of a new setup: its subtype and type names, the
 * template's values, its roots and null groups; it becomes the session's
 * setup. Raises HOST_ERR_NULL_ARGUMENT, HOST_ERR_WRONG_CLASS (no setup,
 * or one of another part than the work part), HOST_ERR_BAD_ARGUMENT (names
 * longer than 4,096 characters),
 * SETUP_ERR_NO_TEMPLATE, SETUP_ERR_NOT_NEW (a setup with roots already),
 * SETUP_ERR_EXISTS (the session has another setup). */
void SETUP_init_from_template(void* setup, const char* subtype, const char* type_name, void* tmpl);
/* The second: the template's starting groups beneath the setup's roots.
 * Raises HOST_ERR_NULL_ARGUMENT, HOST_ERR_WRONG_CLASS,
 * SETUP_ERR_NO_TEMPLATE, HOST_ERR_BAD_ARGUMENT (the setup has no root of a
 * group's class: nothing is made). */
void SETUP_make_starting_groups(void* setup, void* tmpl);
/* Deletes the setup and everything beneath it (an operation beneath it
 * leaves the groups of its other views that are not); a session whose
 * setup it was has none. Raises HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG,
 * HOST_ERR_WRONG_CLASS. */
void SETUP_delete(void* setup);
/* The session's setup becomes `setup` (a live SETUP_c of the session's
 * part) or none (NULL). Raises HOST_ERR_NULL_ARGUMENT (null session),
 * CAM_ERR_NO_SESSION, HOST_ERR_WRONG_CLASS, SETUP_ERR_EXISTS (the session
 * has another live setup). */
void CAM_session_set_setup(CAM_session_t session, void* setup);

/* The setup's group of a slot (SETUP_GROUP_*), NULL for none. Raises
 * HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG, HOST_ERR_WRONG_CLASS (no
 * setup), HOST_ERR_BAD_ARGUMENT (another slot). Changes nothing. */
void* SETUP_ask_group(const void* setup, int slot);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
