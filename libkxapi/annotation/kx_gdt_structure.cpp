// The structure of tolerance features (sub-, super-, complex and linked
// features, the retained flag), their geometric definition and directed
// dimension, the completion of size data, the region parameters of the
// work part and the explicit update of tolerance features.
//
// The structure is the host's (host/apps/tolerancing/tolerance_structure.h):
// the queries hand its lists to the caller as new arrays (KX_free; NULL for
// an empty list). A region definition (kind 3) names two bodies that the
// host judges against the feature's faces; it takes the part's region
// crosshatch when it is set. The nominal size of a directed dimension and
// the size of size data are measured by the host from the faces as they
// stand, so they follow the model's edits.
#include <algorithm>
#include <cmath>

#include "host/apps/tolerancing/fit_tables.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/entities/display.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace kx::gdt {
namespace {

// Answers questions about how tolerance features are built up and edits their definitions,
// dimensions, size data and updates. The exported functions at the end are thin: each opens a
// frame, then calls a helper from the unnamed namespace or the host directly. Helpers report a
// refusal as a returned code, and host errors may be raised through them, so blocks in progress
// sit under guards. Edits generally run their checks first and change the model inside an undo
// bracket; queries that allocate store the result in the caller's pointer as their last step.
constexpr int kStandardIso = 3;  // takes the ISO table; the others the preferred zones
constexpr int kHoleType = 3;
constexpr int kShaftType = 4;
constexpr int kDirectedDimension = 9;  // the tolerance type of a directed dimension
constexpr int kMetricPlaces = 3;       // the fewest decimal places of a metric part's limits
constexpr const char* kUpdateMark = "update tolerance features";

using DimensionSpec = Filled<TOL_FEAT_dimension_spec_t, TOL_FEAT_free_dimension_spec>;

// A frame without the work part's set-up (the functions that leave it out).
FrameSpec bare_feature_frame(tag feature) {
    // Starts from the ordinary feature frame and switches off one setting, so whatever else
    // feature_frame puts in the spec applies here too.
    FrameSpec spec = feature_frame(feature);
    spec.work_part = false;
    return spec;
}

// A host list (transient block) handed to the caller as a new array.
void hand_list(int count, unsigned int* list, int* num, tag** out) {
    // Takes ownership of the host's block at once, so it is not lost if the copy below raises. An
    // empty list skips the copy and reaches the caller as null with a count of 0.
    kx::host_ptr<unsigned int> held(list);
    tag* copy = nullptr;
    if (count > 0) copy = static_cast<tag*>(gdt_copy_array(0, list, static_cast<std::size_t>(count), sizeof(tag)));
    // The copy goes again when the host's list cannot be given back.
    OnFailure undo([copy] { SM_free(copy); });
    // The block is freed by hand rather than left to the destructor, so that a failure shows while
    // undo can still drop the copy. Calling release first keeps held from freeing the same block
    // again. The caller's outputs are written only after this.
    if (unsigned int* block = held.release()) SM_free(block);
    *num = count;
    *out = copy;
}

using ListQuery = void (*)(unsigned int, int*, unsigned int**);

// Shared body of the list queries. The numbers given to kx::param are positions in the exported
// functions' argument lists, where the feature comes first, so an exported function using this
// must keep the order feature, count, array.
int ask_list(ListQuery query, tag feature, int* num, tag** out) {
    if (!num) return kx::param(2);
    if (!out) return kx::param(3);
    *num = 0;
    *out = nullptr;
    int count = 0;
    unsigned int* list = nullptr;
    query(feature, &count, &list);
    hand_list(count, list, num, out);
    return 0;
}

// ---- geometric definition ----

KX_GDT_geometric_definition from_host_definition(const TOL_FEAT_region_definition_t& in) {
    KX_GDT_geometric_definition out{};
    const int kind = in.definition.kind;
    // Kinds 5 and 6 are reported to the caller as 0 and other kinds pass unchanged, so a kind of 0
    // does not prove that the host holds 0. The item and value fields are copied whatever the
    // kind.
    out.definition_kind = kind == 5 || kind == 6 ? 0 : kind;
    out.item = in.definition.item;
    out.value = in.definition.value;
    out.kind3_item = in.definition.kind3_item;
    out.first_body = in.bodies[0];
    out.second_body = in.bodies[1];
    return out;
}

// Refusals come first, then the host structure is filled, and only the last step edits the
// feature. A missing body counts as a bad second argument, while two bodies the host rejects for
// this feature get a code of their own.
int set_definition(tag feature, const KX_GDT_geometric_definition* definition) {
    if (!definition) return kx::param(2);
    const bool region = definition->definition_kind == TOL_FEAT_DEFINITION_REGION;
    if (region) {
        if (definition->first_body == NULL_TAG || definition->second_body == NULL_TAG) return kx::param(2);
        if (!TOL_FEAT_are_region_bodies_valid(feature, definition->first_body, definition->second_body))
            return static_cast<int>(TOL_ERR_BAD_REGION_BODIES);
    }
    // Zeroed at the start, so for a kind other than a region both bodies stay null, even when the
    // caller's record names some.
    TOL_FEAT_region_definition_t host{};
    host.definition = definition_to_host(*definition);
    if (region) {
        host.bodies[0] = definition->first_body;
        host.bodies[1] = definition->second_body;
        // Works on the local structure, so it has to come before the structure is stored below.
        TOL_FEAT_set_region_zr_xhatch(PART_ask_part_of_object(feature), &host);
    }
    // The display follows the definition: the feature's own is regenerated.
    return kx::edit_with_tail([&] {
        TOL_FEAT_set_geometric_definition(feature, &host);
        // The status of the regeneration becomes the result of the edit, so a display that cannot
        // be rebuilt makes the whole call fail.
        return DSS_REGEN_regen_object(feature);
    });
}

int ask_definition(tag feature, KX_GDT_geometric_definition** out) {
    if (!out) return kx::param(2);
    *out = nullptr;
    TOL_FEAT_region_definition_t host{};
    // The host is asked before the record is allocated, so a raise here leaves no block behind and
    // *out stays null.
    TOL_FEAT_ask_geometric_definition(feature, &host);
    auto* record =
        static_cast<KX_GDT_geometric_definition*>(gdt_calloc(0, 1, sizeof(KX_GDT_geometric_definition)));
    *record = from_host_definition(host);
    *out = record;
    return 0;
}

// ---- directed dimension ----

int set_dimension(tag feature, const KX_GDT_directed_dimension* dimension) {
    if (!dimension) return kx::param(2);
    DimensionSpec spec;
    directed_dimension_to_host(feature, *dimension, spec.out());
    // Conversion and validation both happen before the edit is opened, so a refused dimension
    // returns without the feature having been touched.
    if (const int refused = validate_tolerance(feature, kDirectedDimension, dimension)) return refused;
    // The specification is given back after the store: its release fails
    // the edit too.
    return kx::edit_with_tail([&] {
        TOL_FEAT_set_dimension_spec(feature, spec.out());
        spec.release();
        return 0;
    });
}

// Releases a record of ask_dimension and its block.
void drop_dimension(KX_GDT_directed_dimension* record) {
    // This call frees neither the keyword list nor the record's own block, which is why the list
    // can still be read from the record afterwards. The record's block must go last.
    release_record(KX_GDT_DIRECTED_DIMENSION_RECORD, record);
    if (record->tolerance.keywords) {
        release_record(KX_GDT_MODIFIERS_RECORD, record->tolerance.keywords);
        SM_free(record->tolerance.keywords);
    }
    SM_free(record);
}

int ask_dimension(tag feature, KX_GDT_directed_dimension** out) {
    if (!out) return kx::param(2);
    *out = nullptr;
    DimensionSpec spec;
    // A feature without a directed dimension is no error: the status is 0 and *out stays null, so
    // callers must test the pointer as well as the status.
    if (!TOL_FEAT_ask_dimension_spec(feature, spec.out())) return 0;
    auto* record = static_cast<KX_GDT_directed_dimension*>(gdt_calloc(0, 1, sizeof(KX_GDT_directed_dimension)));
    // The record is released with what the conversion gave it so far.
    OnFailure undo([record] { drop_dimension(record); });
    directed_dimension_from_host(PART_ask_part_of_object(feature), *spec, record);
    // Overwrites the size in the converted record with the one the host measures now, so this must
    // follow the conversion.
    TOL_FEAT_ask_directed_dimension_size(feature, &record->tolerance.feature_size);
    // Released before *out is set: if this raises, undo drops the record and the caller still sees
    // null.
    spec.release();
    *out = record;
    return 0;
}

// ---- size data ----

struct Limits {
    // The two limits mean something only when this is true; otherwise they are just the zeros they
    // started with.
    bool found = false;
    double upper = 0;
    double lower = 0;
};

// Chooses the fit table by unit system. Metric parts use the standard to pick a table and ignore
// the feature type, so standard 3 reads the ISO table and any other the preferred one. Inch parts
// ignore the standard and use the type to pick the hole's or the shaft's pair. In each pair the
// upper limit comes first.
Limits look_up_limits(int feature_type, bool metric, int standard, double size, const KX_GDT_limits_and_fits& fit) {
    Limits out;
    if (metric) {
        double deviations[2] = {};
        const int table = standard == kStandardIso ? LIM_FITS_TABLE_ISO : LIM_FITS_TABLE_PREFERRED;
        if (LIM_FITS_ask_values_metric(table, size, fit.metric_designation, fit.metric_value, deviations))
            out = {true, deviations[0], deviations[1]};
        return out;
    }
    LIM_FITS_english_t values{};
    if (!LIM_FITS_ask_values_english(size, fit.inch_class, fit.inch_value, &values)) return out;
    if (feature_type == kHoleType) out = {true, values.hole[0], values.hole[1]};
    else if (feature_type == kShaftType) out = {true, values.shaft[0], values.shaft[1]};
    // An inch lookup that succeeds still ends here with found false when the feature is neither a
    // hole nor a shaft, since neither pair applies to it.
    return out;
}

int set_size_data(tag feature, KX_GDT_limits_and_fits_pair* data) {
    // Only completes what is absent: a size tolerance already in the pair is kept as it is, and
    // null data is accepted with status 0. A pair with neither part is refused because there is no
    // designation to look up.
    if (!data || data->size_tolerance) return 0;
    if (!data->limits_and_fits) return kx::param(2);
    const KX_GDT_limits_and_fits& fit = *data->limits_and_fits;
    const int feature_type = TOL_FEAT_ask_feature_type(feature);
    // The units and standard of the feature's own part.
    const tag part = PART_ask_part_of_object(feature);
    const bool metric = TOL_ask_part_units(part) == TOL_UNITS_MM;
    const int standard = TOL_FEAT_ask_gdt_standard(part);
    auto* record = static_cast<KX_GDT_size_tolerance*>(gdt_calloc(0, 1, sizeof(KX_GDT_size_tolerance)));
    // Freeing the one block is enough, because the record owns nothing else while it is being
    // filled.
    OnFailure undo([record] { SM_free(record); });
    record->size_value_type =
        static_cast<KX_GDT_size_value_type>(feature_type == kHoleType || feature_type == kShaftType ? 3 : 1);
    record->unused = 0;
    // Must come before the lookup below, which takes this size as its key into the fit tables.
    TOL_FEAT_ask_feature_size(feature, &record->feature_size);
    record->tol_format = static_cast<KX_GDT_tol_format>(4);
    record->keywords = nullptr;
    record->decimal_places = fit.decimal_places;
    record->upper.expression = NULL_TAG;
    record->lower.expression = NULL_TAG;
    const Limits limits = look_up_limits(feature_type, metric, standard, record->feature_size, fit);
    // A failed lookup is not reported. The caller then gets a record with the measured size and
    // both limits at 0 from the zeroed allocation, and the status is still 0.
    if (limits.found) {
        // Both limits share one number of places, the larger of the two counts. Counts of 1 and 2
        // give 3 in a metric part because of the minimum and 2 in an inch part; counts of 4 and 0
        // give 4 in both.
        int places = std::max(count_decimal_places(limits.upper), count_decimal_places(limits.lower));
        if (metric) places = std::max(places, kMetricPlaces);
        record->upper.value = limits.upper;
        record->lower.value = limits.lower;
        record->upper.decimal_places = places;
        record->lower.decimal_places = places;
    }
    // The record passes to the caller's pair only when complete, and nothing after this can raise,
    // so undo cannot free a block the pair points to.
    data->size_tolerance = record;
    return 0;
}

// ---- update ----

int update_features(int count, const tag* features) {
    // Checked before the arguments, so during an update even a bad list gets this code. Without it
    // the call would start an update from within another.
    if (UPDATE_is_in_update()) return static_cast<int>(TOL_ERR_IN_UPDATE);
    // A negative count is blamed on argument 1 and a null array on argument 2. A null array with a
    // count of 0 is accepted.
    if (count < 0 || (count > 0 && !features)) return kx::param(count < 0 ? 1 : 2);
    return kx::undo_bracket(1, kUpdateMark, [&] {
        for (int i = 0; i < count; ++i) {
            const tag feature = features[i];
            // Null entries are skipped, but any other object that is not a tolerance feature ends
            // the call from inside the bracket, before the update has run. Features earlier in the
            // list may have been logged by then.
            if (feature == NULL_TAG) continue;
            if (!TOL_FEAT_is_tolerance_feature(feature)) return static_cast<int>(TOL_ERR_NOT_TOLERANCE_FEATURE);
            // Logging is skipped for a feature the log already holds, which also covers one that
            // is listed twice.
            if (!UPDATE_is_entity_logged(feature)) UPDATE_log_entity_to_update(feature);
        }
        // Runs once, after the whole list is logged, and also when the list was empty.
        return UPDATE_do_update();
    });
}

// A logical query of the host on a tolerance feature.
using Question = int (*)(unsigned int);

// Takes the host's query as a function pointer and turns its int into a logical, so an answer of 2
// is handed out as true. The output is always argument 2 of the exported function.
int answer(Question question, tag feature, logical* out) {
    if (!out) return kx::param(2);
    *out = question(feature) != 0;
    return 0;
}

// Anything else than a tolerance feature is neither a complex feature nor a
// complex sub-feature.
bool is_complex_sub(tag object) {
    // The order matters: the structural question is put to the host only for objects already known
    // to be tolerance features.
    return TOL_FEAT_is_tolerance_feature(object) && TOL_FEAT_is_complex_sub_feature(object);
}
bool is_complex(tag object) { return TOL_FEAT_is_tolerance_feature(object) && TOL_FEAT_is_complex_feature(object); }

// Whether the feature's size data is of limits and fits.
int has_limits_and_fits(unsigned int feature) {
    // Wraps a host query of two arguments in the one-argument form of Question, so that it can be
    // passed to answer.
    return TOL_FEAT_has_size_form(feature, TOL_SIZE_FORM_LIMITS_AND_FITS);
}

}  // namespace
}  // namespace kx::gdt

