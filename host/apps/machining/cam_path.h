/* Tool paths of the manufacturing library: the allocator of its blocks,
 * events and their data blocks, the tool path of an operation with its
 * output, the reading of a path's motions, and the generation of a path by
 * a drive-path user exit.
 *
 * Allocator. CMEM_private_alloc_persistent gives a block of `size` bytes
 * (size >= 1; its bytes are zero) counted in the library's pool
 * `pool` (1 to 15; 1 is the persistent pool); `line` and `module` name the
 * caller for the host's report of blocks left behind. Blocks come from the
 * host's memory service (host/base/services/memory.h), so that they count
 * among its live blocks. CMEM_private_delete_object frees a block of the
 * allocator or of the library's lists (OPT_ask_types ...); NULL does
 * nothing; anything else raises HOST_ERR_BAD_ARGUMENT, and so do an
 * event that a path holds and its data block. The allocator raises
 * HOST_ERR_BAD_ARGUMENT for a size < 1 or a pool out of range.
 *
 * Events. An event is a block of the allocator (CEVENT_create_event) with
 * a kind and a data block (CEVENT_set_event). Kinds: 100 motion; 205 to
 * 239 post-processor commands and texts (220 and 230 included: the host
 * knows them though no interface builds them). Data blocks are blocks of
 * the allocator, of at least the kind's size (CEVENT_kind_size). Until it
 * is output, an event and its data belong to whoever made them: free each
 * with CMEM_private_delete_object (freeing the data block parts it from
 * its event, which is then without data; a data block belongs to one event
 * at most). MF_output_event appends the event to
 * the tool path of its output target; from then on the path owns the event
 * and its data block (they are freed when the path lets go of them: a path
 * deleted or undone past them).
 *
 * Motion blocks (kind 100, 328 bytes) are read in one form, by every
 * reader of paths:
 *   56  vector_a  3 doubles: the tool's end point
 *   80  vector_b  3 doubles: the tool axis at the end point
 *   104 vector_c  3 doubles: an arc's centre (zero for a line)
 *   128 vector_d  3 doubles: an arc's axis (zero for a line); the arc
 *                 turns counter-clockwise about it from the previous end
 *                 point to vector_a
 *   152 value1    double: an arc's radius (0 for a line)
 *   168 feed      double: the feed rate (0 for rapid motion)
 *   176 number1   int: the motion type, CAM_MOTION_* below
 *   201 byte      1 for a motion the host takes (every built motion)
 * Readers take the events of kind 100 whose byte 201 is not 0. A motion
 * whose vector_d is zero is a line; the first motion of a path starts
 * where it ends (it has no length).
 *
 * Paths. Each operation (OPR_c and beneath) has one tool path: its events
 * in the order of output. Paths are saved with the part (section "CAMP")
 * and rolled back by undo with the model.
 */
#ifndef HOST_APPS_MACHINING_CAM_PATH_H
#define HOST_APPS_MACHINING_CAM_PATH_H

#include <stddef.h>

#include "host/base/services/codes.h"

/* Codes of the generation of paths. */
#define HOST_MACHINING_PATH_CODES(X)                                                              \
    X(CAM_ERR_NOT_USER_DEFINED, 1340006, "The operation's method is not a user-defined drive path") \
    X(CAM_ERR_DRIVE_PATH_FAILED, 1340007, "The drive-path routine reported a failure")            \
    X(CAM_ERR_BAD_DRIVE_POSITION, 1340008, "The drive-path routine gave a position it cannot take")  \
    X(CAM_ERR_USER_OPERATION_FAILED, 1340009, "The user-defined operation's routine reported a failure")
HOST_CODE_CONSTANTS(HOST_MACHINING_PATH_CODES);

/* Motion types (number1 of a motion block). */
#define CAM_MOTION_RAPID    1
#define CAM_MOTION_CUT      2
#define CAM_MOTION_ENGAGE   3
#define CAM_MOTION_RETRACT  4
#define CAM_MOTION_STEPOVER 5
/* Masks of motion types for the readers: bit (1 << type). */
#define CAM_MOTION_MASK(type) (1 << (type))
#define CAM_MOTION_ALL 0x3E

/* Event kinds. */
#define CEVENT_KIND_MOTION 100
#define CEVENT_KIND_FIRST_COMMAND 205
#define CEVENT_KIND_LAST_COMMAND 239

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Allocator ----------------------------------------------------------- */

void* CMEM_private_alloc_persistent(int pool, size_t size, int line, const char* module);
/* (Declared in cam.h: void CMEM_private_delete_object(void* block, int line,
 * const char* module).) */
/* The live blocks of the allocator's pools, all pools (tests and reports). */
long CMEM_ask_live_blocks(void);

/* ---- Events -------------------------------------------------------------- */

