/* Sheet-metal holes and slots: a hole of diameter expression_1, or a slot
 * of width expression_1 and length expression_2 (end to end, round ends)
 * along its length direction, cut into a planar placement face at the
 * point that lies edge1_distance from edge1 and edge2_distance from edge2
 * inside the face; along the direction (type 0: (0, 0, -1); 1: the vector
 * given; 2: along direction_object), to a depth, up to through_face, or
 * through the plate.
 *
 * Depth types: hole 0 to the depth expression_2 with a drill point of the
 * full angle expression_3 (degrees, 0 a flat end), 1 up to through_face,
 * 2 through; slot 2 to the depth expression_3, 1 up to through_face, 0
 * through. A text that the depth type does not use is not read.
 *
 * Texts are expression texts of at most 256 characters in place. Codes:
 * hole 1900001 (no hole data), 1900002 (depth type), 1900003 (direction
 * type or direction), 1900004 (the edges place no point on the face); slot
 * 1935001 to 1935004 alike; 1050006 a text that is no valid expression;
 * 875123 a missing through face or direction object; 875233 a tag without
 * entity or reference; 875253 a feature tag without an object. */
#ifndef KX_MODL_SMHOLE_H
#define KX_MODL_SMHOLE_H

#include "kx_types.h"

KX_BEGIN_DECLS

#define KX_MODL_SMFORM_TEXT_CHARS 257

typedef struct KX_MODL_smhole_data_s {
    char expression_1[KX_MODL_SMFORM_TEXT_CHARS];
    char expression_2[KX_MODL_SMFORM_TEXT_CHARS];
    char expression_3[KX_MODL_SMFORM_TEXT_CHARS];
    tag edge1;
    char edge1_distance[KX_MODL_SMFORM_TEXT_CHARS];
    tag edge2;
    char edge2_distance[KX_MODL_SMFORM_TEXT_CHARS];
    tag placement_face;
    tag through_face;
    tag direction_object;
    int direction_type;
    double direction[3];
    int depth_type;
} smhole_data;

typedef struct KX_MODL_smslot_data_s {
    char expression_1[KX_MODL_SMFORM_TEXT_CHARS];
    char expression_2[KX_MODL_SMFORM_TEXT_CHARS];
    char expression_3[KX_MODL_SMFORM_TEXT_CHARS];
    tag edge1;
    char edge1_distance[KX_MODL_SMFORM_TEXT_CHARS];
    tag edge2;
    char edge2_distance[KX_MODL_SMFORM_TEXT_CHARS];
    tag placement_face;
    tag through_face;
    int direction_type;
    tag direction_object;
    double direction[3];
    int length_direction_type;
    tag length_direction_object;
    double length_direction[3];
    int depth_type;
} smslot_data;

KXAPI int KX_MODL_create_smhole(const smhole_data* data, tag* feature);
KXAPI int KX_MODL_edit_smhole(tag feature, const smhole_data* data);
KXAPI int KX_MODL_ask_smhole(tag feature, smhole_data* data);
KXAPI int KX_MODL_create_smslot(const smslot_data* data, tag* feature);
KXAPI int KX_MODL_edit_smslot(tag feature, const smslot_data* data);
KXAPI int KX_MODL_ask_smslot(tag feature, smslot_data* data);

KX_END_DECLS

#endif