namespace gdt = kx::gdt;
using gdt::FrameSpec;

extern "C" {

// ---- logical queries ----

KXAPI int KX_GDT_is_retained(tag feature, logical* is_retained) {
    // Cleared outside the frame, so the caller reads false whichever refusal follows. A null
    // pointer is tolerated here and refused only by answer, after the feature has been checked.
    if (is_retained) *is_retained = false;
    return kx::frame(kx::no_check, [&] {
        // The frame is opened with no_check, so the object is tested here, and the set-up for the
        // work part follows before the host is asked.
        if (!TOL_FEAT_is_tolerance_feature(feature)) return static_cast<int>(TOL_ERR_NOT_TOLERANCE_FEATURE);
        TOL_FEAT_ensure_initialized(CONTEXT_ask_work_part());
        return gdt::answer(TOL_FEAT_is_retained, feature, is_retained);
    });
}

KXAPI int KX_GDT_has_geometric_definition(tag feature, logical* has_definition) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature), [&] {
        return gdt::answer(TOL_FEAT_has_geometric_definition, feature, has_definition);
    });
}

KXAPI int KX_GDT_has_directed_dimension(tag feature, logical* has_dimension) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature), [&] {
        return gdt::answer(TOL_FEAT_has_directed_dimension, feature, has_dimension);
    });
}

