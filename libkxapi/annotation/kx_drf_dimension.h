// Dimension texts for the old entity-file road: a dimension's main text and
// appended lines distributed into drafting text arrays by the current
// text-entry mode. C linkage: the old numbered dimension entries and the
// old folded-radius creator call it.
#ifndef LIBKXAPI_ANNOTATION_KX_DRF_DIMENSION_H
#define LIBKXAPI_ANNOTATION_KX_DRF_DIMENSION_H

#include "libkxapi/annotation/kx_drf_text.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An output area: a words-used count followed by a drafting text array.
 * The main-text area holds one line, an appended-text area n lines. */
#define KX_DRF_DIMENSION_AREA_WORDS(n) (1 + KX_DRF_TEXT_ARRAY_WORDS(n))

/* Distributes the texts by the text-entry mode (integer preference 7) and
 * the appended-text arrangement (integer preference 8):
 *   modes 3 and 4: the main text, at most 132 characters of it, as one line
 *                  into the main-text area (a null main text is empty);
 *   modes 2 and 4: the n appended lines (records of 133 bytes) into the
 *                  first appended-text area; with arrangement 5 the first
 *                  line alone goes there and the others into the second
 *                  area (whose count is 0 when there are none);
 * mode 1 fills no area. An area that the mode fills gets its count; the
 * others are not touched, nor is a null area. Host errors reach the
 * caller's frame. */
void set_dimension_texts(const char* main_text, int n, const char* lines, int* main_area, int* first_area,
                         int* second_area);

#ifdef __cplusplus
}
#endif

#endif
