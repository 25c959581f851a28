// Broken views through the interface: a 400 x 20 x 20 bar seen from the top
// (imported at (210, 200): model x maps to sheet x + 10, model y to sheet y
// + 190). The view keeps the piece from x 0 to 100; regions keep 300 to 400
// and 150 to 250.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/boundaries.h"
#include "host/apps/drawing/broken_views.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_curves.h"
#include "host/store/entities/curve_entities.h"
#include "kx_codes.h"
#include "kx_draw_boundary.h"
#include "kx_draw_broken_view.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_obj.h"
#include "kx_so.h"
#include "kx_undo.h"
#include "tests/support/part_files.h"

#include <filesystem>
#include <string>

namespace {

using host::drawing::CurveKind;
using host::drawing::ViewCurve;
using Pt = std::array<double, 2>;

class BrokenViewTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"400", "20", "20"};
        tag block = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block), 0);
        sheet = drawing("SHEET1");
        ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        const double at[2] = {210, 200};
        ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), at, &info, &top), 0);
        tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
        const double c[3] = {50, 10, 20};
        for (int i = 0; i < 3; ++i) ASSERT_EQ(KX_SO_create_scalar_double(part, 0, c[i], &s[i]), 0);
        ASSERT_EQ(KX_SO_create_point_3_scalars(part, 0, s, &anchor), 0);
    }
    tag line(Pt a, Pt b) {
        double r[9];
        VIEW_ask_orientation(top, r);
        double ends[6];
        int at = 0;
        for (const Pt& p : {a, b}) {
            const Pt v = host::drawing::sheet_point_to_view(top, p);
            for (int k = 0; k < 3; ++k) ends[at++] = v[0] * r[k] + v[1] * r[3 + k];
        }
        unsigned int l = 0;
        ES_create_line_in_part(part, ends, &l);
        VDE_convert_to_view(top, l);
        return l;
    }
    // The curves around model x from x0 to x1 (sheet y 185 to 215), closed
    // unless asked.
    std::vector<KX_DRAW_break_region_curve> around(double x0, double x1, bool closed = true) {
        const std::vector<Pt> p = {{x0 + 10, 185}, {x1 + 10, 185}, {x1 + 10, 215}, {x0 + 10, 215}};
        std::vector<KX_DRAW_break_region_curve> out;
        for (std::size_t i = 0; i < (closed ? 4u : 3u); ++i) out.push_back({line(p[i], p[(i + 1) % 4]), 0, 0});
        return out;
    }
    static std::vector<double> lengths(tag view) {
        std::vector<double> out;
        for (const ViewCurve& c : host::drawing::view_curves(view))
            if (c.kind == CurveKind::visible) out.push_back(c.length);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The left edge of the view's box on the sheet.
    static double left_of(tag view) {
        double r[2], clip[4];
        DMV_ask_drawing_reference_pt(view, r);
        VIEW_ask_xy_clip(view, clip);
        return r[0] + clip[0];
    }
    static Pt ref_of(tag view) {
        double r[2];
        DMV_ask_drawing_reference_pt(view, r);
        return {r[0], r[1]};
    }
    tag sheet = NULL_TAG, top = NULL_TAG, anchor = NULL_TAG;
};

