/* Appended text of dimensions: lines of text placed around a dimension's
 * main text at four locations (host location codes):
 *   ANN_APPENDED_BEFORE 1   to the left of the main text;
 *   ANN_APPENDED_AFTER  2   to the right of the main text;
 *   ANN_APPENDED_BELOW  3   under the main text: the lines a dimension is
 *                           made with (DIM_dim_data_t appended), lines 2 on
 *                           of the dimension's text 0;
 *   ANN_APPENDED_ABOVE  4   over the main text.
 * Each location holds 0 or more lines. The lines before, after and above
 * are text blocks of the dimension for the annotation text queries
 * (text_processor.h): text index k >= 1 is the k-th location holding lines
 * in the order before, after, above; each block's lines are lettered as
 * the dimension's text, its position where the lines sit (below). The
 * box of all the dimension's text (DimensionView::text_box; `box` stays
 * the main text's) takes them in. Lines set at a location lay the dimension
 * out again at once.
 *
 * Layout, in drawing units, from the main text's box as lettered at the
 * origin O (its first line from O along by its width and up by C, the
 * lines below under it a line pitch apart; C the character size, Z the
 * line pitch): the lines before end a gap of C before the left side,
 * their first line on the main text's first line; the lines after start a
 * gap of C after the right side, their first line level with it; the lines
 * above end a gap of Z/2 over the top, centred over the main text.
 *
 * Host record: ANN_TEXT_appended_text_t holds the four locations (slot
 * location - 1); each location a count and a host array (SM_alloc) of that
 * many texts (TEXT_p_t, host blocks). ANN_TEXT_init_appended_text clears a
 * record; ANN_TEXT_free_appended_text frees every text and array it holds
 * and clears it (a null record raises HOST_ERR_NULL_ARGUMENT).
 *
 * The dimension object (a dimension that the dimension service keeps,
 * dimensions.h; tags that are no live object raise HOST_ERR_DEAD_TAG, other
 * objects HOST_ERR_WRONG_CLASS, locations outside 1..4 and negative counts
 * HOST_ERR_BAD_ARGUMENT):
 *   DIM_ask_appended_text(dimension, record)  fills a cleared record with
 *       new copies of the dimension's lines at every location; answers 1
 *       when one location holds a line, else 0. A dimension of type 26 that
 *       the service does not keep (an ordinate dimension) answers 0 and
 *       fills nothing.
 *   DIM_can_edit_appended_text(dimension)  the dimension's edit test: 1 for
 *       a live dimension the service keeps that shows a measured value (not
 *       an expression's dimension, whose text the expression owns), else 0.
 *   DIM_set_appended_text(dimension, location, record)  the dimension's
 *       lines at the location become copies of the record's lines there
 *       (none: the location is emptied); the dimension is laid out again.
 *       A dimension the edit test refuses raises HOST_ERR_WRONG_CLASS.
 *       Recorded for undo, saved with the part.
 *
 * The double flag of a dimension (rm422_ reads it, rm432_ writes 0 or 1;
 * another value raises HOST_ERR_BAD_ARGUMENT; recorded for undo, saved with
 * the part): a cylindrical dimension is made with flag 1, its value shown
 * doubled from the half across (the full distance of its points, read as a
 * diameter); with flag 0 it shows the half, the radius of what it measures,
 * its dimension line drawn from the middle of its points (the axis) to the
 * second point with one arrow. Other dimensions are made with flag 0 and
 * show their values whatever it is. Neither routine lays the dimension
 * out: the next model update measures again a dimension logged as edited
 * (UPDATE_log_entity_to_update), and any measuring again shows the flag.
 *
 * TOL_FEAT_is_owned_by_tf(object): 1 when a tolerance feature (a feature
 * of kind "TOLERANCE_FEATURE" of the object's part) lists the object among
 * its results, else 0 (dead and null tags included). No such kind is
 * registered yet: no object has an owning tolerance feature. */
#ifndef HOST_APPS_ANNOTATION_APPENDED_TEXT_H
#define HOST_APPS_ANNOTATION_APPENDED_TEXT_H

#include "host/base/services/text.h"

#define ANN_APPENDED_BEFORE 1
#define ANN_APPENDED_AFTER 2
#define ANN_APPENDED_BELOW 3
#define ANN_APPENDED_ABOVE 4
#define ANN_APPENDED_LOCATIONS 4
/* The host text type of an appended-text block: the base plus its host
 * location (51 before, 52 after, 53 below, 54 above). */
#define ANN_TEXT_TYPE_APPENDED_BASE 50

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ANN_TEXT_appended_location_s {
    int num_lines;
    TEXT_p_t* lines; /* num_lines texts; null when 0 */
} ANN_TEXT_appended_location_t;

typedef struct ANN_TEXT_appended_text_s {
    ANN_TEXT_appended_location_t locations[ANN_APPENDED_LOCATIONS]; /* slot location - 1 */
} ANN_TEXT_appended_text_t;

void ANN_TEXT_init_appended_text(ANN_TEXT_appended_text_t* text);
void ANN_TEXT_free_appended_text(ANN_TEXT_appended_text_t* text);
int DIM_ask_appended_text(unsigned int dimension, ANN_TEXT_appended_text_t* text);
int DIM_can_edit_appended_text(unsigned int dimension);
void DIM_set_appended_text(unsigned int dimension, int location, const ANN_TEXT_appended_text_t* text);
void rm422_(const unsigned int* dimension, int* flag);
void rm432_(const unsigned int* dimension, const int* flag);
int TOL_FEAT_is_owned_by_tf(unsigned int object);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::annotation {
using tag_t = unsigned int;
// The host location (1 to 4) of a dimension's text block `index` (the
// annotation text queries' text index), or 0 for a text that is no
// appended text (index 0, the main text with the lines below; an index
// past its blocks; another object). No host call journalled.
int appended_location_of_block(tag_t dimension, int index);
}  // namespace host::annotation
#endif

#endif
