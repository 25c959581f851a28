// The exported free-form creators: frames around the creators of
// kx_modl_cre_ff.cpp, the target variants, string directions and the
// free-form result setting.
#include "kx_codes.h"
#include "kx_modl_cre_ff.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_cre_ff_internal.h"

#include "host/kernel/curves/curve_queries.h"
#include "host/store/parts/rm.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/model/feature/undo.h"
#include "host/apps/modeling/freeform/skinning.h"
#include "host/kernel/engine/kernel.h"

namespace ff = kx::modl::freeform;

namespace {

// Type 70 together with subtype 3 marks an edge for direction_of, which then needs a snapshot to
// reach the curve. Type 70 with another subtype is not taken as an edge and falls to the es0017_
// test.
constexpr int kEntityBody = 70;
constexpr int kSubtypeEdge = 3;

// The kernel tag of the target, made the work part's current target; 0 or
// the code of a target with no kernel body.
int make_target_current(tag target) {
    // The test comes before the switch, so a target that is refused leaves the earlier current
    // target in place.
    if (ES_solid_ask_fermalith_tag(target) == 0) return KX_MODL_ERR_NO_KERNEL_ENTITY;
    BREF_set_current_target(target);
    return 0;
}

// Finds the curve behind the object, then asks its direction as seen from the point. *direction is
// written only when a curve was found; otherwise the answer is KX_MODL_ERR_WRONG_OBJECT. Neither
// pointer is tested here, so both callers make sure of them first.
int direction_of(const double point[3], tag object, int* direction) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    unsigned int snapshot = 0;
    tag curve = NULL_TAG;
    if (type == kEntityBody && subtype == kSubtypeEdge) {
        // The curve of an edge is reached in two steps: the kernel tag gives the edge reference,
        // and a snapshot of that gives the curve.
        const unsigned int eref = CMP_ask_eref_of_edge(ES_solid_ask_fermalith_tag(object));
        if (CMP_create_snapshot(eref, 0, 1, &snapshot) != 0) return KX_MODL_ERR_WRONG_OBJECT;
        int error = 0;
        curve = CMP_ask_curve_snapshot(snapshot, 0, 0, -1.0, &error);
        // The curve is dropped instead of returning at once, so that the way out still passes the
        // deletion of the snapshot.
        if (error != 0) curve = NULL_TAG;
    } else if (es0017_(&object) == 1) {
        curve = object;
    }
    int st = KX_MODL_ERR_WRONG_OBJECT;
    if (curve != NULL_TAG) {
        *direction = CMP_get_sel_direction(curve, point, 0);
        st = 0;
    }
    // The snapshot goes only after the direction was asked, because the curve was taken from it.
    // For an object that is itself a curve the snapshot is still 0 and there is nothing to delete.
    if (snapshot != 0) CMP_delete_snapshot(snapshot);
    return st;
}

}  // namespace

