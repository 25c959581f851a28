// Depth and wall-thickness tolerances of a tolerance feature, the profile
// data of a profile frame's first zone and the unit basis of a frame's first
// zone.
//
// Each function runs in the tolerancing frame with the class test of its
// object (a feature 1830002, a frame 1830005); a refusal writes no output.
// The setters run whole under an invisible undo mark, so that nothing
// changes when a later step fails; a new wall-thickness feature is made
// under the creation mark "Tolerance Feature Creation", so that a wall
// thickness it cannot take leaves no feature behind. The queries read the
// host and change nothing. Host data of a call is given back on every way
// out; what the caller gets is built in the persistent pool and dropped
// again when the call fails after it was built. Values are in the units of
// the part of the feature or frame.
//
// A frame's profile data is changed, as any of its data, through its
// feature (replace_fcf); a caller's unit-basis record is copied into the
// zone, never kept.
#include <cstring>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/memory.h"
#include "host/model/expr/expr.h"
#include "host/store/parts/parts.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

// Host characteristics of the profile frames.
constexpr int kHostProfileOfLine = 6;
constexpr int kHostProfileOfSurface = 7;
// Profile modes: 0 to 3; mode 3 carries a value, mode 1 is the one mode of
// an unrelated profile of a surface on coplanar faces.
constexpr int kMaxProfileMode = 3;
constexpr int kValuedProfileMode = 3;
constexpr int kCoplanarProfileMode = 1;
// Standards that restrict the profile modes: the first takes mode 0 only,
// the others refuse the valued mode.
constexpr int kStandardWithoutProfileModes = 3;
constexpr int kStandardsWithoutValuedMode[] = {1, 4};
// Decimal places of a cleared profile value.
constexpr int kClearedDecimalPlaces = 1;


tag part_of(tag object) { return PART_ask_part_of_object(object); }

using HostSize = Filled<TOL_FEAT_size_tolerance_t, TOL_FEAT_free_size_tolerance>;
using Callout = Filled<FCF_data_t, FCF_free_data>;

// A converted tolerance block (size_tolerance_to_host, depth_tolerance_to_host).
using SizeBlock = kx::held<TOL_FEAT_size_tolerance_t, free_size_block>;

// Caller records dropped whole when the call fails after they were built.
void drop_depth_record(KX_GDT_depth_tolerance* record) { SM_free(record); }

// Gives a held block back now: a failure raises here, before the outputs.
template <class T, void (*Free)(T*)>
void give_back(kx::held<T, Free>& held) {
    if (T* block = held.release()) Free(block);
}

// ---- depth tolerance ----

int ask_depth(tag feature, KX_GDT_depth_tolerance** out) {
    if (!out) return kx::param(2);
    *out = nullptr;
    HostSize host;
    if (!TOL_FEAT_ask_depth_tolerance(feature, host.out())) {
        host.release();
        return 0;
    }
    kx::held<KX_GDT_depth_tolerance, drop_depth_record> record(depth_tolerance_from_host(part_of(feature), *host));
    host.release();
    double depth = 0.0;
    TOL_FEAT_ask_feature_depth(feature, &depth);
    record.get()->depth = depth;
    *out = record.release();
    return 0;
}

int set_depth(tag feature, const KX_GDT_depth_tolerance* record) {
    return kx::edit_with_tail([&] {
        if (!record) {
            // The host refuses to remove a depth tolerance the feature has not.
            TOL_FEAT_set_depth_tolerance(feature, nullptr);
            return 0;
        }
        SizeBlock made(depth_tolerance_to_host(part_of(feature), *record));
        HostSize old;
        if (TOL_FEAT_ask_depth_tolerance(feature, old.out())) keep_appended_text(*old, made.get());
        old.release();
        if (const int refused = validate_tolerance(feature, 12, record)) return refused;
        TOL_FEAT_set_depth_tolerance(feature, made.get());
        give_back(made);
        return 0;
    });
}

