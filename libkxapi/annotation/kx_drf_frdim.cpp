// The old-form folded radius: a folded-radius dimension put together in the
// host's drafting entity file (its associations and reference geometry from
// the host, the fold placed on the dimension's arc here, the texts written
// by the host's finishing routines) and written to the part as one object.
// Failures come back in the caller's error-code argument.
#include <cmath>
#include <cstring>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_dimension.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/core/kx_undo_bracket.h"

#include "host/apps/annotation/dimensions.h"
#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/vde.h"
#include "host/base/services/memory.h"
#include "host/numeric/conics.h"
#include "host/numeric/plane_circles.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

constexpr double kDegree = 0.01745329251994328;
// The fold angle taken when the reduced angle comes out negative: a quarter
// turn less five units in the last place, as the old road has always had it.
constexpr double kFallbackFoldAngle = 0.78539816339744772;
constexpr double kHalfTurn = 3.141592653589793;

bool finite3(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Whether the second object is circular: an arc, or a solid edge that the
// host finds circular.
bool circular(tag object, int type) {
    if (type == HOST_TYPE_ARC) return true;
    if (type != HOST_TYPE_SOLID) return false;
    unsigned int o = object;
    return k26700_(&o) == 1;
}

// The view an object is drawn in: its own view, else the current drawing's
// first member view (model geometry is seen there), else none (model
// coordinates).
tag view_of(tag object, tag drawing) {
    unsigned int own = 0, o = object;
    es0152_(&o, &own);
    if (own != 0 || drawing == NULL_TAG) return own;
    int count = 0;
    unsigned int* views = nullptr;
    DWG_ask_views_of_drawing(drawing, &count, &views);
    // The sheet view comes first; the member views after it.
    const tag member = count > 1 ? views[1] : NULL_TAG;
    SM_free(views);
    return member;
}

// A point of the caller's coordinates on the drawing: through the work
// coordinate system, then the drawing's matrix.
void to_drawing(const double in[3], const double matrix[9], double out[3]) {
    double absolute[3];
    map12_(in, absolute);
    h100_(absolute, matrix, out);
}

// The value the host takes for the fold's point on the arc: for a point or
// curve first object (kind 1) 100 (the arc's end) for values above 1, else
// 0 (its start); for a drafting object (kind 9) 2 when the value is above 1
// and the object is not of subtype 18, else 1. Form 3 gives its per cent
// unchanged.
int host_value(int kind, int form, int value, int first_subtype) {
    if (form == 3 && kind == 1) return value;
    if (kind == 9) return value > 1 && first_subtype != 18 ? 2 : 1;
    return value > 1 ? 100 : 0;
}

// Places the fold on the dimension's arc (dimstc_'s reference point and
// line from the host): the point of the arc's circle that the line from
// the reference point through the fold location meets (the nearer of two
// to the fold location), else the circle's point in the direction of the
// fold location; the fold ratio is the fold location's distance from the
// reference point over that point's.
void place_fold(const double fold[3]) {
    const double* ref = dimstc_.reference;
    const double* centre = dimstc_.line;
    const double* on_arc = dimstc_.line + 3;
    const double d1 = h201_(ref, fold);
    const double r = h201_(centre, on_arc);
    int n = 0;
    double points[6] = {0, 0, 0, 0, 0, 0};
    h605_(ref, fold, centre, &r, &n, points);
    double chosen[3];
    if (n == 3) {
        const bool second = h201_(points + 3, fold) < h201_(points, fold);
        std::memcpy(chosen, second ? points + 3 : points, sizeof chosen);
    } else if (n < 2) {
        const double angle = h053_(fold[1] - ref[1], fold[0] - ref[0]);
        h220_(centre, &r, &angle, chosen);
    } else {
        std::memcpy(chosen, points, sizeof chosen);
    }
    double ratio = d1 / h201_(ref, chosen);
    // The fold cannot lie beyond the arc: such a ratio (and one of no
    // distance at all) puts it half way.
    if (!(ratio <= 1.0)) ratio = 0.5;
    dimstc_.fold_ratio = ratio;
    std::memcpy(dimstc_.fold_location, fold, sizeof dimstc_.fold_location);
}

struct FrdimInput {
    tag object1, object2;
    int form, value;
    const double* fold_location;
    double fold_angle;
    const char* main_text;
    int num_lines;
    const drf_text_line* lines;
    const double* text_origin;
};

// The work: 0 with the dimension in *made, or a small code of the checks;
// host errors raise.
int frdim(const FrdimInput& in, tag* made) {
    // The texts in the drafting text arrays (main text, then the two
    // appended areas), each a count word before its data. The appended
    // lines are distributed also when there is no main text.
    const int n = in.num_lines;
    std::vector<int> main_area(KX_DRF_DIMENSION_AREA_WORDS(1), 0);
    std::vector<int> first_area(KX_DRF_DIMENSION_AREA_WORDS(n), 0), second_area(KX_DRF_DIMENSION_AREA_WORDS(n), 0);
    set_dimension_texts(in.main_text, n, n > 0 ? in.lines[0] : nullptr, in.main_text ? main_area.data() : nullptr,
                        first_area.data(), second_area.data());

    if (!in.fold_location || !in.text_origin) return KX_DRF_FRDIM_NULL_POSITION;
    if (!finite3(in.fold_location) || !finite3(in.text_origin) || !std::isfinite(in.fold_angle))
        return KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER;
    const tag drawing = DWG_ask_current_drawing();
    if (drawing != NULL_TAG &&
        (DWG_is_object_on_drawing(drawing, in.object1) == 0 || DWG_is_object_on_drawing(drawing, in.object2) == 0))
        return KX_DRF_FRDIM_NOT_ON_DRAWING;
    drfcom_[0] = HOST_TYPE_DIMENSION, drfcom_[1] = DIM_SUBTYPE_FOLDED_RADIUS;
    if (ANN_is_valid_object(in.object1, 0, HOST_TYPE_DIMENSION, DIM_SUBTYPE_FOLDED_RADIUS, 1) == 0)
        return KX_DRF_FRDIM_FIRST_INVALID;
    if (ANN_is_valid_object(in.object2, 0, HOST_TYPE_DIMENSION, DIM_SUBTYPE_FOLDED_RADIUS, 2) == 0)
        return KX_DRF_FRDIM_SECOND_INVALID;
    int type2 = 0, subtype2 = 0, type1 = 0, subtype1 = 0;
    RM_ask_entity_type_and_subtype(in.object2, &type2, &subtype2);
    const bool is_circular = circular(in.object2, type2);
    if (in.form < 1 || in.form > 3) return KX_DRF_FRDIM_BAD_FORM;
    if (in.form == 1 && (in.value < 1 || in.value > 2)) return KX_DRF_FRDIM_BAD_FORM_VALUE;
    if ((in.form == 2 || in.form == 3) && !is_circular) return KX_DRF_FRDIM_NOT_CIRCULAR;
    if (in.form == 3 && (in.value < 0 || in.value > 100)) return KX_DRF_FRDIM_BAD_FORM_VALUE;

    RM_ask_entity_type_and_subtype(in.object1, &type1, &subtype1);
    const bool drafting = type1 == HOST_TYPE_NOTE && (subtype1 == 18 || subtype1 == 19 || subtype1 == 20);
    const int kind = drafting ? 9 : 1;

    const kx::drf::EntityFileScope file;
    k2619_();
    k2610_();
    ANN_EF_init_entity_file();
    double matrix[9];
    ANN_MATRIX_ask_matrix(0, matrix);
    to_drawing(in.text_origin, matrix, dimstc_.text_origin);
    dimstc_.objects[0] = in.object1, dimstc_.objects[1] = in.object2;
    dimstc_.views[0] = view_of(in.object1, drawing), dimstc_.views[1] = view_of(in.object2, drawing);

    // The fold angle in radians, reduced into a whole turn.
    const double radians = in.fold_angle * kDegree;
    double angle = h002_(&radians, &kHalfTurn);
    if (angle < 0) angle = kFallbackFoldAngle;
    dimstc_.fold_angle = angle;

    DIM_FRAD_update_assoc_and_ref_points(kind, host_value(kind, in.form, in.value, subtype1));
    double fold[3];
    to_drawing(in.fold_location, matrix, fold);
    place_fold(fold);

    k2611_();
    ANN_template_t lettering{};
    ANN_TMP_ask_current_temp_data(&lettering);
    ANN_TMP_set_app_text_types(&lettering);
    k261g_(main_area.data(), first_area.data(), second_area.data(), main_area.data() + 1, first_area.data() + 1,
           second_area.data() + 1);
    const unsigned int part = CONTEXT_ask_work_part();
    k2696(&part);
    const tag t = ANN_EF_write_ef_to_db(HOST_TYPE_DIMENSION, DIM_SUBTYPE_FOLDED_RADIUS);
    *made = t;
    ANN_EF_close_entity_file();
    int mode = 1;
    tag object = t;
    regenerate_after_edit(&mode, &object);
    return 0;
}

}  // namespace
}  // namespace kx::drf

