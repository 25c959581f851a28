// Views as a whole, view-dependent edits and render sets through the
// interface, on the front view of a holed block.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/drawing/render_sets.h"
#include "host/apps/drawing/view_curves.h"
#include "host/apps/drawing/vde.h"
#include "host/apps/drawing/view_ops.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "kx_curve.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_face_data.h"
#include "kx_undo.h"
#include "kx_view_ops.h"
#include "tests/support/part_files.h"

namespace {

// Input for the refusal tests of the point maps and the clip bounds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
namespace hdw = host::drawing;

// The block 100 x 50 x 20 with a vertical hole of radius 11 at (50, 25),
// on a drawing: its top view imported at scale 0.5 and the front view
// projected below it, computed by the hidden-line removal. Seen from the
// front, the four edges of the front face are visible and the hole's face
// draws two hidden silhouettes.
struct HoledBlock {
    // By position on the front face: top runs along z = 20, bottom along z = 0, left stands at x =
    // 0 and right at x = 100. They stay null until find_block_objects has run.
    tag body = NULL_TAG, top = NULL_TAG, bottom = NULL_TAG, left = NULL_TAG, right = NULL_TAG;
    tag hole = NULL_TAG;
};

// Each test begins with the drawing open and the front view named FRONT@1, the name the uc64xx
// calls look it up by. The helpers recompute the view's curves from the model when called, so a
// test sees an edit by calling them again.
class ViewOpsTest : public DrawTest {
protected:
    // The order matters: the hole is cut before the edges and faces are looked up, so the tags
    // belong to the finished body, and the top view must exist before the front view can be
    // projected from it.
    void SetUp() override {
        DrawTest::SetUp();
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"100", "50", "20"};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_block(0, NULL_TAG, corner, sizes, &feature), 0);
        ASSERT_EQ(KX_MODL_ask_feat_body(feature, &block.body), 0);
        // The cylinder starts at z = -1 and is 22 high, so it ends at z = 21 and passes both faces
        // of the 20 thick block by 1. Its diameter of 22 gives the radius of 11.
        double origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
        tag hole = NULL_TAG;
        ASSERT_EQ(KX_MODL_create_cylinder(2, block.body, origin, "22", "22", up, &hole), 0);
        find_block_objects();
        sheet = drawing("SHEET1");
        ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
        view_import_record info;
        KX_DRAW_initialize_view_info(&info);
        // Set after the initialising call, which fills the whole record and would overwrite the
        // scale.
        info.view_scale = 0.5;
        const double above[2] = {200, 250}, at[2] = {200, 150};
        ASSERT_EQ(KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(part, "TOP"), above, &info, &plan), 0);
        ASSERT_EQ(KX_DRAW_add_orthographic_view(sheet, plan, 0, at, &front), 0);
        // Renaming replaces the part before the @ and keeps the suffix, which is why the name
        // checked next is FRONT@1.
        ASSERT_EQ(KX_VIEW_rename(front, "FRONT"), 0);
        ASSERT_EQ(name_of(front), "FRONT@1");
    }
    // The edges of the front face (y = 0) by their ends, and the hole's face.
    void find_block_objects() {
        tag_list* list = nullptr;
        ASSERT_EQ(KX_MODL_ask_body_edges(block.body, &list), 0);
        for (tag_list* l = list; l; l = l->next) {
            double a[3], b[3];
            int n = 0;
            ASSERT_EQ(KX_MODL_ask_edge_verts(l->item, a, b, &n), 0);
            // A closed edge reports one vertex and is passed over here, which drops the hole's
            // circles. Of the rest, an edge is kept if both ends lie in the plane y = 0.
            if (n != 2 || std::abs(a[1]) > 1e-9 || std::abs(b[1]) > 1e-9) continue;
            // Equal z at both ends means a horizontal edge, sorted into top or bottom by z = 10,
            // half the height. Otherwise the edge is vertical, and x = 50 parts left from right.
            if (std::abs(a[2] - b[2]) < 1e-9) (a[2] > 10 ? block.top : block.bottom) = l->item;
            else (a[0] < 50 ? block.left : block.right) = l->item;
        }
        // The edge list belongs to the caller and is released here, before the same pointer takes
        // the list of faces.
        KX_MODL_delete_list(&list);
        ASSERT_EQ(KX_MODL_ask_body_faces(block.body, &list), 0);
        for (tag_list* l = list; l; l = l->next) {
            int type = 0, sense = 0;
            double p[3], d[3], box[6], r = 0, r2 = 0;
            KX_MODL_ask_face_data(l->item, &type, p, d, box, &r, &r2, &sense);
            // The hole is the one cylindrical face of the body, as the block's own faces are flat.
            if (type == KX_MODL_FACE_CYLINDER) block.hole = l->item;
        }
        KX_MODL_delete_list(&list);
        // A lookup that missed would leave a null tag, and later tests would then fail in places
        // that do not point to the cause.
        ASSERT_NE(block.top, NULL_TAG);
        ASSERT_NE(block.bottom, NULL_TAG);
        ASSERT_NE(block.left, NULL_TAG);
        ASSERT_NE(block.right, NULL_TAG);
        ASSERT_NE(block.hole, NULL_TAG);
    }
    // Counts curves, not objects: an edge split by a ranged edit counts once for each piece, and
    // the hole's face counts twice for its two silhouettes.
    int drawn(bool hidden) const {
        int n = 0;
        for (const hdw::ViewCurve& c : hdw::view_curves(front)) n += c.hidden == hidden ? 1 : 0;
        return n;
    }
    // The curves drawn for one object, in the order the view gives them. The result is empty for
    // an erased object and has several entries after a ranged edit.
    std::vector<hdw::ViewCurve> lines_of(tag object) const {
        std::vector<hdw::ViewCurve> out;
        for (const hdw::ViewCurve& c : hdw::view_curves(front))
            if (c.source == object) out.push_back(c);
        return out;
    }
    // Collects a whole cycle by passing each object back in to get the next; null starts it and
    // null ends it. The limit of 64 stops a cycle that would not come back to null, so a fault
    // shows as a wrong list and not as a test that hangs.
    std::vector<tag> cycle(tag view, int kind) {
        std::vector<tag> out;
        tag o = NULL_TAG;
        do {
            EXPECT_EQ(KX_VIEW_cycle_objects(view, kind, &o), 0);
            if (o != NULL_TAG) out.push_back(o);
        } while (o != NULL_TAG && out.size() < 64);
        return out;
    }
    // A line entity made straight in the store, without coordinates. That is enough for tests of
    // view dependency; the test that saves the part makes its line through KX_CURVE_create_line.
    tag line() { return host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part}); }
    // A valid set of values from which tests change a field or two. Colour 0 and width -1 leave
    // those properties to the view. The two logical fields not named here stay false through the
    // value initialisation.
    static KX_DRAW_render_set_parms parms() {
        KX_DRAW_render_set_parms p{};
        p.hidden_line = 1, p.hidden_line_color = 0, p.hidden_line_font = 2, p.hidden_line_width = -1;
        p.edge_hiding_edge = 1, p.visible_line_color = 0, p.visible_line_font = 1, p.visible_line_width = -1;
        return p;
    }
    tag sheet = NULL_TAG, front = NULL_TAG, plan = NULL_TAG;  // plan: the top view
    HoledBlock block;
};

// ---- Maps and cycles ------------------------------------------------------------

