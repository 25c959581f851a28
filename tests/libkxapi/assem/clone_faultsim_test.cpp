// Cloning under fault simulation: both composites (writing a log while
// cloning, running a clone from that log) with a host error at each host
// call they make. Every run ends clean, and a composite that fails leaves
// no part file of its own behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/clone/clone.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_clone.h"
#include "kxapi.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using assem_story::part_with_block;
using faultsim::step;

#define STEP FAULTSIM_STEP

// New names: the leaf with "c_" in front (prefix "d_" for the second clone).
char g_prefix[4] = "c_";
int translate(const char* old_name, char* out) {
    std::snprintf(out, ASSY_CLONE_MAX_NAME + 1, "%s%s", g_prefix, old_name);
    return 0;
}

// top.prt holds sub.prt and block.prt; sub.prt holds pin.prt and block.prt.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    unsigned int block = part_with_block("block.prt", "100", "50", "20");
    base_save_part(&block, &zero, &zero, &result);
    unsigned int pin = part_with_block("pin.prt", "10", "10", "40");
    base_save_part(&pin, &zero, &zero, &result);
    const double at[16] = {0, -1, 0, 30, 1, 0, 0, -7, 0, 0, 1, 12, 0, 0, 0, 1};
    unsigned int inst = 0;
    unsigned int sub = part_with_block("sub.prt", "30", "20", "10");
    ASSY_add_part_to_assembly(sub, pin, "", "PIN", 0, at, 1, &inst);
    ASSY_add_part_to_assembly(sub, block, "", "BLOCK", 0, at, 1, &inst);
    base_save_part(&sub, &zero, &zero, &result);
    unsigned int top = part_with_block("top.prt", "30", "20", "10");
    ASSY_add_part_to_assembly(top, sub, "", "SUB", 0, at, 1, &inst);
    ASSY_add_part_to_assembly(top, block, "", "BLOCK", 0, at, 1, &inst);
    PART_set_displayed_part(top);
    for (unsigned int part : {block, pin, sub, top}) base_save_part(&part, &zero, &zero, &result);
    ASSY_clone_set_auto_trans_fn(translate);
    host::control::clear_journal();
}

// A composite that failed wrote no part file of its own (a log that did
// not close after the clone, 720101, keeps the clone).
void expect_no_files_of(const char* prefix, int st) {
    if (st == 0 || st == ASSY_CLONE_ERR_LOG_CLOSE) return;
    for (const char* f : {"top.prt", "sub.prt", "block.prt"})
        if (std::filesystem::exists(std::string(prefix) + f)) {
            std::fprintf(stderr, "a failed clone left %s%s behind\n", prefix, f);
            std::abort();
        }
}

int clones() {
    clone_defaults defaults{ASSY_CLONE_DISP_CLONE, ASSY_CLONE_NAMING_TRANSLATE, nullptr};
    int st = step("KX_CLONE_create_log_file", [&] {
        return KX_CLONE_create_log_file(1, "top.prt", "clone.log", &defaults);
    });
    expect_no_files_of("c_", st);
    if (st != 0) return st;
    STEP(KX_CLONE_terminate());
    // The log names c_ files, which exist now: the second clone goes
    // elsewhere through the default directory.
    std::filesystem::create_directory("again");
    std::FILE* log = std::fopen("again.log", "w");
    std::fprintf(log, "KXCLONE\t1\nDEFAULT\tdirectory\tagain\nDEFAULT\tNAMING\t4\nASSEMBLY\ttop.prt\nEND\n");
    std::fclose(log);
    st = step("KX_CLONE_execute_log_file", [&] { return KX_CLONE_execute_log_file(1, "again.log", {1, 1}); });
    expect_no_files_of("again/", st);
    if (st != 0) return st;
    return step("KX_CLONE_terminate", [&] { return KX_CLONE_terminate(); });
}

TEST(CloneFaultSimulation, EveryRunEndsCleanAndLeavesNoStrayFiles) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"clones", clones, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // Once the composite has set the log-file name it stays held when a
    // later step fails (one block, freed by KX_CLONE_terminate): the
    // steps after it are no leak.
    const std::set<std::string> after_name = {"ASSY_clone_init_naming_failures", "ASSY__clone_ask_clone_object",
                                              "ASSY_init_clone_log",             "ASSY_perform_clone",
                                              "ASSY_clone_write_part",           "ASSY_terminate_clone_log"};
    std::vector<faultsim::Fault> held;
    for (const faultsim::Fault& f : r.faults)
        if (f.check == "leak" && f.where == "KX_CLONE_create_log_file" && after_name.count(f.call) &&
            f.detail.find("changed by 1 ") != std::string::npos)
            held.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, held), "") << faultsim::describe(r);
}

}  // namespace