int has_depth(tag feature, logical* out) {
    if (!out) return kx::param(2);
    *out = TOL_FEAT_has_depth_tolerance(feature) != 0;
    return 0;
}

// ---- wall thickness ----

int ask_wall(tag feature, KX_GDT_size_tolerance** out) {
    if (!out) return kx::param(2);
    *out = nullptr;
    if (!TOL_FEAT_is_wall_thickness_feature(feature)) return static_cast<int>(TOL_ERR_NOT_WALL_THICKNESS);
    HostSize host;
    if (!TOL_FEAT_ask_wall_thickness(feature, host.out())) {
        host.release();
        return 0;
    }
    kx::held<KX_GDT_size_tolerance, drop_size_record> record(size_tolerance_from_host(part_of(feature), *host));
    host.release();
    double size = 0.0;
    TOL_FEAT_ask_feature_size(feature, &size);
    record.get()->feature_size = size;
    *out = record.release();
    return 0;
}

// The wall thickness of the feature, in an edit bracketed by the caller.
int apply_wall(tag feature, const KX_GDT_size_tolerance* record) {
    const bool wall = TOL_FEAT_is_wall_thickness_feature(feature) != 0;
    if (!record) {
        // Only a wall-thickness feature loses its tolerance; another
        // feature is not made one by a removal.
        if (!wall) return static_cast<int>(TOL_ERR_NOT_WALL_THICKNESS);
        TOL_FEAT_set_wall_thickness(feature, nullptr);
        return 0;
    }
    SizeBlock made(size_tolerance_to_host(part_of(feature), record, nullptr));
    HostSize old;
    if (wall && TOL_FEAT_ask_wall_thickness(feature, old.out())) keep_appended_text(*old, made.get());
    old.release();
    if (const int refused = validate_tolerance(feature, 11, record)) return refused;
    TOL_FEAT_set_wall_thickness(feature, made.get());
    give_back(made);
    return 0;
}

int set_wall(tag feature, const KX_GDT_size_tolerance* record) {
    return kx::edit_with_tail([&] { return apply_wall(feature, record); });
}

int create_wall(KX_GDT_feature_parms* parms, const KX_GDT_size_tolerance* record, tag* feature) {
    if (feature) *feature = NULL_TAG;
    if (!parms || !record) return static_cast<int>(TOL_ERR_NO_FIT_PARMS);
    if (!feature) return kx::param(3);
    // The narrowed pattern type is written back into the caller's record.
    narrow_pattern_in_place(parms);
    tag made = NULL_TAG;
    // The scratch memory is given back inside the bracket: a failing
    // release takes the new feature back too.
    const int st = kx::edit_with_tail([&] {
        kx::MemoryMark scratch;
        made = create_bare_feature(*parms, [&](tag f) { return apply_wall(f, record); });
        return 0;
    });
    if (st == 0) *feature = made;
    return st;
}

int has_wall(tag feature, logical* out) {
    if (!out) return kx::param(2);
    *out = TOL_FEAT_is_wall_thickness_feature(feature) != 0;
    return 0;
}

// ---- profile data ----

bool is_profile(int host_characteristic) {
    return host_characteristic == kHostProfileOfLine || host_characteristic == kHostProfileOfSurface;
}

// 0, or 1830033 when the frame's standard or faces do not take the mode.
int profile_mode_refusal(tag fcf, const FCF_data_t& data, int mode) {
    const int standard = TOL_FEAT_ask_gdt_standard(part_of(fcf));
    if (standard == kStandardWithoutProfileModes && mode != 0) return static_cast<int>(TOL_ERR_PROFILE_MODE_REFUSED);
    for (const int s : kStandardsWithoutValuedMode)
        if (standard == s && mode == kValuedProfileMode) return static_cast<int>(TOL_ERR_PROFILE_MODE_REFUSED);
    // A profile of a surface without datums and without a composite frame
    // on coplanar faces takes only the coplanar mode.
    if (data.characteristic == kHostProfileOfSurface && data.first.drf == NULL_TAG && !data.second &&
        mode != kCoplanarProfileMode) {
        const tag owner = FCF_ask_feature(fcf);
        const std::vector<unsigned int> faces = owner != NULL_TAG ? feature_faces(owner) : std::vector<unsigned int>{};
        if (faces.size() > 1 && TOL_FEAT_ask_faces_coplanar(static_cast<int>(faces.size()), faces.data()))
            return static_cast<int>(TOL_ERR_PROFILE_MODE_REFUSED);
    }
    return 0;
}

