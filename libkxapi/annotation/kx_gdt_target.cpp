// Datum targets (kx_gdt_target.h): the six creators, their inquiries, the
// targets of a datum and the datum of a target, and the crosshatch of an
// identifier instance's target areas.
//
// A creator builds the host's datum data of the target (its type, with an
// area's sheet and body once they are made) and hands it to
// TOL_FEAT_create_datum. Everything a creator makes happens under an undo
// mark: the named mark of a rectangular or diametrical area (kept as the
// creation's undo step), an invisible one otherwise, so that a failure at
// any step leaves the model as it was. Host data of a call is given back on
// every way out.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_structure.h"
#include "host/apps/tolerancing/tolerance_targets.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_gdt_target.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

// Creates, reads back and queries datum targets, and gets or sets the crosshatch values of
// identifier instances. Each creator turns the caller's record into one TOL_FEAT_target_type_t,
// and create_from_type hands that to the host; the inquiries go the other way, through inquire,
// which checks the target's kind and lets a small fill function copy the fields into the caller's
// record. Both directions must agree on the slots of points[] and values[], so a change to a
// creator needs the same change in its inquiry. Refusals come back as status codes, while bad area
// values and expression failures are raised through ERROR_raise inside the frame.
constexpr const char* kModule = "kx_gdt_target";
// create_area picks one of these two names by its diametrical flag, and the name stays on the undo
// step of a successful creation.
constexpr const char* kRectMark = "Rectangular Target Creation";
constexpr const char* kDiaMark = "Diametrical Target Creation";
// The smallest length or height of a rectangular area.
constexpr double kSmallestSide = 1e-10;
// The longest expression text of an area value.
constexpr std::size_t kExpressionChars = 133;

using TargetType = Filled<TOL_FEAT_target_type_t, TOL_FEAT_free_target_type>;

// Contents go first and the block second, because the block holds the pointers through which the
// contents are reached. DatumData uses this as its deleter, and create_from_type calls it
// directly.
void free_datum_data_block(TOL_FEAT_datum_data_t* data) {
    kx::release([data] { TOL_FEAT_free_datum_data(data); });
    SM_free(data);
}
using DatumData = kx::held<TOL_FEAT_datum_data_t, free_datum_data_block>;

tag work_part() { return CONTEXT_ask_work_part(); }

// The datum of the datum feature, or the refusal.
int datum_of_feature(tag feature, tag* datum) {
    // A null tag gets its own code, so the caller can tell a missing feature from a wrong one. The
    // datum is written only when 0 is returned.
    if (feature == NULL_TAG) return TOL_ERR_NO_DATUM_FEATURE;
    // The order matters: the tag must be live before the host is asked what kind of object it is,
    // and the tests stop at the first that fails.
    if (!live(feature) || !TOL_FEAT_is_tolerance_feature(feature) || !TOL_FEAT_is_datum_feature(feature))
        return TOL_ERR_NOT_A_DATUM_FEATURE;
    *datum = TOL_FEAT_ask_datum_of_feature(feature);
    return 0;
}

// A caller value's number: its expression's when it has one.
double number_of(const KX_GDT_tolerance_value& v) {
    // With an expression the number in the record is ignored: a record holding value 5 and an
    // expression that evaluates to 8 gives 8.
    if (v.expression == NULL_TAG) return v.value;
    double value = 0;
    // The frame around the creators turns the raised error into the call's status, so callers of
    // number_of need no error path of their own.
    if (const int rc = EXP_ask_value_of_exp_tag(v.expression, &value))
        ERROR_raise(kModule, __LINE__, rc, "the expression of an area value cannot be read");
    return value;
}

