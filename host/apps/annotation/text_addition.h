/* Adding lines of text to an annotation through the drafting entity file
 * (host/apps/drawing/assoc.h).
 *
 * The temporary annotation data: a host block (SM_alloc) that holds the
 * annotation being edited and the formats of its text blocks.
 *   ANN_TMP_allocate_temp_data(&data)   a new, empty block; freed with
 *                                       ANN_TMP_free_temp_data (a null
 *                                       pointer frees nothing);
 *   j2500_(data, &object)               loads a live annotation (type 25
 *                                       or 26) into it: its type, subtype
 *                                       and part; the entity file must be
 *                                       initialised; the edit text's
 *                                       format starts lettered as the
 *                                       annotation's own text;
 *   ANN_TMP_set_text_block_pointer(data, block)  selects text block 1 to
 *                                       ANN_TMP_TEXT_BLOCKS;
 *   ANN_TMP_ask_app_edit_text_ef_pointer(data, &format)  the format of the
 *                                       application's edit text (block
 *                                       ANN_TMP_EDIT_TEXT_BLOCK, which must
 *                                       be selected), kept in the block: the
 *                                       caller fills it and hands it to
 *                                       ANN_EF_write_text_to_ef.
 *
 * Reading back and placing the edit text (the last text record of the
 * initialised entity file; none raises HOST_ERR_BAD_ARGUMENT):
 *   ANN_EF_ask_text_data(data, vertical, &n, size)  its number of lines and
 *       its box (width, height: the lines measured in the record's lettering
 *       in the loaded annotation's part, text_layout.h); vertical 1 (a
 *       vertical note) turns the box a quarter turn (width and height
 *       swapped);
 *   k2681_(box)  the box of the text du139_ loaded (text_processor.h), in
 *       its own frame from its origin O: left 0, right E, top C, bottom
 *       -((n - 1) x Z0 + G) with n its number of lines;
 *   j2599_(&kind)  the edit text's text type (its format's kind);
 *   ANN_TEXT_is_id_symbol_text_type(type)  1 for the text types of an id
 *       symbol's texts (ANN_TEXT_TYPE_ID_UPPER, ANN_TEXT_TYPE_ID_LOWER);
 *   k2547_(&object, text_box, outline)  the outline an id-symbol text is
 *       placed against: an id symbol's outline (its width and height)
 *       centred on the text box, any other annotation's text box grown by
 *       half the character size C all round;
 *   k265c_(&location, &placement, kinds, box, size, position)  where a text
 *       of the size (width w, height h) goes beside the box, from O in the
 *       box's frame (the position of its first line's start): location 1
 *       above, 2 after (right), 3 below, 4 before (left); placement along
 *       the side: above and below 1 flush left, 2 centred, 3 flush right;
 *       after and before 1 flush with the top, 2 centred, 3 flush with the
 *       bottom. The gap between box and text is C, or C / 2 when the two
 *       text kinds (reduced) are the same; a text's first line rises C
 *       over its position and its box reaches h below its top;
 *   k265d_(...)  as k265c_ against an id symbol's outline with no gap;
 *   h271_(&cosine, &sine, centre, point)  turns the point about the centre
 *       by the angle of that cosine and sine;
 *   ANN_EF_set_text_org(origin)  the edit text's position on the drawing
 *       (finite, else ANN_ERR_BAD_POSITION); j2537_ finishes it then;
 *   ANN_EF_regenerate_object_from_ef(data)  the loaded annotation takes the
 *       placed, finished text records of the file: a dimension that the
 *       dimension service keeps takes their lines as appended text
 *       (appended_text.h) at the location where the text sits against its
 *       main text's box (over its top: above; under its bottom: below;
 *       else before or after), after the lines there; any other annotation
 *       takes each record as a text block at its position
 *       (text_annotations.h). Model state: rolled back by undo, saved with
 *       the part. A record not placed or not finished raises
 *       HOST_ERR_BAD_ARGUMENT and nothing changes.
 *
 * Null pointers raise HOST_ERR_NULL_ARGUMENT, a block that is no temporary
 * data HOST_ERR_BAD_BLOCK, dead tags HOST_ERR_DEAD_TAG, objects that are no
 * annotation HOST_ERR_WRONG_CLASS, values out of range
 * HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_ANNOTATION_TEXT_ADDITION_H
#define HOST_APPS_ANNOTATION_TEXT_ADDITION_H

#include "host/apps/annotation/text_annotations.h"

#define ANN_TMP_TEXT_BLOCKS     8
#define ANN_TMP_EDIT_TEXT_BLOCK 5
#define ANN_TEXT_TYPE_ID_UPPER  27
#define ANN_TEXT_TYPE_ID_LOWER  28

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct ANN_TMP_data_s {
    int magic;
    unsigned int object;
    int type, subtype;
    unsigned int part;
    int block; /* the selected text block, 0 none */
    ANN_text_block_format_t edit;
} ANN_TMP_data_t;

void ANN_TMP_allocate_temp_data(ANN_TMP_data_t** data);
void ANN_TMP_free_temp_data(ANN_TMP_data_t* data);
void j2500_(ANN_TMP_data_t* data, const unsigned int* object);
void ANN_TMP_set_text_block_pointer(ANN_TMP_data_t* data, int block);
void ANN_TMP_ask_app_edit_text_ef_pointer(ANN_TMP_data_t* data, ANN_text_block_format_t** format);

void ANN_EF_ask_text_data(const ANN_TMP_data_t* data, int vertical, int* n_lines, double size[2]);
void k2681_(double box[4]);
void j2599_(int* kind);
int ANN_TEXT_is_id_symbol_text_type(int type);
void k2547_(const unsigned int* object, const double text_box[4], double outline[4]);
void k265c_(const int* location, const int* placement, const int kinds[2], const double box[4], const double size[2],
            double position[2]);
void k265d_(const int* location, const int* placement, const int kinds[2], const double box[4], const double size[2],
            double position[2]);
void h271_(const double* cosine, const double* sine, const double centre[2], double point[2]);
void ANN_EF_set_text_org(const double origin[2]);
void ANN_EF_regenerate_object_from_ef(const ANN_TMP_data_t* data);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
