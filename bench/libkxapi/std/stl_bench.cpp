// STL output and import of a sphere of diameter 20 in an inch part at two
// tolerances, found when the benchmark starts so that the files hold about
// 50,000 and 100,000 triangles. Each round writes (or reads back) both
// files, the first of the pair changing from round to round; the counters
// are the medians of the processor time of each, the triangle counts and
// the ratio of the times, large over small (goal: at most 2.2 for twice the
// triangles, each way: the writer and the readers follow the facets one by
// one, and the readers merge corners through a grid of cells).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/store/parts/parts.h"
#include "kx_csys.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_std_stl.h"
#include "kxapi.h"
#include "libkxapi/core/kx_session.h"

namespace {

namespace fs = std::filesystem;

struct StlBenchModel {
    tag body = NULL_TAG;
    double tolerance[2] = {0, 0};  // small, large
    long triangles[2] = {0, 0};
    std::string dir;
};

std::string stl_bench_base(const StlBenchModel& m, int which, bool binary) {
    return m.dir + (which == 0 ? "/small" : "/large") + (binary ? "_b" : "_t");
}

// Writes the sphere at the tolerance; false when the writer fails.
bool stl_bench_write(const StlBenchModel& m, double tolerance, const std::string& base, bool binary) {
    KX_STD_stl_file f = nullptr;
    if ((binary ? KX_STD_open_binary_stl_file(base.c_str(), false, "sphere", &f)
                : KX_STD_open_text_stl_file(base.c_str(), false, &f)) != 0)
        return false;
    tag wcs = NULL_TAG;
    KX_CSYS_ask_wcs(&wcs);
    int errors = 0;
    KX_STD_stl_error_p_t list = nullptr;
    const int st = KX_STD_put_solid_in_stl_file(f, wcs, m.body, 0.0, 0.0, tolerance, &errors, &list);
    KX_free(list);
    return KX_STD_close_stl_file(f) == 0 && st == 0;
}

long stl_bench_count(const std::string& binary_file) {
    std::error_code ec;
    const auto size = fs::file_size(binary_file, ec);
    return ec ? 0 : static_cast<long>((size - 84) / 50);
}

const StlBenchModel& stl_bench_model() {
    static const StlBenchModel model = [] {
        kx_reset_session_for_tests();
        bench::reset_host();
        KX_initialize();
        StlBenchModel m;
        m.dir = (fs::temp_directory_path() / ("kx_stl_bench_" + std::to_string(::getpid()))).string();
        fs::create_directories(m.dir);
        static std::string made_dir;  // removed when the program ends
        made_dir = m.dir;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(made_dir, ec);
        });
        tag part = NULL_TAG;
        KX_PART_new((m.dir + "/sphere.prt").c_str(), 2, &part);
        double centre[3] = {30, 30, 30};  // no negative coordinates
        tag feature = NULL_TAG;
        KX_MODL_create_sphere1(0, centre, "20", &feature);
        KX_MODL_ask_feat_body(feature, &m.body);
        // The triangle count goes about as one over the tolerance: a few
        // steps of that rule find each target.
        const long targets[2] = {50000, 100000};
        double tol = 5e-4;
        for (int which = 0; which < 2; ++which) {
            for (int step = 0; step < 5; ++step) {
                const std::string base = stl_bench_base(m, which, true);
                if (!stl_bench_write(m, tol, base, true)) break;
                const long n = stl_bench_count(base + ".stl");
                m.tolerance[which] = tol, m.triangles[which] = n;
                if (n <= 0 || std::fabs(double(n) / targets[which] - 1) < 0.05) break;
                tol = std::max(1e-4, tol * double(n) / targets[which]);
            }
            tol = m.tolerance[which] / 2;
        }
        return m;
    }();
    return model;
}

void stl_bench_pair(benchmark::State& state, bool binary, bool read) {
    const StlBenchModel& m = stl_bench_model();
    bool failed = m.triangles[0] <= 0 || m.triangles[1] <= 0;
    KX_STD_stl_params_t params{};
    KX_STD_set_default_stl_params(&params);
    auto side = [&](int which) {
        const std::string base = stl_bench_base(m, which, binary);
        const std::string file = base + (binary ? ".stl" : ".txt");
        double t = 0;
        if (read) {
            if (!fs::exists(file) && !stl_bench_write(m, m.tolerance[which], base, binary)) failed = true;
            tag model = NULL_TAG;
            int n = 0;
            const double t0 = bench::cpu_seconds();
            const int st = binary ? KX_STD_import_stl_binary_file(file.c_str(), &params, &model, &n)
                                  : KX_STD_import_stl_ascii_file(file.c_str(), &params, &model, &n);
            t = bench::cpu_seconds() - t0;
            if (st != 0 || n <= 0) failed = true;
            KX_OBJ_delete_object(model);
        } else {
            const double t0 = bench::cpu_seconds();
            if (!stl_bench_write(m, m.tolerance[which], base, binary)) failed = true;
            t = bench::cpu_seconds() - t0;
        }
        return t;
    };
    bench::size_rounds(
        state, [&] { return side(1); }, [&] { return side(0); }, failed, "the STL writer or reader failed");
    state.counters["small_triangles"] = double(m.triangles[0]);
    state.counters["large_triangles"] = double(m.triangles[1]);
}

void BM_stl_write_binary(benchmark::State& state) { stl_bench_pair(state, true, false); }
void BM_stl_write_text(benchmark::State& state) { stl_bench_pair(state, false, false); }
void BM_stl_read_binary(benchmark::State& state) { stl_bench_pair(state, true, true); }
void BM_stl_read_text(benchmark::State& state) { stl_bench_pair(state, false, true); }
BENCHMARK(BM_stl_write_binary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_stl_write_text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_stl_read_binary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_stl_read_text)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
