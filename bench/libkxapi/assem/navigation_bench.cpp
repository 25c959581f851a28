// Walking a large assembly.
//
// An assembly of N/100 subassemblies of 100 instances each (N components of
// three small parts, each a block), made with the host's routines and
// saved, then:
//   Load/N:      reopening it from its files (the top part, every
//                subassembly and leaf part, and the occurrence tree);
//   Traverse/N:  walking every part occurrence from the root with
//                KX_ASSEM_ask_part_occ_children and asking each its
//                transform (KX_ASSEM_ask_transform_of_occ);
//   FindByName/N: KX_ASSEM_ask_instance_of_name of every instance.
// Counters: seconds_per_component, bytes_per_occurrence
// (heap held by the tree over its part occurrences, Load only),
// occurrences. Goal: ten times the components cost at most twelve times as
// much; a lookup by name costs the same at both sizes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/shipped_host.h"
#include "host/apps/assembly/assembly.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kx_core.h"
#include "libkxapi/core/kx_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPerSub = 100;

void fresh() {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
}

unsigned int leaf(const std::string& file, const char* x) {
    const unsigned int part = host::parts::create(file);
    CONTEXT_set_work_part(part);
    const char* sizes[3] = {x, "7", "3"};
    const double origin[3] = {0, 0, 0};
    unsigned int feature = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &feature);
    return part;
}

void save(unsigned int part) {
    int zero = 0, result = 0;
    base_save_part(&part, &zero, &zero, &result);
}

// Writes the assembly of `components` into `dir`; answers the top file.
std::string build(const fs::path& dir, int components) {
    fresh();
    const unsigned int leaves[3] = {leaf((dir / "a.prt").string(), "11"), leaf((dir / "b.prt").string(), "13"),
                                    leaf((dir / "c.prt").string(), "17")};
    for (unsigned int p : leaves) save(p);
    std::vector<unsigned int> subs;
    for (int s = 0; s < components / kPerSub; ++s) {
        const unsigned int sub = host::parts::create((dir / ("sub" + std::to_string(s) + ".prt")).string());
        for (int i = 0; i < kPerSub; ++i) {
            const double t[16] = {0, -1, 0, 3.0 * i, 1, 0, 0, 0.5 * s, 0, 0, 1, 0, 0, 0, 0, 1};
            unsigned int inst = 0;
            ASSY_add_part_to_assembly(sub, leaves[i % 3], "", ("C" + std::to_string(i)).c_str(), 0, t, 0, &inst);
        }
        save(sub);
        subs.push_back(sub);
    }
    const std::string top_file = (dir / "top.prt").string();
    const unsigned int top = host::parts::create(top_file);
    for (std::size_t s = 0; s < subs.size(); ++s) {
        const double t[16] = {1, 0, 0, 0, 0, 1, 0, 40.0 * static_cast<double>(s), 0, 0, 1, 0, 0, 0, 0, 1};
        unsigned int inst = 0;
        ASSY_add_part_to_assembly(top, subs[s], "", ("S" + std::to_string(s)).c_str(), 0, t, 0, &inst);
    }
    save(top);
    return top_file;
}

struct Opened {
    tag top = NULL_TAG, root = NULL_TAG;
    std::size_t occurrences = 0;
};

Opened reopen(const std::string& top_file) {
    fresh();
    Opened o;
    load_status st{};
    KX_PART_open(top_file.c_str(), &o.top, &st);
    KX_free_string_array(st.n_parts, st.file_names);
    KX_free(st.statuses);
    o.root = KX_ASSEM_ask_root_part_occ(o.top);
    return o;
}

std::size_t walk(tag occ) {
    double t[16];
    KX_ASSEM_ask_transform_of_occ(occ, t);
    benchmark::DoNotOptimize(t[3]);
    tag* kids = nullptr;
    const int n = KX_ASSEM_ask_part_occ_children(occ, &kids);
    std::size_t count = 1;
    for (int k = 0; k < n; ++k) count += walk(kids[k]);
    KX_free(kids);
    return count;
}

struct Dir {
    fs::path path;
    Dir() {
        std::string pattern = (fs::temp_directory_path() / "kxnavbench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void Load(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dir dir;
    const std::string top = build(dir.path, n);
    double bytes = 0;
    std::size_t occs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh();
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        const Opened o = reopen(top);
        state.PauseTiming();
        occs = walk(o.root);
        bytes = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(occs);
        state.ResumeTiming();
    }
    state.counters["bytes_per_occurrence"] = bytes;
    state.counters["occurrences"] = static_cast<double>(occs);
    state.counters["seconds_per_component"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void Traverse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dir dir;
    const Opened o = reopen(build(dir.path, n));
    std::size_t occs = 0;
    for (auto _ : state) occs = walk(o.root);
    state.counters["occurrences"] = static_cast<double>(occs);
    state.counters["seconds_per_component"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void FindByName(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dir dir;
    const Opened o = reopen(build(dir.path, n));
    std::vector<tag> subs;
    for (tag i = KX_ASSEM_cycle_inst_of_part(o.top, NULL_TAG); i != NULL_TAG; i = KX_ASSEM_cycle_inst_of_part(o.top, i))
        subs.push_back(KX_ASSEM_ask_child_of_instance(i));
    std::vector<std::string> names;
    for (int i = 0; i < kPerSub; ++i) names.push_back("c" + std::to_string(i));
    for (auto _ : state)
        for (tag sub : subs)
            for (const std::string& name : names) benchmark::DoNotOptimize(KX_ASSEM_ask_instance_of_name(sub, name.c_str()));
    state.counters["seconds_per_component"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Traverse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
