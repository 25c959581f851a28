/* Midsurfaces and face pairs.
 *
 * A midsurface feature ("MIDSURFACE") belongs to a solid body and gathers
 * face pairs. A face pair ("FACE_PAIR") names the two sides of one wall of
 * the body: each side a main face and a list of faces (the main face is
 * part of its side); its result is the pair's midsurface, a sheet body
 * halfway between the sides (host/kernel/ops/midsurface.h: parallel planes
 * facing away from each other, coaxial cylinders or cones, concentric
 * spheres, free-form faces an even distance apart), over the span where
 * the sides lie across from each other (the second side taken with the
 * body's faces that lie across the wall as its main face does). Records are named by
 * their feature's tag; faces and bodies are passed as kernel entities and
 * kept as their objects, so that a pair follows its faces: every update
 * makes each pair's midsurface again from its faces as they are then (and
 * meets them again when the midsurface was trimmed). Midsurfaces, pairs
 * and their sheets are saved with the part (sections "MIDS", "FPAR") and
 * rolled back by undo.
 *
 * Refusals write a status word (below) and leave the model as it was; a
 * failure of the kernel raises its code.
 *
 *   MIDSRF_create_frec (body, record out, status out): a midsurface of the
 *       solid body (MIDSRF_ERR_NOT_SOLID for another entity).
 *   MIDSRF_add_facepair_frec (midsurface, pair, status out): the pair
 *       joins the midsurface. MIDSRF_ERR_NOT_MIDSURFACE /
 *       MIDSRF_ERR_NOT_FACE_PAIR for records of other kinds (or a pair that
 *       belongs to a midsurface already), MIDSRF_ERR_FACE_NOT_OF_BODY for
 *       a face of the pair on another body, MIDSRF_ERR_FACE_IN_PAIR for a
 *       face that another pair of the midsurface holds.
 *   MIDSRF_ask_data (midsurface, list): appends the midsurface's pairs
 *       (records, in the order they joined) to an LL_PTR_ list.
 *   MIDSRF_auto (midsurface): adds a defined pair for every thin wall of
 *       the body (ZQ_FACES_thin_wall) whose faces no pair of the
 *       midsurface holds yet, thinnest walls first; answers how many it
 *       added. A trimmed midsurface is met again.
 *   MIDSRF_midsrf_trim (midsurface): the midsurface's sheets grow to meet
 *       their neighbours, planar and curved (ZQ_SHEETS_meet, reach: the
 *       thickest wall of its pairs), are cut back where they run a stub
 *       past a neighbour or overshoot it out of the body, and stay trimmed
 *       at every update.
 *   MIDSRF_check_face (midsurface, face object): 0 when the object is a
 *       face of the midsurface's body, else MIDSRF_ERR_FACE_NOT_OF_BODY.
 *   MIDSRF_is_a (record): 1 for a midsurface; MIDSRF_midsurface_is_a
 *       (body object): 1 for the sheet of a face pair.
 *   MIDSRF_UNDO_init: readies the service's tables for the undo history
 *       (they are model state from the start: nothing more to do).
 *
 *   FACEPAIR_DEF_create_frec (list 1, list 2, face 1, face 2, 0, 0, 0,
 *       record out, status out, 0): a defined pair. The lists are LL_TAG_
 *       lists of kernel faces; a side is its face and its list (the face,
 *       or the list's first face when the face is 0, is the side's main
 *       face). MIDSRF_ERR_BAD_ARGUMENT for both faces 0 with an empty list
 *       on that side, or a reserved argument that is not 0;
 *       MIDSRF_ERR_FACE_NOT_OF_BODY for faces of different bodies or
 *       entities that are no faces; MIDSRF_ERR_NOT_OPPOSITE when a face of
 *       the first side does not face the second main face across a wall.
 *   FACEPAIR_SEL_create_frec (list 1, list 2, face, sheet, record out,
 *       status out): a selected pair: with a face, the face joins the first
 *       side (as its main face) and the second main face is the first face
 *       of list 2 opposite it (MIDSRF_ERR_NOT_OPPOSITE for none); with a
 *       sheet body (not a pair's own sheet: MIDSRF_ERR_BAD_ARGUMENT), the
 *       pair's midsurface is that sheet as it is (a copy, made again from
 *       it at each update) in place of the halfway sheet. One of the two
 *       exactly (else MIDSRF_ERR_BAD_ARGUMENT).
 *   FACEPAIR_ask_facepair_data (pair, how out, face 1 out, face 2 out,
 *       list 1 out, list 2 out, sheet out): how (when given) 1 for a
 *       defined pair, 2 for a selected one; the faces as given (kernel
 *       entities, 0 for none: a selected pair's face is its first face, its
 *       second face the one found); two new LL_TAG_ lists of the side
 *       lists' faces as given; the selected sheet body (0 for none).
 *       MIDSRF_ERR_NOT_FACE_PAIR is raised for another record.
 *   FACEPAIR_ask_midsurface (pair): the pair's midsurface sheet (object),
 *       0 for none. FACEPAIR_is_a (record): 1 for a face pair.
 */
#ifndef HOST_APPS_MODELING_MIDSRF_MIDSRF_H
#define HOST_APPS_MODELING_MIDSRF_MIDSRF_H

#include "host/base/services/codes.h"

#define MIDSRF_KIND "MIDSURFACE"
#define FACEPAIR_KIND "FACE_PAIR"

#define HOST_MIDSRF_CODES(X)                                                              \
    X(MIDSRF_ERR_NOT_SOLID, 671421)        /* the body is no solid body */              \
    X(MIDSRF_ERR_NOT_MIDSURFACE, 671422)   /* the record is no midsurface */            \
    X(MIDSRF_ERR_NOT_FACE_PAIR, 671423)    /* the record is no free face pair */        \
    X(MIDSRF_ERR_FACE_NOT_OF_BODY, 671424) /* a face is no face of the body */          \
    X(MIDSRF_ERR_NOT_OPPOSITE, 671425)     /* the faces bound no wall together */       \
    X(MIDSRF_ERR_FACE_IN_PAIR, 671426)     /* a face belongs to another pair */         \
    X(MIDSRF_ERR_BAD_ARGUMENT, 671427)     /* a missing face or a reserved argument */
HOST_BARE_CODE_CONSTANTS(HOST_MIDSRF_CODES);

#define FACEPAIR_DEFINED 1
#define FACEPAIR_SELECTED 2

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

void MIDSRF_create_frec(int body, unsigned int* midsurface, int* status);
void MIDSRF_add_facepair_frec(unsigned int midsurface, unsigned int pair, int* status);
void MIDSRF_ask_data(unsigned int midsurface, int list);
int MIDSRF_auto(unsigned int midsurface);
void MIDSRF_midsrf_trim(unsigned int midsurface);
int MIDSRF_check_face(unsigned int midsurface, unsigned int face);
int MIDSRF_is_a(unsigned int record);
int MIDSRF_midsurface_is_a(unsigned int body);
void MIDSRF_UNDO_init(void);

void FACEPAIR_DEF_create_frec(int list_1, int list_2, int face_1, int face_2, int reserved_1, int reserved_2,
                              int reserved_3, unsigned int* pair, int* status, int reserved_4);
void FACEPAIR_SEL_create_frec(int list_1, int list_2, int face, int sheet, unsigned int* pair, int* status);
void FACEPAIR_ask_facepair_data(unsigned int pair, int* how, int* face_1, int* face_2, int* list_1, int* list_2,
                                int* sheet);
unsigned int FACEPAIR_ask_midsurface(unsigned int pair);
int FACEPAIR_is_a(unsigned int record);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
