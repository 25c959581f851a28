// A story of break-out sections under fault simulation: in the front view
// of the holed block, a break-out inside a loop of lines of the view cut to
// the hole's axis, read back, replaced by one over a wider loop and
// removed. A host error at each host call it makes must end clean, with
// the drawing and the model as before a call that failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_draw_sx.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_so.h"
#include "kx_view_ops.h"
#include "tests/libkxapi/draw/draw_story.h"
#include "tests/support/faultsim.h"

namespace {

using faultsim::step;

// Shared between the setup and the story: fresh_with_part sets it, and the story makes its scalars
// and base point in it, so the setup has to run first.
tag part = NULL_TAG;

void fresh_with_part() { part = draw_story::fresh_part("breakout_story.prt"); }

// The loop x0..x1 over z -10..30 in the front view's plane (y 0), its
// lines made dependent on the view.
int loop(tag view, double x0, double x1, std::vector<tag>& out) {
    // Corners as (x, z) pairs in order around the rectangle. The z range reaches 10 beyond the
    // block's 0..20 at both ends, so the loop covers its whole height.
    const double c[4][2] = {{x0, -10}, {x1, -10}, {x1, 30}, {x0, 30}};
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the chain: at i = 3 the line runs from (x0, 30) back to corner 0 at
        // (x0, -10). An open chain is refused as a break-out boundary.
        line_data d{{c[i][0], 0, c[i][1]}, {c[(i + 1) % 4][0], 0, c[(i + 1) % 4][1]}};
        tag l = NULL_TAG;
        if (int st = step("KX_CURVE_create_line", [&] { return KX_CURVE_create_line(&d, &l); })) return st;
        // A break-out refuses curves that are not dependent on its view, so the line is converted
        // before it joins the loop.
        if (int st = step("KX_VIEW_convert_to_view", [&] { return KX_VIEW_convert_to_view(view, l); })) return st;
        out.push_back(l);
    }
    return 0;
}

// The first step with a nonzero status ends the story and becomes its result, so no later call
// runs on a tag that an earlier one failed to set.
int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"100", "50", "20"};
    tag block = NULL_TAG, body = NULL_TAG, hole = NULL_TAG;
    if (int st = step("KX_MODL_create_block", [&] { return KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block); }))
        return st;
    if (int st = step("KX_MODL_ask_feat_body", [&] { return KX_MODL_ask_feat_body(block, &body); })) return st;
    // The cylinder starts at z -1 and is 22 high, so it ends at z 21 and passes both faces of the
    // 20 thick block. Its diameter of 20 puts the hole's sides at x 40 and 60.
    double origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
    if (int st = step("KX_MODL_create_cylinder",
                      [&] { return KX_MODL_create_cylinder(2, body, origin, "22", "20", up, &hole); }))
        return st;
    tag sheet = NULL_TAG;
    if (int st = draw_story::create_drawing("SHEET1", 4, &sheet)) return st;
    if (int st = step("KX_DRAW_open_drawing", [&] { return KX_DRAW_open_drawing(sheet); })) return st;
    view_import_record vi;
    KX_DRAW_initialize_view_info(&vi);
    tag model_top = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
    if (int st = step("KX_VIEW_ask_tag_of_view_name", [&] { return KX_VIEW_ask_tag_of_view_name("TOP", &model_top); }))
        return st;
    const double at_top[2] = {100, 200}, below[2] = {100, 100};
    if (int st = step("KX_DRAW_import_view", [&] { return KX_DRAW_import_view(sheet, model_top, at_top, &vi, &top); }))
        return st;
    if (int st = step("KX_DRAW_add_orthographic_view",
                      [&] { return KX_DRAW_add_orthographic_view(sheet, top, 0, below, &front); }))
        return st;
    std::vector<tag> curves, wider;
    if (int st = loop(front, 30, 70, curves)) return st;
    tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    const double at[3] = {50, 25, 10};
    // The base point has to be a smart object, so it is built from three scalars; its y of 25 sets
    // the cut's depth at the hole's axis.
    for (int i = 0; i < 3; ++i)
        if (int st = step("KX_SO_create_scalar_double",
                          [&] { return KX_SO_create_scalar_double(part, 0, at[i], &s[i]); }))
            return st;
    tag base = NULL_TAG;
    if (int st = step("KX_SO_create_point_3_scalars", [&] { return KX_SO_create_point_3_scalars(part, 0, s, &base); }))
        return st;
    // One construction line among plain ones: a removal with flag 0 treats the two kinds
    // differently.
    logical construction[4] = {0, 1, 0, 0};
    // The record points into curves, which must not grow while it is in use; the wider loop
    // therefore has its own vector. The null direction is filled in by the create call.
    breakout_data_record data{base, NULL_TAG, 4, curves.data(), construction, 0, 1};
    tag line = NULL_TAG;
    if (int st = step("KX_DRAW_create_breakout", [&] { return KX_DRAW_create_breakout(front, &data, &line); }))
        return st;
    tag view = NULL_TAG;
    breakout_data_record back{};
    if (int st = step("KX_DRAW_ask_breakout_data", [&] { return KX_DRAW_ask_breakout_data(line, &view, &back); }))
        return st;
    // The arrays read back belong to the caller.
    KX_free(back.curves);
    KX_free(back.construction);
    if (int st = loop(front, 20, 80, wider)) return st;
    breakout_data_record next{base, NULL_TAG, 4, wider.data(), construction, 0, 1};
    tag replaced = NULL_TAG;
    if (int st = step("KX_DRAW_set_breakout_data", [&] { return KX_DRAW_set_breakout_data(line, &next, &replaced); }))
        return st;
    // The removal takes the new line, since the old one left the view when it was replaced and
    // would be refused.
    return step("KX_DRAW_remove_breakout", [&] { return KX_DRAW_remove_breakout(replaced, 0); });
}

TEST(BreakoutFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"break-out sections", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    // Without this check, a simulation that ran nothing would pass with an empty fault list.
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    for (const faultsim::Fault& f : r.faults) ADD_FAILURE() << faultsim::describe(f);
}

}  // namespace