extern "C" {

// The comma expression clears the output and then yields 0, so this step reports success and the
// status of the call comes from ff::create_sweep. The same pattern serves the other plain creators
// below.
KXAPI int KX_MODL_create_sweep(string_list* guides, string_list* sections, string_list* spine,
                               sweep_method* orientation, sweep_method* scaling, int* alignment, int* section_method,
                               int* body_option, double tolerances[3], int* further, tag* result) {
    return kx::frame(
        kx::no_check, kx::before_check([&] { return kx::clear(result), 0; }), [] { return 0; },
        [&] {
            return ff::create_sweep(guides, sections, spine, orientation, scaling, alignment, section_method,
                                    body_option, tolerances, further, result);
        });
}

// The bounds on tolerances, faces and continuity are not enforced, since array parameters are
// plain pointers in C++. There is no target argument here; a caller who wants to name one uses
// KX_MODL_create_curve_mesh1.
KXAPI int KX_MODL_create_curve_mesh(string_list* primary, string_list* cross, string_list* spine, int* end_option,
                                    int* mesh_method, int* body_option, int* mesh_flag, int boolean_type,
                                    double tolerances[3], tag faces[4], int continuity[4], tag* result) {
    return kx::frame(kx::no_check, kx::before_check([&] { return kx::clear(result), 0; }), [] { return 0; }, [&] {
        return ff::create_curve_mesh(primary, cross, spine, end_option, mesh_method, body_option, mesh_flag,
                                     boolean_type, tolerances, faces, continuity, result);
    });
}

KXAPI int KX_MODL_create_thru_curves(string_list* sections, string_list* spine, int* patch_kind, int* alignment,
                                     double values[6], int* degree, int* closed, int* body_option, int boolean_type,
                                     double tolerances[3], tag faces[2], int continuity[2], tag* result) {
    return kx::frame(kx::no_check, kx::before_check([&] { return kx::clear(result), 0; }), [] { return 0; }, [&] {
        return ff::create_thru_curves(sections, spine, patch_kind, alignment, values, degree, closed, body_option,
                                      boolean_type, tolerances, faces, continuity, result);
    });
}

// The last argument names the undo mark. It is passed in because KX_MODL_create_ruled1 goes
// through the same creator inside a mark of its own.
KXAPI int KX_MODL_create_ruled(string_list* sections, string_list* spine, int* alignment, double values[6],
                               int* end_option, int* body_option, int boolean_type, double tolerances[3],
                               tag* result) {
    return kx::frame(kx::no_check, kx::before_check([&] { return kx::clear(result), 0; }), [] { return 0; }, [&] {
        return ff::create_ruled(sections, spine, alignment, values, end_option, body_option, boolean_type, tolerances,
                                result, "KXAPI Create Ruled");
    });
}

// A bounded plane that fails keeps no block: the host memory is marked
// before the work and goes back when it fails (a release of the reordered
// boundaries that failed, one the host could not finish included).
KXAPI int KX_MODL_create_bplane(string_list* boundaries, double tolerances[3], tag* result) {
    // Declared outside the frame because both the work and the error handler use it by reference,
    // and the handler needs it after the work has been left.
    kx::FailureMemory memory;
    const auto give_back = [&] {
        memory.release();
        kx::clear(result);
    };
    return kx::frame(kx::no_check, kx::before_check([&] { return kx::clear(result), 0; }), kx::on_error(give_back),
                     [] { return 0; },
                     [&] {
                         const int st = memory.run([&] { return ff::create_bplane(boundaries, tolerances, result); });
                         // A failure that comes back as a status passes here, so the output is
                         // cleared by hand. A host error does not return through this line;
                         // give_back clears the output for it.
                         if (st != 0) kx::clear(result);
                         return st;
                     });
}

// Argument numbers in the errors leave out reserved: boolean_type stands ninth in the signature
// but is reported as 8, and target as 9.
KXAPI int KX_MODL_create_curve_mesh1(string_list* primary, string_list* cross, string_list* spine, int* end_option,
                                     int* mesh_method, int* body_option, int* reserved, int* mesh_flag,
                                     int boolean_type, tag target, double tolerances[3], tag faces[4],
                                     int continuity[4], int* further, tag* result) {
    (void)reserved;
    (void)further;
    return kx::frame(
        [&] {
            // Type 0 works without a target, and 1 to 3 need one. So type 4 answers param(8),
            // while type 2 with a null target answers param(9). The output is cleared only after
            // both tests, so a refused call leaves it as it was.
            if (boolean_type < 0 || boolean_type > 3) return kx::param(8);
            if (boolean_type != 0 && target == NULL_TAG) return kx::param(9);
            kx::clear(result);
            return 0;
        },
        [&] {
            // With type 0 the current target is left alone, and a target given anyway is replaced
            // by NULL_TAG in the host call below.
            if (boolean_type != 0)
                if (int st = make_target_current(target)) return st;
            int scratch = 0;
            tag made = NULL_TAG;
            // The casts rely on string_list and CMP_strings_t having the same layout. A change to
            // either structure would still compile here but hand the host wrong data. The new
            // feature goes into a local tag, and target_variant_result decides what reaches the
            // caller.
            const int code = SKIN_cre_kx_curve_mesh1(
                1, &scratch, reinterpret_cast<const CMP_strings_t*>(primary),
                reinterpret_cast<const CMP_strings_t*>(cross), reinterpret_cast<const CMP_strings_t*>(spine),
                end_option, mesh_method, body_option, mesh_flag, boolean_type, boolean_type ? target : NULL_TAG,
                tolerances, faces, continuity, &made);
            return ff::target_variant_result(code, made, result);
        });
}

KXAPI int KX_MODL_create_thru_curves1(string_list* sections, string_list* spine, int* patch_kind, int* alignment,
                                      double values[6], int* degree, int* closed, int* reserved, int* body_option,
                                      int boolean_type, tag target, double tolerances[3], tag faces[2],
                                      int continuity[2], int* further1, int* further2, tag* result) {
    (void)reserved;
    (void)further1;
    (void)further2;
    return kx::frame(
        [&] {
            // As in the curve mesh variant, the numbers skip reserved, so boolean_type is 9 and
            // target is 10. The output is not touched by these tests.
            if (boolean_type < 0 || boolean_type > 3) return kx::param(9);
            if (boolean_type != 0 && target == NULL_TAG) return kx::param(10);
            return 0;
        },
        [&] {
            if (boolean_type != 0)
                if (int st = make_target_current(target)) return st;
            int scratch = 0;
            tag made = NULL_TAG;
            const int code = SKIN_cre_kx_thru_curves1(
                1, &scratch, reinterpret_cast<const CMP_strings_t*>(sections),
                reinterpret_cast<const CMP_strings_t*>(spine), patch_kind, alignment, values, 0, 0, 0, degree, closed,
                body_option, boolean_type, boolean_type ? target : NULL_TAG, tolerances, faces, continuity, &made);
            return ff::target_variant_result(code, made, result);
        });
}

KXAPI int KX_MODL_create_ruled1(string_list* sections, string_list* spine, int* alignment, double values[6],
                                int* end_option, int* body_option, int boolean_type, tag target,
                                double tolerances[3], tag* result) {
    return kx::frame(
        [&] {
            // Cleared before the tests, so here a refused boolean_type or target also leaves the
            // output empty.
            kx::clear(result);
            if (boolean_type < 0 || boolean_type > 3) return kx::param(7);
            if (boolean_type != 0 && target == NULL_TAG) return kx::param(8);
            return 0;
        },
        [&] {
            // Tested before the mark is set, so this refusal has nothing to roll back. The cast
            // gives the lambda's returns one type, which the compiler needs to deduce it.
            if (boolean_type != 0 && ES_solid_ask_fermalith_tag(target) == 0)
                return static_cast<int>(KX_MODL_ERR_NO_KERNEL_ENTITY);
            // The target is switched inside the outer mark, so a failing status from the creator
            // rolls the model back under this mark.
            return ff::with_temp_mark("KXAPI Create Ruled1", [&] {
                if (boolean_type != 0) BREF_set_current_target(target);
                return ff::create_ruled(sections, spine, alignment, values, end_option, body_option, boolean_type,
                                        tolerances, result, "KXAPI Create Ruled");
            });
        });
}

// Takes one point for each string, not for each object, and looks only at the first object of a
// string.
KXAPI int KX_MODL_assign_string_directions(double points[][3], string_list* strings) {
    return kx::frame(kx::no_check, [&] {
        if (!strings) return kx::param(2);
        // An empty list succeeds before the arrays are looked at, so they may be null in that
        // case.
        if (strings->count <= 0) return 0;
        if (!points || !strings->per_string || !strings->objects || !strings->dir)
            return static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
        // Index of the current string's first object in the flat objects array. With per_string
        // {2, 3, 1} the loop reads objects 0, 2 and 5 against points 0, 1 and 2.
        int at = 0;
        for (int i = 0; i < strings->count; ++i) {
            int direction = 0;
            // The first failure ends the loop. Strings before it have their new direction, and
            // those from it onward keep the old one.
            if (int st = direction_of(points[i], strings->objects[at], &direction)) return st;
            strings->dir[i] = direction;
            at += strings->per_string[i];
        }
        return 0;
    });
}

KXAPI int KX_MODL_get_curve_edge_direction(double point[3], tag object, int* direction) {
    // Any failure to find the curve, a host error included, is one answer.
    const int st = kx::frame(
        [&] {
            kx::clear(direction);
            return point && direction ? 0 : static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
        },
        [&] { return direction_of(point, object, direction); });
    // KX_ERR_NOT_INITIALIZED passes unchanged, so a caller can tell a missing session from an
    // object without a usable curve.
    return st == 0 || st == KX_ERR_NOT_INITIALIZED ? st : static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
}

// Reads the same host flag that KX_MODL_set_free_form_result writes and reduces it to 0 or 1, so a
// host value of 7 is reported as 1.
KXAPI int KX_MODL_ask_free_form_result(int* result) {
    return kx::frame([&] { return kx::check({{result, 1}}); },
                     [&] {
                         *result = simpsurf_[0] != 0 ? 1 : 0;
                         return 0;
                     });
}

KXAPI int KX_MODL_set_free_form_result(int value) {
    return kx::frame([&] {
        // Any non-zero value is stored as 1, so setting -5 reads back as 1.
        simpsurf_[0] = value != 0 ? 1 : 0;
        return 0;
    });
}

}  // extern "C"
