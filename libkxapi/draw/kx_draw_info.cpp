// The size, scale, units and projection of a drawing.
#include <cmath>
#include <cstring>

#include "kx_codes.h"
#include "kx_draw.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/drawings.h"
#include "host/base/services/memory.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_types.h"

namespace kd = kx::draw;

namespace {

// Height and width must each lie within this absolute distance of a standard sheet's; a sheet
// further off is reported as a custom size.
constexpr double kSizeMatch = 1e-10;
constexpr double kScaleTolerance = 1e-9;  // the host's number tolerance
// Callers number the standard sizes from 1, so the valid codes run 1 to 5 and 1 to 8, while the
// host's table is asked with code - 1.
constexpr int kMetricCodes = 5, kEnglishCodes = 8;

// A null tag stands for the current drawing. The result is never null, because a missing current
// drawing is raised here, but its type is still unchecked and the callers test that themselves.
tag drawing_or_current(tag drawing) {
    const tag d = drawing != NULL_TAG ? drawing : kd::current_drawing();
    if (d == NULL_TAG) kd::fail(KX_DRAW_ERR_THERE_NO_CURRENT_DRAWING, "There is no current drawing.");
    return d;
}

bool finite_info(const drawing_info_record& info) {
    if (!std::isfinite(info.drawing_scale)) return false;
    if (info.size_state == KX_DRAW_CUSTOM_SIZE)
        return std::isfinite(info.size.custom_size.height) && std::isfinite(info.size.custom_size.width);
    return true;
}

// The shared body of the two setters; `checked` chooses the host's check of
// the drawing's present content against the plain check of new values.
int set_info(tag drawing, const drawing_info_record* info, bool checked) {
    return kx::frame(
        [&] {
            const tag d = drawing_or_current(drawing);
            if (!info) return kx::param(2);
            // Written as a negated comparison so that a NaN scale is refused along with zero and
            // negative ones; the second test stops infinity.
            if (!(info->drawing_scale > 0) || !std::isfinite(info->drawing_scale))
                kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Drawing scale must be greater than zero.");
            if (info->units != 1 && info->units != 2)
                kd::fail(KX_DRAW_ERR_INVALID_DRAWING_UNITS_USE,
                         "Invalid units, use KX_PART_METRIC or KX_PART_ENGLISH.");
            if (info->projection_angle != 1 && info->projection_angle != 2)
                kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid projection angle value.");
            // The present parameters are read from a drawing only.
            if (!kd::is_type(d, HOST_TYPE_DRAWING))
                kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Drawing tag parameter is not a drawing type.");
            double size[2] = {0, 0}, scale[2] = {1, 1};
            int units = 0, projection = 0, count = 0;
            char text[DWG_TEXT_MAX] = {};
            // Besides the old projection and scale, this fetches the text and count, which the
            // caller's record has no fields for. They go back unchanged in DWG_set_parms, so
            // dropping this read would wipe them.
            DWG_ask_parms(d, size, scale, &units, &projection, text, &count);
            const int hp = kd::host_projection(info->projection_angle);
            // The views matter only when the angle really changes; setting the angle the drawing
            // already has passes whatever views it holds.
            if (hp != projection) {
                int n = 0;
                unsigned int* views = nullptr;
                DWG_ask_views_of_drawing(d, &n, &views);
                bool refused = false;
                for (int i = 0; i < n && !refused; ++i) {
                    int type = 0;
                    VIEW_ask_type(views[i], &type);
                    // One view of type 4 or 5 is enough to refuse a new projection angle, and the
                    // loop stops at the first.
                    refused = type == 4 || type == 5;
                }
                // Freed before the refusal is raised, since raising leaves the function and would
                // skip a later free.
                if (views) SM_free(views);
                if (refused) kd::fail(KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER, "Invalid projection angle value.");
            }
            // The host keeps the scale as a pair whose quotient is the drawing scale. The second
            // number is brought back to 1 so the first can carry the caller's value alone: with a
            // stored pair of 1 and 2, a requested 0.25 left over the 2 would come out as 0.125.
            if (std::fabs(scale[1] - 1.0) > kScaleTolerance) scale[1] = 1.0;
            scale[0] = info->drawing_scale;
            if (info->size_state == KX_DRAW_METRIC_SIZE) {
                const int code = info->size.size_code;
                if (code < 1 || code > kMetricCodes)
                    kd::fail(KX_DRAW_ERR_INVALID_DRAWING_SIZE_CODE, "Invalid metric size code.");
                // Code 3 asks for table entry 2; the first argument picks the metric table with 1
                // and the english one with 0.
                DRAW_get_std_dims(1, code - 1, size);
            } else if (info->size_state == KX_DRAW_ENGLISH_SIZE) {
                const int code = info->size.size_code;
                if (code < 1 || code > kEnglishCodes)
                    kd::fail(KX_DRAW_ERR_INVALID_DRAWING_SIZE_CODE, "Invalid english size code.");
                DRAW_get_std_dims(0, code - 1, size);
            } else {
                // Index 0 is the height and index 1 the width, the same order in which
                // KX_DRAW_ask_drawing_info reads them back.
                size[0] = info->size.custom_size.height;
                size[1] = info->size.custom_size.width;
            }
            // A custom size that is no number fails as a size the drawing
            // cannot take.
            if (!finite_info(*info))
                kd::fail(KX_DRAW_ERR_INVALID_CUSTOM_DRAWING_SIZES, "Invalid height or width value.");
            const int hu = kd::host_units(info->units);
            // Both checks answer zero for a refusal and run before the edit below, so a size that
            // does not fit leaves the drawing as it was.
            const int fits = checked ? DWG_check_modified_parms(d, size, scale, hu) : DWG_check_new_parms(size, scale);
            if (!fits) kd::fail(KX_DRAW_ERR_INVALID_CUSTOM_DRAWING_SIZES, "Invalid height or width value.");
            bool associative = false;
            const int st = kx::edit_with_tail([&] {
                DWG_set_parms(d, size, scale, hu, hp, text, count);
                // Counted after the new parameters are set, and kept outside the lambda because it
                // decides the status once the edit is over.
                associative = DWG_count_assoc_scale_views(d) > 0;
                if (associative) DSS_HILT_unhighlight_borders();
                return 0;
            });
            // A warning: the change has taken effect.
            return st == 0 && associative ? static_cast<int>(KX_DRAW_ERR_ONE_MORE_VIEWS_HAVE) : st;
        });
}

}  // namespace

