/* Mass properties of parts, component occurrences and solid bodies: asked,
 * established at an accuracy, asserted, summed, copied, converted between
 * units and moved; and a part's weight settings (reference set,
 * coordinate-system name, update on save, minimum and maximum weight).
 *
 * The record KX_WEIGHT_props_record: 52 32-bit words, each group of values
 * followed by its state word. Units: a code of the host's unit table
 *     1 pound-inch        2 pound-foot        3 gram-centimetre
 *     4 kilogram-metre    5 kilogram-millimetre
 *     6 gram-millimetre   (0: the host's base, kilogram-millimetre)
 * Cache state: 0 none given, 1 calculated, 2 asserted; 5 (from the host
 * only) no stored properties, the record then all zeros. Group states:
 * 1 calculated, 2 asserted, 3 unknown (values zero), 6 derived from the
 * other two of density, volume and mass. The centre's and the inertia's
 * last value, like the second of volume, mass and area, is an error
 * estimate. The inertia holds Ixx, Iyy, Izz, Ixy, Ixz, Iyz of the inertia
 * tensor about the centre of mass, in the axes of the record's space (the
 * products are the tensor's entries, minus the integral of x y dm).
 *
 * Accuracies allowed: 1.0, 0.9, 0.99, 0.999, 0.9999, 0.99999, 0.999999,
 * each within 1e-10. 1.0 integrates exactly on the kernel's fixed rule;
 * below 1 the kernel integrates to the relative accuracy 1 - accuracy and
 * the error estimates bound the result.
 *
 * A part's values (asked or established) are answered in the axes of the
 * coordinate system of the part that its coordinate-system name names
 * (KX_WEIGHT_set_part_cset), else in the part's own axes; only the solid
 * bodies that its reference set holds count (KX_WEIGHT_set_part_ref_set;
 * KX_WEIGHT_ENTIRE_PART: all of them).
 *
 * Establishing option: 0 every body and component part is measured again;
 * 1 values already established at the accuracy asked (or finer) are used.
 *
 * Codes: 1105004 a wrong object or matrix, or a null output; 1105005 an
 * accuracy that is not allowed (in the establish functions) or a weight
 * not above 0; the band 1860001 to 1860014 (kx_codes.h, KX_WEIGHT_CODES;
 * their texts are the host's).
 * A check that fails leaves the outputs untouched. */
#ifndef KX_WEIGHT_H
#define KX_WEIGHT_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* Unit codes. */
#define KX_WEIGHT_UNITS_LB_IN 1
#define KX_WEIGHT_UNITS_LB_FT 2
#define KX_WEIGHT_UNITS_G_CM  3
#define KX_WEIGHT_UNITS_KG_M  4
#define KX_WEIGHT_UNITS_KG_MM 5
#define KX_WEIGHT_UNITS_G_MM  6

/* Cache states and group states. */
#define KX_WEIGHT_CACHE_NONE_GIVEN  0
#define KX_WEIGHT_CACHE_CALCULATED  1
#define KX_WEIGHT_CACHE_ASSERTED    2
#define KX_WEIGHT_CACHE_NONE        5
#define KX_WEIGHT_STATE_CALCULATED  1
#define KX_WEIGHT_STATE_ASSERTED    2
#define KX_WEIGHT_STATE_UNKNOWN     3
#define KX_WEIGHT_STATE_DERIVED     6

/* Reasons of an exception (KX_WEIGHT_exceptions_record). */
#define KX_WEIGHT_EXCEPTION_NOT_SOLID  1 /* a sheet or wire body, left out */
#define KX_WEIGHT_EXCEPTION_NOT_LOADED 3 /* a component whose part is not loaded */
#define KX_WEIGHT_EXCEPTION_NO_REF_SET 4 /* the part's reference set is not in it: the whole part counts */

/* The part's reference set name for the whole part. */
#define KX_WEIGHT_ENTIRE_PART "Entire Part"

typedef struct KX_WEIGHT_props_record_s {
    int units;            /* word 0 */
    int cache_state;      /* 1 */
    double accuracy;      /* 2-3 */
    double density;       /* 4-5 */
    int density_state;    /* 6 */
    int filler_1;         /* 7 */
    double volume[2];     /* 8-11: value, error */
    int volume_state;     /* 12 */
    int filler_2;         /* 13 */
    double mass[2];       /* 14-17 */
    int mass_state;       /* 18 */
    int filler_3;         /* 19 */
    double area[2];       /* 20-23 */
    int area_state;       /* 24 */
    int filler_4;         /* 25 */
    double centre[4];     /* 26-33: X, Y, Z, error */
    int centre_state;     /* 34 */
    int filler_5;         /* 35 */
    double inertia[7];    /* 36-49: Ixx, Iyy, Izz, Ixy, Ixz, Iyz, error */
    int inertia_state;    /* 50 */
    int filler_6;         /* 51 */
} KX_WEIGHT_props_record;

