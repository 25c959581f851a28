/* Sheet-metal brackets, joggles and routed reliefs.
 *
 * A bracket is an L-shaped sheet, a new body, lying on a planar placement
 * (a planar face, a plane or a datum plane) and against a target face along
 * the line where they meet. Its expressions: expression_1 the thickness,
 * expression_2 the inner bend radius, expression_3 the length of the leg on
 * the placement and expression_4 that of the leg on the target (each from
 * the bend), expression_5 the clearance kept between the bracket's outer
 * faces and the two objects; expression_6 and expression_7 are kept. Its
 * sides bound it along the line: a side of points at the foot of its first
 * point, a side of an edge at the foot of the edge's point nearest to the
 * line, a side of an expression that far from the foot of placement_point
 * (side 1 before it, side 2 after it along the line). The placement leg
 * lies on the side of the target where placement_point lies.
 *
 * A joggle moves the part of the base face's plate beyond the joggle line
 * (away from face1) by the depth A through two opposed bends of inner
 * radii B and C. Texts left out take the defaults of the part's units.
 *
 * A routed relief cuts through the sheet of the base face the outline from
 * the first corner point to the second (rounded with the corner fillet
 * radii) and round the offset circle, whose radius is offset_radius and
 * which reaches offset_distance beyond the offset corner point. The part's
 * formable features lie flat while it is made and are formed again after.
 *
 * Texts are expression texts of at most 256 characters. */
#ifndef KX_MODL_SMFEAT_H
#define KX_MODL_SMFEAT_H

#include "kx_types.h"

KX_BEGIN_DECLS

typedef struct KX_MODL_smbracket_side_s {
    int type;       /* 0 points, 1 an edge, 2 an expression */
    int num_points; /* type 0: 1 or 2 */
    double points[2][3];
    tag edge;
    char* value;
} smbracket_side;

typedef struct KX_MODL_smbracket_data_s {
    tag placement;
    tag target;
    char flag_a;
    smbracket_side* side1;
    smbracket_side* side2;
    char* expression_1;
    char* expression_2;
    char* expression_3;
    char* expression_4;
    char* expression_5;
    char flag_b;
    char* expression_6;
    char* expression_7;
    char host_flag;
    int host_mode;
    double host_data[6];
    double placement_point[3];
    double target_point[3];
} smbracket_data;

typedef struct KX_MODL_smjoggle_data_s {
    tag base_face;
    tag face1;
    tag face2;
    tag edge1;
    tag edge2;
    tag joggle_line;
    double side_point[3];
    double reference_xyz[3];
    int point_count;
    double points[2][3];
    char reverse_side;
    char* expression_a;
    char* expression_b;
    char* expression_c;
    char* expression_e;
    char* expression_f;
    char keep_defaults;
    char use_second_edge;
    char* expression_d;
    char* expression_g;
} smjoggle_data;

typedef struct KX_MODL_smrelief_data_s {
    tag base_face;
    tag cp1_edges[2];
    tag cp2_edges[2];
    double offset_corner_point[3];
    char* cp1_radius;
    char* cp2_radius;
    char* offset_radius;
    char* offset_distance;
} smrelief_data;

KXAPI int KX_MODL_create_smbracket(const smbracket_data* data, tag* feature);
KXAPI int KX_MODL_create_smjoggle(const smjoggle_data* data, tag* body);
KXAPI int KX_MODL_create_smrelief(const smrelief_data* data);

KX_END_DECLS

#endif
