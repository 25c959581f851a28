// A filter and a box-zone test over every component of a large assembly.
//
// The assembly of the navigation benchmark (N components, N = 1,000 and
// 10,000, reopened from its files); in the top part a filter
// "volume > 250 && name(\"C1*\")" and a box zone over the first
// subassembly's first components.
//   Filter/N: KX_FLTR_evaluate_filter on every component's part occurrence;
//   Zone/N:   KX_FLTR_is_obj_intsct_zone (distance 2) on every one.
// The first pass over a freshly opened assembly makes the occurrences of
// the components' bodies, which the later passes find: it is timed on its
// own (first_pass_per_component), so that the loop's figure
// (seconds_per_component) is the steady pass and not the first one spread
// over a number of iterations that itself shrinks as N grows. Times are
// processor time of the process (the machine is shared).
// Counters: seconds_per_component, first_pass_per_component, picked
// (occurrences the test answers true for), compiles (the filter's
// compilations over the whole run: 1, when the compiled form is kept), load.
// Goal: linear (ten times the components cost at most twelve times as
// much, in either pass), the filter compiled once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/libkxapi/assem/big_assembly.h"
#include "bench/paired_rounds.h"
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

// The test on every component: the occurrences it answers true for.
template <class Test>
int pass(const Model& m, Test&& test) {
    int picked = 0;
    for (tag occ : m.occurrences) picked += test(occ) ? 1 : 0;
    return picked;
}

// Times the first pass, then the loop of steady passes.
template <class Test>
void run_passes(benchmark::State& state, const Model& m, Test&& test) {
    const double t0 = bench::cpu_seconds();
    int picked = pass(m, test);
    const double first = bench::cpu_seconds() - t0;
    for (auto _ : state) picked = pass(m, test);
    const auto n = static_cast<double>(m.occurrences.size());
    state.counters["picked"] = picked;
    state.counters["first_pass_per_component"] = first / n;
    state.counters["seconds_per_component"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["load"] = bench::load_average();
}

void Filter(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)));
    tag filter = NULL_TAG;
    if (KX_FLTR_create_filter(m.opened.top, "volume > 250 && name(\"C1*\")", "big and C1", &filter) != 0)
        state.SkipWithError("the filter was not made");
    const int before = FILTER_ask_compile_count();
    run_passes(state, m, [&](tag occ) {
        logical yes = 0;
        KX_FLTR_evaluate_filter(occ, filter, &yes);
        return yes != 0;
    });
    state.counters["compiles"] = FILTER_ask_compile_count() - before;
}

void Zone(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)));
    const double c1[3] = {-20, -5, -5}, c2[3] = {0, 60, 10};
    tag zone = NULL_TAG;
    if (KX_FLTR_create_box_zone(m.opened.top, "NEAR", c1, c2, nullptr, &zone) != 0)
        state.SkipWithError("the zone was not made");
    run_passes(state, m, [&](tag occ) {
        logical yes = 0;
        KX_FLTR_is_obj_intsct_zone(2.0, zone, occ, &yes);
        return yes != 0;
    });
}

BENCHMARK(Filter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Zone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
