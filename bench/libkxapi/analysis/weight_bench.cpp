// Mass properties of an assembly: two assemblies, of 250 and of 1,000
// bodies (each five component parts of distinct small blocks, placed once
// each), made once. BM_weight_establish establishes each assembly's part
// values at accuracy 0.999 (every body measured again by the kernel's
// adaptive integration: option 0), the larger and the smaller in
// alternation; the counters are the medians of each side's processor time
// and their ratio, large over small (goal: at most 4.5 for 4 times the
// bodies). BM_weight_ask asks the values kept (KX_WEIGHT_ask_props of the
// part) 200 times per side: the ratio should stay about 1 (asking does not
// grow with the assembly).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"

namespace {

constexpr int kSmallBodies = 250;
constexpr int kLargeBodies = 1000;
constexpr int kComponents = 5;
constexpr int kAsks = 200;

struct WeightBenchModel {
    tag small = NULL_TAG;
    tag large = NULL_TAG;
};

// An assembly of `bodies` blocks in kComponents component parts.
tag weight_bench_assembly(const std::string& name, int bodies) {
    tag assembly = NULL_TAG;
    KX_PART_new(("/tmp/kx_weight_bench_" + name + ".prt").c_str(), KX_PART_METRIC, &assembly);
    for (int c = 0; c < kComponents; ++c) {
        const std::string file = "/tmp/kx_weight_bench_" + name + "_" + std::to_string(c) + ".prt";
        tag component = NULL_TAG;
        KX_PART_new(file.c_str(), KX_PART_METRIC, &component);
        for (int b = 0; b < bodies / kComponents; ++b) {
            double corner[3] = {12.0 * b, 0, 0};
            const char* edges[3] = {"10", "6", "4"};
            tag feature = NULL_TAG;
            KX_MODL_create_block1(0, corner, edges, &feature);
        }
        KX_PART_save();
        KX_PART_set_display_part(assembly);
        const double origin[3] = {0, 20.0 * c, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag instance = NULL_TAG;
        load_status status{};
        KX_ASSEM_add_part_to_assembly(assembly, file.c_str(), "", nullptr, origin, axes, 0, &instance, &status);
        KX_free_string_array(status.n_parts, status.file_names);
        KX_free(status.statuses);
    }
    return assembly;
}

const WeightBenchModel& weight_bench_model() {
    static const WeightBenchModel model = [] {
        kx_reset_session_for_tests();
        bench::reset_host();
        KX_initialize();
        WeightBenchModel m;
        m.small = weight_bench_assembly("small", kSmallBodies);
        m.large = weight_bench_assembly("large", kLargeBodies);
        return m;
    }();
    return model;
}

void BM_weight_establish(benchmark::State& state) {
    const WeightBenchModel& m = weight_bench_model();
    bool failed = false;
    auto side = [&](tag assembly, int bodies) {
        KX_WEIGHT_props_record r{};
        const double t0 = bench::cpu_seconds();
        if (KX_WEIGHT_estab_part_props(assembly, 0.999, 0, KX_WEIGHT_UNITS_KG_MM, &r, nullptr) != 0) failed = true;
        const double seconds = bench::cpu_seconds() - t0;
        if (std::abs(r.volume[0] - 240.0 * bodies) > 1e-6 * bodies) failed = true;
        return seconds;
    };
    bench::size_rounds(
        state, [&] { return side(m.large, kLargeBodies); }, [&] { return side(m.small, kSmallBodies); }, failed,
        "establishing failed or measured wrongly");
    state.counters["goal_ratio"] = 4.5;
}
BENCHMARK(BM_weight_establish)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_weight_ask(benchmark::State& state) {
    const WeightBenchModel& m = weight_bench_model();
    KX_WEIGHT_props_record r{};
    // The values kept to ask for.
    KX_WEIGHT_estab_part_props(m.small, 0.999, 0, KX_WEIGHT_UNITS_KG_MM, &r, nullptr);
    KX_WEIGHT_estab_part_props(m.large, 0.999, 0, KX_WEIGHT_UNITS_KG_MM, &r, nullptr);
    bool failed = false;
    auto side = [&](tag assembly) {
        const double t0 = bench::cpu_seconds();
        for (int i = 0; i < kAsks; ++i)
            if (KX_WEIGHT_ask_props(assembly, KX_WEIGHT_UNITS_LB_IN, &r) != 0 || r.cache_state != 1) failed = true;
        return bench::cpu_seconds() - t0;
    };
    bench::size_rounds(
        state, [&] { return side(m.large); }, [&] { return side(m.small); }, failed, "asking failed");
}
BENCHMARK(BM_weight_ask)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
