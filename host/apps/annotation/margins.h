/* Margins as drawing objects, the routines that convert them into
 * centerlines, and the transfer of an annotation from a model view to a
 * drawing.
 *
 * A margin (HOST_TYPE_MARGIN 29, ordinate.h) may be associated by a
 * cylindrical (26/4) or perpendicular (26/5) dimension: the annotation
 * service evaluates an association with a margin as its first end (type 6,
 * modifier 0) or its second (type 6, other modifiers) on the drawing.
 *   es2901_(margin, ends)     the margin's two ends in model space: the
 *                             drawing ends mapped back through the margin's
 *                             view onto the plane through its origin's
 *                             point (so that points made there are shown on
 *                             the margin's ends);
 *   es2902_(margin, offset)   its offset from its origin (drawing units).
 * Both raise HOST_ERR_WRONG_CLASS for an object that is no margin.
 * Margins are associated by dimensions through the annotation service
 * (annotations.h: ANN_is_valid_object and DIM_CYL_create_dimension take a
 * margin with association type 6).
 *
 *   ES_create_point_condemned(coordinates, point)  makes a point (type 2)
 *       in the work part, blanked and condemned: the host deletes a
 *       condemned point at the next model update (UPDATE_do_update) when no
 *       live object associates it (an annotation, or a drafting point of
 *       it); one still associated then stays condemned for the updates
 *       after. Undo takes it back like any object. Coordinates that are
 *       not finite, or no work part: HOST_ERR_BAD_ARGUMENT.
 *   es0030_(from, to)  gives `to` the display of `from`: colour, line font,
 *       width and layer.
 *
 * The drafting flag word of the general common block: each part keeps
 * one (saved with it, 0 for a new part, rolled back by undo), mirrored in
 * acom_[MARGIN_ACOM_FLAGS_WORD] (host/numeric/acom.h) for the work part:
 * the word follows every change of the work part and every roll-back, and
 * what is written to acom_ is the work part's: it is taken into the part
 * when the work part changes, when the part is saved and at each model
 * update (UPDATE_do_update). Section "DFLG" of the part file holds a part's
 * word (i32), left out while it is 0. Bit value
 * MARGIN_FLAG_CONVERTED tells that the part's margins were converted to
 * centerlines.
 *
 * ANN_transfer_annotation_to_drawing(annotation, view, drawing, mode)
 * moves an annotation shown in a model view (a view of no drawing, or of
 * none) to `view`, a member view of `drawing` (a drafting member view, or
 * a view of type 10 on that drawing): the annotation is then shown in that
 * view alone, its associations keep their objects and types and take that
 * view, its points are evaluated there, and its origin becomes the model
 * origin mapped into the view (mode 0; other modes raise
 * HOST_ERR_BAD_ARGUMENT). The annotations moved are those the annotation
 * service keeps (annotations.h: notes, labels, symbols, dimensions ...
 * built there). HOST_ERR_WRONG_CLASS for an object that is no such
 * annotation, a view that is no member view of that drawing or a drawing
 * that is none (HOST_ERR_DEAD_TAG for a tag of no live object);
 * HOST_ERR_BAD_ARGUMENT for an annotation already on a drawing (one of its
 * views lies on a drawing); nothing changed then. Undo takes it back. */
#ifndef HOST_APPS_ANNOTATION_MARGINS_H
#define HOST_APPS_ANNOTATION_MARGINS_H

#define MARGIN_ACOM_FLAGS_WORD 1250
#define MARGIN_FLAG_CONVERTED  2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void es2901_(const unsigned int* margin, double ends[6]);
void es2902_(const unsigned int* margin, double* offset);
void ES_create_point_condemned(const double coordinates[3], unsigned int* point);
void es0030_(const unsigned int* from, const unsigned int* to);
void ANN_transfer_annotation_to_drawing(unsigned int annotation, unsigned int view, unsigned int drawing, int mode);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
