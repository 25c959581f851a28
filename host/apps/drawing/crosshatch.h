/* Crosshatch definitions: the patterns that section views fill their cut
 * faces with, read from a text file of the host's own.
 *
 * The file: one pattern a line; blank lines and lines whose first
 * non-blank character is '#' are skipped:
 *     <number> <name> <angle> <spacing> <font>
 * number a whole number 1 to 9999, name one word of at most 31
 * characters, angle in degrees (counter-clockwise on the sheet, -360 to
 * 360), spacing in sheet units (above 0), font 0 to 7, separated by
 * blanks. A line of any other form makes the file unreadable.
 *
 * The default file, crosshatch.def, is installed with the host in
 * share/kx beside the library directory (<prefix>/share/kx/crosshatch.def
 * for <prefix>/lib/libkxhost.so); the variable KX_CROSSHATCH_FILE names
 * another, and so does the crosshatch block's `file` when not empty.
 *
 * The crosshatch block (xhatch_) names the file and the pattern wanted: by
 * number when `pattern` is above 0, else by `name` (without case; an empty
 * name takes the file's first pattern). k25h10a_
 * finds the file (*found 1 and its name in `path`, or 0 when it does not
 * exist). k25h7p_ (by number) and k25h7b_ (by name) read the pattern from a
 * unit opened with fm1010_: *status 0 when it was found and becomes the
 * pattern loaded, else 1 (an unreadable file, a pattern not in it), and the
 * loaded pattern stays as it was. New section views hatch with the pattern
 * loaded last (until one is: 1, "IRON", 45 degrees, spacing 3, font 1); it
 * is a session setting. */
#ifndef HOST_APPS_DRAWING_CROSSHATCH_H
#define HOST_APPS_DRAWING_CROSSHATCH_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct XHATCH_block_s {
    char file[1024]; /* empty: the default file */
    int pattern;     /* above 0: by number */
    char name[32];
} XHATCH_block_t;
extern XHATCH_block_t xhatch_;

void k25h10a_(int* found, char path[1024]);
void k25h7p_(int* unit, int* status);
void k25h7b_(int* unit, int* status);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

namespace host::drawing {
struct HatchPattern {
    int number = 1;
    std::string name = "IRON";
    double angle = 45, spacing = 3;
    int font = 1;
};
HatchPattern loaded_hatch_pattern();
// The default file's name (may not exist).
std::string default_crosshatch_file();
}  // namespace host::drawing
#endif

#endif
