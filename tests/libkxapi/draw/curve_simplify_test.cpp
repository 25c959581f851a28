// Simplified curves of member views: the 100 x 50 x 20 block holed through
// its thickness (radius 10 at (50, 25)) on a drawing with its TOP view at
// sheet (100, 200) and its FRONT view at (100, 80). In FRONT (X along the
// model's X, Y along its Z, seen from -Y) the hole's cylinder outlines are
// the silhouettes x = 40 and x = 60, z 0 to 20; in TOP its upper edge is
// the circle of radius 10 about (50, 25).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <filesystem>

#include "draw_fixture.h"
#include "host/apps/drawing/curve_groups.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_curves.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/numeric/curves.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_draw_crv_simp.h"
#include "kx_draw_sx.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_undo.h"
#include "tests/support/part_files.h"

namespace {

namespace hd = host::drawing;
using V3 = std::array<double, 3>;

constexpr double kTol = 1e-6;  // the views' tolerance (0: the default)

struct Simplified {
    int code = -1, count = 0;
    std::vector<tag> curves;
};

class CurveSimplifyTest : public DrawTest {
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
        top = import("TOP", 100, 200);
        front = import("FRONT", 100, 80);
    }
    tag import(const char* name, double x, double y) {
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        const double place[2] = {x, y};
        tag v = NULL_TAG;
        EXPECT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, name), place, &info, &v), 0);
        return v;
    }
    static Simplified simplify(tag master, tag view, logical option = 1) {
        Simplified s;
        tag* curves = nullptr;
        s.code = KX_DRAW_create_simplified_curve(master, view, option, &s.count, &curves);
        if (curves) s.curves.assign(curves, curves + s.count);
        KX_free(curves);
        return s;
    }
    // The silhouettes of the body in the view.
    std::vector<tag> silhouettes(tag view) const {
        int n = 0;
        unsigned int* sils = nullptr;
        SL_ask_sil_crvs_of_body_in_view(view, body, &n, &sils);
        std::vector<tag> out(sils, sils + n);
        SM_free(sils);
        return out;
    }
    // The edges a view draws as arcs (form 1), each once.
    static std::vector<tag> arc_edges(tag view) {
        std::vector<tag> out;
        for (const auto& c : hd::drawn_curves(view))
            if (c.form == 1 && !c.source_is_face && c.source != 0 &&
                std::find(out.begin(), out.end(), c.source) == out.end())
                out.push_back(c.source);
        return out;
    }
    static int live_objects() { return static_cast<int>(host::objects::live_objects().size()); }
    tag body = NULL_TAG, sheet = NULL_TAG, top = NULL_TAG, front = NULL_TAG;
};

V3 line_start(tag l) {
    V3 a{}, b{};
    ES_ask_coordinates_of_line(l, a.data(), b.data());
    return a;
}
V3 line_end(tag l) {
    V3 a{}, b{};
    ES_ask_coordinates_of_line(l, a.data(), b.data());
    return b;
}
const curve_arc_data& arc_of(const hostnum::Curve& c) { return *static_cast<const curve_arc_data*>(c.record().data); }

tag own_view(tag object) {
    unsigned int v = 0;
    es0152_(&object, &v);
    return v;
}

