/* The post run: an operation's tool path turned into NC blocks by a post
 * object (mom_post.h).
 *
 * MOM_POST_run_path walks the events of the operation's path in order. For
 * each event it sets the post's mom_ variables below in the post's Tcl
 * interpreter and calls the post's Tcl procedure of the event; an event
 * whose procedure the post does not define is skipped. The procedures
 * write blocks through the definition's templates with MOM_do_template.
 *
 * The first run of a post object starts its program: it calls
 * MOM_start_of_program first and starts the output file afresh; later runs
 * add to it, and the sequence numbers and modal words go on from where the
 * previous run left them. MOM_POST_end_program calls MOM_end_of_program.
 * Each run calls MOM_start_of_path before the path's events and
 * MOM_end_of_path after them.
 *
 * Procedures by event:
 *   motion (kind 100)     MOM_rapid_move (motion type rapid),
 *                         MOM_circular_move (an arc), else MOM_linear_move
 *   205 MOM_tool_change        206 MOM_origin        207 MOM_sequence_number
 *   208 MOM_set_mode           209 MOM_select_head   210 MOM_cutcom
 *   211 MOM_spindle_rpm        212 MOM_spindle_off   213 MOM_coolant_on
 *   214 MOM_coolant_off        215 MOM_opstop        216 MOM_stop
 *   217 MOM_opskip_on          218 MOM_opskip_off    219 MOM_dwell
 *   220 MOM_command_220        221 MOM_auxfun        222 MOM_prefun
 *   223 MOM_clamp              224 MOM_length_compensation
 *   225 MOM_rotate             226 MOM_tool_preselect
 *   227 MOM_insert             228 MOM_pprint        229 MOM_operator_message
 *   230 MOM_command_230        231 MOM_thread_wire   232 MOM_cut_wire
 *   233 MOM_flush              234 MOM_flush_tank    235 MOM_power
 *   236 MOM_wire_guides        237 MOM_wire_angle    238 MOM_fedrat
 *   239 MOM_wire_cutcom
 *
 * Variables (numbers as their shortest text that reads back exactly):
 *   every event   mom_event_name (the procedure's name without "MOM_"),
 *                 mom_event_kind, mom_event_index (0-based in the path),
 *                 mom_event_text (the command text or free text, "" when
 *                 the event has none)
 *   every path    mom_operation_name, mom_path_event_count (set at the
 *                 start of the path), mom_output_units ("MM" or "INCH"),
 *                 mom_tool_diameter and mom_spindle_speed (the
 *                 operation's "diameter" and "spindle_rpm", own or
 *                 inherited, until its events set them)
 *   motion        mom_pos(0..2) the end point, mom_prev_pos(0..2) where
 *                 the motion starts (the end point for the path's first
 *                 motion), mom_tool_axis(0..2), mom_feed_rate (0 for a
 *                 rapid), mom_motion_type (RAPID, CUT, ENGAGE, RETRACT,
 *                 STEPOVER or UNKNOWN)
 *   arc           mom_pos_arc_center(0..2) the centre,
 *                 mom_arc_center_delta(0..2) the centre less the start,
 *                 mom_arc_axis(0..2), mom_arc_radius, mom_arc_direction
 *                 (CCLW when the arc turns counter-clockwise seen from the
 *                 tool axis, else CLW)
 *   tool change   mom_tool_number (number1), mom_tool_adjust_register
 *                 (number2), mom_tool_diameter (value1),
 *                 mom_tool_corner_radius (value2), mom_tool_name (the
 *                 command text)
 *   spindle on    mom_spindle_speed, mom_spindle_mode (mode1),
 *                 mom_spindle_direction (CLW, CCLW or NONE by mode2),
 *                 mom_spindle_status ON (spindle off: OFF)
 *   coolant on    mom_coolant_mode (FLOOD, MIST, THRU, TAP),
 *                 mom_coolant_status ON (coolant off: OFF)
 *   dwell         mom_dwell, mom_dwell_unit (SECONDS or REVOLUTIONS)
 *   auxfun, prefun, length compensation, tool preselect
 *                 mom_auxfun, mom_prefun, mom_length_comp_register,
 *                 mom_next_tool_number
 *   fedrat        mom_feed_rate
 * The values of one event stay set until an event sets them again.
 *
 * Tcl commands a post's procedures call:
 *   MOM_do_template <block>   writes the block of that name: the value of
 *                             each of its words is read from the Tcl
 *                             variable that mom_source(<address>) names
 *                             (e.g. "mom_pos(0)"); a word without a source,
 *                             whose variable does not exist or is "" has
 *                             no value. Formatted by the address formats,
 *                             modal words left out when unchanged,
 *                             sequence numbers rising by the set step
 *                             (mom_post_def.h, BlockWriter). A value that
 *                             is no number, or a block that cannot be
 *                             written, is a Tcl error.
 *   MOM_output_literal <text> writes the text as a line of its own.
 *   MOM_force_modal           the next block writes its modal words
 *                             whatever they were.
 *
 * Units: the path's lengths are in the units of the post's part
 * (PART_ask_units: PART_UNITS_MM or PART_UNITS_INCH); a post in the other units
 * (MOM_UNITS_*) gets every length scaled: positions, arc centres and
 * radii, feeds (per minute) and the tool's diameter and corner radius
 * (1/25.4 for a millimetre part posted in inches, 25.4 the other way).
 * Speeds, dwells and the values of user-defined events are passed as they
 * are.
 *
 * Operation runs (run_operation, the output of programs): the operation's
 * events in posting order (CAM_OPER_ask_post_events: its start set's
 * user-defined events, its path, its end set's) between
 * MOM_start_of_path and MOM_end_of_path. A user-defined event calls the
 * post's procedure "MOM_<event name>" (skipped when the post does not
 * define it) with mom_event_name set to the event's name and one variable
 * mom_<parameter name> per parameter that is on: integers and booleans as
 * integers, doubles as numbers, strings and options as their text, points
 * and vectors as the elements (0..2). A tool change the output asks for
 * (ToolCall) is posted as a path's tool change (MOM_tool_change, its
 * variables as above, mom_event_index -1) after the start set's events and
 * before the path's first event.
 *
 * The run's output goes to the post's output file when the whole run has
 * succeeded; a run that fails writes nothing, and the post's sequence
 * number and modal words are left as they were before it.
 *
 * Errors: those of post_parts (HOST_ERR_NULL_ARGUMENT, HOST_ERR_WRONG_CLASS),
 * of OPR_ask_output_context for `oper` (no operation), POST_ERR_EVENT_FAILED
 * (a post procedure raised a Tcl error: its message is the error's text),
 * POST_ERR_OUTPUT (the output file cannot be written).
 */
