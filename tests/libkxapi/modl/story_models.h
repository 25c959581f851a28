// Pieces of the models the fault-simulation stories of the modelling
// functions build before they run: blocks side by side with their top
// faces, a body's cylindrical face by its radius, a face blend whose
// radius and ranges are constant laws (and the face-blend record by laws
// that the face-blend tests share), and a pocket linked to its face.
// Made without checks: a story's
// set-up runs in every forked run, and the story finds any fault.
#ifndef TESTS_LIBKXAPI_MODL_STORY_MODELS_H
#define TESTS_LIBKXAPI_MODL_STORY_MODELS_H

#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host/apps/modeling/form/form_features.h"
#include "host/apps/modeling/form/form_slots.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "kxapi.h"
#include "tests/support/faultsim.h"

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

// One law of a face-blend record: none, a law record (parameter of
// method 2: no spine) of `method` from `start` to `end`, or a plain
// expression text `start`.
struct BlendLaw {
    enum Use { none, law, text } use = none;
    int method = 0;
    const char* start = "";
    const char* end = "";
};

// A face-blend record between the face sets `first` and `second` whose
// radius type and laws are given: it holds the faces, laws and parameters
// the record points to (so it stays where it is made) and frees the texts
// the preset gave it. A test may change any field before create.
struct LawBlendRecord {
    std::vector<tag> first, second;
    KX_MODL_law laws[3] = {};
    KX_MODL_parm parms[3] = {};
    KX_MODL_parm* of[3] = {};
    face_blend_data d{};
    char* own[2] = {};
    int type = 0;
    std::array<BlendLaw, 3> given_laws{};

    // The record preset and filled now, or (preset_now false: a story
    // makes the preset one of its steps) by preset().
    LawBlendRecord(std::vector<tag> a, std::vector<tag> b, int radius_type, const std::array<BlendLaw, 3>& given,
                   bool preset_now = true)
        : first(std::move(a)), second(std::move(b)), type(radius_type), given_laws(given) {
        if (preset_now) preset();
    }
    // Presets the record and fills in the faces, radius type and laws; the
    // preset's status.
    int preset() {
        for (char*& p : own) KX_free(std::exchange(p, nullptr));
        const int st = faultsim::step("KX_MODL_init_face_blend_data", [&] { return KX_MODL_init_face_blend_data(&d); });
        own[0] = d.tolerance;
        own[1] = d.radius;
        d.faces_1 = first.data();
        d.number_of_faces_1 = static_cast<int>(first.size());
        d.faces_2 = second.data();
        d.number_of_faces_2 = static_cast<int>(second.size());
        d.radius_type = type;
        d.laws = nullptr;
        for (int i = 0; i < 3; ++i) {
            of[i] = nullptr;
            const BlendLaw& g = given_laws[static_cast<std::size_t>(i)];
            if (g.use == BlendLaw::none) continue;
            of[i] = &parms[i];
            d.laws = of;
            if (g.use == BlendLaw::text) {
                parms[i].method = 0;
                std::strcpy(parms[i].u.expression, g.start);
                continue;
            }
            laws[i].method = g.method;
            std::strcpy(laws[i].u.values.start_value, g.start);
            std::strcpy(laws[i].u.values.end_value, g.end);
            parms[i].method = 2;
            parms[i].u.law = &laws[i];
        }
        return st;
    }
    ~LawBlendRecord() {
        for (char* p : own) KX_free(p);
        for (tag* p : results)
            if (p) KX_free(p);
    }
    LawBlendRecord(const LawBlendRecord&) = delete;
    LawBlendRecord& operator=(const LawBlendRecord&) = delete;

    // The blend made; its status. The result sets (of a blend made as
    // faces) are kept in counts and results, and freed with the record.
    int create(tag* feature, const face_blend_limits* limits = nullptr) {
        for (tag*& p : results)
            if (p) KX_free(std::exchange(p, nullptr));
        return KX_MODL_create_face_blend(&d, limits, feature, &counts[0], &results[0], &counts[1], &results[1]);
    }
    int counts[2] = {};
    tag* results[2] = {};
};

// Frees a face-blend record read back: arrays, texts, each law's data,
// the laws.
inline void free_face_blend_record(face_blend_data& d) {
    for (void* p : {static_cast<void*>(d.faces_1), static_cast<void*>(d.faces_2), static_cast<void*>(d.aux_objects),
                    static_cast<void*>(d.curves), static_cast<void*>(d.radius_objects), static_cast<void*>(d.tolerance),
                    static_cast<void*>(d.radius)})
        KX_free(p);
    if (d.laws) {
        for (int i = 0; i < 3; ++i)
            if (d.laws[i]) {
                if (d.laws[i]->method != 0) KX_free(d.laws[i]->u.law);
                KX_free(d.laws[i]);
            }
        KX_free(d.laws);
    }
    std::memset(&d, 0, sizeof d);
}

// A face blend between face `first` and face `second` whose radius (the
// third law of the record) and both ranges are constant laws of the
// values `values`; the blend in *blend.
inline void law_face_blend(tag first, tag second, const char* const values[3], tag* blend) {
    LawBlendRecord r({first}, {second}, 3,
                     {BlendLaw{BlendLaw::law, 0, values[0]}, BlendLaw{BlendLaw::law, 0, values[1]},
                      BlendLaw{BlendLaw::law, 0, values[2]}});
    r.create(blend);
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