// The hole's outlines in FRONT: each simplified to one line lying on the
// outline x = 50 -/+ 10 in the view's plane (y 0), z 0 to 20, view
// dependent, the master erased in FRONT and drawn no more there; the group
// read back with and without its view.
TEST_F(CurveSimplifyTest, SilhouettesOfTheHoleInTheFrontView) {
    const auto sils = silhouettes(front);
    ASSERT_EQ(sils.size(), 2u);
    std::vector<double> xs;
    for (tag sil : sils) {
        EXPECT_EQ(DEDGE_is_curve_a_dedge(sil), 1);
        EXPECT_EQ(ES_VDG_ask_first_view(sil), front);
        // Given with TOP, the silhouette is simplified in its own view.
        const Simplified s = simplify(sil, top);
        ASSERT_EQ(s.code, 0);
        ASSERT_EQ(s.count, 1);
        const tag l = s.curves[0];
        EXPECT_EQ(RM_ask_entity_type(l), 3);
        const V3 a = line_start(l), b = line_end(l);
        EXPECT_NEAR(a[0], b[0], kTol);
        EXPECT_NEAR(a[1], 0, kTol);
        EXPECT_NEAR(b[1], 0, kTol);
        EXPECT_NEAR(std::min(a[2], b[2]), 0, kTol);
        EXPECT_NEAR(std::max(a[2], b[2]), 20, kTol);
        xs.push_back(a[0]);
        EXPECT_EQ(own_view(l), front);
        EXPECT_EQ(ES_VDE_is_erased_in_view(sil, front), 1);
        for (const auto& c : hd::view_curves(front)) EXPECT_NE(c.silhouette, sil);

        for (tag asked : {NULL_TAG, front}) {
            tag view = asked, group = NULL_TAG;
            logical option = 0;
            int n = 0;
            tag* curves = nullptr;
            ASSERT_EQ(KX_DRAW_ask_simplified_curve(sil, &view, &group, &option, &n, &curves), 0);
            EXPECT_EQ(view, front);
            EXPECT_NE(group, NULL_TAG);
            EXPECT_EQ(option, 1);
            ASSERT_EQ(n, 1);
            EXPECT_EQ(curves[0], l);
            KX_free(curves);
        }
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 40, kTol);
    EXPECT_NEAR(xs[1], 60, kTol);
}

// The hole's upper edge in TOP is one arc: centre (50, 25) in the view's
// plane (z 0), radius 10, its ends on the circle; the edge erased in TOP
// only.
TEST_F(CurveSimplifyTest, SolidEdgeOfTheHoleInTheTopView) {
    const auto edges = arc_edges(top);
    ASSERT_FALSE(edges.empty());
    const tag edge = edges[0];
    EXPECT_EQ(DEDGE_is_curve_a_dedge(edge), 0);
    const Simplified s = simplify(edge, top);
    ASSERT_EQ(s.code, 0);
    ASSERT_GE(s.count, 1);
    double swept = 0;
    for (tag c : s.curves) {
        ASSERT_EQ(RM_ask_entity_type(c), 5);
        const auto curve = host::curves::curve_of(c);
        ASSERT_TRUE(curve.has_value());
        const curve_arc_data& a = arc_of(*curve);
        EXPECT_NEAR(a.center[0], 50, kTol);
        EXPECT_NEAR(a.center[1], 25, kTol);
        EXPECT_NEAR(a.center[2], 0, kTol);
        EXPECT_NEAR(a.radius, 10, kTol);
        swept += std::fabs(a.end_angle - a.start_angle);
        EXPECT_EQ(own_view(c), top);
    }
    EXPECT_NEAR(swept, 2 * M_PI, 1e-6);
    EXPECT_EQ(ES_VDE_is_erased_in_view(edge, top), 1);
    EXPECT_EQ(ES_VDE_is_erased_in_view(edge, front), 0);
    // The read export takes NULL_TAG for the view of a solid edge.
    tag view = NULL_TAG, group = NULL_TAG;
    logical option = 0;
    int n = 0;
    tag* curves = nullptr;
    ASSERT_EQ(KX_DRAW_ask_simplified_curve(edge, &view, &group, &option, &n, &curves), 0);
    EXPECT_EQ(view, top);
    EXPECT_EQ(n, s.count);
    KX_free(curves);
}

