/* Drafting notes, the notes of member views and view labels.
 *
 * A drafting note (entity type HOST_TYPE_NOTE 25, subtype
 * HOST_SUBTYPE_DRAFT_NOTE 1) has a text and a position on the drawing. It
 * lies in a sheet view (its view-dependency relation, rm424_; none for a
 * note that lies on no view) and its origin may be related to a member
 * view (ANN_ORIGIN_relate_to_view): such a note belongs to the view
 * (ANN_NOTE_ask_assoc_view, DMV_ask_view_notes) and moves with it
 * (DWG_move_annotation moves the notes of the view by the same offset).
 *
 * A view label is a drafting note that names a member view: the view's
 * letter, its prefix text and, when the first switch is on, its scale. A
 * view has at most one label (DMV_ask_view_label_of_view); the label knows
 * its view (DMV_ask_label_view). Labels are made from a parameter set:
 * three sizes (above the number tolerance), five settings (the first is the
 * label kind 1 to 3; the second to fourth 1 or 2; the fifth 1 to 3), two
 * switches (0 or 1) and two texts of at most DMV_LABEL_TEXT characters. The
 * host keeps a default set per label kind and the letter parameter: the
 * letter that the next label gets (at most DMV_LABEL_LETTER characters,
 * "A" at the start). Adding a label takes the letter parameter and moves it
 * on ("A" to "B", "Z" to "AA", "A1" to "A2"; a letter that ends in neither
 * a capital nor a digit gets "1" appended).
 *
 * A note may also label a section line (SX_line_is_note_associated) or be
 * associated as a label of a view made elsewhere (DMV_is_note_associated);
 * the fixture builders mark such notes.
 *
 * Everything is saved with the part (section "NOTE"; the label defaults
 * and the letter parameter are the session's) and rolled back by undo.
 * Bad values raise HOST_ERR_BAD_ARGUMENT, dead tags HOST_ERR_DEAD_TAG,
 * objects of the wrong kind HOST_ERR_WRONG_CLASS.
 */
#ifndef HOST_APPS_DRAWING_LABELS_H
#define HOST_APPS_DRAWING_LABELS_H

#include "host/store/entities/entity_types.h"

#define DMV_LABEL_TEXT           132
#define DMV_LABEL_LETTER         29

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct DMV_label_parms_s {
    double sizes[3];
    int settings[5]; /* settings[0]: the label kind */
    int switches[2];
    char texts[2][DMV_LABEL_TEXT + 1];
} DMV_label_parms_t;

/* ---- Notes ---- */
unsigned int ANN_NOTE_ask_assoc_view(unsigned int note); /* 0: none */
/* Relates the origin of an annotation to a member view of its part (its
 * tie becomes ANN_ORIGIN_VIEW, host/apps/annotation/origins.h): it moves
 * with the view. A drafting note also belongs to the view (its sheet is the
 * view's drawing's when it lay on none). An object that is no annotation
 * raises HOST_ERR_WRONG_CLASS, a view that is no member view
 * HOST_ERR_WRONG_CLASS, a view of another part HOST_ERR_BAD_ARGUMENT. */
void ANN_ORIGIN_relate_to_view(unsigned int annotation, unsigned int view);
/* Ends the relation of the note's origin to its view (none: no change). */
void ANN_ORIGIN_detach_from_view(unsigned int note);
/* The notes related to the view, in creation order (*notes from SM_alloc,
 * null when none). */
void DMV_ask_view_notes(unsigned int view, int* count, unsigned int** notes);
/* The sheet view the note lies in (0: none). */
void rm424_(const unsigned int* note, unsigned int* view);
int SX_line_is_note_associated(unsigned int note);
int DMV_is_view_label(unsigned int note);
int DMV_is_note_associated(unsigned int note);

/* ---- View labels ---- */
unsigned int DMV_ask_label_view(unsigned int label);
unsigned int DMV_ask_view_label_of_view(unsigned int view); /* 0: none */
/* The default set of the label kind (1 to 3). */
void DMV_view_label_ask_view_parms(int kind, DMV_label_parms_t* parms);
/* Sets the default set of the kind parms->settings[0]. */
void DMV_view_label_set_view_parms(const DMV_label_parms_t* parms);
/* letter: room for DMV_LABEL_LETTER + 1 characters. */
void DMV_view_label_ask_next_view_letter(char* letter);
void DMV_view_label_set_view_letter_parm(const char* letter);
/* 1 with the label's parameters and letter, 0 for a note that is no label. */
int DMV_view_label_ask_label_parms(unsigned int label, DMV_label_parms_t* parms, char* letter);
void DMV_view_label_edit_parms(unsigned int label, const DMV_label_parms_t* parms, const char* letter);
/* Adds the label of a member view that has none, with the letter
 * parameter, which moves on; answers the label. */
unsigned int DMV_view_label_add_label_from_parms(unsigned int view, const DMV_label_parms_t* parms);
/* Deletes the view's label (none: no change). */
void DMV_delete_view_label(unsigned int view);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>

#include "host/apps/drawing/drawings.h"

namespace host::drawing {
// Fixture builders (no host call journalled).
// A drafting note of the part (0: the work part) lying in the sheet view
// (0: on no view).
tag_t make_note(tag_t sheet_view, const std::string& text, double x, double y, tag_t part = 0);
// Gives a note a new text and position (the parts-list note).
void set_note(tag_t note, const std::string& text, double x, double y);
// Marks a note as the label of a section line (kind 1) or as a note
// associated as a label elsewhere (kind 2).
void mark_note_label(tag_t note, int kind);
std::string note_text(tag_t note);
// For the origins of annotations (no host call journalled): whether the
// object is a live drafting note; the member view its origin is related to
// (0: none, or no note); relates it (0: ends the relation); moves it.
bool is_note(tag_t t);
tag_t note_view(tag_t note);
void set_note_view(tag_t note, tag_t view);
void set_note_position(tag_t note, double x, double y);
// The sheet view a note lies in (0: none, or no note).
tag_t note_sheet(tag_t note);
void note_position(tag_t note, double out[2]);
// The letter after the given one, as adding a label moves it on.
std::string next_letter(const std::string& letter);
}  // namespace host::drawing
#endif

#endif
