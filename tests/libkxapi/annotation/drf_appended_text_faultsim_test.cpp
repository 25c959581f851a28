// A story of the dimension edits under fault simulation: appended text
// replaced at three locations, asked back and released, and a cylindrical
// dimension's double flag switched and set again, with a host error at
// each host call they make. Every run must end clean: a failed edit leaves
// the dimension, the update log and the undo marks as before (its mark
// gone), an inquiry that fails leaves no record, and a failed switch
// answers change status 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "host/apps/drawing/drawings.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag horizontal = NULL_TAG, cylindrical = NULL_TAG;

void fresh_with_dimensions() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_appended_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    const tag bottom = kxtest::straight_edge(h.body, {0, 0, 0}, {100, 0, 0});
    const tag left = kxtest::straight_edge(h.body, {0, 0, 0}, {0, 0, 20});
    const double origin[3] = {150, 140, 0};
    const auto lines = kxtest::lines_of({"TYP"});
    const dimension_text text{nullptr, 1, lines.data()};
    const dimension_text plain{nullptr, 0, nullptr};
    const annotation_assoc b0{bottom, h.front, 1, 1, NULL_TAG, {0, 0}}, b1{bottom, h.front, 1, 2, NULL_TAG, {0, 0}};
    const annotation_assoc l0{left, h.front, 1, 1, NULL_TAG, {0, 0}}, l1{left, h.front, 1, 2, NULL_TAG, {0, 0}};
    KX_DRF_create_horizontal_dim(&b0, &b1, &text, origin, &horizontal);
    KX_DRF_create_cylindrical_dim(&l0, &l1, &plain, origin, &cylindrical);
}

// A failed switch of the double flag answers change status 2.
int cyl_step(const char* name, int flag) {
    int change = -1;
    const int st = faultsim::step(name, [&] { return KX_DRF_set_cyl_dim(cylindrical, flag, &change); });
    if (st != 0 && change != 2) {
        std::fprintf(stderr, "%s failed with change status %d\n", name, change);
        std::abort();
    }
    return st;
}

int story() {
    char l1[] = "2X", l2[] = "SEE NOTE 4", l3[] = "B";
    char* before[] = {l1};
    char* above[] = {l2, l3};
    const appended_text entries[] = {{2, 1, before}, {1, 2, above}, {0, 0, nullptr}};
    if (int st = faultsim::step("KX_DRF_set_appended_text",
                                [&] { return KX_DRF_set_appended_text(horizontal, 3, entries); }))
        return st;
    int n = 0;
    appended_text* got = nullptr;
    if (int st = faultsim::step("KX_DRF_ask_appended_text", [&] { return KX_DRF_ask_appended_text(horizontal, &n, &got); }))
        return st;
    if (int st = faultsim::step("KX_DRF_free_appended_text", [&] { return KX_DRF_free_appended_text(n, got); }))
        return st;
    KX_free(got);
    if (int st = cyl_step("KX_DRF_set_cyl_dim", 0)) return st;
    return cyl_step("KX_DRF_set_cyl_dim", 0);
}

TEST(DrfAppendedTextFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"appended text and double flag", story, fresh_with_dimensions});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
