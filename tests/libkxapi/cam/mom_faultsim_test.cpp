// The post-output object under fault simulation: a story that makes a post,
// sets and reads its values, whole arrays and associative elements, adds an
// extension command and deletes the post. A host error at any host call
// must leave a clean status, no armed frame and no leaked block; and
// whatever the run met, no post and no interpreter of a post outlives it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/apps/machining/cam_session.h"
#include "host/apps/machining/mom_post.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"
#include "kx_core.h"
#include "kx_mom.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

// The post's interpreter is handed out as Tcl's own handle: the story
// speaks to it with Tcl's C interface.
extern "C" int Tcl_EvalEx(Tcl_Interp* interp, const char* script, int bytes, int flags);
extern "C" const char* Tcl_GetStringResult(Tcl_Interp* interp);

namespace {

// The shipped templates, before the story's set replaces them.
std::string g_shipped_templates;

void mom_story_part() {
    kxtest::fresh_process();
    const std::filesystem::path set = std::filesystem::absolute("mom_story_set");
    std::filesystem::remove_all(set);
    std::filesystem::copy(g_shipped_templates, set);
    std::ofstream(set / "post_templates.dat")
        << "[STORY]\ndefinition=mill_3_axis.def\nmachine=mill_3_axis.mch\nevents=story.tcl\n";
    std::ofstream(set / "story.tcl") << "proc MOM_story {} { return [mom_story_echo 3] }\n";
    setenv("KX_CAM_TEMPLATE_DIR", set.c_str(), 1);
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("mom_story.prt"));
}

int story_echo(KX_MOM_xlator_param_t* param, char* result) {
    void* interp = nullptr;
    const int st = KX_MOM_ask_interp_from_param(param, &interp);
    std::snprintf(result, KX_MOM_RESULT_CHARS, "%d", st);
    return st;
}

// Evaluates the story's procedure in the post's interpreter: 0, or the
// status the extension routine answered.
int run_story_procedure(Tcl_Interp* interp) {
    if (Tcl_EvalEx(interp, "MOM_story", -1, 0) == 0) return 0;
    const int st = std::atoi(Tcl_GetStringResult(interp));
    return st != 0 ? st : 1;
}

int mom_story_steps(void*& mom, TCL_interp_t*& interp) {
    FAULTSIM_STEP(KX_CAM_init_session());
    FAULTSIM_STEP(KX_MOM_POST_create("STORY", "story.ptp", KX_MOM_UNITS_MM, &mom));
    interp = host::cam::mom::post_parts(host::Call("mom story", nullptr), mom).interp;
    FAULTSIM_STEP(KX_MOM_set_int(mom, "mom_tool_number", 12));
    FAULTSIM_STEP(KX_MOM_set_double(mom, "mom_feed", 250.5));
    FAULTSIM_STEP(KX_MOM_set_string(mom, "mom_path_name", "ROUGH"));
    const char* text = nullptr;
    FAULTSIM_STEP(KX_MOM_ask_string(mom, "mom_path_name", &text));
    FAULTSIM_STEP(KX_MOM_extend_xlator(mom, "mom_story_echo", story_echo));
    void* record[1] = {mom};
    void* found = nullptr;
    FAULTSIM_STEP(KX_MOM_ask_mom(record, &found));
    FAULTSIM_STEP(KX_MOM_ask_interp_from_param(record, &found));
    // The post's procedure calls the extension command: the host's command
    // trampoline, the library's and the caller's routine are walked. A
    // failure inside comes back as the Tcl error whose text is the status.
    FAULTSIM_STEP(run_story_procedure(static_cast<Tcl_Interp*>(found)));
    const int ints[3] = {1, -2, 3};
    int ints_back[3];
    FAULTSIM_STEP(KX_MOM_set_int_array(mom, "mom_i", 3, ints));
    FAULTSIM_STEP(KX_MOM_ask_int_array(mom, "mom_i", 3, ints_back));
    const double reals[2] = {0.1, 1e300};
    double reals_back[2];
    FAULTSIM_STEP(KX_MOM_set_double_array(mom, "mom_d", 2, reals));
    FAULTSIM_STEP(KX_MOM_ask_double_array(mom, "mom_d", 2, reals_back));
    const char* texts[2] = {"G0", "M30"};
    char* texts_back[2] = {nullptr, nullptr};
    const int st = faultsim::step("KX_MOM_set_string_array", [&] { return KX_MOM_set_string_array(mom, "mom_s", 2, texts); });
    if (st != 0) return st;
    const int asked =
        faultsim::step("KX_MOM_ask_string_array", [&] { return KX_MOM_ask_string_array(mom, "mom_s", 2, texts_back); });
    // Copies handed out before a failure are the caller's.
    for (char* t : texts_back) KX_free(t);
    if (asked != 0) return asked;
    FAULTSIM_STEP(KX_MOM_set_assoc_int_array(mom, "mom_tool", "number", -7));
    int i = 0;
    FAULTSIM_STEP(KX_MOM_ask_assoc_int_array(mom, "mom_tool", "number", &i));
    FAULTSIM_STEP(KX_MOM_set_assoc_double_array(mom, "mom_tool", "diameter", 12.5));
    double d = 0;
    FAULTSIM_STEP(KX_MOM_ask_assoc_double_array(mom, "mom_tool", "diameter", &d));
    FAULTSIM_STEP(KX_MOM_set_assoc_string_array(mom, "mom_tool", "name", "EM12"));
    char* name = nullptr;
    FAULTSIM_STEP(KX_MOM_ask_assoc_string_array(mom, "mom_tool", "name", &name));
    KX_free(name);
    const int deleted = faultsim::step("KX_MOM_POST_delete", [&] { return KX_MOM_POST_delete(mom); });
    if (deleted == 0) mom = nullptr;
    return deleted;
}

// The story, then the post the story could not delete deleted as its
// caller would; a post or interpreter left over stops the run.
int mom_story() {
    void* mom = nullptr;
    TCL_interp_t* interp = nullptr;
    const int st = mom_story_steps(mom, interp);
    if (mom && MOM_is_post(mom)) MOM_delete(mom);
    if (MOM_ask_live_count() != 0 || (interp && TCL_is_interp(interp))) {
        std::fprintf(stderr, "a post or its interpreter outlived the story\n");
        std::abort();
    }
    return st;
}

TEST(MomFaultSimulation, EveryRunEndsCleanAndNoPostOrInterpreterIsLeft) {
    g_shipped_templates = host::cam::template_directory();
    kxtest::ScratchCwd files("kx_mom_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"post-output object", mom_story, mom_story_part, files.path().string()});
    unsetenv("KX_CAM_TEMPLATE_DIR");
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
