// Mass properties, the data-quality check, the parameters of face
// divisions, the deviation of adjacent edges and reparameterised sheets:
// each checks its arguments and hands the rest to its host service.
#include <cmath>
#include <vector>

#include "kx_codes.h"
#include "kx_modl_geomq.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/modeling/bodyops/subdivide.h"
#include "host/apps/modeling/geomq/geomq.h"
#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/engine/kernel.h"
#include "host/numeric/evc.h"

namespace {

constexpr const char* kModule = "kx_modl_geomq";

// The kernel face of a face object, 0 for another object.
int kernel_face(tag object) {
    // The tests run in this order so that the face query sees only a live, non-null object. A live
    // face can still yield 0 when the kernel has no entity for it, so the callers test the result.
    if (object == NULL_TAG || !host::objects::is_alive(object) || !ES_solid_is_a_face(object)) return 0;
    return ES_solid_ask_fermalith_tag(object);
}

// Curve evaluators held for one call.
struct Evaluators {
    // The handles are owned here from the moment they are pushed, and exactly one of the two ways
    // below gives a handle back.
    std::vector<unsigned int> list;
    // Given back inside the edit, so that a failure there rolls it back.
    void free_now() {
        // The handle leaves the list before it is freed. If EVC_free fails, the destructor
        // releases only the handles still listed and does not free the failing one a second time.
        while (!list.empty()) {
            const unsigned int e = list.back();
            list.pop_back();
            EVC_free(e);
        }
    }
    // After a complete free_now the list is empty and this does nothing. It matters on the early
    // returns, for example a missing direction refused after the evaluators were made.
    ~Evaluators() {
        for (unsigned int e : list) kx::release([e] { EVC_free(e); });
    }
};

// The reparameterising service's answers and the interface's codes.
int mapped_reparam(int status) {
    // Statuses outside 0 to 4 are taken as codes already fit for the caller and go through
    // unchanged.
    switch (status) {
        case 0: return 0;
        case 1: return KX_MODL_ERR_SURFACE_FIT_FAILED;
        case 2: return KX_CURVE_ERR_PROJECTION_FAILED;
        case 3: return KX_MODL_ERR_BSURF_TRIM_FAILED;
        case 4: return KX_MODL_ERR_SURFACE_INPUT_BAD;
        default: return status;
    }
}

}  // namespace

KXAPI int KX_MODL_ask_mass_props_3d(tag* bodies, int num_bodies, int type, int units, double density, int accuracy,
                                    double* acc_values, double mass_props[47], double statistics[13]) {
    // The number beside a condition is the position of the argument it tests. With null bodies and
    // a count of 0 the bodies test passes, so the refusal names argument 2, the count, and not
    // argument 1. The density counts only for types 2 and 3, since type 1 passes whatever its
    // value.
    return kx::frame(
        kx::acknowledging,
        [&] {
            // The settings first, then the bodies and the arrays.
            return kx::check({{type >= 1 && type <= 3, 3},
                              {units >= 1 && units <= 4, 4},
                              {type == 1 || density > 0, 5},
                              {accuracy == 1 || accuracy == 2, 6},
                              {bodies || num_bodies <= 0, 1},
                              {num_bodies >= 1, 2},
                              {acc_values, 7},
                              {mass_props, 8},
                              {statistics, 9}});
        },
        [&] {
            // Type 1 measures solids; types 2 and 3 both take sheets. The whole list is tested
            // before the calculation starts, so a wrong body in last place is refused before any
            // output is written.
            const int wanted = type == 1 ? ZQ_BODY_SOLID : ZQ_BODY_SHEET;
            for (int i = 0; i < num_bodies; ++i) {
                int kind = 0;
                // The kernel type is asked only once the tag is known to be a live body, hence the
                // separate test before PX_body_ask_type.
                if (bodies[i] == NULL_TAG || !host::objects::is_alive(bodies[i]) || !ES_solid_is_a_body(bodies[i]))
                    return static_cast<int>(KX_MODL_ERR_WRONG_KIND);
                PX_body_ask_type(bodies[i], &kind);
                if (kind != wanted) return static_cast<int>(KX_MODL_ERR_WRONG_KIND);
            }
            auto ask = [&] {
                int status = 0;
                // The service reports through its last argument, and the lambda turns that into a
                // return value so that the direct call and the bracketed one can share it.
                INFO_SAN_ask_mass_props_3d(bodies, num_bodies, type, units, density, accuracy, acc_values,
                                           mass_props, statistics, &status);
                return status;
            };
            // The solid that sheets bound is sewn from copies: a failure on
            // the way goes back to a mark, so that no copy stays.
            if (type != 3) return ask();
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, ask);
        });
}

KXAPI int KX_MODL_ask_vda_4955_compliance(tag body, double limits[4], int* num_results, vda_result** results) {
    // The results are handed out through a pointer cast, so both structures must keep the same
    // field layout. The assertion catches a difference in size but not fields that changed places.
    static_assert(sizeof(vda_result) == sizeof(VDAC_result_t));
    return kx::frame(kx::acknowledging, [&] {
        return VDAC_ask_compliance(body, limits, num_results, reinterpret_cast<VDAC_result_t**>(results));
    });
}

KXAPI int KX_MODL_ask_subdiv_face_parms(tag feature, tag* face, tag** curves, int* num_curves, int* mode,
                                        double direction[3]) {
    // The host writes the face straight into the caller's variable, while the curves are copied.
    // The outputs are therefore cleared at the start, and again on failure.
    return kx::frame(
        kx::acknowledging, kx::on_error([&] {
            // A failure after the curves were handed out takes them back.
            if (curves && *curves) SM_free(*curves);
            kx::clear(face, curves, num_curves, mode);
        }),
        [&] {
            // Clearing comes before the checks, so from here on *curves is either null or the list
            // made by this call. The failure handler relies on that when it frees the list.
            kx::clear(face, curves, num_curves, mode);
            if (direction) direction[0] = direction[1] = direction[2] = 0;
            return kx::check(
                {{feature != NULL_TAG, 1}, {face, 2}, {curves, 3}, {num_curves, 4}, {mode, 5}, {direction, 6}});
        },
        [&] {
            unsigned int* list = nullptr;
            int n = 0, project = 0;
            // A non-zero answer means the divide query could not read this feature. The face is
            // reset because the host may have written it already.
            if (MODL_divide_ask_frec(feature, face, &n, &list, &project) != 0) {
                *face = NULL_TAG;
                return static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
            }
            // The host's list is owned here and freed on the way out; the caller receives a copy
            // of its own.
            kx::host_ptr<unsigned int> held(list);
            *mode = project;
            // The direction is the face's normal at its midpoint and is given only for mode 1 with
            // a known face. For mode 0 the caller reads 0, 0, 0 from the clearing above. The
            // midpoint itself is not handed on.
            if (project == 1 && *face != NULL_TAG) {
                double point[3], normal[3];
                PX_face_ask_normal_at_midpoint(*face, point, normal);
                for (int i = 0; i < 3; ++i) direction[i] = normal[i];
            }
            *curves = kx::copy_array(n, list);
            *num_curves = n;
            return 0;
        });
}

KXAPI int KX_MODL_devchk_adjacent_edges(int num_edges, tag* edges, double tolerances[2], int points,
                                        int* num_results) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            // A count of 0 or less answers with the plain value 1, and does so before the pointers
            // are looked at.
            if (num_edges <= 0) return 1;
            return kx::check({{edges, 2}, {tolerances, 3}});
        },
        [&] {
            double gap = 0, angle = 0;
            DEVCHK_pair_t* pairs = nullptr;
            // The two tolerances go to separate places, the first before the point count and the
            // second after it. Of the results only the count reaches the caller: gap and angle are
            // dropped, and the pair list is freed below.
            const int st = DEVCHK_edge_to_edge(num_edges, edges, tolerances[0], points, tolerances[1], &gap, &angle,
                                               num_results, &pairs);
            kx::host_ptr<DEVCHK_pair_t> held(pairs);
            // A null count changes only a failing status; with status 0 the call still returns 0.
            if (st != 0 && !num_results) return static_cast<int>(KX_MODL_ERR_DEVCHK_NO_COUNT);
            return st;
        });
}

