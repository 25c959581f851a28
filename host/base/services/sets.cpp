// Sets of objects: ids into a table of the service, dropped at a reset.
#include "host/base/services/sets.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace {

// A set's objects in the order added, with an index for membership.
struct Set : std::vector<unsigned int> {
    // Holds the same tags as the vector, so adding and removing must change both.
    std::unordered_set<unsigned int> index;
};
struct Sets {
    std::map<int, Set> sets;
    int next = 1;
};
Sets& sets() {
    static Sets s;
    return s;
}
// The reset replaces the counter too, so ids start at 1 again and an id kept from before may name
// a new set.
const bool registered = (host::register_service_reset("object sets", [] { sets() = Sets{}; }), true);

Set& require(const host::Call& call, int set) {
    auto it = sets().sets.find(set);
    // Raises, so the iterator is dereferenced only when it names a set.
    if (it == sets().sets.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "%d is no set", set);
    return it->second;
}

}  // namespace

namespace host::objects {
int set_count() { return static_cast<int>(sets().sets.size()); }
}  // namespace host::objects

extern "C" {

int OM_create_set(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    const int id = sets().next++;
    // The subscript alone inserts the empty set under the new id.
    sets().sets[id];
    return id;
}

void OM_add_to_set(int set, unsigned int object) {
    auto call = HOST_ENTRY(set, object);
    Set& s = require(call, set);
    // The index decides whether the tag is new, so adding 7, 9, 7 leaves 7, 9 without a search of
    // the vector.
    if (s.index.insert(object).second) s.push_back(object);
}

void OM_flatten_set(int set, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(set, count, objects);
    call.need(count, "the count output");
    call.need(objects, "the objects output");
    const std::vector<unsigned int>& s = require(call, set);
    *count = static_cast<int>(s.size());
    *objects = nullptr;
    // An empty set leaves a count of 0 and a null array, and allocates nothing to free.
    if (s.empty()) return;
    *objects = static_cast<unsigned int*>(SM_alloc(s.size() * sizeof(unsigned int)));
    std::copy(s.begin(), s.end(), *objects);
}

void OM_delete_set(int set) {
    auto call = HOST_ENTRY(set);
    require(call, set);
    sets().sets.erase(set);
}

int OM_is_in_set(int set, unsigned int object) {
    auto call = HOST_ENTRY(set, object);
    return require(call, set).index.count(object) != 0 ? 1 : 0;
}

void OM_remove_from_set(int set, unsigned int object) {
    auto call = HOST_ENTRY(set, object);
    Set& s = require(call, set);
    // The vector is searched only when the index held the tag. Later tags move up and keep their
    // order: 5, 8, 3 without 8 is 5, 3.
    if (s.index.erase(object) != 0) s.erase(std::remove(s.begin(), s.end(), object), s.end());
}

}  // extern "C"
