/* Cutter-location source files (CLSF) of the manufacturing library: the
 * host's own text of tool paths, its reader, and the import of a file into
 * operations with a log beside the file.
 *
 * ---- The CLSF text --------------------------------------------------------
 *
 * Lines end with LF (a CR before it is dropped). Each line holds at most
 * one statement. Blanks (spaces, tabs) around words and arguments are
 * skipped; words are read without regard to case. "$$" begins a comment to
 * the end of the line; a line with nothing but blanks and a comment is
 * skipped. A statement is a word, or a word, '/' and arguments separated
 * by ','. Numbers are decimal: an optional sign, digits with an optional
 * point (".5" and "5." too), an optional exponent (e or E, optional sign,
 * digits); finite and at most 1e9 in size (CLSF_MAX_VALUE). Names (of
 * operations and tools) are 1 to 30 letters, digits, '_' and '-'.
 *
 *   TOOL PATH/<oper>[,TOOL,<tool>]  begins a tool path: the operation's
 *                                   name and the tool's
 *   TLDATA/MILL,<d>[,<r>[,<l>[,<taper>[,<tip>]]]]
 *                                   the milling tool: diameter d > 0,
 *                                   corner radius 0 <= r <= d/2, flute
 *                                   length l >= 0 (0: not given), taper
 *                                   angle 0 <= taper < 90 and tip angle
 *                                   0 <= tip < 180 in degrees (0 if left
 *                                   out)
 *   FEDRAT/[MMPM,|MMPR,]<f>         the feed rate of the cut motions after
 *                                   it, f > 0: per minute (MMPM, the
 *                                   default) or per revolution (MMPR:
 *                                   times the spindle speed in force, which
 *                                   must be given before)
 *   RAPID                           the next GOTO is a rapid motion
 *   GOTO/<x>,<y>,<z>[,<i>,<j>,<k>]  a motion to the point; the tool axis
 *                                   (i, j, k) is normalised (not zero);
 *                                   without it the axis of the motion
 *                                   before (+Z at the start of a path)
 *   CIRCLE/<x>,<y>,<z>,<i>,<j>,<k>,<r>
 *                                   the next GOTO is an arc about the
 *                                   centre (x, y, z) and the axis (i, j, k)
 *                                   of radius r > 0, counter-clockwise
 *                                   about the axis from the end of the
 *                                   motion before (which must exist and
 *                                   lie on the circle) to the GOTO's point
 *                                   (which must lie on it too); on the
 *                                   circle: within CLSF_ARC_TOLERANCE
 *                                   (1e-4) + 1e-7 r of its radius and
 *                                   plane. Between CIRCLE and its GOTO only
 *                                   FEDRAT, SPINDL, COOLNT and TLDATA may
 *                                   stand
 *   SPINDL/RPM,<n>[,CLW|CCLW]       spindle on at n > 0 (at most 1e6)
 *                                   revolutions per minute, clockwise by
 *                                   default
 *   SPINDL/OFF                      spindle off
 *   COOLNT/ON|FLOOD|MIST|THRU|TAP   coolant on (ON and FLOOD are the same)
 *   COOLNT/OFF                      coolant off
 *   END-OF-PATH                     ends the tool path
 *
 * A line that does not read (an unknown word, a bad number or name, too
 * few or too many arguments, a value out of its range, a statement outside
 * a tool path, a RAPID or a second CIRCLE while a CIRCLE waits for its
 * GOTO, a GOTO off its circle) is refused with its number (counted from 1)
 * and a reason, and the reading goes on with the next line: a refused line
 * changes nothing (a GOTO off its circle leaves the CIRCLE waiting for the
 * next GOTO; a SPINDL/OFF refused leaves the spindle speed). A path that
 * is not ended when the next TOOL PATH or the end of the text comes is
 * kept as it is, and its header line is refused
 * with the reason that the path has no END-OF-PATH; so is a CIRCLE left
 * without its GOTO (at END-OF-PATH, the next header or the end). A TOOL
 * PATH line ends the open path even when it is refused itself (the lines
 * of a refused path are then outside a path).
 *
 * Limits: a line of more than CLSF_MAX_LINE characters (its end not
 * counted) is refused; at most CLSF_MAX_PATHS paths (the header of one
 * more is refused, and the lines of that path as outside a path) and
 * CLSF_MAX_STATEMENTS motions and commands in a text (more are refused);
 * the reading lists the first CLSF_MAX_REFUSALS refused lines it finds
 * (in line order) and counts the others. A text that holds a NUL byte is no CLSF text
 * (CLSF_ERR_NOT_TEXT, nothing read); nor is one longer than CLSF_MAX_FILE
 * bytes.
 *
 * ---- What an imported path holds -------------------------------------------
 *
 * Each path becomes a new operation made from the current OPT object's
 * template "mill_planar" / PLANAR_MILL of class OPR_c, named after the
 * path (the header's name as written) when no manufacturing object of the
 * part bears that name yet (without regard to case), else the session's
 * default name of the template's subtype (PLANAR_MILL_1 ...). It is placed
 * last in the program group and takes, in file order, these events
 * (cam_path.h):
 *   GOTO     a motion (kind 100): end point and tool axis, feed (0 for a
 *            rapid; the feed in force, else the operation's feed_cut),
 *            type CAM_MOTION_RAPID or CAM_MOTION_CUT; after a CIRCLE the
 *            arc's centre (vector_c), unit axis (vector_d) and radius
 *            (value1) too;
 *   TLDATA   a tool change (kind 205): diameter, corner radius, flute
 *            length, taper and tip angle as value1 to value5 (0, 8 ... 32)
 *            and the header's tool name as its text (flag at 76, text at
 *            80) when it names one; and the operation's own REAL values
 *            diameter, corner_radius and, when given, flute_length; a
 *            path whose header names a tool but which has no TLDATA
 *            begins with a tool change holding the name only;
 *   SPINDL   spindle on (kind 211): the speed at 0 (double), speed mode 0
 *            (revolutions per minute) at 16, direction at 20 (0 clockwise,
 *            1 counter-clockwise); SPINDL/OFF spindle off (kind 212);
 *   COOLNT   coolant on (kind 213) with its mode at 0: 0 flood, 1 mist,
 *            2 through the tool, 3 tapping; COOLNT/OFF coolant off (214).
 * FEDRAT, RAPID and CIRCLE make no event of their own. An operation with
 * events counts as generated (not edited or output since).
 *
 * ---- The log record ---------------------------------------------------------
 *
 * The caller of the import keeps its working data in a scratch pool
 * (CMEM_private_create_pool) and hands a log record of 13 32-bit words,
 * made in that pool, to CLSF_import and then CLSF_import_output_log. A
 * pointer does not fit a 32-bit word: CLSF_log_bind records the pool in
 * the host's table of log records, keyed by the record, and writes the
 * record's key into word 0; CLSF_log_release takes the record out of the
 * table. Words 1 and 12 start at 0; the import writes the others:
 *    0  the key of the record's pool (CLSF_log_bind, never 0)
 *    1  1 once an import has filled the record
 *    2  paths read (operations made)
 *    3  motions read (GOTO: lines and arcs)
 *    4  arcs among them
 *    5  commands read (tool data, spindle and coolant)
 *    6  lines of the file
 *    7  lines refused, all of them
 *    8  refused lines the log lists (at most CLSF_MAX_REFUSALS)
 *    9  the tag of the program group
 *   10  the tag of the first operation made (0 for none)
 *   11  the size in bytes of the log's text (a block of the pool)
 *   12  1 once the log is written
 *
 * ---- The log ------------------------------------------------------------------
 *
 * The file's name with ".log" appended (beside the file: "x/a.cls" gives
 * "x/a.cls.log"), written whole: first to "<log>.partial", then renamed
 * into place, so that a log that cannot be written leaves an earlier one
 * as it was. Names are shown whole on their line: a control character as
 * \xNN (two hex digits), a backslash doubled. Its lines:
 *   CLSF import of <file as given>
 *   program group <name>
 *   path <name> at line <n>: operation <name>, <m> motions, <c> commands
 *   ...                                                      (one a path)
 *   paths read <n>
 *   motions read <m>
 *   lines read <l>
 *   lines refused <r>
 *   line <n>: <reason>                                 (one a refused line)
 *   ...
 *   <k> more refused lines not listed            (when more were refused)
 */