typedef struct CEVENT_s* CEVENT_t;

/* A new event, with no kind and no data. */
CEVENT_t CEVENT_create_event(void);
/* Gives the event its kind and data block (a block of the allocator of at
 * least CEVENT_kind_size(kind) bytes). Raises HOST_ERR_NULL_ARGUMENT,
 * HOST_ERR_BAD_ARGUMENT (an unknown kind, a block too small or not of the
 * allocator), HOST_ERR_DEAD_TAG (no live event). */
void CEVENT_set_event(CEVENT_t event, int kind, void* data);
/* The event's data block when the event is of `kind`; raises
 * HOST_ERR_BAD_ARGUMENT for an event of another kind or without data. */
void* CEVENT_ask_data(CEVENT_t event, int kind);
/* The event's kind, 0 before CEVENT_set_event. */
int CEVENT_ask_kind(CEVENT_t event);
/* The data size of a kind, 0 for an unknown kind. */
int CEVENT_kind_size(int kind);
/* Clears the event's data block (its kind's size) and sets the kind's
 * defaults: for a motion the tool axis (0, 0, 1) and byte 201 = 1, for the
 * other kinds none. Raises as CEVENT_ask_data, and HOST_ERR_BAD_ARGUMENT
 * for an event a path holds (CEVENT_set_event too). */
void MCE_init_event(CEVENT_t event);

/* ---- Output ---------------------------------------------------------------- */

/* The output context of an operation: where its events go. */
typedef struct MF_output_context_s {
    void* target;            /* the output target (MF_output_event) */
    unsigned int operation;  /* the operation's tag */
    int reserved;
} MF_output_context_t;

/* The output context of an operation (by pointer). Raises
 * HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG (no live object),
 * HOST_ERR_WRONG_CLASS (no operation). Changes nothing. */
void OPR_ask_output_context(void* operation, MF_output_context_t* context);
/* Appends the event (with its kind and data set) to the path of the
 * target; the path owns it from then on. Raises HOST_ERR_NULL_ARGUMENT,
 * HOST_ERR_BAD_ARGUMENT (an event without kind or data, or one a path
 * holds already), HOST_ERR_DEAD_TAG (a target of no live operation). On a
 * raise the event stays the caller's. */
void MF_output_event(CEVENT_t event, void* target);

/* ---- Reading paths ------------------------------------------------------- */

/* The number of events of an operation's path (by tag), 0 for none. Raises
 * HOST_ERR_DEAD_TAG / HOST_ERR_WRONG_CLASS for a tag of no operation. */
int CAM_PATH_ask_event_count(unsigned int operation);
/* The event at `index` (0-based): its kind, its data (the path's block,
 * valid while the path holds it) and the kind's size. Raises as above and
 * HOST_ERR_BAD_ARGUMENT for an index out of range. */
void CAM_PATH_ask_event(unsigned int operation, int index, int* kind, const void** data, int* size);

/* A point of a path: the end of a motion. */
typedef struct CAM_path_point_s {
    double point[3];
    double axis[3];
    double feed;
    int motion_type;
    int event_index;
} CAM_path_point_t;
/* The ends of the path's motions, in order: *count and a block of *count
 * points (SM_free; NULL for none). */
void CAM_PATH_ask_points(unsigned int operation, int* count, CAM_path_point_t** points);
/* The length of the path's motions whose types are in `mask`
 * (CAM_MOTION_MASK): lines and arcs measured from the previous motion's
 * end. */
double CAM_PATH_ask_length(unsigned int operation, int mask);
/* The box (min x, y, z, max x, y, z) of the path's motions whose types are
 * in `mask`: of each such motion, its start, its end and, for an arc, its
 * extreme points. Answers 0 when no motion is in the mask (box not
 * written), else 1. */
int CAM_PATH_ask_box(unsigned int operation, int mask, double box[6]);
/* Empties an operation's path (recorded for undo). */
void CAM_PATH_delete(unsigned int operation);

/* ---- Drive-path user exits ----------------------------------------------- */

/* The record of a drive-path user exit's call (offsets in bytes). */
typedef struct CAM_dpud_s {
    int purpose;               /*  0: CAM_DPUD_START, _NEXT, _FILL */
    int taxis_option;          /*  4: 0 when tool_axis is given */
    int proj_option;           /*  8: 0 when proj_vec is given */
    int reserved0;             /* 12 */
    double tool_axis[3];       /* 16 */
    double proj_vec[3];        /* 40 */
    unsigned int operation;    /* 64: the operation's tag */
    unsigned int drpos_a;      /* 68: position ids (CAM_DRPOS_ask_record) */
    unsigned int drpos_b;      /* 72 */
    unsigned int drpos_c;      /* 76 */
    double ratio;              /* 80 */
    int user_data_size;        /* 88: set by the routine at the start */
    int reserved1;             /* 92 */
} CAM_dpud_t;

