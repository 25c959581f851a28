// A story of view operations, view-dependent edits and render sets under
// fault simulation: a host error at each host call it makes must end clean,
// with the model and the undo list as before a call that failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_view_ops.h"
#include "tests/libkxapi/draw/draw_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// Shared by the setup and the story, which are handed to the simulation as two separate functions.
// The setup has to run first, since the story builds its body, edges and line in this part.
tag part = NULL_TAG;

void fresh_with_part() { part = draw_story::fresh_part("view_ops_story.prt"); }

// Each interface call goes through step, and the first non-zero status ends the story and becomes
// its result. The host calls outside step build the model and carry no status to check. Locals
// start anew on each run, so nothing but the part is carried in from outside.
int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    tag d = NULL_TAG;
    if (int st = draw_story::create_drawing("SHEET1", 3, &d)) return st;
    const double ref[2] = {200, 150}, clip[4] = {-60, 60, -20, 20};
    const tag v = host::drawing::make_member_view(d, "FRONT@3", 1, ref, clip, 0.5, false);
    // The rows are the view's x, y and depth axes in model space: sheet x follows model x, sheet y
    // follows model z, and the depth runs along -y, which makes a front view.
    const double rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0}, origin[3] = {0, 0, 0};
    host::hidden_lines::orient_view(v, rows, origin);
    const tag body = host::views::make_body(part, 0).body;
    const tag top = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_SOLID, HOST_SUBTYPE_EDGE, part});
    const tag bottom = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_SOLID, HOST_SUBTYPE_EDGE, part});
    if (int st = step("KX_DRAW_open_drawing", [&] { return KX_DRAW_open_drawing(d); })) return st;
    const double model[3] = {100, 25, 20};
    double at[2] = {0, 0}, back[3] = {0, 0, 0};
    if (int st = step("KX_VIEW_map_model_to_drawing", [&] { return KX_VIEW_map_model_to_drawing(v, model, at); }))
        return st;
    if (int st = step("KX_VIEW_map_drawing_to_model", [&] { return KX_VIEW_map_drawing_to_model(v, at, back); }))
        return st;
    tag o = NULL_TAG;
    // A null object asks for the first one of the cycle.
    if (int st = step("KX_VIEW_cycle_objects", [&] { return KX_VIEW_cycle_objects(v, 1, &o); })) return st;
    if (int st = step("uc6400", [&] { return uc6400("FRONT@3", top); })) return st;
    const double range[2] = {0.2, 0.7};
    // The -1 values leave colour and width unchanged; only the font is set, on the part of the
    // edge from 0.2 to 0.7.
    if (int st = step("uc6406", [&] { return uc6406("FRONT@3", bottom, range, -1, 2, -1); })) return st;
    int count = 0;
    view_edit_record* records = nullptr;
    if (int st = step("KX_VIEW_ask_vde_data", [&] { return KX_VIEW_ask_vde_data(bottom, &count, &records); }))
        return st;
    // The records were allocated for the caller, who frees them once the call has succeeded.
    KX_free(records);
    char name[31];
    double r[2];
    int color = 0, font = 0, width = 0;
    // Records are numbered from 1. The edit made above is the only one on this edge, so 1 is also
    // the last.
    if (int st = step("uc6408", [&] { return uc6408(bottom, 1, name, r, &color, &font, &width); })) return st;
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    if (int st = step("uc6402", [&] { return uc6402("FRONT@3", line); })) return st;
    int dependent = 0;
    if (int st = step("uc6409", [&] { return uc6409(line, &dependent, name); })) return st;
    if (int st = step("uc6401", [&] { return uc6401("FRONT@3", line); })) return st;
    // The same change as uc6402 and uc6401 made, now by the view's tag. It works here because
    // uc6401 has just given the line back to the model.
    if (int st = step("KX_VIEW_convert_to_view", [&] { return KX_VIEW_convert_to_view(v, line); })) return st;
    if (int st = step("KX_VIEW_convert_to_model", [&] { return KX_VIEW_convert_to_model(v, line); })) return st;
    // The line is made dependent once more so that uc6404, which moves the view's dependent
    // objects to the model, has something to move; with none it answers 3.
    if (int st = step("uc6402", [&] { return uc6402("FRONT@3", line); })) return st;
    if (int st = step("uc6404", [&] { return uc6404("FRONT@3"); })) return st;
    // This clears the edit of the bottom edge alone. The erasure of the top edge stays, so uc6405
    // below still finds an edit to remove.
    if (int st = step("uc6403", [&] { return uc6403("FRONT@3", bottom); })) return st;
    if (int st = step("uc6405", [&] { return uc6405("FRONT@3"); })) return st;
    KX_DRAW_render_set_parms p{};
    p.hidden_line = 0, p.hidden_line_font = 2, p.hidden_line_width = -1, p.edge_hiding_edge = 1;
    p.visible_line_font = 1, p.visible_line_width = -1;
    tag set = NULL_TAG;
    if (int st = step("KX_DRAW_create_render_set", [&] { return KX_DRAW_create_render_set("HOLED", &p, &set); }))
        return st;
    if (int st = step("KX_DRAW_set_render_set_objects", [&] { return KX_DRAW_set_render_set_objects(set, 1, &body); }))
        return st;
    int n = 0;
    tag* list = nullptr;
    if (int st = step("KX_DRAW_ask_render_set_objects", [&] { return KX_DRAW_ask_render_set_objects(set, &n, &list); }))
        return st;
    KX_free(list);
    // The set that took hidden lines out now draws them in colour 5, and the same record then
    // receives the values read back.
    p.hidden_line = 1, p.hidden_line_color = 5;
    if (int st = step("KX_DRAW_set_render_set_parms", [&] { return KX_DRAW_set_render_set_parms(set, &p); })) return st;
    if (int st = step("KX_DRAW_ask_render_set_parms", [&] { return KX_DRAW_ask_render_set_parms(set, &p); })) return st;
    if (int st = step("KX_DRAW_set_render_sets_for_view", [&] { return KX_DRAW_set_render_sets_for_view(v, 1, &set); }))
        return st;
    if (int st = step("KX_DRAW_ask_render_sets_of_view", [&] { return KX_DRAW_ask_render_sets_of_view(v, &n, &list); }))
        return st;
    KX_free(list);
    if (int st = step("KX_DRAW_ask_render_sets", [&] { return KX_DRAW_ask_render_sets(&n, &list); })) return st;
    KX_free(list);
    double bounds[4];
    if (int st = step("KX_VIEW_ask_xy_clip", [&] { return KX_VIEW_ask_xy_clip(v, bounds); })) return st;
    // Raising the upper x bound keeps each low bound below its high one, as the setter requires.
    bounds[1] += 5;
    if (int st = step("KX_VIEW_set_xy_clip", [&] { return KX_VIEW_set_xy_clip(v, bounds); })) return st;
    int flag = 0;
    if (int st = step("KX_VIEW_has_break_line", [&] { return KX_VIEW_has_break_line(v, &flag); })) return st;
    int type = 0, subtype = 0;
    if (int st = step("KX_VIEW_ask_type", [&] { return KX_VIEW_ask_type(v, &type, &subtype); })) return st;
    // The suffix is kept, so the view is now SIDE@3. Calls that look it up as FRONT@3 have to come
    // before this step; the later ones use its tag.
    if (int st = step("KX_VIEW_rename", [&] { return KX_VIEW_rename(v, "SIDE"); })) return st;
    if (int st = step("KX_VIEW_save_all_active_views", [] { return KX_VIEW_save_all_active_views(); })) return st;
    if (int st = step("KX_VIEW_expand_view", [&] { return KX_VIEW_expand_view(v); })) return st;
    logical expanded = false;
    if (int st = step("KX_VIEW_is_expanded", [&] { return KX_VIEW_is_expanded(&expanded); })) return st;
    if (int st = step("KX_VIEW_unexpand_work_view", [] { return KX_VIEW_unexpand_work_view(); })) return st;
    // Expanding the work view is refused in a drawing session, so the display state changes before
    // that step.
    if (int st = step("KX_DRAW_set_display_state", [] { return KX_DRAW_set_display_state(1); })) return st;
    if (int st = step("KX_VIEW_expand_work_view", [] { return KX_VIEW_expand_work_view(); })) return st;
    if (int st = step("KX_VIEW_unexpand_work_view", [] { return KX_VIEW_unexpand_work_view(); })) return st;
    tag copy = NULL_TAG;
    return step("KX_VIEW_copy_view", [&] { return KX_VIEW_copy_view(NULL_TAG, "WORKCOPY", &copy); });
}

TEST(ViewOpsFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"view operations", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    // With no runs there would be no faults to list, and the loop below would pass without having
    // tested anything.
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    // A reported fault is accepted only when it comes from a failing UNDO_JQ_delete_mark and
    // concerns the model check. Another call or another check fails the test and prints the fault.
    for (const faultsim::Fault& f : r.faults)
        EXPECT_TRUE(f.call == "UNDO_JQ_delete_mark" && f.check == "model") << faultsim::describe(f);
}

}  // namespace
