// A story of section-line edits under fault simulation: a host error at
// each host call it makes must end clean, with the model and the undo list
// as before a call that failed.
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

// The story makes no part of its own: it works in the one made here, which has to be both the
// display part and the work part.
void fresh_with_part() {
    kxtest::fresh_process();
    const tag part = host::parts::create("section_lines_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
}

// Positions are in sheet coordinates. With the top view's centre at (100, 200) and scale 1, the
// block covers x 70 to 130 and y 185 to 215, so sheet (90, 200) is model (20, 15).
assoc_position_record at(double x, double y) {
    assoc_position_record p{};
    p.assoc_type = KX_DRF_DWG_POS;
    p.dwg_pos[0] = x, p.dwg_pos[1] = y;
    return p;
}

// The outputs of a kind query.
struct LineAnswer {
    double step[3] = {}, arrow[3] = {};
    tag parent = NULL_TAG, view = NULL_TAG;
    int n_leg1 = 0, count = 0;
    // Both lists start null, so a query that fails before writing them leaves the destructor null
    // pointers to pass on, not wild ones.
    tag* segments = nullptr;
    int* kinds = nullptr;
    // The lists belong to the caller, and freeing them here also covers the early returns after a
    // failed step. A copied answer would free them twice, so lambdas capture it by reference.
    ~LineAnswer() {
        KX_free(segments);
        KX_free(kinds);
    }
};

// The kind queries, each on a line of its kind (the pictorial query on
// the simple line, which it refuses after its early outputs), a cut added
// by record to a revolved line and its rotation point moved.
int walk_kind_queries(tag d, tag top, tag line) {
    {
        // Each query gets an answer in a scope of its own, since a second query into the same one
        // would overwrite the list pointers and leak the first lists.
        LineAnswer a;
        if (int st = step("KX_DRAW_ask_simple_sxline", [&] {
                return KX_DRAW_ask_simple_sxline(line, a.step, a.arrow, &a.parent, &a.view, &a.n_leg1, &a.count,
                                                 &a.segments, &a.kinds);
            }))
            return st;
    }
    {
        LineAnswer a;
        int kind = 0;
        // Starts at 1, and kind at 0, so that the values tested below can only have come from the
        // query.
        logical pictorial = 1;
        const int st = step("KX_DRAW_ask_pictorial_sxline", [&] {
            return KX_DRAW_ask_pictorial_sxline(line, &kind, a.step, a.arrow, &a.parent, &a.view, &a.n_leg1, &a.count,
                                                &a.segments, &pictorial, &a.kinds);
        });
        // Here the refusal 1405002 is the right result. Any other status, success included, ends
        // the walk with -1, as does an early output that was not written.
        if (st != 1405002 || kind != 1 || pictorial != 0) return -1;
    }
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, ref[2] = {300, 250};
    // Stepped: two cuts with a bend between.
    assoc_position_record sp[3] = {at(80, 200), at(95, 195), at(110, 190)};
    // The first field is the segment's kind (1 arrow, 2 cut, 3 bend) and the last its cut angle.
    // The records only point to their positions, so the position array has to outlive the call.
    sxseg_record stepped[3] = {{2, &sp[0], 0}, {3, &sp[1], 0}, {2, &sp[2], 0}};
    // Both tags are reused for all four kinds below, so the line must be asked for again after
    // each view is made.
    tag view = NULL_TAG, l = NULL_TAG;
    if (int st = step("KX_DRAW_create_stepped_sxview",
                      [&] { return KX_DRAW_create_stepped_sxview(d, 1.0, x, y, top, 3, stepped, ref, &view); }))
        return st;
    if (int st = step("KX_DRAW_ask_sxline_of_sxview", [&] { return KX_DRAW_ask_sxline_of_sxview(view, &l); })) return st;
    {
        LineAnswer a;
        // A stepped line of three segments gets kind 1 from KX_DRAW_ask_sxline_type, yet this
        // query accepts it, because the answer there follows the segment count.
        if (int st = step("KX_DRAW_ask_stepped_sxline", [&] {
                return KX_DRAW_ask_stepped_sxline(l, a.step, a.arrow, &a.parent, &a.view, &a.n_leg1, &a.count,
                                                  &a.segments, &a.kinds);
            }))
            return st;
    }
    // Half: bend at the centre, cut to the right.
    assoc_position_record bend = at(100, 200), cut = at(115, 200);
    // The half view takes bare positions without kinds or angles, so their order carries the
    // meaning: the bend first, then the cut.
    assoc_position_record* half[2] = {&bend, &cut};
    if (int st = step("KX_DRAW_create_half_sxview",
                      [&] { return KX_DRAW_create_half_sxview(d, 1.0, x, y, top, 2, half, ref, &view); }))
        return st;
    if (int st = step("KX_DRAW_ask_sxline_of_sxview", [&] { return KX_DRAW_ask_sxline_of_sxview(view, &l); })) return st;
    {
        LineAnswer a;
        if (int st = step("KX_DRAW_ask_half_sxline", [&] {
                return KX_DRAW_ask_half_sxline(l, a.step, a.arrow, &a.parent, &a.view, &a.n_leg1, &a.count,
                                               &a.segments, &a.kinds);
            }))
            return st;
    }
    // Unfolded: one cut at 30 degrees, an arrow.
    assoc_position_record up[2] = {at(90, 200), at(120, 200)};
    sxseg_record unfolded[2] = {{2, &up[0], 30}, {1, &up[1], 0}};
    if (int st = step("KX_DRAW_create_unfolded_sxview",
                      [&] { return KX_DRAW_create_unfolded_sxview(d, 1.0, x, y, top, 2, unfolded, ref, &view); }))
        return st;
    if (int st = step("KX_DRAW_ask_sxline_of_sxview", [&] { return KX_DRAW_ask_sxline_of_sxview(view, &l); })) return st;
    {
        LineAnswer a;
        if (int st = step("KX_DRAW_ask_unfolded_sxline", [&] {
                return KX_DRAW_ask_unfolded_sxline(l, a.step, a.arrow, &a.parent, &a.view, &a.n_leg1, &a.count,
                                                   &a.segments, &a.kinds);
            }))
            return st;
    }
    // Revolved about (90, 200): leg 1 to the left, leg 2 up.
    assoc_position_record rot = at(90, 200), rp[2] = {at(80, 200), at(90, 210)};
    sxseg_record revolved[2] = {{2, &rp[0], 0}, {2, &rp[1], 0}};
    // The 2 counts the segments and the 1 those of leg 1, so the first record, 10 to the left of
    // the rotation point, is leg 1 and the second, 10 above it, is leg 2.
    if (int st = step("KX_DRAW_create_revolved_sxview", [&] {
            return KX_DRAW_create_revolved_sxview(d, 1.0, x, y, top, &rot, 2, 1, revolved, ref, &view);
        }))
        return st;
    if (int st = step("KX_DRAW_ask_sxline_of_sxview", [&] { return KX_DRAW_ask_sxline_of_sxview(view, &l); })) return st;
    // Adding by record takes no leg number, unlike KX_DRAW_add_sxline_sxseg. This cut lies 15 to
    // the left of the rotation point, on the side of leg 1.
    assoc_position_record more = at(75, 200);
    sxseg_record record{2, &more, 0};
    tag added = NULL_TAG;
    if (int st = step("KX_DRAW_add_sxseg", [&] { return KX_DRAW_add_sxseg(l, &record, &added); })) return st;
    // The point moves 5 to the right at the same height, so the cuts at x 80 and 75 stay to its
    // left.
    const assoc_position_record moved = at(95, 200);
    if (int st = step("KX_DRAW_move_sxline_rotpt", [&] { return KX_DRAW_move_sxline_rotpt(l, &moved); })) return st;
    LineAnswer a;
    assoc_position_record where{};
    int leg1 = 0, leg2 = 0;
    return step("KX_DRAW_ask_revolved_sxline", [&] {
        return KX_DRAW_ask_revolved_sxline(l, a.step, a.arrow, &a.parent, &where, &a.view, &a.n_leg1, &a.count, &leg1,
                                           &leg2, &a.segments, &a.kinds);
    });
}

// A 60 x 30 x 10 block seen from the top (its centre at sheet (100, 200)),
// a simple section through it, and every edit of its line.
int story() {
    // A status other than 0 ends the story at once and is its result. The test below picks out
    // section-line faults by "sxline" or "sxseg" in their place, so the names given to step should
    // stay those of the functions called.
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
    view_import_record vi;
    // The record is declared without values, so this has to fill it before the import reads it. It
    // is called outside step and its result is not looked at.
    KX_DRAW_initialize_view_info(&vi);
    const double place[2] = {100, 200}, ref[2] = {300, 100};
    tag top = NULL_TAG, model_top = NULL_TAG;
    // This is the model's own view; the import below makes the view on the sheet from it, and that
    // one, top, is the parent of the sections.
    if (int st = step("KX_VIEW_ask_tag_of_view_name", [&] { return KX_VIEW_ask_tag_of_view_name("TOP", &model_top); }))
        return st;
    if (int st = step("KX_DRAW_import_view", [&] { return KX_DRAW_import_view(d, model_top, place, &vi, &top); }))
        return st;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const assoc_position_record centre = at(100, 200), lower = at(100, 195), right = at(115, 192);
    tag view = NULL_TAG, line = NULL_TAG;
    if (int st = step("KX_DRAW_create_simple_sxview",
                      [&] { return KX_DRAW_create_simple_sxview(d, 1.0, x, y, top, &centre, ref, &view); }))
        return st;
    if (int st = step("KX_DRAW_ask_sxline_of_sxview", [&] { return KX_DRAW_ask_sxline_of_sxview(view, &line); }))
        return st;
    tag added = NULL_TAG;
    // Kind 2 is a cut. From here until the delete below the line has two segments and counts as
    // stepped.
    if (int st = step("KX_DRAW_add_sxline_sxseg", [&] { return KX_DRAW_add_sxline_sxseg(line, 2, 1, &right, &added); }))
        return st;
    if (int st = step("KX_DRAW_move_sxline_sxseg", [&] { return KX_DRAW_move_sxline_sxseg(added, &lower); })) return st;
    // The cut was just moved to (100, 195), so going back to (115, 192) gives the move by record a
    // real change to make.
    assoc_position_record again = right;
    sxseg_record record{2, &again, 0};
    if (int st = step("KX_DRAW_move_sxseg", [&] { return KX_DRAW_move_sxseg(added, &record); })) return st;
    sxseg_info_record seg{};
    tag object = NULL_TAG;
    // The query allocates the position and the caller frees it. A failed query leaves it null, so
    // the early return has nothing to free.
    assoc_position_record* where = nullptr;
    if (int st = step("KX_DRAW_ask_sxline_sxseg", [&] { return KX_DRAW_ask_sxline_sxseg(added, &seg, &object, &where); }))
        return st;
    KX_free(where);
    // This also makes the line simple again, which walk_kind_queries relies on when it expects
    // kind 1.
    if (int st = step("KX_DRAW_delete_sxline_sxseg", [&] { return KX_DRAW_delete_sxline_sxseg(added); })) return st;
    int kind = 0;
    if (int st = step("KX_DRAW_ask_sxline_type", [&] { return KX_DRAW_ask_sxline_type(line, &kind); })) return st;
    sxline_display_record disp{};
    int value = 0;
    if (int st = step("KX_DRAW_ask_sxline_display", [&] { return KX_DRAW_ask_sxline_display(line, &disp, &value); }))
        return st;
    // Only two fields change; the others keep the values just read, so they stay within the bounds
    // the edit checks. Head type 4 with value 2 also has the view label edited, unless the line's
    // display type is already 5.
    disp.arrow_head_type = 4, disp.arrow_past_part = 1.5;
    if (int st = step("KX_DRAW_edit_sxline_display", [&] { return KX_DRAW_edit_sxline_display(line, &disp, 2); }))
        return st;
    // Lines made after this take these defaults, so the ones in walk_kind_queries start from the
    // edited display.
    if (int st = step("KX_DRAW_set_sxline_default_prfs", [&] { return KX_DRAW_set_sxline_default_prfs(&disp, 2); }))
        return st;
    if (int st = step("KX_DRAW_ask_sxline_default_prfs", [&] { return KX_DRAW_ask_sxline_default_prfs(&disp, &value); }))
        return st;
    if (int st = walk_kind_queries(d, top, line)) return st;
    // Type 3 gives the hinge by two positions, which must differ, as coincident ends are refused
    // with 1405063. From (90, 185) to (90, 215) it is vertical, so the cut through (100, 200)
    // turns from along x to along y.
    hinge_line_record hinge{};
    hinge.hinge_type = 3;
    hinge.u.positions.first = at(90, 185);
    hinge.u.positions.second = at(90, 215);
    return step("KX_DRAW_redefine_sxline_hinge", [&] { return KX_DRAW_redefine_sxline_hinge(line, &hinge, 0); });
}

TEST(SectionLinesFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"section lines", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    // Without this, a simulation that ran nothing would report no faults and pass.
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    // The section-line functions leave no fault: a failed step leaves the
    // model and the undo list as they were. (The setting-up steps of other
    // families are their stories' concern.)
    for (const faultsim::Fault& f : r.faults) {
        // Making a section view does not match, since its name holds only "sxview", so such a
        // fault is printed above but does not fail the test. KX_DRAW_ask_sxline_of_sxview does
        // match.
        const bool ours = f.where.find("sxline") != std::string::npos || f.where.find("sxseg") != std::string::npos;
        EXPECT_FALSE(ours) << faultsim::describe(f);
    }
}

}  // namespace
