/* Geometry queries of the modelling library: where two objects meet, rays
 * through bodies, mass properties in the four unit sets, the deviation of
 * adjacent edges, the data-quality check of a body, and sheets
 * reparameterised through curves or over a face.
 *
 * INT_object_object_no_reset_tol (first, second, tolerance, count, items):
 * where two objects meet within the tolerance (above 0, else
 * GEOMQ_ERR_BAD_TOLERANCE). Two bodies, faces or planes (a body with a
 * body, face or plane; a face with a face or plane) meet in the kernel's
 * section: one curve object of the work part per joined piece (INT_CURVE;
 * values: start and end parameter, length, 1 when closed). Curves, edges
 * and points meet the other object in a point (INT_POINT; values: the
 * parameter of the point on the first object and on the second, 0 where
 * it is no curve or edge, the gap between them there, 0). The same curve
 * twice is answered as INT_OBJECT with the first object; two curves or
 * edges that share stretches (a segment within a longer line, arcs of one
 * circle, a spline along a line) answer each stretch as INT_OBJECT: a new
 * curve object of the work part on the first curve between the stretch's
 * ends (values: its start and end parameter on the first curve, the end
 * beyond the first's range where the stretch runs over the seam of a
 * closed curve; its length; 0), and no points. *count items in *items (SM_alloc, null
 * for none). Answers 0; raises for dead tags.
 *
 * INT_ray_body (n, bodies, origin, direction, transform, wanted, count,
 * hits): the ray from origin along direction, both first mapped by the
 * 4 x 4 row-major transform (null: none), met by the faces of the bodies
 * (body objects), nearest first; wanted 0 answers every hit, more at most
 * that many. *hits (SM_alloc, null for none). Answers 0,
 * GEOMQ_ERR_ZERO_VECTOR for a zero direction, GEOMQ_ERR_NOT_A_BODY for a
 * tag of no body, HOST_ERR_BAD_ARGUMENT for no bodies or wanted below 0.
 *
 * INFO_SAN_ask_mass_props_3d (bodies, n, type, units, density, accuracy,
 * values, props, statistics, status): type 1 solids (density above 0 in
 * the part's mass and length units, kilograms and millimetres or pounds
 * and inches, in place of each body's own), 2 sheets as thin shells
 * (density per area), 3 the solid the sheets bound (sewn); units 1 pounds
 * and inches, 2 pounds and feet, 3 grams and centimetres, 4 kilograms and
 * metres. props: the 47 values of MASSPR_calculate_other_props in the unit
 * set. accuracy 1: values[0] the accuracy asked, above 0 and at most 1;
 * 2: values[0] the relative tolerance, above 0; the kernel integrates its
 * geometry exactly, so statistics[0] is the relative error reached (0),
 * statistics[1] the number of bodies, the rest 0. *status 0, or
 * GEOMQ_ERR_BAD_TOLERANCE for an accuracy out of range, GEOMQ_ERR_WRONG_KIND
 * for type 3 sheets that bound no solid. Type 3 sews copies of the sheets
 * and deletes them at the end: a caller that must leave the model as it
 * was after a failure sets an undo mark around it.
 *
 * DEVCHK_edge_to_edge (n, edges, gap_tol, points, angle_tol, max_gap,
 * max_angle, count, pairs): the edges in pairs (first with second, third
 * with fourth ...): `points` (at least 2) points along the first edge of a
 * pair, each with the nearest point of the second; the gap is the
 * distance between them, the angle (degrees, at most 90) between the
 * normals of the edges' first faces there. *count (when not null) the
 * pairs whose largest gap is above gap_tol or whose largest angle is above
 * angle_tol, *pairs (SM_alloc) those pairs. Answers 0,
 * GEOMQ_ERR_BAD_TOLERANCE for a tolerance not above 0,
 * HOST_ERR_BAD_ARGUMENT for an odd count or fewer than 2 points.
 *
 * VDAC_ask_compliance (body, limits, count, results): the criteria of the
 * data-quality rules that the kernel can measure, checked on the body:
 * validity, edges shorter than limits[0], faces smaller than limits[1],
 * gaps above limits[2] and kinks above limits[3] degrees (below 20, a join
 * meant to be smooth) between neighbouring faces along their edges; the
 * others answered as not checked (VDAC_ criteria below). limits not above
 * 0: GEOMQ_ERR_BAD_TOLERANCE.
 *
 * BSRF_reparam_face (direction_mode, source_mode, zero, ruled, n1, curves1,
 * n2, curves2, face, direction, n_bound, bound, tolerances, body, word,
 * status): a B-surface sheet, a new body with its objects. Source 0:
 * through the first curves (curve objects) in order, passing through each
 * (ruled 1: flat between neighbours, else smooth through all); the second
 * curves must lie across them, within tolerances[1] of the sheet (else
 * *status 1); else over the
 * kernel face, its surface as a B-surface with the face's parameter box.
 * The sheet is bounded by the boundary faces (kernel faces): their
 * outline is projected onto it along its normals, and what lies over or
 * under a face, or in it, is kept (ZQ_BODY_trim_to_faces: the union of
 * overlapping faces; the outline within tolerances[0] of the sheet's own
 * edges taken as on them). direction_mode 0: the sheet's normal is turned
 * to run with the direction. *word the sheet's count of faces. *status 0,
 * 1 when the curves give no surface, 2 when nothing of the sheet lies
 * over a boundary face. */
