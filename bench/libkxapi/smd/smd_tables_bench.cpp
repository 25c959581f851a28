// Bend sequences: inserting n steps of two bends each into a forming table
// and reading every step back. The cost per step must not grow with the
// table: 1 000 steps should take at most about ten times what 100 take.
#include <benchmark/benchmark.h>

#include "bench/shipped_host.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/smd/kx_smd_module.h"

namespace {

// A fresh host and session, a 100 x 50 x 2 plate and its empty forming
// table.
tag fresh_table() {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    kx::smd::set_module_flag(1);
    const tag part = host::parts::create("bends.prt");
    host::parts::set_work_part(part);
    const char* sizes[] = {"100", "50", "2"};
    const double origin[] = {0, 0, 0};
    tag block = NULL_TAG;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block);
    tag table = NULL_TAG;
    KX_SMD_create_form_tbl(FREC_ask_body(block), &table);
    return table;
}

void BM_insert_and_read_bend_sequences(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const tag table = fresh_table();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            smd_bend_record a{0, 1, 2 * i, 0, i, 1}, b{0, -1, 2 * i + 1, 0, i, 1};
            smd_bend_record* bends[2] = {&a, &b};
            if (KX_SMD_create_bend_sequence(table, i, bends, 2) != 0) state.SkipWithError("insert failed");
        }
        for (int i = 0; i < n; ++i) {
            smd_bend_seq_record** r = nullptr;
            int count = 0;
            if (KX_SMD_ask_bend_seq_rec_data(table, i, &r, &count) != 0 || count != 2) state.SkipWithError("read failed");
            for (int k = 0; k < count; ++k) KX_free(r[k]);
            KX_free(r);
        }
        smd_bend_seq_record** all = nullptr;
        int count = 0;
        KX_SMD_ask_bend_seq_tbl_data(table, &all, &count);
        for (int k = 0; k < count; ++k) KX_free(all[k]);
        KX_free(all);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_insert_and_read_bend_sequences)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
