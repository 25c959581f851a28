/* Linked host lists: ordered lists that the modeller's routines fill for
 * each other, of kernel entities or objects (LL_TAG_) or of records
 * (LL_PTR_: a record is named by its feature's tag in this host). A list
 * is a handle (a host list, host_lists.h) until it is deleted; its nodes
 * are numbered from 1 in list order.
 *
 *   LL_TAG_create / LL_PTR_create   a new empty list (its handle).
 *   LL_TAG_add_after (list, node, value)  adds the value after the node;
 *       node 0 (no predecessor) appends it at the end, so that values
 *       added one by one keep their order. Answers the new node. A node
 *       past the end raises HOST_ERR_BAD_ARGUMENT.
 *   LL_TAG_count, LL_TAG_ask_nth (list, node from 1)   what it holds; a
 *       node outside 1 to the count raises HOST_ERR_BAD_ARGUMENT.
 *   LL_TAG_delete   frees the list (its values stay).
 * The LL_PTR_ routines do the same for records. An unknown list, or a list
 * of the other sort, raises HOST_ERR_BAD_ARGUMENT. */
#ifndef HOST_STORE_ENTITIES_LL_LISTS_H
#define HOST_STORE_ENTITIES_LL_LISTS_H

#define LL_LIST_TAGS 10004
#define LL_LIST_RECORDS 10005

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

int LL_TAG_create(void);
int LL_TAG_add_after(int list, int node, unsigned int value);
int LL_TAG_count(int list);
unsigned int LL_TAG_ask_nth(int list, int node);
void LL_TAG_delete(int list);

int LL_PTR_create(void);
int LL_PTR_add_after(int list, int node, unsigned int record);
int LL_PTR_count(int list);
unsigned int LL_PTR_ask_nth(int list, int node);
void LL_PTR_delete(int list);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <vector>

#include "host/base/hook.h"

namespace host::lists {
// The values of a linked list of the sort (LL_LIST_), in order; an unknown
// list or one of the other sort raises HOST_ERR_BAD_ARGUMENT.
std::vector<unsigned int>& require_linked(const Call& call, int list, int sort);
}  // namespace host::lists
#endif

#endif