TEST_F(ViewOpsTest, ModelPointMapsAroundTheCentreOfTheProjectedBox) {
    const double model[3] = {100, 25, 20};
    double at[2] = {0, 0};
    // The box centre (50, 25, 10) sits at (200, 150) on the sheet. At scale 0.5, x is 200 + 0.5 *
    // (100 - 50) = 225 and y is 150 + 0.5 * (20 - 10) = 155.
    ASSERT_EQ(KX_VIEW_map_model_to_drawing(front, model, at), 0);
    EXPECT_DOUBLE_EQ(at[0], 225);
    EXPECT_DOUBLE_EQ(at[1], 155);
    // A sheet point has no depth, so mapping back cannot restore the model point in general. What
    // must hold is that the returned point maps to the same place on the sheet.
    double back[3] = {0, 0, 0}, again[2] = {0, 0};
    ASSERT_EQ(KX_VIEW_map_drawing_to_model(front, at, back), 0);
    ASSERT_EQ(KX_VIEW_map_model_to_drawing(front, back, again), 0);
    EXPECT_NEAR(again[0], 225, 1e-9);
    EXPECT_NEAR(again[1], 155, 1e-9);
    // At the depth of the body's box centre (y from 0 to 50).
    EXPECT_NEAR(back[1], 25, 1e-9);
}

TEST_F(ViewOpsTest, MapRoundTripsAtScalesAndAngles) {
    struct Case {
        double scale, angle_deg;
    } cases[] = {{0.5, 0}, {2.5, 30}, {0.125, 137}, {7.0, -63}};
    for (const Case& c : cases) {
        // Adding 200 keeps the number in the name positive and distinct: the angles 0, 30, 137 and
        // -63 give TILT200, TILT230, TILT337 and TILT137.
        const tag v = member(sheet, ("TILT" + std::to_string(static_cast<int>(c.angle_deg + 200))).c_str(), 80, 60,
                             1, c.scale);
        const double a = c.angle_deg * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
        // The view's x axis is turned in the model's xy plane, its y axis is model z, and the
        // third row is the cross product of the two, so the matrix stays a rotation at each angle.
        const double rows[9] = {ca, sa, 0, 0, 0, 1, sa, -ca, 0};
        const double origin[3] = {3, -4, 5};
        host::hidden_lines::orient_view(v, rows, origin);
        const double p[3] = {17.25, -3.5, 9.75};
        double d[2], m[3], d2[2];
        ASSERT_EQ(KX_VIEW_map_model_to_drawing(v, p, d), 0);
        ASSERT_EQ(KX_VIEW_map_drawing_to_model(v, d, m), 0);
        ASSERT_EQ(KX_VIEW_map_model_to_drawing(v, m, d2), 0);
        // The sheet positions are compared and not m with p, which may differ along the viewing
        // direction.
        EXPECT_NEAR(d2[0], d[0], 1e-9) << c.angle_deg;
        EXPECT_NEAR(d2[1], d[1], 1e-9) << c.angle_deg;
        // The scale shows in the distance of two mapped points.
        const double q[3] = {p[0] + ca * 4, p[1] + sa * 4, p[2]};
        double e[2];
        ASSERT_EQ(KX_VIEW_map_model_to_drawing(v, q, e), 0);
        // The point q lies 4 model units from p along the view's x axis, so none of the distance
        // is lost to depth. At scale 2.5 the mapped points are 10 apart, at 7 they are 28 apart.
        EXPECT_NEAR(std::hypot(e[0] - d[0], e[1] - d[1]), 4 * c.scale, 1e-9);
    }
}

TEST_F(ViewOpsTest, MapRefusals) {
    // Three values, so the array serves both as a model point and as a sheet point; the bad one
    // comes first and is read by both maps.
    const double bad[3] = {kNaN, 0, 0};
    double out[3];
    EXPECT_EQ(KX_VIEW_map_model_to_drawing(front, bad, out), 1105005);
    EXPECT_EQ(KX_VIEW_map_drawing_to_model(front, bad, out), 1105005);
    const double p[3] = {1, 2, 3};
    // The sheet's own view is a view, yet it is refused with the same status as a body, which is
    // no view at all.
    EXPECT_EQ(KX_VIEW_map_model_to_drawing(DWG_ask_drawing_view(sheet), p, out), 1170013);
    EXPECT_EQ(KX_VIEW_map_model_to_drawing(block.body, p, out), 1170013);
}

TEST_F(ViewOpsTest, CyclesOfEachKind) {
    const std::vector<tag> visible = cycle(front, KX_VIEW_VISIBLE_OBJECTS);
    std::vector<tag> drawn_objects{block.top, block.bottom, block.left, block.right, block.hole};
    // The cycle returns objects in ascending tag order, so the expected list is sorted before
    // comparing. The hole belongs to it although both its silhouettes are hidden lines: being
    // drawn counts, not being in front.
    std::sort(drawn_objects.begin(), drawn_objects.end());
    EXPECT_EQ(visible, drawn_objects);
    EXPECT_TRUE(cycle(front, KX_VIEW_DEPENDENT_OBJECTS).empty());
    // One object is prepared for each kind: top is erased, bottom and left are edited, and a line
    // is made dependent. The checks below then show that the kinds do not mix, for instance that
    // the erased edge is not listed as edited.
    ASSERT_EQ(uc6400("FRONT@1", block.top), 0);
    const double range[2] = {0.2, 0.7};
    ASSERT_EQ(uc6406("FRONT@1", block.bottom, range, -1, 2, -1), 0);
    ASSERT_EQ(uc6406("FRONT@1", block.left, range, 5, -1, -1), 0);
    const tag l = line();
    ASSERT_EQ(uc6402("FRONT@1", l), 0);
    EXPECT_EQ(cycle(front, KX_VIEW_ERASED_OBJECTS), std::vector<tag>{block.top});
    // Edited objects come in the part's order.
    EXPECT_EQ(cycle(front, KX_VIEW_EDITED_OBJECTS),
              (std::vector<tag>{std::min(block.bottom, block.left), std::max(block.bottom, block.left)}));
    EXPECT_EQ(cycle(front, KX_VIEW_DEPENDENT_OBJECTS), std::vector<tag>{l});
    // The erased top edge leaves the visible objects; the dependent line joins.
    const std::vector<tag> now = cycle(front, KX_VIEW_VISIBLE_OBJECTS);
    EXPECT_EQ(std::count(now.begin(), now.end(), block.top), 0);
    EXPECT_EQ(std::count(now.begin(), now.end(), l), 1);
}

TEST_F(ViewOpsTest, CycleRefusals) {
    tag o = block.top;
    // Kinds 5 and 0 lie on either side of the valid numbers and give the same status.
    EXPECT_EQ(KX_VIEW_cycle_objects(front, 5, &o), 1105005);
    EXPECT_EQ(KX_VIEW_cycle_objects(front, 0, &o), 1105005);
    EXPECT_EQ(KX_VIEW_cycle_objects(block.body, 1, &o), 1170013);
    // A view not displayed: its status and the object left as it was.
    ASSERT_EQ(KX_DRAW_set_view_status(front, KX_DRAW_REFERENCE_VIEW), 0);
    // A known tag goes in, so that the check after the refusal can tell an untouched value from a
    // cleared one.
    o = block.left;
    EXPECT_EQ(KX_VIEW_cycle_objects(front, KX_VIEW_VISIBLE_OBJECTS, &o), 1170056);
    EXPECT_EQ(o, block.left);
    // The front view is still a reference view here, yet the status is no longer 1170056: the
    // missing display part is noticed before the state of the view.
    host::parts::set_display_part(0);
    EXPECT_EQ(KX_VIEW_cycle_objects(front, 1, &o), 1170057);
}

