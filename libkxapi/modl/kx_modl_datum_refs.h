// The reference query that the relative datum creators share, and the two
// construction tables they hand to the host.
//
// Internal to the library.
#ifndef KX_MODL_KX_MODL_DATUM_REFS_H
#define KX_MODL_KX_MODL_DATUM_REFS_H

#include <array>

#include "host/apps/modeling/datum/datum_features.h"
#include "kx_types.h"

namespace kx::modl::datum {

// Row: the kind of the first reference (0 to 8), column: the second.
using Table = std::array<int, DATUM_TABLE_SIZE * DATUM_TABLE_SIZE>;
extern const Table kAxisTable;
extern const Table kPlaneTable;

inline int construction(const Table& table, int first, int second) { return table[first * DATUM_TABLE_SIZE + second]; }

// Classifies each object (the caller's type capped at 2; a type above 2 is
// written into the constraint array at its place). 875269 when an object
// gives no reference; a host error raises.
int references(int count, const tag objects[], const int types[], DATUM_reference_t refs[DATUM_MAX_REFS],
               int constraints[DATUM_MAX_REFS]);

// The checks of the reversal and its query: 875027 for a tag of no
// feature, 875033 for a feature of no datum of the entity type (196 axis,
// 197 plane) that keeps a sense.
int check_datum(tag feature, int type);

// The reversal: flips the sense (1 and 2; 0 becomes 1) and logs the feature
// for the next update; an absolute datum plane is turned by the host.
int reverse(tag feature, int type);

// The query: 1 when the sense is 2.
int is_reversed(tag feature, int type, logical* reversed);

}  // namespace kx::modl::datum

#endif