// A section edge is simplified in its own section view, whatever view is
// given: lines on the edge's points.
TEST_F(CurveSimplifyTest, SectionEdgeInItsOwnView) {
    assoc_position_record cut{};
    cut.assoc_type = KX_DRF_DWG_POS;
    cut.dwg_pos[0] = 100, cut.dwg_pos[1] = 200;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, ref[2] = {300, 100};
    tag sx = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_simple_sxview(sheet, 1.0, x, y, top, &cut, ref, &sx), 0);
    int n = 0;
    tag* solids = nullptr;
    ASSERT_EQ(KX_DRAW_ask_sxsolids_of_sxview(sx, 1, &n, &solids), 0);
    ASSERT_GE(n, 1);
    int ne = 0;
    tag* edges = nullptr;
    ASSERT_EQ(KX_DRAW_ask_sxedges_of_sxsolid(solids[0], &ne, &edges), 0);
    KX_free(solids);
    ASSERT_GE(ne, 1);
    const tag edge = edges[0];
    KX_free(edges);
    EXPECT_EQ(DEDGE_is_curve_a_dedge(edge), 1);
    EXPECT_EQ(ES_VDG_ask_first_view(edge), sx);
    const Simplified s = simplify(edge, front);
    ASSERT_EQ(s.code, 0);
    ASSERT_EQ(s.count, 1);
    EXPECT_EQ(RM_ask_entity_type(s.curves[0]), 3);
    EXPECT_EQ(own_view(s.curves[0]), sx);
    EXPECT_EQ(ES_VDE_is_erased_in_view(edge, sx), 1);
    // The line's ends, seen in the section view, are the edge's ends.
    const auto pts = hd::section_edge_points(edge);
    ASSERT_GE(pts.size(), 2u);
    double rows[9];
    VIEW_ask_orientation(sx, rows);
    std::vector<std::array<double, 2>> ends;
    for (const V3& p : {line_start(s.curves[0]), line_end(s.curves[0])})
        ends.push_back(hd::view_point_to_sheet(
            sx, {p[0] * rows[0] + p[1] * rows[1] + p[2] * rows[2], p[0] * rows[3] + p[1] * rows[4] + p[2] * rows[5]}));
    for (const auto& want : {pts.front(), pts.back()}) {
        double best = 1e300;
        for (const auto& e : ends) best = std::min(best, std::hypot(e[0] - want[0], e[1] - want[1]));
        EXPECT_LT(best, 1e-6);
    }
}

