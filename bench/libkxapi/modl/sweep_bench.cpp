// One extrusion over many disjoint squares.
//
// Extrusion/N: one KX_MODL_create_extrusion (sign 0) over N disjoint
// squares of four lines each (10 x 10, 20 apart, in rows of 50), in a fresh
// part: it makes N features, one per square. Counter "us_per_feature"
// (processor time of the call divided by N, median of the rounds); the goal
// is that the cost per feature at N = 1,000 stays within 1.5 times that at
// N = 100.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_modl_cre_sweep.h"
#include "libkxapi/core/kx_session.h"

namespace {

constexpr int kRounds = 3;

using bench::cpu_seconds;
using bench::median;

// N squares extruded in one call: the seconds the call took, or a negative
// value when it failed or made another number of features.
double extrusion(int n) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const unsigned int part = host::parts::create("bench.prt");
    CONTEXT_set_work_part(part);
    std::vector<tag> curves;
    for (int i = 0; i < n; ++i) {
        const double x = 20.0 * (i % 50), y = 20.0 * (i / 50);
        const double corners[5][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
        for (int k = 0; k < 4; ++k) {
            double ends[6] = {corners[k][0], corners[k][1], 0, corners[k + 1][0], corners[k + 1][1], 0};
            unsigned int line = 0;
            ES_create_line_in_part(part, ends, &line);
            curves.push_back(line);
        }
    }
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("5")};
    char* offsets[2] = {const_cast<char*>("0"), const_cast<char*>("0")};
    double region[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag* features = nullptr;
    int count = 0;
    const double t0 = cpu_seconds();
    const int st = KX_MODL_create_extrusion(curves.data(), static_cast<int>(curves.size()), nullptr,
                                            const_cast<char*>("0"), limits, offsets, region, 0, 1, z, 0, &features,
                                            &count);
    const double t = cpu_seconds() - t0;
    KX_free(features);
    return st == 0 && count == n ? t : -1;
}

void Extrusion(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int r = 0; r < kRounds; ++r) {
            const double t = extrusion(n);
            if (t < 0) {
                state.SkipWithError("the extrusion failed");
                return;
            }
            times.push_back(t);
        }
    }
    state.counters["us_per_feature"] = median(times) * 1e6 / n;
}

BENCHMARK(Extrusion)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
