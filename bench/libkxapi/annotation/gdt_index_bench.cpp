// Face indices of tolerance features: the features of a face and the face
// of an index, asked one face at a time on a part whose blocks' faces each
// carry a tolerance feature (1 000 and 10 000 indexed faces). The time per
// lookup should stay flat: ten times the faces, about the same time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/shipped_host.h"
#include "host/apps/tolerancing/tolerance_features.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/links.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "libkxapi/core/kx_session.h"

namespace {

// A part of blocks (6 faces each) with a tolerance feature on each face:
// `faces` indexed faces in all, answered in index order.
std::vector<tag> indexed_part(int faces) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const tag part = host::parts::create("indices.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    TOL_FEAT_ensure_initialized(part);
    std::vector<tag> out;
    const double size[3] = {4, 3, 2};
    for (int b = 0; static_cast<int>(out.size()) < faces; ++b) {
        const double origin[3] = {5.0 * b, 0, 0};
        int solid = 0;
        ZQ_BODY_make_block(origin, size, &solid);
        unsigned int body = 0;
        int made = 0;
        es7008_(&solid, &body, &made);
        for (int f : host::kernel::faces_of(solid)) {
            if (static_cast<int>(out.size()) == faces) break;
            unsigned int face = host::kernel::object_of(f);
            int wall = TOL_FEAT_WALL_ONE;
            TOL_FEAT_data_t data{};
            data.faces = {1, &face, &wall};
            TOL_FEAT_create_feature(part, &data);
            out.push_back(face);
        }
    }
    return out;
}

void BM_features_of_face(benchmark::State& state) {
    const std::vector<tag> faces = indexed_part(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        int n = 0;
        tag* features = nullptr;
        KX_GDT_ask_features_of_face(faces[i], &n, &features);
        KX_free(features);
        benchmark::DoNotOptimize(n);
        i = (i + 7919) % faces.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_features_of_face)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_face_from_index(benchmark::State& state) {
    const std::vector<tag> faces = indexed_part(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        tag face = NULL_TAG;
        KX_GDT_ask_face_from_index(static_cast<int>(i) + 1, &face);
        benchmark::DoNotOptimize(face);
        i = (i + 7919) % faces.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_face_from_index)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
