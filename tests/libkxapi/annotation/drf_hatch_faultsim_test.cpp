// Crosshatches and area fills under fault simulation: the holed block's top
// face (outline and hole) hatched in model space by each creator, its
// boundaries and material read, an area fill's parameters set, the old
// interface's methods 1 and 3, its file-and-material setter, and the
// crosshatch of given lines, with a host error at each host call they make.
// Every run must end clean: a failed call leaves no mark, the model as it
// was, no block of boundary pairs.
#include <gtest/gtest.h>

#include <vector>

#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// The five edges that both stories hatch: four outline edges, then the hole's rim. The set-up
// fills it anew with the tags of the part it has just made, and the stories take no arguments, so
// this is how the tags reach them.
std::vector<tag> face;

void fresh_with_block() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_hatch_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing d;
    kxtest::make_holed_block_drawing(part, d);
    // The stories give NULL_TAG as the view, and with a drawing current the crosshatch creator
    // refuses that as model space. Without this switch the creation steps would fail by
    // themselves, before an injected error had its turn.
    KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW);
    face = {kxtest::straight_edge(d.body, {0, 0, 20}, {100, 0, 20}),
            kxtest::straight_edge(d.body, {100, 0, 20}, {100, 50, 20}),
            kxtest::straight_edge(d.body, {100, 50, 20}, {0, 50, 20}),
            kxtest::straight_edge(d.body, {0, 50, 20}, {0, 0, 20}), kxtest::rim_at(d.body, 20)};
}

// The counts cut the flat list of edges into boundaries: the first 4 tags are the outline, the
// next 1 is the rim. Their sum must stay equal to the size of face.
const int kCounts[2] = {4, 1};
const int kBounds = 2;

// Runs the crosshatch calls as a chain of steps. The first step with a status other than 0 ends
// the story with that status, so a later step does not work on a tag that a failed creation left
// unset.
int hatches() {
    int st = 0;
    const int search = 1;
    if ((st = faultsim::step("KX_DRF_set_xhatch_mat", [&] {
             // The old calls answer through a pointer. Starting from -1 makes a call that returns
             // without writing its status count as failed.
             int s = -1;
             KX_DRF_set_xhatch_mat(nullptr, "ALUMINIUM", &search, &s);
             return s;
         })))
        return st;
    tag hatch = NULL_TAG;
    if ((st = faultsim::step("KX_DRF_create_crosshatch", [&] {
             return KX_DRF_create_crosshatch(kBounds, kCounts, face.data(), NULL_TAG, &hatch);
         })))
        return st;
    int n = 0;
    tag* bounds = nullptr;
    st = faultsim::step("KX_DRF_ask_boundaries", [&] { return KX_DRF_ask_boundaries(hatch, &n, &bounds); });
    // Freed before the status is tested, so the early return below cannot skip it.
    KX_free(bounds);
    if (st) return st;
    if ((st = faultsim::step("KX_DRF_get_xhatch_parms", [&] {
             char material[31];
             double a = 0, b = 0;
             int s = -1;
             KX_DRF_get_xhatch_parms(&hatch, material, &a, &b, &s);
             return s;
         })))
        return st;
    // Method 3 changes the fill material preference for the length of the call, so it has more to
    // put back after an error than method 1 has.
    for (int method : {1, 3}) {
        if ((st = faultsim::step("KX_DRF_create_xhatch", [&] {
                 tag t = NULL_TAG;
                 int s = -1;
                 KX_DRF_create_xhatch(&method, &kBounds, kCounts, face.data(), &t, &s);
                 return s;
             })))
            return st;
    }
    if ((st = faultsim::step("kx5547_", [&] {
             tag t = NULL_TAG;
             int s = -1;
             kx5547_(&kBounds, kCounts, face.data(), &t, &s);
             return s;
         })))
        return st;
    // Points are stored as x, y, z triples, so six numbers give two lines: (10, 20, 20) to (40,
    // 35, 20) and (12.5, 27, 20) to (44.5, 43, 20). The colour 300 passed below is outside the
    // range and is replaced, not refused.
    const double starts[6] = {10, 20, 20, 12.5, 27, 20}, ends[6] = {40, 35, 20, 44.5, 43, 20};
    return faultsim::step("KX_DRF_create_non_assoc_hatch", [&] {
        tag t = NULL_TAG;
        return KX_DRF_create_non_assoc_hatch(starts, ends, NULL_TAG, NULL_TAG, 300, 2, &t);
    });
}

int fills() {
    int st = 0;
    tag fill = NULL_TAG;
    if ((st = faultsim::step("KX_DRF_create_areafill",
                             [&] { return KX_DRF_create_areafill(kBounds, kCounts, face.data(), NULL_TAG, &fill); })))
        return st;
    if ((st = faultsim::step("KX_DRF_ask_areafill_data", [&] {
             areafill_data d{};
             return KX_DRF_ask_areafill_data(fill, &d);
         })))
        return st;
    if ((st = faultsim::step("KX_DRF_set_areafill_material", [&] { return KX_DRF_set_areafill_material(fill, 5); })))
        return st;
    if ((st = faultsim::step("KX_DRF_set_areafill_scale", [&] { return KX_DRF_set_areafill_scale(fill, 2.5); })))
        return st;
    return faultsim::step("KX_DRF_set_areafill_angle", [&] { return KX_DRF_set_areafill_angle(fill, 33); });
}

TEST(DrfHatchFaultSimulation, HatchesEndClean) {
    const faultsim::Report r = faultsim::simulate({"crosshatches", hatches, fresh_with_block});
    EXPECT_EQ(r.problem, "");
    // A report of no runs would also list no faults, so at least one run is demanded.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

TEST(DrfHatchFaultSimulation, AreaFillsEndClean) {
    const faultsim::Report r = faultsim::simulate({"area fills", fills, fresh_with_block});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
