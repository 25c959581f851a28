// Generation of tool paths under fault simulation: a story that generates
// a planar mill over a pocket's floor boundary (its part geometry the
// plate) and a peck-drilling cycle with a dwell through a plate's hole,
// then generates the mill again over the path it has. A host error at any
// host call must leave a clean status, no armed frame, no leaked block,
// no mark of the library and, where a call failed, the model (the paths
// included) as before.
#include <gtest/gtest.h>

#include <cmath>

#include "host/apps/machining/cam_path.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "kx_cambnd.h"
#include "kx_camgeom.h"
#include "kx_param.h"
#include "kxapi.h"
#include "tests/libkxapi/cam/pocket_fixture.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// What the story works on, made before it: the pocketed plate
// (pocket_fixture.h) with its planar mill and drilling operation.
struct GenStoryModel {
    tag mill = NULL_TAG;
    tag drill = NULL_TAG;
};
GenStoryModel g_gen_story;

void gen_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("generate_story.prt"));
    KX_CAM_init_session();
    const camtest::PocketModel m = camtest::make_pocket_model();
    g_gen_story.mill = m.mill;
    g_gen_story.drill = m.drill;
}

int gen_story() {
    const GenStoryModel& m = g_gen_story;
    if (m.mill == NULL_TAG || m.drill == NULL_TAG) return 1;
    logical generated = 0;
    FAULTSIM_STEP(KX_PARAM_generate(m.mill, &generated));
    if (generated != 1) return 1;
    FAULTSIM_STEP(KX_PARAM_generate(m.drill, &generated));
    if (generated != 1) return 1;
    return faultsim::step("KX_PARAM_generate", [&] { return KX_PARAM_generate(m.mill, &generated); });
}

TEST(GenerateFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_generate_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"generate", gen_story, gen_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

// The story's paths as a clean run leaves them: the mill's profile at the
// floor, the drill's three pecks and the dwell.
TEST(GenerateFaultSimulation, TheStoryMakesBothPaths) {
    kxtest::ScratchCwd files("kx_generate_clean_");
    gen_story_part();
    ASSERT_EQ(gen_story(), 0);
    EXPECT_GT(CAM_PATH_ask_event_count(g_gen_story.mill), 5);
    int n = 0;
    CAM_path_point_t* p = nullptr;
    CAM_PATH_ask_points(g_gen_story.drill, &n, &p);
    int cuts = 0;
    for (int i = 0; i < n; ++i) cuts += p[i].motion_type == CAM_MOTION_CUT;
    SM_free(p);
    EXPECT_EQ(cuts, 3);
    EXPECT_EQ(CAM_PATH_ask_event_count(g_gen_story.drill), n + 1);
}

}  // namespace
