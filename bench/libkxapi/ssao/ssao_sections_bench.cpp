// Section-analysis objects: the sections of one 100 x 50 x 20 block
// parallel to x = 0, 10 and 100 of them. Each section is one kernel cut of
// the block's faces, so ten times the sections should take at most about
// twelve times the time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/shipped_host.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"

namespace {

// A fresh host and session, the block and an object on its faces cutting
// parallel to x = 0 at the interval.
tag fresh_object(double interval) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const tag part = host::parts::create("ssao.prt");
    host::parts::set_work_part(part);
    const char* sizes[] = {"100", "50", "20"};
    const double origin[] = {0, 0, 0};
    tag block = NULL_TAG;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block);
    std::vector<tag> faces;
    for (int f : host::kernel::faces_of(host::kernel::entity_of(FREC_ask_body(block))))
        faces.push_back(host::kernel::object_of(f));
    const double o[3] = {0, 0, 0}, n[3] = {1, 0, 0};
    tag plane = NULL_TAG;
    KX_MODL_create_plane(o, n, &plane);
    ssao_parms p{};
    KX_SSAO_init_parms(&p);
    p.faces = faces.data();
    p.n_faces = static_cast<int>(faces.size());
    p.interval = interval;
    tag t = NULL_TAG;
    KX_SSAO_create(&p, &t);
    KX_SSAO_set_plane(t, plane);
    KX_SSAO_set_mode(t, 3);
    return t;
}

void BM_sections_of_a_block(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // n planes strictly inside the 100 long block.
    const double interval = 100.0 / (n + 1);
    for (auto _ : state) {
        state.PauseTiming();
        const tag t = fresh_object(interval);
        state.ResumeTiming();
        if (KX_SSAO_create_sections(t, 0, 100) != 0) state.SkipWithError("sections failed");
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_sections_of_a_block)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
