/* Scale features of the modelling library: a body scaled by one, two or
 * three factors (expressions), one feature per body, that the update makes
 * again when a factor changes.
 *
 * Kinds: type 0 uniform (factor 1 in every direction; feature "SCALE"),
 * type 1 axial (factor 1 along the axis, factor 2 across it;
 * "SCALE_AXIAL"), type 2 general (factors 1, 2, 3 along X, Y and Z of the
 * coordinate system; "SCALE_GENERAL"). Type 0 takes text 0 of the record,
 * type 1 texts 1 and 2, type 2 texts 3, 4 and 5.
 *
 * The tags of the record: point, a point object whose place is the centre
 * of the scale (0: the origin of the coordinate system); axis, a line whose
 * direction is the axis of an axial scale (0: Z of the coordinate system);
 * csys, a coordinate system (type 45, orthonormal axes; 0: absolute): a
 * general scale runs along its X, Y and Z axes. The place and axes are
 * taken when the scale is made (the update follows the factors only). A
 * factor must be above 0.
 *
 * SCALE_make_scale answers 0 and *features (SM_alloc, one per body, the
 * caller frees it) and *n, or a code: HOST_ERR_BAD_ARGUMENT for a type or
 * tag it does not take, the code of a factor that is no expression or
 * body that cannot be scaled. The features made for the bodies before a
 * failing one stay: the caller rolls back to its undo mark.
 *
 * Editing: SCALE_read_frec_data fills a record from a scale feature: its
 * type, its point, axis and coordinate system (as the scale was made or
 * last edited; 0 for none), the factor texts its type reads (the formulas
 * of its expressions; the other slots are left as they were), its body as
 * the one entry of bodies (SM_alloc, the caller frees it) and the feature
 * in `editing`. SCALE_make_scale with `editing` set changes that feature
 * instead of making one: its type (a uniform scale stays uniform, an
 * axial or general one may become the other: HOST_ERR_BAD_ARGUMENT
 * otherwise), its factors (the texts the new type reads) and, when the
 * tags differ from those it has, its place and axes;
 * a new type or new place and axes make its step again at once (so that
 * the record always tells how its body was made, as a part saved before
 * the update needs when it is read back); new factors alone keep the
 * values the body was made with, and the feature is logged for the next
 * update, which scales its body again; *features holds it alone. SCALE_read_frec_data answers 0, or
 * HOST_ERR_BAD_ARGUMENT for an object that is no scale feature.
 */
#ifndef HOST_BODYOPS_SCALE_H
#define HOST_BODYOPS_SCALE_H

#define SCALE_FACTOR_CHARS 133
#define SCALE_TEXTS        6

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct SCALE_record_s {
    int reserved;
    int type;
    int type_again;
    int unset[3];
    unsigned int point;
    int unset_28;
    unsigned int axis;
    int unset_36;
    unsigned int csys;
    unsigned int* bodies; /* SM_alloc, count entries */
    int n_bodies;
    char factors[SCALE_TEXTS][SCALE_FACTOR_CHARS];
    unsigned int editing; /* 0: make features; else the scale feature to change */
    int tail;
} SCALE_record_t;

int SCALE_make_scale(const SCALE_record_t* record, unsigned int** features, int* n);
int SCALE_read_frec_data(unsigned int feature, SCALE_record_t* record);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