// The answer is built in a local record and copied out at the end, so a refusal on the way leaves
// the caller's record untouched.
KXAPI int KX_DRAW_ask_drawing_info(tag drawing, drawing_info_record* info) {
    return kx::frame(
        [&] {
            const tag d = drawing_or_current(drawing);
            if (!kd::is_type(d, HOST_TYPE_DRAWING))
                kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_DRAWING, "Drawing tag parameter is not a drawing type.");
            if (!info) return kx::param(2);
            double size[2] = {0, 0}, scale[2] = {1, 1};
            int units = 0, projection = 0, count = 0;
            char text[DWG_TEXT_MAX] = {};
            DWG_ask_parms(d, size, scale, &units, &projection, text, &count);
            // These two calls overwrite the scale and size read just above; units and projection
            // are still those from DWG_ask_parms.
            DWG_ask_scale(d, scale);
            DWG_ask_size(d, size);
            drawing_info_record out{};
            // A stored pair of 1 and 2 is reported as 0.5.
            out.drawing_scale = scale[0] / scale[1];
            out.units = kd::caller_units(units);
            out.projection_angle = kd::caller_projection(projection);
            // Custom is the starting answer, with the true dimensions filled in; the loop replaces
            // it only if a standard size matches.
            out.size_state = KX_DRAW_CUSTOM_SIZE;
            out.size.custom_size.height = size[0];
            out.size.custom_size.width = size[1];
            const bool metric = units == 2;
            const int codes = metric ? kMetricCodes : kEnglishCodes;
            for (int code = 1; code <= codes; ++code) {
                double dims[2] = {0, 0};
                DRAW_get_std_dims(metric ? 1 : 0, code - 1, dims);
                // Height is compared with height and width with width, so a standard sheet turned
                // on its side does not match that entry. The lowest matching code wins.
                if (std::fabs(dims[0] - size[0]) <= kSizeMatch && std::fabs(dims[1] - size[1]) <= kSizeMatch) {
                    out.size_state = metric ? KX_DRAW_METRIC_SIZE : KX_DRAW_ENGLISH_SIZE;
                    // From here the caller must read size_code, as size_state now says, and not
                    // the custom dimensions.
                    out.size.size_code = code;
                    break;
                }
            }
            *info = out;
            return 0;
        });
}

// The new values must also pass the host's check against what the drawing holds now, in the units
// asked for.
KXAPI int KX_DRAW_set_drawing_info(tag drawing, const drawing_info_record* info) {
    return set_info(drawing, info, true);
}

// Leaves out only the check against the drawing's content; the tests of scale, units, projection
// angle, size code and plain size and scale still apply.
KXAPI int KX_DRAW_set_dwg_info_nocheck(tag drawing, const drawing_info_record* info) {
    return set_info(drawing, info, false);
}
