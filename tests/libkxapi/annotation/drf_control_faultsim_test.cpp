// Controlling expressions and inherited feature data under fault
// simulation, on the holed block's drawing: the link set to an expression
// and a scalar, asked, listed and removed; the hole inherited into the top
// and front views from a template part (loaded, used and unloaded again).
// Every run must end clean: no mark left, the model as before, no block
// and no template part left loaded.
#include <gtest/gtest.h>

#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "kx_modl_exp.h"
#include "kx_so.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/libkxapi/annotation/inherited_template.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag note = NULL_TAG, show = NULL_TAG, scalar = NULL_TAG, hole = NULL_TAG, views[2] = {NULL_TAG, NULL_TAG};

void fresh_with_block() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_control_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing d;
    kxtest::make_holed_block_drawing(part, d);
    views[0] = d.front, views[1] = d.top;
    hole = kxtest::feature_of_kind(d.body, "CYLINDER");
    KX_MODL_create_exp_tag("show=0", &show);
    KX_SO_create_scalar_double(part, 0, 2.5, &scalar);
    const char* texts[] = {"CONTROLLED"};
    const double at[3] = {40, 250, 0};
    KX_DRF_create_note(1, texts, at, 0, &note);
    kxtest::write_inherit_template("drf_control_template.prt", {{"CYLINDER", "DIAMETER"}});
}

int control() {
    FAULTSIM_STEP(KX_DRF_add_controlling_exp(note, show));
    tag asked = NULL_TAG;
    FAULTSIM_STEP(KX_DRF_ask_controlling_exp(note, &asked));
    int n = 0;
    tag* objects = nullptr;
    const int st = faultsim::step("KX_DRF_ask_objects_controlled_by_exp",
                                  [&] { return KX_DRF_ask_objects_controlled_by_exp(show, &n, &objects); });
    KX_free(objects);
    if (st) return st;
    FAULTSIM_STEP(KX_DRF_add_controlling_exp(note, scalar));
    FAULTSIM_STEP(KX_DRF_add_controlling_exp(note, NULL_TAG));
    FAULTSIM_STEP(KX_DRF_add_controlling_exp(note, show));
    return faultsim::step("KX_DRF_remove_controlling_exp", [] { return KX_DRF_remove_controlling_exp(note); });
}

int inherit() {
    const int value = 5;
    return faultsim::step("KX_DRF_inherit_feature_data",
                          [&] { return KX_DRF_inherit_feature_data(1, &hole, &value, 2, views); });
}

struct Story {
    const char* name;
    int (*run)();
};

class DrfControlFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(DrfControlFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_block});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Stories, DrfControlFaultSimulation,
                         ::testing::Values(Story{"control", control}, Story{"inherit", inherit}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace
