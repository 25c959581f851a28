// Break-out sections through the interface: the front view of the 100 x 50
// x 20 block holed through its thickness (radius 10 at (50, 25)), placed
// with its centre at sheet (100, 100): the block spans sheet x 50 to 150,
// y 90 to 110; the hole's hidden outlines lie at sheet x 90 and 110. The
// loop runs from model x 30 to 70 (sheet x 80 to 120) over the whole
// height; the base point lies on the hole's axis (y 25).
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/breakouts.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_curves.h"
#include "host/base/services/objects.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/base/services/error.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_draw_sx.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_so.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/support/part_files.h"

namespace {

using host::drawing::CurveKind;
using host::drawing::ViewCurve;
using Pt = std::array<double, 2>;

class BreakoutTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "50", "20"};
        tag block = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(block, &body), 0);
        double origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
        tag hole = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_cylinder(2, body, origin, "22", "20", up, &hole), 0);
        sheet = drawing("SHEET1");
        ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        const double at[2] = {100, 200};
        ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), at, &info, &top), 0);
        const double below[2] = {100, 100};
        ASSERT_EQ(KX_DRAW_add_orthographic_view(sheet, top, 0, below, &front), 0);
        axis_point = point(50, 25, 10);
    }
    tag point(double x, double y, double z) {
        tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
        const double v[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(KX_SO_create_scalar_double(part, 0, v[i], &s[i]), 0);
        tag p = NULL_TAG;
        EXPECT_EQ(KX_SO_create_point_3_scalars(part, 0, s, &p), 0);
        return p;
    }
    static std::array<double, 3> model_of(tag view, Pt sheet_point) {
        const Pt v = host::drawing::sheet_point_to_view(view, sheet_point);
        double r[9];
        VIEW_ask_orientation(view, r);
        return {v[0] * r[0] + v[1] * r[3], v[0] * r[1] + v[1] * r[4], v[0] * r[2] + v[1] * r[5]};
    }
    tag line(tag view, Pt a, Pt b, bool dependent = true) {
        const auto p = model_of(view, a), q = model_of(view, b);
        const double ends[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
        unsigned int l = 0;
        ES_create_line_in_part(part, ends, &l);
        if (dependent) VDE_convert_to_view(view, l);
        return l;
    }
    // The rectangle's four lines, dependent on the front view.
    std::vector<tag> loop(double x0, double x1, double y0 = 80, double y1 = 120) {
        return {line(front, {x0, y0}, {x1, y0}), line(front, {x1, y0}, {x1, y1}), line(front, {x1, y1}, {x0, y1}),
                line(front, {x0, y1}, {x0, y0})};
    }
    struct Record {
        std::vector<tag> curves;
        std::vector<logical> construction;
        breakout_data_record data{};
    };
    Record record(std::vector<tag> curves, std::vector<logical> construction = {}) {
        Record r;
        r.curves = std::move(curves);
        r.construction = construction.empty() ? std::vector<logical>(r.curves.size(), 0) : std::move(construction);
        r.data.base_point = axis_point;
        r.data.num_curves = static_cast<int>(r.curves.size());
        r.data.curves = r.curves.data();
        r.data.construction = r.construction.data();
        r.data.hidden_hatching = 1;
        return r;
    }
    static std::vector<ViewCurve> of(tag view, bool hidden) {
        std::vector<ViewCurve> out;
        for (const ViewCurve& c : host::drawing::view_curves(view))
            if (c.hidden == hidden && c.kind != CurveKind::hatching) out.push_back(c);
        return out;
    }
    // The curves drawn along the vertical sheet line x (all points on it).
    static std::vector<ViewCurve> at_x(const std::vector<ViewCurve>& cs, double x) {
        std::vector<ViewCurve> out;
        for (const ViewCurve& c : cs)
            if (std::all_of(c.points.begin(), c.points.end(), [&](const Pt& p) { return std::abs(p[0] - x) < 1e-6; }))
                out.push_back(c);
        return out;
    }
    static double hatch_area(tag view) {
        double a = 0;
        for (const auto& h : host::drawing::breakout_hatches(view)) a += h.area;
        return a;
    }
    void expect_whole(tag view) {
        const auto visible = of(view, false);
        double total = 0;
        for (const ViewCurve& c : visible) total += c.length;
        EXPECT_EQ(visible.size(), 4u);
        EXPECT_NEAR(total, 240, 1e-6);
        EXPECT_EQ(of(view, true).size(), 2u);
        EXPECT_TRUE(host::drawing::breakout_hatches(view).empty());
    }
    static bool alive(tag t) { return host::objects::is_alive(t); }
    // The sheet point of a model point seen in the view.
    static Pt sheet_of(tag view, std::array<double, 3> p) {
        double r[9];
        VIEW_ask_orientation(view, r);
        return host::drawing::view_point_to_sheet(
            view, {r[0] * p[0] + r[1] * p[1] + r[2] * p[2], r[3] * p[0] + r[4] * p[1] + r[5] * p[2]});
    }
    // The rectangle of four lines dependent on the view, between the sheet
    // points of two model corners.
    std::vector<tag> loop_in(tag view, std::array<double, 3> a, std::array<double, 3> b) {
        const Pt p = sheet_of(view, a), q = sheet_of(view, b);
        const double x0 = std::min(p[0], q[0]), x1 = std::max(p[0], q[0]);
        const double y0 = std::min(p[1], q[1]), y1 = std::max(p[1], q[1]);
        return {line(view, {x0, y0}, {x1, y0}), line(view, {x1, y0}, {x1, y1}), line(view, {x1, y1}, {x0, y1}),
                line(view, {x0, y1}, {x0, y0})};
    }
    // The area of the section view's solids.
    static double section_area(tag view) {
        int n = 0;
        tag* solids = nullptr;
        EXPECT_EQ(KX_DRAW_ask_sxsolids_of_sxview(view, 1, &n, &solids), 0);
        double a = 0;
        for (int i = 0; i < n; ++i) a += SX_ask_section_area(solids[i]);
        KX_free(solids);
        return a;
    }
    static assoc_position_record at(double x, double y) {
        assoc_position_record p{};
        p.assoc_type = KX_DRF_DWG_POS;
        p.dwg_pos[0] = x, p.dwg_pos[1] = y;
        return p;
    }
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG, axis_point = NULL_TAG;
};

// Cut to the hole's axis inside x 30..70: the hole's two sides come out
// visible, nothing stays hidden, and the faces cut are the loop's 40 x 20
// less the hole's 20 x 20: 400, crosshatched inside the loop.
TEST_F(BreakoutTest, CutToTheAxisShowsTheHoleAndHatchesTheCut) {
    expect_whole(front);
    Record r = record(loop(80, 120));
    tag made = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_breakout(front, &r.data, &made), 0);
    ASSERT_NE(made, NULL_TAG);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(made, &type, &subtype);
    EXPECT_EQ(type, 202);
    EXPECT_EQ(subtype, 6);
    // The interface's type query answers the same.
    type = subtype = -1;
    EXPECT_EQ(KX_OBJ_ask_type_and_subtype(made, &type, &subtype), 0);
    EXPECT_EQ(type, 202);
    EXPECT_EQ(subtype, 6);

    const auto visible = of(front, false);
    for (double x : {90.0, 110.0}) {
        const auto side = at_x(visible, x);
        ASSERT_EQ(side.size(), 1u) << x;
        EXPECT_NEAR(side[0].length, 20, 1e-6);
    }
    EXPECT_TRUE(of(front, true).empty());

    const auto hatches = host::drawing::breakout_hatches(front);
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_NEAR(hatches[0].area, 400, 1e-6);
    EXPECT_NEAR(SX_ask_breakout_area(made), 400, 1e-6);
    ASSERT_EQ(hatches[0].loops.size(), 2u);
    ASSERT_FALSE(hatches[0].lines.empty());
    for (const auto& l : hatches[0].lines)
        for (const Pt& p : l) {
            EXPECT_GE(p[0], 80 - 1e-6);
            EXPECT_LE(p[0], 120 + 1e-6);
            EXPECT_FALSE(p[0] > 90 + 1e-6 && p[0] < 110 - 1e-6) << "a hatch line crosses the hole";
        }
}

