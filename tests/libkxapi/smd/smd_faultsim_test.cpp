// The sheet-metal design module under fault simulation: start-up, the
// general preferences, loading and asking the standards, both checks and
// the frees, with a host error at each host call, each end with a clean
// status, no armed frame, no leaked block and, where a call failed, the
// model as before it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "host/apps/smd/smdutl.h"
#include "tests/libkxapi/smd/smd_fixture.h"
#include "tests/support/faultsim.h"

namespace {

#define STEP FAULTSIM_STEP

smdtest::Plate g_plate;
tag g_flange = NULL_TAG;
std::string g_file;

void model() {
    smdtest::fresh();
    g_plate = smdtest::plate("smd_faultsim.prt");
    g_flange = smdtest::flange(g_plate, "1");
    // The standards interpreter lives as long as the process: made here, so
    // that every run finds it made, as a forked run does.
    SMDUTL_ask_smd_stds_interp();
    g_file = "/tmp/smd_faultsim_" + std::to_string(::getpid()) + ".std";
    std::ofstream(g_file) << "smd_std Steel 2 {3 4.5}\n";
}

int prefs_story() {
    STEP(KX_SMD_initialize());
    smd_general_prefs* g = nullptr;
    STEP(KX_SMD_ask_general_prefs(&g));
    std::string matl = "Aluminium";
    char* old = g->matl_type;
    g->matl_type = matl.data();
    g->global_angle = 60.0f;
    const int st = faultsim::step("KX_SMD_set_general_prefs", [&] { return KX_SMD_set_general_prefs(g); });
    for (char* t : {g->baf, old, g->thickness}) KX_free(t);
    KX_free(g);
    if (st) return st;
    return faultsim::step("KX_SMD_terminate", [] { return KX_SMD_terminate(); });
}

int standards_story() {
    STEP(KX_SMD_initialize());
    STEP(KX_SMD_load_standards(g_file.c_str()));
    KX_SMD_std_result_p_t r = nullptr;
    const int asked = faultsim::step("KX_SMD_ask_standards", [&] { return KX_SMD_ask_standards("MATERIAL Steel", &r); });
    if (r) STEP(KX_SMD_free_std_results(r));
    if (asked) return asked;
    KX_SMD_std_chk_result_p_t c = nullptr;
    STEP(KX_SMD_chk_entire_part_stds(&c));
    STEP(KX_SMD_free_std_chk_results(c));
    c = nullptr;
    STEP(KX_SMD_chk_feature_stds(&g_flange, 1, &c));
    return faultsim::step("KX_SMD_free_std_chk_results", [&] { return KX_SMD_free_std_chk_results(c); });
}

TEST(SmdPrefsFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sheet-metal preferences", prefs_story, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

TEST(SmdStandardsFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"sheet-metal standards", standards_story, model});
    std::remove(g_file.c_str());
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "");
}

}  // namespace
