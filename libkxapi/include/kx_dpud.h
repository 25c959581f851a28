/* Drive-path user exits: the records a drive-path routine reads and fills
 * while the host generates an operation's tool path, and the work part's
 * file name (uc5000).
 *
 * The host calls a drive-path routine as
 *     void routine(char* param, int* retcode, int param_length)
 * with a user-exit parameter; KX_DPUD_ask_dpud gives the routine's record
 * (drive_path_user_data) from it. The purpose says why the routine is
 * called:
 *   4  the start: the routine may ask for a user-data area in every drive
 *      position (KX_DPUD_set_user_data_size);
 *   5  fill the next drive position, A (KX_DPUD_ask_drpos0); answer 1 in
 *      *retcode when there are no more;
 *   6  fill position C between B (before) and A (after) at the ratio
 *      (KX_DPUD_ask_drpos0 gives C, ask_drpos1 B, ask_drpos2 A);
 * a negative *retcode fails the generation.
 *
 * Both records are the host's, laid out as the host lays them out (the
 * offsets below); the routine reads and fills them in place. In the user
 * data record the operation is its tag and the drive positions are ids
 * into the host's table of the running generation: KX_DPUD_ask_drpos0/1/2
 * turn an id into its drive_path_position record, which the KX_DRPOS_
 * functions take. The user data of a position follows its record (at byte
 * 200), as many bytes as its user_data_size says, at most data_capacity.
 *
 * None of these functions checks initialisation or arms an error frame;
 * only KX_DPUD_ask_dpud, KX_DPUD_ask_drpos0/1/2 and uc5000 call the host.
 * A null record or output argument answers the code of its position
 * (1105004 for the first argument, 1105005 for the second ...).
 *
 * Valid C. */
#ifndef KX_DPUD_H
#define KX_DPUD_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* Codes of the drive-path records (no text in the interface's tables): a
 * function asked at a purpose that does not give its answer; no tool axis
 * (tool-axis option not 0); no projection vector (projection option not
 * 0). */
#define KX_DPUD_CODES(X)                  \
    X(KX_DPUD_ERR_WRONG_PURPOSE, 1375000) \
    X(KX_DPUD_ERR_NO_TOOL_AXIS, 1375001)  \
    X(KX_DPUD_ERR_NO_PROJECTION_VECTOR, 1375002)
#define KX_DPUD_CODE_CONSTANT(name, code) name = code,
enum kx_dpud_code { KX_DPUD_CODES(KX_DPUD_CODE_CONSTANT) };
#undef KX_DPUD_CODE_CONSTANT

/* Purposes. */
#define KX_DPUD_PURPOSE_START 4
#define KX_DPUD_PURPOSE_NEXT  5
#define KX_DPUD_PURPOSE_FILL  6

/* Types of drive positions. */
#define KX_DRPOS_CUT        1
#define KX_DRPOS_FIRST_CUT  2
#define KX_DRPOS_STEPOVER   10
#define KX_DRPOS_LOCAL_LIFT 50
#define KX_DRPOS_FINAL_LIFT 51

/* Id of a drive position in the host's table (0: none). */
typedef unsigned int drive_path_position_id;

/* The record of one call of a drive-path routine (offsets in bytes). */
typedef struct drive_path_user_data_s {
    int purpose;                    /*  0: 4, 5 or 6 (above) */
    int tool_axis_option;           /*  4: 0 when tool_axis is given */
    int proj_option;                /*  8: 0 when proj_vec is given */
    int reserved0;                  /* 12 */
    double tool_axis[3];            /* 16 */
    double proj_vec[3];             /* 40 */
    tag oper;                       /* 64: the operation */
    drive_path_position_id drpos_a; /* 68 */
    drive_path_position_id drpos_b; /* 72 */
    drive_path_position_id drpos_c; /* 76 */
    double ratio;                   /* 80 */
    int user_data_size;             /* 88: asked for by the routine at the start */
    int reserved1;                  /* 92 */
} drive_path_user_data;

/* A custom feed: its value and unit (1 and 2 are the host's units; 0
 * none). */
typedef struct drive_path_custom_feed_s {
    double value;
    int unit;
    int reserved;
} drive_path_custom_feed;

/* A drive position (offsets in bytes); its user data follows at 200. */
typedef struct drive_path_position_s {
    int data_capacity;                  /*   0: bytes of user data the host gave */
    int type;                           /*   4: KX_DRPOS_ types */
    double position[3];                 /*   8 */
    double reserved0[3];                /*  32 */
    double drive_direction[3];          /*  56 */
    double tool_axis[3];                /*  80 */
    double proj_vec[3];                 /* 104 */
    double reserved1[2];                /* 128 */
    logical zig_zag_dir;                /* 144 */
    unsigned char reserved2;            /* 145 */
    logical custom_feed_used;           /* 146 */
    unsigned char reserved3[5];         /* 147 */
    drive_path_custom_feed custom_feed; /* 152 */
    double reserved4[3];                /* 168 */
    double user_data_size;              /* 192: set by the host */
} drive_path_position;

/* ---- The user data record ------------------------------------------------ */

