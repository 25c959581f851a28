// Several sheets sewn onto one sheet body in one call under fault
// simulation: a host error at each host call of the story must leave a
// clean status, no armed frame, no leaked block and, where the call failed,
// the model as before it (no sew made, the target not sewn).
#include <gtest/gtest.h>

#include <cstdio>

#include <vector>

#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/sew_sheets.h"

namespace {

#define STEP FAULTSIM_STEP

kxtest::SewSheets g_sheets;

// The three sheets in the work part of a fresh session.
void sheets() {
    unsigned int part = 0;
    kxtest::fresh_session("sews_walk.prt", &part);
    g_sheets = kxtest::sew_sheets();
    host::control::clear_journal();
}

int sews() {
    tag_list* made = nullptr;
    tag_list* bodies = nullptr;
    STEP(KX_MODL_create_multiple_sews(g_sheets.target, g_sheets.tools[0], NULL_TAG, g_sheets.tools[1], NULL_TAG, &made,
                                      &bodies));
    KX_MODL_delete_list(&made);
    KX_MODL_delete_list(&bodies);
    return 0;
}

TEST(MultipleSewsWalkFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"multiple_sews_walk", sews, sheets});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
    std::printf("%s\n", faultsim::describe(r).c_str());
}

}  // namespace
