// Member views with hidden lines through the interface: a drawing of the
// 100 x 50 x 20 block holed through its thickness (radius 10 at (50, 25)),
// its length an expression.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>

#include "draw_fixture.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/view_curves.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/control/control.h"
#include "host/control/faultsim.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/curve_entities.h"
#include "kx_codes.h"
#include "kx_draw_sx.h"
#include "kx_modl.h"
#include "kx_modl_blend.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"
#include "kx_modl_face_data.h"
#include "kx_so.h"
#include "kx_undo.h"
#include "kx_view_ops.h"
#include "tests/support/part_files.h"

#include <filesystem>

namespace {

using host::drawing::CurveKind;
using host::drawing::ViewCurve;
constexpr double kPi = std::numbers::pi;

class MemberViewTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        ASSERT_EQ(KX_MODL_create_exp("len=100"), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"len", "50", "20"};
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
    tag hole_face() const {
        tag_list* list = nullptr;
        EXPECT_EQ(KX_MODL_ask_body_faces(body, &list), 0);
        tag found = NULL_TAG;
        for (tag_list* l = list; l; l = l->next) {
            int type = 0, sense = 0;
            double p[3], d[3], box[6], r = 0, r2 = 0;
            KX_MODL_ask_face_data(l->item, &type, p, d, box, &r, &r2, &sense);
            if (type == KX_MODL_FACE_CYLINDER) found = l->item;
        }
        KX_MODL_delete_list(&list);
        return found;
    }
    static std::vector<ViewCurve> of(tag view, CurveKind kind, bool hidden) {
        std::vector<ViewCurve> out;
        for (const ViewCurve& c : host::drawing::view_curves(view))
            if (c.kind == kind && c.hidden == hidden) out.push_back(c);
        return out;
    }
    static double total(const std::vector<ViewCurve>& cs) {
        return std::accumulate(cs.begin(), cs.end(), 0.0, [](double s, const ViewCurve& c) { return s + c.length; });
    }
    static std::vector<double> xs(const std::vector<ViewCurve>& cs) {
        std::vector<double> out;
        for (const ViewCurve& c : cs) out.push_back(c.points.front()[0]);
        std::sort(out.begin(), out.end());
        return out;
    }
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
};

// The closed forms of the fixture's views, one table: counts and sheet
// lengths of visible lines, hidden silhouettes and their places.
TEST_F(MemberViewTest, ClosedFormViews) {
    tag right = NULL_TAG, detail = NULL_TAG;
    const double beside[2] = {220, 100};
    ASSERT_EQ(KX_DRAW_add_orthographic_view(sheet, front, 0, beside, &right), 0);
    // Around the hole of the top view (its centre at the reference point).
    const double c1[2] = {85, 185}, c2[2] = {115, 215}, away[2] = {300, 200};
    ASSERT_EQ(KX_DRAW_add_detail_view(sheet, top, c1, c2, 2.0, away, &detail), 0);
    struct Case {
        const char* name;
        tag view;
        int lines;
        double line_length;
        int circles;
        double circle_length;
        std::vector<double> hidden_x;  // sheet x of the hidden silhouettes
    };
    const Case cases[] = {
        {"top", top, 4, 300, 1, 20 * kPi, {}},
        {"front", front, 4, 240, 0, 0, {90, 110}},
        {"right", right, 4, 140, 0, 0, {210, 230}},
        {"detail x2", detail, 0, 0, 1, 40 * kPi, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto visible = of(c.view, CurveKind::visible, false);
        std::vector<ViewCurve> lines, circles;
        for (const ViewCurve& v : visible) (v.form == 1 ? circles : lines).push_back(v);
        EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
        EXPECT_NEAR(total(lines), c.line_length, 1e-6);
        EXPECT_EQ(static_cast<int>(circles.size()), c.circles);
        EXPECT_NEAR(total(circles), c.circle_length, 1e-6);
        EXPECT_TRUE(of(c.view, CurveKind::hidden, true).empty());
        EXPECT_TRUE(of(c.view, CurveKind::silhouette, false).empty());
        const auto sils = of(c.view, CurveKind::silhouette, true);
        ASSERT_EQ(sils.size(), c.hidden_x.size());
        const auto at = xs(sils);
        for (std::size_t i = 0; i < at.size(); ++i) {
            EXPECT_NEAR(at[i], c.hidden_x[i], 1e-6);
            EXPECT_NEAR(sils[i].length, 20, 1e-6);
        }
    }
}

// The silhouettes of the hole's face in the front view are objects that
// know their face; a face of no outline in the top view has none; a face
// given as a body is refused.
TEST_F(MemberViewTest, SilhouettesKnowTheirFace) {
    const tag face = hole_face();
    ASSERT_NE(face, NULL_TAG);
    int n = 0;
    tag* sils = nullptr;
    ASSERT_EQ(KX_DRAW_ask_face_sils_in_view(face, front, &n, &sils), 0);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) {
        tag back = NULL_TAG;
        EXPECT_EQ(KX_DRAW_ask_face_of_sil(sils[i], &back), 0);
        EXPECT_EQ(back, face);
    }
    KX_free(sils);
    ASSERT_EQ(KX_DRAW_ask_body_sils_in_view(body, front, &n, &sils), 0);
    EXPECT_EQ(n, 2);
    KX_free(sils);
    ASSERT_EQ(KX_DRAW_ask_face_sils_in_view(face, top, &n, &sils), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KX_DRAW_ask_body_sils_in_view(face, front, &n, &sils), KX_DRAW_ERR_INPUT_PARAMETER_INVALID);
    tag back = NULL_TAG;
    EXPECT_EQ(KX_DRAW_ask_face_of_sil(front, &back), KX_DRAW_ERR_INPUT_PARAMETER_INVALID);
}