/* The record a user-exit parameter carries; 1105004 (output null) for a
 * parameter of no running exit. */
KXAPI int KX_DPUD_ask_dpud(char* param, drive_path_user_data** dpud);
KXAPI int KX_DPUD_ask_purpose(const drive_path_user_data* dpud, int* purpose);
KXAPI int KX_DPUD_ask_oper(const drive_path_user_data* dpud, tag* oper);
KXAPI int KX_DPUD_ask_taxis_option(const drive_path_user_data* dpud, int* option);
/* 1375001 (axis unchanged) when the tool-axis option is not 0. */
KXAPI int KX_DPUD_ask_tool_axis(const drive_path_user_data* dpud, double tool_axis[3]);
KXAPI int KX_DPUD_ask_proj_option(const drive_path_user_data* dpud, int* option);
/* 1375002 (vector unchanged) when the projection option is not 0. */
KXAPI int KX_DPUD_ask_proj_vec(const drive_path_user_data* dpud, double proj_vec[3]);
/* Purpose 4 only (else 1375000, nothing stored): the bytes of user data
 * each drive position is to have. */
KXAPI int KX_DPUD_set_user_data_size(drive_path_user_data* dpud, int size);
/* Purpose 5: position A; purpose 6: position C; else 1375000. A position
 * id that names no position of the host answers 1105004 (output null). */
KXAPI int KX_DPUD_ask_drpos0(const drive_path_user_data* dpud, drive_path_position** drpos);
/* Purpose 6: position B; else 1375000. */
KXAPI int KX_DPUD_ask_drpos1(const drive_path_user_data* dpud, drive_path_position** drpos);
/* Purpose 6: position A; else 1375000. */
KXAPI int KX_DPUD_ask_drpos2(const drive_path_user_data* dpud, drive_path_position** drpos);
/* Purpose 6: the ratio of C between B and A; else 1375000. */
KXAPI int KX_DPUD_ask_ratio(const drive_path_user_data* dpud, double* ratio);

/* ---- Drive positions ---------------------------------------------------- */

/* Type 1, 2 or 10, both logicals cleared, position and drive direction
 * copied. */
KXAPI int KX_DRPOS_create_cut(drive_path_position* drpos, const double position[3], const double direction[3]);
KXAPI int KX_DRPOS_create_first_cut(drive_path_position* drpos, const double position[3], const double direction[3]);
KXAPI int KX_DRPOS_create_stepover(drive_path_position* drpos, const double position[3], const double direction[3]);
/* Type 50 or 51, both logicals cleared; nothing else written. */
KXAPI int KX_DRPOS_create_local_lift(drive_path_position* drpos);
KXAPI int KX_DRPOS_create_final_lift(drive_path_position* drpos);
KXAPI int KX_DRPOS_ask_type(const drive_path_position* drpos, int* type);
KXAPI int KX_DRPOS_set_position(drive_path_position* drpos, const double position[3]);
KXAPI int KX_DRPOS_ask_position(const drive_path_position* drpos, double position[3]);
KXAPI int KX_DRPOS_set_tool_axis(drive_path_position* drpos, const double tool_axis[3]);
KXAPI int KX_DRPOS_ask_tool_axis(const drive_path_position* drpos, double tool_axis[3]);
KXAPI int KX_DRPOS_set_proj_vec(drive_path_position* drpos, const double proj_vec[3]);
KXAPI int KX_DRPOS_ask_proj_vec(const drive_path_position* drpos, double proj_vec[3]);
KXAPI int KX_DRPOS_set_drive_direction(drive_path_position* drpos, const double direction[3]);
KXAPI int KX_DRPOS_ask_drive_direction(const drive_path_position* drpos, double direction[3]);
/* Stored as 1 for a flag not 0, else 0; asked as 0 or 1. */
KXAPI int KX_DRPOS_set_zig_zag_dir(drive_path_position* drpos, int flag);
KXAPI int KX_DRPOS_ask_zig_zag_dir(const drive_path_position* drpos, int* flag);
/* In use when `use` is not 0; unit 1 and 2 as given, any other unit 0. */
KXAPI int KX_DRPOS_set_custom_feed(drive_path_position* drpos, int use, int unit, double feed);
KXAPI int KX_DRPOS_ask_custom_feed(const drive_path_position* drpos, int* use, int* unit, double* feed);
/* Copy N bytes into or out of the position's user data: N its
 * user_data_size truncated toward zero, at most its data_capacity (none
 * for a size not above 0). */
KXAPI int KX_DRPOS_set_user_data(drive_path_position* drpos, const void* data);
KXAPI int KX_DRPOS_ask_user_data(const drive_path_position* drpos, void* data);

/* ---- The work part's file name ------------------------------------------- */

/* Writes the work part's file name into `name` (room for the longest file
 * name: KX_PART_MAX_NAME_CHARS characters of kx_part.h and the terminator)
 * and answers 1; without a work part (or an initialised interface), or
 * when its name cannot be read, writes the empty text and answers 0. A
 * null name answers 0. */
KXAPI int uc5000(char* name);

KX_END_DECLS

#endif
