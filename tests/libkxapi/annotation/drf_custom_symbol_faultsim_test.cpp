// Custom symbols under fault simulation: the records initialised, a symbol
// of three curves with texts that rewrite their notes and a leader through
// a point made, and its pieces read, with a host error at each host call.
// Every run must end clean: a failed creation makes no symbol, leaves the
// notes as they were and keeps no host block of its records.
#include <gtest/gtest.h>

#include <vector>

#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

// Filled by fresh_with_curves and read by custom_symbol. Their tags belong to one process state,
// so the setup overwrites them whenever it starts a fresh one.
std::vector<tag> curves;
tag note_a = NULL_TAG, note_b = NULL_TAG;

tag line(double x0, double y0, double x1, double y1) {
    line_data l{{x0, y0, 0}, {x1, y1, 0}};
    tag t = NULL_TAG;
    KX_CURVE_create_line(&l, &t);
    return t;
}

tag note(const char* text) {
    const char* texts[] = {text};
    const double origin[3] = {150, 75, 0};
    tag t = NULL_TAG;
    KX_DRF_create_note(1, texts, origin, 0, &t);
    return t;
}

// The part is made the display and work part before anything is drawn, so that the curves and
// notes land in it. This setup runs outside the steps; its calls are not part of the story.
void fresh_with_curves() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_custom_symbol_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    curves = {line(10, 0, 10, 50), line(60, 5, 90, 5), line(20, 60, 45, 70)};
    note_a = note("FIRST");
    note_b = note("SECOND");
}

// Each library call is a step, and the first status that is not 0 ends the story, so later calls
// never work on the results of a failed one.
int custom_symbol() {
    int st = 0;
    custom_symbol_data data;
    custom_symbol_text_data texts[3];
    custom_symbol_leader_data leaders;
    if ((st = faultsim::step("KX_DRF_initialize_custom_symbol_data",
                             [&] { return KX_DRF_initialize_custom_symbol_data(&data); })))
        return st;
    for (custom_symbol_text_data& t : texts)
        if ((st = faultsim::step("KX_DRF_initialize_custom_symbol_text_data",
                                 [&] { return KX_DRF_initialize_custom_symbol_text_data(&t); })))
            return st;
    if ((st = faultsim::step("KX_DRF_initialize_leader_data", [&] { return KX_DRF_initialize_leader_data(&leaders); })))
        return st;
    const char* list[] = {"L0", "L1"};
    texts[0].note = note_a, texts[0].text_type = 0, texts[0].text = "REPLACED", texts[0].title = "T0";
    // With default index 1 this text writes "L1" into the second note, so a failure after it has
    // two changed notes to restore, not one.
    texts[1].note = note_b, texts[1].text_type = 1, texts[1].strings = list, texts[1].num_strings = 2;
    texts[1].default_index = 1;
    // Uses the second note again. Type 4 keeps its values as integers (2, -2 and 0) and leaves the
    // note's text alone.
    texts[2].note = note_b, texts[2].text_type = 4;
    texts[2].values[0] = 2.9, texts[2].values[1] = -2.9, texts[2].values[2] = 0.5;
    // The record holds pointers to the point, its list, the segment and the attachment, so these
    // locals must live until the creation returns.
    double p[3] = {30, 8, 0};
    double* points[1] = {p};
    custom_symbol_leader_segment segment{1, points};
    tag attach = curves[0];
    leaders.num_leaders = 1, leaders.attach_objects = &attach, leaders.segments = &segment;
    int pairs[1][2] = {{3, 4}};
    data.geometry = curves.data(), data.num_geometry = 3;
    data.texts = texts, data.num_texts = 3;
    data.pairs = pairs, data.num_pairs = 1;
    data.leaders = &leaders;
    data.origin[0] = 40, data.origin[1] = 20.5;
    data.angle = 0.3, data.scale = 1.25;
    tag symbol = NULL_TAG;
    if ((st = faultsim::step("KX_DRF_create_custom_symbol_instance",
                             [&] { return KX_DRF_create_custom_symbol_instance(&data, &symbol); })))
        return st;
    int count = 0;
    tag* pieces = nullptr;
    st = faultsim::step("KX_DRF_ask_custom_symbol_pieces",
                        [&] { return KX_DRF_ask_custom_symbol_pieces(symbol, &count, &pieces); });
    // Released before the status is returned, so the failed and the good read leave by the same
    // way.
    KX_free(pieces);
    return st;
}

TEST(DrfCustomSymbolFaultSimulation, CustomSymbolEndsClean) {
    const faultsim::Report r = faultsim::simulate({"custom symbol", custom_symbol, fresh_with_curves});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    // The report is given without a list of kept faults, so a single one fails the test.
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
