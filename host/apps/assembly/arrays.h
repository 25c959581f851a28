/* Component arrays: sets of instances that repeat a template instance of
 * an assembly by a rule, kept up to date at every model update.
 *
 * An array is an object of the template's parent part whose class is one
 * of four:
 *   OCC_array_c                 a plain array: a named group of nothing
 *                               but its template (OCC_create_array);
 *   OCC_instance_array_c        instances grouped with their template, no
 *                               rule (OCC_create_instance_array);
 *   OCC_master_component_array_c  a grid: count_x by count_y places; the
 *                               place (i, j) (i < count_x, j < count_y) is
 *                               the template's moved by i * spacing_x along
 *                               the template's X axis and j * spacing_y
 *                               along its Y axis, and turned about its own
 *                               Z axis by k * rotation_step degrees, where
 *                               k = j * count_x + i. The place (0, 0) is the
 *                               template's own; the array makes one
 *                               instance for every other place.
 *   OCC_iset_array_c            an instance-set array: one place per
 *                               instance of an instance-set feature (of the
 *                               template's parent part, or of the part of
 *                               an instance beside the template, the first
 *                               such instance carrying the set into the
 *                               assembly): the template moved by the
 *                               instance's composite motion
 *                               (ISET_ask_composite_motion) as the carrier
 *                               places it. Alignment 0 moves the template's
 *                               origin only (its orientation kept), 1 also
 *                               turns it with the motion. A motion equal to
 *                               the identity is the template's own place.
 * Copies are instances of the template's child, shown through the
 * template's reference set, with its name and option.
 *
 * The arrays follow at every update (UPDATE_do_update): an edited rule,
 * an edited instance set, a moved template, a copy deleted by hand: the
 * copies are made, deleted or moved to the places of the rule then. A
 * suppressed array suppresses its copies (and those made later); the
 * template stays. Arrays are saved with their part (section "ARRY") and
 * follow undo.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG, a template that is no
 * instance, an instance set that is no instance-set feature, or an array
 * of another kind than the routine's HOST_ERR_WRONG_CLASS; counts below 1,
 * spacings or steps that are not finite, modes and options out of their
 * range HOST_ERR_BAD_ARGUMENT; nothing is made or changed then. */
#ifndef HOST_APPS_ASSEMBLY_ARRAYS_H
#define HOST_APPS_ASSEMBLY_ARRAYS_H

#include "host/base/services/codes.h"

#define ASSY_ARRAY_CLASS_NAME          "OCC_array_c"
#define ASSY_INSTANCE_ARRAY_CLASS_NAME "OCC_instance_array_c"
#define ASSY_MC_ARRAY_CLASS_NAME       "OCC_master_component_array_c"
#define ASSY_ISET_ARRAY_CLASS_NAME     "OCC_iset_array_c"

#define HOST_ARRAY_CODES(X)                                                                        \
    X(ASSY_ERR_ARRAY_KIND, 720053, "The array is not of the kind asked for")                       \
    X(ASSY_ERR_NOT_ARRAY, 720079, "The object is not a component array")                           \
    X(ASSY_ERR_ARRAY_OUT_OF_DATE, 720118, "The array's instances are not where its rule puts them") \
    X(ASSY_ERR_ARRAY_BROKEN, 720119, "The array's template or instance set is gone")
HOST_CODE_CONSTANTS(HOST_ARRAY_CODES);

/* The array kinds OCC_ask_array_kind answers. */
enum { ASSY_NO_ARRAY = 0, ASSY_PLAIN_ARRAY = 1, ASSY_INSTANCE_ARRAY = 2, ASSY_MC_ARRAY = 3, ASSY_ISET_ARRAY = 4 };

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* The kind of the object as an array; ASSY_NO_ARRAY for any other object,
 * a dead tag and 0 (raises nothing). */
int OCC_ask_array_kind(unsigned int object);

/* A grid array of the template instance (the groups by address in this
 * order: spacing X, rotation step, spacing Y). Its copies are made at
 * once. Answers 0 with *array. */
int ASSY_create_mc_array(int count_x, unsigned int template_instance, const double* spacing_x,
                         const double* rotation_step, const double* spacing_y, int count_y, unsigned int* array);
/* The grid's data: *template_component the template's first part
 * occurrence in the displayed part's tree (0 when it has none). */
int OCC_ask_data_of_mc_array(unsigned int array, int* count_x, unsigned int* template_instance,
                             unsigned int* template_component, double* spacing_x, double* spacing_y,
                             double* rotation_step, int* count_y);
/* New template (0: kept), spacings, step and count_y; the copies follow at
 * the next update. Answers 0. */
int ASSY_edit_mc_array(unsigned int array, unsigned int template_instance, const double* spacing_x,
                       const double* spacing_y, const double* rotation_step, int count_y);

/* An instance-set array of the template at the set's instances with the
 * alignment (0 or 1). `scratch` is the caller's work block (unused; may be
 * null). Its copies are made at once. Answers 0 with *array. */
int ASSY_create_iset_array(unsigned int template_instance, int iset_feature, int alignment, unsigned int* array,
                           void* scratch);
/* Its data: *places the number of places the set gives now. */
int OCC_ask_data_of_iset_array(unsigned int array, unsigned int* template_instance, int* iset_feature,
                               double* places, int* alignment);
/* New template (0: kept) and alignment; the copies follow at the next
 * update. Answers 0. */
int ASSY_edit_iset_array(unsigned int array, unsigned int template_instance, int alignment);

/* A plain array of the template; an instance array of the template and
 * the count members (instances of the template's parent). */
unsigned int OCC_create_array(unsigned int template_instance);
unsigned int OCC_create_instance_array(unsigned int template_instance, int count, const unsigned int* members);

/* The array's instances: mode 1 the template first, then the copies (or
 * members) in order; mode 0 the copies only. *instances from SM_alloc,
 * count + 1 tags ending in 0. Answers the count. */
int OCC_ask_instances_of_array(unsigned int array, int mode, unsigned int** instances);
/* The arrays that hold the instance: mode 0 as template or copy, 1 as
 * template only. *arrays from SM_alloc (null for none). Answers the count. */
int OCC_ask_arrays_of_instance(unsigned int instance, int mode, unsigned int** arrays);
/* The arrays of the part: mode 0 every one, 1 the unsuppressed ones. */
int OCC_ask_arrays_of_part(unsigned int part, int mode, unsigned int** arrays);
/* Deletes the array: option 0 keeps its copies as plain instances, 1
 * deletes them too; flag must be 0. */
void OCC_delete_array(unsigned int array, int option, int flag);
/* Suppresses (1) or unsuppresses (0) the array and its copies. Answers 0. */
int ASSY_suppress_array(unsigned int array, int suppress);
/* 0 when the array's copies stand where its rule puts them now,
 * ASSY_ERR_ARRAY_OUT_OF_DATE when the next update moves them,
 * ASSY_ERR_ARRAY_BROKEN when its template or set is gone; mode must be 0. */
int ASSY_check_status_of_array(unsigned int array, int mode);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