// A model edit makes the views out of date; updating them gives the new
// outline; undo takes the edit and the update back together (the views
// are up to date with the old model), and undoing an edit made after an
// update leaves them out of date for the model they show no more.
TEST_F(MemberViewTest, OutOfDateAfterAnEditAndAfterUndo) {
    unsigned char stale = 9;
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(front, &stale), 0);
    EXPECT_EQ(stale, 0);
    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    for (tag object : {front, top, sheet}) {
        ASSERT_EQ(KX_DRAW_is_object_out_of_date(object, &stale), 0);
        EXPECT_EQ(stale, 1);
    }
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    EXPECT_NEAR(total(of(front, CurveKind::visible, false)), 280, 1e-6);
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(sheet, &stale), 0);
    EXPECT_EQ(stale, 0);
    KX_UNDO_mark_id_t updated = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "updated", &updated), 0);
    ASSERT_EQ(KX_MODL_edit_exp("len=130"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(sheet), 0);
    EXPECT_NEAR(total(of(front, CurveKind::visible, false)), 300, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(updated, nullptr), 0);
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(front, &stale), 0);
    EXPECT_EQ(stale, 0);
    EXPECT_NEAR(total(of(front, CurveKind::visible, false)), 280, 1e-6);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(front, &stale), 0);
    EXPECT_EQ(stale, 0);
    EXPECT_NEAR(total(of(front, CurveKind::visible, false)), 240, 1e-6);
    // Suppressed updates leave the views as they are.
    ASSERT_EQ(KX_DRAW_set_suppress_view_updat(1), 0);
    ASSERT_EQ(KX_MODL_edit_exp("len=110"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_upd_out_of_date_views(NULL_TAG), 0);
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(front, &stale), 0);
    EXPECT_EQ(stale, 1);
    ASSERT_EQ(KX_DRAW_set_suppress_view_updat(0), 0);
    EXPECT_EQ(KX_DRAW_is_object_out_of_date(NULL_TAG, &stale), 733020);
    EXPECT_EQ(KX_DRAW_is_object_out_of_date(body, &stale), 733024);
    EXPECT_EQ(stale, 0);
}

