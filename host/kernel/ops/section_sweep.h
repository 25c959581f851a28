/* The solid kernel's bead: a cross-section swept along a chain of curves
 * over faces of a body and united with it, as one step of the body's
 * recipe (ZQ_BODY_edit_parameter on the numbers below changes it at the
 * next regeneration).
 *
 * The section lies in the plane across the first curve's start: its base
 * (width) on the placement face, rising by the depth along the rise
 * direction (the given direction, else the first placement face's normal
 * at the start, made square to the curve). Shapes: 0 round (the arc
 * through the base's ends and the top), 1 U (a trapezoid whose sides lean
 * in by the side angle, in degrees), 2 V (a triangle). The section runs a
 * little into the body below its base so that the union is clean; what the
 * body gains is the section above the face times the length of the sweep.
 *
 * Bounds: 0 none; 1 the bounding faces (the bead is kept only over them:
 * the sweep is cut to the prisms of those faces along their normals);
 * 2 a plane (point, normal): the bead is kept on the side of the curves'
 * start.
 *
 * refs: the placement faces (numbers[ZQ_BEAD_N_PLACEMENT] of them), then
 * the bounding faces; curves: curve or edge objects, end to end.
 * Corners: with its blend flag set, each top corner of the section (U: both,
 * V: the apex) is rounded by the top radius and each foot (where a side
 * meets the face, also the round section's) by the bottom radius: a foot's
 * blend fills the corner between the face and the side, a top's cuts it.
 * The section stands `offset` to the side of the curves (along the curve
 * tangent crossed with the face normal). The width is the width at the
 * face, or (ZQ_BEAD_WIDTH_MID) the width at half the depth.
 *
 * Section plane (ZQ_BEAD_HAS_PLANE): the section lies in the plane of the
 * given normal through the curves' start instead of square to them, its
 * sizes measured in that plane and its up the rise made square to the
 * normal; a straight bead then gains the section's area times the cosine
 * between normal and curve times its length. A plane that holds the
 * curves' direction is refused (KERNEL_ERR_DEGENERATE).
 *
 * Side: a given rise direction that points into the body (against the
 * first placement face's normal) sinks the bead: the section is cut from
 * the body instead of united with it.
 *
 * End caps, at each end of the curves that lies inside a placement face
 * (an end on a face's edge or off the faces runs out open): 0 none (the
 * bead stops square); 1 round: the half section turned half a turn about
 * the section's middle line at the end; 2 a ramp of the end length: the
 * section carried on past the end and cut by the plane falling from the
 * top at the end to the face at the end length; 3 the same ramp falling at
 * the end angle (degrees), its length the depth over the angle's tangent.
 *
 * Failures: KERNEL_ERR_DEGENERATE for a size the section cannot have
 * (also a negative radius, blends that do not fit on the section's sides,
 * a top radius of a round section, an end length not above 0 with cap 2, an
 * end angle not inside (0, 90) with cap 3, an end cap out of 0 to 3),
 * KERNEL_ERR_NOT_DONE when the sweep or its bounds cannot be built,
 * KERNEL_ERR_DISJOINT when the bead does not meet the body.
 */
#ifndef HOST_KERNEL_BEAD_SWEEP_H
#define HOST_KERNEL_BEAD_SWEEP_H

/* Numbers of a bead step, by index. */
#define ZQ_BEAD_SHAPE       0
#define ZQ_BEAD_WIDTH       1
#define ZQ_BEAD_DEPTH       2
#define ZQ_BEAD_ANGLE       3
#define ZQ_BEAD_HAS_RISE    4
#define ZQ_BEAD_RISE        5 /* three */
#define ZQ_BEAD_BOUND       8
#define ZQ_BEAD_PLANE_POINT 9  /* three */
#define ZQ_BEAD_PLANE_NORM  12 /* three */
#define ZQ_BEAD_N_PLACEMENT 15
/* The first 16 numbers are all that a bead step saved before its blends,
 * offset and end caps were made; a step of 16 numbers reads the rest as 0
 * (sharp corners, on the curves, open ends, width at the base). */
#define ZQ_BEAD_OLD_NUMBERS 16
#define ZQ_BEAD_MARK        16 /* ZQ_BEAD_MARK_VALUE in a feature's numbers */
#define ZQ_BEAD_TOP_RADIUS  17
#define ZQ_BEAD_BOT_RADIUS  18
#define ZQ_BEAD_TOP_BLEND   19 /* 1: the top corners blended by the top radius */
#define ZQ_BEAD_BOT_BLEND   20 /* 1: the foot corners blended by the bottom radius */
#define ZQ_BEAD_OFFSET      21
#define ZQ_BEAD_END_CAP     22
#define ZQ_BEAD_END_LENGTH  23
#define ZQ_BEAD_END_ANGLE   24
#define ZQ_BEAD_WIDTH_MID   25 /* 1: the width is measured at half the depth */
#define ZQ_BEAD_HAS_PLANE   26 /* 1: the section lies in the plane of normal ZQ_BEAD_SECTION_NORM */
#define ZQ_BEAD_SECTION_NORM 27 /* three */
#define ZQ_BEAD_NUMBERS     30
#define ZQ_BEAD_MARK_VALUE  (-2.0)

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ZQ_BODY_bead(int body, int n_curves, const unsigned int curves[], int n_refs, const int refs[],
                  const double numbers[ZQ_BEAD_NUMBERS]);
/* The bead of step `step` of body `from` (a body read from a file) made
 * again on `body` with the faces and numbers: the same guide. */
void ZQ_BODY_bead_again(int body, int from, int step, int n_refs, const int refs[],
                        const double numbers[ZQ_BEAD_NUMBERS]);
/* Raises what a bead step raises for numbers whose sizes make no section
 * (width or depth not above 0, a radius below 0, radii or a side angle
 * that do not let the outline close, an end out of range), before any
 * body is touched. */
void ZQ_BEAD_check_numbers(const double numbers[ZQ_BEAD_NUMBERS]);
/* Gives the body's bead step `step` new curves, faces and numbers; the
 * body follows at its next regeneration (ZQ_BODY_regenerate). */
void ZQ_BODY_set_bead_inputs(int body, int step, int n_curves, const unsigned int curves[], int n_refs,
                             const int refs[], const double numbers[ZQ_BEAD_NUMBERS]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
