/* Component arrays: sets of instances that repeat a template instance of
 * an assembly. */
#ifndef KX_ASSEM_ARRAYS_H
#define KX_ASSEM_ARRAYS_H

#include "kx_codes.h"
#include "kx_types.h"

KX_BEGIN_DECLS

/* Its codes are KX_ASSEM_ERR_ARRAY_KIND, _NOT_ARRAY, _ARRAY_OUT_OF_DATE and
 * _ARRAY_BROKEN (kx_codes.h). */

/* ---- Component arrays ----
 * A master-component array repeats its template instance on a grid:
 * array_word_1 places along the template's X axis, array_word_2 along its
 * Y axis; group_1 and group_2 the spacings along X and Y, group_3 a turn
 * about the template's Z axis, in degrees, per place (the place (i, j)
 * turned by (j * array_word_1 + i) steps). The template's own place is
 * (0, 0); the array makes one instance for every other place. An iset
 * array repeats its template at the instances of the instance-set feature
 * array_word_1 (of the template's parent part or of a component beside
 * it); array_word_2 0 moves the copies only, 1 also turns them with the
 * set; iset_group, when read, the number of places the set gives (the
 * template's own included). Both follow at every update. The instances
 * output: the template first, then the copies, ending in NULL_TAG; freed
 * with KX_free. Array lists are freed with KX_free (null for none).
 * KX_ASSEM_delete_array: option 0 keeps the copies as instances, 1
 * deletes them too. */
typedef struct KX_ASSEM_mc_array_data_s {
    int array_word_1;
    tag template_component;
    tag template_instance;
    double group_1;
    double group_2;
    double group_3;
    int array_word_2;
} KX_ASSEM_mc_array_data;

typedef struct KX_ASSEM_iset_array_data_s {
    int array_word_1;
    tag iset_template;
    double iset_group;
    int array_word_2;
} KX_ASSEM_iset_array_data;

KXAPI int KX_ASSEM_create_mc_array(const KX_ASSEM_mc_array_data* data, tag* array);
KXAPI int KX_ASSEM_ask_mc_array_data(tag array, KX_ASSEM_mc_array_data* data, tag** instances);
KXAPI int KX_ASSEM_edit_mc_array(tag array, const KX_ASSEM_mc_array_data* data);
KXAPI int KX_ASSEM_create_iset_array(const KX_ASSEM_iset_array_data* data, tag* array);
KXAPI int KX_ASSEM_ask_iset_array_data(tag array, KX_ASSEM_iset_array_data* data, tag** instances);
KXAPI int KX_ASSEM_edit_iset_array(tag array, const KX_ASSEM_iset_array_data* data);
/* 1 master-component array, 2 iset array. */
KXAPI int KX_ASSEM_ask_type_of_array(tag array, int* type);
KXAPI int KX_ASSEM_delete_array(tag array, int option);
KXAPI int KX_ASSEM_ask_arrays_of_inst(tag instance, int* count, tag** arrays);
KXAPI int KX_ASSEM_ask_arrays_in_part(tag part, int* count, tag** arrays);
KXAPI int KX_ASSEM_suppress_array(tag array);
KXAPI int KX_ASSEM_unsuppress_array(tag array);
/* 0 when the copies stand where the array puts them; 720118 when the next
 * update moves them; 720119 when its template or set is gone. */
KXAPI int KX_ASSEM_check_array_status(tag array);

KX_END_DECLS

#endif
