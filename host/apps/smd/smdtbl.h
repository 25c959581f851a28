/* Sheet-metal tables of a formed body: its forming table (the ordered
 * forming steps, one per operation), and beside it a bend-process table and
 * a bend-sequence table (one record per bend of a step). They are tables of
 * the part (host/store/tables/tables.h): saved with it and rolled back with
 * the model.
 *
 * A bend as a caller gives it (smd_bend_record): six 32-bit values
 *   1 the bend's feature (a flange or inset flange of the body), 0 for a
 *     bend without a feature;
 *   2 the bend's direction (1 up, -1 down);
 *   3 the press tool;
 *   4 the kind of operation of the step (SMDTBL_OPER_*);
 *   5 the press (machine) of the step;
 *   6 the forming state (1 formed, 0 flat).
 * Forming record: the step's name (a text unique in its table), then the
 * three values 4, 5 and 6 of the step's first bend (SMDTBL_ask_form_rec_data
 * reads them in that order).
 * Bend-process record: the step's name, then values 4, 3, 1, 2 and 6 of
 * the bend (SMDTBL_insert_bndproc_rec takes them in that order).
 * Bend-sequence record: the step's name, then the bend's six values in
 * order (value 5 the step's, from its forming record) and four doubles of
 * the bend's feature: its angle (degrees), inner radius, web length and
 * bend allowance (0 without a feature). SMDTBL_ask_bndseq_data hands them
 * out as value 3, 1, 2, 4, 5, 6 and the four doubles.
 *
 * Steps made for a body (SMDTBL_create_form_table): one per flange and
 * inset flange of the body in time order, named by the feature ("SM_FLANGE(3)"),
 * of operation kind SMDTBL_OPER_FLANGE or SMDTBL_OPER_INSET_FLANGE, press 0,
 * formed, each with its one bend. Steps inserted (SMDTBL_insert_form_rec)
 * are named "OPERATION(<n>)", n the first number no step of the table has,
 * and become the table's cursor: the bends inserted next
 * (SMDTBL_insert_bndproc_rec) belong to the cursor's step. The bend-process
 * and bend-sequence tables hold the bends in the same order.
 *
 * Routines answering a status answer 0 or the host's code (nothing is
 * changed then); the others raise. */
#ifndef HOST_APPS_SMD_SMDTBL_H
#define HOST_APPS_SMD_SMDTBL_H

#define SMDTBL_FORM_TABLE    1
#define SMDTBL_BNDPROC_TABLE 2
#define SMDTBL_BNDSEQ_TABLE  3

#define SMDTBL_OPER_BEND        0
#define SMDTBL_OPER_FLANGE      1
#define SMDTBL_OPER_INSET_FLANGE 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Forming tables of a body. */
unsigned int SMDTBL_ask_current_form_tbl(unsigned int body); /* 0: none */
int SMDTBL_create_form_table(unsigned int part, unsigned int body, unsigned int* table);
void SMDTBL_clear_form_table(unsigned int table);

/* Forming records. */
int SMDTBL_insert_form_rec(unsigned int table, int index, int value4, int value5, int value6);
void SMDTBL_delete_form_rec(unsigned int record);
/* The step's name, SM_alloc. */
char* SMDTBL_ask_form_tbl_rec_name(unsigned int record);
void SMDTBL_ask_form_rec_data(unsigned int record, int* value4, int* value5, int* value6);

/* Bend-process and bend-sequence tables of a forming table. */
unsigned int SMDTBL_ask_bndproc_by_form_tbl(unsigned int table); /* 0: none */
unsigned int SMDTBL_ask_bndseq_by_form_tbl(unsigned int table);  /* 0: none */
/* Makes both tables beside the forming table. */
int SMDTBL_create_bndproc_table(unsigned int part, unsigned int body, unsigned int table, unsigned int* bndproc);
/* A filter (kind 124) of the bend-process table by step name; the caller
 * deletes it with TBL_delete_filter. */
unsigned int SMDTBL_filter_bndproc_by_name(unsigned int bndproc, const char* name);
int SMDTBL_insert_bndproc_rec(unsigned int bndproc, int position, int value4, int value3, int value1, int value2,
                              int value6);
void SMDTBL_ask_bndseq_data(unsigned int record, int* value3, int* value1, int* value2, int* value4, int* value5,
                            int* value6, double* angle, double* radius, double* length, double* allowance);
/* The bends' features of the named step of the forming table, one per
 * bend (0 for a bend without one), SM_alloc. */
void SMDTBL_ask_feat_in_oper(unsigned int table, const char* name, int* count, unsigned int** features);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
