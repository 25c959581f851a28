// The die angle check: trim curves projected onto the die, and the die's
// angle to the trim direction along the projected curves.
#include "host/apps/smd/die_achk.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/apps/modeling/curvefeat/curvefeat.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/measure.h"
#include "host/model/feature/profiles.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"

// Works in two calls: the first sorts mixed objects into trim curves and die, has the
// curve-projection library make one projection feature from them and blanks the inputs; the second
// samples projected curves and measures the die's slope at each sample. No state is kept here
// between the two calls. The link is the projection feature itself, which the second call asks for
// the die behind each curve, so the feature must still exist by then. Both calls normalise the
// direction first, since the angle is taken from a plain dot product.
HOST_CODE_TEXTS(HOST_DIE_ACHK_CODES);

namespace {

using tag_t = unsigned int;

// Planes and datum planes count as die objects but have no face parameters, so both the sorting
// and the normal lookup ask this first.
bool is_plane(tag_t o) {
    const int t = ES_ask_entity_type(o);
    return t == HOST_TYPE_PLANE || t == HOST_TYPE_DATUM_PLANE;
}

// The unit direction, or false for a zero vector.
bool unit(const double d[3], double out[3]) {
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated comparison so that a NaN length is refused along with a zero one; out
    // is then left untouched.
    if (!(n > 1e-12)) return false;
    for (int i = 0; i < 3; ++i) out[i] = d[i] / n;
    return true;
}

template <class T>
T* sm_array(const std::vector<T>& v) {
    // An empty list gives null rather than an empty block. Otherwise the caller owns the block and
    // releases it with SM_free.
    if (v.empty()) return nullptr;
    auto* out = static_cast<T*>(SM_alloc(v.size() * sizeof(T)));
    std::copy(v.begin(), v.end(), out);
    return out;
}

// The die's unit normal at the point: a face's where the point's foot lies,
// a plane's own.
bool die_normal(tag_t die, const double point[3], double normal[3]) {
    // A plane has the same normal everywhere, so the point plays no part in this branch.
    if (is_plane(die)) {
        double p[3], n[3];
        if (ES_ask_entity_type(die) == HOST_TYPE_PLANE) {
            double d[6];
            // The six numbers are a point on the plane, then its normal; only the normal is used.
            ES_ask_plane_data(die, d);
            std::copy(d, d + 3, p);
            std::copy(d + 3, d + 6, n);
        } else if (!host::profiles::direction_data(die, p, n)) {
            return false;
        }
        return unit(n, normal);
    }
    // Two steps: the point is first turned into the face's uv, then the normal is evaluated at
    // that uv. The derivatives and radii are only there because the call returns them.
    double uv[2], foot[3], du[3], dv[3], duu[3], dvv[3], radii[2];
    if (MODL_ask_face_parm(die, point, uv, foot) != 0) return false;
    if (MODL_ask_face_props(die, uv, foot, du, dv, duu, dvv, normal, radii) != 0) return false;
    return true;
}

}  // namespace

