// Horizontal dimensions on one drawing between neighbouring points of a
// grid of model points shown in the drawing's top view (scale 0.5): rows
// of k + 1 points 7.5 apart, k dimensions a row, k rows; N = k * k
// dimensions, N = 2 500 and 10 000.
//   - create: the N dimensions (four times the dimensions should take
//     about four times as long);
//   - cycle: every dimension of the part, one after the other, its value
//     read (linear as well);
//   - update: one point moved and the model updated: the two dimensions on
//     it measure again, the others are not looked at, so the time should
//     not grow with N.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/shipped_host.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_obj.h"
#include "libkxapi/core/kx_session.h"

namespace {

namespace ha = host::annotation;

constexpr double kSpacing = 7.5;

struct Grid {
    tag part = NULL_TAG, view = NULL_TAG;
    int k = 0;
    std::vector<tag> points;  // row after row, k + 1 a row
    tag at(int row, int column) const { return points[static_cast<std::size_t>(row * (k + 1) + column)]; }
};

// A part with the grid's points and a drawing with the top view.
Grid grid_of(int k) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    Grid g;
    g.k = k;
    g.part = host::parts::create("dimensions.prt");
    host::parts::set_display_part(g.part);
    host::parts::set_work_part(g.part);
    host::drawing::modelling_layout(g.part);
    for (int r = 0; r < k; ++r)
        for (int c = 0; c <= k; ++c) {
            double p[3] = {c * kSpacing, r * kSpacing, 0};
            tag t = NULL_TAG;
            KX_CURVE_create_point(p, &t);
            g.points.push_back(t);
        }
    drawing_info_record info{};
    info.size_state = 0, info.size.size_code = 4, info.drawing_scale = 1, info.units = 1, info.projection_angle = 1;
    tag sheet = NULL_TAG;
    KX_DRAW_create_drawing("SHEET1", &info, &sheet);
    KX_DRAW_open_drawing(sheet);
    view_import_record v;
    KX_DRAW_initialize_view_info(&v);
    v.view_scale = 0.5;
    const double at[2] = {300, 200};
    KX_DRAW_import_view(sheet, VIEW_ask_tag_of_view_name(g.part, "TOP"), at, &v, &g.view);
    return g;
}

// The dimension between the point at (row, column) and its right-hand
// neighbour, its text above the row.
tag dimension_between(const Grid& g, int row, int column) {
    const annotation_assoc a{g.at(row, column), g.view, 1, 1, NULL_TAG, {0, 0}};
    const annotation_assoc b{g.at(row, column + 1), g.view, 1, 1, NULL_TAG, {0, 0}};
    const dimension_text text{nullptr, 0, nullptr};
    const double origin[3] = {300 + (column + 0.5) * kSpacing / 2, 200 + row * kSpacing / 2 + 1, 0};
    tag d = NULL_TAG;
    KX_DRF_create_horizontal_dim(&a, &b, &text, origin, &d);
    return d;
}

void make_dimensions(const Grid& g) {
    for (int r = 0; r < g.k; ++r)
        for (int c = 0; c < g.k; ++c) benchmark::DoNotOptimize(dimension_between(g, r, c));
}

int k_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_dimensions_create(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const Grid g = grid_of(k_of(state));
        state.ResumeTiming();
        make_dimensions(g);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_dimensions_create)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_dimensions_cycle(benchmark::State& state) {
    const Grid g = grid_of(k_of(state));
    make_dimensions(g);
    for (auto _ : state) {
        double sum = 0;
        int n = 0;
        for (tag t = NULL_TAG; KX_OBJ_cycle_objs_in_part(g.part, 26, &t) == 0 && t != NULL_TAG; ++n)
            sum += ha::dimension(t).value;
        benchmark::DoNotOptimize(sum);
        if (n != g.k * g.k) state.SkipWithError("a dimension was not made");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_dimensions_cycle)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The same grid and edit with the dimensions (range 1: 1) and without
// them (0): the difference is what the dimensions add to the update.
void BM_dimensions_update_after_one_point_moves(benchmark::State& state) {
    const Grid g = grid_of(k_of(state));
    const bool with_dimensions = state.range(1) != 0;
    if (with_dimensions) make_dimensions(g);
    // The point in the middle of the grid, moved along x to and fro.
    const int row = g.k / 2, column = g.k / 2;
    const tag point = g.at(row, column);
    bool out = false;
    for (auto _ : state) {
        out = !out;
        double p[3] = {column * kSpacing + (out ? 1.25 : 0), row * kSpacing, 0};
        KX_CURVE_edit_point_data(point, p);
        KX_MODL_update();
    }
    if (with_dimensions) {
        const tag left = dimension_between(g, row, column - 1);
        const double expected = kSpacing + (out ? 1.25 : 0);
        if (std::abs(ha::dimension(left).value - expected) > 1e-9) state.SkipWithError("the dimension did not follow");
    }
}
BENCHMARK(BM_dimensions_update_after_one_point_moves)
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