// The display record: hidden lines off removes the two silhouettes; every
// field round-trips; widths -1 map to host 0 and back; a bad field changes
// nothing.
TEST_F(MemberViewTest, DisplayRecord) {
    view_display_record d{};
    ASSERT_EQ(KX_DRAW_ask_view_display(front, &d), 0);
    EXPECT_EQ(d.hidden_line, 1);
    d.hidden_line = 0;
    d.hidden_line_color = 11, d.hidden_line_font = 6, d.hidden_line_width = 2;
    d.smooth_edge_color = 13, d.smooth_edge_font = 5, d.smooth_edge_width = -1, d.smooth_edge_gaps = 1;
    d.smooth_edge_gap_size = 1.25, d.virtual_isect_width = 1, d.isect_gaps = 0, d.isect_gap_size = 0.75;
    d.visible_color = 7, d.visible_font = 3, d.visible_width = -1, d.interfering_solids = 200;
    d.ref_hidden_lines_only = 1, d.edge_hidden_by_self = 1, d.dropped_edge_view = 1;
    ASSERT_EQ(KX_DRAW_set_view_display(front, &d), 0);
    EXPECT_TRUE(of(front, CurveKind::silhouette, true).empty());
    EXPECT_EQ(VIEW_ask_smooth_edge_width(front), 0);
    view_display_record back{};
    ASSERT_EQ(KX_DRAW_ask_view_display(front, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
    view_display_record bad = d;
    bad.visible_width = 3;
    bad.hidden_line = 1;
    EXPECT_EQ(KX_DRAW_set_view_display(front, &bad), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    ASSERT_EQ(KX_DRAW_ask_view_display(front, &back), 0);
    EXPECT_EQ(back.hidden_line, 0);
    bad = d;
    bad.view_tolerance = std::nan("");
    EXPECT_EQ(KX_DRAW_set_view_display(front, &bad), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    // Hidden lines back on (and for every edge, not only referenced ones).
    d.hidden_line = 1, d.ref_hidden_lines_only = 0;
    ASSERT_EQ(KX_DRAW_set_view_display(front, &d), 0);
    EXPECT_EQ(of(front, CurveKind::silhouette, true).size(), 2u);
    EXPECT_EQ(of(front, CurveKind::silhouette, true)[0].style.colour, 11);
}

// The detail view's scale check takes 1e-10 and refuses less; the import
// refuses 1e-10 itself; corners within the length tolerance are refused.
TEST_F(MemberViewTest, ScaleLimitsAndCornerChecks) {
    const double c1[2] = {85, 185}, c2[2] = {115, 215}, ref[2] = {300, 200};
    tag v = NULL_TAG;
    EXPECT_EQ(KX_DRAW_add_detail_view(sheet, top, c1, c2, 0.5e-10, ref, &v), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    EXPECT_EQ(v, NULL_TAG);
    EXPECT_EQ(KX_DRAW_add_detail_view(sheet, top, c1, c2, 1e-10, ref, &v), 0);
    EXPECT_NE(v, NULL_TAG);
    const double near[2] = {c1[0] + EQ_ask_length_tolerance() / 2, c1[1]};
    EXPECT_EQ(KX_DRAW_add_detail_view(sheet, top, c1, near, 2, ref, &v), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    const double nan_ref[2] = {std::nan(""), 10};
    EXPECT_EQ(KX_DRAW_add_orthographic_view(sheet, top, 0, nan_ref, &v), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    view_import_record info;
    KX_DRAW_initialize_view_info(&info);
    info.view_scale = 1e-10;
    EXPECT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "FRONT"), ref, &info, &v),
              KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    EXPECT_EQ(KX_DRAW_set_view_scale(front, 1e-10), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
}

// The import's host answers: 0, 731009 (1405061) and 731007 (1405071),
// and without the check 731009 comes back as it is.
TEST_F(MemberViewTest, ImportAnswers) {
    const tag right = VIEW_ask_tag_of_view_name(part, "RIGHT");
    view_import_record info;
    KX_DRAW_initialize_view_info(&info);
    const double ref[2] = {300, 100};
    struct Case {
        int host;
        bool checked;
        int status;
    };
    const Case cases[] = {{731009, true, KX_DRAW_ERR_POINT_NOT_CURRENT_DRAWING},
                          {731007, true, KX_DRAW_ERR_PARENTS_ANCHOR_POINT_BOUNDARY},
                          {731009, false, 731009},
                          {731007, false, KX_DRAW_ERR_PARENTS_ANCHOR_POINT_BOUNDARY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        host::control::return_status("DMV_import_view_with_anchor", c.host);
        tag v = 99;
        const int st = c.checked ? KX_DRAW_import_view(sheet, right, ref, &info, &v)
                                 : KX_DRAW_import_view_nocheck(sheet, right, ref, &info, &v);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(v, NULL_TAG);
        host::control::clear_script("DMV_import_view_with_anchor");
    }
    const double off[2] = {-5, 100};
    tag v = NULL_TAG;
    EXPECT_EQ(KX_DRAW_import_view(sheet, right, off, &info, &v), KX_DRAW_ERR_POINT_NOT_CURRENT_DRAWING);
    EXPECT_EQ(KX_DRAW_import_view(sheet, right, ref, &info, &v), 0);
    EXPECT_NE(v, NULL_TAG);
}

// The creation checks run in order: the drawing, then the parent, then
// the point.
TEST_F(MemberViewTest, CreationChecksInOrder) {
    const double on[2] = {200, 100}, off[2] = {900, 100};
    const tag other = drawing("OTHER");
    struct Case {
        tag drawing, parent;
        const double* ref;
        int status;
    };
    const Case cases[] = {
        {NULL_TAG, NULL_TAG, off, KX_DRAW_ERR_INPUT_TAG_NULL},
        {body, NULL_TAG, off, KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER},
        {other, NULL_TAG, off, KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER},
        {sheet, NULL_TAG, off, KX_DRAW_ERR_INPUT_TAG_NULL},
        {sheet, body, off, KX_DRAW_ERR_INPUT_TAG_NOT_VIEW},
        {sheet, VIEW_ask_tag_of_view_name(part, "TOP"), off, KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW},
        {sheet, top, off, KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER},
        {sheet, top, on, 0},
    };
    for (const Case& c : cases) {
        tag v = 77;
        EXPECT_EQ(KX_DRAW_add_orthographic_view(c.drawing, c.parent, 0, c.ref, &v), c.status);
        EXPECT_EQ(v == NULL_TAG, c.status != 0);
    }
    // Moving a view to the current drawing is refused.
    EXPECT_EQ(KX_DRAW_move_view_to_drawing(front, sheet), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
    ASSERT_EQ(KX_DRAW_move_view_to_drawing(front, other), 0);
    tag d = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_drawing_of_view(front, &d), 0);
    EXPECT_EQ(d, other);
}

// A bad argument alongside a null output or record: the view's and the
// drawing's own refusals come first, the null pointer's code after them,
// and nothing changes.
TEST_F(MemberViewTest, NullPointersAreRefusedAfterTheArgumentChecks) {
    const double on[2] = {200, 100}, off[2] = {900, 100}, c1[2] = {85, 185}, c2[2] = {115, 215};
    const tag model_top = VIEW_ask_tag_of_view_name(part, "TOP");
    view_import_record info;
    KX_DRAW_initialize_view_info(&info);
    view_import_record scale0 = info;
    scale0.view_scale = 0.5e-10;
    struct Case {
        const char* what;
        int status;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"orthographic of no parent", 1405045, [&] { return KX_DRAW_add_orthographic_view(sheet, NULL_TAG, 0, on, nullptr); }},
        {"orthographic off the sheet", 1405046, [&] { return KX_DRAW_add_orthographic_view(sheet, top, 0, off, nullptr); }},
        {"orthographic", 1105013, [&] { return KX_DRAW_add_orthographic_view(sheet, top, 0, on, nullptr); }},
        {"auxiliary without hinge", 1405045, [&] { return KX_DRAW_add_auxiliary_view(sheet, top, NULL_TAG, on, nullptr); }},
        {"detail of a body", 1405026, [&] { return KX_DRAW_add_detail_view(sheet, body, c1, c2, 2.0, on, nullptr); }},
        {"detail off the sheet", 1405046, [&] { return KX_DRAW_add_detail_view(sheet, top, c1, c2, 2.0, off, nullptr); }},
        {"circular detail without centre", 1405045, [&] {
             return KX_DRAW_add_circ_detail_view(sheet, top, NULL_TAG, NULL_TAG, 2.0, on, nullptr);
         }},
        {"import of a body", 1405026, [&] { return KX_DRAW_import_view(sheet, body, on, &info, nullptr); }},
        {"import at scale 0.5e-10", 1405046, [&] { return KX_DRAW_import_view(sheet, model_top, on, &scale0, nullptr); }},
        {"import unchecked of a body", 1405026, [&] { return KX_DRAW_import_view_nocheck(sheet, body, on, &info, nullptr); }},
        {"copy of a modelling view", 1405057, [&] { return KX_DRAW_copy_view(model_top, nullptr); }},
        {"display of no view", 1405045, [&] { return KX_DRAW_set_view_display(NULL_TAG, nullptr); }},
        {"display of a body", 1405026, [&] { return KX_DRAW_ask_view_display(body, nullptr); }},
        {"automatic update of a body", 1405026, [&] { return KX_DRAW_ask_auto_update(body, nullptr); }},
        {"associative scale of no view", 1405045, [&] { return KX_DRAW_ask_view_parm_scale(NULL_TAG, nullptr, nullptr); }},
        {"scale of a modelling view", 1405062, [&] { return KX_DRAW_ask_view_scale(model_top, nullptr, nullptr); }},
        {"angle of a modelling view", 1405062, [&] { return KX_DRAW_ask_view_angle(model_top, nullptr); }},
        {"rotation plane of a modelling view", 1405057, [&] { return KX_DRAW_ask_dmv_rotation_plane(model_top, nullptr); }},
        {"out of date: nothing", 733020, [&] { return KX_DRAW_is_object_out_of_date(NULL_TAG, nullptr); }},
        {"out of date: a body", 733024, [&] { return KX_DRAW_is_object_out_of_date(body, nullptr); }},
        {"out of date: a view", 1105005, [&] { return KX_DRAW_is_object_out_of_date(front, nullptr); }},
        {"objects of a plain member view", 1405019, [&] { return KX_DRAW_ask_displayed_objects(front, nullptr, nullptr); }},
        {"face of no silhouette", 1405045, [&] { return KX_DRAW_ask_face_of_sil(NULL_TAG, nullptr); }},
        {"face of a view", 1405001, [&] { return KX_DRAW_ask_face_of_sil(front, nullptr); }},
        {"silhouettes of a body in a modelling view", 1405001, [&] {
             return KX_DRAW_ask_body_sils_in_view(body, model_top, nullptr, nullptr);
         }},
        {"silhouettes of no face", 1405045, [&] { return KX_DRAW_ask_face_sils_in_view(NULL_TAG, front, nullptr, nullptr); }},
    };
    const auto before = host::control::model_state();
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.what;
        EXPECT_TRUE(host::control::model_state() == before) << c.what;
    }
}

// Copies: the copy lies where the host put it; a host that gives none
// answers 1405069.
TEST_F(MemberViewTest, CopyAndMove) {
    tag copy = NULL_TAG;
    ASSERT_EQ(KX_DRAW_copy_view(front, &copy), 0);
    EXPECT_EQ(of(copy, CurveKind::silhouette, true).size(), 2u);
    host::control::give_outputs("DMV_copy_views", {host::Value{0}});
    tag none = 5;
    EXPECT_EQ(KX_DRAW_copy_view(front, &none), KX_DRAW_ERR_NO_DETAIL_VIEW_HAS);
    EXPECT_EQ(none, NULL_TAG);
    host::control::clear_script("DMV_copy_views");
    const double to[2] = {150, 60};
    ASSERT_EQ(KX_DRAW_move_view(front, to), 0);
    double at[2];
    DMV_ask_drawing_reference_pt(front, at);
    EXPECT_EQ(at[0], 150);
    EXPECT_EQ(at[1], 60);
    const double out[2] = {150, 1e9};
    EXPECT_EQ(KX_DRAW_move_view(front, out), KX_DRAW_ERR_VIEW_NOT_LOCATED_DRAWING);
    tag current = NULL_TAG;
    EXPECT_EQ(KX_DRAW_ask_current_drawing(&current), 0);
    EXPECT_EQ(current, sheet);
}

// The associative scale follows the expression; a failed link answers
// 1405065 with the view as it was; a fixed scale removes the link.
TEST_F(MemberViewTest, AssociativeScale) {
    tag scale_exp = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_exp_tag("s=1.5", &scale_exp), 0);
    ASSERT_EQ(KX_DRAW_set_view_parm_scale(front, scale_exp), 0);
    tag linked = NULL_TAG;
    double scale = 0;
    ASSERT_EQ(KX_DRAW_ask_view_parm_scale(front, &linked, &scale), 0);
    EXPECT_EQ(linked, scale_exp);
    EXPECT_DOUBLE_EQ(scale, 1.5);
    EXPECT_NEAR(total(of(front, CurveKind::visible, false)), 240 * 1.5, 1e-6);
    ASSERT_EQ(KX_MODL_edit_exp("s=2.5"), 0);
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, front), 0);
    ASSERT_EQ(KX_DRAW_ask_view_scale(front, &linked, &scale), 0);
    EXPECT_DOUBLE_EQ(scale, 2.5);
    // A scale of no use (0) makes no link: the view keeps its scale.
    tag zero = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_exp_tag("z=0", &zero), 0);
    EXPECT_EQ(KX_DRAW_set_view_parm_scale(top, zero), KX_DRAW_ERR_VIEW_SCALE_NOT_ASSOCIATIVE);
    ASSERT_EQ(KX_DRAW_ask_view_parm_scale(top, &linked, &scale), KX_DRAW_ERR_VIEW_SCALE_NOT_ASSOCIATIVE);
    EXPECT_EQ(linked, NULL_TAG);
    EXPECT_DOUBLE_EQ(scale, 1.0);
    ASSERT_EQ(KX_DRAW_set_view_scale(front, 0.75), 0);
    ASSERT_EQ(KX_DRAW_ask_view_scale(front, &linked, &scale), 0);
    EXPECT_EQ(linked, NULL_TAG);
    EXPECT_DOUBLE_EQ(scale, 0.75);
}

// The view angle turns the sheet geometry about the reference point; a
// view with section lines refuses it.
TEST_F(MemberViewTest, AngleAndSectionLines) {
    ASSERT_EQ(KX_DRAW_set_view_angle(front, 90), 0);
    double angle = 0;
    ASSERT_EQ(KX_DRAW_ask_view_angle(front, &angle), 0);
    EXPECT_EQ(angle, 90);
    // The hidden silhouettes, vertical before, now run across at y 90, 110.
    for (const ViewCurve& c : of(front, CurveKind::silhouette, true))
        EXPECT_NEAR(c.points.front()[1], c.points.back()[1], 1e-9);
    // A section view cut along the top view's y = 25 (the hole's centre).
    assoc_position_record cut{};
    cut.assoc_type = KX_DRF_DWG_POS;
    cut.dwg_pos[0] = 100, cut.dwg_pos[1] = 200;
    const double step[3] = {1, 0, 0}, arrow[3] = {0, 1, 0}, place[2] = {300, 100};
    tag section = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_simple_sxview(sheet, 1.0, step, arrow, top, &cut, place, &section), 0);
    EXPECT_EQ(KX_DRAW_set_view_angle(top, 30), KX_DRAW_ERR_VIEW_WRONG_TYPE);
    int n = 0;
    tag* shown = nullptr;
    EXPECT_EQ(KX_DRAW_ask_displayed_objects(front, &n, &shown), KX_DRAW_ERR_INPUT_TAG_NOT_SECTION_2);
    ASSERT_EQ(KX_DRAW_erase_sxview_objects(section, 1, &body), 0);
    ASSERT_EQ(KX_DRAW_ask_displayed_objects(section, &n, &shown), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(shown[0], body);
    KX_free(shown);
}

}  // namespace

