// A clearance run over a grid of bodies.
//
// N cubes of 10 mm in a grid 20 mm apart (one part, list type "all
// bodies"); ten of them moved 12 mm along X so that each overlaps its
// neighbour by 2 mm: twenty bodies interfere, ten hard pairs. Run/N times
// KX_CLEAR_do_clearance_analysis. Counters: pairs (all pairs of the list),
// judged (the pairs whose boxes meet, which the kernel judges),
// interferences, seconds_per_body. Goal: the time grows with the judged
// pairs, not with all pairs: four times the bodies cost at most six times
// as much.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/shipped_host.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kx_clear.h"
#include "kx_core.h"
#include "libkxapi/core/kx_session.h"

namespace {

tag grid(int n) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const tag part = host::parts::create("clearance_grid.prt");
    CONTEXT_set_work_part(part);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    int moved = 0;
    for (int k = 0; k < n; ++k) {
        const int i = k % side, j = k / side;
        // Every other cell of the first rows, until ten are moved.
        const bool move = moved < 10 && j % 2 == 0 && i % 2 == 0 && i + 1 < side && k + 1 < n;
        moved += move ? 1 : 0;
        const double at[3] = {20.0 * i + (move ? 12.0 : 0.0), 20.0 * j, 0}, size[3] = {10, 10, 10};
        int body = 0;
        ZQ_BODY_make_block(at, size, &body);
        unsigned int object = 0;
        int status = 0;
        es7008_(&body, &object, &status);
    }
    tag ds = NULL_TAG;
    KX_CLEAR_create_dataset(part, "GRID", &ds);
    return ds;
}

void Run(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const tag ds = grid(n);
    KX_CLEAR_results r{};
    for (auto _ : state) {
        KX_CLEAR_do_clearance_analysis(ds);
        state.PauseTiming();
        KX_CLEAR_ask_results(ds, &r);
        state.ResumeTiming();
    }
    state.counters["pairs"] = r.words[1];
    state.counters["judged"] = r.words[4];
    state.counters["interferences"] = r.words[6];
    state.counters["seconds_per_body"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(Run)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
