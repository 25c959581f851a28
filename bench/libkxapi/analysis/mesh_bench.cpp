// Tetrahedral meshes of the 100 x 50 x 20 block in a Tessaly part, made
// with the host's tetrahedral mesher through KX_SF_create_tet_mesh: at an
// element size giving about 10,000 elements and at half of it, about
// 80,000. Each round meshes the block at both sizes, the first of the pair
// changing from round to round, and takes each mesh back afterwards (an
// undo to a mark, not measured); the counters are the medians of the
// processor time of each size, the element counts and the ratio of the
// times, large over small (goal: at most 12 for 8 times the elements).
//
// The lookups: node and element lookups by id (KX_SF_locate_node_by_id,
// KX_SF_locate_element_by_id) of 20,000 ids spread over each mesh, the
// larger and the smaller; the ratio of their times, larger over smaller,
// should stay about 1 (a lookup by id does not grow with the mesh).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"

namespace {

constexpr double kSmallSize = 6.3;   // about 10,000 tetrahedra in the block
constexpr double kLargeSize = 3.15;  // half the size: about 8 times as many
constexpr int kLookups = 20000;

struct MeshBenchModel {
    tag part = NULL_TAG;
    tag block = NULL_TAG;
    tag small = NULL_TAG, large = NULL_TAG;  // the kept meshes (recipes), for the lookups
};

tag tessaly_block(tag part) {
    tag found = NULL_TAG;
    for (int b : host::kernel::bodies()) {
        const host::objects::Object* o = host::objects::find(host::kernel::object_of(b));
        if (o && o->alive && o->part == part) found = host::kernel::object_of(b);
    }
    return found;
}

// The master with its block and its Tessaly part (the work part), made
// once; the two meshes kept for the lookups.
const MeshBenchModel& mesh_bench_model() {
    static const MeshBenchModel model = [] {
        kx_reset_session_for_tests();
        bench::reset_host();
        KX_initialize();
        MeshBenchModel m;
        tag master = NULL_TAG, feature = NULL_TAG;
        KX_PART_new("/tmp/kx_mesh_bench_master.prt", KX_PART_METRIC, &master);
        double corner[3] = {0, 0, 0};
        const char* edges[3] = {"100", "50", "20"};
        KX_MODL_create_block(0, NULL_TAG, corner, edges, &feature);
        KX_SF_create_tessaly("kx_mesh_bench_tess", &m.part);
        m.block = tessaly_block(m.part);
        KX_SF_create_tet_mesh(1, &m.block, KX_SF_tet_parms_t{kSmallSize, 4, 0}, &m.small);
        KX_SF_create_tet_mesh(1, &m.block, KX_SF_tet_parms_t{kLargeSize, 4, 0}, &m.large);
        return m;
    }();
    return model;
}

int count_elements(tag mesh) {
    int n = 0;
    KX_SF_count_elements(mesh, &n);
    return n;
}

void BM_tet_mesh_block(benchmark::State& state) {
    const MeshBenchModel& m = mesh_bench_model();
    bool failed = false;
    auto side = [&](double size) {
        KX_UNDO_mark_id_t mark = 0;
        KX_UNDO_set_mark(1, "mesh bench", &mark);
        tag recipe = NULL_TAG;
        const double t0 = bench::cpu_seconds();
        if (KX_SF_create_tet_mesh(1, &m.block, KX_SF_tet_parms_t{size, 4, 0}, &recipe) != 0) failed = true;
        const double seconds = bench::cpu_seconds() - t0;
        KX_UNDO_undo_to_mark(mark, "mesh bench");
        KX_UNDO_delete_mark(mark, "mesh bench");
        return seconds;
    };
    bench::size_rounds(
        state, [&] { return side(kLargeSize); }, [&] { return side(kSmallSize); }, failed, "the mesher failed");
    state.counters["small_elements"] = count_elements(m.small);
    state.counters["large_elements"] = count_elements(m.large);
}
BENCHMARK(BM_tet_mesh_block)->Unit(benchmark::kMillisecond)->Iterations(5);

// kLookups ids spread evenly over 1..count.
std::vector<int> spread_ids(int count) {
    std::vector<int> ids(kLookups);
    for (int i = 0; i < kLookups; ++i)
        ids[i] = 1 + static_cast<int>((static_cast<long long>(i) * 7919) % (count > 0 ? count : 1));
    return ids;
}

void lookup_rounds(benchmark::State& state, int (*count)(tag), int (*lookup)(tag, int, const int*, tag*, int*)) {
    const MeshBenchModel& m = mesh_bench_model();
    const std::vector<int> small_ids = spread_ids(count(m.small)), large_ids = spread_ids(count(m.large));
    std::vector<tag> out(kLookups);
    bool failed = false;
    auto side = [&](tag mesh, const std::vector<int>& ids) {
        int found = 0;
        const double t0 = bench::cpu_seconds();
        if (lookup(mesh, kLookups, ids.data(), out.data(), &found) != 0 || found != kLookups) failed = true;
        return bench::cpu_seconds() - t0;
    };
    bench::size_rounds(
        state, [&] { return side(m.large, large_ids); }, [&] { return side(m.small, small_ids); }, failed,
        "a lookup failed");
}

int count_nodes(tag mesh) {
    int n = 0;
    KX_SF_count_nodes(mesh, &n);
    return n;
}

void BM_node_lookup_by_id(benchmark::State& state) { lookup_rounds(state, count_nodes, KX_SF_locate_node_by_id); }
BENCHMARK(BM_node_lookup_by_id)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_element_lookup_by_id(benchmark::State& state) {
    lookup_rounds(state, count_elements, KX_SF_locate_element_by_id);
}
BENCHMARK(BM_element_lookup_by_id)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
