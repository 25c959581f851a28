// The sheet-metal design module: switching it on and off, and the
// sheet-metal preferences of the work part.
#include <cstring>

#include "kx_codes.h"
#include "kx_smd.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/smd/kx_smd_module.h"

#include "host/apps/smd/smdflat.h"
#include "host/apps/smd/smdpip.h"
#include "host/apps/smd/smdutl.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"

namespace {

// Brings the work part's flat patterns up to date under the flat-pattern
// library, which is brought down again also when the update fails.
void update_flat_patterns(tag part) {
    // Library start and exit are paired even when there is no work part; only the update itself is
    // skipped then.
    SMDFLAT_init_module();
    struct Exit {
        bool done = false;
        ~Exit() {
            // Reached while an error is already on its way out, when a destructor must not throw a
            // second one; hence the call goes through kx::release.
            if (!done) kx::release([] { SMDFLAT_exit_module(); });
        }
    } exit;
    if (part != NULL_TAG) SMDFLAT_update_all(1);
    // Set before the exit call, not after: should the exit itself raise, the destructor finds done
    // set and does not call it a second time.
    exit.done = true;
    SMDFLAT_exit_module();
}

// Switches the module off; host errors go to the caller's frame.
void stop(tag part) {
    // Clearing the flag first makes require_module refuse from here on, while the flat patterns
    // are still brought up to date and SMDPIP is taken down last.
    kx::smd::set_module_flag(0);
    update_flat_patterns(part);
    SMDPIP_exit_module();
}

// Reduces a host value to exactly 0 or 1, so 4 becomes 1. The functions that read preferences use
// it; those that set them pass the caller's value on unchanged.
logical flag(int v) { return v != 0 ? 1 : 0; }

}  // namespace

// The frame sits inside guarded so that its status can be examined here and a failed start taken
// down. The part is declared outside the frame because the take-down needs it too.
KXAPI int KX_SMD_initialize(void) {
    return kx::guarded([] {
        tag part = NULL_TAG;
        const int st = kx::frame([&] {
            part = CONTEXT_ask_work_part();
            // A repeated call while the module is on succeeds without starting the host libraries
            // again.
            if (kx::smd::module_flag() == 1) return 0;
            // Set before the host start-up, so that a failure in any step below leaves the flag at
            // 1 for the test after the frame, which then runs the take-down.
            kx::smd::set_module_flag(1);
            SMDPIP_init_module();
            SMDUTL_ask_smd_stds_interp();
            update_flat_patterns(part);
            return 0;
        });
        if (st != 0 && kx::smd::module_flag() == 1) {
            // A start-up that failed is taken down again: the module is
            // left off whatever the stop meets.
            kx::frame(kx::no_check, [&] {
                stop(part);
                return 0;
            });
            kx::smd::set_module_flag(0);
        }
        // The caller gets the status of the failed start; whatever the take-down returned is
        // dropped.
        return st;
    });
}

KXAPI int KX_SMD_terminate(void) {
    return kx::frame([] {
        const tag part = CONTEXT_ask_work_part();
        // Unlike a repeated KX_SMD_initialize, a repeated terminate is refused, because the first
        // one has already cleared the flag.
        if (int m = kx::smd::require_module()) return m;
        stop(part);  // the flag goes first: a host error on the way leaves the module off
        return 0;
    });
}

