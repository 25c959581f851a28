// A story of simplified curves under fault simulation: a host error at each
// host call it makes must end clean, with the model and the undo list as
// before a call that failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_draw_crv_simp.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "tests/libkxapi/draw/draw_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

tag part = NULL_TAG;

void fresh_with_part() {
    part = draw_story::fresh_part("curve_simplify_story.prt");
}

// A 60 x 30 x 10 block seen from the top: one of its edges simplified in
// the view and read back.
int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"60", "30", "10"};
    tag block = NULL_TAG;
    if (int st = step("KX_MODL_create_block", [&] { return KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block); }))
        return st;
    tag body = NULL_TAG;
    if (int st = step("KX_MODL_ask_feat_body", [&] { return KX_MODL_ask_feat_body(block, &body); })) return st;
    tag_list* edges = nullptr;
    if (int st = step("KX_MODL_ask_body_edges", [&] { return KX_MODL_ask_body_edges(body, &edges); })) return st;
    tag edge = NULL_TAG;
    KX_MODL_ask_list_item(edges, 0, &edge);
    KX_MODL_delete_list(&edges);
    drawing_info_record info{};
    info.size_state = KX_DRAW_METRIC_SIZE;
    info.size.size_code = 4;
    info.drawing_scale = 1.0;
    info.units = 1;
    info.projection_angle = 1;
    tag d = NULL_TAG;
    if (int st = step("KX_DRAW_create_drawing", [&] { return KX_DRAW_create_drawing("SHEET1", &info, &d); })) return st;
    if (int st = step("KX_DRAW_open_drawing", [&] { return KX_DRAW_open_drawing(d); })) return st;
    view_import_record vi;
    KX_DRAW_initialize_view_info(&vi);
    const double place[2] = {100, 200};
    tag top = NULL_TAG, model_top = NULL_TAG;
    if (int st = step("KX_VIEW_ask_tag_of_view_name", [&] { return KX_VIEW_ask_tag_of_view_name("TOP", &model_top); }))
        return st;
    if (int st = step("KX_DRAW_import_view", [&] { return KX_DRAW_import_view(d, model_top, place, &vi, &top); }))
        return st;
    int n = 0;
    tag* curves = nullptr;
    const int made = step("KX_DRAW_create_simplified_curve",
                          [&] { return KX_DRAW_create_simplified_curve(edge, top, 1, &n, &curves); });
    KX_free(curves);
    // An edge the top view does not draw (a vertical one) gives 1405068.
    if (made != 0 && made != KX_DRAW_ERR_UNABLE_PERFORM_SIMPLIFICATION_CURVE) return made;
    tag view = NULL_TAG, group = NULL_TAG;
    logical option = 0;
    const int st = step("KX_DRAW_ask_simplified_curve",
                        [&] { return KX_DRAW_ask_simplified_curve(edge, &view, &group, &option, &n, &curves); });
    KX_free(curves);
    return st;
}

TEST(CurveSimplifyFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"simplified curves", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    // The one fault of this family: the redisplay after the host kept the
    // group (the create sets no undo mark, so a failed redisplay leaves the
    // group made while the call answers the failure).
    for (const faultsim::Fault& f : r.faults)
        if (f.where.find("simplified") != std::string::npos) {
            EXPECT_TRUE(f.call == "DSS_REGEN_regen_object" && f.check == "model") << faultsim::describe(f);
        }
}

}  // namespace
