/* What tolerancing annotations (tolerance-feature instances, datum
 * identifier instances and datum target instances: objects of
 * TOL_FEAT_instance_c or a subclass, tolerance_instances.h) hang on and
 * refer to, beside their leaders:
 *
 *   attached object   an instance may be attached to another live object
 *                     (a dimension, a frame's annotation, a face ...); an
 *                     attached instance has no leaders of its own, so an
 *                     instance with leaders cannot be attached and an
 *                     attached one takes no leader
 *                     (TOL_FEAT_add_instance_leader refuses it)
 *   profile leader    set when the instance shows its leader as a profile
 *                     leader (the leader drawn by the profile zone)
 *   associativity     of a datum identifier instance, how it is placed:
 *                       0  free: placed on its own
 *                       1  on leaders to the geometry
 *                       2  attached to a feature control frame
 *                       3  attached to a dimension
 *                       4  attached directly to the geometry
 *   associative       a datum identifier instance may hang on a dimension
 *   dimension         (type 26); ANN_DATUM_is_assoc_dim answers it
 *   associated        the objects the instance names as associated with
 *   objects           it, in the order named (distinct)
 *
 * The two lists of an instance (TOL_FEAT_ask_instance_list):
 *   list 1  the object the instance is attached to (none, or one member)
 *   list 2  the live feature control frames of the instance's tolerance
 *           feature, in the feature's order: the tolerancing objects the
 *           instance displays
 * Each member of list 2 has four references (TOL_FEAT_ask_list_member_refs),
 * a flag each, set when the reference names a live object:
 *   1 to 3  the primary, secondary and tertiary datum of the frame's datum
 *           reference frame
 *   4       the datum reference frame of the frame's composite (second)
 *           frame
 * A member of another kind has no reference set.
 *
 * Related objects of an instance (TOL_FEAT_ask_related_objects): the other
 * live instances (any instance class) of its part, in creation order.
 *
 * Orientation (TOL_FEAT_ask_instance_matrix): the orientation the instance
 * was placed with in its view (rows X, Y, Z); the identity for an instance
 * in no view or placed without one.
 *
 * Saved with the part (section "TOLA") and rolled back by undo. Objects that
 * died are left out of every answer. Checks: a dead tag raises
 * HOST_ERR_DEAD_TAG, an object of another class HOST_ERR_WRONG_CLASS, a
 * null pointer HOST_ERR_NULL_ARGUMENT, a value out of range or a state the
 * rules above refuse HOST_ERR_BAD_ARGUMENT; nothing changes then. Blocks
 * handed out are transient (SM_free; null for none). */
#ifndef HOST_APPS_TOLERANCING_TOLERANCE_LEADERS_H
#define HOST_APPS_TOLERANCING_TOLERANCE_LEADERS_H

#define TOL_FEAT_MAX_ASSOCIATIVITY 4
#define TOL_FEAT_LIST_REFERENCES   4

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* Attaches the instance to the object (live, not the instance itself);
 * 0 detaches it. */
void TOL_FEAT_attach_instance(unsigned int instance, unsigned int object);
/* The object the instance is attached to (0 for none, or when it died). */
unsigned int TOL_FEAT_ask_attached_object(unsigned int instance);
void TOL_FEAT_set_profile_leader(unsigned int instance, int flag); /* 0 or 1 */
int TOL_FEAT_has_profile_leader(unsigned int instance);
/* An identifier instance's associativity, 0 to 4 (0 until set). */
void TOL_FEAT_set_ident_associativity(unsigned int instance, int associativity);
int TOL_FEAT_ask_ident_associativity(unsigned int instance);
/* An identifier instance's associative dimension: a live dimension, or 0
 * for none. */
void ANN_DATUM_set_assoc_dim(unsigned int instance, unsigned int dimension);
/* 1 with the dimension when the identifier instance hangs on a live
 * dimension; else 0 with 0. */
int ANN_DATUM_is_assoc_dim(unsigned int instance, unsigned int* dimension);
/* Names the object (live, not the instance itself) as associated with the
 * instance; a second naming keeps one. */
void TOL_FEAT_add_associated_object(unsigned int instance, unsigned int object);
void TOL_FEAT_ask_associated_objects(unsigned int instance, int* count, unsigned int** objects);
void TOL_FEAT_ask_related_objects(unsigned int instance, int* count, unsigned int** objects);
/* List 1 or 2 (else HOST_ERR_BAD_ARGUMENT) of the instance. */
void TOL_FEAT_ask_instance_list(unsigned int instance, int list, int* count, unsigned int** members);
/* The four references of a list member: flags[k] 1 with objects[k] the
 * object of reference k + 1, else 0 with 0. */
void TOL_FEAT_ask_list_member_refs(unsigned int member, unsigned char flags[TOL_FEAT_LIST_REFERENCES],
                                   unsigned int objects[TOL_FEAT_LIST_REFERENCES]);
void TOL_FEAT_ask_instance_matrix(unsigned int instance, double matrix[9]);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::tolerancing {
// True when the instance is attached to a live object (no host call
// journalled).
bool instance_is_attached(unsigned int instance);
}  // namespace host::tolerancing
#endif

#endif
