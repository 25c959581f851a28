/* Sheet-metal cutouts: the region bounded by closed curves cut out of a
 * sheet-metal face, along the face's normal or a direction object, through
 * the sheet or up to a through face. The curves array that
 * KX_MODL_ask_smcutout hands out is freed by the caller with KX_free. */
#ifndef KX_MODL_SMCUTOUT_H
#define KX_MODL_SMCUTOUT_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct KX_MODL_smcutout_data_s {
    tag placement_face;
    int num_curves;
    tag* curves;
    int direction_type;    /* 0 the face's normal, 2 along direction_object */
    tag direction_object;
    char option_flag;      /* non-zero: through every wall behind the face */
    int through_type;      /* 1: up to through_face */
    tag through_face;
} smcutout_data;

KXAPI int KX_MODL_create_smcutout(const smcutout_data* data, tag* feature);
KXAPI int KX_MODL_edit_smcutout(tag feature, const smcutout_data* data);
KXAPI int KX_MODL_ask_smcutout(tag feature, smcutout_data* data);

KX_END_DECLS

#endif
