// A story of member views under fault simulation: creation of every kind
// of view, import, move, copy, update, display, scale, angle, rotation
// plane, section-view objects and silhouettes. A host error at each host
// call it makes must end clean, with the drawing and the model as before a
// call that failed.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_draw_sx.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"
#include "kx_modl_face_data.h"
#include "kx_so.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

// Shared state of the story: fresh_with_part sets it, and point_at and story then create their
// smart objects in it, so fresh_with_part has to run before either of them.
tag part = NULL_TAG;

// Handed to the simulator together with the story. The part has to exist before it can become the
// display and work part, and the modelling layout is then made for that part.
void fresh_with_part() {
    kxtest::fresh_process();
    part = host::parts::create("member_views_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
}

// The story's model, made before the steps: the 100 x 50 x 20 block holed
// through (radius 10 at (50, 25)), its length an expression.
tag body = NULL_TAG, hole = NULL_TAG;

// Fills body and hole, which the story's last steps use. Its calls are not wrapped in step, and
// the first nonzero status is returned, which ends the story before a drawing is made.
int model() {
    // The expression comes before the block because the block's first size is the string "len".
    // Editing it later is what changes the model under the views.
    if (int st = KX_MODL_create_exp("len=100")) return st;
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"len", "50", "20"};
    tag block = NULL_TAG;
    if (int st = KX_MODL_create_block(0, NULL_TAG, corner, sizes, &block)) return st;
    if (int st = KX_MODL_ask_feat_body(block, &body)) return st;
    // The cylinder starts at z -1 and is 22 high, so it ends at z 21 and passes both faces of the
    // 20 thick block by 1. Its "20" is a diameter, giving the radius of 10.
    double origin[3] = {50, 25, -1}, up[3] = {0, 0, 1};
    tag cut = NULL_TAG;
    if (int st = KX_MODL_create_cylinder(2, body, origin, "22", "20", up, &cut)) return st;
    tag_list* faces = nullptr;
    if (int st = KX_MODL_ask_body_faces(body, &faces)) return st;
    for (tag_list* l = faces; l; l = l->next) {
        int type = 0, sense = 0;
        double p[3], d[3], box[6], r = 0, r2 = 0;
        KX_MODL_ask_face_data(l->item, &type, p, d, box, &r, &r2, &sense);
        // The block's own faces are planes, so the hole's wall is the one face that matches and
        // the order of the list does not matter.
        if (type == KX_MODL_FACE_CYLINDER) hole = l->item;
    }
    KX_MODL_delete_list(&faces);
    return 0;
}

