// Weld symbols under fault simulation on the holed block's top view: a
// symbol made on the block's front top edge, edited and read back, its
// boundary count, a top seam and a side seam marked on it, with a host
// error at each host call they make. Every run must end clean: no leaked record, object copy or
// curve block, no armed frame, no undo mark, the model as before the
// failed call. Kept as designed (no undo mark brackets the creators): what
// was made stays when a step after it fails (making the symbol visible,
// regenerating its display, freeing a block).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;

tag weld_view = NULL_TAG, weld_edge = NULL_TAG, weld_line = NULL_TAG;

void fresh_with_weld_view() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_weld_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    weld_view = h.top;
    weld_edge = kxtest::straight_edge(h.body, {0, 0, 20}, {100, 0, 20});
    line_data l{{0, 0, 0}, {100, 0, 0}};
    KX_CURVE_create_line(&l, &weld_line);
}

weld_symbol_data story_record() {
    weld_symbol_data d{};
    for (int s = 0; s < 2; ++s) {
        d.sides[s].kind = 2 + s;
        d.sides[s].codes[0] = 4 + s;
        std::strcpy(d.sides[s].texts[0], s == 0 ? "A" : "B");
    }
    std::strcpy(d.label_text, "SEAM");
    d.symbol_flag = 1;
    d.size = 5.5;
    return d;
}

int story() {
    const annotation_assoc a{weld_edge, weld_view, 1, 1, NULL_TAG, {0, 0}};
    const double origin[3] = {137, 228, 0};
    weld_symbol_data d = story_record();
    tag symbol = NULL_TAG;
    if (int st = step("KX_DRF_create_weld_symbol",
                      [&] { return KX_DRF_create_weld_symbol(3, origin, &a, 1, &d, &symbol); }))
        return st;
    d.size = 7.25;
    std::strcpy(d.sides[1].texts[2], "EDITED");
    if (int st = step("KX_DRF_edit_weld_symbol", [&] { return KX_DRF_edit_weld_symbol(symbol, &d); })) return st;
    double at[3];
    label_info* info = nullptr;
    weld_symbol_data got{};
    const int asked = step("KX_DRF_ask_weld_symbol", [&] { return KX_DRF_ask_weld_symbol(symbol, at, &info, &got); });
    KX_DRF_free_label(&info);
    if (asked != 0) return asked;
    // A label has no boundaries: 1 is its clean answer.
    if (int st = step("KX_DRF_cnt_bndry", [&] {
            int count = -1;
            const int answer = KX_DRF_cnt_bndry(symbol, &count);
            return answer == 1 && count == 0 ? 0 : answer;
        }))
        return st;
    const tag marked[2] = {weld_line, weld_edge};
    if (int st = step("KX_DRF_create_top_seam",
                      [&] { return KX_DRF_create_top_seam(symbol, weld_line, 2, marked, 1, &d); }))
        return st;
    const double reference[3] = {30, 5, 0};
    return step("KX_DRF_create_side_seam",
                [&] { return KX_DRF_create_side_seam(symbol, weld_line, weld_line, reference, &d); });
}

TEST(DrfWeldFaultSimulation, EveryRunEndsClean) {
    const faultsim::Report r = faultsim::simulate({"weld symbols and seams", story, fresh_with_weld_view});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::vector<faultsim::Fault> kept;
    for (const faultsim::Fault& f : r.faults)
        if (f.check == "model" && (f.call == "ES_write_blank_status" || f.call == "DSS_REGEN_regen_object" ||
                                   f.call == "SM_free"))
            kept.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, kept), "") << faultsim::describe(r);
}

}  // namespace
