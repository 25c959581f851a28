// Size tolerances, limits-and-fits tolerances and the unit basis of a
// feature control frame.
//
// A tolerance feature whose faces make a feature of size carries one size
// tolerance (host/apps/tolerancing/tolerance_features.h): plain, or of
// limits and fits with the designation its deviations were looked up by in
// the host's fit tables (host/apps/tolerancing/fit_tables.h). The size the
// records report is computed by the host from the faces as they stand, so
// it follows the model's edits.
//
// Setters run under an invisible undo mark: a refusal after the host was
// changed leaves the feature as it was. A size tolerance that replaces
// another keeps the appended text of the one it replaces. The creator makes
// the feature and gives it its size tolerance under the mark "Tolerance
// Feature Creation", so that a refused tolerance leaves no feature.
//
// The unit basis of a frame's first zone is the zone's expression modifier:
// two values of a straightness per unit length, three of a flatness per
// unit area. The caller's record holds expressions: a value the zone holds
// as a number comes back as a new system expression of the work part,
// written in the shortest fixed notation that reads back as the same
// number.
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

#include "host/apps/tolerancing/fit_tables.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "kx_gdt.h"
#include "kx_modl_exp.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace kx::gdt {
namespace {

constexpr const char* kModule = "kx_gdt_size";
constexpr int kStandardIso = 3;  // takes the ISO table; the others the preferred zones
constexpr int kHoleType = 3;
constexpr int kShaftType = 4;
constexpr int kStraightness = 2;  // host characteristics that take a unit basis
constexpr int kFlatness = 3;

using SizeData = Filled<TOL_FEAT_size_tolerance_t, TOL_FEAT_free_size_tolerance>;
using FitData = Filled<TOL_FEAT_limits_and_fits_t, TOL_FEAT_free_limits_and_fits>;
using FrameData = Filled<FCF_data_t, FCF_free_data>;
using SizeBlock = kx::held<TOL_FEAT_size_tolerance_t, free_size_block>;

tag part_of(tag object) { return PART_ask_part_of_object(object); }

// The feature's size tolerance becomes `made` with the designation `fit`
// (null: a plain one), keeping the appended text of the one it replaces.
void store_size(tag feature, TOL_FEAT_size_tolerance_t* made, const TOL_FEAT_limits_and_fits_t* fit) {
    SizeData old;
    if (TOL_FEAT_ask_size_tolerance(feature, old.out())) keep_appended_text(*old, made);
    old.release();
    TOL_FEAT_set_size_tolerance(feature, made, fit);
}

int set_size(tag feature, const KX_GDT_size_tolerance* parms) {
    return kx::edit_with_tail([&] {
        if (!parms) {
            // The size goes, and the depth measured on it with it.
            TOL_FEAT_set_size_tolerance(feature, nullptr, nullptr);
            if (TOL_FEAT_has_depth_tolerance(feature)) TOL_FEAT_set_depth_tolerance(feature, nullptr);
            return 0;
        }
        SizeBlock made(size_tolerance_to_host(part_of(feature), parms, nullptr));
        if (const int refused = validate_tolerance(feature, 6, parms)) return refused;
        store_size(feature, made.get(), nullptr);
        return 0;
    });
}

// A new size record of the host's size tolerance with the feature's
// computed size.
KX_GDT_size_tolerance* size_record(tag feature, const TOL_FEAT_size_tolerance_t& data) {
    KX_GDT_size_tolerance* record = size_tolerance_from_host(part_of(feature), data);
    OnFailure undo([record] { drop_size_record(record); });
    TOL_FEAT_ask_feature_size(feature, &record->feature_size);
    return record;
}

int ask_size(tag feature, KX_GDT_size_tolerance** out) {
    if (!out) return kx::param(2);
    *out = nullptr;
    SizeData data;
    KX_GDT_size_tolerance* record = nullptr;
    if (TOL_FEAT_ask_size_tolerance(feature, data.out())) record = size_record(feature, *data);
    OnFailure undo([record] { drop_size_record(record); });
    data.release();
    *out = record;
    return 0;
}

// ---- limits and fits ----

struct Deviations {
    std::string designation;  // the metric designation the fit stands for
    int grade = 0;
    double upper = 0;
    double lower = 0;
};

// The deviations of the caller's designation for the feature's size in the
// part's units, or the code of the refusal.
int look_up(tag feature, int feature_type, const KX_GDT_limits_and_fits& parms, Deviations* out) {
    const tag part = part_of(feature);
    const int units = TOL_ask_part_units(part);
    const int standard = TOL_FEAT_ask_gdt_standard(part);
    double size = 0;
    TOL_FEAT_ask_feature_size(feature, &size);
    if (units == TOL_UNITS_MM) {
        if (parms.inch_class) return TOL_ERR_METRIC_WITH_INCH_CLASS;
        if (!parms.metric_designation) return TOL_ERR_NO_FIT_PARMS;
        double deviations[2] = {};
        const int table = standard == kStandardIso ? LIM_FITS_TABLE_ISO : LIM_FITS_TABLE_PREFERRED;
        if (!LIM_FITS_ask_values_metric(table, size, parms.metric_designation, parms.metric_value, deviations))
            return TOL_ERR_NO_FIT_VALUES;
        *out = {parms.metric_designation, parms.metric_value, deviations[0], deviations[1]};
        return 0;
    }
    if (feature_type != kHoleType && feature_type != kShaftType) return TOL_ERR_INCH_FIT_FEATURE_TYPE;
    if (standard == kStandardIso) return TOL_ERR_INCH_FIT_STANDARD;
    if (!parms.inch_class) return TOL_ERR_NO_FIT_PARMS;
    LIM_FITS_english_t values{};
    if (!LIM_FITS_ask_values_english(size, parms.inch_class, parms.inch_value, &values)) return TOL_ERR_NO_FIT_VALUES;
    // The class stands for the hole's or the shaft's own tolerance zone.
    if (feature_type == kHoleType)
        *out = {values.hole_designation, values.hole_grade, values.hole[0], values.hole[1]};
    else
        *out = {values.shaft_designation, values.shaft_grade, values.shaft[0], values.shaft[1]};
    return 0;
}

int set_limits_and_fits(tag feature, const KX_GDT_limits_and_fits* parms) {
    if (!parms) return static_cast<int>(TOL_ERR_NO_FIT_PARMS);
    const int feature_type = TOL_FEAT_ask_feature_type(feature);
    if (feature_type < 1 || feature_type > kShaftType) return static_cast<int>(TOL_ERR_FIT_FEATURE_TYPE);
    Deviations found;
    if (const int refused = look_up(feature, feature_type, *parms, &found)) return refused;
    return kx::edit_with_tail([&] {
        SizeBlock made(limits_and_fits_to_host(feature, parms->decimal_places, nullptr, found.upper, found.lower));
        if (const int refused = validate_tolerance(feature, 13, nullptr)) return refused;
        // The caller's record stays as it was: the designation the inch
        // class stands for is kept with the feature.
        TOL_FEAT_limits_and_fits_t fit{};
        fit.metric_designation = const_cast<char*>(found.designation.c_str());
        fit.inch_class = parms->inch_class;
        fit.inch_value = parms->inch_value;
        fit.metric_value = found.grade;
        fit.fit_type = fit_code(parms->fit_type);
        store_size(feature, made.get(), &fit);
        return 0;
    });
}

int ask_limits_and_fits(tag feature, KX_GDT_limits_and_fits_pair** out) {
    if (!out) return kx::param(2);
    *out = nullptr;
    FitData fit;
    if (!TOL_FEAT_ask_limits_and_fits(feature, fit.out())) return static_cast<int>(TOL_ERR_NO_LIMITS_AND_FITS);
    SizeData size;
    TOL_FEAT_ask_size_tolerance(feature, size.out());
    auto* pair = static_cast<KX_GDT_limits_and_fits_pair*>(gdt_calloc(0, 1, sizeof(KX_GDT_limits_and_fits_pair)));
    OnFailure undo([pair] { release_record(KX_GDT_LIMITS_AND_FITS_RECORD, pair); });
    auto* designation = static_cast<KX_GDT_limits_and_fits*>(gdt_calloc(0, 1, sizeof(KX_GDT_limits_and_fits)));
    pair->limits_and_fits = designation;
    designation->metric_designation = gdt_string_copy(0, fit->metric_designation);
    designation->inch_class = gdt_string_copy(0, fit->inch_class);
    designation->inch_value = fit->inch_value;
    designation->metric_value = fit->metric_value;
    designation->fit_type = fit_code(fit->fit_type);
    pair->size_tolerance = size_record(feature, *size);
    // The pair's release leaves a keyword list to the caller: a fit has
    // none, so none is handed out.
    if (KX_GDT_modifiers* list = pair->size_tolerance->keywords; list && list->num_keywords == 0) {
        pair->size_tolerance->keywords = nullptr;
        release_record(KX_GDT_MODIFIERS_RECORD, list);
        SM_free(list);
    }
    // The decimal places the tolerance was set with, so that the record
    // sets the same tolerance again.
    designation->decimal_places = pair->size_tolerance->decimal_places;
    fit.release();
    size.release();
    *out = pair;
    return 0;
}

// ---- unit basis ----

// A number as the text of an expression: the shortest fixed notation that
// reads back as the same double.
std::string number_text(double value) {
    std::array<char, 512> text{};
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc{}) ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "%s", "A value cannot be written");
    return std::string(text.data(), end);
}

