/* Re-association of one end of a dimension, and the small entity and font
 * lookups that the drafting interface reads a crosshatch's boundaries and
 * the part's fonts with.
 *
 * DIM_ASSOC_edit_assoc(dimension, end, assoc_type, assoc_modifier, object,
 * object_view) hangs one end of a dimension of the dimension service
 * (dimensions.h) on another object:
 *   end           1 the first association (what a radius, diameter, hole,
 *                 arc length or folded radius measures), 2 the second
 *                 (the dimensions measured between two objects and the
 *                 folded radius' point); an end the dimension does not
 *                 have is refused;
 *   assoc_type    as the drafting interface numbers association types:
 *                 DIM_ASSOC_END_POINT 1  an end of a curve or edge (modifier
 *                                        1 its first end, 2 its second);
 *                 DIM_ASSOC_CENTER 2     the centre of an arc or circular
 *                                        edge (the modifier is not used);
 *                 DIM_ASSOC_PERCENT 3    the point at `assoc_modifier` per
 *                                        cent (0 to 100) of the object's
 *                                        parameter range;
 *   object        a live point, drafting point, curve or edge that gives
 *                 such a point;
 *   object_view   the view the object is drawn in: 0 or the dimension's
 *                 own view (a dimension is measured in one view).
 * The association takes the annotation service's host type (6, 8, 10;
 * annotations.h) and keeps its place and sequence number, so the
 * dimension's blocks stay on it. The dimension measures again at once
 * (value, text, lines and arrows) and follows the new object afterwards as
 * it follows any object it measures (model updates, view updates); the
 * association is saved with the part as every association is, and undo
 * takes the edit back. Answers 0, or, with nothing changed:
 *   1175001  an end other than 1 and 2, or one the dimension does not have
 *            (a dimension of an expression has none);
 *   1175011  an association type other than 1 to 3;
 *   1175014  a modifier outside 1..2 (type 1) or 0..100 (type 3);
 *   1175026  a view other than the dimension's;
 *   1175009 / 1175010  the object gives no such point, or the dimension
 *            cannot measure it (a radius of a straight edge), as the first
 *            / second object; also when the other end's object is gone;
 *   1175045  the two points coincide.
 * A dead dimension or object raises HOST_ERR_DEAD_TAG, an object of type 26
 * that the dimension service does not keep, or a view that is no view,
 * HOST_ERR_WRONG_CLASS.
 *
 * es0001_: the entity type of the object at the address (0 for a tag of no
 * live object: a boundary that was deleted reads as none). es1420_: the
 * number of members in a boundary's chain (host/store/entities/boundary.h;
 * 0 for a boundary object without chain data); an object of another type
 * raises HOST_ERR_WRONG_CLASS.
 *
 * JQFONT_ask_font_cmsg: the name of font `font` (1 to the number of fonts,
 * host/apps/drawing/tabular_notes.h) of a font table as a counted text of
 * at most JQFONT_NAME_MAX characters (length 0 for a font without a name,
 * as a table read from a file may have); another number raises
 * HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_ANNOTATION_DIMENSION_ASSOC_H
#define HOST_APPS_ANNOTATION_DIMENSION_ASSOC_H

#include "host/platform/cfi/cfi.h" /* CMSG_t */

#define DIM_ASSOC_END_POINT 1
#define DIM_ASSOC_CENTER    2
#define DIM_ASSOC_PERCENT   3

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int DIM_ASSOC_edit_assoc(unsigned int dimension, int end, int assoc_type, int assoc_modifier, unsigned int object,
                         unsigned int object_view);
int es0001_(const unsigned int* object);
void es1420_(const unsigned int* boundary, int* count);
void JQFONT_ask_font_cmsg(unsigned int table, int font, CMSG_t* name);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
