// The solver export under fault simulation: a story that exports an
// analysis part with two load cases through the three functions (the
// built-in solver finds nothing to solve, so each answers 1765072 after
// writing its deck). A host error at any host call must leave a clean
// status, no armed frame, no leaked block, the model as before (the run's
// undo mark rolled back to and removed) and the working directory as it
// was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

void export_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("export_story.prt");
    CONTEXT_set_work_part(part);
    host::analysis::create_master(part, "");
}

std::string export_story_cwd() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// A run that fails in the solver goes on; the directory must be the one
// the story started in.
int export_story_step(int status, const std::string& cwd) {
    if (export_story_cwd() != cwd) return 2;
    return status == KX_SF_ERR_SOLVER_RUN_FAILED ? 0 : status;
}

int export_story() {
    const std::string cwd = export_story_cwd();
    tag lc = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_load_case("LC1", &lc));
    FAULTSIM_STEP(KX_SF_create_load_case("LC2", &lc));
    FAULTSIM_STEP(KX_SF_set_cur_anl_lang("ANSYS/Steady State Heat Transfer"));
    int st = faultsim::step("KX_SF_analysis_ansys", [] {
        return KX_SF_analysis_ansys("story_a", 2, "LC2", 20.0, 0, 0, 0);
    });
    if (int s = export_story_step(st, cwd)) return s;
    KX_SF_ansys_options_t options{};
    options.run_option = 1;
    options.heat_value = 12.5;
    st = faultsim::step("KX_SF_format_solve_ansys_analysis",
                        [&] { return KX_SF_format_solve_ansys_analysis("story_f", "LC1", &options); });
    if (int s = export_story_step(st, cwd)) return s;
    FAULTSIM_STEP(KX_SF_set_cur_anl_lang("NASTRAN/Linear Statics Plus"));
    st = faultsim::step("KX_SF_analysis_nastran", [] {
        return KX_SF_analysis_nastran("story_n", 0, "LC1", 0, 0, 0, 0);
    });
    return export_story_step(st, cwd);
}

TEST(ExportFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"solver export", export_story, export_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