// Refusals, each leaving the model as it was: the code of the first check
// that fails.
TEST_F(CurveSimplifyTest, RefusedMastersAndViews) {
    const tag edge = arc_edges(top).at(0);
    const tag sil = silhouettes(front).at(0);
    tag face = NULL_TAG;
    {
        tag_list* faces = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_faces(body, &faces), 0);
        KX_MODL_ask_list_item(faces, 0, &face);
        KX_MODL_delete_list(&faces);
    }
    const tag modelling_top = VIEW_ask_tag_of_view_name(part, "TOP");
    struct Case {
        const char* what;
        tag master, view;
        int code;
    } cases[] = {
        {"a null master", NULL_TAG, top, KX_DRAW_ERR_INPUT_TAG_NULL},
        {"a null view", edge, NULL_TAG, KX_DRAW_ERR_INPUT_TAG_NULL},
        {"a null view for a silhouette", sil, NULL_TAG, KX_DRAW_ERR_INPUT_TAG_NULL},
        {"a body", body, top, KX_DRAW_ERR_INPUT_PARAMETER_NOT_CORRECT},
        {"a face", face, top, KX_DRAW_ERR_INPUT_PARAMETER_NOT_CORRECT},
        {"a drawing", sheet, top, KX_DRAW_ERR_INPUT_PARAMETER_NOT_CORRECT},
        {"an edge with a body for its view", edge, body, KX_DRAW_ERR_INPUT_TAG_NOT_VIEW},
        {"an edge with a modelling view", edge, modelling_top, KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW},
    };
    const int before = live_objects();
    for (const Case& c : cases) {
        const Simplified s = simplify(c.master, c.view);
        EXPECT_EQ(s.code, c.code) << c.what;
        EXPECT_EQ(s.count, 0) << c.what;
        EXPECT_TRUE(s.curves.empty()) << c.what;
        EXPECT_EQ(live_objects(), before) << c.what;
    }
    EXPECT_EQ(ES_VDE_is_erased_in_view(edge, top), 0);
    // The read export checks the master the same way, and the view of an
    // edge only when one is given.
    for (const Case& c : cases) {
        if (c.master == edge && c.view == NULL_TAG) continue;
        tag view = c.view, group = NULL_TAG;
        logical option = 0;
        int n = 0;
        tag* curves = nullptr;
        if (c.master == sil) continue;
        EXPECT_EQ(KX_DRAW_ask_simplified_curve(c.master, &view, &group, &option, &n, &curves), c.code) << c.what;
    }
    // Outputs given as null are refused after the master's and the view's
    // checks.
    for (const Case& c : cases) {
        EXPECT_EQ(KX_DRAW_create_simplified_curve(c.master, c.view, 0, nullptr, nullptr), c.code) << c.what;
        if (c.master == sil || c.view == NULL_TAG) continue;
        tag view = c.view;
        EXPECT_EQ(KX_DRAW_ask_simplified_curve(c.master, &view, nullptr, nullptr, nullptr, nullptr), c.code) << c.what;
    }
    EXPECT_EQ(KX_DRAW_ask_simplified_curve(body, nullptr, nullptr, nullptr, nullptr, nullptr),
              KX_DRAW_ERR_INPUT_PARAMETER_NOT_CORRECT);
    EXPECT_EQ(KX_DRAW_ask_simplified_curve(edge, nullptr, nullptr, nullptr, nullptr, nullptr), KX_ERR_BAD_PARAM_2);
    tag given = top;
    EXPECT_EQ(KX_DRAW_ask_simplified_curve(edge, &given, nullptr, nullptr, nullptr, nullptr), KX_ERR_BAD_PARAM_3);
    EXPECT_EQ(live_objects(), before);
}

// A failed simplification (an edge the view does not draw: a vertical
// edge seen end on in TOP) makes nothing, redisplays the master only and
// answers 1405068 with count 0 and no array.
TEST_F(CurveSimplifyTest, FailureRedisplaysTheMasterOnly) {
    // The block's edges that FRONT draws as lines along its Y (the
    // vertical ones) show in TOP as points only.
    tag vertical = NULL_TAG;
    for (const auto& c : hd::drawn_curves(front))
        if (!c.source_is_face && c.form == 0 && c.source != 0 && std::fabs(c.points[0][0] - c.points[1][0]) < 1e-9 &&
            std::fabs(c.points[0][0] - 100 + 50) < 1e-6) {
            vertical = c.source;
            break;
        }
    ASSERT_NE(vertical, NULL_TAG);
    host::control::clear_journal();
    const int before = live_objects();
    const Simplified s = simplify(vertical, top);
    EXPECT_EQ(s.code, KX_DRAW_ERR_UNABLE_PERFORM_SIMPLIFICATION_CURVE);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(live_objects(), before);
    const auto regen = host::control::calls("DSS_REGEN_regen_object");
    ASSERT_EQ(regen.size(), 1u);
    EXPECT_EQ(regen[0].arg[0], vertical);
    EXPECT_EQ(ES_VDE_is_erased_in_view(vertical, top), 0);
}

