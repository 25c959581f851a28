// Chain and baseline dimension sets: the four creators, the set's offset
// (asked and set through the set or any of its members), the members of a
// set, the set of a member, and the block counts of a drafting object.
#include <cmath>
#include <cstring>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/annotation/dimension_sets.h"
#include "host/base/services/class_descriptors.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/display.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_types.h"

namespace kx::drf {
namespace {

// A set has at least two members: three objects.
constexpr int kFewestObjects = 3;

enum class SetKind { chain, baseline };

// The creation record of the members, freed on every way out.
using CreationData = kx::held<DIM_creation_data_t, DIM_free_creation_data>;
// A converted association record, freed once its associativity is taken.
using HostAssoc = kx::host_ptr<ANN_assoc_object_t>;

// The associativity of one caller record: the record is converted into a
// host association object, read, and the object given back.
DIM_associativity_t associativity_of(const annotation_assoc& record) {
    const HostAssoc assoc(static_cast<ANN_assoc_object_t*>(cast_to_ann_object(record)));
    DIM_associativity_t out{};
    DIM_transfer_ann_assoc_to_associativity(assoc.get(), &out);
    return out;
}

// The checks of a creator, before its frame is armed, the first that fails.
int check_creation(const annotation_assoc* objects, int n, const double* origin, const tag* set) {
    if (!origin) return KX_DRF_ERR_ORIGIN_NOT_SPECIFIED;
    if (n < kFewestObjects) return KX_DRF_ERR_THERE_INVALID_NUMBER_OBJECTS;
    if (!objects) return KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL;
    if (!set) return kx::param(4);
    return 0;
}

// One creation request: the set's kind and orientation, the caller's
// records and the text origin.
struct SetRequest {
    SetKind kind;
    int orientation;
    const annotation_assoc* objects;
    int n;
    const double* origin;
};

// The set object with its first member, made by the set's class from the
// record holding the first pair; its tag goes to the caller at once.
int make_set(const SetRequest& r, DIM_creation_data_t* data, const DIM_associativity_t& first,
             const DIM_associativity_t& second, tag* set) {
    DIM_add_new_associativity(data, &first);
    DIM_add_new_associativity(data, &second);
    std::memcpy(data->origin, r.origin, sizeof data->origin);
    const OM_class_descriptor_t* cls =
        OM_ask_class_descriptor(r.kind == SetKind::chain ? DIM_CHAIN_ask_class() : DIM_BASELINE_ask_class());
    const DIM_SET_creation_parms_t parms{data, r.orientation};
    void* made = cls && cls->create ? cls->create(&parms) : nullptr;
    if (!made) return KX_DRF_ERR_INPUT_OBJECT_INVALID;
    *set = OM_ask_tag(made);
    return 0;
}

// The set and a member per pair: a chain measures each object from the one
// before it, a baseline each object from the first. The update after the
// last member shows the set.
int build_set(const SetRequest& r, tag* set) {
    CreationData data(DIM_alloc_creation_data());
    for (int i = 0; i + 1 < r.n; ++i) {
        const int base = r.kind == SetKind::chain ? i : 0;
        const DIM_associativity_t first = associativity_of(r.objects[base]);
        const DIM_associativity_t second = associativity_of(r.objects[i + 1]);
        if (i == 0) {
            if (int st = make_set(r, data.get(), first, second, set)) return st;
            continue;
        }
        DIM_replace_associativities(data.get(), &first, &second, 0);
        DIM_SET_add_member(*set, data.get());
    }
    data.reset();
    UPDATE_log_entity_to_update(*set);
    UPDATE_do_update_no_message();
    return 0;
}

// The whole set is one edit under a mark without a name: a failure at any
// member (or in the update) takes the set and the members made so far
// back, and *set is NULL_TAG again.
int create_set(const SetRequest& r, tag* set) {
    return kx::frame([&] { return check_creation(r.objects, r.n, r.origin, set); },
                     [&] { return kx::create_bracketed(1, set, [&] { return build_set(r, set); }); });
}

// ---- the offset ----

bool is_set_or_member(tag t) {
    return DIM_SET_is_dimension_set(t) != 0 || DIM_SET_is_member_of_chain_or_baseline(t) != 0;
}

bool of_chain(tag t) { return DIM_CHAIN_is_chain_dimension(t) != 0 || DIM_CHAIN_is_chain_sub_dimension(t) != 0; }

bool of_baseline(tag t) {
    return DIM_BASELINE_is_baseline_dimension(t) != 0 || DIM_BASELINE_is_baseline_sub_dimension(t) != 0;
}

int ask_offset(tag dimension, double* offset) {
    return kx::frame([&] {
        if (!is_set_or_member(dimension)) return kx::param(1);
        if (!offset) return kx::param(2);
        double value = 0;
        if (of_chain(dimension)) DIM_CHAIN_ask_offset_prefs(dimension, &value);
        else if (of_baseline(dimension)) DIM_BASELINE_ask_offset_prefs(dimension, &value);
        else return 0;  // neither kind: the output stays as it was
        *offset = value;
        return 0;
    });
}

// The new offset lays the members out again; the update after it may still
// fail, so the edit runs whole under a mark that takes it back.
int set_offset(tag dimension, double offset) {
    return kx::frame([&] {
        if (!is_set_or_member(dimension)) return kx::param(1);
        if (!std::isfinite(offset)) return kx::param(2);
        return kx::edit_with_tail([&] {
            if (of_chain(dimension)) DIM_CHAIN_set_offset_prefs(dimension, offset);
            else if (of_baseline(dimension)) DIM_BASELINE_set_offset_prefs(dimension, offset);
            else return 0;  // neither kind: nothing to set
            UPDATE_log_entity_to_update(dimension);
            UPDATE_do_update_no_message();
            return 0;
        });
    });
}

// ---- the members and the set ----

int ask_members(tag set, int* count, tag** members) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         // Cleared first, so that a refused call hands out nothing to free.
                         kx::clear(count, members);
                         return set == NULL_TAG ? static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY) : 0;
                     }),
                     kx::detail::NoPrologue{}, [&] {
                         if (DIM_SET_is_dimension_set(set) == 0)
                             return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
                         if (int st = kx::check({{count, 2}, {members, 3}})) return st;
                         int n = 0;
                         unsigned int* list = nullptr;
                         DIM_SET_ask_members(set, &n, &list);
                         // The host's block is the caller's array (KX_free).
                         kx::host_ptr<unsigned int> held(list);
                         if (n <= 0) return 0;  // none: no array
                         *members = held.release();
                         *count = n;
                         return 0;
                     });
}

