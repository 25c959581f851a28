// The drafting interface: the association record's initialisers, the
// exported drafting internals (frames around kx_drf_internal) and the arrow
// inquiry.
#include <cmath>
#include <cstring>
#include <numbers>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/annotation/annotations.h"
#include "host/numeric/conics.h"
#include "host/store/entities/entity_types.h"

namespace kx::drf {

int ask_arrow_data(drf_arrow_selector* selector, int* arrow_type, int* fill, double origin[2], double* direction,
                   double* included_angle, double* height, double* length) {
    // These refusals need no frame of their own and come before any output is touched. The
    // selector is tested before its object is read.
    if (!selector || selector->object == NULL_TAG) return KX_DRF_ARROW_NULL_OBJECT;
    const tag object = selector->object;
    // Remembered because the length further down comes from a different host routine for a note
    // than for a dimension.
    const bool drafting = kx::draw::is_type(object, HOST_TYPE_NOTE);
    if (!drafting && !kx::draw::is_type(object, HOST_TYPE_DIMENSION)) return KX_DRF_ARROW_NOT_ANNOTATION;
    // The arrow count is the host's answer: asked under the frame, so that
    // a host error there is a status too.
    return kx::frame(kx::no_check, [&] {
        const int n = ANN_ARROW_ask_num_arrows(object);
        if (n == 0) return KX_DRF_ARROW_NONE;
        const int arrow = selector->arrow_number;
        // The count itself is the highest number accepted: with two arrows, 2 passes and 3 is
        // refused.
        if (arrow > n) return KX_DRF_ARROW_NUMBER_PAST;
        int ints[ANN_ARROW_INTS] = {0, 0, 0, 0};
        double reals[ANN_ARROW_REALS] = {0, 0, 0, 0, 0, 0};
        es2644_(selector, &arrow, ints, reals);
        // Outputs given as null are not wanted.
        auto put = [](auto* out, auto value) {
            if (out) *out = value;
        };
        put(arrow_type, ints[0]);
        // A fill of 2 from the host is reported as 0; other values pass unchanged.
        put(fill, ints[3] == 2 ? 0 : ints[3]);
        // Origin is an array of two, so it is tested here and not through put, which writes a
        // single value.
        if (origin) origin[0] = reals[0], origin[1] = reals[1];
        put(direction, reals[2]);
        put(included_angle, reals[4]);
        // A first value for the height. It stands for arrow type 4 and for a half-turn angle, and
        // is replaced at the end otherwise.
        put(height, reals[5]);
        // Type 4 ends here with success and without a length: the caller's length is left as it
        // was.
        if (ints[0] == 4) return 0;
        double l = 0;
        if (drafting) du171_(selector, &arrow, &l);
        else du170_(selector, &arrow, &l);
        // Written before the angle is judged, so a call that returns KX_DRF_ARROW_BAD_ANGLE has
        // already filled in the other outputs.
        put(length, l);
        // An included angle of a half turn has no height.
        if (h805_(reals[4], std::numbers::pi, 1) != 0) return KX_DRF_ARROW_BAD_ANGLE;
        // The head is a triangle with its tip angle halved by the axis, so half its width is
        // length times the tangent of half the angle. An angle of 60 degrees and a length of 3
        // give 2 * 0.577 * 3, about 3.46. At a half turn the tangent has no finite value, hence
        // the test before it.
        put(height, 2 * std::tan(reals[4] * 0.5) * l);
        return 0;
    });
}

}  // namespace kx::drf