// A shallower cut (base point at y 10, in front of the hole) leaves the
// hole hidden and cuts the loop's whole 40 x 20; a cut through the model
// makes no faces; hatching off keeps the faces without their lines.
TEST_F(BreakoutTest, DepthThroughAndHatchingFlagsAreApplied) {
    struct Case {
        double y;
        logical through, hatching;
        double area;
        std::size_t hidden;
        bool lines;
    };
    const Case cases[] = {{10, 0, 1, 800, 2, true}, {25, 1, 1, 0, 0, false}, {25, 0, 0, 400, 0, false}};
    for (const Case& c : cases) {
        Record r = record(loop(80, 120));
        r.data.base_point = point(50, c.y, 10);
        r.data.through_model = c.through;
        r.data.hidden_hatching = c.hatching;
        tag made = NULL_TAG;
        ASSERT_EQ(KX_DRAW_create_breakout(front, &r.data, &made), 0) << c.y;
        EXPECT_NEAR(hatch_area(front), c.area, 1e-6) << c.y;
        EXPECT_EQ(of(front, true).size(), c.hidden) << c.y;
        const auto hatches = host::drawing::breakout_hatches(front);
        ASSERT_EQ(hatches.size(), 1u);
        EXPECT_EQ(!hatches[0].lines.empty(), c.lines) << c.y;
        ASSERT_EQ(KX_DRAW_remove_breakout(made, 0), 0);
        expect_whole(front);
    }
}

