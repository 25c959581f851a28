// Inside the generation of drive paths (the C routines are in cam_path.h):
// the table of drive positions of running generations and the user-exit
// parameters that carry a record to a user routine. Both are services of
// the host, not model state: a position or a parameter lives while its
// maker holds it (a generation holds its own for the length of its run),
// and a reset of the host drops them all.
#ifndef HOST_APPS_MACHINING_CAM_GENERATE_H
#define HOST_APPS_MACHINING_CAM_GENERATE_H

namespace host::cam {

// The most drive positions one generation takes (purpose-6 fills
// included); one more fails it with CAM_ERR_BAD_DRIVE_POSITION.
inline constexpr int kMaxDrivePositions = 100000;
// The largest user-data area a routine may ask for at the start (bytes);
// more, or a negative size, fails the generation with
// CAM_ERR_BAD_DRIVE_POSITION.
inline constexpr int kMaxDriveUserData = 65536;

// A new drive position (zeroed, of no type) with a user-data area of
// `data_capacity` bytes (0 to kMaxDriveUserData) after the record: its
// data_capacity holds the capacity and its user_data_size the same as a
// double. Answers its id (never 0); CAM_DRPOS_ask_record finds it until
// drop_drive_position.
unsigned int new_drive_position(int data_capacity);
void drop_drive_position(unsigned int id);
// The live positions of the table (tests and reports).
int live_drive_positions();

// A user-exit parameter carrying `record` of `kind` (CAM_EXIT_*: its
// operation is `operation`, 0 for none; CAM_EXIT_ask_ptr_from_param
// answers the record until drop_exit_param); its size in bytes is the
// parameter length handed to the routine.
void* new_exit_param(void* record, int kind, unsigned int operation);
void drop_exit_param(void* param);
int exit_param_size();

// The UDOP_t of a user-defined operation's run (cam_operations.cpp): a
// record of the operation and the purpose that UDOP_ask_oper_of_kx_udop and
// UDOP_ask_purpose_of_kx_udop answer until drop_udop or a reset.
void* new_udop(unsigned int operation, int purpose);
void drop_udop(void* udop);
int live_udops();

// Scripted answers of an operation's host tests (tests only, through the
// test control): while one is set, the test answers the value as it is.
enum class OperAnswer { Generated, Edited, Output, SelfIpw, Type, Mode };
void script_oper_answer(unsigned int operation, OperAnswer which, int value);
void clear_oper_answers();

}  // namespace host::cam

#endif