KXAPI int KX_SMD_ask_general_prefs(smd_general_prefs** prefs) {
    // Declared outside the frame because both the work and the error handler use it: the work runs
    // under memory.run, and the handler releases what was allocated there.
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            memory.release();
            // Once the memory is released the pointer would dangle, so it is reset. The test is
            // needed because a null prefs is itself one of the errors that can lead here.
            if (prefs) *prefs = nullptr;
        }),
        [&] {
            // The module is asked first, so while it is off a null prefs is reported as the
            // module's refusal and not as parameter 1.
            if (int m = kx::smd::require_module()) return m;
            return kx::check({{prefs, 1}});
        },
        [&] {
            return memory.run([&] {
                const tag part = CONTEXT_ask_work_part();
                auto* p = static_cast<smd_general_prefs*>(SM_alloc(sizeof(smd_general_prefs)));
                // Cleared before the host calls, so no field or padding byte holds leftover heap
                // contents.
                std::memset(p, 0, sizeof *p);
                *prefs = p;
                p->display_seq_labels = SMDUTL_ask_display_seq_labels(part);
                p->use_stds = SMDUTL_ask_use_stds_flag(part);
                p->chk_stds = SMDUTL_ask_chk_stds_flag(part);
                // The only preference in this record returned through an address; the others are
                // results of their calls.
                SMDUTL_ask_def_baf(part, &p->baf);
                p->matl_type = SMDUTL_ask_def_matl_type(part);
                p->thickness = SMDUTL_ask_def_thickness(part);
                p->line_color = SMDUTL_ask_def_line_color(part);
                p->enforce_cre_state = SMDUTL_ask_def_enforce_cre_state(part);
                p->use_global_thickness = flag(SMDUTL_ask_def_use_global_thickness(part));
                p->use_global_angle = flag(SMDUTL_ask_def_use_global_angle(part));
                p->use_global_radius = flag(SMDUTL_ask_def_use_global_radius(part));
                p->use_global_baf = flag(SMDUTL_ask_def_use_global_baf(part));
                p->radius_type = SMDUTL_ask_def_radius_type(part);
                p->angle_type = SMDUTL_ask_def_angle_type(part);
                p->baf_option = SMDUTL_ask_def_baf_option(part);
                p->thickness_type = SMDUTL_ask_def_thickness_type(part);
                p->global_angle = SMDUTL_ask_def_global_angle(part);
                p->global_radius = SMDUTL_ask_def_global_radius(part);
                return 0;
            });
        });
}

// Every field is stored, so a caller who wants to change one should start from a record filled by
// KX_SMD_ask_general_prefs; a field left at zero is stored as zero. The module and the pointer are
// checked before the edit begins.
KXAPI int KX_SMD_set_general_prefs(const smd_general_prefs* prefs) {
    return kx::frame(
        [&] {
            if (int m = kx::smd::require_module()) return m;
            return kx::check({{prefs, 1}});
        },
        [&] {
            // Every field or none: a refusal part-way takes the earlier ones back.
            return kx::edit_with_tail([&] {
                const tag part = CONTEXT_ask_work_part();
                const smd_general_prefs& p = *prefs;
                SMDUTL_set_display_seq_labels(part, p.display_seq_labels);
                SMDUTL_set_use_stds_flag(part, p.use_stds);
                SMDUTL_set_chk_stds_flag(part, p.chk_stds);
                SMDUTL_set_def_baf(part, p.baf);
                SMDUTL_set_def_matl_type(part, p.matl_type);
                SMDUTL_set_def_thickness(part, p.thickness);
                SMDUTL_set_def_line_color(part, p.line_color);
                SMDUTL_set_def_enforce_cre_state(part, p.enforce_cre_state);
                SMDUTL_set_def_radius_type(part, p.radius_type);
                SMDUTL_set_def_angle_type(part, p.angle_type);
                SMDUTL_set_def_baf_option(part, p.baf_option);
                SMDUTL_set_def_thickness_type(part, p.thickness_type);
                SMDUTL_set_def_use_global_angle(part, p.use_global_angle);
                SMDUTL_set_def_use_global_radius(part, p.use_global_radius);
                SMDUTL_set_def_use_global_thickness(part, p.use_global_thickness);
                SMDUTL_set_use_global_baf(part, p.use_global_baf);
                SMDUTL_set_def_global_radius(part, p.global_radius);
                SMDUTL_set_def_global_angle(part, p.global_angle);
                return 0;
            });
        });
}

