// Operations under fault simulation: a story that creates an operation,
// places it, lays a path beside a block, asks its groups, states, type,
// mode, name and self-IPW flag, checks the path for gouges and deletes it,
// and calls the handle functions of the user exits (which arm no frame of
// their own: they are asked under a handler of the caller's, as a user
// routine runs under the frame of whoever called it). A host error at any
// host call must leave a clean status, no armed frame, no leaked block or
// scratch pool, no mark of the library and, where a call failed, the model
// as before.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_path.h"
#include "host/control/machining.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_ncgroup.h"
#include "kx_oper.h"
#include "kx_udop.h"
#include "kxapi.h"
#include "libkxapi/core/frame.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

void opr_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("oper_story.prt"));
}

std::jmp_buf g_opr_jump;

// A function without a frame of its own under the caller's handler: its
// status, or the code of a host error that jumped back. Nothing here has a
// destructor.
int opr_under_handler(int (*inquiry)()) {
    static volatile int handler = -1;
    if (setjmp(g_opr_jump) == 0) {
        handler = KX_ERROR_set_handler(g_opr_jump);
        const int st = inquiry();
        KX_ERROR_cancel_handler(handler);
        return st;
    }
    KX_ERROR_cancel_handler(handler);
    return KX_ERROR_ask_failure_code();
}

OPER_t* g_opr_handle = nullptr;
void* g_opr_param = nullptr;
void* g_opr_udop_param = nullptr;
UDOP_t* g_opr_udop = nullptr;

int opr_story() {
    FAULTSIM_STEP(KX_CAM_init_session());
    double corner[3] = {10, 20, 0};
    const char* edges[3] = {"100", "100", "20"};
    tag feature = NULL_TAG, body = NULL_TAG;
    FAULTSIM_STEP(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature));
    FAULTSIM_STEP(KX_MODL_ask_feat_body(feature, &body));
    tag op = NULL_TAG, prog = NULL_TAG;
    FAULTSIM_STEP(KX_OPER_create("mill_planar", "PLANAR_MILL", &op));
    FAULTSIM_STEP(KX_NCPROG_create("mill_planar", "PROGRAM", &prog));
    FAULTSIM_STEP(KX_NCGROUP_accept_member(prog, op));
    host::control::set_cam_param_real(op, "diameter", 10);
    host::control::set_cam_param_real(op, "part_tolerance", 0.25);
    host::control::set_oper_part_bodies(op, {body});
    FAULTSIM_STEP(kx::frame([&] {
        g_opr_handle = static_cast<OPER_t*>(TAG_ask_pointer_of_tag(op));
        return 0;
    }));
    for (double y : {40.0, 80.0}) {
        linear_motion_record r{};
        r.vector_a[0] = 114.74;  // 0.26 into the wall at x = 110
        r.vector_a[1] = y;
        r.vector_a[2] = 5;
        r.vector_b[2] = 1;
        r.value = 250;
        r.number1 = 2;
        FAULTSIM_STEP(KX_PATH_create_linear_motion(g_opr_handle, &r));
    }
    tag group = NULL_TAG;
    FAULTSIM_STEP(KX_OPER_ask_program_group(op, &group));
    FAULTSIM_STEP(KX_OPER_ask_method_group(op, &group));
    FAULTSIM_STEP(KX_OPER_ask_geom_group(op, &group));
    FAULTSIM_STEP(KX_OPER_ask_cutter_group(op, &group));
    operation_status status = 0x80u;
    FAULTSIM_STEP(KX_OPER_ask_status(op, &status));
    int value = 0;
    FAULTSIM_STEP(KX_OPER_ask_oper_type(op, &value));
    FAULTSIM_STEP(KX_OPER_ask_machining_mode(op, &value));
    char name[KX_OPER_NAME_SIZE] = "";
    FAULTSIM_STEP(KX_OPER_ask_name_from_tag(op, name));
    logical flag = 0;
    FAULTSIM_STEP(KX_OPER_has_self_ipw(op, &flag));
    FAULTSIM_STEP(KX_OPER_is_path_gouged(op, &flag));
    if (flag != 1) return 1;
    // The handle functions, as a user routine calls them.
    g_opr_param = host::control::make_exit_param(g_opr_handle, CAM_EXIT_OPERATION, op);
    g_opr_udop_param = host::control::make_exit_param(host::control::make_udop(op, 1), CAM_EXIT_USER_OPERATION, op);
    if (int st = faultsim::step("KX_OPER_ask_oper", [] {
            return opr_under_handler([] { return KX_OPER_ask_oper(g_opr_param, &g_opr_handle); });
        }))
        return st;
    if (int st = faultsim::step("KX_OPER_ask_name", [] {
            return opr_under_handler([] {
                static char n[KX_OPER_NAME_SIZE];
                return KX_OPER_ask_name(g_opr_handle, n);
            });
        }))
        return st;
    if (int st = faultsim::step("KX_OPER_ask_path", [] {
            return opr_under_handler([] {
                static tool_path_id path;
                return KX_OPER_ask_path(g_opr_handle, &path);
            });
        }))
        return st;
    if (int st = faultsim::step("KX_UDOP_ask_udop", [] {
            return opr_under_handler([] { return KX_UDOP_ask_udop(g_opr_udop_param, &g_opr_udop); });
        }))
        return st;
    if (int st = faultsim::step("KX_UDOP_ask_oper", [] {
            return opr_under_handler([] {
                static OPER_t* oper;
                return KX_UDOP_ask_oper(g_opr_udop, &oper);
            });
        }))
        return st;
    if (int st = faultsim::step("KX_UDOP_ask_purpose", [] {
            return opr_under_handler([] {
                static int purpose;
                return KX_UDOP_ask_purpose(g_opr_udop, &purpose);
            });
        }))
        return st;
    return faultsim::step("KX_OPER_delete_tool_path", [&] { return KX_OPER_delete_tool_path(op); });
}

TEST(OperFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    kxtest::ScratchCwd files("kx_oper_story_");
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"operations", opr_story, opr_story_part, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
    EXPECT_EQ(CMEM_ask_live_pools(), 0);
}

}  // namespace
