// Tolerancing internals: the caller's enumerations to and from the host's
// tolerance-feature numbering, the small code conversions of leaders,
// appended text, fits and datum keywords, the pool-flagged allocation
// routines and the release of a tolerancing record by its kind.
//
// A conversion to the host raises the enumeration's own code with its text
// (host/apps/tolerancing/tolerancing_codes.h) for a caller value outside its
// table; a conversion back never raises, and hands a value outside its table
// back unchanged (the identity tables and the keywords report such a value
// as an assertion when the host's checking is on).
#ifndef KX_GDT_INTERNAL_H
#define KX_GDT_INTERNAL_H

#include <cstddef>

#include "kx_gdt.h"

namespace kx::gdt {

enum class Enumeration {
    feature_type,
    pattern_type,
    standard,
    size_value_type,
    precedence,
    characteristic,
    material_modifier,
    zone_shape,     // the host zone's shape code
    zone_modifier,  // the host zone's modifier code, from the zone shape
    tol_format,
    tolerance_type,
};

// A caller tolerance type that has no host type.
constexpr int kNoHostToleranceType = -1;

// Caller value to host value; an enumeration not listed above raises
// 1830016.
int to_host(Enumeration which, int value);
// Host value to caller value; never raises.
int from_host(Enumeration which, int value);
// A characteristic to the host's numbering of tolerance checks.
int characteristic_to_check(int characteristic);

// Keyword identifiers; 16 and values outside 0 to 20 pass unchanged.
int keyword_to_host(int keyword);
int keyword_from_host(int keyword);

// Leader type and the host's terminator code (1, 2, 3 pass, else 0).
int leader_type_to_terminator(int type);
int leader_type_from_terminator(int code);
// The drafting arrowhead code of a leader type.
int leader_type_to_arrowhead(int type);
// Leader attachment code, either direction (1, 3, 4 pass, else 2).
int attachment_code(int code);
// Limits-and-fits fit code, either direction (0 to 3 pass, else 0).
int fit_code(int code);
// Appended-text location 0 to 3 to the host's 1 to 4; false otherwise.
bool appended_text_location_to_host(int location, int* host_location);
// Datum keywords: false (and *out unwritten) for a keyword without a match.
bool datum_keyword_to_host(int keyword, int* host_keyword);
bool datum_keyword_from_host(int host_keyword, int* keyword);

// Allocation with the pool flag first: 0 the persistent pool, anything else
// the transient pool. gdt_calloc zeroes its block; gdt_realloc keeps the
// first min(old_count, count) elements and zeroes the rest (a null block
// allocates); gdt_string_copy answers null for a null text; gdt_copy_array
// copies count elements byte for byte.
void* gdt_calloc(int flag, std::size_t count, std::size_t size);
void* gdt_realloc(int flag, void* block, std::size_t old_count, std::size_t count, std::size_t size);
char* gdt_string_copy(int flag, const char* text);
void* gdt_copy_array(int flag, const void* source, std::size_t count, std::size_t size);

// Releases the blocks a record of the kind points to (and, for kind 25,
// the record block). Answers false, releasing nothing, for a kind it does
// not know; a null record releases nothing.
bool release_record(int kind, void* record);

}  // namespace kx::gdt

#endif
