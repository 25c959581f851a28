// Output of a setup with many operations: two parts, each a plate of
// holes of holes_bench's kind (a 12 mm plate with a grid of 8 mm holes 14
// mm apart, 500 holes: 506 faces a part, about 1,000 in all) whose program
// holds 100 or 200 operations: drilling operations of five holes each
// (generated) and planar mills whose paths go round one hole (40 moves,
// built through the path builders). Each round writes the program (the
// sample milling post), the CLSF or the shop document (the operation list)
// of one part and then of the other, the first of the pair changing from
// round to round; the counters are the medians of the processor time of
// each side and their ratio, larger over smaller (the cost of an
// operation should not grow with the operations before it: at most 2.2).
// Making the parts and their paths is not measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/paired_rounds.h"
#include "bench/shipped_host.h"
#include "host/store/parts/parts.h"
#include "kx_cam.h"
#include "kx_camgeom.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_modl_face_data.h"
#include "kx_ncgroup.h"
#include "kx_oper.h"
#include "kx_param.h"
#include "kx_path.h"
#include "kx_setup.h"
#include "libkxapi/core/kx_session.h"

namespace {

constexpr int kOutColumns = 25, kOutRows = 20;
constexpr double kOutPitch = 14, kOutMargin = 10, kOutThickness = 12;

// A part with its plate and its program of `operations` operations; the
// part becomes the work part.
unsigned int output_bench_part(const char* name, int operations) {
    const unsigned int part = host::parts::create(name);
    host::parts::set_work_part(part);
    KX_CAM_init_session();
    const std::string x = std::to_string(2 * kOutMargin + (kOutColumns - 1) * kOutPitch);
    const std::string y = std::to_string(2 * kOutMargin + (kOutRows - 1) * kOutPitch);
    const std::string z = std::to_string(kOutThickness);
    double corner[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    const char* size[3] = {x.c_str(), y.c_str(), z.c_str()};
    tag feature = NULL_TAG, body = NULL_TAG;
    KX_MODL_create_block(0, NULL_TAG, corner, size, &feature);
    KX_MODL_ask_feat_body(feature, &body);
    for (int r = 0; r < kOutRows; ++r)
        for (int c = 0; c < kOutColumns; ++c) {
            double at[3] = {kOutMargin + c * kOutPitch, kOutMargin + r * kOutPitch, -1};
            KX_MODL_create_cylinder(2, body, at, "14", "8", up, &feature);
        }
    KX_MODL_ask_feat_body(feature, &body);
    std::vector<tag> holes;
    tag_list* faces = nullptr;
    KX_MODL_ask_body_faces(body, &faces);
    for (tag_list* f = faces; f; f = f->next) {
        int type = 0, sense = 0;
        double point[3], dir[3], box[6], radius = 0, radius2 = 0;
        if (f->item != NULL_TAG && KX_MODL_ask_face_data(f->item, &type, point, dir, box, &radius, &radius2, &sense) == 0 &&
            type == KX_MODL_FACE_CYLINDER)
            holes.push_back(f->item);
    }
    KX_MODL_delete_list(&faces);
    tag setup = NULL_TAG, root = NULL_TAG;
    KX_SETUP_ask_setup(&setup);
    KX_SETUP_ask_program_root(setup, &root);
    for (int i = 0; i < operations; ++i) {
        tag op = NULL_TAG;
        const std::size_t first = (static_cast<std::size_t>(i) * 5) % (holes.size() - 5);
        if (i % 2 == 0) {
            KX_OPER_create("drill", "DRILLING", &op);
            KX_NCGROUP_accept_member(root, op);  // placed first: a placing after the path is an edit
            KX_PARAM_set_double_value(op, 100, 8);
            KX_CAMGEOM_append_items(op, KX_CAM_GEOM_HOLES, 5, holes.data() + first, nullptr);
            logical generated = 0;
            KX_PARAM_generate(op, &generated);
        } else {
            KX_OPER_create("mill_planar", "PLANAR_MILL", &op);
            KX_NCGROUP_accept_member(root, op);
            KX_PARAM_set_double_value(op, 100, 4);
            void* pointer = TAG_ask_pointer_of_tag(op);
            const double cx = kOutMargin + static_cast<double>(i % kOutColumns) * kOutPitch;
            const double cy = kOutMargin + static_cast<double>((i / kOutColumns) % kOutRows) * kOutPitch;
            linear_motion_record m{};
            m.vector_b[2] = 1;
            m.vector_a[0] = cx + 6;
            m.vector_a[1] = cy;
            m.vector_a[2] = 20;
            m.number1 = 1;  // rapid
            KX_PATH_create_linear_motion(pointer, &m);
            m.number1 = 2;  // cut
            m.value = 300;
            for (int k = 0; k <= 40; ++k) {
                const double a = 2 * M_PI * k / 40;
                m.vector_a[0] = cx + 6 * std::cos(a);
                m.vector_a[1] = cy + 6 * std::sin(a);
                m.vector_a[2] = 6;
                KX_PATH_create_linear_motion(pointer, &m);
            }
        }
    }
    return part;
}

struct OutputParts {
    unsigned int small = 0, large = 0;
};

// The two parts, made once for the three benchmarks.
const OutputParts& output_parts() {
    static const OutputParts parts = [] {
        kx_reset_session_for_tests();
        bench::reset_host();
        KX_initialize();
        OutputParts p;
        p.small = output_bench_part("output_100.prt", 100);
        p.large = output_bench_part("output_200.prt", 200);
        return p;
    }();
    return parts;
}

// Rounds of the output of each part (the work part for it); the medians
// and their ratio as counters.
void output_rounds(benchmark::State& state, const std::function<int(const std::string&)>& output) {
    const OutputParts& parts = output_parts();
    bench::Paired p;
    bool failed = false;
    auto side = [&](unsigned int part, const std::string& file) {
        host::parts::set_work_part(part);
        const double t0 = bench::cpu_seconds();
        if (output(file) != 0) failed = true;
        return bench::cpu_seconds() - t0;
    };
    bool flip = false;
    for (auto _ : state) {
        bench::alternate(
            p, 1, [&] { return side(parts.large, "/tmp/kx_output_bench_200"); },
            [&] { return side(parts.small, "/tmp/kx_output_bench_100"); }, flip);
        flip = !flip;
        if (failed) {
            state.SkipWithError("the output failed");
            break;
        }
    }
    for (const char* f : {"/tmp/kx_output_bench_200", "/tmp/kx_output_bench_100"}) std::remove(f);
    state.counters["ops100_s"] = p.occ_median();
    state.counters["ops200_s"] = p.ours_median();
    state.counters["ratio"] = p.ratio();
    state.counters["rounds"] = static_cast<double>(p.ours.size());
}

void BM_output_program(benchmark::State& state) {
    output_rounds(state, [](const std::string& file) {
        return KX_SETUP_generate_program("", "MILL_3_AXIS", file.c_str(), "", 1);
    });
}
BENCHMARK(BM_output_program)->Unit(benchmark::kMillisecond);

void BM_output_clsf(benchmark::State& state) {
    output_rounds(state, [](const std::string& file) {
        return KX_SETUP_generate_clsf("", "CLSF_STANDARD", file.c_str(), "", 1);
    });
}
BENCHMARK(BM_output_clsf)->Unit(benchmark::kMillisecond);

void BM_output_shop_document(benchmark::State& state) {
    output_rounds(state, [](const std::string& file) {
        return KX_SHOPDOC_generate_doc("OPERATION_LIST", file.c_str(), 1);
    });
}
BENCHMARK(BM_output_shop_document)->Unit(benchmark::kMillisecond);

}  // namespace
