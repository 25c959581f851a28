// A 100 x 50 x 20 block (corner at the origin), optionally with through
// holes of radius 10, a second small block beside it and the datum plane
// x = 25, made in a fresh process: the model of the simplify and imprint
// tests and stories.
#ifndef TESTS_LIBKXAPI_MODL_SIMPLIFY_SIMPLIFY_FIXTURE_H
#define TESTS_LIBKXAPI_MODL_SIMPLIFY_SIMPLIFY_FIXTURE_H

#include <cmath>
#include <vector>

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "tests/support/fresh_process.h"

namespace kxtest {

struct SimplifyModel {
    unsigned int part = 0, block = 0;
    tag body = NULL_TAG, other_body = NULL_TAG, datum = NULL_TAG, datum_feature = NULL_TAG;
    std::vector<tag> holes;  // the cylindrical face of each hole
    tag top = NULL_TAG, bottom = NULL_TAG, front = NULL_TAG, back = NULL_TAG, other_top = NULL_TAG;
    tag top_front_edge = NULL_TAG, top_back_edge = NULL_TAG;
};

// The face (edge) of the body whose box has the low and high z given and
// whose box starts at x_lo (NAN: any) and y_lo (NAN: any).
inline tag simplify_find(tag body, bool faces, double z_lo, double z_hi, double x_lo = NAN, double y_lo = NAN,
                         double y_hi = NAN) {
    const int b = host::kernel::entity_of(body);
    for (int e : faces ? host::kernel::faces_of(b) : host::kernel::edges_of(b)) {
        double x[6];
        ZQ_TOPOL_find_box(e, x);
        if (std::abs(x[2] - z_lo) > 1e-6 || std::abs(x[5] - z_hi) > 1e-6) continue;
        if (!std::isnan(x_lo) && std::abs(x[0] - x_lo) > 1e-6) continue;
        if (!std::isnan(y_lo) && std::abs(x[1] - y_lo) > 1e-6) continue;
        if (!std::isnan(y_hi) && std::abs(x[4] - y_hi) > 1e-6) continue;
        return host::kernel::object_of(e);
    }
    return NULL_TAG;
}

inline SimplifyModel make_simplify_model(const char* file, int n_holes) {
    kxtest::fresh_process();
    KX_initialize();
    SimplifyModel m;
    m.part = host::parts::create(file);
    CONTEXT_set_work_part(m.part);
    const char* sizes[] = {"100", "50", "20"};
    const double at[] = {0, 0, 0};
    FEAT_create(m.part, "BLOCK", 3, sizes, 3, at, 0, nullptr, 0, FEAT_SIGN_NEW, &m.block);
    m.body = FREC_ask_body(m.block);
    for (int i = 0; i < n_holes; ++i) {
        const char* c[] = {"20", "40"};
        const double axis[] = {50.0 + 30.0 * i, 20, -10, 0, 0, 1};
        unsigned int hole = 0;
        FEAT_create(m.part, "CYLINDER", 2, c, 6, axis, 0, nullptr, m.body, FEAT_SIGN_SUBTRACT, &hole);
        m.holes.push_back(simplify_find(m.body, true, 0, 20, 40.0 + 30.0 * i));
    }
    const char* small[] = {"10", "10", "5"};
    const double beside[] = {200, 0, 0};
    unsigned int other = 0;
    FEAT_create(m.part, "BLOCK", 3, small, 3, beside, 0, nullptr, 0, FEAT_SIGN_NEW, &other);
    m.other_body = FREC_ask_body(other);
    m.other_top = simplify_find(m.other_body, true, 5, 5);
    m.top = simplify_find(m.body, true, 20, 20);
    m.bottom = simplify_find(m.body, true, 0, 0);
    m.front = simplify_find(m.body, true, 0, 20, 0, 0, 0);
    m.back = simplify_find(m.body, true, 0, 20, 0, 50, 50);
    m.top_front_edge = simplify_find(m.body, false, 20, 20, 0, 0, 0);
    m.top_back_edge = simplify_find(m.body, false, 20, 20, 0, 50, 50);
    const double point[] = {25, 0, 0}, normal[] = {1, 0, 0};
    KX_MODL_create_fixed_dplane(point, normal, &m.datum_feature);
    int n = 0;
    tag* objects = nullptr;
    KX_MODL_ask_feat_object(m.datum_feature, &n, &objects);
    m.datum = n > 0 ? objects[0] : NULL_TAG;
    KX_free(objects);
    return m;
}

inline int simplify_face_count(tag body) {
    return static_cast<int>(host::kernel::faces_of(host::kernel::entity_of(body)).size());
}

inline double simplify_volume(tag body) {
    double p[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(host::kernel::entity_of(body), p);
    return p[ZQ_MP_VOLUME];
}

}  // namespace kxtest

#endif
