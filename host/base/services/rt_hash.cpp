// Hash tables keyed by integer (rt_hash.h): ids into a table of the
// service, dropped at a reset.
#include "host/base/services/rt_hash.h"

#include <map>
#include <unordered_map>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"

// Keeps any number of int-to-int maps in one service-wide table and hands callers only small ids
// for them. Creation checks its arguments before it takes an id; the other entry points go through
// table_of, which raises for an unknown id, so they work on a live map only. The maps and the id
// counter share one state object, held by service_state.
HOST_CODE_TEXTS(HOST_RT_HASH_CODES);

namespace {

struct HashTables {
    std::map<int, std::unordered_map<int, int>> tables;
    // Starts at 1 so that 0 never names a table; deleting a table does not give its id back.
    int next = 1;
};
HashTables& hash_tables() { return host::service_state<HashTables>("hash tables"); }
const bool hash_tables_registered = (hash_tables(), true);  // reset from the start

std::unordered_map<int, int>& table_of(const host::Call& call, int table) {
    const auto it = hash_tables().tables.find(table);
    // The dereference below relies on fail raising and not returning.
    if (it == hash_tables().tables.end()) call.fail(RT_HASH_ERR_NO_TABLE, "%d is no hash table", table);
    return it->second;
}

}  // namespace

namespace host::rt_hash {
int live_tables() { return static_cast<int>(hash_tables().tables.size()); }
}  // namespace host::rt_hash

extern "C" {

int RT_HASH_create_table(int key_kind, int reserved_1, int reserved_2, int reserved_3, int reserved_4, int size,
                         int load) {
    auto call = HOST_ENTRY(key_kind, reserved_1, size, load);
    if (key_kind != RT_HASH_INT_KEYS) call.fail(RT_HASH_ERR_BAD_KIND, "key kind %d", key_kind);
    if (reserved_1 != 0 || reserved_2 != 0 || reserved_3 != 0 || reserved_4 != 0)
        call.fail(RT_HASH_ERR_BAD_ARGUMENT, "a reserved argument is not 0");
    if (size < 0) call.fail(RT_HASH_ERR_BAD_ARGUMENT, "size %d", size);
    if (load < 1 || load > RT_HASH_MAX_LOAD) call.fail(RT_HASH_ERR_BAD_ARGUMENT, "load %d", load);
    HashTables& all = hash_tables();
    const int id = all.next++;
    std::unordered_map<int, int>& t = all.tables[id];
    t.max_load_factor(static_cast<float>(load));
    // Must follow max_load_factor, because reserve works out the buckets from it: size 100 with
    // load 4 needs 25 buckets, against 100 at the default factor of 1.
    t.reserve(static_cast<std::size_t>(size));
    return id;
}

int RT_HASH_add_key(int table, int key, int value) {
    auto call = HOST_ENTRY(table, key, value);
    return table_of(call, table).insert_or_assign(key, value).second ? 1 : 0;
}

int RT_HASH_find_key(int table, int key, int* value) {
    auto call = HOST_ENTRY(table, key, value);
    call.need(value, "the value output");
    const std::unordered_map<int, int>& t = table_of(call, table);
    if (int st; call.status(st)) return st;  // a test scripted the answer
    const auto it = t.find(key);
    if (it == t.end()) return 0;
    *value = static_cast<int>(call.int_out(0, it->second));
    return 1;
}

int RT_HASH_ask_num_keys(int table) {
    auto call = HOST_ENTRY(table);
    return static_cast<int>(table_of(call, table).size());
}

void RT_HASH_delete_table(int table) {
    auto call = HOST_ENTRY(table);
    // Called only for its check: erase alone would silently accept an unknown id.
    table_of(call, table);
    hash_tables().tables.erase(table);
}

}  // extern "C"
