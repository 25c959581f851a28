// Motion functions under fault simulation: a story that starts the motion
// module in an analysis part holding a driven hinge, edits and asks the
// solver parameters and the driver's step size, solves, asks results of
// every kind, steps an articulation run both ways, ends it, finds the
// static equilibrium and writes the results file. A host error at any
// host call must leave a clean status, no armed frame, no leaked block
// (the component names included) and the flags as before the failed call:
// the story checks the flags itself and stops the process when one moved.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/apps/analysis/sf.h"
#include "host/store/parts/parts.h"
#include "kx_curve.h"
#include "kx_mech.h"
#include "kx_modl.h"
#include "kx_motion.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag g_motion_link = NULL_TAG;
tag g_motion_joint = NULL_TAG;

// A flag that a failed call moved is a fault the simulation reports as a
// stopped process.
void flag_must_be(bool holds) {
    if (!holds) std::abort();
}

logical motion_flag_now() {
    logical flag = 0;
    KX_MOTION_is_initialized(&flag);
    return flag;
}

void motion_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("motion_story.prt");
    CONTEXT_set_work_part(part);
    host::analysis::create_master(part, "");
    KX_SF_set_tessaly_part(part);
    double corner[3] = {30, 10, 0};
    const char* edges[3] = {"60", "15", "25"};
    tag feature = NULL_TAG, body = NULL_TAG, mech = NULL_TAG, driver = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    uc6001("STORY", &mech);
    uc6031("ARM", 1, &body, &g_motion_link);
    double p[3] = {20, 30, 40}, q[3] = {21, 32, 43};
    tag points[2] = {NULL_TAG, NULL_TAG};
    KX_CURVE_create_point(p, &points[0]);
    KX_CURVE_create_point(q, &points[1]);
    uc6011(4, "HINGE", 0, g_motion_link, NULL_TAG, points[0], points[1], p, q, &g_motion_joint);
    uc6091(2, g_motion_joint, 1, 90.0, "", 0, 0, &driver);
}

// The same with the mechanism's settings once set (to their defaults) and
// the module left started: an edit that fails puts back values the host
// holds as set (the settings of a mechanism never edited are the host's
// defaults, not a record of their own to go back to).
void motion_story_part_with_settings() {
    motion_story_part();
    KX_MOTION_initialize();
    KX_MOTION_solver_parameters_record defaults{};
    KX_MOTION_init_solver_parameters_struct(&defaults);
    KX_MOTION_edit_solver_parameters(&defaults);
    KX_MOTION_terminate();
}

// Starting the module from a fresh process (the host's mechanism module
// started on the way).
int motion_start_story() {
    if (int st = faultsim::step("KX_MOTION_initialize", [] { return KX_MOTION_initialize(); })) {
        flag_must_be(motion_flag_now() == 0);
        return st;
    }
    return 0;
}

int motion_story() {
    if (int st = faultsim::step("KX_MOTION_initialize", [] { return KX_MOTION_initialize(); })) {
        flag_must_be(motion_flag_now() == 0);
        return st;
    }
    KX_MOTION_solver_parameters_record rec{};
    FAULTSIM_STEP(KX_MOTION_init_solver_parameters_struct(&rec));
    rec.real_setting_1 = 0.2;
    rec.integer_setting_2 = 30;
    FAULTSIM_STEP(KX_MOTION_edit_solver_parameters(&rec));
    FAULTSIM_STEP(KX_MOTION_ask_solver_parameters(&rec));
    FAULTSIM_STEP(KX_MOTION_edit_artic_step_size(g_motion_joint, 4.5));
    double step = 0;
    FAULTSIM_STEP(KX_MOTION_ask_artic_step_size(g_motion_joint, &step));
    int steps = 3;
    FAULTSIM_STEP(KX_MOTION_solve_model(0.5, &steps));
    int count = 0;
    double* values = nullptr;
    FAULTSIM_STEP(KX_MOTION_ask_trans_displacement_results(g_motion_link, 1, 0, &count, &values));
    KX_free(values);
    values = nullptr;
    FAULTSIM_STEP(KX_MOTION_ask_rot_displacement_results(g_motion_link, 2, 2, &count, &values));
    KX_free(values);
    values = nullptr;
    FAULTSIM_STEP(KX_MOTION_ask_velocity_results(g_motion_link, 1, 0, 0, &count, &values));
    KX_free(values);
    values = nullptr;
    FAULTSIM_STEP(KX_MOTION_ask_acceleration_results(g_motion_link, 0, 3, 0, &count, &values));
    KX_free(values);
    values = nullptr;
    FAULTSIM_STEP(KX_MOTION_ask_force_results(g_motion_joint, 0, 0, &count, &values));
    KX_free(values);
    values = nullptr;
    FAULTSIM_STEP(KX_MOTION_ask_torque_results(g_motion_joint, 0, 0, &count, &values));
    KX_free(values);
    FAULTSIM_STEP(KX_MOTION_init_articulation());
    // One step a call: a step that fails moves nothing and counts itself,
    // the steps before it (which moved the mechanism) stay.
    int taken = 0;
    for (int direction : {1, 1, -1}) {
        const int before = taken;
        if (int st = faultsim::step("KX_MOTION_step_articulation",
                                    [&] { return KX_MOTION_step_articulation(direction, &taken); })) {
            flag_must_be(taken == before || taken == before + 1);
            return st;
        }
    }
    if (int st =
            faultsim::step("KX_MOTION_terminate_articulation", [] { return KX_MOTION_terminate_articulation(); })) {
        // The run is still on: stepping is still allowed.
        int again = 0;
        flag_must_be(KX_MOTION_step_articulation(1, &again) != KX_MOTION_ERR_NO_ARTICULATION);
        return st;
    }
    FAULTSIM_STEP(KX_MOTION_calculate_static_equilibrium());
    FAULTSIM_STEP(KX_MOTION_export_adams_res_file("story.res"));
    return taken == 3 ? 0 : 1;
}

TEST(MotionFaultSimulation, EveryRunEndsCleanAndFlagsStayAsBefore) {
    const faultsim::Story stories[] = {
        {"motion_start", motion_start_story, motion_story_part},
        {"motion", motion_story, motion_story_part_with_settings},
    };
    for (const faultsim::Story& story : stories) {
        const faultsim::Report r = faultsim::simulate(story);
        EXPECT_EQ(r.problem, "") << story.name;
        EXPECT_GT(r.runs, 0u) << story.name;
        EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
    }
}

}  // namespace
