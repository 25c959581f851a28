// Wraps of many separate bodies.
//
// WrapBlocks: KX_MODL_create_wrap_geometry around 10 and around 100
// blocks of 4 x 3 x 2 on a grid 10 apart, grown by 1 (the hull of their
// corners, offset, and the update that follows). The hull's points grow
// with the blocks, its faces hardly at all: ten times the objects should
// take about ten times the time. Each wrap is undone before the next, so
// that the update of one does not follow the others. Counters: ten_s,
// hundred_s, "ratio" hundred over ten (goal: at most 12).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/shipped_host.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_modl_wrap_geom.h"
#include "kx_undo.h"
#include "libkxapi/core/kx_session.h"

namespace {

std::vector<tag> blocks(unsigned int part, int count, double z) {
    std::vector<tag> bodies;
    for (int i = 0; i < count; ++i) {
        const char* sizes[3] = {"4", "3", "2"};
        const double origin[3] = {10.0 * (i % 10), 10.0 * (i / 10), z};
        unsigned int block = 0;
        FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &block);
        bodies.push_back(FREC_ask_body(block));
    }
    return bodies;
}

double wrap_seconds(std::vector<tag>& bodies) {
    KX_UNDO_mark_id_t mark = 0;
    KX_UNDO_set_mark(1, "bench", &mark);
    char add[] = "1", split[] = "0";
    wrap_geometry_data d{0, 0, add, split, static_cast<int>(bodies.size()), bodies.data(), 0, nullptr};
    tag feature = NULL_TAG;
    const auto start = std::chrono::steady_clock::now();
    KX_MODL_create_wrap_geometry(&d, &feature);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    KX_UNDO_undo_to_mark(mark, nullptr);
    return took.count();
}

void WrapBlocks(benchmark::State& state) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const unsigned int part = host::parts::create("bench_wrap.prt");
    CONTEXT_set_work_part(part);
    std::vector<tag> ten = blocks(part, 10, 500);
    std::vector<tag> hundred = blocks(part, 100, 0);
    double ten_s = 0, hundred_s = 0;
    for (auto _ : state) {
        ten_s += wrap_seconds(ten);
        hundred_s += wrap_seconds(hundred);
    }
    state.counters["ten_s"] = ten_s / static_cast<double>(state.iterations());
    state.counters["hundred_s"] = hundred_s / static_cast<double>(state.iterations());
    state.counters["ratio"] = hundred_s / ten_s;
    KX_terminate();
}
BENCHMARK(WrapBlocks)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
