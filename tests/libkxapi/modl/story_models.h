// Pieces of the models the fault-simulation stories of the modelling
// functions build before they run: blocks side by side with their top
// faces, a body's cylindrical face by its radius, a face blend whose
// radius and ranges are constant laws, and a pocket linked to its face.
// Made without checks: a story's
// set-up runs in every forked run, and the story finds any fault.
#ifndef TESTS_LIBKXAPI_MODL_STORY_MODELS_H
#define TESTS_LIBKXAPI_MODL_STORY_MODELS_H

#include <cmath>
#include <cstring>
#include <utility>

#include "host/apps/modeling/form/form_features.h"
#include "host/apps/modeling/form/form_slots.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "kxapi.h"

namespace kxtest {

// A 100 x 50 x 20 block of its own in `part` at x = 200 i; its body and
// top face.
inline std::pair<tag, tag> block_at(unsigned int part, int i) {
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {200.0 * i, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block);
    const tag body = FREC_ask_body(block);
    tag top = NULL_TAG;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) top = host::kernel::object_of(f);
    }
    return {body, top};
}

// The cylindrical face of radius r of the body.
inline tag cylinder_of(tag body, double r) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_CYLINDER && std::fabs(r1 - r) < 1e-9) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

// A face blend between face `first` and face `second` whose radius (the
// third law of the record) and both ranges are constant laws of the
// values `values`; the blend in *blend.
inline void law_face_blend(tag first, tag second, const char* const values[3], tag* blend) {
    tag firsts[1] = {first}, seconds[1] = {second};
    face_blend_data d{};
    KX_MODL_init_face_blend_data(&d);
    char* own_tolerance = d.tolerance;
    char* own_radius = d.radius;
    d.faces_1 = firsts;
    d.number_of_faces_1 = 1;
    d.faces_2 = seconds;
    d.number_of_faces_2 = 1;
    d.radius_type = 3;
    KX_MODL_law laws[3] = {};
    KX_MODL_parm parms[3] = {};
    KX_MODL_parm* of[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(laws[i].u.values.start_value, values[i]);
        parms[i].method = 2;
        parms[i].u.law = &laws[i];
        of[i] = &parms[i];
    }
    d.laws = of;
    int n1 = 0, n2 = 0;
    tag *r1 = nullptr, *r2 = nullptr;
    KX_MODL_create_face_blend(&d, nullptr, blend, &n1, &r1, &n2, &r2);
    KX_free(r1);
    KX_free(r2);
    KX_free(own_tolerance);
    KX_free(own_radius);
}

// A rectangular pocket `length` long, 20 wide and `pocket_depth` deep
// (texts of expressions or numbers) down into face `top` at (50, 25, 20),
// made through the host's form features with its face linked.
inline void linked_rect_pocket(tag top, const char* length) {
    int list = 0;
    KI_crlist(KI_LIST_FEATURES, &list);
    CM_ptcmtgli(list, 0, 1, FREF_ask_fref_of_face(top));
    CM_misc_set_link_fref_list(list);
    const char* at[] = {"50", "25", "20"};
    const char* down[] = {"0", "0", "-1"};
    const char* x[] = {"1", "0", "0"};
    const char* parms[] = {length, "20", "pocket_depth", "0", "0", "0"};
    int status = 0;
    ui_create_rect_pocket(at, down, x, parms, &status);
    CM_misc_set_link_fref_list(0);
    KI_free_list(list);
}

}  // namespace kxtest

#endif
