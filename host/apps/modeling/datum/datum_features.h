/* Datum axes and datum planes as features that the update rebuilds, their
 * references, their sense, and plain planes.
 *
 * Every datum feature owns one datum object (HOST_TYPE_DATUM_AXIS or
 * HOST_TYPE_DATUM_PLANE: a point and a unit direction, host/model/feature/
 * profiles.h) and keeps a row of what it was made from. Kinds:
 *   "ABSOLUTE_DATUM_AXIS"   through two fixed points (ABS_DAXIS_create_frec)
 *   "ABSOLUTE_DATUM_PLANE"  a fixed point and orientation (ABS_DPLANE_create_frec)
 *   "RELATIVE_DATUM_AXIS"   from references (ui_create_relative_daxis)
 *   "RELATIVE_DATUM_PLANE"  from references (ui_create_relative_dplane)
 *   "FRENET_DATUM_AXIS"     on a curve (ui_create_frenet_daxis)
 * At every update a datum is made again from its references (faces and
 * edges are followed through their persistent references, so a datum on a
 * block's face follows the face when the block changes); a reference that
 * has gone or no longer gives the construction fails the update naming the
 * datum. The created feature is the one CM_GBL_ask_created_frec answers.
 *
 * Reference kinds (kx_get_datum_reference; the caller's way of taking the
 * object, `taken`: 0 as it is, 1 its point, 2 its axis):
 *   0  no reference (a position without an object)
 *   1  planar: a plane, a datum plane, a planar face (its outward normal)
 *   2  straight: a line, a datum axis, a straight edge; taken 2: the axis
 *      of a cylindrical or conical face, an arc or a circular edge
 *   3  point: a point; taken 1: the centre of an arc, a circular edge or a
 *      spherical face
 *   4  circular: an arc or a circular edge (centre, axis, radius)
 *   5  cylindrical face (axis, radius)
 *   6  conical face
 *   7  spherical face (centre, radius)
 *   8  another curve: a conic, a spline, an edge of another curve
 * Any other object (a face of another surface, a body) gives no reference:
 * the count is left as it was.
 *
 * Constructions (the caller's table cell for the kinds of the first two
 * references; kinds in either order). Axes:
 *   1  along the straight reference
 *   2  the axis of the cylindrical or conical face
 *   3  the line where the two planar references meet
 *   4  through the two points, from the first to the second
 *   5  through the point where the curve crosses the planar reference,
 *      along the plane's normal (the first crossing from the curve's start)
 * Planes (value: the first pass-through value; side 1 takes it the other
 * way):
 *   0    one planar reference alone: the plane at distance `value` along
 *        its normal
 *   1    through two straight references (meeting or parallel)
 *   2    through the point, parallel to the planar reference
 *   9    through three points (a third reference of kind 3)
 *   11   through the straight reference, turned `value` degrees about it
 *        from the planar reference (the line lies parallel to the plane)
 *   15   tangent to the cylinder (sphere) and parallel to the plane:
 *        selector 1 on the side the plane's normal points to, 2 the other;
 *        a cone: the planes parallel to the plane that touch its face on
 *        either side (the face's extreme along the normal, on a rim, or
 *        along a ruling where a ruling lies parallel to the plane)
 *   16   two parallel cylinders: selectors 1 and 2 the outer tangent
 *        planes, 3 and 4 the crossing ones, 5 through both axes; a
 *        cylinder and a sphere: as two cylinders, the sphere standing for
 *        the cylinder of its radius about its centre along the axis; a cone
 *        and a sphere: the planes tangent to both (through the apex),
 *        1 and 2 with the sphere on the cone's side, 3 and 4 with it on
 *        the other; 5 through the axis and the centre (a cone and a
 *        cylinder or cone: through both axes, parallel)
 *   3    a circle and a cylinder, 4 two circles (axes parallel): as 16,
 *        a circle standing for the cylinder of its axis and radius
 *   10   through the circle's centre, parallel to the planar reference
 *   100  midway between (bisecting) two planar references
 *   101  through the straight reference and the point
 *   103  a point and a cylinder (its axis parallel): selectors 1 and 2 the
 *        tangent planes through the point, 3 through the point across the
 *        radial direction, 5 through the point and the axis; a cone: 1 and
 *        2 the planes tangent to it along a ruling through the point (they
 *        hold the apex), 3 and 5 as for a cylinder; a sphere: 3 through the
 *        point across the line from the centre
 *   102  a point and a circle: as 103 with the circle's axis and radius
 *   6    a straight reference parallel to the cylinder's axis: as 103 with
 *        the line for the point
 *   5    a straight reference parallel to the circle's axis: as 6
 *   250  normal to the curve (its tangent) where it crosses the planar
 *        reference the selector-th time from its start (selector from 1);
 *        the extra pair repeats the selector and side
 *   301  a cylinder or cone alone: normal to its axis at distance `value`
 *        along it from the surface's origin (a cone's base)
 *   300  a point alone, 401 a sphere's centre: the plane at distance
 *        `value` from it along the model axis of the selector (1 X, 2 Y,
 *        3 Z), normal to that axis
 * The planes of one solution are numbered by the sign of the square root
 * taken: plane 1 (3) lies on the side of axis x the direction from the
 * first centre to the second (to the point), plane 2 (4) on the other.
 * Selectors outside those a construction numbers: FEAT_ERR_BAD_PARAMETERS.
 * A plane tangent to a cone passes through its apex, its normal taken
 * outward: at 90 degrees less the half angle to the way the cone opens.
 * Cells whose references fix no datum are refused with
 * FEAT_ERR_DATUM_CONSTRUCTION: axis 2 on a sphere (a sphere has no axis);
 * plane 16 of two spheres (the planes touching both turn about the line
 * of their centres) and its tangent planes of a cone with a cylinder or a
 * cone (one condition more than the plane has freedoms); plane 103 of a
 * point and a sphere, selectors 1, 2 and 5 (a cone of planes through the
 * point touches the sphere; a sphere has no axis);
 * references that give a construction no solution (parallel planes for an
 * axis, a point on the line, coinciding axes, a curve that does not cross
 * the plane so often) FEAT_ERR_DATUM_GEOMETRY. The constraint words travel
 * with the references and are kept with the datum (saved with the part);
 * the library presets them (axis: 2, 3, 4 by position).
 *
 * Frenet axes (ui_create_frenet_daxis: curve, point object or 0, 0, axis
 * kind, 0, reference object or 0) at the curve's closest point to the point
 * (its start for none): kind 1 the tangent, 2 the principal normal, 3 the
 * binormal, 4 to 6 the same reversed, 7 along the reference (a line, datum
 * axis or straight edge: its direction; a plane, datum plane or face: its
 * normal at the closest point). A curve of no curvature at the point has
 * no normal (FEAT_ERR_DATUM_GEOMETRY for kinds 2, 3, 5, 6).
 *
 * Sense: a 16-bit value of each datum, 0 or 1 as made, 2 reversed; the
 * datum object points the other way while it is 2. DATUM_set_sense keeps
 * the value and the update turns the datum; DATUM_reverse_absolute_dplane
 * turns an absolute plane at once. UPDATE_log_object_changed logs the
 * feature of an object (or the feature itself) for the next update.
 *
 * Fixed datums: DATUM_convert_to_fixed_datum (feature) makes a relative or
 * Frenet datum keep the place the last update gave it: it follows its
 * references no longer (they are dropped; the sense still turns it) and
 * the part file keeps it fixed. An absolute or fixed datum answers 0
 * unchanged; a point-direction datum (host/apps/modeling/bodyops/datums.h)
 * is made fixed there; an object of no datum feature raises
 * FEAT_ERR_NOT_A_FEATURE. Answers 0. DATUM_is_fixed_datum answers 1 for an
 * absolute or fixed datum of either kind, else 0.
 *
 * Planes (HOST_TYPE_PLANE, no feature): ES_create_plane in the work part
 * from an origin and an orientation (its Z row the normal); es4620_ gives
 * one a new origin and normal (six values). DPLANE_ask_point and
 * DPLANE_ask_matrix answer a datum plane's point and orientation (rows X,
 * Y, Z; Z the normal, X the model axis least along it laid onto the plane).
 *
 * Part files keep every datum feature's row (section "DTMF").
 * Checks: dead tags HOST_ERR_DEAD_TAG, null pointers HOST_ERR_NULL_ARGUMENT;
 * a feature that is no datum FEAT_ERR_NOT_A_FEATURE.
 */
