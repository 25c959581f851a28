/* Sheet-metal bends: a bend of a sheet body along a line placed on a face,
 * with its angle and radius as expression texts, a bend type (0 to 5) and
 * four options (0 or 1). Created and edited bends are made at once; asked
 * back, the angle and radius are the values as the system writes them. */
#ifndef KX_MODL_SMBEND_H
#define KX_MODL_SMBEND_H

#include "kx_types.h"

KX_BEGIN_DECLS

#define KX_MODL_SMBEND_TEXT_CHARS 257

typedef struct KX_MODL_smbend_data_s {
    tag face;
    tag bend_line;
    int bend_type;
    char angle[KX_MODL_SMBEND_TEXT_CHARS];
    int bend_option_1;
    char radius[KX_MODL_SMBEND_TEXT_CHARS];
    int bend_option_2;
    int bend_option_3;
    int bend_option_4;
    char bend_text[KX_MODL_SMBEND_TEXT_CHARS];
} KX_MODL_smbend_data;

KXAPI int KX_MODL_create_smbend(KX_MODL_smbend_data* data, tag* feature);
KXAPI int KX_MODL_edit_smbend(tag feature, KX_MODL_smbend_data* data);
KXAPI int KX_MODL_ask_smbend(tag feature, KX_MODL_smbend_data* data);

KX_END_DECLS

#endif