namespace {

// With the top front edge blended (radius 4), the updated top view shows
// the smooth edge where the blend meets the top face (sheet y 179, 100
// long); its switch removes it, and gaps of 2.5 shorten it at both ends.
TEST_F(MemberViewTest, SmoothEdgesAndTheirSwitch) {
    const int kernel_body = ES_solid_ask_fermalith_tag(body);
    const double p[3] = {30, 0, 20};
    int edge = 0;
    for (int e : host::kernel::edges_of(kernel_body)) {
        double t = 0, d = 0;
        ZQ_EDGE_ask_closest_parameter(e, p, &t, &d);
        if (d < 1e-9) edge = e;
    }
    ASSERT_NE(edge, 0);
    ZQ_BODY_blend_edges(kernel_body, 1, &edge, 4, 4);
    unsigned char stale = 0;
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(top, &stale), 0);
    EXPECT_EQ(stale, 1);
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, top), 0);
    auto at_179 = [&] {
        std::vector<ViewCurve> out;
        for (const ViewCurve& c : of(top, CurveKind::smooth, false))
            if (std::abs(c.points.front()[1] - 179) < 1e-6) out.push_back(c);
        return out;
    };
    ASSERT_EQ(at_179().size(), 1u);
    EXPECT_NEAR(at_179()[0].length, 100, 1e-6);
    view_display_record d{};
    ASSERT_EQ(KX_DRAW_ask_view_display(top, &d), 0);
    d.smooth_edge_gaps = 1;
    d.smooth_edge_gap_size = 2.5;
    ASSERT_EQ(KX_DRAW_set_view_display(top, &d), 0);
    ASSERT_EQ(at_179().size(), 1u);
    EXPECT_NEAR(at_179()[0].length, 95, 1e-6);
    d.smooth_edges = 0;
    ASSERT_EQ(KX_DRAW_set_view_display(top, &d), 0);
    EXPECT_TRUE(of(top, CurveKind::smooth, false).empty());
}

}  // namespace

