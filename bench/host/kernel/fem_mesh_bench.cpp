// The tetrahedral mesher on a 100 x 50 x 20 block at two element sizes
// that give about 10,000 and 80,000 tetrahedra: 8 times the elements should
// take at most 12 times as long (the mesher grows a little faster than its
// element count). The argument is the element size in hundredths; counters:
// tetrahedra, nodes and the processor seconds of one mesh (the median of
// the rounds). TetBlockScaling meshes both sizes and reports the ratios of
// elements and of time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/mesh/fem_mesh.h"
#include "host/store/parts/parts.h"

namespace {

// Sizes found by trial for about 10,000 and 80,000 tetrahedra.
constexpr double kCoarse = 6.4, kFine = 3.0;

int bench_block() {
    bench::reset_host();
    CONTEXT_set_work_part(host::parts::create("bench.prt"));
    const double origin[3] = {0, 0, 0}, size[3] = {100, 50, 20};
    int body = 0;
    ZQ_BODY_make_block(origin, size, &body);
    return body;
}

struct Timed {
    double seconds = 0;
    std::size_t elements = 0, nodes = 0;
};

Timed mesh_block(int body, double size, int rounds) {
    std::vector<double> times;
    Timed out;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = bench::cpu_seconds();
        const host::kernel::fem::Mesh m = host::kernel::fem::mesh_tetrahedra({body, size, false, {}});
        times.push_back(bench::cpu_seconds() - t0);
        out.elements = m.elements.size();
        out.nodes = m.nodes.size();
    }
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
    out.seconds = times[times.size() / 2];
    return out;
}

void TetBlock(benchmark::State& state) {
    const double size = static_cast<double>(state.range(0)) / 100;
    Timed t;
    for (auto _ : state) {
        const int body = bench_block();
        mesh_block(body, 10, 1);  // the mesher's library loaded and warm
        t = mesh_block(body, size, 3);
    }
    state.counters["tetrahedra"] = static_cast<double>(t.elements);
    state.counters["nodes"] = static_cast<double>(t.nodes);
    state.counters["seconds"] = t.seconds;
    bench::reset_host();
}
BENCHMARK(TetBlock)
    ->Arg(static_cast<int>(kCoarse * 100))
    ->Arg(static_cast<int>(kFine * 100))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void TetBlockScaling(benchmark::State& state) {
    Timed coarse, fine;
    for (auto _ : state) {
        const int body = bench_block();
        mesh_block(body, 10, 1);
        coarse = mesh_block(body, kCoarse, 3);
        fine = mesh_block(body, kFine, 3);
    }
    state.counters["coarse_tetrahedra"] = static_cast<double>(coarse.elements);
    state.counters["fine_tetrahedra"] = static_cast<double>(fine.elements);
    state.counters["element_ratio"] = static_cast<double>(fine.elements) / static_cast<double>(coarse.elements);
    state.counters["time_ratio"] = fine.seconds / coarse.seconds;
    bench::reset_host();
}
BENCHMARK(TetBlockScaling)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