/* Purposes. */
#define CAM_DPUD_START 4 /* the first call: the routine may ask for user data */
#define CAM_DPUD_NEXT  5 /* fill the next drive position, A */
#define CAM_DPUD_FILL  6 /* fill C between B (before) and A (after) at ratio */

/* A drive position (offsets in bytes); the user data follows the record,
 * data_capacity bytes of it. */
typedef struct CAM_drpos_s {
    int data_capacity;            /*   0: bytes of user data the host gave */
    int type;                     /*   4: CAM_DRPOS_* */
    double position[3];           /*   8 */
    double reserved0[3];          /*  32 */
    double drive_direction[3];    /*  56 */
    double tool_axis[3];          /*  80 */
    double proj_vec[3];           /* 104 */
    double reserved1[2];          /* 128 */
    unsigned char zig_zag;        /* 144 */
    unsigned char reserved2;      /* 145 */
    unsigned char custom_feed;    /* 146 */
    unsigned char reserved3[5];   /* 147 */
    double feed_value;            /* 152 */
    int feed_unit;                /* 160 */
    int reserved4;                /* 164 */
    double reserved5[3];          /* 168 */
    double user_data_size;        /* 192: set by the host */
    /* 200: the user data */
} CAM_drpos_t;

#define CAM_DRPOS_CUT         1
#define CAM_DRPOS_FIRST_CUT   2
#define CAM_DRPOS_STEPOVER    10
#define CAM_DRPOS_LOCAL_LIFT  50
#define CAM_DRPOS_FINAL_LIFT  51

/* What a user-exit parameter carries: the record of a drive-path
 * generation (CAM_dpud_t), the UDOP_t of a user-defined operation's run,
 * an operation itself, or a mould object (cam_mould.h) that the exit
 * drives with commands. */
#define CAM_EXIT_DRIVE_PATH 1
#define CAM_EXIT_USER_OPERATION 2
#define CAM_EXIT_OPERATION 3
#define CAM_EXIT_MOULD 4

/* The pointer a user-exit parameter carries (the record of the exit's
 * call), NULL for a null parameter or one the host did not make. Never
 * raises. */
void* CAM_EXIT_ask_ptr_from_param(void* param);
/* The kind (CAM_EXIT_*) of what a parameter carries, 0 for a null
 * parameter or one the host did not make. Never raises. */
int CAM_EXIT_ask_kind_of_param(void* param);
/* The operation (by pointer) of the run a parameter belongs to: the one a
 * drive path is generated for, a user-defined operation's own, or the
 * operation the parameter carries; kept by the host when the parameter is
 * made, whatever the routine writes into its record. NULL for none. Never
 * raises. */
void* CAM_EXIT_ask_oper_of_param(void* param);
/* The drive position of an id of a running generation, NULL for none.
 * Never raises. */
CAM_drpos_t* CAM_DRPOS_ask_record(unsigned int id);

/* Generates the path of an operation (by tag) whose method is a
 * user-defined drive path: its parameters (TEXT "drive_method"
 * "user_defined", TEXT "drive_library", TEXT "drive_entry", REAL
 * "drive_step", REAL "clearance_plane", REAL "feed_cut", REAL
 * "feed_engage", REAL "feed_rapid", REAL "spindle_rpm" (for feeds per
 * revolution), REAL "tool_axis_i"/"_j"/"_k", REAL
 * "proj_vec_i"/"_j"/"_k", INT "proj_option") name the routine and how
 * positions become motions. The routine is called through the user-exit
 * runner as
 *     void entry(char* param, int* retcode, int param_length)
 * with param a user-exit parameter (CAM_EXIT_ask_ptr_from_param gives the
 * CAM_dpud_t): first with CAM_DPUD_START, then CAM_DPUD_NEXT until it sets
 * *retcode to 1 (done), and CAM_DPUD_FILL between two positions further
 * apart than drive_step (> 0) at ratios k/n, n = ceil(distance / step).
 * A negative *retcode fails the generation (CAM_ERR_DRIVE_PATH_FAILED).
 * The operation's path is replaced by the motions of the positions; on a
 * raise (the runner's codes 3145001 to 3145003 included) the path stays
 * as it was. Raises HOST_ERR_DEAD_TAG / HOST_ERR_WRONG_CLASS,
 * CAM_ERR_NOT_USER_DEFINED. A user-defined operation (a non-empty TEXT
 * "user_exit") runs its own routine instead, and a milling or drilling
 * operation the generator of its type (cam.h, "Operations"). With part
 * geometry, the positions are projected onto the part's faces along the
 * projection vector; a position that misses is lifted
 * (cam_generate.cpp). */
void CAM_OPER_generate_path(unsigned int operation);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
