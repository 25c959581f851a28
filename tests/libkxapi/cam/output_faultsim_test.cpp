// Output of the setup under fault simulation: a story that writes the
// pocketed plate's program (its drill out of date: generated first), its
// CLSF in inches and its shop document. A host error at any host call must
// leave a clean status, no armed frame, no leaked block, the model (paths,
// output states, undo marks) as before a call that failed, no file left
// half written and no post object alive.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/mom_post.h"
#include "host/store/parts/parts.h"
#include "kx_setup.h"
#include "kxapi.h"
#include "tests/libkxapi/cam/pocket_fixture.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

void output_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("output_story.prt"));
    KX_CAM_init_session();
    const camtest::PocketModel m = camtest::make_pocket_model();
    tag setup = NULL_TAG, root = NULL_TAG;
    KX_SETUP_ask_setup(&setup);
    KX_SETUP_ask_program_root(setup, &root);
    KX_NCGROUP_accept_member(root, m.mill);
    KX_NCGROUP_accept_member(root, m.drill);
    logical generated = 0;
    KX_PARAM_generate(m.mill, &generated);
    KX_PARAM_generate(m.drill, &generated);
    KX_PARAM_set_double_value(m.drill, 128, 0.75);  // out of date: the program generates it
}

// No partial file and no post object may outlive a step.
void output_story_clean() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().extension() == ".partial") {
            std::fprintf(stderr, "%s was left behind\n", entry.path().c_str());
            std::abort();
        }
    if (MOM_ask_live_count() != 0) {
        std::fprintf(stderr, "a post object outlived the output\n");
        std::abort();
    }
}

int output_story() {
    int st = faultsim::step("KX_SETUP_generate_program",
                            [] { return KX_SETUP_generate_program("", "MILL_3_AXIS", "story.nc", "", 0); });
    output_story_clean();
    if (st != 0) return st;
    st = faultsim::step("KX_SETUP_generate_clsf",
                        [] { return KX_SETUP_generate_clsf("", "CLSF_STANDARD", "story.cls", "INCH", 1); });
    output_story_clean();
    if (st != 0) return st;
    st = faultsim::step("KX_SHOPDOC_generate_doc",
                        [] { return KX_SHOPDOC_generate_doc("OPERATION_LIST", "story.html", 0); });
    output_story_clean();
    return st;
}

TEST(OutputFaultSimulation, EveryRunEndsCleanAndFailedOutputsChangeNothing) {
    kxtest::ScratchCwd files("kx_output_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"output", output_story, output_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(OutputFaultSimulation, TheStoryWritesAllThreeFiles) {
    kxtest::ScratchCwd files("kx_output_clean_");
    output_story_part();
    ASSERT_EQ(output_story(), 0);
    EXPECT_TRUE(std::filesystem::exists("story.nc"));
    EXPECT_TRUE(std::filesystem::exists("story.cls"));
    EXPECT_TRUE(std::filesystem::exists("story.html"));
}

}  // namespace