// The value's expression in the part's units: its own, or a new one of the
// work part made from its number (the status of the creation).
int expression_of(tag part, const std::optional<TOL_value_t>& value, tag* expression, int* decimal_places) {
    *expression = NULL_TAG;
    *decimal_places = 0;
    if (!value) return 0;
    double number = 0;
    value_from_host(part, *value, expression, &number, decimal_places);
    if (*expression != NULL_TAG) return 0;
    return KX_MODL_create_exp_tag(number_text(number).c_str(), expression);
}

int ask_unit_basis(tag fcf, int* basis_type, KX_GDT_unit_basis** out) {
    if (!basis_type) return kx::param(2);
    if (!out) return kx::param(3);
    *basis_type = 0;
    *out = nullptr;
    // The values are copied out and the frame's data given back before any
    // expression is made: once made, nothing may fail any more.
    FrameData data;
    FCF_ask_data(fcf, data.out());
    const int characteristic = data->characteristic;
    const FCF_zone_t& zone = data->first.zone;
    const bool has_basis = zone.num_expression_modifiers > 0 && zone.expression_modifier &&
                           (characteristic == kStraightness || characteristic == kFlatness);
    std::optional<TOL_value_t> values[3];
    if (has_basis) {
        const FCF_expression_modifier_t& m = *zone.expression_modifier;
        values[0] = m.first;
        if (m.second) values[1] = *m.second;
        if (m.third && characteristic == kFlatness) values[2] = *m.third;
    }
    data.release();
    if (!has_basis) return static_cast<int>(TOL_ERR_NO_UNIT_BASIS);

    const tag part = part_of(fcf);
    auto* record = static_cast<KX_GDT_unit_basis*>(gdt_calloc(0, 1, sizeof(KX_GDT_unit_basis)));
    OnFailure undo([record] { SM_free(record); });
    tag expressions[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    int places[3] = {0, 0, 0};
    // Expressions made for numbers go again when a later one fails.
    const int status = kx::edit_with_tail([&] {
        for (int i = 0; i < 3; ++i)
            if (const int st = expression_of(part, values[i], &expressions[i], &places[i])) return st;
        return 0;
    });
    if (status != 0) {
        SM_free(record);
        return status;
    }
    if (characteristic == kStraightness)
        record->kind1 = {expressions[1], expressions[0], 0, places[0], places[1]};
    else
        record->kind2 = {expressions[2], expressions[0], expressions[1], places[0], places[2]};
    *basis_type = characteristic == kStraightness ? 1 : 2;
    *out = record;
    return 0;
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;
using gdt::FrameSpec;

extern "C" {

KXAPI int KX_GDT_create_size_tolerance(KX_GDT_feature_parms* feature_parms, const KX_GDT_size_tolerance* size_parms,
                                       tag* feature) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (!feature_parms || !size_parms) return static_cast<int>(TOL_ERR_NO_FIT_PARMS);
        if (!feature) return kx::param(3);
        *feature = NULL_TAG;
        gdt::narrow_pattern_in_place(feature_parms);
        tag made = NULL_TAG;
        // The scratch memory is given back inside the bracket: a failing
        // release takes the new feature back too.
        const int st = kx::edit_with_tail([&] {
            kx::MemoryMark scratch;
            made = gdt::create_bare_feature(*feature_parms, [&](tag f) { return gdt::set_size(f, size_parms); });
            return 0;
        });
        if (st == 0) *feature = made;
        return st;
    });
}

