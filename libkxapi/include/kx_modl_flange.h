/* Flanges and inset flanges of sheet metal: a bend of inner radius value_3
 * turning through value_2 degrees along an edge of a planar face of a
 * plate, and a web value_1 long beyond it. Texts are expression texts of
 * at most 256 characters. A record handed out by the ask functions is one
 * block and each of its texts a block of its own: the caller frees the
 * texts, then the records, with KX_free. */
#ifndef KX_MODL_FLANGE_H
#define KX_MODL_FLANGE_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct KX_MODL_flange_parms_s {
    int option_1;
    int option_2;
    int option_3;
    int inset_option_1;
    int inset_option_2;
    unsigned char sides_swapped;
    int option_4;
    char* extent_1;
    char* extent_2;
    char* value_1;
    char* value_2;
    char* value_3;
    int side_1_kind;
    int side_2_kind;
    char* side_1_pair[2];
    char* side_2_pair[2];
    char* side_1_triple[3];
    char* side_2_triple[3];
    char* side_1_single;
    char* side_2_single;
    char* attribute_text;
} KX_MODL_flange_parms;

typedef struct KX_MODL_inset_flange_parms_s {
    KX_MODL_flange_parms* base_parms;
    int inset_setting_1;
    int inset_setting_2;
    int inset_setting_3;
    char* inset_text_1;
    char* inset_text_2;
    char* inset_text_3;
} KX_MODL_inset_flange_parms;

KXAPI int KX_MODL_create_flange(const double first_vector[3], const double x_direction[3],
                                const double third_vector[3], tag face, tag edge, const char* extent_1,
                                const char* extent_2, const char* value_1, const char* value_2, const char* value_3,
                                const char* first_side, const char* second_side, int option_1, int option_2,
                                int option_3, tag* feature);
KXAPI int KX_MODL_create_smd_flange(tag face, tag edge, double* out_1, double* out_2, double* out_3,
                                    const KX_MODL_flange_parms* parms, tag* body);
KXAPI int KX_MODL_ask_flange_parms(tag feature, KX_MODL_flange_parms** parms);
KXAPI int KX_MODL_edit_smd_flange(tag feature, const KX_MODL_flange_parms* parms);
KXAPI int KX_MODL_ask_flange_proc_factor(tag feature, double* factor);
KXAPI int KX_MODL_set_flange_proc_factor(tag feature, double factor);

KXAPI int KX_MODL_create_inset_flange(tag face, tag edge, const double first_vector[3], const double x_direction[3],
                                      const double third_vector[3], const KX_MODL_inset_flange_parms* parms,
                                      tag* feature);
KXAPI int KX_MODL_ask_inset_flange_parms(tag feature, KX_MODL_inset_flange_parms** parms);
KXAPI int KX_MODL_edit_inset_flange(tag feature, const KX_MODL_inset_flange_parms* parms);

KX_END_DECLS

#endif
