/* Forming and unforming whole sheet-metal bodies (smdpip_form.cpp).
 *
 * SMDPIP_ask_body_formable_features (body, count, features): the features of
 * the body (a body object) that have a forming factor or state (flanges,
 * general flanges, bridges and bends), in creation order; *features from
 * SM_alloc (null for none).
 * SMDPIP_unform_body / SMDPIP_form_body (body): every formable feature of
 * the body to factor 0 (state 0) or 1 (state 1) through PIPNAV_set_state,
 * then the model's update (UPDATE_do_update). Answer 0 or the update's
 * code.
 * SMDPIP_form_to_form_tbl_row (table, row): the features of the bends of
 * the forming table's first `row` steps formed, every other formable
 * feature of the table's body flat, then the update. HOST_ERR_BAD_ARGUMENT
 * (nothing changed) for a table of another type or a row outside 0 to the
 * table's count.
 * OCC_get_body_of_face_or_edge (object): the body object of a face or edge
 * object of a kernel body (a body answers itself); 0 for anything else. */
#ifndef HOST_APPS_SMD_SMDPIP_FORM_H
#define HOST_APPS_SMD_SMDPIP_FORM_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void SMDPIP_ask_body_formable_features(unsigned int body, int* count, unsigned int** features);
int SMDPIP_unform_body(unsigned int body);
int SMDPIP_form_body(unsigned int body);
int SMDPIP_form_to_form_tbl_row(unsigned int table, int row);
unsigned int OCC_get_body_of_face_or_edge(unsigned int object);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
