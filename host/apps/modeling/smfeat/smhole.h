/* Simple sheet-metal forms: the hole and the slot, cut into a planar
 * placement face of a plate at the point that two edges of that face place
 * (SMDF_calculate_origin, sm_origin.h), along a direction, to a depth, up
 * to a through face, or through the plate. Hole and slot are one engine:
 * the same data, construction, edit and part-file rows; only the form's
 * outline differs.
 *
 * The data (SMDF_simple_data_t) the interface fills: the operation (1
 * create, 2 edit), three expression texts and the two distance texts (at
 * most SMDF_TEXT_CHARS - 1 characters each), the face reference of the
 * placement face, the edge references of the two edges, the through face's
 * reference (0: none), the depth type, the direction and, for the slot,
 * the length direction, each with its type and direction object, and the
 * origin.
 *
 * Texts (each the formula of one of the feature's expressions, in this
 * order, a text the depth type does not use being "0.0"):
 *   hole  Diameter (expression 1), Depth (expression 2), Tip Angle
 *         (expression 3: the full angle of the drill point in degrees, 0 a
 *         flat end, below 180), Distance 1, Distance 2;
 *   slot  Width (expression 1), Length (expression 2: end to end, above
 *         the width; the ends are half circles), Depth (expression 3),
 *         Distance 1, Distance 2.
 * Depth types: hole 0 to the depth of expression 2 (with the tip), 1 up to
 * the through face, 2 through the plate; slot 2 to the depth of
 * expression 3 (a flat floor), 1 up to the through face, 0 through.
 * Up to a through face the form runs past the plane of that face (which
 * must be planar and cross the direction, ahead of the origin).
 *
 * Directions (type 0: the default, 1: a vector given, 2: along a direction
 * object): the form runs along `direction` from the origin into the plate
 * (it must enter it: against the placement face's outward normal); a
 * slot's length runs along `length_direction` (default (0, 1, 0)) taken
 * across the form's direction. SMHOLE_apply_do_vectors and
 * SMSLOT_apply_do_vectors check them and make them unit vectors.
 *
 * A hole is a feature of kind "SM_HOLE", a slot of kind "SM_SLOT", of the
 * placement face's body: its five expressions in the order above, its
 * depth type and directions as fixed numbers, the placement face, the two
 * edges and the through face as its references. The update makes it again
 * from them: an edge that moves or a distance edited moves the form. The
 * data are part of the model (undo) and of part files (section "SMSF").
 *
 * The routines answer 0 or a code (SMDF_ERR_* below, or the kernel's, the
 * expression service's and the feature service's codes); a code leaves the
 * model as before the call. A feature that is no hole (slot) given to a
 * hole's (slot's) routine answers SMDF_ERR_NOT_A_FORM. */
#ifndef HOST_APPS_MODELING_SMFEAT_SMHOLE_H
#define HOST_APPS_MODELING_SMFEAT_SMHOLE_H

#include "host/base/services/codes.h"

#define HOST_SMDF_CODES(X)                                                                               \
    X(SMDF_ERR_NOT_A_FORM, 1906001, "The feature is no sheet-metal form of this kind")                   \
    X(SMDF_ERR_BAD_SIZE, 1906002, "A size of the sheet-metal form cannot be built")                      \
    X(SMDF_ERR_DIRECTION, 1906003, "The form's direction does not enter the plate")                      \
    X(SMDF_ERR_LENGTH_DIRECTION, 1906004, "The slot's length direction runs along the form's direction") \
    X(SMDF_ERR_THROUGH_FACE, 1906005, "The through face is no other planar face of the placement's body") \
    X(SMDF_ERR_NO_REFERENCE, 1906006, "A reference of the form resolves to no face or edge")

HOST_CODE_CONSTANTS(HOST_SMDF_CODES);

#define SMDF_TEXT_CHARS 257

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SMDF_simple_data_s {
    int operation;                              /* 1 create, 2 edit */
    char expression[3][SMDF_TEXT_CHARS];        /* expressions 1 to 3 */
    char distance[2][SMDF_TEXT_CHARS];          /* from edge 1, from edge 2 */
    unsigned int placement;                     /* face reference */
    unsigned int edges[2];                      /* edge references */
    unsigned int through;                       /* face reference, 0 none */
    int depth_type;
    int direction_type;                         /* 0, 1, 2 */
    double direction[3];
    unsigned int direction_object;              /* 0 none */
    int length_direction_type;                  /* slot */
    double length_direction[3];
    unsigned int length_direction_object;
    double origin[3];
    unsigned int entry_face, exit_face;         /* face objects (SMDF_find_next_through_faces) */
} SMDF_simple_data_t;

/* The feature of the data on the placement face's body, made and applied:
 * *feature and *record are its tag (the record is the feature). A depth
 * type 1 feature made without its through face runs through until
 * SMHOLE_create_through gives it one. */
int SMHOLE_construct_simple_feature(const SMDF_simple_data_t* data, unsigned int* feature, unsigned int* record);
int SMSLOT_construct_simple_feature(const SMDF_simple_data_t* data, unsigned int* feature, unsigned int* record);
/* Bounds the feature by the face (a face object of its body): the form
 * runs up to it from now on, the body follows at once. */
int SMHOLE_create_through(unsigned int record, const SMDF_simple_data_t* data, unsigned int face);
int SMSLOT_create_through(unsigned int record, const SMDF_simple_data_t* data, unsigned int face);
/* Gives the feature the data (texts, depth type, directions, references);
 * the body follows at the next update. */
int SMHOLE_edit_simple_parms(unsigned int record, const SMDF_simple_data_t* data);
int SMSLOT_edit_simple_parms(unsigned int record, const SMDF_simple_data_t* data);
/* The feature's data (valid until the model changes), null for a feature
 * that is no hole (slot). */
const SMDF_simple_data_t* SMHOLE_populate_simple_pdata(unsigned int record);
const SMDF_simple_data_t* SMSLOT_populate_simple_pdata(unsigned int record);
/* Checks the data's directions against the placement face (a face object)
 * and makes them unit vectors (the slot's length direction taken across
 * the form's direction). */
int SMHOLE_apply_do_vectors(unsigned int placement_face, SMDF_simple_data_t* data);
int SMSLOT_apply_do_vectors(unsigned int placement_face, SMDF_simple_data_t* data);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
