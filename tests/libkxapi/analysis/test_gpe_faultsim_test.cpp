// The sheet-body faceting test under fault simulation: a part with two
// planar sheets and a block, tested without a log and with one. A host
// error at any host call must end the call with result 1, no armed frame,
// no leaked block, the model as before (no facetted model left), and no
// GPE or hash table left (noted on the host log as an internal error when
// one is, which the simulation reports).
#include <gtest/gtest.h>

#include <cstdio>

#include "host/base/services/error.h"
#include "host/control/analysis.h"
#include "host/store/parts/parts.h"
#include "kx_modl_cre_ff.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag gpe_story_line(double x0, double y0, double x1, double y1) {
    line_data d{{x0, y0, 0}, {x1, y1, 0}};
    tag t = NULL_TAG;
    KX_CURVE_create_line(&d, &t);
    return t;
}

void gpe_story_sheet(double x0, double y0, double x1, double y1) {
    tag lines[4] = {gpe_story_line(x0, y0, x1, y0), gpe_story_line(x1, y0, x1, y1), gpe_story_line(x1, y1, x0, y1),
                    gpe_story_line(x0, y1, x0, y0)};
    int per[1] = {4}, dir[1] = {1};
    string_list l{1, per, dir, lines};
    double tol[3] = {0.001, 0.5, 0.02};
    tag feature = NULL_TAG;
    KX_MODL_create_bplane(&l, tol, &feature);
}

void gpe_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    tag part = NULL_TAG, block = NULL_TAG;
    KX_PART_new("gpe_story.prt", KX_PART_METRIC, &part);
    gpe_story_sheet(0, 0, 100, 50);
    double corner[3] = {0, 0, 10};
    const char* edges[3] = {"30", "20", "10"};
    KX_MODL_create_block(0, NULL_TAG, corner, edges, &block);
    gpe_story_sheet(0, 60, 40, 90);
}

// Within the step (a run ends with the step that met its error): a GPE or
// hash table left behind is noted as an internal error.
int gpe_story_nothing_left(int result) {
    if (host::control::live_gpes() != 0 || host::control::live_hash_tables() != 0)
        ERROR_note("gpe_story", __LINE__, "internal error: a GPE or hash table was left behind");
    return result;
}

int gpe_story_with_log() {
    std::FILE* log = std::fopen("gpe_story.log", "w");
    const int result = KX_SF_test_gpe(log);
    if (log) std::fclose(log);
    return gpe_story_nothing_left(result);
}

int gpe_story() {
    if (int st = faultsim::step("KX_SF_test_gpe", [] { return gpe_story_nothing_left(KX_SF_test_gpe(nullptr)); }))
        return st;
    return faultsim::step("KX_SF_test_gpe", [] { return gpe_story_with_log(); });
}

TEST(TestGpeFaultSimulation, EveryRunEndsCleanWithNothingLeft) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sheet faceting test", gpe_story, gpe_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