// The record's checks in order, each on its refusing side; nothing is made.
TEST_F(BreakoutTest, RecordChecksRefuseInOrder) {
    const tag model_line = line(front, {80, 80}, {120, 80}, false);
    struct Case {
        const char* what;
        int code;
        void (*edit)(Record&, tag model_line, tag curve_of_body);
    };
    const Case cases[] = {
        {"null base point", 1405045, [](Record& r, tag, tag) { r.data.base_point = NULL_TAG; }},
        {"base point not smart", 1405074, [](Record& r, tag, tag b) { r.data.base_point = b; }},
        {"no curves", 1405056, [](Record& r, tag, tag) { r.data.num_curves = 0; }},
        {"view-independent curve", 1405077, [](Record& r, tag m, tag) { r.curves[2] = m; }},
        {"an open chain", 1405056, [](Record& r, tag, tag) { r.data.num_curves = 3; }},
    };
    for (const Case& c : cases) {
        Record r = record(loop(80, 120));
        c.edit(r, model_line, body);
        tag made = 99;
        EXPECT_EQ(KX_DRAW_create_breakout(front, &r.data, &made), c.code) << c.what;
        EXPECT_EQ(made, NULL_TAG) << c.what;
    }
    expect_whole(front);

    Record r = record(loop(80, 120));
    tag made = NULL_TAG;
    EXPECT_EQ(KX_DRAW_create_breakout(NULL_TAG, &r.data, &made), 1405045);
    VIEW_set_member_view_state(front, 1);
    EXPECT_EQ(KX_DRAW_create_breakout(front, &r.data, &made), 1405060);
    // The view's checks come before a record or an output given as null.
    EXPECT_EQ(KX_DRAW_create_breakout(front, nullptr, nullptr), 1405060);
    VIEW_set_member_view_state(front, 0);
    EXPECT_EQ(KX_DRAW_create_breakout(NULL_TAG, nullptr, nullptr), 1405045);
    EXPECT_EQ(KX_DRAW_create_breakout(front, nullptr, &made), KX_ERR_BAD_PARAM_2);
    EXPECT_EQ(KX_DRAW_create_breakout(front, &r.data, nullptr), KX_ERR_BAD_PARAM_3);
    expect_whole(front);
}

// A record without a direction comes back with a new direction object
// along the view's normal; the line reads back what was given.
TEST_F(BreakoutTest, CreateFillsTheDirectionAndReadsBack) {
    std::vector<tag> curves = loop(80, 120);
    Record r = record(curves, {0, 1, 0, 1});
    ASSERT_EQ(r.data.direction, NULL_TAG);
    tag made = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_breakout(front, &r.data, &made), 0);
    ASSERT_NE(r.data.direction, NULL_TAG);
    double d[3], rows[9];
    DIRR_ask_direction(r.data.direction, d);
    VIEW_ask_orientation(front, rows);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], rows[6 + i], 1e-12);

    tag view = NULL_TAG;
    breakout_data_record back{};
    ASSERT_EQ(KX_DRAW_ask_breakout_data(made, &view, &back), 0);
    EXPECT_EQ(view, front);
    EXPECT_EQ(back.base_point, axis_point);
    EXPECT_EQ(back.direction, r.data.direction);
    ASSERT_EQ(back.num_curves, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.curves[i], curves[static_cast<std::size_t>(i)]);
        EXPECT_EQ(back.construction[i], i % 2);
    }
    EXPECT_EQ(back.through_model, 0);
    EXPECT_EQ(back.hidden_hatching, 1);
    KX_free(back.curves);
    KX_free(back.construction);
}

