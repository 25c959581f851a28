// Tessaly parts under fault simulation: a story that asks whether the root
// part is one, switches from one Tessaly part of a master to another,
// updates it, makes a third from the master, unmarks and marks it, and
// tries a switch to a missing file and a null unmark. A host error at any
// host call must leave a clean status, no armed frame and no leaked block;
// a call that failed leaves the model as before, but for what the
// functions keep by design (below).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

// The files of the story: master.prt with a block, its Tessaly parts
// t1.prt and t2.prt.
void tess_story_files() {
    kxtest::fresh_process();
    ASSERT_EQ(KX_initialize(), 0);
    tag master = NULL_TAG, feature = NULL_TAG, t = NULL_TAG;
    ASSERT_EQ(KX_PART_new("master.prt", KX_PART_METRIC, &master), 0);
    double corner[3] = {0, 0, 0};
    const char* edges[3] = {"100", "50", "20"};
    ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    for (const char* name : {"t1", "t2"}) {
        ASSERT_EQ(KX_PART_set_display_part(master), 0);
        ASSERT_EQ(KX_SF_create_tessaly(name, &t), 0);
        ASSERT_EQ(KX_PART_save(), 0);
    }
    kxtest::fresh_process();
}

// The master and t1 loaded, t1 the display and work part.
void tess_story_start() {
    kxtest::fresh_process();
    KX_initialize();
    for (const char* file : {"master.prt", "t1.prt"}) {
        tag part = NULL_TAG;
        load_status status{};
        KX_PART_open(file, &part, &status);
        KX_free_string_array(status.n_parts, status.file_names);
        KX_free(status.statuses);
    }
}

int expect_code(const char* call, int code, int (*f)()) {
    const int st = faultsim::step(call, f);
    return st == code ? 0 : (st != 0 ? st : 1);
}

int tess_story() {
    FAULTSIM_STEP(KX_SF_is_tessaly_part());
    FAULTSIM_STEP(KX_SF_switch_tessalys("t1.prt", "t2.prt"));
    FAULTSIM_STEP(KX_SF_update_tessaly());
    FAULTSIM_STEP(KX_SF_set_update_pending(1));
    const tag master = KX_PART_ask_part_tag("master.prt");
    FAULTSIM_STEP(KX_PART_set_display_part(master));
    int count = 0;
    tag* parts = nullptr;
    FAULTSIM_STEP(KX_SF_locate_tessalys(&count, &parts));
    KX_free(parts);
    tag t3 = NULL_TAG;
    FAULTSIM_STEP(KX_SF_create_tessaly("t3", &t3));
    FAULTSIM_STEP(KX_SF_unset_tessaly_part(t3));
    FAULTSIM_STEP(KX_SF_set_tessaly_part(t3));
    if (int st = expect_code("KX_SF_unset_tessaly_part", KX_SF_ERR_INVALID_PART_TAG,
                             [] { return KX_SF_unset_tessaly_part(NULL_TAG); }))
        return st;
    return expect_code("KX_SF_switch_tessalys", KX_SF_ERR_NO_TESSALY_FILE,
                       [] { return KX_SF_switch_tessalys("t2.prt", "t9.prt"); });
}

TEST(TessalyFaultSimulation, EveryRunEndsCleanAndFailedCallsChangeNothingButByDesign) {
    kxtest::ScratchCwd files("kx_tess_story_");
    tess_story_files();
    const faultsim::Report r =
        faultsim::simulate(faultsim::Story{"Tessaly parts", tess_story, tess_story_start, files.path().string()});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // Kept as designed:
    //  - a Tessaly part made stays when setting its language fails after
    //    it (the host's language steps and their memory);
    //  - the host's release of the language's names that fails part way
    //    keeps the names it has not given back yet;
    //  - after a host error in the switch the master is the work part.
    std::vector<faultsim::Fault> kept;
    std::size_t switch_errors = 0;
    for (const faultsim::Fault& f : r.faults) {
        const bool language_step = f.call.rfind("SFOM_LANG_", 0) == 0 || f.call == "SM_alloc" ||
                                   f.call == "SM_string_copy" || f.call == "SM_free";
        if (f.where == "KX_SF_create_tessaly" && f.check == "model" && language_step) kept.push_back(f);
        if (f.where == "KX_SF_create_tessaly" && f.check == "leak" &&
            (f.call == "SM_free" || f.call == "SFOM_LANG_free_string_array"))
            kept.push_back(f);
        if (f.where == "KX_SF_switch_tessalys" && f.check == "model" &&
            f.detail.find("after \"parts display ") != std::string::npos) {
            kept.push_back(f);
            ++switch_errors;
        }
    }
    EXPECT_GT(switch_errors, 0u);
    EXPECT_EQ(faultsim::faults_of(r, kept), "") << faultsim::describe(r);
}

}  // namespace