KXAPI int KX_GDT_has_limits_and_fits_tolerance(tag feature, logical* has_limits_and_fits) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature), [&] {
        return gdt::answer(gdt::has_limits_and_fits, feature, has_limits_and_fits);
    });
}

KXAPI int KX_GDT_has_size_tolerance(tag feature, logical* has_size) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::answer(TOL_FEAT_has_size_tolerance, feature, has_size); });
}

KXAPI int KX_GDT_is_linked_feature(tag feature, logical* is_linked) {
    return gdt::tolerancing_frame(FrameSpec{.work_part = false}, [&] {
        if (is_linked) *is_linked = false;
        // The frame spec does not name the feature, so the type is checked in the body, with the
        // answer already set to false.
        if (!TOL_FEAT_is_tolerance_feature(feature)) return static_cast<int>(TOL_ERR_NOT_TOLERANCE_FEATURE);
        TOL_FEAT_ensure_initialized(CONTEXT_ask_work_part());
        return gdt::answer(TOL_FEAT_is_linked_feature, feature, is_linked);
    });
}

KXAPI int KX_GDT_is_complex_feature(tag feature, logical* is_complex) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature),
                                  [&] { return gdt::answer(TOL_FEAT_is_complex_feature, feature, is_complex); });
}

KXAPI int KX_GDT_is_complex_sub_feature(tag feature, logical* is_sub_feature) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] {
        return gdt::answer(TOL_FEAT_is_complex_sub_feature, feature, is_sub_feature);
    });
}

