// What the families of typed features share in their exports: each feature
// has a type of its family, and its record (one layout per type) goes to
// and from the caller through a holder.
#ifndef KX_TYPED_FEATURE_H
#define KX_TYPED_FEATURE_H

#include "libkxapi/core/frame.h"

namespace kx {

// Writes the type of `feature` (`type_of` gives 0 for an object of another
// family) to `type`: parameter 1 for an object of another family, then
// parameter 2 without a place to write it.
template <class TypeOf>
int ask_feature_type(tag feature, int* type, TypeOf&& type_of) {
    const int kind = type_of(feature);
    if (kind == 0) return param(1);
    if (!type) return param(2);
    *type = kind;
    return 0;
}

// The checks before a feature's record is read, in the order of the
// arguments (feature, type, holder): `kind` is the feature's type, 0 for an
// object of another family.
inline int check_record_request(int kind, const int* type, const void* holder) {
    if (kind == 0) return param(1);
    if (!type) return param(2);
    if (!holder) return param(3);
    return 0;
}

// The checks before a feature is edited from a record: parameter 3 for an
// object of another family (`kind` 0), 1 for a `type` that is not the
// feature's, 2 for no record.
inline int check_edit_request(int kind, int type, const void* record) {
    if (kind == 0) return param(3);
    if (type != kind) return param(1);
    if (!record) return param(2);
    return 0;
}

}  // namespace kx

#endif