extern "C" {

int DIE_ACHK_project_curves(const unsigned int* objects, int count, int both_sides, double tolerance,
                            const double direction[3], unsigned int* feature, unsigned int** curves, int* n_curves,
                            unsigned int** deletes, int* n_deletes) {
    auto call = HOST_ENTRY(count, both_sides, tolerance, direction);
    call.need(feature, "the feature output");
    call.need(curves, "the curves output");
    call.need(n_curves, "the curve count output");
    call.need(deletes, "the deletion output");
    call.need(n_deletes, "the deletion count output");
    *feature = 0;
    *curves = nullptr;
    *n_curves = 0;
    *deletes = nullptr;
    *n_deletes = 0;
    int status;
    // The outputs are cleared before this, so an early return leaves null arrays and zero counts.
    if (call.status(status)) return status;
    call.need(direction, "the direction");
    if (count > 0) call.need(objects, "the objects");
    // Trim curves on one side, the die on the other.
    std::vector<tag_t> trims, die, given;
    for (int i = 0; i < count; ++i) {
        const tag_t o = objects[i];
        if (o == 0) continue;
        call.live(o);
        given.push_back(o);
        const int cls = es0017_(&o);
        if (cls == ES_CLASS_CURVE || cls == ES_CLASS_EDGE) {
            trims.push_back(o);
        } else if (cls == ES_CLASS_FACE || ES_solid_is_a_sheet_body(o) || is_plane(o)) {
            // A sheet body goes in whole, so it has to be caught before the general body case,
            // which breaks a body into its faces.
            die.push_back(o);
        } else if (cls == ES_CLASS_BODY) {
            for (int f : host::kernel::faces_of(host::kernel::entity_of(o)))
                if (const tag_t face = host::kernel::object_of(f)) die.push_back(face);
        } else {
            return DIE_ACHK_ERR_BAD_OBJECT;
        }
    }
    // These refusals all come before the feature is made, and blanking comes last, so a refused
    // call leaves the objects shown.
    if (trims.empty()) return DIE_ACHK_ERR_NO_TRIM_CURVES;
    if (die.empty()) return DIE_ACHK_ERR_NO_DIE;
    double along[3];
    if (!unit(direction, along)) return DIE_ACHK_ERR_BAD_DIRECTION;

    CPROJ_rec_t rec{};
    rec.kind = 1;
    rec.version = CPROJ_latest_version;
    rec.proj_type = 3;
    std::copy(along, along + 3, rec.proj_vector);
    rec.multiplicity = both_sides ? 2 : 1;
    rec.tolerance[0] = rec.tolerance[1] = tolerance > 0 ? tolerance : MODL_ask_distance_tol();
    unsigned int made = 0;
    int error = 0;
    CPROJ_create_feature(static_cast<int>(trims.size()), trims.data(), static_cast<int>(die.size()), die.data(), 0,
                         &rec, 1, &made, &error);
    // Only the no-curve result gets a code of this check; other errors pass through as the
    // projection reported them.
    if (error == CURVEFEAT_ERR_NO_CURVE) return DIE_ACHK_ERR_NOTHING_PROJECTS;
    if (error != 0) return error;
    int n = 0;
    unsigned int* outputs = nullptr;
    DCRV_ask_dcurves_of_feature(made, &n, &outputs);
    const std::vector<tag_t> all(outputs, outputs + std::max(n, 0));
    SM_free(outputs);
    std::vector<tag_t> projected;
    for (const tag_t o : all)
        if (es0017_(&o) == ES_CLASS_CURVE) projected.push_back(o);
    // The die check shows the projected curves alone.
    for (tag_t o : given) ES_write_blank_status(o, 1);
    *feature = made;
    *curves = sm_array(projected);
    *n_curves = static_cast<int>(projected.size());
    return 0;
}

int DIE_ACHK_process_projd_curves(const unsigned int* curves, int n_curves, const double direction[3], double step,
                                  double** angles, int* n_angles, int max_angles) {
    auto call = HOST_ENTRY(n_curves, direction, step, max_angles);
    call.need(angles, "the angles output");
    call.need(n_angles, "the angle count output");
    *angles = nullptr;
    *n_angles = 0;
    int status;
    if (call.status(status)) return status;
    call.need(direction, "the direction");
    if (n_curves > 0) call.need(curves, "the curves");
    double along[3];
    if (!unit(direction, along)) return DIE_ACHK_ERR_BAD_DIRECTION;
    if (step < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "step %g", step);
    const double chord = MODL_ask_distance_tol() * 0.5, turn = MODL_ask_angular_tol();
    std::vector<double> out;
    // Tested before each curve and each point, so the limit can cut a curve short: with max_angles
    // 5 and curves of 3 and 4 points, the second gives only its first 2.
    const auto full = [&] { return max_angles > 0 && out.size() >= static_cast<std::size_t>(max_angles); };
    for (int c = 0; c < n_curves && !full(); ++c) {
        const tag_t curve = curves[c];
        call.live(curve);
        const tag_t feature = DCRV_ask_feature_of_dcurve(curve);
        tag_t from = 0, die = 0;
        // A skipped curve leaves no gap or marker in the angles, so they cannot be matched to
        // curves by position alone.
        if (feature == 0 || CPROJ_ask_proj_curve_parents(feature, curve, &from, &die) != 0) continue;
        int n = 0;
        double* points = nullptr;
        MODL_ask_curve_points(curve, chord, turn, step, &n, &points);
        // Packed as x, y, z, so point i starts at 3 * i. Copied and freed before the loop, which
        // can end early through call.fail.
        std::vector<double> at(points, points + 3 * std::max(n, 0));
        SM_free(points);
        for (int i = 0; i < n && !full(); ++i) {
            double normal[3];
            if (!die_normal(die, &at[3 * i], normal))
                call.fail(HOST_ERR_BAD_ARGUMENT, "no normal of die %u at point %d of curve %u", die, i, curve);
            // The absolute value makes the side the normal faces irrelevant, and the cap stops
            // rounding just above 1 from making acos return NaN. With direction (0, 0, 1), a
            // normal of (0, 0, -1) gives 0 degrees, (0.6, 0, 0.8) about 36.9 and (1, 0, 0) gives
            // 90.
            const double cosine = std::min(1.0, std::fabs(normal[0] * along[0] + normal[1] * along[1] +
                                                          normal[2] * along[2]));
            out.push_back(std::acos(cosine) * 180 / std::numbers::pi);
        }
    }
    *angles = sm_array(out);
    *n_angles = static_cast<int>(out.size());
    return 0;
}

}  // extern "C"
