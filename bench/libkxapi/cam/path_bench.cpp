// A user routine building a long tool path: every builder sets an undo mark
// of its own, so each event is output as a step of its own. The cost of an
// event should not grow with the events before it (the undo copies of the
// path): compare 2,000, 20,000 and 60,000 events.
#include <benchmark/benchmark.h>

#include "bench/shipped_host.h"
#include "host/apps/machining/cam.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"
#include "kx_core.h"
#include "kx_path.h"
#include "libkxapi/core/kx_session.h"

namespace {

void BM_path_of_texts(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        kx_reset_session_for_tests();
        bench::reset_host();
        KX_initialize();
        host::parts::set_work_part(host::parts::create("path.prt"));
        KX_CAM_init_session();
        void* opt = CAM_session_ask_opt(CAM_session_ask_current());
        void* tmpl =
            TAG_ask_pointer_of_tag(OPT_ask_template(opt, "mill_planar", "PLANAR_MILL", OM_ask_class_of_name("OPR_c")));
        void* op = PARAM_create_object(tmpl, "OP");
        state.ResumeTiming();
        for (int i = 0; i < events; ++i) KX_PATH_create_text(op, "PASS");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_path_of_texts)->Arg(2000)->Arg(20000)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace
