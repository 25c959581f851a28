/* View labels and the notes of member views.
 *
 * A member view may carry a view label: a drafting note (type 25, subtype
 * 1) that names the view with its letter and, when asked, its scale. The
 * label parameters (a record per label kind, and the letter that the next
 * label gets) are read and set as defaults or for one label. Notes may be
 * attached to a member view of the same drawing: they then belong to the
 * view and move with it.
 *
 * Every function answers a status code of the 1405000 band (kx_codes.h):
 * 1405001 for a parameter record that fails its checks (nothing changed),
 * 1405045 for a null tag, 1405026 for a tag that is not a view, 1405057
 * for a view that is not a member view, 1405059 for a view that is not on
 * the current drawing (or a note of another drawing), 1405080 for a note
 * that labels a view or a section line, and KX_DRAW_ERR_NOT_VIEW_LABEL
 * (1405102, no text) for a label tag that is not the label of a view.
 */
#ifndef KX_DRAW_LABEL_H
#define KX_DRAW_LABEL_H

#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KX_DRAW_ERR_NOT_VIEW_LABEL 1405102
#define KX_DRAW_LABEL_TEXT_ROOM    132
#define KX_DRAW_LABEL_LETTER_ROOM  30

typedef struct KX_DRAW_view_label_parms_s {
    int label_kind;     /* 1 to 3; with no label, selects the default set read */
    int second_setting; /* 1 or 2 */
    int third_setting;  /* 1 or 2 */
    int fourth_setting; /* 1 or 2 */
    int fifth_setting;  /* 1 to 3 */
    double first_size;  /* each size above the number tolerance */
    double second_size;
    double third_size;
    logical first_switch; /* the first switch shows the view's scale */
    logical second_switch;
    char first_text[KX_DRAW_LABEL_TEXT_ROOM]; /* the prefix before the letter */
    char second_text[KX_DRAW_LABEL_TEXT_ROOM];/* the text before the scale */
    char letter[KX_DRAW_LABEL_LETTER_ROOM];
} view_label_parms_record;

/* label NULL_TAG: the defaults of parms->label_kind and the next letter. */
KXAPI int KX_DRAW_ask_view_label_parms(tag label, view_label_parms_record* parms);
/* label NULL_TAG: the defaults of the kind, and the letter becomes the
 * letter of the next label; else edits the label. */
KXAPI int KX_DRAW_set_view_label_parms(tag label, const view_label_parms_record* parms);
KXAPI int KX_DRAW_ask_view_label(tag view, tag* label);
/* Labels the view with the record's letter (a view that has a label has it
 * edited); the letter of the next interactive label is kept. */
KXAPI int KX_DRAW_create_view_label(tag view, const view_label_parms_record* parms, tag* label);
KXAPI int KX_DRAW_delete_view_label(tag view);
KXAPI int KX_DRAW_ask_view_of_note(tag note, tag* view);
/* *notes is the caller's (KX_free). */
KXAPI int KX_DRAW_ask_view_notes(tag view, int* count, tag** notes);
KXAPI int KX_DRAW_attach_note_to_view(tag note, tag view);
KXAPI int KX_DRAW_detach_note_from_view(tag note);

#ifdef __cplusplus
}
#endif

#endif
