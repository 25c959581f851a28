/* Shop documents: the template language of the pages, its reader and the
 * page made from a template and an output's figures (cam_output.h:
 * Document). write_shop_document (declared in cam_output.h) is the writer.
 *
 * ---- Templates --------------------------------------------------------------
 *
 * A template is text (HTML as a rule) copied to the page as it stands,
 * but for tags "{{...}}". A tag begins with "{{" and ends with the first
 * "}}" after it, on the same line; blanks after "{{" and before "}}" are
 * skipped. There is no escape: a page that needs "{{" writes "&#123;{".
 *
 *   {{name}}            the value `name` (below), HTML-escaped: & < > " '
 *                       become &amp; &lt; &gt; &quot; &#39;
 *   {{#name}} ... {{/name}}
 *                       a section: the text between repeated once per
 *                       item of the list `name`, or once when the
 *                       condition `name` holds
 *   {{^name}} ... {{/name}}
 *                       an inverted section: the text once when the list
 *                       is empty or the condition does not hold
 *   {{! comment }}      left out of the page
 *
 * Names are 1 to 40 letters, digits and '_'. Sections close in the
 * reverse order of their opening, each by its own name, at most 16 deep.
 * A line of nothing but tags that write nothing themselves (sections,
 * closes, comments) and blanks is left out of the page whole, its end of
 * line included; every other line is kept with its end.
 *
 * Values and sections, by where they may stand. A value is found in the
 * innermost section that has it, then outward (the page's values stand
 * everywhere); a list opens only where it is named below, in the innermost
 * list section (conditions are seen through); a condition in the
 * innermost list section (or the page). Numbers are written with a fixed
 * number of places (".3": three) in the part's units (lengths in mm or
 * inches, feeds in them per minute, times in minutes); a number that is
 * not finite (a time without a feed) is written "-".
 *
 *   The page:   part, setup, units ("MM" or "INCH"), program (the group
 *               output), operation_count, tool_count, skipped_count,
 *               total_path_length .3, total_cutting_length .3,
 *               total_rapid_length .3 (over the operations with a path),
 *               total_time .2;
 *               lists operations, tools, skipped.
 *   operations  (in program order): index (1, 2 ...), name, type, subtype,
 *               program (its program group), tool ("" for none),
 *               tool_diameter .3, feed .3, spindle_rpm .0, rapid_rate .3;
 *               conditions path (the operation has a path: its figures
 *               are shown), first, last.
 *   path        path_length .3, cutting_length .3, rapid_length .3,
 *               time .2 (cutting length / feed + rapid length / rapid
 *               rate).
 *   tools       (in the order of first use): index, name, subtype,
 *               diameter .3, operation_count; list tool_operations;
 *               conditions first, last.
 *   tool_operations  (the operations of the tool, in program order):
 *               index, name; conditions first, last.
 *   skipped     (operations skipped as out of date): index, name;
 *               conditions first, last.
 *
 * Reading checks the whole template before anything is made: a template
 * longer than SHOPDOC_MAX_TEMPLATE bytes, a NUL byte, a "{{" without its
 * "}}" on the line, an empty or malformed tag, an unknown name, a value
 * used as a section or a section as a value, a name outside its section,
 * a section closed by another name, a close without its open or an open
 * never closed is refused with SHOPDOC_ERR_BAD_TEMPLATE, the line (from 1;
 * 0 for the text as a whole) and the reason.
 *
 * ---- Template files -----------------------------------------------------------
 *
 * The session's shop-document template file (CAM_session_ask_doc_template)
 * is a template-key file (cam.h); the section of a key holds a line
 * "template=<file>": the template's file, a plain file name (no '/', no
 * "..", no '\') in the key file's directory. Blank lines and comments
 * ('#') of the section are skipped; its other lines "name=value" are left
 * to other readers. A section without one such line, with two, or with a
 * name that is no plain file name: SHOPDOC_ERR_BAD_TEMPLATE_NAME.
 */
#ifndef HOST_APPS_MACHINING_CAM_SHOPDOC_H
#define HOST_APPS_MACHINING_CAM_SHOPDOC_H

#include "host/base/services/codes.h"

#define HOST_MACHINING_SHOPDOC_CODES(X)                                              \
    X(SHOPDOC_ERR_BAD_TEMPLATE, 1340140, "The shop-document template does not read") \
    X(SHOPDOC_ERR_BAD_TEMPLATE_NAME, 1340141, "The shop-document key names no template file it may")
HOST_CODE_CONSTANTS(HOST_MACHINING_SHOPDOC_CODES);

/* Longest template text, bytes. */
#define SHOPDOC_MAX_TEMPLATE 262144
/* Longest name in a tag. */
#define SHOPDOC_MAX_NAME 40

#ifdef __cplusplus

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam_output.h"

namespace host::cam::shopdoc {

// Where a value or section comes from (see the list above).
enum class Scope { Page, Operation, Path, Tool, ToolOperation, Skipped };

// One piece of a template read: text as it stands, a value, a section or
// an inverted section (with what it holds).
struct Node {
    enum class Kind { Text, Value, Section, Inverted };
    Kind kind = Kind::Text;
    std::string text;  // Text
    int field = -1;    // Value, Section, Inverted: the name in the reader's table
    int line = 0;
    std::vector<Node> body;  // Section, Inverted
};

struct Template {
    std::vector<Node> nodes;
};

// Reads a template: 0 and the template, or SHOPDOC_ERR_BAD_TEMPLATE with
// the line (0 for the whole text) and reason in *line and *why; `out` is
// then empty. Changes nothing.
int read_template(std::string_view text, Template& out, int* line = nullptr, std::string* why = nullptr);

// The page of a template read over a document.
std::string render(const Template& page, const output::Document& document);

// The text with & < > " ' written as HTML entities.
std::string html_escape(std::string_view text);

// The template file named in the section of `key` of a template-key
// file's text (read by read_template_keys first): 0 and the name, or
// SHOPDOC_ERR_BAD_TEMPLATE_NAME with the reason. The key must be one of
// the text's.
int template_name_of_key(std::string_view keys_text, const std::string& key, std::string& name,
                         std::string* why = nullptr);

}  // namespace host::cam::shopdoc

#endif

#endif