/* Objects an establishing left out, with their reasons; the arrays belong
 * to the record (KX_WEIGHT_free_exceptions). */
typedef struct KX_WEIGHT_exceptions_record_s {
    int count;
    tag* objects;
    int* reasons;
} KX_WEIGHT_exceptions_record;

/* Asks the values kept for a part, part occurrence or solid body, in
 * `units` (a part occurrence without an assertion of its own answers its
 * part's values at its place). */
KXAPI int KX_WEIGHT_ask_props(tag object, int units, KX_WEIGHT_props_record* props);
KXAPI int KX_WEIGHT_sum_props(int n_props, const KX_WEIGHT_props_record* props, KX_WEIGHT_props_record* sum);
KXAPI int KX_WEIGHT_copy_props(const KX_WEIGHT_props_record* props, KX_WEIGHT_props_record* copy);
KXAPI int KX_WEIGHT_convert_prop_units(const KX_WEIGHT_props_record* props, int units,
                                       KX_WEIGHT_props_record* converted);
/* matrix: rows of a rigid transform, the translation in the last column,
 * the last row (0, 0, 0, 1). */
KXAPI int KX_WEIGHT_transform_props(const double matrix[4][4], const KX_WEIGHT_props_record* props,
                                    KX_WEIGHT_props_record* transformed);
KXAPI int KX_WEIGHT_init_exceptions(KX_WEIGHT_exceptions_record* exceptions);
KXAPI int KX_WEIGHT_free_exceptions(KX_WEIGHT_exceptions_record* exceptions);
KXAPI int KX_WEIGHT_estab_part_props(tag part, double accuracy, int option, int units,
                                     KX_WEIGHT_props_record* props, KX_WEIGHT_exceptions_record* exceptions);
KXAPI int KX_WEIGHT_estab_comp_props(tag part_occurrence, double accuracy, int option, int units,
                                     KX_WEIGHT_props_record* props, KX_WEIGHT_exceptions_record* exceptions);
KXAPI int KX_WEIGHT_estab_solid_props(tag body, double accuracy, int units, KX_WEIGHT_props_record* props);
/* The record must be asserted (cache state 2); once the part has loaded
 * its accuracy becomes 1.0 and its error estimates 0.0. */
KXAPI int KX_WEIGHT_assert_part_props(tag part, KX_WEIGHT_props_record* props);
KXAPI int KX_WEIGHT_assert_comp_props(tag part_occurrence, KX_WEIGHT_props_record* props);
KXAPI int KX_WEIGHT_delete_part_assertion(tag part);
KXAPI int KX_WEIGHT_delete_comp_assertion(tag part_occurrence);
/* KX_WEIGHT_ENTIRE_PART names the whole part; *name is freed with
 * KX_free. */
KXAPI int KX_WEIGHT_set_part_ref_set(tag part, const char* name);
KXAPI int KX_WEIGHT_ask_part_ref_set(tag part, char** name);
KXAPI int KX_WEIGHT_set_part_cset(tag part, const char* name);
KXAPI int KX_WEIGHT_ask_part_cset(tag part, char** name);
KXAPI int KX_WEIGHT_set_part_save_option(tag part, logical update_on_save);
KXAPI int KX_WEIGHT_ask_part_save_option(tag part, logical* update_on_save);
/* Weights in the mass unit of `units`; asked limits that are not set
 * answer 0.0 and false. */
KXAPI int KX_WEIGHT_set_part_min_weight(tag part, double weight, int units);
KXAPI int KX_WEIGHT_unset_part_min_weight(tag part);
KXAPI int KX_WEIGHT_ask_part_min_weight(tag part, int units, double* weight, logical* is_set);
KXAPI int KX_WEIGHT_set_part_max_weight(tag part, double weight, int units);
KXAPI int KX_WEIGHT_unset_part_max_weight(tag part);
KXAPI int KX_WEIGHT_ask_part_max_weight(tag part, int units, double* weight, logical* is_set);

KX_END_DECLS

#endif
