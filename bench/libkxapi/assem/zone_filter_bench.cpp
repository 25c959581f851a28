// A filter and a box-zone test over every component of a large assembly.
//
// The assembly of the navigation benchmark (N components, N = 1,000 and
// 10,000, reopened from its files); in the top part a filter
// "volume > 250 && name(\"C1*\")" and a box zone over the first
// subassembly's first components.
//   Filter/N: KX_FLTR_evaluate_filter on every component's part occurrence;
//   Zone/N:   KX_FLTR_is_obj_intsct_zone (distance 2) on every one.
// Counters: seconds_per_component, picked (occurrences the test answers
// true for), compiles (the filter's compilations over the whole run: 1,
// when the compiled form is kept).
// Goal: linear (ten times the components cost at most twelve times as
// much), the filter compiled once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/libkxapi/assem/big_assembly.h"
#include "host/apps/zones/filters.h"
#include "kx_assem.h"
#include "kx_fltr.h"

namespace {

using namespace big_assembly;

// The part occurrences without children under occ.
void components(tag occ, std::vector<tag>& out) {
    tag* kids = nullptr;
    const int n = KX_ASSEM_ask_part_occ_children(occ, &kids);
    if (n == 0) out.push_back(occ);
    for (int k = 0; k < n; ++k) components(kids[k], out);
    KX_free(kids);
}

struct Model {
    Dir dir;
    Opened opened;
    std::vector<tag> occurrences;
    explicit Model(int n) : opened(reopen(build(dir.path, n))) { components(opened.root, occurrences); }
};

void set_counters(benchmark::State& state, std::size_t n, int picked) {
    state.counters["picked"] = picked;
    state.counters["seconds_per_component"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Filter(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)));
    tag filter = NULL_TAG;
    if (KX_FLTR_create_filter(m.opened.top, "volume > 250 && name(\"C1*\")", "big and C1", &filter) != 0)
        state.SkipWithError("the filter was not made");
    const int before = FILTER_ask_compile_count();
    int picked = 0;
    for (auto _ : state) {
        picked = 0;
        for (tag occ : m.occurrences) {
            logical yes = 0;
            KX_FLTR_evaluate_filter(occ, filter, &yes);
            picked += yes ? 1 : 0;
        }
    }
    set_counters(state, m.occurrences.size(), picked);
    state.counters["compiles"] = FILTER_ask_compile_count() - before;
}

void Zone(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)));
    const double c1[3] = {-20, -5, -5}, c2[3] = {0, 60, 10};
    tag zone = NULL_TAG;
    if (KX_FLTR_create_box_zone(m.opened.top, "NEAR", c1, c2, nullptr, &zone) != 0)
        state.SkipWithError("the zone was not made");
    int picked = 0;
    for (auto _ : state) {
        picked = 0;
        for (tag occ : m.occurrences) {
            logical yes = 0;
            KX_FLTR_is_obj_intsct_zone(2.0, zone, occ, &yes);
            picked += yes ? 1 : 0;
        }
    }
    set_counters(state, m.occurrences.size(), picked);
}

BENCHMARK(Filter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Zone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
