/* Export of a part's tolerancing to a text file of the host's own format.
 *
 * TOL_FEAT_export_to_vsa(part, file_name, content, mode):
 *   part       the part whose tolerancing is written (0: the work part)
 *   file_name  the file to write (at most CFI_MAX_SPEC characters)
 *   content    what is written, the sum of TOL_EXPORT_* bits; 0 writes all
 *   mode       TOL_EXPORT_NEW refuses a file that exists (CFI_ERR_EXISTS),
 *              TOL_EXPORT_REPLACE writes over it
 * The file is written whole or not at all: the lines go to a new file
 * beside the target, which takes the target's name only once every line is
 * written; a failure removes it and leaves the target as it was.
 *
 * Refusals (nothing written): a null name HOST_ERR_NULL_ARGUMENT; an empty
 * or too long name CFI_ERR_BAD_SPEC; a content bit or mode not listed
 * HOST_ERR_BAD_ARGUMENT; a tag that is no live part HOST_ERR_DEAD_TAG or
 * HOST_ERR_WRONG_CLASS; a directory that does not exist
 * CFI_ERR_NO_DIRECTORY; a directory or file that cannot be written
 * CFI_ERR_DENIED; a write that fails CFI_ERR_NO_SPACE.
 *
 * The format: UTF-8 text, one record a line, fields separated by single
 * spaces; a text field is quoted ("..." with \" and \\ inside), numbers are
 * written as the shortest text that reads back as the same double, values
 * in the part's units (the current values of their expressions). Objects are named by their kind's
 * letter and their place among the part's live objects of that kind in the
 * order they were made (F1, F2 ... features; D1 ... datums; C1 ... feature
 * control frames), whatever the content written.
 *   TOLERANCING 1
 *   PART UNITS <MM|INCH> STANDARD <standard>
 *   FEATURE F<n> TYPE <feature type> PATTERN <pattern type>
 *       DESCRIPTION "<first>" "<second>" FACES <count> {<face>}
 *     (one line; a face is its geometry index, -1 for a face without one)
 *   DATUM D<n> OF F<n> KIND <host datum kind> LABEL "<label>"
 *   FRAME C<n> OF F<n> CHARACTERISTIC <host characteristic>
 *       ZONE <shape> <value> <material modifier> DATUMS <count> {D<n>}
 *       [SECOND ZONE <shape> <value> <material modifier> DATUMS <count> {D<n>}]
 *     (one line; the datums of a frame's datum reference frame in order of
 *     precedence, of a second frame those its composite frame keeps)
 *   SIZE OF F<n> UPPER <upper> LOWER <lower> FORMAT <host format>
 *       [FIT "<metric designation>" <grade>]
 *   DEPTH OF F<n> UPPER <upper> LOWER <lower> FORMAT <host format>
 *   END
 * FEATURE lines come with TOL_EXPORT_FEATURES, DATUM lines with
 * TOL_EXPORT_DATUMS, FRAME lines with TOL_EXPORT_FRAMES, SIZE and DEPTH
 * lines with TOL_EXPORT_SIZES; the first two lines and END always. */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_EXPORT_H
#define HOST_APPS_TOLERANCING_TOLERANCE_EXPORT_H

#define TOL_EXPORT_FEATURES 1
#define TOL_EXPORT_FRAMES   2
#define TOL_EXPORT_DATUMS   4
#define TOL_EXPORT_SIZES    8
#define TOL_EXPORT_ALL      15
#define TOL_EXPORT_NEW      0
#define TOL_EXPORT_REPLACE  1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void TOL_FEAT_export_to_vsa(unsigned int part, const char* file_name, int content, int mode);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
