// Matching in a part table of 100,000 rows, and the load of its header.
//
// One table of bolts: Size (text, characteristic: 40 sizes "M1" ...
// "M40"), Length (number, characteristic: 2500 lengths 5.0 ... 1254.5 in
// steps of 0.5), Head height and the part file; each (size, length) pair
// once, so a match of both characteristics finds one row. Matching:
// KX_EPLIB_match_charx_in_table on both characteristics (the catalogue's
// indexes on the characteristic columns, and on both together, at work),
// results given back.
// Header: KX_EPLIB_load_part_table_header then KX_EPLIB_unload_part_table.
// Goal: a match under 20 ms (about 0.8 ms in a Debug build with the
// sanitizers; the header load about 0.7 ms). The "unindexed" run matches in
// the same table written without the indexes, for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/shipped_host.h"
#include "kx_core.h"
#include "kx_eplib.h"
#include "libkxapi/core/kx_session.h"
#include "tests/support/catalogue_builder.h"

namespace {

constexpr int kRows = 100000;
constexpr int kSizes = 40;

std::string temp_file(bool indexed) {
    return (std::filesystem::temp_directory_path() /
            ("eplib_bench_" + std::to_string(getpid()) + (indexed ? "_indexed.db" : "_plain.db")))
        .string();
}

// The catalogues go when the program ends.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove(temp_file(true), ec);
        std::filesystem::remove(temp_file(false), ec);
    }
} cleanup;

std::string bolts_file(bool indexed) {
    const std::string file = temp_file(indexed);
    if (std::filesystem::exists(file)) return file;
    catalogue::CatalogueSpec c;
    c.name = "Bolts";
    c.type = 1;
    c.default_view = "All";
    c.index_characteristics = indexed;
    c.views.push_back({"All", catalogue::NodeSpec{"all", "All", "", "", "bolts", {}}});
    catalogue::TableSpec t;
    t.name = "bolts";
    t.description = "Hexagon bolts";
    t.columns = {{"Size", EPLIB_KIND_TEXT, true},
                 {"Length", EPLIB_KIND_NUMBER, true},
                 {"Head height", EPLIB_KIND_NUMBER, false},
                 {"Part file", EPLIB_KIND_PART_FILE, false}};
    t.generated_rows = kRows;
    t.generate = [](int r, std::vector<std::string>& cells) {
        const int size = r % kSizes + 1, length = r / kSizes;
        cells = {"M" + std::to_string(size), std::to_string(5.0 + 0.5 * length), std::to_string(0.7 * size),
                 "bolt_" + std::to_string(r) + ".prt"};
    };
    c.tables.push_back(std::move(t));
    catalogue::write(file, c);
    return file;
}

int load(const std::string& file) {
    kx_reset_session_for_tests();
    bench::reset_host();
    KX_initialize();
    int lib = 0, type = 0, n_views = 0, n_tables = 0;
    char *name = nullptr, *external = nullptr;
    char** views = nullptr;
    KX_EPLIB_load_part_library(file.c_str(), &lib, &type, &name, &external, &n_views, &views, &n_tables);
    KX_free(name);
    KX_free(external);
    for (int i = 0; i < n_views; ++i) KX_free(views[i]);
    KX_free(views);
    int table = 0;
    KX_EPLIB_init_part_table("bolts", &table);
    return table;
}

void Match(benchmark::State& state, bool indexed) {
    const int table = load(bolts_file(indexed));
    const KX_EPLIB_charx_t criteria[] = {{"Size", "M17"}, {"Length", "612.5"}};
    int n = 0;
    for (auto _ : state) {
        KX_EPLIB_match_t* found = nullptr;
        KX_EPLIB_match_charx_in_table(table, 2, criteria, &n, &found);
        KX_EPLIB_free_match_results(n, found);
    }
    state.counters["rows_found"] = n;
}

void MatchIndexed(benchmark::State& state) { Match(state, true); }
void MatchUnindexed(benchmark::State& state) { Match(state, false); }

void LoadHeader(benchmark::State& state) {
    const int table = load(bolts_file(true));
    int columns = 0;
    for (auto _ : state) {
        KX_EPLIB_load_part_table_header(table, &columns);
        state.PauseTiming();
        KX_EPLIB_unload_part_table(table);
        state.ResumeTiming();
    }
    state.counters["columns"] = columns;
}

void LoadWhole(benchmark::State& state) {
    const int table = load(bolts_file(true));
    int rows = 0;
    for (auto _ : state) {
        KX_EPLIB_load_part_table(table, &rows);
        state.PauseTiming();
        KX_EPLIB_unload_part_table(table);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

BENCHMARK(MatchIndexed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MatchUnindexed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadHeader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
