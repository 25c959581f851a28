/* The STL library: STL output files, text and binary, and the facetting of
 * solid and sheet bodies into them, with a log of the problems found.
 *
 * The library is loaded on first use: the first call of any of its routines
 * loads it (host::exchange::stl_library_loads() counts the loads; it stays
 * loaded for the process).
 *
 * Files. sla111_open(mode, name, header, text, file, position, status)
 * opens the file named by the base name with ".txt" (text) or ".stl"
 * (binary) added. Mode 1 makes a new file, mode 2 appends to the file when
 * it exists (a binary file must then hold a header and a count: else
 * STLW_ERR_NOT_STL) and makes it when it does not. A binary file starts with
 * 80 header bytes (the header text, cut or padded with blanks; no header:
 * blanks) and the 32-bit little-endian facet count, then 50-byte facets
 * (normal, three vertices as 32-bit floats, a 16-bit attribute 0). The
 * position words of a binary file are the byte offset of its count (80) and
 * 0; a text file's are 0 and 0. A text file holds one "solid" block per
 * body written. sla111_read_count answers the count a binary file holds (0
 * for a text file); sla111_close writes the count and closes the file.
 * Statuses: 0, or a code below.
 *
 * Facetting context. sla199_(0, context) starts one (its number answered),
 * sla199_(1, context) ends it. sla114_(context, count, bodies, status) adds
 * bodies (objects of entity type 70). hl0895_ gives the output settings
 * (two words not read, the file, its kind, its position, the count the file
 * held, the length-limit-in-use flag and the limit), hl9910_ a word of the
 * host's settings (kept, not read), hl080a_ the unit factor that every
 * written coordinate is multiplied by, hl0896_ a frame to write in other
 * than the work coordinate system's.
 *
 * hl0800_(context, form, tolerance 1, tolerance 2, normal indicator, 0,
 * status) writes the context's bodies to the file: form 3 (triangles) is the
 * only one; tolerance 1 is the chordal tolerance of sheets (of solids when
 * the indicator is 0), tolerance 2 that of solids; the indicator is 0 for
 * solids, else 1 or -1: a sheet whose first face's normal direction is the
 * other one is turned over and logged. Coordinates are the work coordinate
 * system's, times the unit factor; triangles counter-clockwise seen from
 * outside (from the indicator's side for sheets) with the normal their
 * vertex order gives. With the length limit in use, a triangle with an edge
 * longer than the limit is cut evenly into n x n triangles so that none is.
 * Status: 0; 1 nothing to write (an empty context or no open file); 11 a
 * body the mesher could not mesh; 12 a form other than 3; 999 the user
 * asked to stop (tested between faces; what was written stays).
 *
 * The error log (started by hl_start_errlog, ended and cleared by
 * hl_end_errlog) keeps an entry per problem found by hl0800_, in the order
 * found; entries about one problem follow each other, the first knowing
 * how many there are (hl_ask_if_related on it; 1 for a lone entry):
 *    kind  8  an edge with more than two faces: the edge, then each face;
 *             every entry carries the edge's end points (model coordinates)
 *    kind 15  an open edge of a solid: the edge, then its face
 *    kind  9  facets with a negative coordinate: one entry per body (object 0)
 *    kind  5  a body the mesher could not mesh (the body)
 *    kind  7  a face the mesher gave no triangles (the face)
 *    kind 16  a sheet whose orientation disagrees with the indicator
 *    kind -17 a sheet written (not an error)
 * hl_ask_if_errors and hl_ask_if_nonerrors answer the number of entries of
 * positive and negative kind; hl_next_error steps through all of them (1,
 * or 0 past the last: the walk then starts again). */
#ifndef HOST_APPS_EXCHANGE_STL_WRITE_H
#define HOST_APPS_EXCHANGE_STL_WRITE_H

#include "host/base/services/codes.h"

#define HOST_EXCHANGE_STL_WRITE_CODES(X)                                           \
    X(STLW_ERR_OPEN, 1575000, "The STL file cannot be opened")                     \
    X(STLW_ERR_BAD_MODE, 1575001, "The STL file mode is neither 1 nor 2")          \
    X(STLW_ERR_NOT_STL, 1575002, "The file to append to is no binary STL file")    \
    X(STLW_ERR_NO_FILE, 1575003, "No STL file of that number is open")             \
    X(STLW_ERR_WRITE, 1575004, "The STL file cannot be written")                   \
    X(STLW_ERR_NO_CONTEXT, 1575005, "No facetting context of that number is open") \
    X(STLW_ERR_BAD_NAME, 1575006, "The STL file name is empty or too long")
HOST_CODE_CONSTANTS(HOST_EXCHANGE_STL_WRITE_CODES);

#define STLW_FORM_TRIANGLES 3

/* Number representations and the conversion between them: written binary
 * numbers follow the conversion in force (mode 7: little-endian IEEE;
 * mode 6: big-endian IEEE; any other: the machine's own order). */
#define NUMCONV_LOCAL   1
#define NUMCONV_MACHINE 2
#define NUMCONV_LITTLE  7
#define NUMCONV_BIG     6

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void NUMCONV_ask(int* from, int* to, int* mode);
void NUMCONV_set(int from, int to, int mode);

void sla111_open(const int* mode, const char* name, const char* header, const int* text, int* file, int position[2],
                 int* status);
void sla111_close(const int* file, int* status);
void sla111_read_count(const int* kind, const int* file, const int position[2], int* count);
void sla199_(const int* what, int* context);
void sla114_(const int* context, const int* count, const unsigned int* bodies, int* status);
void hl0895_(const int* word1, const int* word2, const int* file, const int* kind, const int position[2],
             const int* count, const int* in_use, const double* limit);
/* The frame of the next hl0800_ in place of the work coordinate system
 * (origin, axes as rows); forgotten by that output and by sla199_. */
void hl0896_(const double origin[3], const double rows[9]);
void hl9910_(const int* value);
void hl080a_(const double* factor);
void hl0800_(const int* context, const int* form, const double* tolerance1, const double* tolerance2,
             const int* indicator, const int* zero, int* status);

void hl_start_errlog(void);
void hl_end_errlog(void);
int hl_ask_if_errors(void);
int hl_ask_if_nonerrors(void);
int hl_next_error(int* kind, unsigned int* object, double points[6]);
int hl_ask_if_related(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::exchange {
int stl_library_loads();  // 0 until the library's first use
int stl_open_files();     // files open now
int stl_open_contexts();  // facetting contexts open now
void stl_reset();         // closes every file and context (host reset)
// What the last hl0800_ was given, with the settings in force then.
struct StlOutputCall {
    double tolerance1 = 0, tolerance2 = 0;
    int indicator = 0, in_use = 0, count = 0;
    double limit = 0, factor = 0;
};
StlOutputCall stl_last_output();
}  // namespace host::exchange
#endif

#endif
