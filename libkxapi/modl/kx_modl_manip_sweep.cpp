// Sweep edits and queries: the curves of a sweep edited through the host's
// editing data under a mark, asked back under a mark; its axis asked and
// set, its tolerances set, without a frame.
#include "kx_modl_sweep_edit.h"

#include <cmath>
#include <vector>

#include "host/base/services/objects.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

#include "host/apps/modeling/sets/instance_sets.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/apps/modeling/udf/udf.h"
#include "host/apps/modeling/udf/udf_defs.h"
#include "host/kernel/engine/codes.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/rm.h"

namespace km = kx::modl;

namespace {

constexpr const char* kAskSweepOfUdf = "JQ Open Ask Sweep of UDF";

constexpr int kLine = 3, kArc = 5, kConic = 6, kSpline = 9, kSolid = 70, kEdge = 3;

// Lines, arcs, conics, splines and edges: what a sweep string holds.
bool string_object(tag t) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    return type == kLine || type == kArc || type == kConic || type == kSpline || (type == kSolid && subtype == kEdge);
}

bool is_extrusion(int method) { return method >= 100 && method < 200; }
bool is_revolution(int method) { return method >= 200 && method < 300; }

// The axis as KX_MODL_ask_sweep_direction answers it.
int ask_direction(tag feature, double point[3], double direction[3]) {
    if (!SWEEP_is_a_sweep_frec(feature)) return SWEEP_ERR_NOT_A_SWEEP;
    const int method = SWEEP_ask_method(feature);
    if (!is_extrusion(method) && !is_revolution(method)) return SWEEP_ERR_NOT_A_SWEEP;
    int special = 0;
    const int st = SWEEP_ask_axis(feature, point, direction, &special);
    const bool trimmed_between = method == 107 || method == 108 || method == 202 || method == 203;
    if (st != 0 || special != 0 || trimmed_between) return SWEEP_ERR_NO_AXIS;
    return 0;
}

}  // namespace

KXAPI int KX_MODL_edit_sweep_curves(tag feature, int n_section_add, tag* section_add, int n_guide_add,
                                    tag* guide_add, int n_section_remove, tag* section_remove, int n_guide_remove,
                                    tag* guide_remove) {
    return kx::guarded([&] {
        const struct {
            int n;
            tag* objects;
            int which, add;
        } groups[] = {{n_section_add, section_add, 0, 1},
                      {n_guide_add, guide_add, 1, 1},
                      {n_section_remove, section_remove, 0, 0},
                      {n_guide_remove, guide_remove, 1, 0}};
        return km::edit_frame(
            km::EditFrame{.opts = kx::no_check, .mark = km::marks::kEditSweepCurves}, [] { return 0; }, [&] {
                for (const auto& g : groups)
                    for (int i = 0; i < g.n; ++i)
                        if (!g.objects || !string_object(g.objects[i])) return static_cast<int>(SWEEP_ERR_BAD_CURVE);
                int flag = 0, error = 0;
                void* ap = SWEEP__ask_editing_ap(feature, &flag, &error);
                // The editing data goes back on every way out.
                struct Held {
                    void* ap;
                    ~Held() {
                        if (ap) kx::release([p = ap] { SWEEP__free_ap_frec(p); });
                    }
                } held{ap};
                const int method = SWEEP_ask_method(feature);
                if (!flag && error == 0) {
                    SWEEP__set_default_profile(ap);
                    if (method == 101) SWEEP__check_default_ext_dir(ap);
                }
                for (const auto& g : groups)
                    if (g.n != 0 && error == 0) SWEEP__edit_string_objects(ap, g.which, g.add, g.n, g.objects, &error);
                if (error == 0) DIM_FEAT_delete_all(feature);
                if (error == 0 && method != 300 && method != 400 && SWEEP__ask_string_count(ap, 0) == 0)
                    error = SWEEP_ERR_NO_SECTION;
                if (error == 0 && (method == 300 || method == 400) && SWEEP__ask_string_count(ap, 1) == 0)
                    error = SWEEP_ERR_NO_GUIDE;
                held.ap = nullptr;
                SWEEP__free_ap_frec(ap);
                if (error != 0) return error;
                UPDATE_log_object_to_update(feature);
                return 0;
            });
    });
}

KXAPI int KX_MODL_ask_sweep_curves(tag feature, int* n_section, tag** section, int* n_guide, tag** guide) {
    return kx::guarded([&] {
        kx::host_ptr<unsigned int> held_so, held_go;
        int ns = 0, ng = 0;
        const int st = km::edit_frame(
            km::EditFrame{.opts = kx::no_check, .mark = km::marks::kAskSweepCurves}, [] { return 0; }, [&] {
                if (!SWEEP_is_a_sweep_frec(feature)) return static_cast<int>(SWEEP_ERR_NOT_A_SWEEP);
                unsigned int *s = nullptr, *g = nullptr;
                SWEEP_ask_profile_guide(feature, &ns, &s, &ng, &g);
                kx::host_ptr<unsigned int> held_s(s), held_g(g);
                unsigned int *so = nullptr, *go = nullptr;
                SWEEP_gref_to_jq_eids(ns, s, &so);
                held_so.reset(so);
                SWEEP_gref_to_jq_eids(ng, g, &go);
                held_go.reset(go);
                return 0;
            });
        if (st != 0) return st;
        // Handed out only when the whole query succeeded, its mark closed.
        if (n_section) *n_section = ns;
        if (section) *section = held_so.release();
        if (n_guide) *n_guide = ng;
        if (guide) *guide = held_go.release();
        return 0;
    });
}