// The flat-pattern preferences make no check and arm no frame of their own:
// a host error goes to the caller's frame.
KXAPI int KX_SMD_ask_fp_prefs(smd_fp_prefs** prefs) {
    // No require_module here or in KX_SMD_set_fp_prefs, so the flat-pattern preferences can be
    // read and set while the module is off.
    return kx::frame(kx::bare, [&] {
        if (!prefs) return kx::param(1);
        const tag part = CONTEXT_ask_work_part();
        auto* p = static_cast<smd_fp_prefs*>(SM_alloc(sizeof(smd_fp_prefs)));
        std::memset(p, 0, sizeof *p);
        *prefs = p;
        char* name = SMDUTL_ask_def_fp_name(part);
        // The record gets its own copy of the name and the host's string is freed at once. The
        // name is thus a separate block from the record and is not freed along with it.
        p->name = SM_string_copy(name);
        SM_free(name);
        p->layer = SMDUTL_ask_def_fp_layer(part);
        p->location = SMDUTL_ask_def_fp_location(part);
        p->curve_set = SMDUTL_ask_def_fp_curve_set(part);
        // The yes/no preferences pass through flag() and come out as 0 or 1; layer, tolerances and
        // the other values are stored as the host gives them.
        p->tangent_lines = flag(SMDUTL_out_fp_tangent_lines(part));
        p->center_lines = flag(SMDUTL_output_fp_center_lines(part));
        p->formblk_lines = flag(SMDUTL_output_fp_formblk_lines(part));
        p->contour_lines = flag(SMDUTL_output_fp_contour_lines(part));
        p->auto_update = flag(SMDUTL_ask_def_fp_auto_update(part));
        p->chord_tol = SMDUTL_ask_def_fp_chord_tol(part);
        p->angle_tol = SMDUTL_ask_def_fp_angle_tol(part);
        p->constraint = SMDUTL_ask_def_fp_constraint(part);
        p->mult_fp = flag(SMDUTL_ask_def_fp_mult_fp(part));
        p->grid_size = SMDUTL_ask_def_fp_grid_size(part);
        p->use_baf = flag(SMDUTL_ask_fp_use_baf(part));
        return 0;
    });
}

KXAPI int KX_SMD_set_fp_prefs(const smd_fp_prefs* prefs) {
    return kx::frame(kx::bare, [&] {
        // Refused before any field is stored, so that no host error can
        // leave half a record set.
        if (!prefs || host::smdutl::fp_prefs_problem(prefs->angle_tol, prefs->chord_tol, prefs->grid_size,
                                                     prefs->location, prefs->name))
            return kx::param(1);
        const tag part = CONTEXT_ask_work_part();
        // Tested after the values, so a bad record is reported as parameter 1 even without a work
        // part. The cast keeps every return of the lambda an int, which its deduced return type
        // needs.
        if (part == NULL_TAG) return static_cast<int>(kx::kPartNotLoaded);
        const smd_fp_prefs& p = *prefs;
        // The setters run one after another with no undo bracket in this function, so a new field
        // that the host can refuse belongs in the check above as well.
        SMDUTL_set_def_fp_name(part, p.name);
        SMDUTL_set_def_fp_layer(part, p.layer);
        SMDUTL_set_def_fp_location(part, p.location);
        SMDUTL_set_def_fp_curve_set(part, p.curve_set);
        SMDUTL_set_def_fp_tang_lines(part, p.tangent_lines);
        SMDUTL_set_def_fp_centlines(part, p.center_lines);
        SMDUTL_set_def_fp_formblk_lines(part, p.formblk_lines);
        SMDUTL_set_def_fp_contour_lines(part, p.contour_lines);
        SMDUTL_set_def_fp_auto_update(part, p.auto_update);
        SMDUTL_set_def_fp_chord_tol(part, p.chord_tol);
        SMDUTL_set_def_fp_angle_tol(part, p.angle_tol);
        SMDUTL_set_def_fp_constraint(part, p.constraint);
        SMDUTL_set_def_fp_mult_fp(part, p.mult_fp);
        SMDUTL_set_def_fp_grid_size(part, p.grid_size);
        SMDUTL_set_fp_use_baf(part, p.use_baf);
        return 0;
    });
}