// Each call is wrong in two ways: the view or the count is bad and an
// output is missing too. The view and the count are judged first; nothing
// is made or written.
TEST_F(ViewOpsTest, ViewIsJudgedBeforeTheOutputs) {
    const tag sheet_view = DWG_ask_drawing_view(sheet);
    const double p[3] = {12.5, -3.25, 7};
    int subtype = -1;
    int flag = -1;
    struct Case {
        const char* what;
        int status;
        int want;
    };
    // The calls run while this list is being built, in the order written. The loop afterwards only
    // compares the statuses, and the outputs are checked once all the calls are done.
    const std::vector<Case> cases = {
        {"type of a body, no type output", KX_VIEW_ask_type(block.body, nullptr, &subtype), 1170013},
        {"break line of the sheet view, no flag", KX_VIEW_has_break_line(sheet_view, nullptr), 1105004},
        {"cycle of kind 5, no object", KX_VIEW_cycle_objects(front, 5, nullptr), 1105005},
        {"cycle of kind 0, no object", KX_VIEW_cycle_objects(front, 0, nullptr), 1105005},
        {"cycle of a body, no object", KX_VIEW_cycle_objects(block.body, 1, nullptr), 1170013},
        {"map on the sheet view, no output", KX_VIEW_map_model_to_drawing(sheet_view, p, nullptr), 1170013},
        {"map back on a body, no input", KX_VIEW_map_drawing_to_model(block.body, nullptr, nullptr), 1170013},
        {"copy of a body, no output", KX_VIEW_copy_view(block.body, "SPARE", nullptr), 1170013},
        {"copy to a 31-character name, no output",
         KX_VIEW_copy_view(NULL_TAG, std::string(31, 'S').c_str(), nullptr), 1170017},
        {"copy to a taken name, no output", KX_VIEW_copy_view(NULL_TAG, "TOP", nullptr), 1170019},
        {"copy of a member view, no output", KX_VIEW_copy_view(front, "SPARE", nullptr), 1170014},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, c.want) << c.what;
    // The type call was given this output along with a null one, and its refusal has to leave the
    // value alone.
    EXPECT_EQ(subtype, -1);
    EXPECT_EQ(flag, -1);
    tag spare = NULL_TAG;
    // Status 1170002 means no view has that name, so the refused copies to SPARE left nothing
    // behind.
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("SPARE", &spare), 1170002);
    // A copy with every check passed and nowhere to put it is not made.
    ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
    // The null source stands for the work view and the name is free, so the missing output is the
    // one thing left to refuse.
    EXPECT_EQ(KX_VIEW_copy_view(NULL_TAG, "SPARE", nullptr), 1105006);
    EXPECT_EQ(KX_VIEW_ask_tag_of_view_name("SPARE", &spare), 1170002);
}

// ---- Edits ----------------------------------------------------------------------

TEST_F(ViewOpsTest, EraseAndRangedEditChangeTheHiddenLineResult) {
    // The starting state: four edges of the front face visible, two silhouettes of the hole
    // hidden. The last checks of this test return to these numbers.
    EXPECT_EQ(drawn(false), 4);
    EXPECT_EQ(drawn(true), 2);
    ASSERT_EQ(uc6400("FRONT@1", block.top), 0);
    EXPECT_EQ(drawn(false), 3);
    EXPECT_TRUE(lines_of(block.top).empty());
    const double range[2] = {0.2, 0.7};
    // The bottom edge is 100 long and drawn 50 long. Cutting it at 0.2 and 0.7 gives pieces of 10,
    // 25 and 15 on the sheet, and just the middle one takes the new font.
    ASSERT_EQ(uc6406("FRONT@1", block.bottom, range, -1, 2, -1), 0);
    // Pieces in the edge's parameter order, their sheet lengths at scale
    // 0.5, the middle one where the edge's parameter puts it.
    const std::vector<hdw::ViewCurve> pieces = lines_of(block.bottom);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_NEAR(pieces[0].length, 10, 1e-9);
    EXPECT_NEAR(pieces[1].length, 25, 1e-9);
    EXPECT_NEAR(pieces[2].length, 15, 1e-9);
    // The share is the stretch of the edge's own parameter that the piece covers, independent of
    // scale.
    EXPECT_DOUBLE_EQ(pieces[1].share[0], 0.2);
    EXPECT_DOUBLE_EQ(pieces[1].share[1], 0.7);
    double a[3], b[3];
    int ends = 0;
    ASSERT_EQ(KX_MODL_ask_edge_verts(block.bottom, a, b, &ends), 0);
    auto sheet_x = [](double model_x) { return 175 + 0.5 * model_x; };  // the view's centre x = 50 at 200
    // Which end of the edge has parameter 0 depends on the body, so the expected positions are
    // worked out from the edge's vertices. If it ran from x = 0, they would be 185 and 210; from x
    // = 100 they would be 215 and 190.
    const double from = sheet_x(a[0] + 0.2 * (b[0] - a[0])), to = sheet_x(a[0] + 0.7 * (b[0] - a[0]));
    EXPECT_NEAR(pieces[1].points.front()[0], from, 1e-6);
    EXPECT_NEAR(pieces[1].points.back()[0], to, 1e-6);
    EXPECT_NEAR(pieces[1].points.front()[1], 145, 1e-6);  // z = 0 ten below the centre
    EXPECT_EQ(pieces[0].style.font, 1);
    EXPECT_EQ(pieces[1].style.font, 2);
    EXPECT_EQ(pieces[1].style.width, 3);  // -1 becomes the default width
    // Colour -1 keeps the colour the edge had, so the restyled piece matches its neighbours.
    EXPECT_EQ(pieces[1].style.colour, pieces[0].style.colour);
    EXPECT_EQ(pieces[2].style.font, 1);
    // Read back.
    int count = -1;
    view_edit_record* records = nullptr;
    ASSERT_EQ(KX_VIEW_ask_vde_data(block.bottom, &count, &records), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].view, front);
    EXPECT_DOUBLE_EQ(records[0].start_parameter, 0.2);
    EXPECT_DOUBLE_EQ(records[0].end_parameter, 0.7);
    EXPECT_EQ(records[0].font, 2);
    KX_free(records);
    char name[31];
    double r[2];
    int color = 0, font = 0, width = 0;
    ASSERT_EQ(uc6408(block.bottom, 1, name, r, &color, &font, &width), 0);
    EXPECT_STREQ(name, "FRONT@1");
    EXPECT_DOUBLE_EQ(r[1], 0.7);
    // The record gives back the -1 that was passed in, not the colour the piece is drawn with.
    EXPECT_EQ(color, -1);
    EXPECT_EQ(font, 2);
    // Valid numbers run from 1 to the count of records, here 1. Below the range, above it and a
    // null object each have a status of their own.
    EXPECT_EQ(uc6408(block.bottom, 0, name, r, &color, &font, &width), 1170039);
    EXPECT_EQ(uc6408(block.bottom, 2, name, r, &color, &font, &width), 1170040);
    EXPECT_EQ(uc6408(NULL_TAG, 1, name, r, &color, &font, &width), 1170037);
    // The erasure is no edit that reads back.
    ASSERT_EQ(KX_VIEW_ask_vde_data(block.top, &count, &records), 0);
    EXPECT_EQ(count, 0);
    // Removing the edits of the view brings everything back.
    ASSERT_EQ(uc6405("FRONT@1"), 0);
    EXPECT_EQ(drawn(false), 4);
    EXPECT_EQ(lines_of(block.bottom).size(), 1u);
    EXPECT_EQ(uc6405("FRONT@1"), 3);  // nothing left to remove
}