// The view keeps its first piece, a region the last: each 100 long with its
// end; a middle region only its two sides.
TEST_F(BrokenViewTest, RegionsKeepTheirPieces) {
    auto first = around(-10, 100);
    tag got = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, first.data(), &got), 0);
    EXPECT_EQ(got, top);
    auto last = around(300, 410);
    tag r2 = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, last.data(), &r2), 0);
    ASSERT_NE(r2, NULL_TAG);
    auto middle = around(150, 250);
    tag r3 = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, middle.data(), &r3), 0);
    const std::vector<double> end_piece{20, 100, 100}, middle_piece{100, 100};
    for (tag v : {top, r2}) {
        const auto l = lengths(v);
        ASSERT_EQ(l.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(l[i], end_piece[i], 1e-6);
    }
    const auto l = lengths(r3);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NEAR(l[0], 100, 1e-6);
    int n = 0;
    tag* regions = nullptr;
    ASSERT_EQ(KX_DRAW_ask_break_regions(top, &n, &regions), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(regions[0], r2);
    EXPECT_EQ(regions[1], r3);
    KX_free(regions);
}

// Placed against one another: the last piece 10 right of the view, the
// middle one 5 right of the last. Moving the last piece moves the middle
// one with it; a placement in a cycle is refused; the middle two values of
// the record are the host's the other way round (read and set back: no
// change).
TEST_F(BrokenViewTest, PlacementFollowsAndRefusesCycles) {
    auto first = around(-10, 100);
    tag got = NULL_TAG, r2 = NULL_TAG, r3 = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, first.data(), &got), 0);
    auto last = around(300, 410);
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, last.data(), &r2), 0);
    auto middle = around(150, 250);
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, middle.data(), &r3), 0);
    KX_DRAW_break_region_data d{};
    ASSERT_EQ(KX_DRAW_ask_break_region_data(r2, &d), 0);
    EXPECT_EQ(d.parent_view, top);
    EXPECT_EQ(d.position_kind, 0);
    EXPECT_NEAR(d.position_value, 0.25, 1e-12);
    d.position_kind = 1, d.position_value = 10, d.position_a = 0;
    ASSERT_EQ(KX_DRAW_set_break_region_data(r2, &d), 0);
    // The view's box ends at sheet x 110: the last piece's box (110 wide)
    // starts at 120.
    EXPECT_NEAR(left_of(r2), 120, 1e-6);
    d.position_a = static_cast<int>(r2), d.position_value = 5;
    ASSERT_EQ(KX_DRAW_set_break_region_data(r3, &d), 0);
    const double before = left_of(r3);
    EXPECT_NEAR(before, 230 + 5, 1e-6);
    // The last piece 20 further: the middle one follows.
    ASSERT_EQ(KX_DRAW_ask_break_region_data(r2, &d), 0);
    d.position_value = 30;
    ASSERT_EQ(KX_DRAW_set_break_region_data(r2, &d), 0);
    EXPECT_NEAR(left_of(r3), before + 20, 1e-6);
    // A cycle: the last piece against the middle one.
    KX_DRAW_break_region_data cycle = d;
    cycle.position_a = static_cast<int>(r3);
    EXPECT_NE(KX_DRAW_set_break_region_data(r2, &cycle), 0);
    ASSERT_EQ(KX_DRAW_ask_break_region_data(r2, &d), 0);
    EXPECT_EQ(d.position_a, 0);
    // The record's c is the host's vertical shift (its fourth value).
    ASSERT_EQ(KX_DRAW_ask_break_region_data(r3, &d), 0);
    d.position_c = 250;
    ASSERT_EQ(KX_DRAW_set_break_region_data(r3, &d), 0);
    int kind = 0, target = 0, shift = 0, b = 0, r1 = 0;
    double gap = 0;
    VIEW_ask_break_position(r3, &kind, &gap, &target, &shift, &b, &r1);
    EXPECT_EQ(shift, 250);
    EXPECT_NEAR(ref_of(r3)[1] - ref_of(r2)[1], 2.5, 1e-9);
    KX_DRAW_break_region_data again{};
    ASSERT_EQ(KX_DRAW_ask_break_region_data(r3, &again), 0);
    EXPECT_EQ(again.position_c, 250);
    EXPECT_EQ(again.position_b, 0);
    ASSERT_EQ(KX_DRAW_set_break_region_data(r3, &again), 0);
    VIEW_ask_break_position(r3, &kind, &gap, &target, &shift, &b, &r1);
    EXPECT_EQ(shift, 250);
    EXPECT_EQ(target, static_cast<int>(r2));
    // The middle region goes; the view keeps the other.
    ASSERT_EQ(KX_DRAW_remove_break_region(r3), 0);
    int n = 0;
    tag* regions = nullptr;
    ASSERT_EQ(KX_DRAW_ask_break_regions(top, &n, &regions), 0);
    EXPECT_EQ(n, 1);
    KX_free(regions);
}

