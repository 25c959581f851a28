// The draft-aid inquiries under fault simulation, on the holed block's top
// view: the texts of a note with an added block, a label with its leader
// and arrow, a tolerance symbol, an id symbol and its outline, a placed
// symbol's stroke font and an embedded symbol's refusal, each record
// released by its function, with a host error at each host call they make.
// Every run must end clean: no leaked record (a failed inquiry hands out
// nothing), no armed frame, the model as before.
#include <gtest/gtest.h>

#include <cstring>

#include "host/apps/drawing/drawings.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "tests/libkxapi/annotation/holed_block_drawing.h"
#include "tests/libkxapi/annotation/text_lines.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

using faultsim::step;
using kxtest::lines_of;

// These are shared between the setup and the four inquiry functions, because a Story's run pointer
// takes no arguments. fresh_with_aids writes them and texts, labels, id_symbols and symbols only
// read them, so the setup has to come first.
tag note = NULL_TAG, label = NULL_TAG, frame = NULL_TAG, id_symbol = NULL_TAG, placed = NULL_TAG;

tag line(double x1, double y1, double x2, double y2) {
    line_data l{{x1, y1, 0}, {x2, y2, 0}};
    tag t = NULL_TAG;
    KX_CURVE_create_line(&l, &t);
    return t;
}

