/* Hash tables keyed by integer: a temporary map from int keys to int
 * values that a program builds for one task (the position of each node of
 * a mesh by its number, say) and deletes again.
 *
 * A table is a small id (never 0) into a table of the service; it lives
 * until RT_HASH_delete_table. Tables are no part of the model: undo leaves
 * them, a reset of the host drops them all.
 *
 * RT_HASH_create_table(key_kind, reserved_1, reserved_2, reserved_3,
 *                      reserved_4, size, load):
 *   key_kind   the kind of the keys: RT_HASH_INT_KEYS (1) is the one kind
 *              the service has; any other raises RT_HASH_ERR_BAD_KIND;
 *   reserved_1 to reserved_4
 *              variants of other key kinds (own hashing, comparing,
 *              copying and freeing of the keys), which integer keys have
 *              no use for: each must be 0, any other value raises
 *              RT_HASH_ERR_BAD_ARGUMENT;
 *   size       the number of keys expected (0 and up): room for them is
 *              made at once, the table grows past it as needed; a
 *              negative size raises RT_HASH_ERR_BAD_ARGUMENT;
 *   load       the most keys per bucket, on average, before the table
 *              grows its buckets (1 to RT_HASH_MAX_LOAD); another value
 *              raises RT_HASH_ERR_BAD_ARGUMENT.
 *
 * RT_HASH_add_key puts a key with its value in (a key already there takes
 * the new value); RT_HASH_find_key answers 1 with the key's value, or 0
 * (the value output untouched) when the key is not in the table.
 *
 * Checks: an id of no table raises RT_HASH_ERR_NO_TABLE, a null pointer
 * HOST_ERR_NULL_ARGUMENT. */
#ifndef HOST_SERVICES_RT_HASH_H
#define HOST_SERVICES_RT_HASH_H

#include "host/base/services/codes.h"

#define RT_HASH_INT_KEYS 1
#define RT_HASH_MAX_LOAD 64

#define HOST_RT_HASH_CODES(X)                                                                             \
    X(RT_HASH_ERR_BAD_KIND, 670701, "The hash table's key kind is not one the host has")                  \
    X(RT_HASH_ERR_BAD_ARGUMENT, 670702, "A hash table's size, load or reserved argument is out of range") \
    X(RT_HASH_ERR_NO_TABLE, 670703, "The id names no live hash table")
HOST_CODE_CONSTANTS(HOST_RT_HASH_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

/* A new empty table; answers its id. */
int RT_HASH_create_table(int key_kind, int reserved_1, int reserved_2, int reserved_3, int reserved_4, int size,
                         int load);
/* Answers 1 when the key was new, 0 when it was there (its value replaced). */
int RT_HASH_add_key(int table, int key, int value);
int RT_HASH_find_key(int table, int key, int* value);
/* The number of keys in the table. */
int RT_HASH_ask_num_keys(int table);
void RT_HASH_delete_table(int table);

#pragma GCC visibility pop
#ifdef __cplusplus
}

namespace host::rt_hash {
int live_tables();  // tables not deleted yet
}
#endif

#endif