// A new expression of the value in the work part, its tag written into the
// caller's value.
void give_expression(KX_GDT_tolerance_value* v) {
    // The expression goes into the work part, under a name the host makes up for that part.
    const tag part = work_part();
    kx::host_ptr<char> name(EXP_create_system_name(part));
    char text[kExpressionChars + 1];
    // The text is the name, an equals sign and the value rounded to the record's decimal places:
    // 12.5 with 2 places ends in "= 12.50". The size limit cuts off text beyond kExpressionChars
    // and keeps the closing zero.
    std::snprintf(text, sizeof text, "%s = %.*f", name.get(), v->decimal_places, v->value);
    tag made = NULL_TAG;
    if (const int rc = EXP_create_exp_tag(part, text, &made))
        ERROR_raise(kModule, __LINE__, rc, "the expression \"%s\" cannot be made", text);
    // Written only after the host has made the expression. The tag goes into the caller's struct,
    // which for an area is a local copy that reaches the record only on success.
    v->expression = made;
}

// Host datum data of a target: the type (datum, points, items) set on
// new data.
DatumData datum_data(const TOL_FEAT_target_type_t& type) {
    // Held from the moment it is allocated, so an error while the type is being set still gives
    // the block back.
    DatumData data(TOL_FEAT_alloc_datum_data());
    TOL_FEAT_datum_type_t datum_type{};
    datum_type.kind = type.kind;
    datum_type.target = &type;
    TOL_FEAT_set_datum_type(data.get(), &datum_type);
    return data;
}

// The target from the type: the data made, handed to the host, released.
tag create_from_type(const TOL_FEAT_target_type_t& type) {
    // type must stay alive through this whole call, along with any array it points to, since the
    // datum data is built from its address.
    DatumData data = datum_data(type);
    const tag made = TOL_FEAT_create_datum(work_part(), data.get(), nullptr);
    // Taking the block out of its holder first means it is freed once, here in the normal flow;
    // the holder frees it only when TOL_FEAT_create_datum leaves early.
    if (TOL_FEAT_datum_data_t* block = data.release()) free_datum_data_block(block);
    return made;
}

// The common start of a creator (after the release check): the datum
// feature's datum; the tolerancing data of the work part set up.
int start(tag feature, tag* datum) {
    // A refused feature ends the call before the tolerancing data of the work part is touched. The
    // point, line, cylindrical and user-defined creators run this ahead of their undo mark, while
    // create_area does the same two steps inside its bracket.
    if (const int refused = datum_of_feature(feature, datum)) return refused;
    TOL_FEAT_ensure_initialized(work_part());
    return 0;
}

// The sheet and body of a rectangular or diametrical area: 0, or the
// converted code of the first step that failed.
int area_geometry(tag feature, tag point, bool diametrical, const double values[2], TOL_FEAT_target_type_t* type) {
    // The transform places the area's curves on the feature at the given point. Without one
    // nothing can be drawn, so this refusal comes before any sheet is made.
    double xform[12] = {};
    if (!TOL_FEAT_target_infer_xform(feature, point, xform)) return TOL_ERR_NO_TARGET_XFORM;
    const std::vector<unsigned int> faces = feature_faces(feature);
    unsigned int sheet = 0, body = 0;
    int count = 0;
    // Room for four curves; the host reports in count how many it made, and the trim takes that
    // many.
    unsigned int curves[4] = {0, 0, 0, 0};
    // From here each step runs only while rc is still 0, so the first failure skips the rest and
    // keeps its code. A sheet already made by then is not deleted here: the undo bracket of
    // create_area takes it back.
    int rc = TOL_FEAT_sheet_make_sheet(feature, static_cast<int>(faces.size()), faces.data(), &sheet);
    if (rc == 0) rc = TOL_FEAT_sheet_make_curves(xform, diametrical ? 1 : 0, values, &count, curves);
    if (rc == 0) rc = TOL_FEAT_sheet_trim_with_curves(sheet, count, curves);
    if (rc == 0) TOL_FEAT_rename_model_features(sheet);
    if (rc == 0)
        rc = TOL_FEAT_sheet_thicken_sheet(sheet, TOL_FEAT_ask_region_thickness(PART_ask_part_of_object(feature)),
                                          &body);
    // Runs on success as well as failure, so it is the converted code that is tested below and
    // returned.
    rc = TOL_FEAT_sheet_convert_sheet_error(rc);
    if (rc == 0) {
        // The type receives the sheet and body together or not at all, so a failed area never
        // hands a half-built pair to the host.
        type->sheet = sheet;
        type->body = body;
    }
    return rc;
}