namespace {

// Saved and reopened, the views give the same curves (kinds, places,
// lengths, silhouettes that know their face) and are up to date.
TEST_F(MemberViewTest, ReopenGivesTheSameCurves) {
    const std::string file = "drawings.prt";  // the fixture part's file
    const std::string name = name_of(front);
    auto summary = [](tag view) {
        std::vector<std::array<double, 5>> out;
        for (const ViewCurve& c : host::drawing::view_curves(view))
            out.push_back({static_cast<double>(c.kind), c.hidden ? 1.0 : 0.0, c.points.front()[0],
                           c.points.front()[1], c.length});
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = summary(front);
    ASSERT_FALSE(before.empty());
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    tag again = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(name.c_str(), &again), 0);
    const auto after = summary(again);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(after[i][k], before[i][k], 1e-9);
    unsigned char stale = 9;
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(again, &stale), 0);
    EXPECT_EQ(stale, 0);
    for (const ViewCurve& c : host::drawing::view_curves(again)) {
        if (c.kind != CurveKind::silhouette) continue;
        tag face = NULL_TAG;
        ASSERT_EQ(KX_DRAW_ask_face_of_sil(c.silhouette, &face), 0);
        EXPECT_EQ(face, c.source);
        EXPECT_NE(face, NULL_TAG);
    }
}

}  // namespace

