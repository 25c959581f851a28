// One extrusion over many disjoint squares.
//
// Extrusion/N: one KX_MODL_create_extrusion (sign 0) over N disjoint
// squares of four lines each (10 x 10, 20 apart, in rows of 50), in a fresh
// part: it makes N features, one per square. Counter "us_per_feature"
// (processor time of the call divided by N, median of the rounds); the goal
// is that the cost per feature at N = 1,000 stays within 1.5 times that at
// N = 100.
//
// MultiProfile: KX_MODL_create_extrusion2 (sign 0) over 100 and over 1,000
// disjoint squares of four lines each (10 x 10, 20 apart, in rows of 50,
// the lines handed over in an order that interleaves the squares), each in
// a fresh part: it sorts them into outlines and makes one feature per
// square. The two sizes alternate round after round (the first changing
// from round to round) so that both meet the same load of the machine.
// Counters: "ms_100" and "ms_1000" (processor time of the call, median of
// the rounds) and "ratio" (the second over the first); the goal is that
// ten times the outlines take at most twelve times the time.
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

constexpr int kRounds = 3;              // Extrusion
constexpr int kMultiProfileRounds = 5;  // MultiProfile

using bench::cpu_seconds;
using bench::median;

// N squares of four lines each (10 x 10, 20 apart, in rows of 50) in a
// fresh part, square after square; interleaved: every square's first side,
// then every second side, and so on.
std::vector<tag> squares_in_fresh_part(int n, bool interleaved) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const unsigned int part = host::parts::create("bench.prt");
    CONTEXT_set_work_part(part);
    std::vector<tag> sides[4];
    std::vector<tag> curves;
    for (int i = 0; i < n; ++i) {
        const double x = 20.0 * (i % 50), y = 20.0 * (i / 50);
        const double corners[5][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
        for (int k = 0; k < 4; ++k) {
            double ends[6] = {corners[k][0], corners[k][1], 0, corners[k + 1][0], corners[k + 1][1], 0};
            unsigned int line = 0;
            ES_create_line_in_part(part, ends, &line);
            (interleaved ? sides[k] : curves).push_back(line);
        }
    }
    if (interleaved)
        for (const auto& s : sides) curves.insert(curves.end(), s.begin(), s.end());
    return curves;
}

// N squares extruded in one call: the seconds the call took, or a negative
// value when it failed or made another number of features.
double extrusion(int n) {
    std::vector<tag> curves = squares_in_fresh_part(n, false);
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

// The same with the multi-profile form over interleaved lines.
double extrusion2(int n) {
    std::vector<tag> curves = squares_in_fresh_part(n, true);
    char* limits[2] = {const_cast<char*>("0"), const_cast<char*>("5")};
    double region[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    tag* features = nullptr;
    int count = 0;
    const double t0 = cpu_seconds();
    const int st = KX_MODL_create_extrusion2(curves.data(), static_cast<int>(curves.size()), nullptr,
                                             const_cast<char*>("0"), limits, nullptr, region, 0, 1, z, 0, &features,
                                             &count);
    const double t = cpu_seconds() - t0;
    KX_free(features);
    return st == 0 && count == n ? t : -1;
}

void MultiProfile(benchmark::State& state) {
    bench::Paired p;  // ours: 1,000 squares; occ: 100 squares
    bool failed = false;
    const auto timed = [&](int n) {
        const double t = extrusion2(n);
        failed = failed || t < 0;
        return t;
    };
    for (auto _ : state)
        bench::alternate(p, kMultiProfileRounds, [&] { return timed(1000); }, [&] { return timed(100); });
    if (failed) {
        state.SkipWithError("the extrusion failed");
        return;
    }
    state.counters["ms_1000"] = 1e3 * p.ours_median();
    state.counters["ms_100"] = 1e3 * p.occ_median();
    state.counters["ratio"] = p.ratio();
    state.counters["rounds"] = static_cast<double>(p.ours.size());
    state.counters["load"] = bench::load_average();
}

BENCHMARK(MultiProfile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
