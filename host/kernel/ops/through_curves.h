/* The solid kernel's skins: sheets and bodies made from strings of curves
 * (curve objects or edges of bodies, end to end within a string).
 *
 * Strings are given as the host keeps them: a count of strings, the
 * number of objects of each and all objects string after string. Each
 * routine answers a new body (kernel tag) with its objects, made as one
 * fixed step (a regeneration gives it unchanged).
 *
 *   ZQ_SKIN_through   a surface through the strings in order (ruled: flat
 *                     between neighbours); a solid when solid is 1 and
 *                     every string is closed
 *   ZQ_SKIN_plane     a planar sheet bounded by the first closed string,
 *                     the further closed strings cut as holes
 *   ZQ_SKIN_sweep     the sections swept along the first guide string (a
 *                     second guide, when given, turns the section about
 *                     the first; three guides place, turn and size it); a
 *                     solid when solid is 1 and the sections are closed
 *   ZQ_SKIN_mesh      a sheet spanning the outer primary and cross
 *                     strings, passing through the inner ones
 *
 * Questions: ZQ_SKIN_is_closed (every string's ends meet within the
 * tolerance), ZQ_SKIN_planarity (0: all strings lie in one plane, 1: they
 * do not, 2: a hole string crosses or lies outside the first string).
 *
 * Failures: KERNEL_ERR_WRONG_ENTITY for an object that is no curve or
 * edge, KERNEL_ERR_NOT_DONE when a string makes no chain or the kernel
 * cannot build the body.
 */
#ifndef HOST_KERNEL_SKIN_H
#define HOST_KERNEL_SKIN_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ZQ_strings_s {
    int count;
    const int* per_string;
    const unsigned int* objects;
} ZQ_strings_t;

void ZQ_SKIN_through(const ZQ_strings_t* sections, int solid, int ruled, int* body);
void ZQ_SKIN_plane(const ZQ_strings_t* boundaries, int* body);
/* A surface through the curves of the records in order (ruled: flat
 * between neighbours), as ZQ_SKIN_through does with one string each; the
 * records' curves are the sheet's section edges as they are. */
struct curve_struct;
void ZQ_SKIN_through_records(int n, const struct curve_struct* const records[], int ruled, int* body);
/* A planar sheet bounded by the closed chain of the records' curves (in
 * chain order, each meeting the next), as ZQ_SKIN_plane does with one
 * string: the curves are the sheet's edges as they are; with an offset
 * above 0, the kernel's offset of that boundary outward in its plane by
 * the offset (each curve moved by it, an arc's radius grown by it, the
 * moved curves extended or trimmed to meet at sharp corners). */
void ZQ_SKIN_plane_records(int n, const struct curve_struct* const records[], double offset, int* body);
void ZQ_SKIN_sweep(const ZQ_strings_t* guides, const ZQ_strings_t* sections, int solid, int* body);

/* How a sweep along one guide turns and scales its sections.
 * Orientation (ZQ_SKIN_ORIENT_*): the section keeps its place to the guide
 * without twisting (fixed), turns with the guide's curvature (Frenet),
 * keeps a direction as its binormal (along a vector), turns so that it
 * meets a second curve as the first guide does (by a curve; a second guide
 * string does the same whatever the orientation), keeps facing a point
 * (point: the section turns about the guide so that the direction from
 * the guide toward `direction` holds its place in it), twists about the
 * guide by an angle running linearly from angles[0] at the guide's start
 * to angles[1] at its end (degrees, measured from the untwisted section),
 * or moves without turning at all, every section parallel to the first
 * (parallel).
 * Scaling (ZQ_SKIN_SCALE_*): by a constant factor, or by a law running from
 * factors[0] at the guide's start to factors[1] at its end (law 1 linear,
 * 2 cubic, flat at both ends); by a curve (the section's size follows the
 * distance from the guide to `scale_curve`, taken at the same fraction of
 * the sweep (see alignment), relative to that distance at the start; a second
 * guide string serves as that curve with ZQ_SKIN_SCALE_GUIDE); by a point
 * (the size follows the distance from the guide to `point`, relative to
 * the start); by an area (the section's area runs linearly from
 * factors[0] at the start to factors[1] at the end); or none (the section
 * keeps its size). Other methods, a factor or area not above 0, a
 * direction of no length, a point on the guide or on its tangent, a curve
 * that touches the guide, or a missing curve fail
 * KERNEL_ERR_BAD_PARAMETER.
 * Two guides: the second turns the section about the first, keeping the
 * section's direction toward it; the orientation sets only the section's
 * plane: fixed, square to the first guide (the kernel's pipe with the
 * second guide as its auxiliary spine); along a vector or parallel, as with
 * one guide, the section then placed at 17 stations (equal fractions of
 * the sweep, the second guide met at the same fraction), scaled there by the scaling law about the first guide, and
 * lofted: one section only. Other orientations fail.
 * Three guides: at 17 stations (equal fractions of the sweep on each) the
 * section is carried by the affine map taking the three guides' first
 * points to their points there (and the unit normal of their plane to the
 * one there), and lofted: it keeps passing through the three guides. Only
 * orientation fixed and scaling by a factor of 1 or by the guides, one
 * section, and guides that never meet or line up are taken.
 * Alignment (ZQ_SKIN_ALIGN_*; 0 is taken as by parameter): what "a
 * fraction of the sweep" is on each guide and curve, and so where the laws
 * (scale, twist angle, area) take their values and where the stations
 * meet the guides and the scaling curve: the same fraction of each one's
 * parameter range, or of each one's length. Along a guide that does not
 * run at an even speed the two differ. A second guide swept square to the
 * first (fixed), or an orientation curve, is met where the section's plane
 * cuts it by parameter (the kernel's pipe matches no parameters), and at
 * the same fraction of its length by length. Other values fail
 * KERNEL_ERR_BAD_PARAMETER. */