// The option false keeps the master drawn; simplifying again replaces the
// group (its old curves deleted); the groups are saved with the part and
// an undo rolls a simplification back.
TEST_F(CurveSimplifyTest, OptionAgainUndoAndSave) {
    const tag sil = silhouettes(front).at(0);
    const Simplified kept = simplify(sil, front, 0);
    ASSERT_EQ(kept.code, 0);
    EXPECT_EQ(ES_VDE_is_erased_in_view(sil, front), 0);
    bool drawn = false;
    for (const auto& c : hd::view_curves(front)) drawn = drawn || c.silhouette == sil;
    EXPECT_TRUE(drawn);

    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "simplify", &mark), 0);
    const Simplified again = simplify(sil, front, 1);
    ASSERT_EQ(again.code, 0);
    EXPECT_FALSE(host::objects::is_alive(kept.curves[0]));
    EXPECT_EQ(ES_VDE_is_erased_in_view(sil, front), 1);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(host::objects::is_alive(kept.curves[0]));
    EXPECT_FALSE(host::objects::is_alive(again.curves[0]));
    EXPECT_EQ(ES_VDE_is_erased_in_view(sil, front), 0);
    tag view = NULL_TAG, group = NULL_TAG;
    logical option = 1;
    int n = 0;
    tag* curves = nullptr;
    ASSERT_EQ(KX_DRAW_ask_simplified_curve(sil, &view, &group, &option, &n, &curves), 0);
    EXPECT_EQ(option, 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(curves[0], kept.curves[0]);
    KX_free(curves);

    // A master without a group answers none.
    const tag other = silhouettes(front).at(1);
    view = NULL_TAG;
    ASSERT_EQ(KX_DRAW_ask_simplified_curve(other, &view, &group, &option, &n, &curves), 0);
    EXPECT_EQ(group, NULL_TAG);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(curves, nullptr);
}

// Saved and reopened, each group answers as made: its view, option and
// curves (same places), the master still erased in its view only.
TEST_F(CurveSimplifyTest, GroupsAreSavedWithThePart) {
    const std::string file = "drawings.prt";  // the fixture part's file
    const tag edge = arc_edges(top).at(0);
    const tag sil = silhouettes(front).at(0);
    ASSERT_EQ(simplify(edge, top, 1).code, 0);
    ASSERT_EQ(simplify(sil, front, 0).code, 0);
    const std::string top_name = name_of(top), front_name = name_of(front);
    struct Read {
        tag view = NULL_TAG, group = NULL_TAG;
        logical option = 0;
        std::vector<std::array<double, 3>> starts;
    };
    auto read = [](tag master) {
        Read r;
        int n = 0;
        tag* curves = nullptr;
        EXPECT_EQ(KX_DRAW_ask_simplified_curve(master, &r.view, &r.group, &r.option, &n, &curves), 0);
        for (int i = 0; i < n; ++i) {
            const auto c = host::curves::curve_of(curves[i]);
            double p[3] = {};
            if (c) hostnum::curve_evaluate(c->record(), 0, c->record().start, p, nullptr);
            r.starts.push_back({p[0], p[1], p[2]});
        }
        KX_free(curves);
        return r;
    };
    const Read edge_before = read(edge), sil_before = read(sil);
    const unsigned int reread = kxtest::reopen_part(part, file, [] { fresh(); });
    std::filesystem::remove(file);
    ASSERT_NE(reread, 0u);
    tag top2 = NULL_TAG, front2 = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(top_name.c_str(), &top2), 0);
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name(front_name.c_str(), &front2), 0);
    // The erased edge is drawn no more in TOP: find it among the erased.
    tag edge2 = NULL_TAG;
    unsigned int* modified = nullptr;
    const int n_modified = ES_VIEW_get_modified_tags(top2, 0, &modified);
    for (int i = 0; i < n_modified; ++i)
        if (ES_VDE_is_erased_in_view(modified[i], top2) != 0) edge2 = modified[i];
    SM_free(modified);
    ASSERT_NE(edge2, NULL_TAG);
    const Read edge_after = read(edge2);
    EXPECT_EQ(edge_after.view, top2);
    EXPECT_NE(edge_after.group, NULL_TAG);
    EXPECT_EQ(edge_after.option, 1);
    ASSERT_EQ(edge_after.starts.size(), edge_before.starts.size());
    for (std::size_t i = 0; i < edge_after.starts.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(edge_after.starts[i][k], edge_before.starts[i][k], 1e-9);
    // The silhouette kept drawn (option 0) has its group too.
    int found = 0;
    for (const auto& c : hd::view_curves(front2)) {
        if (c.kind != hd::CurveKind::silhouette) continue;
        const Read r = read(c.silhouette);
        if (r.group == NULL_TAG) continue;
        ++found;
        EXPECT_EQ(r.view, front2);
        EXPECT_EQ(r.option, 0);
        ASSERT_EQ(r.starts.size(), sil_before.starts.size());
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.starts[0][k], sil_before.starts[0][k], 1e-9);
    }
    EXPECT_EQ(found, 1);
}

}  // namespace

