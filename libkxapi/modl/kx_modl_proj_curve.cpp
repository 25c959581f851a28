// Point along a curve and projected curves: the parameter of the point an
// arc length away from a reference point along a curve or edge, projected
// curves made from two tag lists, and the curves of a projected-curve
// feature handed out as a tag list.
//
// None of them checks initialisation or sets a mark of its own (the
// projection's mark is set by the curve service it calls).
#include <vector>

#include "host/apps/modeling/curvefeat/curvefeat.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/curves/splines.h"
#include "host/kernel/measure/measure.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "kx_codes.h"
#include "kx_curve_feat.h"
#include "kx_modl_e_feat.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_list.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/curve/kx_curve_feat_internal.h"
#include "libkxapi/curve/kx_curve_internal.h"
#include "libkxapi/modl/kx_modl_point_along.h"

namespace {

// Projection methods of the curve service's record.
constexpr int kAlongVector = 3;
constexpr int kAlongNormals = 1;
// The curve service makes a projection feature for this output word.
constexpr int kAsFeature = 3;

// A negative arc length.
constexpr int kNegativeArcLength = KX_MODL_ERR_NEGATIVE_ARC_LENGTH;

// Entity-store state of a complete, live object.
constexpr int kLive = 3;

// The temporary curve of an edge, removed on every way out.
class EdgeCurve {
public:
    EdgeCurve() = default;
    EdgeCurve(const EdgeCurve&) = delete;
    EdgeCurve& operator=(const EdgeCurve&) = delete;
    ~EdgeCurve() {
        if (curve_ != NULL_TAG) kx::release([c = curve_] { kx::curve::delete_temporary(c); });
    }
    tag* out() { return &curve_; }
    tag get() const { return curve_; }

private:
    tag curve_ = NULL_TAG;
};

// The normalised parameter of the point `length` along `curve` from the
// reference point (the curve's parameter range taken as 0 to 1).
int point_along(const double reference[3], tag curve, double length, int direction, double* parameter) {
    double t = 0;
    em36_(&curve, reference, &t);
    if (length != 0) {
        e7009_(&curve, nullptr, nullptr);
        double stepped = t;
        int status = 0;
        j0032_(&t, &length, &direction, &stepped, &status);
        if (status != 0) return KX_MODL_ERR_OPERATION_FAILED;
        t = stepped;
    }
    double range[2];
    es0330_(&curve, range);
    *parameter = range[1] != range[0] ? (t - range[0]) / (range[1] - range[0]) : 0.0;
    return 0;
}

}  // namespace

int kx::modl::ask_point_along_curve(const double ref_point[3], tag curve, double arc_length, int direction,
                                    double tolerance, double* parameter) {
    return kx::frame(kx::no_check, [&] {
        // The object, the length, the direction and an edge's tolerance
        // first; the reference point and the output when they are used.
        const int cls = curve == NULL_TAG ? ES_CLASS_OTHER : es0017_(&curve);
        if (cls != ES_CLASS_CURVE && cls != ES_CLASS_EDGE) return static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
        if (!(arc_length >= 0)) return kNegativeArcLength;
        if (direction != 1 && direction != -1) return static_cast<int>(KX_MODL_ERR_EDGE_DIRECTION);
        if (cls == ES_CLASS_EDGE && !(tolerance > 0)) return static_cast<int>(KX_MODL_ERR_BAD_TOLERANCE);
        if (int st = kx::check({{ref_point, 1}, {parameter, 6}})) return st;
        if (cls == ES_CLASS_CURVE) return point_along(ref_point, curve, arc_length, direction, parameter);
        EdgeCurve copy;
        int error = 0;
        kfp_edge_(&curve, &tolerance, copy.out(), &error);
        if (error != 0 || copy.get() == NULL_TAG) return static_cast<int>(KX_MODL_ERR_OPERATION_FAILED);
        return point_along(ref_point, copy.get(), arc_length, direction, parameter);
    });
}

extern "C" {

KXAPI int KX_MODL_ask_point_along_curve(double ref_point[3], tag curve, double arc_length, int direction,
                                        double tolerance, double* parameter) {
    return kx::modl::ask_point_along_curve(ref_point, curve, arc_length, direction, tolerance, parameter);
}

KXAPI int KX_MODL_create_proj_curves(tag_list* curves, tag_list* targets, int along_normals, double direction[3],
                                     tag* feature) {
    return kx::guarded([&] {
        std::vector<tag> from, onto;
        const int st = kx::curve::host_error_as(KX_MODL_ERR_PARAMETER_MISSES_FACE, [&] {
            from = kx::tags_of(curves);
            onto = kx::tags_of(targets);
            return 0;
        });
        if (st != 0) return st;
        proj_data data{};
        if (along_normals == 0) {
            if (!direction) return kx::param(4);
            data.proj_type = kAlongVector;
            for (int i = 0; i < 3; ++i) data.proj_vector[i] = direction[i];
        } else {
            data.proj_type = kAlongNormals;
            data.proj_vector[2] = 1.0;
        }
        return KX_CURVE_create_proj_curves(static_cast<int>(from.size()), from.data(), static_cast<int>(onto.size()),
                                           onto.data(), kAsFeature, &data, feature);
    });
}

KXAPI int KX_MODL_ask_proj_curves(tag feature, tag_list** curves) {
    if (curves) *curves = nullptr;
    // A failure after the list was handed out (a release of the host's
    // array) takes it back: the caller gets no list with a failure.
    const auto take_back = [&] {
        if (curves && *curves) kx::release_list(curves, true);
    };
    return kx::frame(kx::no_check, kx::on_error(take_back), [] { return 0; }, [&] {
        // The feature first; a missing output after it.
        if (feature == NULL_TAG || es0022_(&feature) != kLive ||
            !OM_is_subclass(OM_ask_class(feature), OM_CLASS_FEATURE) || !DCRV_is_developed_curve_feature(feature))
            return static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
        if (int st = kx::check({{curves, 2}})) return st;
        // The list is handed out only when it is complete.
        kx::TagListHolder list(kx::create_list());
        int n = 0;
        unsigned int* raw = nullptr;
        const int asked = kx::curve::host_error_as(KX_MODL_ERR_NO_FACE_RANGE, [&] {
            DCRV_ask_dcurves_of_feature(feature, &n, &raw);
            return 0;
        });
        kx::host_ptr<unsigned int> made(raw);
        if (asked != 0) return asked;
        for (int i = 0; i < n; ++i)
            if (int st = kx::put_list_item(list.list, raw[i])) return st;
        *curves = list.list;
        list.list = nullptr;
        return 0;
    });
}

}  // extern "C"
