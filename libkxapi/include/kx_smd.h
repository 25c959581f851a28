/* Sheet-metal design: a module of its own inside the interface. A program
 * switches it on with KX_SMD_initialize after KX_initialize and off with
 * KX_SMD_terminate; while it is off its functions refuse with 1465001 (but
 * for the flat-pattern preferences and the representation switch). Beside
 * the module state: the sheet-metal preferences of the work part, the
 * standards (a script run by the host's standards interpreter), forming
 * tables and bend sequences, and flat patterns. */
#ifndef KX_SMD_H
#define KX_SMD_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* ---- Module state, preferences and standards ---- */

/* 1 while the module is on, else 0. */
KXAPI int KX_SMD_is_initialized(void);

/* ---- Forming tables and bend sequences ----
 *
 * A formed body carries a forming table (table type 1): its forming steps
 * in order, rows counted from 0. Beside it stand a bend-process table and
 * a bend-sequence table with the bends of each step. A table made for a
 * body holds one step per flange and inset flange of the body, in time
 * order. Records handed out are allocated for the caller: free each
 * record and then the array with KX_free. */

/* One bend as KX_SMD_create_bend_sequence takes it: value_1 the bend's
 * feature (a flange or inset flange of the table's body, NULL_TAG for a
 * bend without one), value_2 its direction (1 up, -1 down), value_3 the
 * press tool, value_4 the kind of operation of the step (0 bend, 1 flange,
 * 2 inset flange), value_5 the press of the step, value_6 the forming
 * state (1 formed, 0 flat). The step is made from the first record's
 * values 4 to 6. */
typedef struct smd_bend_record_s {
    int value_1;
    int value_2;
    int value_3;
    int value_4;
    int value_5;
    int value_6;
} smd_bend_record, *smd_bend_record_p_t;

/* One forming step: the kind of operation, the press and the forming
 * state (values 4, 5 and 6 of its first bend). */
typedef struct smd_form_record_s {
    int value_1;
    int value_2;
    int value_3;
} smd_form_record, *smd_form_record_p_t;

/* One bend of a step: the bend feature's angle (degrees), inner radius,
 * web length and bend allowance (0 for a bend without a feature), then the
 * bend's six values as given (value_5 the step's press). */
typedef struct smd_bend_seq_record_s {
    double angle;
    double radius;
    double length;
    double allowance;
    int value_1;
    int value_2;
    int value_3;
    int value_4;
    int value_5;
    int value_6;
} smd_bend_seq_record, *smd_bend_seq_record_p_t;

/* Makes the body's forming table (1115052 with the existing one in
 * *table when it has one). */
KXAPI int KX_SMD_create_form_tbl(tag body, tag* table);
/* The body's forming table, NULL_TAG when it has none. */
KXAPI int KX_SMD_ask_form_tbl(tag body, tag* table);
/* Empties the forming table and the bend tables beside it. */
KXAPI int KX_SMD_clear_form_tbl(tag table);
/* The table's current step (the last one inserted; -1 for none). */
KXAPI int KX_SMD_ask_form_tbl_current_seq(tag table, int* row);
KXAPI int KX_SMD_ask_form_tbl_count(tag table, int* count);
KXAPI int KX_SMD_ask_form_tbl_data(tag table, smd_form_record*** records, int* count);
/* Inserts a step at row `index` (0 to the count) with its n_records bends
 * (at least 1), one undoable step. */
KXAPI int KX_SMD_create_bend_sequence(tag table, int index, smd_bend_record** records, int n_records);
/* Deletes the step at the row with its bends. */
KXAPI int KX_SMD_delete_bend_sequence(tag table, int index);
/* The bends of the step at the row. */
KXAPI int KX_SMD_ask_bend_seq_rec_data(tag table, int index, smd_bend_seq_record*** records, int* count);
/* Every bend of the table, in order. */
KXAPI int KX_SMD_ask_bend_seq_tbl_data(tag table, smd_bend_seq_record*** records, int* count);

/* ---- Flat patterns, bend lines and forming operations ---- */

KX_END_DECLS

#endif
