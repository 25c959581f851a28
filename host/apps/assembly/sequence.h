/* Assembly sequences: ordered steps that assemble the components of an
 * assembly one by one, with the time and cost of each, played back in a
 * view of their own.
 *
 * A sequence is an object of class SEQ_sequence_c owned by its part (the
 * assembly, which must be the displayed part when steps are made or the
 * sequence is played). It holds a name (1 to 132 characters, unique in the
 * part), a description, its steps in order, a step increment (a step's
 * number is the increment times its place, from 1; a new sequence has
 * increment 10), the total time and total cost of its steps (kept as sums
 * as steps come, change and go), the part occurrences marked preassembled
 * and those marked ignored, a playback cursor (the index of the current
 * step, -1 for none) and its sequence view: a modelling view of the part
 * (view type 7) made with it and deleted with it.
 *
 * A step is an object of class SEQ_step_c of the same part: a step type
 * (0 or 1), a time and a cost (finite), five words of data that it keeps
 * for its maker, its sequence and one part occurrence of the assembly's
 * tree. Part occurrences are kept by their path from the root (see
 * explosion.h), so that steps and marks outlive a rebuilt tree and a
 * reopened file. The unprocessed occurrences of a sequence are the part
 * occurrences of the tree (the root aside) that no step holds and that are
 * not marked, nor lie below a marked one.
 *
 * Playback shows, in the sequence view, the occurrences of the steps up to
 * the cursor and the preassembled ones, with what lies below them; every
 * other part occurrence is erased in the view (ES_VDE_*). Step forward and
 * back move the cursor by one within -1 and the last step; play runs it to
 * the last step, reverse play back to -1. Each change of the steps, marks
 * or cursor shows the view anew.
 *
 * The module root (SEQ__ask_module_root, a handle that is never 0) knows
 * the active sequence: none, or the one last activated while it lives.
 *
 * Sequences and steps are saved with their part (sections "SEQS" and
 * "SEQP") and follow undo.
 *
 * Checks: a dead tag raises HOST_ERR_DEAD_TAG; a sequence or step tag of
 * another class SEQ_ERR_NOT_A_SEQUENCE or SEQ_ERR_NOT_A_STEP; a part
 * occurrence that is none of the tree HOST_ERR_WRONG_CLASS; a step type
 * other than 0 or 1, a time or cost that is not finite, an increment below
 * 1, a flag other than the one described, two steps of different sequences
 * or a name out of 1..132 characters HOST_ERR_BAD_ARGUMENT; a needed null
 * pointer HOST_ERR_NULL_ARGUMENT. The routines that answer a status answer
 * the codes below with nothing changed. */
#ifndef HOST_APPS_ASSEMBLY_SEQUENCE_H
#define HOST_APPS_ASSEMBLY_SEQUENCE_H

#include "host/base/services/codes.h"

#define SEQ_SEQUENCE_CLASS_NAME "SEQ_sequence_c"
#define SEQ_STEP_CLASS_NAME     "SEQ_step_c"
#define SEQ_MAX_NAME_CHARS      132

#define HOST_SEQ_CODES(X)                                                                                 \
    X(SEQ_ERR_NOT_A_SEQUENCE, 3140000, "The object is not an assembly sequence")                          \
    X(SEQ_ERR_NOT_A_STEP, 3140001, "The object is not a step of an assembly sequence")                    \
    X(SEQ_ERR_OTHER_PART, 3140002, "The part occurrence lies in another part than the sequence")          \
    X(SEQ_ERR_NO_PART, 3140003, "No part was given for the assembly sequence")                            \
    X(SEQ_ERR_SEQUENCE_VIEW, 3140019, "An assembly sequence view cannot show an explosion")              \
    X(SEQ_ERR_NAME_IN_USE, 3140020, "The name of the assembly sequence is not unique in the part")
