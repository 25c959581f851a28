// Mechanism entities under fault simulation: a story that makes a
// mechanism, two links of a block each, a valued entity between the links
// and one on a joint made before, edits and reads both, and writes and
// reads a joint's item. A host
// error at any host call must leave a clean status, no armed frame, no
// leaked block and, where a call failed, the model as before.
#include <gtest/gtest.h>

#include "host/store/parts/parts.h"
#include "kx_curve.h"
#include "kx_mech.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag g_mech_bodies[2] = {NULL_TAG, NULL_TAG};
tag g_mech_joint = NULL_TAG;

void mech_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("mech_story.prt"));
    for (int i = 0; i < 2; ++i) {
        double corner[3] = {60.0 * i, 0, 0};
        const char* edges[3] = {"40", "25", "8"};
        tag feature = NULL_TAG;
        KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature);
        KX_MODL_ask_feat_body(feature, &g_mech_bodies[i]);
    }
    // A mechanism with a hinge between two links of the first block (made
    // before the story: the joint creator arms no frame of its own).
    tag mech = NULL_TAG, links[2] = {NULL_TAG, NULL_TAG}, points[2] = {NULL_TAG, NULL_TAG};
    uc6001("SETUP", &mech);
    const double p[3] = {10, 5, 4}, q[3] = {10, 5, 13};
    KX_CURVE_create_point(const_cast<double*>(p), &points[0]);
    KX_CURVE_create_point(const_cast<double*>(q), &points[1]);
    uc6031("BASE", 1, &g_mech_bodies[0], &links[0]);
    uc6031("ARM", 1, &g_mech_bodies[1], &links[1]);
    uc6011(3, "HINGE", 0, links[0], links[1], points[0], points[1], p, q, &g_mech_joint);
}

int mech_story() {
    tag mech = NULL_TAG, links[2] = {NULL_TAG, NULL_TAG}, coupler = NULL_TAG, driver = NULL_TAG;
    FAULTSIM_STEP(uc6001("STORY", &mech));
    FAULTSIM_STEP(uc6031("LEFT", 1, &g_mech_bodies[0], &links[0]));
    FAULTSIM_STEP(uc6031("RIGHT", 1, &g_mech_bodies[1], &links[1]));
    FAULTSIM_STEP(uc6061(links[0], links[1], 1, 2, 0, "COUPLED", 0, 1.5, &coupler));
    FAULTSIM_STEP(uc6066(coupler, 1, 3.25, "", 0, 4, 2.5));
    FAULTSIM_STEP(uc6091(2, g_mech_joint, 3, 0, "", 7.75, 0.5, &driver));
    FAULTSIM_STEP(uc6096(driver, 2, 0, "DRIVEN", 0, 1.25));
    int kind = 0, word = 0;
    double number = 0, further = 0;
    char text[201];
    FAULTSIM_STEP(uc6063(coupler, &kind, &number, text, &further, &word));
    FAULTSIM_STEP(uc6093(driver, &kind, &number, text, &further, &word));
    FAULTSIM_STEP(uc6025(g_mech_joint, 2, "ITEM", 0, 2.75));
    FAULTSIM_STEP(uc6015(g_mech_joint, 2, &kind, text, &number));
    return coupler != NULL_TAG && driver != NULL_TAG ? 0 : 1;
}

TEST(MechFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"mech", mech_story, mech_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
