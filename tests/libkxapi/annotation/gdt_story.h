// What the tolerancing fault-simulation stories make afresh before each
// run: a process with an open session, a part with the 100 x 50 x 20 block
// (holed through, diameter 20 at (50, 25), when asked), its faces found by
// their geometry, and tolerance features made by the host.
#ifndef TESTS_LIBKXAPI_ANNOTATION_GDT_STORY_H
#define TESTS_LIBKXAPI_ANNOTATION_GDT_STORY_H

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "tests/support/fresh_process.h"

namespace gdt_story {

// A fresh process, the session open, a new part `name` (display and work
// part) with the block (its length the expression "len"), holed when
// `holed`; the block's feature in *block when given. Answers the part.
inline tag block_part(const char* name, bool holed, unsigned int* block = nullptr) {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create(name);
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    unsigned int len = 0, made = 0, cylinder = 0;
    EXP_create_exp(part, "len=100", &len);
    const char* sizes[] = {"len", "50", "20"};
    const double origin[] = {0, 0, 0};
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &made);
    if (holed) {
        const char* hole_sizes[] = {"20", "22"};
        const double axis[] = {50, 25, -1, 0, 0, 1};
        FEAT_create(part, "CYLINDER", 2, hole_sizes, 6, axis, 0, nullptr, FREC_ask_body(made), FEAT_SIGN_SUBTRACT,
                    &cylinder);
    }
    if (block) *block = made;
    return part;
}

inline int body_of(unsigned int block) { return host::kernel::entity_of(FREC_ask_body(block)); }

// The planar face of the body whose outward normal runs along the axis (0
// x, 1 y, 2 z) in the direction of `sense` (+1 or -1), and, when `at` is a
// number, whose plane lies at that coordinate on the axis.
inline tag plane(int body, int axis, double sense, double at = std::numeric_limits<double>::quiet_NaN()) {
    for (int f : host::kernel::faces_of(body)) {
        int type = 0, s = 1;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &s);
        if (type != 4001 || d[axis] * s * sense <= 0.5) continue;
        if (std::isnan(at) || std::abs(p[axis] - at) < 1e-9) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

// The cylindrical face of the body with the radius.
inline tag cylinder(int body, double radius) {
    for (int f : host::kernel::faces_of(body)) {
        int type = 0, s = 1;
        double p[3], d[3], r = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &s);
        if (type == 4002 && std::abs(r - radius) < 1e-9) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

// A tolerance feature of the part on the faces (all in the first wall).
inline tag feature(tag part, std::initializer_list<tag> on, int type = 0, int pattern = 0,
                   const char* text = nullptr) {
    std::vector<unsigned int> faces(on);
    std::vector<int> walls(faces.size(), TOL_FEAT_WALL_ONE);
    TOL_FEAT_data_t data{};
    data.faces = {static_cast<int>(faces.size()), faces.data(), walls.data()};
    data.feature_type = type;
    data.pattern_type = pattern;
    data.description.first = const_cast<char*>(text);
    return TOL_FEAT_create_feature(part, &data);
}

// A tolerance feature on the face with a datum identifier of the label.
inline tag datum_feature(tag part, tag face, const char* label) {
    const tag made = feature(part, {face});
    TOL_FEAT_datum_data_t datum{};
    datum.kind = TOL_DATUM_IDENTIFIER;
    datum.label = const_cast<char*>(label);
    TOL_FEAT_add_datum(made, &datum);
    return made;
}

// A size tolerance of the feature: plus `upper`, minus `lower` (both in
// millimetres, two places, no expressions) in the limits format.
inline void set_size_tolerance(tag feature, double upper, double lower) {
    TOL_FEAT_size_tolerance_t size{};
    size.size_value_type = 1;
    size.display_kind = 4;
    size.upper.no_expression = size.lower.no_expression = 1;
    size.upper.mm = {0, upper, 2};
    size.lower.mm = {0, lower, 2};
    size.tol_format = 4;
    TOL_FEAT_set_size_tolerance(feature, &size, nullptr);
}

// Releases a size record handed out by the library: its keyword list, then
// the record.
inline void drop_size_record(KX_GDT_size_tolerance* record) {
    if (!record) return;
    if (record->keywords) {
        KX_GDT_free(KX_GDT_MODIFIERS_RECORD, record->keywords);
        KX_free(record->keywords);
    }
    KX_free(record);
}

}  // namespace gdt_story

#endif
