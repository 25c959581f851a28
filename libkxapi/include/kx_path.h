/* Tool-path events: a program that takes part in the host's generation of
 * a tool path (a drive-path routine, a user-defined operation) adds events
 * to that path: free texts, post-processor commands and linear or circular
 * motions. Each builder checks its arguments, builds one event of the
 * host's manufacturing library with a data block of the event's kind and
 * hands it to the output of the path; the host owns the event from then on
 * and events reach the path in the order of the calls.
 *
 * The builders make no initialisation check and no manufacturing entry
 * check: they work before KX_initialize and without a CAM session, given
 * the tool-path identifier of a live operation. An argument outside its
 * range, a null identifier, a null record, a null free text, a free text
 * longer than 131 characters or a command text longer than 79 answers
 * KX_PATH_ERR_BAD_ARGUMENT before anything is built. A host error while the
 * event is built or output frees what was made, takes the model back to
 * where it was and is the status; the model keeps no undo mark of a call.
 *
 * Command text: the last argument of every command builder. It is written
 * with the event (and the event's text flag set) only when it is not null
 * and holds something besides spaces (a tab counts as something); it is
 * copied whole, leading spaces included.
 *
 * Ranges below: "0 to 6" means at least 0 and at most 6; a byte flag
 * "0 or 1" takes exactly the values 0 and 1; a double "at least 0.0"
 * refuses negative values and NaN. */
#ifndef KX_PATH_H
#define KX_PATH_H

#include "kx_types.h"

/* An argument outside its range (the code has no message text). */
#define KX_PATH_ERR_BAD_ARGUMENT 1365001

KX_BEGIN_DECLS

/* The tool path an event goes to: the operation handle that the host
 * hands the user program (the pointer to the host's operation object). */
typedef void* tool_path_id;

/* Tool change. number1 at least 0, number2 any, selector 0 to 6; flag1,
 * flag2, flag3 and flag5 0 or 1, flag4 any. */
typedef struct tool_change_record_s {
    double value1;
    double value2;
    double value3;
    double value4;
    double value5;
    int number1;
    int number2;
    int selector;
    unsigned char flag1;
    unsigned char flag2;
    unsigned char flag3;
    unsigned char flag4;
    unsigned char flag5;
} tool_change_record;

/* Spindle on. Both values at least 0.0; name a text of at most 19
 * characters with its terminator; both modes 0 to 2; the flags 0 or 1. */
typedef struct spindle_on_record_s {
    double value1;
    double value2;
    char name[20];
    int mode1;
    int mode2;
    unsigned char flag1;
    unsigned char flag2;
    unsigned char flag3;
} spindle_on_record;

/* Rotation. mode1 0 to 4, mode2 0 to 3, mode3 0 to 2; the flags 0 or 1. */
typedef struct rotate_record_s {
    double value;
    int mode1;
    int mode2;
    int mode3;
    unsigned char flag1;
    unsigned char flag2;
} rotate_record;

/* Flushing of a wire machine. mode1 0 or 1, mode2 0 to 3, mode3 0 to 4;
 * flag1 any, flag2 and flag3 0 or 1. */
typedef struct flush_record_s {
    int mode1;
    int mode2;
    int mode3;
    unsigned char flag1;
    unsigned char flag2;
    unsigned char flag3;
} flush_record;

/* Cutter compensation. mode1 and mode2 0 to 3, mode3 0 to 2, both numbers
 * at least 0, the flags 0 or 1. */
typedef struct cutcom_record_s {
    int mode1;
    int mode2;
    int mode3;
    int number1;
    int number2;
    unsigned char flag1;
    unsigned char flag2;
} cutcom_record;

/* A straight motion: vector_a the tool's end point, vector_b the tool axis
 * there, value the feed rate, number1 the motion type. */
typedef struct linear_motion_record_s {
    double vector_a[3];
    double vector_b[3];
    double value;
    int number1;
    int number2;
} linear_motion_record;

/* A circular motion: vector_a the end point, vector_b the tool axis,
 * vector_c the arc's centre, vector_d its axis, value1 its radius, value3
 * the feed rate, number1 the motion type. vector_p and vector_q are the
 * caller's own: they are not passed on. */
typedef struct circular_motion_record_s {
    double vector_p[3];
    double vector_q[3];
    double vector_a[3];
    double vector_b[3];
    double vector_c[3];
    double vector_d[3];
    double value1;
    double value2;
    double value3;
    int number1;
    int number2;
    int number3;
    int number4;
} circular_motion_record;

/* Open and close a program's work on a path, by convention: the builders
 * neither need nor check them. init sets an undo mark and deletes it again
 * (the mark's status when it cannot be set); end does nothing. */
KXAPI int KX_PATH_init_tool_path(void);
KXAPI int KX_PATH_end_tool_path(void);

/* Free texts (at most 131 characters, not null): a text, a line for the
 * post-processor, a message for the operator. */
KXAPI int KX_PATH_create_text(tool_path_id path, const char* text);
KXAPI int KX_PATH_create_pprint(tool_path_id path, const char* text);
KXAPI int KX_PATH_create_opmessage(tool_path_id path, const char* text);

/* Commands with only a command text. */
KXAPI int KX_PATH_create_spindle_off(tool_path_id path, const char* command_text);
KXAPI int KX_PATH_create_coolant_off(tool_path_id path, const char* command_text);
KXAPI int KX_PATH_create_op_stop(tool_path_id path, const char* command_text);
KXAPI int KX_PATH_create_stop(tool_path_id path, const char* command_text);
KXAPI int KX_PATH_create_thread_wire(tool_path_id path, const char* command_text);
KXAPI int KX_PATH_create_cut_wire(tool_path_id path, const char* command_text);
KXAPI int KX_PATH_create_wire_guides(tool_path_id path, const char* command_text);

/* Commands with values. */
KXAPI int KX_PATH_create_origin(tool_path_id path, double x, double y, double z, const char* command_text);
/* number1 0 to 3. */
KXAPI int KX_PATH_create_seqno(tool_path_id path, int number1, int number2, int number3, int number4,
                               const char* command_text);
/* mode1 0 to 2, mode2 0 to 6, mode3 0 to 2, mode4 0 to 3, mode5 0 to 6; a
 * mode at the last value of its range is written as not given. */
KXAPI int KX_PATH_create_set_mode(tool_path_id path, int mode1, int mode2, int mode3, int mode4, int mode5,
                                  const char* command_text);
/* head 0 to 6. */
KXAPI int KX_PATH_create_select_head(tool_path_id path, int head, const char* command_text);
/* mode 0 to 3. */
KXAPI int KX_PATH_create_coolant_on(tool_path_id path, int mode, const char* command_text);
/* mode 0 (skip on) or 1 (skip off). */
KXAPI int KX_PATH_create_op_skip(tool_path_id path, int mode, const char* command_text);
/* value at least 0.0, mode 0 or 1. */
KXAPI int KX_PATH_create_dwell(tool_path_id path, double value, int mode, const char* command_text);
/* number at least 0. */
KXAPI int KX_PATH_create_auxfun(tool_path_id path, int number, const char* command_text);
KXAPI int KX_PATH_create_prefun(tool_path_id path, int number, const char* command_text);
/* mode1 0 to 3, mode2 0 to 6. */
KXAPI int KX_PATH_create_clamp(tool_path_id path, int mode1, int mode2, const char* command_text);
/* number at least 0. */
KXAPI int KX_PATH_create_tool_length_comp(tool_path_id path, int number, const char* command_text);
KXAPI int KX_PATH_create_tool_preselect(tool_path_id path, int number, const char* command_text);
/* mode 0 or 1. */
KXAPI int KX_PATH_create_flush_tank(tool_path_id path, int mode, const char* command_text);
KXAPI int KX_PATH_create_power(tool_path_id path, double value, const char* command_text);
KXAPI int KX_PATH_create_fedrat(tool_path_id path, double value, const char* command_text);
/* flag 0 or 1. */
KXAPI int KX_PATH_create_wire_angle(tool_path_id path, double value1, double value2, unsigned char flag,
                                    const char* command_text);
/* mode 0 to 3, number at least 0, the flags 0 or 1. */
KXAPI int KX_PATH_create_wire_cutcom(tool_path_id path, int mode, int number, unsigned char flag1, unsigned char flag2,
                                     const char* command_text);

/* Commands with a record of the caller (read only). */
KXAPI int KX_PATH_create_tool_change(tool_path_id path, const tool_change_record* record, const char* command_text);
KXAPI int KX_PATH_create_spindle_on(tool_path_id path, const spindle_on_record* record, const char* command_text);
KXAPI int KX_PATH_create_rotate(tool_path_id path, const rotate_record* record, const char* command_text);
KXAPI int KX_PATH_create_flush(tool_path_id path, const flush_record* record, const char* command_text);
KXAPI int KX_PATH_create_cutcom(tool_path_id path, const cutcom_record* record, const char* command_text);

/* Motions. */
KXAPI int KX_PATH_create_linear_motion(tool_path_id path, const linear_motion_record* record);
KXAPI int KX_PATH_create_circular_motion(tool_path_id path, const circular_motion_record* record);

KX_END_DECLS

#endif
