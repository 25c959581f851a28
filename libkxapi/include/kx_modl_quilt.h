/* Quilts: one B-surface sheet laid onto target faces from a driver. The
 * driver is a surface spanned by a network of two string lists (types 1
 * and 2: two strings or more each, the first list's running along the
 * driver's u one after another along v, the second's along v one after
 * another along u; every string of one list meets every string of the
 * other in order, the outer strings bound the driver, 875124 otherwise)
 * or a given B-surface face (types 3, 4 and 5); it is
 * sampled on a grid whose points are projected onto the targets along a
 * vector (types 1 and 3) or along the driver's normals (types 2 and 4, the
 * quilt then lying the extra expression's distance off the targets); type
 * 5 has no targets: the quilt is the driver laid again within the
 * tolerances. The four tolerance expressions: [0] the distance the sheet
 * may depart from its points (and the strings' meetings from each other),
 * [1] the angle (degrees, below 90) its normal may depart from the
 * targets', [2] the step between neighbouring grid points on the driver,
 * [3] the reach of a projection; each above 0. sub_option: 0 the sheet
 * interpolates the points, 1 to 3 a B-surface of that degree with the
 * points as its poles. Expressions hold at most 256 characters.
 *
 * KX_MODL_create_quilt: the feature and, as its second output, the quilt's
 * sheet body; a type outside 1 to 4 is read as type 5. The creation
 * updates the model at once; KX_MODL_edit_quilt changes the feature for
 * the next update (KX_MODL_update). Every refusal of the record is
 * 1105005; the quilt service's refusals are 875124 (no driver), 875047 (a
 * point misses the targets), 875128 (a target is no face), 875126 (the
 * sheet departs from its points), 875127 (its normal departs from the
 * targets'), 875052 any other; tolerances it does not take 875036. A
 * failure leaves the model as it was; the caller's arrays keep their tags.
 *
 * KX_MODL_ask_quilt hands out a record of the type (freed with
 * KX_MODL_free_quilt). */
#ifndef KX_MODL_QUILT_H
#define KX_MODL_QUILT_H

#include "kx_modl.h"
#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct quilt_data_s {
    void* record; /* a quilt_type<n>_data of the type */
} quilt_data;

typedef struct quilt_type1_data_s {
    int sub_option;
    int num_targets;
    tag* targets;
    char* tolerance_expressions[4];
    double vector[3];
    string_list* first_strings;
    string_list* second_strings;
} quilt_type1_data;

typedef struct quilt_type2_data_s {
    int sub_option;
    int num_targets;
    tag* targets;
    char* tolerance_expressions[4];
    char* extra_expression;
    string_list* first_strings;
    string_list* second_strings;
} quilt_type2_data;

typedef struct quilt_type3_data_s {
    int sub_option;
    int num_targets;
    tag* targets;
    char* tolerance_expressions[4];
    double vector[3];
    tag driver_surface;
} quilt_type3_data;

typedef struct quilt_type4_data_s {
    int sub_option;
    int num_targets;
    tag* targets;
    char* tolerance_expressions[4];
    char* extra_expression;
    tag driver_surface;
} quilt_type4_data;

typedef struct quilt_type5_data_s {
    tag driver_surface;
    char* tolerance_expressions[4];
} quilt_type5_data;

KXAPI int KX_MODL_create_quilt(int type, quilt_data* data, tag* feature, tag* sheet);
KXAPI int KX_MODL_edit_quilt(int type, quilt_data* data, tag feature);
KXAPI int KX_MODL_ask_quilt(tag feature, int* type, quilt_data* data);
KXAPI int KX_MODL_ask_quilt_type(tag feature, int* type);
KXAPI int KX_MODL_free_quilt(int type, quilt_data* data);

KX_END_DECLS

#endif
