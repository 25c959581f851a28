// An embedded symbol's object read back under fault simulation: a flag
// defined from three lines and embedded into a note, then a second one
// embedded and the first one's strokes and name read and released, with a
// host error at each host call they make. Every run must end clean: no
// leaked stroke array (a failed inquiry hands out nothing), no armed frame,
// the model as before.
#include <gtest/gtest.h>

#include <cstring>

#include "host/apps/annotation/symbols.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"
#include "tests/support/scratch_dir.h"

namespace {

tag note = NULL_TAG, symbol = NULL_TAG;
symbol_create_data placing{};

tag make_line(double x1, double y1, double x2, double y2) {
    line_data l{{x1, y1, 0}, {x2, y2, 0}};
    tag t = NULL_TAG;
    KX_CURVE_create_line(&l, &t);
    return t;
}

void fresh_with_embedded_flag() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_embedded_symbol_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW);
    KX_DRF_create_sbf_file("embedded_story.sbf");
    const tag lines[] = {make_line(2, 3, 2, 15), make_line(2, 15, 12, 12), make_line(12, 12, 2, 9)};
    const double a[3] = {2, 3, 0}, b[3] = {12, 3, 0};
    KX_DRF_create_symbol_font("FLAG", 1.5, a, b, 3, lines);
    const char* texts[] = {"NOTE"};
    const double origin[3] = {40, 20, 0};
    KX_DRF_create_note(1, texts, origin, 0, &note);
    double at[3] = {43.5, 20.75, 0};
    tag anchor = NULL_TAG;
    KX_CURVE_create_point(at, &anchor);
    KX_DRF_init_symbol_create_data(&placing);
    std::strcpy(placing.symbol_name, "FLAG");
    placing.anchor_point = anchor, placing.length = 6.5, placing.height = 2.5;
    KX_DRF_add_symbol_to_object(&placing, note);
    int count = 0;
    unsigned int* symbols = nullptr;
    ANN_USRSYM_ask_embedded_symbols(note, &count, &symbols);
    symbol = count > 0 ? symbols[0] : NULL_TAG;
    SM_free(symbols);
}

int embedded() {
    if (int st = faultsim::step("KX_DRF_add_symbol_to_object", [] { return KX_DRF_add_symbol_to_object(&placing, note); }))
        return st;
    char name[KX_DRF_UDS_NAME_SIZE];
    int count = 0;
    drf_symbol_stroke* strokes = nullptr;
    const int st = faultsim::step("KX_DRF_ask_embedded_uds_font_info",
                                  [&] { return KX_DRF_ask_embedded_uds_font_info(symbol, name, &count, &strokes); });
    KX_free(strokes);
    return st;
}

TEST(DrfEmbeddedSymbolFaultSimulation, EmbeddedSymbolObjectsEndClean) {
    const faultsim::Report r = faultsim::simulate({"embedded symbol objects", embedded, fresh_with_embedded_flag});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

// The story's objects are there: without them it would walk a refusal.
TEST(DrfEmbeddedSymbolFaultSimulation, TheStoryReadsARealSymbolObject) {
    const kxtest::ScratchCwd scratch("kxembstory");
    fresh_with_embedded_flag();
    ASSERT_NE(symbol, NULL_TAG);
    EXPECT_EQ(embedded(), 0);
}

}  // namespace
