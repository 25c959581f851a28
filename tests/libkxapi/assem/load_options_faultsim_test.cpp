// Load options, search directories, the where-used report, the trueshape
// switch, old-style components and opening a component as another part
// file under fault simulation: each call with a host error at every host
// call it makes; every run ends clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/old_components.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_assem.h"
#include "kx_modl.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

unsigned int g_user = 0, g_instance = 0;

// block.prt and user.prt (listing block.prt, placed by an instance)
// saved in the directory, user.prt displayed; block_b.prt a copy of
// block.prt on disk; a load-options file beside them. In memory user.prt
// also holds OLDBLOCK, an old-style component of block.prt grouping a
// copy of its body, which the story upgrades to an instance.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    unsigned int block = host::parts::create("block.prt");
    base_save_part(&block, &zero, &zero, &result);
    g_user = host::parts::create("user.prt");
    const double at[16] = {0, -1, 0, 30, 1, 0, 0, -7, 0, 0, 1, 12, 0, 0, 0, 1};
    ASSY_add_part_to_assembly(g_user, block, "", "BLOCK", 0, at, 1, &g_instance);
    base_save_part(&g_user, &zero, &zero, &result);
    PART_set_displayed_part(g_user);
    double corner[3] = {-20, 35, 4};
    const char* sizes[3] = {"30", "40", "50"};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block1(0, corner, sizes, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    host::assembly::OldComponent old;
    old.members = {body};
    old.file = "block.prt";
    const double quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::copy(quarter, quarter + 9, old.rows);
    old.origin[0] = -20, old.origin[1] = 35, old.origin[2] = 4;
    host::assembly::make_old_component(g_user, "OLDBLOCK", old);
    std::error_code ec;
    std::filesystem::remove("block_b.prt", ec);
    std::filesystem::copy_file("block.prt", "block_b.prt", ec);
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
    if (st != 0) return st;
    tag occ = NULL_TAG;
    if ((st = step("KX_ASSEM_ask_part_occ_of_inst", [&] {
             occ = KX_ASSEM_ask_part_occ_of_inst(NULL_TAG, g_instance);
             return occ != NULL_TAG ? 0 : 1;
         })))
        return st;
    tag now = NULL_TAG;
    load_status loaded{};
    st = step("KX_PART_open_component_as",
              [&] { return KX_PART_open_component_as(occ, "block.prt", "block_b.prt", &now, &loaded); });
    KX_free_string_array(loaded.n_parts, loaded.file_names);
    KX_free(loaded.statuses);
    if (st != 0) return st;
    loaded = load_status{};
    st = step("KX_ASSEM_upgrade_to_instances", [&] {
        return KX_ASSEM_upgrade_to_instances(g_user, 0, nullptr, "", 0, &loaded) ? 0 : 1;
    });
    KX_free_string_array(loaded.n_parts, loaded.file_names);
    KX_free(loaded.statuses);
    return st;
}

TEST(LoadOptFaultSimulation, EveryFailedStepEndsClean) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"loads", loads, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