#define ZQ_SKIN_ORIENT_FIXED    1
#define ZQ_SKIN_ORIENT_FRENET   2
#define ZQ_SKIN_ORIENT_VECTOR   3
#define ZQ_SKIN_ORIENT_CURVE    4
#define ZQ_SKIN_ORIENT_POINT    5
#define ZQ_SKIN_ORIENT_ANGLE    6
#define ZQ_SKIN_ORIENT_PARALLEL 7
#define ZQ_SKIN_SCALE_CONSTANT 1
#define ZQ_SKIN_SCALE_LAW      2
#define ZQ_SKIN_SCALE_CURVE    3
#define ZQ_SKIN_SCALE_POINT    4
#define ZQ_SKIN_SCALE_AREA     5
#define ZQ_SKIN_SCALE_GUIDE    6
#define ZQ_SKIN_SCALE_NONE     8
#define ZQ_SKIN_ALIGN_PARAMETER 1
#define ZQ_SKIN_ALIGN_LENGTH    2
typedef struct ZQ_SKIN_sweep_law_s {
    int orientation;
    double direction[3]; /* the vector, or the point faced */
    const ZQ_strings_t* curve; /* ZQ_SKIN_ORIENT_CURVE: one string */
    int scaling;
    int law;
    double factors[2];
    double angles[2];                /* ZQ_SKIN_ORIENT_ANGLE */
    double point[3];                 /* ZQ_SKIN_SCALE_POINT */
    const ZQ_strings_t* scale_curve; /* ZQ_SKIN_SCALE_CURVE: one string */
    int alignment;                   /* ZQ_SKIN_ALIGN_* */
} ZQ_SKIN_sweep_law_t;
void ZQ_SKIN_sweep_with(const ZQ_strings_t* guides, const ZQ_strings_t* sections, int solid,
                        const ZQ_SKIN_sweep_law_t* law, int* body);
void ZQ_SKIN_mesh(const ZQ_strings_t* primary, const ZQ_strings_t* cross, int* body);
int ZQ_SKIN_is_closed(const ZQ_strings_t* strings, double tolerance);
int ZQ_SKIN_planarity(const ZQ_strings_t* strings, double tolerance);
/* The skin `made` takes the place of the first step of `body` (a body that
 * a skin made): the body is made from it at its next regeneration, the
 * later steps run again on it. When the two have as many faces and edges,
 * those of `made` take the tags (and so the objects) of the first step's,
 * in order. `made` goes. */
void ZQ_SKIN_replace_first(int body, int made);
/* The area that a closed planar string encloses; 0 when it bounds none. */
double ZQ_SKIN_enclosed_area(const ZQ_strings_t* string);
/* A solid ruled between two closed chains of n pieces each, piece i of the
 * first joined to piece i of the second. counts[i] points (3 doubles each)
 * lie along piece i of the first chain, as many along piece i of the
 * second; points holds all of the first chain's, then all of the
 * second's. Two points make a straight piece; three or more make the arc
 * of the circle through the first, middle and last when every point lies
 * on it, else the curve interpolating them all. Each piece starts where the
 * one before ends. KERNEL_ERR_DEGENERATE for fewer than 2 points in a piece
 * or a chain that does not close, KERNEL_ERR_NOT_DONE when no solid can
 * be made. */
void ZQ_SKIN_ruled_pieces(int n, const int counts[], const double points[], int* body);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::kernel {
// Points along every curve and edge of the strings (five on each), in
// order: what the strings are now. An object that is no curve or edge raises.
std::vector<double> skin_samples(const ZQ_strings_t& strings);
}  // namespace host::kernel
#endif

#endif