// A ranged edit on a closed edge: the hole's upper circle (radius 11) in
// the top view at scale 0.5. The first quarter of the edge's parameter is
// restyled: it starts at the edge's vertex and ends a quarter turn on, and
// the rest of the circle is drawn as it was.
TEST_F(ViewOpsTest, RangedEditOnAClosedEdgeFollowsItsParameter) {
    const tag top_view = plan;
    // The fixture leaves the name given at import alone, so it is read from the view for the edit
    // call, which takes a name and not a tag.
    const std::string plan_name = name_of(plan);
    tag circle = NULL_TAG;
    double vertex[3] = {0, 0, 0};
    tag_list* list = nullptr;
    ASSERT_EQ(KX_MODL_ask_body_edges(block.body, &list), 0);
    for (tag_list* l = list; l; l = l->next) {
        double a[3], b[3];
        int n = 0;
        ASSERT_EQ(KX_MODL_ask_edge_verts(l->item, a, b, &n), 0);
        // A single vertex marks a closed edge, and z = 20 picks the upper rim of the hole, not the
        // lower one. The vertex is kept because the edge's parameter starts and ends there.
        if (n == 1 && std::abs(a[2] - 20) < 1e-9) circle = l->item, std::copy(a, a + 3, vertex);
    }
    KX_MODL_delete_list(&list);
    ASSERT_NE(circle, NULL_TAG);
    const double quarter[2] = {0, 0.25};
    ASSERT_EQ(uc6406(plan_name.c_str(), circle, quarter, 6, 2, -1), 0);
    std::vector<hdw::ViewCurve> pieces;
    for (const hdw::ViewCurve& c : hdw::view_curves(top_view))
        if (c.source == circle) pieces.push_back(c);
    // The range begins at 0, so no piece comes before it: the restyled quarter is first and the
    // rest of the circle second.
    ASSERT_EQ(pieces.size(), 2u);
    // The radius on the sheet is 5.5 and the full turn about 34.56, so the pieces are about 8.64
    // and 25.92 long.
    const double r = 11 * 0.5, turn = 2 * M_PI * r;
    EXPECT_NEAR(pieces[0].length, turn / 4, 1e-6);
    EXPECT_NEAR(pieces[1].length, 3 * turn / 4, 1e-6);
    EXPECT_EQ(pieces[0].style.font, 2);
    EXPECT_EQ(pieces[0].style.colour, 6);
    EXPECT_EQ(pieces[1].style.font, 1);
    // The vertex is one end of the restyled quarter; its other end lies a
    // quarter turn away on the circle (a chord of r * sqrt 2).
    double v[2];
    ASSERT_EQ(KX_VIEW_map_model_to_drawing(top_view, vertex, v), 0);
    const auto& q = pieces[0].points;
    const double d_front = std::hypot(q.front()[0] - v[0], q.front()[1] - v[1]);
    const double d_back = std::hypot(q.back()[0] - v[0], q.back()[1] - v[1]);
    // The test does not assume in which direction the points run: the nearer end must be the
    // vertex, and the farther one must lie a chord of about 7.78 away.
    EXPECT_NEAR(std::min(d_front, d_back), 0, 0.05);
    EXPECT_NEAR(std::max(d_front, d_back), r * std::sqrt(2.0), 0.05);
}

TEST_F(ViewOpsTest, RangedEditTable) {
    struct Case {
        const char* what;
        // A member pointer names the object in the table, and the loop applies it to the fixture's
        // block.
        tag HoledBlock::*object;
        double range[2];
        int color, font, width;
        int status;
        // In model units and in parameter order. A single full length means the edge is drawn
        // unsplit, either because the call was refused or because the edit changed nothing.
        std::vector<double> lengths;  // of the drawn pieces, 100-long bottom or 20-long right
    } cases[] = {
        {"reversed range", &HoledBlock::bottom, {0.7, 0.2}, -1, 3, -1, 0, {20, 50, 30}},
        {"equal ends", &HoledBlock::bottom, {0.4, 0.4}, -1, 3, -1, 0, {100}},
        {"colour 217", &HoledBlock::bottom, {0.2, 0.7}, 217, 3, -1, 3, {100}},
        {"colour 216", &HoledBlock::bottom, {0.2, 0.7}, 216, 3, -1, 0, {20, 50, 30}},
        {"font 8", &HoledBlock::bottom, {0.2, 0.7}, -1, 8, -1, 4, {100}},
        {"width 3", &HoledBlock::bottom, {0.2, 0.7}, -1, 1, 3, 5, {100}},
        {"font 0 over the whole range", &HoledBlock::bottom, {0, 1}, -1, 0, -1, 8, {100}},
        {"font 0 over a part hides it", &HoledBlock::right, {0.5, 1}, -1, 0, 2, 0, {10}},
        {"whole range on an edge", &HoledBlock::right, {0, 1}, 9, 1, 2, 0, {20}},
        {"whole range on a body", &HoledBlock::body, {0, 1}, 9, 1, 2, 6, {}},
    };
    // The table shows the limits of the call. Reversed ends are swapped, and equal ends are
    // accepted without effect. Colour 216 passes and 217 does not. Font 0 may hide a part of an
    // edge but not the whole of it, and a body cannot be edited as a whole here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tag o = block.*c.object;
        EXPECT_EQ(uc6406("FRONT@1", o, c.range, c.color, c.font, c.width), c.status);
        // A body is not itself the source of a curve, so there are no lengths to compare and its
        // case checks the status alone.
        if (o != block.body) {
            std::vector<double> lengths;
            for (const hdw::ViewCurve& l : lines_of(o)) lengths.push_back(l.length);
            ASSERT_EQ(lengths.size(), c.lengths.size());
            // Model lengths, drawn at the view's scale 0.5.
            for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], 0.5 * c.lengths[i], 1e-9);
        }
        ASSERT_EQ(KX_VIEW__verify(1), 0);
        // Takes the edit off again so that the next case begins with a plain edge. The status is
        // not checked, as a refused case leaves nothing to remove.
        uc6403("FRONT@1", o);
    }
    // The whole-object edit keeps the caller's -1 values.
    const double whole[2] = {0, 1};
    ASSERT_EQ(uc6406("FRONT@1", block.right, whole, -1, 1, -1), 0);
    int count = 0;
    view_edit_record* records = nullptr;
    ASSERT_EQ(KX_VIEW_ask_vde_data(block.right, &count, &records), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].width, -1);
    KX_free(records);
    // An unknown view name is answered with 1.
    EXPECT_EQ(uc6406("NOSUCH", block.right, whole, -1, 1, -1), 1);
}

