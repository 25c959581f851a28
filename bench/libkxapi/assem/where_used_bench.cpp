// The where-used report over a directory of part files.
//
// A directory of N small part files (each a block, N = 100 and 1,000):
// block.prt, and users in chains of five: the first file of a chain lists
// block.prt, each next one the file before it, so that the report at any
// depth (option 1) reaches every user, on levels 1 to 5.
//   WhereUsed/N: KX_ASSEM_where_used_report("block", dir, 0, 1) against
//                reading the same files' bytes plainly (every .prt file of
//                the directory into memory), the sides alternated in one
//                process; counters report_s and read_s (medians of processor
//                time), ratio (report over read), per_file_us (the report
//                per file), rounds and load.
//   OpenAll/N:   opening every file of the directory (the part and its
//                bodies) in a fresh session; counter per_file_us, to set
//                against the report's.
// Goal: the report linear in the files (per_file_us about the same at both
// sizes) and well under the cost of opening them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/control/control.h"
#include "host/model/feature/feature.h"
#include "host/store/parts/parts.h"
#include "kx_assem.h"
#include "kx_core.h"
#include "libkxapi/core/kx_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kChain = 5;
constexpr int kRounds = 15;

void fresh() {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
}

void save(unsigned int part) {
    int zero = 0, result = 0;
    base_save_part(&part, &zero, &zero, &result);
}

unsigned int part_with_block(const std::string& file, double x) {
    const unsigned int part = host::parts::create(file);
    CONTEXT_set_work_part(part);
    const std::string size = std::to_string(x);
    const char* sizes[3] = {size.c_str(), "7", "3"};
    const double origin[3] = {0, 0, 0};
    unsigned int feature = 0;
    FEAT_create(part, "BLOCK", 3, sizes, 3, origin, 0, nullptr, 0, FEAT_SIGN_NEW, &feature);
    return part;
}

// Writes the N files into dir.
void build(const fs::path& dir, int n) {
    fresh();
    save(part_with_block((dir / "block.prt").string(), 11));
    for (int k = 1; k < n; ++k) {
        const unsigned int user = part_with_block((dir / ("u" + std::to_string(k) + ".prt")).string(), 5 + k % 13);
        const std::string listed = (k - 1) % kChain == 0 ? "block.prt" : "u" + std::to_string(k - 1) + ".prt";
        host::parts::add_component(user, listed);
        save(user);
        if (k % 50 == 0) fresh();  // keep the session small while writing
    }
    fresh();
}

struct Dir {
    fs::path path;
    Dir() {
        std::string pattern = (fs::temp_directory_path() / "kxwherebench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::vector<std::string> part_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".prt") out.push_back(e.path().string());
    return out;
}

double report_once(const std::string& dir, int expected) {
    const double t0 = bench::cpu_seconds();
    KX_ASSEM_where_used_report_t r{};
    KX_ASSEM_where_used_report("block", dir.c_str(), 0, 1, &r);
    const double t = bench::cpu_seconds() - t0;
    if (r.n_entries != expected) std::abort();
    KX_free_string_array(r.n_entries, r.entries);
    KX_free(r.values);
    return t;
}

double read_once(const std::vector<std::string>& files) {
    const double t0 = bench::cpu_seconds();
    std::size_t bytes = 0;
    std::string buffer;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        in.seekg(0, std::ios::end);
        buffer.resize(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        bytes += buffer.size();
        benchmark::DoNotOptimize(buffer.data());
    }
    benchmark::DoNotOptimize(bytes);
    return bench::cpu_seconds() - t0;
}

void WhereUsed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dir dir;
    build(dir.path, n);
    const std::vector<std::string> files = part_files(dir.path);
    const std::string d = dir.path.string();
    bench::Paired p;
    for (auto _ : state)
        bench::alternate(p, kRounds, [&] { return report_once(d, n - 1); }, [&] { return read_once(files); });
    state.counters["report_s"] = p.ours_median();
    state.counters["read_s"] = p.occ_median();
    state.counters["ratio"] = p.ratio();
    state.counters["per_file_us"] = 1e6 * p.ours_median() / n;
    state.counters["rounds"] = static_cast<double>(p.ours.size());
    state.counters["load"] = bench::load_average();
}

void OpenAll(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Dir dir;
    build(dir.path, n);
    const std::vector<std::string> files = part_files(dir.path);
    std::vector<double> times;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            fresh();
            const double t0 = bench::cpu_seconds();
            for (const std::string& f : files) {
                tag part = NULL_TAG;
                load_status st{};
                KX_PART_open_quiet(f.c_str(), &part, &st);
                KX_free_string_array(st.n_parts, st.file_names);
                KX_free(st.statuses);
            }
            times.push_back(bench::cpu_seconds() - t0);
        }
    }
    state.counters["open_s"] = bench::median(times);
    state.counters["per_file_us"] = 1e6 * bench::median(times) / n;
    state.counters["load"] = bench::load_average();
}

BENCHMARK(WhereUsed)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenAll)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