// Replacing gives a new line over a wider loop (x 20..80: 60 x 20 less the
// hole's 400 = 800); the old line leaves the view at once (it reads with
// no view) and is deleted at the update.
TEST_F(BreakoutTest, ReplaceDeletesTheOldLineAtTheUpdate) {
    Record r = record(loop(80, 120));
    tag old = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_breakout(front, &r.data, &old), 0);
    Record wider = record(loop(70, 130));
    tag made = NULL_TAG;
    ASSERT_EQ(KX_DRAW_set_breakout_data(old, &wider.data, &made), 0);
    ASSERT_NE(made, NULL_TAG);
    EXPECT_NE(made, old);
    EXPECT_NEAR(hatch_area(front), 800, 1e-6);
    ASSERT_TRUE(alive(old));
    tag view = front;
    breakout_data_record back{};
    ASSERT_EQ(KX_DRAW_ask_breakout_data(old, &view, &back), 0);
    EXPECT_EQ(view, NULL_TAG);
    KX_free(back.curves);
    KX_free(back.construction);
    tag again = NULL_TAG;
    EXPECT_EQ(KX_DRAW_set_breakout_data(old, &wider.data, &again), 1405003);
    EXPECT_EQ(KX_DRAW_remove_breakout(old, 1), 1405003);

    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(alive(old));
    ASSERT_TRUE(alive(made));
    ASSERT_EQ(KX_DRAW_ask_breakout_data(made, &view, &back), 0);
    EXPECT_EQ(view, front);
    KX_free(back.curves);
    KX_free(back.construction);
}

// Removing with the flag false: the construction curves go at the update,
// the others stay as plain curves (free for another break-out); with the
// flag true every curve stays with the line. The view is whole again.
TEST_F(BreakoutTest, RemoveWithBothFlags) {
    std::vector<tag> curves = loop(80, 120);
    Record r = record(curves, {1, 0, 1, 0});
    tag made = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_breakout(front, &r.data, &made), 0);
    ASSERT_EQ(KX_DRAW_remove_breakout(made, 0), 0);
    expect_whole(front);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(alive(made));
    EXPECT_FALSE(alive(curves[0]));
    EXPECT_TRUE(alive(curves[1]));
    EXPECT_FALSE(alive(curves[2]));
    EXPECT_TRUE(alive(curves[3]));

    Record kept = record(loop(80, 120));
    ASSERT_EQ(KX_DRAW_create_breakout(front, &kept.data, &made), 0);
    ASSERT_EQ(KX_DRAW_remove_breakout(made, 1), 0);
    expect_whole(front);
    tag view = front;
    breakout_data_record back{};
    ASSERT_EQ(KX_DRAW_ask_breakout_data(made, &view, &back), 0);
    EXPECT_EQ(view, NULL_TAG);
    EXPECT_EQ(back.num_curves, 4);
    KX_free(back.curves);
    KX_free(back.construction);
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_FALSE(alive(made));
    for (tag c : kept.curves) EXPECT_TRUE(alive(c));
}

// Lines that are not break-outs are refused by read, replace and remove,
// and stay as they were.
TEST_F(BreakoutTest, OtherObjectsAreRefused) {
    assoc_position_record cut{};
    cut.assoc_type = KX_DRF_DWG_POS;
    cut.dwg_pos[0] = 100, cut.dwg_pos[1] = 200;
    const double step[3] = {1, 0, 0}, arrow[3] = {0, 1, 0}, ref[2] = {300, 100};
    tag sxview = NULL_TAG, sxline = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_simple_sxview(sheet, 1.0, step, arrow, top, &cut, ref, &sxview), 0);
    ASSERT_EQ(KX_DRAW_ask_sxline_of_sxview(sxview, &sxline), 0);
    Record r = record(loop(80, 120));
    tag view = NULL_TAG, made = NULL_TAG;
    breakout_data_record back{};
    struct Case {
        tag line;
        int code;
    };
    for (const Case& c : {Case{NULL_TAG, 1405045}, Case{front, 1405003}, Case{sxline, 1405002}}) {
        EXPECT_EQ(KX_DRAW_ask_breakout_data(c.line, &view, &back), c.code);
        EXPECT_EQ(KX_DRAW_set_breakout_data(c.line, &r.data, &made), c.code);
        EXPECT_EQ(KX_DRAW_set_breakout_data(c.line, nullptr, nullptr), c.code);
        EXPECT_EQ(KX_DRAW_remove_breakout(c.line, 0), c.code);
        EXPECT_EQ(KX_DRAW_remove_breakout(c.line, 1), c.code);
    }
    ASSERT_EQ(KX_MODL_update(), 0);
    EXPECT_TRUE(alive(sxline));
    tag still = NULL_TAG;
    EXPECT_EQ(KX_DRAW_ask_sxline_of_sxview(sxview, &still), 0);
    EXPECT_EQ(still, sxline);
}