#ifndef HOST_APPS_MODELING_DATUM_DATUM_FEATURES_H
#define HOST_APPS_MODELING_DATUM_DATUM_FEATURES_H

#include "host/base/services/codes.h"

#define HOST_DATUM_CODES(X)                                                                                  \
    X(FEAT_ERR_DATUM_CONSTRUCTION, 670541, "No datum of this construction is made from these references")   \
    X(FEAT_ERR_DATUM_GEOMETRY, 670542, "The references of the datum give its construction no solution")
HOST_CODE_CONSTANTS(HOST_DATUM_CODES);

#define DATUM_REF_NONE     0
#define DATUM_REF_PLANAR   1
#define DATUM_REF_STRAIGHT 2
#define DATUM_REF_POINT    3
#define DATUM_REF_CIRCLE   4
#define DATUM_REF_CYLINDER 5
#define DATUM_REF_CONE     6
#define DATUM_REF_SPHERE   7
#define DATUM_REF_CURVE    8

#define DATUM_MAX_REFS 3
#define DATUM_TABLE_SIZE 9

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* One reference: six words. */
typedef struct DATUM_reference_s {
    unsigned int object; /* the object named */
    int kind;            /* DATUM_REF_* */
    int entity_type;     /* its entity type */
    int taken;           /* 0 as it is, 1 its point, 2 its axis */
    int constraint;      /* the constraint word */
    int reserved;
} DATUM_reference_t;

