// Walking a large assembly.
//
// An assembly of N/100 subassemblies of 100 instances each (N components of
// three small parts, each a block), made with the host's routines and
// saved, then:
//   Load/N:      reopening it from its files (the top part, every
//                subassembly and leaf part, and the occurrence tree);
//   Traverse/N:  walking every part occurrence from the root with
//                KX_ASSEM_ask_part_occ_children and asking each its
//                transform (KX_ASSEM_ask_transform_of_occ);
//   FindByName/N: KX_ASSEM_ask_instance_of_name of every instance.
// Counters: seconds_per_component, bytes_per_occurrence
// (heap held by the tree over its part occurrences, Load only),
// occurrences. Goal: ten times the components cost at most twelve times as
// much; a lookup by name costs the same at both sizes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/libkxapi/assem/big_assembly.h"
#include "host/control/control.h"
#include "kx_assem.h"

namespace {

using namespace big_assembly;

std::size_t walk(tag occ) {
    double t[16];
    KX_ASSEM_ask_transform_of_occ(occ, t);
    benchmark::DoNotOptimize(t[3]);
    tag* kids = nullptr;
    const int n = KX_ASSEM_ask_part_occ_children(occ, &kids);
    std::size_t count = 1;
    for (int k = 0; k < n; ++k) count += walk(kids[k]);
    KX_free(kids);
    return count;
}

void Load(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dir dir;
    const std::string top = build(dir.path, n);
    double bytes = 0;
    std::size_t occs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh();
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        const Opened o = reopen(top);
        state.PauseTiming();
        occs = walk(o.root);
        bytes = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(occs);
        state.ResumeTiming();
    }
    state.counters["bytes_per_occurrence"] = bytes;
    state.counters["occurrences"] = static_cast<double>(occs);
    state.counters["seconds_per_component"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void Traverse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dir dir;
    const Opened o = reopen(build(dir.path, n));
    std::size_t occs = 0;
    for (auto _ : state) occs = walk(o.root);
    state.counters["occurrences"] = static_cast<double>(occs);
    state.counters["seconds_per_component"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void FindByName(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dir dir;
    const Opened o = reopen(build(dir.path, n));
    std::vector<tag> subs;
    for (tag i = KX_ASSEM_cycle_inst_of_part(o.top, NULL_TAG); i != NULL_TAG; i = KX_ASSEM_cycle_inst_of_part(o.top, i))
        subs.push_back(KX_ASSEM_ask_child_of_instance(i));
    std::vector<std::string> names;
    for (int i = 0; i < kPerSub; ++i) names.push_back("c" + std::to_string(i));
    for (auto _ : state)
        for (tag sub : subs)
            for (const std::string& name : names) benchmark::DoNotOptimize(KX_ASSEM_ask_instance_of_name(sub, name.c_str()));
    state.counters["seconds_per_component"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Traverse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
