/* Annotation data: the geometry of an annotation (annotations.h) walked
 * datum by datum, and the segments of a datum.
 *
 * The data of an annotation, in the order the walk answers them:
 *   lines  (type ANN_DATA_LINE)   a run of line blocks (consecutive blocks of
 *          one element identifier), each block a segment;
 *   arcs   (type ANN_DATA_ARC)    a run of arc blocks, each a segment;
 *   arrows (type ANN_DATA_ARROW)  one arrow each, without segments.
 *
 * DRF_ask_ann_data(annotation, search_mask, cycle_flag, ann_data, data_type,
 *                  data_form, num_segments, origin, radius_angle)
 *   annotation    in: the annotation walked (left as it is);
 *   search_mask   in: ANN_DATA_MASK_SIZE words, not 0 to take lines, arcs,
 *                 arrows (in this order); data of kinds left out are passed
 *                 over;
 *   cycle_flag    in: 0 starts the walk, another value goes on after the
 *                 datum that ann_data describes; out: 1 with a datum
 *                 answered, 0 when there is none left (the other outputs
 *                 then 0, ann_data holding only the annotation);
 *   ann_data      in/out: ANN_DATA_SIZE words describing the datum answered
 *                 (the walk's place):
 *                   0  the annotation
 *                   1  the datum's type (0: none)
 *                   2  its element identifier (an arrow: its sequence)
 *                   3  a line: its first line block (from 1)
 *                   4  a line: its segment count; an arc: its first arc block
 *                   5  an arc: its segment count
 *                   6  an arrow: its number (from 1)
 *                   7  the datum's place in the walk (from 1)
 *                   8, 9  0
 *                 so that a line's segments are described from word 3 on
 *                 and an arc's from word 4 on by the same two words (first
 *                 block, count), the parts du111_ and es2622_ read;
 *   data_type     out: ANN_DATA_LINE, ANN_DATA_ARC or ANN_DATA_ARROW;
 *   data_form     out: a line 1 when its segments join end to end (one
 *                 segment included), 2 when they lie apart; an arc 2 when a
 *                 segment sweeps a whole turn, else 1; an arrow its type;
 *   num_segments  out: the segment count (0 for an arrow);
 *   origin        out: a line's first end, an arc's centre, an arrow's
 *                 origin (on the drawing; z 0 for arcs and arrows);
 *   radius_angle  out: a line's direction from its first end (radians,
 *                 -pi to pi), an arc's radius, an arrow's direction.
 * A block that no longer holds the datum it describes (another annotation,
 * a type out of range, blocks past the annotation's) raises
 * HOST_ERR_BAD_ARGUMENT.
 *
 * du111_(ann_data, line_part, segment, mode, ends): the ends of segment
 * *segment (from 1) of the line that ann_data describes, line_part being
 * its words from word 3 on (first block, count): mode 1 answers start x, y,
 * end x, y (4 reals), mode 2 start x, y, z, end x, y, z (6 reals).
 * es2622_(ann_data, arc_part, segment, angles): the start and end angles
 * (radians, as the arc block keeps them) of segment *segment of the arc
 * that ann_data describes, arc_part its words from word 4 on.
 * Both raise HOST_ERR_BAD_ARGUMENT for a datum of another type, a segment
 * out of 1 to the count, blocks the annotation no longer has, or another
 * mode.
 *
 * Queries: nothing of the model changes. Null pointers raise
 * HOST_ERR_NULL_ARGUMENT, a tag of no live object HOST_ERR_DEAD_TAG, an
 * object that is no annotation (types 25 and 26) HOST_ERR_WRONG_CLASS. */
#ifndef HOST_APPS_ANNOTATION_ANN_DATA_H
#define HOST_APPS_ANNOTATION_ANN_DATA_H

#define ANN_DATA_SIZE      10
#define ANN_DATA_MASK_SIZE 3
#define ANN_DATA_LINE      1
#define ANN_DATA_ARC       2
#define ANN_DATA_ARROW     3

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void DRF_ask_ann_data(unsigned int* annotation, const int* search_mask, int* cycle_flag, int* ann_data, int* data_type,
                      int* data_form, int* num_segments, double origin[3], double* radius_angle);
void du111_(const int* ann_data, const int* line_part, const int* segment, const int* mode, double* ends);
void es2622_(const int* ann_data, const int* arc_part, const int* segment, double angles[2]);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
