/* Product definitions: named objects of the work part that tie model
 * geometry to product attributes with typed values, and their instances
 * placed with leaders.
 *
 * Only KX_PD_create_product_definition and KX_PD_create_instance check
 * that the interface is initialised (1105000). Validation failures answer
 * the codes below (the host holds their texts); a host error answers its
 * failure code. Null outputs and null records answer the code of their
 * argument (1105004 ...).
 *
 * Attribute names are compared without regard to letter case. Texts handed
 * out are UTF-8, in blocks released with the data record by
 * KX_PD_free_product_definition_data; tag arrays are released with KX_free.
 */
#ifndef KX_PD_H
#define KX_PD_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_PD_ERR_UNKNOWN_ATTRIBUTE   3235001 /* not one of the host's product attributes */
#define KX_PD_ERR_ATTRIBUTE_NO_NAME   3235002 /* an attribute without a name */
#define KX_PD_ERR_BAD_NAME            3235003 /* the name fails the host's name check */
#define KX_PD_ERR_BAD_ATTRIBUTE_TYPE  3235008 /* an attribute type outside 0 to 3 */
#define KX_PD_ERR_NOT_PD              3235010 /* the tag is not a product definition */
#define KX_PD_ERR_BAD_INSTANCE_TYPE   3235011 /* an instance type other than 0 or 1 */
#define KX_PD_ERR_NOT_INSTANCE        3235012 /* the tag is not an instance */
#define KX_PD_ERR_NO_ATTRIBUTES       3235013 /* fewer than one attribute */
#define KX_PD_ERR_NEGATIVE_GEOMETRY   3235015 /* a negative geometry count */
#define KX_PD_ERR_BAD_GEOMETRY        3235016 /* geometry a definition cannot hold */

/* Value types. */
#define KX_PD_VALUE_INTEGER 0
#define KX_PD_VALUE_REAL    1
#define KX_PD_VALUE_TEXT    2
#define KX_PD_VALUE_CODE    3

typedef struct KX_PD_attribute_value_s {
    int type;
    char* label;
    int integer_value;
    double real_value;
    char* text_value;
} KX_PD_attribute_value;

typedef struct KX_PD_attribute_s {
    int type; /* 0 to 3 */
    char* label;
    char* name;
    KX_PD_attribute_value* values;
    int value_count;
} KX_PD_attribute;

typedef struct KX_PD_product_definition_data_s {
    char* name;
    tag* geometry;
    int geometry_count;
    KX_PD_attribute* attributes;
    int attribute_count;
} KX_PD_product_definition_data;

typedef struct KX_PD_leader_s {
    int reserved1[2];
    double end_point[3];
    int reserved2[2];
    double origin_point[3];
    int leader_setting;
    int reserved3;
} KX_PD_leader;

typedef struct KX_PD_instance_data_s {
    int type; /* 0 or 1 */
    int reserved;
    double origin[3];
    KX_PD_leader* leaders;
    int leader_count;
} KX_PD_instance_data;

KXAPI int KX_PD_create_product_definition(const KX_PD_product_definition_data* data, tag* product_definition);
KXAPI int KX_PD_ask_product_definition_data(tag product_definition, KX_PD_product_definition_data** data);
KXAPI int KX_PD_free_product_definition_data(KX_PD_product_definition_data** data);
KXAPI int KX_PD_set_product_definition_data(tag product_definition, const KX_PD_product_definition_data* data);
KXAPI int KX_PD_ask_product_definitions_of_geometry(const tag* geometry, int count, tag** product_definitions,
                                                    int* pd_count);
KXAPI int KX_PD_create_instance(tag product_definition, const KX_PD_instance_data* data, tag* instance);
KXAPI int KX_PD_ask_product_definition_from_instance(tag instance, tag* product_definition);
KXAPI int KX_PD_ask_product_definitions_instances(tag product_definition, tag** instances, int* count);
KXAPI int KX_PD_is_retained(tag product_definition, logical* retained);

#ifdef __cplusplus
}
#endif

#endif
