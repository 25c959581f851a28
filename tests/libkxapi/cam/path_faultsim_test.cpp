// Tool-path events under fault simulation: every builder once, with and
// without a command text, on an operation of a part with a CAM session,
// without KX_initialize. A host error at each host call of the story must
// leave a clean status, no armed frame, no leaked block (a block or event
// of a failed call freed), no mark and the path as it was.
#include <gtest/gtest.h>

#include "host/apps/machining/cam.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"
#include "kx_path.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace kxpath_story {

#define PATH_STEP FAULTSIM_STEP

tool_path_id g_path = nullptr;

// A part with a session and an operation, made through the host's routines.
void operation() {
    kxtest::fresh_process();
    CONTEXT_set_work_part(host::parts::create("path_story.prt"));
    CAM_session_init();
    void* opt = CAM_session_ask_opt(CAM_session_ask_current());
    const unsigned int t = OPT_ask_template(opt, "mill_planar", "PLANAR_MILL", OM_ask_class_of_name("OPR_c"));
    g_path = PARAM_create_object(TAG_ask_pointer_of_tag(t), "OP1");
}

int events() {
    const tool_path_id p = g_path;
    tool_change_record change{};
    change.value1 = 10.0;
    change.number1 = 3;
    change.selector = 2;
    change.flag1 = 1;
    spindle_on_record spindle{};
    spindle.value1 = 3000.0;
    spindle.mode1 = 1;
    rotate_record rotation{};
    rotation.value = 90.0;
    rotation.mode1 = 2;
    flush_record flushing{};
    flushing.mode2 = 1;
    cutcom_record comp{};
    comp.mode1 = 1;
    comp.number1 = 4;
    linear_motion_record line{};
    line.vector_a[0] = 5.0;
    line.vector_b[2] = 1.0;
    line.value = 400.0;
    line.number1 = 2;
    circular_motion_record arc{};
    arc.vector_a[1] = 5.0;
    arc.vector_b[2] = 1.0;
    arc.vector_d[2] = 1.0;
    arc.value1 = 5.0;
    arc.value3 = 400.0;
    arc.number1 = 2;

    PATH_STEP(KX_PATH_init_tool_path());
    PATH_STEP(KX_PATH_create_text(p, "STORY"));
    PATH_STEP(KX_PATH_create_pprint(p, "PPRINT"));
    PATH_STEP(KX_PATH_create_opmessage(p, "LOAD TOOL"));
    PATH_STEP(KX_PATH_create_spindle_off(p, "M5"));
    PATH_STEP(KX_PATH_create_coolant_off(p, nullptr));
    PATH_STEP(KX_PATH_create_op_stop(p, "M1"));
    PATH_STEP(KX_PATH_create_stop(p, nullptr));
    PATH_STEP(KX_PATH_create_thread_wire(p, "THREAD"));
    PATH_STEP(KX_PATH_create_cut_wire(p, nullptr));
    PATH_STEP(KX_PATH_create_wire_guides(p, "GUIDES"));
    PATH_STEP(KX_PATH_create_origin(p, 1.0, 2.0, 3.0, nullptr));
    PATH_STEP(KX_PATH_create_seqno(p, 1, 10, 5, 0, "N10"));
    PATH_STEP(KX_PATH_create_set_mode(p, 1, 2, 0, 3, 6, nullptr));
    PATH_STEP(KX_PATH_create_select_head(p, 2, "HEAD 2"));
    PATH_STEP(KX_PATH_create_coolant_on(p, 1, nullptr));
    PATH_STEP(KX_PATH_create_op_skip(p, 0, "/"));
    PATH_STEP(KX_PATH_create_op_skip(p, 1, nullptr));
    PATH_STEP(KX_PATH_create_dwell(p, 1.5, 0, "G4"));
    PATH_STEP(KX_PATH_create_auxfun(p, 8, nullptr));
    PATH_STEP(KX_PATH_create_prefun(p, 90, "G90"));
    PATH_STEP(KX_PATH_create_clamp(p, 1, 2, nullptr));
    PATH_STEP(KX_PATH_create_tool_length_comp(p, 4, "G43"));
    PATH_STEP(KX_PATH_create_tool_preselect(p, 5, nullptr));
    PATH_STEP(KX_PATH_create_flush_tank(p, 1, "FLUSH"));
    PATH_STEP(KX_PATH_create_power(p, 2.5, nullptr));
    PATH_STEP(KX_PATH_create_fedrat(p, 250.0, "F250"));
    PATH_STEP(KX_PATH_create_wire_angle(p, 1.5, 2.5, 1, nullptr));
    PATH_STEP(KX_PATH_create_wire_cutcom(p, 2, 3, 1, 0, "G41"));
    PATH_STEP(KX_PATH_create_tool_change(p, &change, "T3 M6"));
    PATH_STEP(KX_PATH_create_spindle_on(p, &spindle, nullptr));
    PATH_STEP(KX_PATH_create_rotate(p, &rotation, "ROT"));
    PATH_STEP(KX_PATH_create_flush(p, &flushing, nullptr));
    PATH_STEP(KX_PATH_create_cutcom(p, &comp, "G42"));
    PATH_STEP(KX_PATH_create_linear_motion(p, &line));
    PATH_STEP(KX_PATH_create_circular_motion(p, &arc));
    PATH_STEP(KX_PATH_end_tool_path());
    return 0;
}

TEST(PathEventsFaultSimulation, EveryRunEndsCleanAndFailedBuildersLeaveNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"tool-path events", events, operation});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace kxpath_story