#ifndef HOST_APPS_MODELING_GEOMQ_GEOMQ_H
#define HOST_APPS_MODELING_GEOMQ_GEOMQ_H

#include "host/base/services/codes.h"

/* Codes of the modelling band (their texts are the library's). */
#define HOST_GEOMQ_CODES(X)              \
    X(GEOMQ_ERR_WRONG_KIND, 875004)      \
    X(GEOMQ_ERR_NOT_A_BODY, 875032)      \
    X(GEOMQ_ERR_BAD_TOLERANCE, 875036)   \
    X(GEOMQ_ERR_ZERO_VECTOR, 875126)
HOST_BARE_CODE_CONSTANTS(HOST_GEOMQ_CODES);

#define INT_POINT  0
#define INT_CURVE  1
#define INT_OBJECT 2

/* Criteria of VDAC_ask_compliance, in this order. */
#define VDAC_VALID          1
#define VDAC_SMALL_EDGES    2
#define VDAC_SMALL_FACES    3
#define VDAC_GAPS           4
#define VDAC_KINKS          5
#define VDAC_CURVE_DEGREE   6 /* not checked */
#define VDAC_SURFACE_DEGREE 7 /* not checked */
#define VDAC_SEGMENTS       8 /* not checked */
#define VDAC_STRUCTURE      9 /* not checked */
#define VDAC_CRITERIA       9

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct INT_item_s {
    int type;
    double point[3];
    double values[4];
    unsigned int object;
} INT_item_t;

typedef struct INT_ray_hit_s {
    double point[3];
    double normal[3];
    unsigned int face;
    double distance;
} INT_ray_hit_t;

typedef struct DEVCHK_pair_s {
    unsigned int edge1;
    unsigned int edge2;
    double gap;
    double angle;
} DEVCHK_pair_t;

typedef struct VDAC_result_s {
    int criterion;
    int checked;
    int passed;
    double worst;
    unsigned int object;
} VDAC_result_t;

int INT_object_object_no_reset_tol(unsigned int first, unsigned int second, double tolerance, int* count,
                                   INT_item_t** items);
int INT_ray_body(int n, const unsigned int* bodies, const double origin[3], const double direction[3],
                 const double transform[16], int wanted, int* count, INT_ray_hit_t** hits);
void INFO_SAN_ask_mass_props_3d(const unsigned int* bodies, int n, int type, int units, double density,
                                int accuracy, const double* values, double props[47], double statistics[13],
                                int* status);
int DEVCHK_edge_to_edge(int n, const unsigned int* edges, double gap_tol, int points, double angle_tol,
                        double* max_gap, double* max_angle, int* count, DEVCHK_pair_t** pairs);
int VDAC_ask_compliance(unsigned int body, const double limits[4], int* count, VDAC_result_t** results);
void BSRF_reparam_face(int direction_mode, int source_mode, int zero, int ruled, int n1, const unsigned int* curves1,
                       int n2, const unsigned int* curves2, int face, const double direction[3], int n_bound,
                       const int* bound, const double tolerances[4], int* body, int* word, int* status);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
