// A story of assorted parts under fault simulation: an aid and a dimension
// on the holed block's drawing, the aid added to the dimension, an arrow
// added to a second aid and the aid closed, and the old entries writing a
// line, an arc and a text into an entity file that the story opens, with a
// host error at each host call they make. Every run must end clean: no
// entity file left open by a creator (the process stops when one is), no
// leaked text or block, no armed frame, the model as before a call that
// failed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/apps/annotation/assorted_parts.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace drf_assortpart_faultsim {
namespace {

using faultsim::step;

void fresh_with_drawing() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_assortpart_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
}

// A creator that leaves the entity file open stops the run: a crash the
// simulation reports at the call.
template <class F>
int creator_step(const char* name, F&& f) {
    return step(name, [&] {
        const int st = f();
        if (ANN_EF_ask_state() != 0) std::abort();
        return st;
    });
}

// The entries without a result: a failure they swallow shows as a new line
// on the host log, which the story takes as their failed status.
template <class F>
int logged_step(const char* entry, F&& f) {
    return step(entry, [&] {
        const std::size_t before = host::control::log_lines().size();
        f();
        return host::control::log_lines().size() != before;
    });
}

int story() {
    int arc_counts[2] = {0, 2};
    double arc_data[7] = {80, 90, 7.5, 0.3, 1.1, 2.0, 2.9};
    int arrow_types[2] = {0, 3};
    double arrow_data[6] = {12, 34, 0.7, 56, 78, 2.1};
    int line_counts[2] = {1, 2};
    double line_data[12] = {10, 20, 35, 27, 40, 50, 47, 61, 59, 58, 63, 71};
    int text_counts[2] = {2, 1};
    char first[] = "ASSORTED", second[] = "PIECE 2", third[] = "NOTE";
    char* lines[3] = {first, second, third};
    double positions[4] = {101, 117, 130, 95};
    const assortpart_arc_data arcs{2, arc_counts, arc_data};
    const assortpart_arrow_data arrows{2, arrow_types, arrow_data};
    const assortpart_line_data line{2, line_counts, line_data};
    const assortpart_text_data texts{2, text_counts, lines, positions};

    tag aid = NULL_TAG, dim = NULL_TAG, other = NULL_TAG;
    if (int st = creator_step("KX_DRF_create_assortpart_aid",
                              [&] { return KX_DRF_create_assortpart_aid(&arcs, &arrows, &line, &texts, &aid); }))
        return st;
    if (int st = creator_step("KX_DRF_create_assortpart_dim",
                              [&] { return KX_DRF_create_assortpart_dim(&arcs, &arrows, &line, &texts, &dim); }))
        return st;
    FAULTSIM_STEP(KX_DRF_add_assortpart_to_ann(dim, aid, 1));
    if (int st = creator_step("KX_DRF_create_assortpart_aid",
                              [&] { return KX_DRF_create_assortpart_aid(nullptr, &arrows, &line, nullptr, &other); }))
        return st;
    const double arrow[3] = {33, 44, 1.25};
    const int pair[2] = {5, 1};
    if (int st = logged_step("kx5564_", [&] { kx5564_(&other, arrow, pair); })) return st;
    if (int st = logged_step("kx5565_", [&] { kx5565_(&other); })) return st;

    // The old entries write into the file that the program opened.
    if (int st = host::caught([] {
            drfcom_[0] = 26, drfcom_[1] = 15;
            ANN_EF_open_entity_file();
            k2619_();
            k2610_();
            ANN_EF_init_entity_file();
        })) {
        host::caught([] { ANN_EF_close_entity_file(); });
        return st;
    }
    const int n_points = 3, n_pairs = 2;
    const double points[6] = {5, 6, 15, 9, 22, 4};
    const double arc[7] = {60, 70, 4, 0.5, 1.5, 2.5, 3.0};
    const auto text = kxtest::lines_of({"OLD", "TEXT"});
    const double at[2] = {140, 60};
    int st = logged_step("kx5561_", [&] { kx5561_(&n_points, points); });
    if (st == 0) st = logged_step("kx5562_", [&] { kx5562_(&n_pairs, arc); });
    if (st == 0) st = logged_step("uc5563", [&] { uc5563(2, text[0], at); });
    if (st == 0) st = host::caught([] { ANN_EF_write_ef_to_db(26, 15); });
    host::caught([] { ANN_EF_close_entity_file(); });
    return st;
}

TEST(DrfAssortpartFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"assorted parts", story, fresh_with_drawing});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
}  // namespace drf_assortpart_faultsim
