// The drive-path records' functions that ask the host, under fault
// simulation: the work part's file name (uc5000, frames of its own inside),
// and the user-exit parameter and position lookups, which arm no frame and
// so are asked under a handler of the caller's own, as a drive-path routine
// runs under the frame of whoever called it. Every run must end clean.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

#include "host/apps/machining/cam_path.h"
#include "host/control/machining.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_dpud.h"
#include "kx_part.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

drive_path_user_data g_dpud_record;
void* g_dpud_param = nullptr;

void dpud_story_fresh() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("dpud_story.prt"));
    g_dpud_record = drive_path_user_data{};
    g_dpud_record.purpose = KX_DPUD_PURPOSE_FILL;
    g_dpud_record.drpos_a = host::control::make_drive_position(8);
    g_dpud_record.drpos_b = host::control::make_drive_position(8);
    g_dpud_record.drpos_c = host::control::make_drive_position(8);
    g_dpud_param = host::control::make_exit_param(&g_dpud_record, CAM_EXIT_DRIVE_PATH, 0);
}

std::jmp_buf g_dpud_jump;

// A function without a frame of its own under the caller's handler: its
// status, or the code of a host error that jumped back. Nothing here has a
// destructor.
int dpud_under_handler(int (*inquiry)()) {
    static volatile int handler = -1;
    if (setjmp(g_dpud_jump) == 0) {
        handler = KX_ERROR_set_handler(g_dpud_jump);
        const int st = inquiry();
        KX_ERROR_cancel_handler(handler);
        return st;
    }
    KX_ERROR_cancel_handler(handler);
    return KX_ERROR_ask_failure_code();
}

drive_path_user_data* g_dpud_out = nullptr;
drive_path_position* g_dpud_position = nullptr;

int dpud_story() {
    static char name[KX_PART_MAX_NAME_CHARS + 1];
    if (int st = faultsim::step("uc5000", [] { return uc5000(name) == 1 ? 0 : 1; })) return st;
    if (int st = faultsim::step("KX_DPUD_ask_dpud", [] {
            return dpud_under_handler([] { return KX_DPUD_ask_dpud(static_cast<char*>(g_dpud_param), &g_dpud_out); });
        }))
        return st;
    if (int st = faultsim::step("KX_DPUD_ask_drpos0", [] {
            return dpud_under_handler([] { return KX_DPUD_ask_drpos0(g_dpud_out, &g_dpud_position); });
        }))
        return st;
    if (int st = faultsim::step("KX_DPUD_ask_drpos1", [] {
            return dpud_under_handler([] { return KX_DPUD_ask_drpos1(g_dpud_out, &g_dpud_position); });
        }))
        return st;
    return faultsim::step("KX_DPUD_ask_drpos2", [] {
        return dpud_under_handler([] { return KX_DPUD_ask_drpos2(g_dpud_out, &g_dpud_position); });
    });
}

TEST(DpudFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({"drive-path records", dpud_story, dpud_story_fresh});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