KXAPI int KX_GDT_add_size_tolerance(tag feature, const KX_GDT_size_tolerance* size_parms) {
    logical of_size = false;
    if (const int st = KX_GDT_is_feature_of_size(feature, &of_size)) return st;
    if (of_size) return static_cast<int>(TOL_ERR_ALREADY_OF_SIZE);
    if (!size_parms) return static_cast<int>(TOL_ERR_NO_FIT_PARMS);
    return KX_GDT_set_size_tolerance_parms(feature, size_parms);
}

KXAPI int KX_GDT_set_size_tolerance_parms(tag feature, const KX_GDT_size_tolerance* size_parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::set_size(feature, size_parms); });
}

KXAPI int KX_GDT_ask_size_tolerance_parms(tag feature, KX_GDT_size_tolerance** size_parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::ask_size(feature, size_parms); });
}

KXAPI int KX_GDT_ask_size_tolerance_tag(tag feature, tag* size_tolerance) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] {
        if (!size_tolerance) return kx::param(2);
        // A size tolerance is data of its feature, no object of its own.
        *size_tolerance = NULL_TAG;
        return 0;
    });
}

KXAPI int KX_GDT_set_limits_and_fits_tolerance_parms(tag feature, const KX_GDT_limits_and_fits* parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::set_limits_and_fits(feature, parms); });
}

KXAPI int KX_GDT_ask_limits_and_fits_tolerance_parms(tag feature, KX_GDT_limits_and_fits_pair** parms) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::ask_limits_and_fits(feature, parms); });
}

KXAPI int KX_GDT_ask_unit_basis(tag fcf, int* basis_type, KX_GDT_unit_basis** unit_basis) {
    return gdt::tolerancing_frame(gdt::fcf_frame(fcf), [&] { return gdt::ask_unit_basis(fcf, basis_type, unit_basis); });
}

}  // extern "C"