#ifndef HOST_APPS_MACHINING_CAM_CLSF_H
#define HOST_APPS_MACHINING_CAM_CLSF_H

#include <stddef.h>

#include "host/base/services/codes.h"

#define HOST_MACHINING_CLSF_CODES(X)                                                              \
    X(CLSF_ERR_NO_FILE, 1340070, "The cutter-location file cannot be read")                       \
    X(CLSF_ERR_NOT_TEXT, 1340071, "The cutter-location file is no CLSF text")                     \
    X(CLSF_ERR_NO_GROUP, 1340072, "The part has no program group of that name")                   \
    X(CLSF_ERR_NO_TEMPLATE, 1340073, "The OPT object has no milling template for imported paths") \
    X(CLSF_ERR_NO_SETUP, 1340074, "The part has no manufacturing setup")                          \
    X(CLSF_ERR_BAD_LOG, 1340075, "The record is no import log record of a live pool")             \
    X(CLSF_ERR_NO_LOG, 1340076, "The import log cannot be written")
HOST_CODE_CONSTANTS(HOST_MACHINING_CLSF_CODES);

#define CLSF_MAX_LINE 1024
#define CLSF_MAX_PATHS 1000
#define CLSF_MAX_STATEMENTS 1000000
#define CLSF_MAX_REFUSALS 1000
#define CLSF_MAX_FILE (64L * 1024 * 1024)
#define CLSF_MAX_VALUE 1e9
#define CLSF_ARC_TOLERANCE 1e-4
/* Words of a log record. */
#define CLSF_LOG_WORDS 13

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Records `pool` (a live scratch pool) as the pool of the log record `log`
 * (CLSF_LOG_WORDS words, a block of the pool) and writes the record's key
 * into word 0. Raises HOST_ERR_NULL_ARGUMENT. */
