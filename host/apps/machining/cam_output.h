/* Output of the part's setup: machine programs, cutter-location files
 * (CLSF) and shop documents.
 *
 * SETUP_generate_output(a, b, c, d, kind, mode) writes one file:
 *
 *   kind 0, a machine program: a names the program group or operation to
 *     output (its name without regard to case, among the program root and
 *     everything beneath it; "" the program root), b the post (a key of the
 *     session's post template file), c the output file, d the output units:
 *     "MM", "INCH" or "" for the part's own. The post object (mom_post.h)
 *     runs over the operations in program order (depth first, members in
 *     their order): for each, the events of its start set, its path and the
 *     events of its end set (CAM_OPER_ask_post_events); then the program's
 *     end. Each operation output gets its output state.
 *   kind 1, a CLSF file: a, c and d as for a program; b a key of the
 *     session's CLSF template file. The text is the CLSF of cam_clsf.h, one
 *     TOOL PATH a path, numbers in the output units to the session's
 *     clsf_decimal_place preference (decimal places), which the CLSF reader
 *     reads back.
 *     Only the host's own CLSF is written: a key whose section names
 *     another "format=" than "standard" is refused (OUTPUT_ERR_FORMAT).
 *   kind 2, a shop document: a and b are null (or ""); c a key of the
 *     session's shop-document template file, d the output file. An HTML
 *     page made from the key's template (cam_shopdoc.h) over the whole
 *     program root, in the part's units; it sets no output state.
 *
 * Tools: an operation whose tool (its machine-tool group other than the
 * root and the null groups, else its diameter) differs from the one of
 * the operation output before it gets a tool change before its path in a
 * program (numbered by its INT "tool_number", else by its place in the
 * order of first use), unless its path changes tools before its first
 * motion; a CLSF path names the group in its header and gives TLDATA from
 * the operation's values (own or inherited) unless its path has a tool
 * change before its first motion. Operations of the exact classes MMCOP_c,
 * LMCOP_c and WEMCOP_c have no start or end sets (cam_ude.h): only the
 * events of those two sets are posted around a path.
 *
 * Times of a shop document: the cutting length (motions other than rapid)
 * over the operation's "feed_cut" plus the rapid length over the machine's
 * "rapid_rate" (the operation's own, else of its machine-tool group or the
 * machine root, or a group between); a rate of 0 adds nothing.
 *
 * Paths out of date (an operation with no path, or edited since its path
 * was generated) by the mode: 0 generated first (CAM_OPER_generate_path),
 * 1 refused with OUTPUT_ERR_OUT_OF_DATE, 2 skipped and listed in the
 * file's header (a comment of the program or the CLSF; a list on the
 * page). Operations with nothing to output (paths that stay empty) are
 * left out of a program and a CLSF and shown on a page without figures.
 *
 * A file is written to "<file>.partial" beside it and renamed into place
 * when complete: a failure leaves no partial file and an earlier file of
 * the name as it was. The model changes only by the output states and the
 * paths generated (mode 0), and a failure undoes them.
 *
 * Errors: HOST_ERR_NULL_ARGUMENT (a null text), HOST_ERR_BAD_ARGUMENT (a
 * kind or mode out of range, units other than "MM", "INCH" and "", an
 * empty file name, a group or post given to a shop document, an
 * operation name a CLSF cannot carry), OUTPUT_ERR_FORMAT (a CLSF format
 * not written),
 * CAM_ERR_NO_SESSION, OUTPUT_ERR_NO_SETUP, OUTPUT_ERR_NO_OBJECT (a of no
 * program group or operation), OUTPUT_ERR_NO_KEY (b or c no key of the
 * template file), OUTPUT_ERR_OUT_OF_DATE, OUTPUT_ERR_WRITE (the file
 * cannot be written), the post's codes (mom_post.h, mom_post_run.h), the
 * generators' codes (mode 0) and the shop document's (cam_shopdoc.h).
 */
#ifndef HOST_APPS_MACHINING_CAM_OUTPUT_H
#define HOST_APPS_MACHINING_CAM_OUTPUT_H

#include "host/base/services/codes.h"

