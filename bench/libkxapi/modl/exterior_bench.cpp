// Exterior identification by rays at scale.
//
// ExteriorRays: the rays of KX_MODL_identify_exterior_using_rays (mode 0,
// resolution 1) over one block of 40 x 25 x 15 and over ten such blocks in
// a row along X, 60 apart, each with a 5 x 5 x 5 void. The rays along X
// pass every box of the row; the search stops at the nearest body, so ten
// times the bodies should take about ten times the time. Counters: one_s,
// ten_s, "ratio" ten over one (goal: at most 12).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/shipped_host.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_linked_exterior.h"
#include "libkxapi/core/kx_session.h"

namespace {

std::vector<tag> blocks(unsigned int part, int count, double y) {
    std::vector<tag> bodies;
    for (int i = 0; i < count; ++i) {
        const char* sizes[3] = {"40", "25", "15"};
        const double origin[3] = {60.0 * i, y, 0};
        unsigned int block = 0;
        FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
        const tag body = FREC_ask_body(block);
        const char* cube[3] = {"5", "5", "5"};
        const double inner[3] = {60.0 * i + 10, y + 10, 5};
        unsigned int hole = 0;
        FEAT_create(part, "BLOCK", 3, cube, 3, inner, 0, nullptr, body, FEAT_SIGN_SUBTRACT, &hole);
        bodies.push_back(body);
    }
    return bodies;
}

double identify_seconds(std::vector<tag>& bodies) {
    int n = 0;
    tag* faces = nullptr;
    int* index = nullptr;
    const auto start = std::chrono::steady_clock::now();
    KX_MODL_identify_exterior_using_rays(static_cast<int>(bodies.size()), bodies.data(), nullptr, nullptr, 1.0, 0, &n,
                                         &faces, &index);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    KX_free(faces);
    KX_free(index);
    return took.count();
}

void ExteriorRays(benchmark::State& state) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const unsigned int part = host::parts::create("bench_exterior.prt");
    CONTEXT_set_work_part(part);
    // The single block stands apart from the row.
    std::vector<tag> one = blocks(part, 1, 200);
    std::vector<tag> ten = blocks(part, 10, 0);
    double one_s = 0, ten_s = 0;
    for (auto _ : state) {
        one_s += identify_seconds(one);
        ten_s += identify_seconds(ten);
    }
    state.counters["one_s"] = one_s / static_cast<double>(state.iterations());
    state.counters["ten_s"] = ten_s / static_cast<double>(state.iterations());
    state.counters["ratio"] = ten_s / one_s;
    KX_terminate();
}
BENCHMARK(ExteriorRays)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
