/* The post-processor's event definitions: the user-defined events a post
 * knows, their categories and their parameters, read from a definition
 * file of the host's own; and the category of an operation that decides
 * which events it takes.
 *
 * A session holds its definitions (CAM_session_ask_ude_defs): a new
 * session loads the shipped file cam_events.def of the template directory
 * (cam_session.h, template_directory) and keeps its path; a part reopened
 * takes the file its session had when it was saved (section "CAMU"), the
 * shipped one when the part names none.
 *
 * Definition text: lines; '#' begins a comment to the end of the line;
 * blank lines are skipped; words are separated by blanks; a value may be
 * written in double quotes (no escapes).
 *
 *     EVENT <name>                       begins an event
 *       CATEGORY <integer> ...           (optional, once) its categories:
 *                                        32-bit integers, 1 to 32 of them
 *       PARAM <name> <letter> [clauses]  a parameter, in the event's order
 *     END                                ends the event
 *
 * Letters: i integer (32-bit), d double (finite), s string (at most 132
 * characters), b boolean, o option (a string that is one of its choices),
 * p point (three doubles), v vector (three doubles). Clauses, each at
 * most once, in any order:
 *     DEFAULT <value>        i: an integer; d: a number; s, o: a text; b: 0
 *                            or 1; p, v: three numbers. Without it: 0, 0.0,
 *                            "", 0, the first choice, (0, 0, 0).
 *     OPTIONAL ON|OFF        the parameter is optional, switched on or off
 *                            to begin with (others are always on)
 *     CHOICES <text> ...     an option's choices (1 to 64, each once);
 *                            an option must have them, others not; it
 *                            takes the rest of the line
 * Names (events, parameters) are 1 to 63 characters of letters, digits,
 * '_' and '-'; an event name is unique in a file and a parameter name in
 * its event, and no parameter is called "tl_axis_flag" (the name the
 * system events show for the state of their "tl_axis_i"). A file holds at
 * most 1,024 events, an event at most 64 parameters; a text is at most
 * 262,144 bytes.
 *
 * The events "Goto", "From" and "GoHome" have a fixed form when a file
 * defines them: "Goto" 10 parameters, "From" and "GoHome" 7, of which parameter 0 is the event's own (not
 * shown to the user) and one is an optional double "tl_axis_i". Anything
 * else does not parse: CAM_ERR_BAD_UDE_DEFS with the line and why.
 *
 * Categories of operations (CAM_OPER_ask_ude_category): by the subtype of
 * the operation's template, as the operation's type number (cam.h):
 * milling and user-defined subtypes 2, hole making 5; another subtype by
 * the class: LMCOP_c 3, WEMCOP_c 4, the others 2. An event is for an
 * object when the object is no operation, the event has no categories,
 * or one of them is the operation's, 0 (every operation) or 2 while the
 * operation's is 5 (milling events serve hole making).
 */
#ifndef HOST_APPS_MACHINING_CAM_UDE_DEFS_H
#define HOST_APPS_MACHINING_CAM_UDE_DEFS_H

#include "host/apps/machining/cam.h"
#include "host/base/services/codes.h"

/* Codes of events and their definitions. */
#define HOST_MACHINING_UDE_CODES(X)                                                                 \
    X(CAM_ERR_UDE_NO_PARAM, 1335007, "The parameter is not one of the event's")                     \
    X(CAM_ERR_BAD_UDE_DEFS, 1340030, "The event definitions do not parse")                          \
    X(CAM_ERR_UDE_NOT_DEFINED, 1340031, "The event is not in the post-processor's definitions")     \
    X(CAM_ERR_UDE_WRONG_TYPE, 1340032, "The event parameter is of another type")                    \
    X(CAM_ERR_UDE_BAD_CHOICE, 1340033, "The value is none of the option's choices")                 \
    X(CAM_ERR_UDE_BAD_VALUE, 1340034, "The event parameter cannot take the value")
HOST_CODE_CONSTANTS(HOST_MACHINING_UDE_CODES);

/* Categories of operations. */
#define CAM_UDE_CATEGORY_ANY 0
#define CAM_UDE_CATEGORY_MILL 2
#define CAM_UDE_CATEGORY_LATHE 3
#define CAM_UDE_CATEGORY_WEDM 4
#define CAM_UDE_CATEGORY_HOLE_MAKING 5

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A session's event definitions (owned by the host; valid for the life of
 * the process). */
typedef struct MOM_POST_ude_defs_s* MOM_POST_ude_defs_t;

/* The definitions of a session; NULL for a null session or a handle of no
 * session. The first call on a session that has none (a part saved
 * without them) loads the shipped file; raises CAM_ERR_NO_TEMPLATE_FILE /
 * CAM_ERR_BAD_UDE_DEFS when it cannot be read. */
MOM_POST_ude_defs_t CAM_session_ask_ude_defs(CAM_session_t session);
/* The event routines below (and those of mom_post_queries.h) take as
 * `defs` either a session's definitions or a post object (mom_post.h,
 * passed as the handle): a post answers with the definitions of the
 * session it was made in, the work session's when that part has no
 * session any more. */
