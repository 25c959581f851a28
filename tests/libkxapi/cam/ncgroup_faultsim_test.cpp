// Groups under fault simulation: a host error at each host call of a story
// that creates groups, places, lists and walks them must leave a clean
// status, no armed frame, no leaked block, no mark of the library and,
// where a call failed, the model (the members and parents of every group)
// as before it.
#include <gtest/gtest.h>

#include "host/apps/machining/cam.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_ncgroup.h"
#include "libkxapi/cam/cam_kx_utils.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

void ncg_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("ncgroup_story.prt"));
}

// The caller's routine of the walk: counts the members and prunes the rest
// of a group at the fourth member met (the first of a subgroup).
struct NcgWalk {
    int seen = 0;
};
logical ncg_walk_routine(tag, void* data) {
    auto* w = static_cast<NcgWalk*>(data);
    return ++w->seen != 4 ? 1 : 0;
}

int ncg_story() {
    FAULTSIM_STEP(KX_CAM_init_session());
    tag root = NULL_TAG, method_root = NULL_TAG;
    FAULTSIM_STEP(kx::frame([&] {
        void* setup = TAG_ask_pointer_of_tag(SETUP_ask_current_setup());
        root = OM_ask_object_tag(SETUP_ask_root(setup, CAM_VIEW_PROGRAM));
        method_root = OM_ask_object_tag(SETUP_ask_root(setup, CAM_VIEW_METHOD));
    }));
    tag prog = NULL_TAG, sub = NULL_TAG, meth = NULL_TAG, geom = NULL_TAG;
    FAULTSIM_STEP(KX_NCPROG_create("mill_planar", "PROGRAM", &prog));
    FAULTSIM_STEP(KX_NCPROG_create("mill_planar", "PROGRAM", &sub));
    FAULTSIM_STEP(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &meth));
    FAULTSIM_STEP(KX_NCGEOM_create("mill_planar", "MCS", &geom));
    tag op1 = NULL_TAG, op2 = NULL_TAG;
    for (tag* op : {&op1, &op2})
        FAULTSIM_STEP(kx::frame([&] {
            return kx::undo_bracket(kx::cam::mark("KX_NCGROUP_story_create"),
                                    [&] { *op = kx::cam::create_object_from_template("mill_planar", "PLANAR_MILL", 1); });
        }));
    logical answer = 0;
    KX_NCGROUP_accept_detail_t detail{};
    FAULTSIM_STEP(KX_NCGROUP_can_accept_member(prog, sub, &answer, &detail));
    FAULTSIM_STEP(KX_NCGROUP_accept_member(root, prog));
    FAULTSIM_STEP(KX_NCGROUP_accept_member(prog, sub));
    FAULTSIM_STEP(KX_NCGROUP_accept_member(sub, op1));
    FAULTSIM_STEP(KX_NCGROUP_insert_member(sub, op2, op1, 0));
    FAULTSIM_STEP(KX_NCGROUP_insert_member(prog, op1, sub, 1));
    FAULTSIM_STEP(KX_NCGROUP_accept_member(method_root, meth));
    FAULTSIM_STEP(KX_NCGROUP_accept_member(meth, op1));
    FAULTSIM_STEP(KX_NCGROUP_is_group(sub, &answer));
    tag found = NULL_TAG;
    FAULTSIM_STEP(KX_NCGROUP_ask_object_of_name(root, "PROGRAM_1", &found));
    FAULTSIM_STEP(KX_NCGROUP_ask_root_of_object(sub, &found));
    int count = 0;
    tag* members = nullptr;
    FAULTSIM_STEP(KX_NCGROUP_ask_member_list(prog, &count, &members));
    KX_free(members);
    int index = -1;
    FAULTSIM_STEP(KX_NCGROUP_is_a_member(prog, op1, &answer, &index));
    FAULTSIM_STEP(KX_NCGROUP_ask_member_in_list(prog, 1, &found));
    NcgWalk walk;
    return faultsim::step("KX_NCGROUP_cycle_members",
                          [&] { return KX_NCGROUP_cycle_members(root, ncg_walk_routine, &walk); });
}

TEST(NcgroupFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_ncgroup_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"manufacturing groups", ncg_story, ncg_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