TEST_F(ViewOpsTest, EditsOfTwoViewsReadBackInViewOrder) {
    const tag side = member(sheet, "SIDE@4", 300, 150, 1, 0.5);
    const double a[2] = {0.1, 0.3}, b[2] = {0.5, 0.9}, c[2] = {0.05, 0.15};
    ASSERT_EQ(uc6406("SIDE@4", block.bottom, a, 4, 3, 1), 0);
    ASSERT_EQ(uc6406("FRONT@1", block.bottom, b, 6, 5, 0), 0);
    ASSERT_EQ(uc6406("SIDE@4", block.bottom, c, 7, 2, 2), 0);
    int count = 0;
    view_edit_record* records = nullptr;
    ASSERT_EQ(KX_VIEW_ask_vde_data(block.bottom, &count, &records), 0);
    ASSERT_EQ(count, 3);
    // The two edits of SIDE@4 come together although the front view was edited between them.
    // Within that view the order is that of the calls: the edit from 0.05, colour 7, stays second
    // after the one from 0.1. The records are thus not sorted by range.
    EXPECT_EQ(records[0].view, side);
    EXPECT_EQ(records[1].view, side);
    EXPECT_EQ(records[1].color, 7);
    EXPECT_EQ(records[2].view, front);
    EXPECT_DOUBLE_EQ(records[2].start_parameter, 0.5);
    KX_free(records);
    // A null object and a missing output have different statuses.
    EXPECT_EQ(KX_VIEW_ask_vde_data(NULL_TAG, &count, &records), 1170037);
    EXPECT_EQ(KX_VIEW_ask_vde_data(block.bottom, &count, nullptr), 1170038);
}

// The numbered edit readers judge the object and the index before they
// look at the outputs.
TEST_F(ViewOpsTest, EditReadersJudgeTheObjectBeforeTheOutputs) {
    const double a[2] = {0.15, 0.65};
    // One record must exist, so that index 1 is valid and index 2 lies just past the end.
    ASSERT_EQ(uc6406("FRONT@1", block.bottom, a, 9, 3, 1), 0);
    struct Case {
        const char* what;
        int status;
        int want;
    };
    // The statuses are gathered first and compared afterwards. The cases go from a bad object over
    // a bad index to a valid record, where the missing outputs are at last what is refused.
    const std::vector<Case> cases = {
        {"null object, no outputs", uc6408(NULL_TAG, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 1170037},
        {"index 0, no outputs", uc6408(block.bottom, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1170039},
        {"index past the one record, no outputs",
         uc6408(block.bottom, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 1170040},
        {"the one record, no outputs", uc6408(block.bottom, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 1170038},
        // A view cannot depend on a view: answered 1 before the outputs.
        {"a view, no outputs", uc6409(front, nullptr, nullptr), 1},
        {"a line, no flag", uc6409(line(), nullptr, nullptr), 1105005},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, c.want) << c.what;
    char name[31] = "x";
    int dep = -1;
    EXPECT_EQ(uc6409(front, &dep, name), 1);
    EXPECT_EQ(dep, -1);
    const tag l = line();
    // The flag could have been written here, but the missing name is found first and the flag
    // stays -1. The two outputs also have different statuses: 1105005 for the flag, 1105006 for
    // the name.
    EXPECT_EQ(uc6409(l, &dep, nullptr), 1105006);
    EXPECT_EQ(dep, -1);
}

TEST_F(ViewOpsTest, ViewDependencyBackAndForth) {
    const tag l = line();
    char name[31] = "x";
    int dep = -1;
    // A model line answers with flag 0 and an empty name, which replaces the x put there before.
    ASSERT_EQ(uc6409(l, &dep, name), 0);
    EXPECT_EQ(dep, 0);
    EXPECT_STREQ(name, "");
    ASSERT_EQ(uc6402("FRONT@1", l), 0);
    EXPECT_EQ(uc6402("FRONT@1", l), 3);  // already dependent
    ASSERT_EQ(uc6409(l, &dep, name), 0);
    EXPECT_EQ(dep, 1);
    EXPECT_STREQ(name, "FRONT@1");
    ASSERT_EQ(uc6401("FRONT@1", l), 0);
    ASSERT_EQ(uc6409(l, &dep, name), 0);
    EXPECT_EQ(dep, 0);
    EXPECT_EQ(uc6401("FRONT@1", l), 3);  // no view of its own
    // Dimensions: ordinates keep a view list, 13 and 14 are refused.
    const tag ordinate = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_DIMENSION, 18, part});
    const tag other = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_DIMENSION, 14, part});
    EXPECT_EQ(uc6402("FRONT@1", ordinate), 0);
    // Being in the list already gives 1 for an ordinate, where a line that is already dependent
    // gives 3.
    EXPECT_EQ(uc6402("FRONT@1", ordinate), 1);
    EXPECT_EQ(hdw::ordinate_views(ordinate), std::vector<tag>{front});
    EXPECT_EQ(uc6401("FRONT@1", ordinate), 0);
    EXPECT_TRUE(hdw::ordinate_views(ordinate).empty());
    // The refusal of such a dimension has a different number in each direction, 6 for making it
    // dependent and 4 for giving it back.
    EXPECT_EQ(uc6402("FRONT@1", other), 6);
    EXPECT_EQ(uc6401("FRONT@1", other), 4);
    // Whole view to the model.
    const tag l2 = line(), l3 = line();
    // Two lines are made dependent so that one uc6404 call has more than one object to move. With
    // the view emptied, a second call answers 3.
    ASSERT_EQ(uc6402("FRONT@1", l2), 0);
    ASSERT_EQ(uc6402("FRONT@1", l3), 0);
    ASSERT_EQ(uc6404("FRONT@1"), 0);
    EXPECT_EQ(ES_is_view_dependent(l2), 0);
    EXPECT_EQ(uc6404("FRONT@1"), 3);
    // Through the modern functions.
    EXPECT_EQ(KX_VIEW_convert_to_model(front, l2), 1170041);
    ASSERT_EQ(KX_VIEW_convert_to_view(front, l2), 0);
    EXPECT_EQ(KX_VIEW_convert_to_view(front, l2), 1170041);
    ASSERT_EQ(KX_VIEW_convert_to_model(front, l2), 0);
    EXPECT_EQ(KX_VIEW_convert_to_view(NULL_TAG, l2), 1170013);
    EXPECT_EQ(KX_VIEW_convert_to_view(front, NULL_TAG), 1170038);
    // Designing in context.
    const unsigned int other_part = host::parts::create("other.prt");
    // Both parts are set explicitly, since the context state needs a displayed part that differs
    // from the work part.
    host::parts::set_display_part(part);
    host::parts::set_work_part(other_part);
    ASSERT_EQ(CONTEXT_ask_in_context(), 1);
    // The view name does not exist either, but the answer is 5 and not the status for a name: the
    // context is checked before the name is looked up.
    EXPECT_EQ(uc6402("NOSUCH", l), 5);
}

// ---- Render sets ------------------------------------------------------------------