// ---- creators ----

int create_point(const KX_GDT_target_point& t, tag* out) {
    tag datum = NULL_TAG;
    if (const int refused = start(t.datum_feature, &datum)) return refused;
    return kx::edit_with_tail([&] {
        TOL_FEAT_target_type_t type{};
        type.kind = TOL_DATUM_POINT_TARGET;
        type.datum = datum;
        // A point target uses only the first slot of points; the other stays zero from the
        // initialisation above.
        type.points[0] = t.point;
        type.target_item = t.target_item;
        *out = create_from_type(type);
        return 0;
    });
}

// Line and cylindrical targets differ here only in kind: both are a datum, two points and an item.
// first goes to slot 0 and second to slot 1, the order in which the inquiries read them back.
int create_two_points(int kind, tag feature, tag first, tag second, int item, tag* out) {
    tag datum = NULL_TAG;
    if (const int refused = start(feature, &datum)) return refused;
    return kx::edit_with_tail([&] {
        TOL_FEAT_target_type_t type{};
        type.kind = kind;
        type.datum = datum;
        type.points[0] = first;
        type.points[1] = second;
        type.target_item = item;
        *out = create_from_type(type);
        return 0;
    });
}

// A rectangular or diametrical area: the checks, the values' expressions,
// the geometry and the target under the named mark.
int create_area(bool diametrical, tag feature, tag point, KX_GDT_tolerance_value* first,
                KX_GDT_tolerance_value* second, logical skip_geometry, int target_item, int area_item, tag* out) {
    tag datum = NULL_TAG;
    // The refusal checks lie inside this bracket too, so a refused feature or value ends the mark
    // as a failed edit. need_mark is set here since the named step is part of the result.
    const kx::Bracket bracket{.visibility = 1,
                              .name = diametrical ? kDiaMark : kRectMark,
                              .keep_on_success = true,
                              .need_mark = true};
    return kx::undo_bracket(bracket, [&] {
        if (const int refused = datum_of_feature(feature, &datum)) return refused;
        TOL_FEAT_ensure_initialized(work_part());
        // For a rectangle a is the length and b the height; for a diametrical area a is the outer
        // and b the inner diameter. All checks use these numbers, so values driven by expressions
        // are tested as well.
        const double a = number_of(*first), b = number_of(*second);
        // Has to come before the range checks: a NaN makes every < comparison false and would pass
        // them all.
        if (!std::isfinite(a) || !std::isfinite(b))
            ERROR_raise(kModule, __LINE__, TOL_ERR_BAD_TARGET_VALUE, "Area values %g and %g are invalid!", a, b);
        if (!diametrical && (a < kSmallestSide || b < kSmallestSide))
            ERROR_raise(kModule, __LINE__, TOL_ERR_BAD_TARGET_VALUE,
                        "Rectangular area length %g or height %g is invalid!", a, b);
        // The outer diameter must exceed the inner by at least the length tolerance. With outer
        // 10, an inner of 4 passes, an inner of 10 is refused for any positive tolerance, and an
        // inner of 0 passes as a full disc.
        if (diametrical && (a - EQ_ask_length_tolerance() < b || b < 0))
            ERROR_raise(kModule, __LINE__, TOL_ERR_BAD_ANNULUS,
                        "Annular area inner diameter %g must be less than outer diameter %g!", b, a);
        // Done after the checks, so refused values create no expressions. A value that already has
        // an expression keeps it. A diametrical value of 0, such as the inner diameter of a full
        // disc, stays a plain number; both sides of a rectangle have passed the minimum by now and
        // get one.
        for (KX_GDT_tolerance_value* v : {first, second})
            if (v->expression == NULL_TAG && (!diametrical || v->value > 0)) give_expression(v);
        TOL_FEAT_target_type_t type{};
        type.kind = diametrical ? TOL_DATUM_DIAMETRICAL_TARGET : TOL_DATUM_RECTANGULAR_TARGET;
        type.datum = datum;
        type.points[0] = point;
        type.target_item = target_item;
        type.area_item = area_item;
        type.skip_geometry = skip_geometry ? 1 : 0;
        const tag part = work_part();
        // Comes after give_expression so that the host values carry the new expression tags. Slot
        // 0 is length or outer diameter, slot 1 height or inner diameter, as the inquiries expect.
        value_to_host(part, first->expression, first->value, first->decimal_places, &type.values[0]);
        value_to_host(part, second->expression, second->value, second->decimal_places, &type.values[1]);
        // When geometry is skipped, sheet and body stay 0 and the target carries only its values,
        // point and items.
        if (!skip_geometry) {
            const double values[2] = {a, b};
            if (const int rc = area_geometry(feature, point, diametrical, values, &type)) return rc;
        }
        *out = create_from_type(type);
        return 0;
    });
}