int set_profile(tag fcf, int mode, const KX_GDT_tolerance_value* value) {
    if (mode < 0 || mode > kMaxProfileMode) return static_cast<int>(TOL_ERR_BAD_ENUMERATION);
    if (mode == kValuedProfileMode && !value) return static_cast<int>(TOL_ERR_NO_FIT_PARMS);
    return kx::edit_with_tail([&] {
        const tag part = part_of(fcf);
        Callout data;
        FCF_ask_data(fcf, data.out());
        if (!is_profile(data->characteristic)) return static_cast<int>(TOL_ERR_NOT_PROFILE);
        if (const int refused = profile_mode_refusal(fcf, *data, mode)) return refused;
        FCF_zone_t& zone = data->first.zone;
        TOL_value_t profile{};
        if (mode == kValuedProfileMode) {
            double number = value->value;
            if (value->expression != NULL_TAG)
                if (const int st = EXP_ask_value_of_exp_tag(value->expression, &number)) return st;
            tag zone_expression = NULL_TAG;
            double tolerance = 0.0;
            int zone_places = 0;
            value_from_host(part, zone.value, &zone_expression, &tolerance, &zone_places);
            // Refuses a number that is not one (NaN) too.
            if (!(number > 0.0 && number < tolerance)) return static_cast<int>(TOL_ERR_BAD_PROFILE_VALUE);
            value_to_host(part, value->expression, number, value->decimal_places, &profile);
        } else {
            profile.no_expression = 1;
            profile.inch = {NULL_TAG, 0.0, kClearedDecimalPlaces};
            profile.mm = {NULL_TAG, 0.0, kClearedDecimalPlaces};
        }
        zone.profile_mode = mode;
        zone.profile = profile;
        replace_fcf(fcf, *data);
        data.release();
        return 0;
    });
}

int ask_profile(tag fcf, int* mode, KX_GDT_tolerance_value* value) {
    if (const int bad = kx::check({{mode, 2}, {value, 3}})) return bad;
    Callout data;
    FCF_ask_data(fcf, data.out());
    if (!is_profile(data->characteristic)) return static_cast<int>(TOL_ERR_NOT_PROFILE);
    const int asked = data->first.zone.profile_mode;
    KX_GDT_tolerance_value read{};
    value_from_host(part_of(fcf), data->first.zone.profile, &read.expression, &read.value, &read.decimal_places);
    data.release();
    *mode = asked;
    *value = read;
    return 0;
}

// ---- unit basis ----

// A host value of an expression (0.0 and no expression for NULL_TAG): the
// number comes from the expression.
TOL_value_t* new_expression_value(tag part, tag expression, int decimal_places) {
    auto* value = static_cast<TOL_value_t*>(gdt_calloc(1, 1, sizeof(TOL_value_t)));
    try {
        value_to_host(part, expression, 0.0, decimal_places, value);
    } catch (...) {
        SM_free(value);
        throw;
    }
    return value;
}