TEST_F(ViewOpsTest, RenderSetTakesOutAndRestylesHiddenLines) {
    KX_DRAW_render_set_parms p = parms();
    p.hidden_line = 0;
    tag set = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_render_set("HOLED", &p, &set), 0);
    ASSERT_EQ(KX_DRAW_set_render_set_objects(set, 1, &block.body), 0);
    ASSERT_EQ(KX_DRAW_set_render_sets_for_view(front, 1, &set), 0);
    EXPECT_EQ(drawn(true), 0);
    EXPECT_EQ(drawn(false), 4);
    // A count of 0 takes the sets off the view, and no list is needed then. The set itself lives
    // on and is used again below.
    ASSERT_EQ(KX_DRAW_set_render_sets_for_view(front, 0, nullptr), 0);
    EXPECT_EQ(drawn(true), 2);
    p.hidden_line = 1, p.hidden_line_color = 5, p.hidden_line_font = 3, p.visible_line_width = 2;
    // The parameters are changed while the set is on no view, and the view picks them up when the
    // set is assigned again.
    ASSERT_EQ(KX_DRAW_set_render_set_parms(set, &p), 0);
    ASSERT_EQ(KX_DRAW_set_render_sets_for_view(front, 1, &set), 0);
    // Colour 0 and width -1 keep the view's own: hidden colour 2 and width
    // 0 (host width 2), visible colour 1; the visible width 2 is host width 1.
    for (const hdw::ViewCurve& l : hdw::view_curves(front)) {
        EXPECT_EQ(l.style.colour, l.hidden ? 5 : 1);
        EXPECT_EQ(l.style.font, l.hidden ? 3 : 1);
        EXPECT_EQ(l.style.width, l.hidden ? 2 : 1);
    }
    int n = 0;
    tag* sets = nullptr;
    ASSERT_EQ(KX_DRAW_ask_render_sets_of_view(front, &n, &sets), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(sets[0], set);
    // The lists of sets and objects are allocated for the caller, and each is freed before its
    // pointer is used again.
    KX_free(sets);
    ASSERT_EQ(KX_DRAW_ask_render_sets(&n, &sets), 0);
    ASSERT_EQ(n, 1);
    KX_free(sets);
    tag* objects = nullptr;
    ASSERT_EQ(KX_DRAW_ask_render_set_objects(set, &n, &objects), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(objects[0], block.body);
    KX_free(objects);
}

TEST_F(ViewOpsTest, RenderSetChecksInOrder) {
    // The longest name that passes, and one character more.
    const std::string thirty(30, 'R'), thirty_one(31, 'R');
    KX_DRAW_render_set_parms p = parms();
    tag set = NULL_TAG;
    EXPECT_EQ(KX_DRAW_create_render_set(thirty.c_str(), &p, &set), 0);
    EXPECT_NE(set, NULL_TAG);
    EXPECT_EQ(KX_DRAW_create_render_set(thirty_one.c_str(), &p, &set), 1405046);
    // The output held the first set until now, so null shows that a refused call clears it.
    EXPECT_EQ(set, NULL_TAG);
    EXPECT_EQ(KX_DRAW_create_render_set(thirty.c_str(), &p, &set), 1405046);  // the name is taken
    EXPECT_EQ(KX_DRAW_create_render_set("BAD NAME", &p, &set), 1405046);
    // With nowhere to put it, a render set whose name passes is not made.
    int before = -1, after = -1;
    tag* sets_before = nullptr;
    tag* sets_after = nullptr;
    // The sets are counted before and after the two refused calls; an equal count shows that
    // neither made a set.
    ASSERT_EQ(KX_DRAW_ask_render_sets(&before, &sets_before), 0);
    EXPECT_EQ(KX_DRAW_create_render_set("", &p, nullptr), 1405046);
    EXPECT_EQ(KX_DRAW_create_render_set("FRESH", &p, nullptr), 1405046);
    ASSERT_EQ(KX_DRAW_ask_render_sets(&after, &sets_after), 0);
    EXPECT_EQ(after, before);
    KX_free(sets_before);
    KX_free(sets_after);
    // Each case changes one field of a valid record. The pairs stand on either side of a limit:
    // hidden width -1 passes and -2 does not, visible width 2 passes and 3 does not, hidden colour
    // 15 passes and 16 does not.
    struct Case {
        const char* what;
        int KX_DRAW_render_set_parms::*field;
        int value;
        int status;
    } cases[] = {
        {"hidden width -1", &KX_DRAW_render_set_parms::hidden_line_width, -1, 0},
        {"hidden width -2", &KX_DRAW_render_set_parms::hidden_line_width, -2, 1405046},
        {"visible width 2", &KX_DRAW_render_set_parms::visible_line_width, 2, 0},
        {"visible width 3", &KX_DRAW_render_set_parms::visible_line_width, 3, 1405046},
        {"hidden line 2", &KX_DRAW_render_set_parms::hidden_line, 2, 1405046},
        {"hidden colour 15", &KX_DRAW_render_set_parms::hidden_line_color, 15, 0},
        {"hidden colour 16", &KX_DRAW_render_set_parms::hidden_line_color, 16, 1405046},
        {"visible font 8", &KX_DRAW_render_set_parms::visible_line_font, 8, 1405046},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX_DRAW_render_set_parms q = parms();
        q.*c.field = c.value;
        // A fresh name for each case, so that a refusal cannot come from a name already taken.
        const std::string name = "CASE" + std::to_string(made++);
        EXPECT_EQ(KX_DRAW_create_render_set(name.c_str(), &q, &set), c.status);
        // Parameters are checked before the name.
        if (c.status != 0) {
            EXPECT_EQ(KX_DRAW_create_render_set("", &q, &set), c.status);
        }
    }
    // Read back.
    KX_DRAW_render_set_parms q = parms();
    // One logical field is set and the other left false, so the check after reading back would
    // show it if the two were mixed up.
    q.referenced_edges_only = true;
    ASSERT_EQ(KX_DRAW_create_render_set("BACK", &q, &set), 0);
    KX_DRAW_render_set_parms r{};
    ASSERT_EQ(KX_DRAW_ask_render_set_parms(set, &r), 0);
    EXPECT_EQ(r.hidden_line, 1);
    EXPECT_TRUE(r.referenced_edges_only);
    EXPECT_FALSE(r.edges_hidden_by_own_body);
    // Objects and view lists.
    const tag bad[2] = {block.body, block.top};
    EXPECT_EQ(KX_DRAW_set_render_set_objects(set, 2, bad), 1405001);
    EXPECT_EQ(KX_DRAW_set_render_set_objects(set, -1, bad), 1405046);
    EXPECT_EQ(KX_DRAW_set_render_set_objects(set, 1, nullptr), 1405046);
    EXPECT_EQ(KX_DRAW_set_render_set_objects(NULL_TAG, 1, bad), 1405045);
    EXPECT_EQ(KX_DRAW_set_render_set_objects(block.body, 1, bad), 1405001);
    const tag mixed[2] = {set, block.body};
    EXPECT_EQ(KX_DRAW_set_render_sets_for_view(front, 2, mixed), 1405001);
    int n = -1;
    tag* sets = nullptr;
    ASSERT_EQ(KX_DRAW_ask_render_sets_of_view(front, &n, &sets), 0);
    // The valid first entry of the mixed list was not assigned either, so a refused list leaves
    // the view without sets.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(KX_DRAW_set_render_sets_for_view(front, -1, mixed), 1405046);
    // With a count of 1 just the first entry is used, a valid set. What is refused here is the
    // view: null, a body and the sheet's own view each have a status of their own.
    EXPECT_EQ(KX_DRAW_set_render_sets_for_view(NULL_TAG, 1, mixed), 1405045);
    EXPECT_EQ(KX_DRAW_set_render_sets_for_view(block.body, 1, mixed), 1405026);
    EXPECT_EQ(KX_DRAW_set_render_sets_for_view(DWG_ask_drawing_view(sheet), 1, mixed), 1405057);
}

// ---- Copy, rename, type, clip, delete ----------------------------------------------

TEST_F(ViewOpsTest, RenameKeepsTheSuffix) {
    // The cases build on each other. The name is the one the view must have after the call, so
    // after a refusal it is still that of the last success.
    struct Case {
        const char* to;
        int status;
        const char* name;
    } cases[] = {
        {"SIDE", 0, "SIDE@1"},
        {"SIDE@7", 0, "SIDE@1"},
        {"", 1170052, "SIDE@1"},
        {"BAD NAME", 1170052, "SIDE@1"},
        // 28 characters and "@1" fit; 29 do not.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01", 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01@1"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012", 1170052, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01@1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(KX_VIEW_rename(front, c.to), c.status);
        EXPECT_EQ(name_of(front), c.name);
    }
    tag top = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
    // A standard view of the part and the sheet's own view cannot be renamed, and each refusal has
    // its own status.
    EXPECT_EQ(KX_VIEW_rename(top, "UPPER"), 1170053);
    EXPECT_EQ(KX_VIEW_rename(DWG_ask_drawing_view(sheet), "UPPER"), 1170054);
    EXPECT_EQ(KX_VIEW_rename(block.body, "UPPER"), 1170013);
    // This view also ends in @1, so the same new name would give it the full name the front view
    // already has. Names are compared with their suffix.
    const tag copy = member(sheet, "OTHER@1", 10, 10);
    EXPECT_EQ(KX_VIEW_rename(copy, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01"), 1170019);
    // The lookup by name works with the longest full name, 28 characters and the suffix, 30 in
    // all.
    EXPECT_EQ(uc6402("ABCDEFGHIJKLMNOPQRSTUVWXYZ01@1", line()), 0);
}

TEST_F(ViewOpsTest, CopyRenameAndDeleteModellingViews) {
    ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
    tag front_view = NULL_TAG, copy = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("FRONT", &front_view), 0);
    const std::string thirty(30, 'C'), thirty_one(31, 'C');
    // Each rule for a name has its own status: too long, empty, a character not allowed, already
    // taken. The member view after them is refused although its new name is fine.
    EXPECT_EQ(KX_VIEW_copy_view(front_view, thirty_one.c_str(), &copy), 1170017);
    EXPECT_EQ(KX_VIEW_copy_view(front_view, "", &copy), 1170016);
    EXPECT_EQ(KX_VIEW_copy_view(front_view, "NO GOOD", &copy), 1170018);
    EXPECT_EQ(KX_VIEW_copy_view(front_view, "TOP", &copy), 1170019);
    EXPECT_EQ(KX_VIEW_copy_view(this->front, "MEMBER", &copy), 1170014);
    ASSERT_EQ(KX_VIEW_copy_view(front_view, thirty.c_str(), &copy), 0);
    double m[9];
    VIEW_ask_matrix(copy, m);
    // This is the y part of the third row. In a front view the depth axis runs along -y, so -1
    // shows that the copy has the source's orientation.
    EXPECT_DOUBLE_EQ(m[7], -1);
    // A null view copies the work view.
    tag work_copy = NULL_TAG;
    ASSERT_EQ(KX_VIEW_copy_view(NULL_TAG, "WORKCOPY", &work_copy), 0);
    int type = 0, subtype = -1;
    ASSERT_EQ(KX_VIEW_ask_type(work_copy, &type, &subtype), 0);
    EXPECT_EQ(type, HOST_VIEW_TYPE_MODELLING);
    EXPECT_EQ(KX_VIEW_ask_type(NULL_TAG, &type, &subtype), 1105004);
    EXPECT_EQ(KX_VIEW_ask_type(block.body, &type, &subtype), 1170013);
    // Renaming a copied modelling view.
    EXPECT_EQ(KX_VIEW_rename(copy, "RENAMED"), 0);
    EXPECT_EQ(name_of(copy), "RENAMED");
    // Sketch records on a view block both its renaming here and its deletion below, where they
    // give reason 4.
    hdw::add_sketch_records(work_copy, 1);
    EXPECT_EQ(KX_VIEW_rename(work_copy, "SKETCHED"), 1170055);
    // Deletion: what refuses it, translated.
    int reason = -1;
    // Shown in the layout: the host's reason 2 comes back as 3.
    EXPECT_EQ(KX_VIEW_delete(front_view, &reason), 3);
    EXPECT_EQ(reason, 3);
    EXPECT_EQ(KX_VIEW_delete(work_copy, &reason), 4);
    EXPECT_EQ(reason, 4);
    // On success the status and the reason are both 0, and the view is gone from the store.
    ASSERT_EQ(KX_VIEW_delete(copy, &reason), 0);
    EXPECT_EQ(reason, 0);
    EXPECT_FALSE(host::objects::is_alive(copy));
}

TEST_F(ViewOpsTest, DeletionReasonsTranslated) {
    ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
    tag top = NULL_TAG, copy = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("TOP", &top), 0);
    ASSERT_EQ(KX_VIEW_copy_view(top, "SPARE", &copy), 0);
    // Indexed by the host's code; entry 0 is a filler, as the loop starts at 1. Codes 2 and 3
    // change places: 2 comes back as 3 and 3 as 2. The others up to 7 stay the same.
    const int expected[8] = {0, 1, 3, 2, 4, 5, 6, 7};
    for (int code = 1; code <= 9; ++code) {
        // The host's check is scripted to give this code, so each reason can be tested without
        // building a view that causes it.
        host::control::give_outputs("base_ftn_view_delete_not_ok_", {code});
        int reason = -1;
        const int want = code <= 7 ? expected[code] : code;  // outside the table: untranslated
        EXPECT_EQ(KX_VIEW_delete(copy, &reason), want) << code;
        EXPECT_EQ(reason, want) << code;
        // The same copy serves all nine rounds, so a refused deletion has to leave it alive.
        EXPECT_TRUE(host::objects::is_alive(copy));
    }
    // Without this the scripted answer could still decide the deletions that follow.
    host::control::clear_script("base_ftn_view_delete_not_ok_");
    // Special types go through the member-view step.
    int reason = -1;
    EXPECT_EQ(KX_VIEW_delete(DWG_ask_drawing_view(sheet), &reason), 1405062);
    EXPECT_EQ(reason, 1405062);
    // The test switched to the modelling display at the start, so the drawing is opened again
    // before its member view is deleted.
    ASSERT_EQ(KX_DRAW_open_drawing(sheet), 0);
    EXPECT_EQ(KX_VIEW_delete(front, &reason), 0);
    EXPECT_FALSE(host::objects::is_alive(front));
}

TEST_F(ViewOpsTest, ClipBoundsAndBreakLine) {
    double b[4];
    ASSERT_EQ(KX_VIEW_ask_xy_clip(front, b), 0);
    // The bounds are in model units: the 100 long block reaches 50 to each side, while on the
    // sheet it would be 25.
    EXPECT_DOUBLE_EQ(b[0], -50);  // half the block's length, about the view's centre
    const double ok[4] = {-12.5, 40, -7, -7};
    // Equal low and high bounds are accepted, as for y here; a low bound above its high one is
    // refused in both directions.
    ASSERT_EQ(KX_VIEW_set_xy_clip(front, ok), 0);
    const double reversed[4] = {5, 4, 0, 1}, reversed_y[4] = {0, 1, 3, 2}, nan[4] = {0, kNaN, 0, 1};
    EXPECT_EQ(KX_VIEW_set_xy_clip(front, reversed), 1105005);
    EXPECT_EQ(KX_VIEW_set_xy_clip(front, reversed_y), 1105005);
    EXPECT_EQ(KX_VIEW_set_xy_clip(front, nan), 1105005);
    EXPECT_EQ(KX_VIEW_set_xy_clip(front, nullptr), 1105005);
    // After four refusals the bounds are still those of the one accepted call.
    ASSERT_EQ(KX_VIEW_ask_xy_clip(front, b), 0);
    EXPECT_DOUBLE_EQ(b[0], -12.5);
    EXPECT_DOUBLE_EQ(b[3], -7);
    int flag = -1;
    ASSERT_EQ(KX_VIEW_has_break_line(front, &flag), 0);
    EXPECT_EQ(flag, 0);
    // The break line flag follows the view's boundary mark, so setting the mark in the host is
    // enough to turn it on.
    VIEW_set_boundary_defined(front, 1);
    ASSERT_EQ(KX_VIEW_has_break_line(front, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(KX_VIEW_has_break_line(NULL_TAG, &flag), 1105004);
    EXPECT_EQ(KX_VIEW_has_break_line(DWG_ask_drawing_view(sheet), &flag), 1105004);
}

TEST_F(ViewOpsTest, ExpandInModellingAndDrawingSessions) {
    // Starts as true, so that a call which wrote nothing would be noticed.
    logical expanded = true;
    ASSERT_EQ(KX_VIEW_is_expanded(&expanded), 0);
    EXPECT_FALSE(expanded);
    // Drawing session: the member view expands.
    ASSERT_EQ(KX_VIEW_expand_view(front), 0);
    ASSERT_EQ(KX_VIEW_is_expanded(&expanded), 0);
    EXPECT_TRUE(expanded);
    EXPECT_EQ(DMV_is_view_expanded(), 1);
    ASSERT_EQ(KX_VIEW_unexpand_work_view(), 0);
    ASSERT_EQ(KX_VIEW_is_expanded(&expanded), 0);
    EXPECT_FALSE(expanded);
    // There is a member view to expand by tag, but expanding the work view is refused while in the
    // drawing session.
    EXPECT_EQ(KX_VIEW_expand_work_view(), 1170003);
    // Modelling session.
    ASSERT_EQ(KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW), 0);
    tag right = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("RIGHT", &right), 0);
    ASSERT_EQ(KX_VIEW_expand_view(right), 0);
    // Expanding a view in the modelling session also makes it the work view.
    EXPECT_EQ(DSS_VIEW_ask_work_view(), right);
    ASSERT_EQ(KX_VIEW_is_expanded(&expanded), 0);
    EXPECT_TRUE(expanded);
    ASSERT_EQ(KX_VIEW_unexpand_work_view(), 0);
    ASSERT_EQ(KX_VIEW_is_expanded(&expanded), 0);
    EXPECT_FALSE(expanded);
    ASSERT_EQ(KX_VIEW_expand_work_view(), 0);
    ASSERT_EQ(KX_VIEW_is_expanded(&expanded), 0);
    EXPECT_TRUE(expanded);
    EXPECT_EQ(KX_VIEW_expand_view(front), 1170000);  // not shown in the layout
}

TEST_F(ViewOpsTest, SaveAllActiveViews) {
    ASSERT_EQ(KX_VIEW_save_all_active_views(), 0);
    EXPECT_EQ(DSS_VIEW_ask_save_count(front), 1);
    // Nothing has changed since the first call, and the view is saved again all the same: the
    // count rises with each call.
    ASSERT_EQ(KX_VIEW_save_all_active_views(), 0);
    EXPECT_EQ(DSS_VIEW_ask_save_count(front), 2);
}

// ---- Undo and part files -------------------------------------------------------------

TEST_F(ViewOpsTest, UndoTakesEditsAndSetsBack) {
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set after the fixture has built the block and the views, so undoing to it
    // removes the edits and the set but leaves the drawing in place.
    ASSERT_EQ(KX_UNDO_set_mark(1, "edits", &mark), 0);
    ASSERT_EQ(uc6400("FRONT@1", block.top), 0);
    KX_DRAW_render_set_parms p = parms();
    p.hidden_line = 0;
    tag set = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_render_set("HOLED", &p, &set), 0);
    ASSERT_EQ(KX_DRAW_set_render_set_objects(set, 1, &block.body), 0);
    ASSERT_EQ(KX_DRAW_set_render_sets_for_view(front, 1, &set), 0);
    // Three visible edges are left after the erasure, and the render set takes both hidden lines
    // out: 3 + 0.
    EXPECT_EQ(drawn(false) + drawn(true), 3);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(drawn(false), 4);
    EXPECT_EQ(drawn(true), 2);
    int n = -1;
    tag* sets = nullptr;
    ASSERT_EQ(KX_DRAW_ask_render_sets(&n, &sets), 0);
    // The set itself is gone, not merely its assignment to the view.
    EXPECT_EQ(n, 0);
}

