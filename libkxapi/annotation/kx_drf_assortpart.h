// The text writer of the old assorted-part entries, shared with the other
// old numbered entries that write a drafting text into the entity file. C
// linkage, as they call it.
#ifndef LIBKXAPI_ANNOTATION_KX_DRF_ASSORTPART_H
#define LIBKXAPI_ANNOTATION_KX_DRF_ASSORTPART_H

#ifdef __cplusplus
extern "C" {
#endif

// Writes a drafting text array (its word count first, then its records) at
// the position (x, y) into the initialised drafting entity file, lettered
// by the current annotation template, and finishes the text. `unused` is
// not read. Host errors reach the caller's frame; an array of no words
// writes nothing.
void write_assortpart_text(const void* unused, const int* text, const double position[2]);

#ifdef __cplusplus
}
#endif

#endif
