// A story of ordinate dimensioning under fault simulation: an origin, a
// margin and dimensions on the holed block's top view, in the older form
// (under its undo mark) and the newer, with a host error at each host call
// they make. Every run must end clean: a creator that fails leaves the
// model and the undo marks as they were (no origin, margin or dimension,
// no mark), no text left over, no armed frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "host/apps/drawing/drawings.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

annotation_assoc left_end{}, right_end{}, hole_centre{};

using kxtest::end_at;

void fresh_with_block() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_ordinate_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    const tag edge = kxtest::straight_edge(h.body, {0, 0, 20}, {100, 0, 20});
    left_end = end_at(edge, h.top, {0, 0, 20});
    right_end = end_at(edge, h.top, {100, 0, 20});
    hole_centre = {kxtest::rim_at(h.body, 20), h.top, 2, 0, NULL_TAG, {0, 0}};
}

int story() {
    const tag view = left_end.object_view;
    tag origin = NULL_TAG, margin = NULL_TAG, t = NULL_TAG;
    FAULTSIM_STEP(KX_DRF_create_ordorigin(&left_end, view, 1, 0, 1, &origin));
    const annotation_assoc o{origin, view, 0, 0, NULL_TAG, {0, 0}};
    FAULTSIM_STEP(KX_DRF_create_ordmargin(0, 1, &o, -15, 70, 0, 0, &margin));
    drf_text_line lines[2] = {"TYP", "2 PLACES"};
    const dimension_text text{"MAIN", 2, lines};
    FAULTSIM_STEP(KX_DRF_create_orddimension(origin, margin, &hole_centre, 150, 150, -1, 0, &text, 0, 0, &t));
    tag second = NULL_TAG, vertical = NULL_TAG;
    FAULTSIM_STEP(KX_DRF_create_ordinate_origin(right_end.object, 1, right_end.assoc_modifier, view, 4, 1, 2, &second));
    FAULTSIM_STEP(KX_DRF_create_ordinate_margin(1, 2, second, 10, 40, 0, 0, &vertical));
    FAULTSIM_STEP(KX_DRF_create_ordinate_dim(second, vertical, left_end.object, 1, left_end.assoc_modifier, 120, 160,
                                             -1, 1, "X", 1, lines, 1, 0, &t));
    return 0;
}

TEST(DrfOrdinateFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"ordinate dimensions", story, fresh_with_block});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