// ---- structure ----

KXAPI int KX_GDT_ask_sub_features(tag feature, int* num_sub_features, tag** sub_features) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature), [&] {
        return gdt::ask_list(TOL_FEAT_ask_sub_features, feature, num_sub_features, sub_features);
    });
}

KXAPI int KX_GDT_ask_super_feature(tag feature, tag* super_feature) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature), [&] {
        if (!super_feature) return kx::param(2);
        *super_feature = TOL_FEAT_ask_super_feature(feature);
        return 0;
    });
}

KXAPI int KX_GDT_ask_linked_features(tag feature, int* num_linked_features, tag** linked_features) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature), [&] {
        return gdt::ask_list(TOL_FEAT_ask_linked_features, feature, num_linked_features, linked_features);
    });
}

KXAPI int KX_GDT_ask_complex_feature(tag sub_feature, tag* complex_feature) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        if (!complex_feature) return kx::param(2);
        *complex_feature = NULL_TAG;
        // Tested after the output is cleared, so an object that is no complex sub-feature gives
        // its own code and a null tag.
        if (!gdt::is_complex_sub(sub_feature)) return static_cast<int>(TOL_ERR_NOT_COMPLEX_SUB_FEATURE);
        *complex_feature = TOL_FEAT_ask_complex_feature(sub_feature);
        return 0;
    });
}

