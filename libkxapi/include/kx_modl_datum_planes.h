/* Datum axes and datum planes, fixed or relative to other objects, their
 * reversal, and plain infinite planes.
 *
 * Every creator answers the new datum feature (KX_MODL_ask_datum_plane_parms
 * and KX_MODL_ask_datum_axis_parms read its place). A relative datum follows
 * its references at every model update; its references and its sense are
 * saved with the part.
 *
 * KX_MODL_create_fixed_daxis: through the first point towards the second.
 * KX_MODL_create_fixed_dplane: through the point, normal to the normal.
 *   Coinciding or non-finite points 875255, a zero or non-finite normal
 *   875256, before anything changes.
 *
 * Reference kinds (each object's own, or as the caller's type takes it:
 * type 1 an object's point, type 2 its axis; types above 2 are constraint
 * words kept with the reference):
 *   0 none; 1 planar (plane, datum plane, planar face); 2 straight (line,
 *   datum axis, straight edge; type 2: the axis of a cylinder, cone, arc or
 *   circular edge); 3 point (point; type 1: the centre of an arc, circular
 *   edge or sphere); 4 circular (arc, circular edge); 5 cylindrical face;
 *   6 conical face; 7 spherical face; 8 another curve (conic, spline, edge).
 * An object of none of these kinds gives no reference: 875269.
 *
 * KX_MODL_create_relative_daxis (one to three objects, else 1105004). The
 * construction by the kinds of the first two references:
 *   along a straight reference (2 alone); the axis of a cylindrical or
 *   conical face (5, 6 alone); where two planar references meet (1, 1);
 *   through two points (3, 3); normal to a planar reference where a curve
 *   crosses it (1, 8).
 *
 * KX_MODL_create_frenet_daxis: on the curve at its closest point to the
 * point object `point` (NULL_TAG: the curve's start). Kinds: 1 tangent,
 * 2 principal normal, 3 binormal, 4 to 6 the same reversed; with a
 * reference object (an edge, face, datum axis, datum plane or line) the
 * axis runs along the reference's direction (its normal for a face or a
 * plane). A line or straight edge has no normal: kinds 2, 3, 5, 6 give
 * 875120. A reference of another kind 875033; an edge or face without a
 * solid-kernel body 875288.
 *
 * KX_MODL_create_relative_dplane: the selector picks among the planes of a
 * construction, `value` is the offset distance or angle in degrees, `side`
 * 1 takes it the other way (0 as it is). Constructions by the kinds of the
 * first two references (either order):
 *   1 alone: at distance `value` along its normal;
 *   2, 2: through both lines;  1, 3: through the point, parallel;
 *   3, 3 (+ a third point): through three points;
 *   1, 2: through the line, turned `value` degrees from the plane;
 *   1, 5 or 1, 7: the two planes tangent to the cylinder (sphere) and
 *      parallel to the plane (count 2; the first on the side of the plane's
 *      normal, or, with a reference point, the nearer first);
 *   5, 5: two parallel cylinders: selector 1 the two outer tangent planes,
 *      2 the two crossing ones, 3 the plane through both axes (other
 *      selectors 1105007);
 *   1, 1: midway between (bisecting) the planes;
 *   2, 3: through the line and the point;
 *   3, 5: a point and a cylinder: selector 1 the tangent plane through the
 *      point, 2 the plane through it across the radial direction, 3 the
 *      plane through it and the axis;
 *   2, 5: the same for a line parallel to the axis.
 * A circle stands for the cylinder of its axis and radius in these (4, 5
 * and 4, 4 take the caller's selector 1 to 5: 1 and 2 the outer tangent
 * planes, 3 and 4 the crossing ones, 5 through both axes; 3, 4 and 2, 4
 * selectors 1 and 2 the tangent planes, 3 across the radial direction, 5
 * through the axis);
 *   1, 4: through the circle's centre, parallel to the plane;
 *   1, 8: normal to the curve where it crosses the plane the selector-th
 *      time from its start;
 *   a point alone, a sphere alone: through the point (the centre) moved
 *      by the first value along the model axis of the selector (1 X, 2 Y,
 *      3 Z), normal to it; a cylinder or cone alone: normal to its axis,
 *      the first value along it from its origin (a cone's base).
 * Other pairs of kinds (a plane and a cone; a point and a cone or sphere;
 * two cones or spheres, or one with a cylinder) make no plane: the host's
 * code 670541; a selector a construction does not number: 670533.
 * References whose construction has no solution (parallel lines that
 * coincide, a point on the line, coaxial circles, a curve that does not
 * cross the plane so often): 670542.
 * On failure both outputs are NULL_TAG and the count 0.
 *
 * KX_MODL_reverse_datum_axis / _plane flip the datum's sense (1 normal, 2
 * reversed; 0, as a new relative datum is, becomes 1); the datum turns at
 * the next KX_MODL_update (an absolute datum plane at once).
 * KX_MODL_is_datum_axis_reversed / _plane_reversed: 1 when the sense is 2.
 * A tag of no feature 875027, a feature of no datum of the kind 875033.
 *
 * KX_MODL_create_plane / _ask_plane / _edit_plane: plane objects (type 46)
 * of the work part; a zero normal 875256, a tag of no plane 875033.
 */
#ifndef KX_MODL_DATUM_PLANES_H
#define KX_MODL_DATUM_PLANES_H

#include "kx_types.h"

KX_BEGIN_DECLS

KXAPI int KX_MODL_create_fixed_daxis(const double first[3], const double second[3], tag* datum);
KXAPI int KX_MODL_create_fixed_dplane(const double point[3], const double normal[3], tag* datum);
KXAPI int KX_MODL_create_relative_daxis(int count, const tag objects[], const int types[], tag* datum);
KXAPI int KX_MODL_create_frenet_daxis(tag curve, tag reference, tag point, int kind, tag* datum);
KXAPI int KX_MODL_create_relative_dplane(int count, const tag objects[], const int types[], int selector,
                                         const double reference_point[3], double value, int side, int* n_planes,
                                         tag planes[2]);
KXAPI int KX_MODL_reverse_datum_axis(tag datum);
KXAPI int KX_MODL_reverse_datum_plane(tag datum);
KXAPI int KX_MODL_is_datum_axis_reversed(tag datum, logical* reversed);
KXAPI int KX_MODL_is_datum_plane_reversed(tag datum, logical* reversed);
KXAPI int KX_MODL_create_plane(const double origin[3], const double normal[3], tag* plane);
KXAPI int KX_MODL_ask_plane(tag plane, double origin[3], double normal[3]);
KXAPI int KX_MODL_edit_plane(tag plane, const double origin[3], const double normal[3]);

KX_END_DECLS

#endif