// A group follows the update of its view. A second body (a cylinder of
// radius 5 at model (80, 25)) puts FRONT and TOP out of date; updated, FRONT
// draws its silhouettes again as new objects: the group of the old outline
// goes with its line, and the new outline is drawn in full and has no group.
// The hole's edge in TOP lives on, and so does its group. An undo brings
// the old outline and its group back.
TEST_F(CurveSimplifyTest, GroupsFollowTheUpdateOfTheirView) {
    const tag sil = silhouettes(front).at(0);
    const Simplified outline = simplify(sil, front, 1);
    ASSERT_EQ(outline.code, 0);
    const tag edge = arc_edges(top).at(0);
    const Simplified rim = simplify(edge, top, 1);
    ASSERT_EQ(rim.code, 0);
    auto group_of = [](tag master) {
        tag view = NULL_TAG, group = NULL_TAG;
        logical option = 0;
        int n = 0;
        tag* curves = nullptr;
        EXPECT_EQ(KX_DRAW_ask_simplified_curve(master, &view, &group, &option, &n, &curves), 0);
        KX_free(curves);
        return group;
    };
    const tag outline_group = group_of(sil), rim_group = group_of(edge);
    ASSERT_NE(outline_group, NULL_TAG);
    ASSERT_NE(rim_group, NULL_TAG);

    KX_UNDO_mark_id_t mark = 0;
    ASSERT_EQ(KX_UNDO_set_mark(1, "update", &mark), 0);
    double origin[3] = {80, 25, 10}, up[3] = {0, 0, 1};
    tag cylinder = NULL_TAG;
    ASSERT_EQ(KX_MODL_create_cyl1(0, origin, "20", "10", up, &cylinder), 0);
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, front), 0);
    ASSERT_EQ(KX_DRAW_update_one_view(sheet, top), 0);
    EXPECT_FALSE(host::objects::is_alive(sil));
    EXPECT_FALSE(host::objects::is_alive(outline_group));
    EXPECT_FALSE(host::objects::is_alive(outline.curves[0]));
    EXPECT_EQ(CRVGRP_ask_master(outline_group), 0u);
    // The new outline at x 50 -/+ 10 is drawn and has no group.
    int drawn_at_hole = 0;
    for (const auto& c : hd::view_curves(front)) {
        if (c.silhouette == 0) continue;
        EXPECT_EQ(group_of(c.silhouette), NULL_TAG);
        EXPECT_EQ(ES_VDE_is_erased_in_view(c.silhouette, front), 0);
        const double x = c.points.front()[0];
        if (std::abs(x - 90) < 1e-6 || std::abs(x - 110) < 1e-6) ++drawn_at_hole;
    }
    EXPECT_EQ(drawn_at_hole, 2);
    // The edge lives: its group stays, the edge erased in TOP.
    EXPECT_EQ(group_of(edge), rim_group);
    EXPECT_TRUE(host::objects::is_alive(rim.curves[0]));
    EXPECT_EQ(ES_VDE_is_erased_in_view(edge, top), 1);

    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_TRUE(host::objects::is_alive(sil));
    EXPECT_EQ(group_of(sil), outline_group);
    EXPECT_TRUE(host::objects::is_alive(outline.curves[0]));
    EXPECT_EQ(ES_VDE_is_erased_in_view(sil, front), 1);
}