namespace {

// Options of the hidden-line run. In the top view the bottom face's four
// edges and the hole's bottom rim lie under the top face's outline and rim:
// edges hide them. A render set whose edges hide no edges shows them as
// hidden lines (the 300 of the outline, the rim's 20 pi); with referenced
// edges only, just the rim that a smart scalar (its length) is made from
// is left.
TEST_F(MemberViewTest, RenderSetEdgesHidingEdgesAndReferencedOnly) {
    KX_DRAW_render_set_parms p{};
    p.hidden_line = 1, p.hidden_line_font = 2, p.hidden_line_width = -1, p.edge_hiding_edge = 0;
    p.visible_line_font = 1, p.visible_line_width = -1;
    tag set = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_render_set("SHOW_ALL", &p, &set), 0);
    ASSERT_EQ(KX_DRAW_set_render_set_objects(set, 1, &body), 0);
    EXPECT_TRUE(of(top, CurveKind::hidden, true).empty());
    ASSERT_EQ(KX_DRAW_set_render_sets_for_view(top, 1, &set), 0);
    unsigned char stale = 0;
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(top, &stale), 0);
    EXPECT_EQ(stale, 1);  // the run's options changed
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, top), 0);
    auto hidden = [&] {
        std::vector<ViewCurve> lines, circles;
        for (const ViewCurve& c : of(top, CurveKind::hidden, true)) (c.form == 1 ? circles : lines).push_back(c);
        return std::pair{lines, circles};
    };
    auto [lines, circles] = hidden();
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_NEAR(total(lines), 300, 1e-6);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_NEAR(circles[0].length, 20 * kPi, 1e-6);
    const tag rim = circles[0].source;
    ASSERT_NE(rim, NULL_TAG);
    // Referenced edges only: nothing refers to the edges yet.
    p.referenced_edges_only = true;
    ASSERT_EQ(KX_DRAW_set_render_set_parms(set, &p), 0);
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, top), 0);
    EXPECT_TRUE(of(top, CurveKind::hidden, true).empty());
    tag length = NULL_TAG;
    ASSERT_EQ(KX_SO_create_scalar_length_crv(part, 0, rim, &length), 0);
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, top), 0);
    std::tie(lines, circles) = hidden();
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].source, rim);
    // The view's own switch does the same for bodies in no render set.
    ASSERT_EQ(KX_DRAW_set_render_sets_for_view(top, 0, nullptr), 0);
    view_display_record d{};
    ASSERT_EQ(KX_DRAW_ask_view_display(front, &d), 0);
    d.ref_hidden_lines_only = 1;
    ASSERT_EQ(KX_DRAW_set_view_display(front, &d), 0);
    EXPECT_TRUE(of(front, CurveKind::silhouette, true).empty());  // the hole's face is not referenced
    d.ref_hidden_lines_only = 0;
    ASSERT_EQ(KX_DRAW_set_view_display(front, &d), 0);
    EXPECT_EQ(of(front, CurveKind::silhouette, true).size(), 2u);
}

// A second body: a cylinder of radius 5 standing at model (80, 25) from z
// 10 to 30, half inside the block. Apart, its bottom rim and the lower
// halves of its outlines are hidden in the front view (sheet x 125 to 135,
// y 100 to 110 beside the hole's outlines at x 90 and 110); as interfering
// solids the part inside the block is not drawn, and the upper halves stay
// visible. Edges hidden by own body only: the pieces the block hides are
// dropped; the hole's outlines and the back half of the cylinder's bottom
// rim (behind the cylinder itself) stay.
TEST_F(MemberViewTest, InterferingSolidsAndHiddenByOwnBody) {
    double origin[3] = {80, 25, 10}, up[3] = {0, 0, 1};
    tag cylinder = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_cyl1(0, origin, "20", "10", up, &cylinder), 0);
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, front), 0);
    auto near_cylinder = [&](CurveKind kind, bool hidden) {
        std::vector<ViewCurve> out;
        for (const ViewCurve& c : of(front, kind, hidden))
            if (c.points.front()[0] > 124.9 && c.points.front()[0] < 135.1) out.push_back(c);
        return out;
    };
    auto set_display = [&](unsigned char interfering, unsigned char own) {
        view_display_record d{};
        ASSERT_EQ(KX_DRAW_ask_view_display(front, &d), 0);
        d.interfering_solids = interfering, d.edge_hidden_by_self = own;
        ASSERT_EQ(KX_DRAW_set_view_display(front, &d), 0);
        unsigned char stale = 9;
        ASSERT_EQ(KX_DRAW_is_object_out_of_date(front, &stale), 0);
        EXPECT_EQ(stale, 0);  // computed again at once
    };
    struct Case {
        const char* name;
        unsigned char interfering, own;
        int hidden_outlines, hidden_rims, hole_outlines;
    };
    const Case cases[] = {
        {"apart", 0, 0, 2, 1, 2},
        {"interfering", 7, 0, 0, 0, 2},
        {"hidden by own body only", 0, 1, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_display(c.interfering, c.own);
        const auto outlines = near_cylinder(CurveKind::silhouette, true);
        EXPECT_EQ(static_cast<int>(outlines.size()), c.hidden_outlines);
        for (const ViewCurve& o : outlines) EXPECT_NEAR(o.length, 10, 1e-6);
        const auto rims = near_cylinder(CurveKind::hidden, true);
        EXPECT_EQ(static_cast<int>(rims.size()), c.hidden_rims);
        for (const ViewCurve& r : rims) EXPECT_NEAR(r.length, 10, 1e-6);
        const auto up_halves = near_cylinder(CurveKind::silhouette, false);
        EXPECT_EQ(up_halves.size(), 2u);
        EXPECT_NEAR(total(up_halves), 20, 1e-6);
        EXPECT_EQ(static_cast<int>(of(front, CurveKind::silhouette, true).size() - outlines.size()), c.hole_outlines);
    }
}

