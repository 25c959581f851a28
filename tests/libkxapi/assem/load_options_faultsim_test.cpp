// Load options, search directories, the where-used report, the trueshape
// switch and old-style components under fault simulation: each call with
// a host error at every host call it makes; every run ends clean.
#include <gtest/gtest.h>

#include <fstream>

#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_assem.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

unsigned int g_user = 0;

// block.prt and user.prt (listing block.prt) saved in the directory; a
// load-options file beside them.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    unsigned int block = host::parts::create("block.prt");
    base_save_part(&block, &zero, &zero, &result);
    g_user = host::parts::create("user.prt");
    host::parts::add_component(g_user, "block.prt");
    base_save_part(&g_user, &zero, &zero, &result);
    std::ofstream("load.def") << "option 10 1\ndirectory 0 .\n";
    host::control::clear_journal();
}

int loads() {
    STEP(KX_initialize());
    const char* dirs[1] = {"."};
    const logical below[1] = {1};
    STEP(KX_ASSEM_set_search_directories(1, dirs, below));
    int n = 0;
    char** names = nullptr;
    logical* flags = nullptr;
    int st = step("KX_ASSEM_ask_search_directories",
                  [&] { return KX_ASSEM_ask_search_directories(&n, &names, &flags); });
    KX_free_string_array(n, names);
    KX_free(flags);
    if (st != 0) return st;
    KX_ASSEM_options_t o{};
    STEP(KX_ASSEM_ask_assem_options(&o));
    o.fields[10] = 1;
    STEP(KX_ASSEM_set_assem_options(&o));
    STEP(KX_ASSEM_restore_load_options("load.def"));
    STEP(KX_ASSEM_set_save_trueshape(true));
    logical on = 0;
    STEP(KX_ASSEM_ask_save_trueshape(&on));
    tag* comps = nullptr;
    st = step("KX_ASSEM_find_immed_old_comps", [&] { return KX_ASSEM_find_immed_old_comps(g_user, &n, &comps); });
    KX_free(comps);
    if (st != 0) return st;
    KX_ASSEM_where_used_report_t r{};
    st = step("KX_ASSEM_where_used_report", [&] { return KX_ASSEM_where_used_report("block", ".", 0, 1, &r); });
    KX_free_string_array(r.n_entries, r.entries);
    KX_free(r.values);
    return st;
}

TEST(LoadOptFaultSimulation, EveryFailedStepEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"loads", loads, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
