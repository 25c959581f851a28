// Annotations on one drawing: building them, cycling them, and evaluating
// every position again after one length edit of the holed block. Each
// should grow linearly with the number of annotations (compare 2 500 and
// 10 000: four times the annotations, about four times the time; the
// update's hidden lines are a constant share).
#include <benchmark/benchmark.h>

#include "bench/shipped_host.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_exp.h"
#include "kx_obj.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"

namespace {

namespace ha = host::annotation;

struct Drawing {
    tag part = NULL_TAG, front = NULL_TAG, bottom = NULL_TAG;
};

// The 100 x 50 x 20 block holed through, its length "len", with its top
// view at scale 0.5 and the front view below.
Drawing holed_block_drawing() {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    Drawing d;
    d.part = host::parts::create("annotations.prt");
    host::parts::set_display_part(d.part);
    host::parts::set_work_part(d.part);
    host::drawing::modelling_layout(d.part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(d.part, h);
    d.front = h.front;
    d.bottom = kxtest::straight_edge(h.body, {0, 0, 0}, {100, 0, 0});
    return d;
}

// A dimension on the two ends of the bottom edge in the front view, with
// an arrow on each.
void add_annotations(const Drawing& d, int count) {
    ha::AnnotationSpec spec;
    spec.type = 26, spec.subtype = 1;
    spec.views = {d.front};
    spec.assocs = {{d.bottom, d.front, 6, 0}, {d.bottom, d.front, 6, 100}};
    ha::ArrowSpec a;
    a.on = 1;
    ha::ArrowSpec b = a;
    b.on = 2;
    spec.arrows = {a, b};
    for (int i = 0; i < count; ++i) ha::build(spec);
}

void BM_build_annotations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const Drawing d = holed_block_drawing();
        state.ResumeTiming();
        add_annotations(d, n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_build_annotations)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_cycle_annotations(benchmark::State& state) {
    const Drawing d = holed_block_drawing();
    add_annotations(d, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int seen = 0;
        tag t = NULL_TAG;
        do {
            KX_OBJ_cycle_objs_in_part(d.part, 26, &t);
            ++seen;
        } while (t != NULL_TAG);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_cycle_annotations)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// One length edit, the model's update and the views' update, which
// evaluates every association again; the lengths alternate.
void BM_reevaluate_after_edit(benchmark::State& state) {
    const Drawing d = holed_block_drawing();
    add_annotations(d, static_cast<int>(state.range(0)));
    bool longer = true;
    for (auto _ : state) {
        KX_MODL_edit_exp(longer ? "len=120" : "len=100");
        KX_MODL_update();
        KX_DRAW_upd_out_of_date_views(NULL_TAG);
        longer = !longer;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_reevaluate_after_edit)->Arg(0)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
