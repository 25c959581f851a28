/* Chain and baseline dimension sets: objects of the classes DIM_CHAIN_c and
 * DIM_BASELINE_c whose members are horizontal or vertical dimensions
 * (dimensions.h) along a row of objects. A chain measures consecutive
 * distances (first to second, second to third, ...), a baseline every
 * object from the first; the member dimensions are made by the set from a
 * creation record that holds the current pair's two associativities and the
 * set's text origin.
 *
 * A set has an orientation (0 horizontal: its members are horizontal
 * dimensions; 1 vertical), its text origin, its members in the order they
 * were added, and an offset (drawing units, DIM_SET_DEFAULT_OFFSET when
 * made; any finite value): the distance between the rows of the set. Rows
 * run through the origin and, one offset apart, away from the first
 * member's points (up or right when the origin lies on that side of their
 * middle or level with it, down or left otherwise; the side is taken when
 * the set is made). A baseline's member k (from 0, among its live members)
 * lies on row k; a chain's members are staggered: even members on row 0,
 * odd ones on row 1, so that neighbouring texts keep apart. A member's text
 * lies on its row, midway between its two points, and follows them when
 * they are evaluated again. Setting the offset, and adding a member, lay
 * the members out on their rows again at once.
 *
 * Sets are objects of their class (type and subtype 0) in the part of their
 * first associativity's view (the work part when it has none). They are
 * part of the model: saved with their part (section "DSET", the members by
 * object number) and rolled back by undo. A member that dies leaves its
 * set; a set whose members are all gone stays an empty set.
 *
 * Errors: a null pointer raises HOST_ERR_NULL_ARGUMENT; a tag of no live
 * object HOST_ERR_DEAD_TAG; an object of the wrong class where a set or a
 * member must be given HOST_ERR_WRONG_CLASS; a creation record without two
 * associativities, an orientation other than 0 and 1, or an offset that is
 * not finite HOST_ERR_BAD_ARGUMENT; a non-finite origin ANN_ERR_BAD_POSITION.
 * A member the set cannot make (the dimension creators' refusal, e.g.
 * 1175045 for two points that coincide) raises that code, with nothing of
 * the failed member made. */
#ifndef HOST_APPS_ANNOTATION_DIMENSION_SETS_H
#define HOST_APPS_ANNOTATION_DIMENSION_SETS_H

#include "host/apps/annotation/annotations.h"
#include "host/base/services/class_descriptors.h"

#define DIM_SET_DEFAULT_OFFSET 10.0
/* A set is an entity of the dimension type (HOST_TYPE_DIMENSION), of one
 * of these subtypes. */
#define DIM_SUBTYPE_CHAIN_SET    21
#define DIM_SUBTYPE_BASELINE_SET 22
#define DIM_SET_HORIZONTAL     0
#define DIM_SET_VERTICAL       1

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A host associativity: what an association object denotes, as the
 * dimension service keeps it. */
typedef struct DIM_associativity_s {
    unsigned int object;
    unsigned int view;
    int type;
    int modifier;
    unsigned int second_object;
    double position[2];
} DIM_associativity_t;

/* The creation record of a set's members: the current pair's
 * associativities (n_associativities of them) and the text origin. */
typedef struct DIM_creation_data_s {
    int n_associativities;
    DIM_associativity_t associativities[2];
    double origin[3];
} DIM_creation_data_t;

/* The parameters of the set classes' creation function (their class
 * descriptor's, OM_ask_class_descriptor): the creation record of the first
 * pair and the orientation. The function makes the set and its first member
 * and answers the set's pointer (OM_ask_tag gives its tag). */
typedef struct DIM_SET_creation_parms_s {
    const DIM_creation_data_t* data;
    int orientation;
} DIM_SET_creation_parms_t;

/* The classes' numbers (registered when the host starts). */
OM_class_t DIM_CHAIN_ask_class(void);
OM_class_t DIM_BASELINE_ask_class(void);

/* A creation record (SM_alloc'd, no associativities, origin 0); freed with
 * DIM_free_creation_data (null: nothing). */
DIM_creation_data_t* DIM_alloc_creation_data(void);
void DIM_free_creation_data(DIM_creation_data_t* data);
/* What the association object denotes, as an associativity. */
void DIM_transfer_ann_assoc_to_associativity(const ANN_assoc_object_t* assoc, DIM_associativity_t* associativity);
/* Adds an associativity to the record (a third raises HOST_ERR_BAD_ARGUMENT). */
void DIM_add_new_associativity(DIM_creation_data_t* data, const DIM_associativity_t* associativity);
/* Replaces the record's associativities with the two given (they may be
 * the record's own); clear_origin 0 leaves the record's origin as it is, 1
 * clears it, another value raises HOST_ERR_BAD_ARGUMENT. */
void DIM_replace_associativities(DIM_creation_data_t* data, const DIM_associativity_t* first,
                                 const DIM_associativity_t* second, int clear_origin);

/* The set makes one more member from the record's pair, on its next row
 * (the record's origin is not used: the set's own is). */
void DIM_SET_add_member(unsigned int set, const DIM_creation_data_t* data);
/* 1 for a live chain or baseline set, 0 for anything else (0 too for a
 * dead or null tag). */
int DIM_SET_is_dimension_set(unsigned int object);
/* 1 for a live dimension that is a member of a live set, else 0. */
int DIM_SET_is_member_of_chain_or_baseline(unsigned int dimension);
/* The members of the set, in order (SM_alloc'd; null when none). */
void DIM_SET_ask_members(unsigned int set, int* count, unsigned int** members);
/* The set's orientation. */
int DIM_SET_ask_orientation(unsigned int set);

/* 1 for a chain set / a member of a chain, else 0. */
int DIM_CHAIN_is_chain_dimension(unsigned int object);
int DIM_CHAIN_is_chain_sub_dimension(unsigned int object);
/* 1 for a baseline set / a member of a baseline, else 0. */
int DIM_BASELINE_is_baseline_dimension(unsigned int object);
int DIM_BASELINE_is_baseline_sub_dimension(unsigned int object);
/* The chain or baseline of a member. */
unsigned int DIM_CHAIN_ask_chain_dimension(unsigned int member);
unsigned int DIM_BASELINE_ask_baseline_dimension(unsigned int member);
/* The offset of a chain (a chain or one of its members; anything else
 * raises HOST_ERR_WRONG_CLASS), and of a baseline alike. Setting lays the
 * members out again. */
void DIM_CHAIN_ask_offset_prefs(unsigned int object, double* offset);
void DIM_CHAIN_set_offset_prefs(unsigned int object, double offset);
void DIM_BASELINE_ask_offset_prefs(unsigned int object, double* offset);
void DIM_BASELINE_set_offset_prefs(unsigned int object, double offset);

/* The count of a drafting object's blocks of a kind: 1 line blocks, 2 arc
 * blocks, 3 leaders (of a label, id symbol or tolerance symbol), 4 arrows
 * (another kind raises HOST_ERR_BAD_ARGUMENT). An object of type 25 or 26
 * that the annotation service did not make has none; an object of another
 * type raises HOST_ERR_WRONG_CLASS. */
void es2682_(const unsigned int* object, const int* kind, int* count);
/* The count of a drafting object's references: its associations. */
void es2662_(const unsigned int* object, int* count);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif

#endif
