/* The mass-property service: the values of solid bodies, parts and part
 * occurrences (volume, mass, area, centre of mass, inertia), worked out by
 * the solid kernel at an accuracy, kept with the model, asserted by the
 * user, summed, moved and converted between units; and the weight settings
 * of a part.
 *
 * The record (MASSPR_props_t): units, cache state, accuracy, then groups
 * of values, each followed by its state word, in this order: density,
 * area, volume, mass, centre, inertia. Every value group but density ends
 * with its error estimate (an absolute bound in the record's units):
 *   area, volume, mass    value, error
 *   centre                X, Y, Z, error (of each coordinate)
 *   inertia               Ixx, Iyy, Izz, Ixy, Ixz, Iyz, error: the inertia
 *                         tensor about the centre of mass, in the axes of
 *                         the record's space; the products are the tensor's
 *                         own entries (Ixy = -integral of x y dm)
 * States of a group: MASSPR_STATE_CALCULATED (1), _ASSERTED (2), _UNKNOWN
 * (3: values zero), _DERIVED (6: density, volume or mass made from the other
 * two). Cache state: 0 none given, 1 calculated, 2 asserted, 5 no values
 * kept (every value and state then 0).
 *
 * Units (the table below, MASSPR_ask_units_conv_factors): a code for a mass
 * unit and a length unit. Code 0 stands for the host's base, kilogram and
 * millimetre, in which the weight limits are kept. A metric part's values
 * are worked out in kilogram-millimetre (5), an English part's, whose
 * lengths are inches and densities pounds per cubic inch, in pound-inch
 * (1). Factors convert a value in `from` units into `to` units by
 * multiplying: mass, length, area, volume, density, inertia (mass times
 * length squared).
 *
 *   code  mass       length       kg per mass unit    mm per length unit
 *     0   kilogram   millimetre   1                   1
 *     1   pound      inch         0.45359237          25.4
 *     2   pound      foot         0.45359237          304.8
 *     3   gram       centimetre   0.001               10
 *     4   kilogram   metre        1                   1000
 *     5   kilogram   millimetre   1                   1
 *     6   gram       millimetre   0.001               1
 *
 * Accuracy: 1.0 integrates by the kernel's fixed rule (error estimates 0);
 * below 1 the kernel integrates adaptively to the relative accuracy
 * 1 - accuracy and the estimates are its relative error bound times the
 * value (the centre's: times the centre's distance from the origin, a
 * bound on the distance; the inertia's: times the tensor's Frobenius norm,
 * a bound on the norm of its error, which a rigid motion keeps). The
 * accuracy must lie in [0.9, 1.0] (MASSPR_ERR_BAD_ACCURACY).
 *
 * What is kept, per object (model state: undo takes it back; saved with
 * the part, section "MASS"):
 * - a solid body: the values last established on it (cache 1) at an
 *   accuracy, answered as they are until it is established again;
 * - a part: its values, calculated (1) or asserted (2), and its settings:
 *   the reference-set name ("" the whole part; a name of a reference set of
 *   the part measures only that set's members), the coordinate-system name
 *   (when the part holds a coordinate system, entity type 45, of that name,
 *   compared as given or in upper case, the part's values are answered in
 *   its axes: centre R (c - origin), tensor R I R^T, R's rows its axes;
 *   the values kept stay in the part's own axes, which assemblies place;
 *   a name of no coordinate system of the part answers the part's axes),
 *   the update-on-save flag (the part's values are established again, at the
 *   accuracy last used or 1.0, whenever the whole part is saved), and the
 *   minimum and maximum weight (kilograms; -1 no limit). A part saved with
 *   a mass outside its limits gets a host log line "MASSPR <line>: part
 *   <file> weighs <mass> kg, below its minimum <min> kg" (or "above its
 *   maximum");
 * - a part occurrence: an assertion (2); its calculated values are always
 *   its prototype part's, moved to its place, and not kept on it.
 *
 * Part values: the part's solid bodies (type 70, subtype 0, no
 * occurrences; a sheet or wire body becomes an exception and is left out;
 * a kernel failure on a body raises its code), summed with the values of each component
 * (instance) at its placement: the component part's own part values (an
 * asserted component part answers its assertion; while the part is the
 * displayed part, an assertion on the component's part occurrence stands
 * in for it). A component whose part is not loaded is an exception.
 * Establishing option: 0 works out every body and component part again,
 * 1 takes the values kept for bodies and component parts that are
 * calculated at the accuracy asked (or finer); any other option raises
 * MASSPR_ERR_BAD_OPTION. An establishing keeps what it worked out only
 * when it runs through.
 *
 * Transform: a 4x4 row-major matrix, the rotation block's columns the new
 * X, Y, Z axes, the translation in elements 3, 7, 11 (the last row is not
 * looked at): the centre is moved, the inertia tensor turned (R I R^T);
 * values about the centre need no parallel-axis term. The rotation block
 * must be orthonormal within 1e-9 (MASSPR_ERR_BAD_TRANSFORM); a mirror is
 * allowed (the tensor of the mirrored body). Sum: masses, volumes, areas and errors added, the
 * centre mass-weighted, every inertia moved to the common centre
 * (I + m (|d|^2 E - d d^T)); the density is the total mass over the total
 * volume. A group of the sum is unknown when it is unknown in any record,
 * calculated when calculated in all, else asserted.
 *
 * Assertions: the values placed on each part and part occurrence of a
 * set, with cache state 2; a group given as derived (6) is made from the
 * other two of density, volume and mass.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG, an object of the wrong kind
 * HOST_ERR_WRONG_CLASS, a null pointer that is needed
 * HOST_ERR_NULL_ARGUMENT, the codes below for bad values; a routine that
 * raises changes nothing. */