// UV hatching draws lines of constant surface parameter across the faces,
// and is gone with its switch. The switches of virtual intersections and
// their gaps take 0 and 1; any other value is refused (nothing changed).
TEST_F(MemberViewTest, HatchingAndTheRangeOfTheVirtualIntersectionSwitches) {
    view_display_record d{};
    ASSERT_EQ(KX_DRAW_ask_view_display(front, &d), 0);
    EXPECT_TRUE(of(front, CurveKind::hatching, false).empty());
    d.uv_hatching = 1;
    ASSERT_EQ(KX_DRAW_set_view_display(front, &d), 0);
    const auto visible = of(front, CurveKind::hatching, false);
    ASSERT_FALSE(visible.empty());
    for (const ViewCurve& c : visible) {
        EXPECT_TRUE(c.source_is_face);
        EXPECT_NE(c.source, NULL_TAG);
    }
    d.uv_hatching = 0;
    ASSERT_EQ(KX_DRAW_set_view_display(front, &d), 0);
    EXPECT_TRUE(of(front, CurveKind::hatching, false).empty());
    struct Refused {
        const char* name;
        int view_display_record::*field;
    };
    const Refused switches[] = {{"virtual intersections", &view_display_record::virtual_intersections},
                                {"intersection gaps", &view_display_record::isect_gaps}};
    for (const Refused& r : switches) {
        SCOPED_TRACE(r.name);
        for (int bad_value : {-1, 2}) {
            view_display_record bad = d;
            bad.*r.field = bad_value;
            bad.hidden_line = 0;
            EXPECT_EQ(KX_DRAW_set_view_display(front, &bad), KX_DRAW_ERR_INPUT_NOT_VALID_PARAMETER);
            view_display_record back{};
            ASSERT_EQ(KX_DRAW_ask_view_display(front, &back), 0);
            EXPECT_EQ(back.hidden_line, 1);
            EXPECT_EQ(back.*r.field, 0);
        }
        for (int good_value : {1, 0}) {
            view_display_record good = d;
            good.*r.field = good_value;
            ASSERT_EQ(KX_DRAW_set_view_display(front, &good), 0);
            view_display_record back{};
            ASSERT_EQ(KX_DRAW_ask_view_display(front, &back), 0);
            EXPECT_EQ(back.*r.field, good_value);
        }
    }
    EXPECT_EQ(host::control::raised_code([&] { VIEW_set_virtual_intersections(front, 2); }).value_or(0), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(host::control::raised_code([&] { VIEW_set_isect_gaps(front, 2); }).value_or(0), HOST_ERR_BAD_ARGUMENT);
}

// Virtual intersections: the top front edge blended (radius 5), an
// isometric view draws the edge the blend took away, (x, 0, 20) for x from
// 0 to 100: 100 * sqrt(2/3) long on the sheet, visible, in its own style,
// from the blend face; the other lines stay as they were. Intersection
// gaps shorten it by the gap at each end; switched off it is gone.
TEST_F(MemberViewTest, VirtualIntersectionOfABlendedEdgeInAnIsometricView) {
    const double on_edge[3] = {30, 0, 20};
    tag edge = NULL_TAG;
    for (int e : host::kernel::edges_of(ES_solid_ask_fermalith_tag(body))) {
        double t = 0, dist = 0;
        ZQ_EDGE_ask_closest_parameter(e, on_edge, &t, &dist);
        if (dist < 1e-9) edge = host::kernel::object_of(e);
    }
    ASSERT_NE(edge, NULL_TAG);
    tag_list* list = nullptr;
    KX_MODL_create_list(&list);
    KX_MODL_put_list_item(list, edge);
    tag blend = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_blend("5", list, 0, 0, 0, 0.01, &blend), 0);
    KX_MODL_delete_list(&list);
    view_import_record info;
    KX_DRAW_initialize_view_info(&info);
    const double at[2] = {300, 100};
    tag iso = NULL_TAG;
    ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TFR-ISO"), at, &info, &iso), 0);
    const auto others = [&](tag view) {
        std::vector<int> counts;
        for (CurveKind k : {CurveKind::visible, CurveKind::hidden, CurveKind::silhouette, CurveKind::smooth})
            for (bool hidden : {false, true}) counts.push_back(static_cast<int>(of(view, k, hidden).size()));
        return counts;
    };
    const std::vector<int> before = others(iso);
    EXPECT_TRUE(of(iso, CurveKind::virtual_intersection, false).empty());

    view_display_record d{};
    ASSERT_EQ(KX_DRAW_ask_view_display(iso, &d), 0);
    d.virtual_intersections = 1;
    d.virtual_isect_color = 5, d.virtual_isect_font = 2, d.virtual_isect_width = 1;
    ASSERT_EQ(KX_DRAW_set_view_display(iso, &d), 0);
    const double whole = 100 * std::sqrt(2.0 / 3.0);
    auto lines = of(iso, CurveKind::virtual_intersection, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].length, whole, 1e-6);
    EXPECT_TRUE(of(iso, CurveKind::virtual_intersection, true).empty());
    EXPECT_EQ(lines[0].style.colour, 5);
    EXPECT_EQ(lines[0].style.font, 2);
    EXPECT_EQ(lines[0].style.width, 3);  // the caller's width 1 in the host's numbering
    EXPECT_TRUE(lines[0].source_is_face);
    int type = 0, sense = 0;
    double p[3], dir[3], box[6], r = 0, r2 = 0;
    ASSERT_EQ(KX_MODL_ask_face_data(lines[0].source, &type, p, dir, box, &r, &r2, &sense), 0);
    EXPECT_EQ(type, KX_MODL_FACE_CYLINDER);
    EXPECT_NEAR(r, 5, 1e-9);
    EXPECT_EQ(others(iso), before);

    d.isect_gaps = 1, d.isect_gap_size = 2.5;
    ASSERT_EQ(KX_DRAW_set_view_display(iso, &d), 0);
    lines = of(iso, CurveKind::virtual_intersection, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].length, whole - 2 * 2.5, 1e-6);

    // Saved and reopened, the view keeps the line and is up to date.
    const std::string name = name_of(iso);
    const unsigned int read = kxtest::reopen_part(part, "drawings.prt", [] { fresh(); });
    std::filesystem::remove("drawings.prt");
    ASSERT_NE(read, 0u);
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(name.c_str(), &iso), 0);
    unsigned char stale = 9;
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(iso, &stale), 0);
    EXPECT_EQ(stale, 0);
    lines = of(iso, CurveKind::virtual_intersection, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].length, whole - 2 * 2.5, 1e-6);

    ASSERT_EQ(KX_DRAW_ask_view_display(iso, &d), 0);
    EXPECT_EQ(d.virtual_intersections, 1);
    d.virtual_intersections = 0;
    ASSERT_EQ(KX_DRAW_set_view_display(iso, &d), 0);
    EXPECT_TRUE(of(iso, CurveKind::virtual_intersection, false).empty());
    EXPECT_EQ(others(iso), before);
}

