// Unfolding a formed sheet: a plate with 10 and with 100 bends (a zigzag of
// 30-degree bends 20 apart), made by the kernel's bend step, unfolded from
// its first portion's top face. The unfolding should grow linearly with the
// bends (ten times the bends at most twelve times the time) and cost no
// more than twice the building of the same formed body, timed in the same
// run (counters "build_s" and "unfold_s", processor time per round).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "bench/paired_rounds.h"
#include "host/apps/smd/smdflat.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/store/parts/parts.h"

namespace {

constexpr double kT = 2, kR = 3, kPitch = 20, kAngle = 30;

int face_at(int body, double z, double x1) {
    for (int f : host::kernel::faces_of(body)) {
        double b[6];
        ZQ_TOPOL_find_box(f, b);
        if (std::abs(b[2] - z) < 1e-9 && std::abs(b[5] - z) < 1e-9 && std::abs(b[0]) < 1e-6 &&
            std::abs(b[3] - x1) < 1e-6)
            return f;
    }
    return 0;
}

// The formed plate: bends from the far end back, up and down in turn.
int formed(int bends) {
    const double length = kPitch * (bends + 1);
    const double origin[3] = {0, 0, 0}, size[3] = {length, 50, kT};
    int body = 0;
    ZQ_BODY_make_block(origin, size, &body);
    const double d = (kR + 0.5 * kT) * kAngle * std::numbers::pi / 180;
    for (int i = bends; i >= 1; --i) {
        const double x = kPitch * i;
        const double x1 = i == bends ? length : kPitch * (i + 1) - d / 2;
        const bool up = i % 2 == 1;
        const double numbers[10] = {kR, kAngle, 1, d, x, 0, up ? kT : 0, 0, up ? 1.0 : -1.0, 0};
        ZQ_BODY_sheet_bend(body, face_at(body, up ? kT : 0, x1), numbers);
    }
    return body;
}

unsigned int unfold(int body, int bends) {
    const double d = (kR + 0.5 * kT) * kAngle * std::numbers::pi / 180;
    SMDFLAT_layout_t* layout = nullptr;
    SMDFLAT__initialize_layout(&layout);
    SMDFLAT_load_layout_from_prefs(host::parts::work_part(), layout);
    const double uv[2] = {0, 0};
    SMDFLAT_fill_structure(host::kernel::object_of(face_at(body, kT, kPitch - d / 2)), uv, layout);
    unsigned int flat = 0;
    const int st = SMDFLAT_create_flat_pattern(host::kernel::object_of(body), 0, 0, layout, &flat);
    SMDFLAT__free_layout(layout);
    if (st != 0 || flat == 0) std::fprintf(stderr, "unfolding %d bends failed: %d\n", bends, st);
    return flat;
}

void BM_BuildAndUnfold(benchmark::State& state) {
    const int bends = static_cast<int>(state.range(0));
    std::vector<double> build, flat;
    for (auto _ : state) {
        host::control::reset();
        host::parts::set_work_part(host::parts::create("bench.prt"));
        double t0 = bench::cpu_seconds();
        const int body = formed(bends);
        double t1 = bench::cpu_seconds();
        benchmark::DoNotOptimize(unfold(body, bends));
        double t2 = bench::cpu_seconds();
        build.push_back(t1 - t0);
        flat.push_back(t2 - t1);
    }
    state.counters["build_s"] = bench::median(build);
    state.counters["unfold_s"] = bench::median(flat);
    state.counters["unfold_per_build"] = bench::median(flat) / bench::median(build);
}
BENCHMARK(BM_BuildAndUnfold)->Arg(10)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
