/* Callouts: objects of the class CALLOUT_c that group annotations
 * (drafting objects of type 25 and dimensions, 26) in rows, one of the
 * members controlling the group (the one the others are laid out from).
 *
 * A callout lies in the part of its controlling member and has rows from 0,
 * each holding members from 0 in their order; an annotation belongs to one
 * callout at most. A member that dies leaves its callout: the rows read as
 * their live members, a row left without any is passed over (the rows after
 * it move up), and when the controlling member dies the first live member
 * (in row order) controls; a callout without live members has no rows and
 * no controlling member (0).
 *
 * Callouts are made by the C++ builder below only. They are part of the
 * model: saved with their part (section "CALO", members by object number)
 * and rolled back by undo.
 *
 *   CALLOUT_ask_callout_of_annotation  the callout of an annotation, 0 for
 *                                      none (a dead callout neither);
 *   CALLOUT_ask_controlling_member     the controlling member;
 *   CALLOUT_ask_number_rows            the rows;
 *   CALLOUT_ask_row_member_count       the members of row `row` (from 0);
 *   CALLOUT_ask_row_members            those members into the caller's
 *                                      array (room for the count).
 * Errors: a null pointer raises HOST_ERR_NULL_ARGUMENT, a tag of no live
 * object HOST_ERR_DEAD_TAG, an object that is no annotation (where an
 * annotation is asked of) or no callout HOST_ERR_WRONG_CLASS, a row out of
 * 0 to the row count - 1 HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_APPS_ANNOTATION_CALLOUTS_H
#define HOST_APPS_ANNOTATION_CALLOUTS_H

#include "host/base/services/class_descriptors.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

OM_class_t CALLOUT_ask_class(void);
unsigned int CALLOUT_ask_callout_of_annotation(unsigned int annotation);
unsigned int CALLOUT_ask_controlling_member(unsigned int callout);
int CALLOUT_ask_number_rows(unsigned int callout);
int CALLOUT_ask_row_member_count(unsigned int callout, int row);
void CALLOUT_ask_row_members(unsigned int callout, int row, unsigned int* members);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

namespace host::annotation {
// Makes a callout (no host call journalled): its rows of members, in order,
// and the controlling member (0: the first member of the first row). Every
// member must be a live annotation of no other callout and appear once, no
// row empty, the controlling member one of them: else HOST_ERR_BAD_ARGUMENT
// (HOST_ERR_DEAD_TAG for a member of no live object), nothing made.
struct CalloutSpec {
    std::vector<std::vector<unsigned int>> rows;
    unsigned int controlling = 0;
};
unsigned int build_callout(const CalloutSpec& spec);
}  // namespace host::annotation
#endif

#endif