// Builds the model the inquiries read. The process is reset before KX_initialize, and the part
// becomes display and work part before the drawing is made in it. None of these calls goes through
// step, so their statuses are not part of a story's result.
void fresh_with_aids() {
    kxtest::fresh_process();
    KX_initialize();
    const tag part = host::parts::create("drf_aid_inquiry_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    kxtest::HoledBlockDrawing h;
    kxtest::make_holed_block_drawing(part, h);
    annotation_assoc a;
    KX_DRF_init_object_structure(&a);
    // One association to the rim in the top view serves the label, the tolerance symbol and the id
    // symbol, so all three have a leader to read back.
    a.object = kxtest::rim_at(h.body, 20), a.object_view = h.top, a.assoc_type = 3, a.assoc_modifier = 0;
    const double origin[3] = {130, 220, 0}, leader[3] = {120, 210, 0};
    const char* texts[] = {"HOLE", "DIA 20"};
    KX_DRF_create_note(2, texts, origin, 0, &note);
    const auto block = lines_of({"NOTE B"});
    const double at[2] = {140, 230};
    // The added block gives the note a second text record beside its own two lines, so the inquiry
    // has more than one record to build and release.
    const int kind = 44, one = 1;
    KX_DRF_cre_text_block(&note, &kind, at, &one, block.data());
    const auto lines = lines_of({"RIM"});
    KX_DRF_create_label(1, lines.data(), origin, 1, &a, leader, &label);
    KX_DRF_create_gdt_symbol(1, lines.data(), origin, 3, 1, &a, leader, 2, &frame);
    KX_DRF_create_id_symbol(2, "12", "3", origin, 2, 1, &a, leader, &id_symbol);
    // A flag on a pole placed from a symbol font file.
    KX_DRAW_set_display_state(KX_DRAW_MODELING_VIEW);
    KX_DRF_create_sbf_file("aid_story.sbf");
    const tag objects[] = {line(2, 3, 2, 15), line(2, 15, 12, 12), line(12, 12, 2, 9)};
    // The anchor is the foot of the pole and the orientation point lies 10 to its right. Measured
    // from the anchor, the pole runs from (0, 0) to (0, 12) and the tip of the cloth is at (10,
    // 9).
    const double anchor[3] = {2, 3, 0}, orient[3] = {12, 3, 0};
    KX_DRF_create_symbol_font("FLAG", 1.5, anchor, orient, 3, objects);
    double p[3] = {40, 25, 0};
    tag point = NULL_TAG;
    KX_CURVE_create_point(p, &point);
    symbol_create_data d{};
    KX_DRF_init_symbol_create_data(&d);
    std::strcpy(d.symbol_name, "FLAG");
    d.anchor_point = point, d.angle = 30, d.length = 10, d.height = 4;
    KX_DRF_place_symbol(&d, false, false, &placed);
}

// A failed inquiry returns at once without a release, relying on the rule that it hands out
// nothing. The release is a step too, so its status becomes the story's result.
int texts() {
    int count = 0;
    draft_aid_text_info* info = nullptr;
    if (int st = step("KX_DRF_ask_draft_aid_text_info",
                      [&] { return KX_DRF_ask_draft_aid_text_info(note, &count, &info); }))
        return st;
    return step("KX_DRF_free_text", [&] { return KX_DRF_free_text(count, &info); });
}

// The label's record is released before the tolerance symbol is asked, so a failure in the second
// inquiry leaves no label record held.
int labels() {
    double origin[3];
    label_info* info = nullptr;
    if (int st = step("KX_DRF_ask_label_info", [&] { return KX_DRF_ask_label_info(label, origin, &info); }))
        return st;
    if (int st = step("KX_DRF_free_label", [&] { return KX_DRF_free_label(&info); })) return st;
    gdt_symbol_info* gdt = nullptr;
    if (int st = step("KX_DRF_ask_gdt_symbol_info", [&] { return KX_DRF_ask_gdt_symbol_info(frame, origin, &gdt); }))
        return st;
    return step("KX_DRF_free_gdtsymbol", [&] { return KX_DRF_free_gdtsymbol(&gdt); });
}

int id_symbols() {
    int type = 0;
    if (int st = step("KX_DRF_ask_id_symbol_type", [&] { return KX_DRF_ask_id_symbol_type(id_symbol, &type); }))
        return st;
    double origin[3];
    id_symbol_info* info = nullptr;
    if (int st = step("KX_DRF_ask_id_symbol_info",
                      [&] { return KX_DRF_ask_id_symbol_info(id_symbol, &type, origin, &info); }))
        return st;
    if (int st = step("KX_DRF_free_idsymbol", [&] { return KX_DRF_free_idsymbol(&info); })) return st;
    int n_lines = 0, n_arcs = 0;
    double* lines = nullptr;
    drf_id_symbol_arc* arcs = nullptr;
    const int st = step("KX_DRF_ask_id_symbol_geometry",
                        [&] { return KX_DRF_ask_id_symbol_geometry(id_symbol, &n_lines, &lines, &n_arcs, &arcs); });
    // The outline comes as two plain arrays, not a record with its own release function. The
    // status is kept in st so that both are freed on success and on failure alike; both pointers
    // start null.
    KX_free(lines);
    KX_free(arcs);
    return st;
}

int symbols() {
    int count = 0;
    symbol_font_info* fonts = nullptr;
    if (int st = step("KX_DRF_ask_ud_symbol_font_info",
                      [&] { return KX_DRF_ask_ud_symbol_font_info(placed, &count, &fonts); }))
        return st;
    if (int st = step("KX_DRF_free_font", [&] { return KX_DRF_free_font(count, &fonts); })) return st;
    // A placed symbol is no embedded one: refused, nothing handed out.
    char name[KX_DRF_UDS_NAME_SIZE];
    drf_symbol_stroke* strokes = nullptr;
    const int st = step("KX_DRF_ask_embedded_uds_font_info",
                        [&] { return KX_DRF_ask_embedded_uds_font_info(placed, name, &count, &strokes); });
    // The expected refusal counts as success: 1175008 becomes 0, while another code such as 670004
    // is passed on unchanged.
    return st == 1175008 ? 0 : st;
}

// The run function gives 0 when its steps went as expected, otherwise the status of the step that
// stopped it.
struct Story {
    const char* name;
    int (*run)();
};

class DrfAidInquiryFaultSimulation : public ::testing::TestWithParam<Story> {};

TEST_P(DrfAidInquiryFaultSimulation, EndsClean) {
    const faultsim::Report r = faultsim::simulate({GetParam().name, GetParam().run, fresh_with_aids});
    EXPECT_EQ(r.problem, "");
    // Without this check a simulation that never ran the story could pass with nothing to report.
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

// The story's name becomes the last part of the test's name, as in EndsClean/id_symbols, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inquiries, DrfAidInquiryFaultSimulation,
                         ::testing::Values(Story{"texts", texts}, Story{"labels", labels},
                                           Story{"id_symbols", id_symbols}, Story{"symbols", symbols}),
                         [](const ::testing::TestParamInfo<Story>& i) { return std::string(i.param.name); });

}  // namespace
