/* Reading dimensions back: the fold of a folded radius, the data of an
 * ordinate origin and the dogleg of a radial dimension drawn with one.
 * Queries: they change nothing.
 *
 * Folded radius (a dimension of subtype DIM_SUBTYPE_FOLDED_RADIUS kept by
 * the dimension service, dimensions.h; also one written through the
 * drafting entity file):
 *   DIM_FRAD_ask_folded_offset  the fold location as it was given (three
 *                               doubles, on the drawing);
 *   DIM_FRAD_ask_folded_angle   the fold angle in degrees as it was given.
 * Another object raises HOST_ERR_WRONG_CLASS, a dead tag HOST_ERR_DEAD_TAG.
 *
 * Ordinate origin (ordinate.h, subtype ORD_SUBTYPE_ORIGIN):
 *   es2618_  four integers: [0] the origin kind (1 the origin of a view's
 *            model, 2 of the drawing), [1] its display (1 a marker, 2 a
 *            marker and its axes, 3 nothing shown, 4 its name shown), [2] 1
 *            when it was named at creation (else 0), [3] the number of live
 *            margins drawn from it.
 *   Another object raises HOST_ERR_WRONG_CLASS.
 *
 * Dogleg (a dimension of subtype DIM_SUBTYPE_RADIUS_DOGLEG 13 or
 * DIM_SUBTYPE_DIAMETER_DOGLEG 14: written through the drafting entity file
 * as an annotation of the annotation service): the dimension line is the
 * first run of its line blocks (the blocks that share the first block's
 * element identifier), drawn as a broken line from the arc towards the
 * text. When the run has more than one block its last block is the
 * dogleg:
 *   es2614_  *dogleg 1, *length the dogleg's length on the drawing, *angle
 *            its direction on the drawing in degrees (counter-clockwise
 *            from the drawing's x axis, 0 to below 360); a run of a single
 *            block (or no line block): 0, 0 and 0.
 *   Another object (another type or subtype) raises HOST_ERR_WRONG_CLASS.
 * Null outputs raise HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_APPS_ANNOTATION_DIMENSION_READBACK_H
#define HOST_APPS_ANNOTATION_DIMENSION_READBACK_H

#define DIM_SUBTYPE_RADIUS_DOGLEG   13
#define DIM_SUBTYPE_DIAMETER_DOGLEG 14
#define ORD_ORIGIN_VALUES           4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void DIM_FRAD_ask_folded_offset(unsigned int dimension, double location[3]);
void DIM_FRAD_ask_folded_angle(unsigned int dimension, double* angle);
void es2618_(const unsigned int* origin, int values[ORD_ORIGIN_VALUES]);
void es2614_(const unsigned int* dimension, int* dogleg, double* length, double* angle);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