// The setters and the direction query arm a frame of their own: a host
// error answers its code instead of stopping a program that armed none.
KXAPI int KX_MODL_ask_sweep_direction(tag feature, double point[3], double direction[3]) {
    return kx::frame(kx::no_check, [&] {
        double p[3] = {}, d[3] = {};
        const int st = ask_direction(feature, p, d);
        for (int i = 0; i < 3; ++i) {
            if (point) point[i] = p[i];
            if (direction) direction[i] = d[i];
        }
        return st;
    });
}

KXAPI int KX_MODL_set_sweep_tolerances(tag feature, double tolerances[2]) {
    return kx::frame(kx::no_check, [&] {
        if (!tolerances) return static_cast<int>(SWEEP_ERR_BAD_TOLERANCE);
        for (int i = 0; i < 2; ++i)
            if (!std::isfinite(tolerances[i]) || tolerances[i] < 0 || !(std::fabs(tolerances[i]) > 1e-10))
                return static_cast<int>(SWEEP_ERR_BAD_TOLERANCE);
        int changed = 0;
        double before[2] = {};
        SWEEP_ask_tolerance(feature, before);
        SWEEP_set_tolerance(feature, tolerances, &changed);
        // A failure after the change puts the tolerances back.
        try {
            if (changed && !UPDATE_is_object_logged(feature)) UPDATE_log_object_to_update(feature);
        } catch (...) {
            SWEEP_set_tolerance(feature, before, &changed);
            throw;
        }
        return 0;
    });
}

KXAPI int KX_MODL_set_sweep_axis(tag feature, double direction[3]) {
    return kx::frame(kx::no_check, [&] {
        // The axis is asked into locals: the caller's direction is the one set.
        // The sweep's own axis is asked first: a feature without one is
        // refused whatever the direction; a direction that gives no axis
        // after it.
        if (!direction) return kx::param(2);
        double point[3] = {}, asked[3] = {};
        if (int st = ask_direction(feature, point, asked)) return st;
        if (!std::isfinite(direction[0] + direction[1] + direction[2]) ||
            !(std::fabs(direction[0]) + std::fabs(direction[1]) + std::fabs(direction[2]) > 0))
            return static_cast<int>(KERNEL_ERR_DEGENERATE);
        double kept_point[3] = {}, kept_direction[3] = {};
        int special = 0;
        SWEEP_ask_axis(feature, kept_point, kept_direction, &special);
        SWEEP_set_axis(feature, point, direction);
        // A failure after the change puts the axis back.
        try {
            UPDATE_log_object_to_update(feature);
        } catch (...) {
            SWEEP_set_axis(feature, kept_point, kept_direction);
            throw;
        }
        return 0;
    });
}

KXAPI int KX_MODL_ask_sweep_of_udf(tag udf, tag* sweep) {
    return kx::guarded([&] {
        tag found = NULL_TAG;
        const int st = km::edit_frame(
            km::EditFrame{.opts = kx::no_check, .mark = kAskSweepOfUdf},
            [&] {
                if (sweep) *sweep = NULL_TAG;
                return kx::check({{sweep, 2}});
            },
            [&] {
                // The user-defined feature itself, or the one whose meta
                // record the tag is.
                tag feature = udf;
                if (feature == NULL_TAG || !TAG_ask_pointer_of_tag(feature))
                    return static_cast<int>(SWEEP_ERR_NOT_A_SWEEP);
                if (UDF_is_a_udf_meta_frec(feature)) feature = UDF_ask_udf_of_meta_frec(feature);
                const bool is_udf = feature != NULL_TAG && (UDF_frec_is_a_udf(feature) ||
                                                            UDFS_ask_parms_class(feature) != nullptr);
                if (!is_udf) return static_cast<int>(SWEEP_ERR_NOT_A_SWEEP);
                unsigned int s = 0;
                if (UDF_has_guide_curves(feature, &s)) found = s;
                return 0;
            });
        // Handed out only when the query succeeded.
        if (st == 0) *sweep = found;
        return st;
    });
}

KXAPI void KX_MODL_replace_sweep_strings(tag feature, int which, int n_old, tag* old_objects, int n_new,
                                         tag* new_objects, int update, int* replaced, int* error) {
    // The host raises on what it cannot take, and this function has no
    // frame of its own to take it: what it would refuse is refused here,
    // the code written to the error output (the function answers nothing).
    int refused = 0;
    if (!kx::session_open())
        refused = KX_ERR_NOT_INITIALIZED;
    else
        refused = kx::check({{n_old >= 0, 3}, {n_old == 0 || old_objects != nullptr, 4}, {n_new >= 0, 5},
                             {n_new == 0 || new_objects != nullptr, 6}, {replaced, 8}, {error, 9}});
    if (refused != 0) {
        if (error) *error = refused;
        return;
    }
    kx::guarded([&] {
        if (feature == NULL_TAG || TAG_ask_pointer_of_tag(feature) == nullptr) {
            *error = kx::param(1);
            return;
        }
        SWEEP_replace_sweep_strings(feature, which, n_old, old_objects, n_new, new_objects, update, replaced,
                                    error);
    });
}
