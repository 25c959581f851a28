/* Sheet-metal brackets, joggles and routed reliefs, and the geometric
 * checking services they lean on (intersections, distances, face normals,
 * temporary points and planes).
 *
 * ---- Checking services (smfeat_checks.cpp) ----
 * INT_face_face, INT_face_edge, INT_object_object, INT_curve_curve: where
 * two objects meet within the tolerance: *count results in *results (from
 * SM_alloc, freed with SMDF_free; null for none). A result's kind is
 * INT_KIND_POINT (a point object in `object`, the point in `point`) or
 * INT_KIND_CURVE (a curve object in `object`, a point of it in `point`).
 * Faces meet in curves (a plane or datum plane stands for its whole plane);
 * an edge or curve meets a face or another curve in points. The objects
 * made are model objects of the work part (undo takes them back);
 * SMDF_delete_jq_tag deletes one.
 * SMBRACKET_get_min_distance: the minimum distance between two objects
 * (points, curves, edges, faces, bodies, planes); a plane is unbounded.
 * SMBRACKET_ask_curve_parm: the parameter of the curve's point nearest to
 * the point.
 * PX_ask_face_normal_at_midpoint: the point of the face at the middle of
 * its parameter box, the normal of its surface there and whether the face
 * is reversed against its surface (1); PX_face_ask_normal_at_midpoint the
 * point and the face's own outward normal.
 * PX_edge_ask_faces_sm: the faces of an edge (SM_alloc'd objects);
 * PX_face_ask_body_sm, PX_edge_ask_body_sm: the body object.
 * FREC_ask_body_eid: the body a feature lives on, given its record
 * (CM_ask_object_of_eid).
 *
 * ---- Brackets ----
 * A bracket is an L-shaped sheet, a new body, lying on the placement (a
 * planar face, a plane or a datum plane) and against the target along the
 * line where their planes meet. Of the application data: expression_1 the
 * thickness T, expression_2 the inner bend radius R, expression_3 the
 * length of the leg on the placement, expression_4 the length of the leg on
 * the target (both from the bend), expression_5 the clearance kept between
 * the bracket and the objects (its outer faces lie that far off them; "0"
 * is refused by the library, a value below the tolerance is none). The
 * sides bound it along the line: a side of points lies at the foot of its
 * first point, a side of an edge at the foot of the edge's point nearest to
 * the line, a side of an expression (side1_value, side2_value) that far
 * from the foot of the placement point, side 1 before it and side 2 after
 * it along the line. The placement leg lies on the side of the target where
 * the placement point lies, the target leg on the side of the placement
 * where the target point lies; the bend is a quarter of the cylinders of
 * radii R and R + T about an axis along the line. Its expressions:
 * Thickness, Radius, Leg 1, Leg 2, Clearance, Start, End.
 *
 * ---- Joggles ----
 * The part of the base face's plate beyond the joggle line (the side of
 * the line where side_point lies; with side_point over the line, the side
 * away from face1's intersection curve) is moved by the depth (A: its value;
 * along the oriented normal's opposite) through two opposed bends of inner
 * radius B (the first, turning away from the normal) and C (the second,
 * turning back), each through the angle t with cos t = 1 - A / (B + C + T)
 * (T the plate's thickness), or through 90 degrees with a straight run of
 * A - (B + C + T) between them when the depth is larger. G, when not
 * blank, is the bends' angle a in degrees (above 0, at most 90): each
 * turns through a, with a straight run of (A - (B + C + T)(1 - cos a)) /
 * sin a between them (bends that alone go deeper than A are refused).
 * Each bend's faces are cylinders of radii R and R + T about axes along
 * the line; the far part keeps its far end. The side of the line where
 * reference_xyz lies keeps its flat whole up to the line: with it on the
 * moving side, the bends end at the line (they lie on the side that stays,
 * which must reach past them); elsewhere, or over the line, they begin at
 * it. Side and reference points that are not finite are refused
 * (SMJOGGLE_ERR_GEOMETRY). D is the sheet thickness the
 * joggle is made for: a plate whose thickness lies more than 0.001 off it
 * is refused. E is the least flat the plate keeps beyond the second bend,
 * and F, without a second edge (use_second_edge 0; with one F is not
 * read), the least width of the joggle along its line (the plate's span):
 * a joggle that leaves less, or is narrower, is refused. D, E and F are
 * expressions of the feature: checked when the joggle is made and again at
 * each update (each above 1e-10, and the joggle within them), so that an
 * edit to a value the joggle does not keep fails the update. A refusal, or
 * a slot text that is no value: SMJOGGLE_ERR_GEOMETRY. Its expressions:
 * Depth, Radius 1, Radius 2, Thickness, Angle (0: the smallest turn),
 * Sheet Thickness (D), Least Flat (E), Least Width (F; "0" and not read
 * for a joggle made with a second edge).
 *
 * ---- Routed reliefs ----
 * A relief cuts through the sheet of the base face the outline: from the
 * first corner point to the second (their corners rounded with the corner
 * fillet radii), then along the offset circle around. The offset circle has
 * the offset radius r; its centre lies on the bisector of the corner
 * directions at the offset corner point, r - d inside it (d the offset
 * distance), so that the circle reaches d beyond the offset corner point
 * (r = d: the circle about the point). Its expressions: Corner Radius 1,
 * Corner Radius 2, Offset Radius, Offset Distance.
 * Formable features: the flanges with a body of the part (their sheet-metal
 * records); a state pair is {kind, formed (1) or not (0)}.
 * SMRELIEF__unform_all lays each flat (PIPNAV_set_state mode 1) and updates
 * the model; SMRELIEF__form_all forms one again from its states and updates.
 *
 * Codes of the three (their error tables): below. */