// Undo takes a break-out back: the line is gone and the view whole.
TEST_F(BreakoutTest, UndoTakesTheBreakoutBack) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "before", &mark), 0);
    Record r = record(loop(80, 120));
    tag made = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_breakout(front, &r.data, &made), 0);
    EXPECT_NEAR(hatch_area(front), 400, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_FALSE(alive(made));
    expect_whole(front);
}

// Saved and reopened, the break-out comes back with its line, its cut
// faces and the view's picture, and can be removed there.
TEST_F(BreakoutTest, SavedAndReopened) {
    std::vector<tag> curves = loop(80, 120);
    Record r = record(curves, {0, 0, 1, 0});
    tag made = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_breakout(front, &r.data, &made), 0);
    char name[64] = {};
    ASSERT_EQ(KX_OBJ_ask_name(front, name), 0);
    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    tag again = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(name, &again), 0);
    const auto hatches = host::drawing::breakout_hatches(again);
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_NEAR(hatches[0].area, 400, 1e-6);
    EXPECT_FALSE(hatches[0].lines.empty());
    for (double x : {90.0, 110.0}) EXPECT_EQ(at_x(of(again, false), x).size(), 1u) << x;
    EXPECT_TRUE(of(again, true).empty());
    tag view = NULL_TAG;
    breakout_data_record back{};
    ASSERT_EQ(KX_DRAW_ask_breakout_data(hatches[0].line, &view, &back), 0);
    EXPECT_EQ(view, again);
    ASSERT_EQ(back.num_curves, 4);
    EXPECT_EQ(back.construction[2], 1);
    EXPECT_NE(back.direction, NULL_TAG);
    EXPECT_NE(back.base_point, NULL_TAG);
    KX_free(back.curves);
    KX_free(back.construction);
    ASSERT_EQ(KX_DRAW_remove_breakout(hatches[0].line, 0), 0);
    expect_whole(again);
}

