// Font tables, line fonts, margin conversion and transfer to a drawing
// under fault simulation: a font added, counted, named and its header read,
// a line font's pattern read, a margin of a cylindrical dimension on the
// holed plate converted into its centerline, and a note of a model view
// moved onto the drawing, with a host error at each host call they make.
// Every run must end clean, and after every margin conversion the drawing
// display is shown again (a conversion that leaves it stops the process,
// which the simulation reports).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "holed_block_drawing.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/control/control.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_curve.h"
#include "kx_draw.h"
#include "kx_drf.h"
#include "tests/support/faultsim.h"
#include "tests/support/fresh_process.h"

namespace {

tag part = NULL_TAG;
kxtest::HoledPlateDrawing plate;
tag note = NULL_TAG;
tag table = NULL_TAG;

void fresh_part() {
    kxtest::fresh_process();
    KX_initialize();
    part = host::parts::create("drf_fonts_story.prt");
    host::parts::set_display_part(part);
    host::parts::set_work_part(part);
    host::drawing::modelling_layout(part);
    table = JQFONT_ask_fte_tag_of_part(part);
}

void fresh_plate() {
    fresh_part();
    if (kxtest::make_holed_plate_drawing(part, plate) != 0) std::abort();
}

annotation_assoc assoc(tag object, int type, int modifier) {
    annotation_assoc a;
    KX_DRF_init_object_structure(&a);
    a.object = object;
    a.object_view = plate.top;
    a.assoc_type = type;
    a.assoc_modifier = modifier;
    return a;
}

// The plate with a margin of an ordinate origin on hole 0, 15 below it,
// and a cylindrical dimension from the centre of hole 1 to the margin.
void fresh_margin() {
    fresh_plate();
    tag origin = NULL_TAG, margin = NULL_TAG, dim = NULL_TAG;
    const tag rim0 = kxtest::rim_about(plate.body, 50, 25, 10), rim1 = kxtest::rim_about(plate.body, 150, 25, 10);
    if (KX_DRF_create_ordinate_origin(rim0, 2, 0, plate.top, 1, 0, 1, &origin) != 0) std::abort();
    if (KX_DRF_create_ordinate_margin(0, 1, origin, -15, 120, 0, 0, &margin) != 0) std::abort();
    const annotation_assoc first = assoc(rim1, 2, 0), second = assoc(margin, 1, 1);
    const dimension_text text{nullptr, 0, nullptr};
    const double at[3] = {260, 90, 0};
    if (KX_DRF_create_cylindrical_dim(&first, &second, &text, at, &dim) != 0) std::abort();
}

// The plate and a note of the model view TOP on a point of it.
void fresh_note() {
    fresh_plate();
    const tag model_view = VIEW_ask_tag_of_view_name(part, "TOP");
    double at[3] = {30, 40, 10};
    tag p = NULL_TAG;
    if (KX_CURVE_create_point(at, &p) != 0) std::abort();
    host::annotation::AnnotationSpec spec;
    spec.origin = {12, 34, 10};
    spec.views = {model_view};
    spec.assocs = {{p, model_view, 6, 0, 0, {0, 0, 0}}};
    note = host::annotation::build(spec);
}

int fonts() {
    int font = 0, count = 0;
    if (int st = faultsim::step("KX_JQFONT_add_font", [&] { return KX_JQFONT_add_font(table, &font, "ROMAN"); }))
        return st;
    if (int st = faultsim::step("KX_JQFONT_ask_number_of_fonts",
                                [&] { return KX_JQFONT_ask_number_of_fonts(table, &count); }))
        return st;
    char* name = nullptr;
    const int named =
        faultsim::step("KX_JQFONT_ask_font_name", [&] { return KX_JQFONT_ask_font_name(table, font, &name); });
    KX_free(name);
    if (named != 0) return named;
    if (int st = faultsim::step("KX_JQFONT_ask_font_header", [&] {
            font_header h{};
            return KX_JQFONT_ask_font_header(table, font, &h);
        }))
        return st;
    // The built-in fonts have no symbol segments: the pattern is read from
    // the common block with no host call (a symbol segment's font name is
    // asked without a frame of the function's own: a host error there goes
    // to the caller's frame).
    return faultsim::step("KX_DRF_get_line_font_pattern", [&] {
        int n = 0, types[KX_DRF_LINE_FONT_SEGMENTS_MAX], symbols[KX_DRF_LINE_FONT_SEGMENTS_MAX], length = 0;
        double lengths[KX_DRF_LINE_FONT_SEGMENTS_MAX];
        char names[KX_DRF_LINE_FONT_SYMBOL_CHARS * KX_DRF_LINE_FONT_SEGMENTS_MAX + 1];
        char font_name[KX_DRF_LINE_FONT_NAME_SIZE];
        return KX_DRF_get_line_font_pattern(4, &n, types, lengths, names, symbols, font_name, &length);
    });
}

int margins() {
    const int st = faultsim::step("KX_DRF_margin_to_cline", [] { return KX_DRF_margin_to_cline(part); });
    int state = 0;
    if (const int asked = faultsim::step("KX_DRAW_ask_display_state", [&] { return KX_DRAW_ask_display_state(&state); }))
        return asked;
    if (state != 2) std::abort();
    return st;
}

int transfer() {
    if (int st = faultsim::step("KX_DRF_transfer_to_drawing",
                                [] { return KX_DRF_transfer_to_drawing(note, plate.body, plate.sheet, 0); });
        st != KX_ERR_BAD_PARAM_2)
        return st == 0 ? -1 : st;
    return faultsim::step("KX_DRF_transfer_to_drawing",
                          [] { return KX_DRF_transfer_to_drawing(note, plate.top, plate.sheet, 0); });
}

TEST(DrfFontsFaultSimulation, FontsEndClean) {
    const faultsim::Report r = faultsim::simulate({"fonts", fonts, fresh_part});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

// The host calls of the story after the margin's conversion was committed
// (its undo mark deleted): name and occurrence (from 1).
std::set<std::pair<std::string, int>> calls_after_conversion() {
    fresh_margin();
    namespace hc = host::control;
    hc::set_journal(true);
    hc::clear_journal();
    margins();
    const std::vector<host::JournalRecord> journal = hc::journal();
    std::size_t committed = 0;
    for (std::size_t i = 0; i < journal.size(); ++i)
        if (std::string(journal[i].name) == "UNDO_JQ_delete_mark") committed = i;
    std::map<std::string, int> seen;
    std::set<std::pair<std::string, int>> after;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        const int n = ++seen[journal[i].name];
        if (i > committed) after.emplace(journal[i].name, n);
    }
    kxtest::fresh_process();
    return after;
}

// A failure after the margin was converted (the walk asking for the next
// margin) is the status, and the margin stays converted, as margins
// converted before a failure do; a failure during its conversion leaves
// the model as it was.
TEST(DrfFontsFaultSimulation, MarginConversionEndsClean) {
    const auto after = calls_after_conversion();
    ASSERT_TRUE(after.count({"ES_cycle_entities_by_type", 2}));
    const faultsim::Report r = faultsim::simulate({"margins", margins, fresh_margin});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    std::vector<faultsim::Fault> kept;
    for (const faultsim::Fault& f : r.faults)
        if (f.check == "model" && after.count({f.call, f.occurrence})) kept.push_back(f);
    EXPECT_EQ(faultsim::faults_of(r, kept), "") << faultsim::describe(r);
}

TEST(DrfFontsFaultSimulation, TransferEndsClean) {
    const faultsim::Report r = faultsim::simulate({"transfer", transfer, fresh_note});
    EXPECT_EQ(r.problem, "");
    EXPECT_GT(r.runs, 0u);
    EXPECT_EQ(faultsim::faults_of(r), "") << faultsim::describe(r);
}

}  // namespace
