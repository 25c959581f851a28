// User-defined events under fault simulation: a story that appends events
// to an operation's start set and to a mill operation's set, reads and
// writes their parameters of each type, lists and deletes them. A host
// error at any host call must leave a clean status, no armed frame, no
// leaked block, no mark of the library and, where a call failed, the model
// as before.
#include <gtest/gtest.h>

#include <fstream>

#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_param.h"
#include "kx_ude.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// Prepares what the story relies on: an open interface, a work part and a small option file with
// one type and one operation template. The file is written under a relative name, so the scratch
// directory must already be current.
void ude_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("ude_story.prt"));
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the story loads it.
    std::ofstream("ude_story.opt") << "TYPE ude_story\n  TEMPLATE OPR_c PLAIN\n  END\nEND\n";
}

// The values read back are not compared; what counts is the status of each step and the state it
// leaves. Events go to set 0 of the plain operation and set 2 of the mill operation.
int ude_story() {
    FAULTSIM_STEP(KX_CAM_init_session());
    FAULTSIM_STEP(KX_CAM_opt_add_type("ude_story.opt"));
    tag op = NULL_TAG, mill = NULL_TAG;
    FAULTSIM_STEP(KX_OPER_create("ude_story", "PLAIN", &op));
    FAULTSIM_STEP(KX_OPER_create("mill_planar", "PLANAR_MILL", &mill));
    logical accept = 0;
    FAULTSIM_STEP(KX_PARAM_can_accept_ude_set(op, 0, &accept));
    FAULTSIM_STEP(KX_PARAM_can_accept_ude(mill, 2, "From", &accept));
    ude_handle clamp = nullptr, coolant = nullptr, go = nullptr;
    FAULTSIM_STEP(KX_PARAM_append_ude(op, 0, "Clamp_Axis", &clamp));
    FAULTSIM_STEP(KX_PARAM_append_ude(op, 0, "Coolant_On", &coolant));
    FAULTSIM_STEP(KX_PARAM_append_ude(mill, 2, "Goto", &go));
    char* name = nullptr;
    FAULTSIM_STEP(KX_UDE_ask_name(go, &name));
    // The caller owns the name, and freeing it at once keeps it from being counted as a leaked
    // block.
    KX_free(name);
    int count = 0;
    char** names = nullptr;
    FAULTSIM_STEP(KX_UDE_ask_params(go, &count, &names));
    // The array and its strings are freed together, which is why the count is handed over.
    KX_free_string_array(count, names);
    int type = 0;
    FAULTSIM_STEP(KX_UDE_ask_param_type(go, "tl_axis_flag", &type));
    logical flag = 0;
    FAULTSIM_STEP(KX_UDE_set_boolean(go, "tl_axis_flag", 1));
    FAULTSIM_STEP(KX_UDE_ask_boolean(go, "tl_axis_flag", &flag));
    FAULTSIM_STEP(KX_UDE_is_param_optional(coolant, "coolant_pressure", &flag));
    FAULTSIM_STEP(KX_UDE_set_param_toggle(coolant, "coolant_pressure", 1));
    FAULTSIM_STEP(KX_UDE_set_double(coolant, "coolant_pressure", 35.5));
    double d = 0;
    FAULTSIM_STEP(KX_UDE_ask_double(coolant, "coolant_pressure", &d));
    FAULTSIM_STEP(KX_UDE_set_string(coolant, "coolant_mode", "Mist"));
    char* text = nullptr;
    FAULTSIM_STEP(KX_UDE_ask_string(coolant, "coolant_mode", &text));
    KX_free(text);
    FAULTSIM_STEP(KX_UDE_set_integer(clamp, "clamp_count", 4));
    int i = 0;
    FAULTSIM_STEP(KX_UDE_ask_integer(clamp, "clamp_count", &i));
    FAULTSIM_STEP(KX_UDE_set_boolean(clamp, "clamp_on", 0));
    // The vector has unit length: 0.36 + 0.64 = 1.
    const double p[3] = {1.5, -2.5, 8}, v[3] = {0, 0.6, 0.8};
    double* xyz = nullptr;
    FAULTSIM_STEP(KX_UDE_set_point(clamp, "clamp_location", p));
    FAULTSIM_STEP(KX_UDE_ask_point(clamp, "clamp_location", &xyz));
    FAULTSIM_STEP(KX_UDE_set_vector(clamp, "clamp_direction", v));
    FAULTSIM_STEP(KX_UDE_ask_vector(clamp, "clamp_direction", &xyz));
    ude_handle* events = nullptr;
    FAULTSIM_STEP(KX_PARAM_ask_udes(op, 0, &count, &events));
    // Frees the list alone; the events stay, and the handle in clamp is used by the next step.
    KX_free(events);
    // One event is deleted by itself, so the coolant event is still there for the last step to
    // delete.
    FAULTSIM_STEP(KX_PARAM_delete_ude(op, 0, clamp));
    return faultsim::step("KX_PARAM_delete_all_udes", [&] { return KX_PARAM_delete_all_udes(op, 0); });
}

TEST(UdeFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_ude_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"user-defined events", ude_story, ude_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    // Without this, a simulation that ran nothing would have no faults to report and would pass.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