#ifndef HOST_APPS_MODELING_SMFEAT_SMFEAT_H
#define HOST_APPS_MODELING_SMFEAT_SMFEAT_H

#include "host/base/services/codes.h"

#define HOST_SMFEAT_CODES(X)                                                                          \
    X(SMBRACKET_ERR_NO_INTERSECTION, 3050006, "The bracket's objects do not meet")                    \
    X(SMBRACKET_ERR_SIDE1_EDGE, 3050027, "The first side's edge lies on the bracket's bend line")     \
    X(SMBRACKET_ERR_SIDE2_EDGE, 3050029, "The second side's edge lies on the bracket's bend line")    \
    X(SMBRACKET_ERR_SIDE_POINTS, 3050033, "A side point does not lie on the bracket's placement")     \
    X(SMBRACKET_ERR_BAD_DATA, 3050040, "The bracket's sides or sizes do not make a bracket")          \
    X(SMJOGGLE_ERR_FACES, 3080001, "The joggle's faces do not meet the base face in a curve")         \
    X(SMJOGGLE_ERR_POINTS, 3080012, "A joggle point is off the base face or too near a bend")        \
    X(SMJOGGLE_ERR_EDGE, 3080015, "The joggle's edge does not cross the base face once")             \
    X(SMJOGGLE_ERR_GEOMETRY, 3080020, "The joggle does not fit its plate")                           \
    X(SMRELIEF_ERR_GEOMETRY, 3090001, "The relief's corners and offset circle make no outline")

HOST_CODE_CONSTANTS(HOST_SMFEAT_CODES);

#define INT_KIND_POINT 1
#define INT_KIND_CURVE 2
#define SMFEAT_TEXT_CHARS 257

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct INT_result_s {
    int kind;
    int reserved;
    unsigned int object;
    double point[3];
} INT_result_t;

/* ---- checking services ---- */
int INT_face_face(unsigned int face1, unsigned int face2, double tolerance, int* count, INT_result_t** results);
int INT_face_edge(unsigned int face, unsigned int edge, double tolerance, int* count, INT_result_t** results);
int INT_object_object(unsigned int object1, unsigned int object2, double tolerance, int* count,
                      INT_result_t** results);
int INT_curve_curve(unsigned int curve1, unsigned int curve2, double tolerance, int* count, INT_result_t** results);
void SMDF_free(void* block);
void SMDF_delete_jq_tag(unsigned int object);
int SMBRACKET_get_min_distance(unsigned int object1, unsigned int object2, double* distance);
int SMBRACKET_ask_curve_parm(unsigned int curve, const double point[3], double* parameter);
void PX_ask_face_normal_at_midpoint(unsigned int face, double midpoint[3], double normal[3], int* reversed);
void PX_face_ask_normal_at_midpoint(unsigned int face, double midpoint[3], double normal[3]);
void PX_edge_ask_faces_sm(unsigned int edge, int* count, unsigned int** faces);
unsigned int PX_face_ask_body_sm(unsigned int face);
unsigned int PX_edge_ask_body_sm(unsigned int edge);
unsigned int FREC_ask_body_eid(unsigned int feature);
/* The feature (record) that made the face, 0 for none. */
unsigned int FREF_ask_owning_feature(unsigned int fref);