#ifndef HOST_APPS_WEIGHT_H
#define HOST_APPS_WEIGHT_H

#include "host/base/services/codes.h"

/* The band 1860000 of mass properties. 1860001 to 1860014 are the codes
 * the interface answers from its own checks (their texts are kept here);
 * the rest are the service's. */
#define HOST_MASSPR_CODES(X)                                                                                 \
    X(MASSPR_ERR_UNITS_DIFFER, 1860001, "The records to sum are in different units")                        \
    X(MASSPR_ERR_NO_RECORD, 1860002, "No mass properties record, or the record is not asserted")            \
    X(MASSPR_ERR_NO_ASSERTION, 1860004, "There are no asserted mass properties to delete")                  \
    X(MASSPR_ERR_BAD_ACCURACY, 1860005, "The accuracy of the mass properties is not allowed")               \
    X(MASSPR_ERR_BAD_CACHE_STATE, 1860006, "The cache state of the mass properties is not valid")           \
    X(MASSPR_ERR_MASS_STATE, 1860007, "The state of the mass is not valid")                                 \
    X(MASSPR_ERR_DENSITY_STATE, 1860008, "The state of the density is not valid")                           \
    X(MASSPR_ERR_VOLUME_STATE, 1860009, "The state of the volume is not valid")                             \
    X(MASSPR_ERR_AREA_STATE, 1860010, "The state of the area is not valid")                                 \
    X(MASSPR_ERR_CENTRE_STATE, 1860011, "The state of the centre of mass is not valid")                     \
    X(MASSPR_ERR_INERTIA_STATE, 1860012, "The state of the moments of inertia is not valid")                \
    X(MASSPR_ERR_DVM_STATES, 1860013, "The states of density, volume and mass do not fit together")         \
    X(MASSPR_ERR_NOT_FULLY_LOADED, 1860014, "The part could not be fully loaded")                           \
    X(MASSPR_ERR_BAD_UNITS, 1860020, "The unit code is not in the table of mass-property units")            \
    X(MASSPR_ERR_BAD_OPTION, 1860021, "The option of establishing mass properties is not valid")            \
    X(MASSPR_ERR_BAD_WEIGHT, 1860022, "A weight limit must be above zero, or -1 for none")                   \
    X(MASSPR_ERR_NOT_SOLID, 1860023, "The object is not a solid body")                                      \
    X(MASSPR_ERR_NO_VALUES, 1860024, "The part occurrence's part is not loaded")                            \
    X(MASSPR_ERR_BAD_TRANSFORM, 1860025, "The matrix is not a rigid transform")                             \
    X(MASSPR_ERR_NAME_TOO_LONG, 1860026, "The name is longer than 132 characters")
HOST_CODE_CONSTANTS(HOST_MASSPR_CODES);