HOST_CODE_CONSTANTS(HOST_SEQ_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* ---- Sequences ---- */
/* A new sequence of the part (flag 0); *status 0, or SEQ_ERR_NAME_IN_USE
 * (answering 0). */
unsigned int SEQ_create_sequence(unsigned int part, const char* name, int flag, int* status);
/* The part's sequences in the order they were made (SM_alloc, null for
 * none). */
void OCC_ask_sequences(unsigned int part, int* count, unsigned int** sequences);
int SEQ_is_sequence_name_unique(unsigned int part, const char* name);
void SEQ_delete_sequence(unsigned int sequence);
/* The host's own texts: valid until the sequence changes them. */
const char* SEQ_sequence_ask_name(unsigned int sequence);
const char* SEQ_sequence_ask_description(unsigned int sequence);
void SEQ_sequence_set_name(unsigned int sequence, const char* name);
void SEQ_sequence_set_description(unsigned int sequence, const char* text);
int SEQ_sequence_ask_increment(unsigned int sequence);
void SEQ_sequence_set_increment(unsigned int sequence, int increment);
double SEQ_sequence_ask_time(unsigned int sequence);
double SEQ_sequence_ask_cost(unsigned int sequence);
/* Steps in order (SM_alloc; null for none). */
void SEQ_sequence_ask_steps(unsigned int sequence, int* count, unsigned int** steps);
unsigned int SEQ_sequence_ask_step_at(unsigned int sequence, int index);
void SEQ_sequence_ask_unprocessed(unsigned int sequence, int* count, unsigned int** part_occurrences);
/* Marks: 0, or SEQ_ERR_OTHER_PART for an occurrence of another part. */
int SEQ_sequence_mark(unsigned int sequence, unsigned int part_occurrence, int ignored, int on);
int SEQ_sequence_is_marked(unsigned int sequence, unsigned int part_occurrence, int ignored);
unsigned int SEQ_sequence_ask_view(unsigned int sequence);
int SEQ_is_a_sequence_view(unsigned int view);

/* ---- Steps ---- */
/* A new step of the occurrence, after `after` (a step of the sequence; 0:
 * at the end); flag 1. *status 0, or SEQ_ERR_OTHER_PART (answering 0). */
unsigned int SEQ_create_step(unsigned int sequence, unsigned int part_occurrence, unsigned char type,
                             const int data[5], unsigned int after, int flag, int* status);
void SEQ_set_step_time(unsigned int step, double time);
void SEQ_set_step_cost(unsigned int step, double cost);
/* The step takes the place of `to` (both of one sequence). */
void SEQ_move_step(unsigned int step, unsigned int to);
void SEQ_delete_step(unsigned int sequence, unsigned int step);
unsigned char SEQ_step_ask_type(unsigned int step);
double SEQ_step_ask_time(unsigned int step);
double SEQ_step_ask_cost(unsigned int step);
int SEQ_step_ask_number(unsigned int step);
unsigned int SEQ_step_ask_sequence(unsigned int step);
void SEQ_step_ask_data(unsigned int step, int data[5]);
/* The step's part occurrence; given an explosion of the part (else 0),
 * its shadow there. 0 while the tree has no occurrence on its path. */
unsigned int SEQ_step_ask_part_occ(unsigned int step, unsigned int explosion);
/* The steps of the occurrence whose type is among the n types, in order
 * (SM_alloc; null for none). */
void SEQ_ask_steps_of_component(unsigned int sequence, unsigned int part_occurrence, int n_types,
                                const unsigned char* types, int* count, unsigned int** steps);

/* ---- Playback ---- */
void SEQ_playback_stepforward(unsigned int sequence);
void SEQ_playback_stepreverse(unsigned int sequence);
void SEQ_playback_play(unsigned int sequence, int flag);        /* flag 0 */
void SEQ_playback_reverseplay(unsigned int sequence, int flag); /* flag 0 */
int SEQ_sequence_ask_current_index(unsigned int sequence);      /* -1: none */
void SEQ_sequence_set_current_step(unsigned int sequence, unsigned int step);

/* ---- The module root ---- */
unsigned int SEQ__ask_module_root(void);
void SEQ_root_activate(unsigned int root, unsigned int sequence, int flag);  /* flag 0 */
unsigned int SEQ_root_ask_active(unsigned int root, int flag);              /* flag 0 */

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
