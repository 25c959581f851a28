// A story of the view clipping session under fault simulation: a host error
// at each host call it makes must end clean (the code returned, no piece
// handed out, nothing leaked) and a failed begin leaves no session behind.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/view_ops.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_view_clip.h"
#include "tests/libkxapi/draw/draw_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

tag part = NULL_TAG, view = NULL_TAG;

// The part and a view bounded by 0..100 x 0..50, made before the steps.
void fresh_with_part() {
    part = draw_story::fresh_part("view_clip_story.prt");
    drawing_info_record info{};
    info.size_state = KX_DRAW_METRIC_SIZE;
    info.size.size_code = 4;
    info.drawing_scale = 1.0;
    info.units = 1;
    info.projection_angle = 1;
    KX_initialize();
    tag d = NULL_TAG;
    KX_DRAW_create_drawing("CLIP", &info, &d);
    const double ref[2] = {150, 120}, clip[4] = {0, 100, 0, 50};
    view = host::drawing::make_member_view(d, "CLIPPED", 1, ref, clip, 1.0, false);
    VIEW_set_boundary_defined(view, 1);
}

// The view clips a point, a circle across its right edge and a polyline
// across the whole view, then the session ends.
int story() {
    void* ctx = nullptr;
    if (int st = step("KX_VIEW_begin_view_clipping", [&] { return KX_VIEW_begin_view_clipping(view, &ctx); }))
        return st;
    const double point[3] = {40, 20, 3};
    int result = 0;
    int st = step("KX_VIEW_clip_point_to_view",
                  [&] { return KX_VIEW_clip_point_to_view(view, ctx, point, &result); });
    clip_arc_record circle{{100, 25, 0}, 10, 0, 6.283185307179586};
    clip_arc_record* arcs = nullptr;
    int n = 0;
    if (st == 0)
        st = step("KX_VIEW_clip_arc_to_view",
                  [&] { return KX_VIEW_clip_arc_to_view(view, ctx, &circle, &arcs, &n, &result); });
    KX_free(arcs);
    double pts[6] = {-10, 25, 0, 110, 25, 4};
    clip_polyline_record line{pts, 2};
    clip_polyline_record* pieces = nullptr;
    n = 0;
    if (st == 0)
        st = step("KX_VIEW_clip_polyline_to_view",
                  [&] { return KX_VIEW_clip_polyline_to_view(view, ctx, &line, &pieces, &n, &result); });
    for (int i = 0; pieces && i < n; ++i) KX_free(pieces[i].points);
    KX_free(pieces);
    // The session ends whatever happened before: its context is the
    // caller's to give back.
    const int ended = step("KX_VIEW_end_view_clipping", [&] { return KX_VIEW_end_view_clipping(ctx, view); });
    KX_free(ctx);
    return st != 0 ? st : ended;
}

TEST(ViewClipFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"view clipping", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    for (const faultsim::Fault& f : r.faults) ADD_FAILURE() << faultsim::describe(f);
}

}  // namespace
