// Re-association, boundaries and the character font under fault
// simulation, on the holed block: the horizontal dimension along the top
// face's front edge moved onto the hole's centre and the right edge, one
// re-association refused by the host, the top face's crosshatch read
// boundary by boundary and the work part's fonts looked up, with a host
// error at each host call they make. Every run must end clean: no mark
// left, the dimension as before a failed edit, the model unchanged by the
// lookups, no block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/apps/drawing/tabular_notes.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag dimension = NULL_TAG, hatch = NULL_TAG, rim = NULL_TAG, front_edge = NULL_TAG, right_edge = NULL_TAG;
tag top = NULL_TAG;
int front_end = 0;  // the right edge's end at the block's front: 1 its first, 2 its second

void fresh_with_dimension() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_dim_assoc_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing d;
    kxtest::make_holed_block_drawing(part, d);
    top = d.top;
    rim = kxtest::rim_at(d.body, 20);
    front_edge = kxtest::straight_edge(d.body, {0, 0, 20}, {100, 0, 20});
    right_edge = kxtest::straight_edge(d.body, {100, 0, 20}, {100, 50, 20});
    double e[6];
    em20_(&front_edge, e);
    const int left = e[0] < 50 ? 1 : 2;
    const annotation_assoc a{front_edge, top, 1, left, NULL_TAG, {0, 0}},
        b{front_edge, top, 1, 3 - left, NULL_TAG, {0, 0}};
    const dimension_text none{nullptr, 0, nullptr};
    const double origin[3] = {100, 230, 0};
    KX_DRF_create_horizontal_dim(&a, &b, &none, origin, &dimension);
    em20_(&right_edge, e);
    front_end = std::abs(e[1]) < 1e-6 ? 1 : 2;
    KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW);
    const tag face[5] = {front_edge, right_edge, kxtest::straight_edge(d.body, {100, 50, 20}, {0, 50, 20}),
                         kxtest::straight_edge(d.body, {0, 50, 20}, {0, 0, 20}), rim};
    const int counts[2] = {4, 1};
    KX_DRF_create_crosshatch(2, counts, face, NULL_TAG, &hatch);
    const unsigned int table = JQFONT_ask_fte_tag_of_part(part);
    JQFONT_add_font("SIXTEEN-LETTERS!", table);
    JQFONT_add_font("SEVENTEEN-LETTERS", table);
}

// A step whose clean answer is `expected` (a refusal): that ends nothing.
template <class F>
int expecting(const char* call, int expected, F&& f) {
    const int st = faultsim::step(call, f);
    return st == expected ? 0 : (st == 0 ? -1 : st);
}

int reassociation() {
    const drf_dim_assoc centre{rim, NULL_TAG}, right{right_edge, top}, straight{front_edge, NULL_TAG};
    int st = 0;
    if ((st = faultsim::step("KX_DRF_edit_dim_assoc",
                             [&] { return KX_DRF_edit_dim_assoc(dimension, 2, 2, 0, &centre); })))
        return st;
    if ((st = faultsim::step("KX_DRF_edit_dim_assoc",
                             [&] { return KX_DRF_edit_dim_assoc(dimension, 1, 1, front_end, &right); })))
        return st;
    return expecting("KX_DRF_edit_dim_assoc", KX_DRF_ERR_SECOND_INPUT_OBJECT_INVALID,
                     [&] { return KX_DRF_edit_dim_assoc(dimension, 2, 2, 0, &straight); });
}

int lookups() {
    int st = 0;
    for (int boundary : {1, 2})
        if ((st = faultsim::step("KX_DRF_get_bndry", [&] {
                 tag b = NULL_TAG;
                 int n = 0;
                 return KX_DRF_get_bndry(hatch, boundary, &b, &n);
             })))
            return st;
    char name[17];
    if ((st = faultsim::step("KX_DRF_get_char_font", [&] { return KX_DRF_get_char_font(1, name); }))) return st;
    return expecting("KX_DRF_get_char_font", 1, [&] { return KX_DRF_get_char_font(2, name); });
}

struct Story {
    const char* name;
    int (*run)();
};

class DrfDimAssocFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(DrfDimAssocFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_dimension});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

INSTANTIATE_TEST_SUITE_P(Calls, DrfDimAssocFaultSimulation,
                         ::testing::Values(Story{"reassociation", reassociation}, Story{"lookups", lookups}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace
