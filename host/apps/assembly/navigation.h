/* Walking the assembly: from a part to its occurrences and instances,
 * from an instance to its part occurrences and back, where a part is
 * used, the objects that occur in a part occurrence, composed transforms
 * and the work occurrence.
 *
 * An "occurrence part" here is a part or a part occurrence of the
 * displayed part's tree: a part stands for itself (OCC_ask_part_of_occ_part
 * answers it), a part occurrence for its prototype part.
 *
 * These are light queries: they never raise for a dead, foreign or null
 * tag, they answer 0 (no tag, no count) or false instead. Arrays come from
 * SM_alloc (null with a count of 0) and go to the caller. */
#ifndef HOST_APPS_ASSEMBLY_NAVIGATION_H
#define HOST_APPS_ASSEMBLY_NAVIGATION_H

#include "host/store/parts/parts.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The parts that hold an instance of the occurrence part's part, one
 * level up, in the order the parts were loaded. */
void OCC_where_is_part_used(unsigned int occ_part, int* count, unsigned int** users);
/* The part occurrences of `part` at or below the tree's occurrence of the
 * occurrence part `parent`, in walking order (pre-order). */
void OCC_ask_occs_of_part_in_assy(unsigned int parent, unsigned int part, int* count, unsigned int** occs);
/* The child part occurrences of a part occurrence, in order. */
void OCC_ask_children_of_part_occ(unsigned int part_occurrence, int* count, unsigned int** children);
/* The part occurrences an instance makes in the tree, in walking order. */
void OCC_ask_part_occs_of_instance(unsigned int instance, int* count, unsigned int** occs);
/* The instance after `instance` among the part's instances (0: the
 * first); 0 at the end. */
unsigned int OCC_cycle_instances_of_part(unsigned int part, unsigned int instance);
/* The instance of the occurrence part's part with the name (compared
 * without regard to case) through the part's index of names. */
unsigned int OCC_ask_instance_of_name(unsigned int occ_part, const char* name);
/* The objects that occur in a part occurrence are the solid bodies of its
 * part: their number, and the occurrence of the body after the one whose
 * occurrence is `object` (0: the first); 0 at the end. */
int OCC_count_ents_in_part_occ(unsigned int part_occurrence);
unsigned int OCC_cycle_ents_in_part_occ(unsigned int part_occurrence, unsigned int object);
/* The component transform (16 doubles, rotation columns the axes, origin
 * in 3, 7, 11) of a part occurrence, or of any occurrence, in the
 * displayed part. Answers 0, or 1 (the identity left) for a tag that is
 * none. */
int OCC_ask_transform_of_part_occ(unsigned int part_occurrence, double transform[16]);
int OCC_ask_transform_of_occurrence(unsigned int occurrence, double transform[16]);
/* 1 for a light-weight occurrence (an object of class OCC_light_weight_occ_c
 * that is no part occurrence), else 0. */
int OCC_is_lw_occurrence(unsigned int object);
/* The file name the parent part records for an instance's child (an
 * SM_alloc copy; null with *none set to 1 when there is no record). */
char* PART_ask_referenced_filename(unsigned int parent, unsigned int instance, int* none);
/* Loads an instance's child part when it is not loaded, behind the
 * displayed part, and makes its occurrences. The open's report goes to
 * *status. Raises HOST_ERR_WRONG_CLASS for a tag that is no instance. */
void PART_load_component(unsigned int instance, PART_load_status_t* status);
/* The occurrence within the work occurrence that stands for `object`: an
 * object of the work part gives its occurrence under the work occurrence
 * (itself when the work occurrence is the root); an occurrence at or below
 * the work occurrence answers itself. *out 0 for anything else. Answers
 * 0. */
int ASSY_get_occ_in_work_occ(unsigned int object, unsigned int* out);
/* 1 when the object lies in the work part: an object of the work part,
 * or an occurrence at or below the work occurrence. */
int OCC_is_in_work_part(unsigned int object);
/* The occurrences of an object in the tree: for a part its part
 * occurrences, for an object of a part the occurrence of it under each
 * part occurrence of its part (made on first request). */
void OCC_ask_occurrences_of_entity(unsigned int object, int* count, unsigned int** occs);
/* The part that holds an instance; 0 for a tag that is no instance. */
unsigned int OCC_ask_parent_of_instance(unsigned int instance);
/* The child part of an instance while it is loaded, else 0. */
unsigned int OCC_ask_child_of_instance(unsigned int instance);
/* The part occurrence of the instance directly under the parent part
 * occurrence (0 for none). Answers 0. */
int ASSY_ask_part_occ_inst(unsigned int parent, unsigned int instance, unsigned int* part_occurrence);

/* 1 when the tag is a part occurrence of the displayed part's tree. */
int OCC_is_part_occ_of_tree(unsigned int object);
/* The part occurrence an occurrence belongs to (a part occurrence answers
 * itself); 0 for any other object, an occurrence made on its own
 * included. */
unsigned int OCC_ask_part_occ_of_occ(unsigned int occurrence);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
