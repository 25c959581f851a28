/* The drafting text array: annotation text as length-prefixed records in
 * 32-bit words, as text blocks and the old drafting entries hand it over.
 *
 * A record is a length word L (characters, that is bytes of UTF-8) and then
 * the characters, four to a word in memory order, followed by zero bytes to
 * the end of the last word. The fixed rule: a record of length L has
 *     w = L / 4 + 1
 * text words (tc029_), so that its characters are always followed by at
 * least one zero byte; the record takes 1 + w words. A text of 132
 * characters with its line-end mark takes 1 + 34 words
 * (DRF_TEXT_RECORD_WORDS_MAX).
 *
 * The line-end routines complete a record in place: k262a_ (a line that
 * another follows) appends DRF_TEXT_LINE_END, k262b_ (the last line)
 * appends DRF_TEXT_END; both count the mark in the length word and zero the
 * rest of the record's last word. A completed record's text is thus a C
 * string whose last character is its mark. k262c_ answers the length of a
 * record's text (the characters up to its first zero byte).
 *
 * uz556b_ writes the combined records of a tolerance symbol's frame text:
 * it reads n records packed without marks (a length word and w = L / 4 + 1
 * words each) and writes them into the array from word *next (counting from
 * 1), each completed as the line-end routines do but with
 * DRF_TEXT_FRAME_LINE_END after every line but the last, and advances *next
 * past them. The text common block (dtxcom_) must say that a tolerance
 * symbol is being built (type 25, subtype 4, setting DRF_TEXT_FRAME_SETTING:
 * frame text, laid out from the left of the frame's first compartment);
 * anything else raises HOST_ERR_BAD_ARGUMENT and writes nothing.
 *
 * Null pointers raise HOST_ERR_NULL_ARGUMENT; a negative length, a length
 * past DRF_TEXT_LENGTH_MAX (DRF_TEXT_LENGTH_MAX - 1 for a record that gets
 * its mark), a negative line count or a next word below 1 raise
 * HOST_ERR_BAD_ARGUMENT. Nothing here is model state. */
#ifndef HOST_APPS_ANNOTATION_DRAFTING_TEXT_H
#define HOST_APPS_ANNOTATION_DRAFTING_TEXT_H

#define DRF_TEXT_LINE_END       '\n'
#define DRF_TEXT_FRAME_LINE_END '\v'
#define DRF_TEXT_END            '\x04'
#define DRF_TEXT_FRAME_SETTING  17
/* The longest record text: 132 characters and a mark. */
#define DRF_TEXT_LENGTH_MAX 133
/* The words of the longest record: its length word and 133 / 4 + 1. */
#define DRF_TEXT_RECORD_WORDS_MAX (1 + DRF_TEXT_LENGTH_MAX / 4 + 1)

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Completes the record of a line that another line follows. */
void k262a_(int* length, int* text);
/* Completes the record of the last line. */
void k262b_(int* length, int* text);
/* The length of the record's text. */
void k262c_(const int* text, int* length);
/* The text words of a record of the length (the fixed rule above). */
void tc029_(const int* length, int* words);
/* The combined records of a tolerance symbol's n frame lines. */
void uz556b_(const int* scratch, const int* n, int* next, int* array);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
