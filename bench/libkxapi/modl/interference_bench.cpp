// Interference of one target with many tools.
//
// Interference/10 and /100: KX_MODL_check_interference of a 1000 x 100 x
// 20 block against 10 or 100 small blocks along it (every third crossing
// it, every third touching its side, the rest apart). Counters: per_tool_s
// (the time of one call over the tools), tools. Goal: ten times the tools
// take at most twelve times the time (compare the two rows' times).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/shipped_host.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_modl_int.h"
#include "libkxapi/core/kx_session.h"

namespace {

tag block(double x, double y, double z, double dx, double dy, double dz) {
    const double at[] = {x, y, z}, size[] = {dx, dy, dz};
    int b = 0;
    ZQ_BODY_make_block(at, size, &b);
    return host::kernel::object_of(b);
}

void Interference(benchmark::State& state) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    CONTEXT_set_work_part(host::parts::create("bench.prt"));
    const int n = static_cast<int>(state.range(0));
    const tag target = block(0, 0, 0, 1000, 100, 20);
    std::vector<tag> tools;
    for (int i = 0; i < n; ++i) {
        const double x = 1000.0 * i / n;
        const double y = i % 3 == 0 ? 90 : i % 3 == 1 ? 100 : 150;  // across, touching, apart
        tools.push_back(block(x, y, 5, 1000.0 / n / 2, 5, 5));
    }
    std::vector<int> results(tools.size());
    for (auto _ : state) {
        if (KX_MODL_check_interference(target, n, tools.data(), results.data()) != 0)
            state.SkipWithError("interference failed");
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["tools"] = n;
    state.counters["per_tool_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(Interference)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
