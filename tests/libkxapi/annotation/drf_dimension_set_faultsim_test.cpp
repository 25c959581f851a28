// A story of the chain and baseline dimension sets under fault simulation:
// the four creators over a row of four points on the holed block's front
// view, the offset asked and set through a member, the members and the set
// of a member asked, and the block counts of a member, with a host error at
// each host call they make. Every run must end clean: a creator or the
// offset setter that fails leaves the model and the undo marks as they
// were (no set, no member, no mark), no association record or creation
// data left over, no armed frame.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// The row along the bottom edge at x 0, 30, 70, 100 and up the left edge
// at z 0, 5, 12, 20, in the front view.
std::array<annotation_assoc, 4> along_x{}, along_z{};

using kxtest::end_at;

annotation_assoc line_from(std::array<double, 3> a, std::array<double, 3> b, tag view) {
    line_data d{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
    tag t = NULL_TAG;
    KX_CURVE_create_line(&d, &t);
    return {t, view, 1, 1, NULL_TAG, {0, 0}};
}

void fresh_with_rows() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_dimension_set_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    const tag bottom = kxtest::straight_edge(h.body, {0, 0, 0}, {100, 0, 0});
    const tag left = kxtest::straight_edge(h.body, {0, 0, 0}, {0, 0, 20});
    along_x = {end_at(bottom, h.front, {0, 0, 0}), line_from({30, 0, 0}, {30, 0, -8}, h.front),
               line_from({70, 0, 0}, {70, 0, -8}, h.front), end_at(bottom, h.front, {100, 0, 0})};
    along_z = {end_at(left, h.front, {0, 0, 0}), line_from({0, 0, 5}, {-8, 0, 5}, h.front),
               line_from({0, 0, 12}, {-8, 0, 12}, h.front), end_at(left, h.front, {0, 0, 20})};
}

int story() {
    const double origin[3] = {150, 140, 0};
    tag chain = NULL_TAG, baseline = NULL_TAG, set = NULL_TAG;
    FAULTSIM_STEP(KX_DRF_create_horizontal_chain_dimension(along_x.data(), 4, origin, &chain));
    FAULTSIM_STEP(KX_DRF_create_vertical_chain_dimension(along_z.data(), 4, origin, &set));
    FAULTSIM_STEP(KX_DRF_create_horizontal_baseline_dimension(along_x.data(), 4, origin, &baseline));
    FAULTSIM_STEP(KX_DRF_create_vertical_baseline_dimension(along_z.data(), 3, origin, &set));
    int n = 0;
    tag* members = nullptr;
    FAULTSIM_STEP(KX_DRF_ask_dimensions_of_set(baseline, &n, &members));
    const tag member = n > 1 ? members[1] : NULL_TAG;
    KX_free(members);
    double offset = 0;
    FAULTSIM_STEP(KX_DRF_ask_dimension_set_offset(member, &offset));
    FAULTSIM_STEP(KX_DRF_set_dimension_set_offset(member, offset + 7.5));
    FAULTSIM_STEP(KX_DRF_set_dimension_set_offset(chain, 4.25));
    FAULTSIM_STEP(KX_DRF_ask_set_of_dimension(member, &set));
    int counts[5] = {};
    FAULTSIM_STEP(KX_DRF_ask_number_blocks(member, counts));
    return 0;
}

TEST(DrfDimensionSetFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"dimension sets", story, fresh_with_rows});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
