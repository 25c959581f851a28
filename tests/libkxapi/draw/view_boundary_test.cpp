// View boundaries through the interface: the front view of the 100 x 50 x 20
// block holed through its thickness (radius 10 at (50, 25)), placed with its
// centre at (100, 100) on the sheet: the block spans sheet x 50 to 150, y 90
// to 110; the hole's hidden outlines lie at sheet x 90 and 110.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/boundaries.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_curves.h"
#include "host/apps/drawing/view_ops.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/store/entities/curve_entities.h"
#include "kx_codes.h"
#include "kx_draw_boundary.h"
#include "host/base/services/objects.h"
#include "kx_modl.h"
#include "kx_obj.h"
#include "kx_modl_cre_prim.h"
#include "kx_so.h"
#include "kx_undo.h"
#include "kx_view_ops.h"
#include "tests/support/part_files.h"

namespace {

using host::drawing::CurveKind;
using host::drawing::ViewCurve;
using Pt = std::array<double, 2>;

class ViewBoundaryTest : public DrawTest {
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
    }
    // The model point of a sheet point of the view (on the view's plane
    // through the model origin).
    static std::array<double, 3> model_of(tag view, Pt sheet_point) {
        const Pt v = host::drawing::sheet_point_to_view(view, sheet_point);
        double r[9];
        VIEW_ask_orientation(view, r);
        return {v[0] * r[0] + v[1] * r[3], v[0] * r[1] + v[1] * r[4], v[0] * r[2] + v[1] * r[5]};
    }
    // A line of the view between two sheet points, dependent on the view.
    tag line(tag view, Pt a, Pt b) {
        const auto p = model_of(view, a), q = model_of(view, b);
        const double ends[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
        unsigned int l = 0;
        ES_create_line_in_part(part, ends, &l);
        VDE_convert_to_view(view, l);
        return l;
    }
    // The chain through the sheet points, closed when asked.
    std::vector<tag> chain(tag view, const std::vector<Pt>& pts, bool closed) {
        std::vector<tag> out;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) out.push_back(line(view, pts[i], pts[i + 1]));
        if (closed) out.push_back(line(view, pts.back(), pts.front()));
        return out;
    }
    static std::vector<ViewCurve> of(tag view, CurveKind kind, bool hidden) {
        std::vector<ViewCurve> out;
        for (const ViewCurve& c : host::drawing::view_curves(view))
            if (c.kind == kind && c.hidden == hidden) out.push_back(c);
        return out;
    }
    static std::vector<double> lengths(const std::vector<ViewCurve>& cs) {
        std::vector<double> out;
        for (const ViewCurve& c : cs) out.push_back(c.length);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The left half of the block and a margin: sheet x 40 to 100, y 80 to 120.
    static std::vector<Pt> left_half() { return {{40, 80}, {100, 80}, {100, 120}, {40, 120}}; }
    // What the front view shows of the left half: three visible lines (50,
    // 20, 50) and the hole's hidden outline at sheet x 90.
    void expect_left_half(tag view) {
        const auto visible = of(view, CurveKind::visible, false);
        const auto l = lengths(visible);
        ASSERT_EQ(l.size(), 3u);
        EXPECT_NEAR(l[0], 20, 1e-6);
        EXPECT_NEAR(l[1], 50, 1e-6);
        EXPECT_NEAR(l[2], 50, 1e-6);
        const auto hidden = of(view, CurveKind::silhouette, true);
        ASSERT_EQ(hidden.size(), 1u);
        EXPECT_NEAR(hidden[0].points.front()[0], 90, 1e-6);
        EXPECT_NEAR(hidden[0].length, 20, 1e-6);
    }
    void expect_whole(tag view) {
        const auto l = lengths(of(view, CurveKind::visible, false));
        ASSERT_EQ(l.size(), 4u);
        EXPECT_NEAR(l[0] + l[1] + l[2] + l[3], 240, 1e-6);
        EXPECT_EQ(of(view, CurveKind::silhouette, true).size(), 2u);
    }
    static bool logged(const std::string& text) {
        for (const std::string& l : host::control::log_lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // A smart point at a sheet point of the view.
    tag smart_at(tag view, Pt p) {
        const auto m = model_of(view, p);
        tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(KX_SO_create_scalar_double(part, 0, m[i], &s[i]), 0);
        tag point = NULL_TAG;
        EXPECT_EQ(KX_SO_create_point_3_scalars(part, 0, s, &point), 0);
        return point;
    }
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
};

// A manual rectangle around the left half (corners in any order) leaves
// three visible lines (50, 20, 50) and the hidden line at model x 40; the
// view keeps its place; the automatic rectangle gives the whole view back.
TEST_F(ViewBoundaryTest, ManualRectangleClipsTheResult) {
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_boundary_type(front, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_AUTO_RECT);
    ASSERT_EQ(KX_DRAW_define_view_manual_rect(front, 100, 120, 40, 80), 0);
    expect_left_half(front);
    ASSERT_EQ(KX_DRAW_ask_boundary_type(front, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_MANUAL_RECT);
    double clip[4];
    VIEW_ask_xy_clip(front, clip);
    EXPECT_NEAR(clip[1] - clip[0], 60, 1e-9);
    EXPECT_NEAR(clip[3] - clip[2], 40, 1e-9);
    double ref[2];
    DMV_ask_drawing_reference_pt(front, ref);
    EXPECT_NEAR(ref[0], 100, 1e-9);
    ASSERT_EQ(KX_DRAW_define_view_auto_rect(front), 0);
    expect_whole(front);
    ASSERT_EQ(KX_DRAW_ask_boundary_type(front, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_AUTO_RECT);
}

// The sheet is A3 (420 x 297): a rectangle partly off the sheet is taken, one
// wholly at negative x or above the sheet is refused.
TEST_F(ViewBoundaryTest, ManualRectangleOnTheSheet) {
    struct Case {
        double x1, y1, x2, y2;
        int code;
    };
    const Case cases[] = {
        {-30, 80, 100, 120, 0},
        {-30, 80, 0, 120, KX_DRAW_ERR_POINT_NOT_CURRENT_DRAWING},
        {40, 0, 100, -5, KX_DRAW_ERR_POINT_NOT_CURRENT_DRAWING},
        {40, 297.5, 100, 400, KX_DRAW_ERR_POINT_NOT_CURRENT_DRAWING},
        {420.5, 80, 500, 120, KX_DRAW_ERR_POINT_NOT_CURRENT_DRAWING},
        {40, 80, NAN, 120, KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x1);
        EXPECT_EQ(KX_DRAW_define_view_manual_rect(front, c.x1, c.y1, c.x2, c.y2), c.code);
    }
    EXPECT_EQ(KX_DRAW_define_view_manual_rect(NULL_TAG, 0, 0, 1, 1), KX_DRAW_ERR_INPUT_TAG_NULL);
    EXPECT_EQ(KX_DRAW_define_view_manual_rect(body, 0, 0, 1, 1), KX_DRAW_ERR_INPUT_TAG_NOT_VIEW);
    EXPECT_EQ(KX_DRAW_define_view_manual_rect(DWG_ask_drawing_view(sheet), 0, 0, 1, 1),
              KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW);
}

// A closed chain of lines around the left half clips as the rectangle does;
// its curves read back with their flags; a chain that does not close is
// refused with 1405051 naming the curve, the boundary as it was.
TEST_F(ViewBoundaryTest, CurveChainClipsAndOpenChainIsRefused) {
    std::vector<tag> open = chain(front, left_half(), false);
    tag* list = open.data();
    ASSERT_EQ(KX_DRAW_define_view_boundary(front, 3, &list), KX_DRAW_ERR_CURVE_DISCONNECTED_PREVIOUS_CURVE);
    // The host names the curve whose end is loose (the text's tag).
    const unsigned char flags[3] = {0, 0, 0};
    unsigned int named = 0;
    EXPECT_EQ(DMV_set_arbitrary_boundary(front, 3, open.data(), flags, 1e-6, &named, 0), DMV_CHAIN_DISCONNECTED);
    EXPECT_EQ(named, open[0]);
    expect_whole(front);
    for (tag t : open) EXPECT_NE(TAG_ask_pointer_of_tag(t), nullptr);  // the caller's curves stay
    std::vector<tag> closed = chain(front, left_half(), true);
    list = closed.data();
    ASSERT_EQ(KX_DRAW_define_view_boundary(front, 4, &list), 0);
    expect_left_half(front);
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_boundary_type(front, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_BREAK_DETAIL);
    double tol = -1;
    int n = 0;
    KX_DRAW_boundary_curve* curves = nullptr;
    ASSERT_EQ(KX_DRAW_ask_boundary_curves(front, &tol, &n, &curves), 0);
    ASSERT_EQ(n, 4);
    EXPECT_GT(tol, 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(curves[i].curve, closed[i]);
        EXPECT_EQ(curves[i].segment_flag, 0);
        EXPECT_EQ(curves[i].point_count, 0);
        EXPECT_EQ(curves[i].points, nullptr);
    }
    EXPECT_EQ(KX_DRAW_free_boundary(-1, curves), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    ASSERT_EQ(KX_DRAW_free_boundary(n, curves), 0);
    // Another view without a chain: no curves, the tolerance untouched.
    tol = -1;
    curves = reinterpret_cast<KX_DRAW_boundary_curve*>(&tol);
    ASSERT_EQ(KX_DRAW_ask_boundary_curves(top, &tol, &n, &curves), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(curves, nullptr);
    EXPECT_EQ(tol, -1);
}

// The reasons of real chains, each naming its curve: open, crossing,
// self-intersecting (an arc of more than a turn), non-manifold (three ends
// at one corner), projecting to a point (a line along the view direction).
TEST_F(ViewBoundaryTest, ChainReasons) {
    struct Case {
        const char* name;
        std::vector<tag> curves;
        std::size_t named;  // which curve the text names
        int code;
    };
    std::vector<Case> cases;
    // Open: the last line stops short of the first corner.
    {
        auto c = chain(front, {{40, 80}, {100, 80}, {100, 120}, {40, 120}}, false);
        c.push_back(line(front, {40, 120}, {40, 85}));
        // The first curve's start is the first loose end.
        cases.push_back({"open", c, 0, KX_DRAW_ERR_CURVE_DISCONNECTED_PREVIOUS_CURVE});
    }
    // Crossing: a bow tie (the first and third lines cross at (70, 100)).
    cases.push_back({"crossing", chain(front, {{40, 80}, {100, 120}, {100, 80}, {40, 120}}, true), 2,
                     KX_DRAW_ERR_CURVE_CROSSES_PREVIOUS_CURVE});
    // Non-manifold: two triangles sharing the corner (70, 100).
    cases.push_back({"non-manifold",
                     {line(front, {40, 80}, {70, 100}), line(front, {70, 100}, {40, 120}),
                      line(front, {40, 120}, {40, 80}), line(front, {70, 100}, {100, 80}),
                      line(front, {100, 80}, {100, 120}), line(front, {100, 120}, {70, 100})},
                     0, KX_DRAW_ERR_CURVE_FORMS_NON_MANIFOLD});
    // A point: a line along the view's direction between two lines.
    {
        auto c = chain(front, {{40, 80}, {100, 80}, {100, 120}, {40, 120}}, true);
        const auto p = model_of(front, {40, 80});
        double r[9];
        VIEW_ask_orientation(front, r);
        const double ends[6] = {p[0], p[1], p[2], p[0] + 7 * r[6], p[1] + 7 * r[7], p[2] + 7 * r[8]};
        unsigned int l = 0;
        ES_create_line_in_part(part, ends, &l);
        VDE_convert_to_view(front, l);
        c.insert(c.begin() + 1, l);
        cases.push_back({"point", c, 1, KX_DRAW_ERR_NO_CURVES_BOUNDARY_CURVES});
    }
    // Self-intersecting: an arc of one and a half turns in the view's plane.
    {
        double r[9];
        VIEW_ask_orientation(front, r);
        unsigned int matrix = 0;
        int ok = 0;
        double values[9];
        const double o[3] = {0, 0, 0}, x[3] = {r[0], r[1], r[2]}, y[3] = {r[3], r[4], r[5]};
        k0541_(o, x, y, values, &matrix, &ok);
        ASSERT_EQ(ok, 1);
        const Pt c = host::drawing::sheet_point_to_view(front, {70, 100});
        const double data[6] = {0, 3 * M_PI, c[0], c[1], 0, 15};
        unsigned int arc = 0;
        ES_create_arc(data, matrix, &arc);
        VDE_convert_to_view(front, arc);
        cases.push_back({"self-intersecting", {arc}, 0, KX_DRAW_ERR_CURVE_SELF_INTERSECTING});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        tag* list = c.curves.data();
        EXPECT_EQ(KX_DRAW_define_view_boundary(front, static_cast<int>(c.curves.size()), &list), c.code);
        // The curve the host names (the failure's text carries its tag).
        const std::vector<unsigned char> flags(c.curves.size(), 0);
        unsigned int named = 0;
        EXPECT_EQ(DMV_set_arbitrary_boundary(front, static_cast<int>(c.curves.size()), c.curves.data(), flags.data(),
                                             1e-6, &named, 0),
                  c.code - KX_DRAW_ERR_CURVE_DISCONNECTED_PREVIOUS_CURVE + 1);
        EXPECT_EQ(named, c.curves[c.named]);
        expect_whole(front);
    }
}

// Checks of the chain's caller: count, curves not in the view (numbered
// from 1), a curve of another kind; a model line is not in the view.
TEST_F(ViewBoundaryTest, ChainChecks) {
    auto closed = chain(front, left_half(), true);
    tag* list = closed.data();
    EXPECT_EQ(KX_DRAW_define_view_boundary(front, 0, &list), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    EXPECT_EQ(KX_DRAW_define_view_boundary(NULL_TAG, 4, &list), KX_DRAW_ERR_INPUT_TAG_NULL);
    EXPECT_EQ(KX_DRAW_define_view_boundary(sheet, 4, &list), KX_DRAW_ERR_INPUT_TAG_NOT_VIEW);
    const double ends[6] = {0, 0, 0, 10, 0, 0};
    unsigned int model_line = 0;
    ES_create_line_in_part(part, ends, &model_line);
    std::vector<tag> with_model = closed;
    with_model[2] = model_line;
    list = with_model.data();
    EXPECT_EQ(KX_DRAW_define_view_boundary(front, 4, &list), KX_DRAW_ERR_CURVES_DO_NOT_FORM);
    // A line of the top view is not in the front view either.
    std::vector<tag> other = closed;
    other[0] = line(top, {40, 180}, {60, 180});
    list = other.data();
    EXPECT_EQ(KX_DRAW_define_view_boundary(front, 4, &list), KX_DRAW_ERR_CURVES_DO_NOT_FORM);
    expect_whole(front);
}

// Bound by objects: the box of what the hole's face draws (its two hidden
// outlines, sheet x 90 to 110) keeps only them; the objects read back; a
// boundary of another kind has none to read.
TEST_F(ViewBoundaryTest, BoundByObjects) {
    int n = 0;
    tag* objects = nullptr;
    EXPECT_EQ(KX_DRAW_ask_bound_by_objects(front, &n, &objects), KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID);
    const auto sils = of(front, CurveKind::silhouette, true);
    ASSERT_EQ(sils.size(), 2u);
    tag face = sils[0].source;
    EXPECT_EQ(KX_DRAW_define_bound_by_objects(front, 0, &face), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    ASSERT_EQ(KX_DRAW_define_bound_by_objects(front, 1, &face), 0);
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_boundary_type(front, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_BY_OBJECTS);
    double clip[4];
    VIEW_ask_xy_clip(front, clip);
    EXPECT_NEAR(clip[1] - clip[0], 20, 1e-6);
    EXPECT_NEAR(clip[3] - clip[2], 20, 1e-6);
    EXPECT_EQ(of(front, CurveKind::silhouette, true).size(), 2u);
    // The top and bottom lines show between the outlines: 20 each.
    const auto l = lengths(of(front, CurveKind::visible, false));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NEAR(l[0], 20, 1e-6);
    ASSERT_EQ(KX_DRAW_ask_bound_by_objects(front, &n, &objects), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(objects[0], face);
    KX_free(objects);
}

// The kind of boundary is judged before the outputs: a view bounded by
// the automatic rectangle is no bound-by-objects or chain view, even when
// the outputs are missing too; a kind the host should never give is
// refused before the output is looked at; and without a session the
// outputs of the associative call are left as they were.
TEST_F(ViewBoundaryTest, BoundaryKindIsJudgedBeforeTheOutputs) {
    struct Case {
        const char* what;
        int status;
        int want;
    };
    const std::vector<Case> cases = {
        {"objects of a rectangle view, no outputs", KX_DRAW_ask_bound_by_objects(front, nullptr, nullptr),
         KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID},
        {"associative rectangle view, no outputs", KX_DRAW_set_boundary_assoc(front, nullptr, nullptr),
         KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID},
        {"objects of the sheet view, no outputs",
         KX_DRAW_ask_bound_by_objects(DWG_ask_drawing_view(sheet), nullptr, nullptr), KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, c.want) << c.what;
    host::control::give_outputs("DMV_ask_boundary_type", {7});
    EXPECT_EQ(KX_DRAW_ask_boundary_type(front, nullptr), KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID);
    host::control::clear_script("DMV_ask_boundary_type");
    EXPECT_EQ(KX_DRAW_ask_boundary_type(front, nullptr), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_boundary_type(front, &kind), 0);
    EXPECT_NE(kind, KX_DRAW_BOUNDARY_BY_OBJECTS);
    kx_reset_session_for_tests();
    int n = 7;
    KX_DRAW_boundary_curve sentinel{};
    KX_DRAW_boundary_curve* curves = &sentinel;
    EXPECT_EQ(KX_DRAW_set_boundary_assoc(front, &n, &curves), KX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(curves, &sentinel);
}

// Anchor points: a smart point visible in the view is taken; a plain point
// is not smart; the anchor reads back; null and wrong kinds refused.
TEST_F(ViewBoundaryTest, AnchorPoint) {
    tag anchor = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_view_anchor(front, &anchor), 0);
    EXPECT_EQ(anchor, NULL_TAG);
    double at[3] = {30, 0, 10};
    tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(KX_SO_create_scalar_double(part, 0, at[i], &s[i]), 0);
    tag smart = NULL_TAG;
    ASSERT_EQ(KX_SO_create_point_3_scalars(part, 0, s, &smart), 0);
    unsigned int plain = 0;
    ES_create_point(at, &plain);
    EXPECT_EQ(KX_DRAW_set_view_anchor(front, NULL_TAG), KX_DRAW_ERR_OBJECT_NULL_ENTITY);
    EXPECT_EQ(KX_DRAW_set_view_anchor(front, body), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    EXPECT_EQ(KX_DRAW_set_view_anchor(front, plain), KX_DRAW_ERR_POINT_SMART_POINT);
    ASSERT_EQ(KX_DRAW_set_view_anchor(front, smart), 0);
    ASSERT_EQ(KX_DRAW_ask_view_anchor(front, &anchor), 0);
    EXPECT_EQ(anchor, smart);
}

// Saved and reopened, the clipped view and its chain come back; undo takes a
// boundary back.
TEST_F(ViewBoundaryTest, ReopenAndUndo) {
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    auto closed = chain(front, left_half(), true);
    tag* list = closed.data();
    ASSERT_EQ(KX_DRAW_define_view_boundary(front, 4, &list), 0);
    expect_left_half(front);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    expect_whole(front);
    int kind = 0;
    ASSERT_EQ(KX_DRAW_ask_boundary_type(front, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_AUTO_RECT);
    closed = chain(front, left_half(), true);
    list = closed.data();
    ASSERT_EQ(KX_DRAW_define_view_boundary(front, 4, &list), 0);
    char name[64] = {};
    ASSERT_EQ(KX_OBJ_ask_name(front, name), 0);
    const std::string file = "drawings.prt";
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    tag again = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(name, &again), 0);
    expect_left_half(again);
    ASSERT_EQ(KX_DRAW_ask_boundary_type(again, &kind), 0);
    EXPECT_EQ(kind, KX_DRAW_BOUNDARY_BREAK_DETAIL);
    double tol = 0;
    int n = 0;
    KX_DRAW_boundary_curve* curves = nullptr;
    ASSERT_EQ(KX_DRAW_ask_boundary_curves(again, &tol, &n, &curves), 0);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(KX_DRAW_free_boundary(n, curves), 0);
}

// An associative chain: each curve with its two defining points, shared at
// the corners. Moving the two right corners to sheet x 70 leaves three
// visible lines of 20 and no hidden line; a move that makes the chain cross
// itself is taken back with the reason's code; a point of no curve answers
// 1405078.
TEST_F(ViewBoundaryTest, AssociativeChainAndPointEdits) {
    auto closed = chain(front, left_half(), true);
    tag* list = closed.data();
    int n = 0;
    KX_DRAW_boundary_curve* curves = nullptr;
    EXPECT_EQ(KX_DRAW_set_boundary_assoc(front, &n, &curves), KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(curves, nullptr);
    ASSERT_EQ(KX_DRAW_define_view_boundary(front, 4, &list), 0);
    ASSERT_EQ(KX_DRAW_set_boundary_assoc(front, &n, &curves), 0);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(curves[i].point_count, 2);
        EXPECT_EQ(curves[i].points[1], curves[(i + 1) % n].points[0]);
    }
    // Corners: 0 (40, 80), 1 (100, 80), 2 (100, 120), 3 (40, 120).
    const tag lower_right = curves[0].points[1], upper_right = curves[1].points[1], lower_left = curves[0].points[0];
    ASSERT_EQ(KX_DRAW_free_boundary(n, curves), 0);
    const tag a = smart_at(front, {70, 80}), b = smart_at(front, {70, 120});
    ASSERT_EQ(KX_DRAW_edit_boundary_point(lower_right, a, front), 0);
    ASSERT_EQ(KX_DRAW_edit_boundary_point(upper_right, b, front), 0);
    auto l = lengths(of(front, CurveKind::visible, false));
    ASSERT_EQ(l.size(), 3u);
    for (double x : l) EXPECT_NEAR(x, 20, 1e-6);
    EXPECT_TRUE(of(front, CurveKind::silhouette, true).empty());
    // The lower left corner to (100, 100): its new sides cross the right one.
    const tag crossing = smart_at(front, {100, 100});
    EXPECT_EQ(KX_DRAW_edit_boundary_point(lower_left, crossing, front), KX_DRAW_ERR_CURVE_CROSSES_PREVIOUS_CURVE);
    double s[3], e[3];
    ES_ask_coordinates_of_line(closed[0], s, e);
    const auto was = model_of(front, {40, 80});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], was[k], 1e-9);
    ASSERT_EQ(KX_DRAW_ask_boundary_curves(front, &s[0], &n, &curves), 0);
    EXPECT_EQ(curves[0].points[0], lower_left);
    ASSERT_EQ(KX_DRAW_free_boundary(n, curves), 0);
    l = lengths(of(front, CurveKind::visible, false));
    EXPECT_EQ(l.size(), 3u);
    host::control::clear_log();
    EXPECT_EQ(KX_DRAW_edit_boundary_point(crossing, a, front), KX_DRAW_ERR_UNABLE_EDIT_BOUNDARY_POINT);
    EXPECT_TRUE(host::control::log_lines().empty());
    EXPECT_EQ(KX_DRAW_edit_boundary_point(lower_left, a, NULL_TAG), KX_DRAW_ERR_INPUT_TAG_NULL);
    EXPECT_EQ(KX_DRAW_edit_boundary_point(lower_left, a, body), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    EXPECT_EQ(KX_DRAW_edit_boundary_point(lower_left, a, top), KX_DRAW_ERR_BOUNDARY_TYPE_VIEW_INVALID);
}

}  // namespace
