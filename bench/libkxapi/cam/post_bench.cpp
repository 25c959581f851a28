// Posting long tool paths through the sample milling post: a path of a
// rapid and 50,000 or 100,000 linear moves (each changing X and Y, so each
// writes a block) posted by a post object of the sample post. Each
// iteration posts the whole path with a post object of its own (making the
// post and building the path are not measured). The cost of a move should
// not grow with the moves before it: the larger path at most 2.2 times the
// smaller.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/shipped_host.h"
#include "host/apps/machining/cam.h"
#include "host/apps/machining/mom_post.h"
#include "host/apps/machining/mom_post_run.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"
#include "kx_core.h"
#include "kx_path.h"
#include "libkxapi/core/kx_session.h"

namespace {

void* post_bench_operation(int moves) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    host::parts::set_work_part(host::parts::create("post.prt"));
    KX_CAM_init_session();
    void* opt = CAM_session_ask_opt(CAM_session_ask_current());
    void* tmpl =
        TAG_ask_pointer_of_tag(OPT_ask_template(opt, "mill_planar", "PLANAR_MILL", OM_ask_class_of_name("OPR_c")));
    void* op = PARAM_create_object(tmpl, "OP");
    linear_motion_record m{};
    m.vector_b[2] = 1;
    m.vector_a[2] = 20;
    m.number1 = 1;  // rapid
    KX_PATH_create_linear_motion(op, &m);
    m.number1 = 2;  // cut
    m.value = 500;
    for (int i = 0; i < moves; ++i) {
        m.vector_a[0] = (i % 1000) * 0.25;
        m.vector_a[1] = (i / 1000) * 0.5 + (i % 2) * 0.125;
        m.vector_a[2] = -1.5;
        KX_PATH_create_linear_motion(op, &m);
    }
    return op;
}

void BM_post_linear_moves(benchmark::State& state) {
    const int moves = static_cast<int>(state.range(0));
    void* op = post_bench_operation(moves);
    const std::string out = "/tmp/kx_post_bench_" + std::to_string(moves) + ".nc";
    for (auto _ : state) {
        state.PauseTiming();
        void* post = MOM_POST_create("MILL_3_AXIS", out.c_str(), MOM_UNITS_MM);
        state.ResumeTiming();
        MOM_POST_run_path(post, op);
        state.PauseTiming();
        MOM_delete(post);
        state.ResumeTiming();
    }
    std::remove(out.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_post_linear_moves)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
