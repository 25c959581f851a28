// Solver decks and the built-in solver on the bar 200 x 20 x 20 (E
// 200,000, nu 0.3, its end held, 10 MPa on the other end) cut into bricks
// of six tetrahedra each: about 10,000 tetrahedra (40 x 6 x 7 bricks) and
// 8 times as many (80 x 12 x 14). Each round handles both sizes, the first
// of the pair changing from round to round; the counters are the medians
// of the processor time of each size and their ratio, large over small.
//
// Deck writing (ANSYS and NASTRAN): goal at most 9 for 8 times the
// elements. Solving (the deck model's stiffness, factor, stresses and the
// result file): reported, without a goal (a sparse factor grows faster
// than the element count).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/paired_rounds.h"
#include "host/apps/analysis/sf_deck.h"
#include "host/base/services/error.h"
#include "tests/host/apps/analysis/deck_box.h"

namespace {

using host::analysis::DeckModel;

DeckModel solve_bench_bar(int nx, int ny, int nz) {
    DeckModel m;
    m.job = "bench_bar";
    deck_box::mesh_box(m, {200, 20, 20, nx, ny, nz, false});
    m.materials.push_back({1, 200000, 0.3, 7.85e-9, 0.05});
    m.cases.push_back({1, "Tension"});
    for (const auto& n : m.nodes) {
        if (n.x[0] != 0) continue;
        host::analysis::DeckConstraint c{1, n.id, 1u, {}};
        if (n.x[1] == 0 && n.x[2] == 0) c.fixed |= 6u;
        if (n.x[1] == 20 && n.x[2] == 0) c.fixed |= 4u;
        m.constraints.push_back(c);
    }
    deck_box::load_end_face(m, 200, 10, 1);
    return m;
}

const DeckModel& solve_bench_small() {
    static const DeckModel m = solve_bench_bar(40, 6, 7);
    return m;
}
const DeckModel& solve_bench_large() {
    static const DeckModel m = solve_bench_bar(80, 12, 14);
    return m;
}

void deck_rounds(benchmark::State& state, host::analysis::DeckFormat format) {
    bool failed = false;
    auto side = [&](const DeckModel& m) {
        const double t0 = bench::cpu_seconds();
        std::string text;
        if (host::caught([&] { text = host::analysis::write_deck(m, format); }) != 0 || text.empty()) failed = true;
        return bench::cpu_seconds() - t0;
    };
    bench::size_rounds(
        state, [&] { return side(solve_bench_large()); }, [&] { return side(solve_bench_small()); }, failed,
        "the deck writer failed");
    state.counters["small_elements"] = static_cast<double>(solve_bench_small().elements.size());
    state.counters["large_elements"] = static_cast<double>(solve_bench_large().elements.size());
}

void BM_write_ansys_deck(benchmark::State& state) { deck_rounds(state, host::analysis::DeckFormat::ansys); }
BENCHMARK(BM_write_ansys_deck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_write_nastran_deck(benchmark::State& state) { deck_rounds(state, host::analysis::DeckFormat::nastran); }
BENCHMARK(BM_write_nastran_deck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_solve_bar(benchmark::State& state) {
    bool failed = false;
    const std::string file = "/tmp/kx_solve_bench.res";
    auto side = [&](const DeckModel& m) {
        const double t0 = bench::cpu_seconds();
        bool solved = false;
        if (host::caught([&] { solved = host::analysis::solve_deck_model(m, file).solved; }) != 0 || !solved)
            failed = true;
        return bench::cpu_seconds() - t0;
    };
    bench::size_rounds(
        state, [&] { return side(solve_bench_large()); }, [&] { return side(solve_bench_small()); }, failed,
        "the solve failed");
    std::remove(file.c_str());
    state.counters["small_elements"] = static_cast<double>(solve_bench_small().elements.size());
    state.counters["large_elements"] = static_cast<double>(solve_bench_large().elements.size());
}
BENCHMARK(BM_solve_bar)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
