/* Design-data objects: objects of the part, kept with its die-design data,
 * that hold a set of parameters and answer a draw analysis of the faces
 * they list along their first direction.
 *
 * Parameters (design_data_parms): subject, an identifier that no other
 * design-data object of the part holds (0: none), changed only when the
 * object takes it; kind, what the objects are (0 none, 1 faces, 2 bodies,
 * 3 sheets, 4 a region, 5 mixed); objects, the faces and bodies of the
 * part analysed (a body stands for its faces); value, the angle in
 * degrees below which a face counts as vertical (0 to 90, 0.1 by
 * default); option, first_pair, second_pair and flag, kept by the object;
 * mode (0 none, 1 single, 2 both); direction_1 the direction of draw (the
 * direction the die opens in) and three further directions. Each
 * direction is made unit length in place in the caller's record; one
 * shorter than 1e-10 is refused. Every direction must be given at
 * creation; the third and fourth are kept from creation on: a read
 * answers them as zero and an edit leaves them.
 *
 * The result (design_data_result): one entry per face analysed, in the
 * order of the list (a body's faces in its order, each face once): word
 * the face's tag; kind the face's class (1 drafted, 2 vertical, 3
 * undercut, 4 flat, see below); values [0] area, [1] least and [2]
 * greatest draft angle in degrees, [3..5] centroid, [6] the face's depth
 * along the direction (its greatest height less its least); undercut_area
 * the face's area when it is undercut, else 0. The draft angle at a point
 * of a face is the angle between the face and the direction's line: 0 for
 * a wall along the direction, 90 for a face across it. A face is flat when
 * every draft is 90 (within 1e-9 degrees), undercut when some normal turns
 * against the direction at a draft of `value` or more, vertical when every
 * draft lies below `value`, drafted otherwise. The point is the lowest
 * point of the faces along the direction (a corner when one is as low);
 * result_word the number of undercut faces; result_value_1 the total area,
 * result_value_2 the least draft of all faces, result_value_3 the total
 * depth. A result without faces answers the reset record.
 *
 * Arrays the interface hands out (objects of asked parameters, the point
 * and the entries of a result) are freed with KX_DDAO_free_parms and
 * KX_DDAO_free_result.
 *
 * Status codes: 1105000 not initialised; 875387 no object made (a null
 * record, or parameters the object cannot take); 875388 edit failed;
 * 875389 reading the parameters failed (a null record included); 875390
 * no design-data object; 875391 the object refused the new subject
 * (nothing changed); 875392 no result record. No undo mark is set. */
#ifndef KX_DDAO_H
#define KX_DDAO_H

#include "kx_codes.h"
#include "kx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct design_data_parms_s {
    int subject;
    int kind;
    tag* objects;
    int object_count;
    double value;
    int option;
    double first_pair[2];
    double second_pair[2];
    logical flag;
    int mode;
    double direction_1[3];
    double direction_2[3];
    double direction_3[3];
    double direction_4[3];
} design_data_parms;

typedef struct design_data_entry_s {
    int word;
    int kind;
    double values[7];
    double undercut_area;
} design_data_entry;

typedef struct design_data_result_s {
    int subject;
    logical has_point;
    double* point;
    double value;
    design_data_entry* entries;
    int entry_count;
    int result_word;
    double result_value_1;
    double result_value_2;
    double result_value_3;
} design_data_result;

int KX_DDAO_create(design_data_parms* parms, tag* ddao);
int KX_DDAO_edit(design_data_parms* parms, tag ddao);
int KX_DDAO_ask_parms(tag ddao, design_data_parms* parms);
int KX_DDAO_free_parms(design_data_parms* parms);
int KX_DDAO_ask_result(tag ddao, design_data_result* result);
int KX_DDAO_free_result(design_data_result* result);

#ifdef __cplusplus
}
#endif

#endif