KXAPI int KX_GDT_ask_complex_sub_features(tag complex_feature, int* num_sub_features, tag** sub_features) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] {
        // ask_list makes the same checks and clears the same outputs, but the refusal below
        // returns before reaching it. Without these lines the caller's count and array would be
        // left unset on that path.
        if (!num_sub_features) return kx::param(2);
        if (!sub_features) return kx::param(3);
        *num_sub_features = 0;
        *sub_features = nullptr;
        if (!gdt::is_complex(complex_feature)) return static_cast<int>(TOL_ERR_NOT_COMPLEX_FEATURE);
        return gdt::ask_list(TOL_FEAT_ask_complex_sub_features, complex_feature, num_sub_features, sub_features);
    });
}

// ---- definitions and dimensions ----

KXAPI int KX_GDT_set_geometric_definition(tag feature, const KX_GDT_geometric_definition* definition) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature),
                                  [&] { return gdt::set_definition(feature, definition); });
}

KXAPI int KX_GDT_ask_geometric_definition(tag feature, KX_GDT_geometric_definition** definition) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature),
                                  [&] { return gdt::ask_definition(feature, definition); });
}

KXAPI int KX_GDT_set_directed_dimension(tag feature, const KX_GDT_directed_dimension* dimension) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature),
                                  [&] { return gdt::set_dimension(feature, dimension); });
}

KXAPI int KX_GDT_ask_directed_dimension(tag feature, KX_GDT_directed_dimension** dimension) {
    return gdt::tolerancing_frame(gdt::bare_feature_frame(feature),
                                  [&] { return gdt::ask_dimension(feature, dimension); });
}

KXAPI int KX_GDT_set_size_data(tag feature, KX_GDT_limits_and_fits_pair* size_data) {
    return gdt::tolerancing_frame(gdt::feature_frame(feature), [&] { return gdt::set_size_data(feature, size_data); });
}

// ---- region parameters and update ----

KXAPI int KX_GDT_set_region_parameters(double thickness, int xhatch_on, double xhatch_angle, double xhatch_distance) {
    return kx::frame(kx::no_check, [&] {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values; a plain test for <= 0.0 would let NaN through.
        if (!(thickness > 0.0) || !(xhatch_distance > 0.0)) return static_cast<int>(TOL_ERR_BAD_REGION_PARAMETER);
        const tag part = CONTEXT_ask_work_part();
        // The four settings are stored as one edit of the work part, after the check above, so a
        // refused thickness or distance changes none of them.
        return kx::edit_with_tail([&] {
            TOL_FEAT_set_region_thickness(part, thickness);
            TOL_FEAT_set_xhatch_on_off(part, xhatch_on);
            TOL_FEAT_set_xhatch_angle(part, xhatch_angle);
            TOL_FEAT_set_xhatch_distance(part, xhatch_distance);
            return 0;
        });
    });
}

KXAPI int KX_GDT_update_features(int num_features, const tag* features) {
    return gdt::tolerancing_frame(FrameSpec{}, [&] { return gdt::update_features(num_features, features); });
}

}  // extern "C"
