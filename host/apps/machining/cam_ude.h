/* User-defined events of parameter objects: event sets and their events
 * (the definitions behind them are in cam_ude_defs.h).
 *
 * Sets. A set (class PATH_ud_entity_c, tagged) is made in the work part
 * with a set type (PATH_UDE_SET_*) and holds its events in order. An
 * object keeps its sets as tag values at its set indices: the start set
 * (kind 0) at 114 or else 121, the end set (kind 1) at 115 or else 122,
 * the operation set (kind 2) at 1600; the first candidate the object's
 * class has (PARAM_ask_index_state not PARAM_INDEX_UNAVAILABLE) is its set
 * index, and objects of exactly MMCOP_c, LMCOP_c or WEMCOP_c have no start
 * or end set (PATH_ask_ude_set_index).
 *
 * Events (class PATH_ude_c beneath PATH_base_ude_c, untagged: reached by
 * pointer, held by their set) are made in a set from the session's
 * definitions and an event name: they take the event's parameters with
 * their letters, optional flags, states and defaults. Each parameter has a
 * position (its place in the definition), a type letter (i d s b o p v),
 * an optional flag, a toggle (always on for one that is not optional) and
 * a value. An event removed from its set is no event any more: its
 * pointer reads as none (PATH_ude_is_live 0).
 *
 * Sets and events are saved with the part (section "CAMU": per set its
 * type, its mark and its events with their parameters; the part's row the
 * session's definition file) and rolled back by undo with the model.
 *
 * Posting: an operation's events in posting order (CAM_OPER_ask_post_events)
 * are its start set's events, then the events of its operation set (a
 * machining operation's own events, which open its path as the start
 * set's do: source CAM_POST_START_UDE), then its tool path's events
 * (cam_path.h), then its end set's events.
 *
 * Routines raise HOST_ERR_NULL_ARGUMENT for a null pointer they need,
 * HOST_ERR_DEAD_TAG for a pointer of no live set or event,
 * HOST_ERR_WRONG_CLASS for an object of another class, and the codes of
 * cam_ude_defs.h: CAM_ERR_UDE_NO_PARAM (1335007) for a parameter name or
 * position the event does not have, CAM_ERR_UDE_WRONG_TYPE for an accessor
 * of another letter, CAM_ERR_UDE_BAD_CHOICE for an option value that is
 * none of its choices, CAM_ERR_UDE_BAD_VALUE for a value the parameter
 * cannot keep (a string over 132 characters, a boolean other than 0 or 1,
 * a number that is not finite). Nothing changes on a raise. */
#ifndef HOST_APPS_MACHINING_CAM_UDE_H
#define HOST_APPS_MACHINING_CAM_UDE_H

#include "host/apps/machining/cam_ude_defs.h"

/* Set types. */
#define PATH_UDE_SET_START 1
#define PATH_UDE_SET_END 2
#define PATH_UDE_SET_MILL 7
#define PATH_UDE_SET_LATHE 8
#define PATH_UDE_SET_WEDM 9

/* Set kinds of an object and their candidate indices. */
#define PATH_UDE_KIND_START 0
#define PATH_UDE_KIND_END 1
#define PATH_UDE_KIND_OPERATION 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The set index of a parameter object (by pointer) for a kind, 0 when it
 * has none (another kind included). Changes nothing. */
int PATH_ask_ude_set_index(const void* object, int kind);
/* The set type of a kind on an object: 1, 2, or for kind 2 by the exact
 * class 7 (MMCOP_c), 8 (LMCOP_c), 9 (WEMCOP_c); 0 for none. */
int PATH_ask_ude_set_type(const void* object, int kind);

/* A new empty set of a type (PATH_UDE_SET_*, else HOST_ERR_BAD_ARGUMENT)
 * in the work part; its pointer. Raises PART_ERR_NO_WORK_PART. */
void* PATH_ud_entity_create(int set_type);
/* A copy of a set (its type, mark and events with their values and
 * toggles: new events of their own) in the set's part; its pointer. */