// Automatic update: at the model's update the view with it on is computed
// again, the other is left out of date; suppressed updates leave both.
TEST_F(MemberViewTest, AutomaticUpdateFollowsTheModel) {
    ASSERT_EQ(KX_DRAW_set_auto_update(front, 1), 0);
    ASSERT_EQ(KX_MODL_edit_exp("len=120"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    unsigned char stale = 9;
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(front, &stale), 0);
    EXPECT_EQ(stale, 0);
    EXPECT_NEAR(total(of(front, CurveKind::visible, false)), 280, 1e-6);
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(top, &stale), 0);
    EXPECT_EQ(stale, 1);
    ASSERT_EQ(KX_DRAW_set_suppress_view_updat(1), 0);
    ASSERT_EQ(KX_MODL_edit_exp("len=130"), 0);
    ASSERT_EQ(KX_MODL_update(), 0);
    ASSERT_EQ(KX_DRAW_is_object_out_of_date(front, &stale), 0);
    EXPECT_EQ(stale, 1);
    EXPECT_NEAR(total(of(front, CurveKind::visible, false)), 280, 1e-6);
    ASSERT_EQ(KX_DRAW_set_suppress_view_updat(0), 0);
}

}  // namespace

namespace {

// An auxiliary view of the top view whose hinge runs along (1, -1, 0),
// placed up and to the right of its parent: it looks along (1, 1, 0)/sqrt2,
// askew to every face of the block. Seen so the block is a 150/sqrt2 wide,
// 20 high outline of two faces: three upright edges (20 each) and the top
// and bottom edges of both faces (100/sqrt2 and 50/sqrt2 each); behind them
// the hole's two sides, hidden silhouettes 20 apart (its diameter).
TEST_F(MemberViewTest, AuxiliaryViewAskewToEveryFace) {
    double hinge_dir[3] = {1, -1, 0};
    tag hinge = NULL_TAG;
    ASSERT_EQ(KX_SO_create_dirr_doubles(part, 0, hinge_dir, &hinge), 0);
    const double beside[2] = {250, 260};
    tag aux = NULL_TAG;
    ASSERT_EQ(KX_DRAW_add_auxiliary_view(sheet, top, hinge, beside, &aux), 0);
    const double r2 = std::sqrt(2.0);
    const auto visible = of(aux, CurveKind::visible, false);
    EXPECT_EQ(visible.size(), 7u);
    EXPECT_NEAR(total(visible), 60 + 2 * 150 / r2, 1e-6);
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    int upright = 0;
    for (const ViewCurve& c : visible) {
        for (const auto& p : c.points)
            x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
        if (std::abs(c.points.front()[0] - c.points.back()[0]) < 1e-9) ++upright;
    }
    EXPECT_EQ(upright, 3);
    EXPECT_NEAR(x1 - x0, 50 / r2 + 100 / r2, 1e-6);
    EXPECT_NEAR(y1 - y0, 20, 1e-6);
    const auto sils = of(aux, CurveKind::silhouette, true);
    ASSERT_EQ(sils.size(), 2u);
    const auto at = xs(sils);
    EXPECT_NEAR(at[1] - at[0], 20, 1e-6);
    for (const ViewCurve& s : sils) EXPECT_NEAR(s.length, 20, 1e-6);
    // The hole's axis (50, 25) splits the outline's width in two halves of
    // (50 + 25)/sqrt2, seen from either side.
    EXPECT_NEAR((at[0] + at[1]) / 2 - x0, 75 / r2, 1e-6);
}

}  // namespace

namespace {

// A failure in the kernel's mass properties while an imported view is
// worked out (its bodies' stamp) is the import's status; the drawing keeps
// the views it had and the bodies their state: the same import then
// succeeds and gives the right view's closed form (four lines, 140 long).
TEST_F(MemberViewTest, ImportFailingInTheMassPropertiesLeavesTheDrawing) {
    int before = 0;
    rm503_(&sheet, &before);
    view_import_record info;
    KX_DRAW_initialize_view_info(&info);
    const double at[2] = {220, 100};
    const tag model_right = VIEW_ask_tag_of_view_name(part, "RIGHT");
    ASSERT_NE(model_right, NULL_TAG);
    tag right = 77;
    host::control::raise_on("ZQ_BODY_ask_mass_props", KERNEL_ERR_EXCEPTION, 1);
    EXPECT_EQ(KX_DRAW_import_view(sheet, model_right, at, &info, &right), KERNEL_ERR_EXCEPTION);
    host::control::clear_script("ZQ_BODY_ask_mass_props");
    EXPECT_EQ(right, NULL_TAG);
    int after = 0;
    rm503_(&sheet, &after);
    EXPECT_EQ(after, before);
    ASSERT_EQ(KX_DRAW_import_view(sheet, model_right, at, &info, &right), 0);
    rm503_(&sheet, &after);
    EXPECT_EQ(after, before + 1);
    const auto visible = of(right, CurveKind::visible, false);
    EXPECT_EQ(visible.size(), 4u);
    EXPECT_NEAR(total(visible), 140, 1e-6);
}

}  // namespace
