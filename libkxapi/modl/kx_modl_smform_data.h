// What the conversions of sheet-metal cutouts and punches share (internal to
// the library): their codes, the placement face's reference with its top
// target, the curves copied into the host's data and handed back out, the
// first checks of their edits and asks, and the release of what a failed
// release of the host's data left.
#ifndef KX_MODL_KX_MODL_SMFORM_DATA_H
#define KX_MODL_KX_MODL_SMFORM_DATA_H

#include <utility>

#include "kx_codes.h"
#include "kx_types.h"
#include "libkxapi/core/kx_util.h"

#include "host/base/services/memory.h"

namespace kx::modl::smform {

constexpr int kBadRecord = KX_MODL_ERR_BAD_FLAG;       // 875179
constexpr int kMissingTag = KX_MODL_ERR_NULL_FEATURE;  // 875123
constexpr int kNoEntity = KX_MODL_ERR_NOT_A_FEATURE;   // 875233
constexpr int kNoObject = KX_MODL_ERR_NO_FEATURES;     // 875253

// The placement face's reference, in a new array of one (what *frefs held
// is freed), and the entity of its top target (0 for none): 0, or
// kNoEntity when the face has no reference.
int placement_refs(tag face, unsigned int** frefs, int* n_frefs, int* top_target);

// kMissingTag when one of the n curves is NULL_TAG, else 0.
int missing_curve(int n, const unsigned int* curves);

// kNoObject for a tag without an object.
int check_feature(tag feature);

// An array of the host's data that a failed release left, let go now.
inline void release_left(unsigned int*& array) {
    if (array) kx::release([&] { SM_free(std::exchange(array, nullptr)); });
}

// The first checks of a create: a null record or output; the output is
// NULL_TAG from then on.
inline int create_checks(const void* record, tag* feature) {
    if (!record || !feature) return kBadRecord;
    *feature = NULL_TAG;
    return 0;
}

// The first checks of an edit: NULL_TAG feature, then a null record.
inline int edit_checks(tag feature, const void* record) {
    if (feature == NULL_TAG) return kMissingTag;
    if (!record) return kBadRecord;
    return 0;
}

// The first checks of an ask, as an edit's; the record's curves start null
// (they are the caller's only when the ask succeeds).
template <class Record>
int ask_checks(tag feature, Record* record) {
    if (int st = edit_checks(feature, record)) return st;
    record->curves = nullptr;
    return 0;
}

// What an ask that fails after handing out its curves takes back.
template <class Record>
void take_back_curves(Record* record) {
    if (record && record->curves) kx::release([&] { SM_free(std::exchange(record->curves, nullptr)); });
}

}  // namespace kx::modl::smform

#endif