#ifndef HOST_APPS_MACHINING_MOM_POST_RUN_H
#define HOST_APPS_MACHINING_MOM_POST_RUN_H

#include "host/base/services/codes.h"

#define HOST_MACHINING_POST_RUN_CODES(X)                                              \
    X(POST_ERR_EVENT_FAILED, 1340110, "The post's event procedure reported an error") \
    X(POST_ERR_OUTPUT, 1340111, "The post's output file cannot be written")
HOST_CODE_CONSTANTS(HOST_MACHINING_POST_RUN_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Posts the tool path of the operation `oper` (by pointer) through the post
 * object `mom`. */
void MOM_POST_run_path(void* mom, const void* oper);
/* Ends the program of the post object: calls MOM_end_of_program (when the
 * post defines it) and adds its blocks to the output file. */
void MOM_POST_end_program(void* mom);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

#include "host/apps/machining/mom_post.h"

namespace host::cam::mom {

// The sample milling post's event file, in the template directory.
inline constexpr const char* kSamplePostEvents = "mill_3_axis.tcl";
std::string sample_post_events_file();

// The run over the parts of a post (the C routines above after their
// look-up), raising on behalf of `call`.
void run_path(const Call& call, PostParts& parts, unsigned int operation);
void end_program(const Call& call, PostParts& parts);

// A tool change that an operation run posts before the operation's path.
struct ToolCall {
    int number = 1;          // mom_tool_number
    int adjust = 0;          // mom_tool_adjust_register
    double diameter = 0;     // in the part's units (scaled as the path)
    double corner_radius = 0;
    std::string name;        // mom_tool_name
};
// Posts one operation as above (tool null: no tool change of the run's).
void run_operation(const Call& call, PostParts& parts, unsigned int operation, const ToolCall* tool);
// The factor from the part's units to the post's.
double units_scale(const Call& call, const PostParts& parts);

}  // namespace host::cam::mom
#endif

#endif