// The expression modifier of the unit basis: sort 0 from kind-1 data (a
// first and an optional second value), sort 1 from kind-2 data (a first, a
// second and an optional third value). Built into a zone of its own that
// holds nothing else.
void unit_basis_to_host(tag part, int entry, const KX_GDT_unit_basis& basis, FCF_zone_t* zone) {
    auto* modifier = static_cast<FCF_expression_modifier_t*>(gdt_calloc(1, 1, sizeof(FCF_expression_modifier_t)));
    zone->expression_modifier = modifier;
    zone->num_expression_modifiers = 1;
    if (entry == 1) {
        const KX_GDT_kind1_data& d = basis.kind1;
        modifier->sort = 0;
        value_to_host(part, d.first_expression, 0.0, d.first_decimal_places, &modifier->first);
        if (d.second_expression != NULL_TAG)
            modifier->second = new_expression_value(part, d.second_expression, d.second_decimal_places);
    } else {
        const KX_GDT_kind2_data& d = basis.kind2;
        modifier->sort = 1;
        value_to_host(part, d.first_expression, 0.0, d.decimal_places, &modifier->first);
        modifier->second = new_expression_value(part, d.second_expression, d.decimal_places);
        if (d.third_expression != NULL_TAG)
            modifier->third = new_expression_value(part, d.third_expression, d.third_decimal_places);
    }
}

int set_unit_basis(tag fcf, int entry, const KX_GDT_unit_basis* basis) {
    if (entry != 1 && entry != 2) return static_cast<int>(TOL_ERR_BAD_UNIT_BASIS_ENTRY);
    if (!basis) return static_cast<int>(TOL_ERR_NO_FIT_PARMS);
    return kx::edit_with_tail([&] {
        Callout data;
        FCF_ask_data(fcf, data.out());
        // The new modifier is built on its own; swapped in, the zone's old
        // one goes with the scratch zone.
        Filled<FCF_zone_t, FCF_free_zone> scratch;
        unit_basis_to_host(part_of(fcf), entry, *basis, scratch.out());
        FCF_zone_t& zone = data->first.zone;
        std::swap(zone.expression_modifier, scratch->expression_modifier);
        std::swap(zone.num_expression_modifiers, scratch->num_expression_modifiers);
        scratch.release();
        replace_fcf(fcf, *data);
        data.release();
        return 0;
    });
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;
using gdt::FrameSpec;

extern "C" {

KXAPI int KX_GDT_ask_depth_tolerance_parms(tag feature, KX_GDT_depth_tolerance** depth_parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::ask_depth(feature, depth_parms); });
}

KXAPI int KX_GDT_set_depth_tolerance_parms(tag feature, const KX_GDT_depth_tolerance* depth_parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::set_depth(feature, depth_parms); });
}

KXAPI int KX_GDT_has_depth_tolerance(tag feature, logical* has_depth) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::has_depth(feature, has_depth); });
}

KXAPI int KX_GDT_ask_wall_thickness_parms(tag feature, KX_GDT_size_tolerance** wall_parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::ask_wall(feature, wall_parms); });
}

KXAPI int KX_GDT_set_wall_thickness_parms(tag feature, const KX_GDT_size_tolerance* wall_parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::set_wall(feature, wall_parms); });
}

KXAPI int KX_GDT_create_wall_thickness(KX_GDT_feature_parms* feature_parms, const KX_GDT_size_tolerance* wall_parms,
                                       tag* feature) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::create_wall(feature_parms, wall_parms, feature); });
}

KXAPI int KX_GDT_has_wall_thickness(tag feature, logical* has_wall_thickness) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::has_wall(feature, has_wall_thickness); });
}

KXAPI int KX_GDT_set_profile_tol_data(tag fcf, int mode, const KX_GDT_tolerance_value* value) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::set_profile(fcf, mode, value); });
}

KXAPI int KX_GDT_ask_profile_tol_data(tag fcf, int* mode, KX_GDT_tolerance_value* value) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::ask_profile(fcf, mode, value); });
}

KXAPI int KX_GDT_set_unit_basis(tag fcf, int entry, const KX_GDT_unit_basis* unit_basis) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::set_unit_basis(fcf, entry, unit_basis); });
}

}  // extern "C"
