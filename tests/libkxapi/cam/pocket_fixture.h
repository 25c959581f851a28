// The pocketed plate of the tool-path tests: a 64 x 48 x 18 plate with a
// 33 x 26 pocket 12 deep and a 6 mm hole through it beside the pocket; a
// planar mill (a 16 mm tool: one profile of the pocket at one level) with
// the pocket's floor as its boundary and the plate as its part, and a
// drilling operation pecking the hole by 6 with a dwell at the bottom.
// Made in the work part, whose CAM session is open; neither operation is
// generated or placed in a program.
#ifndef TESTS_LIBKXAPI_CAM_POCKET_FIXTURE_H
#define TESTS_LIBKXAPI_CAM_POCKET_FIXTURE_H

#include <cmath>

#include "kx_cambnd.h"
#include "kx_camgeom.h"
#include "kx_param.h"
#include "kxapi.h"

namespace camtest {

struct PocketModel {
    tag body = NULL_TAG;
    tag floor = NULL_TAG;  // the pocket's floor face, at z 6
    tag hole = NULL_TAG;   // the hole's cylindrical face
    tag mill = NULL_TAG;
    tag drill = NULL_TAG;
};

// The 64 x 48 x 18 plate with its 33 x 26 pocket 12 deep and a 6 mm hole
// through it at `hole_at` (its foot, 2 below the plate): the body, the
// pocket's floor face (at z 6) and the hole's face, NULL_TAG where a step
// failed.
inline tag make_pocketed_plate(const double hole_at[3], tag* floor, tag* hole) {
    *floor = *hole = NULL_TAG;
    tag feature = NULL_TAG, body = NULL_TAG;
    double corner[3] = {-20, 5, 0}, pocket_at[3] = {-8, 14, 6}, at[3] = {hole_at[0], hole_at[1], hole_at[2]};
    double up[3] = {0, 0, 1};
    const char* size[3] = {"64", "48", "18"};
    const char* pocket[3] = {"33", "26", "20"};
    KX_MODL_create_block(0, NULL_TAG, corner, size, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    KX_MODL_create_block(2, body, pocket_at, pocket, &feature);
    KX_MODL_create_cylinder(2, body, at, "30", "6", up, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    tag_list* faces = nullptr;
    KX_MODL_ask_body_faces(body, &faces);
    for (tag_list* f = faces; f; f = f->next) {
        int type = 0, sense = 0;
        double point[3], dir[3], box[6], r = 0, r2 = 0;
        if (f->item == NULL_TAG || KX_MODL_ask_face_data(f->item, &type, point, dir, box, &r, &r2, &sense) != 0)
            continue;
        if (type == KX_MODL_FACE_CYLINDER) *hole = f->item;
        if (type == KX_MODL_FACE_PLANE && std::fabs(box[2] - 6) < 1e-9 && std::fabs(box[5] - 6) < 1e-9)
            *floor = f->item;
    }
    KX_MODL_delete_list(&faces);
    return body;
}

// The model, its tags NULL_TAG from the step that failed on.
inline PocketModel make_pocket_model() {
    PocketModel m;
    const double hole_at[3] = {36, 15, -2};
    m.body = make_pocketed_plate(hole_at, &m.floor, &m.hole);
    if (m.floor == NULL_TAG || m.hole == NULL_TAG) return m;
    KX_OPER_create("mill_planar", "PLANAR_MILL", &m.mill);
    KX_PARAM_set_double_value(m.mill, 100, 16);   // diameter
    KX_PARAM_set_double_value(m.mill, 112, 12);   // stepover
    KX_PARAM_set_double_value(m.mill, 111, 20);   // depth per cut
    KX_PARAM_set_double_value(m.mill, 110, 40);   // stepover percent (required)
    KX_PARAM_set_double_value(m.mill, 113, 300);  // cut feed (required)
    KX_PARAM_set_int_value(m.mill, 140, 3);       // a profile
    KX_CAMGEOM_append_items(m.mill, KX_CAM_GEOM_PART, 1, &m.body, nullptr);
    KX_CAMBND_boundary_data_t data{};
    data.material_side = KX_CAMBND_MATERIAL_INSIDE;
    data.tool_position = KX_CAMBND_TOOL_TANGENT;
    KX_CAMBND_append_bnd_from_face(m.mill, KX_CAM_GEOM_PART, m.floor, &data);
    KX_OPER_create("drill", "DRILLING", &m.drill);
    KX_PARAM_set_double_value(m.drill, 100, 6);    // diameter (required)
    KX_PARAM_set_int_value(m.drill, 143, 83);      // peck
    KX_PARAM_set_double_value(m.drill, 146, 6);    // by 6
    KX_PARAM_set_double_value(m.drill, 128, 0.5);  // dwell
    KX_CAMGEOM_append_items(m.drill, KX_CAM_GEOM_HOLES, 1, &m.hole, nullptr);
    return m;
}

}  // namespace camtest

#endif