/* The event names of the definitions in file order: their count, and
 * *names an array of them that the definitions own (do not free). Raises
 * HOST_ERR_NULL_ARGUMENT, HOST_ERR_BAD_ARGUMENT (a handle of no
 * definitions nor post), CAM_ERR_NO_SESSION (a post, no session left). */
int MOM_POST__ask_all_ude_names(MOM_POST_ude_defs_t defs, const char* const** names);
/* The categories of an event name: their count (0 for an event without
 * categories or a name the definitions lack) and *categories an array the
 * definitions own (NULL for none). Raises as above. */
int MOM_POST__ask_ude_ctgys(MOM_POST_ude_defs_t defs, const char* name, const int** categories);
/* 1 for the name of a system event: exactly "Goto", "From", "GoHome"
 * (the events with a fixed form) or one of the markers "From_Marker",
 * "Start_Marker", "Approach_Marker", "Return_Marker", "GoHome_Marker"
 * (where the post places the start and end of a path); else 0 (null
 * included). */
int PATH_ude_is_system_event_name(const char* name);
/* The category of an operation (by pointer). Raises
 * HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG, HOST_ERR_WRONG_CLASS (no
 * operation). */
int CAM_OPER_ask_ude_category(const void* oper);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam_classes.h"

namespace host::cam {

inline constexpr std::size_t kMaxUdeText = 262144;
inline constexpr std::size_t kMaxUdeEvents = 1024;
inline constexpr std::size_t kMaxUdeParams = 64;
inline constexpr std::size_t kMaxUdeCategories = 32;
inline constexpr std::size_t kMaxUdeChoices = 64;
inline constexpr std::size_t kMaxUdeName = 63;
inline constexpr std::size_t kMaxUdeString = 132;
// The parameter a system event shows for the state of its "tl_axis_i".
inline constexpr const char* kToolAxisFlag = "tl_axis_flag";
inline constexpr const char* kToolAxisParam = "tl_axis_i";
// The marker events, which are system events too.
inline constexpr const char* kUdeMarkerNames[] = {"From_Marker", "Start_Marker", "Approach_Marker", "Return_Marker",
                                                  "GoHome_Marker"};
// The shipped definition file, in the template directory.
inline constexpr const char* kShippedUdeFile = "cam_events.def";

// A parameter's value (the fields of its letter are used).
struct UdeValue {
    std::int64_t i = 0;  // i, b
    double d = 0;        // d
    std::string s;       // s, o
    std::array<double, 3> xyz{};  // p, v
    bool operator==(const UdeValue&) const = default;
};

struct UdeParamDef {
    std::string name;
    char letter = 'i';
    bool optional = false;
    bool on = true;  // an optional parameter's state to begin with
    UdeValue value;  // the default
    std::vector<std::string> choices;
};

struct UdeDef {
    std::string name;
    std::vector<int> categories;
    std::vector<UdeParamDef> params;
};

struct UdeDefinitions {
    std::string file;  // where they were read from
    std::vector<UdeDef> events;
    std::vector<const char*> names;  // the events' names, for the post
    const UdeDef* find(std::string_view name) const;
};

// Reads definition text: 0 and the events, or CAM_ERR_BAD_UDE_DEFS with
// the reason (line number and what is wrong) in *why; `out` is left empty
// then. Never raises.
int read_ude_definitions(std::string_view text, std::vector<UdeDef>& out, std::string* why = nullptr);
// The number of parameters a system event has (10 or 7), 0 for another
// name.
std::size_t system_event_params(std::string_view name);
// True for a value the letter takes (choices for an option).
bool ude_value_fits(const UdeParamDef& def, const UdeValue& value);
// True for a name an event or parameter may have.
bool ude_name_valid(std::string_view name);
// Null when an event of the name may have the parameters (the fixed form
// of a system event; names unique, none "tl_axis_flag"), else why not.
const char* ude_form_problem(std::string_view name, const std::vector<UdeParamDef>& params);

// The definitions of a file (read once per process and kept; later calls
// answer the same object); raises on behalf of `call`
// CAM_ERR_NO_TEMPLATE_FILE, CAM_ERR_BAD_UDE_DEFS.
const UdeDefinitions& load_ude_definitions(const Call& call, const std::string& path);
// The definitions of a handle, null for a pointer of none.
const UdeDefinitions* ude_definitions_of(const void* handle);
// The definitions of a part's session (its file, else the shipped one);
// raises as load_ude_definitions.
const UdeDefinitions& session_ude_definitions(const Call& call, tag_t part);
// The definitions the event queries take from their first argument: a
// definitions handle (CAM_session_ask_ude_defs), or a post object
// (mom_post.h, MOM_is_post: the pointer is looked up, never read) for the
// definitions of the session the post was made in, the work session's
// when that part has no session any more. Raises HOST_ERR_NULL_ARGUMENT,
// HOST_ERR_BAD_ARGUMENT (a pointer of neither), CAM_ERR_NO_SESSION and
// the loading codes.
const UdeDefinitions& event_definitions(const Call& call, const void* handle);
// The definition file a part's session uses: "" for the shipped one.
std::string ude_definition_file(tag_t part);
void set_ude_definition_file(tag_t part, const std::string& path);
// The shipped file's path.
std::string shipped_ude_file();

}  // namespace host::cam
#endif

#endif