extern "C" {

KXAPI void KX_DRF_frdim(tag object1, tag object2, int form, int form_value, const double fold_location[3],
                        double fold_angle, const char* main_text, int num_lines, const drf_text_line* lines,
                        const double text_origin[3], tag* dimension, int* error_code) {
    kx::guarded([&] {
        if (dimension) *dimension = NULL_TAG;
        if (!error_code) return;
        *error_code = 0;
        if (num_lines < 0 || (num_lines > 0 && !lines)) {
            *error_code = KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER;
            return;
        }
        if (!dimension) {
            *error_code = KX_DRF_FRDIM_NULL_POSITION;
            return;
        }
        const kx::drf::FrdimInput in{object1,   object2,    form,      form_value, fold_location,
                                     fold_angle, main_text, num_lines, lines,      text_origin};
        tag made = NULL_TAG;
        // The checks answer small codes; a host error anywhere is its
        // failure code. The dimension's display is regenerated after it is
        // written: the whole runs under an invisible mark, so that a failure
        // there leaves nothing of the call in the part. The entity file is
        // closed on every way out.
        *error_code = kx::frame(kx::no_check, [&] {
            return kx::edit_with_tail([&] { return kx::drf::frdim(in, &made); });
        });
        if (*error_code == 0) *dimension = made;
    });
}

}  // extern "C"
