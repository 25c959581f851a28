// A story of drawings under fault simulation: a host error at each host
// call it makes must end clean, with the model and the undo list as
// before a call that failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "host/apps/drawing/drawings.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_codes.h"
#include "kx_draw.h"
#include "tests/libkxapi/draw/draw_story.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// Filled by fresh_with_part before the story runs, then read by story for the component and the
// line it makes. It sits at namespace scope because both functions go to simulate without
// arguments, so they have no other way to share the tag.
tag part = NULL_TAG;

void fresh_with_part() { part = draw_story::fresh_part("draw_story.prt"); }

// Runs the calls in one fixed order, each inside a step that carries its name, and returns at the
// first status that is not 0. Later steps rely on what earlier ones left behind (the tag d, the
// open drawing, the name MAIN), so going on after a failure would test something else.
int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    drawing_info_record info{};
    info.size_state = KX_DRAW_METRIC_SIZE;
    info.size.size_code = 4;
    info.drawing_scale = 1.0;
    info.units = 1;
    info.projection_angle = 1;
    tag d = NULL_TAG;
    if (int st = step("KX_DRAW_create_drawing", [&] { return KX_DRAW_create_drawing("SHEET1", &info, &d); })) return st;
    // The clip rectangle is given as x from, x to, y from, y to in view coordinates. Borders come
    // back in another order: left, bottom, right, top.
    const double ref[2] = {100, 80}, clip[4] = {-20, 30, -10, 15};
    // The last argument makes the view associative, so its scale follows the drawing's. The two
    // information steps below depend on this.
    const tag v = host::drawing::make_member_view(d, "PLAN", 1, ref, clip, 1.0, true);
    if (int st = step("KX_DRAW_open_drawing", [&] { return KX_DRAW_open_drawing(d); })) return st;
    // The null tag stands for the current drawing, so this step must come after the opening. With
    // no drawing open the call would be refused.
    if (int st = step("KX_DRAW_rename_drawing", [&] { return KX_DRAW_rename_drawing(NULL_TAG, "MAIN"); })) return st;
    drawing_info_record wide = info;
    wide.size_state = KX_DRAW_CUSTOM_SIZE;
    wide.size.custom_size.height = 300;
    wide.size.custom_size.width = 420;
    wide.drawing_scale = 0.5;
    // The scale goes from 1.0 to 0.5 with an associative view on the sheet, which the call reports
    // by a code of its own although the change is made. That code is turned into 0, since any
    // other value would end the story here.
    if (int st = step("KX_DRAW_set_drawing_info", [&] {
            const int s = KX_DRAW_set_drawing_info(d, &wide);
            return s == KX_DRAW_ERR_ONE_MORE_VIEWS_HAVE ? 0 : s;
        }))
        return st;
    drawing_info_record back{};
    if (int st = step("KX_DRAW_ask_drawing_info", [&] { return KX_DRAW_ask_drawing_info(d, &back); })) return st;
    // The point must lie on the sheet, which is 420 wide and 300 high by now, and the drawing must
    // still be the current one.
    const double to[2] = {150, 120};
    if (int st = step("KX_DRAW_set_drawing_ref_pt", [&] { return KX_DRAW_set_drawing_ref_pt(d, v, to); })) return st;
    if (int st = step("KX_DRAW_set_view_status", [&] { return KX_DRAW_set_view_status(v, 2); })) return st;
    double borders[4];
    if (int st = step("KX_DRAW_ask_view_borders", [&] { return KX_DRAW_ask_view_borders(v, borders); })) return st;
    plot_data_record plot{};
    std::strcpy(plot.name, "PLOTTER");
    plot.copies = 2;
    if (int st = step("KX_DRAW_set_plotter_data", [&] { return KX_DRAW_set_plotter_data(d, &plot); })) return st;
    if (int st = step("KX_DRAW_ask_plotter_data", [&] { return KX_DRAW_ask_plotter_data(d, &plot); })) return st;
    int n = 0;
    tag* views = nullptr;
    if (int st = step("KX_DRAW_ask_views", [&] { return KX_DRAW_ask_views(d, &n, &views); })) return st;
    // The caller owns the array. It is released before the next step because an early return there
    // would skip the release.
    KX_free(views);
    tag* drawings = nullptr;
    if (int st = step("KX_DRAW_ask_drawings", [&] { return KX_DRAW_ask_drawings(&n, &drawings); })) return st;
    KX_free(drawings);
    if (int st = step("KX_DRAW_ask_num_views", [&] { return KX_DRAW_ask_num_views(d, &n); })) return st;
    if (int st = step("KX_DRAW_ask_num_drawings", [&] { return KX_DRAW_ask_num_drawings(&n); })) return st;
    double at[2];
    if (int st = step("KX_DRAW_ask_drawing_ref_pt", [&] { return KX_DRAW_ask_drawing_ref_pt(v, at); })) return st;
    int view_status = 0;
    if (int st = step("KX_DRAW_ask_view_status", [&] { return KX_DRAW_ask_view_status(v, &view_status); })) return st;
    // Puts back the first record, so the scale goes from 0.5 to 1.0 and the associative view may
    // be reported again. The code is mapped to 0 for the same reason as above.
    if (int st = step("KX_DRAW_set_dwg_info_nocheck", [&] {
            const int s = KX_DRAW_set_dwg_info_nocheck(d, &info);
            return s == KX_DRAW_ERR_ONE_MORE_VIEWS_HAVE ? 0 : s;
        }))
        return st;
    // The length travels in count and the text is copied without a terminator. MAIN is the name
    // given by the rename step, so the lookup below has a drawing to find.
    counted_name name{};
    name.count = 4;
    std::memcpy(name.text, "MAIN", 4);
    const int drawings_kind = KX_VIEW_CONTEXT_DRAWINGS;
    tag object = NULL_TAG;
    int seq0 = 0, cur = 0, lookup = 0;
    // This call returns nothing, so the lambda supplies the 0 that step expects. The outcome goes
    // to lookup, which the story does not examine.
    if (int st = step("kx0640_", [&] {
            kx0640_(&name, &drawings_kind, &object, &seq0, &cur, &lookup);
            return 0;
        }))
        return st;
    if (int st = step("kx0641_", [&] {
            kx0641_(&v, nullptr, &seq0, &cur);
            return 0;
        }))
        return st;
    if (int st = step("kx0642_", [&] {
            kx0642_(&d, &name);
            return 0;
        }))
        return st;
    if (int st = step("KX_DRAW_set_view_thd_meth", [&] { return KX_DRAW_set_view_thd_meth(v, 1); })) return st;
    int method = 0;
    if (int st = step("KX_DRAW_ask_view_thd_meth", [&] { return KX_DRAW_ask_view_thd_meth(v, &method); })) return st;
    if (int st = step("KX_DRAW_set_view_thd_app_pitch", [&] { return KX_DRAW_set_view_thd_app_pitch(v, 0.5); }))
        return st;
    double pitch = 0;
    if (int st = step("KX_DRAW_ask_view_thd_app_pitch", [&] { return KX_DRAW_ask_view_thd_app_pitch(v, &pitch); }))
        return st;
    const tag component = host::views::make_component(part);
    if (int st =
            step("KX_DRAW_set_comp_section_in_view", [&] { return KX_DRAW_set_comp_section_in_view(component, v, 1); }))
        return st;
    // The second call gives the other value for the same component, which takes it through the
    // move from one set to the other and not just a first entry.
    if (int st =
            step("KX_DRAW_set_comp_section_in_view", [&] { return KX_DRAW_set_comp_section_in_view(component, v, 0); }))
        return st;
    int property = 0;
    if (int st = step("KX_DRAW_ask_comp_section_in_view",
                      [&] { return KX_DRAW_ask_comp_section_in_view(component, v, &property); }))
        return st;
    // The line is made directly in the host and put into a group of type 2 and subtype 1, so that
    // the question below has a group to report.
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    host::drawing::make_curve_group(part, {line}, 2, 1);
    tag group = NULL_TAG;
    int group_type = 0, group_subtype = 0;
    if (int st = step("KX_DRAW_ask_group_of_curve",
                      [&] { return KX_DRAW_ask_group_of_curve(line, &group, &group_type, &group_subtype); }))
        return st;
    tag of = NULL_TAG;
    if (int st = step("KX_DRAW_ask_drawing_of_view", [&] { return KX_DRAW_ask_drawing_of_view(v, &of); })) return st;
    // State 1 leaves the drawing display, after which no drawing is current. The deletion at the
    // end needs this, because a drawing that is still displayed is refused.
    if (int st = step("KX_DRAW_set_display_state", [] { return KX_DRAW_set_display_state(1); })) return st;
    int state = 0;
    if (int st = step("KX_DRAW_ask_display_state", [&] { return KX_DRAW_ask_display_state(&state); })) return st;
    tag found = NULL_TAG;
    // The sheet view bears the drawing's name followed by @0, and the rename carried over to it,
    // so the name to ask for is no longer SHEET1@0.
    if (int st = step("KX_VIEW_ask_tag_of_view_name", [&] { return KX_VIEW_ask_tag_of_view_name("MAIN@0", &found); }))
        return st;
    tag work = NULL_TAG;
    if (int st = step("KX_VIEW_ask_work_view", [&] { return KX_VIEW_ask_work_view(&work); })) return st;
    int seq = 0;
    if (int st = step("KX_VIEW__find_view_seq", [&] { return KX_VIEW__find_view_seq(&work, &seq); })) return st;
    if (int st = step("KX_VIEW__verify", [] { return KX_VIEW__verify(3); })) return st;
    return step("KX_DRAW_delete_drawing", [&] { return KX_DRAW_delete_drawing(d); });
}

// Hands simulate a label, the story and the function that prepares a fresh part, then judges the
// report. Faults in the report do not fail the test by themselves: the loop accepts one known kind
// and fails on the rest.
TEST(DrawFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"drawings", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    // Without this check a report with no runs would pass, since the loop over its faults would
    // have nothing to examine.
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    // The undo bracket's own fault, shared by every bracketed edit: a
    // failure to delete the mark after a successful edit is reported while
    // the edit stays.
    for (const faultsim::Fault& f : r.faults)
        EXPECT_TRUE(f.call == "UNDO_JQ_delete_mark" && f.check == "model") << faultsim::describe(f);
}

}  // namespace