int create_udef(const KX_GDT_target_udef_area& t, tag* out) {
    // The curve list is tested before the datum feature, so an empty list is reported even when
    // the feature is bad too.
    if (t.num_curves < 1 || !t.curves) return KX_MODL_ERR_BSURF_NO_LOOPS;
    tag datum = NULL_TAG;
    if (const int refused = start(t.datum_feature, &datum)) return refused;
    return kx::edit_with_tail([&] {
        TOL_FEAT_target_type_t type{};
        type.kind = TOL_DATUM_USER_TARGET;
        type.datum = datum;
        type.target_item = t.target_item;
        type.skip_geometry = t.skip_geometry ? 1 : 0;
        // The host struct wants a non-const pointer, so it gets a copy of the caller's curves. The
        // vector lives to the end of this lambda, past create_from_type, which reads the list
        // through type.
        const std::vector<unsigned int> curves(t.curves, t.curves + t.num_curves);
        type.num_curves = t.num_curves;
        type.curves = const_cast<unsigned int*>(curves.data());
        type.trim_item = t.trim_item;
        // The sizes are those of the host fields, so the caller's arrays must be at least as
        // large.
        std::memcpy(type.trim_vector, t.trim_vector, sizeof type.trim_vector);
        type.no_trim_point = t.no_trim_point ? 1 : 0;
        std::memcpy(type.trim_point, t.trim_point, sizeof type.trim_point);
        if (!t.skip_geometry) {
            // The feature's face as a sheet, trimmed to the curves' region,
            // thickened.
            const std::vector<unsigned int> faces = feature_faces(t.datum_feature);
            unsigned int sheet = 0, body = 0;
            // Each of the three steps reports a fixed modelling code of its own instead of the
            // host's, unlike area_geometry, which converts the host code.
            if (TOL_FEAT_sheet_make_sheet(t.datum_feature, static_cast<int>(faces.size()), faces.data(), &sheet) != 0)
                return static_cast<int>(KX_MODL_ERR_BSURF_TRIM_FAILED);
            // Kept on the trim point's side of the curves (the inside
            // without a trim point).
            if (TOL_FEAT_sheet_trim_to_side(sheet, t.num_curves, curves.data(),
                                            t.no_trim_point ? nullptr : t.trim_point) != 0)
                return static_cast<int>(KX_MODL_ERR_TRIM_FAILED);
            TOL_FEAT_rename_model_features(sheet);
            if (TOL_FEAT_sheet_thicken_sheet(
                    sheet, TOL_FEAT_ask_region_thickness(PART_ask_part_of_object(t.datum_feature)), &body) != 0)
                return static_cast<int>(KX_MODL_ERR_THICKEN_FAILED);
            type.sheet = sheet;
            type.body = body;
        }
        *out = create_from_type(type);
        return 0;
    });
}

