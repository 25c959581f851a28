/* Crosshatch definitions: the patterns that section views and crosshatches
 * fill their cut faces with, read from a text file of the host's own.
 *
 * The file: one pattern a line; blank lines and lines whose first
 * non-blank character is '#' are skipped:
 *     <number> <name> <angle> <spacing> <font> [<angle> <spacing>]...
 * number a whole number 1 to 9999, name one word of at most 31
 * characters, or a quoted name ("IRON/GENERAL USE") that may hold blanks
 * and '/' (at most 31 characters between the quotes, none empty, no quote
 * inside), angle in degrees (counter-clockwise on the sheet, -360 to
 * 360), spacing in sheet units (above 0), font 0 to 7, separated by
 * blanks; then up to XHATCH_FURTHER further line families of the pattern,
 * each an angle and a spacing under the same rules. Numbers and names
 * (without case) are each used once. A file is of the crosshatch form when
 * it holds at least one pattern and every other line is blank or a comment;
 * a line of any other form (a text, a value out of its range, a lone angle
 * without its spacing, a fourth further family, a character of code 0)
 * makes the whole file one of another form.
 *
 * A material's place is its 1-based position among the file's pattern lines
 * (comments and blank lines not counted): the drafting preferences name the
 * current material by place (integer slot 31), never by the <number>
 * column, which only labels the pattern in the views that use it.
 *
 * The default file, xhatch.chx, is installed with the host in
 * share/kx beside the library directory (<prefix>/share/kx/xhatch.chx
 * for <prefix>/lib/libkxhost.so); the variable KX_CROSSHATCH_FILE names
 * another, and so does the crosshatch block's `file` when not empty.
 * Relative names are taken from the host's default directory (the file
 * interface's, CFI_set_default_directory).
 *
 * The crosshatch block (xhatch_) names the file and the material wanted, by
 * place when `pattern` is above 0, else by `name` (without case; an empty
 * name takes the file's first pattern), and holds the current pattern as
 * the drafting preferences see it. A pattern read into the block is the
 * pattern loaded: new section views and crosshatches hatch with the pattern
 * loaded last (until one is: 1, "IRON", 45 degrees, spacing 3, font 1, no
 * further families), a session setting. The readers on a unit start from
 * the unit's first line (they rewind it), so that several may read one
 * opened file in turn; a unit that is not open reads as an empty file.
 *
 * k25h7p_ (by place; by name as k25h7b_ when `pattern` is 0 or below) and
 * k25h7b_ (by name) load the pattern on a unit
 * opened with fm1010_ and write it into the block: name (as the file spells
 * it), angle and further angles in RADIANS, distance and further distances
 * (unused families 0); `pattern`, which says how the material is chosen,
 * and the tolerance are left alone (k25h7pb_ answers the place of a name).
 * *status 0, or 1 (a file of another form, no such material) with the block
 * and the loaded pattern as they were. k25h7pa_ below is the preferences'
 * reader: it writes the angles in degrees. */
#ifndef HOST_APPS_DRAWING_CROSSHATCH_H
#define HOST_APPS_DRAWING_CROSSHATCH_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

#define XHATCH_FURTHER 3 /* further line families of a pattern */

typedef struct XHATCH_block_s {
    char file[1024]; /* empty: the default file */
    int pattern;     /* above 0: the material's place in the file */
    char name[32];
    /* The current pattern as the drafting preferences hold it: the hatch
     * angle (radians), distance and tolerance, and the further line
     * families (angles in radians once the preferences have taken them;
     * see k25h7pa_). */
    double angle;
    double distance;
    double tolerance;
    double further_angles[XHATCH_FURTHER];
    double further_distances[XHATCH_FURTHER];
} XHATCH_block_t;
extern XHATCH_block_t xhatch_;

/* Locates and checks the file of the block (ANN_XHATCH_expand_filename of
 * no name, then the form as k25h7c_ checks it): *result 0 for a good file,
 * 2 for a file of another form (path then holds its name too), 1 for none
 * (no name, a name too long, no such file, a file that cannot be read; path
 * then empty). */