/* ---- brackets ---- */
typedef struct SMBRACKET_appl_data_s {
    unsigned int placement;
    unsigned int target;
    double side1_points[2][3];
    int side1_num_points;
    unsigned int side1_edge;
    unsigned int side2_edge;
    int spare0;
    double side2_points[2][3];
    int side2_num_points;
    unsigned char flag_a;
    int spare1[12];
    char expression_1[SMFEAT_TEXT_CHARS];
    char expression_2[SMFEAT_TEXT_CHARS];
    char side1_value[SMFEAT_TEXT_CHARS];
    char side2_value[SMFEAT_TEXT_CHARS];
    char expression_3[SMFEAT_TEXT_CHARS];
    char expression_4[SMFEAT_TEXT_CHARS];
    char expression_5[SMFEAT_TEXT_CHARS];
    char expression_7[SMFEAT_TEXT_CHARS];
    unsigned int inxn_curve;
    int spare2[6];
    unsigned char flag_b;
    int spare3;
    double angle;
    char expression_6[SMFEAT_TEXT_CHARS];
} SMBRACKET_appl_data_t;

void SMBRACKET__init_error_table(void);
int SMBRACKET__check_dist_of_point_from_face(const double point[3], unsigned int face, double* distance);
/* The line where the objects meet (a new line object) near the point:
 * answers 0, or SMBRACKET_ERR_NO_INTERSECTION. *other is not used (0),
 * *temporary an object to delete (0: none). */
int SMBRACKET__intersect_faces(unsigned int object1, unsigned int object2, const double point[3], double tolerance,
                               unsigned int* curve, unsigned int* other, unsigned int* temporary);
int SMBRACKET__check_appl_data(const SMBRACKET_appl_data_t* data);
/* Makes the bracket (a new body); answers 0 or a code, nothing left on a
 * code. host_data, host_mode and host_flag are kept with nothing to do. */
int SMBRACKET_create_smbracket(const SMBRACKET_appl_data_t* data, const double host_data[6],
                               const double placement_point[3], int host_mode, char host_flag,
                               unsigned int* feature);

/* ---- joggles ---- */
typedef struct SMJOGGLE_appl_data_s {
    unsigned int base_face;
    unsigned int face1;
    int spare0;
    unsigned int face2;
    int spare1;
    unsigned int inxn_curve1;
    unsigned int inxn_curve2;
    int spare2;
    int spare3;
    unsigned int edge1;
    int spare4;
    unsigned int edge2;
    int spare5;
    int spare6;
    double points[2][3];
    int point_count;
    unsigned int joggle_line;
    unsigned char reverse_side;
    unsigned char pad[3];
    int spare7;
    double normal[3];
    char expression[7][SMFEAT_TEXT_CHARS]; /* A to G */
    unsigned char keep_defaults;
    unsigned char use_second_edge;
    unsigned char gap[7];
    unsigned char flag;
} SMJOGGLE_appl_data_t;

void SMJOGGLE_init_error_table(void);
/* Makes the joggle; answers 0 with the feature's record (CM_ask_object_of_eid),
 * or a code (nothing left on a code). */
int SMJOGGLE__main(const SMJOGGLE_appl_data_t* data, const double midpoint[3], const double side_point[3],
                   const double reference_xyz[3], unsigned int* feature);

/* ---- routed reliefs ---- */
typedef struct SMRELIEF_appl_data_s {
    unsigned int base_face;
    int pad;
    double cp1_point[3];
    double cp2_point[3];
    double offset_corner_point[3];
    unsigned int cp1_edges[2];
    unsigned int cp2_edges[2];
    int spare[3];
    char cp1_radius[SMFEAT_TEXT_CHARS];
    char cp2_radius[SMFEAT_TEXT_CHARS];
    char offset_radius[SMFEAT_TEXT_CHARS];
    char offset_distance[SMFEAT_TEXT_CHARS];
} SMRELIEF_appl_data_t;

int SMRELIEF__get_formable_features(int* count, unsigned int** features);
int SMDUTL_ask_formable_features(unsigned int feature, int* count, unsigned int** eids);
/* object: a feature's record (CM_ask_object_of_eid of its tag). */
int SMDUTL_is_feature_formable(unsigned int object, int state[2]);
void SMRELIEF__unform_all(int count, const unsigned int features[]);
int SMRELIEF_create_smrelief(const SMRELIEF_appl_data_t* data);
int SMRELIEF__form_all(unsigned int feature, const int states[]);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host {
class Call;
namespace smfeat {
// Where two objects meet, as INT_object_object answers (the objects made
// are the caller's to delete).
std::vector<INT_result_t> meet(const Call& call, unsigned int a, unsigned int b, double tolerance);
}  // namespace smfeat
}  // namespace host
#endif

#endif