// ---- inquiries ----

void coordinates(tag point, double out[3]) {
    // For a dead point the output is left alone. The inquiries pass zeroed records, so such a
    // point reads back as 0, 0, 0.
    if (live(point)) ES_ask_coordinates_of_point(point, out);
}

// The target's type, when it is a target of the kind; else 1105004.
template <class Fill, class After = void (*)()>
int inquire(tag target, void* parms, int kind, Fill&& fill, After after = [] {}) {
    return tolerancing_frame({}, [&] {
        // The output pointer is tested before the target, so a null record gives the parameter 2
        // code whatever the tag is.
        if (!parms) return kx::param(2);
        if (!live(target) || !TOL_FEAT_is_target(target)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        TargetType type;
        TOL_FEAT_ask_datum_type(target, type.out());
        // The kind can be compared only once the type has been read. A live target of another kind
        // gets the same code as a tag that is no target.
        if (type->kind != kind) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        // The datum feature: the feature of the datum the target establishes.
        const tag feature = type->datum != 0 ? TOL_FEAT_ask_feature_of_datum(type->datum) : NULL_TAG;
        // fill must copy whatever it needs, arrays included, because the host's type is released
        // on the next line. When it is reached, target and kind have been checked, so a refused
        // call leaves the caller's record unchanged.
        fill(*type, feature);
        type.release();
        // What the caller gets is built once the host's data is back.
        after();
        return 0;
    });
}

// The reverse of value_to_host in create_area: the expression, number and decimal places of one
// host value go back into the caller's form.
void read_value(const TOL_value_t& in, KX_GDT_tolerance_value* out) {
    value_from_host(work_part(), in, &out->expression, &out->value, &out->decimal_places);
}

// The datums a tolerance feature holds that are not targets.
int held_datums(tag feature) {
    int n = 0;
    unsigned int* raw = nullptr;
    TOL_FEAT_ask_datums_of_feature(feature, &n, &raw);
    kx::host_ptr<unsigned int> held(raw);
    int count = 0;
    // With one identifier and three targets on the feature, n is 4 and the result is 1.
    for (int i = 0; i < n; ++i)
        if (!TOL_FEAT_is_target(raw[i])) ++count;
    // Given back now: a failure fails the call before anything is built.
    if (unsigned int* block = held.release()) SM_free(block);
    return count;
}

int datum_kind(tag datum) {
    Filled<TOL_FEAT_datum_data_t, TOL_FEAT_free_datum_data> data;
    TOL_FEAT_ask_datum_data(datum, data.out());
    // Copied out before the release, since the data must not be read after it.
    const int kind = data->kind;
    data.release();
    return kind;
}

}  // namespace
}  // namespace kx::gdt

using namespace kx::gdt;

