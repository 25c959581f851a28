/* Loading an annotation's settings into the drafting common blocks
 * (host/model/display/layout.h: draft_, dmcdft_, mdpcom_, dmcfww_,
 * dimswa_) and the packed-field extractor.
 *
 * Three of the routines have namesakes of another meaning (du100_ and
 * du180_ walk an object's texts, symbols.h; du170_ and du171_ answer an
 * arrow's length, annotations.h); the loaders here carry the suffix d.
 *
 *   du100d_(&object)          the identifying words of mdpcom_: the tag,
 *                             its entity type and subtype (for any live
 *                             object);
 *   du170d_(&object, data)    a dimension's (type 26) data; another object
 *                             raises HOST_ERR_WRONG_CLASS;
 *   du171d_(&object, data)    a drafting object's (type 25) data, as above;
 *       The data are the annotation's drafting preferences in the
 *       whole-record form (drafting_preferences.h, angles in degrees; slot
 *       31 as kept) and the packed word that holds integer slot 10 in bits
 *       0 and 1 and slot 40 in bits 2 and 3.
 *   du172_(data), du173_(data)  complete the dimension part or the
 *       drafting-object part of the blocks from the lettering in dmcfww_
 *       (font, colour, width; the size, aspect ratio and the space
 *       factors as the record holds them: real slots 4, 46, 45 and 47): a
 *       size or aspect ratio not above 0 becomes the default (3.5, 1), the
 *       character space factor f becomes the spacing f - 1 (none below 1),
 *       a line space factor below 0 becomes 1; then draft_ C, A1, A2 = 1,
 *       A3 = 1 + line spacing, Z0 = A3 x C, G = C / 8, K = 0, the text
 *       direction from the record's real slot 3 (degrees), the divider
 *       length C; dimswa_ the lettering group (du172_: 0 dimension;
 *       du173_: 2 for a feature control frame, else 3) and the text type
 *       (du172_ 1, du173_ the object's subtype);
 *   du180d_(&object, &kind, &layout)  the text-layout words: draft_'s text
 *       kind (1 to 44, else HOST_ERR_BAD_ARGUMENT) and dmcdft_'s layout
 *       flag, which is also answered: 2 for a vertical note, 3 for a text
 *       of more than one line (a dimension's main text with its appended
 *       lines, an annotation's own lines), else 1;
 *   mbtex_(&word, &position, &width, &value)  the field of `width` bits
 *       from bit `position` (0 the lowest) of the word; a position below 0,
 *       a width below 1 or a field past bit 31 raises HOST_ERR_BAD_ARGUMENT.
 * Null pointers raise HOST_ERR_NULL_ARGUMENT, dead tags HOST_ERR_DEAD_TAG. */
#ifndef HOST_APPS_ANNOTATION_DRAFTING_COMMON_H
#define HOST_APPS_ANNOTATION_DRAFTING_COMMON_H

#include "host/apps/annotation/drafting_preferences.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct DU_drafting_data_s {
    unsigned int object;
    int type, subtype;
    int ints[DPREF_INTS];
    double reals[DPREF_REALS];
    int packed; /* integer slot 10 in bits 0-1, slot 40 in bits 2-3 */
} DU_drafting_data_t;

void du100d_(const unsigned int* object);
void du170d_(const unsigned int* object, DU_drafting_data_t* data);
void du171d_(const unsigned int* object, DU_drafting_data_t* data);
void du172_(const DU_drafting_data_t* data);
void du173_(const DU_drafting_data_t* data);
void du180d_(const unsigned int* object, const int* kind, int* layout);
void mbtex_(const int* word, const int* position, const int* width, int* value);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
