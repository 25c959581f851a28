// A manufacturing session under fault simulation: a host error at each
// host call of the story must leave a clean status, no armed frame, no
// leaked block, no mark of the library and, where a call failed, the model
// (session, preferences, OPT table, setup) and the caller's output as
// before it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

#define STEP FAULTSIM_STEP

constexpr const char* kTable =
    "TYPE mill\n"
    "  TEMPLATE OPR_c ROUGH\n"
    "    MAKES MMCOP_c\n"
    "    REAL depth_per_cut 2.5\n"
    "  END\n"
    "  TEMPLATE NCTASK_c PROGRAM\n"
    "  END\n"
    "END\n";

void part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("cam_story.prt"));
}

// A failed query leaves the caller's output alone or cleared: a pointer
// that still names the sentinel after a failure it was given stops the
// process, which the simulation reports (a list made and lost).
int names_of(const char* call, int (*ask)(int*, char***)) {
    int n = 0;
    char** names = nullptr;
    const int st = faultsim::step(call, [&] { return ask(&n, &names); });
    if (st != 0 && (n != 0 || names != nullptr)) std::abort();
    KX_free_string_array(n, names);
    return st;
}

int session() {
    STEP(KX_CAM_init_session());
    logical initialized = 0;
    STEP(KX_CAM_is_session_initialized(&initialized));
    KX_CAM_preferences prefs{};
    STEP(KX_CAM_ask_cam_preferences(&prefs));
    prefs.blank_geom_color = prefs.blank_geom_color % 216 + 1;
    prefs.rcs_origin[0] = 12.5;
    prefs.toolpath_only = !prefs.toolpath_only;
    STEP(KX_CAM_set_cam_preferences(&prefs));
    STEP(KX_CAM_reinit_session("cam_general"));
    KX_CAM_handle_t handle = nullptr;
    STEP(KX_CAM_ask_cutter_db_object(&handle));
    STEP(KX_CAM_ask_mach_tool_db_object(&handle));
    STEP(KX_CAM_ask_tool_matl_db_object(&handle));
    STEP(KX_CAM_ask_blank_matl_db_object(&handle));
    STEP(KX_CAM_ask_f_s_db_object(&handle));
    STEP(KX_CAM_ask_opt_template_object(&handle));
    char* text = nullptr;
    STEP(KX_CAM_ask_post_template_name(&text));
    STEP(KX_CAM_ask_doc_template_name(&text));
    STEP(KX_CAM_ask_config_file(&text));
    STEP(KX_CAM_reinit_opt(kTable));
    STEP(KX_CAM_opt_add_type("more/wire.opt"));
    if (int st = names_of("KX_CAM_opt_ask_types", KX_CAM_opt_ask_types)) return st;
    int n = 0;
    char** names = nullptr;
    STEP(KX_CAM_opt_ask_subtypes("mill", 1, &n, &names));
    KX_free_string_array(n, names);
    tag template_object = NULL_TAG;
    STEP(KX_CAM_opt_ask_object(1, "mill", "ROUGH", &template_object));
    STEP(KX_CAM_is_tag_a_tag(template_object) ? 0 : 1);
    // An operation made from the template, as the creators make one.
    tag made = NULL_TAG;
    STEP(kx::frame([&] {
        return kx::undo_bracket(kx::cam::mark("KX_CAM_story_create"),
                                [&] { made = kx::cam::create_object_from_template("mill", "ROUGH", 1); });
    }));
    if (int st = names_of("KX_CAM_opt_ask_post_names", KX_CAM_opt_ask_post_names)) return st;
    if (int st = names_of("KX_CAM_opt_ask_clsf_names", KX_CAM_opt_ask_clsf_names)) return st;
    return names_of("KX_CAM_opt_ask_doc_names", KX_CAM_opt_ask_doc_names);
}

TEST(CamFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_cam_story_");
    std::filesystem::create_directory("more");
    std::ofstream("more/wire.opt") << "TYPE wire_edm\n  TEMPLATE OPR_c WIRE_ROUGH\n    MAKES WEMCOP_c\n  END\nEND\n";
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"manufacturing session", session, part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