extern "C" {

KXAPI int KX_GDT_create_target_point(KX_GDT_target_point* target, tag* target_tag) {
    return tolerancing_frame({.work_part = false}, [&] {
        // The release check of the work part comes before the argument checks in all the creators,
        // so its refusal wins over a null argument.
        if (const int refused = check_part_release(work_part())) return refused;
        if (!target) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        if (!target_tag) return kx::param(2);
        *target_tag = NULL_TAG;
        return create_point(*target, target_tag);
    });
}

KXAPI int KX_GDT_create_target_line(KX_GDT_target_line* target, tag* target_tag) {
    return tolerancing_frame({.work_part = false}, [&] {
        if (const int refused = check_part_release(work_part())) return refused;
        if (!target) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        if (!target_tag) return kx::param(2);
        *target_tag = NULL_TAG;
        // start_point lands in points[0] and end_point in points[1]; KX_GDT_ask_target_line_parms
        // relies on that order.
        return create_two_points(TOL_DATUM_LINE_TARGET, target->datum_feature, target->start_point,
                                 target->end_point, target->target_item, target_tag);
    });
}

KXAPI int KX_GDT_create_target_cyl_area(KX_GDT_target_cyl_area* target, tag* target_tag) {
    return tolerancing_frame({.work_part = false}, [&] {
        if (const int refused = check_part_release(work_part())) return refused;
        if (!target) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        if (!target_tag) return kx::param(2);
        *target_tag = NULL_TAG;
        return create_two_points(TOL_DATUM_CYLINDRICAL_TARGET, target->datum_feature, target->first_point,
                                 target->second_point, target->target_item, target_tag);
    });
}

KXAPI int KX_GDT_create_target_rect_area(KX_GDT_target_rect_area* target, tag* target_tag) {
    return tolerancing_frame({.work_part = false}, [&] {
        if (const int refused = check_part_release(work_part())) return refused;
        if (!target) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        if (!target_tag) return kx::param(2);
        *target_tag = NULL_TAG;
        // The record's values change only when the creation succeeds.
        KX_GDT_tolerance_value length = target->length, height = target->height;
        const int status = create_area(false, target->datum_feature, target->point, &length, &height,
                                       target->skip_geometry, target->target_item, target->area_item, target_tag);
        // The copies now hold the tags of expressions made during the call. After a failure those
        // expressions are undone, so copying them back would leave dead tags in the record.
        if (status == 0) target->length = length, target->height = height;
        return status;
    });
}

KXAPI int KX_GDT_create_target_dia_area(KX_GDT_target_dia_area* target, tag* target_tag) {
    // Cleared ahead of the frame, so any refusal, even one from the frame itself, leaves NULL_TAG
    // in the output.
    if (target_tag) *target_tag = NULL_TAG;
    return tolerancing_frame({.work_part = false}, [&] {
        if (const int refused = check_part_release(work_part())) return refused;
        if (!target) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        if (!target_tag) return kx::param(2);
        KX_GDT_tolerance_value outer = target->outer_diameter, inner = target->inner_diameter;
        const int status = create_area(true, target->datum_feature, target->centre, &outer, &inner,
                                       target->skip_geometry, target->target_item, target->area_item, target_tag);
        // As with the rectangle, only a successful creation passes the new expression tags on to
        // the caller's record.
        if (status == 0) target->outer_diameter = outer, target->inner_diameter = inner;
        return status;
    });
}

KXAPI int KX_GDT_create_target_udef_area(KX_GDT_target_udef_area* target, tag* target_tag) {
    if (target_tag) *target_tag = NULL_TAG;
    return tolerancing_frame({.work_part = false}, [&] {
        if (const int refused = check_part_release(work_part())) return refused;
        if (!target) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        if (!target_tag) return kx::param(2);
        return create_udef(*target, target_tag);
    });
}

KXAPI int KX_GDT_ask_target_point_parms(tag target, KX_GDT_target_point* parms) {
    return inquire(target, parms, TOL_DATUM_POINT_TARGET, [&](const TOL_FEAT_target_type_t& t, tag feature) {
        *parms = KX_GDT_target_point{};
        parms->point = t.points[0];
        coordinates(t.points[0], parms->coordinates);
        parms->datum_feature = feature;
        parms->target_item = t.target_item;
    });
}

KXAPI int KX_GDT_ask_target_line_parms(tag target, KX_GDT_target_line* parms) {
    return inquire(target, parms, TOL_DATUM_LINE_TARGET, [&](const TOL_FEAT_target_type_t& t, tag feature) {
        *parms = KX_GDT_target_line{};
        parms->start_point = t.points[0];
        parms->end_point = t.points[1];
        coordinates(t.points[0], parms->start_coordinates);
        coordinates(t.points[1], parms->end_coordinates);
        parms->datum_feature = feature;
        parms->target_item = t.target_item;
    });
}

KXAPI int KX_GDT_ask_target_cyl_parms(tag target, KX_GDT_target_cyl_area* parms) {
    return inquire(target, parms, TOL_DATUM_CYLINDRICAL_TARGET, [&](const TOL_FEAT_target_type_t& t, tag feature) {
        *parms = KX_GDT_target_cyl_area{};
        parms->datum_feature = feature;
        parms->target_item = t.target_item;
        parms->first_point = t.points[0];
        parms->second_point = t.points[1];
        coordinates(t.points[0], parms->first_coordinates);
        coordinates(t.points[1], parms->second_coordinates);
    });
}

KXAPI int KX_GDT_ask_target_rect_parms(tag target, KX_GDT_target_rect_area* parms) {
    return inquire(target, parms, TOL_DATUM_RECTANGULAR_TARGET, [&](const TOL_FEAT_target_type_t& t, tag feature) {
        // Filled in a local and copied over at the end, so a host error while a value is read
        // leaves the caller's record as it was.
        KX_GDT_target_rect_area out{};
        out.datum_feature = feature;
        out.target_item = t.target_item;
        out.point = t.points[0];
        out.skip_geometry = t.skip_geometry != 0;
        out.area_item = t.area_item;
        read_value(t.values[0], &out.length);
        read_value(t.values[1], &out.height);
        coordinates(t.points[0], out.coordinates);
        *parms = out;
    });
}

KXAPI int KX_GDT_ask_target_dia_parms(tag target, KX_GDT_target_dia_area* parms) {
    return inquire(target, parms, TOL_DATUM_DIAMETRICAL_TARGET, [&](const TOL_FEAT_target_type_t& t, tag feature) {
        KX_GDT_target_dia_area out{};
        out.datum_feature = feature;
        out.target_item = t.target_item;
        out.centre = t.points[0];
        read_value(t.values[0], &out.outer_diameter);
        read_value(t.values[1], &out.inner_diameter);
        out.skip_geometry = t.skip_geometry != 0;
        out.area_item = t.area_item;
        coordinates(t.points[0], out.coordinates);
        *parms = out;
    });
}

KXAPI int KX_GDT_ask_target_udef_parms(tag target, KX_GDT_target_udef_area* parms) {
    KX_GDT_target_udef_area out{};
    std::vector<tag> curves;
    const auto fill = [&](const TOL_FEAT_target_type_t& t, tag feature) {
        out.datum_feature = feature;
        out.target_item = t.target_item;
        out.skip_geometry = t.skip_geometry != 0;
        // Starts as true, and the trim point as zeros; only an area with geometry and a trim point
        // changes them. A target made with skip_geometry therefore reads back without a trim
        // point, even if one was given.
        out.no_trim_point = true;
        out.trim_item = t.trim_item;
        std::memcpy(out.trim_vector, t.trim_vector, sizeof out.trim_vector);
        // The trim point is part of the area's geometry.
        if (!t.skip_geometry && !t.no_trim_point) {
            out.no_trim_point = false;
            std::memcpy(out.trim_point, t.trim_point, sizeof out.trim_point);
        }
        // The curve list belongs to the host's type and is gone after fill, so it is kept in the
        // vector until the second step makes the caller's array.
        if (t.num_curves > 0 && t.curves) curves.assign(t.curves, t.curves + t.num_curves);
    };
    return inquire(target, parms, TOL_DATUM_USER_TARGET, fill, [&] {
        // The count follows the array: with no array the caller sees 0 curves, so it never has a
        // count without a list.
        out.curves = static_cast<tag*>(gdt_copy_array(0, curves.data(), curves.size(), sizeof(tag)));
        out.num_curves = out.curves ? static_cast<int>(curves.size()) : 0;
        *parms = out;
    });
}

KXAPI int KX_GDT_ask_targets_of_datum(tag datum, int* num_targets, tag** targets) {
    // Both outputs are cleared before the frame, so every refusal leaves an empty list.
    if (num_targets) *num_targets = 0;
    if (targets) *targets = nullptr;
    return tolerancing_frame({}, [&] {
        if (!num_targets) return kx::param(2);
        if (!targets) return kx::param(3);
        if (!is_feature_or_datum(datum)) return static_cast<int>(TOL_ERR_NOT_FEATURE_OR_DATUM);
        tag of = datum;
        // A datum tag goes straight to the host query, but a feature must first be resolved to its
        // one datum. Two or more datums that are not targets make the choice ambiguous and are
        // refused; one identifier with several targets on it is fine.
        if (TOL_FEAT_is_tolerance_feature(datum)) {
            if (held_datums(datum) >= 2) return static_cast<int>(TOL_ERR_SEVERAL_DATUMS);
            of = TOL_FEAT_is_datum_feature(datum) ? TOL_FEAT_ask_datum_of_feature(datum) : NULL_TAG;
            // The null test must stay first, as datum_kind needs a real datum. A feature without a
            // datum and one whose datum is not an identifier get the same code.
            if (of == NULL_TAG || datum_kind(of) != TOL_DATUM_IDENTIFIER) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        }
        int n = 0;
        unsigned int* raw = nullptr;
        TOL_FEAT_ask_targets_of_datum(of, &n, &raw);
        kx::host_ptr<unsigned int> held(raw);
        const std::vector<tag> found = raw && n > 0 ? std::vector<tag>(raw, raw + n) : std::vector<tag>{};
        // The host's list goes back before the caller's copy is made.
        if (unsigned int* block = held.release()) SM_free(block);
        // A datum without targets is a success: the caller gets 0 and a null list, and has nothing
        // to free.
        if (found.empty()) return 0;
        *targets = static_cast<tag*>(gdt_copy_array(0, found.data(), found.size(), sizeof(tag)));
        *num_targets = static_cast<int>(found.size());
        return 0;
    });
}

KXAPI int KX_GDT_ask_datum_of_target(tag target, tag* datum) {
    if (datum) *datum = NULL_TAG;
    return tolerancing_frame({}, [&] {
        if (!datum) return kx::param(2);
        if (!live(target) || !TOL_FEAT_is_target(target)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        *datum = TOL_FEAT_ask_datum_of_target(target);
        return 0;
    });
}

// Whether the object is an identifier instance, looked up before the
// initialisation check; 0 or the code of a host error.
static int look_up_ident(tag instance, bool* ident) {
    // Runs in a frame of its own, so a host error becomes a code that the two crosshatch functions
    // hold and report later, inside their main frame.
    return kx::frame(kx::no_check, [&] {
        *ident = is_ident_instance(instance);
        return 0;
    });
}

KXAPI int KX_GDT_ask_target_area_xhatch(tag instance, double* angle, double* distance) {
    bool ident = false;
    const int looked = look_up_ident(instance, &ident);
    if (angle) *angle = 0;
    if (distance) *distance = 0;
    return tolerancing_frame({.work_part = false}, [&] {
        // The code kept from the lookup is returned only now, after the frame's own checks and
        // before the argument checks.
        if (looked) return looked;
        if (!ident) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        if (!angle) return kx::param(2);
        if (!distance) return kx::param(3);
        // Slot 0 is the angle and slot 1 the distance, the same order
        // KX_GDT_set_target_area_xhatch writes. The caller's outputs are set only after the host
        // call has returned.
        double values[2] = {0, 0};
        TOL_FEAT_ask_instance_xhatch(instance, values);
        *angle = values[0];
        *distance = values[1];
        return 0;
    });
}

KXAPI int KX_GDT_set_target_area_xhatch(tag instance, double angle, double distance) {
    bool ident = false;
    const int looked = look_up_ident(instance, &ident);
    return tolerancing_frame({.work_part = false}, [&] {
        if (looked) return looked;
        if (!ident) return static_cast<int>(KX_ERR_BAD_PARAM_1);
        // Both values go to the host as given, in the order the inquiry reads them.
        const double values[2] = {angle, distance};
        TOL_FEAT_set_instance_xhatch(instance, values);
        return 0;
    });
}

}  // extern "C"