// The output is written only with the set found.
int ask_set(tag dimension, tag* set) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         return dimension == NULL_TAG ? static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY) : 0;
                     }),
                     kx::detail::NoPrologue{}, [&] {
                         if (DIM_SET_is_member_of_chain_or_baseline(dimension) == 0)
                             return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
                         if (!set) return kx::param(2);
                         *set = DIM_CHAIN_is_chain_sub_dimension(dimension) != 0
                                    ? DIM_CHAIN_ask_chain_dimension(dimension)
                                    : DIM_BASELINE_ask_baseline_dimension(dimension);
                         return 0;
                     });
}

// Kinds 1 to 4 of the host's blocks (line blocks, arc blocks, leaders,
// arrows), then the associations.
constexpr int kBlockKinds = 4;

int ask_number_blocks(tag object, int counts[5]) {
    return kx::frame(kx::no_check, [&] {
        if (!kx::draw::is_type(object, HOST_TYPE_NOTE) && !kx::draw::is_type(object, HOST_TYPE_DIMENSION))
            return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
        if (!counts) return kx::param(2);
        for (int kind = 1; kind <= kBlockKinds; ++kind) {
            counts[kind - 1] = 0;
            es2682_(&object, &kind, &counts[kind - 1]);
        }
        es2662_(&object, &counts[kBlockKinds]);
        return 0;
    });
}

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_create_horizontal_chain_dimension(const annotation_assoc* objects, int num_objects,
                                                   const double origin[3], tag* set) {
    return kd::create_set({kd::SetKind::chain, DIM_SET_HORIZONTAL, objects, num_objects, origin}, set);
}

KXAPI int KX_DRF_create_vertical_chain_dimension(const annotation_assoc* objects, int num_objects,
                                                 const double origin[3], tag* set) {
    return kd::create_set({kd::SetKind::chain, DIM_SET_VERTICAL, objects, num_objects, origin}, set);
}

KXAPI int KX_DRF_create_horizontal_baseline_dimension(const annotation_assoc* objects, int num_objects,
                                                      const double origin[3], tag* set) {
    return kd::create_set({kd::SetKind::baseline, DIM_SET_HORIZONTAL, objects, num_objects, origin}, set);
}

KXAPI int KX_DRF_create_vertical_baseline_dimension(const annotation_assoc* objects, int num_objects,
                                                    const double origin[3], tag* set) {
    return kd::create_set({kd::SetKind::baseline, DIM_SET_VERTICAL, objects, num_objects, origin}, set);
}

KXAPI int KX_DRF_ask_dimension_set_offset(tag dimension, double* offset) { return kd::ask_offset(dimension, offset); }

KXAPI int KX_DRF_set_dimension_set_offset(tag dimension, double offset) { return kd::set_offset(dimension, offset); }

KXAPI int KX_DRF_ask_dimensions_of_set(tag set, int* num_dimensions, tag** dimensions) {
    return kd::ask_members(set, num_dimensions, dimensions);
}

KXAPI int KX_DRF_ask_set_of_dimension(tag dimension, tag* set) { return kd::ask_set(dimension, set); }

KXAPI int KX_DRF_ask_number_blocks(tag object, int counts[5]) { return kd::ask_number_blocks(object, counts); }

}  // extern "C"
