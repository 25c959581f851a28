/* Manufacturing groups and their members: program, machine-tool, method and
 * geometry groups in the hierarchies of the part's setup, with operations
 * as members (an operation has one parent group in each of the four
 * hierarchies); group creation from the templates of the current OPT
 * object.
 *
 * Every function answers a status code. Null pointer arguments, NULL_TAG
 * where a tag is required and values out of range are answered with
 * 1345000 before anything else, without a log line. Then come the CAM
 * entry checks: the interface initialised (else 1105000), a work part
 * (else 641050), a CAM session (else 1345004) and a setup in the part
 * (else 1345023); each refusal writes two lines on the host log naming the
 * function. A tag that names no tagged object gives 1345006, an object of
 * the wrong class 1345007 (groups: "NCGRP"; members and groups of the
 * membership functions: "PARAM", which groups and operations both are). A
 * placement that the group refuses gives 1845005 with the model as it was.
 * Arrays handed out are freed with KX_free. */
#ifndef KX_NCGROUP_H
#define KX_NCGROUP_H

#include "kx_types.h"

KX_BEGIN_DECLS

/* A placement that the group refuses (KX_NCGROUP_accept_member,
 * KX_NCGROUP_insert_member). */
#define KX_NCGROUP_ERR_NOT_INSERTED 1845005

/* What KX_NCGROUP_can_accept_member's host test writes through `detail`
 * when it points to one of these: why the group takes the object or not
 * (0 taken, 1 the target is no group, 2 the group's hierarchy takes no
 * object of that class, 3 the object is the group or a group above it, 4
 * the object is a root of the setup, 5 the object is of another part) and
 * a line of text ("" when taken). */
#define KX_NCGROUP_DETAIL_TEXT_SIZE 133
typedef struct KX_NCGROUP_accept_detail_s {
    int reason;
    char text[KX_NCGROUP_DETAIL_TEXT_SIZE];
} KX_NCGROUP_accept_detail_t;

/* A routine of KX_NCGROUP_cycle_members: called with each member and the
 * caller's data; false (0) skips the rest of the members of the group that
 * holds this member, and this member's own members. */
typedef logical (*KX_NCGROUP_cycle_routine_t)(tag member, void* user_data);

/* Whether the object is a group. Any live object of the host that is not
 * a group (a body, an operation ...) answers false with status 0; a tag
 * of no object gives 1345006. *is_group is written only on success. */
KXAPI int KX_NCGROUP_is_group(tag object, logical* is_group);

/* The first object below the group whose name is `name` (compared without
 * regard to case): the group's members, then their members, depth first
 * and in member order, a member before its own members. NULL_TAG with
 * status 0 when none has it. */
KXAPI int KX_NCGROUP_ask_object_of_name(tag group, const char* name, tag* object);

/* The root of the hierarchy that the group stands under (the group itself
 * for a root); NULL_TAG when the group is not placed under a root. */
KXAPI int KX_NCGROUP_ask_root_of_object(tag group, tag* root);

/* Whether the group takes the object as a member (a program group takes
 * program groups and operations; a method, machine-tool or geometry group
 * likewise groups of its own kind and operations; never the group itself,
 * a group above it or a root). `detail` is handed to the host's test as
 * given: point it to a KX_NCGROUP_accept_detail_t to have the reason. */
KXAPI int KX_NCGROUP_can_accept_member(tag group, tag object, logical* can_accept, void* detail);

/* The group's direct members in order: *count, and an array of them
 * (NULL when there are none) that the caller frees with KX_free. */
KXAPI int KX_NCGROUP_ask_member_list(tag group, int* count, tag** members);

/* Whether the object is a direct member of the group; *index is its
 * position (from 0) when it is, else left as it was. */
KXAPI int KX_NCGROUP_is_a_member(tag group, tag object, logical* is_member, int* index);

/* Makes the object the last member of the group, taking it out of its
 * previous group in that hierarchy (an operation keeps its groups in the
 * other hierarchies). */
KXAPI int KX_NCGROUP_accept_member(tag group, tag object);

/* Puts the object just before (position 0) or just after (position 1) the
 * member `reference` of the group; 1845005 when the group does not take
 * the object or `reference` is no member of the group. */
KXAPI int KX_NCGROUP_insert_member(tag group, tag object, tag reference, int position);

/* The group's member at `index` (from 0); NULL_TAG with status 0 when the
 * group has no more members than `index`. */
KXAPI int KX_NCGROUP_ask_member_in_list(tag group, int index, tag* member);

/* Walks the members below the group depth first, a member before its own
 * members: the routine is called with each member and user_data; when it
 * answers false the rest of that member's group is skipped (and the
 * member's own members), and the walk goes on in the group above. The
 * routine must not change the members of the groups being walked. An
 * error that the routine raises ends the walk and rolls the model back. */
KXAPI int KX_NCGROUP_cycle_members(tag group, KX_NCGROUP_cycle_routine_t routine, void* user_data);

/* A new program (KX_NCPROG_create), geometry (KX_NCGEOM_create) or method
 * group (KX_NCMTHD_create) made from the current OPT object's template of
 * the type and subtype names; it is placed in no group. */
KXAPI int KX_NCPROG_create(const char* type_name, const char* subtype_name, tag* new_group);
KXAPI int KX_NCGEOM_create(const char* type_name, const char* subtype_name, tag* new_group);
KXAPI int KX_NCMTHD_create(const char* type_name, const char* subtype_name, tag* new_group);

KX_END_DECLS

#endif