// A chain that does not close: the failure-table code, no region, the
// view's boundary and anchor as they were. The checks all answer 1405045
// but for the anchor and the curves.
TEST_F(BrokenViewTest, FailedCreationChangesNothing) {
    auto open = around(-10, 100, false);
    tag got = 77;
    EXPECT_EQ(KX_DRAW_create_break_region(top, anchor, 3, open.data(), &got),
              KX_DRAW_ERR_CURVE_DISCONNECTED_PREVIOUS_CURVE);
    EXPECT_EQ(got, NULL_TAG);
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_boundary_type(top, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_AUTO_RECT);
    tag a = 5;
    ASSERT_EQ(KX_DRAW_ask_view_anchor(top, &a), 0);
    EXPECT_EQ(a, NULL_TAG);
    EXPECT_EQ(KX_DRAW_create_break_region(NULL_TAG, anchor, 3, open.data(), &got), KX_DRAW_ERR_INPUT_TAG_NULL);
    EXPECT_EQ(KX_DRAW_create_break_region(sheet, anchor, 3, open.data(), &got), KX_DRAW_ERR_INPUT_TAG_NULL);
    EXPECT_EQ(KX_DRAW_create_break_region(top, NULL_TAG, 3, open.data(), &got), KX_DRAW_ERR_INPUT_TAG_NULL);
    EXPECT_EQ(KX_DRAW_create_break_region(top, anchor, 0, open.data(), &got), KX_DRAW_ERR_CURVES_DO_NOT_FORM);
    const double ends[6] = {0, 0, 0, 5, 0, 0};
    unsigned int model_line = 0;
    ES_create_line_in_part(part, ends, &model_line);
    KX_DRAW_break_region_curve loose{model_line, 1, 1};
    EXPECT_EQ(KX_DRAW_create_break_region(top, anchor, 1, &loose, &got), KX_DRAW_ERR_OBJECT_VIEW_INDEPENDENT);
    // The curves are judged before the missing output; with good curves
    // the output is named.
    EXPECT_EQ(KX_DRAW_create_break_region(top, anchor, 1, &loose, nullptr), KX_DRAW_ERR_OBJECT_VIEW_INDEPENDENT);
    EXPECT_EQ(KX_DRAW_create_break_region(top, anchor, 3, open.data(), nullptr), KX_DRAW_ERR_INPUT_TAG_NULL);
    ASSERT_EQ(KX_DRAW_ask_boundary_type(top, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_AUTO_RECT);
    KX_DRAW_break_region_data d{};
    EXPECT_EQ(KX_DRAW_ask_break_region_data(top, &d), KX_DRAW_ERR_INPUT_TAG_NULL);
    EXPECT_EQ(KX_DRAW_ask_break_region_data(NULL_TAG, &d), KX_DRAW_ERR_INPUT_TAG_NULL);
}

// Saved and reopened, the region keeps its piece, its primary view and its
// position; undo takes a region back.
TEST_F(BrokenViewTest, ReopenAndUndo) {
    auto first = around(-10, 100);
    tag got = NULL_TAG, r2 = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, first.data(), &got), 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    auto last = around(300, 410);
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, last.data(), &r2), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    int n = 0;
    tag* regions = nullptr;
    ASSERT_EQ(KX_DRAW_ask_break_regions(top, &n, &regions), 0);
    EXPECT_EQ(n, 0);
    last = around(300, 410);
    ASSERT_EQ(KX_DRAW_create_break_region(top, anchor, 4, last.data(), &r2), 0);
    KX_DRAW_break_region_data d{};
    ASSERT_EQ(KX_DRAW_ask_break_region_data(r2, &d), 0);
    d.position_kind = 1, d.position_value = 12.5, d.position_c = 40;
    ASSERT_EQ(KX_DRAW_set_break_region_data(r2, &d), 0);
    char view_name[64] = {}, region_name[64] = {};
    ASSERT_EQ(KX_OBJ_ask_name(top, view_name), 0);
    ASSERT_EQ(KX_OBJ_ask_name(r2, region_name), 0);
    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    tag view = NULL_TAG, region = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(view_name, &view), 0);
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(region_name, &region), 0);
    ASSERT_EQ(KX_DRAW_ask_break_regions(view, &n, &regions), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(regions[0], region);
    KX_free(regions);
    KX_DRAW_break_region_data back{};
    ASSERT_EQ(KX_DRAW_ask_break_region_data(region, &back), 0);
    EXPECT_EQ(back.parent_view, view);
    EXPECT_EQ(back.position_kind, 1);
    EXPECT_EQ(back.position_value, 12.5);
    EXPECT_EQ(back.position_c, 40);
    const auto l = lengths(region);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_NEAR(l[2], 100, 1e-6);
}

}  // namespace
