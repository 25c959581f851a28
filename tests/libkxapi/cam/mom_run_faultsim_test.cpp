// The post run under fault simulation: a story that makes a post of the
// sample milling post, lays a short path (a rapid, a tool change, two
// linear moves) into an operation, posts it, ends the program and deletes
// the post. A host error at any host call must leave a clean status, no
// armed frame and no leaked block; and no post or interpreter outlives the
// story.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/mom_post.h"
#include "host/apps/machining/mom_post_run.h"
#include "host/base/services/error.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"
#include "kx_core.h"
#include "kx_mom.h"
#include "kx_oper.h"
#include "kx_path.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

void run_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("run_story.prt"));
}

// A host routine as a step: the code it raised is its status.
template <class F>
int run_story_host_step(const char* name, F&& f) {
    return faultsim::step(name, [&] { return host::caught(f); });
}

int run_story_steps(void*& mom, TCL_interp_t*& interp) {
    FAULTSIM_STEP(KX_CAM_init_session());
    tag op_tag = NULL_TAG;
    FAULTSIM_STEP(KX_OPER_create("mill_planar", "PLANAR_MILL", &op_tag));
    void* op = nullptr;
    if (int st = run_story_host_step("TAG_ask_pointer_of_tag", [&] { op = TAG_ask_pointer_of_tag(op_tag); })) return st;
    linear_motion_record m{};
    m.vector_a[0] = 12.5;
    m.vector_a[2] = 20;
    m.vector_b[2] = 1;
    m.number1 = 1;  // rapid
    FAULTSIM_STEP(KX_PATH_create_linear_motion(op, &m));
    tool_change_record tool{};
    tool.value1 = 10;
    tool.number1 = 4;
    FAULTSIM_STEP(KX_PATH_create_tool_change(op, &tool, nullptr));
    m.number1 = 2;  // cut
    m.value = 320.25;
    m.vector_a[2] = -2.5;
    FAULTSIM_STEP(KX_PATH_create_linear_motion(op, &m));
    m.vector_a[1] = 7.125;
    FAULTSIM_STEP(KX_PATH_create_linear_motion(op, &m));
    FAULTSIM_STEP(KX_MOM_POST_create("MILL_3_AXIS", "run_story.nc", KX_MOM_UNITS_MM, &mom));
    interp = host::cam::mom::post_parts(host::Call("run story", nullptr), mom).interp;
    if (int st = run_story_host_step("MOM_POST_run_path", [&] { MOM_POST_run_path(mom, op); })) return st;
    if (int st = run_story_host_step("MOM_POST_end_program", [&] { MOM_POST_end_program(mom); })) return st;
    const int deleted = faultsim::step("KX_MOM_POST_delete", [&] { return KX_MOM_POST_delete(mom); });
    if (deleted == 0) mom = nullptr;
    return deleted;
}

// The story, then the post the story could not delete deleted as its
// caller would; a post or interpreter left over stops the run.
int run_story() {
    void* mom = nullptr;
    TCL_interp_t* interp = nullptr;
    const int st = run_story_steps(mom, interp);
    if (mom && MOM_is_post(mom)) MOM_delete(mom);
    if (MOM_ask_live_count() != 0 || (interp && TCL_is_interp(interp))) {
        std::fprintf(stderr, "a post or its interpreter outlived the story\n");
        std::abort();
    }
    return st;
}

TEST(MomRunFaultSimulation, EveryRunEndsCleanAndNoPostOrInterpreterIsLeft) {
    kxtest::ScratchCwd files("kx_mom_run_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"post run", run_story, run_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
