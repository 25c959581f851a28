// Pulled tolerances under fault simulation: the holed block as a component
// placed twice in an assembly, its hole's feature (a size tolerance and a
// position frame) pulled through both occurrences, the pulled test, the
// component and its indices asked, the load-component flag set and asked,
// the source's size tolerance set and the child following at the update of
// tolerance features, and a relation broken, with a host error at each host call they
// make. Every run must end clean: no child or occurrence left by a failed
// pull, a relation kept by a failed break, no mark left, both pools back to
// their counts.
#include <gtest/gtest.h>

#include "host/apps/assembly/assembly.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/faultsim.h"

namespace {

tag pull_source = NULL_TAG, pull_source_frame = NULL_TAG, pull_left = NULL_TAG, pull_right = NULL_TAG;

void fresh_assembly() {
    unsigned int block = 0;
    const tag part = gdt_story::block_part("gdt_pull_story.prt", true, &block);
    pull_source = gdt_story::feature(part, {gdt_story::cylinder(gdt_story::body_of(block), 10)}, 3);
    gdt_story::set_size_tolerance(pull_source, 0.15, 0.05);
    FCF_data_t frame{};
    frame.characteristic = 11;
    frame.first.zone.shape = 5;
    frame.first.zone.value.no_expression = 1;
    frame.first.zone.value.mm.value = 0.3;
    pull_source_frame = TOL_FEAT_add_fcf(pull_source, &frame);
    const tag assembly = host::parts::create("gdt_pull_plates.prt");
    const double left[16] = {1, 0, 0, -120, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double right[16] = {0, -1, 0, 200, 1, 0, 0, 30, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSY_add_part_to_assembly(assembly, part, nullptr, "LEFT", 0, left, 1, &pull_left);
    ASSY_add_part_to_assembly(assembly, part, nullptr, "RIGHT", 0, right, 1, &pull_right);
    host::parts::set_display_part(assembly);
    host::parts::set_work_part(assembly);
}

int pull_and_ask() {
    tag right = NULL_TAG, left = NULL_TAG, again = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_pull_tolerance(pull_source, pull_right, &right, false));
    FAULTSIM_STEP(KX_GDT_pull_tolerance(pull_source, pull_right, &again, false));
    FAULTSIM_STEP(KX_GDT_pull_tolerance(pull_source, pull_left, &left, false));
    logical pulled = false;
    FAULTSIM_STEP(KX_GDT_is_pulled_tolerance(right, &pulled));
    tag component = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_ask_pulled_tolerance_component(right, &component));
    int index = 0;
    FAULTSIM_STEP(KX_GDT_ask_component_tolerance_index(right, &index));
    int n = 0;
    tag* frames = nullptr;
    FAULTSIM_STEP(KX_GDT_ask_fcf_tags(left, &n, &frames));
    const tag frame = n > 0 ? frames[0] : NULL_TAG;
    KX_free(frames);
    FAULTSIM_STEP(KX_GDT_ask_component_tolerance_index(frame, &index));
    FAULTSIM_STEP(KX_GDT_ask_pulled_tolerance_component(frame, &component));
    return 0;
}

int follow_and_break() {
    tag right = NULL_TAG;
    FAULTSIM_STEP(KX_GDT_pull_tolerance(pull_source, pull_right, &right, false));
    FAULTSIM_STEP(KX_GDT_set_load_component_flag(true));
    logical load = false;
    FAULTSIM_STEP(KX_GDT_ask_load_component_flag(&load));
    KX_GDT_size_tolerance size{};
    size.size_value_type = 1;
    size.upper = {NULL_TAG, 0.25, 2};
    size.lower = {NULL_TAG, 0.05, 2};
    size.tol_format = 2;
    size.decimal_places = 2;
    FAULTSIM_STEP(KX_GDT_set_size_tolerance_parms(pull_source, &size));
    const tag features[] = {right};
    FAULTSIM_STEP(KX_GDT_update_features(1, features));
    FAULTSIM_STEP(KX_GDT_break_relationship(right, 0));
    FAULTSIM_STEP(KX_GDT_set_load_component_flag(false));
    return 0;
}

void expect_clean(const faultsim::Story& story) {
    const faultsim::Report r = faultsim::simulate(story);
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(GdtPullFaultSimulation, PullAndTheQueriesEndClean) { expect_clean({"pull_and_ask", pull_and_ask, fresh_assembly}); }

TEST(GdtPullFaultSimulation, FollowingAndBreakingEndClean) {
    expect_clean({"follow_and_break", follow_and_break, fresh_assembly});
}

}  // namespace
