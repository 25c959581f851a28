// Annotation text lines: caller strings into internal texts, 133-byte text
// lines into the drafting text array of length-prefixed records, and the
// normal form of feature control frame lines. C linkage: the old numbered
// entries call them too.
#ifndef LIBKXAPI_ANNOTATION_KX_DRF_TEXT_H
#define LIBKXAPI_ANNOTATION_KX_DRF_TEXT_H

#include "kx_text.h"

#ifdef __cplusplus
extern "C" {
#endif

// One caller text line: at most 132 characters and a terminating zero.
#define KX_DRF_TEXT_LINE_SIZE 133
/* Words of a drafting text array that n text lines always fit: per line a
 * length word and 34 words for 132 characters, the line-end mark and the
 * zero byte after them. */
#define KX_DRF_TEXT_ARRAY_WORDS(n) ((n)*35)

// n caller strings into a new array of n internal texts (each freed with
// TEXT_free, the array with SM_free). On failure nothing is handed out
// (*count 0, *texts null) and the failing conversion's status is returned.
int convert_caller_texts(int n, const char* const* strings, int* count, KX_TEXT_p_t** texts);

// n text lines (n records of 133 bytes) into the caller's drafting text
// array; *words_used is the number of words written (0 when n < 1 or the
// lines are null). Mode 1 permits the combined feature-control-frame form.
// Each line's characters run to its terminator (at most 132 when it has
// none) and are cut to 132 bytes after the conversion. The array must hold
// KX_DRF_TEXT_ARRAY_WORDS(n) words (a null array writes nothing). Host
// errors reach the caller's frame.
void convert_text_lines(int mode, int n, const char* lines, int* words_used, int* array);

// n text lines into a new array of n new zero-terminated strings in frame
// normal form (the caller frees each string and the array with SM_free).
void normalize_frame_text(int n, const char* lines, char*** out);

#ifdef __cplusplus
}
#endif

#endif
