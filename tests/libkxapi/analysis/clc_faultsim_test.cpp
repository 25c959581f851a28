// Load cases and combined load cases under fault simulation: a story that
// makes two cases, gives them members, asks every query of the family,
// takes members out again and makes a combined case of both. A host error
// at any host call must leave a clean status, no armed frame, no leaked
// block and, where a call failed, the model as before (no half-made case
// or combined case).
#include <gtest/gtest.h>

#include "host/apps/analysis/sf.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "kx_sf.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag g_clc_members[3] = {};

void clc_story_part() {
    kxtest::fresh_process();
    KX_initialize();
    const unsigned int part = host::parts::create("clc_story.prt");
    CONTEXT_set_work_part(part);
    host::analysis::create_master(part, "");
    // Two loads and a boundary condition as the load module makes them.
    for (int i = 0; i < 3; ++i)
        g_clc_members[i] = host::objects::create({host::analysis::sf_class(i == 2 ? "SFEM_bndcond_c" : "SFEM_load_c"),
                                                  i == 2 ? HOST_TYPE_FEM_BNDCOND : HOST_TYPE_FEM_LOAD, 0, part, ""});
}

int clc_story() {
    tag lc1 = NULL_TAG, lc2 = NULL_TAG, found = NULL_TAG, clc = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_load_case("LC1", &lc1));
    FAULTSIM_STEP(KX_SF_create_load_case("LC2", &lc2));
    FAULTSIM_STEP(KX_SF_add_to_lbc_case(3, g_clc_members, lc1));
    FAULTSIM_STEP(KX_SF_copy_lbc_to_case(lc2, 2, g_clc_members + 1));
    int count = 0;
    tag* list = nullptr;
    FAULTSIM_STEP(KX_SF_locate_all_lbc_cases(NULL_TAG, &count, &list));
    KX_free(list);
    if (count != 2) return 1;
    FAULTSIM_STEP(KX_SF_locate_lbc_members(lc1, &count, &list));
    KX_free(list);
    if (count != 3) return 2;
    char name[KX_SF_LBC_NAME_BUFSIZE] = "";
    FAULTSIM_STEP(KX_SF_ask_lbc_name(lc2, name));
    FAULTSIM_STEP(KX_SF_ask_lbc_case(g_clc_members[2], &found));
    FAULTSIM_STEP(KX_SF_locate_named_lbc_case("LC2", &found));
    FAULTSIM_STEP(KX_SF_remove_from_lbc_case(2, g_clc_members, lc1));
    const tag cases[2] = {lc1, lc2};
    const double scales[2] = {1.5, -1.0};
    FAULTSIM_STEP(KX_SF_create_combined_load_case("Service", 2, cases, scales, &clc));
    FAULTSIM_STEP(KX_SF_ask_combined_load_cases(NULL_TAG, &count, &list));
    KX_free(list);
    char* text = nullptr;
    tag* members = nullptr;
    double* factors = nullptr;
    FAULTSIM_STEP(KX_SF_ask_combined_load_case(clc, &text, &count, &members, &factors));
    KX_free(text);
    KX_free(members);
    KX_free(factors);
    return count == 2 ? 0 : 3;
}

TEST(LoadCaseFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothing) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"load cases", clc_story, clc_story_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