// Section views of the top view seen along +Y, their cut in front of the
// hole: a simple one at y 10 over the whole width (100 x 20 = 2000 of cut
// face), a stepped one at y 10 left of x 50 and y 5 right of it (2 x 50 x
// 20 = 2000), a half one at y 10 from its bend at x 50 onwards (50 x 20 =
// 1000; the left half kept whole). A break-out x 30..70 down to the hole's
// axis (y 25) takes the section's faces inside the loop (2000 - 40 x 20 =
// 1200; half: 1000 - 20 x 20 = 600, their crosshatch with them), cuts 2 x
// (10 x 20) = 400 at the axis, and shows the hole's sides at x 40 and 60
// visible, 20 long. Removed, the section view is whole again; saved and
// reopened, the cut comes back as it was.
TEST_F(BreakoutTest, SectionViewsTakeBreakoutsInTheirKeptMaterial) {
    enum Kind { simple, stepped, half };
    struct Case {
        const char* what;
        Kind kind;
        double whole, broken;
    };
    // The simple one last: it is saved and reopened (the part's tags change).
    const Case cases[] = {{"half", half, 1000, 600}, {"stepped", stepped, 2000, 1200}, {"simple", simple, 2000, 1200}};
    const double step[3] = {1, 0, 0}, arrow[3] = {0, 1, 0}, ref[2] = {300, 60};
    for (const Case& c : cases) {
        tag view = NULL_TAG;
        // The top view shows model (x, y) at sheet (50 + x, 175 + y).
        assoc_position_record bend = at(100, 185), cut = at(120, 185), left = at(75, 185), right = at(125, 180);
        if (c.kind == half) {
            assoc_position_record* positions[2] = {&bend, &cut};
            ASSERT_EQ(KX_DRAW_create_half_sxview(sheet, 1.0, step, arrow, top, 2, positions, ref, &view), 0);
        } else if (c.kind == stepped) {
            const sxseg_record segs[2] = {{2, &left, 0}, {2, &right, 0}};
            ASSERT_EQ(KX_DRAW_create_stepped_sxview(sheet, 1.0, step, arrow, top, 2, segs, ref, &view), 0);
        } else {
            ASSERT_EQ(KX_DRAW_create_simple_sxview(sheet, 1.0, step, arrow, top, &cut, ref, &view), 0);
        }
        EXPECT_NEAR(section_area(view), c.whole, 1e-6) << c.what;
        const double x40 = sheet_of(view, {40, 10, 10})[0], x60 = sheet_of(view, {60, 10, 10})[0];
        const double x30 = sheet_of(view, {30, 10, 10})[0], x70 = sheet_of(view, {70, 10, 10})[0];
        ASSERT_NEAR(std::abs(x60 - x40), 20, 1e-9) << c.what;
        for (double x : {x40, x60}) EXPECT_TRUE(at_x(of(view, false), x).empty()) << c.what << " " << x;

        Record r = record(loop_in(view, {30, 10, -10}, {70, 10, 30}));
        tag made = NULL_TAG;
        ASSERT_EQ(KX_DRAW_create_breakout(view, &r.data, &made), 0) << c.what;
        EXPECT_NEAR(section_area(view), c.broken, 1e-6) << c.what;
        EXPECT_NEAR(SX_ask_breakout_area(made), 400, 1e-6) << c.what;
        EXPECT_NEAR(hatch_area(view), 400, 1e-6) << c.what;
        for (double x : {x40, x60}) {
            const auto side = at_x(of(view, false), x);
            ASSERT_EQ(side.size(), 1u) << c.what << " " << x;
            EXPECT_NEAR(side[0].length, 20, 1e-6) << c.what;
            EXPECT_TRUE(at_x(of(view, true), x).empty()) << c.what << " " << x;
        }
        // No crosshatch of the section is left inside the loop.
        const double lo = std::min(x30, x70) + 1e-6, hi = std::max(x30, x70) - 1e-6;
        for (const auto& h : host::drawing::view_hatches(view)) {
            ASSERT_FALSE(h.lines.empty()) << c.what;
            for (const auto& l : h.lines)
                for (double x : {l[0][0], l[1][0], (l[0][0] + l[1][0]) / 2})
                    EXPECT_FALSE(x > lo && x < hi) << c.what << " a section hatch line at " << x;
        }
        if (c.kind == simple) {
            char name[64] = {};
            ASSERT_EQ(KX_OBJ_ask_name(view, name), 0);
            const std::string file = "drawings.prt";  // the part's own file
            const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
            std::filesystem::remove(file);
            ASSERT_NE(read, 0u);
            ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(name, &view), 0);
            EXPECT_NEAR(section_area(view), c.broken, 1e-6);
            EXPECT_NEAR(hatch_area(view), 400, 1e-6);
            for (double x : {x40, x60}) EXPECT_EQ(at_x(of(view, false), x).size(), 1u) << x;
            const auto hatches = host::drawing::breakout_hatches(view);
            ASSERT_EQ(hatches.size(), 1u);
            made = hatches[0].line;
        }
        ASSERT_EQ(KX_DRAW_remove_breakout(made, 0), 0) << c.what;
        EXPECT_NEAR(section_area(view), c.whole, 1e-6) << c.what;
        for (double x : {x40, x60}) EXPECT_TRUE(at_x(of(view, false), x).empty()) << c.what << " " << x;
    }
}

// A revolved section view takes no break-out: the library answers 1405002
// and the host refuses the line; nothing is made.
TEST_F(BreakoutTest, RevolvedSectionViewsAreRefused) {
    const double step[3] = {1, 0, 0}, arrow[3] = {0, 1, 0}, ref[2] = {300, 60};
    assoc_position_record centre = at(100, 200), east = at(110, 200), north = at(100, 210);
    sxseg_record legs[2] = {{2, &east, 0}, {2, &north, 0}};
    tag view = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_revolved_sxview(sheet, 1.0, step, arrow, top, &centre, 2, 1, legs, ref, &view), 0);
    Record r = record(loop_in(view, {30, 25, -10}, {70, 25, 30}));
    tag made = 99;
    EXPECT_EQ(KX_DRAW_create_breakout(view, &r.data, &made), 1405002);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(r.data.direction, NULL_TAG);
    const std::vector<unsigned char> construction(4, 0);
    const int code = host::caught([&] {
        SX_create_a_breakline(view, 4, r.curves.data(), construction.data(), 0, 1, axis_point, 0);
    });
    EXPECT_EQ(code, HOST_ERR_WRONG_CLASS);
    EXPECT_TRUE(host::drawing::breakout_hatches(view).empty());
}

}  // namespace
