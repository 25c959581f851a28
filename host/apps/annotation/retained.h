/* Retained annotations: an annotation (a drafting object of entity type
 * HOST_TYPE_NOTE 25 or a dimension, 26) whose geometry a model update took
 * away — an object that one of its associations names died, itself or as
 * the object of a drafting point it names — is kept on its
 * drawing as retained, or deleted, as the root part's retained state says.
 *
 * Settings of the root part (CONTEXT_ask_root_part), kept per part: a
 * colour (0, or 1 to 216), a line font (0, or 1 to 7), a host width (0 to
 * 3) and a one-byte state. State byte 1 deletes annotations whose geometry
 * is gone; any other byte (0, the default) keeps them. A part that was never
 * given settings answers the defaults: colour, font and width 0 (a
 * retained annotation keeps its own look) and state 0.
 *
 * An annotation is retained at the first model update (UPDATE_do_update,
 * KX_MODL_update) after an object it associates died, when its part's root
 * part keeps such annotations: it is flagged (ANN_RETAIN_is_retained) and
 * takes the retained colour, font and width as its display properties (a
 * colour, font or width of 0 leaves its own). Otherwise it is deleted at
 * that update. Drafting points (subtype HOST_SUBTYPE_DRAFT_POINT) are
 * neither: the annotations on them are. A retained annotation stays retained (its geometry does not
 * come back but by undo).
 *
 * Settings and flags are saved with the part (section "RETN") and rolled
 * back by undo. Checks: no root part raises HOST_ERR_DEAD_TAG; a colour,
 * font or width out of range HOST_ERR_BAD_ARGUMENT (nothing changed); a
 * null output HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_APPS_ANNOTATION_RETAINED_H
#define HOST_APPS_ANNOTATION_RETAINED_H

#include "host/base/services/codes.h"

/* The view update's own codes (band 733000), answered by the drafting
 * interface's update of drawing member views. */
#define HOST_VIEW_UPDATE_CODES(X)                                                          \
    X(ANN_ERR_VIEW_TO_UPDATE, 733039, "The view to update is not shown on the drawing.") \
    X(ANN_ERR_NO_CURRENT_DRAWING, 733040, "There is no current drawing.")
HOST_CODE_CONSTANTS(HOST_VIEW_UPDATE_CODES);

#define ANN_RETAIN_DEFAULT_COLOR 0
#define ANN_RETAIN_DEFAULT_FONT  0
#define ANN_RETAIN_DEFAULT_WIDTH 0
#define ANN_RETAIN_DELETE        1 /* the state byte that deletes */

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void ANN_RETAIN_ask_gbl_cfw(int* color, int* font, int* width);
void ANN_RETAIN_set_gbl_cfw(int color, int font, int width);
void ANN_RETAIN_ask_gbl_state(unsigned char* state);
void ANN_RETAIN_set_gbl_state(unsigned char state);
/* 1 when the annotation is retained, else 0 (also for an object of
 * another kind); a tag of no live object raises HOST_ERR_DEAD_TAG. */
int ANN_RETAIN_is_retained(unsigned int annotation);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::annotation {
// For tests and other services (no host call journalled): the settings of
// a part as kept (the defaults for a part without any).
struct RetainSettings {
    int color = ANN_RETAIN_DEFAULT_COLOR;
    int font = ANN_RETAIN_DEFAULT_FONT;
    int width = ANN_RETAIN_DEFAULT_WIDTH;
    unsigned char state = 0;
};
RetainSettings retain_settings(unsigned int part);
bool is_retained(unsigned int annotation);
}  // namespace host::annotation
#endif

#endif