#define MASSPR_STATE_CALCULATED 1
#define MASSPR_STATE_ASSERTED   2
#define MASSPR_STATE_UNKNOWN    3
#define MASSPR_STATE_DERIVED    6
#define MASSPR_CACHE_NONE       5
#define MASSPR_UNITS_COUNT      7 /* codes 0 to 6 */
#define MASSPR_MAX_NAME_CHARS   132
/* Reasons of an exception. */
#define MASSPR_REASON_NOT_SOLID  1 /* a sheet or wire body */
#define MASSPR_REASON_NOT_LOADED 3 /* a component (instance) whose part is not loaded */
#define MASSPR_REASON_NO_REF_SET 4 /* the part's reference set is not in it */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct MASSPR_props_s {
    int units;
    int cache_state;
    double accuracy;
    double density;
    int density_state;
    int filler_1;
    double area[2];
    int area_state;
    int filler_2;
    double volume[2];
    int volume_state;
    int filler_3;
    double mass[2];
    int mass_state;
    int filler_4;
    double centre[4];
    int centre_state;
    int filler_5;
    double inertia[7];
    int inertia_state;
    int filler_6;
} MASSPR_props_t;

/* Objects left out of an establishing, with their reasons (SM_alloc
 * arrays, null when none). */
typedef struct MASSPR_exceptions_s {
    int count;
    unsigned int* objects;
    int* reasons;
} MASSPR_exceptions_t;

void MASSPR_init_exceptions(MASSPR_exceptions_t* exceptions);
void MASSPR_free_exceptions(MASSPR_exceptions_t* exceptions);

/* Values kept: of a part, its own (cache 5 when none). */
void MASSPR_ask_part_values(unsigned int part, MASSPR_props_t* values);
/* Of a solid body, its own; of a part, as MASSPR_ask_part_values; of a
 * part occurrence, its assertion (answers 0), or else its prototype
 * part's values moved to its place (answers 2; cache 5 while the part has
 * none or is not loaded). *part_reference: the object whose values stand
 * for the occurrence when the answer was not moved to its place; this
 * service always moves them and answers 0 there. */
int MASSPR_ask_values(unsigned int object, MASSPR_props_t* values, unsigned int* part_reference);
/* Converts the values in place into `units`. */
void MASSPR_convert_units(MASSPR_props_t* values, int units);
/* factors[6] taking values in `from` units to `to` units (see above). */
void MASSPR_ask_units_conv_factors(int from, int to, double factors[6]);
void MASSPR_sum_properties(int count, const MASSPR_props_t* values, MASSPR_props_t* sum);
void MASSPR_copy_properties(const MASSPR_props_t* values, MASSPR_props_t* copy);
void MASSPR_transform_properties(const double matrix[16], const MASSPR_props_t* values, MASSPR_props_t* out);

/* Establishing: works the values out (see above), keeps them and answers
 * them in the part's units. */
void MASSPR_establish_values(unsigned int body, double accuracy, MASSPR_props_t* values);
void MASSPR_establish_props_of_part(unsigned int part, double accuracy, int option, MASSPR_props_t* values,
                                    MASSPR_exceptions_t* exceptions);
/* part: the assembly part that holds the part occurrence. */
void MASSPR_establish_props_of_po(unsigned int part, unsigned int part_occurrence, double accuracy, int option,
                                  MASSPR_props_t* values, MASSPR_exceptions_t* exceptions);

/* Assertions and cache states. */
void MASSPR_place_assertions(int set, const MASSPR_props_t* values);
int MASSPR_ask_cache_state_of_part(unsigned int part);
/* Only MASSPR_CACHE_NONE may be set: the part's values are dropped. */
void MASSPR_set_cache_state_of_part(unsigned int part, int state);
/* Of a part occurrence: 2 when asserted on it, else 1 when its part has
 * values, else 5; of a part or body, its own. */
int MASSPR_ask_cache_state(unsigned int object);
/* Drops a part occurrence's assertion (or a part's values). */
void MASSPR_delete_props(unsigned int object);

/* Settings of a part. Names: at most MASSPR_MAX_NAME_CHARS characters;
 * asked names are SM_alloc copies ("" when none). */
void MASSPR_set_ref_set_name_of_part(unsigned int part, const char* name);
void MASSPR_ask_ref_set_name_of_part(unsigned int part, char** name);
void MASSPR_set_cset_name_of_part(unsigned int part, const char* name);
void MASSPR_ask_cset_name_of_part(unsigned int part, char** name);
void MASSPR_set_update_on_save(unsigned int part, int on);
int MASSPR_ask_update_on_save(unsigned int part);
/* weight in `units`' mass unit, above 0; -1.0 (any units) for none. */
void MASSPR_set_min_weight(unsigned int part, int units, double weight);
void MASSPR_set_max_weight(unsigned int part, int units, double weight);
/* The limits in kilograms, -1.0 for none. */
double MASSPR_ask_minimum_limit(unsigned int part);
double MASSPR_ask_maximum_limit(unsigned int part);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
