// A story of annotation origins under fault simulation: a note on the
// holed block's top view moved, moved through the old form, tied to the
// hole's rim, tied at an offset from another note and let go again, and read back, with a
// host error at each host call they make. Every run must end clean: a call
// that fails leaves the origin, its tie and the update log as they were,
// no armed frame, no leaked block.
#include <gtest/gtest.h>

#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

tag top = NULL_TAG, rim = NULL_TAG, note = NULL_TAG, other = NULL_TAG;

void fresh_with_notes() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_origin_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    top = h.top;
    rim = kxtest::rim_at(h.body, 20);
    const char* texts[] = {"MOVED"};
    const double at[3] = {131.5, 217.25, 0}, other_at[3] = {62.5, 241.75, 0};
    KX_DRF_create_note(1, texts, at, 0, &note);
    KX_DRF_create_note(1, texts, other_at, 0, &other);
}

int story() {
    const double to[3] = {88.25, 163.5, 0};
    if (int st = step("KX_DRF_set_origin", [&] { return KX_DRF_set_origin(note, to); })) return st;
    if (int st = step("kx5553_", [&] {
            int status = 0;
            const double again[3] = {140.75, 176.125, 0};
            kx5553_(&note, again, &status);
            return status == 1 ? 0 : status;
        }))
        return st;
    associative_origin a{};
    a.origin_type = 6;
    a.point_object = rim, a.point_view = top;
    if (int st = step("KX_DRF_set_associative_origin", [&] { return KX_DRF_set_associative_origin(note, &a, nullptr); }))
        return st;
    a = associative_origin{};
    a.origin_type = 7;
    a.offset_text = note, a.offset[0] = 7.5, a.offset[1] = -3.25;
    if (int st = step("KX_DRF_set_associative_origin",
                      [&] { return KX_DRF_set_associative_origin(other, &a, nullptr); }))
        return st;
    a = associative_origin{};
    const double beside[3] = {20.5, 100.25, 0};
    if (int st = step("KX_DRF_set_associative_origin", [&] { return KX_DRF_set_associative_origin(other, &a, beside); }))
        return st;
    associative_origin back{};
    double o[3];
    if (int st = step("KX_DRF_ask_associative_origin", [&] { return KX_DRF_ask_associative_origin(note, &back, o); }))
        return st;
    if (int st = step("KX_DRF_ask_origin", [&] { return KX_DRF_ask_origin(other, o); })) return st;
    if (int st = step("kx5552_", [&] {
            int status = 0;
            kx5552_(&note, o, &status);
            return status == 1 ? 0 : status;
        }))
        return st;
    logical has = false;
    return step("KX_DRF_has_associative_origin", [&] { return KX_DRF_has_associative_origin(note, &has); });
}

TEST(DrfOriginFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"annotation origins", story, fresh_with_notes});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
