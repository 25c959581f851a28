// Retained annotations and the view update under fault simulation, on the
// holed block's drawing with its views out of date: the retained settings
// and the test of a dimension, one view and every view updated, a second
// drawing opened by name, and the numbered lookup. Every run must end clean:
// the model as before a call that failed, no mark left, no block.
#include <gtest/gtest.h>

#include <string>

#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "kx_modl.h"
#include "kx_modl_exp.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// The stories are plain function pointers without arguments, so the setup hands them its tags and
// the view name through these three variables. They hold whatever the last setup wrote, and a
// story must not run before one.
kxtest::HoledBlockDrawing d;
tag dimension = NULL_TAG;
std::string top_name;

// Given to the simulator as the setup of each story. It builds the state the stories count on: a
// diameter dimension on the hole's rim in the top view, a second drawing SHEET2, and a model
// edited after both were made.
void fresh_with_block() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_retain_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    d = kxtest::HoledBlockDrawing{};
    kxtest::make_holed_block_drawing(part, d);
    const annotation_assoc a{kxtest::rim_at(d.body, 20), d.top, 3, 25, NULL_TAG, {0, 0}};
    const dimension_text none{nullptr, 0, nullptr};
    const double origin[3] = {140, 230, 0};
    KX_DRF_create_diameter_dim(&a, &none, origin, &dimension);
    drawing_info_record info{};
    info.size_state = 0, info.size.size_code = 3, info.drawing_scale = 1, info.units = 1, info.projection_angle = 1;
    tag second = NULL_TAG;
    KX_DRAW_create_drawing("SHEET2", &info, &second);
    // The edit comes after the views exist, so they start out of date and the update stories have
    // real work in which a fault can strike.
    KX_MODL_edit_exp("len=115");
    KX_MODL_update();
    counted_name n{};
    kx0642_(&d.top, &n);
    // The text is taken by its count and not up to a terminator.
    top_name.assign(n.text, static_cast<std::size_t>(n.count));
}

int settings() {
    FAULTSIM_STEP(KX_DRF_set_retain_color_font_width(93, 5, 2));
    int c = 0, f = 0, w = 0, s = 0;
    FAULTSIM_STEP(KX_DRF_ask_retain_color_font_width(&c, &f, &w));
    FAULTSIM_STEP(KX_DRF_set_retained_state(0));
    FAULTSIM_STEP(KX_DRF_ask_retained_state(&s));
    logical retained = 0;
    return faultsim::step("KX_DRF_is_annotation_retained",
                          [&] { return KX_DRF_is_annotation_retained(dimension, &retained); });
}

int update() {
    FAULTSIM_STEP(KX_DRF_update_views("SHEET1", 5, top_name.c_str()));
    logical flag = 0;
    FAULTSIM_STEP(KX_DRF_is_object_out_of_date(d.front, &flag));
    // Suppression goes on and off again before the last call. Left on, it would keep the views out
    // of date, and the update of every view would go through without doing its work.
    FAULTSIM_STEP(KX_DRF_set_suppress_view_update(1));
    FAULTSIM_STEP(KX_DRF_ask_suppress_view_update(&flag));
    FAULTSIM_STEP(KX_DRF_set_suppress_view_update(0));
    return faultsim::step("KX_DRF_update_views", [] { return KX_DRF_update_views(nullptr, 0, nullptr); });
}

int open_by_name() {
    // SHEET2 is opened first, so that the last step has to change drawings to get back to SHEET1.
    FAULTSIM_STEP(KX_DRF_update_views("SHEET2", 0, nullptr));
    tag found = NULL_TAG;
    int sequence = 0, work = 0;
    FAULTSIM_STEP(uc0640("SHEET1", 2, &found, &sequence, &work));
    return faultsim::step("uc6494", [] { return uc6494("SHEET1"); });
}

struct Story {
    const char* name;
    int (*run)();
};

class DrfRetainFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(DrfRetainFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_block});
    EXPECT_EQ(r.problem, "");
    // Without this a simulation that ran nothing would pass, having no faults to report.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Calls, DrfRetainFaultSimulation,
                         ::testing::Values(Story{"settings", settings}, Story{"update", update},
                                           Story{"open_by_name", open_by_name}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace
