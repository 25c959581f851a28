// Trim angles of a die: trim curves projected onto the die along the trim
// direction, the die's angle to the direction at points of the projected
// curves, and the clean-up that leaves the model as it was.
#include "kx_smd.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_list.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/smd/kx_smd_module.h"

#include "host/apps/modeling/curvefeat/curvefeat.h"
#include "host/apps/smd/die_achk.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/measure/measure.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/csys_support.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"

namespace {

constexpr int kFeatureList = KI_LIST_FEATURES;

// One step of the evaluation under a frame of its own: a host error it
// raises is its status, and the steps after it still run.
template <class F>
int step(F&& f) {
    return kx::frame(kx::no_check, std::forward<F>(f));
}

// The feature deleted under an unnamed mark, rolled back when the deletion
// fails.
int delete_feature(tag feature) {
    return kx::undo_bracket(1, nullptr, [&] {
        kx::HostList list;
        int st = KI_crlist(kFeatureList, &list.id);
        if (st == 0) CM_ptcmtgli(list.id, 0, 1, CM_ask_object_of_eid(feature));
        if (st == 0) ui_delete_feature_(&list.id, &st);
        return st;
    });
}

// The object shown again after the check blanked it.
void show(tag object) {
    ES_write_blank_status(object, 0);
    SOLVIEW_mark_visibility_changed(object, 0);
    DSS_REGEN_regen_object(object);
    if (OCC_is_part_occurrence(object)) {
        d7390_();
        OCC_redraw_part_occ_and_reps(object, 1, 0);
        d7392_();
    }
}

struct Results {
    kx::host_ptr<double> angles;
    kx::host_ptr<tag> dies, trims;
    int count = 0;
};

// The die face and the trim curve of every point, in the order in which the
// processing measured them, at most `count` of them.
void parents_of_points(const unsigned int* curves, int n_curves, double step_length, Results& r) {
    if (r.count <= 0) return;
    r.dies.reset(static_cast<tag*>(SM_alloc(sizeof(tag) * r.count)));
    r.trims.reset(static_cast<tag*>(SM_alloc(sizeof(tag) * r.count)));
    const double chord = MODL_ask_distance_tol() * 0.5, turn = MODL_ask_angular_tol();
    int filled = 0;
    for (int c = 0; c < n_curves && filled < r.count; ++c) {
        const unsigned int curve = curves[c];
        int n = 0;
        double* points = nullptr;
        MODL_ask_curve_points(curve, chord, turn, step_length, &n, &points);
        const kx::host_ptr<double> held(points);
        if (es0017_(&curve) != ES_CLASS_CURVE) continue;
        const unsigned int feature = DCRV_ask_feature_of_dcurve(curve);
        if (feature == 0) continue;
        unsigned int from = 0, die = 0;
        for (int i = 0; i < n && filled < r.count; ++i) {
            if (const int st = CPROJ_ask_proj_curve_parents(feature, curve, &from, &die))
                ERROR_raise("kx_smd_pip", __LINE__, st, "");
            r.dies.get()[filled] = die;
            r.trims.get()[filled] = from;
            ++filled;
        }
    }
}

}  // namespace

KXAPI int KX_SMD_eval_trim_angles(const tag* objects, int count, int both_sides, double tolerance,
                                  const double direction[3], double step_length, int* n_angles, double** angles,
                                  tag** dies, tag** trim_curves, int max_angles) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(n_angles, angles, dies, trim_curves);
            return 0;
        }),
        [&] { return kx::smd::require_module(); },
        [&] {
            if (CONTEXT_ask_work_part() == NULL_TAG) return kx::kPartNotLoaded;
            // The arguments are looked at once a part is known to be there.
            if (const int st = kx::check({{objects != nullptr || count == 0, 1},
                                          {count >= 0, 2},
                                          {direction, 5},
                                          {n_angles, 7},
                                          {angles, 8},
                                          {dies, 9},
                                          {trim_curves, 10}}))
                return st;
            Results r;
            // The whole check is one edit of the model: when a step fails, the
            // clean-up still runs and the model is then rolled back to where
            // it was, projection and blanking included.
            const int st = kx::edit_with_tail([&] {
                int status = 0;
                const auto note = [&](int st) {
                    if (status == 0) status = st;
                };
                double along[3] = {};
                note(step([&] {
                    mapvwa_(direction, along);
                    return 0;
                }));
                unsigned int feature = 0;
                unsigned int* projected = nullptr;
                unsigned int* to_delete = nullptr;
                int n_projected = 0, n_delete = 0;
                if (status == 0)
                    note(step([&] {
                        return DIE_ACHK_project_curves(objects, count, both_sides, tolerance, along, &feature,
                                                       &projected, &n_projected, &to_delete, &n_delete);
                    }));
                const kx::host_ptr<unsigned int> hold_projected(projected), hold_deletes(to_delete);
                if (status == 0)
                    note(step([&] {
                        double* values = nullptr;
                        const int st = DIE_ACHK_process_projd_curves(projected, n_projected, along, step_length,
                                                                     &values, &r.count, max_angles);
                        r.angles.reset(values);
                        if (st == 0) parents_of_points(projected, n_projected, step_length, r);
                        return st;
                    }));
                // Whatever the projection gave: the objects shown again, the
                // projection deleted, the host's leftovers logged for deletion.
                for (int i = 0; i < count; ++i)
                    if (objects[i] != NULL_TAG) note(step([&] {
                            show(objects[i]);
                            return 0;
                        }));
                if (feature != 0) note(step([&] { return delete_feature(feature); }));
                for (int i = 0; i < n_delete; ++i) note(step([&] {
                        UPDATE_log_entity_to_delete(to_delete[i]);
                        return 0;
                    }));
                return status;
            });
            if (st != 0) return st;
            *n_angles = r.count;
            *angles = r.angles.release();
            *dies = r.dies.release();
            *trim_curves = r.trims.release();
            return 0;
        });
}