extern "C" {

KXAPI int KX_DRF_init_object_structure(annotation_assoc* assoc) {
    return kx::guarded([&] {
        if (!assoc) return kx::param(1);
        *assoc = annotation_assoc{NULL_TAG, NULL_TAG, 1, 1, NULL_TAG, {0, 0}};
        return 0;
    });
}

KXAPI int KX_DRF_init_line_object(annotation_line_object* line) {
    return kx::guarded([&] {
        if (!line) return kx::param(1);
        line->line_type = 0;
        // The result is not looked at because the only failure tested for there is a null pointer,
        // and the address of an array element is not null.
        for (annotation_assoc& end : line->ends) KX_DRF_init_object_structure(&end);
        return 0;
    });
}

KXAPI void* KX_DRF__cast_kx_to_ann_object(const annotation_assoc* assoc) {
    // A null association gives a null result and not an error, as the return type has no room for
    // a status.
    return kx::guarded([&]() -> void* { return assoc ? kx::drf::cast_to_ann_object(*assoc) : nullptr; });
}

KXAPI int KX_DRF__ask_assoc_info(tag annotation, drf_assoc_info** info) {
    return kx::guarded([&] { return kx::drf::ask_assoc_info(annotation, info); });
}

KXAPI int KX_DRF__ask_leader_info(tag annotation, drf_leader_info** info) {
    return kx::guarded([&] { return kx::drf::ask_leader_info(annotation, info); });
}

KXAPI int KX_DRF__free_leader(drf_leader_info** info) {
    return kx::guarded([&] { return kx::drf::free_leader(info); });
}

KXAPI int KX_DRF__ask_dim_line_info(tag annotation, drf_dim_line_info** info) {
    return kx::guarded([&] { return kx::drf::ask_dim_line_info(annotation, info); });
}

KXAPI int KX_DRF__ask_arc_info(tag annotation, drf_arc_info** info) {
    return kx::guarded([&] { return kx::drf::ask_arc_info(annotation, info); });
}

KXAPI int KX_DRF__ask_line_subentity(tag annotation, drf_line_subentity** info) {
    return kx::guarded([&] { return kx::drf::ask_line_subentity(annotation, info); });
}

KXAPI int KX_DRF__ask_arrow_info(tag annotation, int count, drf_arrow_info** info) {
    return kx::guarded([&] { return kx::drf::ask_arrow_info(annotation, count, info); });
}

KXAPI void KX_DRF__ask_position_on_object(tag object, tag view, int entity_type, int entity_subtype, int assoc_type,
                                          int modifier, double point[3]) {
    kx::guarded([&] {
        // The function returns nothing, so a null output cannot be reported as a status and is
        // raised as a host error instead. The code names the seventh argument, which is the point.
        if (!point) ERROR_raise("kx_drf_internal", 0, KX_ERR_BAD_PARAM_7, "The point output is null.");
        kx::drf::ask_position_on_object(object, view, entity_type, entity_subtype, assoc_type, modifier, point);
    });
}

KXAPI void KX_DRF__ask_position_on_line(tag line, tag view, int end, const double matrix[9], double point[3]) {
    kx::guarded([&] {
        // As above, but the point is the fifth argument here.
        if (!point) ERROR_raise("kx_drf_internal", 0, KX_ERR_BAD_PARAM_5, "The point output is null.");
        kx::drf::ask_position_on_line(line, view, end, matrix, point);
    });
}

KXAPI logical KX_DRF__check_assoc_type(int which, tag object, int assoc_type, int* entity_type, int* entity_subtype) {
    return kx::guarded([&]() -> logical {
        // The internal answer is reduced to exactly 1 or 0 for the C caller.
        return kx::drf::check_assoc_type(which, object, assoc_type, entity_type, entity_subtype) ? 1 : 0;
    });
}

KXAPI tag KX_DRF__validate_object_view_id(tag object, tag* view) {
    return kx::guarded([&]() -> tag {
        // The view is passed by address, so a null pointer is raised here before the internal
        // function can use it; the return value is a tag and cannot carry an error code.
        if (!view) ERROR_raise("kx_drf_internal", 0, KX_ERR_BAD_PARAM_2, "The view is null.");
        return kx::drf::validate_object_view_id(object, view);
    });
}

KXAPI tag KX_DRF__create_drf_point(const annotation_assoc* assoc) {
    return kx::guarded([&]() -> tag {
        // The internal function takes a reference, so the null test has to come before the pointer
        // is dereferenced.
        if (!assoc) ERROR_raise("kx_drf_internal", 0, KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL,
                                "The input object structure is null.");
        return kx::drf::create_drf_point(*assoc);
    });
}

KXAPI int KX_DRF_ask_arrow_data(drf_arrow_selector* selector, int* arrow_type, int* fill, double origin[2],
                                double* direction, double* included_angle, double* height, double* length) {
    return kx::guarded([&] {
        return kx::drf::ask_arrow_data(selector, arrow_type, fill, origin, direction, included_angle, height, length);
    });
}

}  // extern "C"
