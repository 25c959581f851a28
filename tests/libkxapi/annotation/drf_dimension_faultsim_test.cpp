// A story of the dimension creators under fault simulation: each of the
// twelve on the holed block's drawing, with texts given, and a host error
// at each host call they make. Every run must end clean: no text object or
// block left over, no armed frame, no half-made dimension. Kept as
// designed: the creators set no undo mark, so a dimension the host made
// stays when the regeneration of its display or a release after it fails.
// The temporary data is asked before the frame is armed: an error there
// reaches the caller's frame, which the story's step turns into a status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/base/services/error.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_csys.h"
#include "kx_curve.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag top = NULL_TAG, front = NULL_TAG, rim = NULL_TAG, bottom = NULL_TAG, left = NULL_TAG;
tag line20 = NULL_TAG, line55 = NULL_TAG, arc25 = NULL_TAG;

void fresh_with_views() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_dimension_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    top = h.top, front = h.front;
    rim = kxtest::rim_at(h.body, 20);
    bottom = kxtest::straight_edge(h.body, {0, 0, 0}, {100, 0, 0});
    left = kxtest::straight_edge(h.body, {0, 0, 0}, {0, 0, 20});
    const double deg = std::numbers::pi / 180;
    line_data l20{{10, 10, 20}, {10 + 30 * std::cos(20 * deg), 10 + 30 * std::sin(20 * deg), 20}};
    line_data l55{{10, 10, 20}, {10 + 30 * std::cos(55 * deg), 10 + 30 * std::sin(55 * deg), 20}};
    KX_CURVE_create_line(&l20, &line20);
    KX_CURVE_create_line(&l55, &line55);
    const double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag matrix = NULL_TAG;
    KX_CSYS_create_matrix(rows, &matrix);
    arc_data a{matrix, 0, std::numbers::pi / 2, {50, 25, 20}, 25};
    KX_CURVE_create_arc(&a, &arc25);
}

// Live text objects as the story begins: a creator that answered 0 leaves
// none of its own (the host keeps copies); after a failure the simulation's
// block count finds any left over (a text object is a block).
int texts_before = 0;

// A step whose creator may let the temporary data's error out before its
// frame: that error is its status too.
template <class F>
int dim_step(const char* name, F&& f) {
    const int st = faultsim::step(name, [&] {
        int answer = 0;
        const int raised = host::caught([&] { answer = f(); });
        return raised != 0 ? raised : answer;
    });
    if (st == 0 && host::text::live_texts() != texts_before) {
        std::fprintf(stderr, "%s answered 0 and left %d texts\n", name, host::text::live_texts() - texts_before);
        std::abort();
    }
    return st;
}

int story() {
    const double origin[3] = {150, 140, 0}, fold[3] = {90, 190, 0};
    const auto lines = kxtest::lines_of({"2X", "TYP"});
    const dimension_text text{"ABOUT", 2, lines.data()};
    const dimension_text plain{nullptr, 0, nullptr};
    const annotation_assoc b0{bottom, front, 1, 1, NULL_TAG, {0, 0}}, b1{bottom, front, 1, 2, NULL_TAG, {0, 0}};
    const annotation_assoc l0{left, front, 1, 1, NULL_TAG, {0, 0}}, l1{left, front, 1, 2, NULL_TAG, {0, 0}};
    const annotation_assoc r{rim, top, 3, 25, NULL_TAG, {0, 0}}, arc{arc25, top, 3, 25, NULL_TAG, {0, 0}};
    const annotation_assoc centre{arc25, top, 2, 0, NULL_TAG, {0, 0}};
    const annotation_assoc a20{line20, top, 1, 1, NULL_TAG, {0, 0}}, a55{line55, top, 1, 1, NULL_TAG, {0, 0}};
    texts_before = host::text::live_texts();
    tag d = NULL_TAG;
#define DIM_STEP(name, call) \
    if (int st = dim_step(name, [&] { return call; })) return st
    DIM_STEP("KX_DRF_create_horizontal_dim", KX_DRF_create_horizontal_dim(&b0, &b1, &text, origin, &d));
    DIM_STEP("KX_DRF_create_vertical_dim", KX_DRF_create_vertical_dim(&l0, &l1, &plain, origin, &d));
    DIM_STEP("KX_DRF_create_parallel_dim", KX_DRF_create_parallel_dim(&b0, &l1, &plain, origin, &d));
    DIM_STEP("KX_DRF_create_cylindrical_dim", KX_DRF_create_cylindrical_dim(&l0, &l1, &text, origin, &d));
    DIM_STEP("KX_DRF_create_perpendicular_dim", KX_DRF_create_perpendicular_dim(&l0, &b1, &plain, origin, &d));
    DIM_STEP("KX_DRF_create_concir_dim", KX_DRF_create_concir_dim(&r, &arc, &plain, origin, &d));
    DIM_STEP("KX_DRF_create_angular_dim", KX_DRF_create_angular_dim(1, &a20, &a55, &text, origin, &d));
    DIM_STEP("KX_DRF_create_arclength_dim", KX_DRF_create_arclength_dim(&arc, &plain, origin, &d));
    DIM_STEP("KX_DRF_create_radius_dim", KX_DRF_create_radius_dim(&r, &text, origin, &d));
    DIM_STEP("KX_DRF_create_diameter_dim", KX_DRF_create_diameter_dim(&r, &plain, origin, &d));
    DIM_STEP("KX_DRF_create_hole_dim", KX_DRF_create_hole_dim(&r, &plain, origin, &d));
    DIM_STEP("KX_DRF_create_foldedradius_dim",
             KX_DRF_create_foldedradius_dim(&arc, &centre, fold, 30, &text, origin, &d));
#undef DIM_STEP
    return 0;
}

TEST(DrfDimensionFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"dimension creators", story, fresh_with_views});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // Kept as designed: a dimension made stays when a step after it fails
    // (regenerating its display, giving back the converted records).
    std::vector<faultsim::Fault> kept;
    for (const faultsim::Fault& f : r.faults)
        if (f.check == "model" &&
            (f.call == "SM_free" || f.call == "TEXT_free" || f.call == "DSS_REGEN_regen_object"))
            kept.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, kept), "") << faultsim::describe(r);
}

}  // namespace