void* PATH_ud_entity_copy(const void* set);
/* A set's type, number of events, and event at `index` (0-based; raises
 * HOST_ERR_BAD_ARGUMENT out of range). */
int PATH_ud_entity_ask_type(const void* set);
int PATH_ud_entity_ask_count(const void* set);
void* PATH_ud_entity_ask_ude(const void* set, int index);
/* Marks the set as in use by an object (on 1) or not (0). */
void PATH_ud_entity_set_mark(void* set, int on);
int PATH_ud_entity_ask_mark(const void* set);
/* A new event of the definitions' event `name` appended to the set; its
 * pointer. Raises CAM_ERR_UDE_NOT_DEFINED for a name the definitions
 * lack, HOST_ERR_BAD_ARGUMENT for a handle of no definitions. */
void* PATH_ude_create(void* set, MOM_POST_ude_defs_t defs, const char* name);
/* Removes the event from the set: 1 when done, 0 (nothing changed) when
 * it is no event of the set. */
int PATH_ud_entity_remove_ude(void* set, void* event);
/* Removes every event of the set. */
void PATH_ud_entity_remove_all(void* set);

/* 1 for a pointer of a live event, else 0 (null included). Never raises. */
int PATH_ude_is_live(const void* event);
/* The set that holds the event (its pointer). */
void* PATH_ude_ask_set(const void* event);
/* The event's name (the event's own text, valid while it lives). */
const char* PATH_ude_ask_name(const void* event);
/* Parameters by position (0-based). */
int PATH_ude_ask_param_count(const void* event);
const char* PATH_ude_ask_param_name(const void* event, int position);
/* The position of a parameter by name; raises CAM_ERR_UDE_NO_PARAM. */
int PATH_ude_find_param(const void* event, const char* name);
/* The type letter ('i', 'd', 's', 'b', 'o', 'p', 'v'), the optional flag
 * (1 or 0) and the toggle (1 on, 0 off) of a parameter. */
int PATH_ude_ask_param_type(const void* event, int position);
int PATH_ude_is_param_optional(const void* event, int position);
int PATH_ude_ask_param_toggle(const void* event, int position);
/* Switches an optional parameter on (1) or off (0, or any other value);
 * raises HOST_ERR_BAD_ARGUMENT for one that is not optional. */
void PATH_ude_set_param_toggle(void* event, int position, int on);
/* Values: integers of 'i' and 'b', doubles of 'd', strings of 's' and
 * 'o' (the event's own text; a set copies), three doubles of 'p' and 'v'
 * (the event's own; a set copies). */
int PATH_ude_ask_integer(const void* event, int position);
void PATH_ude_set_integer(void* event, int position, int value);
double PATH_ude_ask_double(const void* event, int position);
void PATH_ude_set_double(void* event, int position, double value);
const char* PATH_ude_ask_string(const void* event, int position);
void PATH_ude_set_string(void* event, int position, const char* value);
const double* PATH_ude_ask_xyz(const void* event, int position);
void PATH_ude_set_xyz(void* event, int position, const double value[3]);

/* One thing an operation's post outputs. */
typedef struct CAM_post_event_s {
    int source;     /* CAM_POST_START_UDE, CAM_POST_PATH, CAM_POST_END_UDE */
    void* ude;      /* an event of a set (sources START_UDE and END_UDE) */
    int path_index; /* an event of the path (CAM_PATH_ask_event), else -1 */
} CAM_post_event_t;
#define CAM_POST_START_UDE 0
#define CAM_POST_PATH 1
#define CAM_POST_END_UDE 2
/* The operation's (by tag) events in posting order: *count and a block of
 * *count entries (CMEM_private_delete_object; NULL for none). Raises
 * HOST_ERR_DEAD_TAG / HOST_ERR_WRONG_CLASS for a tag of no operation,
 * HOST_ERR_NULL_ARGUMENT. Changes nothing. */
void CAM_OPER_ask_post_events(unsigned int operation, int* count, CAM_post_event_t** events);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