TEST_F(ViewOpsTest, SaveAndReopenKeepEditsAndSets) {
    const std::string file = "drawings.prt";  // the fixture part's own file
    ASSERT_EQ(uc6400("FRONT@1", block.top), 0);
    const double range[2] = {0.2, 0.7};
    ASSERT_EQ(uc6406("FRONT@1", block.bottom, range, 12, 2, 1), 0);
    // This line needs real coordinates, because it has to be written to the part file and read
    // back.
    line_data coords{{0, 0, 0}, {30, 40, 0}};
    tag l = NULL_TAG;
    ASSERT_EQ(KX_CURVE_create_line(&coords, &l), 0);
    ASSERT_EQ(uc6402("FRONT@1", l), 0);
    KX_DRAW_render_set_parms p = parms();
    p.hidden_line_color = 5;
    tag set = NULL_TAG;
    ASSERT_EQ(KX_DRAW_create_render_set("HOLED", &p, &set), 0);
    ASSERT_EQ(KX_DRAW_set_render_set_objects(set, 1, &block.body), 0);
    ASSERT_EQ(KX_DRAW_set_render_sets_for_view(front, 1, &set), 0);
    VIEW_set_boundary_defined(front, 1);
    // The part is saved, the session started afresh and the file read in. Tags taken before this
    // point must not be used afterwards, so the view is found again by its name.
    const unsigned int read = kxtest::reopen_part(part, file, [] { fresh(); });
    // Removed before the check that can end the test, so a failed read leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_NE(read, 0u);
    tag view = NULL_TAG;
    ASSERT_EQ(KX_VIEW_ask_tag_of_view_name("FRONT@1", &view), 0);
    // The fixture's field still held the old tag, on which its helpers work.
    front = view;
    int hidden = 0, visible = 0;
    for (const hdw::ViewCurve& c : hdw::view_curves(view)) {
        (c.hidden ? hidden : visible) += 1;
        if (c.hidden) {
            EXPECT_EQ(c.style.colour, 5);
        }
    }
    EXPECT_EQ(hidden, 2);
    // Left and right give one curve each and the bottom gives three. The dependent line is not
    // among these curves; it is looked for by the cycle below.
    EXPECT_EQ(visible, 5);  // top erased, bottom in three pieces
    int flag = 0;
    ASSERT_EQ(KX_VIEW_has_break_line(view, &flag), 0);
    EXPECT_EQ(flag, 1);
    int n = 0;
    tag* sets = nullptr;
    ASSERT_EQ(KX_DRAW_ask_render_sets_of_view(view, &n, &sets), 0);
    ASSERT_EQ(n, 1);
    KX_DRAW_render_set_parms back{};
    ASSERT_EQ(KX_DRAW_ask_render_set_parms(sets[0], &back), 0);
    EXPECT_EQ(back.hidden_line_color, 5);
    KX_free(sets);
    tag dependent = NULL_TAG;
    ASSERT_EQ(KX_VIEW_cycle_objects(view, KX_VIEW_DEPENDENT_OBJECTS, &dependent), 0);
    // The line has a tag from the new session, so the test asks only that there is a dependent
    // object, not which tag it has.
    EXPECT_NE(dependent, NULL_TAG);
}

}  // namespace