#define HOST_MACHINING_OUTPUT_CODES(X)                                                            \
    X(OUTPUT_ERR_NO_SETUP, 1340130, "The part has no manufacturing setup to output")               \
    X(OUTPUT_ERR_NO_OBJECT, 1340131, "The setup has no program group or operation of that name")   \
    X(OUTPUT_ERR_NO_KEY, 1340132, "The template file has no such key")                            \
    X(OUTPUT_ERR_OUT_OF_DATE, 1340133, "An operation's tool path is out of date")                 \
    X(OUTPUT_ERR_WRITE, 1340134, "The output file cannot be written")                             \
    X(OUTPUT_ERR_FORMAT, 1340135, "The host writes no CLSF of that format")
HOST_CODE_CONSTANTS(HOST_MACHINING_OUTPUT_CODES);

#define SETUP_OUTPUT_PROGRAM 0
#define SETUP_OUTPUT_CLSF 1
#define SETUP_OUTPUT_SHOP_DOC 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void SETUP_generate_output(const char* a, const char* b, const char* c, const char* d, int kind, int mode);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <vector>

#include "host/base/hook.h"

namespace host::cam::output {

// What a shop document shows of an operation, in program order. Lengths
// in the part's units, feeds in its units per minute, time in minutes.
struct OperationFigures {
    unsigned int operation = 0;
    std::string name, type_name, subtype;  // subtype: of its template
    std::string program;                   // its program group's name
    std::string tool;                      // its machine-tool group's name, "" for none
    double tool_diameter = 0;              // its "diameter" (own or inherited)
    double feed = 0;                       // its "feed_cut" (own or inherited)
    double spindle_rpm = 0;                // its "spindle_rpm", 0 for none
    bool has_path = false;                 // false: shown without figures
    double path_length = 0;                // every motion
    double cutting_length = 0;             // motions other than rapid
    double rapid_length = 0;               // rapid motions
    double rapid_rate = 0;                 // its machine's "rapid_rate": its own, else of its
                                           // machine-tool group or one above it; 0 for none
    double time = 0;                       // cutting / feed + rapid / rapid_rate (a part
                                           // whose rate is 0 adds nothing)
};

// A tool of the document's list: a machine-tool group used by at least
// one operation, in the order of first use.
struct ToolFigures {
    std::string name, subtype;
    double diameter = 0;
    std::vector<std::string> operations;  // that use it, in program order
};

struct Document {
    std::string part, setup, units;       // the part's name, the setup's name, "MM"/"INCH"
    std::string program;                  // the group output (the program root's name)
    std::vector<OperationFigures> operations;
    std::vector<ToolFigures> tools;
    std::vector<std::string> skipped;     // operations skipped as out of date (mode 2)
    double total_time = 0;
};

// ---- The writers (cam_output_program.cpp, cam_output_clsf.cpp) --------------
//
// Each writes the operations given (tags, in program order, each with a
// path) to `file` (the partial file, created empty already) in `units`
// (MOM_UNITS_MM / MOM_UNITS_INCH), the operations of `skipped` named in
// the file's header; raising on behalf of `call`. The caller renames the
// file into place or removes it.
void write_program(const Call& call, const std::vector<unsigned int>& operations, const std::string& post,
                   const std::string& file, int units, const std::vector<std::string>& skipped);
void write_clsf(const Call& call, const std::vector<unsigned int>& operations, const std::string& file, int units,
                const std::vector<std::string>& skipped);

// The tool of an operation as the output names it: its group in the
// machine-tool view (not the root or a null group; 0 for none), that
// group's name, the tool number the post is given, and its diameter and
// corner radius (own or inherited values).
struct OperationTool {
    unsigned int group = 0;
    std::string name;
    int number = 0;  // its INT "tool_number" when > 0, else 0
    double diameter = 0, corner_radius = 0, flute_length = 0;
};
OperationTool operation_tool(const Call& call, unsigned int operation);
// The name of a live object ("" for none).
std::string object_name(unsigned int object);

// Writes the page of the template of `key` (a key of the session's
// shop-document template file) to `file` (written whole: see above),
// raising on behalf of `call`.
void write_shop_document(const Call& call, const Document& document, const std::string& key, const std::string& file);

}  // namespace host::cam::output
#endif

#endif
