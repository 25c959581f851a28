// Linked host lists (host/store/entities/ll_lists.h).
#include "host/store/entities/ll_lists.h"

#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/store/entities/host_lists.h"

namespace host::lists {

std::vector<unsigned int>& require_linked(const Call& call, int list, int sort) {
    // For an unknown list kind answers 0, which equals neither sort, so this one comparison
    // refuses both an unknown handle and a list of the other sort.
    if (kind(list) != sort) call.fail(HOST_ERR_BAD_ARGUMENT, "%d is no linked list of this sort", list);
    return require(call, list);
}

}  // namespace host::lists

namespace {

using host::Call;

int create(const Call& call, int sort) {
    int list = 0;
    // KI_crlist reports failure by status; it is raised here because the callers hand back only a
    // handle.
    if (const int status = KI_crlist(sort, &list)) call.fail(status, "no list can be made");
    return list;
}

// With three values, node 0 sets the index to 3 and answers node 4, while node 1 inserts at index
// 1 and answers node 2. Values behind the new one move up a node, so node numbers noted earlier
// for them go stale.
int add_after(const Call& call, int list, int sort, int node, unsigned int value) {
    std::vector<unsigned int>& v = host::lists::require_linked(call, list, sort);
    const int n = static_cast<int>(v.size());
    if (node < 0 || node > n) call.fail(HOST_ERR_BAD_ARGUMENT, "node %d of a list of %d", node, n);
    const int at = node == 0 ? n : node;
    v.insert(v.begin() + at, value);
    return at + 1;
}

unsigned int nth(const Call& call, int list, int sort, int node) {
    const std::vector<unsigned int>& v = host::lists::require_linked(call, list, sort);
    // Node 0 stands for the end only when adding; here it is refused, since it would index before
    // the first value.
    if (node < 1 || node > static_cast<int>(v.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "node %d of a list of %zu", node, v.size());
    return v[static_cast<std::size_t>(node - 1)];
}

void drop(const Call& call, int list, int sort) {
    // KI_free_list takes a list of any kind, so the sort is checked first to keep LL_TAG_delete
    // from freeing a record list.
    host::lists::require_linked(call, list, sort);
    KI_free_list(list);
}

}  // namespace

extern "C" {

int LL_TAG_create(void) {
    auto call = HOST_ENTRY();
    return create(call, LL_LIST_TAGS);
}
int LL_TAG_add_after(int list, int node, unsigned int value) {
    auto call = HOST_ENTRY(list, node, value);
    return add_after(call, list, LL_LIST_TAGS, node, value);
}
int LL_TAG_count(int list) {
    auto call = HOST_ENTRY(list);
    return static_cast<int>(host::lists::require_linked(call, list, LL_LIST_TAGS).size());
}
unsigned int LL_TAG_ask_nth(int list, int node) {
    auto call = HOST_ENTRY(list, node);
    return nth(call, list, LL_LIST_TAGS, node);
}
void LL_TAG_delete(int list) {
    auto call = HOST_ENTRY(list);
    drop(call, list, LL_LIST_TAGS);
}

int LL_PTR_create(void) {
    auto call = HOST_ENTRY();
    return create(call, LL_LIST_RECORDS);
}
// Records are stored as plain unsigned values just like tags; only the sort of the list keeps the
// two apart.
int LL_PTR_add_after(int list, int node, unsigned int record) {
    auto call = HOST_ENTRY(list, node, record);
    return add_after(call, list, LL_LIST_RECORDS, node, record);
}
int LL_PTR_count(int list) {
    auto call = HOST_ENTRY(list);
    return static_cast<int>(host::lists::require_linked(call, list, LL_LIST_RECORDS).size());
}
unsigned int LL_PTR_ask_nth(int list, int node) {
    auto call = HOST_ENTRY(list, node);
    return nth(call, list, LL_LIST_RECORDS, node);
}
void LL_PTR_delete(int list) {
    auto call = HOST_ENTRY(list);
    drop(call, list, LL_LIST_RECORDS);
}

}  // extern "C"