/* Classifies the object taken as asked (0 to 2; others as 0): fills the
 * record and adds 1 to *count when it gives a reference. Answers 0. */
int kx_get_datum_reference(unsigned int object, int taken, int constraint, DATUM_reference_t* reference,
                           int* count);

int ABS_DAXIS_create_frec(const double first[3], const double second[3], unsigned int* feature);
int ABS_DPLANE_create_frec(const double point[3], const double orientation[9], unsigned int* feature);
/* table: 81 constructions, row the first reference's kind. Answer 0 (the
 * feature through CM_GBL_ask_created_frec) or a code; nothing is left on
 * failure. */
int ui_create_relative_daxis(int count, const DATUM_reference_t references[], const int constraints[],
                             const int table[81], int associative);
int ui_create_relative_dplane(int count, const DATUM_reference_t references[], const int constraints[],
                              int selector, const int table[81], double value, int side, const int extra[2]);
int ui_create_frenet_daxis(unsigned int curve, unsigned int point, int reserved1, int kind, int reserved2,
                           unsigned int reference);

/* The sense of a datum feature (-1 for a feature of no datum). */
int DATUM_ask_sense(unsigned int feature);
void DATUM_set_sense(unsigned int feature, int sense);
/* 1 for a feature of kind "ABSOLUTE_DATUM_PLANE". */
int DATUM_is_absolute_dplane(unsigned int feature);
void DATUM_reverse_absolute_dplane(unsigned int feature);
/* The construction a relative datum was made by (-1 for another feature). */
int DATUM_ask_construction(unsigned int feature);
int DATUM_convert_to_fixed_datum(unsigned int feature);
int DATUM_is_fixed_datum(unsigned int feature);
void UPDATE_log_object_changed(unsigned int object);

void DPLANE_ask_point(unsigned int plane, double point[3]);
void DPLANE_ask_matrix(unsigned int plane, double matrix[9]);

void ES_create_plane(const double origin[3], const double orientation[9], unsigned int* plane);
void es4620_(const unsigned int* plane, const double values[6]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