void k25h10a_(int* result, char path[1024]);
void k25h7p_(int* unit, int* status);
void k25h7b_(int* unit, int* status);
/* The file `name` (the block's file when null or empty, and the default
 * file when that is empty too) with its directory made whole against the
 * host's default directory: 0, or 1 when it names no file, its whole name
 * is longer than the file interface takes (CFI_MAX_SPEC) or no file of that
 * name exists (a directory is none); path is then empty. So a missing file
 * is "not found" here, and k25h7c_ afterwards judges only the form of one
 * that exists. path holds 1024 bytes. */
int ANN_XHATCH_expand_filename(const char* name, char path[1024]);
/* Checks a file's form (relative names from the default directory): *status
 * 0, or 1 when it is not a crosshatch definition file or cannot be read (a
 * null or missing path, a directory). */
void k25h7c_(const char* path, int* status);
/* On a file opened on *unit (fm1010_ on unit 599):
 *   k25h7pa_  reads the material at place xhatch_.pattern into the block:
 *             name, angle and distance, the further angles and distances
 *             (unused families 0), every angle in DEGREES as the file has
 *             it; pattern and tolerance stay. The caller converts: the
 *             whole-record setter turns the further angles into radians and
 *             writes the hatch angle from its own real slot 11 afterwards;
 *             another caller converts `angle` as well. The material becomes
 *             the pattern loaded. *status 0, else 1 (a place below 1 or
 *             past the last pattern, a file of another form) with the block
 *             and the loaded pattern unchanged;
 *   k25h7pb_  *index the place in the file of the material `name` (without
 *             case, blanks at its end ignored), 0 when it is not there, the
 *             name is null or empty, or the file is of another form;
 *             changes nothing. */
void k25h7pa_(int* unit, int* status);
void k25h7pb_(int* unit, const char* name, int* index);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <string>
#include <vector>

namespace host::drawing {
// The one hatch-line routine of the host (section views, crosshatches and
// area fills): the lines of one family at `angle_degrees`
// (counter-clockwise from x), `spacing` apart across their direction, the
// line at `phase` along the normal (-sin, cos) and every multiple of the
// spacing from it, cut to the region of the closed polylines `loops`
// (inside by crossing parity: holes are loops inside the outside one).
// Each line's crossings are sorted and the stretches inside kept, from the
// lower to the higher position along the direction. The edges are
// bucketed by the lines they cross, so the work grows with the crossings,
// not with the lines times the edges. A spacing not above 0, a value that
// is not finite, or a pattern so fine that it would draw more than
// kHatchLinesMax lines gives no lines.
using HatchPoint = std::array<double, 2>;
using HatchSegment = std::array<HatchPoint, 2>;
constexpr long kHatchLinesMax = 200000;
std::vector<HatchSegment> hatch_lines(const std::vector<std::vector<HatchPoint>>& loops, double angle_degrees,
                                      double spacing, double phase = 0);
struct HatchPattern {
    int number = 1;  // the file's <number> column
    std::string name = "IRON";
    double angle = 45, spacing = 3;  // degrees, sheet units
    int font = 1;
    int further = 0;  // further line families in use (0 to XHATCH_FURTHER)
    double further_angles[XHATCH_FURTHER] = {};  // degrees
    double further_spacings[XHATCH_FURTHER] = {};
};
HatchPattern loaded_hatch_pattern();
// Puts back a pattern loaded before (a reader that must leave the session's
// pattern as it was: an annotation's own settings).
void set_loaded_hatch_pattern(const HatchPattern& pattern);
// Whether the crosshatch file of the block holds the material the block
// wants (by place when xhatch_.pattern is above 0, else by name): 0 it
// does, 7 no file (none, or one that cannot be read), 8 no such material
// (or a file of another form). No host call journalled.
int crosshatch_material_check();
// The default file's name (may not exist).
std::string default_crosshatch_file();
}  // namespace host::drawing
#endif

#endif
