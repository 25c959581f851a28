// Parameter objects under fault simulation: a story that builds a method
// group above an operation, sets and reads values of every type, copies,
// renames, re-initialises, checks and generates. A host error at any host
// call must leave a clean status, no armed frame, no mark of the library,
// no object in its check state and, where a call failed, the model as
// before.
#include <gtest/gtest.h>

#include "host/apps/machining/cam_params.h"
#include "host/control/machining.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_ncgroup.h"
#include "kx_oper.h"
#include "kx_param.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

void prm_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("param_story.prt"));
}

int prm_story() {
    FAULTSIM_STEP(KX_CAM_init_session());
    tag method = NULL_TAG, op = NULL_TAG, other = NULL_TAG, copy = NULL_TAG;
    FAULTSIM_STEP(KX_NCMTHD_create("mill_planar", "MILL_ROUGH", &method));
    FAULTSIM_STEP(KX_OPER_create("mill_planar", "PLANAR_MILL", &op));
    FAULTSIM_STEP(KX_OPER_create("mill_planar", "FACE_MILLING", &other));
    FAULTSIM_STEP(KX_NCGROUP_accept_member(method, op));
    FAULTSIM_STEP(KX_PARAM_set_double_value(method, 112, 2.75));
    FAULTSIM_STEP(KX_PARAM_set_int_value(op, 140, 2));
    FAULTSIM_STEP(KX_PARAM_set_logical_value(op, 126, 0));
    FAULTSIM_STEP(KX_PARAM_set_str_value(op, 132, "BRASS"));
    FAULTSIM_STEP(KX_PARAM_set_tag_value(op, 133, method));
    PARAM_cut_levels_t levels{};
    levels.count = 1;
    levels.depths[0] = 1.25;
    FAULTSIM_STEP(KX_PARAM_set_subobj_ptr_value(op, 127, &levels));
    FAULTSIM_STEP(KX_PARAM_ask_subobj_ptr_value(op, 127, &levels));
    double d = 0;
    FAULTSIM_STEP(KX_PARAM_ask_double_value(op, 112, &d));
    int status = 0;
    FAULTSIM_STEP(KX_PARAM_ask_param_status(op, 112, &status));
    tag definer = NULL_TAG;
    FAULTSIM_STEP(KX_PARAM_ask_param_definer(op, 112, &definer));
    int count = 0;
    int* list = nullptr;
    FAULTSIM_STEP(KX_PARAM_ask_required_params(op, &count, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_PARAM_ask_inherited_params(op, &count, &list));
    KX_free(list);
    FAULTSIM_STEP(KX_PARAM_inherit_value(op, 127));
    FAULTSIM_STEP(KX_PARAM_duplicate(op, PARAM_COPY_ALONE, &copy));
    FAULTSIM_STEP(KX_PARAM_rename(copy, "COPIED"));
    FAULTSIM_STEP(KX_PARAM_reinit(copy, other));
    logical flag = 0;
    FAULTSIM_STEP(KX_PARAM_check(op, &flag));
    FAULTSIM_STEP(KX_PARAM_is_template(op, &flag));
    FAULTSIM_STEP(KX_PARAM_is_load_with_parent(op, &flag));
    FAULTSIM_STEP(KX_PARAM_is_same_class(op, other, &flag));
    FAULTSIM_STEP(KX_PARAM_is_inherited(op, 112, &flag));
    KX_PARAM_attributes_t att{};
    FAULTSIM_STEP(KX_PARAM_ask_param_attributes(112, &att));
    int i = 0;
    FAULTSIM_STEP(KX_PARAM_ask_int_value(op, 140, &i));
    FAULTSIM_STEP(KX_PARAM_ask_logical_value(op, 126, &flag));
    char text[KX_PARAM_STRING_SIZE] = "";
    FAULTSIM_STEP(KX_PARAM_ask_str_value(op, 132, text));
    tag value = NULL_TAG;
    FAULTSIM_STEP(KX_PARAM_ask_tag_value(op, 133, &value));
    // A user-defined operation of the fixture library, generated.
    tag udop = NULL_TAG;
    FAULTSIM_STEP(KX_OPER_create("user_defined", "USER_DEFINED", &udop));
    FAULTSIM_STEP(KX_PARAM_set_str_value(udop, 144, KX_TEST_CAM_UDOP));
    FAULTSIM_STEP(KX_PARAM_generate(udop, &flag));
    return 0;
}

TEST(ParamFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_param_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"parameters", prm_story, prm_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
    EXPECT_EQ(PARAM_ask_checking_count(), 0);
}

}  // namespace
