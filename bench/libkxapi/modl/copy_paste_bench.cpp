// Copy and paste of features, and the candidate expressions of a
// user-defined feature definition.
//
// Candidates/N: a block whose length names the last of a chain of N named
// expressions (each naming the one before); the time to collect the
// candidates of the block (counter per_exp_us: microseconds per expression
// of the chain, flat when the collection is linear in the chain).
//
// Paste/200: 200 holes of one plate pasted onto a second plate with
// KX_MODL_paste_features, against the same copy by the host's
// FREC_copy_features called directly with the same map, each on a fresh
// part; the two sides alternate over three rounds. Counters: paste_s and
// copy_s (processor-time medians) and "ratio" the export's median over the
// host copy's (goal: within 1.2).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/apps/modeling/copy/feature_copy.h"
#include "host/apps/modeling/udf/udf_defs.h"
#include "host/base/services/memory.h"
#include "host/base/services/sets.h"
#include "host/control/control.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_modl_copy.h"
#include "kx_modl_cre_feat.h"
#include "libkxapi/core/kx_session.h"

namespace {

using bench::cpu_seconds;

unsigned int fresh_part() {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    const unsigned int part = host::parts::create("bench.prt");
    CONTEXT_set_work_part(part);
    return part;
}

unsigned int plate(unsigned int part, double x) {
    const char* sizes[] = {"500", "500", "10"};
    const double origin[] = {x, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block);
    return FREC_ask_body(block);
}

tag top_face(unsigned int body) {
    for (int f : host::kernel::faces_of(host::kernel::entity_of(body))) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        if (type == ZQ_SURF_PLANE && d[2] * sense > 0.999) return host::kernel::object_of(f);
    }
    return NULL_TAG;
}

void Candidates(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const unsigned int part = fresh_part();
    unsigned int exp = 0;
    host::expr::create(part, "chain0", "1", &exp);
    for (int i = 1; i < n; ++i)
        host::expr::create(part, "chain" + std::to_string(i), "chain" + std::to_string(i - 1) + "+1", &exp);
    const std::string last = "chain" + std::to_string(n - 1);
    const char* sizes[] = {last.c_str(), "50", "20"};
    const double origin[] = {0, 0, 0};
    unsigned int block = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, 0, &block);
    double seconds = 0;
    int found = 0;
    for (auto _ : state) {
        const int set = OM_create_set();
        const double t0 = cpu_seconds();
        UDFS_ask_candidate_exps(&block, 1, nullptr, 0, set);
        seconds += cpu_seconds() - t0;
        unsigned int* objects = nullptr;
        OM_flatten_set(set, &found, &objects);
        SM_free(objects);
        OM_delete_set(set);
    }
    if (found < n) state.SkipWithError("the chain was not collected whole");
    state.counters["per_exp_us"] = 1e6 * seconds / static_cast<double>(state.iterations()) / n;
}
BENCHMARK(Candidates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One side of the paste comparison on a fresh part: N holes on a plate,
// then the seconds of copying them onto a second plate, by the export or by
// the host's copy with the same map (-1 when anything failed).
double paste_round(int n, bool through_export) {
    const unsigned int part = fresh_part();
    const unsigned int a = plate(part, 0), b = plate(part, 600);
    const tag top_a = top_face(a), top_b = top_face(b);
    std::vector<tag> holes;
    for (int i = 0; i < n; ++i) {
        double at[] = {10.0 + 20 * (i % 24), 10.0 + 20 * (i / 24), 10}, down[] = {0, 0, -1};
        tag hole = NULL_TAG;
        if (KX_MODL_create_simple_hole(at, down, "5", "5", "0", top_a, NULL_TAG, &hole) != 0) return -1;
        holes.push_back(hole);
    }
    if (through_export) {
        tag old_refs[] = {top_a}, new_refs[] = {top_b};
        const double t0 = cpu_seconds();
        const int pasted = KX_MODL_paste_features(holes.data(), n, old_refs, new_refs, 1, 0, 0);
        const double t = cpu_seconds() - t0;
        return pasted == 0 ? t : -1;
    }
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double t0 = cpu_seconds();
    const int map = CMCP_create_map();
    const int set = OM_create_set();
    CMCP_map_insert(map, top_a, top_b);
    CMCP_add_imply_object_to_map(top_a, top_b, map, set);
    const int copied = FREC_copy_features(0, 0, identity, holes.data(), n, map, set, nullptr, nullptr, nullptr);
    CMCP_delete_map(map);
    OM_delete_set(set);
    const double t = cpu_seconds() - t0;
    return copied == 0 ? t : -1;
}

// The export against the host's copy, sides alternated round after round,
// each side's median counting (counters paste_s, copy_s, ratio, rounds, load).
void Paste(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kRounds = 3;
    bench::Paired p;  // ours: the export; occ: the host's copy
    bool failed = false;
    const auto side = [&](bool through_export) {
        const double t = paste_round(n, through_export);
        failed = failed || t < 0;
        return t;
    };
    for (auto _ : state) bench::alternate(p, kRounds, [&] { return side(true); }, [&] { return side(false); });
    if (failed) {
        state.SkipWithError("the paste or the copy failed");
        return;
    }
    state.counters["paste_s"] = p.ours_median();
    state.counters["copy_s"] = p.occ_median();
    state.counters["ratio"] = p.ratio();
    state.counters["rounds"] = static_cast<double>(p.ours.size());
    state.counters["load"] = bench::load_average();
}
BENCHMARK(Paste)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