void CLSF_log_bind(void* log, void* pool);
/* Takes the record out of the table (nothing for one not in it). Never
 * raises. */
void CLSF_log_release(void* log);

/* Imports the CLSF text of the file `file` into the work part: one new
 * operation a path, placed in the program group named `group` (without
 * regard to case, among the program root and the groups beneath it; NULL
 * or "" the program root NC_PROGRAM), and fills the log record (bound with
 * CLSF_log_bind, word 1 still 0) with its counts and the log's text.
 * Refused lines are listed in the log; they fail nothing. Raises
 * HOST_ERR_NULL_ARGUMENT (null file or log), CLSF_ERR_BAD_LOG (a record
 * not bound, or used), CAM_ERR_NO_SESSION, CLSF_ERR_NO_SETUP,
 * CLSF_ERR_NO_GROUP, CLSF_ERR_NO_TEMPLATE, CLSF_ERR_NO_FILE (no such file,
 * not a plain file, or unreadable), CLSF_ERR_NOT_TEXT; on a raise the part
 * and the record are as they were. */
void CLSF_import(const char* file, const char* group, void* log);
/* Writes the log of the record's import beside the file (above) and sets
 * word 12. Raises HOST_ERR_NULL_ARGUMENT, CLSF_ERR_BAD_LOG (a record not
 * bound or not filled by an import), CLSF_ERR_NO_LOG (the log as it was,
 * no partial file left). */
void CLSF_import_output_log(void* log);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace host::cam::clsf {

// What a statement of a path holds (the text above tells each).
enum class ItemKind { Move, ToolData, Spindle, SpindleOff, Coolant, CoolantOff };

struct Item {
    ItemKind kind = ItemKind::Move;
    int line = 0;
    // Move: end point, unit tool axis, rapid, feed (0: none given).
    std::array<double, 3> point{}, axis{0, 0, 1};
    bool rapid = false;
    double feed = 0;
    // Move along an arc: centre, unit axis, radius.
    bool arc = false;
    std::array<double, 3> centre{}, arc_axis{};
    double radius = 0;
    // ToolData: diameter, corner radius, flute length, taper, tip angle.
    std::array<double, 5> tool{};
    // Spindle: speed and direction (0 clockwise, 1 counter-clockwise).
    double rpm = 0;
    int direction = 0;
    // Coolant: mode (0 flood, 1 mist, 2 through, 3 tapping).
    int coolant = 0;
};

struct Path {
    std::string name, tool;
    int line = 0;        // the header's line
    bool ended = false;  // closed by END-OF-PATH
    std::vector<Item> items;
};

struct Refusal {
    int line = 0;
    std::string reason;
};

struct Reading {
    std::vector<Path> paths;
    std::vector<Refusal> refusals;  // the first CLSF_MAX_REFUSALS found, in line order
    long refused = 0;               // every refused line
    long lines = 0;
};

// Reads a CLSF text: 0 with the reading, or CLSF_ERR_NOT_TEXT with nothing
// read (a NUL byte, more than CLSF_MAX_FILE bytes). Pure: no host calls.
int read_text(std::string_view text, Reading& out);

}  // namespace host::cam::clsf

#endif

#endif
