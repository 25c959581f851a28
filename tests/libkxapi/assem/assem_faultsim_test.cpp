// Assembly structure under fault simulation: adding a part that must be
// opened and one that is loaded, making a component part from a body,
// moving, renaming, re-referencing, substituting, the work part and work
// occurrence, and removing, each with a host error at every host call it
// makes: every run ends clean and a failed call leaves the model as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "kx_assem.h"
#include "tests/libkxapi/assem/assem_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

#define STEP FAULTSIM_STEP

unsigned int g_top = 0, g_body = 0;

unsigned int part_with_block(const char* file, const char* x, const char* y, const char* z) {
    unsigned int feature = 0;
    const unsigned int part = assem_story::part_with_block(file, x, y, z, &feature);
    g_body = FREC_ask_body(feature);
    return part;
}

// block.prt (loaded) and pin.prt (saved, closed); top.prt, displayed and
// the work part, holds a 30 x 20 x 10 body.
void model() {
    kxtest::fresh_process();
    KX_initialize();
    int zero = 0, result = 0;
    unsigned int block = part_with_block("block.prt", "100", "50", "20");
    base_save_part(&block, &zero, &zero, &result);
    unsigned int pin = part_with_block("pin.prt", "10", "10", "40");
    base_save_part(&pin, &zero, &zero, &result);
    base_Part_Close(pin, 0, 1);
    g_top = part_with_block("top.prt", "30", "20", "10");
    PART_set_displayed_part(g_top);
    CONTEXT_set_work_part(g_top);
    host::control::clear_journal();
}

int assembles() {
    STEP(KX_initialize());
    const double at[3] = {10, -4, 7}, axes[6] = {0, 2, 0, 0, 0, 3};
    load_status status{};
    tag pin = NULL_TAG, block = NULL_TAG, piece = NULL_TAG;
    int st = step("KX_ASSEM_add_part_to_assembly",
                  [&] { return KX_ASSEM_add_part_to_assembly(g_top, "pin.prt", "", "peg", at, axes, 0, &pin, &status); });
    KX_free_string_array(status.n_parts, status.file_names);
    KX_free(status.statuses);
    if (st != 0) return st;
    STEP(KX_ASSEM_add_part_to_assembly(g_top, "block.prt", nullptr, nullptr, at, axes, -1, &block, &status));
    const tag objects[1] = {g_body};
    st = step("KX_ASSEM_create_component_part", [&] {
        return KX_ASSEM_create_component_part(g_top, "piece.prt", "", "piece", 1, 0, at, axes, 1, objects, &piece);
    });
    // A failed creation leaves no component file behind (a stopped run is
    // a finding of the simulation).
    if (st != 0 && std::filesystem::exists("piece.prt")) std::abort();
    if (st != 0) return st;
    char file[300], set[31], name[31];
    double origin[3], csys[9], transform[16];
    STEP(KX_ASSEM_ask_component_data(pin, file, set, name, origin, csys, transform));
    const double moved[3] = {-3, 8, 1.5};
    STEP(KX_ASSEM_reposition_instance(pin, moved, axes));
    STEP(KX_ASSEM_rename_instance(pin, "dowel"));
    const tag both[2] = {pin, block};
    STEP(KX_ASSEM_replace_refset(2, both, "None"));
    tag comp = block;
    st = step("KX_ASSEM_substitute_component",
              [&] { return KX_ASSEM_substitute_component(&comp, "pin.prt", "spare", "", 0, &status); });
    KX_free_string_array(status.n_parts, status.file_names);
    KX_free(status.statuses);
    if (st != 0) return st;
    st = step("KX_ASSEM_use_alternate",
              [&] { return KX_ASSEM_use_alternate(&comp, "block.prt", "block", "", &status); });
    KX_free_string_array(status.n_parts, status.file_names);
    KX_free(status.statuses);
    if (st != 0) return st;
    tag work = NULL_TAG;
    // NULL_TAG is the query's failure.
    if (int st_ = step("KX_ASSEM_ask_work_occurrence",
                       [&] { return (work = KX_ASSEM_ask_work_occurrence()) == NULL_TAG ? 1 : 0; }))
        return st_;
    STEP(KX_ASSEM_set_work_occurrence(work));
    STEP(KX_ASSEM_set_work_part(g_top));
    tag previous = NULL_TAG;
    STEP(KX_ASSEM_set_work_part_quietly(g_top, &previous));
    // A logical answer: 1 for the assembly itself.
    if (int st_ = step("KX_ASSEM_part_is_descendant", [&] { return KX_ASSEM_part_is_descendant(g_top, g_top) ? 0 : 1; }))
        return st_;
    return step("KX_ASSEM_remove_instance", [&] { return KX_ASSEM_remove_instance(piece); });
}

TEST(AssemFaultSimulation, EveryFailedStepLeavesTheAssemblyAsItWas) {
    const faultsim::Report r = faultsim::simulate(faultsim::Story{"assembles", assembles, model});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
