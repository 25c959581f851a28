// The post object's questions under fault simulation: a story that makes a
// post over the sample post, asks each question of its machine, its
// definition file and the session's event definitions, and deletes it. A
// host error at any host call must leave a clean status, no armed frame and
// no leaked block.
#include <gtest/gtest.h>

#include <optional>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_ude_defs.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_mom.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// The interface has to be initialised before the story asks anything, since an uninitialised one
// refuses each question with 1105000. The part made here is the work part whose session and post
// the story then uses.
void mom_queries_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("mom_queries_story.prt"));
}

// The answers themselves are thrown away: one count, flag or text variable takes the result of
// many questions in turn, and only the statuses count. The values are checked by the table in
// mom_post_test.cpp.
int mom_queries_story() {
    FAULTSIM_STEP(KX_CAM_init_session());
    void* mom = nullptr;
    FAULTSIM_STEP(KX_MOM_POST_create("MILL_3_AXIS", "nc/story.nc", KX_MOM_UNITS_MM, &mom));
    // The session's event definitions, as a program reaches them from the
    // host.
    void* defs = nullptr;
    // These two calls go straight to the host, with no interface function around them to turn a
    // raised error into a status. raised_code does that here, and holds no value when nothing was
    // raised.
    const std::optional<int> code = host::control::raised_code(
        [&] { defs = CAM_session_ask_ude_defs(CAM_session_ask_current()); });
    // Ending with the raised code makes a fault in the direct host calls look like any other
    // failed step.
    if (code) return *code;

    int count = 0, number = 0, cursor = 0;
    int* ids = nullptr;
    logical flag = 0;
    char preload[KX_MOM_PRELOAD_SIZE];
    // Sized for the larger of the two answers: the tool angles fill three values, the transform
    // sixteen.
    double reals[16];
    const char* text = nullptr;
    FAULTSIM_STEP(KX_MOM_POST_ask_turret_ids(mom, &count, &ids));
    // The id array is the caller's block. It must be freed before the pocket ids reuse the
    // pointer, or the run would count it as leaked.
    KX_free(ids);
    FAULTSIM_STEP(KX_MOM_POST_is_turret_id_valid(mom, 1, &flag));
    FAULTSIM_STEP(KX_MOM_POST_is_pocket_id_valid(mom, 1, 12, &flag));
    FAULTSIM_STEP(KX_MOM_POST_ask_turret_hold_sys(mom, 1, &number));
    FAULTSIM_STEP(KX_MOM_POST_ask_turret_pkt_ids(mom, 1, &count, &ids));
    KX_free(ids);
    FAULTSIM_STEP(KX_MOM_POST_ask_pocket_hold_sys(mom, 1, 12, &number));
    FAULTSIM_STEP(KX_MOM_POST_ask_pocket_preload(mom, 1, 12, preload));
    FAULTSIM_STEP(KX_MOM_POST_ask_pkt_tool_angles(mom, 1, 3, reals));
    FAULTSIM_STEP(KX_MOM_POST_ask_pkt_tool_xforms(mom, 1, 3, reals));
    FAULTSIM_STEP(KX_MOM_POST_ask_pkt_tool_query(mom, 1, 12, &text));
    FAULTSIM_STEP(KX_MOM_POST_is_pocket_driven(mom, 1, 2, &flag));
    FAULTSIM_STEP(KX_MOM_POST_is_pocket_rotatable(mom, 1, 2, &flag));
    FAULTSIM_STEP(KX_MOM_POST_is_hold_sys_generic(mom, 1, 12, &flag));
    FAULTSIM_STEP(KX_MOM_POST_ask_end_of_line(mom, &text));
    FAULTSIM_STEP(KX_MOM_POST_ask_word_separator(mom, &text));
    FAULTSIM_STEP(KX_MOM_POST_ask_format_symbol(mom, "Coordinate", &text));
    FAULTSIM_STEP(KX_MOM_POST_ask_address_symbol(mom, "X", &text));
    FAULTSIM_STEP(KX_MOM_POST_ask_block_symbol(mom, "linear_move", &text));
    // A relative name, so the table is written under the story's scratch directory.
    FAULTSIM_STEP(KX_MOM_POST_print_symbol_table(mom, "story_symbols.def"));
    FAULTSIM_STEP(KX_MOM_POST_ask_out_file_dir(mom, &text));

    const char* const* names = nullptr;
    const int* categories = nullptr;
    const char* param = nullptr;
    char type = 0;
    const KX_MOM_ude_parm_data_t* data = nullptr;
    // From here on the questions take the event definitions as their handle instead of the post.
    FAULTSIM_STEP(KX_MOM_POST_ask_parents(defs, &text));
    FAULTSIM_STEP(KX_MOM_POST_ask_all_ude_names(defs, &names, &count));
    FAULTSIM_STEP(KX_MOM_POST_ask_postevent_name(defs, "Dwell", &text));
    FAULTSIM_STEP(KX_MOM_POST_ask_if_ude_exists(defs, "Dwell", &flag));
    FAULTSIM_STEP(KX_MOM_POST_ask_udes_by_ty_sty(defs, 212, 2, &names, &count));
    // The cursor goes in and out: it starts at 0 here and the call moves it on.
    FAULTSIM_STEP(KX_MOM_POST_ask_nxt_ude_cls_elm(defs, "Dwell", &cursor, &param, &type, &flag));
    FAULTSIM_STEP(KX_MOM_POST_ask_ude_parm_names(defs, "Dwell", &names, &count));
    FAULTSIM_STEP(KX_MOM_POST_ask_ude_parm_data(defs, "Dwell", "dwell_unit", &data));
    FAULTSIM_STEP(KX_MOM_POST_is_valid_ctgy(defs, 5, &flag));
    FAULTSIM_STEP(KX_MOM_POST_ask_ude_ctgys(defs, "Spindle_On", &count, &categories));
    // The delete is a step as well, and its status becomes the story's.
    return faultsim::step("KX_MOM_POST_delete", [&] { return KX_MOM_POST_delete(mom); });
}

TEST(MomQueriesFaultSimulation, EveryRunEndsClean) {
    kxtest::ScratchCwd files("kx_mom_queries_story_");
    const faultsim::Report r = faultsim::simulate(
        faultsim::Story{"post object questions", mom_queries_story, mom_queries_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    // With no runs at all there would be no faults to report either, so an empty simulation must
    // not pass.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
