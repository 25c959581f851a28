// Annotation data and callouts under fault simulation, on the holed block's
// drawing with a diameter dimension of the hole and a callout of it and two
// notes: the whole walk over the dimension's data with the ends and angles
// of its segments (asked under a handler of the caller's own, as they arm
// no frame), and the callout inquiries with a refused row. Every run must
// end clean.
#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <string>

#include "host/apps/annotation/callouts.h"
#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag dimension = NULL_TAG, callout = NULL_TAG;

void fresh_with_callout() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_data_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing d;
    kxtest::make_holed_block_drawing(part, d);
    const annotation_assoc a{kxtest::rim_at(d.body, 20), d.top, 3, 25, NULL_TAG, {0, 0}};
    const dimension_text none{nullptr, 0, nullptr};
    const double origin[3] = {108, 206, 0};
    KX_DRF_create_diameter_dim(&a, &none, origin, &dimension);
    const char* texts[] = {"FIRST"};
    const double at[3] = {40, 260, 0}, beside[3] = {75, 260, 0};
    tag first = NULL_TAG, second = NULL_TAG;
    KX_DRF_create_note(1, texts, at, 0, &first);
    KX_DRF_create_note(1, texts, beside, 0, &second);
    callout = host::annotation::build_callout({{{first, second}, {dimension}}, dimension});
}

std::jmp_buf g_jump;

// A segment inquiry under the caller's own handler: its status, or the
// code of a host error that jumped back. Nothing here has a destructor.
int under_handler(int (*inquiry)(const int*, const int*, double*), const int* block) {
    static volatile int handler = -1;
    static const int first = 1;
    static double out[4];
    if (setjmp(g_jump) == 0) {
        handler = KX_ERROR_set_handler(g_jump);
        const int st = inquiry(&first, block, out);
        KX_ERROR_cancel_handler(handler);
        return st;
    }
    KX_ERROR_cancel_handler(handler);
    return KX_ERROR_ask_failure_code();
}

int walk() {
    const int mask[KX_DRF_ANN_SEARCH_MASK_SIZE] = {1, 1, 1};
    std::array<int, KX_DRF_ANN_DATA_SIZE> block{};
    int flag = 0;
    for (int k = 0; k < 6; ++k) {
        tag t = dimension;
        int type = 0, form = 0, segments = 0;
        double origin[3], radius = 0;
        FAULTSIM_STEP(KX_DRF_ask_ann_data(&t, mask, &flag, block.data(), &type, &form, &segments, origin, &radius));
        if (flag == 0) return 0;
        if (type == KX_DRF_ANN_DATA_LINE)
            if (int st = faultsim::step("KX_DRF_ask_ann_line_seg_ends",
                                        [&] { return under_handler(KX_DRF_ask_ann_line_seg_ends, block.data()); }))
                return st;
        if (type == KX_DRF_ANN_DATA_ARC)
            if (int st = faultsim::step("KX_DRF_ask_ann_arc_seg_angles",
                                        [&] { return under_handler(KX_DRF_ask_ann_arc_seg_angles, block.data()); }))
                return st;
    }
    return 0;
}

int callouts() {
    tag c = NULL_TAG, member = NULL_TAG;
    int rows = 0, n = 0;
    tag* members = nullptr;
    FAULTSIM_STEP(KX_DRF_ask_callout_of_annotation(dimension, &c));
    FAULTSIM_STEP(KX_DRF_ask_controlling_member_of_callout(callout, &member));
    FAULTSIM_STEP(KX_DRF_ask_number_rows_in_callout(callout, &rows));
    FAULTSIM_STEP(KX_DRF_ask_callout_row_members(callout, 0, &n, &members));
    KX_free(members);
    members = nullptr;
    // The row past the last is refused: the story goes on.
    faultsim::step("KX_DRF_ask_callout_row_members",
                   [&] { return KX_DRF_ask_callout_row_members(callout, rows, &n, &members); });
    return 0;
}

struct Story {
    const char* name;
    int (*run)();
};

class DrfDataFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(DrfDataFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_callout});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Calls, DrfDataFaultSimulation,
                         ::testing::Values(Story{"walk", walk}, Story{"callouts", callouts}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace
