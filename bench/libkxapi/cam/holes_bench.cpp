// The generators on a plate full of holes: a 12 mm plate with a grid of
// 8 mm holes through it, 14 mm apart, 250 holes (25 x 10) and 500 holes
// (25 x 20); each hole is one cylindrical face, so the plate has 256 and
// 506 faces (the counter "faces"). A drilling operation takes the holes'
// cylindrical faces as its hole geometry; a planar mill (a 4 mm tool
// following the periphery) a boundary from the plate's top face, whose
// holes are its islands. Each iteration generates the operation's whole
// path through KX_PARAM_generate (the path it replaces included). Making
// the plate (a boolean per hole) is not measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/shipped_host.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"
#include "kx_cambnd.h"
#include "kx_camgeom.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_face_data.h"
#include "kx_oper.h"
#include "kx_param.h"
#include "libkxapi/core/kx_session.h"

namespace {

constexpr int kColumns = 25;
constexpr double kPitch = 14, kMargin = 10, kThickness = 12;

// The plate of a session of its own: its top face and the faces of its
// holes.
struct HolePlate {
    tag top = NULL_TAG;
    std::vector<tag> hole_faces;
    int faces = 0;
};

HolePlate hole_plate(int holes) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    host::parts::set_work_part(host::parts::create("holes.prt"));
    KX_CAM_init_session();
    const int rows = holes / kColumns;
    const std::string x = std::to_string(2 * kMargin + (kColumns - 1) * kPitch);
    const std::string y = std::to_string(2 * kMargin + (rows - 1) * kPitch);
    const std::string z = std::to_string(kThickness);
    double corner[3] = {0, 0, 0};
    const char* size[3] = {x.c_str(), y.c_str(), z.c_str()};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, size, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    double up[3] = {0, 0, 1};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            double at[3] = {kMargin + c * kPitch, kMargin + r * kPitch, -1};
            KX_MODL_create_cylinder(2, body, at, "14", "8", up, &feature);
        }
    KX_MODL_ask_feat_body(feature, &body);
    HolePlate p;
    tag_list* faces = nullptr;
    KX_MODL_ask_body_faces(body, &faces);
    for (tag_list* f = faces; f; f = f->next) {
        int type = 0, sense = 0;
        double point[3], dir[3], box[6], radius = 0, radius2 = 0;
        if (f->item == NULL_TAG ||
            KX_MODL_ask_face_data(f->item, &type, point, dir, box, &radius, &radius2, &sense) != 0)
            continue;
        ++p.faces;
        if (type == KX_MODL_FACE_CYLINDER) p.hole_faces.push_back(f->item);
        if (type == KX_MODL_FACE_PLANE && std::abs(box[2] - kThickness) < 1e-9 && std::abs(box[5] - kThickness) < 1e-9)
            p.top = f->item;
    }
    KX_MODL_delete_list(&faces);
    return p;
}

// Generates the operation once per iteration; a failure ends the run with
// its code.
void generate_each_iteration(benchmark::State& state, tag op) {
    for (auto _ : state) {
        logical generated = 0;
        if (const int st = KX_PARAM_generate(op, &generated); st != 0 || !generated) {
            state.SkipWithError(("KX_PARAM_generate answers " + std::to_string(st)).c_str());
            break;
        }
    }
}

void BM_drill_holes(benchmark::State& state) {
    const HolePlate p = hole_plate(static_cast<int>(state.range(0)));
    tag op = NULL_TAG;
    KX_OPER_create("drill", "DRILLING", &op);
    KX_PARAM_set_double_value(op, 100, 8);  // the tool's diameter
    std::vector<tag> faces = p.hole_faces;
    if (KX_CAMGEOM_append_items(op, KX_CAM_GEOM_HOLES, static_cast<int>(faces.size()), faces.data(), nullptr) != 0) {
        state.SkipWithError("the holes are not taken");
        return;
    }
    generate_each_iteration(state, op);
    state.counters["faces"] = p.faces;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_drill_holes)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_planar_mill_islands(benchmark::State& state) {
    const HolePlate p = hole_plate(static_cast<int>(state.range(0)));
    tag op = NULL_TAG;
    KX_OPER_create("mill_planar", "PLANAR_MILL", &op);
    // A 4 mm tool between holes 14 mm apart, following the periphery.
    KX_PARAM_set_double_value(op, 100, 4);    // diameter
    KX_PARAM_set_double_value(op, 112, 2.5);  // stepover
    KX_PARAM_set_double_value(op, 110, 60);   // stepover percent
    KX_PARAM_set_double_value(op, 111, 5);    // depth per cut
    KX_PARAM_set_double_value(op, 113, 300);  // cut feed
    KX_PARAM_set_int_value(op, 140, 1);       // follow periphery
    KX_CAMBND_boundary_data_t data{};
    data.material_side = KX_CAMBND_MATERIAL_INSIDE;
    data.plane_type = KX_CAMBND_PLANE_OWN;
    data.tool_position = KX_CAMBND_TOOL_TANGENT;
    if (KX_CAMBND_append_bnd_from_face(op, KX_CAM_GEOM_PART, p.top, &data) != 0) {
        state.SkipWithError("the top face is not taken");
        return;
    }
    generate_each_iteration(state, op);
    state.counters["faces"] = p.faces;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_planar_mill_islands)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