// Builds the point from three scalars, one for each coordinate, because the circular detail view
// takes its centre and rim as tags of points and not as coordinates.
tag point_at(double x, double y, double z) {
    tag s[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    const double c[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) KX_SO_create_scalar_double(part, 0, c[i], &s[i]);
    tag p = NULL_TAG;
    KX_SO_create_point_3_scalars(part, 0, s, &p);
    return p;
}

// Each step returns at the first nonzero status, so no later step works on a view or sheet that
// was not made. Host calls under test go through step with their names; the helpers between them
// are called directly.
int story() {
    if (int st = step("KX_initialize", [] { return KX_initialize(); })) return st;
    if (int st = model()) return st;
    // A diagonal in the plane of the top view: the auxiliary view hinged on it sees the block's
    // upright faces at 45 degrees and not square on.
    double x_axis[3] = {1, 1, 0};
    tag hinge = NULL_TAG;
    KX_SO_create_dirr_doubles(part, 0, x_axis, &hinge);
    double up_axis[3] = {0, 0, 1};
    tag up = NULL_TAG;
    KX_SO_create_dirr_doubles(part, 0, up_axis, &up);
    // Both points lie on the top face, at z 20. The rim point is 12 from the centre, more than the
    // hole's radius of 10, so the circle takes in the whole hole.
    const tag centre = point_at(50, 25, 20), rim = point_at(62, 25, 20);
    tag exp = NULL_TAG;
    KX_MODL_create_exp_tag("s=1.5", &exp);
    drawing_info_record info{};
    info.size_state = KX_DRAW_METRIC_SIZE;
    info.size.size_code = 4;
    info.drawing_scale = 1.0;
    info.units = 1;
    info.projection_angle = 2;
    tag sheet = NULL_TAG, other = NULL_TAG;
    if (int st = step("KX_DRAW_create_drawing", [&] { return KX_DRAW_create_drawing("SHEET1", &info, &sheet); }))
        return st;
    // The second sheet is there to receive the copied view later. A move to the current drawing is
    // refused, so SHEET1 is the one opened and SHEET2 stays in the background.
    if (int st = step("KX_DRAW_create_drawing", [&] { return KX_DRAW_create_drawing("SHEET2", &info, &other); }))
        return st;
    if (int st = step("KX_DRAW_open_drawing", [&] { return KX_DRAW_open_drawing(sheet); })) return st;
    view_import_record vi;
    KX_DRAW_initialize_view_info(&vi);
    const double at_top[2] = {100, 200}, below[2] = {100, 100}, beside[2] = {220, 100}, away[2] = {300, 200};
    tag top = NULL_TAG, front = NULL_TAG, right = NULL_TAG, aux = NULL_TAG, detail = NULL_TAG, circ = NULL_TAG;
    tag iso = NULL_TAG;
    tag model_top = NULL_TAG, model_iso = NULL_TAG;
    KX_VIEW_ask_tag_of_view_name("TOP", &model_top);
    KX_VIEW_ask_tag_of_view_name("TFR-ISO", &model_iso);
    if (int st = step("KX_DRAW_import_view", [&] { return KX_DRAW_import_view(sheet, model_top, at_top, &vi, &top); }))
        return st;
    // Without a modelling view of this name the step is left out, and the rest of the story does
    // not depend on iso.
    if (model_iso != NULL_TAG) {
        const double corner[2] = {330, 60};
        if (int st = step("KX_DRAW_import_view_nocheck",
                          [&] { return KX_DRAW_import_view_nocheck(sheet, model_iso, corner, &vi, &iso); }))
            return st;
    }
    if (int st = step("KX_DRAW_add_orthographic_view",
                      [&] { return KX_DRAW_add_orthographic_view(sheet, top, 0, below, &front); }))
        return st;
    // The parent here is front, not top, so this step has to follow the one that makes front.
    if (int st = step("KX_DRAW_add_orthographic_view",
                      [&] { return KX_DRAW_add_orthographic_view(sheet, front, 0, beside, &right); }))
        return st;
    const double aux_at[2] = {250, 260};
    if (int st = step("KX_DRAW_add_auxiliary_view",
                      [&] { return KX_DRAW_add_auxiliary_view(sheet, top, hinge, aux_at, &aux); }))
        return st;
    // The corners span 30 by 30 about (100, 200), the place of the hole's centre on the sheet. The
    // hole reaches from 90 to 110 in x, well inside 85 to 115.
    const double c1[2] = {85, 185}, c2[2] = {115, 215};
    if (int st = step("KX_DRAW_add_detail_view",
                      [&] { return KX_DRAW_add_detail_view(sheet, top, c1, c2, 2.0, away, &detail); }))
        return st;
    const double circ_at[2] = {330, 120};
    if (int st = step("KX_DRAW_add_circ_detail_view",
                      [&] { return KX_DRAW_add_circ_detail_view(sheet, top, centre, rim, 1.5, circ_at, &circ); }))
        return st;
    tag got = NULL_TAG;
    if (int st = step("KX_DRAW_ask_current_drawing", [&] { return KX_DRAW_ask_current_drawing(&got); })) return st;
    if (int st = step("KX_DRAW_ask_view_of_drawing", [&] { return KX_DRAW_ask_view_of_drawing(sheet, &got); }))
        return st;
    const double moved[2] = {230, 110};
    if (int st = step("KX_DRAW_move_view", [&] { return KX_DRAW_move_view(right, moved); })) return st;
    tag copy = NULL_TAG;
    // The copy, not right itself, goes to the other sheet, because the scale and angle steps below
    // still need right on this one.
    if (int st = step("KX_DRAW_copy_view", [&] { return KX_DRAW_copy_view(right, &copy); })) return st;
    if (int st = step("KX_DRAW_move_view_to_drawing", [&] { return KX_DRAW_move_view_to_drawing(copy, other); }))
        return st;
    // Display, automatic update and the update of out-of-date views.
    view_display_record d{};
    // The record is read first and only some fields are changed, so the set call hands back the
    // view's present values for all the others.
    if (int st = step("KX_DRAW_ask_view_display", [&] { return KX_DRAW_ask_view_display(front, &d); })) return st;
    d.hidden_line_color = 11, d.view_tolerance = 1e-5, d.uv_hatching = 1, d.interfering_solids = 1;
    if (int st = step("KX_DRAW_set_view_display", [&] { return KX_DRAW_set_view_display(front, &d); })) return st;
    unsigned char flag = 0;
    // Switched on before the edit, so that the model update computes front again by itself while
    // top stays out of date and leaves work for the update steps below.
    if (int st = step("KX_DRAW_set_auto_update", [&] { return KX_DRAW_set_auto_update(front, 1); })) return st;
    if (int st = step("KX_DRAW_ask_auto_update", [&] { return KX_DRAW_ask_auto_update(front, &flag); })) return st;
    if (int st = step("KX_MODL_edit_exp", [] { return KX_MODL_edit_exp("len=120"); })) return st;
    if (int st = step("KX_MODL_update", [] { return KX_MODL_update(); })) return st;
    if (int st = step("KX_DRAW_is_object_out_of_date", [&] { return KX_DRAW_is_object_out_of_date(sheet, &flag); }))
        return st;
    if (int st = step("KX_DRAW_update_one_view", [&] { return KX_DRAW_update_one_view(sheet, top); })) return st;
    if (int st = step("KX_DRAW_upd_out_of_date_views", [&] { return KX_DRAW_upd_out_of_date_views(NULL_TAG); }))
        return st;
    if (int st = step("KX_DRAW_set_suppress_view_updat", [] { return KX_DRAW_set_suppress_view_updat(1); })) return st;
    if (int st = step("KX_DRAW_ask_suppress_view_updat", [&] { return KX_DRAW_ask_suppress_view_updat(&flag); }))
        return st;
    // Switched off again, so that the steps that follow do not run with view updates suppressed.
    if (int st = step("KX_DRAW_set_suppress_view_updat", [] { return KX_DRAW_set_suppress_view_updat(0); })) return st;
    // Scale, angle and rotation plane.
    double scale = 0, angle = 0;
    if (int st = step("KX_DRAW_set_view_parm_scale", [&] { return KX_DRAW_set_view_parm_scale(right, exp); })) return st;
    if (int st = step("KX_DRAW_ask_view_parm_scale", [&] { return KX_DRAW_ask_view_parm_scale(right, &got, &scale); }))
        return st;
    // A fixed scale removes the link to the expression, so the associative scale is set and asked
    // before this step.
    if (int st = step("KX_DRAW_set_view_scale", [&] { return KX_DRAW_set_view_scale(right, 0.75); })) return st;
    if (int st = step("KX_DRAW_ask_view_scale", [&] { return KX_DRAW_ask_view_scale(right, &got, &scale); })) return st;
    // A view that carries section lines refuses an angle. The section below is cut through top, so
    // right is the view turned here.
    if (int st = step("KX_DRAW_set_view_angle", [&] { return KX_DRAW_set_view_angle(right, 30); })) return st;
    if (int st = step("KX_DRAW_ask_view_angle", [&] { return KX_DRAW_ask_view_angle(right, &angle); })) return st;
    if (int st = step("KX_DRAW_set_dmv_rotation_plane",
                      [&] { return KX_DRAW_set_dmv_rotation_plane(aux, NULL_TAG, up); }))
        return st;
    if (int st = step("KX_DRAW_ask_dmv_rotation_plane", [&] { return KX_DRAW_ask_dmv_rotation_plane(aux, &got); }))
        return st;
    if (int st = step("KX_DRAW_remove_dmv_rotation_plane", [&] { return KX_DRAW_remove_dmv_rotation_plane(aux); }))
        return st;
    // Section-view objects (of a simple section cut through the top view at
    // the hole's centre) and silhouettes.
    assoc_position_record cut{};
    cut.assoc_type = KX_DRF_DWG_POS;
    // Given in sheet coordinates: (100, 200) is where the top view shows the hole's centre, and
    // with the cut running along x the section passes through the hole's axis.
    cut.dwg_pos[0] = 100, cut.dwg_pos[1] = 200;
    const double cut_step[3] = {1, 0, 0}, cut_arrow[3] = {0, 1, 0}, cut_at[2] = {300, 100};
    tag section = NULL_TAG;
    if (int st = step("KX_DRAW_create_simple_sxview", [&] {
            return KX_DRAW_create_simple_sxview(sheet, 1.0, cut_step, cut_arrow, top, &cut, cut_at, &section);
        }))
        return st;
    if (int st = step("KX_DRAW_erase_sxview_objects", [&] { return KX_DRAW_erase_sxview_objects(section, 1, &body); }))
        return st;
    int n = 0;
    tag* list = nullptr;
    // Only a section view is accepted here; a plain member view such as front is refused. That is
    // why the section is made first.
    if (int st = step("KX_DRAW_ask_displayed_objects", [&] { return KX_DRAW_ask_displayed_objects(section, &n, &list); }))
        return st;
    // The caller owns the returned array and frees it before the same pointer takes the next list.
    KX_free(list);
    if (int st = step("KX_DRAW_ask_body_sils_in_view",
                      [&] { return KX_DRAW_ask_body_sils_in_view(body, front, &n, &list); }))
        return st;
    KX_free(list);
    if (int st = step("KX_DRAW_ask_face_sils_in_view", [&] { return KX_DRAW_ask_face_sils_in_view(hole, front, &n, &list); }))
        return st;
    // The tag is taken out before the array is freed. With no silhouettes it is NULL_TAG, which
    // the last step refuses, so an empty answer fails the story and does not pass unnoticed.
    const tag sil = n > 0 ? list[0] : NULL_TAG;
    KX_free(list);
    return step("KX_DRAW_ask_face_of_sil", [&] { return KX_DRAW_ask_face_of_sil(sil, &got); });
}

// The check on the number of runs keeps a simulation that ran nothing from passing. The summary is
// printed in either case, and each fault found is reported as a failure of its own.
TEST(MemberViewFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"member views", story, fresh_with_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::printf("%s", faultsim::describe(r).c_str());
    for (const faultsim::Fault& f : r.faults) ADD_FAILURE() << faultsim::describe(f);
}

}  // namespace
