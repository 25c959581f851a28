/* Sheet-metal punches: the region inside closed curves on a sheet-metal
 * face pressed into a cup of the sheet's thickness, centred on a point or
 * on the curves' centroid, against the face's normal there. expression_1 is
 * the depth, expression_2 the side angle (degrees); expression_3 to
 * expression_5 the die, punch and corner radii (0: sharp edges, the only
 * ones made). Modes 0 to 3 (another value is taken as 0): punch_mode_1 0
 * measures the depth from the sheet's far face, 1 from the placement face;
 * punch_mode_2 0 measures the side angle from the punch direction, 1 from
 * the face; 2 and 3 are refused. flag_1 raises the punch out of the face,
 * flag_2 opens its floor. The curves array that KX_MODL_ask_smpunch hands
 * out is freed by the caller with KX_free. */
#ifndef KX_MODL_SMPUNCH_H
#define KX_MODL_SMPUNCH_H

#include "kx_types.h"

KX_BEGIN_DECLS

#define KX_MODL_SMPUNCH_TEXT 257

typedef struct KX_MODL_smpunch_data_s {
    int punch_mode_1;
    int punch_mode_2;
    int direction_type;  /* 0: against the face's normal at the centre */
    tag center_point;
    tag placement_face;
    int num_curves;
    tag* curves;
    char expression_1[KX_MODL_SMPUNCH_TEXT];
    char expression_2[KX_MODL_SMPUNCH_TEXT];
    char expression_3[KX_MODL_SMPUNCH_TEXT];
    char expression_4[KX_MODL_SMPUNCH_TEXT];
    char expression_5[KX_MODL_SMPUNCH_TEXT];
    char flag_1;
    char flag_2;
    char use_centroid;
} smpunch_data;

KXAPI int KX_MODL_create_smpunch(const smpunch_data* data, tag* feature);
KXAPI int KX_MODL_edit_smpunch(const smpunch_data* data, tag feature);
KXAPI int KX_MODL_ask_smpunch(smpunch_data* data, tag feature);

KX_END_DECLS

#endif
