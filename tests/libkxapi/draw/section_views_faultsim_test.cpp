// A story of section views under fault simulation: a host error at each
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
#include "kx_draw_sx.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// Set anew by fresh_with_part, so a tag from an earlier process state is not carried into the next
// setup.
tag part = NULL_TAG;

// Handed to simulate as the story's setup. Its host calls are made directly and not through step,
// so story begins at KX_initialize with a part already displayed, made the work part and given its
// modelling layout.
void fresh_with_part() {
    kxtest::fresh_process();
    part = host::parts::create("section_views_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
}

// The record is zeroed first, so a drawing position carries no object or modifier; the type and
// the sheet coordinates alone are set.
assoc_position_record at(double x, double y) {
    assoc_position_record p{};
    p.assoc_type = KX_DRF_DWG_POS;
    p.dwg_pos[0] = x, p.dwg_pos[1] = y;
    return p;
}

// A 60 x 30 x 10 block seen from the top (its centre at sheet (100, 200)).
int story() {
    // Each interface call goes through step under its own name, and a non-zero status ends the
    // story there. Later steps therefore do not use tags that a failed call did not deliver.
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"60", "30", "10"};
    tag block = NULL_TAG;
    if (int st = step("KX_MODL_create_block", [&] { return KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block); }))
        return st;
    drawing_info_record info{};
    info.size_state = KX_DRAW_METRIC_SIZE;
    info.size.size_code = 4;
    info.drawing_scale = 1.0;
    info.units = 1;
    info.projection_angle = 1;
    tag d = NULL_TAG;
    if (int st = step("KX_DRAW_create_drawing", [&] { return KX_DRAW_create_drawing("SHEET1", &info, &d); })) return st;
    if (int st = step("KX_DRAW_open_drawing", [&] { return KX_DRAW_open_drawing(d); })) return st;
    // Declared without initial values, so KX_DRAW_initialize_view_info must fill it before the
    // import reads it.
    view_import_record vi;
    KX_DRAW_initialize_view_info(&vi);
    const double place[2] = {100, 200}, ref[2] = {300, 100};
    tag top = NULL_TAG, model_top = NULL_TAG;
    if (int st = step("KX_VIEW_ask_tag_of_view_name", [&] { return KX_VIEW_ask_tag_of_view_name("TOP", &model_top); }))
        return st;
    if (int st = step("KX_DRAW_import_view", [&] { return KX_DRAW_import_view(d, model_top, place, &vi, &top); }))
        return st;
    // Step direction and arrow direction, shared by all the creators; they must be non-zero and
    // perpendicular.
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // At scale 1 a model point (x, y) lies at sheet (70 + x, 185 + y), so left is model (15, 15),
    // right (45, 10), east (40, 15) and north (30, 25): all inside the block. The segment records
    // below point at these, so they must outlive the calls.
    assoc_position_record centre = at(100, 200), left = at(85, 200), right = at(115, 195), east = at(110, 200),
                            north = at(100, 210);
    // Each creator overwrites this tag; the queries further down see only the view made last.
    tag view = NULL_TAG;
    if (int st = step("KX_DRAW_create_simple_sxview",
                      [&] { return KX_DRAW_create_simple_sxview(d, 1.0, x, y, top, &centre, ref, &view); }))
        return st;
    // Kind 2 is a cut. The cuts run at model y 15 and y 10, and the line steps half way between
    // them, at sheet x 100.
    sxseg_record stepped[2] = {{2, &left, 0}, {2, &right, 0}};
    if (int st = step("KX_DRAW_create_stepped_sxview",
                      [&] { return KX_DRAW_create_stepped_sxview(d, 1.0, x, y, top, 2, stepped, ref, &view); }))
        return st;
    // Order matters: the bend comes first, then the cut. A third position for the arrow may be
    // left out.
    assoc_position_record* half[2] = {&centre, &east};
    if (int st = step("KX_DRAW_create_half_sxview",
                      [&] { return KX_DRAW_create_half_sxview(d, 1.0, x, y, top, 2, half, ref, &view); }))
        return st;
    // The count of 2 is split by the leg-1 count of 1: east belongs to leg 1 and north to leg 2,
    // since each leg needs a cut of its own.
    sxseg_record legs[2] = {{2, &east, 0}, {2, &north, 0}};
    if (int st = step("KX_DRAW_create_revolved_sxview", [&] {
            return KX_DRAW_create_revolved_sxview(d, 1.0, x, y, top, &centre, 2, 1, legs, ref, &view);
        }))
        return st;
    // The first leg runs along the step direction from left to the centre, the second turns 90
    // degrees there.
    sxseg_record unfolded[2] = {{2, &left, 0}, {2, &centre, 90}};
    if (int st = step("KX_DRAW_create_unfolded_sxview",
                      [&] { return KX_DRAW_create_unfolded_sxview(d, 1.0, x, y, top, 2, unfolded, ref, &view); }))
        return st;
    sxseg_record one[1] = {{2, &centre, 0}};
    if (int st = step("KX_DRAW_create_sxview_from_dmv", [&] {
            return KX_DRAW_create_sxview_from_dmv(d, top, 1, 1.0, x, y, 1, one, ref, 0, &view);
        }))
        return st;
    tag line = NULL_TAG;
    if (int st = step("KX_DRAW_ask_sxline_of_sxview", [&] { return KX_DRAW_ask_sxline_of_sxview(view, &line); }))
        return st;
    int n = 0;
    tag* solids = nullptr;
    if (int st = step("KX_DRAW_ask_sxsolids_of_sxview",
                      [&] { return KX_DRAW_ask_sxsolids_of_sxview(view, 1, &n, &solids); }))
        return st;
    // The tag is copied out before the array is freed. An empty list gives NULL_TAG, which the
    // edge query refuses, so the story stops instead of reading past the array.
    const tag solid = n > 0 ? solids[0] : NULL_TAG;
    KX_free(solids);
    int ne = 0;
    tag* edges = nullptr;
    if (int st = step("KX_DRAW_ask_sxedges_of_sxsolid", [&] { return KX_DRAW_ask_sxedges_of_sxsolid(solid, &ne, &edges); }))
        return st;
    tag curve = NULL_TAG;
    const tag edge = ne > 0 ? edges[0] : NULL_TAG;
    KX_free(edges);
    if (int st = step("KX_DRAW_ask_curve_of_sxedge", [&] { return KX_DRAW_ask_curve_of_sxedge(edge, &curve); }))
        return st;
    tag xhatch = NULL_TAG;
    if (int st = step("KX_DRAW_ask_xhatch_of_sxsolid", [&] { return KX_DRAW_ask_xhatch_of_sxsolid(solid, &xhatch); }))
        return st;
    logical is = 0;
    if (int st = step("KX_DRAW_is_sxview", [&] { return KX_DRAW_is_sxview(view, &is); })) return st;
    sxview_display_record disp{};
    if (int st = step("KX_DRAW_ask_sxview_display", [&] { return KX_DRAW_ask_sxview_display(view, &disp); }))
        return st;
    // Changing one field of the record just read keeps the other settings as they were.
    disp.sheet_body = 1;
    if (int st = step("KX_DRAW_set_sxview_display", [&] { return KX_DRAW_set_sxview_display(view, &disp); }))
        return st;
    // The answer is a truth value, not a status. A block is no arc, so 0 is expected and a true
    // answer would end the story as a failure.
    if (int st = step("KX_DRF__is_valid_arc", [&] { return KX_DRF__is_valid_arc(block, 70) ? 1 : 0; })) return st;
    int modifier = 0;
    if (int st = step("KX_DRF__check_assoc_modifier",
                      [&] { return KX_DRF__check_assoc_modifier(1, 0, 1, 2, &modifier); }))
        return st;
    return step("KX_DRF__create_drf_init", [&] { return KX_DRF__create_drf_init(25, 6, nullptr); });
}

TEST(SectionViewsFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"section views", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    // With no runs there would be no faults to list, and the loop below would pass without having
    // tested anything.
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    // Every run ends clean, the setting-up steps of other families (the
    // block and the imported view) included.
    for (const faultsim::Fault& f : r.faults) ADD_FAILURE() << faultsim::describe(f);
}

}  // namespace
