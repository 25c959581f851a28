// Test control of the manufacturing library: parameter values of
// manufacturing objects (which no host routine sets yet), operations' part
// bodies, self-IPW flags and scripted test answers, and the records
// of drive-path user exits made outside a generation, so that tests can
// hand them to the interface directly. Tests only.
#ifndef HOST_CONTROL_MACHINING_H
#define HOST_CONTROL_MACHINING_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/apps/machining/cam_generate.h"

namespace host::control {

// Sets a parameter of a manufacturing object (a TEXT, REAL or INT value
// named `name`, added when the object has none of that name, else
// replaced with its kind). Recorded for undo, saved with the part. Raises
// HOST_ERR_DEAD_TAG for a tag of no live manufacturing object,
// HOST_ERR_BAD_ARGUMENT for an empty name.
void set_cam_param_text(unsigned int object, const std::string& name, const std::string& value);
void set_cam_param_real(unsigned int object, const std::string& name, double value);
void set_cam_param_int(unsigned int object, const std::string& name, std::int64_t value);

// A drive position of the host's table (zeroed, with a user-data area of
// `data_capacity` bytes, 0 to 65536): its id, which CAM_DRPOS_ask_record
// turns into the record until drop_drive_position or a reset.
unsigned int make_drive_position(int data_capacity);
void drop_drive_position(unsigned int id);
// The drive positions alive (a generation leaves none behind).
int live_drive_positions();

// A user-exit parameter carrying `record` of `kind` (CAM_EXIT_*, cam_path.h)
// for the run of `operation` (a tag, 0 for none): CAM_EXIT_ask_ptr_from_param
// answers the record until drop_exit_param or a reset.
void* make_exit_param(void* record, int kind, unsigned int operation);
void drop_exit_param(void* param);

// An operation's part bodies (body objects of the kernel: the solids its
// gouge check measures; they replace the ones it had) and its self-IPW
// flag, until the operation's geometry gives them. Recorded for undo, saved
// with the part. Raise HOST_ERR_DEAD_TAG for a tag of no live operation,
// HOST_ERR_BAD_ARGUMENT for a tag that is no live body.
void set_oper_part_bodies(unsigned int operation, const std::vector<unsigned int>& bodies);
void set_oper_self_ipw(unsigned int operation, bool has_self_ipw);

// Scripts what one of an operation's host tests answers (OPR_is_generated,
// OPR_ask_type ...), whatever its state: values the host would not give
// (2, -1 ...) included. Kept until clear_oper_answers or a reset; not
// model state.
using OperAnswer = host::cam::OperAnswer;
void script_oper_answer(unsigned int operation, OperAnswer which, int value);
void clear_oper_answers();

// A UDOP_t of a user-defined operation's run, made outside a run (for
// calling the interface's functions on it directly): its operation and
// purpose as given. Until drop_udop or a reset.
void* make_udop(unsigned int operation, int purpose);
void drop_udop(void* udop);
int live_udops();

// The machining libraries (cam_library.h) made again from the tables of
// `directory` ("" for KX_CAM_LIBRARY_DIR, else the shipped templates'):
// answers what went wrong reading them ("" for nothing; a table that fails
// leaves its library empty). Result sets and library objects made before
// stay as they are.
std::string reload_cam_libraries(const std::string& directory);
// A library record's attribute set to a value written as in a table ("":
// the record no longer sets it), so that updates from the library can be
// seen; raises CAM_ERR_NO_LIBRARY_ENTRY, CAM_ERR_UNKNOWN_ATTRIBUTE,
// HOST_ERR_BAD_ARGUMENT (no library of that class name, a value that is no
// value of the attribute's type). Kept until the libraries are reloaded.
void set_cam_library_value(const std::string& library, const std::string& libref, const std::string& attribute,
                           const std::string& value);
// A library record taken away (CAM_ERR_NO_LIBRARY_ENTRY for none).
void remove_cam_library_record(const std::string& library, const std::string& libref);

}  // namespace host::control

#endif
