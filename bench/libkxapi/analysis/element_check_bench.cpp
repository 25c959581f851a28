// The element check over meshes of tetrahedra made directly through the
// test-control API (cubes cut into six tetrahedra each, so that making them
// costs little and no mesher is measured): 20 x 20 x 21 cubes, 50,400
// tetrahedra, and 20 x 20 x 42 cubes, 100,800. Each round checks both
// meshes with KX_SF_mc_element_check, the first of the pair changing from
// round to round; the counters are the medians of the processor time of
// each, the element counts and the ratio of the times, large over small
// (goal: at most 2.2 for twice the elements: the check follows the mesh
// element by element, each element found by index).
#include <benchmark/benchmark.h>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/apps/analysis/sf.h"
#include "host/control/analysis.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"

namespace {

struct CheckBenchModel {
    tag small = NULL_TAG, large = NULL_TAG;
};

const CheckBenchModel& check_bench_model() {
    static const CheckBenchModel model = [] {
        kx_reset_session_for_tests();
        bench::reset_host();
        KX_initialize();
        const unsigned int part = host::parts::create("kx_check_bench.prt");
        CONTEXT_set_work_part(part);
        host::analysis::create_master(part, "");
        CheckBenchModel m;
        m.small = host::control::make_mesh(host::control::cube_tetrahedra(20, 20, 21, 5));
        m.large = host::control::make_mesh(host::control::cube_tetrahedra(20, 20, 42, 5));
        return m;
    }();
    return model;
}

int check_bench_elements(tag mesh) {
    int n = 0;
    KX_SF_count_elements(mesh, &n);
    return n;
}

void BM_element_check(benchmark::State& state) {
    const CheckBenchModel& m = check_bench_model();
    bool failed = false;
    auto side = [&](tag mesh) {
        int count = -1;
        const double t0 = bench::cpu_seconds();
        if (KX_SF_mc_element_check(mesh, &count) != 0 || count != 0) failed = true;
        return bench::cpu_seconds() - t0;
    };
    bench::size_rounds(
        state, [&] { return side(m.large); }, [&] { return side(m.small); }, failed,
        "the check failed or counted failures");
    state.counters["small_elements"] = check_bench_elements(m.small);
    state.counters["large_elements"] = check_bench_elements(m.large);
}
BENCHMARK(BM_element_check)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