KXAPI int KX_MODL_create_reparam_sheet(int direction_mode, int source_mode, int* points, int num_curves1,
                                       tag* curves1, int num_curves2, tag* curves2, double direction[3],
                                       int num_bounds, tag* bounds, double tolerances[4], tag* sheet, int* faces) {
    // The order of the checks decides which code a call with several bad arguments gets: curves or
    // face, direction, tolerances, boundaries, and the points pointer last.
    return kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [&]() -> int {
        // The outputs are written where the caller gives them.
        if (sheet) *sheet = NULL_TAG;
        if (faces) *faces = 0;
        // Both holders live outside the undo bracket, so the returns before it also give the
        // evaluators back.
        Evaluators evaluators, cross;
        int face = 0;
        if (source_mode == 0) {
            // Source mode 0 needs two families of at least two curves, and a short or missing
            // family is refused under its own code before any evaluator is made.
            if (num_curves1 < 2 || !curves1) return static_cast<int>(KX_MODL_ERR_PRIMARY_CLASS_1);
            if (num_curves2 < 2 || !curves2) return static_cast<int>(KX_MODL_ERR_CROSS_CLASS_1);
            for (int i = 0; i < num_curves1; ++i) evaluators.list.push_back(evcrvu(curves1[i]));
            for (int i = 0; i < num_curves2; ++i) cross.list.push_back(evcrvu(curves2[i]));
        } else {
            if (num_curves1 < 1 || !curves1) return static_cast<int>(KX_MODL_ERR_NOT_A_BSURF_FACE);
            // In the other source modes the first entry of curves1 is a face, and further entries
            // are not read.
            face = kernel_face(curves1[0]);
            int type = 0;
            if (face != 0) PX_face_ask_type(curves1[0], &type);
            if (face == 0 || type != ZQ_SURF_BSURF) return static_cast<int>(KX_MODL_ERR_NOT_A_BSURF_FACE);
        }
        // Only direction mode 0 needs a vector. The squared length must be above 0: (0, 0, 2)
        // gives 4 and passes, (0, 0, 0) is refused. Writing it as a negated comparison refuses a
        // NaN too, and the tolerance test below does the same.
        if (direction_mode == 0 &&
            (!direction || !(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2] > 0)))
            return static_cast<int>(KX_MODL_ERR_LAWEXT_DIRECTION);
        // Missing tolerances are no tolerances above 0.
        for (int i = 0; i < 4; ++i)
            if (!tolerances || !(tolerances[i] > 0)) return static_cast<int>(KX_MODL_ERR_BAD_TOLERANCE);
        if (num_bounds < 1 || !bounds) return static_cast<int>(KX_MODL_ERR_REPARAM_NO_BOUNDARY);
        std::vector<int> bound;
        for (int i = 0; i < num_bounds; ++i) {
            if (bounds[i] == NULL_TAG || !host::objects::is_alive(bounds[i]) || !ES_solid_is_a_face(bounds[i]))
                return static_cast<int>(KX_MODL_ERR_REPARAM_NO_BOUNDARY);
            // A live face without a kernel entity has its own code, apart from the one for a
            // boundary that is no face at all.
            const int k = kernel_face(bounds[i]);
            if (k == 0) return static_cast<int>(KX_MODL_ERR_NO_KERNEL_ENTITY);
            bound.push_back(k);
        }
        // The value passed by address, once the geometry has passed.
        if (!points) return kx::param(3);
        // The evaluators are freed inside the bracket, so that a failure there is handled by it
        // like a failure of the service.
        return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&] {
            int body = 0, word = 0, status = 0;
            BSRF_reparam_face(direction_mode, source_mode, 0, *points, static_cast<int>(evaluators.list.size()),
                              evaluators.list.data(), static_cast<int>(cross.list.size()), cross.list.data(), face,
                              direction, num_bounds, bound.data(), tolerances, &body, &word, &status);
            evaluators.free_now();
            cross.free_now();
            // The word is handed on even when the status is a failure. The sheet stays null unless
            // the service made a body.
            if (faces) *faces = word;
            if (body != 0 && sheet) pxlook_(&body, sheet);
            return mapped_reparam(status);
        });
    });
}
